// What the template editor window decides about its scroll bars, its scale and the printer's
// pixels, without a display: the positions that scrolling and the wheel give, the scroll bars'
// page sizes at a scale, and the conversion of a layout rectangle to printer pixels.
//
// Layout units: 82 to the inch; the scale is layout units per window pixel (1.0 shows a unit as a
// pixel, 0.5 doubles the page, 2.0 halves it). Both scroll bars run from 0 to 1400 units.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>

class CMainWndGeometry {
public:
    static constexpr int kScrollMaximum = 1400;
    static constexpr double kMinimumScale = 0.5;
    static constexpr double kMaximumScale = 2.0;
    static constexpr double kScaleStep = 0.25;
    // The platform's wheel delta for one notch; a notch scrolls as many layout units.
    static constexpr int kWheelNotch = 120;

    enum class EScroll {
        kLineUp,
        kLineDown,
        kPageUp,
        kPageDown,
        kThumbPosition,
        kThumbTrack,
        kTop,
        kBottom,
        kEnd
    };

    struct SScrollBar {
        int minimum = 0;
        int maximum = kScrollMaximum;
        int page = 0;
        int position = 0;
    };

    // The position after a scroll-bar action (`thumb` for the two thumb actions), kept within
    // the bar's minimum and maximum; the bottom end is the maximum less a page.
    static int Scrolled(const SScrollBar& bar, EScroll code, int thumb = 0);
    // The vertical position after a wheel turn of `delta` (positive: away from the user, up).
    static int WheelScrolled(const SScrollBar& vertical, int delta);
    // A scroll bar's page size: the window's pixels times the scale, truncated.
    static int PageSize(int pixels, double scale);
    // A layout rectangle (edges) in printer pixels: the paper's offset taken off, then each edge
    // times its factor, truncated toward zero.
    static QRect ConvertRect(const QRect& layout, const QPoint& paperOffset, double factorX, double factorY);
};
