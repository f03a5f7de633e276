// The merge definition: its defaults and item list, the stored text written and read back (a table
// of definitions), the text of a worded example checked by another XML parser, the spellings of
// the run settings read too, bad and oversized texts, and the merge record it stores through a
// client fed as its result manager.
#include "console/merges/model/MergeInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "console/merges/model/tests/MergesTestSupport.h"
#include "kernel/QRVException.h"
#include "platform/tests/CommaLocale.h"
#include "platform/tests/TempFolder.h"

namespace merge_info_test {

using namespace mergestest;
using datatest::kCupID;
using datatest::kMergeID;

// The text writes a source's id as upper-case hex without a prefix, so these appear as 40000010,
// 4000001A and 2000000B. The last two end in a letter, which lets the tests see the letter case.
constexpr DWORD kRun1 = 0x40000010;
constexpr DWORD kRun2 = 0x4000001A;
constexpr DWORD kMerge2 = 0x2000000B;

// Everything a definition holds that the stored text carries, one line.
std::string Describe(const CMergeInfo& info) {
    // The name, the event and the sort type are left out because the text does not carry them; the
    // tests check those on their own. Two definitions that give the same line are treated as equal
    // below.
    std::ostringstream out;
    out << "desc " << info.m_descending << " same " << info.m_sameForAll << " dup " << info.m_duplicate
        << " calc " << info.m_calculateType << " bestx " << info.m_bestOutOf << " req " << info.m_requirement
        << " value '" << info.m_requirementValue << "' from " << info.m_notQualifiedFrom << " topx "
        << info.m_topX << " lap " << info.m_minimumLapTime << " laps " << info.m_minimumLaps << " keep "
        << info.m_keepNotQualified;
    for (const auto& item : info.m_items) {
        // The switch back to decimal is needed because std::hex stays set on the stream: a maximum
        // of 20 would otherwise print as 14.
        out << " | " << std::hex << item->m_id << std::dec << " f" << item->m_filter;
        // The range is printed just for the two filters that store one. A source with another
        // filter still holds the default 1 to 20, or whatever was set, and none of that would
        // survive the text, so printing it could make a correct round trip look broken.
        if (item->m_filter == CMergeItem::kFilterPoints || item->m_filter == CMergeItem::kFilterPosition)
            out << " " << item->m_min << ".." << item->m_max;
        if (item->m_filter == CMergeItem::kFilterQualified)
            out << " q" << item->m_qualified;
        if (item->m_filter == CMergeItem::kFilterClass || item->m_filter == CMergeItem::kFilterField) {
            out << " " << item->m_field << ":";
            for (const std::string& value : item->m_values)
                out << " " << value;
        }
    }
    return out.str();
}

std::string Read(const std::string& text) {
    // A new definition for each text: what the text does not set shows up as its default, so the
    // expected lines can state both what was read and what was left alone.
    CMergeInfo info;
    info.PrepareMerge(text);
    return Describe(info);
}

TEST(MergeInfoTest, ANewDefinitionHasTheDefaultsAndItsItemListKeepsOrderUpToFiftyOne) {
    CMergeInfo info;
    // The first id is the merge to edit and the second the event. QRV_NO_ID as the merge means a
    // new definition, which keeps the event given here; with a stored merge the event comes from
    // the merge, as the storing tests check.
    info.SetEventID(QRV_NO_ID, kCupID);
    EXPECT_EQ(info.GetName(), "New Merge");
    EXPECT_EQ(info.m_eventId, kCupID);
    EXPECT_EQ(info.m_sortType, 1);
    // A best-out-of of -1 means the option is not set and no bestx attribute is written, while 0
    // is a value of its own and is written as bestx="0". The cases of the next test hold both.
    EXPECT_EQ(Describe(info),
              "desc 0 same 0 dup 5 calc 0 bestx -1 req 0 value '' from 0 topx 0 lap 0 laps 0 keep 1");
    EXPECT_EQ(CMergeInfo::WordOf(info.m_identifierWords, info.m_duplicate), "noclass");
    EXPECT_EQ(CMergeInfo::WordOf(info.m_identifierWords, 14), "additional8");
    EXPECT_EQ(CMergeInfo::WordOf(info.m_calculationWords, info.m_calculateType), "min");

    CMergeItem* first = info.AddMergeItem(kRun1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_min, 1);
    EXPECT_EQ(first->m_max, 20);
    EXPECT_EQ(info.AddMergeItem(kRun1), first) << "an id already there is not added twice";
    // Starts at 1 because kRun1 is already in, so the items run from kRun1 to kRun1 + 50, which
    // makes 51. kRun2 is kRun1 + 10 and so is among them; the refused extra id has to be kMerge2,
    // since a known id would return its existing item even in a full list.
    for (DWORD i = 1; i < CMergeInfo::kMaxMergeItems; ++i)
        ASSERT_NE(info.AddMergeItem(kRun1 + i), nullptr) << "item " << i + 1;
    EXPECT_EQ(info.MergeItemGetCount(), 51);
    EXPECT_EQ(info.AddMergeItem(kMerge2), nullptr) << "the 52nd is refused";

    info.RemoveMergeItem(kMerge2);  // not there
    info.RemoveMergeItem(kRun1 + 1);
    // Removing an unknown id changes nothing, so one item is gone, not two. The items behind it
    // move up: index 1 now holds kRun1 + 2, and the last id, kRun1 + 50, sits at index 49.
    ASSERT_EQ(info.MergeItemGetCount(), 50);
    EXPECT_EQ(info.MergeItemGetAt(0)->m_id, kRun1);
    EXPECT_EQ(info.MergeItemGetAt(1)->m_id, kRun1 + 2);
    EXPECT_EQ(info.MergeItemGetAt(49)->m_id, kRun1 + 50);
    // With 50 items left, 50 is the first index past the end. The exception arrives as a pointer
    // and goes to its owner before the first ASSERT, because a failing ASSERT returns from the
    // test at once.
    try {
        info.MergeItemGetAt(50);
        ADD_FAILURE() << "an index past the items was taken";
    } catch (CQRVException* e) {
        CQRVExceptionPtr owned(e);
        ASSERT_FALSE(e->GetTrace().empty());
        EXPECT_EQ(e->GetTrace().front(), "CMergeInfo::MergeItemGetAt()");
    }
}

// Each definition is written, read into a new definition and must come back whole; the written
// text must hold the fragments given.
TEST(MergeInfoTest, EveryFilterCollectorOptionAndRequirementComesBackFromItsText) {
    // One definition to try: define changes a new definition, written lists fragments its text
    // must contain, and notWritten lists fragments that must be absent. Cases that have nothing to
    // exclude leave the last one out.
    struct Case {
        const char* name;
        std::function<void(CMergeInfo&)> define;
        std::vector<std::string> written;
        std::vector<std::string> notWritten = {};
    };
    const std::vector<Case> cases = {
        {"no sources",
         [](CMergeInfo&) {},
         {"<MERGE>", "<COLLECTOR descending=\"0\" sameforall=\"0\" duplicate=\"noclass\" method=\"min\"/>"},
         {"RESULTS", "bestx", "FILTER"}},
        {"position and points filters",
         [](CMergeInfo& i) {
             CMergeItem* a = i.AddMergeItem(kRun1);
             a->m_filter = CMergeItem::kFilterPosition;
             a->m_min = 3;
             a->m_max = 12;
             CMergeItem* b = i.AddMergeItem(kMerge2);
             b->m_filter = CMergeItem::kFilterPoints;
             b->m_min = 0;
             b->m_max = 150;
             // A source without a filter becomes a single self-closing RESULTS element; the two
             // before it need an opening and a closing tag around their FILTER.
             i.AddMergeItem(kRun2);
         },
         {"<RESULTS id=\"40000010\">", "<FILTER name=\"pos\" min=\"3\" max=\"12\"/>",
          "<RESULTS id=\"2000000B\">", "<FILTER name=\"points\" min=\"0\" max=\"150\"/>",
          "<RESULTS id=\"4000001A\"/>"}},
        {"class and other field filters",
         [](CMergeInfo& i) {
             // Class and other field filters share the name "field" in the text and differ in the
             // field attribute, so field="class" is what brings the class filter back. The values
             // are numbered from value0, and the ampersand must be escaped and read back as a
             // plain character.
             CMergeItem* a = i.AddMergeItem(kRun1);
             a->m_filter = CMergeItem::kFilterClass;
             a->m_field = "class";
             a->m_values = {"Junior", "Senior & Co"};
             CMergeItem* b = i.AddMergeItem(kRun2);
             b->m_filter = CMergeItem::kFilterField;
             b->m_field = "additional2";
             b->m_values = {"Club"};
             i.m_sameForAll = 1;
         },
         {"<FILTER name=\"field\" field=\"class\" value0=\"Junior\" value1=\"Senior &amp; Co\"/>",
          "<FILTER name=\"field\" field=\"additional2\" value0=\"Club\"/>", "sameforall=\"1\""}},
        {"qualified in a run the mirror lacks",
         [](CMergeInfo& i) {
             // This definition was given no client, so the run cannot be looked up and the filter
             // is written bare, without a type. With the run at hand its own qualification
             // settings are copied in, which the last test of this file checks.
             CMergeItem* a = i.AddMergeItem(kRun1);
             a->m_filter = CMergeItem::kFilterQualified;
             a->m_qualified = 1;
         },
         {"<FILTER name=\"qualified\"/>"}},
        {"collector options",
         [](CMergeInfo& i) {
             i.m_descending = 1;
             i.m_duplicate = CMergeInfo::kIdentifierDriverRegistration;
             i.m_calculateType = CMergeInfo::kCalculateAverage;
             i.m_bestOutOf = 0;
         },
         {"descending=\"1\"", "duplicate=\"driverregistration\"", "method=\"avg\"", "bestx=\"0\""}},
        {"best lap within a percentage",
         [](CMergeInfo& i) {
             // The percentage is held and written as text, so 107 and, in the next case, 110.5
             // must come back character for character rather than as reformatted numbers.
             i.m_requirement = CMergeInfo::kRequireBestLapPercent;
             i.m_requirementValue = "107";
             i.m_keepNotQualified = 0;
         },
         {"<FILTER name=\"qualified\" type=\"bestlaptime\" percentage=\"107\" keep_not_qualified=\"0\"/>"}},
        {"best lap within a percentage of the top x",
         [](CMergeInfo& i) {
             i.m_requirement = CMergeInfo::kRequireBestLapTopXPercent;
             i.m_requirementValue = "110.5";
             i.m_topX = 3;
         },
         {"type=\"bestlaptime_topx\" percentage=\"110.5\" topx=\"3\" keep_not_qualified=\"1\""}},
        {"minimum lap time",
         [](CMergeInfo& i) {
             i.m_requirement = CMergeInfo::kRequireMinimumLapTime;
             // Microseconds: 83456000 is 83.456 seconds, written as 0:01:23.456. Reading has to
             // turn that text back into the same number.
             i.m_minimumLapTime = 83456000;
         },
         {"type=\"minlaptime\" laptime=\"0:01:23.456\""}},
        {"laps rounded up and down",
         [](CMergeInfo& i) {
             // Rounding down has the type word "lapsdown"; rounding up is written as plain "laps",
             // which the exact text in the next test covers.
             i.m_requirement = CMergeInfo::kRequireLapsPercentDown;
             i.m_requirementValue = "75";
         },
         {"type=\"lapsdown\" percentage=\"75\""}},
        {"minimum laps",
         [](CMergeInfo& i) {
             i.m_requirement = CMergeInfo::kRequireMinimumLaps;
             i.m_minimumLaps = 9;
         },
         {"type=\"minlaps\" laps=\"9\""}},
        {"not qualified from a position",
         [](CMergeInfo& i) {
             i.m_requirement = CMergeInfo::kRequirePosition;
             // The text holds the last position that still qualifies, the definition the first
             // that does not: 31 is written as max="30", and reading adds the 1 again.
             i.m_notQualifiedFrom = 31;
         },
         {"<FILTER name=\"pos\" min=\"1\" max=\"30\" keep_not_qualified=\"1\"/>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMergeInfo written;
        c.define(written);
        const std::string text = written.CreateXML(nullptr);
        // The fragments pin the words themselves. The round trip below would also succeed if
        // writer and reader agreed on a wrong word, and other readers of the text would then not
        // understand it.
        for (const std::string& fragment : c.written)
            EXPECT_NE(text.find(fragment), std::string::npos) << fragment << " not in\n" << text;
        for (const std::string& fragment : c.notWritten)
            EXPECT_EQ(text.find(fragment), std::string::npos) << fragment << " in\n" << text;
        EXPECT_EQ(Read(text), Describe(written)) << text;
    }
}

TEST(MergeInfoTest, TheWordedRaceExampleIsThisTextAndAnotherParserReadsIt) {
    CMergeInfo info;
    // Nothing of the sort type shows in the expected text; a stored merge carries it as its merge
    // kind instead.
    info.m_sortType = CMergeInfo::kSortRace;
    CMergeItem* first = info.AddMergeItem(kRun1);
    first->m_filter = CMergeItem::kFilterPosition;
    info.AddMergeItem(kRun2);
    info.m_calculateType = CMergeInfo::kCalculateSum;
    info.m_requirement = CMergeInfo::kRequireLapsPercentUp;
    info.SetRequirementValue("50");
    const std::string text = info.CreateXML(nullptr);
    // Compared whole, so line ends, attribute order and the sources standing before the collector
    // all count. The collector has a closing tag here because it holds the requirement; without
    // one it is self-closing, as in the first case above.
    EXPECT_EQ(text,
              "<MERGE>\r\n"
              "<RESULTS id=\"40000010\">\r\n"
              "<FILTER name=\"pos\" min=\"1\" max=\"20\"/>\r\n"
              "</RESULTS>\r\n"
              "<RESULTS id=\"4000001A\"/>\r\n"
              "<COLLECTOR descending=\"0\" sameforall=\"0\" duplicate=\"noclass\" method=\"sum\">\r\n"
              "<FILTER name=\"qualified\" type=\"laps\" percentage=\"50\" keep_not_qualified=\"1\"/>\r\n"
              "</COLLECTOR>\r\n"
              "</MERGE>\r\n");

    TempFolder folder;
    const std::string path = (folder.Path() / "merge.xml").string();
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // xmllint opens it. Binary mode keeps the line ends as written.
    std::ofstream(path, std::ios::binary) << text;
    // Joins four values into one line: the number of sources, the first source's max, the method
    // and the percentage, hence "2 20 sum 50". std::system returns just a status, so the output
    // goes to a second file that is read back.
    const std::string query =
        "xmllint --xpath \"concat(count(/MERGE/RESULTS),' ',/MERGE/RESULTS[1]/FILTER/@max,' ',"
        "/MERGE/COLLECTOR/@method,' ',/MERGE/COLLECTOR/FILTER/@percentage)\" '" +
        path + "' > '" + path + ".out' 2>&1";
    ASSERT_EQ(std::system(query.c_str()), 0) << "xmllint refused the text";
    std::ifstream answer(path + ".out");
    std::string read((std::istreambuf_iterator<char>(answer)), std::istreambuf_iterator<char>());
    EXPECT_EQ(read.substr(0, read.find_last_not_of("\r\n") + 1), "2 20 sum 50");
}

// What other writers put into the text (the run settings' spellings, hand-made texts) is read as
// far as it goes.
TEST(MergeInfoTest, ReadingTakesBothSpellingsAndStopsWhereTheFormatSays) {
    // The collector part that most expected lines share. It also shows that a text without these
    // attributes leaves the defaults standing.
    const std::string defaults = "desc 0 same 0 dup 5 calc 0 bestx -1 ";
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // A requirement filter without keep_not_qualified reads as keep 0, although a new definition
    // starts with 1. A second RESULTS with a known id adds no item, an unknown filter name leaves
    // the source unfiltered (f0), and a number is read up to its first bad character: "9z" gives
    // 9, "x" gives 0.
    const std::vector<Case> cases = {
        {"minimum lap time in microseconds",
         "<MERGE><COLLECTOR><FILTER name='qualified' type='minbestlaptime' time='83456000' "
         "keep_not_qualified='1'/></COLLECTOR></MERGE>",
         defaults + "req 3 value '' from 0 topx 0 lap 83456000 laps 0 keep 1"},
        {"minimum lap time as text",
         "<MERGE><COLLECTOR><FILTER name='qualified' type='minlaptime' "
         "laptime='0:01:23.456'/></COLLECTOR></MERGE>",
         defaults + "req 3 value '' from 0 topx 0 lap 83456000 laps 0 keep 0"},
        {"minimum laps in minlaps",
         "<MERGE><COLLECTOR><FILTER name='qualified' type='minlaps' minlaps='7' "
         "laps='2'/></COLLECTOR></MERGE>",
         defaults + "req 6 value '' from 0 topx 0 lap 0 laps 7 keep 0"},
        {"minimum laps in laps",
         "<MERGE><COLLECTOR><FILTER name='qualified' type='minlaps' laps='5'/></COLLECTOR></MERGE>",
         defaults + "req 6 value '' from 0 topx 0 lap 0 laps 5 keep 0"},
        {"an unknown type keeps the requirement, not keep",
         "<MERGE><COLLECTOR method='max' duplicate='nosuchword'><FILTER name='qualified' "
         "type='fastest'/></COLLECTOR></MERGE>",
         "desc 0 same 0 dup 5 calc 1 bestx -1 req 0 value '' from 0 topx 0 lap 0 laps 0 keep 0"},
        {"a class list ends at its first empty value; only the first filter counts",
         "<MERGE><RESULTS id='40000010'><FILTER name='field' field='class' value0='A' value1='' value2='C'/>"
         "<FILTER name='pos' min='1' max='3'/></RESULTS><RESULTS id='40000010'/></MERGE>",
         defaults + "req 0 value '' from 0 topx 0 lap 0 laps 0 keep 1 | 40000010 f3 class: A"},
        {"a collector before the sources is not the definition's",
         "<MERGE><COLLECTOR method='sum'/><RESULTS id='2000000b'><FILTER name='other'/></RESULTS></MERGE>",
         defaults + "req 0 value '' from 0 topx 0 lap 0 laps 0 keep 1 | 2000000b f0"},
        {"numbers that do not parse read 0",
         "<MERGE><RESULTS id='40000010'><FILTER name='points' min='x' max='9z'/></RESULTS>"
         "<COLLECTOR bestx='many'><FILTER name='pos' max='2147483647' "
         "keep_not_qualified='yes'/></COLLECTOR></MERGE>",
         "desc 0 same 0 dup 5 calc 0 bestx 0 req 7 value '' from -2147483648 topx 0 lap 0 laps 0 keep 0 | "
         "40000010 f1 0..9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.text), c.expected);
    }
}

TEST(MergeInfoTest, ABadTextLeavesTheDefinitionAsItWasAndSourcesPastTheFiftyFirstAreNotRead) {
    for (const std::string bad : {"", "not xml at all", "<MERGE><RESULTS id='40000010'>",
                                  "<OTHER><RESULTS id='1'/></OTHER>", "<MERGE></MERGX>"}) {
        SCOPED_TRACE(bad);
        CMergeInfo info;
        info.SetName("Kept");
        // The definition starts with a name and a filtered source of its own, so a reader that
        // clears it before finding the text bad would be noticed. One of the texts breaks off
        // after a valid source, which must not get in either.
        info.AddMergeItem(kRun2)->m_filter = CMergeItem::kFilterPosition;
        const std::string before = Describe(info);
        info.PrepareMerge(bad);
        EXPECT_EQ(Describe(info), before);
        EXPECT_EQ(info.GetName(), "Kept");
    }

    std::string big = "<MERGE>\r\n";
    // Sixty sources, nine more than fit. The first 51 are kept in order, so the last one read is
    // kRun1 + 50, and the reader must still get past the other nine to reach the collector.
    for (DWORD i = 0; i < 60; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "%X", static_cast<unsigned>(kRun1 + i));
        big += std::string("<RESULTS id=\"") + id + "\"/>\r\n";
    }
    big += "<COLLECTOR method=\"sum\"/>\r\n</MERGE>\r\n";
    CMergeInfo info;
    info.PrepareMerge(big);
    ASSERT_EQ(info.MergeItemGetCount(), 51);
    EXPECT_EQ(info.MergeItemGetAt(50)->m_id, kRun1 + 50);
    EXPECT_EQ(info.m_calculateType, CMergeInfo::kCalculateSum)
        << "the collector after the last source is read";
}

// ---- storing through the client ------------------------------------------------------------------

class StoredMergeTest : public ::testing::Test {
protected:
    void SetUp() override {
        fed.Connect();
        info.Initialize(&fed.client);
    }
    // The server's merge kMergeID with these flags and definition text.
    void ServerMerge(BYTE flags, const std::string& text) {
        CModifyMerge merge;
        merge.SetID(kMergeID);
        merge.SetEventID(kCupID);
        merge.SetName("Final");
        merge.SetMergeKind(kMergeKindRace);
        merge.SetFlags(flags);
        // An empty text leaves the setting out altogether, which is how a merge without a
        // definition is made for the test further down.
        if (!text.empty())
            merge.GetSettings().Add("XML", text);
        fed.ModifyMerge(merge);
    }

    // Declared before info so that it is destroyed after it: info is given a pointer to this
    // client in SetUp.
    FedClient fed;
    CMergeInfo info;
};

TEST_F(StoredMergeTest, StoringSendsNameKindTextAndTheFlagsInOneSynchronisation) {
    struct Case {
        const char* name;
        BYTE before;
        bool calculate;
        BYTE sent;
    };
    // Storing clears 0x04, sets or clears 0x02 as the calculation is asked for or not, and keeps
    // the other bits. So 0x44 with a calculation becomes 0x42, and 0x84 without one becomes 0x80.
    const Case cases[] = {
        {"computed, stored without calculating", 0x04 | 0x80, false, 0x80},
        {"computed, calculation asked", 0x04 | 0x40, true, 0x42},
        {"asked before, stored without", 0x02, false, 0x00},
        {"new state", 0x00, true, 0x02},
    };
    const std::string stored =
        "<MERGE><RESULTS id='40000000'><FILTER name='pos' min='1' max='5'/></RESULTS>"
        "<COLLECTOR method='sum'/></MERGE>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerMerge(c.before, stored);
        CMergeInfo edited;
        edited.Initialize(&fed.client);
        // No event is passed, so the one expected below can come just from the stored merge, as do
        // the name, the sort type and the single source.
        edited.SetEventID(kMergeID, QRV_NO_ID);
        EXPECT_EQ(edited.m_eventId, kCupID) << "the merge's own event";
        EXPECT_EQ(edited.GetName(), "Final");
        EXPECT_EQ(edited.m_sortType, CMergeInfo::kSortRace);
        ASSERT_EQ(edited.MergeItemGetCount(), 1);
        edited.SetName("Final B");
        edited.CreateMerge(c.calculate);
        const std::vector<Sent> sent = fed.TakeSent();
        // Name, flags and text must travel in one message, and as a change of the existing merge
        // rather than a new one.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].code, DataMessage::kMergeModify);
        const auto merge = ReadMerge(sent[0]);
        EXPECT_EQ(merge->GetID(), kMergeID);
        EXPECT_EQ(merge->GetFlags(), c.sent);
        EXPECT_EQ(merge->GetName(), "Final B");
        EXPECT_EQ(merge->GetMergeKind(), kMergeKindRace);
        EXPECT_EQ(merge->GetSettings().GetString("XML"), edited.CreateXML(nullptr));
    }
}

TEST_F(StoredMergeTest, AMergeWithoutTextLoadsAsDefaultsAndANewOneIsAddedEachTime) {
    ServerMerge(0x04, "");
    CMergeInfo edited;
    edited.Initialize(&fed.client);
    edited.SetEventID(kMergeID, QRV_NO_ID);
    EXPECT_EQ(edited.GetName(), "Final");
    EXPECT_EQ(edited.MergeItemGetCount(), 0);
    // The name is taken from the merge, but everything the text would have set must equal an
    // untouched definition.
    EXPECT_EQ(Describe(edited), Describe(CMergeInfo()));

    info.SetEventID(QRV_NO_ID, kCupID);
    info.SetSortType(CMergeInfo::kSortPoints);
    info.AddMergeItem(datatest::kRunID);
    info.CreateMerge(true);
    // The definition does not take on the id of the merge it has just added, so a second store
    // adds another merge instead of changing the first.
    info.CreateMerge(false);
    const std::vector<Sent> sent = fed.TakeSent();
    ASSERT_EQ(sent.size(), 2u) << "each store of a new definition adds a merge";
    for (const Sent& one : sent) {
        EXPECT_EQ(one.code, DataMessage::kMergeAdd);
        const auto merge = ReadMerge(one);
        EXPECT_EQ(merge->GetEventID(), kCupID);
        EXPECT_EQ(merge->GetName(), "New Merge");
        EXPECT_EQ(merge->GetMergeKind(), kMergeKindPoints);
    }
    EXPECT_EQ(ReadMerge(sent[0])->GetFlags(), kMergeFlagCalculate);
    EXPECT_EQ(ReadMerge(sent[1])->GetFlags(), 0);

    // A merge the mirror does not hold: usable, and storing it sends nothing.
    CMergeInfo gone;
    gone.Initialize(&fed.client);
    gone.SetEventID(0x20000077, kCupID);
    EXPECT_EQ(gone.MergeItemGetCount(), 0);
    // An id the client does not know is not turned into a new merge; just QRV_NO_ID leads to an
    // add.
    gone.CreateMerge(true);
    EXPECT_TRUE(fed.TakeSent().empty());
}

// A source filtered by its run's own qualification copies the run's percentage as "%f" with a
// point, the form the server reads, also under a German user's settings.
TEST_F(StoredMergeTest, AQualifiedSourceWritesItsRunsPercentageWithAPointUnderACommaLocale) {
    CommaLocale comma;
    // Makes sure the comma really is the decimal sign now. Under a point locale the checks below
    // would pass without showing anything.
    ASSERT_COMMA_LOCALE(comma);
    struct Case {
        const char* percentage;
        const char* written;
    };
    // "%f" gives six decimals, so 102.5 becomes 102.500000. A null marks the case where a
    // percentage of 0 must leave the attribute out.
    const Case cases[] = {
        {"102.5", "percentage=\"102.500000\""}, {"107", "percentage=\"107.000000\""}, {"0", nullptr}};
    DWORD run = kRun1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percentage);
        // Each case gets a run id of its own, from kRun1 + 1 on, so no case meets the settings of
        // the run before it.
        ++run;
        fed.FromServer(DataMessage::kRunAdd,
                       RunBytes(run, kCupID, "Qualifying", 0,
                                {{"type", "bestlaptime"}, {"percentage", c.percentage}, {"maxpos", "12"}}));
        ASSERT_NE(fed.client.RunFind(run), nullptr);
        CMergeInfo edited;
        edited.Initialize(&fed.client);
        edited.SetEventID(QRV_NO_ID, kCupID);
        edited.AddMergeItem(run)->m_filter = CMergeItem::kFilterQualified;
        const std::string xml = edited.CreateXML(nullptr);
        EXPECT_NE(xml.find("<FILTER name=\"qualified\" type=\"bestlaptime\""), std::string::npos) << xml;
        EXPECT_NE(xml.find("maxpos=\"12\""), std::string::npos) << xml;
        if (c.written != nullptr)
            EXPECT_NE(xml.find(c.written), std::string::npos) << xml;
        else
            EXPECT_EQ(xml.find("percentage="), std::string::npos) << xml;
    }
}

}  // namespace merge_info_test
