// The viewer's core on a live feed: a Python sender publishes two sites over TCP and by multicast;
// the viewer caches their pages, describes the current site in siteinfo.xml once it is whole,
// never lists the live site as cached, empties the folder of a new session, and follows its
// connection states.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "feed/RDSInputPage.h"
#include "feed/RDSSite.h"
#include "handheld/RDSClient.h"
#include "handheld/tests/HandheldTestSupport.h"
#include "platform/UdpSocket.h"
#include "platform/tests/TempFolder.h"

namespace handheldclient_test {

using namespace handheldtest;

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What Python's XML parser reads of a siteinfo.xml: "tag name id sessionid timeofday".
std::string SiteInfoAsPythonReadsIt(const std::filesystem::path& file) {
    const std::string command =
        std::string(PYTHON3) +
        " -c \"import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
        "print(r.tag, *(r.get(k) for k in ('name', 'id', 'sessionid', 'timeofday')))\" " +
        file.string();
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "no python";
    char buffer[512];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    ::pclose(pipe);
    return output;
}

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::to_string(local.tm_year + 1900) + "/" + std::to_string(local.tm_mon + 1) + "/" +
           std::to_string(local.tm_mday);
}

unsigned long long Key(DWORD source, int portKind, int site) {
    return CRDSPortObserver::MakeSiteKey(source, portKind, site);
}

// Both sites of the sender cached: Alpha whole with its site information, Bravo's pages.
// What is still missing of both sites of the sender ("" when Alpha is whole with its site
// information and include, and Bravo's pages are there).
std::string MissingOfBothSites(const CRDSClient& client, int portKind) {
    const std::filesystem::path alpha =
        client.GetCacheFolder() / std::to_string(Key(platform::kIpv4Loopback, portKind, 1));
    const std::filesystem::path bravo =
        client.GetCacheFolder() / std::to_string(Key(platform::kIpv4Loopback, portKind, 2));
    std::string missing;
    if (!client.IsSiteComplete())
        missing += " Alpha whole;";
    if (!std::filesystem::exists(alpha / "siteinfo.xml"))
        missing += " Alpha's siteinfo.xml;";
    if (ReadAll(alpha / "index.html").find("Run: Final") == std::string::npos)
        missing += " Alpha's start page with its include: " + ReadAll(alpha / "index.html") + ";";
    for (const char* page : {"index.html", "results/current.html"})
        if (!std::filesystem::exists(bravo / page))
            missing += std::string(" Bravo's ") + page + ";";
    return missing;
}

TEST(HandheldClientTest, CachesTwoSitesFromATcpFeedAndListsOnlyEarlierSessions) {
    TempFolder temp;
    const std::filesystem::path rds = temp.Path() / "rds";
    const std::string alphaKey = std::to_string(Key(platform::kIpv4Loopback, kFeedPortKindTcp, 1));
    const std::string bravoKey = std::to_string(Key(platform::kIpv4Loopback, kFeedPortKindTcp, 2));
    {
        CFeedSender sender(temp.Path() / "stop", "tcp 100");
        ASSERT_TRUE(sender.Started());
        CRDSClient client(rds);
        client.SetConnection(CRDSClient::kTcp, "127.0.0.1", sender.Port());
        client.Connect();
        EXPECT_EQ(client.GetConnectionState(), CRDSClient::kOpening);
        // Pages rewritten as the pages they include come in are written when due (every third tick).
        ASSERT_TRUE(PumpUntil(
            [&] {
                client.ProcessFeed();
                client.ProcessPendingPages();
            },
            [&] { return MissingOfBothSites(client, kFeedPortKindTcp).empty(); }))
            << "the sites were not cached, missing:" << MissingOfBothSites(client, kFeedPortKindTcp);

        // Alpha came first and stays the current site; its start page is cached.
        ASSERT_NE(client.GetCurrentSite(), nullptr);
        EXPECT_EQ(CRDSClient::SiteFolderName(*client.GetCurrentSite()), alphaKey);
        EXPECT_EQ(client.GetStartPageLink(), "file://" + (rds / alphaKey / "index.html").string());
        EXPECT_EQ(SiteInfoAsPythonReadsIt(rds / alphaKey / "siteinfo.xml"),
                  "siteinfo Alpha " + alphaKey + " 100 " + Today() + "\n");
        EXPECT_FALSE(std::filesystem::exists(rds / bravoKey / "siteinfo.xml"));

        // The pages as the view shows them: includes, labels, the first page of rows and its bar.
        const std::string index = ReadAll(rds / alphaKey / "index.html");
        EXPECT_NE(index.find("<h1>Alpha Spring Cup</h1>"), std::string::npos) << index;
        EXPECT_NE(index.find("<p>Run: Final, flag green</p>"), std::string::npos) << index;
        EXPECT_NE(index.find("href=\"file://" + (rds / alphaKey).string() + "/css/main.css\""),
                  std::string::npos);
        const std::string results = ReadAll(rds / alphaKey / "results" / "current.html");
        EXPECT_NE(results.find("<td>Driver 8</td>"), std::string::npos) << results;
        EXPECT_EQ(results.find("<td>Driver 9</td>"), std::string::npos) << results;
        EXPECT_NE(results.find("file://" + (rds / alphaKey).string() +
                               "/results/current.html?page=2&id=2\">Next page"),
                  std::string::npos)
            << results;
        EXPECT_EQ(results.find("<?xml"), std::string::npos);
        EXPECT_EQ(ReadAll(rds / alphaKey / "css" / "main.css"),
                  "body { font-family: sans-serif; } th { text-align: left; }");
        const std::string heats = ReadAll(rds / bravoKey / "results" / "current.html");
        EXPECT_NE(heats.find("<td>Kart 4</td>"), std::string::npos) << heats;
        EXPECT_EQ(heats.find("<td>Kart 5</td>"), std::string::npos) << heats;

        // Data flows: two checks see it grow.
        ASSERT_TRUE(PumpUntil(
            [&] {
                client.ProcessFeed();
                client.CheckReceivedData();
            },
            [&] { return client.GetConnectionState() == CRDSClient::kConnected; }));
        // The live site is never listed as cached.
        EXPECT_EQ(client.GetCachedSites(), "");
    }

    // The next run of the viewer lists the earlier session of Alpha; Bravo never became whole.
    CRDSClient later(rds);
    const std::string listed = later.GetCachedSites();
    EXPECT_EQ(listed, "<a href='file://" + (rds / alphaKey).string() + "/index.html'>Alpha (" + Today() +
                          ")</a>&nbsp;|&nbsp;<a class=\"remove\" href='RDSDELETE" +
                          (rds / alphaKey).string() + "'>Remove</a><br />");
    // Only a cached site's own folder can be removed through the list's links.
    for (const std::string& address :
         {"RDSDELETE" + (rds / bravoKey).string(), "RDSDELETE" + rds.string(),
          "RDSDELETE" + (rds / "..").string(), "RDSDELETE" + (rds / alphaKey / "results").string(),
          (rds / alphaKey).string(), "RDSDELETE" + (temp.Path() / alphaKey).string()})
        EXPECT_FALSE(later.RemoveSite(address)) << address;
    EXPECT_TRUE(std::filesystem::exists(rds / alphaKey / "index.html"));
    EXPECT_TRUE(std::filesystem::exists(rds / bravoKey / "index.html"));

    // A listed site's folder is removed through its link.
    std::filesystem::copy(rds / alphaKey, rds / "777", std::filesystem::copy_options::recursive);
    EXPECT_TRUE(later.RemoveSite("RDSDELETEfile://" + (rds / "777").string()));
    EXPECT_FALSE(std::filesystem::exists(rds / "777"));

    // Alpha live again in another session: not listed, and its old folder goes as the list is built.
    Send(later, 1, 0, 1, InfoRecord(200, "Alpha", 4));
    ASSERT_TRUE(later.ProcessFeed());
    ASSERT_NE(later.GetCurrentSite(), nullptr);
    EXPECT_EQ(later.GetCachedSites(), "");
    EXPECT_FALSE(std::filesystem::exists(rds / alphaKey));
    EXPECT_TRUE(std::filesystem::exists(rds / bravoKey / "index.html"));
}

TEST(HandheldClientTest, CachesTheSitesOfAMulticastFeedAndKeepsItWhenTcpStarts) {
    if (!handheldtest::MulticastReachesThisComputer())
        GTEST_SKIP()
            << "no multicast route on the loopback interface here: the multicast receiver is not tested";
    TempFolder temp;
    WORD port = 0;
    {
        platform::UdpSocket probe;
        ASSERT_FALSE(probe.Open(platform::kIpv4Any, 0, false));
        port = probe.GetLocalPort();
    }
    // The viewer joins before the sender starts, so that Alpha's information is the first it hears
    // and Alpha becomes the current site.
    CRDSClient client(temp.Path() / "rds");
    client.SetMulticastInterface("127.0.0.1");
    client.SetConnection(CRDSClient::kMulticast, CRDSMulticastClient::kDefaultGroup, port);
    client.Connect();
    EXPECT_EQ(client.GetConnectionState(), CRDSClient::kOpening);
    CFeedSender multicast(
        temp.Path() / "stop-multicast",
        "multicast 300 " + std::string(CRDSMulticastClient::kDefaultGroup) + " " + std::to_string(port));
    ASSERT_TRUE(multicast.Started());
    ASSERT_TRUE(PumpUntil(
        [&] {
            client.ProcessFeed();
            client.ProcessPendingPages();
        },
        [&] { return MissingOfBothSites(client, kFeedPortKindMulticast).empty(); }))
        << "the multicast sites were not cached, missing:"
        << MissingOfBothSites(client, kFeedPortKindMulticast) << " (" << client.GetSites().size()
        << " sites, " << client.GetRefusedCount() << " packets refused)";
    EXPECT_EQ(client.GetCurrentSite()->GetSiteKey(), Key(platform::kIpv4Loopback, kFeedPortKindMulticast, 1));

    // TCP besides: the multicast receiver runs on and both feeds arrive, as sites of their own.
    CFeedSender tcp(temp.Path() / "stop-tcp", "tcp 400");
    ASSERT_TRUE(tcp.Started());
    client.SetConnection(CRDSClient::kTcp, "127.0.0.1", tcp.Port());
    client.Connect();
    ASSERT_TRUE(PumpUntil([&] { client.ProcessFeed(); }, [&] { return client.GetSites().size() == 4; }));
    EXPECT_TRUE(client.GetMulticastReceiver().IsRunning());
    EXPECT_TRUE(client.GetTcpReceiver().IsRunning());
    // The first site stays the current one.
    EXPECT_EQ(client.GetCurrentSite()->GetSiteKey(), Key(platform::kIpv4Loopback, kFeedPortKindMulticast, 1));
    ASSERT_TRUE(PumpUntil([&] { client.ProcessFeed(); },
                          [&] {
                              return std::filesystem::exists(
                                  client.GetCacheFolder() /
                                  std::to_string(Key(platform::kIpv4Loopback, kFeedPortKindTcp, 2)) /
                                  "index.html");
                          }));
}

// A viewer whose current site's received bytes the test sets.
class CCountedClient : public CRDSClient {
public:
    using CRDSClient::CRDSClient;
    std::optional<std::uint64_t> bytes;

protected:
    std::optional<std::uint64_t> CurrentReceivedBytes() const override { return bytes; }
};

TEST(HandheldClientTest, ConnectionStatesFollowTheReceivedData) {
    TempFolder temp;
    CCountedClient client(temp.Path() / "rds");
    const struct {
        std::optional<std::uint64_t> bytes;
        int state;
    } steps[] = {
        {std::nullopt, CRDSClient::kNetworkNotAvailable},
        {0, CRDSClient::kNetworkNotAvailable},
        {2048, CRDSClient::kConnected},
        {2048, CRDSClient::kConnectionLost},
        {2176, CRDSClient::kConnected},  // one packet more is data flowing
        {2176, CRDSClient::kConnectionLost},
        {4096, CRDSClient::kConnected},
        {std::nullopt, CRDSClient::kConnectionLost},
        {1024, CRDSClient::kConnected},  // counted afresh from 0 without a site
    };
    for (const auto& step : steps) {
        client.bytes = step.bytes;
        client.CheckReceivedData();
        EXPECT_EQ(client.GetConnectionState(), step.state) << (step.bytes ? *step.bytes : -1);
    }
    EXPECT_EQ(CRDSClient::GetConnectionStateText(CRDSClient::kNetworkNotAvailable),
              "Network not available\r\n");
    EXPECT_EQ(CRDSClient::GetConnectionStateText(CRDSClient::kOpening), "Opening network connection...\r\n");
    EXPECT_EQ(CRDSClient::GetConnectionStateText(CRDSClient::kConnected), "Connected\r\n");
    EXPECT_EQ(CRDSClient::GetConnectionStateText(CRDSClient::kConnectionLost), "Connection Lost\r\n");
    EXPECT_EQ(CRDSClient::GetConnectionStateText(CRDSClient::kCannotOpen), "Cannot open connection\r\n");
    EXPECT_EQ(CRDSClient::GetConnectionStateText(5), "");

    // Connected: no new connection, and the countdown stays full.
    client.Connect();
    EXPECT_EQ(client.GetConnectionState(), CRDSClient::kConnected);
    client.CountDownReconnect();
    EXPECT_EQ(client.GetReconnectCounter(), CRDSClient::kReconnectTicks);

    // Without data, every tenth tick connects again: no address gives "cannot open" at once, a
    // port where nothing listens opens (and fails on its thread) while the state says so.
    client.SetConnectionState(CRDSClient::kConnectionLost);
    for (int tick = 1; tick < CRDSClient::kReconnectTicks; ++tick) {
        client.CountDownReconnect();
        EXPECT_EQ(client.GetConnectionState(), CRDSClient::kConnectionLost);
    }
    client.CountDownReconnect();
    EXPECT_EQ(client.GetConnectionState(), CRDSClient::kCannotOpen);
    EXPECT_EQ(client.GetReconnectCounter(), CRDSClient::kReconnectTicks);
    client.SetConnection(CRDSClient::kTcp, "127.0.0.1", 1);
    client.Connect();
    EXPECT_EQ(client.GetConnectionState(), CRDSClient::kOpening);

    // On the settings page the countdown rests.
    client.SetCurrentAddress("file://" + (temp.Path() / "rds" / "settings.html").string());
    for (int tick = 0; tick < 3 * CRDSClient::kReconnectTicks; ++tick)
        client.OnTimer();
    EXPECT_EQ(client.GetReconnectCounter(), CRDSClient::kReconnectTicks);
    client.SetCurrentAddress("file://" + (temp.Path() / "rds" / "home.html").string());
    client.OnTimer();
    EXPECT_EQ(client.GetReconnectCounter(), CRDSClient::kReconnectTicks - 1);
}

// A viewer that notes when it is sent home.
class CHomeClient : public CRDSClient {
public:
    using CRDSClient::CRDSClient;
    int homes = 0;
    int reloads = 0;

protected:
    void NavigateHome() override { ++homes; }
    void ReloadView() override {
        ++reloads;
        OnLoadFinished();
    }
};

TEST(HandheldClientTest, ANewSessionEmptiesTheFolderAndChangesAreWrittenWhenDue) {
    TempFolder temp;
    CHomeClient client(temp.Path() / "rds");
    auto publish = [&](int build, const std::string& raceTime, int sequence) {
        Send(client, 1, 0, sequence, InfoRecord(build, "Alpha", 3, raceTime));
        Send(client, 1, 1, 1, Document("", "index.rds", "<p>start</p>"));
        Send(client, 1, 2, 1, Document("results/", "current.rds", "<p><rds_info type=\"racetime\"/></p>"));
        Send(client, 1, 3, 1, Record("css/", "main.css", "body {}", false));
        ASSERT_TRUE(client.ProcessFeed());
    };
    ASSERT_NO_FATAL_FAILURE(publish(100, "00:01:00", 1));
    const std::filesystem::path folder =
        temp.Path() / "rds" / CRDSClient::SiteFolderName(*client.GetCurrentSite());
    ASSERT_TRUE(client.IsSiteComplete());
    EXPECT_EQ(ReadAll(folder / "results" / "current.html"), "<html><body><p>00:01:00</p></body></html>");

    // A changed value waits for the third tick unless the page is the one shown.
    ASSERT_NO_FATAL_FAILURE(publish(100, "00:02:00", 2));
    EXPECT_EQ(client.GetPendingCount(), 1u);
    client.OnTimer();
    client.OnTimer();
    EXPECT_EQ(ReadAll(folder / "results" / "current.html"), "<html><body><p>00:01:00</p></body></html>");
    client.OnTimer();
    EXPECT_EQ(ReadAll(folder / "results" / "current.html"), "<html><body><p>00:02:00</p></body></html>");
    EXPECT_EQ(client.GetPendingCount(), 0u);
    client.SetCurrentAddress("file://" + (folder / "results" / "current.html").string());
    ASSERT_NO_FATAL_FAILURE(publish(100, "00:03:00", 3));
    EXPECT_EQ(ReadAll(folder / "results" / "current.html"), "<html><body><p>00:03:00</p></body></html>");
    EXPECT_EQ(client.reloads, 1);

    // A raw page changed after its first build is not written again.
    Send(client, 1, 3, 2, Record("css/", "main.css", "body { color: red; }", false));
    ASSERT_TRUE(client.ProcessFeed());
    client.OnTimer();
    client.OnTimer();
    client.OnTimer();
    EXPECT_EQ(ReadAll(folder / "css" / "main.css"), "body {}");

    // Another session: the folder empties, the viewer goes home, and the site fills again.
    Send(client, 1, 0, 4, InfoRecord(200, "Alpha", 3));
    ASSERT_TRUE(client.ProcessFeed());
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(client.homes, 1);
    EXPECT_FALSE(client.IsSiteComplete());
    EXPECT_EQ(client.GetStartPageLink(), "");
    ASSERT_NO_FATAL_FAILURE(publish(200, "00:00:05", 5));
    EXPECT_TRUE(client.IsSiteComplete());
    EXPECT_NE(ReadAll(folder / "siteinfo.xml").find("sessionid=\"200\""), std::string::npos);
    EXPECT_EQ(client.GetStartPageLink(), "file://" + (folder / "index.html").string());
}

}  // namespace handheldclient_test
