#include "controls/QRVProgressBar.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "controls/QRVBufferDC.h"
#include "controls/QRVInterface.h"
#include "kernel/QRVException.h"

CQRVProgressBar::CQRVProgressBar(QWidget* parent) : QProgressBar(parent) {
    QProgressBar::setRange(m_minimum, m_maximum);
    QProgressBar::setValue(m_position);
}

CQRVProgressBar::~CQRVProgressBar() = default;

void CQRVProgressBar::SetRange(int minimum, int maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
    m_position = minimum;
    QProgressBar::setRange(minimum, std::max(minimum, maximum));
    QProgressBar::setValue(minimum);
    update();
}

void CQRVProgressBar::SetPos(int position) {
    m_position = position;
    QProgressBar::setValue(std::clamp(position, minimum(), maximum()));
    update();
}

void CQRVProgressBar::SetQRVInterface(CQRVInterface* look) {
    QRV_TRY {
        m_look = look;
        update();
    }
    QRV_CATCH("CQRVProgressBar::SetQRVInterface()")
}

bool CQRVProgressBar::IsEmpty(int minimum, int maximum, int position) {
    return position <= minimum || position > maximum || maximum <= 0;
}

int CQRVProgressBar::GetBarEnd(int maximum, int position, int width) {
    return static_cast<int>(static_cast<double>(position) / maximum * width);
}

std::vector<CQRVProgressBar::Band> CQRVProgressBar::GetBands(int width, int barEnd, COLORREF start,
                                                             COLORREF end) {
    auto channel = [](COLORREF colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); };
    int n = 0;
    for (int shift : {0, 8, 16})
        n = std::max(n, std::abs(channel(end, shift) - channel(start, shift)));
    // Equal colours make one band of the whole width.
    n = std::max(n, 1);
    const double bandWidth = static_cast<double>(width) / n;
    std::vector<Band> bands;
    for (int i = 0;; ++i) {
        const int left = static_cast<int>(i * bandWidth);
        const int right = static_cast<int>((i + 1) * bandWidth);
        if (left >= width && i > 0)
            break;
        COLORREF colour = 0;
        for (int shift : {0, 8, 16}) {
            const int a = channel(start, shift);
            const int value = static_cast<int>(a + i * static_cast<double>(channel(end, shift) - a) / n);
            colour |= static_cast<COLORREF>(std::clamp(value, 0, 255)) << shift;
        }
        bands.push_back({left, right, colour});
        if (barEnd < right)
            break;
    }
    return bands;
}

QString CQRVProgressBar::GetText(int maximum, int position) {
    return QString::asprintf("%.0f%%", static_cast<double>(position) * 100.0 / maximum);
}

bool CQRVProgressBar::IsDarkText(int maximum, int position) {
    return static_cast<int>(static_cast<double>(position) * 100.0 / maximum) < 50;
}

void CQRVProgressBar::Paint(QPainter& dc, const QRect& client) {
    const int w = client.width();
    const int h = client.height();
    if (IsEmpty(m_minimum, m_maximum, m_position)) {
        dc.fillRect(client, ToQColor(GetSysColor(QPalette::Button)));
        return;
    }
    const int barEnd = GetBarEnd(m_maximum, m_position, w);
    const std::vector<Band> bands = GetBands(w, barEnd, m_startColour, m_endColour);
    for (const Band& band : bands)
        dc.fillRect(QRect(QPoint(band.left, 0), QPoint(band.right - 1, h)), ToQColor(band.colour));
    if (!bands.empty() && bands.back().right < w)
        dc.fillRect(QRect(QPoint(bands.back().right, 0), QPoint(w - 1, h - 1)), ToQColor(m_remainderColour));
    if (!m_showPercentage)
        return;
    dc.save();
    if (m_look)
        m_look->GetNormalFont().Select(dc);
    dc.setBackgroundMode(Qt::TransparentMode);
    const QString text = GetText(m_maximum, m_position);
    const bool dark = IsDarkText(m_maximum, m_position);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    dc.setPen(dark ? QColor(255, 255, 255) : QColor(0, 0, 0));
    dc.drawText(client, flags, text);
    dc.setPen(dark ? QColor(0, 0, 0) : QColor(255, 255, 255));
    dc.drawText(client.adjusted(-2, -2, 0, 0), flags, text);
    dc.restore();
}

void CQRVProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The whole bar: the painter's clip box is not in the bar's coordinates while a parent is
    // grabbed.
    CQRVBufferDC buffer(painter, rect());
    Paint(buffer.GetDC(), rect());
}
