// The table editor's column selection dialog over a real list and its view, fed as the result
// manager sends it: the rows offered, a click adding a column at the list's right end and
// removing it, a double click toggling twice, group rows never toggling.
#include "console/print/editor/ColumnSelectionDlg.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QListWidget>

#include "client/RMComm.h"
#include "client/tests/ViewFeed.h"
#include "console/print/editor/tests/ColumnSelectionFixture.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/tests/QtTestSupport.h"
#include "datamodel/tests/FakeModule.h"

namespace column_selection_dlg_test {

class ColumnSelection : public columnselectiontest::ColumnSelectionFixture {};

TEST_F(ColumnSelection, ResultColumnsComeInGroupsAndEachClickChangesTheList) {
    CColumnSelectionDlg dialog;
    dialog.Initialize(&client, &look);
    dialog.SetListCtrl(&list, list.GetView());
    dialog.show();
    QListWidget& rows = *dialog.List();
    EXPECT_EQ((std::vector<std::string>{"# General", "[x] Pos", "# Competitor Columns", "[ ] No.", "[x] Name",
                                        "[ ] ", "# Lap Columns", "[ ] Laps", "# Lap Time Columns",
                                        "[ ] Best Time", "# Result Columns", "[ ] Diff", "# Pit Columns"}),
              Rows(rows))
        << "driver identification is off: no drivers group; the table's dialog has no run time";
    printtest::SaveShot(dialog.grab().toImage(), "column_selection_table.png");

    Click(rows, Row(rows, "Laps"));
    EXPECT_EQ((std::vector<std::string>{"lgHeader_Pos", "lgHeader_Name", "lgHeader_Laps"}), Shown());
    Click(rows, Row(rows, "Pos"));
    Click(rows, Row(rows, "Pos"));
    EXPECT_EQ((std::vector<std::string>{"lgHeader_Name", "lgHeader_Laps", "lgHeader_Pos"}), Shown())
        << "cleared and ticked again: moved to the end";
    Click(rows, Row(rows, "No."), true);
    EXPECT_EQ(Qt::Unchecked, Row(rows, "No.")->checkState()) << "a double click toggles twice";
    EXPECT_EQ((std::vector<std::string>{"lgHeader_Name", "lgHeader_Laps", "lgHeader_Pos"}), Shown());
    Click(rows, Row(rows, "General"));
    EXPECT_EQ(3u, Shown().size()) << "a group row never toggles";
    dialog.OnOK();
    EXPECT_EQ(3u, Shown().size()) << "closing undoes nothing";
}

}  // namespace column_selection_dlg_test
