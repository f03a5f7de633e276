// The web-server module against real HTTP clients (curl) on 127.0.0.1: pages of test modules,
// posted forms, the fallback page, 404, the index, a response that a page completes later.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <future>
#include <thread>

#include "common/IniFile.h"
#include "kernel/WebServerPage.h"
#include "kernel/tests/ServiceModuleSupport.h"
#include "platform/Socket.h"
#include "server/webserver/WebServer.h"
#include "server/webserver/tests/CurlClient.h"

namespace web_server_test {

using namespace servicetest;

// Two module types, so that ServiceInformation can describe two different page modules and
// StartOne, RunOn and StartStopModule can address each of them alone.
constexpr WORD kDecoders = 0x30;
constexpr WORD kFeed = 0x31;

using PageHandler = std::function<int(CQRVHttpRequest*, CQRVHttpResponse*)>;

// A page whose behaviour is a function given by the test. The handler's return value goes back
// unchanged: the handlers here return 1 once the response is filled, and 0 when it is completed
// later through WebServerSendResponse.
class TestPage : public CWebServerPage {
public:
    TestPage(CBaseModule* owner, const std::string& path, const std::string& title, BOOL listed,
             PageHandler handler)
        : CWebServerPage(owner), m_handler(std::move(handler)) {
        // These members belong to the base class, so they are set in the body and not in the
        // initialiser list. A page with m_listed 0 can be requested but does not appear in the
        // index.
        m_path = path;
        m_title = title;
        m_listed = listed;
    }
    int HandleRequest(CQRVHttpRequest* request, CQRVHttpResponse* response) override {
        return m_handler(request, response);
    }

private:
    PageHandler m_handler;
};

// Status and body are captured by value, because the handler runs long after the arguments of this
// call are gone.
PageHandler Fixed(int status, const std::string& body) {
    return [status, body](CQRVHttpRequest*, CQRVHttpResponse* response) {
        response->SetStatus(status);
        response->SetBody(body);
        return 1;
    };
}

using webtest::Curl;
using webtest::HttpAnswer;

// Runs a kernel with the web server and two page modules: one with fixed pages, one with a
// fallback page. The tests reach them over HTTP with curl; the members below carry what the page
// handlers saw back to the test.
class WebServerTest : public ServiceEnvironment {
protected:
    // The settings file has to be complete before the web server starts, since OnInitialize reads
    // it. The port is known only after that start, and the tests may begin only when both
    // registrations have arrived.
    void SetUp() override {
        ServiceEnvironment::SetUp();
        {
            // Any free port, so that tests run side by side.
            CIniFile settings((m_folder.Path() / "Config" / "Server.ini").string());
            settings.Write(CWebServer::kSettingsSection, CWebServer::kPortKey, 0);
            // Two workers serve everything here, slow clients or not; a request has 2 s.
            settings.Write(CWebServer::kSettingsSection, CWebServer::kWorkersKey, 2);
            // Short enough for the slow-client test to see connections closed; a normal curl
            // request arrives whole far sooner.
            settings.Write(CWebServer::kSettingsSection, CWebServer::kRequestTimeoutKey, 2);
            // Save can create the file only in a directory that exists, so "Config" is made first.
            std::filesystem::create_directories(m_folder.Path() / "Config");
            settings.Save();
        }
        MakeKernel(kProgramTypeServer);
        m_kernel->RegisterModule(WebServerModuleInformation());
        m_kernel->RegisterModule(ServiceInformation<kDecoders>());
        m_kernel->RegisterModule(ServiceInformation<kFeed>());

        // The page modules come first, so that they register as the web server starts.
        StartOne(kDecoders, 1);
        RunOn(kDecoders, [this](ServiceModule& module) {
            module.SetWebServerModule("Decoder Manager", "decodermanager", "index.html");
            module.WebServerAddPage(
                std::make_unique<TestPage>(&module, "index.html", "Home", 0, Fixed(200, "<p>home</p>")));
            module.WebServerAddPage(std::make_unique<TestPage>(
                &module, "decoders.html", "Show Decoders", 1,
                [](CQRVHttpRequest* request, CQRVHttpResponse* response) {
                    response->SetStatus(200);
                    // The attribute arrives decoded: "id=%3Cb%3E7" gives "<b>7", which has to be
                    // escaped again before it goes into HTML, as "&lt;b&gt;7".
                    response->SetBody("<p>decoder " + HtmlEscape(request->AttributeGetValue("id")) + "</p>");
                    // A value with a line break inside. Written out as it is, it would give the
                    // client a second header line, "Set-Cookie"; PagesOfAModule checks that the
                    // whole field is dropped.
                    response->HeaderSetValue("X-Note", "a\r\nSet-Cookie: planted=1");
                    return 1;
                }));
            module.WebServerAddPage(std::make_unique<TestPage>(
                &module, "form.html", "Form", 0,
                [this](CQRVHttpRequest* request, CQRVHttpResponse* response) {
                    // The handler and the test run on different threads, so what the page saw is
                    // handed over under m_keptMutex.
                    std::lock_guard<std::mutex> lock(m_keptMutex);
                    m_posted = request->FormGetValue("name") + "|" + request->FormGetValue("percent");
                    m_method = request->GetMethod();
                    response->SetStatus(301);
                    response->HeaderSetValue("location", "/decodermanager/decoders.html");
                    return 1;
                }));
            module.WebServerAddPage(std::make_unique<TestPage>(
                &module, "slow.html", "Slow", 0, [this](CQRVHttpRequest*, CQRVHttpResponse* response) {
                    {
                        std::lock_guard<std::mutex> lock(m_keptMutex);
                        // The pointer is kept past the end of this call. Returning 0 leaves the
                        // response open, and the client waiting, until
                        // AResponseThePageCompletesLater fills it and sends it.
                        m_kept = response;
                    }
                    m_keptChanged.notify_all();
                    return 0;
                }));
        });
        StartOne(kFeed, 2);
        RunOn(kFeed, [this](ServiceModule& module) {
            // The title holds "<", "&", ">" and quotation marks so that the index test can tell
            // escaped text from raw text.
            module.SetWebServerModule("Results <&> \"Live\"", "feed", "");
            module.WebServerAddPage(std::make_unique<TestPage>(
                &module, kWebServerFallbackPage, "", 0,
                [this](CQRVHttpRequest* request, CQRVHttpResponse* response) {
                    {
                        std::lock_guard<std::mutex> lock(m_keptMutex);
                        // Records each path that gets through to the page, so that a test can show
                        // that a refused path did not.
                        m_fallbackPaths.push_back(request->GetPath());
                    }
                    response->SetStatus(200);
                    response->SetBody("<p>any page: " + HtmlEscape(request->GetPath()) + "</p>");
                    return 1;
                }));
        });
        StartOne(kWebServerModuleType, 3);

        auto* server = dynamic_cast<CWebServer*>(m_kernel->ModuleFind(kWebServerModuleType)->GetModule());
        ASSERT_NE(server, nullptr);
        m_port = server->GetPort();
        ASSERT_GT(m_port, 0);
        // The registrations travel as messages: wait until the index shows both modules.
        auto deadline = std::chrono::steady_clock::now() + kDeadline;
        // Each round is a complete HTTP request, so the loop needs no sleep. Both folders must be
        // listed, as the two registrations may arrive at different times; on timeout the last
        // index is printed.
        for (;;) {
            HttpAnswer index = Curl(Url("/"));
            if (index.body.find("/decodermanager/") != std::string::npos &&
                index.body.find("/feed/") != std::string::npos)
                break;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << index.body;
        }
    }
    // The page handlers hold pointers to this fixture and use its members, so the modules are shut
    // down before the fixture goes away.
    void TearDown() override {
        Shutdown();
        ServiceEnvironment::TearDown();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    int m_port = 0;
    std::mutex m_keptMutex;
    std::condition_variable m_keptChanged;
    std::string m_posted;                      // guarded by m_keptMutex
    int m_method = 0;                          // guarded by m_keptMutex
    // Null until "slow.html" is requested, and null again once its response has been sent.
    CQRVHttpResponse* m_kept = nullptr;        // guarded by m_keptMutex
    std::vector<std::string> m_fallbackPaths;  // guarded by m_keptMutex: what the page "GET" got
};

// One request for each way a path can be resolved: a listed page, the folder's home page, a page
// missing in a known folder, an unknown folder, and the fallback page. Both 404 cases must give
// the same body.
TEST_F(WebServerTest, PagesOfAModule) {
    struct Case {
        const char* name;
        std::string path;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"listed page with a query", "/decodermanager/decoders.html?id=%3Cb%3E7", 200,
         "<p>decoder &lt;b&gt;7</p>"},
        {"home page of the folder", "/decodermanager/", 200, "<p>home</p>"},
        {"page the module does not have", "/decodermanager/nothing.html", 404, "404 Page not Found"},
        {"folder nobody registered", "/nobody/index.html", 404, "404 Page not Found"},
        {"fallback page", "/feed/%3Cscript%3E.html", 200, "<p>any page: &lt;script&gt;.html</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpAnswer answer = Curl(Url(c.path));
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
    }
    // A header field that would split the response is left out.
    HttpAnswer answer = Curl(Url("/decodermanager/decoders.html"));
    EXPECT_EQ(answer.headers.find("set-cookie"), std::string::npos) << answer.headers;
    EXPECT_EQ(answer.headers.find("x-note"), std::string::npos) << answer.headers;
    EXPECT_NE(answer.headers.find("content-type: text/html"), std::string::npos) << answer.headers;
}

TEST_F(WebServerTest, PostedFormReachesThePageAndRedirects) {
    // The single quotes keep the shell from taking "&" as its own operator. With -d curl sends a
    // POST of type "application/x-www-form-urlencoded"; without -L it does not follow the
    // redirect, so the 301 itself can be checked.
    HttpAnswer answer = Curl("-d 'name=a+b%2Fc&percent=100%25+%2B%41' " + Url("/decodermanager/form.html"));
    EXPECT_EQ(answer.status, 301);
    EXPECT_NE(answer.headers.find("location: /decodermanager/decoders.html"), std::string::npos)
        << answer.headers;
    std::lock_guard<std::mutex> lock(m_keptMutex);
    // Each field decoded once, whatever it holds.
    EXPECT_EQ(m_posted, "a b/c|100% +A");
    EXPECT_EQ(m_method, kHttpMethodPost);
}

// The home page's link carries the module's title, a listed page's link the page's own title. The
// raw "<&>" must not occur anywhere in the index.
TEST_F(WebServerTest, IndexListsModulesAndListedPagesEscaped) {
    HttpAnswer index = Curl(Url("/index.html"));
    EXPECT_EQ(index.status, 200);
    EXPECT_NE(index.body.find("<a href=\"/decodermanager/index.html\">Decoder Manager</a>"),
              std::string::npos)
        << index.body;
    EXPECT_NE(index.body.find("<a href=\"/decodermanager/decoders.html\">Show Decoders</a>"),
              std::string::npos);
    EXPECT_EQ(index.body.find("form.html"), std::string::npos);  // not listed
    EXPECT_NE(index.body.find("Results &lt;&amp;&gt; &quot;Live&quot;"), std::string::npos);
    EXPECT_EQ(index.body.find("<&>"), std::string::npos);
}

TEST_F(WebServerTest, AResponseThePageCompletesLater) {
    // Curl blocks until the page is completed, so it runs on its own thread. If an assertion ends
    // the test early, the destructor of the future still waits for curl, which gives up after its
    // 20 seconds.
    auto pending = std::async(std::launch::async, [this] { return Curl(Url("/decodermanager/slow.html")); });
    {
        std::unique_lock<std::mutex> lock(m_keptMutex);
        // The predicate covers the case that the page ran, and notified, before this wait began.
        ASSERT_TRUE(m_keptChanged.wait_until(lock, std::chrono::steady_clock::now() + kDeadline,
                                             [this] { return m_kept != nullptr; }));
    }
    // The client still waits; another request is served meanwhile.
    EXPECT_EQ(Curl(Url("/decodermanager/")).body, "<p>home</p>");
    RunOn(kDecoders, [this](ServiceModule& module) {
        std::lock_guard<std::mutex> lock(m_keptMutex);
        m_kept->SetStatus(200);
        m_kept->SetBody("<p>late</p>");
        module.WebServerSendResponse(m_kept);
        // Cleared under the same lock as the sending, so that the response is not touched again
        // after it has been handed over.
        m_kept = nullptr;
    });
    HttpAnswer answer = pending.get();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "<p>late</p>");
}

// The stop takes effect some time after the call, so the test asks until it gets 404; another
// status only means that the registration is still there. After that the index must have lost the
// folder too.
TEST_F(WebServerTest, AStoppedModuleIsNoLongerServed) {
    m_kernel->StartStopModule(kFeed, 0);
    auto deadline = std::chrono::steady_clock::now() + kDeadline;
    for (;;) {
        HttpAnswer answer = Curl(Url("/feed/page.html"));
        if (answer.status == 404)
            break;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    }
    EXPECT_EQ(Curl(Url("/")).body.find("/feed/"), std::string::npos);
}

TEST_F(WebServerTest, PathsThatNameAnotherPlaceReachNoPage) {
    // Plain and percent-encoded forms are both listed, because the check has to work on the
    // decoded path: "%2e%2e" is "..", "%5c" a backslash, "%2f" a slash and "%0d%0a" a line break.
    const struct {
        const char* name;
        const char* path;
    } refused[] = {
        {"encoded dot-dot parts", "/feed/%2e%2e/%2e%2e/etc/passwd"},
        {"dot-dot parts", "/feed/../../etc/passwd"},
        {"a dot part", "/feed/./x.html"},
        {"encoded backslashes", "/feed/..%5c..%5cwin.ini"},
        {"an absolute path after the folder", "/feed//etc/passwd"},
        {"an encoded absolute path", "/feed/%2fetc/passwd"},
        {"a drive name", "/feed/C:/boot.ini"},
        {"a NUL byte", "/feed/x.html%00.png"},
        {"a line break", "/feed/x%0d%0aSet-Cookie:%20a"},
        {"an encoded folder", "/%2e%2e/feed/x.html"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // Without --path-as-is curl would itself resolve "/feed/../../etc/passwd" to "/etc/passwd"
        // before sending, and the server would never see the dots.
        HttpAnswer answer = Curl(std::string("--path-as-is ") + Url(c.path));
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body, "400 Bad Request");
    }
    // Paths that stay where they are still reach the page, a folder's page with its "/".
    EXPECT_EQ(Curl(Url("/feed/a.b/c..d%20e.html")).body, "<p>any page: a.b/c..d e.html</p>");
    EXPECT_EQ(Curl(Url("/feed/results/")).body, "<p>any page: results/</p>");
    std::lock_guard<std::mutex> lock(m_keptMutex);
    // The list is compared whole: the two good paths and nothing else, so none of the refused
    // requests reached the page.
    EXPECT_EQ(m_fallbackPaths, (std::vector<std::string>{"a.b/c..d e.html", "results/"}));
}

// A client that sends its request a little at a time, from a thread of its own.
class SlowClients {
public:
    // Each connection sends the start of a request that stops inside the X-Slow header, so the
    // request stays incomplete. The list of connections is finished before the thread starts and
    // does not change afterwards. EXPECT is used because the ASSERT macros cannot return from a
    // constructor.
    SlowClients(int port, int count) {
        for (int i = 0; i < count; ++i) {
            auto& connection = m_connections.emplace_back(std::make_unique<platform::TcpConnection>());
            EXPECT_FALSE(connection->Connect(platform::kIpv4Loopback, static_cast<WORD>(port), 5000));
            const std::string start = "GET /decodermanager/ HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
            EXPECT_FALSE(connection->SendAll(start.data(), start.size(), 5000));
        }
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            // A byte of a header line that never ends, to each, every 300 ms.
            while (!m_changed.wait_for(lock, std::chrono::milliseconds(300), [this] { return m_stop; }))
                for (auto& connection : m_connections)
                    connection->SendAll("x", 1, 0);
        });
    }
    // The thread uses the connections, the mutex and m_stop, so it is joined before they are
    // destroyed; destroying a std::thread that is still joinable would end the program.
    ~SlowClients() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    // True when the server ended every connection within `timeout`.
    bool WaitUntilAllEnded(std::chrono::milliseconds timeout) {
        // One deadline for all connections together: the time spent on one is missing for the
        // next.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (auto& connection : m_connections) {
            for (;;) {
                char block[256];
                size_t received = 0;
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0)
                    return false;
                std::error_code ec =
                    connection->ReceiveSome(block, sizeof block, received, static_cast<int>(left.count()));
                // A reset counts as an end too: TCP may answer with one when a socket is closed
                // while bytes from the client are still unread. Bytes received before the end are
                // ignored, and another error, such as a timeout, gives false.
                if (ec == platform::SocketErrc::kPeerClosed || ec == std::errc::connection_reset)
                    break;
                if (ec)
                    return false;
            }
        }
        return true;
    }

private:
    std::vector<std::unique_ptr<platform::TcpConnection>> m_connections;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stop = false;  // guarded by m_mutex
    std::thread m_thread;
};

TEST_F(WebServerTest, SlowClientsDelayNoOtherRequest) {
    // These connections and the test's own come from one address, so their number has to stay
    // below the default limit of 32 connections per client.
    SlowClients slow(m_port, 16);
    // Eight times as many slow clients as workers; a normal request is answered at once.
    for (int i = 0; i < 3; ++i) {
        auto started = std::chrono::steady_clock::now();
        HttpAnswer answer = Curl(Url("/decodermanager/"));
        EXPECT_EQ(answer.body, "<p>home</p>");
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    }
    // Two requests on one kept-alive connection, the second sent with the first.
    platform::TcpConnection connection;
    ASSERT_FALSE(connection.Connect(platform::kIpv4Loopback, static_cast<WORD>(m_port), 5000));
    // HTTP/1.1 keeps the connection open after the first answer. The "Connection: close" of the
    // second request makes the server end it, which in turn ends the reading loop below.
    const std::string requests =
        "GET /decodermanager/ HTTP/1.1\r\nHost: a\r\n\r\n"
        "GET /feed/two.html HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";
    ASSERT_FALSE(connection.SendAll(requests.data(), requests.size(), 5000));
    std::string answers;
    for (;;) {
        char block[4096];
        size_t received = 0;
        if (connection.ReceiveSome(block, sizeof block, received, 20000))
            break;
        answers.append(block, received);
    }
    EXPECT_NE(answers.find("<p>home</p>"), std::string::npos) << answers;
    EXPECT_NE(answers.find("<p>any page: two.html</p>"), std::string::npos) << answers;
    // The slow ones are closed once their request time has passed, although they keep sending.
    EXPECT_TRUE(slow.WaitUntilAllEnded(std::chrono::seconds(20)));
}

// The port setting is 0, so binding again would normally give another port; the same number after
// the second call shows that the first listener stayed. The index is the server's own page, so it
// answers without a registered module.
TEST_F(WebServerTest, InitialisingAgainKeepsTheOneListener) {
    CWebServer second;
    second.OnInitialize();
    int port = second.GetPort();
    ASSERT_GT(port, 0);
    second.OnInitialize();
    EXPECT_EQ(second.GetPort(), port);
    EXPECT_EQ(Curl("http://127.0.0.1:" + std::to_string(port) + "/").status, 200);
}

}  // namespace web_server_test
