// CQRVBufferDC: flicker-free painting. Made on the stack at the start of a paint handler over the
// handler's painter, it gives a painter (GetDC) that draws off screen in the target's
// coordinates, and copies the finished picture to the target in one step when it goes out of
// scope. Controls that repaint often (the header's drag window, the histogram, the form view, the
// seven-segment display) paint through it.
//
// On a printer (or PDF) target nothing is buffered: GetDC is the target itself and everything is
// drawn straight to it.
//
// The buffer covers `rect` (in the target's logical coordinates) or, for a null rectangle, the
// target's clip box: the painter's clip, the paint event's region and the device, in the
// target's coordinates. The off-screen painter starts with the target's font, pen, brush and
// render hints, is translated so that drawing uses the target's coordinates, and keeps no other
// transformation of the target. Pixels the handler leaves unpainted let the target show through.
//
// Ownership: the target (and its device) must outlive this object; it is not owned.
// Threads: the thread that paints.
#pragma once

#include <QtCore/QRect>
#include <QtGui/QImage>
#include <QtGui/QPainter>

class CQRVBufferDC {
public:
    explicit CQRVBufferDC(QPainter& target, const QRect& rect = QRect());
    // Copies the buffered picture to the target (buffered only).
    ~CQRVBufferDC();

    CQRVBufferDC(const CQRVBufferDC&) = delete;
    CQRVBufferDC& operator=(const CQRVBufferDC&) = delete;

    // The painter to draw with: the off-screen one, or the target when nothing is buffered.
    QPainter& GetDC() { return m_buffered ? m_painter : m_target; }
    QPainter* operator->() { return &GetDC(); }

    bool IsBuffered() const { return m_buffered; }
    // The buffered area in the target's logical coordinates (empty when not buffered).
    const QRect& GetRect() const { return m_rect; }

    // The clip box of a painter: its clip, its paint event's region and its device, in its
    // logical coordinates.
    static QRect GetClipBox(const QPainter& painter);
    // True for painters that draw to a printer or a PDF file.
    static bool IsPrinting(const QPainter& painter);

private:
    QPainter& m_target;
    bool m_buffered = false;
    QRect m_rect;
    QImage m_bitmap;
    QPainter m_painter;
};
