// A result list filled with a heat's field, sorted by position, beside an empty list, a tree of
// tracks and the floating picture of a dragged column caption. With TARVEX_SHOTS set it
// saves "QRVListCtrl.png", "QRVListHeader-zoom.png" and "QRVHeaderDrag.png" there, to be looked at (run it
// under a real display server, such as xvfb-run, with QT_QPA_PLATFORM=xcb).
#include <gtest/gtest.h>

#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "controls/QRVHeaderCtrl.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVTreeCtrl.h"
#include "controls/tests/DemoSupport.h"
#include "controls/tests/QtTestSupport.h"

namespace demo_list_test {

// The models are locals declared before the window, so they outlive the views that show them. The
// views are made without a parent and are taken over by the window through its layouts.
TEST(DemoListTest, FilledAndEmptyLists) {
    controlstest::TestApplication();
    // One line of the list, all of it text, with the members in the order of the captions below.
    // An empty gap stands for the leader.
    struct Driver {
        const char* position;
        const char* number;
        const char* name;
        const char* laps;
        const char* best;
        const char* gap;
    };
    const Driver field[] = {
        {"1", "17", "Anna Lindqvist", "24", "1:02.417", ""},
        {"2", "4", "Marco Bellini", "24", "1:02.655", "+1.804"},
        {"3", "31", "Jonas Åberg", "24", "1:02.901", "+4.212"},
        {"4", "9", "Chloé Martin", "24", "1:03.118", "+9.530"},
        {"5", "22", "Pat O'Brien", "23", "1:03.440", "1 lap"},
        {"6", "8", "Sven Dahl", "23", "1:03.907", "1 lap"},
        {"7", "55", "Lea Novak", "21", "1:04.210", "3 laps"},
    };
    QStandardItemModel results(0, 6);
    const char* captions[] = {"Pos", "No", "Name", "Laps", "Best lap", "Gap"};
    for (int c = 0; c < 6; ++c)
        results.setHeaderData(c, Qt::Horizontal, QString::fromUtf8(captions[c]));
    // The names hold letters outside ASCII, such as those in "Jonas Åberg", so the text is read as
    // UTF-8. The model takes over the items with `appendRow`.
    for (const Driver& driver : field) {
        QList<QStandardItem*> row;
        for (const char* text :
             {driver.position, driver.number, driver.name, driver.laps, driver.best, driver.gap})
            row.append(new QStandardItem(QString::fromUtf8(text)));
        results.appendRow(row);
    }
    // Three captions and no rows: the list on this model has a header but nothing to show, which
    // brings up its empty text.
    QStandardItemModel nothing(0, 3);
    for (int c = 0; c < 3; ++c)
        nothing.setHeaderData(c, Qt::Horizontal, QString::fromUtf8(captions[c]));
    QStandardItemModel tracks;
    auto* track = new QStandardItem(QStringLiteral("Raceway Nord"));
    track->appendRow(new QStandardItem(QStringLiteral("Finish line")));
    track->appendRow(new QStandardItem(QStringLiteral("Sector 2")));
    tracks.appendRow(track);
    tracks.appendRow(new QStandardItem(QStringLiteral("Kartbahn Süd")));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Results"));
    auto* layout = new QHBoxLayout(&window);
    auto* lists = new QVBoxLayout;
    auto* list = new CQRVListCtrl;
    list->setModel(&results);
    // The widths fix where the captions lie, and the drag at the end relies on that: column 0
    // covers x 0 to 39, column 1 covers 40 to 79 and column 2 covers 80 to 239.
    const int widths[] = {40, 40, 160, 50, 80, 70};
    for (int c = 0; c < 6; ++c)
        list->GetHeaderCtrl()->resizeSection(c, widths[c]);
    list->SetSortColumn(0, 1);
    // Index 2 is the third row. The `Rows` flag widens the selection from the one cell to the
    // whole line.
    list->selectionModel()->select(results.index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    lists->addWidget(list, 3);
    auto* empty = new CQRVListCtrl;
    empty->setModel(&nothing);
    empty->SetEmptyText("There Are No Items To View");
    lists->addWidget(empty, 1);
    layout->addLayout(lists, 3);
    auto* tree = new CQRVTreeCtrl;
    tree->setModel(&tracks);
    tree->expandAll();
    layout->addWidget(tree, 1);
    window.resize(720, 360);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    controlstest::SaveScreenshot(window.grab().toImage(), QStringLiteral("QRVListCtrl.png"));
    // The header four times as large, to see the sort triangle.
    const QImage caption = list->GetHeaderCtrl()->grab().toImage();
    // The first 200 pixels scaled to 800 give the same factor of four as the height, so the
    // caption is not distorted. They hold the first two captions and the first 120 pixels of the
    // third.
    controlstest::SaveScreenshot(caption.copy(0, 0, 200, caption.height()).scaled(800, caption.height() * 4),
                                 QStringLiteral("QRVListHeader-zoom.png"));

    // The caption of the sort column dragged over the first caption.
    CQRVHeaderCtrl* header = list->GetHeaderCtrl();
    QWidget* area = header->viewport();
    const int y = header->height() / 2;
    // The press at x = 20 takes hold of column 0. The first move already goes 40 pixels, enough to
    // count as a drag and not as a click, and the second brings the caption to x = 130 with the
    // button still down.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(20, y));
    QTest::mouseMove(area, QPoint(60, y));
    QTest::mouseMove(area, QPoint(130, y));
    // Checked and drawn before the release, while the drag is still going on. It is an ASSERT
    // because the next statement uses the pointer.
    ASSERT_NE(header->GetDragWnd(), nullptr);
    controlstest::SaveScreenshot(const_cast<CQRVHeaderDragWnd*>(header->GetDragWnd())->grab().toImage(),
                                 QStringLiteral("QRVHeaderDrag.png"));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(130, y));
    // At x = 130 the pointer is past column 1 but still in the left half of column 2, whose middle
    // is at 160. Column 0 therefore changes places with column 1 only, which gives 1, 0, 2 and so
    // on.
    EXPECT_EQ(header->GetOrderArray(), (std::vector<int>{1, 0, 2, 3, 4, 5}));
}

}  // namespace demo_list_test
