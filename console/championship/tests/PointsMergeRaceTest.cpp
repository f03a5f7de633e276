// End to end on a real timing server: the simulated decoder plays a race of six competitors, the
// console stores a merge of it that keeps places 5 and 6 as not qualified, and the points
// assigner gives the merge's rows their points as the server lists them. The qualified rows earn
// their place's points; the two that did not qualify take the scheme's "NOT_CLASSIFIED" rule,
// for each of its three methods in turn.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "console/championship/PointsAssigner.h"
#include "console/championship/PointsScheme.h"
#include "console/merges/model/MergeInfo.h"
#include "datamodel/Merge.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace pointsmergerace_test {

using namespace simrace;

class PointsMergeRaceTest : public SimulatedRaceTest {
protected:
    CMerge* FindMerge(const std::string& name) {
        for (CMerge* merge = Results().MergeGetHead(); merge != nullptr; merge = Results().MergeGetNext())
            if (merge->GetName() == name)
                return merge;
        return nullptr;
    }
    // The merge's position to the points its row holds in the mirror.
    std::map<WORD, double> PointsByPosition(const std::string& name) {
        std::map<WORD, double> points;
        if (const CMerge* merge = FindMerge(name))
            for (const CBaseMergeRow* row : merge->GetRowOrder())
                points[row->GetPosition()] = row->GetTotalsCell().GetPoints();
        return points;
    }
};

TEST_F(PointsMergeRaceTest, MergeRowsThatDidNotQualifyTakeTheNotClassifiedRule) {
    ASSERT_NO_FATAL_FAILURE(RaceWholeScript());

    // Places 1 to 4 qualify; 5 and 6 stay in the merge, marked not qualified.
    CMergeInfo info;
    info.Initialize(&Results());
    info.SetEventID(QRV_NO_ID, m_eventId);
    info.SetName("Final Merged");
    info.SetSortType(CMergeInfo::kSortRace);
    ASSERT_NE(info.AddMergeItem(m_runId), nullptr);
    info.m_requirement = CMergeInfo::kRequirePosition;
    info.m_notQualifiedFrom = 5;
    info.m_keepNotQualified = 1;
    info.CreateMerge(true);
    PumpUntil(
        [&] {
            const CMerge* merge = FindMerge("Final Merged");
            return merge != nullptr && (merge->GetFlags() & kMergeFlagCalculate) == 0 &&
                   merge->GetMergeRowCount() == 6;
        },
        "the merge was not computed");
    const CMerge* merge = FindMerge("Final Merged");
    const DWORD mergeId = merge->GetID();
    std::map<WORD, int> qualification;
    for (const CBaseMergeRow* row : merge->GetRowOrder())
        qualification[row->GetPosition()] = row->GetQualification();
    ASSERT_EQ(qualification, (std::map<WORD, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 0}, {6, 0}}));

    CPointsScheme scheme;
    scheme.SetName("Sprint");
    scheme.Points() = {10, 8, 6, 5, 4, 3};
    const struct {
        const char* name;
        int method;
        double fixed;
        double fifth;
        double sixth;
    } cases[] = {
        {"fixed points", CPointsScheme::kFixedPoints, 0.5, 0.5, 0.5},
        {"no points", CPointsScheme::kNoPoints, 0, 0, 0},
        {"what the place earns", CPointsScheme::kBasedOnPosition, 0, 4, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scheme.StateSetMethod(CPointsScheme::kNotClassified, c.method);
        scheme.StateSetPoints(CPointsScheme::kNotClassified, c.fixed);
        CPoints points;
        points.Initialize(&Results());
        points.SetID(mergeId);
        points.SetPointsScheme("A", &scheme);
        points.AssignPoints();
        const std::map<WORD, double> expected{{1, 10}, {2, 8}, {3, 6}, {4, 5}, {5, c.fifth}, {6, c.sixth}};
        PumpUntil([&] { return points.IsAssigned() && PointsByPosition("Final Merged") == expected; },
                  "the merge's points did not come back");
        EXPECT_EQ(PointsByPosition("Final Merged"), expected);
    }
}

}  // namespace pointsmergerace_test
