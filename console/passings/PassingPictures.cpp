/*
 * Draws the small pictures of the passing area with QPainter instead of loading them. The three
 * public methods choose a size and pass on to the drawing helpers, with FlagPicture mapping
 * resource ids to flags for both the drag and the header size. Each call paints a new pixmap and
 * nothing is kept, so a caller that paints often pays for the drawing each time. Unknown ids and
 * indexes give a null pixmap.
 */
#include "console/passings/PassingPictures.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace {

// A new QPixmap has undefined content, so it must be filled before painting; the transparent fill
// also lets the list show through around the shape.
QPixmap Blank(int size) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    return picture;
}

// A flag on a pole filling a square of `size`; chequered for the finish.
QPixmap Flag(int size, const QColor& cloth, bool chequered, const QColor& band = QColor()) {
    QPixmap picture = Blank(size);
    QPainter dc(&picture);
    dc.setRenderHint(QPainter::Antialiasing);
    // The shape is laid out on a grid of 24 units, so at size 24 a unit is one pixel and at size
    // 40 it is about 1.67. Coordinates added here need the factor too.
    const double s = size / 24.0;
    dc.fillRect(QRectF(3 * s, 2 * s, 2 * s, 20 * s), QColor(90, 70, 50));
    const QRectF cloth_box(5 * s, 3 * s, 16 * s, 11 * s);
    dc.fillRect(cloth_box, cloth);
    if (chequered) {
        // The cloth is divided into 4 by 3 cells and those with an even sum of row and column turn
        // black: columns 0 and 2 in the first row, 1 and 3 in the second. The others keep the
        // cloth colour.
        const double cell = cloth_box.width() / 4;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                if ((row + column) % 2 == 0)
                    dc.fillRect(
                        QRectF(cloth_box.left() + column * cell,
                               cloth_box.top() + row * cloth_box.height() / 3, cell, cloth_box.height() / 3),
                        Qt::black);
    }
    // A default QColor is invalid, which means no band. The band goes over the cloth but under the
    // outline, so the edge stays visible at its ends.
    if (band.isValid()) {
        dc.setPen(QPen(band, 2.5 * s));
        dc.drawLine(cloth_box.topLeft(), cloth_box.bottomRight());
    }
    dc.setPen(QPen(QColor(60, 60, 60), 1));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(cloth_box);
    return picture;
}

// A red octagon with a white bar.
QPixmap Stop(int size) {
    QPixmap picture = Blank(size);
    QPainter dc(&picture);
    dc.setRenderHint(QPainter::Antialiasing);
    const double s = size / 24.0;
    QPolygonF octagon;
    // The first pair names the type, and the bare braces after it rely on that. The corners are on
    // the same 24-unit grid as the flag.
    for (const auto& [x, y] :
         {std::pair{8, 2}, {16, 2}, {22, 8}, {22, 16}, {16, 22}, {8, 22}, {2, 16}, {2, 8}})
        octagon << QPointF(x * s, y * s);
    dc.setPen(QPen(Qt::white, 1));
    dc.setBrush(QColor(200, 0, 0));
    dc.drawPolygon(octagon);
    // From 10.5 to 13.5 the bar is centred on 12, the middle of the grid.
    dc.fillRect(QRectF(6 * s, 10.5 * s, 12 * s, 3 * s), Qt::white);
    return picture;
}

// A hand-held push button: a blue disc with an "M".
QPixmap Manual(int size) {
    QPixmap picture = Blank(size);
    QPainter dc(&picture);
    dc.setRenderHint(QPainter::Antialiasing);
    dc.setPen(QPen(QColor(0, 0, 120), 1));
    dc.setBrush(QColor(40, 90, 210));
    // The one-pixel margin keeps the outline from being cut off at the picture's edge.
    dc.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    QFont font;
    font.setBold(true);
    // Integer arithmetic that multiplies first: size 16 gives 10 and size 24 gives 16, while 2 / 3
    // on its own would be 0.
    font.setPixelSize(size * 2 / 3);
    dc.setFont(font);
    dc.setPen(Qt::white);
    dc.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("M"));
    return picture;
}

// A light barrier: an emitter and its beam.
QPixmap Photocell(int size) {
    QPixmap picture = Blank(size);
    QPainter dc(&picture);
    // Heights are fixed for the 16-pixel row picture, with posts from 4 to 12 and the beam at 8.
    // Just the distance between the posts follows the size.
    dc.fillRect(QRect(1, 4, 4, 8), QColor(60, 60, 60));
    dc.fillRect(QRect(size - 5, 4, 4, 8), QColor(60, 60, 60));
    dc.setPen(QPen(QColor(230, 0, 0), 2));
    dc.drawLine(5, 8, size - 5, 8);
    return picture;
}

// A red cross.
QPixmap Deleted(int size) {
    QPixmap picture = Blank(size);
    QPainter dc(&picture);
    dc.setRenderHint(QPainter::Antialiasing);
    dc.setPen(QPen(QColor(220, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
    // At size 16 the strokes run between 3 and 12, which leaves room for the wide pen and its
    // round ends.
    dc.drawLine(3, 3, size - 4, size - 4);
    dc.drawLine(size - 4, 3, 3, size - 4);
    return picture;
}

// Drag and header ids of the same flag share a case, and the size comes from the caller. The
// yellow flag with the black band has a header id only, the manual passing a drag id only.
QPixmap FlagPicture(DWORD id, int size) {
    switch (id) {
        case CPassingPictures::kHeaderWarmUp:
        case CPassingPictures::kDragWarmUp:
            return Flag(size, QColor(128, 0, 128), false);
        case CPassingPictures::kHeaderGreen:
        case CPassingPictures::kDragGreen:
            return Flag(size, QColor(0, 170, 0), false);
        case CPassingPictures::kHeaderYellow:
        case CPassingPictures::kDragYellow:
            return Flag(size, QColor(255, 230, 0), false);
        case CPassingPictures::kHeaderYellowNoCount:
            return Flag(size, QColor(255, 214, 47), false, Qt::black);
        case CPassingPictures::kHeaderRed:
        case CPassingPictures::kDragRed:
            return Flag(size, QColor(230, 0, 0), false);
        case CPassingPictures::kHeaderFinish:
        case CPassingPictures::kDragFinish:
            return Flag(size, Qt::white, true);
        case CPassingPictures::kHeaderStop:
        case CPassingPictures::kDragStop:
            return Stop(size);
        case CPassingPictures::kDragManual:
            return Manual(size);
        default:
            return {};
    }
}

}  // namespace

// These indexes come from CPassingCells::RowPicture through the table model; 3 is not used and
// gives a null picture like other unknown values.
QPixmap CPassingPictures::RowPicture(int index) {
    switch (index) {
        case 1:
            return Manual(16);
        case 2:
            return Photocell(16);
        case 4:
            return Deleted(16);
        default:
            return {};
    }
}

QPixmap CPassingPictures::DragPicture(DWORD id) {
    return FlagPicture(id, 24);
}

QPixmap CPassingPictures::HeaderPicture(DWORD id) {
    return FlagPicture(id, 40);
}
