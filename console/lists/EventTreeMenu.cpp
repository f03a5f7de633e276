/*
 * Builds the tree's context menu and the drop menu as plain lists of entries, without touching a
 * widget. BuildContextMenu combines a snapshot of the selection with names and flags looked up
 * through the client; BuildDropMenu depends on its two arguments alone. Both only describe
 * commands: CEventTreeCtrl shows the list and carries out the choice, checking the records again
 * itself.
 */
#include "console/lists/EventTreeMenu.h"

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/lists/ListPictures.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/BaseRun.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace {

// A picture of -1 means none, since TrackMenu uses only indexes from 0 up.
CTreeMenuEntry Entry(const std::string& text, DWORD command, int picture, bool grayed = false,
                     bool isDefault = false) {
    return CTreeMenuEntry{text, command, picture, grayed, isDefault};
}

// The name is escaped before it is put into the translated text, so an ampersand belonging to the
// translation keeps its meaning.
std::string Named(const char* key, const std::string& name) {
    return CProgramContext::Translate(key, MenuName(name));
}

}  // namespace

// Qt menus take a single & as the mark of a shortcut letter and show && as one &. "A&B" therefore
// becomes "A&&B" and is displayed as "A&B".
std::string MenuName(const std::string& name) {
    std::string doubled;
    for (char ch : name) {
        doubled += ch;
        if (ch == '&')
            doubled += '&';
    }
    return doubled;
}

// Empty names and names of only spaces and tabs both give npos here, and the translated substitute
// is used, so the entry does not appear blank.
std::string MenuName(const std::string& name, const char* unnamedKey) {
    if (name.find_first_not_of(" \t") == std::string::npos)
        return MenuName(CProgramContext::Translate(unnamedKey));
    return MenuName(name);
}

// The entries for new objects come first, followed by a separator and those for one selected
// object, tested as run, then merge, then group. A selected run with merges listed gives seven
// entries: four for new objects, the separator, modify and delete. With nothing selected there is
// no separator.
std::vector<CTreeMenuEntry> BuildContextMenu(CRMComm& client, const CTreeMenuSelection& selection) {
    QRV_TRY {
        using namespace EventTreeCommand;
        std::vector<CTreeMenuEntry> menu;
        const auto translate = [](const char* key) { return CProgramContext::Translate(key); };
        menu.push_back(Entry(translate("lgMenu_New_Run"), kAddRun, ListPicture::kMenuRun,
                             selection.event == QRV_NO_ID && selection.run == QRV_NO_ID));
        if (selection.mergesListed) {
            // Left out altogether, not grayed, when the tree lists no merges.
            menu.push_back(
                Entry(translate("lgMenu_New_Merge_Quick"), kAddQuickMerge, ListPicture::kMenuMerge));
            menu.push_back(Entry(translate("lgMenu_New_Merge"), kAddMerge, ListPicture::kMenuMerge));
        }
        menu.push_back(Entry(translate("lgMenu_New_Group"), kAddGroup, ListPicture::kMenuGroup,
                             selection.shownEvent == QRV_NO_ID));
        if (selection.run != QRV_NO_ID) {
            const CRun* run = client.RunFind(selection.run);
            // A run no longer in the mirror gets the general label as its name. Its delete entry
            // is then not grayed, but OnDeleteRun looks the run up itself and returns.
            const std::string name = run != nullptr ? run->GetName() : translate("lgLabel_Run");
            menu.push_back(CTreeMenuEntry{});
            // The last argument makes this the default entry, in line with the double click, which
            // also edits.
            menu.push_back(
                Entry(Named("lgMenu_Modify_Run", name), kEditRun, ListPicture::kMenuModify, false, true));
            // The run being timed is never deleted from here.
            menu.push_back(Entry(Named("lgMenu_Delete_Run", name), kDeleteRun, ListPicture::kMenuDelete,
                                 run != nullptr && (run->GetFlags() & kRunFlagRunning) != 0));
        } else if (selection.merge != QRV_NO_ID) {
            const CMerge* merge = client.MergeFind(selection.merge);
            const std::string name = merge != nullptr ? merge->GetName() : translate("lgLabel_Merge");
            menu.push_back(CTreeMenuEntry{});
            menu.push_back(
                Entry(Named("lgMenu_Modify_Merge", name), kEditMerge, ListPicture::kMenuModify, false, true));
            menu.push_back(Entry(Named("lgMenu_Delete_Merge", name), kDeleteMerge, ListPicture::kMenuDelete));
        } else if (selection.event != QRV_NO_ID) {
            const Cevent* event = client.EventFind(selection.event);
            const std::string name = event != nullptr ? event->GetName() : translate("lgLabel_Group");
            menu.push_back(CTreeMenuEntry{});
            menu.push_back(
                Entry(Named("lgMenu_Modify_Group", name), kEditGroup, ListPicture::kMenuModify, false, true));
            menu.push_back(Entry(Named("lgMenu_Delete_Group", name), kDeleteGroup, ListPicture::kMenuDelete));
        }
        return menu;
    }
    QRV_CATCH("BuildContextMenu()")
}

// With copy offered there are four entries, otherwise three. A forbidden move is grayed and stays
// in its place. The drop handlers go on only for copy or move, so kCancel has the same effect as
// dismissing the menu.
std::vector<CTreeMenuEntry> BuildDropMenu(bool offerCopy, bool moveGrayed) {
    QRV_TRY {
        using namespace EventTreeCommand;
        std::vector<CTreeMenuEntry> menu;
        if (offerCopy)
            menu.push_back(Entry(CProgramContext::Translate("lgMenu_Copy_Here"), kCopyHere, -1));
        menu.push_back(Entry(CProgramContext::Translate("lgMenu_Move_Here"), kMoveHere, -1, moveGrayed));
        menu.push_back(CTreeMenuEntry{});
        menu.push_back(Entry(CProgramContext::Translate("lgMenu_Cancel"), kCancel, -1));
        return menu;
    }
    QRV_CATCH("BuildDropMenu()")
}
