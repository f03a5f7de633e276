/*
 * Fills a new event record from the public value fields, sends it and recognises the add that
 * answers it. CreateEvent notes the ids already known, sends, and passes them to WatchFor, which
 * opens the watch; OnAddEvent then sets m_found and the id, and CheckConfirmation turns the flags
 * into one state each time it is polled. Initialize must have supplied the client first, since
 * CreateEvent does nothing without one.
 */
#include "console/setup/EventItem.h"

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/setup/EventFormModel.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/Data.h"
#include "datamodel/Event.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

// A steady clock never jumps when the system time is changed, so the time-out measures real
// waiting.
CEventItem::CEventItem() : m_clock([] { return std::chrono::steady_clock::now(); }) {}

CEventItem::~CEventItem() {
    QRVRunOutermost(
        "CEventItem::~CEventItem()",
        [&] {
            if (m_watching && m_client != nullptr)
                CEventsObserver::Detach(m_client->GetBaseDataComm());
        },
        ReportTo("CEventItem::~CEventItem()"));
}

void CEventItem::Initialize(CRMComm* client, CLauncher* owner) {
    m_client = client;
    m_owner = owner;
}

void CEventItem::SetPrompter(CLauncherPrompter* prompter) {
    m_prompter = prompter;
}

void CEventItem::CreateEvent() {
    // m_sent is set only after Synchronize, so a call that got no new record leaves the item
    // unsent and a later call tries again.
    QRV_TRY {
        if (m_sent || m_client == nullptr)
            return;
        std::set<DWORD> known;
        for (Cevent* event = m_client->EventGetHead(); event != nullptr; event = m_client->EventGetNext())
            known.insert(event->GetID());
        CModifyEvent* event = m_client->EventGetNew();
        if (event == nullptr)
            return;
        event->SetTrackID(static_cast<DWORD>(trackID));
        event->SetName(name);
        for (int i = 0; i < static_cast<int>(footers.size()); ++i)
            event->SetAddData(CEventFormModel::FooterIndex(i), footers[static_cast<size_t>(i)]);
        event->SetAddData(3, std::to_string(sportCode));
        event->SetStartDate(beginDate);
        event->SetEndDate(endDate);
        event->SetDescription(description);
        m_client->Synchronize();
        m_sent = true;
        m_sentAt = m_clock();
        WatchFor(std::move(known));
        // The add is handled later on this thread, so attaching after sending cannot miss it.
        CEventsObserver::Attach(m_client->GetBaseDataComm());
    }
    QRV_CATCH("CEventItem::CreateEvent()")
}

void CEventItem::WatchFor(std::set<DWORD> knownBefore) {
    m_knownBefore = std::move(knownBefore);
    m_watching = true;
    m_sent = true;
    m_sentAt = m_clock();
}

// Example: with ids 4 and 7 known before sending, an add of 7 is ignored; a matching top-level add
// of 9 makes 9 the created id, and m_found then shuts out later adds.
void CEventItem::OnAddEvent(ENotifyKind kind, CBaseEvent* event) {
    QRV_TRY {
        if (m_found || !m_watching || kind != ENotifyKind::Add || event == nullptr)
            return;
        if (m_knownBefore.count(event->GetID()) != 0 || event->GetParentEventID() != QRV_NO_ID)
            return;
        if (event->GetName() != name || event->GetTrackID() != static_cast<DWORD>(trackID) ||
            event->GetStartDate() != beginDate || event->GetEndDate() != endDate)
            return;
        m_createdEventID = static_cast<int>(event->GetID());
        m_found = true;
    }
    QRV_CATCH("CEventItem::OnAddEvent()")
}

CEventItem::Confirmation CEventItem::CheckConfirmation() {
    // m_found is tested before m_timedOut, so an add that comes after the operator was told still
    // yields Found and the id. At 14 seconds the answer is Waiting; at exactly 15 the time-out
    // applies.
    QRV_TRY {
        if (!m_sent)
            return Confirmation::NotSent;
        if (m_found)
            return Confirmation::Found;
        if (m_timedOut)
            return Confirmation::TimedOut;
        if (m_clock() - m_sentAt < kConfirmTimeout)
            return Confirmation::Waiting;
        // Marked before telling: the message box runs a loop in which the frame polls again.
        m_timedOut = true;
        CLauncherPrompter* prompter =
            m_prompter != nullptr ? m_prompter : &CMessageBoxPrompter::GetProgramPrompter();
        prompter->Tell(CProgramContext::Translate("lgTitle_Event_Wizard"),
                       CProgramContext::Translate("lgMsgGeneral_Event_Not_Confirmed", name));
        return Confirmation::TimedOut;
    }
    QRV_CATCH("CEventItem::CheckConfirmation()")
}
