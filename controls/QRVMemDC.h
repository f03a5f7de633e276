// CQRVMemDC: the off-screen picture context with which a control builds a picture once and keeps
// it (the look's gradient, a task panel background, a histogram scale). Construct it at the
// picture's size, draw into it like into any painter, then take the picture with ReleaseBitmap.
// It is not the buffered context of CQRVBufferDC, which copies its picture to a target instead.
//
// The picture has the colour format of the reference painter's device when that is an image
// (else 32-bit RGB, the screen's format) and its device pixel ratio, and starts filled with the
// fill colour.
//
// Ownership: the context owns the picture until ReleaseBitmap hands it over; a picture that was
// never released is dropped with the context. The reference need only live for the constructor.
// Threads: any one thread per object.
#pragma once

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "controls/QRVColor.h"

class CQRVMemDC : public QPainter {
public:
    // `reference` may be null.
    CQRVMemDC(int width, int height, const QPainter* reference, COLORREF fill);
    ~CQRVMemDC();

    CQRVMemDC(const CQRVMemDC&) = delete;
    CQRVMemDC& operator=(const CQRVMemDC&) = delete;

    // Ends drawing and hands the picture over; the context holds none afterwards (a second call
    // returns a null image). Draw nothing into the context after this.
    QImage ReleaseBitmap();

private:
    QImage m_bitmap;
};
