// CDMTrack: the data manager's stored track, the shared track record plus what the timing server
// keeps about the track's layout: its timelines (CDMTimeline, each one loop of one decoder), its
// sections (CDMSection, from one timeline to another) and its track records (CDMTrackRecord, the
// best lap per class). It reads and writes its record of the track file "Tracks.data" in every
// version, applies the data messages 35 to 43 (add, modify, remove a timeline, a section, a track
// record) and broadcasts each change, keeps the lookup from (decoder id, loop number) to timeline
// that decides which timeline a passing crossed, remembers the start/finish timelines of the main
// track and of the pit lane, and keeps the photocell settings inside their limits.
//
// Track file record, version 2.0.0 and later (little-endian; a text is a DWORD length and its
// bytes; a list is a DWORD count and its elements; elements in ascending id order):
//   id 4, timestamp 4, flags 1, name, venue, length 8, extra real value 8, photocell
//   separation 4, photocell timeout 4, two reserved WORDs (written 0, ignored), decimals 1,
//   extra value 4, custom field values (count, texts), timelines, sections, track records.
//   Timeline (3.0.0 on; also its message form): id 1, flags 1, name, decoder id 4, loop 1,
//   order 1, extra real value 8. Before 3.0.0 the decoder id takes 1 byte, and the photocell
//   separation and timeout were stored ten times larger.
//   Section (also its message form): id 1, flags 1, name, description, length 8, start timeline
//   id 1, end timeline id 1, order 1.
//   Track record (also its message form): id 4, extra byte 1, class, lap time 8, date 8, comment.
// Track records before 2.0.0 have a layout of their own without timelines (Read_pre20, in
// DMTrackOlderFiles.cpp). A track is always written in the current layout.
//
// Messages: the track list reads the track id that starts every message and hands the rest to
// ProcessMessage. Each broadcast is a new message of the same code: the track id, then the
// element's message form (add, modify) or its id (remove: 1 byte for timelines and sections, 4
// for track records). A modify or remove of an id the track does not hold changes nothing and is
// not broadcast; a damaged message throws and changes nothing either.
//
// Ids: each kind hands out one more than the highest id it ever stored (removals never lower
// it). Timeline and section ids are 8 bits and 255 names no timeline, so a track holds at most
// 255 of each (ids 0 to 254); an add when the ids are used up is refused with a line in the log
// rather than wrapping onto a stored element.
//
// Ownership: the track owns its timelines, sections and track records (in the CBaseTrack maps);
// the lookup and the start/finish timelines point into them and are cleared before an element
// goes. The data manager's services (broadcast and log) are borrowed and may be null (no
// broadcast, no log). Threads: the data manager's module thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/BaseTrack.h"
#include "datamodel/DataCodes.h"
#include "platform/Types.h"

class CKXBuffer;
class CMessage;
class CDMServices;

// Timeline flags (beyond the lap counter and in-pit marks of the data model).
inline constexpr BYTE kTimelineDecoderEntry = 0x01;
inline constexpr BYTE kTimelinePitMark1 = 0x08;
inline constexpr BYTE kTimelinePitMark2 = 0x10;
inline constexpr BYTE kTimelineSpecialLoop = 0x20;

class CDMTimeline : public CBaseTimeline {
public:
    // Smallest record sizes, for checking a count against the bytes left.
    static constexpr DWORD kDiskMinimumSize = 20;
    static constexpr DWORD kDiskMinimumSize_pre30 = 17;

    CDMTimeline();
    ~CDMTimeline() override;
    CDMTimeline(const CDMTimeline&) = default;
    CDMTimeline& operator=(const CDMTimeline&) = default;

    // One timeline record of a track file of `version`.
    void Read(CKXBuffer& buffer, DWORD version);
    void Read_pre30(CKXBuffer& buffer);
    void Write(CKXBuffer& buffer) const;
};

class CDMSection : public CBaseSection {
public:
    static constexpr DWORD kDiskMinimumSize = 21;
    static constexpr DWORD kDiskMinimumSize_pre20 = 28;

    CDMSection();
    ~CDMSection() override;
    CDMSection(const CDMSection&) = default;
    CDMSection& operator=(const CDMSection&) = default;

    void Read(CKXBuffer& buffer);
    void Write(CKXBuffer& buffer) const;
    // One old section of a pre-2.0 track: its start loop goes into `start`, its end loop into
    // `end`, the rest into the section. Returns the start/finish marker; the drop marker stays
    // with the section (GetDropMarker) and is never stored.
    BYTE Read_pre20(CKXBuffer& buffer, CDMTimeline& start, CDMTimeline& end);
    BYTE GetDropMarker() const { return m_dropMarker; }

private:
    BYTE m_dropMarker = 0;
};

class CDMTrackRecord : public CBaseTrackRecord {
public:
    static constexpr DWORD kDiskMinimumSize = 29;

    CDMTrackRecord();
    ~CDMTrackRecord() override;
    CDMTrackRecord(const CDMTrackRecord&) = default;
    CDMTrackRecord& operator=(const CDMTrackRecord&) = default;

    void Read(CKXBuffer& buffer);
    void Write(CKXBuffer& buffer) const;
};

class CDMTrack : public CBaseTrack {
public:
    // Smallest track record of any version, for checking the count of a track file.
    static constexpr DWORD kDiskMinimumSize = 56;

    explicit CDMTrack(CDMServices* dataManager);
    ~CDMTrack() override;

    // One track record of a track file of `version`; the custom field values are then aligned
    // with the track field list of `fieldCount` fields. Returns 0. Throws on a damaged record.
    int Read(CKXBuffer& buffer, DWORD version, DWORD fieldCount);
    void Read_pre20(CKXBuffer& buffer, DWORD version, DWORD fieldCount);
    void Write(CKXBuffer& buffer) const;

    // Custom field values: as many as the track field list has fields (empty ones appended, the
    // ones past the end dropped); one appended; one removed (the later ones move up).
    void CheckFields(DWORD fieldCount);
    void AddField(const std::string& value);
    void RemoveField(DWORD index);

    // Keeps the photocell timeout (0: off, else 400 to 10000 and not below the separation) and
    // the separation (20 to 1000) in their limits; the timeout is compared with the separation
    // before the separation is corrected.
    void CheckPhotocellSettings();

    // The creation time (local seconds since 1970), set by the track list for a track it makes.
    void SetTimeStamp(DWORD time) { m_timeStamp = time; }
    // What the track XML reader takes from its document; CheckPhotocellSettings keeps the
    // photocell values in their limits afterwards.
    void SetLength(double length) { m_length = length; }
    void SetPhotocellTimeout(DWORD timeout) { m_photocellTimeout = timeout; }
    void SetPhotocellSeparation(DWORD separation) { m_photocellSeparation = separation; }

    // Applies a data message whose body is positioned after the track id; codes outside 35 to
    // 43 are ignored.
    void ProcessMessage(CMessage& message);

    // Timelines.
    void OnAddTimeline(CMessage& message);
    void OnModifyTimeline(CMessage& message);
    void ModifyTimeline(CDMTimeline& timeline, CMessage& message);
    void OnRemoveTimeline(CMessage& message);
    // A timeline with its defaults (id 255) for a caller that fills it and adds it with
    // AddNewTimeline.
    std::unique_ptr<CDMTimeline> GetNewTimeline() const;
    // Stores the timeline under its id, rebuilds the lookup and broadcasts the addition.
    CDMTimeline* AddNewTimeline(std::unique_ptr<CDMTimeline> timeline);
    // Stores the timeline under its id (a timeline held under that id takes its fields), moves
    // the next id past it and runs the start/finish check. Returns the stored timeline.
    CDMTimeline* AddTimelineToVector(std::unique_ptr<CDMTimeline> timeline);
    void CheckSFTimelines(CDMTimeline* timeline);
    void UpdateTimelineLookup();
    void RemoveAllTimelines();
    void TimelinesToMessage(CKXBuffer& buffer) const;
    CDMTimeline* FindTimeline(BYTE id) const;
    // The timeline that takes passings of that decoder and loop (low 8 bits), or null.
    CDMTimeline* FindTimeline(DWORD decoderId, DWORD loopNumber) const;
    // The first timeline, in id order, of the same decoder id and loop number, or null.
    CDMTimeline* FindTimeline(const CBaseTimeline& timeline) const;
    CDMTimeline* GetStartFinishTimeline() const { return m_startFinish; }
    CDMTimeline* GetPitStartFinishTimeline() const { return m_pitStartFinish; }
    // The timelines in ascending id order.
    std::vector<CDMTimeline*> GetTimelinesByID() const;

    // Sections.
    void OnAddSection(CMessage& message);
    void AddSection(CMessage& message);
    void OnModifySection(CMessage& message);
    void ModifySection(CDMSection& section, CMessage& message);
    void OnRemoveSection(CMessage& message);
    CDMSection* AddSectionToVector(std::unique_ptr<CDMSection> section);
    void RemoveAllSections();
    void SectionsToMessage(CKXBuffer& buffer) const;
    CDMSection* FindSection(BYTE id) const;
    std::vector<CDMSection*> GetSectionsByID() const;

    // Track records.
    void OnAddTrackRecord(CMessage& message);
    CDMTrackRecord* AddNewTrackRecord(std::unique_ptr<CDMTrackRecord> record);
    void OnModifyTrackRecord(CMessage& message);
    void ModifyTrackRecord(CDMTrackRecord& record, CMessage& message);
    void OnRemoveTrackRecord(CMessage& message);
    CDMTrackRecord* AddTrackRecordToVector(std::unique_ptr<CDMTrackRecord> record);
    void TrackRecordsToMessage(CKXBuffer& buffer) const;
    CDMTrackRecord* FindTrackRecord(DWORD id) const;
    std::vector<CDMTrackRecord*> GetTrackRecordsByID() const;

    // The ids the next added element of each kind gets: 255 and above for timelines and
    // sections, 0xFFFFFFFF and above for track records, mean every id is used.
    DWORD GetNextTimelineID() const { return m_nextTimelineId; }
    DWORD GetNextSectionID() const { return m_nextSectionId; }
    UINT64 GetNextTrackRecordID() const { return m_nextTrackRecordId; }

private:
    // Timeline and section ids from here on are not handed out: 255 names no timeline.
    static constexpr DWORD kSmallIDsUsedUp = 255;

    // Elements are added only through the typed operations above, so every stored element is of
    // the stored kind.
    // Likewise removals, so that the lookup and the start/finish timelines never point at a
    // deleted timeline.
    using CBaseTrack::SectionAdd;
    using CBaseTrack::SectionRemove;
    using CBaseTrack::TimelineAdd;
    using CBaseTrack::TimelineRemove;
    using CBaseTrack::TrackRecordAdd;
    using CBaseTrack::TrackRecordRemove;

    // A timeline of an old section: the stored one of the same decoder and loop, else the new
    // one under the next id. Throws when the ids are used up.
    CDMTimeline* PlaceOldTimeline(std::unique_ptr<CDMTimeline> timeline);
    void Broadcast(WORD code, const std::function<void(CKXBuffer&)>& body) const;
    void Log(const std::string& text) const;

    CDMServices* m_dataManager;
    CDMTimeline* m_startFinish = nullptr;
    CDMTimeline* m_pitStartFinish = nullptr;
    // Kept wider than the ids so that the last id cannot wrap the next one onto id 0.
    DWORD m_nextSectionId = 0;
    DWORD m_nextTimelineId = 0;
    UINT64 m_nextTrackRecordId = 0;
    // (decoder id << 8 | loop number) -> timeline; does not own.
    std::map<DWORD, CDMTimeline*> m_lookup;
};
