// The console's result charts: the competitor chart's sort, layout and paint of a 200-competitor
// field (it does all three every 100 ms while a run is live), and the lap chart of 100 competitors
// over 200 laps: the cost of one more passing as the laps grow, and the paint of a full window.
// Drawing goes into an image on the offscreen platform, as the window's off-screen surface.
#include <benchmark/benchmark.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <memory>
#include <vector>

#include "bench/BenchApplication.h"
#include "client/RMCell.h"
#include "client/RMLapViewRow.h"
#include "client/RMViewRow.h"
#include "console/resultcontrols/ChartText.h"
#include "console/resultcontrols/CompetitorChartModel.h"
#include "console/resultcontrols/LapchartModel.h"
#include "console/resultcontrols/ResultPictures.h"
#include "controls/QRVImageList.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseRun.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/ViewWire.h"
#include "kernel/KXBuffer.h"

namespace {

// Times count microseconds, so kTen is 36,000,000,000, which does not fit into 32 bits.
constexpr QRVTIME kSecond = 1000000;
constexpr QRVTIME kTen = 36000 * kSecond;

// ---- the competitor chart ----------------------------------------------------------------------

struct CompetitorField {
    // The model gets its clock as a function that reads `now` from this object, so a benchmark
    // moves time on by changing the field. The function holds `this`, so the object must stay
    // where it was built.
    explicit CompetitorField(int count) : model([this] { return now; }) {
        const BYTE types[] = {kColumnDWord, kColumnDWord, kColumnTime, kColumnTime, kColumnDWord};
        model.GetColumns() = {1, 0, 3, 2, 4};
        for (int i = 0; i < count; ++i) {
            auto competitor = std::make_unique<CModifyCompetitor>();
            competitor->SetID(static_cast<DWORD>(i + 1));
            competitor->SetNumber(std::to_string((i * 37) % 999 + 1));
            auto row = std::make_unique<CRMViewRow>(competitor->GetID());
            const DWORD position = static_cast<DWORD>(i + 1);
            // Last laps run from 60 to 66 s and the times of day from 0 to 59 s before kTen, while
            // `now` starts 20 s after it. Competitor 59 has a 63 s lap and a time 79 s ago, so lap
            // and time add up to 16 s before `now`; for competitor 0 they add up to 40 s after it.
            // The sort therefore meets both cases.
            const QRVTIME lastLap = (60 + i % 7) * kSecond;
            const QRVTIME timeOfDay = kTen - (i % 60) * kSecond;
            // Every 17th competitor gets 0x800 alone; the others get 0, 4, 8 or 12, as for i = 5,
            // where 5 % 4 = 1 shifted by two gives 4.
            const DWORD flags = i % 17 == 0 ? 0x800 : static_cast<DWORD>(i % 4) << 2;
            for (int c = 0; c < 5; ++c) {
                row->AddCell(CRMCell::Create(types[c], nullptr));
                CViewCell cell;
                cell.type = types[c];
                cell.number = c == 0 ? position : c == 1 ? static_cast<DWORD>(i % 12) : flags;
                cell.time = c == 2 ? lastLap : timeOfDay;
                row->GetCell(c)->SetCell(cell);
            }
            // The competitor has to be in the model before its row can be attached, because Find
            // looks it up by id and the result is used unchecked.
            model.ModifyCompetitor(competitor.get(), nullptr, false);
            model.Find(competitor->GetID())->SetViewRow(row.get());
            // Moving the owners into the vectors leaves the objects at their addresses, so the raw
            // pointers given to the model stay valid, also when the vectors grow.
            competitors.push_back(std::move(competitor));
            rows.push_back(std::move(row));
        }
        model.SetSortMode(CRMCompetitorChartModel::kSortExpectedTime);
        model.UpdateScreenSize(820, 600);
        markers.Add(LoadResultBitmap(ResultPicture::kMarkers));
        kinds.Add(LoadResultBitmap(ResultPicture::kPassingKinds));
        // The paint settings hold addresses of this object's own members, so making the font bold
        // further down still reaches them.
        paint.markers = &markers;
        paint.passingKinds = &kinds;
        paint.boldFont = &bold;
        paint.texts = &texts;
        bold.setBold(true);
    }
    void Paint(QPainter& dc) {
        dc.fillRect(0, 0, 820, 600, Qt::white);
        // The end index is exclusive, and boxes outside the visible range cost nothing here.
        for (int i = model.GetFirstVisible(); i < model.GetEndVisible(); ++i)
            model.GetAt(i)->Draw(dc, now, paint);
    }

    // Declared before the model, whose clock reads it, so that it has its value by the time the
    // model is constructed. The competitors and rows also come before the model: members are
    // destroyed in reverse order, so the model goes first and never outlives what it points to.
    QRVTIME now = kTen + 20 * kSecond;
    std::vector<std::unique_ptr<CModifyCompetitor>> competitors;
    std::vector<std::unique_ptr<CRMViewRow>> rows;
    CRMCompetitorChartModel model;
    CQRVImageList markers;
    CQRVImageList kinds;
    QFont bold;
    CChartTexts texts;
    SCompetitorChartPaint paint;
};

void BM_CompetitorChartSort(benchmark::State& state) {
    BenchApplication();
    CompetitorField field(200);
    for (auto _ : state) {
        field.now += 1000;  // the clock moves between refreshes
        field.model.SortCompetitors(nullptr);
    }
}
BENCHMARK(BM_CompetitorChartSort);

void BM_CompetitorChartLayout(benchmark::State& state) {
    BenchApplication();
    CompetitorField field(200);
    for (auto _ : state) {
        // Nothing is sorted in this loop, so the positions are worked out from the same order each
        // time. The scroll position is set to the value it already has, to include that step in
        // the figure without scrolling.
        field.model.UpdatePositionsFromLap();
        field.model.SetScrollPosition(field.model.GetScrollPosition());
    }
}
BENCHMARK(BM_CompetitorChartLayout);

// One refresh as the 100-ms timer does it: sort, lay out, paint the window (820 × 600: 70 boxes).
void BM_CompetitorChartRefresh(benchmark::State& state) {
    BenchApplication();
    CompetitorField field(200);
    QImage surface(820, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        // A step of 1 ms, so each sort sees a new time.
        field.now += 1000;
        field.model.SortCompetitors(nullptr);
        field.model.UpdatePositionsFromLap();
        field.model.SetScrollPosition(0);
        // The image is reused, but the painter is made and ended within each iteration, as in a
        // real repaint. It has to end before the next one begins, since an image takes one painter
        // at a time.
        QPainter painter(&surface);
        field.Paint(painter);
    }
}
BENCHMARK(BM_CompetitorChartRefresh)->Unit(benchmark::kMillisecond);

// The window's paint alone (820 × 600), as the refresh repaints it with the boxes' looks
// unchanged, in a field of 60 (all shown) and of 3,000 (the 211 boxes the window shows).
void BM_CompetitorChartPaint(benchmark::State& state) {
    BenchApplication();
    CompetitorField field(static_cast<int>(state.range(0)));
    // Sorted and laid out once, outside the timing. The clock then stands still, so every
    // iteration paints the same boxes.
    field.model.SortCompetitors(nullptr);
    field.model.UpdatePositionsFromLap();
    field.model.SetScrollPosition(0);
    QImage surface(820, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&surface);
        field.Paint(painter);
    }
    state.counters["boxes"] = field.model.GetEndVisible() - field.model.GetFirstVisible();
}
BENCHMARK(BM_CompetitorChartPaint)->Arg(60)->Arg(3000)->Unit(benchmark::kMicrosecond);

// ---- the lap chart -----------------------------------------------------------------------------

struct LapField {
    static constexpr int kCars = 100;

    LapField() {
        run.SetRunType(2);
        // The model is given the address of `run`, which is declared before it and so outlives it.
        model.InitializeLapchartForRun(&run);
        model.GetStyle().Initialize(nullptr, static_cast<int>(ResultPicture::kPassingKinds));
        model.SetTileSurface(LoadResultBitmap(ResultPicture::kTiles));
        model.UpdateScreenSize(1600, 900);
        for (int i = 0; i < kCars; ++i) {
            auto competitor = std::make_unique<CModifyCompetitor>();
            competitor->SetID(static_cast<DWORD>(i + 1));
            competitor->SetNumber(std::to_string(i + 1));
            std::string registration = "R";
            registration += std::to_string(i + 1);
            competitor->SetCarRegistration(registration);
            competitors.push_back(std::move(competitor));
        }
    }
    // The rows of leader lap `lap`: every car once, in order of crossing.
    void MakeLap(int lap) {
        for (int i = 0; i < kCars; ++i) {
            SLapRowWire wire;
            // Ids run on across laps, as `rows` keeps growing: the first lap made gets 1 to 100,
            // the next 101 to 200.
            wire.passingId = static_cast<int>(rows.size() + 1);
            wire.competitorId = i + 1;
            wire.flags = 1u << 16;
            // Two cars share each second and the added milliseconds keep them in order: in lap 2,
            // car index 5 crosses 124 + 2 s and 5 ms after kTen, index 4 one millisecond earlier.
            // The last car is 49.099 s behind the start of its lap, less than the 62 s between
            // laps, so passing times rise through all rows.
            wire.passingTime = kTen + (static_cast<QRVTIME>(lap) * 62 + i / 2) * kSecond + i * 1000;
            wire.lap = static_cast<DWORD>(lap);
            wire.leadLap = static_cast<DWORD>(lap);
            CKXGrowBuffer buffer(128);
            // The row is filled from a message, not field by field. After the rewind the id is
            // read on its own, and MessageToViewRow takes over from the position behind it.
            wire.ToMessage(buffer);
            buffer.Reset();
            DWORD id = 0;
            buffer >> id;
            auto row = std::make_unique<CRMLapViewRow>();
            row->SetID(id);
            row->MessageToViewRow(buffer);
            row->SetCompetitor(competitors[static_cast<size_t>(i)].get());
            rows.push_back(std::move(row));
        }
    }

    CModifyRun run;
    std::vector<std::unique_ptr<CModifyCompetitor>> competitors;
    std::vector<std::unique_ptr<CRMLapViewRow>> rows;
    CRMLapchartModel model;
};

// One more passing when the chart already shows `range(0)` laps of 100 cars: the figure should
// not grow with the laps.
void BM_LapchartAddRow(benchmark::State& state) {
    BenchApplication();
    const int laps = static_cast<int>(state.range(0));
    LapField field;
    // Makes one lap more than is shown at first. With an argument of 10 there are 1,100 rows:
    // 1,000 go in at once and the last 100 are left to be added singly.
    for (int lap = 0; lap <= laps; ++lap)
        field.MakeLap(lap);
    const size_t shown = static_cast<size_t>(laps) * LapField::kCars;
    std::vector<CRMLapViewRow*> first;
    for (size_t i = 0; i < shown; ++i)
        first.push_back(field.rows[i].get());
    field.model.OnNotifyAll(first);
    size_t next = shown;
    for (auto _ : state) {
        // When the spare lap is used up, the chart is put back to its first rows with the clock
        // stopped. This keeps its size between `laps` and `laps` + 1 laps however many iterations
        // run, and keeps `next` within the rows.
        if (next == field.rows.size()) {
            state.PauseTiming();
            field.model.OnNotifyAll(first);
            next = shown;
            state.ResumeTiming();
        }
        field.model.OnNotifyAdd(field.rows[next++].get());
    }
}
BENCHMARK(BM_LapchartAddRow)->Arg(10)->Arg(50)->Arg(100)->Arg(200);

// Painting a full window (1600 × 900) at the end of a 200-lap race of 100 cars.
void BM_LapchartPaint(benchmark::State& state) {
    BenchApplication();
    LapField field;
    for (int lap = 0; lap < 200; ++lap)
        field.MakeLap(lap);
    std::vector<CRMLapViewRow*> all;
    for (const auto& row : field.rows)
        all.push_back(row.get());
    // All 20,000 rows go in before the timing, so the loop measures painting alone.
    field.model.OnNotifyAll(all);
    QImage surface(1600, 900, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&surface);
        painter.fillRect(surface.rect(), QColor(240, 240, 240));
        const SChartRect clip{0, 0, 1600, 900};
        // A negative first index ends the loop before any lap is fetched.
        for (int i = field.model.GetFirstVisible(); i >= 0 && i < field.model.GetEndVisible(); ++i)
            field.model.GetLapAt(i)->DrawLap(painter, clip);
    }
}
BENCHMARK(BM_LapchartPaint)->Unit(benchmark::kMillisecond);

}  // namespace
