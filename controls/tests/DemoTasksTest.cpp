// A results dialog with the task panel at its side, in the three background styles, one link
// hovered and (styles 3 and 1) one group collapsed. With TARVEX_SHOTS set it saves
// "QRVTasksControl-style<n>.png" there, to be looked at (run it under a real display server,
// such as xvfb-run, with QT_QPA_PLATFORM=xcb).
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QCursor>
#include <QtTest/QTest>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QTreeWidget>

#include "controls/QRVImageList.h"
#include "controls/QRVInterface.h"
#include "controls/QRVTasksControl.h"
#include "controls/tests/DemoSupport.h"
#include "controls/tests/QtTestSupport.h"
#include "controls/tests/TestPictures.h"

namespace demo_tasks_test {

using controlstest::PointAt;

// The look and the picture list are handed to every panel by address, so they are declared outside
// the loop and outlive each dialog.
TEST(DemoTasksTest, ResultsDialogPanelInEachStyle) {
    controlstest::TestApplication();
    CQRVInterface look;
    look.Initialize();
    CQRVImageList pictures;
    pictures.Add(controlstest::PictureStrip(6));

    // Style 2 keeps all groups open; the other two also go through the collapsing step below. Each
    // pass builds a new dialog, so no group starts out collapsed by an earlier pass.
    for (int style : {2, 3, 1}) {
        SCOPED_TRACE(style);
        QWidget dialog;
        dialog.setWindowTitle(QStringLiteral("Results"));
        auto* layout = new QHBoxLayout(&dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* panel = new CQRVTasksControl;
        panel->setFixedWidth(200);
        panel->SetQRVInterface(&look);
        panel->SetLinkCursor(QCursor(Qt::PointingHandCursor));
        panel->SetBackgroundStyle(style);
        panel->SetBkColor(RGB(255, 255, 255));
        panel->SetGroupImageList(&pictures);
        EXPECT_TRUE(panel->SetPng(2));
        // `AddGroup` returns the number by which `AddItem` and later `GetGroup` find the group.
        // The items count from 1 to 7 across all three groups instead of starting anew in each.
        const int results = panel->AddGroup(QStringLiteral("Results"));
        panel->AddItem(results, QStringLiteral("Print results"), 1, 1, 1, 1);
        panel->AddItem(results, QStringLiteral("Export results to a file"), 2, 0, 0, 1);
        panel->AddItem(results, QStringLiteral("Upload results"), 3, 4, 0, 0);
        const int runs = panel->AddGroup(QStringLiteral("Runs of the selected event"));
        panel->AddItem(runs, QStringLiteral("Recalculate the run"), 4, 2, 0, 1);
        panel->AddItem(runs, QStringLiteral("Show lap chart"), 5, 3, 0, 1);
        const int other = panel->AddGroup(QStringLiteral("Other"));
        panel->AddItem(other, QStringLiteral("Championship standings"), 6, 5, 0, 1);
        panel->AddItem(other, QStringLiteral("Close"), 7, -1, 0, 1);
        layout->addWidget(panel);
        auto* list = new QTreeWidget;
        list->setHeaderLabels({QStringLiteral("Pos"), QStringLiteral("No."), QStringLiteral("Name")});
        // Each text splits at its tabs into the three columns.
        for (const char* row : {"1\t23\tAnna Verbeek", "2\t7\tJonas Berg", "3\t41\tMila Sand"})
            list->addTopLevelItem(new QTreeWidgetItem(QString::fromLatin1(row).split(u'\t')));
        layout->addWidget(list, 1);
        dialog.resize(560, 380);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

        if (style != 2) {
            // The result is not used. The call comes before the caption's rectangle is read, and
            // again before the link's, after the click may have changed the panel.
            panel->HitTest(QPoint());
            const QPoint caption = panel->GetGroup(runs)->header.center();
            // The rectangles are in the coordinates of the viewport, so the mouse events go there
            // and not to the panel itself.
            PointAt(panel->viewport(), caption);
            QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, caption);
            EXPECT_TRUE(panel->GetGroup(runs)->collapsed);
        }
        panel->HitTest(QPoint());
        // Item 1 is the second link, "Export results to a file". It belongs to the first group,
        // which stays open in every style.
        const QPoint link = panel->GetGroup(results)->items[1]->hit.center();
        // Leaving a caption only ends its hover; a later move hovers the link.
        PointAt(panel->viewport(), link);
        // Each try moves the mouse by one pixel, to x + 1, then x, then x + 1 again, so that every
        // move is a real change of position. The tries stop once the link reports its hover, or
        // fail after five seconds.
        int step = 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QTest::mouseMove(panel->viewport(), link + QPoint(++step % 2, 0));
                return panel->GetGroup(results)->items[1]->hover == 1;
            },
            5000));
        QTest::qWait(50);

        const QImage shot = dialog.grab().toImage();
        // Without the variable no picture is written, but the checks above have still run.
        const QString folder = qEnvironmentVariable("TARVEX_SHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            EXPECT_TRUE(
                shot.save(QDir(folder).filePath(QStringLiteral("QRVTasksControl-style%1.png").arg(style))));
        }
    }
}

}  // namespace demo_tasks_test
