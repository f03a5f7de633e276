/*
 * Ties the result manager's data to the scoreboard output and to the modules subscribed to the
 * datafeed. Messages from the result manager go to m_client; those of other modules are handled
 * here by code. The three monitors read from m_client and are connected to one run at a time,
 * which is remembered by its id. The timer drives the race monitor, the heartbeat and the queue
 * information for subscribers. m_output exists only from OnInitialize on, so the handlers that can
 * run earlier test it for null.
 */
#include "server/datafeed/Datafeed.h"

#include <fmt/format.h>

#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "kernel/ErrorReporter.h"
#include "kernel/KXBuffer.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "platform/BuildVersion.h"
#include "server/clientlist/ClientList.h"
#include "server/datafeed/KelsantInformation.h"
#include "server/datafeed/KelsantPassings.h"
#include "server/datafeed/KelsantRaceQual.h"
#include "server/datafeed/OutputStream.h"

namespace {

constexpr WORD kResultManagerType = 5;
// The light set of the result manager: the datafeed needs no passing lists of its own.
constexpr int kConnectParameter = 0;

// For log lines only. The computer address is padded to eight hex digits: 42 appears as
// 0x0000002a.
std::string Sender(const CMessage& message) {
    return fmt::format("module {:#x} of process {} at {:#010x}", message.GetSourceType(),
                       message.GetSourceProcess(), message.GetSourceComputer());
}

}  // namespace

ModuleInformation DatafeedModuleInformation() {
    return MakeModuleInformation(0, kDatafeedModuleType, "Datafeed", kBuildVersion, kBuildVersion, 0,
                                 &CDatafeed::Create);
}

CBaseModule* CDatafeed::Create() {
    return new CDatafeed;
}

// The race monitor is built before the other two monitors, which receive its pointer, and m_client
// before all three.
CDatafeed::CDatafeed() {
    QRV_TRY {
        m_client = std::make_unique<CRMComm>(this);
        m_clients = std::make_unique<CClientList>(this);
        m_raceMonitor = std::make_unique<CKelsantRaceQual>(this, m_client.get());
        m_information = std::make_unique<CKelsantInformation>(this, m_client.get(), m_raceMonitor.get());
        m_passings = std::make_unique<CKelsantPassings>(this, m_client.get(), m_raceMonitor.get());
    }
    QRV_CATCH("CDatafeed::CDatafeed()")
}

CDatafeed::~CDatafeed() {
    QRVRunOutermost(
        "CDatafeed::~CDatafeed()",
        [this] {
            // The settings are saved first, while the output stream and everything around it still
            // exist.
            if (m_output)
                m_output->SaveSettings();
            // Detaching comes before the monitors are destroyed, because the run callbacks of this
            // object use them. The monitors then go before m_client and m_output, to which they
            // hold pointers. The log closes last, since the output stream was given this object as
            // its log.
            m_client->Detach(this);
            m_information.reset();
            m_passings.reset();
            m_raceMonitor.reset();
            m_client.reset();
            m_output.reset();
            m_clients.reset();
            if (m_logOpen)
                CloseLog(kLogName);
        },
        ReportTo("the datafeed"));
}

void CDatafeed::WriteLog(const std::string& text) {
    CBaseModule::WriteLog(text, 1);
}

// ---- kernel -------------------------------------------------------------------------------------

void CDatafeed::OnInitialize() {
    // The log is opened before the output stream that writes to it. The race monitor gets its
    // output before m_client is started and attached, so it is ready when the first run is
    // reported.
    QRV_TRY {
        m_logOpen = OpenLog(kLogName, 0) != 0;
        m_output = std::make_unique<COutputStream>(static_cast<CDatafeedLog&>(*this));
        m_output->LoadSettings();
        m_raceMonitor->SetOutputStream(m_output.get());
        m_client->OnInitialize(kConnectParameter);
        m_client->Attach(this);
        SetTimerInterval(kTimerIntervalMs);
    }
    QRV_CATCH("CDatafeed::OnInitialize()")
}

// A module that stops can no longer unsubscribe itself, so its entry is removed here. The values
// 0, 0, 0 suffice, as the datafeed makes no other kind of subscription.
void CDatafeed::OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) {
    QRV_TRY {
        m_client->OnModifyModule(moduleType, processId, computerAddress, running);
        if (running == 0)
            m_clients->RemoveClient(moduleType, processId, computerAddress, 0, 0, 0);
    }
    QRV_CATCH("CDatafeed::OnModifyModule()")
}

void CDatafeed::OnTimer() {
    QRV_TRY {
        if (m_output == nullptr || m_client->IsConnected() == 0)
            return;
        const int clientCount = m_output->GetClientCount();
        if (clientCount != m_lastClientCount) {
            // A change in either direction leads to a full resend. Going from 2 to 3 clears and
            // refreshes once; the next tick finds 3 again and leaves the buffers alone.
            m_lastClientCount = clientCount;
            m_output->ClearBuffers(1, 0);
            RefreshMonitors();
        }
        CRun* run = GetCurrentRun();
        m_raceMonitor->OnTimer();
        if (run == nullptr || !run->IsRunning())
            m_information->SendHeartBeat();
        if (m_output->GetEnabled() != 0)
            SendQueuedStringsToGUI();
    }
    QRV_CATCH("CDatafeed::OnTimer()")
}

std::unique_ptr<CMessage> CDatafeed::ProcessMessage(CMessage& message) {
    QRV_TRY {
        if (message.GetSourceType() == kResultManagerType) {
            // The source type decides before the code does, so a message from the result manager
            // never reaches the datafeed commands and gets no reply from here.
            m_client->ProcessMessage(message);
            return nullptr;
        }
        return ProcessDatafeedMessage(message);
    }
    QRV_CATCH("CDatafeed::ProcessMessage()")
}

// Only connecting and reading the settings return a reply. Accepted new settings are answered by a
// broadcast instead, and unknown codes are ignored without a log line.
std::unique_ptr<CMessage> CDatafeed::ProcessDatafeedMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case DF_CONNECT:
                return OnRequestConnect(message);
            case DF_DISCONNECT:
                OnDisconnect(message);
                return nullptr;
            case DF_SETTINGS_GET:
                return OnGetSettings(message);
            case DF_SETTINGS_SET:
                OnSetSettings(message);
                return nullptr;
            case DF_SCOREBOARD_REFRESH:
                OnRefreshKelsant(message);
                return nullptr;
            case DF_SCOREBOARD_CLEAR:
                OnClearKelsant(message);
                return nullptr;
            default:
                return nullptr;
        }
    }
    QRV_CATCH("CDatafeed::ProcessDatafeedMessage()")
}

// ---- subscribers --------------------------------------------------------------------------------

std::unique_ptr<CMessage> CDatafeed::OnRequestConnect(CMessage& message) {
    // AddClient alone would avoid a duplicate; the search before it serves to log only new
    // subscriptions. A repeated request still gets its reply.
    QRV_TRY {
        if (m_clients->FindClient(message, 0, 0, 0) == nullptr) {
            m_clients->AddClient(message, 0, 0, 0);
            WriteLog("Subscribed: " + Sender(message) + ".");
        }
        return std::make_unique<CMessage>(DF_CONNECT, message);
    }
    QRV_CATCH("CDatafeed::OnRequestConnect()")
}

void CDatafeed::OnDisconnect(CMessage& message) {
    QRV_TRY {
        if (m_clients->RemoveClient(message, 0, 0, 0) != 0)
            WriteLog("Unsubscribed: " + Sender(message) + ".");
    }
    QRV_CATCH("CDatafeed::OnDisconnect(CMessage)")
}

// Guards the commands that change settings or output. Reading the settings does not pass through
// here. `what` opens the log line, as in "Refresh of module ... refused".
bool CDatafeed::IsSubscriber(const CMessage& message, const char* what) {
    QRV_TRY {
        if (m_clients->FindClient(message, 0, 0, 0) != nullptr)
            return true;
        WriteLog(fmt::format("{} of {} refused: not subscribed.", what, Sender(message)));
        return false;
    }
    QRV_CATCH("CDatafeed::IsSubscriber()")
}

// ---- settings -----------------------------------------------------------------------------------

void CDatafeed::SettingsToMessage(CKXBuffer& message) {
    // Needs m_output, which the callers test beforehand. The reserved values are not used here,
    // only kept and sent back as they were last received, after the output settings.
    QRV_TRY {
        m_output->SettingsToMessage(message);
        for (DWORD value : m_reservedPair)
            message << value;
        for (DWORD value : m_reservedNine)
            message << value;
        for (const std::string& text : m_reservedText)
            message << text;
    }
    QRV_CATCH("CDatafeed::SettingsToMessage()")
}

// Before OnInitialize the reply goes out without settings, so the sender is still answered.
std::unique_ptr<CMessage> CDatafeed::OnGetSettings(CMessage& message) {
    QRV_TRY {
        auto reply = std::make_unique<CMessage>(DF_SETTINGS_GET, message);
        if (m_output)
            SettingsToMessage(*reply);
        return reply;
    }
    QRV_CATCH("CDatafeed::OnGetSettings()")
}

// The received output settings are written to a buffer and read back by m_output, which takes them
// only in message form. The enabled state is noted before that, because only a change of it
// affects the run followed.
void CDatafeed::OnSetSettings(CMessage& message) {
    QRV_TRY {
        if (m_output == nullptr || !IsSubscriber(message, "Settings"))
            return;
        // The whole body is read before anything is applied: a short one changes nothing.
        CDatafeedSettingsRecord received;
        received.MessageToRecord(message);
        const bool wasEnabled = m_output->GetEnabled() != 0;

        CKXGrowBuffer output(64);
        received.output.SettingsToMessage(output);
        output.Reset();
        m_output->MessageToSettings(output);
        std::copy(std::begin(received.reservedPair), std::end(received.reservedPair), m_reservedPair.begin());
        std::copy(std::begin(received.reservedNine), std::end(received.reservedNine), m_reservedNine.begin());
        m_reservedText = {received.reservedText[0], received.reservedText[1]};

        const bool isEnabled = m_output->GetEnabled() != 0;
        if (wasEnabled && !isEnabled) {
            // This works only because the output is already disabled by now: while it is enabled,
            // ChangeToActiveRun ignores a null run and would leave the monitors connected.
            ChangeToActiveRun(nullptr);
        } else if (!wasEnabled && isEnabled) {
            CRun* active = m_client->GetActiveRun();
            if (active != nullptr) {
                // Taken up afresh, even when it was the current run.
                m_currentRunId = QRV_NO_ID;
                // Runs taken up while the output was disabled set only the id and connected no
                // monitor. With the id cleared, the call no longer returns early for an equal id
                // and connects them.
                ChangeToActiveRun(active);
            }
        }
        BroadcastSettings();
    }
    QRV_CATCH("CDatafeed::OnSetSettings()")
}

// Uses the code of a settings reply, so subscribers receive a change in the same form as an
// answer. The zero address is a placeholder; each copy carries its subscriber's own. The module
// that made the change gets one too.
void CDatafeed::BroadcastSettings() {
    QRV_TRY {
        CMessage settings(DF_SETTINGS_GET, 0, 0, 0);
        SettingsToMessage(settings);
        m_clients->BroadcastMessage(settings, 0, 0, 0);
    }
    QRV_CATCH("CDatafeed::BroadcastSettings()")
}

void CDatafeed::SendQueuedStringsToGUI() {
    QRV_TRY {
        CMessage information(DF_QUEUE_INFO, 0, 0, 0);
        m_output->InformationToMessage(information);
        m_clients->BroadcastMessage(information, 0, 0, 0);
    }
    QRV_CATCH("CDatafeed::SendQueuedStringsToGUI()")
}

// ---- scoreboard commands ------------------------------------------------------------------------

void CDatafeed::OnRefreshKelsant(CMessage& message) {
    // The run named in the message counts only while the current run is absent or not running. If
    // run 7 is running and the message names 9, the scoreboards stay with 7 and its data is sent
    // again.
    QRV_TRY {
        if (m_output == nullptr || !IsSubscriber(message, "Refresh"))
            return;
        DWORD runId = QRV_NO_ID;
        message >> runId;
        CRun* current = GetCurrentRun();
        if (current == nullptr || !current->IsRunning()) {
            // The result may be null; with the output enabled ChangeToActiveRun then keeps the
            // current run.
            CRun* named = m_client->RunFind(runId);
            if (named != current)
                ChangeToActiveRun(named);
        }
        m_output->ClearBuffers(1, 0);
        RefreshMonitors();
    }
    QRV_CATCH("CDatafeed::OnRefreshKelsant()")
}

void CDatafeed::OnClearKelsant(CMessage& message) {
    // Unlike a refresh, this sends only the init record after emptying the buffers, so the run's
    // data is not repeated.
    QRV_TRY {
        if (m_output == nullptr || !IsSubscriber(message, "Clear"))
            return;
        m_output->ClearBuffers(1, 0);
        m_information->SendInitRecord();
    }
    QRV_CATCH("CDatafeed::OnClearKelsant()")
}

// The passings monitor takes no part in a refresh.
void CDatafeed::RefreshMonitors() {
    QRV_TRY {
        m_information->Refresh();
        m_raceMonitor->Refresh();
    }
    QRV_CATCH("CDatafeed::RefreshMonitors()")
}

// ---- the run followed ---------------------------------------------------------------------------

CRun* CDatafeed::GetCurrentRun() {
    // The run is looked up anew on each call instead of being kept as a pointer, so callers must
    // test for null even when an id is set.
    QRV_TRY {
        return m_currentRunId == QRV_NO_ID ? nullptr : m_client->RunFind(m_currentRunId);
    }
    QRV_CATCH("CDatafeed::GetCurrentRun()")
}

void CDatafeed::OnActiveRunChanged(CRun* run) {
    QRV_TRY {
        ChangeToActiveRun(run);
    }
    QRV_CATCH("CDatafeed::OnActiveRunChanged()")
}

// A null run is ignored while the output is enabled, so the scoreboards keep the last run when
// none is active. While it is disabled, the new id is stored but no monitor is connected. With the
// output enabled and run 7 followed, null changes nothing, and run 9 disconnects the monitors from
// 7 and connects them to 9.
void CDatafeed::ChangeToActiveRun(CRun* run) {
    QRV_TRY {
        const DWORD runId = run != nullptr ? run->GetID() : QRV_NO_ID;
        if (runId == m_currentRunId)
            return;
        const bool enabled = m_output != nullptr && m_output->GetEnabled() != 0;
        if (run == nullptr && enabled)
            return;
        if (m_currentRunId != QRV_NO_ID) {
            // The monitors let go while m_currentRunId still names the old run, and connect after
            // it names the new one, so GetCurrentRun fits the run they are dealing with in both
            // steps.
            m_information->OnDisconnect();
            m_passings->OnDisconnect();
            m_raceMonitor->OnDisconnect();
        }
        m_currentRunId = runId;
        if (run != nullptr && enabled) {
            WriteLog(fmt::format("Scoreboards follow run {} \"{}\".", runId, run->GetName()));
            m_information->OnConnect(runId);
            m_passings->OnConnect(runId);
            m_raceMonitor->OnConnect(runId);
        }
    }
    QRV_CATCH("CDatafeed::ChangeToActiveRun()")
}

// Clears the run even while the output is enabled, which ChangeToActiveRun(nullptr) would not do.
// With the id gone, the same run is taken up in full when it is reported again.
void CDatafeed::OnDisconnect() {
    QRV_TRY {
        m_information->OnDisconnect();
        m_passings->OnDisconnect();
        m_raceMonitor->OnDisconnect();
        m_currentRunId = QRV_NO_ID;
    }
    QRV_CATCH("CDatafeed::OnDisconnect()")
}

// ---- what the monitors ask ----------------------------------------------------------------------

void CDatafeed::SendKSString(int recordClass, const std::string& text) {
    // Text sent before the output stream exists is dropped silently.
    QRV_TRY {
        if (m_output)
            m_output->KSSendRecord(recordClass, text);
    }
    QRV_CATCH("CDatafeed::SendKSString()")
}

// The hold is set before the broadcast, so subscribers get the settings as they stand after it.
void CDatafeed::HoldOutputStream() {
    QRV_TRY {
        if (m_output == nullptr)
            return;
        m_output->SetHold(1);
        WriteLog("Scoreboard output held: tie on best lap time.");
        BroadcastSettings();
    }
    QRV_CATCH("CDatafeed::HoldOutputStream()")
}

// Only notifies the subscribers, with a message that has no body; holding the output is a separate
// call.
void CDatafeed::TieDetected() {
    QRV_TRY {
        CMessage tie(DF_TIE_DETECTED, 0, 0, 0);
        m_clients->BroadcastMessage(tie, 0, 0, 0);
    }
    QRV_CATCH("CDatafeed::TieDetected()")
}
