// Shows the result charts on a real display with the data of a club race, a practice and a
// single-car qualifying, and saves a picture of each window:
//   resultcontrols_demo OUTPUT_FOLDER [PREFIX]
// Run it under xvfb-run to look at the windows without a desktop.
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <string>

#include "console/resultcontrols/CompetitorChart.h"
#include "console/resultcontrols/LapProgressBar.h"
#include "console/resultcontrols/Lapchart.h"
#include "console/resultcontrols/ResultPictures.h"
#include "console/resultcontrols/tests/ChartTestSupport.h"
#include "controls/QRVInterface.h"
#include "datamodel/RunFlags.h"

namespace {

using namespace charttest;

const std::vector<std::string> kNumbers = {"7",  "12", "3",  "44", "21", "5", "88", "16", "9",  "31",
                                           "17", "2",  "63", "10", "27", "4", "55", "14", "77", "8"};

// The result rows of a race 20 minutes in: the field spread over a lap, two cars in the pit, one
// retired, the winner of the previous lap with a manual passing, one with a photocell passing.
std::vector<ResultRow> RaceRows(QRVTIME now) {
    std::vector<ResultRow> rows;
    for (size_t i = 0; i < kNumbers.size(); ++i) {
        ResultRow row;
        row.competitor = static_cast<DWORD>(i + 1);
        row.position = static_cast<DWORD>(i + 1);
        row.lastLap = (62 + static_cast<QRVTIME>(i % 5)) * kSecond + static_cast<QRVTIME>(i) * 137000;
        row.timeOfDay = now - static_cast<QRVTIME>(i) * 3 * kSecond - 2 * kSecond;
        rows.push_back(row);
    }
    rows[1].marker = 4;     // up the order
    rows[4].marker = 5;     // down the order
    rows[6].flags = 0x800;  // in the pit
    rows[11].flags = 0x800;
    rows[2].flags = kManualRow;                // manual passing
    rows[8].flags = kPhotocellRow;             // photocell passing
    rows[13].flags = 0x100;                    // weak transponder battery
    rows[17].marker = 3;                       // retired
    rows[18].timeOfDay = now - 150 * kSecond;  // overdue: off track
    rows[19].position = 0xFFFFFFFF;            // no lap yet
    rows[19].lastLap = QRVTIME_NONE;
    rows[0].marker = 1;
    return rows;
}

// Lets the windows' timers and paints run for a while, as an operator would wait.
void Settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Save(QWidget& widget, const std::string& path);

// The lap rows of a run: a warm-up flag, the green flag, `laps` laps of the field with lap times
// that differ from car to car (so the leader laps the slowest), a yellow period on lap 4, pit
// stops, a manual and a photocell passing, one deleted and one invalid passing, a transponder
// that belongs to nobody, and the white and finish flags at the end.
std::vector<LapRow> RunRows(int cars, int laps, bool race) {
    std::vector<LapRow> rows;
    DWORD id = 1;
    rows.push_back({id++, kTen - 120 * kSecond, FlagRow(0, 0), 0xFFFFFFFF, 0, 0});
    rows.push_back({id++, kTen, FlagRow(1, 0), 0xFFFFFFFF, 0, 0});
    struct Car {
        QRVTIME time;
        WORD laps;
    };
    std::vector<Car> field;
    for (int car = 0; car < cars; ++car)
        field.push_back({kTen + car * 700000, 0});
    std::vector<LapRow> passings;
    for (int lap = 1; lap <= laps; ++lap)
        for (int car = 0; car < cars; ++car) {
            Car& c = field[static_cast<size_t>(car)];
            c.time += (61 + car / 3) * kSecond + ((car * 7 + lap * 3) % 11) * 90000;
            c.laps = static_cast<WORD>(lap);
            DWORD flags = lap >= 4 && lap <= 5 ? 2u << 16 : 1u << 16;
            if ((car == 4 && lap == 3) || (car == 11 && lap == 6))
                flags |= 0x800;
            if (car == 2 && lap == 5)
                flags |= kManualRow;
            if (car == 8 && lap == 2)
                flags |= kPhotocellRow;
            if (car == 6 && lap == 7)
                flags |= 0x1;
            if (car == 9 && lap == 4)
                flags |= 0x2;
            LapRow row{0, c.time, flags, static_cast<DWORD>(car + 1), c.laps, 0};
            if (car == 13 && lap == 2)
                row.photocell = c.time + 4000;
            passings.push_back(row);
        }
    passings.push_back({0, kTen + 200 * kSecond, 1u << 16, 0xFFFFFFFF, 3, 0});
    std::sort(passings.begin(), passings.end(),
              [](const LapRow& a, const LapRow& b) { return a.time < b.time; });
    // The leader's lap count is the lead lap of every passing after his.
    WORD leaderLap = 0;
    for (LapRow& row : passings) {
        leaderLap = std::max(leaderLap, row.lap);
        row.leadLap = race ? leaderLap : row.lap;
        row.id = id++;
        rows.push_back(row);
    }
    const QRVTIME end = passings.back().time;
    rows.push_back({id++, end + kSecond, FlagRow(1, 2), 0xFFFFFFFF, leaderLap, leaderLap});
    // The yellow period's flags.
    rows.push_back({id++, kTen + 185 * kSecond, FlagRow(2, 0), 0xFFFFFFFF, 3, 3});
    rows.push_back({id++, kTen + 310 * kSecond, FlagRow(1, 0), 0xFFFFFFFF, 5, 5});
    std::sort(rows.begin(), rows.end(), [](const LapRow& a, const LapRow& b) { return a.time < b.time; });
    return rows;
}

void ShowLapchart(CQRVInterface& look, BYTE runType, WORD runFlags, const std::string& runName, int cars,
                  int laps, QSize size, const std::string& path, bool* ok) {
    DataSetFields fields;
    fields.runCompetitors = Numbered(kNumbers);
    fields.runType = runType;
    fields.runFlags = runFlags;
    fields.runName = runName;
    ChartClient server(fields);
    CRMLapchart chart;
    chart.Initialize(&look, &server.client);
    chart.InitializeLapchart(ResultPicture::kPassingKinds, ResultPicture::kTiles, nullptr);
    chart.SetCursors(ResultPicture::kCursorVertical, ResultPicture::kCursorHorizontal,
                     ResultPicture::kCursorDragVertical, ResultPicture::kCursorDragHorizontal,
                     ResultPicture::kCursorOverBox, ResultPicture::kCursorPressBox);
    chart.resize(size);
    chart.show();
    chart.Connect(kRunID);
    server.AllLapRows(RunRows(cars, laps, runType == 2));
    Settle(200);
    *ok &= Save(chart, path);
}

bool Save(QWidget& widget, const std::string& path) {
    const bool saved = widget.grab().save(QString::fromStdString(path));
    std::printf("%s %s\n", saved ? "saved" : "NOT saved", path.c_str());
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : ".";
    const std::string prefix = argc > 2 ? argv[2] : "x23";
    CQRVInterface look;
    look.Initialize();
    const QRVTIME now = kTen + 20 * 60 * kSecond;
    bool ok = true;

    // The competitor chart of the race, sorted on track position.
    {
        DataSetFields fields;
        fields.runCompetitors = Numbered(kNumbers);
        fields.runType = 2;
        fields.runName = "Final";
        ChartClient server(fields);
        CRMCompetitorChart chart(nullptr, [now] { return now; });
        chart.SetCursors(ResultPicture::kCursorVertical, ResultPicture::kCursorDragVertical,
                         ResultPicture::kCursorOverBox, ResultPicture::kCursorPressBox,
                         ResultPicture::kMarkers, ResultPicture::kPassingKinds);
        chart.Initialize(&look, &server.client);
        chart.resize(430, 200);
        chart.show();
        chart.Connect(kRunID);
        server.ResultStructure();
        server.ResultRows(ViewMessage::kRowsAll, RaceRows(now));
        for (int mode : {2, 3}) {
            chart.GetModel().SetSortMode(mode);
            chart.GetModel().SortCompetitors(chart.GetResultsView());
            Settle(300);
            ok &= Save(chart, folder + "/" + prefix +
                                  (mode == 2 ? "-competitor-race.png" : "-competitor-result.png"));
        }
        // A narrow window: one box a row and the scroll bar.
        chart.resize(60, 200);
        Settle(300);
        ok &= Save(chart, folder + "/" + prefix + "-competitor-narrow.png");
        chart.Disconnect();
    }
    // The chart of a practice that has no competitors yet: the caption.
    {
        DataSetFields fields;
        fields.runName = "Free Practice 1";
        ChartClient server(fields);
        CRMCompetitorChart chart;
        chart.Initialize(&look, &server.client);
        chart.resize(430, 120);
        chart.show();
        chart.Connect(kRunID);
        Settle(100);
        ok &= Save(chart, folder + "/" + prefix + "-competitor-empty.png");
    }
    // The lap progress bar of single-car qualifying at three moments, in the bar's own size.
    {
        QWidget panel;
        auto* layout = new QVBoxLayout(&panel);
        const double percentages[] = {0, 37.5, 100};
        for (double percentage : percentages) {
            auto* bar = new CRMLapProgressBar(&panel);
            bar->Initialize(&look, ResultPicture::kAsphalt);
            bar->SetLapProgress(percentage);
            bar->SetLapProgress(std::string("#12"));
            bar->setFixedSize(585, 30);
            layout->addWidget(bar);
        }
        auto* wide = new CRMLapProgressBar(&panel);
        wide->Initialize(&look, ResultPicture::kAsphalt);
        wide->SetLapProgress(50.0);
        wide->SetLapProgress(std::string("#7"));
        wide->setFixedSize(1200, 30);
        layout->addWidget(wide);
        panel.show();
        Settle(100);
        ok &= Save(panel, folder + "/" + prefix + "-lapprogress.png");
    }
    // The lap chart of the race, a practice and a single-car qualifying.
    ShowLapchart(look, 2, 0, "Final", 20, 9, QSize(900, 420), folder + "/" + prefix + "-lapchart-race.png",
                 &ok);
    ShowLapchart(look, 0, 0, "Free Practice 1", 20, 2, QSize(900, 420),
                 folder + "/" + prefix + "-lapchart-practice.png", &ok);
    ShowLapchart(look, 1, kRunFlagSingleCarQualifying, "Superpole", 1, 14, QSize(700, 200),
                 folder + "/" + prefix + "-lapchart-singlecar.png", &ok);
    // No run chosen.
    {
        DataSetFields fields;
        ChartClient server(fields);
        CRMLapchart chart;
        chart.Initialize(&look, &server.client);
        chart.InitializeLapchart(ResultPicture::kPassingKinds, ResultPicture::kTiles, nullptr);
        chart.resize(500, 160);
        chart.show();
        Settle(100);
        ok &= Save(chart, folder + "/" + prefix + "-lapchart-norun.png");
    }
    return ok ? 0 : 1;
}
