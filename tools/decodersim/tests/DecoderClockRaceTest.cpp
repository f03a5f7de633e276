// A race whose decoder's clock is not the computer's: seconds or hours ahead of it, or behind it.
// The real server follows the time base decoder's clock with its own time of day, the console
// follows the server's through the real time service, and so the green flag a console gives (on
// its own clock, as the run control does) and the crossings the decoder times lie on one clock:
// every competitor's Total Time is the simulator's own, counted from the flag, to the
// millisecond. Half-way the server is stopped and started again: the green flag keeps its time,
// the server and the console take the decoder's clock again, and the second half counts on. The
// run's information view (the console's race clock and time of day) shows the same clock before
// and after the restart.
//
// The console's clock comes through the time service's whole seconds, so a flag it stamps lies
// within a second of the decoder's clock; the crossings themselves count from the flag exactly.
//
// Each case prints the Total Times beside the simulator's standings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tools/decodersim/tests/ClockOffRace.h"

namespace decoder_clock_race_test {

using namespace simrace;

constexpr int kGreenColour = 1;

struct ClockCase {
    const char* name;
    INT64 ahead;  // the decoder's clock minus the computer's
};

class DecoderClockRace : public ClockOffRace<SimulatedRaceTest>,
                         public ::testing::WithParamInterface<ClockCase> {
protected:
    INT64 DecoderAhead() const override { return GetParam().ahead; }

    RaceSettings RaceToRun() const override {
        RaceSettings settings;
        settings.competitors = 5;
        settings.laps = 4;
        settings.baseLap = 10 * kSecond;
        settings.seed = 7;
        return settings;
    }
    // A flag as the run control gives it: stamped with the console's clock. Returns its time, and
    // checks that it lies on the decoder's clock.
    QRVTIME GiveFlag(CRMLapView* lapView, int colour, int kind) {
        const size_t flags = FlagRows(lapView);
        const QRVTIME before = DecoderTimeOfDay();
        const QRVTIME time = GetQRVTimeOfDay();
        const QRVTIME after = DecoderTimeOfDay();
        CRMModifyLapViewRow* row = Results().LapViewRowGetNew(m_runId);
        EXPECT_NE(row, nullptr);
        if (row == nullptr)
            return time;
        row->SetFlagPassing();
        row->SetFlagState(colour, kind);
        row->SetPassingTime(time);
        Results().Synchronize();
        PumpUntil([&] { return FlagRows(lapView) == flags + 1; }, "the flag was not shown");
        EXPECT_GE(time, before - kConsoleClockTolerance);
        EXPECT_LE(time, after + kConsoleClockTolerance);
        return time;
    }
    // The flag rows' times, in order.
    std::vector<QRVTIME> FlagTimes(CRMLapView* lapView) {
        std::vector<QRVTIME> times;
        for (const CRMLapViewRow* row : lapView->GetRows())
            if (row->GetRowKind() == kFlagRowKind && !row->IsDeleted())
                times.push_back(row->GetPassingTime());
        return times;
    }

    // The run's information view (the race clock the console shows): its time of day is the
    // decoder's, its elapsed time counts from the green flag `green`. Both in whole seconds.
    void ExpectRaceClock(QRVTIME green) {
        CRMView* info = Results().CreateView("lgView_RunInfo", 0, CParameters("UniqueID", m_runId), 0);
        ASSERT_NE(info, nullptr);
        ViewWatcher watcher;
        watcher.Attach(info);
        auto cell = [&](const char* name) -> INT64 {
            if (info->IsWaitingForData() != 0 || info->GetRows().empty())
                return QRVTIME_NONE;
            const CRMCell* found = info->CellFind(info->GetRows().front(), name);
            return found != nullptr ? found->GetTime() : QRVTIME_NONE;
        };
        PumpUntil([&] { return cell("lgHeader_TimeOfDay") != QRVTIME_NONE; },
                  "the run information did not come");
        const QRVTIME before = DecoderTimeOfDay();
        PumpUntil(
            [&] {
                const QRVTIME now = DecoderTimeOfDay();
                const INT64 shown = cell("lgHeader_TimeOfDay");
                const INT64 elapsed = cell("lgHeader_ElapsedTime");
                return shown >= before / kSecond * kSecond - kSecond && shown <= now + kSecond &&
                       elapsed >= (before - green) / kSecond * kSecond - kSecond &&
                       elapsed <= now - green + kSecond;
            },
            "the race clock is not the decoder's");
        watcher.Detach(info, 1);
    }

    // Every competitor's Total Time is the simulator's: its last crossing after the field's start
    // `start`, plus the time from the flag `green` to that start.
    void ExpectTotalTimes(QRVTIME green, QRVTIME start) {
        CRMView* results = Results().CreateView("lgView_Results", 0, CParameters("UniqueID", m_runId), 0);
        ASSERT_NE(results, nullptr);
        ViewWatcher board;
        board.Attach(results);
        const std::vector<Standing> standings = Standings(m_race, m_race.crossings.size());
        std::map<std::string, QRVTIME> expected;
        std::map<std::string, QRVTIME> script;
        for (const Standing& standing : standings)
            for (const SimCompetitor& competitor : m_race.competitors)
                if (competitor.transponder == standing.transponder) {
                    script[competitor.number] = standing.lastCrossing - m_race.settings.green;
                    expected[competitor.number] = AsKept(start + script[competitor.number]) - green;
                }
        std::map<std::string, QRVTIME> shown;
        auto read = [&] {
            shown.clear();
            if (results->IsWaitingForData() != 0)
                return false;
            for (const CRMViewRow* row : results->GetRows())
                shown[results->CellFind(row, "lgHeader_No")->GetText()] =
                    results->CellFind(row, "lgHeader_TotalTm")->GetTime();
            return shown == expected;
        };
        m_console.Callback().PumpUntil(read);
        EXPECT_EQ(shown, expected);
        std::printf("decoder %s: flag to field start %s\n", GetParam().name,
                    TimeToString(start - green, true, 3).c_str());
        for (const auto& [number, total] : shown)
            std::printf("  #%s Total Time %s, simulator %s\n", number.c_str(),
                        TimeToString(total, true, 3).c_str(), TimeToString(script[number], true, 3).c_str());
        board.Detach(results, 1);
    }
};

TEST_P(DecoderClockRace, FlagsAndCrossingsLieOnTheDecodersClockAcrossARestart) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(FollowServerClock());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));

    // The operator gives the green flag, then the field starts.
    const QRVTIME green = GiveFlag(lapView, kGreenColour, 0);
    const QRVTIME start = DecoderTimeOfDay();
    ASSERT_NO_FATAL_FAILURE(ExpectRaceClock(green));
    const size_t half = m_race.crossings.size() / 2;
    ASSERT_NO_FATAL_FAILURE(Cross(lapView, start, 0, half));
    laps.Detach(lapView, 0);

    // The server stops in order and starts again; it takes the decoder's clock again.
    m_console.Stop();
    StopServer(m_server.get());
    SetClockOffset(0);
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(FollowServerClock());
    PumpUntil([&] { return Results().GetActiveRun() != nullptr; }, "the run is not timed after the restart");
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    // The race clock goes on from the green flag, on the decoder's clock.
    ASSERT_NO_FATAL_FAILURE(ExpectRaceClock(green));
    ASSERT_NO_FATAL_FAILURE(Cross(lapView, start, half, m_race.crossings.size()));

    // The green flag kept its time across the restart.
    EXPECT_EQ(FlagTimes(lapView), std::vector<QRVTIME>{green});
    ASSERT_NO_FATAL_FAILURE(ExpectTotalTimes(green, start));
    laps.Detach(lapView, 0);
}

INSTANTIATE_TEST_SUITE_P(Clocks, DecoderClockRace,
                         ::testing::Values(ClockCase{"4s_ahead", 4093223}, ClockCase{"3h_ahead", 11435798630},
                                           ClockCase{"45s_behind", -45 * kSecond}),
                         [](const ::testing::TestParamInfo<ClockCase>& info) { return info.param.name; });

}  // namespace decoder_clock_race_test
