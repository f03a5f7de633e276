/*
 * Serves the flag and manual-passing rules with real clients, a prompter and a Qt timer, and feeds
 * them what comes back from the lap view. Requests go down into m_control, which calls back
 * through the private host methods to look up runs, queue edits and send them with Synchronize.
 * Lap view notifications go the other way and tell the rules when rows are complete or a stop row
 * has arrived. Initialize has to come before Connect, which does nothing without a client.
 */
#include "console/timing/RunControlDialog.h"

#include "client/DMComm.h"
#include "client/RMComm.h"
#include "client/RMLapViewRow.h"
#include "console/launch/LauncherServices.h"
#include "datamodel/DMDecoder.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

// m_control receives this object as its host while later members, the stop timer among them, are
// not yet constructed. That works because its constructor only stores the reference; it must not
// call the host.
CRunControlDialog::CRunControlDialog(QWidget* parent) : QWidget(parent), m_control(*this) {
    setObjectName(QStringLiteral("RunControlDialog"));
    hide();
    m_stopTimer.setSingleShot(true);
    // The timeout arrives straight from Qt's event loop with no method of this class above it, so
    // errors are caught and reported here at the outermost level.
    connect(&m_stopTimer, &QTimer::timeout, this, [this] {
        QRVRunOutermost(
            "CRunControlDialog::OnTimer()", [this] { m_control.OnStopTimer(); }, ReportTo("Tarvex: error"));
    });
}

CRunControlDialog::~CRunControlDialog() = default;

void CRunControlDialog::Initialize(CRMComm* client, CDMComm* decoderClient) {
    m_client = client;
    m_decoderClient = decoderClient;
}

// The order matters. m_control.Connect clears the rows-complete mark, so running it after Attach
// could wipe out a notification that Attach had just delivered. m_lapView must also be set before
// Attach, because OnNotifyAll ignores a view that does not match it.
void CRunControlDialog::Connect(CBaseRun* run) {
    QRV_TRY {
        if (run == nullptr || m_client == nullptr)
            return;
        m_control.Connect(run->GetID());
        m_lapView = m_client->CreateLapView(run->GetID(), 0);
        // Attaching may tell OnNotifyAll at once.
        CRMLapViewObserver::Attach(m_lapView);
    }
    QRV_CATCH("CRunControlDialog::Connect()")
}

void CRunControlDialog::Disconnect() {
    QRV_TRY {
        CRMLapViewObserver::Detach(m_lapView, 1);
        m_lapView = nullptr;
        m_control.Disconnect();
    }
    QRV_CATCH("CRunControlDialog::Disconnect()")
}

// Until this arrives the rules drop every flag request; manual passings do not wait for it.
void CRunControlDialog::OnNotifyAll(CRMLapView* lapView) {
    if (lapView == m_lapView)
        m_control.OnRowsComplete();
}

// A returned stop row ends a pending stop here, ahead of the 1500 ms timer.
void CRunControlDialog::OnNotifyAdd(CRMLapView* lapView, CRMLapViewRow* row) {
    QRV_TRY {
        if (lapView != m_lapView || row == nullptr)
            return;
        m_control.OnRowAdded(row->GetRowKind(), row->GetFlagColour(), row->GetFlagKind());
    }
    QRV_CATCH("CRunControlDialog::OnNotifyAdd()")
}

// The view is going away by itself, so its pointer is dropped without a Detach. Disconnecting the
// rules as well makes them refuse further flags and passings until the next Connect.
void CRunControlDialog::OnSubjectRemoved(CRMLapView* lapView) {
    if (lapView == m_lapView) {
        m_lapView = nullptr;
        m_control.Disconnect();
    }
}

CDMDecoder* CRunControlDialog::GetSFDecoder() const {
    if (m_decoderClient == nullptr)
        return nullptr;
    for (CDMDecoder* decoder = m_decoderClient->DecoderGetHead(); decoder != nullptr;
         decoder = m_decoderClient->DecoderGetNext())
        if (decoder->GetActive() != 0)
            return decoder;
    return nullptr;
}

DWORD CRunControlDialog::GetActiveRunID() {
    const CRun* active = m_client != nullptr ? m_client->GetActiveRun() : nullptr;
    return active != nullptr ? active->GetID() : QRV_NO_ID;
}

// On false, flags and name are left as the caller set them. Without a client every lookup fails,
// which stops the rules before they reach the queueing methods below, where m_client is used
// unchecked.
bool CRunControlDialog::FindRun(DWORD runId, WORD& flags, std::string& name) {
    const CRun* run = m_client != nullptr ? m_client->RunFind(runId) : nullptr;
    if (run == nullptr)
        return false;
    flags = run->GetFlags();
    name = run->GetName();
    return true;
}

bool CRunControlDialog::IsReferenceDecoderSynchronised() {
    const CDMDecoder* decoder = GetSFDecoder();
    return decoder != nullptr && decoder->GetSyncByte() != 0;
}

// The flags are set on the copy from RunGetModify, not on the client's own run, and go out with
// the next Synchronize. The whole word is replaced, so callers start from the flags FindRun gave
// them.
void CRunControlDialog::QueueRunFlags(DWORD runId, WORD flags) {
    if (const CRun* run = m_client->RunFind(runId))
        if (CModifyRun* copy = m_client->RunGetModify(run))
            copy->SetFlags(flags);
}

bool CRunControlDialog::QueueFlagRow(DWORD runId, int colour, int kind, QRVTIME time) {
    CRMModifyLapViewRow* row = m_client->LapViewRowGetNew(runId);
    // False tells the rules that nothing was queued; for a confirmed stop they then return without
    // starting the stop timer.
    if (row == nullptr)
        return false;
    row->SetFlagPassing();
    row->SetFlagState(colour, kind);
    row->SetPassingTime(time);
    return true;
}

bool CRunControlDialog::QueueManualPassing(DWORD runId, QRVTIME time) {
    CRMModifyLapViewRow* row = m_client->LapViewRowGetNew(runId);
    if (row == nullptr)
        return false;
    row->SetManualPassing();
    row->SetPassingTime(time);
    return true;
}

void CRunControlDialog::Synchronize() {
    m_client->Synchronize();
}

bool CRunControlDialog::Confirm(const std::string& title, const std::string& text, bool /*yesDefault*/) {
    CLauncherPrompter& prompter =
        m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
    return prompter.AskYesNo(title, text, false);
}

void CRunControlDialog::StartStopTimer(int milliseconds) {
    // Starting a QTimer that is already running restarts it, so a second stop gets the full time
    // again.
    m_stopTimer.start(milliseconds);
}

QRVTIME CRunControlDialog::Now() {
    return m_clock ? m_clock() : GetQRVTimeOfDay();
}
