// A race report printed from its template: the time from the template's arrival to the last PDF
// page of a race of 500, 1,000 and 2,000 competitors (the template read into the document, its
// results table bound and its view's rows arriving, the pages counted and every page drawn into a
// PDF file). The template is a results table of twenty rows a page under a title, so the report
// of 500 has 25 pages. Goal: 500 under 2 s, and a print's cost in proportion to its rows: 2,000
// within 4.5 times the 500's.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchApplication.h"
#include "client/FileServices.h"
#include "client/RMComm.h"
#include "client/RMView.h"
#include "client/tests/ViewFeed.h"
#include "console/print/editor/MainWnd.h"
#include "console/print/layout/Paper.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/PrintDocument.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/Workspace.h"
#include "console/print/layout/tests/TableFixtureEdit.h"
#include "datamodel/tests/FakeModule.h"

namespace {

using viewfeed::Number;
using viewfeed::Text;
using viewfeed::Time;

// Both the table's box height and its rows-per-page setting come from this, so the two stay in
// step when it changes.
constexpr int kRowsPerPage = 20;

// The order is a contract with Results(), whose rows give their cells by position: a column added
// or moved here needs the same change there. The names and header keys also match those the
// template's table selects.
const std::vector<CVGColumn> kColumns = {
    {kColumnDWord, "Pos", "lgHeader_Pos", 40, kAlignRight},
    {kColumnText, "No", "lgHeader_No", 45, kAlignLeft},
    {kColumnText, "Name", "lgHeader_Name", 140, kAlignLeft},
    {kColumnText, "Class", "lgHeader_Class", 60, kAlignLeft},
    {kColumnDWord, "Laps", "lgHeader_Laps", 45, kAlignRight},
    {kColumnTime, "Total", "lgHeader_TotalTm", 90, kAlignRight},
    {kColumnDifference, "Gap", "lgHeader_Gap", 80, kAlignRight},
    {kColumnTime, "Best", "lgHeader_BestTm", 80, kAlignRight},
};

// A file service that asks for nothing: the template has no header or footer to fetch.
class CNoFiles : public CFileServices {
public:
    // The callback handed in is never called here or in the methods below, so a request made
    // through this class never completes.
    DWORD FileGetDirectory(const std::string&, CFileServerCallback*) override { return 0; }
    DWORD FileRead(const std::string&, CFileServerCallback*) override { return 0; }
    DWORD FileWrite(const std::string&, CFileServerCallback*, const std::vector<BYTE>&) override { return 0; }
    void FileRemove(const std::string&) override {}
    void DirectoryMake(const std::string&) override {}
    void FileCancelRequests(CFileServerCallback*) override {}
};

// Builds the table in a window of its own, writes that window's document section into a block and
// returns the bytes. The window is gone on return, so the benchmark shares nothing with it but the
// client.
std::vector<BYTE> ReportTemplate(CRMComm& client) {
    CMainWnd window(&client, nullptr);
    auto table =
        std::make_unique<CTable>(&client, &window, CDrawObject::kTypeTable, CDrawObject::kSectionDocument);
    // The width 660 is the sum of the eight column widths below (50+50+200+60+50+90+80+80). The
    // height is title 30, header 20 and 20 rows of 18, 410 in all, and must follow the heights set
    // further down.
    table->SetBox(QRect(110, 60, 660, 30 + 20 + kRowsPerPage * 18));
    // The three lists run in parallel: entry i of each gives one column's width, header key and
    // name.
    table->SelectedColumns(STableFixtureEdit::Key(), {50, 50, 200, 60, 50, 90, 80, 80},
                           {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_Class", "lgHeader_Laps",
                            "lgHeader_TotalTm", "lgHeader_Gap", "lgHeader_BestTm"},
                           {"Pos", "No", "Name", "Class", "Laps", "Total", "Gap", "Best"});
    FixtureEdit(*table).SetViewName("lgView_Results");
    FixtureEdit(*table).SetTitleHeight(30);
    FixtureEdit(*table).SetHeaderHeight(20);
    FixtureEdit(*table).SetRowHeight(18);
    FixtureEdit(*table).SetRowsPerPage(kRowsPerPage);
    // Ownership moves to the workspace and `table` is null afterwards, so every edit of the table
    // has to come before this.
    window.GetWorkspace()->AddDrawObject(std::move(table));
    CPrintDatablock block;
    window.GetWorkspace()->WriteTemplate(block, CDrawObject::kSectionDocument);
    // The bytes are copied out because the block ends with this function.
    return std::vector<BYTE>(block.GetData(), block.GetData() + block.GetDataLength());
}

// One row per competitor, keyed from 1, with its cells in the order of kColumns. Competitor 250
// gets best 60,560,000 (250 % 97 = 56), 28 laps (30 - 2), total 1,816,800,000 and gap 62,500,000.
// The cap of 29 keeps the laps at 1 or more; without it the unsigned subtraction would wrap for
// large fields.
std::vector<viewfeed::Row> Results(int competitors) {
    std::vector<viewfeed::Row> rows;
    for (DWORD i = 1; i <= static_cast<DWORD>(competitors); ++i) {
        const INT64 best = 60000000 + static_cast<INT64>(i % 97) * 10000;
        rows.push_back({i,
                        {Number(i), Text(std::to_string(i)), Text("Driver " + std::to_string(i)), Text("A"),
                         Number(30 - std::min<DWORD>(i / 100, 29)), Time(30 * best),
                         Time(static_cast<INT64>(i) * 250000, kColumnDifference), Time(best)}});
    }
    return rows;
}

void BM_RaceReportToPdf(benchmark::State& state) {
    BenchApplication();
    FakeHostModule module;
    CRMComm client(&module);
    client.OnInitialize(1);
    client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
    viewfeed::Feed feed(client);
    // Template and rows are made once, before the loop, so their cost stays out of the measured
    // time.
    const std::vector<BYTE> bytes = ReportTemplate(client);
    const std::vector<viewfeed::Row> rows = Results(static_cast<int>(state.range(0)));
    QTemporaryDir folder;
    CNoFiles files;
    CMainWnd window(&client, nullptr);
    CWorkspace& document = *window.GetWorkspace();
    // `files` is declared before `window` and so is destroyed after it, which keeps this pointer
    // valid for the window's whole life.
    document.SetFileServices(&files);
    SPrinterSettings pdf;
    pdf.output = folder.filePath("report.pdf").toStdString();
    int pages = 0;
    double lastMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // The template has arrived.
        CPrintDocument transfer;
        // The block needs its size before the copy, and its position at 0 so that loading starts
        // at the first byte.
        transfer.GetBlock().SetSize(static_cast<DWORD>(bytes.size()));
        std::memcpy(transfer.GetBlock().GetData(), bytes.data(), bytes.size());
        transfer.GetBlock().SetPosition(0);
        document.NewDocument();
        if (!document.LoadDocument(&transfer, 1)) {
            // SkipWithError only marks the run as failed; the return is what leaves the loop.
            state.SkipWithError("the template was refused");
            return;
        }
        document.GetPrintParameters() = CParameters("UniqueID", DWORD{0x40000001});
        document.AssignParameters();
        CRMView* view = nullptr;
        for (auto& object : document.GetSharedObjects())
            if (object->GetView() != nullptr)
                view = object->GetView();
        // Feeding goes through this pointer, so a document without a view has to stop here.
        if (view == nullptr) {
            state.SkipWithError("the table asked for no view");
            return;
        }
        // Its data arrive.
        feed.Structure(view, kColumns);
        // The columns go first, since the rows' cells have meaning only against them.
        feed.All(view, rows);
        // The pages are counted only now that the rows are in: 1,000 competitors at 20 a page make
        // 50.
        document.CheckForNewPage();
        pages = document.GetNoOfPages();
        if (!document.Print(pdf)) {
            state.SkipWithError("printing failed");
            return;
        }
        // Overwritten by each iteration, so last_ms reports the final one alone, while the
        // benchmark's own time covers all of them.
        lastMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["pages"] = pages;
    state.counters["last_ms"] = lastMs;
}
// Each Arg runs the function anew, with its own client, window and folder, and reaches it as
// state.range(0).
BENCHMARK(BM_RaceReportToPdf)
    ->ArgName("competitors")
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
