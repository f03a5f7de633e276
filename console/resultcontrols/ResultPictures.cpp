#include "console/resultcontrols/ResultPictures.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <map>

namespace {

constexpr int kIcon = 16;

QImage Strip(int count) {
    QImage strip(kIcon * count, kIcon, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    return strip;
}

void Cross(QPainter& p, QRectF r, const QColor& colour, double width) {
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
}

void Disc(QPainter& p, int x, const QColor& colour) {
    QRadialGradient shine(x + 6, 5, 9);
    shine.setColorAt(0, colour.lighter(170));
    shine.setColorAt(1, colour);
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(shine);
    p.drawEllipse(QRectF(x + 2.5, 2.5, 11, 11));
}

void Arrow(QPainter& p, int x, const QColor& colour, bool up) {
    QPolygonF arrow;
    if (up)
        arrow << QPointF(x + 8, 1.5) << QPointF(x + 14.5, 8) << QPointF(x + 10.5, 8)
              << QPointF(x + 10.5, 14.5) << QPointF(x + 5.5, 14.5) << QPointF(x + 5.5, 8)
              << QPointF(x + 1.5, 8);
    else
        arrow << QPointF(x + 8, 14.5) << QPointF(x + 14.5, 8) << QPointF(x + 10.5, 8)
              << QPointF(x + 10.5, 1.5) << QPointF(x + 5.5, 1.5) << QPointF(x + 5.5, 8)
              << QPointF(x + 1.5, 8);
    p.setPen(QPen(colour.darker(170), 1));
    p.setBrush(colour);
    p.drawPolygon(arrow);
}

// A flag on a pole: chequered or in one colour.
void Flag(QPainter& p, int x, bool chequered, const QColor& colour) {
    p.setPen(QPen(QColor(90, 60, 30), 1.5));
    p.drawLine(QPointF(x + 2.5, 1.5), QPointF(x + 2.5, 15));
    const QRectF cloth(x + 3.5, 2, 11, 8);
    if (chequered) {
        p.setPen(Qt::NoPen);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 5; ++column) {
                p.setBrush((row + column) % 2 == 0 ? QColor(20, 20, 20) : QColor(250, 250, 250));
                p.drawRect(QRectF(cloth.left() + column * 2.2, cloth.top() + row * 2, 2.2, 2));
            }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(60, 60, 60), 0.8));
        p.drawRect(cloth);
    } else {
        p.setPen(QPen(colour.darker(160), 1));
        p.setBrush(colour);
        p.drawRect(cloth);
    }
}

void Notepad(QPainter& p, int x) {
    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.setBrush(QColor(255, 250, 210));
    p.drawRect(QRectF(x + 2.5, 2.5, 9, 12));
    p.setPen(QPen(QColor(120, 150, 200), 1));
    for (int line = 0; line < 4; ++line)
        p.drawLine(QPointF(x + 4, 5.5 + line * 2.5), QPointF(x + 10, 5.5 + line * 2.5));
    p.setPen(QPen(QColor(230, 150, 20), 2.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(x + 14, 2.5), QPointF(x + 8.5, 10.5));
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.drawLine(QPointF(x + 8.6, 10.3), QPointF(x + 7.8, 11.8));
}

QImage DrawMarkers() {
    QImage strip = Strip(11);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    Disc(p, 0 * kIcon, QColor(20, 170, 40));
    Disc(p, 1 * kIcon, QColor(30, 80, 210));
    Cross(p, QRectF(2 * kIcon + 3.5, 3.5, 9, 9), QColor(220, 20, 20), 2.6);
    Arrow(p, 3 * kIcon, QColor(30, 180, 50), true);
    Arrow(p, 4 * kIcon, QColor(220, 30, 30), false);
    Flag(p, 5 * kIcon, true, QColor());
    // A white P on a blue square.
    p.setPen(QPen(QColor(10, 40, 120), 1));
    p.setBrush(QColor(30, 80, 200));
    p.drawRoundedRect(QRectF(6 * kIcon + 1.5, 1.5, 13, 13), 2, 2);
    QFont font;
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(6 * kIcon, 0, 16, 16), Qt::AlignCenter, QStringLiteral("P"));
    Flag(p, 7 * kIcon, false, QColor(20, 170, 40));
    Cross(p, QRectF(7 * kIcon + 6.5, 6.5, 8, 8), QColor(220, 20, 20), 2.2);
    Flag(p, 8 * kIcon, true, QColor());
    Cross(p, QRectF(8 * kIcon + 6.5, 6.5, 8, 8), QColor(220, 20, 20), 2.2);
    // No entry: a red disc with a white bar.
    p.setPen(QPen(QColor(150, 10, 10), 1));
    p.setBrush(QColor(215, 25, 25));
    p.drawEllipse(QRectF(9 * kIcon + 1.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9 * kIcon + 4, 6.5, 8, 3));
    Notepad(p, 10 * kIcon);
    return strip;
}

QImage DrawPassingKinds() {
    QImage strip = Strip(7);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    // 1: an orange hand-held device with a small screen and keys.
    p.setPen(QPen(QColor(150, 70, 0), 1));
    p.setBrush(QColor(255, 140, 20));
    p.drawRoundedRect(QRectF(kIcon + 3.5, 1.5, 9, 13), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 235, 255));
    p.drawRect(QRectF(kIcon + 5, 3, 6, 4));
    p.setBrush(QColor(90, 40, 0));
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            p.drawRect(QRectF(kIcon + 5 + column * 2.2, 9 + row * 2.4, 1.4, 1.4));
    // 2: a shining light bulb.
    const int bulb = 2 * kIcon;
    p.setPen(QPen(QColor(255, 210, 0), 1));
    for (int ray = 0; ray < 5; ++ray) {
        const QLineF line = QLineF::fromPolar(7.5, 30 + ray * 30).translated(bulb + 8, 6);
        p.drawLine(QLineF(line.pointAt(0.72), line.p2()));
    }
    QRadialGradient glass(bulb + 7, 5, 6);
    glass.setColorAt(0, QColor(255, 255, 220));
    glass.setColorAt(1, QColor(255, 220, 40));
    p.setPen(QPen(QColor(170, 130, 0), 1));
    p.setBrush(glass);
    p.drawEllipse(QRectF(bulb + 4, 2, 8, 8));
    p.setBrush(QColor(150, 150, 160));
    p.drawRect(QRectF(bulb + 5.5, 10, 5, 4));
    Notepad(p, 3 * kIcon);
    Cross(p, QRectF(4 * kIcon + 3.5, 3.5, 9, 9), QColor(220, 20, 20), 2.6);
    // 5: a battery.
    const int battery = 5 * kIcon;
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(QRectF(battery + 1.5, 4.5, 12, 7));
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(QRectF(battery + 13.5, 6.5, 1.5, 3));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 40, 30));
    p.drawRect(QRectF(battery + 3, 6, 3, 4));
    // 6: a warning triangle.
    const int warning = 6 * kIcon;
    QPolygonF triangle;
    triangle << QPointF(warning + 8, 1.5) << QPointF(warning + 15, 14.5) << QPointF(warning + 1, 14.5);
    p.setPen(QPen(QColor(160, 110, 0), 1));
    p.setBrush(QColor(255, 210, 0));
    p.drawPolygon(triangle);
    p.setPen(QPen(QColor(20, 20, 20), 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(warning + 8, 6), QPointF(warning + 8, 10));
    p.drawPoint(QPointF(warning + 8, 12.5));
    return strip;
}

QImage DrawTiles() {
    static const QColor kColours[10] = {QColor(236, 236, 238), QColor(0, 60, 230),   QColor(250, 230, 0),
                                        QColor(128, 0, 128),   QColor(255, 128, 0),  QColor(225, 0, 0),
                                        QColor(0, 160, 0),     QColor(255, 214, 47), QColor(15, 15, 15),
                                        QColor(128, 128, 128)};
    QImage tiles(360, 18, QImage::Format_RGB32);
    QPainter p(&tiles);
    for (int i = 0; i < 10; ++i) {
        const QRect tile(i * 36, 0, 36, 18);
        const QColor base = kColours[i];
        QLinearGradient gloss(0, 0, 0, 18);
        gloss.setColorAt(0, base.lighter(i == 8 ? 300 : 135));
        gloss.setColorAt(0.45, base.lighter(108));
        gloss.setColorAt(0.55, base);
        gloss.setColorAt(1, i == 8 ? base : base.darker(118));
        p.fillRect(tile, gloss);
        // Bevel: light top and left, dark bottom and right.
        p.setPen(base.lighter(i == 8 ? 400 : 160));
        p.drawLine(tile.left(), tile.top(), tile.right(), tile.top());
        p.drawLine(tile.left(), tile.top(), tile.left(), tile.bottom());
        p.setPen(base.darker(150));
        p.drawLine(tile.left(), tile.bottom(), tile.right(), tile.bottom());
        p.drawLine(tile.right(), tile.top(), tile.right(), tile.bottom());
    }
    return tiles;
}

QImage DrawAsphalt() {
    constexpr int kWidth = 1000;
    constexpr int kHeight = 30;
    QImage asphalt(kWidth, kHeight, QImage::Format_RGB32);
    asphalt.fill(QColor(78, 80, 84));
    // Grain: a fixed pattern of lighter and darker specks.
    unsigned seed = 12345;
    for (int i = 0; i < kWidth * kHeight / 5; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 8) % kWidth);
        const int y = static_cast<int>((seed >> 20) % kHeight);
        const int shade = static_cast<int>((seed >> 4) % 36) - 18;
        asphalt.setPixel(x, y, QColor(78 + shade, 80 + shade, 84 + shade).rgb());
    }
    QPainter p(&asphalt);
    // Kerbs along both edges.
    for (int x = 0; x < kWidth - 24; x += 16) {
        const QColor kerb = (x / 16) % 2 == 0 ? QColor(210, 30, 30) : QColor(245, 245, 245);
        p.fillRect(QRect(x, 0, 16, 2), kerb);
        p.fillRect(QRect(x, kHeight - 2, 16, 2), kerb);
    }
    // The finish line: a chequered band of 5-pixel squares at the right end.
    for (int row = 0; row < kHeight / 5; ++row)
        for (int column = 0; column < 3; ++column)
            p.fillRect(QRect(kWidth - 15 + column * 5, row * 5, 5, 5),
                       (row + column) % 2 == 0 ? QColor(250, 250, 250) : QColor(15, 15, 15));
    return asphalt;
}

}  // namespace

QImage LoadResultBitmap(DWORD id) {
    static std::map<DWORD, QImage> cache;
    auto found = cache.find(id);
    if (found != cache.end())
        return found->second;
    QImage picture;
    switch (id) {
        case ResultPicture::kAsphalt:
            picture = DrawAsphalt();
            break;
        case ResultPicture::kMarkers:
            picture = DrawMarkers();
            break;
        case ResultPicture::kPassingKinds:
            picture = DrawPassingKinds();
            break;
        case ResultPicture::kTiles:
            picture = DrawTiles();
            break;
        default:
            return QImage();
    }
    cache[id] = picture;
    return picture;
}

QCursor LoadResultCursor(DWORD id) {
    switch (id) {
        case ResultPicture::kCursorHorizontal:
        case ResultPicture::kCursorVertical:
            return QCursor(Qt::OpenHandCursor);
        case ResultPicture::kCursorDragHorizontal:
        case ResultPicture::kCursorDragVertical:
            return QCursor(Qt::ClosedHandCursor);
        case ResultPicture::kCursorOverBox:
        case ResultPicture::kCursorPressBox:
            return QCursor(Qt::PointingHandCursor);
        default:
            return QCursor(Qt::ArrowCursor);
    }
}
