/*
 * Copies groups one at a time, driven by the adds the data model reports. CopyGroups attaches the
 * observers and sends the first group; the event OnNotify takes its add, sends the group's
 * competitors and runs, and calls CopyNextGroup for the next one. The run OnNotify fills m_idMap,
 * from which CopyMerges decides which merges can be re-created yet. CopyMerges is tried again
 * after every matched event or run add, so a merge across groups goes out once its last run is
 * mapped. IsComplete compares what was sent with what came back.
 */
#include "console/setup/CopyGroupItem.h"

#include <algorithm>

#include "client/RMComm.h"
#include "console/merges/model/MergeInfo.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/Data.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

constexpr INT64 kSecondsPerDay = 86400;
// An item id with this bit set, such as 0x20000005, is taken for a merge's id; CopyMerges drops a
// merge built from one.
constexpr DWORD kMergeIDBit = 0x20000000;

}  // namespace

CCopyGroupItem::CCopyGroupItem() = default;

CCopyGroupItem::~CCopyGroupItem() {
    // m_attached is set only after the three Attach calls in CopyGroups, so an item that was never
    // started has nothing to detach.
    QRVRunOutermost(
        "CCopyGroupItem::~CCopyGroupItem()",
        [&] {
            if (m_attached && m_client != nullptr) {
                CEventsObserver::Detach(m_client->GetBaseDataComm());
                CRunsObserver::Detach(m_client->GetBaseDataComm());
                CMergesObserver::Detach(m_client->GetBaseDataComm());
            }
        },
        ReportTo("CCopyGroupItem::~CCopyGroupItem()"));
}

void CCopyGroupItem::Initialize(CRMComm* client, CLauncher* owner) {
    m_client = client;
    m_owner = owner;
}

void CCopyGroupItem::AddGroup(const CBaseEvent* group) {
    QRV_TRY {
        if (group != nullptr)
            m_groupsWaiting.push_back({group->GetID(), group->GetName()});
    }
    QRV_CATCH("CCopyGroupItem::AddGroup()")
}

// Worked in signed 64-bit numbers because a run may start before its event's day, and that
// difference would wrap in a DWORD. With runStart 1040000, source date 1000000 and target date
// 2000000, the midnights are 950400 and 1987200, the distance is 89600 (one day and 3200 seconds)
// and the result is 2076800.
DWORD CCopyGroupItem::MoveStart(DWORD runStart, DWORD sourceEventDate, DWORD targetEventDate) {
    auto midnight = [](DWORD t) { return static_cast<INT64>(t) / kSecondsPerDay * kSecondsPerDay; };
    const INT64 moved =
        midnight(targetEventDate) + (static_cast<INT64>(runStart) - midnight(sourceEventDate));
    // A result below 0 or above the DWORD range is held at the nearest end; the cast alone would
    // wrap it to an unrelated date.
    return static_cast<DWORD>(std::clamp<INT64>(moved, 0, 0xFFFFFFFFLL));
}

// Groups and runs share one map, so CopyMerges uses this both for a merge's items and for its
// parent group.
DWORD CCopyGroupItem::GetMappedID(DWORD sourceID) const {
    auto found = m_idMap.find(sourceID);
    return found == m_idMap.end() ? QRV_NO_ID : found->second;
}

// Searches the runs of all new groups, since a merge may draw on a run sent for another group than
// its own.
bool CCopyGroupItem::IsRunWaiting(DWORD sourceRun) const {
    for (const auto& [group, runs] : m_runsWaiting)
        if (std::find(runs.begin(), runs.end(), sourceRun) != runs.end())
            return true;
    return false;
}

// m_started is tested because an item not yet started has empty queues too and could pass for
// finished. Runs and merges are counted off by their adds. Competitors have no observer here, so
// the mirror's count for the new group is compared with the number sent: 12 sent and 11 present is
// not complete.
bool CCopyGroupItem::IsComplete() const {
    if (!m_started || !AreGroupsSent() || !m_mergesToCopy.empty())
        return false;
    for (const auto& [group, runs] : m_runsWaiting)
        if (!runs.empty())
            return false;
    for (const auto& [group, merges] : m_mergesSent)
        if (merges > 0)
            return false;
    for (const auto& [group, count] : m_competitorsSent)
        if (m_client == nullptr || m_client->CompetitorGetCount(group) < count)
            return false;
    return true;
}

// ---- the engine --------------------------------------------------------------------------------

void CCopyGroupItem::CopyGroups() {
    QRV_TRY {
        if (m_started || m_client == nullptr)
            return;
        m_started = true;
        m_wait.Start();
        // The adds are handled later on this thread, so attaching before or after sending is the same.
        CEventsObserver::Attach(m_client->GetBaseDataComm());
        CRunsObserver::Attach(m_client->GetBaseDataComm());
        CMergesObserver::Attach(m_client->GetBaseDataComm());
        m_attached = true;
        CopyNextGroup();
    }
    QRV_CATCH("CCopyGroupItem::CopyGroups()")
}

// Sends at most one group and returns; the event OnNotify calls it again when that group's add
// arrives. Vanished groups are passed over inside the loop, so one missing group does not hold up
// the queue.
void CCopyGroupItem::CopyNextGroup() {
    QRV_TRY {
        while (!m_groupsWaiting.empty()) {
            const SourceRecord source = m_groupsWaiting.front();
            m_groupsWaiting.pop_front();
            Cevent* group = m_client->EventFind(source.id);
            if (group == nullptr || group->IsDeleted()) {
                m_skipped.push_back(source.name);
                continue;
            }
            // Taken afresh for each group, so an event that arrived since the previous send cannot
            // be mistaken for this group's copy.
            m_eventsBefore.clear();
            for (Cevent* event = m_client->EventGetHead(); event != nullptr; event = m_client->EventGetNext())
                m_eventsBefore.insert(event->GetID());
            CModifyEvent* copy = m_client->EventGetNew();
            if (copy == nullptr)
                return;
            // The assignment below overwrites the whole record, so the id given by EventGetNew is
            // kept and put back; otherwise the copy would carry the source group's id.
            const DWORD own = copy->GetID();
            *copy = *group;
            copy->SetID(own);
            copy->SetParentEventID(static_cast<DWORD>(targetEventID));
            // Set before synchronising, as OnNotify ignores event adds while nothing is pending.
            // The name is the group's present one, not the one AddGroup stored, because the add is
            // matched against the name that is sent.
            m_pending = {source.id, group->GetName()};
            m_client->Synchronize();
            return;
        }
        // Nothing more will be mapped: merges still waiting for a run can only be dropped now.
        CopyMerges();
    }
    QRV_CATCH("CCopyGroupItem::CopyNextGroup()")
}

// The new id is mapped first, because CopyMerges needs it as the parent of re-created merges.
// m_pending is cleared before CopyNextGroup, which may set it for the next group, and CopyMerges
// comes last so that it sees the new state of the queue.
void CCopyGroupItem::OnNotify(ENotifyKind kind, CBaseEvent* event) {
    QRV_TRY {
        if (kind != ENotifyKind::Add || !IsGroupPending() || event == nullptr)
            return;
        if (m_eventsBefore.count(event->GetID()) != 0 ||
            event->GetParentEventID() != static_cast<DWORD>(targetEventID) ||
            event->GetName() != m_pending.name)
            return;
        const DWORD source = m_pending.id;
        const DWORD copy = event->GetID();
        m_idMap[source] = copy;
        m_wait.Progress();
        if (m_client->EventFind(source) == nullptr) {
            m_skipped.push_back(m_pending.name);
        } else {
            // Has to come before CopyRuns, whose Synchronize sends the competitors as well.
            CopyCompetitors(source, copy);
            CopyRuns(source, copy);
        }
        m_pending = {};
        CopyNextGroup();
        CopyMerges();
    }
    QRV_CATCH("CCopyGroupItem::OnNotify()")
}

void CCopyGroupItem::CopyCompetitors(DWORD sourceGroup, DWORD newGroup) {
    QRV_TRY {
        if (copyCompetitors == 0)
            return;
        int sent = 0;
        for (CBaseCompetitor* competitor = m_client->CompetitorGetHead(sourceGroup); competitor != nullptr;
             competitor = m_client->CompetitorGetNext(sourceGroup)) {
            if ((competitor->GetFlags() & kCompetitorHidden) != 0)
                continue;
            CModifyCompetitor* copy = m_client->CompetitorGetNew(newGroup);
            // Not counted, or IsComplete would wait for a competitor that was never created.
            if (copy == nullptr)
                continue;
            // The second argument is the reverse of the option: true keeps the transponders.
            copy->CopyFrom(*competitor, resetTransponders == 0);
            ++sent;
        }
        // Sent by the synchronisation that sends the runs.
        m_competitorsSent[newGroup] += sent;
    }
    QRV_CATCH("CCopyGroupItem::CopyCompetitors()")
}

void CCopyGroupItem::CopyRuns(DWORD sourceGroup, DWORD newGroup) {
    QRV_TRY {
        Cevent* group = m_client->EventFind(sourceGroup);
        Cevent* sourceEvent = group != nullptr ? m_client->EventFind(group->GetParentEventID()) : nullptr;
        Cevent* targetEvent = m_client->EventFind(static_cast<DWORD>(targetEventID));
        std::vector<CRun*> runs;
        for (CRun* run = m_client->RunGetHead(); run != nullptr; run = m_client->RunGetNext()) {
            // Notes every run, not just the group's, before anything is sent, so that OnNotify can
            // tell new runs from old ones.
            m_runsBefore.insert(run->GetID());
            if (run->GetEventID() == sourceGroup && !run->IsDeleted())
                runs.push_back(run);
        }
        std::deque<DWORD>& waiting = m_runsWaiting[newGroup];
        for (CRun* run : runs) {
            CModifyRun* copy = m_client->RunGetNew();
            if (copy == nullptr)
                continue;
            copy->CopyFrom(*run);
            // Without both dates there is no day to move to: the start stays as it was.
            if (sourceEvent != nullptr && targetEvent != nullptr)
                copy->SetDate(
                    MoveStart(run->GetDate(), sourceEvent->GetStartDate(), targetEvent->GetStartDate()));
            // OnNotify finds the waiting queue by the event id of the added run, so the copy has
            // to carry the new group's id.
            copy->SetEventID(newGroup);
            copy->SetName(run->GetName());
            copy->SetParameterString(kPointsScheme, run->GetParameterString(kPointsScheme));
            // Queued in the order the copies are created, since adds are paired from the front:
            // with runs 7 and 9 waiting, the first new run is mapped to 7 and the second to 9. A
            // run that got no copy is left out, or the later pairs would shift by one.
            waiting.push_back(run->GetID());
        }
        m_client->Synchronize();
        if (copyMerges == 0)
            return;
        for (CMerge* merge = m_client->MergeGetHead(); merge != nullptr; merge = m_client->MergeGetNext()) {
            if (merge->GetEventID() != sourceGroup || merge->IsDeleted())
                continue;
            // A merge still listed from an earlier call is not added again, which would re-create
            // it twice.
            if (std::none_of(m_mergesToCopy.begin(), m_mergesToCopy.end(),
                             [&](const SourceRecord& known) { return known.id == merge->GetID(); }))
                m_mergesToCopy.push_back({merge->GetID(), merge->GetName()});
        }
    }
    QRV_CATCH("CCopyGroupItem::CopyRuns()")
}

// The id is noted in m_runsBefore as soon as it is paired, so a repeated add of the same run
// cannot use up the next waiting run.
void CCopyGroupItem::OnNotify(ENotifyKind kind, CBaseRun* run) {
    QRV_TRY {
        if (kind != ENotifyKind::Add || run == nullptr || m_runsBefore.count(run->GetID()) != 0)
            return;
        auto waiting = m_runsWaiting.find(run->GetEventID());
        if (waiting == m_runsWaiting.end() || waiting->second.empty())
            return;
        m_runsBefore.insert(run->GetID());
        m_idMap[waiting->second.front()] = run->GetID();
        waiting->second.pop_front();
        m_wait.Progress();
        CopyMerges();
    }
    QRV_CATCH("CCopyGroupItem::OnNotify()")
}

// Merge adds are only counted, not paired with their source, since no later step looks up the id
// of a merge's copy.
void CCopyGroupItem::OnNotify(ENotifyKind kind, CBaseMerge* merge) {
    QRV_TRY {
        if (kind != ENotifyKind::Add || merge == nullptr || m_mergesBefore.count(merge->GetID()) != 0)
            return;
        auto sent = m_mergesSent.find(merge->GetEventID());
        if (sent == m_mergesSent.end() || sent->second <= 0)
            return;
        m_mergesBefore.insert(merge->GetID());
        --sent->second;
        m_wait.Progress();
    }
    QRV_CATCH("CCopyGroupItem::OnNotify()")
}

// Each listed merge is created now, kept for a later pass or dropped. Only the kept ones replace
// the list at the end, so a merge that was created, dropped or failed is not tried again.
void CCopyGroupItem::CopyMerges() {
    QRV_TRY {
        if (copyMerges == 0) {
            m_mergesToCopy.clear();
            return;
        }
        const bool moreToCome = !AreGroupsSent();
        std::vector<SourceRecord> later;
        for (const SourceRecord& source : m_mergesToCopy) {
            // One merge's failure is named and the others are still tried.
            try {
                if (m_client->MergeFind(source.id) == nullptr) {
                    m_skipped.push_back(source.name);
                    continue;
                }
                CMergeInfo info;
                info.Initialize(m_client);
                // The first argument is the merge's id, despite the method's name; the items and
                // m_eventId are read from info after this call.
                info.SetEventID(source.id, QRV_NO_ID);
                bool copyable = info.MergeItemGetCount() > 0;
                bool waiting = false;
                // Goes on after a waiting run, since a later item can still rule the merge out,
                // and stops at the first item that does.
                for (int i = 0; copyable && i < info.MergeItemGetCount(); ++i) {
                    const DWORD id = info.MergeItemGetAt(i)->m_id;
                    if ((id & kMergeIDBit) != 0)
                        copyable = false;
                    else if (GetMappedID(id) == QRV_NO_ID) {
                        // A run still on its way, or of a group not sent yet, may be mapped later.
                        if (IsRunWaiting(id) || moreToCome)
                            waiting = true;
                        else
                            copyable = false;
                    }
                }
                if (!copyable)
                    continue;
                if (waiting) {
                    later.push_back(source);
                    continue;
                }
                const DWORD parent = GetMappedID(info.m_eventId);
                if (parent == QRV_NO_ID)
                    continue;
                for (int i = 0; i < info.MergeItemGetCount(); ++i) {
                    CMergeItem* item = info.MergeItemGetAt(i);
                    item->m_id = GetMappedID(item->m_id);
                }
                info.m_mergeId = QRV_NO_ID;
                info.m_eventId = parent;
                // Noted before CreateMerge, so that OnNotify counts only adds of merges that did
                // not exist until then.
                for (CMerge* merge = m_client->MergeGetHead(); merge != nullptr;
                     merge = m_client->MergeGetNext())
                    m_mergesBefore.insert(merge->GetID());
                info.CreateMerge(false);
                // Counted only once CreateMerge has returned, so a merge that threw is not waited
                // for.
                ++m_mergesSent[parent];
            } catch (CQRVException* error) {
                CQRVExceptionPtr owned(error);
                m_failures.push_back(source.name + ": " +
                                     (owned->GetReason().empty() ? owned->TraceLine() : owned->GetReason()));
            }
        }
        m_mergesToCopy = std::move(later);
    }
    QRV_CATCH("CCopyGroupItem::CopyMerges()")
}
