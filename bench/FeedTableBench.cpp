// A feed table item on a 500-row results view: one changed row arrives, the item rebuilds its
// rows from the view and the page writes it as markup.
//
// Goal: under 5 ms, so that a site of 40 tables follows 500 passings a second within the
// one-second tick.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/tests/ViewFeed.h"
#include "datamodel/BaseRun.h"
#include "datamodel/tests/FakeModule.h"
#include "feed/FeedhostTable.h"

namespace {

using viewfeed::Number;
using viewfeed::Text;
using viewfeed::Time;

constexpr int kRows = 500;
constexpr QRVTIME kSecond = 1000000;

const char* const kTemplate =
    "<rds_table type=\"results\"><table><tr><th><rds_rh type=\"position\">Pos</rds_rh></th>"
    "<th><rds_rh type=\"no\">No</rds_rh></th><th><rds_rh type=\"name\">Name</rds_rh></th>"
    "<th><rds_rh type=\"laps\">Laps</rds_rh></th><th><rds_rh type=\"lasttime\">Last</rds_rh></th>"
    "<th><rds_rh type=\"besttime\">Best</rds_rh></th><th><rds_rh type=\"gap\">Gap</rds_rh></th>"
    "<th><rds_rh type=\"difference\">Diff</rds_rh></th></tr>"
    "<rds_rr><tr><td><rds_rd>1</rds_rd></td><td><rds_rd>0</rds_rd></td><td><rds_rd>x</rds_rd></td>"
    "<td><rds_rd>0</rds_rd></td><td><rds_rd>-</rds_rd></td><td><rds_rd>-</rds_rd></td><td><rds_rd>-</"
    "rds_rd></td>"
    "<td><rds_rd>-</rds_rd></td></tr></rds_rr></table></rds_table>";

// The row id is i + 1, so RowOf(0, laps) addresses the leader's row again and replaces it. Gaps
// grow by 250000 a row, which puts the last row, i = 499, at 124.75 s.
viewfeed::Row RowOf(int i, int laps) {
    CViewCell lapCount;
    lapCount.type = kColumnInteger;
    lapCount.number = DWORD(laps);
    return {DWORD(i + 1),
            {Number(DWORD(i + 1)), Text(std::to_string(100 + i)), Text("Driver " + std::to_string(i)),
             lapCount, Time(61 * kSecond + i * 1000), Time(60 * kSecond + i * 1000),
             Time(i * 250000, kColumnDifference), Time(i * 250000, kColumnDifference)}};
}

// Stands in for the page that holds the table: on each update it exports the whole table as
// markup. This puts the cost of writing the markup inside the measured time.
class Page : public CFeedhostTableObserver {
public:
    void OnTableUpdated(CFeedhostTable* table) override { markup = table->RDSExport(); }
    std::string markup;
};

void BM_FeedTableRebuildAfterOneRow(benchmark::State& state) {
    FakeHostModule module;
    CRMComm client{&module};
    client.OnInitialize(0);
    client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
    viewfeed::Feed feed{client};
    CFeedhostTable table(&client, 0);
    // The template is imported before the run is connected, so the table knows its columns by the
    // time its view is asked for.
    table.RDSImport(kTemplate);
    Page page;
    // Attached before any rows are fed, so the markup already holds the full table when the timed
    // loop starts.
    page.Attach(&table);
    // The run is made by hand and passed straight to the table, so no connect or data set messages
    // are needed here.
    CModifyRun run;
    run.SetID(0x40000001);
    run.SetRunType(2);
    table.RunConnect(run, CParameters());
    // Fetched after RunConnect, since the table is tied to its run there. The structure and rows
    // below go to this view and reach the table through it.
    CRMView* view = table.GetView();
    feed.Structure(view, {
                             {kColumnDWord, "Pos", "lgHeader_Pos", 30, kAlignLeft},
                             {kColumnText, "No", "lgHeader_No", 30, kAlignLeft},
                             {kColumnText, "Name", "lgHeader_Name", 30, kAlignLeft},
                             {kColumnInteger, "Laps", "lgHeader_Laps", 30, kAlignLeft},
                             {kColumnTime, "Last", "lgHeader_LastTm", 30, kAlignLeft},
                             {kColumnTime, "Best", "lgHeader_BestTm", 30, kAlignLeft},
                             {kColumnDifference, "Gap", "lgHeader_Gap", 30, kAlignLeft},
                             {kColumnDifference, "Diff", "lgHeader_Diff", 30, kAlignLeft},
                         });
    std::vector<viewfeed::Row> rows;
    for (int i = 0; i < kRows; ++i)
        rows.push_back(RowOf(i, 40 - i / 50));
    feed.All(view, rows);
    int laps = 40;
    for (auto _ : state) {
        // The single call covers the whole path from changed row to markup, as nothing else runs
        // in the loop. Laps go up first, so the row differs from the stored one each time: 41 in
        // the first iteration, then 42.
        feed.Modify(view, {RowOf(0, ++laps)});
        benchmark::DoNotOptimize(page.markup.data());
    }
    state.counters["rows"] = table.GetRowCount();
    // Size of the markup from the last update; together with the row count it shows that the full
    // table was written, not just the changed row.
    state.counters["markup_bytes"] = static_cast<double>(page.markup.size());
}
BENCHMARK(BM_FeedTableRebuildAfterOneRow)->Unit(benchmark::kMillisecond);

}  // namespace
