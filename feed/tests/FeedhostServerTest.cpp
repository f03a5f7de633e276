// The feed plug-in in the timing server of this build: the server loads it from its folder, the
// module reads the temporary program folder's settings, listens on its loopback port, sends its
// site's page 0 to a client, which the second codec decodes, and logs that to its own log.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "feed/tests/FeedCodecPython.h"
#include "platform/Socket.h"
#include "platform/tests/TempFolder.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace feedhost_server_test {

std::string ReadLogs(const std::filesystem::path& folder) {
    std::string text;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().rfind("Feedhost", 0) == 0)
            text += servertest::ReadText(it->path());
    return text;
}

TEST(FeedhostServerTest, ServerLoadsThePlugInWhichServesATcpClient) {
    TempFolder folder;
    const std::filesystem::path home = folder.Path() / "home";
    std::filesystem::create_directories(home / "Config");
    const DWORD feedPort = FreePort();
    std::ofstream(home / "Config" / "Feedhost.ini")
        << "[ports]\ncount=1\nport0=2\n[port0]\nport=" << feedPort
        << "\nbindaddress=127.0.0.1\n[sites]\ncount=1\nsite0=Demo\n[Demo]\nports=0\n";
    servertest::WriteServerIni(home);
    TestHostProcess server;
    DWORD kernelPort = 0;
    ASSERT_NO_FATAL_FAILURE(servertest::StartServer(server, home, folder.Path(), &kernelPort));

    // The module starts with the server; its port listens once its thread runs.
    platform::TcpConnection client;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::error_code error;
    do {
        error = client.Connect(platform::kIpv4Loopback, WORD(feedPort), 2000);
        if (error)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (error && std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(error, std::error_code()) << "the feed's TCP port never listened";

    // Page 0 goes out every second: four packets hold one whole copy of it at least.
    std::string stream(4 * 128, '\0');
    std::size_t received = 0;
    EXPECT_EQ(client.ReceiveExactly(stream.data(), stream.size(), 30000, &received), std::error_code());
    stream.resize(received);
    const std::string decoded = feedcodec_test::Decode(stream);
    const std::string line = decoded.substr(0, decoded.find('\n'));
    EXPECT_EQ(feedcodec_test::Field(line, "site"), "1") << decoded;
    EXPECT_EQ(feedcodec_test::Field(line, "page"), "0");
    EXPECT_EQ(feedcodec_test::Field(line, "level"), "0");
    EXPECT_EQ(feedcodec_test::Field(line, "name"), "-");
    const std::string record = feedcodec_test::DecodeInfo(feedcodec_test::Field(line, "data"));
    for (const char* entry :
         {"\nclock flag=none\n", "\nclock racetime=--:--:--\n", "\nclock timetogo=--:--:--\n"})
        EXPECT_NE(record.find(entry), std::string::npos) << entry << record;
    EXPECT_EQ(record.find("build=0\n"), std::string::npos) << "the site was built" << record;

    // The module's log (written on its timer) tells of the port and the client.
    std::string log;
    while (std::chrono::steady_clock::now() < deadline) {
        log = ReadLogs(home / "Log");
        if (log.find("Accepting Connection") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(log.find("Starting TCP/IP server (Port " + std::to_string(feedPort) + ")."), std::string::npos)
        << log;
    EXPECT_NE(log.find("Accepting Connection"), std::string::npos) << log;
    servertest::StopServer(&server);
}

}  // namespace feedhost_server_test
