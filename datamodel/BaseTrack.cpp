/*
 * Keeps a track's timelines, sections and track records, and turns each of them and the track
 * itself into messages and back. A map by id owns each object, while a parallel list of plain
 * pointers gives the order: track order, section order or lap time. Adding goes through one helper
 * that updates a held object in place, then sorts the list again. Sections and timelines also
 * point at each other; these links are made only by the link methods, which must run after both
 * sides are added, and removal undoes them before the object is deleted.
 */
#include "datamodel/BaseTrack.h"

#include <algorithm>

#include "datamodel/RecordIO.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

namespace {

// Compares addresses and deletes no object. std::remove only moves the kept pointers forward, so
// the erase is needed to cut off the leftover tail. A pointer that is not in the list changes
// nothing.
template <class T>
void EraseFrom(std::vector<T*>& list, const T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Stores `incoming` under `id` in `map` and its list; a held id takes the incoming fields in
// place. Returns the stored object.
template <class Key, class T>
T* StoreMember(std::map<Key, std::unique_ptr<T>>& map, std::vector<T*>& list, Key id,
               std::unique_ptr<T> incoming) {
    // One lookup both finds a held id and reserves an empty slot for a new one, which is filled
    // below.
    auto [it, inserted] = map.try_emplace(id, nullptr);
    // A held object must keep its address, because the list and the links between sections and
    // timelines point at it. If timeline 3 is held and another 3 arrives, the fields change, the
    // list still has one entry for it, and the incoming object is freed on return.
    if (!inserted) {
        *it->second = *incoming;
        return it->second.get();
    }
    it->second = std::move(incoming);
    // Reached for new ids alone, so no object enters the list twice.
    list.push_back(it->second.get());
    return it->second.get();
}

}  // namespace

// ---- timeline ----

CBaseTimeline::~CBaseTimeline() = default;

// Goes through the assignment so that the choice of copied fields stands in one place; the list of
// ending sections is not among them.
CBaseTimeline::CBaseTimeline(const CBaseTimeline& other) {
    *this = other;
}

// The ending sections stay those of the target. StoreMember relies on this: an update of a held
// timeline must not lose the links that sections have to it.
CBaseTimeline& CBaseTimeline::operator=(const CBaseTimeline& other) {
    if (&other == this)
        return *this;
    m_id = other.m_id;
    m_flags = other.m_flags;
    m_description = other.m_description;
    m_decoderId = other.m_decoderId;
    m_loopId = other.m_loopId;
    m_trackOrder = other.m_trackOrder;
    m_spareValue = other.m_spareValue;
    return *this;
}

CKXBuffer& CBaseTimeline::TimeLineToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_id << m_flags << m_description << m_decoderId << m_loopId << m_trackOrder
                << m_spareValue;
        return message;
    }
    QRV_CATCH("CBaseTimeline::TimeLineToMessage()")
}

// The id is written but not read here; the caller takes it from the message first. Fields are
// stored as they are read, so a message that ends early leaves the earlier ones already replaced.
CKXBuffer& CBaseTimeline::MessageToTimeLine(CKXBuffer& message) {
    QRV_TRY {
        message >> m_flags >> m_description >> m_decoderId >> m_loopId >> m_trackOrder >> m_spareValue;
        return message;
    }
    QRV_CATCH("CBaseTimeline::MessageToTimeLine()")
}

// ---- section ----

CBaseSection::~CBaseSection() = default;

CBaseSection::CBaseSection(const CBaseSection& other) {
    *this = other;
}

// Copies the timeline ids but not the pointers resolved from them, so the target's links keep
// their old values until LinkSectionAndTimelines runs.
CBaseSection& CBaseSection::operator=(const CBaseSection& other) {
    if (&other == this)
        return *this;
    m_id = other.m_id;
    m_flags = other.m_flags;
    m_name = other.m_name;
    m_description = other.m_description;
    m_length = other.m_length;
    m_startTimelineId = other.m_startTimelineId;
    m_endTimelineId = other.m_endTimelineId;
    m_order = other.m_order;
    return *this;
}

CKXBuffer& CBaseSection::SectionToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_id << m_flags << m_name << m_description << m_length << m_startTimelineId
                << m_endTimelineId << m_order;
        return message;
    }
    QRV_CATCH("CBaseSection::SectionToMessage()")
}

CKXBuffer& CBaseSection::MessageToSection(CKXBuffer& message) {
    QRV_TRY {
        message >> m_flags >> m_name >> m_description >> m_length >> m_startTimelineId >> m_endTimelineId >>
            m_order;
        return message;
    }
    QRV_CATCH("CBaseSection::MessageToSection()")
}

// ---- track record ----

CBaseTrackRecord::~CBaseTrackRecord() = default;

CKXBuffer& CBaseTrackRecord::TrackRecordMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_id << m_spareByte << m_class << m_lapTime << m_date << m_comment;
        return message;
    }
    QRV_CATCH("CBaseTrackRecord::TrackRecordMessage()")
}

// Starts after the id, as the timeline and section readers do.
CKXBuffer& CBaseTrackRecord::MessageToTrackRecord(CKXBuffer& message) {
    QRV_TRY {
        message >> m_spareByte >> m_class >> m_lapTime >> m_date >> m_comment;
        return message;
    }
    QRV_CATCH("CBaseTrackRecord::MessageToTrackRecord()")
}

CModifyTrackRecord::~CModifyTrackRecord() = default;

// The base operator has to be named in full: a plain operator= with this argument would call this
// method again without end.
CModifyTrackRecord& CModifyTrackRecord::operator=(const CBaseTrackRecord& record) {
    QRV_TRY {
        if (&record != this)
            CBaseTrackRecord::operator=(record);
        return *this;
    }
    QRV_CATCH("CModifyTrackRecord::operator=()")
}

// ---- track ----

CBaseTrack::CBaseTrack() = default;

CBaseTrack::~CBaseTrack() {
    // Lists first, so that no list or link names a deleted object while the maps empty.
    m_timelineList.m_items.clear();
    m_sectionList.m_items.clear();
    m_trackRecordList.m_items.clear();
    // The maps own the objects, so these calls delete them.
    m_sections.clear();
    m_timelines.clear();
    m_trackRecords.clear();
}

CKXBuffer& CBaseTrack::TrackToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_id << m_timeStamp << m_flags << m_name << m_venue << m_length << m_spareValue
                << m_photocellSeparation << m_photocellTimeout << m_decimals << m_spareWord;
        RecordWriteTexts(message, m_additional);
        return message;
    }
    QRV_CATCH("CBaseTrack::TrackToMessage()")
}

// Touches the track's own fields only; timelines, sections and track records stay. The
// notification comes last so that observers see the additional texts too.
CKXBuffer& CBaseTrack::MessageToTrack(CKXBuffer& message) {
    QRV_TRY {
        message >> m_timeStamp >> m_flags >> m_name >> m_venue >> m_length >> m_spareValue >>
            m_photocellSeparation >> m_photocellTimeout >> m_decimals >> m_spareWord;
        RecordReadTexts(message, m_additional);
        TrackNotify();
        return message;
    }
    QRV_CATCH("CBaseTrack::MessageToTrack()")
}

std::string CBaseTrack::GetAdditionalField(int index) const {
    QRV_TRY {
        return RecordGetText(m_additional, index);
    }
    QRV_CATCH("CBaseTrack::GetAdditionalField()")
}

CBaseTimeline* CBaseTrack::TimelineFind(BYTE id) const {
    QRV_TRY {
        auto it = m_timelines.find(id);
        return it == m_timelines.end() ? nullptr : it->second.get();
    }
    QRV_CATCH("CBaseTrack::TimelineFind()")
}

// Use the returned pointer, not the one passed in: for a held id they are different objects. The
// id is read before the call because the move could otherwise empty the pointer first, argument
// order being unspecified. Sorting also follows an update, since the track order may have changed.
CBaseTimeline* CBaseTrack::TimelineAdd(std::unique_ptr<CBaseTimeline> timeline) {
    QRV_TRY {
        if (timeline == nullptr)
            return nullptr;
        BYTE id = timeline->GetID();
        CBaseTimeline* stored = StoreMember(m_timelines, m_timelineList.m_items, id, std::move(timeline));
        TimelinesSort();
        return stored;
    }
    QRV_CATCH("CBaseTrack::TimelineAdd()")
}

// The pointers in sections and list go first, since erasing the map entry deletes the timeline.
// Sections keep the timeline's id, so a timeline added later under that id is linked again by the
// next link call.
bool CBaseTrack::TimelineRemove(BYTE id) {
    QRV_TRY {
        auto it = m_timelines.find(id);
        if (it == m_timelines.end())
            return false;
        CBaseTimeline* timeline = it->second.get();
        for (CBaseSection* section : m_sectionList.m_items) {
            if (section->m_startTimeline == timeline)
                section->m_startTimeline = nullptr;
            // Tested separately from the start, as one timeline may be both start and end of a
            // section.
            if (section->m_endTimeline == timeline)
                section->m_endTimeline = nullptr;
        }
        EraseFrom(m_timelineList.m_items, timeline);
        m_timelines.erase(it);
        return true;
    }
    QRV_CATCH("CBaseTrack::TimelineRemove()")
}

// Stable, so timelines with equal track order keep their previous sequence: orders 2, 1, 2 become
// 1, then the two 2s as they stood.
void CBaseTrack::TimelinesSort() {
    QRV_TRY {
        std::stable_sort(m_timelineList.m_items.begin(), m_timelineList.m_items.end(),
                         [](const CBaseTimeline* a, const CBaseTimeline* b) {
                             return a->GetTrackOrder() < b->GetTrackOrder();
                         });
    }
    QRV_CATCH("CBaseTrack::TimelinesSort()")
}

CBaseSection* CBaseTrack::SectionFind(BYTE id) const {
    QRV_TRY {
        auto it = m_sections.find(id);
        return it == m_sections.end() ? nullptr : it->second.get();
    }
    QRV_CATCH("CBaseTrack::SectionFind()")
}

// Makes no links. After adding a section, or updating one with other timeline ids, call
// LinkSectionAndTimelines; until then its pointers are the former ones.
CBaseSection* CBaseTrack::SectionAdd(std::unique_ptr<CBaseSection> section) {
    QRV_TRY {
        if (section == nullptr)
            return nullptr;
        BYTE id = section->GetID();
        CBaseSection* stored = StoreMember(m_sections, m_sectionList.m_items, id, std::move(section));
        SectionsSort();
        return stored;
    }
    QRV_CATCH("CBaseTrack::SectionAdd()")
}

// Timelines hold plain pointers to the sections that end at them, so each list is purged before
// the map entry, and with it the section, goes.
bool CBaseTrack::SectionRemove(BYTE id) {
    QRV_TRY {
        auto it = m_sections.find(id);
        if (it == m_sections.end())
            return false;
        CBaseSection* section = it->second.get();
        for (CBaseTimeline* timeline : m_timelineList.m_items)
            EraseFrom(timeline->m_endingSections, section);
        EraseFrom(m_sectionList.m_items, section);
        m_sections.erase(it);
        return true;
    }
    QRV_CATCH("CBaseTrack::SectionRemove()")
}

void CBaseTrack::SectionsSort() {
    QRV_TRY {
        std::stable_sort(
            m_sectionList.m_items.begin(), m_sectionList.m_items.end(),
            [](const CBaseSection* a, const CBaseSection* b) { return a->GetOrder() < b->GetOrder(); });
    }
    QRV_CATCH("CBaseTrack::SectionsSort()")
}

// Resolves both timeline ids to pointers; an id that is not held gives null. Only the end timeline
// keeps a list back to its sections. If a section's end moves from timeline 2 to 5, it is first
// taken off the list of 2 and then added to that of 5. The search before the push makes repeated
// calls harmless: a section is listed once.
void CBaseTrack::LinkSectionAndTimelines(CBaseSection* section) {
    QRV_TRY {
        if (section == nullptr)
            return;
        CBaseTimeline* end = TimelineFind(section->GetEndTimelineID());
        if (section->m_endTimeline != nullptr && section->m_endTimeline != end)
            EraseFrom(section->m_endTimeline->m_endingSections, section);
        section->m_startTimeline = TimelineFind(section->GetStartTimelineID());
        section->m_endTimeline = end;
        if (end != nullptr && std::find(end->m_endingSections.begin(), end->m_endingSections.end(),
                                        section) == end->m_endingSections.end())
            end->m_endingSections.push_back(section);
    }
    QRV_CATCH("CBaseTrack::LinkSectionAndTimelines()")
}

void CBaseTrack::LinkSectionsAndTimelines() {
    QRV_TRY {
        for (CBaseSection* section : m_sectionList.m_items)
            LinkSectionAndTimelines(section);
    }
    QRV_CATCH("CBaseTrack::LinkSectionsAndTimelines()")
}

// Walks with the list's own cursor, hence not const; do not call it inside another GetHead/GetNext
// loop over the track records. The list is sorted by lap time when records are added, so the first
// match is the fastest of its class at that point.
CBaseTrackRecord* CBaseTrack::TrackRecordFind(const std::string& className) {
    QRV_TRY {
        for (CBaseTrackRecord* record = m_trackRecordList.GetHead(); record != nullptr;
             record = m_trackRecordList.GetNext())
            if (record->GetClass() == className)
                return record;
        return nullptr;
    }
    QRV_CATCH("CBaseTrack::TrackRecordFind()")
}

CBaseTrackRecord* CBaseTrack::TrackRecordFind(DWORD id) const {
    QRV_TRY {
        auto it = m_trackRecords.find(id);
        return it == m_trackRecords.end() ? nullptr : it->second.get();
    }
    QRV_CATCH("CBaseTrack::TrackRecordFind()")
}

// An update under a held id may change the lap time, so the list is sorted in that case as well.
CBaseTrackRecord* CBaseTrack::TrackRecordAdd(std::unique_ptr<CBaseTrackRecord> record) {
    QRV_TRY {
        if (record == nullptr)
            return nullptr;
        DWORD id = record->GetID();
        CBaseTrackRecord* stored =
            StoreMember(m_trackRecords, m_trackRecordList.m_items, id, std::move(record));
        TrackRecordsSort();
        return stored;
    }
    QRV_CATCH("CBaseTrack::TrackRecordAdd()")
}

// The list entry is removed while the map still holds the record, as the erase deletes it.
bool CBaseTrack::TrackRecordRemove(DWORD id) {
    QRV_TRY {
        auto it = m_trackRecords.find(id);
        if (it == m_trackRecords.end())
            return false;
        EraseFrom(m_trackRecordList.m_items, static_cast<const CBaseTrackRecord*>(it->second.get()));
        m_trackRecords.erase(it);
        return true;
    }
    QRV_CATCH("CBaseTrack::TrackRecordRemove()")
}

// Lap times 61, none, 59 end up as 59, 61, none; equal times keep their previous sequence.
void CBaseTrack::TrackRecordsSort() {
    QRV_TRY {
        // QRVTIME is signed; "no time" is the largest value and sorts last.
        std::stable_sort(m_trackRecordList.m_items.begin(), m_trackRecordList.m_items.end(),
                         [](const CBaseTrackRecord* a, const CBaseTrackRecord* b) {
                             return a->GetLapTime() < b->GetLapTime();
                         });
    }
    QRV_CATCH("CBaseTrack::TrackRecordsSort()")
}

CModifyTrack::~CModifyTrack() = default;

// The target's timelines, sections and track records are left alone. Photocell values are taken as
// they stand, without the limits of the two setters below.
CModifyTrack& CModifyTrack::operator=(const CBaseTrack& track) {
    QRV_TRY {
        if (&track == this)
            return *this;
        m_id = track.GetID();
        m_timeStamp = track.GetTimeStamp();
        m_name = track.GetName();
        m_venue = track.GetVenue();
        m_length = track.GetLength();
        m_spareValue = track.GetSpareValue();
        m_photocellTimeout = track.GetPhotocellTimeout();
        m_photocellSeparation = track.GetPhotocellSeparation();
        m_decimals = track.GetDecimals();
        m_spareWord = track.GetSpareWord();
        m_additional = track.GetAdditionalData();
        return *this;
    }
    QRV_CATCH("CModifyTrack::operator=()")
}

// Values below 20 are raised: 0 and 19 both give 20. The timeout is not adjusted to the new
// separation.
void CModifyTrack::SetPhotocellSeparation(DWORD separation) {
    QRV_TRY {
        m_photocellSeparation = separation < 20 ? 20 : separation;
    }
    QRV_CATCH("CModifyTrack::SetPhotocellSeparation()")
}

// Zero is stored as it is, exempt from both limits. Other values are raised to at least 400 and to
// the separation held at this moment, so set the separation first. With a separation of 500, a
// timeout of 100 becomes 400 and then 500, while 600 stays.
void CModifyTrack::SetPhotocellTimeout(DWORD timeout) {
    QRV_TRY {
        if (timeout != 0) {
            if (timeout < 400)
                timeout = 400;
            if (timeout < m_photocellSeparation)
                timeout = m_photocellSeparation;
        }
        m_photocellTimeout = timeout;
    }
    QRV_CATCH("CModifyTrack::SetPhotocellTimeout()")
}

void CModifyTrack::SetAddData(int index, const std::string& value) {
    QRV_TRY {
        RecordSetText(m_additional, index, value);
    }
    QRV_CATCH("CModifyTrack::SetAddData()")
}
