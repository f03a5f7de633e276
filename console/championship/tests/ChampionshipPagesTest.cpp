// The list page and the standings page: read back by xmllint, the links the manager acts on, the
// columns each layout asks for, the marks of ties, podiums, drops and disqualifications, the
// escaping of texts from data, and the writing of a page over an older file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "console/championship/ChampionshipList.h"
#include "console/championship/model/Championship.h"
#include "console/championship/model/tests/ChampionshipFixtures.h"
#include "datamodel/BaseChampionship.h"
#include "platform/Files.h"
#include "platform/tests/TempFolder.h"

namespace championshippages_test {

using namespace championship_fixture;

int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// Whether xmllint reads the page as a well-formed document.
bool ReadsBack(const std::string& page, const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "page.html";
    std::ofstream(file, std::ios::binary) << page;
    return std::system(("xmllint --noout '" + file.string() + "' 2>/dev/null").c_str()) == 0;
}

// A round of two results in which 1 and 2 each win one: equal totals, equal wins.
std::vector<Round> TiedRound() {
    return {{"Open",
             2,
             {{"1", "A", 1, {{1, 25, 1}, {2, 20, 2}}, "Anna", "Berg"},
              {"2", "A", 2, {{1, 20, 2}, {2, 25, 1}}, "Bo", "Dahl"},
              {"3", "A", 3, {{1, 10, 3}, {2, 10, 3}}, "Cy", "Eng"}},
             "01.05.2026"}};
}

void AddRecord(CChampionshipList& list, DWORD id, const std::string& text) {
    CModifyChampionship record;
    record.SetID(id);
    record.SetText(text);
    list.ModifyChampionship(record);
}

std::string Named(const std::string& name, const std::string& season) {
    return "<championship id=\"" + name + "\" name=\"" + name + "\" season=\"" + season + "\"/>";
}

TEST(ChampionshipPagesTest, TheListPageListsEveryChampionshipInDisplayOrderWithItsLink) {
    TempFolder folder;
    CChampionshipList list;
    const std::string empty = list.ToHTML();
    EXPECT_TRUE(ReadsBack(empty, folder.Path()));
    EXPECT_NE(empty.find("<a href=\"?action=7\">New Championship</a>"), std::string::npos);
    EXPECT_EQ(Count(empty, "<tr"), 1) << "the header row only";

    AddRecord(list, 10, Named("alpha", "2006"));
    AddRecord(list, 11, Named("Zeta", "2006"));
    AddRecord(list, 12, Named("Mid", "9"));
    AddRecord(list, 13, Named("Old", "2007"));
    AddRecord(list, 14, Named("None", ""));
    const std::string page = list.ToHTML();
    EXPECT_TRUE(ReadsBack(page, folder.Path()));
    // Seasons descend byte-wise (9 before 2007, the empty one last), names ascend with capitals
    // first; each link carries the list number given in order of arrival.
    const std::regex link("<a href=\"\\?action=5&amp;id=(\\d)\">(\\w+)</a>");
    std::string order;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator(); ++it)
        order += (*it)[2].str() + (*it)[1].str() + " ";
    EXPECT_EQ(order, "Mid3 Old4 Zeta2 alpha1 None5 ");
    EXPECT_EQ(Count(page, "<tr class=\"even\">"), 3);
    EXPECT_EQ(Count(page, "<tr class=\"odd\">"), 2);
    EXPECT_NE(page.find("<td class=\"season\"/>"), std::string::npos) << "the empty season";
}

TEST(ChampionshipPagesTest, TheStandingsPageInTheManagerCarriesItsLinksAndMarksTies) {
    TempFolder folder;
    auto championship =
        Load(Document(R"(validmethod="validruns" validcount="1" viewmode="viewrunevent")", TiedRound()));
    ASSERT_NE(championship, nullptr);
    const std::string page = championship->ToHTML(true, true);
    EXPECT_TRUE(ReadsBack(page, folder.Path()));
    EXPECT_NE(page.find("<div style=\"width: 600\">"), std::string::npos);
    EXPECT_NE(page.find("<a href=\"?action=8\">Select Another Championship</a>"), std::string::npos);
    EXPECT_NE(page.find("<a href=\"?action=3\">New Event Result</a>"), std::string::npos);
    // Drop column and tasks column: the first header cell spans 8.
    EXPECT_NE(page.find("<th colspan=\"8\"/>"), std::string::npos);
    EXPECT_NE(page.find("<th class=\"event\" width=\"75\" colspan=\"3\">01.05.2026</th>"), std::string::npos);
    // The second of the tied rows may move up; the first is red without a link.
    EXPECT_EQ(Count(page, "?action=1&amp;id="), 1);
    EXPECT_NE(page.find("<a href=\"?action=1&amp;id=2\" class=\"task\">Move Up</a>"), std::string::npos);
    EXPECT_EQ(Count(page, "class=\"tiepos\""), 2);
    // With one valid result each, the weaker result is dropped: red unless on the podium.
    EXPECT_NE(page.find("<td class=\"gold\">25</td>"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"silver\">20</td>"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"dropped\">7</td>"), std::string::npos);

    // Settled by the tie rule (Bo won the last run): both green, no link.
    auto settled = Load(Document(R"(tie="lastrun")", TiedRound()));
    ASSERT_NE(settled, nullptr);
    const std::string solved = settled->ToHTML(true, true);
    EXPECT_EQ(Count(solved, "?action=1"), 0);
    EXPECT_EQ(Count(solved, "class=\"tiepossolved\""), 2);

    // The export form: no manager links, no tasks column.
    const std::string plain = championship->ToHTML(false, false);
    EXPECT_EQ(Count(plain, "?action="), 0);
    EXPECT_NE(plain.find("<th colspan=\"7\"/>"), std::string::npos);
    EXPECT_EQ(Count(plain, "lgLabel"), 0);
}

TEST(ChampionshipPagesTest, LayoutsDropsAndDisqualificationsShowAsTheirCells) {
    auto rounds = ThreeRounds();
    rounds.push_back({"Empty", 0, {}, "01.11.2026"});
    rounds[0].entries[3].rows[0].qualified = 0;  // D disqualified in round 1, fourth
    struct Case {
        const char* options;
        const char* expected;
    } cases[] = {
        // Round totals only: a round without results still has its column.
        {R"(viewmode="viewevent")", "<th class=\"event\" width=\"25\" colspan=\"1\">01.11.2026</th>"},
        // Result columns only: that round has none.
        {R"(viewmode="viewrun")", "<th class=\"event\" width=\"0\" colspan=\"0\">01.11.2026</th>"},
        {R"(viewmode="viewrun")", "<td class=\"result\">DQ</td>"},
        {R"(viewmode="viewrun")", "<th colspan=\"6\"/>"},
        // A competitor missing from a round shows "x".
        {R"(viewmode="viewevent")", "<td class=\"eventtotal\">x</td>"},
        // Round podiums, and a dropped round red even on the podium.
        {R"(viewmode="viewevent")", "<td class=\"egold\">45</td>"},
        {R"(viewmode="viewevent" validmethod="validevents" validcount="1")",
         "<td class=\"ebronze\" style=\"color:red\">12</td>"},
    };
    for (const Case& c : cases) {
        auto championship = Load(Document(c.options, rounds));
        ASSERT_NE(championship, nullptr);
        const std::string page = championship->ToHTML(false, false);
        EXPECT_NE(page.find(c.expected), std::string::npos) << c.options << " lacks " << c.expected;
    }
}

TEST(ChampionshipPagesTest, TextsFromDataAreEscapedAndWrittenAsUtf8) {
    TempFolder folder;
    auto championship = Load(Document({}, ThreeRounds()));
    ASSERT_NE(championship, nullptr);
    championship->SetName("R&D <Cup> \"x\" caf\xE9");
    championship->SetFooter1("");
    championship->SetFooter2("<script>alert(1)</script>");
    const std::string page = championship->ToHTML(true, false);
    EXPECT_TRUE(ReadsBack(page, folder.Path()));
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("<title>Championship Standings of R&amp;D &lt;Cup&gt; \"x\" caf\xC3\xA9</title>"),
              std::string::npos);
    // Footer 2 alone: three rows, the first and the third empty.
    EXPECT_NE(
        page.find("<tr><td/></tr><tr><td>&lt;script&gt;alert(1)&lt;/script&gt;</td></tr><tr><td/></tr>"),
        std::string::npos);
}

TEST(ChampionshipPagesTest, APageReplacesAnOlderFileWholeAndAFailureIsReported) {
    TempFolder folder;
    const std::filesystem::path file = folder.Path() / "standings.html";
    std::ofstream(file) << std::string(100000, 'o');
    auto championship = Load(Document({}, {}));
    ASSERT_NE(championship, nullptr);
    ASSERT_TRUE(championship->ExportToHTML(file.string(), false, false));
    EXPECT_EQ(platform::ReadWholeFile(file).value_or(""), championship->ToHTML(false, false));
    EXPECT_FALSE(championship->ExportToHTML((folder.Path() / "missing" / "x.html").string(), false, false));
    CChampionshipList list;
    EXPECT_FALSE(list.ExportToHTML((folder.Path() / "missing" / "x.html").string()));
}

}  // namespace championshippages_test
