// The data root (CData): one client-side mirror of the whole race data model, kept in step with
// one server module (the result manager, type 5, in consoles, the feed plug-in and the
// datafeed; the data manager, type 4, in the result manager).
//
// Connection. The owner calls OnInitialize once, then hands over every module notification of
// the kernel (OnModifyModule). The first server module reported becomes the owner module's
// connected destination and gets the connect request (code 0, int32 connect parameter: 1 full,
// 0 reduced subscription). A server on the local computer is preferred: when one appears while
// a remote server is connected, the remote one is told (code 1) and left. The server's code 0
// turns the owner's waiting state off, calls OnConnect and asks for the complete data set
// (code 2). Code 1 from the server, or the connected server vanishing, clears the mirror
// (OnDisconnect first, while observers still see the old data) and asks the kernel for the
// module list again. States: created -> searching (OnInitialize) -> connecting (code 0 sent)
// -> connected (code 0 received); every disconnect goes back to searching.
//
// Messages. The owner (CDataComm) reads the complete data set (2) and the whole-group and
// single-add messages of tracks, events, runs and merges (32/33, 48/49, 64/65, 80/81) through
// the readers below, creating the live objects of its own kind; every other message goes to
// ProcessDataManagerMessage. Only messages of the connected server are to be passed in
// (IsFromServer). Records of the complete data set call no hooks and tell nobody; the same
// record in any other message is announced. A message for an id or owner the mirror lacks, and
// a code the mirror does not know, is dropped without error; a damaged message throws and
// leaves the mirror as far as it got.
//
// Duplicates. An add for a track, event, run, merge, translation or championship id already held
// replaces the held object: the old one leaves the map, is announced as removed (not for the
// complete data set, which announces nothing), stops being the default track, default run or
// active run, and is destroyed before the new one is announced, so no list, observer or pointer
// of the data root keeps it. Runs and merges look their track and event up again whenever a
// track or event is filed or a group of them replaced, so they never point at a destroyed one.
//
// Default and active run. The run named "Def@ult Run Properties" is the default run; the run
// whose flags have the active bit (0x0002) is the active run. A run added with the bit becomes
// active; after a run took a message 66-69, it becomes active if its bit is set, and otherwise
// the active run becomes none if its own bit is clear. Both stay in the run map; both become
// none when the mirror is cleared.
//
// Edits (see Synchronize). Seven queues (tracks, events, runs, merges, translations,
// championships, custom fields) hand out editable copies, owned by the data root until the pass
// that sends them. The pass sends, kind by kind, every new copy, then every modified copy, one
// message each, then lets every live object of that kind send its own queued edits in ascending
// id order. A copy is destroyed once its message is with the owner module, so a pass that fails
// part-way repeats nothing and loses nothing at the next one. Copies outlive disconnections and
// go to whatever server is connected at the next pass.
//
// A pass asked for while no server has accepted the connection (searching or connecting) sends
// nothing and keeps every copy: it is held, and runs by itself as soon as a server accepts the
// connection (right after the get-all request), so what the operator entered is neither sent
// to no destination nor dropped. IsSynchronizePending tells whether a pass is held. Copies still
// queued when the data root is destroyed are destroyed unsent.
//
// Custom fields: four lists (0 tracks, 1 events, 2 runs, 3 competitors). Messages 16, 17, 18
// whose list number is outside 0-3, or whose index is past the end of the list, are dropped.
// Changes are told to the callback (OnAddField, OnModifyField, OnRemoveField), not to subjects.
//
// Ownership: the owner creates the data root with the owner module and the callback (neither
// owned, both outliving it), makes every call on it and destroys it. The data root owns every
// live object, definition and record in its maps and lists.
// Threads: the thread that runs the owner module; no locks, nothing else may call it.
#pragma once

#include <memory>
#include <vector>

#include "datamodel/BaseDataComm.h"
#include "datamodel/DataCodes.h"
#include "platform/Types.h"

class CBaseModule;
class CKXBuffer;
class CMessage;
class CRun;
class CMerge;
class CModifyTrack;
class CModifyEvent;
class CModifyRun;
class CModifyMerge;
class CModifyTxTranslation;
class CModifyChampionship;
class CModifyField;
class CBaseEvent;
class CBaseRun;
class CBaseMerge;

// What the data root tells its owner. Slots 0, 1, 3, 5, 7, 9 and 11-14 come from the data root,
// slots 2, 4, 6, 8 and 10 from the owner's readers (which run inside the data root here). Every
// call is synchronous, on the owner module's thread.
class CDataCallback {
public:
    // The server accepted the connection; the get-all request follows.
    virtual void OnConnect() = 0;
    // The connection ends; the mirror still holds its data during the call.
    virtual void OnDisconnect() = 0;
    // The whole complete data set has been applied.
    virtual void OnAllData() = 0;
    // A new track, id and data root set, before it enters the map or reads its record.
    virtual void OnInitializeTrack(CTrack* track) = 0;
    virtual void OnAllTracks() = 0;
    // A new event, before its id is read.
    virtual void OnInitializeEvent(Cevent* event) = 0;
    virtual void OnAllEvents() = 0;
    // A new run, before its id is read.
    virtual void OnInitializeRun(CRun* run) = 0;
    virtual void OnAllRuns() = 0;
    // A new merge, before its id is read.
    virtual void OnInitializeMerge(CMerge* merge) = 0;
    virtual void OnAllMerges() = 0;
    // After the field was appended to its list.
    virtual void OnAddField(int listNumber, CBaseField* field) = 0;
    // After the field was re-read in place.
    virtual void OnModifyField(int listNumber, CBaseField* field) = 0;
    // After the field left its list, before it is destroyed.
    virtual void OnRemoveField(int listNumber, CBaseField* field) = 0;
    // The server made a backup.
    virtual void OnBackupCreated() = 0;
    virtual ~CDataCallback();
};

// Makes the live objects of the owner's own kind (the consoles' client kinds, the result
// manager's result kinds), each with the owner module. Ownership passes to the caller.
class CLiveObjectFactory {
public:
    virtual std::unique_ptr<CTrack> CreateTrack() = 0;
    virtual std::unique_ptr<Cevent> CreateEvent() = 0;
    virtual std::unique_ptr<CRun> CreateRun() = 0;
    virtual std::unique_ptr<CMerge> CreateMerge() = 0;

protected:
    ~CLiveObjectFactory() = default;
};

// The part of the data root that files new tracks.
class CTrackList {
public:
    // Files the new track (owned by the data root from then on) and reads it from the message
    // positioned at its id; returns it.
    virtual CTrack* OnAddTrack(std::unique_ptr<CTrack> track, CMessage& message) = 0;

protected:
    ~CTrackList() = default;
};

class CData : public CBaseDataComm, public CTrackList {
public:
    // The default track's and the default run's names, compared byte for byte.
    static constexpr const char* kDefaultTrackName = "Def@ult Track Properties";
    static constexpr const char* kDefaultRunName = "Def@ult Run Properties";

    CData(CBaseModule* ownerModule, CDataCallback* callback);
    // Clear, then the base part.
    ~CData() override;

    // ---- connection ----
    // Stores the server's module type and the connect parameter; turns the owner's waiting on.
    void OnInitialize(WORD serverModuleType, int connectParameter);
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int appeared);
    // Code 0 of the server; runs a held synchronisation pass after the get-all request.
    void OnConnect();
    // `requery` 0 only when a remote server is left for a local one.
    void OnDisconnect(int requery);
    void OnBackupCreated();
    // True when the message comes from the connected server module (its type and computer).
    bool IsFromServer(const CMessage& message) const;

    // Every message of the server but those the owner reads (see the header comment).
    void ProcessDataManagerMessage(CMessage& message);

    // ---- readers of the complete data set and the group messages ----
    // Fields, the four groups, translations, championships, then OnAllData.
    void OnGetAllData(CMessage& message, CLiveObjectFactory& factory);
    // Each replaces its group: the old objects go untold, every new one is read with its parts
    // (announced unless the code is 2), then the group's callback.
    void OnGetAllTracks(CMessage& message, CLiveObjectFactory& factory);
    void OnGetAllEvents(CMessage& message, CLiveObjectFactory& factory);
    void OnGetAllRuns(CMessage& message, CLiveObjectFactory& factory);
    void OnGetAllMerges(CMessage& message, CLiveObjectFactory& factory);

    CTrack* OnAddTrack(std::unique_ptr<CTrack> track, CMessage& message) override;
    Cevent* OnAddEvent(std::unique_ptr<Cevent> event, CMessage& message);
    // Files the run and reads it; it becomes the default run by its name and the active run by
    // its active bit.
    CRun* OnAddRun(std::unique_ptr<CRun> run, CMessage& message);
    CMerge* OnAddMerge(std::unique_ptr<CMerge> merge, CMessage& message);
    void TrackAddTimeline(CTrack* track, CMessage& message);
    void TrackAddSection(CTrack* track, CMessage& message);
    void TrackAddTrackRecord(CTrack* track, CMessage& message);
    // The event's or run's competitors in the container's list form (int32 count first).
    void OnAddCompetitors(Cevent* event, CMessage& message);
    void OnAddCompetitors(CRun* run, CMessage& message);
    // The run's ranges (int32 count first), replacing its ranges.
    void RunAddRanges(CRun* run, CMessage& message);
    // One announcement of the run or merge.
    void RunAddAnnouncements(CRun* run, CMessage& message);
    void MergeAddAnnouncements(CMerge* merge, CMessage& message);
    // The merge's rows (int32 count first).
    void OnAddMergeRows(CMerge* merge, CMessage& message);
    void MessageToAllFields(CMessage& message);
    // Replaces one field list (int32 count, definitions); tells nobody.
    void MessageToFields(int listNumber, CMessage& message);
    // int32 count, translations; tells nobody.
    void OnAddTxTranslations(CMessage& message);
    // int32 count, championships; then one championships notification of kind 0.
    void OnAddChampionships(CMessage& message);
    // Destroy every object of the group, telling nobody.
    void DeleteAllTracks();
    void DeleteAllEvents();
    void DeleteAllRuns();
    void DeleteAllMerges();

    // The groups, the field lists, translations and championships, all untold; the default
    // track, default run and active run become none. The edit queues stay.
    void Clear();

    // ---- edit queues ----
    // Each returns a copy owned by the data root until the next pass that sends it; the caller
    // fills it and must not use it after that pass. A copy handed out is sent whether or not it
    // was changed.
    // New copies, empty or taking the content of `source`.
    CModifyEvent* EventGetNew(const CBaseEvent* source = nullptr);
    CModifyRun* RunGetNew(const CBaseRun* source = nullptr);
    CModifyMerge* MergeGetNew(const CBaseMerge* source = nullptr);
    CModifyTxTranslation* TxTranslationGetNew();
    CModifyChampionship* ChampionshipGetNew();
    // Copies of records of the mirror; the record itself does not change. Null (nothing
    // queued) for no record, for an id the mirror lacks, or for a field index outside its list.
    CModifyTrack* TrackGetModify(const CTrack* track);
    CModifyEvent* EventGetModify(const Cevent* event);
    CModifyRun* RunGetModify(const CRun* run);
    CModifyMerge* MergeGetModify(const CMerge* merge);
    CModifyTxTranslation* TxTranslationGetModify(DWORD id);
    CModifyChampionship* ChampionshipGetModify(DWORD id);
    CModifyField* FieldGetModify(int listNumber, int index);
    // Send code 130 or 259 with the id at once; nothing is queued, the id is not checked, and
    // the mirror changes only when the server's message comes back.
    void TxTranslationForwardRemove(DWORD id);
    void ChampionshipForwardRemove(DWORD id);
    // The synchronisation pass: tracks, events, runs, merges, translations, championships,
    // custom fields (see the header comment). Held while no server has accepted the connection.
    void Synchronize();
    // True while a pass asked for without a server waits for one.
    bool IsSynchronizePending() const { return m_synchronizePending; }

    // ---- writers of the server's complete data set ----
    // int32 count, then the definitions of the list in order.
    void FieldsToMessage(int listNumber, CKXBuffer& message);
    void AllFieldsToMessage(CKXBuffer& message);

    CTrack* GetDefaultTrack() const { return m_defaultTrack; }
    CRun* GetDefaultRun() const { return m_defaultRun; }
    CRun* GetActiveRun() const { return m_activeRun; }
    CBaseModule* GetOwnerModule() const { return m_ownerModule; }
    CDataCallback* GetCallback() const { return m_callback; }
    WORD GetServerModuleType() const { return m_serverModuleType; }
    int GetConnectParameter() const { return m_connectParameter; }

private:
    void OnAddField(CMessage& message);
    void OnModifyField(CMessage& message);
    void OnRemoveField(CMessage& message);
    void OnAddTxTranslation(CMessage& message);
    void OnModifyTxTranslation(CMessage& message);
    void OnRemoveTxTranslation(CMessage& message);
    void OnAddChampionship(CMessage& message);
    void OnModifyChampionship(CMessage& message);
    void OnRemoveChampionship(CMessage& message);
    void ProcessTrackMessage(CMessage& message);
    void ProcessEventMessage(CMessage& message);
    void ProcessCompetitorMessage(CMessage& message);
    void ProcessRunMessage(CMessage& message);
    void ProcessAnnouncementMessage(CMessage& message);
    void ProcessMergeMessage(CMessage& message);
    void ProcessPassingsMessage(CMessage& message);
    void SendConnect();
    // Every run and merge looks its track and event up again.
    void UpdateTrackEvents();

    void TracksSynchronize();
    void EventsSynchronize();
    void RunsSynchronize();
    void MergesSynchronize();
    void TxTranslationsSynchronize();
    void ChampionshipsSynchronize();
    void FieldsSynchronize();

    // Files an object under its id; an object displaced from the id is announced as removed
    // (unless `announce` is false) and destroyed before this returns.
    void StoreTrack(DWORD id, std::unique_ptr<CTrack> track, bool announce);
    void StoreEvent(DWORD id, std::unique_ptr<Cevent> event, bool announce);
    void StoreRun(DWORD id, std::unique_ptr<CRun> run, bool announce);
    void StoreMerge(DWORD id, std::unique_ptr<CMerge> merge, bool announce);

    template <class T>
    struct TEditQueue {
        std::vector<std::unique_ptr<T>> newCopies;
        std::vector<std::unique_ptr<T>> modifyCopies;
    };
    // A custom-field copy with the list number and the position it was taken from.
    struct SFieldEdit {
        DWORD listNumber = 0;
        DWORD index = 0;
        std::unique_ptr<CModifyField> field;
    };

    CBaseModule* m_ownerModule;
    CDataCallback* m_callback;
    WORD m_serverModuleType = 0xFFFF;
    int m_connectParameter = 0;
    CTrack* m_defaultTrack = nullptr;  // in the track map; not owned here
    CRun* m_defaultRun = nullptr;      // in the run map; not owned here
    CRun* m_activeRun = nullptr;       // in the run map; not owned here
    // Code 0 received from the connected server and no disconnection since.
    bool m_serverAccepted = false;
    bool m_synchronizePending = false;

    TEditQueue<CModifyTrack> m_trackEdits;
    TEditQueue<CModifyEvent> m_eventEdits;
    TEditQueue<CModifyRun> m_runEdits;
    TEditQueue<CModifyMerge> m_mergeEdits;
    TEditQueue<CModifyTxTranslation> m_txTranslationEdits;
    TEditQueue<CModifyChampionship> m_championshipEdits;
    std::vector<SFieldEdit> m_fieldEdits;
};
