/*
 * Keeps one track with its timelines, sections and track records in step with incoming messages,
 * and sends local track record edits out. A message handler reads the item's number or id, finds
 * or creates the item, restores sort order and links, and then calls the hook overload that takes
 * the item instead of the message. Track changes are also notified through the data root, record
 * changes through the track's own observers. Under kGetAll items are stored without hooks or
 * notifications. Local edits do not touch the held records: they wait in a queue until Synchronize
 * sends them.
 */
#include "datamodel/Track.h"

#include <algorithm>
#include <functional>

#include "datamodel/Data.h"
#include "kernel/BaseModule.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

namespace {

// A timeline, section or track record under `id`, read from the body that follows the id.
template <class T, class Id, class Read>
std::unique_ptr<T> ReadNew(Id id, CMessage& message, Read read) {
    // The object belongs to this function until the body is read, so an exception from the reader
    // frees it and the track never sees a half-read item.
    auto object = std::make_unique<T>();
    object->SetID(id);
    std::invoke(read, *object, message);
    return object;
}

// A modify is read into a scratch object first, so that a damaged body leaves the held one as
// it was; the held one keeps its id whatever the body says.
template <class T, class Read>
void ReadOver(T& held, CMessage& message, Read read) {
    T incoming;
    std::invoke(read, incoming, message);
    incoming.SetID(held.GetID());
    // Assigning in place keeps the object's address, so pointers to the held item stay valid. The
    // id is put into the scratch object first because the assignment would otherwise carry over
    // whatever id the body left there.
    held = incoming;
}

// A count, then every object in ascending id order, whatever order the track holds them in.
template <class T, class Write>
void WriteByID(CKXBuffer& message, const std::vector<T*>& items, Write write) {
    // Only this copy of the pointers is sorted; the track's own order stays as it is. Items held
    // as 7, 2, 5 go out as the count 3, then 2, 5, 7. An empty list writes just the count 0.
    std::vector<const T*> sorted(items.begin(), items.end());
    std::sort(sorted.begin(), sorted.end(), [](const T* a, const T* b) { return a->GetID() < b->GetID(); });
    message << static_cast<DWORD>(sorted.size());
    for (const T* item : sorted)
        std::invoke(write, *item, message);
}

}  // namespace

// The module may be null: TrackRecordDelete and SendQueue then send nothing.
CTrack::CTrack(CBaseModule* module) : m_module(module) {}

CTrack::~CTrack() = default;

// Tells the data root's track observers about this track. A track without a data root notifies
// nobody.
void CTrack::TracksNotify(ENotifyKind kind) {
    QRV_TRY {
        if (m_data != nullptr)
            m_data->TracksNotify(kind, this);
    }
    QRV_CATCH("CTrack::TracksNotify()")
}

// Picks the handler by message code; other codes are ignored. The item handlers expect the read
// position to stand at the item's number or id, so anything before it must have been read already.
// kGetAll has no case here, so the quiet branches of the add handlers serve direct calls.
void CTrack::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case DataMessage::kTrackModify:
                OnModifyTrack(message);
                break;
            case DataMessage::kTimelineAdd:
                OnAddTimeline(message);
                break;
            case DataMessage::kTimelineModify:
                OnModifyTimeline(message);
                break;
            case DataMessage::kTimelineRemove:
                OnRemoveTimeline(message);
                break;
            case DataMessage::kSectionAdd:
                OnAddSection(message);
                break;
            case DataMessage::kSectionModify:
                OnModifySection(message);
                break;
            case DataMessage::kSectionRemove:
                OnRemoveSection(message);
                break;
            case DataMessage::kTrackRecordAdd:
                OnAddTrackRecord(message);
                break;
            case DataMessage::kTrackRecordModify:
                OnModifyTrackRecord(message);
                break;
            case DataMessage::kTrackRecordRemove:
                OnRemoveTrackRecord(message);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CTrack::ProcessMessage()")
}

// Fills the track from the message and returns whether the addition was announced. Linking waits
// until the whole track is read, so that sections and timelines can be matched whatever order they
// came in. Under kGetAll the result is false, with no hook and no notification.
bool CTrack::OnAddTrack(CMessage& message) {
    QRV_TRY {
        MessageToTrack(message);
        LinkSectionsAndTimelines();
        if (message.GetCode() == DataMessage::kGetAll)
            return false;
        OnAddTrack();
        TracksNotify(ENotifyKind::Add);
        return true;
    }
    QRV_CATCH("CTrack::OnAddTrack()")
}

// Works out the kind from the deleted flag before and after the read, so the old flag must be
// saved first. Not deleted to deleted gives Remove, deleted to not deleted gives Add, and an
// unchanged flag gives Modify, even for a track that stays deleted. The begin hook sees the old
// values, the end hook the new ones.
void CTrack::OnModifyTrack(CMessage& message) {
    QRV_TRY {
        OnBeginModifyTrack();
        const bool wasDeleted = IsDeleted();
        MessageToTrack(message);
        OnEndModifyTrack();
        ENotifyKind kind = ENotifyKind::Modify;
        if (!wasDeleted && IsDeleted())
            kind = ENotifyKind::Remove;
        else if (wasDeleted && !IsDeleted())
            kind = ENotifyKind::Add;
        TracksNotify(kind);
    }
    QRV_CATCH("CTrack::OnModifyTrack()")
}

// ---- timelines ----

void CTrack::ModifyTimeline(CBaseTimeline* timeline, CMessage& message, bool announce) {
    // The begin hook runs before the read and sees the old values; the end hook runs after the
    // sort and sees the new values in their final order.
    QRV_TRY {
        if (announce)
            OnBeginModifyTimeline(timeline);
        ReadOver(*timeline, message, &CBaseTimeline::MessageToTimeLine);
        TimelinesSort();
        if (announce)
            OnEndModifyTimeline(timeline);
    }
    QRV_CATCH("CTrack::ModifyTimeline()")
}

// A number already held is treated as a modify, so a repeated add creates no duplicate and
// pointers to the held timeline stay valid.
void CTrack::OnAddTimeline(CMessage& message) {
    QRV_TRY {
        BYTE number = 0;
        message >> number;
        if (CBaseTimeline* held = TimelineFind(number)) {
            ModifyTimeline(held, message, message.GetCode() != DataMessage::kGetAll);
            return;
        }
        CBaseTimeline* stored =
            TimelineAdd(ReadNew<CBaseTimeline>(number, message, &CBaseTimeline::MessageToTimeLine));
        // Sections that arrived first and end or start here are linked now.
        LinkSectionsAndTimelines();
        if (message.GetCode() != DataMessage::kGetAll)
            OnAddTimeline(stored);
    }
    QRV_CATCH("CTrack::OnAddTimeline()")
}

// A number the track does not hold is ignored and the rest of the message stays unread.
void CTrack::OnModifyTimeline(CMessage& message) {
    QRV_TRY {
        BYTE number = 0;
        message >> number;
        CBaseTimeline* timeline = TimelineFind(number);
        if (timeline == nullptr)
            return;
        ModifyTimeline(timeline, message, true);
    }
    QRV_CATCH("CTrack::OnModifyTimeline()")
}

// The hook runs before the removal, while the timeline is still in the track and its section links
// are intact.
void CTrack::OnRemoveTimeline(CMessage& message) {
    QRV_TRY {
        BYTE number = 0;
        message >> number;
        CBaseTimeline* timeline = TimelineFind(number);
        if (timeline == nullptr)
            return;
        OnRemoveTimeline(timeline);
        TimelineRemove(number);  // clears every section link to it first
    }
    QRV_CATCH("CTrack::OnRemoveTimeline()")
}

// ---- sections ----

void CTrack::ModifySection(CBaseSection* section, CMessage& message, bool announce) {
    // Sorting and relinking come before the end hook, so the hook finds the section in its new
    // place and with its new timelines.
    QRV_TRY {
        if (announce)
            OnBeginModifySection(section);
        ReadOver(*section, message, &CBaseSection::MessageToSection);
        SectionsSort();
        // A new end moves the section to the list of its new end timeline.
        LinkSectionAndTimelines(section);
        if (announce)
            OnEndModifySection(section);
    }
    QRV_CATCH("CTrack::ModifySection()")
}

// Links only the new section, to timelines already present. If one of its timelines arrives later,
// OnAddTimeline makes that link. A number already held becomes a modify.
void CTrack::OnAddSection(CMessage& message) {
    QRV_TRY {
        BYTE number = 0;
        message >> number;
        if (CBaseSection* held = SectionFind(number)) {
            ModifySection(held, message, message.GetCode() != DataMessage::kGetAll);
            return;
        }
        CBaseSection* stored =
            SectionAdd(ReadNew<CBaseSection>(number, message, &CBaseSection::MessageToSection));
        LinkSectionAndTimelines(stored);
        if (message.GetCode() != DataMessage::kGetAll)
            OnAddSection(stored);
    }
    QRV_CATCH("CTrack::OnAddSection()")
}

void CTrack::OnModifySection(CMessage& message) {
    QRV_TRY {
        BYTE number = 0;
        message >> number;
        CBaseSection* section = SectionFind(number);
        if (section == nullptr)
            return;
        ModifySection(section, message, true);
    }
    QRV_CATCH("CTrack::OnModifySection()")
}

// As with timelines, the hook comes first and an unknown number is ignored.
void CTrack::OnRemoveSection(CMessage& message) {
    QRV_TRY {
        BYTE number = 0;
        message >> number;
        CBaseSection* section = SectionFind(number);
        if (section == nullptr)
            return;
        OnRemoveSection(section);
        SectionRemove(number);  // leaves every timeline's list of ending sections first
    }
    QRV_CATCH("CTrack::OnRemoveSection()")
}

// ---- track records ----

void CTrack::ModifyTrackRecord(CBaseTrackRecord* record, CMessage& message, bool announce) {
    // A quiet change still sorts the list, but ends there. Otherwise the track's own end hook runs
    // before the outside observers hear of the change.
    QRV_TRY {
        if (announce)
            OnBeginModifyTrackRecord(record);
        ReadOver(*record, message, &CBaseTrackRecord::MessageToTrackRecord);
        TrackRecordsSort();
        if (!announce)
            return;
        OnEndModifyTrackRecord(record);
        TrackRecordsNotify(ENotifyKind::Modify, record);
    }
    QRV_CATCH("CTrack::ModifyTrackRecord()")
}

// Records are keyed by a DWORD id, where timelines and sections use a single byte. An id already
// held becomes a modify, announced as Modify rather than Add.
void CTrack::OnAddTrackRecord(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        if (CBaseTrackRecord* held = TrackRecordFind(id)) {
            ModifyTrackRecord(held, message, message.GetCode() != DataMessage::kGetAll);
            return;
        }
        CBaseTrackRecord* stored =
            TrackRecordAdd(ReadNew<CBaseTrackRecord>(id, message, &CBaseTrackRecord::MessageToTrackRecord));
        if (message.GetCode() == DataMessage::kGetAll)
            return;
        OnAddTrackRecord(stored);
        TrackRecordsNotify(ENotifyKind::Add, stored);
    }
    QRV_CATCH("CTrack::OnAddTrackRecord()")
}

void CTrack::OnModifyTrackRecord(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CBaseTrackRecord* record = TrackRecordFind(id);
        if (record == nullptr)
            return;
        ModifyTrackRecord(record, message, true);
    }
    QRV_CATCH("CTrack::OnModifyTrackRecord()")
}

void CTrack::OnRemoveTrackRecord(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CBaseTrackRecord* record = TrackRecordFind(id);
        if (record == nullptr)
            return;
        OnRemoveTrackRecord(record);
        // The removal is the server's: it is applied even when an observer fails.
        std::exception_ptr failure;
        try {
            // Observers are called while the record is still held, so they can read it during the
            // call.
            TrackRecordsNotify(ENotifyKind::Remove, record);
        } catch (...) {
            // The exception is kept until the record is gone and then rethrown, so the caller
            // still learns of the failure.
            failure = std::current_exception();
        }
        TrackRecordRemove(id);
        if (failure)
            std::rethrow_exception(failure);
    }
    QRV_CATCH("CTrack::OnRemoveTrackRecord()")
}

// ---- edits ----

CModifyTrackRecord* CTrack::TrackRecordGetNew() {
    // Queues a new edit and returns it to be filled in. What it holds when Synchronize runs is
    // what gets sent.
    QRV_TRY {
        return m_trackRecordEdits.AddNew(nullptr);
    }
    QRV_CATCH("CTrack::TrackRecordGetNew()")
}

// Queues an edit for an existing record. The held record itself changes only when a modify message
// for it comes in.
CModifyTrackRecord* CTrack::TrackRecordGetModify(const CBaseTrackRecord* record) {
    QRV_TRY {
        return m_trackRecordEdits.AddModify(record);
    }
    QRV_CATCH("CTrack::TrackRecordGetModify()")
}

// Sends the request at once, ahead of edits still queued. The message carries the track id and
// then the record id: 12, 5 for record 5 of track 12. The local record stays until a remove
// message arrives.
void CTrack::TrackRecordDelete(const CBaseTrackRecord* record) {
    QRV_TRY {
        if (record == nullptr || m_module == nullptr)
            return;
        auto message = std::make_unique<CMessage>(DataMessage::kTrackRecordRemove, m_module);
        *message << GetID() << record->GetID();
        m_module->Send(std::move(message));
    }
    QRV_CATCH("CTrack::TrackRecordDelete()")
}

void CTrack::SendQueue(WORD code, const Queue& queue) {
    QRV_TRY {
        if (m_module == nullptr)
            return;
        for (const auto& copy : queue) {
            // Each edit needs its own message, because Send takes over the one it is given.
            auto message = std::make_unique<CMessage>(code, m_module);
            *message << GetID();
            copy->TrackRecordMessage(*message);
            m_module->Send(std::move(message));
        }
    }
    QRV_CATCH("CTrack::SendQueue()")
}

// New records go out before modifications. The queues are cleared last, so an exception while
// sending leaves the edits queued.
void CTrack::Synchronize() {
    QRV_TRY {
        SendQueue(DataMessage::kTrackRecordAdd, m_trackRecordEdits.GetNew());
        SendQueue(DataMessage::kTrackRecordModify, m_trackRecordEdits.GetModify());
        m_trackRecordEdits.Clear();
    }
    QRV_CATCH("CTrack::Synchronize()")
}

// ---- writers ----

void CTrack::TimelinesToMessage(CKXBuffer& message) const {
    // This and the two writers below go through WriteByID, so their output does not depend on the
    // sort order the track uses.
    QRV_TRY {
        WriteByID(message, GetTimelines().GetItems(), &CBaseTimeline::TimeLineToMessage);
    }
    QRV_CATCH("CTrack::TimelinesToMessage()")
}

void CTrack::SectionsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        WriteByID(message, GetSections().GetItems(), &CBaseSection::SectionToMessage);
    }
    QRV_CATCH("CTrack::SectionsToMessage()")
}

void CTrack::TrackRecordsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        WriteByID(message, GetTrackRecords().GetItems(), &CBaseTrackRecord::TrackRecordMessage);
    }
    QRV_CATCH("CTrack::TrackRecordsToMessage()")
}
