// The run information view on a real result table with a clock of the test's choosing: the one
// row's cells (limits, clock, leader, best lap, flag), and which notifications send it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/ProgramContext.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/ViewWire.h"
#include "server/results/ResultList.h"
#include "server/results/ResultRow.h"
#include "server/results/tests/RaceHarness.h"
#include "server/results/tests/ViewTestSupport.h"
#include "server/views/RunInfoView.h"

namespace run_info_view_test {

using racetest::Driver;
using racetest::Flag;
using racetest::kRunID;
using racetest::kSecond;
using racetest::kT0;
using racetest::Passing;
using racetest::RaceHarness;
using racetest::RunSetup;
using viewtest::kConsole;
using viewtest::ViewClients;
using viewtest::ViewCopy;

constexpr QRVTIME kMinute = 60 * kSecond;

// The product is made in double and cut to a whole QRVTIME by the cast, so fractions of a second
// survive: At(185.75) lies three quarters of a second after At(185).
QRVTIME At(double seconds) {
    return kT0 + static_cast<QRVTIME>(seconds * static_cast<double>(kSecond));
}

CModifyCompetitor Named(DWORD id, const std::string& last) {
    CModifyCompetitor competitor = Driver(id);
    competitor.SetFirstName("F" + std::to_string(id));
    competitor.SetLastName(last);
    competitor.SetCarRegistration("CAR" + std::to_string(id));
    return competitor;
}

// Competitor 1 does `laps` laps of a minute after the green flag at 0; competitor 2 follows
// half a second behind on every lap but the last.
std::vector<CModifyPassing> Laps(int laps) {
    // The flag takes passing id 1 and the cars count up from 10. A lap needs a passing at both
    // ends, so the loop includes `laps` itself: Laps(3) gives competitor 1 passings at 1, 61, 121
    // and 181 seconds and competitor 2 at 1.5, 61.5 and 121.5, with ids 10 to 16.
    std::vector<CModifyPassing> passings{Flag(1, At(0), CLapRow::kGreen)};
    DWORD id = 10;
    for (int lap = 0; lap <= laps; ++lap) {
        passings.push_back(Passing(id++, 1, At(1 + 60 * lap)));
        if (lap < laps)
            passings.push_back(Passing(id++, 2, At(1.5 + 60 * lap)));
    }
    return passings;
}

// A race, one view of it and the client copy that follows the view. The view's messages collect in
// m_module.operations.sent, Deliver() passes them on to m_clients, and the tests read the decoded
// result through Copy(), Cell() and Codes(). Open() comes first, since it makes the view and
// attaches the client.
class InfoRace {
public:
    explicit InfoRace(RunSetup setup) : m_harness(std::make_unique<RaceHarness>(setup)) {}

    CRunInfoView& Open(DWORD runId = kRunID) {
        m_view = std::make_unique<CRunInfoView>(&m_module, &m_harness->Data());
        // The view gets its time from this lambda, so a test moves the clock by assigning `now`.
        // The capture of this ties the view to this very object: an InfoRace must stay where it
        // was made.
        m_view->SetClock([this] { return now; });
        m_view->Initialize(CParameters("UniqueID", runId), "lgView_RunInfo");
        auto request = rmtest::MessageFrom(ViewMessage::kViewAttach, {}, kConsole, 0x5555, 0x0200007F);
        const CViewConnection connection = m_view->Connect(*request, 1);
        m_view->SendViewStructure(connection);
        m_view->SendViewData(connection);
        Deliver();
        return *m_view;
    }
    // Set `now` before calling this: the row sent on loading carries the time of that moment.
    void Load(const std::vector<CModifyPassing>& passings) {
        m_harness->DeliverPassings(passings);
        Deliver();
    }
    void Deliver() {
        for (const auto& message : m_module.operations.sent)
            m_clients.Apply(*message);
        m_module.operations.sent.clear();
    }
    // The codes that reached the client since the last call.
    std::vector<WORD> Codes() {
        // Delivering first picks up what notifications sent straight through Harness() left in the
        // module. The list is then copied and emptied, so a call also serves to discard codes a
        // test has no interest in.
        Deliver();
        std::vector<WORD> codes = Copy().codes;
        Copy().codes.clear();
        return codes;
    }
    ViewCopy& Copy() { return m_clients.Copy(kConsole, 1); }
    // The reference points at m_cell, which the next call overwrites: use it at once, or copy it
    // before asking for a second cell.
    const CViewCell& Cell(const char* key) {
        m_cell = Copy().Cell(0, key);
        return m_cell;
    }
    RaceHarness& Harness() { return *m_harness; }

    QRVTIME now = At(0);

private:
    // Members are destroyed in reverse order of declaration, so m_view goes before the module and
    // the harness whose pointers it was given. Keep it below them.
    std::unique_ptr<RaceHarness> m_harness;
    FakeModule m_module;
    ViewClients m_clients;
    std::unique_ptr<CRunInfoView> m_view;
    CViewCell m_cell;
};

RunSetup RaceSetup(WORD raceLaps = kNoRaceLaps, QRVTIME raceTime = QRVTIME_NONE, bool running = true,
                   std::vector<CModifyCompetitor> competitors = {Named(1, "One"), Named(2, "Two")}) {
    RunSetup setup;
    setup.raceLaps = raceLaps;
    setup.raceTime = raceTime;
    if (running)
        setup.flags |= kRunFlagRunning;
    setup.competitors = std::move(competitors);
    return setup;
}

TEST(RunInfoViewTest, OneRowDescribesTheRun) {
    InfoRace race(RaceSetup());
    race.Open();
    const std::vector<std::string> keys = {"lgHeader_Track",
                                           "lgHeader_Length",
                                           "lgHeader_ParentEvent",
                                           "lgHeader_Event",
                                           "lgHeader_Run",
                                           "lgHeader_RunType",
                                           "lgHeader_RunID",
                                           "lgHeader_TimeOfDay",
                                           "lgHeader_ElapsedTime",
                                           "lgHeader_Laps",
                                           "lgHeader_Leader",
                                           "lgHeader_AvgSpeed",
                                           "lgLabel_Margin_of_Victory",
                                           "lgHeader_LapsToGo",
                                           "lgHeader_TimeToGo",
                                           "lgHeader_Best_Laptime",
                                           "lgHeader_BestSpd",
                                           "lgHeader_BestLapBy",
                                           "lgHeader_Flag",
                                           "lgHeader_FlagSpecial",
                                           "lgLabel_No_Competitors",
                                           "lgHeader_Staggered"};
    EXPECT_EQ(race.Copy().Keys(), keys);
    for (const CVGColumn& column : race.Copy().columns) {
        EXPECT_EQ(column.GetWidth(), 150);
        EXPECT_EQ(column.GetAlignment(), kAlignLeft);
    }
    // Loading: no row until the passings are there.
    EXPECT_TRUE(race.Copy().rows.empty());

    // The last passing of Laps(3) is at 181 seconds, so the clock stands 4.75 seconds later, with
    // a fraction that the time cells have to drop.
    race.now = At(185.75);
    race.Load(Laps(3));
    ASSERT_EQ(race.Copy().rows.size(), 1u);
    EXPECT_EQ(race.Copy().codes.back(), ViewMessage::kRowsAll);
    EXPECT_EQ(race.Cell("lgHeader_Track").text, "Oval");
    EXPECT_EQ(race.Cell("lgHeader_Length").real, 1000.0);
    EXPECT_EQ(race.Cell("lgHeader_ParentEvent").text, "Meeting");
    EXPECT_EQ(race.Cell("lgHeader_Event").text, "Meeting");
    EXPECT_EQ(race.Cell("lgHeader_Run").text, "Final");
    EXPECT_EQ(race.Cell("lgHeader_RunType").text, "R");
    EXPECT_EQ(race.Cell("lgHeader_RunID").number, kRunID);
    // Whole seconds only: the clock's and the race clock's fractions are cut.
    EXPECT_EQ(race.Cell("lgHeader_TimeOfDay").time, At(185));
    EXPECT_EQ(race.Cell("lgHeader_ElapsedTime").time, 185 * kSecond);
    EXPECT_EQ(race.Cell("lgHeader_Laps").GetInteger(), 3);
    const CResultRow* leader = race.Harness().Table().FindResultRow(1);
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(race.Cell("lgHeader_Leader").text, leader->GetCompetitor()->GetCombinedName(0));
    // Three track lengths of 1000 over the leader's total time, with 3600e6 time units to the
    // hour. The tolerance allows for floating-point rounding.
    EXPECT_NEAR(race.Cell("lgHeader_AvgSpeed").real,
                3 * 1000.0 / (static_cast<double>(leader->GetTotalTime()) / 3600e6), 1e-9);
    const CResultRow* second = race.Harness().Table().FindResultRow(2);
    EXPECT_EQ(race.Cell("lgLabel_Margin_of_Victory").time, second->GetDiff(0));
    EXPECT_EQ(race.Cell("lgHeader_Best_Laptime").time, 60 * kSecond);
    // Between passings both cars take exactly 60 seconds, so these lap times do not decide who
    // holds the best lap. The expected holder is therefore the first row of the table's sorted
    // vector 1 rather than a fixed competitor.
    const CResultRow* best = race.Harness().Table().GetSortedResultVector(1)->GetAt(0);
    EXPECT_EQ(race.Cell("lgHeader_BestLapBy").text,
              "[" + best->GetCompetitor()->GetNumber() + "] " + best->GetCompetitor()->GetCombinedName(0));
    EXPECT_EQ(race.Cell("lgHeader_Flag").number, static_cast<DWORD>(CLapRow::kGreen));
    EXPECT_EQ(race.Cell("lgHeader_FlagSpecial").number, 0u);
    EXPECT_EQ(race.Cell("lgLabel_No_Competitors").GetInteger(), 2);
    EXPECT_EQ(race.Cell("lgHeader_Staggered").text, CProgramContext::Translate("lgLabel_No"));
}

TEST(RunInfoViewTest, LapsAndTimeToGoFollowTheLimitsAndTheRaceClock) {
    // In the expectations, -1 laps to go and QRVTIME_NONE time to go mean that there is no value,
    // as distinct from 0, which is a limit reached or passed.
    struct Case {
        const char* name;
        WORD raceLaps;
        QRVTIME raceTime;
        int laps;      // laps of the leader; -1: no competitors
        double now;    // seconds after the green flag
        bool started;  // a green flag started the race clock
        int lapsToGo;
        QRVTIME timeToGo;
    };
    const QRVTIME none = QRVTIME_NONE;
    // 10 laps less the leader's 7 leave 3, while 12 laps against 10 would give -2 and are held at
    // 0. Of 20 minutes, 5 elapsed leave 15, 25 elapsed leave 0, and all 20 remain while no green
    // flag has started the race clock. The limits count separately: with the time used up, 30 laps
    // less 24 still leave 6.
    const std::vector<Case> cases = {
        {"lap limit", 10, none, 7, 430, true, 3, none},
        {"lap limit passed", 10, none, 12, 730, true, 0, none},
        {"no leader", 10, none, -1, 10, true, -1, none},
        {"time limit running", kNoRaceLaps, 20 * kMinute, 4, 5 * 60, true, -1, 15 * kMinute},
        {"time limit before the start", 10, 20 * kMinute, -1, 0, false, -1, 20 * kMinute},
        {"time limit used up", 30, 20 * kMinute, 24, 25 * 60, true, 6, 0},
        {"no limits", kNoRaceLaps, none, 4, 300, true, -1, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CModifyCompetitor> competitors;
        if (c.laps >= 0)
            competitors = {Named(1, "One"), Named(2, "Two")};
        InfoRace race(RaceSetup(c.raceLaps, c.raceTime, true, competitors));
        race.Open();
        race.now = At(c.now);
        // With laps at -1 the maximum turns the call into Laps(0), so the green flag still starts
        // the clock though no competitor is registered.
        std::vector<CModifyPassing> passings;
        if (c.started)
            passings = Laps(std::max(c.laps, 0));
        // The load is needed even with an empty list, since there is no row to read before the
        // passings have been delivered.
        race.Load(passings);
        EXPECT_EQ(race.Cell("lgHeader_LapsToGo").GetInteger(), c.lapsToGo);
        EXPECT_EQ(race.Cell("lgHeader_TimeToGo").time, c.timeToGo);
    }
}

TEST(RunInfoViewTest, OnlyChangesThatConcernTheRowSendIt) {
    InfoRace race(RaceSetup());
    race.Open();
    race.Load(Laps(2));
    // Reading the codes also empties the list, so each later check sees the effect of its own step
    // alone.
    ASSERT_EQ(race.Codes(), (std::vector<WORD>{ViewMessage::kViewAttach, ViewMessage::kRowsAll}));

    // A timer tick of the active run: one modified row, with the clock moved on.
    race.now = At(200);
    race.Harness().Data().TimerNotify();
    EXPECT_EQ(race.Codes(), (std::vector<WORD>{ViewMessage::kRowsModify}));
    EXPECT_EQ(race.Cell("lgHeader_ElapsedTime").time, 200 * kSecond);

    // Another event, another run: nothing.
    CModifyEvent other;
    race.Harness().Data().EventsNotify(ENotifyKind::Modify, &other);
    CModifyRun otherRun;
    race.Harness().Data().RunsNotify(ENotifyKind::Modify, &otherRun);
    EXPECT_TRUE(race.Codes().empty());
    // The run's own event, the run itself and its track: one modified row each.
    race.Harness().Data().EventsNotify(ENotifyKind::Modify, race.Harness().Table().GetEvent());
    race.Harness().Data().RunsNotify(ENotifyKind::Modify, &race.Harness().Table());
    race.Harness().Table().GetTrack()->TrackNotify();
    EXPECT_EQ(race.Codes(), (std::vector<WORD>{ViewMessage::kRowsModify, ViewMessage::kRowsModify,
                                               ViewMessage::kRowsModify}));

    // A passing of the second car changes neither the leader nor the best lap: nothing.
    race.Harness().DeliverPassings({Passing(100, 2, At(122))}, DataMessage::kPassingsAdd);
    EXPECT_TRUE(race.Codes().empty());
    // The leader's passing does.
    race.Harness().DeliverPassings({Passing(101, 1, At(181))}, DataMessage::kPassingsAdd);
    EXPECT_EQ(race.Codes(), (std::vector<WORD>{ViewMessage::kRowsModify}));
    EXPECT_EQ(race.Cell("lgHeader_Laps").GetInteger(), 3);
}

TEST(RunInfoViewTest, AStoppedRunIgnoresTheTimerAndAnUnknownRunHasNoColumns) {
    InfoRace stopped(RaceSetup(kNoRaceLaps, QRVTIME_NONE, false));
    stopped.Open();
    stopped.Load(Laps(1));
    stopped.Codes();
    stopped.Harness().Data().TimerNotify();
    EXPECT_TRUE(stopped.Codes().empty());

    InfoRace unknown(RaceSetup());
    // The harness sets up no run with this id. Open() still goes through all its steps, and the
    // client must end up with neither columns nor rows.
    unknown.Open(0x40000077);
    EXPECT_TRUE(unknown.Copy().columns.empty());
    EXPECT_TRUE(unknown.Copy().rows.empty());
}

}  // namespace run_info_view_test
