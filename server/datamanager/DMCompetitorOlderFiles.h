// What older data files hold about competitors beyond the competitor record itself (whose older
// readers are CDMCompetitor::Read_pre20 to Read_pre31_538):
//
// - CPenalty: a result penalty of a run file from 2.0.0 to below 3.0.0. Record: DWORD (kept),
//   competitor id DWORD, DWORD (kept), kind BYTE (0 total time, 1 laps, 2 lap time), value (a
//   64-bit time from 2.1.0 on; before, a DWORD: for kinds 0 and 2 in units of 100 microseconds,
//   multiplied in signed 32-bit arithmetic and sign-extended, for other kinds taken unsigned),
//   text. The older run reader applies the penalties to its competitors and frees them.
// - CDriver: a driver of the old competitor database (2.0.0 to below 2.2.0). Record:
//   registration, DWORD (not used), first name, last name, points (a double after 2.1.400, else
//   a DWORD), int k and k DWORDs (not used), int k and k custom field values. A driver named
//   "Gate$" is a class record: first name empty, last name "ClassCompetitor".
// - The old competitor database "CompetitorSetup.dat": a DWORD version, then by version
//     below 2.0.0: DWORD count; per competitor: registration number r DWORD (car registration
//       "C<r>", driver registration "D<r>", r as a signed 32-bit number), hidden BYTE, DWORD (not
//       used), transponder DWORD, DWORD (not used), int n and n texts: number, first name, last
//       name, class, then custom field values;
//     2.0.0 to below 2.2.0: DWORD count and that many drivers; DWORD count of cars; per car: car
//       registration, DWORD and BYTE (not used), number, class, int n and n transponders, int n
//       and n custom field values, int k and the registrations of the car's k drivers;
//     2.2.0 to below 3.0.0: no competitors.
//   LoadCompetitorDatabase_pre30 fills the competitor database's container from the body after
//   the version. The data manager's event list calls it; it then deletes the old file. A damaged
//   body throws before any competitor is entered, so the container is left as it was and the old
//   file can be kept.
//
// Threads: the data manager's module thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

class CKXBuffer;
class CDMCompetitorContainer;

// Penalty kinds.
inline constexpr BYTE kPenaltyTotalTime = 0;
inline constexpr BYTE kPenaltyLaps = 1;
inline constexpr BYTE kPenaltyLapTime = 2;

class CPenalty {
public:
    // Smallest record of any version (a DWORD value and an empty text).
    static constexpr DWORD kDiskMinimumSize = 21;

    CPenalty() = default;

    // One penalty record of a run file of `version`. Throws on a damaged record.
    void Read(CKXBuffer& buffer, DWORD version);

    DWORD GetCompetitorID() const { return m_competitorId; }
    BYTE GetKind() const { return m_kind; }
    INT64 GetValue() const { return m_value; }
    const std::string& GetText() const { return m_text; }

private:
    DWORD m_spare1 = 0;
    DWORD m_competitorId = 0;
    DWORD m_spare2 = 0;
    BYTE m_kind = 0;
    INT64 m_value = 0;
    std::string m_text;
};

class CDriver {
public:
    // Smallest record of any version (empty texts and lists, a DWORD of points).
    static constexpr DWORD kDiskMinimumSize = 28;

    CDriver() = default;

    // One driver record of a database file of `version`. Throws on a damaged record.
    void Read_pre22(CKXBuffer& buffer, DWORD version);

    const std::string& GetRegistration() const { return m_registration; }
    const std::string& GetFirstName() const { return m_firstName; }
    const std::string& GetLastName() const { return m_lastName; }
    double GetPoints() const { return m_points; }
    const std::vector<std::string>& GetAdditionalData() const { return m_additional; }

private:
    std::string m_registration;
    std::string m_firstName;
    std::string m_lastName;
    double m_points = 0;
    std::vector<std::string> m_additional;
};

// Fills `database` from the body of an old "CompetitorSetup.dat" of `version`, positioned after
// the version; the competitors get the container's next ids in file order and their custom field
// values are fitted to its field list. Versions from 2.2.0 on add nothing.
void LoadCompetitorDatabase_pre30(CDMCompetitorContainer& database, CKXBuffer& buffer, DWORD version);
void LoadCompetitorDatabase_pre20(CDMCompetitorContainer& database, CKXBuffer& buffer);
void LoadCompetitorDatabase_pre22(CDMCompetitorContainer& database, CKXBuffer& buffer, DWORD version);
