// The viewer on the real feed: the timing server of this build loads the feed plug-in with the
// shipped default site while the simulated decoder's race is timed; the viewer, on the feed's TCP
// port, caches the site and renders its start page (with the run information it includes) and the
// run's results with every competitor.
// With TARVEX_SHOTS naming a folder, the two pages are saved there as the view draws them.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "feed/RDSSite.h"
#include "handheld/HandheldWindow.h"
#include "handheld/RDSClient.h"
#include "handheld/tests/HandheldView.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace handheldserver_test {

using namespace simrace;

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class HandheldServerTest : public SimulatedRaceTest {
protected:
    void SetUp() override {
        m_feedPort = FreePort();
        std::filesystem::create_directories(Home() / "Config");
        std::ofstream(Home() / "Config" / "Feedhost.ini")
            << "[ports]\ncount=1\nport0=2\n[port0]\nport=" << m_feedPort
            << "\nbindaddress=127.0.0.1\n[sites]\ncount=1\nsite0=Default\n[Default]\nports=0\n"
               "root=Feedhost/Sites/Default\n";
        const std::filesystem::path sites = Home() / "Feedhost" / "Sites";
        std::filesystem::create_directories(sites);
        std::filesystem::copy(std::filesystem::path(RESOURCES_DIR) / "Feedhost" / "Sites" / "Default",
                              sites / "Default", std::filesystem::copy_options::recursive);
        SimulatedRaceTest::SetUp();
    }

    DWORD m_feedPort = 0;
};

TEST_F(HandheldServerTest, TheViewerCachesTheDefaultSiteOfARaceBeingTimed) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    handheldtest::TestApplication();
    CHandheldWindow window(Home() / "rds");
    window.show();
    CHandheldNavigator& viewer = window.Navigator();
    viewer.SetConnection(CRDSClient::kTcp, "127.0.0.1", WORD(m_feedPort));
    viewer.Connect();
    // Names as a German organiser's race has them, in the server's code page 1252.
    m_race.competitors[0].lastName = "Zo\xEB \xC5ngstr\xF6m";
    m_race.competitors[1].lastName = "J\xFCrgen M\xFC\xDFig";
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    Results().EventGetModify(FindEvent("Simulated Meeting"))->SetName("Winterpokal D\xFCsseldorf");
    Results().TrackGetModify(Results().GetDefaultTrack())->SetName("N\xFCrburg");
    Results().Synchronize();
    PumpUntil([&] { return FindEvent("Winterpokal D\xFCsseldorf") != nullptr; }, "the event kept its name");
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, m_race.crossings.size()));

    // The site's key: the feed's address, TCP, site 1.
    const std::filesystem::path folder =
        Home() / "rds" /
        std::to_string(CRDSPortObserver::MakeSiteKey(platform::kIpv4Loopback, kFeedPortKindTcp, 1));
    std::string results;
    std::string start;
    // The console's clients and the viewer both pumped on this thread, until the cached results
    // show every competitor of the finished run.
    bool cached = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!cached && std::chrono::steady_clock::now() < deadline) {
        m_console.Callback().PumpUntil([] { return true; });
        QApplication::processEvents();
        viewer.ProcessFeed();
        viewer.ProcessPendingPages();
        results = ReadAll(folder / "results" / "current.html");
        start = ReadAll(folder / "index.html");
        cached = Count(results, "<tr><td>") == m_race.competitors.size() &&
                 results.find("<h1>Final</h1>") != std::string::npos &&
                 start.find("<tr><th>Run</th><td>Final</td></tr>") != std::string::npos;
        if (!cached)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(cached) << "the viewer did not cache the run's results: " << viewer.GetSites().size()
                        << " sites\nresults/current.html:\n"
                        << results << "\nindex.html:\n"
                        << start;
    EXPECT_EQ(CRDSClient::SiteFolderName(*viewer.GetCurrentSite()), folder.filename().string());
    EXPECT_EQ(viewer.GetStartPageLink(), "file://" + (folder / "index.html").string());
    EXPECT_EQ(results.find("<rds"), std::string::npos) << results;
    EXPECT_EQ(start.find("<rds"), std::string::npos) << start;
    const std::string shown =
        handheldtest::ShowPage(folder / "results" / "current.html", "handheld_server_results.png");
    EXPECT_NE(shown.find("Final"), std::string::npos) << shown;
    handheldtest::ShowPage(folder / "index.html", "handheld_server_start.png");

    // The viewer's window on the live results.
    viewer.Navigate(viewer.PageAddress(*viewer.GetCurrentSite(), "results/current.html"));
    // The labels above the table and its cells alike, as typed.
    const QStringList names = {
        QStringLiteral("Final"), QStringLiteral("N\u00FCrburg (Winterpokal D\u00FCsseldorf)"),
        QStringLiteral("Zo\u00EB \u00C5ngstr\u00F6m"), QStringLiteral("J\u00FCrgen M\u00FC\u00DFig")};
    const auto showsAll = [&] {
        for (const QString& name : names)
            if (!window.ShownText().contains(name))
                return false;
        return true;
    };
    const auto shownBy = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!showsAll() && std::chrono::steady_clock::now() < shownBy)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(showsAll()) << window.ShownText().toStdString();
    if (const char* shots = std::getenv("TARVEX_SHOTS"))
        window.grab().save(QString::fromStdString(
            (std::filesystem::path(shots) / "handheld_window_server_results.png").string()));
}

}  // namespace handheldserver_test
