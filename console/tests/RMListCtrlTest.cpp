// The result list over client views that a result manager feeds message by message: the model
// run through QAbstractItemModelTester, the columns it shows, the status rule, banded colours, the
// selection kept by row id, header clicks, filters, and the saved column layout in the profile.
#include <QtTest/QAbstractItemModelTester>

#include <QtGui/QColor>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "client/tests/ViewFeed.h"
#include "common/ProgramContext.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/TarvexTestSupport.h"
#include "controls/ListLayout.h"
#include "controls/QRVHeaderCtrl.h"
#include "controls/QRVImageList.h"
#include "datamodel/tests/FakeModule.h"

namespace rmlist_ctrl_test {

using viewfeed::Number;
using viewfeed::Row;
using viewfeed::Text;
using viewfeed::Time;

// The structure message most tests send. The fifth column's caption equals its own name and its
// width is 0; the tests expect it to stay hidden. List columns therefore run Pos 0, No 1, Name 2,
// Status 3, Total 4, while Total's cell in a view row is number 5.
const std::vector<CVGColumn> kColumns = {
    {kColumnDWord, "Pos", "lgHeader_Pos", 40, kAlignRight},
    {kColumnText, "No", "lgHeader_No", 45, kAlignLeft},
    {kColumnText, "Name", "lgHeader_Name", 120, kAlignLeft},
    {kColumnText, "Status", "lgHeader_Status", 70, kAlignLeft},
    {kColumnDWord, "lgHeader_RMFlags", "lgHeader_RMFlags", 0, kAlignLeft},
    {kColumnTime, "Total", "lgHeader_TotalTm", 90, kAlignRight},
};

// Builds one row with its cells in the order of kColumns; a change to either must be made in both.
// The time grows with the position, so sorting by Total gives the order of Pos. The cast comes
// before the multiplication because 72 * 60000000 would already overflow a DWORD.
Row R(DWORD id, DWORD position, const std::string& name, const std::string& status = "Active") {
    return {id,
            {Number(position), Text(std::to_string(id)), Text(name), Text(status), Number(0),
             Time(static_cast<INT64>(position) * 60000000)}};
}

// Records the repaints and cell hooks a derived list would see.
class ResultList : public CRMListCtrl {
public:
    // Lets the base list make the text first and then puts brackets round it in column 2, so a
    // changed text proves that the model reads its cells through this virtual method.
    std::string GetCellData(int rowIndex, int column, const CRMViewRow* row) override {
        std::string text = CRMListCtrl::GetCellData(rowIndex, column, row);
        return upperNames && column == 2 ? "[" + text + "]" : text;
    }
    using CRMListCtrl::ShownRows;
    // Off by default, so the other tests see the base list's texts.
    bool upperNames = false;
};

class RMListCtrlTest : public consoletest::ProgramTest {
protected:
    // The list gets its client here but no view; each test connects one itself, so sort column or
    // row numbers can be set before the structure arrives.
    void SetUp() override {
        ProgramTest::SetUp();
        client.OnInitialize(1);
        server.Connect({{0, "Def@ult Track Properties"}}, {});
        list = std::make_unique<ResultList>();
        list->resize(600, 300);
        list->SetRMComm(&client);
        // Watches the model from its empty state on. Fatal mode aborts the run at the first broken
        // model rule, such as rows inserted without the matching signals, so every test also
        // checks the model's signals without asserting on them.
        tester = std::make_unique<QAbstractItemModelTester>(
            list->GetModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    // The tester goes before the list whose model it watches, and both go before the base class
    // tears down the program they were made in.
    void TearDown() override {
        tester.reset();
        list.reset();
        ProgramTest::TearDown();
    }
    // The list connected to a view with its structure and rows.
    CRMView* Live(const std::vector<Row>& rows, int privateFlag = 0) {
        // The order matters: Connect makes the view, the structure gives it columns, and only then
        // can rows fill their cells. A privateFlag of 1 asks for a private view, the kind on which
        // the filter test expects a filter to work.
        list->Connect("lgView_Results", privateFlag, CParameters("UniqueID", DWORD{0x40000000}), 0);
        CRMView* view = list->GetView();
        feed.Structure(view, kColumns);
        feed.All(view, rows);
        return view;
    }
    // Reads the text through the model, as the item view would. The column is counted in the list,
    // not in the view: hidden columns are skipped, and row numbers push the others up by one.
    std::string Cell(int item, int column) const {
        return list->GetModel()->index(item, column).data().toString().toStdString();
    }
    // The texts of one list column, top to bottom.
    std::string Column(int column) const {
        // An empty cell still gets its separator, so the cells "1", "" and "3" give "1  3" with
        // two spaces.
        std::string texts;
        for (int item = 0; item < list->GetItemCount(); ++item)
            texts += (item > 0 ? " " : "") + Cell(item, column);
        return texts;
    }
    std::string Captions() const {
        std::string texts;
        for (int column = 0; column < list->GetModel()->columnCount(); ++column)
            texts += (column > 0 ? "|" : "") +
                     list->GetModel()->headerData(column, Qt::Horizontal).toString().toStdString();
        return texts;
    }
    // The names of the selected rows' "Name" cells, top to bottom.
    std::string Selected() const {
        // Names come in row order, whatever order they were selected in. This reads list column 2,
        // so it gives names only while the full set of columns is shown without row numbers.
        std::string names;
        for (int item = 0; item < list->GetItemCount(); ++item)
            if (list->selectionModel()->isRowSelected(item, QModelIndex()))
                names += (names.empty() ? "" : " ") + Cell(item, 2);
        return names;
    }
    // Replaces the selection instead of adding to it. The Rows flag widens each index to its whole
    // row, which isRowSelected needs, as it is true only when the row is selected across its
    // columns.
    void Select(std::initializer_list<int> items) {
        list->clearSelection();
        for (int item : items)
            list->selectionModel()->select(list->GetModel()->index(item, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The declaration order counts: the client takes the module's address, and the server and the
    // feed are built on the client, so each must be declared after what it uses.
    FakeHostModule module;
    CRMComm client{&module};
    tarvextest::ResultManager server{client};
    viewfeed::Feed feed{client};
    std::unique_ptr<ResultList> list;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Follows one list from no view through structure, rows, changes and removal to disconnection. The
// count of erased repaints must rise only when the list passes between empty and non-empty: 0
// after the structure, 1 with the first rows, 2 when the last row goes.
TEST_F(RMListCtrlTest, ShowsEveryNamedColumnWithTheViewsTextsAndHoldsNoRowsOfItsOwn) {
    list->show();
    EXPECT_EQ(list->GetEmptyText().toStdString(),
              CProgramContext::Translate("lgLabel_ThereAreNoItemsToView"));
    list->Connect("lgView_Results", 0, CParameters("UniqueID", DWORD{0x40000000}), 0);
    EXPECT_EQ(list->GetModel()->columnCount(), 0) << "no columns before the structure";
    CRMView* view = list->GetView();
    ASSERT_NE(view, nullptr);
    feed.Structure(view, kColumns);
    EXPECT_EQ(Captions(), "Pos|No|Name|Status|Total") << "the untranslated caption stays hidden";
    EXPECT_EQ(list->GetHeaderCtrl()->sectionSize(2), 120);
    EXPECT_EQ(list->GetErasedRepaints(), 0);

    feed.All(view, {R(1, 1, "Ahlberg"), R(2, 2, "Brenner")});
    EXPECT_EQ(list->GetErasedRepaints(), 1) << "the empty-list text goes";
    ASSERT_EQ(list->GetItemCount(), 2);
    // List column 4 is compared with view cell 5, because the hidden flags column takes number 4
    // in the view.
    EXPECT_EQ(Cell(0, 4), view->GetRows()[0]->GetCell(5)->GetText()) << "texts are the cells' own";
    EXPECT_EQ(list->GetModel()->index(0, 0).data(Qt::TextAlignmentRole).toInt(),
              static_cast<int>(Qt::AlignRight | Qt::AlignVCenter));

    // A modified cell is read again from the same row; no copy is held.
    feed.Modify(view, {R(2, 2, "Brenner-Ost")});
    EXPECT_EQ(Cell(1, 2), "Brenner-Ost");
    EXPECT_EQ(list->GetErasedRepaints(), 1) << "a change between two non-empty lists erases nothing";
    feed.Add(view, {R(3, 3, "Castell")});
    EXPECT_EQ(list->GetItemCount(), 3);
    // The names sent for ids 2 and 3 differ from those held, yet the rows go: a removal is matched
    // by row id alone.
    feed.Remove(view, {R(1, 1, "Ahlberg"), R(2, 2, "x"), R(3, 3, "x")});
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(list->GetErasedRepaints(), 2) << "the empty-list text comes back";

    // A derived list gives its own texts.
    feed.Add(view, {R(4, 1, "Dorn")});
    // No message follows the switch. The next read already shows the brackets, since the text is
    // asked for each time.
    list->upperNames = true;
    EXPECT_EQ(Cell(0, 2), "[Dorn]");
    // The id is 4 although the row is item 0 and its position is 1. An item past the end gives
    // QRV_NO_ID.
    EXPECT_EQ(list->RowGetID(0), 4u);
    EXPECT_EQ(list->RowGetID(1), QRV_NO_ID);

    list->Disconnect();
    EXPECT_EQ(list->GetView(), nullptr);
    EXPECT_EQ(list->GetModel()->columnCount(), 0);
    EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(RMListCtrlTest, AStatusOtherThanActiveStandsInThePositionColumn) {
    // The word is taken from the translation the program uses, so the expected texts hold in
    // whatever language is loaded.
    const std::string active = CProgramContext::Translate("lgLabel_Active");
    Live({R(1, 1, "A", active), R(2, 2, "B", "DNF"), R(3, 3, "C", active + " "), R(4, 4, "D", "")});
    // Only an exact match shows the position. Row 1 gives "1", row 2 "DNF", row 3 the active word
    // with its trailing space, and row 4 an empty text; joined by spaces, the last two leave two
    // spaces at the end.
    EXPECT_EQ(Column(0), "1 DNF " + active + "  ");
    EXPECT_EQ(Column(3), active + " DNF " + active + "  ");

    // Without a status column every row shows its position.
    list->Disconnect();
    list->Connect("lgView_Other", 0, 0);
    feed.Structure(list->GetView(), {kColumns[0], kColumns[2]});
    feed.All(list->GetView(), {{7, {Number(5), Text("E")}}});
    EXPECT_EQ(Column(0), "5");
}

TEST_F(RMListCtrlTest, RowsAreBandedAndTakeTheListsColours) {
    Live({R(1, 1, "A"), R(2, 2, "B"), R(3, 3, "C"), R(4, 4, "D")});
    // The first colour is the text, the second the background. Items 0 and 2 take the given
    // background, while items 1 and 3 keep the fixed light band; the text colour holds for both.
    list->SetColors(RGB(10, 20, 30), RGB(200, 210, 220));
    const QColor base(200, 210, 220);
    const QColor band(250, 250, 250);
    for (int item = 0; item < 4; ++item) {
        SCOPED_TRACE(item);
        EXPECT_EQ(list->GetModel()->index(item, 1).data(Qt::BackgroundRole).value<QColor>(),
                  item % 2 == 1 ? band : base);
        EXPECT_EQ(list->GetModel()->index(item, 1).data(Qt::ForegroundRole).value<QColor>(),
                  QColor(10, 20, 30));
    }
}

// A long list scrolled to its middle through a race of messages: every row on screen whose texts
// changed (its row read again, or another row moved to its place) is redrawn, and the item views
// hear of no row off screen, though the first column still grows for a wider text there.
TEST_F(RMListCtrlTest, EveryChangedRowOnScreenIsRedrawnAndNoneOffScreenIsReported) {
    // Sorting by position is what makes an overtaking move rows: with positions 1 to 200, the car
    // at position p stands at item p - 1.
    list->SetSortColumn("lgHeader_Pos", 1);
    constexpr int kRows = 200;
    // Indexed by row id, so slot 0 stays unused. It is the test's own record of the field and must
    // remain a permutation of 1 to 200.
    std::vector<DWORD> positions(kRows + 1);
    std::vector<Row> rows;
    for (DWORD id = 1; id <= kRows; ++id) {
        positions[id] = id;
        rows.push_back(R(id, id, "N" + std::to_string(id)));
    }
    CRMView* view = Live(rows);
    CQRVImageList pictures(16, 16);
    list->SetImageList(&pictures);
    list->show();
    // Pending events are handled before scrolling so that the list has its layout, and again
    // afterwards so that ShownRows reports the settled place.
    QCoreApplication::processEvents();
    list->scrollTo(list->GetModel()->index(100, 0), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    // Taken once and used for all messages below. The two assertions make sure that there are rows
    // off screen on both sides; otherwise the check on unseen rows would prove nothing.
    const auto [top, count] = list->ShownRows();
    ASSERT_GT(top, 50);
    ASSERT_LT(top + count, kRows - 20) << "rows below the screen too";
    std::vector<std::pair<int, int>> redrawn;
    QObject::connect(list->GetModel(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& first, const QModelIndex& last) {
                         redrawn.push_back({first.row(), last.row()});
                     });
    // Takes the texts of the whole list, read from the model, so that a comparison before and
    // after a message finds each row whose look changed, whether it was edited or moved.
    auto texts = [&] {
        std::vector<std::string> all;
        for (int item = 0; item < list->GetItemCount(); ++item) {
            std::string row;
            for (int column = 0; column < list->GetModel()->columnCount(); ++column)
                row += Cell(item, column) + "|";
            all.push_back(row);
        }
        return all;
    };
    // A fixed seed gives the same messages on each run, so a failing message number can be found
    // again. The plain remainder is used because the results of the standard distributions differ
    // between libraries.
    std::mt19937 random(9);
    auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    // Counts the rows that really had to be redrawn, so the test can't pass merely because nothing
    // on screen changed.
    int redrawnOnScreen = 0;
    for (int message = 0; message < 300; ++message) {
        // Overtakings anywhere in the field: a car moves up some places, those it passes one down;
        // now and then a car's name changes in place.
        std::vector<Row> changed;
        const DWORD car = static_cast<DWORD>(1 + pick(kRows));
        if (pick(4) == 0) {
            changed.push_back(R(car, positions[car], "M" + std::to_string(message)));
        } else {
            const DWORD from = positions[car];
            // The car gains between 1 and 30 places but never passes position 1. From position 5,
            // pick(4) gives 0 to 3, so it lands on 4 down to 1. A car already leading stays, and
            // its row is sent again unchanged.
            const DWORD to =
                from > 1
                    ? from - static_cast<DWORD>(pick(static_cast<int>(std::min<DWORD>(from - 1, 30))) + 1)
                    : from;
            // Cars from the new place up to just before the old one drop one place. When a car
            // goes from 5 to 2, those at 2, 3 and 4 become 3, 4 and 5. The moving car still holds
            // its old position here, so the loop leaves it out.
            for (DWORD id = 1; id <= kRows; ++id)
                if (positions[id] >= to && positions[id] < from) {
                    ++positions[id];
                    // The name is read back from the view because an earlier message may have
                    // changed it; a name rebuilt from the id would undo that change.
                    changed.push_back(
                        R(id, positions[id], view->CellFind(view->RowFind(id), "lgHeader_Name")->GetText()));
                }
            positions[car] = to;
            changed.push_back(R(car, to, view->CellFind(view->RowFind(car), "lgHeader_Name")->GetText()));
        }
        const std::vector<std::string> before = texts();
        // Cleared right before the message, so that the ranges collected belong to this message
        // alone.
        redrawn.clear();
        feed.Modify(view, changed);
        const std::vector<std::string> after = texts();
        auto isRedrawn = [&](int item) {
            return std::any_of(redrawn.begin(), redrawn.end(), [&](const auto& range) {
                return range.first <= item && item <= range.second;
            });
        };
        // Checks one direction only: a changed row on screen must lie in a reported range, but an
        // unchanged one may be reported too.
        for (int item = top; item < top + count && item < kRows; ++item)
            if (before[static_cast<size_t>(item)] != after[static_cast<size_t>(item)]) {
                ASSERT_TRUE(isRedrawn(item)) << "message " << message << ", row " << item;
                ++redrawnOnScreen;
            }
        // Both ends are checked, so one wide range that covers the screen and runs beyond it fails
        // as well.
        for (const auto& [first, last] : redrawn) {
            ASSERT_GE(first, top) << "message " << message;
            ASSERT_LT(last, top + count) << "message " << message;
        }
    }
    EXPECT_GT(redrawnOnScreen, 50);

    // A wider text in the first column of the last row, below the screen.
    const DWORD last = static_cast<DWORD>(std::find(positions.begin() + 1, positions.end(), DWORD{kRows}) -
                                          positions.begin());
    const int narrow = list->GetHeaderCtrl()->sectionSize(0);
    redrawn.clear();
    // 4000000000 still fits a DWORD and is larger than every other position, so the row stays last
    // and no other row moves. Its ten digits need more width than the earlier numbers.
    feed.Modify(view, {R(last, 4000000000u, "Last")});
    EXPECT_EQ(list->RowGetID(kRows - 1), last);
    EXPECT_TRUE(redrawn.empty());
    EXPECT_GT(list->GetHeaderCtrl()->sectionSize(0), narrow) << "the first column grows for it";
}

TEST_F(RMListCtrlTest, SelectionFollowsRowIdsThroughChangesSortsAndRemovals) {
    // Set before the rows arrive, so that later position changes reorder the list and put the
    // selection to the test.
    list->SetSortColumn("lgHeader_Pos", 1);
    CRMView* view = Live({R(1, 1, "A"), R(2, 2, "B"), R(3, 3, "C"), R(4, 4, "D")});
    ASSERT_EQ(Column(2), "A B C D");
    // Items 1 and 3 are B and D, with ids 2 and 4. From here on only the ids may decide what is
    // selected.
    Select({1, 3});
    EXPECT_EQ(Selected(), "B D");

    // An overtaking moves B to the front: the selection moves with it.
    feed.Modify(view, {R(2, 1, "B"), R(1, 2, "A")});
    EXPECT_EQ(Column(2), "B A C D");
    EXPECT_EQ(Selected(), "B D");
    // A new leader pushes everybody down one place.
    feed.Add(view, {R(5, 0, "E")});
    // Position 0 sorts before 1, so E comes in at the top and each item number below it grows by
    // one.
    EXPECT_EQ(Column(2), "E B A C D");
    EXPECT_EQ(Selected(), "B D");
    // A removed row leaves the selection; the others keep theirs.
    feed.Remove(view, {R(4, 4, "D")});
    EXPECT_EQ(Column(2), "E B A C");
    EXPECT_EQ(Selected(), "B");
    // Sorting by another column from the header.
    Select({0, 3});
    // With the order E B A C, items 0 and 3 are E and C. Sorting by name takes them to items 3 and
    // 2, and the selection must go along.
    list->OnColumnClick(2);
    EXPECT_EQ(Column(2), "A B C E");
    EXPECT_EQ(Selected(), "C E");
    // The whole set again: selected ids still there stay selected.
    feed.All(view, {R(3, 1, "C"), R(5, 2, "E"), R(6, 3, "F")});
    // Ids 3 and 5 are in the new set and stay selected; id 6 is new and must not inherit a
    // selection from the item it lands on.
    EXPECT_EQ(Column(2), "C E F");
    EXPECT_EQ(Selected(), "C E");
}

TEST_F(RMListCtrlTest, HeaderClicksSortAscendingThenDescendingAndMarkTheColumn) {
    list->SetSortColumn("lgHeader_Pos", 1);
    Live({R(1, 3, "Cyr"), R(2, 1, "abel"), R(3, 2, "Bauer")});
    // Starts at a value that is neither direction, so the check below shows that GetSortColumn
    // wrote to it. 1 means ascending and 0 descending.
    int direction = -1;
    EXPECT_EQ(list->GetSortColumn(&direction), 0) << "the structure marks the stored sort column";
    EXPECT_EQ(direction, 1);
    EXPECT_EQ(Column(2), "abel Bauer Cyr");

    struct Click {
        int column;
        int direction;
        std::string names;
    };
    // The clicks build on each other, so their order matters: the direction turns only when the
    // column clicked is the one already sorted by. A comparison by character code would put "abel"
    // after "Cyr".
    const Click clicks[] = {
        {2, 1, "abel Bauer Cyr"},                            // another column: ascending, A-Z without case
        {2, 0, "Cyr Bauer abel"},                            // the same again: descending
        {2, 1, "abel Bauer Cyr"}, {4, 1, "abel Bauer Cyr"},  // total time follows the positions here
        {0, 1, "abel Bauer Cyr"}, {0, 0, "Cyr Bauer abel"},
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.column);
        list->OnColumnClick(click.column);
        EXPECT_EQ(list->GetSortColumn(&direction), click.column);
        EXPECT_EQ(direction, click.direction);
        EXPECT_EQ(Column(2), click.names);
    }
    EXPECT_EQ(list->GetModel()->GetSortName(), "lgHeader_Pos") << "a click leaves the stored sort column";

    // The header's click on a caption does the same.
    emit list->GetHeaderCtrl()->sectionClicked(2);
    EXPECT_EQ(list->GetSortColumn(&direction), 2);
    EXPECT_EQ(Column(2), "abel Bauer Cyr");
}

TEST_F(RMListCtrlTest, FiltersChangeOnlyAPrivateViewAndResetShowsEveryRow) {
    CRMView* shared = Live({R(1, 1, "A", "Active"), R(2, 2, "B", "DNF"), R(3, 3, "C", "Active")});
    // The view was connected with flag 0, so the call must leave both the row count and the view's
    // filter state as they were.
    list->FilterOnCellValues("lgHeader_Status", "DNF", CRMView::kFilterAllEqual, 0, 0);
    EXPECT_EQ(list->GetItemCount(), 3) << "a shared view is not filtered";
    EXPECT_EQ(shared->IsFilterActive(), 0);

    list->Disconnect();
    Live({R(1, 1, "A", "Active"), R(2, 2, "B", "DNF"), R(3, 3, "C", "Active")}, 1);
    // C is item 2 here and item 1 once B is filtered out; it must stay selected through the filter
    // and through the reset.
    Select({2});
    list->FilterOnCellValues("lgHeader_Status", "Active", CRMView::kFilterAllEqual, 0, 0);
    EXPECT_EQ(Column(2), "A C");
    EXPECT_EQ(Selected(), "C");
    list->Reset();
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(Selected(), "C");
}

TEST_F(RMListCtrlTest, ChosenColumnsAreEditedByName) {
    Live({R(1, 1, "A")});
    // Showing every column, one more name leaves exactly that column.
    list->InsertColumnIndex("lgHeader_Name");
    EXPECT_EQ(Captions(), "Name");
    // A name already chosen, a hidden column and an unknown name change nothing. The rest appear
    // in the order they were inserted, not in the order of the view.
    list->InsertColumnIndex("lgHeader_Name");
    list->InsertColumnIndex("lgHeader_RMFlags");  // hidden: not shown, not chosen
    list->InsertColumnIndex("lgHeader_Nothing");
    list->InsertColumnIndex("lgHeader_TotalTm");
    list->InsertColumnIndex("lgHeader_No");
    EXPECT_EQ(Captions(), "Name|Total|No");
    EXPECT_TRUE(list->ColumnIsVisible("lgHeader_TotalTm"));
    EXPECT_FALSE(list->ColumnIsVisible("lgHeader_RMFlags"));

    list->RemoveMatchingColumns("N");  // lgHeader_Name and lgHeader_No
    EXPECT_EQ(Captions(), "Total");
    EXPECT_EQ(list->GetModel()->GetChosenNames(), (std::vector<std::string>{"lgHeader_TotalTm"}));
    list->RemoveColumnIndex("lgHeader_Pos");  // not chosen: nothing
    EXPECT_EQ(Captions(), "Total");

    // Names chosen in a given order, with ones the view lacks dropped when built.
    list->DeleteSelectedColumns();
    EXPECT_EQ(list->GetModel()->columnCount(), 0);
    // The names are gathered first and InsertColumns builds from them. Of the four, the unknown
    // one and the hidden one drop out of the stored choice too, leaving Status and Pos in that
    // order.
    for (const char* name : {"lgHeader_Status", "lgHeader_Gone", "lgHeader_Pos", "lgHeader_RMFlags"})
        list->AddColumnIndex(name, false);
    list->InsertColumns();
    EXPECT_EQ(Captions(), "Status|Pos");
    EXPECT_EQ(list->GetModel()->GetChosenNames(),
              (std::vector<std::string>{"lgHeader_Status", "lgHeader_Pos"}));
    // Pos is now the second list column and still shows the position.
    EXPECT_EQ(Column(1), "1");
    list->DeleteSelectedColumns();
    // With no names left to choose from, building shows every named column again.
    list->InsertColumns();
    EXPECT_EQ(Captions(), "Pos|No|Name|Status|Total");
}

TEST_F(RMListCtrlTest, SavedColumnsCutAtBarsOnceEach) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> pieces;
    };
    // A bar ends a piece, so a trailing bar adds no empty one, while an empty piece between two
    // bars is kept. The line end is cut off, and an empty text gives no pieces at all.
    const Case cases[] = {
        {"three", "a|b|c", {"a", "b", "c"}},
        {"trailing bar", "a|b|", {"a", "b"}},
        {"empty between bars", "a||b", {"a", "", "b"}},
        {"line end", "a|b\r\n", {"a", "b"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CRMListModel::SplitColumns(c.text), c.pieces);
    }
    EXPECT_EQ(CRMListModel::JoinColumns({"a", "b", "c"}), "a|b|c");

    // The key is the layout's name followed by "Columns". The list has no view here, so the names
    // are taken without checking them against one; the second lgHeader_Name is dropped and the
    // first keeps its place.
    m_profile->WriteProfileString("ListCtrl", "RaceSetupColumns",
                                  "lgHeader_Name|lgHeader_Pos|lgHeader_Name|");
    list->LoadColumns("RaceSetup", true);
    EXPECT_EQ(list->GetModel()->GetChosenNames(),
              (std::vector<std::string>{"lgHeader_Name", "lgHeader_Pos"}));
    // A layout with nothing saved clears the choice; the names loaded before must not linger.
    list->LoadColumns("Absent", true);
    EXPECT_TRUE(list->GetModel()->GetChosenNames().empty());
}

TEST_F(RMListCtrlTest, RowNumbersLeadTheColumnsAndStayOutOfPrintingAndExport) {
    // Set before the structure arrives. The number column then becomes list column 0 and pushes
    // the others up by one, so Name is column 3 here.
    list->SetRowNumbers(true);
    Live({R(1, 1, "A"), R(2, 2, "B")});
    EXPECT_EQ(Captions(), "#|Pos|No|Name|Status|Total");
    EXPECT_EQ(Column(0), "1 2");
    EXPECT_EQ(Column(3), "A B") << "the view's columns follow the numbers";
    EXPECT_EQ(list->GetModel()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(128, 128, 128));
    EXPECT_EQ(list->GetModel()->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 255, 255));
    // -1 stands for a list column with no view column behind it, so callers must test for it
    // before using the result to reach a cell.
    EXPECT_EQ(list->GetModel()->ViewColumnOf(0), -1);
    EXPECT_EQ(list->GetHeaderCtrl()->sectionSize(0), CRMListModel::kRowNumberWidth);
    EXPECT_FALSE(list->GetModel()->SortByListColumn(0, 1)) << "the numbers sort nothing";

    list->InsertColumnIndex("lgHeader_Name");
    list->InsertColumnIndex("lgHeader_TotalTm");
    EXPECT_EQ(Captions(), "#|Name|Total");
    // Each entry is the list column shown at that screen place: numbers, then Total, then Name.
    // The lists below follow this order and leave the numbers out.
    list->GetHeaderCtrl()->SetOrderArray({0, 2, 1});
    std::vector<std::string> names;
    list->GetSelectedColumnNames(names, true);
    EXPECT_EQ(names, (std::vector<std::string>{"lgHeader_TotalTm", "lgHeader_Name"}));
    std::vector<std::string> captions;
    list->GetSelectedColumnNames(captions);
    EXPECT_EQ(captions, (std::vector<std::string>{"Total", "Name"}));
    std::vector<int> widths;
    list->GetSelectedColumnWidths(widths, false);
    EXPECT_EQ(widths.size(), 2u);

    // The numbers go with the last of the view's columns.
    list->RemoveColumnIndex("lgHeader_Name");
    EXPECT_EQ(Captions(), "#|Total");
    list->RemoveColumnIndex("lgHeader_TotalTm");
    EXPECT_EQ(list->GetModel()->columnCount(), 0);
}

TEST_F(RMListCtrlTest, ALayoutSavedWithWidthsAndOrderComesBackWhenTheStructureArrives) {
    Live({R(1, 1, "A"), R(2, 2, "B")});
    list->InsertColumnIndex("lgHeader_Pos");
    list->InsertColumnIndex("lgHeader_Name");
    list->InsertColumnIndex("lgHeader_TotalTm");
    CQRVHeaderCtrl* header = list->GetHeaderCtrl();
    // Three different widths, so that a mix-up between columns would show in the saved data.
    header->resizeSection(0, 33);
    header->resizeSection(1, 150);
    header->resizeSection(2, 77);
    header->SetOrderArray({2, 0, 1});  // as if the operator dragged Total to the front
    list->SaveColumns("RaceSetup");
    // Names and widths are saved in the order of the list columns, and the dragged order goes into
    // an entry of its own. Saving the names in screen order as well would apply the move twice on
    // loading.
    EXPECT_EQ(m_profile->GetProfileString("ListCtrl", "RaceSetupColumns"),
              "lgHeader_Pos|lgHeader_Name|lgHeader_TotalTm");
    EXPECT_EQ(m_profile->GetProfileBinary("ListCtrl", "RaceSetupColumnWidth"),
              CListLayout::EncodeInts({33, 150, 77}));
    EXPECT_EQ(m_profile->GetProfileBinary("ListCtrl", "RaceSetupColumnOrder"),
              CListLayout::EncodeInts({2, 0, 1}));

    // Screen order for printing and export.
    std::vector<std::string> names;
    list->GetSelectedColumnNames(names, true);
    EXPECT_EQ(names, (std::vector<std::string>{"lgHeader_TotalTm", "lgHeader_Pos", "lgHeader_Name"}));
    std::vector<std::string> captions;
    list->GetSelectedColumnNames(captions);
    EXPECT_EQ(captions, (std::vector<std::string>{"Total", "Pos", "Name"}));
    std::vector<int> widths;
    list->GetSelectedColumnWidths(widths, false);
    // Screen order with 1 added to each width: Total 77 becomes 78, Pos 33 becomes 34 and Name 150
    // becomes 151.
    EXPECT_EQ(widths, (std::vector<int>{78, 34, 151}));
    // The expected values are a whole-number division plus 1. For -22 the divisor is 2: 78 gives
    // 39 + 1 = 40, 34 gives 18 and 151 gives 75 + 1 = 76. For -8 it is 1, so 78 gives 79.
    EXPECT_EQ(CRMListModel::ScaleWidths({78, 34, 151}, -22, true), (std::vector<int>{40, 18, 76}));
    EXPECT_EQ(CRMListModel::ScaleWidths({78}, -8, true), (std::vector<int>{79}))
        << "a small font divides by 1";

    // A new list loads the layout before its view has columns: the layout waits for them.
    tester.reset();
    list = std::make_unique<ResultList>();
    tester = std::make_unique<QAbstractItemModelTester>(
        list->GetModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    list->SetRMComm(&client);
    list->Connect("lgView_Results", 1, CParameters("UniqueID", DWORD{0x40000000}), 0);
    // The view exists but has no structure yet, so the saved names can't be matched to columns
    // now.
    list->LoadColumns("RaceSetup", true);
    EXPECT_EQ(list->GetModel()->columnCount(), 0);
    feed.Structure(list->GetView(), kColumns);
    feed.All(list->GetView(), {R(1, 1, "A")});
    EXPECT_EQ(Captions(), "Pos|Name|Total");
    EXPECT_EQ(list->GetHeaderCtrl()->GetOrderArray(), (std::vector<int>{2, 0, 1}));
    // The width comes back as saved, without the 1 added for printing and export.
    EXPECT_EQ(list->GetHeaderCtrl()->sectionSize(1), 150);
    EXPECT_EQ(list->GetModel()->GetPendingLayout(), "") << "applied once";

    // Showing every column: no names are written, the header's layout still is.
    m_profile->WriteProfileString("ListCtrl", "AllColumns", "kept");
    list->DeleteSelectedColumns();
    list->InsertColumns();
    list->SaveColumns("All");
    EXPECT_EQ(m_profile->GetProfileString("ListCtrl", "AllColumns"), "kept");
    // Five entries, as the hidden column has no section in the header. They are in plain order, so
    // the order dragged earlier does not carry over to the rebuilt columns.
    EXPECT_EQ(m_profile->GetProfileBinary("ListCtrl", "AllColumnOrder"),
              CListLayout::EncodeInts({0, 1, 2, 3, 4}));
}

}  // namespace rmlist_ctrl_test
