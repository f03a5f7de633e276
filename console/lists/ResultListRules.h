// What the run and merge result lists and the announcements dialogs decide, without a window: the
// context menus (entries, pictures, check marks, greyed entries, sub-menus), the result state each
// command sets, the competitor commands on a run (one synchronisation each), the print filter, the
// announcements' title and menu state, and the priority an announcement is stored with.
//
// The widgets (RunResultListCtrl.h, MergeResultListCtrl.h, AnnouncementsDialog.h) only show these
// and forward input.
//
// Threads: the user-interface thread (the client's).
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

class CBaseAnnouncement;
class CBaseCompetitor;
class CRMComm;

// The run result list's commands; 34007 and 34010 are the greyed titles of the two sub-menus.
namespace RunResultCommand {
inline constexpr DWORD kEdit = 34003;
inline constexpr DWORD kRemove = 34004;
inline constexpr DWORD kActive = 34005;
inline constexpr DWORD kDNS = 34006;
inline constexpr DWORD kDNFTitle = 34007;
inline constexpr DWORD kDNFYes = 34008;
inline constexpr DWORD kDNFNo = 34009;
inline constexpr DWORD kDQTitle = 34010;
inline constexpr DWORD kDQYes = 34011;
inline constexpr DWORD kDQNo = 34012;
inline constexpr DWORD kCorrections = 34015;
inline constexpr DWORD kColumns = 34016;
inline constexpr DWORD kPrint = 34017;
inline constexpr DWORD kExport = 34018;
}  // namespace RunResultCommand

namespace MergeResultCommand {
inline constexpr DWORD kEdit = 34000;
inline constexpr DWORD kRemove = 34001;
inline constexpr DWORD kPrint = 34003;
inline constexpr DWORD kColumns = 34012;
inline constexpr DWORD kExport = 34014;
}  // namespace MergeResultCommand

namespace AnnouncementCommand {
inline constexpr DWORD kAdd = 34000;
inline constexpr DWORD kModify = 34001;
inline constexpr DWORD kDelete = 34002;
}  // namespace AnnouncementCommand

// One menu entry; a separator has no text, no command and no sub-menu.
struct CResultMenuEntry {
    std::string text;
    DWORD command = 0;
    // Index into the menu pictures (ListPictures.h); -1 for none.
    int picture = -1;
    bool grayed = false;
    bool checked = false;
    // Drawn bold; what a double click does.
    bool isDefault = false;
    // What the chosen entry carries beside its command (its action's data), 0 for nothing.
    DWORD data = 0;
    std::vector<CResultMenuEntry> sub;

    bool IsSeparator() const { return text.empty() && command == 0 && sub.empty(); }
};

namespace ResultListRules {

// The run result list's menu. `selected` rows, `first` the run's competitor of the first selected
// row (null when the run does not hold it: the edit and remove entries then have no name). Check
// marks only with one row selected.
std::vector<CResultMenuEntry> RunMenu(int selected, const CBaseCompetitor* first);
// The merge result list's menu; print, export and the columns are greyed until the merge has been
// calculated once (`calculated`: its calculation mark is set).
std::vector<CResultMenuEntry> MergeMenu(int selected, const CBaseCompetitor* first, bool calculated);
// The announcements dialog's menu: add needs a run or merge, modify and delete also a selected row.
std::vector<CResultMenuEntry> AnnouncementsMenu(bool hasContainer, bool rowSelected);
// The entry of that command anywhere in `menu` (sub-menus included); null for none.
const CResultMenuEntry* FindEntry(const std::vector<CResultMenuEntry>& menu, DWORD command);

// The result state a run command sets (the timing page's result list uses the same numbers);
// -1 for the other commands.
int StateOfCommand(DWORD command);
// The DNF or DQ sub-menu: "Move to Bottom" (greyed, its title), a separator, Yes and No, the one
// whose state is `state` ticked.
CResultMenuEntry StateSubMenu(const char* key, DWORD title, DWORD yes, DWORD no, int state, int yesState,
                              int noState);
// Sets the result state of each competitor the run lets edit, then one synchronisation; the
// number of competitors changed.
int SetResultState(CRMComm& client, DWORD runId, const std::vector<DWORD>& competitors, BYTE state);
// Takes the competitors out of the run (they stay in their group), then one synchronisation.
void RemoveFromRun(CRMComm& client, DWORD runId, const std::vector<DWORD>& competitors);
// The competitors the run still holds, in the given order (edit and corrections skip the others).
std::vector<DWORD> HeldCompetitors(CRMComm& client, DWORD runId, const std::vector<DWORD>& competitors);
// What a key does in a result list: the competitor lists' delete and edit keys give their
// command; their other keys (add, select all) are taken and do nothing here (`taken`, command 0);
// every other key is left to the list.
struct SResultListKey {
    bool taken = false;
    DWORD command = 0;
};
SResultListKey KeyAction(int key, unsigned modifiers);
// The print request's "FilterCompetitors": the ids as decimal numbers joined with ",".
std::string PrintFilter(const std::vector<DWORD>& competitors);

// The name the announcements title shows for a run (id bit 30) or merge (bit 29): found is false
// when the mirror does not hold it; any other id gives an empty name and found true.
std::string ContainerName(CRMComm& client, DWORD id, bool& found);
// The priority OK stores: 1 (normal) for a new announcement, else the stored one.
BYTE PriorityOnOK(const CBaseAnnouncement* stored);

}  // namespace ResultListRules
