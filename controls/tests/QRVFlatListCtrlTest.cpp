// The flat list as a widget (offscreen): rows appended paint only themselves while any other
// change paints the page, a change of rows costs only those on the page, cells show the model's
// colours and the selection, keys and clicks move and select whole rows, and what it shows is
// what it exports and prints.
#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <QtPrintSupport/QPrinter>
#include <QtTest/QTest>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "controls/QRVFlatListCtrl.h"
#include "controls/QRVHeaderCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/tests/QtTestSupport.h"
#include "platform/tests/TempFolder.h"

namespace qrvflatlist_ctrl_test {

constexpr int kColumns = 4;

void AddRow(QStandardItemModel& model) {
    QList<QStandardItem*> cells;
    const int row = model.rowCount();
    for (int c = 0; c < kColumns; ++c)
        cells.push_back(new QStandardItem(QStringLiteral("r%1c%2").arg(row).arg(c)));
    model.appendRow(cells);
}

// Lays out what waits at once, as a list that times its layouts does.
// Counts the cells it is asked to place.
class LaidOutList : public CQRVFlatListCtrl {
public:
    using CQRVFlatListCtrl::executeDelayedItemsLayout;
    QRect visualRect(const QModelIndex& index) const override {
        ++placed;
        return CQRVFlatListCtrl::visualRect(index);
    }
    mutable long long placed = 0;
};

class QRVFlatListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int c = 0; c < kColumns; ++c)
            model.setHorizontalHeaderItem(c, new QStandardItem(QStringLiteral("Col %1").arg(c)));
        for (int r = 0; r < 500; ++r)
            AddRow(model);
        list.setModel(&model);
        list.resize(400, 200);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        Paint();
    }
    // What the window system would paint now: what changed since the last paint.
    long long Paint() {
        const long long before = list.GetCellDrawer()->GetDrawnCells();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(&list, QEvent::UpdateRequest);
        return list.GetCellDrawer()->GetDrawnCells() - before;
    }
    QColor PixelOfCell(int row, int column) {
        const QRect cell = list.visualRect(model.index(row, column));
        return list.viewport()->grab().toImage().pixelColor(cell.left() + 1, cell.center().y());
    }

    // The application comes before the widgets.
    struct Application {
        Application() { controlstest::TestApplication(); }
    } m_application;
    QStandardItemModel model;
    LaidOutList list;
};

TEST_F(QRVFlatListCtrlTest, AppendedRowsPaintOnlyThemselvesAndOtherChangesThePage) {
    list.scrollToBottom();
    const long long page = Paint();
    ASSERT_GE(page, 5 * kColumns) << "the page after the scroll";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        AddRow(model);
        list.executeDelayedItemsLayout();
        list.scrollToBottom();
        EXPECT_LE(Paint(), 2 * kColumns) << "the new row (and a row cut at the bottom)";
        const QRect last = list.visualRect(model.index(model.rowCount() - 1, 0));
        EXPECT_TRUE(last.isValid() && last.bottom() < list.viewport()->height()) << "the new row is in sight";
    }
    EXPECT_EQ(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());

    // Rows appended out of sight paint nothing; a row taken away lays the page out again.
    list.scrollToTop();
    Paint();
    AddRow(model);
    list.executeDelayedItemsLayout();
    EXPECT_EQ(Paint(), 0);
    model.removeRow(0);
    list.executeDelayedItemsLayout();
    EXPECT_GE(Paint(), 5 * kColumns);
}

TEST_F(QRVFlatListCtrlTest, AChangeOfRowsCostsOnlyTheRowsOnThePage) {
    // Every row changed: the page is painted, and no cell off the page is placed (a list of
    // 300,000 rows would ask for millions of places).
    const auto changed = [&](int first, int last) {
        list.placed = 0;
        emit model.dataChanged(model.index(first, 0), model.index(last, kColumns - 1));
        return list.placed;
    };
    const int perPage = list.GetRowsInView();
    EXPECT_LE(changed(0, model.rowCount() - 1), (perPage + 1) * kColumns);
    EXPECT_GE(Paint(), perPage * kColumns);
    // Rows below the page: nothing placed, nothing painted.
    EXPECT_EQ(changed(perPage + 5, model.rowCount() - 1), 0);
    EXPECT_EQ(Paint(), 0);
    // Scrolled to the end, a change that reaches into the page repaints its rows there.
    list.scrollToBottom();
    Paint();
    const int top = list.GetTopRow();
    changed(top - 100, top + 1);
    EXPECT_EQ(Paint(), 2 * kColumns);
    emit model.dataChanged(model.index(top + 2, 1), model.index(top + 2, 1));
    EXPECT_EQ(Paint(), 1) << "one cell";
}

TEST_F(QRVFlatListCtrlTest, CellsShowTheModelsColoursAndTheSelection) {
    model.item(1, 1)->setBackground(QColor(255, 255, 0));
    model.item(1, 2)->setText(QStringLiteral("a text far too long for the width the column has"));
    Paint();
    EXPECT_EQ(PixelOfCell(1, 1), QColor(255, 255, 0));
    EXPECT_EQ(PixelOfCell(2, 1), list.palette().color(QPalette::Base));

    const QColor highlight = list.palette().color(QPalette::Active, QPalette::Highlight);
    list.activateWindow();
    list.selectionModel()->select(model.index(2, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Paint();
    const QColor selected = PixelOfCell(2, 1);
    EXPECT_NE(selected, list.palette().color(QPalette::Base));
    EXPECT_TRUE(selected == highlight ||
                selected == list.palette().color(QPalette::Inactive, QPalette::Highlight));
    EXPECT_EQ(PixelOfCell(1, 1), QColor(255, 255, 0)) << "an unselected row keeps its colour";
    EXPECT_GE(list.GetRowHeight(), list.fontMetrics().height());
}

TEST_F(QRVFlatListCtrlTest, KeysAndClicksMoveAndSelectWholeRows) {
    list.setFocus();
    const auto selectedRows = [&] {
        std::vector<int> rows;
        for (const QModelIndex& index : list.selectionModel()->selectedRows())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    const auto centre = [&](int row, int column) {
        return list.visualRect(model.index(row, column)).center();
    };
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre(3, 2));
    EXPECT_EQ(selectedRows(), std::vector<int>{3});
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(5, 0));
    EXPECT_EQ(selectedRows(), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(list.selectionModel()->selectedIndexes().size(), 3 * kColumns) << "whole rows";

    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.currentIndex().row(), 6);
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(list.currentIndex().row(), 499);
    EXPECT_EQ(selectedRows(), std::vector<int>{499});
    const QRect last = list.visualRect(model.index(499, 0));
    EXPECT_TRUE(last.top() >= 0 && last.bottom() < list.viewport()->height())
        << "the end scrolled into sight";
    QTest::keyClick(&list, Qt::Key_PageUp);
    EXPECT_EQ(list.currentIndex().row(), 499 - list.GetRowsInView());
    QTest::keyClick(&list, Qt::Key_Home);
    EXPECT_EQ(list.currentIndex().row(), 0);
    EXPECT_EQ(list.GetTopRow(), 0);
    EXPECT_EQ(list.indexAt(centre(2, 1)), model.index(2, 1));

    // A wider column moves the ones after it.
    const int before = list.visualRect(model.index(0, 2)).left();
    list.GetHeaderCtrl()->resizeSection(1, list.GetHeaderCtrl()->sectionSize(1) + 30);
    EXPECT_EQ(list.visualRect(model.index(0, 2)).left(), before + 30);
}

TEST_F(QRVFlatListCtrlTest, ExportAndPrintCarryWhatTheListShows) {
    TempFolder folder;
    const CListSnapshot shown = list.GetSnapshot();
    ASSERT_EQ(shown.rows.size(), 500u);
    EXPECT_EQ(shown.captions.front(), "Col 0");
    EXPECT_EQ(shown.rows[7][3], "r7c3");
    list.selectionModel()->select(model.index(7, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(list.GetSnapshot(true).rows.size(), 1u);
    EXPECT_EQ(list.GetSnapshot(true).rows.front().front(), "r7c0");

    const std::string csv = (folder.Path() / "rows").string();
    ASSERT_TRUE(list.ExportChosen("Rows", csv, 1));
    std::ifstream file(csv + ".csv", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("r499c3"), std::string::npos) << text.substr(0, 200);

    CQRVInterface look;
    look.Initialize();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = (folder.Path() / "rows.pdf").string();
    printer.setOutputFileName(QString::fromStdString(pdf));
    list.PrintTo(printer, "Rows", look, true);
    std::ifstream printed(pdf, std::ios::binary | std::ios::ate);
    EXPECT_GT(static_cast<long long>(printed.tellg()), 500);
}

// A drawer keeps the widths of the texts it drew: the same text again, in another font or cut to
// its room, is placed as a drawer that measures it afresh places it.
TEST(QRVFlatCellDrawerTest, AKeptWidthPlacesTheTextAsAFreshMeasureDoes) {
    controlstest::TestApplication();
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 90, 20);
    option.state = QStyle::State_Enabled;
    option.textElideMode = Qt::ElideRight;
    option.palette.setColor(QPalette::Text, Qt::black);
    QFont large = option.font;
    large.setPointSize(option.font.pointSize() + 5);
    auto draw = [&](const CQRVFlatCellDrawer& drawer, const CQRVFlatCellDrawer::SCell& cell) {
        QImage image(100, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(option.font);
        drawer.Paint(&painter, option, cell, 0);
        return image;
    };
    struct Case {
        const char* name;
        QString text;
        Qt::Alignment alignment;
        bool largeFont;
    };
    const Case cases[] = {
        {"right", "12:34.567", Qt::AlignRight | Qt::AlignVCenter, false},
        {"the same in a larger font", "12:34.567", Qt::AlignRight | Qt::AlignVCenter, true},
        {"the first font again", "12:34.567", Qt::AlignRight | Qt::AlignVCenter, false},
        {"centred", "12:34.567", Qt::AlignHCenter | Qt::AlignVCenter, false},
        {"cut to its room", "a text much wider than its cell", Qt::AlignLeft | Qt::AlignVCenter, false},
        {"cut again", "a text much wider than its cell", Qt::AlignLeft | Qt::AlignVCenter, false},
    };
    CQRVFlatCellDrawer kept(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQRVFlatCellDrawer::SCell cell;
        cell.text = c.text;
        cell.alignment = c.alignment;
        if (c.largeFont)
            cell.font = large;
        option.fontMetrics = QFontMetrics(option.font);
        const QImage shown = draw(kept, cell);
        CQRVFlatCellDrawer fresh(nullptr);
        EXPECT_EQ(shown, draw(fresh, cell));
    }
}

}  // namespace qrvflatlist_ctrl_test
