/*
 * Derives the look's fonts from a base font and a logical height and puts them on painters and
 * widgets. Create fills the members that the getters and both Select methods read, and its created
 * flag decides whether Select does anything.
 */
#include "controls/QRVFont.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include <cmath>

QFont PrintFont(QFont font) {
    font.setStyleStrategy(static_cast<QFont::StyleStrategy>(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

void CQRVFont::Create(const QFont& base, int height, int weight, bool underline) {
    QFont font(base);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setUnderline(underline);
    if (height < 0) {
        font.setPixelSize(-height);
    } else if (height > 0) {
        // A cell height: the largest character size whose ascent and descent still fit in it.
        int size = height;
        font.setPixelSize(size);
        while (size > 1 && QFontMetrics(font).height() > height) {
            --size;
            font.setPixelSize(size);
        }
    }
    m_font = font;
    // A zero height records the size the base already has, so a created font then reports a
    // negative character height.
    m_height = height != 0 ? height : GetLogicalHeight(base);
    m_weight = weight;
    m_underline = underline;
    m_created = true;
}

// Assigning a default object resets the font, the three described values and the created flag
// together.
void CQRVFont::Delete() {
    *this = CQRVFont();
}

void CQRVFont::Select(QPainter& painter) const {
    if (m_created)
        painter.setFont(m_font);
}

void CQRVFont::Select(QWidget& widget) const {
    if (m_created)
        widget.setFont(m_font);
}

int CQRVFont::GetLogicalHeight(const QFont& font) {
    if (font.pixelSize() > 0)
        return -font.pixelSize();
    double dpi = 96.0;
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* screen = application->primaryScreen())
            dpi = screen->logicalDotsPerInchY();
    }
    // A 9 point font at 96 dots per inch gives 9 × 96 / 72 = 12, returned as -12.
    return -static_cast<int>(std::lround(font.pointSizeF() * dpi / 72.0));
}

int CQRVFont::ScaleHeight(int height, double factor) {
    return static_cast<int>(height * factor);
}
