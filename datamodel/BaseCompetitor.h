// One entrant of an event (group) or run: number, names, class, registrations, transponders
// with the driver that carries each, custom field values, result status and the operator's
// result corrections. The competitor database is held the same way, as the competitors of the
// event id 0x80000000.
//
// CBaseCompetitor is the read-only record that writes itself to a kernel message and reads
// itself back; CModifyCompetitor is the editable copy a window fills and hands to the server.
//
// Wire form (little-endian; a text is a DWORD length and its bytes): id DWORD, car registration,
// comment, int transponder count n, n x (transponder DWORD raw, driver name text), int count m,
// m additional texts, flags BYTE, number, class, start position WORD, status BYTE, driver
// registration, first name, last name, points double, total time correction QRVTIME, laps
// correction int, best lap time correction QRVTIME, points correction double, position
// correction int, minimum lap time QRVTIME, grid source laps int, grid source total time
// QRVTIME. The reader starts after the id; the combined name never travels and is rebuilt.
//
// Threads: one at a time (the thread of the module that owns the data model).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/Types.h"

class CKXBuffer;

// Status values.
inline constexpr BYTE kCompetitorActive = 0;
inline constexpr BYTE kCompetitorDnfNo = 1;
inline constexpr BYTE kCompetitorDqNo = 2;
inline constexpr BYTE kCompetitorDnfYes = 3;
inline constexpr BYTE kCompetitorDns = 4;
inline constexpr BYTE kCompetitorDqYes = 5;
inline constexpr BYTE kCompetitorProvisionalFirst = 6;  // 6..15: provisional places 1 to 10
inline constexpr BYTE kCompetitorPastChampion = 16;

// The statuses that put a competitor below every other in a result: did not finish, did not
// start, disqualified (the "no" answers, provisional places and past champions rank as usual).
constexpr bool IsBottomStatus(int status) {
    return status == kCompetitorDnfYes || status == kCompetitorDns || status == kCompetitorDqYes;
}

// Flags: the competitor's result is hidden.
inline constexpr BYTE kCompetitorHidden = 0x01;

// The id of a competitor that the server has not stored yet (65535, not 0xFFFFFFFF).
inline constexpr DWORD kNewCompetitorID = 0xFFFF;

class CBaseCompetitor {
public:
    // Smallest record with its id: every text empty, no transponders, no additional data.
    static constexpr DWORD kMessageMinimumSize = 104;

    CBaseCompetitor() = default;
    virtual ~CBaseCompetitor();
    CBaseCompetitor(const CBaseCompetitor&) = default;
    CBaseCompetitor& operator=(const CBaseCompetitor&) = default;

    CKXBuffer& CompetitorToMessage(CKXBuffer& message) const;
    // Reads the record after the id. A damaged record throws with the fields read so far.
    CKXBuffer& MessageToCompetitor(CKXBuffer& message);

    // One line: car registration, driver registration, number, class, the first two
    // transponders, first and last name (each followed by a tab), then the additional values
    // separated by tabs, then "\r\n".
    virtual std::string ToString() const;

    // The transponder at `index` (0 past the end), masked to 29 bits unless `raw`.
    DWORD GetTransponder(int index, bool raw = false) const;
    int GetTransponderCount() const { return static_cast<int>(m_transponders.size()); }
    // The driver recorded for exactly that stored value; empty when none.
    std::string GetDriverName(DWORD transponder) const;
    // The driver of `transponder` when it is not 0 and has one, else the combined name.
    std::string GetCombinedName(DWORD transponder = 0) const;
    // Points plus points correction.
    double GetPoints() const { return m_points + m_pointsCorrection; }
    // Additional value `index`; empty for a negative index or one past the end.
    std::string GetAdditionalField(int index) const;
    int GetAdditionalCount() const { return static_cast<int>(m_additional.size()); }

    DWORD GetID() const { return m_id; }
    void SetID(DWORD id) { m_id = id; }
    BYTE GetFlags() const { return m_flags; }
    const std::string& GetNumber() const { return m_number; }
    const std::string& GetClass() const { return m_class; }
    const std::string& GetFirstName() const { return m_firstName; }
    const std::string& GetLastName() const { return m_lastName; }
    const std::string& GetCarRegistration() const { return m_carRegistration; }
    const std::string& GetDriverRegistration() const { return m_driverRegistration; }
    WORD GetStartPosition() const { return m_startPosition; }
    BYTE GetStatus() const { return m_status; }
    const std::string& GetComment() const { return m_comment; }
    // The points without their correction.
    double GetBasePoints() const { return m_points; }
    const std::vector<DWORD>& GetTransponders() const { return m_transponders; }
    const std::vector<std::string>& GetAdditionalData() const { return m_additional; }
    const std::map<DWORD, std::string>& GetDriverNames() const { return m_driverNames; }
    INT64 GetTotalTimeCorrection() const { return m_totalTimeCorrection; }
    // Also called the lap-time correction.
    INT64 GetBestLapTimeCorrection() const { return m_bestLapTimeCorrection; }
    int GetLapsCorrection() const { return m_lapsCorrection; }
    double GetPointsCorrection() const { return m_pointsCorrection; }
    // Also called the position penalty or corrected position.
    int GetPositionCorrection() const { return m_positionCorrection; }
    QRVTIME GetMinimumLapTime() const { return m_minimumLapTime; }
    QRVTIME GetGridSourceTotalTime() const { return m_gridSourceTotalTime; }
    int GetGridSourceLaps() const { return m_gridSourceLaps; }

protected:
    // The last name when the first is empty, else the first name and, when there is a last
    // name, a blank and the last name.
    static std::string CombineNames(const std::string& first, const std::string& last);
    void RebuildCombinedName() { m_combinedName = CombineNames(m_firstName, m_lastName); }

    DWORD m_id = kNewCompetitorID;
    BYTE m_flags = 0;
    std::string m_number;
    std::string m_class;
    std::string m_firstName;
    std::string m_lastName;
    std::string m_combinedName;
    // Empty: a placeholder for transponders that belong to no one.
    std::string m_carRegistration;
    std::string m_driverRegistration;
    WORD m_startPosition = 0;
    BYTE m_status = kCompetitorActive;
    std::string m_comment;
    double m_points = 0;
    std::vector<DWORD> m_transponders;  // raw values, index 0 first
    std::vector<std::string> m_additional;
    std::map<DWORD, std::string> m_driverNames;  // non-empty names only
    // Corrections are differences (new value minus computed value) applied by the results.
    INT64 m_totalTimeCorrection = 0;
    INT64 m_bestLapTimeCorrection = 0;
    int m_lapsCorrection = 0;
    double m_pointsCorrection = 0;
    int m_positionCorrection = 0;
    // Taken over from the result a starting grid was built from.
    QRVTIME m_minimumLapTime = 0;
    QRVTIME m_gridSourceTotalTime = 0;
    int m_gridSourceLaps = 0;
};

class CModifyCompetitor : public CBaseCompetitor {
public:
    CModifyCompetitor() = default;
    ~CModifyCompetitor() override;
    CModifyCompetitor(const CModifyCompetitor&) = default;
    CModifyCompetitor& operator=(const CModifyCompetitor&) = default;

    // Copies every field, the combined name, transponders, additional data and drivers included.
    CModifyCompetitor& operator=(const CBaseCompetitor& competitor);
    // Takes over the identity of another competitor: registrations, number, class, names and
    // additional data, and with `withTransponders` its transponders and drivers. Id, flags,
    // start position, status, comment, points, corrections and grid values stay.
    void CopyFrom(const CBaseCompetitor& source, bool withTransponders);
    // Appends empty values until `index` exists, then sets it.
    void SetAddData(int index, const std::string& value);
    // Nothing when `transponder` is not 0 and held at any index; else pads with 0 until `index`
    // exists and stores it there (0 clears a slot without shortening the list).
    void SetTransponder(int index, DWORD transponder);
    // Keeps only transponders, drivers, the additional data count and the fields outside the
    // identity: names, registrations, number and class empty, points 0, additional values empty.
    void MakeUnrelated();

    void SetFlags(BYTE flags) { m_flags = flags; }
    void SetNumber(const std::string& number) { m_number = number; }
    void SetClass(const std::string& className) { m_class = className; }
    void SetFirstName(const std::string& name) {
        m_firstName = name;
        RebuildCombinedName();
    }
    void SetLastName(const std::string& name) {
        m_lastName = name;
        RebuildCombinedName();
    }
    void SetCarRegistration(const std::string& registration) { m_carRegistration = registration; }
    void SetDriverRegistration(const std::string& registration) { m_driverRegistration = registration; }
    void SetStartPosition(WORD position) { m_startPosition = position; }
    void SetStatus(BYTE status) { m_status = status; }
    void SetComment(const std::string& comment) { m_comment = comment; }
    void SetPoints(double points) { m_points = points; }
    // Records (non-empty) or forgets (empty) the driver of a transponder value.
    void SetDriverName(DWORD transponder, const std::string& name);
    void SetTotalTimeCorrection(INT64 correction) { m_totalTimeCorrection = correction; }
    void SetBestLapTimeCorrection(INT64 correction) { m_bestLapTimeCorrection = correction; }
    void SetLapsCorrection(int correction) { m_lapsCorrection = correction; }
    void SetPointsCorrection(double correction) { m_pointsCorrection = correction; }
    void SetPositionCorrection(int correction) { m_positionCorrection = correction; }
    void SetMinimumLapTime(QRVTIME time) { m_minimumLapTime = time; }
    void SetGridSourceTotalTime(QRVTIME time) { m_gridSourceTotalTime = time; }
    void SetGridSourceLaps(int laps) { m_gridSourceLaps = laps; }
};
