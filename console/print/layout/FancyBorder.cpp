/*
 * Loads the two strip pictures from the program's resources and recolours them once, at
 * construction, so a border keeps the palette it was built with even if the palette changes later.
 */
#include "console/print/layout/FancyBorder.h"

#include <QtGui/QGuiApplication>

#include "kernel/QRVException.h"

namespace {

QImage LoadStrip(DWORD id, const QPalette& palette) {
    // Read as they are: the four greys must arrive exact to be mapped.
    QImage picture(QString(":/PNG/%1.png").arg(id));
    // A picture that cannot be loaded leaves its strip a null image; nothing is thrown.
    if (picture.isNull())
        return QImage();
    return CFancyBorder::MapButtonColours(picture, palette);
}

}  // namespace

CFancyBorder::CFancyBorder() : CFancyBorder(QGuiApplication::palette()) {}

CFancyBorder::CFancyBorder(const QPalette& palette) {
    QRV_TRY {
        m_horizontal = LoadStrip(kHorizontalStripId, palette);
        m_vertical = LoadStrip(kVerticalStripId, palette);
    }
    QRV_CATCH("CFancyBorder::CFancyBorder()")
}

QImage CFancyBorder::MapButtonColours(const QImage& picture, const QPalette& palette) {
    QImage mapped = picture.convertToFormat(QImage::Format_ARGB32);
    const struct {
        QRgb from;
        QPalette::ColorRole to;
    } map[] = {
        {qRgb(0, 0, 0), QPalette::Shadow},
        {qRgb(128, 128, 128), QPalette::Dark},
        {qRgb(192, 192, 192), QPalette::Button},
        {qRgb(255, 255, 255), QPalette::Light},
    };
    for (int y = 0; y < mapped.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(mapped.scanLine(y));
        for (int x = 0; x < mapped.width(); ++x) {
            for (const auto& entry : map) {
                // A translucent pixel keeps its colour: grey 128 with alpha 254 is not mapped.
                if ((line[x] | 0xFF000000u) == entry.from && qAlpha(line[x]) == 255) {
                    line[x] = palette.color(QPalette::Active, entry.to).rgb();
                    // Without this stop a colour just written could match a later entry: black
                    // mapped to a shadow of grey 128 would go on to become the dark colour.
                    break;
                }
            }
        }
    }
    return mapped;
}
