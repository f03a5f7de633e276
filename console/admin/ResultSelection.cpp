#include "console/admin/ResultSelection.h"

#include <algorithm>
#include <cstring>

#include "common/ProgramContext.h"
#include "console/lists/MergePositionModel.h"
#include "datamodel/BaseMerge.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace ResultSelection {

namespace {

constexpr DWORD kRunKind = 0x40000000;
constexpr DWORD kMergeKind = 0x20000000;

std::string Tr(const char* key) {
    return CProgramContext::Translate(key);
}

}  // namespace

bool IsRun(DWORD id) {
    return id != kNoSelection && (id & kRunKind) != 0;
}
bool IsMerge(DWORD id) {
    return id != kNoSelection && (id & kRunKind) == 0 && (id & kMergeKind) != 0;
}

const char* const kTaskGroups[3] = {"lgLabel_Result_Tasks", "lgLabel_Merged_Result_Tasks",
                                    "lgLabel_Publish_Tasks"};

const std::vector<TaskItem>& TaskItems() {
    static const std::vector<TaskItem> items = {
        {0, "lgButton_AssignPoints", kPoints, 3},
        {0, "lgLabel_Create_Starting_Grid", kStartingGrid, 6},
        {0, "lgButton_Announcements", kAnnouncements, 19},
        {0, "lgButton_Penalties", kPenalties, 20},
        {0, "lgButton_Copy_to_Run", kCopyCompetitors, 8},
        {1, "lgButton_New_Merge_Easy", kNewMergeEasy, 21},
        {1, "lgButton_New_Merge", kNewMerge, 21},
        {1, "lgButton_Modify_Merge", kModifyMerge, 24},
        {1, "lgButton_Calculate_Merge", kCalculateMerge, 22},
        {1, "lgButton_Clear_Merge", kClearMerge, 21},
        {2, "lgLabel_Publish_on_Vexola", kUpload, 23},
        {2, "lgButton_Export_Results", kExport, 1},
        {2, "lgButton_Export_Points", kExportPoints, 1},
        {2, "lgButton_Print", kPrint, 0},
    };
    return items;
}

bool IsEnabled(DWORD command, const SelectionState& state) {
    const bool any = state.selection != kNoSelection;
    const bool run = IsRun(state.selection);
    const bool merge = IsMerge(state.selection);
    switch (command) {
        case kPoints:
        case kAnnouncements:
        case kCopyCompetitors:
        case kExport:
        case kExportPoints:
        case kPrint:
            return any;
        case kStartingGrid:
            return run || (merge && state.mergeCalculated);
        case kPenalties:
            return run;
        case kNewMergeEasy:
            return state.hasEvent;
        case kModifyMerge:
        case kCalculateMerge:
        case kClearMerge:
            return merge;
        default:
            return true;
    }
}

GridAction ChooseGrid(DWORD selection, bool finished, const GridMenu& menu, DWORD command) {
    GridAction action;
    if (menu.direct || command == kGridWizard) {
        action.kind = GridAction::kWizard;
        action.source = selection;
        return action;
    }
    const auto found = menu.records.find(command);
    if (found == menu.records.end())
        return action;
    action.kind = GridAction::kEasy;
    action.source = finished ? selection : found->second;
    action.destination = finished ? found->second : selection;
    return action;
}

bool EventSortFunc(const Group& a, const Group& b) {
    // std::string compares as unsigned bytes, a shorter name first on an equal beginning.
    const int order = a.name.compare(b.name);
    if (order != 0)
        return order < 0;
    return a.id < b.id;
}

void SortGroups(std::vector<Group>& groups) {
    std::sort(groups.begin(), groups.end(), EventSortFunc);
}

bool AskBeforeCalculate(BYTE flags) {
    return CMergePositionModel::IsCalculated(flags);
}

BYTE ClearedFlags(BYTE flags) {
    return static_cast<BYTE>(flags & ~(kMergeFlagCalculate | kMergeFlagEditorClears));
}

}  // namespace ResultSelection

std::string ResultSelection::Heading(DWORD selection, const std::string& groupName, const std::string& name) {
    QRV_TRY {
        // The parts are joined without a length limit: long group and run names stay whole.
        if (IsRun(selection))
            return Tr("lgLabel_Results_Of") + " " + groupName + " - " + name;
        if (IsMerge(selection))
            return Tr("lgLabel_Merged_Results_Of") + " " + groupName + " - " + name;
        return Tr("lgLabel_Select_a_Run_Merge");
    }
    QRV_CATCH("ResultSelection::Heading()")
}

std::string ResultSelection::RunInformation(INT64 bestLap, const std::string& bestLapBy,
                                            const std::string& firstGroup) {
    QRV_TRY {
        std::string text;
        if (bestLap != QRVTIME_NONE)
            text = "\r\n " + Tr("lgLabel_Best") + ": " + TimeToString(bestLap, true, 3) + " " +
                   Tr("lgLabel_by") + " " + bestLapBy;
        if (firstGroup.find('(') != std::string::npos)
            text += "\r\n " + firstGroup;
        return text;
    }
    QRV_CATCH("ResultSelection::RunInformation()")
}

std::string ResultSelection::MergeSources(const std::vector<MergeSource>& sources) {
    QRV_TRY {
        std::string text = "\r\n";
        int counter = 1;
        for (const MergeSource& source : sources) {
            if (!source.found)
                continue;
            if (source.isMerge)
                text += " M" + std::to_string(counter++) + ".\t" + source.name + " - " + source.eventName +
                        "\r\n";
            else if (!source.shortName.empty())
                text += " " + source.shortName + "\t - " + source.eventName + "\r\n";
            else
                text += " R" + std::to_string(counter++) + ".\t" + source.name + " - " + source.eventName +
                        "\r\n";
        }
        return text;
    }
    QRV_CATCH("ResultSelection::MergeSources()")
}

ResultSelection::GridMenu ResultSelection::BuildGridMenu(DWORD selection, const GridSelection& chosen,
                                                         const std::vector<GridSibling>& siblings) {
    QRV_TRY {
        GridMenu menu;
        menu.direct = chosen.direct;
        GridMenuItem heading;
        heading.command = kGridHeading;
        heading.text = chosen.finished
                           ? CProgramContext::Translate("lgMenu_Results_of_is_Starting_Grid_For", chosen.name)
                           : CProgramContext::Translate("lgMenu_Starting_Grid_For_Is_Based_On", chosen.name);
        heading.enabled = chosen.finished;
        menu.items.push_back(heading);
        menu.items.push_back(GridMenuItem{0, "", true, -1, true});
        DWORD next = kGridFirstSibling;
        for (const GridSibling& sibling : siblings) {
            if (!sibling.found || sibling.id == selection)
                continue;
            bool add = false;
            if (IsRun(sibling.id))
                add = sibling.finished != chosen.finished;
            else if (IsMerge(sibling.id))
                add = !chosen.finished && sibling.finished;
            if (!add)
                continue;
            menu.items.push_back(GridMenuItem{next, sibling.name, true, sibling.picture, false});
            menu.records[next] = sibling.id;
            ++next;
        }
        if (menu.records.empty())
            menu.direct = true;
        menu.items.push_back(GridMenuItem{0, "", true, -1, true});
        menu.items.push_back(GridMenuItem{kGridWizard, Tr("lgMenu_Starting_Grid_Wizard"), true, -1, false});
        return menu;
    }
    QRV_CATCH("ResultSelection::BuildGridMenu()")
}
