/*
 * Lays out each text once per font, on its first use, and draws that kept layout at later calls; a
 * text too big for its area goes through drawText instead.
 */
#include "console/resultcontrols/ChartText.h"

#include <QtGui/QPainter>

#include "controls/TextCodec.h"

const QStaticText& CChartTexts::Laid(const std::string& text, const QFont& font) {
    auto& texts = m_fonts.For(font);
    auto found = texts.find(text);
    if (found != texts.end())
        return found->second;
    // Emptied before the insert, so the reference returned below points at an entry that is still
    // there. With 20000 texts held, the next new one starts the map again alone.
    if (texts.size() >= kMostTexts)
        texts.clear();
    QStaticText laid;
    laid.setTextFormat(Qt::PlainText);
    laid.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.setText(ToQString(text));
    laid.prepare(QTransform(), font);
    return texts.emplace(text, std::move(laid)).first->second;
}

void CChartTexts::DrawTop(QPainter& dc, const QRect& area, bool centred, const std::string& text) {
    const QStaticText& laid = Laid(text, dc.font());
    const QSizeF size = laid.size();
    if (size.width() > area.width() || size.height() > area.height()) {
        const int flags = (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine;
        dc.drawText(area, flags, ToQString(text));
        return;
    }
    const qreal x = centred ? area.left() + (area.width() - size.width()) / 2 : area.left();
    dc.drawStaticText(QPointF(x, area.top()), laid);
}

size_t CChartTexts::GetCount() const {
    size_t count = 0;
    m_fonts.ForEach([&](const auto& texts) { count += texts.size(); });
    return count;
}
