// The main frame on its own, with a kernel that only records: its placement in the profile, the
// exit question, the window codes of the kernel, the menus rebuilt without doubles, and the
// context help found from a window up through its parents.
#include "console/shell/MainFrame.h"

#include <gtest/gtest.h>

#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <fstream>

#include "common/TarvexPackage.h"
#include "console/resultcontrols/ChartWnd.h"
#include "console/shell/FrameMenus.h"
#include "console/shell/FramePlacement.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/Profile.h"
#include "controls/QRVDialog.h"
#include "controls/QRVMenu.h"
#include "kernel/KernelCallback.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace main_frame_test {

using consoletest::FakeKernel;
using consoletest::TestApplication;

TEST(FramePlacementTest, OpensWhereTheProfileSaysWithinTheScreen) {
    const QRect workArea(0, 30, 1024, 738);
    const QSize screen(1024, 768);
    const QSize icon(32, 32);
    struct Row {
        const char* name;
        int status, top, left, bottom, right;
        std::optional<CFramePlacement> expected;
    };
    const Row rows[] = {
        {"normal", 1, 10, 20, 410, 620, CFramePlacement{1, QRect(20, 40, 600, 400)}},
        {"maximised keeps its restored rectangle", 3, 10, 20, 410, 620,
         CFramePlacement{3, QRect(20, 40, 600, 400)}},
        {"minimised opens normal", 2, 10, 20, 410, 620, CFramePlacement{1, QRect(20, 40, 600, 400)}},
        {"beyond the right and bottom", 1, 900, 1500, 1300, 2100,
         CFramePlacement{1, QRect(992, 736, 600, 400)}},
        {"left of and above the screen", 1, -300, -200, 100, 400,
         CFramePlacement{1, QRect(-200, -270, 600, 400)}},
        {"a missing edge", 1, 10, -1, 410, 620, std::nullopt},
        {"no status", -1, 10, 20, 410, 620, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto placement = ComputeFramePlacement(row.status, row.top, row.left, row.bottom, row.right, workArea,
                                               screen, icon);
        ASSERT_EQ(placement.has_value(), row.expected.has_value());
        if (placement) {
            EXPECT_EQ(placement->showCommand, row.expected->showCommand);
            EXPECT_EQ(placement->normal, row.expected->normal);
        }
    }
}

TEST(FramePlacementTest, WritesWhatItReadsBack) {
    TempFolder folder;
    CProfile profile((folder.Path() / "Tarvex.ini").string());
    const QRect workArea(0, 30, 1024, 738);
    ASSERT_TRUE(WriteFramePlacement(profile, 3, QRect(20, 40, 600, 400), workArea));
    EXPECT_EQ(profile.GetProfileInt("Frame", "Top", 0), 10);
    EXPECT_EQ(profile.GetProfileInt("Frame", "Right", 0), 620);
    auto placement = ReadFramePlacement(profile, workArea, QSize(1024, 768), QSize(32, 32));
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->showCommand, 3);
    EXPECT_EQ(placement->normal, QRect(20, 40, 600, 400));
    // "Status" alone is no placement.
    CProfile partial((folder.Path() / "Partial.ini").string());
    partial.WriteProfileInt("Frame", "Status", 1);
    partial.WriteProfileInt("Frame", "Top", 5);
    EXPECT_FALSE(ReadFramePlacement(partial, workArea, QSize(1024, 768), QSize(32, 32)));
}

class MainFrameTest : public consoletest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        m_frame = std::make_unique<CMainFrame>();
        m_frame->Initialize(nullptr, &m_kernel, nullptr);
        m_frame->SetExitPrompter([this](const std::string& text, const std::string& caption) {
            m_questions.emplace_back(text, caption);
            return m_answer;
        });
        m_frame->SetHelpOpener([this](const QUrl& page) {
            m_pages.push_back(page);
            return true;
        });
        ASSERT_TRUE(m_frame->Create());
    }
    void TearDown() override {
        m_frame.reset();
        ProgramTest::TearDown();
    }

    QStringList BarTexts() const {
        QStringList texts;
        for (QAction* action : m_frame->menuBar()->actions())
            texts << action->text();
        return texts;
    }

    FakeKernel m_kernel;
    std::unique_ptr<CMainFrame> m_frame;
    bool m_answer = false;
    std::vector<std::pair<std::string, std::string>> m_questions;
    std::vector<QUrl> m_pages;
};

TEST_F(MainFrameTest, IsTitledAndSizedAsTheProductsFrame) {
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Tarvex 3 Release 3"));
    EXPECT_EQ(m_frame->minimumSize(), QSize(600, 400));
    m_frame->show();
    m_frame->resize(300, 200);
    EXPECT_GE(m_frame->width(), 600);
    EXPECT_GE(m_frame->height(), 400);
    EXPECT_TRUE(m_frame->menuBar()->actions().isEmpty());
    EXPECT_FALSE(m_frame->windowIcon().isNull());
}

TEST_F(MainFrameTest, RebuildsItsMenusWithoutDoublingThem) {
    int started = 0;
    m_frame->SetModuleStarter([&](CKernelInterface& kernel) {
        EXPECT_EQ(&kernel, &m_kernel);
        // The menus are there before the console module adds its own.
        EXPECT_EQ(m_frame->menuBar()->actions().size(), 3);
        ++started;
    });
    m_frame->OnWindowCode(CKernelCallback::kWindowCodeServerConfiguration, 0);
    // Something the console module added goes with the next rebuild, too.
    m_frame->menuBar()->addMenu(QStringLiteral("Module"));
    m_frame->OnWindowCode(CKernelCallback::kWindowCodeServerConfiguration, 0);
    EXPECT_EQ(started, 2);

    EXPECT_EQ(BarTexts(), (QStringList{"File", "Tools", "Help"}));
    CFrameMenuBar& menus = m_frame->GetMenus();
    EXPECT_EQ(menus.FindMenuItem(menus.GetPopup(0)), 0);
    EXPECT_EQ(menus.FindMenuItem(menus.GetPopup(3)), 1);
    EXPECT_EQ(menus.FindMenuItem(menus.GetPopup(4)), 2);
    EXPECT_EQ(menus.GetPopup(1), nullptr);
    EXPECT_EQ(menus.GetPopup(2), nullptr);

    QStringList help;
    for (QAction* action : menus.GetPopup(4)->actions())
        help << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(help, (QStringList{"Contents", "-", "Change Language", "-", "About Tarvex..."}));
    EXPECT_EQ(menus.GetPopup(0)->actions().at(0)->text(), QStringLiteral("Exit"));
    EXPECT_EQ(menus.GetPopup(3)->actions().at(0)->text(), QStringLiteral("Set Remote Password"));
    // The popups are the in-house menus, Contents and About with their pictures.
    for (int slot : {0, 3, 4})
        EXPECT_EQ(CQRVMenu::FromHandle(menus.GetPopup(slot)), menus.GetMenu(slot));
    auto picture = [&](DWORD command) {
        return CQRVMenu::GetActionData(menus.FindCommand(command))->ownPicture;
    };
    EXPECT_GE(picture(FrameCommand::kHelpContents), 0);
    EXPECT_GE(picture(FrameCommand::kAbout), 0);
    EXPECT_EQ(picture(FrameCommand::kChangeLanguage), -1);
}

// A chart that counts the calls of the program's close.
class ClosingChart : public CRMChartWnd {
public:
    using CRMChartWnd::CRMChartWnd;
    void Initialize(CQRVInterface*, CRMComm*) override {}
    void Connect(DWORD) override {}
    void Disconnect() override {}
    void UpdateRun() override {}
    void OnProgramClosing() override { ++told; }
    int told = 0;
};

TEST_F(MainFrameTest, AsksBeforeTheOperatorClosesIt) {
    m_frame->show();
    ClosingChart chart(m_frame.get());
    // No: the console stays and nothing is saved.
    m_answer = false;
    EXPECT_FALSE(m_frame->close());
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0],
              std::make_pair(std::string("Do you want to exit the program?"), std::string("Exit Program")));
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_EQ(m_kernel.shutdowns, 0);
    EXPECT_EQ(m_profile->GetProfileInt("Frame", "Status", -1), -1);
    EXPECT_EQ(chart.told, 0);

    // Yes: the placement is saved, the charts stop drawing on their timers and the kernel is
    // asked to stop; the window waits for it.
    m_answer = true;
    EXPECT_FALSE(m_frame->close());
    EXPECT_EQ(m_kernel.shutdowns, 1);
    EXPECT_EQ(chart.told, 1);
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_EQ(m_profile->GetProfileInt("Frame", "Status", -1), 1);
    EXPECT_NE(m_profile->GetProfileInt("Frame", "Right", -1), -1);
    // Closing again while the kernel stops asks nothing.
    m_frame->close();
    EXPECT_EQ(m_questions.size(), 2u);
    EXPECT_EQ(m_kernel.shutdowns, 1);

    m_frame->OnWindowCode(CKernelCallback::kWindowCodeAllModulesStopped, 0);
    EXPECT_FALSE(m_frame->isVisible());
}

TEST_F(MainFrameTest, EndsWhenTheConnectionToItsOwnServerEnds) {
    m_frame->show();
    m_frame->OnWindowCode(CKernelCallback::kWindowCodeConnectionOpened, 0x0100007F);
    EXPECT_TRUE(m_frame->IsConnected());
    // Another connection ended; the one to this computer's server is still there.
    m_kernel.local = 1;
    m_frame->OnWindowCode(CKernelCallback::kWindowCodeConnectionClosed, 0);
    EXPECT_EQ(m_kernel.shutdowns, 0);

    m_kernel.local = 0;
    m_frame->OnWindowCode(CKernelCallback::kWindowCodeConnectionClosed, 0);
    EXPECT_EQ(m_kernel.shutdowns, 1);
    EXPECT_TRUE(m_questions.empty());
    m_frame->OnWindowCode(CKernelCallback::kWindowCodeAllModulesStopped, 0);
    EXPECT_FALSE(m_frame->isVisible());
    // Ended by the server, the placement of this run is not kept.
    EXPECT_EQ(m_profile->GetProfileInt("Frame", "Status", -1), -1);
}

TEST_F(MainFrameTest, EndsWhenTheConnectionDoesNotOpenInTime) {
    m_frame->show();
    m_frame->StartConnectionDeadline(std::chrono::milliseconds(10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_kernel.shutdowns == 1; }, 20000));
    EXPECT_TRUE(m_frame->IsShutdownRequested());
}

TEST(ContextHelpTest, FindsTheTopicFromTheWindowUpThroughItsParents) {
    TestApplication();
    CContextHelp help;
    EXPECT_EQ(help.GetSize(), 73u);
    EXPECT_EQ(help.Find(10005), 849u);
    EXPECT_EQ(help.Find(20012), 925u);
    EXPECT_EQ(help.Find(1026), 930u);
    EXPECT_EQ(help.Find(22020), 928u);
    EXPECT_EQ(help.Find(12345), 0u);

    // A control on a wizard page in a dialog: the control's own id is in no topic.
    CQRVDialog dialog(10002, nullptr);
    dialog.OnInitDialog();
    QWidget page(&dialog);
    QLineEdit control(&page);
    CContextHelp::SetControlID(&control, 1001);
    CContextHelp::SetControlID(&page, 22052);
    EXPECT_EQ(help.FindContextHelpID(&control), 854u);
    // A control's own id counts.
    CContextHelp::SetControlID(&control, 12061);
    EXPECT_EQ(help.FindContextHelpID(&control), 862u);
    CContextHelp::SetControlID(&control, 1001);

    // A parent whose id is 32768 is looked up by that id (no topic, so the dialog's counts); one
    // of 32769 or more by its template id.
    page.setProperty(CQRVDialog::kTemplateIdProperty, 12061u);
    CContextHelp::SetControlID(&page, 32768);
    EXPECT_EQ(help.FindContextHelpID(&control), 853u);
    CContextHelp::SetControlID(&page, 32769);
    EXPECT_EQ(help.FindContextHelpID(&control), 862u);
    CContextHelp::SetControlID(&page, 0);
    EXPECT_EQ(help.FindContextHelpID(&control), 862u);

    // Nothing on the way up: no topic.
    QWidget alone;
    QLineEdit inside(&alone);
    EXPECT_EQ(help.FindContextHelpID(&inside), 0u);
    EXPECT_EQ(help.FindContextHelpID(nullptr), 0u);
}

TEST(ContextHelpTest, OpensTheTopicsPageOrTheIndex) {
    TempFolder folder;
    std::ofstream(folder.Path() / "862.html") << "<html></html>";
    EXPECT_EQ(CContextHelp::GetHelpPage(folder.Path(), 862), folder.Path() / "862.html");
    EXPECT_EQ(CContextHelp::GetHelpPage(folder.Path(), 853), folder.Path() / "index.html");
    EXPECT_EQ(CContextHelp::GetHelpPage(folder.Path(), 0), folder.Path() / "index.html");
}

TEST_F(MainFrameTest, F1OpensTheHelpOfTheFocusedWindow) {
    std::filesystem::create_directories(m_folder.Path() / "Help");
    std::ofstream(m_folder.Path() / "Help" / "862.html") << "<html></html>";

    CQRVDialog dialog(12061, m_frame.get());
    auto* edit = new QLineEdit(&dialog);
    dialog.show();
    dialog.activateWindow();
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
    QTest::keyClick(dialog.windowHandle(), Qt::Key_F1);
    ASSERT_EQ(m_pages.size(), 1u);
    EXPECT_EQ(m_pages[0].toLocalFile().toStdString(), (m_folder.Path() / "Help" / "862.html").string());
    // The key went to the help, not to the control.
    EXPECT_TRUE(edit->text().isEmpty());

    // Help Contents: the index.
    m_frame->ShowContextHelp(nullptr);
    ASSERT_EQ(m_pages.size(), 2u);
    EXPECT_EQ(m_pages[1].toLocalFile().toStdString(), (m_folder.Path() / "Help" / "index.html").string());
}

// A page that is not there is named as the file that cannot be opened; a page that is there, when
// no browser starts, says that the browser failed, and where the page is.
TEST_F(MainFrameTest, AHelpPageThatCannotBeOpenedIsToldWithWhatFailedAndWhereItIs) {
    std::vector<std::string> told;
    m_frame->SetTeller(
        [&](const std::string& title, const std::string& text) { told.push_back(title + "|" + text); });
    m_frame->SetHelpOpener([](const QUrl&) { return false; });
    const std::filesystem::path page = m_folder.Path() / "Help" / "index.html";
    std::filesystem::remove(page);
    m_frame->ShowContextHelp(nullptr);
    std::filesystem::create_directories(page.parent_path());
    std::ofstream(page) << "<html></html>";
    m_frame->ShowContextHelp(nullptr);
    EXPECT_EQ(told, (std::vector<std::string>{
                        "Help|Unable to open " + page.string(),
                        "Help|No web browser could be started to show the help page. The page is here:\n" +
                            page.string()}));
}

}  // namespace main_frame_test
