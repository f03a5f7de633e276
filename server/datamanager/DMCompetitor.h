// CDMCompetitor: the data manager's stored competitor of an event (group), a run or the competitor
// database, and CDMCompetitorContainer, the competitors of one such owner.
//
// A competitor whose car registration is empty is an unrelated competitor: a hidden record that
// only holds transponders (and their passings) that belong to no registered competitor. A run
// creates one for a passing whose transponder nobody holds; the container makes one when a
// competitor gives up, or is removed with, a transponder that has passings, and turns one back
// into a registered competitor when a competitor is added with its transponder. A last name of
// "ClassCompetitor" marks the record of a class; it is stored like any other.
//
// Competitor file record, 3.1.539 and later (the message record of CBaseCompetitor, the same
// field order): id DWORD, car registration, comment, int n, n x (transponder DWORD as stored,
// driver name for exactly that value or empty), int m, m custom field values, flags BYTE, number,
// class, start position WORD, status BYTE, driver registration, first name, last name, points
// double, total-time correction 8, laps correction int, lap-time correction 8, points correction
// double, position penalty int, minimum lap time 8, start offset laps int, start offset time 8.
// The older layouts (Read_pre20 to Read_pre31_538) are read in DMCompetitorOlderFiles.cpp; a
// record is always written in the current layout. The combined name is never stored and reading
// does not build it. Container file form: int count, then the records in ascending id order.
//
// In the data model the lap-time correction is the best-lap-time correction, the position penalty
// the position correction, and the start offset laps and time the grid source laps and total time.
//
// Messages (body after the owner id that the owner has read):
//   96 add:    int n; n x (id, ignored; the record without its id)
//   97 modify: int n; n x (id; the record without its id)
//   98 remove: int n; n x id
// Every change is broadcast through the data manager as the owner id, an int count and the
// records (for 98 only their ids), in the order of the handling. A request is read whole before
// anything changes, so a damaged request changes nothing. A modify or remove request that names
// a competitor the container does not hold is refused whole, with a line in the log: nothing
// changes and nothing is broadcast, so the server and the mirrors that apply its broadcasts stay
// equal. An add request is always answered with one add and then one modify broadcast, empty
// ones too (an add of no competitors is a client's mark that its earlier requests were dealt
// with): the add lists the new competitors; the modify lists those that took a record's place (an
// unrelated competitor that held its transponder) and, unchanged, those whose transponder kept a
// record out (a registered competitor of the run or event held its first transponder).
//
// Transponders: the map from transponder number (low 29 bits) to competitor id keeps each number
// with one competitor of a run or event (the lowest id when several carry it); the competitor
// database keeps no map, so there several competitors may carry one transponder.
//
// Ids: a container hands out one more than the highest id it ever held and never reuses one. Ids
// stay below 0xFFFFFFFF (which names no competitor in passings); an add when they are used up is
// refused with a line in the log rather than wrapping onto a stored competitor.
//
// Ownership: the container owns its competitors (in the CBaseCompetitorContainer map, each a
// CDMCompetitor); pointers it hands out stay valid until the competitor is removed or the
// container is destroyed. The data manager's services and the field list are borrowed and must
// outlive the container; the services may be null (no broadcast, no log).
// Threads: the data manager's module thread only.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "datamodel/BaseCompetitor.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/DataCodes.h"
#include "platform/Types.h"

class CKXBuffer;
class CMessage;
class CDMFieldList;
class CDMServices;

// The last name that marks the record of a class.
inline constexpr const char* kClassCompetitorName = "ClassCompetitor";

class CDMCompetitor : public CBaseCompetitor {
public:
    // Smallest record of a file of `version`, for checking a count against the bytes left.
    static DWORD GetDiskMinimumSize(DWORD version);

    // A hidden, blank (unrelated) competitor with that id.
    explicit CDMCompetitor(DWORD id);
    ~CDMCompetitor() override;
    CDMCompetitor(const CDMCompetitor&) = delete;
    // Copies every stored field and the passing count, but neither the minimum lap time nor the
    // combined name.
    CDMCompetitor& operator=(const CDMCompetitor& competitor);

    // One record of a file of `version` (the reader of that version), then the custom field
    // values fitted to `fields`. Throws on a damaged record.
    void Read(CKXBuffer& buffer, DWORD version, const CDMFieldList& fields);
    void Read_pre20(CKXBuffer& buffer);
    void Read_pre22(CKXBuffer& buffer, DWORD version);
    void Read_pre30(CKXBuffer& buffer);
    void Read_pre31_452(CKXBuffer& buffer);
    void Read_pre31_456(CKXBuffer& buffer);
    void Read_pre31_538(CKXBuffer& buffer);
    void Write(CKXBuffer& buffer) const;

    void CheckFields(const CDMFieldList& fields);
    // Hidden; registrations, comment, number, class, names empty; every custom value empty (the
    // count stays); start position, status, points, the time, laps and points corrections and the
    // minimum lap time 0. Keeps id, combined name, transponders with their drivers, position
    // penalty, start offsets and passing count.
    void MakeUnrelated();
    void AddField(const std::string& value);
    // Removes the value at `index` (the later ones move down); an index past the end does nothing.
    void RemoveField(DWORD index);
    // Appends the value as it is: no duplicate check, no driver name.
    void AddTransponder(DWORD value);
    // Takes registrations, number, class, names, combined name and custom values of `source`, and
    // with `withTransponders` its transponders (unmasked) with their drivers. Nothing else.
    void CopyFrom(const CBaseCompetitor& source, bool withTransponders);

    void SetFlags(BYTE flags) { m_flags = flags; }
    void SetNumber(const std::string& number) { m_number = number; }
    void SetFirstName(const std::string& name) { m_firstName = name; }
    void SetLastName(const std::string& name) { m_lastName = name; }
    void SetClass(const std::string& className) { m_class = className; }
    void SetCarRegNumber(const std::string& registration) { m_carRegistration = registration; }
    void SetDriverRegNumber(const std::string& registration) { m_driverRegistration = registration; }
    void SetStartPosition(WORD position) { m_startPosition = position; }
    void SetPoints(double points) { m_points = points; }
    // The corrections that penalties of older run files set.
    void SetTotalTimeCorrection(INT64 correction) { m_totalTimeCorrection = correction; }
    void SetLapsCorrection(int correction) { m_lapsCorrection = correction; }
    void SetLapTimeCorrection(INT64 correction) { m_bestLapTimeCorrection = correction; }

    // The number of the owning run's passings given to this competitor; kept by the run, never
    // stored.
    int GetPassingCount() const { return m_passingCount; }
    void SetPassingCount(int count) { m_passingCount = count; }

private:
    // The layouts from 2.2.0 on differ only in what follows the points correction.
    enum class Tail { Pre31, DriverNames, MinimumLapTime, PositionPenalty, Current };
    void ReadRecord(CKXBuffer& buffer, Tail tail);

    int m_passingCount = 0;
};

class CDMCompetitorContainer : public CBaseCompetitorContainer {
public:
    // Next ids from here on are not handed out.
    static constexpr UINT64 kIDsUsedUp = 0xFFFFFFFFu;

    CDMCompetitorContainer(CDMServices* dataManager, const CDMFieldList& fields, bool keepsTransponderMap);
    ~CDMCompetitorContainer() override;

    // Reads the file form of `version`: every record is read before any is entered, so a damaged
    // form throws and leaves the container as it was. A record refused by AddCompetitorToMap is
    // discarded.
    void Read(CKXBuffer& buffer, DWORD version);
    void Write(CKXBuffer& buffer) const;

    // Dispatches 96, 97 and 98 (read position after the owner id); other codes are ignored.
    // Returns the result of OnModifyCompetitors or OnRemoveCompetitors, else 0.
    int ProcessMessage(DWORD ownerId, CMessage& message);
    void OnAddCompetitors(DWORD ownerId, CMessage& message);
    // 1 when a competitor's transponders changed (the run then reassigns its passings), else 0.
    int OnModifyCompetitors(DWORD ownerId, CMessage& message);
    // 1 when a competitor was deleted (the run then gives its passings again), else 0. A deleted
    // competitor's transponders with passings that no one else carries get an unrelated holder
    // each (broadcast 96).
    int OnRemoveCompetitors(DWORD ownerId, CMessage& message);

    // int count and every competitor's message record in ascending id order.
    void CompetitorsToMessage(CKXBuffer& message) const;

    // A custom field added to or removed from the competitor field list.
    void AddField(const std::string& value);
    void RemoveField(DWORD index);

    // Enters the competitor: with a transponder map and a non-zero first transponder, at least one
    // of its transponders must be free, else it is refused (null, and it is freed). Otherwise it
    // is stored under its id, replacing one of the same id, and the next id moves past it.
    CDMCompetitor* AddCompetitorToMap(std::unique_ptr<CDMCompetitor> competitor);

    // Transponders (low 29 bits) of which the owning run has passings.
    void AddPassing(DWORD transponder);
    int HasPassings(DWORD transponder) const;
    void ClearPassings();

    // Broadcasts `code` for the listed competitors (not owned) in list order. Every change of a
    // competitor is told this way, so the ids also go to the change sink while one is set.
    void BroadcastCompetitor(DWORD ownerId, WORD code, const std::vector<CDMCompetitor*>& list) const;
    // Null: no sink. The set is borrowed and must outlive its use.
    void SetChangeSink(std::set<DWORD>* sink) { m_changeSink = sink; }
    // Competitors as a journal holds them: each of `present` replaces the one of its id (or is
    // entered), each of `absent` goes; the transponder map is made again once.
    void ApplyJournalled(std::vector<std::unique_ptr<CDMCompetitor>> present,
                         const std::vector<DWORD>& absent);

    CDMCompetitor* FindCompetitor(DWORD id) const;
    std::vector<CDMCompetitor*> GetCompetitorsByID() const;
    // The id the next added competitor gets; kIDsUsedUp and above: every id is used.
    UINT64 GetNextID() const { return m_nextId; }
    bool KeepsTransponderMap() const { return m_keepsTransponderMap; }
    const CDMFieldList& GetFieldList() const { return m_fields; }

private:
    // Competitors are stored only through AddCompetitorToMap, so every one is a CDMCompetitor.
    using CBaseCompetitorContainer::Store;

    // A new unrelated competitor under the next id with `transponder`, entered; null when the ids
    // are used up or it is refused.
    CDMCompetitor* AddUnrelated(DWORD transponder);
    void Log(const std::string& text) const;

    CDMServices* m_dataManager;
    const CDMFieldList& m_fields;
    bool m_keepsTransponderMap;
    std::set<DWORD> m_transpondersWithPassings;
    // Kept wider than the ids so that the last id cannot wrap the next one onto id 0.
    UINT64 m_nextId = 0;
    std::set<DWORD>* m_changeSink = nullptr;
};
