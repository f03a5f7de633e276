// The column properties dialog writing into a live table column at once (display text,
// alignments, fonts with the rows they need, colours with the buttons' faces), and the column
// editor's hint with its box kept in the profile.
#include "console/print/layout/HeaderAdjustDialog.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include "console/print/layout/Table.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "console/print/layout/tests/TableFixtureEdit.h"
#include "controls/Profile.h"
#include "controls/QRVButton.h"
#include "controls/QRVInterface.h"
#include "controls/tests/QtTestSupport.h"

namespace header_adjust_dialog_test {

// A table with two columns and the dialog bound to the second one. The dialog holds pointers to
// the live column and table, so the tests act on its controls and then read the result from the
// table itself, with no step that applies the changes.
class ColumnProperties : public ::testing::Test {
protected:
    void SetUp() override {
        look.Initialize();
        std::vector<std::unique_ptr<CTableColumn>> columns;
        for (const char* key : {"lgHeader_Pos", "lgHeader_Name"}) {
            auto column = std::make_unique<CTableColumn>();
            column->key = key;
            // The prefix "lgHeader_" is nine characters long, so the titles become "Pos" and
            // "Name".
            column->viewTitle = key + 9;
            column->headerText = column->viewTitle;
            column->cellFont = SLogFont::Arial(-13, SLogFont::kWeightNormal);
            columns.push_back(std::move(column));
        }
        // The table takes ownership of the columns, so from here on they are reached through
        // EditColumn.
        table.TakeEditedColumns(STableFixtureEdit::Key(), std::move(columns), 0);
        // 20 units by 10 rows gives the 200 units of table height that the font test divides anew.
        FixtureEdit(table).SetRowHeight(20);
        FixtureEdit(table).SetRowsPerPage(10);
        dialog.Initialize(&look);
        dialog.SetColumn(FixtureEdit(table).EditColumn(1), &FixtureEdit(table));
        dialog.show();
    }
    CTableColumn& Column() { return *FixtureEdit(table).EditColumn(1); }

    // Members are built in this order and destroyed in reverse: the application must exist before
    // the dialog, which is a widget, and the dialog must go before the table and look it points
    // to.
    QApplication& application = controlstest::TestApplication();
    printtest::SProgramPackage package;
    CQRVInterface look;
    printtest::CRecordingWindow window;
    CTable table{nullptr, &window, CDrawObject::kTypeTable, 0};
    CHeaderAdjustDialog dialog;
};

TEST_F(ColumnProperties, EveryChangeIsWrittenIntoTheColumnAtOnce) {
    EXPECT_EQ("Name", dialog.DisplayEdit()->text().toStdString());
    QTest::keyClicks(dialog.DisplayEdit(), " (driver)");
    EXPECT_EQ("Name (driver)", Column().headerText);
    // Setting the index from code does not emit the combo box's activated signal as an operator's
    // choice does, so the handler is called by hand.
    dialog.HeaderAlignment()->setCurrentIndex(2);
    dialog.OnSelchangeHeaderAlignCombo();
    dialog.DataAlignment()->setCurrentIndex(1);
    dialog.OnSelchangeDataAlign();
    EXPECT_EQ(2, Column().headerAlignment);
    EXPECT_EQ(1, Column().cellAlignment);

    // Stands in for the colour dialog, which would block the test; returning true means a colour
    // was chosen.
    dialog.SetColourChooser([](COLORREF& colour) {
        colour = RGB(250, 250, 250);
        return true;
    });
    // White text and a background of 250 a part both count as white by IsWhite. The button's face
    // may then differ from the choice, but the column must hold the chosen colour itself.
    Column().headerTextColour = RGB(255, 255, 255);
    dialog.HeaderBackButton()->click();
    EXPECT_EQ(RGB(250, 250, 250), Column().headerBackColour) << "kept even when the face shows black";
    printtest::SaveShot(dialog.grab().toImage(), "column_properties.png");
    dialog.reject();
    EXPECT_EQ("Name (driver)", Column().headerText) << "Cancel undoes nothing";
}

// The row height follows the tallest font of the columns, and the row count is what fits whole
// into the height the table had: 200 / 25 = 8, later 200 / 36 = 5 with the rest dropped.
TEST_F(ColumnProperties, ADataFontIsAlsoTheHeaderFontAndTheRowsKeepTheTableHeight) {
    dialog.SetFontChooser([](SLogFont& font) {
        font.height = -21;  // 25 units a row
        font.faceName = "Courier New";
        return true;
    });
    dialog.DataFontButton()->click();
    EXPECT_EQ("Courier New", Column().cellFont.faceName);
    EXPECT_EQ(Column().cellFont, Column().headerFont);
    EXPECT_EQ(25, table.Record().GetRowHeight());
    EXPECT_EQ(8, table.Record().GetRowsPerPage()) << "rows of 20 grown to 25 turn 10 rows into 8";
    dialog.SetFontChooser([](SLogFont& font) {
        font.height = -5;
        return true;
    });
    // Written past the dialog, so the row height stays 25 until the next click works it out over
    // both columns.
    FixtureEdit(table).EditColumn(0)->cellFont.height = -30;  // 36 units: the other column stays the tallest
    dialog.DataFontButton()->click();
    EXPECT_EQ(36, table.Record().GetRowHeight());
    EXPECT_EQ(5, table.Record().GetRowsPerPage());
}

TEST(ColumnPropertiesWhite, AColourCountsAsWhiteWhenNoPartIsZero) {
    EXPECT_TRUE(CHeaderAdjustDialog::IsWhite(RGB(255, 255, 255)));
    // The test is for a zero part, not for brightness: the nearly black (1,1,1) passes, while the
    // bright (255,0,255) fails.
    EXPECT_TRUE(CHeaderAdjustDialog::IsWhite(RGB(1, 1, 1)));
    EXPECT_FALSE(CHeaderAdjustDialog::IsWhite(RGB(255, 0, 255)));
    EXPECT_FALSE(CHeaderAdjustDialog::IsWhite(RGB(0, 0, 0)));
}

TEST(ColumnEditorHint, TheBoxIsKeptAndAClearedOneClosesTheHintAtOnce) {
    QApplication& application = controlstest::TestApplication();
    (void)application;
    printtest::SProgramPackage package;
    QTemporaryDir folder;
    CProfile profile(folder.filePath("console.ini").toStdString());
    // The hint reads and stores its box through this program-wide pointer, so it is set before the
    // first hint is made.
    CProfile::SetProgramProfile(&profile);
    CQRVInterface look;
    look.Initialize();
    {
        CInfoDialog hint;
        EXPECT_TRUE(hint.GetShowNextTime()) << "shown when nothing is stored";
        hint.Initialize(&look);
        hint.show();
        EXPECT_TRUE(hint.ShowNextTime()->isChecked());
        printtest::SaveShot(hint.grab().toImage(), "column_editor_hint.png");
        hint.ShowNextTime()->setChecked(false);
        hint.OnOK();
    }
    // The default of 1 shows that the 0 was really stored: a missing entry would give 1.
    EXPECT_EQ(0, profile.GetProfileInt(CInfoDialog::kSection, CInfoDialog::kKey, 1));
    CInfoDialog again;
    again.Initialize(&look);
    EXPECT_FALSE(again.GetShowNextTime());
    // With the box cleared, exec must return without a click; a hint that stayed open would hang
    // the test here.
    EXPECT_EQ(QDialog::Accepted, again.exec()) << "closes by itself";
    // The profile is a local object, so the pointer is cleared before it dies and later tests do
    // not reach a destroyed one.
    CProfile::SetProgramProfile(nullptr);
}

}  // namespace header_adjust_dialog_test
