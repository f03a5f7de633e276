// The results package of a big meeting: 40 runs of 60 competitors with 30 laps each, loaded by
// the upload job from client views fed as the result manager sends them, then built and prepared
// for transport (CreateUploadBlock, PrepareData) as the wizard's prepare page does it while the
// user-interface thread waits. Loading is not timed: it happens row by row while the page shows
// its progress. Figures: the time of one build, the package's size and the memory the build
// needed at its peak above what the loaded rows already held, against the package's size.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "client/DMComm.h"
#include "client/RMComm.h"
#include "client/RMView.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "common/Package.h"
#include "console/upload/model/RunRow.h"
#include "console/upload/model/Upload.h"
#include "console/upload/model/Uploadblock.h"
#include "datamodel/DataCodes.h"
#include "datamodel/ViewWire.h"
#include "datamodel/tests/FakeModule.h"

// The heap the package build takes: every allocation of the program is counted while a build
// runs (one relaxed load otherwise), by the size the allocator gave it.
namespace uploadbench {
std::atomic<bool> g_counting{false};
std::atomic<long long> g_current{0};
std::atomic<long long> g_peak{0};

void Counted(void* block, bool allocated) {
    if (block == nullptr || !g_counting.load(std::memory_order_relaxed))
        return;
    const auto size = static_cast<long long>(malloc_usable_size(block));
    if (!allocated) {
        g_current.fetch_sub(size, std::memory_order_relaxed);
        return;
    }
    const long long now = g_current.fetch_add(size, std::memory_order_relaxed) + size;
    long long peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
}  // namespace uploadbench

void* operator new(std::size_t size) {
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr)
        throw std::bad_alloc();
    uploadbench::Counted(block, true);
    return block;
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* block) noexcept {
    uploadbench::Counted(block, false);
    std::free(block);
}
void operator delete[](void* block) noexcept {
    operator delete(block);
}
void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    operator delete(block);
}

namespace uploadbench {

using viewfeed::Column;
using viewfeed::Int;
using viewfeed::Number;
using viewfeed::Real;
using viewfeed::Row;

constexpr int kRuns = 40;
constexpr int kCompetitors = 60;
constexpr int kLaps = 30;
constexpr DWORD kFirstRun = 0x40000100;
constexpr DWORD kEvent = datatest::kCupID;
constexpr DWORD kGroup = datatest::kGroupID;

// The mirror: the cup with its group, and the group's runs, each with its field.
Bytes MeetingData() {
    using namespace datatest;
    std::vector<clienttest::CompetitorFields> field;
    for (int car = 1; car <= kCompetitors; ++car) {
        clienttest::CompetitorFields competitor;
        competitor.id = static_cast<DWORD>(car);
        competitor.number = std::to_string(car);
        competitor.lastName = "Driver " + std::to_string(car);
        competitor.className = car % 3 == 0 ? "Senior" : "Junior";
        field.push_back(competitor);
    }
    Bytes runs = Le32(kRuns + 1);
    for (int run = 0; run < kRuns; ++run)
        runs = Concat({runs,
                       clienttest::RunBytes(kFirstRun + static_cast<DWORD>(run), kGroup,
                                            "Heat " + std::to_string(run + 1), 0x04, {}, kRunTypeRace),
                       Le32(0), clienttest::CompetitorList(field), Le32(0)});
    runs = Concat({runs, clienttest::RunBytes(0x40000001, QRV_NO_ID, "Def@ult Run Properties"), Le32(0),
                   Le32(0), Le32(0)});
    return Concat({
        Le32(0),
        Le32(0),
        Le32(0),
        clienttest::FieldList({}),
        Le32(2),
        Track(0, "Def@ult Track Properties"),
        Le32(0),
        Le32(0),
        Le32(1),
        TrackRecord(5, kMinute),
        Track(1, "Circuit"),
        Le32(0),
        Le32(0),
        Le32(0),
        Le32(3),
        Event(kDatabaseID, QRV_NO_ID, "Database"),
        clienttest::CompetitorList({}),
        Event(kEvent, QRV_NO_ID, "Cup"),
        Le32(0),
        Event(kGroup, kEvent, "Group"),
        clienttest::CompetitorList({}),
        runs,
        Le32(0),
        Le32(0),
        Le32(0),
        Le32(0),
    });
}

const std::vector<CVGColumn> kResultColumns = {
    Column(kColumnDWord, "lgHeader_Pos"),       Column(kColumnText, "lgHeader_No"),
    Column(kColumnText, "lgHeader_Name"),       Column(kColumnText, "lgHeader_Class"),
    Column(kColumnInteger, "lgHeader_Laps"),    Column(kColumnTime, "lgHeader_TotalTm"),
    Column(kColumnDifference, "lgHeader_Diff"), Column(kColumnDifference, "lgHeader_Gap"),
    Column(kColumnTime, "lgHeader_BestTm"),     Column(kColumnInteger, "lgHeader_In_Lap"),
    Column(kColumnDouble, "lgHeader_Speed")};
const std::vector<CVGColumn> kClassColumns = {Column(kColumnDWord, "lgHeader_Pos"),
                                              Column(kColumnDifference, "lgHeader_Diff"),
                                              Column(kColumnDifference, "lgHeader_Gap")};
const std::vector<CVGColumn> kLapColumns = {
    Column(kColumnDWord, "lgHeader_ResultID"), Column(kColumnInteger, "lgHeader_Lap"),
    Column(kColumnTime, "lgHeader_Laptime"), Column(kColumnTime, "lgHeader_TotalTm"),
    Column(kColumnDouble, "lgHeader_Speed")};

struct ViewData {
    std::vector<Row> results;
    std::vector<Row> classes;
    std::vector<Row> laps;
    std::vector<CVGColumn> chartColumns;
    std::vector<Row> chart;
};

ViewData RaceViews() {
    ViewData data;
    for (int car = 1; car <= kCompetitors; ++car) {
        const DWORD id = static_cast<DWORD>(car);
        const INT64 gap = static_cast<INT64>(car - 1) * 1500000;
        data.results.push_back(
            {id,
             {Number(id), viewfeed::Text(std::to_string(car)),
              viewfeed::Text("Driver Number " + std::to_string(car)),
              viewfeed::Text(car % 3 == 0 ? "Senior" : "Junior"), Int(kLaps),
              viewfeed::Time(kLaps * 600000000LL + gap), viewfeed::Time(gap, kColumnDifference),
              viewfeed::Time(1500000, kColumnDifference), viewfeed::Time(590000000 + car * 1000),
              Int(kLaps / 2), Real(101.25 + car)},
             1});
        data.classes.push_back(
            {id,
             {Number(static_cast<DWORD>((car + 2) / 3)), viewfeed::Time(gap, kColumnDifference),
              viewfeed::Time(1500000, kColumnDifference)},
             2});
        for (int lap = 1; lap <= kLaps; ++lap)
            data.laps.push_back({id * 1000 + static_cast<DWORD>(lap),
                                 {Number(id), Int(lap), viewfeed::Time(600000000 + car * 1000 + lap),
                                  viewfeed::Time(lap * 600000000LL + gap), Real(100.5)}});
    }
    data.chartColumns.push_back(Column(kColumnDWord, "lgHeader_Lap"));
    for (int position = 1; position <= kCompetitors; ++position) {
        data.chartColumns.push_back(Column(kColumnDWord, "Res" + std::to_string(position)));
        data.chartColumns.push_back(Column(kColumnDWord, "KS" + std::to_string(position)));
    }
    for (int lap = 1; lap <= kLaps; ++lap) {
        Row row{static_cast<DWORD>(lap), {Number(static_cast<DWORD>(lap))}};
        for (int position = 1; position <= kCompetitors; ++position) {
            row.cells.push_back(Number(static_cast<DWORD>(position)));
            row.cells.push_back(Number(0));
        }
        data.chart.push_back(std::move(row));
    }
    return data;
}

struct Done : CUploadObserver {
    void OnAllDataReceived() override { done = true; }
    bool done = false;
};

// One job with all 40 rows loaded through the client's views.
class Meeting {
public:
    Meeting() {
        client.OnInitialize(1);
        client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
        FromServer(DataMessage::kConnect, Le32(0));
        FromServer(DataMessage::kGetAll, MeetingData());
        FromServer(ViewMessage::kViewsAll,
                   clienttest::ViewNames({"lgView_Results", "lgView_LapTimes", "lgView_Lapchart"}));
    }
    void FromServer(WORD code, const Bytes& body) {
        feed.Send(code, [&](CKXBuffer& b) { b.WriteBytes(body.data(), static_cast<DWORD>(body.size())); });
    }
    void Give(CRMView* view, const std::vector<CVGColumn>& columns, const std::vector<Row>& rows) {
        feed.Structure(view, columns);
        feed.Rows(ViewMessage::kRowsAll, view, rows, {{0, "Not classified"}, {1, ""}, {2, "Junior"}});
    }
    // A new job over the mirror, every run selected and loaded.
    std::unique_ptr<CUpload> Load(const ViewData& data) {
        auto job = std::make_unique<CUpload>();
        job->m_client = &client;
        job->m_decoderClient = &decoders;
        job->SetLogin("club", "password");
        for (int run = 0; run < kRuns; ++run)
            job->SelectRunID(kFirstRun + static_cast<DWORD>(run), 1);
        Done done;
        job->Initialize(&done);
        while (!done.done) {
            CRunRow* row = job->m_currentRunRow;
            Give(row->GetResultsView(), kResultColumns, data.results);
            Give(row->GetClassResultsView(), kClassColumns, data.classes);
            Give(row->GetLapTimesView(), kLapColumns, data.laps);
            Give(row->GetLapchartView(), data.chartColumns, data.chart);
        }
        return job;
    }

    FakeHostModule module;
    CRMComm client{&module};
    // No decoders: the decoder table is a few bytes either way.
    FakeHostModule decoderModule;
    CDMComm decoders{&decoderModule};
    viewfeed::Feed feed{client};
};

// The console's package object, which names the product in the package.
class ProductPackage : public CPackage {
public:
    ProductPackage() {
        m_productName = "Tarvex";
        m_releaseLabel = "Bench";
        SetProgramPackage(this);
    }
    ~ProductPackage() override { SetProgramPackage(nullptr); }
};

void BM_UploadPackageOfAMeeting(benchmark::State& state) {
    ProductPackage product;
    Meeting meeting;
    const ViewData data = RaceViews();
    double packageBytes = 0;
    double peakBytes = 0;
    double rowBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CUpload> job = meeting.Load(data);
        meeting.module.operations.sent.clear();
        rowBytes = 0;
        for (const CRunRow* row : job->m_runRows)
            rowBytes += row->GetDataBlock() != nullptr ? row->GetDataBlock()->GetBufferSize() : 0;
        g_current = 0;
        g_peak = 0;
        g_counting = true;
        state.ResumeTiming();

        job->CreateUploadBlock(CUploadCipher());

        state.PauseTiming();
        g_counting = false;
        if (!job->m_runRows.empty()) {
            state.SkipWithError("runs left out of the package");
            break;
        }
        packageBytes = job->m_uploadBlock.GetSize();
        peakBytes = std::max(peakBytes, static_cast<double>(g_peak.load()));
        job.reset();
        state.ResumeTiming();
    }
    state.counters["runs"] = kRuns;
    // The prepared text that is posted, and the most heap the build held above the loaded rows
    // at any moment, also as a multiple of that text.
    state.counters["package_bytes"] = packageBytes;
    state.counters["peak_heap_bytes"] = peakBytes;
    state.counters["peak_per_package"] = packageBytes > 0 ? peakBytes / packageBytes : 0;
    // The loaded rows' cells, which the build writes into the package's tables and frees.
    state.counters["row_bytes"] = rowBytes;
}
BENCHMARK(BM_UploadPackageOfAMeeting)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace uploadbench
