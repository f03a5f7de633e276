// ResultSelection: what the administrator page's result dialog decides about its selection,
// without a window: which task items are enabled, the heading over the results, the information
// text under them (best lap of a run, sources of a merge), the starting-grid menu and what its
// choice starts, the order of the group menu of a new merge, and the flags that calculating and
// clearing a merge write. The dialog gathers the records from the client's mirror into the plain
// values below and acts on the answers.
//
// Threads: none of its own; plain values only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace ResultSelection {

// Command ids of the task items (and of the column chooser that a child window sends).
inline constexpr DWORD kAnnouncements = 34020;
inline constexpr DWORD kPenalties = 34021;
inline constexpr DWORD kPoints = 34022;
inline constexpr DWORD kPrint = 34023;
inline constexpr DWORD kStartingGrid = 34024;
inline constexpr DWORD kCopyCompetitors = 34025;
inline constexpr DWORD kExport = 34026;
inline constexpr DWORD kNewMergeEasy = 34027;
inline constexpr DWORD kNewMerge = 34028;
inline constexpr DWORD kModifyMerge = 34029;
inline constexpr DWORD kCalculateMerge = 34030;
inline constexpr DWORD kClearMerge = 34031;
inline constexpr DWORD kChangeColumns = 34032;
inline constexpr DWORD kUpload = 34033;
inline constexpr DWORD kExportPoints = 34035;

inline constexpr DWORD kNoSelection = 0xFFFFFFFF;
bool IsRun(DWORD id);
bool IsMerge(DWORD id);

// One item of the task panel: group, caption key, command, picture.
struct TaskItem {
    int group;
    const char* key;
    DWORD command;
    int picture;
};
// The three group captions and the items in panel order.
extern const char* const kTaskGroups[3];
const std::vector<TaskItem>& TaskItems();

// What the enabling depends on.
struct SelectionState {
    DWORD selection = kNoSelection;
    // The selected merge exists and is calculated.
    bool mergeCalculated = false;
    bool hasEvent = false;
};
// Whether the item of `command` is enabled.
bool IsEnabled(DWORD command, const SelectionState& state);

// The heading: "Results Of <group> - <run>", "Merged Results Of <group> - <merge>", or the
// select-first text when nothing is selected. Names of missing records are empty.
std::string Heading(DWORD selection, const std::string& groupName, const std::string& name);

// The information text of a run: the best lap line (none when the best lap holds no time) and
// the first results group's name when it holds "(".
std::string RunInformation(INT64 bestLap, const std::string& bestLapBy, const std::string& firstGroup);

// One source of a merge as the dialog found it.
struct MergeSource {
    bool found = false;
    bool isMerge = false;
    std::string name;
    std::string shortName;
    std::string eventName;
};
// Runs without a short name count R1, R2...; merges M<n> on the same counter; a short name
// takes no number; missing sources add nothing.
std::string MergeSources(const std::vector<MergeSource>& sources);

// ---- starting grid ----
inline constexpr DWORD kGridHeading = 32000;
inline constexpr DWORD kGridWizard = 30000;
inline constexpr DWORD kGridFirstSibling = 31000;

struct GridSelection {
    bool finished = false;
    std::string name;
    // The run already has a created grid and competitors: straight to the wizard.
    bool direct = false;
};
// A child of the selection's parent in the tree, in tree order.
struct GridSibling {
    DWORD id = kNoSelection;
    bool found = false;
    // A run's finished bit, or a merge's calculated state.
    bool finished = false;
    std::string name;
    int picture = -1;
};
struct GridMenuItem {
    DWORD command = 0;
    std::string text;
    bool enabled = true;
    int picture = -1;
    bool separator = false;
};
struct GridMenu {
    std::vector<GridMenuItem> items;
    std::map<DWORD, DWORD> records;
    bool direct = false;
};
GridMenu BuildGridMenu(DWORD selection, const GridSelection& chosen,
                       const std::vector<GridSibling>& siblings);

struct GridAction {
    enum Kind { kNothing, kWizard, kEasy } kind = kNothing;
    DWORD destination = kNoSelection;
    DWORD source = kNoSelection;
};
GridAction ChooseGrid(DWORD selection, bool finished, const GridMenu& menu, DWORD command);

// ---- new merge ----
inline constexpr DWORD kGroupHeading = 31999;
inline constexpr DWORD kFirstGroup = 32000;
struct Group {
    DWORD id = 0;
    std::string name;
};
// Byte order of the names, shorter first on an equal beginning; equal names by id.
bool EventSortFunc(const Group& a, const Group& b);
void SortGroups(std::vector<Group>& groups);

// ---- merge calculation ----
// Asks before recalculating a calculated merge.
bool AskBeforeCalculate(BYTE flags);
// What clearing writes: neither requested nor calculated.
BYTE ClearedFlags(BYTE flags);

}  // namespace ResultSelection
