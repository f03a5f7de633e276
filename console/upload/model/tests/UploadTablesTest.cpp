// The run row and its tables over client views fed message by message, as the result manager
// sends them, through a real result-manager client whose kernel is a recording container: when a
// row is finished, what its cells hold (read back by the package's own decoder), and the view
// cells written one by one.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/RMView.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "console/upload/model/RunRow.h"
#include "console/upload/model/UploadCells.h"
#include "console/upload/model/UploadResultTable.h"
#include "console/upload/model/Uploadblock.h"
#include "console/upload/model/tests/UploadTestSupport.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/DataCodes.h"
#include "datamodel/RunFlags.h"
#include "datamodel/ViewWire.h"
#include "datamodel/tests/FakeModule.h"
#include "kernel/QRVException.h"

namespace uploadtables_test {

using clienttest::DataSet;
using clienttest::DataSetFields;
using clienttest::ViewNames;
using datatest::kRunID;
using viewfeed::Column;
using viewfeed::Int;
using viewfeed::Number;
using viewfeed::Real;
using viewfeed::Row;

// A date travels as a plain DWORD, so the cell is built as a number and only its type tag changes.
// The tag has to agree with a kColumnDate column for the value to be treated as a date and not as
// a count.
CViewCell Date(DWORD value) {
    CViewCell cell = Number(value);
    cell.type = kColumnDate;
    return cell;
}
// An empty list is valid input: row 12 has none and still gets a TableTransponder in the expected
// tree, with two columns and no rows.
CViewCell Transponders(std::vector<DWORD> numbers) {
    CViewCell cell;
    cell.type = kColumnTransponders;
    cell.transponders = std::move(numbers);
    return cell;
}
// Differences use the signed 64-bit payload of a time under another type, so negative values such
// as the class difference -7 of competitor 12 pass through unchanged.
CViewCell Diff(INT64 value) {
    return viewfeed::Time(value, kColumnDifference);
}

// A competitor of the run with its state and corrections.
Bytes Competitor(DWORD id, BYTE state, INT64 best = 0, INT64 total = 0, int laps = 0) {
    // The bytes come from the competitor class's own serialisation, so these tests hold no second
    // copy of the record's layout. The defaults of 0 stand for a competitor without penalties; a
    // negative lap correction, such as -1 for competitor 11, takes laps away.
    CModifyCompetitor competitor;
    competitor.SetID(id);
    competitor.SetNumber(std::to_string(id));
    competitor.SetStatus(state);
    competitor.SetBestLapTimeCorrection(best);
    competitor.SetTotalTimeCorrection(total);
    competitor.SetLapsCorrection(laps);
    return clienttest::Written([&](CKXBuffer& b) { competitor.CompetitorToMessage(b); });
}

// The results view of ten columns, every type; rows sent out of position order.
const std::vector<CVGColumn> kResultColumns = {
    Column(kColumnDWord, "lgHeader_Pos"),
    Column(kColumnText, "lgHeader_No"),
    Column(kColumnText, "Team"),
    Column(kColumnTransponders, "lgHeader_Transponder"),
    Column(kColumnInteger, "lgHeader_Laps"),
    Column(kColumnTime, "lgHeader_TotalTm"),
    Column(kColumnDifference, "lgHeader_Diff"),
    Column(kColumnDifference, "lgHeader_Gap"),
    Column(kColumnDouble, "lgHeader_Speed"),
    Column(kColumnDate, "lgHeader_Date"),
};
Row ResultRow(DWORD id, DWORD position, const std::string& team, std::vector<DWORD> transponders,
              DWORD group) {
    // The cells must stay in the order of kResultColumns, since nothing but their position ties
    // them to a column. Several derive from the position so that a mixed-up row shows at once:
    // position 1 gives 4 - 1 = 3 laps, a total time of 90000001 and a difference of 1000, position
    // 3 gives 1 lap, 90000003 and 3000.
    return {id,
            {Number(position), viewfeed::Text(std::to_string(id)), viewfeed::Text(team),
             Transponders(std::move(transponders)), Int(4 - static_cast<int>(position)),
             viewfeed::Time(90000000 + position), Diff(position * 1000), Diff(500), Real(101.25),
             Date(1766016000)},
            group};
}
// The last argument is the row's group. Only row 12 is in group 0, which Give labels "Not
// classified"; in the expected tree it is the row with Qualified = 0, and that label is the run's
// NotQualifiedText.
const std::vector<Row> kResultRows = {
    ResultRow(12, 3, "Blue", {}, 0),
    ResultRow(11, 1, "Red", {1000, 3000}, 1),
    ResultRow(13, 2, "", {2000}, 1),
};

// These rows are matched to the results by row id, not by place: id 12 is second here but third in
// the results, and its -7 and 8 must land in that third row as DiffClass and GapClass.
const std::vector<CVGColumn> kClassColumns = {Column(kColumnDWord, "lgHeader_Pos"),
                                              Column(kColumnDifference, "lgHeader_Diff"),
                                              Column(kColumnDifference, "lgHeader_Gap")};
// Competitor 13 is in no class.
const std::vector<Row> kClassRows = {{11, {Number(1), Diff(0), Diff(0)}, 3},
                                     {12, {Number(2), Diff(-7), Diff(8)}, 3}};

// The result id says whose lap a row is. It is used to sort laps into the competitors' nested
// tables and is not written itself, so each LapsTable has only the Lap and Laptime columns.
const std::vector<CVGColumn> kLapColumns = {Column(kColumnDWord, "lgHeader_ResultID"),
                                            Column(kColumnInteger, "lgHeader_Lap"),
                                            Column(kColumnTime, "lgHeader_Laptime")};
// The laps of 11 are split by one of 12, so collecting them has to go through the whole view and
// not stop at the first foreign row. Lap 104 belongs to 13, which is not a competitor of the run,
// and the expected tree therefore leaves that row's LapsTable empty.
const std::vector<Row> kLapRows = {{101, {Number(11), Int(1), viewfeed::Time(30000000)}},
                                   {102, {Number(12), Int(1), viewfeed::Time(31000000)}},
                                   {103, {Number(11), Int(2), viewfeed::Time(29500000)}},
                                   {104, {Number(13), Int(1), viewfeed::Time(32000000)}}};

// Each "Res" column holds result ids that are replaced by positions on writing, while the "KS"
// column beside it is copied. The two kinds share one cell type, so only the column's name can
// tell them apart.
const std::vector<CVGColumn> kChartColumns = {Column(kColumnDWord, "lgHeader_Lap"),
                                              Column(kColumnDWord, "Res1"), Column(kColumnDWord, "KS1"),
                                              Column(kColumnDWord, "Res2"), Column(kColumnDWord, "KS2")};
// Ids 11, 12 and 13 turn into positions 1, 3 and 2. The value 0xFFFFFFFF appears under both kinds
// of column on purpose of contrast: under Res2 it becomes 65535, under KS2 it stays 4294967295.
const std::vector<Row> kChartRows = {
    {0, {Number(1), Number(11), Number(0x10), Number(12), Number(0)}},
    {1, {Number(2), Number(13), Number(0), Number(0xFFFFFFFF), Number(0xFFFFFFFF)}}};

// The run row's owner: how often, and with which row, it was told.
class Owner : public CRunRowObserver {
public:
    // The block's bytes are copied during the call itself, because a look at the row afterwards
    // could not show whether the block was ready before the owner was told. Without a block the
    // copy is empty, so a wrong order ends in a failed comparison and not in a null access.
    void RunRowFinished(CRunRow* row) override {
        ++calls;
        last = row;
        bytesWhenTold = row->GetDataBlock() != nullptr ? row->GetDataBlock()->GetBytes() : Bytes();
    }
    int calls = 0;
    // Compared by address only; the row belongs to the test.
    CRunRow* last = nullptr;
    Bytes bytesWhenTold;
};

// Attached to a view, this gives it an observer besides the code under test. It ignores the data,
// so it cannot influence when a row is finished.
class Watcher : public CRMViewObserver {
public:
    void OnNotifyData(ENotifyKind, CRMView*) override {}
};

class UploadTablesTest : public ::testing::Test {
protected:
    // POSIX counts offsets west of UTC as positive, so "UTC-2" lies two hours ahead of it, and
    // with no daylight rule in the string the shift is constant. A local time of 0 thus becomes
    // 7200 in the expected tree, and 5000 becomes 12200.
    void SetUp() override {
        // Two hours east of UTC, all year: the package sends local times 7200 s later.
        const char* zone = std::getenv("TZ");
        // The text is copied because the pointer from getenv may no longer be valid after setenv.
        // An empty optional records that the variable was not set at all, which differs from being
        // set to an empty string.
        m_savedZone = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
        ::setenv("TZ", "UTC-2", 1);
        ::tzset();
    }
    // The zone belongs to the whole process, so it has to be put back for tests that run later.
    // The tzset call is needed in both branches, as changing the variable alone does not make the
    // C library reread it on every conversion.
    void TearDown() override {
        if (m_savedZone)
            ::setenv("TZ", m_savedZone->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

    // The client with the data set (its run of `runType` and `runFlags`) and the run's
    // competitors; competitor 13 of the views is none of them.
    void Load(BYTE runType = kRunTypeRace, WORD runFlags = 0) {
        // The messages build on each other: the module must be known before it connects, the data
        // set brings the run, and the competitors name that run by its id. A test may call this
        // more than once on the same client, as the sort type test does for each run type.
        DataSetFields fields;
        fields.runType = runType;
        fields.runFlags = runFlags;
        client.OnInitialize(1);
        client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
        FromServer(DataMessage::kConnect, Le32(0));
        FromServer(DataMessage::kGetAll, DataSet(fields));
        FromServer(ViewMessage::kViewsAll,
                   ViewNames({"lgView_Results", "lgView_LapTimes", "lgView_Lapchart"}));
        // The body is the run's id, the number of competitors and then the competitors, so the
        // count of 2 must change with the list. Competitor 11 carries all three corrections and 12
        // only the state 5.
        FromServer(
            DataMessage::kCompetitorsAdd,
            Concat({Le32(kRunID), Le32(2), Competitor(11, 0, 1500000, 5000000, -1), Competitor(12, 5)}));
        // Messages sent while loading are dropped, so later counts cover only what the test itself
        // causes.
        module.operations.sent.clear();
    }
    void FromServer(WORD code, const Bytes& body) {
        feed.Send(code, [&](CKXBuffer& b) { b.WriteBytes(body.data(), static_cast<DWORD>(body.size())); });
    }
    void Give(CRMView* view, const std::vector<CVGColumn>& columns, const std::vector<Row>& rows) {
        // A failed ASSERT leaves only this helper, not the test that called it. The structure has
        // to go out before the rows, since the rows' cells are read by its column types. An empty
        // row list is still a complete answer and counts as data.
        ASSERT_NE(view, nullptr);
        feed.Structure(view, columns);
        feed.Rows(ViewMessage::kRowsAll, view, rows, {{0, "Not classified"}, {1, ""}});
    }
    CRun* Run() { return client.RunFind(kRunID); }
    // The views a result table reads, each held by the watcher, with their data.
    CRMView* Held(const std::string& name, DWORD sortType, const std::vector<CVGColumn>& columns,
                  const std::vector<Row>& rows) {
        // This lets a table be tested on views handed to it directly, whereas a run row obtains
        // its four views itself.
        CParameters parameters("UniqueID", kRunID);
        parameters.Add("SortType", sortType);
        CRMView* view = client.CreateView(name, 1, parameters, 0);
        watcher.Attach(view);
        Give(view, columns, rows);
        return view;
    }
    // Detach messages the client sent since the last call.
    int DetachesSent() {
        // Only detach messages are counted, but the whole list is cleared, so a second call starts
        // from nothing. Calling it and ignoring the result serves to reset the count.
        int count = 0;
        for (const auto& message : module.operations.sent)
            count += message->GetCode() == ViewMessage::kViewDetach ? 1 : 0;
        module.operations.sent.clear();
        return count;
    }

    // The order of these members matters: the client keeps the module's address and the feed is
    // built on the client, so the module must be constructed first and destroyed last.
    FakeHostModule module;
    CRMComm client{&module};
    viewfeed::Feed feed{client};
    Watcher watcher;
    std::optional<std::string> m_savedZone;
};

// The row's 14 cells under the run table's declarations, as the decoder reads them.
std::string RowTree(const CUploadblock& cells) {
    // A row's block holds bare cells without column declarations, which the decoder could not read
    // alone. Placing them in a one-row table with the 14 declarations makes a complete block; the
    // number from opening the table is needed to close the same one.
    CUploadblock table;
    const DWORD number = uploadtest::OpenRunTable(table);
    table << cells;
    table.CloseTable(number);
    return uploadtest::RawTree(table);
}

TEST_F(UploadTablesTest, TheSortTypesFollowTheRunType) {
    struct Case {
        BYTE runType;
        const char* byPosition;
        const char* byClass;
    };
    // A race uses 0 for the order by position, the other run types tested use 1, and the class
    // order is 2 higher in each case. The two result views differ in this parameter, so they must
    // be separate objects. The row is prepared without an owner, which is allowed.
    for (const Case& c : {Case{kRunTypeRace, "0", "2"}, Case{0, "1", "3"}, Case{1, "1", "3"}}) {
        SCOPED_TRACE(static_cast<int>(c.runType));
        Load(c.runType);
        CRunRow row;
        row.PrepareRunRow(&client, Run(), nullptr);
        EXPECT_EQ(row.GetResultsView()->GetParameters().GetString("SortType"), c.byPosition);
        EXPECT_EQ(row.GetClassResultsView()->GetParameters().GetString("SortType"), c.byClass);
        EXPECT_NE(row.GetResultsView(), row.GetClassResultsView());
        EXPECT_EQ(row.GetLapchartView()->GetParameters().GetString("SpecialLapchart"), "1");
        EXPECT_EQ(row.GetLapTimesView()->GetName(), "lgView_LapTimes");
        row.DisconnectRow();
    }
}

TEST_F(UploadTablesTest, TheRowIsFinishedOnceAllFourViewsHaveDataAndKeepsThatSnapshot) {
    Load();
    // Another window already shows the run's lap times: the row shares that view, which has its
    // data at once.
    CRMView* shared = client.CreateView("lgView_LapTimes", 0, CParameters("UniqueID", kRunID), 0);
    watcher.Attach(shared);
    Give(shared, kLapColumns, kLapRows);

    Owner owner;
    CRunRow row;
    row.PrepareRunRow(&client, Run(), &owner);
    // Nothing more is fed to this view, so the row has to count it as ready from the data it
    // already holds. A row that waited for a notification from each view would stay unfinished
    // here.
    EXPECT_EQ(row.GetLapTimesView(), shared);
    Give(row.GetResultsView(), kResultColumns, kResultRows);
    Give(row.GetClassResultsView(), kClassColumns, kClassRows);
    // This view has the name of one of the row's views but other parameters. Its notification is
    // passed in by hand and must not be taken for the missing fourth one, so the row has to
    // compare views and not just count calls.
    CRMView* other = client.CreateView("lgView_Results", 1, CParameters(), 0);
    row.OnNotifyData(ENotifyKind::All, other);
    EXPECT_FALSE(row.IsFinished()) << "three of four views, and a view of no concern";
    EXPECT_EQ(owner.calls, 0);
    EXPECT_EQ(row.GetDataBlock(), nullptr);

    // The fourth view's data finishes the row inside this call, so the results can be checked
    // right after it.
    Give(row.GetLapchartView(), kChartColumns, kChartRows);
    EXPECT_TRUE(row.IsFinished());
    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(owner.last, &row);
    ASSERT_NE(row.GetDataBlock(), nullptr);
    EXPECT_EQ(owner.bytesWhenTold, row.GetDataBlock()->GetBytes())
        << "the block is ready when the owner hears";

    // Later data reaches neither the block nor the owner.
    feed.Modify(row.GetResultsView(), {ResultRow(11, 1, "Green", {}, 1)});
    feed.All(row.GetLapchartView(), {});
    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(row.GetDataBlock()->GetBytes(), owner.bytesWhenTold);

    // Written once into the run table, without moving its cursors.
    CUploadblock table;
    // The column types are of no importance, as this table is not decoded; only the cursor and the
    // size are looked at.
    table.OpenTable(CRunRow::kCellCount, 1);
    for (DWORD i = 0; i < CRunRow::kCellCount; ++i)
        table.AddColumn(0, "c");
    row.WriteData(table);
    EXPECT_EQ(table.GetColumnCursor(), 0u);
    // Writing uses up the row's block. That is why the second attempt must fail, and the unchanged
    // size further down shows that it fails before anything is appended.
    EXPECT_EQ(row.GetDataBlock(), nullptr);
    const DWORD size = table.GetSize();
    try {
        row.WriteData(table);
        ADD_FAILURE() << "written twice";
    } catch (CQRVException* exception) {
        // These exceptions are thrown as pointers, so whoever catches one must delete it. The
        // first trace entry names the function that refused.
        EXPECT_EQ(exception->GetTrace().front(), "CRunRow::WriteData()");
        delete exception;
    }
    EXPECT_EQ(table.GetSize(), size);
}

TEST_F(UploadTablesTest, TheRowsCellsAreTheRunAndItsViewsAsTables) {
    Load(kRunTypeRace, kRunFlagCountFirstPassing | kRunFlagRunning);
    CRunRow row;
    row.PrepareRunRow(&client, Run(), nullptr);
    Give(row.GetResultsView(), kResultColumns, kResultRows);
    Give(row.GetClassResultsView(), kClassColumns, kClassRows);
    Give(row.GetLapTimesView(), kLapColumns, kLapRows);
    Give(row.GetLapchartView(), kChartColumns, kChartRows);
    ASSERT_TRUE(row.IsFinished());

    // Rows in position order (11, 13, 12); competitor 13 is not in the run (active, no
    // penalties, no laps) nor in a class (no class difference and gap); 12 is disqualified (5).
    // Lap chart: result ids as positions, 65535 for none; "KS" cells as they are.
    // Times of day: the run's date 0 and the announcement's 5000 are local, two hours east. The
    // run's distance and time are the record's "none" values; every run the mirror reads counts
    // passings during a yellow flag.
    const std::string laps11 =
        "            table 2 columns 2 rows\n"
        "              column 3 Lap\n"
        "              column 6 Laptime\n"
        "              row 1\n"
        "                Lap = 1\n"
        "                Laptime = 30000000\n"
        "              row 2\n"
        "                Lap = 2\n"
        "                Laptime = 29500000\n";
    // The result table has the view's 10 columns and 8 more: Qualified in front, then the two
    // class columns, ExtraStatus, three penalties and LapsTable at the end. The numbers after
    // "column" are the package's own type codes, not the constants given to AddColumn: a text
    // column declared as 3 reads back as 5, a time declared as 4 as 6.
    const std::string expected =
        "table 14 columns 1 rows\n"
        "  column 2 RunID\n"
        "  column 5 RunName\n"
        "  column 2 RunDate\n"
        "  column 2 RunType\n"
        "  column 2 CountFirstPassing\n"
        "  column 2 CountDuringYellow\n"
        "  column 2 RaceDistance\n"
        "  column 6 RaceTime\n"
        "  column 5 NotQualifiedText\n"
        "  column 5 StartingGridHeader\n"
        "  column 5 StartingGridFooter\n"
        "  column 100 TableCompetitorResult\n"
        "  column 100 TableLapchart\n"
        "  column 100 TableAnnouncement\n"
        "  row 1\n"
        "    RunID = 1073741824\n"
        "    RunName = \"Race\"\n"
        "    RunDate = 7200\n"
        "    RunType = 2\n"
        "    CountFirstPassing = 1\n"
        "    CountDuringYellow = 1\n"
        "    RaceDistance = 65535\n"
        "    RaceTime = 9223372036854775807\n"
        "    NotQualifiedText = \"Not classified\"\n"
        "    StartingGridHeader = \"\"\n"
        "    StartingGridFooter = \"\"\n"
        "    TableCompetitorResult =\n"
        "      table 18 columns 3 rows\n"
        "        column 2 Qualified\n"
        "        column 2 Pos\n"
        "        column 5 No\n"
        "        column 5 Team\n"
        "        column 100 TableTransponder\n"
        "        column 3 Laps\n"
        "        column 6 TotalTm\n"
        "        column 12 Diff\n"
        "        column 12 Gap\n"
        "        column 4 Speed\n"
        "        column 7 Date\n"
        "        column 12 DiffClass\n"
        "        column 12 GapClass\n"
        "        column 2 ExtraStatus\n"
        "        column 6 PenaltyBestTm\n"
        "        column 6 PenaltyTotalTm\n"
        "        column 3 PenaltyLaps\n"
        "        column 100 LapsTable\n"
        "        row 1\n"
        "          Qualified = 1\n"
        "          Pos = 1\n"
        "          No = \"11\"\n"
        "          Team = \"Red\"\n"
        "          TableTransponder =\n"
        "            table 2 columns 2 rows\n"
        "              column 5 Transponder\n"
        "              column 5 ShortNumber\n"
        "              row 1\n"
        "                Transponder = \"1000\"\n"
        "                ShortNumber = \"12\"\n"
        "              row 2\n"
        "                Transponder = \"3000\"\n"
        "                ShortNumber = \"\"\n"
        "          Laps = 3\n"
        "          TotalTm = 90000001\n"
        "          Diff = 1000\n"
        "          Gap = 500\n"
        "          Speed = 101.25\n"
        "          Date = 1766016000\n"
        "          DiffClass = 0\n"
        "          GapClass = 0\n"
        "          ExtraStatus = 1\n"
        "          PenaltyBestTm = 1500000\n"
        "          PenaltyTotalTm = 5000000\n"
        "          PenaltyLaps = -1\n"
        "          LapsTable =\n" +
        laps11 +
        "        row 2\n"
        "          Qualified = 1\n"
        "          Pos = 2\n"
        "          No = \"13\"\n"
        "          Team = \"\"\n"
        "          TableTransponder =\n"
        "            table 2 columns 1 rows\n"
        "              column 5 Transponder\n"
        "              column 5 ShortNumber\n"
        "              row 1\n"
        "                Transponder = \"2000\"\n"
        "                ShortNumber = \"7\"\n"
        "          Laps = 2\n"
        "          TotalTm = 90000002\n"
        "          Diff = 2000\n"
        "          Gap = 500\n"
        "          Speed = 101.25\n"
        "          Date = 1766016000\n"
        "          DiffClass = 0\n"
        "          GapClass = 0\n"
        "          ExtraStatus = 1\n"
        "          PenaltyBestTm = 0\n"
        "          PenaltyTotalTm = 0\n"
        "          PenaltyLaps = 0\n"
        "          LapsTable =\n"
        "            table 2 columns 0 rows\n"
        "              column 3 Lap\n"
        "              column 6 Laptime\n"
        "        row 3\n"
        "          Qualified = 0\n"
        "          Pos = 3\n"
        "          No = \"12\"\n"
        "          Team = \"Blue\"\n"
        "          TableTransponder =\n"
        "            table 2 columns 0 rows\n"
        "              column 5 Transponder\n"
        "              column 5 ShortNumber\n"
        "          Laps = 1\n"
        "          TotalTm = 90000003\n"
        "          Diff = 3000\n"
        "          Gap = 500\n"
        "          Speed = 101.25\n"
        "          Date = 1766016000\n"
        "          DiffClass = -7\n"
        "          GapClass = 8\n"
        "          ExtraStatus = 4\n"
        "          PenaltyBestTm = 0\n"
        "          PenaltyTotalTm = 0\n"
        "          PenaltyLaps = 0\n"
        "          LapsTable =\n"
        "            table 2 columns 1 rows\n"
        "              column 3 Lap\n"
        "              column 6 Laptime\n"
        "              row 1\n"
        "                Lap = 1\n"
        "                Laptime = 31000000\n"
        "    TableLapchart =\n"
        "      table 5 columns 2 rows\n"
        "        column 2 Lap\n"
        "        column 2 Res1\n"
        "        column 2 KS1\n"
        "        column 2 Res2\n"
        "        column 2 KS2\n"
        "        row 1\n"
        "          Lap = 1\n"
        "          Res1 = 1\n"
        "          KS1 = 16\n"
        "          Res2 = 3\n"
        "          KS2 = 0\n"
        "        row 2\n"
        "          Lap = 2\n"
        "          Res1 = 2\n"
        "          KS1 = 0\n"
        "          Res2 = 65535\n"
        "          KS2 = 4294967295\n"
        "    TableAnnouncement =\n"
        "      table 4 columns 1 rows\n"
        "        column 2 AnnouncementID\n"
        "        column 5 Text\n"
        "        column 2 Priority\n"
        "        column 7 Timestamp\n"
        "        row 1\n"
        "          AnnouncementID = 1\n"
        "          Text = \"Penalty\"\n"
        "          Priority = 1\n"
        "          Timestamp = 12200\n";
    EXPECT_EQ(RowTree(*row.GetDataBlock()), expected);
}

TEST_F(UploadTablesTest, TablesWithoutRowsKeepTheirColumns) {
    Load();
    CRMView* results = Held("lgView_Results", 0, kResultColumns, {});
    CRMView* lapTimes = Held("lgView_LapTimes", 0, kLapColumns, kLapRows);
    CUploadResultTable table;
    table.ConnectResult(&client, Run(), results, nullptr, lapTimes);
    // The 8 added columns are there even though no class results view is given, so the table's
    // shape does not depend on that view.
    EXPECT_EQ(table.GetColumnCount(), kResultColumns.size() + 8);
    EXPECT_EQ(table.GetRowCount(), 0u);
    CUploadblock block;
    table.WriteData(block);
    // Nested transponder and lap tables are started per result row. With no rows there is just the
    // outer table, although the lap view has data, and it must be closed again.
    EXPECT_EQ(block.GetTableCount(), 1u);
    EXPECT_EQ(block.GetOpenTableCount(), 0u);

    CLapchartTable chart;
    // The chart needs the results view to turn result ids into positions.
    chart.PrepareLapchartTable(Run(), Held("lgView_Lapchart", 0, kChartColumns, {}), results);
    EXPECT_EQ(chart.GetColumnCount(), kChartColumns.size());
    EXPECT_EQ(chart.GetRowCount(), 0u);
}

TEST_F(UploadTablesTest, DisconnectingLetsEachViewGoOnce) {
    Load();
    CRunRow row;
    row.PrepareRunRow(&client, Run(), nullptr);
    // All four views get the same columns and no rows, since only the detaching is of interest
    // here.
    for (CRMView* view :
         {row.GetResultsView(), row.GetClassResultsView(), row.GetLapTimesView(), row.GetLapchartView()})
        Give(view, kLapColumns, {});
    DetachesSent();
    row.DisconnectRow();
    // One detach per view. The row then clears its pointers, which is what makes the second call
    // send nothing.
    EXPECT_EQ(DetachesSent(), 4);
    EXPECT_EQ(row.GetResultsView(), nullptr);
    EXPECT_EQ(row.GetLapchartView(), nullptr);
    row.DisconnectRow();
    EXPECT_EQ(DetachesSent(), 0);
}

TEST_F(UploadTablesTest, AViewTheClientDeletesIsForgotten) {
    Load();
    CRunRow row;
    row.PrepareRunRow(&client, Run(), nullptr);
    // Losing the connection makes the client delete its views while the row still refers to them.
    // The row must drop its pointers at that moment, or the disconnect below would work on deleted
    // objects.
    client.OnDisconnect();
    EXPECT_EQ(row.GetResultsView(), nullptr);
    EXPECT_EQ(row.GetLapTimesView(), nullptr);
    row.DisconnectRow();  // nothing left to detach
    EXPECT_FALSE(row.IsFinished());
}

TEST(UploadCellsTest, ColumnNamesLoseTheHeaderPrefixOnly) {
    // The prefix counts only at the very start and in this exact case. A name made of nothing else
    // becomes empty, and names without it, such as a user's "Team", stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"lgHeader_Pos", "Pos"},
        {"lgHeader_", ""},
        {"Team", "Team"},
        {"", ""},
        {"xlgHeader_Pos", "xlgHeader_Pos"},
        {"lgheader_Pos", "lgheader_Pos"},
    };
    for (const auto& [name, stripped] : cases)
        EXPECT_EQ(StripHeaderPrefix(name), stripped) << name;
}

TEST(UploadCellsTest, ExtraStatusFollowsTheCompetitorsState) {
    // The mapping is not monotonic: states 1 and 3 share status 3, 2 and 5 share 4, and 4 gives 2.
    // The tested values from 6 upwards, including the largest byte, give 5. Competitor 12 with
    // state 5 therefore shows ExtraStatus = 4 in the tree above.
    const std::pair<BYTE, DWORD> cases[] = {{0, 1}, {1, 3}, {2, 4}, {3, 3},  {4, 2},
                                            {5, 4}, {6, 5}, {9, 5}, {255, 5}};
    for (const auto& [state, status] : cases)
        EXPECT_EQ(CCompetitorResultTable::GetExtraStatus(state), status) << static_cast<int>(state);
}

TEST(UploadCellsTest, EachCellTypeIsWrittenByItsColumnsType) {
    struct Case {
        BYTE type;
        Bytes bytes;
    };
    // Every cell of a new view row: DWORD 0, int 0, 0.0, "", no time, no gap, dates 0, no
    // transponders (a table of two text columns and no rows).
    const Bytes none = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    // A column declaration in the block is a type byte, here 5 for text, followed by the name and
    // a closing NUL.
    auto named = [](const std::string& name) {
        return Concat({Bytes{5}, Bytes(name.begin(), name.end()), Bytes{0}});
    };
    const Bytes emptyList = Concat({Le32(2), Le32(0), named("Transponder"), named("ShortNumber")});
    // Numbers are little-endian and an empty text is its NUL alone. Types 4 and 5 have no zero
    // default: a missing time is the largest signed 64-bit value, the 9223372036854775807 seen as
    // RaceTime, so that it differs from a real time of 0.
    const Case cases[] = {
        {0, Le32(0)}, {1, Le32(0)}, {2, Bytes(8, 0)}, {3, Bytes{0}},  {4, none},
        {5, none},    {6, Le32(0)}, {7, Le32(0)},     {8, emptyList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const CColumn column(Column(c.type, "x"));
        const std::unique_ptr<CRMCell> cell = CRMCell::Create(c.type, nullptr);
        CUploadblock block;
        // The cell is written with no table open, so the block holds the value alone and can be
        // compared byte by byte. The column supplies the type; its name "x" does not appear in the
        // output.
        CellToDatablock(&column, cell.get(), block, nullptr);
        EXPECT_EQ(block.GetBytes(), c.bytes);
        EXPECT_EQ(block.GetOpenTableCount(), 0u);
    }
    // A type the package has no cell for, and a missing cell, are refused with nothing written.
    const CColumn odd(Column(9, "odd"));
    const std::unique_ptr<CRMCell> cell = CRMCell::Create(0, nullptr);
    // Both attempts share this block, so the single size check at the end covers them together.
    CUploadblock block;
    for (auto [column, given] : {std::pair<const CColumn*, const CRMCell*>{&odd, cell.get()},
                                 std::pair<const CColumn*, const CRMCell*>{&odd, nullptr}}) {
        try {
            CellToDatablock(column, given, block, nullptr);
            ADD_FAILURE() << "written";
        } catch (CQRVException* exception) {
            EXPECT_EQ(exception->GetTrace().front(), "CellToDatablock()");
            delete exception;
        }
    }
    EXPECT_EQ(block.GetSize(), 0u);
}

}  // namespace uploadtables_test
