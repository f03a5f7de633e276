// Shows the result charts on a real display with the data of a club race, a practice and a
// single-car qualifying, and saves a picture of each window:
//   resultcontrols_demo OUTPUT_FOLDER [PREFIX]
// Run it under xvfb-run to look at the windows without a desktop.
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <cstdio>
#include <string>

#include "console/resultcontrols/CompetitorChart.h"
#include "console/resultcontrols/LapProgressBar.h"
#include "console/resultcontrols/ResultPictures.h"
#include "console/resultcontrols/tests/ChartTestSupport.h"
#include "controls/QRVInterface.h"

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
    return ok ? 0 : 1;
}
