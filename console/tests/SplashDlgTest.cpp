// The splash window: the shape taken from the mask, its place on the screen, its texts, and that
// only its timer ends it. With TARVEX_SHOTS set (and a real display, QT_QPA_PLATFORM=xcb
// under xvfb-run) it saves "Splash.png" there, the screen as the operator sees it.
#include "console/shell/SplashDlg.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include <climits>
#include <filesystem>

#include "common/TarvexPackage.h"
#include "console/shell/ConsolePictures.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVInterface.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace splash_dlg_test {

using consoletest::TestApplication;

// The same pixels, however the two regions are cut into rectangles.
bool SameRegion(const QRegion& a, const QRegion& b) {
    return a.xored(b).isEmpty();
}

QImage Mask(int width, int height, QRgb fill) {
    QImage mask(width, height, QImage::Format_RGB32);
    mask.fill(fill);
    return mask;
}

TEST(SplashRegionTest, TakesEveryRunOfPixelsOutsideTheKeyColour) {
    TestApplication();
    const QRgb white = qRgb(255, 255, 255);
    const QRgb black = qRgb(0, 0, 0);

    // White at both ends, a black run in the middle: one rectangle per row over the run.
    QImage middle = Mask(10, 3, white);
    for (int y = 0; y < 3; ++y)
        for (int x = 3; x < 7; ++x)
            middle.setPixel(x, y, black);
    auto region = CSplashDlg::BitmapToRegion(middle, CSplashDlg::kKeyColour, CSplashDlg::kTolerance);
    ASSERT_TRUE(region);
    EXPECT_TRUE(SameRegion(*region, QRegion(3, 0, 4, 3)));
    EXPECT_EQ(region->rectCount(), 3);

    // Only pure white is outside with this key and tolerance: nearly white counts as inside.
    QImage nearly = Mask(4, 2, white);
    nearly.setPixel(0, 0, qRgb(250, 255, 255));
    region = CSplashDlg::BitmapToRegion(nearly, CSplashDlg::kKeyColour, CSplashDlg::kTolerance);
    ASSERT_TRUE(region);
    EXPECT_TRUE(SameRegion(*region, QRegion(0, 0, 1, 1)));

    // A tolerance widens the key to a range of each channel.
    QImage greys = Mask(3, 1, qRgb(0x40, 0x40, 0x40));
    greys.setPixel(1, 0, qRgb(0x50, 0x50, 0x50));
    greys.setPixel(2, 0, qRgb(0x51, 0x50, 0x50));
    region = CSplashDlg::BitmapToRegion(greys, RGB(0x40, 0x40, 0x40), 0x101010);
    ASSERT_TRUE(region);
    EXPECT_TRUE(SameRegion(*region, QRegion(2, 0, 1, 1)));

    // All white: an empty region; no picture: no region.
    region = CSplashDlg::BitmapToRegion(Mask(8, 8, white), CSplashDlg::kKeyColour, CSplashDlg::kTolerance);
    ASSERT_TRUE(region);
    EXPECT_TRUE(region->isEmpty());
    EXPECT_FALSE(CSplashDlg::BitmapToRegion(QImage(), CSplashDlg::kKeyColour, CSplashDlg::kTolerance));
}

TEST(SplashRegionTest, RegionMadeInChunksEqualsOneMadeAtOnce) {
    TestApplication();
    // Stripes and a diagonal: 100 rows of up to 151 runs, far more than one chunk.
    QImage mask = Mask(300, 100, qRgb(255, 255, 255));
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if ((x + y / 7) % 2 == 0 || x == y * 3)
                mask.setPixel(x, y, qRgb(0, 0, 0));
    auto chunked = CSplashDlg::BitmapToRegion(mask, CSplashDlg::kKeyColour, CSplashDlg::kTolerance);
    auto whole = CSplashDlg::BitmapToRegion(mask, CSplashDlg::kKeyColour, CSplashDlg::kTolerance, INT_MAX);
    ASSERT_TRUE(chunked && whole);
    EXPECT_GT(whole->rectCount(), 2 * CSplashDlg::kRegionChunk);
    EXPECT_TRUE(SameRegion(*chunked, *whole));
    // Drawn through the region, the mask comes back.
    QImage drawn = Mask(mask.width(), mask.height(), qRgb(255, 255, 255));
    QPainter painter(&drawn);
    painter.setClipRegion(*chunked);
    painter.fillRect(drawn.rect(), Qt::black);
    painter.end();
    EXPECT_EQ(drawn, mask);
}

TEST(SplashRegionTest, CentresOnTheScreen) {
    EXPECT_EQ(CSplashDlg::GetCentredPosition(QSize(1024, 768), QSize(647, 349)), QPoint(189, 210));
    EXPECT_EQ(CSplashDlg::GetCentredPosition(QSize(1280, 1024), QSize(647, 349)), QPoint(317, 338));
}

class SplashDlgTest : public consoletest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        m_look.Initialize();
    }

    CQRVInterface m_look;
};

TEST_F(SplashDlgTest, ShowsTheProductShapedAndCentredUntilItsTimerEndsIt) {
    const QImage picture = LoadConsoleBitmap(ConsolePicture::kSplashPicture);
    const QImage mask = LoadConsoleBitmap(ConsolePicture::kSplashMask);
    ASSERT_EQ(picture.size(), QSize(647, 349));
    ASSERT_EQ(mask.size(), QSize(647, 349));
    EXPECT_EQ(mask.depth(), 1);

    const QString shots = qEnvironmentVariable("TARVEX_SHOTS");
    CSplashDlg splash(nullptr, &m_look);
    splash.SetShowTime(std::chrono::milliseconds(shots.isEmpty() ? 400 : 3000));
    bool escapeIgnored = false;
    QTimer::singleShot(100, &splash, [&] {
        QTest::keyClick(&splash, Qt::Key_Escape);
        QTest::keyClick(&splash, Qt::Key_Return);
        escapeIgnored = splash.isVisible();
        if (!shots.isEmpty() && QTest::qWaitForWindowExposed(&splash)) {
            splash.repaint();
            QDir().mkpath(shots);
            QScreen* screen = QGuiApplication::primaryScreen();
            screen->grabWindow(0).save(shots + "/Splash.png");
        }
    });
    EXPECT_EQ(splash.exec(), QDialog::Accepted);
    EXPECT_TRUE(escapeIgnored);

    EXPECT_EQ(splash.size(), QSize(647, 349));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(splash.pos(),
              screen.topLeft() + CSplashDlg::GetCentredPosition(screen.size(), QSize(647, 349)));
    // The shape is the mask's: the cut corner is outside, the middle inside.
    EXPECT_FALSE(splash.mask().contains(QPoint(646, 0)));
    EXPECT_FALSE(splash.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(splash.mask().contains(QPoint(323, 174)));

    EXPECT_EQ(splash.GetControl(CSplashDlg::kIdVersion)->text(), QStringLiteral("Version: 3.0"));
    EXPECT_EQ(splash.GetControl(CSplashDlg::kIdBuild)->text(), QStringLiteral("Build: 563"));
    EXPECT_EQ(splash.GetControl(CSplashDlg::kIdRelease)->text(), QStringLiteral("Release 3"));
    const QString copyright = splash.GetControl(CSplashDlg::kIdCopyright)->text();
    EXPECT_TRUE(copyright.startsWith(QStringLiteral("Copyright"))) << copyright.toStdString();
    EXPECT_TRUE(splash.GetControl(CSplashDlg::kIdVersion)->font().bold());
    EXPECT_FALSE(splash.GetControl(CSplashDlg::kIdBuild)->font().bold());
    // Version and build share their line without touching.
    QLabel* version = splash.GetControl(CSplashDlg::kIdVersion);
    QLabel* build = splash.GetControl(CSplashDlg::kIdBuild);
    EXPECT_LT(version->x() + version->sizeHint().width(), build->x());
    // Every text fits inside the window.
    for (int id : {CSplashDlg::kIdDescription, CSplashDlg::kIdCopyright, CSplashDlg::kIdVersion,
                   CSplashDlg::kIdBuild, CSplashDlg::kIdRelease}) {
        QLabel* control = splash.GetControl(id);
        EXPECT_TRUE(QRect(QPoint(0, 0), splash.size()).contains(control->geometry())) << id;
        EXPECT_GE(control->width(), control->sizeHint().width()) << id;
    }
}

// The product's description speaks the console's language, whole in its place, in English and in
// the shipped German.
TEST_F(SplashDlgTest, TheDescriptionSpeaksTheConsolesLanguage) {
    const std::filesystem::path shipped =
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "Languages";
    std::filesystem::create_directories(m_folder.Path() / "Languages");
    ASSERT_TRUE(
        std::filesystem::copy_file(shipped / "Deutsch.lang", m_folder.Path() / "Languages" / "Deutsch.lang"));
    m_package.LoadLanguages();
    const DWORD english = m_package.GetCurrentLanguageId();
    for (const bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        if (german) {
            ASSERT_EQ(m_package.SwitchLanguage(7), 1) << "the shipped German is beside the program";
        }
        CSplashDlg splash(nullptr, &m_look);
        splash.OnInitDialog();
        QLabel* description = splash.GetControl(CSplashDlg::kIdDescription);
        EXPECT_TRUE(description->text().startsWith(german ? QStringLiteral("Transponder-Zeitnahme")
                                                          : QStringLiteral("Transponder race timing")))
            << description->text().toStdString();
        EXPECT_GE(description->width(), description->sizeHint().width());
        EXPECT_TRUE(QRect(QPoint(0, 0), splash.size()).contains(description->geometry()));
        consoletest::SaveShot(splash, german ? "splash-de.png" : "splash.png");
    }
    m_package.SwitchLanguage(english);
}

TEST(ConsolePicturesTest, MenuPicturesAreKeyedByMagenta) {
    TestApplication();
    const QImage strip = LoadConsoleBitmap(ConsolePicture::kMenuPictures);
    ASSERT_EQ(strip.size(), QSize(64, 15));
    EXPECT_EQ(strip.pixel(0, 0), ConsolePicture::kMenuPictureKey);
    for (int index = 0; index < 4; ++index) {
        QImage picture = CutMaskedPicture(strip, index, 16, ConsolePicture::kMenuPictureKey);
        ASSERT_EQ(picture.size(), QSize(16, 15)) << index;
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << index;
        EXPECT_EQ(qAlpha(picture.pixel(7, 7)), 255) << index;
    }
    EXPECT_TRUE(CutMaskedPicture(strip, 4, 16, ConsolePicture::kMenuPictureKey).isNull());
    EXPECT_TRUE(LoadConsoleBitmap(9999).isNull());
}

}  // namespace splash_dlg_test
