/*
 * Reads and writes a stored track with its timelines, sections and track records, and applies the
 * data messages that change them. A handler decodes a message into a separate object first, stores
 * the result through the base class and then broadcasts it. The file reader goes through the same
 * methods that store an element, but sends nothing, so the next ids advance alike on both paths.
 * Timelines need extra care: the lookup map and the two start/finish pointers refer to elements
 * the base owns, so they are brought up to date whenever timelines are added, modified or removed.
 */
#include "server/datamanager/DMTrack.h"

#include <algorithm>

#include "datamodel/RecordIO.h"
#include "kernel/Format.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "server/datamanager/DMFileVersions.h"
#include "server/datamanager/DMServices.h"

namespace {

// Held in 64 bits to match the counter of the next id. Storing a record with id 0xFFFFFFFF moves
// that counter to 0x100000000, which still compares as used up; in 32 bits it would become 0 and
// the next add would land on the first record. The last id handed out is 0xFFFFFFFE.
constexpr UINT64 kTrackRecordIDsUsedUp = 0xFFFFFFFFu;

// The elements of a member list as their stored kind, in ascending id order.
template <class T, class Base>
std::vector<T*> ByID(const TTrackMemberList<Base>& list) {
    // A separate list of pointers, so a caller can remove elements from the track while walking
    // it, as RemoveAllTimelines does. The track still owns the elements. The cast below is
    // unchecked and relies on the track holding nothing but elements of kind T.
    std::vector<T*> items;
    items.reserve(list.GetItems().size());
    for (Base* item : list.GetItems())
        items.push_back(static_cast<T*>(item));
    // The base list is sorted again by the base after a modify and is not relied on to be in id
    // order. Write, the list messages and the lookup rebuild need ascending ids, so the order is
    // made here.
    std::sort(items.begin(), items.end(), [](const T* a, const T* b) { return a->GetID() < b->GetID(); });
    return items;
}

}  // namespace

// ---- timeline ----

CDMTimeline::CDMTimeline() = default;

CDMTimeline::~CDMTimeline() = default;

// The id is read here and the rest by MessageToTimeLine, because the message handlers take the id
// off the message themselves before they call that same decoder. Write has no such split:
// TimeLineToMessage puts out the id too.
void CDMTimeline::Read(CKXBuffer& buffer, DWORD version) {
    QRV_TRY {
        if (version < kVersion30) {
            Read_pre30(buffer);
            return;
        }
        BYTE id = 0;
        buffer >> id;
        SetID(id);
        MessageToTimeLine(buffer);
    }
    QRV_CATCH("CDMTimeline::Read()")
}

void CDMTimeline::Write(CKXBuffer& buffer) const {
    QRV_TRY {
        TimeLineToMessage(buffer);
    }
    QRV_CATCH("CDMTimeline::Write()")
}

// ---- section ----

CDMSection::CDMSection() = default;

CDMSection::~CDMSection() = default;

// Split like the timeline's: MessageToSection starts after the id, while SectionToMessage writes
// the id as well.
void CDMSection::Read(CKXBuffer& buffer) {
    QRV_TRY {
        BYTE id = 0;
        buffer >> id;
        SetID(id);
        MessageToSection(buffer);
    }
    QRV_CATCH("CDMSection::Read()")
}

void CDMSection::Write(CKXBuffer& buffer) const {
    QRV_TRY {
        SectionToMessage(buffer);
    }
    QRV_CATCH("CDMSection::Write()")
}

// ---- track record ----

CDMTrackRecord::CDMTrackRecord() = default;

CDMTrackRecord::~CDMTrackRecord() = default;

// The id takes four bytes here, against one for timelines and sections.
void CDMTrackRecord::Read(CKXBuffer& buffer) {
    QRV_TRY {
        buffer >> m_id;
        MessageToTrackRecord(buffer);
    }
    QRV_CATCH("CDMTrackRecord::Read()")
}

void CDMTrackRecord::Write(CKXBuffer& buffer) const {
    QRV_TRY {
        TrackRecordMessage(buffer);
    }
    QRV_CATCH("CDMTrackRecord::Write()")
}

// ---- track: file ----

CDMTrack::CDMTrack(CDMServices* dataManager) : m_dataManager(dataManager) {}

CDMTrack::~CDMTrack() {
    // The base deletes the elements; nothing may point at them by then.
    m_lookup.clear();
    m_startFinish = nullptr;
    m_pitStartFinish = nullptr;
}

// Nothing in the record names a field, so the order of the reads must match Write exactly.
// Elements are stored as they are read: when a later one is damaged and throws, the earlier ones
// are already in the track, which is then only partly filled.
int CDMTrack::Read(CKXBuffer& buffer, DWORD version, DWORD fieldCount) {
    QRV_TRY {
        if (version < kVersion20) {
            // The older reader takes the whole record, so none of the steps below, the photocell
            // scaling included, runs for such a file.
            Read_pre20(buffer, version, fieldCount);
            return 0;
        }
        WORD reserved = 0;
        buffer >> m_id >> m_timeStamp >> m_flags >> m_name >> m_venue >> m_length >> m_spareValue >>
            m_photocellSeparation >> m_photocellTimeout >> reserved >> reserved >> m_decimals >> m_spareWord;
        RecordReadTexts(buffer, m_additional);
        CheckFields(fieldCount);

        DWORD count = RecordReadCountDword(buffer, version < kVersion30 ? CDMTimeline::kDiskMinimumSize_pre30
                                                                        : CDMTimeline::kDiskMinimumSize);
        for (DWORD i = 0; i < count; ++i) {
            // Timelines are added without a broadcast, and the lookup is rebuilt once after the
            // loop rather than for each of them. The start/finish check does run for each, so of
            // several main track lap counters in a file the last one read is kept.
            auto timeline = std::make_unique<CDMTimeline>();
            timeline->Read(buffer, version);
            AddTimelineToVector(std::move(timeline));
        }
        UpdateTimelineLookup();

        count = RecordReadCountDword(buffer, CDMSection::kDiskMinimumSize);
        for (DWORD i = 0; i < count; ++i) {
            // The id from the file is kept, and AddSectionToVector moves the next id past it: with
            // sections 0, 2 and 5 in the file, the next new section gets 6.
            auto section = std::make_unique<CDMSection>();
            section->Read(buffer);
            AddSectionToVector(std::move(section));
        }

        count = RecordReadCountDword(buffer, CDMTrackRecord::kDiskMinimumSize);
        for (DWORD i = 0; i < count; ++i) {
            auto record = std::make_unique<CDMTrackRecord>();
            // Read completes before the record is added, so a damaged one throws without being
            // stored.
            record->Read(buffer);
            AddTrackRecordToVector(std::move(record));
        }

        // Older files kept the photocell settings ten times larger.
        if (version < kVersion30) {
            // A stored 4000 becomes 400. The division drops the remainder, so 4005 gives 400 as
            // well. The limits are not applied here; that is left to CheckPhotocellSettings.
            m_photocellSeparation /= 10;
            m_photocellTimeout /= 10;
        }
        return 0;
    }
    QRV_CATCH("CDMTrack::Read()")
}

void CDMTrack::Write(CKXBuffer& buffer) const {
    // Each count comes from the same sorted list that is then written, so count and elements
    // agree. The ascending order also fixes the order in which Read runs the start/finish check.
    QRV_TRY {
        const WORD reserved = 0;
        buffer << m_id << m_timeStamp << m_flags << m_name << m_venue << m_length << m_spareValue
               << m_photocellSeparation << m_photocellTimeout << reserved << reserved << m_decimals
               << m_spareWord;
        RecordWriteTexts(buffer, m_additional);
        const std::vector<CDMTimeline*> timelines = GetTimelinesByID();
        buffer << static_cast<DWORD>(timelines.size());
        for (const CDMTimeline* timeline : timelines)
            timeline->Write(buffer);
        const std::vector<CDMSection*> sections = GetSectionsByID();
        buffer << static_cast<DWORD>(sections.size());
        for (const CDMSection* section : sections)
            section->Write(buffer);
        const std::vector<CDMTrackRecord*> records = GetTrackRecordsByID();
        buffer << static_cast<DWORD>(records.size());
        for (const CDMTrackRecord* record : records)
            record->Write(buffer);
    }
    QRV_CATCH("CDMTrack::Write()")
}

// ---- track: custom fields and photocell ----

void CDMTrack::CheckFields(DWORD fieldCount) {
    // With 3 values held, a count of 5 appends two empty texts, and a count of 2 drops the third
    // value for good.
    QRV_TRY {
        m_additional.resize(fieldCount);
    }
    QRV_CATCH("CDMTrack::CheckFields()")
}

void CDMTrack::AddField(const std::string& value) {
    // Values are matched to fields by position, so this suits a field added at the end of the
    // track field list.
    QRV_TRY {
        m_additional.push_back(value);
    }
    QRV_CATCH("CDMTrack::AddField()")
}

void CDMTrack::RemoveField(DWORD index) {
    // An index at or past the end changes nothing, which covers a track that holds fewer values
    // than there are fields.
    QRV_TRY {
        if (index < m_additional.size())
            m_additional.erase(m_additional.begin() + index);
    }
    QRV_CATCH("CDMTrack::RemoveField()")
}

void CDMTrack::CheckPhotocellSettings() {
    QRV_TRY {
        if (m_photocellTimeout != 0) {
            // A value beyond either limit goes to 400, not to the nearer limit: 12000 becomes 400,
            // not 10000.
            if (m_photocellTimeout < 400 || m_photocellTimeout > 10000)
                m_photocellTimeout = 400;
            // Runs after the range check, so a timeout just set to 400 can still be raised:
            // timeout 300 with separation 500 becomes 400 first and then 500. A timeout of 0 means
            // off and skips both steps.
            if (m_photocellTimeout < m_photocellSeparation)
                m_photocellTimeout = m_photocellSeparation;
        }
        if (m_photocellSeparation < 20 || m_photocellSeparation > 1000)
            m_photocellSeparation = 20;
    }
    QRV_CATCH("CDMTrack::CheckPhotocellSettings()")
}

// ---- track: messages ----

void CDMTrack::Broadcast(WORD code, const std::function<void(CKXBuffer&)>& body) const {
    // Without services the change itself has already been made by the caller; just the message is
    // left out, and body is never called.
    if (m_dataManager == nullptr)
        return;
    CMessage message(code, 0, 0, 0);
    message << m_id;
    // Called before this method returns and not kept, so the callers' lambdas may capture their
    // locals by reference.
    body(message);
    m_dataManager->BroadcastMessage(message);
}

void CDMTrack::Log(const std::string& text) const {
    if (m_dataManager != nullptr)
        m_dataManager->WriteLog(text);
}

void CDMTrack::ProcessMessage(CMessage& message) {
    // Each handler takes the element id from the message itself, as its width differs: one byte
    // for timelines and sections, a DWORD for track records. Reading the wrong width would shift
    // every field after it.
    QRV_TRY {
        switch (message.GetCode()) {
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
    QRV_CATCH("CDMTrack::ProcessMessage()")
}

// ---- timelines ----

void CDMTrack::OnAddTimeline(CMessage& message) {
    // The sender's id is read only to move past it; the track chooses the id. The message is
    // decoded before an id is used, so a damaged one throws without using one up.
    QRV_TRY {
        BYTE ignored = 0;
        message >> ignored;
        auto timeline = std::make_unique<CDMTimeline>();
        timeline->MessageToTimeLine(message);
        if (m_nextTimelineId >= kSmallIDsUsedUp) {
            // Reached once id 254 has been stored, even if lower ids were freed since: the next id
            // never goes down, so a removed timeline's id is not given to another.
            Log("Track " + std::to_string(m_id) + ": timeline not added, every timeline id is in use.");
            return;
        }
        timeline->SetID(static_cast<BYTE>(m_nextTimelineId));
        const DWORD count = static_cast<DWORD>(GetTimelines().GetCount());
        if (timeline->GetTrackOrder() > count)
            timeline->SetTrackOrder(static_cast<BYTE>(count - 1));
        AddNewTimeline(std::move(timeline));
    }
    QRV_CATCH("CDMTrack::OnAddTimeline()")
}

std::unique_ptr<CDMTimeline> CDMTrack::GetNewTimeline() const {
    QRV_TRY {
        return std::make_unique<CDMTimeline>();
    }
    QRV_CATCH("CDMTrack::GetNewTimeline()")
}

CDMTimeline* CDMTrack::AddNewTimeline(std::unique_ptr<CDMTimeline> timeline) {
    // The timeline must carry its final id before this call, since it is stored under that id. The
    // lookup is rebuilt before the broadcast, so whoever reacts to the message finds the new
    // timeline. A null timeline gives null and no message.
    QRV_TRY {
        CDMTimeline* stored = AddTimelineToVector(std::move(timeline));
        if (stored == nullptr)
            return nullptr;
        UpdateTimelineLookup();
        Broadcast(DataMessage::kTimelineAdd, [&](CKXBuffer& body) { stored->TimeLineToMessage(body); });
        return stored;
    }
    QRV_CATCH("CDMTrack::AddNewTimeline()")
}

CDMTimeline* CDMTrack::AddTimelineToVector(std::unique_ptr<CDMTimeline> timeline) {
    // The id is taken before the move, after which the pointer is empty. Code that goes on must
    // use the returned pointer, as the stored object need not be the one passed in. The lookup is
    // not touched here; the caller rebuilds it with UpdateTimelineLookup, once for a whole batch
    // if it likes.
    QRV_TRY {
        if (timeline == nullptr)
            return nullptr;
        const BYTE id = timeline->GetID();
        auto* stored = static_cast<CDMTimeline*>(CBaseTrack::TimelineAdd(std::move(timeline)));
        if (id >= m_nextTimelineId)
            m_nextTimelineId = static_cast<DWORD>(id) + 1;
        CheckSFTimelines(stored);
        return stored;
    }
    QRV_CATCH("CDMTrack::AddTimelineToVector()")
}

void CDMTrack::OnModifyTimeline(CMessage& message) {
    // The id is consumed here, which leaves the message where MessageToTimeLine expects it.
    QRV_TRY {
        BYTE id = 0;
        message >> id;
        CDMTimeline* timeline = FindTimeline(id);
        if (timeline == nullptr)
            return;
        ModifyTimeline(*timeline, message);
    }
    QRV_CATCH("CDMTrack::OnModifyTimeline()")
}

void CDMTrack::ModifyTimeline(CDMTimeline& timeline, CMessage& message) {
    // The new values are assigned into the stored object, so its address stays the same and
    // pointers to it remain valid. What was derived from the old values is then redone: the list
    // order, the lookup, as decoder or loop may have changed, and the start/finish role, as the
    // flags may have.
    QRV_TRY {
        // Read into a copy first: a damaged message must not leave the timeline half changed.
        CDMTimeline changed(timeline);
        changed.MessageToTimeLine(message);
        timeline = changed;
        TimelinesSort();
        UpdateTimelineLookup();
        CheckSFTimelines(&timeline);
        Broadcast(DataMessage::kTimelineModify, [&](CKXBuffer& body) { timeline.TimeLineToMessage(body); });
    }
    QRV_CATCH("CDMTrack::ModifyTimeline()")
}

void CDMTrack::OnRemoveTimeline(CMessage& message) {
    // The order matters: the role check and the clearing of the lookup come while the timeline
    // still exists, and the lookup is rebuilt only once it is gone. The broadcast uses the local
    // id, because the timeline can no longer be read by then.
    QRV_TRY {
        BYTE id = 0;
        message >> id;
        CDMTimeline* timeline = FindTimeline(id);
        if (timeline == nullptr)
            return;
        // No longer a lap counter, so neither start/finish timeline keeps pointing at it.
        timeline->SetFlags(timeline->GetFlags() & ~kTimelineLapCounter);
        CheckSFTimelines(timeline);
        m_lookup.clear();
        CBaseTrack::TimelineRemove(id);
        UpdateTimelineLookup();
        Broadcast(DataMessage::kTimelineRemove, [&](CKXBuffer& body) { body << id; });
    }
    QRV_CATCH("CDMTrack::OnRemoveTimeline()")
}

void CDMTrack::CheckSFTimelines(CDMTimeline* timeline) {
    // For a timeline that is not a lap counter, a pointer is cleared only if it refers to this
    // very timeline, so checking an ordinary timeline does not take the role from another.
    QRV_TRY {
        if (timeline == nullptr)
            return;
        if (timeline->IsLapCounter()) {
            // The lap counter checked last takes the role for its kind, main track or pit lane. An
            // earlier one keeps its flag and merely stops being the one pointed at.
            if (timeline->IsInPit())
                m_pitStartFinish = timeline;
            else
                m_startFinish = timeline;
            return;
        }
        if (m_startFinish == timeline)
            m_startFinish = nullptr;
        if (m_pitStartFinish == timeline)
            m_pitStartFinish = nullptr;
    }
    QRV_CATCH("CDMTrack::CheckSFTimelines()")
}

void CDMTrack::UpdateTimelineLookup() {
    // Built from nothing each time, so entries of removed timelines or of a former decoder or loop
    // cannot linger. Must run after any change to the set of timelines or to their decoder ids and
    // loops.
    QRV_TRY {
        m_lookup.clear();
        // Ascending ids: of two timelines on one decoder loop, the higher id wins.
        for (CDMTimeline* timeline : GetTimelinesByID()) {
            // The low byte is left free for the loop number, and the shift keeps only the low 24
            // bits of the decoder id. Decoder 0x1234 with loop 2 gives the key 0x123402.
            const DWORD base = timeline->GetDecoderID() << 8;
            switch (timeline->GetLoopID()) {
                case 0:
                    // Loop 0 covers loops 1, 2 and 3 of the decoder. No key ends in 0, so looking
                    // up loop number 0 finds nothing.
                    m_lookup[base | 1] = timeline;
                    m_lookup[base | 2] = timeline;
                    m_lookup[base | 3] = timeline;
                    break;
                case 1:
                case 2:
                case 3:
                    m_lookup[base | timeline->GetLoopID()] = timeline;
                    break;
                case 4:
                    // Loop 4 covers loops 1 and 2 together. If another timeline names loop 2 of
                    // the same decoder and has a higher id, it takes that key and this one keeps
                    // loop 1.
                    m_lookup[base | 1] = timeline;
                    m_lookup[base | 2] = timeline;
                    break;
                default:
                    break;
            }
        }
    }
    QRV_CATCH("CDMTrack::UpdateTimelineLookup()")
}

void CDMTrack::RemoveAllTimelines() {
    // The lookup and both pointers are emptied before the first timeline is deleted. Nothing is
    // broadcast, and the next id stays where it was, so timelines added later do not reuse the old
    // ids.
    QRV_TRY {
        m_lookup.clear();
        m_startFinish = nullptr;
        m_pitStartFinish = nullptr;
        for (CDMTimeline* timeline : GetTimelinesByID())
            CBaseTrack::TimelineRemove(timeline->GetID());
    }
    QRV_CATCH("CDMTrack::RemoveAllTimelines()")
}

void CDMTrack::TimelinesToMessage(CKXBuffer& buffer) const {
    // The count goes first, so a reader knows how many timelines follow. This is the same form
    // Write uses within the track file.
    QRV_TRY {
        const std::vector<CDMTimeline*> timelines = GetTimelinesByID();
        buffer << static_cast<DWORD>(timelines.size());
        for (const CDMTimeline* timeline : timelines)
            timeline->TimeLineToMessage(buffer);
    }
    QRV_CATCH("CDMTrack::TimelinesToMessage()")
}

CDMTimeline* CDMTrack::FindTimeline(BYTE id) const {
    QRV_TRY {
        return static_cast<CDMTimeline*>(TimelineFind(id));
    }
    QRV_CATCH("CDMTrack::FindTimeline()")
}

CDMTimeline* CDMTrack::FindTimeline(DWORD decoderId, DWORD loopNumber) const {
    // Builds the key the way UpdateTimelineLookup does; the two must change together. A loop
    // number of 0x102 is cut to 2, so higher bits cannot spill into the decoder part.
    QRV_TRY {
        auto it = m_lookup.find((decoderId << 8) | (loopNumber & 0xFF));
        return it == m_lookup.end() ? nullptr : it->second;
    }
    QRV_CATCH("CDMTrack::FindTimeline()")
}

std::vector<CDMTimeline*> CDMTrack::GetTimelinesByID() const {
    QRV_TRY {
        return ByID<CDMTimeline>(GetTimelines());
    }
    QRV_CATCH("CDMTrack::GetTimelinesByID()")
}

// ---- sections ----

void CDMTrack::OnAddSection(CMessage& message) {
    // Skips the sender's id, since AddSection, like MessageToSection, starts after it.
    QRV_TRY {
        BYTE ignored = 0;
        message >> ignored;
        AddSection(message);
    }
    QRV_CATCH("CDMTrack::OnAddSection()")
}

void CDMTrack::AddSection(CMessage& message) {
    // The order sent in the message is replaced by the new id. With next id 3 the section gets id
    // 3 and order 3, and the next id becomes 4.
    QRV_TRY {
        auto section = std::make_unique<CDMSection>();
        section->MessageToSection(message);
        if (m_nextSectionId >= kSmallIDsUsedUp) {
            Log("Track " + std::to_string(m_id) + ": section not added, every section id is in use.");
            return;
        }
        const BYTE id = static_cast<BYTE>(m_nextSectionId);
        section->SetID(id);
        section->SetOrder(id);
        CDMSection* stored = AddSectionToVector(std::move(section));
        Broadcast(DataMessage::kSectionAdd, [&](CKXBuffer& body) { stored->SectionToMessage(body); });
    }
    QRV_CATCH("CDMTrack::AddSection()")
}

void CDMTrack::OnModifySection(CMessage& message) {
    QRV_TRY {
        BYTE id = 0;
        message >> id;
        CDMSection* section = FindSection(id);
        if (section == nullptr)
            return;
        ModifySection(*section, message);
    }
    QRV_CATCH("CDMTrack::OnModifySection()")
}

void CDMTrack::ModifySection(CDMSection& section, CMessage& message) {
    // Works on a copy, so a message that throws midway leaves the section as it was. The list is
    // sorted again because the order may have changed; unlike timelines, sections have no lookup
    // to rebuild.
    QRV_TRY {
        CDMSection changed(section);
        changed.MessageToSection(message);
        section = changed;
        SectionsSort();
        Broadcast(DataMessage::kSectionModify, [&](CKXBuffer& body) { section.SectionToMessage(body); });
    }
    QRV_CATCH("CDMTrack::ModifySection()")
}

void CDMTrack::OnRemoveSection(CMessage& message) {
    // The section is looked up first so that an unknown id causes no broadcast. The id is a local
    // value and can still be sent after the section is deleted.
    QRV_TRY {
        BYTE id = 0;
        message >> id;
        if (FindSection(id) == nullptr)
            return;
        CBaseTrack::SectionRemove(id);
        Broadcast(DataMessage::kSectionRemove, [&](CKXBuffer& body) { body << id; });
    }
    QRV_CATCH("CDMTrack::OnRemoveSection()")
}

CDMSection* CDMTrack::AddSectionToVector(std::unique_ptr<CDMSection> section) {
    // The counter is compared with the id rather than simply raised by one, because sections from
    // a file may arrive with gaps. Adding one with an id below the counter leaves it alone.
    QRV_TRY {
        if (section == nullptr)
            return nullptr;
        const BYTE id = section->GetID();
        auto* stored = static_cast<CDMSection*>(CBaseTrack::SectionAdd(std::move(section)));
        if (id >= m_nextSectionId)
            m_nextSectionId = static_cast<DWORD>(id) + 1;
        return stored;
    }
    QRV_CATCH("CDMTrack::AddSectionToVector()")
}

void CDMTrack::RemoveAllSections() {
    // Walks a copied list, so each removal is free to change the base's own. No message is sent,
    // and the next id is not reset.
    QRV_TRY {
        for (CDMSection* section : GetSectionsByID())
            CBaseTrack::SectionRemove(section->GetID());
    }
    QRV_CATCH("CDMTrack::RemoveAllSections()")
}

void CDMTrack::SectionsToMessage(CKXBuffer& buffer) const {
    QRV_TRY {
        const std::vector<CDMSection*> sections = GetSectionsByID();
        buffer << static_cast<DWORD>(sections.size());
        for (const CDMSection* section : sections)
            section->SectionToMessage(buffer);
    }
    QRV_CATCH("CDMTrack::SectionsToMessage()")
}

CDMSection* CDMTrack::FindSection(BYTE id) const {
    QRV_TRY {
        return static_cast<CDMSection*>(SectionFind(id));
    }
    QRV_CATCH("CDMTrack::FindSection()")
}

std::vector<CDMSection*> CDMTrack::GetSectionsByID() const {
    QRV_TRY {
        return ByID<CDMSection>(GetSections());
    }
    QRV_CATCH("CDMTrack::GetSectionsByID()")
}

// ---- track records ----

void CDMTrack::OnAddTrackRecord(CMessage& message) {
    // The ignored id is a DWORD here, not a byte. The record's own id is set afterwards, just
    // before it is stored.
    QRV_TRY {
        DWORD ignored = 0;
        message >> ignored;
        auto record = std::make_unique<CDMTrackRecord>();
        record->MessageToTrackRecord(message);
        if (m_nextTrackRecordId >= kTrackRecordIDsUsedUp) {
            Log("Track " + std::to_string(m_id) +
                ": track record not added, every track record id is in use.");
            return;
        }
        record->SetID(static_cast<DWORD>(m_nextTrackRecordId));
        AddNewTrackRecord(std::move(record));
    }
    QRV_CATCH("CDMTrack::OnAddTrackRecord()")
}

CDMTrackRecord* CDMTrack::AddNewTrackRecord(std::unique_ptr<CDMTrackRecord> record) {
    // Stores the record under the id it already carries, so a caller must set that first. The
    // broadcast is built from the stored record, not from the emptied pointer. A null record gives
    // null and no message.
    QRV_TRY {
        CDMTrackRecord* stored = AddTrackRecordToVector(std::move(record));
        if (stored == nullptr)
            return nullptr;
        Broadcast(DataMessage::kTrackRecordAdd, [&](CKXBuffer& body) { stored->TrackRecordMessage(body); });
        return stored;
    }
    QRV_CATCH("CDMTrack::AddNewTrackRecord()")
}

void CDMTrack::OnModifyTrackRecord(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CDMTrackRecord* record = FindTrackRecord(id);
        if (record == nullptr)
            return;
        ModifyTrackRecord(*record, message);
    }
    QRV_CATCH("CDMTrack::OnModifyTrackRecord()")
}

void CDMTrack::ModifyTrackRecord(CDMTrackRecord& record, CMessage& message) {
    // Changed through a copy for the same reason as a timeline, then sorted again before the
    // broadcast. The address of the record does not change.
    QRV_TRY {
        CDMTrackRecord changed(record);
        changed.MessageToTrackRecord(message);
        record = changed;
        TrackRecordsSort();
        Broadcast(DataMessage::kTrackRecordModify, [&](CKXBuffer& body) { record.TrackRecordMessage(body); });
    }
    QRV_CATCH("CDMTrack::ModifyTrackRecord()")
}

void CDMTrack::OnRemoveTrackRecord(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        if (FindTrackRecord(id) == nullptr)
            return;
        CBaseTrack::TrackRecordRemove(id);
        Broadcast(DataMessage::kTrackRecordRemove, [&](CKXBuffer& body) { body << id; });
    }
    QRV_CATCH("CDMTrack::OnRemoveTrackRecord()")
}

CDMTrackRecord* CDMTrack::AddTrackRecordToVector(std::unique_ptr<CDMTrackRecord> record) {
    // The id is widened before 1 is added; adding first would wrap 0xFFFFFFFF to 0 and make the
    // used-up check pass again.
    QRV_TRY {
        if (record == nullptr)
            return nullptr;
        const DWORD id = record->GetID();
        auto* stored = static_cast<CDMTrackRecord*>(CBaseTrack::TrackRecordAdd(std::move(record)));
        if (id >= m_nextTrackRecordId)
            m_nextTrackRecordId = static_cast<UINT64>(id) + 1;
        return stored;
    }
    QRV_CATCH("CDMTrack::AddTrackRecordToVector()")
}

void CDMTrack::TrackRecordsToMessage(CKXBuffer& buffer) const {
    // Records go out in ascending id order behind their count, whatever order the base list is in.
    QRV_TRY {
        const std::vector<CDMTrackRecord*> records = GetTrackRecordsByID();
        buffer << static_cast<DWORD>(records.size());
        for (const CDMTrackRecord* record : records)
            record->TrackRecordMessage(buffer);
    }
    QRV_CATCH("CDMTrack::TrackRecordsToMessage()")
}

CDMTrackRecord* CDMTrack::FindTrackRecord(DWORD id) const {
    QRV_TRY {
        return static_cast<CDMTrackRecord*>(TrackRecordFind(id));
    }
    QRV_CATCH("CDMTrack::FindTrackRecord()")
}

std::vector<CDMTrackRecord*> CDMTrack::GetTrackRecordsByID() const {
    QRV_TRY {
        return ByID<CDMTrackRecord>(GetTrackRecords());
    }
    QRV_CATCH("CDMTrack::GetTrackRecordsByID()")
}
