// A result list over a fed result view with eleven columns, Pos and Name shown, for the tests of
// the column selection dialogs (the table's and the console lists'); the helpers read and click
// the dialog's rows.
#pragma once

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>

#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/tests/ViewFeed.h"
#include "console/print/editor/ColumnSelectionDlg.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/tests/QtTestSupport.h"
#include "datamodel/tests/FakeModule.h"

namespace columnselectiontest {

// The key comes first here, while CVGColumn takes the caption before it. The tests find dialog
// rows by caption but compare the list's columns by key.
inline CVGColumn Column(const std::string& key, const std::string& caption) {
    return CVGColumn(kColumnText, caption, key, 60, kAlignLeft);
}

// The last caption is empty on purpose of the row texts: such a column reads as "[ ] " in Rows,
// with nothing after the mark.
inline const std::vector<CVGColumn> kResultColumns = {
    Column("lgHeader_Marker", "Marker"),   Column("lgHeader_Pos", "Pos"),
    Column("lgHeader_No", "No."),          Column("lgHeader_Name", "Name"),
    Column("lgHeader_Laps", "Laps"),       Column("lgHeader_BestTm", "Best Time"),
    Column("lgHeader_Diff", "Diff"),       Column("lgHeader_Run_Tm", "Run Time"),
    Column("lgHeader_Drivers", "Drivers"), Column("lgHeader_Team", "Team"),
    Column("lgHeader_Comment", "")};

// Each test gets its own client, feed and list, so columns toggled in one test do not carry over
// to the next.
class ColumnSelectionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        look.Initialize();
        client.OnInitialize(1);
        // The result manager is announced to the client before the list connects to its view.
        client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
        list.SetRMComm(&client);
        list.Connect("lgView_Results", 1, CParameters("UniqueID", 7), 0);
        // Pos and Name are chosen before the structure arrives, so the view is fed to a list that
        // already has its two columns.
        list.AddColumnIndex("lgHeader_Pos", false);
        list.AddColumnIndex("lgHeader_Name", true);
        feed.Structure(list.GetView(), kResultColumns);
        // A fatal failure in SetUp keeps the test body from running on a view without its columns.
        ASSERT_EQ(static_cast<int>(kResultColumns.size()), list.GetView()->ColumnGetCount());
    }
    // Gives keys such as "lgHeader_Pos", not captions.
    std::vector<std::string> Shown() {
        std::vector<std::string> names;
        list.GetSelectedColumnNames(names, true);
        return names;
    }
    static std::vector<std::string> Rows(const QListWidget& rows) {
        std::vector<std::string> texts;
        for (int i = 0; i < rows.count(); ++i) {
            const QListWidgetItem* item = rows.item(i);
            // An empty key marks a group row, which gets "# " whatever its check state.
            const bool header = CColumnSelectionDlg::RowKey(item).empty();
            texts.push_back((header                              ? "# "
                             : item->checkState() == Qt::Checked ? "[x] "
                                                                 : "[ ] ") +
                            item->text().toStdString());
        }
        return texts;
    }
    // Searches the bare text without the marks of Rows, and finds group rows too. The result is
    // null when no row matches.
    static QListWidgetItem* Row(QListWidget& rows, const std::string& text) {
        const auto found = rows.findItems(QString::fromStdString(text), Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    static void Click(QListWidget& rows, QListWidgetItem* item, bool twice = false) {
        // The item must not be null. Its rectangle is in viewport coordinates, so the mouse events
        // go to the viewport and not to the list widget.
        const QPoint at = rows.visualItemRect(item).center();
        if (twice)
            QTest::mouseDClick(rows.viewport(), Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, at);
    }

    // Members are built in this order and destroyed in reverse: the application exists before any
    // control, the module before the client that takes its address, and the client before the
    // feed. The list goes first, while the client it was given is still alive.
    QApplication& application = controlstest::TestApplication();
    printtest::SProgramPackage package;
    CQRVInterface look;
    FakeHostModule module;
    CRMComm client{&module};
    viewfeed::Feed feed{client};
    CRMListCtrl list;
};

}  // namespace columnselectiontest
