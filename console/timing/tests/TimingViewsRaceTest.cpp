// End to end: the timing frame's views during a race timed by the real server from a simulated
// P3 decoder. The result list follows the race live with its lap-group bands, the lap chart gets
// its boxes, the run information bar its elapsed time and best lap; hiding a competitor counts on
// the switch button, and the switch shows the hidden results in their fixed columns and back.
// In single-car qualifying a row dragged onto another sets the start order on the server.
//
// TARVEX_SHOTS=DIR saves the frame during the race and with the hidden results (run under Xvfb
// with QT_QPA_PLATFORM=xcb to see it as a screen shows it).
#include <QtCore/QCoreApplication>
#include <QtWidgets/QPushButton>

#include <memory>

#include "client/tests/LapWatcher.h"
#include "common/TarvexPackage.h"
#include "console/lists/ResultBands.h"
#include "console/resultcontrols/CompetitorChart.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/timing/LapchartFormView.h"
#include "console/timing/PassingView.h"
#include "console/timing/ResultFormView.h"
#include "console/timing/ResultListCtrl.h"
#include "console/timing/ResultViewRequest.h"
#include "console/timing/RunInfoDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/QRVSegmentCtrl.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace timing_views_race_test {

using namespace simrace;

class TimingViewsRaceTest : public consoletest::ConsoleRaceTest<SimulatedRaceTest> {
protected:
    RaceSettings RaceToRun() const override {
        RaceSettings settings = SimulatedRaceTest::RaceToRun();
        settings.competitors = 8;
        return settings;
    }
    void CloseWindows() override { m_frame.reset(); }

    // The timing frame as the timing panel holds it, showing the run.
    void OpenFrame() {
        m_look.Initialize();
        m_frame = std::make_unique<CTimingFrameWnd>();
        m_frame->resize(1280, 720);
        m_frame->Initialize(&m_look, &Results(), nullptr);
        m_frame->show();
        m_frame->Connect(FindRun("Final"));
    }
    CResultFormView* ResultView() const {
        return dynamic_cast<CResultFormView*>(m_frame->GetView(CTimingFrameWnd::kResultPane));
    }
    CResultListCtrl* List() const { return ResultView()->GetList(); }
    // The laps of the list's rows, top to bottom.
    std::vector<int> ListLaps() const {
        std::vector<int> laps;
        for (int row = 0; row < List()->GetItemCount(); ++row)
            laps.push_back(CResultBands::LapsOf(List()->GetModel()->GetRow(row), List()->GetColumns().laps));
        return laps;
    }
    std::vector<int> ScriptLaps(size_t played) const {
        std::vector<int> laps;
        for (const Standing& standing : Standings(m_race, played))
            laps.push_back(standing.laps);
        return laps;
    }

    CQRVInterface m_look;
    std::unique_ptr<CTimingFrameWnd> m_frame;
};

TEST_F(TimingViewsRaceTest, ResultsLapChartAndBarFollowTheRaceAndTheHiddenSwitch) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    CRunInfoDialog* bar = ResultView()->GetRunInfo();
    auto* chart = dynamic_cast<CLapchartFormView*>(m_frame->GetView(CTimingFrameWnd::kLapchartPane));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(ResultView()->GetSwitchButton()->text().toStdString(), "Show Hidden Results (--)");

    // Half the race: the list shows the script's standings, banded by laps.
    const size_t half = m_race.crossings.size() / 2;
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, half));
    PumpUntil([&] { return ListLaps() == ScriptLaps(half); },
              "the list did not follow the race at half distance" + Diagnosis());
    EXPECT_EQ(List()->GetRowColours(), CResultBands::Build(ListLaps(), RGB(255, 255, 255)));
    EXPECT_GT(chart->GetChart()->GetModel().GetLapCount(), 1) << "the chart has a column per lap";
    PumpUntil([&] { return bar->GetBestText().rfind("Best: ", 0) == 0; }, "the bar shows no best lap");
    EXPECT_NE(bar->GetDisplay()->GetText(), "-.---") << "the elapsed time";
    EXPECT_FALSE(List()->OnStartDrag(0)) << "no start order in a race";

    // Three competitors chosen in the list: the passing view filters on them, in list order.
    auto* passing = dynamic_cast<CPassingView*>(m_frame->GetView(CTimingFrameWnd::kPassingPane));
    ASSERT_NE(passing, nullptr);
    for (int row : {4, 0, 2})
        List()->selectionModel()->select(List()->model()->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    std::string numbers;
    for (int row : {0, 2, 4})
        numbers += (numbers.empty() ? "" : ", ") +
                   Results().CompetitorFind(m_runId, List()->RowGetID(row))->GetNumber();
    emit List()->showPassingsRequested();
    EXPECT_EQ(passing->GetTitleText(), " Passings of " + numbers);
    EXPECT_TRUE(passing->GetShowAllButton()->isVisible());
    List()->clearSelection();

    // The rest: the lapped cars end in their own bands.
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, half, m_race.crossings.size()));
    PumpUntil([&] { return ListLaps() == ScriptLaps(m_race.crossings.size()); },
              "the list did not follow the race to the finish");
    EXPECT_EQ(List()->GetRowColours(), CResultBands::Build(ListLaps(), RGB(255, 255, 255)));
    List()->grab();
    EXPECT_EQ(List()->GetPaintedSeparators(), CResultBands::Separators(ListLaps()));
    consoletest::SaveShot(*m_frame, "timing-frame-race.png");

    // Hiding a competitor: the switch counts it and the official results leave it out.
    const DWORD hiddenId = List()->RowGetID(List()->GetItemCount() - 1);
    CModifyCompetitor* hidden = Results().CompetitorGetModify(m_runId, hiddenId);
    ASSERT_NE(hidden, nullptr);
    hidden->SetFlags(static_cast<BYTE>(hidden->GetFlags() | kCompetitorHidden));
    Results().Synchronize();
    PumpUntil(
        [&] { return ResultView()->GetSwitchButton()->text().toStdString() == "Show Hidden Results (1)"; },
        "the switch did not count the hidden competitor");
    PumpUntil([&] { return List()->GetItemCount() == static_cast<int>(m_race.competitors.size()) - 1; },
              "the official results still show the hidden competitor");

    const int connections = ResultView()->GetConnections();
    ResultView()->GetSwitchButton()->click();
    EXPECT_EQ(ResultView()->GetConnections(), connections + 1);
    EXPECT_TRUE(ResultView()->IsShowingHidden());
    EXPECT_EQ(ResultView()->GetSwitchButton()->text().toStdString(), "Show Official Results");
    PumpUntil([&] { return List()->GetItemCount() == 1 && List()->RowGetID(0) == hiddenId; },
              "the hidden results did not come");
    std::vector<std::string> columns;
    List()->GetSelectedColumnNames(columns, true);
    EXPECT_EQ(columns, CResultViewRequest::HiddenColumns());
    consoletest::SaveShot(*m_frame, "timing-frame-hidden.png");

    ResultView()->GetSwitchButton()->click();
    EXPECT_FALSE(ResultView()->IsShowingHidden());
    PumpUntil([&] { return List()->GetItemCount() == static_cast<int>(m_race.competitors.size()) - 1; },
              "the official results did not come back");
    EXPECT_EQ(ResultView()->GetSwitchButton()->text().toStdString(), "Show Hidden Results (1)");
    consoletest::SaveShot(*m_frame, "timing-frame-official-again.png");

    // A rename keeps the view; a change to qualifying asks for a new one.
    CModifyRun* run = Results().RunGetModify(FindRun("Final"));
    run->SetName("Final A");
    Results().Synchronize();
    PumpUntil([&] { return FindRun("Final A") != nullptr; }, "the rename did not come back");
    m_frame->UpdateRun();
    EXPECT_EQ(ResultView()->GetConnections(), connections + 2);
    Results().RunGetModify(FindRun("Final A"))->SetRunType(1);
    Results().Synchronize();
    PumpUntil([&] { return FindRun("Final A")->GetRunType() == 1; }, "the type did not come back");
    m_frame->UpdateRun();
    EXPECT_EQ(ResultView()->GetConnections(), connections + 3);
    PumpUntil([&] { return List()->GetItemCount() > 0; }, "the qualifying results did not come");
    EXPECT_TRUE(List()->GetRowColours().empty()) << "no bands out of a race";

    m_frame->Disconnect();
    EXPECT_EQ(bar->GetBestText(), "");
    EXPECT_EQ(bar->GetDisplay()->GetText(), "-.---");
}

// A long race: its crossings, each sent once the one before is a lap row, keep the views busy for
// many of the competitor chart's refresh periods.
class CompetitorChartRaceTest : public TimingViewsRaceTest {
protected:
    RaceSettings RaceToRun() const override {
        RaceSettings settings = TimingViewsRaceTest::RaceToRun();
        settings.laps = 200;
        return settings;
    }
};

// The docked competitor chart, opened with the timing frame before the first passing (as the
// timing panel connects both, the frame first), the crossings coming one after the other as at a
// track: the order the operator picks shows while they come, not only once they stop.
TEST_F(CompetitorChartRaceTest, OpenedBeforeTheFirstPassingItShowsTheRaceOrderWhileThePassingsCome) {
    // Numbers against the pace (the fastest car carries the highest number): the number order is
    // not the race's.
    const size_t field = m_race.competitors.size();
    for (size_t i = 0; i < field / 2; ++i)
        std::swap(m_race.competitors[i].number, m_race.competitors[field - 1 - i].number);
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    CRMCompetitorChart chart;
    chart.Initialize(&m_look, &Results());
    chart.GetModel().SetSortMode(CRMCompetitorChartModel::kSortNumber);
    chart.resize(240, 400);
    chart.show();
    chart.Connect(m_runId);
    ASSERT_EQ(chart.GetModel().GetCount(), static_cast<int>(field));
    auto boxesHaveRows = [&] {
        for (int i = 0; i < chart.GetModel().GetCount(); ++i)
            if (chart.GetModel().GetAt(i)->GetViewRow() == nullptr)
                return false;
        return true;
    };
    PumpUntil(boxesHaveRows, "the chart's boxes got no result rows");
    auto chartOrder = [&] {
        std::vector<DWORD> ids;
        for (int i = 0; i < chart.GetModel().GetCount(); ++i)
            ids.push_back(chart.GetModel().GetAt(i)->GetCompetitorID());
        return ids;
    };
    auto listOrder = [&] {
        std::vector<DWORD> ids;
        for (int row = 0; row < List()->GetItemCount(); ++row)
            ids.push_back(List()->RowGetID(row));
        return ids;
    };
    const std::vector<DWORD> byNumber = chartOrder();

    // Each crossing once the one before it is a lap row, so that the views hear of the race all
    // the time (the window's event loop runs meanwhile: the chart sorts from its timer); the
    // result order chosen once the race is under way.
    auto pass = [&](size_t crossing) {
        m_decoder->Pass(m_race.crossings[crossing].transponder, m_race.crossings[crossing].time);
        PumpUntil(
            [&] {
                QCoreApplication::processEvents();
                return PassingRows(lapView) == crossing + 1;
            },
            "a crossing did not come back");
    };
    ASSERT_NO_FATAL_FAILURE(ShowFlags(0, m_race.crossings.front().time));
    ASSERT_NO_FATAL_FAILURE(pass(0));
    chart.OnSortCommand(CRMCompetitorChart::kSortCommandBase + CRMCompetitorChartModel::kSortResult);
    bool followed = false;
    for (size_t next = 1; next < m_race.crossings.size() && !followed; ++next) {
        ASSERT_NO_FATAL_FAILURE(pass(next));
        const std::vector<DWORD> race = listOrder();
        followed = race.size() == field && race != byNumber && chartOrder() == race;
    }
    EXPECT_TRUE(followed) << "the chart kept its order while the passings came";
    EXPECT_TRUE(boxesHaveRows());
    consoletest::SaveShot(chart, "competitor-chart-race.png");
    chart.Disconnect();
}

TEST_F(TimingViewsRaceTest, SingleCarQualifyingStartOrderByDragging) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace(1, static_cast<WORD>(kRunFlagsNew | kRunFlagSingleCarQualifying)));
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    const int count = static_cast<int>(m_race.competitors.size());
    PumpUntil([&] { return List()->GetItemCount() == count; }, "the qualifying list did not fill");
    std::vector<DWORD> rows;
    for (int row = 0; row < count; ++row)
        rows.push_back(List()->RowGetID(row));

    // The fourth row onto the second: rows 1, 4, 2, 3, ... get start positions 1, 2, 3, 4, ...
    ASSERT_TRUE(List()->OnStartDrag(3));
    EXPECT_EQ(List()->GetDraggedID(), rows[3]);
    ASSERT_TRUE(List()->DropOnRow(1));
    std::vector<DWORD> order = {rows[0], rows[3], rows[1], rows[2]};
    order.insert(order.end(), rows.begin() + 4, rows.end());
    auto startPositions = [&] {
        std::vector<int> positions;
        for (DWORD id : order)
            positions.push_back(Results().CompetitorFind(m_runId, id)->GetStartPosition());
        return positions;
    };
    std::vector<int> expected;
    for (int k = 1; k <= count; ++k)
        expected.push_back(k);
    PumpUntil([&] { return startPositions() == expected; }, "the start order did not come back");

    // Onto itself: nothing changes.
    ASSERT_TRUE(List()->OnStartDrag(2));
    EXPECT_FALSE(List()->DropOnRow(2));
}

}  // namespace timing_views_race_test
