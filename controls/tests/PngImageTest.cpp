/*
 * Builds small PNG files in memory, decodes them and checks the stored pixels, the transparency
 * and what drawing leaves on a canvas. Each picture starts as a PngLayout, becomes bytes in
 * WritePng and goes through Decode into a CPngImage. Pixels and draw weights are addressed from
 * the top row, but the alpha plane from the bottom row, so the same pixel can have two row
 * numbers. A draw weight of 0 leaves the canvas alone, 255 copies the pixel, and values between
 * blend it. Some formats are blended over a background while decoding and keep no transparency
 * afterwards.
 */
#include "controls/PngImage.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "controls/tests/PngWriter.h"
#include "controls/tests/QtTestSupport.h"

namespace png_image_test {

using pngtest::PngLayout;
using pngtest::WritePng;

BOOL Decode(CPngImage& picture, const std::vector<std::uint8_t>& bytes) {
    return picture.Decode(bytes.data(), bytes.size());
}

// A 3 × 2 palette picture: red, green, blue / red again (entry 3), green, blue.
PngLayout PalettePicture(std::vector<std::uint8_t> trns) {
    PngLayout fields;
    fields.width = 3;
    fields.height = 2;
    fields.colourType = pngtest::Palette;
    fields.samples = {0, 1, 2, 3, 1, 2};
    // Entry 3 repeats the red of entry 0, which shows whether transparency follows the colour or
    // only the index.
    fields.plte = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 0, 0};
    // Holds one alpha per palette entry, starting at entry 0; it may be shorter than the palette
    // or empty.
    fields.trns = std::move(trns);
    return fields;
}

// An image filled with one colour, to draw pictures onto.
QImage Canvas(int width, int height, QColor colour) {
    // This format has no alpha of its own, so pixel() reports 255 for it and can be compared
    // directly with qRgb().
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(colour);
    return canvas;
}

TEST(PngImageTest, PaletteWithSingleZeroTransparencyLeavesEveryPixelOfThatEntrysColourOut) {
    CPngImage picture;
    ASSERT_TRUE(Decode(picture, WritePng(PalettePicture({0}))));
    EXPECT_EQ(picture.GetWidth(), 3);
    EXPECT_EQ(picture.GetHeight(), 2);
    EXPECT_EQ(picture.GetBitsPerPixel(), 8);
    // A lone 0 is kept as a transparent index, not as an alpha palette, which is why both alpha
    // checks below are false.
    EXPECT_EQ(picture.GetTransparentIndex(), 0);
    EXPECT_FALSE(picture.HasAlphaPalette());
    EXPECT_FALSE(picture.HasAlphaPlane());
    EXPECT_EQ(picture.GetPixel(1, 0), qRgb(0, 255, 0));
    // Entry 3 has entry 0's colour and (unnamed) alpha: it is left out as well.
    EXPECT_EQ(picture.GetDrawWeight(0, 0), 0);
    EXPECT_EQ(picture.GetDrawWeight(0, 1), 0);
    // Even an opaque pixel weighs 254 here, not 255, because a picture with a transparent index is
    // blended rather than copied.
    EXPECT_EQ(picture.GetDrawWeight(1, 0), 254);

    QImage canvas = Canvas(5, 4, QColor(10, 20, 30));
    QPainter painter(&canvas);
    EXPECT_EQ(picture.Draw(&painter, 1, 1), 1);
    // The painter has to finish before the canvas is read.
    painter.end();
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(10, 20, 30));  // index 0: the canvas shows
    EXPECT_EQ(canvas.pixel(1, 2), qRgb(10, 20, 30));  // index 3: the same
    // At weight 254 a trace of the canvas may show through, so the green is checked within bounds
    // instead of exactly.
    const QColor green = canvas.pixelColor(2, 1);
    EXPECT_LE(green.red(), 1);
    EXPECT_GE(green.green(), 253);
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(10, 20, 30));  // outside the picture
}

TEST(PngImageTest, PaletteWithSeveralTransparencyValuesBlendsByEntryAlpha) {
    CPngImage picture;
    ASSERT_TRUE(Decode(picture, WritePng(PalettePicture({255, 128}))));
    EXPECT_TRUE(picture.HasAlphaPalette());
    EXPECT_EQ(picture.GetTransparentIndex(), -1);
    EXPECT_EQ(qAlpha(picture.GetPalette()[2]), 255);  // entries after the named ones are opaque
    // In whole numbers the three weights are 253, 127 and 253: the entry's alpha scales the 254 of
    // an opaque pixel, so an opaque entry of an alpha palette weighs one less.
    EXPECT_EQ(picture.GetDrawWeight(0, 0), 254 * 255 / 256);
    EXPECT_EQ(picture.GetDrawWeight(1, 0), 254 * 128 / 256);
    EXPECT_EQ(picture.GetDrawWeight(2, 0), 254 * 255 / 256);

    // One value that is not 0 also makes an alpha palette.
    CPngImage half;
    ASSERT_TRUE(Decode(half, WritePng(PalettePicture({100}))));
    EXPECT_TRUE(half.HasAlphaPalette());
    // 25400 / 256 gives 99.
    EXPECT_EQ(half.GetDrawWeight(0, 0), 254 * 100 / 256);
}

TEST(PngImageTest, RgbaBlendsPerPixelAndKeepsItsAlphaPlaneBottomUp) {
    PngLayout fields;
    fields.width = 2;
    fields.height = 2;
    fields.colourType = pngtest::Rgba;
    fields.samples = {255, 255, 255, 255, 255, 0, 0, 0,   // top: opaque white, red with alpha 0
                      0,   0,   255, 128, 9,   8, 7, 1};  // bottom: half blue, almost clear
    CPngImage picture;
    ASSERT_TRUE(Decode(picture, WritePng(fields)));
    EXPECT_EQ(picture.GetBitsPerPixel(), 24);
    ASSERT_TRUE(picture.HasAlphaPlane());
    EXPECT_EQ(picture.GetAlpha(0, 1), 255);  // row 1 from the bottom is the top row
    EXPECT_EQ(picture.GetAlpha(0, 0), 128);
    EXPECT_EQ(picture.GetAlpha(1, 0), 1);
    // The colour is stored as it was in the file, not multiplied by its alpha of 1.
    EXPECT_EQ(picture.GetPixel(1, 1), qRgb(9, 8, 7));
    EXPECT_EQ(picture.GetDrawWeight(0, 0), 254);  // 255 × 255 / 256

    QImage canvas = Canvas(2, 2, Qt::black);
    QPainter painter(&canvas);
    // With -1 for both sizes the picture is drawn at its own 2 × 2.
    picture.Draw(&painter, 0, 0, -1, -1);
    painter.end();
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(254, 254, 254));  // opaque white weighs 254
    EXPECT_EQ(canvas.pixel(1, 0), qRgb(0, 0, 0));        // alpha 0 leaves the canvas
    // Alpha 128 gives 255 × 128 / 256 = 127 for blue over black; one step either way is allowed
    // for rounding.
    EXPECT_NEAR(qBlue(canvas.pixel(0, 1)), 127, 1);

    // Row 1 from the bottom is the top row, so this changes the pixel whose draw weight is asked
    // for at (0, 0).
    picture.SetAlpha(0, 1, 0);
    EXPECT_EQ(picture.GetAlpha(0, 1), 0);
    EXPECT_EQ(picture.GetDrawWeight(0, 0), 0);
    // Column 5 does not exist in a picture two wide: the write is dropped, and reading there gives
    // 0, not 7.
    picture.SetAlpha(5, 0, 7);  // outside: nothing
    EXPECT_EQ(picture.GetAlpha(5, 0), 0);
    EXPECT_EQ(picture.GetAlpha(-1, 0), 0);
}

TEST(PngImageTest, SixteenBitPicturesAreReducedToEightBitsAndCopiedOpaque) {
    PngLayout fields;
    fields.width = 2;
    fields.height = 1;
    fields.bitDepth = 16;
    fields.colourType = pngtest::Rgb;
    // Only the high byte of each sample is kept, without rounding: 0x00FF becomes 0x00 and 0x7FFF
    // becomes 0x7F.
    fields.samples = {0x1234, 0xABCD, 0xFFFF, 0x00FF, 0x8000, 0x7FFF};
    CPngImage picture;
    ASSERT_TRUE(Decode(picture, WritePng(fields)));
    EXPECT_EQ(picture.GetBitsPerPixel(), 24);
    EXPECT_FALSE(picture.HasAlphaPlane());
    // Without any transparency the weight is 255 and pixels are copied, so the canvas can be
    // compared exactly below.
    EXPECT_EQ(picture.GetDrawWeight(0, 0), 255);

    QImage canvas = Canvas(2, 1, Qt::black);
    QPainter painter(&canvas);
    picture.Draw(&painter, 0, 0);
    painter.end();
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(0x12, 0xAB, 0xFF));
    EXPECT_EQ(canvas.pixel(1, 0), qRgb(0x00, 0x80, 0x7F));

    // 16-bit grey with alpha keeps its alpha; 16-bit RGBA is blended over grey 192.
    PngLayout greyAlpha = fields;
    greyAlpha.colourType = pngtest::GreyAlpha;
    // Two samples per pixel, grey then alpha: 0x40 opaque, and 0xC0 with alpha 0x80 once reduced
    // to eight bits.
    greyAlpha.samples = {0x4000, 0xFFFF, 0xC000, 0x8000};
    CPngImage grey;
    ASSERT_TRUE(Decode(grey, WritePng(greyAlpha)));
    EXPECT_TRUE(grey.HasAlphaPlane());
    EXPECT_EQ(grey.GetPixel(0, 0), qRgb(0x40, 0x40, 0x40));
    EXPECT_EQ(grey.GetAlpha(1, 0), 0x80);

    PngLayout rgba = fields;
    rgba.width = 1;
    rgba.colourType = pngtest::Rgba;
    // Red with alpha 0: nothing of the red may remain, only the background.
    rgba.samples = {0xFFFF, 0, 0, 0};
    CPngImage clear;
    ASSERT_TRUE(Decode(clear, WritePng(rgba)));
    // The alpha has been used up by the blending, so no plane is kept for drawing.
    EXPECT_FALSE(clear.HasAlphaPlane());
    EXPECT_EQ(clear.GetPixel(0, 0), qRgb(192, 192, 192));

    // An 8-bit colour picture's transparent colour is blended the same way.
    PngLayout keyed;
    keyed.width = 2;
    keyed.height = 1;
    keyed.samples = {1, 2, 3, 4, 5, 6};
    // The transparent colour takes two bytes per channel, high byte first: (1, 2, 3), which is the
    // first pixel.
    keyed.trns = {0, 1, 0, 2, 0, 3};
    CPngImage blended;
    ASSERT_TRUE(Decode(blended, WritePng(keyed)));
    EXPECT_EQ(blended.GetPixel(0, 0), qRgb(192, 192, 192));
    EXPECT_EQ(blended.GetPixel(1, 0), qRgb(4, 5, 6));
    // The key colour was already replaced by grey while decoding, so even this pixel is copied as
    // opaque.
    EXPECT_EQ(blended.GetDrawWeight(0, 0), 255);
}

TEST(PngImageTest, InterlacedPicturesCombineEveryPass) {
    for (auto type : {pngtest::Rgb, pngtest::Rgba, pngtest::Palette}) {
        SCOPED_TRACE(static_cast<int>(type));
        PngLayout fields;
        // Interlacing works in blocks of 8 × 8; 11 × 9 leaves incomplete blocks at the right and
        // bottom edges, where passes have uneven sizes.
        fields.width = 11;
        fields.height = 9;
        fields.colourType = type;
        fields.interlaced = true;
        const int channels = pngtest::Channels(type);
        for (int y = 0; y < fields.height; ++y) {
            for (int x = 0; x < fields.width; ++x) {
                // Red and green together are different for every pixel, so one put in the wrong
                // place is noticed. The largest value is 210, which fits in eight bits.
                const unsigned values[4] = {static_cast<unsigned>(x * 20), static_cast<unsigned>(y * 25),
                                            static_cast<unsigned>(x + y), static_cast<unsigned>(200 + x)};
                if (type == pngtest::Palette)
                    fields.samples.push_back(static_cast<unsigned>((x + y * fields.width) % 4));
                else
                    fields.samples.insert(fields.samples.end(), values, values + channels);
            }
        }
        // Black, red, green and blue, in the order of the indices 0 to 3.
        if (type == pngtest::Palette)
            fields.plte = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
        CPngImage picture;
        ASSERT_TRUE(Decode(picture, WritePng(fields)));
        for (int y = 0; y < fields.height; ++y) {
            for (int x = 0; x < fields.width; ++x) {
                SCOPED_TRACE(testing::Message() << x << "," << y);
                if (type == pngtest::Palette) {
                    // Must repeat the formula used to fill the samples: pixel (2, 1) has (2 + 11)
                    // % 4 = 1, red.
                    const int index = (x + y * fields.width) % 4;
                    EXPECT_EQ(picture.GetPixel(x, y), index == 0   ? qRgb(0, 0, 0)
                                                      : index == 1 ? qRgb(255, 0, 0)
                                                      : index == 2 ? qRgb(0, 255, 0)
                                                                   : qRgb(0, 0, 255));
                } else {
                    EXPECT_EQ(picture.GetPixel(x, y), qRgb(x * 20, y * 25, x + y));
                }
                if (type == pngtest::Rgba) {
                    // The alpha plane counts rows from the bottom, hence the turned row number.
                    EXPECT_EQ(picture.GetAlpha(x, fields.height - 1 - y), 200 + x);
                }
            }
        }
    }
}

TEST(PngImageTest, GreyPicturesGoThroughAGreyRamp) {
    PngLayout fields;
    fields.width = 4;
    fields.height = 1;
    fields.bitDepth = 2;
    fields.colourType = pngtest::Grey;
    fields.samples = {0, 1, 2, 3};
    CPngImage two;
    ASSERT_TRUE(Decode(two, WritePng(fields)));
    // Two-bit samples are held in four bits each, yet the ramp has only the four greys that two
    // bits can name.
    EXPECT_EQ(two.GetBitsPerPixel(), 4);
    ASSERT_EQ(two.GetPalette().size(), 4u);
    // Grey 1 of 0 to 3 is 1 × 255 / 3 = 85.
    EXPECT_EQ(two.GetPixel(1, 0), qRgb(85, 85, 85));
    EXPECT_EQ(two.GetPixel(3, 0), qRgb(255, 255, 255));

    // 4-bit grey with a transparent grey: that value is the transparent index.
    fields.bitDepth = 4;
    fields.samples = {0, 5, 15, 5};
    // A transparent grey is one two-byte number, high byte first, here 5.
    fields.trns = {0, 5};
    CPngImage four;
    ASSERT_TRUE(Decode(four, WritePng(fields)));
    EXPECT_EQ(four.GetBitsPerPixel(), 4);
    EXPECT_EQ(four.GetTransparentIndex(), 5);
    EXPECT_EQ(four.GetPixel(1, 0), qRgb(85, 85, 85));  // 5 × 255 / 15
    EXPECT_EQ(four.GetDrawWeight(1, 0), 0);
    // Opaque, but in a picture with a transparent index, so 254 as for colour palettes.
    EXPECT_EQ(four.GetDrawWeight(2, 0), 254);

    // 8-bit grey with alpha is blended over grey 192 (or the file's background) while decoding.
    PngLayout greyAlpha;
    greyAlpha.width = 2;
    greyAlpha.height = 1;
    greyAlpha.colourType = pngtest::GreyAlpha;
    // Grey and alpha in pairs: an opaque 100, then a fully clear 0 that shows only the background.
    greyAlpha.samples = {100, 255, 0, 0};
    CPngImage blended;
    ASSERT_TRUE(Decode(blended, WritePng(greyAlpha)));
    EXPECT_EQ(blended.GetBitsPerPixel(), 8);
    EXPECT_EQ(blended.GetPixel(0, 0), qRgb(100, 100, 100));
    EXPECT_EQ(blended.GetPixel(1, 0), qRgb(192, 192, 192));
    // The background is also a two-byte grey; 40 now takes the place of the default 192.
    greyAlpha.bkgd = {0, 40};
    CPngImage ownBackground;
    ASSERT_TRUE(Decode(ownBackground, WritePng(greyAlpha)));
    EXPECT_EQ(ownBackground.GetPixel(1, 0), qRgb(40, 40, 40));
}

TEST(PngImageTest, ScaledDrawingPicksColumnsDownwardAndRowsUpward) {
    // 4 × 4 picture whose pixel (x, y) is (x, y, 0) × 60.
    PngLayout fields;
    fields.width = 4;
    fields.height = 4;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            fields.samples.insert(fields.samples.end(),
                                  {static_cast<unsigned>(x * 60), static_cast<unsigned>(y * 60), 0u});
    CPngImage picture;
    ASSERT_TRUE(Decode(picture, WritePng(fields)));

    // Lists, for each drawn column and row, the source column and row it must show. Columns count
    // from the left: 3 wide gives 0, 4/3 and 8/3, cut to 0, 1, 2. Rows work out the same way but
    // from the bottom: at height 5 the drawn row 3 is one above the last, 1 × 4 / 5 is 0, so it
    // shows the bottom source row 3 again.
    struct Case {
        int width, height;
        std::vector<int> columns, rows;
    };
    const Case cases[] = {
        {4, 4, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {2, 2, {0, 2}, {1, 3}},
        {8, 8, {0, 0, 1, 1, 2, 2, 3, 3}, {0, 0, 1, 1, 2, 2, 3, 3}},
        {3, 5, {0, 1, 2}, {0, 1, 2, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const QImage drawn = picture.GetDrawImage(c.width, c.height);
        ASSERT_EQ(drawn.size(), QSize(c.width, c.height));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(drawn.pixel(x, y), qRgb(c.columns[x] * 60, c.rows[y] * 60, 0)) << x << "," << y;
    }

    QImage canvas = Canvas(10, 10, Qt::white);
    QPainter painter(&canvas);
    // Covers columns 2 to 9 and rows 3 and 4. Its last pixel (9, 4) shows source pixel (3, 3),
    // which is 180, 180, 0, and row 5 just below stays white.
    EXPECT_EQ(picture.Draw(&painter, 2, 3, 8, 2), 1);
    // A zero width or a missing painter draws nothing and returns 0.
    EXPECT_EQ(picture.Draw(&painter, 0, 0, 0, 5), 0);
    EXPECT_EQ(picture.Draw(nullptr, 0, 0), 0);
    painter.end();
    EXPECT_EQ(canvas.pixel(9, 4), qRgb(180, 180, 0));
    EXPECT_EQ(canvas.pixel(2, 5), qRgb(255, 255, 255));
}

TEST(PngImageTest, DamagedPicturesStayEmpty) {
    PngLayout fields;
    fields.width = 6;
    fields.height = 5;
    fields.colourType = pngtest::Rgba;
    fields.samples.assign(6 * 5 * 4, 77);
    const std::vector<std::uint8_t> good = WritePng(fields);
    CPngImage picture;
    // The picture is filled first, so the failures that follow must also clear what an earlier
    // decode left.
    ASSERT_TRUE(Decode(picture, good));

    // Every shorter prefix fails (the end of the file is read too), and leaves nothing behind.
    for (std::size_t length = 0; length < good.size(); ++length) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(Decode(picture, cut)) << length;
        EXPECT_TRUE(picture.IsEmpty());
        EXPECT_EQ(picture.Draw(nullptr, 0, 0), 0);
    }

    struct Broken {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
    };
    // IHDR takes 25 bytes: length 4, type 4, data 13 and checksum 4. The IDAT chunk begins right
    // after it with its own length.
    const std::size_t idat = 8 + 25;  // signature, IHDR
    // Offset 25 is the colour type: 8 of signature, 8 of chunk header, 8 of width and height, 1 of
    // bit depth. The checksum offset adds the data length to the 8 header bytes, reading only the
    // lowest length byte, which is enough while the data is shorter than 256 bytes.
    const Broken broken[] = {
        {"signature", 1, 'Q'},
        {"colour type", 25, 5},
        {"IDAT data", idat + 12, 0xEE},
        {"IDAT checksum", idat + 8 + good[idat + 3], 0x00},
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.name);
        std::vector<std::uint8_t> bytes = good;
        // XOR with a value other than 0 changes the byte whatever it held, while plain assignment
        // might write the same value again. A table value of 0 stands for 0xFF.
        bytes[b.offset] ^= b.value == 0 ? 0xFF : b.value;
        EXPECT_FALSE(Decode(picture, bytes));
        EXPECT_TRUE(picture.IsEmpty());
    }
    EXPECT_FALSE(picture.Decode(nullptr, 10));

    // A picture wider than any resource has is refused before its rows are allocated.
    PngLayout wide;
    wide.width = 16385;
    wide.height = 1;
    wide.bitDepth = 1;
    wide.colourType = pngtest::Grey;
    wide.samples.assign(16385, 1);
    EXPECT_FALSE(Decode(picture, WritePng(wide)));
    wide.width = 16384;
    // One sample has to go with the narrower width; 16384 is the largest width accepted.
    wide.samples.pop_back();
    EXPECT_TRUE(Decode(picture, WritePng(wide)));

    // A palette index beyond the palette draws black rather than reading past it.
    PngLayout outOfRange = PalettePicture({});
    // Index 9 is at (2, 0), while the palette has only entries 0 to 3; the decode itself still
    // succeeds.
    outOfRange.samples = {0, 1, 9, 3, 1, 2};
    ASSERT_TRUE(Decode(picture, WritePng(outOfRange)));
    EXPECT_EQ(picture.GetPixel(2, 0), qRgb(0, 0, 0));
}

TEST(PngImageTest, LoadsPicturesOfTheResourcesById) {
    controlstest::TestApplication();
    CPngImage flag;
    ASSERT_TRUE(flag.LoadResource(2));
    EXPECT_EQ(flag.GetWidth(), 32);
    EXPECT_EQ(flag.GetHeight(), 32);
    EXPECT_TRUE(flag.HasAlphaPlane());
    // Row 0 is the bottom one, so this is the lower left corner, which is fully clear.
    EXPECT_EQ(flag.GetAlpha(0, 0), 0);

    CPngImage missing;
    // An id without a picture returns false and leaves the object empty.
    EXPECT_FALSE(missing.LoadResource(999999));
    EXPECT_TRUE(missing.IsEmpty());
}

}  // namespace png_image_test
