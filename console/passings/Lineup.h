// CLineup: what the lineup after a caution decides, without a window. In an oval race a yellow,
// not-counting yellow or red flag freezes the order; the lineup is the restart order of a chosen
// lap. The method corrects the lap rows first: back to the last completed lap (under a
// not-counting flag the passings of the interrupted lap are deleted) or race up to the yellow
// (under a not-counting flag the flag moves to just before the leader's next crossing; under a
// counting yellow the lineup waits until the lead lap has gone past the chosen lap). The scheme
// says where the order comes from: the current track order or the race results of that lap.
//
// Threads: any one thread at a time.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/Types.h"

// The facts of one lap row that the lineup reads.
struct SLineupRow {
    DWORD flags = 0;
    DWORD competitor = QRV_NO_ID;
    int leadLap = 0;
    QRVTIME time = QRVTIME_NONE;
};

class CLineup {
public:
    // The method and scheme of the default run.
    static constexpr DWORD kBackToLastCompletedLap = 0x01;
    static constexpr DWORD kRaceUpToYellow = 0x02;
    static constexpr DWORD kTrackOrder = 0x08;
    static constexpr DWORD kRaceResults = 0x10;
    static constexpr DWORD kMethods = kBackToLastCompletedLap | kRaceUpToYellow;
    static constexpr DWORD kSchemes = kTrackOrder | kRaceResults;
    // The flag moved by race up to the yellow lies this much before the leader's crossing.
    static constexpr QRVTIME kBeforeLeader = 10;

    // From the parameters "Lineup Method" and "Lineup Scheme" (absent: QRVTIME_NONE); an absent
    // parameter and -1 count as 1, any value but 1 and 2 sets nothing.
    static DWORD Settings(INT64 method, INT64 scheme);
    // The run is a race being timed and the settings hold a method and a scheme.
    static bool UsesOvalFunctions(BYTE runType, WORD runFlags, DWORD settings);
    // A colour flag row of yellow, not-counting yellow or red.
    static bool IsYellowOrRedFlag(DWORD flags);
    static int Colour(DWORD flags);
    static bool IsFlagRow(DWORD flags);

    // What the dialog proposes after a flag of `colour` in lead lap `leadLap`.
    struct Proposal {
        bool hasLap = false;
        int lap = 0;
        std::string flagName;  // language key of the flag
        std::string sentence;  // language key of the proposal; empty: the sentence stays
        int sentenceLap = 0;   // the lap the sentence names
        int spinLow = 0;
        int spinHigh = 0;
        bool lapEditable = true;
        bool raceTo = false;  // the target lap is the proposal less 1
    };
    static Proposal Propose(DWORD settings, int colour, int leadLap);
    // Without a flag: the lap before the newest row's lead lap (0 without rows, never negative).
    static Proposal ProposeManual(int newestLeadLap, bool hasRows);

    // Back to the last completed lap under a not-counting flag: the rows from the flag row back to
    // the first row at or below the target lap that get deleted (flag rows stay), newest first.
    static std::vector<size_t> RowsBackToLap(const std::vector<SLineupRow>& rows, size_t flagRow,
                                             int targetLap);
    // Race up to the yellow under a not-counting flag: the row where the leader, the first car
    // that crossed the line under green in the flag's lead lap, crosses it again under the flag;
    // -1 while it has not.
    static int LeaderArrival(const std::vector<SLineupRow>& rows, int flagLeadLap);
};
