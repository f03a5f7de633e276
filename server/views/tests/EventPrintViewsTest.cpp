// The print header and footer views and the event schedule and class views on a mirror of two
// events (one with two groups), under a fixed time zone (two hours east of UTC, no daylight
// saving: record times are local already and must not move with it) and the C locale, so that
// dates and times read the same on every machine. One test goes through the result manager's
// real catalogue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Package.h"
#include "common/TarvexPackage.h"
#include "datamodel/RunFlags.h"
#include "kernel/Format.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"
#include "server/views/EventViews.h"
#include "server/views/MergeInfoView.h"
#include "server/views/PrintViews.h"
#include "server/views/ResultViews.h"
#include "server/views/ViewTimes.h"
#include "server/views/tests/ViewOnMirror.h"

namespace event_print_views_test {

using viewtest::CellTexts;
using viewtest::MirrorRecords;
using viewtest::RecordMirror;
using viewtest::ViewCopy;
using viewtest::ViewOnMirror;

// QRVTIME counts microseconds here, so 30 * 60 * kSecond is the half hour that the views print as
// "30:00".
constexpr QRVTIME kSecond = 1000000;
// The top bits of an id tell its kind: 0x80000000 marks an event, 0x40000000 a run and 0x20000000
// a merge. The views choose what to look up by them, so an id such as 0x12, which has none of
// these bits, finds no record.
constexpr DWORD kDatabase = 0x80000000;
constexpr DWORD kCup = 0x80000001;
constexpr DWORD kHeats = 0x80000002;
constexpr DWORD kJuniors = 0x80000003;
constexpr DWORD kWinter = 0x80000004;
constexpr DWORD kFinal = 0x40000001;
constexpr DWORD kPractice = 0x40000002;
constexpr DWORD kQualifying = 0x40000003;
constexpr DWORD kDeletedRun = 0x40000004;
constexpr DWORD kDefaultRun = 0x40000005;
constexpr DWORD kWinterRun = 0x40000006;
constexpr DWORD kWarmUp = 0x40000007;
constexpr DWORD kOverall = 0x20000001;

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so the name must outlive the object, as a string
    // literal does. The old value is copied, because setenv may invalidate what getenv returned.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value, 1);
        // The C library keeps its zone data until it is told to read TZ again. For the other
        // variables the call changes nothing.
        tzset();
    }
    // Puts back the earlier state exactly: a variable that was not set is removed again rather
    // than left as an empty text, which would mean something else to the C library.
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
        tzset();
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Local wall-clock seconds since 1970, as records hold them.
DWORD Local(int year, int month, int day, int hour, int minute) {
    // timegm reads the parts as UTC and so applies no zone shift: 10:30 on 14 June 2026 becomes
    // tm_year 126, tm_mon 5, and seconds that read as 10:30 again when broken down without a zone.
    // With mktime the fixture's two-hour zone would move every expected time.
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    return static_cast<DWORD>(timegm(&parts));
}

std::shared_ptr<CModifyTrack> Track(DWORD id, const std::string& name, double length,
                                    const std::string& field) {
    auto track = std::make_shared<CModifyTrack>();
    track->SetID(id);
    track->SetName(name);
    track->SetLength(length);
    // A track without a field text gets no additional data at all. The header test relies on it:
    // "Kart 500.000 " ends in a space with nothing after it.
    if (!field.empty())
        track->SetAddData(0, field);
    return track;
}

// A parent of QRV_NO_ID makes a top-level event; another event's id makes a group of that event.
std::shared_ptr<viewtest::MirrorEvent> Event(DWORD id, DWORD parent, const std::string& name, DWORD track,
                                             std::vector<CModifyCompetitor> competitors = {},
                                             BYTE flags = 0) {
    auto event = std::make_shared<viewtest::MirrorEvent>();
    event->event.SetID(id);
    event->event.SetParentEventID(parent);
    event->event.SetName(name);
    event->event.SetTrackID(track);
    event->event.SetFlags(flags);
    event->competitors = std::move(competitors);
    return event;
}

// The defaults describe a run with neither a lap limit nor a time limit. kNoRaceLaps is not the
// same as 0 laps: the schedule prints "-" for the first and "0 Lap" for the second.
std::shared_ptr<CModifyRun> RunOf(DWORD id, DWORD event, const std::string& name, BYTE type, DWORD start,
                                  WORD laps = kNoRaceLaps, QRVTIME raceTime = QRVTIME_NONE,
                                  WORD flags = kRunFlagsNew, QRVTIME minimum = QRVTIME_NONE) {
    auto run = std::make_shared<CModifyRun>();
    run->SetID(id);
    run->SetEventID(event);
    run->SetName(name);
    run->SetRunType(type);
    run->SetDate(start);
    run->SetRaceLaps(laps);
    run->SetRaceTime(raceTime);
    run->SetFlags(flags);
    run->SetMinimumLapTime(minimum);
    return run;
}

CModifyCompetitor Entrant(DWORD id, const std::string& registration, const std::string& className,
                          BYTE flags = 0) {
    CModifyCompetitor competitor;
    competitor.SetID(id);
    competitor.SetCarRegistration(registration);
    competitor.SetClass(className);
    competitor.SetFlags(flags);
    return competitor;
}

// Builds the same two-event mirror for each test and opens views on it directly, without the
// result manager. Each test has its own folder, package and records, so a settings file or a
// language switch in one test does not reach the records of another.
class EventPrintViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program folder must point at the temporary folder before the package is initialised;
        // the tests later write Config/Server.ini and a language file there for the program to
        // find.
        platform::ProgramFolder::Set(m_folder.Path());
        m_package.Initialize();
        // The program keeps a plain pointer to this member, so TearDown has to clear it before the
        // fixture is destroyed.
        CPackage::SetProgramPackage(&m_package);

        MirrorRecords records;
        records.tracks = {Track(1, "Oval", 1234.5, "Clockwise"), Track(2, "Kart", 500, "")};
        // Registrations 7 and 8 differ in class only by case, the third entrant has no
        // registration and the fourth is hidden. Together with the second registration 7 under
        // Heats, they give the class counts one case for each rule.
        auto cup = Event(kCup, QRV_NO_ID, "Summer Cup", 1,
                         {Entrant(1, "7", "A"), Entrant(2, "8", "a"), Entrant(3, "", "A"),
                          Entrant(4, "9", "A", kCompetitorHidden)});
        for (auto [index, text] :
             {std::pair{0, "Organiser"}, {1, "Clerk"}, {2, "Steward"}, {3, "1"}, {4, "Timekeeper"}})
            cup->event.SetAddData(index, text);
        // Heats and Juniors are groups of Summer Cup, Juniors a deleted one. Winter stands alone
        // on the other track, so its run must not turn up in the cup's schedule.
        records.events = {Event(kDatabase, QRV_NO_ID, "Database", 1), cup,
                          Event(kHeats, kCup, "Heats", 1, {Entrant(5, "7", "B"), Entrant(6, "10", "B")}),
                          Event(kJuniors, kCup, "Juniors", 1, {Entrant(7, "11", "C")}, kEventFlagDeleted),
                          Event(kWinter, QRV_NO_ID, "Winter", 2, {Entrant(8, "12", "D")})};
        const WORD flagsOff = kRunFlagCountDuringYellow;
        // The runs are deliberately out of time order: Final at 10:30 precedes Practice 1 at
        // 09:00, and Warm Up shares Final's start but has the higher id. The schedule therefore
        // has to sort by day, time and id to meet the expected rows.
        records.runs = {
            RunOf(kFinal, kHeats, "Final", kRunTypeRace, Local(2026, 6, 14, 10, 30), 10),
            RunOf(kPractice, kCup, "Practice 1", kRunTypePractice, Local(2026, 6, 14, 9, 0), 12,
                  30 * 60 * kSecond, flagsOff | kRunFlagCountFirstPassing | kRunFlagHasData, 45 * kSecond),
            RunOf(kQualifying, kHeats, "Qualifying", kRunTypeQualifying, Local(2026, 6, 15, 8, 5), 1),
            RunOf(kDeletedRun, kHeats, "Gone", kRunTypeRace, Local(2026, 6, 14, 11, 0), 5, QRVTIME_NONE,
                  kRunFlagsNew | kRunFlagDeleted),
            RunOf(kDefaultRun, kCup, "Def@ult Run Properties", kRunTypeRace, 0),
            RunOf(kWinterRun, kWinter, "Sprint", 7, Local(2026, 12, 1, 12, 0), 2),
            RunOf(kWarmUp, kHeats, "Warm Up", kRunTypePractice, Local(2026, 6, 14, 10, 30), 0),
        };
        // The merge belongs to the group Heats, so a view opened on it must climb one level to
        // reach the name and texts of Summer Cup.
        auto merge = std::make_shared<CModifyMerge>();
        merge->SetID(kOverall);
        merge->SetEventID(kHeats);
        merge->SetName("Overall");
        records.merges = {merge};
        m_mirror = std::make_unique<RecordMirror>(records);
    }
    void TearDown() override {
        // The mirror goes first, while the program package is still set, and only then is the
        // package pointer cleared.
        m_mirror.reset();
        CPackage::SetProgramPackage(nullptr);
    }

    // Opens a view and returns a copy of what it sent, since the view itself ends with this call.
    // Without an id the parameter "UniqueID" is left out altogether, which is a different case
    // from an id that matches no record.
    template <class View>
    ViewCopy Open(const std::string& name, std::optional<DWORD> id) {
        CParameters parameters;
        if (id)
            parameters.Add("UniqueID", *id);
        auto view = ViewOnMirror::Open<View>(m_mirror->Data(), name, parameters);
        return view->Copy();
    }

    // In a POSIX zone text the sign counts westwards, so "-2" lies two hours east of UTC. Both
    // settings are declared before the folder and the package: they are in force when those are
    // built and are restored after those are destroyed.
    ScopedEnv m_zone{"TZ", "XST-2"};
    ScopedEnv m_locale{"LC_ALL", "C"};
    TempFolder m_folder;
    CTarvexPackage m_package;
    std::unique_ptr<RecordMirror> m_mirror;
};

// Lists the cell flags row by row, from left to right, so a header of four rows and three columns
// gives twelve numbers.
std::vector<int> Flags(const ViewCopy& copy) {
    std::vector<int> flags;
    for (const CViewRowRecord& row : copy.rows)
        for (const CViewCell& cell : row.cells)
            flags.push_back(cell.flags);
    return flags;
}

TEST_F(EventPrintViewsTest, HeaderOfRunMergeAndEvent) {
    struct Case {
        const char* name;
        std::optional<DWORD> id;
        std::vector<std::string> rows;
    };
    // Each expected text is one row with its three cells joined by "|". A run leads to its event
    // and from there to the top-level event: Final belongs to Heats, whose parent is Summer Cup.
    // An unknown run still gives four empty rows, while an id without a kind gives the columns but
    // no rows.
    const std::vector<Case> cases = {
        {"race with laps",
         kFinal,
         {"Summer Cup||", "|Heats|Oval 1234.500 Clockwise", "|Final|06/14/2026 10:30", "|Race (10 Laps)|"}},
        {"practice with laps and time",
         kPractice,
         {"Summer Cup||", "|Summer Cup|Oval 1234.500 Clockwise", "|Practice 1|06/14/2026 09:00",
          "|Practice (30:00 and 12 Laps)|"}},
        {"merge", kOverall, {"Summer Cup||", "|Heats|Oval 1234.500 Clockwise", "|Overall|", "||"}},
        {"event", kCup, {"Summer Cup||", "|Summer Cup|Oval 1234.500 Clockwise", "||", "||"}},
        {"track without fields", kWinter, {"Winter||", "|Winter|Kart 500.000 ", "||", "||"}},
        {"competitor database",
         kDatabase,
         {"Competitor Database||", "|Database|Oval 1234.500 Clockwise", "||", "||"}},
        {"unknown run", 0x40000099, {"||", "||", "||", "||"}},
        {"no unique id", std::nullopt, {"||", "||", "||", "||"}},
        {"no kind bit", 0x12, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewCopy copy = Open<CPrintHeaderView>("lgView_PrintHeader", c.id);
        // This has to stop the test on a mismatch, because the next check indexes the third
        // column.
        ASSERT_EQ(copy.Keys(),
                  (std::vector<std::string>{"lgHeader_Value1", "lgHeader_Value2", "lgHeader_Value3"}));
        EXPECT_EQ(copy.columns[2].GetAlignment(), kAlignRight);
        EXPECT_EQ(CellTexts(copy), c.rows);
        EXPECT_EQ(copy.RowIds(), (c.rows.empty() ? std::vector<DWORD>{} : std::vector<DWORD>{0, 1, 2, 3}));
    }
    // Value cells carry 12 also when empty; fillers 0.
    EXPECT_EQ(Flags(Open<CPrintHeaderView>("lgView_PrintHeader", kFinal)),
              (std::vector<int>{12, 0, 0, 0, 12, 12, 0, 12, 12, 0, 12, 0}));
    // A merge has no start and no run type, so the third cell of its name row and the second cell
    // of the last row carry 0, where the run above has 12.
    EXPECT_EQ(Flags(Open<CPrintHeaderView>("lgView_PrintHeader", kOverall)),
              (std::vector<int>{12, 0, 0, 0, 12, 12, 0, 12, 0, 0, 0, 0}));
}

TEST_F(EventPrintViewsTest, RunTypeTexts) {
    struct Case {
        BYTE type;
        WORD laps;
        QRVTIME time;
        const char* text;
    };
    // A time limit on its own is followed by "Time", but with laps it is joined by "and". Hours
    // show only when there are some: 30 minutes print as "30:00", 90 minutes as "1:30:00". With
    // neither limit the brackets are dropped.
    const Case cases[] = {
        {kRunTypeRace, 10, QRVTIME_NONE, "Race (10 Laps)"},
        {kRunTypeRace, 12, 30 * 60 * kSecond, "Race (30:00 and 12 Laps)"},
        {kRunTypeQualifying, kNoRaceLaps, 90 * 60 * kSecond, "Qualifying (1:30:00 Time)"},
        {kRunTypePractice, kNoRaceLaps, QRVTIME_NONE, "Practice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CPrintHeaderViewRow::RunTypeText(*RunOf(1, kCup, "x", c.type, 0, c.laps, c.time)), c.text);
    }
}

TEST_F(EventPrintViewsTest, FooterWithEventTextsAndWebAddressSettings) {
    // An output stream does not create folders, so Config must exist first. The stream below is a
    // temporary that closes at the end of its statement, so the settings are on disk before a view
    // reads them.
    std::filesystem::create_directories(m_folder.Path() / "Config");
    std::ofstream(m_folder.Path() / "Config" / "Server.ini")
        << "[Print]\r\nResultsWebAddress=results.example.org\r\n";
    // The shift keeps only the part of the version above its low 24 bits: 0x05010000 would give
    // "5".
    const std::string product = "Tarvex " + std::to_string(m_package.GetProductVersion() >> 24);
    // A run, a merge and a group all lead to the same footer. Heats has no texts of its own, so
    // those expected are Summer Cup's, at indexes 0, 1, 2 and 4; the text at index 3 is not
    // printed.
    for (DWORD id : {kFinal, kOverall, kHeats}) {
        SCOPED_TRACE(id);
        // The clock may move to the next second while the view opens, so the printed time may
        // match the reading taken before or the one taken after.
        const DWORD before = GetTimeOfDay();
        const ViewCopy copy = Open<CPrintFooterView>("lgView_PrintFooter", id);
        const DWORD after = GetTimeOfDay();
        ASSERT_EQ(copy.Keys(),
                  (std::vector<std::string>{"lgFooter_Value1", "lgFooter_Value2", "lgFooter_Value3"}));
        std::vector<std::string> rows = CellTexts(copy);
        ASSERT_EQ(rows.size(), 5u);
        // The print time of the program's local clock: the English short date, the 24-hour time.
        auto printed = [](DWORD seconds) {
            const std::time_t time = seconds;
            std::tm parts{};
            // The seconds are local already; localtime_r would add the zone's two hours a second
            // time.
            gmtime_r(&time, &parts);
            char text[128];
            return "Printed " +
                   std::string(text, std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &parts)) + "||";
        };
        EXPECT_TRUE(rows[0] == printed(before) || rows[0] == printed(after)) << rows[0];
        rows.erase(rows.begin());
        EXPECT_EQ(rows, (std::vector<std::string>{"|Organiser|" + product, "|Clerk|www.tarvex.example",
                                                  "|Steward|results.example.org", "|Timekeeper|"}));
        // Only the print time and the event texts carry 12. The third column has 0 throughout,
        // although it shows the product and the web addresses.
        EXPECT_EQ(Flags(copy), (std::vector<int>{12, 0, 0, 0, 12, 0, 0, 12, 0, 0, 12, 0, 0, 12, 0}));
    }
    // Without an event the event texts are empty; the rest stays.
    const ViewCopy none = Open<CPrintFooterView>("lgView_PrintFooter", 0x12);
    const std::vector<std::string> rows = CellTexts(none);
    // The size must be certain before begin() + 1 is used to skip the print time, which changes
    // from call to call.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(
        std::vector<std::string>(rows.begin() + 1, rows.end()),
        (std::vector<std::string>{"||" + product, "||www.tarvex.example", "||results.example.org", "||"}));
}

TEST_F(EventPrintViewsTest, ScheduleOfTheTopLevelEventByDay) {
    // Final lies two levels below the cup, yet it must give the same schedule as the cup's own id.
    for (DWORD id : {kCup, kFinal}) {
        SCOPED_TRACE(id);
        const ViewCopy copy = Open<CEventScheduleView>("lgView_EventSchedule", id);
        EXPECT_EQ(copy.Keys(), (std::vector<std::string>{
                                   "lgHeader_DateTime", "lgHeader_Group", "lgHeader_Name", "lgHeader_Type",
                                   "lgHeader_Start_Method", "lgHeader_Count_First_Passing",
                                   "lgHeader_RaceDistance", "lgHeader_RaceTime", "lgHeader_Minimum_Laptime",
                                   "lgHeader_Results", "lgHeader_UniqueID"}));
        // Equal starts put the higher id first; the deleted and the default run never show.
        EXPECT_EQ(
            CellTexts(copy),
            (std::vector<std::string>{
                "09:00|Summer Cup|Practice 1|Practice|First Passing|Yes|12 Laps|30:00|45|Yes|1073741826",
                "10:30|Heats|Warm Up|Practice|First Flag|No|0 Lap|-|-|No|1073741831",
                "10:30|Heats|Final|Race|First Flag|No|10 Laps|-|-|No|1073741825",
                "08:05|Heats|Qualifying|Qualifying|First Flag|No|1 Lap|-|-|No|1073741827",
            }));
        // Row ids are the run ids, the same numbers the last column shows in decimal: 0x40000002
        // is 1073741826. Qualifying at 08:05 comes last because the day is compared before the
        // time of day.
        EXPECT_EQ(copy.RowIds(), (std::vector<DWORD>{kPractice, kWarmUp, kFinal, kQualifying}));
        std::vector<DWORD> groups;
        for (const CViewRowRecord& row : copy.rows)
            groups.push_back(row.groupId);
        // Rows of one day share a group id, and the group's text is the date: three runs on 14
        // June in group 3, one on 15 June in group 5.
        EXPECT_EQ(groups, (std::vector<DWORD>{3, 3, 3, 5}));
        EXPECT_EQ(copy.groups, (std::map<DWORD, std::string>{{3, "06/14/2026"}, {5, "06/15/2026"}}));
    }
    // A group is no top-level event; an unknown id gives no columns.
    EXPECT_TRUE(Open<CEventScheduleView>("lgView_EventSchedule", kHeats).rows.empty());
    EXPECT_TRUE(Open<CEventScheduleView>("lgView_EventSchedule", 0x80000099).columns.empty());
    EXPECT_EQ(CEventScheduleViewRow::DistanceText(kNoRaceLaps), "-");
    // A server in the shipped German on this English desktop writes its days in the German form.
    std::filesystem::create_directories(m_folder.Path() / "Languages");
    // The program folder is the temporary one, so the shipped language file has to be copied there
    // before LoadLanguages looks for it.
    std::filesystem::copy_file(platform::GetExecutableFolder() / "Languages" / "Deutsch.lang",
                               m_folder.Path() / "Languages" / "Deutsch.lang");
    m_package.LoadLanguages();
    // Stops here when the switch fails; otherwise the German dates would be compared with a
    // schedule still in English.
    ASSERT_EQ(m_package.SwitchLanguage(7), 1);
    const ViewCopy german = Open<CEventScheduleView>("lgView_EventSchedule", kCup);
    EXPECT_EQ(german.groups, (std::map<DWORD, std::string>{{3, "14.06.2026"}, {5, "15.06.2026"}}));
    ASSERT_FALSE(german.rows.empty());
    // Only the date form follows the language. The time stays on the 24-hour clock with nothing
    // after it, which the "|" as sixth character shows.
    EXPECT_EQ(CellTexts(german).front().substr(0, 6), "09:00|");
}

TEST_F(EventPrintViewsTest, ClassCountsOverTheEventAndItsGroups) {
    const ViewCopy copy = Open<CEventClassView>("lgView_EventClass", kCup);
    EXPECT_EQ(copy.Keys(), (std::vector<std::string>{"lgHeader_Class", "lgHeader_Competitor_Count"}));
    // Registration 7 counts once, as A where it is met first; the hidden competitor, the one without
    // a registration and the deleted group's are not counted; upper case sorts first.
    EXPECT_EQ(CellTexts(copy), (std::vector<std::string>{"A|1", "B|1", "a|1"}));
    EXPECT_EQ(copy.RowIds(), (std::vector<DWORD>{0, 1, 2}));
    // Heats does have competitors with a class, but it is a group, and only a top-level event is
    // counted.
    EXPECT_TRUE(Open<CEventClassView>("lgView_EventClass", kHeats).rows.empty());
    EXPECT_TRUE(Open<CEventClassView>("lgView_EventClass", 0x80000099).columns.empty());
}

TEST(ViewTimesTest, TwelveHourClockFromTheLocaleTimeFormat) {
    struct Case {
        const char* format;
        bool twelve;
    };
    // In "%%I %T" the first two characters are one literal percent sign and are skipped together,
    // so the "I" after them is plain text. The empty format ends the scan before it starts and
    // counts as 24-hour.
    const Case cases[] = {{"%H:%M:%S", false}, {"%r", true},      {"%I:%M:%S %p", true},
                          {"%l.%M", true},     {"%%I %T", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(viewtimes::IsTwelveHourFormat(c.format), c.twelve);
    }
}

// The new views come from the result manager's catalogue, shared by equal requests.
class CatalogueTest : public viewtest::ViewFixture {
protected:
    void SetUp() override {
        // The catalogue is filled before the base fixture sets up, so the view names are known
        // when a test connects.
        RegisterResultViews();
        ViewFixture::SetUp();
    }
};

TEST_F(CatalogueTest, NamesReachTheirViews) {
    using viewtest::kConsole;
    // The order matters: the position in this list becomes the client's view id, and the checks
    // after the loop use 4 for the schedule and 7 for the merge info.
    const std::pair<const char*, DWORD> requests[] = {
        {"lgView_PrintHeader", datatest::kRunID}, {"lgView_PrintEventHeader", datatest::kCupID},
        {"lgView_PrintFooter", datatest::kRunID}, {"lgView_EventSchedule", datatest::kCupID},
        {"lgView_EventClass", datatest::kCupID},  {"lgView_MergeResults", datatest::kMergeID},
        {"lgView_MergeInfo", datatest::kMergeID},
    };
    DWORD clientViewId = 1;
    for (auto [name, id] : requests) {
        SCOPED_TRACE(name);
        // One client keeps all seven views open at once, each under its own id, so the copies can
        // still be read after the loop.
        Connect(kConsole, name, clientViewId, viewtest::Owner(id));
        const ViewCopy& copy = Copy(kConsole, clientViewId);
        EXPECT_FALSE(copy.gone);
        EXPECT_FALSE(copy.columns.empty());
        ++clientViewId;
    }
    EXPECT_EQ(CellTexts(Copy(kConsole, 7)), (std::vector<std::string>{"R1.|Group - Race"}));
    EXPECT_EQ(CellTexts(Copy(kConsole, 4)),
              (std::vector<std::string>{"00:00|Group|Race|Race|First Flag|No|10 Laps|-|-|No|1073741824"}));
}

}  // namespace event_print_views_test
