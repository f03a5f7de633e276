// The template window: scrolling, the wheel and the scale decided without a display, the
// printer conversion, and the page drawn at each scale where the scroll positions put it.
#include <gtest/gtest.h>

#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

#include <vector>

#include "console/print/editor/MainWnd.h"
#include "console/print/editor/MainWndGeometry.h"
#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/DrawObject.h"
#include "console/print/layout/Paper.h"
#include "console/print/layout/ResultScreen.h"
#include "console/print/layout/tests/PrintTestSupport.h"

namespace mainwnd_test {

using EScroll = CMainWndGeometry::EScroll;
using templatetest::STemplateWindow;

// Steps move from the current position and the result is held within the bar's range: a line is 1
// unit and a page is the bar's page of 300, so page up from 500 gives 200 and from 100 stops at 0.
// A thumb position replaces the current one, and 2000 is cut to 1400. The bottom code goes to 1400
// - 300 = 1100, the last full page, although line, page and thumb moves may reach 1400. The end
// code ignores its thumb value and leaves the position alone.
TEST(MainWndGeometryTest, Scrolling) {
    struct Case {
        int position;
        EScroll code;
        int thumb;
        int expected;
    };
    const std::vector<Case> cases = {
        {10, EScroll::kLineUp, 0, 9},           {0, EScroll::kLineUp, 0, 0},
        {10, EScroll::kLineDown, 0, 11},        {1400, EScroll::kLineDown, 0, 1400},
        {500, EScroll::kPageUp, 0, 200},        {100, EScroll::kPageUp, 0, 0},
        {500, EScroll::kPageDown, 0, 800},      {1300, EScroll::kPageDown, 0, 1400},
        {500, EScroll::kThumbPosition, 42, 42}, {500, EScroll::kThumbTrack, 2000, 1400},
        {500, EScroll::kThumbTrack, -5, 0},     {500, EScroll::kTop, 0, 0},
        {500, EScroll::kBottom, 0, 1100},       {500, EScroll::kEnd, 7, 500},
    };
    for (const Case& c : cases) {
        // The range is 0 to 1400 with a page of 300; only the position differs between the cases.
        CMainWndGeometry::SScrollBar bar{0, 1400, 300, c.position};
        EXPECT_EQ(c.expected, CMainWndGeometry::Scrolled(bar, c.code, c.thumb))
            << c.position << " " << static_cast<int>(c.code);
    }
}

TEST(MainWndGeometryTest, WheelAndPageSizes) {
    struct Wheel {
        int position;
        int delta;
        int expected;
    };
    // The wheel delta is subtracted one for one, so turning up (positive) lowers the position: 500
    // - 120 = 380 and 500 + 240 = 740. The first and last cases leave the range and are held at
    // its ends: 60 - 120 becomes 0, 1350 + 120 becomes 1400.
    for (Wheel w :
         {Wheel{60, 120, 0}, Wheel{500, 120, 380}, Wheel{500, -240, 740}, Wheel{1350, -120, 1400}}) {
        CMainWndGeometry::SScrollBar bar{0, 1400, 300, w.position};
        EXPECT_EQ(w.expected, CMainWndGeometry::WheelScrolled(bar, w.delta)) << w.position << " " << w.delta;
    }
    // A page is the window's extent in pixels times the scale, with the fraction dropped: 350 *
    // 0.75 = 262.5 gives 262.
    EXPECT_EQ(1400, CMainWndGeometry::PageSize(700, 2.0));
    EXPECT_EQ(350, CMainWndGeometry::PageSize(700, 0.5));
    EXPECT_EQ(262, CMainWndGeometry::PageSize(350, 0.75));
}

TEST(MainWndGeometryTest, ConvertRect) {
    struct Case {
        QRect layout;
        double fx;
        double fy;
        QRect expected;
    };
    // The offset 100, 20 is subtracted before scaling. In the last case the left edge is (99 -
    // 100) * 1.5 = -1.5, cut to -1, and the right edge is (102 - 100) * 1.5 = 3, so the width is 4
    // although 3 * 1.5 alone would be 4.5. Top and bottom are 0 and 4.5, cut to 4.
    const std::vector<Case> cases = {
        // Twice as wide, shifted by the paper's offset first.
        {QRect(150, 70, 100, 40), 2.0, 1.0, QRect(100, 50, 200, 40)},
        {QRect(100, 20, 10, 10), 3.0, 3.0, QRect(0, 0, 30, 30)},
        // Each edge truncated toward zero, also left of the offset.
        {QRect(99, 20, 3, 3), 1.5, 1.5, QRect(-1, 0, 4, 4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CMainWndGeometry::ConvertRect(c.layout, QPoint(100, 20), c.fx, c.fy)) << c.fx;
}

// The first column of `row` that is not the window's background.
int FirstPaperColumn(const QImage& picture, int row) {
    // The colour must match exactly, so a row that is background throughout gives -1, which none
    // of the expected columns equals.
    for (int x = 0; x < picture.width(); ++x) {
        if (picture.pixelColor(x, row) != QColor(80, 80, 80))
            return x;
    }
    return -1;
}

TEST(MainWndTest, ThePrinterConversionFollowsThePrintableArea) {
    STemplateWindow t;
    QSize paper = t.Document().GetPaper().GetScreenSize();
    // Twice the paper's screen width and its unchanged height make the factors 2.0 and 1.0, so the
    // window has to give the same rectangle as the first ConvertRect case.
    t.window.SetPrintScale(paper.width() * 2, paper.height());
    EXPECT_EQ(QRect(100, 50, 200, 40), t.window.ConvertRect(QRect(150, 70, 100, 40)));
    CPrintJob job;
    job.blackHeader = 1;
    // The black header flag is set on the document's print job and read through the window.
    t.Document().SetPrintJob(job);
    EXPECT_EQ(1, t.window.GetUseBlackHeader());
}

TEST(MainWndTest, ScrollBarsAndTheWheel) {
    STemplateWindow t;
    t.window.resize(600, 700);
    t.window.SetScale(2.0);
    t.window.RecalculateScrollBars();
    // At scale 2.0 the page steps are 700 * 2 and 600 * 2 layout units. The vertical page is then
    // as long as the whole range of 1400, which the later checks rely on.
    EXPECT_EQ(1400, t.window.verticalScrollBar()->pageStep());
    EXPECT_EQ(1200, t.window.horizontalScrollBar()->pageStep());
    EXPECT_EQ(1400, t.window.verticalScrollBar()->maximum());

    t.window.OnVScroll(EScroll::kThumbPosition, 60);
    // An angle delta of 120 is one wheel notch in Qt. From position 60 it would lead to -60, so
    // the bar stops at 0. The event goes to the viewport, and sendEvent returns only after it was
    // handled.
    QWheelEvent notch(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(t.window.viewport(), &notch);
    EXPECT_EQ(0, t.window.GetVerticalBar().position);
    t.window.OnVScroll(EScroll::kLineUp);
    EXPECT_EQ(0, t.window.GetVerticalBar().position);
    // The bar's own end key goes to the last full page.
    t.window.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    // With a page of 1400 in a range of 1400 the last full page starts at 0. At scale 1.0 below,
    // the page is 700 and the same action ends at 700.
    EXPECT_EQ(0, t.window.GetVerticalBar().position);
    t.window.SetScale(1.0);
    t.window.RecalculateScrollBars();
    t.window.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(1400 - 700, t.window.GetVerticalBar().position);
}

TEST(MainWndTest, DrawsThePageWhereScaleAndScrollingPutIt) {
    STemplateWindow t;
    ASSERT_TRUE(t.Load("Documents\\A4\\Main.pmt", templatetest::Fixture("v20.pmt")));
    // Loading the main template leaves the reads of its head and foot files to be answered here,
    // before anything is drawn.
    t.files.AnswerRead(t.files.Find("Documents\\A4\\Head.pmt"), templatetest::Fixture("Head.pmt"));
    t.files.AnswerRead(t.files.Find("Documents\\A4\\Foot.pmt"), templatetest::Fixture("Foot.pmt"));
    t.window.resize(900, 760);
    t.window.show();
    struct Case {
        double scale;
        QPoint scroll;
        const char* shot;
    };
    // The scale is layout units per pixel, so a larger one shows more of the page. The paper's
    // edge is expected at column 100, then (100 - 40) / 0.5 = 120, then 50, then 100 - 60 = 40. A
    // case with an empty shot name saves no picture.
    for (Case c : {Case{1.0, QPoint(0, 0), "template_window_1.0.png"},
                   Case{0.5, QPoint(40, 0), "template_window_0.5.png"},
                   Case{2.0, QPoint(0, 0), "template_window_2.0.png"}, Case{1.0, QPoint(60, 0), ""}}) {
        SCOPED_TRACE(c.scale);
        t.window.SetScale(c.scale);
        t.window.RecalculateScrollBars();
        t.window.OnHScroll(EScroll::kThumbPosition, c.scroll.x());
        t.window.OnVScroll(EScroll::kThumbPosition, c.scroll.y());
        // The viewport is grabbed without the window's frame, so that column 0 is where drawing
        // starts.
        QImage picture = t.window.viewport()->grab().toImage();
        // The paper's left edge lies at layout x 100.
        EXPECT_EQ(static_cast<int>((100 - c.scroll.x()) / c.scale), FirstPaperColumn(picture, 300));
        if (*c.shot != '\0')
            printtest::SaveShot(t.window.grab().toImage(), c.shot);
    }
    // In edit mode the bands are outlined; a selected object shows its frame and controls.
    t.window.SetScale(1.0);
    t.window.RecalculateScrollBars();
    t.window.OnHScroll(EScroll::kThumbPosition, 0);
    t.window.SetEditMode(true);
    CDrawObject* results = t.Document().GetCurrentScreen()->GetHead();
    ASSERT_NE(nullptr, results);
    results->SelectToggle(1);
    t.window.OnVScroll(EScroll::kThumbPosition, 0);
    printtest::SaveShot(t.window.grab().toImage(), "template_window_edit.png");
    t.window.SetEditMode(false);
    // The object was selected directly through SelectToggle, not through the window; leaving edit
    // mode and clearing the window's selection must still reset its flag.
    t.window.RemoveAllSelItems();
    EXPECT_FALSE(results->IsSelected());

    // At scale 1.0 scrolled to 100, 50 the layout point 100, 50 (on the paper) is the top-left
    // pixel; one unit less and it is the background.
    t.window.SetScale(1.0);
    t.window.OnHScroll(EScroll::kThumbPosition, 100);
    t.window.OnVScroll(EScroll::kThumbPosition, 50);
    EXPECT_NE(QColor(80, 80, 80), t.window.viewport()->grab().toImage().pixelColor(0, 0));
    t.window.OnHScroll(EScroll::kThumbPosition, 99);
    EXPECT_EQ(QColor(80, 80, 80), t.window.viewport()->grab().toImage().pixelColor(0, 0));
}

}  // namespace mainwnd_test
