// A scripted race for the simulated decoder: a field of competitors with one transponder each,
// every crossing of the finish line in time order, and the flags the race control shows.
//
// Lap times are realistic and reproducible: each competitor has a pace of its own (the faster
// ones at the front of the grid) and every lap varies around it by up to a second, drawn from a
// generator seeded by the settings, so one seed always gives the same race. The competitors
// cross the line first right after the green flag (the crossing that starts their race), then
// once per lap; the leader's crossing after the last lap shows the chequered flag and every
// other competitor finishes at its next crossing. A yellow flag covers part of the middle lap.
//
// Standings and LapChart are the independent calculations a test compares the server's results
// with: laps (crossings after the start) and order (more laps first, then the earlier last
// crossing); and for each lap the order in which the competitors completed it.
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

namespace decodersim {

inline constexpr QRVTIME kSecond = 1000000;

struct RaceSettings {
    int competitors = 10;
    int laps = 10;
    // Time of day of the green flag.
    QRVTIME green = 36000 * kSecond;
    // The pace of the fastest competitor; each place further back on the grid is `paceStep`
    // slower (the slowest of a small field a few seconds off it).
    QRVTIME baseLap = 60 * kSecond;
    QRVTIME paceStep = kSecond / 2;
    // How far apart the grid crosses the line at the start.
    QRVTIME gridGap = 3 * kSecond / 10;
    unsigned seed = 1;
    // The first transponder number; the others follow. Real transponders have four digits or more
    // (the competitor editor questions a number below 999).
    DWORD firstTransponder = 1001;
};

struct SimCompetitor {
    std::string number;
    std::string lastName;
    DWORD transponder = 0;
    QRVTIME pace = 0;
};

struct Crossing {
    DWORD transponder = 0;
    QRVTIME time = 0;
};

// A flag as the lap rows carry it: colour (1 green, 2 yellow) and kind (0 a colour flag,
// 2 the chequered flag, which has no colour of its own: colour 0, and the colour in force stays).
struct RaceFlag {
    QRVTIME time = 0;
    int colour = 0;
    int kind = 0;
};

struct SimRaceScript {
    RaceSettings settings;
    std::vector<SimCompetitor> competitors;
    std::vector<Crossing> crossings;  // in time order
    std::vector<RaceFlag> flags;      // in time order
    QRVTIME finish = 0;               // the chequered flag
};

SimRaceScript MakeRace(const RaceSettings& settings);

struct Standing {
    DWORD transponder = 0;
    int laps = 0;
    QRVTIME lastCrossing = 0;
};

// The standings after the first `crossings` crossings of the script (all when larger), leader
// first; competitors without a crossing are left out.
std::vector<Standing> Standings(const SimRaceScript& race, size_t crossings);

// The lap chart after the first `crossings` crossings of the script (all when larger): entry n
// holds the transponders that completed lap n, in the order they crossed the line (entry 0: the
// start crossings).
std::vector<std::vector<DWORD>> LapChart(const SimRaceScript& race, size_t crossings);

}  // namespace decodersim
