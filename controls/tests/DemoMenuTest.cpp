// A main window with a menu bar of menu objects and an open popup, and a context menu with
// pictures from a picture list, in the flat and the classic look. With TARVEX_SHOTS set
// it saves "QRVMenu-<look>.png" and "QRVMenu-context-<look>.png" there, to be looked at (run it
// under a real display server, such as xvfb-run, with QT_QPA_PLATFORM=xcb).
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "controls/QRVMenu.h"
#include "controls/tests/DemoSupport.h"
#include "controls/tests/QtTestSupport.h"
#include "controls/tests/TestPictures.h"

namespace demo_menu_test {

// The ids count up from 200 to 215. None of them is 0, which the separators and the gap in the
// toolbar use.
enum Command : DWORD {
    kOpen = 200,
    kSave,
    kBackup,
    kPrint,
    kExport,
    kExit,
    kSettings,
    kDecoder,
    kSimulator,
    kViewResults,
    kViewLaps,
    kAbout,
    kRecent1,
    kRecent2,
    kPractice,
    kRace,
};

// The window and its popup drawn into one picture, where they are on the screen.
QImage Composite(QWidget& window, QWidget& popup) {
    // A popup is a window of its own, so grabbing the main window does not include it and the two
    // have to be put together. The area spans the main window with its frame and the popup, in
    // screen coordinates.
    const QRect area = window.frameGeometry().united(popup.geometry());
    QImage shot(area.size(), QImage::Format_RGB32);
    shot.fill(QColor(90, 110, 140));
    QPainter painter(&shot);
    // `grab` gives the window without its frame, so it is placed by `geometry`. With the inside at
    // (60, 60) and the area starting at (56, 36), it would be drawn at (4, 24), and the frame
    // would keep the fill colour.
    painter.drawImage(window.geometry().topLeft() - area.topLeft(), window.grab().toImage());
    // Drawn last, so that the popup covers the window where they overlap.
    painter.drawImage(popup.geometry().topLeft() - area.topLeft(), popup.grab().toImage());
    return shot;
}

TEST(DemoMenuTest, MenuBarAndContextMenuInEachLook) {
    controlstest::TestApplication();
    for (bool flat : {true, false}) {
        const QString look = flat ? QStringLiteral("flat") : QStringLiteral("classic");
        SCOPED_TRACE(look.toStdString());
        // The style and the shared pictures are static, so they hold for every menu in the
        // process. They are therefore set before this pass builds its first menu, and the pictures
        // of the pass before are dropped.
        CQRVMenu::ReleaseSharedPictures();
        CQRVMenu::SetFlatStyle(flat);

        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Tarvex"));
        auto* centre = new QLabel;
        centre->setAutoFillBackground(true);
        centre->setPalette(QPalette(QColor(128, 128, 128)));
        window.setCentralWidget(centre);
        window.setGeometry(60, 60, 460, 330);

        CQRVMenu bar;
        ASSERT_TRUE(bar.CreateMenu());
        // `AppendPopup` hands back the menu it adds, and the items go into that one. The test does
        // not delete it.
        CQRVMenu* file = bar.AppendPopup(QStringLiteral("&File"));
        file->AppendItem(QStringLiteral("&Open Event...\tCtrl+O"), MF_STRING, kOpen);
        file->AppendItem(QStringLiteral("&Save\tCtrl+S"), MF_STRING, kSave);
        file->AppendItem(QStringLiteral("&Backup..."), MF_STRING, kBackup);
        file->AppendItem(QString(), MF_SEPARATOR, 0);
        file->AppendItem(QStringLiteral("&Print Results...\tCtrl+P"), MF_STRING, kPrint);
        file->AppendItem(QStringLiteral("&Export Results"), MF_GRAYED, kExport);
        CQRVMenu* recent = file->AppendPopup(QStringLiteral("Recent &Events"));
        recent->AppendItem(QStringLiteral("&1 Summer Cup"), MF_STRING, kRecent1);
        recent->AppendItem(QStringLiteral("&2 Club Race"), MF_STRING, kRecent2);
        file->AppendItem(QString(), MF_SEPARATOR, 0);
        file->AppendItem(QStringLiteral("E&xit Tarvex Workstation\tAlt+F4"), MF_STRING, kExit);
        CQRVMenu* tools = bar.AppendPopup(QStringLiteral("&Tools"));
        tools->AppendItem(QStringLiteral("&General Settings..."), MF_CHECKED, kSettings);
        tools->AppendItem(QStringLiteral("Connect &Decoder..."), MF_STRING, kDecoder);
        tools->AppendItem(QStringLiteral("Track &Simulator"), MF_STRING, kSimulator);
        CQRVMenu* help = bar.AppendPopup(QStringLiteral("&Help"));
        help->AppendItem(QStringLiteral("&About Tarvex..."), MF_STRING, kAbout);
        // The toolbar gives open, save, print, settings and simulator their pictures; backup has
        // a button without a menu item.
        const CQRVToolbarStrip toolbar{controlstest::PictureStrip(6),
                                       {kOpen, kSave, 0, kPrint, kBackup, kSettings, kSimulator}};
        // The strip has six pictures and seven entries, of which six are commands: the 0 stands
        // for no command. The menus are already filled when the toolbar is loaded.
        ASSERT_TRUE(bar.LoadToolbar(toolbar));
        // The new item has the same id as "Export Results", so `kExport` now occurs twice in this
        // menu. The strip passed along has no entry for that id.
        file->InsertItem(static_cast<int>(kExport), QStringLiteral("Export &Passings"), MF_GRAYED, kExport,
                         &toolbar);
        window.setMenuBar(bar.GetMenuBar());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        QMenu* popup = file->GetPopup();
        // Making the popup's action the active one in the bar opens the popup without any mouse
        // movement.
        bar.GetMenuBar()->setActiveAction(popup->menuAction());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        // Positions start at 0 and count the separator: open 0, save 1, backup 2, separator 3, so
        // 4 is "Print Results". Making it active shows the highlight.
        popup->setActiveAction(file->GetItemAction(4));
        QTest::qWait(50);
        // The two ways of counting the items have to agree, also after the insertion.
        EXPECT_EQ(file->GetItemCount(), file->GetMenuItemCount());
        // No item may be narrower than its measured size, or its text would be cut off. Separators
        // are measured too.
        for (QAction* action : popup->actions())
            EXPECT_GE(popup->actionGeometry(action).width(),
                      CQRVMenu::MeasureItem(action->text(), action->isSeparator(), popup->font()).width());
        controlstest::SaveScreenshot(Composite(window, *popup), QStringLiteral("QRVMenu-%1.png").arg(look));
        popup->hide();

        // A context menu with pictures from a list with a magenta mask, one of them checked, one
        // grayed, and check marks without pictures.
        CQRVImageList pictures;
        // The mask colour has to be the very magenta the strip is painted on: `Qt::magenta` is
        // RGB(255, 0, 255).
        pictures.Add(controlstest::PictureStrip(6, Qt::magenta), RGB(255, 0, 255));
        CQRVMenu context;
        ASSERT_TRUE(context.CreatePopupMenu());
        context.AppendItem(QStringLiteral("Show &Results"), MF_CHECKED, kViewResults, &pictures, 2);
        context.AppendItem(QStringLiteral("Show &Laps"), MF_STRING, kViewLaps, &pictures, 4);
        context.AppendItem(QString(), MF_SEPARATOR, 0);
        context.AppendItem(QStringLiteral("&Print..."), MF_STRING, kPrint, &pictures, 1);
        context.AppendItem(QStringLiteral("E&xport..."), MF_GRAYED, kExport, &pictures, 3);
        context.AppendItem(QString(), MF_SEPARATOR, 0);
        // The radio flag alone leaves the item unmarked. The next item adds `MF_CHECKED`, so the
        // picture shows the pair in both states.
        context.AppendItem(QStringLiteral("Pr&actice"), MF_RADIOCHECK, kPractice);
        context.AppendItem(QStringLiteral("R&ace"), MF_CHECKED | MF_RADIOCHECK, kRace);
        context.AppendItem(QStringLiteral("&Settings"), MF_CHECKED, kDecoder);
        QMenu* contextPopup = context.GetPopup();
        // `popup` returns at once, unlike `exec`, which would hold the test until the menu closes.
        contextPopup->popup(window.mapToGlobal(QPoint(150, 90)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(contextPopup));
        contextPopup->setActiveAction(context.GetItemAction(1));
        QTest::qWait(50);
        controlstest::SaveScreenshot(Composite(window, *contextPopup),
                                     QStringLiteral("QRVMenu-context-%1.png").arg(look));
        contextPopup->hide();
    }
    // The style outlives this test, so the flat one is put back for whatever runs next in the
    // process.
    CQRVMenu::SetFlatStyle(true);
    CQRVMenu::ReleaseSharedPictures();
}

}  // namespace demo_menu_test
