#pragma once
// What the merge wizard's general page and its quick (single page) form decide, kept apart from the
// windows so that the mapping between the lists and the merge definition is testable without a
// display. The windows hold only controls and forward every change here.
#include <string>
#include <vector>

#include "console/merges/model/MergeInfo.h"

// The four merge types, in list order (the lists are not sorted).
inline constexpr int kMergeTypeCount = 4;
inline constexpr int kMergeTypeBestLap = 0;
inline constexpr int kMergeTypeLaps = 1;
inline constexpr int kMergeTypeMostPoints = 2;
inline constexpr int kMergeTypeLeastPoints = 3;

// Language key of a merge type entry; the two pages word the points entries differently.
const char* MergeTypeKey(int index, bool quickPage);

// The calculation methods the general page offers, in list order, with the calculate type each
// stores. "max" is never offered.
struct SMergeCalculationEntry {
    const char* key;
    int calculateType;
};
const std::vector<SMergeCalculationEntry>& MergeCalculationEntries();

// The general page: name, merge type, invert box and calculation method.
class CMergeGeneralChoices {
public:
    // The page's first fill from the definition: type, invert box (checked and shown), name.
    void Load(const CMergeInfo& info);
    // Each time the page is shown: the calculation method the definition holds, or none.
    void Show(const CMergeInfo& info);
    // The operator confirmed a merge type: the method follows it and the invert box shows only
    // where a lap ranking can be reversed. Out of range means no selection, nothing changes.
    void SelectType(int index);
    void SetName(const std::string& name) { m_name = name; }
    void SetInvert(bool invert) { m_invert = invert; }
    void SelectCalculation(int index) { m_calculationIndex = index; }

    // Polled by the frame: no side effects.
    bool IsNextEnabled() const;
    // Writes into the definition; false keeps the wizard on the page (the name is kept anyway).
    bool Next(CMergeInfo& info) const;

    const std::string& Name() const { return m_name; }
    int TypeIndex() const { return m_typeIndex; }
    int CalculationIndex() const { return m_calculationIndex; }
    bool Invert() const { return m_invert; }
    bool InvertVisible() const { return m_invertVisible; }

private:
    std::string m_name;
    int m_typeIndex = -1;
    int m_calculationIndex = -1;
    bool m_invert = false;
    bool m_invertVisible = true;
};

// The quick page: name, merge type and the ticked sources; creates the merge itself.
class CMergeQuickChoices {
public:
    void Load(const CMergeInfo& info);
    void SetName(const std::string& name) { m_name = name; }
    void SelectType(int index) { m_typeIndex = index; }

    // `tickedSources`: ticked runs and merges on the tree's second level.
    bool IsNextEnabled(int tickedSources) const;
    // Name, type and calculation, then the sources in tree order up to the definition's limit; the
    // caller creates the merge afterwards.
    void Next(CMergeInfo& info, const std::vector<DWORD>& tickedSourcesInTreeOrder) const;

    const std::string& Name() const { return m_name; }
    int TypeIndex() const { return m_typeIndex; }

private:
    std::string m_name;
    int m_typeIndex = -1;
};

// What a click on a tree item of the quick page does to the items directly below it: runs follow
// the clicked item's new state (the opposite of its state before the click), merges are unticked
// since a group's merges usually already hold its runs. Deeper levels are untouched.
enum class EMergeTreeItemKind { Group, Run, Merge, Other };
struct SMergeTreeChild {
    EMergeTreeItemKind kind;
    bool checked;
};
void ApplyQuickTreeClick(bool clickedWasChecked, std::vector<SMergeTreeChild>& children);
