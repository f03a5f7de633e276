// Page templates and the sites built from folders: a template cut into texts and items, the
// document it renders byte for byte (and read by Python's XML parser), a site's crawl from
// index.rds and walk of its folder tree with stable page numbers, links that would leave the
// site, includes bound to pages and an include cycle, web registrations, repeat offers, and only
// rendered documents ever offered to the ports.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "datamodel/tests/FakeModule.h"
#include "feed/FeedhostPage.h"
#include "feed/FeedhostSite.h"
#include "feed/tests/FeedCodecPython.h"
#include "kernel/WebServerPage.h"
#include "platform/tests/TempFolder.h"

namespace feedsitefolder_test {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// What Python's XML parser reads of a document (less its final zero byte): the root's tag and
// attributes, then the pageid of every rds_include.
std::string ParsedByPython(const std::string& document) {
    TempFolder folder;
    const fs::path file = folder.Path() / "page.xml";
    std::ofstream(file, std::ios::binary) << document.substr(0, document.size() - 1);
    const std::string command =
        std::string(PYTHON3) +
        " -c \"import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
        "print(r.tag, sorted(r.attrib.items()), [i.get('pageid') for i in r.iter('rds_include')])\" " +
        file.string() + " 2>&1";
    const std::optional<feedcodec_test::CommandRun> run = feedcodec_test::RunCommand(command);
    return run ? run->output : "no python";
}

class PageFixture : public ::testing::Test {
protected:
    // A page imported from `text`, its run -1 unless given.
    std::unique_ptr<CFeedhostPage> Imported(const std::string& text, int runId = -1) {
        auto page = std::make_unique<CFeedhostPage>(1, 8, 2, 40, "", "p.rds");
        EXPECT_TRUE(page->Initialize(&client, -1, "", runId, text));
        return page;
    }

    FakeHostModule module;
    CRMComm client{&module};
};

TEST_F(PageFixture, TemplatesAreCutIntoTextsAndItems) {
    const std::string table =
        "<rds_table type=\"schedule\"><table><rds_rr><tr><td><rds_rd>-</rds_rd></td></tr>"
        "</rds_rr></table></rds_table>";
    const struct {
        std::string text;
        std::vector<std::string> segments;
        int runId;
    } cases[] = {
        // Text before the envelope stays, text after it goes.
        {"<!-- before --><rds><b>w</b></rds>after", {"<!-- before -->", "<b>w</b>"}, -1},
        // Tables, labels and includes numbered per kind, from 0.
        {"<rds>" + table + "<rds_label type=\"laps\">-</rds_label>" + table +
             "<rds_include file=\"a.rds\"/></rds>",
         {"#TABLE#0", "#LABEL#0", "#TABLE#1", "#INCLUDE#0"},
         -1},
        // Other feed tags, and a tag name ended by a line break, are copied as they are.
        {"<rds><rds_info type=\"flag\">-</rds_info><rds_label\ntype=\"laps\"/></rds>",
         {"<rds_info type=\"flag\">-</rds_info>", "<rds_label\ntype=\"laps\"/>"},
         -1},
        // Items that cannot be read or bound; a results table without a run vanishes.
        {"<rds><rds_table><x></x></rds_table><rds_label type=\"nosuch\"/><rds_include path=\"a/\"/>"
         "<rds_table type=\"results\"><table></table></rds_table></rds>",
         {CFeedhostPage::kTableFailed, CFeedhostPage::kLabelFailed, CFeedhostPage::kIncludeFailed},
         -1},
        {"<rds><rds_table type=\"race\"><table></table></rds_table></rds>",
         {CFeedhostPage::kRunNotFound},
         12345},
        // A placeholder-like template text stays text; a tag without its end stays text.
        {"<rds>#TABLE#0<rds_x><!-- c --></rds_x></rds>", {"#TABLE#0", "<rds_x><!-- c --></rds_x>"}, -1},
        // Not XML: nothing.
        {"<rds><p></rds>", {}, -1},
    };
    for (const auto& c : cases) {
        auto page = Imported(c.text, c.runId);
        EXPECT_EQ(page->GetSegmentTexts(), c.segments) << c.text;
    }
    // Importing again numbers from 0 again, and lists each include once.
    auto page = Imported("<rds>" + table + "<rds_include path=\"r/\" file=\"a.rds\"/></rds>");
    ASSERT_TRUE(page->Initialize(&client, -1, "", -1,
                                 "<rds>" + table + "<rds_include path=\"r/\" file=\"a.rds\"/></rds>"));
    EXPECT_EQ(page->GetSegmentTexts(), (std::vector<std::string>{"#TABLE#0", "#INCLUDE#0"}));
    EXPECT_EQ(page->GetLinks(), (std::vector<std::string>{"r/|a.rds"}));
}

TEST_F(PageFixture, EnvelopeSetsLevelRepeatAndRefreshWithinTheirRanges) {
    auto page = Imported("<rds level=\"3\" repeat=\"3\" refresh=\"5\">w</rds>");
    EXPECT_EQ(page->GetLevel(), 3);
    EXPECT_EQ(page->GetRepeatInterval(), 3u);
    EXPECT_EQ(page->GetRefreshInterval(), 5);
    ASSERT_TRUE(page->Initialize(&client, -1, "", -1, "<rds level=\"4\" repeat=\"2\" refresh=\"1\">w</rds>"));
    EXPECT_EQ(page->GetLevel(), 3) << "out of range: kept";
    EXPECT_EQ(page->GetRepeatInterval(), 3u);
    EXPECT_EQ(page->GetRefreshInterval(), 5);
    auto fresh = Imported("<rds level=\"x\">w</rds>");
    EXPECT_EQ(fresh->GetLevel(), 2);
    EXPECT_EQ(fresh->GetRepeatInterval(), 40u);
    EXPECT_EQ(fresh->GetRefreshInterval(), 10);
}

TEST_F(PageFixture, DocumentBytesAreExactAndReadAsXml) {
    const struct {
        std::string text;
        std::string document;
    } cases[] = {
        {"<rds>w</rds>tail", "<rds refresh=\"10\" >w</rds>"},
        {"<rds version=\"1.0\">w</rds>", "<rds version=\"1.0\"  refresh=\"10\" >w</rds>"},
        {"<rds version=\"a&quot;b&lt;c&amp;d\" id=\"i\" type=\"t\" pagetype=\"p\" refresh=\"7\">"
         "<p>x</p><rds_info type=\"flag\">-</rds_info><rds_include file=\"missing.rds\"/></rds>",
         "<rds version=\"a&quot;b&lt;c&amp;d\"  id=\"i\"  type=\"t\"  pagetype=\"p\"  refresh=\"7\" >"
         "<p>x</p><rds_info type=\"flag\">-</rds_info></rds>"},
        {"not a template", "<rds refresh=\"10\" ></rds>"},
    };
    for (const auto& c : cases) {
        auto page = Imported(c.text);
        page->RDSExport();
        const std::string expected =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n" + c.document + std::string(1, '\0');
        EXPECT_EQ(page->GetDataAsString(), expected) << c.text;
        EXPECT_EQ(ParsedByPython(page->GetDataAsString()).substr(0, 4), "rds ") << ParsedByPython(expected);
    }
    EXPECT_EQ(Imported("<rds>w</rds>")->HTMLExport(CParameters()), "w");
    EXPECT_EQ(Imported("nothing")->HTMLExport(CParameters()), "");
}

TEST(ProcessLinkTest, LinksBecomeFolderAndFileAndHostileOnesAreRefused) {
    const struct {
        const char* link;
        bool accepted;
        const char* folder;
        const char* file;
    } cases[] = {
        {"||index.rds", true, "", "index.rds"},
        {"results/|../flash/|RDSFeed.rds", true, "flash/", "RDSFeed.rds"},
        {"a/b/|x/|p.rds", true, "a/b/x/", "p.rds"},
        {"a/|../../|p.rds", true, "", "p.rds"},
        {"a/|sub|p.rds", true, "a/", "p.rds"},
        {"a/|/x/|p.rds", true, "a//x/", "p.rds"},
        {"a/|p.rds", true, "a/", "p.rds"},
        {"p.rds", true, "", "p.rds"},
        {"||../etc/passwd", false, "", ""},
        {"||..", false, "", ""},
        {"a/||x/p.rds", false, "", ""},
        {"a/|x\\..\\|p.rds", false, "", ""},
        {"a/||c:p.rds", false, "", ""},
        {"a/|c:/|p.rds", false, "", ""},
        {"/etc/passwd", false, "", ""},
    };
    for (const auto& c : cases) {
        std::string link = c.link;
        std::string folder;
        EXPECT_EQ(CFeedhostSite::ProcessLink(link, folder), c.accepted) << c.link;
        if (c.accepted) {
            EXPECT_EQ(folder, c.folder) << c.link;
            EXPECT_EQ(link, c.file) << c.link;
        }
    }
    std::string withNul = std::string("||a") + '\0' + ".rds";
    std::string folder;
    EXPECT_FALSE(CFeedhostSite::ProcessLink(withNul, folder));
}

// A web page that only tells which paths are registered.
class ProbePage : public CWebServerPage {
public:
    ProbePage(CBaseModule* owner, const std::string& path, std::multiset<std::string>& live)
        : CWebServerPage(owner), m_live(live) {
        m_path = path;
        m_live.insert(path);
    }
    ~ProbePage() override { m_live.erase(m_live.find(m_path)); }
    int HandleRequest(CQRVHttpRequest*, CQRVHttpResponse*) override { return 1; }

private:
    std::multiset<std::string>& m_live;
};

// An active port without a thread that counts what it is offered.
class CountingPort : public CRDSOutputPort {
public:
    CountingPort() : CRDSOutputPort(0) { m_active = 1; }
    int cleared = 0;
    void ClearAllPackets(int siteNumber) override {
        ++cleared;
        CRDSOutputPort::ClearAllPackets(siteNumber);
    }
    // The page numbers offered since the last call, each once; their packets appended to
    // `stream` as a receiver reads them.
    std::set<int> Take(std::string* stream = nullptr) {
        std::set<int> pages;
        while (FeedPacketBuffer packet = PopPacket()) {
            if (stream != nullptr)
                stream->append(packet->begin(), packet->end());
            SFeedPacket decoded;
            EXPECT_TRUE(CheckFeedPacket(packet->data(), int(packet->size()), decoded));
            pages.insert(int((decoded.headerWord >> 21) & 0x1FF));
        }
        return pages;
    }
};

class FolderSiteFixture : public ::testing::Test {
protected:
    FolderSiteFixture() {
        const fs::path root = Root();
        WriteFile(
            root / "index.rds",
            "<rds><rds_include path=\"results/\" file=\"current.rds\"/><rds_include file=\"missing.rds\"/>"
            "<rds_include file=\"a.rds\"/><rds_include path=\"sub/\" file=\"x.html\"/>"
            "<rds_include file=\"../../outside/secret.rds\"/><rds_include path=\"../../\" "
            "file=\"b.rds\"/></rds>");
        WriteFile(root / "a.rds", "<rds>a<rds_include file=\"b.rds\"/><rds_include file=\"A.rds\"/></rds>");
        WriteFile(root / "b.rds", "<rds>b<rds_include file=\"a.rds\"/></rds>");
        WriteFile(root / "A.rds", "<rds>A</rds>");
        WriteFile(root / "results" / "current.rds", "<rds>current</rds>");
        WriteFile(root / "results" / "style.css", "p {}");
        WriteFile(root / "sub" / "x.html", "<p>x</p>");
        WriteFile(root / "sub" / "deep" / "y.js", "var y;");
        WriteFile(root / ".hidden" / "h.css", "h {}");
        WriteFile(root / "img.png", "png");
        WriteFile(m_folder.Path() / "outside" / "z.css", "z {}");
        WriteFile(m_folder.Path() / "outside" / "secret.rds", "<rds>secret</rds>");
        fs::create_directory_symlink(m_folder.Path() / "outside", root / "linked");
        fs::create_symlink(m_folder.Path() / "outside" / "z.css", root / "sub" / "link.css");

        site.GetParameters().Add("name", "Demo");
        site.PortAttach(&port);
        site.SetWebPages(&module, [this](CFeedhostSite&, COutputPage&, const std::string& path) {
            return std::make_unique<ProbePage>(&module, path, live);
        });
    }
    fs::path Root() const { return m_folder.Path() / "site"; }
    std::string RootText() const { return Root().string() + "/"; }
    std::map<int, std::string> Numbers() const {
        std::map<int, std::string> numbers;
        for (const auto& [number, page] : site.GetPages())
            numbers[int(number)] = page->GetOutputName();
        return numbers;
    }
    CFeedhostPage& Built(const std::string& folder, const std::string& file) {
        auto* page = dynamic_cast<CFeedhostPage*>(site.PageFind(folder, file));
        EXPECT_NE(page, nullptr) << folder << file;
        return *page;
    }

    TempFolder m_folder;
    FakeHostModule module;
    CRMComm client{&module};
    std::vector<std::string> log;
    std::multiset<std::string> live;
    std::set<std::string> Live() const { return {live.begin(), live.end()}; }
    CountingPort port;
    CFeedhostSite site{1, &client, [this](const std::string& line) { log.push_back(line); }};
};

TEST_F(FolderSiteFixture, CrawlAndWalkNumberThePagesTheSameOnEveryBuild) {
    site.Build(RootText(), -1, true);
    const std::map<int, std::string> expected = {
        {0, ""},
        {1, "results/schedule.html"},
        {2, "results/current.html"},
        {8, "index.html"},
        {10, "a.html"},
        {11, "sub/x.html"},
        {12, "b.html"},
        {13, "A.html"},
        {14, "results/style.css"},
        {15, "sub/deep/y.js"},
        {16, "sub/x.html"},
        {17, "img.png"},
    };
    EXPECT_EQ(Numbers(), expected) << "9: the missing page; no hidden, linked or outside file";
    EXPECT_EQ(site.GetParameter("pagecount"), "11");
    EXPECT_EQ(port.cleared, 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("../../outside/secret.rds"), std::string::npos) << log[0];

    // Crawled and walked copies of one file differ in level and repeat, and in what they hold.
    EXPECT_EQ(site.GetPages().at(11)->GetLevel(), 2);
    EXPECT_EQ(site.GetPages().at(11)->GetRepeatInterval(), 40u);
    EXPECT_EQ(site.GetPages().at(16)->GetRepeatInterval(), 30u);
    EXPECT_EQ(site.GetPages().at(16)->GetDataAsString(), "<p>x</p>");
    EXPECT_EQ(site.GetPages().at(17)->GetLevel(), 3);

    // Includes carry the numbers of the pages they name; one naming no page writes nothing.
    const std::string index = Built("", "index.rds").GetDataAsString();
    EXPECT_NE(index.find("><rds_include pageid='2'/><rds_include pageid='10'/><rds_include pageid='11'/>"
                         "<rds_include pageid='12'/></rds>"),
              std::string::npos)
        << index;
    EXPECT_EQ(ParsedByPython(index), "rds [('refresh', '10')] ['2', '10', '11', '12']\n");

    // a and b include each other: the HTML form stops where the chain comes back.
    EXPECT_EQ(Built("", "a.rds").HTMLExport(CParameters()), "abFailed to include page (a.rds).A");

    std::set<std::string> paths;
    for (const auto& [number, name] : expected)
        if (number != 0)
            paths.insert("Demo/" + name);
    EXPECT_EQ(Live(), paths) << "the walked x.html took the path of the crawled one";

    site.Build(RootText(), -1, false);
    EXPECT_EQ(Numbers(), expected);
    EXPECT_EQ(port.cleared, 2) << "the same root and event: the old packets dropped";
    EXPECT_EQ(Live(), paths);

    // Renamed, then rebuilt elsewhere: the old registrations go by the paths they were made under.
    site.GetParameters().Add("name", "Renamed");
    fs::remove(Root() / "sub" / "x.html");
    site.Build(RootText(), 5, false);
    EXPECT_EQ(port.cleared, 2) << "another event, not forced: offered at once";
    EXPECT_EQ(port.Take().count(8), 1u);
    EXPECT_EQ(site.GetPages().count(11), 0u);
    EXPECT_EQ(site.GetPages().at(16)->GetOutputName(), "img.png") << "later pages move up";
    for (const std::string& path : live)
        EXPECT_EQ(path.rfind("Renamed/", 0), 0u) << path;
    const std::string moved = Built("", "index.rds").GetDataAsString();
    EXPECT_EQ(moved.find("<rds_include pageid='11'/>"), std::string::npos) << moved;
    EXPECT_NE(moved.find("<rds_include pageid='12'/>"), std::string::npos) << moved;
}

TEST_F(FolderSiteFixture, UnchangedPagesAreOfferedAgainEachRepeatInterval) {
    site.Build(RootText(), -1, true);
    site.OnTimerEvent();
    EXPECT_EQ(port.Take().size(), site.GetPages().size()) << "every page goes out at the first tick";
    std::map<int, int> offers;
    for (int tick = 0; tick < 60; ++tick) {
        site.OnTimerEvent();
        for (int number : port.Take())
            ++offers[number];
    }
    const std::map<int, int> expected = {{0, 60}, {1, 2}, {2, 3}, {14, 3}, {15, 3}, {17, 1}};
    for (const auto& [number, count] : expected)
        EXPECT_EQ(offers[number], count) << "page " << number;
    EXPECT_EQ(offers[16], 2) << "html: every 30 s";
}

TEST_F(FolderSiteFixture, OnlyRenderedDocumentsAreOffered) {
    // Rebuilt before every tick, until each default page's repeat has come due right after a
    // build; then rebuilt for another event without force, which offers every page at once.
    std::string stream;
    for (int round = 0; round < 40; ++round) {
        site.Build(RootText(), -1, true);
        site.OnTimerEvent();
        port.Take(&stream);
    }
    site.Build(RootText(), 7, false);
    port.Take(&stream);
    for (int tick = 0; tick < 3; ++tick) {
        site.OnTimerEvent();
        port.Take(&stream);
    }

    const std::string prolog = feedcodec_test::Hex("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<rds");
    const std::string end = feedcodec_test::Hex(std::string("</rds>") + '\0');
    const std::string decoded = feedcodec_test::Decode(stream);
    std::set<std::string> documents;
    std::size_t from = 0;
    for (std::size_t eol = decoded.find('\n'); eol != std::string::npos; eol = decoded.find('\n', from)) {
        const std::string line = decoded.substr(from, eol - from);
        from = eol + 1;
        if (feedcodec_test::Field(line, "feed_document") != "1")
            continue;
        const std::string data = feedcodec_test::Field(line, "data");
        documents.insert(feedcodec_test::Field(line, "page"));
        EXPECT_TRUE(data.rfind(prolog, 0) == 0 && data.size() > end.size() &&
                    data.compare(data.size() - end.size(), end.size(), end) == 0)
            << "page " << feedcodec_test::Field(line, "page") << " went out as read: " << line;
    }
    EXPECT_EQ(documents, (std::set<std::string>{"1", "2", "8", "10", "12", "13"}));
}

TEST_F(FolderSiteFixture, AMissingRootLeavesThePagesThatNeedNoFile) {
    site.Build((m_folder.Path() / "nothing").string() + "/", -1, true);
    EXPECT_EQ(Numbers(), (std::map<int, std::string>{{0, ""}, {1, "results/schedule.html"}}));
    EXPECT_EQ(site.GetParameter("pagecount"), "1");
}

}  // namespace feedsitefolder_test
