#include "controls/QRVBufferDC.h"

#include <QtGui/QPagedPaintDevice>
#include <QtGui/QPaintDevice>
#include <QtGui/QPaintEngine>

#include <algorithm>

bool CQRVBufferDC::IsPrinting(const QPainter& painter) {
    // Printers and PDF writers are the paged devices.
    return dynamic_cast<const QPagedPaintDevice*>(painter.device()) != nullptr;
}

QRect CQRVBufferDC::GetClipBox(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    if (!device)
        return QRect();
    QRect box(0, 0, device->width(), device->height());
    // The region a widget's paint event may touch, in device coordinates. A widget that is not at
    // its window's corner paints into the window's backing store, where that region lies offset
    // by the widget's place: it is taken as it is, not cut to the widget's own size.
    if (const QPaintEngine* engine = painter.paintEngine()) {
        const QRegion system = engine->systemClip();
        if (!system.isEmpty())
            box = system.boundingRect();
    }
    bool invertible = false;
    const QTransform toLogical = painter.deviceTransform().inverted(&invertible);
    if (invertible)
        box = toLogical.mapRect(box);
    if (painter.hasClipping())
        box &= painter.clipBoundingRect().toAlignedRect();
    return box;
}

CQRVBufferDC::CQRVBufferDC(QPainter& target, const QRect& rect) : m_target(target) {
    m_buffered = !IsPrinting(target);
    if (!m_buffered)
        return;
    m_rect = rect.isNull() ? GetClipBox(target) : rect.normalized();
    if (m_rect.isEmpty()) {
        // Nothing to show: draw into a painter that goes nowhere.
        m_rect = QRect();
        m_bitmap = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    } else {
        const qreal ratio =
            target.device() ? std::max<qreal>(1.0, target.device()->devicePixelRatioF()) : 1.0;
        m_bitmap = QImage(qRound(m_rect.width() * ratio), qRound(m_rect.height() * ratio),
                          QImage::Format_ARGB32_Premultiplied);
        m_bitmap.setDevicePixelRatio(ratio);
    }
    m_bitmap.fill(Qt::transparent);
    m_painter.begin(&m_bitmap);
    m_painter.setFont(target.font());
    m_painter.setPen(target.pen());
    m_painter.setBrush(target.brush());
    m_painter.setBackground(target.background());
    m_painter.setBackgroundMode(target.backgroundMode());
    m_painter.setRenderHints(target.renderHints());
    m_painter.setLayoutDirection(target.layoutDirection());
    m_painter.translate(-m_rect.topLeft());
}

CQRVBufferDC::~CQRVBufferDC() {
    if (!m_buffered)
        return;
    m_painter.end();
    if (m_rect.isEmpty())
        return;
    m_target.save();
    m_target.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_target.drawImage(m_rect.topLeft(), m_bitmap);
    m_target.restore();
}
