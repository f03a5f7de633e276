// Rectangles of the result charts, given by their edges as the charts' layouts compute them: left
// and top inside, right and bottom just outside. Layout, scrolling and hit tests work on these
// without a display; only drawing turns them into Qt rectangles.
#pragma once

#include <QtCore/QRect>

#include "platform/Types.h"

struct SChartRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // Left and top inclusive, right and bottom exclusive.
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    // True when the two share at least one pixel.
    bool Intersects(const SChartRect& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    SChartRect Moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    static SChartRect FromQRect(const QRect& rect) {
        return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    }
    bool operator==(const SChartRect& other) const = default;
};

// A scroll bar as the charts drive it: the range 0-4000 set at creation, the page and the thumb
// position that the charts compute, and whether it is shown.
struct SChartScrollBar {
    static constexpr int kRange = 4000;
    int minimum = 0;
    int maximum = kRange;
    int page = 0;
    int position = 0;
    bool visible = false;
    bool operator==(const SChartScrollBar& other) const = default;
};

// The scroll-bar requests (the codes of the system's scroll messages).
enum class EScrollCode {
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    ThumbPosition,
    ThumbTrack,
    Top,
    Bottom,
    EndScroll
};

// The new thumb position of a scroll request: line ±1, page ± page, thumb position and track the
// given position, top 1 (not the minimum), bottom maximum - page, anything else unchanged;
// clamped to minimum..maximum.
inline int ScrollThumbFor(const SChartScrollBar& bar, EScrollCode code, int trackPosition) {
    int position = bar.position;
    switch (code) {
        case EScrollCode::LineUp:
            position -= 1;
            break;
        case EScrollCode::LineDown:
            position += 1;
            break;
        case EScrollCode::PageUp:
            position -= bar.page;
            break;
        case EScrollCode::PageDown:
            position += bar.page;
            break;
        case EScrollCode::ThumbPosition:
        case EScrollCode::ThumbTrack:
            position = trackPosition;
            break;
        case EScrollCode::Top:
            position = 1;
            break;
        case EScrollCode::Bottom:
            position = bar.maximum - bar.page;
            break;
        case EScrollCode::EndScroll:
            break;
    }
    if (position < bar.minimum)
        position = bar.minimum;
    if (position > bar.maximum)
        position = bar.maximum;
    return position;
}

// What a chart's mouse handling asks of its window: the cursor to show, a repaint, taking or
// releasing the mouse, and the box clicked with the left or the right button (0xFFFFFFFF: none).
enum class EChartCursor { Normal, Dragging, OverBox, Pressing };
struct SChartMouse {
    EChartCursor cursor = EChartCursor::Normal;
    bool repaint = false;
    bool capture = false;
    bool release = false;
    DWORD clicked = 0xFFFFFFFF;
    DWORD rightClicked = 0xFFFFFFFF;
};
