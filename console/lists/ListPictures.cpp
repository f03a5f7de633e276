/*
 * Paints the menu, class and tick pictures at run time. Each Make function empties the given list
 * and adds one wide image, which Strip builds by running the paint functions from left to right,
 * each in its own cell. A picture's index is simply its place in that row, so the order of the
 * functions must match the constants in ListPictures.h.
 */
#include "console/lists/ListPictures.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <functional>
#include <vector>

#include "kernel/QRVException.h"

namespace {

// Side of a cell in pixels. The paint functions have their coordinates written out for 16, so a
// change here moves the cells apart but does not scale the drawings.
constexpr int kSize = 16;

// Nine pictures give an image of 144 x 16 pixels. An empty function leaves its cell transparent.
QImage Strip(const std::vector<std::function<void(QPainter&)>>& pictures) {
    QImage strip(kSize * static_cast<int>(pictures.size()), kSize, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it must be cleared before painting.
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // translate adds to the shift already set. Without save and restore the third picture
        // would start at 16 + 32 = 48 instead of 32, and pens and brushes would leak into the next
        // one.
        painter.save();
        painter.translate(static_cast<int>(i) * kSize, 0);
        if (pictures[i])
            pictures[i](painter);
        painter.restore();
    }
    return strip;
}

// The half-pixel coordinates put one-pixel lines on pixel centres, which keeps them sharp under
// antialiasing.
void Sheet(QPainter& p) {
    p.setPen(QColor(90, 90, 110));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 1.5, 10, 13));
    p.setPen(QColor(150, 150, 170));
    // Three text lines, at 5.5, 8.5 and 11.5.
    for (int y = 5; y <= 11; y += 3)
        p.drawLine(QPointF(4.5, y + 0.5), QPointF(10.5, y + 0.5));
}

void Add(QPainter& p) {
    Sheet(p);
    // The plus sign is two bars crossing at (11, 10). Without a pen and on whole pixels they fill
    // their pixels exactly.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 150, 40));
    p.drawRect(QRectF(10, 6, 2, 8));
    p.drawRect(QRectF(7, 9, 8, 2));
}

// A pencil over the sheet: a thick stroke for the body, then a thin dark one for the tip.
void Modify(QPainter& p) {
    Sheet(p);
    p.setPen(QPen(QColor(200, 140, 20), 2.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(7, 13), QPointF(14, 5));
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.drawLine(QPointF(6, 14), QPointF(7.5, 12.5));
}

void Delete(QPainter& p) {
    p.setPen(QPen(QColor(200, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

void Group(QPainter& p) {
    p.setPen(QColor(150, 110, 20));
    p.setBrush(QColor(240, 200, 90));
    // The outline runs clockwise from the upper left; the slope from (6.5, 4.5) to (8, 6) forms
    // the folder's tab.
    QPainterPath folder;
    folder.moveTo(1.5, 4.5);
    folder.lineTo(6.5, 4.5);
    folder.lineTo(8, 6);
    folder.lineTo(14.5, 6);
    folder.lineTo(14.5, 13.5);
    folder.lineTo(1.5, 13.5);
    folder.closeSubpath();
    p.drawPath(folder);
}

// A stop watch; both hands start at the centre of the dial, (8, 9).
void Run(QPainter& p) {
    p.setPen(QColor(60, 60, 70));
    p.setBrush(QColor(235, 240, 250));
    p.drawEllipse(QPointF(8, 9), 5.5, 5.5);
    p.setBrush(QColor(60, 60, 70));
    p.drawRect(QRectF(7, 1.5, 2, 2));
    p.setPen(QPen(QColor(30, 120, 40), 1.5));
    p.drawLine(QPointF(8, 9), QPointF(8, 5.5));
    p.drawLine(QPointF(8, 9), QPointF(10.5, 10.5));
}

// Two branches meet at (8, 8) and go on as one line; the dots mark where they begin.
void Merge(QPainter& p) {
    p.setPen(QPen(QColor(40, 70, 160), 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 3), QPointF(8, 8));
    p.drawLine(QPointF(3, 13), QPointF(8, 8));
    p.drawLine(QPointF(8, 8), QPointF(13.5, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 70, 160));
    p.drawEllipse(QPointF(3, 3), 2, 2);
    p.drawEllipse(QPointF(3, 13), 2, 2);
}

void Print(QPainter& p) {
    p.setPen(QColor(90, 90, 110));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(170, 175, 190));
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
    // Drawn after the body so that the printed sheet covers its lower edge.
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 150, 40));
    p.drawEllipse(QPointF(12.5, 8.5), 0.9, 0.9);
}

// A sheet with an arrow pointing into it (`in`) or out of it.
void Arrowed(QPainter& p, bool in) {
    Sheet(p);
    p.setPen(QPen(QColor(40, 90, 190), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Inwards the arrow runs from 15 to 9, outwards from 8.5 to 15.
    const double tip = in ? 9 : 15;
    const double tail = in ? 15 : 8.5;
    p.drawLine(QPointF(tail, 11), QPointF(tip, 11));
    // The barbs end 2.5 behind the tip: at 11.5 inwards, at 12.5 outwards.
    const double back = in ? tip + 2.5 : tip - 2.5;
    p.drawLine(QPointF(tip, 11), QPointF(back, 8.5));
    p.drawLine(QPointF(tip, 11), QPointF(back, 13.5));
}

// A crash helmet in a class colour.
void Helmet(QPainter& p, QColor colour) {
    // Outline and highlight are derived from the one colour, so a further class colour needs a
    // single value.
    p.setPen(colour.darker(160));
    p.setBrush(colour);
    QPainterPath shell;
    shell.moveTo(2.5, 12.5);
    shell.cubicTo(2, 4, 7, 2, 10, 2.5);
    shell.cubicTo(13.5, 3, 14.5, 7, 14, 12.5);
    shell.closeSubpath();
    p.drawPath(shell);
    p.setBrush(QColor(40, 45, 60));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(8, 6, 6, 3.5), 1.5, 1.5);
    p.setPen(QPen(colour.lighter(150), 1.2));
    p.drawLine(QPointF(4, 11), QPointF(7, 4.5));
}

void Box(QPainter& p, bool ticked) {
    p.setPen(QColor(90, 100, 120));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
    // Both states share the same frame, so the box stays in place when the tick changes.
    if (!ticked)
        return;
    p.setPen(QPen(QColor(20, 130, 40), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The tick is an open path; with a brush set it would be filled as if its ends were joined.
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(4.5, 8);
    tick.lineTo(7, 11);
    tick.lineTo(11.5, 4.5);
    p.drawPath(tick);
}

}  // namespace

namespace ListPicture {

// Emptying first makes a repeated call replace the pictures, so indices start at 0 again. The
// arrow into the sheet is 4, the one out of it 5.
void MakeMenuPictures(CQRVImageList& list) {
    QRV_TRY {
        list.RemoveAll();
        list.Add(Strip({Add, Modify, Delete, Print, [](QPainter& p) { Arrowed(p, true); },
                        [](QPainter& p) { Arrowed(p, false); }, Group, Run, Merge}));
    }
    QRV_CATCH("MakeMenuPictures()")
}

// The number of colours must stay equal to kClassPictureCount. Each lambda holds its colour by
// value because Strip calls it after the loop has ended.
void MakeClassPictures(CQRVImageList& list) {
    QRV_TRY {
        list.RemoveAll();
        std::vector<std::function<void(QPainter&)>> helmets;
        for (QColor colour :
             {QColor(200, 30, 30), QColor(30, 90, 200), QColor(30, 150, 50), QColor(230, 170, 20),
              QColor(130, 50, 170), QColor(240, 110, 20), QColor(20, 160, 170), QColor(90, 90, 100)})
            helmets.push_back([colour](QPainter& p) { Helmet(p, colour); });
        list.Add(Strip(helmets));
    }
    QRV_CATCH("MakeClassPictures()")
}

void MakeTickPictures(CQRVImageList& list) {
    QRV_TRY {
        list.RemoveAll();
        list.Add(Strip({[](QPainter& p) { Box(p, false); }, [](QPainter& p) { Box(p, true); }}));
    }
    QRV_CATCH("MakeTickPictures()")
}

}  // namespace ListPicture
