// The competitor database window of a large club: 20,000 competitors in the client's mirror and
// in the window's list. Reports how long one search takes from the operator's Enter to the
// filtered list painted, alternating a text that finds eleven competitors of the 20,000 and one that
// finds nearly all (goal: under 50 ms, so that searching stays smooth).
//
// Offscreen by default; QT_QPA_PLATFORM=xcb under Xvfb paints through a real X server.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <string>
#include <vector>

#include "bench/BenchApplication.h"
#include "client/RMComm.h"
#include "client/RMView.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "console/launch/ConsoleServices.h"
#include "console/lists/CompetitorListCtrl.h"
#include "console/registration/CompetitorDatabaseDialog.h"
#include "datamodel/DataCodes.h"
#include "datamodel/tests/FakeModule.h"

namespace databasesearch_bench {

using viewfeed::Text;

constexpr int kCompetitors = 20000;
constexpr int kClasses = 40;

std::string ClassOf(int i) {
    return "Class " + std::to_string(i % kClasses);
}

// A client whose data set holds the club's database.
struct Club {
    Club() {
        client.OnInitialize(1);
        client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
        clienttest::DataSetFields fields;
        for (int i = 0; i < kCompetitors; ++i)
            fields.database.push_back({static_cast<DWORD>(i + 1),
                                       "CAR-" + std::to_string(i + 1),
                                       "Driver " + std::to_string(i + 1),
                                       ClassOf(i),
                                       0,
                                       {static_cast<DWORD>(100000 + i)},
                                       std::to_string(i + 1)});
        feed.Send(DataMessage::kConnect, [](CKXBuffer& b) { b << DWORD{0}; });
        const Bytes all = clienttest::DataSet(fields);
        feed.Send(DataMessage::kGetAll,
                  [&](CKXBuffer& b) { b.WriteBytes(all.data(), static_cast<DWORD>(all.size())); });
    }
    FakeHostModule module;
    CRMComm client{&module};
    viewfeed::Feed feed{client};
};

const std::vector<CVGColumn> kColumns = {
    {kColumnText, "No", "lgHeader_No", 45, kAlignLeft},
    {kColumnText, "First", "lgHeader_First_Name", 100, kAlignLeft},
    {kColumnText, "Last", "lgHeader_Last_Name", 120, kAlignLeft},
    {kColumnText, "Class", "lgHeader_Class", 80, kAlignLeft},
    {kColumnText, "Transponders", "lgHeader_Car_Transponders", 100, kAlignLeft},
    {kColumnText, "Car", "lgHeader_Car_RegNumber", 90, kAlignLeft},
    {kColumnText, "Driver", "lgHeader_Driver_RegNumber", 90, kAlignLeft},
};

void BM_DatabaseSearchOneKeystroke(benchmark::State& state) {
    BenchApplication();
    Club club;
    std::vector<viewfeed::Row> rows;
    for (int i = 0; i < kCompetitors; ++i) {
        const std::string id = std::to_string(i + 1);
        rows.push_back({static_cast<DWORD>(i + 1),
                        {Text(id), Text(""), Text("Driver " + id), Text(ClassOf(i)),
                         Text(std::to_string(100000 + i)), Text("CAR-" + id), Text("")}});
    }
    CCompetitorDatabaseDialog window;
    SConsoleServices services;
    services.client = &club.client;
    window.Initialize(services, nullptr);
    window.OnConnect();
    CDatabaseCompetitorListCtrl* list = window.GetDatabaseList();
    list->SetIconView(false);
    club.feed.Structure(list->GetView(), kColumns);
    club.feed.All(list->GetView(), rows);
    window.resize(1100, 700);
    window.show();
    BenchApplication().processEvents();
    if (list->GetItemCount() != kCompetitors) {
        state.SkipWithError("the list did not fill");
        return;
    }
    // "driver 1234" finds Driver 1234 and 12340 to 12349 (case ignored); "r" finds every one.
    const QString texts[] = {QStringLiteral("driver 1234"), QStringLiteral("r")};
    int turn = 0;
    int found = 0;
    for (auto _ : state) {
        window.GetSearchEdit()->setText(texts[turn++ % 2]);
        QElapsedTimer search;
        search.start();
        window.accept();  // Enter
        list->viewport()->repaint();
        state.SetIterationTime(static_cast<double>(search.nsecsElapsed()) / 1e9);
        found = list->GetItemCount();
    }
    state.counters["rows_last"] = found;
    window.OnDisconnect();
}
BENCHMARK(BM_DatabaseSearchOneKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace databasesearch_bench
