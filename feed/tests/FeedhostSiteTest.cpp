// A feed site and its page 0: the server information record, the once-a-second tick that sends
// page 0 and packs changed pages once, and the page numbers a site can give.
#include "feed/FeedhostSite.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "datamodel/tests/FakeModule.h"
#include "platform/Coding.h"

namespace feedsite_test {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Page 0's record, read back.
struct InfoRecord {
    DWORD buildTime = 0;
    Pairs clocks;
    Pairs settings;
};

bool ReadPairs(platform::SpanReader& reader, Pairs& pairs) {
    DWORD count = 0;
    if (!reader.Read(count))
        return false;
    for (DWORD i = 0; i < count; ++i) {
        std::string name, value;
        if (!reader.ReadCounted(name) || !reader.ReadCounted(value))
            return false;
        pairs.emplace_back(name, value);
    }
    return true;
}

InfoRecord ReadInfo(const std::vector<BYTE>& data) {
    InfoRecord record;
    platform::SpanReader reader(data);
    EXPECT_TRUE(reader.Read(record.buildTime));
    EXPECT_TRUE(ReadPairs(reader, record.clocks));
    EXPECT_TRUE(ReadPairs(reader, record.settings));
    EXPECT_TRUE(reader.IsAtEnd());
    return record;
}

// An active port without a thread: what the site offers stays queued for the test to see.
class QueuePort : public CRDSOutputPort {
public:
    explicit QueuePort(DWORD id) : CRDSOutputPort(id) { m_active = 1; }
    int cleared = 0;
    void ClearAllPackets(int siteNumber) override {
        ++cleared;
        CRDSOutputPort::ClearAllPackets(siteNumber);
    }
    // The keys of the pages queued, each once, emptying the queue.
    std::vector<DWORD> TakePages() {
        std::vector<DWORD> keys;
        while (FeedPacketBuffer packet = PopPacket()) {
            const DWORD key = GetPageKey(LoadHeaderWord(*packet));
            if (keys.empty() || keys.back() != key)
                keys.push_back(key);
        }
        return keys;
    }

private:
    static DWORD LoadHeaderWord(const std::vector<BYTE>& packet) {
        SFeedPacket decoded;
        EXPECT_TRUE(CheckFeedPacket(packet.data(), int(packet.size()), decoded));
        return decoded.headerWord;
    }
};

class SiteFixture : public ::testing::Test {
protected:
    SiteFixture() {
        site.GetParameters().Add("name", "Demo");
        site.GetParameters().Add("width", 1024);
        site.GetParameters().Add("height", 768);
        site.PortAttach(&port);
    }

    FakeHostModule module;
    CRMComm client{&module};
    std::vector<std::string> log;
    CFeedhostSite site{1, &client, [this](const std::string& line) { log.push_back(line); }};
    QueuePort port{0};
};

constexpr QRVTIME kAt140533 = (14LL * 3600 + 5 * 60 + 33) * 1000000LL;

TEST_F(SiteFixture, PageZeroCarriesTheClocksAndEveryFifthSecondTheSettings) {
    InfoRecord unbuilt;
    site.GetInfoPage().RDSExportAt(kAt140533, 1000);
    unbuilt = ReadInfo(site.GetInfoPage().GetData());
    EXPECT_EQ(unbuilt.buildTime, 0u) << "a site never built";

    site.Build("/feeds/demo/", -1, true);
    // The settings go with the export that follows one in a second divisible by five.
    site.GetInfoPage().RDSExportAt(kAt140533, 1001);
    const InfoRecord record = ReadInfo(site.GetInfoPage().GetData());
    EXPECT_EQ(record.buildTime, site.GetBuildTime());
    EXPECT_NE(record.buildTime, 0u);
    EXPECT_EQ(record.clocks, (Pairs{{"flag", "none"},
                                    {"racetime", "--:--:--"},
                                    {"timeofday", "14:05:33"},
                                    {"timetogo", "--:--:--"}}));
    EXPECT_EQ(record.settings,
              (Pairs{{"height", "768"}, {"name", "Demo"}, {"pagecount", "1"}, {"width", "1024"}}))
        << "a missing root leaves page 0 and the schedule page";
    site.GetInfoPage().RDSExportAt(kAt140533, 1002);
    EXPECT_TRUE(ReadInfo(site.GetInfoPage().GetData()).settings.empty());

    const COutputPage& info = site.GetInfoPage();
    EXPECT_EQ(info.GetPageNumber(), 0);
    EXPECT_EQ(info.GetLevel(), 0);
    EXPECT_EQ(info.GetSiteNumber(), 1);
    EXPECT_FALSE(info.GetPackets().empty());
    EXPECT_EQ(site.GetPages().size(), 2u);
    EXPECT_EQ(site.GetPages().at(0), &info);
    EXPECT_EQ(site.GetPages().at(1), &site.GetDefaultPage(1));
}

TEST_F(SiteFixture, EachTickSendsPageZeroAndPacksAChangedPageOnce) {
    site.Build("/feeds/demo/", -1, true);
    EXPECT_EQ(port.cleared, 1) << "a forced build drops the site's old packets";
    EXPECT_TRUE(port.TakePages().empty());
    site.OnTimerEvent();
    EXPECT_EQ(port.TakePages(), (std::vector<DWORD>{MakePageIdBits(1, 0, 0), MakePageIdBits(1, 1, 1)}))
        << "the schedule page goes out at the first tick";

    // The missing index.rds used up number 8.
    const int number = site.AllocatePageNumber();
    EXPECT_EQ(number, CFeedhostSite::kFirstBuiltPage + 1);
    auto owned = std::make_unique<COutputPage>(1, number, 1, 30, "results/", "a.html");
    owned->SetData(std::string("<p>a</p>"));
    COutputPage* page = owned.get();
    ASSERT_TRUE(site.AddPageToSite(std::move(owned)));
    EXPECT_EQ(site.PageFind("results/", "a.html"), page);
    const BYTE added = page->GetPageSequence();

    for (int i = 0; i < 5; ++i)
        page->NotifyPageUpdated();
    EXPECT_EQ(site.GetPendingPages().size(), 1u);
    site.OnTimerEvent();
    EXPECT_EQ(page->GetPageSequence(), BYTE(added + 1)) << "packed once for five changes";
    EXPECT_TRUE(site.GetPendingPages().empty());
    EXPECT_EQ(port.TakePages(), (std::vector<DWORD>{MakePageIdBits(1, 0, 0), MakePageIdBits(1, 1, 1),
                                                    MakePageIdBits(1, number, 1)}))
        << "page 1's repeat countdown started at 1 of its 30";

    // Without changes only page 0 goes, rendered anew each second.
    const BYTE infoSequence = site.GetInfoPage().GetPageSequence();
    site.OnTimerEvent();
    EXPECT_NE(site.GetInfoPage().GetPageSequence(), infoSequence);
    EXPECT_EQ(port.TakePages(), (std::vector<DWORD>{MakePageIdBits(1, 0, 0)}));

    // A build for another root, not forced, offers its pages at once and keeps the old packets.
    site.Build("/feeds/other/", -1, false);
    EXPECT_EQ(port.cleared, 1);
    EXPECT_EQ(site.PageFind("results/", "a.html"), nullptr) << "a build starts from page 0 again";
    EXPECT_EQ(site.AllocatePageNumber(), CFeedhostSite::kFirstBuiltPage + 1);
}

TEST_F(SiteFixture, PageNumbersEndAt511AndOnlyTheSitesOwnAreFiled) {
    site.Build("/feeds/demo/", -1, true);
    int given = 0;
    int last = 0;
    for (int number = site.AllocatePageNumber(); number != -1; number = site.AllocatePageNumber()) {
        last = number;
        ++given;
    }
    EXPECT_EQ(given, 503) << "number 8 went to the missing index.rds";
    EXPECT_EQ(last, 511);
    EXPECT_EQ(site.AllocatePageNumber(), -1);
    ASSERT_EQ(log.size(), 1u) << "told once per build";
    EXPECT_NE(log[0].find("Demo"), std::string::npos) << log[0];

    site.Build("/feeds/demo/", -1, true);
    EXPECT_EQ(site.AllocatePageNumber(), 9);
    // Not handed out yet, page 0's number, another site's page: refused.
    for (auto [siteNumber, pageNumber] : {std::pair{1, 10}, std::pair{1, 0}, std::pair{2, 9}}) {
        EXPECT_FALSE(
            site.AddPageToSite(std::make_unique<COutputPage>(siteNumber, pageNumber, 1, 1, "", "x.html")))
            << siteNumber << " " << pageNumber;
    }
    EXPECT_EQ(site.GetPages().size(), 2u);
    EXPECT_EQ(log.size(), 4u);
}

}  // namespace feedsite_test
