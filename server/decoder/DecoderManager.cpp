/*
 * Runs the decoder manager module: it takes messages from its queue, sorts them by sender and
 * code, and passes the work to the decoder list, the thread list, the client list and the TSU
 * list, which it owns. Port threads and the UDP service post their records into the same queue, so
 * the lists are worked on the module's thread. What the lists report comes back through
 * BroadcastMessage, which serves the data manager first and the connected modules after it. The
 * constructor builds the lists, OnInitialize loads the settings and the held-back passings, and
 * the ports start only when the data manager's first session key arrives. Shutdown writes the
 * settings back and takes the parts down, threads first.
 */
#include "server/decoder/DecoderManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/IniFile.h"
#include "common/Package.h"
#include "common/ProgramContext.h"
#include "common/SerialDevices.h"
#include "datamodel/BasePassing.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "platform/BuildVersion.h"
#include "platform/Clock.h"
#include "server/clientlist/ClientList.h"
#include "server/decoder/DecoderList.h"
#include "server/decoder/DecoderMessageId.h"
#include "server/decoder/DecoderTones.h"
#include "server/decoder/DecoderWebPages.h"
#include "server/decoder/TSUList.h"
#include "server/decoder/ThreadList.h"
#include "server/decoder/Warning.h"

namespace {

// Turns the seconds of GetLocalSeconds into a day number, by which the log notices that a new day
// has begun.
constexpr DWORD kSecondsPerDay = 86400;

// The kind of a warning in the log's repeat count: its text with every word that holds a digit
// (numbers, ids, MAC texts, times) made one mark, so that the same report about other passings
// or another decoder counts as a repeat.
std::string LogKind(const std::string& text) {
    // A word is a run of letters and digits; everything else is copied as it stands. "Port COM3:
    // 12 passings lost" becomes "Port #: # passings lost", so the same report about COM4 with 7
    // passings gives the same kind and is counted as a repeat.
    std::string kind;
    kind.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        // The cast is needed because a char above 127 may be negative, and std::isalnum is
        // undefined for negative values other than EOF.
        const auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
        if (!isWordChar(text[at])) {
            kind += text[at++];
            continue;
        }
        // text[at] is known to be a word character here, so end moves on by at least one and the
        // outer loop always advances.
        size_t end = at;
        bool digit = false;
        for (; end < text.size() && isWordChar(text[end]); ++end)
            digit = digit || std::isdigit(static_cast<unsigned char>(text[end])) != 0;
        if (digit)
            kind += '#';
        else
            kind.append(text, at, end - at);
        at = end;
    }
    return kind;
}

// Whether a log line begins with the time of day of a warning ("%H:%M:%S - ").
bool BeginsWithTime(const std::string& line) {
    // The pattern is 8 characters of time and 3 of separator, 11 in all; a shorter line cannot
    // match, and the fixed positions read below would lie outside it.
    if (line.size() < 11)
        return false;
    // In "14:05:09 - " these positions hold the digits 1, 4, 0, 5, 0 and 9; positions 2 and 5 are
    // the colons, checked last.
    for (size_t at : {0, 1, 3, 4, 6, 7})
        if (!std::isdigit(static_cast<unsigned char>(line[at])))
            return false;
    return line[2] == ':' && line[5] == ':' && line.compare(8, 3, " - ") == 0;
}

std::filesystem::path ServerSettingsPath() {
    return CProgramContext::GetProgramFolder() / "Config" / "Server.ini";
}

CDecoderUDPSettings ReadUDPSettings(CIniFile& serverSettings) {
    return CDecoderUDPSettings::Read(serverSettings, CDecoderManager::kUDPSection);
}

// The result is kept for the module's life, as serial device names are looked up in it later; see
// GetSerialDevice for the lock that goes with it.
std::unique_ptr<CIniFile> LoadServerSettings() {
    auto settings = std::make_unique<CIniFile>(ServerSettingsPath().string());
    settings->Load();
    return settings;
}

// The codes the decoder list takes as decoder data (they make or update a decoder).
bool IsDecoderData(WORD code) {
    // Records with a handler of their own in ProcessInternalMessage are not listed, as they never
    // get this far. A code missing from both places is dropped silently, so a new kind of decoder
    // record must be added to one of them.
    switch (code) {
        case DM_DEC_RESET:
        case DM_DEC_VERSION:
        case 0x1005:
        case DM_DEC_NET_SETTINGS:
        case DM_DEC_TIMING_SETTINGS:
        case 0x1013:
        case 0x1014:
        case DM_DEC_PASSINGS_INFO:
        case DM_DEC_NET_SETTINGS_V2:
        case 0x1017:
        case DM_DEC_PING:
        case 0x1022:
        case 0x1023:
        case 0x1025:
        case DM_DEC_BEEP:
        case DM_DEC_POWER_OFF:
        case 0x1030:
        case DM_DEC_ERROR:
            return true;
        default:
            return false;
    }
}

}  // namespace

ModuleInformation DecoderManagerModuleInformation() {
    return MakeModuleInformation(0, CDecoderManager::kModuleType, CDecoderManager::kName, kBuildVersion,
                                 kBuildVersion, 0, &CDecoderManager::Create);
}

CBaseModule* CDecoderManager::Create() {
    return new CDecoderManager;
}

// Log lines do not go straight to the log: m_logLines holds back repeats and hands the rest to
// WriteLogLine through this lambda.
CDecoderManager::CDecoderManager()
    : m_logLines([this](const std::string& line) { WriteLogLine(line); }, CLogThrottle::kDefaultWindow,
                 kLogBurst) {
    // The inner block keeps the lock to the reading of the settings. udpSettings is declared
    // outside it because the thread list takes it after the lock is released. The access code is
    // read before the thread list exists, which lets GetSwitchProtocolAccessCode return it without
    // a lock.
    QRV_TRY {
        CDecoderUDPSettings udpSettings;
        {
            platform::MutexLock lock(m_serverSettingsMutex);
            m_serverSettings = LoadServerSettings();
            m_serverSettings->Read(kServerSection, kAccessCodeKey, m_accessCode, "");
            DWORD setClock = 0;
            m_serverSettings->Read(kServerSection, kSetComputerClockKey, setClock, 0);
            m_setComputerClock = setClock != 0;
            m_serverSettings->Read(kServerSection, kFirmwareSupportKey, m_firmwareSupportAddress,
                                   kDefaultFirmwareSupport);
            udpSettings = ReadUDPSettings(*m_serverSettings);
        }
        m_clients = std::make_unique<CClientList>(this);
        m_decoderList = std::make_unique<CDecoderList>(*this);
        m_threadList = std::make_unique<CThreadList>(*this, this, udpSettings);
        m_tsuList = std::make_unique<CTSUList>(*this);
        // The P3 protocol draws its request ids from the C library's generator.
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        SetWebServerModule(kName, kWebFolder, kWebHomePage);
        WebServerAddPage(std::make_unique<CDecoderManagerHomePage>(this));
        WebServerAddPage(std::make_unique<CShowDecodersPage>(this, m_decoderList));
    }
    QRV_CATCH("CDecoderManager::CDecoderManager()")
}

// An exception that leaves a destructor ends the program, so Shutdown runs inside QRVRunOutermost,
// which gets the text to report a failure under.
CDecoderManager::~CDecoderManager() {
    QRVRunOutermost(
        "CDecoderManager::~CDecoderManager()", [this] { Shutdown(); },
        ReportTo("Decoder manager not stopped cleanly"));
}

// The order matters. The warning sink goes first, so that no further server warnings are directed
// here. The held-back passings are saved and counted, and the settings collected, while the lists
// still exist. The log throttle is flushed before the log closes, because its last lines are
// written through WriteLogLine.
void CDecoderManager::Shutdown() {
    QRV_TRY {
        RemoveServerWarningSink(this);
        m_decoderList->SaveRestoredPassings();
        if (const size_t held = m_decoderList->GetRestoredPassingCount(); held != 0)
            WriteLog(
                fmt::format("{} held-back passings not restored yet; offered again at the next start.", held),
                1);
        if (const size_t waiting = m_decoderList->GetWaitingPassingCount(); waiting != 0)
            WriteLog(fmt::format("{} passings still waited for their decoder's clock; the decoders keep them "
                                 "and resend them when asked.",
                                 waiting),
                     1);
        if (m_settings) {
            // This only fills m_settings in memory, since the lists are about to go; the file is
            // written at the end by Save. m_settings is null when the module was never
            // initialized, and then no settings file is written.
            m_threadList->WriteSettings(*m_settings);
            m_decoderList->WriteSettings(*m_settings);
        }
        // The threads go first: they use the module's queue and its COM table until they end.
        m_threadList.reset();
        m_decoderList.reset();
        m_clients.reset();
        m_tones.reset();
        m_tsuList.reset();
        m_warnings.clear();
        m_logLines.Flush(true, GetLogClock());
        CloseLog(kLogName);
        if (m_settings) {
            m_settings->Save();
            m_settings.reset();
        }
    }
    QRV_CATCH("CDecoderManager::Shutdown()")
}

// The log's day is computed from this value, so it has to count whole days too, not just the
// seconds since midnight.
DWORD CDecoderManager::GetLocalSeconds() const {
    return GetTimeOfDay();
}

// A refusal by the system comes back as an error code, which lets AdjustComputerClock go on with
// the program's own clock.
std::error_code CDecoderManager::SetSystemClock(INT64 difference) {
    return platform::AdjustSystemClock(difference);
}

// AddWarning, OnTimer and Shutdown all take the throttle's time from here, so that its windows are
// measured on one clock.
CLogThrottle::Clock::time_point CDecoderManager::GetLogClock() const {
    return CLogThrottle::Clock::now();
}

// Exactly one clock takes the difference: the computer's when the settings allow it and the system
// accepts it, the program's own in the other cases. A refused change gives a warning and then
// falls through to the program's clock, so the difference is not lost.
void CDecoderManager::AdjustComputerClock(INT64 difference) {
    QRV_TRY {
        if (m_setComputerClock) {
            // The return on success keeps the difference from being applied a second time through
            // the program's offset.
            std::error_code error = SetSystemClock(difference);
            if (!error)
                return;
            AddWarning(0, 0, "Computer clock not set: " + error.message());
        }
        // The computer's clock stays as it is: the server's own time of day moves instead, so
        // that the flags, run starts and every time the server stamps lie on the decoders'
        // clock, as the passings do.
        MoveProgramClock(difference);
    }
    QRV_CATCH("CDecoderManager::AdjustComputerClock()")
}

// The offset adds up over the corrections: at an offset of 2,000,000 microseconds, a difference of
// -500,000 leaves 1,500,000. Writing the difference alone would undo the earlier corrections.
void CDecoderManager::MoveProgramClock(INT64 difference) {
    SetClockOffset(GetClockOffset() + difference);
}

// Does nothing until OnInitialize has loaded the settings. Both lists write their sections into
// the same m_settings object, so one Save puts a consistent state of ports and timebase on the
// disk.
void CDecoderManager::SaveSettings() {
    QRV_TRY {
        if (!m_settings)
            return;
        // The ports too: a port a console added is the track's wiring, and a server that is killed
        // rather than stopped must come back with it.
        m_threadList->WriteSettings(*m_settings);
        m_decoderList->WriteSettings(*m_settings);
        m_settings->Save();
    }
    QRV_CATCH("CDecoderManager::SaveSettings()")
}

// The name is empty when the program has no package.
std::string CDecoderManager::GetProductName() const {
    CPackage* package = CPackage::GetProgramPackage();
    return package != nullptr ? package->GetProductName() : std::string();
}

// The addressee is given when a message is constructed, so the caller's message is not sent on
// itself: a new one with the same code is addressed to this process's data manager and takes a
// copy of the whole body.
void CDecoderManager::SendToDataManager(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        std::unique_ptr<CMessage> addressed = NewDataManagerMessage(message->GetCode());
        addressed->WriteBytes(message->GetData(), message->GetDataLength());
        Send(std::move(addressed));
    }
    QRV_CATCH("CDecoderManager::SendToDataManager()")
}

// The settings file is loaded before the decoder list reads it, and the warning sink is set last,
// when the log and the lists can take warnings. The ports are not read here: they wait for the
// session key in OnGetSessionKey.
void CDecoderManager::OnInitialize() {
    QRV_TRY {
        SetTimerInterval(kTimerIntervalMs);
        m_tones = std::make_unique<CDecoderTones>(CProgramContext::GetProgramFolder());
        // A damaged tone file costs the tune from the damage on, not the module's start.
        std::string toneProblem;
        try {
            // The problem is only noted at this point, because the log is opened further down; it
            // is written there as soon as the log takes lines.
            if (!m_tones->Read())
                toneProblem = "cannot be opened";
        } catch (CQRVException* e) {
            // The exception arrives as a pointer, so a holder takes it while its text is read.
            CQRVExceptionPtr failure(e);
            toneProblem = "is damaged: " + failure->TraceText();
        }
        OpenLog(kLogName, 0);
        m_logDay = GetLocalSeconds() / kSecondsPerDay;
        if (!toneProblem.empty())
            WriteLog(m_tones->GetPath().string() + " " + toneProblem, 1);
        m_settings = std::make_unique<CIniFile>(
            (CProgramContext::GetProgramFolder() / "Config" / kSettingsFileName).string());
        m_settings->Load();
        m_decoderList->ReadSettings(*m_settings);
        m_decoderList->SetRestoredFile(CProgramContext::GetProgramFolder() / "Data" / kRestoredFileName);
        OnScanNetwork(0);
        SetServerWarningSink(this);
    }
    QRV_CATCH("CDecoderManager::OnInitialize()")
}

// Messages are sorted by sender first, because the data manager's codes have a switch of their
// own.
std::unique_ptr<CMessage> CDecoderManager::ProcessMessage(CMessage& message) {
    QRV_TRY {
        if (message.GetSourceType() == kDataManagerType) {
            // A data manager of another process or computer is ignored altogether; its message
            // does not fall through to the requests of other modules.
            if (!IsOwnDataManager(message.GetSourceType(), message.GetSourceProcess(),
                                  message.GetSourceComputer()))
                return nullptr;
            return ProcessDataManagerMessage(message);
        }
        return ProcessOtherModuleMessage(message);
    }
    QRV_CATCH("CDecoderManager::ProcessMessage()")
}

std::unique_ptr<CMessage> CDecoderManager::ProcessOtherModuleMessage(CMessage& message) {
    QRV_TRY {
        const WORD code = message.GetCode();
        if (code >= DM_DEC_RESET) {
            // Codes from DM_DEC_RESET upwards are the records and reports of this module's own
            // threads. From any other sender they are dropped without an answer, so that no other
            // module can add passings or close ports this way.
            if (IsOwnMessage(message))
                ProcessInternalMessage(message);
            return nullptr;
        }
        switch (code) {
            case DM_CONNECT:
                return ConnectOtherModule(message);
            case DM_DISCONNECT:
                DisconnectOtherModule(message);
                return nullptr;
            case DM_LOG:
                return GetLogFile(message);
            case DM_WARNINGS_ALL:
                return OnAllWarnings(message);
            case DM_SCAN_NETWORK:
                // The 1 tells the UDP service that a subscriber asked for the scan; the scans the
                // module starts itself pass 0.
                OnScanNetwork(1);
                return nullptr;
            case DM_SCAN_MODEMS:
            case DM_MODEMS_ALL:
                return nullptr;  // there are no modems to scan or list
            case DM_PORTS_ALL:
                return OnAllPorts(message);
            case DM_PORT_ADD:
                // Nothing is saved here, nor after DM_PORT_MODIFY. The settings are written when
                // the port's own report comes through InternalOnBroadcastMessage.
                m_threadList->OnAddPort(message);
                return nullptr;
            case DM_PORT_MODIFY:
                m_threadList->OnModifyPort(message);
                return nullptr;
            case DM_PORT_REMOVE:
                m_threadList->OnRemovePort(message);
                // The thread list has already read the port id from the message, so reading starts
                // again from the beginning for the decoder list.
                message.Reset();
                m_decoderList->OnRemovePort(message);
                // A removal is saved directly, without waiting for a report from the port;
                // otherwise a crash could bring the removed port back at the next start.
                SaveSettings();
                return nullptr;
            case DM_SYNCHRONIZE:
                // Only a request made by hand gives a warning when there is no usable timebase.
                // The timer meets the same result regularly and ignores it.
                if (!SynchronizeDecoders())
                    AddWarning(0, 0, "Manual sync given but there's no timebase!");
                return nullptr;
            case DM_DECODERS_ALL:
                return OnAllDecoders(message);
            case DM_DECODER_MODIFY:
            case DM_DECODER_POWER_OFF:
            case DM_DECODER_RESET:
            case DM_TIMEBASE:
            case DM_PINGBOX_ASK:
            case DM_DISPLAY_ASK:
                m_decoderList->ProcessMessage(message);
                return nullptr;
            case DM_PINGBOXES_ALL:
                return OnAllPingBoxes(message);
            case DM_RESTORED_PASSINGS_ALL:
                return m_decoderList->OnAllRestoredPassings(message);
            case DM_RESTORE_PASSINGS:
                m_decoderList->OnRestorePassings(message);
                return nullptr;
            case DM_DISCARD_RESTORED_PASSINGS:
                m_decoderList->OnDiscardRestoredPassings(message);
                return nullptr;
            case DM_TSUS_ALL:
            case DM_TSU_ADD:
            case DM_TSU_MODIFY:
            case DM_TSU_REMOVE:
            case DM_TRACK_PICTURE_GET:
            case DM_TRACK_PICTURE_MODIFY:
                // The one group of requests here whose list decides by itself whether there is a
                // reply.
                return m_tsuList->ProcessMessage(message);
            default:
                return nullptr;
        }
    }
    QRV_CATCH("CDecoderManager::ProcessOtherModuleMessage()")
}

// Every message here has passed IsOwnMessage. Records that make or update a decoder share OnData
// through the default branch; the others need steps of their own.
void CDecoderManager::ProcessInternalMessage(CMessage& message) {
    QRV_TRY {
        const WORD code = message.GetCode();
        switch (code) {
            case DM_DEC_PASSING:
                m_decoderList->OnPassing(message);
                return;
            case DM_DEC_STATUS:
                m_decoderList->OnStatus(message);
                return;
            case DM_DEC_RESEND_PASSINGS:
                m_decoderList->OnResendPassings(message);
                return;
            case DM_DEC_GET_TIME:
                m_decoderList->OnTime(message);
                return;
            case DM_DEC_PING_BOX:
                m_decoderList->OnPingBox(message);
                return;
            case DM_DEC_DISPLAY:
                m_decoderList->OnDisplay(message);
                return;
            case DM_THREAD_SYNC_AT:
                m_decoderList->OnSyncAt(message);
                return;
            case DM_THREAD_BROADCAST:
                InternalOnBroadcastMessage(message);
                return;
            case DM_THREAD_CLOSE_PORT:
                InternalOnClosePort(message);
                return;
            case DM_THREAD_ADD_WARNING:
                InternalOnAddWarning(message);
                return;
            default:
                // The check keeps unknown codes at or above DM_DEC_RESET away from the decoder
                // list, which would take them for data of a decoder.
                if (IsDecoderData(code))
                    m_decoderList->OnData(message);
                return;
        }
    }
    QRV_CATCH("CDecoderManager::ProcessInternalMessage()")
}

// Never gives a reply: where an answer is due, it goes out as a new message to the data manager.
std::unique_ptr<CMessage> CDecoderManager::ProcessDataManagerMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case DM_DATA_ADD_PASSINGS:
                OnAddPassings(message);
                break;
            case DM_DATA_LAST_PASSING_ID:
                m_decoderList->OnGetLastPassingID(message);
                break;
            case DM_DATA_PASSINGS_STORED:
                m_decoderList->OnPassingsStored(message);
                break;
            case DM_DATA_SESSION_KEY:
                OnGetSessionKey(message);
                break;
            case DM_DATA_PASSINGS_NOT_IN_RUN:
                m_decoderList->OnPassingsNotInRun(message);
                break;
            case DM_DATA_ASK_PASSINGS_AGAIN:
                m_decoderList->OnAskPassingsAgain(message);
                break;
            case DM_DATA_FOLDER_STATE: {
                // The consoles' timing page shows it; its body goes on as it came.
                CMessage state(DM_DATA_FOLDER, 0, 0, 0);
                state.WriteBytes(message.GetData(), message.GetDataLength());
                BroadcastMessage(state);
                break;
            }
            default:
                break;
        }
        return nullptr;
    }
    QRV_CATCH("CDecoderManager::ProcessDataManagerMessage()")
}

// Type, process and computer must all match. Process ids are unique on one computer only, so
// another server could have the same one; a source address of 0 counts as this computer. Without a
// package there is nothing to compare with, and no message is the module's own.
bool CDecoderManager::IsOwnMessage(const CMessage& message) const {
    CPackage* package = CPackage::GetProgramPackage();
    if (package == nullptr || message.GetSourceType() != kModuleType)
        return false;
    const DWORD computer = message.GetSourceComputer();
    return message.GetSourceProcess() == package->GetProcessId() &&
           (computer == 0 || computer == package->GetLocalAddress());
}

// Follows the same rule as IsOwnMessage, but takes the parts singly, because OnModifyModule has no
// message to look at.
bool CDecoderManager::IsOwnDataManager(WORD moduleType, DWORD processId, DWORD computerAddress) const {
    CPackage* package = CPackage::GetProgramPackage();
    return package != nullptr && moduleType == kDataManagerType && processId == package->GetProcessId() &&
           (computerAddress == 0 || computerAddress == package->GetLocalAddress());
}

std::unique_ptr<CMessage> CDecoderManager::NewDataManagerMessage(WORD code) const {
    CPackage* package = CPackage::GetProgramPackage();
    // Without a package, process and address are both 0.
    return std::make_unique<CMessage>(code, kDataManagerType,
                                      package != nullptr ? package->GetProcessId() : 0,
                                      package != nullptr ? package->GetLocalAddress() : 0);
}

// ---- subscribers -----------------------------------------------------------------------------------

std::unique_ptr<CMessage> CDecoderManager::ConnectOtherModule(CMessage& message) {
    // From here on the sender gets every broadcast until it disconnects or is reported as stopped.
    // The three zeros must stay the same in AddClient, RemoveClient and BroadcastMessage, as
    // together they say which registration is meant. The host name in the reply is empty when the
    // program has no package.
    QRV_TRY {
        m_clients->AddClient(message, 0, 0, 0);
        CPackage* package = CPackage::GetProgramPackage();
        auto reply = std::make_unique<CMessage>(DM_CONNECT, message);
        *reply << 0 << (package != nullptr ? package->GetHostName() : std::string());
        return reply;
    }
    QRV_CATCH("CDecoderManager::ConnectOtherModule()")
}

void CDecoderManager::DisconnectOtherModule(CMessage& message) {
    QRV_TRY {
        m_clients->RemoveClient(message, 0, 0, 0);
    }
    QRV_CATCH("CDecoderManager::DisconnectOtherModule()")
}

std::unique_ptr<CMessage> CDecoderManager::OnAllPorts(CMessage& message) {
    QRV_TRY {
        auto reply = std::make_unique<CMessage>(DM_PORTS_ALL, message);
        m_threadList->AllPortsToMessage(*reply);
        return reply;
    }
    QRV_CATCH("CDecoderManager::OnAllPorts()")
}

std::unique_ptr<CMessage> CDecoderManager::OnAllDecoders(CMessage& message) {
    QRV_TRY {
        auto reply = std::make_unique<CMessage>(DM_DECODERS_ALL, message);
        m_decoderList->AllDecodersToMessage(*reply);
        return reply;
    }
    QRV_CATCH("CDecoderManager::OnAllDecoders()")
}

std::unique_ptr<CMessage> CDecoderManager::OnAllPingBoxes(CMessage& message) {
    QRV_TRY {
        auto reply = std::make_unique<CMessage>(DM_PINGBOXES_ALL, message);
        m_decoderList->AllPingBoxesToMessage(*reply);
        return reply;
    }
    QRV_CATCH("CDecoderManager::OnAllPingBoxes()")
}

// For the data manager this keeps the availability flag and the session key up to date. For other
// modules only stopping matters: a stopped module can no longer send DM_DISCONNECT, so its client
// entry is removed here.
void CDecoderManager::OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) {
    QRV_TRY {
        if (moduleType == kDataManagerType) {
            // Only the passing store of this process counts.
            if (!IsOwnDataManager(moduleType, processId, computerAddress))
                return;
            const bool available = running != 0;
            // A repeated report of the same state must not ask for the session key again or make
            // the decoder list send its unconfirmed passings twice.
            if (available == m_dataManagerAvailable)
                return;
            // The flag changes before the decoder list is told, so that whatever the list
            // broadcasts in answer already follows the new state in BroadcastMessage.
            m_dataManagerAvailable = available;
            if (!available) {
                // The key belonged to the data manager that stopped; the next one is asked for its
                // own.
                m_sessionKey = kNoSessionKey;
                m_decoderList->OnDataManagerLost();
            } else {
                Send(NewDataManagerMessage(DM_DATA_SESSION_KEY));
                m_decoderList->OnDataManagerFound();
            }
            return;
        }
        // The web server's registration is the base class's (it knows the module's pages).
        if (running == 0)
            m_clients->RemoveClient(moduleType, processId, computerAddress, 0, 0, 0);
    }
    QRV_CATCH("CDecoderManager::OnModifyModule()")
}

// ---- timer, scans, synchronisation, ports ----------------------------------------------------------

void CDecoderManager::OnTimer() {
    QRV_TRY {
        m_decoderList->CheckDecoders();
        m_threadList->OnTimerEvent();
        if (++m_scanTicks >= kScanTicks) {
            // The scan counter starts again here only. A scan asked for by a console, or one that
            // follows a session key, does not delay the regular one.
            OnScanNetwork(0);
            m_scanTicks = 0;
        }
        if (m_syncTicks++ >= kSyncTicks)
            SynchronizeDecoders();
        // The end of a flood of repeats is told too.
        m_logLines.Flush(false, GetLogClock());
    }
    QRV_CATCH("CDecoderManager::OnTimer()")
}

// Decoders that are not on a port lose their availability before the scan is sent, so that
// afterwards only those that reported again count as available.
void CDecoderManager::OnScanNetwork(int requested) {
    QRV_TRY {
        m_decoderList->ResetAvailableDecoders();
        auto scan = std::make_unique<CMessage>(DM_THREAD_SCAN_NETWORK, 0, 0, 0);
        *scan << kUDPServicePortID << requested;
        m_threadList->SendToThread(std::move(scan));
    }
    QRV_CATCH("CDecoderManager::OnScanNetwork()")
}

// The tick counter is cleared before the timebase is checked. A synchronisation by hand therefore
// restarts the interval, and without a usable timebase the timer waits a whole interval before it
// tries again.
bool CDecoderManager::SynchronizeDecoders() {
    QRV_TRY {
        m_syncTicks = 0;
        if (!m_decoderList->HasUsableTimebase())
            return false;
        auto synchronize = std::make_unique<CMessage>(DM_THREAD_SYNCHRONIZE, 0, 0, 0);
        *synchronize << kUDPServicePortID;
        m_threadList->SendToThread(std::move(synchronize));
        return true;
    }
    QRV_CATCH("CDecoderManager::SynchronizeDecoders()")
}

void CDecoderManager::ReconnectPort(DWORD portId) {
    QRV_TRY {
        m_threadList->ReconnectPort(portId);
    }
    QRV_CATCH("CDecoderManager::ReconnectPort()")
}

void CDecoderManager::ClosePort(DWORD portId) {
    QRV_TRY {
        m_threadList->ClosePort(portId);
    }
    QRV_CATCH("CDecoderManager::ClosePort()")
}

// The wish to close comes through the queue, so the port is closed on the module's thread, where
// the thread list is worked on.
void CDecoderManager::InternalOnClosePort(CMessage& message) {
    QRV_TRY {
        DWORD portId = 0;
        message >> portId;
        m_threadList->ClosePort(portId);
    }
    QRV_CATCH("CDecoderManager::InternalOnClosePort()")
}

int CDecoderManager::SendToThread(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        return m_threadList->SendToThread(std::move(message));
    }
    QRV_CATCH("CDecoderManager::SendToThread()")
}

// ---- passings and the data manager ------------------------------------------------------------------

void CDecoderManager::BroadcastMessage(const CMessage& message) {
    QRV_TRY {
        // The data manager's copy goes first: a passing reaches the live results only once it is
        // stored, while the subscribers' copies (each routed to its console's connection) are only
        // shown. Behind them it waited for their routing on every passing.
        if (m_dataManagerAvailable && message.GetCode() == DM_PASSINGS_ADD) {
            // Only DM_PASSINGS_ADD is stored; everything else goes to the subscribers alone. The
            // body is copied unchanged under the data manager's code, so both messages must keep
            // the same layout. While no data manager runs, passings are still shown but not sent
            // for storing.
            std::unique_ptr<CMessage> store = NewDataManagerMessage(DM_DATA_ADD_PASSINGS);
            store->WriteBytes(message.GetData(), message.GetDataLength());
            Send(std::move(store));
        }
        m_clients->BroadcastMessage(message, 0, 0, 0);
    }
    QRV_CATCH("CDecoderManager::BroadcastMessage()")
}

// Unpacks what a port thread wants broadcast: a WORD with the real code, then that message's body.
// The length must be taken after the code is read: of 10 bytes, 8 are left from offset 2, and
// exactly those make up the inner message.
void CDecoderManager::InternalOnBroadcastMessage(CMessage& message) {
    QRV_TRY {
        // A report too short for its code carries nothing to broadcast.
        if (message.GetBytesLeft() < sizeof(WORD))
            return;
        WORD code = 0;
        message >> code;
        const DWORD length = message.GetBytesLeft();
        CMessage inner(code, 0, 0, 0);
        inner.WriteBytes(message.GetData() + message.GetOffset(), length);
        BroadcastMessage(inner);
        // A port reports its record once it has taken it, so this is when the file can hold it.
        if (code == DM_PORT_ADD || code == DM_PORT_MODIFY)
            SaveSettings();
    }
    QRV_CATCH("CDecoderManager::InternalOnBroadcastMessage()")
}

// The count is compared with the bytes left divided by the record size, because multiplying a huge
// count could overflow and pass the check. With 120 bytes left and records of 50, two fit and a
// count of 3 is refused. The check also limits what reserve is asked for. The passings are then
// written anew, so bytes after the last counted record are not sent on.
void CDecoderManager::OnAddPassings(CMessage& message) {
    QRV_TRY {
        DWORD runId = 0;
        DWORD count = 0;
        message >> runId >> count;
        // A count that the records do not fill is a damaged message: nothing of it is stored.
        if (count > message.GetBytesLeft() / CBasePassing::kMessageSize)
            return;
        std::vector<CBasePassing> passings;
        passings.reserve(count);
        for (DWORD i = 0; i < count; ++i) {
            // The id comes ahead of the record and is read separately, because the passing is
            // constructed with it; MessageToPassing reads the rest.
            DWORD id = 0;
            message >> id;
            passings.emplace_back(id);
            passings.back().MessageToPassing(message);
        }
        std::unique_ptr<CMessage> store = NewDataManagerMessage(DM_DATA_ADD_PASSINGS);
        *store << runId << static_cast<DWORD>(passings.size());
        for (const CBasePassing& passing : passings)
            passing.PassingToMessage(*store);
        Send(std::move(store));
    }
    QRV_CATCH("CDecoderManager::OnAddPassings()")
}

// The ports start with the first key, so decoders on them report only when a session key is known.
// Later keys, after the data manager was restarted, replace the old one and start a scan but leave
// the running ports alone.
void CDecoderManager::OnGetSessionKey(CMessage& message) {
    QRV_TRY {
        DWORD key = 0;
        message >> key;
        m_sessionKey = key;
        if (m_firstSessionKeyPending) {
            // Cleared for good: OnModifyModule does not set it again when the data manager stops,
            // so the port threads are not initialized a second time.
            m_firstSessionKeyPending = false;
            if (m_settings)
                m_threadList->ReadSettings(*m_settings);
            // Comes after ReadSettings, so that the saved ports are known when the thread list
            // starts.
            m_threadList->Initialize();
        }
        OnScanNetwork(0);
    }
    QRV_CATCH("CDecoderManager::OnGetSessionKey()")
}

// ---- warnings and the module log --------------------------------------------------------------------

void CDecoderManager::AddWarning(BYTE kind, DWORD decoderId, const std::string& text) {
    QRV_TRY {
        const DWORD now = GetLocalSeconds();
        m_warnings.push_back(std::make_unique<CWarning>(kind, decoderId, text, now));
        const CWarning& warning = *m_warnings.back();
        if (m_warnings.size() > kMaxWarnings)
            m_warnings.erase(m_warnings.begin(), m_warnings.begin() + static_cast<std::ptrdiff_t>(
                                                                          m_warnings.size() - kMaxWarnings));
        CMessage added(DM_WARNING_ADD, 0, 0, 0);
        warning.WarningToMessage(added);
        BroadcastMessage(added);
        m_logLines.Write(LogKind(text), warning.GetText(), GetLogClock());
    }
    QRV_CATCH("CDecoderManager::AddWarning()")
}

// Only posts the text. The warning is added when InternalOnAddWarning takes it from the queue, so
// m_warnings and the log are not touched by the thread that reports it.
void CDecoderManager::AddServerWarning(const std::string& text) {
    QRV_TRY {
        auto message = std::make_unique<CMessage>(DM_THREAD_ADD_WARNING, 0, 0, 0);
        *message << text;
        PostDecoderMessage(std::move(message));
    }
    QRV_CATCH("CDecoderManager::AddServerWarning()")
}

void CDecoderManager::WriteLogLine(const std::string& line) {
    QRV_TRY {
        const DWORD now = GetLocalSeconds();
        const DWORD day = now / kSecondsPerDay;
        if (day != m_logDay) {
            // The log is opened anew before the first line of another day is written: 172,805
            // seconds give day 2, which differs from a stored day 1. The test is for a difference,
            // not for a later day, so a clock moved back over midnight reopens the log too.
            CloseLog(kLogName);
            OpenLog(kLogName, 0);
            m_logDay = day;
        }
        WriteLog(BeginsWithTime(line) ? line : CWarning::TimeOfDayText(now) + " - " + line, 0);
    }
    QRV_CATCH("CDecoderManager::WriteLogLine()")
}

// The count goes first, then the warnings from oldest to newest, in the order AddWarning appended
// them.
std::unique_ptr<CMessage> CDecoderManager::OnAllWarnings(CMessage& message) {
    QRV_TRY {
        auto reply = std::make_unique<CMessage>(DM_WARNINGS_ALL, message);
        *reply << static_cast<DWORD>(m_warnings.size());
        for (const auto& warning : m_warnings)
            warning->WarningToMessage(*reply);
        return reply;
    }
    QRV_CATCH("CDecoderManager::OnAllWarnings()")
}

// Kind 0 and decoder id 0 are used because the posted message carries nothing but the text.
void CDecoderManager::InternalOnAddWarning(CMessage& message) {
    QRV_TRY {
        std::string text;
        message >> text;
        AddWarning(0, 0, text);
    }
    QRV_CATCH("CDecoderManager::InternalOnAddWarning()")
}

// The number of lines is known only at the end, so a 0 holds its place and is overwritten later;
// lines is an int like that 0, so the same bytes are covered. Without a log path, or when the file
// cannot be opened, the count stays 0. With a limit of 65,536 bytes, a file of 70,000 is read from
// 4,464. The log may change while it is read, so the text is cut to what was really read.
std::unique_ptr<CMessage> CDecoderManager::GetLogFile(CMessage& message) {
    QRV_TRY {
        auto reply = std::make_unique<CMessage>(DM_LOG, message);
        const DWORD countAt = reply->GetOffset();
        *reply << 0;
        const std::filesystem::path& path = GetLogPath();
        if (path.empty())
            return reply;
        std::ifstream file(path, std::ios::binary);
        // Only the newest kMaxLogReply bytes are read, from the first line that begins in them.
        file.seekg(0, std::ios::end);
        const std::streamoff size = file.tellg() < 0 ? 0 : static_cast<std::streamoff>(file.tellg());
        const std::streamoff start = size > static_cast<std::streamoff>(kMaxLogReply)
                                         ? size - static_cast<std::streamoff>(kMaxLogReply)
                                         : 0;
        file.clear();
        file.seekg(start);
        std::string text(static_cast<size_t>(size - start), '\0');
        file.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
        size_t first = 0;
        if (start > 0) {
            // The start may fall in the middle of a line, so everything up to and including the
            // first line end is skipped. If the part read holds no line end, there is no complete
            // line and none is sent.
            const size_t lineEnd = text.find("\r\n");
            first = lineEnd == std::string::npos ? text.size() : lineEnd + 2;
        }
        int lines = 0;
        std::string line;
        for (size_t i = first; i < text.size(); ++i) {
            // Characters gather in line until a carriage return ends it: "a", "b" and an
            // unfinished "c" give two lines, and "c" is left in line unsent.
            if (text[i] != '\r') {
                line += text[i];
                continue;
            }
            ++i;  // the line feed after the carriage return
            *reply << line;
            ++lines;
            line.clear();
        }
        // What follows the last carriage return is a line still being written: not sent.
        const DWORD end = reply->SetPosition(countAt);
        *reply << lines;
        reply->SetPosition(end);
        return reply;
    }
    QRV_CATCH("CDecoderManager::GetLogFile()")
}

// ---- port services ------------------------------------------------------------------------------------

void CDecoderManager::PostDecoderMessage(std::unique_ptr<CMessage> message) {
    // The way from the port threads into the module: the message waits in the queue until
    // ProcessMessage takes it on the module's thread.
    SendThreadMessage(std::move(message));
}

std::string CDecoderManager::GetSerialDevice(int portNumber) {
    // Port threads call this while m_serverSettings is shared, so the lock is held for the whole
    // lookup.
    platform::MutexLock lock(m_serverSettingsMutex);
    // The leading :: is needed: inside this method the plain name means the member, which hides
    // the function of the same name.
    return ::GetSerialDevice(*m_serverSettings, portNumber);
}

std::string CDecoderManager::GetSwitchProtocolAccessCode() {
    return m_accessCode;
}
