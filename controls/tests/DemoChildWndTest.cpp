// A console-like main window: the menu bar of menu objects over an MDI area with two module
// frames, one of them holding a task panel, restored and then maximised. With
// TARVEX_SHOTS set it saves "QRVBaseChildWnd-normal.png" and
// "QRVBaseChildWnd-maximised.png" there, to be looked at (run it under a real display server,
// such as xvfb-run, with QT_QPA_PLATFORM=xcb).
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMenuBar>

#include "controls/Profile.h"
#include "controls/QRVBaseChildWnd.h"
#include "controls/QRVImageList.h"
#include "controls/QRVInterface.h"
#include "controls/QRVMenu.h"
#include "controls/QRVTasksControl.h"
#include "controls/tests/DemoSupport.h"
#include "controls/tests/QtTestSupport.h"
#include "controls/tests/TestPictures.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace demo_child_wnd_test {

// Checks that a frame's saved placement survives maximising: SaveSettings stores it, showMaximized
// changes it and ActivateFrame has to bring it back. The second frame is there for the pictures
// and to take the activation away from the first.
TEST(DemoChildWndTest, ModuleFramesInTheMainWindow) {
    controlstest::TestApplication();
    // Declared first and so destroyed last, after the profile and all the windows.
    TempFolder folder;
    platform::ProgramFolder::Set(folder.Path());
    CProfile profile(CProfile::GetProgramProfilePath("Tarvex"));
    // Registers the address of a local object, so it is taken back at the end of the test.
    CProfile::SetProgramProfile(&profile);
    CQRVInterface look;
    look.Initialize();
    CQRVImageList pictures;
    pictures.Add(controlstest::PictureStrip(6));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tarvex"));
    CQRVMenu bar;
    bar.CreateMenu();
    bar.AppendPopup(QStringLiteral("&File"))->AppendItem(QStringLiteral("E&xit"), MF_STRING, 1);
    bar.AppendPopup(QStringLiteral("&Tools"))
        ->AppendItem(QStringLiteral("&General Settings..."), MF_STRING, 2);
    bar.AppendPopup(QStringLiteral("&Help"))->AppendItem(QStringLiteral("&About Tarvex..."), MF_STRING, 3);
    window.setMenuBar(bar.GetMenuBar());
    auto* area = new QMdiArea;
    window.setCentralWidget(area);
    window.resize(720, 480);
    window.show();
    // The frames are placed and grabbed once the window is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Declared after the main window, so both frames are destroyed before it. A Qt parent deletes
    // its children, which must not happen to an object on the stack.
    CQRVBaseChildWnd timing;
    timing.SetSettingsSection("Modules\\Tarvex");
    ASSERT_TRUE(timing.Create(area));
    timing.setWindowTitle(QStringLiteral("Tarvex - Summer Cup"));
    auto* content = new QWidget;
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new CQRVTasksControl;
    panel->setFixedWidth(190);
    panel->SetQRVInterface(&look);
    panel->SetBackgroundStyle(2);
    panel->SetGroupImageList(&pictures);
    // The returned value names the group in the AddItem calls.
    const int run = panel->AddGroup(QStringLiteral("Run"));
    panel->AddItem(run, QStringLiteral("Start the run"), 10, 3, 1, 1);
    panel->AddItem(run, QStringLiteral("Print results"), 11, 1, 0, 1);
    layout->addWidget(panel);
    auto* view = new QLabel(QStringLiteral("Passings and results"));
    view->setAlignment(Qt::AlignCenter);
    layout->addWidget(view, 1);
    timing.setWidget(content);
    // Covers x 20 to 480 and y 20 to 280. The second frame starts at (300, 170), so the two
    // overlap by 180 by 110 pixels and the picture shows which one is in front.
    timing.setGeometry(20, 20, 460, 260);
    timing.ActivateFrame();

    CQRVBaseChildWnd other;
    ASSERT_TRUE(other.Create(area));
    other.setWidget(new QLabel(QStringLiteral("A second module")));
    other.setGeometry(300, 170, 360, 200);
    other.ActivateFrame();
    // Lets the event loop run so that pending layout and painting are done before the grab.
    QTest::qWait(50);
    controlstest::SaveScreenshot(window.grab().toImage(), QStringLiteral("QRVBaseChildWnd-normal.png"));

    // Must come before showMaximized: the geometry expected at the end is the one the frame has
    // now.
    timing.SaveSettings();
    timing.showMaximized();
    // The other frame was activated last, so this one is made the active one again.
    area->setActiveSubWindow(&timing);
    QTest::qWait(50);
    EXPECT_TRUE(timing.isMaximized());
    controlstest::SaveScreenshot(window.grab().toImage(), QStringLiteral("QRVBaseChildWnd-maximised.png"));
    // Activating it again brings back the saved (restored) placement.
    timing.ActivateFrame();
    EXPECT_FALSE(timing.isMaximized());
    EXPECT_EQ(timing.geometry(), QRect(20, 20, 460, 260));
    // The profile goes out of scope here; the global pointer must not outlast it.
    CProfile::SetProgramProfile(nullptr);
}

}  // namespace demo_child_wnd_test
