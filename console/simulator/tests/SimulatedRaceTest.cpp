// The simulated race on a fixed clock and a fixed seed: the grid and its retirements, a race
// played to its end on both built-in tracks, the passings its crossings make (with and without
// photocell pairs, and none while no run is timed), the settings' ranges and the colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/ProgramContext.h"
#include "console/simulator/RaceCore.h"
#include "console/simulator/TrackPainting.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/Profile.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace simulated_race_test {

struct Sent {
    SSimulatedPassing passing;
    QRVTIME sentAt = 0;
};

class RecordingSink : public CSimulatedPassingSink {
public:
    explicit RecordingSink(const QRVTIME& now) : m_now(now) {}
    bool IsTiming() override { return timing; }
    void Send(const SSimulatedPassing& passing) override { sent.push_back({passing, m_now}); }

    bool timing = true;
    std::vector<Sent> sent;

private:
    const QRVTIME& m_now;
};

// A race core on a clock that moves only when told, seeded with a fixed tick count, with a
// profile of its own so that the stored settings are the test's.
class SimulatedRace : public ::testing::Test {
protected:
    static constexpr QRVTIME kStart = 40'000'000'000;

    void SetUp() override {
        consoletest::TestApplication();
        platform::ProgramFolder::Set(m_folder.Path());
        m_profile = std::make_unique<CProfile>(CProfile::GetProgramProfilePath("Tarvex"));
        CProfile::SetProgramProfile(m_profile.get());
    }
    void TearDown() override {
        m_core.reset();
        CProfile::SetProgramProfile(nullptr);
    }
    CRaceCore& MakeCore(int track, int competitors, int laps, int retire, int pits, int photocells) {
        m_core = std::make_unique<CRaceCore>();
        m_core->SetClock([this] { return m_now; });
        m_core->SetTickSource([] { return DWORD{4711}; });
        m_core->SetPassingSink(&m_sink);
        m_core->OnSize(1280, 800);
        EXPECT_TRUE(m_core->LoadTrack(track));
        m_core->CentreTrack(0, 0, 1280, 800);
        m_core->m_competitorCount = competitors;
        m_core->m_lapCount = laps;
        m_core->m_retirePercentage = retire;
        m_core->m_pitStopCount = pits;
        m_core->m_usePhotoCells = photocells;
        m_core->SetupRace();
        return *m_core;
    }
    // Steps of 100 ms, as the window's step timer makes them, until `done` or `limit` steps.
    template <class Done>
    int Run(Done done, int limit = 20000) {
        int steps = 0;
        while (!done() && steps < limit) {
            m_now += 100'000;
            m_core->StepCompetitors();
            m_core->ReleaseHeldPassings();
            ++steps;
        }
        return steps;
    }

    TempFolder m_folder;
    std::unique_ptr<CProfile> m_profile;
    QRVTIME m_now = kStart;
    RecordingSink m_sink{m_now};
    std::unique_ptr<CRaceCore> m_core;
};

TEST_F(SimulatedRace, RetirementsFollowTheShareOfTheField) {
    struct Case {
        int competitors;
        int percent;
        int retiring;
    };
    for (const Case& row :
         {Case{10, 0, 0}, Case{10, 5, 1}, Case{10, 4, 0}, Case{10, 30, 3}, Case{4, 100, 4}}) {
        SCOPED_TRACE(std::to_string(row.percent) + "% of " + std::to_string(row.competitors));
        CRaceCore& core = MakeCore(1, row.competitors, 20, row.percent, 0, 0);
        ASSERT_EQ(core.m_competitors.size(), static_cast<std::size_t>(row.competitors));
        int retiring = 0;
        for (std::size_t i = 0; i < core.m_competitors.size(); ++i) {
            const CRaceCompetitor& car = *core.GetCompetitor(i);
            if (car.m_retireLap == -1)
                continue;
            ++retiring;
            EXPECT_LE(car.m_retireLap, 20);
            EXPECT_LE(car.m_retirePoint, static_cast<int>(core.m_trackPoints.size()));
        }
        EXPECT_EQ(retiring, row.retiring);
    }
}

TEST_F(SimulatedRace, TheGridStandsBehindTheStartAndNoOnePitsWithoutStops) {
    CRaceCore& core = MakeCore(1, 10, 30, 0, 0, 0);
    const int n = static_cast<int>(core.m_trackPoints.size());
    const int start = core.m_startPoint->index;
    for (std::size_t i = 0; i < core.m_competitors.size(); ++i) {
        const CRaceCompetitor& car = *core.GetCompetitor(i);
        EXPECT_EQ(car.m_pointIndex, (n + start - 4 * car.m_number) % n);
        EXPECT_EQ(car.m_label, std::to_string(i + 1));
        EXPECT_GE(car.m_lapsToNextPitStop, 31);
        EXPECT_LE(car.m_lapsToNextPitStop, 36);
        EXPECT_EQ(car.m_state, CompetitorState::WaitingForStart);
    }
}

// Two cars, three laps, on both tracks: the leader's third lap ends the race, the other car
// finishes at its next crossing; nobody pits; every crossing is one passing of the car's
// transponder with driver 1 in the top bits.
TEST_F(SimulatedRace, TwoCarsFinishThreeLapsOnBothTracks) {
    for (int track : {0, 1}) {
        SCOPED_TRACE(track == 0 ? "oval" : "road course");
        m_sink.sent.clear();
        CRaceCore& core = MakeCore(track, 2, 3, 0, 0, 0);
        core.StartRace();
        const QRVTIME green = m_now;
        bool everInPits = false;
        Run([&] {
            for (const auto& car : core.m_competitors)
                everInPits = everInPits || static_cast<CRaceCompetitor&>(*car).m_inPitLane != 0;
            return core.m_raceFinished;
        });
        ASSERT_TRUE(core.m_raceFinished);
        EXPECT_EQ(core.m_standings.front()->m_laps, 3);
        CTCompetitor* second = core.m_standings.back();
        Run([&] { return second->m_state == CompetitorState::Finished; });
        EXPECT_EQ(second->m_state, CompetitorState::Finished);
        EXPECT_EQ(second->m_laps, 3);
        EXPECT_FALSE(everInPits);

        std::set<int> pitLoops = {core.m_pitInLoop->m_id, core.m_pitOutLoop->m_id,
                                  core.m_pitFinishLoop->m_id};
        std::map<DWORD, int> finishes;
        for (const Sent& sent : m_sink.sent) {
            EXPECT_EQ(sent.passing.time, sent.sentAt);
            EXPECT_GE(sent.passing.hits, 10);
            EXPECT_LE(sent.passing.hits, 80);
            EXPECT_GE(sent.passing.strength, 120);
            EXPECT_LE(sent.passing.strength, 130);
            EXPECT_EQ(pitLoops.count(sent.passing.loopId), 0u);
            if (sent.passing.loopId == core.m_finishLoop->m_id)
                ++finishes[sent.passing.transponder];
        }
        // Each car crosses the finish loop once just after the green flag, then once per lap.
        EXPECT_EQ(finishes, (std::map<DWORD, int>{{1001u | 1u << 29, 4}, {1002u | 1u << 29, 4}}));
        // The laps the simulator counted make up the race time from the green flag.
        for (const auto& car : core.m_competitors) {
            const auto& race = static_cast<CRaceCompetitor&>(*car);
            ASSERT_EQ(race.m_lapList.size(), 3u);
            EXPECT_EQ(race.m_bestLap, std::min({race.m_lapList[0].lapTime, race.m_lapList[1].lapTime,
                                                race.m_lapList[2].lapTime}));
            EXPECT_LE(race.m_totalRaceTime, m_now - green);
        }
    }
}

TEST_F(SimulatedRace, CompetitorSevenSendsItsNumberWithDriverOne) {
    CRaceCore& core = MakeCore(0, 7, 2, 0, 0, 0);
    core.StartRace();
    Run([&] { return core.m_raceFinished; });
    std::set<DWORD> transponders;
    for (const Sent& sent : m_sink.sent)
        transponders.insert(sent.passing.transponder);
    EXPECT_EQ(transponders.count(536871919u), 1u);
    EXPECT_EQ(transponders.size(), 7u);
}

TEST_F(SimulatedRace, PhotocellPairsAndNothingWithoutATimedRun) {
    CRaceCore& core = MakeCore(0, 3, 2, 0, 0, 1);
    core.StartRace();
    Run([&] { return core.m_raceFinished; });
    Run([&] { return core.m_heldPassings.empty(); });
    ASSERT_FALSE(m_sink.sent.empty());
    // Every crossing gave one passing of the car and one photocell passing on the same loop,
    // within 0.2 s of each other; the held one of the pair went out up to a second later.
    std::vector<Sent> cars;
    std::vector<Sent> cells;
    for (const Sent& sent : m_sink.sent)
        (sent.passing.transponder == CRaceCore::kPhotocellTransponder ? cells : cars).push_back(sent);
    ASSERT_EQ(cars.size(), cells.size());
    for (const Sent& car : cars) {
        const auto partner = std::find_if(cells.begin(), cells.end(), [&](const Sent& cell) {
            return cell.passing.loopId == car.passing.loopId &&
                   std::llabs(cell.passing.time - car.passing.time) <= 200'000;
        });
        ASSERT_NE(partner, cells.end()) << car.passing.transponder << " at " << car.passing.time;
        EXPECT_EQ(partner->passing.hits, car.passing.hits);
        EXPECT_LE(std::llabs(partner->sentAt - car.sentAt), 1'000'000 + 100'000);
        cells.erase(partner);
    }

    // No run timed: the crossings go nowhere and nothing is held.
    m_sink.sent.clear();
    m_sink.timing = false;
    CRaceCore& quiet = MakeCore(0, 3, 2, 0, 0, 1);
    quiet.StartRace();
    Run([&] { return quiet.m_raceFinished; });
    EXPECT_TRUE(quiet.m_raceFinished);
    EXPECT_TRUE(m_sink.sent.empty());
    EXPECT_TRUE(quiet.m_heldPassings.empty());
}

TEST_F(SimulatedRace, StoredSettingsAreBroughtIntoTheDialogsRanges) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> stored;
        int competitors, laps, retire, pits, photocells;
    };
    const Case cases[] = {
        {"no section: the defaults", {}, 10, 100, 0, 0, 0},
        {"as stored",
         {{"CompetitorCount", 5},
          {"LapCount", 3},
          {"RetirePercentage", 20},
          {"PitStopCount", 1},
          {"UsePhotoCells", 1}},
         5,
         3,
         20,
         1,
         1},
        {"beyond every range",
         {{"CompetitorCount", 200},
          {"LapCount", 0},
          {"RetirePercentage", 150},
          {"PitStopCount", 5},
          {"UsePhotoCells", 7}},
         150,
         1,
         100,
         1,
         1},
        {"below every range",
         {{"CompetitorCount", -3}, {"LapCount", -8}, {"RetirePercentage", -1}, {"PitStopCount", -2}},
         1,
         1,
         0,
         0,
         0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        platform::ProgramFolder::Set(folder.Path());
        m_profile = std::make_unique<CProfile>(CProfile::GetProgramProfilePath("Tarvex"));
        CProfile::SetProgramProfile(m_profile.get());
        for (const auto& [key, value] : row.stored)
            m_profile->WriteProfileInt(CRaceCore::kSection, key, value);
        {
            CRaceCore core;
            EXPECT_EQ(core.m_competitorCount, row.competitors);
            EXPECT_EQ(core.m_lapCount, row.laps);
            EXPECT_EQ(core.m_retirePercentage, row.retire);
            EXPECT_EQ(core.m_pitStopCount, row.pits);
            EXPECT_EQ(core.m_usePhotoCells, row.photocells);
            core.m_lapCount = 12;
        }
        // Closing the simulator keeps what it raced with.
        EXPECT_EQ(m_profile->GetProfileInt(CRaceCore::kSection, "LapCount", -1), 12);
        CProfile::SetProgramProfile(nullptr);
        m_profile.reset();
    }
}

TEST(SimulatedCompetitor, ColoursComeFromTheNumber) {
    struct Case {
        int number;
        int r, g, b;
    };
    for (const Case& row :
         {Case{0, 50, 50, 50}, Case{1, 67, 115, 179}, Case{2, 84, 180, 53}, Case{3, 51, 195, 132}}) {
        SCOPED_TRACE(row.number);
        EXPECT_EQ(CTCompetitor::ColourFromNumber(row.number),
                  static_cast<DWORD>(row.r | row.g << 8 | row.b << 16));
    }
}

// A competitor off the window is not drawn, but the rectangle it left is repainted once.
TEST(SimulatedCompetitor, LeavingTheWindowRepaintsWhereItWas) {
    CCore core;
    core.OnSize(400, 300);
    core.m_scale = 1.0;
    CTCompetitor car;
    car.Initialize(&core, 1, "1", 1);
    car.m_label = "1";
    car.m_x = 100;
    car.m_y = 100;
    EXPECT_EQ(car.CalculatePosition(), 1);
    car.m_previousRect = car.m_rect;
    car.m_x = 2000;
    EXPECT_EQ(car.CalculatePosition(), 1);
    EXPECT_EQ(car.m_repaintRect.left, car.m_previousRect.left);
    car.m_previousRect = car.m_rect;
    EXPECT_EQ(car.CalculatePosition(), 0);
}

}  // namespace simulated_race_test
