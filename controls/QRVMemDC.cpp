#include "controls/QRVMemDC.h"

#include <algorithm>

namespace {

// The format a picture made for `reference` takes: an image's own (when a painter can draw into
// it), else the screen's.
QImage::Format FormatFor(const QPainter* reference) {
    if (reference && reference->device() && reference->device()->devType() == QInternal::Image) {
        QImage::Format format = static_cast<const QImage*>(reference->device())->format();
        switch (format) {
            case QImage::Format_RGB32:
            case QImage::Format_ARGB32:
            case QImage::Format_ARGB32_Premultiplied:
            case QImage::Format_RGB888:
            case QImage::Format_RGB16:
                return format;
            default:
                break;
        }
    }
    return QImage::Format_RGB32;
}

}  // namespace

CQRVMemDC::CQRVMemDC(int width, int height, const QPainter* reference, COLORREF fill) {
    qreal ratio = 1.0;
    if (reference && reference->device())
        ratio = std::max<qreal>(1.0, reference->device()->devicePixelRatioF());
    m_bitmap =
        QImage(std::max(0, qRound(width * ratio)), std::max(0, qRound(height * ratio)), FormatFor(reference));
    if (m_bitmap.isNull())
        return;
    m_bitmap.setDevicePixelRatio(ratio);
    m_bitmap.fill(ToQColor(fill));
    begin(&m_bitmap);
}

CQRVMemDC::~CQRVMemDC() {
    if (isActive())
        end();
}

QImage CQRVMemDC::ReleaseBitmap() {
    if (isActive())
        end();
    QImage bitmap = std::move(m_bitmap);
    m_bitmap = QImage();
    return bitmap;
}
