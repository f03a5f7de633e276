// What the lap-chart, starting-grid and table property dialogs show when they open and what their
// OK writes into the object, kept apart from the widgets so that the rules run without a display.
//
// Grid: row counts come from the "n Competitors" choosers (entry + 1) and the set-back and row
// distance from their edit boxes (leading digits, as typed, also above the arrows' 99). A row count
// or row distance that would be 0 (no entry chosen, nothing or 0 typed) is stored as 1, since the
// grid divides by them.
//
// Table run page: the run or merge comes from the tree, or the run being timed (id 0 when none)
// when the table always follows it; a chosen view reconnects the table: a competitors view by the
// event of the tree's selection, every other view by the run or merge id; the sort type is kept
// for the results view only.
//
// Table layout page: six widths and heights, three flags, and hide headers, which works on the
// first column's width of a rotated table (0 or 100) and otherwise on the header row (its height
// taken off the table, or 20 added back), only when it changed since the page opened.
//
// Threads: the user-interface thread, like the objects.
#pragma once

#include <string>
#include <vector>

#include "console/print/layout/TableEditKey.h"
#include "platform/Types.h"

class CRMComm;
class CStartingGrid;
class CTable;

namespace propertyforms {

inline constexpr DWORD kNoId = 0xFFFFFFFF;

// Digits at the start of a text as a number (0 without any; very long runs stop growing).
int LeadingNumber(const std::string& text);

struct SGridForm {
    int oddEntry = -1;  // chooser entry: 0 for "1 Competitor" ... 3; -1 none
    int evenEntry = -1;
    std::string setBack;
    std::string rowDistance;
    std::string infoText;
    bool rowNumbers = false;
    bool numbersOnly = false;
    bool poleLeft = false;
    bool poleTop = false;
};
SGridForm GridFormOf(const CStartingGrid& grid);
// Writes the form into the grid (not the run: the dialog binds that through Connect).
void ApplyGridForm(CStartingGrid& grid, const SGridForm& form);

inline constexpr const char* kViewResults = "lgView_Results";
inline constexpr const char* kViewCompetitors = "lgView_Competitors";
inline constexpr const char* kViewLapsOfComp = "lgView_LapsOfComp";

struct STableRunForm {
    int viewEntry = -1;        // index into the client's view names; -1 none
    int sortColumnEntry = -1;  // 0 "Default", then the view's columns; -1 none
    int sortingEntry = -1;     // 0-3; -1 none
    int startPosition = 1;     // as shown, 1 for the first row
    int lap = 0;
    bool alwaysConnect = false;
    bool reversed = false;
    int section = -1;
    DWORD selectedRun = kNoId;
    DWORD selectedMerge = kNoId;
    DWORD selectedEvent = kNoId;
};
// The page's controls as they open for the table (the tree's selection left out).
STableRunForm RunFormOf(const CTable& table, const std::vector<std::string>& viewNames);
// The view name at a chooser entry; empty for none.
std::string ViewNameAt(const std::vector<std::string>& viewNames, int entry);
// The sort column chooser is offered for the results view only.
bool SortColumnOffered(const std::string& viewName);
// The run page's OK: binding, order and start of the table; reconnects it when a view is chosen.
// The page that writes hands its key (CTableEditKey), as the layout page does below.
void ApplyRunForm(CTable& table, CTableEditKey writer, CRMComm* client, const STableRunForm& form,
                  const std::vector<std::string>& viewNames);

struct STableLayoutForm {
    int headerBorder = 0;
    int horizontalLines = 0;
    int tableBorder = 0;
    int verticalLines = 0;
    int rowHeight = 0;
    int underline = 0;
    bool textBorder = false;
    bool verticalHeaders = false;
    bool markSpecialFields = false;
    bool hideHeaders = false;
};
STableLayoutForm LayoutFormOf(const CTable& table);
// The layout page's OK; `hiddenAtOpen` is what the hide-headers box showed when the page opened.
void ApplyLayoutForm(CTable& table, CTableEditKey writer, const STableLayoutForm& form, bool hiddenAtOpen);

}  // namespace propertyforms
