// CQRVImageList: a list of small pictures of one size (16 × 16 for menus and task panels), each
// with its transparency, addressed by index. Menus take command pictures from one, task panels
// take the pictures of their items from one, and context menus build one from a picture strip.
//
// Pictures are kept as 32-bit ARGB (not premultiplied). A strip added with a mask colour loses
// every pixel of that exact colour (it becomes fully transparent); a strip that carries an alpha
// channel keeps it. A strip is cut into pictures from the left, one picture width each; a last
// piece narrower than a picture is dropped.
//
// Ownership: the list owns its pictures; users that keep a list (a menu item, a task group) hold a
// plain pointer and the owner keeps the list alive as long as they draw. Threads: the
// user-interface thread (any one thread per object).
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QSize>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

#include <vector>

#include "controls/QRVColor.h"

class QPainter;

class CQRVImageList {
public:
    // No mask colour: a strip's own alpha decides (opaque without one).
    static constexpr COLORREF kNoMask = CLR_SYSTEM;

    explicit CQRVImageList(int width = 16, int height = 16);

    QSize GetImageSize() const { return QSize(m_width, m_height); }
    int GetImageCount() const { return static_cast<int>(m_images.size()); }

    // Appends the pictures of `strip`; returns the index of the first one, or -1 when the strip is
    // null or narrower or lower than one picture (nothing added).
    int Add(const QImage& strip, COLORREF mask = kNoMask);
    // Replaces picture `index` by the top-left picture of `picture`; false when out of range.
    bool Replace(int index, const QImage& picture, COLORREF mask = kNoMask);
    void RemoveAll() {
        m_images.clear();
        m_pixmaps.clear();
    }

    // A copy of picture `index` (ARGB32); a null image when out of range.
    QImage GetImage(int index) const;
    // Picture `index` as a pixmap, made once and then shared; a null pixmap when out of range.
    // Item views take a pixmap as it is, where an image would be converted for every cell they
    // paint, and each converted copy would fill the pixmap cache with an entry of its own.
    // The user-interface thread only.
    QPixmap GetPixmap(int index) const;

    // Draws picture `index` at `at` in its own size. `blend50` mixes each pixel half with
    // `blendColour` (the look of a hovered or disabled link). False when out of range.
    bool Draw(QPainter& painter, int index, QPoint at, bool blend50 = false,
              COLORREF blendColour = CLR_SYSTEM) const;

private:
    QImage Cut(const QImage& strip, int x, COLORREF mask) const;

    int m_width;
    int m_height;
    std::vector<QImage> m_images;
    // Made by GetPixmap as asked; an entry is null until then.
    mutable std::vector<QPixmap> m_pixmaps;
};
