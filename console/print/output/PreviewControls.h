// PreviewControls: what the print preview's buttons do, kept apart from its window: the zoom steps
// (layout units per window pixel, 0.5 for the largest picture to 2.0 for the smallest, in steps of
// 0.25), which zoom and page buttons are enabled, and when the tools may be used.
//
// Threads: plain functions on values.
#pragma once

namespace PreviewControls {

constexpr double kZoomMin = 0.5;
constexpr double kZoomMax = 2.0;
constexpr double kZoomStep = 0.25;
// Entering or leaving the edit mode shows the page at this zoom.
constexpr double kEditZoom = 1.0;

double ZoomIn(double zoom);
double ZoomOut(double zoom);
bool CanZoomIn(double zoom);
bool CanZoomOut(double zoom);

struct SButtons {
    bool first = false;
    bool previous = false;
    bool next = false;
    bool last = false;
    bool zoomIn = true;
    bool zoomOut = true;
    // The selection, line, text and picture tools.
    bool tools = false;
};
// The buttons for the page shown, the zoom and the edit mode: the zoom buttons are off while
// editing, the tools only then.
SButtons Buttons(bool firstPage, bool lastPage, double zoom, bool editing);

}  // namespace PreviewControls
