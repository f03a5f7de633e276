// The competitor editor's decisions without a window: the queue of work items, how transponder
// fields are read and deduplicated, how registrations are generated, the driver-identification
// slots and the commit of one work item with its copies into the database, the group and the
// group's runs. CCarDriverDialog and CDriverIDDialog only move texts between these and controls.
//
// Ownership: the client is lent and must outlive the rules; the queue owns its work items.
// Threads: the user-interface thread only (the client's mirror changes on the same thread).
#pragma once

#include <array>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "common/Crc16.h"
#include "platform/Types.h"

class CBaseCompetitor;
class CBaseMergeRow;
class CModifyCompetitor;
class CModifyMergeRow;
class CRMComm;
class CRun;
class Cevent;

namespace CarDriver {
inline constexpr DWORD kDatabaseID = 0x80000000;
inline constexpr DWORD kNoKey = 0xFFFFFFFF;
// A transponder the operator declined.
inline constexpr DWORD kDeclined = 0xFFFFFFFF;
// Below this a typed transponder is questioned.
inline constexpr DWORD kLowestTransponder = 999;
// Driver-identification slots: 0 to 5 the six drivers, 6 the plain shared transponder.
inline constexpr int kDriverSlots = 7;
inline constexpr int kDriverRows = 6;
inline constexpr DWORD kDriverBitsMask = 0xE0000000;
inline constexpr int kDriverShift = 29;

enum EKind {
    kMergeEdit = 0,
    kEventEdit = 1,
    kRunEdit = 2,
    kRunCompletion = 3,
    kEventAdd = 4,
    kRunAdd = 5,
};
}  // namespace CarDriver

// One work item of the editor.
struct CCarDriverObject {
    int kind = CarDriver::kEventAdd;
    DWORD ownerID = 0xFFFFFFFF;
    DWORD key = CarDriver::kNoKey;
    // Mirror records, not owned: the shown competitor (edits) and the editable copy (commit).
    CBaseCompetitor* shown = nullptr;
    CModifyCompetitor* modify = nullptr;
    // A merge-row edit's row and its editable copy, in place of the competitor.
    const CBaseMergeRow* shownRow = nullptr;
    CModifyMergeRow* modifyRow = nullptr;
    // The add kinds: the class the next new competitor starts with.
    std::string className;

    bool IsAdd() const { return kind == CarDriver::kEventAdd || kind == CarDriver::kRunAdd; }
    bool IsRunKind() const {
        return kind == CarDriver::kRunEdit || kind == CarDriver::kRunCompletion || kind == CarDriver::kRunAdd;
    }
    bool NeedsRegistrations() const { return kind == CarDriver::kRunCompletion || IsAdd(); }
    // What the form shows: the competitor, or the competitor a merge row stands for (its totals
    // cell); null for adds and for a competitor or row that is gone.
    const CBaseCompetitor* ShownRecord() const;
};

// The work items in the order they were queued; the first is the one shown.
class CCarDriverQueue {
public:
    void Add(int kind, DWORD ownerID, DWORD key, const std::string& className = {});
    // Makes the first work item current (when none is); null when the queue is empty.
    CCarDriverObject* PrepareNext();
    CCarDriverObject* Current() const { return m_current; }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Work items after the current one.
    int GetToDo() const { return GetCount() > 0 ? GetCount() - 1 : 0; }
    // After a commit: a single add stays queued for the next new competitor when `keepSingleAdd`;
    // otherwise the current work item is dropped.
    void FinishCurrent(bool keepSingleAdd);
    void Clear();

private:
    std::list<std::unique_ptr<CCarDriverObject>> m_items;
    CCarDriverObject* m_current = nullptr;
};

// Three transponders as stored: a repeated number is dropped and a gap in the middle closed.
void DedupeTransponders(DWORD& t1, DWORD& t2, DWORD& t3);

// The registration text generated from the form (number and class, or first and last name)
// and the low 16 bits of a tick count: the CRC and the CRC times the ticks, both in hexadecimal.
std::string GenerateRegistration(const CCrc16& crc, const std::string& text, DWORD ticks);

// The driver-identification slots and how the dialog's rows are read back into them.
class CDriverIDSlots {
public:
    void SetTransponder(int slot, DWORD number, const std::string& name);
    // Slots above 6 leave the outputs untouched.
    void GetTransponder(int slot, DWORD& number, std::string& name);
    // 1 when the competitor's drivers share one transponder (driver bits in slot 1).
    int GetDriverIDFlag() const { return m_flag; }
    // The rows as the dialog shows them: the transponder text ("" for 0) and the name.
    std::string RowTransponderText(int row);
    std::string RowName(int row) { return m_names[row]; }
    // Reads the six rows back. `lookup` turns a capitalised text into a number (a translation's
    // transponder, else the parsed text, 0 for an empty text).
    void ReadBack(bool shared, const std::array<std::string, CarDriver::kDriverRows>& transponders,
                  const std::array<std::string, CarDriver::kDriverRows>& names,
                  const std::function<DWORD(const std::string&)>& lookup);

private:
    std::map<int, DWORD> m_transponders;
    std::map<int, std::string> m_names;
    int m_flag = 0;
};

// What the operator typed for one work item.
struct SCarDriverForm {
    std::string number;
    std::string className;
    std::string carRegistration;
    std::string driverRegistration;
    std::string firstName;
    std::string lastName;
    bool generateCar = false;
    bool generateDriver = false;
    std::array<std::string, 3> transponders;
    std::array<std::string, 8> additional;
    // Driver-identification mode: the slots replace the three transponder fields.
    bool driverIDMode = false;
    std::array<DWORD, CarDriver::kDriverSlots> driverTransponders{};
    std::array<std::string, CarDriver::kDriverSlots> driverNames;
    // The option boxes.
    bool addToDatabase = true;
    bool addToGroup = true;
    bool addToRun = false;
    bool updateToDatabase = false;
    bool updateToGroup = true;
    bool updateToRun = false;
};

class CCarDriverRules {
public:
    enum class ECheck {
        kPass,
        kEmptyRegistration,
        kCarInDatabase,
        // A transponder field the operator declined: refused silently.
        kDeclined,
        // Another competitor of the group or run the work item belongs to holds a transponder.
        kTransponderUsed,
        // A run's work item whose commit reaches the group: another competitor of the group holds
        // a transponder.
        kTransponderUsedInGroup,
        // The group, run or merged result the work item belongs to is gone or marked deleted
        // (another console removed it while the editor was open): the item cannot be stored.
        kOwnerGone,
    };

    using Clock = std::function<DWORD()>;
    // Asked for a low transponder; true to use it.
    using Ask = std::function<bool(const std::string& upperText)>;

    CCarDriverRules(CRMComm& client, Clock clock) : m_client(client), m_clock(std::move(clock)) {}

    // The number a transponder field stands for: the number of the translation whose short
    // number the text is (letter case aside), else the text parsed in capitals, 0 for an empty
    // field; kDeclined when `ask` (if any) says no to a number below 999.
    DWORD ReadTransponder(const std::string& text, const Ask& ask) const;
    // Fills the registrations whose auto-generate box is checked.
    void GenerateRegistrations(SCarDriverForm& form) const;
    // The work item's owner is no longer in the mirror, or marked deleted (a run: or its group).
    bool IsOwnerGone(const CCarDriverObject& object) const;
    // The checks before a store (the registrations may be generated into `form`); kOwnerGone
    // comes before every other check.
    ECheck Check(const CCarDriverObject& object, SCarDriverForm& form, const Ask& ask) const;
    // The message and caption of a refusal ("" for none).
    static std::pair<std::string, std::string> Message(ECheck check, const CCarDriverObject& object);

    // Writes the form into the work item's editable copy, queues the copies and synchronises once.
    void Commit(CCarDriverObject& object, const SCarDriverForm& form);

    // Whether the run takes copies for its group: being timed, or its results cleared.
    static bool IsEligibleRun(const CRun& run, DWORD groupID);
    // The shown record of an edit (null when the competitor is gone); a run edit of a competitor
    // without a car registration becomes a run completion. A merge-row edit finds its row
    // (left null when the merge or the row is gone) and returns null.
    CBaseCompetitor* PrepareShown(CCarDriverObject& object) const;

private:
    void PrepareModify(CCarDriverObject& object);
    void WriteForm(CModifyCompetitor& target, const SCarDriverForm& form) const;
    void WriteForm(CModifyMergeRow& target, const SCarDriverForm& form) const;
    std::array<DWORD, 3> FormTransponders(const SCarDriverForm& form) const;
    void CommitAllChanges(const CCarDriverObject& object, const SCarDriverForm& form);
    void AddToDatabase(const CBaseCompetitor& combined);
    void UpdateToDatabase(const CBaseCompetitor& combined);
    void AddToEvent(const CBaseCompetitor& combined, Cevent& group);
    void UpdateToEvent(const CBaseCompetitor& combined, Cevent& group, DWORD runID);
    void AddToRuns(const CBaseCompetitor& combined, DWORD groupID, DWORD skipRunID);
    void UpdateToRuns(const CBaseCompetitor& combined, DWORD groupID, DWORD skipRunID);
    Cevent* GroupOfRun(DWORD runID) const;

    CRMComm& m_client;
    Clock m_clock;
    CCrc16 m_crc;
};
