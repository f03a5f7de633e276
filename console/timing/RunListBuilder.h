// CRunListBuilder: the timing panel's run selector as a list of items. It lists the runs of the
// groups of the current event (never a withdrawn run), in schedule order under a header at every
// change of the long date, or in group order under a header at every change of group, and picks
// each run's picture from its state (active, timed, new) and its type.
//
// Orders: schedule order is the scheduled start, then the name byte by byte (unsigned, shorter
// first on a common prefix), then the run id, so that equal runs keep one order from rebuild to
// rebuild; group order is the group's name compared the same way, then the schedule order.
//
// Threads: none; plain values.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Types.h"

class CRunListBuilder {
public:
    struct Run {
        DWORD id = QRV_NO_ID;
        std::string name;
        WORD flags = 0;
        BYTE runType = 0;
        DWORD start = 0;  // seconds since 1970
        bool hasGroup = false;
        DWORD groupId = QRV_NO_ID;
        std::string groupName;
        DWORD groupParent = QRV_NO_ID;
    };
    struct Item {
        bool header = false;
        std::string text;
        int picture = 0;
        int indent = 0;
        DWORD runId = QRV_NO_ID;  // QRV_NO_ID for a header
        // A run's start and name without its group: what tells the runs of one group apart where
        // the whole text has no room (the closed selector). The header's text for a header.
        std::string shortText;
        bool operator==(const Item&) const = default;
    };
    struct List {
        std::vector<Item> items;
        int selected = -1;  // the connected run's item
    };
    // Texts of a start time (seconds since 1970) in local time.
    using Format = std::function<std::string(DWORD start)>;

    static constexpr int kGroupHeaderPicture = 2;
    static constexpr int kDateHeaderPicture = 17;
    static constexpr int kRunIndent = 2;

    // `eventId` QRV_NO_ID: no current event, no runs.
    static List Build(std::vector<Run> runs, DWORD eventId, bool scheduleOrder, DWORD connectedRunId,
                      const Format& longDate, const Format& timeOfDay);
    static int RunPicture(WORD flags, BYTE runType);
    static bool ScheduleBefore(const Run& a, const Run& b);
    static bool GroupBefore(const Run& a, const Run& b);
};
