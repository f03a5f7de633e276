// The module window frame in an MDI area: its look, its placement in the profile, and the close
// box that asks the module instead of closing.
#include "controls/QRVBaseChildWnd.h"

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "controls/Profile.h"
#include "controls/tests/QtTestSupport.h"
#include "kernel/BaseModule.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace qrvbase_child_wnd_test {

using controlstest::TestApplication;
using Placement = CQRVBaseChildWnd::WindowPlacement;

// A container that records what its module asks for.
class RecordingContainer : public CModuleContainerOperations {
public:
    // These overrides only satisfy the interface. The requests answer null, so a module wired to
    // this container gets no reply from the kernel side.
    void KernelSendMessage(std::unique_ptr<CMessage>) override {}
    void ThreadSendMessage(std::unique_ptr<CMessage>) override {}
    std::unique_ptr<CMessage> KernelRequestMessage(std::unique_ptr<CMessage>) override { return nullptr; }
    // Nothing is started or stopped. Each call is appended in order, so a test can check both the
    // arguments and how many times the module asked.
    void StartStopModule(WORD moduleType, int start) override { requests.emplace_back(moduleType, start); }
    void* KernelCreateDockableWindow(const std::string&, DWORD, DWORD, DWORD, DWORD, DWORD) override {
        return nullptr;
    }

    std::vector<std::pair<WORD, int>> requests;
};

// Only ProcessMessage is supplied, so the module keeps the identity the base class gives it. The
// close box test sees that identity as 0xFFFF.
class FakeModule : public CBaseModule {
public:
    std::unique_ptr<CMessage> ProcessMessage(CMessage&) override { return nullptr; }
};

// A main window with a menu bar and an MDI area, and a profile in a program folder.
class ChildWndTest : public ::testing::Test {
protected:
    // The order matters: widgets need an application object, and the program folder is set before
    // the profile path is asked for, so the profile lands in the temporary folder.
    void SetUp() override {
        TestApplication();
        platform::ProgramFolder::Set(m_folder.Path());
        m_profile = std::make_unique<CProfile>(CProfile::GetProgramProfilePath("Tarvex"));
        // The program profile is a borrowed pointer. The fixture keeps ownership through m_profile
        // and has to unregister it before that object dies.
        CProfile::SetProgramProfile(m_profile.get());
        m_main = std::make_unique<QMainWindow>();
        m_main->menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"));
        // setCentralWidget hands the area to the main window, so m_area is a plain observer and
        // must not be deleted or used after m_main is gone.
        m_area = new QMdiArea;
        m_main->setCentralWidget(m_area);
        m_main->resize(800, 600);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
    }
    // TearDown runs before the fixture's members are destroyed, so the global pointer is cleared
    // while the profile still exists.
    void TearDown() override { CProfile::SetProgramProfile(nullptr); }

    // A created frame of the module window section.
    std::unique_ptr<CQRVBaseChildWnd> Frame(const char* section = "Modules\\Tarvex") {
        // The caller owns the frame even though it sits inside the MDI area. A test's locals die
        // before the fixture's main window, and a destroyed QObject takes itself off its parent,
        // so it is not deleted twice.
        auto frame = std::make_unique<CQRVBaseChildWnd>();
        frame->SetSettingsSection(section);
        EXPECT_TRUE(frame->Create(m_area));
        return frame;
    }
    // The default of -99 stands for a missing key. It differs from the values the tests expect to
    // be stored, among them 0 and -1.
    int Saved(const char* key) const { return m_profile->GetProfileInt("Modules\\Tarvex", key, -99); }

    // Members are destroyed in reverse order: the main window first, then the profile, and the
    // folder last. Keep the folder first so it outlives the profile kept in it.
    TempFolder m_folder;
    std::unique_ptr<CProfile> m_profile;
    std::unique_ptr<QMainWindow> m_main;
    QMdiArea* m_area = nullptr;
};

TEST_F(ChildWndTest, TheFrameHasACaptionAndNothingToSizeItWith) {
    CQRVBaseChildWnd frame;
    EXPECT_EQ(frame.GetSettingsSection(), "Undefined");
    // The title and the minimise and maximise hints are set before Create to show that Create
    // overrides both.
    frame.setWindowTitle(QStringLiteral("Something else"));
    frame.setWindowFlags(Qt::SubWindow | Qt::WindowMinMaxButtonsHint);
    ASSERT_TRUE(frame.Create(m_area));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Unknown module"));
    const Qt::WindowFlags flags = frame.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(frame.mdiArea(), m_area);
    // Hidden actions may stay in the system menu, so only the visible ones are checked. A visible
    // entry for sizing, minimising or maximising would fail here.
    for (QAction* action : frame.systemMenu()->actions()) {
        if (action->isVisible()) {
            EXPECT_TRUE(action->text() == QStringLiteral("&Close") ||
                        action->text() == QStringLiteral("&Move") ||
                        action->text() == QStringLiteral("Stay on &Top") || action->isSeparator())
                << action->text().toStdString();
        }
    }

    // Dragging the lower right corner does not size it.
    frame.setGeometry(20, 20, 300, 200);
    frame.ActivateFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // Two pixels in from the lower right, at (298, 198), which is where a sizable subwindow would
    // offer its corner grip.
    const QPoint corner(frame.width() - 2, frame.height() - 2);
    auto send = [&frame](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, frame.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&frame, &event);
    };
    // The move without a button comes first because QMdiSubWindow chooses its operation from the
    // hover position, and the press then starts that operation. Without it the drag would prove
    // nothing.
    send(QEvent::MouseMove, corner, Qt::NoButton);
    send(QEvent::MouseButtonPress, corner, Qt::LeftButton);
    // If sizing were possible, this drag would grow the frame from 300 × 200 to 360 × 240.
    send(QEvent::MouseMove, corner + QPoint(60, 40), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, corner + QPoint(60, 40), Qt::NoButton);
    EXPECT_EQ(frame.size(), QSize(300, 200));
}

TEST_F(ChildWndTest, AFirstStartKeepsTheCreatedPlacement) {
    auto frame = Frame();
    frame->setGeometry(20, 30, 300, 200);
    // The profile has no entry for the section yet, so loading reports -1 and leaves the geometry
    // as set above.
    EXPECT_EQ(frame->LoadSettings(), -1);
    frame->ActivateFrame(CQRVBaseChildWnd::kShowMaximized);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->isMaximized()) << "the current show state, not the asked one";
    EXPECT_EQ(frame->geometry(), QRect(20, 30, 300, 200));
    EXPECT_EQ(m_area->activeSubWindow(), frame.get());

    // Without a program profile nothing is read or written.
    CProfile::SetProgramProfile(nullptr);
    // With no program profile registered, this must leave the fixture's file alone. Saved reads
    // m_profile directly, so a stray write would show as a Flags value other than -99.
    frame->SaveSettings();
    EXPECT_EQ(frame->LoadSettings(), -1);
    CProfile::SetProgramProfile(m_profile.get());
    EXPECT_EQ(Saved("Flags"), -99);
}

TEST_F(ChildWndTest, ThePlacementRoundTripsAndComesBackOnEveryActivation) {
    auto frame = Frame();
    // The edges are stored as left + width and top + height: 15 + 320 = 335 and 25 + 210 = 235.
    // QRect::right() and bottom() would give one less.
    frame->setGeometry(15, 25, 320, 210);
    frame->ActivateFrame();
    frame->SaveSettings();
    struct Key {
        const char* key;
        int value;
    };
    // ShowCmd 1 is the normal state. The minimised and maximised positions are written as -1.
    const Key keys[] = {{"Flags", 0},
                        {"ShowCmd", 1},
                        {"MinPosition_x", -1},
                        {"MinPosition_y", -1},
                        {"MaxPosition_x", -1},
                        {"MaxPosition_y", -1},
                        {"NormalPosition_top", 25},
                        {"NormalPosition_bottom", 235},
                        {"NormalPosition_left", 15},
                        {"NormalPosition_right", 335}};
    for (const Key& k : keys)
        EXPECT_EQ(Saved(k.key), k.value) << k.key;

    // A new frame of the module comes back there, and goes back there on every activation.
    frame.reset();
    auto again = Frame();
    // A geometry unlike the saved one, so the rectangle expected below can only have come from the
    // profile.
    again->setGeometry(100, 100, 200, 150);
    again->ActivateFrame();
    EXPECT_EQ(again->geometry(), QRect(15, 25, 320, 210));
    // This move is not saved, so the next activation undoes it. Code that wants to keep a new
    // position has to call SaveSettings before ActivateFrame runs again.
    again->move(60, 70);
    again->ActivateFrame();
    EXPECT_EQ(again->geometry(), QRect(15, 25, 320, 210));
}

TEST_F(ChildWndTest, AFrameSavedMaximisedComesBackMaximised) {
    auto frame = Frame();
    frame->setGeometry(40, 50, 300, 200);
    frame->ActivateFrame();
    // Maximised after the activation, so the frame has a normal rectangle of (40, 50, 300, 200) to
    // remember.
    frame->showMaximized();
    ASSERT_TRUE(frame->isMaximized());
    frame->SaveSettings();
    EXPECT_EQ(Saved("ShowCmd"), CQRVBaseChildWnd::kShowMaximized);
    EXPECT_EQ(Saved("NormalPosition_left"), 40) << "the restored rectangle, not the maximised one";
    EXPECT_EQ(Saved("NormalPosition_right"), 340);

    frame.reset();
    auto again = Frame();
    // The saved state wins over the argument: kShowNormal is asked for, yet the frame comes up
    // maximised.
    again->ActivateFrame(CQRVBaseChildWnd::kShowNormal);
    EXPECT_TRUE(again->isMaximized());
    // Restoring must bring back the stored rectangle: left 40 and right 340 give the width of 300
    // again.
    again->showNormal();
    EXPECT_EQ(again->geometry(), QRect(40, 50, 300, 200));
}

TEST_F(ChildWndTest, NothingIsSavedBeforeCreateAndTheDefaultSectionIsUndefined) {
    CQRVBaseChildWnd frame;
    // There is no window before Create, so saving must write nothing, not even to the default
    // section.
    frame.SaveSettings();
    EXPECT_EQ(m_profile->GetProfileInt("Undefined", "Flags", -99), -99);
    ASSERT_TRUE(frame.Create(m_area));
    // After Create the same call does write, even though the frame was never activated. Frames
    // that are given no section of their own all use the keys under "Undefined".
    frame.SaveSettings();
    EXPECT_EQ(m_profile->GetProfileInt("Undefined", "Flags", -99), 0);
    EXPECT_EQ(m_profile->GetProfileInt("Undefined", "ShowCmd", -99), 1);
}

TEST_F(ChildWndTest, TheCloseBoxAsksTheModuleAndKeepsTheWindow) {
    // The container and the module are declared before the frame, so both outlive the frame that
    // refers to the module.
    RecordingContainer container;
    FakeModule module;
    module.SetContainer(&container, nullptr, 0, 0);
    auto frame = Frame();
    frame->SetModule(&module);
    frame->ActivateFrame();

    // close() returns false because the frame refuses the close event. The request to the module
    // is its only effect.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    // The second way to close goes through the area and reaches the active subwindow, which is why
    // the frame was activated first.
    m_area->closeActiveSubWindow();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(m_area->subWindowList().size(), 1);
    // The module's own identity (all ones until the kernel names it) and state 0, once per close.
    const std::vector<std::pair<WORD, int>> expected{{0xFFFF, 0}, {0xFFFF, 0}};
    EXPECT_EQ(container.requests, expected);

    // Without a module the close box does nothing at all.
    frame->SetModule(nullptr);
    // The close is still refused without a module, and the count stays at the two requests made
    // before.
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(container.requests.size(), 2u);
}

TEST_F(ChildWndTest, ActivatingFramesLeavesTheMainMenuAlone) {
    QMenuBar* bar = m_main->menuBar();
    // The action list is copied before any frame exists. Comparing both the bar and this list
    // catches a replaced menu bar as well as added or removed menus.
    const QList<QAction*> actions = bar->actions();
    auto first = Frame();
    // Separate sections keep the two frames from sharing one saved placement.
    auto second = Frame("Modules\\Other");
    first->ActivateFrame();
    second->ActivateFrame();
    m_area->setActiveSubWindow(first.get());
    m_area->activateNextSubWindow();
    EXPECT_EQ(m_main->menuBar(), bar);
    EXPECT_EQ(bar->actions(), actions);
}

}  // namespace qrvbase_child_wnd_test
