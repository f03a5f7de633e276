#include "controls/QRVSegmentCtrl.h"

#include <QtGui/QPainter>

#include <algorithm>

#include "controls/QRVBufferDC.h"
#include "kernel/QRVException.h"

namespace {

bool IsMark(char character) {
    return character == ':' || character == '.';
}

int AtLeastOne(double value) {
    return value < 1.0 ? 1 : static_cast<int>(value);
}

}  // namespace

CQRVSegmentLayout::Geometry CQRVSegmentLayout::GetGeometry(int height, bool thin) {
    Geometry geometry;
    geometry.t = AtLeastOne(height * 0.06);
    geometry.L = AtLeastOne(height * (thin ? 0.35 : 0.37));
    geometry.W = thin ? geometry.t : static_cast<int>(geometry.t * 1.7);
    return geometry;
}

int CQRVSegmentLayout::GetCode(char character) {
    static constexpr int kDigits[] = {0xFC, 0x60, 0xDA, 0xF2, 0x66, 0xB6, 0xBE, 0xE0, 0xFE, 0xF6};
    if (character >= '0' && character <= '9')
        return kDigits[character - '0'];
    return character == '-' ? G : 0;
}

QLine CQRVSegmentLayout::GetSegmentLine(int segment, int x, const Geometry& g) {
    const int t = g.t;
    const int L = g.L;
    switch (segment) {
        case A:
            return QLine(x + 2 * t, t, x + L, t);
        case B:
            return QLine(x + L + t, 2 * t, x + L + t, L + 2 * t);
        case C:
            return QLine(x + L + t, L + 4 * t, x + L + t, 2 * L + 3 * t);
        case D:
            return QLine(x + 2 * t, 2 * L + 4 * t, x + L, 2 * L + 4 * t);
        case E:
            return QLine(x + t, L + 4 * t, x + t, 2 * L + 3 * t);
        case F:
            return QLine(x + t, 2 * t, x + t, L + 2 * t);
        default:
            return QLine(x + 2 * t, L + 3 * t, x + L, L + 3 * t);
    }
}

std::vector<QLine> CQRVSegmentLayout::GetMarkLines(char character, int x, const Geometry& g) {
    const int left = x + 4 * g.t;
    const int right = x + g.L / 2 + 2 * g.t;
    const QLine lower(left, 2 * g.L + g.t, right, 2 * g.L + g.t);
    if (character == '.')
        return {lower};
    if (character == ':')
        return {QLine(left, g.L, right, g.L), lower};
    return {};
}

std::vector<int> CQRVSegmentLayout::GetPositions(const std::string& text, const Geometry& g) {
    std::vector<int> positions;
    int x = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0) {
            if (IsMark(text[i]))
                x += g.L + g.t;
            else if (IsMark(text[i - 1]))
                x += g.L + 1;
            else
                x += g.L + 4 * g.t;
        }
        positions.push_back(x);
    }
    return positions;
}

std::string CQRVSegmentLayout::PadText(const std::string& text, int minimumCount) {
    const int length = static_cast<int>(text.size());
    if (minimumCount <= 0 || length >= minimumCount)
        return text;
    return std::string(static_cast<std::size_t>(std::min(minimumCount - length, kMaximumPadding)), ' ') +
           text;
}

CQRVSegmentCtrl::CQRVSegmentCtrl(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CQRVSegmentCtrl::~CQRVSegmentCtrl() = default;

void CQRVSegmentCtrl::SetText(const std::string& text) {
    QRV_TRY {
        m_text = text;
        update();
    }
    QRV_CATCH("CQRVSegmentCtrl::SetText()")
}

std::string CQRVSegmentCtrl::FormatValue(int value, Format format) {
    const QString text =
        format == Format::TwoPlaces ? QString::asprintf("%2d", value) : QString::asprintf("%.3d", value);
    return text.toStdString();
}

void CQRVSegmentCtrl::SetValue(int value, BOOL replaceFormat, Format format) {
    QRV_TRY {
        if (replaceFormat)
            m_format = format;
        SetText(FormatValue(value, m_format));
    }
    QRV_CATCH("CQRVSegmentCtrl::SetValue()")
}

void CQRVSegmentCtrl::SetOffColor(COLORREF colour) {
    m_offColour = colour;
    update();
}

void CQRVSegmentCtrl::SetColors(COLORREF segment, COLORREF background) {
    m_segmentColour = segment;
    m_backgroundColour = background;
    update();
}

COLORREF CQRVSegmentCtrl::GetOffColor() const {
    if (m_offColour)
        return *m_offColour;
    return RGB(GetRValue(m_segmentColour) / 3, GetGValue(m_segmentColour) / 3,
               GetBValue(m_segmentColour) / 3);
}

void CQRVSegmentCtrl::Paint(QPainter& dc, const QRect& client) {
    dc.fillRect(client, ToQColor(m_backgroundColour));
    if (!m_geometry)
        m_geometry = CQRVSegmentLayout::GetGeometry(client.height(), m_thin);
    const CQRVSegmentLayout::Geometry& g = *m_geometry;
    const std::string text = CQRVSegmentLayout::PadText(m_text, m_minimumCount);
    const std::vector<int> positions = CQRVSegmentLayout::GetPositions(text, g);

    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.translate(client.topLeft());
    const QPen off(ToQColor(GetOffColor()), g.W, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen on(ToQColor(m_segmentColour), g.W, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    auto drawSegments = [&](int code, int x) {
        for (int bit = CQRVSegmentLayout::A; bit >= CQRVSegmentLayout::G; bit >>= 1)
            if (code & bit)
                dc.drawLine(CQRVSegmentLayout::GetSegmentLine(bit, x, g));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char character = text[i];
        const int x = positions[i];
        if (m_drawUnlit && !IsMark(character)) {
            dc.setPen(off);
            drawSegments(CQRVSegmentLayout::kAllSegments, x);
        }
        dc.setPen(on);
        drawSegments(CQRVSegmentLayout::GetCode(character), x);
        for (const QLine& line : CQRVSegmentLayout::GetMarkLines(character, x, g))
            dc.drawLine(line);
    }
    dc.restore();
}

void CQRVSegmentCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CQRVBufferDC buffer(painter, rect());
    Paint(buffer.GetDC(), rect());
}
