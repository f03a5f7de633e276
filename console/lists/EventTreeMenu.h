// What the event tree's menus offer, without a window: the context menu by the tree's selection
// and the drop menus. Entries carry translated texts; a name put into a text has its "&" doubled,
// so that a name never makes a menu letter of its own.
//
// Threads: the user-interface thread (the client's).
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

class CRMComm;

namespace EventTreeCommand {
inline constexpr DWORD kAdd = 33000;
inline constexpr DWORD kDelete = 33001;
inline constexpr DWORD kEdit = 33002;
inline constexpr DWORD kSelectAll = 33003;
inline constexpr DWORD kAddGroup = 33401;
inline constexpr DWORD kEditGroup = 33402;
inline constexpr DWORD kDeleteGroup = 33403;
inline constexpr DWORD kAddRun = 33404;
inline constexpr DWORD kEditRun = 33405;
inline constexpr DWORD kAddQuickMerge = 33406;
inline constexpr DWORD kAddMerge = 33407;
inline constexpr DWORD kEditMerge = 33408;
inline constexpr DWORD kDeleteRun = 33409;
inline constexpr DWORD kDeleteMerge = 33410;
// The drop menus' choices.
inline constexpr DWORD kCopyHere = 10000;
inline constexpr DWORD kMoveHere = 10001;
inline constexpr DWORD kCancel = 10002;
}  // namespace EventTreeCommand

// One menu entry; a separator has command 0 and no text.
struct CTreeMenuEntry {
    std::string text;
    DWORD command = 0;
    // Index into the menu pictures (ListPictures.h); -1 for none.
    int picture = -1;
    bool grayed = false;
    // Drawn bold; what a double click would do.
    bool isDefault = false;

    bool IsSeparator() const { return command == 0; }
};

// The tree's state that the context menu depends on; ids are none (0xFFFFFFFF) when not selected.
struct CTreeMenuSelection {
    // The selected event or group, or the one that holds the selected run or merge.
    DWORD event = QRV_NO_ID;
    DWORD run = QRV_NO_ID;
    DWORD merge = QRV_NO_ID;
    // The event whose branch the tree shows.
    DWORD shownEvent = QRV_NO_ID;
    bool mergesListed = false;
};

// "&" doubled.
std::string MenuName(const std::string& name);
// The same, or the translated `unnamedKey` for a blank name, so that an entry such as "Modify %s"
// names what it acts on instead of leaving a gap (" ändern" in German).
std::string MenuName(const std::string& name, const char* unnamedKey);
std::vector<CTreeMenuEntry> BuildContextMenu(CRMComm& client, const CTreeMenuSelection& selection);
// Copy Here (when offered), Move Here (grayed when asked), a separator, Cancel.
std::vector<CTreeMenuEntry> BuildDropMenu(bool offerCopy, bool moveGrayed);
