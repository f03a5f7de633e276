// CGroupItem: the new-group wizard's model. The pages collect the group's name and description,
// the competitors chosen from the competitor database and the runs prepared for the group; the
// finish page has it send the group (once). A group's competitors and runs need its id, which the
// console learns only from the server's add of the group: when that add arrives the item sends
// them, with one synchronisation.
//
// The item takes as its group the first add of an event whose id it did not know before sending,
// whose parent is the group's event and whose name is exactly the group's: a same-named event or
// group that another console adds meanwhile is not mistaken for it. It then counts the adds of
// the group's runs and competitors, so that the finish page can hold Finish until everything it
// sent exists (CAcknowledgeWait tells the operator when that takes too long).
//
// Chosen competitors are kept by id and looked up in the mirror when needed, so a database
// competitor removed meanwhile is simply not there any more. Prepared runs are the item's own
// editable copies, outside the client's edit queue: nothing of them is sent before the group's
// add arrived; each new run then takes a prepared run's settings but keeps its own id.
//
// Ownership: the item owns its prepared runs; the client, the launcher and the prompter are lent
// and must outlive it; it detaches from the data model's subjects when destroyed. Threads: the
// user-interface thread; the adds arrive through the data model's subjects on that thread.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/setup/AcknowledgeWait.h"
#include "datamodel/Subjects.h"
#include "platform/Types.h"

class CBaseCompetitor;
class CBaseEvent;
class CBaseRun;
class CLauncher;
class CModifyRun;
class CRMComm;

class CGroupItem : public CEventsObserver, public CRunsObserver {
public:
    CGroupItem();
    ~CGroupItem() override;
    CGroupItem(const CGroupItem&) = delete;
    CGroupItem& operator=(const CGroupItem&) = delete;

    // Keeps both and prepares the first run from the default run properties. Called once, after
    // the parent event id was set.
    void Initialize(CRMComm* client, CLauncher* owner);
    CRMComm* GetClient() const { return m_client; }
    CLauncher* GetOwner() const { return m_owner; }
    CAcknowledgeWait& GetWait() { return m_wait; }

    void SetParentEventID(int id) { m_parentEventID = id; }
    int GetParentEventID() const { return m_parentEventID; }
    void SetName(const std::string& name) { m_name = name; }
    std::string GetName() const { return m_name; }
    void SetDescription(const std::string& description) { m_description = description; }
    const std::string& GetDescription() const { return m_description; }

    // ---- chosen competitors of the competitor database, each once, in the order chosen ----
    void AddCompetitor(const CBaseCompetitor* competitor);
    void RemoveCompetitor(const CBaseCompetitor* competitor);
    int CompetitorGetCount() const { return static_cast<int>(m_competitors.size()); }
    // Null outside the list or when the competitor left the database.
    CBaseCompetitor* CompetitorGet(int index) const;
    int FindCompetitor(const CBaseCompetitor* competitor) const;

    // ---- prepared runs ----
    // A new prepared run with every setting of `source` (the default run when null), named
    // "lgLabel_New_Run" and starting on the parent event's begin date at the current hour and
    // minute.
    CModifyRun* AddRun(const CBaseRun* source);
    void RemoveRun(const CModifyRun* run);
    int RunGetCount() const { return static_cast<int>(m_runs.size()); }
    CModifyRun* RunGet(int index) const;

    // Sends the group and starts waiting for its add; only the first call sends.
    void CreateGroup();
    bool IsSent() const { return m_sent; }

    void OnNotify(ENotifyKind kind, CBaseEvent* event) override { OnAddEvent(kind, event); }
    void OnNotify(ENotifyKind kind, CBaseRun* run) override;
    void OnAddEvent(ENotifyKind kind, CBaseEvent* event);

    // The group's add arrived and its competitors and runs were sent.
    bool IsDone() const { return m_done != 0; }
    // -1 until the group's add arrived.
    int GetGroupID() const { return m_groupID; }
    // Every record sent has come back.
    bool IsComplete() const;

    // Set by the finish page: the launcher opens a new wizard for the same event.
    int restart = 0;

private:
    void CreateCompetitors(DWORD groupID);
    void CreateRuns(DWORD groupID);

    CRMComm* m_client = nullptr;
    CLauncher* m_owner = nullptr;
    std::vector<DWORD> m_competitors;
    std::vector<std::unique_ptr<CModifyRun>> m_runs;
    int m_parentEventID = -1;
    std::string m_name;
    std::string m_description;
    int m_done = 0;
    bool m_sent = false;
    bool m_attached = false;
    int m_groupID = -1;
    std::set<DWORD> m_eventsBefore;
    std::set<DWORD> m_runsBefore;
    int m_competitorsSent = 0;
    int m_runsSent = 0;
    int m_runsBack = 0;
    CAcknowledgeWait m_wait;
};
