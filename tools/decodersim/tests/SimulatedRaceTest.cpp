// A race timed end to end, headless: the real timing server, the simulated decoder and a
// console process (this test) whose module holds a result-manager client and a decoder-manager
// client, as the operator's console does. The client makes the event, the run with the
// script's competitors and the decoder's finish line, starts the run, sets the time base and
// shows the script's flags; the decoder plays the race.
//
// A whole race, played by a P3 decoder on a network and by a P98 decoder on a serial line: every
// crossing is stored once and is a lap row of the run with the script's lap and leader's lap, the
// results view's positions, laps and gaps equal the script's own standings (the slowest
// competitors are lapped), and the lap chart at the finish equals the script's. The flags are
// shown as the race goes, so the server computes it live. A killed server: half-way the server
// is killed (SIGKILL) and the decoder keeps passing while it is down; the server started again on
// the same program folder finds the decoder, which resends exactly what the server missed, and
// the operator restores it: lap rows, results and lap chart equal the script up to there; the
// flags of the time it was down follow late, and the race goes on to the same results.
//
// Order without sleeping: every wait is for a mirrored change or the decoder's state, with a
// deadline.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "tools/decodersim/tests/SimulatedRace.h"

namespace simulated_race_test {

using namespace simrace;

// The whole race played as it happens, then everything the server shows compared with the script.
class WholeRace : public SimulatedRaceTest {
protected:
    void PlayAndCheck() {
        const std::vector<Standing> standings = Standings(m_race, m_race.crossings.size());
        ASSERT_LT(standings.back().laps, standings.front().laps)
            << "nobody lapped: the gaps of laps go unchecked";
        ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
        ASSERT_NO_FATAL_FAILURE(PrepareRace());
        LapWatcher laps;
        CRMLapView* lapView = nullptr;
        ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));

        ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, m_race.crossings.size()));
        PumpUntil([&] { return PassingRows(lapView) == m_race.crossings.size(); },
                  "the race was not counted");

        ExpectLapRowsAsScript(lapView, m_race.crossings.size());
        ExpectStoredAsScript(m_race.crossings.size());
        ExpectResultsAsScript(m_race.crossings.size());
        ExpectLapChartAsScript(m_race.crossings.size());
        laps.Detach(lapView, 0);
    }
};

class WholeRaceOnASerialLine : public WholeRace {
protected:
    Protocol DecoderProtocol() const override { return Protocol::kP98; }
};

TEST_F(WholeRace, EveryCrossingIsStoredAndCountedAndTheResultsAndLapChartEqualTheScript) {
    PlayAndCheck();
}

TEST_F(WholeRaceOnASerialLine, EveryCrossingOfAP98DecoderIsStoredAndCountedAndTheResultsEqualTheScript) {
    PlayAndCheck();
}

TEST_F(SimulatedRaceTest, AServerKilledMidRaceLosesNoPassingAndTheResultsEqualTheScript) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    // A run's start is saved with every list that changed before it (the run and its competitors
    // among them) before anyone hears of it, passings at once. The wait is for the run file
    // written since the race was prepared, which has no notice of its own, with a deadline.
    const std::filesystem::path runs = Home() / "Data" / "Runs.data";
    const auto prepared = std::filesystem::file_time_type::clock::now();
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    std::error_code error;
    while (
        !(std::filesystem::exists(runs, error) && std::filesystem::last_write_time(runs, error) > prepared) &&
        std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a file has no notice to wait on
    ASSERT_GT(std::filesystem::last_write_time(runs, error), prepared) << "the run was not saved";
    const size_t half = m_race.crossings.size() / 2;
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, half));
    PumpUntil([&] { return PassingRows(lapView) == half; }, "the first half was not counted");

    // The server dies; the decoder races on while nobody listens.
    laps.Detach(lapView, 0);
    m_console.Stop();
    ASSERT_EQ(::kill(m_server->GetPid(), SIGKILL), 0);
    m_server->Stop(std::chrono::seconds(10));
    ASSERT_TRUE(m_decoder->WaitUntil([](const StationState& state) { return !state.connected; }));
    const size_t resumeAt = half + m_race.crossings.size() / 4;
    Play(half, resumeAt);

    // Started again on the same folder: the decoder resends exactly what the server missed (its
    // session and the last stored passing number survived the kill), and the operator restores
    // it.
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    PumpUntil([&] { return Decoders().GetRestoredPassings().size() == resumeAt - half; },
              "the missed passings were not offered");
    EXPECT_EQ(m_decoder->State().counts.resent, resumeAt - half);
    std::vector<DWORD> offered;
    for (const auto& passing : Decoders().GetRestoredPassings())
        offered.push_back(passing->GetTransponderNr());
    std::vector<DWORD> missed;
    for (size_t i = half; i < resumeAt; ++i)
        missed.push_back(m_race.crossings[i].transponder);
    EXPECT_EQ(offered, missed);
    std::vector<const CBasePassing*> chosen;
    for (const auto& passing : Decoders().GetRestoredPassings())
        chosen.push_back(passing.get());
    for (const CBasePassing* passing : chosen)
        Decoders().RestorePassing(passing);
    Decoders().Synchronize();
    PumpUntil([&] { return Decoders().GetRestoredPassings().empty(); },
              "the restored passings stayed on offer");
    // The run is timed again: the restored passings are lap rows, then the rest of the race.
    PumpUntil([&] { return Results().GetActiveRun() != nullptr; }, "no run is running after the restart");
    lapView = Results().CreateLapView(m_runId, 0);
    ASSERT_NE(lapView, nullptr);
    laps.Attach(lapView);
    PumpUntil([&] { return lapView->HasAllRows() && PassingRows(lapView) == resumeAt; },
              "the restored passings were not counted: " + std::to_string(PassingRows(lapView)));
    ExpectLapRowsAsScript(lapView, resumeAt);
    ExpectResultsAsScript(resumeAt);
    ExpectLapChartAsScript(resumeAt);
    // The flags of the time it was down follow late, after the restored passings.
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, resumeAt, m_race.crossings.size()));
    PumpUntil([&] { return PassingRows(lapView) == m_race.crossings.size(); }, "the race was not counted");
    ExpectLapRowsAsScript(lapView, m_race.crossings.size());
    ExpectStoredAsScript(m_race.crossings.size());
    ExpectResultsAsScript(m_race.crossings.size());
    ExpectLapChartAsScript(m_race.crossings.size());
    laps.Detach(lapView, 0);
}

// The operator shows a yellow a moment late, after the decoder's next crossing reached the server:
// the console's lap view gets the flag's row, and the crossing behind it is judged under it, with
// no view held for a later replay.
TEST_F(SimulatedRaceTest, AFlagShownBehindACrossingReachesTheLapViewAndJudgesTheCrossing) {
    constexpr int kYellow = 2;
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    constexpr size_t kPlayed = 8;
    ASSERT_GT(m_race.crossings.size(), kPlayed);
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, kPlayed));
    PumpUntil([&] { return PassingRows(lapView) == kPlayed; }, "the crossings were not counted");
    const size_t flagsBefore = FlagRows(lapView);

    const Crossing& last = m_race.crossings[kPlayed - 1];
    const QRVTIME yellowAt = (m_race.crossings[kPlayed - 2].time + last.time) / 2;
    ASSERT_LT(yellowAt, last.time);
    CRMModifyLapViewRow* flag = Results().LapViewRowGetNew(m_runId);
    ASSERT_NE(flag, nullptr);
    flag->SetFlagPassing();
    flag->SetFlagState(kYellow, 0);
    flag->SetPassingTime(OnServerClock(yellowAt));
    Results().Synchronize();

    auto lastRowYellow = [&] {
        for (const CRMLapViewRow* row : lapView->GetRows())
            if (row->GetRowKind() == 0 && row->GetPassingTime() == OnServerClock(AsKept(last.time)))
                return row->GetFlagColour() == kYellow;
        return false;
    };
    PumpUntil([&] { return FlagRows(lapView) == flagsBefore + 1 && lastRowYellow(); },
              "the late yellow was not shown or not applied: " + RowsText(lapView));
    laps.Detach(lapView, 0);
}

}  // namespace simulated_race_test
