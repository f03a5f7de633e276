// The default site end to end: the timing server of this build loads the feed plug-in with the
// shipped default site while the simulated decoder's race is timed; a TCP client on the feed's
// port hands what it receives to the second codec, whose page 0 shows the race clock and whose
// results/current.html carries the run's labels and rows equal to the results view. Every
// template page the client reads is a rendered document, and the start page names the event and
// its track.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/XmlDocument.h"
#include "feed/FeedhostPage.h"
#include "feed/FeedhostSite.h"
#include "feed/FeedhostTable.h"
#include "feed/RDSInputPage.h"
#include "feed/RDSReceiver.h"
#include "feed/RDSSite.h"
#include "feed/tests/FeedCodecPython.h"
#include "platform/Socket.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace feedsiterace_test {

using namespace simrace;
using Rows = std::vector<std::vector<std::string>>;

// Columns of the default current.rds compared with the view: position, number, laps.
constexpr int kCompared[] = {0, 1, 4};

// How python3 runs `script` with the shell words `arguments`, `environment` set before it.
std::optional<feedcodec_test::CommandRun> RunPython(const std::string& script, const std::string& arguments,
                                                    const std::string& environment = "") {
    TempFolder folder;
    const std::filesystem::path file = folder.Path() / "script.py";
    std::ofstream(file) << script;
    return feedcodec_test::RunCommand(environment + std::string(PYTHON3) + " " + file.string() + " " +
                                      arguments);
}

// The rows of a feed document's first table as Python's XML parser reads them.
Rows DocumentRows(const std::string& dataHex) {
    const std::string script =
        "import sys, xml.etree.ElementTree as E; d = bytes.fromhex(sys.argv[1]).rstrip(b'\\0'); "
        "r = E.fromstring(d); t = next(r.iter('rds_table')); "
        "[print('|'.join((c.text or '') for c in row.iter('rds_rd'))) for row in t.iter('rds_rr')]";
    const std::optional<feedcodec_test::CommandRun> run = RunPython(script, dataHex);
    if (!run)
        return {};
    const std::string& output = run->output;
    Rows rows;
    std::size_t from = 0;
    for (std::size_t end = output.find('\n'); end != std::string::npos; end = output.find('\n', from)) {
        std::vector<std::string> cells;
        const std::string line = output.substr(from, end - from);
        std::size_t start = 0;
        for (std::size_t bar = line.find('|'); bar != std::string::npos; bar = line.find('|', start)) {
            cells.push_back(line.substr(start, bar - start));
            start = bar + 1;
        }
        cells.push_back(line.substr(start));
        Rows::value_type compared;
        for (int column : kCompared)
            compared.push_back(column < int(cells.size()) ? cells[std::size_t(column)] : "?");
        rows.push_back(compared);
        from = end + 1;
    }
    return rows;
}

Rows ViewRows(const CRMView& view) {
    Rows rows;
    for (const CRMViewRow* row : view.GetRows())
        rows.push_back({view.CellFind(row, "lgHeader_Pos")->GetText(),
                        view.CellFind(row, "lgHeader_No")->GetText(),
                        view.CellFind(row, "lgHeader_Laps")->GetText()});
    return rows;
}

std::string Unhex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The last whole copy of a page in the codec's lines.
std::string LastPage(const std::string& decoded, int page) {
    std::string last;
    std::size_t from = 0;
    for (std::size_t end = decoded.find('\n'); end != std::string::npos; end = decoded.find('\n', from)) {
        const std::string line = decoded.substr(from, end - from);
        if (feedcodec_test::Field(line, "page") == std::to_string(page))
            last = line;
        from = end + 1;
    }
    return last;
}

class FeedSiteRaceTest : public SimulatedRaceTest {
protected:
    void SetUp() override {
        m_feedPort = FreePort();
        m_webPort = FreePort();
        std::filesystem::create_directories(Home() / "Config");
        std::ofstream(Home() / "Config" / "Feedhost.ini")
            << "[ports]\ncount=1\nport0=2\n[port0]\nport=" << m_feedPort
            << "\nbindaddress=127.0.0.1\n[sites]\ncount=1\nsite0=Default\n[Default]\nports=0\n"
               "root=Feedhost/Sites/Default\n";
        const std::filesystem::path sites = Home() / "Feedhost" / "Sites";
        std::filesystem::create_directories(sites);
        std::filesystem::copy(std::filesystem::path(FEED_TEST_DIR) / ".." / ".." / "resources" / "Feedhost" /
                                  "Sites" / "Default",
                              sites / "Default", std::filesystem::copy_options::recursive);
        SimulatedRaceTest::SetUp();
    }

    // The plug-in works on by itself: half a second of what it sends is appended to `stream`,
    // then the console's view messages that came meanwhile are taken in.
    void ReadAWhile(platform::TcpConnection& client, std::string& stream) {
        const auto readUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        char buffer[65536];
        std::size_t got = 0;
        while (std::chrono::steady_clock::now() < readUntil)
            if (!client.ReceiveSome(buffer, sizeof buffer, got, 50) && got != 0)
                stream.append(buffer, got);
        m_console.Callback().PumpUntil([] { return true; });
    }
    // Whether `done` came to hold of what was read within 90 seconds.
    bool ReadUntil(platform::TcpConnection& client, std::string& stream, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (std::chrono::steady_clock::now() < deadline) {
            ReadAWhile(client, stream);
            if (done())
                return true;
        }
        return false;
    }

    // The server's web server, where a browser looks at the site's pages.
    std::string DecoderUDPLines() const override {
        return SimulatedRaceTest::DecoderUDPLines() + "[WebServer]\r\nPort=" + std::to_string(m_webPort) +
               "\r\n";
    }

    DWORD m_feedPort = 0;
    DWORD m_webPort = 0;
};

// A page of the server's web server as a browser takes it: its content type, then every text
// between its tags and the number of its table rows as Python's HTML parser reads the page,
// decoded strictly in the charset the content type names.
std::string BrowserRead(DWORD port, const std::string& path) {
    const std::string script =
        "import sys, urllib.request, html.parser\n"
        "answer = urllib.request.urlopen('http://127.0.0.1:%s/%s' % (sys.argv[1], sys.argv[2]), timeout=60)\n"
        "kind = answer.headers.get('content-type')\n"
        "print('type', kind)\n"
        "text = answer.read().rstrip(b'\\0').decode(answer.headers.get_content_charset() or 'ascii')\n"
        "class Page(html.parser.HTMLParser):\n"
        "    rows = 0\n"
        "    def handle_starttag(self, tag, attributes):\n"
        "        if tag == 'tr': self.rows += 1\n"
        "    def handle_data(self, data):\n"
        "        if data.strip(): print('text', data.strip())\n"
        "page = Page()\n"
        "page.feed(text)\n"
        "page.close()\n"
        "print('rows', page.rows)\n";
    const std::optional<feedcodec_test::CommandRun> run =
        RunPython(script, std::to_string(port) + " '" + path + "'", "PYTHONIOENCODING=utf-8 ");
    return run ? run->output : "no python";
}

TEST_F(FeedSiteRaceTest, TheDefaultSiteSendsTheRaceToATcpClient) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    platform::TcpConnection client;
    ASSERT_EQ(client.Connect(platform::kIpv4Loopback, WORD(m_feedPort), 5000), std::error_code())
        << "the feed's port does not listen";
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    // The console's own view of the results, as current.rds asks for it.
    CFeedhostTable results(&Results(), 0);
    ASSERT_EQ(results.RDSImport("<rds_table type=\"results\"><table></table></rds_table>"), 1);
    results.RunConnect(*FindRun("Final"), CParameters());
    CRMView* view = results.GetView();

    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, m_race.crossings.size()));
    PumpUntil([&] { return PassingRows(lapView) == m_race.crossings.size(); },
              "the crossings were not counted");
    ASSERT_NO_FATAL_FAILURE(ExpectResultsAsScript(m_race.crossings.size()));
    Rows expected;
    PumpUntil([&] { return view->GetRows().size() == m_race.competitors.size(); },
              "the console's results view did not fill");

    // Whatever the feed sent so far and sends on, until page 2 shows those rows and page 0 the
    // finished race.
    std::string stream;
    std::string current;
    std::string info;
    const bool carried = ReadUntil(client, stream, [&] {
        expected = ViewRows(*view);
        const std::string decoded = feedcodec_test::Decode(stream);
        current = LastPage(decoded, 2);
        info = LastPage(decoded, 0);
        return !current.empty() && DocumentRows(feedcodec_test::Field(current, "data")) == expected &&
               feedcodec_test::DecodeInfo(feedcodec_test::Field(info, "data"))
                       .find("\nclock flag=finish\n") != std::string::npos;
    });
    ASSERT_TRUE(carried) << "the feed did not carry the finished race: page 2 "
                         << Unhex(feedcodec_test::Field(current, "data")) << "\npage 0 "
                         << feedcodec_test::DecodeInfo(feedcodec_test::Field(info, "data")) << "\nexpected "
                         << expected.size() << " rows, got "
                         << DocumentRows(feedcodec_test::Field(current, "data")).size();

    EXPECT_EQ(Unhex(feedcodec_test::Field(current, "folder")), "results/");
    EXPECT_EQ(Unhex(feedcodec_test::Field(current, "name")), "current.rds");
    EXPECT_EQ(feedcodec_test::Field(current, "feed_document"), "1");
    const std::string document = Unhex(feedcodec_test::Field(current, "data"));
    for (const std::string& label :
         {std::string("<rds_label type=\"runname\">Final</rds_label>"),
          std::string("<rds_label type=\"eventname\">Simulated Meeting</rds_label>"),
          "<rds_label type=\"runid\">" + std::to_string(m_runId) + "</rds_label>"})
        EXPECT_NE(document.find(label), std::string::npos) << label << "\n" << document;
    const std::string record = feedcodec_test::DecodeInfo(feedcodec_test::Field(info, "data"));
    EXPECT_EQ(record.find("clock racetime=--:--:--"), std::string::npos) << record;
}

// The last whole copy of the page sent under `fileName`.
std::string LastPageNamed(const std::string& decoded, const std::string& fileName) {
    std::string last;
    std::size_t from = 0;
    for (std::size_t end = decoded.find('\n'); end != std::string::npos; end = decoded.find('\n', from)) {
        const std::string line = decoded.substr(from, end - from);
        if (feedcodec_test::Field(line, "name") == feedcodec_test::Hex(fileName))
            last = line;
        from = end + 1;
    }
    return last;
}

// Every copy of a template page in the codec's lines: its file name and its data.
std::vector<std::pair<std::string, std::string>> DocumentCopies(const std::string& decoded) {
    std::vector<std::pair<std::string, std::string>> copies;
    std::size_t from = 0;
    for (std::size_t end = decoded.find('\n'); end != std::string::npos; end = decoded.find('\n', from)) {
        const std::string line = decoded.substr(from, end - from);
        from = end + 1;
        if (feedcodec_test::Field(line, "feed_document") == "1")
            copies.emplace_back(Unhex(feedcodec_test::Field(line, "name")),
                                Unhex(feedcodec_test::Field(line, "data")));
    }
    return copies;
}

bool Holds(const std::string& text, const std::vector<std::string>& parts) {
    for (const std::string& part : parts)
        if (text.find(part) == std::string::npos)
            return false;
    return true;
}

// What a strict XML reader (expat, in the encoding each document declares) reads of the
// documents in `files`: per file "file NAME ok" or "file NAME error ...", then a line per label,
// "label TYPE TEXT", and per table cell, "cell TEXT"; a file whose name ends in ".html" is read
// as UTF-8 text only and gives "html NAME ok" and its text.
std::string StrictRead(const std::vector<std::filesystem::path>& files) {
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "for name in sys.argv[1:]:\n"
        "    data = open(name, 'rb').read().rstrip(b'\\0')\n"
        "    if name.endswith('.html'):\n"
        "        try: print('html', name, 'ok', data.decode('utf-8').replace('\\n', ' '))\n"
        "        except UnicodeDecodeError as e: print('html', name, 'error', e)\n"
        "        continue\n"
        "    try: root = E.fromstring(data)\n"
        "    except E.ParseError as e:\n"
        "        print('file', name, 'error', e); continue\n"
        "    print('file', name, 'ok')\n"
        "    for label in root.iter('rds_label'): print('label', label.get('type'), label.text or '')\n"
        "    for cell in root.iter('rds_rd'): print('cell', cell.text or '')\n";
    std::string names;
    for (const std::filesystem::path& name : files)
        names += " '" + name.string() + "'";
    const std::optional<feedcodec_test::CommandRun> run = RunPython(script, names, "PYTHONIOENCODING=utf-8 ");
    return run ? run->output : "no python";
}

// A German organiser's race: event, track, run and competitors named with letters of code page
// 1252 beyond ASCII, as the server stores them.
TEST_F(FeedSiteRaceTest, NamesBeyondAsciiReachAStrictReaderAsStored) {
    const std::string event = "Winterpokal D\xFCsseldorf";
    const std::string track = "N\xFCrburg";
    const std::string runName = "Endlauf \xC5re";
    const std::vector<std::string> drivers = {"Zo\xEB \xC5ngstr\xF6m", "J\xFCrgen M\xFC\xDFig",
                                              "\x8Aime \x80uro"};
    for (std::size_t i = 0; i < drivers.size(); ++i)
        m_race.competitors[i].lastName = drivers[i];
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    platform::TcpConnection client;
    ASSERT_EQ(client.Connect(platform::kIpv4Loopback, WORD(m_feedPort), 5000), std::error_code());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    CRMComm& results = Results();
    results.EventGetModify(FindEvent("Simulated Meeting"))->SetName(event);
    results.TrackGetModify(results.GetDefaultTrack())->SetName(track);
    results.RunGetModify(FindRun("Final"))->SetName(runName);
    results.Synchronize();
    PumpUntil([&] { return FindRun(runName) != nullptr && FindEvent(event) != nullptr; },
              "the names did not come back");
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, m_race.crossings.size()));

    const auto utf8 = [](const std::string& text) { return CXmlDocument::TextToUTF8(text); };
    // The run page names the event, the track and the run, and its rows every driver.
    std::vector<std::string> wanted = {"label eventname " + utf8(event), "label trackname " + utf8(track),
                                       "label runname " + utf8(runName)};
    for (const std::string& driver : drivers)
        wanted.push_back("cell " + utf8(driver));
    TempFolder pages;
    std::string stream;
    std::string read;
    const bool named = ReadUntil(client, stream, [&] {
        const std::string decoded = feedcodec_test::Decode(stream);
        const std::string current =
            Unhex(feedcodec_test::Field(LastPageNamed(decoded, "current.rds"), "data"));
        std::ofstream(pages.Path() / "current.rds", std::ios::binary) << current;
        read = StrictRead({pages.Path() / "current.rds"});
        return Holds(read, wanted) && read.find("label leader -\n") == std::string::npos;
    });
    EXPECT_TRUE(named) << read;

    // Every copy of every page sent, labels and cells alike, is what its declaration says.
    const std::string decoded = feedcodec_test::Decode(stream);
    std::vector<std::filesystem::path> files;
    for (const auto& [name, data] : DocumentCopies(decoded)) {
        files.push_back(pages.Path() / (std::to_string(files.size()) + "-" + name));
        std::ofstream(files.back(), std::ios::binary) << data;
    }
    // How many copies were sent depends on how fast the computer is; the run page was among them.
    ASSERT_FALSE(files.empty());
    // The page as the plug-in's web server shows it to a browser, rendered on the console's client.
    CFeedhostSite site(1, &Results());
    site.GetParameters().Add("name", "Local");
    site.Build((Home() / "Feedhost" / "Sites" / "Default").string() + "/", -1, true);
    const auto* page = dynamic_cast<const CFeedhostPage*>(site.PageFind("results/", "current.rds"));
    ASSERT_NE(page, nullptr);
    PumpUntil(
        [&] {
            return page->IsReadyToSend() && page->GetDataAsString().find(drivers[0]) == std::string::npos &&
                   page->GetDataAsString().find(utf8(drivers[0])) != std::string::npos;
        },
        "the console's site did not render the race");
    files.push_back(pages.Path() / "current.html");
    std::ofstream(files.back(), std::ios::binary) << page->HTMLExport(site.GetClockParameters());
    const std::string strict = StrictRead(files);
    EXPECT_EQ(strict.find(" error "), std::string::npos) << strict;
    // That form shows every row of a table.
    const std::string html = strict.substr(strict.find("html "));
    for (const std::string& driver : drivers)
        EXPECT_NE(html.find(utf8(driver)), std::string::npos) << html;

    // The server's own page, as a browser fetches it: HTML, with the run's labels and a row for
    // every competitor under the table's header.
    std::string browser;
    const auto every = [&] {
        browser = BrowserRead(m_webPort, "rds/Default/results/current.html");
        std::vector<std::string> shown = {"type text/html; charset=utf-8\n", "text " + utf8(runName) + "\n",
                                          "Track: " + utf8(track) + " (" + utf8(event) + ")",
                                          "rows " + std::to_string(m_race.competitors.size() + 1) + "\n"};
        for (const std::string& driver : drivers)
            shown.push_back(utf8(driver));
        return Holds(browser, shown);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!every() && std::chrono::steady_clock::now() < deadline)
        m_console.Callback().PumpUntil([] { return true; });
    EXPECT_TRUE(every()) << browser;
}

TEST_F(FeedSiteRaceTest, EveryPageAClientReadsIsRenderedAndTheStartPageNamesTheEvent) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    platform::TcpConnection client;
    ASSERT_EQ(client.Connect(platform::kIpv4Loopback, WORD(m_feedPort), 5000), std::error_code())
        << "the feed's port does not listen";
    // The same site on the console's own client, told of the timed run as the plug-in is.
    CFeedhostSite site(1, &Results());
    site.GetParameters().Add("name", "Local");
    const std::string root = (Home() / "Feedhost" / "Sites" / "Default").string() + "/";
    site.Build(root, -1, true);
    // From before the run is timed: the site is rebuilt for the run's event while the client reads.
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, m_race.crossings.size()));
    const std::vector<std::string> named = {
        "<rds_label type=\"eventname\">Simulated Meeting</rds_label>",
        "<rds_label type=\"trackname\">" + Results().GetDefaultTrack()->GetName() + "</rds_label>"};
    const std::set<std::string> templates = {"index.rds",         "schedule.rds",      "current.rds",
                                             "attheline.rds",     "pitstops.rds",      "RDSFeed.rds",
                                             "announcements.rds", "runinformation.rds"};
    auto read = [](const std::string& decoded) {
        std::set<std::string> names;
        for (const auto& [name, data] : DocumentCopies(decoded))
            names.insert(name);
        return names;
    };

    // Until the client has read every template page and the finished race.
    std::string stream;
    std::string decoded;
    const bool finished = ReadUntil(client, stream, [&] {
        decoded = feedcodec_test::Decode(stream);
        return read(decoded) == templates &&
               Holds(Unhex(feedcodec_test::Field(LastPageNamed(decoded, "index.rds"), "data")), named) &&
               feedcodec_test::DecodeInfo(feedcodec_test::Field(LastPage(decoded, 0), "data"))
                       .find("\nclock flag=finish\n") != std::string::npos;
    });
    EXPECT_TRUE(finished) << "read " << ::testing::PrintToString(read(decoded)) << "; the start page "
                          << Unhex(feedcodec_test::Field(LastPageNamed(decoded, "index.rds"), "data"));

    // Every copy of every template page, from the rebuild to the finish, as rendered.
    const std::string prolog = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<rds";
    const std::string end = std::string("</rds>") + '\0';
    for (const auto& [name, data] : DocumentCopies(decoded))
        EXPECT_TRUE(data.rfind(prolog, 0) == 0 && data.size() > end.size() &&
                    data.compare(data.size() - end.size(), end.size(), end) == 0)
            << name << " went out as read (" << data.size() << " bytes):\n"
            << data;

    // The start page's labels follow the timed run's information view; once the run is no longer
    // timed, a rebuild still names the event and the track.
    auto* startPage = dynamic_cast<CFeedhostPage*>(site.PageFind("", "index.rds"));
    ASSERT_NE(startPage, nullptr);
    ASSERT_EQ(startPage->GetLabelItems().size(), 2u);
    for (const auto& [number, label] : startPage->GetLabelItems()) {
        ASSERT_NE(label->GetView(), nullptr) << "label " << number << " follows no run";
        EXPECT_EQ(label->GetView()->GetParameters().GetString("UniqueID"), std::to_string(m_runId));
    }
    PumpUntil([&] { return Holds(startPage->GetDataAsString(), named); },
              "the start page did not follow the run");
    CRun* run = FindRun("Final");
    Results().RunGetModify(run)->SetFlags(static_cast<WORD>(run->GetFlags() & ~kRunFlagRunning));
    Results().Synchronize();
    PumpUntil([&] { return Results().GetActiveRun() == nullptr; }, "the run did not stop");
    site.Build(root, site.GetEventId(), false);
    const COutputPage* rebuilt = site.PageFind("", "index.rds");
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(Holds(rebuilt->GetDataAsString(), named)) << rebuilt->GetDataAsString();
}

// The console's end: mirrors every site it hears, processed on the test's thread.
class CMirror : public CRDSPortObserver {
public:
    std::unique_ptr<CRDSSite> CreateSite(unsigned long long siteKey, int buildTime) override {
        return std::make_unique<CRDSSite>(siteKey, buildTime, this);
    }
    const CRDSInputPage* FindPage(const std::string& fileName) const {
        for (const auto& [key, site] : GetSites())
            for (const auto& [number, page] : site->GetPages())
                if (page->GetFileName() == fileName)
                    return page.get();
        return nullptr;
    }
};

TEST_F(FeedSiteRaceTest, AReceiverMirrorsTheDefaultSiteAsTheSecondCodecReadsIt) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    CMirror mirror;
    CRDSUnicastClient receiver;
    receiver.Initialize("127.0.0.1", WORD(m_feedPort));
    mirror.Attach(&receiver);
    ASSERT_TRUE(receiver.Start());
    platform::TcpConnection client;
    ASSERT_EQ(client.Connect(platform::kIpv4Loopback, WORD(m_feedPort), 5000), std::error_code());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    CFeedhostTable results(&Results(), 0);
    ASSERT_EQ(results.RDSImport("<rds_table type=\"results\"><table></table></rds_table>"), 1);
    results.RunConnect(*FindRun("Final"), CParameters());
    CRMView* view = results.GetView();
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, m_race.crossings.size()));
    PumpUntil([&] { return view->GetRows().size() == m_race.competitors.size(); },
              "the console's results view did not fill");

    // Until the mirror holds the finished race and every mirrored page equals the last copy the
    // second codec read of it.
    std::string stream;
    std::string differing = "nothing mirrored";
    const CRDSSite* site = nullptr;
    ReadUntil(client, stream, [&] {
        mirror.ProcessData();
        site = mirror.GetSites().size() == 1 ? mirror.GetSites().begin()->second.get() : nullptr;
        const CRDSInputPage* current = mirror.FindPage("current.rds");
        if (site == nullptr || current == nullptr || site->GetInfoValue("flag") != "finish" ||
            DocumentRows(feedcodec_test::Hex(
                std::string(current->GetData().begin(), current->GetData().end()))) != ViewRows(*view)) {
            differing = "the finished race";
            return false;
        }
        const std::string decoded = feedcodec_test::Decode(stream);
        differing.clear();
        for (const auto& [number, page] : site->GetPages()) {
            const std::string line = LastPage(decoded, number);
            const std::string data(page->GetData().begin(), page->GetData().end());
            if (line.empty() || feedcodec_test::Field(line, "data") != feedcodec_test::Hex(data) ||
                Unhex(feedcodec_test::Field(line, "name")) != page->GetFileName())
                differing += " page " + std::to_string(number);
        }
        return differing.empty();
    });
    ASSERT_TRUE(differing.empty()) << "the mirror differs: " << differing;
    EXPECT_TRUE(site->IsReady());
    EXPECT_EQ(site->GetSiteKey() & 0xFFFFFFFFu, platform::kIpv4Loopback);

    // Every page lands inside the mirror's folder under the name the console knows it by.
    std::set<std::string> paths;
    for (const auto& [number, page] : site->GetPages()) {
        const std::optional<std::string> path = FeedMirrorPath(page->GetFolder(), page->GetOutputName());
        ASSERT_TRUE(path) << page->GetFolder() << page->GetOutputName();
        paths.insert(*path);
    }
    // Which pages have been sent by now depends on timing; each one has its own place.
    EXPECT_EQ(paths.size(), site->GetPages().size());
    EXPECT_EQ(paths.count("results/current.html"), 1u) << ::testing::PrintToString(paths);
    const std::string document(mirror.FindPage("current.rds")->GetData().begin(),
                               mirror.FindPage("current.rds")->GetData().end());
    EXPECT_NE(document.find("<rds_label type=\"runname\">Final</rds_label>"), std::string::npos);
    EXPECT_FALSE(mirror.FindPage("current.rds")->GetTables().empty());

    receiver.Stop();
    mirror.Detach(&receiver);
}

}  // namespace feedsiterace_test
