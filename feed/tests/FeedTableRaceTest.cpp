// Items follow a race timed by the real timing server: a table item's rows are the results view's
// rows, in the view's order, with lap separators where the lap count drops, and its markup reads
// back to the same rows; labels show the run's laps, the event's track length and a merge's
// sources; a site's page 0 carries the run's race time and flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datamodel/Merge.h"
#include "feed/FeedhostSite.h"
#include "feed/FeedhostTable.h"
#include "feed/RDSInfo.h"
#include "feed/tests/FeedCodecPython.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace feedtablerace_test {

using namespace simrace;

const char* const kResultsTemplate =
    "<rds_table type=\"results\"><table><tr><th><rds_rh type=\"position\">Pos</rds_rh></th>"
    "<th><rds_rh type=\"no\">No</rds_rh></th><th><rds_rh type=\"lastname\">Name</rds_rh></th>"
    "<th><rds_rh type=\"laps\">Laps</rds_rh></th><th><rds_rh type=\"gap\">Gap</rds_rh></th></tr>"
    "<rds_rr><tr><td><rds_rd>1</rds_rd></td><td><rds_rd>0</rds_rd></td><td><rds_rd>x</rds_rd></td>"
    "<td><rds_rd>0</rds_rd></td><td><rds_rd>-</rds_rd></td></tr></rds_rr></table></rds_table>";

class Page : public CFeedhostTableObserver {
public:
    int updates = 0;
    void OnTableUpdated(CFeedhostTable* /*table*/) override { ++updates; }
};

using Rows = std::vector<std::vector<std::string>>;

Rows TableRows(const CRDSTable& table) {
    Rows rows;
    for (int i = 0; i < table.GetRowCount(); ++i) {
        std::vector<std::string> cells;
        for (int k = 0; k < table.RowGetAt(i)->GetCellCount(); ++k)
            cells.push_back(table.RowGetAt(i)->CellGetAt(k)->GetText());
        rows.push_back(cells);
    }
    return rows;
}

// The view's rows as the table should show them.
Rows ViewRows(const CRMView& view) {
    Rows rows;
    for (const CRMViewRow* row : view.GetRows()) {
        std::vector<std::string> cells;
        for (const char* key : {"lgHeader_Pos", "lgHeader_No", "lgHeader_Last_Name", "lgHeader_Laps"})
            cells.push_back(view.CellFind(row, key)->GetText());
        cells.push_back(CFeedhostTable::GetDiffAsString(view.CellFind(row, "lgHeader_Gap")->GetTime()));
        rows.push_back(cells);
    }
    return rows;
}

class FeedTableRaceTest : public SimulatedRaceTest {};

TEST_F(FeedTableRaceTest, ATableItemFollowsTheResultsOfTheRace) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));

    CFeedhostTable table(&Results(), 0);
    ASSERT_EQ(table.RDSImport(kResultsTemplate), 1);
    Page page;
    page.Attach(&table);
    table.RunConnect(*FindRun("Final"), CParameters());
    CRMView* view = table.GetView();
    ASSERT_NE(view, nullptr);
    CRDSInfo lapsLabel(0, m_eventId, &Results());
    ASSERT_EQ(lapsLabel.RDSImport("<rds_label type=\"laps\"/>"), 1);
    lapsLabel.Import(m_runId);
    CRDSInfo length(1, m_eventId, &Results());
    ASSERT_EQ(length.RDSImport("<rds_label type=\"tracklength\"/>"), 1);
    const CTrack* track = Results().TrackFind(FindEvent("Simulated Meeting")->GetTrackID());
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(length.RDSExport(), "<rds_label type=\"tracklength\">" +
                                      fmt::sprintf("%0.3f", track->GetLength()) + "</rds_label>");
    CFeedhostSite site(1, &Results());
    site.GetParameters().Add("name", "Race");
    site.Build("/feeds/race/", -1, true);
    site.OnActiveRunChanged(Results().GetActiveRun());
    EXPECT_EQ(DWORD(site.GetEventId()), m_eventId) << "the run's event";

    // Half the race, then all of it: each time the table shows the view's rows.
    const size_t half = m_race.crossings.size() / 2;
    for (size_t played : {half, m_race.crossings.size()}) {
        ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, played == half ? 0 : half, played));
        PumpUntil([&] { return PassingRows(lapView) == played; }, "the crossings were not counted");
        ASSERT_NO_FATAL_FAILURE(ExpectResultsAsScript(played));
        PumpUntil([&] { return !view->GetRows().empty() && TableRows(table) == ViewRows(*view); },
                  "the table did not follow its view");
    }
    EXPECT_EQ(table.GetRowCount(), int(m_race.competitors.size()));
    EXPECT_GT(page.updates, 1);

    // A lapped competitor's row starts a new lap count.
    int separators = 0;
    int lastLaps = 0;
    for (int i = 0; i < table.GetRowCount(); ++i) {
        const CRDSCell* lapsCell = table.RowGetAt(i)->CellGetAt(3);
        const int lapCount = std::atoi(lapsCell->GetText().c_str());
        const bool separated = lapsCell->GetFlags() == "lapseparator";
        EXPECT_EQ(separated, i > 0 && lapCount != lastLaps) << "row " << i;
        separators += separated ? 1 : 0;
        lastLaps = lapCount;
    }
    EXPECT_GT(separators, 0) << "the race laps its slowest";

    // The laps label shows the run's lap count as its view has it.
    CRMView* runInfo = lapsLabel.GetView();
    ASSERT_NE(runInfo, nullptr);
    PumpUntil(
        [&] {
            return !runInfo->GetRows().empty() &&
                   lapsLabel.RDSExport() ==
                       "<rds_label type=\"laps\">" +
                           runInfo->CellFind(runInfo->GetRows().front(), "lgHeader_Laps")->GetText() +
                           "</rds_label>";
        },
        "the laps label did not follow the run");
    EXPECT_NE(lapsLabel.RDSExport(), "<rds_label type=\"laps\">-</rds_label>");

    // Page 0 follows the run's information view to the finish.
    PumpUntil(
        [&] {
            return site.GetClockParameters().GetString("flag") == "finish" &&
                   site.GetClockParameters().GetString("racetime") != "--:--:--";
        },
        "page 0 did not follow the run");
    const std::string record =
        feedcodec_test::DecodeInfo(feedcodec_test::Hex(site.GetInfoPage().GetDataAsString()));
    EXPECT_NE(record.find("build=" + std::to_string(site.GetBuildTime()) + "\n"), std::string::npos)
        << record;
    EXPECT_NE(record.find("\nclock flag=finish\n"), std::string::npos) << record;

    // A merge page's legend names the merge's sources.
    CModifyMerge* merge = Results().MergeGetNew();
    merge->SetName("Combined");
    merge->SetEventID(m_eventId);
    merge->SetMergeKind(2);
    merge->SetSources({m_runId});
    Results().Synchronize();
    CMerge* stored = nullptr;
    PumpUntil(
        [&] {
            for (stored = Results().MergeGetHead(); stored != nullptr; stored = Results().MergeGetNext())
                if (stored->GetName() == "Combined")
                    return true;
            return false;
        },
        "the merge did not come back");
    CRDSInfo legend(2, m_eventId, &Results());
    legend.MergeConnect(stored->GetID());
    ASSERT_EQ(legend.RDSImport("<rds_label type=\"MERGEINFO\"/>"), 1);
    EXPECT_NE(
        legend.RDSExport().find("&lt;TR&gt;&lt;TD&gt;R1:&lt;/TD&gt;&lt;TD&gt;Final&lt;/TD&gt;&lt;/TR&gt;"),
        std::string::npos)
        << legend.RDSExport();

    CRDSTable back(1);
    ASSERT_EQ(back.RDSImport(table.RDSExport()), 1);
    EXPECT_EQ(TableRows(back), TableRows(table));
    page.Detach(&table);
}

}  // namespace feedtablerace_test
