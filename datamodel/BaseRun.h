// A run: one outing on the track within an event (group): a practice, qualifying or race with
// its timing rules, finish condition and named parameters (qualification requirement, starting
// grid, console-wide defaults on the run named "Def@ult Run Properties"). Run ids carry bit 30.
//
// CBaseRun is the read-only record; CModifyRun the editable copy the console fills and hands to
// the server. CBaseRange is one stretch of passing ids recorded while the run was timed.
//
// Wire form: id DWORD, creation time DWORD, flags WORD (RunFlags.h), event id DWORD, name, date
// DWORD, race laps WORD, race time QRVTIME, minimum lap time QRVTIME, run type BYTE, short name,
// upload timestamp DWORD, run value DWORD, int count n, n additional texts, parameter block.
// The reader starts after the id, replaces additional data and parameters, sets the
// count-during-yellow flag and notifies the run's own observers. Ranges travel in messages of
// their own: begin DWORD, end DWORD, start time DWORD.
//
// Ownership: the run owns its ranges. Track, event and the two containers belong to the live
// run and the data root; the record only refers to them (never transported, never copied).
// Threads: the data model's thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/Parameters.h"
#include "datamodel/AnnouncementContainer.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/RunFlags.h"
#include "datamodel/Subjects.h"
#include "platform/Types.h"

class CKXBuffer;
class CBaseEvent;
class CBaseTrack;

// Run types.
inline constexpr BYTE kRunTypePractice = 0;
inline constexpr BYTE kRunTypeQualifying = 1;
inline constexpr BYTE kRunTypeRace = 2;
// No lap limit.
inline constexpr WORD kNoRaceLaps = 0xFFFF;

class CBaseRange {
public:
    static constexpr DWORD kMessageSize = 12;

    CBaseRange() = default;
    virtual ~CBaseRange();
    CBaseRange(const CBaseRange&) = default;
    CBaseRange& operator=(const CBaseRange&) = default;

    CKXBuffer& RangeToMessage(CKXBuffer& message) const;
    // Reads all three values, the first included.
    CKXBuffer& MessageToRange(CKXBuffer& message);
    // begin <= id <= end, unsigned.
    bool InRange(DWORD id) const;

    DWORD GetBegin() const { return m_begin; }
    DWORD GetEnd() const { return m_end; }
    DWORD GetStartTime() const { return m_startTime; }
    void SetBegin(DWORD id) { m_begin = id; }
    void SetEnd(DWORD id) { m_end = id; }
    void SetStartTime(DWORD time) { m_startTime = time; }

private:
    DWORD m_begin = QRV_NO_ID;  // the server's passing count when timing started
    DWORD m_end = QRV_NO_ID;    // none while the run is being timed
    DWORD m_startTime = 0;      // local seconds since 1970
};

class CBaseRun : public CCompetitorsCallback,
                 public CAnnouncementsCallback,
                 public CRunSubject,
                 public CCompetitorsSubject,
                 public CAnnouncementsSubject,
                 public CResultsSubject {
public:
    CBaseRun();
    ~CBaseRun() override;
    CBaseRun(const CBaseRun&) = delete;
    CBaseRun& operator=(const CBaseRun&) = delete;

    CKXBuffer& RunToMessage(CKXBuffer& message) const;
    // A damaged record throws; the fields read so far keep their values, nobody is notified.
    CKXBuffer& MessageToRun(CKXBuffer& message);

    // Nothing in the record; the live run tells its observers.
    void AddCompetitors() override {}
    void ModifyCompetitors() override {}
    void RemoveCompetitors() override {}
    void AddAnnouncement() override {}
    void ModifyAnnouncement() override {}
    void RemoveAnnouncement() override {}

    // The parameter as a signed 64-bit number; 0x7FFFFFFFFFFFFFFF when absent.
    INT64 GetParameterValue(const std::string& name) const;
    // The parameter's text; empty when absent.
    std::string GetParameterString(const std::string& name) const;
    const CParameters& GetParameters() const { return m_parameters; }

    DWORD GetID() const { return m_id; }
    void SetID(DWORD id) { m_id = id; }
    DWORD GetCreationTime() const { return m_creationTime; }
    WORD GetFlags() const { return m_flags; }
    bool IsDeleted() const { return (m_flags & kRunFlagDeleted) != 0; }
    bool IsRunning() const { return (m_flags & kRunFlagRunning) != 0; }
    DWORD GetEventID() const { return m_eventId; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    DWORD GetDate() const { return m_date; }
    WORD GetRaceLaps() const { return m_raceLaps; }
    QRVTIME GetRaceTime() const { return m_raceTime; }
    QRVTIME GetMinimumLapTime() const { return m_minimumLapTime; }
    BYTE GetRunType() const { return m_runType; }
    const std::string& GetShortName() const { return m_shortName; }
    DWORD GetRunValue() const { return m_runValue; }
    DWORD GetUploadTimestamp() const { return m_uploadTimestamp; }
    const std::vector<std::string>& GetAdditionalData() const { return m_additional; }
    // Empty for a negative index or one past the end.
    std::string GetAdditionalField(int index) const;

    // Ranges, oldest first.
    int GetRangeCount() const { return static_cast<int>(m_ranges.size()); }
    const CBaseRange* GetRange(int index) const;
    void RangeAdd(std::unique_ptr<CBaseRange> range);
    void RangesClear() { m_ranges.clear(); }
    // True when a range, tried in order, holds the passing id; false without ranges.
    bool InRange(DWORD passingId) const;

    CBaseTrack* GetTrack() const { return m_track; }
    CBaseEvent* GetEvent() const { return m_event; }
    void SetTrackEvent(CBaseTrack* track, CBaseEvent* event) {
        m_track = track;
        m_event = event;
    }
    CCompetitorContainer* GetCompetitorContainer() const { return m_competitors; }
    CAnnouncementContainer* GetAnnouncementContainer() const { return m_announcements; }
    void SetContainers(CCompetitorContainer* competitors, CAnnouncementContainer* announcements) {
        m_competitors = competitors;
        m_announcements = announcements;
    }

protected:
    DWORD m_id = QRV_NO_ID;
    DWORD m_creationTime = 0;
    WORD m_flags = kRunFlagsNew;
    DWORD m_eventId = QRV_NO_ID;
    std::string m_name = "New Run";
    DWORD m_date = 0;
    WORD m_raceLaps = kNoRaceLaps;
    QRVTIME m_raceTime = QRVTIME_NONE;
    QRVTIME m_minimumLapTime = QRVTIME_NONE;
    BYTE m_runType = kRunTypePractice;
    std::string m_shortName;
    DWORD m_runValue = 0;  // carried and copied with the settings; no other use
    DWORD m_uploadTimestamp = QRV_NO_ID;
    std::vector<std::string> m_additional;
    CParameters m_parameters;
    std::vector<std::unique_ptr<CBaseRange>> m_ranges;
    CBaseTrack* m_track = nullptr;
    CBaseEvent* m_event = nullptr;
    CCompetitorContainer* m_competitors = nullptr;
    CAnnouncementContainer* m_announcements = nullptr;
};

class CModifyRun : public CBaseRun {
public:
    CModifyRun() = default;
    ~CModifyRun() override;

    // Copies every transported field, id, additional data and parameters included, and
    // appends a copy of each of the source's ranges. Not the track, event or containers.
    CModifyRun& operator=(const CBaseRun& run);
    CModifyRun& operator=(const CModifyRun& run) { return operator=(static_cast<const CBaseRun&>(run)); }
    // Takes over another run's settings: everything transported but id, upload timestamp,
    // parameters and ranges, with the running and has-data flags cleared.
    void CopyFrom(const CBaseRun& source);

    // Each replaces a parameter of the same name.
    void SetParameterValue(const std::string& name, int value);
    void SetParameterValue64(const std::string& name, INT64 value);
    void SetParameterString(const std::string& name, const std::string& value);
    // For the other typed operations (doubles) and removals.
    CParameters& GetParameters() { return m_parameters; }

    void SetCreationTime(DWORD time) { m_creationTime = time; }
    void SetFlags(WORD flags) { m_flags = flags; }
    void SetEventID(DWORD id) { m_eventId = id; }
    void SetDate(DWORD date) { m_date = date; }
    void SetRaceLaps(WORD laps) { m_raceLaps = laps; }
    void SetRaceTime(QRVTIME time) { m_raceTime = time; }
    void SetMinimumLapTime(QRVTIME time) { m_minimumLapTime = time; }
    void SetRunType(BYTE type) { m_runType = type; }
    void SetShortName(const std::string& name) { m_shortName = name; }
    void SetRunValue(DWORD value) { m_runValue = value; }
    void SetUploadTimestamp(DWORD time) { m_uploadTimestamp = time; }
    void SetAddData(int index, const std::string& value);
};
