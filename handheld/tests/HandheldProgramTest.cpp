// The handheld viewer as its user starts it: the program VexolaHandheld as a process, under the
// offscreen platform, beside a real timing server whose feed plug-in sends the shipped default
// site to a multicast group on the loopback interface. The viewer's settings file names that
// group, its port and the interface; a tap on "Connect automatically" (through the window script
// on its standard input, controls/WindowScript.h) joins it, and the site arrives in its cache.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "feed/RDSReceiver.h"
#include "handheld/RDSMulticastClient.h"
#include "handheld/tests/HandheldTestSupport.h"
#include "platform/Socket.h"
#include "platform/tests/TempFolder.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace handheldprogram_test {

using namespace std::chrono_literals;

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(HandheldProgramTest, ConnectAutomaticallyJoinsTheGroupOfItsSettings) {
    if (!handheldtest::MulticastReachesThisComputer())
        GTEST_SKIP() << "no multicast route on the loopback interface here";
    TempFolder temp;
    const std::filesystem::path server = temp.Path() / "server";
    // A group of this test's own, so that tests side by side hear nothing of each other.
    const DWORD port = servertest::FreePort();
    const std::string group =
        "239.255." + std::to_string((port >> 8) & 0xFF) + "." + std::to_string(port & 0xFF);
    std::filesystem::create_directories(server / "Config");
    std::ofstream(server / "Config" / "Feedhost.ini")
        << "[ports]\ncount=1\nport0=3\n[port0]\naddress=" << group << "\nport=" << port
        << "\ninterface=127.0.0.1\n[sites]\ncount=1\nsite0=Default\n[Default]\nports=0\n"
           "root=Feedhost/Sites/Default\n";
    TestHostProcess timing;
    DWORD kernelPort = 0;
    ASSERT_NO_FATAL_FAILURE(servertest::StartServer(timing, server, temp.Path(), &kernelPort));

    const std::filesystem::path home = temp.Path() / "viewer";
    std::filesystem::create_directories(home / "rds");
    std::ofstream(home / "rds" / "settings.xml")
        << "<settings host=\"\" port=\"0\" multicast=\"" << group << "\" multicastport=\"" << port
        << "\" interface=\"127.0.0.1\"/>";
    TestHostProcess viewer;
    ::setenv("TARVEX_WINDOW_SCRIPT", "1", 1);
    // Run by hand, too: the windows are offscreen unless a platform is chosen.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ASSERT_TRUE(
        viewer.Start(VEXOLA_HANDHELD, {"--home", home.string(), "--lock-folder", temp.Path().string()}));
    ::unsetenv("TARVEX_WINDOW_SCRIPT");
    ASSERT_TRUE(viewer.WaitForLine("window: Vexola Handheld", 60s).has_value());
    viewer.Send("link RDSAUTOCONNECT");

    // The site's key: the feed's address as the viewer hears it, multicast, site 1.
    const std::filesystem::path site =
        home / "rds" /
        std::to_string(CRDSPortObserver::MakeSiteKey(platform::kIpv4Loopback, kFeedPortKindMulticast, 1));
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (!std::filesystem::exists(site / "index.html") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(std::filesystem::exists(site / "index.html")) << ReadAll(home / "rds" / "home.html");
    // The home page, written every second, says so.
    const auto said = std::chrono::steady_clock::now() + 30s;
    while (ReadAll(home / "rds" / "home.html").find("Connected") == std::string::npos &&
           std::chrono::steady_clock::now() < said)
        std::this_thread::sleep_for(50ms);
    EXPECT_NE(ReadAll(home / "rds" / "home.html").find("Connected"), std::string::npos)
        << ReadAll(home / "rds" / "home.html");
    EXPECT_EQ(viewer.Count("missing: "), 0u);
    if (const char* shots = std::getenv("TARVEX_SHOTS")) {
        const std::string file = (std::filesystem::path(shots) / "handheld_program_home.png").string();
        viewer.Send("grab " + file);
        EXPECT_TRUE(viewer.WaitForLine("grabbed: " + file, 30s).has_value());
    }

    viewer.Send("menu File/Exit");
    EXPECT_EQ(viewer.Stop(30s), 0);
    servertest::StopServer(&timing);
}

}  // namespace handheldprogram_test
