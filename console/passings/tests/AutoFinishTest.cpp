// The automatic finish's decisions, fed row by row and with remaining times as the server sends
// them: the laps countdown and the lap finish 1 ms before the leader's finishing passing, plus
// and minus, the time countdown and the time finish placed where the elapsed time reached the
// finish time, a race's time turned into laps, and every way a finish flag stops it. Then the
// window on a fed client: the time countdown and its flag, staggered runs, a lost link.
#include <gtest/gtest.h>

#include <algorithm>

#include <QtWidgets/QLabel>

#include <string>
#include <vector>

#include "console/passings/AutoFinish.h"
#include "console/passings/AutoFinishDialog.h"
#include "console/passings/tests/PassingsTestSupport.h"
#include "controls/QRVButton.h"
#include "controls/QRVInterface.h"
#include "controls/QRVSegmentCtrl.h"
#include "datamodel/BaseRun.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/RunFlags.h"

namespace autofinish_test {

constexpr QRVTIME kSecond = 1000000;
constexpr QRVTIME kStart = 36000 * kSecond;  // the green flag, 10:00
constexpr QRVTIME kNow = 50000 * kSecond;

DWORD FlagRow(int colour, int kind) {
    return static_cast<DWORD>(SLapRowWire::kRowFlag) << SLapRowWire::kKindShift |
           static_cast<DWORD>(colour) << SLapRowWire::kFlagStateShift |
           static_cast<DWORD>(kind) << SLapRowWire::kFlagKindShift;
}
const DWORD kFinish = FlagRow(0, 2);
const DWORD kGreen = FlagRow(1, 0);

// A passing `elapsed` after the start with the leader on `leadLap`.
SAutoFinishRow Passing(int leadLap, QRVTIME elapsed, DWORD flags = 0) {
    return {flags, leadLap, kStart + elapsed, elapsed};
}

class Owner : public CAutoFinishActions, public CAutoFinishRows {
public:
    bool IsShown() const override { return shown; }
    void ShowCountdown(const std::string& captionKey, const std::string& labelKey, bool lapButtons) override {
        if (!shown)
            caption = captionKey;
        shown = true;
        label = labelKey;
        buttons = lapButtons;
    }
    void SetDisplay(const std::string& text) override { display = text; }
    void Hide() override { shown = false; }
    bool InsertFinishFlag(QRVTIME timeOfDay) override {
        if (refuseRow)
            return false;
        flags.push_back(timeOfDay);
        return true;
    }
    void ShowFinished() override { finishedShown = true; }
    void ChangeRunToLaps(int laps) override { runLaps = laps; }
    void StartLapTimer() override { ++lapTimers; }
    size_t Count() const override { return rows.size(); }
    SAutoFinishRow At(size_t index) const override { return rows[index]; }

    bool shown = false;
    std::string caption;
    std::string label;
    bool buttons = false;
    std::string display;
    std::vector<QRVTIME> flags;
    bool refuseRow = false;
    bool finishedShown = false;
    int runLaps = -1;
    int lapTimers = 0;
    std::vector<SAutoFinishRow> rows;
};

struct Fixture {
    Fixture(BYTE runType, WORD laps, QRVTIME time) { finish.Connect(&owner, runType, laps, time); }
    void Add(const SAutoFinishRow& row) {
        owner.rows.push_back(row);
        finish.OnRowAdded(row);
    }
    Owner owner;
    CAutoFinish finish{owner, [] { return kNow; }};
};

TEST(AutoFinishTest, WhichRunsFinishByThemselves) {
    EXPECT_TRUE(CAutoFinish::Finishes(kRunFlagsNew | kRunFlagRunning));
    EXPECT_FALSE(CAutoFinish::Finishes(kRunFlagsNew | kRunFlagStaggeredStart));
    EXPECT_FALSE(CAutoFinish::Finishes(kRunFlagSingleCarQualifying));
    EXPECT_TRUE(CAutoFinish::IsFinishFlag(kFinish));
    EXPECT_TRUE(CAutoFinish::IsFinishFlag(FlagRow(2, 2) | SLapRowWire::kInvalid))
        << "colour and invalid bit ignored";
    EXPECT_FALSE(CAutoFinish::IsFinishFlag(kFinish | SLapRowWire::kDeleted));
    EXPECT_FALSE(CAutoFinish::IsFinishFlag(kGreen));
}

TEST(AutoFinishTest, LapsCountdownAndTheLapFinish) {
    struct Case {
        WORD laps;
        std::vector<int> leadLaps;
        bool shown;
        std::string display;
        int lapTimers;
    };
    for (const Case& c : {
             Case{10, {7, 7}, false, "", 0},
             Case{10, {7, 8}, true, " 2", 0},
             Case{10, {8, 9, 9}, true, " 1", 0},
             Case{10, {9, 10, 10}, true, " 0", 1},
             Case{1, {0}, true, " 1", 0},
             Case{1, {1}, true, " 0", 1},
         }) {
        Fixture f(kRunTypeRace, c.laps, QRVTIME_NONE);
        QRVTIME at = 0;
        for (int lap : c.leadLaps)
            f.Add(Passing(lap, at += 10 * kSecond));
        const std::string what =
            std::to_string(c.laps) + " laps, lead lap " + std::to_string(c.leadLaps.back());
        EXPECT_EQ(f.owner.shown, c.shown) << what;
        EXPECT_EQ(f.owner.display, c.display) << what;
        EXPECT_EQ(f.owner.lapTimers, c.lapTimers) << what;
        if (c.shown) {
            EXPECT_EQ(f.owner.caption, "lgLabel_Prepare_for_Finish_on_Laps") << what;
            EXPECT_EQ(f.owner.label, "lgLabel_Laps_Remaining") << what;
            EXPECT_TRUE(f.owner.buttons) << what;
        }
    }
}

TEST(AutoFinishTest, TheLapFinishFlagGoesJustBeforeTheLeadersFinishingPassing) {
    Fixture f(kRunTypeRace, 10, QRVTIME_NONE);
    f.Add(Passing(9, 590 * kSecond));
    f.Add(Passing(10, 600 * kSecond));  // the leader completes lap 10
    ASSERT_EQ(f.owner.lapTimers, 1);
    // The next cars arrive during the pause; later lap 10 rows must not move the flag.
    f.Add(Passing(10, 601 * kSecond));
    f.Add(Passing(10, 602 * kSecond));
    EXPECT_EQ(f.owner.lapTimers, 1) << "armed once";
    f.finish.OnLapTimer();
    EXPECT_EQ(f.owner.flags, (std::vector<QRVTIME>{kStart + 600 * kSecond - 1000}));
    EXPECT_TRUE(f.owner.finishedShown);
    // The flag coming back, and more passings: nothing more.
    f.Add(Passing(10, 600 * kSecond - 1000, kFinish));
    f.Add(Passing(11, 660 * kSecond));
    f.finish.OnLapTimer();
    EXPECT_EQ(f.owner.flags.size(), 1u);
}

// Passings restored from a decoder's memory arrive after the race went on without them: each is
// inserted before the newest row, and the server then changes the laps of the rows behind it.
TEST(AutoFinishTest, LatePassingsThatCarryTheLeaderPastTheFinishLapFinishWhereLiveWouldHave) {
    struct Case {
        const char* what;
        WORD laps;
        bool late;      // the inserted row is earlier than the newest
        int newestLap;  // the newest row's lead lap after the server's change
        int lapTimers;
        bool shown;
        // The view holds the late row where it came, after the newest (a view loaded after a
        // restart appends what comes), not in its place in time.
        bool appended = false;
    };
    for (const Case& c : {
             Case{"restored laps take the leader to the finish lap", 10, true, 10, 1, true},
             Case{"and beyond it", 10, true, 11, 1, true},
             Case{"still a lap to go", 10, true, 9, 0, true},
             Case{"far from the finish", 10, true, 5, 0, false},
             Case{"no late row: a change alone arms nothing", 10, false, 10, 0, false},
             Case{"the late row held after the newest", 10, true, 10, 1, true, true},
             Case{"held after the newest, and beyond the finish lap", 10, true, 11, 1, true, true},
         }) {
        Fixture f(kRunTypeRace, c.laps, QRVTIME_NONE);
        // Live: the leader on lap 8 of 10 (two laps were lost while the server was down).
        for (int lap = 1; lap <= 8; ++lap)
            f.Add(Passing(lap, lap * 60 * kSecond));
        const int timers = f.owner.lapTimers;
        f.owner.shown = false;
        const QRVTIME at = c.late ? 90 * kSecond : 9 * 60 * kSecond;
        f.owner.rows.insert(c.late && !c.appended ? f.owner.rows.begin() + 1 : f.owner.rows.end(),
                            Passing(1, at));
        f.finish.OnRowAdded(Passing(1, at));
        // The server's change of the rows after it: the laps count on from the late one, in the
        // order of their times.
        std::vector<size_t> byTime(f.owner.rows.size());
        for (size_t i = 0; i < byTime.size(); ++i)
            byTime[i] = i;
        std::sort(byTime.begin(), byTime.end(),
                  [&](size_t a, size_t b) { return f.owner.rows[a].timeOfDay < f.owner.rows[b].timeOfDay; });
        for (size_t i = 0; i < byTime.size(); ++i)
            f.owner.rows[byTime[i]].leadLap =
                static_cast<int>(i) + 1 + (c.newestLap - static_cast<int>(f.owner.rows.size()));
        f.finish.OnRowsModified();
        f.finish.OnRowsModified();  // a second change arms nothing again
        EXPECT_EQ(f.owner.lapTimers - timers, c.lapTimers) << c.what;
        EXPECT_EQ(f.owner.shown, c.shown) << c.what;
        if (c.lapTimers == 0)
            continue;
        // The flag goes before the leader's passing that completed the finish lap.
        f.finish.OnLapTimer();
        size_t finishing = 0;
        while (f.owner.rows[byTime[finishing]].leadLap < c.laps)
            ++finishing;
        EXPECT_EQ(f.owner.flags, (std::vector<QRVTIME>{f.owner.rows[byTime[finishing]].timeOfDay - 1000}))
            << c.what;
    }
}

TEST(AutoFinishTest, PlusAndMinusKeepTheLeaderOnARemainingLap) {
    struct Case {
        int newestLeadLap;
        bool plus;
        int laps;
        std::string display;
    };
    for (const Case& c : {
             Case{9, true, 11, " 2"},
             Case{9, false, 10, ""},
             Case{8, false, 9, " 1"},
             Case{10, true, 10, ""},
         }) {
        Fixture f(kRunTypeRace, 10, QRVTIME_NONE);
        f.owner.rows.push_back(Passing(c.newestLeadLap, 500 * kSecond));
        c.plus ? f.finish.OnPlus() : f.finish.OnMinus();
        EXPECT_EQ(f.finish.GetFinishLaps(), c.laps) << c.newestLeadLap << (c.plus ? " plus" : " minus");
        EXPECT_EQ(f.owner.display, c.display) << c.newestLeadLap << (c.plus ? " plus" : " minus");
    }
    Fixture empty(kRunTypeRace, 10, QRVTIME_NONE);
    empty.finish.OnPlus();
    EXPECT_EQ(empty.finish.GetFinishLaps(), 10) << "nothing without rows";
}

TEST(AutoFinishTest, PracticeFinishesOnTimeOnceWhereTheTimeRanOut) {
    const QRVTIME tenMinutes = 600 * kSecond;
    struct Case {
        std::string what;
        std::vector<SAutoFinishRow> rows;
        std::vector<QRVTIME> remaining;
        bool shown;
        std::string display;
        std::vector<QRVTIME> flags;
    };
    const std::vector<SAutoFinishRow> race = {Passing(0, 0, kGreen), Passing(8, 590 * kSecond),
                                              Passing(9, 599 * kSecond), Passing(9, 601 * kSecond)};
    for (const Case& c : {
             Case{"30 s to go", race, {30 * kSecond}, false, "", {}},
             Case{"29.9 s to go", race, {29900000}, true, "29", {}},
             Case{"the countdown runs out", race, {29900000, 0}, true, "0", {kStart + tenMinutes}},
             Case{"at 0 twice", race, {29900000, 0, 0}, true, "0", {kStart + tenMinutes}},
             // Never shown, the flag is still given, once.
             Case{"straight from 31 s to 0", race, {31 * kSecond, 0, 0}, false, "", {kStart + tenMinutes}},
             Case{"no passing before the time: the green flag",
                  {Passing(0, 0, kGreen), Passing(1, 700 * kSecond)},
                  {0},
                  false,
                  "",
                  {kStart + tenMinutes}},
             Case{"neither: now", {Passing(1, 700 * kSecond)}, {0}, false, "", {kNow}},
             Case{"remaining time not set", race, {QRVTIME_NONE}, false, "", {}},
         }) {
        Fixture f(kRunTypePractice, kNoRaceLaps, tenMinutes);
        f.owner.rows = c.rows;
        for (QRVTIME remaining : c.remaining)
            f.finish.OnTimeToGo(remaining);
        EXPECT_EQ(f.owner.shown, c.shown) << c.what;
        EXPECT_EQ(f.owner.display, c.display) << c.what;
        EXPECT_EQ(f.owner.flags, c.flags) << c.what;
        if (c.shown) {
            EXPECT_EQ(f.owner.caption, "lgLabel_Prepare_for_Finish_on_Time") << c.what;
            EXPECT_EQ(f.owner.label, "lgLabel_Time_Remaining") << c.what;
            EXPECT_FALSE(f.owner.buttons) << c.what;
        }
    }

    // No row to add the flag to: nothing changes, the next 0 tries again.
    Fixture f(kRunTypeQualifying, kNoRaceLaps, tenMinutes);
    f.owner.rows = race;
    f.owner.refuseRow = true;
    f.finish.OnTimeToGo(0);
    EXPECT_FALSE(f.finish.IsFinished());
    f.owner.refuseRow = false;
    f.finish.OnTimeToGo(0);
    EXPECT_EQ(f.owner.flags.size(), 1u);
}

TEST(AutoFinishTest, ARaceTurnsItsTimeIntoLaps) {
    const QRVTIME twentyMinutes = 1200 * kSecond;
    const std::vector<SAutoFinishRow> rows = {Passing(13, 1150 * kSecond), Passing(14, 1199 * kSecond),
                                              Passing(15, 1201 * kSecond)};
    struct Case {
        WORD laps;
        int finishLaps;
        int runLaps;
    };
    for (const Case& c : {Case{kNoRaceLaps, 15, -1}, Case{2, 17, 17}}) {
        Fixture f(kRunTypeRace, c.laps, twentyMinutes);
        f.owner.rows = rows;
        f.finish.OnTimeToGo(10 * kSecond);
        EXPECT_FALSE(f.owner.shown) << "a race shows no time countdown";
        f.finish.OnTimeToGo(0);
        EXPECT_EQ(f.finish.GetFinishLaps(), c.finishLaps) << c.laps;
        EXPECT_EQ(f.finish.GetFinishTime(), 0) << c.laps;
        EXPECT_EQ(f.owner.runLaps, c.runLaps) << "the run record changes only with laps and time";
        EXPECT_TRUE(f.owner.flags.empty());
        // The laps countdown takes over from the next row.
        f.Add(Passing(c.finishLaps - 1, 1250 * kSecond));
        EXPECT_TRUE(f.owner.shown) << c.laps;
        EXPECT_EQ(f.owner.display, " 1") << c.laps;
    }
    Fixture none(kRunTypeRace, kNoRaceLaps, twentyMinutes);
    none.finish.OnTimeToGo(0);
    EXPECT_EQ(none.finish.GetFinishTime(), twentyMinutes) << "without rows the time stays";
}

TEST(AutoFinishTest, AFinishFlagOrACancelStopsIt) {
    struct Case {
        std::string what;
        DWORD firstRow;
        bool cancel;
        bool finishes;
    };
    for (const Case& c : {
             Case{"an operator's finish flag", kFinish, false, false},
             Case{"a deleted finish flag", kFinish | SLapRowWire::kDeleted, false, true},
             Case{"a green flag", kGreen, false, true},
             Case{"cancelled", kGreen, true, false},
         }) {
        Fixture f(kRunTypeRace, 3, QRVTIME_NONE);
        f.Add(Passing(1, 10 * kSecond, c.firstRow));
        if (c.cancel)
            f.finish.OnCancel();
        f.Add(Passing(3, 30 * kSecond));
        f.finish.OnLapTimer();
        EXPECT_EQ(f.owner.flags.size(), c.finishes ? 1u : 0u) << c.what;
    }

    // Given while the lap finish pauses, the operator's flag is the finish.
    Fixture f(kRunTypeRace, 3, QRVTIME_NONE);
    f.Add(Passing(3, 30 * kSecond));
    f.Add(Passing(3, 31 * kSecond, kFinish));
    f.finish.OnLapTimer();
    EXPECT_TRUE(f.owner.flags.empty());

    // Loaded rows with a finish flag; a run let go and taken up again starts afresh.
    Fixture loaded(kRunTypeRace, 3, QRVTIME_NONE);
    loaded.owner.rows = {Passing(1, 10 * kSecond, kFinish)};
    loaded.finish.OnRowsLoaded();
    loaded.Add(Passing(3, 30 * kSecond));
    EXPECT_EQ(loaded.owner.lapTimers, 0);
    loaded.finish.Disconnect();
    loaded.owner.rows.clear();
    loaded.finish.Connect(&loaded.owner, kRunTypeRace, 3, QRVTIME_NONE);
    loaded.Add(Passing(3, 30 * kSecond));
    EXPECT_EQ(loaded.owner.lapTimers, 1);
}

}  // namespace autofinish_test

namespace autofinishdialog_test {

using namespace passingstest;

constexpr QRVTIME kTenMinutes = 600 * kSecond;

// The window on a client fed as its result manager would: the run, its lap rows and the
// remaining time of its run-information view.
class AutoFinishDialogTest : public ClientFixture {
protected:
    BYTE RunType() const override { return kRunTypePractice; }
    void SetUp() override {
        ClientFixture::SetUp();
        m_look.Initialize();
        dialog.Initialize(&m_look, &client);
    }
    void StartRun(WORD laps, QRVTIME time, WORD flags = kRunFlagRunning) {
        CModifyRun run;
        run.SetID(kRunID);
        run.SetEventID(datatest::kGroupID);
        run.SetName("Practice");
        run.SetFlags(flags);
        run.SetRunType(RunType());
        run.SetRaceLaps(laps);
        run.SetRaceTime(time);
        FromServer(DataMessage::kRunModify, clienttest::Written([&](CKXBuffer& b) { run.RunToMessage(b); }));
    }
    CRMView* RunInfo() {
        for (const auto& [id, view] : client.GetViews())
            if (view->GetName() == "lgView_RunInfo")
                return view.get();
        return nullptr;
    }
    void TimeToGo(QRVTIME remaining) {
        CRMView* view = RunInfo();
        ASSERT_NE(view, nullptr);
        if (view->ColumnFind("lgHeader_TimeToGo") < 0)
            feed.Structure(view, {{kColumnTime, "", "lgHeader_ElapsedTime", 0, 0},
                                  {kColumnTime, "", "lgHeader_TimeToGo", 0, 0}});
        feed.All(view, {{1, {viewfeed::Time(kTenMinutes - remaining), viewfeed::Time(remaining)}}});
    }
    // The finish flag rows the client sent, by time of day.
    std::vector<QRVTIME> SentFlags() {
        std::vector<QRVTIME> times;
        for (const clienttest::Sent& sent : TakeSent()) {
            if (sent.code != LapRowMessage::kLapRowAdd)
                continue;
            CKXGrowBuffer buffer(256);
            buffer.WriteBytes(sent.body.data(), static_cast<DWORD>(sent.body.size()));
            buffer.Reset();
            DWORD runId = 0;
            buffer >> runId;
            SLapRowWire wire;
            wire.FromMessage(buffer);
            EXPECT_EQ(runId, kRunID);
            EXPECT_TRUE(CAutoFinish::IsFinishFlag(wire.flags)) << wire.flags;
            times.push_back(wire.passingTime);
        }
        return times;
    }

    CQRVInterface m_look;
    CAutoFinishDialog dialog;
};

TEST_F(AutoFinishDialogTest, PracticeCountsDownAndFinishesWhereTheTimeRanOut) {
    StartRun(kNoRaceLaps, kTenMinutes);
    ASSERT_EQ(dialog.GetFollower().GetRunID(), kRunID);
    LoadRows({{.id = 1, .time = kTen, .flags = Flag(1, 0)},
              {.id = 2, .time = kTen + 590 * kSecond, .competitor = kSmith, .leadLap = 9},
              {.id = 3, .time = kTen + 598 * kSecond, .competitor = kJones, .leadLap = 9}});
    TakeSent();
    ASSERT_NO_FATAL_FAILURE(TimeToGo(31 * kSecond));
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_NO_FATAL_FAILURE(TimeToGo(29900000));
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Prepare for Finish on Time");
    EXPECT_EQ(dialog.GetLabel()->text().toStdString(), "Time Remaining");
    EXPECT_EQ(dialog.GetDisplay()->GetText(), "29");
    EXPECT_FALSE(dialog.GetPlusButton()->isVisible());
    consoletest::ExpectNothingClipped(dialog);
    consoletest::SaveShot(dialog, "auto-finish-time.png");

    ASSERT_NO_FATAL_FAILURE(TimeToGo(0));
    EXPECT_EQ(SentFlags(), (std::vector<QRVTIME>{kTen + kTenMinutes}))
        << "at 10:10:00, from the last passing";
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Practice is Finished");
    EXPECT_FALSE(dialog.GetCancelButton()->isVisible());
    EXPECT_TRUE(dialog.GetHideTimer()->isActive());
    ASSERT_NO_FATAL_FAILURE(TimeToGo(0));
    EXPECT_TRUE(SentFlags().empty()) << "once";
}

TEST_F(AutoFinishDialogTest, LeavesStaggeredRunsAloneAndLetsGoOnServerLoss) {
    StartRun(3, QRVTIME_NONE, kRunFlagRunning | kRunFlagStaggeredStart);
    EXPECT_EQ(dialog.GetFollower().GetRunID(), QRV_NO_ID);
    StartRun(3, QRVTIME_NONE);
    ASSERT_EQ(dialog.GetFollower().GetRunID(), kRunID);
    LoadRows({{.id = 1, .time = kTen, .flags = Flag(1, 0)}});
    AddRow({.id = 2, .time = kTen + 60 * kSecond, .competitor = kSmith, .leadLap = 1});
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.GetDisplay()->GetText(), " 2");
    EXPECT_TRUE(dialog.GetPlusButton()->isVisible());
    dialog.OnAddButton();
    EXPECT_EQ(dialog.GetDisplay()->GetText(), " 3");

    // The page moves to another run: the countdown waits out of sight, and is back with its run.
    CBaseRun other;
    other.SetID(kRunID + 1);
    CBaseRun own;
    own.SetID(kRunID);
    dialog.Connect(&other);
    EXPECT_FALSE(dialog.isVisible());
    AddRow({.id = 4, .time = kTen + 62 * kSecond, .competitor = kJones, .leadLap = 1});
    EXPECT_FALSE(dialog.isVisible()) << "a passing of its run does not bring it over the other";
    dialog.Connect(&own);
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.GetDisplay()->GetText(), " 3");

    // Turned staggered while counting down: let go and hidden.
    StartRun(3, QRVTIME_NONE, kRunFlagRunning | kRunFlagStaggeredStart);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.GetModel().IsConnected());

    StartRun(3, QRVTIME_NONE);
    AddRow({.id = 3, .time = kTen + 120 * kSecond, .competitor = kSmith, .leadLap = 2});
    ASSERT_TRUE(dialog.isVisible());
    client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.GetModel().IsConnected());
    EXPECT_EQ(dialog.GetFollower().GetRunID(), QRV_NO_ID);
}

// The countdown shows beside the passing view, never over its rows: below it (over the lap chart)
// where the screen has room, else right, left or above; over the view's corner only on a screen
// without room.
TEST(AutoFinishPlaceTest, TheCountdownSitsBesideThePassingViewNotOverItsRows) {
    const QSize box(180, 80);
    const struct {
        const char* name;
        QRect view;
        QRect screen;
        QPoint at;
    } rows[] = {
        {"room below", QRect(300, 100, 400, 600), QRect(0, 0, 1600, 1000), QPoint(300, 704)},
        {"the height taken, room on the right", QRect(0, 100, 400, 900), QRect(0, 0, 1600, 1000),
         QPoint(404, 100)},
        {"room on the left only", QRect(1200, 100, 400, 900), QRect(0, 0, 1600, 1000), QPoint(1016, 100)},
        {"the width taken, room above", QRect(0, 300, 1600, 700), QRect(0, 0, 1600, 1000), QPoint(0, 216)},
        {"no room anywhere", QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000), QPoint(1420, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QPoint at = CAutoFinishDialog::PlaceBeside(row.view, box, row.screen);
        EXPECT_EQ(at, row.at);
        EXPECT_TRUE(row.screen.contains(QRect(at, box)));
    }
}

}  // namespace autofinishdialog_test
