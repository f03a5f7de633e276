// The task panel: group heights, hit tests, the scroll-bar rule and scrolling, and the mouse
// through QTest on an off-screen panel.
#include "controls/QRVTasksControl.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>

#include "controls/QRVImageList.h"
#include "controls/QRVInterface.h"
#include "controls/QRVMenu.h"
#include "controls/tests/QtTestSupport.h"
#include "controls/tests/TestPictures.h"

namespace qrvtasks_control_test {

using controlstest::TestApplication;

constexpr DWORD kNewEvent = 300;
constexpr DWORD kEditEvent = 301;
constexpr DWORD kDeleteEvent = 302;
constexpr DWORD kPrint = 303;

// A panel set up as the console's dialogs do: look, link cursor, style, colour, pictures; two
// groups of three and two items, the middle item of the first disabled.
class TasksTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        m_look.Initialize();
        m_pictures.Add(controlstest::PictureStrip(4));
        m_panel = std::make_unique<CQRVTasksControl>();
        m_panel->resize(220, 400);
        m_panel->SetQRVInterface(&m_look);
        m_panel->SetLinkCursor(QCursor(Qt::PointingHandCursor));
        m_panel->SetBackgroundStyle(2);
        m_panel->SetBkColor(RGB(255, 255, 255));
        m_panel->SetGroupImageList(&m_pictures);
        m_panel->AddGroup(QStringLiteral("Events"));
        m_panel->AddItem(0, QStringLiteral("New event"), kNewEvent, 0, 1, 1);
        m_panel->AddItem(0, QStringLiteral("Edit event"), kEditEvent, 1, 0, 0);
        m_panel->AddItem(0, QStringLiteral("Delete event"), kDeleteEvent, 2, 0, 1);
        m_panel->AddGroup(QStringLiteral("Print"));
        m_panel->AddItem(1, QStringLiteral("Print results"), kPrint, 3, 0, 1);
        m_panel->AddItem(1, QStringLiteral("Print laps"), kPrint + 1, -1, 0, 1);
    }

    QWidget* Viewport() { return m_panel->viewport(); }
    // The middle of an item's text, in viewport coordinates.
    QPoint ItemPoint(int group, int item) {
        m_panel->HitTest(QPoint());  // lays out
        return m_panel->GetGroup(group)->items[static_cast<std::size_t>(item)]->hit.center() -
               QPoint(0, m_panel->GetScrollPosition());
    }
    QPoint HeaderPoint(int group) {
        m_panel->HitTest(QPoint());
        return m_panel->GetGroup(group)->header.center() - QPoint(0, m_panel->GetScrollPosition());
    }
    void Show() {
        m_panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_panel.get()));
    }

    CQRVInterface m_look;
    CQRVImageList m_pictures;
    std::unique_ptr<CQRVTasksControl> m_panel;
};

TEST_F(TasksTest, GroupsAreTitlePlusOneRowPerItem) {
    const int row = CQRVTasksControl::GetRowHeight();
    EXPECT_EQ(row, (CQRVMenu::GetMenuBarHeight() * 9 + 4) / 8);
    EXPECT_EQ(m_panel->GetGroup(0)->height, 25 + 3 * row);
    EXPECT_EQ(m_panel->GetGroup(1)->height, 25 + 2 * row);
    EXPECT_EQ(m_panel->GetContentHeight(), (25 + 3 * row) + 10 + (25 + 2 * row) + 10);
    EXPECT_EQ(m_panel->GetGroup(0)->pictures, &m_pictures);

    // Operations on groups or items that do not exist change nothing.
    EXPECT_EQ(m_panel->AddItem(2, QStringLiteral("Lost"), 1, -1, 0, 1), -1);
    EXPECT_EQ(m_panel->AddItem(-1, QStringLiteral("Lost"), 1, -1, 0, 1), -1);
    EXPECT_FALSE(m_panel->SetItem(0, 3, QStringLiteral("Lost"), -1, 0));
    EXPECT_FALSE(m_panel->SetItemState(2, 0, -1, 0));
    EXPECT_FALSE(m_panel->EnableItem(1, 2, 1));
    EXPECT_FALSE(m_panel->RemoveItem(1, -1));
    EXPECT_EQ(m_panel->GetGroup(1)->items.size(), 2u);

    ASSERT_TRUE(m_panel->RemoveItem(0, 1));
    EXPECT_EQ(m_panel->GetGroup(0)->height, 25 + 2 * row);
    ASSERT_TRUE(m_panel->SetItem(0, 1, QStringLiteral("Remove event"), 3, 1));
    EXPECT_EQ(m_panel->GetGroup(0)->items[1]->text, QStringLiteral("Remove event"));
    EXPECT_EQ(m_panel->GetGroup(0)->items[1]->picture, 3);
}

// At the width the panel asks for, every item shows whole in each style, a long German task
// too; without the room it keeps for a scroll bar (none shows here), one pixel less cuts one.
TEST_F(TasksTest, TheWholeWidthShowsEveryItemWhole) {
    m_panel->AddItem(1, QStringLiteral("Neue Zusammenfassung (erweitert)"), kPrint + 2, 2, 1, 1);
    m_panel->AddItem(1, QStringLiteral("Zusammenfassung berechnen"), kPrint + 3, -1, 0, 1);
    Show();
    const int bar = m_panel->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_panel.get());
    for (const int style : {1, 2, 3}) {
        SCOPED_TRACE(style);
        m_panel->SetBackgroundStyle(style);
        const int whole = m_panel->GetWholeWidth();
        for (const int width : {whole, whole - bar - 1}) {
            m_panel->resize(width, 400);
            QCoreApplication::processEvents();
            m_panel->HitTest(QPoint());  // lays out
            ASSERT_FALSE(m_panel->verticalScrollBar()->isVisible());
            bool allWhole = true;
            for (int group = 0; group < m_panel->GetGroupCount(); ++group)
                for (const auto& item : m_panel->GetGroup(group)->items) {
                    const QFont font = style != 2            ? QApplication::font()
                                       : item->emphasis != 0 ? m_look.GetBoldFont().GetFont()
                                                             : m_look.GetNormalFont().GetFont();
                    allWhole =
                        allWhole && item->hit.width() == QFontMetrics(font).horizontalAdvance(item->text);
                }
            EXPECT_EQ(allWhole, width == whole) << "at " << width;
        }
    }
}

TEST_F(TasksTest, HitsNeedAnEnabledItemOrACaptionOutsideStyleTwo) {
    const CQRVTaskItem& first = *m_panel->GetGroup(0)->items[0];
    const QPoint centre = ItemPoint(0, 0);
    EXPECT_EQ(first.hit.left(), 10 + 1 + 20);

    struct Case {
        const char* name;
        QPoint at;
        int group;
        int item;
    };
    const Case cases[] = {
        {"on the text", centre, 0, 0},
        {"on the picture: the hit reaches back to x = 5", QPoint(5, centre.y()), 0, 0},
        {"left of x = 5", QPoint(4, centre.y()), -1, -1},
        {"right of the text", QPoint(first.hit.right() + 1, centre.y()), -1, -1},
        {"a disabled item", ItemPoint(0, 1), -1, -1},
        {"the second group", ItemPoint(1, 1), 1, 1},
        {"the title of style 2", QPoint(60, 12), -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CQRVTasksControl::Hit hit = m_panel->HitTest(c.at);
        EXPECT_EQ(hit.group, c.group);
        EXPECT_EQ(hit.item, c.item);
        EXPECT_FALSE(hit.header);
    }

    // In style 3 the captions are hit; the items start below the caption bar.
    m_panel->SetBackgroundStyle(3);
    const CQRVTasksControl::Hit header = m_panel->HitTest(HeaderPoint(1));
    EXPECT_TRUE(header.header);
    EXPECT_EQ(header.group, 1);
    EXPECT_EQ(m_panel->HitTest(QPoint(12, HeaderPoint(0).y())).group, 0) << "the caption's whole width";
    EXPECT_EQ(m_panel->HitTest(ItemPoint(0, 0)).item, 0);
    EXPECT_EQ(m_panel->GetGroup(0)->items[0]->hit.left(), 10 + 1 + 30) << "text after the picture";
    EXPECT_EQ(m_panel->GetGroup(1)->items[1]->hit.left(), 10 + 1 + 10) << "no picture";
}

TEST_F(TasksTest, CaptionsCollapseOutsideStyleTwoAndTheGroupsBelowMove) {
    Show();
    const int row = CQRVTasksControl::GetRowHeight();
    // Style 2: clicking the title does nothing.
    QTest::mouseMove(Viewport(), QPoint(60, 12));
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, QPoint(60, 12));
    EXPECT_FALSE(m_panel->GetGroup(0)->collapsed);
    EXPECT_EQ(m_panel->GetGroup(0)->height, 25 + 3 * row);

    for (int style : {3, 1}) {
        SCOPED_TRACE(style);
        m_panel->SetBackgroundStyle(style);
        const int secondTop = HeaderPoint(1).y();
        const QPoint caption = HeaderPoint(0);
        QTest::mouseMove(Viewport(), caption);
        EXPECT_EQ(Viewport()->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, caption);
        EXPECT_TRUE(m_panel->GetGroup(0)->collapsed);
        EXPECT_EQ(m_panel->GetGroup(0)->height, 25);
        EXPECT_EQ(HeaderPoint(1).y(), secondTop - 3 * row);
        // Items of a collapsed group are not hit.
        EXPECT_EQ(m_panel->HitTest(QPoint(40, caption.y() + 25 + row / 2)).item, -1);
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, caption);
        EXPECT_FALSE(m_panel->GetGroup(0)->collapsed);
        EXPECT_EQ(HeaderPoint(1).y(), secondTop);
    }
}

TEST_F(TasksTest, TheScrollBarShowsExactlyWhenTheGroupsDoNotFit) {
    Show();
    const int content = m_panel->GetContentHeight();
    m_panel->resize(220, content);
    EXPECT_EQ(m_panel->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(m_panel->GetScrollPosition(), 0);

    m_panel->resize(220, content - 1);
    EXPECT_EQ(m_panel->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QScrollBar* bar = m_panel->verticalScrollBar();
    EXPECT_EQ(bar->maximum(), 1);

    m_panel->resize(220, 100);
    EXPECT_EQ(bar->maximum(), content - 100);
    EXPECT_EQ(bar->pageStep(), 100);
    // The background is as wide as the panel less the scroll bar.
    EXPECT_EQ(m_panel->GetBackgroundBitmap().width(), m_panel->viewport()->width());
    EXPECT_LT(m_panel->viewport()->width(), 220);

    // Lines move one pixel, pages one row.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar->value(), 1);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(bar->value(), 1 + CQRVTasksControl::GetRowHeight());
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(bar->value(), 0);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(m_panel->GetScrollPosition(), content - 100);

    // Collapsing the first group makes the content fit again.
    m_panel->SetBackgroundStyle(3);
    m_panel->resize(220, content - 3 * CQRVTasksControl::GetRowHeight());
    bar->setValue(0);
    QTest::mouseMove(Viewport(), HeaderPoint(0));
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, HeaderPoint(0));
    EXPECT_EQ(m_panel->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(TasksTest, TheBackgroundStaysWhileTheGroupsScroll) {
    ASSERT_TRUE(m_panel->SetPng(2));  // a 32 × 32 flag of the tests' pictures
    Show();
    m_panel->resize(220, 120);
    const int bottomLeft = m_panel->viewport()->height() - 16;
    auto shot = [this] {
        return m_panel->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage top = shot();
    m_panel->verticalScrollBar()->setValue(40);
    const QImage scrolled = shot();
    // The flag at the bottom left (beside the groups, which start at x = 10) has not moved; the
    // first group's title has.
    const int height = m_panel->viewport()->height();
    for (int y = height - 32; y < height; ++y) {
        for (int x = 1; x < 10; ++x)
            ASSERT_EQ(top.pixel(x, y), scrolled.pixel(x, y)) << x << ", " << y;
    }
    int flag = 0;
    for (int x = 1; x < 10; ++x)
        flag += top.pixel(x, bottomLeft) != qRgb(255, 255, 255) ? 1 : 0;
    EXPECT_GE(flag, 3) << "the flag is there";
    EXPECT_EQ(top.pixelColor(0, 0), QColor(189, 190, 206)) << "the frame";
    const int line = 25;  // the line under the first title
    EXPECT_EQ(top.pixelColor(20, line), QColor(189, 190, 206));
    EXPECT_NE(scrolled.pixelColor(20, line), QColor(189, 190, 206));
}

TEST_F(TasksTest, AClickPostsTheCommandOfAnEnabledItemOnly) {
    Show();
    QSignalSpy commands(m_panel.get(), &CQRVTasksControl::Command);
    const QPoint first = ItemPoint(0, 0);
    QTest::mouseMove(Viewport(), first);
    EXPECT_EQ(m_panel->GetGroup(0)->items[0]->hover & 1, 1);
    EXPECT_EQ(Viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(commands.count(), 0) << "posted, not sent";
    EXPECT_TRUE(QTest::qWaitFor([&] { return commands.count() == 1; }, 5000));
    EXPECT_EQ(commands.at(0).at(0).value<DWORD>(), kNewEvent);
    EXPECT_EQ(m_panel->GetGroup(0)->items[0]->hover & 1, 0);

    // A disabled item is never hovered, shows no link cursor and posts nothing.
    const QPoint disabled = ItemPoint(0, 1);
    QTest::mouseMove(Viewport(), disabled);
    EXPECT_EQ(m_panel->GetGroup(0)->items[1]->hover, 0);
    EXPECT_FALSE(Viewport()->testAttribute(Qt::WA_SetCursor));
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, disabled);

    // Pressed elsewhere and released over an item posts it too.
    const QPoint print = ItemPoint(1, 0);
    QTest::mouseMove(Viewport(), QPoint(150, 5));
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, QPoint(150, 5));
    QTest::mouseMove(Viewport(), print);
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, print);
    EXPECT_TRUE(QTest::qWaitFor([&] { return commands.count() == 2; }, 5000));
    EXPECT_EQ(commands.at(1).at(0).value<DWORD>(), kPrint);

    // Enabling the item lets it post.
    ASSERT_TRUE(m_panel->EnableItem(0, 1, 1));
    QTest::mouseMove(Viewport(), disabled);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, disabled);
    EXPECT_TRUE(QTest::qWaitFor([&] { return commands.count() == 3; }, 5000));
    EXPECT_EQ(commands.at(2).at(0).value<DWORD>(), kEditEvent);
}

// A panel set up inside a window that is showing, as a dialog does when it opens: its scroll bar
// is decided before the panel has its size and goes away once it has it.
TEST(TasksPanel, TheBackgroundCoversTheViewportOnceTheScrollBarGoesAway) {
    TestApplication();
    CQRVInterface look;
    look.Initialize();
    QWidget window;
    window.resize(400, 400);
    window.show();
    auto* panel = new CQRVTasksControl(&window);
    panel->setGeometry(5, 5, 205, 350);
    panel->SetQRVInterface(&look);
    panel->SetBackgroundStyle(2);
    const int group = panel->AddGroup(QStringLiteral("General"));
    for (int item = 0; item < 5; ++item)
        panel->AddItem(group, QStringLiteral("Page"), kNewEvent + item, -1, 0, 1);
    panel->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(panel->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // What the panel shows is painted over its background.
    panel->grab();
    EXPECT_EQ(panel->GetBackgroundBitmap().width(), panel->viewport()->width());
    EXPECT_EQ(panel->GetBackgroundBitmap().height(), panel->viewport()->height());
}

}  // namespace qrvtasks_control_test
