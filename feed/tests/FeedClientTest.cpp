// The reading end of the feed: received pages rebuilt from packets handed in any order, site
// mirrors following a packet sequence through their hooks, and the TCP receiver reading split,
// glued, damaged and hostile streams from a loopback sender.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/Parameters.h"
#include "common/XmlDocument.h"
#include "feed/FeedPacket.h"
#include "feed/OutputPage.h"
#include "feed/RDSInputPage.h"
#include "feed/RDSLabel.h"
#include "feed/RDSReceiver.h"
#include "feed/RDSSite.h"
#include "feed/RDSTCPIPServer.h"
#include "feed/RDSTable.h"
#include "kernel/KXBuffer.h"
#include "platform/Socket.h"

namespace feedclient_test {

using Bytes = std::vector<BYTE>;
using Packets = std::vector<Bytes>;

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The packets of one build of a page, P = 128.
Packets MakePackets(int site, int page, int sequence, const SFeedPageRecord& record, int level = 1) {
    Bytes serialised;
    EXPECT_TRUE(SerialisePageRecord(record, serialised));
    Bytes escaped;
    DWORD compressed = 0;
    EXPECT_TRUE(MakeEscapedPayload(serialised, escaped, compressed));
    Packets packets;
    EXPECT_TRUE(CutPackets(MakePageIdBits(site, page, level), static_cast<BYTE>(sequence), 1, escaped,
                           kFeedReaderPacketSize, packets));
    return packets;
}

// A feed page document; `filler` text that does not compress makes it span several packets.
SFeedPageRecord Document(const std::string& fileName, const std::string& body, std::size_t filler = 0) {
    std::string noise;
    unsigned seed = 12345;
    for (std::size_t i = 0; i < filler; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise += static_cast<char>('a' + (seed >> 16) % 26);
    }
    SFeedPageRecord record;
    record.folder = "results/";
    record.fileName = fileName;
    record.feedDocument = 1;
    record.data = Text("<rds version=\"1\"><html>" + body + "<p>" + noise + "</p></html></rds>");
    record.data.push_back(0);
    return record;
}

// The record of a server information page.
SFeedPageRecord InfoRecord(int buildTime, const std::string& raceTime, const CParameters& settings) {
    CParameters clock;
    clock.Add("racetime", raceTime);
    clock.Add("flag", std::string("green"));
    CKXBuffer buffer(256);
    buffer << buildTime;
    clock.ParametersToBuffer(buffer);
    settings.ParametersToBuffer(buffer);
    SFeedPageRecord record;
    record.fileName = "serverinfo.bin";
    record.data.assign(buffer.GetData(), buffer.GetData() + buffer.GetDataLength());
    return record;
}

CParameters Settings() {
    CParameters settings;
    settings.Add("name", std::string("Main"));
    settings.Add("pagecount", 3);
    return settings;
}

// Hands one page's packets to a page in the given order and collects the answers.
std::vector<int> Feed(CRDSInputPage& page, const Packets& packets, const std::vector<int>& order) {
    std::vector<int> answers;
    for (int index : order) {
        SFeedPacket packet;
        EXPECT_TRUE(CheckFeedPacket(packets[index].data(), kFeedReaderPacketSize, packet));
        answers.push_back(page.AddPacket(packet.header.packetNumber, packet.header.pageSequence, packet.last,
                                         packet.payload, packet.payloadLength, packet.pageVersion));
    }
    return answers;
}

TEST(FeedInputPageTest, CollectsBuildsInAnyOrderAndSplitsTheDocument) {
    const std::string body =
        "<div id=\"rds_paging\">12</div><rds_info type=\"racetime\"/>"
        "<rds_event id=\"1\"/><rds_foo a=\"1\"/>"
        "<rds_label type=\"laps\">12</rds_label><rds_include pageid=\"12\"/>";
    const Packets build = MakePackets(0, 9, 1, Document("schedule.rds", body, 300));
    ASSERT_GE(build.size(), 3u);
    // The last packet first, then the others in order: complete on the last call.
    std::vector<int> order = {static_cast<int>(build.size()) - 1};
    for (int i = 0; i + 1 < static_cast<int>(build.size()); ++i)
        order.push_back(i);
    std::vector<int> answers(build.size(), 0);
    CRDSInputPage page(9, 1);
    answers.back() = 1;
    EXPECT_EQ(Feed(page, build, order), answers);
    // The same build repeated costs nothing.
    answers.back() = 0;
    EXPECT_EQ(Feed(page, build, order), answers);

    EXPECT_EQ(page.GetOutputName(), "schedule.html");
    EXPECT_EQ(page.GetFolder(), "results/");
    EXPECT_EQ(page.GetExtension(), "rds");
    EXPECT_EQ(page.GetPaging(), 12);
    EXPECT_EQ(page.InfoGetHead(), "racetime");
    EXPECT_EQ(page.InfoGetNext(), "");
    ASSERT_EQ(page.GetIncludes().size(), 1u);
    EXPECT_EQ(page.GetIncludes().at(0)->GetPageId(), 12);
    ASSERT_EQ(page.GetLabels().size(), 1u);
    EXPECT_EQ(page.GetLabels().at(0)->GetType(), "laps");
    const std::vector<std::string>& segments = page.GetSegments();
    const std::vector<std::string> expected = {"",
                                               "<html><div id=\"rds_paging\">12</div>",
                                               "#SERVERINFO#0",
                                               "",
                                               "",
                                               "<!-- Error: Invalid rds tag (foo) found -->",
                                               "",
                                               "#LABEL#0",
                                               "",
                                               "#INCLUDE#0"};
    ASSERT_GE(segments.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(segments.begin(), segments.begin() + expected.size()), expected);
    // The envelope's end tag is gone, the zero byte stays.
    EXPECT_EQ(segments.back().substr(segments.back().size() - 8), std::string("</html>\0", 8));

    // A new build that arrives while another is incomplete drops the incomplete one.
    const Packets second = MakePackets(0, 9, 2, Document("schedule.rds", "<b>two</b>", 250));
    const Packets third = MakePackets(0, 9, 3, Document("schedule.rds", "<b>three</b>", 250));
    ASSERT_GE(second.size(), 3u);
    ASSERT_EQ(third.size(), 3u);
    EXPECT_EQ(Feed(page, second, {0, 1}), (std::vector<int>{0, 0}));
    EXPECT_EQ(Feed(page, third, {0, 1}), (std::vector<int>{0, 0}));
    EXPECT_EQ(Feed(page, second, {2}), (std::vector<int>{0}));
    EXPECT_EQ(Feed(page, third, {0, 1, 2}), (std::vector<int>{0, 0, 2}));
    EXPECT_EQ(page.GetPaging(), CRDSInputPage::kDefaultPaging);
    EXPECT_TRUE(page.GetIncludes().empty());
    EXPECT_NE(page.GetSegments()[1].find("<b>three</b>"), std::string::npos);
}

TEST(FeedInputPageTest, NamesFollowTheRecordKind) {
    struct Case {
        std::string fileName;
        DWORD feedDocument;
        std::string outputName;
        bool split;
    };
    for (const Case& c : std::vector<Case>{{"RDSFeed.rds", 1, "RDSFeed.xml", false},
                                           {"schedule.rds", 1, "schedule.html", true},
                                           {"logo.gif", 0, "logo.gif", false},
                                           {"README", 1, "", false}}) {
        SFeedPageRecord record = Document(c.fileName, "<rds_info type=\"flag\"/>");
        record.feedDocument = c.feedDocument;
        CRDSInputPage page(4, 1);
        const Packets packets = MakePackets(0, 4, 1, record);
        std::vector<int> order;
        for (std::size_t i = 0; i < packets.size(); ++i)
            order.push_back(static_cast<int>(i));
        EXPECT_EQ(Feed(page, packets, order).back(), 1) << c.fileName;
        EXPECT_EQ(page.GetOutputName(), c.outputName) << c.fileName;
        EXPECT_EQ(!page.GetSegments().empty(), c.split) << c.fileName;
        EXPECT_EQ(page.GetData(), record.data) << c.fileName;
    }
}

// A build whose payload does not rebuild (its packets are sound, its content is not) leaves the
// last good content standing.
TEST(FeedInputPageTest, RefusesHostileRecordsAndKeepsTheLastGoodBuild) {
    CRDSInputPage page(3, 1);
    const Packets good = MakePackets(0, 3, 1, Document("a.rds", "<i>good</i>"));
    ASSERT_EQ(good.size(), 1u);
    EXPECT_EQ(Feed(page, good, {0}), (std::vector<int>{1}));

    auto raw = [](int sequence, Bytes payload) {
        InsertEscapes(payload);
        Packets packets;
        EXPECT_TRUE(CutPackets(MakePageIdBits(0, 3, 1), static_cast<BYTE>(sequence), 1, payload,
                               kFeedReaderPacketSize, packets));
        return packets;
    };
    Bytes serialised;
    ASSERT_TRUE(SerialisePageRecord(Document("b.rds", "<i>bad</i>"), serialised));
    Bytes escaped;
    DWORD compressed = 0;
    ASSERT_TRUE(MakeEscapedPayload(serialised, escaped, compressed));
    Bytes payload = escaped;
    RemoveEscapes(payload);

    struct Case {
        const char* what;
        Bytes payload;
        EFeedRebuild why;
    };
    Bytes huge = payload;
    huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;  // record length 4 GB
    Bytes longer = payload;
    longer[0] = static_cast<BYTE>(longer[0] + 1);  // inflate gives one byte less than claimed
    Bytes badGzip = payload;
    badGzip[20] ^= 0x55;
    Bytes shortStream = payload;
    shortStream[4] = 0xFF;
    shortStream[5] = 0xFF;
    const std::vector<Case> cases = {
        {"record below the smallest", Bytes{13, 0, 0, 0, 1, 0, 0, 0, 0}, EFeedRebuild::kBadRecordLength},
        {"oversize length", huge, EFeedRebuild::kBadRecordLength},
        {"length mismatch", longer, EFeedRebuild::kInflateFailed},
        {"damaged gzip", badGzip, EFeedRebuild::kInflateFailed},
        {"stream past the bytes", shortStream, EFeedRebuild::kShortStream}};
    int sequence = 2;
    for (const Case& c : cases) {
        const Packets packets = raw(sequence++, c.payload);
        EXPECT_EQ(Feed(page, packets, {0}).back(), 0) << c.what;
        EXPECT_EQ(page.GetLastRebuild(), c.why) << c.what;
        EXPECT_EQ(page.GetFileName(), "a.rds") << c.what;
        EXPECT_NE(page.GetSegments()[1].find("good"), std::string::npos) << c.what;
    }
    // The next good build is a rebuild.
    EXPECT_EQ(Feed(page, MakePackets(0, 3, sequence, Document("c.rds", "")), {0}), (std::vector<int>{2}));
}

// A room that refuses one of a page's requests: the `refuse`-th request for a build whose packets
// are all there (0: before it is inflated, 1: before it is split, 2: once it is split), or with
// `refusePacket` the first request for a packet.
struct CRefusingRoom : CFeedRoom {
    int refuse = -1;
    bool refusePacket = false;
    int completeAsked = 0;
    bool AdmitPageBytes(const CRDSInputPage&, std::uint64_t, const char*, bool complete) override {
        if (!complete) {
            const bool refused = refusePacket;
            refusePacket = false;
            return !refused;
        }
        return completeAsked++ != refuse;
    }
};

// A new build of a page shown, refused for room at any step: the page keeps what it showed, the
// refused build gives its payloads back, and a repeat of the build, with room, completes it.
TEST(FeedInputPageTest, AShownPageKeepsItsContentWhereverANewBuildIsRefused) {
    const SFeedPageRecord shown = Document("index.rds", "<rds_label type=\"laps\">12</rds_label>", 600);
    const SFeedPageRecord next = Document("index.rds", "<rds_label type=\"laps\">13</rds_label>", 600);
    const struct {
        const char* name;
        int refuse;
        bool refusePacket;
    } cases[] = {
        {"a packet", -1, true},
        {"the record before it is inflated", 0, false},
        {"the document before it is split", 1, false},
        {"the document once it is split", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRefusingRoom room;
        CRDSInputPage page(4, 1);
        page.SetRoom(&room);
        const auto inOrder = [](const Packets& packets) {
            std::vector<int> order(packets.size());
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = static_cast<int>(i);
            return order;
        };
        const Packets first = MakePackets(0, 4, 1, shown);
        ASSERT_EQ(Feed(page, first, inOrder(first)).back(), CRDSInputPage::kFirstBuild);
        const std::uint64_t held = page.GetContentBytes();
        const std::vector<std::string> segments = page.GetSegments();

        const Packets second = MakePackets(0, 4, 2, next);
        ASSERT_GE(second.size(), 3u);
        room.refuse = c.refuse;
        room.completeAsked = 0;
        // A packet refused is the second one, once the build has begun.
        std::vector<int> answers = Feed(page, second, {0});
        room.refusePacket = c.refusePacket;
        std::vector<int> rest = inOrder(second);
        rest.erase(rest.begin());
        for (int answer : Feed(page, second, rest))
            answers.push_back(answer);
        EXPECT_EQ(answers, std::vector<int>(second.size(), CRDSInputPage::kIncomplete));
        EXPECT_EQ(page.GetData(), shown.data);
        EXPECT_EQ(page.GetSegments(), segments);
        EXPECT_EQ(page.GetContentBytes(), held);
        // Refused when complete, the build keeps no payloads; past a refused packet, the packets
        // after it wait for a repeat.
        EXPECT_EQ(page.HoldsUnfinishedBuild(), c.refusePacket);
        if (!c.refusePacket) {
            EXPECT_EQ(page.GetHeldBytes(), held);
        }

        // The build repeated, with room: it arrives.
        room.refuse = -1;
        const std::vector<int> repeated = Feed(page, second, inOrder(second));
        EXPECT_EQ(std::count(repeated.begin(), repeated.end(), CRDSInputPage::kRebuilt), 1);
        EXPECT_EQ(page.GetData(), next.data);
    }
}

// Documents made of nothing but tags, a few MB of them, split as the small ones are (one pass: a
// split that went back over the text for every tag would not end within the test's time).
TEST(FeedInputPageTest, SplitsLargeDocumentsOfTags) {
    constexpr std::size_t kUnits = 300000;
    auto split = [](const std::string& unit) {
        std::string body;
        for (std::size_t i = 0; i < kUnits; ++i)
            body += unit;
        SFeedPageRecord record = Document("big.rds", body);
        // One "/>" at the very end: every element without its end tag reaches for it.
        const std::string tail = "/>";
        record.data.insert(record.data.end() - 1, tail.begin(), tail.end());
        const Packets packets = MakePackets(0, 3, 1, record);
        CRDSInputPage page(3, 1);
        std::vector<int> order;
        for (std::size_t i = 0; i < packets.size(); ++i)
            order.push_back(static_cast<int>(i));
        EXPECT_EQ(Feed(page, packets, order).back(), 1) << unit;
        std::string joined;
        for (const std::string& segment : page.GetSegments())
            joined += segment;
        return joined;
    };
    // Every envelope's start and end tag go (the outer one's end tag is the first "</rds>").
    const std::string envelopes = split("<rds>x");
    EXPECT_EQ(std::count(envelopes.begin(), envelopes.end(), 'x'), std::ptrdiff_t(kUnits));
    EXPECT_EQ(envelopes.find("<rds"), std::string::npos);
    EXPECT_EQ(envelopes.find("</rds>"), std::string::npos);
    // The first event reaches the "/>" at the end and vanishes with everything in it.
    EXPECT_EQ(split("<rds_event a=\"1\">").find("rds_event"), std::string::npos);
    EXPECT_FALSE(split("<rds").empty());
}

// Tables and labels received in a page: a refused one leaves its error comment and still uses up
// its number; a server information number is used only by a good element; a table cut at its
// first "/>" is refused.
TEST(FeedInputPageTest, ReceivedTablesAndLabelsTakeTheirNumbers) {
    const std::string body =
        "<rds_label format=\"%d\">3</rds_label><rds_label type=\"laps\" url=\"u\">12 &amp; 1</rds_label>"
        "<rds_info type=\"\"/><rds_info type=\"flag\"/>"
        "<rds_table><table/></rds_table>"
        "<rds_table type=\"results\" maxrows=\"5\"><table><tr><th><rds_rh type=\"no\">No</rds_rh></th></tr>"
        "<rds_rr flags=\"f\"><tr><td><rds_rd format=\"%d\">7</rds_rd></td></tr></rds_rr>"
        "<rds_rr><tr><td><rds_rd>8</rds_rd></td></tr></rds_rr></table></rds_table>"
        "<rds_table type=\"cut\"><br/><rds_rr/></rds_table>"
        "<rds_include/>";
    const Packets packets = MakePackets(0, 4, 1, Document("current.rds", body));
    CRDSInputPage page(4, 1);
    std::vector<int> order;
    for (std::size_t i = 0; i < packets.size(); ++i)
        order.push_back(static_cast<int>(i));
    ASSERT_EQ(Feed(page, packets, order).back(), 1);
    std::vector<std::string> items;
    for (const std::string& segment : page.GetSegments())
        if (!segment.empty() && (segment[0] == '#' || segment.rfind("<!--", 0) == 0))
            items.push_back(segment);
    EXPECT_EQ(items, (std::vector<std::string>{"<!-- Error: Failed to import rds_label -->", "#LABEL#1",
                                               "<!-- Error: Failed to import rds_info -->", "#SERVERINFO#0",
                                               "<!-- Error: Failed to import rds_table -->", "#TABLE#1",
                                               "<!-- Error: Failed to import rds_table -->",
                                               // what followed the cut stands on its own
                                               "<!-- Error: Invalid rds tag (rr) found -->",
                                               "<!-- Error: Failed to include rds file -->"}));
    ASSERT_EQ(page.GetLabels().size(), 1u);
    const CRDSLabel& label = *page.GetLabels().at(1);
    EXPECT_EQ(label.GetType(), "laps");
    EXPECT_EQ(label.GetValue(), "12 & 1");
    EXPECT_EQ(label.GetUrl(), "u");
    EXPECT_EQ(label.GetFormat(), "");
    EXPECT_EQ(page.GetInfos().at(0), "flag");
    ASSERT_EQ(page.GetTables().size(), 1u);
    const CRDSTable& table = *page.GetTables().at(1);
    EXPECT_EQ(table.GetType(), "results");
    EXPECT_EQ(table.GetMaxRows(), "5");
    ASSERT_EQ(table.GetRowCount(), 2);
    EXPECT_EQ(table.RowGetAt(0)->GetFlags(), "f");
    EXPECT_EQ(table.RowGetAt(0)->CellGetAt(0)->GetText(), "7");
    EXPECT_EQ(table.RowGetAt(0)->CellGetAt(0)->GetFormat(), "%d");
    EXPECT_EQ(table.RowGetAt(1)->CellGetAt(0)->GetText(), "8");
    EXPECT_EQ(table.GetHeaderRow()->CellGetAt(0)->GetText(), "No");
}

TEST(FeedMirrorPathTest, PageNamesStayInsideTheMirrorFolder) {
    struct Case {
        std::string folder;
        std::string name;
        std::optional<std::string> path;
    };
    for (const Case& c : std::vector<Case>{{"", "index.html", "index.html"},
                                           {"results/", "schedule.html", "results/schedule.html"},
                                           {"a/b", "c.gif", "a/b/c.gif"},
                                           {"../", "x.html", std::nullopt},
                                           {"results/../../", "x.html", std::nullopt},
                                           {"/etc/", "passwd", std::nullopt},
                                           {"results//", "x.html", std::nullopt},
                                           {"", "..", std::nullopt},
                                           {"", "a/../../x", std::nullopt},
                                           {"", "", std::nullopt},
                                           {"c:\\", "x.html", std::nullopt},
                                           {"", "..\\x.html", std::nullopt},
                                           {"", std::string("x\0y", 3), std::nullopt},
                                           {"./", "x.html", std::nullopt}})
        EXPECT_EQ(FeedMirrorPath(c.folder, c.name), c.path) << c.folder << " | " << c.name;
}

// Records every hook as one line.
class CHookRecorder : public CRDSPortObserver {
public:
    std::vector<std::string> calls;

    std::unique_ptr<CRDSSite> CreateSite(unsigned long long siteKey, int buildTime) override {
        calls.push_back("CreateSite");
        return std::make_unique<CRDSSite>(siteKey, buildTime, this);
    }
    void OnSiteCreated(CRDSSite*) override { calls.push_back("SiteCreated"); }
    void OnSiteCleared(CRDSSite*) override { calls.push_back("SiteCleared"); }
    void OnSiteInfoUpdated(CRDSSite*) override { calls.push_back("SiteInfoUpdated"); }
    void OnPageAdded(CRDSSite*, CRDSInputPage* page) override { Page("PageAdded", page); }
    void OnPageCreated(CRDSSite*, CRDSInputPage* page) override { Page("PageCreated", page); }
    void OnPageUpdated(CRDSSite*, CRDSInputPage* page) override { Page("PageUpdated", page); }
    void OnPageInfoUpdated(CRDSSite*, CRDSInputPage* page) override { Page("PageInfoUpdated", page); }
    void OnPageIncludeUpdated(CRDSSite*, CRDSInputPage* page) override { Page("PageIncludeUpdated", page); }
    // Apart from the calls: every flag the sites changed to.
    void OnSiteFlagChanged(CRDSSite*, const std::string& name, const std::string& value) override {
        flags.push_back(name + "=" + value);
    }
    std::vector<std::string> flags;

    void Push(const Packets& packets, DWORD source = 0x0100007F) {
        for (const Bytes& packet : packets)
            OnPushData(source, kFeedPortKindTcp, packet.data());
    }
    // Pushes and processes as it goes, so that the queue's cap drops nothing.
    void Feed(const Packets& packets) {
        for (std::size_t at = 0; at < packets.size(); ++at) {
            OnPushData(0x0100007F, kFeedPortKindTcp, packets[at].data());
            if (at % 1000 == 999)
                ProcessData();
        }
        ProcessData();
    }
    std::vector<std::string> Take() {
        ProcessData();
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

private:
    void Page(const char* what, CRDSInputPage* page) {
        calls.push_back(std::string(what) + " " + std::to_string(page->GetPageNumber()));
    }
};

TEST(FeedSiteTest, HooksFollowThePacketSequence) {
    using Calls = std::vector<std::string>;
    CHookRecorder observer;
    const Packets page12 = MakePackets(2, 12, 1, Document("twelve.rds", "<i>12</i>"));
    const Packets page9 = MakePackets(
        2, 9, 1, Document("nine.rds", "<rds_include pageid=\"12\"/><rds_info type=\"racetime\"/>"));

    // Pages of an unknown site are dropped; a record without settings makes the site, not ready.
    observer.Push(page12);
    observer.Push(MakePackets(2, 0, 1, InfoRecord(100, "1:00", CParameters())));
    EXPECT_EQ(observer.Take(), (Calls{"CreateSite", "SiteInfoUpdated"}));
    const unsigned long long key = CRDSPortObserver::MakeSiteKey(0x0100007F, kFeedPortKindTcp, 2);
    CRDSSite* site = observer.GetSite(key);
    ASSERT_NE(site, nullptr);
    EXPECT_FALSE(site->IsReady());
    EXPECT_EQ(site->GetInfoValue("racetime"), "1:00");
    observer.Push(page12);
    EXPECT_EQ(observer.Take(), Calls{});

    // Settings make it ready; then pages appear, and an include is bound when its page completes.
    observer.Push(MakePackets(2, 0, 2, InfoRecord(100, "1:01", Settings())));
    EXPECT_EQ(observer.Take(), (Calls{"SiteCreated", "SiteInfoUpdated"}));
    EXPECT_EQ(site->GetInfoValue("name"), "Main");
    observer.Push(page9);
    observer.Push(page12);
    EXPECT_EQ(observer.Take(), (Calls{"PageAdded 9", "PageCreated 9", "PageAdded 12", "PageCreated 12",
                                      "PageIncludeUpdated 9"}));
    EXPECT_EQ(site->GetPage(9)->GetIncludes().at(0)->GetPage(), site->GetPage(12));
    observer.Push(MakePackets(2, 12, 2, Document("twelve.rds", "<i>12 again</i>")));
    EXPECT_EQ(observer.Take(), (Calls{"PageUpdated 12", "PageIncludeUpdated 9"}));
    // Pages complete for the first time are counted once; every packet handed on counts its bytes.
    EXPECT_EQ(site->GetCompletePageCount(), 2);
    EXPECT_EQ(site->GetReceivedBytes() % kFeedReaderPacketSize, 0u);
    EXPECT_GE(site->GetReceivedBytes(), 5u * kFeedReaderPacketSize);
    EXPECT_EQ(observer.flags, (std::vector<std::string>{"flag=green"}));

    // A changed value tells the pages that show it; an unchanged one does not.
    observer.Push(MakePackets(2, 0, 3, InfoRecord(100, "1:02", CParameters())));
    observer.Push(MakePackets(2, 0, 4, InfoRecord(100, "1:02", CParameters())));
    EXPECT_EQ(observer.Take(), (Calls{"SiteInfoUpdated", "PageInfoUpdated 9", "SiteInfoUpdated"}));

    // A damaged packet and a server information record cut short change nothing.
    Packets damaged = MakePackets(2, 0, 5, InfoRecord(100, "9:99", CParameters()));
    damaged[0][40] ^= 0x01;
    observer.Push(damaged);
    SFeedPageRecord cut = InfoRecord(100, "9:99", CParameters());
    cut.data.resize(cut.data.size() - 3);
    observer.Push(MakePackets(2, 0, 6, cut));
    EXPECT_EQ(observer.Take(), Calls{});
    EXPECT_EQ(site->GetInfoValue("racetime"), "1:02");
    EXPECT_GE(observer.GetRefusedCount(), 1u);

    // Another build time: the site is cleared and must become ready again.
    observer.Push(MakePackets(2, 0, 7, InfoRecord(200, "0:00", CParameters())));
    observer.Push(page9);
    EXPECT_EQ(observer.Take(), (Calls{"SiteCleared", "SiteInfoUpdated"}));
    EXPECT_TRUE(site->GetPages().empty());
    observer.Push(MakePackets(2, 0, 8, InfoRecord(200, "0:01", Settings())));
    EXPECT_EQ(observer.Take(), (Calls{"SiteCreated", "SiteInfoUpdated"}));
    EXPECT_EQ(site->GetCompletePageCount(), 0);

    // The same site number from another source is another mirror.
    observer.Push(MakePackets(2, 0, 1, InfoRecord(100, "1:00", CParameters())), 0x0200007F);
    EXPECT_EQ(observer.Take(), (Calls{"CreateSite", "SiteInfoUpdated"}));
    EXPECT_EQ(observer.GetSites().size(), 2u);
    observer.ClearAllData();
    EXPECT_TRUE(observer.GetSites().empty());
}

TEST(FeedSiteTest, QueueIsCappedOldestFirst) {
    CHookRecorder observer;
    const Packets info = MakePackets(1, 0, 1, InfoRecord(5, "0:00", Settings()));
    const Bytes junk(kFeedReaderPacketSize, 0x8E);
    for (std::size_t i = 0; i < CRDSPortObserver::kMaxQueued; ++i)
        observer.OnPushData(1, kFeedPortKindTcp, junk.data());
    observer.Push(info);
    EXPECT_EQ(observer.GetQueuedCount(), CRDSPortObserver::kMaxQueued);
    EXPECT_EQ(observer.GetOverflowCount(), info.size());
    observer.ProcessData();
    EXPECT_EQ(observer.GetSites().size(), 1u);
}

// An observer whose notify wakes the test thread, which processes what came.
class CWaitingObserver : public CHookRecorder {
public:
    CWaitingObserver() {
        SetNotify([this] {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_notified;
            m_wake.notify_all();
        });
    }
    // Processes packets as they come until `done` holds or 10 s pass.
    template <class Done>
    bool ProcessUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            // Counted before processing, so a packet queued meanwhile is not waited for in vain.
            std::size_t seen = 0;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                seen = m_notified;
            }
            ProcessData();
            if (done())
                return true;
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_wake.wait_until(lock, deadline, [&] { return m_notified != seen; }))
                return false;
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::size_t m_notified = 0;
};

TEST(FeedReceiverTest, ReadsSplitGluedAndDamagedStreamsOverTcp) {
    platform::TcpListener listener;
    ASSERT_FALSE(listener.Open(platform::kIpv4Loopback, 0));
    CRDSUnicastClient client;
    EXPECT_EQ(client.GetHost(), "localhost");
    EXPECT_EQ(client.GetPort(), 51000);
    client.Initialize("127.0.0.1", listener.GetLocalPort());
    CWaitingObserver observer;
    observer.Attach(&client);
    std::mutex endedMutex;
    std::condition_variable endedWake;
    bool ended = false;
    client.SetDisconnected([&] {
        std::lock_guard<std::mutex> lock(endedMutex);
        ended = true;
        endedWake.notify_all();
    });
    ASSERT_TRUE(client.Start());
    platform::TcpConnection sender;
    ASSERT_FALSE(listener.Accept(sender, 10000));

    const SFeedPageRecord big = Document("current.rds", "<rds_info type=\"racetime\"/>", 2000);
    const Packets pages = MakePackets(0, 7, 1, big);
    ASSERT_GT(pages.size(), 10u);
    Bytes stream = Text("garbage in the middle of a packet\x8F");
    auto append = [&stream](const Bytes& bytes) { stream.insert(stream.end(), bytes.begin(), bytes.end()); };
    for (const Bytes& packet : MakePackets(0, 0, 1, InfoRecord(1, "0:00", Settings())))
        append(packet);
    // A frame that lost bytes goes with its end byte; a packet that lost its end byte takes the
    // next packet with it, so that one comes again later.
    Bytes lostBytes = pages[0];
    lostBytes.erase(lostBytes.begin() + 30, lostBytes.begin() + 40);
    append(lostBytes);
    Bytes lostEnd = pages[1];
    lostEnd.pop_back();
    append(lostEnd);
    append(pages[2]);
    Bytes badCrc = pages[3];
    badCrc[3] ^= 0x01;
    append(badCrc);
    for (const Bytes& packet : pages)
        append(packet);
    // Split over sends of odd sizes (some glue packets, some cut them).
    for (std::size_t at = 0, step = 1; at < stream.size(); at += step, step = step * 7 % 300 + 1)
        ASSERT_FALSE(sender.SendAll(stream.data() + at, std::min(step, stream.size() - at), 10000));

    const unsigned long long key =
        CRDSPortObserver::MakeSiteKey(platform::kIpv4Loopback, kFeedPortKindTcp, 0);
    ASSERT_TRUE(observer.ProcessUntil([&] {
        const CRDSSite* site = observer.GetSite(key);
        return site != nullptr && site->GetPage(7) != nullptr && !site->GetPage(7)->GetData().empty();
    }));
    const CRDSInputPage* page = observer.GetSite(key)->GetPage(7);
    EXPECT_EQ(page->GetData(), big.data);
    EXPECT_EQ(page->GetOutputName(), "current.html");
    EXPECT_EQ(observer.GetRefusedCount(), 1u);  // the bad CRC; the damaged frames never got queued
    EXPECT_EQ(client.GetAddress(), platform::kIpv4Loopback);

    // The server ends the connection: the receiver frees it and says so.
    sender.Close();
    {
        std::unique_lock<std::mutex> lock(endedMutex);
        ASSERT_TRUE(endedWake.wait_for(lock, std::chrono::seconds(10), [&] { return ended; }));
    }
    EXPECT_FALSE(client.IsRunning());
    client.Stop();
    client.Stop();
    observer.Detach(&client);
}

TEST(FeedReceiverTest, StopsWhileConnectedAndFailsQuietlyWithoutAServer) {
    platform::TcpListener listener;
    ASSERT_FALSE(listener.Open(platform::kIpv4Loopback, 0));
    CRDSUnicastClient client;
    client.Initialize("127.0.0.1", listener.GetLocalPort());
    bool ended = false;
    client.SetDisconnected([&] { ended = true; });
    client.Start();
    platform::TcpConnection sender;
    ASSERT_FALSE(listener.Accept(sender, 10000));
    client.Stop();  // wakes the waiting receive
    EXPECT_FALSE(client.IsRunning());
    EXPECT_FALSE(ended);
    // The server sees the end of the stream.
    Bytes byte(1);
    std::size_t received = 0;
    EXPECT_TRUE(sender.ReceiveSome(byte.data(), 1, received, 10000));

    const WORD port = listener.GetLocalPort();
    listener.Close();
    client.Initialize("127.0.0.1", port);
    client.Start();
    client.Stop();
    EXPECT_FALSE(client.IsRunning());
    client.Initialize("no.such.host.invalid", port);
    client.Start();
    client.Stop();
    EXPECT_EQ(client.GetAddress(), 0u);
}

// Polls a state that another thread changes without telling, until it holds or 10 s pass.
template <class Condition>
bool PollFor(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Our own sender: the feed's TCP output serves the pages; the receiver mirrors each build.
TEST(FeedReceiverTest, MirrorsWhatTheFeedsTcpOutputSends) {
    ASSERT_TRUE(SetFeedPacketSize(kFeedReaderPacketSize));
    CRDSTCPIPServer server{2};
    server.SetPortNumber(0);
    server.SetBindAddress(platform::kIpv4Loopback);
    ASSERT_EQ(server.Start(), 1);
    ASSERT_TRUE(PollFor([&] { return server.HasSettled(); }));
    CRDSUnicastClient client;
    client.Initialize("localhost", WORD(server.GetListeningPort()));
    CWaitingObserver observer;
    observer.Attach(&client);
    std::atomic<bool> ended{false};
    client.SetDisconnected([&] { ended = true; });
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(PollFor([&] { return server.GetClientCount() == 1; }));

    auto offer = [&server](COutputPage& page, const std::string& data) {
        page.SetData(data);
        ASSERT_TRUE(page.BuildPackets());
        server.UpdatePage(page.GetPageIdBits(), page.GetPageSequence(), page.GetPackets());
    };
    const SFeedPageRecord infoRecord = InfoRecord(7, "0:10", Settings());
    COutputPage info(4, 0, 1, 1, "", "serverinfo");
    COutputPage results(4, 17, 1, 1, "results/", "standings.htm");
    std::string text(5000, '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = char(i * 7 % 251);
    offer(info, std::string(infoRecord.data.begin(), infoRecord.data.end()));
    ASSERT_TRUE(observer.ProcessUntil(
        [&] { return !observer.GetSites().empty() && observer.GetSites().begin()->second->IsReady(); }));
    offer(results, text);
    const unsigned long long key =
        CRDSPortObserver::MakeSiteKey(platform::kIpv4Loopback, kFeedPortKindTcp, 4);
    auto dataOf17 = [&]() -> std::string {
        const CRDSSite* site = observer.GetSite(key);
        const CRDSInputPage* page = site == nullptr ? nullptr : site->GetPage(17);
        return page == nullptr ? std::string() : std::string(page->GetData().begin(), page->GetData().end());
    };
    ASSERT_TRUE(observer.ProcessUntil([&] { return dataOf17() == text; }));
    offer(results, "<p>second build</p>");
    ASSERT_TRUE(observer.ProcessUntil([&] { return dataOf17() == "<p>second build</p>"; }))
        << ::testing::PrintToString(observer.calls) << observer.GetRefusedCount() << " "
        << int(observer.GetSite(key)->GetPage(17)->GetLastRebuild());
    std::vector<std::string> pageCalls;
    for (const std::string& call : observer.calls)
        if (call.find(" 17") != std::string::npos)
            pageCalls.push_back(call);
    EXPECT_EQ(pageCalls, (std::vector<std::string>{"PageAdded 17", "PageCreated 17", "PageUpdated 17"}));
    EXPECT_EQ(observer.GetSite(key)->GetPage(17)->GetOutputName(), "standings.htm");

    // The sender going away ends the receiver by itself.
    server.Stop();
    ASSERT_TRUE(PollFor([&] { return ended.load(); }));
    EXPECT_FALSE(client.IsRunning());
    observer.Detach(&client);
}

// ---- memory ---------------------------------------------------------------------------------

// A record of `size` bytes of one letter: a few kilobytes of gzip on the wire.
SFeedPageRecord Filler(std::size_t size, bool tagged) {
    SFeedPageRecord record;
    record.folder = "results/";
    record.fileName = tagged ? "big.rds" : "big.bin";
    record.feedDocument = tagged ? 1 : 0;
    record.data.assign(size, BYTE{'x'});
    return record;
}

// The packets of one build of `record` for each of the pages; the record is compressed once.
Packets ManyPages(int site, const std::vector<int>& pages, int sequence, const SFeedPageRecord& record) {
    Bytes serialised;
    EXPECT_TRUE(SerialisePageRecord(record, serialised));
    Bytes escaped;
    DWORD compressed = 0;
    EXPECT_TRUE(MakeEscapedPayload(serialised, escaped, compressed));
    Packets all;
    for (int page : pages) {
        Packets packets;
        EXPECT_TRUE(CutPackets(MakePageIdBits(site, page, 1), static_cast<BYTE>(sequence), 1, escaped,
                               kFeedReaderPacketSize, packets));
        all.insert(all.end(), packets.begin(), packets.end());
    }
    return all;
}

std::vector<int> PageNumbers(int first, int last) {
    std::vector<int> pages;
    for (int page = first; page <= last; ++page)
        pages.push_back(page);
    return pages;
}

// The packets without every page's last one: builds that never complete.
Packets WithoutLastPackets(const Packets& packets) {
    Packets open;
    for (const Bytes& packet : packets) {
        SFeedPacket checked;
        if (CheckFeedPacket(packet.data(), kFeedReaderPacketSize, checked) && !checked.last)
            open.push_back(packet);
    }
    return open;
}

// What every site of the observer holds, and the largest of them.
std::uint64_t LargestSite(const CRDSPortObserver& observer) {
    std::uint64_t largest = 0;
    for (const auto& [key, site] : observer.GetSites())
        largest = std::max(largest, site->GetHeldBytes());
    return largest;
}

// The flood of the field, over a real TCP connection: 4 sites, each with its server information
// and a small index page, then 120 complete, valid pages each, every page a record of 30 MB
// (within the record bound) that a gzip stream of some 30 KB carries, then a new index page for
// every site. The reader keeps what its limits allow, refuses the rest with a log line, and the
// new index reaches every site: the pages it could not keep hold no room. The sum it reports is
// what its sites hold.
TEST(FeedReaderMemoryTest, AFloodOfLargePagesStaysWithinTheLimitsAndThePagesThereStay) {
    platform::TcpListener listener;
    ASSERT_FALSE(listener.Open(platform::kIpv4Loopback, 0));
    CRDSUnicastClient client;
    client.Initialize("127.0.0.1", listener.GetLocalPort());
    std::vector<std::string> log;  // outlives the observer, which may still write to it
    CWaitingObserver observer;
    observer.SetLog([&log](const std::string& line) { log.push_back(line); });
    observer.Attach(&client);
    std::atomic<bool> ended{false};
    client.SetDisconnected([&] { ended = true; });
    ASSERT_TRUE(client.Start());
    platform::TcpConnection sender;
    ASSERT_FALSE(listener.Accept(sender, 10000));

    Bytes stream;
    auto append = [&stream](const Packets& packets) {
        for (const Bytes& packet : packets)
            stream.insert(stream.end(), packet.begin(), packet.end());
    };
    for (int site = 0; site < 4; ++site)
        append(MakePackets(site, 0, 1, InfoRecord(1, "0:00", Settings())));
    const SFeedPageRecord index = Document("index.rds", "<p>standings after lap 1</p>");
    for (int site = 0; site < 4; ++site)
        append(MakePackets(site, 2, 1, index));
    const SFeedPageRecord flood = Filler(30u << 20, false);
    for (int site = 0; site < 4; ++site)
        append(ManyPages(site, PageNumbers(10, 129), 1, flood));
    const SFeedPageRecord newIndex = Document("index.rds", "<p>standings after lap 2</p>");
    for (int site = 0; site < 4; ++site)
        append(MakePackets(site, 2, 2, newIndex));
    EXPECT_LT(stream.size(), 16u << 20) << "the flood is small on the wire";
    // Sent as fast as the reader handles it, so that the queue's own cap drops nothing here.
    std::atomic<std::uint64_t> handled{0};
    std::thread sending([&] {
        constexpr std::size_t kStep = 256;
        const std::size_t packets = stream.size() / kFeedReaderPacketSize;
        for (std::size_t at = 0; at < packets; at += kStep) {
            const auto wait = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (at > handled.load() + CRDSPortObserver::kMaxQueued / 4 &&
                   std::chrono::steady_clock::now() < wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (sender.SendAll(stream.data() + at * kFeedReaderPacketSize,
                               std::min(kStep, packets - at) * kFeedReaderPacketSize, 60000))
                break;
        }
        sender.Close();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!(ended.load() && observer.GetQueuedCount() == 0) && std::chrono::steady_clock::now() < deadline) {
        observer.ProcessUntil([&] { return observer.GetQueuedCount() == 0; });
        std::uint64_t bytes = 0;
        for (const auto& [key, site] : observer.GetSites())
            bytes += site->GetReceivedBytes();
        // The first page 0 packets of each site came before its site did, and are not counted.
        handled = bytes / kFeedReaderPacketSize;
    }
    sending.join();
    observer.ProcessData();
    EXPECT_TRUE(ended.load());
    EXPECT_EQ(observer.GetOverflowCount(), 0u);

    EXPECT_LE(observer.GetHeldBytes(), observer.GetMaxHeldBytes());
    EXPECT_LE(LargestSite(observer), observer.GetMaxSiteBytes());
    std::uint64_t sum = 0;
    for (const auto& [key, site] : observer.GetSites())
        sum += site->GetHeldBytes();
    EXPECT_EQ(sum, observer.GetHeldBytes());
    EXPECT_GT(observer.GetOverLimitCount(), 0u);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.front().find("refused"), std::string::npos) << log.front();
    int reached = 0;
    for (int number = 0; number < 4; ++number) {
        const CRDSSite* site = observer.GetSite(
            CRDSPortObserver::MakeSiteKey(platform::kIpv4Loopback, kFeedPortKindTcp, number));
        ASSERT_NE(site, nullptr);
        ASSERT_NE(site->GetPage(2), nullptr);
        reached += site->GetPage(2)->GetData() == newIndex.data ? 1 : 0;
    }
    EXPECT_EQ(reached, 4) << "sites the new index reached";
    client.Stop();
    observer.Detach(&client);
}

// Smaller limits, packets handed in directly: each limit holds by itself, for complete builds,
// for builds that never complete, and for documents whose split would be dearer than their text.
TEST(FeedReaderMemoryTest, EachLimitRefusesWhatWouldPassItAndCountsIt) {
    constexpr std::uint64_t kSite = 4u << 20;
    constexpr std::uint64_t kAll = 10u << 20;
    struct Case {
        const char* name;
        std::function<void(CHookRecorder&)> send;
        std::uint64_t mostOfASite;  // what any site holds at most
        int fewestWithPages;        // sites that took at least one page, at least and at most
        int mostWithPages;
    };
    const Case cases[] = {
        {"one site fills its own limit only",
         [](CHookRecorder& observer) {
             observer.Feed(ManyPages(1, PageNumbers(1, 40), 1, Filler(512u << 10, false)));
             observer.Feed(ManyPages(2, PageNumbers(1, 2), 1, Filler(512u << 10, false)));
         },
         kSite, 2, 2},
        {"all sites together fill the reader's limit",
         [](CHookRecorder& observer) {
             for (int site = 0; site < 8; ++site)
                 observer.Feed(ManyPages(site, PageNumbers(1, 2), 1, Filler(1u << 20, false)));
         },
         kSite, 1, 7},
        {"builds that never complete",
         [](CHookRecorder& observer) {
             observer.Feed(
                 WithoutLastPackets(ManyPages(3, PageNumbers(1, 400), 1, Document("noise.rds", "", 40000))));
         },
         kSite, 0, 0},
        {"a document of tiny cells, dearer split than its text",
         [](CHookRecorder& observer) {
             std::string cells = "<rds_table type=\"t\"><table>";
             for (int row = 0; row < 40000; ++row)
                 cells += "<rds_rr><tr><td><rds_rd/></td></tr></rds_rr>";
             observer.Feed(MakePackets(4, 1, 1, Document("cells.rds", cells + "</table></rds_table>")));
         },
         kSite, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;  // outlives the observer, which may still write to it
        CHookRecorder observer;
        observer.SetLog([&log](const std::string& line) { log.push_back(line); });
        observer.SetMemoryLimits(kSite, kAll);
        for (int site = 0; site < 8; ++site)
            observer.Feed(MakePackets(site, 0, 1, InfoRecord(1, "0:00", Settings())));
        c.send(observer);
        observer.ProcessData();
        EXPECT_LE(observer.GetHeldBytes(), kAll);
        EXPECT_LE(LargestSite(observer), c.mostOfASite);
        // At a limit something was refused, or builds that never complete gave way to newer ones.
        EXPECT_GT(observer.GetOverLimitCount() + observer.GetGaveWayCount(), 0u);
        EXPECT_FALSE(log.empty());
        int sitesWithPages = 0;
        for (const auto& [key, site] : observer.GetSites()) {
            bool any = false;
            for (const auto& [number, page] : site->GetPages())
                any = any || !page->GetData().empty();
            sitesWithPages += any ? 1 : 0;
        }
        EXPECT_GE(sitesWithPages, c.fewestWithPages);
        EXPECT_LE(sitesWithPages, c.mostWithPages);
        // What the sites report is what their pages hold.
        for (const auto& [key, site] : observer.GetSites()) {
            std::uint64_t pages = site->GetInfoPage()->GetHeldBytes();
            for (const auto& [number, page] : site->GetPages())
                pages += CRDSSite::kPageObjectBytes + page->GetHeldBytes();
            EXPECT_EQ(pages, site->GetHeldBytes());
        }
    }
}

// A site takes pages until what they hold reaches its limit, each byte counted once: a page
// of most of the limit fits an empty site, and pages of three eighths of it fit twice.
TEST(FeedReaderMemoryTest, ASiteTakesPagesUpToItsLimit) {
    constexpr std::uint64_t kSite = 4u << 20;
    const struct {
        const char* name;
        std::size_t pageSize;
        int pages;
        int kept;
    } cases[] = {
        {"one page of most of the limit", 3u << 20, 1, 1},
        {"pages of three eighths", 3u << 19, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CHookRecorder observer;
        observer.SetLog([](const std::string&) {});
        observer.SetMemoryLimits(kSite, 2 * kSite);
        observer.Feed(MakePackets(0, 0, 1, InfoRecord(1, "0:00", Settings())));
        observer.Feed(ManyPages(0, PageNumbers(1, c.pages), 1, Filler(c.pageSize, false)));
        observer.ProcessData();
        int kept = 0;
        for (const auto& [key, site] : observer.GetSites())
            for (const auto& [number, page] : site->GetPages())
                kept += page->GetData().size() == c.pageSize ? 1 : 0;
        EXPECT_EQ(kept, c.kept);
        EXPECT_LE(LargestSite(observer), kSite);
        EXPECT_EQ(observer.GetOverLimitCount() > 0, c.kept < c.pages);
    }
}

// Remembers what each page last showed, as the hooks told it.
class CShownRecorder : public CHookRecorder {
public:
    std::map<std::pair<unsigned long long, int>, Bytes> shown;

    void OnPageCreated(CRDSSite* site, CRDSInputPage* page) override {
        shown[{site->GetSiteKey(), page->GetPageNumber()}] = page->GetData();
    }
    void OnPageUpdated(CRDSSite* site, CRDSInputPage* page) override {
        shown[{site->GetSiteKey(), page->GetPageNumber()}] = page->GetData();
    }
    const CRDSInputPage* Page(int site, int page) const {
        const CRDSSite* mirror = GetSite(MakeSiteKey(0x0100007F, kFeedPortKindTcp, site));
        return mirror == nullptr ? nullptr : mirror->GetPage(page);
    }
    bool Shows(int site, int page, const SFeedPageRecord& record) const {
        const CRDSInputPage* found = Page(site, page);
        return found != nullptr && found->GetData() == record.data;
    }
};

// A record of `size` bytes that do not compress: as many packets as bytes, about.
SFeedPageRecord Noise(std::size_t size) {
    SFeedPageRecord record;
    record.folder = "results/";
    record.fileName = "noise.bin";
    unsigned seed = 777;
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        record.data.push_back(static_cast<BYTE>(seed >> 16));
    }
    return record;
}

// Sequences of packets against the caps, the limits scaled down by 16 from the reader's own
// (4 MB a site, 8 MB in all). Whatever a sequence does, the caps hold, every page keeps what
// it last showed, and a build that can no longer finish gives its room back: the page that
// completes afterwards, and the update of a page shown, arrive.
TEST(FeedReaderMemoryTest, PagesThatNeverFinishGiveWayAndShownPagesStay) {
    constexpr std::uint64_t kSite = 4u << 20;
    constexpr std::uint64_t kAll = 8u << 20;
    // The field's 30 MB page, scaled as the limits are.
    const SFeedPageRecord large = Filler(kSite * 15 / 32, false);
    const SFeedPageRecord index = Document("index.rds", "<p>standings after lap 1</p>");
    const SFeedPageRecord newIndex = Document("index.rds", "<p>standings after lap 2</p>");
    const SFeedPageRecord completes = Filler(1u << 20, false);
    auto start = [&](CShownRecorder& observer) {
        for (int site = 0; site < 4; ++site) {
            observer.Feed(MakePackets(site, 0, 1, InfoRecord(1, "0:00", Settings())));
            observer.Feed(MakePackets(site, 2, 1, index));
        }
    };
    // Every site's pages 10 to 69 begin and never finish (their last packets do not come).
    auto neverFinish = [&](CShownRecorder& observer, int firstSite) {
        for (int site = firstSite; site < 4; ++site)
            observer.Feed(WithoutLastPackets(ManyPages(site, PageNumbers(10, 69), 1, Noise(40000))));
    };
    auto updateIndex = [&](CShownRecorder& observer) {
        for (int site = 0; site < 4; ++site)
            observer.Feed(MakePackets(site, 2, 2, newIndex));
    };
    auto newIndexEverywhere = [&](const CShownRecorder& observer) {
        for (int site = 0; site < 4; ++site)
            EXPECT_TRUE(observer.Shows(site, 2, newIndex)) << "site " << site;
    };
    struct Case {
        const char* name;
        std::uint64_t siteLimit;
        std::uint64_t allLimit;
        std::function<void(CShownRecorder&)> fill;
        bool fillsTheCap;  // what the sites hold after `fill` is within a page of the limit of all
        std::function<void(CShownRecorder&)> then;
        std::function<void(const CShownRecorder&)> check;
        // Something is refused; some unfinished build gives way (none: either may).
        std::optional<bool> refuses;
        std::optional<bool> givesWay;
    };
    const Case cases[] = {
        {"the field's flood: 120 large pages a site, then a new index reaches every site", kSite, kAll,
         [&](CShownRecorder& observer) {
             start(observer);
             for (int site = 0; site < 4; ++site)
                 observer.Feed(ManyPages(site, PageNumbers(10, 129), 1, large));
         },
         true, updateIndex,
         [&](const CShownRecorder& observer) {
             newIndexEverywhere(observer);
             // Two large pages fit a site, and four the reader.
             int kept = 0;
             for (int site = 0; site < 4; ++site)
                 for (int page = 10; page <= 129; ++page)
                     kept += observer.Shows(site, page, large) ? 1 : 0;
             EXPECT_EQ(kept, 4);
         },
         true, false},
        {"pages that never finish fill the caps, then the update of a shown page arrives", kSite, kAll,
         [&](CShownRecorder& observer) {
             start(observer);
             neverFinish(observer, 0);
         },
         true, updateIndex, newIndexEverywhere, false, true},
        {"pages of other sites that never finish give way to a page that completes", kSite, kAll,
         [&](CShownRecorder& observer) {
             start(observer);
             neverFinish(observer, 1);
         },
         true,
         [&](CShownRecorder& observer) {
             observer.Feed(MakePackets(0, 200, 1, completes));
             updateIndex(observer);
         },
         [&](const CShownRecorder& observer) {
             EXPECT_TRUE(observer.Shows(0, 200, completes));
             newIndexEverywhere(observer);
         },
         false, true},
        {"shown pages fill the caps: a page past them is refused, the shown pages stay and still update",
         kSite, kAll,
         [&](CShownRecorder& observer) {
             start(observer);
             for (int site = 0; site < 2; ++site)
                 observer.Feed(ManyPages(site, PageNumbers(10, 11), 1, large));
         },
         false,
         [&](CShownRecorder& observer) {
             observer.Feed(ManyPages(0, {12}, 1, large));
             observer.Feed(ManyPages(2, {10}, 1, large));
             updateIndex(observer);
         },
         [&](const CShownRecorder& observer) {
             for (int site = 0; site < 2; ++site)
                 for (int page : {10, 11})
                     EXPECT_TRUE(observer.Shows(site, page, large)) << site << " " << page;
             EXPECT_FALSE(observer.Shows(0, 12, large));
             EXPECT_FALSE(observer.Shows(2, 10, large));
             newIndexEverywhere(observer);
         },
         true, false},
        {"two builds that cannot both fit, packet for packet: the newer finishes, no build pushes out "
         "the other in turn",
         120u << 10, 8u << 20,
         [&](CShownRecorder& observer) {
             observer.Feed(MakePackets(0, 0, 1, InfoRecord(1, "0:00", Settings())));
         },
         false,
         [&](CShownRecorder& observer) {
             const Packets first = MakePackets(0, 5, 1, Noise(40000));
             const Packets second = MakePackets(0, 6, 1, Noise(40000));
             Packets both;
             for (std::size_t at = 0; at < std::max(first.size(), second.size()); ++at)
                 for (const Packets* packets : {&first, &second})
                     if (at < packets->size())
                         both.push_back((*packets)[at]);
             observer.Feed(both);
         },
         [&](const CShownRecorder& observer) {
             EXPECT_TRUE(observer.Shows(0, 6, Noise(40000)));
             EXPECT_FALSE(observer.Shows(0, 5, Noise(40000)));
         },
         // Which of the two reaches the limit first decides whether the older one gives way or is
         // refused.
         std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;  // outlives the observer, which may still write to it
        CShownRecorder observer;
        observer.SetLog([&log](const std::string& line) { log.push_back(line); });
        observer.SetMemoryLimits(c.siteLimit, c.allLimit);
        c.fill(observer);
        if (c.fillsTheCap) {
            EXPECT_GT(observer.GetHeldBytes() + (1u << 20), c.allLimit) << "the caps are full";
        }
        c.then(observer);
        c.check(observer);
        EXPECT_LE(observer.GetHeldBytes(), c.allLimit);
        EXPECT_LE(LargestSite(observer), c.siteLimit);
        if (c.refuses) {
            EXPECT_EQ(observer.GetOverLimitCount() > 0, *c.refuses);
        }
        if (c.givesWay) {
            EXPECT_EQ(observer.GetGaveWayCount() > 0, *c.givesWay);
        }
        // Refusals and builds that gave way are logged.
        const auto logged = [&log](const char* piece) {
            return std::any_of(log.begin(), log.end(), [piece](const std::string& line) {
                return line.find(piece) != std::string::npos;
            });
        };
        EXPECT_EQ(logged("refused"), observer.GetOverLimitCount() > 0);
        EXPECT_EQ(logged("gave back"), observer.GetGaveWayCount() > 0);
        // Every page keeps what it last showed, and the sites' sums are what their pages hold.
        for (const auto& [where, data] : observer.shown) {
            const CRDSSite* site = observer.GetSite(where.first);
            ASSERT_NE(site, nullptr);
            ASSERT_NE(site->GetPage(where.second), nullptr);
            EXPECT_EQ(site->GetPage(where.second)->GetData(), data) << "page " << where.second;
        }
        std::uint64_t all = 0;
        for (const auto& [key, site] : observer.GetSites()) {
            std::uint64_t pages = site->GetInfoPage()->GetHeldBytes();
            for (const auto& [number, page] : site->GetPages())
                pages += CRDSSite::kPageObjectBytes + page->GetHeldBytes();
            EXPECT_EQ(pages, site->GetHeldBytes());
            all += pages;
        }
        EXPECT_EQ(all, observer.GetHeldBytes());
    }
}

TEST(FeedReceiverTest, SetupRoundTripsThroughXml) {
    CRDSUnicastClient client;
    client.Initialize("feed.example", 52001);
    CXmlDocument document;
    ASSERT_TRUE(document.ElementAdd("Port"));
    client.SaveSetup(document);
    EXPECT_EQ(document.AttributeGet("address"), "feed.example");
    EXPECT_EQ(document.AttributeGet("portnr"), "52001");
    CRDSUnicastClient read;
    read.LoadSetup(document);
    EXPECT_EQ(read.GetHost(), "feed.example");
    EXPECT_EQ(read.GetPort(), 52001);
    CXmlDocument empty;
    ASSERT_TRUE(empty.ElementAdd("Port"));
    read.LoadSetup(empty);
    EXPECT_EQ(read.GetHost(), "");
    EXPECT_EQ(read.GetPort(), 0);
}

}  // namespace feedclient_test
