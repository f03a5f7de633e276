// The competitor database of a large club: 20,000 competitors in 40 classes in the client's mirror.
// Reports how long the class list takes to rebuild after one change (goal: under 20 ms) and how
// long the database list takes from connecting to its first full paint of 20,000 rows (goal:
// under 200 ms).
//
// Offscreen by default; QT_QPA_PLATFORM=xcb under Xvfb paints through a real X server.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchApplication.h"
#include "client/RMComm.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "console/lists/ClassListCtrl.h"
#include "console/lists/CompetitorListCtrl.h"
#include "console/lists/ListPictures.h"
#include "datamodel/DataCodes.h"
#include "datamodel/Event.h"
#include "datamodel/tests/FakeModule.h"

namespace {

using viewfeed::Text;

constexpr int kCompetitors = 20000;
constexpr int kClasses = 40;
// Passed where a call or message needs to name the database as the set of competitors.
constexpr DWORD kDatabase = 0x80000000;

std::string ClassOf(int i) {
    // Deals the competitors out evenly, 500 to a class: 0, 40 and 80 all land in "Class 0".
    return "Class " + std::to_string(i % kClasses);
}

// A client whose data set holds the club's database.
struct Club {
    Club() {
        // The client is initialised and told of the result manager's module before that module's
        // feed connects and sends the data set.
        client.OnInitialize(1);
        client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
        clienttest::DataSetFields fields;
        // The first record has id 1, "CAR-1", "Driver 1", "Class 0" and transponder 100000; ids
        // start at 1 while classes and transponders count from 0.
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
    // The order matters: the client is built with the module's address and the feed with the
    // client, so each must exist before the next.
    FakeHostModule module;
    CRMComm client{&module};
    viewfeed::Feed feed{client};
};

// Timers that never fire: the benchmark calls the rebuild itself.
class NoTimers : public CListTimers {
public:
    // The callback is dropped, so no rebuild can run behind the benchmark's back or be counted
    // twice.
    void Start(unsigned, int, std::function<void()>) override {}
    void Kill(unsigned) override {}
};

void BM_ClassListRebuildAfterOneChange(benchmark::State& state) {
    BenchApplication();
    Club club;
    // Guards the figure against an empty or partly filled mirror, and the lookup of competitor 1
    // below against finding nothing.
    if (club.client.CompetitorGetCount(kDatabase) != kCompetitors) {
        state.SkipWithError("the database did not fill");
        return;
    }
    CQRVImageList pictures;
    ListPicture::MakeClassPictures(pictures);
    NoTimers timers;
    CClassListCtrl list;
    list.Initialize(&club.client, nullptr, nullptr, nullptr, &pictures, &timers);
    list.ConnectClasses();
    list.UpdateClasses();
    list.resize(220, 600);
    list.show();
    // Lets the events of showing the list run now, so they do not fall into the first iteration.
    BenchApplication().processEvents();
    CModifyCompetitor changed;
    // Works on a copy, so the mirror's own competitor changes only through the message, as it
    // would in the console.
    changed = *club.client.CompetitorFind(kDatabase, 1);
    int flip = 0;
    for (auto _ : state) {
        // One competitor changes class, as a drop on the class list does.
        changed.SetClass(ClassOf(++flip));
        // The message body is the database's id, the number of records and then the record itself.
        // Building and sending it is part of the measured time.
        Bytes body = Le32(kDatabase);
        const Bytes count = Le32(1);
        body.insert(body.end(), count.begin(), count.end());
        const Bytes record = clienttest::Written([&](CKXBuffer& b) { changed.CompetitorToMessage(b); });
        body.insert(body.end(), record.begin(), record.end());
        club.feed.Send(DataMessage::kCompetitorsModify,
                       [&](CKXBuffer& b) { b.WriteBytes(body.data(), static_cast<DWORD>(body.size())); });
        // The timers do nothing, so the rebuild has to be called here. The repaint that follows
        // paints at once and does not wait for the event loop, which brings it into the figure
        // too.
        list.UpdateClasses();
        list.viewport()->repaint();
    }
    // Stays the same throughout: `flip` starts at 1, so competitor 1 leaves "Class 0" at once and
    // moves on by one class each time, and no class of 500 ever empties.
    state.counters["classes"] = list.model()->rowCount();
}
BENCHMARK(BM_ClassListRebuildAfterOneChange)->Unit(benchmark::kMillisecond);

const std::vector<CVGColumn> kColumns = {
    {kColumnText, "No", "lgHeader_No", 45, kAlignLeft},
    {kColumnText, "First", "lgHeader_First_Name", 100, kAlignLeft},
    {kColumnText, "Last", "lgHeader_Last_Name", 120, kAlignLeft},
    {kColumnText, "Class", "lgHeader_Class", 80, kAlignLeft},
    {kColumnText, "Transponders", "lgHeader_Car_Transponders", 100, kAlignLeft},
    {kColumnText, "Car", "lgHeader_Car_RegNumber", 90, kAlignLeft},
    {kColumnText, "Driver", "lgHeader_Driver_RegNumber", 90, kAlignLeft},
};

class Host : public CCompetitorListHost {
public:
    // The list is given class pictures but no launcher and no neighbouring lists.
    CLauncher* GetLauncher() override { return nullptr; }
    const CQRVImageList* GetClassPictures() override { return &pictures; }
    CEventRunCompetitorListCtrl* GetEventRunCompetitorListCtrl() override { return nullptr; }
    CDatabaseCompetitorListCtrl* GetCompetitorDatabaseListCtrl() override { return nullptr; }
    CQRVImageList pictures;
};

void BM_DatabaseListFirstFill(benchmark::State& state) {
    BenchApplication();
    Club club;
    Host host;
    ListPicture::MakeClassPictures(host.pictures);
    std::vector<viewfeed::Row> rows;
    for (int i = 0; i < kCompetitors; ++i) {
        const std::string id = std::to_string(i + 1);
        // The texts stand in the order of kColumns, with first name and driver registration left
        // empty.
        rows.push_back({static_cast<DWORD>(i + 1),
                        {Text(id), Text(""), Text("Driver " + id), Text(ClassOf(i)),
                         Text(std::to_string(100000 + i)), Text("CAR-" + id), Text("")}});
    }
    const bool iconView = state.range(0) != 0;
    for (auto _ : state) {
        // A new list each time, as only a first fill is wanted. Creating and showing it stays
        // outside the stopwatch, which starts just before connecting.
        CDatabaseCompetitorListCtrl list;
        list.Initialize(&club.client, nullptr, &host);
        list.SetIconView(iconView);
        list.resize(900, 600);
        list.show();
        BenchApplication().processEvents();
        QElapsedTimer fill;
        fill.start();
        list.ConnectDatabase();
        // Columns go before rows, and both are sent to the view the list has after connecting.
        club.feed.Structure(list.GetView(), kColumns);
        club.feed.All(list.GetView(), rows);
        // Painting is forced here so that it ends before the stopwatch is read; the second call
        // goes to whichever viewport is in use, icons or rows.
        list.repaint();
        (iconView ? list.GetIconList()->viewport() : list.viewport())->repaint();
        // The library expects seconds: 50,000,000 ns become 0.05 and are reported as 50 ms.
        state.SetIterationTime(static_cast<double>(fill.nsecsElapsed()) / 1e9);
        if (list.GetItemCount() != kCompetitors)
            state.SkipWithError("the list did not fill");
        // The client outlives the list, which is destroyed at the end of this iteration, so the
        // list disconnects first.
        list.Disconnect();
    }
}
BENCHMARK(BM_DatabaseListFirstFill)
    ->ArgName("icons")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
