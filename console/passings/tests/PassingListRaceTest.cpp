// End to end: the passing list and the passing counter in the timing frame during a race timed by
// the real server from a simulated P3 decoder. The list fills live with every lap row of the run
// (also filtered on one competitor), the counter counts the crossings of the run being timed, and
// a flag row dragged onto a passing moves on the server to that passing's time plus 1 ms.
//
// TARVEX_SHOTS=DIR saves the frame during the race, filtered and not.
#include <memory>

#include "client/tests/LapWatcher.h"
#include "common/TarvexPackage.h"
#include "console/passings/PassingCounterDialog.h"
#include "console/passings/PassingListCtrl.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/timing/PassingView.h"
#include "console/timing/TimingFrameWnd.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/QRVSegmentCtrl.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace passinglistrace_test {

using namespace simrace;

class PassingListRaceTest : public consoletest::ConsoleRaceTest<SimulatedRaceTest> {
protected:
    RaceSettings RaceToRun() const override {
        RaceSettings settings = SimulatedRaceTest::RaceToRun();
        settings.competitors = 6;
        return settings;
    }
    void CloseWindows() override { m_frame.reset(); }

    // The timing frame with the passings area's list and counter in its passing view.
    void OpenFrame() {
        m_look.Initialize();
        m_frame = std::make_unique<CTimingFrameWnd>();
        m_frame->resize(1280, 720);
        auto* view = dynamic_cast<CPassingView*>(m_frame->GetView(CTimingFrameWnd::kPassingPane));
        ASSERT_NE(view, nullptr);
        m_list = new CPassingListCtrl();
        view->SetPassingList(m_list, m_list);
        auto counter = std::make_unique<CPassingCounterDialog>(view);
        m_counter = counter.get();
        view->SetTool(CPassingView::kCounter, std::move(counter));
        m_frame->Initialize(&m_look, &Results(), nullptr);
        m_frame->show();
        m_frame->Connect(FindRun("Final"));
    }

    CQRVInterface m_look;
    std::unique_ptr<CTimingFrameWnd> m_frame;
    CPassingListCtrl* m_list = nullptr;
    CPassingCounterDialog* m_counter = nullptr;
};

TEST_F(PassingListRaceTest, ListAndCounterFollowTheRaceAndAFlagDraggedMovesOnTheServer) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    ASSERT_EQ(m_list->GetModel()->GetLapView(), lapView) << "one lap view per run";
    ASSERT_EQ(m_counter->GetFollower().GetRunID(), m_runId) << "the counter follows the run being timed";

    const size_t half = m_race.crossings.size() / 2;
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, half));
    PumpUntil([&] { return PassingRows(lapView) == half; }, "the crossings did not arrive");
    EXPECT_EQ(m_list->GetItemCount(), static_cast<int>(lapView->GetRows().size()));
    EXPECT_EQ(m_counter->GetCounter().GetCount(), static_cast<int>(half % 100)) << "crossings, not flags";
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        ASSERT_EQ(m_list->PassingGetAt(row), lapView->GetRows()[static_cast<size_t>(row)]) << row;
    consoletest::SaveShot(*m_frame, "passing-list-race-live.png");

    // One competitor's passings and the flags.
    const DWORD chosen = m_list->PassingGetAt(m_list->GetItemCount() - 1)->GetCompetitorID();
    auto* view = dynamic_cast<CPassingView*>(m_frame->GetView(CTimingFrameWnd::kPassingPane));
    view->SetCompetitorFilter({chosen});
    size_t expected = 0;
    for (const CRMLapViewRow* row : lapView->GetRows())
        expected += row->GetRowKind() == SLapRowWire::kRowFlag || row->GetCompetitorID() == chosen ? 1 : 0;
    EXPECT_EQ(m_list->GetItemCount(), static_cast<int>(expected));
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, half, half + 6));
    PumpUntil([&] { return PassingRows(lapView) == half + 6; }, "the next crossings did not arrive");
    expected = 0;
    for (const CRMLapViewRow* row : lapView->GetRows())
        expected += row->GetRowKind() == SLapRowWire::kRowFlag || row->GetCompetitorID() == chosen ? 1 : 0;
    EXPECT_EQ(m_list->GetItemCount(), static_cast<int>(expected)) << "live while filtered";
    consoletest::SaveShot(*m_frame, "passing-list-race-filtered.png");
    view->OnShowAllButton();
    EXPECT_EQ(m_list->GetItemCount(), static_cast<int>(lapView->GetRows().size()));

    // The first flag dragged down onto the fourth passing.
    int flagRow = -1;
    for (int row = 0; row < m_list->GetItemCount() && flagRow < 0; ++row)
        if (m_list->PassingGetAt(row)->GetRowKind() == SLapRowWire::kRowFlag)
            flagRow = row;
    ASSERT_GE(flagRow, 0);
    const DWORD flagId = m_list->PassingGetAt(flagRow)->GetID();
    const int target = flagRow + 4;
    const QRVTIME targetTime = m_list->PassingGetAt(target)->GetPassingTime();
    ASSERT_TRUE(m_list->OnStartDrag(flagRow));
    ASSERT_TRUE(m_list->DropOnRow(target));
    PumpUntil([&] { return lapView->RowFind(flagId)->GetPassingTime() == targetTime + 1000; },
              "the flag did not move on the server");
    const int movedTo = m_list->GetModel()->FindPassing(flagId);
    EXPECT_EQ(m_list->PassingGetAt(movedTo - 1)->GetPassingTime(), targetTime) << "right behind its target";
}

}  // namespace passinglistrace_test
