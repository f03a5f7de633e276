// CRMData: the client data root of a result-manager client. It binds the data model's mirror
// (the data root CData, owned through the dispatcher CRMCDataComm) to the client (CRMComm) and
// its observers (CRMCommObserver):
// - it is the data root's callback: the connection events (connected, link lost, backup made)
//   become calls on the client's observers, in attach order;
// - once a complete data set has been applied it asks the server for its view names
//   (RM_VIEWS_ALL, empty body) and reads the class pictures of the competitor database (again
//   after every whole event list, which replaces the database); the observers hear OnAllData only
//   when the names arrive (CRMComm::OnAllViews);
// - every live track, event, run and merge it is told of gets a pointer back to it;
// - it is the one place of every data operation of the client: lists of the mirror walked in
//   ascending id order with one cursor per list (the data root's), and competitors,
//   announcements, track records and merge rows reached through the id of their owner.
//
// Owner ids: bit 31 an event (the competitor database is the event 0x80000000), bit 30 a run,
// bit 29 a merge. Competitors belong to events and runs (bit 31 tested first), announcements to
// merges and runs (bit 29 tested first). An owner the mirror lacks, or an id of another kind, is
// no error: the operation gives its nothing-result (null, 0 or -1) and sends and queues nothing.
//
// Observers. Attach appends (never twice) and, once the dispatcher has begun reading a complete
// data set, calls the observer's OnAllData at once. Every broadcast walks its own position
// through the attach-ordered list (ForEachObserver), so broadcasts may nest: an observer attached
// during a broadcast is called later in it, one that detaches (itself or another) never makes the
// walk skip or repeat an observer, and an inner broadcast does not end the outer one. An
// exception from an observer ends that broadcast and travels on. ObserverGetHead and
// ObserverGetNext are one more such position, shared by whoever walks with them.
//
// A complete data set or a whole-list message (codes 2, 32, 48, 64, 80) that fails part-way would
// leave a mirror of old and new objects: the observers hear OnDisconnect (views go as on a lost
// link), the mirror is emptied, the observers hear OnConnect and the server is asked for the
// complete data set again; the failure is written to the module's log and thrown on. A second
// failure before a complete data set arrives empties the mirror again but asks no more, so a
// server that keeps sending damaged data is not asked in a loop.
//
// Ownership: the result-manager client owns the client data root; the data root owns the
// dispatcher (which owns the mirror) and the class information. The module and the client are not
// owned and outlive it; observers are not owned.
// Threads: the thread that runs the hosting module; no locks.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/WalkedList.h"
#include "datamodel/Data.h"
#include "platform/Types.h"

class CAnnouncementContainer;
class CBaseAnnouncement;
class CBaseChampionship;
class CBaseCompetitor;
class CCompetitorContainer;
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
class CModifyRun;
class CModifyTrack;
class CModifyTrackRecord;
class CModifyTxTranslation;
class CRMClassInfo;
class CRMComm;
class CRMCommObserver;
class CRMCDataComm;
class CQRVException;

class CRMData : public CDataCallback {
public:
    // The server module the client serves: the result manager.
    static constexpr WORD kServerModuleType = 5;

    CRMData(CBaseModule* module, CRMComm* client);
    // Class information, then the mirror, then the dispatcher; the observers are not called.
    ~CRMData() override;
    CRMData(const CRMData&) = delete;
    CRMData& operator=(const CRMData&) = delete;

    // ---- forwarded to the mirror ----
    void OnInitialize(int connectParameter);
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int appeared);
    void Synchronize();
    // Every message of the server that the client does not route itself.
    void ProcessMessage(CMessage& message);
    CData* GetBaseDataComm() const;
    // Nonzero from the server's connect reply until the link is lost.
    int IsConnected() const { return m_connected; }
    // 1 from the first complete data set on (the dispatcher's flag).
    int GetAllDataFlag() const;

    // ---- observers ----
    void Attach(CRMCommObserver* observer);
    void Detach(CRMCommObserver* observer);
    CRMCommObserver* ObserverGetHead();
    CRMCommObserver* ObserverGetNext();
    // Calls `call` on every observer in attach order, on a position of its own.
    void ForEachObserver(const std::function<void(CRMCommObserver&)>& call);
    const std::vector<CRMCommObserver*>& GetObservers() const { return m_observers.GetItems(); }

    // ---- the data root's callback ----
    void OnConnect() override;
    void OnDisconnect() override;
    void OnAllData() override;
    void OnInitializeTrack(CTrack* track) override;
    void OnAllTracks() override {}
    void OnInitializeEvent(Cevent* event) override;
    // A whole event list replaced the competitor database: the class pictures follow the new one.
    void OnAllEvents() override;
    void OnInitializeRun(CRun* run) override;
    void OnAllRuns() override {}
    void OnInitializeMerge(CMerge* merge) override;
    void OnAllMerges() override {}
    void OnAddField(int /*listNumber*/, CBaseField* /*field*/) override {}
    void OnModifyField(int /*listNumber*/, CBaseField* /*field*/) override {}
    void OnRemoveField(int /*listNumber*/, CBaseField* /*field*/) override {}
    void OnBackupCreated() override;

    // A client run's passings were emptied: the client empties its lap view of the run.
    void OnClearAllPassings(DWORD runId);

    // ---- tracks ----
    int TrackGetCount();
    CTrack* TrackFind(DWORD id);
    CTrack* TrackGetHead();
    CTrack* TrackGetNext();
    CModifyTrack* TrackGetModify(const CTrack* track);
    CTrack* GetDefaultTrack();
    CModifyTrackRecord* TrackRecordGetNew(DWORD trackId);
    CModifyTrackRecord* TrackRecordGetModify(DWORD trackId, DWORD recordId);
    // Sends the removal (43) at once.
    void TrackRecordDelete(DWORD trackId, DWORD recordId);

    // ---- events ----
    int EventGetCount();
    Cevent* EventFind(DWORD id);
    Cevent* EventGetHead();
    Cevent* EventGetNext();
    CModifyEvent* EventGetNew();
    CModifyEvent* EventGetModify(const Cevent* event);
    Cevent* EventGetRoot(Cevent* event);
    // The client's mirror keeps no default event: always none.
    Cevent* GetDefaultEvent() { return nullptr; }

    // ---- runs ----
    int RunGetCount();
    CRun* RunFind(DWORD id);
    CRun* RunGetHead();
    CRun* RunGetNext();
    CModifyRun* RunGetNew();
    CModifyRun* RunGetModify(const CRun* run);
    CRun* GetDefaultRun();
    CRun* GetActiveRun();

    // ---- merges ----
    int MergeGetCount();
    CMerge* MergeFind(DWORD id);
    CMerge* MergeGetHead();
    CMerge* MergeGetNext();
    CModifyMerge* MergeGetNew();
    CModifyMerge* MergeGetModify(const CMerge* merge);
    CModifyMergeRow* MergeRowGetModify(DWORD mergeId, DWORD rowId);
    void MergeRowRemove(DWORD mergeId, DWORD rowId);

    // ---- competitors of an event or run ----
    int CompetitorGetCount(DWORD ownerId);
    CBaseCompetitor* CompetitorFind(DWORD ownerId, DWORD competitorId);
    // By car registration.
    CBaseCompetitor* CompetitorFind(DWORD ownerId, const std::string& registration);
    // The id of the competitor that holds the transponder; 0xFFFFFFFF for none.
    DWORD CompetitorFindOnTx(DWORD ownerId, DWORD transponder);
    CBaseCompetitor* CompetitorGetHead(DWORD ownerId);
    CBaseCompetitor* CompetitorGetNext(DWORD ownerId);
    CModifyCompetitor* CompetitorGetNew(DWORD ownerId);
    CModifyCompetitor* CompetitorGetModify(DWORD ownerId, DWORD competitorId);
    void CompetitorRemove(DWORD ownerId, DWORD competitorId);
    // The owner's answer mark (CCompetitorContainer::SendAnswerMark), sent at once; nothing for an
    // owner the mirror lacks.
    void CompetitorAskAnswer(DWORD ownerId);
    // The picture index of the class.
    int CompetitorGetClassImage(const std::string& className);

    // ---- announcements of a run or merge ----
    int AnnouncementGetCount(DWORD ownerId);
    CBaseAnnouncement* AnnouncementFind(DWORD ownerId, DWORD announcementId);
    CBaseAnnouncement* AnnouncementGetHead(DWORD ownerId);
    CBaseAnnouncement* AnnouncementGetNext(DWORD ownerId);
    CModifyAnnouncement* AnnouncementGetNew(DWORD ownerId);
    CModifyAnnouncement* AnnouncementGetModify(DWORD ownerId, DWORD announcementId);
    void AnnouncementRemove(DWORD ownerId, DWORD announcementId);

    // ---- transponder translations (by transponder number) ----
    CBaseTxTranslation* TxTranslationFind(DWORD transponder);
    // By the translated text.
    CBaseTxTranslation* TxTranslationFind(const std::string& text);
    CBaseTxTranslation* TxTranslationGetHead();
    CBaseTxTranslation* TxTranslationGetNext();
    CModifyTxTranslation* TxTranslationGetNew();
    CModifyTxTranslation* TxTranslationGetModify(DWORD transponder);
    // Sends the removal (130) at once.
    void TxTranslationForwardRemove(DWORD transponder);

    // ---- championships ----
    CBaseChampionship* ChampionshipGetHead();
    CBaseChampionship* ChampionshipGetNext();
    CModifyChampionship* ChampionshipGetNew();
    CModifyChampionship* ChampionshipGetModify(DWORD id);
    // Sends the removal (259) at once.
    void ChampionshipForwardRemove(DWORD id);

    // ---- custom fields ----
    CBaseField* FieldGetHead(int listNumber, int index);
    int FieldGetCount(int listNumber);
    CModifyField* FieldGetModify(int listNumber, int index);

    CRMClassInfo& GetClassInfo() const { return *m_classInfo; }
    CBaseModule* GetModule() const { return m_module; }

private:
    // The owner of competitors (event or run) and of announcements (merge or run); null when the
    // id names none the mirror holds.
    Cevent* CompetitorEvent(DWORD ownerId);
    CRun* CompetitorRun(DWORD ownerId);
    CCompetitorContainer* CompetitorContainerOf(DWORD ownerId);
    CAnnouncementContainer* AnnouncementContainerOf(DWORD ownerId);
    // A whole-list reply failed part-way (see the header comment).
    void OnDamagedDataSet(WORD code, const CQRVException& failure);
    // What a lost link and a new connection tell the observers and the client.
    void TellDisconnect();
    void TellConnect();

    CBaseModule* m_module;
    CRMComm* m_client;
    std::unique_ptr<CRMCDataComm> m_dispatcher;
    std::unique_ptr<CRMClassInfo> m_classInfo;
    CWalkedList<CRMCommObserver> m_observers;
    int m_connected = 0;
    // The complete data set was asked for again after a damaged one and has not arrived yet.
    bool m_dataSetAskedAgain = false;
};
