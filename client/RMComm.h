// CRMComm: a module's client of the server's result manager (module type 5): the consoles', the
// feed plug-in's and the datafeed's one way to the race data, the named views and the lap rows
// of the runs. The hosting module builds it in its constructor, initialises it once, hands it
// every module notice and every message whose sender is a result manager, and deletes it in its
// destructor.
//
// It owns:
// - the client data root (CRMData), which keeps the mirror of the data model and the observers
//   (CRMCommObserver); every data operation below is the data root's, passed on unchanged;
// - the client views (CRMView) by client view id, ids counted up for the life of the client and
//   never reused (not even after a lost link);
// - the lap views (CRMLapView), at most one per run, by run id;
// - the queue of simulated passings (SimulationGetNew), sent for the active run by
//   SynchronizeSimulation only.
//
// Messages it routes itself (each only from the result manager the mirror is bound to; anything
// else is dropped): 0x8000-0x8002 lap rows (u32 run id first; to the run's lap view, dropped when
// there is none), 0x8020 the view names, 0x8021 a view's structure, 0x8022 the server's end of a
// view (name, u32 client view id: the view is deleted), 0x8024-0x8027 view rows (u32 client view
// id first; dropped for a view it no longer holds). Every other code goes to the data root.
//
// Connection, as the observers see it: OnConnect (the server accepted; the complete data set is
// asked for); the mirror filled, the view names asked for; OnAllData and, while a run is active,
// OnActiveRunChanged(active run), observer by observer, when the names arrived; changes as they
// come; OnDisconnect when the link is lost, after which every view is deleted and every lap view
// emptied and deleted before the mirror empties. The view names, the next view id and the
// simulation queue outlive a lost link.
//
// Ownership: the hosting module owns the client; the client owns the data root, the views, the
// lap views and the queued simulated passings. Observers are not owned; a client that goes first
// takes itself out of the lists of the observers attached to it.
// Threads: the thread that runs the hosting module (the user-interface thread in the consoles,
// the module's thread in the datafeed); no locks.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/Parameters.h"
#include "datamodel/Data.h"
#include "datamodel/LapRowWire.h"
#include "platform/Types.h"

class CBaseAnnouncement;
class CBaseChampionship;
class CBaseCompetitor;
class CBaseField;
class CBaseModule;
class CBaseTxTranslation;
class CMessage;
class CModifyAnnouncement;
class CModifyChampionship;
class CModifyCompetitor;
class CModifyEvent;
class CModifyField;
class CModifyMerge;
class CModifyMergeRow;
class CModifyPassing;
class CModifyRun;
class CModifyTrack;
class CModifyTrackRecord;
class CModifyTxTranslation;
class CRMComm;
class CRMData;
class CRMLapView;
class CRMLapViewRow;
class CRMModifyLapViewRow;
class CRMView;

// The result manager's lap-row codes (0x8000-0x8004) are those of LapRowWire.h; its other codes
// are the data codes (DataCodes.h) and the view codes (ViewWire.h).
namespace RMCommMessage = LapRowMessage;

// What windows and tools hear of the connection and of the data set as a whole. Every operation
// does nothing by default. An observer attached with its own Attach remembers the client and
// leaves it when destroyed; one attached with CRMComm::Attach must detach itself.
class CRMCommObserver {
public:
    CRMCommObserver();
    virtual ~CRMCommObserver();
    CRMCommObserver(const CRMCommObserver&) = delete;
    CRMCommObserver& operator=(const CRMCommObserver&) = delete;

    // The result manager accepted the connection.
    virtual void OnConnect() {}
    // The link to the result manager is lost or closed.
    virtual void OnDisconnect() {}
    // The complete data set and the view names have arrived.
    virtual void OnAllData() {}
    // A run's modification left it active (the run) or cleared its active flag (none).
    virtual void OnActiveRunChanged(CRun* /*run*/) {}
    // The server wrote a backup.
    virtual void OnBackupCreated() {}

    // Remembers the client (once) and always attaches to it.
    void Attach(CRMComm* client);
    // Forgets the client and always detaches from it.
    void Detach(CRMComm* client);

private:
    friend class CRMComm;
    // The client is going: forget it without detaching.
    void ForgetClient(CRMComm* client);

    std::vector<CRMComm*> m_clients;
};

class CRMComm {
public:
    explicit CRMComm(CBaseModule* module);
    // ClearAll, then the data root; queued simulated passings are dropped unsent.
    virtual ~CRMComm();
    CRMComm(const CRMComm&) = delete;
    CRMComm& operator=(const CRMComm&) = delete;

    // ---- the hosting module's calls ----
    // The consoles pass 1 (everything), the datafeed and the feed plug-in 0 (the light set).
    void OnInitialize(int connectParameter);
    // Returns 0.
    int OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int appeared);
    void ProcessMessage(CMessage& message);
    // Nonzero from the result manager's connect reply until the link is lost.
    int IsConnected() const;

    // ---- observers ----
    void Attach(CRMCommObserver* observer);
    void Detach(CRMCommObserver* observer);

    // ---- views and lap views ----
    // A view of that name and parameters: an existing one when `privateFlag` is 0 and a shared
    // view (private flag 0) of the same name (byte for byte), equal parameters and the same
    // group-rows flag exists (the lowest id), else a new one. Never none; the client owns it.
    CRMView* CreateView(const std::string& name, int privateFlag, const CParameters& parameters,
                        int groupRows);
    // Nonzero while a view waits for its data.
    int IsWaitingForData() const;
    // The run's lap view, made on first use; none (and nothing made) for a run the mirror lacks.
    CRMLapView* CreateLapView(DWORD runId, int option);
    // A blank row queued as a new row (a flag or manual passing) on the run's lap view; none when
    // the run has no lap view. The lap view owns it; the caller fills it before Synchronize.
    CRMModifyLapViewRow* LapViewRowGetNew(DWORD runId);
    // A copy of `row` queued as a changed row on the run's lap view; none when it has none.
    CRMModifyLapViewRow* LapViewRowGetModify(DWORD runId, const CRMLapViewRow& row);
    // Every lap view, in ascending run id order, sends its queued rows.
    void SynchronizeLapViews();
    // The queued data-model edits, then the queued lap rows; never the simulated passings.
    void Synchronize();
    // Deletes every view and lap view and empties the view names; tells nobody, keeps the next
    // view id.
    void ClearAll();
    // The run's passings were cleared: its lap view, if any, is emptied.
    void OnClearAllPassings(DWORD runId);
    // The link was lost: every view is deleted (ascending id), every lap view emptied and then
    // deleted (ascending run id).
    void OnDisconnect();

    // ---- other operations ----
    CData* GetBaseDataComm() const;
    CRMData& GetData() const { return *m_data; }
    // True when the default run's parameter "DriverID" reads 1.
    bool IsDriverIDEnabled();
    // The first competitor of the owner (event or run) that holds one of the competitor's
    // transponders (masked, 0 skipped), in the competitor's transponder order; none when none.
    CBaseCompetitor* TransponderIn(DWORD ownerId, const CBaseCompetitor* competitor);
    // Send RM_BACKUP_CREATE / RM_BACKUP_RESTORE with the folder on the server's computer.
    void BackupCreate(const std::string& folder);
    void BackupRestore(const std::string& folder);
    // A new empty passing at the end of the simulation queue; the caller fills it.
    CModifyPassing* SimulationGetNew();
    // With an active run, sends every queued passing for it (u32 run id, passing), in queue order,
    // and empties the queue; without one keeps the queue.
    void SynchronizeSimulation();
    int GetSimulationCount() const { return static_cast<int>(m_simulation.size()); }

    const std::vector<std::string>& GetViewNames() const { return m_viewNames; }
    const std::map<DWORD, std::unique_ptr<CRMView>>& GetViews() const { return m_views; }
    const std::map<DWORD, std::unique_ptr<CRMLapView>>& GetLapViews() const { return m_lapViews; }
    int GetNextViewID() const { return m_nextViewId; }
    CBaseModule* GetModule() const { return m_module; }

    // ---- the data root's operations, passed on (see CRMData) ----
    int TrackGetCount();
    CTrack* TrackFind(DWORD id);
    CTrack* GetDefaultTrack();
    CTrack* TrackGetHead();
    CTrack* TrackGetNext();
    CModifyTrack* TrackGetModify(const CTrack* track);
    CModifyTrackRecord* TrackRecordGetNew(DWORD trackId);
    CModifyTrackRecord* TrackRecordGetModify(DWORD trackId, DWORD recordId);
    void TrackRecordDelete(DWORD trackId, DWORD recordId);
    CBaseCompetitor* CompetitorFind(DWORD ownerId, const std::string& registration);
    CBaseCompetitor* CompetitorFind(DWORD ownerId, DWORD competitorId);
    DWORD CompetitorFindOnTx(DWORD ownerId, DWORD transponder);
    int CompetitorGetCount(DWORD ownerId);
    CBaseCompetitor* CompetitorGetHead(DWORD ownerId);
    CBaseCompetitor* CompetitorGetNext(DWORD ownerId);
    CModifyCompetitor* CompetitorGetNew(DWORD ownerId);
    CModifyCompetitor* CompetitorGetModify(DWORD ownerId, DWORD competitorId);
    void CompetitorRemove(DWORD ownerId, DWORD competitorId);
    void CompetitorAskAnswer(DWORD ownerId);
    int CompetitorGetClassImage(const std::string& className);
    int EventGetCount();
    Cevent* EventFind(DWORD id);
    Cevent* EventGetHead();
    Cevent* EventGetNext();
    CModifyEvent* EventGetNew();
    CModifyEvent* EventGetModify(const Cevent* event);
    Cevent* GetDefaultEvent();
    Cevent* EventGetRoot(Cevent* event);
    int RunGetCount();
    CRun* RunFind(DWORD id);
    CRun* RunGetHead();
    CRun* RunGetNext();
    CModifyRun* RunGetNew();
    CModifyRun* RunGetModify(const CRun* run);
    CRun* GetDefaultRun();
    CRun* GetActiveRun();
    int MergeGetCount();
    CMerge* MergeFind(DWORD id);
    CMerge* MergeGetHead();
    CMerge* MergeGetNext();
    CModifyMerge* MergeGetNew();
    CModifyMerge* MergeGetModify(const CMerge* merge);
    CModifyMergeRow* MergeRowGetModify(DWORD mergeId, DWORD rowId);
    void MergeRowRemove(DWORD mergeId, DWORD rowId);
    CBaseAnnouncement* AnnouncementFind(DWORD ownerId, DWORD announcementId);
    int AnnouncementGetCount(DWORD ownerId);
    CBaseAnnouncement* AnnouncementGetHead(DWORD ownerId);
    CBaseAnnouncement* AnnouncementGetNext(DWORD ownerId);
    CModifyAnnouncement* AnnouncementGetNew(DWORD ownerId);
    CModifyAnnouncement* AnnouncementGetModify(DWORD ownerId, DWORD announcementId);
    void AnnouncementRemove(DWORD ownerId, DWORD announcementId);
    CBaseTxTranslation* TxTranslationFind(DWORD transponder);
    CBaseTxTranslation* TxTranslationFind(const std::string& text);
    CBaseTxTranslation* TxTranslationGetHead();
    CBaseTxTranslation* TxTranslationGetNext();
    CModifyTxTranslation* TxTranslationGetNew();
    CModifyTxTranslation* TxTranslationGetModify(DWORD transponder);
    void TxTranslationForwardRemove(DWORD transponder);
    CBaseChampionship* ChampionshipGetHead();
    CBaseChampionship* ChampionshipGetNext();
    CModifyChampionship* ChampionshipGetNew();
    CModifyChampionship* ChampionshipGetModify(DWORD id);
    void ChampionshipForwardRemove(DWORD id);
    CBaseField* FieldGetHead(int listNumber, int index);
    int FieldGetCount(int listNumber);
    CModifyField* FieldGetModify(int listNumber, int index);

protected:
    void OnProcessLapRowMessage(CMessage& message);
    // The view names; then OnAllData and, with an active run, OnActiveRunChanged, observer by
    // observer.
    void OnAllViews(CMessage& message);
    void OnViewConnect(CMessage& message);
    void OnViewDisconnect(CMessage& message);
    void OnProcessViewMessage(CMessage& message);

private:
    friend class CRMCommObserver;
    // Sends `code` with the folder to the result manager.
    void SendFolder(WORD code, const std::string& folder);

    CBaseModule* m_module;
    std::unique_ptr<CRMData> m_data;
    int m_nextViewId = 0;
    std::vector<std::string> m_viewNames;
    std::map<DWORD, std::unique_ptr<CRMView>> m_views;
    std::map<DWORD, std::unique_ptr<CRMLapView>> m_lapViews;
    std::vector<std::unique_ptr<CModifyPassing>> m_simulation;
    // The observers that hold a pointer to this client (attached through their own Attach).
    std::vector<CRMCommObserver*> m_linkedObservers;
};
