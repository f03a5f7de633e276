/*
 * Stands between the console and the run controller. Calls from the shell, the run notifications
 * and the timing panel are reduced to run ids, with QRV_NO_ID for none, and handed to
 * m_controller. The controller works back through the COperatorPageHost methods at the end, which
 * look the ids up in the client and pass the run to the panel, the run control and the unrelated
 * dialog. OnInitialize makes the panel and the run control and has to run before a connection;
 * connecting then registers the page for run and decoder callbacks, and disconnecting undoes that.
 */
#include "console/timing/OperatorPage.h"

#include "client/RMComm.h"
#include "console/decoders/DecodersLaunch.h"
#include "console/launch/LauncherServices.h"
#include "console/settings/model/DefaultRunSettings.h"
#include "console/timing/RunControlDialog.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/UnrelatedDialog.h"
#include "datamodel/BaseDataComm.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/Data.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

// The controller gets the page as its host; COperatorPageHost is a private base, so this
// conversion works only inside the class. The panel and the run control stay null until
// OnInitialize, which is why many methods test them.
COperatorPage::COperatorPage(QWidget* parent) : CTarvexPage(parent), m_controller(*this) {
    setObjectName(QStringLiteral("OperatorPage"));
}

COperatorPage::~COperatorPage() {
    QRVRunOutermost(
        "COperatorPage::~COperatorPage()",
        [this] {
            // Without this the decoder client would keep a pointer to a destroyed page. The flag
            // limits the removal to a callback that was really added.
            if (m_decoderCallback && GetDecoderClient() != nullptr)
                GetDecoderClient()->RemoveCallback(this);
            // The side dialogs go while the page's other members still exist, so one that calls
            // its host as it closes still finds them.
            for (auto& dialog : m_sideDialogs)
                dialog.reset();
        },
        ReportTo("Tarvex: error"));
}

// The dialog held in the slot before is destroyed; null empties the slot. A dialog put into
// kUnrelated before OnInitialize keeps the built-in one from being made.
void COperatorPage::SetSideDialog(SideDialog which, std::unique_ptr<COperatorSideDialog> dialog) {
    m_sideDialogs[which] = std::move(dialog);
}

// It may be called before the run control exists; OnInitialize then passes the stored prompter on.
void COperatorPage::SetPrompter(CLauncherPrompter* prompter) {
    m_prompter = prompter;
    if (m_runControl != nullptr)
        m_runControl->SetPrompter(prompter);
}

CLauncherPrompter& COperatorPage::GetPrompter() const {
    return m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
}

void COperatorPage::AddUnrelated(CBaseCompetitor* competitor) {
    QRV_TRY {
        if (COperatorSideDialog* unrelated = m_sideDialogs[kUnrelated].get())
            unrelated->AddUnrelated(competitor);
    }
    QRV_CATCH("COperatorPage::AddUnrelated()")
}

CBaseRun* COperatorPage::GetCurrentRun() const {
    const DWORD id = m_controller.GetCurrentRunID();
    if (id == QRV_NO_ID || GetClient() == nullptr)
        return nullptr;
    // The run is looked up on each call instead of being kept, so one the client has dropped gives
    // null and not a stale pointer.
    return GetClient()->RunFind(id);
}

// The order matters: the set-up puts its windows into the panel before the panel is initialised,
// and the run control is made before that too, so that GetRunControl() already answers when the
// panel is handed the page as its host.
void COperatorPage::OnInitialize() {
    QRV_TRY {
        setFrameStyle(QFrame::NoFrame);
        m_timing = new CTimingDialog(this);
        m_timing->hide();
        if (m_panelSetUp)
            m_panelSetUp(*m_timing);
        m_runControl = new CRunControlDialog(m_timing);
        m_runControl->SetPrompter(m_prompter);
        m_timing->Initialize(GetInterface(), GetClient(), this);
        m_timing->OnInitDialog();
        m_runControl->Initialize(GetClient(), GetDecoderClient());
        m_timing->setGeometry(rect());
        // The timing area's own side dialog, unless the program put another in its slot.
        if (m_sideDialogs[kUnrelated] == nullptr) {
            // The slot owns this dialog, and ConnectDialogs, DisconnectDialogs and AddUnrelated
            // reach it only through the slot.
            auto unrelated = std::make_unique<CUnrelatedDialog>(this);
            unrelated->Initialize(GetInterface(), GetClient(), this);
            m_sideDialogs[kUnrelated] = std::move(unrelated);
        }
    }
    QRV_CATCH("COperatorPage::Initialize()")
}

// Counterpart of OnDisconnectResultManager. m_decoderCallback keeps a second call without a
// disconnect between from adding the page to the decoder client twice.
void COperatorPage::OnConnectResultManager() {
    QRV_TRY {
        m_timing->show();
        m_timing->OnConnectResultManager();
        if (GetClient() != nullptr)
            CRunsObserver::Attach(GetClient()->GetBaseDataComm());
        if (GetDecoderClient() != nullptr && !m_decoderCallback) {
            GetDecoderClient()->AddCallback(this);
            // Set only after AddCallback has returned: if that throws, the next connect tries
            // again and nothing is removed that was never added.
            m_decoderCallback = true;
            // The decoder manager's offer may have come before this page listened (a console
            // started after its server restarted): it shows as it would have then.
            OnAllRestoredPassings();
        }
    }
    QRV_CATCH("COperatorPage::OnConnectResultManager()")
}

// The oval setting is read first, so that GetOvalEnabled() is up to date when the panel takes in
// the data.
void COperatorPage::OnAllData() {
    QRV_TRY {
        m_controller.ReadOval();
        m_timing->OnAllData();
    }
    QRV_CATCH("COperatorPage::OnAllData()")
}

// The controller goes first, while the panel, the dialogs and the client can still serve its host
// calls. The print-outs dialog is disconnected here because DisconnectDialogs does not touch it.
// The callback flag is cleared even if the decoder client is gone, so that the next connect
// registers afresh.
void COperatorPage::OnDisconnectResultManager() {
    QRV_TRY {
        m_controller.OnDisconnectResultManager();
        m_timing->OnDisconnectResultManager();
        m_timing->hide();
        if (COperatorSideDialog* printOuts = m_sideDialogs[kPrintOuts].get())
            printOuts->Disconnect();
        if (GetClient() != nullptr)
            CRunsObserver::Detach(GetClient()->GetBaseDataComm());
        if (m_decoderCallback && GetDecoderClient() != nullptr)
            GetDecoderClient()->RemoveCallback(this);
        m_decoderCallback = false;
    }
    QRV_CATCH("COperatorPage::OnDisconnectResultManager()")
}

// The controller is not given the event; it can ask for the selected one through
// GetSelectedEventID().
void COperatorPage::OnEventChanged(CBaseEvent* event) {
    QRV_TRY {
        m_controller.OnEventChanged();
        if (m_timing != nullptr)
            m_timing->CurrentTrackChanged(event);
    }
    QRV_CATCH("COperatorPage::OnEventChanged()")
}

void COperatorPage::OnRunChanged(CBaseRun* run) {
    QRV_TRY {
        m_controller.OnRunChanged(run != nullptr ? run->GetID() : QRV_NO_ID);
    }
    QRV_CATCH("COperatorPage::OnRunChanged()")
}

// The panel's choice has its own controller call, apart from OnRunChanged, so the controller can
// tell which side chose the run.
void COperatorPage::OnTreeRunChanged(CBaseRun* run) {
    QRV_TRY {
        m_controller.OnTreeRunChanged(run != nullptr ? run->GetID() : QRV_NO_ID);
    }
    QRV_CATCH("COperatorPage::OnTreeRunChanged()")
}

void COperatorPage::OnActiveRunStarted() {
    QRV_TRY {
        SelectRunningRun();
    }
    QRV_CATCH("COperatorPage::OnActiveRunStarted()")
}

void COperatorPage::SelectRunningRun() {
    QRV_TRY {
        m_controller.SelectRunningRun();
    }
    QRV_CATCH("COperatorPage::SelectRunningRun()")
}

// Only the id is passed on here; the dialogs are connected in ConnectDialogs, when the controller
// calls back.
void COperatorPage::Connect(CBaseRun* run) {
    QRV_TRY {
        m_controller.Connect(run != nullptr ? run->GetID() : QRV_NO_ID);
    }
    QRV_CATCH("COperatorPage::Connect()")
}

void COperatorPage::Disconnect() {
    QRV_TRY {
        m_controller.Disconnect();
    }
    QRV_CATCH("COperatorPage::Disconnect()")
}

void COperatorPage::UpdateRun() {
    QRV_TRY {
        if (m_timing != nullptr)
            m_timing->UpdateRun();
    }
    QRV_CATCH("COperatorPage::UpdateRun()")
}

// Arrives between Attach in OnConnectResultManager and Detach in OnDisconnectResultManager. Only
// the id goes on, so the controller holds no pointer to a run that is being removed.
void COperatorPage::OnNotify(ENotifyKind kind, CBaseRun* run) {
    QRV_TRY {
        m_controller.OnModifyRun(kind, run != nullptr ? run->GetID() : QRV_NO_ID);
    }
    QRV_CATCH("COperatorPage::OnModifyRun()")
}

void COperatorPage::ProcessKeyboardMessage(DWORD key, QRVTIME /*time*/) {
    QRV_TRY {
        if (m_runControl != nullptr)
            m_runControl->ProcessKeyboardMessage(key);
        if (m_timing != nullptr)
            m_timing->ProcessKeyboardMessage(key);
    }
    QRV_CATCH("COperatorPage::ProcessKeyboardMessage()")
}

void COperatorPage::ShowDecoderDialog() {
    QRV_TRY {
        if (isEnabled() && GetServices().launcher != nullptr)
            decoderslaunch::ConnectDecoder(*GetServices().launcher);
    }
    QRV_CATCH("COperatorPage::ShowDecoderDialog()")
}

void COperatorPage::ShowScoreboardDialog() {
    QRV_TRY {
        if (COperatorSideDialog* dialog = m_sideDialogs[kScoreboard].get())
            dialog->Show();
    }
    QRV_CATCH("COperatorPage::ShowScoreboardDialog()")
}

void COperatorPage::ShowHourlyPrintOut() {
    QRV_TRY {
        if (COperatorSideDialog* dialog = m_sideDialogs[kPrintOuts].get())
            dialog->Show();
    }
    QRV_CATCH("COperatorPage::ShowHourlyPrintOut()")
}

// A missing decoder client counts as nothing to restore. The notice does not depend on the restore
// slot being filled, and a dialog that is already open is not shown again when further passings
// are offered.
void COperatorPage::ShowRestoreDialog() {
    QRV_TRY {
        if (GetDecoderClient() == nullptr || GetDecoderClient()->GetRestoredPassings().empty()) {
            // These two texts are no language keys: they are shown as they stand.
            CLauncherPrompter& prompter =
                m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
            prompter.Tell("Restore passings", "There are no passings to be restored");
            return;
        }
        COperatorSideDialog* dialog = m_sideDialogs[kRestore].get();
        if (dialog != nullptr && !dialog->IsShown())
            dialog->Show();
    }
    QRV_CATCH("COperatorPage::ShowRestoreDialog()")
}

void COperatorPage::OnDMDisconnect() {
    QRV_TRY {
        if (COperatorSideDialog* dialog = m_sideDialogs[kRestore].get())
            dialog->Cancel();
    }
    QRV_CATCH("COperatorPage::OnDMDisconnect()")
}

// An empty list returns early, because ShowRestoreDialog would otherwise bring up its notice
// unasked, for instance on each connect. The dialog's passings are updated before it is shown, so
// it does not open with the old ones.
void COperatorPage::OnAllRestoredPassings() {
    QRV_TRY {
        if (GetDecoderClient() == nullptr || GetDecoderClient()->GetRestoredPassings().empty())
            return;
        if (COperatorSideDialog* dialog = m_sideDialogs[kRestore].get())
            dialog->UpdatePassings();
        ShowRestoreDialog();
    }
    QRV_CATCH("COperatorPage::OnAllRestoredPassings()")
}

// Before OnInitialize there is no panel to size; OnInitialize then takes the page's size at that
// moment.
void COperatorPage::resizeEvent(QResizeEvent* event) {
    CTarvexPage::resizeEvent(event);
    if (m_timing != nullptr)
        m_timing->setGeometry(0, 0, width(), height());
}

// ---- COperatorPageHost ----

DWORD COperatorPage::GetActiveRunID() {
    // This and the lookups below answer a missing client like a missing run, with QRV_NO_ID or
    // false, so the controller needs no test of its own for the connection.
    const CRun* active = GetClient() != nullptr ? GetClient()->GetActiveRun() : nullptr;
    return active != nullptr ? active->GetID() : QRV_NO_ID;
}

bool COperatorPage::HoldsRun(DWORD runId) {
    return GetClient() != nullptr && GetClient()->RunFind(runId) != nullptr;
}

// Reads the run's own running flag, whereas GetActiveRunID asks the client which run is active.
bool COperatorPage::IsRunActive(DWORD runId) {
    const CRun* run = GetClient() != nullptr ? GetClient()->RunFind(runId) : nullptr;
    return run != nullptr && (run->GetFlags() & kRunFlagRunning) != 0;
}

DWORD COperatorPage::GetRunEventID(DWORD runId) {
    const CRun* run = GetClient() != nullptr ? GetClient()->RunFind(runId) : nullptr;
    return run != nullptr ? run->GetEventID() : QRV_NO_ID;
}

// False means that the client does not hold the event, and parentId is then left untouched; a held
// event gives true whatever its parent id is.
bool COperatorPage::FindEventParent(DWORD eventId, DWORD& parentId) {
    const Cevent* event = GetClient() != nullptr ? GetClient()->EventFind(eventId) : nullptr;
    if (event == nullptr)
        return false;
    parentId = event->GetParentEventID();
    return true;
}

DWORD COperatorPage::GetSelectedEventID() {
    const CBaseEvent* event = GetEvent();
    return event != nullptr ? event->GetID() : QRV_NO_ID;
}

// With no default run the answer is false for every id, QRV_NO_ID included.
bool COperatorPage::IsDefaultRun(DWORD runId) {
    const CRun* run = GetClient() != nullptr ? GetClient()->GetDefaultRun() : nullptr;
    return run != nullptr && run->GetID() == runId;
}

// `value` is written only when true is returned.
bool COperatorPage::ReadDefaultOval(INT64& value) {
    const CRun* run = GetClient() != nullptr ? GetClient()->GetDefaultRun() : nullptr;
    if (run == nullptr)
        return false;
    value = run->GetParameterValue(DefaultRunSettings::kEnableOval);
    return true;
}

// A run the client does not hold leaves the present connections as they are. The panel and the run
// control are used without a test, so OnInitialize must have run.
void COperatorPage::ConnectDialogs(DWORD runId) {
    CBaseRun* run = GetClient() != nullptr ? GetClient()->RunFind(runId) : nullptr;
    if (run == nullptr)
        return;
    m_timing->Connect(run);
    if (COperatorSideDialog* unrelated = m_sideDialogs[kUnrelated].get())
        unrelated->Connect(run);
    m_runControl->Connect(run);
}

// Of the side dialogs only the unrelated one follows the current run, here as in ConnectDialogs.
void COperatorPage::DisconnectDialogs() {
    m_timing->Disconnect();
    if (COperatorSideDialog* unrelated = m_sideDialogs[kUnrelated].get())
        unrelated->Disconnect();
    m_runControl->Disconnect();
}

void COperatorPage::SelectEvent(DWORD eventId) {
    if (GetSelectionCallback() == nullptr || GetClient() == nullptr)
        return;
    GetSelectionCallback()->SelectEvent(GetClient()->EventFind(eventId));
}

// Unlike SelectEvent, this still calls the selection callback when the client is gone or the id is
// QRV_NO_ID: it passes null, so the selection can be cleared.
void COperatorPage::SelectRun(DWORD runId) {
    if (GetSelectionCallback() == nullptr)
        return;
    CBaseRun* run = runId != QRV_NO_ID && GetClient() != nullptr ? GetClient()->RunFind(runId) : nullptr;
    GetSelectionCallback()->SelectRun(run);
}

void COperatorPage::OvalChanged() {
    if (m_timing != nullptr)
        m_timing->OvalChanged(true);
}
