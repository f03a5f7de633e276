// What a table decides while it is edited in place, kept apart from the widgets so that it can be
// checked without a display: where its buttons and combo boxes sit over the current column (plain
// and rotated layouts), which tables may open the column editor list, how the edited list is
// written back into the table's columns, the row heights that follow a font change, and the rows
// the column selection dialogs offer for a view.
#pragma once

#include <QtCore/QPoint>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/print/layout/TableColumn.h"

namespace tableedit {

// In-place control ids of a table.
constexpr int kDeleteTable = 10008;
constexpr int kInsertColumn = 10001;
constexpr int kDeleteColumn = 10002;
constexpr int kMoveLeft = 10009;
constexpr int kMoveRight = 10010;
constexpr int kColumnProperties = 10024;
// The former id of the properties button; a click with it opens the dialog too.
constexpr int kColumnHeader = 10023;
constexpr int kColoursCombo = 10006;
constexpr int kFontsCombo = 10007;
constexpr int kViewColumnCombo = 10005;

// The table's box and the lengths the controls are placed by (layout units).
struct STableGeometry {
    int x = 0;
    int y = 0;
    int width = 0;            // W
    int height = 0;           // H
    int titleHeight = 0;      // T
    int headerLineWidth = 0;  // Lh
    int rowHeight = 0;        // R: a band's height in the rotated layout
    bool rotated = false;
    std::vector<int> columnWidths;
};

// The column (plain) or band (rotated) under the mouse point.
struct SColumnHit {
    int index = -1;   // -1: none
    int offset = 0;   // o: from the table's left edge to the column
    int width = 0;    // w
    int bandTop = 0;  // t, rotated layout
};

// Plain layout: the first column with x + o < p.x < x + o + w and y < p.y < y + H, the offsets
// growing by each width minus 1. With `clearLeftEdge` a narrow first column (below 33) moves
// the controls right by 33 - w. Rotated: the band of height R under the point.
SColumnHit ColumnUnderMouse(const STableGeometry& table, QPoint mouse, bool clearLeftEdge);

// Top-left corner of a 16 x 16 button; (0, 0) hides it.
QPoint ControlPlace(const STableGeometry& table, const SColumnHit& hit, int id);
// A combo box's edges; all zero hides it.
struct SEdges {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const SEdges&) const = default;
};
SEdges ComboPlace(const STableGeometry& table, const SColumnHit& hit, int id);

// Mouse cursors the table asks for while the mouse is over it (the window maps them to its own).
constexpr int kCursorArrow = 32512;
constexpr int kCursorWestEast = 32644;
constexpr int kCursorNorthSouth = 32645;
constexpr int kCursorMove = 32646;
// The pointer shape (a Qt::CursorShape) of one of those cursors.
int CursorShape(int cursor);

// The lengths a drag on the table changes (layout units) and what is being dragged.
struct SDragLayout {
    int x = 0;
    int y = 0;
    int width = 0;         // W
    int height = 0;        // H
    int titleHeight = 0;   // T
    int headerHeight = 0;  // Hh
    int headerLineWidth = 0;
    int borderWidth = 0;  // B
    int rowHeight = 0;    // R
    int rows = 0;         // n: data rows
    std::vector<int> columnWidths;
};
struct SDragState {
    bool title = false;
    bool header = false;
    bool row = false;
    int column = -1;  // the dragged column, -1 none
};
struct SDragStep {
    int cursor = kCursorArrow;
    // The table is to be resized with its bottom-right corner at `corner` (its own rules then
    // lay it out again) and repainted.
    bool resize = false;
    QPoint corner;
    bool repaint = false;
    // The repaint box follows the box.
    bool updateRect = false;
};
// One mouse move over the table (`dragging`: the button is down): column borders widen or narrow
// their column (never to 9 or less) and the table with it; the title line, the header line and
// the first row line change the title height, the header height (never above T + 8 from the top)
// and the row height (at least 8). A title never leaves less than Hh + Lh + B + R below it.
// Outside the box (its edges are inside) the arrow; a table without columns the four-way cursor.
SDragStep DragStep(SDragLayout& layout, SDragState& state, QPoint point, bool dragging);

// Whether the column editor list may open for a table of that view.
bool IsAllowedToBeEdited(const std::string& viewName, bool isContinuationCopy);

// A font's row height: its character height times 1.2, truncated.
int FontRowHeight(const SLogFont& font);

struct SRowHeights {
    int rowHeight = 0;
    int headerHeight = 0;
    int rows = 0;
};
// After a font change the data rows take the tallest data font and the header the tallest header
// font; the number of rows is recomputed so that the table keeps its height. A data height of 0
// leaves the rows as they were.
SRowHeights RowHeightsForFont(const SRowHeights& old, int tallestData, int tallestHeader);

// What the column editor list shows, all in display order.
struct SEditedList {
    std::vector<int> widths;
    std::vector<int> order;  // display position -> list column index
    std::vector<std::string> keys;
    std::vector<std::string> texts;
};

struct SViewColumnInfo {
    std::string caption;
    int alignment = 0;  // the view's byte: 0 left, 1 right, 2 centred
};
using ViewColumnLookup = std::function<std::optional<SViewColumnInfo>(const std::string& key)>;

struct SAppliedColumns {
    std::vector<std::unique_ptr<CTableColumn>> columns;
    int widthSum = 0;
    bool changed = false;  // false: the list showed no columns and the table keeps its own
};

// Writes the edited list into the table's columns: visible columns kept in the list's order and
// widths, hidden ones dropped, added ones made like the first kept column, columns without a
// name kept at the end. `listFont` is the font chosen for the whole list, or null.
SAppliedColumns ColumnApply(std::vector<std::unique_ptr<CTableColumn>> tableColumns, const SEditedList& list,
                            const ViewColumnLookup& viewColumn, const SLogFont* listFont);

// One row of a column selection dialog.
struct SSelectionRow {
    std::string text;
    std::string key;  // empty for a group header row
    bool checked = false;
    bool IsGroupHeader() const { return key.empty(); }
};

struct SSelectionSource {
    std::string viewName;                                      // the offered view's name
    std::string listViewName;                                  // the name of the list's own view
    std::vector<std::pair<std::string, std::string>> columns;  // key, caption, in view order
    std::function<bool(const std::string& key)> isVisible;
    bool driverIdEnabled = false;
    // The console lists' dialog: two more keys in the lap and lap-time groups, two more hidden
    // keys, and a column without a caption offered only while the list shows it.
    bool consoleList = false;
    std::function<std::string(const std::string& key)> translate;
};

// Result views get the fixed groups with their translated labels; other views every column but
// the hidden ones, without groups.
std::vector<SSelectionRow> ColumnSelectionRows(const SSelectionSource& source);

}  // namespace tableedit
