// The layout object base: handles, resizing, the common record, scaling after a paper change,
// repaint areas and the editor's marks painted into a picture.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cstring>

#include "console/print/layout/DrawObject.h"
#include "console/print/layout/FancyBorder.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/tests/PrintTestSupport.h"

namespace draw_object_test {

using printtest::CRecordingObject;
using printtest::CRecordingWindow;

// Copies the block's bytes out, so a whole record can be compared with one EXPECT_EQ and a
// mismatch prints both byte lists.
std::vector<BYTE> Written(const CPrintDatablock& block) {
    return std::vector<BYTE>(block.GetData(), block.GetData() + block.GetDataLength());
}

TEST(DrawObject, StartsAsASmallUnselectedBoxAtTheOrigin) {
    CRecordingWindow window;
    CRecordingObject object(&window, CDrawObject::kTypeLine, CDrawObject::kSectionFooter);
    EXPECT_EQ(QRect(0, 0, 35, 35), object.GetBox());
    EXPECT_EQ(CDrawObject::kTypeLine, object.GetType());
    EXPECT_EQ(CDrawObject::kSectionFooter, object.GetSection());
    EXPECT_EQ(1, object.GetFlag());
    EXPECT_EQ(0, object.GetPageNumber());
    EXPECT_FALSE(object.IsSelected());
    // A new object has a box of 35 by 35 but no outer rectangle yet: that one is derived as the
    // box grown by 4 units a side once the object is placed, sized or moved.
    EXPECT_TRUE(object.GetRect().isEmpty());
    EXPECT_EQ(nullptr, object.GetBorder());
    EXPECT_EQ(nullptr, object.GetView());
    // StoredType turns a code that names no kind, here -1, into the text type.
    EXPECT_EQ(CDrawObject::kTypeText, CDrawObject::StoredType(-1));
}

// Handles are numbered clockwise from the bottom-right corner: 0 bottom-right, 1 bottom, 2
// bottom-left, 3 left, 4 top-left, 5 top, 6 top-right, 7 right. 8 means inside the box but on no
// handle, and -1 means outside. A handle reaches from 4 units before its centre to 3 after it, so
// around x 160 the points 156 and 163 hit and 164 misses; likewise (96,96) hits the top-left
// handle while (104,104) is already plain inside.
TEST(DrawObject, EachPointFindsItsHandle) {
    CRecordingObject object(nullptr);
    // Edges are x plus width and y plus height, so the right edge is 160, where QRect::right()
    // would give 159.
    object.SetBox(QRect(100, 100, 60, 40));  // right 160, bottom 140, middles 130 and 120
    struct Row {
        QPoint point;
        int handle;
    } rows[] = {
        {{160, 140}, 0}, {{156, 136}, 0}, {{163, 143}, 0}, {{164, 140}, -1}, {{160, 144}, -1},
        {{130, 140}, 1}, {{100, 140}, 2}, {{100, 120}, 3}, {{100, 100}, 4},  {{96, 96}, 4},
        {{104, 104}, 8}, {{130, 100}, 5}, {{160, 100}, 6}, {{160, 120}, 7},  {{120, 115}, 8},
        {{159, 110}, 8}, {{50, 50}, -1},  {{95, 100}, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.point.x() << "," << row.point.y());
        EXPECT_EQ(row.handle, object.IsResizeable(row.point));
    }
}

// The edge opposite the dragged one stays put, and the dragged one stops 14 units short of it.
// Dragging the left edge to 170 with the right edge at 160 gives x = 160 - 14 = 146; dragging the
// top to 200 with the bottom at 140 gives y = 126. A side handle ignores the other coordinate,
// which is why some rows pass 999 there, and a number without a handle leaves the box alone.
TEST(DrawObject, ResizingMovesTheNamedEdgesAndKeepsFourteenUnits) {
    const QRect start(100, 100, 60, 40);  // right 160, bottom 140
    struct Row {
        const char* name;
        DWORD handle;
        QPoint point;
        QRect box;
    } rows[] = {
        {"bottom-right", 0, {200, 180}, {100, 100, 100, 80}},
        {"bottom-right above and left of the corner", 0, {50, 50}, {100, 100, 14, 14}},
        {"bottom", 1, {999, 170}, {100, 100, 60, 70}},
        {"bottom-left", 2, {80, 170}, {80, 100, 80, 70}},
        {"left", 3, {90, 999}, {90, 100, 70, 40}},
        {"left past the right edge keeps the right edge", 3, {170, 0}, {146, 100, 14, 40}},
        {"left to exactly fourteen short", 3, {146, 0}, {146, 100, 14, 40}},
        {"top-left", 4, {90, 90}, {90, 90, 70, 50}},
        {"top past the bottom", 5, {0, 200}, {100, 126, 60, 14}},
        {"top-right", 6, {200, 90}, {100, 90, 100, 50}},
        {"right", 7, {120, 0}, {100, 100, 20, 40}},
        {"right too narrow", 7, {105, 0}, {100, 100, 14, 40}},
        {"no handle", 9, {0, 0}, {100, 100, 60, 40}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CRecordingObject object(nullptr);
        object.SetBox(start);
        object.Resize(row.point, nullptr, row.handle);
        EXPECT_EQ(row.box, object.GetBox());
        // The outer rectangle must follow the box: its 4 extra units are the outer half of the
        // 8-unit handles.
        EXPECT_EQ(row.box.adjusted(-4, -4, 4, 4), object.GetRect());
    }
}

TEST(DrawObject, TheCommonRecordIsSevenIntsAndReadsThePageNumberOnlyFromVersionsThreeTo999) {
    CRecordingObject object(nullptr, CDrawObject::kTypePicture);
    object.SetBox(QRect(120, -5, 300, 75));
    object.SetPageNumber(2);
    CPrintDatablock block;
    // The last argument gives the direction, 1 to write and 0 to read.
    EXPECT_EQ(1, object.Serialize(block, 20, 1));
    // Little-endian ints in the order type, x, y, width, height, flag, page number: -5 is stored
    // as FB FF FF FF and 300 as 2C 01 00 00. Stored templates depend on this order.
    const std::vector<BYTE> record = {2, 0, 0,  0, 120, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 0x2C, 1,
                                      0, 0, 75, 0, 0,   0, 1, 0, 0,    0,    2,    0,    0,    0};
    EXPECT_EQ(record, Written(block));

    struct Row {
        DWORD version;
        bool readsPage;
    } rows[] = {{1, false}, {2, false}, {3, true}, {20, true}, {999, true}, {1000, false}, {1200, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        CPrintDatablock read;
        // The page or document has read the type code already.
        std::vector<BYTE> body(record.begin() + 4, record.end());
        // The block is sized first, since the bytes are copied straight into its buffer, and the
        // position is then put at the start for reading.
        read.SetSize(static_cast<DWORD>(body.size()));
        std::memcpy(read.GetData(), body.data(), body.size());
        read.SetPosition(0);
        CRecordingObject readObject(nullptr, CDrawObject::kTypePicture);
        readObject.Serialize(read, row.version, 0);
        EXPECT_EQ(QRect(120, -5, 300, 75), readObject.GetBox());
        EXPECT_EQ(1, readObject.GetFlag());
        // The body is 24 bytes. Versions 3 to 999 use all of it; for others the page number stays
        // 0 and its 4 bytes stay unread, so a caller's next read starts there.
        EXPECT_EQ(row.readsPage ? 2 : 0, readObject.GetPageNumber());
        EXPECT_EQ(row.readsPage ? 0u : 4u, read.GetBytesLeft());
    }
}

TEST(DrawObject, AShortCommonRecordIsRefused) {
    CPrintDatablock read;
    // Ten bytes hold two whole ints and half of a third, so the data ends inside the width.
    read.SetSize(10);
    CRecordingObject object(nullptr);
    printtest::ExpectRefused([&] { object.Serialize(read, 20, 0); }, "CDrawObject::Serialize()");
}

// Each coordinate grows by its own product with the factor, truncated toward zero: 100 + 50 = 150,
// and 399 - 39.9 becomes 399 - 39 = 360. Rounding down instead would give 359, and 75 in place of
// 76 for x.
TEST(DrawObject, APaperChangeMovesPositionsByTheirShareButKeepsSizes) {
    struct Row {
        QRect box;
        float sx, sy;
        QPoint position;
    } rows[] = {
        {{100, 200, 50, 60}, 0.5f, 0.25f, {150, 250}},
        {{101, 399, 50, 60}, -0.25f, -0.1f, {76, 360}},  // 101 - 25.25 truncated toward zero
        {{100, 20, 50, 60}, 0.0f, 0.0f, {100, 20}},
    };
    for (const Row& row : rows) {
        CRecordingObject object(nullptr);
        object.SetBox(row.box);
        object.AdjustPosition(row.sx, row.sy);
        // Width and height are compared with the starting size, so a change that also scaled the
        // box would fail here.
        EXPECT_EQ(QRect(row.position, row.box.size()), object.GetBox());
        EXPECT_EQ(object.GetBox().adjusted(-4, -4, 4, 4), object.GetRect());
    }
}

TEST(DrawObject, SelectionGrowsTheRepaintAreaThatTheWindowIsAskedToRepaint) {
    CRecordingWindow window;
    window.SetZoom(0.5);
    window.SetScroll(QPoint(10, 20));
    CRecordingObject object(&window);
    object.PlaceAt(QPoint(200, 100));
    EXPECT_EQ(QRect(196, 96, 43, 43), object.GetInvalidateRect());
    object.SelectToggle(1);
    // Selecting adds another 4 units a side, 8 in all. The selection frame reaches 5 units beyond
    // the box, so the unselected margin of 4 would leave its outermost line unpainted.
    EXPECT_EQ(QRect(192, 92, 51, 51), object.GetInvalidateRect());
    object.InvalidateObject();
    ASSERT_EQ(1u, window.Invalidated().size());
    // (192, 92)-(243, 143) at half size is (96, 46)-(121, 71), less the scroll.
    EXPECT_EQ(QRect(86, 26, 25, 25), window.Invalidated()[0]);
    // The area shrinks again as soon as the object is deselected, so a caller that wants the frame
    // wiped off needs the larger area from before.
    object.SelectToggle(0);
    EXPECT_EQ(QRect(196, 96, 43, 43), object.GetInvalidateRect());

    CRecordingObject alone(nullptr);
    alone.InvalidateObject();  // no window: nothing to repaint
}

// Black accepts pure black only, so a near-black frame colour or a blended grey does not count as
// outline.
struct SPainted {
    QImage picture;
    int Black(int x, int y) const { return picture.pixel(x, y) == qRgb(0, 0, 0); }
};

SPainted Paint(CDrawObject& object, QSize size = QSize(200, 150)) {
    SPainted painted{QImage(size, QImage::Format_RGB32)};
    // A new QImage holds undefined pixels, so without this fill the checks for white would be
    // random.
    painted.picture.fill(Qt::white);
    QPainter painter(&painted.picture);
    painter.setBrush(Qt::white);
    object.Draw(&painter, 0, 1);
    return painted;
}

// A width or height of 14, the least that resizing allows, is enough to get an outline without
// selection. A larger object needs both the selection and a border painter; with either missing,
// neither outline nor handles appear.
TEST(DrawObject, SmallObjectsAreOutlinedAndLargeOnesOnlyWhenSelectedWithABorder) {
    controlstest::TestApplication();
    CFancyBorder border;
    struct Row {
        const char* name;
        QRect box;
        bool selected;
        bool withBorder;
        bool outlined;
        bool handles;
    } rows[] = {
        {"large, unselected", {50, 50, 60, 40}, false, true, false, false},
        {"narrow, unselected", {50, 50, 14, 40}, false, false, true, false},
        {"low, unselected", {50, 50, 60, 14}, false, false, true, false},
        {"large, selected without border", {50, 50, 60, 40}, true, false, false, false},
        {"large, selected with border", {50, 50, 60, 40}, true, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CRecordingObject object(nullptr);
        object.SetBox(row.box);
        if (row.withBorder)
            object.SetBorder(&border);
        object.SelectToggle(row.selected ? 1 : 0);
        SPainted painted = Paint(object);
        // x plus width is the first column past the box: a box 60 wide at 50 covers 50 to 109, so
        // column 110 is the outline on the right, as row 49 is on top.
        int right = row.box.x() + row.box.width();
        int bottom = row.box.y() + row.box.height();
        // The outline runs one unit outside the box; the box itself stays empty.
        EXPECT_EQ(row.outlined, painted.Black(55, 49));
        EXPECT_EQ(row.outlined, painted.Black(49, 55));
        EXPECT_EQ(row.outlined, painted.Black(right, 55));
        EXPECT_EQ(row.outlined, painted.Black(55, bottom));
        EXPECT_FALSE(painted.Black(57, 57));
        // The middle of the right edge carries a handle: an 8 × 8 square around it.
        EXPECT_EQ(row.handles, painted.Black(right - 4, row.box.y() + row.box.height() / 2 - 4));
        // These two points are opposite corners of the handle's square: for the large box, with
        // its right edge at 110 and its middle at 70, they are (106,66) and (113,73). It is the
        // same span in which IsResizeable answers 7, so what is drawn is what can be grabbed.
        EXPECT_EQ(row.handles, painted.Black(right + 3, row.box.y() + row.box.height() / 2 + 3));
    }
}

TEST(DrawObject, TheSelectionFrameIsTheBorderStripsAroundTheBox) {
    controlstest::TestApplication();
    // A palette of four plain colours shows which strip row landed where.
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Light, QColor(250, 0, 0));
    palette.setColor(QPalette::Active, QPalette::Button, QColor(0, 250, 0));
    palette.setColor(QPalette::Active, QPalette::Dark, QColor(0, 0, 250));
    // Not pure black, so that the shadow line can be told from the black outline next to it.
    palette.setColor(QPalette::Active, QPalette::Shadow, QColor(10, 10, 10));
    CFancyBorder border(palette);
    // The short side of each strip is the frame's thickness, which the row and column numbers
    // below rely on.
    ASSERT_EQ(QSize(64, 4), border.GetHorizontalStrip().size());
    ASSERT_EQ(QSize(4, 64), border.GetVerticalStrip().size());

    CRecordingObject object(nullptr);
    object.SetBox(QRect(60, 40, 80, 50));  // right 140, bottom 90
    object.SetBorder(&border);
    object.SelectToggle(1);
    SPainted painted = Paint(object);
    printtest::SaveShot(painted.picture.scaled(800, 600), "selection_frame.png");

    const QRgb light = qRgb(250, 0, 0), face = qRgb(0, 250, 0), dark = qRgb(0, 0, 250),
               shadow = qRgb(10, 10, 10);
    const QImage& p = painted.picture;
    // Top side, rows 35 to 38 from the outside in: light, face, dark, shadow.
    EXPECT_EQ(light, p.pixel(70, 35));
    EXPECT_EQ(face, p.pixel(70, 36));
    EXPECT_EQ(dark, p.pixel(70, 37));
    EXPECT_EQ(shadow, p.pixel(70, 38));
    // Bottom side, rows 91 to 94 from the inside out: the same order, so the bar lights alike.
    EXPECT_EQ(light, p.pixel(70, 91));
    EXPECT_EQ(shadow, p.pixel(70, 94));
    // Right side, columns 141 to 144 from the inside out; left side 55 to 58 from the outside in.
    EXPECT_EQ(light, p.pixel(141, 60));
    EXPECT_EQ(shadow, p.pixel(144, 60));
    EXPECT_EQ(light, p.pixel(55, 60));
    EXPECT_EQ(shadow, p.pixel(58, 60));
    // Between frame and box the outline, one unit out; beyond the frame nothing.
    EXPECT_EQ(qRgb(0, 0, 0), p.pixel(70, 39));
    EXPECT_EQ(qRgb(255, 255, 255), p.pixel(70, 34));
    EXPECT_EQ(qRgb(255, 255, 255), p.pixel(70, 95));
}

}  // namespace draw_object_test
