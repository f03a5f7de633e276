// The console lists' column selection dialog, made by the launcher when a list asks
// CDialogLib::ColumnsEdit, changing a real list's columns over a view fed as the result manager
// sends it.
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>

#include "client/RMComm.h"
#include "client/tests/ViewFeed.h"
#include "console/print/ColumnSelectionDlg.h"
#include "console/print/tests/PrintTestSupport.h"
#include "console/printing/PrintDialogs.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "console/shell/DialogLib.h"
#include "console/shell/LauncherServices.h"
#include "controls/QRVInterface.h"
#include "controls/tests/QtTestSupport.h"
#include "datamodel/tests/FakeModule.h"

namespace columns_edit_test {

// Columns made here differ only in key and caption, so a test can tell them apart by those two
// alone. Type, width and alignment are the same throughout.
CVGColumn Column(const std::string& key, const std::string& caption) {
    return CVGColumn(kColumnText, caption, key, 60, kAlignLeft);
}

// The last column has an empty caption on purpose: the dialog test expects it to be absent from
// the rows offered, while the other ten take part.
const std::vector<CVGColumn> kResultColumns = {
    Column("lgHeader_Marker", "Marker"),   Column("lgHeader_Pos", "Pos"),
    Column("lgHeader_No", "No."),          Column("lgHeader_Name", "Name"),
    Column("lgHeader_Laps", "Laps"),       Column("lgHeader_BestTm", "Best Time"),
    Column("lgHeader_Diff", "Diff"),       Column("lgHeader_Run_Tm", "Run Time"),
    Column("lgHeader_Drivers", "Drivers"), Column("lgHeader_Team", "Team"),
    Column("lgHeader_Comment", "")};

class ColumnSelection : public ::testing::Test {
protected:
    // Order matters: the client learns of the result manager before the list connects to it, and
    // the columns are fed last because they go into the view the list holds once connected. Pos
    // and Name are the two columns the dialog later shows as ticked.
    void SetUp() override {
        look.Initialize();
        client.OnInitialize(1);
        client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
        list.SetRMComm(&client);
        list.Connect("lgView_Results", 1, CParameters("UniqueID", 7), 0);
        list.AddColumnIndex("lgHeader_Pos", false);
        list.AddColumnIndex("lgHeader_Name", true);
        feed.Structure(list.GetView(), kResultColumns);
    }
    std::vector<std::string> Shown() {
        std::vector<std::string> names;
        list.GetSelectedColumnNames(names, true);
        return names;
    }
    // Flattens the dialog's rows into strings, so one comparison covers order, grouping and ticks.
    // A row without a key is a heading and gets "# "; a ticked Pos becomes "[x] Pos".
    static std::vector<std::string> Rows(const QListWidget& rows) {
        std::vector<std::string> texts;
        for (int i = 0; i < rows.count(); ++i) {
            const QListWidgetItem* item = rows.item(i);
            const bool header = CColumnSelectionDlg::RowKey(item).empty();
            texts.push_back((header                              ? "# "
                             : item->checkState() == Qt::Checked ? "[x] "
                                                                 : "[ ] ") +
                            item->text().toStdString());
        }
        return texts;
    }
    static QListWidgetItem* Row(QListWidget& rows, const std::string& text) {
        const auto found = rows.findItems(QString::fromStdString(text), Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    // The item's rectangle is in viewport coordinates, so the mouse events go to the viewport and
    // not to the list widget. The item must not be null.
    static void Click(QListWidget& rows, QListWidgetItem* item, bool twice = false) {
        const QPoint at = rows.visualItemRect(item).center();
        if (twice)
            QTest::mouseDClick(rows.viewport(), Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, at);
    }

    // Members are built in this order: the application has to exist before the list widget, and
    // the client before the feed that refers to it.
    QApplication& application = controlstest::TestApplication();
    printtest::SProgramPackage package;
    CQRVInterface look;
    FakeHostModule module;
    CRMComm client{&module};
    viewfeed::Feed feed{client};
    CRMListCtrl list;
};

TEST_F(ColumnSelection, TheConsoleListsDialogComesThroughTheLauncher) {
    CDialogFactory factory;
    RegisterPrintDialogs(factory, {});
    ASSERT_TRUE(factory.IsRegistered("CColumnsSelectionDlg"));
    CDialogLib library(nullptr, &factory);
    library.Initialize(&client, nullptr, &look, nullptr);
    bool seen = false;
    // ColumnsEdit blocks in the dialog's modal loop, so the checks are queued beforehand and run
    // from inside that loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CColumnsSelectionDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        QListWidget& rows = *dialog->List();
        EXPECT_EQ(
            (std::vector<std::string>{"# General", "[x] Pos", "# Competitor Columns", "[ ] No.", "[x] Name",
                                      "# Lap Columns", "[ ] Laps", "[ ] Run Time", "# Laptime Columns",
                                      "[ ] Best Time", "# Result Columns", "[ ] Diff", "# Pit Columns"}),
            Rows(rows))
            << "the console's dialog offers the run time and no column without a caption";
        printtest::SaveShot(dialog->grab().toImage(), "column_selection_console.png");
        Click(rows, Row(rows, "Run Time"));
        seen = true;
        dialog->OnOK();
    });
    library.ColumnsEdit(&list, list.GetView());
    // Without this, a dialog that never appeared would skip the expectations inside the timer
    // unnoticed.
    EXPECT_TRUE(seen);
    EXPECT_EQ((std::vector<std::string>{"lgHeader_Pos", "lgHeader_Name", "lgHeader_Run_Tm"}), Shown());
}

}  // namespace columns_edit_test
