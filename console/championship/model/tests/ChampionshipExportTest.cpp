/*
 * Checks the text of ExportToXML: once in full for two small rounds, then piece by piece under
 * different options, and finally through programs that know nothing of the model. The data goes
 * from TwoRounds or fx::ThreeRounds through fx::Document and fx::Load into a championship, whose
 * export is searched or written to a file. In the last test xmllint judges the file and a small
 * Python script adds up the points again, its printed lines coming back through OutputOf.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "console/championship/model/Championship.h"
#include "console/championship/model/tests/ChampionshipFixtures.h"
#include "platform/tests/TempFolder.h"

namespace fx = championship_fixture;

namespace championship_export_test {

// Two rounds (R1; R1 and R2); number 2 missed the second round and has no R2 there either.
std::vector<fx::Round> TwoRounds() {
    // In the innermost braces stand the result's id, its points and its position. The position in
    // the round is given separately, so number 1 can be first in "Two" while being second in its
    // only result there.
    return {{"One",
             1,
             {{"1", "A", 1, {{1, 25, 1}}, "Anna", "Berg"}, {"2", "A", 2, {{1, 20, 2}}, "Bo", "Dahl"}},
             "01.05.2026"},
            {"Two", 2, {{"1", "A", 1, {{1, 12.5, 2}}, "Anna", "Berg"}}, "02.05.2026"}};
}

// Runs a shell command and returns what it prints. If the pipe cannot be opened the text is empty,
// which the caller notices when comparing; a command that ends with an error fails the test here,
// but its output is still returned.
std::string OutputOf(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        std::size_t read = 0;
        // The buffer has no terminating zero, so the number of bytes read has to go along with it.
        // The last piece is usually shorter than the buffer.
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, read);
        EXPECT_EQ(::pclose(pipe), 0) << command;
    }
    return output;
}

TEST(ChampionshipExportTest, TheExportCarriesTheRoundsAndEveryRowRoundByRound) {
    auto championship = fx::Load(fx::Document("", TwoRounds()));
    ASSERT_NE(championship, nullptr);
    // Each competitor gets one event per round and one result per result of that round, empty
    // where nothing was scored, so the entries line up with the list at the top. Number 1 has 25 +
    // 12.5 = 37.5; number 2 has 20 and thus a diff of 17.5.
    EXPECT_EQ(
        championship->ExportToXML(),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><championship id=\"C1\" name=\"Cup\" season=\"2026\" "
        "class=\"Open\">\r\n"
        "<event name=\"One\" date=\"01.05.2026\">\r\n"
        "<result name=\"Race 1\" shortname=\"R1\"/>\r\n"
        "</event>\r\n"
        "<event name=\"Two\" date=\"02.05.2026\">\r\n"
        "<result name=\"Race 1\" shortname=\"R1\"/>\r\n"
        "<result name=\"Race 2\" shortname=\"R2\"/>\r\n"
        "</event>\r\n"
        "<competitor no=\"1\" firstname=\"Anna\" lastname=\"Berg\" class=\"A\" position=\"1\" total=\"37.5\" "
        "diff=\"0\" gap=\"0\">\r\n"
        "<event points=\"25\" position=\"1\">\r\n"
        "<result points=\"25\" position=\"1\"/>\r\n"
        "</event>\r\n"
        "<event points=\"12.5\" position=\"1\">\r\n"
        "<result points=\"12.5\" position=\"2\"/>\r\n"
        "<result/>\r\n"
        "</event>\r\n"
        "</competitor>\r\n"
        "<competitor no=\"2\" firstname=\"Bo\" lastname=\"Dahl\" class=\"A\" position=\"2\" total=\"20\" "
        "diff=\"17.5\" gap=\"17.5\">\r\n"
        "<event points=\"20\" position=\"2\">\r\n"
        "<result points=\"20\" position=\"2\"/>\r\n"
        "</event>\r\n"
        "<event>\r\n"
        "<result/>\r\n"
        "<result/>\r\n"
        "</event>\r\n"
        "</competitor>\r\n"
        "</championship>\r\n");

    // With neither rounds nor rows the element closes itself, and unlike in a saved document there
    // are no footers.
    CChampionship empty(1, -1);
    EXPECT_EQ(empty.ExportToXML(),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><championship id=\"\" name=\"\" season=\"\" "
              "class=\"\"/>\r\n");
}

TEST(ChampionshipExportTest, DroppedPointsShowUnderAValidResultsRuleAndTextsBecomeUtf8) {
    struct Case {
        const char* options;
        const char* first;  // the first competitor's totals as written
        const char* second;
    };
    // With one valid result number 1 keeps 25 and drops 12.5, so number 2 is 25 - 20 = 5 behind. A
    // count of 5 exceeds the two rounds and drops nothing, yet dropped="0" is written because the
    // rule is on. Under "lesspoints" 20 leads, and the diff becomes 20 - 37.5 = -17.5.
    const Case cases[] = {
        {"", "total=\"37.5\" diff=\"0\" gap=\"0\"", "total=\"20\" diff=\"17.5\" gap=\"17.5\""},
        {R"(validmethod="validruns" validcount="1")", "total=\"25\" dropped=\"12.5\" diff=\"0\" gap=\"0\"",
         "total=\"20\" dropped=\"0\" diff=\"5\" gap=\"5\""},
        {R"(validmethod="validevents" validcount="5")", "total=\"37.5\" dropped=\"0\" diff=\"0\" gap=\"0\"",
         "total=\"20\" dropped=\"0\" diff=\"17.5\" gap=\"17.5\""},
        {R"(sort="lesspoints")", "total=\"20\" diff=\"0\" gap=\"0\"",
         "total=\"37.5\" diff=\"-17.5\" gap=\"-17.5\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        auto championship = fx::Load(fx::Document(c.options, TwoRounds()));
        ASSERT_NE(championship, nullptr);
        const std::string text = championship->ExportToXML();
        const auto first = text.find("<competitor ");
        const auto second = text.find("<competitor ", first + 1);
        ASSERT_NE(second, std::string::npos);
        EXPECT_NE(text.find(c.first, first), std::string::npos) << text.substr(first, 140);
        // Finding the totals is not enough: they must stand before the second competitor, or they
        // would belong to the wrong row.
        EXPECT_LT(text.find(c.first, first), second);
        EXPECT_NE(text.find(c.second, second), std::string::npos) << text.substr(second, 140);
    }
    // Round points are the group's points, results dropped or not.
    auto dropped = fx::Load(fx::Document(R"(validmethod="validruns" validcount="1")", TwoRounds()));
    // The 12.5 dropped from the total must still appear in its round.
    ASSERT_NE(dropped, nullptr);
    EXPECT_NE(
        dropped->ExportToXML().find("<event points=\"12.5\" position=\"1\">\r\n<result points=\"12.5\""),
        std::string::npos);

    CChampionship accented(1, -1);
    // The bytes are read as Windows-1252: E9 becomes é and 80 the euro sign. Latin-1 would agree
    // on E9 but make 80 a control character, so the second byte tells the two apart.
    accented.SetName("Caf\xE9 \x80");
    accented.SetClass("<A&B>");
    const std::string text = accented.ExportToXML();
    EXPECT_NE(text.find("name=\"Caf\xC3\xA9 \xE2\x82\xAC\""), std::string::npos) << text;
    EXPECT_NE(text.find("class=\"&lt;A&amp;B&gt;\""), std::string::npos) << text;
}

// Other readers than ours accept the export, and the totals it states are what an independent
// sum over its own per-result points gives.
TEST(ChampionshipExportTest, OtherReadersAgreeWithTheTotals) {
    if (std::system("xmllint --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint is not installed";
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const auto script = folder.Path() / "totals.py";
    // The unnamed stream is closed at the end of this statement, so the script is complete on disk
    // before Python is started. It skips results without points, keeps the highest ones if a limit
    // is given, and prints the exported total beside its own sum.
    std::ofstream(script)
        << "import sys, xml.etree.ElementTree as T\n"
           "best = int(sys.argv[2])\n"
           "root = T.parse(sys.argv[1]).getroot()\n"
           "print(root.get('name'))\n"
           "for c in root.findall('competitor'):\n"
           "    points = sorted((float(r.get('points')) for e in c.findall('event')\n"
           "                     for r in e.findall('result') if r.get('points') is not None),\n"
           "                    reverse=True)\n"
           "    if best > 0:\n"
           "        points = points[:best]\n"
           "    print(c.get('no'), c.get('position'), c.get('total'), '%g' % sum(points))\n";
    struct Case {
        const char* options;
        int best;  // results that count; 0 for all
        const char* expected;
    };
    // The last two numbers of each line, exported total and recomputed sum, must agree. With only
    // two results counting, number 1 goes from 70 to 50 and number 2 from 83 to 45, which swaps
    // their places.
    const Case cases[] = {
        {"", 0, "2 1 83 83\n1 2 70 70\n3 3 47 47\n4 4 40 40\n"},
        {R"(validmethod="validruns" validcount="2")", 2, "1 1 50 50\n2 2 45 45\n4 3 40 40\n3 4 35 35\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        auto championship = fx::Load(fx::Document(c.options, fx::ThreeRounds()));
        ASSERT_NE(championship, nullptr);
        championship->SetName("Coupe d'\xC9t\xE9");
        const auto file = folder.Path() / "export.xml";
        // Binary mode keeps the line ends exactly as exported, and truncating clears the file of
        // the previous case, which has the same name.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << championship->ExportToXML();
        EXPECT_EQ(std::system(("xmllint --noout '" + file.string() + "'").c_str()), 0);
        EXPECT_EQ(OutputOf(std::string(TARVEX_PYTHON) + " '" + script.string() + "' '" + file.string() +
                           "' " + std::to_string(c.best)),
                  std::string("Coupe d'\xC3\x89t\xC3\xA9\n") + c.expected);
    }
}

}  // namespace championship_export_test
