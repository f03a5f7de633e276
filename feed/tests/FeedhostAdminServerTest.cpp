// The feed's administration pages through the timing server of this build: its web server on a
// loopback port, the plug-in's pages read and posted with curl (a cookie jar for the session),
// a port added and started there reached by a TCP client, an edited template sent by the feed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "feed/tests/FeedCodecPython.h"
#include "platform/Socket.h"
#include "platform/tests/TempFolder.h"
#include "server/shell/tests/ServerTestSupport.h"
#include "server/webserver/tests/CurlClient.h"

namespace feedhost_admin_server_test {

using webtest::Curl;
using webtest::HttpAnswer;

std::string TokenOf(const std::string& body) {
    const std::string mark = "name='token' value='";
    const std::size_t at = body.find(mark);
    if (at == std::string::npos)
        return {};
    return body.substr(at + mark.size(), 32);
}

TEST(FeedhostAdminServerTest, PagesAreServedAndPostedThroughTheServersWebServer) {
    TempFolder folder;
    const std::filesystem::path home = folder.Path() / "home";
    std::filesystem::create_directories(home / "Feedhost/Sites/Demo/results");
    std::filesystem::create_directories(home / "HTML/rds");
    std::ofstream(home / "HTML/rds/style.css") << "body {}";
    std::ofstream(home / "Feedhost/Sites/Demo/results/current.rds") << "<rds><p>Before</p></rds>";
    std::filesystem::create_directories(home / "Config");
    std::ofstream(home / "Config" / "Feedhost.ini")
        << "[sites]\ncount=1\nsite0=Demo\n[Demo]\nroot=Feedhost/Sites/Demo\n";
    const DWORD webPort = FreePort();
    servertest::WriteServerIni(home, "[WebServer]\r\nPort=" + std::to_string(webPort) + "\r\n");
    TestHostProcess server;
    DWORD kernelPort = 0;
    ASSERT_NO_FATAL_FAILURE(servertest::StartServer(server, home, folder.Path(), &kernelPort));

    const std::string base = "http://127.0.0.1:" + std::to_string(webPort) + "/rds/";
    const std::string jar = (folder.Path() / "cookies").string();
    const std::string session = " -b '" + jar + "' -c '" + jar + "' ";
    HttpAnswer home_page;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        home_page = Curl(session + "'" + base + "_server/index.html'");
        if (home_page.status != 200)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (home_page.status != 200 && std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(home_page.status, 200) << "the module never registered its pages";
    EXPECT_NE(home_page.headers.find("content-type: text/html; charset=utf-8"), std::string::npos);
    EXPECT_NE(home_page.body.find("Available Sites"), std::string::npos);
    const std::string token = TokenOf(home_page.body);
    ASSERT_EQ(token.size(), 32u);

    struct Fetch {
        std::string arguments;
        int status;
        const char* header;
    };
    for (const Fetch& f :
         {Fetch{"'" + base + "style.css'", 200, "content-type: text/css"},
          Fetch{"'" + base + "missing.css'", 404, "content-type: text/plain"},
          Fetch{"--path-as-is '" + base + "../../Config/Server.ini'", 400, ""},
          Fetch{"--path-as-is '" + base + "img/%2e%2e/%2e%2e/Config/Server.ini'", 400, ""},
          Fetch{"'" + base + "Demo/results/current.html'", 200, "content-type: text/html"},
          Fetch{"'" + base + "Demo/results/current.html?raw=yes'", 200, "content-type: text/plain"},
          Fetch{"'" + base + "Demo/content.html'", 200, "content-type: text/html"},
          Fetch{"'" + base + "_server/deleteport.html?ID=0'", 405, ""}}) {
        HttpAnswer answer = Curl(session + f.arguments);
        EXPECT_EQ(answer.status, f.status) << f.arguments;
        EXPECT_NE(answer.headers.find(f.header), std::string::npos) << f.arguments << answer.headers;
        EXPECT_EQ(answer.body.find("[WebServer]"), std::string::npos) << f.arguments;
    }

    // A post without the session's token changes nothing.
    HttpAnswer refused = Curl("-d porttype=2 '" + base + "_server/index.html'");
    EXPECT_EQ(refused.status, 403);
    // A browser at another loopback address is on another computer, as the kernel counts it: it
    // neither sees the pages nor adds a port, token or not.
    EXPECT_EQ(Curl("--interface 127.0.0.2 '" + base + "_server/index.html'").status, 403);
    EXPECT_EQ(Curl("--interface 127.0.0.2" + session + "-d porttype=2 -d token=" + token + " '" + base +
                   "_server/index.html'")
                  .status,
              403);
    EXPECT_EQ(Curl("--interface 127.0.0.2 '" + base + "Demo/editcontent.html?path=results/&file=current.rds'")
                  .status,
              403);

    // Add a TCP port, set its port number and start it: a client reaches it.
    HttpAnswer added =
        Curl(session + "-d porttype=2 -d token=" + token + " '" + base + "_server/index.html'");
    EXPECT_EQ(added.status, 301);
    EXPECT_NE(added.headers.find("location: index.html"), std::string::npos) << added.headers;
    EXPECT_EQ(added.body, "redirect");
    const DWORD feedPort = FreePort();
    HttpAnswer started =
        Curl(session + "-d portid=0 -d portactive=on -d tcpipport=" + std::to_string(feedPort) +
             " -d token=" + token + " '" + base + "_server/index.html'");
    EXPECT_EQ(started.status, 301);
    platform::TcpConnection client;
    std::error_code error;
    do {
        error = client.Connect(platform::kIpv4Loopback, WORD(feedPort), 2000);
        if (error)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (error && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(30));
    EXPECT_EQ(error, std::error_code()) << "the new port never listened";
    HttpAnswer listed = Curl(session + "'" + base + "_server/index.html'");
    EXPECT_NE(listed.body.find("Port: " + std::to_string(feedPort)), std::string::npos);
    // The site sends on it once the content page added it.
    EXPECT_EQ(Curl(session + "-d portid=0 -d token=" + token + " '" + base + "Demo/content.html'").status,
              301);

    // An edited template goes out once the site is reloaded.
    HttpAnswer saved = Curl(session +
                            "--data-urlencode 'content=<rds><p>After</p></rds>' -d path=results/ -d "
                            "file=current.rds -d token=" +
                            token + " '" + base + "Demo/editcontent.html'");
    EXPECT_EQ(saved.status, 301);
    EXPECT_NE(saved.headers.find("location: content.html?path=results%2f"), std::string::npos)
        << saved.headers;
    EXPECT_EQ(Curl(session + "-d reload=yes -d token=" + token + " '" + base + "Demo/content.html'").status,
              301);
    HttpAnswer raw = Curl(session + "'" + base + "Demo/results/current.html?raw=yes'");
    EXPECT_NE(raw.body.find("<p>After</p>"), std::string::npos) << raw.body;
    // ... and the feed's client receives it.
    const std::string edited = feedcodec_test::Hex("<p>After</p>");
    std::string stream;
    bool received = false;
    while (!received && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(60)) {
        char block[4096];
        std::size_t got = 0;
        client.ReceiveSome(block, sizeof block, got, 1000);
        stream.append(block, got);
        if (got == 0 || stream.size() % 128 == 0)
            received = feedcodec_test::Decode(stream.substr(0, stream.size() / 128 * 128)).find(edited) !=
                       std::string::npos;
    }
    EXPECT_TRUE(received) << "the edited page never reached the feed";

    // Deleting the port through its form.
    HttpAnswer deleted = Curl(session + "-d token=" + token + " '" + base + "_server/deleteport.html?ID=0'");
    EXPECT_EQ(deleted.status, 301);
    EXPECT_EQ(
        Curl(session + "'" + base + "_server/index.html'").body.find("Port: " + std::to_string(feedPort)),
        std::string::npos);
    servertest::StopServer(&server);
}

// With remote administration on, a browser at another loopback address gives the server
// password; one at 127.0.0.1 is on the server's own computer and needs none.
TEST(FeedhostAdminServerTest, AnotherLoopbackAddressGivesThePasswordWhenRemoteAdministrationIsOn) {
    TempFolder folder;
    const std::filesystem::path home = folder.Path() / "home";
    std::filesystem::create_directories(home / "Feedhost/Sites/Demo");
    std::filesystem::create_directories(home / "Config");
    std::ofstream(home / "Config" / "Feedhost.ini")
        << "[administration]\nremote=1\n[sites]\ncount=1\nsite0=Demo\n[Demo]\nroot=Feedhost/Sites/Demo\n";
    const DWORD webPort = FreePort();
    servertest::WriteServerIni(
        home, "[System]\r\nRemote=open sesame\r\n[WebServer]\r\nPort=" + std::to_string(webPort) + "\r\n");
    TestHostProcess server;
    DWORD kernelPort = 0;
    ASSERT_NO_FATAL_FAILURE(servertest::StartServer(server, home, folder.Path(), &kernelPort));
    const std::string page = "'http://127.0.0.1:" + std::to_string(webPort) + "/rds/_server/index.html'";
    HttpAnswer own;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        own = Curl(page);
        if (own.status != 200)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (own.status != 200 && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(own.status, 200) << "the server's own computer needs no password";

    struct Case {
        const char* name;
        std::string arguments;
        int status;
    };
    for (const Case& c : {Case{"no password", "--interface 127.0.0.2 ", 401},
                          Case{"a wrong one", "--interface 127.0.0.2 -u any:wrong ", 401},
                          Case{"the server's", "--interface 127.0.0.2 -u any:'open sesame' ", 200}}) {
        SCOPED_TRACE(c.name);
        HttpAnswer answer = Curl(c.arguments + page);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body.find("Available Sites") != std::string::npos, c.status == 200);
    }
    servertest::StopServer(&server);
}

}  // namespace feedhost_admin_server_test
