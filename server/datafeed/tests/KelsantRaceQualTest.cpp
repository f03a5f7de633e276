// The race and qualifying monitor: the lines of the two results views sent on the timer tick, once
// per change and in their form; a passing's burst ($J $G [$SR] $H [$SP]); the number of lines;
// moved and removed rows; refreshes; a hostile number; leaving the run; the tie hold in
// single-car qualifying.
#include <gtest/gtest.h>

#include "server/datafeed/KelsantRaceQual.h"
#include "server/datafeed/tests/KelsantMonitorFixture.h"
#include "server/datafeed/tests/KelsantTestSupport.h"

namespace kelsant_race_qual_test {

using namespace kelsanttest;
using datatest::kRunID;
using KelsantRaceQualTest = KelsantMonitorTest;

// Plays the server to a race and qualifying monitor and compares what reaches the recording host.
// Rows arrive in two views, race and best lap; the monitor turns them into lines, keeps the last
// line sent per position and sends changed ones on the timer tick. A passing breaks that rhythm:
// its competitor's lines are held back until both views have changed, then leave together without
// a tick. Start builds a new rig, Field fills both views and leaves nothing outstanding, and Take
// empties the host, so each check sees only what came since the previous one.
TEST(KelsantRaceQualPlainTest, WithoutARunNothingIsSent) {
    kelsanttest::ClientFixture fixture;
    kelsanttest::RecordingHost host;
    CKelsantRaceQual race(&host, &fixture.client);
    race.OnConnect(0xFFFFFFFF);
    race.OnTimer();
    race.Refresh();
    race.PassingReceived(0xFFFFFFFF, "$J,\"\",\"00:00:00.000\",\"00:00:00.000\"\r\n");
    EXPECT_EQ(race.GetCarNumber(17), "");
    EXPECT_TRUE(host.records.empty());
    EXPECT_TRUE(host.events.empty());
}

TEST_F(KelsantRaceQualTest, LinesGoOnTheTickOncePerChangeInTheirFormAndTheFirstDataOfBothViewsRefreshes) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // A view asks the server for its rows when the monitor attaches, and only then.
    Race(ViewMessage::kRowsAll, {{12, 1, "12", 3, 185123456, 61000000, 87.6549}, {17, 2, "17", 2}});
    EXPECT_TRUE(rig->host.Take().empty());
    // The best lap 0xFFFF of row 17 comes out as 0 in its $H line.
    Best(ViewMessage::kRowsAll, {{12, 1, "12", 2, 61000000, 87.6549}, {17, 2, "17", 0xFFFF}});
    EXPECT_TRUE(rig->host.Take().empty()) << "the refresh after the first data has no line stored yet";

    // The first tick sends all race lines by position, then all best-lap lines.
    rig->race.OnTimer();
    EXPECT_EQ(rig->host.Texts(),
              (Records{"$G,1,\"12\",3,\"00:03:05.123\"\r\n", "$G,2,\"17\",2,\"00:59:59.999\"\r\n",
                       "$H,1,\"12\",2,\"00:01:01.000\"\r\n", "$H,2,\"17\",0,\"00:59:59.999\"\r\n"}));
    for (const RecordingHost::Record& record : rig->host.records)
        EXPECT_EQ(record.recordClass, 2);
    rig->host.Take();
    rig->race.OnTimer();
    EXPECT_TRUE(rig->host.Take().empty()) << "unchanged lines are never sent again";

    // A changed row goes on the next tick; an unchanged one in the same message does not.
    Race(ViewMessage::kRowsModify, {{12, 1, "12", 3, 185123456, 61000000, 87.6549}, {17, 2, "17", 3}});
    EXPECT_TRUE(rig->host.Take().empty());
    rig->race.OnTimer();
    EXPECT_EQ(rig->host.Take(), (Records{"G2"}));

    // A refresh sends every stored line: $H, then $G, each by position.
    rig->race.Refresh();
    EXPECT_EQ(rig->host.Take(), (Records{"H1", "H2", "G1", "G2"}));
}

TEST_F(KelsantRaceQualTest, APassingWaitsForBothOfItsRowsAndLeavesInOneBurst) {
    struct Case {
        const char* name;
        int sendSP, sendSR;
        Records burst;
    };
    // In a burst each speed line follows its own result line: $SR after $G, and $SP after $H.
    const Case cases[] = {
        {"plain", 0, 0, {"J", "G1", "H1"}},
        {"with speeds", 1, 1, {"J", "G1", "SR1", "H1", "SP1"}},
        {"best-lap speeds only", 1, 0, {"J", "G1", "H1", "SP1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts a new rig with its own speed switches, so no stored line or pending
        // passing carries over.
        ASSERT_NO_FATAL_FAILURE(Start(kRunFlagRunning, c.sendSP, c.sendSR, 3));
        Field({{12, 1, "12", 1}, {17, 2, "17", 1}}, {{12, 1, "12", 1}, {17, 2, "17", 1}});

        // The passing has to be known before its rows change; from then on the monitor holds back
        // the lines of competitor 12.
        rig->race.PassingReceived(12, "$J,\"12\",\"00:01:00.000\",\"00:02:00.000\"\r\n");
        Race(ViewMessage::kRowsModify, {{12, 1, "12", 2, 120 * kSecond, 60 * kSecond, 90.0}});
        // A tick between the two row changes must not let the new $G go ahead of its $J.
        rig->race.OnTimer();
        EXPECT_TRUE(rig->host.Take().empty()) << "the race line waits with the passing";
        Best(ViewMessage::kRowsModify, {{12, 1, "12", 2, 60 * kSecond, 90.0}});
        EXPECT_EQ(rig->host.Take(), c.burst);
        EXPECT_TRUE(rig->race.GetPendingPassings().empty());
        // The burst went out without a tick, so the next tick would repeat its lines if they had
        // not been stored as sent.
        rig->race.OnTimer();
        EXPECT_TRUE(rig->host.Take().empty()) << "the burst's lines are stored";
    }
}

TEST_F(KelsantRaceQualTest, OnlyACompetitorsLatestPassingWaitsAndAPassingWithoutCompetitorIsDropped) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Field({{12, 1, "12", 1}, {17, 2, "17", 1}}, {{12, 1, "12", 1}, {17, 2, "17", 1}});
    rig->race.PassingReceived(kNone, "$J,\"\",\"00:00:01.000\",\"00:00:01.000\"\r\n");
    rig->race.PassingReceived(17, "$J,\"17\",\"00:01:00.000\",\"00:02:00.000\"\r\n");
    // The second passing of competitor 17 replaces the first, so the burst below carries
    // 00:03:01.000 and nothing of 00:02:00.000.
    rig->race.PassingReceived(17, "$J,\"17\",\"00:01:01.000\",\"00:03:01.000\"\r\n");
    EXPECT_EQ(rig->race.GetPendingPassings().size(), 1u);
    // The best-lap row first this time: the order of the two views does not matter.
    Best(ViewMessage::kRowsModify, {{17, 2, "17", 2, 61 * kSecond}});
    EXPECT_TRUE(rig->host.Take().empty());
    Race(ViewMessage::kRowsModify, {{17, 2, "17", 2, 181 * kSecond}});
    EXPECT_EQ(rig->host.Texts(),
              (Records{"$J,\"17\",\"00:01:01.000\",\"00:03:01.000\"\r\n",
                       "$G,2,\"17\",2,\"00:03:01.000\"\r\n", "$H,2,\"17\",2,\"00:01:01.000\"\r\n"}));
}

TEST_F(KelsantRaceQualTest, SpeedLinesStopAtTheNumberOfLinesAndNeedTheirSwitch) {
    struct Case {
        const char* name;
        int sendSP, sendSR, lines;
        Records tick;
    };
    // With a limit of three, four rows give four $G and four $H but only three speed lines. The
    // limit does not touch $G and $H, and zero lines suppress both speed records although their
    // switches are on.
    const Case cases[] = {
        {"three lines of $SR",
         0,
         1,
         3,
         {"G1", "G2", "G3", "G4", "H1", "H2", "H3", "H4", "SR1", "SR2", "SR3"}},
        {"three lines of $SP",
         1,
         0,
         3,
         {"G1", "G2", "G3", "G4", "H1", "H2", "H3", "H4", "SP1", "SP2", "SP3"}},
        {"both off", 0, 0, 3, {"G1", "G2", "G3", "G4", "H1", "H2", "H3", "H4"}},
        {"no lines", 1, 1, 0, {"G1", "G2", "G3", "G4", "H1", "H2", "H3", "H4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Start(kRunFlagRunning, c.sendSP, c.sendSR, c.lines));
        Race(ViewMessage::kRowsAll, {{1, 1, "1"}, {2, 2, "2"}, {3, 3, "3"}, {4, 4, "4"}});
        Best(ViewMessage::kRowsAll, {{1, 1, "1"}, {2, 2, "2"}, {3, 3, "3"}, {4, 4, "4"}});
        // On a tick the speed lines come after all $G and $H lines, unlike in a burst, where they
        // sit between them.
        rig->race.OnTimer();
        EXPECT_EQ(rig->host.Take(), c.tick);
    }
}

TEST_F(KelsantRaceQualTest, AMovedRowSendsBothPositionsAndARemovedRowForgetsItsLines) {
    ASSERT_NO_FATAL_FAILURE(Start(kRunFlagRunning, 0, 1, 75));
    Field({{12, 1, "12", 2}, {17, 2, "17", 1}}, {{12, 1, "12", 1}, {17, 2, "17", 1}});
    // The two competitors swap places in one message. Stored lines belong to positions, so both
    // places have a new text: 17 with 3 laps at position 1, and 12 with 2 laps at position 2.
    Race(ViewMessage::kRowsModify, {{17, 1, "17", 3}, {12, 2, "12", 2}});
    rig->race.OnTimer();
    EXPECT_EQ(rig->host.Take(), (Records{"G1", "G2", "SR1", "SR2"}));

    // Competitor 12 leaves position 2; a newcomer there with the very same line is new again.
    Race(ViewMessage::kRowsRemove, {{12, 2, "12", 2}});
    rig->race.OnTimer();
    EXPECT_TRUE(rig->host.Take().empty());
    // Competitor 20 brings the number 12 and 2 laps, the text last sent for position 2. If the
    // removal had left the stored line, this row would look unchanged and never reach the
    // scoreboard.
    Race(ViewMessage::kRowsAdd, {{20, 2, "12", 2}});
    rig->race.OnTimer();
    EXPECT_EQ(rig->host.Take(), (Records{"G2", "SR2"}));
}

TEST_F(KelsantRaceQualTest, RefreshCompetitorResendsItsFourLinesFoundByItsRows) {
    ASSERT_NO_FATAL_FAILURE(Start(kRunFlagRunning, 1, 1, 75));
    // Competitor 12 is second in the race and first by best lap, so the refresh has to look up
    // each view separately: $G and $SR for position 2, $H and $SP for position 1.
    Field({{12, 2, "12", 1}, {17, 1, "17", 2}}, {{12, 1, "12", 1}, {17, 2, "17", 1}});
    rig->race.RefreshCompetitor(12);
    EXPECT_EQ(rig->host.Take(), (Records{"G2", "H1", "SP1", "SR2"}));
    // Competitor 99 has no row in either view, so there is no position to resend.
    rig->race.RefreshCompetitor(99);
    EXPECT_TRUE(rig->host.Take().empty());

    // Without speed lines a competitor's lines are never all stored: nothing goes.
    ASSERT_NO_FATAL_FAILURE(Start());
    Field({{12, 2, "12", 1}, {17, 1, "17", 2}}, {{12, 1, "12", 1}, {17, 2, "17", 1}});
    rig->race.RefreshCompetitor(12);
    EXPECT_TRUE(rig->host.Take().empty());
}

TEST_F(KelsantRaceQualTest, AHostileNumberStaysOneFieldOfOneRecord) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The quote, comma and line end in this number would close its field and start a forged $G
    // record if they were copied as they are.
    const std::string hostile = "12\",9,\"0\r\n$G,1,\"66";
    Race(ViewMessage::kRowsAll, {{12, 1, hostile, 1}});
    Best(ViewMessage::kRowsAll, {{12, 1, hostile, 1}});
    rig->race.OnTimer();
    ASSERT_EQ(rig->host.records.size(), 2u);
    for (const std::string& record : rig->host.Texts()) {
        // The first line end found must be the closing one, so the number added none of its own.
        // Five fields then mean that its commas stayed inside the quotes.
        EXPECT_EQ(record.find("\r\n"), record.size() - 2) << record;
        EXPECT_EQ(Fields(record).size(), 5u) << record;
    }
    EXPECT_EQ(rig->race.GetCarNumber(12), hostile) << "the number itself is the view's";
    EXPECT_EQ(rig->race.GetCarNumber(17), "");
}

TEST_F(KelsantRaceQualTest, DisconnectLetsTheViewsGoAndForgetsEveryLine) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Field({{12, 1, "12", 1}}, {{12, 1, "12", 1}});
    rig->race.PassingReceived(12, "$J\r\n");
    // Reading the codes here discards the messages of the connection, so the next read shows only
    // what the disconnect sends: one detach for each of the two views.
    SentCodes();
    rig->race.OnDisconnect();
    EXPECT_EQ(SentCodes(), (std::vector<WORD>{ViewMessage::kViewDetach, ViewMessage::kViewDetach}));
    EXPECT_EQ(rig->race.GetRaceView(), nullptr);
    EXPECT_TRUE(rig->race.GetPendingPassings().empty());
    // Neither a refresh nor a tick may bring back lines of the run that was left.
    rig->race.Refresh();
    rig->race.OnTimer();
    EXPECT_TRUE(rig->host.Take().empty());
    EXPECT_EQ(rig->race.GetCarNumber(12), "");
}

// Single-car qualifying: equal best lap times hold the output once per competitor joining a tie.
TEST_F(KelsantRaceQualTest, ATieOnBestLapTimeHoldsTheOutputInSingleCarQualifyingOnly) {
    // 62.345 seconds; the case with different times adds 1000 microseconds, which makes 62.346,
    // one step in the last printed digit.
    const QRVTIME lap = 62 * kSecond + 345000;
    struct Case {
        const char* name;
        WORD flags;
        QRVTIME first, second;
        std::vector<std::string> events;
    };
    // A hold needs the running flag and the single-car flag together, and two equal times that
    // exist. Two competitors without a time have equal values too, but that is no tie.
    const Case cases[] = {
        {"a tie in single-car qualifying",
         kRunFlagRunning | kRunFlagSingleCarQualifying,
         lap,
         lap,
         {"hold", "tie"}},
        {"a race", kRunFlagRunning, lap, lap, {}},
        {"a qualifying no longer active", kRunFlagSingleCarQualifying, lap, lap, {}},
        {"no best time yet", kRunFlagRunning | kRunFlagSingleCarQualifying, QRVTIME_NONE, QRVTIME_NONE, {}},
        {"different times", kRunFlagRunning | kRunFlagSingleCarQualifying, lap, lap + 1000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Start(c.flags));
        // Competitor 20 has no time yet and so stays outside the tie of the other two.
        Best(ViewMessage::kRowsAll, {{12, 1, "12", 2, c.first}, {17, 2, "17", 3, c.second}, {20, 3, "20"}});
        EXPECT_EQ(rig->host.events, c.events);
    }

    // The tie stays: no new hold; a third competitor joins it: hold and tell again.
    ASSERT_NO_FATAL_FAILURE(Start(kRunFlagRunning | kRunFlagSingleCarQualifying));
    Best(ViewMessage::kRowsAll, {{12, 1, "12", 2, lap}, {17, 2, "17", 3, lap}, {20, 3, "20"}});
    // The same row comes again with the same time. Competitor 12 is already known as tied, so the
    // events stay at two.
    Best(ViewMessage::kRowsModify, {{12, 1, "12", 2, lap}});
    EXPECT_EQ(rig->host.events, (std::vector<std::string>{"hold", "tie"}));
    // Competitor 20 reaches the same time, which adds a second hold and tie pair.
    Best(ViewMessage::kRowsModify, {{20, 3, "20", 4, lap}});
    EXPECT_EQ(rig->host.events, (std::vector<std::string>{"hold", "tie", "hold", "tie"}));
    // A new connection forgets the tied rows.
    rig->race.OnDisconnect();
    rig->race.OnConnect(kRunID);
    // The reconnected monitor has a new best-lap view, which needs its column layout before rows
    // can be read into it.
    Structure(rig->race.GetBestLapView(), kBestLapColumns);
    Best(ViewMessage::kRowsAll, {{12, 1, "12", 2, lap}, {17, 2, "17", 3, lap}});
    // Four events from before the reconnect plus a new pair make six: the same two competitors
    // count as newly tied.
    EXPECT_EQ(rig->host.events.size(), 6u);
}

}  // namespace kelsant_race_qual_test
