// The picture button: where its image and title go, which picture shows, the default frame's
// colours, the palette picture and the shade kinds with a fixed random source, and the button
// itself offscreen: hover, latch, check box clicks, pictures, tooltip and the scheme styling.
#include "controls/QRVButton.h"

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "controls/PngImage.h"
#include "controls/QRVDib.h"
#include "controls/QRVInterface.h"
#include "controls/tests/QtTestSupport.h"

namespace qrvbutton_test {

using controlstest::TestApplication;

// The C library's linear congruential generator, seeded: the same strokes and noise every run.
struct SeededRandom {
    // The state lives in the object, so a fresh SeededRandom with the same seed starts the same
    // sequence again. Unsigned arithmetic wraps by definition, so the multiplication cannot
    // overflow.
    unsigned state;
    int operator()() {
        state = state * 1103515245u + 12345u;
        // Fifteen bits are kept, which gives 0 to 32767, the range the noise arithmetic below is
        // worked out for.
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

// The same value on each call takes chance out of the noise, so expected pixels can be computed by
// hand.
CQRVButtonShade::Random Constant(int value) {
    return [value] { return value; };
}

// The first three are greys for shadow, face and light. The fourth is the highlight colour, pure
// blue, so a highlighted palette shows as red falling while blue rises.
const CQRVButtonShade::Colours kGreys = {RGB(128, 128, 128), RGB(192, 192, 192), RGB(255, 255, 255),
                                         RGB(0, 0, 255)};

TEST(ButtonLayoutTest, ImagePlacement) {
    struct Row {
        const char* name;
        QRect item;
        QSize image;
        bool title;
        bool shifted;
        QPoint at;
        // The left edge of the title area afterwards. Without a title it stays at the left edge of
        // the item.
        int titleLeft;
    };
    // Centring is (item - image) / 2 on each axis, plus the item's origin: the last row gives 10 +
    // (30 - 20) / 2 = 15 and 5 + (20 - 10) / 2 = 10. With a title the image sits 3 from the left
    // and the title starts at 3 + 16 = 19. Pressing shifts the image but not that edge.
    const Row rows[] = {
        {"larger than the button, no title", QRect(0, 0, 30, 20), QSize(40, 40), false, false,
         QPoint(-5, -10), 0},
        {"centred without title", QRect(0, 0, 30, 20), QSize(16, 16), false, false, QPoint(7, 2), 0},
        {"odd difference rounds toward zero", QRect(0, 0, 31, 21), QSize(16, 16), false, false, QPoint(7, 2),
         0},
        {"with a title: left, title moves", QRect(0, 0, 80, 24), QSize(16, 16), true, false, QPoint(3, 4),
         19},
        {"pressed moves by one", QRect(0, 0, 80, 24), QSize(16, 16), true, true, QPoint(4, 5), 19},
        {"item not at the origin", QRect(10, 5, 30, 20), QSize(20, 10), false, false, QPoint(15, 10), 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // PlaceImage adjusts this rectangle in place, so it has to start as the whole item. Only
        // its left edge may move, and the right edge is checked to stay.
        QRect title = row.item;
        EXPECT_EQ(CQRVButton::PlaceImage(row.item, row.image, row.title, row.shifted, &title), row.at);
        EXPECT_EQ(title.left(), row.titleLeft);
        EXPECT_EQ(title.right(), row.item.right());
    }
}

TEST(ButtonLayoutTest, TitleCentringAndEntries) {
    // (31 - 10) / 2 = 10 and (20 - 7) / 2 = 6, both rounded down.
    EXPECT_EQ(CQRVButton::CentreTitle(QRect(0, 0, 31, 20), QSize(10, 7)), QRect(10, 6, 10, 7));
    // A title wider than its area is not cut: (31 - 40) / 2 is -4 after rounding toward zero, so
    // it starts at 4 - 4 = 0, left of the area, and keeps its width of 40.
    EXPECT_EQ(CQRVButton::CentreTitle(QRect(4, 2, 31, 20), QSize(40, 7)), QRect(0, 8, 40, 7));

    // hover, pressed, check box mode, normal entry exists → entry
    struct Row {
        bool hover, pressed, checkBox, normal;
        int entry;
    };
    // Entry 0 is the hover picture and entry 1 the normal one. Pressing selects entry 0 in both
    // modes, hovering does so only outside check box mode, and without a normal picture entry 0 is
    // the fallback.
    const Row rows[] = {
        {false, false, false, true, 1},  {true, false, false, true, 0}, {false, true, false, true, 0},
        {false, false, false, false, 0}, {true, false, true, true, 1},  {false, true, true, true, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CQRVButton::ChooseEntry(row.hover, row.pressed, row.checkBox, row.normal), row.entry)
            << row.hover << row.pressed << row.checkBox << row.normal;
}

TEST(ButtonLayoutTest, DefaultFrameEdgesStayInEachChannel) {
    // Adding 0x282828 to the colour as one number would carry into the next channel.
    EXPECT_EQ(CQRVButton::LightEdge(RGB(228, 232, 242)), RGB(255, 255, 255));
    // The dark edge takes 80 off each channel, twice what the light edge adds: 228 - 80 = 148.
    // Below, 30 - 80 stops at 0 and 250 + 40 stops at 255.
    EXPECT_EQ(CQRVButton::DarkEdge(RGB(228, 232, 242)), RGB(148, 152, 162));
    EXPECT_EQ(CQRVButton::LightEdge(RGB(30, 100, 250)), RGB(70, 140, 255));
    EXPECT_EQ(CQRVButton::DarkEdge(RGB(30, 100, 250)), RGB(0, 20, 170));
}

TEST(QRVDibTest, LayoutPixelsAndPalette) {
    CQRVDib dib;
    // A depth of 7 is not a bitmap depth and is raised to 8.
    ASSERT_NE(dib.Create(10, 3, 7), nullptr);
    EXPECT_EQ(dib.GetBitsPerPixel(), 8);
    // Rows are padded to a multiple of four bytes: 10 pixels take 10 bytes and are stored in 12.
    EXPECT_EQ(dib.GetLineWidth(), 12);
    EXPECT_EQ(dib.GetPaletteCount(), 256);
    const auto& block = dib.GetBlock();
    // One block holds the 40-byte header, 256 palette entries of 4 bytes and three rows of 12
    // bytes, 1100 bytes in total.
    ASSERT_EQ(block.size(), 40u + 256 * 4 + 3 * 12);
    // These are the low bytes of little-endian header fields: header size, width, height, planes,
    // bits per pixel and, at offset 20, the image size of 3 × 12 = 36.
    EXPECT_EQ(block[0], 40);
    EXPECT_EQ(block[4], 10);
    EXPECT_EQ(block[8], 3);
    EXPECT_EQ(block[12], 1);
    EXPECT_EQ(block[14], 8);
    EXPECT_EQ(block[20], 36);

    // y counts from the top; the first stored row is the bottom one.
    dib.SetPixelIndex(2, 0, 77);
    dib.SetPixelIndex(3, 2, 99);
    dib.SetPixelIndex(10, 0, 5);  // outside: ignored
    dib.SetPixelIndex(-1, 0, 5);
    // The top row is stored last, at offset 2 × 12, and the bottom row starts at offset 0.
    EXPECT_EQ(dib.GetBits()[2 * 12 + 2], 77);
    EXPECT_EQ(dib.GetBits()[3], 99);
    EXPECT_EQ(dib.GetPixelIndex(2, 0), 77);

    dib.SetPaletteIndex(256 + 7, 200, 100, 0);  // modulo 256
    EXPECT_EQ(dib.GetPaletteColor(7), qRgb(200, 100, 0));
    // The blend is given in percent. At the cap the old colour disappears completely, so the entry
    // equals the target exactly.
    dib.BlendPalette(RGB(0, 0, 200), 150);  // capped at 100
    EXPECT_EQ(dib.GetPaletteColor(7), qRgb(0, 0, 200));

    // The copy has its own block: clearing the source below must leave pixel (3, 2) of the copy at
    // 99.
    CQRVDib copy;
    copy.Copy(dib);
    EXPECT_EQ(copy.GetBlock(), dib.GetBlock());
    dib.Clear(4);
    EXPECT_EQ(dib.GetPixelIndex(9, 2), 4);
    EXPECT_EQ(copy.GetPixelIndex(3, 2), 99);

    // The image resolves indices through the palette, so pixel (2, 0) shows the colour of entry
    // 77. The alpha byte is masked off because only the colour counts.
    const QImage image = copy.ToImage();
    EXPECT_EQ(image.pixel(2, 0) & 0xFFFFFF, copy.GetPaletteColor(77) & 0xFFFFFF);

    // A failed Create also drops the picture held before, so a caller must check the result before
    // using the object again.
    EXPECT_EQ(dib.Create(0, 5, 8), nullptr);
    EXPECT_FALSE(dib.IsCreated());
}

TEST(QRVDibTest, NarrowPixelsStayInsideTheirRow) {
    CQRVDib dib;
    ASSERT_NE(dib.Create(33, 2, 1), nullptr);
    // 33 pixels of one bit need 5 bytes, padded to 8.
    EXPECT_EQ(dib.GetLineWidth(), 8);
    EXPECT_EQ(dib.GetPaletteCount(), 2);
    dib.SetPixelIndex(32, 0, 1);  // the last pixel of the top row
    dib.SetPixelIndex(9, 1, 1);
    // The leftmost pixel is the highest bit. Pixel 32 is the first bit of byte 4, so 0x80, and
    // pixel 9 is the second bit of byte 1, so 0x40. The top row lies in the second stored row,
    // hence the 8.
    EXPECT_EQ(dib.GetBits()[8 + 4], 0x80);
    EXPECT_EQ(dib.GetBits()[1], 0x40);
    EXPECT_EQ(dib.GetPixelIndex(32, 0), 1);
    // The neighbour is the last bit of the byte before and must stay clear.
    EXPECT_EQ(dib.GetPixelIndex(31, 0), 0);

    ASSERT_NE(dib.Create(3, 1, 4), nullptr);
    // With four bits two pixels share a byte, the left one in the high half. 0xAB is cut to 0x0B,
    // so its upper digit does not spill into pixel 0.
    dib.SetPixelIndex(1, 0, 0xAB);
    EXPECT_EQ(dib.GetBits()[0], 0x0B);
    EXPECT_EQ(dib.GetPixelIndex(1, 0), 0x0B);
}

TEST(ButtonShadeTest, PaletteRunsFromShadowOverFaceToLight) {
    CQRVDib dib;
    dib.Create(4, 4, 8);
    CQRVButtonShade::MakePalette(dib, RGB(0, 0, 0), RGB(128, 64, 32), RGB(255, 255, 255));
    EXPECT_EQ(dib.GetPaletteColor(0), qRgb(0, 0, 0));
    // The lower half runs from shadow to face in 128 steps. Entry 64 is halfway, so 128, 64, 32
    // become 64, 32, 16.
    EXPECT_EQ(dib.GetPaletteColor(64), qRgb(64, 32, 16));
    // Entry 128 is the light ramp's first step, just past the face colour.
    EXPECT_EQ(dib.GetPaletteColor(128),
              qRgb((128 * 127 + 255) / 128, (64 * 127 + 255) / 128, (32 * 127 + 255) / 128));
    // The last ramp step still holds one part of the face colour: (128 + 255 × 127) / 128 = 254
    // for red. Full light is reached only at entry 255.
    EXPECT_EQ(dib.GetPaletteColor(254),
              qRgb((128 + 255 * 127) / 128, (64 + 255 * 127) / 128, (32 + 255 * 127) / 128));
    EXPECT_EQ(dib.GetPaletteColor(255), qRgb(255, 255, 255));
}

TEST(ButtonShadeTest, VerticalRampRowsWithoutNoise) {
    // 16376 / (32767 / 16) = 8 = g: the noise is 0.
    CQRVButtonShade shade;
    // Kind 2 with granularity g = 8. The ramp covers 255 - 2 × 8 = 239 steps starting at 8, so
    // noise of up to 8 either way stays within the palette.
    shade.SetSettings(2, 8, 10, 0, 0);
    shade.Make(12, 10, kGreys, Constant(16376));
    const CQRVDib& dib = shade.GetNormal();
    for (int x = 0; x < 12; ++x) {
        EXPECT_EQ(dib.GetPixelIndex(x, 9), 8) << x;    // bottom row
        EXPECT_EQ(dib.GetPixelIndex(x, 0), 223) << x;  // top row: 8 + 239 × 9 / 10
        // Row 4 is five rows above the bottom one: 8 + 239 × 5 / 10 = 8 + 119 = 127.
        EXPECT_EQ(dib.GetPixelIndex(x, 4), 8 + 239 * 5 / 10) << x;
    }
    // Noise spans −g … +g.
    shade.Make(12, 10, kGreys, Constant(0));
    // A random 0 gives noise 0 - 8, so the bottom row drops from 8 to 0. The largest value gives
    // 32767 / 2047 - 8 = 8 and raises it to 16. Calling Make again with the same size draws
    // afresh.
    EXPECT_EQ(shade.GetNormal().GetPixelIndex(0, 9), 0);
    shade.Make(12, 10, kGreys, Constant(32767));
    EXPECT_EQ(shade.GetNormal().GetPixelIndex(0, 9), 16);
}

TEST(ButtonShadeTest, NoiseKindsAndGranularityZero) {
    // Both kinds give a flat 128 once the noise is 0. With these greys entry 128 is (192 × 127 +
    // 255) / 128 = 192, the face colour itself.
    for (int kind : {0, 9}) {
        CQRVButtonShade shade;
        shade.SetSettings(kind, 8, 10, 0, 0);
        shade.Make(5, 3, kGreys, Constant(16376));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(shade.GetNormal().GetPixelIndex(x, y), 128) << kind;
    }
    // Granularity 0: noise 1 only for the largest random value.
    int next = 0;
    const int values[] = {0, 32766, 32767};
    CQRVButtonShade shade;
    shade.SetSettings(9, 0, 10, 0, 0);
    // The values fall on the pixels from left to right, so only the third gets the noise step. The
    // remainder keeps the index inside the array however often the source is called.
    shade.Make(3, 1, kGreys, [&] { return values[next++ % 3]; });
    EXPECT_EQ(shade.GetNormal().GetPixelIndex(0, 0), 128);
    EXPECT_EQ(shade.GetNormal().GetPixelIndex(1, 0), 128);
    EXPECT_EQ(shade.GetNormal().GetPixelIndex(2, 0), 129);
}

TEST(ButtonShadeTest, SizesWithoutDivisorsGetAPlainFill) {
    struct Row {
        int kind, width, height;
    };
    // Kind 7 falls back at a width of 5 or a height of 1. Kind 8 does so once a side exceeds
    // 32767, where the whole-number quotient 32767 / side would be 0.
    for (const Row& row : {Row{7, 5, 20}, Row{7, 40, 1}, Row{8, 32768, 2}, Row{8, 2, 40000}}) {
        SCOPED_TRACE(testing::Message() << row.kind << " " << row.width << "x" << row.height);
        CQRVButtonShade shade;
        shade.SetSettings(row.kind, 8, 10, 0, 0);
        shade.Make(row.width, row.height, kGreys, SeededRandom{1});
        const CQRVDib& dib = shade.GetNormal();
        // Opposite corners are both 128 although the random source is a live one, so the plain
        // fill carries no noise either.
        EXPECT_EQ(dib.GetPixelIndex(0, 0), 128);
        EXPECT_EQ(dib.GetPixelIndex(row.width - 1, row.height - 1), 128);
    }
    // The smallest sizes that have divisors are shaded.
    CQRVButtonShade shade;
    shade.SetSettings(7, 8, 10, 0, 0);
    // At 6 × 2 kind 7 has to get through its divisions. Only the existence of the picture is
    // checked, not its pixels.
    shade.Make(6, 2, kGreys, Constant(16376));
    EXPECT_TRUE(shade.GetNormal().IsCreated());
}

TEST(ButtonShadeTest, StrokesFollowTheSeedAndHighlightOnlyThePalette) {
    CQRVButtonShade first;
    // Kind 8, granularity 8, 30 % highlight, 50 % colouring and the background colour to move
    // toward.
    first.SetSettings(8, 8, 30, 50, RGB(239, 239, 241));
    first.Make(60, 24, kGreys, SeededRandom{7});
    CQRVButtonShade again;
    again.SetSettings(8, 8, 30, 50, RGB(239, 239, 241));
    again.Make(60, 24, kGreys, SeededRandom{7});
    CQRVButtonShade other;
    other.SetSettings(8, 8, 30, 50, RGB(239, 239, 241));
    other.Make(60, 24, kGreys, SeededRandom{8});
    // Whole blocks are compared, header and palette included. The settings are equal in all three,
    // so a different seed can only show in the pixels.
    EXPECT_EQ(first.GetNormal().GetBlock(), again.GetNormal().GetBlock());
    EXPECT_NE(first.GetNormal().GetBlock(), other.GetNormal().GetBlock());

    const CQRVDib& normal = first.GetNormal();
    const CQRVDib& lit = first.GetHighlighted();
    // Both pictures share the same indices, so hovering changes colours without moving a stroke.
    EXPECT_EQ(normal.GetPixelIndex(10, 10), lit.GetPixelIndex(10, 10));
    // Colouring 50 % toward the background, then 30 % of the way to the highlight colour.
    const QRgb base = normal.GetPaletteColor(200);
    // The palette is blended again by 30 % toward blue. A blue of 234 becomes (234 × 70 + 255 ×
    // 30) / 100 = 240, while a red of 233 falls to 163.
    EXPECT_EQ(qBlue(lit.GetPaletteColor(200)), (qBlue(base) * 70 + 255 * 30) / 100);
    EXPECT_EQ(qRed(lit.GetPaletteColor(200)), qRed(base) * 70 / 100);
}

// A button in a window, offscreen, with colours that are easy to tell apart.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        m_owner = std::make_unique<QWidget>();
        m_owner->resize(200, 100);
        // The owner widget deletes the button, so m_button is only an observer.
        m_button = new CQRVButton(QString(), m_owner.get());
        m_button->setGeometry(50, 30, 60, 24);
        m_button->SetColor(CQRVButton::BK_IN, kHoverBack);
        m_button->SetColor(CQRVButton::BK_OUT, kBack);
        m_owner->show();
        m_owner->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_owner.get()));
        // The test mouse stays where earlier tests left it: a window shown under it may enter the
        // button without the offscreen platform ever telling it the mouse left. Start outside.
        if (m_button->IsHover()) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(m_button, &leave);
        }
        // Two different points are used because the mouse may already stand on one of them, and a
        // move to the same place need not count as a move.
        QTest::mouseMove(m_owner.get(), QPoint(4, 4));
        QTest::mouseMove(m_owner.get(), QPoint(5, 5));
        // The tests start from an unhovered button, so a failure here points to leftover mouse
        // state and not to the drawing.
        ASSERT_FALSE(m_button->IsHover());
    }
    // Leave the test mouse off the next test's widgets.
    void TearDown() override {
        if (m_owner)
            QTest::mouseMove(m_owner.get(), QPoint(5, 5));
    }

    // Draws straight into an image without a paint event. Pressed and disabled come from the
    // arguments, but hover is the button's live state, so tests move the mouse before calling
    // this. Any magenta left shows a pixel that was not painted.
    QImage Paint(bool selected = false, bool disabled = false) {
        QImage image(m_button->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        m_button->DrawItem(painter, CQRVButton::DrawState{m_button->rect(), selected, false, disabled});
        return image;
    }
    static COLORREF At(const QImage& image, int x, int y) { return FromQColor(image.pixelColor(x, y)); }
    // Pictures blend with weight 255 × 255 / 256, so an opaque pixel shows its background by one step.
    static bool Near(const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
               std::abs(a.blue() - b.blue()) <= 1;
    }

    static constexpr COLORREF kHoverBack = RGB(200, 10, 10);
    static constexpr COLORREF kBack = RGB(10, 200, 10);
    std::unique_ptr<QWidget> m_owner;
    CQRVButton* m_button = nullptr;
};

TEST_F(ButtonTest, FlatButtonShowsItsBorderOnlyWhileHovered) {
    // Index 4 lies past the colour entries: the call reports 3, stores nothing, and reading that
    // index gives CLR_SYSTEM.
    EXPECT_EQ(m_button->SetColor(4, RGB(1, 2, 3)), 3);
    EXPECT_EQ(m_button->GetColor(4), CLR_SYSTEM);
    ASSERT_TRUE(m_button->IsFlat());
    QImage image = Paint();
    EXPECT_EQ(At(image, 0, 0), kBack);
    EXPECT_EQ(At(image, 30, 12), kBack);

    QTest::mouseMove(m_button, QPoint(30, 12));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_button->IsHover(); }));
    image = Paint();
    // The raised border is light at the top left and dark at the bottom right. (59, 23) is the
    // last pixel of the 60 × 24 button.
    EXPECT_EQ(At(image, 0, 0), GetSysColor(QPalette::Light));
    EXPECT_EQ(At(image, 59, 23), GetSysColor(QPalette::Dark));
    EXPECT_EQ(At(image, 30, 12), kHoverBack);

    QTest::mouseMove(m_owner.get(), QPoint(5, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_button->IsHover(); }));
    EXPECT_EQ(At(Paint(), 0, 0), kBack);
}

TEST_F(ButtonTest, ADragFromElsewhereDoesNotHover) {
    // A move event names no changed button, but the left one is held: this is how a drag begun on
    // another widget arrives. It must not start a hover, while the same move without a held button
    // does.
    QMouseEvent held(QEvent::MouseMove, QPointF(30, 12), m_button->mapToGlobal(QPointF(30, 12)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_button, &held);
    EXPECT_FALSE(m_button->IsHover());
    QMouseEvent free(QEvent::MouseMove, QPointF(31, 12), m_button->mapToGlobal(QPointF(31, 12)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_button, &free);
    EXPECT_TRUE(m_button->IsHover());
    // Disabling ends the hover.
    m_button->setEnabled(false);
    EXPECT_FALSE(m_button->IsHover());
}

TEST_F(ButtonTest, LatchedAndCheckBoxButtonsDrawPressed) {
    // A frame that is not flat is drawn without hovering, so the border can be checked with the
    // mouse outside.
    m_button->SetFlat(false);
    m_button->SetCheck(true);
    EXPECT_TRUE(m_button->GetCheck());
    QImage image = Paint();
    // Pressed looks are a black outer line, a dark line inside it and the hover colour as face,
    // even though the mouse is elsewhere.
    EXPECT_EQ(At(image, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(At(image, 1, 1), GetSysColor(QPalette::Dark));
    EXPECT_EQ(At(image, 30, 12), kHoverBack);
    m_button->SetCheck(false);
    EXPECT_EQ(At(Paint(), 0, 0), GetSysColor(QPalette::Light));

    m_button->setCheckable(true);
    // Each click must emit the signal once and flip the state. Only the corner is read afterwards
    // because the mouse now rests on the button, and the middle would show the hover colour in
    // either state.
    QSignalSpy clicks(m_button, &QAbstractButton::clicked);
    QTest::mouseClick(m_button, Qt::LeftButton, {}, QPoint(30, 12));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(m_button->isChecked());
    EXPECT_EQ(At(Paint(), 0, 0), RGB(0, 0, 0));
    QTest::mouseClick(m_button, Qt::LeftButton, {}, QPoint(30, 12));
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_FALSE(m_button->isChecked());
    EXPECT_EQ(At(Paint(), 0, 0), GetSysColor(QPalette::Light));
}

TEST_F(ButtonTest, DefaultButtonFrameKeepsChannelsApart) {
    m_button->SetFlat(false);
    m_button->SetColor(CQRVButton::BK_IN, RGB(228, 232, 242));
    m_button->setDefault(true);
    const QImage image = Paint();
    // The edges derive from BK_IN although nothing hovers: 228 + 40 is capped at 255 and 228 - 80
    // gives 148. The frame is one pixel wide, so (1, 1) is already face.
    EXPECT_EQ(At(image, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(At(image, 59, 23), RGB(148, 152, 162));
    EXPECT_EQ(At(image, 1, 1), RGB(228, 232, 242));
}

TEST_F(ButtonTest, HoverPictureShowsInEveryStateAndFadesWhenDisabled) {
    // Only the hover picture is given. Entry 1 stays null, entry 0 serves the normal state too,
    // and entry 2 is a faded copy for the disabled state.
    EXPECT_EQ(m_button->SetPng(2, 0), 0);
    ASSERT_NE(m_button->GetPicture(0), nullptr);
    EXPECT_EQ(m_button->GetPicture(1), nullptr);
    // These references point into the button, so they must not be used after SetIcon replaces the
    // pictures further down.
    const CPngImage& picture = *m_button->GetPicture(0);
    const CPngImage& faded = *m_button->GetPicture(2);
    ASSERT_EQ(picture.GetWidth(), 32);
    // A pixel of the pole: opaque, and 255 / 2.5 in the faded copy.
    EXPECT_EQ(picture.GetAlpha(5, 31 - 10), 255);
    // GetAlpha counts rows from the bottom: row 21 there is row 10 from the top. Drawn at (14,
    // -4), column 5 and row 10 land on (19, 6), the point read below.
    EXPECT_EQ(faded.GetAlpha(5, 31 - 10), 102);

    // 32 × 32 in 60 × 24 without a title: at (14, −4); the pole is column 5.
    const QImage normal = Paint();
    QTest::mouseMove(m_button, QPoint(30, 12));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_button->IsHover(); }));
    const QImage hovered = Paint();
    EXPECT_TRUE(Near(normal.pixelColor(19, 6), QColor(70, 70, 76)));
    EXPECT_TRUE(Near(hovered.pixelColor(19, 6), QColor(70, 70, 76)));
    // The mouse is still over the button here, so the disabled look is shown to win over hovering.
    const QImage disabled = Paint(false, true);
    EXPECT_FALSE(Near(disabled.pixelColor(19, 6), QColor(70, 70, 76)));
    EXPECT_NE(disabled.pixelColor(19, 6), ToQColor(kBack));

    // Icons replace the pictures.
    QPixmap red(16, 16);
    red.fill(Qt::red);
    EXPECT_EQ(m_button->SetIcon(QIcon(red), QIcon()), 0);
    EXPECT_TRUE(m_button->HasIcons());
    EXPECT_FALSE(m_button->HasPictures());
    // Two null icons are reported with 1, but the call still clears the icons set before.
    EXPECT_EQ(m_button->SetIcon(QIcon(), QIcon()), 1);
    EXPECT_FALSE(m_button->HasIcons());
}

TEST_F(ButtonTest, TooltipTakesEmptyTextsButNotNullOnes) {
    m_button->SetTooltipText(QString());
    EXPECT_FALSE(m_button->HasTooltip());
    // An inactive tooltip keeps its text in the button, while the widget's own tip stays empty
    // until it is activated.
    m_button->SetTooltipText(QStringLiteral("Print the results"), false);
    EXPECT_TRUE(m_button->HasTooltip());
    EXPECT_FALSE(m_button->IsTooltipActive());
    EXPECT_TRUE(m_button->toolTip().isEmpty());
    m_button->SetTooltipText(QStringLiteral("Print the results"));
    EXPECT_EQ(m_button->toolTip(), QStringLiteral("Print the results"));
}

TEST_F(ButtonTest, SchemesStyleTheButton) {
    for (auto scheme :
         {CQRVInterface::SchemeWhite, CQRVInterface::SchemeClassic, CQRVInterface::SchemeShaded}) {
        SCOPED_TRACE(scheme);
        CQRVInterface look;
        look.SetScheme(scheme);
        // The scheme is chosen before Initialize, and the button is styled only after both.
        look.Initialize();
        auto* button = new CQRVButton(QStringLiteral("OK"), m_owner.get());
        button->setGeometry(10, 10, 80, 26);
        look.SetButtonStyle(*button, 2, 0);
        EXPECT_FALSE(button->IsFlat());
        EXPECT_TRUE(button->HasTooltip());
        EXPECT_TRUE(button->IsTooltipActive());
        // The style sets an empty text, which still counts as a tooltip. A null text would have
        // been ignored.
        EXPECT_TRUE(button->GetTooltipText().isEmpty());
        EXPECT_NE(button->GetPicture(0), nullptr);
        EXPECT_EQ(button->IsRounded(), scheme == CQRVInterface::SchemeWhite);
        // Kind -1 means no shade is set, so only the shaded scheme replaces the plain background.
        EXPECT_EQ(button->GetShade().GetKind(), scheme == CQRVInterface::SchemeShaded ? 8 : -1);
        // The image is not filled first, so the points compared below must be ones the button
        // paints itself.
        QImage image(button->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        button->DrawItem(painter, CQRVButton::DrawState{button->rect(), false, false, false});
        painter.end();
        switch (scheme) {
            case CQRVInterface::SchemeWhite:
                EXPECT_EQ(button->GetColor(CQRVButton::BK_OUT), RGB(220, 220, 220));
                // The rounded frame, and the gradient instead of the colours.
                EXPECT_EQ(At(image, 40, 0), RGB(42, 80, 179));
                EXPECT_EQ(At(image, 60, 2), RGB(238, 238, 238));  // 240 − 40 / 23, second strip
                break;
            case CQRVInterface::SchemeClassic:
                EXPECT_EQ(button->GetColor(CQRVButton::BK_OUT), GetSysColor(QPalette::Button));
                EXPECT_EQ(At(image, 75, 13), GetSysColor(QPalette::Button));
                EXPECT_EQ(At(image, 0, 0), GetSysColor(QPalette::Light));
                break;
            case CQRVInterface::SchemeShaded:
                EXPECT_EQ(button->GetColor(CQRVButton::BK_OUT), look.GetBackgroundColor());
                EXPECT_EQ(button->GetColor(CQRVButton::BK_IN), RGB(228, 232, 242));
                // The shade picture takes the button's size, 80 wide, from the geometry set before
                // styling.
                EXPECT_EQ(button->GetShade().GetNormal().GetWidth(), 80);
                break;
        }
        delete button;
    }
}

TEST_F(ButtonTest, ResizingMakesNewShadePictures) {
    // The random source goes in first because SetShade makes the pictures at once, as the width of
    // 60 read right after it shows.
    m_button->SetShadeRandom(SeededRandom{3});
    m_button->SetShade(8, 8, 30, 50, RGB(239, 239, 241));
    // A copy, because GetBlock returns a reference and the resize below replaces what it refers
    // to.
    const std::vector<BYTE> before = m_button->GetShade().GetNormal().GetBlock();
    EXPECT_EQ(m_button->GetShade().GetNormal().GetWidth(), 60);
    m_button->resize(61, 24);
    EXPECT_EQ(m_button->GetShade().GetNormal().GetWidth(), 61);
    EXPECT_NE(m_button->GetShade().GetNormal().GetBlock(), before);
    // The same size again makes nothing new.
    const std::vector<BYTE> now = m_button->GetShade().GetNormal().GetBlock();
    m_button->resize(61, 24);
    EXPECT_EQ(m_button->GetShade().GetNormal().GetBlock(), now);
    // Neither hovered nor pressed: the normal picture.
    EXPECT_EQ(Paint().pixel(5, 5), m_button->GetShade().GetNormal().ToImage().pixel(5, 5));
}

}  // namespace qrvbutton_test
