// The viewer's rendering of received pages: tables paged with the paging bar, labels, server
// information and includes filled in, the XML wrapping removed, and the files written into the
// site's folder only.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "feed/RDSInputPage.h"
#include "feed/RDSSite.h"
#include "handheld/HandheldPage.h"
#include "handheld/RDSClient.h"
#include "handheld/tests/HandheldTestSupport.h"
#include "platform/tests/TempFolder.h"

namespace handheldpage_test {

using namespace handheldtest;

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class HandheldPageTest : public ::testing::Test {
protected:
    // Page 0 and then the pages (number, record), all in one batch as the receivers hand them.
    CRDSSite* Publish(const std::vector<std::pair<int, SFeedPageRecord>>& pages, int build = 100) {
        Send(m_client, 1, 0, 1, InfoRecord(build, "Alpha", int(pages.size())));
        for (const auto& [number, record] : pages)
            Send(m_client, 1, number, 1, record);
        EXPECT_TRUE(m_client.ProcessFeed());
        return m_client.GetCurrentSite();
    }
    std::string Html(int number, int currentPage = 1) {
        CRDSSite* site = m_client.GetCurrentSite();
        EXPECT_NE(site, nullptr);
        if (site == nullptr || site->GetPage(number) == nullptr)
            return "no page";
        site->GetPage(number)->SetCurrentPage(currentPage);
        return HandheldPageHtml(*site->GetPage(number), *site);
    }

    TempFolder m_temp;
    CRDSClient m_client{m_temp.Path() / "rds"};
};

// The rows "r<n>" a rendered text shows, in order.
std::vector<int> RowsShown(const std::string& html) {
    std::vector<int> rows;
    for (std::size_t at = html.find("<td>r"); at != std::string::npos; at = html.find("<td>r", at + 1))
        rows.push_back(std::stoi(html.substr(at + 5)));
    return rows;
}

std::vector<int> Range(int first, int last) {
    std::vector<int> rows;
    for (int row = first; row <= last; ++row)
        rows.push_back(row);
    return rows;
}

TEST_F(HandheldPageTest, TablesArePagedWithTheirBar) {
    ASSERT_NE(
        Publish({{2, Document("results/", "current.rds", Paging(8) + Table("results", 20))},
                 {3, Document("results/", "plain.rds",
                              Paging(8) + Table("results", 20, " showheader=\"false\""))},
                 {4, Document("results/", "zero.rds", "<div id=\"rds_paging\"></div>" + Table("results", 3))},
                 {5, Document("results/", "two.rds", Paging(4) + Table("a", 30) + Table("b", 6))}}),
        nullptr);
    const std::string previous = "&lt; <a href=\"{{rds}}results/";
    const struct {
        int page;
        int current;
        std::vector<int> rows;
        bool previous;
        bool next;
        bool header;
    } cases[] = {
        {2, 1, Range(1, 8), false, true, true},
        {2, 2, Range(9, 16), true, true, true},
        {2, 3, Range(17, 20), true, false, true},
        {2, 4, {}, true, false, true},
        {3, 2, Range(9, 16), true, true, false},
        // No number in the paging division: no rows, and "Next page" whenever the table has rows.
        {4, 1, {}, false, true, true},
        {4, 2, {}, true, true, true},
        // Two tables: both paged alike; the bar follows the last one (6 rows, 4 per page).
        {5, 1, {1, 2, 3, 4, 1, 2, 3, 4}, false, true, true},
        {5, 2, {5, 6, 7, 8, 5, 6}, true, false, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE("page " + std::to_string(entry.page) + " at " + std::to_string(entry.current));
        const std::string html = Html(entry.page, entry.current);
        EXPECT_EQ(RowsShown(html), entry.rows) << html;
        EXPECT_EQ(html.find(">Previous page</a>") != std::string::npos, entry.previous) << html;
        EXPECT_EQ(html.find(">Next page</a> &gt;") != std::string::npos, entry.next) << html;
        EXPECT_EQ(html.find("<th>Name</th><th>Laps</th>") != std::string::npos, entry.header) << html;
        EXPECT_EQ(html.find("rds_paging"), std::string::npos);
    }
    // The bar as a whole, with both links.
    const std::string bar =
        "<table width=\"235\"><tr><td width=\"118\" align=\"left\">&lt; <a "
        "href=\"{{rds}}results/current.html?page=1&id=2\">Previous page</a></td><td width=\"117\" "
        "align=\"right\"><a href=\"{{rds}}results/current.html?page=3&id=2\">Next page</a> "
        "&gt;</td></tr></table>";
    EXPECT_EQ(
        Html(2, 2), "<html><body>" + bar + "<table><tr><th>Name</th><th>Laps</th></tr>" + [] {
            std::string rows;
            for (int row = 9; row <= 16; ++row)
                rows +=
                    "<tr><td>r" + std::to_string(row) + "</td><td>" + std::to_string(row) + " laps</td></tr>";
            return rows;
        }() + "</table></body></html>");
}

TEST_F(HandheldPageTest, ItemsAndIncludesAreFilledInAndWrappingRemoved) {
    ASSERT_NE(
        Publish(
            {{1, Document("", "index.rds",
                          "<![CDATA[<h1><rds_label type=\"eventname\">Spring &amp; Cup</rds_label></h1>]]>"
                          "<p><rds_info type=\"racetime\"/> <rds_info type=\"nothing\"/></p>"
                          "<rds_include pageid=\"4\"/><rds_include pageid=\"7\"/><rds_foo/><rds_event/>")},
             {4, Document("results/", "header.rds", Paging(2) + Table("top", 5))},
             {5, Document("", "a.rds", "A<rds_include pageid=\"6\"/>")},
             {6, Document("", "b.rds", "B<rds_include pageid=\"5\"/>")},
             {8, Document("", "bare.rds", "<p>no tags</p>")}}),
        nullptr);
    // The included page renders with its own page number and rows per page.
    m_client.GetCurrentSite()->GetPage(4)->SetCurrentPage(2);
    const std::string html = Html(1);
    EXPECT_EQ(html,
              "<html><body><h1>Spring & Cup</h1><p>00:10:00 </p>"
              "<html><body><table width=\"235\"><tr><td width=\"118\" align=\"left\">&lt; <a "
              "href=\"{{rds}}results/header.html?page=1&id=4\">Previous page</a></td><td width=\"117\" "
              "align=\"right\"><a href=\"{{rds}}results/header.html?page=3&id=4\">Next page</a> "
              "&gt;</td></tr></table>"
              "<table><tr><th>Name</th><th>Laps</th></tr><tr><td>r3</td><td>3 laps</td></tr>"
              "<tr><td>r4</td><td>4 laps</td></tr></table></body></html>"
              "Failed to include page (#7).<!-- Error: Invalid rds tag (foo) found --></body></html>");
    // Pages that include each other stop at the depth limit.
    const std::string cycle = Html(5);
    EXPECT_NE(cycle.find("Failed to include page (#"), std::string::npos);
    EXPECT_LT(cycle.size(), 4000u);
    // A document without tags: its text less the wrapping.
    EXPECT_EQ(Html(8), "<html><body><p>no tags</p></body></html>");
}

// How often `what` occurs in `text`.
std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// A page that includes itself n times grows as n to the power of the include depth (20 includes
// of a 384-byte page made 1.5 GB; 5 made a 56 MB file): a rendering expands a bounded number of
// includes and a bounded amount of text, and a page that would grow past that is not written.
TEST_F(HandheldPageTest, IncludesOfIncludesAreBoundedAndAPageThatGrowsTooLargeIsNotWritten) {
    auto includes = [](int page, int count) {
        std::string tags;
        for (int i = 0; i < count; ++i)
            tags += "<rds_include pageid=\"" + std::to_string(page) + "\"/>";
        return tags;
    };
    const std::string big(1u << 20, 'b');
    ASSERT_NE(Publish({{1, Document("", "index.rds", "<p>start</p>")},
                       {3, Document("results/", "loop.rds", "<p>loop</p>" + includes(3, 20))},
                       {5, Document("results/", "five.rds", "<p>five</p>" + includes(5, 5))},
                       {6, Document("results/", "big.rds",
                                    big + "<rds_include pageid=\"7\"/><rds_include pageid=\"7\"/>")},
                       {7, Document("results/", "part.rds", big + "<rds_include pageid=\"7\"/>")}}),
              nullptr);
    CRDSSite& site = *m_client.GetCurrentSite();
    struct Case {
        const char* name;
        int page;
    };
    for (const Case& c :
         {Case{"a page that includes itself 20 times", 3}, Case{"a page that includes itself 5 times", 5}}) {
        SCOPED_TRACE(c.name);
        SHandheldRenderBudget budget;
        const std::string html = HandheldPageHtml(*site.GetPage(c.page), site, budget);
        EXPECT_FALSE(budget.exhausted);
        EXPECT_EQ(budget.includesLeft, 0);
        // The page itself and every include expanded, no more.
        const std::size_t copies = Occurrences(html, c.page == 3 ? "<p>loop</p>" : "<p>five</p>");
        EXPECT_EQ(copies, static_cast<std::size_t>(kMaxRenderIncludes) + 1);
        EXPECT_GT(Occurrences(html, "Failed to include page (#"), 0u);
        const std::string path = m_client.SavePage(site, *site.GetPage(c.page));
        ASSERT_FALSE(path.empty());
        EXPECT_LT(std::filesystem::file_size(path), 64u << 10);
    }
    // A megabyte that includes another twice, which includes itself: past the bound, not written;
    // the file written before stays as it was.
    const std::filesystem::path folder = m_temp.Path() / "rds" / CRDSClient::SiteFolderName(site);
    std::ofstream(folder / "results" / "big.html") << "the page shown";
    SHandheldRenderBudget budget;
    HandheldPageHtml(*site.GetPage(6), site, budget);
    EXPECT_TRUE(budget.exhausted);
    EXPECT_EQ(m_client.SavePage(site, *site.GetPage(6)), "");
    EXPECT_EQ(ReadAll(folder / "results" / "big.html"), "the page shown");
    EXPECT_GE(m_client.GetRefusedRenderCount(), 1u);
}

// The viewer is a feed reader like the console's: what its sites hold is capped, past the caps
// pages are refused with a log line, and the page it has written stays.
TEST_F(HandheldPageTest, TheViewerKeepsWithinItsMemoryLimitsAndThePagesWrittenStay) {
    std::vector<std::string> log;
    m_client.SetLog([&log](const std::string& line) { log.push_back(line); });
    m_client.SetMemoryLimits(2u << 20, 4u << 20);
    std::vector<std::pair<int, SFeedPageRecord>> pages = {{1, Document("", "index.rds", "<p>start</p>")}};
    for (int number = 10; number < 40; ++number)
        pages.push_back({number, Record("big/", "p" + std::to_string(number) + ".bin",
                                        std::string(512u << 10, 'x'), false)});
    const CRDSSite* site = Publish(pages);
    ASSERT_NE(site, nullptr);
    EXPECT_LE(site->GetHeldBytes(), 2u << 20);
    EXPECT_LE(m_client.GetHeldBytes(), 4u << 20);
    EXPECT_GT(m_client.GetOverLimitCount(), 0u);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.front().find("more than its limit"), std::string::npos) << log.front();
    const std::filesystem::path folder = m_temp.Path() / "rds" / CRDSClient::SiteFolderName(*site);
    EXPECT_EQ(ReadAll(folder / "index.html"), "<html><body><p>start</p></body></html>");
    m_client.SetLog({});
}

TEST_F(HandheldPageTest, FilesGoIntoTheSiteFolderOnly) {
    const std::filesystem::path rds = m_temp.Path() / "rds";
    std::filesystem::create_directories(m_temp.Path() / "elsewhere");
    ASSERT_NE(Publish({{1, Document("", "index.rds", "<a href=\"{{rds}}results/current.html\">Results</a>")},
                       {2, Record("css/", "main.css", "body { color: #123; }", false)},
                       {3, Record("../", "index.rds", "<p>escaped</p>", true)},
                       {4, Record("/tmp/", "x.css", "outside", false)},
                       {5, Record("results/../../", "y.css", "outside", false)},
                       {6, Record("", "..", "outside", false)},
                       {7, Record("a\\..\\..\\", "z.css", "outside", false)},
                       {8, Record("", "", "nameless", false)}}),
              nullptr);
    const CRDSSite& site = *m_client.GetCurrentSite();
    const std::filesystem::path folder = rds / CRDSClient::SiteFolderName(site);
    EXPECT_EQ(ReadAll(folder / "index.html"), "<html><body><a href=\"file://" + folder.string() +
                                                  "/results/current.html\">Results</a></body></html>");
    EXPECT_EQ(ReadAll(folder / "css" / "main.css"), "body { color: #123; }");
    for (int number = 3; number <= 8; ++number)
        EXPECT_EQ(m_client.SavePage(site, *site.GetPage(number)), "") << number;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_temp.Path()))
        if (entry.is_regular_file())
            files.push_back(std::filesystem::relative(entry.path(), m_temp.Path()).generic_string());
    std::sort(files.begin(), files.end());
    const std::string key = CRDSClient::SiteFolderName(site);
    EXPECT_EQ(files, (std::vector<std::string>{"rds/" + key + "/css/main.css", "rds/" + key + "/index.html",
                                               "rds/" + key + "/siteinfo.xml"}));
    EXPECT_EQ(m_client.GetStartPageLink(), "file://" + (folder / "index.html").string());
}

}  // namespace handheldpage_test
