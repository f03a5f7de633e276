// The cached pages of both sites of a live feed drawn by the viewer's kind of HTML view (a
// QTextBrowser on the cached file, offscreen): the start page with its include, the results on
// their first and second page with the paging bar, the other site's two paged tables. With
// TARVEX_SHOTS naming a folder, each is saved there as a PNG.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "feed/RDSInputPage.h"
#include "feed/RDSSite.h"
#include "handheld/RDSClient.h"
#include "handheld/tests/HandheldTestSupport.h"
#include "handheld/tests/HandheldView.h"
#include "platform/tests/TempFolder.h"

// Leaks that are not ours: fontconfig keeps its configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace handheldshot_test {

using namespace handheldtest;

TEST(HandheldShotTest, CachedPagesOfBothSitesAsTheViewDrawsThem) {
    TempFolder temp;
    CFeedSender sender(temp.Path() / "stop", "tcp 100");
    ASSERT_TRUE(sender.Started());
    CRDSClient client(temp.Path() / "rds");
    client.SetConnection(CRDSClient::kTcp, "127.0.0.1", sender.Port());
    client.Connect();
    const std::filesystem::path alpha =
        client.GetCacheFolder() /
        std::to_string(CRDSPortObserver::MakeSiteKey(platform::kIpv4Loopback, kFeedPortKindTcp, 1));
    const std::filesystem::path bravo =
        client.GetCacheFolder() /
        std::to_string(CRDSPortObserver::MakeSiteKey(platform::kIpv4Loopback, kFeedPortKindTcp, 2));
    ASSERT_TRUE(PumpUntil(
        [&] {
            client.ProcessFeed();
            client.ProcessPendingPages();
        },
        [&] {
            return client.IsSiteComplete() && std::filesystem::exists(bravo / "results" / "current.html");
        }));

    const std::string start = ShowPage(alpha / "index.html", "handheld_alpha_start.png");
    EXPECT_NE(start.find("Alpha Spring Cup"), std::string::npos) << start;
    EXPECT_NE(start.find("Run: Final, flag green"), std::string::npos) << start;

    const std::string first =
        ShowPage(alpha / "results" / "current.html", "handheld_alpha_results_page1.png");
    EXPECT_NE(first.find("Driver 8"), std::string::npos) << first;
    EXPECT_EQ(first.find("Driver 9"), std::string::npos) << first;
    EXPECT_NE(first.find("Next page >"), std::string::npos) << first;
    EXPECT_EQ(first.find("Previous page"), std::string::npos) << first;

    // The paging link's work: the page's number changes and its file is written again.
    CRDSSite& site = *client.GetCurrentSite();
    site.GetPage(2)->SetCurrentPage(2);
    ASSERT_FALSE(client.SavePage(site, *site.GetPage(2)).empty());
    const std::string second =
        ShowPage(alpha / "results" / "current.html", "handheld_alpha_results_page2.png");
    EXPECT_NE(second.find("Driver 16"), std::string::npos) << second;
    EXPECT_EQ(second.find("Driver 8\n"), std::string::npos) << second;
    EXPECT_NE(second.find("< Previous page"), std::string::npos) << second;
    EXPECT_NE(second.find("Next page >"), std::string::npos) << second;

    const std::string heats = ShowPage(bravo / "results" / "current.html", "handheld_bravo_results.png");
    EXPECT_NE(heats.find("Kart 4"), std::string::npos) << heats;
    EXPECT_NE(heats.find("Heat 2"), std::string::npos) << heats;
    EXPECT_NE(heats.find("Next page >"), std::string::npos) << heats;
}

}  // namespace handheldshot_test
