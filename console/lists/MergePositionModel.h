// CMergePositionModel: what the merge result list decides about its rows, without a window: the
// positions after a row is moved to a new place or rows are removed, the tie marks of a points
// merge, whether a merge counts as calculated, and which column setup and print template each kind
// of merge uses (the run-name columns never part of a saved setup).
//
// Positions are the merge rows' stored positions (1 for the first place), not the rows' places in
// the list: the list may be sorted on any column, and a move still shifts exactly the rows between
// the old and the new position.
//
// The two edits (ApplyMove, RemoveRows) queue editable copies and removals on the client and send
// them with one synchronisation; the list shows the new order once the server's recalculated rows
// come back.
//
// Threads: the user-interface thread (the client's).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Types.h"

class CBaseMerge;
class CRMComm;

// A merge row and its position.
struct SMergePlace {
    DWORD rowId = 0;
    WORD position = 0;

    bool operator==(const SMergePlace& other) const = default;
};

class CMergePositionModel {
public:
    static constexpr const char* kRunNameColumn = "lgHeader_RunName";

    // Calculated: the server's calculation mark (0x04) set and no calculation asked for (0x02).
    static bool IsCalculated(BYTE flags);
    // The column setup of a merge kind; empty for a kind that keeps none.
    static std::string SetupName(BYTE kind);
    // The columns a setup of that kind starts with before the operator saved one (the run-name
    // columns are appended by the list).
    static std::vector<std::string> DefaultColumns(BYTE kind);
    // The print template of a merge kind; empty for any other kind.
    static std::string TemplateName(BYTE kind);
    static bool IsRunNameColumn(const std::string& name);
    // The names a setup stores: the run-name columns left out.
    static std::vector<std::string> WithoutRunNames(const std::vector<std::string>& names);

    // The rows whose position changes when `dragged` moves to `newPosition`, with their new
    // positions, the dragged row last. Rows between the new and the old position shift one place
    // towards the old one. Empty when nothing changes (an unknown row, the same position).
    static std::vector<SMergePlace> Move(const std::vector<SMergePlace>& rows, DWORD dragged,
                                         WORD newPosition);
    // The rows left after the removal of `removed`, numbered 1..n in their position order; rows of
    // equal position keep the order they have in `rows`.
    static std::vector<SMergePlace> Renumber(const std::vector<SMergePlace>& rows,
                                             const std::set<DWORD>& removed);
    // Whether a total of points is tied with a neighbour's (exactly equal, and not 0).
    static bool IsTied(double points, std::optional<double> above, std::optional<double> below);

    // The merge's rows in their arrival order.
    static std::vector<SMergePlace> PlacesOf(const CBaseMerge& merge);
    // Sends the move as position edits, one synchronisation; false when nothing changes.
    static bool ApplyMove(CRMComm& client, DWORD mergeId, DWORD dragged, WORD newPosition);
    // Removes the rows and renumbers the rest, one synchronisation.
    static void RemoveRows(CRMComm& client, DWORD mergeId, const std::vector<DWORD>& rowIds);
};
