/*
 * Keeps a client's mirror of the server's race data and sends the operator's edits back. Once a
 * server accepts the connection it is asked for the complete data set, which is read front to back
 * into the field lists and the maps of tracks, events, runs, merges, translations and
 * championships. Later changes come in through ProcessDataManagerMessage, which finds the object
 * by the id at the start of the body and hands it the rest. Edits are queued copies that
 * Synchronize sends; they do not touch the mirror. Runs and merges look up their track and event
 * again after either map changes.
 */
#include "datamodel/Data.h"

#include <vector>

#include "common/Package.h"
#include "datamodel/AnnouncementContainer.h"
#include "datamodel/BaseChampionship.h"
#include "datamodel/BaseField.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/BaseRun.h"
#include "datamodel/BaseTxTranslation.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/ModuleBinding.h"
#include "datamodel/RecordIO.h"
#include "datamodel/Run.h"
#include "datamodel/Track.h"
#include "kernel/BaseModule.h"
#include "kernel/ErrorReporter.h"
#include "kernel/KernelMessageId.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

namespace {

// Smallest encoded size of one entry of each list of the complete data set, its own counts
// included, so that a count can be checked against the bytes left before anything is read.
constexpr DWORD kTrackEntryMinimumSize = CBaseTrack::kMessageMinimumSize + 3 * 4;
// Event record: id, creation time, flags, track id, parent id, three texts, two dates, value,
// additional count; then the competitor count.
constexpr DWORD kEventEntryMinimumSize = 45 + 4;
// Run record: id, creation time, flags, event id, name, date, laps, race time, minimum lap time,
// type, short name, upload time stamp, value, additional count, parameter count; then the
// range, competitor and announcement counts.
constexpr DWORD kRunEntryMinimumSize = 61 + 3 * 4;
constexpr DWORD kMergeEntryMinimumSize = CBaseMerge::kMessageMinimumSize + 2 * 4;

// A count of the complete data set or a group message. A count of 0 or below reads nothing of
// its kind; a count larger than the bytes left can hold is damage and throws.
int ReadGroupCount(CKXBuffer& message, DWORD minimumItemSize) {
    // The count is signed, so -1 from a damaged message means none and not a huge loop. For events
    // at 49 bytes each, 98 bytes left allow a count of 2; a count of 3 would need 147 and throws.
    QRV_TRY {
        int count = 0;
        message >> count;
        if (count <= 0)
            return 0;
        RecordCheckCount(message, count, minimumItemSize);
        return count;
    }
    QRV_CATCH("ReadGroupCount()")
}

// Sends one message per copy, each with the code and what `write` puts in it, in queue order.
// A copy leaves the queue (and is destroyed) only once its message is with the module, so a
// failure half way leaves exactly the copies not yet sent.
template <class T, class Write>
void SendCopies(CBaseModule* module, WORD code, std::vector<std::unique_ptr<T>>& copies, Write write) {
    while (!copies.empty()) {
        auto message = std::make_unique<CMessage>(code, module);
        write(*message, *copies.front());
        module->Send(std::move(message));
        // The rest moves up, so the next pass finds its copy at the front again. A pointer that
        // QueueCopy handed out for the erased copy is dead from here on.
        copies.erase(copies.begin());
    }
}

// Calls `each` on every object of the map in ascending id order. The map's own cursor belongs to
// the owner's walks and is left alone; `each` must not add to or remove from the map.
template <class T, class Each>
void ForEach(TIdMap<T>& map, Each each) {
    for (const auto& entry : map.GetMap())
        each(entry.second.get());
}

// Files `object` under `id`. When `announce` is set, an object displaced from the id is
// announced as removed and destroyed before `object` is announced as added.
template <class T, class Notify>
void PutAnnounced(TIdMap<T>& map, DWORD id, std::unique_ptr<T> object, bool announce, Notify notify) {
    T* added = object.get();
    // With A held under id 7 and B arriving, the map gives B from here on: observers hear that A
    // is removed while id 7 already finds B, then A is destroyed, then they hear of B. Without
    // announcing, A just goes.
    std::unique_ptr<T> displaced = map.Put(id, std::move(object));
    if (displaced && announce)
        notify(ENotifyKind::Remove, displaced.get());
    displaced.reset();
    if (announce)
        notify(ENotifyKind::Add, added);
}

// Queues an editable copy of `source` (a blank one for null) and returns it; the queue owns it
// until the synchronisation pass sends it.
template <class Copy, class Source = Copy>
Copy* QueueCopy(std::vector<std::unique_ptr<Copy>>& queue, const Source* source = nullptr) {
    auto copy = std::make_unique<Copy>();
    if (source != nullptr)
        *copy = *source;
    queue.push_back(std::move(copy));
    // The copy lives on the heap, so the returned pointer stays good when the vector grows and
    // moves its elements.
    return queue.back().get();
}

// Sends every new copy of an edit queue with `addCode`, then every modified copy with
// `modifyCode` (see SendCopies).
template <class Queue, class Write>
void SendEditQueue(CBaseModule* module, WORD addCode, WORD modifyCode, Queue& queue, Write write) {
    // A failure among the new copies throws past the second call, so the modified copies then stay
    // queued as they are.
    SendCopies(module, addCode, queue.newCopies, write);
    SendCopies(module, modifyCode, queue.modifyCopies, write);
}

// The records the server announces one at a time under an id of their own (transponder
// translations, championships). `read(record, id, message)` fills a record from the body after
// the id. An add files a new record; a modify reads into a scratch record first, so a damaged
// body leaves the stored one as it was; a remove takes the record out of the map before observers
// hear of it and destroys it after them. Ids not in the map are ignored.
template <class T, class Read, class Notify>
void OnAddKeyed(TIdMap<T>& map, CMessage& message, Read read, Notify notify) {
    DWORD id = 0;
    message >> id;
    auto record = std::make_unique<T>();
    // The body is read before the record is filed: a damaged one throws with the map unchanged and
    // the new record freed.
    read(*record, id, message);
    // Entries of the complete data set come through here too and are filed without a word to
    // observers.
    PutAnnounced(map, id, std::move(record), message.GetCode() != DataMessage::kGetAll, notify);
}

template <class T, class Read, class Notify>
void OnModifyKeyed(TIdMap<T>& map, CMessage& message, Read read, Notify notify) {
    DWORD id = 0;
    message >> id;
    // An unknown id leaves the rest of the body unread; the message holds one record, so nothing
    // after it is misread.
    T* record = map.Find(id);
    if (record == nullptr)
        return;
    T incoming;
    // Also writes the id into the scratch record, so the assignment below does not wipe the stored
    // one's key.
    read(incoming, id, message);
    *record = incoming;
    // The record was overwritten in place, so pointers to it that observers keep stay valid.
    notify(ENotifyKind::Modify, record);
}

template <class T, class Notify>
void OnRemoveKeyed(TIdMap<T>& map, CMessage& message, Notify notify) {
    DWORD id = 0;
    message >> id;
    // Null when the id is not held; otherwise the record lives to the end of this function, past
    // the call to observers.
    std::unique_ptr<T> removed = map.Take(id);
    if (removed)
        notify(ENotifyKind::Remove, removed.get());
}

// The body begins after the id, which is the transponder number itself, so the number is filled in
// separately.
void ReadTxTranslation(CBaseTxTranslation& translation, DWORD id, CMessage& message) {
    translation.MessageToTxTranslation(message);
    translation.SetTransponder(id);
}

void ReadChampionship(CBaseChampionship& championship, DWORD id, CMessage& message) {
    championship.MessageToChampionship(message);
    championship.SetID(id);
}

// The start of an event, run or merge the server added: the owner's callback prepares the new
// object first, then it takes its id from the message and learns its data root.
template <class T>
DWORD StartLiveObject(T* object, const char* missing, CData* data, CMessage& message,
                      void (CDataCallback::*initialize)(T*)) {
    // Checked before any read, so a missing object leaves the message and the maps untouched.
    if (object == nullptr)
        ThrowQRVException(missing);
    // The callback meets an object that has not yet been given its id or data root here. On return
    // the message stands at the record's first field after the id.
    if (data->GetCallback() != nullptr)
        (data->GetCallback()->*initialize)(object);
    DWORD id = 0;
    message >> id;
    object->SetID(id);
    object->SetData(data);
    return id;
}

void SendRemove(CBaseModule* module, WORD code, DWORD id) {
    auto message = std::make_unique<CMessage>(code, module);
    *message << id;
    module->Send(std::move(message));
}

}  // namespace

CDataCallback::~CDataCallback() = default;

// The callback may be null and is tested before use; the module is used untested, so it has to be
// there for as long as this object works.
CData::CData(CBaseModule* ownerModule, CDataCallback* callback)
    : m_ownerModule(ownerModule), m_callback(callback) {}

// Nothing is sent here: edits still queued are lost with their queues.
CData::~CData() {
    // A destructor cannot pass an error on; the base part frees what is left.
    QRVRunOutermost(
        "CData::~CData()", [this] { Clear(); }, ReportTo("Race data not cleared cleanly"));
}

// ---- connection ----

void CData::OnInitialize(WORD serverModuleType, int connectParameter) {
    // Stores what later steps need: the type OnModifyModule binds to and the parameter SendConnect
    // passes on. Waiting is switched on here and off again in OnConnect, once a server has
    // accepted.
    QRV_TRY {
        m_serverModuleType = serverModuleType;
        m_connectParameter = connectParameter;
        m_ownerModule->EnableWaiting(1);
    }
    QRV_CATCH("CData::OnInitialize()")
}

void CData::SendConnect() {
    // Asks the server to accept this client; its answer carries the same code and reaches
    // OnConnect through the dispatch.
    QRV_TRY {
        auto message = std::make_unique<CMessage>(DataMessage::kConnect, m_ownerModule);
        *message << m_connectParameter;
        m_ownerModule->Send(std::move(message));
    }
    QRV_CATCH("CData::SendConnect()")
}

void CData::OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int appeared) {
    // ModuleBindingApply decides from the bound server and the module that appeared or went. This
    // method only supplies the state and the three actions: send the disconnect, drop the data, or
    // bind and connect.
    QRV_TRY {
        const DWORD connected = m_ownerModule->GetConnectedComputer();
        ModuleBindingApply(
            m_serverModuleType, connected != kNoModuleComputer, connected, moduleType, computerAddress,
            appeared, [this] { m_ownerModule->Send(DataMessage::kDisconnect); },
            [this](int requery) { OnDisconnect(requery); },
            [&] {
                // The binding is recorded before the connect message goes out, because
                // IsFromServer compares the source of the answer with it.
                m_ownerModule->SetConnected(m_serverModuleType, processId, computerAddress);
                SendConnect();
            });
    }
    QRV_CATCH("CData::OnModifyModule()")
}

void CData::OnConnect() {
    // The accepted flag has to be set before Synchronize is called, or the held pass would only be
    // held again. A pass can be waiting from before the first connection or from a time without a
    // server.
    QRV_TRY {
        m_ownerModule->EnableWaiting(0);
        m_serverAccepted = true;
        if (m_callback != nullptr)
            m_callback->OnConnect();
        m_ownerModule->Send(DataMessage::kGetAll);
        // The server answers the get-all request first; the edits' broadcasts follow it.
        if (m_synchronizePending)
            Synchronize();
    }
    QRV_CATCH("CData::OnConnect()")
}

void CData::OnDisconnect(int requery) {
    // The callback hears of the loss first, while the data still stands. Clear empties the mirror
    // but not the edit queues of this class, so those edits wait for the next server; with the
    // accepted flag down, Synchronize holds them back. A nonzero requery asks for the modules
    // again, so that a server can be found.
    QRV_TRY {
        if (m_callback != nullptr)
            m_callback->OnDisconnect();
        m_serverAccepted = false;
        m_ownerModule->EnableWaiting(1);
        m_ownerModule->SetConnected(kNoModuleType, 0xFFFFFFFF, kNoModuleComputer);
        Clear();
        if (requery != 0)
            m_ownerModule->GetAllModules();
    }
    QRV_CATCH("CData::OnDisconnect()")
}

void CData::OnBackupCreated() {
    QRV_TRY {
        if (m_callback != nullptr)
            m_callback->OnBackupCreated();
    }
    QRV_CATCH("CData::OnBackupCreated()")
}

bool CData::IsFromServer(const CMessage& message) const {
    // Both the module type and the computer have to match. Without a bound server the answer is
    // false, even for a message whose source computer equals kNoModuleComputer.
    QRV_TRY {
        const DWORD connected = m_ownerModule->GetConnectedComputer();
        return connected != kNoModuleComputer &&
               message.GetSourceType() == m_ownerModule->GetConnectedType() &&
               message.GetSourceComputer() == connected;
    }
    QRV_CATCH("CData::IsFromServer()")
}

// ---- dispatch ----

void CData::ProcessDataManagerMessage(CMessage& message) {
    // The message has to stand at the start of its body. Codes are grouped by the object that owns
    // the changed part; the group's handler reads the id there and passes the rest to that object.
    QRV_TRY {
        switch (message.GetCode()) {
            case DataMessage::kConnect:
                OnConnect();
                break;
            case DataMessage::kDisconnect:
                OnDisconnect(1);
                break;
            case DataMessage::kBackup:
                OnBackupCreated();
                break;
            case DataMessage::kFieldAdd:
                OnAddField(message);
                break;
            case DataMessage::kFieldRemove:
                OnRemoveField(message);
                break;
            case DataMessage::kFieldModify:
                OnModifyField(message);
                break;
            // Timelines, sections and track records have no handlers of their own here: their
            // messages start with the id of the track they belong to.
            case DataMessage::kTrackModify:
            case DataMessage::kTimelineAdd:
            case DataMessage::kTimelineModify:
            case DataMessage::kTimelineRemove:
            case DataMessage::kSectionAdd:
            case DataMessage::kSectionModify:
            case DataMessage::kSectionRemove:
            case DataMessage::kTrackRecordAdd:
            case DataMessage::kTrackRecordModify:
            case DataMessage::kTrackRecordRemove:
                ProcessTrackMessage(message);
                break;
            case DataMessage::kEventModify:
                ProcessEventMessage(message);
                break;
            case DataMessage::kRunModify:
            case DataMessage::kRangeAdd:
            case DataMessage::kRangeModify:
            case DataMessage::kRangeRemove:
                ProcessRunMessage(message);
                break;
            case DataMessage::kAnnouncementAdd:
            case DataMessage::kAnnouncementModify:
            case DataMessage::kAnnouncementRemove:
                ProcessAnnouncementMessage(message);
                break;
            case DataMessage::kMergeModify:
            case DataMessage::kMergeRowsAdd:
            case DataMessage::kMergeRowsModify:
            case DataMessage::kMergeRowsRemove:
                ProcessMergeMessage(message);
                break;
            case DataMessage::kPassingsAll:
            case DataMessage::kPassingsAdd:
            case DataMessage::kPassingsModify:
                ProcessPassingsMessage(message);
                break;
            case DataMessage::kCompetitorsAdd:
            case DataMessage::kCompetitorsModify:
            case DataMessage::kCompetitorsRemove:
                ProcessCompetitorMessage(message);
                break;
            // Translations and championships stand alone: their messages start with their own id,
            // not an owner's.
            case DataMessage::kTxTranslationAdd:
                OnAddTxTranslation(message);
                break;
            case DataMessage::kTxTranslationModify:
                OnModifyTxTranslation(message);
                break;
            case DataMessage::kTxTranslationRemove:
                OnRemoveTxTranslation(message);
                break;
            case DataMessage::kChampionshipAdd:
                OnAddChampionship(message);
                break;
            case DataMessage::kChampionshipModify:
                OnModifyChampionship(message);
                break;
            case DataMessage::kChampionshipRemove:
                OnRemoveChampionship(message);
                break;
            // Other codes have no effect. The complete data set and the adding of an event, run or
            // merge are not cases here, since their handlers also take a factory or a new object.
            default:
                break;
        }
    }
    QRV_CATCH("CData::ProcessDataManagerMessage()")
}

void CData::ProcessTrackMessage(CMessage& message) {
    // Reading the id moves the message on to where the track's ProcessMessage starts. An id not
    // held is ignored, as in the handlers that follow.
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        if (CTrack* track = m_tracks.Find(id))
            track->ProcessMessage(message);
    }
    QRV_CATCH("CData::ProcessTrackMessage()")
}

void CData::ProcessEventMessage(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        if (Cevent* event = m_events.Find(id))
            event->ProcessMessage(message);
    }
    QRV_CATCH("CData::ProcessEventMessage()")
}

void CData::ProcessCompetitorMessage(CMessage& message) {
    // The top bits of an id tell its kind: 0x80000005 is looked up among the events, 0x40000007
    // among the runs. Bit 31 is tested first, so it decides when both are set.
    QRV_TRY {
        DWORD ownerId = 0;
        message >> ownerId;
        if ((ownerId & 0x80000000) != 0) {
            if (Cevent* event = m_events.Find(ownerId))
                event->ProcessMessage(message);
        } else if ((ownerId & 0x40000000) != 0) {
            if (CRun* run = m_runs.Find(ownerId))
                run->ProcessMessage(message);
        }
        // A merge (bit 29) has no competitors: the message has no effect.
    }
    QRV_CATCH("CData::ProcessCompetitorMessage()")
}

void CData::ProcessRunMessage(CMessage& message) {
    // The active run follows the running flag after each message. A run that has the flag becomes
    // active; otherwise the remembered one is dropped only if its own flag is gone. So while B
    // runs, a message for the idle run A leaves B active, and the message that stops B clears the
    // pointer.
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CRun* run = m_runs.Find(id);
        if (run == nullptr)
            return;
        run->ProcessMessage(message);
        if ((run->GetFlags() & kRunFlagRunning) != 0)
            m_activeRun = run;
        else if (m_activeRun != nullptr && (m_activeRun->GetFlags() & kRunFlagRunning) == 0)
            m_activeRun = nullptr;
    }
    QRV_CATCH("CData::ProcessRunMessage()")
}

void CData::ProcessAnnouncementMessage(CMessage& message) {
    // Merges and runs have announcements: 0x20000003 goes to a merge, 0x40000007 to a run, and an
    // id with only bit 31 set has no effect.
    QRV_TRY {
        DWORD ownerId = 0;
        message >> ownerId;
        if ((ownerId & 0x20000000) != 0) {
            if (CMerge* merge = m_merges.Find(ownerId))
                merge->ProcessMessage(message);
        } else if ((ownerId & 0x40000000) != 0) {
            if (CRun* run = m_runs.Find(ownerId))
                run->ProcessMessage(message);
        }
    }
    QRV_CATCH("CData::ProcessAnnouncementMessage()")
}

void CData::ProcessMergeMessage(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        if (CMerge* merge = m_merges.Find(id))
            merge->ProcessMessage(message);
    }
    QRV_CATCH("CData::ProcessMergeMessage()")
}

void CData::ProcessPassingsMessage(CMessage& message) {
    // QRV_NO_ID names no run and is dropped before the lookup.
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        if (id == QRV_NO_ID)
            return;
        if (CRun* run = m_runs.Find(id))
            run->ProcessMessage(message);
    }
    QRV_CATCH("CData::ProcessPassingsMessage()")
}

// ---- the complete data set and the group messages ----

void CData::OnGetAllData(CMessage& message, CLiveObjectFactory& factory) {
    // The parts follow one another in the message without markers, so each reader has to consume
    // exactly its own part, and the order of calls is the message's. Tracks and events come before
    // the runs and merges that look them up. OnAllData is called only when the whole set was read;
    // a damaged part throws before it.
    QRV_TRY {
        MessageToAllFields(message);
        OnGetAllTracks(message, factory);
        OnGetAllEvents(message, factory);
        OnGetAllRuns(message, factory);
        OnGetAllMerges(message, factory);
        OnAddTxTranslations(message);
        OnAddChampionships(message);
        if (m_callback != nullptr)
            m_callback->OnAllData();
    }
    QRV_CATCH("CData::OnGetAllData()")
}

void CData::OnGetAllTracks(CMessage& message, CLiveObjectFactory& factory) {
    // An entry is the track record, then its timelines, sections and track records, each list with
    // its own count. Links are renewed once after the loop, because OnAddTrack leaves that out for
    // the complete data set.
    QRV_TRY {
        DeleteAllTracks();
        const int count = ReadGroupCount(message, kTrackEntryMinimumSize);
        for (int i = 0; i < count; ++i) {
            CTrack* track = OnAddTrack(factory.CreateTrack(), message);
            int timelines = ReadGroupCount(message, CBaseTimeline::kMessageMinimumSize);
            for (int j = 0; j < timelines; ++j)
                TrackAddTimeline(track, message);
            int sections = ReadGroupCount(message, CBaseSection::kMessageMinimumSize);
            for (int j = 0; j < sections; ++j)
                TrackAddSection(track, message);
            int records = ReadGroupCount(message, CBaseTrackRecord::kMessageMinimumSize);
            for (int j = 0; j < records; ++j)
                TrackAddTrackRecord(track, message);
        }
        UpdateTrackEvents();
        if (m_callback != nullptr)
            m_callback->OnAllTracks();
    }
    QRV_CATCH("CData::OnGetAllTracks()")
}

void CData::OnGetAllEvents(CMessage& message, CLiveObjectFactory& factory) {
    QRV_TRY {
        DeleteAllEvents();
        const int count = ReadGroupCount(message, kEventEntryMinimumSize);
        for (int i = 0; i < count; ++i) {
            Cevent* event = OnAddEvent(factory.CreateEvent(), message);
            // No count is read here: the competitor list starts with its own, which is read on the
            // event's side.
            OnAddCompetitors(event, message);
        }
        UpdateTrackEvents();
        if (m_callback != nullptr)
            m_callback->OnAllEvents();
    }
    QRV_CATCH("CData::OnGetAllEvents()")
}

void CData::OnGetAllRuns(CMessage& message, CLiveObjectFactory& factory) {
    // The order per run is fixed: record, ranges, competitors, announcements. Ranges and
    // competitors are read with their own counts; that of the announcements is read here, and each
    // pass of the inner loop takes one.
    QRV_TRY {
        DeleteAllRuns();
        const int count = ReadGroupCount(message, kRunEntryMinimumSize);
        for (int i = 0; i < count; ++i) {
            CRun* run = OnAddRun(factory.CreateRun(), message);
            RunAddRanges(run, message);
            OnAddCompetitors(run, message);
            const int announcements = ReadGroupCount(message, CBaseAnnouncement::kMessageMinimumSize);
            for (int j = 0; j < announcements; ++j)
                RunAddAnnouncements(run, message);
        }
        if (m_callback != nullptr)
            m_callback->OnAllRuns();
    }
    QRV_CATCH("CData::OnGetAllRuns()")
}

void CData::OnGetAllMerges(CMessage& message, CLiveObjectFactory& factory) {
    // Laid out like the runs but without ranges and competitors: record, rows, announcements.
    QRV_TRY {
        DeleteAllMerges();
        const int count = ReadGroupCount(message, kMergeEntryMinimumSize);
        for (int i = 0; i < count; ++i) {
            CMerge* merge = OnAddMerge(factory.CreateMerge(), message);
            OnAddMergeRows(merge, message);
            const int announcements = ReadGroupCount(message, CBaseAnnouncement::kMessageMinimumSize);
            for (int j = 0; j < announcements; ++j)
                MergeAddAnnouncements(merge, message);
        }
        if (m_callback != nullptr)
            m_callback->OnAllMerges();
    }
    QRV_CATCH("CData::OnGetAllMerges()")
}

void CData::StoreTrack(DWORD id, std::unique_ptr<CTrack> track, bool announce) {
    // The displaced track lives to the end of this method. Before that, the default pointer is
    // cleared and runs and merges look up their track again, so that they let go of it before it
    // is destroyed. Observers are told last and find the new track under the id.
    QRV_TRY {
        std::unique_ptr<CTrack> displaced = m_tracks.Put(id, std::move(track));
        if (!displaced)
            return;
        if (m_defaultTrack == displaced.get())
            m_defaultTrack = nullptr;
        UpdateTrackEvents();
        if (announce)
            TracksNotify(ENotifyKind::Remove, displaced.get());
    }
    QRV_CATCH("CData::StoreTrack()")
}

void CData::StoreEvent(DWORD id, std::unique_ptr<Cevent> event, bool announce) {
    QRV_TRY {
        std::unique_ptr<Cevent> displaced = m_events.Put(id, std::move(event));
        if (!displaced)
            return;
        UpdateTrackEvents();
        if (announce)
            EventsNotify(ENotifyKind::Remove, displaced.get());
    }
    QRV_CATCH("CData::StoreEvent()")
}

void CData::StoreRun(DWORD id, std::unique_ptr<CRun> run, bool announce) {
    // Both pointers are compared with the displaced run and cleared before observers hear of it.
    // OnAddRun sets them again if the new run qualifies.
    QRV_TRY {
        std::unique_ptr<CRun> displaced = m_runs.Put(id, std::move(run));
        if (!displaced)
            return;
        if (m_defaultRun == displaced.get())
            m_defaultRun = nullptr;
        if (m_activeRun == displaced.get())
            m_activeRun = nullptr;
        if (announce)
            RunsNotify(ENotifyKind::Remove, displaced.get());
    }
    QRV_CATCH("CData::StoreRun()")
}

void CData::StoreMerge(DWORD id, std::unique_ptr<CMerge> merge, bool announce) {
    // The displaced merge is destroyed on return, after observers were told; from the complete
    // data set it goes silently.
    QRV_TRY {
        std::unique_ptr<CMerge> displaced = m_merges.Put(id, std::move(merge));
        if (displaced && announce)
            MergesNotify(ENotifyKind::Remove, displaced.get());
    }
    QRV_CATCH("CData::StoreMerge()")
}

void CData::UpdateTrackEvents() {
    // Has to follow a change to the map of tracks or of events: until then runs and merges still
    // go by what they found before, which may be an object about to be destroyed.
    QRV_TRY {
        ForEach(m_runs, [](CRun* run) { run->UpdateTrackEvent(); });
        ForEach(m_merges, [](CMerge* merge) { merge->UpdateTrackEvent(); });
    }
    QRV_CATCH("CData::UpdateTrackEvents()")
}

CTrack* CData::OnAddTrack(std::unique_ptr<CTrack> track, CMessage& message) {
    // Id, data root and callback come before the track is filed, and its record is read last, into
    // the object already in the map. The name that marks the default track is known only after
    // that.
    QRV_TRY {
        if (track == nullptr)
            ThrowQRVException("no track object");
        DWORD id = 0;
        message >> id;
        CTrack* added = track.get();
        added->SetID(id);
        added->SetData(this);
        if (m_callback != nullptr)
            m_callback->OnInitializeTrack(added);
        StoreTrack(id, std::move(track), message.GetCode() != DataMessage::kGetAll);
        // Runs and merges of a track that arrives late find it now.
        if (message.GetCode() != DataMessage::kGetAll)
            UpdateTrackEvents();
        added->OnAddTrack(message);
        if (added->GetName() == kDefaultTrackName)
            m_defaultTrack = added;
        return added;
    }
    QRV_CATCH("CTrackList::OnAddTrack()")
}

Cevent* CData::OnAddEvent(std::unique_ptr<Cevent> event, CMessage& message) {
    QRV_TRY {
        Cevent* added = event.get();
        const DWORD id =
            StartLiveObject(added, "no event object", this, message, &CDataCallback::OnInitializeEvent);
        StoreEvent(id, std::move(event), message.GetCode() != DataMessage::kGetAll);
        added->OnAddEvent(message);
        // After the record: its parent and track ids decide what the runs and merges find.
        if (message.GetCode() != DataMessage::kGetAll)
            UpdateTrackEvents();
        return added;
    }
    QRV_CATCH("CData::OnAddEvent()")
}

CRun* CData::OnAddRun(std::unique_ptr<CRun> run, CMessage& message) {
    // The default run goes by its name and the active run by its flags, so both tests follow the
    // reading of the record. A run without the running flag leaves the active run as it is.
    QRV_TRY {
        CRun* added = run.get();
        const DWORD id =
            StartLiveObject(added, "no run object", this, message, &CDataCallback::OnInitializeRun);
        StoreRun(id, std::move(run), message.GetCode() != DataMessage::kGetAll);
        added->OnAddRun(message);
        if (added->GetName() == kDefaultRunName)
            m_defaultRun = added;
        if ((added->GetFlags() & kRunFlagRunning) != 0)
            m_activeRun = added;
        return added;
    }
    QRV_CATCH("CData::OnAddRun()")
}

CMerge* CData::OnAddMerge(std::unique_ptr<CMerge> merge, CMessage& message) {
    QRV_TRY {
        CMerge* added = merge.get();
        const DWORD id =
            StartLiveObject(added, "no merge object", this, message, &CDataCallback::OnInitializeMerge);
        StoreMerge(id, std::move(merge), message.GetCode() != DataMessage::kGetAll);
        added->OnAddMerge(message);
        return added;
    }
    QRV_CATCH("CData::OnAddMerge()")
}

void CData::TrackAddTimeline(CTrack* track, CMessage& message) {
    QRV_TRY {
        track->OnAddTimeline(message);
    }
    QRV_CATCH("CData::TrackAddTimeline()")
}

void CData::TrackAddSection(CTrack* track, CMessage& message) {
    QRV_TRY {
        track->OnAddSection(message);
    }
    QRV_CATCH("CData::TrackAddSection()")
}

void CData::TrackAddTrackRecord(CTrack* track, CMessage& message) {
    QRV_TRY {
        track->OnAddTrackRecord(message);
    }
    QRV_CATCH("CData::TrackAddTrackRecord()")
}

void CData::OnAddCompetitors(Cevent* event, CMessage& message) {
    // The message stands at the competitor count. Its code is unchanged, and it is the code that
    // tells a competitor container to take a whole list and not single changes.
    QRV_TRY {
        event->ProcessMessage(message);
    }
    QRV_CATCH("CData::OnAddCompetitors()")
}

void CData::OnAddCompetitors(CRun* run, CMessage& message) {
    QRV_TRY {
        run->ProcessMessage(message);
    }
    QRV_CATCH("CData::OnAddCompetitors()")
}

void CData::RunAddRanges(CRun* run, CMessage& message) {
    // Reads the whole list with its count in one call, unlike the announcements, which come one
    // per call.
    QRV_TRY {
        run->MessageToRanges(message);
    }
    QRV_CATCH("CData::RunAddRanges()")
}

void CData::RunAddAnnouncements(CRun* run, CMessage& message) {
    QRV_TRY {
        run->ProcessAnnouncementMessage(message);
    }
    QRV_CATCH("CData::RunAddAnnouncements()")
}

void CData::OnAddMergeRows(CMerge* merge, CMessage& message) {
    QRV_TRY {
        merge->MessageToMergeRows(message);
    }
    QRV_CATCH("CData::OnAddMergeRows()")
}

void CData::MergeAddAnnouncements(CMerge* merge, CMessage& message) {
    QRV_TRY {
        merge->ProcessAnnouncementMessage(message);
    }
    QRV_CATCH("CData::MergeAddAnnouncements()")
}

void CData::DeleteAllTracks() {
    // The default pointer is cleared before the track it may point to goes. Runs and merges
    // outlive the tracks here, so they look up again afterwards. Observers are not told of single
    // removals.
    QRV_TRY {
        m_defaultTrack = nullptr;
        m_tracks.Clear();
        UpdateTrackEvents();
    }
    QRV_CATCH("CData::DeleteAllTracks()")
}

void CData::DeleteAllEvents() {
    // Runs and merges stay, so they have to let go of the destroyed events.
    QRV_TRY {
        m_events.Clear();
        UpdateTrackEvents();
    }
    QRV_CATCH("CData::DeleteAllEvents()")
}

void CData::DeleteAllRuns() {
    // Both pointers refer to runs in the map and would dangle after Clear.
    QRV_TRY {
        m_defaultRun = nullptr;
        m_activeRun = nullptr;
        m_runs.Clear();
    }
    QRV_CATCH("CData::DeleteAllRuns()")
}

void CData::DeleteAllMerges() {
    QRV_TRY {
        m_merges.Clear();
    }
    QRV_CATCH("CData::DeleteAllMerges()")
}

void CData::Clear() {
    // Tracks and events go first, while runs and merges still exist and are made to look them up
    // again. The edit queues are left alone; OnDisconnect depends on that to keep unsent edits.
    QRV_TRY {
        DeleteAllTracks();
        DeleteAllEvents();
        DeleteAllRuns();
        DeleteAllMerges();
        for (int list = 0; list < kFieldListCount; ++list)
            FieldsClear(list);
        m_txTranslations.Clear();
        m_championships.Clear();
    }
    QRV_CATCH("CData::Clear()")
}

// ---- custom fields ----

void CData::MessageToAllFields(CMessage& message) {
    // The lists carry no number in the message; their position is their number.
    QRV_TRY {
        for (int list = 0; list < kFieldListCount; ++list)
            MessageToFields(list, message);
    }
    QRV_CATCH("CData::MessageToAllFields()")
}

void CData::MessageToFields(int listNumber, CMessage& message) {
    // The list number is checked only after reading, so the entries of a list that does not exist
    // are still consumed and the next part starts at the right byte.
    QRV_TRY {
        const int count = ReadGroupCount(message, CBaseField::kMessageMinimumSize);
        // Read whole before the list changes, so a damaged list leaves the old one in place.
        std::vector<std::unique_ptr<CBaseField>> fields;
        for (int i = 0; i < count; ++i) {
            auto field = std::make_unique<CBaseField>();
            field->MessageToField(message);
            fields.push_back(std::move(field));
        }
        if (listNumber < 0 || listNumber >= kFieldListCount)
            return;
        FieldsClear(listNumber);
        for (auto& field : fields) {
            // Release follows Add, so the field is still freed if Add throws; afterwards the list
            // alone holds the pointer.
            m_fields[listNumber].Add(field.get());
            field.release();
        }
    }
    QRV_CATCH("CData::MessageToFields()")
}

void CData::OnAddField(CMessage& message) {
    // The list number is unsigned, so one comparison also covers values that would be negative as
    // an int: 0xFFFFFFFF is refused like any other number past the end. As in MessageToFields,
    // ownership passes only after Add has returned.
    QRV_TRY {
        DWORD listNumber = 0;
        message >> listNumber;
        if (listNumber >= static_cast<DWORD>(kFieldListCount))
            return;
        auto field = std::make_unique<CBaseField>();
        field->MessageToField(message);
        CBaseField* added = field.get();
        m_fields[listNumber].Add(added);
        field.release();
        if (m_callback != nullptr)
            m_callback->OnAddField(static_cast<int>(listNumber), added);
    }
    QRV_CATCH("CData::OnAddField()")
}

void CData::OnModifyField(CMessage& message) {
    // List number and index name the field, since these messages carry no field id. The body is
    // read into a scratch field first, so damage leaves the stored one whole; that one is then
    // overwritten in place, which keeps pointers to it valid.
    QRV_TRY {
        DWORD listNumber = 0;
        DWORD index = 0;
        message >> listNumber >> index;
        if (listNumber >= static_cast<DWORD>(kFieldListCount))
            return;
        CBaseField* field = FieldGetHead(static_cast<int>(listNumber), static_cast<int>(index));
        if (field == nullptr)
            return;
        CBaseField incoming;
        incoming.MessageToField(message);
        *field = incoming;
        if (m_callback != nullptr)
            m_callback->OnModifyField(static_cast<int>(listNumber), field);
    }
    QRV_CATCH("CData::OnModifyField()")
}

void CData::OnRemoveField(CMessage& message) {
    // The field is out of the list before the callback runs, so an observer that walks the list no
    // longer meets it but may still read the one it is handed.
    QRV_TRY {
        DWORD listNumber = 0;
        DWORD index = 0;
        message >> listNumber >> index;
        if (listNumber >= static_cast<DWORD>(kFieldListCount))
            return;
        CBaseField* field = FieldGetHead(static_cast<int>(listNumber), static_cast<int>(index));
        if (field == nullptr)
            return;
        m_fields[listNumber].Remove(field);
        std::unique_ptr<CBaseField> removed(field);  // destroyed after the callback, whatever it does
        if (m_callback != nullptr)
            m_callback->OnRemoveField(static_cast<int>(listNumber), field);
    }
    QRV_CATCH("CData::OnRemoveField()")
}

void CData::FieldsToMessage(int listNumber, CKXBuffer& message) {
    // Writes what MessageToFields reads: the count, then the fields in list order. For a list
    // number without a list nothing is written, not even a count of 0.
    QRV_TRY {
        CPointerList<CBaseField>* list = GetFieldVector(listNumber);
        if (list == nullptr)
            return;
        message << list->GetCount();
        for (int i = 0; i < list->GetCount(); ++i)
            list->GetAt(i)->FieldsToMessage(message);
    }
    QRV_CATCH("CData::FieldsToMessage()")
}

void CData::AllFieldsToMessage(CKXBuffer& message) {
    QRV_TRY {
        for (int list = 0; list < kFieldListCount; ++list)
            FieldsToMessage(list, message);
    }
    QRV_CATCH("CData::AllFieldsToMessage()")
}

// ---- transponder translations ----

void CData::OnAddTxTranslations(CMessage& message) {
    // Each entry has the layout of a single add, id first, so the single handler is reused; it
    // stays quiet for the complete data set.
    QRV_TRY {
        const int count = ReadGroupCount(message, CBaseTxTranslation::kMessageMinimumSize);
        for (int i = 0; i < count; ++i)
            OnAddTxTranslation(message);
    }
    QRV_CATCH("CData::OnAddTxTranslations()")
}

void CData::OnAddTxTranslation(CMessage& message) {
    QRV_TRY {
        OnAddKeyed(m_txTranslations, message, ReadTxTranslation,
                   [this](ENotifyKind kind, CBaseTxTranslation* t) { TxTranslationsNotify(kind, t); });
    }
    QRV_CATCH("CData::OnAddTxTranslation()")
}

void CData::OnModifyTxTranslation(CMessage& message) {
    // The transponder number is the key: a modify finds the record by it and cannot change it.
    QRV_TRY {
        OnModifyKeyed(m_txTranslations, message, ReadTxTranslation,
                      [this](ENotifyKind kind, CBaseTxTranslation* t) { TxTranslationsNotify(kind, t); });
    }
    QRV_CATCH("CData::OnModifyTxTranslation()")
}

void CData::OnRemoveTxTranslation(CMessage& message) {
    QRV_TRY {
        OnRemoveKeyed(m_txTranslations, message,
                      [this](ENotifyKind kind, CBaseTxTranslation* t) { TxTranslationsNotify(kind, t); });
    }
    QRV_CATCH("CData::OnRemoveTxTranslation()")
}

// ---- championships ----

void CData::OnAddChampionships(CMessage& message) {
    // The single adds are silent for the complete data set, so the closing All notification tells
    // observers of the new list, even an empty one; it carries no record.
    QRV_TRY {
        const int count = ReadGroupCount(message, CBaseChampionship::kMessageMinimumSize);
        for (int i = 0; i < count; ++i)
            OnAddChampionship(message);
        ChampionshipsNotify(ENotifyKind::All, nullptr);
    }
    QRV_CATCH("CData::OnAddChampionships()")
}

void CData::OnAddChampionship(CMessage& message) {
    QRV_TRY {
        OnAddKeyed(m_championships, message, ReadChampionship,
                   [this](ENotifyKind kind, CBaseChampionship* c) { ChampionshipsNotify(kind, c); });
    }
    QRV_CATCH("CData::OnAddChampionship()")
}

void CData::OnModifyChampionship(CMessage& message) {
    QRV_TRY {
        OnModifyKeyed(m_championships, message, ReadChampionship,
                      [this](ENotifyKind kind, CBaseChampionship* c) { ChampionshipsNotify(kind, c); });
    }
    QRV_CATCH("CData::OnModifyChampionship()")
}

void CData::OnRemoveChampionship(CMessage& message) {
    QRV_TRY {
        OnRemoveKeyed(m_championships, message,
                      [this](ENotifyKind kind, CBaseChampionship* c) { ChampionshipsNotify(kind, c); });
    }
    QRV_CATCH("CData::OnRemoveChampionship()")
}

// ---- edit queues and the synchronisation pass ----

CModifyEvent* CData::EventGetNew(const CBaseEvent* source) {
    // With a source the new event starts from its values, without one from the defaults. The
    // caller fills in the copy before the next Synchronize, which sends and destroys it.
    QRV_TRY {
        return QueueCopy(m_eventEdits.newCopies, source);
    }
    QRV_CATCH("CData::EventGetNew()")
}

CModifyRun* CData::RunGetNew(const CBaseRun* source) {
    QRV_TRY {
        return QueueCopy(m_runEdits.newCopies, source);
    }
    QRV_CATCH("CData::RunGetNew()")
}

CModifyMerge* CData::MergeGetNew(const CBaseMerge* source) {
    QRV_TRY {
        return QueueCopy(m_mergeEdits.newCopies, source);
    }
    QRV_CATCH("CData::MergeGetNew()")
}

CModifyTxTranslation* CData::TxTranslationGetNew() {
    QRV_TRY {
        return QueueCopy(m_txTranslationEdits.newCopies);
    }
    QRV_CATCH("CData::TxTranslationGetNew()")
}

CModifyChampionship* CData::ChampionshipGetNew() {
    QRV_TRY {
        return QueueCopy(m_championshipEdits.newCopies);
    }
    QRV_CATCH("CData::ChampionshipGetNew()")
}

CModifyTrack* CData::TrackGetModify(const CTrack* track) {
    // Each call queues a further copy, taken from the mirrored track and not from a copy queued
    // earlier. Two calls before one Synchronize send two messages, and the second carries none of
    // the first's changes, so changes that belong together go into one copy.
    QRV_TRY {
        if (track == nullptr)
            return nullptr;
        return QueueCopy(m_trackEdits.modifyCopies, track);
    }
    QRV_CATCH("CData::TrackGetModify()")
}

CModifyEvent* CData::EventGetModify(const Cevent* event) {
    QRV_TRY {
        if (event == nullptr)
            return nullptr;
        return QueueCopy(m_eventEdits.modifyCopies, event);
    }
    QRV_CATCH("CData::EventGetModify()")
}

CModifyRun* CData::RunGetModify(const CRun* run) {
    QRV_TRY {
        if (run == nullptr)
            return nullptr;
        return QueueCopy(m_runEdits.modifyCopies, run);
    }
    QRV_CATCH("CData::RunGetModify()")
}

CModifyMerge* CData::MergeGetModify(const CMerge* merge) {
    QRV_TRY {
        if (merge == nullptr)
            return nullptr;
        return QueueCopy(m_mergeEdits.modifyCopies, merge);
    }
    QRV_CATCH("CData::MergeGetModify()")
}

CModifyTxTranslation* CData::TxTranslationGetModify(DWORD id) {
    // Looked up by id, so a translation that has gone since the caller saw it gives null and
    // queues nothing.
    QRV_TRY {
        CBaseTxTranslation* translation = m_txTranslations.Find(id);
        if (translation == nullptr)
            return nullptr;
        return QueueCopy(m_txTranslationEdits.modifyCopies, translation);
    }
    QRV_CATCH("CData::TxTranslationGetModify()")
}

CModifyChampionship* CData::ChampionshipGetModify(DWORD id) {
    QRV_TRY {
        CBaseChampionship* championship = m_championships.Find(id);
        if (championship == nullptr)
            return nullptr;
        return QueueCopy(m_championshipEdits.modifyCopies, championship);
    }
    QRV_CATCH("CData::ChampionshipGetModify()")
}

CModifyField* CData::FieldGetModify(int listNumber, int index) {
    // List number and index are kept with the copy, because FieldsSynchronize needs them to name
    // the field. The returned pointer survives the move into the queue, since only the owning
    // pointer moves.
    QRV_TRY {
        CBaseField* field = FieldGetHead(listNumber, index);
        if (field == nullptr)
            return nullptr;
        SFieldEdit edit;
        edit.listNumber = static_cast<DWORD>(listNumber);
        edit.index = static_cast<DWORD>(index);
        edit.field = std::make_unique<CModifyField>();
        *edit.field = *field;
        m_fieldEdits.push_back(std::move(edit));
        return m_fieldEdits.back().field.get();
    }
    QRV_CATCH("CData::FieldGetModify()")
}

void CData::TxTranslationForwardRemove(DWORD id) {
    // Sent at once and not queued, so it goes out ahead of edits still waiting for Synchronize.
    // The translation stays in the map until a remove message comes in from the server.
    QRV_TRY {
        SendRemove(m_ownerModule, DataMessage::kTxTranslationRemove, id);
    }
    QRV_CATCH("CData::TxTranslationForwardRemove()")
}

void CData::ChampionshipForwardRemove(DWORD id) {
    QRV_TRY {
        SendRemove(m_ownerModule, DataMessage::kChampionshipRemove, id);
    }
    QRV_CATCH("CData::ChampionshipForwardRemove()")
}

void CData::Synchronize() {
    QRV_TRY {
        // Without a server that accepted the connection the messages would go nowhere: the pass
        // is held with every copy and runs when a server accepts (OnConnect).
        if (!m_serverAccepted) {
            // One flag stands for any number of held calls; OnConnect then makes a single pass
            // over all that is queued by that time.
            m_synchronizePending = true;
            return;
        }
        m_synchronizePending = false;
        TracksSynchronize();
        EventsSynchronize();
        RunsSynchronize();
        MergesSynchronize();
        TxTranslationsSynchronize();
        ChampionshipsSynchronize();
        FieldsSynchronize();
    }
    QRV_CATCH("CData::Synchronize()")
}

void CData::TracksSynchronize() {
    // Only modified copies are sent, for no new tracks are queued here. Then each track's own
    // Synchronize runs; ForEach is walking the map meanwhile, so that call must not add or remove
    // tracks.
    QRV_TRY {
        auto write = [](CMessage& message, const CModifyTrack& copy) { copy.TrackToMessage(message); };
        SendCopies(m_ownerModule, DataMessage::kTrackModify, m_trackEdits.modifyCopies, write);
        ForEach(m_tracks, [](CTrack* track) { track->Synchronize(); });
    }
    QRV_CATCH("CData::TracksSynchronize()")
}

void CData::EventsSynchronize() {
    // Copies of the events themselves go out before each held event runs its own Synchronize; runs
    // and merges keep the same order.
    QRV_TRY {
        auto write = [](CMessage& message, const CModifyEvent& copy) { copy.EventToMessage(message); };
        SendEditQueue(m_ownerModule, DataMessage::kEventAdd, DataMessage::kEventModify, m_eventEdits, write);
        ForEach(m_events, [](Cevent* event) { event->Synchronize(); });
    }
    QRV_CATCH("CData::EventsSynchronize()")
}

void CData::RunsSynchronize() {
    QRV_TRY {
        auto write = [](CMessage& message, const CModifyRun& copy) { copy.RunToMessage(message); };
        SendEditQueue(m_ownerModule, DataMessage::kRunAdd, DataMessage::kRunModify, m_runEdits, write);
        ForEach(m_runs, [](CRun* run) { run->Synchronize(); });
    }
    QRV_CATCH("CData::RunsSynchronize()")
}

void CData::MergesSynchronize() {
    QRV_TRY {
        auto write = [](CMessage& message, const CModifyMerge& copy) { copy.MergeToMessage(message); };
        SendEditQueue(m_ownerModule, DataMessage::kMergeAdd, DataMessage::kMergeModify, m_mergeEdits, write);
        ForEach(m_merges, [](CMerge* merge) { merge->Synchronize(); });
    }
    QRV_CATCH("CData::MergesSynchronize()")
}

void CData::TxTranslationsSynchronize() {
    // Removes have no part in this pass, because TxTranslationForwardRemove sends them directly.
    QRV_TRY {
        auto write = [](CMessage& message, const CModifyTxTranslation& copy) {
            copy.TxTranslationToMessage(message);
        };
        SendEditQueue(m_ownerModule, DataMessage::kTxTranslationAdd, DataMessage::kTxTranslationModify,
                      m_txTranslationEdits, write);
    }
    QRV_CATCH("CData::TxTranslationsSynchronize()")
}

void CData::ChampionshipsSynchronize() {
    QRV_TRY {
        auto write = [](CMessage& message, const CModifyChampionship& copy) {
            copy.ChampionshipToMessage(message);
        };
        SendEditQueue(m_ownerModule, DataMessage::kChampionshipAdd, DataMessage::kChampionshipModify,
                      m_championshipEdits, write);
    }
    QRV_CATCH("CData::ChampionshipsSynchronize()")
}

void CData::FieldsSynchronize() {
    // Follows the pattern of SendCopies, written out because each message starts with the list
    // number and index kept beside the copy: send first, then erase, so a failure leaves the
    // unsent edits queued.
    QRV_TRY {
        while (!m_fieldEdits.empty()) {
            const SFieldEdit& edit = m_fieldEdits.front();
            auto message = std::make_unique<CMessage>(DataMessage::kFieldModify, m_ownerModule);
            *message << edit.listNumber << edit.index;
            // The field's values follow the two numbers, the order in which OnModifyField reads
            // them.
            edit.field->FieldsToMessage(*message);
            m_ownerModule->Send(std::move(message));
            m_fieldEdits.erase(m_fieldEdits.begin());
        }
    }
    QRV_CATCH("CData::FieldsSynchronize()")
}
