/*
 * Narrows the client's events to the selectable ones and derives from them the start selection,
 * the rows of the event list and the header's picture number. ChooseStartEvent and BuildEventList
 * share the IsSelectableEvent test, so the event chosen at start is also one the list accepts. The
 * list is built in two passes: the events are collected and sorted by date, then written out with
 * year rows between them.
 */
#include "console/shell/TarvexSelection.h"

#include <algorithm>
#include <cstdlib>

#include "client/RMComm.h"
#include "datamodel/Event.h"
#include "datamodel/Track.h"
#include "kernel/QRVException.h"
#include "kernel/RecordTime.h"

namespace TarvexSelection {

namespace {

// The sport code the event dialog keeps in additional text 3.
constexpr int kSportIndex = 3;

}  // namespace

bool IsSelectableEvent(const CBaseEvent& event) {
    return event.GetParentEventID() == QRV_NO_ID && event.GetID() != kCompetitorDatabaseID &&
           !event.IsDeleted();
}

CBaseEvent* ChooseStartEvent(CRMComm& client, DWORD lastEventId) {
    QRV_TRY {
        if (CBaseEvent* stored = client.EventFind(lastEventId);
            stored != nullptr && IsSelectableEvent(*stored))
            return stored;
        CBaseEvent* newest = nullptr;
        for (CBaseEvent* event = client.EventGetHead(); event != nullptr; event = client.EventGetNext()) {
            if (!IsSelectableEvent(*event))
                continue;
            // Strictly later, so an event with an equal date does not replace the one found first.
            if (newest == nullptr || event->GetStartDate() > newest->GetStartDate())
                newest = event;
        }
        return newest;
    }
    QRV_CATCH("ChooseStartEvent()")
}

// The id decides between events equal in date and name, which keeps the order fixed although
// std::sort is not stable: of two such events with ids 7 and 9, 7 comes first.
bool SortEventFunc(const CBaseEvent& a, const CBaseEvent& b) {
    if (a.GetStartDate() != b.GetStartDate())
        return a.GetStartDate() > b.GetStartDate();
    const std::string nameA = a.GetName();
    const std::string nameB = b.GetName();
    // std::string compares its chars as unsigned bytes (char_traits<char>::lt).
    if (const int order = nameA.compare(nameB); order != 0)
        return order < 0;
    return a.GetID() < b.GetID();
}

std::optional<std::tm> LocalDate(DWORD seconds) {
    return recordtime::BreakDown(seconds);
}

std::string FormatEventItem(CRMComm& client, const CBaseEvent& event, const DateBreakdown& breakdown) {
    QRV_TRY {
        std::string track;
        if (CTrack* found = client.TrackFind(event.GetTrackID()))
            track = found->GetName();
        std::string date;
        if (std::optional<std::tm> broken = breakdown(event.GetStartDate())) {
            char text[128];
            // strftime returns 0 when the text does not fit and leaves the buffer's contents
            // unspecified, so the date is taken by the returned length and is then empty.
            const size_t length = std::strftime(text, sizeof text, "%x", &*broken);
            date.assign(text, length);
        }
        return event.GetName() + " - " + track + " [" + date + "]";
    }
    QRV_CATCH("FormatEventItem()")
}

EventList BuildEventList(CRMComm& client, DWORD selectedEventId, const DateBreakdown& breakdown) {
    QRV_TRY {
        std::vector<CBaseEvent*> events;
        for (CBaseEvent* event = client.EventGetHead(); event != nullptr; event = client.EventGetNext())
            if (IsSelectableEvent(*event))
                events.push_back(event);
        std::sort(events.begin(), events.end(),
                  [](const CBaseEvent* a, const CBaseEvent* b) { return SortEventFunc(*a, *b); });

        EventList list;
        std::optional<int> lastYear;
        for (const CBaseEvent* event : events) {
            if (std::optional<std::tm> broken = breakdown(event->GetStartDate())) {
                const int year = broken->tm_year + 1900;
                // Comparing with the last year written is enough because the sort keeps a year's
                // events together. Events of 2024, 2024 and 2023 give the rows 2024, event, event,
                // 2023, event.
                if (!lastYear || *lastYear != year) {
                    list.items.push_back({std::to_string(year), QRV_NO_ID, 0, true});
                    lastYear = year;
                }
            }
            // Taken before the event is appended, so the size is the row the event will get, year
            // rows included: the third event in that example is row 4, not 2.
            if (event->GetID() == selectedEventId)
                list.selected = static_cast<int>(list.items.size());
            list.items.push_back(
                {FormatEventItem(client, *event, breakdown), event->GetID(), kEventIndent, false});
        }
        return list;
    }
    QRV_CATCH("BuildEventList()")
}

DWORD GetEventKindPicture(const CBaseEvent* event) {
    if (event == nullptr)
        return kDefaultKindPicture;
    const std::string sport = event->GetAdditionalField(kSportIndex);
    char* end = nullptr;
    // strtol stops at the first character that is not a digit, so "4x" counts as 4; text without a
    // leading number leaves end at the start and gets the default picture.
    const long code = std::strtol(sport.c_str(), &end, 10);
    if (sport.empty() || end == sport.c_str())
        return kDefaultKindPicture;
    switch (code) {
        case 1:
            return 10103;
        case 2:
            return 10102;
        case 4:
            return 10101;
        case 6:
        case 7:
        case 8:
        case 10:
            return 10104;
        case 11:
            return 10100;
        default:
            return kDefaultKindPicture;
    }
}

}  // namespace TarvexSelection
