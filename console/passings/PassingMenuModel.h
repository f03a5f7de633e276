// What the passing list offers on its selected rows, decided without a window: the context menu
// (delete and undelete, invalidate and validate, insert a manual passing, assign and unassign,
// modify, make unrelated, switch the transponder with another competitor, show all passings,
// print and export), where an edit of a row goes, and the lap-row and competitor changes behind
// the commands, each sent in one synchronisation. The keys are the result list's (one table).
//
// The switch entries carry the other competitor's id as their action's data under the one
// command kSwitch, so that no competitor id can be taken for a fixed command.
//
// Threads: the user-interface thread (the client's).
#pragma once

#include <string>
#include <vector>

#include "console/lists/ResultListRules.h"
#include "platform/Types.h"

class CBaseCompetitor;
class CBaseCompetitorContainer;
class CModifyCompetitor;
class CRMComm;
class CRMLapViewRow;

namespace PassingCommand {
inline constexpr DWORD kDelete = 34000;
inline constexpr DWORD kUndelete = 34001;
inline constexpr DWORD kInvalidate = 34002;
inline constexpr DWORD kValidate = 34003;
inline constexpr DWORD kAssign = 34004;
inline constexpr DWORD kUnassign = 34005;
inline constexpr DWORD kModify = 34006;
inline constexpr DWORD kSelectAll = 34009;
inline constexpr DWORD kShowAll = 34010;
inline constexpr DWORD kMakeUnrelated = 34011;
inline constexpr DWORD kInsertManual = 34012;
inline constexpr DWORD kPrint = 34013;
inline constexpr DWORD kExport = 34014;
// A switch entry; the other competitor's id is the entry's data.
inline constexpr DWORD kSwitch = 34015;
// The keys.
inline constexpr DWORD kKeyDelete = 10598;
inline constexpr DWORD kKeySelectAll = 10688;
inline constexpr DWORD kKeyEdit = 10601;
}  // namespace PassingCommand

class CPassingMenuModel {
public:
    struct SState {
        bool hasRun = false;
        // The run shown is the one being timed.
        bool runActive = false;
        int selected = 0;
        // The selected row when exactly one is.
        const CRMLapViewRow* row = nullptr;
        // Its competitor as the run holds it; null when the run does not (or no competitor).
        const CBaseCompetitor* competitor = nullptr;
        int runCompetitors = 0;
        // The list shows the passings of chosen competitors only: "Show All Passings" lifts it.
        bool filtered = false;
        // The switch entries (SwitchMenu).
        std::vector<CResultMenuEntry> switches;
    };
    static std::vector<CResultMenuEntry> Menu(const SState& state);
    // The run's other visible competitors, one per number value (the first in id order keeps
    // it), ascending: "(number) name" and the first transponder after a tab.
    static std::vector<CResultMenuEntry> SwitchMenu(CBaseCompetitorContainer& competitors,
                                                    DWORD competitorId);
    // The value of a number's beginning as a decimal conversion reads it (blanks and a sign
    // allowed, 0 without a digit), held at the 64-bit limits instead of wrapping.
    static INT64 LeadingNumber(const std::string& number);

    // ---- the changes, one synchronisation each ----
    // Deleted on or off for every row (flag rows too); the number of rows queued.
    static int SetDeleted(CRMComm& client, DWORD runId, const std::vector<const CRMLapViewRow*>& rows,
                          bool on);
    // Invalid on or off for every row but flag rows.
    static int SetInvalid(CRMComm& client, DWORD runId, const std::vector<const CRMLapViewRow*>& rows,
                          bool on);
    // A manual or photocell row with a competitor loses its transponder.
    static bool Unassign(CRMComm& client, DWORD runId, const CRMLapViewRow& row);
    // The identity of `source` on `target`: number, class, registration, names, additional data
    // and both points values, each into its own field; driver registration, transponders and
    // driver names stay.
    static void CopyIdentity(const CBaseCompetitor& source, CModifyCompetitor& target);
    // The two competitors swap identities, each keeping its transponders.
    static bool SwitchTransponders(CRMComm& client, DWORD runId, DWORD first, DWORD second);
    enum class EInsert { kDone, kNoTime, kFailed };
    // A manual passing 1 ms after the row; refused for a row without a time of day.
    static EInsert InsertManual(CRMComm& client, DWORD runId, const CRMLapViewRow& row);

    // Where Modify and Enter send a row.
    enum class ERoute { kNothing, kFlagDialog, kAssignDialog, kUnrelated, kEditor };
    static ERoute RouteModify(const CRMLapViewRow& row, const CBaseCompetitor* competitor,
                              bool hasAssignDialog);
    static ERoute RouteEdit(const CRMLapViewRow& row, const CBaseCompetitor* competitor,
                            bool hasAssignDialog);
};
