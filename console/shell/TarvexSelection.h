// What the console window and its page selector decide about events, without a window: which
// events can be selected, which one is selected at start, how the event list is ordered and
// written and which sport picture the header shows.
//
// The functions read the result-manager client's mirror and keep nothing: a reconnect replaces
// every record of the mirror, so callers keep ids and look them up again.
//
// Threads: the user-interface thread (the mirror's thread).
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Types.h"

class CBaseEvent;
class CRMComm;

namespace TarvexSelection {

// Profile section and key of the event selected last.
inline constexpr const char* kSection = "Modules\\Tarvex";
inline constexpr const char* kLastEventKey = "LastEventID";

// A top-level event that is neither deleted nor the competitor database.
bool IsSelectableEvent(const CBaseEvent& event);

// The event to select at start: the stored one when it is still selectable, else the selectable
// event with the latest date (the first in the client's order among equal dates); none when the
// client holds no selectable event.
CBaseEvent* ChooseStartEvent(CRMComm& client, DWORD lastEventId);

// True when `a` is listed before `b`: later date first, then the smaller name byte by byte
// (unsigned), then the smaller id.
bool SortEventFunc(const CBaseEvent& a, const CBaseEvent& b);

// Breaks a date (record seconds: local wall-clock seconds since 1970) down as it is, with no
// further zone shift (kernel/RecordTime.h); nothing when it cannot.
using DateBreakdown = std::function<std::optional<std::tm>(DWORD seconds)>;
std::optional<std::tm> LocalDate(DWORD seconds);

// One entry of the event list: a year (data -1, no picture, indent 0) or an event (data its id,
// the event picture, indent 3).
struct EventListItem {
    std::string text;
    DWORD data = QRV_NO_ID;
    int indent = 0;
    bool year = false;
    bool operator==(const EventListItem&) const = default;
};
inline constexpr int kEventIndent = 3;

struct EventList {
    std::vector<EventListItem> items;
    // The position of the selected event, -1 when it is not listed.
    int selected = -1;
};

// "<name> - <track name> [<date>]": the track name is empty when the client has no such track,
// the date the locale's date form ("%x"), empty when the date cannot be broken down.
std::string FormatEventItem(CRMComm& client, const CBaseEvent& event, const DateBreakdown& breakdown);

// The selectable events in list order, a year item before the first event of each year. An
// event whose date cannot be broken down is listed under the year before it, without an item
// of its own.
EventList BuildEventList(CRMComm& client, DWORD selectedEventId, const DateBreakdown& breakdown = LocalDate);

// The header's sport picture for the event (none: the default picture).
DWORD GetEventKindPicture(const CBaseEvent* event);
inline constexpr DWORD kDefaultKindPicture = 10099;

}  // namespace TarvexSelection
