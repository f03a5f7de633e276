// Rectangles given by their edges, as the system's drawing code thinks of them: left and top
// inside, right and bottom just outside. The menus and the task panel draw with these.
//
// Threads: the thread that owns the painter.
#pragma once

#include <QtCore/QRect>
#include <QtGui/QPainter>

#include "controls/QRVColor.h"

inline QRect EdgeRect(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

// Fills (left, top, right, bottom); nothing when it is empty.
inline void FillEdges(QPainter& painter, int left, int top, int right, int bottom, COLORREF colour) {
    if (right > left && bottom > top)
        painter.fillRect(EdgeRect(left, top, right, bottom), ToQColor(colour));
}

// A one-pixel frame just inside the rectangle: top and left in one colour, bottom and right in
// another (raised: light over dark; sunken: the other way round).
inline void FrameEdges(QPainter& painter, int left, int top, int right, int bottom, COLORREF topLeft,
                       COLORREF bottomRight) {
    if (right - left < 1 || bottom - top < 1)
        return;
    FillEdges(painter, left, top, right - 1, top + 1, topLeft);
    FillEdges(painter, left, top, left + 1, bottom - 1, topLeft);
    FillEdges(painter, right - 1, top, right, bottom, bottomRight);
    FillEdges(painter, left, bottom - 1, right, bottom, bottomRight);
}
