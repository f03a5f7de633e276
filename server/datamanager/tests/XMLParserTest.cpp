// The three XML readers against the real event, run, merge and track lists in a temp folder: the
// schedules (as plain functions and from documents), the event structure with its heats, runs and
// merges, the track and event documents, and hostile documents that must create nothing.
#include "server/datamanager/XMLParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "datamodel/BaseTrack.h"
#include "datamodel/Data.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMEvent.h"
#include "server/datamanager/DMEventList.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/DMMerge.h"
#include "server/datamanager/DMMergeList.h"
#include "server/datamanager/DMRun.h"
#include "server/datamanager/DMRunList.h"
#include "server/datamanager/DMTrack.h"
#include "server/datamanager/DMTrackList.h"
#include "server/datamanager/EventXMLParser.h"
#include "server/datamanager/TrackXMLParser.h"
#include "server/datamanager/tests/DMListTestSupport.h"

namespace fs = std::filesystem;

namespace xmlparser_test {

// Doubles as FirstWord's answer for a body that is too short and as the id expected where an event
// of an event document has no parent or no track.
constexpr DWORD kNone = 0xFFFFFFFF;

// Binary mode keeps the line ends of the fixture as they are. A missing or empty file only records
// a failure and returns an empty string, because a fatal gtest assertion cannot be used in a
// function that returns a value.
std::string XmlFixture(const std::string& name) {
    std::ifstream in(FixturePath("xml/" + name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << "missing fixture " << name;
    return text.str();
}

// Reads the first four bytes as a little-endian number, so 01 00 00 80 gives 0x80000001. Each byte
// is widened to DWORD before its shift, which keeps bit 31 out of signed arithmetic.
DWORD FirstWord(const Bytes& body) {
    return body.size() < 4
               ? kNone
               : DWORD(body[0]) | DWORD(body[1]) << 8 | DWORD(body[2]) << 16 | DWORD(body[3]) << 24;
}

// No package is set up here: the merges take the built-in English text.
std::string MergedResult() {
    return "Merged Result";
}

// Runs `call`, which must throw a CQRVException (thrown by pointer, freed here).
template <class Call>
void ExpectQRVThrow(Call call) {
    // Only a CQRVException pointer is caught here. An exception of another type leaves the
    // function and gtest reports it as a failure of the test.
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (CQRVException* e) {
        delete e;
    }
}

// One set of empty lists and one recorder of logs and broadcasts per test. The lists and the
// parser all work on the same services object, so a test can compare what was stored with what was
// sent.
class XMLParserTest : public ::testing::Test {
protected:
    XMLParserTest()
        : competitorFields(3, nullptr),
          events(services, competitorFields),
          runs(services, competitorFields),
          merges(services, competitorFields),
          tracks(services),
          parser(&services, &events, &runs, &merges) {
        // The folders lie inside the temp folder of this test, so tests cannot see each other's
        // files. Creating Backup also creates Data, its parent.
        services.data = temp.Path() / "Data";
        services.backup = services.data / "Backup";
        fs::create_directories(services.backup);
    }

    // Data message 144 positioned at its body.
    static void Message144(CMessage& message, const std::string& xml, const std::vector<DWORD>& starts) {
        // The body is the document, then the number of start times, then the times themselves. The
        // write order must match the order in which ParseXML reads. Without the Reset at the end,
        // reading would not begin at the document.
        message << xml << static_cast<DWORD>(starts.size());
        for (DWORD start : starts)
            message << start;
        message.Reset();
    }
    // With no start times given the message still carries a count of 0. This one goes through the
    // fixture's parser member, so GetStartTimes can be asked afterwards; the other two helpers
    // make a fresh reader for each document.
    void Parse144(const std::string& xml, const std::vector<DWORD>& starts = {}) {
        CMessage message(DataMessage::kEventStructureXml, 0, 0, 0);
        Message144(message, xml, starts);
        parser.ParseXML(message);
    }
    void Parse145(const std::string& xml) {
        CMessage message(DataMessage::kTrackXml, 0, 0, 0);
        message << xml;
        message.Reset();
        CTrackXMLParser reader;
        reader.Initialize(&services, &tracks);
        reader.ParseTrackXML(message);
    }
    // This reader is given no merge list, so only events and runs can come out of an event
    // document.
    void Parse146(const std::string& xml) {
        CMessage message(DataMessage::kEventXml, 0, 0, 0);
        message << xml;
        message.Reset();
        CEventXMLParser reader;
        reader.Initialize(&services, &events, &runs);
        reader.ParseEventXML(message);
    }

    // Goes through the ids from the first one up to, but not including, the next free one and
    // skips ids without an event. The result is therefore in ascending id order.
    std::vector<CDMEvent*> AllEvents() const {
        std::vector<CDMEvent*> out;
        for (DWORD id = CDMEventList::kFirstEventID; id < events.GetNextID(); ++id)
            if (CDMEvent* event = events.FindEvent(id))
                out.push_back(event);
        return out;
    }
    // The name alone is not enough: schedules.xml has a heat "A" under both Practice and
    // Qualifying. A miss records a failure and returns null, so a test that goes on to use the
    // event should assert on it first.
    CDMEvent* Event(const std::string& name, DWORD parent) const {
        for (CDMEvent* event : AllEvents())
            if (event->GetName() == name && event->GetParentEventID() == parent)
                return event;
        ADD_FAILURE() << "no event " << name;
        return nullptr;
    }
    // Ascending id order lets the tests use the index as the position of the run within its heat.
    std::vector<CDMRun*> RunsOf(DWORD eventId) const {
        std::vector<CDMRun*> out;
        for (DWORD id = CDMRunList::kFirstRunID; id < runs.GetNextID(); ++id)
            if (CDMRun* run = runs.FindRun(id); run != nullptr && run->GetEventID() == eventId)
                out.push_back(run);
        return out;
    }
    // Keeps the order of the merge list itself; unlike events and runs, merges are not looked up
    // id by id.
    std::vector<CDMMerge*> MergesOf(DWORD eventId) const {
        std::vector<CDMMerge*> out;
        for (CDMMerge* merge : merges.GetMerges())
            if (merge->GetEventID() == eventId)
                out.push_back(merge);
        return out;
    }
    std::vector<WORD> Codes() const {
        std::vector<WORD> out;
        for (const auto& broadcast : services.broadcasts)
            out.push_back(broadcast.code);
        return out;
    }
    // Ids of the broadcasts of one code, in order.
    std::vector<DWORD> Sent(WORD code) const {
        // Bodies shorter than four bytes show up as kNone instead of being dropped, so the length
        // of the result still equals the number of broadcasts of that code.
        std::vector<DWORD> out;
        for (const auto& broadcast : services.broadcasts)
            if (broadcast.code == code)
                out.push_back(FirstWord(broadcast.body));
        return out;
    }
    // Checks the broadcasts as well as the lists, so a record that was announced and then removed
    // again would also fail. It looks at the whole fixture, which is why it can be called after
    // each document of a loop only while none of them has made anything.
    void ExpectNothingCreated() const {
        EXPECT_EQ(events.GetCount(), 0u);
        EXPECT_EQ(runs.GetCount(), 0u);
        EXPECT_EQ(merges.GetCount(), 0u);
        EXPECT_EQ(tracks.GetCount(), 0u);
        EXPECT_TRUE(services.broadcasts.empty());
    }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The lists take services and competitorFields, and the parser takes the addresses of
    // services and three lists, so each must come after what it uses.
    TempFolder temp;
    ListServices services;
    CDMFieldList competitorFields;
    CDMEventList events;
    CDMRunList runs;
    CDMMergeList merges;
    CDMTrackList tracks;
    CXMLParser parser;
};

// ---- numbers, names and schedules as plain functions ----

TEST(XMLReadNumberTest, TakesNumbersAsTheCLibraryDoes) {
    // Leading white space and one sign are taken, then digits up to the first other character; no
    // digits give 0, as in "- 3", where a blank follows the sign. 2147483649 and -2147483647 share
    // the low bits 0x80000001. The long numbers saturate at 2^63-1 and -2^63, whose low 32 bits
    // are all ones (-1) and all zeros (0).
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"12x", 12},
        {" \t\r\n 5", 5},
        {"+7", 7},
        {"-3", -3},
        {"- 3", 0},
        {"1e5", 1},
        {"0070", 70},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        // Beyond 32 bits the low 32 bits count: an event id may be written either way.
        {"2147483649", static_cast<int>(0x80000001u)},
        {"-2147483647", static_cast<int>(0x80000001u)},
        {"4294967297", 1},
        // Beyond 64 bits the value saturates first.
        {"99999999999999999999999", -1},
        {"-99999999999999999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XMLReadNumber(c.text), c.value);
    }
}

TEST(XMLNameTest, NumberedAndChristmasNamesFitTheirBuffers) {
    EXPECT_EQ(XMLNumberedName("Heat", 3), "Heat 3");
    const std::string longName(200, 'x');
    // The base name is cut, never the number: 124 characters and the three of " 12" make 127, the
    // longest numbered name.
    EXPECT_EQ(XMLNumberedName(longName, 12), std::string(124, 'x') + " 12");
    EXPECT_EQ(XMLChristmasName("Final", 1), "Final");
    EXPECT_EQ(XMLChristmasName("Final", 0), "Final");
    // The position counts from 1. Half of it, rounded down, is the power of two, and even
    // positions are B, odd ones A: 2 gives 1/2 B, and 7 gives 2^3 and so 1/8 A. Positions 0 and 1
    // have power 0 and keep the plain name.
    EXPECT_EQ(XMLChristmasName("Final", 2), "Final 1/2 B");
    EXPECT_EQ(XMLChristmasName("Final", 7), "Final 1/8 A");
    // Ladder names have a shorter limit of 63 characters: 57 of the name and six of " 1/4 B". The
    // next check shows that the limit also holds without a suffix.
    EXPECT_EQ(XMLChristmasName(longName, 4), std::string(57, 'x') + " 1/4 B");
    EXPECT_EQ(XMLChristmasName(longName, 1), std::string(63, 'x'));
    // The power is 32-bit: 2^31 shows signed, 2^32 and above wrap to 0.
    EXPECT_EQ(XMLChristmasName("F", 62), "F 1/-2147483648 B");
    // Position 62 has power 31, the sign bit; 64 has power 32 and 1001 has power 500, which both
    // leave 0 in 32 bits.
    EXPECT_EQ(XMLChristmasName("F", 64), "F 1/0 B");
    EXPECT_EQ(XMLChristmasName("F", 1001), "F 1/0 A");
}

TEST(XMLScheduleTest, StepWrapsInThirtyTwoBits) {
    // The next start is the start plus the wait in seconds plus the duration in ten-thousandths of
    // a second: 36000 + 120 + 3000000 / 10000 = 36420. In the next check -3009999 becomes -300 and
    // not -301, which gives 35700.
    EXPECT_EQ(XMLScheduleStep(36000, {2, 120, 3000000}), 36420u);
    // Truncated toward zero, negative durations go back in time.
    EXPECT_EQ(XMLScheduleStep(36000, {2, 0, -3009999}), 35700u);
    // 0xFFFFFF00 + 0x200 passes 2^32 and leaves 0x100. The check after it goes below zero: 10 - 20
    // is -10, or 0xFFFFFFF6.
    EXPECT_EQ(XMLScheduleStep(0xFFFFFF00u, {2, 0x200, 0}), 0x100u);
    EXPECT_EQ(XMLScheduleStep(10, {2, 0, -200000}), 0xFFFFFFF6u);
}

// Two heats, A with runs r1 and r2 and B with run r3, each run 300 s with 120 s between.
std::vector<XMLScheduleHeat> TwoHeats() {
    const XMLScheduleRun run{2, 120, 3000000};
    return {{"A", {run, run}}, {"B", {run}}};
}

TEST(XMLScheduleTest, SingleRunsTheHeatsFromTheLast) {
    // Heat B comes first although it is listed last, but the runs inside a heat keep their order.
    // Each run moves the clock by 420 s: r3 at 36000, r1 at 36420, r2 at 36840.
    const XMLSchedulePlan plan = XMLScheduleSingle(36000, TwoHeats());
    EXPECT_EQ(plan.startTimes[1][0], 36000u);  // r3
    EXPECT_EQ(plan.startTimes[0][0], 36420u);  // r1
    EXPECT_EQ(plan.startTimes[0][1], 36840u);  // r2
    // The creation time of a heat is the start of its first run, so sorting the heats by creation
    // time gives the order in which they are run.
    EXPECT_EQ(plan.creationTimes[1], 36000u);  // B
    EXPECT_EQ(plan.creationTimes[0], 36420u);  // A
    EXPECT_FALSE(plan.names[0][0]);
}

TEST(XMLScheduleTest, RoundsTakeOneRunOfEveryHeatPerRound) {
    // Heats go forward here, unlike in Single. Round one takes r1 and r3; in round two B has no
    // run left and is passed over, so r2 follows 420 s after r3.
    const XMLSchedulePlan plan = XMLScheduleRounds(36000, TwoHeats());
    EXPECT_EQ(plan.startTimes[0][0], 36000u);  // r1
    EXPECT_EQ(plan.startTimes[1][0], 36420u);  // r3
    EXPECT_EQ(plan.startTimes[0][1], 36840u);  // r2
    // Rounds leaves the creation times empty, so a caller can tell that the heats themselves need
    // no change.
    EXPECT_FALSE(plan.creationTimes[0]);
    EXPECT_FALSE(plan.creationTimes[1]);
}

TEST(XMLScheduleTest, UntimedRunsAreLeftOutOfSingleAndRoundsButNotChristmas) {
    // A run whose first field is 0 is untimed. It gets no start and its 100 s do not move the
    // clock either, otherwise the second run would start at 600 instead of 500.
    const std::vector<XMLScheduleHeat> heats = {{"H", {{0, 100, 0}, {2, 0, 0}}}};
    for (const XMLSchedulePlan& plan : {XMLScheduleSingle(500, heats), XMLScheduleRounds(500, heats)}) {
        EXPECT_FALSE(plan.startTimes[0][0]);
        EXPECT_EQ(plan.startTimes[0][1], 500u);
    }
    // The ladder is timed from the last run to the first. The second run starts at 500 and adds
    // nothing, so the untimed first run also gets 500; its own 100 s would only count for a run
    // after it.
    const XMLSchedulePlan christmas = XMLScheduleChristmas(500, heats);
    EXPECT_EQ(christmas.startTimes[0][1], 500u);
    EXPECT_EQ(christmas.startTimes[0][0], 500u);
}

TEST(XMLScheduleTest, ChristmasLaddersTheFirstHeat) {
    // One second per run and no wait, so the start times differ by exactly one and show the order
    // directly.
    const XMLScheduleRun run{2, 0, 10000};
    const std::vector<XMLScheduleHeat> heats = {{"Final", std::vector<XMLScheduleRun>(5, run)},
                                                {"Other", {run}}};
    // Names follow the position from the front, times from the back: the fifth run, "Final 1/4 A",
    // starts at 100 and the first, the final itself, at 104.
    const XMLSchedulePlan plan = XMLScheduleChristmas(100, heats);
    const char* names[] = {"Final", "Final 1/2 B", "Final 1/2 A", "Final 1/4 B", "Final 1/4 A"};
    const DWORD starts[] = {104, 103, 102, 101, 100};
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(plan.names[0][r], names[r]);
        EXPECT_EQ(plan.startTimes[0][r], starts[r]);
    }
    // Only the first heat is laddered; the runs of other heats stay without a start time.
    EXPECT_FALSE(plan.startTimes[1][0]);

    const XMLSchedulePlan seven = XMLScheduleChristmas(0, {{"Final", std::vector<XMLScheduleRun>(7, run)}});
    EXPECT_EQ(seven.names[0][6], "Final 1/8 A");
    EXPECT_EQ(seven.names[0][5], "Final 1/8 B");
    // No heats at all must give an empty plan, as there is no first heat to ladder.
    EXPECT_TRUE(XMLScheduleChristmas(0, {}).startTimes.empty());
}

// ---- event structures (data message 144) ----

TEST_F(XMLParserTest, SchedulesFromADocumentGiveTheTimesAndNames) {
    // One start time for each of the four phases, far enough apart that a time taken from the
    // wrong phase cannot be mistaken for a later run of another one.
    Parse144(XmlFixture("schedules.xml"), {36000, 40000, 50000, 60000});
    EXPECT_EQ(parser.GetStartTimes(), (std::vector<DWORD>{36000, 40000, 50000, 60000}));

    CDMEvent* saturday = Event("Saturday", CDMEventList::kNoParent);
    ASSERT_NE(saturday, nullptr);
    EXPECT_EQ(saturday->GetTrackID(), 1u);

    // Single.
    CDMEvent* practice = Event("Practice", saturday->GetID());
    ASSERT_NE(practice, nullptr);
    CDMEvent* a = Event("A", practice->GetID());
    CDMEvent* b = Event("B", practice->GetID());
    ASSERT_TRUE(a && b);
    // The same plan as in the Single test above, now read back from the stored records: the
    // creation time of each heat equals the date of its first run.
    EXPECT_EQ(b->GetCreationTime(), 36000u);
    EXPECT_EQ(a->GetCreationTime(), 36420u);
    std::vector<CDMRun*> runsA = RunsOf(a->GetID());
    std::vector<CDMRun*> runsB = RunsOf(b->GetID());
    ASSERT_EQ(runsA.size(), 2u);
    ASSERT_EQ(runsB.size(), 1u);
    EXPECT_EQ(runsA[0]->GetName(), "r1");
    // The first run is of type 1 and the second of type 2, and both receive a time.
    EXPECT_EQ(runsA[0]->GetRunType(), 1);
    EXPECT_EQ(runsA[1]->GetRunType(), 2);
    EXPECT_EQ(runsA[0]->GetRaceTime(), 3000000);
    EXPECT_EQ(runsB[0]->GetDate(), 36000u);
    EXPECT_EQ(runsA[0]->GetDate(), 36420u);
    EXPECT_EQ(runsA[1]->GetDate(), 36840u);

    // Rounds: the second start time.
    CDMEvent* qualifying = Event("Qualifying", saturday->GetID());
    ASSERT_NE(qualifying, nullptr);
    runsA = RunsOf(Event("A", qualifying->GetID())->GetID());
    runsB = RunsOf(Event("B", qualifying->GetID())->GetID());
    ASSERT_EQ(runsA.size(), 2u);
    ASSERT_EQ(runsB.size(), 1u);
    // The two heats alternate as in the Rounds test, moved to a start of 40000, with the same 420
    // s step.
    EXPECT_EQ(runsA[0]->GetDate(), 40000u);
    EXPECT_EQ(runsB[0]->GetDate(), 40420u);
    EXPECT_EQ(runsA[1]->GetDate(), 40840u);

    // Christmas: five numbered runs renamed from the last, 600 s + 60 s apart.
    CDMEvent* sunday = Event("Sunday", CDMEventList::kNoParent);
    ASSERT_NE(sunday, nullptr);
    CDMEvent* final = Event("Final", Event("Knockout", sunday->GetID())->GetID());
    ASSERT_NE(final, nullptr);
    const std::vector<CDMRun*> ladder = RunsOf(final->GetID());
    ASSERT_EQ(ladder.size(), 5u);
    const char* names[] = {"Final", "Final 1/2 B", "Final 1/2 A", "Final 1/4 B", "Final 1/4 A"};
    // The last run starts at 50000 and each earlier one 660 s later, so the first starts at 50000
    // + 4 * 660 = 52640.
    const DWORD starts[] = {52640, 51980, 51320, 50660, 50000};
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(ladder[r]->GetName(), names[r]);
        EXPECT_EQ(ladder[r]->GetDate(), starts[r]);
    }

    // The second phase of the second group takes the fourth start time, not the second.
    const std::vector<CDMRun*> solo = RunsOf(Event("Solo", Event("Last", sunday->GetID())->GetID())->GetID());
    ASSERT_EQ(solo.size(), 1u);
    EXPECT_EQ(solo[0]->GetName(), "Solo");
    EXPECT_EQ(solo[0]->GetDate(), 60000u);

    // Every run is announced once, after its time was set; the Single heats are sent again.
    std::vector<DWORD> announced = Sent(DataMessage::kRunAdd);
    EXPECT_EQ(announced.size(), runs.GetCount());
    // The count alone would still be right if one run was sent twice and another not at all.
    // Sorting puts equal ids next to each other, so adjacent_find finds a repeat.
    std::sort(announced.begin(), announced.end());
    EXPECT_EQ(std::adjacent_find(announced.begin(), announced.end()), announced.end());
    // B comes before A because Single works from the last heat. No other event is sent again,
    // since only Single sets creation times.
    EXPECT_EQ(Sent(DataMessage::kEventModify), (std::vector<DWORD>{b->GetID(), a->GetID()}));
    // Looks into the body that was sent for the last ladder run. Had the run been announced before
    // scheduling, the stored run would be right but clients would hold the old name and date.
    for (const auto& broadcast : services.broadcasts) {
        if (broadcast.code != DataMessage::kRunAdd || FirstWord(broadcast.body) != ladder[4]->GetID())
            continue;
        CKXBuffer body(256);
        Fill(body, broadcast.body);
        CModifyRun sent;
        DWORD id = 0;
        // The run id stands before the run's fields and has to be read off first, or MessageToRun
        // would start four bytes too early.
        body >> id;
        sent.MessageToRun(body);
        EXPECT_EQ(sent.GetName(), "Final 1/4 A");
        EXPECT_EQ(sent.GetDate(), 50000u);
    }
}

TEST_F(XMLParserTest, StructureMakesHeatsRunsAndMerges) {
    Parse144(XmlFixture("structure.xml"));

    CDMEvent* group = Event("Club Day", CDMEventList::kNoParent);
    ASSERT_NE(group, nullptr);
    CDMEvent* heats = Event("Heats", group->GetID());
    ASSERT_NE(heats, nullptr);
    EXPECT_EQ(heats->GetTrackID(), 1u);
    CDMEvent* heat1 = Event("Heat 1", heats->GetID());
    CDMEvent* heat2 = Event("Heat 2", heats->GetID());
    CDMEvent* single = Event("Single", heats->GetID());
    ASSERT_TRUE(heat1 && heat2 && single);
    // The fixture's names that begin with "Gone" must not turn into events.
    for (CDMEvent* event : AllEvents())
        EXPECT_NE(event->GetName().substr(0, 4), "Gone");

    // Every numbered heat event reads every run again; "besttime" is a race.
    std::vector<CDMRun*> mergedRuns[2];
    CDMEvent* numbered[] = {heat1, heat2};
    for (int h = 0; h < 2; ++h) {
        SCOPED_TRACE(h);
        mergedRuns[h] = RunsOf(numbered[h]->GetID());
        ASSERT_EQ(mergedRuns[h].size(), 3u);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(mergedRuns[h][r]->GetName(), "Race " + std::to_string(r + 1));
            // Lap counts are kept in 16 bits: 70000 - 65536 leaves 4464.
            EXPECT_EQ(mergedRuns[h][r]->GetRaceLaps(), 70000 & 0xFFFF);
            EXPECT_EQ(mergedRuns[h][r]->GetRaceTime(), 3000000);
            EXPECT_EQ(mergedRuns[h][r]->GetRunType(), 2);
        }
    }
    const std::vector<CDMRun*> singleRuns = RunsOf(single->GetID());
    ASSERT_EQ(singleRuns.size(), 2u);
    EXPECT_EQ(singleRuns[0]->GetName(), "Q");
    EXPECT_EQ(singleRuns[0]->GetRunType(), 1);
    EXPECT_EQ(singleRuns[0]->GetRaceLaps(), 10);
    EXPECT_EQ(singleRuns[1]->GetName(), "R");

    // Heat merges list the runs of their own heat event.
    std::vector<DWORD> heatMergeIds;
    for (int h = 0; h < 2; ++h) {
        SCOPED_TRACE(h);
        const std::vector<CDMMerge*> found = MergesOf(numbered[h]->GetID());
        ASSERT_EQ(found.size(), 1u);
        const CDMMerge& merge = *found[0];
        // Collected in heat order, because the phase merge below must list the same ids in the
        // same order.
        heatMergeIds.push_back(merge.GetID());
        EXPECT_EQ(merge.GetName(), numbered[h]->GetName() + " " + MergedResult());
        EXPECT_EQ(merge.GetSettings().GetString("Type"), "BestOf");
        EXPECT_EQ(merge.GetSettings().GetString("SourceType"), "Runs");
        // Count tells how many of the keys ID0, ID1 and so on belong to the list; with three runs
        // they go up to ID2.
        EXPECT_EQ(merge.GetSettings().GetValue("Count"), 3);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(merge.GetSettings().GetValue("ID" + std::to_string(j)), mergedRuns[h][j]->GetID());
        EXPECT_NE(merge.GetChanged(), 0u);
    }
    // A heat without a number of its own gets no heat merge, so the phase merge further down
    // counts only two sources.
    EXPECT_TRUE(MergesOf(single->GetID()).empty());

    // The phase merge lists the heat merges.
    const std::vector<CDMMerge*> phaseMerges = MergesOf(heats->GetID());
    ASSERT_EQ(phaseMerges.size(), 1u);
    // Unlike the heat merges, this name is built around the name of the phase, "Heats".
    EXPECT_EQ(phaseMerges[0]->GetName(), "Merged Heats Results");
    EXPECT_EQ(phaseMerges[0]->GetSettings().GetString("Type"), "Points");
    EXPECT_EQ(phaseMerges[0]->GetSettings().GetString("SourceType"), "Merges");
    EXPECT_EQ(phaseMerges[0]->GetSettings().GetValue("Count"), 2);
    EXPECT_EQ(phaseMerges[0]->GetSettings().GetValue("ID0"), heatMergeIds[0]);
    EXPECT_EQ(phaseMerges[0]->GetSettings().GetValue("ID1"), heatMergeIds[1]);

    // An AutoMerge of "0" still merges; without heat merges its Count is 0.
    CDMEvent* zero = Event("Zero", group->GetID());
    ASSERT_NE(zero, nullptr);
    CDMEvent* plain = Event("Plain", zero->GetID());
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(RunsOf(plain->GetID()).size(), 1u);
    EXPECT_EQ(RunsOf(plain->GetID())[0]->GetName(), "p");
    const std::vector<CDMMerge*> zeroMerges = MergesOf(zero->GetID());
    ASSERT_EQ(zeroMerges.size(), 1u);
    EXPECT_EQ(zeroMerges[0]->GetSettings().GetString("Type"), "0");
    EXPECT_EQ(zeroMerges[0]->GetSettings().GetValue("Count"), 0);
    // A Count of 0 must come without a leftover ID0 key.
    EXPECT_FALSE(zeroMerges[0]->GetSettings().IsEnabled("ID0"));

    // Events as they are made; the runs and merges of each phase when it is done.
    const std::vector<WORD> expected = {49, 49, 49, 49, 49, 65, 65, 65, 65, 65,
                                        65, 65, 65, 81, 81, 81, 49, 49, 65, 81};
    // Code 49 is an added event, 65 a run and 81 a merge. The first phase gives five events
    // (group, phase, three heats), 3 + 3 + 2 runs and three merges, with the phase merge after the
    // heat merges it lists. The second gives two events, one run and one merge.
    EXPECT_EQ(Codes(), expected);
    EXPECT_EQ(merges.GetCount(), 4u);
    EXPECT_TRUE(merges.IsChanged());
}

TEST_F(XMLParserTest, PhaseWithoutItsStartTimeIsNotScheduled) {
    const std::string xml =
        "<Event><Group Name=\"g\"><Phase Name=\"p1\" Schedule=\"Single\"><Heat Name=\"h\">"
        "<Run Name=\"r\" Duration=\"300\"/></Heat></Phase><Phase Name=\"p2\" Schedule=\"Rounds\">"
        "<Heat Name=\"k\"><Run Name=\"s\" Duration=\"300\"/></Heat></Phase></Group></Event>";
    // One start time for two phases: p1 takes it and p2 is left without.
    Parse144(xml, {1000});
    CDMEvent* group = Event("g", CDMEventList::kNoParent);
    ASSERT_NE(group, nullptr);
    const std::vector<CDMRun*> first = RunsOf(Event("h", Event("p1", group->GetID())->GetID())->GetID());
    const std::vector<CDMRun*> second = RunsOf(Event("k", Event("p2", group->GetID())->GetID())->GetID());
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0]->GetDate(), 1000u);
    // 1300 is where p1 ends, 1000 + 300. The second phase must not simply carry on from there.
    EXPECT_NE(second[0]->GetDate(), 1300u);
    EXPECT_TRUE(services.Logged("no start time"));
    // A phase that is not scheduled still announces its runs, after those of the phase before it.
    EXPECT_EQ(Sent(DataMessage::kRunAdd), (std::vector<DWORD>{first[0]->GetID(), second[0]->GetID()}));
}

TEST_F(XMLParserTest, OtherRootsAndBrokenDocumentsChangeNothing) {
    // In turn a valid document of another kind, a root that differs only in case, an unclosed
    // element and no text at all.
    const char* documents[] = {
        "<Track Name=\"t\"><Timeline UniqueID=\"0\"/></Track>",
        "<event><Group Name=\"lower case root\"/></event>",
        "<Event><Group Name=\"g\">",
        "",
    };
    for (const char* xml : documents) {
        SCOPED_TRACE(xml);
        // A start time is sent along so that its absence cannot be the reason why nothing is made.
        Parse144(xml, {5});
        ExpectNothingCreated();
    }
}

TEST_F(XMLParserTest, HostileEventStructuresAreRefusedWhole) {
    std::string manyGroups = "<Event>";
    for (int i = 0; i < 6000; ++i)
        manyGroups += "<Group Name=\"g\"/>";
    manyGroups += "</Event>";
    // Three hundred nested groups fail in the XML parser itself, before any counting. That case
    // therefore expects no log text.
    std::string deep = "<Event>";
    for (int i = 0; i < 300; ++i)
        deep += "<Group Name=\"g\">";
    for (int i = 0; i < 300; ++i)
        deep += "</Group>";
    deep += "</Event>";
    // Each document begins with a good heat "ok". Counting has to be finished before the first
    // record is made, or this heat would be left behind. The `heat` argument only opens its
    // element; the text after it closes it.
    const auto structure = [](const std::string& heat, const std::string& run) {
        return "<Event><Group Name=\"g\"><Phase Name=\"p\"><Heat Name=\"ok\"><Run Name=\"x\"/></Heat>" +
               heat + "<Run Name=\"r\" " + run + "/></Heat></Phase></Group></Event>";
    };
    // The product case keeps both counts within their own limits, yet asks for 1000 * 1000 runs.
    // 99999999999 keeps 1215752191 in its low 32 bits, still far too many. A run count is checked
    // even inside a heat whose Count of -1 would never repeat it.
    struct Case {
        const char* name;
        std::string xml;
        const char* log;
    } cases[] = {
        {"fixture", XmlFixture("hostile_counts.xml"), "Count 2000000000"},
        {"heat count", structure("<Heat Name=\"h\" Count=\"1001\">", ""), "Heat Count 1001"},
        {"run count", structure("<Heat Name=\"h\">", "Count=\"5000\""), "Run Count 5000"},
        {"wrapped count", structure("<Heat Name=\"h\">", "Count=\"99999999999\""), "Run Count"},
        {"product", structure("<Heat Name=\"h\" Count=\"1000\">", "Count=\"1000\""), "records"},
        {"count behind a dead heat", structure("<Heat Name=\"h\" Count=\"-1\">", "Count=\"7000\""), "Count"},
        {"many groups", manyGroups, "records"},
        {"too deep to parse", deep, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the text of an earlier case could satisfy the log checks of a later one.
        services.log.clear();
        Parse144(c.xml, {1, 2, 3});
        ExpectNothingCreated();
        if (c.log != nullptr) {
            EXPECT_TRUE(services.Logged("refused")) << services.LogText();
            EXPECT_TRUE(services.Logged(c.log)) << services.LogText();
        }
    }
    // Exactly at the limits is accepted.
    Parse144(structure("<Heat Name=\"h\" Count=\"2\">", "Count=\"1000\""));
    // Two heats of 1000 runs each and the run of the heat "ok".
    EXPECT_EQ(runs.GetCount(), 2001u);
}

TEST_F(XMLParserTest, StartTimeCountPastTheBodyThrowsBeforeAnythingIsMade) {
    CMessage message(DataMessage::kEventStructureXml, 0, 0, 0);
    // The count is chosen so that 0x40000000 * 4 is 2^32, which is 0 in 32-bit arithmetic. A size
    // check done that way would let it through, although only one start time follows.
    message << XmlFixture("structure.xml") << DWORD{0x40000000} << DWORD{1};
    message.Reset();
    ExpectQRVThrow([&] { parser.ParseXML(message); });
    ExpectNothingCreated();

    CMessage cut(DataMessage::kEventStructureXml, 0, 0, 0);
    // Here the number stands where the document should begin, so reading already fails there.
    cut << DWORD{1000} << std::string("<Event/>");
    cut.Reset();
    ExpectQRVThrow([&] { parser.ParseXML(cut); });
    ExpectNothingCreated();
}

// ---- track documents (data message 145) ----

TEST_F(XMLParserTest, ConsoleTrackDocumentMakesTrackAndTimelines) {
    // The default track field ("Units") gives a new track one value already.
    tracks.SetDefaultFields();
    // Makes sure the field really exists; otherwise the size check further down would prove
    // nothing.
    ASSERT_EQ(tracks.GetFieldList().GetCount(), 1u);
    Parse145(XmlFixture("track_console.xml"));
    ASSERT_EQ(tracks.GetCount(), 1u);
    CDMTrack* track = tracks.FindTrack(0);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetName(), "Circuit");
    EXPECT_DOUBLE_EQ(track->GetLength(), 1.5);
    ASSERT_FALSE(track->GetAdditionalData().empty());
    EXPECT_EQ(track->GetAdditionalData()[0], "km");
    // The unit takes the place of the value the track already had. Adding it behind that value
    // would leave one value more than there are fields.
    EXPECT_EQ(track->GetAdditionalData().size(), tracks.GetFieldList().GetCount());
    EXPECT_EQ(track->GetPhotocellTimeout(), 0u);
    EXPECT_EQ(track->GetPhotocellSeparation(), 50u);

    struct Expected {
        BYTE id;
        const char* description;
        BYTE loop;
        bool inPit;
    } expected[] = {{0, "SF", 4, false}, {1, "SF-P", 3, true}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.description);
        const CDMTimeline* timeline = track->FindTimeline(e.id);
        ASSERT_NE(timeline, nullptr);
        EXPECT_EQ(timeline->GetDescription(), e.description);
        EXPECT_EQ(timeline->GetDecoderID(), 1u);
        EXPECT_EQ(timeline->GetLoopID(), e.loop);
        EXPECT_TRUE(timeline->IsLapCounter());
        EXPECT_EQ(timeline->IsInPit(), e.inPit);
        EXPECT_EQ(timeline->GetTrackOrder(), e.id);
    }
    // The track goes out before its timelines, so a receiver already knows the track when they
    // arrive.
    EXPECT_EQ(Codes(), (std::vector<WORD>{DataMessage::kTrackAdd, DataMessage::kTimelineAdd,
                                          DataMessage::kTimelineAdd}));
    // Both bodies begin with 0 although the timelines have the ids 0 and 1, so the first word is
    // not the timeline's own id.
    EXPECT_EQ(Sent(DataMessage::kTimelineAdd), (std::vector<DWORD>{0, 0}));
    EXPECT_TRUE(tracks.IsChanged());
}

TEST_F(XMLParserTest, TrackAttributesAndSections) {
    Parse145(
        "<Track Name=\"Oval\" Length=\"-250000x\" TimeOut=\"450\" Separation=\"30\">"
        "<Timeline UniqueID=\"258\" Description=\"Loop\" DecoderID=\"-1\" LoopID=\"513\" LapCounter=\"5\""
        " TrackOrder=\"7\"/><Section Name=\"S\"/><Timeline UniqueID=\"3\" Description=\"late\"/></Track>");
    CDMTrack* track = tracks.FindTrack(0);
    ASSERT_NE(track, nullptr);
    // The length is written in hundred-thousandths and read like any other number: the "x" ends
    // it, and -250000 / 100000 is -2.5.
    EXPECT_DOUBLE_EQ(track->GetLength(), -2.5);
    ASSERT_FALSE(track->GetAdditionalData().empty());
    // Without a unit in the document the value is there but empty, even though no default fields
    // were set up.
    EXPECT_EQ(track->GetAdditionalData()[0], "");
    EXPECT_EQ(track->GetPhotocellTimeout(), 450u);
    EXPECT_EQ(track->GetPhotocellSeparation(), 30u);
    // Ids of timelines and loops keep their low byte: 258 - 256 = 2 and 513 - 512 = 1. The decoder
    // id keeps all 32 bits, so -1 becomes 0xFFFFFFFF.
    const CDMTimeline* timeline = track->FindTimeline(BYTE{2});
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->GetDescription(), "Loop");
    EXPECT_EQ(timeline->GetDecoderID(), 0xFFFFFFFFu);
    EXPECT_EQ(timeline->GetLoopID(), 1);
    // A value other than 0, here 5, switches the flag on; the missing pit attribute leaves the
    // other flag off.
    EXPECT_TRUE(timeline->IsLapCounter());
    EXPECT_FALSE(timeline->IsInPit());
    EXPECT_EQ(timeline->GetTrackOrder(), 7);
    // Timelines are looked for by name: one after a section is still read.
    ASSERT_NE(track->FindTimeline(BYTE{3}), nullptr);
    EXPECT_EQ(track->FindTimeline(BYTE{3})->GetDescription(), "late");
    EXPECT_EQ(Sent(DataMessage::kTimelineAdd).size(), 2u);
}

TEST_F(XMLParserTest, TrackDocumentsThatCreateNothing) {
    std::string manyTimelines = "<Track Name=\"t\">";
    for (int i = 0; i < 6000; ++i)
        manyTimelines += "<Timeline UniqueID=\"1\"/>";
    manyTimelines += "</Track>";
    struct Case {
        const char* name;
        std::string xml;
    } cases[] = {
        {"two tracks at the top do not parse", "<Track Name=\"a\"/><Track Name=\"b\"/>"},
        {"event root", "<Event><Track Name=\"inner\"/></Event>"},
        {"broken", "<Track Name=\"a\">"},
        {"too many timelines", manyTimelines},
    };
    // The log is not cleared between these cases, so the check after the loop asks only that one
    // of them was logged as refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parse145(c.xml);
        ExpectNothingCreated();
    }
    EXPECT_TRUE(services.Logged("refused"));
}

// ---- event documents (data message 146) ----

TEST_F(XMLParserTest, NestedEventsAndRunsInAnnouncementOrder) {
    Parse146(XmlFixture("events_nested.xml"));
    CDMEvent* outer = Event("Race Day", kNone);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->GetTrackID(), 3u);
    EXPECT_EQ(outer->GetStartDate(), 1700000000u);
    CDMEvent* inner = Event("Karts", outer->GetID());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetTrackID(), 3u);
    const std::vector<CDMRun*> outerRuns = RunsOf(outer->GetID());
    ASSERT_EQ(outerRuns.size(), 1u);
    EXPECT_EQ(outerRuns[0]->GetName(), "Warm up");
    // The run belongs to the outer event alone, though it is announced only after the nested
    // event.
    EXPECT_TRUE(RunsOf(inner->GetID()).empty());
    EXPECT_EQ(Codes(),
              (std::vector<WORD>{DataMessage::kEventAdd, DataMessage::kEventAdd, DataMessage::kRunAdd}));
    EXPECT_EQ(Sent(DataMessage::kEventAdd), (std::vector<DWORD>{outer->GetID(), inner->GetID()}));
}

TEST_F(XMLParserTest, EventParentsTracksAndRunPositions) {
    const DWORD existing = events.CreateEvent(5, CDMEventList::kNoParent, "Existing", 0);
    // The document refers to its parent by a fixed id, so the stored event must have exactly this
    // one: bit 31 and number 1.
    ASSERT_EQ(existing, 0x80000001u);
    Parse146(XmlFixture("events_order.xml"));

    CDMEvent* top = Event("Top", kNone);
    ASSERT_NE(top, nullptr);
    // No track is kNone, not 0, and Child below takes over the same value from Top.
    EXPECT_EQ(top->GetTrackID(), kNone);
    CDMEvent* elsewhere = Event("Elsewhere", existing);
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_EQ(elsewhere->GetTrackID(), 5u);  // the parent's, not its own TrackID
    CDMEvent* child = Event("Child", top->GetID());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetTrackID(), kNone);
    // This is 12345 with bit 31 set. A parent with a proper event id that is not stored is only
    // logged: the event is still made, without a track.
    CDMEvent* orphan = Event("Orphan", 0x80003039);
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->GetTrackID(), kNone);
    EXPECT_TRUE(services.Logged("no stored event"));

    // A run before a nested event is not read.
    const std::vector<CDMRun*> topRuns = RunsOf(top->GetID());
    ASSERT_EQ(topRuns.size(), 1u);
    EXPECT_EQ(topRuns[0]->GetName(), "late");
}

TEST_F(XMLParserTest, HostileEventDocumentsAreRefusedWhole) {
    // One level more than allowed, and every level is an event, so the depth is also the number of
    // events.
    std::string deep;
    for (int i = 0; i < kXMLMaxEventDepth + 1; ++i)
        deep += "<Event Name=\"e\">";
    for (int i = 0; i < kXMLMaxEventDepth + 1; ++i)
        deep += "</Event>";
    std::string manyRuns = "<Event Name=\"e\">";
    for (int i = 0; i < 6000; ++i)
        manyRuns += "<Run Name=\"r\"/>";
    manyRuns += "</Event>";
    // In the "parent 0" case the outer event is fine and only the nested one is refused, yet
    // neither may be made. The parents are therefore checked before the first event is created.
    struct Case {
        const char* name;
        std::string xml;
        const char* log;
    } cases[] = {
        {"nested too deep", deep, "deeper"},
        {"too many runs", manyRuns, "more than"},
        {"broken", "<Event Name=\"e\"><Run/>", nullptr},
        // Parents of another kind: 0 and 12345 read back with bit 31, the competitor database
        // holds no events.
        {"parent 0", "<Event Name=\"a\"><Event Name=\"b\" ParentEventID=\"0\"/></Event>",
         "ParentEventID 0 of \"b\" is not an event"},
        {"parent without the event bit", "<Event Name=\"a\" ParentEventID=\"12345\"/>",
         "ParentEventID 12345"},
        {"parent competitor database", "<Event Name=\"a\" ParentEventID=\"-2147483648\"/>",
         "ParentEventID -2147483648"},
        {"track root", "<Track Name=\"t\"/>", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.log.clear();
        Parse146(c.xml);
        ExpectNothingCreated();
        if (c.log != nullptr) {
            EXPECT_TRUE(services.Logged(c.log)) << services.LogText();
        }
    }
    // The deepest nesting allowed is accepted.
    deep.clear();
    for (int i = 0; i < kXMLMaxEventDepth; ++i)
        deep += "<Event Name=\"e\">";
    for (int i = 0; i < kXMLMaxEventDepth; ++i)
        deep += "</Event>";
    Parse146(deep);
    EXPECT_EQ(events.GetCount(), static_cast<DWORD>(kXMLMaxEventDepth));
}

}  // namespace xmlparser_test
