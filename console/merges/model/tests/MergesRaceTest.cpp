// End to end on a real timing server: the simulated decoder plays a qualifying session of eight
// competitors, then this process, as the operator's console, stores two merges of it with the
// calculation asked for and makes starting grids of five more runs of the meeting with the grid
// creator, reading back what the server broadcast: the merges computed with their rows, and each
// grid's places, comments, sandbagging limits and run marks.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "console/merges/model/MergeInfo.h"
#include "console/merges/model/StartingGridCreator.h"
#include "datamodel/Merge.h"
#include "kernel/Format.h"
#include "platform/tests/CommaLocale.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace merges_race_test {

using namespace simrace;

// A competitor of a grid as the mirror shows it.
struct Placed {
    WORD position = 0;
    std::string comment;
    QRVTIME limit = 0;
};

class MergesRaceTest : public SimulatedRaceTest {
protected:
    RaceSettings RaceToRun() const override {
        RaceSettings settings;
        settings.competitors = 8;
        settings.laps = 4;
        settings.baseLap = 10 * kSecond;
        settings.seed = 5;
        return settings;
    }

    // The session played whole and counted.
    void PlaySession() {
        ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
        ASSERT_NO_FATAL_FAILURE(PrepareRace(kRunTypeQualifying));
        LapWatcher laps;
        CRMLapView* lapView = nullptr;
        ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
        ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, m_race.crossings.size()));
        PumpUntil([&] { return PassingRows(lapView) == m_race.crossings.size(); },
                  "the session was not counted");
        laps.Detach(lapView, 0);
    }

    CMerge* FindMerge(const std::string& name) {
        for (CMerge* merge = Results().MergeGetHead(); merge != nullptr; merge = Results().MergeGetNext())
            if (merge->GetName() == name)
                return merge;
        return nullptr;
    }

    // A merge of the session's places `from` to `to`, stored with the calculation asked for.
    void StoreMerge(const std::string& name, int from, int to) {
        CMergeInfo info;
        info.Initialize(&Results());
        info.SetEventID(QRV_NO_ID, m_eventId);
        info.SetName(name);
        info.SetSortType(CMergeInfo::kSortPractice);
        CMergeItem* item = info.AddMergeItem(m_runId);
        ASSERT_NE(item, nullptr);
        item->m_filter = CMergeItem::kFilterPosition;
        item->m_min = from;
        item->m_max = to;
        info.CreateMerge(true);
    }

    DWORD NewRun(const std::string& name) {
        CModifyRun* run = Results().RunGetNew();
        run->SetName(name);
        run->SetEventID(m_eventId);
        run->SetRunType(kRunTypeRace);
        Results().Synchronize();
        PumpUntil([&] { return FindRun(name) != nullptr; }, name + " did not come back");
        return FindRun(name) != nullptr ? FindRun(name)->GetID() : QRV_NO_ID;
    }

    // The visible competitors of a run by registration.
    std::map<std::string, Placed> GridOf(DWORD runId) {
        std::map<std::string, Placed> grid;
        for (CBaseCompetitor* c = Results().CompetitorGetHead(runId); c != nullptr;
             c = Results().CompetitorGetNext(runId))
            grid[c->GetCarRegistration()] = {c->GetStartPosition(), c->GetAdditionalField(8),
                                             c->GetMinimumLapTime()};
        return grid;
    }
    std::map<std::string, WORD> PlacesOf(DWORD runId) {
        std::map<std::string, WORD> places;
        for (const auto& [registration, placed] : GridOf(runId))
            places[registration] = placed.position;
        return places;
    }

    // Runs the creator until the grid is written and the run's marks are back.
    void MakeGrid(CStartingGridCreator& creator, DWORD destination, size_t competitors, int byClass) {
        creator.Initialize(&Results());
        creator.SetDestinationRunID(destination);
        creator.CreateStartingGrid();
        PumpUntil(
            [&] {
                CRun* run = Results().RunFind(destination);
                if (!creator.IsGridCreated() || run == nullptr ||
                    run->GetParameterValue("StartingGridCreated") != 1)
                    return false;
                const std::map<std::string, WORD> places = PlacesOf(destination);
                return places.size() == competitors &&
                       std::none_of(places.begin(), places.end(),
                                    [](const auto& p) { return p.second == 0; });
            },
            "the grid did not come back");
        EXPECT_EQ(Results().RunFind(destination)->GetParameterValue("StartingGridByClass"), byClass);
    }

    // The session's results view: registration (the number here) to position, best-time text and
    // best time.
    struct Result {
        WORD position = 0;
        std::string best;
        QRVTIME bestTime = 0;
    };
    std::map<std::string, Result> SessionResults() {
        CRMView* view = Results().CreateView("lgView_Results", 1, CParameters("UniqueID", m_runId), 0);
        ViewWatcher watcher;
        watcher.Attach(view);
        m_console.Callback().PumpUntil(
            [&] { return view->IsWaitingForData() == 0 && !view->GetRows().empty(); });
        std::map<std::string, Result> results;
        for (const CRMViewRow* row : view->GetRows())
            results[view->CellFind(row, "lgHeader_No")->GetText()] = {
                static_cast<WORD>(std::atoi(view->CellFind(row, "lgHeader_Pos")->GetText().c_str())),
                view->CellFind(row, "lgHeader_BestTm")->GetText(),
                view->CellFind(row, "lgHeader_BestTm")->GetTime()};
        watcher.Detach(view, 1);
        return results;
    }
};

TEST_F(MergesRaceTest, MergesAreComputedByTheServerAndEveryGridMethodPlacesTheSession) {
    ASSERT_NO_FATAL_FAILURE(PlaySession());
    const std::map<std::string, Result> session = SessionResults();
    ASSERT_EQ(session.size(), 8u);

    // Sandbagging on, 2 s, as the general settings keep it.
    {
        CModifyRun* defaults = Results().RunGetModify(Results().GetDefaultRun());
        ASSERT_NE(defaults, nullptr);
        defaults->SetParameterValue("Enable Sandbagging", 1);
        defaults->SetParameterValue64("Sandbagging Time", 2 * kSecond);
        Results().Synchronize();
        PumpUntil([&] { return Results().GetDefaultRun()->GetParameterValue("Enable Sandbagging") == 1; },
                  "the defaults did not come back");
    }

    // Two merges of the session, places 1-5 and 6-8, computed by the server.
    ASSERT_NO_FATAL_FAILURE(StoreMerge("Top Five", 1, 5));
    ASSERT_NO_FATAL_FAILURE(StoreMerge("The Rest", 6, 8));
    auto computed = [&](const std::string& name, int rows) {
        CMerge* merge = FindMerge(name);
        return merge != nullptr &&
               (merge->GetFlags() & (kMergeFlagCalculate | kMergeFlagEditorClears)) == 0x04 &&
               merge->GetSources() == std::vector<DWORD>{m_runId} && merge->GetMergeRowCount() == rows;
    };
    PumpUntil([&] { return computed("Top Five", 5) && computed("The Rest", 3); },
              "the merges were not computed");
    CMerge* top = FindMerge("Top Five");
    CMerge* rest = FindMerge("The Rest");
    for (const auto& [merge, first] : {std::pair{top, 1}, std::pair{rest, 6}})
        for (const CBaseMergeRow* row : merge->GetRowOrder()) {
            const std::string registration = row->GetTotalsCell().GetCarRegistration();
            ASSERT_EQ(session.count(registration), 1u) << registration;
            EXPECT_EQ(row->GetPosition(), session.at(registration).position - first + 1)
                << merge->GetName() << " " << registration;
        }
    {
        // The stored definition reads back as it was written.
        CMergeInfo stored;
        stored.Initialize(&Results());
        stored.SetEventID(top->GetID(), QRV_NO_ID);
        EXPECT_EQ(stored.m_eventId, m_eventId);
        ASSERT_EQ(stored.MergeItemGetCount(), 1);
        EXPECT_EQ(stored.MergeItemGetAt(0)->m_filter, CMergeItem::kFilterPosition);
        EXPECT_EQ(stored.MergeItemGetAt(0)->m_max, 5);
    }

    // The result grid: the session's order, its best times as comments, limits 2 s under them.
    {
        const DWORD destination = NewRun("Grid Result");
        CStartingGridCreator creator;
        creator.m_method = CStartingGridCreator::kMethodResult;
        creator.SetSourceID(m_runId);
        ASSERT_NO_FATAL_FAILURE(MakeGrid(creator, destination, 8, 0));
        EXPECT_TRUE(creator.IsSandbaggingEnabled());
        for (const auto& [registration, placed] : GridOf(destination)) {
            SCOPED_TRACE(registration);
            const Result& result = session.at(registration);
            EXPECT_EQ(placed.position, result.position);
            EXPECT_EQ(placed.comment, result.best);
            EXPECT_EQ(placed.limit, result.bestTime - 2 * kSecond);
        }
    }

    // Odd and even places from the two merges: 1, 3, 5, 7, 9 and 2, 4, 6; 8 stays free.
    {
        const DWORD destination = NewRun("Grid Odd Even");
        CStartingGridCreator creator;
        creator.m_method = CStartingGridCreator::kMethodEvenOdd;
        creator.SetSourceID(top->GetID());
        creator.SetSecondSourceID(rest->GetID());
        ASSERT_NO_FATAL_FAILURE(MakeGrid(creator, destination, 8, 0));
        std::map<std::string, WORD> expected;
        for (const auto& [registration, result] : session)
            expected[registration] =
                static_cast<WORD>(result.position <= 5 ? 2 * result.position - 1 : 2 * (result.position - 5));
        EXPECT_EQ(PlacesOf(destination), expected);
        for (const auto& [registration, placed] : GridOf(destination))
            EXPECT_EQ(placed.limit, 0) << "a merge source sets no limit";
    }

    // The session's competitors get classes and start positions of their own for the next grids.
    const std::vector<WORD> ownPlaces = {3, 0, 1, 8, 5, 2, 7, 6};
    std::map<std::string, WORD> ownPlaceOf;
    std::map<std::string, std::string> classOf;
    {
        std::vector<DWORD> ids;
        for (CBaseCompetitor* c = Results().CompetitorGetHead(m_runId); c != nullptr;
             c = Results().CompetitorGetNext(m_runId))
            ids.push_back(c->GetID());
        ASSERT_EQ(ids.size(), 8u);
        for (size_t i = 0; i < ids.size(); ++i) {
            CModifyCompetitor* copy = Results().CompetitorGetModify(m_runId, ids[i]);
            copy->SetStartPosition(ownPlaces[i]);
            copy->SetClass(i % 2 == 0 ? "Senior" : "Junior");
            ownPlaceOf[copy->GetCarRegistration()] = ownPlaces[i];
            classOf[copy->GetCarRegistration()] = copy->GetClass();
        }
        Results().Synchronize();
        PumpUntil(
            [&] {
                for (CBaseCompetitor* c = Results().CompetitorGetHead(m_runId); c != nullptr;
                     c = Results().CompetitorGetNext(m_runId))
                    if (c->GetStartPosition() != ownPlaceOf[c->GetCarRegistration()])
                        return false;
                return true;
            },
            "the start positions did not come back");
    }

    // Random by class, seeded: the Juniors on 1-4, the Seniors on 5-8, comments emptied.
    {
        const DWORD destination = NewRun("Grid Random");
        CStartingGridCreator creator;
        creator.m_method = CStartingGridCreator::kMethodRandom;
        creator.m_byClass = true;
        creator.SetSourceID(m_runId);
        creator.SetRandomSeed(2026);
        ASSERT_NO_FATAL_FAILURE(MakeGrid(creator, destination, 8, 1));
        std::set<WORD> places;
        for (const auto& [registration, placed] : GridOf(destination)) {
            SCOPED_TRACE(registration);
            places.insert(placed.position);
            EXPECT_EQ(placed.position <= 4 ? "Junior" : "Senior", classOf[registration]);
            EXPECT_EQ(placed.comment, "");
        }
        EXPECT_EQ(places.size(), 8u);
    }

    // Manual: by the competitors' own places (none first); inverse: the reverse. A second manual
    // grid into the same run updates the competitors it placed before.
    std::vector<std::pair<WORD, std::string>> byOwnPlace;
    for (const auto& [registration, place] : ownPlaceOf)
        byOwnPlace.push_back({place, registration});
    std::sort(byOwnPlace.begin(), byOwnPlace.end());
    std::map<std::string, WORD> manual;
    std::map<std::string, WORD> inverse;
    for (size_t i = 0; i < byOwnPlace.size(); ++i) {
        manual[byOwnPlace[i].second] = static_cast<WORD>(i + 1);
        inverse[byOwnPlace[i].second] = static_cast<WORD>(byOwnPlace.size() - i);
    }
    for (const auto& [method, name, expected] :
         {std::tuple{CStartingGridCreator::kMethodManual, "Grid Manual", manual},
          std::tuple{CStartingGridCreator::kMethodInverse, "Grid Inverse", inverse}}) {
        SCOPED_TRACE(name);
        const DWORD destination = NewRun(name);
        CStartingGridCreator creator;
        creator.m_method = method;
        creator.SetSourceID(m_runId);
        ASSERT_NO_FATAL_FAILURE(MakeGrid(creator, destination, 8, 0));
        EXPECT_EQ(PlacesOf(destination), expected);
        if (method == CStartingGridCreator::kMethodManual) {
            CStartingGridCreator again;
            again.m_method = CStartingGridCreator::kMethodInverse;
            again.SetSourceID(m_runId);
            again.Initialize(&Results());
            again.SetDestinationRunID(destination);
            again.CreateStartingGrid();
            PumpUntil([&] { return PlacesOf(destination) == inverse; }, "the second grid did not come back");
            EXPECT_EQ(Results().CompetitorGetCount(destination), 8) << "no competitor added twice";
        }
    }
}

// The console and the server under a German user's settings, from before they start until they
// ended: the server's process takes the locale from its environment.
class MergesCommaLocaleRaceTest : public MergesRaceTest {
protected:
    struct ServerLocale {
        ServerLocale() {
            if (const char* was = std::getenv("LC_ALL"))
                previous = was;
            ::setenv("LC_ALL", CommaLocale::kName, 1);
        }
        ~ServerLocale() {
            if (previous.empty())
                ::unsetenv("LC_ALL");
            else
                ::setenv("LC_ALL", previous.c_str(), 1);
        }
        std::string previous;
    };
    ServerLocale m_serverLocale;
    CommaLocale m_comma;
};

// A qualifying percentage with decimals, set on the session as the run settings write it, is
// copied into the merge's definition with a point and read so by the server: exactly the
// competitors within that percentage of the best lap are merged.
TEST_F(MergesCommaLocaleRaceTest, AQualifyingPercentageWithDecimalsReachesTheServer) {
    ASSERT_COMMA_LOCALE(m_comma);
    ASSERT_NO_FATAL_FAILURE(PlaySession());
    const std::map<std::string, Result> session = SessionResults();
    ASSERT_EQ(session.size(), 8u);
    QRVTIME best = session.begin()->second.bestTime;
    for (const auto& [registration, result] : session)
        best = std::min(best, result.bestTime);
    // The server's limit: a hundredth of the best lap, in whole microseconds, times the percentage.
    const auto within = [&](double percentage) {
        std::set<std::string> qualified;
        for (const auto& [registration, result] : session)
            if (result.bestTime <= static_cast<QRVTIME>(static_cast<double>(best / 100) * percentage))
                qualified.insert(registration);
        return qualified;
    };
    // A percentage whose decimals let in a competitor that its whole part leaves out.
    double percentage = 0;
    for (const auto& [registration, result] : session) {
        const double needed = static_cast<double>(result.bestTime) / static_cast<double>(best / 100);
        const double candidate = std::floor(needed) + 0.95;
        if (needed - std::floor(needed) > 0.001 && needed <= candidate &&
            within(candidate) != within(std::floor(needed)) && (percentage == 0 || candidate < percentage))
            percentage = candidate;
    }
    ASSERT_GT(percentage, 100.0) << "the session's best laps give no percentage to tell decimals by";
    const std::set<std::string> expected = within(percentage);

    {
        CModifyRun* run = Results().RunGetModify(Results().RunFind(m_runId));
        ASSERT_NE(run, nullptr);
        run->SetParameterString("type", "bestlaptime");
        run->SetParameterString("percentage", DoubleToString(percentage, "%g"));
        Results().Synchronize();
        PumpUntil([&] { return !Results().RunFind(m_runId)->GetParameterString("percentage").empty(); },
                  "the percentage did not come back");
    }
    CMergeInfo info;
    info.Initialize(&Results());
    info.SetEventID(QRV_NO_ID, m_eventId);
    info.SetName("Qualified");
    info.SetSortType(CMergeInfo::kSortPractice);
    CMergeItem* item = info.AddMergeItem(m_runId);
    ASSERT_NE(item, nullptr);
    item->m_filter = CMergeItem::kFilterQualified;
    const std::string written = info.CreateXML(nullptr);
    EXPECT_NE(written.find("percentage=\"" + DoubleToString(percentage, "%f") + "\""), std::string::npos)
        << written;
    info.CreateMerge(true);
    PumpUntil(
        [&] {
            // The best lap's holder is always within the percentage.
            CMerge* merge = FindMerge("Qualified");
            return merge != nullptr &&
                   (merge->GetFlags() & (kMergeFlagCalculate | kMergeFlagEditorClears)) == 0x04 &&
                   merge->GetMergeRowCount() > 0;
        },
        "the merge was not computed");
    std::set<std::string> merged;
    for (const CBaseMergeRow* row : FindMerge("Qualified")->GetRowOrder())
        merged.insert(row->GetTotalsCell().GetCarRegistration());
    EXPECT_EQ(merged, expected) << "percentage " << percentage;
}

}  // namespace merges_race_test
