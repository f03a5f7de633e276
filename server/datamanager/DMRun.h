// CDMRun: the data manager's stored run: the shared run record plus what the timing server keeps
// about it: its competitors, its announcements, its passing-id ranges (CDMRange) and, while
// consoles or modules watch it, its own copy of each of its passings, placed on a timeline of its
// track and given to one of its competitors. It reads and writes its record of the run file
// "Runs.data" in every version that has a reader, applies the data messages addressed to it and
// broadcasts each change through the data manager.
//
// Run file record, 3.0.0 and later (little-endian; a text is a DWORD length and its bytes):
//   run id 4, creation time 4, run flags 2, event id 4, name, date and time 4, race distance 2,
//   race time 8, minimum lap time 8, run type 1, preamble, upload timestamp 4, last fixed value 4,
//   additional data (int count, texts), parameters (CParameters block), ranges (DWORD count, then
//   20-byte range records), announcements and competitors (each its container's file form).
// Older records (read only; a run is always written in the current layout):
//   below 2.0.0: run id 4, creation time 4, finished 1, event id 4, name, date and time 4, race
//     distance 2, race time 4, minimum lap time 4, [below 1.5.0: count first passing 1, count
//     during yellow 1, state 1, old type 1], ignored 1, preamble, [1.5.0 on: state 1, old type 1,
//     a text that replaces the preamble, option word 4], additional data, ranges (DWORD count,
//     then 12-byte range records each followed by 4 ignored bytes), announcements, competitors.
//   2.0.x: run id, creation time, run flags, event id, name, date and time, race distance, race
//     time 4, minimum lap time 4, run type 1, preamble, qualification requirement kind 1 and
//     value 4, last fixed value 4. 2.1.x: the same with race time, minimum lap time and
//     requirement value 8 bytes each. Both are followed by additional data, ranges (20-byte
//     records), announcements, penalties (DWORD count, CPenalty records) and competitors.
//   2.2.0 up to below 3.0.0: no reader. GetUnreadableReason names them, so that the run list
//     refuses such a file whole (DMReadListFile) instead of guessing at its layout.
// What the old layouts hold is converted into the current record:
// - Old times are in units of 100 microseconds and are widened before they are multiplied, so a
//   race longer than 71 minutes keeps its length. In 2.x records a race time of 0xFFFFFFFF and a
//   minimum lap time of 0 or 0xFFFFFFFF mean none; below 2.0.0 they carry no such meaning.
// - The qualification requirement of a 2.x record becomes the run parameter "BestLaptime" (kind
//   0), "LeaderLaps" (1) or "Position" (2) holding its value as decimal text; the value none
//   (0xFFFFFFFF, from 2.1.0 on 0x7FFFFFFFFFFFFFFF) and other kinds add nothing.
// - Below 2.0.0: the finished byte marks a run that holds timing data (kRunFlagHasData); it never
//   sets kRunFlagDeleted, which would drop the run at the next save. The count bytes (below
//   1.5.0) and bit 0 of the option word (1.5.0 on; it stands for the count-first-passing,
//   count-during-yellow and staggered-start flags together) set or clear their flags. State 1
//   marks a running run with data, state 2 a run with data. Old type 0 and 1 are practice, 2
//   qualifying, 3 race, 4 race started on the green flag; other types leave the run type alone.
// - Penalties of 2.x records become the result corrections of the competitors they name (kind 0
//   total time, 1 laps, 2 lap time; a later penalty of a kind overwrites an earlier one).
// - Files before 3.0.0 counted events from 0, so their event ids become one more; below 2.0.0
//   the data manager's event id offset is added first (files from 1.5.0 on). An event id of
//   0xFFFFFFFF stays none: it must not turn into the competitor database's id.
// - Every reader sets bit 30 of the run id and bit 31 of the event id and always sets the
//   count-during-yellow flag, except that the bytes of a pre-2.0 record decide it.
//
// Range record: begin id 4, end id 4, creation time 4, and from 2.0.0 on two reserved DWORDs
// (written 0, ignored). Message form: begin id, end id, creation time.
//
// Messages (the run list has read the run id that follows the code):
//   67 add range:      the range's message form; the creation time is the server's
//   68 modify range:   DWORD index, the range's message form
//   69 remove range:   DWORD index
//   70-72:             the announcements (CDMAnnouncementContainer)
//   96-98:             the competitors (CDMCompetitorContainer); a change of transponders gives
//                      the loaded passings to their holders again (broadcast 114)
//   112 get passings:  reply run id, DWORD count, every held passing's 61-byte message form in
//                      ascending id order; the requester is a subscriber from then on
//   115 stop passings: the requester stops being a subscriber
// Broadcasts start with the run id: 67 range form; 68 index (0xFFFFFFFF when not in the list) and
// range form; 69 index; 96 a competitor made for an unknown transponder; 114 count and passings.
// An index at or past the number of ranges is ignored; a damaged request throws and changes
// nothing.
//
// Passings: a range holds the passing ids from its begin id to its end id (unsigned; an open range
// has end id 0xFFFFFFFF, one whose end lies below its begin holds none). The data manager opens a
// range when the run becomes the active run (SetBeginID) and closes it when it stops being it
// (SetEndID), and hands each new or modified passing of the run to OnAddPassing or
// OnModifyPassing. The first request for the run's passings loads every passing its ranges name
// from the passing file; the copies stay until the last subscriber leaves, the run's data are
// discarded or the run goes. A passing is placed on the timeline of its decoder and loop, a
// photocell passing without one on the start/finish timeline; a manual one goes to the
// start/finish timeline of the pit when it is marked in pit, else to that of the track. A
// transponder that no competitor of the run holds gets a competitor of its own, except the values
// 0, 9991, 9992 and 0xFFFFFFFF: a copy of the holder in the run's group or a group above it (events
// without a parent are not searched), else a hidden one that holds only the transponder. Photocell
// and manual passings count for their competitor once when checked and once when kept; the count
// only tells whether a competitor has passings.
//
// Ownership: the run owns its containers, ranges and passing copies. The data manager, the
// competitor field list and the run's event and track are borrowed: the data manager and the
// field list outlive the run; the event and track stay valid until the next UpdateTrackEvent.
// Threads: the data manager's module thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "datamodel/BaseRun.h"
#include "datamodel/DataCodes.h"
#include "datamodel/PassingStorage.h"
#include "platform/Types.h"
#include "server/datamanager/DMPassing.h"

class CKXBuffer;
class CMessage;
class CDMAnnouncementContainer;
class CDMCompetitor;
class CDMCompetitorContainer;
class CDMEvent;
class CDMFieldList;
class CDMPassing;
class CDMRunServices;
class CDMTrack;

class CDMRange : public CBaseRange {
public:
    static constexpr DWORD kDiskSize = 20;
    static constexpr DWORD kDiskSize_pre20 = 12;

    // Creation time 0.
    CDMRange(DWORD beginId, DWORD endId);
    ~CDMRange() override;
    CDMRange(const CDMRange&) = default;
    CDMRange& operator=(const CDMRange&) = default;

    // One range record of a run file of `version`.
    void Read(CKXBuffer& buffer, DWORD version);
    // The 20-byte record.
    void Write(CKXBuffer& buffer) const;
};

class CDMRun : public CBaseRun {
public:
    // Smallest run record of any version (a pre-1.5 record with empty texts and lists), for
    // checking the count of a run file.
    static constexpr DWORD kDiskMinimumSize = 56;

    // Why records of a run file of `version` cannot be read; empty when they can.
    static std::string GetUnreadableReason(DWORD version);

    CDMRun(CDMRunServices& dataManager, const CDMFieldList& competitorFields);
    ~CDMRun() override;
    CDMRun(const CDMRun&) = delete;

    // One run record of a file of `version`; the additional data are fitted to `runFields`.
    // Throws on a damaged record or a version without a reader; the run is then to be discarded.
    void Read(CKXBuffer& buffer, DWORD version, const CDMFieldList& runFields);
    void Read_pre30(CKXBuffer& buffer, DWORD version, const CDMFieldList& runFields);
    void Read_pre22(CKXBuffer& buffer, DWORD version, const CDMFieldList& runFields);
    void Read_pre21(CKXBuffer& buffer, DWORD version, const CDMFieldList& runFields);
    void Read_pre20(CKXBuffer& buffer, DWORD version, const CDMFieldList& runFields);
    // Appends the current record and clears the changed mark.
    void Write(CKXBuffer& buffer);

    // Applies a data message addressed to the run; returns the reply (112) or null.
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message);
    void CompetitorsToMessage(CKXBuffer& message) const;
    void AllAnnouncementsToMessage(CKXBuffer& message) const;
    // DWORD count and every range's message form in list order.
    void RangesToMessage(CKXBuffer& message) const;

    // Looks the run's event and that event's track up again.
    void UpdateTrackEvent();

    // Custom run fields: the additional data fitted to the list; a value appended; the value at
    // `index` removed (the later ones move up; an index past the end does nothing).
    void CheckFields(const CDMFieldList& runFields);
    void AddField(const std::string& value);
    void RemoveField(DWORD index);
    // Custom competitor fields, on every competitor of the run.
    void AddCompetitorField(const std::string& value);
    void RemoveCompetitorField(DWORD index);

    // Takes the other's settings (id, creation time, flags, event id, name, date, race distance
    // and time, minimum lap time, type, preamble, last fixed value, additional data) and appends
    // a copy of each of its ranges. Not the upload timestamp, the parameters, the competitors,
    // the announcements, the passings, the subscribers or the event and track.
    CDMRun& operator=(const CDMRun& other);

    // Ranges.
    // Opens a range at `id`: the last range takes it when its begin id is still 0xFFFFFFFF,
    // otherwise a new range [id, 0xFFFFFFFF] is appended.
    void SetBeginID(DWORD id);
    // Closes the last range at `id` when it is open; nothing otherwise.
    void SetEndID(DWORD id);
    // A passing stored for this run while it was not the run being timed (its stop row may
    // reach the passing file after the next run's range opened): the last range grows by it when
    // it ends right before the id, otherwise a range of that id alone is added. Nothing while the
    // last range is open. False when nothing changed.
    bool AddPassingID(DWORD id);
    // Gives up an id that the open last range holds but another run's passing took: the range
    // then begins after it, or ends before it and a new open range begins after it. False when
    // the last range is closed or does not hold the id.
    bool ReleasePassingID(DWORD id);
    // Only stored passings are counted: a range is cut back to the ids below `next` (the next
    // passing's id) and goes when none is left, and an open range that begins after `next`
    // begins at it. What a crash leaves when a range record reached the disk before the rows it
    // names. False when nothing changed.
    bool FitRangesTo(DWORD next);
    // With `broadcast`, 69 for every range from the last to the first; then every range goes.
    void ClearRanges(bool broadcast);
    void OnAddRange(CMessage& message);
    void OnModifyRange(CMessage& message);
    void OnRemoveRange(CMessage& message);
    void BroadcastRange(WORD code, const CDMRange& range) const;

    // Passings.
    // A new passing of the run (the data manager's; it stores and broadcasts it afterwards as
    // the run leaves it). False when the run does not take it (no timeline of its track takes
    // the passing's decoder and loop).
    bool OnAddPassing(CDMPassing& passing);
    // A modified passing of the run; the run's copy of it takes its fields.
    void OnModifyPassing(CDMPassing& passing);
    // Places the passing and keeps it; returns the kept passing, or null when it belongs to no
    // timeline of the track and was freed.
    CDMPassing* AddPassing(std::unique_ptr<CDMPassing> passing);
    void CheckPhotocell(CDMPassing& passing);
    void CheckManual(CDMPassing& passing);
    // The run's competitor that holds the transponder (low 29 bits), made when needed; null for
    // none.
    CDMCompetitor* RequestCompetitor(DWORD transponder);
    // Gives every held passing to the holder of its transponder again, and one whose competitor
    // is gone and whose transponder no one holds to RequestCompetitor, as a load would; the
    // passing counts follow. Broadcasts 114 for those that changed.
    void UpdatePassings();
    std::unique_ptr<CMessage> OnGetPassings(CMessage& request);
    void OnDisconnectPassings(CMessage& request);
    // Frees the passing copies and forgets the competitors' passings; the file and the ranges
    // stay.
    void ClearPassings();

    CDMCompetitorContainer& GetCompetitors() const { return *m_storedCompetitors; }
    CDMAnnouncementContainer& GetAnnouncements() const { return *m_storedAnnouncements; }
    CDMEvent* GetDMEvent() const;
    CDMTrack* GetDMTrack() const;
    // The held copy of a passing, or null.
    const CDMPassing* FindPassing(DWORD id) const;
    int GetHeldPassingCount() const { return static_cast<int>(m_passings.size()); }
    bool IsLoaded() const { return m_loaded; }
    int GetSubscriberCount() const { return static_cast<int>(m_subscribers.size()); }
    DWORD GetChanged() const { return m_changed; }
    void SetChanged(DWORD changed) { m_changed = changed; }
    // What the run list sets on its own: the creation time, the flags (active, timed, deleted),
    // the event, the date and time after the name, and the upload time stamp.
    void SetCreationTime(DWORD time) { m_creationTime = time; }
    void SetFlags(WORD flags) { m_flags = flags; }
    void SetEventID(DWORD id) { m_eventId = id; }
    void SetDate(DWORD date) { m_date = date; }
    void SetUploadTimestamp(DWORD time) { m_uploadTimestamp = time; }
    // What the event-structure XML reader takes from its document.
    void SetRaceLaps(WORD laps) { m_raceLaps = laps; }
    void SetRaceTime(QRVTIME time) { m_raceTime = time; }
    void SetRunType(BYTE type) { m_runType = type; }

private:
    // Ranges are added only by the run's own operations, so every one is a CDMRange.
    using CBaseRun::RangeAdd;
    using CBaseRun::RangesClear;

    // What placing stored passings by the thousand looks up again and again, each found once a
    // load: the timeline of a decoder's loop and the competitor of a transponder.
    struct PlaceLookups;

    // Places the passing (see AddPassing) and keeps a copy of it; the kept copy, or null. With
    // `lookups`, what they hold is used instead of looking again: they stay true only while
    // nothing but this run's placing changes the track or the competitors.
    CDMPassing* Keep(CDMPassing& passing, PlaceLookups* lookups = nullptr);
    // Reads the stored passings of the ranges and keeps them; a range that cannot be read ends
    // it (with a line in the log), and what was read stays.
    void LoadStoredPassings();
    // The 2.x record after its fixed part.
    void Read_2xTail(CKXBuffer& buffer, DWORD version, const CDMFieldList& runFields);
    // What every reader does last.
    void FinishRead();
    int IndexOf(const CDMRange& range) const;
    void Log(const std::string& text) const;

    CDMRunServices& m_dataManager;
    const CDMFieldList& m_competitorFields;
    std::unique_ptr<CDMCompetitorContainer> m_storedCompetitors;
    std::unique_ptr<CDMAnnouncementContainer> m_storedAnnouncements;
    // The modules that asked for the run's passings: (module type, process id, computer address).
    std::set<std::tuple<WORD, DWORD, DWORD>> m_subscribers;
    CPassingStorage<CDMPassing> m_passings;
    bool m_loaded = false;
    DWORD m_changed = 0;
};
