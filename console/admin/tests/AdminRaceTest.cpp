// End to end on a real timing server: the simulated decoder plays a race, the run is stopped, and
// the result post-processing page shows it with its heading, best lap and enabled tasks. A
// penalty of +5 s given in the correction dialog through the console's launcher comes back in the
// server's results view; the penalties overview lists it and deletes it again. Points and a whole
// time typed into the correction dialog are stored as typed, and points left untouched keep their
// correction. The test thread is the console's user-interface thread while it pumps.
//
// TARVEX_SHOTS=DIR saves the page, the correction dialog and the penalties overview.
#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "client/tests/LapWatcher.h"
#include "common/ProgramContext.h"
#include "common/TarvexPackage.h"
#include "console/admin/AdminDialogs.h"
#include "console/admin/AdminLaunch.h"
#include "console/admin/AdministratorPage.h"
#include "console/admin/PenaltiesDialog.h"
#include "console/admin/PenaltyDialog.h"
#include "console/admin/ResultDialog.h"
#include "console/launch/Launcher.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/EventTreeCtrl.h"
#include "console/lists/ListDialogs.h"
#include "console/lists/MergePositionModel.h"
#include "console/lists/MergeResultListCtrl.h"
#include "console/lists/RunResultListCtrl.h"
#include "console/lists/tests/ListsTestSupport.h"
#include "console/merges/model/MergeInfo.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVTasksControl.h"
#include "controls/QRVTimeCtrl.h"
#include "controls/tests/TimeCtrlTestSupport.h"
#include "datamodel/Merge.h"
#include "kernel/Format.h"
#include "platform/Path.h"
#include "platform/tests/CommaLocale.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace adminrace_test {

using namespace simrace;

constexpr INT64 kFiveSeconds = 5000000;

// Keeps a results view alive.
struct ViewWatcher : public CRMViewObserver {
    void OnNotifyData(ENotifyKind, CRMView*) override {}
};

class AdminRaceTest : public consoletest::ConsoleRaceTest<SimulatedRaceTest> {
protected:
    RaceSettings RaceToRun() const override {
        RaceSettings settings = SimulatedRaceTest::RaceToRun();
        settings.competitors = 6;
        return settings;
    }
    void SetUpConsole() override {
        m_look.Initialize();
        RegisterAdminDialogs(m_factory);
        RegisterListDialogs(m_factory);
    }
    void CloseWindows() override {
        m_timers.clear();
        m_page.reset();
        m_launcher.reset();
    }

    void PlayAndStopRace() {
        ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
        ASSERT_NO_FATAL_FAILURE(PrepareRace());
        LapWatcher laps;
        CRMLapView* lapView = nullptr;
        ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
        ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, m_race.crossings.size()));
        PumpUntil([&] { return PassingRows(lapView) == m_race.crossings.size(); },
                  "the race was not counted");
        laps.Detach(lapView, 0);
        CRun* run = FindRun("Final");
        Results().RunGetModify(run)->SetFlags(static_cast<WORD>(run->GetFlags() & ~kRunFlagRunning));
        Results().Synchronize();
        PumpUntil(
            [&] {
                const WORD flags = FindRun("Final")->GetFlags();
                return (flags & kRunFlagRunning) == 0 && (flags & kRunFlagHasData) != 0;
            },
            "the run did not stop");
    }

    void OpenPage() {
        m_launcher = std::make_unique<CLauncher>(nullptr, &m_factory, &m_prompter);
        m_launcher->Initialize(SConsoleServices{.client = &Results(), .look = &m_look});
        m_page = std::make_unique<CAdministratorPage>();
        m_page->resize(1100, 520);
        m_page->GetResultDialog()->SetPrompter(&m_prompter);
        m_page->Initialize(
            nullptr, SConsoleServices{.client = &Results(), .look = &m_look, .launcher = m_launcher.get()});
        m_page->OnConnectResultManager();
        m_page->show();
    }

    // Runs `act` on the first modal window of type T once it shows.
    template <class T>
    void WhenShown(std::function<void(T&)> act) {
        m_timers.push_back(std::make_unique<QTimer>());
        QTimer* timer = m_timers.back().get();
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            auto* shown = qobject_cast<T*>(QApplication::activeModalWidget());
            if (shown == nullptr)
                return;
            timer->stop();
            act(*shown);
        });
        timer->start();
    }

    // Acts as the user-interface thread while a modal window is open (inside a `WhenShown` action).
    bool Wait(const std::function<bool()>& done) {
        bool finished = false;
        PumpUntil(
            [&] {
                QCoreApplication::processEvents();
                finished = done();
                return finished;
            },
            "a modal window did not get what it waits for");
        return finished;
    }

    INT64 ViewTotal(CRMView* view, DWORD id) {
        const CRMViewRow* row = view->RowFind(id);
        const CRMCell* cell = row != nullptr ? view->CellFind(row, "lgHeader_TotalTm") : nullptr;
        return cell != nullptr ? cell->GetTime() : QRVTIME_NONE;
    }

    CQRVInterface m_look;
    liststest::AnsweringPrompter m_prompter;
    CDialogFactory m_factory;
    std::unique_ptr<CLauncher> m_launcher;
    std::unique_ptr<CAdministratorPage> m_page;
    std::vector<std::unique_ptr<QTimer>> m_timers;
};

TEST_F(AdminRaceTest, APenaltyOnTheRacedRunReachesTheServerAndIsListedAndDeleted) {
    ASSERT_NO_FATAL_FAILURE(PlayAndStopRace());
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    CResultDialog* dialog = m_page->GetResultDialog();
    EXPECT_FALSE(dialog->IsTaskEnabled(ResultSelection::kPenalties));
    EXPECT_FALSE(dialog->IsTaskEnabled(ResultSelection::kNewMergeEasy));
    EXPECT_TRUE(dialog->IsTaskEnabled(ResultSelection::kNewMerge));

    // The event chosen, the run picked in the tree: the run's results with its heading and best lap.
    m_page->SetTrackandEvent(Results().EventFind(m_eventId));
    EXPECT_TRUE(dialog->IsTaskEnabled(ResultSelection::kNewMergeEasy));
    PumpUntil([&] { return dialog->GetTree()->GetTreeItem(m_runId).isValid(); },
              "the tree does not list the run");
    EXPECT_FALSE(dialog->IsTaskEnabled(ResultSelection::kPrint));
    // Clicked as the operator clicks it.
    CEventTreeCtrl* tree = dialog->GetTree();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    tree->scrollTo(tree->GetTreeItem(m_runId));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualRect(tree->GetTreeItem(m_runId)).center());
    PumpUntil([&] { return dialog->GetSelection() == m_runId; },
              "clicking the run in the tree did not show it");
    EXPECT_TRUE(dialog->IsTaskEnabled(ResultSelection::kPrint));
    EXPECT_EQ(dialog->GetHeading().toStdString(), "Results of Simulated Meeting - Final");
    EXPECT_TRUE(dialog->IsTaskEnabled(ResultSelection::kPenalties));
    EXPECT_FALSE(dialog->IsTaskEnabled(ResultSelection::kCalculateMerge));
    CRunResultListCtrl* list = dialog->GetRunList();
    PumpUntil([&] { return list->GetItemCount() == static_cast<int>(m_race.competitors.size()); },
              "the run's results are not listed");
    PumpUntil([&] { return dialog->GetInformation().contains("Best: "); }, "no best lap under the results");
    // Choosing the same run again reconnects nothing.
    CRMView* shownView = list->GetView();
    dialog->ConnectRun(m_runId);
    EXPECT_EQ(list->GetView(), shownView);
    consoletest::SaveShot(*m_page, "administrator-page.png");

    // +5 s for the winner in the correction dialog, through the launcher as the run list does it.
    const DWORD winner = list->RowGetID(0);
    const INT64 before = ViewTotal(list->GetView(), winner);
    ASSERT_NE(before, QRVTIME_NONE);
    std::string line;
    INT64 shownCorrected = 0;
    WhenShown<CPenaltyDialog>([&](CPenaltyDialog& penalty) {
        if (!Wait([&] { return penalty.GetShownID() == winner; }))
            return penalty.OnCancel();
        line = penalty.GetCompetitorLine()->text().toStdString();
        shownCorrected = penalty.GetTotalCorrected()->GetTime();
        EXPECT_TRUE(penalty.GetPositionCheck()->isEnabled()) << "a finished run takes a position";
        EXPECT_FALSE(penalty.GetNextButton()->isVisible()) << "one competitor queued";
        penalty.GetTotalCorrected()->SetTime(shownCorrected + kFiveSeconds);
        penalty.UpdateInformation();
        EXPECT_EQ(penalty.GetTotalText()->text().toStdString(), "(+0:00:05.000)");
        EXPECT_EQ(penalty.GetLapsText()->text().toStdString(), "No Correction");
        penalty.GetComment()->setText(QStringLiteral("Jump start"));
        consoletest::SaveShot(penalty, "penalty-dialog.png");
        consoletest::ExpectNothingClipped(penalty);
        penalty.OnOK();
    });
    adminlaunch::EditPenalty(*m_launcher, m_runId, winner, adminlaunch::EShow::kShow);
    EXPECT_EQ(shownCorrected, before);
    EXPECT_NE(line.find("Correct Results for"), std::string::npos) << line;
    PumpUntil(
        [&] { return Results().CompetitorFind(m_runId, winner)->GetTotalTimeCorrection() == kFiveSeconds; },
        "the correction did not come back");
    PumpUntil([&] { return ViewTotal(list->GetView(), winner) == before + kFiveSeconds; },
              "the server's results view does not add the 5 s");
    EXPECT_EQ(Results().CompetitorFind(m_runId, winner)->GetComment(), "Jump start");

    // Opened again, the dialog shows the time without and with the penalty.
    INT64 uncorrected = 0;
    WhenShown<CPenaltyDialog>([&](CPenaltyDialog& penalty) {
        const bool ok = Wait([&] { return penalty.GetShownID() == winner; });
        EXPECT_TRUE(ok);
        uncorrected = penalty.GetTotalUncorrected()->GetTime();
        penalty.OnCancel();
    });
    adminlaunch::EditPenalty(*m_launcher, m_runId, winner, adminlaunch::EShow::kShow);
    EXPECT_EQ(uncorrected, before);

    // The overview lists the winner alone, with the signed correction; delete keeps the comment.
    std::vector<std::string> row;
    std::vector<std::string> offered;
    bool deleted = false;
    WhenShown<CPenaltiesDialog>([&](CPenaltiesDialog& overview) {
        QStandardItemModel* model = overview.GetModel();
        if (!Wait([&] { return model->rowCount() == 1; }))
            return overview.reject();
        for (int column = 0; column < model->columnCount(); ++column)
            row.push_back(model->item(0, column)->text().toStdString());
        for (const PenaltyModel::Car& car : overview.GetAddCars())
            offered.push_back(car.number);
        consoletest::SaveShot(overview, "penalties-dialog.png");
        overview.GetList()->selectionModel()->select(model->index(0, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        overview.OnCommand(PenaltiesCommand::kDelete);
        deleted = Wait([&] { return model->rowCount() == 0; });
        overview.reject();
    });
    adminlaunch::ShowPenalties(*m_launcher, m_runId);
    ASSERT_EQ(row.size(), 8u);
    EXPECT_EQ(row[4], "+0:00:05.000");
    EXPECT_EQ(row[3], "No Correction");
    EXPECT_EQ(row[7], "Jump start");
    EXPECT_EQ(offered.size(), m_race.competitors.size());
    EXPECT_TRUE(
        std::is_sorted(offered.begin(), offered.end(), [](const std::string& a, const std::string& b) {
            return PenaltyModel::NumberKey(a) < PenaltyModel::NumberKey(b);
        }));
    EXPECT_TRUE(deleted) << "the deleted correction stayed listed";
    PumpUntil([&] { return ViewTotal(list->GetView(), winner) == before; }, "the server kept the 5 s");
    EXPECT_EQ(Results().CompetitorFind(m_runId, winner)->GetComment(), "Jump start");
}

// The timing server in the shipped German, as the operator chose it, and the console with it.
class AdminGermanRaceTest : public AdminRaceTest {
protected:
    std::string DecoderUDPLines() const override {
        return AdminRaceTest::DecoderUDPLines() + "[System]\r\nLanguage=7\r\n";
    }
    void SetUp() override {
        std::filesystem::create_directories(Home() / "Languages");
        std::filesystem::copy_file(platform::GetExecutableFolder() / "Languages" / "Deutsch.lang",
                                   Home() / "Languages" / "Deutsch.lang",
                                   std::filesystem::copy_options::overwrite_existing);
        AdminRaceTest::SetUp();
    }
};

// In German the task panel beside the tree is as wide as its longest task, so no task ends in
// "…" ("Neue Zusammenfassung (erweitert)", "Zusammenfassung berechnen").
TEST_F(AdminGermanRaceTest, TheTaskPanelShowsEveryTaskWhole) {
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    ASSERT_EQ(CProgramContext::Translate("lgButton_New_Merge_Advanced"), "Neue Zusammenfassung (erweitert)")
        << "the console follows its server";
    const CQRVTasksControl* tasks = m_page->GetResultDialog()->GetTasks();
    EXPECT_GE(tasks->width(), tasks->GetWholeWidth());
    consoletest::SaveShot(*m_page, "administrator-page-de.png");
}

TEST_F(AdminRaceTest, TheCorrectionDialogWalksItsQueueAndStoresOnlyWhatItShows) {
    ASSERT_NO_FATAL_FAILURE(PlayAndStopRace());
    CRMView* results = Results().CreateView("lgView_Results", 0, CParameters("UniqueID", m_runId), 0);
    ViewWatcher watcher;
    watcher.Attach(results);
    PumpUntil([&] { return results->GetRows().size() == m_race.competitors.size(); }, "no results");
    std::vector<DWORD> ids;
    for (const CRMViewRow* row : results->GetRows())
        ids.push_back(row->GetRowID());

    CPenaltyDialog penalty;
    penalty.Initialize(&Results(), &m_look);
    // A competitor that is not in the run heads the queue: nothing is shown, nothing can be stored.
    for (DWORD id : {DWORD(0x0FFFFFFF), ids[0], ids[1], ids[1], ids[2]})
        penalty.AddCompetitor(id);
    EXPECT_EQ(penalty.GetQueue().Size(), 4u);
    penalty.Connect(m_runId);
    penalty.show();
    PumpUntil([&] { return penalty.GetQueue().Size() == 4u && results->GetColumns().size() > 0; }, "");
    EXPECT_FALSE(penalty.GetOKButton()->isEnabled());
    EXPECT_FALSE(penalty.GetNextButton()->isEnabled());
    penalty.OnOK();
    EXPECT_EQ(penalty.GetQueue().Size(), 4u) << "OK without a shown competitor stored nothing";

    // From a fresh queue: Next is the default while more than one waits.
    penalty.OnCancel();
    EXPECT_TRUE(penalty.GetQueue().IsEmpty());
    for (DWORD id : {ids[0], ids[1], ids[2]})
        penalty.AddCompetitor(id);
    penalty.Connect(m_runId);
    penalty.show();
    PumpUntil([&] { return penalty.GetShownID() == ids[0]; }, "the first competitor is not shown");
    EXPECT_TRUE(penalty.GetNextButton()->isDefault());
    // One lap less for the first; the server's answer comes back.
    const int laps = penalty.GetLapsCorrected()->value();
    // A full refresh of the rows resets an edit; a changed row does not.
    penalty.GetLapsCorrected()->setValue(laps + 3);
    penalty.OnNotifyData(ENotifyKind::Modify, penalty.GetView());
    EXPECT_EQ(penalty.GetLapsCorrected()->value(), laps + 3);
    penalty.OnNotifyData(ENotifyKind::All, penalty.GetView());
    EXPECT_EQ(penalty.GetLapsCorrected()->value(), laps);
    penalty.GetLapsCorrected()->setValue(laps - 1);
    EXPECT_EQ(penalty.GetLapsText()->text().toStdString(), "(-1)");
    penalty.OnNextButton();
    PumpUntil([&] { return Results().CompetitorFind(m_runId, ids[0])->GetLapsCorrection() == -1; },
              "the laps correction did not come back");
    PumpUntil([&] { return penalty.GetShownID() == ids[1]; }, "the second competitor is not shown");
    EXPECT_TRUE(penalty.GetNextButton()->isDefault());
    penalty.GetPointsCorrected()->setText(QStringLiteral("1.5"));
    EXPECT_EQ(penalty.GetPointsText()->text().toStdString(), "(+1.5)");
    penalty.OnNextButton();
    PumpUntil([&] { return penalty.GetShownID() == ids[2]; }, "the third competitor is not shown");
    EXPECT_FALSE(penalty.GetNextButton()->isVisible());
    EXPECT_TRUE(penalty.GetOKButton()->isDefault());
    // Nothing edited: OK stores no correction for the third.
    penalty.OnOK();
    EXPECT_TRUE(penalty.GetQueue().IsEmpty());
    PumpUntil([&] { return Results().CompetitorFind(m_runId, ids[1])->GetPointsCorrection() == 1.5; },
              "the points correction did not come back");
    EXPECT_FALSE(PenaltyModel::HasPenalty(PenaltyModel::Of(*Results().CompetitorFind(m_runId, ids[2]))));
    watcher.Detach(results, 1);
}

TEST_F(AdminRaceTest, TypedPointsAndAWholeTypedTimeAreStoredAsTyped) {
    ASSERT_NO_FATAL_FAILURE(PlayAndStopRace());
    CRMView* results = Results().CreateView("lgView_Results", 0, CParameters("UniqueID", m_runId), 0);
    ViewWatcher watcher;
    watcher.Attach(results);
    PumpUntil([&] { return results->GetRows().size() == m_race.competitors.size(); }, "no results");
    const DWORD id = results->GetRows().front()->GetRowID();
    CPenaltyDialog penalty;
    penalty.Initialize(&Results(), &m_look);
    auto open = [&] {
        penalty.AddCompetitor(id);
        penalty.Connect(m_runId);
        penalty.show();
        PumpUntil([&] { return penalty.GetShownID() == id; }, "the competitor is not shown");
    };
    auto competitor = [&] { return Results().CompetitorFind(m_runId, id); };

    // Points longer than six characters, and a whole total time typed from its first field.
    open();
    const INT64 total = penalty.GetTotalCorrected()->GetTime();
    penalty.GetPointsCorrected()->selectAll();
    QTest::keyClicks(penalty.GetPointsCorrected(), "100.333");
    EXPECT_EQ(penalty.GetPointsCorrected()->text().toStdString(), "100.333");
    EXPECT_EQ(penalty.GetPointsText()->text().toStdString(), "(+100.333)");
    penalty.GetTotalCorrected()->SelectField(0);
    QTest::keyClicks(penalty.GetTotalCorrected(), "1:08:03.450");
    EXPECT_EQ(penalty.GetTotalCorrected()->GetTime(), INT64{4083450} * 1000);
    // Then the minutes clicked and typed anew: both digits are their value.
    controlstest::TypeIntoField(*penalty.GetTotalCorrected(), 1, "27");
    const INT64 typed = INT64{5223450} * 1000;
    EXPECT_EQ(penalty.GetTotalCorrected()->GetTime(), typed);
    EXPECT_EQ(penalty.GetTotalText()->text().toStdString(),
              (typed > total ? "(+" : "(-") +
                  TimeToString(typed > total ? typed - total : total - typed, false, 3) + ")");
    consoletest::SaveShot(penalty, "penalty-dialog-typed.png");
    consoletest::ExpectNothingClipped(penalty);
    penalty.OnOK();
    PumpUntil([&] { return competitor()->GetTotalTimeCorrection() == typed - total; },
              "the typed time did not come back");
    EXPECT_EQ(competitor()->GetPointsCorrection(), 100.333);

    // Opened again and left with OK, the points untouched, the corrections stay as they are, also
    // one with more digits than a points text shows. Each store carries its own comment, so that
    // its copy is known to be back.
    struct Case {
        const char* typed;
        double stored;
    };
    int store = 0;
    for (const Case& row : {Case{"", 100.333}, Case{"1234.5678", 1234.5678}, Case{"", 1234.5678}}) {
        SCOPED_TRACE(row.typed);
        open();
        if (*row.typed != '\0') {
            penalty.GetPointsCorrected()->selectAll();
            QTest::keyClicks(penalty.GetPointsCorrected(), row.typed);
        }
        const std::string comment = "store " + std::to_string(++store);
        penalty.GetComment()->setText(QString::fromStdString(comment));
        penalty.OnOK();
        PumpUntil([&] { return competitor()->GetComment() == comment; }, "the copy did not come back");
        EXPECT_EQ(competitor()->GetPointsCorrection(), row.stored);
        EXPECT_EQ(competitor()->GetTotalTimeCorrection(), typed - total);
    }
    watcher.Detach(results, 1);
}

// A German operator over a raced total: the milliseconds field last selected, Ctrl+A and the
// whole time typed with a comma (or a point) replace the whole time, and points take his comma;
// the server keeps exactly the corrections the dialog showed.
TEST_F(AdminRaceTest, AWholeTimeAndPointsTypedWithACommaAreTheCorrectionsStored) {
    CommaDesktop desktop;
    ASSERT_NO_FATAL_FAILURE(PlayAndStopRace());
    CRMView* results = Results().CreateView("lgView_Results", 0, CParameters("UniqueID", m_runId), 0);
    ViewWatcher watcher;
    watcher.Attach(results);
    PumpUntil([&] { return results->GetRows().size() == m_race.competitors.size(); }, "no results");
    const DWORD id = results->GetRows().back()->GetRowID();
    auto competitor = [&] { return Results().CompetitorFind(m_runId, id); };
    int store = 0;
    for (const char separator : {',', '.'}) {
        SCOPED_TRACE(separator);
        CPenaltyDialog penalty;
        penalty.Initialize(&Results(), &m_look);
        penalty.AddCompetitor(id);
        penalty.Connect(m_runId);
        penalty.show();
        PumpUntil([&] { return penalty.GetShownID() == id; }, "the competitor is not shown");
        const INT64 total = penalty.GetTotalUncorrected()->GetTime();
        const INT64 wanted = total + 2'500'000 + 500'000 * store;
        std::string typed = TimeToString(wanted, false, 3);
        typed[typed.find('.')] = separator;
        if (typed.size() < 12)
            typed = "0" + typed;  // "0:00:42,048" as "00:00:42,048"
        CQRVTimeCtrl* time = penalty.GetTotalCorrected();
        time->setFocus();
        time->SelectField(3);
        QTest::keyClick(time, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(time, QString::fromStdString(typed));
        EXPECT_EQ(time->GetTime(), wanted) << typed;
        const double pointsBefore = penalty.GetPointsUncorrected()->text().toDouble();
        penalty.GetPointsCorrected()->selectAll();
        QTest::keyClicks(penalty.GetPointsCorrected(), separator == ',' ? "2,75" : "3.25");
        const std::string comment = "comma " + std::to_string(++store);
        penalty.GetComment()->setText(QString::fromStdString(comment));
        if (separator == ',')
            consoletest::SaveShot(penalty, "penalty-dialog-comma.png");
        penalty.OnOK();
        PumpUntil([&] { return competitor()->GetComment() == comment; }, "the correction did not come back");
        EXPECT_EQ(competitor()->GetTotalTimeCorrection(), wanted - total);
        EXPECT_DOUBLE_EQ(competitor()->GetPointsCorrection(),
                         (separator == ',' ? 2.75 : 3.25) - pointsBefore);
    }
    watcher.Detach(results, 1);
}

TEST_F(AdminRaceTest, AMergeIsShownWithItsSourcesAndCalculatedAndCleared) {
    ASSERT_NO_FATAL_FAILURE(PlayAndStopRace());
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    CResultDialog* dialog = m_page->GetResultDialog();
    m_page->SetTrackandEvent(Results().EventFind(m_eventId));
    {
        CMergeInfo info;
        info.Initialize(&Results());
        info.SetEventID(QRV_NO_ID, m_eventId);
        info.SetName("Overall");
        info.SetSortType(CMergeInfo::kSortRace);
        ASSERT_NE(info.AddMergeItem(m_runId), nullptr);
        info.CreateMerge(true);
    }
    auto findMerge = [&]() -> CMerge* {
        for (CMerge* merge = Results().MergeGetHead(); merge != nullptr; merge = Results().MergeGetNext())
            if (merge->GetName() == "Overall")
                return merge;
        return nullptr;
    };
    // The first merge added after start is selected by itself.
    PumpUntil([&] { return findMerge() != nullptr && dialog->GetSelection() == findMerge()->GetID(); },
              "the new merge was not selected");
    const DWORD mergeId = findMerge()->GetID();
    EXPECT_EQ(dialog->GetHeading().toStdString(), "Merged Results of Simulated Meeting - Overall");
    // The sources follow the merge's changes as the server reports them.
    PumpUntil(
        [&] { return dialog->GetInformation().toStdString() == "\r\n R1.\tFinal - Simulated Meeting\r\n"; },
        "the merge's sources are not listed");
    EXPECT_TRUE(dialog->IsTaskEnabled(ResultSelection::kCalculateMerge));
    EXPECT_FALSE(dialog->IsTaskEnabled(ResultSelection::kPenalties));
    PumpUntil([&] { return CMergePositionModel::IsCalculated(findMerge()->GetFlags()); }, "not calculated");
    PumpUntil([&] { return dialog->IsTaskEnabled(ResultSelection::kStartingGrid); },
              "a calculated merge offers no starting grid");
    PumpUntil(
        [&] { return dialog->GetMergeList()->GetItemCount() == static_cast<int>(m_race.competitors.size()); },
        "the merge's results are not listed");
    consoletest::SaveShot(*m_page, "administrator-page-merge.png");

    // Calculated: asks first, No stops.
    m_prompter.yes = {false};
    dialog->OnCommand(ResultSelection::kCalculateMerge);
    ASSERT_EQ(m_prompter.asked.size(), 1u);
    EXPECT_NE(m_prompter.asked[0].find("Recalculate"), std::string::npos) << m_prompter.asked[0];
    // Clearing asks, and the server's merge comes back neither requested nor calculated.
    m_prompter.yes = {true};
    dialog->OnCommand(ResultSelection::kClearMerge);
    PumpUntil([&] { return (findMerge()->GetFlags() & (kMergeFlagCalculate | kMergeFlagEditorClears)) == 0; },
              "the merge was not cleared");
    PumpUntil([&] { return !dialog->IsTaskEnabled(ResultSelection::kStartingGrid); }, "the grid item stayed");
    // Not calculated: calculating asks nothing and requests it.
    m_prompter.asked.clear();
    dialog->OnCommand(ResultSelection::kCalculateMerge);
    EXPECT_TRUE(m_prompter.asked.empty());
    PumpUntil([&] { return CMergePositionModel::IsCalculated(findMerge()->GetFlags()); },
              "not calculated again");

    // Removed on the server: back to nothing selected.
    CModifyMerge* gone = Results().MergeGetModify(findMerge());
    ASSERT_NE(gone, nullptr);
    gone->SetFlags(static_cast<BYTE>(gone->GetFlags() | kMergeFlagDeleted));
    Results().Synchronize();
    PumpUntil([&] { return dialog->GetSelection() == ResultSelection::kNoSelection; },
              "the merge stayed shown");
    EXPECT_EQ(dialog->GetHeading().toStdString(), "Select a Run or Merge");
    EXPECT_FALSE(dialog->IsTaskEnabled(ResultSelection::kClearMerge));
    EXPECT_NE(mergeId, QRV_NO_ID);
}

}  // namespace adminrace_test
