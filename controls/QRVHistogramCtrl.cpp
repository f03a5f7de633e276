/*
 * Keeps a stream of numbers in a ring and paints it as a scrolling graph. The ring turns its
 * values into plain column rectangles without touching a painter, and the widget draws them.
 * Painting works by covering: the colour scale is stretched over the whole client, then a dark
 * column hides the part above each value. Each setter changes its state first and then repaints
 * synchronously, so a visible control shows the change before the call returns.
 */
#include "controls/QRVHistogramCtrl.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>

#include <algorithm>
#include <cmath>

#include "controls/QRVBufferDC.h"
#include "controls/QRVInterface.h"
#include "controls/QRVMemDC.h"
#include "kernel/QRVException.h"

namespace {

// Without a screen (a headless start) the ring still needs a sensible width.
constexpr int kFallbackCapacity = 1920;

int ScreenWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->geometry().width() > 0 ? screen->geometry().width() : kFallbackCapacity;
}

// The solid red top takes rows 0 to 20, and each gradient starts on the last row of the part
// before it (20, then 50), so no row is left between them.
QImage MakeScale() {
    CQRVMemDC dc(2, 100, nullptr, RGB(255, 255, 255));
    dc.fillRect(QRect(0, 0, 2, 21), QColor(255, 0, 0));
    CQRVInterface::DrawGradient(dc, 0, 20, 2, 51, RGB(255, 0, 0), RGB(255, 255, 0), true);
    CQRVInterface::DrawGradient(dc, 0, 50, 2, 100, RGB(255, 255, 0), RGB(0, 170, 0), true);
    return dc.ReleaseBitmap();
}

}  // namespace

// At least one slot exists even for a capacity of 0 or less, since AddValue and GetColumns index
// the ring without checking for an empty one.
CQRVHistogramRing::CQRVHistogramRing(int capacity)
    : m_values(static_cast<std::size_t>(std::max(capacity, 1)), 0.0) {}

void CQRVHistogramRing::AddValue(double value, bool negative) {
    if (++m_writePosition >= GetCapacity())
        m_writePosition = 0;
    // The sign alone marks a value added as negative: GetColumns picks the colour by it, and the
    // last value keeps it too, so 5 is printed as -5.
    if (negative)
        value = -value;
    m_values[static_cast<std::size_t>(m_writePosition)] = value;
    m_lastValue = value;
}

void CQRVHistogramRing::Clear() {
    std::fill(m_values.begin(), m_values.end(), 0.0);
}

// Walks back from the newest value one pixel a step, though columns are 2 wide. Neighbours
// therefore overlap, and in a shared pixel the scale shows only up to the smaller of the two
// values.
std::vector<CQRVHistogramRing::Column> CQRVHistogramRing::GetColumns(int left, int top, int right, int bottom,
                                                                     int direction, double fullScale,
                                                                     COLORREF background) const {
    std::vector<Column> columns;
    if (fullScale == 0.0)
        return columns;
    // Two rows at the top stay dark even at full scale. With top 0, bottom 102 and full scale 150,
    // usable is 100, so a value of 75 gives h = 50 and darkBottom = 52.
    const int usable = bottom - top - 2;
    int x = direction ? left : right - 2;
    int index = m_writePosition;
    for (;;) {
        double value = m_values[static_cast<std::size_t>(index)];
        COLORREF colour = background;
        if (value < 0) {
            value = -value;
            colour = background + 128;
        }
        // Kept in range before it becomes an integer: a huge value or a negative full scale
        // draws a full or an empty column, never an overflow.
        const double height = usable * value / fullScale;
        int h = usable;
        if (height < usable)
            h = height > 0 ? static_cast<int>(height) : 0;
        columns.push_back({x, bottom - h, colour});
        x += direction ? 1 : -1;
        if (--index < 0)
            index = GetCapacity() - 1;
        if (direction ? x > right - 1 : x < left)
            break;
    }
    return columns;
}

std::pair<int, int> CQRVHistogramRing::GetGridRows(int top, int bottom) {
    const int third = (bottom - top) / 3;
    return {third, 2 * third};
}

// Only an exact 0 gives no text; 0.3 is printed as "0".
QString CQRVHistogramRing::GetNumberText(double value) {
    if (value == 0.0)
        return QString();
    return QString::asprintf("%0.0f", value);
}

CQRVHistogramCtrl::CQRVHistogramCtrl(QWidget* parent) : CQRVHistogramCtrl(ScreenWidth(), parent) {}

CQRVHistogramCtrl::CQRVHistogramCtrl(int capacity, QWidget* parent)
    : QWidget(parent), m_ring(capacity), m_scale(MakeScale()) {
    // Every pixel is painted each time: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CQRVHistogramCtrl::~CQRVHistogramCtrl() = default;

void CQRVHistogramCtrl::Redraw() {
    repaint();
}

BOOL CQRVHistogramCtrl::AddValue(double value, BOOL negative) {
    QRV_TRY {
        m_ring.AddValue(value, negative != 0);
        Redraw();
        return 1;
    }
    QRV_CATCH("CQRVHistogramCtrl::AddValue()")
}

void CQRVHistogramCtrl::SetMaxValue(double fullScale) {
    QRV_TRY {
        m_fullScale = fullScale;
        Redraw();
    }
    QRV_CATCH("CQRVHistogramCtrl::SetMaxValue()")
}

void CQRVHistogramCtrl::SetDirection(int direction) {
    QRV_TRY {
        m_direction = direction;
        Redraw();
    }
    QRV_CATCH("CQRVHistogramCtrl::SetDirection()")
}

// The ring keeps its last value, so the corner number stays until the next AddValue.
void CQRVHistogramCtrl::ClearScreen() {
    QRV_TRY {
        m_ring.Clear();
        Redraw();
    }
    QRV_CATCH("CQRVHistogramCtrl::ClearScreen()")
}

void CQRVHistogramCtrl::Paint(QPainter& dc, const QRect& client) const {
    const int l = client.left();
    const int t = client.top();
    // QRect::right() and bottom() would be one less than these sums; GetColumns expects exclusive
    // edges.
    const int r = client.left() + client.width();
    const int b = client.top() + client.height();
    dc.save();
    dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
    dc.drawImage(client, m_scale);
    if (m_fullScale == 0.0) {
        dc.restore();
        return;
    }
    const QColor grid = ToQColor(m_gridColour);
    const auto [grid1, grid2] = CQRVHistogramRing::GetGridRows(t, b);
    for (const CQRVHistogramRing::Column& column :
         m_ring.GetColumns(l, t, r, b, m_direction, m_fullScale, m_backgroundColour)) {
        dc.fillRect(QRect(QPoint(column.left, t), QPoint(column.left + 1, column.darkBottom - 1)),
                    ToQColor(column.colour));
        dc.fillRect(QRect(column.left, grid1, 2, 1), grid);
        dc.fillRect(QRect(column.left, grid2, 2, 1), grid);
    }
    const QString number = CQRVHistogramRing::GetNumberText(m_ring.GetLastValue());
    if (!number.isEmpty() && m_look) {
        m_look->GetBoldFont().Select(dc);
        const QRect area(QPoint(l, t), QPoint(r - 1 - 5, b - 1 - 5));
        const int flags = Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine;
        dc.setBackgroundMode(Qt::TransparentMode);
        // The grey copy goes first, one pixel right of and below the white one, and serves as its
        // shadow.
        dc.setPen(QColor(128, 128, 128));
        dc.drawText(area, flags, number);
        dc.setPen(QColor(255, 255, 255));
        dc.drawText(area.translated(-1, -1), flags, number);
    }
    dc.restore();
}

void CQRVHistogramCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CQRVBufferDC buffer(painter, rect());
    Paint(buffer.GetDC(), rect());
}
