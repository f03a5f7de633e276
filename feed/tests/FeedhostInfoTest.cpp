// Page 0 following the run being timed: the run's information view gives the race clock and the
// flag, each data notification sends the page at once, and a change of run swaps the view.
#include "feed/FeedhostInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/tests/ViewFeed.h"
#include "datamodel/Run.h"
#include "datamodel/tests/FakeModule.h"
#include "feed/FeedhostSite.h"

namespace feedinfo_test {

using viewfeed::Number;
using viewfeed::Time;

TEST(FeedFlagTest, KindsBeforeColours) {
    struct Case {
        int colour;
        int kind;
        const char* name;
    };
    for (const Case& c :
         {Case{0, 0, "warmup"}, Case{1, 0, "green"}, Case{2, 0, "yellow"}, Case{3, 0, "yellownc"},
          Case{4, 0, "red"}, Case{5, 0, "none"}, Case{-1, 0, "none"}, Case{2, 1, "white"},
          Case{0, 2, "finish"}, Case{4, 3, "cold"}, Case{1, 4, "none"}, Case{1, -1, "none"}})
        EXPECT_EQ(FlagToString(c.colour, c.kind), c.name) << c.colour << " " << c.kind;
}

class InfoFixture : public ::testing::Test {
protected:
    InfoFixture() {
        client.OnInitialize(0);
        client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
        run.SetID(0x40000001);
        other.SetID(0x40000002);
        site.GetParameters().Add("name", "Demo");
        site.Build("/feeds/demo/", -1, true);
    }

    static constexpr QRVTIME kSecond = 1000000;
    const std::vector<CVGColumn> columns = {
        {kColumnTime, "Time", "lgHeader_TimeOfDay", 60, kAlignLeft},
        {kColumnTime, "Elapsed", "lgHeader_ElapsedTime", 60, kAlignLeft},
        {kColumnTime, "To go", "lgHeader_TimeToGo", 60, kAlignLeft},
        {kColumnDWord, "Flag", "lgHeader_Flag", 60, kAlignLeft},
        {kColumnDWord, "Special", "lgHeader_FlagSpecial", 60, kAlignLeft},
    };
    viewfeed::Row Clock(QRVTIME elapsed, DWORD flag, DWORD kind) {
        return {1,
                {Time(15 * 3600 * kSecond), Time(elapsed), Time(QRVTIME_NONE), Number(flag), Number(kind)}};
    }
    std::string Clocks() {
        const CParameters& clocks = site.GetClockParameters();
        return clocks.GetString("timeofday") + " " + clocks.GetString("racetime") + " " +
               clocks.GetString("timetogo") + " " + clocks.GetString("flag");
    }

    FakeHostModule module;
    CRMComm client{&module};
    viewfeed::Feed feed{client};
    CRun run{&module};
    CRun other{&module};
    CFeedhostSite site{1, &client};
};

TEST_F(InfoFixture, FollowsTheRunsInformationView) {
    CFeedhostInfo& info = site.GetInfoPage();
    site.OnActiveRunChanged(&run);
    CRMView* view = info.GetView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetName(), "lgView_RunInfo");
    EXPECT_EQ(view->GetParameters().GetString("UniqueID"), std::to_string(0x40000001));

    // Each data notification renders the page and sends it at once.
    feed.Structure(view, columns);
    const BYTE before = info.GetPageSequence();
    feed.All(view, {Clock((3600 + 2 * 60 + 3) * kSecond, 2, 0)});
    EXPECT_EQ(Clocks(), "15:00:00 1:02:03 --:--:-- yellow");
    EXPECT_EQ(info.GetPageSequence(), BYTE(before + 1));
    feed.Modify(view, {Clock(4000 * kSecond, 2, 2)});
    EXPECT_EQ(Clocks(), "15:00:00 1:06:40 --:--:-- finish");

    // With a run the timer leaves the page to the view.
    const BYTE followed = info.GetPageSequence();
    site.OnTimerEvent();
    EXPECT_EQ(info.GetPageSequence(), followed);
    // A view without rows shows no times and no flag.
    feed.Remove(view, {Clock(0, 0, 0)});
    EXPECT_EQ(Clocks(), "--:--:-- --:--:-- --:--:-- none");

    // The same run keeps its view; another run gets a view of its own; none leaves the timer to it.
    site.OnActiveRunChanged(&run);
    EXPECT_EQ(info.GetView(), view);
    site.OnActiveRunChanged(&other);
    ASSERT_NE(info.GetView(), nullptr);
    EXPECT_NE(info.GetView(), view);
    EXPECT_EQ(info.GetView()->GetParameters().GetString("UniqueID"), std::to_string(0x40000002));
    site.OnActiveRunChanged(nullptr);
    EXPECT_EQ(info.GetView(), nullptr);
    const BYTE alone = info.GetPageSequence();
    site.OnTimerEvent();
    EXPECT_NE(info.GetPageSequence(), alone);
    EXPECT_EQ(site.GetClockParameters().GetString("racetime"), "--:--:--");
}

TEST_F(InfoFixture, ALostLinkLeavesThePageToTheTimer) {
    site.OnActiveRunChanged(&run);
    ASSERT_NE(site.GetInfoPage().GetView(), nullptr);
    client.OnDisconnect();
    site.OnDisconnect();
    EXPECT_EQ(site.GetCurrentRun(), nullptr);
    EXPECT_EQ(site.GetInfoPage().GetView(), nullptr);
    const BYTE alone = site.GetInfoPage().GetPageSequence();
    site.OnTimerEvent();
    EXPECT_NE(site.GetInfoPage().GetPageSequence(), alone);
}

}  // namespace feedinfo_test
