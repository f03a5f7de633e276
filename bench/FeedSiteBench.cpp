// A feed site's once-a-second tick: 40 template pages of the site each hold a 500-row results
// table of the timed run; one row changes, every page renders its document again, and the tick
// packs the 40 changed pages and offers them to a port.
//
// Goal: under 200 ms for the whole tick, the work the plug-in's thread does once a second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "datamodel/tests/FakeModule.h"
#include "datamodel/tests/RecordTestUtil.h"
#include "feed/FeedhostSite.h"
#include "platform/tests/TempFolder.h"

namespace {

using viewfeed::Number;
using viewfeed::Text;
using viewfeed::Time;

constexpr int kPages = 40;
constexpr int kRows = 500;
constexpr QRVTIME kSecond = 1000000;

// Eight header cells set the column types, and the single rds_rr row with its eight placeholder
// cells is the pattern for the data rows. Each page file gets this same text, so each holds
// exactly one table.
const char* const kPageTemplate =
    "<rds version=\"1.0\" pagetype=\"results\"><h1>Results</h1>"
    "<rds_table type=\"results\"><table><tr><th><rds_rh type=\"position\">Pos</rds_rh></th>"
    "<th><rds_rh type=\"no\">No</rds_rh></th><th><rds_rh type=\"name\">Name</rds_rh></th>"
    "<th><rds_rh type=\"laps\">Laps</rds_rh></th><th><rds_rh type=\"lasttime\">Last</rds_rh></th>"
    "<th><rds_rh type=\"besttime\">Best</rds_rh></th><th><rds_rh type=\"gap\">Gap</rds_rh></th>"
    "<th><rds_rh type=\"difference\">Diff</rds_rh></th></tr>"
    "<rds_rr><tr><td><rds_rd>1</rds_rd></td><td><rds_rd>0</rds_rd></td><td><rds_rd>x</rds_rd></td>"
    "<td><rds_rd>0</rds_rd></td><td><rds_rd>-</rds_rd></td><td><rds_rd>-</rds_rd></td>"
    "<td><rds_rd>-</rds_rd></td><td><rds_rd>-</rds_rd></td></tr></rds_rr></table></rds_table></rds>";

// Builds one row with its cells in the order of the columns given to Structure; a cell out of
// place would land under the wrong header. For i = 2 the row id and position are 3, the number is
// "102", the last time 61.002 s, the best time 60.002 s, and gap and difference are both 0.5 s.
viewfeed::Row RowOf(int i, int laps) {
    CViewCell lapCount;
    lapCount.type = kColumnInteger;
    lapCount.number = DWORD(laps);
    return {DWORD(i + 1),
            {Number(DWORD(i + 1)), Text(std::to_string(100 + i)), Text("Driver " + std::to_string(i)),
             lapCount, Time(61 * kSecond + i * 1000), Time(60 * kSecond + i * 1000),
             Time(i * 250000, kColumnDifference), Time(i * 250000, kColumnDifference)}};
}

// An active port without a thread; the benchmark empties it between ticks.
class BenchPort : public CRDSOutputPort {
public:
    BenchPort() : CRDSOutputPort(0) { m_active = 1; }
    // Pops until the port has nothing left and returns how many packets that was.
    int Drain() {
        int packets = 0;
        while (PopPacket())
            ++packets;
        return packets;
    }
};

void BM_FeedSiteTickWith40ChangedPages(benchmark::State& state) {
    TempFolder folder;
    std::string index = "<rds>";
    for (int i = 0; i < kPages; ++i) {
        const std::string name = "p" + std::to_string(i) + ".rds";
        index += "<rds_include file=\"" + name + "\"/>";
        std::ofstream(folder.Path() / name) << kPageTemplate;
    }
    // The index includes all 40 pages, which is how one Build call reaches them. Both kinds of
    // file are written through temporary streams that close at the end of their statement, so the
    // text is on disk before the site reads it.
    std::ofstream(folder.Path() / "index.rds") << index << "</rds>";

    FakeHostModule module;
    CRMComm client{&module};
    client.OnInitialize(1);
    client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
    // Order matters: the connect message goes first, then the data set with a running run of type
    // 2, which has to leave the client with an active run for the tables to bind to.
    for (auto [code, body] : {std::pair{WORD(DataMessage::kConnect), Le32(0)},
                              std::pair{WORD(DataMessage::kGetAll),
                                        clienttest::DataSet({.runFlags = kRunFlagRunning, .runType = 2})}}) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        // Marks the message with the same module and process pair that was announced to
        // OnModifyModule above.
        message->SetSpecial(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 0, 0,
                            0);
        client.ProcessMessage(*message);
    }
    if (client.GetActiveRun() == nullptr) {
        state.SkipWithError("no timed run");
        return;
    }
    viewfeed::Feed feed{client};
    CFeedhostSite site(1, &client);
    BenchPort port;
    site.PortAttach(&port);
    site.Build(folder.Path().string() + "/", -1, true);

    // A set, because tables may share a view: each distinct view is then fed once, however many
    // tables show it. The views counter reports how many there were.
    std::set<CRMView*> views;
    int pages = 0;
    for (const auto& [number, page] : site.GetPages())
        if (auto* feedPage = dynamic_cast<CFeedhostPage*>(page))
            for (const auto& [id, table] : feedPage->GetTableItems()) {
                views.insert(table->GetView());
                // Counts tables, not page objects. With one table per template the total must be
                // 40; the index page holds none and adds nothing.
                ++pages;
            }
    if (pages != kPages) {
        state.SkipWithError("the pages did not bind to the run");
        return;
    }
    std::vector<viewfeed::Row> rows;
    for (int i = 0; i < kRows; ++i)
        rows.push_back(RowOf(i, 40 - i / 50));
    for (CRMView* view : views) {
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
        feed.All(view, rows);
    }
    // The first tick handles the full initial tables and its packets are thrown away, so the timed
    // loop starts with an empty port and only the one-row change pending.
    site.OnTimerEvent();
    port.Drain();
    int laps = 40;
    int packets = 0;
    for (auto _ : state) {
        // Counted up before use, so the first change sets row 0 from 40 to 41 laps and each later
        // one differs from the row already held. An unchanged row might leave the pages with
        // nothing new to pack.
        ++laps;
        for (CRMView* view : views)
            feed.Modify(view, {RowOf(0, laps)});
        site.OnTimerEvent();
        // Emptying the port is not part of the tick, so it is kept off the clock. It still has to
        // happen each time, or packets would pile up from one iteration to the next.
        state.PauseTiming();
        packets = port.Drain();
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    state.counters["views"] = double(views.size());
    // The count from the last iteration, not a sum over all of them.
    state.counters["packets"] = packets;
}
BENCHMARK(BM_FeedSiteTickWith40ChangedPages)->Unit(benchmark::kMillisecond);

}  // namespace
