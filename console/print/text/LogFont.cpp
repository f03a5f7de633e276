#include "console/print/text/LogFont.h"

#include <QtGui/QFontMetricsF>

#include <algorithm>
#include <cmath>

#include "controls/QRVFont.h"
#include "controls/TextCodec.h"

SLogFont SLogFont::Arial(int height, int weight, bool italic, BYTE quality) {
    SLogFont font;
    font.height = height;
    font.weight = weight;
    font.italic = italic ? 1 : 0;
    font.charSet = kAnsiCharset;
    font.outPrecision = kOutStrokePrecision;
    font.clipPrecision = kClipStrokePrecision;
    font.quality = quality;
    font.pitchAndFamily = kVariablePitchSwiss;
    font.faceName = "Arial";
    return font;
}

QFont ToQFont(const SLogFont& font) {
    // The report's fonts are the printer's: the screen shows what the page will hold.
    QFont result = PrintFont(QFont(ToQString(font.faceName)));
    result.setStyleHint(QFont::SansSerif);
    if (font.weight > 0)
        result.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 1, 1000)));
    result.setItalic(font.italic != 0);
    result.setUnderline(font.underline != 0);
    result.setStrikeOut(font.strikeOut != 0);
    if (font.height < 0) {
        result.setPixelSize(-font.height);
    } else if (font.height > 0) {
        // A cell height: the em is what is left of it after the font's own leading.
        result.setPixelSize(font.height);
        QFontMetricsF metrics(result);
        double cell = metrics.ascent() + metrics.descent();
        if (cell > 0)
            result.setPixelSize(std::max(
                1, static_cast<int>(std::lround(static_cast<double>(font.height) * font.height / cell))));
    }
    return result;
}
