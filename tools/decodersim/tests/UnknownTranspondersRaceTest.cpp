// A race whose decoder also reads a few thousand transponders that belong to no competitor of
// the run (karts of the next session, a neighbouring track): the server makes each a hidden
// competitor of the run at its first passing, and the race of the real competitors is timed as
// if they were not there. The unknown transponders pass between the real crossings, in time
// order, each twice: once while the field runs its first lap and once after the leader has
// completed one, so that none of them has more laps than the leader at any moment, and the two
// well apart, so that the second is no double detection of the first.
//
// Every crossing is a lap row with the script's lap and leader's lap, the flags (the chequered
// one included) are shown as the race reaches them, and the results view and the lap chart at
// the end equal the script's own: the same as the race without them.
//
// Order without sleeping: every wait is for a mirrored change or the decoder's state, with a
// deadline.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "tools/decodersim/tests/SimulatedRace.h"

namespace unknown_transponders_race_test {

using namespace simrace;

constexpr DWORD kUnknownCount = 3000;
constexpr DWORD kFirstUnknown = 7000000;

class UnknownTranspondersRace : public SimulatedRaceTest {
protected:
    RaceSettings RaceToRun() const override {
        RaceSettings settings;
        settings.competitors = 8;
        settings.laps = 6;
        settings.baseLap = 10 * kSecond;
        settings.seed = 17;
        return settings;
    }

    // The unknown passings to send after each crossing of the script: transponder and time,
    // strictly between that crossing and the next (or at it when they are too close).
    std::vector<std::vector<std::pair<DWORD, QRVTIME>>> UnknownsAfterCrossings() const {
        const size_t crossings = m_race.crossings.size();
        std::vector<int> leaderLapAfter(crossings, 0);
        std::map<DWORD, int> lapOf;
        int leaderLap = 0;
        for (size_t i = 0; i < crossings; ++i) {
            auto [entry, added] = lapOf.try_emplace(m_race.crossings[i].transponder, 0);
            if (!added)
                ++entry->second;
            leaderLap = std::max(leaderLap, entry->second);
            leaderLapAfter[i] = leaderLap;
        }
        // The gaps after a crossing and before the next one, before and after the leader's
        // first lap; the last crossing has no gap after it.
        std::vector<size_t> firstRound;
        std::vector<size_t> later;
        for (size_t i = 0; i + 1 < crossings; ++i)
            (leaderLapAfter[i] == 0 ? firstRound : later).push_back(i);
        std::vector<std::vector<DWORD>> passing(crossings);
        auto timed = [&] {
            std::vector<std::vector<std::pair<DWORD, QRVTIME>>> unknowns(crossings);
            for (size_t i = 0; i + 1 < crossings; ++i) {
                const QRVTIME from = m_race.crossings[i].time;
                const QRVTIME gap = m_race.crossings[i + 1].time - from;
                const auto count = static_cast<QRVTIME>(passing[i].size());
                for (QRVTIME n = 0; n < count; ++n)
                    unknowns[i].emplace_back(passing[i][static_cast<size_t>(n)],
                                             from + gap * (n + 1) / (count + 1));
            }
            return unknowns;
        };
        for (DWORD k = 0; k < kUnknownCount; ++k)
            passing[firstRound[k % firstRound.size()]].push_back(kFirstUnknown + k);
        std::map<DWORD, QRVTIME> firstTime;
        for (const auto& gap : timed())
            for (const auto& [transponder, time] : gap)
                firstTime[transponder] = time;
        // The second passing well after the first: within the double-detection time the
        // server would take it for the same crossing read twice.
        for (DWORD k = 0; k < kUnknownCount; ++k) {
            std::vector<size_t> eligible;
            for (size_t i : later)
                if (m_race.crossings[i].time >= firstTime[kFirstUnknown + k] + 5 * kSecond)
                    eligible.push_back(i);
            EXPECT_FALSE(eligible.empty());
            if (!eligible.empty())
                passing[eligible[k % eligible.size()]].push_back(kFirstUnknown + k);
        }
        const auto unknowns = timed();
        return unknowns;
    }

    // The lap rows of the script's transponders: each crossing once, with its lap and the
    // leader's lap as the script counts them.
    void ExpectCompetitorLapRowsAsScript(CRMLapView* lapView) {
        std::set<DWORD> own;
        for (const SimCompetitor& competitor : m_race.competitors)
            own.insert(competitor.transponder);
        std::map<std::pair<DWORD, QRVTIME>, std::pair<int, int>> expected;
        std::map<DWORD, int> lapOf;
        int leaderLap = 0;
        for (const Crossing& crossing : m_race.crossings) {
            auto [entry, added] = lapOf.try_emplace(crossing.transponder, 0);
            if (!added)
                ++entry->second;
            leaderLap = std::max(leaderLap, entry->second);
            expected[{crossing.transponder, OnServerClock(AsKept(crossing.time))}] = {entry->second,
                                                                                      leaderLap};
        }
        std::map<std::pair<DWORD, QRVTIME>, std::pair<int, int>> shown;
        size_t rows = 0;
        for (const CRMLapViewRow* row : lapView->GetRows())
            if (row->GetRowKind() == 0 && !row->IsDeleted() && own.count(row->GetTransponder()) != 0) {
                ++rows;
                shown[{row->GetTransponder(), row->GetPassingTime()}] = {row->GetLap(), row->GetLeaderLap()};
            }
        EXPECT_EQ(rows, m_race.crossings.size()) << "a crossing counted twice or not at all";
        EXPECT_EQ(shown, expected);
    }
};

TEST_F(UnknownTranspondersRace, TheResultsAndTheFinishEqualTheRaceWithoutThem) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    const auto unknowns = UnknownsAfterCrossings();

    // As PlayInOrder plays a race, with the unknown passings after each crossing: a flag once
    // every passing sent before it is a lap row, the next passing once the flag is one.
    size_t sent = 0;
    size_t flagsShown = 0;
    auto showFlagsUntil = [&](QRVTIME until) {
        for (; flagsShown < m_race.flags.size() && m_race.flags[flagsShown].time <= until; ++flagsShown) {
            PumpUntil([&] { return PassingRows(lapView) == sent; },
                      "the " + std::to_string(sent) + " passings before a flag were not counted");
            ASSERT_NO_FATAL_FAILURE(
                ShowFlags(m_race.flags[flagsShown].time, m_race.flags[flagsShown].time + 1));
            PumpUntil([&] { return FlagRows(lapView) == flagsShown + 1; },
                      "flag " + std::to_string(flagsShown) + " was not shown");
        }
    };
    for (size_t i = 0; i < m_race.crossings.size(); ++i) {
        ASSERT_NO_FATAL_FAILURE(showFlagsUntil(m_race.crossings[i].time));
        m_decoder->Pass(m_race.crossings[i].transponder, m_race.crossings[i].time);
        ++sent;
        // A flag between the unknown passings goes first, as for the real crossings.
        for (const auto& [transponder, time] : unknowns[i]) {
            ASSERT_NO_FATAL_FAILURE(showFlagsUntil(time));
            m_decoder->Pass(transponder, time);
            ++sent;
        }
    }
    ASSERT_NO_FATAL_FAILURE(showFlagsUntil(m_race.finish));
    ASSERT_EQ(sent, m_race.crossings.size() + 2 * kUnknownCount);
    PumpUntil([&] { return PassingRows(lapView) == sent; },
              "the " + std::to_string(sent) + " passings were not counted");
    EXPECT_EQ(flagsShown, m_race.flags.size());

    ExpectCompetitorLapRowsAsScript(lapView);
    ExpectResultsAsScript(m_race.crossings.size());
    ExpectLapChartAsScript(m_race.crossings.size());
    // Each unknown transponder is one hidden competitor of the run, beside the script's.
    std::set<DWORD> holders;
    for (DWORD k = 0; k < kUnknownCount; ++k)
        holders.insert(Results().CompetitorFindOnTx(m_runId, kFirstUnknown + k));
    EXPECT_EQ(holders.size(), kUnknownCount);
    EXPECT_EQ(holders.count(QRV_NO_ID), 0u);
    laps.Detach(lapView, 0);
}

}  // namespace unknown_transponders_race_test
