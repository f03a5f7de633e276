// The frame controls: the information strip's text split and layout, the collapsible splitter's
// collapse rules, grip and profile, the histogram's ring and columns, the seven-segment display's
// geometry, patterns and colours, and the form view's translation and colours.
#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <memory>

#include "common/Package.h"
#include "controls/PngImage.h"
#include "controls/Profile.h"
#include "controls/QRVDialog.h"
#include "controls/QRVFormView.h"
#include "controls/QRVHistogramCtrl.h"
#include "controls/QRVInfoCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVSegmentCtrl.h"
#include "controls/QRVSplitterWnd.h"
#include "controls/tests/QtTestSupport.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace qrvframe_controls_test {

using controlstest::TestApplication;

// Turns the pixel into a COLORREF so that it compares directly with RGB(). The point must lie
// inside the image, as Qt gives an invalid colour for one outside it.
COLORREF PixelAt(const QImage& image, int x, int y) {
    return FromQColor(image.pixelColor(x, y));
}

// ---- information strip ----

TEST(InfoCtrlTest, TextSplitsIntoTitleAndSecondLine) {
    // The expected split of one text; title and second are compared separately, so an empty second
    // line is checked too.
    struct Row {
        const char* name;
        const char* text;
        const char* title;
        const char* second;
    };
    // The first break that has a title before it ends the title, and later breaks are dropped
    // without a space, which joins "More" and "text". A leading break is skipped, and a first line
    // of a single character counts as no title: "A\nB" gives the title "B".
    const Row rows[] = {
        {"no line break", "Competitor Database", "Competitor Database", ""},
        {"two breaks", "Title\r\nMore\r\ntext", "Title", "Moretext"},
        {"break first", "\r\nOnly this", "Only this", ""},
        {"one character title", "A\nB", "B", ""},
        {"empty", "", "", ""},
        {"empty second line", "Title\r\n", "Title", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CQRVInfoCtrl::Texts texts = CQRVInfoCtrl::SplitText(QString::fromLatin1(row.text));
        EXPECT_EQ(texts.title, QString::fromLatin1(row.title));
        EXPECT_EQ(texts.secondLine, QString::fromLatin1(row.second));
    }
}

// The tab takes a left margin of 5, the picture and the text, but never less than the minimum. 5 +
// 0 + 40 stays under 150, so the minimum holds, while 5 + 32 + 200 gives 237.
TEST(InfoCtrlTest, TabKeepsItsMinimumWidthAndMakesRoomForThePicture) {
    const QRect client(0, 0, 600, 40);
    const CQRVInfoCtrl::Layout narrow =
        CQRVInfoCtrl::GetLayout(client, 40, 0, CQRVInfoCtrl::kMinimumTabWidth);
    EXPECT_EQ(narrow.tabWidth, 150);
    // The slanted edge starts 15 pixels past the tab width, at 150 + 15 = 165, and climbs 21
    // pixels over a run of 21. From there a strip 3 pixels high goes on to the right edge of the
    // client.
    const QPolygon expected(
        {QPoint(0, 0), QPoint(0, 24), QPoint(165, 24), QPoint(186, 3), QPoint(600, 3), QPoint(600, 0)});
    EXPECT_EQ(narrow.tab, expected);
    EXPECT_EQ(narrow.titleRect.left(), 5);
    EXPECT_EQ(narrow.secondLineRect.left(), 185);
    EXPECT_EQ(narrow.secondLineRect.top(), 5);

    // 5 + 16 + 40 is still below the minimum, so the picture moves only the title, from 5 to 21,
    // and the tab does not grow.
    const CQRVInfoCtrl::Layout pictured = CQRVInfoCtrl::GetLayout(client, 40, 16, 150);
    EXPECT_EQ(pictured.tabWidth, 150);
    EXPECT_EQ(pictured.titleRect.left(), 21);

    const CQRVInfoCtrl::Layout wide = CQRVInfoCtrl::GetLayout(client, 200, 32, 150);
    EXPECT_EQ(wide.tabWidth, 237);
    // The slant follows the computed width: 237 + 15 = 252.
    EXPECT_EQ(wide.tab[2], QPoint(252, 24));
}

TEST(InfoCtrlTest, PaintsTheTabTitleAndPicture) {
    TestApplication();
    CQRVInterface look;
    look.Initialize();
    QWidget parent;
    CQRVInfoCtrl info(&parent);
    info.Initialize(&look);
    info.resize(500, 30);
    info.SetWindowText(QStringLiteral("Competitor Database\r\nAll competitors of the organisation"));
    EXPECT_EQ(info.SetPng(2), 1);
    EXPECT_EQ(info.GetPng()->GetWidth(), 32);
    // An unknown picture number reports 0. The valid picture is set again before painting, so the
    // paint does not depend on what the failed call left behind.
    EXPECT_EQ(info.SetPng(999), 0);

    // A fill colour that the control does not use, so pixels it leaves alone can be told from
    // those it paints.
    QImage image(500, 30, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    info.SetPng(2);
    {
        // The painter lives in its own block because it must have finished with the image before
        // the pixels are read.
        QPainter dc(&image);
        info.Paint(dc, QRect(0, 0, 500, 30));
    }
    // Inside the tab white, the strip along the top reaches the right edge, below it the
    // parent's background stays.
    EXPECT_EQ(PixelAt(image, 100, 22), RGB(255, 255, 255));
    // The strip is 3 pixels high here, so y 1 falls inside it and y 20 well below it.
    EXPECT_EQ(PixelAt(image, 480, 1), RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(image, 480, 20), RGB(10, 20, 30));
    // Some of the title is dark red.
    int red = 0;
    // The search starts at x 40, past the picture, which takes 32 pixels after the margin of 5.
    // Only a minimum count is asked for, since the number of pure text pixels varies with the font
    // and its smoothing.
    for (int x = 40; x < 200; ++x)
        for (int y = 0; y < 25; ++y)
            red += PixelAt(image, x, y) == RGB(169, 14, 10);
    EXPECT_GT(red, 20);
}

// ---- collapsible splitter ----

TEST(SplitterStateTest, CollapseDragLoadAndSave) {
    using Sizes = CQRVSplitterState::Sizes;
    using Saved = CQRVSplitterState::Saved;
    enum Step { Toggle, Drag, Load, Save };
    // One step and the state after it. In the toggle rows a pane 0 of 10 or less counts as closed
    // and opens to 200, while 11 still collapses; the other pane takes the rest of the total of
    // 500.
    struct Row {
        const char* name;
        int collapseSide;
        Step step;
        Sizes current;  // Toggle: the panes; Load: {collapsed, position}, with a total of 500
        // Not compared for a Drag, which yields no sizes; those rows hold {0, 0} only to fill the
        // field.
        Sizes expected;
        bool collapsedAfter;
    };
    // Rows run in order on one state per name group, each starting from the state the row
    // before left.
    const std::vector<std::vector<Row>> groups = {
        {{"collapse pane 0", 1, Toggle, {300, 200}, {0, 500}, true},
         {"restore pane 0", 1, Toggle, {0, 500}, {300, 200}, false}},
        {{"collapse side zero empties pane 1", 0, Toggle, {300, 200}, {500, 0}, true},
         {"and restores", 0, Toggle, {500, 0}, {300, 200}, false}},
        {{"small pane opens to the expanded size", 1, Toggle, {5, 495}, {200, 300}, false},
         {"at the limit too", 1, Toggle, {10, 490}, {200, 300}, false},
         {"above the limit collapses", 1, Toggle, {11, 489}, {0, 500}, true}},
        {{"collapse", 1, Toggle, {300, 200}, {0, 500}, true},
         {"a drag ends the collapse", 1, Drag, {40, 460}, {0, 0}, false},
         {"the next click collapses again", 1, Toggle, {40, 460}, {0, 500}, true},
         {"and restores the dragged size", 1, Toggle, {0, 500}, {40, 460}, false}},
        {{"load collapsed", 1, Load, {1, 240}, {0, 500}, true},
         {"grip gives the saved size", 1, Toggle, {0, 500}, {240, 260}, false}},
        {{"load collapsed follows side zero", 0, Load, {1, 240}, {500, 0}, true},
         {"grip gives the saved size", 0, Toggle, {500, 0}, {240, 260}, false}},
        {{"load expanded", 1, Load, {0, 180}, {180, 320}, false}},
    };
    for (const auto& group : groups) {
        // One state lasts for the whole group, because a restore depends on the size remembered by
        // an earlier row. A new group starts with nothing remembered.
        CQRVSplitterState state;
        for (const Row& row : group) {
            SCOPED_TRACE(row.name);
            state.SetCollapseSide(row.collapseSide);
            switch (row.step) {
                case Toggle:
                    // The caller passes the sizes in force and applies the ones returned; the
                    // state itself keeps only the size to go back to. {300, 200} collapses to {0,
                    // 500}, and the next toggle brings back {300, 200}.
                    EXPECT_EQ(state.ToggleCollapse(row.current), row.expected);
                    break;
                case Drag:
                    // Ending the collapse means that the next toggle collapses again from the
                    // sizes it is given, {40, 460}, and does not restore the older 300.
                    state.EndCollapse();
                    break;
                case Load:
                    // pane0 carries the collapsed flag and pane1 the saved position. {1, 240}
                    // gives {0, 500} for side 1 and {500, 0} for side 0, yet the next toggle gives
                    // {240, 260} in both cases: the saved position is the size of pane 0 whichever
                    // pane was collapsed.
                    EXPECT_EQ(state.Load(row.current.pane0, row.current.pane1, 500), row.expected);
                    break;
                case Save:
                    break;
            }
            EXPECT_EQ(state.IsCollapsed(), row.collapsedAfter);
        }
    }

    // Saving: the pre-collapse size while collapsed, the current size otherwise.
    CQRVSplitterState state;
    EXPECT_EQ(state.Save(300), (Saved{0, 300}));
    state.ToggleCollapse({300, 200});
    // While collapsed, the size passed in is ignored: pane 0 measures 0 now, but 300 is what a
    // later restore needs.
    EXPECT_EQ(state.Save(0), (Saved{1, 300}));
    // A loaded state before the splitter has a size keeps room for the other pane.
    CQRVSplitterState fresh;
    // With a total of 0 there is nothing to hand to the open pane, so it gets the saved 240 as its
    // size.
    EXPECT_EQ(fresh.Load(1, 240, 0), (Sizes{0, 240}));
}

// The grip is 45 pixels long and starts 26 before the middle of the bar: 200 - 26 = 174. The dots
// begin 11 pixels into it and the triangles sit at 0 and 40. The expected rectangles are built
// from two corners, which QRect counts as inside, hence 218 for an exclusive end of 219.
TEST(SplitterGripTest, GripDotsAndTrianglesOfAnUprightAndALyingBar) {
    const CQRVSplitterWnd::GripLayout upright = CQRVSplitterWnd::GetGripLayout(QRect(0, 0, 8, 400), 1);
    EXPECT_EQ(upright.grip, QRect(QPoint(0, 174), QPoint(7, 218)));  // y 174 to 219, exclusive
    EXPECT_EQ(upright.dots, QRect(QPoint(2, 185), QPoint(6, 211)));  // y 185 to 212, exclusive
    EXPECT_EQ(upright.triangles[0], QPoint(3, 174));
    EXPECT_EQ(upright.triangles[1], QPoint(3, 214));
    // The triangles point the way the bar will go: toward pane 0 for collapse side 1, toward pane
    // 1 for side 0.
    EXPECT_EQ(upright.direction, CQRVSplitterWnd::Left);
    EXPECT_EQ(CQRVSplitterWnd::GetGripLayout(QRect(0, 0, 8, 400), 0).direction, CQRVSplitterWnd::Right);

    // No orientation is passed, so the layout has to take it from the shape of the rectangle. A
    // wide bar gives the same offsets with x and y exchanged: 150 - 26 = 124.
    const CQRVSplitterWnd::GripLayout lying = CQRVSplitterWnd::GetGripLayout(QRect(0, 0, 300, 8), 1);
    EXPECT_EQ(lying.grip, QRect(QPoint(124, 0), QPoint(168, 7)));
    EXPECT_EQ(lying.dots, QRect(QPoint(135, 2), QPoint(161, 6)));
    EXPECT_EQ(lying.triangles[0], QPoint(124, 3));
    EXPECT_EQ(lying.triangles[1], QPoint(164, 3));
    EXPECT_EQ(lying.direction, CQRVSplitterWnd::Up);

    const CQRVSplitterWnd::Triangle down = CQRVSplitterWnd::GetTriangle(CQRVSplitterWnd::Down, 10, 20);
    EXPECT_EQ(down.corners[2], QPoint(14, 24));
    EXPECT_EQ(down.lightTo, QPoint(10, 24));

    // Light and dark pairs, rows 3 pixels apart, each row one column over from the last.
    const std::vector<CQRVSplitterWnd::Dot> dots = CQRVSplitterWnd::GetPoints(2, 185, 7, 191);
    ASSERT_GE(dots.size(), 4u);
    EXPECT_EQ(dots[0].at, QPoint(2, 185));
    EXPECT_EQ(dots[0].colour, RGB(240, 240, 242));
    EXPECT_EQ(dots[1].at, QPoint(3, 186));
    EXPECT_EQ(dots[1].colour, RGB(128, 128, 128));
    EXPECT_EQ(dots[2].at, QPoint(5, 185));
    EXPECT_EQ(dots[4].at, QPoint(4, 188));  // the second row starts further over
    for (const CQRVSplitterWnd::Dot& dot : dots) {
        EXPECT_GE(dot.at.x(), 2);
        EXPECT_LT(dot.at.x(), 8);
    }
}

// Gives each test a shown splitter with panes of 300 and 200 and a profile in a temporary folder.
// The folder is declared first and so is destroyed last, after the profile that lies in it.
class SplitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        // The program folder has to be set before the profile path is asked for, so that the
        // profile lands in the temporary folder.
        platform::ProgramFolder::Set(m_folder.Path());
        m_profile = std::make_unique<CProfile>(CProfile::GetProgramProfilePath("Tarvex"));
        CProfile::SetProgramProfile(m_profile.get());
        m_splitter = std::make_unique<CQRVSplitterWnd>(Qt::Horizontal);
        // The splitter takes ownership of the panes, so nothing here deletes them.
        m_splitter->addWidget(new QWidget);
        m_splitter->addWidget(new QWidget);
        // 508 leaves 500 for the panes beside the bar of 8, which lets the sizes set below add up
        // exactly and stay unscaled.
        m_splitter->resize(508, 300);
        m_splitter->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_splitter.get()));
        m_splitter->setSizes({300, 200});
    }
    // The splitter goes while its profile is still installed, and the global pointer is cleared
    // before the profile itself is destroyed, so it never dangles.
    void TearDown() override {
        m_splitter.reset();
        CProfile::SetProgramProfile(nullptr);
    }

    QList<int> Sizes() const { return m_splitter->sizes(); }
    // Worked out from the bar as it is now, so a click keeps hitting the grip after the bar was
    // moved or resized.
    QPoint GripCentre() const {
        return CQRVSplitterWnd::GetGripLayout(m_splitter->GetBar()->rect(),
                                              m_splitter->GetState().GetCollapseSide())
            .grip.center();
    }

    TempFolder m_folder;
    std::unique_ptr<CProfile> m_profile;
    std::unique_ptr<CQRVSplitterWnd> m_splitter;
};

TEST_F(SplitterTest, GripClicksCollapseAndRestoreAndADragEndsTheCollapse) {
    ASSERT_EQ(Sizes(), QList<int>({300, 200}));
    CQRVSplitterHandle* bar = m_splitter->GetBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->width(), 8);
    QTest::mouseClick(bar, Qt::LeftButton, {}, GripCentre());
    EXPECT_EQ(Sizes(), QList<int>({0, 500}));
    EXPECT_TRUE(m_splitter->GetState().IsCollapsed());
    QTest::mouseClick(bar, Qt::LeftButton, {}, GripCentre());
    EXPECT_EQ(Sizes(), QList<int>({300, 200}));

    QTest::mouseClick(bar, Qt::LeftButton, {}, GripCentre());
    // A release outside the grip ends the collapse where the bar is.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(4, 10));
    EXPECT_FALSE(m_splitter->GetState().IsCollapsed());
    QTest::mouseClick(bar, Qt::LeftButton, {}, GripCentre());
    EXPECT_EQ(Sizes()[0], 200);  // the expanded size: pane 0 was empty

    // Inactive: a flat bar that ignores clicks.
    m_splitter->SetActive(false);
    m_splitter->SetBarColor(RGB(1, 2, 3));
    QTest::mouseClick(bar, Qt::LeftButton, {}, GripCentre());
    EXPECT_EQ(Sizes()[0], 200);
    const QImage flat = bar->grab().toImage();
    EXPECT_EQ(PixelAt(flat, 0, 0), RGB(1, 2, 3));
    // The middle of the grip has the plain bar colour too, which shows that an inactive bar draws
    // no grip.
    EXPECT_EQ(PixelAt(flat, 4, GripCentre().y()), RGB(1, 2, 3));

    m_splitter->SetActive(true);
    const QImage framed = bar->grab().toImage();
    EXPECT_EQ(PixelAt(framed, 4, 2), RGB(1, 2, 3));
    const QPoint dots = CQRVSplitterWnd::GetGripLayout(bar->rect(), 1).dots.topLeft();
    // The first pair starts at the top left corner of the dot area: the light dot there, the dark
    // one a pixel further right and down.
    EXPECT_EQ(PixelAt(framed, dots.x(), dots.y()), RGB(240, 240, 242));
    EXPECT_EQ(PixelAt(framed, dots.x() + 1, dots.y() + 1), RGB(128, 128, 128));
}

TEST_F(SplitterTest, StateTravelsThroughTheProfile) {
    const std::string section = "Modules\\Operator";
    m_splitter->ToggleCollapse();
    m_splitter->SaveSettings(section, "ResultSplitter1");
    // Two values are kept: the name with "Collapsed" added holds the flag, the bare name the size
    // before the collapse. Pane 0 is 0 wide at this point, so 300 can only be the remembered size.
    EXPECT_EQ(m_profile->GetProfileInt(section, "ResultSplitter1Collapsed", -1), 1);
    EXPECT_EQ(m_profile->GetProfileInt(section, "ResultSplitter1", -1), 300);

    // A second splitter with no history, so whatever it restores must have come through the
    // profile.
    CQRVSplitterWnd restored(Qt::Horizontal);
    restored.addWidget(new QWidget);
    restored.addWidget(new QWidget);
    restored.resize(508, 300);
    restored.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&restored));
    // The last two arguments are the defaults, position 100 and expanded. Neither shows in the
    // result, so the stored values were used.
    restored.LoadSettings(section, "ResultSplitter1", 100, 0);
    EXPECT_EQ(restored.sizes()[0], 0);
    restored.ToggleCollapse();
    EXPECT_EQ(restored.sizes()[0], 300);

    // A passing splitter collapsed toward pane 1 comes back the same way.
    CQRVSplitterWnd passing(Qt::Vertical);
    passing.SetCollapseSide(0);
    passing.addWidget(new QWidget);
    passing.addWidget(new QWidget);
    // 408 high for the same reason as above: 400 for the panes and 8 for the bar.
    passing.resize(300, 408);
    passing.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&passing));
    passing.setSizes({250, 150});
    passing.ToggleCollapse();
    EXPECT_EQ(passing.sizes(), QList<int>({400, 0}));
    passing.SaveSettings(section, "PassingSplitter1");
    // The panes are opened first so that the load has something to change; otherwise the check
    // below would pass even if it did nothing.
    passing.setSizes({250, 150});
    passing.LoadSettings(section, "PassingSplitter1", 100, 0);
    EXPECT_EQ(passing.sizes(), QList<int>({400, 0}));
    passing.ToggleCollapse();
    EXPECT_EQ(passing.sizes(), QList<int>({250, 150}));

    // Missing values: the default position, expanded.
    restored.LoadSettings(section, "NoSuchSplitter", 120, 0);
    EXPECT_EQ(restored.sizes()[0], 120);
    EXPECT_FALSE(restored.GetState().IsCollapsed());

    // Without a profile nothing happens.
    CProfile::SetProgramProfile(nullptr);
    restored.SaveSettings(section, "Other");
    restored.LoadSettings(section, "ResultSplitter1", 10, 0);
    // The 120 of the load before remains: neither the stored 300 nor the default of 10 is applied
    // without a profile.
    EXPECT_EQ(restored.sizes()[0], 120);
}

// ---- histogram ----

TEST(HistogramRingTest, ValuesFillTheRingFromIndexOneAndWrap) {
    // The write position moves on before each write, so the first value lands at index 1. Five
    // values fill 1, 2, 3, 4 and then 0, and the sixth replaces the 10 at index 1.
    CQRVHistogramRing ring(5);
    ring.AddValue(10, false);
    EXPECT_EQ(ring.GetWritePosition(), 1);
    EXPECT_EQ(ring.GetValue(1), 10.0);
    for (double v : {20.0, 30.0, 40.0, 50.0})
        ring.AddValue(v, false);
    EXPECT_EQ(ring.GetWritePosition(), 0);
    EXPECT_EQ(ring.GetValue(0), 50.0);
    ring.AddValue(60, true);
    // A set flag stores the value negated; the sign is what later picks the colour of the column.
    EXPECT_EQ(ring.GetValue(1), -60.0);
    EXPECT_EQ(ring.GetLastValue(), -60.0);

    ring.Clear();
    EXPECT_EQ(ring.GetValue(1), 0.0);
    // Clearing empties the values but keeps the write position and the last value, which the
    // control goes on showing as a number.
    EXPECT_EQ(ring.GetWritePosition(), 1);
    EXPECT_EQ(ring.GetLastValue(), -60.0);
}

TEST(HistogramRingTest, ColumnsScaleClampAndRepeatPastTheRing) {
    // Client 10 × 32: H = 30.
    CQRVHistogramRing ring(4);
    ring.AddValue(50, false);   // index 1: half scale
    ring.AddValue(200, false);  // index 2: twice the full scale
    ring.AddValue(40, true);    // index 3: negative
    // Columns run from the newest value back, here index 3, 2, 1, 0 and then 3 again. darkBottom
    // is where the dark part above a value ends: the client's bottom less the value's share of 30,
    // so 50 of 100 gives 32 - 15 = 17.
    const std::vector<CQRVHistogramRing::Column> columns =
        ring.GetColumns(0, 0, 10, 32, 0, 100, RGB(0, 0, 0));
    // Direction 0: newest at the right edge, one pixel further left per value, down to x 0.
    ASSERT_EQ(columns.size(), 9u);
    EXPECT_EQ(columns[0].left, 8);
    EXPECT_EQ(columns[0].darkBottom, 32 - 12);  // 40 % of 30
    EXPECT_EQ(columns[0].colour, RGB(128, 0, 0));
    EXPECT_EQ(columns[1].darkBottom, 2);  // full height, no more
    EXPECT_EQ(columns[2].darkBottom, 32 - 15);
    EXPECT_EQ(columns[2].colour, RGB(0, 0, 0));
    EXPECT_EQ(columns[3].darkBottom, 32);       // index 0: empty
    EXPECT_EQ(columns[4].darkBottom, 32 - 12);  // the ring again: index 3
    EXPECT_EQ(columns[8].left, 0);

    // Direction nonzero: newest at the left edge.
    const auto reversed = ring.GetColumns(0, 0, 10, 32, 1, 100, RGB(0, 0, 0));
    ASSERT_EQ(reversed.size(), 10u);
    EXPECT_EQ(reversed[0].left, 0);
    EXPECT_EQ(reversed[9].left, 9);

    // A maximum of 0 would mean dividing by zero, so no columns are returned.
    EXPECT_TRUE(ring.GetColumns(0, 0, 10, 32, 0, 0, 0).empty());
    // Values no integer holds draw a full column.
    ring.AddValue(1e300, false);
    // 1e300 / 1e-300 overflows to infinity. It has to be limited while still a floating-point
    // number, since converting it to an integer first is undefined.
    EXPECT_EQ(ring.GetColumns(0, 0, 10, 32, 0, 1e-300, 0)[0].darkBottom, 2);

    // The lines divide the 30 usable pixels into thirds, and not the full height of 32.
    EXPECT_EQ(CQRVHistogramRing::GetGridRows(0, 32), std::make_pair(10, 20));
    EXPECT_EQ(CQRVHistogramRing::GetNumberText(-40), QStringLiteral("-40"));
    EXPECT_EQ(CQRVHistogramRing::GetNumberText(12.4), QStringLiteral("12"));
    EXPECT_TRUE(CQRVHistogramRing::GetNumberText(0).isEmpty());
}

// The scale image is stretched over the whole client, then the part above each value is covered in
// dark, so a column's colour comes from its height and not from its value.
TEST(HistogramCtrlTest, PaintsTheScaleBelowEachValue) {
    TestApplication();
    CQRVInterface look;
    look.Initialize();
    CQRVHistogramCtrl histogram(100, nullptr);
    histogram.m_look = &look;
    EXPECT_EQ(histogram.GetRing().GetCapacity(), 100);
    EXPECT_EQ(histogram.GetScale().size(), QSize(2, 100));
    EXPECT_EQ(FromQColor(histogram.GetScale().pixelColor(0, 0)), RGB(255, 0, 0));
    const QColor green = histogram.GetScale().pixelColor(1, 99);
    EXPECT_LT(green.red(), 10);
    EXPECT_GT(green.green(), 165);
    EXPECT_GE(CQRVHistogramCtrl(nullptr).GetRing().GetCapacity(), 1);

    auto paint = [&] {
        QImage image(80, 62, QImage::Format_RGB32);
        QPainter dc(&image);
        histogram.Paint(dc, image.rect());
        return image;
    };
    // A maximum of 0 yields no columns, which leaves the scale uncovered.
    histogram.SetMaxValue(0);
    histogram.AddValue(50, 0);
    QImage image = paint();
    // Only the stretched scale: red at the top, green at the bottom.
    EXPECT_EQ(PixelAt(image, 40, 0), RGB(255, 0, 0));
    EXPECT_LT(GetRValue(PixelAt(image, 40, 61)), 10);
    EXPECT_GT(GetGValue(PixelAt(image, 40, 61)), 165);

    // The 50 added earlier is still in the ring and is now drawn against 100: half of 60 is 30, so
    // the dark part ends at y 62 - 30 = 32. That puts y 10 in the dark and y 45 on the scale.
    histogram.SetMaxValue(100);
    image = paint();
    // The newest column at the right edge: dark above 30 of the 60 usable pixels.
    EXPECT_EQ(PixelAt(image, 79, 10), RGB(0, 0, 0));
    EXPECT_EQ(PixelAt(image, 79, 20), RGB(128, 128, 128));  // grid line
    EXPECT_NE(PixelAt(image, 79, 45), RGB(0, 0, 0));
    EXPECT_EQ(PixelAt(image, 10, 45), RGB(0, 0, 0));  // older columns are empty

    histogram.ClearScreen();
    image = paint();
    EXPECT_EQ(PixelAt(image, 79, 45), RGB(0, 0, 0));
    // The number stays in the corner: some white in the bottom right.
    int white = 0;
    for (int x = 40; x < 80; ++x)
        for (int y = 30; y < 62; ++y)
            white += PixelAt(image, x, y) == RGB(255, 255, 255);
    EXPECT_GT(white, 5);
}

// ---- seven-segment display ----

TEST(SegmentLayoutTest, GeometryFromTheHeight) {
    using Geometry = CQRVSegmentLayout::Geometry;
    EXPECT_EQ(CQRVSegmentLayout::GetGeometry(40, false), (Geometry{2, 14, 3}));
    EXPECT_EQ(CQRVSegmentLayout::GetGeometry(40, true), (Geometry{2, 14, 2}));
    EXPECT_EQ(CQRVSegmentLayout::GetGeometry(16, false), (Geometry{1, 5, 1}));
    EXPECT_EQ(CQRVSegmentLayout::GetGeometry(2, false), (Geometry{1, 1, 1}));
    EXPECT_EQ(CQRVSegmentLayout::GetGeometry(100, false), (Geometry{6, 37, 10}));

    const Geometry g{2, 14, 3};
    // A digit moves on by 22, but only by 16 when a mark follows, and a mark takes 15. "12:05"
    // gives 0, then 22, 22 + 16 = 38, 38 + 15 = 53 and 53 + 22 = 75.
    EXPECT_EQ(CQRVSegmentLayout::GetPositions("12:05", g), (std::vector<int>{0, 22, 38, 53, 75}));
    EXPECT_EQ(CQRVSegmentLayout::GetPositions("1.5", g), (std::vector<int>{0, 16, 31}));
    // The position is simply added to the x values: segment A spans 4 to 14 in a digit at 0, so 26
    // to 36 in one at 22.
    EXPECT_EQ(CQRVSegmentLayout::GetSegmentLine(CQRVSegmentLayout::A, 22, g), QLine(26, 2, 36, 2));
    EXPECT_EQ(CQRVSegmentLayout::GetSegmentLine(CQRVSegmentLayout::C, 0, g), QLine(16, 22, 16, 34));
    EXPECT_EQ(CQRVSegmentLayout::GetSegmentLine(CQRVSegmentLayout::G, 0, g), QLine(4, 20, 14, 20));
    EXPECT_EQ(CQRVSegmentLayout::GetMarkLines(':', 38, g),
              (std::vector<QLine>{QLine(46, 14, 49, 14), QLine(46, 30, 49, 30)}));
    EXPECT_EQ(CQRVSegmentLayout::GetMarkLines('7', 0, g).size(), 0u);

    // Segments are bits from the highest down, a first and g last, with the lowest bit clear. 0xE0
    // is 11100000, so a, b and c for a seven. A character without a pattern gives 0 and stays
    // blank.
    EXPECT_EQ(CQRVSegmentLayout::GetCode('0'), 0xFC);
    EXPECT_EQ(CQRVSegmentLayout::GetCode('7'), 0xE0);
    EXPECT_EQ(CQRVSegmentLayout::GetCode('-'), 0x02);
    EXPECT_EQ(CQRVSegmentLayout::GetCode(' '), 0);
    EXPECT_EQ(CQRVSegmentLayout::GetCode('A'), 0);

    // Spaces are put in front so that the text ends at the right, and a text that is too long is
    // not cut. The padding is capped: a width of 100 gives 41 characters.
    EXPECT_EQ(CQRVSegmentLayout::PadText("5", 3), "  5");
    EXPECT_EQ(CQRVSegmentLayout::PadText("12345", 3), "12345");
    EXPECT_EQ(CQRVSegmentLayout::PadText("5", 100).size(), 41u);
}

TEST(SegmentCtrlTest, SevenShowsItsSegmentsOverAnUnlitEight) {
    TestApplication();
    CQRVSegmentCtrl display;
    display.SetText("7");
    QImage image(40, 40, QImage::Format_RGB32);
    {
        QPainter dc(&image);
        display.Paint(dc, image.rect());
    }
    ASSERT_TRUE(display.GetGeometry().has_value());
    // The points below come from the geometry for a height of 40: segment a runs from x 4 to 14 at
    // y 2, for instance, so x 8 is on it.
    EXPECT_EQ(PixelAt(image, 35, 35), RGB(0, 0, 0));
    EXPECT_EQ(PixelAt(image, 8, 2), RGB(200, 0, 0));    // a
    EXPECT_EQ(PixelAt(image, 16, 8), RGB(200, 0, 0));   // b
    EXPECT_EQ(PixelAt(image, 16, 28), RGB(200, 0, 0));  // c
    EXPECT_EQ(PixelAt(image, 8, 36), RGB(66, 0, 0));    // d, unlit
    EXPECT_EQ(PixelAt(image, 2, 28), RGB(66, 0, 0));    // e
    EXPECT_EQ(PixelAt(image, 2, 8), RGB(66, 0, 0));     // f
    EXPECT_EQ(PixelAt(image, 8, 20), RGB(66, 0, 0));    // g

    // The geometry stays that of the first paint; a chosen unlit colour replaces the third.
    display.SetOffColor(RGB(0, 0, 90));
    QImage taller(40, 80, QImage::Format_RGB32);
    {
        QPainter dc(&taller);
        display.Paint(dc, taller.rect());
    }
    // A height of 80 would give larger segments if it were measured again. L stays 14, so segment
    // d is still found at y 36 and nothing is drawn at y 60.
    EXPECT_EQ(display.GetGeometry()->L, 14);
    EXPECT_EQ(PixelAt(taller, 8, 36), RGB(0, 0, 90));
    EXPECT_EQ(PixelAt(taller, 8, 60), RGB(0, 0, 0));
}

TEST(SegmentCtrlTest, ValuesUseTheFormatChosenByName) {
    TestApplication();
    CQRVSegmentCtrl display;
    EXPECT_EQ(display.GetText(), "0");
    display.SetValue(5, 0);
    EXPECT_EQ(display.GetText(), "005");
    // A format once given stays in force for later calls that name none: 7 comes out as " 7" and
    // not "007". It sets a least width, so 123 is not shortened.
    display.SetValue(5, 1, CQRVSegmentCtrl::Format::TwoPlaces);
    EXPECT_EQ(display.GetText(), " 5");
    display.SetValue(123, 0);
    EXPECT_EQ(display.GetText(), "123");
    display.SetValue(7, 0);
    EXPECT_EQ(display.GetText(), " 7");
    // The sign stands in front of the three digits and does not take the place of one.
    EXPECT_EQ(CQRVSegmentCtrl::FormatValue(-5, CQRVSegmentCtrl::Format::ThreeDigits), "-005");
}

// ---- form view ----

class FormViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        platform::ProgramFolder::Set(m_folder.Path());
        m_package.Initialize();
        // The program pointer refers to a member of the fixture, so TearDown has to clear it
        // before that member is destroyed.
        CPackage::SetProgramPackage(&m_package);
    }
    void TearDown() override { CPackage::SetProgramPackage(nullptr); }

    TempFolder m_folder;
    CPackage m_package;
};

TEST_F(FormViewTest, ChildTextsAreTranslatedAndTheViewPaintsTheLooksBackground) {
    // The children exist before Initialize is called, since that call translates the texts it
    // finds. The view is their parent and deletes them.
    CQRVFormView view(4711);
    auto* name = new QLabel(QStringLiteral("lgLabel_Name:"), &view);
    auto* missing = new QLabel(QStringLiteral("lgLabel_No_Such_Key:"), &view);
    auto* plain = new QLabel(QStringLiteral("lgend"), &view);
    auto* other = new QLabel(QStringLiteral("Laps"), &view);
    auto* edit = new QLineEdit(&view);
    edit->setEnabled(false);
    view.resize(200, 100);

    // Without a look: the default background of the palette.
    EXPECT_TRUE(view.autoFillBackground());

    CQRVInterface look;
    look.Initialize();
    view.Initialize(&look);
    EXPECT_EQ(name->text(), QStringLiteral("Name:"));
    // A key without a translation stays as it is, which keeps it visible on the form. "lgend"
    // shows that starting with "lg" alone does not make a text change.
    EXPECT_EQ(missing->text(), QStringLiteral("lgLabel_No_Such_Key:"));
    EXPECT_EQ(plain->text(), QStringLiteral("lgend"));
    EXPECT_EQ(other->text(), QStringLiteral("Laps"));
    // The label must not fill its own background, or it would cover the colour of the view.
    EXPECT_FALSE(name->autoFillBackground());
    // A disabled edit takes the button colour, so it can be told from one that accepts input.
    EXPECT_EQ(FromQColor(edit->palette().color(QPalette::Disabled, QPalette::Base)),
              GetSysColor(QPalette::Button));
    EXPECT_EQ(view.GetBackgroundColor(), look.GetBackgroundColor());
    EXPECT_EQ(view.GetTextColor(), look.GetTextColor());

    view.SetBGColor(RGB(12, 34, 56));
    // Moved to the corner, the label stays clear of the pixel read at (100, 50).
    name->move(150, 80);
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(PixelAt(shot, 100, 50), RGB(12, 34, 56));

    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The number given to the constructor can be read back from the plain widget pointer.
    EXPECT_EQ(CQRVDialog::GetWindowTemplateID(&view), 4711u);
}

}  // namespace qrvframe_controls_test
