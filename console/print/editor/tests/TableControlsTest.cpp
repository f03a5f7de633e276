// A table edited in place in the real editor window over a live view fed as the result manager
// sends it: its controls follow the column under the pointer, its buttons insert, delete and
// move columns, its combos choose a view column, colours and fonts, the column properties button
// opens its dialog, and dragging a column border with the pointer widens the column.
#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include "client/RMComm.h"
#include "client/tests/ViewFeed.h"
#include "console/print/editor/MainWnd.h"
#include "console/print/editor/tests/TableEditSupport.h"
#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/HeaderAdjustDialog.h"
#include "console/print/layout/ObjectControls.h"
#include "console/print/layout/ResultScreen.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/TableEditRules.h"
#include "console/print/layout/Workspace.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "console/print/layout/tests/TableFixtureEdit.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/tests/QtTestSupport.h"
#include "datamodel/tests/FakeModule.h"

namespace table_controls_test {

using namespace tableedit;

using tableedittest::Result;

// Laps is 5 wide in the view.
const std::vector<CVGColumn> kColumns = tableedittest::ResultColumns(5);

// A table in the page's header band (x 130, y 22, 310 × 72; title 12, header 14, rows 10), its
// columns Pos 80, No. 100 and Name 130 (their left edges at 130, 209 and 308).
class TableControls : public tableedittest::FedEditorWindow {
protected:
    // Runs before each test, so each one starts with a newly built table. The base SetUp has to
    // come first, as it initialises the client and opens the empty document in edit mode that the
    // table is added to.
    void SetUp() override {
        FedEditorWindow::SetUp();
        window.resize(900, 500);
        window.show();
        auto made =
            std::make_unique<CTable>(&client, &window, CDrawObject::kTypeTable, CDrawObject::kSectionHeader);
        std::vector<std::unique_ptr<CTableColumn>> columns;
        const SLogFont cell = SLogFont::Arial(-9, SLogFont::kWeightNormal);
        const SLogFont header = SLogFont::Arial(-9, SLogFont::kWeightBold);
        // Neighbouring columns share one border pixel, so a column starts at the previous left
        // edge plus the previous width less 1: 130 + 80 - 1 = 209, then 209 + 100 - 1 = 308. The
        // pointer positions used in the tests rest on these edges.
        for (const auto& [key, caption, width] :
             {std::tuple{"lgHeader_Pos", "Pos", 80}, std::tuple{"lgHeader_No", "No.", 100},
              std::tuple{"lgHeader_Name", "Name", 130}})
            columns.push_back(tableedittest::TableColumn(key, caption, width, cell, header));
        made->TakeEditedColumns(STableFixtureEdit::Key(), std::move(columns), 0);
        FixtureEdit(*made).SetTitleHeight(12);
        FixtureEdit(*made).SetHeaderHeight(14);
        FixtureEdit(*made).SetRowHeight(10);
        // Four rows of 10 with the title 12 and the header 14 take 66 of the box's 72. Rows
        // therefore start at y 22 + 12 + 14 = 48 and end at 88, and the points at y 70 to 85 fall
        // on them.
        FixtureEdit(*made).SetRowsPerPage(4);
        made->SetTitleText(STableFixtureEdit::Key(), "Results");
        made->SetBox(QRect(QPoint(130, 22), QSize(310, 72)));
        made->SetBorder(window.GetWorkspace()->GetCurrentScreen()->GetBorder());
        made->MakeControls();
        CParameters parameters("UniqueID", static_cast<DWORD>(5));
        made->Connect("lgView_Results", &parameters);
        // The raw pointer is taken before the move, since `made` is empty once the workspace has
        // the table.
        table = made.get();
        window.GetWorkspace()->AddDrawObject(std::move(made));
        // The feed addresses the view that Connect set up, so this has to follow Connect. The
        // structure goes before the rows, and its four columns become the entries of the view
        // column combo.
        feed.Structure(table->GetView(), kColumns);
        feed.All(table->GetView(),
                 {Result(1, "Ann Lee", 12), Result(2, "Bo Kim", 12), Result(3, "Cy Dunn", 11)});
        window.AddToSelItems(table);
    }
    // Turns a layout point into viewport pixels. The scroll position is subtracted because mouse
    // events count from the visible corner, not from the start of the page.
    QPoint Pixel(const QPoint& layout) { return window.LayoutToDevice(layout) - window.GetScrollPosition(); }
    // The pointer over a layout point; the window paints, so the controls take their places.
    void Hover(const QPoint& layout) {
        const QPointF at = Pixel(layout);
        QMouseEvent move(QEvent::MouseMove, at, window.viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers the move before it returns, so the table has reacted by the time the
        // grab paints.
        QApplication::sendEvent(window.viewport(), &move);
        window.grab();
    }
    // The column under the point becomes the current one, as the pointer makes it.
    void Current(const QPoint& layout) {
        // The table's method wants a painter. One pixel is enough, because nothing drawn here is
        // looked at.
        QImage image(1, 1, QImage::Format_RGB32);
        QPainter dc(&image);
        // Calls the table directly instead of sending a mouse event, so tests of the actions need
        // neither painting nor event delivery.
        table->ResizeBaseTableAttributes(layout, &dc, 0);
        table->CalcControlPos(kDeleteColumn);
    }
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& column : table->Record().Columns())
            keys.push_back(column->key);
        return keys;
    }
    std::vector<int> Widths() const {
        std::vector<int> widths;
        for (const auto& column : table->Record().Columns())
            widths.push_back(column->width);
        return widths;
    }

    // Not owned here: the workspace holds the table, and the pointer must not be used after the
    // table is deleted.
    CTable* table = nullptr;
};

TEST_F(TableControls, TheControlsFollowTheColumnUnderThePointer) {
    ASSERT_TRUE(table->IsSelected());
    ASSERT_NE(nullptr, table->FindCombo(kViewColumnCombo)) << "made when the view's structure came";
    EXPECT_EQ(4, table->FindCombo(kViewColumnCombo)->count());
    EXPECT_EQ("Laps", table->FindCombo(kViewColumnCombo)->itemText(3).toStdString());
    EXPECT_EQ(7, table->FindCombo(kColoursCombo)->count());
    EXPECT_EQ("Header Text Color", table->FindCombo(kColoursCombo)->itemText(0).toStdString());
    EXPECT_EQ(3, table->FindCombo(kFontsCombo)->count());

    // A table not selected keeps its combos out of the way.
    const std::unique_ptr<CDrawObject> copy = table->Copy();
    // Two, where the table itself has three: the view column combo is made when a structure
    // arrives, and none has been fed since the copy was made.
    ASSERT_EQ(2u, copy->GetCombos().size());
    for (const auto& combo : copy->GetCombos())
        EXPECT_FALSE(combo->isVisible());

    Hover({330, 70});  // over Name
    EXPECT_EQ(2, table->GetCurrentColumn());
    // Name: o 178, w 130, so bx = 130 + 178 + 130 - 17 = 421 and by = 22 + 12.
    EXPECT_EQ(QPoint(421, 34), table->FindButton(kDeleteColumn)->GetPosition());
    EXPECT_EQ(QPoint(405, 66), table->FindButton(kMoveLeft)->GetPosition());
    // A move button with nowhere to go is left at (0, 0); the first column's left button shows the
    // same below.
    EXPECT_EQ(QPoint(0, 0), table->FindButton(kMoveRight)->GetPosition()) << "the last column";
    // This button goes by the table's box, not by the column: 16 left of the right edge 130 + 310
    // = 440, at the box's top.
    EXPECT_EQ(QPoint(424, 22), table->FindButton(kDeleteTable)->GetPosition());
    EXPECT_FALSE(table->NeedsUpdate({0, 0}));
    printtest::SaveShot(window.grab().toImage(), "table_in_place_controls.png");

    Hover({150, 70});  // over Pos
    EXPECT_EQ(0, table->GetCurrentColumn());
    EXPECT_EQ(QPoint(0, 0), table->FindButton(kMoveLeft)->GetPosition()) << "the first column";
    EXPECT_EQ(Qt::SizeAllCursor, window.viewport()->cursor().shape());
    // 130 + 80 - 1 = 209 is the border pixel that Pos and No. share, where the cursor changes from
    // moving to resizing.
    Hover({209, 80});  // on the first column's right border
    EXPECT_EQ(Qt::SizeHorCursor, window.viewport()->cursor().shape());

    // A click on the insert button adds a column after the current one.
    Hover({150, 70});
    CObjectButton* insert = table->FindButton(kInsertColumn);
    // The point is relative to the button, so the click lands on it wherever the hover has placed
    // it.
    QTest::mouseClick(insert, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(4, table->Record().GetColumnCount());
    EXPECT_EQ((std::vector<int>{80, 100, 100, 130}), Widths());
    EXPECT_EQ(410, table->GetWidth()) << "the columns reach past the box: it widens by 100";
}

TEST_F(TableControls, TheColumnButtonsInsertDeleteAndMoveColumns) {
    Current({230, 70});  // No.
    // The columns swap places but the widths don't simply travel with them: No. takes the 80 of
    // the first place and loses its 100, while Pos keeps its own 80.
    table->OnControlAction(kMoveLeft);
    EXPECT_EQ((std::vector<std::string>{"lgHeader_No", "lgHeader_Pos", "lgHeader_Name"}), Keys());
    EXPECT_EQ((std::vector<int>{80, 80, 130}), Widths()) << "the first place keeps its width";
    EXPECT_EQ(1, table->GetCurrentColumn()) << "the index stays";

    Current({150, 70});  // the first column moves right, its successor takes its width
    // Column 0 is No. by now. A width of 90 that no other column has shows which one is handed on:
    // Pos arrives with 90 instead of its 80.
    FixtureEdit(*table).EditColumn(0)->width = 90;
    table->OnControlAction(kMoveRight);
    EXPECT_EQ((std::vector<std::string>{"lgHeader_Pos", "lgHeader_No", "lgHeader_Name"}), Keys());
    EXPECT_EQ((std::vector<int>{90, 90, 130}), Widths());
    // The current index is still 0 after the move, so this asks the first column to go left.
    table->OnControlAction(kMoveLeft);  // the first column goes nowhere
    EXPECT_EQ("lgHeader_Pos", Keys().front());

    Current({330, 70});  // Name
    // Read only now, because the moves and the direct width edit above have changed the columns
    // since SetUp.
    const int width = table->GetWidth();
    table->OnControlAction(kDeleteColumn);
    EXPECT_EQ((std::vector<std::string>{"lgHeader_Pos", "lgHeader_No"}), Keys());
    EXPECT_EQ(width - 130, table->GetWidth());
    EXPECT_EQ(2, table->Record().GetColumnCount());
    Current({150, 70});
    table->OnControlAction(kDeleteColumn);
    ASSERT_EQ(1u, table->Record().Columns().size());
    // Counted beforehand, as the next action removes the table. After it only the workspace is
    // asked, never `table`.
    const std::size_t objects = window.GetWorkspace()->GetSharedObjects().size();
    table->OnControlAction(kDeleteColumn);  // the only column: the whole table goes
    EXPECT_EQ(objects - 1, window.GetWorkspace()->GetSharedObjects().size());
}

TEST_F(TableControls, TheCombosChooseViewColumnsColoursAndFonts) {
    Current({230, 70});                         // No.
    table->OnComboAction(kViewColumnCombo, 3);  // Laps, 5 wide in the view
    const CTableColumn& laps = *table->Record().Columns()[1];
    EXPECT_EQ("lgHeader_Laps", laps.key);
    EXPECT_EQ("Laps", laps.headerText);
    EXPECT_EQ(10, laps.width) << "at least 10";
    EXPECT_EQ(2, laps.cellAlignment) << "the view's right alignment";
    // The box follows the change in column width: No. was 100 and Laps is 10, so 90 goes from 310
    // and 220 remains.
    EXPECT_EQ(310 - 90, table->GetWidth());

    table->SetColourChooser([](COLORREF& colour) {
        colour = RGB(200, 10, 10);
        return true;
    });
    // One choice recolours the cells of every column, not just those of the current one.
    table->OnComboAction(kColoursCombo, CTable::kCellBack);
    for (const auto& column : table->Record().Columns())
        EXPECT_EQ(RGB(200, 10, 10), column->cellBackColour);
    EXPECT_FALSE(table->Record().GetTextBorder());
    // Sets the colour directly, without the chooser.
    table->SetDataColor(CTable::kTextBorder, RGB(0, 0, 255));
    EXPECT_TRUE(table->Record().GetTextBorder()) << "a text border colour switches the text border on";
    table->SetColourChooser([](COLORREF&) { return false; });
    table->OnComboAction(kColoursCombo, CTable::kGrid);
    EXPECT_EQ(RGB(0, 0, 0), table->Record().GetGridColour()) << "a cancelled dialog changes nothing";

    // The chooser edits the font it is given, and only the face name here. The header fonts must
    // stay Arial, which shows that the choice reached the cell fonts alone.
    table->SetFontChooser([](SLogFont& font) {
        font.faceName = "DejaVu Serif";
        return true;
    });
    table->OnComboAction(kFontsCombo, CTable::kCellFonts);
    for (const auto& column : table->Record().Columns()) {
        EXPECT_EQ("DejaVu Serif", column->cellFont.faceName);
        EXPECT_EQ("Arial", column->headerFont.faceName);
    }
    table->OnComboAction(kFontsCombo, CTable::kTitleFont);
    EXPECT_EQ("DejaVu Serif", table->Record().GetTitleFont().faceName);
}

TEST_F(TableControls, ThePropertiesButtonOpensTheColumnsDialog) {
    Current({330, 70});
    bool shown = false;
    // Set before the button's action, because the dialog is filled in and accepted from inside
    // that call.
    window.SetDialogWatcher([&](QDialog& dialog) {
        auto* properties = qobject_cast<CHeaderAdjustDialog*>(&dialog);
        // A failed ASSERT leaves only this lambda, not the test. `shown` then stays false and the
        // check after the action fails too.
        ASSERT_NE(nullptr, properties);
        properties->show();
        shown = true;
        EXPECT_FALSE(table->FindButton(kDeleteColumn)->isVisible()) << "the controls hide meanwhile";
        // Selects the old caption so that the typed text replaces it instead of being added to it.
        properties->DisplayEdit()->selectAll();
        QTest::keyClicks(properties->DisplayEdit(), "Driver");
        printtest::SaveShot(properties->grab().toImage(), "table_column_properties.png");
        properties->accept();
    });
    table->OnControlAction(kColumnProperties);
    EXPECT_TRUE(shown);
    EXPECT_EQ("Driver", table->Record().Columns()[2]->headerText);
}

TEST_F(TableControls, DraggingAColumnBorderWidensTheColumn) {
    Hover({209, 80});
    QTest::mousePress(window.viewport(), Qt::LeftButton, {}, Pixel({209, 80}));
    // Moves through 212, 218, 224 and 230 in steps, as a hand would, with the button still down
    // from the press.
    for (int x = 212; x <= 230; x += 6)
        QTest::mouseMove(window.viewport(), Pixel({x, 80}));
    QTest::mouseRelease(window.viewport(), Qt::LeftButton, {}, Pixel({230, 80}));
    // The border went from 209 to 230, so the width grows by 21, from 80 to 101. Counted from the
    // left edge it is the same: 230 - 130 + 1.
    EXPECT_EQ(101, table->Record().Columns()[0]->width);
    EXPECT_GE(table->GetWidth(), 101 + 100 + 130) << "the table widens with its column";
    EXPECT_EQ((std::vector<CDrawObject*>{table}), window.GetEditor().GetSelection()) << "still selected";
    // Hover sends its move with no button pressed, which is what resets the dragged column to -1.
    Hover({250, 85});
    EXPECT_EQ(-1, table->GetDraggedColumn()) << "a move without the button ends the drag";
}

}  // namespace table_controls_test
