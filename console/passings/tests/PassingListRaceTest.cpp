// End to end: the passing list and the passing counter in the timing frame during a race timed by
// the real server from a simulated P3 decoder. The list fills live with every lap row of the run
// (also filtered on one competitor), the counter counts the crossings of the run being timed, and
// a flag row dragged onto a passing moves on the server to that passing's time plus 1 ms. The
// Green Flag, moved through its Modify entry and the flag time dialog to the next day and back
// again, leaves the run's results as they were; a move that would leave every passing before the
// run's first Green Flag asks first.
//
// TARVEX_SHOTS=DIR saves the frame during the race, filtered and not.
#include <QtCore/QDate>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "client/tests/LapWatcher.h"
#include "common/TarvexPackage.h"
#include "console/passings/FlagDialog.h"
#include "console/passings/PassingCells.h"
#include "console/passings/PassingCounterDialog.h"
#include "console/passings/PassingListCtrl.h"
#include "console/passings/PassingMenuModel.h"
#include "console/passings/PassingsArea.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/timing/OperatorPage.h"
#include "console/timing/PassingView.h"
#include "console/timing/RunControlDialog.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/QRVSegmentCtrl.h"
#include "controls/QRVTimeCtrl.h"
#include "controls/tests/TimeCtrlTestSupport.h"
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

// What the server computed for each passing of the run: laps, leader lap, lap and elapsed time.
std::map<DWORD, std::tuple<int, int, QRVTIME, QRVTIME>> Computed(const CRMLapView& lapView) {
    std::map<DWORD, std::tuple<int, int, QRVTIME, QRVTIME>> results;
    for (const CRMLapViewRow* row : lapView.GetRows())
        if (row->GetRowKind() != SLapRowWire::kRowFlag)
            results[row->GetID()] = {row->GetLap(), row->GetLeaderLap(), row->GetLapTime(),
                                     row->GetElapsedTime()};
    return results;
}

// Runs `step` on the flag time dialog once `open` has opened it modally; a dialog the step leaves
// open is cancelled.
void WithFlagDialog(const std::function<void(CFlagDialog&)>& step, const std::function<void()>& open) {
    bool done = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CFlagDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || done)
            return;
        done = true;
        step(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    open();
    EXPECT_TRUE(done) << "the flag time dialog did not open";
}

TEST_F(PassingListRaceTest, TheGreenFlagMovedToTheNextDayAndBackLeavesTheResultsAsTheyWere) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    consoletest::ScriptedPrompter prompter;
    m_list->SetPrompter(&prompter);
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, m_race.crossings.size()));
    PumpUntil([&] { return PassingRows(lapView) == m_race.crossings.size(); }, "the race was not counted");
    const auto before = Computed(*lapView);
    ASSERT_TRUE(
        std::any_of(before.begin(), before.end(), [](const auto& r) { return std::get<0>(r.second) > 0; }));

    const CRMLapViewRow* green = nullptr;
    for (const CRMLapViewRow* row : lapView->GetRows())
        if (green == nullptr && row->GetRowKind() == SLapRowWire::kRowFlag && row->GetFlagColour() == 1 &&
            row->GetFlagKind() == 0)
            green = row;
    ASSERT_NE(green, nullptr);
    const DWORD greenId = green->GetID();
    const QRVTIME start = green->GetPassingTime();
    auto select = [&] {
        m_list->SelectPassing(greenId);
        ASSERT_EQ(m_list->GetSelectedRows().size(), 1u);
    };

    // Modify is offered on the flag row and opens its time; "27" on the hours stays in the day,
    // the next day is chosen in the date field. The restart after the yellow is a Green Flag
    // before the last passings, so that nothing is asked.
    ASSERT_NO_FATAL_FAILURE(select());
    bool modifyOffered = false;
    for (const CResultMenuEntry& entry : m_list->GetContextMenu())
        modifyOffered |= entry.command == PassingCommand::kModify && !entry.grayed;
    EXPECT_TRUE(modifyOffered) << "Modify Green Flag";
    WithFlagDialog(
        [&](CFlagDialog& dialog) {
            controlstest::ClickField(*dialog.GetTimeCtrl(), 0);
            controlstest::TypeIntoWindow(*dialog.GetTimeCtrl(), "27");
            EXPECT_EQ(CFlagTime::GetDay(dialog.GetTime()), CFlagTime::GetDay(start)) << "the same day";
            EXPECT_EQ(CFlagTime::GetTimeOfDay(dialog.GetTime()) / (3'600 * kSecond), 7);
            dialog.GetTimeCtrl()->SetTime(CFlagTime::GetTimeOfDay(start));
            dialog.GetDateEdit()->setDate(dialog.GetDateEdit()->date().addDays(1));
            dialog.accept();
        },
        [&] { m_list->OnCommand(PassingCommand::kModify); });
    EXPECT_TRUE(prompter.asked.empty());
    const QRVTIME nextDay = start + CQRVTimeEntry::kDay;
    PumpUntil(
        [&] {
            return lapView->RowFind(greenId)->GetPassingTime() == nextDay && Computed(*lapView) != before;
        },
        "the flag did not move to the next day on the server");
    // Below the run's passings in the list, it shows its day: the list reads in its order.
    const QString nextDate =
        QDate(1970, 1, 1).addDays(nextDay / CQRVTimeEntry::kDay).toString(QStringLiteral("MM/dd/yyyy "));
    PumpUntil(
        [&] {
            const QAbstractItemModel* shown = m_list->model();
            for (int row = 0; row < shown->rowCount(); ++row)
                if (shown->index(row, CPassingCells::kTimeOfDay).data().toString().startsWith(nextDate))
                    return true;
            return false;
        },
        "the moved flag does not show its day");

    // The restart moved behind every passing as well: now it asks, and No keeps it where it is.
    const CRMLapViewRow* restart = nullptr;
    for (const CRMLapViewRow* row : lapView->GetRows())
        if (restart == nullptr && row->GetID() != greenId && row->GetRowKind() == SLapRowWire::kRowFlag &&
            row->GetFlagColour() == 1 && row->GetFlagKind() == 0)
            restart = row;
    ASSERT_NE(restart, nullptr);
    const DWORD restartId = restart->GetID();
    const QRVTIME restartTime = restart->GetPassingTime();
    m_list->SelectPassing(restartId);
    prompter.yes = {false};
    WithFlagDialog(
        [&](CFlagDialog& dialog) {
            dialog.GetDateEdit()->setDate(dialog.GetDateEdit()->date().addDays(1));
            dialog.accept();
            EXPECT_TRUE(dialog.isVisible()) << "No keeps the dialog open";
        },
        [&] { m_list->OnEditSelection(); });
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(lapView->RowFind(restartId)->GetPassingTime(), restartTime);

    // The first one back with Enter and the date field: nothing asked, every result as before.
    ASSERT_NO_FATAL_FAILURE(select());
    WithFlagDialog(
        [&](CFlagDialog& dialog) {
            EXPECT_EQ(dialog.GetTime(), nextDay);
            dialog.GetDateEdit()->setDate(dialog.GetDateEdit()->date().addDays(-1));
            dialog.accept();
        },
        [&] { m_list->OnEditSelection(); });
    EXPECT_EQ(prompter.asked.size(), 1u);
    PumpUntil(
        [&] { return lapView->RowFind(greenId)->GetPassingTime() == start && Computed(*lapView) == before; },
        "the results did not come back");
}

// The page selector's part: a selected event or run goes back to the page at once.
class PageSelection : public CSelectionCallback {
public:
    void SelectEvent(CBaseEvent* event) override { page->SetTrackandEvent(event); }
    void SelectRun(CBaseRun* run) override { page->SetRun(run); }
    COperatorPage* page = nullptr;
};

// The timing page with the passings area, as the console builds it: a run timed, the next run of
// the group takes the timing over with its green flag, and everything restarts. Each run's
// passing list shows its own flags before and after the restart (TARVEX_SHOTS saves them).
class TakeOverPageTest : public consoletest::ConsoleRaceTest<SimulatedRaceTest> {
protected:
    std::string RaceGroup() const override { return "Karts"; }
    void CloseWindows() override { m_page.reset(); }

    void OpenPage() {
        m_look.Initialize();
        m_page = std::make_unique<COperatorPage>();
        m_selection.page = m_page.get();
        m_page->SetPrompter(&m_prompter);
        InstallPassingsArea(*m_page);
        m_page->resize(1280, 800);
        m_page->Initialize(&m_selection, SConsoleServices{.client = &Results(),
                                                          .decoderClient = &Decoders(),
                                                          .datafeed = &Datafeed(),
                                                          .look = &m_look});
        m_page->show();
        m_page->OnConnectResultManager();
        m_page->OnAllData();
        m_selection.SelectEvent(FindEvent("Simulated Meeting"));
    }
    // The run chosen in the run selector, its passing list showing `rows` rows.
    void Choose(DWORD runId, size_t rows) {
        QComboBox* runs = m_page->GetTimingDialog()->GetRunList();
        PumpUntil([&] { return runs->findData(static_cast<uint>(runId)) >= 0; }, "the run is not listed");
        emit runs->activated(runs->findData(static_cast<uint>(runId)));
        PumpUntil(
            [&] {
                return m_page->GetCurrentRunID() == runId &&
                       m_page->GetRunControl()->GetControl().AreRowsComplete() && List() != nullptr &&
                       List()->GetItemCount() == static_cast<int>(rows);
            },
            "the run's passing list did not fill: " +
                std::to_string(List() != nullptr ? List()->GetItemCount() : -1));
    }
    CPassingListCtrl* List() const {
        auto* view = dynamic_cast<CPassingView*>(
            m_page->GetTimingDialog()->GetFrame()->GetView(CTimingFrameWnd::kPassingPane));
        return view != nullptr ? dynamic_cast<CPassingListCtrl*>(view->GetListPlace()) : nullptr;
    }
    // The flag rows of the list, from top to bottom: colour and kind.
    std::vector<std::pair<int, int>> ListedFlags() const {
        std::vector<std::pair<int, int>> flags;
        for (int row = 0; row < List()->GetItemCount(); ++row)
            if (const CRMLapViewRow* shown = List()->PassingGetAt(row);
                shown->GetRowKind() == SLapRowWire::kRowFlag)
                flags.emplace_back(shown->GetFlagColour(), shown->GetFlagKind());
        return flags;
    }
    void Restart() {
        m_page.reset();
        m_console.Stop();
        servertest::StopServer(m_server.get());
        ASSERT_NO_FATAL_FAILURE(StartServer());
        ASSERT_NO_FATAL_FAILURE(OpenPage());
    }

    CQRVInterface m_look;
    PageSelection m_selection;
    consoletest::ScriptedPrompter m_prompter;
    std::unique_ptr<COperatorPage> m_page;
};

TEST_F(TakeOverPageTest, EachRunsPassingListKeepsItsOwnFlagsAcrossATakeOverAndARestart) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareMeeting());
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    ASSERT_NO_FATAL_FAILURE(Choose(m_runId, 0));
    m_page->GetRunControl()->SetClock([this] { return OnServerClock(m_race.settings.green); });
    m_page->GetTimingDialog()->GetFlagButton(CFlagButtonState::kGreen)->click();
    PumpUntil([&] { return Results().GetActiveRun() != nullptr; }, "the run did not start");
    Play(0, m_race.crossings.size());
    PumpUntil(
        [&] { return PassingRows(Results().GetLapViews().at(m_runId).get()) == m_race.crossings.size(); },
        "the race's passings did not arrive");

    CModifyRun* added = Results().RunGetNew();
    added->SetName("Final 2");
    added->SetEventID(FindRun("Final")->GetEventID());
    added->SetRunType(kRunTypeRace);
    Results().Synchronize();
    PumpUntil([&] { return FindRun("Final 2") != nullptr && FindRun("Final 2")->GetEvent() != nullptr; },
              "the next run did not come back");
    const DWORD next = FindRun("Final 2")->GetID();
    ASSERT_NO_FATAL_FAILURE(Choose(next, 0));
    const QRVTIME takeOver = m_race.crossings.back().time + 2 * kSecond;
    m_page->GetRunControl()->SetClock([this, takeOver] { return OnServerClock(takeOver); });
    m_prompter.yes = {true};
    m_page->GetTimingDialog()->GetFlagButton(CFlagButtonState::kGreen)->click();
    PumpUntil(
        [&] { return Results().GetActiveRun() != nullptr && Results().GetActiveRun()->GetID() == next; },
        "the next run did not take the timing over");
    m_prompter.yes = {true};
    m_page->GetRunControl()->SetClock([this, takeOver] { return OnServerClock(takeOver + 60 * kSecond); });
    m_page->GetTimingDialog()->GetFlagButton(CFlagButtonState::kStop)->click();
    PumpUntil([&] { return Results().GetActiveRun() == nullptr; }, "the stop did not end the timing");

    const std::vector<std::pair<int, int>> ownFinal = {{1, 0}, {0, 3}};  // green, stop
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after the restart" : "live");
        if (restarted) {
            ASSERT_NO_FATAL_FAILURE(Restart());
        }
        const std::string when = restarted ? "restarted" : "live";
        ASSERT_NO_FATAL_FAILURE(Choose(m_runId, m_race.crossings.size() + 2));
        EXPECT_EQ(ListedFlags(), ownFinal);
        consoletest::SaveShot(*m_page, "take-over-final-" + when + ".png");
        ASSERT_NO_FATAL_FAILURE(Choose(next, 2));
        EXPECT_EQ(ListedFlags(), ownFinal) << "its own green flag first, its own stop last";
        consoletest::SaveShot(*m_page, "take-over-final-2-" + when + ".png");
    }
}

}  // namespace passinglistrace_test
