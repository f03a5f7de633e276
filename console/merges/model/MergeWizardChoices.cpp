/*
 * Translates between list positions on the wizard's pages and the fields of the merge definition.
 * Load and Show read the definition into indexes, the setters change only the object's own copy,
 * and Next writes the result back, so the definition stays untouched until then. An index of -1
 * means no selection. The general page needs both Load and Show, since Load leaves the calculation
 * method alone. The tree helper at the end works on the caller's items and shares no state with
 * the two classes.
 */
#include "console/merges/model/MergeWizardChoices.h"

const char* MergeTypeKey(int index, bool quickPage) {
    switch (index) {
        case kMergeTypeBestLap:
            return "lgCombo_MergeBestLaptime";
        case kMergeTypeLaps:
            return "lgCombo_MergeLap";
        case kMergeTypeMostPoints:
            return quickPage ? "lgCombo_MergeMostPoints" : "lgCombo_MostPoints";
        case kMergeTypeLeastPoints:
            return quickPage ? "lgCombo_MergeLessPoints" : "lgCombo_LessPoints";
        default:
            return "";
    }
}

const std::vector<SMergeCalculationEntry>& MergeCalculationEntries() {
    static const std::vector<SMergeCalculationEntry> entries = {
        {"lgCombo_CalculateBest", CMergeInfo::kCalculateMin},
        {"lgCombo_CalculateAverage", CMergeInfo::kCalculateAverage},
        {"lgCombo_Sum", CMergeInfo::kCalculateSum},
    };
    return entries;
}

namespace {
bool IsTypeIndex(int index) {
    return index >= 0 && index < kMergeTypeCount;
}
}  // namespace

void CMergeGeneralChoices::Load(const CMergeInfo& info) {
    m_invertVisible = true;
    switch (info.m_sortType) {
        case CMergeInfo::kSortPractice:
            m_typeIndex = kMergeTypeBestLap;
            break;
        case CMergeInfo::kSortRace:
            m_typeIndex = kMergeTypeLaps;
            break;
        case CMergeInfo::kSortPoints:
            // One sort type serves two list entries and the flag tells them apart. The direction
            // is thus already part of the type, which leaves the invert box without a use.
            m_typeIndex = info.m_descending != 0 ? kMergeTypeMostPoints : kMergeTypeLeastPoints;
            m_invertVisible = false;
            break;
        default:
            m_typeIndex = -1;
            break;
    }
    // The box carries the flag even while hidden, so going back to a lap type shows it as stored.
    m_invert = info.m_descending != 0;
    m_name = info.m_name;
}

// A method that the list does not offer leaves -1, and Next then refuses until the operator picks
// one.
void CMergeGeneralChoices::Show(const CMergeInfo& info) {
    m_calculationIndex = -1;
    const auto& entries = MergeCalculationEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].calculateType == info.m_calculateType) {
            m_calculationIndex = static_cast<int>(i);
            break;
        }
    }
}

void CMergeGeneralChoices::SelectType(int index) {
    if (!IsTypeIndex(index))
        return;
    m_typeIndex = index;
    // These are positions in MergeCalculationEntries: 0 is best, 2 is sum. Reordering that table
    // means changing them as well.
    m_calculationIndex = index == kMergeTypeBestLap ? 0 : 2;
    m_invertVisible = index == kMergeTypeBestLap || index == kMergeTypeLaps;
}

// The calculation method is not looked at here, so Next can still return false while the button is
// enabled.
bool CMergeGeneralChoices::IsNextEnabled() const {
    return !m_name.empty() && IsTypeIndex(m_typeIndex);
}

// The name and the calculate type are written before the merge type is checked, so a false result
// does not mean an unchanged definition.
bool CMergeGeneralChoices::Next(CMergeInfo& info) const {
    info.m_name = m_name;
    const auto& entries = MergeCalculationEntries();
    if (m_calculationIndex < 0 || m_calculationIndex >= static_cast<int>(entries.size()))
        return false;
    info.m_calculateType = entries[static_cast<size_t>(m_calculationIndex)].calculateType;
    switch (m_typeIndex) {
        case kMergeTypeBestLap:
            info.m_sortType = CMergeInfo::kSortPractice;
            info.m_descending = m_invert ? 1 : 0;
            return true;
        case kMergeTypeLaps:
            info.m_sortType = CMergeInfo::kSortRace;
            info.m_descending = m_invert ? 1 : 0;
            return true;
        // For points the direction comes from the chosen type. m_invert may still hold a value
        // from a lap type and is ignored.
        case kMergeTypeMostPoints:
            info.m_sortType = CMergeInfo::kSortPoints;
            info.m_descending = 1;
            return true;
        case kMergeTypeLeastPoints:
            info.m_sortType = CMergeInfo::kSortPoints;
            info.m_descending = 0;
            return true;
        default:
            return false;
    }
}

void CMergeQuickChoices::Load(const CMergeInfo& info) {
    // Sort type 1 becomes index 0. A sort type of 0 gives -1 and one of 5 gives 4, both outside
    // the list, which ends as no selection.
    const int index = info.m_sortType - 1;
    m_typeIndex = IsTypeIndex(index) ? index : -1;
    m_name = info.m_name;
}

bool CMergeQuickChoices::IsNextEnabled(int tickedSources) const {
    return !m_name.empty() && IsTypeIndex(m_typeIndex) && tickedSources > 0;
}

void CMergeQuickChoices::Next(CMergeInfo& info, const std::vector<DWORD>& tickedSourcesInTreeOrder) const {
    info.m_name = m_name;
    switch (m_typeIndex) {
        case kMergeTypeBestLap:
            info.m_sortType = CMergeInfo::kSortPractice;
            info.m_calculateType = CMergeInfo::kCalculateMin;
            break;
        case kMergeTypeLaps:
            info.m_sortType = CMergeInfo::kSortRace;
            info.m_calculateType = CMergeInfo::kCalculateSum;
            break;
        case kMergeTypeMostPoints:
            info.m_sortType = CMergeInfo::kSortPoints;
            info.m_calculateType = CMergeInfo::kCalculateSum;
            info.m_descending = 1;
            break;
        case kMergeTypeLeastPoints:
            info.m_sortType = CMergeInfo::kSortPoints;
            info.m_calculateType = CMergeInfo::kCalculateSum;
            break;
        default:
            break;
    }
    // The definition refuses items beyond its limit, so the first ones in tree order are kept.
    for (DWORD id : tickedSourcesInTreeOrder) {
        // The count is read again for each id, so an id that the definition skips as a duplicate
        // uses up no place.
        if (info.MergeItemGetCount() >= CMergeInfo::kMaxMergeItems)
            break;
        info.AddMergeItem(id);
    }
}

// Clicking an unticked group ticks its runs and clears its merges; clicking it again clears both.
// Children of the other kinds keep their state.
void ApplyQuickTreeClick(bool clickedWasChecked, std::vector<SMergeTreeChild>& children) {
    for (auto& child : children) {
        if (child.kind == EMergeTreeItemKind::Run)
            child.checked = !clickedWasChecked;
        else if (child.kind == EMergeTreeItemKind::Merge)
            child.checked = false;
    }
}
