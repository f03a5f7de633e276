// What a table decides while edited in place: its control places in the plain and rotated
// layouts, which tables open the column editor, the edited list written back into its columns,
// the row heights after a font change and the rows the column selection dialogs offer.
#include "console/print/layout/TableEditRules.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace table_edit_rules_test {

using namespace tableedit;

// Checks the table editing rules as plain functions on values, with no window or table object. For
// the controls, a geometry and a mouse point go through ColumnUnderMouse, and the hit it returns
// goes on to ControlPlace or ComboPlace. An edited list and the old columns go through
// ColumnApply, which returns the new columns and their width sum. DragStep is the one with memory:
// it changes the layout and drag state passed to it, so successive calls with the same pair form
// one drag. The last tests turn a view's columns into the rows of a selection dialog.
STableGeometry Plain() {
    STableGeometry g;
    g.x = 100;
    g.y = 50;
    g.width = 300;
    g.height = 200;
    g.titleHeight = 30;
    g.headerLineWidth = 2;
    g.rowHeight = 20;
    // Neighbouring columns share a one-unit border, so each offset is the previous offset plus
    // width less 1: 0 + 100 - 1 = 99, then 99 + 101 - 1 = 199. The last column ends at 199 + 101 =
    // 300, the table's width.
    g.columnWidths = {100, 101, 101};  // columns at offsets 0, 99, 199
    return g;
}

// The buttons lie on a grid of 16 counted from (bx, by): insert one step left of delete,
// properties one step down, the two move buttons two steps down. A place of (0, 0) means that the
// button has none for this hit. The table's own delete button ignores the column and sits at 100 +
// 300 - 16 = 384. A mouse at y 50, exactly on the top edge, already counts as a miss.
TEST(TableControlPlaces, ButtonsSitOverTheColumnUnderTheMouse) {
    struct Case {
        const char* what;
        QPoint mouse;
        int id;
        QPoint expected;
    };
    // Middle column: o 99, w 101 -> bx = 100 + 99 + 101 - 17 = 283, by = 50 + 30 + 2 = 82.
    const Case cases[] = {
        {"delete column", {250, 100}, kDeleteColumn, {283, 82}},
        {"insert column", {250, 100}, kInsertColumn, {267, 82}},
        {"properties", {250, 100}, kColumnProperties, {283, 98}},
        {"move left", {250, 100}, kMoveLeft, {267, 114}},
        {"move right", {250, 100}, kMoveRight, {283, 114}},
        {"first column has no move left", {150, 100}, kMoveLeft, {0, 0}},
        {"last column has no move right", {350, 100}, kMoveRight, {0, 0}},
        {"right of the columns no column is hit", {450, 100}, kDeleteColumn, {0, 0}},
        {"above the box nothing is hit", {250, 50}, kDeleteColumn, {0, 0}},
        {"delete table at the top right", {250, 100}, kDeleteTable, {384, 50}},
    };
    const STableGeometry table = Plain();
    for (const Case& c : cases) {
        const SColumnHit hit = ColumnUnderMouse(table, c.mouse, true);
        EXPECT_EQ(c.expected, ControlPlace(table, hit, c.id)) << c.what;
    }
}

// With its true offset of 0, a column 20 wide would put delete at 100 + 20 - 17 = 103 and insert
// at 87, left of the table. The offset of 13 moves them to 116 and 100. Passing false as the last
// argument returns the true offset, so use true only for placing controls.
TEST(TableControlPlaces, ANarrowFirstColumnMovesTheControlsClearOfTheLeftEdge) {
    STableGeometry table = Plain();
    table.columnWidths = {20, 100};
    const SColumnHit hit = ColumnUnderMouse(table, {110, 100}, true);
    ASSERT_EQ(0, hit.index);
    EXPECT_EQ(13, hit.offset);
    EXPECT_EQ(QPoint(116, 82), ControlPlace(table, hit, kDeleteColumn));
    EXPECT_EQ(0, ColumnUnderMouse(table, {110, 100}, false).offset);
    // 100 + 12 - 16 = 96 would lie left of the table, so the button stops at x 100.
    table.width = 12;
    EXPECT_EQ(QPoint(100, 50), ControlPlace(table, hit, kDeleteTable));
}

// In the rotated layout columns are stacked as bands of equal height, 60 / 3 = 20 here, and the
// first width only sets where the buttons stand. Delete normally sits 16 below the band's top. In
// the last band that is 90 + 16 = 106, and a button 16 high would end at 122, past 110, so the
// band's buttons move up by 16: delete to 90 and insert to 74. The middle band's end at 86 + 16 =
// 102 and stay.
TEST(TableControlPlaces, RotatedButtonsFollowTheBandAndMoveUpAtTheBottom) {
    STableGeometry table = Plain();
    table.rotated = true;
    table.height = 60;  // three bands of 20: tops 50, 70, 90
    table.columnWidths = {80, 100, 100};
    struct Case {
        const char* what;
        QPoint mouse;
        int id;
        QPoint expected;
    };
    // bx = 100 + 80 - 17 = 163; the box ends at 110.
    const Case cases[] = {
        {"first band delete column", {200, 60}, kDeleteColumn, {163, 66}},
        {"first band insert", {200, 60}, kInsertColumn, {163, 50}},
        {"first band properties", {200, 60}, kColumnProperties, {147, 50}},
        {"first band has no move left", {200, 60}, kMoveLeft, {0, 0}},
        {"first band move right", {200, 60}, kMoveRight, {147, 66}},
        {"middle band move left", {200, 80}, kMoveLeft, {131, 86}},
        {"last band moves up", {200, 100}, kDeleteColumn, {163, 90}},
        {"last band insert moves up", {200, 100}, kInsertColumn, {163, 74}},
        {"last band has no move right", {200, 100}, kMoveRight, {0, 0}},
        {"outside the bands", {200, 115}, kDeleteColumn, {0, 0}},
    };
    for (const Case& c : cases) {
        const SColumnHit hit = ColumnUnderMouse(table, c.mouse, true);
        EXPECT_EQ(c.expected, ControlPlace(table, hit, c.id)) << c.what;
    }
    // 100 + 5 - 17 = 88 would be outside the table. From 136 the buttons one and two steps further
    // left still fit, at 120 and 104.
    table.columnWidths.front() = 5;  // bx left of x
    EXPECT_EQ(QPoint(136, 66), ControlPlace(table, ColumnUnderMouse(table, {200, 60}, true), kDeleteColumn));
}

// SEdges holds left, top, right and bottom, not a width and height. The colours list is 80 wide
// and ends at the table's delete button, 384; the fonts list is the same one step of 16 to the
// left.
TEST(TableControlPlaces, ComboBoxes) {
    STableGeometry table = Plain();
    const SColumnHit middle = ColumnUnderMouse(table, {250, 100}, true);
    EXPECT_EQ((SEdges{304, 50, 384, 290}), ComboPlace(table, middle, kColoursCombo));
    EXPECT_EQ((SEdges{288, 50, 368, 290}), ComboPlace(table, middle, kFontsCombo));
    EXPECT_EQ((SEdges{198, 98, 283, 302}), ComboPlace(table, middle, kViewColumnCombo));
    // The view column list belongs to a column, so without a hit its place is empty. The colours
    // list belongs to the table and keeps its place without one, as the last check shows.
    EXPECT_EQ(SEdges{}, ComboPlace(table, SColumnHit{}, kViewColumnCombo));
    table.rotated = true;
    table.height = 60;
    table.columnWidths = {80, 100, 100};
    EXPECT_EQ((SEdges{100, 70, 147, 290}),
              ComboPlace(table, ColumnUnderMouse(table, {200, 80}, true), kViewColumnCombo));
    // In the last band only the top moves up, from 90 to 74; the bottom stays at 90 + 220 = 310,
    // so the list becomes taller.
    EXPECT_EQ((SEdges{100, 74, 147, 310}),
              ComboPlace(table, ColumnUnderMouse(table, {200, 100}, true), kViewColumnCombo));
    EXPECT_EQ((SEdges{304, 50, 384, 290}), ComboPlace(table, SColumnHit{}, kColoursCombo));
}

// A true second argument refuses even a view that is otherwise editable; the views below are
// refused by name alone.
TEST(TableEditing, OnlyTablesOfListViewsOpenTheColumnEditor) {
    EXPECT_TRUE(IsAllowedToBeEdited("lgView_Results", false));
    EXPECT_FALSE(IsAllowedToBeEdited("lgView_Results", true));
    for (const char* view :
         {"lgView_PrintHeader", "lgView_LapTimes", "lgView_MergeInfo", "lgView_Announcements"})
        EXPECT_FALSE(IsAllowedToBeEdited(view, false)) << view;
}

TEST(TableEditing, RowHeightsFollowTheTallestFontsAndKeepTheTableHeight) {
    SLogFont font;
    font.height = -21;
    // The sign of the font height does not count: 21 gives a row of 25, 4 more than the font.
    EXPECT_EQ(25, FontRowHeight(font));
    // Rows of 20 grown to 25: ten rows become eight, the header unchanged.
    SRowHeights grown = RowHeightsForFont({20, 20, 10}, 25, 20);
    // Ten rows of 20 fill 200, and 200 / 25 = 8.
    EXPECT_EQ((std::tuple{25, 20, 8}), (std::tuple{grown.rowHeight, grown.headerHeight, grown.rows}));
    // A taller header takes its room from the rows.
    grown = RowHeightsForFont({20, 20, 10}, 20, 30);
    // Header and rows together take 220. A header of 30 leaves 190, which holds nine whole rows of
    // 20.
    EXPECT_EQ((std::tuple{20, 30, 9}), (std::tuple{grown.rowHeight, grown.headerHeight, grown.rows}));
    // A row height of 0 leaves both the row height and the row count as they were; only the header
    // grows.
    grown = RowHeightsForFont({20, 20, 10}, 0, 24);
    EXPECT_EQ((std::tuple{20, 24, 10}), (std::tuple{grown.rowHeight, grown.headerHeight, grown.rows}));
}

// The titles are the key without its nine-character prefix "lgHeader_". A key that is not empty
// must have at least nine characters, or substr throws. An empty key makes the unnamed column.
std::unique_ptr<CTableColumn> Column(const std::string& key, int width) {
    auto column = std::make_unique<CTableColumn>();
    column->key = key;
    column->viewTitle = key.empty() ? std::string() : key.substr(9);
    column->headerText = column->viewTitle;
    column->width = width;
    return column;
}

// Built anew for each use, because a vector of unique_ptr cannot be copied. The unnamed column
// stands third so that a test can see it move to the end, and the first column's colour marks
// columns modelled on it.
std::vector<std::unique_ptr<CTableColumn>> Columns() {
    std::vector<std::unique_ptr<CTableColumn>> columns;
    columns.push_back(Column("lgHeader_Pos", 40));
    columns.push_back(Column("lgHeader_No", 50));
    columns.push_back(Column("", 30));
    columns.push_back(Column("lgHeader_Name", 120));
    columns.front()->headerBackColour = RGB(1, 2, 3);
    return columns;
}

// Stands in for the view: caption and alignment by key, nothing for an unknown key.
// "lgHeader_BestTm" is known here but missing from Columns(), which makes it the column to add.
// The map is static, so the returned lambda can use it after this function has ended.
ViewColumnLookup View() {
    static const std::map<std::string, SViewColumnInfo> kView = {{"lgHeader_Pos", {"Pos", 1}},
                                                                 {"lgHeader_No", {"No.", 1}},
                                                                 {"lgHeader_Name", {"Name", 0}},
                                                                 {"lgHeader_BestTm", {"Best Time", 2}}};
    return [](const std::string& key) -> std::optional<SViewColumnInfo> {
        const auto found = kView.find(key);
        if (found == kView.end())
            return std::nullopt;
        return found->second;
    };
}

std::vector<std::string> Keys(const SAppliedColumns& applied) {
    std::vector<std::string> keys;
    for (const auto& column : applied.columns)
        keys.push_back(column->key);
    return keys;
}

std::vector<int> Widths(const SAppliedColumns& applied) {
    std::vector<int> widths;
    for (const auto& column : applied.columns)
        widths.push_back(column->width);
    return widths;
}

TEST(ColumnApply, TheListsOrderWidthsAndColumnsBecomeTheTables) {
    struct Case {
        const char* what;
        SEditedList list;
        std::vector<std::string> keys;
        std::vector<int> widths;
        // Counts only the columns named in the list. With one column removed it is 40 + 120 = 160,
        // although the unnamed column of 30 is still in the result; with an empty list it is 0,
        // although all four columns stay.
        int sum;
    };
    const Case cases[] = {
        {"the third header dragged to the front",
         {{121, 41, 51}, {2, 0, 1}, {"lgHeader_Name", "lgHeader_Pos", "lgHeader_No"}, {"Name", "Pos", "No."}},
         {"lgHeader_Name", "lgHeader_Pos", "lgHeader_No", ""},
         {121, 41, 51, 30},
         213},
        {"a column removed, the unnamed one last",
         {{40, 120}, {0, 1}, {"lgHeader_Pos", "lgHeader_Name"}, {"Pos", "Name"}},
         {"lgHeader_Pos", "lgHeader_Name", ""},
         {40, 120, 30},
         160},
        {"a column added at the end",
         {{40, 50, 120, 80},
          {0, 1, 2, 3},
          {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_BestTm"},
          {"Pos", "No.", "Name", "Best Time"}},
         {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_BestTm", ""},
         {40, 50, 120, 80, 30},
         290},
        {"an order longer than the columns and naming none",
         {{40, 50}, {7, 1, 0, 5}, {"lgHeader_Pos", "lgHeader_No"}, {"Pos", "No."}},
         {"lgHeader_No", "lgHeader_Pos", ""},
         {50, 40, 30},
         90},
        {"a list without columns keeps the table",
         {},
         {"lgHeader_Pos", "lgHeader_No", "", "lgHeader_Name"},
         {40, 50, 30, 120},
         0},
    };
    // In the case with too long an order, 7 and 5 match no column and are passed over. The
    // remaining 1 and 0 pick "No" with its width 50, then "Pos" with 40, so widths travel with
    // their columns.
    for (const Case& c : cases) {
        const SAppliedColumns applied = ColumnApply(Columns(), c.list, View(), nullptr);
        EXPECT_EQ(c.keys, Keys(applied)) << c.what;
        EXPECT_EQ(c.widths, Widths(applied)) << c.what;
        EXPECT_EQ(c.sum, applied.widthSum) << c.what;
    }
}

TEST(ColumnApply, AnAddedColumnLooksLikeTheFirstAndTakesTheViewColumnsCaptionAndAlignment) {
    const SEditedList list{{40, 80, 60},
                           {0, 1, 2},
                           {"lgHeader_Pos", "lgHeader_BestTm", "lgHeader_Unknown"},
                           {"Pos", "Best Time", "Shown"}};
    const SAppliedColumns applied = ColumnApply(Columns(), list, View(), nullptr);
    // Three listed columns plus the unnamed one. ASSERT stops the test before the indexing below
    // could run past the end.
    ASSERT_EQ(4u, applied.columns.size());
    const CTableColumn& best = *applied.columns[1];
    EXPECT_EQ("Best Time", best.viewTitle);
    EXPECT_EQ("Best Time", best.headerText);
    // The view's code for centred is 2 and the table's is 1, so the alignment is converted and not
    // taken over as it stands.
    EXPECT_EQ(1, best.headerAlignment);  // the view's centred
    EXPECT_EQ(1, best.cellAlignment);
    EXPECT_EQ(RGB(1, 2, 3), best.headerBackColour);
    EXPECT_EQ("Shown", applied.columns[2]->headerText);  // not in the view: the list's text
}

// The chosen font sets height and face everywhere and its weight in every header. In the data
// cells bold survives only for "lgHeader_Pos"; the other named columns fall back to 400.
TEST(ColumnApply, AFontForTheWholeListIsBoldOnlyInTheNamedDataColumns) {
    SLogFont chosen;
    chosen.height = -13;
    chosen.weight = SLogFont::kWeightBold;
    chosen.faceName = "Arial";
    const SEditedList list{
        {40, 50, 120}, {0, 1, 2}, {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name"}, {"", "", ""}};
    const SAppliedColumns applied = ColumnApply(Columns(), list, View(), &chosen);
    // Keyed by column, so the comparison does not depend on the order of the result.
    std::map<std::string, int> dataWeights;
    for (const auto& column : applied.columns) {
        if (column->key.empty())
            continue;
        dataWeights[column->key] = column->cellFont.weight;
        EXPECT_EQ(SLogFont::kWeightBold, column->headerFont.weight);
        EXPECT_EQ(-13, column->cellFont.height);
        EXPECT_EQ("Arial", column->cellFont.faceName);
    }
    EXPECT_EQ(
        (std::map<std::string, int>{{"lgHeader_Name", 400}, {"lgHeader_No", 400}, {"lgHeader_Pos", 700}}),
        dataWeights);
}

// x 100, y 50, W 300, H 200; T 30, Hh 20, Lh 2, B 0, R 20, 7 rows; columns 100, 101, 101 with right
// borders at 199, 299 and 399.
SDragLayout DragTable() {
    // The bands add up to 30 + 20 + 2 + 7 × 20 = 192, 8 less than the height of 200. The row drag
    // below depends on that difference.
    SDragLayout layout;
    layout.x = 100;
    layout.y = 50;
    layout.width = 300;
    layout.height = 200;
    layout.titleHeight = 30;
    layout.headerHeight = 20;
    layout.headerLineWidth = 2;
    layout.rowHeight = 20;
    layout.rows = 7;
    layout.columnWidths = {100, 101, 101};
    return layout;
}

// The lines lie at y 80 (title), 100 (header) and 122 (first row), and a point a few units off
// still catches them. Only the first row's line can be dragged: the point inside a cell, y 160, is
// 2 away from a later row line at 162 and still gets the move cursor.
TEST(TableDrags, CursorsOverTheTable) {
    struct Case {
        const char* what;
        QPoint point;
        int cursor;
    };
    const Case cases[] = {
        {"outside", {99, 100}, kCursorArrow},
        {"on the left edge, inside", {100, 160}, kCursorMove},
        {"a column border", {202, 150}, kCursorWestEast},
        {"the title line", {150, 82}, kCursorNorthSouth},
        {"the header line", {150, 101}, kCursorNorthSouth},
        {"the first row line", {150, 121}, kCursorNorthSouth},
        {"inside a cell", {150, 160}, kCursorMove},
    };
    for (const Case& c : cases) {
        // New layout and state for each case, since DragStep writes to both. The last argument
        // says whether the button is down; false only asks for the cursor.
        SDragLayout layout = DragTable();
        SDragState state;
        EXPECT_EQ(c.cursor, DragStep(layout, state, c.point, false).cursor) << c.what;
    }
    SDragLayout empty = DragTable();
    empty.columnWidths.clear();
    SDragState state;
    // With columns, y 100 would be the header line; a table without them can only be moved.
    EXPECT_EQ(kCursorMove, DragStep(empty, state, {150, 100}, false).cursor) << "no columns";
    EXPECT_EQ(Qt::SizeHorCursor, CursorShape(kCursorWestEast));
    EXPECT_EQ(Qt::ArrowCursor, CursorShape(kCursorArrow));
}

TEST(TableDrags, AColumnBorderDragWidensTheColumnAndTheTableButNeverNarrowsBelowTen) {
    SDragLayout layout = DragTable();
    SDragState state;
    // The border is at 199, so 204 catches it 5 to the right and both the column and the table
    // grow by 5.
    SDragStep step = DragStep(layout, state, {204, 150}, true);
    EXPECT_EQ(kCursorWestEast, step.cursor);
    EXPECT_EQ(0, state.column);
    EXPECT_EQ(105, layout.columnWidths[0]);
    EXPECT_EQ(305, layout.width);
    ASSERT_TRUE(step.resize);
    // The new lower right corner: 100 + 305 and 50 + 200.
    EXPECT_EQ(QPoint(405, 250), step.corner);
    // The dragged column follows the pointer off its border too.
    step = DragStep(layout, state, {230, 150}, true);
    EXPECT_EQ(131, layout.columnWidths[0]);
    // The border would come to 108, which leaves a column of 9. Such a step is dropped whole:
    // neither width nor corner changes.
    step = DragStep(layout, state, {108, 150}, true);
    EXPECT_EQ(131, layout.columnWidths[0]) << "9 wide would be too narrow";
    EXPECT_FALSE(step.resize);
    DragStep(layout, state, {150, 160}, false);
    EXPECT_EQ(-1, state.column) << "the drag ends with the button";
}

TEST(TableDrags, BandLinesKeepTheirLimits) {
    SDragLayout layout = DragTable();
    SDragState state;
    DragStep(layout, state, {150, 82}, true);  // the title line, 2 down
    EXPECT_EQ(32, layout.titleHeight);
    EXPECT_EQ(202, layout.height);
    EXPECT_TRUE(state.title);
    // The title never leaves less than Hh + Lh + B + R = 42 below it.
    layout.height = 70;
    DragStep(layout, state, {150, 90}, true);
    EXPECT_EQ(36, layout.titleHeight);
    EXPECT_EQ(78, layout.height);

    layout = DragTable();
    // The state must be cleared along with the layout, or the title drag would go on.
    state = {};
    DragStep(layout, state, {150, 103}, true);  // the header line, 3 down
    EXPECT_EQ(23, layout.headerHeight);
    EXPECT_EQ(203, layout.height);
    // The limit is y 50 + 30 + 8 = 88. A pointer above it changes nothing, but the header drag
    // stays active.
    DragStep(layout, state, {150, 85}, true);  // above T + 8: ignored
    EXPECT_EQ(23, layout.headerHeight);
    EXPECT_TRUE(state.header);

    layout = DragTable();
    state = {};
    SDragStep step = DragStep(layout, state, {150, 125}, true);  // the row line, 3 down
    EXPECT_EQ(23, layout.rowHeight);
    EXPECT_TRUE(step.resize);
    // The corner follows the bands and not the stored height: 50 + 20 + 30 + 2 + 161 = 263.
    EXPECT_EQ(QPoint(400, 50 + 20 + 30 + 2 + 7 * 23), step.corner);
    // The pointer is above the rows' start at 102. Unlike the header drag, this one does not
    // ignore the step but sets the least height.
    DragStep(layout, state, {150, 90}, true);
    EXPECT_EQ(8, layout.rowHeight) << "never below 8";
}

// Only "lgHeader_No" is visible, so exactly one row comes out checked. The translation wraps its
// key, which shows which texts went through it.
SSelectionSource Source(const std::string& view, const std::string& listView) {
    SSelectionSource source;
    source.viewName = view;
    source.listViewName = listView;
    source.columns = {{"lgHeader_Marker", "Marker"},  {"lgHeader_No", "No."},
                      {"lgHeader_Pos", "Pos"},        {"lgHeader_Points", "Points"},
                      {"lgHeader_IsHidden", "H"},     {"lgHeader_Start_Pos", "Start"},
                      {"lgHeader_Drivers", "Drivers"}};
    source.isVisible = [](const std::string& key) { return key == "lgHeader_No"; };
    source.translate = [](const std::string& key) { return "T(" + key + ")"; };
    return source;
}

// Group headers are tested first, so a header never shows a check mark.
std::vector<std::string> Texts(const std::vector<SSelectionRow>& rows) {
    std::vector<std::string> texts;
    for (const auto& row : rows)
        texts.push_back((row.IsGroupHeader() ? "# " : row.checked ? "[x] " : "[ ] ") + row.text);
    return texts;
}

TEST(ColumnSelectionRows, ResultViewsAreGroupedAndOtherViewsHideTheirInnerColumns) {
    SSelectionSource results = Source("lgView_Results", "lgView_Results");
    // Groups appear even when they have no columns, and grouping overrides the source's order:
    // "Pos" comes before "No.". The marker and hidden columns are left out here and in both views
    // below.
    const std::vector<std::string> grouped = {"# T(lgLabel_General)",
                                              "[ ] Pos",
                                              "# T(lgLabel_Competitor_Columns)",
                                              "[x] No.",
                                              "[ ] Points",
                                              "[ ] Start",
                                              "# T(lgLabel_Lap_Columns)",
                                              "# T(lgLabel_Laptime_Columns)",
                                              "# T(lgLabel_Result_Columns)",
                                              "# T(lgLabel_Pit_Columns)"};
    EXPECT_EQ(grouped, Texts(ColumnSelectionRows(results)));
    // This flag adds the driver group at the end; without it the results view leaves "Drivers" out
    // altogether.
    results.driverIdEnabled = true;
    std::vector<std::string> withDrivers = grouped;
    withDrivers.insert(withDrivers.end(), {"# T(lgHeader_Driver)", "[ ] Drivers"});
    EXPECT_EQ(withDrivers, Texts(ColumnSelectionRows(results)));

    // Other views give a flat list in the source's order, and "Drivers" appears without the flag.
    EXPECT_EQ((std::vector<std::string>{"[x] No.", "[ ] Pos", "[ ] Points", "[ ] Start", "[ ] Drivers"}),
              Texts(ColumnSelectionRows(Source("lgView_Passing", "lgView_Passing"))));
    // The competitors view also drops the points and start position columns.
    EXPECT_EQ((std::vector<std::string>{"[x] No.", "[ ] Pos", "[ ] Drivers"}),
              Texts(ColumnSelectionRows(Source("lgView_Competitors", "lgView_Competitors"))));
}

}  // namespace table_edit_rules_test
