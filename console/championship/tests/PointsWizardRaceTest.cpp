// End to end on a real timing server: the simulated decoder plays a race of six competitors in
// two classes, then the points wizard, opened through the console's launcher as the event tree
// opens it, gives each class its points from a scheme of its own: the run's competitors hold the
// points of their place in their class, the run records the choice in "PointsScheme", and a
// second wizard offers that choice again. The test thread is the console's user-interface thread
// while it pumps.
//
// TARVEX_SHOTS=DIR saves both pages of the wizard.
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <functional>
#include <map>
#include <memory>

#include "common/TarvexPackage.h"
#include "console/championship/ChampionshipLaunch.h"
#include "console/championship/PointsDialogs.h"
#include "console/championship/PointsScheme.h"
#include "console/championship/PointsWizard.h"
#include "console/launch/Launcher.h"
#include "console/launch/LauncherServices.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/WizardTestSupport.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace pointswizardrace_test {

using namespace simrace;

class PointsWizardRaceTest : public SimulatedRaceTest {
protected:
    using Act = std::function<void(CPointsDialog&)>;

    void SetUp() override {
        consoletest::TestApplication();
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_look.Initialize();
        RegisterPointsDialogs(m_factory);
        SimulatedRaceTest::SetUp();
        const std::filesystem::path points = Home() / "Points";
        std::filesystem::create_directories(points);
        std::ofstream(points / "sprint.xml", std::ios::binary)
            << "<POINTS name=\"Sprint\" assigntype=\"0\">\r\n<POS pos=\"1\" points=\"25\"/>\r\n<POS "
               "pos=\"2\" "
               "points=\"18\"/>\r\n<POS pos=\"3\" points=\"15\"/>\r\n</POINTS>\r\n";
        std::ofstream(points / "club.xml", std::ios::binary)
            << "<POINTS name=\"Club\" assigntype=\"0\">\r\n<POS pos=\"1\" points=\"10\"/>\r\n<POS pos=\"2\" "
               "points=\"8\"/>\r\n<POS pos=\"3\" points=\"6\"/>\r\n</POINTS>\r\n";
    }
    void TearDown() override {
        m_shown.Stop();
        SimulatedRaceTest::TearDown();
        CPackage::SetProgramPackage(nullptr);
    }

    // The race played, then every second competitor moved to class B.
    void PlayRace() {
        ASSERT_NO_FATAL_FAILURE(RaceWholeScript());
        int i = 0;
        for (CBaseCompetitor* competitor = Results().CompetitorGetHead(m_runId); competitor != nullptr;
             competitor = Results().CompetitorGetNext(m_runId))
            if (i++ % 2 == 1)
                Results().CompetitorGetModify(m_runId, competitor->GetID())->SetClass("B");
        Results().Synchronize();
        PumpUntil([&] { return ClassCount("B") == 3; }, "the classes did not change");
    }
    int ClassCount(const std::string& name) {
        int count = 0;
        for (CBaseCompetitor* competitor = Results().CompetitorGetHead(m_runId); competitor != nullptr;
             competitor = Results().CompetitorGetNext(m_runId))
            count += competitor->GetClass() == name ? 1 : 0;
        return count;
    }
    // Runs the acts in turn, one on each points wizard that shows.
    void WhenEachShown(std::vector<Act> acts) {
        // A failed act leaves the wizard open; it must not wait for the operator.
        m_shown.Start(std::move(acts), wizardtest::EachShown<CPointsDialog>::kReject);
    }
    void Wait(const std::function<bool()>& done, const std::string& what) {
        PumpUntil(
            [&] {
                QCoreApplication::processEvents();
                return done();
            },
            what);
    }
    static void Shot(CPointsDialog& window, const std::string& name) { wizardtest::Shot(window, name); }
    // Picks the named scheme for a row as the chooser would.
    static void ChooseFor(CPointsSchemePage& page, int row, const std::string& scheme) {
        page.SetChooser([scheme](CPointsSchemeList& list, CPointsScheme*& chosen) {
            chosen = list.PointsSchemeFind(scheme);
            return chosen != nullptr;
        });
        page.GetClassList()->selectionModel()->select(
            page.GetClassList()->model()->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        page.OnClickClassList();
    }
    static std::string SchemeColumn(CPointsSchemePage& page, int row) {
        return page.GetClassList()->model()->index(row, 1).data().toString().toStdString();
    }
    std::string RecordedChoice() { return Results().RunFind(m_runId)->GetParameterString("PointsScheme"); }

    CTarvexPackage m_package;
    CQRVInterface m_look;
    CDialogFactory m_factory;
    consoletest::ScriptedPrompter m_prompter;
    wizardtest::EachShown<CPointsDialog> m_shown;
};

TEST_F(PointsWizardRaceTest, ClassPointsAreStoredAndTheChoiceIsOfferedAgain) {
    ASSERT_NO_FATAL_FAILURE(PlayRace());
    CLauncher launcher(nullptr, &m_factory, &m_prompter);
    launcher.Initialize(SConsoleServices{.client = &Results(), .look = &m_look});
    launcher.SetPictureStrip(10086);

    // Each class's rows in finishing order with their points, as the finish page lists them.
    std::map<std::string, std::vector<std::string>> listed;
    bool finished = false;
    bool offered = false;
    WhenEachShown({
        [&](CPointsDialog& wizard) {
            CPointsSchemePage* page = wizard.GetSchemePage();
            ASSERT_NE(page, nullptr);
            Wait([&] { return page->GetSchemeList().IsLoaded(); }, "the schemes did not load");
            ASSERT_EQ(page->GetRows().GetRowCount(), 5);
            EXPECT_EQ(page->GetRows().GetRows()[0].key, "A\tB\t");
            EXPECT_EQ(wizard.windowTitle().toStdString(), "Assign Points Wizard - Simulated Meeting - Final");
            wizard.OnTimer();
            EXPECT_FALSE(wizard.GetNextButton()->isEnabled());
            ChooseFor(*page, 3, "Sprint");
            ChooseFor(*page, 4, "Club");
            EXPECT_EQ(SchemeColumn(*page, 0), "Select a point scheme");
            EXPECT_EQ(SchemeColumn(*page, 3), "Sprint");
            Shot(wizard, "points-wizard-scheme.png");
            wizard.OnTimer();
            ASSERT_TRUE(wizard.GetNextButton()->isEnabled());
            wizard.OnNextButton();
            CPointsFinishPage* finish = wizard.GetFinishPage();
            ASSERT_EQ(wizard.GetCurrentPage(), finish);
            Wait([&] { return !RecordedChoice().empty(); }, "the choice was not recorded");
            CRMView* view = finish->GetResultList()->GetView();
            ASSERT_NE(view, nullptr);
            // The list shows the points once the server's echo of the written points is in.
            Wait(
                [&] {
                    int shown = 0;
                    for (const CRMViewRow* row : view->GetRows()) {
                        const CRMCell* points = view->CellFind(row, "lgHeader_Points");
                        shown += points != nullptr && !points->GetText().empty() && points->GetText() != "0"
                                     ? 1
                                     : 0;
                    }
                    return shown == 6;
                },
                "the points did not reach the result list");
            for (const CRMViewRow* row : view->GetRows())
                listed[view->CellFind(row, "lgHeader_Class")->GetText()].push_back(
                    view->CellFind(row, "lgHeader_Points")->GetText());
            wizard.OnTimer();
            EXPECT_FALSE(wizard.GetCancelButton()->isEnabled());
            Shot(wizard, "points-wizard-finish.png");
            wizard.OnNextButton();
            finished = true;
        },
        [&](CPointsDialog& wizard) {
            CPointsSchemePage* page = wizard.GetSchemePage();
            Wait([&] { return page->GetSchemeList().IsLoaded(); }, "the schemes did not load again");
            EXPECT_EQ(SchemeColumn(*page, 3), "Sprint");
            EXPECT_EQ(SchemeColumn(*page, 4), "Club");
            wizard.OnTimer();
            EXPECT_TRUE(wizard.GetNextButton()->isEnabled());
            offered = true;
            wizard.OnCancel();
        },
    });
    championshiplaunch::AssignPoints(launcher, m_runId);
    ASSERT_TRUE(finished);
    EXPECT_EQ(listed["A"], (std::vector<std::string>{"25", "18", "15"}));
    EXPECT_EQ(listed["B"], (std::vector<std::string>{"10", "8", "6"}));
    EXPECT_EQ(RecordedChoice(),
              "<ASSIGN PERCLASS=\"1\">\r\n<POINTS CLASS=\"A\" SCHEME=\"Sprint\"/>\r\n"
              "<POINTS CLASS=\"B\" SCHEME=\"Club\"/>\r\n</ASSIGN>\r\n");
    double total = 0;
    for (CBaseCompetitor* competitor = Results().CompetitorGetHead(m_runId); competitor != nullptr;
         competitor = Results().CompetitorGetNext(m_runId))
        total += competitor->GetPoints();
    EXPECT_EQ(total, 25 + 18 + 15 + 10 + 8 + 6);
    championshiplaunch::AssignPoints(launcher, m_runId);
    EXPECT_TRUE(offered);
}

}  // namespace pointswizardrace_test
