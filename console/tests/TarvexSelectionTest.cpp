// The console window's decisions without a window: the event selected at start, the event list
// (years, order, filters, dates that cannot be broken down) and the header's sport picture, over
// a result-manager client filled by its own messages.
#include "console/shell/TarvexSelection.h"

#include <gtest/gtest.h>

#include <ctime>

#include "console/tests/TarvexTestSupport.h"
#include "datamodel/tests/FakeModule.h"
#include "kernel/tests/ScopedTimeZone.h"

namespace tarvex_selection_test {

using namespace tarvextest;
using TarvexSelection::EventListItem;

constexpr DWORD kDay = 86400;
// Noon of 2024-06-15 and 2023-03-01, UTC; noon keeps the local date in every time zone but the
// most extreme.
constexpr DWORD k2024 = 1718452800;
constexpr DWORD k2023 = 1677672000;

class HostModule : public CBaseModule {
public:
    HostModule() { SetContainer(&operations, nullptr, 0, 0); }
    std::unique_ptr<CMessage> ProcessMessage(CMessage&) override { return nullptr; }
    FakeContainerOperations operations;
};

class TarvexSelectionTest : public ::testing::Test {
protected:
    void SetUp() override { client.OnInitialize(1); }
    void Connect(const std::vector<EventFields>& events,
                 const std::vector<TrackFields>& tracks = {{1, "Oval"}}) {
        server.Connect(tracks, events);
    }
    // Dates of the tests broken down in UTC, so that the expectations hold in any time zone.
    static std::optional<std::tm> Utc(DWORD seconds) {
        const std::time_t time = seconds;
        std::tm broken{};
        if (gmtime_r(&time, &broken) == nullptr)
            return std::nullopt;
        return broken;
    }

    HostModule module;
    CRMComm client{&module};
    ResultManager server{client};
};

TEST_F(TarvexSelectionTest, TheStartEventIsTheStoredOneOrElseTheNewestSelectableEvent) {
    const std::vector<EventFields> events = {
        {0x80000000, "Database", k2024 + 30 * kDay},
        {0x80000001, "Spring", k2023},
        {0x80000002, "Summer", k2024},
        {0x80000003, "Summer twin", k2024},
        {0x80000004, "Group of Spring", k2024 + 20 * kDay, 0x80000001},
        {0x80000005, "Deleted", k2024 + 10 * kDay, QRV_NO_ID, kEventFlagDeleted},
    };
    Connect(events);
    struct Case {
        const char* name;
        DWORD stored;
        DWORD chosen;
    };
    const Case cases[] = {
        {"stored event", 0x80000001, 0x80000001},
        {"nothing stored: newest, first of equal dates", QRV_NO_ID, 0x80000002},
        {"a group is stored", 0x80000004, 0x80000002},
        {"a deleted event is stored", 0x80000005, 0x80000002},
        {"the competitor database is stored", 0x80000000, 0x80000002},
        {"the stored event is gone", 0x80000042, 0x80000002},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CBaseEvent* chosen = TarvexSelection::ChooseStartEvent(client, row.stored);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->GetID(), row.chosen);
    }
}

TEST_F(TarvexSelectionTest, NoSelectableEventChoosesNone) {
    Connect({{0x80000000, "Database", k2024}, {0x80000002, "Group", k2024, 0x80000000}});
    EXPECT_EQ(TarvexSelection::ChooseStartEvent(client, QRV_NO_ID), nullptr);
}

TEST_F(TarvexSelectionTest, TheEventListHasOneYearItemPerYearNewestFirstAndEqualDatesByName) {
    Connect({{0x80000000, "Database", k2024},
             {0x80000001, "Spring", k2023},
             {0x80000002, "b-Summer", k2024, QRV_NO_ID, 0, 7},
             {0x80000003, "B-Summer", k2024},
             {0x80000004, "Group", k2024, 0x80000002},
             {0x80000005, "Deleted", k2024, QRV_NO_ID, kEventFlagDeleted},
             {0x80000006, "Autumn", k2023 + 200 * kDay}},
            {{1, "Oval"}, {2, "Ring"}});
    const TarvexSelection::EventList list = TarvexSelection::BuildEventList(client, 0x80000001, Utc);
    auto date = [](DWORD seconds) {
        const std::tm broken = *Utc(seconds);
        char text[128];
        return std::string(text, std::strftime(text, sizeof text, "%x", &broken));
    };
    const std::string spring = date(k2023);
    const std::string autumn = date(k2023 + 200 * kDay);
    const std::string summer = date(k2024);
    const std::vector<EventListItem> expected = {
        {"2024", QRV_NO_ID, 0, true},
        // "B" (0x42) comes before "b" (0x62); the track that the client lacks leaves its name empty.
        {"B-Summer - Oval [" + summer + "]", 0x80000003, 3, false},
        {"b-Summer -  [" + summer + "]", 0x80000002, 3, false},
        {"2023", QRV_NO_ID, 0, true},
        {"Autumn - Oval [" + autumn + "]", 0x80000006, 3, false},
        {"Spring - Oval [" + spring + "]", 0x80000001, 3, false},
    };
    EXPECT_EQ(list.items, expected);
    EXPECT_EQ(list.selected, 5);
    EXPECT_EQ(TarvexSelection::BuildEventList(client, 0x80000004, Utc).selected, -1);
    // The console's own breakdown shows an event's date as stored (local wall-clock seconds) in
    // any zone: thirteen hours west of Greenwich the events' noons stay on their days.
    ScopedTimeZone west("XST13");
    EXPECT_EQ(TarvexSelection::BuildEventList(client, 0x80000001).items, expected);
}

TEST_F(TarvexSelectionTest, AnEventWhoseDateCannotBeBrokenDownIsListedWithAnEmptyDate) {
    Connect({{0x80000001, "Spring", k2023}, {0x80000002, "Broken", k2023 - kDay}, {0x80000003, "First", 0}});
    const auto breakdown = [](DWORD seconds) -> std::optional<std::tm> {
        if (seconds == k2023 - kDay || seconds == 0)
            return std::nullopt;
        return Utc(seconds);
    };
    const TarvexSelection::EventList list = TarvexSelection::BuildEventList(client, 0x80000003, breakdown);
    ASSERT_EQ(list.items.size(), 4u);
    EXPECT_EQ(list.items[0].text, "2023");
    EXPECT_EQ(list.items[2], (EventListItem{"Broken - Oval []", 0x80000002, 3, false}));
    // Under the year before it, without a year of its own.
    EXPECT_EQ(list.items[3], (EventListItem{"First - Oval []", 0x80000003, 3, false}));
    EXPECT_EQ(list.selected, 3);
}

TEST_F(TarvexSelectionTest, TheSportNumberChoosesTheHeaderPicture) {
    struct Case {
        const char* sport;
        DWORD picture;
    };
    const Case cases[] = {{"1", 10103},  {"2", 10102}, {"3", 10099}, {"4", 10101},
                          {"6", 10104},  {"7", 10104}, {"8", 10104}, {"10", 10104},
                          {"11", 10100}, {"5", 10099}, {"", 10099},  {"kart", 10099}};
    std::vector<EventFields> events;
    DWORD id = 0x80000001;
    for (const Case& row : cases)
        events.push_back({id++, row.sport, k2024, QRV_NO_ID, 0, 1, row.sport});
    Connect(events);
    id = 0x80000001;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.sport);
        EXPECT_EQ(TarvexSelection::GetEventKindPicture(client.EventFind(id++)), row.picture);
    }
    EXPECT_EQ(TarvexSelection::GetEventKindPicture(nullptr), 10099u);
}

}  // namespace tarvex_selection_test
