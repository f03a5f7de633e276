// The console lists' column selection dialog, made by the launcher when a list asks
// CLauncher::ColumnsEdit, changing a real list's columns over a view fed as the result manager
// sends it.
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>

#include "client/RMComm.h"
#include "client/tests/ViewFeed.h"
#include "console/launch/Launcher.h"
#include "console/launch/LauncherServices.h"
#include "console/print/editor/ColumnSelectionDlg.h"
#include "console/print/editor/tests/ColumnSelectionFixture.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "console/print/output/PrintDialogs.h"
#include "console/print/output/PrintLaunch.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/tests/QtTestSupport.h"
#include "datamodel/tests/FakeModule.h"

namespace columns_edit_test {

// Checks the column selection dialog from its creation in the launcher to the columns the list
// shows afterwards. The test registers the print dialogs in a factory, hands the factory to a
// launcher with the fixture's client and look, and calls EditColumns on the fixture's list. A
// timer callback then works the open dialog by ticking one column and accepting, and the list is
// compared last.
class ColumnSelection : public columnselectiontest::ColumnSelectionFixture {};

TEST_F(ColumnSelection, TheConsoleListsDialogComesThroughTheLauncher) {
    CDialogFactory factory;
    RegisterPrintDialogs(factory, {});
    ASSERT_TRUE(factory.IsRegistered(printlaunch::kColumnsSelection));
    CLauncher library(nullptr, &factory);
    library.Initialize(SConsoleServices{.client = &client, .look = &look});
    bool seen = false;
    // Queued before EditColumns because that call returns only once the dialog is closed; the zero
    // timer fires inside the dialog's own event loop. An ASSERT in the lambda leaves only the
    // lambda, so `seen` tells the test whether the callback reached its end.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CColumnsSelectionDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        QListWidget& rows = *dialog->List();
        EXPECT_EQ(
            (std::vector<std::string>{"# General", "[x] Pos", "# Competitor Columns", "[ ] No.", "[x] Name",
                                      "# Lap Columns", "[ ] Laps", "[ ] Run Time", "# Lap Time Columns",
                                      "[ ] Best Time", "# Result Columns", "[ ] Diff", "# Pit Columns"}),
            Rows(rows))
            << "the console's dialog offers the run time and no column without a caption";
        printtest::SaveShot(dialog->grab().toImage(), "column_selection_console.png");
        Click(rows, Row(rows, "Run Time"));
        seen = true;
        dialog->OnOK();
    });
    printlaunch::EditColumns(library, &list, list.GetView());
    EXPECT_TRUE(seen);
    // Pos and Name were ticked already; ticking Run Time adds lgHeader_Run_Tm as the third column.
    EXPECT_EQ((std::vector<std::string>{"lgHeader_Pos", "lgHeader_Name", "lgHeader_Run_Tm"}), Shown());
}

}  // namespace columns_edit_test
