/*
 * Decides from the kind bits of a row's flags word whether the row counts, and keeps the running
 * number for the two-place display.
 */
#include "console/passings/PassingCounter.h"

#include <cstdio>

#include "datamodel/LapRowWire.h"

bool CPassingCounter::Counts(DWORD flags) {
    const int kind = static_cast<int>((flags >> SLapRowWire::kKindShift) & 7);
    return kind == SLapRowWire::kRowTransponder || kind == SLapRowWire::kRowManual;
}

bool CPassingCounter::Add(DWORD flags) {
    if (!Counts(flags))
        return false;
    // After 99 comes (99 + 1) % 100 = 0.
    m_count = (m_count + 1) % kWrap;
    return true;
}

std::string CPassingCounter::GetText() const {
    char text[16];
    std::snprintf(text, sizeof(text), "%2d", m_count);
    return text;
}
