// The lap-chart, starting-grid and table property dialogs: what their OK writes (the forms, run
// without a display over a client fed as the result manager), the dialogs offscreen over the same
// client (binding to a run from the tree, the grid's options, both table pages through the tabs,
// Cancel), and the template window opening each by its object's type code.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>

#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "console/print/editor/ChartProperties.h"
#include "console/print/editor/MainWnd.h"
#include "console/print/editor/PropertyForms.h"
#include "console/print/editor/TableProperties.h"
#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/Lapchart.h"
#include "console/print/layout/ResultScreen.h"
#include "console/print/layout/StartingGrid.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/Text.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "console/print/layout/tests/TableFixtureEdit.h"
#include "console/resultcontrols/RMTreeCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVTabCtrl.h"
#include "datamodel/DataCodes.h"
#include "datamodel/tests/DataTestSupport.h"
#include "datamodel/tests/FakeModule.h"
#include "datamodel/tests/RecordTestUtil.h"

namespace propertydialogs_test {

using datatest::kGroupID;
using datatest::kMergeID;
using datatest::kRunID;
using propertyforms::kNoId;

// The order matters: the tests choose a view by its index in this list, and the table dialog's
// view list shows the names in the same order.
const std::vector<std::string> kViews = {"lgView_Results", "lgView_Competitors", "lgView_Lapchart"};

// A console client fed the standard data set and three view names, as the result manager sends.
struct SClient {
    // Brings the client to the state the tests start from: the result manager is announced as a
    // module first, then its connect message, the data set and the view names are fed in as its
    // messages. When the constructor returns, runs, merges and events can be selected in a tree
    // and the view names can be read from the client.
    SClient() {
        controlstest::TestApplication();
        client.OnInitialize(1);
        client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
        FromServer(DataMessage::kConnect, Le32(0));
        FromServer(DataMessage::kGetAll, clienttest::DataSet());
        FromServer(ViewMessage::kViewsAll, clienttest::ViewNames(kViews));
        // The data set's events are on track 1, which it does not hold; trees list events under
        // their track.
        FromServer(DataMessage::kTrackAdd, datatest::Track(1, "Riverside"));
        look.Initialize();
    }
    // Stamps the message with the result manager's module and process, the same pair announced in
    // the constructor, and hands it directly to the client, with no server or connection in
    // between.
    void FromServer(WORD code, const Bytes& body) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 0, 0,
                            0);
        client.ProcessMessage(*message);
    }
    // Gives a new table with two columns, 60 and 200 wide, that is not connected to a view. It is
    // handed the addresses of this fixture's client and window, so a test must let go of the table
    // before the fixture ends.
    std::unique_ptr<CTable> Table() {
        auto table = std::make_unique<CTable>(&client, &window, CDrawObject::kTypeTable,
                                              CDrawObject::kSectionDocument);
        table->SetBox(QRect(100, 100, 400, 300));
        table->SelectedColumns(STableFixtureEdit::Key(), {60, 200}, {"lgHeader_Pos", "lgHeader_Name"},
                               {"Pos", "Name"});
        return table;
    }

    printtest::SProgramPackage package;
    // Members are built in the order of declaration: the client is given the module's address and
    // the feed is given the client, so both have to come after what they use.
    FakeHostModule module;
    CRMComm client{&module};
    viewfeed::Feed feed{client};
    printtest::CRecordingWindow window;
    CQRVInterface look;
};

// The row count entries are list indexes, so entry 3 means 4 rows, and -1 (nothing chosen) still
// gives 1 row. Typed numbers are read up to the first character that is not a digit: "7x" gives 7
// and "x7" gives nothing. A set back of 0 is allowed, while a row distance of 0 is raised to 1.
TEST(GridForm, RowCountsAndDistanceNeverFallToZeroAndTypedValuesAreKept) {
    struct SRow {
        int odd, even;
        const char* setBack;
        const char* distance;
        int oddRows, evenRows, stagger, rowDistance;
    };
    const SRow rows[] = {
        {0, 3, "40", "25", 1, 4, 40, 25},
        {-1, -1, "", "0", 1, 1, 0, 1},  // nothing chosen, nothing typed
        {2, 1, "150", "120", 3, 2, 150, 120},
        {1, 1, "7x", "x7", 2, 2, 7, 1},
    };
    printtest::CRecordingWindow window;
    for (const SRow& row : rows) {
        SCOPED_TRACE(std::string(row.setBack) + "/" + row.distance);
        // The grid has no client here: writing the form and reading it back need only the object
        // itself.
        CStartingGrid grid(nullptr, &window, CDrawObject::kTypeStartingGrid, CDrawObject::kSectionDocument);
        grid.SetBox(QRect(100, 100, 500, 600));
        propertyforms::SGridForm form;
        form.oddEntry = row.odd;
        form.evenEntry = row.even;
        form.setBack = row.setBack;
        form.rowDistance = row.distance;
        // The options below are the same for each row and are checked after applying. The two pole
        // flags differ, so that mixing them up would show: poleLeft ends in m_poleLeft as 0 and
        // poleTop in m_ascending as 1.
        form.infoText = "Heat 1";
        form.rowNumbers = false;
        form.numbersOnly = true;
        form.poleLeft = false;
        form.poleTop = true;
        propertyforms::ApplyGridForm(grid, form);
        EXPECT_EQ(row.oddRows, grid.m_oddRows);
        EXPECT_EQ(row.evenRows, grid.m_evenRows);
        EXPECT_EQ(row.stagger, grid.m_stagger);
        EXPECT_EQ(row.rowDistance, grid.m_rowDistance);
        EXPECT_EQ("Heat 1", grid.m_infoText);
        EXPECT_EQ(0, grid.m_rowNumbers);
        EXPECT_EQ(1, grid.m_numberOnly);
        EXPECT_EQ(0, grid.m_poleLeft);
        EXPECT_EQ(1, grid.m_ascending);
        // Must hold even for the row where nothing was chosen or typed, which leaves one row on
        // either side and a distance of 1.
        EXPECT_GT(grid.m_perPage, 0);
        // What the dialog shows for the grid again: within the arrows' range.
        const propertyforms::SGridForm shown = propertyforms::GridFormOf(grid);
        // Row counts turn back into list indexes, so 1 row is entry 0. A distance above 99 is
        // shown as 99, while the grid itself keeps the typed value: the row with 150 holds 150 and
        // shows "99".
        EXPECT_EQ(row.oddRows - 1, shown.oddEntry);
        EXPECT_EQ(std::to_string(std::min(row.rowDistance, 99)), shown.rowDistance);
    }
}

// An upright table hides its header by setting the header row's height to 0, and its own height
// shrinks by the same amount: 293 - 20 = 273. A rotated table has its headers in the first column,
// so that column's width becomes 0 and the header height of 20 stays. Shown again, the rotated
// header column gets a width of 100.
TEST(TableLayoutForm, HideHeadersMovesTheHeaderRowOrColumnOnlyWhenChanged) {
    struct SRow {
        bool rotated;
        bool hiddenAtOpen;
        bool hideNow;
        int height;       // expected table height
        int header;       // expected header row height
        int firstColumn;  // expected first column width
    };
    // 293 and 273 are heights the table's own layout keeps with and without its header row.
    const SRow rows[] = {
        {false, false, true, 273, 0, 60},    // 20 taken off with the header row
        {false, true, false, 293, 20, 60},   // 20 given back
        {false, false, false, 293, 20, 60},  // unchanged: no height moves
        {false, true, true, 273, 0, 60},    {true, false, true, 0, 20, 0},  // rotated: the header column goes
        {true, true, false, 0, 20, 100},
    };
    SClient c;
    for (const SRow& row : rows) {
        SCOPED_TRACE(std::to_string(row.rotated) + std::to_string(row.hiddenAtOpen) +
                     std::to_string(row.hideNow));
        // A new table for each row, so that no height or width is carried over from the row
        // before.
        std::unique_ptr<CTable> table = c.Table();
        table->SetRotated(row.rotated);
        // For a rotated table "hidden at open" is expressed by the first column's width, and the
        // header height is 20 either way. For an upright one it is the header height, and the box
        // has to be set to the height that goes with it.
        if (row.rotated) {
            FixtureEdit(*table).SetHeaderHeight(20);
            FixtureEdit(*table).EditColumn(0)->width = row.hiddenAtOpen ? 0 : 60;
        } else {
            FixtureEdit(*table).SetHeaderHeight(row.hiddenAtOpen ? 0 : 20);
            table->SetBox(QRect(100, 100, 400, row.hiddenAtOpen ? 273 : 293));
        }
        // The form is read from the table first, so fields the test does not set keep the table's
        // own values, and the hidden state must be recognised from the width or height prepared
        // above.
        propertyforms::STableLayoutForm form = propertyforms::LayoutFormOf(*table);
        EXPECT_EQ(row.hiddenAtOpen, form.hideHeaders);
        form.hideHeaders = row.hideNow;
        form.tableBorder = 2;
        form.headerBorder = 1;
        form.verticalLines = 3;
        form.horizontalLines = 4;
        form.underline = 5;
        form.rowHeight = 22;
        form.markSpecialFields = true;
        // The state at opening is passed next to the form because only a difference between the
        // two moves the header. A table opened hidden at 273 that stays hidden keeps 273.
        propertyforms::ApplyLayoutForm(*table, STableFixtureEdit::Key(), form, row.hiddenAtOpen);
        // The rotated rows carry 0 as their height only to fill the field; it is not compared.
        if (!row.rotated) {
            EXPECT_EQ(row.height, table->GetHeight());
        }
        EXPECT_EQ(row.header, table->Record().GetHeaderHeight());
        EXPECT_EQ(row.firstColumn, table->Record().Columns().front()->width);
        EXPECT_EQ(2, table->Record().GetBorderWidth());
        EXPECT_EQ(1, table->Record().GetHeaderLineWidth());
        EXPECT_EQ(3, table->Record().GetVerticalLineWidth());
        EXPECT_EQ(4, table->Record().GetHorizontalLineWidth());
        EXPECT_EQ(5, table->Record().GetUnderlineWidth());
        EXPECT_EQ(22, table->Record().GetRowHeight());
        EXPECT_TRUE(table->Record().GetMarkSpecialFields());
        EXPECT_FALSE(c.window.Invalidated().empty());
    }
}

// The chosen view decides which selected id the table is bound to: the competitors view takes the
// event, the others take the run, or the merge when no run is selected. Following the active run
// overrides the selection. The sort type is stored only for the results view and is -1 for the
// others, and the run name is filled only from a selected run.
TEST(TableRunForm, TheChosenViewConnectsByRunMergeOrEvent) {
    struct SRow {
        const char* name;
        int view;
        DWORD run, merge, event;
        bool always;
        int sorting;
        bool connected;
        int uniqueId;
        const char* runName;
        int sortType;
    };
    // Indexes into kViews, used as the form's view entry and to look up the expected name.
    const int results = 0, competitors = 1, lapchart = 2;
    const SRow rows[] = {
        {"results of a run", results, kRunID, kNoId, kGroupID, false, 2, true, static_cast<int>(kRunID),
         "Race", 2},
        {"other views keep no sort type", lapchart, kRunID, kNoId, kGroupID, false, 2, true,
         static_cast<int>(kRunID), "Race", -1},
        {"competitors by the event", competitors, kRunID, kNoId, kGroupID, false, 1, true,
         static_cast<int>(kGroupID), "Race", -1},
        {"competitors without a selection", competitors, kNoId, kNoId, kNoId, false, 1, false, -1, "", -1},
        {"a merge has no run name", results, kNoId, kMergeID, kGroupID, false, 0, true,
         static_cast<int>(kMergeID), "", 0},
        {"no run timed: run 0", results, kRunID, kNoId, kGroupID, true, 0, true, 0, "", 0},
        {"no view chosen: no connection", -1, kRunID, kNoId, kGroupID, false, 0, false,
         static_cast<int>(kRunID), "Race", -1},
    };
    SClient c;
    // The row that follows the active run expects id 0, which holds only while no run is active.
    ASSERT_EQ(nullptr, c.client.GetActiveRun());
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<CTable> table = c.Table();
        // A new table starts at row 0, shown as position 1, and has sort column -1, shown as entry
        // 0, the "Default" entry.
        propertyforms::STableRunForm form = propertyforms::RunFormOf(*table, c.client.GetViewNames());
        EXPECT_EQ(1, form.startPosition);
        EXPECT_EQ(0, form.sortColumnEntry);
        form.viewEntry = row.view;
        form.selectedRun = row.run;
        form.selectedMerge = row.merge;
        form.selectedEvent = row.event;
        form.alwaysConnect = row.always;
        form.sortingEntry = row.sorting;
        form.startPosition = 3;
        form.reversed = true;
        form.sortColumnEntry = row.view == -1 ? -1 : 0;  // nothing chosen, or "Default"
        propertyforms::ApplyRunForm(*table, STableFixtureEdit::Key(), &c.client, form,
                                    c.client.GetViewNames());
        // Without a view the table stays unconnected, yet the selected run's id and name are still
        // stored, as the last row expects.
        EXPECT_EQ(row.connected, table->GetView() != nullptr);
        EXPECT_EQ(row.uniqueId, table->GetUniqueId());
        EXPECT_EQ(row.runName, table->GetRunName());
        EXPECT_EQ(row.sortType, table->Record().GetResultsSorting());
        EXPECT_EQ(row.always, table->Record().GetFollowActiveRun() != 0);
        // Position 3 on the form is row 2 in the record, which counts from 0.
        EXPECT_EQ(2, table->Record().GetStartRow());
        // Both entries used above, -1 for nothing chosen and 0 for "Default", are stored as -1.
        EXPECT_EQ(-1, table->Record().GetSortColumn());
        EXPECT_TRUE(table->Record().GetReversed());
        // With no view chosen there is no index into kViews, so the name is left unchecked.
        if (row.view >= 0) {
            EXPECT_EQ(kViews[static_cast<size_t>(row.view)], table->Record().GetViewName());
        }
        // Shown again the way it was written.
        const propertyforms::STableRunForm again = propertyforms::RunFormOf(*table, c.client.GetViewNames());
        EXPECT_EQ(3, again.startPosition);
    }
}

TEST(LapchartProperties, OkBindsTheChartToTheRunChosenInTheTree) {
    SClient c;
    CLapchart chart(&c.client, &c.window, CDrawObject::kTypeLapchart, CDrawObject::kSectionDocument);
    {
        CLapchartProperties dialog;
        dialog.Initialize(&c.client, &c.look, &chart);
        dialog.show();
        dialog.Tree()->SelectRun(kRunID);
        printtest::SaveShot(dialog.grab().toImage(), "lapchart_properties.png");
        // A run is selected in the tree and then the dialog is cancelled, so the chart must still
        // have no run.
        dialog.OnCancel();
    }
    EXPECT_EQ(-1, chart.GetRunId());
    // The same chart goes through all three rounds. After the first it holds the run, so the merge
    // in the second has to bring it back to -1: a lap chart takes a run and not a merge. The last
    // round confirms -1 when nothing is selected.
    for (DWORD chosen : {kRunID, kMergeID, kNoId}) {
        CLapchartProperties dialog;
        dialog.Initialize(&c.client, &c.look, &chart);
        dialog.show();
        if (chosen == kMergeID)
            dialog.Tree()->SelectMerge(chosen);
        else if (chosen != kNoId)
            dialog.Tree()->SelectRun(chosen);
        dialog.OnOK();
        EXPECT_EQ(chosen == kRunID ? static_cast<int>(kRunID) : -1, chart.GetRunId()) << chosen;
    }
}

TEST(StartingGridProperties, OkWritesTheOptionsAndTheRunCancelNothing) {
    SClient c;
    CStartingGrid grid(&c.client, &c.window, CDrawObject::kTypeStartingGrid, CDrawObject::kSectionDocument);
    // Values that can be told apart when the dialog opens: 2 odd rows appear as index 1 and 1 even
    // row as index 0. The pole flags differ, so that the left and top buttons cannot be swapped
    // unnoticed.
    grid.m_oddRows = 2;
    grid.m_evenRows = 1;
    grid.m_rowDistance = 30;
    grid.m_stagger = 10;
    grid.m_poleLeft = 0;
    grid.m_ascending = 1;
    {
        CStartingGridPropertiesDialog dialog;
        dialog.Initialize(&c.client, &c.look, &grid);
        dialog.show();
        EXPECT_EQ(1, dialog.OddRows()->currentIndex());
        EXPECT_EQ(0, dialog.EvenRows()->currentIndex());
        EXPECT_EQ(30, dialog.RowDistance()->value());
        EXPECT_FALSE(dialog.PoleLeft()->isChecked());
        EXPECT_TRUE(dialog.PoleTop()->isChecked());
        dialog.Tree()->SelectRun(kRunID);
        printtest::SaveShot(dialog.grab().toImage(), "starting_grid_properties.png");
        dialog.OddRows()->setCurrentIndex(3);
        // Changed together with the run selection above, to give Cancel something to discard: the
        // grid must keep its 2 odd rows and its run id of -1.
        dialog.OnCancel();
    }
    EXPECT_EQ(2, grid.m_oddRows);
    EXPECT_EQ(-1, grid.m_runId);
    // Opened again over the same grid, this time ending in OK. Indexes 3 and 2 become 4 and 3
    // rows.
    CStartingGridPropertiesDialog dialog;
    dialog.Initialize(&c.client, &c.look, &grid);
    dialog.show();
    dialog.OddRows()->setCurrentIndex(3);
    dialog.EvenRows()->setCurrentIndex(2);
    dialog.RowDistance()->setValue(45);
    dialog.SetBack()->setValue(20);
    dialog.PoleLeft()->click();
    dialog.PoleTop()->click();  // ticked already: it stays
    dialog.Compact()->setChecked(true);
    dialog.InfoText()->setText("Final");
    dialog.Tree()->SelectRun(kRunID);
    dialog.OnOK();
    EXPECT_EQ(4, grid.m_oddRows);
    EXPECT_EQ(3, grid.m_evenRows);
    EXPECT_EQ(45, grid.m_rowDistance);
    EXPECT_EQ(20, grid.m_stagger);
    EXPECT_EQ(1, grid.m_poleLeft);
    EXPECT_EQ(1, grid.m_ascending);
    EXPECT_EQ(1, grid.m_numberOnly);
    EXPECT_EQ("Final", grid.m_infoText);
    EXPECT_EQ(static_cast<int>(kRunID), grid.m_runId);
}

// The four buttons form two independent pairs, left or right and top or bottom. The cases change
// both pairs, or one pair while the click on the other hits a button that is already on, which
// must stay on.
TEST(StartingGridProperties, EachPoleSideIsOneOfAPairAndEitherCanBeChosen) {
    SClient c;
    struct Case {
        const char* name;
        int left, top;  // the grid's flags before
        bool clickRight, clickBottom;
        int leftAfter, topAfter;
    };
    const Case cases[] = {
        {"left and top to right and bottom", 1, 1, true, true, 0, 0},
        {"right and bottom back to left and top", 0, 0, false, false, 1, 1},
        {"left to right, top kept", 1, 1, true, false, 0, 1},
        {"bottom to top, right kept", 0, 0, true, false, 0, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CStartingGrid grid(&c.client, &c.window, CDrawObject::kTypeStartingGrid,
                           CDrawObject::kSectionDocument);
        grid.m_poleLeft = row.left;
        grid.m_ascending = row.top;
        CStartingGridPropertiesDialog dialog;
        dialog.Initialize(&c.client, &c.look, &grid);
        dialog.show();
        // The mouse clicks below use the buttons' real sizes and positions, so the dialog has to
        // be on screen and laid out first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(row.left != 0, dialog.PoleLeft()->isChecked());
        EXPECT_EQ(row.left == 0, dialog.PoleRight()->isChecked());
        EXPECT_EQ(row.top != 0, dialog.PoleTop()->isChecked());
        EXPECT_EQ(row.top == 0, dialog.PoleBottom()->isChecked());
        // A false flag does not mean "no click": it clicks the left or the top button instead.
        QRadioButton* horizontal = row.clickRight ? dialog.PoleRight() : dialog.PoleLeft();
        QRadioButton* vertical = row.clickBottom ? dialog.PoleBottom() : dialog.PoleTop();
        // The click is aimed 8 pixels from the left edge, at the button's mark, since a radio
        // button reacts only on its mark and label and not on empty space to the right of them.
        for (QRadioButton* pole : {horizontal, vertical})
            QTest::mouseClick(pole, Qt::LeftButton, {}, QPoint(8, pole->height() / 2));
        // Checked after both clicks: the vertical choice must not have switched off the horizontal
        // one, as would happen if all four buttons excluded each other.
        EXPECT_TRUE(horizontal->isChecked());
        EXPECT_TRUE(vertical->isChecked());
        EXPECT_NE(dialog.PoleLeft()->isChecked(), dialog.PoleRight()->isChecked());
        EXPECT_NE(dialog.PoleTop()->isChecked(), dialog.PoleBottom()->isChecked());
        if (row.clickRight && row.clickBottom)
            printtest::SaveShot(dialog.grab().toImage(), "starting_grid_poles.png");
        dialog.OnOK();
        EXPECT_EQ(row.leftAfter, grid.m_poleLeft);
        EXPECT_EQ(row.topAfter, grid.m_ascending);
    }
}

TEST(TableProperties, OkWritesBothPagesAfterAnyTabsAndCancelWritesNothing) {
    SClient c;
    std::unique_ptr<CTable> table = c.Table();
    FixtureEdit(*table).SetHeaderHeight(20);
    table->SetBox(QRect(100, 100, 400, 293));
    // The stored name is the third in kViews, so the dialog has to open with view index 2. The
    // table is not connected to that view.
    FixtureEdit(*table).SetViewName("lgView_Lapchart");
    {
        CTableProperties dialog;
        dialog.Initialize(&c.client, table.get(), &c.look);
        dialog.show();
        CTableRunPage& run = *dialog.RunPage();
        EXPECT_EQ(3, run.Views()->count());
        EXPECT_EQ(2, run.Views()->currentIndex());
        EXPECT_FALSE(run.SortColumns()->isEnabled());
        EXPECT_EQ(4, run.Sorting()->count());
        run.Tree()->SelectRun(kRunID);
        printtest::SaveShot(dialog.grab().toImage(), "table_properties_run.png");
        // Tab 0 is the run page and tab 1 the layout page; changing tabs only swaps which one is
        // visible.
        dialog.Tabs()->setCurrentIndex(1);
        EXPECT_TRUE(dialog.LayoutPage()->isVisible());
        EXPECT_FALSE(run.isVisible());
        printtest::SaveShot(dialog.grab().toImage(), "table_properties_layout.png");
        dialog.LayoutPage()->HideHeaders()->setChecked(true);
        dialog.LayoutPage()->TableBorder()->setValue(3);
        // Changes a control on the page that is now hidden, so that Cancel has edits on both pages
        // to discard.
        run.Views()->setCurrentIndex(0);
        dialog.OnCancel();
    }
    EXPECT_EQ(20, table->Record().GetHeaderHeight());
    EXPECT_EQ(0, table->Record().GetBorderWidth());
    EXPECT_EQ(nullptr, table->GetView());

    CTableProperties dialog;
    dialog.Initialize(&c.client, table.get(), &c.look);
    dialog.show();
    CTableRunPage& run = *dialog.RunPage();
    run.Views()->setCurrentIndex(0);
    run.Tree()->SelectRun(kRunID);
    run.Sorting()->setCurrentIndex(3);
    run.StartPosition()->setValue(5);
    // The run page was filled in before these switches, and its entries have to survive being
    // hidden and shown.
    for (int tab : {1, 0, 1})
        dialog.Tabs()->setCurrentIndex(tab);
    dialog.LayoutPage()->HideHeaders()->setChecked(true);
    dialog.LayoutPage()->TableBorder()->setValue(3);
    // OK is given while the layout page is hidden; its hidden header and border of 3 must still be
    // written.
    dialog.Tabs()->setCurrentIndex(0);
    dialog.OnOK();
    EXPECT_EQ("lgView_Results", table->Record().GetViewName());
    EXPECT_NE(nullptr, table->GetView());
    EXPECT_EQ(static_cast<int>(kRunID), table->GetUniqueId());
    EXPECT_EQ(3, table->Record().GetResultsSorting());
    // Position 5 is stored as row 4, counted from 0.
    EXPECT_EQ(4, table->Record().GetStartRow());
    EXPECT_EQ(0, table->Record().GetHeaderHeight());
    // The header row's 20 units are taken off the height: 293 - 20 = 273.
    EXPECT_EQ(273, table->GetHeight());
    EXPECT_EQ(3, table->Record().GetBorderWidth());
}

TEST(TableProperties, AlwaysConnectDisablesTheTree) {
    SClient c;
    std::unique_ptr<CTable> table = c.Table();
    // A table that follows the active run has no use for a run chosen in the tree, so the dialog
    // opens with the tree disabled. Unticking the box enables it at once, before any OK.
    FixtureEdit(*table).SetFollowActiveRun(1);
    CTableProperties dialog;
    dialog.Initialize(&c.client, table.get(), &c.look);
    dialog.show();
    EXPECT_TRUE(dialog.RunPage()->AlwaysConnect()->isChecked());
    EXPECT_FALSE(dialog.RunPage()->Tree()->isEnabled());
    dialog.RunPage()->AlwaysConnect()->click();
    EXPECT_TRUE(dialog.RunPage()->Tree()->isEnabled());
    dialog.OnCancel();
}

// In edit mode a click with a tool places a new object in the header band, where it becomes one of
// the document's shared objects. The properties command then has to open the dialog that fits the
// selected object's type.
TEST(TemplateEditor, PropertiesOpenTheTableLapChartAndGridDialogs) {
    controlstest::TestApplication();
    printtest::SProgramPackage package;
    templatetest::STemplateWindow t;
    t.Document().NewDocument();
    CMainWnd& window = t.window;
    window.SetEditMode(true);
    window.show();
    CResultScreen& page = *t.Document().GetCurrentScreen();
    std::vector<std::string> opened;
    // The watcher is handed each dialog the window opens. It notes the class name and rejects the
    // dialog, so that OnProperties returns without a user.
    window.SetDialogWatcher([&](QDialog& dialog) {
        opened.push_back(dialog.metaObject()->className());
        dialog.reject();
    });
    for (int tool : {9, 10, 4}) {
        window.SetTool(tool);
        // The band lies in layout coordinates, so the scroll position is subtracted to get a point
        // in the viewport.
        const QPoint at =
            page.GetHeaderBand().topLeft() + QPoint(40 + 150 * (tool % 3), 10) - window.GetScroll();
        QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, at);
        // The selection is emptied first so that it holds just one object. The front of the shared
        // objects has to be the one placed last, or the expected list of three different dialogs
        // would not come out.
        window.RemoveAllSelItems();
        window.AddToSelItems(t.Document().GetSharedObjects().front().get());
        window.OnProperties();
    }
    EXPECT_EQ((std::vector<std::string>{"CStartingGridPropertiesDialog", "CLapchartProperties",
                                        "CTableProperties"}),
              opened);
}

// The window is not put into edit mode here. The report's own objects react to a double click
// alone: the grid and the lap chart open their dialogs, a text opens none, and none of them
// becomes selected.
TEST(TemplateEditor, ADoubleClickOpensTheReportsOwnLapChartAndGridInThePagesBody) {
    controlstest::TestApplication();
    printtest::SProgramPackage package;
    templatetest::STemplateWindow t;
    t.Document().NewDocument();
    CMainWnd& window = t.window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    constexpr DWORD kPrinted = 77;
    // The run being printed. The grid is expected to take this id when its dialog is confirmed
    // without a run chosen in the tree.
    t.Document().GetPrintParameters() = CParameters("UniqueID", kPrinted);
    // The report's own objects below the header band, where no press selects them.
    const QRect header = t.Document().GetCurrentScreen()->GetHeaderBand();
    const int body = header.bottom() + 60;
    // The document takes over the object, so the plain pointer has to be taken before the move. It
    // is returned for use in the test and does not own anything.
    auto place = [&](std::unique_ptr<CDrawObject> object, int top) {
        CDrawObject* placed = object.get();
        object->SetBox(QRect(header.left() + 60, top, 300, 100));
        t.Document().AddDrawObject(std::move(object));
        return placed;
    };
    // The three objects are 100 high and start 140 apart, which leaves gaps of 40, so a double
    // click on the centre of one cannot hit another.
    auto* grid = static_cast<CStartingGrid*>(
        place(std::make_unique<CStartingGrid>(nullptr, &window, CDrawObject::kTypeStartingGrid,
                                              CDrawObject::kSectionDocument),
              body));
    CDrawObject* chart = place(std::make_unique<CLapchart>(nullptr, &window, CDrawObject::kTypeLapchart,
                                                           CDrawObject::kSectionDocument),
                               body + 140);
    CDrawObject* text = place(
        std::make_unique<CText>(nullptr, &window, CDrawObject::kTypeText, CDrawObject::kSectionDocument),
        body + 280);
    // Starts on the left, so that the click on the right button in the dialog is a real change,
    // from 1 to 0.
    grid->m_poleLeft = 1;
    // Cleared after the objects are placed, so that the later checks see only what the dialogs
    // did.
    window.SetDocumentModified(false);

    std::vector<std::string> opened;
    // The grid's dialog is shown, gets the right pole side clicked and is confirmed; any other
    // dialog is cancelled. It is shown before the click because the click uses the button's laid
    // out height.
    window.SetDialogWatcher([&](QDialog& dialog) {
        opened.push_back(dialog.metaObject()->className());
        if (auto* gridDialog = qobject_cast<CStartingGridPropertiesDialog*>(&dialog)) {
            gridDialog->show();
            QTest::mouseClick(gridDialog->PoleRight(), Qt::LeftButton, {},
                              QPoint(8, gridDialog->PoleRight()->height() / 2));
            gridDialog->OnOK();
        } else {
            dialog.reject();
        }
    });
    auto doubleClick = [&](CDrawObject* object) {
        QTest::mouseDClick(window.viewport(), Qt::LeftButton, {},
                           object->GetBox().center() - window.GetScroll());
    };
    doubleClick(text);
    EXPECT_TRUE(opened.empty()) << "a report's text has no dialog here";
    doubleClick(chart);
    // The list is never cleared, so each check names all the dialogs so far; the text before this
    // one added nothing.
    EXPECT_EQ((std::vector<std::string>{"CLapchartProperties"}), opened);
    EXPECT_FALSE(window.IsDocumentModified()) << "cancelled";
    doubleClick(grid);
    EXPECT_EQ((std::vector<std::string>{"CLapchartProperties", "CStartingGridPropertiesDialog"}), opened);
    EXPECT_EQ(0, grid->m_poleLeft);
    // Only the confirmed grid dialog sets the flag; the cancelled lap chart dialog left it clear.
    EXPECT_TRUE(window.IsDocumentModified()) << "Save writes the new pole side";
    EXPECT_EQ(static_cast<int>(kPrinted), grid->m_runId)
        << "no run chosen: the printed run, not an empty grid";
    EXPECT_TRUE(window.GetEditor().GetSelection().empty()) << "the report's objects are still not selected";
}

}  // namespace propertydialogs_test
