// Small pictures for the tests of menus and task panels, drawn in code: a strip of 16 × 16 command
// pictures, each a simple shape on a transparent (or magenta) background.
#pragma once

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace controlstest {

// The colour of picture `i` of the strips below.
inline QColor PictureColour(int i) {
    static const QColor colours[] = {QColor(200, 40, 30),  QColor(30, 90, 200),  QColor(40, 150, 60),
                                     QColor(220, 170, 20), QColor(120, 60, 170), QColor(20, 140, 150)};
    return colours[static_cast<std::size_t>(i) % (sizeof colours / sizeof colours[0])];
}

// `count` pictures left to right: a folder, a sheet, a disc, a flag, a clock and a gear-like star,
// repeated. `background` transparent gives an alpha strip, any other colour an opaque one.
inline QImage PictureStrip(int count, const QColor& background = Qt::transparent) {
    QImage strip(16 * count, 16, QImage::Format_ARGB32);
    strip.fill(background);
    QPainter painter(&strip);
    for (int i = 0; i < count; ++i) {
        painter.save();
        painter.translate(16 * i, 0);
        const QColor colour = PictureColour(i);
        painter.setPen(colour.darker(160));
        painter.setBrush(colour);
        switch (i % 6) {
            case 0:  // folder
                painter.drawRect(1, 4, 13, 9);
                painter.drawRect(1, 2, 5, 2);
                break;
            case 1:  // sheet with lines
                painter.setBrush(Qt::white);
                painter.drawRect(3, 1, 9, 13);
                painter.setPen(colour);
                for (int y = 4; y < 12; y += 3)
                    painter.drawLine(5, y, 10, y);
                break;
            case 2:  // disc
                painter.drawEllipse(2, 2, 11, 11);
                break;
            case 3:  // flag on a pole
                painter.drawLine(3, 1, 3, 14);
                painter.drawRect(4, 2, 9, 6);
                break;
            case 4: {  // clock
                painter.setBrush(Qt::white);
                painter.drawEllipse(1, 1, 13, 13);
                painter.drawLine(8, 8, 8, 4);
                painter.drawLine(8, 8, 11, 8);
                break;
            }
            default: {  // star
                QPainterPath star;
                star.moveTo(8, 1);
                star.lineTo(10, 6);
                star.lineTo(15, 6);
                star.lineTo(11, 9);
                star.lineTo(13, 14);
                star.lineTo(8, 11);
                star.lineTo(3, 14);
                star.lineTo(5, 9);
                star.lineTo(1, 6);
                star.lineTo(6, 6);
                star.closeSubpath();
                painter.drawPath(star);
                break;
            }
        }
        painter.restore();
    }
    return strip;
}

}  // namespace controlstest
