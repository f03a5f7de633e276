/*
 * Each picture is a small routine that paints in a cell of 16 by 16 units with its origin at the
 * top left. MakeStrip pairs the routines with their indexes and moves the painter to one cell
 * after another, while Trophy runs the cup routine once under a larger scale. The routines leave
 * their pen and brush changed, so a caller that draws several pictures has to restore the painter
 * between them.
 */
#include "console/championship/ChampionshipPictures.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <functional>
#include <map>

#include "controls/QRVImageList.h"

namespace ChampionshipPicture {

namespace {

// The edge of a strip cell in pixels. The routines and Trophy use literal coordinates for a
// 16-unit cell, so another value here would move the cells apart without resizing the drawings.
constexpr int kSize = 16;
const QColor kRed(169, 14, 10);
const QColor kGold(217, 180, 30);
const QColor kInk(60, 60, 70);

void Cup(QPainter& p, const QColor& colour) {
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour);
    QPainterPath bowl;
    bowl.moveTo(4, 2);
    bowl.lineTo(12, 2);
    bowl.cubicTo(12, 8, 10, 9.5, 8, 9.5);
    bowl.cubicTo(6, 9.5, 4, 8, 4, 2);
    p.drawPath(bowl);
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. This
    // handle starts at the top (90) and sweeps 180 degrees through the left; the other starts at
    // the bottom (270) and sweeps through the right.
    p.drawArc(QRectF(1.5, 3, 4, 4), 90 * 16, 180 * 16);
    p.drawArc(QRectF(10.5, 3, 4, 4), 270 * 16, 180 * 16);
    p.setBrush(colour);
    p.drawRect(QRectF(7, 9.5, 2, 3));
    p.drawRect(QRectF(4.5, 12.5, 7, 2));
}

void Printer(QPainter& p) {
    p.setPen(kInk);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(170, 170, 180));
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
}

void Export(QPainter& p) {
    p.setPen(kInk);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 1.5, 8, 12));
    p.setPen(QPen(QColor(30, 120, 40), 2));
    p.drawLine(QPointF(7, 8), QPointF(14, 8));
    p.drawLine(QPointF(11, 5), QPointF(14, 8));
    p.drawLine(QPointF(11, 11), QPointF(14, 8));
}

void Display(QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(200, 220, 245));
    p.drawRect(QRectF(1.5, 2.5, 13, 9));
    p.setBrush(kInk);
    p.drawRect(QRectF(6, 12, 4, 2));
    p.setPen(kRed);
    p.drawLine(QPointF(3.5, 5.5), QPointF(12.5, 5.5));
    p.drawLine(QPointF(3.5, 8.5), QPointF(10.5, 8.5));
}

void Season(QPainter& p) {
    p.setPen(kInk);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 13, 12));
    p.setBrush(kRed);
    p.drawRect(QRectF(1.5, 2.5, 13, 3));
    p.setPen(kInk);
    // The dots fall at x 4, 8 and 12 and at y 8.5 and 11.5, below the red band that ends at 5.5.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawPoint(QPointF(4 + col * 4, 8.5 + row * 3));
}

void Delete(QPainter& p) {
    p.setPen(QPen(QColor(200, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

void NewResult(QPainter& p) {
    p.setPen(kInk);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, 10, 13));
    p.setPen(QPen(QColor(30, 140, 40), 2.5));
    p.drawLine(QPointF(12, 7), QPointF(12, 15));
    p.drawLine(QPointF(8, 11), QPointF(16, 11));
}

void Pencil(QPainter& p, bool sheet) {
    // The sheet is painted first so that the pencil lies on top of it.
    if (sheet) {
        p.setPen(kInk);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 10, 13));
    }
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(240, 190, 40));
    QPolygonF pencil;
    pencil << QPointF(5, 14) << QPointF(6, 10.5) << QPointF(13, 3.5) << QPointF(15, 5.5) << QPointF(8, 12.5);
    p.drawPolygon(pencil);
}

}  // namespace

void MakeStrip(CQRVImageList& list) {
    const std::map<int, std::function<void(QPainter&)>> pictures = {
        {kPrint, Printer},
        {kExport, Export},
        {kChampionship, [](QPainter& p) { Cup(p, kGold); }},
        {kDisplay, Display},
        {kSeason, Season},
        {kDelete, Delete},
        {kNewResult, NewResult},
        {kEdit, [](QPainter& p) { Pencil(p, false); }},
        {kEditResult, [](QPainter& p) { Pencil(p, true); }},
    };
    QImage strip(kSize * kCount, kSize, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the cells without a routine are transparent only
    // because of this fill.
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& [index, draw] : pictures) {
        // Translations add up. Without the restore, index 3 would start at 0 + 16 + 48 = 64
        // instead of 48, and pens and brushes would leak into the next picture.
        painter.save();
        painter.translate(index * kSize, 0);
        draw(painter);
        painter.restore();
    }
    painter.end();
    list.RemoveAll();
    list.Add(strip);
}

QImage Trophy(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = height / 16.0;
    // Shifts in pixels, before the scaling, so that the cell ends two units short of the right
    // edge. With width 200 and height 48 the scale is 3 and the cell runs from 146 to 194.
    painter.translate(width - 18 * scale, 0);
    painter.scale(scale, scale);
    Cup(painter, kGold);
    return image;
}

}  // namespace ChampionshipPicture
