/*
 * Works out scroll positions, page sizes and printer rectangles purely from the values passed in;
 * wheel turns go through Scrolled as thumb moves, so they obey the same limits as the bars.
 */
#include "console/print/editor/MainWndGeometry.h"

#include <algorithm>

#include "controls/QRVEdges.h"

int CMainWndGeometry::Scrolled(const SScrollBar& bar, EScroll code, int thumb) {
    int position = bar.position;
    switch (code) {
        case EScroll::kLineUp:
            position -= 1;
            break;
        case EScroll::kLineDown:
            position += 1;
            break;
        case EScroll::kPageUp:
            position -= bar.page;
            break;
        case EScroll::kPageDown:
            position += bar.page;
            break;
        case EScroll::kThumbPosition:
        case EScroll::kThumbTrack:
            position = thumb;
            break;
        case EScroll::kTop:
            position = bar.minimum;
            break;
        case EScroll::kBottom:
            // A page longer than the range goes negative here, 1400 - 1600 = -200, and the clamp
            // below brings it back to 0.
            position = bar.maximum - bar.page;
            break;
        case EScroll::kEnd:
            break;
    }
    // std::clamp requires a low bound not above the high one, hence the inner max.
    return std::clamp(position, bar.minimum, std::max(bar.minimum, bar.maximum));
}

int CMainWndGeometry::WheelScrolled(const SScrollBar& vertical, int delta) {
    return Scrolled(vertical, EScroll::kThumbPosition, vertical.position - delta);
}

int CMainWndGeometry::PageSize(int pixels, double scale) {
    return static_cast<int>(pixels * scale);
}

QRect CMainWndGeometry::ConvertRect(const QRect& layout, const QPoint& paperOffset, double factorX,
                                    double factorY) {
    auto x = [&](int v) { return static_cast<int>((v - paperOffset.x()) * factorX); };
    auto y = [&](int v) { return static_cast<int>((v - paperOffset.y()) * factorY); };
    // Both edges are converted, not the size, so rectangles sharing an edge still meet after
    // truncation: with no offset and factor 1.5, x 10 and width 5 give edges 15 and 22.
    return EdgeRect(x(layout.x()), y(layout.y()), x(layout.x() + layout.width()),
                    y(layout.y() + layout.height()));
}
