// The shared look, the off-screen picture context and the buffered context, painted into images.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include "controls/Profile.h"
#include "controls/QRVBufferDC.h"
#include "controls/QRVInterface.h"
#include "controls/QRVMemDC.h"
#include "controls/tests/QtTestSupport.h"
#include "platform/tests/TempFolder.h"

namespace qrvdrawing_test {

using controlstest::TestApplication;

// Checks the drawing helpers by painting into small images and comparing single pixels with
// worked-out colours, so a wrong offset, size or rounding shows as a wrong pixel. The gradient
// tests paint onto a magenta canvas, and a pixel still magenta was not touched. The look tests
// compare the brushes, fonts and gradient picture before and after Initialize, which has to follow
// SetScheme. The context tests watch when drawing reaches its target: a released picture is handed
// over once, while a buffered context writes to its painter when its scope ends.
const QColor kMagenta(255, 0, 255);

// Draws a horizontal or vertical gradient `length` pixels long at offset (3, 2) of a magenta
// canvas and returns the canvas.
QImage Gradient(int length, bool vertical, COLORREF from, COLORREF to) {
    // The canvas has three pixels more than the length on both sides of the offset column, so
    // there is magenta to look at before and after the strip.
    QImage canvas(length + 6, length + 6, QImage::Format_RGB32);
    canvas.fill(kMagenta);
    QPainter painter(&canvas);
    // Right and bottom edges are exclusive, so the band is two pixels thick in both directions:
    // columns 3 and 4 when vertical, rows 2 and 3 when horizontal.
    if (vertical)
        CQRVInterface::DrawGradient(painter, 3, 2, 5, 2 + length, from, to, true);
    else
        CQRVInterface::DrawGradient(painter, 3, 2, 3 + length, 4, from, to, false);
    return canvas;
}

// A gradient of n pixels has n - 1 strips, and the last strip also covers the final pixel. That is
// why the second colour is approached but not reached: with 320 pixels the last strip is number
// 318, and with 11 pixels it is number 9.
TEST(QRVInterfaceTest, GradientStripsRunFromTheFirstColourToAlmostTheSecond) {
    const QImage wide = Gradient(320, false, RGB(240, 240, 240), RGB(200, 200, 200));
    EXPECT_EQ(wide.pixelColor(3, 2), QColor(240, 240, 240));
    EXPECT_EQ(wide.pixelColor(3 + 319, 3), QColor(200, 200, 200));  // 240 - 318 × 40 / 319 = 200.1
    // The exact value is 219.94, so the channel is cut to a whole number after the subtraction;
    // rounding to the nearest would give 220.
    EXPECT_EQ(wide.pixelColor(3 + 160, 2), QColor(219, 219, 219));  // strip 160: 240 - 160 × 40 / 319
    EXPECT_EQ(wide.pixelColor(2, 2), kMagenta);
    EXPECT_EQ(wide.pixelColor(3 + 320, 2), kMagenta);
    EXPECT_EQ(wide.pixelColor(3, 4), kMagenta);
    // Starts at 1 so that the left neighbour is a gradient pixel too. Red may stay equal from one
    // pixel to the next, since 40 levels are spread over 320 pixels, but it must not rise.
    for (int x = 1; x < 320; ++x)
        ASSERT_LE(wide.pixelColor(3 + x, 2).red(), wide.pixelColor(2 + x, 2).red()) << x;

    // Each channel steps on its own (red rises while blue falls).
    const QImage mixed = Gradient(11, false, RGB(0, 100, 250), RGB(250, 100, 0));
    // Strip 5 of 10 lies halfway: red is 0 + 5 × 250 / 10 = 125 and blue is 250 - 125 = 125. Green
    // has equal ends and stays at 100.
    EXPECT_EQ(mixed.pixelColor(3 + 5, 2), QColor(125, 100, 125));
    EXPECT_EQ(mixed.pixelColor(3 + 10, 2), QColor(225, 100, 25));  // strip 9 of 10

    struct Case {
        const char* name;
        int length;
        bool vertical;
    };
    // With n - 1 strips a length of 1 leaves none, so it paints nothing, just as a zero or
    // negative length does.
    const Case narrow[] = {
        {"1 wide", 1, false}, {"1 high", 1, true}, {"none", 0, false}, {"negative", -3, true}};
    for (const Case& c : narrow) {
        SCOPED_TRACE(c.name);
        const QImage image = Gradient(c.length, c.vertical, RGB(0, 0, 0), RGB(255, 255, 255));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixelColor(x, y), kMagenta);
    }
    for (bool vertical : {false, true}) {
        // Two pixels make a single strip, which covers both in the first colour; the white end
        // colour does not show.
        const QImage two = Gradient(2, vertical, RGB(10, 20, 30), RGB(255, 255, 255));
        EXPECT_EQ(two.pixelColor(3, 2), QColor(10, 20, 30));
        EXPECT_EQ(vertical ? two.pixelColor(4, 3) : two.pixelColor(4, 3), QColor(10, 20, 30));
        // The first pixel past the end in the direction of the gradient: row 2 + 2 when vertical,
        // column 3 + 2 when horizontal.
        EXPECT_EQ(vertical ? two.pixelColor(3, 4) : two.pixelColor(5, 2), kMagenta);
    }
}

// TestApplication comes first because Qt needs an application object before fonts can be measured.
// The font is passed to Initialize explicitly, so the expected heights follow from its 11 pixels
// and not from the desktop's settings.
TEST(QRVInterfaceTest, SchemesSetColoursFontsAndGradient) {
    TestApplication();
    QFont guiFont(QStringLiteral("DejaVu Sans"));
    guiFont.setPixelSize(11);

    CQRVInterface shaded;
    EXPECT_EQ(shaded.GetScheme(), CQRVInterface::SchemeShaded);
    // The white and light brushes exist from construction on, while the background brush, the
    // fonts and the gradient picture stay empty until Initialize.
    EXPECT_EQ(shaded.GetWhiteBrush().color(), QColor(255, 255, 255));
    EXPECT_EQ(shaded.GetLightBrush().color(), QColor(231, 233, 241));
    EXPECT_EQ(shaded.GetBackgroundBrush().style(), Qt::NoBrush);
    EXPECT_FALSE(shaded.GetBoldFont().IsCreated());
    EXPECT_TRUE(shaded.GetGradientBitmap().isNull());
    shaded.Initialize(guiFont);

    EXPECT_EQ(shaded.GetBackgroundColor(), RGB(239, 239, 241));
    EXPECT_EQ(shaded.GetHeaderColor(), RGB(204, 213, 231));
    EXPECT_EQ(shaded.GetHeaderTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(shaded.GetBackgroundBrush().color(), QColor(239, 239, 241));
    EXPECT_EQ(shaded.GetHeaderBrush().color(), QColor(204, 213, 231));
    struct FontCase {
        const char* name;
        // A reference, so the row looks at the font held by the look itself; the look must outlive
        // the table.
        const CQRVFont& font;
        int height;
        int weight;
        bool underline;
    };
    const FontCase fonts[] = {
        {"normal", shaded.GetNormalFont(), -11, 400, false},
        {"bold", shaded.GetBoldFont(), -11, 700, false},
        {"bold underlined", shaded.GetBoldUnderlineFont(), -11, 700, true},
        {"title", shaded.GetTitleFont(), -14, 700, false},
        {"title measuring", shaded.GetTitleMeasureFont(), -14, 700, false},
        {"large", shaded.GetLargeFont(), -19, 700, false},
        {"medium", shaded.GetMediumFont(), -13, 700, false},
        {"big", shaded.GetBigFont(), -16, 700, false},
    };
    for (const FontCase& f : fonts) {
        SCOPED_TRACE(f.name);
        EXPECT_TRUE(f.font.IsCreated());
        EXPECT_EQ(f.font.GetHeight(), f.height);
        EXPECT_EQ(f.font.GetWeight(), f.weight);
        EXPECT_EQ(f.font.IsUnderline(), f.underline);
        // A negative height gives the character size in pixels, so -14 must become a pixel size of
        // 14.
        EXPECT_EQ(f.font.GetFont().pixelSize(), -f.height);
        EXPECT_EQ(f.font.GetFont().family(), guiFont.family());
    }
    ASSERT_EQ(shaded.GetGradientBitmap().size(), QSize(320, 1));
    EXPECT_EQ(shaded.GetGradientBitmap().pixelColor(0, 0), QColor(240, 240, 240));
    // The same colours as the 320 pixel gradient above: column 319 shows strip 318, which is 200.1
    // cut to 200.
    EXPECT_EQ(shaded.GetGradientBitmap().pixelColor(319, 0), QColor(200, 200, 200));

    CQRVInterface white;
    // The scheme has to be set before Initialize, which picks the colours and fonts by it.
    white.SetScheme(CQRVInterface::SchemeWhite);
    white.Initialize(guiFont);
    EXPECT_EQ(white.GetBackgroundColor(), RGB(255, 255, 255));
    EXPECT_EQ(white.GetPanelColor(), RGB(225, 225, 230));
    EXPECT_EQ(white.GetHeaderColor(), RGB(191, 17, 11));
    EXPECT_EQ(white.GetHeaderTextColor(), RGB(255, 255, 255));
    // This scheme makes no title, title measuring or big font, so code that uses them must cope
    // with a font that is not created.
    EXPECT_FALSE(white.GetTitleFont().IsCreated());
    EXPECT_FALSE(white.GetTitleMeasureFont().IsCreated());
    EXPECT_FALSE(white.GetBigFont().IsCreated());
    EXPECT_EQ(white.GetLargeFont().GetHeight(), 22);
    EXPECT_EQ(white.GetMediumFont().GetHeight(), 16);
    // A positive height limits the whole line height, ascent plus descent, instead of giving the
    // character size. The font must fit into 22 pixels yet be taller than 16, the height of the
    // medium font.
    EXPECT_LE(QFontMetrics(white.GetLargeFont().GetFont()).height(), 22);
    EXPECT_GT(QFontMetrics(white.GetLargeFont().GetFont()).height(), 16);
    EXPECT_EQ(white.GetGradientBitmap().pixelColor(0, 0), QColor(245, 245, 250));
    EXPECT_EQ(white.GetGradientBitmap().pixelColor(319, 0), QColor(225, 225, 230));

    // A font that holds none leaves the painter's font as it was.
    QImage canvas(4, 4, QImage::Format_RGB32);
    QPainter painter(&canvas);
    // Family and size both differ from the look's fonts, so any change made by Select would show
    // in the comparison.
    QFont before(QStringLiteral("DejaVu Serif"));
    before.setPixelSize(7);
    painter.setFont(before);
    white.GetTitleFont().Select(painter);
    EXPECT_EQ(painter.font(), before);
    white.GetLargeFont().Select(painter);
    EXPECT_EQ(painter.font(), white.GetLargeFont().GetFont());
}

TEST(QRVInterfaceTest, SchemeComesFromTheProfile) {
    TempFolder folder;
    CProfile profile((folder.Path() / "Config" / "Tarvex.ini").string());
    // Without a profile, and with a profile that has no entry yet, the shaded scheme is the
    // default.
    EXPECT_EQ(CQRVInterface::GetProfileScheme(nullptr), CQRVInterface::SchemeShaded);
    EXPECT_EQ(CQRVInterface::GetProfileScheme(&profile), CQRVInterface::SchemeShaded);
    // Values outside 0 to 2 fall back to the shaded scheme. So does text that is no number:
    // "white" must not be read as 0, which would select SchemeWhite.
    const std::pair<const char*, CQRVInterface::Scheme> cases[] = {
        {"0", CQRVInterface::SchemeWhite},   {"1", CQRVInterface::SchemeClassic},
        {"2", CQRVInterface::SchemeShaded},  {"3", CQRVInterface::SchemeShaded},
        {"-1", CQRVInterface::SchemeShaded}, {"white", CQRVInterface::SchemeShaded},
    };
    for (const auto& [text, scheme] : cases) {
        SCOPED_TRACE(text);
        // The rows overwrite the same entry, so a failed write would leave the previous row's
        // value to be tested; the test stops instead.
        ASSERT_TRUE(profile.WriteProfileString("Interface", "Scheme", text));
        EXPECT_EQ(CQRVInterface::GetProfileScheme(&profile), scheme);
    }
}

// ReleaseBitmap ends the painting and gives the picture away, so the context is inactive
// afterwards and a second call returns a null image.
TEST(QRVMemDCTest, BuildsAPictureOnceAndHandsItOver) {
    CQRVMemDC dc(5, 3, nullptr, RGB(10, 20, 30));
    dc.fillRect(QRect(1, 1, 2, 1), QColor(200, 100, 50));
    QImage picture = dc.ReleaseBitmap();
    EXPECT_FALSE(dc.isActive());
    ASSERT_EQ(picture.size(), QSize(5, 3));
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(10, 20, 30));
    // The filled rectangle covers columns 1 and 2 of row 1, so this is its last pixel.
    EXPECT_EQ(picture.pixelColor(2, 1), QColor(200, 100, 50));
    EXPECT_TRUE(dc.ReleaseBitmap().isNull());

    // The picture takes the format of an image it is made for.
    QImage reference(2, 2, QImage::Format_ARGB32_Premultiplied);
    QPainter referencePainter(&reference);
    CQRVMemDC matching(2, 2, &referencePainter, RGB(255, 255, 255));
    EXPECT_EQ(matching.ReleaseBitmap().format(), QImage::Format_ARGB32_Premultiplied);

    // Never released: dropped with the context.
    CQRVMemDC dropped(4, 4, nullptr, RGB(0, 0, 0));
    // The context is still painting when it goes out of scope, so its destructor has to end that
    // before the picture goes: Qt requires a paint device to outlive the painter active on it.
    dropped.drawLine(0, 0, 3, 3);
}

TEST(QRVBufferDCTest, CopiesTheWholePictureInOneStepWhenItEnds) {
    QImage target(20, 10, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    {
        // Covers columns 5 to 14 and rows 2 to 7. The checks after the block take the two opposite
        // corners and the pixels just outside them.
        CQRVBufferDC buffer(painter, QRect(5, 2, 10, 6));
        EXPECT_TRUE(buffer.IsBuffered());
        // Drawn in the target's coordinates, clipped to the buffered area.
        buffer->fillRect(QRect(0, 0, 20, 10), Qt::blue);
        buffer->fillRect(QRect(6, 3, 2, 2), Qt::red);
        // The target is still white while the buffer lives; the copy happens when the block ends.
        EXPECT_EQ(target.pixelColor(6, 3), QColor(Qt::white));
    }
    EXPECT_EQ(target.pixelColor(6, 3), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(5, 2), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(14, 7), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(4, 2), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(15, 7), QColor(Qt::white));

    // A null rectangle buffers the target's clip box.
    painter.setClipRect(QRect(2, 1, 4, 3));
    {
        CQRVBufferDC buffer(painter);
        // The clip box covers columns 2 to 5 and rows 1 to 3, so the red pixel at (6, 3) lies just
        // outside and must survive the green fill.
        EXPECT_EQ(buffer.GetRect(), QRect(2, 1, 4, 3));
        buffer->fillRect(QRect(0, 0, 20, 10), Qt::green);
    }
    painter.setClipping(false);
    {
        // Without clipping the buffer spans the whole target. Nothing is drawn into it, and the
        // checks below still expect the green and red pixels, so an untouched buffer must leave
        // the target as it was.
        CQRVBufferDC buffer(painter);
        EXPECT_EQ(buffer.GetRect(), QRect(0, 0, 20, 10));
    }
    painter.end();
    EXPECT_EQ(target.pixelColor(2, 1), QColor(Qt::green));
    EXPECT_EQ(target.pixelColor(5, 3), QColor(Qt::green));
    EXPECT_EQ(target.pixelColor(6, 3), QColor(Qt::red));
}

TEST(QRVBufferDCTest, DrawsStraightToAPrinter) {
    TestApplication();
    TempFolder folder;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((folder.Path() / "out.pdf").string()));
    QPainter painter;
    ASSERT_TRUE(painter.begin(&printer));
    {
        CQRVBufferDC buffer(painter, QRect(0, 0, 100, 100));
        // For a printer the context hands out the caller's own painter, so drawing goes directly
        // to the page and there is nothing to copy at the end.
        EXPECT_FALSE(buffer.IsBuffered());
        EXPECT_EQ(&buffer.GetDC(), &painter);
        buffer->drawText(QPoint(100, 100), QStringLiteral("printed"));
    }
    // The painter belongs to the caller, so the end of the context must not end it.
    EXPECT_TRUE(painter.isActive());
    // Ending the painter finishes the PDF, so this has to come before the file size is read.
    painter.end();
    EXPECT_GT(std::filesystem::file_size(folder.Path() / "out.pdf"), 0u);
}

// A control that paints its whole area through the buffer, as the flicker-free controls do.
class BufferedWidget : public QWidget {
public:
    // The area of the latest paint event; the next one overwrites it.
    QRect buffered;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Declared after the painter, so it is destroyed first and can copy its picture while the
        // painter is still active.
        CQRVBufferDC buffer(painter);
        buffered = buffer.GetRect();
        buffer->fillRect(rect(), QColor(30, 60, 90));
        // A mark in the far corner shows that widget coordinates still fit after the copy, at the
        // end of the area as well as at its start.
        buffer->fillRect(QRect(width() - 4, height() - 4, 4, 4), Qt::yellow);
    }
};

TEST(QRVBufferDCTest, PaintsAWidgetThroughItsPaintRegion) {
    TestApplication();
    BufferedWidget widget;
    widget.resize(40, 30);
    const QImage shot = widget.grab().toImage();
    EXPECT_EQ(widget.buffered, QRect(0, 0, 40, 30));
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(30, 60, 90));
    // Measured from the picture and not from the widget's 40 by 30, because a grabbed picture
    // grows with the screen's pixel ratio.
    EXPECT_EQ(shot.pixelColor(shot.width() - 1, shot.height() - 1), QColor(Qt::yellow));

    const QImage part = widget.grab(QRect(10, 5, 12, 8)).toImage();
    // Grabbing a part repaints just that part, and the buffer takes its size from it. Pixel (0, 0)
    // of the result is the widget's (10, 5), which belongs to the plain fill.
    EXPECT_EQ(widget.buffered, QRect(10, 5, 12, 8));
    EXPECT_EQ(part.pixelColor(0, 0), QColor(30, 60, 90));
}

}  // namespace qrvdrawing_test
