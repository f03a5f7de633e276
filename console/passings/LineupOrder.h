// CLineupOrder: what the lineup list decides, without a window: which passings count for the
// lineup, the lineup by track order (from the lap rows up to the lineup lap) or by race results
// (from the results of that lap), each car's current place on the track counted from the car at
// the head of the lineup, the changes by hand (drag, to the back), and what a line shows.
//
// Threads: any one thread at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "controls/QRVColor.h"
#include "platform/Types.h"

// The facts of one lap row that the lineup list reads.
struct SLineupPassing {
    DWORD competitor = QRV_NO_ID;
    DWORD flags = 0;
    int laps = 0;
    int leadLap = 0;
};

// One line of the lineup.
struct SLineupEntry {
    DWORD competitor = QRV_NO_ID;
    int leaderLaps = 0;
    int laps = 0;      // kNoLaps: none
    int key = 0;       // the order of the lineup
    int position = 0;  // the place on the track now; 0 none yet
};

// One row of the results of the lineup lap.
struct SLineupResult {
    DWORD competitor = QRV_NO_ID;
    int laps = 0;       // kNoLaps without a laps column
    int position = -1;  // -1 without a position column
};

class CLineupOrder {
public:
    static constexpr int kNoLaps = 0xFFFF;
    enum class Picture { kUp = 0, kDown = 1, kTick = 2 };
    enum Column { kLine, kNumber, kName, kCurrent, kLaps, kDiff, kCaused, kColumnCount };

    // Whether a competitor is one of the run's with its result shown, and whether it is active.
    using Test = std::function<bool(DWORD competitor)>;

    // Puts the passing into `rows` when it counts (a competitor of the run, not deleted, not under
    // a not-counting yellow, nor under red unless allowed), in place of that car's earlier one.
    static void AddEligible(std::vector<SLineupPassing>& rows, const SLineupPassing& row, bool allowRed,
                            const Test& shown);
    // The lineup of `lap` from the lap rows in time order: the cars whose last counting passing up
    // to the lap lies in it, in crossing order, then the others by their last passing; inactive
    // cars are left out but keep their place in the count.
    static std::vector<SLineupEntry> TrackOrder(const std::vector<SLineupPassing>& rows, int lap,
                                                const Test& shown, const Test& active);
    // The lineup from the results of the lap, in their order: inactive cars and cars not of the
    // run left out; the first car's laps are the leader's.
    static std::vector<SLineupEntry> RaceResults(const std::vector<SLineupResult>& rows, const Test& ofRun,
                                                 const Test& active);
    // Each car's place behind the head of the lineup, from the latest counting passings in time
    // order; nothing changes while the head has none.
    static void UpdatePositions(std::vector<SLineupEntry>& entries,
                                const std::vector<SLineupPassing>& current);
    // A dragged line dropped on another: it takes that line and its number as its order.
    static void Move(std::vector<SLineupEntry>& entries, size_t from, size_t to);
    static void SetToBack(std::vector<SLineupEntry>& entries, size_t index);

    static Picture PictureOf(const SLineupEntry& entry);
    // Background of a cell of line `line` (from 0).
    static COLORREF CellColour(const SLineupEntry& entry, int line, int column);
    // The text of a cell; number, name and the caused-accident text come from the competitor.
    static std::string CellText(const SLineupEntry& entry, int line, int column, const std::string& number,
                                const std::string& name, const std::string& caused);
    // The caused-accident count kept in a competitor's additional data value 9 (0 when absent or
    // not a number) and the new count after add or remove; -1 when nothing changes.
    static int CausedCount(const std::vector<std::string>& additional);
    static int CausedChange(int count, bool add);
};
