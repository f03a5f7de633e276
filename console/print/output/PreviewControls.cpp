/*
 * Steps the preview's zoom within its limits and works out from page, zoom and edit state which
 * buttons are enabled, keeping nothing between calls.
 */
#include "console/print/output/PreviewControls.h"

#include <algorithm>

namespace PreviewControls {

double ZoomIn(double zoom) {
    return std::max(kZoomMin, zoom - kZoomStep);
}

double ZoomOut(double zoom) {
    return std::min(kZoomMax, zoom + kZoomStep);
}

// The steps are sums of quarters, which doubles hold exactly.
bool CanZoomIn(double zoom) {
    return zoom != kZoomMin;
}

bool CanZoomOut(double zoom) {
    return zoom != kZoomMax;
}

SButtons Buttons(bool firstPage, bool lastPage, double zoom, bool editing) {
    SButtons buttons;
    buttons.first = buttons.previous = !firstPage;
    buttons.next = buttons.last = !lastPage;
    buttons.zoomIn = !editing && CanZoomIn(zoom);
    buttons.zoomOut = !editing && CanZoomOut(zoom);
    buttons.tools = editing;
    return buttons;
}

}  // namespace PreviewControls
