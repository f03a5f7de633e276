// CCopyGroupItem: the copy-group wizard's model and copy engine. It copies groups of a source
// event, with their competitors, runs and merges, into a target event.
//
// Every record it creates gets its id from the server, known only when the server's add comes
// back. So the engine sends one group at a time and waits for its add; then it sends that group's
// competitors (hidden ones left out, transponders left out on request) and runs (each moved to
// the target event's day with its time of day and its distance in days kept, with only
// "PointsScheme" of its named parameters) with one synchronisation, pairs each run add with the
// run it was made from, and keeps a map from every source id to its copy's id. A merge of a
// copied group is re-created, its sources translated through the map, as soon as every run it is
// built from has been mapped, in whichever group; a merge built from a merge or from a run that
// is not copied is not re-created.
//
// Recognising adds: a group's copy is the first add of an event whose id was unknown before
// sending, whose parent is the target event and whose name is the source group's; a run's copy is
// an add of a run unknown before sending, in the new group, paired with that group's runs first in,
// first out; a merge's, an add of an unknown merge in a new group. Same-named adds of another
// console are therefore not taken.
//
// The engine keeps ids, not pointers into the mirror, and looks records up when it needs them: a
// source group, competitor list or merge that vanished meanwhile is skipped, and its name is kept
// in the skipped list that the finish page shows. A merge that cannot be re-created because of an
// error is named in the failures, and the others are still tried.
//
// Ownership: the client, the launcher and the prompter are lent and must outlive the item; the item
// detaches from the data model's subjects when destroyed. Threads: the user-interface thread; the
// adds arrive through the data model's subjects on that thread.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/setup/AcknowledgeWait.h"
#include "datamodel/Subjects.h"
#include "platform/Types.h"

class CBaseEvent;
class CBaseMerge;
class CBaseRun;
class CLauncher;
class CRMComm;

class CCopyGroupItem : public CEventsObserver, public CRunsObserver, public CMergesObserver {
public:
    static constexpr const char* kPointsScheme = "PointsScheme";

    CCopyGroupItem();
    ~CCopyGroupItem() override;
    CCopyGroupItem(const CCopyGroupItem&) = delete;
    CCopyGroupItem& operator=(const CCopyGroupItem&) = delete;

    void Initialize(CRMComm* client, CLauncher* owner);
    CRMComm* GetClient() const { return m_client; }
    CLauncher* GetOwner() const { return m_owner; }
    CAcknowledgeWait& GetWait() { return m_wait; }

    // Appends a source group to the groups waiting (its id and name as they are now).
    void AddGroup(const CBaseEvent* group);
    // Starts the copy: attaches to the data model and sends the first group still there.
    void CopyGroups();

    void OnNotify(ENotifyKind kind, CBaseEvent* event) override;
    void OnNotify(ENotifyKind kind, CBaseRun* run) override;
    void OnNotify(ENotifyKind kind, CBaseMerge* merge) override;

    // The start a run copied from `runStart` gets: the target event's day plus the run's distance
    // from the source event's day (whole days and time of day). Record seconds.
    static DWORD MoveStart(DWORD runStart, DWORD sourceEventDate, DWORD targetEventDate);

    // A group is sent and its add awaited.
    bool IsGroupPending() const { return m_pending.id != QRV_NO_ID; }
    int GetGroupsWaiting() const { return static_cast<int>(m_groupsWaiting.size()); }
    // Every group was sent and came back (the frame's condition for leaving the finish page).
    bool AreGroupsSent() const { return !IsGroupPending() && m_groupsWaiting.empty(); }
    // Every record sent came back and every merge was handled.
    bool IsComplete() const;
    bool IsStarted() const { return m_started; }
    // The copy's id of a source group or run, QRV_NO_ID when not (yet) mapped.
    DWORD GetMappedID(DWORD sourceID) const;
    // Names of source records that vanished before they could be copied.
    const std::vector<std::string>& GetSkipped() const { return m_skipped; }
    // Names and reasons of merges whose copy failed.
    const std::vector<std::string>& GetFailures() const { return m_failures; }

    // Written by the pages.
    int targetEventID = -1;
    int sourceEventID = -1;
    int copyCompetitors = 0;
    int copyMerges = 1;
    int resetTransponders = 0;

private:
    struct SourceRecord {
        DWORD id = QRV_NO_ID;
        std::string name;
    };

    void CopyNextGroup();
    void CopyCompetitors(DWORD sourceGroup, DWORD newGroup);
    void CopyRuns(DWORD sourceGroup, DWORD newGroup);
    // Re-creates every merge whose runs are all mapped; drops those that never can be.
    void CopyMerges();
    bool IsRunWaiting(DWORD sourceRun) const;

    CRMComm* m_client = nullptr;
    CLauncher* m_owner = nullptr;
    bool m_started = false;
    bool m_attached = false;
    SourceRecord m_pending;
    std::deque<SourceRecord> m_groupsWaiting;
    // Per new group, its source runs sent and not yet acknowledged, oldest first.
    std::map<DWORD, std::deque<DWORD>> m_runsWaiting;
    std::vector<SourceRecord> m_mergesToCopy;
    // Per new group, the merges sent and not yet acknowledged.
    std::map<DWORD, int> m_mergesSent;
    // Per new group, the competitors sent.
    std::map<DWORD, int> m_competitorsSent;
    std::map<DWORD, DWORD> m_idMap;
    std::set<DWORD> m_eventsBefore;
    std::set<DWORD> m_runsBefore;
    std::set<DWORD> m_mergesBefore;
    std::vector<std::string> m_skipped;
    std::vector<std::string> m_failures;
    CAcknowledgeWait m_wait;
};
