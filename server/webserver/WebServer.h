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
// Settings: "Config/Server.ini", section "WebServer", key "Port" (default 8080; 0 takes any free
// port, which GetPort tells). The server listens on every interface.
//
// Threads: the module's container thread runs the module operations (registrations, responses,
// module changes, creation and destruction); cpp-httplib's worker threads run the HTTP handler,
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
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kernel/BaseModule.h"
#include "kernel/ModuleInformation.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib
class CQRVHttpResponse;

class CWebServer : public CBaseModule {
public:
    static constexpr const char* kSettingsSection = "WebServer";
    static constexpr const char* kPortKey = "Port";
    static constexpr DWORD kDefaultPort = 8080;
    // How long an HTTP client waits for a module's response.
    static constexpr std::chrono::seconds kResponseTimeout{30};
    // Largest request body accepted (forms are small).
    static constexpr size_t kMaxRequestBody = 1024 * 1024;

    CWebServer();
    ~CWebServer() override;

    // The creator named by the module information record.
    static CBaseModule* Create();

    // Reads the port setting and starts listening. A port that cannot be bound is reported on
    // standard error; the module then runs without HTTP.
    void OnInitialize() override;
    // Forgets the registrations of a module that stops and fails its waiting requests.
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) override;
    // Registrations (code 1) and responses (code 3) of the modules; never answers.
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override;

    // The port the server listens on; 0 while it does not listen. Any thread.
    int GetPort() const { return m_port.load(); }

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
        bool finished = false;                       // guarded by m_mutex
        std::unique_ptr<CQRVHttpResponse> response;  // guarded by m_mutex; null: none came
    };

    void OnRegisterModule(CMessage& message);
    void OnResponse(CMessage& message);
    void StartListening(int port);
    void StopListening();
    // cpp-httplib worker threads.
    void HandleHttp(const httplib::Request& request, httplib::Response& response);
    std::string IndexPage();

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_listenThread;
    std::atomic<int> m_port{0};

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, Registration> m_registrations;     // guarded by m_mutex; by folder
    std::map<DWORD, std::shared_ptr<Exchange>> m_exchanges;  // guarded by m_mutex; by id
    DWORD m_nextId = 1;                                      // guarded by m_mutex
    bool m_stopping = false;                                 // guarded by m_mutex
    bool m_listenEnded = false;                              // guarded by m_mutex
};

// The record through which the server registers the module: package 4, type 2, "Web Server".
ModuleInformation WebServerModuleInformation();
