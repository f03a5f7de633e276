// End to end: the timing page's side windows over the real timing server with a simulated P3
// decoder (the simrace fixture); this process is the console, its timing page built as the
// program builds it (InstallTimingSideDialogs) over the console module's clients. The decoder
// bar shows the decoder in green; passings the server missed are offered in the restore dialog,
// refused without a run being timed and restored into the run once it is; the automatic
// print-outs follow the leader's laps of the race and print, through the console's print preview,
// the server's report template into a PDF.
//
// TARVEX_SHOTS=DIR saves the page, the bar and the dialogs (run under Xvfb with QT_QPA_PLATFORM=xcb
// to see them as a screen shows them).
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolTip>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "common/ProgramContext.h"
#include "common/TarvexPackage.h"
#include "console/decoders/DecodersLaunch.h"
#include "console/launch/LauncherServices.h"
#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/PrintJob.h"
#include "console/print/output/PrintFlow.h"
#include "console/print/output/PrintPreview.h"
#include "console/shell/TarvexPage.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/timing/OperatorPage.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/sides/DecoderInfoDialog.h"
#include "console/timing/sides/HourlyPrintDialog.h"
#include "console/timing/sides/PrintOutPrinter.h"
#include "console/timing/sides/RestoreDialog.h"
#include "console/timing/sides/TimingSideDialogs.h"
#include "controls/Profile.h"
#include "controls/QRVButton.h"
#include "controls/QRVHistogramCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "platform/Path.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace sidedialogsrace_test {

using namespace simrace;

class NoSelection : public CSelectionCallback {
public:
    void SelectEvent(CBaseEvent*) override {}
    void SelectRun(CBaseRun*) override {}
};

// Where the print-outs go: every request kept.
class RecordingPrinter : public CPrintOutPrinter {
public:
    struct Request {
        CPrintJob job;
        bool preview;
    };
    void Print(const CPrintJob& job, bool preview) override { requests.push_back({job, preview}); }
    std::vector<int> LeadLaps(bool preview) const {
        std::vector<int> laps;
        for (const Request& request : requests)
            if (request.preview == preview)
                laps.push_back(static_cast<int>(request.job.parameters.GetValue("LeadLap")));
        return laps;
    }
    std::vector<Request> requests;
};

// The computer's printers: one default printer, and the print dialog cancelled.
class OnePrinter : public CPrinterAccess {
public:
    bool GetDefaultPrinter(SPrinterSettings& settings, SPrinterMetrics&) override {
        settings.printer = "Race Office";
        settings.paperCode = 9;
        settings.output = output;
        return true;
    }
    // A PDF file in place of the printer, when set.
    std::string output;
    std::optional<SPrinterSettings> RunPrintDialog(const SPrinterSettings*, QWidget*) override {
        return std::nullopt;
    }
};

class SideDialogsRaceTest : public consoletest::ConsoleRaceTest<SimulatedRaceTest> {
protected:
    RaceSettings RaceToRun() const override {
        RaceSettings settings;
        settings.competitors = 4;
        settings.laps = 12;
        return settings;
    }
    void CloseWindows() override { m_page.reset(); }

    // The timing page as the program makes it, connected; the print-outs go to the recording
    // printer, or, with a print preview, where the program sends them.
    void OpenPage(CPrintPreview* preview = nullptr, CLauncher* launcher = nullptr) {
        m_look.Initialize();
        m_page = std::make_unique<COperatorPage>();
        m_page->SetPrompter(&m_prompter);
        InstallTimingSideDialogs(*m_page, preview != nullptr ? nullptr : &m_printer);
        m_page->resize(1280, 800);
        m_preview.Initialize(&Results(), &m_look);
        m_preview.SetPrompter(&m_printPrompter);
        m_page->Initialize(&m_selection, SConsoleServices{.client = &Results(),
                                                          .decoderClient = &Decoders(),
                                                          .datafeed = &Datafeed(),
                                                          .look = &m_look,
                                                          .launcher = launcher,
                                                          .preview = preview});
        m_page->show();
        m_page->OnConnectResultManager();
        m_page->OnAllData();
    }
    // SIGKILL with the page closed: nothing of the server's stop runs, and the decoder races on.
    void KillServer() {
        m_page.reset();
        m_console.Stop();
        ASSERT_EQ(::kill(m_server->GetPid(), SIGKILL), 0);
        m_server->Stop(std::chrono::seconds(10));
        ASSERT_TRUE(m_decoder->WaitUntil([](const StationState& state) { return !state.connected; }));
    }
    // The run's green flag at `time` of the decoders' clock, until the lap view shows it.
    void GiveGreenFlag(CRMLapView* lapView, QRVTIME time) {
        CRMModifyLapViewRow* green = Results().LapViewRowGetNew(m_runId);
        ASSERT_NE(green, nullptr);
        green->SetFlagPassing();
        green->SetFlagState(1, 0);
        green->SetPassingTime(OnServerClock(time));
        Results().Synchronize();
        PumpUntil([&] { return FlagRows(lapView) == 1; }, "the green flag was not given");
    }
    // The screen as the operator sees it (under Xvfb with a window manager, QT_QPA_PLATFORM=xcb).
    static void SaveScreen(const std::string& file) {
        if (const char* folder = std::getenv("TARVEX_SHOTS"))
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(
                    QString::fromStdString((std::filesystem::path(folder) / file).string()));
    }
    CDecoderInfoDialog* Bar() const {
        return m_page->GetTimingDialog()->GetDecoderHolder()->findChild<CDecoderInfoDialog*>();
    }
    // Before the run: four crossings, the middle two missed (the decoder numbers them 1 to 4 of
    // its numbering) and offered; then the run begins after them with its green flag.
    void OfferAGapThenStartTheRun(LapWatcher& laps, CRestoreDialog** restore, CRMLapView** lapView) {
        PassWithGap(0, 4);
        *restore = Restore();
        ASSERT_NE(*restore, nullptr);
        CRestoreDialog* dialog = *restore;
        PumpUntil([&] { return dialog->isVisible() && dialog->GetRows().GetCount() == 2; },
                  "the missed crossings were not offered");
        ASSERT_NO_FATAL_FAILURE(PrepareRace());
        ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, lapView));
        ASSERT_NO_FATAL_FAILURE(GiveGreenFlag(*lapView, m_race.crossings[3].time + kSecond));
    }
    CRestoreDialog* Restore() const {
        return dynamic_cast<CRestoreDialog*>(m_page->GetSideDialog(COperatorPage::kRestore));
    }
    CHourlyPrintDialog* PrintOuts() const {
        return dynamic_cast<CHourlyPrintDialog*>(m_page->GetSideDialog(COperatorPage::kPrintOuts));
    }

    CQRVInterface m_look;
    NoSelection m_selection;
    consoletest::ScriptedPrompter m_prompter;
    RecordingPrinter m_printer;
    OnePrinter m_printers;
    CPrintPreview m_preview;
    templatetest::CRecordingPrompter m_printPrompter;
    CDialogFactory m_factory;
    std::unique_ptr<CLauncher> m_launcher;
    std::unique_ptr<COperatorPage> m_page;
};

TEST_F(SideDialogsRaceTest, TheDecoderBarShowsTheSimulatedDecoderInGreenDuringTheRace) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    CDecoderInfoDialog* bar = Bar();
    ASSERT_NE(bar, nullptr);
    PumpUntil([&] { return bar->GetState().IsConnectedMark(); },
              "the bar did not show the decoder connected");
    EXPECT_EQ(bar->GetState().GetShownRecordID(), DecoderOnServer());
    const CDMDecoder* decoder = Decoders().DecoderFind(DecoderOnServer());
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(bar->GetNameField()->text().toStdString(), decoder->GetName());
    EXPECT_EQ(bar->GetNameField()->palette().color(QPalette::Window), QColor(0, 128, 0));
    EXPECT_TRUE(bar->GetNameField()->isVisible());
    EXPECT_FALSE(bar->GetRestoreButton()->isVisible()) << "nothing to restore";

    // The decoder's status reports reach the noise graph.
    for (int i = 0; i < 40; ++i)
        m_decoder->SendStatus();
    PumpUntil([&] { return bar->GetNoiseText()->text() == QStringLiteral("12"); },
              "the noise did not arrive");

    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    m_page->SelectRunningRun();
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, m_race.crossings.size() / 2));
    PumpUntil([&] { return PassingRows(lapView) == m_race.crossings.size() / 2; },
              "the passings did not come");
    EXPECT_TRUE(bar->GetState().IsConnectedMark());
    consoletest::SaveShot(*m_page, "timing-page-decoder-bar.png");
    consoletest::SaveShot(*bar, "decoder-bar.png");
    laps.Detach(lapView, 1);
}

// The race goes on while the server's data folder refuses writes: the bar on the timing page says
// that changes and passings wait for the disk, in place of the decoder's name on red, and once the
// disk works, that everything is on it, on green, until the decoder shows again.
class DiskRefusingPageTest : public SideDialogsRaceTest {
protected:
    const char* ServerProgram() const override { return TARVEX_SERVER_REFUSING_DISK; }
    void SetUp() override {
        m_refusal = std::make_unique<DiskRefusal>(Home(), m_folder.Path() / "refuse");
        ASSERT_NO_FATAL_FAILURE(SideDialogsRaceTest::SetUp());
    }
    void TearDown() override {
        SideDialogsRaceTest::TearDown();
        m_refusal.reset();
    }
    std::unique_ptr<DiskRefusal> m_refusal;
};

TEST_F(DiskRefusingPageTest, TheTimingPageSaysThatPassingsWaitForTheDiskAndWhenTheyAreOnIt) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    CDecoderInfoDialog* bar = Bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    m_page->SelectRunningRun();
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    const size_t third = m_race.crossings.size() / 3;
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, third));
    PumpUntil([&] { return PassingRows(lapView) == third; }, "the passings did not come");

    m_refusal->Refuse("pwrite", ENOSPC);
    ASSERT_NO_FATAL_FAILURE(Play(third, 2 * third));
    PumpUntil([&] { return bar->GetState().GetDiskNote() == CDecoderBarState::DiskNote::Waiting; },
              "the page did not say that passings wait for the disk");
    EXPECT_EQ(PassingRows(lapView), third) << "a passing not on the disk was shown";
    EXPECT_TRUE(bar->GetNameField()->text().endsWith(QStringLiteral(" passings wait for disk")))
        << bar->GetNameField()->text().toStdString();
    EXPECT_EQ(bar->GetNameField()->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_NE(bar->GetNameField()->toolTip().indexOf(QStringLiteral("changes and passings wait")), -1);
    consoletest::SaveShot(*m_page, "timing-page-disk-waiting.png");
    consoletest::SaveShot(*bar, "decoder-bar-disk-waiting.png");

    m_refusal->TakeWrites();
    PumpUntil([&] { return PassingRows(lapView) == 2 * third; }, "the held passings were not shown");
    PumpUntil([&] { return bar->GetState().GetDiskNote() == CDecoderBarState::DiskNote::Stored; },
              "the page did not say that everything is on the disk");
    EXPECT_EQ(bar->GetNameField()->text(), QStringLiteral("Everything is on the disk"));
    EXPECT_EQ(bar->GetNameField()->palette().color(QPalette::Window), QColor(0, 128, 0));
    consoletest::SaveShot(*m_page, "timing-page-disk-stored.png");
    consoletest::SaveShot(*bar, "decoder-bar-disk-stored.png");
    laps.Detach(lapView, 1);
}

// Stands in for the decoder connection wizard: counts its runs.
class CountedWizard : public CLaunchedDialog {
public:
    explicit CountedWizard(int& runs) : m_runs(runs) {}
    int DoModal(const CLaunchRequest&, CParameters&) override {
        ++m_runs;
        return kIDCANCEL;
    }

private:
    int& m_runs;
};

TEST_F(SideDialogsRaceTest, TheBarNamesItsWizardAndADoubleClickAnywhereOnItOpensIt) {
    int wizardRuns = 0;
    m_factory.Register(decoderslaunch::kConnectDecoder,
                       [&] { return std::make_unique<CountedWizard>(wizardRuns); });
    m_launcher = std::make_unique<CLauncher>(nullptr, &m_factory, &m_prompter);
    m_launcher->Initialize(SConsoleServices{
        .client = &Results(), .decoderClient = &Decoders(), .datafeed = &Datafeed(), .look = &m_look});
    ASSERT_NO_FATAL_FAILURE(OpenPage(nullptr, m_launcher.get()));
    CDecoderInfoDialog* bar = Bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    // Red with "No Decoder Connected" or green with the simulated decoder's name, whichever it
    // shows by now: the bar's hint and its double click are the same.
    QLabel* name = bar->GetNameField();

    // Where the pointer rests on the bar, the bar names what a double click opens.
    const QPoint middle = name->rect().center();
    QHelpEvent help(QEvent::ToolTip, middle, name->mapToGlobal(middle));
    QCoreApplication::sendEvent(name, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Connect Decoder Wizard"));
    QToolTip::hideText();

    QTest::mouseClick(name, Qt::LeftButton, {}, middle);
    QCoreApplication::processEvents();
    EXPECT_EQ(wizardRuns, 0) << "a single click opens nothing";
    QTest::mouseDClick(name, Qt::LeftButton, {}, middle);
    EXPECT_EQ(wizardRuns, 1);
    QTest::mouseDClick(bar->GetHistogram(), Qt::LeftButton, {}, bar->GetHistogram()->rect().center());
    EXPECT_EQ(wizardRuns, 2) << "anywhere on the bar";
}

// Killed mid-race and started again while the decoder races on: the timing page opened on the
// new server shows the restore dialog by itself with exactly the crossings the server missed,
// each for the run being timed; restoring them gives the results of the race without the kill.
TEST_F(SideDialogsRaceTest, AfterAKillMidRaceThePageOffersExactlyWhatWasMissedAndTheRestoreCompletesTheRace) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    m_page->SelectRunningRun();
    const size_t made = m_race.crossings.size();
    const size_t third = made / 3;
    {
        LapWatcher laps;
        CRMLapView* lapView = nullptr;
        ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
        ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, third));
        PumpUntil([&] { return PassingRows(lapView) == third; }, "the first third was not counted");
        laps.Detach(lapView, 1);
    }
    ASSERT_NO_FATAL_FAILURE(KillServer());
    Play(third, 2 * third);
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    m_page->SelectRunningRun();
    CRestoreDialog* restore = Restore();
    ASSERT_NE(restore, nullptr);
    PumpUntil([&] { return restore->isVisible() && restore->GetRows().GetCount() == third; },
              "the restore dialog did not show itself with the missed crossings");
    std::multiset<std::pair<DWORD, QRVTIME>> offered;
    std::multiset<std::pair<DWORD, QRVTIME>> missed;
    for (size_t i = 0; i < restore->GetRows().GetCount(); ++i) {
        const CRestoreRows::Row& row = restore->GetRows().GetRow(i);
        offered.insert({row.transponder, AsKept(row.timeOfDay)});
        EXPECT_FALSE(row.beforeRun) << "crossing " << i << " goes to no run";
        EXPECT_EQ(restore->GetRows().CellText(row, CRestoreRows::kRun), "Final");
    }
    for (size_t i = third; i < 2 * third; ++i)
        missed.insert({m_race.crossings[i].transponder, OnServerClock(AsKept(m_race.crossings[i].time))});
    EXPECT_EQ(offered, missed) << "exactly the crossings the server missed";
    EXPECT_TRUE(restore->GetStatusLine()->text().contains(QStringLiteral("Final")));
    consoletest::ExpectNothingClipped(*restore);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(restore));
    SaveScreen("restore-dialog-after-kill.png");

    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    restore->GetSelectAllButton()->click();
    restore->GetRestoreButton()->click();
    EXPECT_FALSE(restore->isVisible());
    PumpUntil([&] { return Decoders().GetRestoredPassings().empty(); }, "the passings stayed on offer");
    // The rest of the race live, its flags given as they come; the flags that fell into the
    // outage were never given.
    const QRVTIME restarted = m_race.crossings[2 * third].time;
    while (m_flagsShown < m_race.flags.size() && m_race.flags[m_flagsShown].time < restarted) {
        ++m_flagsShown;
        ++m_flagsNeverGiven;
    }
    ASSERT_LT(m_flagsShown, m_race.flags.size()) << "no flag of the script after the restart";
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 2 * third, made));
    PumpUntil([&] { return PassingRows(lapView) == made; }, "the race was not counted");
    // The finish flag given after the restart is the run's last flag row, in the colour in force.
    const CRMLapViewRow* lastFlag = nullptr;
    for (const CRMLapViewRow* row : lapView->GetRows())
        if (row->GetRowKind() == kFlagRowKind && !row->IsDeleted())
            lastFlag = row;
    ASSERT_NE(lastFlag, nullptr);
    EXPECT_EQ(lastFlag->GetFlagKind(), m_race.flags.back().kind);
    EXPECT_EQ(lastFlag->GetPassingTime(), OnServerClock(m_race.flags.back().time));
    ASSERT_NO_FATAL_FAILURE(ExpectResultsAsScript(made));
    laps.Detach(lapView, 1);
    SaveScreen("timing-page-after-restore.png");
}

// Passings made before the run being timed began (an earlier race's, or ones of no run) are
// offered for no run and never restored into it; what the run missed itself is.
TEST_F(SideDialogsRaceTest, PassingsMadeBeforeTheRunBeganGoToNoRunAndStayOnOffer) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    const std::vector<Crossing>& crossings = m_race.crossings;
    CRestoreDialog* restore = nullptr;
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(OfferAGapThenStartTheRun(laps, &restore, &lapView));
    PumpUntil([&] { return restore->GetRows().GetCount() == 2 && restore->GetRows().GetRow(0).beforeRun; },
              "the offered crossings were not placed before the run");
    EXPECT_EQ(restore->GetRows().CellText(restore->GetRows().GetRow(1), CRestoreRows::kRun), "No run");

    // In the run: two more missed. Restoring everything on offer takes only the run's own.
    PassWithGap(4, 8);
    PumpUntil([&] { return restore->GetRows().GetCount() == 4; },
              "the run's missed crossings were not offered");
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(restore->GetRows().GetRow(i).beforeRun, i < 2) << "row " << i;
    // The run's live crossings (the first and the last of the four) are its only rows so far.
    PumpUntil([&] { return PassingRows(lapView) == 2; }, "the run's live crossings were not counted");
    const size_t before = PassingRows(lapView);
    restore->GetSelectAllButton()->click();
    restore->GetRestoreButton()->click();
    ASSERT_EQ(m_prompter.told.size(), 1u);
    EXPECT_EQ(
        m_prompter.told[0],
        "Restore Passings|2 of the chosen passings were made before the timing of \"Final\" began: they "
        "belong to an earlier run or to none, so they are not put into it and stay on offer.");
    PumpUntil([&] { return PassingRows(lapView) == before + 2; },
              "the run's own crossings were not restored");
    PumpUntil([&] { return Decoders().GetRestoredPassings().size() == 2; }, "the restore was not taken");
    EXPECT_TRUE(restore->isVisible()) << "what stays on offer stays in sight";
    std::set<std::pair<DWORD, QRVTIME>> rows;
    for (const CRMLapViewRow* row : lapView->GetRows())
        if (row->GetRowKind() != kFlagRowKind)
            rows.insert({row->GetTransponder(), row->GetPassingTime()});
    for (size_t i : {1, 2, 5, 6})
        EXPECT_EQ(rows.count({crossings[i].transponder, OnServerClock(AsKept(crossings[i].time))}),
                  i > 4 ? 1u : 0u)
            << "crossing " << i;
    consoletest::SaveShot(*restore, "restore-passings-of-no-run.png");

    // What belongs to no run the operator leaves out for good, once asked; a no keeps it.
    restore->GetSelectAllButton()->click();
    ASSERT_TRUE(restore->GetLeaveOutButton()->isEnabled());
    m_prompter.yes = {false, true};
    restore->GetLeaveOutButton()->click();
    ASSERT_EQ(m_prompter.asked.size(), 1u);
    EXPECT_EQ(m_prompter.asked[0],
              "Restore Passings|Leave the 2 chosen passings out for good? They are never restored and not "
              "offered again.");
    EXPECT_EQ(Decoders().GetRestoredPassings().size(), 2u);
    restore->GetLeaveOutButton()->click();
    EXPECT_FALSE(restore->isVisible()) << "nothing left to offer";
    // The server holds them back no more, and a console that asks is offered nothing.
    constexpr WORD kDecoderManagerType = 3;
    constexpr WORD kRestoredPassingsAll = 0x52;
    PumpUntil(
        [&] {
            const std::vector<BYTE> body = m_console.Ask(
                kWire, kDecoderManagerType, static_cast<DWORD>(m_server->GetPid()), kRestoredPassingsAll, {});
            return body.size() >= 4 && body[0] == 0 && body[1] == 0 && body[2] == 0 && body[3] == 0;
        },
        "the server still offers the passings left out");
    EXPECT_EQ(PassingRows(lapView), before + 2) << "nothing left out came into the run";
    laps.Detach(lapView, 1);
}

// The decoder switched off and on between two gaps: it numbers afresh, so the list holds the same
// passing numbers twice, those of the first numbering made before the run began and going to no
// run, those of the second going to the run. Every column shows its caption and cells whole.
TEST_F(SideDialogsRaceTest, TwoNumberingsOfTheDecoderAreListedApartEachWithItsRun) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    CRestoreDialog* restore = nullptr;
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(OfferAGapThenStartTheRun(laps, &restore, &lapView));
    m_decoder->PowerCycle();
    PassWithGap(4, 8);
    PumpUntil(
        [&] {
            const CRestoreRows& rows = restore->GetRows();
            return rows.GetCount() == 4 && rows.GetRow(0).beforeRun && rows.GetRow(1).beforeRun &&
                   !rows.GetRow(2).beforeRun && !rows.GetRow(3).beforeRun;
        },
        "the second numbering's gap was not offered beside the first, each with its run");

    const CRestoreRows& rows = restore->GetRows();
    std::vector<std::string> numbers;
    std::vector<std::string> runs;
    for (size_t i = 0; i < rows.GetCount(); ++i) {
        numbers.push_back(rows.CellText(rows.GetRow(i), CRestoreRows::kNumber));
        runs.push_back(rows.CellText(rows.GetRow(i), CRestoreRows::kRun));
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"2", "3", "2", "3"}));
    EXPECT_EQ(runs, (std::vector<std::string>{"No run", "No run", "Final", "Final"}));
    EXPECT_EQ(rows.GetRow(0).numbering, rows.GetRow(1).numbering);
    EXPECT_EQ(rows.GetRow(2).numbering, rows.GetRow(3).numbering);
    EXPECT_NE(rows.GetRow(0).numbering, rows.GetRow(2).numbering);

    ASSERT_TRUE(QTest::qWaitForWindowExposed(restore));
    QCoreApplication::processEvents();
    const CQRVListCtrl& list = *restore->GetList();
    const QAbstractItemView& view = list;  // its measure of the shown cells is public there
    for (int column = 0; column < CRestoreRows::kColumnCount; ++column)
        EXPECT_GE(list.header()->sectionSize(column),
                  std::max(view.sizeHintForColumn(column), list.header()->sectionSizeHint(column)))
            << "column " << column << " cuts its caption or a cell";
    EXPECT_LE(list.header()->length(), list.viewport()->width()) << "every column in sight without scrolling";
    consoletest::ExpectNothingClipped(*restore);
    consoletest::SaveShot(*restore, "restore-passings-two-numberings.png");
    SaveScreen("restore-passings-two-numberings-screen.png");
    laps.Detach(lapView, 1);
}

// A run's long name shows whole in the restore list, in English and in the shipped German: the
// other columns take what their captions and cells need, no more, and the window is wide enough
// for them all, so the name is in sight without scrolling in both.
TEST_F(SideDialogsRaceTest, ALongRunNameShowsWholeInTheRestoreListInEnglishAndGerman) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    CRestoreDialog* restore = nullptr;
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(OfferAGapThenStartTheRun(laps, &restore, &lapView));
    const std::string name = "Mittwoch Senior Kart - Final 3";
    Results().RunGetModify(FindRun("Final"))->SetName(name);
    Results().Synchronize();
    m_decoder->PowerCycle();
    PassWithGap(4, 8);
    PumpUntil(
        [&] {
            const CRestoreRows& rows = restore->GetRows();
            return rows.GetCount() == 4 && rows.CellText(rows.GetRow(3), CRestoreRows::kRun) == name;
        },
        "the second gap was not offered for the renamed run");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(restore));

    CPackage* package = CPackage::GetProgramPackage();
    ASSERT_NE(package, nullptr);
    const DWORD english = package->GetCurrentLanguageId();
    const std::filesystem::path languages = CProgramContext::GetProgramFolder() / "Languages";
    std::filesystem::create_directories(languages);
    std::filesystem::copy_file(platform::GetExecutableFolder() / "Languages" / "Deutsch.lang",
                               languages / "Deutsch.lang", std::filesystem::copy_options::overwrite_existing);
    package->LoadLanguages();
    for (const bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        if (german) {
            ASSERT_EQ(package->SwitchLanguage(7), 1) << "the shipped German is beside the program";
        }
        restore->UpdatePassings();
        QCoreApplication::processEvents();
        const CQRVListCtrl& list = *restore->GetList();
        const QAbstractItemView& view = list;  // its measure of the shown cells is public there
        for (int column = 0; column < CRestoreRows::kColumnCount; ++column)
            EXPECT_GE(list.header()->sectionSize(column),
                      std::max(view.sizeHintForColumn(column), list.header()->sectionSizeHint(column)))
                << "column " << column << " cuts its caption or a cell";
        // The German captions of the hits, strength and noise are wider than the English ones:
        // the window grows for them, so that the name is in sight without scrolling in both.
        EXPECT_LE(list.header()->length(), list.viewport()->width()) << "the run's name in sight";
        EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0) << "nothing to scroll to";
        const QRect name = list.visualRect(list.model()->index(3, CRestoreRows::kRun));
        EXPECT_GE(name.width(), view.sizeHintForColumn(CRestoreRows::kRun)) << "the name's cell is whole";
        EXPECT_TRUE(list.viewport()->rect().contains(name)) << "the name's cell is in sight";
        EXPECT_LE(restore->width(), restore->screen()->availableGeometry().width())
            << "the window fits the screen";
        consoletest::ExpectNothingClipped(*restore);
        consoletest::SaveShot(*restore,
                              german ? "restore-passings-long-run-de.png" : "restore-passings-long-run.png");
    }
    package->SwitchLanguage(english);
    laps.Detach(lapView, 1);
}

TEST_F(SideDialogsRaceTest, MissedPassingsAreOfferedRefusedWithoutARunAndRestoredIntoTheRunBeingTimed) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    // Two passings lost on the way: the next one shows the gap, the decoder sends them again and
    // the server offers them; the page shows the restore dialog by itself.
    const std::vector<Crossing>& crossings = m_race.crossings;
    m_decoder->Pass(crossings[0].transponder, crossings[0].time);
    m_decoder->SetMuted(true);
    m_decoder->Pass(crossings[1].transponder, crossings[1].time);
    m_decoder->Pass(crossings[2].transponder, crossings[2].time);
    m_decoder->SetMuted(false);
    m_decoder->Pass(crossings[3].transponder, crossings[3].time);
    CRestoreDialog* restore = Restore();
    ASSERT_NE(restore, nullptr);
    PumpUntil([&] { return restore->isVisible() && restore->GetRows().GetCount() == 2; },
              "the restore dialog did not show the two missed passings");
    EXPECT_EQ(restore->GetRows().GetRow(0).transponder, crossings[1].transponder);
    EXPECT_EQ(restore->GetRows().GetRow(1).transponder, crossings[2].transponder);
    EXPECT_EQ(restore->GetList()->model()->rowCount(), 2);
    EXPECT_FALSE(restore->GetRestoreButton()->isEnabled()) << "nothing selected";
    EXPECT_EQ(restore->GetStatusLine()->text().toStdString(), "There is no run to restore.");
    // The decoder bar offers the restore at its next check (a Qt timer, which the pump leaves to
    // the test).
    PumpUntil(
        [&] {
            QCoreApplication::processEvents();
            return Bar()->GetRestoreButton()->isVisible();
        },
        "the bar did not offer the restore");
    // The button at the foot of the page is whole, its lower border off the page's last rows (in
    // a maximised frame the screen's), at each size of the page: the whole screen, and the page
    // a maximised frame gives on a screen of 1280x800 and of 1600x1000.
    for (const QSize size :
         {QSize(1280, 800), QSize(1600, 1000), QSize(1280, 680), QSize(1600, 880), QSize(1100, 620)}) {
        m_page->resize(size);
        QCoreApplication::processEvents();
        QPushButton* button = Bar()->GetRestoreButton();
        EXPECT_GE(button->height(), button->fontMetrics().height()) << "the button's text is cut";
        const QRect onPage(button->mapTo(m_page.get(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(m_page->rect().adjusted(0, 0, 0, -CTimingDialog::kFootRoom).contains(onPage))
            << size.width() << "x" << size.height() << ": the button ends on row " << onPage.bottom();
        const QWidget* holder = m_page->GetTimingDialog()->GetDecoderHolder();
        EXPECT_TRUE(QRect(QPoint(0, 0), holder->size())
                        .contains(QRect(button->mapTo(holder, QPoint(0, 0)), button->size())))
            << "the bar's holder cuts the button at " << size.width() << "x" << size.height();
    }
    m_page->resize(1280, 800);

    // No run is being timed: the restore is refused, nothing is sent, the choice stays.
    restore->GetSelectAllButton()->click();
    EXPECT_TRUE(restore->GetRestoreButton()->isEnabled());
    restore->GetRestoreButton()->click();
    ASSERT_EQ(m_prompter.told.size(), 1u);
    EXPECT_EQ(m_prompter.told[0], "Restore Passings|There is no run to restore.");
    EXPECT_TRUE(restore->isVisible());
    EXPECT_EQ(Decoders().GetRestoredPassings().size(), 2u);
    consoletest::SaveShot(*restore, "restore-passings.png");
    consoletest::ExpectNothingClipped(*restore);

    // The run starts: the status line names it; restoring makes the passings its lap rows.
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    PumpUntil([&] { return restore->GetStatusLine()->text().contains(QStringLiteral("Final")); },
              "the status line did not name the run being timed");
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    const size_t before = PassingRows(lapView);
    restore->GetRestoreButton()->click();
    EXPECT_FALSE(restore->isVisible());
    PumpUntil([&] { return Decoders().GetRestoredPassings().empty(); }, "the passings stayed on offer");
    PumpUntil([&] { return PassingRows(lapView) == before + 2; }, "the restored passings are no lap rows");
    std::vector<DWORD> restored;
    for (const CRMLapViewRow* row : lapView->GetRows())
        if (row->GetRowKind() != kFlagRowKind)
            restored.push_back(row->GetTransponder());
    EXPECT_NE(std::find(restored.begin(), restored.end(), crossings[1].transponder), restored.end());
    EXPECT_NE(std::find(restored.begin(), restored.end(), crossings[2].transponder), restored.end());
    // With nothing on offer the restore button goes at the bar's next check, and asking for the
    // dialog says so.
    m_page->ShowRestoreDialog();
    ASSERT_EQ(m_prompter.told.size(), 2u);
    EXPECT_EQ(m_prompter.told[1], "Restore passings|There are no passings to be restored");
    laps.Detach(lapView, 1);
}

TEST_F(SideDialogsRaceTest, TheAutomaticPrintOutsFollowTheLeadersLapsOfTheRace) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    CHourlyPrintDialog* printOuts = PrintOuts();
    ASSERT_NE(printOuts, nullptr);
    printOuts->SetPrinterAccess(&m_printers);
    m_page->ShowHourlyPrintOut();
    ASSERT_TRUE(printOuts->isVisible());
    EXPECT_EQ(printOuts->GetPrinterName(), "Race Office") << "the default printer, taken silently";
    EXPECT_FALSE(printOuts->GetPreviewButton()->isEnabled()) << "no trigger on: no run followed";

    // Every 5 laps of the leader: the run being timed is followed at once.
    printOuts->GetLapsSpin()->setValue(5);
    printOuts->GetLapsRadio()->click();
    EXPECT_EQ(printOuts->GetFollower().GetRunID(), m_runId);
    EXPECT_TRUE(printOuts->GetPreviewButton()->isEnabled());
    consoletest::SaveShot(*printOuts, "automatic-print-outs.png");
    consoletest::ExpectNothingClipped(*printOuts);

    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, m_race.crossings.size()));
    PumpUntil([&] { return PassingRows(lapView) == m_race.crossings.size(); }, "the race was not counted");
    // The leader's laps as the lap rows count them: lead lap L is new at the leader's crossing.
    WORD highest = 0;
    for (const CRMLapViewRow* row : lapView->GetRows())
        if (row->GetLeaderLap() != 0xFFFF)
            highest = std::max(highest, row->GetLeaderLap());
    ASSERT_GE(highest, 11) << "the race reaches the leader's eleventh lap";
    std::vector<int> expected;
    for (int completed = 0; completed < highest; completed += 5)
        expected.push_back(completed);
    EXPECT_EQ(m_printer.LeadLaps(false), expected);
    for (const RecordingPrinter::Request& request : m_printer.requests) {
        EXPECT_EQ(request.job.templateName, "ResultsOfLap.pmt");
        EXPECT_EQ(request.job.parameters.GetValue("UniqueID"), m_runId);
        EXPECT_EQ(request.job.printerName, "Race Office");
    }
    // Preview: the last completed lap.
    printOuts->GetPreviewButton()->click();
    EXPECT_EQ(m_printer.LeadLaps(true), std::vector<int>{highest - 1});
    laps.Detach(lapView, 1);
}

TEST_F(SideDialogsRaceTest, ThePrintOutsPrintTheServersReportThroughTheConsolesPrintPreview) {
    namespace fs = std::filesystem;
    const fs::path folder = Home() / "Documents" / "A4";
    fs::create_directories(folder);
    for (auto [name, fixture] :
         {std::pair{"Head.pmt", "Head.pmt"}, {"Foot.pmt", "Foot.pmt"}, {"ResultsOfLap.pmt", "v20.pmt"}}) {
        const templatetest::Bytes bytes = templatetest::Fixture(fixture);
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    QTemporaryDir output;
    m_printers.output = output.filePath("print-out.pdf").toStdString();
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    CPrintPreview preview;
    preview.Initialize(&Results(), &m_look);
    ASSERT_NO_FATAL_FAILURE(OpenPage(&preview));
    CHourlyPrintDialog* printOuts = PrintOuts();
    ASSERT_NE(printOuts, nullptr);
    printOuts->SetPrinterAccess(&m_printers);
    m_page->ShowHourlyPrintOut();
    printOuts->GetLapsSpin()->setValue(5);
    printOuts->GetLapsRadio()->click();
    ASSERT_EQ(printOuts->GetFollower().GetRunID(), m_runId);

    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, m_race.crossings.size()));
    // The last request replaces any still under way; it ends printed.
    PumpUntil(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const CPrintFlow& flow = preview.GetFlow();
            return flow.GetState() == CPrintFlow::EState::kDone ||
                   flow.GetState() == CPrintFlow::EState::kFailed;
        },
        "the print-out did not end");
    EXPECT_EQ(preview.GetFlow().GetState(), CPrintFlow::EState::kDone);
    EXPECT_TRUE(m_printer.requests.empty()) << "nothing went to the recording printer";
    ASSERT_TRUE(fs::exists(m_printers.output));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QString::fromStdString(m_printers.output), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    EXPECT_NE(text.readAllStandardOutput().toStdString().find("Header"), std::string::npos)
        << "the report with the header template's text";
    laps.Detach(lapView, 1);
    m_page.reset();  // before the print preview it prints through
}

TEST_F(SideDialogsRaceTest, WithoutAPrinterOfItsOwnThePageSendsItsPrintOutsToThePreview) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NO_FATAL_FAILURE(OpenPage(&m_preview));
    CHourlyPrintDialog* printOuts = PrintOuts();
    ASSERT_NE(printOuts, nullptr);
    printOuts->SetPrinterAccess(&m_printers);
    m_page->ShowHourlyPrintOut();
    printOuts->GetLapsSpin()->setValue(5);
    printOuts->GetLapsRadio()->click();
    ASSERT_TRUE(printOuts->GetPreviewButton()->isEnabled());
    // The preview reads the report from the A4 printer's folder, where this server lacks it.
    std::filesystem::remove(Home() / "Documents" / "A4" / "ResultsOfLap.pmt");
    printOuts->GetPreviewButton()->click();
    PumpUntil([&] { return m_preview.GetFlow().GetState() == CPrintFlow::EState::kFailed; },
              "the preview did not ask for the report");
    ASSERT_FALSE(m_printPrompter.told.empty());
    EXPECT_NE(m_printPrompter.told.back().find("ResultsOfLap.pmt"), std::string::npos)
        << m_printPrompter.told.back();
    EXPECT_TRUE(m_printer.requests.empty());
}

TEST_F(SideDialogsRaceTest, AQualifyingRunIsNotFollowedAndTheCountsAreKeptInTheProfile) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace(kRunTypeQualifying));
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    CHourlyPrintDialog* printOuts = PrintOuts();
    ASSERT_NE(printOuts, nullptr);
    printOuts->SetPrinterAccess(&m_printers);
    m_page->ShowHourlyPrintOut();
    printOuts->GetMinutesRadio()->click();
    EXPECT_EQ(printOuts->GetFollower().GetRunID(), QRV_NO_ID) << "only a race is followed";
    EXPECT_FALSE(printOuts->GetPreviewButton()->isEnabled());
    EXPECT_TRUE(printOuts->GetMinutesSpin()->isEnabled());
    EXPECT_FALSE(printOuts->GetLapsSpin()->isEnabled());
    printOuts->GetPreviewButton()->click();
    EXPECT_TRUE(m_printer.requests.empty());

    printOuts->GetLapsSpin()->setValue(15);
    printOuts->GetMinutesSpin()->setValue(45);
    m_page.reset();
    EXPECT_EQ(m_profile->GetProfileInt(CHourlyPrintDialog::kSection, CHourlyPrintDialog::kLapsKey, 0), 15);
    EXPECT_EQ(m_profile->GetProfileInt(CHourlyPrintDialog::kSection, CHourlyPrintDialog::kMinutesKey, 0), 45);
}

}  // namespace sidedialogsrace_test
