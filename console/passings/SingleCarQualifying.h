// CSingleCarQualifying: what the single-car qualifying bar decides, without a window. In a
// single-car qualifying the cars go out one after the other behind a warm-up flag and each drives
// the run's finish laps. From the run's lap rows (looked at from the newest back to the last
// warm-up flag) it finds the car on track, its expected lap time, which passings of other cars
// to delete while it is out, when to give the finish and the next warm-up flag, the cars to choose
// from, and how far the car has come on its lap at a given time.
//
// Threads: any one thread at a time.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/Types.h"

// The facts of one lap row that the bar reads.
struct SQualifyingRow {
    DWORD id = QRV_NO_ID;
    DWORD competitor = QRV_NO_ID;
    // The competitor is one of the run's own (not a placeholder of a lone transponder).
    bool ofRun = false;
    DWORD flags = 0;
    int lap = 0;
    QRVTIME lapTime = 0;
    QRVTIME passingTime = QRVTIME_NONE;
};

// The run's lap rows, oldest first.
class CQualifyingRows {
public:
    virtual ~CQualifyingRows() = default;
    virtual size_t Count() const = 0;
    virtual SQualifyingRow At(size_t index) const = 0;
};

class CSingleCarQualifying {
public:
    static constexpr DWORD kNone = QRV_NO_ID;
    static constexpr QRVTIME kFlagOffset = 10;  // the automatic flags lie 10 µs around the last passing

    static bool IsSingleCarQualifying(WORD runFlags, BYTE runType);
    static bool IsWarmupFlag(DWORD flags);
    static bool IsFlagRow(DWORD flags);
    static int Colour(DWORD flags);

    // The car on track: the competitor of the earliest passing after the last warm-up flag that
    // is neither deleted nor in the pit and lies below the finish laps; kNone without one (and
    // always without finish laps, -1).
    static DWORD CurrentQualifier(const CQualifyingRows& rows, int finishLaps);
    // The truncated average of the qualifier's green laps back to its first other row (another
    // car's passing, or its own under another colour); flag rows are skipped. 0 without laps.
    static QRVTIME AverageLapTime(const CQualifyingRows& rows, DWORD qualifier);
    // The newest passing of the qualifier; -1 without one.
    static int LastPassing(const CQualifyingRows& rows, DWORD qualifier);
    // The newest row was recorded under green.
    static bool IsFinishFlagAllowed(const CQualifyingRows& rows);
    // The run's cars with a passing after the last warm-up flag, newest first, each once.
    static std::vector<DWORD> CarsAfterWarmup(const CQualifyingRows& rows);
    // The passings after the last warm-up flag that change when `chosen` becomes the qualifier:
    // (row index, deleted) for every passing of a car of the run whose deleted bit is wrong.
    static std::vector<std::pair<size_t, bool>> ChooseQualifier(const CQualifyingRows& rows, DWORD chosen);

    static int LapsToGo(int finishLaps, int laps) { return finishLaps - laps > 0 ? finishLaps - laps : 0; }
    // Whether the laps to go give the automatic finish: none left, the warm-up flag not yet
    // given, and at least one lap that counts.
    static bool FinishDue(int lapsToGo, bool warmupInserted, int finishLaps, bool firstPassingCounts);
    // Whether a new passing of another car is deleted while the qualifier is out.
    static bool DeletesOtherCar(const SQualifyingRow& row, DWORD qualifier, bool warmupInserted);
    // The lap progress in percent, at most 100: 0 without an expected lap.
    static double Progress(QRVTIME now, QRVTIME expectedLap, QRVTIME expectedNext);
};
