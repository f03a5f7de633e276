/*
 * Draws the console's bitmaps and icons with QPainter when they are asked for. LoadConsoleBitmap
 * picks a drawing function by id, and LoadConsoleIcon gathers one drawing at several sizes. The
 * menu and settings strips are drawn smooth on a transparent ground and then flattened to opaque
 * pixels with a key colour; the event strip is painted straight onto that key. CutMaskedPicture
 * goes the other way, cutting one picture out of a strip and making the key transparent again. The
 * splash picture and its mask take their shape from the same outline.
 */
#include "console/shell/ConsolePictures.h"

#include <QtGui/QFont>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>

#include <utility>

#include "kernel/QRVException.h"

namespace {

// Picture and mask share this size, so a pixel of one belongs to the same pixel of the other.
constexpr int kSplashWidth = 647;
constexpr int kSplashHeight = 349;
// Where the dark picture ends and the light band for the window's texts begins.
constexpr int kSplashBandTop = 236;

const QColor kNight(14, 27, 46);
const QColor kBlue(31, 63, 107);
// Also used in the frame icon and in the settings and event strips, so a change reaches beyond the
// splash.
const QColor kSignalRed(200, 24, 16);

// The outline of the splash window: a card with round corners whose top right corner is cut off
// along the chequered flag.
QPainterPath SplashOutline() {
    QPainterPath card;
    card.addRoundedRect(QRectF(0, 0, kSplashWidth, kSplashHeight), 22, 22);
    QPainterPath cut;
    // The triangle (497, -1), (648, -1), (648, 96) reaches one pixel past the card, so that its
    // outer sides do not coincide with the card's edges and leave a sliver there.
    cut.moveTo(kSplashWidth - 150, -1);
    cut.lineTo(kSplashWidth + 1, -1);
    cut.lineTo(kSplashWidth + 1, 96);
    cut.closeSubpath();
    return card.subtracted(cut);
}

// A chequered band along the line from `from` to `to`, `rows` squares deep.
void DrawChequeredBand(QPainter& painter, QPointF from, QPointF to, double square, int rows) {
    QLineF axis(from, to);
    // The cast drops a part square at the end: the splash's line is about 192.5 long, which at 12
    // a square gives 16 columns.
    const int columns = static_cast<int>(axis.length() / square);
    // Rows run to the right of the direction of travel (into the picture for a top edge drawn
    // from left to right).
    QLineF across = axis.normalVector().unitVector();
    // normalVector of a line drawn from left to right points up on the screen; p1 - p2 turns it
    // round, so the rows go down.
    const QPointF down = (across.p1() - across.p2()) * square;
    const QPointF step = (axis.unitVector().p2() - axis.unitVector().p1()) * square;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            QPointF corner = from + step * column + down * row;
            QPolygonF cell({corner, corner + step, corner + step + down, corner + down});
            // Neighbours differ by one in row + column, so the colours alternate both ways,
            // starting with a light square.
            painter.setBrush((row + column) % 2 == 0 ? QColor(245, 245, 245) : QColor(20, 20, 24));
            painter.drawPolygon(cell);
        }
    }
}

QImage DrawSplashPicture() {
    QImage picture(kSplashWidth, kSplashHeight, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before anything is painted.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Filled shapes would otherwise get an outline from the painter's default pen.
    painter.setPen(Qt::NoPen);

    // Night sky over the track.
    QLinearGradient sky(0, 0, kSplashWidth, kSplashBandTop);
    sky.setColorAt(0, kNight);
    sky.setColorAt(1, kBlue);
    painter.fillRect(QRect(0, 0, kSplashWidth, kSplashBandTop), sky);

    // The track: a sweeping bend of asphalt with white edge lines and a red and white kerb.
    QPainterPath bend;
    // The bend starts at x -40 and ends at 700, both outside the 647 wide picture, so its flat
    // ends do not show.
    bend.moveTo(-40, 214);
    bend.cubicTo(180, 236, 300, 120, 460, 118);
    bend.cubicTo(560, 117, 640, 160, 700, 210);
    // The three strokes must go from wide to narrow, as each covers the middle of the one before:
    // 46, 40 and 36 leave a dark rim of 3 and a white line of 2 on either side.
    painter.strokePath(bend, QPen(QColor(52, 60, 72), 46, Qt::SolidLine, Qt::FlatCap));
    painter.strokePath(bend, QPen(QColor(230, 232, 236), 40, Qt::SolidLine, Qt::FlatCap));
    painter.strokePath(bend, QPen(QColor(60, 68, 80), 36, Qt::SolidLine, Qt::FlatCap));
    QPen kerb(kSignalRed, 6, Qt::CustomDashLine, Qt::FlatCap);
    // Dash lengths count in pen widths: 3 at a width of 6 is 18 pixels of red, then an 18 pixel
    // gap that shows the strokes below.
    kerb.setDashPattern({3, 3});
    // 20 is half the 40 wide white stroke, which puts the kerb on the track's upper edge. The
    // shift is straight up, so on a slope the kerb lies a little nearer the centre line.
    QPainterPath inner = bend.translated(0, -20);
    painter.strokePath(inner, kerb);
    QPen centre(QColor(240, 240, 240, 170), 2, Qt::CustomDashLine, Qt::FlatCap);
    centre.setDashPattern({6, 6});
    painter.strokePath(bend, centre);

    // The chequered flag along the cut corner.
    painter.setPen(Qt::NoPen);
    // The band sets no pen itself and relies on the one switched off above. The line starts where
    // the cut starts and has its slope (104 down over 162 across, against 97 over 151), so the two
    // rows follow the cut corner, 24 pixels deep.
    DrawChequeredBand(painter, QPointF(kSplashWidth - 150, -1), QPointF(kSplashWidth + 12, 103), 12, 2);

    // The product's name.
    QFont name(QStringLiteral("DejaVu Sans"));
    name.setStyleHint(QFont::SansSerif);
    // A pixel size keeps the text in proportion to the fixed picture; a point size would change
    // with the resolution.
    name.setPixelSize(76);
    name.setWeight(QFont::Black);
    name.setItalic(true);
    painter.setFont(name);
    painter.setPen(QColor(0, 0, 0, 90));
    // The translucent shadow goes first, 3 pixels right and down, so that the white text covers
    // most of it. The points give the baseline, not the top of the letters.
    painter.drawText(QPoint(37, 105), QStringLiteral("Tarvex"));
    painter.setPen(Qt::white);
    painter.drawText(QPoint(34, 102), QStringLiteral("Tarvex"));
    QFont tagline(QStringLiteral("DejaVu Sans"));
    tagline.setStyleHint(QFont::SansSerif);
    tagline.setPixelSize(15);
    tagline.setWeight(QFont::DemiBold);
    tagline.setLetterSpacing(QFont::AbsoluteSpacing, 5);
    painter.setFont(tagline);
    painter.setPen(QColor(150, 190, 235));
    painter.drawText(QPoint(40, 132), QStringLiteral("RACE TIMING"));

    // The light band for the window's texts, under a red rule.
    QLinearGradient band(0, kSplashBandTop, 0, kSplashHeight);
    band.setColorAt(0, QColor(255, 255, 255));
    band.setColorAt(1, QColor(222, 227, 236));
    painter.fillRect(QRect(0, kSplashBandTop, kSplashWidth, kSplashHeight - kSplashBandTop), band);
    // The rule takes rows 232 to 235 from the dark picture, so the band below keeps its full
    // height of 113.
    painter.fillRect(QRect(0, kSplashBandTop - 4, kSplashWidth, 4), kSignalRed);

    // A thin edge inside the outline.
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the outline, so only about one of its 2 pixels falls inside the card.
    // The brush is emptied first because drawPath would otherwise fill the whole card over the
    // finished picture.
    painter.setPen(QPen(QColor(90, 100, 120), 2));
    painter.drawPath(SplashOutline());
    // Ended by hand: the painter's destructor runs only after the return value is made, and the
    // image should not leave with a painter still active on it.
    painter.end();
    return picture;
}

QImage DrawSplashMask() {
    QImage mask(kSplashWidth, kSplashHeight, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter painter(&mask);
    // No pen and no antialiasing: the shape is not widened by an outline, and its pixels are plain
    // black or white, so the threshold below has no greys to decide.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(SplashOutline());
    painter.end();
    return mask.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

// One menu picture, drawn smooth on a transparent ground.
void DrawMenuPicture(QPainter& painter, int index) {
    // The half pixel puts the centre of a 1 wide outline on pixel centres, so at its outermost
    // points it fills pixels 0 and 14 instead of half tinting two.
    const QRectF box(0.5, 0.5, 14, 14);
    switch (index) {
        case 0: {  // a page
            painter.setPen(QPen(QColor(90, 96, 110), 1));
            painter.setBrush(Qt::white);
            painter.drawPolygon(QPolygonF({{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}}));
            painter.drawLine(QPointF(5, 6), QPointF(11, 6));
            painter.drawLine(QPointF(5, 9), QPointF(11, 9));
            break;
        }
        case 1:    // help contents: a question mark on a blue disc
        case 3: {  // about: an i on a blue disc
            QLinearGradient disc(0, 0, 0, 15);
            disc.setColorAt(0, QColor(84, 148, 222));
            disc.setColorAt(1, QColor(24, 80, 160));
            painter.setPen(QPen(QColor(20, 60, 120), 1));
            painter.setBrush(disc);
            painter.drawEllipse(box);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(11);
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(box, Qt::AlignCenter, index == 1 ? QStringLiteral("?") : QStringLiteral("i"));
            break;
        }
        case 2: {  // a globe: the online service
            painter.setPen(QPen(QColor(30, 110, 70), 1));
            painter.setBrush(QColor(120, 200, 150));
            painter.drawEllipse(box);
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(4.5, 0.5, 6, 14));
            painter.drawLine(QPointF(1, 7.5), QPointF(14, 7.5));
            break;
        }
        // An index without a drawing stays transparent and comes out of the flattening as plain
        // key colour.
        default:
            break;
    }
}

// Flattens pictures drawn smooth on a transparent ground as a classic bitmap is: the ground
// becomes the key colour, soft edges are blended over `face`, the colour they are shown on.
QImage FlattenOverFace(const QImage& smooth, const QColor& face, QRgb key) {
    QImage strip(smooth.size(), QImage::Format_RGB32);
    for (int y = 0; y < strip.height(); ++y) {
        for (int x = 0; x < strip.width(); ++x) {
            const QColor colour = QColor::fromRgba(smooth.pixel(x, y));
            // Only a fully transparent pixel becomes the key. The faintest edge pixel turns into
            // an opaque colour, so the key itself is not mixed into the edges.
            if (colour.alpha() == 0) {
                strip.setPixel(x, y, key);
                continue;
            }
            const double weight = colour.alphaF();
            auto mix = [&](int over, int under) {
                return static_cast<int>(over * weight + under * (1 - weight) + 0.5);
            };
            strip.setPixel(x, y,
                           qRgb(mix(colour.red(), face.red()), mix(colour.green(), face.green()),
                                mix(colour.blue(), face.blue())));
        }
    }
    return strip;
}

// A strip of `count` pictures of `width` x `height`, each drawn smooth by `draw(painter, index)`.
template <class Draw>
QImage DrawSmoothStrip(int count, int width, int height, Draw draw) {
    QImage smooth(width * count, height, QImage::Format_ARGB32_Premultiplied);
    smooth.fill(Qt::transparent);
    QPainter painter(&smooth);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (int index = 0; index < count; ++index) {
        // Translations add up: without save and restore, picture 2 would land at 1 + 2 = 3 widths.
        // Restoring also drops the pen, brush and font that the last drawing set. Nothing clips a
        // drawing to its own box.
        painter.save();
        painter.translate(index * width, 0);
        draw(painter, index);
        painter.restore();
    }
    painter.end();
    return smooth;
}

QImage DrawMenuPictures() {
    using namespace ConsolePicture;
    // The count matches cases 0 to 3 of DrawMenuPicture, so a new picture needs both changed. The
    // order matters too, since the Upload menu entry asks for the globe as picture 2.
    const QImage smooth = DrawSmoothStrip(4, kMenuPictureWidth, kMenuPictureHeight, DrawMenuPicture);
    return FlattenOverFace(smooth, QColor(240, 240, 240), kMenuPictureKey);
}

// One picture of the general settings' task panel.
void DrawSettingsPicture(QPainter& painter, int index) {
    const QColor ink(60, 66, 80);
    switch (index) {
        case 0: {  // general: three sliders
            painter.setPen(QPen(ink, 1.5));
            for (int row = 0; row < 3; ++row)
                painter.drawLine(QPointF(2, 3.5 + row * 4.5), QPointF(14, 3.5 + row * 4.5));
            painter.setPen(QPen(QColor(20, 60, 120), 1));
            painter.setBrush(QColor(84, 148, 222));
            // Each pair is a slider's row and the knob's centre: {1, 5.0} gives a knob from x 3.5
            // to 6.5 and y 5.5 to 10.5, centred on the line at y 8.
            const std::pair<int, double> knobs[] = {{0, 10.0}, {1, 5.0}, {2, 8.5}};
            for (const auto& [row, x] : knobs)
                painter.drawRoundedRect(QRectF(x - 1.5, 1 + row * 4.5, 3, 5), 1, 1);
            break;
        }
        case 1: {  // run defaults: a stopwatch
            painter.setPen(QPen(ink, 1));
            painter.setBrush(ink);
            painter.drawRect(QRectF(6.5, 0.5, 3, 2));
            painter.setBrush(Qt::white);
            painter.setPen(QPen(ink, 1.5));
            painter.drawEllipse(QRectF(2, 3, 12, 12));
            painter.setPen(QPen(kSignalRed, 1.5));
            painter.drawLine(QPointF(8, 9), QPointF(8, 5));
            painter.drawLine(QPointF(8, 9), QPointF(11, 10.5));
            break;
        }
        case 2: {  // starting grid: two staggered columns of cars behind a start line
            painter.fillRect(QRectF(1, 1, 14, 1.5), ink);
            painter.setPen(Qt::NoPen);
            // The right column starts 2 lower and steps by 3.3 instead of 4, so its last car ends
            // at 15.1 rather than 16.5.
            for (int row = 0; row < 3; ++row) {
                painter.setBrush(row == 0 ? kSignalRed : QColor(70, 110, 170));
                painter.drawRoundedRect(QRectF(2.5, 3.5 + row * 4, 4, 3), 1, 1);
                painter.setBrush(QColor(70, 110, 170));
                painter.drawRoundedRect(QRectF(9.5, 5.5 + row * 3.3, 4, 3), 1, 1);
            }
            break;
        }
        case 3: {  // oval defaults: an oval track with its start line
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(ink, 3));
            painter.drawEllipse(QRectF(2, 4, 12, 8));
            painter.setPen(QPen(QColor(230, 232, 236), 1));
            // The same ellipse again with a thinner pen: 1 light over 3 dark leaves a dark edge of
            // 1 on both sides of the track.
            painter.drawEllipse(QRectF(2, 4, 12, 8));
            painter.setPen(QPen(kSignalRed, 1.5));
            painter.drawLine(QPointF(8, 10.5), QPointF(8, 13.5));
            break;
        }
        case 4: {  // driver identification: a card with a head and shoulders
            painter.setPen(QPen(ink, 1));
            painter.setBrush(QColor(250, 246, 222));
            painter.drawRoundedRect(QRectF(1.5, 3.5, 13, 10), 1.5, 1.5);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(70, 110, 170));
            painter.drawEllipse(QRectF(3.5, 5, 4, 4));
            // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock, so
            // this is the upper half of the ellipse: the shoulders.
            painter.drawChord(QRectF(2.5, 9, 6, 6), 0, 180 * 16);
            painter.fillRect(QRectF(9.5, 6, 4, 1), ink);
            painter.fillRect(QRectF(9.5, 8.5, 4, 1), ink);
            painter.fillRect(QRectF(9.5, 11, 3, 1), ink);
            break;
        }
        default:
            break;
    }
}

QImage DrawSettingsPictures() {
    using namespace ConsolePicture;
    const QImage smooth =
        DrawSmoothStrip(kSettingsPictureCount, kEventPictureSize, kEventPictureSize, DrawSettingsPicture);
    // The task panel shows them on white.
    return FlattenOverFace(smooth, Qt::white, kMenuPictureKey);
}

QImage DrawFrameIcon(int size) {
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on a 32 by 32 grid. The scale is 0.5 for size 16 and 2 for size
    // 64, so each size is drawn afresh rather than resampled from another.
    painter.scale(size / 32.0, size / 32.0);
    QLinearGradient ground(0, 0, 32, 32);
    ground.setColorAt(0, kBlue);
    ground.setColorAt(1, kNight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    painter.setBrush(QColor(200, 200, 205));
    painter.drawRect(QRectF(7, 6, 2, 21));
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 5; ++column) {
            painter.setBrush((row + column) % 2 == 0 ? Qt::white : QColor(20, 20, 24));
            painter.drawRect(QRectF(9 + column * 3.4, 6 + row * 3.4, 3.4, 3.4));
        }
    painter.fillRect(QRectF(4, 27, 24, 2), kSignalRed);
    painter.end();
    return icon;
}

// The task pictures 0-9, drawn without antialiasing so that no edge mixes with the key colour:
// 0 print, 1 export, 2 import, 3 points, 4 a competitor, 5 the time schedule, 6 a starting grid,
// 7 the competitor database, 8 copy, 9 a class.
void DrawTaskPictures(QPainter& p) {
    const QColor ink(60, 64, 80);
    const QColor paper(252, 252, 252);
    const QColor arrow(30, 90, 190);
    const QColor green(30, 140, 50);
    // With a pen, drawRect covers one pixel more than its width and height: sheet(1, 1, 9, 13)
    // reaches x 10 and y 14, with text lines at y 4, 7 and 10.
    auto sheet = [&](int x, int y, int w, int h) {
        p.setPen(ink);
        p.setBrush(paper);
        p.drawRect(x, y, w, h);
        p.setPen(QColor(160, 164, 180));
        for (int line = y + 3; line < y + h - 1; line += 3)
            p.drawLine(x + 2, line, x + w - 2, line);
    };
    // Resetting first makes each position absolute, whatever picture came before. Pen and brush
    // are not reset, so a drawing that uses them must set its own.
    auto at = [&](int index) {
        p.resetTransform();
        p.translate(index * ConsolePicture::kEventPictureSize, 0);
    };
    at(0);
    p.setPen(ink);
    p.setBrush(paper);
    p.drawRect(4, 1, 7, 5);
    p.setBrush(QColor(176, 180, 196));
    p.drawRect(1, 6, 13, 6);
    p.setBrush(paper);
    p.drawRect(4, 10, 7, 4);
    p.fillRect(QRect(11, 8, 2, 1), green);
    for (int index : {1, 2}) {
        at(index);
        sheet(1, 1, 9, 13);
        const bool out = index == 1;
        p.setPen(QPen(arrow, 2));
        p.drawLine(out ? 7 : 15, 9, out ? 14 : 9, 9);
        p.setPen(QPen(arrow, 1));
        // Export has its tip at 14 and the barbs back at 11, pointing away from the sheet, whose
        // right edge is 10. Import has its tip at 9 and the barbs at 12, pointing into it.
        const int tip = out ? 14 : 9;
        const int back = out ? tip - 3 : tip + 3;
        p.drawLine(tip, 9, back, 6);
        p.drawLine(tip, 9, back, 12);
    }
    at(3);
    p.setPen(QColor(150, 110, 10));
    p.setBrush(QColor(240, 190, 40));
    p.drawEllipse(3, 6, 9, 9);
    p.fillRect(QRect(4, 0, 3, 6), QColor(200, 30, 30));
    p.fillRect(QRect(9, 0, 3, 6), QColor(30, 80, 190));
    at(4);
    p.setPen(ink);
    p.setBrush(QColor(70, 120, 200));
    p.drawEllipse(5, 1, 6, 6);
    p.drawRect(3, 8, 10, 7);
    at(5);
    p.setPen(ink);
    p.setBrush(paper);
    p.drawEllipse(1, 1, 13, 13);
    p.drawLine(8, 8, 8, 3);
    p.drawLine(8, 8, 11, 10);
    at(6);
    // Odd rows move 2 to the right, so the left column starts at x 2, 4 and 2; only its first
    // place is red.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column)
            p.fillRect(QRect(2 + column * 7 + (row % 2) * 2, 1 + row * 5, 5, 3),
                       row == 0 && column == 0 ? kSignalRed : ink);
    at(7);
    // Painted from back to front: card 2 at (5, 5), card 1 at (3, 3), then the white card 0 at (1,
    // 1) on top of both.
    for (int card = 2; card >= 0; --card) {
        p.setPen(ink);
        p.setBrush(card == 0 ? paper : QColor(210, 214, 226));
        p.drawRect(1 + card * 2, 1 + card * 2, 10, 8);
    }
    p.setBrush(QColor(70, 120, 200));
    p.drawEllipse(3, 3, 3, 3);
    at(8);
    sheet(1, 1, 8, 10);
    sheet(6, 4, 8, 11);
    at(9);
    p.setPen(QColor(120, 20, 16));
    p.setBrush(kSignalRed);
    p.drawChord(2, 2, 12, 14, 0, 180 * 16);
    // Overlaps the flat lower edge of the half ellipse, which ends near y 9, so the two join
    // without a line between them.
    p.fillRect(QRect(2, 8, 12, 5), kSignalRed);
    p.fillRect(QRect(8, 5, 6, 3), QColor(40, 44, 60));
    // The caller adds its own translation for picture 10; with picture 9's shift still in place it
    // would land at 19 widths.
    p.resetTransform();
}

// Picture 10: a chequered flag on a pole over a red base line, the sign of an event.
QImage DrawEventPictures() {
    using namespace ConsolePicture;
    QImage strip(kEventPictureSize * kEventPictureCount, kEventPictureSize, QImage::Format_RGB32);
    // The slots start out as key colour, so whatever a drawing leaves unpainted is cut away later.
    strip.fill(kMenuPictureKey);
    QPainter painter(&strip);
    DrawTaskPictures(painter);
    // Slot 10 follows the ten task pictures, so the strip must be at least 11 pictures wide for
    // this one to show.
    painter.translate(10 * kEventPictureSize, 0);
    painter.fillRect(QRect(2, 1, 2, 14), QColor(90, 90, 96));
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 5; ++column)
            painter.fillRect(QRect(4 + column * 2, 2 + row * 2, 2, 2),
                             (row + column) % 2 == 0 ? QColor(20, 20, 24) : QColor(250, 250, 250));
    painter.fillRect(QRect(1, 14, 14, 1), kSignalRed);
    painter.end();
    return strip;
}

}  // namespace

// The picture is drawn anew on each call, so a caller that needs it often should keep it. An
// unknown id gives a null image, not an exception.
QImage LoadConsoleBitmap(DWORD id) {
    QRV_TRY {
        switch (id) {
            case ConsolePicture::kMenuPictures:
                return DrawMenuPictures();
            case ConsolePicture::kSplashPicture:
                return DrawSplashPicture();
            case ConsolePicture::kSplashMask:
                return DrawSplashMask();
            case ConsolePicture::kFrameIcon:
                return DrawFrameIcon(32);
            case ConsolePicture::kEventPictures:
                return DrawEventPictures();
            case ConsolePicture::kSettingsPictures:
                return DrawSettingsPictures();
            default:
                return QImage();
        }
    }
    QRV_CATCH("LoadConsoleBitmap()")
}

// Both accepted ids give the same drawing; another id gives an empty icon. QPixmap needs the Qt
// application object, so this must not run before that exists.
QIcon LoadConsoleIcon(DWORD id) {
    QRV_TRY {
        QIcon icon;
        if (id != ConsolePicture::kFrameIcon && id != ConsolePicture::kProgramIcon)
            return icon;
        for (int size : {16, 32, 48, 64})
            icon.addPixmap(QPixmap::fromImage(DrawFrameIcon(size)));
        return icon;
    }
    QRV_CATCH("LoadConsoleIcon()")
}

// A picture that does not fit whole gives a null image: in a strip 60 wide with width 15, index 3
// ends at 60 and passes, while index 4 would end at 75. The strip itself is not changed, as the
// work is done on a copy.
QImage CutMaskedPicture(const QImage& strip, int index, int width, QRgb key) {
    QRV_TRY {
        if (strip.isNull() || index < 0 || width <= 0 || (index + 1) * width > strip.width())
            return QImage();
        QImage picture =
            strip.copy(index * width, 0, width, strip.height()).convertToFormat(QImage::Format_ARGB32);
        const QRgb opaqueKey = key | 0xFF000000u;
        for (int y = 0; y < picture.height(); ++y) {
            // The cast relies on the conversion to ARGB32 above, where a pixel is exactly one
            // QRgb.
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            // Alpha is set to full on both sides, so only red, green and blue decide and the key
            // may come with or without alpha. A match becomes 0, fully transparent; a colour one
            // step off stays.
            for (int x = 0; x < picture.width(); ++x)
                if ((line[x] | 0xFF000000u) == opaqueKey)
                    line[x] = 0;
        }
        return picture;
    }
    QRV_CATCH("CutMaskedPicture()")
}
