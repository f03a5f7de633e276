// What the run information bar shows, decided without a window: from the first row of the run's
// "lgView_RunInfo" view (best lap and who drove it, elapsed time, time and laps to go) and the run's
// flags, the four texts of the bar; from the title of the results view's group 0 (the competitors
// outside the qualification), the caption of its third line.
//
//   line 1   "Best: 1:02.345 By Smith"; empty without a best lap
//   display  the elapsed time as h:mm:ss; "0:00:00" for an active run without one; else empty
//   line 2   "Time To Go: 4:30" while time is left, else "Laps To Go: 3", else empty
//   notice   "Staggered Start" for a run with a staggered start
//   line 3   the group title when it holds "(" (the qualification rule's text), else empty
// Names go into the texts as they are, never as a format.
//
// Threads: any; no state.
#pragma once

#include <string>

#include "platform/Types.h"

class CRMView;

struct SRunInfoValues {
    QRVTIME best = QRVTIME_NONE;
    std::string bestBy;
    QRVTIME elapsed = QRVTIME_NONE;
    QRVTIME timeToGo = QRVTIME_NONE;
    // -1: none.
    int lapsToGo = -1;
};

struct SRunInfoTexts {
    std::string best;
    std::string display;
    std::string toGo;
    std::string notice;
    bool operator==(const SRunInfoTexts&) const = default;
};

// The run-information view's columns, -1 where it has none.
struct SRunInfoColumns {
    int best = -1;
    int bestBy = -1;
    int elapsed = -1;
    int lapsToGo = -1;
    int timeToGo = -1;

    static SRunInfoColumns Find(const CRMView* view);
};

class CRunInfoTexts {
public:
    // The bar's display without a run.
    static std::string NoTime();
    // The values of the view's first row; false when it has none. The bar's view is a shared
    // one, which is never filtered. A missing column leaves its value unset.
    static bool Read(const CRMView& view, const SRunInfoColumns& columns, SRunInfoValues& values);
    static SRunInfoTexts Make(const SRunInfoValues& values, WORD runFlags);
    static std::string GroupCaption(const std::string& groupTitle);
};
