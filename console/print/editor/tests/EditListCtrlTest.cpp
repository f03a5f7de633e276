// A table's column editor in the real editor window over a live view fed as the result manager
// sends it: opened over the table, a column added through the column selection dialog, a header
// moved and widened, and everything written back into the table when the editor closes; a font
// for the whole list making the named data columns bold.
#include "console/print/editor/EditListCtrl.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>

#include "client/RMComm.h"
#include "client/tests/ViewFeed.h"
#include "console/print/editor/ColumnSelectionDlg.h"
#include "console/print/editor/MainWnd.h"
#include "console/print/editor/tests/TableEditSupport.h"
#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/HeaderAdjustDialog.h"
#include "console/print/layout/ResultScreen.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/Workspace.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "console/print/layout/tests/TableFixtureEdit.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/tests/QtTestSupport.h"
#include "datamodel/tests/FakeModule.h"

namespace edit_list_ctrl_test {

using tableedittest::Result;

// Laps is 45 wide in the view.
const std::vector<CVGColumn> kColumns = tableedittest::ResultColumns(45);

// Fixture with one table of three columns placed in a shown window. A test may change the table
// first, then calls Open, which presses on it and feeds the editor's list. Closing the editor is
// what writes back, so tests compare the table's record before and after that step.
class ColumnEditor : public tableedittest::FedEditorWindow {
protected:
    void SetUp() override {
        FedEditorWindow::SetUp();
        window.resize(900, 600);
        window.show();
        auto made =
            std::make_unique<CTable>(&client, &window, CDrawObject::kTypeTable, CDrawObject::kSectionHeader);
        // The view name decides whether a press opens an editor at all: with this one it does,
        // while the last test swaps in another name and gets none.
        FixtureEdit(*made).SetViewName("lgView_Results");
        std::vector<std::unique_ptr<CTableColumn>> columns;
        const SLogFont font = SLogFont::Arial(-13, SLogFont::kWeightNormal);
        for (const auto& [key, caption, width] :
             {std::tuple{"lgHeader_Pos", "Pos", 40}, std::tuple{"lgHeader_No", "No.", 50},
              std::tuple{"lgHeader_Name", "Name", 120}})
            columns.push_back(tableedittest::TableColumn(key, caption, width, font, font));
        made->TakeEditedColumns(STableFixtureEdit::Key(), std::move(columns), 0);
        // The centre of this box, where Open presses, is (279, 299). The later press at (600, 500)
        // lies outside the box, which runs to x 429 and y 399.
        made->SetBox(QRect(QPoint(130, 200), QSize(300, 200)));
        // The raw pointer is taken before the move below hands the table to the window's
        // workspace. The fixture doesn't own it and must not delete it.
        table = made.get();
        window.GetWorkspace()->AddDrawObject(std::move(made));
    }

    // A press on the table opens its editor, as the operator does it.
    CEditListCtrl& Open() {
        Press(table->GetBox().center());
        EXPECT_EQ(table, window.GetEditor().GetTableInColumnEdit());
        CEditListCtrl& editor = *window.GetColumnEditor();
        // The columns go in before the rows, because the rows are given in terms of them. Both are
        // sent to the editor's own view, which exists only once the press has opened the editor.
        feed.Structure(editor.GetView(), kColumns);
        feed.All(editor.GetView(),
                 {Result(1, "Ann Lee", 12), Result(2, "Bo Kim", 12), Result(3, "Cy Dunn", 11)});
        return editor;
    }
    void Press(const QPoint& layout) {
        // Tests speak in layout points. The point is converted to device units and the scroll
        // position taken off, which gives the viewport position that the mouse event needs.
        QTest::mouseClick(window.viewport(), Qt::LeftButton, {},
                          window.LayoutToDevice(layout) - window.GetScrollPosition());
    }
    // Keys in the order in which the table holds its columns, so that a test can check a moved
    // column by comparing whole lists.
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& column : table->Record().Columns())
            keys.push_back(column->key);
        return keys;
    }

    CTable* table = nullptr;
};

TEST_F(ColumnEditor, AColumnAddedMovedAndWidenedIsWrittenBackIntoTheTable) {
    CEditListCtrl& editor = Open();
    ASSERT_TRUE(editor.isVisible());
    EXPECT_TRUE(table->GetListEditing());
    EXPECT_EQ(3, editor.header()->count());
    // Name is 120 wide in the table, so its section is 119. Writing back adds the 1 again: a
    // section of 59 becomes a column of 60.
    EXPECT_EQ(119, editor.header()->sectionSize(2)) << "each table width less 1";
    printtest::SaveShot(window.grab().toImage(), "column_editor_on_table.png");
    printtest::SaveShot(editor.ShowTheMenu(false)->grab().toImage(), "column_editor_menu.png");

    // The replacement for the selection dialog has to be set before the command runs. It ticks
    // Laps in code, so the test doesn't wait for a user.
    editor.SetColumnDialog([&](CEditListCtrl& list) {
        tableedittest::TickInColumnDialog(list, client, look, "Laps", "column_editor_selection.png");
    });
    editor.OnChangeColumnSettings();
    ASSERT_EQ(4, editor.header()->count());
    // moveSection takes visual positions but resizeSection takes logical indexes. After the move
    // Name stands first on screen, yet logical index 0 in the next line still means Pos.
    editor.header()->moveSection(2, 0);     // Name to the front
    editor.header()->resizeSection(0, 59);  // Pos widened to 60
    printtest::SaveShot(window.grab().toImage(), "column_editor_changed.png");

    Press(QPoint(600, 500));  // the next press anywhere applies it
    EXPECT_FALSE(editor.isVisible());
    EXPECT_FALSE(table->GetListEditing());
    // The columns come back in the order seen on screen, not in the order of the list's model:
    // Name from the move, then Pos and No., with the added Laps last.
    EXPECT_EQ((std::vector<std::string>{"lgHeader_Name", "lgHeader_Pos", "lgHeader_No", "lgHeader_Laps"}),
              Keys());
    EXPECT_EQ(120, table->Record().Columns()[0]->width);
    EXPECT_EQ(60, table->Record().Columns()[1]->width);
    const CTableColumn& laps = *table->Record().Columns()[3];
    EXPECT_EQ("Laps", laps.headerText);
    EXPECT_EQ(2, laps.cellAlignment) << "the view's right alignment";
    EXPECT_EQ(4, table->Record().GetColumnCount());
    EXPECT_GE(table->GetWidth(), 120 + 60 + 50 + laps.width) << "the table widens to its columns";
    printtest::SaveShot(window.grab().toImage(), "column_editor_applied.png");
}

TEST_F(ColumnEditor, TheListsColumnsAreAlignedAsTheTablesHeaders) {
    // The alignments are set before Open, so that the list is built from them. Column 0 is left as
    // made and serves as the left-aligned case.
    FixtureEdit(*table).EditColumn(1)->headerAlignment = 2;  // right
    FixtureEdit(*table).EditColumn(2)->headerAlignment = 1;  // centred
    CEditListCtrl& editor = Open();
    // Checks that a column's header and its cell in row 0 agree, then returns the horizontal part
    // alone, since the role's value also carries vertical flags. Row 0 exists because Open feeds
    // three rows.
    auto alignment = [&](int column) {
        const int header = editor.model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
        EXPECT_EQ(header, editor.model()->index(0, column).data(Qt::TextAlignmentRole).toInt()) << column;
        return header & Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(Qt::AlignLeft, alignment(0));
    EXPECT_EQ(Qt::AlignRight, alignment(1));
    EXPECT_EQ(Qt::AlignHCenter, alignment(2));
}

TEST_F(ColumnEditor, AFontForTheWholeListReachesTheTableOnlyWhenApplied) {
    CEditListCtrl& editor = Open();
    // Stands in for the font dialog; returning true means that the choice was accepted.
    editor.SetFontChooser([](SLogFont& font) {
        font.height = -21;
        font.weight = SLogFont::kWeightBold;
        return true;
    });
    // The table starts from a row height of 20, so the 25 checked at the end can only come from
    // applying the larger font.
    FixtureEdit(*table).SetRowHeight(20);
    FixtureEdit(*table).SetRowsPerPage(10);
    editor.OnChangeFont();
    EXPECT_TRUE(editor.GetFontChanged());
    // The choice lives in the editor until it is applied. The table's record still has the -13 it
    // was built with.
    EXPECT_EQ(-13, table->Record().Columns()[0]->cellFont.height) << "not before applying";
    window.SetEditMode(false);  // leaving the edit mode applies it too
    EXPECT_EQ(-21, table->Record().Columns()[0]->cellFont.height);
    // The chosen font is bold for the whole list, but the weight is settled for each column when
    // applied: the position column turns bold and the name column stays normal.
    EXPECT_EQ(SLogFont::kWeightBold, table->Record().Columns()[0]->cellFont.weight) << "position";
    EXPECT_EQ(SLogFont::kWeightNormal, table->Record().Columns()[2]->cellFont.weight) << "name";
    EXPECT_EQ(25, table->Record().GetRowHeight());
    // Applying also clears the editor's changed mark.
    EXPECT_FALSE(editor.GetFontChanged());
}

TEST_F(ColumnEditor, TablesOfListlessViewsAndCopiesOpenNoEditor) {
    // The name is changed before the editor is asked for, and the window is called directly
    // because its return value is the thing under test.
    FixtureEdit(*table).SetViewName("lgView_LapTimes");
    EXPECT_FALSE(window.OpenColumnEditor(table));
    EXPECT_EQ(nullptr, window.GetColumnEditor());
}

}  // namespace edit_list_ctrl_test
