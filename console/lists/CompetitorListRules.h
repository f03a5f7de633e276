// What the competitor lists (the group and run list, the competitor database list) decide, without
// a window: the icon-view text and the tool tip of a competitor, the colours of a cell, the drag
// label, the context menus, the print filter and the accelerator keys they share with the class
// list. The widgets (CompetitorListCtrl.h) only show these and forward input.
//
// Threads: the user-interface thread (the client's).
#pragma once

#include <string>
#include <vector>

#include "console/lists/EventTreeMenu.h"
#include "controls/QRVColor.h"
#include "platform/Types.h"

class CBaseCompetitor;
class CRMComm;

namespace CompetitorCommand {
// The accelerator table's commands.
inline constexpr DWORD kAccelAdd = 33000;
inline constexpr DWORD kAccelDelete = 33001;
inline constexpr DWORD kAccelEdit = 33002;
inline constexpr DWORD kAccelSelectAll = 33003;
// The menus' commands.
inline constexpr DWORD kAdd = 33400;
inline constexpr DWORD kEdit = 33401;
inline constexpr DWORD kDelete = 33402;
inline constexpr DWORD kResetTransponders = 33403;
inline constexpr DWORD kSelectAll = 33404;
inline constexpr DWORD kPrint = 33408;
inline constexpr DWORD kColumns = 33409;
// The database list's own: its print and columns commands, and the add to the chosen group or run
// (which takes the group and run list's columns command id).
inline constexpr DWORD kDatabasePrint = 33407;
inline constexpr DWORD kDatabaseColumns = 33408;
inline constexpr DWORD kAddToTarget = 33409;
}  // namespace CompetitorCommand

namespace CompetitorListRules {

inline constexpr DWORD kDatabaseID = 0x80000000;
inline constexpr COLORREF kRelationColour = RGB(169, 14, 10);
inline constexpr COLORREF kRed = RGB(255, 0, 0);
inline constexpr COLORREF kGrey = RGB(192, 192, 192);
// The longest icon text and tool tip; longer ones are cut.
inline constexpr std::size_t kTextLimit = 255;

bool IsRunID(DWORD id);
bool IsGroupID(DWORD id);

// "<number> <name>"; a group or run competitor without a car registration (one the server made
// for a transponder that belongs to nobody) shows "-- <first transponder> --" instead.
std::string IconText(const CBaseCompetitor& competitor, bool showUnregisteredTransponder);
// "<number> <name>\r\n<class>".
std::string ToolTip(const CBaseCompetitor& competitor);

// The colours of one cell of a group or run list: the transponder cell of a competitor whose first
// transponder has a translation is dark red; in a run, a competitor without a registration is red,
// and a hidden one red on grey (the last rule wins).
void GroupRunCellColours(CRMComm& client, DWORD shownId, const CBaseCompetitor& competitor,
                         bool transponderColumn, COLORREF& background, COLORREF& text);

// The drag label: "<No>  <Name>" of one row's cells (empty when one is missing; "&" doubled), or
// `multiple` for several rows.
std::string DragLabel(int selectedRows, const std::string* number, const std::string* name,
                      const std::string& multiple);

// The subject of the menus: "Competitor", one competitor's name ("&" doubled), or "Competitors".
std::string MenuSubject(int selectedRows, const CBaseCompetitor* single);

// The group and run list's context menu.
std::vector<CTreeMenuEntry> GroupRunMenu(const std::string& subject, bool shown, bool selected, bool hasView);
// The database list's: the add to the chosen group or run first, when there is a selection and a
// target (`target` a run or a group id, QRV_NO_ID for none).
std::vector<CTreeMenuEntry> DatabaseMenu(const std::string& subject, bool selected, DWORD target);

// The ids joined with "," ("%ld" each).
std::string JoinIds(const std::vector<DWORD>& ids);
// The database print's filter: the selected rows; with none, every shown row when the list shows
// fewer or more rows than the database holds; empty for no filter.
std::string DatabasePrintFilter(const std::vector<DWORD>& selected, const std::vector<DWORD>& shown,
                                int databaseCount);

// The accelerator table's command of a key (Qt key code and modifiers without the keypad flag);
// 0 for none.
DWORD AcceleratorCommand(int key, unsigned modifiers);

}  // namespace CompetitorListRules
