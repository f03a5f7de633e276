// A small endurance race for the driver and lap views: cars shared by drivers, each driver with a
// transponder of his own (the car's number in the low bits, the driver's slot in the top three),
// and what the passings say, worked out here from the script alone: every crossing after the
// first completes a lap of the driver whose transponder crossed, timed from the car's crossing
// before it.
//
//   car 1 "Alpha"    slot 0 Anna, slot 1 Ben      laps Anna, Anna, Ben, Anna
//   car 2 "Bravo"    slot 0 Carl, slot 1 unnamed, slot 2 Dora (never drives)
//                                                 laps Carl, unnamed, unnamed, Carl
//   car 3 "Charlie"  one transponder, no driver   two laps
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "server/results/LapRow.h"
#include "server/views/tests/ViewedRace.h"

namespace driverrace {

using resultviewtest::At;

inline constexpr DWORD kSlot1 = 1u << 29;
inline constexpr DWORD kSlot2 = 2u << 29;
inline constexpr double kTrackLength = 1000.0;

struct Crossing {
    int car;
    DWORD transponder;
    double second;
    BYTE timeline = racetest::kFinishLine;
};

inline DWORD Tx(int car, DWORD slot = 0) {
    return slot | (1000 + static_cast<DWORD>(car));
}

inline std::vector<Crossing> Crossings() {
    return {
        {1, Tx(1), 1},   {2, Tx(2), 2},           {3, Tx(3), 3},           {3, Tx(3), 60},
        {1, Tx(1), 61},  {2, Tx(2), 63},          {1, Tx(1), 120},         {2, Tx(2, kSlot1), 121},
        {3, Tx(3), 125}, {1, Tx(1, kSlot1), 182}, {2, Tx(2, kSlot1), 185}, {1, Tx(1), 240},
        {2, Tx(2), 247},
    };
}

inline std::vector<CModifyCompetitor> Cars() {
    CModifyCompetitor alpha = resultviewtest::Named(1, "A", "Alpha");
    alpha.SetTransponder(1, Tx(1, kSlot1));
    alpha.SetDriverName(Tx(1), "Anna");
    alpha.SetDriverName(Tx(1, kSlot1), "Ben");
    CModifyCompetitor bravo = resultviewtest::Named(2, "B", "Bravo");
    bravo.SetTransponder(1, Tx(2, kSlot1));
    bravo.SetTransponder(2, Tx(2, kSlot2));
    bravo.SetDriverName(Tx(2), "Carl");
    bravo.SetDriverName(Tx(2, kSlot2), "Dora");
    return {alpha, bravo, resultviewtest::Named(3, "A", "Charlie")};
}

// The green flag at 0, then the crossings; passing ids from 10 in script order.
inline std::vector<CModifyPassing> Passings(const std::vector<Crossing>& crossings = Crossings()) {
    std::vector<CModifyPassing> passings{racetest::Flag(1, At(0), CLapRow::kGreen)};
    DWORD id = 10;
    for (const Crossing& crossing : crossings) {
        CModifyPassing passing =
            racetest::Passing(id++, crossing.car, At(crossing.second), crossing.timeline);
        passing.SetTransponderNr(crossing.transponder);
        passings.push_back(passing);
    }
    return passings;
}

// One lap as the script makes it.
struct Lap {
    int car;
    DWORD transponder;
    DWORD passingId;
    int lap;
    QRVTIME timeOfDay;
    QRVTIME lapTime;
    QRVTIME elapsed;  // from the green flag
    int leadLap;      // the most laps of any car once this crossing was made
    bool inPit;
};

// Every crossing as a lap (lap 0 the first one of a car, without lap time), in time order.
inline std::vector<Lap> Laps(const std::vector<Crossing>& crossings = Crossings()) {
    std::vector<std::pair<Crossing, DWORD>> ordered;
    DWORD id = 10;
    for (const Crossing& crossing : crossings)
        ordered.push_back({crossing, id++});
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first.second < b.first.second; });
    std::map<int, int> lapOf;
    std::map<int, QRVTIME> previousOf;
    int leadLap = 0;
    std::vector<Lap> laps;
    for (const auto& [crossing, passingId] : ordered) {
        const QRVTIME at = At(crossing.second);
        const bool first = lapOf.count(crossing.car) == 0;
        const int lap = first ? 0 : lapOf[crossing.car] + 1;
        leadLap = std::max(leadLap, lap);
        laps.push_back({crossing.car, crossing.transponder, passingId, lap, at,
                        first ? QRVTIME_NONE : at - previousOf[crossing.car], at - At(0), leadLap,
                        crossing.timeline == racetest::kPitLane});
        lapOf[crossing.car] = lap;
        previousOf[crossing.car] = at;
    }
    return laps;
}

inline std::vector<Lap> LapsOf(int car, const std::vector<Lap>& laps) {
    std::vector<Lap> of;
    for (const Lap& lap : laps)
        if (lap.car == car)
            of.push_back(lap);
    return of;
}

// A driver's figures: fastest and second-fastest lap (the earlier on equal times), laps and
// their time sum.
struct DriverFigures {
    QRVTIME best = QRVTIME_NONE;
    int bestLap = 0;
    QRVTIME second = QRVTIME_NONE;
    int secondLap = 0;
    int laps = 0;
    QRVTIME total = 0;
};

inline DriverFigures FiguresOf(DWORD transponder, const std::vector<Lap>& laps = Laps()) {
    DriverFigures figures;
    for (const Lap& lap : laps) {
        if (lap.transponder != transponder || lap.lap == 0)
            continue;
        if (lap.lapTime < figures.best) {
            figures.second = figures.best;
            figures.secondLap = figures.bestLap;
            figures.best = lap.lapTime;
            figures.bestLap = lap.lap;
        } else if (lap.lapTime < figures.second) {
            figures.second = lap.lapTime;
            figures.secondLap = lap.lap;
        }
        ++figures.laps;
        figures.total += lap.lapTime;
    }
    return figures;
}

inline double SpeedOf(QRVTIME lapTime) {
    return lapTime == QRVTIME_NONE ? 0.0 : kTrackLength / (static_cast<double>(lapTime) / 3600000000.0);
}

}  // namespace driverrace
