// The live upload window as its user opens it: the console program Tarvex as a process, under the
// offscreen platform, beside a real timing server whose feed plug-in runs the README's sample
// Config/Feedhost.ini (on a port of the test's), with the fake online service. Through the window
// script on the console's standard input (controls/WindowScript.h): Vexola, Live Upload; the
// switch once the service named its live address; then the status line says why nothing is sent.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/upload/tests/FakeServiceSupport.h"
#include "kernel/tests/TestHostProcess.h"
#include "platform/tests/TempFolder.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace liveuploadprogram_test {

using namespace std::chrono_literals;

constexpr auto kWait = 60s;

TEST(LiveUploadProgramTest, TheWindowSaysWhyNothingIsSent) {
    servicetest::FakeService service;
    ASSERT_TRUE(service.IsRunning());
    struct Case {
        const char* name;
        const char* site;
        const char* why;
    };
    const Case cases[] = {
        // The sample as it once was: the site has another name.
        {"another site", "Default", "sends \"Default\". Name the site \"Vexola\""},
        // The README's sample: the site is there, the account is not.
        {"the Vexola site", "Vexola", " "},
    };
    TempFolder temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = temp.Path() / c.site;
        const std::filesystem::path server = folder / "server";
        const DWORD feedPort = servertest::FreePort();
        std::filesystem::create_directories(server / "Config");
        std::ofstream(server / "Config" / "Feedhost.ini")
            << "[ports]\ncount=1\nport0=2\n[port0]\nID=0\nport=" << feedPort
            << "\nbindaddress=127.0.0.1\n[sites]\ncount=1\nsite0=" << c.site << "\n[" << c.site
            << "]\nroot=Feedhost/Sites/Default\nports=0\n";
        servertest::WriteServerIni(server, servertest::kQuietDecoders);
        TestHostProcess timing;
        DWORD kernelPort = 0;
        ASSERT_NO_FATAL_FAILURE(servertest::StartServer(timing, server, folder, &kernelPort));

        const std::filesystem::path home = folder / "console";
        servertest::ApplyQuietSettings(home);
        std::ofstream(home / "Config" / "Tarvex.ini")
            << "[OnlineService]\nServiceAddress=" << service.Http()
            << "\nLiveFeedHost=127.0.0.1\nLiveFeedPort=" << feedPort << "\nLiveReconnectSeconds=1\n";
        TestHostProcess console;
        ::setenv("TARVEX_WINDOW_SCRIPT", "1", 1);
        // Run by hand, too: the windows are offscreen unless a platform is chosen.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // The server's lock folder: the console finds that server and starts none.
        ASSERT_TRUE(
            console.Start(TARVEX_CONSOLE, {"--home", home.string(), "--port", std::to_string(kernelPort),
                                           "--lock-folder", folder.string(), "--loopback"}));
        ::unsetenv("TARVEX_WINDOW_SCRIPT");
        auto said = [&] {
            std::string text;
            for (const std::string& line : console.Lines())
                text += "\n  " + line;
            return text;
        };
        // An empty server: the page selector opens the new-event wizard, which is cancelled.
        ASSERT_TRUE(console.WaitForLine("window: Event Wizard", kWait).has_value()) << said();
        console.Send("click Cancel");
        console.Send("menu Vexola/Live Upload");
        ASSERT_TRUE(console.WaitForLine("window: Live Result Upload", kWait).has_value()) << said();
        console.Send("wait 22352");
        ASSERT_TRUE(console.WaitForLine("shown: 22352", kWait).has_value()) << said();
        console.Send("click 22352");
        console.Send("expect 22353 " + std::string(c.why));
        ASSERT_TRUE(console.WaitForLine("text: 22353", kWait).has_value()) << said();
        if (const char* shots = std::getenv("TARVEX_SHOTS")) {
            const std::string file =
                (std::filesystem::path(shots) / ("live_upload_program_" + std::string(c.site) + ".png"))
                    .string();
            console.Send("grab " + file);
            EXPECT_TRUE(console.WaitForLine("grabbed: " + file, kWait).has_value()) << said();
        }
        EXPECT_EQ(console.Count("missing: "), 0u) << said();

        ::kill(console.GetPid(), SIGTERM);
        EXPECT_EQ(console.Stop(kWait), 0) << said();
        servertest::StopServer(&timing);
    }
}

}  // namespace liveuploadprogram_test
