// CPassingCounter: what the passing counter counts, without a window: every transponder passing
// and every manual passing that reaches the lap rows of the run being timed adds one (photocell
// passings and flag rows do not; a row that arrives deleted or invalid counts like any other),
// from 0 to 99 and round to 0 again. Loading all rows anew does not recount.
//
// Threads: any one thread at a time.
#pragma once

#include <string>

#include "platform/Types.h"

class CPassingCounter {
public:
    static constexpr int kWrap = 100;

    // Whether a lap row of this flags word counts.
    static bool Counts(DWORD flags);
    // Counts the row when it counts; true when it did.
    bool Add(DWORD flags);
    void Reset() { m_count = 0; }
    int GetCount() const { return m_count; }
    // The display's text: "%2d".
    std::string GetText() const;

private:
    int m_count = 0;
};
