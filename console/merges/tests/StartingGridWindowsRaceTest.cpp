// End to end on a real timing server: the simulated decoder plays a qualifying session of twelve
// cars; the merges' launch function opens the starting grid wizard on a new race as the console does, and
// the test drives it page by page offscreen (the result method from the session); the editor
// that follows lists the grid, moves the last car to the pole, inverts the top three through
// the invert dialog, sets descending places in the grid layout dialog, exports the list to CSV
// (read back by python3's csv module), prints "StartingGrid.PMT" into a PDF (pdftotext shows
// the new pole on page 1) and closes, which writes the places to the server. The test thread is
// the console's user-interface thread while it pumps.
//
// TARVEX_SHOTS=DIR saves every wizard page, the editor and both small dialogs.
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "common/ProgramContext.h"
#include "common/TarvexPackage.h"
#include "console/launch/Launcher.h"
#include "console/launch/LauncherServices.h"
#include "console/merges/MergesLaunch.h"
#include "console/merges/StartingGridDialogs.h"
#include "console/merges/StartingGridWizardDialog.h"
#include "console/print/output/PrintDialogs.h"
#include "console/print/output/PrintTemplateDialog.h"
#include "console/print/output/tests/PdfPages.h"
#include "console/print/output/tests/PreviewRaceTest.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "console/resultcontrols/RMTreeCtrl.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/Profile.h"
#include "controls/QRVButton.h"
#include "controls/QRVComboBox.h"
#include "datamodel/BaseCompetitor.h"

namespace gridwindowsrace_test {

using namespace simrace;
namespace fs = std::filesystem;

constexpr int kCars = 12;

class StartingGridWindowsRaceTest : public previewrace::PreviewRaceTest {
protected:
    RaceSettings RaceToRun() const override {
        RaceSettings settings;
        settings.competitors = kCars;
        settings.laps = 3;
        settings.baseLap = 10 * kSecond;
        settings.seed = 7;
        return settings;
    }
    void SetUp() override {
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_profile = std::make_unique<CProfile>((m_profileFolder.Path() / "Tarvex.ini").string());
        CProfile::SetProgramProfile(m_profile.get());
        PreviewRaceTest::SetUp();
        fs::copy(fs::path(SHIPPED_DOCUMENTS), Home() / "Documents",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        RegisterStartingGridDialogs(m_factory);
        RegisterPrintDialogs(m_factory, [this](CPrintTemplateDialog& dialog) {
            m_printDialog = &dialog;
            CPrintTemplateDialog::SPrinterEntry entry;
            entry.displayName = entry.printerName = "Office A4";
            entry.type = "PDF";
            entry.paperCode = CPaper::kA4;
            entry.toFile = true;
            dialog.SetPrinters({entry});
            dialog.SetOutputChooser([this] { return m_pdf; });
        });
        // The editor prints through the console's launcher.
        m_launcher = std::make_unique<CLauncher>(nullptr, &m_factory, &m_launchPrompter);
        m_launcher->Initialize(
            SConsoleServices{.client = &Results(), .look = &m_look, .preview = &m_preview});
        m_launcher->SetPictureStrip(10086);
    }
    void TearDown() override {
        m_driver.reset();
        m_launcher.reset();
        PreviewRaceTest::TearDown();
        CProfile::SetProgramProfile(nullptr);
        CPackage::SetProgramPackage(nullptr);
    }

    // The qualifying session played, and the race the grid is made for.
    void PlaySession() {
        ASSERT_NO_FATAL_FAILURE(RaceWholeScript(kRunTypeQualifying));
        CRun* session = FindRun("Final");
        CModifyRun* stopped = Results().RunGetModify(session);
        stopped->SetFlags(static_cast<WORD>(session->GetFlags() & ~kRunFlagRunning));
        stopped->SetName("Qualifying");
        CModifyRun* race = Results().RunGetNew();
        race->SetName("Race 1");
        race->SetEventID(m_eventId);
        race->SetRunType(kRunTypeRace);
        Results().Synchronize();
        PumpUntil([&] { return FindRun("Race 1") != nullptr && FindRun("Qualifying") != nullptr; },
                  "the race did not come back");
        m_raceId = FindRun("Race 1")->GetID();
    }

    // Each step acts on the window on top once it is ready; it answers true when it is done.
    using Step = std::function<bool(QWidget&)>;
    void Drive(std::vector<Step> steps) {
        m_steps = std::deque<Step>(steps.begin(), steps.end());
        m_driver = std::make_unique<QTimer>();
        m_driver->setInterval(20);
        QObject::connect(m_driver.get(), &QTimer::timeout, [this] {
            m_console.Callback().PumpUntil([] { return true; });
            QWidget* shown = QApplication::activeModalWidget();
            if (shown == nullptr || m_steps.empty())
                return;
            if (m_steps.front()(*shown))
                m_steps.pop_front();
        });
        m_driver->start();
    }
    static void Shot(QWidget& window, const std::string& name) {
        QApplication::processEvents();
        consoletest::SaveShot(window, name);
    }
    // Runs `command` on the editor once the driver's tick has returned (the dialogs it opens are
    // modal).
    static void Later(CStartingGridDialog& editor, DWORD command) {
        QTimer::singleShot(0, &editor, [&editor, command] { editor.OnCommand(command); });
    }
    template <class Window>
    static Window* As(QWidget& shown) {
        return dynamic_cast<Window*>(&shown);
    }
    std::string NumberOf(DWORD competitorId) {
        CBaseCompetitor* competitor = Results().CompetitorFind(m_raceId, competitorId);
        return competitor != nullptr ? competitor->GetNumber() : std::string();
    }

    CTarvexPackage m_package;
    TempFolder m_profileFolder;
    std::unique_ptr<CProfile> m_profile;
    consoletest::ScriptedPrompter m_launchPrompter;
    CDialogFactory m_factory;
    std::unique_ptr<CLauncher> m_launcher;
    std::unique_ptr<QTimer> m_driver;
    std::deque<Step> m_steps;
    CPrintTemplateDialog* m_printDialog = nullptr;
    std::string m_pdf;
    DWORD m_raceId = QRV_NO_ID;
};

TEST_F(StartingGridWindowsRaceTest, TheWizardMakesAGridTheEditorRearrangesPrintsExportsAndApplies) {
    ASSERT_NO_FATAL_FAILURE(PlaySession());
    const DWORD session = FindRun("Qualifying")->GetID();
    m_pdf = m_pdfs.filePath("grid.pdf").toStdString();
    const std::string csv = m_pdfs.filePath("grid.csv").toStdString();
    std::vector<DWORD> loaded;
    std::vector<DWORD> closed;
    std::vector<std::string> visited;
    const auto started = std::chrono::steady_clock::now();
    auto editorOf = [](QWidget& shown) { return dynamic_cast<CStartingGridDialog*>(&shown); };

    Drive({
        // The general page, on the race the wizard was opened for.
        [&](QWidget& shown) {
            auto* wizard = As<CStartingGridWizardDialog>(shown);
            if (wizard == nullptr || wizard->GetCurrentPage() == nullptr)
                return false;
            auto* page = dynamic_cast<CStartingGridGeneralPage*>(wizard->GetCurrentPage());
            EXPECT_NE(nullptr, page);
            EXPECT_EQ(m_raceId, page->GetTree()->GetSelectedRun());
            EXPECT_TRUE(page->GetCompetitorsInRun()->isVisible());
            wizard->OnTimer();
            Shot(*wizard, "grid-wizard-1-general.png");
            visited.push_back("general");
            wizard->GetNextButton()->click();
            return true;
        },
        // The options page: the result method with the session as source.
        [&](QWidget& shown) {
            auto* wizard = As<CStartingGridWizardDialog>(shown);
            auto* page = wizard != nullptr ? dynamic_cast<CStartingGridOptionsPage*>(wizard->GetCurrentPage())
                                           : nullptr;
            if (page == nullptr)
                return false;
            page->OnTimer();
            EXPECT_EQ(0, page->GetMethod());
            EXPECT_EQ(session, page->GetFirstTree()->GetSelectedRun()) << "the group's qualifying run";
            EXPECT_FALSE(page->GetSecondTree()->isVisible());
            EXPECT_TRUE(page->GetByClass()->isEnabled());
            EXPECT_TRUE(page->GetQualifiedOnly()->isEnabled());
            EXPECT_FALSE(page->GetCopyOffset()->isVisible()) << "a qualifying source";
            wizard->OnTimer();
            Shot(*wizard, "grid-wizard-2-options.png");
            visited.push_back("options");
            wizard->GetNextButton()->click();
            return true;
        },
        // The finish page lists the grid as the server confirms it, then Finish.
        [&](QWidget& shown) {
            auto* wizard = As<CStartingGridWizardDialog>(shown);
            auto* page = wizard != nullptr ? dynamic_cast<CStartingGridFinishPage*>(wizard->GetCurrentPage())
                                           : nullptr;
            if (page == nullptr || !wizard->GetCreator().IsGridCreated() ||
                page->GetList()->GetItemCount() < kCars)
                return false;
            wizard->OnTimer();
            EXPECT_FALSE(wizard->GetBackButton()->isEnabled());
            EXPECT_TRUE(wizard->GetNextButton()->isEnabled());
            Shot(*wizard, "grid-wizard-3-finish.png");
            visited.push_back("finish");
            wizard->GetNextButton()->click();
            return true;
        },
        // The editor, once its list is filled: the last car to the pole, then invert the top 3.
        [&](QWidget& shown) {
            CStartingGridDialog* editor = editorOf(shown);
            if (editor == nullptr || editor->GetList()->GetGrid().GetRowCount() < kCars)
                return false;
            EXPECT_TRUE(editor->GetList()->isEnabled());
            loaded = editor->GetList()->GetGrid().GetRows();
            Shot(*editor, "grid-editor-loaded.png");
            EXPECT_TRUE(editor->GetList()->GetGrid().Move(kCars - 1, 0));
            editor->GetList()->Refresh();
            Later(*editor, CStartingGridDialog::kInvertTop);
            return true;
        },
        [&](QWidget& shown) {
            auto* invert = As<CInvertDialog>(shown);
            if (invert == nullptr || !invert->isVisible())
                return false;
            EXPECT_EQ("6", invert->GetEdit()->text().toStdString());
            invert->GetEdit()->setText("3");
            Shot(*invert, "grid-invert-dialog.png");
            visited.push_back("invert");
            invert->OnOK();
            return true;
        },
        [&](QWidget& shown) {
            CStartingGridDialog* editor = editorOf(shown);
            if (editor == nullptr)
                return false;
            Later(*editor, CStartingGridDialog::kGridLayout);
            return true;
        },
        [&](QWidget& shown) {
            auto* layout = As<CStartingGridLayoutDialog>(shown);
            if (layout == nullptr || !layout->isVisible())
                return false;
            EXPECT_TRUE(layout->GetAscending()->GetCheck());
            EXPECT_TRUE(layout->GetPoleLeft()->GetCheck());
            EXPECT_EQ(1, layout->GetOddRows()->currentIndex());
            layout->GetDescending()->click();
            Shot(*layout, "grid-layout-dialog.png");
            visited.push_back("layout");
            layout->OnOK();
            return true;
        },
        // Export, then print (which applies first).
        [&](QWidget& shown) {
            CStartingGridDialog* editor = editorOf(shown);
            if (editor == nullptr)
                return false;
            editor->OnExport(csv, 1);
            Shot(*editor, "grid-editor-12-cars.png");
            Later(*editor, CStartingGridDialog::kPrint);
            return true;
        },
        [&](QWidget& shown) {
            if (m_printDialog == nullptr || &shown != static_cast<QWidget*>(m_printDialog) ||
                m_printDialog->GetPendingListings() > 0)
                return false;
            EXPECT_EQ("StartingGrid.PMT", m_printDialog->GetTemplateName());
            visited.push_back("print");
            m_printDialog->OkButton()->click();
            return true;
        },
        // Once printed, Close writes the grid again.
        [&](QWidget& shown) {
            CStartingGridDialog* editor = editorOf(shown);
            const auto state = m_preview.GetFlow().GetState();
            if (editor == nullptr ||
                (state != CPrintFlow::EState::kDone && state != CPrintFlow::EState::kFailed))
                return false;
            closed = editor->GetList()->GetGrid().GetRows();
            editor->OnOK();
            return true;
        },
    });
    mergeslaunch::OpenStartingGrid(*m_launcher, m_raceId);
    m_driver->stop();
    EXPECT_EQ((std::vector<std::string>{"general", "options", "finish", "invert", "layout", "print"}),
              visited);
    ASSERT_EQ(static_cast<size_t>(kCars), loaded.size());
    ASSERT_EQ(static_cast<size_t>(kCars), closed.size());
    // The last car on the pole, then the top three reversed.
    std::vector<DWORD> expected = loaded;
    std::rotate(expected.rbegin(), expected.rbegin() + 1, expected.rend());
    std::reverse(expected.begin(), expected.begin() + 3);
    EXPECT_EQ(expected, closed);
    PumpUntil(
        [&] {
            for (int place = 0; place < kCars; ++place) {
                CBaseCompetitor* car = Results().CompetitorFind(m_raceId, closed[static_cast<size_t>(place)]);
                if (car == nullptr || car->GetStartPosition() != place + 1)
                    return false;
            }
            return Results().GetDefaultRun()->GetParameterValue("Ascending") == 0;
        },
        "the edited grid and layout did not reach the server");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(5));

    // The print-out: the new pole on page 1, the car that was on the pole before the edits on its
    // new place's page.
    ASSERT_EQ(CPrintFlow::EState::kDone, m_preview.GetFlow().GetState())
        << (m_prompter.told.empty() ? "" : m_prompter.told.back());
    const std::vector<std::string> pages = pdfpages::PageTexts(QString::fromStdString(m_pdf));
    ASSERT_FALSE(pages.empty());
    auto pageOf = [&](DWORD id) {
        const CBaseCompetitor* car = Results().CompetitorFind(m_raceId, id);
        const std::string box = "[" + car->GetNumber() + "] " + car->GetCombinedName(0);
        for (size_t page = 0; page < pages.size(); ++page)
            if (pages[page].find(box) != std::string::npos)
                return static_cast<int>(page);
        ADD_FAILURE() << box << " not printed";
        return -1;
    };
    EXPECT_EQ(0, pageOf(closed.front()));
    for (DWORD id : closed)
        EXPECT_GE(pageOf(id), 0);
    if (const char* shots = std::getenv("TARVEX_SHOTS"))
        fs::copy_file(m_pdf, fs::path(shots) / "grid-editor-print.pdf", fs::copy_options::overwrite_existing);

    // The CSV: a line of titles, then one line per place in the new order.
    QProcess python;
    python.start("python3", {"-c",
                             "import csv,sys\n"
                             "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                             "print(len(rows));print(rows[0][0]);print('|'.join(r[1] for r in rows[1:]))",
                             QString::fromStdString(csv)});
    ASSERT_TRUE(python.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n');
    ASSERT_GE(lines.size(), 3) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::number(kCars + 1), lines[0]);
    EXPECT_EQ(QString::fromStdString(CProgramContext::Translate("lgHeader_Start_Pos")), lines[1]);
    std::string numbers;
    for (DWORD id : expected)
        numbers += (numbers.empty() ? "" : "|") + NumberOf(id);
    EXPECT_EQ(numbers, lines[2].toStdString());
}

}  // namespace gridwindowsrace_test
