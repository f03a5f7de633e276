// Client views driven message by message through the result-manager client, with a recording
// container in place of the kernel: attach and detach, the four rows messages applied in place,
// damaged messages, a second structure, destruction; sorting, groups and filters as tables.
#include "client/RMView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "client/RMComm.h"
#include "client/RMRowIndex.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "datamodel/ViewWire.h"
#include "datamodel/tests/FakeModule.h"
#include "kernel/Format.h"

namespace rmview_test {

using namespace clienttest;
using datatest::Byte;
using datatest::Le16;

// SetUp reports a module of this type and process id to the client, and FromServer stamps the same
// pair on its messages as their source. The two uses must agree, so that the client takes the
// messages as coming from the result manager it was told about.
constexpr WORD kResultManager = 5;
constexpr DWORD kResultManagerProcess = 0x4242;

// Sets the type alone; the typed helpers below start from it and fill the one value field that
// goes with their type: number, real, text, time or transponders.
CViewCell Cell(BYTE type) {
    CViewCell cell;
    cell.type = type;
    return cell;
}
CViewCell DW(DWORD value) {
    CViewCell cell = Cell(kColumnDWord);
    cell.number = value;
    return cell;
}
// A negative value is kept as its two's complement in the unsigned field: -1 becomes 0xFFFFFFFF.
// Only the cell and column type tell it from a large DW value, which the signed and unsigned cases
// of the sorting table depend on.
CViewCell Int(int value) {
    CViewCell cell = Cell(kColumnInteger);
    cell.number = static_cast<DWORD>(value);
    return cell;
}
CViewCell Dbl(double value) {
    CViewCell cell = Cell(kColumnDouble);
    cell.real = value;
    return cell;
}
CViewCell Txt(const std::string& value) {
    CViewCell cell = Cell(kColumnText);
    cell.text = value;
    return cell;
}
// Times and gaps share the 64-bit field, so the type is a parameter: R passes kColumnDifference
// for its Gap cell and leaves the default for its Time cell.
CViewCell Tm(INT64 value, BYTE type = kColumnTime) {
    CViewCell cell = Cell(type);
    cell.time = value;
    return cell;
}
CViewCell Tx(std::vector<DWORD> numbers) {
    CViewCell cell = Cell(kColumnTransponders);
    cell.transponders = std::move(numbers);
    return cell;
}

using viewfeed::WriteCell;

// The cells must stand in the order of the view's columns, one for each column. RowsBody writes
// them one after another and names no column, so a missing cell would make the reader take the
// next bytes for it.
struct Row {
    DWORD id;
    DWORD group;
    std::vector<CViewCell> cells;
};

// One body shape serves the add, modify, remove and all-rows messages; only the code given to Rows
// differs. The head takes the view id, the group titles and the row count, then every row brings
// its id, its group, the low 16 bits of its id and its cells. Remove messages built here carry
// cells too.
Bytes RowsBody(DWORD viewId, const std::vector<Row>& rows, const std::map<DWORD, std::string>& groups = {}) {
    return Written([&](CKXBuffer& b) {
        ViewRowsHeadToMessage(b, viewId, groups, static_cast<DWORD>(rows.size()));
        for (const Row& row : rows) {
            ViewRowHeadToMessage(b, row.id, row.group, static_cast<WORD>(row.id));
            for (const CViewCell& cell : row.cells)
                WriteCell(b, cell);
        }
    });
}

// The shown rows: ids, "S" for a spacer, "H<group>" for a heading.
std::string Shown(const CRMView& view) {
    std::string text;
    for (const CRMViewRow* row : view.GetRows()) {
        if (!text.empty())
            text += " ";
        // The row id has to be tested first, as both kinds of header row have kOwnRow there. Among
        // those, the group id decides: a spacer has kOwnRow in it as well, a heading has the real
        // group. Two rows of a titled group 3 thus read "S H3 1 2".
        if (row->GetRowID() != CRMViewRow::kOwnRow)
            text += std::to_string(row->GetRowID());
        else if (row->GetGroupID() == CRMViewRow::kOwnRow)
            text += "S";
        else
            text += "H" + std::to_string(row->GetGroupID());
    }
    return text;
}

// Spacers and headings both become "h", so a journal line tells how many header rows a call named
// but not which. "4 h h" is data row 4 and two header rows.
std::string Ids(const std::vector<CRMViewRow*>& rows) {
    std::string text;
    for (const CRMViewRow* row : rows)
        text += (text.empty() ? "" : " ") +
                (row->GetRowID() == CRMViewRow::kOwnRow ? std::string("h") : std::to_string(row->GetRowID()));
    return text;
}

// Writes "<name> <call>" for every call, with the changed or removed rows of after-calls.
class ViewLog : public CRMViewObserver {
public:
    // Several logs can write to one journal, which is how the tests see the order of calls between
    // observers and not just within one. The journal is borrowed and must outlive the log.
    ViewLog(std::string name, Journal* journal) : m_name(std::move(name)), m_journal(journal) {}
    void OnNotifyStructure(CRMView*) override { m_journal->push_back(m_name + " structure"); }
    void OnNotifyDataBefore(ENotifyKind kind, CRMView*) override {
        m_journal->push_back(m_name + " before " + std::to_string(static_cast<int>(kind)));
    }
    // Removed rows are no longer among the view's rows, so for that kind they come from
    // GetRemovedRows; for the other kinds the changed rows are listed. The kind is logged as its
    // number, which the expected journals use: 0 for all rows, 1 for add, 2 for modify, 3 for
    // remove.
    void OnNotifyData(ENotifyKind kind, CRMView* view) override {
        std::string rows;
        if (kind == ENotifyKind::Remove)
            for (const auto& row : view->GetRemovedRows())
                rows += " " + (row->GetRowID() == CRMViewRow::kOwnRow ? std::string("h")
                                                                      : std::to_string(row->GetRowID()));
        else
            rows = view->GetChangedRows().empty() ? "" : " " + Ids(view->GetChangedRows());
        // The line is written before onData runs, so whatever the hook adds to the journal follows
        // the call it belongs to, as in "o after 3 1" and then "last A".
        m_journal->push_back(m_name + " after " + std::to_string(static_cast<int>(kind)) + rows);
        if (onData)
            onData(kind, view);
    }
    // The column and row counts are read during the call itself. The expected "removed 0 0"
    // therefore shows that the view has already been emptied when its observers hear of its end,
    // and that they can no longer read rows from it.
    void OnSubjectRemoved(CRMView* view) override {
        m_journal->push_back(m_name + " removed " + std::to_string(view->ColumnGetCount()) + " " +
                             std::to_string(view->GetRowCount()));
    }
    std::function<void(ENotifyKind, CRMView*)> onData;

private:
    std::string m_name;
    Journal* m_journal;
};

// The defaulted comparison covers code and body, so a whole list of sent messages can be checked
// against an expected one, byte for byte and in order.
struct Sent {
    WORD code;
    Bytes body;
    bool operator==(const Sent& other) const = default;
};

class RMViewTest : public ::testing::Test {
protected:
    // Brings the client to the state the tests start from: the result manager is reported, then
    // the connection, the data set and the list of view names arrive. The final TakeSent throws
    // away what the client sent meanwhile, so a test finds only messages it caused itself.
    void SetUp() override {
        client.OnInitialize(1);
        client.OnModifyModule(kResultManager, kResultManagerProcess, 0, 1);
        FromServer(DataMessage::kConnect, Le32(0));
        FromServer(DataMessage::kGetAll, DataSet());
        FromServer(ViewMessage::kViewsAll, ViewNames({"lgView_Test"}));
        TakeSent();
    }
    // Hands the message to the client in a direct call, with no queue between. Its effects are
    // complete on return, and an exception from a damaged body reaches the caller, which the
    // ExpectQRVThrow checks rely on.
    void FromServer(WORD code, const Bytes& body = {}) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(kResultManager, kResultManagerProcess, 0, 0, 0, 0);
        client.ProcessMessage(*message);
    }
    // Copies the bodies out before it clears the list, so a message is reported once. Two calls in
    // a row give an empty second result, and an empty result means that nothing was sent since the
    // last call.
    std::vector<Sent> TakeSent() {
        std::vector<Sent> taken;
        for (const auto& message : module.operations.sent)
            taken.push_back({message->GetCode(),
                             Bytes(message->GetData(), message->GetData() + message->GetDataLength())});
        module.operations.sent.clear();
        return taken;
    }
    // The body names the view by its id and then describes the columns. Tests send it a second
    // time to a live view to make it start again.
    void Structure(CRMView* view, const std::vector<CVGColumn>& columns) {
        FromServer(ViewMessage::kViewAttach,
                   Written([&](CKXBuffer& b) { ViewStructureToMessage(b, view->GetID(), columns); }));
    }
    void Rows(WORD code, CRMView* view, const std::vector<Row>& rows,
              const std::map<DWORD, std::string>& groups = {}) {
        FromServer(code, RowsBody(view->GetID(), rows, groups));
    }
    // A view with one observer, its structure and all rows.
    CRMView* Live(const std::string& name, const std::vector<CVGColumn>& columns,
                  const std::vector<Row>& rows, int privateFlag = 0, int groupRows = 0,
                  const std::map<DWORD, std::string>& groups = {}) {
        // The order matters: attaching is what asks for the view, the structure gives the columns,
        // and the rows can then be read as cells of those columns. The journal and the sent
        // messages of this start are dropped, so the test sees only what follows. A private flag
        // of 1 gives the caller a view of its own even under a name already in use.
        CRMView* view = client.CreateView(name, privateFlag, CParameters(), groupRows);
        observer.Attach(view);
        Structure(view, columns);
        Rows(ViewMessage::kRowsAll, view, rows, groups);
        journal.clear();
        TakeSent();
        return view;
    }

    // The declaration order is needed for the end of the test. Members go in reverse, so the
    // observer goes first, while the client and its views still exist for it to detach from; the
    // journal outlives the observer, and the module outlives the client that holds its address.
    FakeHostModule module;
    CRMComm client{&module};
    Journal journal;
    ViewLog observer{"o", &journal};
};

// In each entry the second field is the caption and the third the key. ColumnFind, CellFind and
// SetSortColumn take the key: the column captioned "Time" is found as "lgHeader_TotalTm".
const std::vector<CVGColumn> kColumns = {
    {kColumnText, "Name", "lgHeader_Name", 100, kAlignLeft},
    {kColumnTime, "Time", "lgHeader_TotalTm", 80, kAlignRight},
    {kColumnDifference, "Gap", "lgHeader_Gap", 60, kAlignRight},
};

// A row for kColumns and no other structure, since it holds exactly those three cells. The gap is
// left at QRVTIME_NONE and shows as "-"; a time left at its default shows as "-.---".
Row R(DWORD id, const std::string& name, INT64 time = QRVTIME_NONE, DWORD group = 0) {
    return {id, group, {Txt(name), Tm(time), Tm(QRVTIME_NONE, kColumnDifference)}};
}

// ---- attach, detach, destruction ---------------------------------------------------------------

TEST_F(RMViewTest, TheFirstObserverAsksOnceAndLaterObserversCatchUpAlone) {
    const CParameters parameters("UniqueID", DWORD{0x40000000});
    CRMView* view = client.CreateView("lgView_Test", 0, parameters, 0);
    // Creating the view is enough to make the client count as waiting, although the request goes
    // out only with the first observer.
    EXPECT_EQ(client.IsWaitingForData(), 1);
    EXPECT_TRUE(TakeSent().empty()) << "a view nobody attached to costs nothing";

    ViewLog a("a", &journal), b("b", &journal), c("c", &journal);
    a.Attach(view);
    // The request holds the name, the id this client gave the view and the parameters. The id
    // comes back in the structure and rows messages, which carry no view name.
    const Bytes request =
        Concat({Text("lgView_Test"), Le32(view->GetID()),
                Written([&](CKXBuffer& buffer) { parameters.ParametersToBuffer(buffer); })});
    EXPECT_EQ(TakeSent(), (std::vector<Sent>{{ViewMessage::kViewAttach, request}}));
    b.Attach(view);
    a.Attach(view);  // listed once, and no second copy asked for
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_TRUE(journal.empty());

    Structure(view, kColumns);
    Rows(ViewMessage::kRowsAll, view, {R(1, "x"), R(2, "y")});
    // Calls go out in rounds: both observers get the structure, then both get the before-call, and
    // only then does either get the after-call. An observer can count on nobody having seen the
    // new rows while the before-calls run.
    EXPECT_EQ(journal, (Journal{"a structure", "b structure", "a before 0", "b before 0", "a after 0 1 2",
                                "b after 0 1 2"}));
    EXPECT_EQ(client.IsWaitingForData(), 0);
    journal.clear();
    c.Attach(view);
    // A late observer is brought up to date from what the view holds, without a request. It gets
    // an after-call with no before-call ahead of it and with no changed rows listed, so it has to
    // read the view's rows itself.
    EXPECT_EQ(journal, (Journal{"c structure", "c after 0"}));

    // Detaching all but one sends nothing and keeps the rows; the last one empties the view.
    b.Detach(view, 1);
    c.Detach(view, 1);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(view->GetRowCount(), 2);
    a.Detach(view, 1);
    EXPECT_EQ(TakeSent(), (std::vector<Sent>{{ViewMessage::kViewDetach,
                                              Concat({Text("lgView_Test"), Le32(view->GetID()), Le32(0)})}}));
    // The view object outlives its last observer's detach: it is still read here, and its id goes
    // into the message below. What it held is gone, though, so a caller that kept the pointer
    // finds neither columns nor rows.
    EXPECT_EQ(view->GetName(), "");
    EXPECT_EQ(view->IsWaitingForData(), 0);
    EXPECT_EQ(view->ColumnGetCount(), 0);
    EXPECT_EQ(view->GetRowCount(), 0);
    EXPECT_NE(client.CreateView("lgView_Test", 0, parameters, 0), view)
        << "an emptied view is never handed out";
    FromServer(ViewMessage::kViewDetach, Concat({Text("lgView_Test"), Le32(view->GetID())}));
    EXPECT_EQ(client.GetViews().count(0), 0u);
}

TEST_F(RMViewTest, MessagesOutOfTurnAreDropped) {
    CRMView* view = client.CreateView("lgView_Test", 0, CParameters(), 0);
    Rows(ViewMessage::kRowsAll, view, {});
    EXPECT_EQ(view->IsWaitingForData(), 0) << "all rows without observers clear the waiting flag";

    // The private flag makes this a second view under the same name. It has an observer and its
    // columns but not yet its first complete set of rows, the state in which add and modify
    // messages are ignored.
    CRMView* waiting = client.CreateView("lgView_Test", 1, CParameters(), 0);
    observer.Attach(waiting);
    Structure(waiting, kColumns);
    journal.clear();
    Rows(ViewMessage::kRowsAdd, waiting, {R(1, "x")});
    Rows(ViewMessage::kRowsModify, waiting, {R(1, "x")});
    EXPECT_TRUE(journal.empty());
    Rows(ViewMessage::kRowsRemove, waiting, {R(1, "x")});
    // Unlike add and modify, a remove message gets through while the view still waits. There is a
    // before-call but no after-call, because the view holds no row 1 to remove.
    EXPECT_EQ(journal, (Journal{"o before 3"})) << "a remove message is applied";
    EXPECT_EQ(waiting->GetRowCount(), 0);
}

TEST_F(RMViewTest, RowsMessagesChangeRowsInPlace) {
    CRMView* view = Live("lgView_Test", kColumns, {R(1, "a"), R(2, "b"), R(3, "c")});
    // The addresses are kept to show that a row stays the same object when its cells change. Code
    // that holds a row pointer across modify, add and all-rows messages depends on that, as long
    // as the row itself remains.
    CRMViewRow* two = view->RowFind(2);
    CRMViewRow* one = view->RowFind(1);

    // Times are in microseconds: 61500000 is 61.5 seconds, shown as 1:01.500.
    Rows(ViewMessage::kRowsModify, view, {R(2, "B", 61500000)});
    EXPECT_EQ(view->RowFind(2), two);
    EXPECT_EQ(view->CellFind(two, "lgHeader_Name")->GetText(), "B");
    EXPECT_EQ(view->CellFind(two, "lgHeader_TotalTm")->GetText(), "1:01.500");
    EXPECT_EQ(view->CellFind(two, "lgHeader_Gap")->GetText(), "-");
    // A modify message does not create rows. Id 9 is not held, so nothing is added and no
    // after-call follows, but the before-call has been made by then. Observers must cope with a
    // before-call that has no counterpart.
    Rows(ViewMessage::kRowsModify, view, {R(9, "unknown")});
    EXPECT_EQ(journal, (Journal{"o before 2", "o after 2 2", "o before 2"}));
    journal.clear();

    // Added rows go to the end; an id the view holds is read again where it stands.
    Rows(ViewMessage::kRowsAdd, view, {R(4, "d"), R(1, "A")});
    EXPECT_EQ(Shown(*view), "1 2 3 4");
    EXPECT_EQ(view->RowFind(1), one);
    EXPECT_EQ(one->GetCell(0)->GetText(), "A");

    // Removed rows can be read during the after-call, and only then.
    observer.onData = [&](ENotifyKind kind, CRMView* v) {
        if (kind == ENotifyKind::Remove)
            journal.push_back("last " + v->GetRemovedRows().front()->GetCell(0)->GetText());
    };
    // Only the ids matter here: row 3 goes although the cells sent with it differ from those held,
    // and id 8, which the view does not hold, is passed over without an error.
    Rows(ViewMessage::kRowsRemove, view, {R(3, "gone"), R(8, "never held")});
    EXPECT_EQ(Shown(*view), "1 2 4");
    EXPECT_TRUE(view->GetRemovedRows().empty());

    // All rows are the complete set: held ids in place, the rest removed, the message's order.
    journal.clear();
    // The view holds 1, 2 and 4. Rows 4 and 2 are kept as objects, 5 is made, and 1 is missing
    // from the message and goes. The removal is told in an after-call of kind 3 that has no
    // before-call of its own, and row 1 can still be read there with its last text "A".
    Rows(ViewMessage::kRowsAll, view, {R(4, "d"), R(5, "e"), R(2, "b")});
    EXPECT_EQ(journal, (Journal{"o before 0", "o after 0 4 5 2", "o after 3 1", "last A"}));
    EXPECT_EQ(Shown(*view), "4 5 2");
    EXPECT_EQ(view->RowFind(2), two);
    EXPECT_EQ(view->RowFind(1), nullptr);
}

TEST_F(RMViewTest, DamagedMessagesChangeNothingAndASecondStructureStartsAgain) {
    CRMView* view = Live("lgView_Test", kColumns, {R(1, "a"), R(2, "b")});
    // Three bytes are cut from the end, so row 1 is still whole and only row 2 is damaged. Row 1
    // nevertheless keeps its "a" and no observer is called: the message has to be read to its end
    // before any of it is applied.
    Bytes cut = RowsBody(view->GetID(), {R(1, "changed"), R(2, "changed")});
    cut.resize(cut.size() - 3);
    ExpectQRVThrow([&] { FromServer(ViewMessage::kRowsModify, cut); }, "CRMView::OnModifyRows(lgView_Test)");
    const std::vector<CVGColumn> transponders = {
        {kColumnTransponders, "Tx", "lgHeader_Car_Transponders", 60, 1}};
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(view->RowFind(1)->GetCell(0)->GetText(), "a");

    // A cell type outside 0-8 refuses the structure.
    const Bytes unknown =
        Concat({Le32(view->GetID()), Le32(1), Byte(9), Text("?"), Text("lgHeader_X"), Le32(5), Byte(0)});
    // The exception comes before the old columns are touched, so the view still has its three
    // columns and stays usable.
    ExpectQRVThrow([&] { FromServer(ViewMessage::kViewAttach, unknown); },
                   "CRMView::MessageToViewStructure()");
    EXPECT_EQ(view->ColumnGetCount(), 3);

    // A second structure replaces the columns and the view waits for its rows again.
    Structure(view, transponders);
    // The old rows go without a remove call; the structure call is the only sign. An observer must
    // drop any row or cell pointers it keeps when that call arrives.
    EXPECT_EQ(journal, (Journal{"o structure"}));
    EXPECT_EQ(view->ColumnGetCount(), 1);
    EXPECT_EQ(view->GetRowCount(), 0);
    EXPECT_EQ(view->IsWaitingForData(), 1);
    // No group titles and one row, id 7, whose transponder count is 0xFFFFFFFF, or -1 as a signed
    // number. Reading it throws, and no half-read row may be left in the view.
    const Bytes negative =
        Concat({Le32(view->GetID()), Le32(0), Le32(1), Le32(7), Le32(0), Le16(0), Le32(0xFFFFFFFF), Byte(0)});
    ExpectQRVThrow([&] { FromServer(ViewMessage::kRowsAll, negative); }, "CRMView::OnAllRows(lgView_Test)");
    EXPECT_EQ(view->GetRowCount(), 0);
    // The view still takes a good message after the refused one. The transponder 5 is sent twice
    // and shown once.
    Rows(ViewMessage::kRowsAll, view, {{7, 0, {Tx({5, 7, 5})}}});
    EXPECT_EQ(view->RowFind(7)->GetCell(0)->GetText(), "5, 7");
}

TEST_F(RMViewTest, ColumnsAndCellsAreFoundByExactNames) {
    CRMView* view = Live("lgView_Test", kColumns, {R(1, "a")});
    // 0xFFFFFFFF is -1 as a DWORD, the value ColumnFind returns for an unknown key. Passing that
    // result straight on gives a null column and no read outside the list, just as the index 3
    // does, one past the end.
    EXPECT_EQ(view->ColumnGetAt(0xFFFFFFFF), nullptr);
    EXPECT_EQ(view->ColumnGetAt(3), nullptr);
    EXPECT_EQ(view->ColumnGetAt(1)->GetCaption(), "Time");
    EXPECT_EQ(view->ColumnFind("lgheader_name"), -1);
    EXPECT_EQ(view->ColumnFind("lgHeader_Gap"), 2);
    // An unknown key gives a null cell, so code that asks for a column a view may lack must test
    // the result before using it.
    EXPECT_EQ(view->CellFind(view->RowFind(1), "lgHeader_Pos"), nullptr);
    EXPECT_EQ(view->CellFind(view->RowFind(1), "lgHeader_TotalTm")->GetText(), "-.---");
    EXPECT_EQ(view->GetTemplateRow()->GetCell(2)->GetText(), "-");
}

TEST_F(RMViewTest, DestroyedViewsTellObserversAndObserversThatGoDetach) {
    CRMView* view = Live("lgView_Test", kColumns, {R(1, "a")});
    ViewLog second("s", &journal);
    second.Attach(view);
    journal.clear();
    // Destroying the views tells the observers but asks nothing of the server, unlike a last
    // detach, which sends a detach message. The observer's own list of views is emptied too, so it
    // keeps no pointer to a destroyed view.
    client.ClearAll();
    EXPECT_EQ(journal, (Journal{"o removed 0 0", "s removed 0 0"}));
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_TRUE(observer.GetViews().empty());

    // An observer that goes detaches; one that detaches another during a notification skips it.
    CRMView* next = Live("lgView_Test", kColumns, {R(1, "a")});
    auto gone = std::make_unique<ViewLog>("g", &journal);
    ViewLog last("l", &journal);
    gone->Attach(next);
    last.Attach(next);
    // The first observer destroys the second during the after-call. "g" has had its before-call
    // but gets no after-call, while "l" still gets its own: the walk through the observers has to
    // survive one of them leaving in the middle.
    observer.onData = [&](ENotifyKind, CRMView*) { gone.reset(); };
    journal.clear();
    Rows(ViewMessage::kRowsModify, next, {R(1, "b")});
    EXPECT_EQ(journal, (Journal{"o before 2", "g before 2", "l before 2", "o after 2 1", "l after 2 1"}));
    // The hook refers to a local of this test, while the observer belongs to the fixture and lives
    // longer. It has to be taken out before the local goes.
    observer.onData = nullptr;
    observer.Detach(next, 1);
    last.Detach(next, 1);
    EXPECT_EQ(TakeSent().back().code, ViewMessage::kViewDetach);
}

TEST_F(RMViewTest, RowsAndCellsLiveInTheViewsPoolUntilTheViewLetsGoOfThem) {
    std::vector<Row> rows;
    for (DWORD id = 1; id <= 1000; ++id)
        rows.push_back(R(id, "competitor " + std::to_string(id), 60000 + id, 1));
    CRMView* view = Live("lgView_Test", kColumns, rows, 0, 1, {{1, "Class A"}});
    const CRMRowPool& pool = view->GetRowPool();
    // A row and its three cells each: the data rows, the template row, two group header rows.
    constexpr size_t kObjects = 4;
    // One titled group gives two header rows, a spacer and a heading. With the template row that
    // makes 1003 rows of four objects each, 4012 in all.
    EXPECT_EQ(pool.GetLiveCount(), kObjects * (1000 + 1 + 2));
    const std::unique_ptr<CRMCell> elsewhere = CRMCell::Create(kColumnText, nullptr);
    EXPECT_EQ(pool.GetLiveCount(), kObjects * 1003) << "a cell made outside a view is the heap's";

    // Rows that go leave their slots to the next rows; the view keeps its blocks.
    const size_t blocks = pool.GetBlockCount();
    EXPECT_GT(blocks, 1u);
    // Fifty of the thousand data rows go: 950 remain, and with the template row and the two header
    // rows that is 953 rows in the pool.
    std::vector<Row> gone(rows.begin(), rows.begin() + 50);
    Rows(ViewMessage::kRowsRemove, view, gone);
    EXPECT_EQ(pool.GetLiveCount(), kObjects * 953);
    std::vector<Row> fresh;
    for (DWORD id = 2001; id <= 2050; ++id)
        fresh.push_back(R(id, "late " + std::to_string(id), 70000 + id, 1));
    // Fifty new rows fit into the slots just freed, so the number of blocks stays as it was. The
    // count is back at 1003 rows, the two header rows included, although this message carries no
    // titles.
    Rows(ViewMessage::kRowsAdd, view, fresh);
    EXPECT_EQ(pool.GetLiveCount(), kObjects * 1003);
    EXPECT_EQ(pool.GetBlockCount(), blocks);
    EXPECT_EQ(view->CellFind(view->RowFind(2050), "lgHeader_Name")->GetText(), "late 2050");

    // A second structure keeps the new template row alone; the last observer's detach frees all.
    Structure(view, kColumns);
    EXPECT_EQ(pool.GetLiveCount(), kObjects);
    Rows(ViewMessage::kRowsAll, view, rows, {{1, "Class A"}});
    EXPECT_EQ(pool.GetLiveCount(), kObjects * 1003);
    observer.Detach(view, 1);
    // The counts can still be asked for because the view object remains after the detach. Both
    // being zero means that the blocks themselves were given back, not merely the slots in them.
    EXPECT_EQ(pool.GetLiveCount(), 0u);
    EXPECT_EQ(pool.GetBlockCount(), 0u);
}

// ---- sorting -------------------------------------------------------------------------------------

TEST_F(RMViewTest, SortingFollowsTheColumnsNameAndType) {
    struct Case {
        const char* name;
        std::string view;
        CVGColumn column;
        std::vector<CViewCell> cells;  // row ids 1, 2, 3, ...
        std::string ascending;
        std::string descending;
    };
    // Both columns have the text type and differ only in their key. By "lgHeader_No" the texts
    // sort by number, so "9" comes before "10"; other text columns, "lgHeader_Points" among them,
    // compare as text, which puts "10.5" before "9.75".
    const CVGColumn number{kColumnText, "No", "lgHeader_No", 40, 1};
    const CVGColumn text{kColumnText, "Name", "lgHeader_Name", 40, 0};
    // Descending is the exact reverse of ascending, ties included: the equal 987s of rows 2 and 4
    // stand as 2 4 and then as 4 2. The gap column alone keeps the order of arrival both ways. NaN
    // counts above every number and a missing time after a real one. The 21-digit number does not
    // fit into 64 bits and must still sort above 99. "_x" goes before "ABC", as it does when
    // letters are compared in lower case.
    const Case cases[] = {
        {"digit numbers", "v", number, {Txt("10"), Txt("12A"), Txt("9"), Txt("12")}, "3 1 2 4", "4 2 1 3"},
        {"points",
         "v",
         {kColumnText, "P", "lgHeader_Points", 40, 1},
         {Txt("9.75"), Txt("10.5")},
         "2 1",
         "1 2"},
        {"long digit numbers",
         "v",
         number,
         {Txt("123456789012345678901"), Txt("99"), Txt("")},
         "3 2 1",
         "1 2 3"},
        {"text ignores case", "v", text, {Txt("b"), Txt("ABC"), Txt("abc"), Txt("_x")}, "4 2 3 1", "1 3 2 4"},
        {"unsigned", "v", {kColumnDWord, "D", "lgHeader_D", 1, 1}, {DW(0x80000000), DW(1)}, "2 1", "1 2"},
        {"signed", "v", {kColumnInteger, "I", "lgHeader_I", 1, 1}, {Int(-1), Int(1)}, "1 2", "2 1"},
        {"double with NaN",
         "v",
         {kColumnDouble, "F", "lgHeader_F", 1, 1},
         {Dbl(NAN), Dbl(2.5), Dbl(-1)},
         "3 2 1",
         "1 2 3"},
        {"time", "v", {kColumnTime, "T", "lgHeader_T", 1, 1}, {Tm(QRVTIME_NONE), Tm(5)}, "2 1", "1 2"},
        {"gaps never",
         "v",
         {kColumnDifference, "G", "lgHeader_Gap", 1, 1},
         {Tm(9, 5), Tm(1, 5)},
         "1 2",
         "1 2"},
        {"transponders",
         "v",
         {kColumnTransponders, "X", "lgHeader_Tx", 1, 1},
         {Tx({1234567}), Tx({987}), Tx({StringToTransponder("FCF-00017")}), Tx({987}), Tx({})},
         "5 2 4 1 3",
         "3 1 4 2 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Row> rows;
        for (size_t i = 0; i < c.cells.size(); ++i)
            rows.push_back({static_cast<DWORD>(i + 1), 0, {c.cells[i]}});
        // Private views, detached at the end of each round, keep the sort setting of one case away
        // from the next.
        CRMView* view = Live(c.view, {c.column}, rows, 1);
        view->SetSortColumn(c.column.GetKey(), 1);
        EXPECT_EQ(Shown(*view), c.ascending);
        view->SetSortColumn(c.column.GetKey(), 0);
        EXPECT_EQ(Shown(*view), c.descending);
        EXPECT_EQ(view->GetSortColumnIndex(), 0);
        observer.Detach(view, 1);
    }
}

TEST_F(RMViewTest, EqualTextsOfResultsGoByPositionAndArrivingRowsAreSorted) {
    const std::vector<CVGColumn> columns = {{kColumnDWord, "Pos", "lgHeader_Pos", 1, 1},
                                            {kColumnText, "Class", "lgHeader_Class", 1, 0}};
    CRMView* view =
        Live("lgView_Results", columns,
             {{1, 0, {DW(3), Txt("open")}}, {2, 0, {DW(1), Txt("Open")}}, {3, 0, {DW(2), Txt("Cup")}}});
    view->SetSortColumn("lgHeader_Class", 1);
    // "Cup" comes first. "Open" and "open" are equal when case is ignored, so their positions
    // decide: row 2 at position 1 goes before row 1 at position 3. Row 4, added below at position
    // 2, lands between them.
    EXPECT_EQ(Shown(*view), "3 2 1");
    Rows(ViewMessage::kRowsAdd, view, {{4, 0, {DW(2), Txt("OPEN")}}});
    EXPECT_EQ(Shown(*view), "3 2 4 1");
    // Changed rows: one that keeps its place, then one that moves to the front and back.
    Rows(ViewMessage::kRowsModify, view, {{4, 0, {DW(2), Txt("Open")}}});
    EXPECT_EQ(Shown(*view), "3 2 4 1");
    Rows(ViewMessage::kRowsModify, view, {{1, 0, {DW(3), Txt("Ace")}}});
    EXPECT_EQ(Shown(*view), "1 3 2 4");
    Rows(ViewMessage::kRowsModify, view, {{1, 0, {DW(3), Txt("open")}}});
    EXPECT_EQ(Shown(*view), "3 2 4 1");
    view->SetSortColumn("lgHeader_Missing", 1);
    // By class or by position this row would go to the front. It stays at the end, because the
    // sort now names a column the view does not have, and the rows already there keep their order.
    Rows(ViewMessage::kRowsAdd, view, {{5, 0, {DW(1), Txt("A")}}});
    EXPECT_EQ(Shown(*view), "3 2 4 1 5") << "no such column: no sorting";
}

// A live view puts only a message's rows back at their places: after every message of a long run
// of small changes its rows stand as a whole sort of the same rows puts them (a second view, given
// the same messages, sorted whole after each).
// Checks at every after-call of an add or modify message what the view says of the shown
// positions that changed: ranges in order inside the shown rows, and outside them the same row
// at the same position as before the message, not one of the message's rows.
class PlacesCheck : public CRMViewObserver {
public:
    void OnNotifyDataBefore(ENotifyKind, CRMView* view) override {
        // Taken in the before-call, the last moment at which the view still shows the old order.
        // The pointers are only compared later, not followed, so a row that has since been
        // destroyed does no harm here.
        before.assign(view->GetRows().begin(), view->GetRows().end());
    }
    void OnNotifyData(ENotifyKind kind, CRMView* view) override {
        if (kind != ENotifyKind::Add && kind != ENotifyKind::Modify)
            return;
        const auto* places = view->GetChangedPlaces();
        // Null means that the view cannot say which places changed, and an observer must then take
        // all of them as changed. That is a valid answer, so it is counted and not reported as a
        // failure; the tests check the counts at their end.
        if (places == nullptr) {
            ++unknown;
            return;
        }
        ++known;
        const std::vector<CRMViewRow*>& rows = view->GetRows();
        std::vector<bool> inside(rows.size(), false);
        size_t end = 0;
        for (const auto& [first, last] : *places) {
            // A range runs from first up to but not including last. Ranges may touch but not
            // overlap and may not be empty: 0-2 followed by 2-3 passes, 0-2 followed by 1-3 fails.
            if (first < end || first >= last || last > rows.size()) {
                failures.push_back("ranges out of order or outside the rows");
                return;
            }
            end = last;
            for (size_t i = first; i < last; ++i)
                inside[i] = true;
        }
        const auto& changed = view->GetChangedRows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (inside[i])
                continue;
            // When the list has grown, the positions past its old end have nothing to compare with
            // and must lie inside a range. A changed row that kept its place must lie inside one
            // too, since an observer that redraws only the ranges would go on showing its old
            // cells.
            if (i >= before.size() || rows[i] != before[i])
                failures.push_back("position " + std::to_string(i) +
                                   " holds another row, outside the ranges");
            else if (std::find(changed.begin(), changed.end(), rows[i]) != changed.end())
                failures.push_back("changed row " + std::to_string(rows[i]->GetRowID()) +
                                   " outside the ranges");
        }
    }
    std::vector<const CRMViewRow*> before;
    std::vector<std::string> failures;
    int known = 0;
    int unknown = 0;
};

TEST_F(RMViewTest, RowsOfEachMessageGoWhereAWholeSortPutsThem) {
    const std::vector<CVGColumn> columns = {{kColumnDWord, "Pos", "lgHeader_Pos", 1, 1},
                                            {kColumnText, "Name", "lgHeader_Name", 1, 0},
                                            {kColumnTime, "Total", "lgHeader_TotalTm", 1, 1},
                                            {kColumnDouble, "Speed", "lgHeader_AvgSpeed", 1, 1}};
    const struct {
        const char* name;
        const char* column;
        int ascending;
        // Every how many messages one changes a third of the rows (0 never), which a whole sort
        // takes; with group header rows.
        int large;
        int groupRows;
    } cases[] = {
        {"by number", "lgHeader_Pos", 1, 0, 0},
        {"by text, equal texts by position, descending", "lgHeader_Name", 0, 0, 0},
        {"by time, large messages between", "lgHeader_TotalTm", 1, 7, 0},
        {"by number, descending, large messages between", "lgHeader_Pos", 0, 5, 0},
        {"by double, with group header rows", "lgHeader_AvgSpeed", 1, 0, 1},
    };
    const std::map<DWORD, std::string> titles = {{1, "One"}, {2, "Two"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With a fixed seed a failing message number can be reached again. The raw generator
        // output is taken modulo the bound because the standard fixes that sequence, while the
        // numbers of its distribution classes may differ between libraries.
        std::mt19937 random(7);
        auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
        // Few distinct values, so that many rows tie and go by their second key and their id.
        auto row = [&](DWORD id) {
            // One time in thirty is missing, so QRVTIME_NONE takes part in the sorting as well.
            // Positions come from 40 values and names from 4, for 300 rows.
            const int time = pick(30);
            return Row{
                id,
                c.groupRows != 0 ? static_cast<DWORD>(1 + pick(2)) : 0,
                {DW(static_cast<DWORD>(pick(40))), Txt(std::string(1, static_cast<char>('a' + pick(4)))),
                 Tm(time == 0 ? QRVTIME_NONE : INT64{time} * 1000000), Dbl(pick(5) * 0.5)}};
        };
        std::vector<Row> rows;
        for (DWORD id = 1; id <= 300; ++id)
            rows.push_back(row(id));
        // The conditional yields a temporary map, whose life the const reference extends to the
        // end of this round.
        const std::map<DWORD, std::string>& groups =
            c.groupRows != 0 ? titles : std::map<DWORD, std::string>{};
        // Both views get the same name, rows and messages but are private, so each has its own
        // rows and sort state. Only the first is watched by the places check; the second is the
        // yardstick and is sorted anew after every message.
        CRMView* live = Live("lgView_Results", columns, rows, 1, c.groupRows, groups);
        CRMView* whole = Live("lgView_Results", columns, rows, 1, c.groupRows, groups);
        PlacesCheck places;
        places.Attach(live);
        live->SetSortColumn(c.column, c.ascending);
        whole->SetSortColumn(c.column, c.ascending);
        DWORD nextId = 301;
        for (int message = 0; message < 400; ++message) {
            std::vector<Row> changed;
            WORD code = ViewMessage::kRowsModify;
            switch (pick(8)) {
                case 0:
                    code = ViewMessage::kRowsAdd;
                    // One id is new. The other comes from the first 300: if still held, it is read
                    // again in place, and if an earlier message removed it, it comes back as an
                    // added row.
                    changed = {row(nextId++), row(static_cast<DWORD>(1 + pick(300)))};
                    break;
                case 1:
                    code = ViewMessage::kRowsRemove;
                    changed = {row(static_cast<DWORD>(1 + pick(static_cast<int>(nextId) - 1)))};
                    break;
                default: {
                    // The ids are drawn independently, so one message can name a row twice or name
                    // one that is no longer held. A large message comes only if this branch is
                    // drawn on a multiple of the case's number: with 7, on messages 0, 7, 14 and
                    // so on.
                    const int count = c.large != 0 && message % c.large == 0 ? 100 : 1 + pick(12);
                    for (int i = count; i > 0; --i)
                        changed.push_back(row(static_cast<DWORD>(1 + pick(static_cast<int>(nextId) - 1))));
                }
            }
            Rows(code, live, changed, groups);
            Rows(code, whole, changed, groups);
            // Setting the same sort column again sorts the whole view. The first view must not get
            // this call, or it would no longer show how single rows are put in their places.
            whole->SetSortColumn(c.column, c.ascending);
            ASSERT_EQ(Shown(*live), Shown(*whole)) << "message " << message;
            ASSERT_EQ(places.failures, std::vector<std::string>()) << "message " << message;
        }
        EXPECT_GT(live->GetRowCount(), 300);
        if (c.groupRows == 0)
            EXPECT_GT(places.known, 200) << "the changed places are known for most messages";
        else
            EXPECT_EQ(places.known, 0) << "the header rows are made anew with every message";
        places.Detach(live, 1);
        observer.Detach(live, 1);
        observer.Detach(whole, 1);
    }
}

// With a filter the shown rows change by it too: the places said are still the ones that changed.
TEST_F(RMViewTest, AFilteredViewTellsTheChangedPlacesOnlyWhenItKnowsThem) {
    const std::vector<CVGColumn> columns = {{kColumnDWord, "Pos", "lgHeader_Pos", 1, 1},
                                            {kColumnText, "Class", "lgHeader_Class", 1, 0}};
    std::mt19937 random(11);
    auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    auto row = [&](DWORD id) {
        // About one row in four is "Cup" and hidden by the filter below. A message can therefore
        // leave its rows shown or hidden as they were, or move one across.
        return Row{id, 0, {DW(static_cast<DWORD>(pick(100))), Txt(pick(4) == 0 ? "Cup" : "Open")}};
    };
    std::vector<Row> rows;
    for (DWORD id = 1; id <= 200; ++id)
        rows.push_back(row(id));
    CRMView* view = Live("lgView_Results", columns, rows, 1);
    PlacesCheck places;
    places.Attach(view);
    view->SetSortColumn("lgHeader_Pos", 1);
    view->FilterOnCellValue({"lgHeader_Class"}, {"Open"}, 0, 0);
    for (int message = 0; message < 300; ++message) {
        std::vector<Row> changed;
        for (int i = 1 + pick(6); i > 0; --i)
            changed.push_back(row(static_cast<DWORD>(1 + pick(200))));
        Rows(ViewMessage::kRowsModify, view, changed);
        ASSERT_EQ(places.failures, std::vector<std::string>()) << "message " << message;
        // The filter is applied again to the rows a modify message touches: a row turned to "Cup"
        // must have left by now, with no further call to FilterOnCellValue.
        for (const CRMViewRow* shown : view->GetRows())
            ASSERT_EQ(view->CellFind(shown, "lgHeader_Class")->GetText(), "Open");
    }
    // Both counts must be above zero, otherwise the run would have met only one of the two
    // situations and shown nothing about the other.
    EXPECT_GT(places.known, 0) << "messages whose rows stay shown or hidden";
    EXPECT_GT(places.unknown, 0) << "messages that show or hide a row";
    places.Detach(view, 1);
}

// ---- groups ----------------------------------------------------------------------------------------

TEST_F(RMViewTest, GroupHeaderRowsStandBeforeRunsOfTitledGroups) {
    struct Case {
        const char* name;
        std::map<DWORD, std::string> groups;
        std::vector<DWORD> rowGroups;
        std::string shown;
    };
    // A header pair appears where a titled group begins. In the second case row 2 belongs to group
    // 7, which has no title, so it gets none and stays below the heading of group 3; row 3, again
    // of group 3, does not repeat the heading.
    const Case cases[] = {
        {"two titles", {{3, "Three"}, {5, "Five"}}, {3, 3, 5}, "S H3 1 2 S H5 3"},
        {"one title", {{3, "Three"}}, {3, 7, 3}, "S H3 1 2 3"},
        {"no titles", {}, {3, 5}, "1 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Row> rows;
        for (size_t i = 0; i < c.rowGroups.size(); ++i)
            rows.push_back(R(static_cast<DWORD>(i + 1), "r", QRVTIME_NONE, c.rowGroups[i]));
        CRMView* view = client.CreateView("lgView_Test", 1, CParameters(), 1);
        observer.Attach(view);
        Structure(view, kColumns);
        journal.clear();
        Rows(ViewMessage::kRowsAll, view, rows, c.groups);
        EXPECT_EQ(Shown(*view), c.shown);
        EXPECT_EQ(view->GroupFind(3), c.groups.empty() ? "" : "Three");
        // GetRows includes the header rows and GetRowCount does not. The first case shows seven
        // rows, three of them data, and the difference of four is two for each of the two titles.
        EXPECT_EQ(view->GetRows().size() - view->GetRowCount(), 2 * c.groups.size());
        observer.Detach(view, 1);
    }

    // Without the flag only the titles are kept; fewer titles give header rows up at the end of
    // the next modify message.
    CRMView* plain = Live("lgView_Test", kColumns, {R(1, "a", QRVTIME_NONE, 3)}, 0, 0, {{3, "Three"}});
    EXPECT_EQ(Shown(*plain), "1");
    EXPECT_EQ(plain->GroupFind(3), "Three");
    EXPECT_EQ(plain->GroupFind(4), "");
    CRMView* grouped = Live("lgView_Test", kColumns, {R(1, "a", 0, 3), R(2, "b", 0, 5), R(3, "c", 0, 7)}, 1,
                            1, {{3, "3"}, {5, "5"}, {7, "7"}});
    EXPECT_EQ(Shown(*grouped), "S H3 1 S H5 2 S H7 3");
    // The message brings a single title, so the headings of groups 5 and 7 disappear and their
    // rows 2 and 3 now stand below H3. The after-call names the added row and two header rows.
    Rows(ViewMessage::kRowsAdd, grouped, {R(4, "d", 0, 3)}, {{3, "3"}});
    EXPECT_EQ(Shown(*grouped), "S H3 1 2 3 4");
    EXPECT_EQ(journal, (Journal{"o before 1", "o after 1 4 h h"}));
    journal.clear();
    Rows(ViewMessage::kRowsModify, grouped, {R(4, "e", 0, 3)}, {{3, "3"}});
    // The four header rows of the two lost titles are reported as removed only now, in an
    // after-call of kind 3 without a before-call. An observer that keeps header row pointers must
    // be ready for that during a modify message.
    EXPECT_EQ(journal, (Journal{"o before 2", "o after 2 4 h h", "o after 3 h h h h"}));
    // The header rows take no part in the sorting: they stay in front, and the data rows run from
    // "e" down to "a".
    grouped->SetSortColumn("lgHeader_Name", 0);
    EXPECT_EQ(Shown(*grouped), "S H3 4 3 2 1");
}

// ---- filters -----------------------------------------------------------------------------------------

TEST_F(RMViewTest, FiltersShowRowsByCellTexts) {
    const std::vector<CVGColumn> columns = {{kColumnText, "Name", "lgHeader_Name", 1, 0},
                                            {kColumnText, "Class", "lgHeader_Class", 1, 0}};
    const std::vector<Row> rows = {{1, 0, {Txt("xaby"), Txt("Open")}},
                                   {2, 0, {Txt("AB"), Txt("Cup")}},
                                   {3, 0, {Txt("aB"), Txt("Open")}},
                                   {4, 0, {Txt("ab"), Txt("Cup")}},
                                   {5, 0, {Txt("cd"), Txt("Open")}}};
    struct Case {
        const char* name;
        std::vector<std::string> names;
        std::vector<std::string> values;
        int mode;
        int substring;
        std::string shown;
    };
    // The modes are 0 for all conditions met, 1 for any met, 2 for any not met and 3 for none met.
    // Substring matching ignores case, so "ab" finds rows 1 to 4, while exact matching finds row 4
    // alone. A condition on an unknown column is dropped; with none left, modes 1 and 2 show no
    // row and modes 0 and 3 show all. An unknown mode shows every row.
    const Case cases[] = {
        {"any by substring", {"lgHeader_Name"}, {"ab"}, 1, 1, "1 2 3 4"},
        {"any exactly", {"lgHeader_Name"}, {"ab"}, 1, 0, "4"},
        {"any differs", {"lgHeader_Name"}, {"AB"}, 2, 1, "5"},
        {"all equal", {"lgHeader_Name", "lgHeader_Class"}, {"ab", "Cup"}, 0, 0, "4"},
        {"none equal", {"lgHeader_Name", "lgHeader_Class"}, {"ab", "Cup"}, 3, 0, "1 3 5"},
        {"any without condition", {"lgHeader_None"}, {"x"}, 1, 0, ""},
        {"differs without condition", {}, {}, 2, 0, ""},
        {"all without condition", {}, {}, 0, 0, "1 2 3 4 5"},
        {"none without condition", {"lgHeader_None"}, {"x"}, 3, 0, "1 2 3 4 5"},
        {"other mode", {"lgHeader_Name"}, {"x"}, 7, 0, "1 2 3 4 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRMView* view = Live("lgView_Test", columns, rows, 1);
        view->FilterOnCellValue(c.names, c.values, c.mode, c.substring);
        EXPECT_EQ(Shown(*view), c.shown);
        observer.Detach(view, 1);
    }

    // A row that fails leaves; passing again it is appended after the sorted rows. A reset shows
    // every row sorted; a shared view is never filtered.
    CRMView* view = Live("lgView_Test", columns, rows, 1);
    // Sorting and filter work together: of the "Open" rows 1, 3 and 5, named "xaby", "aB" and
    // "cd", the view shows 3 5 1.
    view->SetSortColumn("lgHeader_Name", 1);
    view->FilterOnCellValue({"lgHeader_Class"}, {"Open"}, 0, 0);
    EXPECT_EQ(Shown(*view), "3 5 1");
    Rows(ViewMessage::kRowsModify, view, {{3, 0, {Txt("aB"), Txt("Cup")}}});
    EXPECT_EQ(Shown(*view), "5 1");
    Rows(ViewMessage::kRowsModify, view, {{3, 0, {Txt("zz"), Txt("Open")}}});
    EXPECT_EQ(Shown(*view), "5 1 3");
    // Row 5 is shown and row 2 is hidden by the filter. Both are removed from the view, and both
    // are named in the after-call, so observers can hear of rows they did not see among the shown
    // ones.
    Rows(ViewMessage::kRowsRemove, view, {{5, 0, {Txt("cd"), Txt("Open")}}, {2, 0, {Txt("AB"), Txt("Cup")}}});
    EXPECT_EQ(Shown(*view), "1 3");
    EXPECT_EQ(journal.back(), "o after 3 5 2") << "a hidden row is removed too";
    view->ResetFilter();
    EXPECT_EQ(Shown(*view), "4 1 3");
    CRMView* shared = Live("lgView_Test", columns, rows, 0);
    // The private flag is 0 here, so the call has no effect and the view does not report an active
    // filter either.
    shared->FilterOnCellValue({"lgHeader_Class"}, {"Open"}, 0, 0);
    EXPECT_EQ(Shown(*shared), "1 2 3 4 5");
    EXPECT_EQ(shared->IsFilterActive(), 0);
}

// ---- the rows by id ------------------------------------------------------------------------------------

// The index against an ordered map through a long run of sets, replacements and erasures, with ids
// from a small range (many meet in the same slots and follow each other there) and from the whole
// range; a row erased is never found again, and every other still is.
TEST(RMRowIndexTest, FindsEveryRowSetUntilItIsErased) {
    // The bound itself can be drawn, so the smallest range gives 65 ids, from 0 to 64, which come
    // up again and again in 20000 steps. The largest covers every DWORD value.
    for (const DWORD range : {DWORD{64}, DWORD{5000}, DWORD{0xFFFFFFFF}}) {
        SCOPED_TRACE(range);
        std::mt19937 random(3);
        // Sixteen rows serve for all ids, so a row is set under ids other than its own and under
        // several at once. The index has to answer by the id given to Set, not by the one the row
        // carries.
        std::vector<std::unique_ptr<CRMViewRow>> rows;
        for (int i = 0; i < 16; ++i)
            rows.push_back(std::make_unique<CRMViewRow>(static_cast<DWORD>(i)));
        CRMRowIndex index;
        std::map<DWORD, CRMViewRow*> expected;
        std::vector<DWORD> used;  // every id set once, in the order first set
        std::set<DWORD> seen;
        for (int step = 0; step < 20000; ++step) {
            const bool again = !used.empty() && random() % 2 == 0;
            // The sum is made in 64 bits: with the largest range, 0xFFFFFFFF + 1 would wrap to 0
            // in a DWORD and the remainder would divide by zero. Half of the steps take an id set
            // earlier, since in the large range a random one would hardly ever come up twice.
            const DWORD id = again ? used[random() % used.size()]
                                   : static_cast<DWORD>(random() % (static_cast<uint64_t>(range) + 1));
            // About one step in three erases, and the id may be one that is not held or was never
            // set. That must change nothing, which the comparison of the counts would show.
            if (random() % 3 == 0) {
                index.Erase(id);
                expected.erase(id);
            } else {
                CRMViewRow* row = rows[random() % rows.size()].get();
                index.Set(id, row);
                expected[id] = row;
                if (seen.insert(id).second)
                    used.push_back(id);
            }
            // The check looks up every id set so far, including erased ones, which must give null.
            // With at most 65 ids it can run after every step; for the larger ranges it runs on
            // every 97th, as the list of ids grows long.
            if (step % 97 == 0 || range == 64) {
                ASSERT_EQ(index.GetCount(), expected.size()) << "step " << step;
                for (DWORD known : used) {
                    const auto found = expected.find(known);
                    ASSERT_EQ(index.Find(known), found == expected.end() ? nullptr : found->second)
                        << "step " << step << ", id " << known;
                }
            }
        }
        index.Clear();
        EXPECT_EQ(index.Find(used.front()), nullptr);
    }
}

}  // namespace rmview_test
