/*
 * Answers the questions of editing a print table in place: which column the mouse is over, where
 * its buttons and combos go, what a drag resizes, what a font or an edited column list does to the
 * table, and which rows a column chooser offers. ColumnUnderMouse comes first, as its SColumnHit
 * is what ControlPlace and ComboPlace measure from. Nothing is kept here between calls except
 * constant tables. DragStep writes its results into the caller's layout and drag state, so the
 * same two objects must be handed back on every mouse move of one drag.
 */
#include "console/print/layout/TableEditRules.h"

#include <QtCore/Qt>

#include <algorithm>
#include <array>
#include <utility>

namespace tableedit {

namespace {

constexpr int kButtonSide = 16;
// Narrowest first column that holds two buttons side by side: the right one starts 17 pixels
// before the column's end and the left one 16 before that, so at 33 the left one starts exactly on
// the table's left edge (33 - 17 - 16 = 0).
constexpr int kNarrowFirstColumn = 33;

// Both ends are excluded, so a range of zero or negative size contains nothing.
bool Inside(int low, int value, int high) {
    return low < value && value < high;
}

}  // namespace

// A miss returns the hit as constructed, with no field set. With clearLeftEdge the offset may be
// larger than the column's real one, so it serves for placing controls and not for finding the
// column's left side.
SColumnHit ColumnUnderMouse(const STableGeometry& table, QPoint mouse, bool clearLeftEdge) {
    SColumnHit hit;
    const int count = static_cast<int>(table.columnWidths.size());
    if (table.rotated) {
        // A row height of zero or less would give bands without any inside, so it counts as a miss
        // at once.
        if (table.rowHeight <= 0 || !Inside(table.x, mouse.x(), table.x + table.width))
            return hit;
        for (int i = 0; i < count; ++i) {
            // Rotated columns lie as bands one below the other, each rowHeight tall. With y = 100
            // and rowHeight = 20 the first band answers for 101 to 119 and the second for 121 to
            // 139; 120 itself belongs to neither.
            const int top = table.y + i * table.rowHeight;
            if (Inside(top, mouse.y(), top + table.rowHeight)) {
                hit.index = i;
                hit.bandTop = top;
                hit.width = table.columnWidths[static_cast<size_t>(i)];
                return hit;
            }
        }
        return hit;
    }
    if (!Inside(table.y, mouse.y(), table.y + table.height))
        return hit;
    int offset = 0;
    for (int i = 0; i < count; ++i) {
        const int w = table.columnWidths[static_cast<size_t>(i)];
        if (Inside(table.x + offset, mouse.x(), table.x + offset + w)) {
            hit.index = i;
            hit.width = w;
            hit.offset = offset;
            // Pushes the controls of a narrow first column right until they clear the table's left
            // edge. A width of 20 gives an offset of 13, so the right-hand buttons start at x + 16
            // and the left-hand ones at x; without the shift the latter would start at x - 13.
            if (clearLeftEdge && i == 0 && w < kNarrowFirstColumn)
                hit.offset += kNarrowFirstColumn - w;
            return hit;
        }
        // Neighbours share one border pixel, hence the - 1. With x = 100 and widths 50 and 40 the
        // first column answers for 101 to 149 and the second for 150 to 188, so no pixel between
        // them is lost.
        offset += w - 1;
    }
    return hit;
}

namespace {

// Places the buttons of a rotated table beside the hit band, measured from the end of the first
// column. Those that would pass the table's bottom move up by 16. A button that does not apply
// gets the null point (0, 0).
QPoint RotatedControlPlace(const STableGeometry& table, const SColumnHit& hit, int id) {
    const int count = static_cast<int>(table.columnWidths.size());
    if (hit.index < 0 || hit.index >= count)
        return {};
    const int first = table.columnWidths.front();
    int bx = table.x + first - 17;
    // A first column narrower than 17 would put the buttons left of the table; from x + 36 even
    // the leftmost one, 32 further left, starts at x + 4.
    if (bx < table.x)
        bx = table.x + 36;
    const int t = hit.bandTop;
    const int bottom = table.y + table.height;
    switch (id) {
        case kDeleteColumn:
            // With the bottom at t + 20, t + 34 lies below it, so this button moves from t + 16 to
            // t, while the upper row moves from t to t - 16 and the two stay apart.
            return {bx, t + 16 - (t + 16 + 18 > bottom ? 16 : 0)};
        case kMoveLeft:
            if (hit.index == 0)
                return {};
            return {bx - 32, t + 16 - (t + 32 > bottom ? 16 : 0)};
        case kMoveRight:
            if (hit.index == count - 1)
                return {};
            return {bx - 16, t + 16 - (t + 32 > bottom ? 16 : 0)};
        case kColumnProperties:
            return {bx - 16, t - (t + 36 > bottom ? 16 : 0)};
        case kInsertColumn:
            return {bx, t - (t + 36 > bottom ? 16 : 0)};
        default:
            return {};
    }
}

}  // namespace

QPoint ControlPlace(const STableGeometry& table, const SColumnHit& hit, int id) {
    // Handled before the hit is looked at, because deleting the table needs no column under the
    // mouse. A table narrower than 17 pixels gets the button at its left edge.
    if (id == kDeleteTable) {
        if (table.width < kButtonSide + 1)
            return {table.x, table.y};
        return {table.x + table.width - kButtonSide, table.y};
    }
    if (table.rotated)
        return RotatedControlPlace(table, hit, id);
    const int count = static_cast<int>(table.columnWidths.size());
    if (hit.index < 0 || hit.index >= count)
        return {};
    // The buttons form two columns of 16 pixels at the right end of the hit column, starting below
    // the title and the header line. The first column has no move to the left and the last none to
    // the right; both get the null point.
    const int bx = table.x + hit.offset + hit.width - 17;
    const int by = table.y + table.titleHeight + table.headerLineWidth;
    switch (id) {
        case kDeleteColumn:
            return {bx, by};
        case kInsertColumn:
            return {bx - 16, by};
        case kColumnProperties:
            return {bx, by + 16};
        case kMoveLeft:
            if (hit.index == 0)
                return {};
            return {bx - 16, by + 32};
        case kMoveRight:
            if (hit.index == count - 1)
                return {};
            return {bx, by + 32};
        default:
            return {};
    }
}

// The colours and fonts combos hang from the table's top right corner and work without a hit. The
// others need a valid column and return empty edges without one.
SEdges ComboPlace(const STableGeometry& table, const SColumnHit& hit, int id) {
    const int right = table.x + table.width;
    if (id == kColoursCombo)
        return {right - 96, table.y, right - 16, table.y + 240};
    if (id == kFontsCombo)
        return {right - 112, table.y, right - 32, table.y + 240};
    const int count = static_cast<int>(table.columnWidths.size());
    if (hit.index < 0 || hit.index >= count)
        return {};
    if (table.rotated) {
        const int first = table.columnWidths.front();
        const int t = hit.bandTop;
        SEdges edges{table.x, t, first == 0 ? table.x + 53 : table.x + first + 1, t + 220};
        if (id == kViewColumnCombo) {
            // Ends the combo where the inner buttons begin: with a first width of 100 the right
            // edge goes from x + 101 to x + 67, which is also 100 - 17 - 16.
            edges.right -= 34;
            if (t + 36 > table.y + table.height)
                edges.top -= 16;
        }
        return edges;
    }
    const int top = table.y + table.titleHeight + table.headerLineWidth;
    SEdges edges{table.x + hit.offset - 1, top, table.x + hit.offset + hit.width, top + 220};
    if (id == kViewColumnCombo) {
        // Leaves the properties button free: the combo now ends at that button's left edge, and
        // its top, 16 lower, is level with the button.
        edges.right -= 17;
        edges.top += 16;
    }
    return edges;
}

int CursorShape(int cursor) {
    switch (cursor) {
        case kCursorWestEast:
            return Qt::SizeHorCursor;
        case kCursorNorthSouth:
            return Qt::SizeVerCursor;
        case kCursorMove:
            return Qt::SizeAllCursor;
        default:
            return Qt::ArrowCursor;
    }
}

namespace {

SDragStep Answer(int cursor, bool updateRect = false) {
    SDragStep step;
    step.cursor = cursor;
    step.updateRect = updateRect;
    return step;
}

// Column borders: the right border of each column with the offset walked so far.
std::optional<SDragStep> ColumnBorderStep(SDragLayout& layout, SDragState& state, QPoint p, bool dragging) {
    // Returning no step means that no column border is concerned, and DragStep goes on to the
    // horizontal lines.
    const int B = layout.borderWidth;
    if (!Inside(layout.y, p.y(), layout.y + layout.height))
        return std::nullopt;
    int offset = 0;
    for (size_t i = 0; i < layout.columnWidths.size(); ++i) {
        int& w = layout.columnWidths[i];
        const int left = layout.x + offset;
        offset += w - 1;
        const int border = layout.x + offset + B;
        const bool onBorder = Inside(border - 6, p.x(), border + 6);
        // A drag of a row or header line that crosses a column border must not turn into a column
        // drag. The pointer must also be at least 5 pixels right of the column's left side.
        const bool mayStart = p.x() >= left + 5 && !state.row && !state.header;
        const bool isDragged = state.column == static_cast<int>(i);
        if (!dragging) {
            if (!onBorder)
                continue;
            // Hovering over a border means no column is held, so the next press can take up
            // whichever border it meets.
            state.column = -1;
            return Answer(kCursorWestEast);
        }
        if (!((onBorder && mayStart && state.column < 0) || (isDragged && mayStart)))
            continue;
        SDragStep step = Answer(kCursorWestEast);
        // Measured from where the border is now, since earlier moves have already been written to
        // the layout. With x = 100, w = 50 and a border width of 1 the border is at 150; a pointer
        // at 160 gives 60, and the table grows by the same 10.
        const int widened = w + (p.x() - border);
        // A column stays at least 10 wide; a smaller result leaves the layout as it was and still
        // answers with the resize cursor.
        if (widened > 9) {
            layout.width += widened - w;
            w = widened;
            state.column = static_cast<int>(i);
            step.resize = true;
            step.corner = QPoint(layout.x + layout.width, layout.y + layout.height);
        }
        return step;
    }
    return std::nullopt;
}

}  // namespace

// Handles one mouse move, hovering or dragging. Column borders are tried first, then the title,
// header and first row lines in that order, so where zones overlap the earlier one wins. A line
// once taken is remembered in the state and followed even when the pointer outruns its few pixels
// of tolerance.
SDragStep DragStep(SDragLayout& layout, SDragState& state, QPoint p, bool dragging) {
    const bool inside = layout.x <= p.x() && p.x() <= layout.x + layout.width && layout.y <= p.y() &&
                        p.y() <= layout.y + layout.height;
    // Leaves the state untouched, so a drag that leaves the table and comes back goes on with the
    // same line.
    if (!inside)
        return Answer(kCursorArrow);
    if (layout.columnWidths.empty())
        return Answer(kCursorMove);
    if (auto step = ColumnBorderStep(layout, state, p, dragging))
        return *step;
    const int T = layout.titleHeight;
    const int Hh = layout.headerHeight;
    const int Lh = layout.headerLineWidth;
    const int B = layout.borderWidth;
    const int d = p.y() - layout.y;
    const bool onTitle = Inside(T - 4, d, T + 4);
    const bool onHeader = Inside(T + Hh - 4, d, T + Hh + 4);
    // The line under the first data row; dragging it sets the height shared by the rows.
    const int rowLine = T + Hh + Lh + layout.rowHeight;
    const bool onRow = Inside(rowLine - 4, d, rowLine + 4);
    if (dragging) {
        if ((onTitle || state.title) && !state.row && state.column < 0 && !state.header) {
            if (p.y() > layout.y) {
                // Height and title change by the same amount, so the part below the title keeps
                // its size: title 20, height 200 and a pointer at 30 give 30 and 210. The height
                // must be adjusted first, while titleHeight still holds the old value.
                layout.height += d - layout.titleHeight;
                layout.titleHeight = d;
                const int below = Hh + Lh + B + layout.rowHeight;
                // The title may not take the room of the header, its line, the border and one row.
                // With a height of 60, a title of 30 and 40 needed below, the title goes back to
                // 20.
                if (layout.height - layout.titleHeight < below) {
                    layout.titleHeight = layout.height - below;
                    layout.height = layout.titleHeight + below;
                }
            }
            state.title = true;
            return Answer(kCursorNorthSouth, true);
        }
        // A held column whose pointer is out of its reach resizes nothing here, and returning
        // keeps the header and row lines from taking over the drag.
        if (state.column >= 0)
            return Answer(kCursorNorthSouth);
        if ((onHeader || state.header) && !state.row && state.column < 0 && !state.title) {
            // Keeps the header at least 8 high. With a title of 20 and a header of 16, a pointer
            // at 46 makes the header 26 and the table 10 taller.
            if (d >= T + 8) {
                layout.height += d - Hh - T;
                layout.headerHeight = d - T;
            }
            state.header = true;
            return Answer(kCursorNorthSouth, true);
        }
        if (onRow || state.row) {
            // A row is never made lower than 8. The layout's own height is not changed here; the
            // new bottom, counted over the number of rows, is handed back in step.corner.
            layout.rowHeight = std::max(8, d - Hh - Lh - T);
            state.row = true;
            SDragStep step = Answer(kCursorNorthSouth);
            step.resize = true;
            step.repaint = true;
            step.corner =
                QPoint(layout.x + layout.width, layout.y + Hh + T + Lh + B + layout.rows * layout.rowHeight);
            return step;
        }
    }
    if (onTitle || onHeader || onRow)
        return Answer(kCursorNorthSouth);
    // Moving over the body without a button held ends the last drag, so the next one starts with
    // no line taken.
    if (!dragging)
        state = SDragState{};
    return Answer(kCursorMove, true);
}

// The names listed are the exceptions: a view name not found here, even an unknown one, can be
// edited. The match is exact, including case.
bool IsAllowedToBeEdited(const std::string& viewName, bool isContinuationCopy) {
    static const std::array<const char*, 11> kNotEditable = {
        "lgView_PrintHeader", "lgView_PrintFooter",   "lgView_EventSchedule",   "lgView_LapTimes",
        "lgView_Passing",     "lgView_BestPassings",  "lgView_MarginOfVictory", "lgView_LapsOfComp",
        "lgView_RunInfo",     "lgView_Announcements", "lgView_MergeInfo"};
    if (isContinuationCopy)
        return false;
    return std::none_of(kNotEditable.begin(), kNotEditable.end(),
                        [&](const char* name) { return viewName == name; });
}

// Expects the font height as a negative number, the Windows way of giving a character height, and
// adds a fifth for spacing. The fraction is cut off: -12 gives 14.
int FontRowHeight(const SLogFont& font) {
    return static_cast<int>(font.height * -1.2);
}

// Fits as many rows of the new height as the old table's space allows, rounding down. Ten rows of
// 20 with a header of 24, changed to 25 and 28, give (200 + 24 - 28) / 25 = 7 rows. A tallestData
// of 0 keeps the old rows and avoids dividing by zero.
SRowHeights RowHeightsForFont(const SRowHeights& old, int tallestData, int tallestHeader) {
    SRowHeights result = old;
    if (tallestData != 0) {
        result.rows = (old.rows * old.rowHeight + old.headerHeight - tallestHeader) / tallestData;
        result.rowHeight = tallestData;
    }
    result.headerHeight = tallestHeader;
    return result;
}

namespace {

bool BoldDataColumn(const std::string& key) {
    static const std::array<const char*, 5> kBold = {"lgHeader_Pos", "lgHeader_TotalTm", "lgHeader_In_Lap",
                                                     "lgHeader_BestTm", "lgHeader_Laps"};
    return std::any_of(kBold.begin(), kBold.end(), [&](const char* name) { return key == name; });
}

// View and table number two of the alignments the other way round, so 1 and 2 change places and
// other values become 0. Convert a value once; a second pass would swap it back.
int TableAlignment(int viewAlignment) {
    if (viewAlignment == 1)
        return 2;
    if (viewAlignment == 2)
        return 1;
    return 0;
}

}  // namespace

// Takes over the columns and returns them as the edited list wants them: those still listed are
// kept, new keys get a column, and the order and widths follow the list. Columns that are left out
// are destroyed with the parameter.
SAppliedColumns ColumnApply(std::vector<std::unique_ptr<CTableColumn>> tableColumns, const SEditedList& list,
                            const ViewColumnLookup& viewColumn, const SLogFont* listFont) {
    SAppliedColumns result;
    if (list.keys.empty() || tableColumns.empty()) {
        result.columns = std::move(tableColumns);
        return result;
    }
    std::vector<std::string> keys = list.keys;
    std::vector<std::string> texts = list.texts;
    // Texts run parallel to keys; padding or trimming them here makes the shared index valid for
    // both below.
    texts.resize(keys.size());
    std::vector<std::unique_ptr<CTableColumn>> kept;
    std::vector<std::unique_ptr<CTableColumn>> unnamed;
    for (auto& column : tableColumns) {
        if (column->key.empty()) {
            unnamed.push_back(std::move(column));
            continue;
        }
        const auto found = std::find(keys.begin(), keys.end(), column->key);
        if (found == keys.end())
            continue;  // removed by the operator
        const auto at = found - keys.begin();
        // A matched key is used up, so what remains after the loop are the keys the table lacks. A
        // second column with the same key is kept only if the list names that key twice.
        keys.erase(found);
        texts.erase(texts.begin() + at);
        kept.push_back(std::move(column));
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        // A new column starts as a copy of the first kept one, so it looks like its neighbours;
        // the key, view index and texts copied along are then replaced.
        auto added =
            kept.empty() ? std::make_unique<CTableColumn>() : std::make_unique<CTableColumn>(*kept.front());
        added->key = keys[i];
        added->viewColumnIndex = -1;
        if (const auto info = viewColumn ? viewColumn(keys[i]) : std::nullopt) {
            added->ChooseView(keys[i], info->caption, TableAlignment(info->alignment));
        } else {
            // Only the list's text is known of it: that is what is stored.
            added->viewTitle = texts[i];
            added->headerText = texts[i];
            added->ForgetRecord();
        }
        kept.push_back(std::move(added));
    }
    // The header's order can be longer or shorter than the kept columns, and may name a column
    // that is not there: every index is checked, and each kept column is placed once.
    std::vector<bool> placed(kept.size(), false);
    // Here p is the place on screen and order[p] the index in kept, where new columns follow the
    // old ones. Widths go by place: order {2, 0, 1} with widths {40, 60, 80} puts kept[2] first
    // with a width of 40.
    for (size_t p = 0; p < kept.size() && p < list.order.size(); ++p) {
        const int index = list.order[p];
        if (index < 0 || static_cast<size_t>(index) >= kept.size() || placed[static_cast<size_t>(index)])
            continue;
        placed[static_cast<size_t>(index)] = true;
        auto& column = kept[static_cast<size_t>(index)];
        if (p < list.widths.size())
            column->width = list.widths[p];
        result.widthSum += column->width;
        // Without a list font the columns keep their own fonts. With one, headers become bold
        // throughout and data cells only for the keys in BoldDataColumn.
        if (listFont != nullptr) {
            column->cellFont = *listFont;
            column->cellFont.weight =
                BoldDataColumn(column->key) ? SLogFont::kWeightBold : SLogFont::kWeightNormal;
            column->headerFont = *listFont;
            column->headerFont.weight = SLogFont::kWeightBold;
        }
        result.columns.push_back(std::move(column));
    }
    // A column the order did not name stays rather than being lost.
    for (size_t i = 0; i < kept.size(); ++i) {
        if (placed[i])
            continue;
        result.widthSum += kept[i]->width;
        result.columns.push_back(std::move(kept[i]));
    }
    // Columns without a key cannot be matched to the list, so they are carried over at the end;
    // widthSum does not include them.
    for (auto& column : unnamed)
        result.columns.push_back(std::move(column));
    result.changed = true;
    return result;
}

namespace {

// A heading's untranslated label and the column keys under it, in the order they are shown.
struct SGroup {
    const char* label;
    std::vector<const char*> keys;
};

const std::vector<SGroup>& ResultGroups() {
    static const std::vector<SGroup> kGroups = {
        {"lgLabel_General", {"lgHeader_Pos", "lgHeader_PosInClass"}},
        {"lgLabel_Competitor_Columns",
         {"lgHeader_No",
          "lgHeader_First_Name",
          "lgHeader_Last_Name",
          "lgHeader_Name",
          "lgHeader_Class",
          "lgHeader_CarAdditional0",
          "lgHeader_CarAdditional1",
          "lgHeader_CarAdditional2",
          "lgHeader_CarAdditional3",
          "lgHeader_CarAdditional4",
          "lgHeader_CarAdditional5",
          "lgHeader_CarAdditional6",
          "lgHeader_CarAdditional7",
          "lgHeader_Points",
          "lgHeader_Comment",
          "lgHeader_Start_Pos",
          "lgHeader_Status",
          "lgHeader_Car_RegNumber",
          "lgHeader_Driver_RegNumber",
          "lgHeader_Car_Transponders"}},
        {"lgLabel_Lap_Columns",
         {"lgHeader_Laps", "lgHeader_TotalTm", "lgHeader_AvgSpeed", "lgHeader_LastTm", "lgHeader_LastSpd"}},
        {"lgLabel_Laptime_Columns",
         {"lgHeader_BestTm", "lgHeader_BestSpd", "lgHeader_In_Lap", "lgHeader_2nd_Best", "lgHeader_2nd_Spd",
          "lgHeader_2nd_Lap", "lgHeader_AvgTm"}},
        {"lgLabel_Result_Columns", {"lgHeader_Diff", "lgHeader_Gap", "lgHeader_Qualified"}},
        {"lgLabel_Pit_Columns",
         {"lgHeader_NoPitsStops", "lgHeader_LastPitlap", "lgHeader_SincePit", "lgHeader_SincePitLaps"}},
    };
    return kGroups;
}

}  // namespace

// The results view is shown in fixed groups under headings; any other view lists its columns in
// source order, less the ones skipped below. A heading is a row with an empty key.
std::vector<SSelectionRow> ColumnSelectionRows(const SSelectionSource& source) {
    std::vector<SSelectionRow> rows;
    auto translate = [&](const std::string& key) { return source.translate ? source.translate(key) : key; };
    auto columnRow = [&](const std::pair<std::string, std::string>& column) {
        const bool visible = source.isVisible && source.isVisible(column.first);
        // In a console list a column without a caption is left out, unless it is visible now, so
        // that it can still be switched off.
        if (source.consoleList && column.second.empty() && !visible)
            return;
        rows.push_back({column.second, column.first, visible});
    };
    // The order comes from the keys and not from the source. Keys the source lacks are passed
    // over, so a heading can stand with no columns under it.
    auto addKeys = [&](const std::vector<const char*>& keys) {
        for (const char* key : keys) {
            const auto found = std::find_if(source.columns.begin(), source.columns.end(),
                                            [&](const auto& column) { return column.first == key; });
            if (found != source.columns.end())
                columnRow(*found);
        }
    };
    if (source.viewName == "lgView_Results") {
        for (const auto& group : ResultGroups()) {
            rows.push_back({translate(group.label), {}, false});
            // A copy, because the groups are shared by all calls: appending to the original would
            // add the extra key again each time.
            std::vector<const char*> keys = group.keys;
            if (source.consoleList && std::string(group.label) == "lgLabel_Lap_Columns")
                keys.push_back("lgHeader_Run_Tm");
            if (source.consoleList && std::string(group.label) == "lgLabel_Laptime_Columns")
                keys.push_back("lgHeader_MinimumLaptime");
            addKeys(keys);
        }
        if (source.driverIdEnabled) {
            rows.push_back({translate("lgHeader_Driver"), {}, false});
            addKeys({"lgHeader_Drivers", "lgHeader_Team"});
        }
        return rows;
    }
    const bool competitorList = source.listViewName == "lgView_Competitors";
    for (const auto& column : source.columns) {
        const std::string& key = column.first;
        if (key == "lgHeader_Marker" || key == "lgHeader_CombinedResultID" || key == "lgHeader_RunID" ||
            key == "lgHeader_IsHidden")
            continue;
        // Judged by the list's view name, not by the viewName that chose between groups and plain
        // order above.
        if (competitorList && (key == "lgHeader_Points" || key == "lgHeader_Start_Pos"))
            continue;
        if (source.consoleList && (key == "lgHeader_CarAdditional9" || key == "lgHeader_CarAdditional10"))
            continue;
        columnRow(column);
    }
    return rows;
}

}  // namespace tableedit
