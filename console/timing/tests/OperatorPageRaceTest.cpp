// End to end: the operator times a race on the timing page. The real timing server runs on a
// temporary folder with a simulated P3 decoder on a loopback address of its own; this process is
// the console, its page built over the console module's result-manager and decoder-manager
// clients. The operator picks the run in the run selector, F5 makes it the run being timed with a
// green flag row, the decoder plays the race, F8 shows the chequered flag and the stop button
// (confirmed) ends the timing once the stop row is back from the server.
//
// With the decoder's clock three hours ahead of the computer's, F5 on the run control's own clock
// gives the green flag on the decoder's clock, and the race clock counts from it.
//
// TARVEX_SHOTS=DIR saves the page while the race is on (run under Xvfb with QT_QPA_PLATFORM=xcb to
// see it as a screen shows it).
#include <QtCore/QCoreApplication>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionComboBox>

#include <memory>

#include "common/ProgramContext.h"
#include "common/TarvexPackage.h"
#include "console/resultcontrols/CompetitorChart.h"
#include "console/shell/TarvexPage.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/timing/OperatorPage.h"
#include "console/timing/PassingView.h"
#include "console/timing/ResultFormView.h"
#include "console/timing/RunControlDialog.h"
#include "console/timing/RunInfoDialog.h"
#include "console/timing/RunListBuilder.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "controls/PngImage.h"
#include "controls/Profile.h"
#include "controls/QRVButton.h"
#include "controls/QRVImageList.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVSegmentCtrl.h"
#include "tools/decodersim/tests/ClockOffRace.h"

namespace operator_page_race_test {

using namespace simrace;

constexpr DWORD kF5 = 0x74;
constexpr DWORD kF8 = 0x77;

// The page selector's part: a selected event or run goes back to the page at once.
class Selection : public CSelectionCallback {
public:
    void SelectEvent(CBaseEvent* event) override { page->SetTrackandEvent(event); }
    void SelectRun(CBaseRun* run) override {
        selectedRun = run != nullptr ? run->GetID() : QRV_NO_ID;
        page->SetRun(run);
    }
    COperatorPage* page = nullptr;
    DWORD selectedRun = QRV_NO_ID;
};

class OperatorPageRaceTest : public consoletest::ConsoleRaceTest<SimulatedRaceTest> {
protected:
    void CloseWindows() override { m_page.reset(); }

    // The run "Final" is made in the meeting's group "Karts".
    std::string RaceGroup() const override { return "Karts"; }

    // The timing page as the page selector makes it, connected, with the meeting selected.
    void OpenPage() {
        m_look.Initialize();
        m_page = std::make_unique<COperatorPage>();
        m_selection.page = m_page.get();
        m_page->SetPrompter(&m_prompter);
        m_page->resize(1280, 800);
        m_page->Initialize(&m_selection, SConsoleServices{.client = &Results(),
                                                          .decoderClient = &Decoders(),
                                                          .datafeed = &Datafeed(),
                                                          .look = &m_look});
        m_page->GetTimingDialog()->SetChartWanted(true);
        m_page->GetTimingDialog()->CreateChart();
        m_page->show();
        m_page->OnConnectResultManager();
        m_page->OnAllData();
        m_selection.SelectEvent(FindEvent("Simulated Meeting"));
    }

    CTimingDialog* Panel() const { return m_page->GetTimingDialog(); }
    CPassingView* Passings() const {
        return dynamic_cast<CPassingView*>(Panel()->GetFrame()->GetView(CTimingFrameWnd::kPassingPane));
    }
    // The run chosen in the run selector, its lap rows loaded.
    void Choose(DWORD runId) {
        QComboBox* runs = Panel()->GetRunList();
        PumpUntil([&] { return runs->findData(static_cast<uint>(runId)) >= 0; }, "the run is not listed");
        emit runs->activated(runs->findData(static_cast<uint>(runId)));
        PumpUntil(
            [&] {
                return m_page->GetCurrentRunID() == runId &&
                       m_page->GetRunControl()->GetControl().AreRowsComplete();
            },
            "the run's lap rows did not load");
    }
    // Everything stops as Ctrl+C stops it (the page with the console, then the server, which
    // saves its data) and starts again on the same folders; the page opens again.
    void Restart() {
        m_page.reset();
        m_console.Stop();
        servertest::StopServer(m_server.get());
        ASSERT_NO_FATAL_FAILURE(StartServer());
        ASSERT_NO_FATAL_FAILURE(OpenPage());
    }
    bool Enabled(CFlagButtonState::Button button) const {
        return Panel()->GetFlagButton(button)->isEnabled();
    }
    CRMLapView* LapView() { return Results().GetLapViews().at(m_runId).get(); }
    // Rows of that kind with that flag; a colour of -1 takes any (the chequered flag keeps the
    // colour in force).
    size_t Rows(int kind, int colour, int flagKind) {
        size_t count = 0;
        for (const CRMLapViewRow* row : LapView()->GetRows())
            if (row->GetRowKind() == kind && (colour < 0 || row->GetFlagColour() == colour) &&
                row->GetFlagKind() == flagKind && !row->IsDeleted())
                ++count;
        return count;
    }

    CQRVInterface m_look;
    Selection m_selection;
    consoletest::ScriptedPrompter m_prompter;
    std::unique_ptr<COperatorPage> m_page;
};

TEST_F(OperatorPageRaceTest, PickTheRunGiveGreenWatchThePassingsAndStop) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareMeeting());
    ASSERT_NO_FATAL_FAILURE(OpenPage());

    // The run selector lists the group's run under the date; choosing it makes it current.
    QComboBox* runs = Panel()->GetRunList();
    int finalItem = -1;
    for (int i = 0; i < runs->count(); ++i)
        if (runs->itemData(i).toUInt() == m_runId)
            finalItem = i;
    ASSERT_EQ(runs->count(), 2);
    ASSERT_EQ(finalItem, 1);
    // Each item shows its picture: the date header a calendar, the run its type and state.
    CPngImage strip;
    ASSERT_TRUE(strip.LoadResource(CTimingDialog::kRunPictures));
    CQRVImageList pictures;
    pictures.Add(strip.GetDrawImage(), RGB(255, 0, 255));
    auto shows = [&](int item, int picture) {
        const QImage shown =
            runs->itemIcon(item).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        return !shown.isNull() && shown == pictures.GetImage(picture).convertToFormat(QImage::Format_ARGB32);
    };
    auto runPicture = [&] {
        const CRun* run = FindRun("Final");
        return CRunListBuilder::RunPicture(run->GetFlags(), run->GetRunType());
    };
    EXPECT_TRUE(shows(0, CRunListBuilder::kDateHeaderPicture));
    const int idle = runPicture();
    EXPECT_TRUE(shows(finalItem, idle));
    emit runs->activated(finalItem);
    // The closed box shows the run from its first letter (the indent is the drop-down's), and a
    // club's longer line still fits beside the picture.
    EXPECT_FALSE(runs->currentText().startsWith(QLatin1Char(' '))) << runs->currentText().toStdString();
    {
        QStyleOptionComboBox box;
        box.initFrom(runs);
        const int room = runs->style()
                             ->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, runs)
                             .width() -
                         runs->iconSize().width() - 4;
        EXPECT_GE(room, runs->fontMetrics().horizontalAdvance(QStringLiteral("00:49 Senior Kart - Final 2")));
        EXPECT_GE(room, runs->fontMetrics().horizontalAdvance(runs->currentText()));
    }
    EXPECT_EQ(m_page->GetCurrentRunID(), m_runId);
    EXPECT_EQ(m_selection.selectedRun, m_runId);
    // The date header only groups the runs: neither a click on it in the open list nor a key of
    // the closed box chooses it, and the box keeps showing the run the page shows.
    {
        const QString shown = runs->currentText();
        runs->showPopup();
        QAbstractItemView* open = runs->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(open->window()));
        // Past the moment after opening in which the list takes no click.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        consoletest::SaveShot(*open->window(), "timing-run-selector-open.png");
        const QRect header = open->visualRect(open->model()->index(0, 0));
        QTest::mouseMove(open->viewport(), header.center());
        QTest::mouseClick(open->viewport(), Qt::LeftButton, {}, header.center());
        QApplication::processEvents();
        runs->hidePopup();
        EXPECT_EQ(runs->currentIndex(), finalItem);
        QTest::keyClick(runs, Qt::Key_Up);
        EXPECT_EQ(runs->currentIndex(), finalItem);
        EXPECT_EQ(runs->currentText(), shown);
        EXPECT_EQ(m_page->GetCurrentRunID(), m_runId);
    }
    PumpUntil([&] { return m_page->GetRunControl()->GetControl().AreRowsComplete(); },
              "the lap rows did not load");
    EXPECT_TRUE(Enabled(CFlagButtonState::kGreen));
    EXPECT_FALSE(Enabled(CFlagButtonState::kStop)) << "not timed yet";

    // F5: the run becomes the one being timed, with the green flag at the script's start.
    m_page->GetRunControl()->SetClock([this] { return OnServerClock(m_race.settings.green); });
    m_page->ProcessKeyboardMessage(kF5, 0);
    PumpUntil(
        [&] {
            return Results().GetActiveRun() != nullptr && Results().GetActiveRun()->GetID() == m_runId &&
                   Rows(SLapRowWire::kRowFlag, 1, 0) == 1;
        },
        "F5 did not start the run with a green flag");
    EXPECT_FALSE(Enabled(CFlagButtonState::kGreen)) << "green is out";
    EXPECT_TRUE(Enabled(CFlagButtonState::kStop));
    EXPECT_NE(runPicture(), idle);
    PumpUntil([&] { return shows(finalItem, runPicture()); },
              "the run list does not show the run being timed");
    EXPECT_TRUE(m_prompter.asked.empty()) << "a first start asks nothing";

    // The race's passings arrive as lap rows of the run.
    Play(0, m_race.crossings.size());
    PumpUntil([&] { return PassingRows(LapView()) == m_race.crossings.size(); },
              "the race's passings did not arrive: " + RowsText(LapView()));
    consoletest::SaveShot(*m_page, "timing-page-race.png");

    // F8 after the last crossing: the chequered flag goes at once; the run stays timed.
    const QRVTIME last = m_race.crossings.back().time;
    m_page->GetRunControl()->SetClock([this, last] { return OnServerClock(last + kSecond); });
    m_page->ProcessKeyboardMessage(kF8, 0);
    PumpUntil([&] { return Rows(SLapRowWire::kRowFlag, -1, 2) == 1; },
              "F8 gave no chequered flag: " + RowsText(LapView()));
    EXPECT_FALSE(Enabled(CFlagButtonState::kFinish));
    ASSERT_NE(Results().GetActiveRun(), nullptr);

    // The stop button, confirmed: the stop row goes, and once it is back the run is finished.
    m_prompter.yes = {true};
    m_page->GetRunControl()->SetClock([this, last] { return OnServerClock(last + 2 * kSecond); });
    Panel()->GetFlagButton(CFlagButtonState::kStop)->click();
    EXPECT_EQ(m_prompter.asked,
              std::vector<std::string>{"Stop Run|Are you sure you want to Stop Timing of \"Final\"?"});
    PumpUntil([&] { return Results().GetActiveRun() == nullptr; }, "the stop did not end the timing");
    EXPECT_EQ(Rows(SLapRowWire::kRowFlag, 0, 3), 1u);
    const WORD flags = FindRun("Final")->GetFlags();
    EXPECT_NE(flags & kRunFlagHasData, 0);
    EXPECT_EQ(flags & kRunFlagRunning, 0);
    EXPECT_TRUE(Enabled(CFlagButtonState::kGreen)) << "every colour is free once stopped";
    EXPECT_FALSE(Enabled(CFlagButtonState::kStop));
    consoletest::SaveShot(*m_page, "timing-page-stopped.png");
}

// The decoder's clock three hours ahead of the computer's. The real server follows it, this
// console's clock follows the server's through the real time service, and so F5 gives the green
// flag on the decoder's clock with the run control's own clock: the race clock of the run
// information bar counts the seconds since the flag, not three hours, and so do the Total Times.
class OperatorPageClockAheadTest : public ClockOffRace<OperatorPageRaceTest> {
protected:
    INT64 DecoderAhead() const override { return 11435798630; }
};

TEST_F(OperatorPageClockAheadTest, TheGreenFlagAndTheRaceClockFollowTheDecodersClock) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(FollowServerClock());
    ASSERT_NO_FATAL_FAILURE(PrepareMeeting());
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    ASSERT_NO_FATAL_FAILURE(Choose(m_runId));

    // F5 on the run control's own clock: the green flag lies on the decoder's.
    const QRVTIME before = DecoderTimeOfDay();
    m_page->ProcessKeyboardMessage(kF5, 0);
    PumpUntil([&] { return Results().GetActiveRun() != nullptr && Rows(SLapRowWire::kRowFlag, 1, 0) == 1; },
              "F5 did not start the run with a green flag");
    const QRVTIME after = DecoderTimeOfDay();
    CRMLapView* lapView = LapView();
    QRVTIME green = 0;
    for (const CRMLapViewRow* row : lapView->GetRows())
        if (row->GetRowKind() == SLapRowWire::kRowFlag)
            green = row->GetPassingTime();
    EXPECT_GE(green, before - kConsoleClockTolerance);
    EXPECT_LE(green, after + kConsoleClockTolerance);

    // The field starts; the bar's race clock counts from the flag on the decoder's clock.
    const QRVTIME start = DecoderTimeOfDay();
    ASSERT_NO_FATAL_FAILURE(Cross(lapView, start, 0, m_race.crossings.size() / 2));
    auto* results =
        dynamic_cast<CResultFormView*>(Panel()->GetFrame()->GetView(CTimingFrameWnd::kResultPane));
    ASSERT_NE(results, nullptr);
    CRunInfoDialog* bar = results->GetRunInfo();
    ASSERT_NE(bar, nullptr);
    // The clock is read once it has counted a few of the server's seconds, the results shown.
    auto clockShown = [&] {
        QCoreApplication::processEvents();
        const std::string shown = bar->GetDisplay()->GetText();
        const QRVTIME now = DecoderTimeOfDay();
        if (now - green < 3 * kSecond || bar->GetBestText().empty())
            return false;
        for (QRVTIME elapsed = (before - green) / kSecond * kSecond - kSecond;
             elapsed <= now - green + kSecond; elapsed += kSecond)
            if (shown == TimeToString(std::max<QRVTIME>(elapsed, 0), false, 0))
                return true;
        return false;
    };
    PumpUntil(clockShown, "the race clock shows " + bar->GetDisplay()->GetText());
    EXPECT_LT(bar->GetDisplay()->GetText(), "0:01:00") << "the clock counts from the flag, not three hours";
    consoletest::SaveShot(*m_page, "timing-page-decoder-clock-ahead.png");
}

// The run is the meeting's own, which the run selector does not list (it lists the runs of the
// meeting's groups).
class OperatorPageOwnRunTest : public OperatorPageRaceTest {
protected:
    std::string RaceGroup() const override { return {}; }
};

// The run is being timed when the timing page opens and the page follows it, "Select a Run" empty:
// the docked competitor chart follows the race beside the passing list, each box with its result
// row, in the race's order and on track as the competitors cross.
TEST_F(OperatorPageOwnRunTest, TheDockedChartFollowsTheRunBeingTimedThatThePageFollows) {
    // Numbers against the pace: the number order is not the race's.
    const size_t field = m_race.competitors.size();
    for (size_t i = 0; i < field / 2; ++i)
        std::swap(m_race.competitors[i].number, m_race.competitors[field - 1 - i].number);
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    m_page->OnActiveRunStarted();
    ASSERT_EQ(m_page->GetCurrentRunID(), m_runId) << "the page did not follow the run being timed";
    EXPECT_EQ(Panel()->GetRunList()->findData(static_cast<uint>(m_runId)), -1);
    CRMCompetitorChart* chart = Panel()->GetChart();
    ASSERT_NE(chart, nullptr);
    chart->OnSortCommand(CRMCompetitorChart::kSortCommandBase + CRMCompetitorChartModel::kSortResult);

    ASSERT_NO_FATAL_FAILURE(ShowFlags(0, m_race.crossings.front().time));
    Play(0, m_race.crossings.size());
    PumpUntil([&] { return PassingRows(LapView()) == m_race.crossings.size(); },
              "the race's passings did not arrive: " + RowsText(LapView()));
    std::vector<DWORD> race;
    for (const Standing& standing : Standings(m_race, m_race.crossings.size()))
        race.push_back(Results().CompetitorFindOnTx(m_runId, standing.transponder));
    ASSERT_EQ(race.size(), field);
    const CRMCompetitorChartModel& boxes = chart->GetModel();
    auto shown = [&] {
        std::vector<DWORD> ids;
        for (int i = 0; i < boxes.GetCount(); ++i)
            if (boxes.GetAt(i)->GetViewRow() != nullptr && boxes.GetAt(i)->GetPosition() == i + 1)
                ids.push_back(boxes.GetAt(i)->GetCompetitorID());
        return ids;
    };
    // The chart sorts from its timer: the window's event loop runs while it is waited for.
    PumpUntil(
        [&] {
            QCoreApplication::processEvents();
            return shown() == race;
        },
        "the chart does not show the race");
    // The competitor who crossed last is on track at that moment, by the chart's rule.
    const Crossing& last = m_race.crossings.back();
    const CRMCompetitorInfo* lastBox = boxes.Find(Results().CompetitorFindOnTx(m_runId, last.transponder));
    ASSERT_NE(lastBox, nullptr);
    EXPECT_TRUE(lastBox->IsOnTrack(OnServerClock(last.time)));
    consoletest::SaveShot(*m_page, "timing-page-chart-follows.png");
}

// Long names of a German meeting on a screen-sized page: the result list shows them whole beside
// the room right of its columns, during the race and after it.
class OperatorPageLongNamesTest : public OperatorPageRaceTest {
protected:
    std::string RaceGroup() const override { return "Senioren Klasse A der Landesmeisterschaft"; }
};

TEST_F(OperatorPageLongNamesTest, TheResultListShowsLongNamesWholeWhereItHasRoom) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    const char* const names[][2] = {{"Lukasz", "Wisniewski-Sadowski"},
                                    {"Hannelore", "M\374hlh\344user-Gro\337mann"},
                                    {"Bartholom\344us", "Brandenburger-Oberndorfer"}};
    for (size_t i = 0; i < m_race.competitors.size(); ++i) {
        const DWORD id = Results().CompetitorFindOnTx(m_runId, m_race.competitors[i].transponder);
        CModifyCompetitor* competitor = Results().CompetitorGetModify(m_runId, id);
        competitor->SetFirstName(names[i % std::size(names)][0]);
        competitor->SetLastName(names[i % std::size(names)][1]);
    }
    Results().Synchronize();
    PumpUntil(
        [&] {
            for (CBaseCompetitor* c = Results().CompetitorGetHead(m_runId); c != nullptr;
                 c = Results().CompetitorGetNext(m_runId))
                if (c->GetFirstName().empty())
                    return false;
            return true;
        },
        "the names did not come back");
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    m_page->resize(1600, 1000);
    m_page->OnActiveRunStarted();
    ASSERT_EQ(m_page->GetCurrentRunID(), m_runId);
    auto* results = Panel()->GetFrame()->GetPane(CTimingFrameWnd::kResultPane)->findChild<CQRVListCtrl*>();
    ASSERT_NE(results, nullptr);
    const auto cut = [&] {
        (void)QTest::qWaitFor([&] { return consoletest::ColumnsCutBesideRoom(*results).empty(); }, 5000);
        return consoletest::ColumnsCutBesideRoom(*results);
    };

    consoletest::SaveShot(*m_page, "timing-page-long-names-start.png");
    ASSERT_NO_FATAL_FAILURE(ShowFlags(0, m_race.crossings.front().time));
    const size_t half = m_race.crossings.size() / 2;
    Play(0, half);
    PumpUntil([&] { return PassingRows(LapView()) == half; }, "the first half did not arrive");
    PumpUntil([&] { return results->GetItemCount() == static_cast<int>(m_race.competitors.size()); },
              "the result list did not fill");
    EXPECT_EQ(cut(), std::vector<std::string>{}) << "during the race";
    consoletest::SaveShot(*m_page, "timing-page-long-names.png");
    // The operator gives the results more of the page: they show whole there.
    auto* split = Panel()->GetFrame()->findChild<QSplitter*>(QStringLiteral("ResultSplitter"));
    ASSERT_NE(split, nullptr);
    split->setSizes({150, split->width() - 150});
    EXPECT_EQ(cut(), std::vector<std::string>{}) << "with the room given";
    consoletest::SaveShot(*m_page, "timing-page-long-names-wide.png");
    Play(half, m_race.crossings.size());
    PumpUntil([&] { return PassingRows(LapView()) == m_race.crossings.size(); },
              "the race's passings did not arrive: " + RowsText(LapView()));
    EXPECT_EQ(cut(), std::vector<std::string>{}) << "after the race";
    consoletest::SaveShot(*m_page, "timing-page-long-names-end.png");
}

// The field crosses the line before the green flag: those passings belong to no run, and the
// passing view of the run timed next says so by name, live, once the run is timed and after a
// restart; the run that takes over the timing from it lost nothing and shows nothing.
TEST_F(OperatorPageRaceTest, TheNoticeOfPassingsBeforeTheTimingNamesItsRunAndStaysAfterARestart) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareMeeting());
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    ASSERT_NO_FATAL_FAILURE(Choose(m_runId));
    ASSERT_NE(Passings(), nullptr);
    EXPECT_EQ(Passings()->GetNoticeText(), "");

    // The start line's crossings before any flag.
    const size_t early = m_race.competitors.size();
    const std::string notice =
        CProgramContext::Translate("lgLabel_Passings_Before_Run", static_cast<int>(early), "Final");
    Play(0, early);
    PumpUntil([&] { return Passings()->GetNoticeText() == notice; },
              "no notice of the crossings before the flag: " + Passings()->GetNoticeText());

    // The green flag after them, and the race: the notice stays, now from the run's range.
    m_page->GetRunControl()->SetClock(
        [this, early] { return OnServerClock(m_race.crossings[early - 1].time + 1000); });
    m_page->ProcessKeyboardMessage(kF5, 0);
    PumpUntil(
        [&] { return Results().GetActiveRun() != nullptr && Results().GetActiveRun()->GetID() == m_runId; },
        "F5 did not start the run");
    Play(early, m_race.crossings.size());
    PumpUntil([&] { return PassingRows(LapView()) == m_race.crossings.size() - early; },
              "the race's passings did not arrive: " + RowsText(LapView()));
    EXPECT_EQ(Passings()->GetNoticeText(), notice) << "still shown while the run is timed";

    // The next run of the group takes the timing over at once: it lost nothing.
    CModifyRun* added = Results().RunGetNew();
    added->SetName("Final 2");
    added->SetEventID(FindRun("Final")->GetEventID());
    added->SetRunType(kRunTypeRace);
    Results().Synchronize();
    PumpUntil([&] { return FindRun("Final 2") != nullptr && FindRun("Final 2")->GetEvent() != nullptr; },
              "the next run did not come back");
    const DWORD next = FindRun("Final 2")->GetID();
    ASSERT_NO_FATAL_FAILURE(Choose(next));
    const QRVTIME takeOver = m_race.crossings.back().time + 2 * kSecond;
    m_page->GetRunControl()->SetClock([this, takeOver] { return OnServerClock(takeOver); });
    m_prompter.yes = {true};
    Panel()->GetFlagButton(CFlagButtonState::kGreen)->click();
    PumpUntil(
        [&] { return Results().GetActiveRun() != nullptr && Results().GetActiveRun()->GetID() == next; },
        "the next run did not take the timing over");
    EXPECT_EQ(Passings()->GetNoticeText(), "");
    m_prompter.yes = {true};
    m_page->GetRunControl()->SetClock([this, takeOver] { return OnServerClock(takeOver + 60 * kSecond); });
    Panel()->GetFlagButton(CFlagButtonState::kStop)->click();
    PumpUntil([&] { return Results().GetActiveRun() == nullptr; }, "the stop did not end the timing");

    ASSERT_NO_FATAL_FAILURE(Restart());
    ASSERT_NO_FATAL_FAILURE(Choose(m_runId));
    EXPECT_EQ(Passings()->GetNoticeText(), notice) << "the passings of no run are still there";
    consoletest::SaveShot(*m_page, "timing-page-notice-after-restart.png");
    ASSERT_NO_FATAL_FAILURE(Choose(next));
    EXPECT_EQ(Passings()->GetNoticeText(), "");
}

}  // namespace operator_page_race_test
