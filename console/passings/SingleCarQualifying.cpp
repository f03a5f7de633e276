/*
 * Derives the state of a single-car qualifying from the lap rows alone: nothing is stored between
 * calls, so each answer follows the rows as they stand. Most walks start at the newest row and
 * stop at the last warm-up flag, which separates the present car from the ones before it. The
 * functions change no row themselves; they return a decision or a list of changes that the caller
 * applies.
 */
#include "console/passings/SingleCarQualifying.h"

#include <algorithm>

#include "datamodel/BaseRun.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/RunFlags.h"

namespace {

constexpr int kGreen = 1;

bool IsDeleted(DWORD flags) {
    return (flags & SLapRowWire::kDeleted) != 0;
}

}  // namespace

bool CSingleCarQualifying::IsSingleCarQualifying(WORD runFlags, BYTE runType) {
    return (runFlags & kRunFlagSingleCarQualifying) != 0 && runType == kRunTypeQualifying;
}

bool CSingleCarQualifying::IsFlagRow(DWORD flags) {
    return static_cast<int>((flags >> SLapRowWire::kKindShift) & 7) == SLapRowWire::kRowFlag;
}

int CSingleCarQualifying::Colour(DWORD flags) {
    return static_cast<int>((flags >> SLapRowWire::kFlagStateShift) & 7);
}

// Finish and stop flags share colour 0 with the warm-up flag, so the flag kind has to be 0 as
// well.
bool CSingleCarQualifying::IsWarmupFlag(DWORD flags) {
    return IsFlagRow(flags) && Colour(flags) == 0 && ((flags >> SLapRowWire::kFlagKindShift) & 7) == 0;
}

DWORD CSingleCarQualifying::CurrentQualifier(const CQualifyingRows& rows, int finishLaps) {
    DWORD qualifier = kNone;
    // The index is tested before it is decremented, so an unsigned index ends at 0 and an empty
    // list is never read.
    for (size_t i = rows.Count(); i-- > 0;) {
        const SQualifyingRow row = rows.At(i);
        if (IsWarmupFlag(row.flags))
            break;
        // A later match overwrites an earlier one, so the walk ends with the oldest passing: with
        // A, A, B after the flag, B is found first and A is returned.
        if (row.competitor != kNone && !IsDeleted(row.flags) && (row.flags & SLapRowWire::kInPit) == 0 &&
            row.lap < finishLaps)
            qualifier = row.competitor;
    }
    return qualifier;
}

QRVTIME CSingleCarQualifying::AverageLapTime(const CQualifyingRows& rows, DWORD qualifier) {
    QRVTIME sum = 0;
    QRVTIME count = 0;
    for (size_t i = rows.Count(); i-- > 0;) {
        const SQualifyingRow row = rows.At(i);
        if (IsFlagRow(row.flags))
            continue;
        // Laps from before another car's passing belong to an earlier stint and must not enter the
        // average.
        if (row.competitor != qualifier || Colour(row.flags) != kGreen)
            break;
        sum += row.lapTime;
        ++count;
    }
    // Laps of 60000000 and 61000001 give 121000001 / 2 = 60500000.
    return count > 0 && sum > 0 ? sum / count : 0;
}

int CSingleCarQualifying::LastPassing(const CQualifyingRows& rows, DWORD qualifier) {
    for (size_t i = rows.Count(); i-- > 0;)
        if (rows.At(i).competitor == qualifier)
            return static_cast<int>(i);
    return -1;
}

bool CSingleCarQualifying::IsFinishFlagAllowed(const CQualifyingRows& rows) {
    // The count is tested first because Count() - 1 would wrap around on an empty list.
    return rows.Count() > 0 && Colour(rows.At(rows.Count() - 1).flags) == kGreen;
}

std::vector<DWORD> CSingleCarQualifying::CarsAfterWarmup(const CQualifyingRows& rows) {
    std::vector<DWORD> cars;
    for (size_t i = rows.Count(); i-- > 0;) {
        const SQualifyingRow row = rows.At(i);
        if (IsWarmupFlag(row.flags))
            break;
        // Deleted passings count too, so a car whose passings were all deleted can still be
        // chosen.
        if (row.ofRun && std::find(cars.begin(), cars.end(), row.competitor) == cars.end())
            cars.push_back(row.competitor);
    }
    return cars;
}

std::vector<std::pair<size_t, bool>> CSingleCarQualifying::ChooseQualifier(const CQualifyingRows& rows,
                                                                           DWORD chosen) {
    std::vector<std::pair<size_t, bool>> changes;
    for (size_t i = rows.Count(); i-- > 0;) {
        const SQualifyingRow row = rows.At(i);
        if (IsWarmupFlag(row.flags))
            break;
        if (!row.ofRun)
            continue;
        // Passings of the chosen car are to be restored and those of the run's other cars deleted;
        // a row that already has the right state is left out, so nothing is sent for it.
        const bool deleted = row.competitor != chosen;
        if (deleted != IsDeleted(row.flags))
            changes.emplace_back(i, deleted);
    }
    return changes;
}

bool CSingleCarQualifying::FinishDue(int lapsToGo, bool warmupInserted, int finishLaps,
                                     bool firstPassingCounts) {
    // A run without finish laps (-1) also shows 0 laps to go, and the last condition keeps it from
    // finishing. With the first passing counted, 2 finish laps leave 1 and qualify, while 1 leaves
    // 0 and does not.
    return lapsToGo == 0 && !warmupInserted && finishLaps - (firstPassingCounts ? 1 : 0) >= 1;
}

bool CSingleCarQualifying::DeletesOtherCar(const SQualifyingRow& row, DWORD qualifier, bool warmupInserted) {
    return qualifier != kNone && row.competitor != qualifier && row.competitor != kNone && !warmupInserted &&
           !IsFlagRow(row.flags);
}

double CSingleCarQualifying::Progress(QRVTIME now, QRVTIME expectedLap, QRVTIME expectedNext) {
    if (expectedLap <= 0 || expectedLap == QRVTIME_NONE || expectedNext == QRVTIME_NONE)
        return 0.0;
    // With a lap of 60 s expected to end at 1000 s, the time 970 s gives 970 + 60 - 1000 = 30 s,
    // which is 50 percent.
    const QRVTIME sinceLast = now + expectedLap - expectedNext;
    const double percentage = static_cast<double>(sinceLast) * 100.0 / static_cast<double>(expectedLap);
    return std::clamp(percentage, 0.0, 100.0);
}
