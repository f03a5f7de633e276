// The passings monitor: which lap rows make a $J record and when, photocell and manual passings
// that wait for a competitor, leaving the run, and an assigned passing reaching the scoreboard in
// its burst.
#include <gtest/gtest.h>

#include <set>

#include "server/datafeed/KelsantPassings.h"
#include "server/datafeed/KelsantRaceQual.h"
#include "server/datafeed/tests/KelsantMonitorFixture.h"
#include "server/datafeed/tests/KelsantTestSupport.h"

namespace kelsant_passings_test {

using namespace kelsanttest;
using namespace clienttest;
using datatest::kRunID;

// Feeds lap rows to a passings monitor through simulated server messages and checks the $J record
// each row leaves with the race monitor. The fixture starts a run, gives the race view competitor
// 17 and attaches the lap view with two rows; only then do the helpers deliver added or modified
// rows. The two monitors are linked: passings hands a finished record to the race monitor, which
// keeps it per competitor until that competitor's result rows arrive. Most tests read that pending
// store, and the last one follows a passing through to the host.
TEST(KelsantPassingsPlainTest, WithoutARunNothingIsSent) {
    kelsanttest::ClientFixture fixture;
    kelsanttest::RecordingHost host;
    CKelsantRaceQual race(&host, &fixture.client);
    CKelsantPassings passings(&host, &fixture.client, &race);
    passings.OnConnect(0xFFFFFFFF);
    passings.OnDisconnect();
    EXPECT_TRUE(host.records.empty());
}

class KelsantPassingsTest : public KelsantMonitorTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Start());
        // The race view gets competitor 17, but the best-lap view gets nothing, so a $J for 17
        // stays pending where Pending() can read it.
        Race(ViewMessage::kRowsAll, {{17, 1, "17", 1}});
        rig->passings.OnConnect(kRunID);
        ASSERT_NE(rig->passings.GetLapView(), nullptr);
        // The load body is the run ID, a row count of 2 and the rows: a transponder passing of
        // competitor 17 and a manual passing without competitor.
        FromServer(LapRowMessage::kLapViewAttach,
                   Concat({Le32(kRunID), Le32(2), LapRecord({1, 0, 17, 10 * kSecond}),
                           LapRecord({2, 3, kNone, 11 * kSecond})}));
    }
    void Add(const LapRow& row) {
        // One added row travels without a count; the modify message below carries one before its
        // rows.
        FromServer(LapRowMessage::kLapRowAdd, Concat({Le32(kRunID), LapRecord(row)}));
    }
    void Modify(const std::vector<LapRow>& rows) {
        Bytes body = Concat({Le32(kRunID), Le32(static_cast<DWORD>(rows.size()))});
        for (const LapRow& row : rows) {
            Bytes one = LapRecord(row);
            body.insert(body.end(), one.begin(), one.end());
        }
        FromServer(LapRowMessage::kLapRowsModify, body);
    }
    // The $J waiting for competitor 17, "" for none.
    std::string Pending() {
        // Pending passings are keyed by competitor ID, so a missing key means that no $J is
        // waiting.
        auto found = rig->race.GetPendingPassings().find(17);
        return found != rig->race.GetPendingPassings().end() ? found->second.recordJ : std::string();
    }
};

TEST_F(KelsantPassingsTest, TheRowsOfTheLoadMakeNoRecordAndATransponderPassingMakesOne) {
    EXPECT_EQ(Pending(), "");
    EXPECT_TRUE(rig->passings.GetWaitingRows().empty())
        << "an unassigned manual passing of the load does not wait";
    // 62.345678 seconds become 00:01:02.345, with the digits past the milliseconds cut, and 125
    // seconds become 00:02:05.000.
    Add({3, 0, 17, 20 * kSecond, 62 * kSecond + 345678, 125 * kSecond});
    EXPECT_EQ(Pending(), "$J,\"17\",\"00:01:02.345\",\"00:02:05.000\"\r\n");
}

TEST_F(KelsantPassingsTest, WhichRowsMakeARecordWhenTheyAreAdded) {
    struct Case {
        const char* name;
        LapRow row;
        std::string record;
        bool waits;
    };
    // A competitor is enough for a record, even without times. Without one, only photocell and
    // manual passings wait; flags and transponder passings do not.
    const Case cases[] = {
        {"transponder, no times",
         {10, 0, 17, 20 * kSecond},
         "$J,\"17\",\"00:00:00.000\",\"00:00:00.000\"\r\n",
         false},
        {"manual with competitor",
         {11, 3, 17, 21 * kSecond, kSecond, 2 * kSecond},
         "$J,\"17\",\"00:00:01.000\",\"00:00:02.000\"\r\n",
         false},
        {"photocell with competitor",
         {12, 2, 17, 22 * kSecond, kSecond, kSecond},
         "$J,\"17\",\"00:00:01.000\",\"00:00:01.000\"\r\n",
         false},
        {"photocell without competitor", {13, 1, kNone, 23 * kSecond}, "", true},
        {"manual without competitor", {14, 3, kNone, 24 * kSecond}, "", true},
        {"flag", {15, 4, kNone, 25 * kSecond}, "", false},
        {"transponder without competitor", {16, 0, kNone, 26 * kSecond}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one rig, so the $J of an earlier case is still pending. A row that makes
        // no record has to leave exactly that text in place.
        const std::string before = Pending();
        Add(c.row);
        EXPECT_EQ(Pending(), c.record.empty() ? before : c.record);
        EXPECT_EQ(rig->passings.GetWaitingRows().count(c.row.id), c.waits ? 1u : 0u);
    }
    // What a transponder passing of nobody gives (the race monitor drops it).
    CRMLapViewRow* nobody = rig->passings.GetLapView()->RowFind(16);
    ASSERT_NE(nobody, nullptr);
    EXPECT_EQ(rig->passings.MakeRecordJ(*nobody), "$J,\"\",\"00:00:00.000\",\"00:00:00.000\"\r\n");
}

TEST_F(KelsantPassingsTest, AWaitingPassingGivesItsRecordOnceWhenItIsAssigned) {
    Add({20, 1, kNone, 30 * kSecond});
    Add({21, 3, kNone, 31 * kSecond});
    Add({22, 4, kNone, 32 * kSecond});
    // The flag, row 22, is not in the set: it has no competitor to wait for.
    EXPECT_EQ(rig->passings.GetWaitingRows(), (std::set<DWORD>{20, 21}));
    // Changes that give no competitor, and a flag, change nothing.
    Modify({{20, 1, kNone, 30 * kSecond, kSecond}, {22, 4, 17, 32 * kSecond}});
    EXPECT_EQ(Pending(), "");

    // Row 20 gets its competitor, so its record is made with the times of this change: 61 seconds
    // give 00:01:01.000 and 121 give 00:02:01.000.
    Modify({{20, 1, 17, 30 * kSecond, 61 * kSecond, 121 * kSecond}});
    EXPECT_EQ(Pending(), "$J,\"17\",\"00:01:01.000\",\"00:02:01.000\"\r\n");
    EXPECT_EQ(rig->passings.GetWaitingRows(), (std::set<DWORD>{21}));
    // Row 20 has left the waiting set, so its new times of 59 and 119 seconds do not replace the
    // pending record.
    Modify({{20, 1, 17, 30 * kSecond, 59 * kSecond, 119 * kSecond}});
    EXPECT_EQ(Pending(), "$J,\"17\",\"00:01:01.000\",\"00:02:01.000\"\r\n") << "a later change makes none";

    // A photocell impulse claimed by a transponder passing leaves the time order: no longer waits.
    Add({23, 1, kNone, 33 * kSecond});
    Modify({{23, 1, kNone, QRVTIME_NONE}});
    EXPECT_EQ(rig->passings.GetWaitingRows(), (std::set<DWORD>{21}));

    // After the monitor leaves the run, an assignment gives nothing and nothing waits.
    rig->passings.OnDisconnect();
    EXPECT_TRUE(rig->passings.GetWaitingRows().empty());
    EXPECT_EQ(rig->passings.GetLapView(), nullptr);
    // Row 20's $J is still pending in the race monitor; without clearing it, the last check would
    // find that old record.
    rig->race.Clear();
    Modify({{21, 3, 17, 31 * kSecond, kSecond, kSecond}});
    EXPECT_EQ(Pending(), "");
}

TEST_F(KelsantPassingsTest, AssignedPassingsReachTheScoreboardInTheirBurst) {
    Best(ViewMessage::kRowsAll, {{17, 1, "17", 1}});
    // Both views have their rows now, so this tick sends the first $G and $H lines. Taking them
    // off the host leaves only the burst for the comparison below.
    rig->race.OnTimer();
    rig->host.Take();
    Add({30, 3, kNone, 40 * kSecond});
    Modify({{30, 3, 17, 40 * kSecond, 70 * kSecond, 140 * kSecond}});
    // The burst needs the race row and the best-lap row after the passing. No tick follows: the
    // second of the two changes releases all three records.
    Race(ViewMessage::kRowsModify, {{17, 1, "17", 2, 140 * kSecond}});
    Best(ViewMessage::kRowsModify, {{17, 1, "17", 1, 70 * kSecond}});
    EXPECT_EQ(rig->host.Texts(),
              (Records{"$J,\"17\",\"00:01:10.000\",\"00:02:20.000\"\r\n",
                       "$G,1,\"17\",2,\"00:02:20.000\"\r\n", "$H,1,\"17\",1,\"00:01:10.000\"\r\n"}));
}

}  // namespace kelsant_passings_test
