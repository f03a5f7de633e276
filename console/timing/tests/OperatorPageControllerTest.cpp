// The operator page's rules for the current run, against a fake client and console that write
// down what the page connects and selects. The fake console hands a selected run or event back to
// the page at once, as the page selector does.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/timing/OperatorPageController.h"
#include "datamodel/Subjects.h"

namespace operator_page_controller_test {

// The ids form two small trees: meeting 1 holds group 11 with runs 1001 and 1002, meeting 2 holds
// group 21 with run 2001. Run 100 is absent from the run table, so only IsDefaultRun knows it.
constexpr DWORD kMeeting = 1;
constexpr DWORD kOtherMeeting = 2;
constexpr DWORD kKarts = 11;       // a group of the meeting
constexpr DWORD kOtherGroup = 21;  // a group of the other meeting
constexpr DWORD kDefaultRun = 100;
constexpr INT64 kAbsent = 0x7FFFFFFFFFFFFFFF;

// The select calls re-enter the controller before they return, so one controller call can leave
// several log entries. Each entry is written before the nested call, which keeps the log in the
// order of the calls.
class FakePage : public COperatorPageHost {
public:
    struct Run {
        DWORD event;
        bool active;
    };

    // The map is ordered by id, so with several runs active the lowest id wins.
    DWORD GetActiveRunID() override {
        for (const auto& [id, run] : runs)
            if (run.active)
                return id;
        return QRV_NO_ID;
    }
    bool HoldsRun(DWORD runId) override { return runs.count(runId) != 0; }
    // The count comes first because operator[] would insert a missing run, and HoldsRun would then
    // report it as held.
    bool IsRunActive(DWORD runId) override { return runs.count(runId) != 0 && runs[runId].active; }
    DWORD GetRunEventID(DWORD runId) override {
        return runs.count(runId) != 0 ? runs[runId].event : QRV_NO_ID;
    }
    // False means the event is unknown and leaves parentId untouched; a root such as meeting 1
    // gives true with QRV_NO_ID.
    bool FindEventParent(DWORD eventId, DWORD& parentId) override {
        auto found = parents.find(eventId);
        if (found == parents.end())
            return false;
        parentId = found->second;
        return true;
    }
    DWORD GetSelectedEventID() override { return selectedEvent; }
    bool IsDefaultRun(DWORD runId) override { return runId == kDefaultRun; }
    // The value is written even when false is returned, so a controller that ignored the result
    // would pick up a number that does not count.
    bool ReadDefaultOval(INT64& value) override {
        value = oval;
        return hasDefaultRun;
    }
    void ConnectDialogs(DWORD runId) override { log.push_back("connect " + std::to_string(runId)); }
    void DisconnectDialogs() override { log.push_back("disconnect"); }
    void UpdateRun() override { log.push_back("update"); }
    void SelectEvent(DWORD eventId) override {
        log.push_back("select event " + std::to_string(eventId));
        // Set before the controller is told, so that GetSelectedEventID already gives the new
        // event inside the nested call.
        selectedEvent = eventId;
        controller->OnEventChanged();
    }
    void SelectRun(DWORD runId) override {
        log.push_back(runId == QRV_NO_ID ? "select none" : "select run " + std::to_string(runId));
        // The nested call must find nothing left to do: the expected logs hold one entry per
        // selection, without a repeated connect or disconnect.
        controller->OnRunChanged(runId);
    }
    void OvalChanged() override { log.push_back("oval"); }

    std::map<DWORD, Run> runs = {
        {1001, {kKarts, false}}, {1002, {kKarts, false}}, {2001, {kOtherGroup, false}}};
    std::map<DWORD, DWORD> parents = {
        {kMeeting, QRV_NO_ID}, {kOtherMeeting, QRV_NO_ID}, {kKarts, kMeeting}, {kOtherGroup, kOtherMeeting}};
    DWORD selectedEvent = kMeeting;
    bool hasDefaultRun = true;
    INT64 oval = kAbsent;
    // Dereferenced without a check in SelectEvent and SelectRun, so the fixture sets it before a
    // test runs.
    COperatorPageController* controller = nullptr;
    std::vector<std::string> log;
};

class OperatorPageControllerTest : public ::testing::Test {
protected:
    // The page is declared before the controller, so it exists when the controller is built on it
    // and outlives it.
    OperatorPageControllerTest() : controller(page) { page.controller = &controller; }
    std::vector<std::string> Take() {
        std::vector<std::string> log;
        // The swap empties the page's log, so each check sees just the entries made since the last
        // Take.
        log.swap(page.log);
        return log;
    }

    FakePage page;
    COperatorPageController controller;
};

using Log = std::vector<std::string>;

TEST_F(OperatorPageControllerTest, ATimedRunKeepsTheWindowAgainstThePageSelectorOnly) {
    controller.OnRunChanged(1001);
    EXPECT_EQ(Take(), (Log{"connect 1001", "select run 1001"}));
    page.runs[1001].active = true;
    controller.OnRunChanged(1002);
    EXPECT_EQ(controller.GetCurrentRunID(), 1001u);
    EXPECT_EQ(Take(), Log{});
    // The timing panel's own choice switches anyway.
    controller.OnTreeRunChanged(1002);
    EXPECT_EQ(Take(), (Log{"disconnect", "select none", "connect 1002", "select run 1002"}));
    EXPECT_EQ(controller.GetCurrentRunID(), 1002u);
    // Another event releases the run, even a timed one.
    page.runs[1002].active = true;
    controller.OnEventChanged();
    EXPECT_EQ(Take(), (Log{"disconnect", "select none"}));
    EXPECT_EQ(controller.GetCurrentRunID(), QRV_NO_ID);
}

TEST_F(OperatorPageControllerTest, TheWindowFollowsTheServersTimedRunIntoItsEvent) {
    controller.OnRunChanged(1001);
    Take();
    page.runs[2001].active = true;
    controller.SelectRunningRun();
    // Run 2001 is in group 21, whose root is meeting 2, while meeting 1 is selected. The event is
    // therefore selected first, and its nested OnEventChanged releases run 1001 before 2001 is
    // connected.
    EXPECT_EQ(Take(),
              (Log{"select event 2", "disconnect", "select none", "connect 2001", "select run 2001"}));
    EXPECT_EQ(controller.GetCurrentRunID(), 2001u);
    controller.SelectRunningRun();  // already current
    EXPECT_EQ(Take(), Log{});

    // A run of the selected event: no event selection. An unknown parent ends the walk.
    page.runs[2001].active = false;
    page.runs[1002].active = true;
    // Set directly, without OnEventChanged, so run 2001 stays current until the switch. Run 1002
    // leads through group 11 to meeting 1, which is already selected.
    page.selectedEvent = kMeeting;
    controller.SelectRunningRun();
    EXPECT_EQ(Take(), (Log{"disconnect", "select none", "connect 1002", "select run 1002"}));
    page.runs[1002].active = false;
    // Event 77 has no entry in the parents, so no root is found and no event is selected, yet the
    // run is still connected.
    page.runs[3001] = {77, true};
    controller.SelectRunningRun();
    EXPECT_EQ(Take(), (Log{"disconnect", "select none", "connect 3001", "select run 3001"}));
    // A loop of parents ends the walk too.
    page.runs[3001].active = false;
    page.parents[31] = 32;
    page.parents[32] = 31;
    // Event 31 leads to 32 and back to 31, so a walk that waited for a root would never end.
    page.runs[3002] = {31, true};
    controller.SelectRunningRun();
    EXPECT_EQ(Take(), (Log{"disconnect", "select none", "connect 3002", "select run 3002"}));
}

TEST_F(OperatorPageControllerTest, RemovedAndChangedRuns) {
    controller.OnRunChanged(1001);
    Take();
    controller.OnModifyRun(ENotifyKind::Remove, 1002);
    controller.OnModifyRun(ENotifyKind::Modify, 1002);
    controller.OnModifyRun(ENotifyKind::Add, 1001);
    EXPECT_EQ(Take(), Log{});
    controller.OnModifyRun(ENotifyKind::Modify, 1001);
    EXPECT_EQ(Take(), Log{"update"});
    page.runs.erase(1001);
    // The run is already gone from the page here, so the release cannot depend on HoldsRun.
    controller.OnModifyRun(ENotifyKind::Remove, 1001);
    EXPECT_EQ(Take(), (Log{"disconnect", "select none"}));
    EXPECT_EQ(controller.GetCurrentRunID(), QRV_NO_ID);
}

TEST_F(OperatorPageControllerTest, AnAbsentRunIsNeverConnected) {
    controller.OnRunChanged(1001);
    Take();
    controller.OnRunChanged(QRV_NO_ID);
    EXPECT_EQ(Take(), (Log{"disconnect", "select none"}));
    controller.OnTreeRunChanged(4242);
    controller.Connect(4242);
    EXPECT_EQ(Take(), (Log{}));
    EXPECT_EQ(controller.GetCurrentRunID(), QRV_NO_ID);
}

TEST_F(OperatorPageControllerTest, EnableOvalIsToldOncePerChange) {
    struct Step {
        bool hasDefaultRun;
        INT64 stored;
        int oval;
        bool told;
    };
    page.oval = -1;
    // The log is not taken after this, so the first step's single "oval" also shows that this
    // read, which leaves the value at 0, told nothing.
    controller.ReadOval();
    EXPECT_EQ(controller.GetOvalEnabled(), 0);
    // The steps build on each other, since "told" depends on the value the step before left. The
    // absent value and negatives read as 0, and 0x100000002 reads as 2, its low 32 bits. Without a
    // default run the stored 1 is ignored: 2 falls to 0 and is told, and the following -1 stays at
    // 0 and is not.
    for (const Step& step : std::vector<Step>{{true, 1, 1, true},
                                              {true, 1, 1, false},
                                              {true, kAbsent, 0, true},
                                              {true, 0x100000002LL, 2, true},
                                              {false, 1, 0, true},
                                              {true, -1, 0, false}}) {
        SCOPED_TRACE(std::to_string(step.stored));
        page.hasDefaultRun = step.hasDefaultRun;
        page.oval = step.stored;
        controller.OnModifyRun(ENotifyKind::Modify, kDefaultRun);
        EXPECT_EQ(controller.GetOvalEnabled(), step.oval);
        EXPECT_EQ(Take(), step.told ? Log{"oval"} : Log{});
    }
    // Another run's change, or an addition, never reads it.
    page.oval = 5;
    // The value in force is 0, so reading the 5 would log "oval"; the empty log shows it was not
    // read.
    controller.OnModifyRun(ENotifyKind::Modify, 1001);
    controller.OnModifyRun(ENotifyKind::Add, kDefaultRun);
    EXPECT_EQ(Take(), Log{});
}

}  // namespace operator_page_controller_test
