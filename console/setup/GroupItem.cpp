/*
 * Collects the competitors and runs of a new group under a parent event and creates them in two
 * stages. CreateGroup sends only the group's event, because competitors and runs need its id, and
 * that id is known only when its add comes back. OnAddEvent recognises that add and sends the
 * rest; OnNotify then counts the returning runs, and IsComplete compares what came back with what
 * was sent. The sent counters and the sets of earlier ids tie these steps together.
 */
#include "console/setup/GroupItem.h"

#include <algorithm>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/Data.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

constexpr DWORD kSecondsPerDay = 86400;

}  // namespace

CGroupItem::CGroupItem() = default;

CGroupItem::~CGroupItem() {
    QRVRunOutermost(
        "CGroupItem::~CGroupItem()",
        [&] {
            // Only CreateGroup attaches the two observers, so an item that never sent its group
            // has nothing to detach.
            if (m_attached && m_client != nullptr) {
                CEventsObserver::Detach(m_client->GetBaseDataComm());
                CRunsObserver::Detach(m_client->GetBaseDataComm());
            }
        },
        ReportTo("CGroupItem::~CGroupItem()"));
}

void CGroupItem::Initialize(CRMComm* client, CLauncher* owner) {
    // The client must be set before AddRun, which takes the client's default run as the pattern
    // for this first run.
    QRV_TRY {
        m_client = client;
        m_owner = owner;
        AddRun(nullptr);
    }
    QRV_CATCH("CGroupItem::Initialize()")
}

// ---- competitors -------------------------------------------------------------------------------

void CGroupItem::AddCompetitor(const CBaseCompetitor* competitor) {
    // Only the id is kept, and an id is added once. The record is looked up afresh when needed, so
    // the list does not depend on the lifetime of the object passed in.
    QRV_TRY {
        if (competitor != nullptr && FindCompetitor(competitor) == -1)
            m_competitors.push_back(competitor->GetID());
    }
    QRV_CATCH("CGroupItem::AddCompetitor()")
}

void CGroupItem::RemoveCompetitor(const CBaseCompetitor* competitor) {
    QRV_TRY {
        const int index = FindCompetitor(competitor);
        if (index != -1)
            m_competitors.erase(m_competitors.begin() + index);
    }
    QRV_CATCH("CGroupItem::RemoveCompetitor()")
}

CBaseCompetitor* CGroupItem::CompetitorGet(int index) const {
    // Gives null for an index out of range or without a client, so callers must check the result.
    QRV_TRY {
        if (index < 0 || index >= CompetitorGetCount() || m_client == nullptr)
            return nullptr;
        return m_client->CompetitorFind(kCompetitorDatabaseID, m_competitors[static_cast<size_t>(index)]);
    }
    QRV_CATCH("CGroupItem::CompetitorGet()")
}

int CGroupItem::FindCompetitor(const CBaseCompetitor* competitor) const {
    if (competitor == nullptr)
        return -1;
    auto found = std::find(m_competitors.begin(), m_competitors.end(), competitor->GetID());
    return found == m_competitors.end() ? -1 : static_cast<int>(found - m_competitors.begin());
}

// ---- runs --------------------------------------------------------------------------------------

CModifyRun* CGroupItem::AddRun(const CBaseRun* source) {
    // The run is copied from the source, or from the client's default run when there is none, and
    // then renamed. If m_parentEventID names no known event, the date copied from the source
    // stays. The item owns the run; the returned pointer is valid until the run is removed or the
    // item is destroyed.
    QRV_TRY {
        auto run = std::make_unique<CModifyRun>();
        if (source == nullptr && m_client != nullptr)
            source = m_client->GetDefaultRun();
        if (source != nullptr)
            *run = *source;
        run->SetName(CProgramContext::Translate("lgLabel_New_Run"));
        Cevent* parent =
            m_client != nullptr ? m_client->EventFind(static_cast<DWORD>(m_parentEventID)) : nullptr;
        if (parent != nullptr) {
            // Record seconds are wall-clock seconds: the parent's day at the current hour and minute.
            const DWORD now = GetTimeOfDay() % kSecondsPerDay;
            // Integer division cuts the parent's start down to midnight and the current time down
            // to the minute. A start of 867600 gives 864000; at 12:34:56, which is 45296, the
            // second part is 45240, so the run gets 909240.
            run->SetDate(parent->GetStartDate() / kSecondsPerDay * kSecondsPerDay + now / 60 * 60);
        }
        m_runs.push_back(std::move(run));
        return m_runs.back().get();
    }
    QRV_CATCH("CGroupItem::AddRun()")
}

void CGroupItem::RemoveRun(const CModifyRun* run) {
    // Runs are matched by address, not by id or content, so the pointer must come from AddRun or
    // RunGet. Erasing destroys the run, and a pointer the item does not hold is ignored.
    QRV_TRY {
        auto found =
            std::find_if(m_runs.begin(), m_runs.end(), [&](const auto& own) { return own.get() == run; });
        if (found != m_runs.end())
            m_runs.erase(found);
    }
    QRV_CATCH("CGroupItem::RemoveRun()")
}

CModifyRun* CGroupItem::RunGet(int index) const {
    if (index < 0 || index >= RunGetCount())
        return nullptr;
    return m_runs[static_cast<size_t>(index)].get();
}

// ---- sending -----------------------------------------------------------------------------------

void CGroupItem::CreateGroup() {
    // The ids present before sending are noted so that OnAddEvent does not take an older group of
    // the same name and parent for the new one. m_sent is set only after Synchronize, so a call
    // that got no new record can be repeated.
    QRV_TRY {
        if (m_sent || m_client == nullptr)
            return;
        m_eventsBefore.clear();
        for (Cevent* event = m_client->EventGetHead(); event != nullptr; event = m_client->EventGetNext())
            m_eventsBefore.insert(event->GetID());
        Cevent* parent = m_client->EventFind(static_cast<DWORD>(m_parentEventID));
        CModifyEvent* group = m_client->EventGetNew();
        if (group == nullptr)
            return;
        group->SetTrackID(parent != nullptr ? parent->GetTrackID() : QRV_NO_ID);
        group->SetParentEventID(static_cast<DWORD>(m_parentEventID));
        group->SetName(m_name);
        group->SetDescription(m_description);
        m_client->Synchronize();
        m_sent = true;
        m_wait.Start();
        // The add is handled later on this thread, so attaching after sending cannot miss it.
        CEventsObserver::Attach(m_client->GetBaseDataComm());
        CRunsObserver::Attach(m_client->GetBaseDataComm());
        m_attached = true;
    }
    QRV_CATCH("CGroupItem::CreateGroup()")
}

void CGroupItem::OnAddEvent(ENotifyKind kind, CBaseEvent* event) {
    // The run ids are noted before CreateRuns, so that OnNotify counts only runs that are new to
    // the group. m_done is set last: it makes this stage run once and opens OnNotify, and the run
    // adds are handled later on this thread, after it is set.
    QRV_TRY {
        if (kind != ENotifyKind::Add || m_done != 0 || !m_sent || event == nullptr)
            return;
        if (m_eventsBefore.count(event->GetID()) != 0 ||
            event->GetParentEventID() != static_cast<DWORD>(m_parentEventID) || event->GetName() != m_name)
            return;
        m_groupID = static_cast<int>(event->GetID());
        m_wait.Progress();
        m_runsBefore.clear();
        for (CRun* run = m_client->RunGetHead(); run != nullptr; run = m_client->RunGetNext())
            m_runsBefore.insert(run->GetID());
        CreateCompetitors(event->GetID());
        CreateRuns(event->GetID());
        m_client->Synchronize();
        m_done = 1;
    }
    QRV_CATCH("CGroupItem::OnAddEvent()")
}

void CGroupItem::OnNotify(ENotifyKind kind, CBaseRun* run) {
    // Each counted id joins m_runsBefore, so a second add of the same run does not raise
    // m_runsBack again.
    QRV_TRY {
        if (kind != ENotifyKind::Add || m_done == 0 || run == nullptr)
            return;
        if (run->GetEventID() != static_cast<DWORD>(m_groupID) || m_runsBefore.count(run->GetID()) != 0)
            return;
        m_runsBefore.insert(run->GetID());
        ++m_runsBack;
        m_wait.Progress();
    }
    QRV_CATCH("CGroupItem::OnNotify()")
}

void CGroupItem::CreateCompetitors(DWORD groupID) {
    QRV_TRY {
        for (DWORD id : m_competitors) {
            // A competitor that can no longer be found is skipped and not counted: of five chosen
            // with one gone, four are sent and IsComplete waits for four.
            CBaseCompetitor* chosen = m_client->CompetitorFind(kCompetitorDatabaseID, id);
            if (chosen == nullptr)
                continue;
            CModifyCompetitor* competitor = m_client->CompetitorGetNew(groupID);
            if (competitor == nullptr)
                continue;
            competitor->CopyFrom(*chosen, true);
            ++m_competitorsSent;
        }
    }
    QRV_CATCH("CGroupItem::CreateCompetitors()")
}

void CGroupItem::CreateRuns(DWORD groupID) {
    QRV_TRY {
        for (const auto& prepared : m_runs) {
            CModifyRun* run = m_client->RunGetNew();
            if (run == nullptr)
                continue;
            // The assignment overwrites the whole record, including its id and event. The new
            // record's own id is therefore saved first and put back, and the group's id is set
            // after the copy.
            const DWORD own = run->GetID();
            *run = *prepared;
            run->SetID(own);
            run->SetEventID(groupID);
            ++m_runsSent;
        }
    }
    QRV_CATCH("CGroupItem::CreateRuns()")
}

bool CGroupItem::IsComplete() const {
    // Runs are checked by the adds counted in OnNotify, competitors by how many the client now
    // holds for the group. With 3 runs and 20 competitors sent, 3 runs back and 19 competitors
    // held is still incomplete. When no competitors were sent, the runs alone decide.
    if (m_done == 0 || m_runsBack < m_runsSent)
        return false;
    return m_competitorsSent == 0 ||
           (m_client != nullptr &&
            m_client->CompetitorGetCount(static_cast<DWORD>(m_groupID)) >= m_competitorsSent);
}
