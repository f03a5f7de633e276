// The progress bar (band colours, the empty cases, the text rule and its painting), the group box
// painting, the tab bar's offsets and pictures, and the image list's shared pixmaps.
#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtTest/QTest>

#include "controls/QRVGroupCtrl.h"
#include "controls/QRVImageList.h"
#include "controls/QRVInterface.h"
#include "controls/QRVProgressBar.h"
#include "controls/QRVTabCtrl.h"
#include "controls/tests/QtTestSupport.h"
#include "controls/tests/TestPictures.h"

namespace qrvsmall_controls_test {

constexpr COLORREF kStart = RGB(43, 68, 102);
constexpr COLORREF kEnd = RGB(90, 140, 210);

TEST(ProgressBarTest, BandsRunOverTheWholeWidth) {
    // n = 108 (the blue channels differ most): 216 pixels give bands 2 wide.
    const auto full = CQRVProgressBar::GetBands(216, 216, kStart, kEnd);
    ASSERT_EQ(full.size(), 108u);
    EXPECT_EQ(full[0].left, 0);
    EXPECT_EQ(full[0].right, 2);
    EXPECT_EQ(full[0].colour, kStart);
    EXPECT_EQ(full[1].colour, RGB(43, 68, 103));
    EXPECT_EQ(full[54].colour, RGB(43 + 54 * 47 / 108, 68 + 54 * 72 / 108, 102 + 54));
    EXPECT_EQ(full[107].left, 214);
    EXPECT_EQ(full[107].right, 216);
    EXPECT_EQ(full[107].colour, RGB(89, 139, 209));

    // The bar ends with the band that holds its end; its right edge is where white starts.
    const auto part = CQRVProgressBar::GetBands(216, 50, kStart, kEnd);
    ASSERT_EQ(part.size(), 26u);
    EXPECT_EQ(part.back().right, 52);
    // Bands narrower than a pixel.
    const auto narrow = CQRVProgressBar::GetBands(54, 54, kStart, kEnd);
    EXPECT_EQ(narrow.back().right, 54);
}

TEST(ProgressBarTest, EmptyCasesAndTheTextRule) {
    struct Row {
        int minimum, maximum, position;
        bool empty;
    };
    for (const Row& row : {Row{0, 100, 0, true}, Row{0, 100, 1, false}, Row{0, 100, 100, false},
                           Row{0, 100, 101, true}, Row{0, 100, -5, true}, Row{-10, 0, -5, true}})
        EXPECT_EQ(CQRVProgressBar::IsEmpty(row.minimum, row.maximum, row.position), row.empty)
            << row.minimum << " " << row.maximum << " " << row.position;

    EXPECT_EQ(CQRVProgressBar::GetText(100, 49), QStringLiteral("49%"));
    EXPECT_TRUE(CQRVProgressBar::IsDarkText(100, 49));
    EXPECT_EQ(CQRVProgressBar::GetText(100, 50), QStringLiteral("50%"));
    EXPECT_FALSE(CQRVProgressBar::IsDarkText(100, 50));
    EXPECT_EQ(CQRVProgressBar::GetText(200, 99), QStringLiteral("50%"));  // 49.5 % prints as 50 %
    EXPECT_TRUE(CQRVProgressBar::IsDarkText(200, 99));                    // but is below 50
    EXPECT_EQ(CQRVProgressBar::GetText(1000, 1000), QStringLiteral("100%"));
}

TEST(ProgressBarTest, PaintsFaceColourGradientAndText) {
    controlstest::TestApplication();
    CQRVInterface look;
    look.Initialize();
    CQRVProgressBar bar;
    bar.SetQRVInterface(&look);
    bar.SetRange(0, 1000);
    auto paint = [&] {
        QImage image(216, 20, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        bar.Paint(painter, image.rect());
        return image;
    };
    QImage image = paint();
    EXPECT_EQ(FromQColor(image.pixelColor(0, 0)), GetSysColor(QPalette::Button));
    EXPECT_EQ(FromQColor(image.pixelColor(215, 19)), GetSysColor(QPalette::Button));

    bar.SetPos(1000);
    image = paint();
    EXPECT_EQ(FromQColor(image.pixelColor(0, 0)), kStart);
    EXPECT_EQ(FromQColor(image.pixelColor(215, 19)), RGB(89, 139, 209));
    // From 50 %: white text one pixel up and left of its black copy.
    int firstWhite = 1000;
    int firstBlack = 1000;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 216; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() > 700)
                firstWhite = std::min(firstWhite, x);
            if (c.red() + c.green() + c.blue() < 60)
                firstBlack = std::min(firstBlack, x);
        }
    }
    ASSERT_LT(firstWhite, 1000);
    ASSERT_LT(firstBlack, 1000);
    EXPECT_EQ(firstWhite + 1, firstBlack);

    bar.SetPos(300);
    image = paint();
    EXPECT_EQ(FromQColor(image.pixelColor(215, 0)), RGB(255, 255, 255));
    EXPECT_NE(FromQColor(image.pixelColor(30, 0)), RGB(255, 255, 255));
    // A new range starts at its minimum.
    bar.SetRange(0, 50);
    EXPECT_EQ(bar.GetPos(), 0);
}

TEST(GroupCtrlTest, FrameBandAndCaption) {
    controlstest::TestApplication();
    CQRVInterface look;
    look.Initialize();
    const COLORREF red = RGB(200, 0, 0);
    auto paint = [&](int frameWidth) {
        QImage image(120, 60, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        CQRVGroupCtrl::Paint(painter, image.size(), QStringLiteral("Timing"), 18, red, frameWidth, &look);
        return image;
    };
    auto at = [](const QImage& image, int x, int y) { return FromQColor(image.pixelColor(x, y)); };
    const QImage two = paint(2);
    EXPECT_EQ(at(two, 0, 40), red);
    EXPECT_EQ(at(two, 1, 40), red);
    EXPECT_EQ(at(two, 2, 40), RGB(255, 0, 255));  // below the band the parent shows
    EXPECT_EQ(at(two, 118, 59), red);
    EXPECT_EQ(at(two, 60, 18), red);                            // the band's bottom line
    EXPECT_EQ(at(two, 110, 9), GetSysColor(QPalette::Window));  // the band
    EXPECT_EQ(at(two, 60, 30), RGB(255, 0, 255));

    const QImage none = paint(0);
    EXPECT_EQ(at(none, 0, 40), RGB(255, 0, 255));
    EXPECT_EQ(at(none, 0, 0), red);
    EXPECT_EQ(at(none, 119, 10), red);
    EXPECT_EQ(at(none, 60, 18), red);
    EXPECT_EQ(at(none, 110, 9), GetSysColor(QPalette::Window));
    // The caption is drawn in black inside the band.
    bool ink = false;
    for (int y = 1; y < 18; ++y)
        for (int x = 5; x < 60; ++x)
            ink = ink || qGray(none.pixel(x, y)) < 60;
    EXPECT_TRUE(ink);

    CQRVGroupCtrl group;
    group.Initialize(&look, QStringLiteral("Timing"));
    group.SetCaptionHeight(22);
    EXPECT_EQ(group.GetCaptionHeight(), 22);
    EXPECT_EQ(group.GetFrameColor(), RGB(189, 190, 206));
}

TEST(TabCtrlTest, OffsetsForTopAndBottomTabs) {
    const QRect tab(10, 20, 80, 24);
    struct Row {
        bool selected, bottom;
        QPoint text, picture;
    };
    const Row rows[] = {
        {false, false, QPoint(34, 23), QPoint(12, 22)},
        {true, false, QPoint(34, 23), QPoint(14, 22)},
        {false, true, QPoint(34, 20), QPoint(12, 19)},
        {true, true, QPoint(34, 24), QPoint(14, 23)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.selected << row.bottom);
        EXPECT_EQ(CQRVTabCtrl::GetTextRect(tab, row.selected, row.bottom).topLeft(), row.text);
        EXPECT_EQ(CQRVTabCtrl::GetTextRect(tab, row.selected, row.bottom).size(), tab.size());
        EXPECT_EQ(CQRVTabCtrl::GetPicturePosition(tab, row.selected, row.bottom), row.picture);
    }
}

TEST(TabCtrlTest, BottomTabsDrawTheirPicturesAtTheBottomOffsets) {
    controlstest::TestApplication();
    CQRVImageList pictures;
    pictures.Add(controlstest::PictureStrip(3));
    CQRVTabCtrl tabs;
    tabs.SetImageList(&pictures);
    tabs.SetBottomTabs(true);
    EXPECT_EQ(tabs.shape(), QTabBar::RoundedSouth);
    tabs.addTab(QStringLiteral("Results"));
    tabs.addTab(QStringLiteral("Laps"));
    tabs.addTab(QStringLiteral("Chart"));
    tabs.SetItemImage(0, 0);
    tabs.SetItemImage(1, 1);
    tabs.SetItemImage(2, 2);
    tabs.removeTab(1);
    EXPECT_EQ(tabs.GetItemImage(1), 2);
    EXPECT_EQ(tabs.GetItemImage(5), -1);
    tabs.SetBkColor(RGB(250, 250, 250));
    tabs.resize(tabs.sizeHint());
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    const QImage shot = tabs.grab().toImage();
    // The selected tab's folder picture: its body (1..13, 4..12) at (R.left + 4, R.top + 3).
    const QRect inside = tabs.tabRect(0).adjusted(2, 2, -2, -2);
    const QPoint body = QPoint(inside.left() + 4 + 6, inside.top() + 3 + 8);
    EXPECT_EQ(shot.pixelColor(body * shot.devicePixelRatio()), controlstest::PictureColour(0));
    // The other tab's disc: centre at (R.left + 2 + 7, R.top − 1 + 7).
    const QRect other = tabs.tabRect(1).adjusted(2, 2, -2, -2);
    const QPoint disc = QPoint(other.left() + 2 + 7, other.top() - 1 + 7);
    EXPECT_EQ(shot.pixelColor(disc * shot.devicePixelRatio()), controlstest::PictureColour(2));
}

// Item views paint a pixmap as it is and key their icon cache on it: the list hands out one
// pixmap per picture, and a new one once the picture is replaced.
TEST(ImageListTest, PixmapsAreSharedUntilThePictureChanges) {
    controlstest::TestApplication();
    CQRVImageList pictures;
    pictures.Add(controlstest::PictureStrip(3));
    const QPixmap first = pictures.GetPixmap(1);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.toImage().pixelColor(8, 8), pictures.GetImage(1).pixelColor(8, 8));
    EXPECT_EQ(pictures.GetPixmap(1).cacheKey(), first.cacheKey());
    EXPECT_TRUE(pictures.GetPixmap(3).isNull());
    EXPECT_TRUE(pictures.GetPixmap(-1).isNull());

    pictures.Replace(1, controlstest::PictureStrip(1));
    const QPixmap replaced = pictures.GetPixmap(1);
    EXPECT_NE(replaced.cacheKey(), first.cacheKey());
    EXPECT_EQ(replaced.toImage().pixelColor(8, 8), pictures.GetImage(1).pixelColor(8, 8));
    EXPECT_NE(replaced.toImage().pixelColor(8, 8), first.toImage().pixelColor(8, 8));
    // Pictures added after the first pixmaps were made get theirs too.
    pictures.Add(controlstest::PictureStrip(1));
    EXPECT_FALSE(pictures.GetPixmap(3).isNull());
    pictures.RemoveAll();
    EXPECT_TRUE(pictures.GetPixmap(0).isNull());
}

}  // namespace qrvsmall_controls_test
