// A circuit: name and venue, length, photocell settings, the decimals that passing times keep,
// custom field values, and three owned collections: timelines (timing lines, each one loop of
// one decoder), sections (stretches between two timelines) and track records (best laps).
//
// CBaseTrack is the read-only track; CModifyTrack the editable copy sent to the server.
// CBaseTimeline, CBaseSection, CBaseTrackRecord and CModifyTrackRecord are the members. Each
// writes itself id first; each reader starts after the id, which the caller reads to find or
// create the object. The track's own record carries none of the members: they travel in
// messages of their own (owning track id first).
//
// Wire forms (little-endian; a text is a DWORD length and its bytes):
//   track:        id DWORD, time stamp DWORD, flags BYTE, name, venue, length double, spare
//                 double, photocell separation DWORD, photocell time-out DWORD, decimals BYTE,
//                 spare DWORD, int count n, n additional texts (value 0: unit of length)
//   timeline:     id BYTE, flags BYTE, description, decoder id DWORD, loop id BYTE, track order
//                 BYTE, spare double
//   section:      id BYTE, flags BYTE, name, description, length double, start timeline id
//                 BYTE, end timeline id BYTE, section order BYTE (last, though it sorts first)
//   track record: id DWORD, spare BYTE, class, lap time QRVTIME, date QRVTIME, comment
// Readers check no values; spare fields keep their place and width and are copied unchanged.
//
// Collections: each is a map by id that owns its objects plus a sorted list with one walking
// cursor: timelines by track order, sections by section order, track records by lap time (a
// record without a time last); equal keys keep their arrival order. Adding an id already held
// updates the held object in place (links and pointers stay valid). A section links to the
// timelines its ids name in the same track (LinkSectionAndTimelines); a timeline lists the
// sections that end at it. Removing a timeline clears the links to it, removing a section takes
// it out of every timeline's list, so no link ever dangles.
//
// A deleted track (flags bit 0) stays in every mirror; lists and views leave it out.
// Threads: the data model's thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/Subjects.h"
#include "platform/Types.h"

class CKXBuffer;
class CBaseSection;

inline constexpr BYTE kTrackFlagDeleted = 0x01;
// Timeline flags.
inline constexpr BYTE kTimelineLapCounter = 0x02;
inline constexpr BYTE kTimelineInPit = 0x04;
// A timeline or section id that names none.
inline constexpr BYTE kNoTimelineID = 0xFF;
// The track that holds the default settings.
inline constexpr const char* kDefaultTrackName = "Def@ult Track Properties";

class CBaseTimeline {
public:
    static constexpr DWORD kMessageMinimumSize = 20;

    CBaseTimeline() = default;
    virtual ~CBaseTimeline();
    // Copies the record's fields; the list of sections ending here stays the object's own.
    CBaseTimeline(const CBaseTimeline& other);
    CBaseTimeline& operator=(const CBaseTimeline& other);

    CKXBuffer& TimeLineToMessage(CKXBuffer& message) const;
    CKXBuffer& MessageToTimeLine(CKXBuffer& message);

    BYTE GetID() const { return m_id; }
    void SetID(BYTE id) { m_id = id; }
    BYTE GetFlags() const { return m_flags; }
    bool IsLapCounter() const { return (m_flags & kTimelineLapCounter) != 0; }
    bool IsInPit() const { return (m_flags & kTimelineInPit) != 0; }
    const std::string& GetDescription() const { return m_description; }
    DWORD GetDecoderID() const { return m_decoderId; }
    BYTE GetLoopID() const { return m_loopId; }
    BYTE GetTrackOrder() const { return m_trackOrder; }
    double GetSpareValue() const { return m_spareValue; }
    void SetFlags(BYTE flags) { m_flags = flags; }
    void SetDescription(const std::string& description) { m_description = description; }
    void SetDecoderID(DWORD id) { m_decoderId = id; }
    void SetLoopID(BYTE id) { m_loopId = id; }
    void SetTrackOrder(BYTE order) { m_trackOrder = order; }
    void SetSpareValue(double value) { m_spareValue = value; }

    // The sections of the track that end at this timeline (not owned).
    const std::vector<CBaseSection*>& GetEndingSections() const { return m_endingSections; }

private:
    friend class CBaseTrack;

    BYTE m_id = kNoTimelineID;
    BYTE m_flags = 0x01;  // bit 0 set in every new timeline, not interpreted
    std::string m_description;
    DWORD m_decoderId = 255;
    BYTE m_loopId = 255;
    BYTE m_trackOrder = 0;
    double m_spareValue = 0;
    std::vector<CBaseSection*> m_endingSections;
};

class CBaseSection {
public:
    static constexpr DWORD kMessageMinimumSize = 21;

    CBaseSection() = default;
    virtual ~CBaseSection();
    // Copies the record's fields; the two timeline links stay the object's own.
    CBaseSection(const CBaseSection& other);
    CBaseSection& operator=(const CBaseSection& other);

    CKXBuffer& SectionToMessage(CKXBuffer& message) const;
    CKXBuffer& MessageToSection(CKXBuffer& message);

    BYTE GetID() const { return m_id; }
    void SetID(BYTE id) { m_id = id; }
    BYTE GetFlags() const { return m_flags; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetDescription() const { return m_description; }
    double GetLength() const { return m_length; }
    BYTE GetStartTimelineID() const { return m_startTimelineId; }
    BYTE GetEndTimelineID() const { return m_endTimelineId; }
    BYTE GetOrder() const { return m_order; }
    void SetFlags(BYTE flags) { m_flags = flags; }
    void SetName(const std::string& name) { m_name = name; }
    void SetDescription(const std::string& description) { m_description = description; }
    void SetLength(double length) { m_length = length; }
    void SetStartTimelineID(BYTE id) { m_startTimelineId = id; }
    void SetEndTimelineID(BYTE id) { m_endTimelineId = id; }
    void SetOrder(BYTE order) { m_order = order; }

    // The timelines the two ids name in the same track, or null (set by the track).
    CBaseTimeline* GetStartTimeline() const { return m_startTimeline; }
    CBaseTimeline* GetEndTimeline() const { return m_endTimeline; }

private:
    friend class CBaseTrack;

    BYTE m_id = 0;
    BYTE m_flags = 0x01;  // bit 0 set in every new section, not interpreted
    std::string m_name;
    std::string m_description;
    double m_length = 0;
    BYTE m_startTimelineId = kNoTimelineID;
    BYTE m_endTimelineId = kNoTimelineID;
    BYTE m_order = 0;
    CBaseTimeline* m_startTimeline = nullptr;
    CBaseTimeline* m_endTimeline = nullptr;
};

class CBaseTrackRecord {
public:
    static constexpr DWORD kMessageMinimumSize = 29;

    CBaseTrackRecord() = default;
    virtual ~CBaseTrackRecord();
    CBaseTrackRecord(const CBaseTrackRecord&) = default;
    CBaseTrackRecord& operator=(const CBaseTrackRecord&) = default;

    CKXBuffer& TrackRecordMessage(CKXBuffer& message) const;
    CKXBuffer& MessageToTrackRecord(CKXBuffer& message);

    DWORD GetID() const { return m_id; }
    void SetID(DWORD id) { m_id = id; }
    BYTE GetSpareByte() const { return m_spareByte; }
    const std::string& GetClass() const { return m_class; }
    QRVTIME GetLapTime() const { return m_lapTime; }
    QRVTIME GetDate() const { return m_date; }
    const std::string& GetComment() const { return m_comment; }

protected:
    DWORD m_id = QRV_NO_ID;  // none until the data manager stores it
    BYTE m_spareByte = 0;
    std::string m_class;
    QRVTIME m_lapTime = QRVTIME_NONE;
    QRVTIME m_date = QRVTIME_NONE;
    std::string m_comment;
};

class CModifyTrackRecord : public CBaseTrackRecord {
public:
    CModifyTrackRecord() = default;
    ~CModifyTrackRecord() override;
    CModifyTrackRecord(const CModifyTrackRecord&) = default;
    CModifyTrackRecord& operator=(const CModifyTrackRecord&) = default;
    // Copies all six fields, id and spare byte included.
    CModifyTrackRecord& operator=(const CBaseTrackRecord& record);

    void SetClass(const std::string& className) { m_class = className; }
    void SetLapTime(QRVTIME time) { m_lapTime = time; }
    void SetDate(QRVTIME date) { m_date = date; }
    void SetComment(const std::string& comment) { m_comment = comment; }
};

// A list of a track's member objects, in the track's sort order, with one walking cursor.
template <class T>
class TTrackMemberList {
public:
    T* GetHead() {
        m_cursor = 0;
        return m_items.empty() ? nullptr : m_items[0];
    }
    T* GetNext() {
        if (m_cursor + 1 >= m_items.size()) {
            m_cursor = m_items.size();
            return nullptr;
        }
        return m_items[++m_cursor];
    }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    const std::vector<T*>& GetItems() const { return m_items; }

private:
    friend class CBaseTrack;
    std::vector<T*> m_items;
    size_t m_cursor = 0;
};

class CBaseTrack : public CTrackSubject, public CTrackRecordsSubject {
public:
    static constexpr DWORD kMessageMinimumSize = 50;

    CBaseTrack();
    // Deletes every timeline, section and track record; then the subjects let their observers go.
    ~CBaseTrack() override;
    CBaseTrack(const CBaseTrack&) = delete;
    CBaseTrack& operator=(const CBaseTrack&) = delete;

    CKXBuffer& TrackToMessage(CKXBuffer& message) const;
    // Reads everything after the id, replaces the additional data, then TrackNotify. A damaged
    // record throws; the fields read so far keep their values and nobody is notified.
    CKXBuffer& MessageToTrack(CKXBuffer& message);

    std::string GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    DWORD GetID() const { return m_id; }
    void SetID(DWORD id) { m_id = id; }
    DWORD GetTimeStamp() const { return m_timeStamp; }
    BYTE GetFlags() const { return m_flags; }
    bool IsDeleted() const { return (m_flags & kTrackFlagDeleted) != 0; }
    const std::string& GetVenue() const { return m_venue; }
    double GetLength() const { return m_length; }
    double GetSpareValue() const { return m_spareValue; }
    DWORD GetPhotocellSeparation() const { return m_photocellSeparation; }
    DWORD GetPhotocellTimeout() const { return m_photocellTimeout; }
    BYTE GetDecimals() const { return m_decimals; }
    DWORD GetSpareWord() const { return m_spareWord; }
    const std::vector<std::string>& GetAdditionalData() const { return m_additional; }
    std::string GetAdditionalField(int index) const;

    // Timelines.
    CBaseTimeline* TimelineFind(BYTE id) const;
    // Stores the timeline under its id (a held id is updated in place and the new object
    // dropped) and re-sorts; returns the stored object. Links are not touched.
    CBaseTimeline* TimelineAdd(std::unique_ptr<CBaseTimeline> timeline);
    // Clears every section link to the timeline, then deletes it. False when not held.
    bool TimelineRemove(BYTE id);
    void TimelinesSort();
    CBaseTimeline* TimelineGetHead() { return m_timelineList.GetHead(); }
    CBaseTimeline* TimelineGetNext() { return m_timelineList.GetNext(); }
    const TTrackMemberList<CBaseTimeline>& GetTimelines() const { return m_timelineList; }

    // Sections.
    CBaseSection* SectionFind(BYTE id) const;
    CBaseSection* SectionAdd(std::unique_ptr<CBaseSection> section);
    // Takes the section out of every timeline's list, then deletes it. False when not held.
    bool SectionRemove(BYTE id);
    void SectionsSort();
    CBaseSection* SectionGetHead() { return m_sectionList.GetHead(); }
    CBaseSection* SectionGetNext() { return m_sectionList.GetNext(); }
    const TTrackMemberList<CBaseSection>& GetSections() const { return m_sectionList; }
    // Sets the section's start and end to the timelines its ids name (null when none) and
    // lists it at its end timeline (once).
    void LinkSectionAndTimelines(CBaseSection* section);
    // The same for every section, in section order.
    void LinkSectionsAndTimelines();

    // Track records.
    // The first record in list order whose class equals the text byte for byte; moves the
    // record list's cursor over the records it visits. Null when none.
    CBaseTrackRecord* TrackRecordFind(const std::string& className);
    // The record with that id, or null.
    CBaseTrackRecord* TrackRecordFind(DWORD id) const;
    CBaseTrackRecord* TrackRecordAdd(std::unique_ptr<CBaseTrackRecord> record);
    bool TrackRecordRemove(DWORD id);
    void TrackRecordsSort();
    CBaseTrackRecord* TrackRecordGetHead() { return m_trackRecordList.GetHead(); }
    CBaseTrackRecord* TrackRecordGetNext() { return m_trackRecordList.GetNext(); }
    const TTrackMemberList<CBaseTrackRecord>& GetTrackRecords() const { return m_trackRecordList; }

protected:
    DWORD m_id = 0;
    DWORD m_timeStamp = 0;  // creation, local seconds since 1970
    BYTE m_flags = 0;       // bit 0 deleted
    std::string m_name;
    std::string m_venue;
    double m_length = 0;  // in the unit of additional value 0
    double m_spareValue = 0;
    DWORD m_photocellSeparation = 20;  // never below 20
    DWORD m_photocellTimeout = 0;      // 0: no photocells; else >= 400 and >= the separation
    BYTE m_decimals = 3;
    DWORD m_spareWord = 0;
    std::vector<std::string> m_additional;

private:
    std::map<BYTE, std::unique_ptr<CBaseTimeline>> m_timelines;
    TTrackMemberList<CBaseTimeline> m_timelineList;
    std::map<BYTE, std::unique_ptr<CBaseSection>> m_sections;
    TTrackMemberList<CBaseSection> m_sectionList;
    std::map<DWORD, std::unique_ptr<CBaseTrackRecord>> m_trackRecords;
    TTrackMemberList<CBaseTrackRecord> m_trackRecordList;
};

class CModifyTrack : public CBaseTrack {
public:
    CModifyTrack() = default;
    ~CModifyTrack() override;

    // Copies the record's fields but the flags (an editable copy always carries 0) and none of
    // the collections.
    CModifyTrack& operator=(const CBaseTrack& track);
    CModifyTrack& operator=(const CModifyTrack& track) {
        return operator=(static_cast<const CBaseTrack&>(track));
    }
    // Stored raised to 20.
    void SetPhotocellSeparation(DWORD separation);
    // 0 stays 0; any other value is raised to 400, then to the current separation.
    void SetPhotocellTimeout(DWORD timeout);
    // Appends empty values until `index` exists, then sets it.
    void SetAddData(int index, const std::string& value);

    void SetVenue(const std::string& venue) { m_venue = venue; }
    void SetLength(double length) { m_length = length; }
    void SetDecimals(BYTE decimals) { m_decimals = decimals; }
    void SetTimeStamp(DWORD time) { m_timeStamp = time; }
    void SetFlags(BYTE flags) { m_flags = flags; }
};
