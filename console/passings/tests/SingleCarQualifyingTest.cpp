// The single-car qualifying bar's decisions over lap rows written as a qualifying runs: the car on
// track after the warm-up flag, the expected lap time, the passings of other cars, the automatic
// finish, the cars to choose from and what choosing one changes, and the lap progress. Then the
// bar on a fed client: the car on track from the results, other cars deleted, the progress, the
// finish and warm-up flags once, and a car chosen from the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QtWidgets/QLabel>

#include "console/passings/AutoFinish.h"
#include "console/passings/SingleCarQualifying.h"
#include "console/passings/SingleCarQualifyingDialog.h"
#include "console/passings/tests/PassingsTestSupport.h"
#include "console/resultcontrols/LapProgressBar.h"
#include "controls/QRVInterface.h"
#include "datamodel/BaseRun.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/RunFlags.h"
#include "kernel/Format.h"

namespace singlecar_test {

// Times count millionths of a second, so the "+ 1" in the average cases below is the smallest step
// a lap time can take.
constexpr QRVTIME kSecond = 1000000;
constexpr DWORD kA = 7;
constexpr DWORD kB = 8;
constexpr DWORD kLone = 9;  // a placeholder of a lone transponder

// Puts a flag state into its place in the row's flags. The value is not masked, so it must fit the
// field. In these tests 0 stands for warm-up, 1 for green and 2 for yellow; Colour(0) adds no bits
// at all.
DWORD Colour(int colour) {
    return static_cast<DWORD>(colour) << SLapRowWire::kFlagStateShift;
}
// The kind bits tell a flag row from a passing. They are combined with a state by OR, so a flag
// row carries both.
const DWORD kFlag = static_cast<DWORD>(SLapRowWire::kRowFlag) << SLapRowWire::kKindShift;

// No state bits are set, and that is what makes this flag a warm-up: state 0 with the kind of a
// flag.
SQualifyingRow Warmup() {
    return {.flags = kFlag};
}
SQualifyingRow Green() {
    return {.flags = kFlag | Colour(1)};
}
// A passing is green unless told otherwise, so the cases name a colour only where it matters. The
// last argument adds row bits such as deleted or in the pit. Only kLone is marked as not belonging
// to the run.
SQualifyingRow Pass(DWORD car, int lap, QRVTIME lapTime, int colour = 1, DWORD more = 0) {
    return {.competitor = car,
            .ofRun = car != kLone,
            .flags = Colour(colour) | more,
            .lap = lap,
            .lapTime = lapTime};
}

// Hands a plain vector to the decisions through the interface they read. It keeps its own copy, so
// a test can pass a braced list or a temporary. At() does not check the index; callers stay below
// Count().
class Rows : public CQualifyingRows {
public:
    Rows(std::vector<SQualifyingRow> rows) : rows(std::move(rows)) {}
    size_t Count() const override { return rows.size(); }
    SQualifyingRow At(size_t index) const override { return rows[index]; }
    std::vector<SQualifyingRow> rows;
};

using Q = CSingleCarQualifying;

TEST(SingleCarQualifyingTest, TheCarOnTrack) {
    // Both the run flag and the qualifying type are needed; a further flag such as running does
    // not matter.
    EXPECT_TRUE(Q::IsSingleCarQualifying(kRunFlagSingleCarQualifying | kRunFlagRunning, kRunTypeQualifying));
    EXPECT_FALSE(Q::IsSingleCarQualifying(kRunFlagSingleCarQualifying, kRunTypeRace));
    EXPECT_FALSE(Q::IsSingleCarQualifying(kRunFlagRunning, kRunTypeQualifying));
    struct Case {
        const char* what;
        std::vector<SQualifyingRow> rows;
        int finishLaps;
        DWORD qualifier;
    };
    // Rows stand oldest first. With three finish laps, A's row at lap 3 ends its turn, so B at lap
    // 0 is the car on track; with A at lap 1, A keeps the track although B passes later. A lone
    // transponder can be the car on track too, although it is not one of the run's cars.
    for (const Case& c : {
             Case{"no finish laps", {Warmup(), Pass(kA, 0, 0)}, -1, Q::kNone},
             Case{"the first car after the warm-up",
                  {Warmup(), Pass(kA, 0, 0), Pass(kA, 1, 0), Pass(kB, 0, 0)},
                  3,
                  kA},
             Case{"the cars before the warm-up do not count",
                  {Pass(kB, 0, 0), Warmup(), Pass(kA, 0, 0)},
                  3,
                  kA},
             Case{"done with its laps", {Warmup(), Pass(kA, 3, 0), Pass(kB, 0, 0)}, 3, kB},
             Case{"deleted and in the pit skipped",
                  {Warmup(), Pass(kA, 0, 0, 1, SLapRowWire::kDeleted), Pass(kB, 0, 0, 1, SLapRowWire::kInPit),
                   Pass(kLone, 0, 0)},
                  3,
                  kLone},
             Case{"nobody since the warm-up", {Pass(kA, 0, 0), Warmup()}, 3, Q::kNone},
         })
        EXPECT_EQ(Q::CurrentQualifier(Rows(c.rows), c.finishLaps), c.qualifier) << c.what;
}

// The expected lap is the mean of the car's green laps since another car last passed. Flag rows
// between the laps do not part them, but a passing of another car does, even a deleted one.
TEST(SingleCarQualifyingTest, ExpectedLapTime) {
    struct Case {
        const char* what;
        std::vector<SQualifyingRow> rows;
        QRVTIME average;
    };
    // Worked numbers: 60 s and twice 61.000001 s add up to 182.000002 s, and a third of that is
    // cut to 60.666667 s. Where B passes between A's laps of 50 s and 62 s the answer is 62 s;
    // counting both would give 56 s.
    for (const Case& c : {
             Case{"nothing", {Warmup()}, 0},
             Case{"the first green lap",
                  {Warmup(), Pass(kA, 0, 0, 0), Pass(kA, 1, 61 * kSecond)},
                  61 * kSecond},
             Case{"truncated average over flags",
                  {Pass(kA, 0, 0, 0), Pass(kA, 1, 60 * kSecond), Green(), Pass(kA, 2, 61 * kSecond + 1),
                   Pass(kA, 3, 61 * kSecond + 1)},
                  (182 * kSecond + 2) / 3},
             Case{"another car starts afresh",
                  {Pass(kA, 1, 50 * kSecond), Pass(kB, 0, 0), Pass(kA, 2, 62 * kSecond)},
                  62 * kSecond},
             Case{"a deleted passing of another car too",
                  {Pass(kA, 1, 50 * kSecond), Pass(kB, 0, 0, 1, SLapRowWire::kDeleted),
                   Pass(kA, 2, 62 * kSecond)},
                  62 * kSecond},
             Case{"its own lap under yellow",
                  {Pass(kA, 1, 50 * kSecond, 2), Pass(kA, 2, 62 * kSecond)},
                  62 * kSecond},
         })
        EXPECT_EQ(Q::AverageLapTime(Rows(c.rows), kA), c.average) << c.what;
}

TEST(SingleCarQualifyingTest, FinishOtherCarsAndTheChoice) {
    // Laps to go and the automatic finish: finish laps, laps, warm-up given, first passing counts.
    struct Finish {
        int finishLaps;
        int laps;
        bool warmup;
        bool first;
        bool due;
    };
    // With three finish laps, lap 3 makes the finish due and lap 2 does not. Lap 4 still does, so
    // a finish that did not come exactly on the last lap is caught up. A warm-up already given
    // holds it back, and so does a one-lap run whose first passing counts.
    for (const Finish& c : {Finish{3, 3, false, false, true}, Finish{3, 2, false, false, false},
                            Finish{3, 4, false, false, true}, Finish{3, 3, true, false, false},
                            Finish{1, 1, false, true, false}, Finish{1, 1, false, false, true}})
        EXPECT_EQ(Q::FinishDue(Q::LapsToGo(c.finishLaps, c.laps), c.warmup, c.finishLaps, c.first), c.due)
            << c.finishLaps << " " << c.laps << " " << c.warmup << " " << c.first;
    // The same lap is asked about under green and under state 2: only the colour of the row
    // decides here.
    EXPECT_TRUE(Q::IsFinishFlagAllowed(Rows({Pass(kA, 3, 0)})));
    EXPECT_FALSE(Q::IsFinishFlagAllowed(Rows({Pass(kA, 3, 0, 2)})));

    EXPECT_TRUE(Q::DeletesOtherCar(Pass(kB, 0, 0), kA, false));
    EXPECT_FALSE(Q::DeletesOtherCar(Pass(kB, 0, 0), kA, true))
        << "after the automatic warm-up the next car stays";
    // Three rows that must stay: the qualifier's own passing, a passing while nobody is on track,
    // and a flag row, which has no car to compare.
    EXPECT_FALSE(Q::DeletesOtherCar(Pass(kA, 1, 0), kA, false));
    EXPECT_FALSE(Q::DeletesOtherCar(Pass(kB, 0, 0), Q::kNone, false));
    EXPECT_FALSE(Q::DeletesOtherCar(Warmup(), kA, false));

    // The indexes matter below: 0 is B before the warm-up, 1 the warm-up, 2 and 5 are A, 3 is B's
    // deleted passing and 4 the lone transponder.
    const Rows rows({Pass(kB, 2, 0), Warmup(), Pass(kA, 0, 0), Pass(kB, 0, 0, 1, SLapRowWire::kDeleted),
                     Pass(kLone, 0, 0), Pass(kA, 1, 0)});
    // A comes first through row 5 and is listed once despite row 2. B is listed although its only
    // passing after the warm-up is deleted; otherwise it could not be chosen back.
    EXPECT_EQ(Q::CarsAfterWarmup(rows), (std::vector<DWORD>{kA, kB})) << "newest first, the run's cars only";
    // Each pair is a row index and its new deleted state, newest row first. Choosing B deletes A's
    // rows 5 and 2 and restores row 3. Row 0 lies before the warm-up and row 4 is not a car of the
    // run, so neither is listed.
    EXPECT_EQ(Q::ChooseQualifier(rows, kB),
              (std::vector<std::pair<size_t, bool>>{{5, true}, {3, false}, {2, true}}));
    // A's rows are live and B's is deleted already. Only rows that would change are returned, so
    // nothing is left to send.
    EXPECT_TRUE(Q::ChooseQualifier(rows, kA).empty()) << "already so";
}

// Progress is the share of the expected lap already driven, held between 0 and 100.
TEST(SingleCarQualifyingTest, ProgressStopsAtTheFinishLine) {
    const QRVTIME lap = 60 * kSecond;
    const QRVTIME next = 1000 * kSecond;  // the next passing expected
    struct Case {
        QRVTIME now;
        double percentage;
    };
    // With a lap of 60 s and the passing expected at 1000 s, the time 970 s gives 50 percent. Five
    // seconds late stays at 100, and two laps ahead, which would be -100, gives 0.
    for (const Case& c : {Case{next - lap, 0.0}, Case{next - lap / 2, 50.0}, Case{next, 100.0},
                          Case{next + 5 * kSecond, 100.0}, Case{next - 2 * lap, 0.0}})
        EXPECT_DOUBLE_EQ(Q::Progress(c.now, lap, next), c.percentage) << c.now;
    // Without an expected lap or a next passing there is nothing to measure against: the answer is
    // 0, with no division by a zero lap.
    EXPECT_EQ(Q::Progress(next, 0, next), 0.0);
    EXPECT_EQ(Q::Progress(next, lap, QRVTIME_NONE), 0.0);
}

}  // namespace singlecar_test

namespace singlecarbar_test {

using namespace passingstest;

constexpr QRVTIME kMinute = 60 * kSecond;

// The bar on a client fed as its result manager would: the qualifying run with three laps to
// drive, its lap rows and its results view.
class SingleCarBarTest : public ClientFixture {
protected:
    BYTE RunType() const override { return kRunTypeQualifying; }
    WORD RunFlags() const override { return kRunFlagRunning | kRunFlagSingleCarQualifying; }
    // The order matters: the base fixture sets up the client, the run reaches it as a server
    // message, and only then is the bar initialized on that client. RunType() and RunFlags() feed
    // the message, so a derived test can change both.
    void SetUp() override {
        ClientFixture::SetUp();
        m_look.Initialize();
        CModifyRun run;
        run.SetID(kRunID);
        run.SetEventID(datatest::kGroupID);
        run.SetName("Qualifying");
        run.SetFlags(RunFlags());
        run.SetRunType(RunType());
        run.SetRaceLaps(3);
        FromServer(DataMessage::kRunModify, clienttest::Written([&](CKXBuffer& b) { run.RunToMessage(b); }));
        bar.resize(640, 175);
        bar.Initialize(&m_look, &client, nullptr);
        // The bar reads this member instead of the real clock. A test moves `now` and then asks
        // for an update, which makes the progress exact.
        bar.SetClock([this] { return now; });
    }
    // The view belongs to the client; the result is null while the client has no view of that
    // name.
    CRMView* Results() {
        for (const auto& [id, view] : client.GetViews())
            if (view->GetName() == "lgView_Results")
                return view.get();
        return nullptr;
    }
    // One results row: the car, its laps, last and best lap.
    void Standing(DWORD car, const std::string& number, const std::string& name, int laps, QRVTIME last,
                  QRVTIME best) {
        CRMView* view = Results();
        // A fatal assertion leaves only this helper, not the test that called it. That is why
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(view, nullptr);
        // The columns are sent once, on the first call. The cells below must keep the same order
        // as these columns.
        if (view->ColumnFind("lgHeader_No") < 0)
            feed.Structure(view, {{kColumnText, "", "lgHeader_No", 0, 0},
                                  {kColumnText, "", "lgHeader_Name", 0, 0},
                                  {kColumnDWord, "", "lgHeader_Laps", 0, 0},
                                  {kColumnTime, "", "lgHeader_LastTm", 0, 0},
                                  {kColumnTime, "", "lgHeader_BestTm", 0, 0}});
        feed.All(view,
                 {{car,
                   {viewfeed::Text(number), viewfeed::Text(name), viewfeed::Number(static_cast<DWORD>(laps)),
                    viewfeed::Time(last), viewfeed::Time(best)}}});
    }
    struct SentRow {
        WORD code;
        DWORD id;
        DWORD flags;
        QRVTIME time;
    };
    // Lap rows the bar has sent since the last call, taken out of the messages. TakeSent() empties
    // the record, so messages with other codes are dropped here and a second call shows only what
    // came later.
    std::vector<SentRow> SentRows() {
        std::vector<SentRow> rows;
        for (const clienttest::Sent& sent : TakeSent()) {
            if (sent.code != LapRowMessage::kLapRowAdd && sent.code != LapRowMessage::kLapRowsModify)
                continue;
            CKXGrowBuffer buffer(256);
            buffer.WriteBytes(sent.body.data(), static_cast<DWORD>(sent.body.size()));
            // Back to the start of the buffer, so that what was just written can be read.
            buffer.Reset();
            DWORD runId = 0;
            buffer >> runId;
            // An added row travels alone after the run id, while a modification carries a count
            // first. Reading a count from an added row would shift every field after it.
            const DWORD count = sent.code == LapRowMessage::kLapRowAdd ? 1 : SLapRowWire::ReadCount(buffer);
            for (DWORD i = 0; i < count; ++i) {
                SLapRowWire wire;
                wire.FromMessage(buffer);
                rows.push_back({sent.code, static_cast<DWORD>(wire.passingId), wire.flags, wire.passingTime});
            }
        }
        return rows;
    }

    // Declared before the bar, which is handed its address: members are destroyed in reverse
    // order, so the look outlives the bar.
    CQRVInterface m_look;
    CSingleCarQualifyingDialog bar;
    QRVTIME now = kTen;
};

TEST_F(SingleCarBarTest, FollowsTheCarOnTrackAndFinishesItsRun) {
    bar.Connect(Run());
    ASSERT_TRUE(bar.IsConnected());
    EXPECT_TRUE(bar.isVisible());
    // Smith goes out under warm-up at lap 0, the green flag falls, and a first lap of one minute
    // follows.
    LoadRows({{.id = 1, .time = kTen, .flags = Flag(0, 0)},
              {.id = 2, .time = kTen + kMinute, .flags = Under(0), .competitor = kSmith, .lap = 0},
              {.id = 3, .time = kTen + kMinute + kSecond, .flags = Flag(1, 0)},
              {.id = 4, .time = kTen + 2 * kMinute, .competitor = kSmith, .lap = 1, .lapTime = kMinute}});
    EXPECT_EQ(bar.GetQualifierLine()->text().toStdString(), " On Track") << "no results yet";
    EXPECT_EQ(bar.GetLapsToGo()->text().toStdString(), "--");
    // The results row brings number, name and laps: with one of three laps driven, two are left.
    ASSERT_NO_FATAL_FAILURE(Standing(kSmith, "7", "Smith", 1, kMinute, kMinute));
    EXPECT_EQ(bar.GetQualifier(), kSmith);
    EXPECT_EQ(bar.GetQualifierLine()->text().toStdString(), " On Track: 7 Smith");
    EXPECT_EQ(bar.GetLapsToGo()->text().toStdString(), "2");
    EXPECT_EQ(bar.GetLastLap()->text().toStdString(), TimeToString(kMinute, true, 3));
    // Drops what was sent so far, so that the next check sees only the answer to Jones's passing.
    TakeSent();

    // Another car while Smith is out: its passing goes at once.
    AddRow({.id = 5, .time = kTen + 2 * kMinute + 5 * kSecond, .competitor = kJones, .lap = 0});
    std::vector<SentRow> sent = SentRows();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 5u);
    EXPECT_NE(sent[0].flags & SLapRowWire::kDeleted, 0u);

    // Smith's second lap after another car's passing: its own lap time is the expected lap.
    AddRow({.id = 6,
            .time = kTen + 3 * kMinute + 2 * kSecond,
            .competitor = kSmith,
            .lap = 2,
            .lapTime = kMinute + 2 * kSecond});
    // Smith's laps are 60 s and 62 s. A mean over both would be 61 s, but Jones passed in between,
    // so only the 62 s lap counts.
    EXPECT_EQ(bar.GetExpectedLapTime(), kMinute + 2 * kSecond) << "the other car's passing parts the laps";
    // Half of the expected 62 s, that is 31 s, after Smith's last passing, hence 50 percent.
    now = kTen + 3 * kMinute + 2 * kSecond + (kMinute + 2 * kSecond) / 2;
    bar.UpdateExpectedLapTime();
    EXPECT_DOUBLE_EQ(bar.GetProgressBar()->GetLapProgress(), 50.0);
    ASSERT_NO_FATAL_FAILURE(Standing(kSmith, "7", "Smith", 2, kMinute + 2 * kSecond, kMinute));
    EXPECT_EQ(bar.GetProgressBar()->GetText(), "7");
    consoletest::ExpectNothingClipped(bar);
    consoletest::SaveShot(bar, "single-car-qualifying-bar.png");

    // The third lap: the finish flag just before it, the warm-up flag just after.
    const QRVTIME third = kTen + 4 * kMinute + 3 * kSecond;
    AddRow({.id = 7, .time = third, .competitor = kSmith, .lap = 3, .lapTime = kMinute + kSecond});
    // Clears what the lap row itself caused. The flags checked next are therefore sent in answer
    // to the results row that shows the third lap.
    TakeSent();
    ASSERT_NO_FATAL_FAILURE(Standing(kSmith, "7", "Smith", 3, kMinute + kSecond, kMinute));
    sent = SentRows();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(CAutoFinish::IsFinishFlag(sent[0].flags));
    // Ten millionths of a second to either side order the rows by time as finish flag, passing,
    // warm-up flag, so the third lap still falls after the finish flag.
    EXPECT_EQ(sent[0].time, third - 10);
    EXPECT_TRUE(CSingleCarQualifying::IsWarmupFlag(sent[1].flags));
    EXPECT_EQ(sent[1].time, third + 10);
    EXPECT_TRUE(bar.IsWarmupInserted());
    // The same standing again still shows the run complete; the warm-up already inserted must keep
    // a second pair of flags from being sent.
    ASSERT_NO_FATAL_FAILURE(Standing(kSmith, "7", "Smith", 3, kMinute + kSecond, kMinute));
    EXPECT_TRUE(SentRows().empty()) << "once";
}

TEST_F(SingleCarBarTest, ChoosingAnotherCarSwapsTheDeletedPassings) {
    bar.Connect(Run());
    LoadRows(
        {{.id = 1, .time = kTen, .flags = Flag(0, 0)},
         {.id = 2, .time = kTen + kMinute, .competitor = kSmith},
         {.id = 3,
          .time = kTen + kMinute + kSecond,
          .flags = Under(1) | SLapRowWire::kDeleted,
          .competitor = kJones},
         {.id = 4, .time = kTen + kMinute + 2 * kSecond, .competitor = kPlaceholder, .transponder = 3333}});
    // Smith is on track and Jones's passing is deleted, yet both are offered, the newest first.
    const auto cars = bar.OtherQualifiers();
    ASSERT_EQ(cars.size(), 2u) << "the lone transponder is none of the run's cars";
    EXPECT_EQ(cars[0].first, kJones);
    EXPECT_EQ(cars[0].second, "12 - " + client.CompetitorFind(kRunID, kJones)->GetCombinedName());
    TakeSent();
    bar.ChooseQualifier(kJones);
    std::vector<std::pair<DWORD, bool>> changed;
    for (const SentRow& row : SentRows())
        changed.emplace_back(row.id, (row.flags & SLapRowWire::kDeleted) != 0);
    // The order in which the rows are sent is not part of this test, so they are sorted by passing
    // id before the comparison.
    std::sort(changed.begin(), changed.end());
    // Smith's passing 2 becomes deleted and Jones's passing 3 is restored; the lone transponder's
    // passing 4 is not sent.
    EXPECT_EQ(changed, (std::vector<std::pair<DWORD, bool>>{{2, true}, {3, false}}));

    // A run that is no single-car qualifying lets the bar go.
    bar.UpdateRun(nullptr);
    EXPECT_FALSE(bar.IsConnected());
    EXPECT_FALSE(bar.isVisible());
}

}  // namespace singlecarbar_test
