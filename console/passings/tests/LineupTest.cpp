// The lineup's decisions: the method and scheme from the default run, which runs and flags bring
// the lineup up, the proposal after each flag and without one, the rows that back to the last
// completed lap deletes, and the leader's arrival that race up to the yellow waits for. Then the
// lineup list's: counting passings, track order and race results, current places, changes by
// hand, and what a line shows. Then the dialog on a fed client: a red flag gone back to the last
// completed lap (rows deleted, lineup connected, undone) and a lineup made by hand.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>

#include <vector>

#include "console/passings/Lineup.h"
#include "console/passings/LineupDialog.h"
#include "console/passings/LineupListCtrl.h"
#include "console/passings/LineupOrder.h"
#include "console/passings/tests/PassingsTestSupport.h"
#include "controls/QRVInterface.h"
#include "datamodel/BaseRun.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/RunFlags.h"

namespace lineup_test {

// QRVTIME counts a second as 1000000, so row times below can be written as whole seconds.
constexpr QRVTIME kSecond = 1000000;
// The colour values go unshifted into the helpers below, which move them into the flag state bits.
// Value 0 is used further down for flag rows without one of these colours, such as the finish.
constexpr int kGreen = 1;
constexpr int kYellow = 2;
constexpr int kYellowNoCount = 3;
constexpr int kRed = 4;

// Packs three fields into one word: the row kind that marks a flag row, the colour, and the flag's
// own kind. Kind 0 is a plain colour flag. With another kind even yellow is no caution, as
// Flag(kYellow, 2) checks.
DWORD Flag(int colour, int kind = 0) {
    return static_cast<DWORD>(SLapRowWire::kRowFlag) << SLapRowWire::kKindShift |
           static_cast<DWORD>(colour) << SLapRowWire::kFlagStateShift |
           static_cast<DWORD>(kind) << SLapRowWire::kFlagKindShift;
}
// A flag row belongs to no car, so it carries QRV_NO_ID where a passing has its competitor.
SLineupRow FlagRow(int colour, int leadLap) {
    return {Flag(colour), QRV_NO_ID, leadLap, 0};
}
// The row kind bits stay 0, which makes this a passing. The colour is then the flag the car
// crossed under, in the same bits where a flag row keeps its own colour.
SLineupRow Pass(DWORD car, int leadLap, int colour = kGreen) {
    return {static_cast<DWORD>(colour) << SLapRowWire::kFlagStateShift, car, leadLap, 0};
}

TEST(LineupTest, SettingsRunsAndFlags) {
    struct Case {
        INT64 method;
        INT64 scheme;
        DWORD settings;
    };
    // An unset value, QRVTIME_NONE or -1, takes the default. Method 0 is a real choice of no
    // method, so {0, 2} leaves the race results bit alone, and the unknown method 3 also sets no
    // method bit.
    for (const Case& c :
         {Case{QRVTIME_NONE, QRVTIME_NONE, CLineup::kBackToLastCompletedLap | CLineup::kTrackOrder},
          Case{-1, -1, CLineup::kBackToLastCompletedLap | CLineup::kTrackOrder},
          Case{2, 2, CLineup::kRaceUpToYellow | CLineup::kRaceResults}, Case{0, 2, CLineup::kRaceResults},
          Case{3, 1, CLineup::kTrackOrder}})
        EXPECT_EQ(CLineup::Settings(c.method, c.scheme), c.settings) << c.method << " " << c.scheme;

    // The first check meets all conditions: a race, the running flag and a method. Each check
    // after it takes one of them away, so a failure points to the condition that was lost.
    const DWORD both = CLineup::kBackToLastCompletedLap | CLineup::kTrackOrder;
    EXPECT_TRUE(CLineup::UsesOvalFunctions(kRunTypeRace, kRunFlagRunning, both));
    EXPECT_FALSE(CLineup::UsesOvalFunctions(kRunTypeRace, 0, both)) << "not being timed";
    EXPECT_FALSE(CLineup::UsesOvalFunctions(kRunTypePractice, kRunFlagRunning, both));
    EXPECT_FALSE(CLineup::UsesOvalFunctions(kRunTypeQualifying, kRunFlagRunning, both));
    EXPECT_FALSE(CLineup::UsesOvalFunctions(kRunTypeRace, kRunFlagRunning, CLineup::kTrackOrder));

    for (int colour : {kYellow, kYellowNoCount, kRed})
        EXPECT_TRUE(CLineup::IsYellowOrRedFlag(Flag(colour))) << colour;
    // The last value is a passing under yellow. Its state bits equal those of a yellow flag, so
    // the row kind has to be tested as well as the colour.
    for (DWORD flags :
         {Flag(kGreen), Flag(0), Flag(0, 2), Flag(0, 3), Flag(kYellow, 2), Pass(7, 1, kYellow).flags})
        EXPECT_FALSE(CLineup::IsYellowOrRedFlag(flags)) << flags;
}

TEST(LineupTest, TheProposalAfterAFlag) {
    // lap is the value proposed for the lineup, while sentenceLap is the number shown in the text.
    // They differ when going back: a flag in lap 12 is named with 12 but proposes 11.
    struct Case {
        DWORD method;
        int colour;
        int leadLap;
        int lap;
        const char* sentence;
        int sentenceLap;
        int low;
        int high;
        bool editable;
        bool raceTo;
    };
    // Going back from lead lap 12 proposes 12 - 1 = 11 with a range of 10 to 12. In lead lap 0 the
    // lap stops at 0, but the low end is still 0 - 2 = -2. Racing up from lap 7 proposes 8 under a
    // counting yellow. Under a not-counting one it stays at 7 and can't be edited, because the
    // leader's arrival decides.
    for (const Case& c : {
             Case{CLineup::kBackToLastCompletedLap, kYellow, 12, 11, "lgLabel_Make_Lineup_For_Lap", 12, 10,
                  12, true, false},
             Case{CLineup::kBackToLastCompletedLap, kRed, 12, 11, "lgLabel_Back_to_Lap", 12, 10, 12, true,
                  false},
             Case{CLineup::kBackToLastCompletedLap, kYellow, 0, 0, "lgLabel_Make_Lineup_For_Lap", 0, -2, 0,
                  true, false},
             Case{CLineup::kRaceUpToYellow, kYellow, 7, 8, "lgLabel_Race_to_Lap", 8, 5, 9, true, true},
             Case{CLineup::kRaceUpToYellow, kYellowNoCount, 7, 7, "lgLabel_Wait_For_Leader", 7, 5, 8, false,
                  false},
         }) {
        // The scheme bit is added to each method because Propose takes the combined settings word,
        // and the scheme must not disturb the proposal.
        const CLineup::Proposal p = CLineup::Propose(c.method | CLineup::kTrackOrder, c.colour, c.leadLap);
        const std::string what =
            std::to_string(c.method) + "/" + std::to_string(c.colour) + "/" + std::to_string(c.leadLap);
        EXPECT_TRUE(p.hasLap) << what;
        EXPECT_EQ(p.lap, c.lap) << what;
        EXPECT_EQ(p.sentence, c.sentence) << what;
        EXPECT_EQ(p.sentenceLap, c.sentenceLap) << what;
        EXPECT_EQ(p.spinLow, c.low) << what;
        EXPECT_EQ(p.spinHigh, c.high) << what;
        EXPECT_EQ(p.lapEditable, c.editable) << what;
        EXPECT_EQ(p.raceTo, c.raceTo) << what;
    }
    // With a scheme but no method the flag is still named, yet no lap is proposed, so hasLap has
    // to be checked before lap is used.
    EXPECT_EQ(CLineup::Propose(CLineup::kTrackOrder, kRed, 3).flagName, "lgLabel_Red_Flag");
    EXPECT_FALSE(CLineup::Propose(CLineup::kTrackOrder, kRed, 3).hasLap) << "no method";

    // By hand in lead lap 9 the proposal is 9 - 1 = 8, and the range reaches 10, one past the lead
    // lap. After a flag, going back ends the range at the lead lap itself.
    const CLineup::Proposal manual = CLineup::ProposeManual(9, true);
    EXPECT_EQ(manual.lap, 8);
    EXPECT_EQ(manual.spinHigh, 10);
    EXPECT_EQ(CLineup::ProposeManual(0, true).lap, 0) << "never negative";
    EXPECT_EQ(CLineup::ProposeManual(5, false).lap, 0);
}

TEST(LineupTest, BackToTheLastCompletedLapDeletesTheInterruptedLap) {
    // A red flag in lead lap 12: the passings of lap 12 before it go, flags and later rows stay.
    const std::vector<SLineupRow> rows = {Pass(1, 11), Pass(2, 11),       Pass(1, 12), FlagRow(kYellow, 12),
                                          Pass(2, 12), FlagRow(kRed, 12), Pass(3, 12), Pass(1, 12, kRed)};
    // Index 5 is the red flag and 11 the lap to keep. The result holds indexes, latest row first:
    // 4 and 2 are lap 12 passings before the flag. Index 3 is a flag row, 6 and 7 come after the
    // red flag, and 0 and 1 belong to lap 11.
    EXPECT_EQ(CLineup::RowsBackToLap(rows, 5, 11), (std::vector<size_t>{4, 2}));
    EXPECT_TRUE(CLineup::RowsBackToLap(rows, 5, 12).empty()) << "the target lap itself stays";
    // There are eight rows, so index 9 is past the end. The answer is an empty list: without its
    // flag row, nothing is chosen for deletion.
    EXPECT_TRUE(CLineup::RowsBackToLap(rows, 9, 11).empty()) << "a vanished flag row";
}

TEST(LineupTest, RaceUpToTheYellowWaitsForTheLeader) {
    // Lead lap 7: cars 1 and 2 crossed under green, then the not-counting yellow.
    std::vector<SLineupRow> rows = {Pass(3, 6), Pass(1, 7), Pass(2, 7), Pass(3, 7, kYellow),
                                    FlagRow(kYellowNoCount, 7)};
    // The result is a row index, with -1 for no arrival yet. Here the flag is the last row, so no
    // car can have arrived under it.
    EXPECT_EQ(CLineup::LeaderArrival(rows, 7), -1);
    rows.push_back(Pass(3, 7, kYellowNoCount));
    // Car 3 did pass in lap 7 before the flag, but under the counting yellow, and that does not
    // make it a car to wait for.
    EXPECT_EQ(CLineup::LeaderArrival(rows, 7), -1) << "car 3 never crossed under green in this lap";
    rows.push_back(Pass(2, 7, kYellowNoCount));
    // Car 2 was second across under green, yet its arrival counts: a green crossing in this lap is
    // enough, it need not be the first. The index is 6 because car 3's passing took 5.
    EXPECT_EQ(CLineup::LeaderArrival(rows, 7), 6);
    rows.push_back(Pass(1, 7, kYellowNoCount));
    EXPECT_EQ(CLineup::LeaderArrival(rows, 7), 6) << "the first arrival under the flag";
}

// The shift binds tighter than the OR, so the colour is moved first and the extra bits, such as
// kDeleted, are added unshifted. The field order differs from SLineupRow: car, flags, laps, lead
// lap.
SLineupPassing Crossing(DWORD car, int leadLap, int laps, int colour = kGreen, DWORD more = 0) {
    return {car, static_cast<DWORD>(colour) << SLapRowWire::kFlagStateShift | more, laps, leadLap};
}
// Cars 1 to 6 are the run's; 5 has its result hidden, 6 did not start.
const CLineupOrder::Test kShown = [](DWORD car) { return car >= 1 && car <= 6 && car != 5; };
// Cars 5 and 7 pass this test, so it is kShown that keeps them out. Car 6 passes kShown and fails
// here, which makes it counted but not listed.
const CLineupOrder::Test kActive = [](DWORD car) { return car != 6; };

// Reduces a lineup to its car numbers, so that one comparison checks both the order and who is in
// it.
std::vector<DWORD> Cars(const std::vector<SLineupEntry>& entries) {
    std::vector<DWORD> cars;
    for (const SLineupEntry& entry : entries)
        cars.push_back(entry.competitor);
    return cars;
}

TEST(LineupOrderTest, TrackOrderUpToTheLineupLap) {
    const std::vector<SLineupPassing> rows = {
        Crossing(4, 8, 6),  // two laps down, stopped before the lap
        Crossing(1, 10, 10),
        Crossing(2, 10, 10),
        Crossing(3, 10, 9),
        Crossing(2, 10, 10),                                // twice in the lap: the later one
        Crossing(6, 10, 10),                                // did not start
        Crossing(5, 10, 10),                                // hidden
        Crossing(7, 10, 10),                                // not of the run
        Crossing(3, 10, 10, kRed),                          // under red: its passing before
        Crossing(1, 10, 11, kYellowNoCount),                // under a not-counting yellow
        Crossing(4, 10, 9, kGreen, SLapRowWire::kDeleted),  // deleted
        Crossing(1, 11, 11),                                // after the lineup lap
    };
    // Lap 10 comes before lap 8, and within a lap the earlier passing is ahead. Car 2 counts from
    // its later passing, which puts it behind car 3. Car 4 last passed in lap 8 and goes to the
    // end instead of dropping out.
    const std::vector<SLineupEntry> lineup = CLineupOrder::TrackOrder(rows, 10, kShown, kActive);
    EXPECT_EQ(Cars(lineup), (std::vector<DWORD>{1, 3, 2, 4}));
    EXPECT_EQ(lineup[2].key, 3);
    EXPECT_EQ(lineup[3].key, 5) << "the car that did not start keeps its place in the count";
    // Car 4 had 6 laps when the leader had 8, and 6 - 8 = -2. The difference is taken at its own
    // passing; against the lineup lap 10 it would be -4.
    EXPECT_EQ(CLineupOrder::CellText(lineup[3], 3, CLineupOrder::kDiff, "", "", ""), "-2");
    EXPECT_EQ(CLineupOrder::CellColour(lineup[3], 3, CLineupOrder::kLaps), RGB(192, 192, 192));
    EXPECT_EQ(CLineupOrder::CellColour(lineup[0], 0, CLineupOrder::kLaps), RGB(255, 255, 255));
}

TEST(LineupOrderTest, RaceResultsAndCurrentPlaces) {
    // Each result is car, laps and place. Car 6 is left out by kActive and car 9 by the first test
    // given below, so the lineup starts with car 2 although it finished second.
    const std::vector<SLineupResult> results = {{6, 12, 1}, {2, 12, 2}, {1, 12, 3}, {9, 12, 4}, {3, 11, 5}};
    std::vector<SLineupEntry> lineup = CLineupOrder::RaceResults(
        results, [](DWORD car) { return car <= 6; }, kActive);
    EXPECT_EQ(Cars(lineup), (std::vector<DWORD>{2, 1, 3}));
    EXPECT_EQ(lineup[2].leaderLaps, 12) << "the first active car's laps";

    // On track now: 3, then the head 2, then 1.
    std::vector<SLineupPassing> current;
    for (const SLineupPassing& row : {Crossing(3, 12, 11), Crossing(2, 13, 13), Crossing(1, 13, 13)})
        CLineupOrder::AddEligible(current, row, true, kShown);
    // Places are counted from the passing of the lineup's first car and go round past the end. Car
    // 2 is the head with 1, car 1 follows with 2, and car 3, which passed before the head, gets 3.
    CLineupOrder::UpdatePositions(lineup, current);
    EXPECT_EQ(lineup[0].position, 1);
    EXPECT_EQ(lineup[1].position, 2);
    EXPECT_EQ(lineup[2].position, 3) << "passed before the head: counted after the wrap";

    // Car 2 heads this lineup too, but the one current passing is car 3's, so there is no point to
    // count from. Place 0 stands for unknown and shows as two dashes.
    std::vector<SLineupEntry> headless = CLineupOrder::RaceResults(results, kShown, kActive);
    CLineupOrder::UpdatePositions(headless, {Crossing(3, 12, 11)});
    EXPECT_EQ(headless[0].position, 0) << "no passing of the head: no places";
    EXPECT_EQ(CLineupOrder::CellText(headless[0], 0, CLineupOrder::kCurrent, "", "", ""), "--");
    EXPECT_EQ(CLineupOrder::PictureOf(headless[0]), CLineupOrder::Picture::kDown);
}

TEST(LineupOrderTest, ChangesByHandAndWhatALineShows) {
    std::vector<SLineupEntry> lineup = {
        {1, 10, 10, 1, 0}, {2, 10, 10, 2, 0}, {3, 10, 10, 3, 0}, {4, 10, 9, 4, 0}};
    CLineupOrder::Move(lineup, 0, 2);  // line 1 dragged onto line 3
    EXPECT_EQ(Cars(lineup), (std::vector<DWORD>{2, 3, 1, 4}));
    // Car 1 came with key 1 and now has 3: a move renumbers the keys, so they follow the new order
    // and don't travel with the car.
    EXPECT_EQ(lineup[2].key, 3);
    CLineupOrder::SetToBack(lineup, 0);
    EXPECT_EQ(Cars(lineup), (std::vector<DWORD>{3, 1, 4, 2}));

    struct Case {
        int key;
        int position;
        CLineupOrder::Picture picture;
        COLORREF onLine3;
    };
    // Key is the place the car should have, position the one it has now. From 5 to 3 it must move
    // up, from 2 to 3 down, and 3 on 3 is right. The unknown place 0 also gives the down picture,
    // but stays white instead of red.
    for (const Case& c : {Case{3, 5, CLineupOrder::Picture::kUp, RGB(255, 0, 0)},
                          Case{3, 2, CLineupOrder::Picture::kDown, RGB(255, 0, 0)},
                          Case{3, 3, CLineupOrder::Picture::kTick, RGB(0, 170, 0)},
                          Case{3, 0, CLineupOrder::Picture::kDown, RGB(255, 255, 255)}}) {
        const SLineupEntry entry{1, 10, 10, c.key, c.position};
        EXPECT_EQ(CLineupOrder::PictureOf(entry), c.picture) << c.key << " " << c.position;
        // Line index 2 is the third line, which matches key 3 in all four cases, so the colour
        // depends on the position alone.
        EXPECT_EQ(CLineupOrder::CellColour(entry, 2, CLineupOrder::kName), c.onLine3)
            << c.key << " " << c.position;
    }
    const SLineupEntry noLaps{1, CLineupOrder::kNoLaps, CLineupOrder::kNoLaps, 1, 0};
    // kNoLaps marks a car without a lap count. Both the laps and the difference show as empty
    // text, so the marker never appears as a number.
    EXPECT_EQ(CLineupOrder::CellText(noLaps, 0, CLineupOrder::kLaps, "", "", ""), "");
    EXPECT_EQ(CLineupOrder::CellText(noLaps, 0, CLineupOrder::kDiff, "", "", ""), "");
    EXPECT_EQ(CLineupOrder::CellText(noLaps, 4, CLineupOrder::kLine, "", "", ""), "5");

    // The count is read as text from the tenth string, index 9. A list too short to have it, an
    // empty string and text that is no number all give 0.
    std::vector<std::string> additional(10);
    EXPECT_EQ(CLineupOrder::CausedCount({}), 0);
    additional[9] = "2";
    EXPECT_EQ(CLineupOrder::CausedCount(additional), 2);
    additional[9] = "x";
    EXPECT_EQ(CLineupOrder::CausedCount(additional), 0);
    EXPECT_EQ(CLineupOrder::CausedChange(0, true), 1);
    // CausedChange returns the new count, and -1 means there is nothing to change. A caller must
    // test for -1 before storing the result.
    EXPECT_EQ(CLineupOrder::CausedChange(0, false), -1) << "nothing below 0";
    EXPECT_EQ(CLineupOrder::CausedChange(2, false), 1);
}

}  // namespace lineup_test

namespace lineupdialog_test {

using namespace passingstest;

// The dialog on a client fed as its result manager would: a race being timed with the default
// method and scheme (back to the last completed lap, track order).
class LineupDialogTest : public ClientFixture {
protected:
    // The base sets up the client first, and the look is initialized before the dialog gets a
    // pointer to it. The prompter is in place before Initialize, so a question can't reach a real
    // message box.
    void SetUp() override {
        ClientFixture::SetUp();
        m_look.Initialize();
        dialog.SetPrompter(&prompter);
        dialog.Initialize(&m_look, &client);
    }
    // The passings of lead laps 11 and 12 before the caution.
    void RaceToLap12() {
        // The running flag makes the dialog follow the run, which the assertion confirms before
        // any rows are loaded. Smith then leads with lap 12 begun in the rows while Jones has just
        // lap 11, so lap 11 is the last one both have.
        ModifyRun(kRunID, kRunFlagRunning);
        ASSERT_EQ(dialog.GetFollower().GetRunID(), kRunID);
        LoadRows({{.id = 1, .time = kTen, .flags = Flag(1, 0)},
                  {.id = 2, .time = kTen + 600 * kSecond, .competitor = kSmith, .lap = 11, .leadLap = 11},
                  {.id = 3, .time = kTen + 605 * kSecond, .competitor = kJones, .lap = 11, .leadLap = 11},
                  {.id = 4, .time = kTen + 660 * kSecond, .competitor = kSmith, .lap = 12, .leadLap = 12}});
    }
    // Takes the messages sent since the last call and returns the passing id and deleted bit of
    // each modified row. Taking them empties the queue, so a second call reports new changes
    // alone.
    std::vector<std::pair<DWORD, bool>> SentDeleted() {
        std::vector<std::pair<DWORD, bool>> rows;
        for (const clienttest::Sent& sent : TakeSent()) {
            if (sent.code != LapRowMessage::kLapRowsModify)
                continue;
            CKXGrowBuffer buffer(256);
            buffer.WriteBytes(sent.body.data(), static_cast<DWORD>(sent.body.size()));
            buffer.Reset();
            DWORD runId = 0;
            // The body starts with the run id, then the row count, then the rows. The id is not
            // used but must be read to reach the count.
            buffer >> runId;
            const DWORD count = SLapRowWire::ReadCount(buffer);
            for (DWORD i = 0; i < count; ++i) {
                SLapRowWire wire;
                wire.FromMessage(buffer);
                rows.emplace_back(static_cast<DWORD>(wire.passingId),
                                  (wire.flags & SLapRowWire::kDeleted) != 0);
            }
        }
        return rows;
    }

    // Members are destroyed in reverse order, so the look and the prompter have to stay declared
    // before the dialog that holds pointers to them.
    CQRVInterface m_look;
    consoletest::ScriptedPrompter prompter;
    CLineupDialog dialog;
};

TEST_F(LineupDialogTest, ARedFlagGoesBackToTheLastCompletedLap) {
    // A failed assertion inside the helper ends just the helper. This wrapper ends the test too,
    // so it does not go on with a half-fed client.
    ASSERT_NO_FATAL_FAILURE(RaceToLap12());
    EXPECT_FALSE(dialog.isVisible());
    AddRow({.id = 6, .time = kTen + 662 * kSecond, .flags = Flag(4, 0), .leadLap = 12});
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.GetLapEdit()->value(), 11);
    EXPECT_EQ(dialog.GetSentence()->text().toStdString(), "Red Flag in lap 12, go back to lap");
    consoletest::ExpectNothingClipped(dialog);
    consoletest::SaveShot(dialog, "lineup-after-caution.png");
    // Empties the queue, so that what is read after the button comes from the button.
    TakeSent();

    dialog.OnMakeLineupButton();
    EXPECT_EQ(dialog.GetState(), CLineupDialog::kStateBackToLap | CLineupDialog::kStateTrackOrder);
    EXPECT_TRUE(dialog.GetBackToLapTimer()->isActive());
    // The rows are changed from a timer, not in the click itself. Waiting until it stops lets the
    // whole deletion go out before the messages are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.GetBackToLapTimer()->isActive(); }, 5000));
    EXPECT_EQ(SentDeleted(), (std::vector<std::pair<DWORD, bool>>{{4, true}})) << "lap 12 before the flag";
    // Plays the server's answer: row 4 comes back with its deleted bit set. The dialog is expected
    // to build the list after this, from rows 2 and 3 of lap 11.
    ModifyRows({{.id = 4,
                 .time = kTen + 660 * kSecond,
                 .flags = Under(1) | SLapRowWire::kDeleted,
                 .competitor = kSmith,
                 .lap = 12,
                 .leadLap = 12}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.GetList()->GetEntries().size() == 2; }, 5000));
    EXPECT_EQ(dialog.GetList()->GetEntries()[0].competitor, kSmith);
    EXPECT_EQ(dialog.GetList()->GetEntries()[1].competitor, kJones);
    EXPECT_EQ(dialog.GetListFrame()->title().toStdString(), "Lineup Results of Lap 11:");
    EXPECT_EQ(dialog.GetStatus()->text().toStdString(), "The lineup is ready: change it where needed.");
    consoletest::ExpectNothingClipped(dialog);
    consoletest::SaveShot(dialog, "lineup-list.png");

    // Undo brings the deleted passing back.
    prompter.yes = {true};
    // The scripted yes answers the question that undo asks. The earlier deletion was already taken
    // from the queue, so the next check sees just the restored row 4.
    dialog.OnUndoLineupButton();
    EXPECT_EQ(SentDeleted(), (std::vector<std::pair<DWORD, bool>>{{4, false}}));
    EXPECT_TRUE(dialog.GetList()->GetEntries().empty());
}

TEST_F(LineupDialogTest, ManualLineupNeverTouchesTheRows) {
    ASSERT_NO_FATAL_FAILURE(RaceToLap12());
    AddRow({.id = 5, .time = kTen + 661 * kSecond, .flags = Flag(1, 0), .leadLap = 12});
    AddRow({.id = 6, .time = kTen + 662 * kSecond, .flags = Flag(0, 2), .leadLap = 12});
    EXPECT_FALSE(dialog.isVisible()) << "green and finish flags are no caution";
    // Opens the dialog without a caution. The proposal is again the lap before lead lap 12.
    dialog.PrepareManualOvalFunctions();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.GetLapEdit()->value(), 11);
    dialog.OnMakeLineupButton();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.GetList()->GetEntries().empty(); }, 5000));
    // Nothing has emptied the queue in this test, so the check covers the loading and the flags as
    // well as the button.
    EXPECT_TRUE(SentDeleted().empty());

    // A practice is no oval race.
    ModifyRun(kRunID, 0);
    // Run flags of 0 clear the running flag. The dialog then closes by itself and lets go of the
    // run, so later rows can't bring it up again.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.GetFollower().GetRunID(), QRV_NO_ID);
}

}  // namespace lineupdialog_test
