// The simulator end to end on a real timing server: the console's Tools entry starts it, five
// cars race three laps on the stored settings while a run is timed, the server's results of the
// run follow the simulator's laps and order, and the entry's command again closes it, as does
// closing its window.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/tests/RMServerTestSupport.h"
#include "console/areas/ConsoleAreas.h"
#include "console/launch/LauncherServices.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "console/shell/ConsoleMenus.h"
#include "console/shell/Tarvex.h"
#include "console/shell/TarvexChildWnd.h"
#include "console/shell/TarvexPage.h"
#include "console/simulator/TrackSimulatorDialog.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/Profile.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "datamodel/Track.h"
#include "kernel/Format.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace simulator_server_test {

class PlaceholderPages : public CTarvexPageFactory {
public:
    CTarvexPage* CreatePage(int index) override { return new CPlaceholderPage(index); }
};

class SimulatorServerTest : public clienttest::RMServerTest {
protected:
    void SetUp() override {
        consoletest::TestApplication();
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1000, 700);
        m_area->show();
        CTarvex::SetHostArea(m_area.get());
        CTarvex::SetPageFactory(&m_pages);
        platform::ProgramFolder::Set(m_consoleFolder.Path());
        m_profile = std::make_unique<CProfile>(CProfile::GetProgramProfilePath("Tarvex"));
        CProfile::SetProgramProfile(m_profile.get());
        for (const auto& [key, value] : std::map<std::string, int>{
                 {"CompetitorCount", 5}, {"LapCount", 3}, {"RetirePercentage", 0}, {"PitStopCount", 0}})
            m_profile->WriteProfileInt(CRaceCore::kSection, key, value);
        // The program registers its areas at start, the simulator's command among them.
        RegisterConsoleAreas({m_factory, CConsoleCommandTable::GetProgramTable(), m_pageTable});
        ASSERT_NO_FATAL_FAILURE(StartServerAndConsole(
            {CTarvex::GetModuleInformation()},
            [&] {
                return Window() != nullptr && Console() != nullptr && Console()->GetDefaultTrack() != nullptr;
            },
            "the console did not connect", servertest::kQuietDecoders));
    }
    void TearDown() override {
        m_list.reset();
        RMServerTest::TearDown();
        m_area.reset();
        CTarvex::SetHostArea(nullptr);
        CTarvex::SetPageFactory(nullptr);
        CProfile::SetProgramProfile(nullptr);
    }

    CTarvexChildWnd* Window() const {
        for (QMdiSubWindow* window : m_area->subWindowList())
            if (auto* console = qobject_cast<CTarvexChildWnd*>(window))
                return console;
        return nullptr;
    }
    CRMComm* Console() const { return Window() != nullptr ? Window()->GetClient() : nullptr; }
    static CTrackSimulatorDialog* SimulatorWindow() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<CTrackSimulatorDialog*>(window);
                found != nullptr && found->isVisible())
                return found;
        return nullptr;
    }
    template <class T, class Next>
    static T* FindByName(const std::string& name, T* head, Next next) {
        for (T* item = head; item != nullptr; item = next())
            if (item->GetName() == name)
                return item;
        return nullptr;
    }
    std::string Cell(int item, const char* caption) const {
        const int column = m_list->GetModel()->FindListColumnByCaption(caption);
        return column < 0 ? std::string()
                          : m_list->GetModel()->index(item, column).data().toString().toStdString();
    }
    // "name:laps" of the result rows, top to bottom.
    std::string ServerStandings() const {
        std::string text;
        for (int item = 0; item < m_list->GetItemCount(); ++item)
            text += (item > 0 ? " " : "") + Cell(item, "Last Name") + ":" + Cell(item, "Laps");
        return text;
    }
    static std::string SimulatorStandings(const CRaceCore& core) {
        std::string text;
        for (const CTCompetitor* car : core.m_standings)
            text += (text.empty() ? "" : " ") + ("Car " + car->m_label) + ":" + std::to_string(car->m_laps);
        return text;
    }

    // A race of five competitors, transponders 1001 to 1005, on the default track, whose finish
    // line counts the crossings of the simulator's finish loop.
    DWORD PrepareRace(int finishLoopId) {
        CRMComm& client = *Console();
        const DWORD trackId = client.GetDefaultTrack()->GetID();
        clienttest::AddFinishLine(*client.GetModule(), trackId, static_cast<DWORD>(finishLoopId));
        PumpUntil([&] { return client.GetDefaultTrack()->TimelineFind(0) != nullptr; }, "no finish line");
        CModifyEvent* event = client.EventGetNew();
        event->SetName("Simulated Cup");
        event->SetTrackID(trackId);
        client.Synchronize();
        const auto findEvent = [&] {
            return FindByName("Simulated Cup", client.EventGetHead(), [&] { return client.EventGetNext(); });
        };
        PumpUntil([&] { return findEvent() != nullptr; }, "the event did not come back");
        CModifyRun* run = client.RunGetNew();
        run->SetName("Final");
        run->SetEventID(findEvent()->GetID());
        run->SetRunType(kRunTypeRace);
        client.Synchronize();
        const auto findRun = [&] {
            return FindByName("Final", client.RunGetHead(), [&] { return client.RunGetNext(); });
        };
        PumpUntil([&] { return findRun() != nullptr; }, "the run did not come back");
        const DWORD runId = findRun()->GetID();
        for (int number = 1; number <= 5; ++number) {
            CModifyCompetitor* competitor = client.CompetitorGetNew(runId);
            competitor->SetNumber(std::to_string(number));
            competitor->SetCarRegistration(std::to_string(number));
            competitor->SetLastName("Car " + std::to_string(number));
            competitor->SetClass("A");
            competitor->SetTransponder(0, static_cast<DWORD>(1000 + number));
        }
        client.Synchronize();
        PumpUntil([&] { return client.CompetitorGetCount(runId) == 5; }, "the competitors did not come back");
        return runId;
    }

    PlaceholderPages m_pages;
    CDialogFactory m_factory;
    CConsolePageTable m_pageTable;
    std::unique_ptr<QMdiArea> m_area;
    std::unique_ptr<CProfile> m_profile;
    std::unique_ptr<CRMListCtrl> m_list;
};

TEST_F(SimulatorServerTest, AToolsEntryRaceReachesTheRunsResults) {
    ASSERT_TRUE(CConsoleCommandTable::GetProgramTable().IsRegistered(ConsoleCommand::kTrackSimulator));
    CTarvexChildWnd& window = *Window();
    CRMComm& client = *Console();

    window.OnCommand(ConsoleCommand::kTrackSimulator);
    ASSERT_TRUE(window.GetTool(CRaceTrackSimulator::kToolName) != nullptr);
    CTrackSimulatorDialog* simulator = SimulatorWindow();
    ASSERT_NE(simulator, nullptr);
    CRaceCore& core = *simulator->GetCore();
    EXPECT_EQ(core.m_competitors.size(), 5u);
    EXPECT_EQ(core.m_lapCount, 3);

    const DWORD runId = PrepareRace(core.m_finishLoop->m_id);
    m_list = std::make_unique<CRMListCtrl>();
    m_list->SetRMComm(&client);
    m_list->SetSortColumn("lgHeader_Pos", 1);
    m_list->Connect("lgView_Results", 0, CParameters("UniqueID", runId), 0);
    m_list->resize(900, 220);
    m_list->show();
    PumpUntil([&] { return m_list->GetItemCount() == 5; }, "the result list did not fill");

    // Simulated time runs on the test's clock, a few minutes behind the server's, 100 ms a step.
    QRVTIME now = GetQRVTimeOfDay() - 300'000'000;
    core.SetClock([&] { return now; });
    core.SetupRace();

    // Crossings before the run is timed are dropped: the laps below count the timed race only.
    simulator->OnGreenFlag();
    for (int step = 0; step < 30; ++step) {
        now += 100'000;
        simulator->OnTimer(CTrackSimulatorDialog::kStepTimer);
    }
    simulator->OnFinishFlag();

    client.RunGetModify(client.RunFind(runId))
        ->SetFlags(static_cast<WORD>(client.RunFind(runId)->GetFlags() | kRunFlagRunning));
    client.Synchronize();
    PumpUntil([&] { return client.GetActiveRun() != nullptr; }, "the run was not timed");
    LapWatcher passingList;
    ASSERT_NO_FATAL_FAILURE(GiveGreenFlag(client, runId, now, passingList));

    simulator->OnGreenFlag();
    for (int step = 0; step < 20000 && !core.m_raceFinished; ++step) {
        now += 100'000;
        simulator->OnTimer(CTrackSimulatorDialog::kStepTimer);
        if (step % 20 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(core.m_raceFinished);
    const auto allFinished = [&] {
        return std::all_of(core.m_competitors.begin(), core.m_competitors.end(),
                           [](const auto& car) { return car->m_state == CompetitorState::Finished; });
    };
    for (int step = 0; step < 20000 && !allFinished(); ++step) {
        now += 100'000;
        simulator->OnTimer(CTrackSimulatorDialog::kStepTimer);
        if (step % 20 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(allFinished());
    EXPECT_EQ(core.m_standings.front()->m_laps, 3);
    PumpUntil(
        [&] { return ServerStandings() == SimulatorStandings(core); },
        "the results are not the simulator's: " + ServerStandings() + " against " + SimulatorStandings(core));
    EXPECT_EQ(ServerStandings(), SimulatorStandings(core));

    window.OnCommand(ConsoleCommand::kTrackSimulator);
    EXPECT_FALSE(window.GetTool(CRaceTrackSimulator::kToolName) != nullptr);
    EXPECT_EQ(SimulatorWindow(), nullptr);
}

TEST_F(SimulatorServerTest, TheWindowOpensOverTheConsoleWithItsTitleAndAgainWhereItWasLeft) {
    // A console smaller than the screen, away from its corner.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    m_area->setGeometry(screen.left() + 40, screen.top() + 60, screen.width() * 3 / 4,
                        screen.height() * 3 / 4);
    CTarvexChildWnd& window = *Window();
    window.OnCommand(ConsoleCommand::kTrackSimulator);
    CTrackSimulatorDialog* simulator = SimulatorWindow();
    ASSERT_NE(simulator, nullptr);
    EXPECT_TRUE(simulator->isWindow());
    EXPECT_TRUE(simulator->windowFlags().testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(simulator->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(simulator->windowTitle(), QStringLiteral("Track Simulator"));
    const QPoint offCentre = simulator->geometry().center() - m_area->frameGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 2) << "not over the middle of the console";
    EXPECT_TRUE(screen.contains(simulator->frameGeometry())) << "not inside the screen";
    consoletest::SaveShot(*simulator, "track-simulator.png");

    // Moved, closed and opened again: where the operator left it.
    const QRect left(screen.left() + 70, screen.top() + 90, simulator->width(), simulator->height());
    simulator->setGeometry(left);
    window.OnCommand(ConsoleCommand::kTrackSimulator);
    ASSERT_EQ(SimulatorWindow(), nullptr);
    window.OnCommand(ConsoleCommand::kTrackSimulator);
    simulator = SimulatorWindow();
    ASSERT_NE(simulator, nullptr);
    EXPECT_EQ(simulator->geometry(), left);
    window.OnCommand(ConsoleCommand::kTrackSimulator);
}

TEST_F(SimulatorServerTest, ClosingItsWindowClosesThatSimulatorOnceBackInTheEventLoop) {
    CTarvexChildWnd& window = *Window();
    window.OnCommand(ConsoleCommand::kTrackSimulator);
    QPointer<CTrackSimulatorDialog> closed = SimulatorWindow();
    ASSERT_NE(closed, nullptr);
    closed->close();
    // Not inside the window's own close: the simulator still stands while its handler runs.
    EXPECT_NE(window.GetTool(CRaceTrackSimulator::kToolName), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.GetTool(CRaceTrackSimulator::kToolName) == nullptr; }));
    EXPECT_TRUE(closed.isNull());

    // Closed, then stopped and started again from the menu before the close came round: the
    // simulator started since stays open.
    window.OnCommand(ConsoleCommand::kTrackSimulator);
    SimulatorWindow()->close();
    window.OnCommand(ConsoleCommand::kTrackSimulator);
    window.OnCommand(ConsoleCommand::kTrackSimulator);
    const CConsoleTool* started = window.GetTool(CRaceTrackSimulator::kToolName);
    ASSERT_NE(started, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.GetTool(CRaceTrackSimulator::kToolName), started);
    EXPECT_NE(SimulatorWindow(), nullptr);
    window.OnCommand(ConsoleCommand::kTrackSimulator);
}

}  // namespace simulator_server_test
