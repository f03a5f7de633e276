// The information monitor on a result-manager client fed as the server would: $I, $F, $B, $E, $C,
// $A and $COMP, sent when their texts change, resent on a refresh, and the heartbeat.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/RMView.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "datamodel/DataCodes.h"
#include "datamodel/ViewWire.h"
#include "server/datafeed/KelsantInformation.h"
#include "server/datafeed/KelsantRaceQual.h"
#include "server/datafeed/KelsantRecord.h"
#include "server/datafeed/tests/KelsantTestSupport.h"

namespace kelsant_information_test {

using datatest::kRunID;
using kelsanttest::RecordingHost;
using viewfeed::Number;
using viewfeed::Row;
using viewfeed::Text;
using viewfeed::Time;
using Record = RecordingHost::Record;

// Times here count microseconds, so whole seconds are multiplied by this before they go into a
// cell or onto the clock.
constexpr INT64 kSecond = 1000000;
// 7 March 2005, 09:04:05 local time.
constexpr QRVTIME kNow = 1110186245LL * kSecond;
// Ten seconds behind the clock, so an expected text shows its source: 09:03:55 comes from the
// view's cell, 09:04:05 from the clock.
constexpr QRVTIME kTimeOfDay = kNow - 10 * kSecond;  // 09:03:55

// Number fills the value and the type is then replaced to match a signed column. A negative value
// travels as its unsigned bit pattern, so -1 laps to go becomes 0xFFFFFFFF in the cell.
CViewCell Integer(int value) {
    CViewCell cell = Number(static_cast<DWORD>(value));
    cell.type = kColumnInteger;
    return cell;
}
CViewCell Real(double value) {
    CViewCell cell;
    cell.type = kColumnDouble;
    cell.real = value;
    return cell;
}

// Cells are matched to these columns by position, so the order here and in RunInfoRow must change
// together.
const std::vector<CVGColumn> kRunInfoColumns = {
    {kColumnInteger, "", "lgHeader_LapsToGo", 0, 0}, {kColumnTime, "", "lgHeader_TimeToGo", 0, 0},
    {kColumnTime, "", "lgHeader_TimeOfDay", 0, 0},   {kColumnTime, "", "lgHeader_ElapsedTime", 0, 0},
    {kColumnDWord, "", "lgHeader_Flag", 0, 0},       {kColumnDWord, "", "lgHeader_FlagSpecial", 0, 0},
    {kColumnText, "", "lgHeader_Run", 0, 0},         {kColumnText, "", "lgHeader_Track", 0, 0},
    {kColumnDouble, "", "lgHeader_Length", 0, 0},
};

// The defaults describe one running state, and a test names just the fields it changes. As the
// monitor prints them, the missing time to go reads 00:00:00, 83 seconds elapsed read 00:01:23,
// and flag 1 reads Green.
struct RunInfo {
    int lapsToGo = 7;
    QRVTIME timeToGo = QRVTIME_NONE;
    QRVTIME timeOfDay = kTimeOfDay;
    QRVTIME elapsed = 83 * kSecond;
    DWORD flag = 1;
    DWORD flagSpecial = 0;
};

// The row id is fixed at 1, so a later Modify changes the same row instead of adding another. The
// three constant cells feed the $B and $E texts, which therefore stay the same while laps, times
// and flag vary.
Row RunInfoRow(const RunInfo& info) {
    return {1,
            {Integer(info.lapsToGo), Time(info.timeToGo), Time(info.timeOfDay), Time(info.elapsed),
             Number(info.flag), Number(info.flagSpecial), Text("Final"), Text("Oval"), Real(1234.5)}};
}

// No "lgHeader_CarAdditional1": an optional column the view may lack.
const std::vector<CVGColumn> kResultsColumns = {
    {kColumnText, "", "lgHeader_Car_RegNumber", 0, 0},    {kColumnText, "", "lgHeader_No", 0, 0},
    {kColumnText, "", "lgHeader_Car_Transponders", 0, 0}, {kColumnText, "", "lgHeader_First_Name", 0, 0},
    {kColumnText, "", "lgHeader_Last_Name", 0, 0},        {kColumnText, "", "lgHeader_Name", 0, 0},
    {kColumnText, "", "lgHeader_CarAdditional0", 0, 0},   {kColumnText, "", "lgHeader_Class", 0, 0},
    {kColumnDWord, "", "lgHeader_IsHidden", 0, 0},
};

// The id is the view's row id and is what ties a later Modify to an earlier Add. The default holds
// two transponders because $A is expected to carry just the first, 1234567.
struct Competitor {
    DWORD id = 0;
    std::string number = "";
    std::string first = "";
    std::string last = "";
    std::string name = "";
    std::string className = "Junior";
    DWORD hidden = 0;
    std::string transponders = "1234567, 2345678";
    std::string additional = "";
};

// The number fills both the registration and the number column, which is why the first two fields
// of $A and $COMP are equal in the expected texts.
Row ResultsRow(const Competitor& c) {
    return {c.id,
            {Text(c.number), Text(c.number), Text(c.transponders), Text(c.first), Text(c.last), Text(c.name),
             Text(c.additional), Text(c.className), Number(c.hidden)}};
}

class KelsantInformationTest : public ::testing::Test {
protected:
    // Brings the client to the state of a connected one: the result manager is announced first,
    // then its connect answer and the full data set arrive. No run is joined yet, so each test
    // chooses when OnConnect happens.
    void SetUp() override {
        using namespace clienttest;
        client.OnInitialize(0);
        client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
        server.Send(DataMessage::kConnect, [](CKXBuffer& b) { b << DWORD(0); });
        server.Send(DataMessage::kGetAll, [](CKXBuffer& b) {
            const Bytes all = DataSet();
            b.WriteBytes(all.data(), static_cast<DWORD>(all.size()));
        });
        // The lambda reads the member at each call, so a test moves the monitor's time by changing
        // `now`.
        information.SetClock([this] { return now; });
    }

    // Returns the first view with that name, or null. Two views can share a name once a second run
    // has been joined, and then this lookup is not enough to tell them apart.
    CRMView* View(const std::string& name) {
        for (const auto& [id, view] : client.GetViews())
            if (view->GetName() == name)
                return view.get();
        return nullptr;
    }
    // Connects to the run and gives its run-information view one row and its results view the
    // competitors; the records sent meanwhile are dropped.
    void Connect(const std::vector<Competitor>& competitors = {}) {
        // The order matters: joining the run brings the views into being, so View can find them
        // afterwards, and a view needs its columns before its rows.
        information.OnConnect(kRunID);
        server.Structure(View("lgView_RunInfo"), kRunInfoColumns);
        server.All(View("lgView_RunInfo"), {RunInfoRow({})});
        server.Structure(View("lgView_Results"), kResultsColumns);
        std::vector<Row> rows;
        for (const Competitor& c : competitors)
            rows.push_back(ResultsRow(c));
        server.All(View("lgView_Results"), rows);
        host.records.clear();
    }

    // Declaration order is a dependency order: each object takes pointers or references to ones
    // above it, and destruction runs in reverse, so the monitor goes before the race monitor, the
    // client and the module.
    FakeHostModule module;
    CRMComm client{&module};
    viewfeed::Feed server{client};
    RecordingHost host;
    CKelsantRaceQual race{&host, &client};
    CKelsantInformation information{&host, &client, &race};
    QRVTIME now = kNow;
};

const std::string kInit = "$I,\"09:04:05\",\"07 Mar 05\"\r\n";
// The number is the run id modulo 100: 1073741824 gives 24.
const std::string kB = "$B,24,\"Final\"\r\n";  // run 0x40000000 = 1073741824
const std::string kE1 = "$E,\"TRACKNAME\",\"Oval\"\r\n";
// The cell holds 1234.5; the record writes the length with three decimals.
const std::string kE2 = "$E,\"TRACKLENGTH\",\"1234.500\"\r\n";

// Follows one run from joining to leaving and checks the record class along with the text: 1 for
// $F, 2 for records sent on a change, 3 for those of a refresh.
TEST_F(KelsantInformationTest, ARunSendsItsRecordsOnceAndRefreshesAfterItsFirstData) {
    information.OnConnect(kRunID);
    EXPECT_EQ(host.records, (std::vector<Record>{{2, kInit}}));
    host.records.clear();
    // This view is requested too although the test never feeds it; it is the third of the views
    // counted on leaving.
    ASSERT_NE(View("lgView_Competitors"), nullptr);

    server.Structure(View("lgView_RunInfo"), kRunInfoColumns);
    server.All(View("lgView_RunInfo"), {RunInfoRow({})});
    const std::string f = "$F,7,\"00:00:00\",\"09:03:55\",\"00:01:23\",\"Green \"\r\n";
    // The first row yields $F, then $B and both $E as changes, then the same three again as the
    // refresh. $F is not part of the refresh, and with no competitors there is no $A, $COMP or $C.
    EXPECT_EQ(host.records,
              (std::vector<Record>{{1, f}, {2, kB}, {2, kE1}, {2, kE2}, {3, kB}, {3, kE1}, {3, kE2}}));
    host.records.clear();

    // The same row again sends nothing; a flag change waits for a new time of day.
    server.Modify(View("lgView_RunInfo"), {RunInfoRow({})});
    server.Modify(View("lgView_RunInfo"), {RunInfoRow({.flag = 2})});
    EXPECT_TRUE(host.records.empty());
    // The new time of day releases the flag held back above. -1 laps to go reads 9999, and 65
    // seconds read 00:01:05. $B and $E stay silent because their texts are unchanged.
    server.Modify(
        View("lgView_RunInfo"),
        {RunInfoRow(
            {.lapsToGo = -1, .timeToGo = 65 * kSecond, .timeOfDay = kTimeOfDay + kSecond, .flag = 2})});
    EXPECT_EQ(host.Texts(),
              (std::vector<std::string>{"$F,9999,\"00:01:05\",\"09:03:56\",\"00:01:23\",\"Yellow\"\r\n"}));

    // Leaving the run sends $I and gives the views back to the server.
    host.records.clear();
    // Drops the messages sent while joining, so the count below covers just those of leaving, one
    // for each of the three views.
    module.operations.sent.clear();
    information.OnDisconnect();
    EXPECT_EQ(host.Texts(), (std::vector<std::string>{kInit}));
    EXPECT_EQ(clienttest::TakeSentTo(module.operations.sent, 5).size(), 3u);
}

// Feeds names containing quotes, commas and line breaks, and checks that each competitor still
// gives exactly its own records. A class is numbered and sent as $C before the first competitor
// that uses it.
TEST_F(KelsantInformationTest, CompetitorsWithTheirClassesAndNamesThatForgeNothing) {
    Connect();
    server.Add(View("lgView_Results"),
               {ResultsRow({.id = 11, .number = "7", .first = "Ann", .last = "Lee", .name = "Ann Lee"}),
                ResultsRow({.id = 12,
                            .number = "8",
                            .first = "Anne",
                            .last = "Lee, Ann",
                            .name = "Lee, Ann",
                            .transponders = "",
                            .additional = std::string(60, 'x')}),
                ResultsRow({.id = 13,
                            .number = "9\"",
                            .first = "Bo",
                            .last = "X\",1\r\n$G,\"1",
                            .name = "Bo X\",1\r\n$G,\"1",
                            .className = "Senior",
                            .transponders = "12,\r\n34"})});
    // The additional text of the second competitor has 60 characters and is expected cut to 50.
    // That row's display name equals its last name and lacks "Anne", and its first-name field is
    // expected empty.
    const std::string x50(50, 'x');
    // A quote, a carriage return and a line feed each become one space, while commas stay inside
    // the quoted field: X",1\r\n$G,"1 turns into X ,1  $G, 1. The transponder field is unquoted
    // and ends at the first comma, so "12,\r\n34" gives 12 and an empty list gives nothing.
    EXPECT_EQ(host.Texts(), (std::vector<std::string>{
                                "$C,1,\"Junior\"\r\n",
                                "$A,\"7\",\"7\",1234567,\"Ann\",\"Lee\",\"\",1\r\n",
                                "$COMP,\"7\",\"7\",1,\"Ann\",\"Lee\",\"\",\"\"\r\n",
                                "$A,\"8\",\"8\",,\"\",\"Lee, Ann\",\"" + x50 + "\",1\r\n",
                                "$COMP,\"8\",\"8\",1,\"\",\"Lee, Ann\",\"" + x50 + "\",\"\"\r\n",
                                "$C,2,\"Senior\"\r\n",
                                "$A,\"9 \",\"9 \",12,\"Bo\",\"X ,1  $G, 1\",\"\",2\r\n",
                                "$COMP,\"9 \",\"9 \",2,\"Bo\",\"X ,1  $G, 1\",\"\",\"\"\r\n",
                            }));
    for (const Record& record : host.records) {
        EXPECT_EQ(record.recordClass, 2);
        // The first line break must be the closing pair, two characters from the end; an earlier
        // one would split the record in two for a reader.
        EXPECT_EQ(record.text.find_first_of("\r\n"), record.text.size() - 2) << record.text;
    }

    // Unchanged rows send nothing; a hidden competitor is forgotten and comes back afresh.
    host.records.clear();
    server.Modify(View("lgView_Results"),
                  {ResultsRow({.id = 11, .number = "7", .first = "Ann", .last = "Lee", .name = "Ann Lee"})});
    EXPECT_TRUE(host.records.empty());
    server.Modify(
        View("lgView_Results"),
        {ResultsRow(
            {.id = 11, .number = "7", .first = "Ann", .last = "Lee", .name = "Ann Lee", .hidden = 1})});
    EXPECT_TRUE(host.records.empty());
    server.Modify(View("lgView_Results"),
                  {ResultsRow({.id = 11, .number = "7", .first = "Ann", .last = "Lee", .name = "Ann Lee"})});
    // The two are $A and $COMP. The class was not forgotten with the competitor, so no $C comes
    // along.
    EXPECT_EQ(host.Texts().size(), 2u);

    // A refresh resends $B, every $A, every $COMP, every $C, then both $E, all of class 3.
    host.records.clear();
    information.Refresh();
    // One $B, three $A, three $COMP, two $C and two $E make 11, which puts the groups at indexes
    // 0, 1, 4, 7 and 9.
    ASSERT_EQ(host.records.size(), 11u);
    EXPECT_EQ(host.records[0], (Record{3, kB}));
    EXPECT_EQ(host.records[1].text.substr(0, 7), "$A,\"7\",");
    EXPECT_EQ(host.records[4].text.substr(0, 10), "$COMP,\"7\",");
    EXPECT_EQ(host.records[7], (Record{3, "$C,1,\"Junior\"\r\n"}));
    EXPECT_EQ(host.records[8], (Record{3, "$C,2,\"Senior\"\r\n"}));
    EXPECT_EQ(host.records[9], (Record{3, kE1}));
    EXPECT_EQ(host.records[10], (Record{3, kE2}));

    // After a clear the classes count from 1 again, in the order they are met; a refresh right
    // after it hands over the empty texts.
    host.records.clear();
    information.Clear();
    information.Refresh();
    // The clear itself sends $I. The three empty texts stand for $B and the two $E; competitors
    // and classes are gone and add nothing.
    EXPECT_EQ(host.records, (std::vector<Record>{{2, kInit}, {3, ""}, {3, ""}, {3, ""}}));
    host.records.clear();
    server.Modify(View("lgView_Results"),
                  {ResultsRow({.id = 13, .number = "9", .name = "Bo", .className = "Senior"})});
    // Senior was number 2 before the clear and is now the first class met, hence 1.
    EXPECT_EQ(host.Texts().at(0), "$C,1,\"Senior\"\r\n");
}

TEST_F(KelsantInformationTest, NoLapsToGoOfARunWithLapsAndDurationAndOfAnUnknownRun) {
    // The run's record has a lap count and a duration (none counts as one): 0 to go reads 9999.
    Connect();
    // The time of day moves on as well, since $F would otherwise be held back.
    server.Modify(View("lgView_RunInfo"), {RunInfoRow({.lapsToGo = 0, .timeOfDay = kTimeOfDay + kSecond})});
    ASSERT_EQ(host.records.size(), 1u);
    EXPECT_EQ(host.records[0].text.substr(0, 8), "$F,9999,");

    // A run the mirror does not know counts as one without lap count and duration.
    information.OnDisconnect();
    information.OnConnect(0x40000077);
    CRMView* runInfo = nullptr;
    // The client may still hold the first run's view under the same name, so the observer count
    // picks the one the monitor now watches.
    for (const auto& [id, view] : client.GetViews())
        if (view->GetName() == "lgView_RunInfo" && view->GetObserverCount() > 0)
            runInfo = view.get();
    ASSERT_NE(runInfo, nullptr);
    server.Structure(runInfo, kRunInfoColumns);
    host.records.clear();
    server.All(runInfo, {RunInfoRow({.lapsToGo = 0, .timeOfDay = kTimeOfDay + 2 * kSecond})});
    ASSERT_FALSE(host.records.empty());
    EXPECT_EQ(host.records[0].text.substr(0, 5), "$F,0,");
    EXPECT_EQ(host.records[1].text, "$B,43,\"Final\"\r\n");  // the run followed: 1073741943
}

// No run is joined here, so the beat carries zeros, a flag of six blanks and the clock's time. The
// calls fall at 09:04:05.0, 09:04:05.5 and 09:04:06.0; the middle one is still in the second
// already sent and gives nothing.
TEST_F(KelsantInformationTest, TheHeartbeatGoesOncePerWholeSecond) {
    information.SendHeartBeat();
    now += kSecond / 2;
    information.SendHeartBeat();
    now += kSecond / 2;
    information.SendHeartBeat();
    const std::string beat = "$F,0,\"00:00:00\",\"09:04:05\",\"00:00:00\",\"      \"\r\n";
    const std::string next = "$F,0,\"00:00:00\",\"09:04:06\",\"00:00:00\",\"      \"\r\n";
    EXPECT_EQ(host.records, (std::vector<Record>{{1, beat}, {1, next}}));
}

}  // namespace kelsant_information_test
