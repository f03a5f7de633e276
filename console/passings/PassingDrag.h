// CPassingDrag: what dragging in the passing list decides, without a window. A flag row or a
// manual passing may be dragged onto another row, never while the list shows the passings of
// chosen competitors only; dropped, it takes the target's time of day plus 1 ms when the target
// is later than the dragged row, else minus 1 ms (so a row dropped onto itself moves 1 ms
// earlier). A target without time of day gives no new time: the drop is refused. While a drag
// holds the pointer above or below the rows, the list scrolls a line every 75 ms.
//
// Also the title of the list's export and print-out: "event - group - run - Passings" (the event path of
// client/EventPath.h as the group).
//
// Threads: any one thread at a time; no state.
#pragma once

#include <optional>
#include <string>

#include "platform/Types.h"

class CPassingDrag {
public:
    CPassingDrag() = delete;

    static constexpr int kScrollPeriodMs = 75;
    static constexpr QRVTIME kShift = 1000;

    static bool MayDrag(bool filtered, int rowKind);
    // The drag picture's resource id (CPassingPictures) of a row that may be dragged; 0 else.
    static DWORD Picture(int rowKind, int flagColour, int flagKind);
    // The dragged row's new time of day.
    static std::optional<QRVTIME> DropTime(QRVTIME target, QRVTIME dragged);
    // -1 one line up, 1 one line down, 0 none: `y` against the rows' top and bottom edges.
    static int AutoScroll(int y, int rowsTop, int rowsBottom);
    static std::string Title(const std::string& group, const std::string& run, const std::string& passings);
};
