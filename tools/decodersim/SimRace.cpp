/*
 * Works out a whole race ahead of time and then counts laps from it, with no state kept between
 * calls. MakeRace first draws a full list of crossing times for each competitor, next takes the
 * finish as the earliest completion of the last lap, and only then cuts each list at its first
 * crossing from the finish on and merges them by time. Standings and LapChart read just the
 * leading part of that merged list, and both take a transponder's first crossing as its start, so
 * its laps are its crossings minus one.
 */
#include "tools/decodersim/SimRace.h"

#include <algorithm>
#include <map>
#include <random>

namespace decodersim {

namespace {

// Last names for the field; numbered beyond the list.
const char* const kNames[] = {"Ahlberg", "Brenner",   "Castell", "Dumont", "Eriksen",  "Falk",
                              "Garrido", "Halvorsen", "Ivanov",  "Jansen", "Kowalski", "Lindqvist",
                              "Moreau",  "Novak",     "Ortega",  "Petrov", "Quist",    "Rossi"};

}  // namespace

SimRaceScript MakeRace(const RaceSettings& settings) {
    SimRaceScript race;
    race.settings = settings;
    // The generator's raw output only: the distributions of the standard library may differ
    // between implementations, and a seed must give the same race everywhere.
    std::mt19937 random(settings.seed);
    // For a quarter of a second the modulus is 500001: a raw 0 gives -250000 and a raw 500000
    // gives 250000.
    auto within = [&](QRVTIME range) {  // evenly in [-range, range]
        return static_cast<QRVTIME>(random() % static_cast<unsigned>(2 * range + 1)) - range;
    };
    // At least one competitor is needed because the finish starts from times[0]; race.settings
    // still holds the numbers as they were given.
    const int count = std::max(settings.competitors, 1);
    const int laps = std::max(settings.laps, 1);
    std::vector<std::vector<QRVTIME>> times(static_cast<size_t>(count));
    // Each competitor takes laps + 2 draws in a fixed order, the pace first, so with the same seed
    // a larger field leaves the lap times of the earlier ones as they were.
    for (int i = 0; i < count; ++i) {
        SimCompetitor competitor;
        competitor.number = std::to_string(i + 1);
        competitor.lastName =
            static_cast<size_t>(i) < std::size(kNames) ? kNames[i] : "Driver" + std::to_string(i + 1);
        competitor.transponder = settings.firstTransponder + static_cast<DWORD>(i);
        // A step per grid place off the fastest, with some spread of its own.
        competitor.pace = settings.baseLap + i * settings.paceStep + within(kSecond / 4);
        race.competitors.push_back(competitor);
        // The grid crosses the line in order.
        QRVTIME at = settings.green + kSecond + i * settings.gridGap;
        // Index 0 is the start crossing and index n the end of lap n.
        times[static_cast<size_t>(i)].push_back(at);
        for (int lap = 0; lap < laps + 1; ++lap) {
            at += competitor.pace + within(kSecond);
            times[static_cast<size_t>(i)].push_back(at);
        }
    }
    race.finish = times[0][static_cast<size_t>(laps)];
    for (const std::vector<QRVTIME>& own : times)
        race.finish = std::min(race.finish, own[static_cast<size_t>(laps)]);
    for (int i = 0; i < count; ++i) {
        // The finish is no later than anyone's crossing at index laps, so the break is reached in
        // each list.
        for (QRVTIME at : times[static_cast<size_t>(i)]) {
            race.crossings.push_back({race.competitors[static_cast<size_t>(i)].transponder, at});
            if (at >= race.finish)
                break;  // its finish
        }
    }
    // Stable, so that crossings at the same microsecond stay in grid order.
    std::stable_sort(race.crossings.begin(), race.crossings.end(),
                     [](const Crossing& a, const Crossing& b) { return a.time < b.time; });
    const QRVTIME middle = settings.green + (race.finish - settings.green) / 2;
    race.flags = {
        {settings.green, 1, 0}, {middle, 2, 0}, {middle + settings.baseLap / 3, 1, 0}, {race.finish, 0, 2}};
    return race;
}

std::vector<Standing> Standings(const SimRaceScript& race, size_t crossings) {
    std::map<DWORD, Standing> byTransponder;
    for (size_t i = 0; i < crossings && i < race.crossings.size(); ++i) {
        const Crossing& crossing = race.crossings[i];
        auto [entry, added] = byTransponder.try_emplace(crossing.transponder);
        Standing& standing = entry->second;
        if (added) {
            standing.transponder = crossing.transponder;
            standing.laps = 0;  // the start
        } else {
            ++standing.laps;
        }
        standing.lastCrossing = crossing.time;
    }
    std::vector<Standing> order;
    for (const auto& [transponder, standing] : byTransponder)
        order.push_back(standing);
    std::sort(order.begin(), order.end(), [](const Standing& a, const Standing& b) {
        if (a.laps != b.laps)
            return a.laps > b.laps;
        return a.lastCrossing < b.lastCrossing;
    });
    return order;
}

std::vector<std::vector<DWORD>> LapChart(const SimRaceScript& race, size_t crossings) {
    std::map<DWORD, size_t> lapOf;
    std::vector<std::vector<DWORD>> chart;
    // The crossings are in time order, so each lap's list fills in crossing order.
    for (size_t i = 0; i < crossings && i < race.crossings.size(); ++i) {
        const DWORD transponder = race.crossings[i].transponder;
        // Crossings A, B, A give {A, B} for lap 0 and {A} for lap 1. A transponder moves up one
        // lap at a time, so the chart grows by at most one list here.
        auto [entry, added] = lapOf.try_emplace(transponder, 0);
        if (!added)
            ++entry->second;
        if (chart.size() <= entry->second)
            chart.resize(entry->second + 1);
        chart[entry->second].push_back(transponder);
    }
    return chart;
}

}  // namespace decodersim
