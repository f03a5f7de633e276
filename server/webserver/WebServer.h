// CWebServer: the web-server module (module type 2, "Web Server") of the timing server. It
// accepts HTTP connections (cpp-httplib) and passes each request for a module's pages to that
// module as kernel messages; the module's page fills the response (kernel/WebServerPage.h).
//
// URLs: "/" and "/index.html" give the index: every registered module with a link to its home
// page and its listed pages. "/<folder>/<page path>" goes to the module that registered
// <folder>; "/<folder>/" alone asks for the module's home page. Anything else is 404.
//
// What a module gets: the page path; the URL's query parameters as attributes (decoded); the
// fields of a posted form ("application/x-www-form-urlencoded") as form fields in their URL-
// encoded form, which CQRVHttpRequest::FormGetValue decodes; the request's header fields in the
// record's third map. The response's web-server values carry the exchange id (value A), the
// method (value B), the module folder (text A), the URL path (text B) and the client's address
// (text C). A response is taken only from the module that the request went to; a module that
// stops, or does not answer within kResponseTimeout, leaves its client with 503 or 504. Header
// fields that a response cannot carry safely (line breaks, NUL bytes) are left out.
//
// Page paths reach a module only in a form that names no other place: a decoded URL path with a
// "." or ".." part, an empty part (an absolute path after the folder), a backslash, a drive name
// or a control character (NUL included) is answered with 400 before any module sees it.
//
// Settings: "Config/Server.ini", section "WebServer": "Port" (default 8080; 0 takes any free
// port, which GetPort tells); "Workers" (requests served at once, default 8); "RequestTimeout"
// (seconds within which a request must arrive whole, default 10); "WriteTimeout" (seconds within
// which a client must take a response, default 10); "MaxConnections" (default 256) and
// "MaxConnectionsPerClient" (from one address, default 32). Slow clients wait without holding a
// worker (see CHttpServer). The server listens on every interface.
//
// Threads: the module's container thread runs the module operations (registrations, responses,
// module changes, creation and destruction); the HTTP server's workers run the HTTP handler,
// which sends the request message (the container's send operations only hand the message to the
// kernel's queue) and waits for the response. The registrations, the waiting exchanges and the
// id counter are guarded by m_mutex. The destructor wakes every waiting handler and stops the
// HTTP server before the module goes away.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/BaseModule.h"
#include "kernel/ModuleInformation.h"
#include "platform/Mutex.h"
#include "server/webserver/HttpServer.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib
class CQRVHttpResponse;

class CWebServer : public CBaseModule {
public:
    static constexpr const char* kSettingsSection = "WebServer";
    static constexpr const char* kPortKey = "Port";
    static constexpr const char* kWorkersKey = "Workers";
    static constexpr const char* kRequestTimeoutKey = "RequestTimeout";
    static constexpr const char* kWriteTimeoutKey = "WriteTimeout";
    static constexpr const char* kMaxConnectionsKey = "MaxConnections";
    static constexpr const char* kMaxConnectionsPerClientKey = "MaxConnectionsPerClient";
    static constexpr DWORD kDefaultPort = 8080;
    // How long an HTTP client waits for a module's response.
    static constexpr std::chrono::seconds kResponseTimeout{30};
    // Largest request body accepted (forms are small).
    static constexpr size_t kMaxRequestBody = 1024 * 1024;

    CWebServer();
    ~CWebServer() override;

    // The creator named by the module information record.
    static CBaseModule* Create();

    // Reads the settings and starts listening (once: a module that listens already goes on as
    // it is). A port that cannot be bound is reported on standard error; the module then runs
    // without HTTP.
    void OnInitialize() override;
    // Forgets the registrations of a module that stops and fails its waiting requests.
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) override;
    // Registrations (code 1) and responses (code 3) of the modules; never answers.
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override;

    // The port the server listens on; 0 while it does not listen. Any thread.
    int GetPort() const { return m_port.load(); }

    // True when a decoded URL path (without its leading "/") names no place but itself; see the
    // class comment.
    static bool IsSafeUrlPath(const std::string& path);

private:
    struct Registration {
        std::string title;
        std::string folder;
        std::string homePage;
        std::vector<std::pair<std::string, std::string>> pages;  // listed pages: path, title
        WORD moduleType = 0;
        DWORD processId = 0;
        DWORD computerAddress = 0;
    };
    // One request on its way: the module it went to, and its response once it is back.
    struct Exchange {
        WORD moduleType = 0;
        DWORD processId = 0;
        DWORD computerAddress = 0;
        // Guarded by the web server's m_mutex (which the analysis cannot name from here).
        bool finished = false;
        std::unique_ptr<CQRVHttpResponse> response;  // null: none came
    };

    void OnRegisterModule(CMessage& message);
    void OnResponse(CMessage& message);
    void StartListening(int port, const CHttpServerSettings& settings);
    void StopListening();
    // cpp-httplib worker threads.
    void HandleHttp(const httplib::Request& request, httplib::Response& response);
    std::string IndexPage();

    std::unique_ptr<CHttpServer> m_http;
    std::atomic<int> m_port{0};

    platform::Mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, Registration> m_registrations GUARDED_BY(m_mutex);     // by folder
    std::map<DWORD, std::shared_ptr<Exchange>> m_exchanges GUARDED_BY(m_mutex);  // by id
    DWORD m_nextId GUARDED_BY(m_mutex) = 1;
    bool m_stopping GUARDED_BY(m_mutex) = false;
};

// The record through which the server registers the module: package 4, type 2, "Web Server".
ModuleInformation WebServerModuleInformation();
