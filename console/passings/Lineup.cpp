/*
 * Turns the lineup parameters into setting bits and works out from them which lap to propose after
 * a flag and which lap rows the correction concerns. Settings feeds UsesOvalFunctions and Propose,
 * while RowsBackToLap and LeaderArrival search the rows for the two methods. Nothing is stored
 * between calls and no row is changed; the results are proposals and row indexes for the caller to
 * act on.
 */
#include "console/passings/Lineup.h"

#include <algorithm>

#include "datamodel/BaseRun.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/RunFlags.h"

namespace {

constexpr int kGreen = 1;
constexpr int kYellow = 2;
constexpr int kYellowNoCount = 3;
constexpr int kRed = 4;

// Settings(2, QRVTIME_NONE) gives kRaceUpToYellow | kTrackOrder, 0x0A. A value such as 3 gives 0
// for its half, and UsesOvalFunctions then returns false.
DWORD Pair(INT64 value, DWORD first, DWORD second) {
    if (value == QRVTIME_NONE || value == -1 || value == 1)
        return first;
    return value == 2 ? second : 0;
}

}  // namespace

DWORD CLineup::Settings(INT64 method, INT64 scheme) {
    return Pair(method, kBackToLastCompletedLap, kRaceUpToYellow) | Pair(scheme, kTrackOrder, kRaceResults);
}

bool CLineup::UsesOvalFunctions(BYTE runType, WORD runFlags, DWORD settings) {
    return runType == kRunTypeRace && (settings & kMethods) != 0 && (settings & kSchemes) != 0 &&
           (runFlags & kRunFlagRunning) != 0;
}

// The three-bit flag state is read from passings as well as flag rows, so a colour alone doesn't
// make a row a flag; IsYellowOrRedFlag tests IsFlagRow too.
int CLineup::Colour(DWORD flags) {
    return static_cast<int>((flags >> SLapRowWire::kFlagStateShift) & 7);
}

bool CLineup::IsFlagRow(DWORD flags) {
    return static_cast<int>((flags >> SLapRowWire::kKindShift) & 7) == SLapRowWire::kRowFlag;
}

bool CLineup::IsYellowOrRedFlag(DWORD flags) {
    const int colour = Colour(flags);
    return IsFlagRow(flags) && ((flags >> SLapRowWire::kFlagKindShift) & 7) == 0 &&
           (colour == kYellow || colour == kYellowNoCount || colour == kRed);
}

// The method kBackToLastCompletedLap wins if both bits are set. For lead lap 12 it proposes lap 11
// within 10 to 12. Racing up to a yellow proposes 13 within 10 to 14, and under the other colours
// a fixed 12. With neither method only the flag's name is filled in.
CLineup::Proposal CLineup::Propose(DWORD settings, int colour, int leadLap) {
    Proposal proposal;
    proposal.flagName = colour == kYellow          ? "lgLabel_Yellow_Flag"
                        : colour == kYellowNoCount ? "lgLabel_YellowNC_Flag"
                                                   : "lgLabel_Red_Flag";
    if ((settings & kBackToLastCompletedLap) != 0) {
        proposal.hasLap = true;
        proposal.lap = leadLap > 0 ? leadLap - 1 : 0;
        proposal.sentence = colour == kYellow ? "lgLabel_Make_Lineup_For_Lap" : "lgLabel_Back_to_Lap";
        proposal.sentenceLap = leadLap;
        proposal.spinLow = leadLap - 2;
        proposal.spinHigh = leadLap;
    } else if ((settings & kRaceUpToYellow) != 0 && colour == kYellow) {
        proposal.hasLap = true;
        proposal.lap = leadLap + 1;
        proposal.sentence = "lgLabel_Race_to_Lap";
        proposal.sentenceLap = leadLap + 1;
        proposal.spinLow = leadLap - 2;
        proposal.spinHigh = leadLap + 2;
        proposal.raceTo = true;
    } else if ((settings & kRaceUpToYellow) != 0) {
        proposal.hasLap = true;
        proposal.lap = leadLap;
        proposal.lapEditable = false;
        proposal.sentence = "lgLabel_Wait_For_Leader";
        proposal.sentenceLap = leadLap;
        proposal.spinLow = leadLap - 2;
        proposal.spinHigh = leadLap + 1;
    }
    return proposal;
}

// With the newest row in lead lap 5 it proposes lap 4 within 0 to 6; without rows, lap 0 within 0
// to 2.
CLineup::Proposal CLineup::ProposeManual(int newestLeadLap, bool hasRows) {
    Proposal proposal;
    proposal.hasLap = true;
    const int lap = hasRows ? newestLeadLap - 1 : 0;
    proposal.lap = std::max(lap, 0);
    proposal.sentence = "lgLabel_Make_Lineup_For_Lap";
    proposal.spinLow = 0;
    proposal.spinHigh = lap + 2;
    return proposal;
}

std::vector<size_t> CLineup::RowsBackToLap(const std::vector<SLineupRow>& rows, size_t flagRow,
                                           int targetLap) {
    std::vector<size_t> marked;
    if (flagRow >= rows.size())
        return marked;
    const auto target = static_cast<WORD>(targetLap);
    // Testing before decrementing lets the unsigned index reach 0 without wrapping. With lead laps
    // 4, 5, 5, the flag at index 2 and target 4, only index 1 is marked.
    for (size_t i = flagRow + 1; i-- > 0;) {
        // Both sides are compared as 16-bit values: a target of -1 becomes 65535, so the loop
        // stops at once and marks nothing.
        if (static_cast<WORD>(rows[i].leadLap) <= target)
            break;
        if (!IsFlagRow(rows[i].flags))
            marked.push_back(i);
    }
    return marked;
}

int CLineup::LeaderArrival(const std::vector<SLineupRow>& rows, int flagLeadLap) {
    std::vector<DWORD> underGreen;
    size_t first = rows.size();
    // Walks back only through the unbroken block of the flag's lead lap at the end of the rows. If
    // the newest row is in another lap, `first` stays at the end and the result is -1.
    for (size_t i = rows.size(); i-- > 0 && rows[i].leadLap == flagLeadLap;) {
        first = i;
        if (Colour(rows[i].flags) == kGreen && rows[i].competitor != QRV_NO_ID)
            underGreen.push_back(rows[i].competitor);
    }
    for (size_t i = first; i < rows.size() && rows[i].leadLap == flagLeadLap; ++i) {
        const int colour = Colour(rows[i].flags);
        // Takes the earliest row under a not-counting or red flag whose competitor is among those
        // seen under green; a counting yellow doesn't match.
        if ((colour == kYellowNoCount || colour == kRed) &&
            std::find(underGreen.begin(), underGreen.end(), rows[i].competitor) != underGreen.end())
            return static_cast<int>(i);
    }
    return -1;
}
