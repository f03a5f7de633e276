// One repaint of an A4 page in the template window: a results table of 60 rows bound to its view,
// a header and a footer text, painted at scale 1.0 and at 0.5 (the preview's largest picture), as
// every frame of a drag or a scroll repaints it. Reports the time of one repaint and how many
// texts the repaint laid out anew (texts_formatted; 0 once the page has been painted).
// Goal: under 16 ms a repaint, no text formatted again, so that dragging stays smooth.
#include <benchmark/benchmark.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <memory>
#include <vector>

#include "bench/BenchApplication.h"
#include "client/RMComm.h"
#include "client/RMView.h"
#include "client/tests/ViewFeed.h"
#include "console/print/editor/MainWnd.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/Text.h"
#include "console/print/layout/Workspace.h"
#include "console/print/layout/tests/TableFixtureEdit.h"
#include "console/print/text/TLTextServices.h"
#include "datamodel/tests/FakeModule.h"

namespace {

using viewfeed::Number;
using viewfeed::Text;
using viewfeed::Time;

constexpr int kRows = 60;

const std::vector<CVGColumn> kColumns = {
    {kColumnDWord, "Pos", "lgHeader_Pos", 40, kAlignRight},
    {kColumnText, "No", "lgHeader_No", 45, kAlignLeft},
    {kColumnText, "Name", "lgHeader_Name", 140, kAlignLeft},
    {kColumnDWord, "Laps", "lgHeader_Laps", 45, kAlignRight},
    {kColumnTime, "Total", "lgHeader_TotalTm", 90, kAlignRight},
    {kColumnTime, "Best", "lgHeader_BestTm", 80, kAlignRight},
};

void BM_TablePageRepaint(benchmark::State& state) {
    BenchApplication();
    const double scale = static_cast<double>(state.range(0)) / 100.0;
    FakeHostModule module;
    CRMComm client(&module);
    client.OnInitialize(1);
    client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
    viewfeed::Feed feed(client);

    CMainWnd window(&client, nullptr);
    window.resize(1000, 1200);
    CWorkspace& document = *window.GetWorkspace();
    document.AddScreen();
    document.ShowFirst();
    auto table =
        std::make_unique<CTable>(&client, &window, CDrawObject::kTypeTable, CDrawObject::kSectionDocument);
    table->SetBox(QRect(110, 110, 660, 30 + 20 + kRows * 13));
    table->SelectedColumns(STableFixtureEdit::Key(), {50, 50, 260, 60, 120, 120},
                           {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_Laps",
                            "lgHeader_TotalTm", "lgHeader_BestTm"},
                           {"Pos", "No", "Name", "Laps", "Total", "Best"});
    FixtureEdit(*table).SetTitleHeight(30);
    FixtureEdit(*table).SetHeaderHeight(20);
    FixtureEdit(*table).SetRowHeight(13);
    FixtureEdit(*table).SetRowsPerPage(kRows);
    CParameters print("UniqueID", DWORD{0x40000001});
    table->Connect("lgView_Results", &print);
    CRMView* view = table->GetView();
    feed.Structure(view, kColumns);
    std::vector<viewfeed::Row> rows;
    for (DWORD i = 1; i <= kRows; ++i) {
        const INT64 best = 60000000 + static_cast<INT64>(i % 37) * 10000;
        rows.push_back({i,
                        {Number(i), Text(std::to_string(i)), Text("Driver " + std::to_string(i)), Number(30),
                         Time(30 * best + i * 100000), Time(best)}});
    }
    feed.All(view, rows);
    document.AddDrawObject(std::move(table));
    for (auto [section, top, words] : {std::tuple{CDrawObject::kSectionHeader, 40, "Final - Race Report"},
                                       std::tuple{CDrawObject::kSectionFooter, 980, "Timing by Tarvex"}}) {
        auto text = std::make_unique<CText>(&client, &window, CDrawObject::kTypeText, section);
        text->SetBox(QRect(110, top, 660, 40));
        text->SetText(words);
        document.AddDrawObject(std::move(text));
    }
    window.SetScale(scale);
    QImage picture(window.viewport()->size(), QImage::Format_RGB32);
    auto repaint = [&] {
        QPainter painter(&picture);
        window.OnDraw(painter);
    };
    repaint();  // the first painting lays the page out
    CTLTextServices& services = *window.GetTextServices();
    int formatted = 0;
    for (auto _ : state) {
        const int before = services.FormatCount();
        repaint();
        formatted = services.FormatCount() - before;
    }
    state.counters["texts_formatted"] = formatted;
}
BENCHMARK(BM_TablePageRepaint)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
