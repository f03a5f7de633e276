// The table editor's column selection dialog over a real list and its view, fed as the result
// manager sends it: the rows offered, a click adding a column at the list's right end and
// removing it, a double click toggling twice, group rows never toggling.
#include "console/print/ColumnSelectionDlg.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QListWidget>

#include "client/RMComm.h"
#include "client/tests/ViewFeed.h"
#include "console/print/tests/PrintTestSupport.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/tests/QtTestSupport.h"
#include "datamodel/tests/FakeModule.h"

namespace column_selection_dlg_test {

CVGColumn Column(const std::string& key, const std::string& caption) {
    return CVGColumn(kColumnText, caption, key, 60, kAlignLeft);
}

const std::vector<CVGColumn> kResultColumns = {
    Column("lgHeader_Marker", "Marker"),   Column("lgHeader_Pos", "Pos"),
    Column("lgHeader_No", "No."),          Column("lgHeader_Name", "Name"),
    Column("lgHeader_Laps", "Laps"),       Column("lgHeader_BestTm", "Best Time"),
    Column("lgHeader_Diff", "Diff"),       Column("lgHeader_Run_Tm", "Run Time"),
    Column("lgHeader_Drivers", "Drivers"), Column("lgHeader_Team", "Team"),
    Column("lgHeader_Comment", "")};

class ColumnSelection : public ::testing::Test {
protected:
    void SetUp() override {
        look.Initialize();
        client.OnInitialize(1);
        client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
        list.SetRMComm(&client);
        list.Connect("lgView_Results", 1, CParameters("UniqueID", 7), 0);
        list.AddColumnIndex("lgHeader_Pos", false);
        list.AddColumnIndex("lgHeader_Name", true);
        feed.Structure(list.GetView(), kResultColumns);
        ASSERT_EQ(static_cast<int>(kResultColumns.size()), list.GetView()->ColumnGetCount());
    }
    std::vector<std::string> Shown() {
        std::vector<std::string> names;
        list.GetSelectedColumnNames(names, true);
        return names;
    }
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
    static void Click(QListWidget& rows, QListWidgetItem* item, bool twice = false) {
        const QPoint at = rows.visualItemRect(item).center();
        if (twice)
            QTest::mouseDClick(rows.viewport(), Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, at);
    }

    QApplication& application = controlstest::TestApplication();
    printtest::SProgramPackage package;
    CQRVInterface look;
    FakeHostModule module;
    CRMComm client{&module};
    viewfeed::Feed feed{client};
    CRMListCtrl list;
};

TEST_F(ColumnSelection, ResultColumnsComeInGroupsAndEachClickChangesTheList) {
    CColumnSelectionDlg dialog;
    dialog.Initialize(&client, &look);
    dialog.SetListCtrl(&list, list.GetView());
    dialog.show();
    QListWidget& rows = *dialog.List();
    EXPECT_EQ((std::vector<std::string>{"# General", "[x] Pos", "# Competitor Columns", "[ ] No.", "[x] Name",
                                        "[ ] ", "# Lap Columns", "[ ] Laps", "# Laptime Columns",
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
