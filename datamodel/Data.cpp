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
#include "datamodel/RecordIO.h"
#include "datamodel/Track.h"
#include "kernel/BaseModule.h"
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

DWORD LocalAddress() {
    CPackage* package = CPackage::GetProgramPackage();
    return package == nullptr ? 0 : package->GetLocalAddress();
}

// FIXME: the live run and merge take these over; until then a run or merge of the complete
// data set is read in full, with every part, and dropped.
void SkipRun(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CBaseRun run;
        run.MessageToRun(message);
        int ranges = ReadGroupCount(message, CBaseRange::kMessageSize);
        for (int i = 0; i < ranges; ++i) {
            CBaseRange range;
            range.MessageToRange(message);
        }
        CCompetitorContainer competitors(nullptr, nullptr);
        competitors.ProcessMessage(message);
        int announcements = ReadGroupCount(message, CBaseAnnouncement::kMessageMinimumSize);
        CAnnouncementContainer container(nullptr, nullptr);
        for (int i = 0; i < announcements; ++i)
            container.ProcessMessage(message);
    }
    QRV_CATCH("SkipRun()")
}

void SkipMerge(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CBaseMerge merge;
        merge.MessageToMerge(message);
        int rows = ReadGroupCount(message, CBaseMergeRow::kMessageMinimumSize);
        for (int i = 0; i < rows; ++i) {
            DWORD rowId = 0;
            message >> rowId;
            CBaseMergeRow row;
            row.MessageToMergeRow(message);
        }
        int announcements = ReadGroupCount(message, CBaseAnnouncement::kMessageMinimumSize);
        CAnnouncementContainer container(nullptr, nullptr);
        for (int i = 0; i < announcements; ++i)
            container.ProcessMessage(message);
    }
    QRV_CATCH("SkipMerge()")
}

}  // namespace

CDataCallback::~CDataCallback() = default;

CData::CData(CBaseModule* ownerModule, CDataCallback* callback)
    : m_ownerModule(ownerModule), m_callback(callback) {}

CData::~CData() {
    try {
        Clear();
    } catch (CQRVException* e) {
        // A destructor cannot pass an error on; the base part frees what is left.
        delete e;
    } catch (...) {
    }
}

// ---- connection ----

void CData::OnInitialize(WORD serverModuleType, int connectParameter) {
    QRV_TRY {
        m_serverModuleType = serverModuleType;
        m_connectParameter = connectParameter;
        m_ownerModule->EnableWaiting(1);
    }
    QRV_CATCH("CData::OnInitialize()")
}

void CData::SendConnect() {
    QRV_TRY {
        auto message = std::make_unique<CMessage>(DataMessage::kConnect, m_ownerModule);
        *message << m_connectParameter;
        m_ownerModule->Send(std::move(message));
    }
    QRV_CATCH("CData::SendConnect()")
}

void CData::OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int appeared) {
    QRV_TRY {
        if (moduleType != m_serverModuleType)
            return;
        const DWORD connected = m_ownerModule->GetConnectedComputer();
        const bool isConnected = connected != kNoModuleComputer;
        const DWORD local = LocalAddress();
        // While a server is connected only the local computer and the connected one count: a
        // third computer's server is no better, but the connected one's vanishing must be seen.
        if (isConnected && computerAddress != local && computerAddress != connected)
            return;
        if (appeared == 0) {
            if (isConnected && computerAddress == connected)
                OnDisconnect(1);
            return;
        }
        if (isConnected) {
            if (computerAddress == connected)
                return;
            // The new server is the local one and the connected one is remote: leave it.
            m_ownerModule->Send(DataMessage::kDisconnect);
            OnDisconnect(0);
        }
        m_ownerModule->SetConnected(m_serverModuleType, processId, computerAddress);
        SendConnect();
    }
    QRV_CATCH("CData::OnModifyModule()")
}

void CData::OnConnect() {
    QRV_TRY {
        m_ownerModule->EnableWaiting(0);
        if (m_callback != nullptr)
            m_callback->OnConnect();
        m_ownerModule->Send(DataMessage::kGetAll);
    }
    QRV_CATCH("CData::OnConnect()")
}

void CData::OnDisconnect(int requery) {
    QRV_TRY {
        if (m_callback != nullptr)
            m_callback->OnDisconnect();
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
            // FIXME: runs (66-69, active run re-evaluated), announcements (70-72), merges (82-85)
            // and passings (112-114) come with the live run and merge; until then they have no
            // effect, like every code not listed here.
            case DataMessage::kCompetitorsAdd:
            case DataMessage::kCompetitorsModify:
            case DataMessage::kCompetitorsRemove:
                ProcessCompetitorMessage(message);
                break;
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
            default:
                break;
        }
    }
    QRV_CATCH("CData::ProcessDataManagerMessage()")
}

void CData::ProcessTrackMessage(CMessage& message) {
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
    QRV_TRY {
        DWORD ownerId = 0;
        message >> ownerId;
        if ((ownerId & 0x80000000) != 0) {
            if (Cevent* event = m_events.Find(ownerId))
                event->ProcessMessage(message);
        }
        // FIXME: an owner id with bit 30 names a run and goes to the live run; a merge (bit 29)
        // takes no competitor messages.
    }
    QRV_CATCH("CData::ProcessCompetitorMessage()")
}

// ---- the complete data set and the group messages ----

void CData::OnGetAllData(CMessage& message, CLiveObjectFactory& factory) {
    QRV_TRY {
        MessageToAllFields(message);
        OnGetAllTracks(message, factory);
        OnGetAllEvents(message, factory);
        OnGetAllRuns(message);
        OnGetAllMerges(message);
        OnAddTxTranslations(message);
        OnAddChampionships(message);
        if (m_callback != nullptr)
            m_callback->OnAllData();
    }
    QRV_CATCH("CData::OnGetAllData()")
}

void CData::OnGetAllTracks(CMessage& message, CLiveObjectFactory& factory) {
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
            OnAddCompetitors(event, message);
        }
        if (m_callback != nullptr)
            m_callback->OnAllEvents();
    }
    QRV_CATCH("CData::OnGetAllEvents()")
}

void CData::OnGetAllRuns(CMessage& message) {
    QRV_TRY {
        const int count = ReadGroupCount(message, kRunEntryMinimumSize);
        for (int i = 0; i < count; ++i)
            SkipRun(message);
        if (m_callback != nullptr)
            m_callback->OnAllRuns();
    }
    QRV_CATCH("CData::OnGetAllRuns()")
}

void CData::OnGetAllMerges(CMessage& message) {
    QRV_TRY {
        const int count = ReadGroupCount(message, kMergeEntryMinimumSize);
        for (int i = 0; i < count; ++i)
            SkipMerge(message);
        if (m_callback != nullptr)
            m_callback->OnAllMerges();
    }
    QRV_CATCH("CData::OnGetAllMerges()")
}

void CData::StoreTrack(DWORD id, std::unique_ptr<CTrack> track, bool announce) {
    QRV_TRY {
        std::unique_ptr<CTrack> displaced = m_tracks.Put(id, std::move(track));
        if (!displaced)
            return;
        if (m_defaultTrack == displaced.get())
            m_defaultTrack = nullptr;
        // FIXME: runs and merges that point at the displaced track look their track up again.
        if (announce)
            TracksNotify(kNotifyRemove, displaced.get());
    }
    QRV_CATCH("CData::StoreTrack()")
}

void CData::StoreEvent(DWORD id, std::unique_ptr<Cevent> event, bool announce) {
    QRV_TRY {
        std::unique_ptr<Cevent> displaced = m_events.Put(id, std::move(event));
        if (!displaced)
            return;
        // FIXME: runs and merges that point at the displaced event look their event up again.
        if (announce)
            EventsNotify(kNotifyRemove, displaced.get());
    }
    QRV_CATCH("CData::StoreEvent()")
}

CTrack* CData::OnAddTrack(std::unique_ptr<CTrack> track, CMessage& message) {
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
        added->OnAddTrack(message);
        if (added->GetName() == kDefaultTrackName)
            m_defaultTrack = added;
        return added;
    }
    QRV_CATCH("CTrackList::OnAddTrack()")
}

Cevent* CData::OnAddEvent(std::unique_ptr<Cevent> event, CMessage& message) {
    QRV_TRY {
        if (event == nullptr)
            ThrowQRVException("no event object");
        Cevent* added = event.get();
        if (m_callback != nullptr)
            m_callback->OnInitializeEvent(added);
        DWORD id = 0;
        message >> id;
        added->SetID(id);
        added->SetData(this);
        StoreEvent(id, std::move(event), message.GetCode() != DataMessage::kGetAll);
        added->OnAddEvent(message);
        return added;
    }
    QRV_CATCH("CData::OnAddEvent()")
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
    QRV_TRY {
        event->ProcessMessage(message);
    }
    QRV_CATCH("CData::OnAddCompetitors()")
}

void CData::DeleteAllTracks() {
    QRV_TRY {
        m_defaultTrack = nullptr;
        // FIXME: runs and merges that point at a track look their track up again.
        m_tracks.Clear();
    }
    QRV_CATCH("CData::DeleteAllTracks()")
}

void CData::DeleteAllEvents() {
    QRV_TRY {
        // FIXME: runs and merges that point at an event look their event up again.
        m_events.Clear();
    }
    QRV_CATCH("CData::DeleteAllEvents()")
}

void CData::Clear() {
    QRV_TRY {
        DeleteAllTracks();
        DeleteAllEvents();
        // FIXME: runs and merges (DeleteAllRuns, DeleteAllMerges), and the default and active run.
        for (int list = 0; list < kFieldListCount; ++list)
            FieldsClear(list);
        m_txTranslations.Clear();
        m_championships.Clear();
    }
    QRV_CATCH("CData::Clear()")
}

// ---- custom fields ----

void CData::MessageToAllFields(CMessage& message) {
    QRV_TRY {
        for (int list = 0; list < kFieldListCount; ++list)
            MessageToFields(list, message);
    }
    QRV_CATCH("CData::MessageToAllFields()")
}

void CData::MessageToFields(int listNumber, CMessage& message) {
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
            m_fields[listNumber].Add(field.get());
            field.release();
        }
    }
    QRV_CATCH("CData::MessageToFields()")
}

void CData::OnAddField(CMessage& message) {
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
    QRV_TRY {
        const int count = ReadGroupCount(message, CBaseTxTranslation::kMessageMinimumSize);
        for (int i = 0; i < count; ++i)
            OnAddTxTranslation(message);
    }
    QRV_CATCH("CData::OnAddTxTranslations()")
}

void CData::OnAddTxTranslation(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        auto translation = std::make_unique<CBaseTxTranslation>();
        translation->SetTransponder(id);
        translation->MessageToTxTranslation(message);
        CBaseTxTranslation* added = translation.get();
        const bool announce = message.GetCode() != DataMessage::kGetAll;
        std::unique_ptr<CBaseTxTranslation> displaced = m_txTranslations.Put(id, std::move(translation));
        if (displaced && announce)
            TxTranslationsNotify(kNotifyRemove, displaced.get());
        displaced.reset();
        if (announce)
            TxTranslationsNotify(kNotifyAdd, added);
    }
    QRV_CATCH("CData::OnAddTxTranslation()")
}

void CData::OnModifyTxTranslation(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CBaseTxTranslation* translation = m_txTranslations.Find(id);
        if (translation == nullptr)
            return;
        CBaseTxTranslation incoming;
        incoming.MessageToTxTranslation(message);
        incoming.SetTransponder(id);
        *translation = incoming;
        TxTranslationsNotify(kNotifyModify, translation);
    }
    QRV_CATCH("CData::OnModifyTxTranslation()")
}

void CData::OnRemoveTxTranslation(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        // Out of the map before observers hear of it, destroyed after them.
        std::unique_ptr<CBaseTxTranslation> removed = m_txTranslations.Take(id);
        if (removed)
            TxTranslationsNotify(kNotifyRemove, removed.get());
    }
    QRV_CATCH("CData::OnRemoveTxTranslation()")
}

// ---- championships ----

void CData::OnAddChampionships(CMessage& message) {
    QRV_TRY {
        const int count = ReadGroupCount(message, CBaseChampionship::kMessageMinimumSize);
        for (int i = 0; i < count; ++i)
            OnAddChampionship(message);
        ChampionshipsNotify(kNotifyAll, nullptr);
    }
    QRV_CATCH("CData::OnAddChampionships()")
}

void CData::OnAddChampionship(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        auto championship = std::make_unique<CBaseChampionship>();
        championship->SetID(id);
        championship->MessageToChampionship(message);
        CBaseChampionship* added = championship.get();
        const bool announce = message.GetCode() != DataMessage::kGetAll;
        std::unique_ptr<CBaseChampionship> displaced = m_championships.Put(id, std::move(championship));
        if (displaced && announce)
            ChampionshipsNotify(kNotifyRemove, displaced.get());
        displaced.reset();
        if (announce)
            ChampionshipsNotify(kNotifyAdd, added);
    }
    QRV_CATCH("CData::OnAddChampionship()")
}

void CData::OnModifyChampionship(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CBaseChampionship* championship = m_championships.Find(id);
        if (championship == nullptr)
            return;
        CBaseChampionship incoming;
        incoming.MessageToChampionship(message);
        incoming.SetID(id);
        *championship = incoming;
        ChampionshipsNotify(kNotifyModify, championship);
    }
    QRV_CATCH("CData::OnModifyChampionship()")
}

void CData::OnRemoveChampionship(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        std::unique_ptr<CBaseChampionship> removed = m_championships.Take(id);
        if (removed)
            ChampionshipsNotify(kNotifyRemove, removed.get());
    }
    QRV_CATCH("CData::OnRemoveChampionship()")
}
