/*
 * Stores equal-sized pictures cut from strips and hands them out by index as images, pixmaps or
 * direct drawing. Every stored picture passes through Cut, so all are ARGB32 of one size, which
 * the pixel loops rely on. Pixmaps are made on first request and cached beside the images.
 */
#include "controls/QRVImageList.h"

#include <QtGui/QPainter>

// A width of 0 would keep the loop in Add from ever advancing.
CQRVImageList::CQRVImageList(int width, int height)
    : m_width(std::max(1, width)), m_height(std::max(1, height)) {}

QImage CQRVImageList::Cut(const QImage& strip, int x, COLORREF mask) const {
    QImage picture = strip.copy(x, 0, m_width, m_height).convertToFormat(QImage::Format_ARGB32);
    if (mask != kNoMask) {
        const QRgb key = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int i = 0; i < picture.width(); ++i) {
                // Compared without alpha, so the key colour matches at any opacity; a match
                // becomes fully transparent.
                if ((line[i] & 0x00FFFFFFu) == (key & 0x00FFFFFFu))
                    line[i] = 0;
            }
        }
    }
    return picture;
}

int CQRVImageList::Add(const QImage& strip, COLORREF mask) {
    if (strip.isNull() || strip.width() < m_width || strip.height() < m_height)
        return -1;
    const int first = GetImageCount();
    // A strip 50 wide cut at width 16 gives three pictures, at x = 0, 16 and 32; the 2 columns
    // left over are dropped.
    for (int x = 0; x + m_width <= strip.width(); x += m_width)
        m_images.push_back(Cut(strip, x, mask));
    return first;
}

bool CQRVImageList::Replace(int index, const QImage& picture, COLORREF mask) {
    if (index < 0 || index >= GetImageCount() || picture.isNull())
        return false;
    m_images[static_cast<std::size_t>(index)] = Cut(picture, 0, mask);
    // The cache may be shorter than the image list; a null entry makes GetPixmap convert the new
    // picture.
    if (static_cast<std::size_t>(index) < m_pixmaps.size())
        m_pixmaps[static_cast<std::size_t>(index)] = QPixmap();
    return true;
}

QImage CQRVImageList::GetImage(int index) const {
    if (index < 0 || index >= GetImageCount())
        return QImage();
    return m_images[static_cast<std::size_t>(index)];
}

QPixmap CQRVImageList::GetPixmap(int index) const {
    if (index < 0 || index >= GetImageCount())
        return QPixmap();
    if (m_pixmaps.size() < m_images.size())
        m_pixmaps.resize(m_images.size());
    QPixmap& pixmap = m_pixmaps[static_cast<std::size_t>(index)];
    if (pixmap.isNull())
        pixmap = QPixmap::fromImage(m_images[static_cast<std::size_t>(index)]);
    return pixmap;
}

bool CQRVImageList::Draw(QPainter& painter, int index, QPoint at, bool blend50, COLORREF blendColour) const {
    if (index < 0 || index >= GetImageCount())
        return false;
    const QImage& picture = m_images[static_cast<std::size_t>(index)];
    if (!blend50) {
        painter.drawImage(at, picture);
        return true;
    }
    const QColor with =
        blendColour == CLR_SYSTEM ? ToQColor(GetSysColor(QPalette::Highlight)) : ToQColor(blendColour);
    QImage blended = picture;
    for (int y = 0; y < blended.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(blended.scanLine(y));
        for (int x = 0; x < blended.width(); ++x) {
            const QRgb p = line[x];
            // Averages each channel with the blend colour, 200 and 100 giving 150; alpha is kept,
            // so transparent pixels stay transparent.
            line[x] = qRgba((qRed(p) + with.red()) / 2, (qGreen(p) + with.green()) / 2,
                            (qBlue(p) + with.blue()) / 2, qAlpha(p));
        }
    }
    painter.drawImage(at, blended);
    return true;
}
