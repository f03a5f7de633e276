// CChartTexts: the short texts of a chart's boxes (the competitors' numbers) laid out once per
// font and drawn again as they are. The charts paint every box they show at each refresh, and
// laying the same few characters out again at every paint was most of their paint.
//
// Bounded: a font's texts are let go when there are more than kMostTexts of them, and all of them
// when a fifth font comes (a chart paints its boxes in one or two).
//
// Threads: the user-interface thread.
#pragma once

#include <QtGui/QFont>
#include <QtGui/QStaticText>

#include <string>
#include <unordered_map>

#include "controls/PerFont.h"

class QPainter;
class QRect;

class CChartTexts {
public:
    static constexpr size_t kMostTexts = 20000;
    static constexpr size_t kMostFonts = 4;

    // Draws `text` in the painter's font and pen at the top of `area`, from its left edge or
    // centred in it, where drawText with Qt::AlignTop | Qt::TextSingleLine places it. A text
    // wider or higher than the area is drawn with drawText, which clips it to the area.
    void DrawTop(QPainter& dc, const QRect& area, bool centred, const std::string& text);
    // The texts held, in every font.
    size_t GetCount() const;

private:
    const QStaticText& Laid(const std::string& text, const QFont& font);

    CPerFont<std::unordered_map<std::string, QStaticText>> m_fonts{kMostFonts};
};
