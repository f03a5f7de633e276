/*
 * Computes new positions for a merge's rows and looks up what depends on the merge's kind. Move
 * and Renumber work on plain lists of row ids and positions and touch no client, so they can be
 * checked alone. ApplyMove and RemoveRows feed them from PlacesOf, write the outcome into the
 * client's editable rows and synchronise once at the end.
 */
#include "console/lists/MergePositionModel.h"

#include <algorithm>

#include "client/RMComm.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/Merge.h"
#include "kernel/QRVException.h"

namespace {

// The same bit as kMergeFlagEditorClears, named for how it is read here.
constexpr BYTE kMergeFlagCalculated = kMergeFlagEditorClears;

}  // namespace

// A request for calculation outweighs the mark: 0x04 alone is calculated, 0x06 is not, since its
// results are about to be replaced.
bool CMergePositionModel::IsCalculated(BYTE flags) {
    return (flags & kMergeFlagCalculated) != 0 && (flags & kMergeFlagCalculate) == 0;
}

// The name is the key that columns are saved and loaded under, so a changed name no longer finds
// an operator's saved setup.
std::string CMergePositionModel::SetupName(BYTE kind) {
    switch (kind) {
        case kMergeKindPractice:
            return "MergePracticeQualify";
        case kMergeKindRace:
            return "MergeRace";
        case kMergeKindPoints:
            return "MergePoints";
        default:
            return std::string();
    }
}

// Four common columns come first, then those of the kind; a points merge gets seven in all. An
// unknown kind gets none, not even the common ones.
std::vector<std::string> CMergePositionModel::DefaultColumns(BYTE kind) {
    std::vector<std::string> names = {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_Class"};
    switch (kind) {
        case kMergeKindPractice:
            names.insert(names.end(),
                         {"lgHeader_OverallBestTime", "lgHeader_InSession", "lgHeader_Diff", "lgHeader_Gap"});
            break;
        case kMergeKindRace:
            names.insert(names.end(), {"lgHeader_Laps", "lgHeader_TotalTm", "lgHeader_InSession",
                                       "lgHeader_Diff", "lgHeader_Gap"});
            break;
        case kMergeKindPoints:
            names.insert(names.end(), {"lgHeader_TotalPoints", "lgHeader_Diff", "lgHeader_Gap"});
            break;
        default:
            return {};
    }
    return names;
}

std::string CMergePositionModel::TemplateName(BYTE kind) {
    switch (kind) {
        case kMergeKindPractice:
            return "MergeQualify.PMT";
        case kMergeKindRace:
            return "MergeRace.PMT";
        case kMergeKindPoints:
            return "MergePoints.PMT";
        default:
            return std::string();
    }
}

// Matches the text anywhere in the name, so names that add something to it count as well.
bool CMergePositionModel::IsRunNameColumn(const std::string& name) {
    return name.find(kRunNameColumn) != std::string::npos;
}

std::vector<std::string> CMergePositionModel::WithoutRunNames(const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    for (const std::string& name : names)
        if (!IsRunNameColumn(name))
            kept.push_back(name);
    return kept;
}

// Moving from 5 to 2 turns 2, 3, 4 into 3, 4, 5; moving from 2 to 5 turns 3, 4, 5 into 2, 3, 4.
// Rows outside that span are not returned, which keeps the edits few.
std::vector<SMergePlace> CMergePositionModel::Move(const std::vector<SMergePlace>& rows, DWORD dragged,
                                                   WORD newPosition) {
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [dragged](const SMergePlace& row) { return row.rowId == dragged; });
    // Positions start at 1, so 0 is refused as no place.
    if (found == rows.end() || found->position == newPosition || newPosition == 0)
        return {};
    const int from = found->position;
    const int to = newPosition;
    std::vector<SMergePlace> changes;
    for (const SMergePlace& row : rows) {
        if (row.rowId == dragged)
            continue;
        const int h = row.position;
        // At most one branch can apply, as the target lies either before or after the old place.
        // Another row sharing the dragged row's old position matches neither and stays.
        if (to <= h && h < from)
            changes.push_back({row.rowId, static_cast<WORD>(h + 1)});
        else if (from < h && h <= to)
            changes.push_back({row.rowId, static_cast<WORD>(h - 1)});
    }
    changes.push_back({dragged, newPosition});
    return changes;
}

// Removing the second of 1, 2, 3, 4 gives 1, 2, 3, so gaps close. Every kept row is returned, even
// one whose number stays the same.
std::vector<SMergePlace> CMergePositionModel::Renumber(const std::vector<SMergePlace>& rows,
                                                       const std::set<DWORD>& removed) {
    std::vector<SMergePlace> kept;
    for (const SMergePlace& row : rows)
        if (removed.count(row.rowId) == 0)
            kept.push_back(row);
    std::stable_sort(kept.begin(), kept.end(),
                     [](const SMergePlace& a, const SMergePlace& b) { return a.position < b.position; });
    for (std::size_t i = 0; i < kept.size(); ++i)
        kept[i].position = static_cast<WORD>(i + 1);
    return kept;
}

// Totals of 0 never tie, or all rows still without points would be marked. A missing neighbour, as
// at either end of the list, is no tie.
bool CMergePositionModel::IsTied(double points, std::optional<double> above, std::optional<double> below) {
    if (points == 0.0)
        return false;
    return (above.has_value() && *above == points) || (below.has_value() && *below == points);
}

// The places are copies, so a caller can go on working with them while it queues edits.
std::vector<SMergePlace> CMergePositionModel::PlacesOf(const CBaseMerge& merge) {
    std::vector<SMergePlace> places;
    for (const CBaseMergeRow* row : merge.GetRowOrder())
        places.push_back({row->GetID(), row->GetPosition()});
    return places;
}

// All changes are worked out before the first edit is queued. A row the client gives no editable
// copy for is passed over.
bool CMergePositionModel::ApplyMove(CRMComm& client, DWORD mergeId, DWORD dragged, WORD newPosition) {
    QRV_TRY {
        const CMerge* merge = client.MergeFind(mergeId);
        if (merge == nullptr)
            return false;
        const std::vector<SMergePlace> changes = Move(PlacesOf(*merge), dragged, newPosition);
        if (changes.empty())
            return false;
        for (const SMergePlace& change : changes)
            if (CModifyMergeRow* copy = client.MergeRowGetModify(mergeId, change.rowId))
                copy->SetPosition(change.position);
        client.Synchronize();
        return true;
    }
    QRV_CATCH("CMergePositionModel::ApplyMove()")
}

// The remaining places are computed from the full list before any removal is queued, so the result
// does not depend on when the client drops the rows. Ids that are not in the merge are ignored.
void CMergePositionModel::RemoveRows(CRMComm& client, DWORD mergeId, const std::vector<DWORD>& rowIds) {
    QRV_TRY {
        const CMerge* merge = client.MergeFind(mergeId);
        if (merge == nullptr)
            return;
        const std::set<DWORD> removed(rowIds.begin(), rowIds.end());
        const std::vector<SMergePlace> rest = Renumber(PlacesOf(*merge), removed);
        for (DWORD id : rowIds)
            if (merge->MergeRowFind(id) != nullptr)
                client.MergeRowRemove(mergeId, id);
        for (const SMergePlace& row : rest)
            if (CModifyMergeRow* copy = client.MergeRowGetModify(mergeId, row.rowId))
                copy->SetPosition(row.position);
        client.Synchronize();
    }
    QRV_CATCH("CMergePositionModel::RemoveRows()")
}
