/*
 * Turns HTTP requests into kernel messages for the modules that registered a URL folder, and turns
 * their replies back into HTTP responses. HandleHttp runs on a worker of CHttpServer: it stores an
 * exchange under a fresh id, sends the request message and sleeps on m_changed. ProcessMessage
 * brings in registrations and replies; a reply, the end of the module or StopListening wakes the
 * sleeper. m_mutex guards the registrations, the exchanges and m_stopping, which these paths
 * share. A module has to register its folder before its pages can be reached.
 */
#include "server/webserver/WebServer.h"
#include "platform/BuildVersion.h"

#include <httplib.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <type_traits>

#include "common/IniFile.h"
#include "common/Package.h"
#include "common/ProgramContext.h"
#include "kernel/ErrorReporter.h"
#include "kernel/KernelMessageId.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "kernel/ServerWarnings.h"
#include "kernel/WebServerPage.h"

namespace {

// Used for the index page and for module responses that name no type. IndexPage repeats the
// charset in its meta tag, so the two must be changed together.
constexpr const char* kDefaultContentType = "text/html; charset=windows-1252";
constexpr const char* kNotFoundText = "404 Page not Found";

// A URL path from its parts, each percent-encoded, so that a module's folder or page path can
// stand in a link whatever it holds.
std::string UrlPath(const std::vector<std::string>& parts) {
    // Each part is split at its slashes and the pieces are encoded one by one, because the encoder
    // would turn a slash into %2F and join two path levels. {"docs", "a b/c.html"} becomes
    // "/docs/a%20b/c.html". An empty part still adds its slash, so an empty home page gives
    // "/docs/", which HandleHttp resolves to the home page again.
    std::string url;
    for (const std::string& part : parts) {
        url += '/';
        size_t start = 0;
        for (;;) {
            size_t slash = part.find('/', start);
            // In the last piece slash is npos, so the length is huge and substr cuts it at the end
            // of the part.
            url += httplib::detail::encode_query_param(part.substr(start, slash - start));
            if (slash == std::string::npos)
                break;
            url += '/';
            start = slash + 1;
        }
    }
    return url;
}

// A header field goes into the HTTP response only when it cannot break the response's framing.
bool IsSafeHeader(const std::string& name, const std::string& value) {
    // The explicit lengths 6 and 3 keep the NUL inside the search sets; built from the bare
    // literal, the string would end at the NUL and lose what follows it, here the blank and the
    // tab. A line break in a name or value would start a new header line of its own.
    if (name.empty() || name.find_first_of(std::string(":\r\n\0 \t", 6)) != std::string::npos)
        return false;
    return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool IsFormBody(const httplib::Request& request) {
    std::string type = request.get_header_value("Content-Type");
    // rfind with position 0 can match only at the start, so it is a prefix test: a type followed
    // by "; charset=UTF-8" still counts. A request without the header gives an empty string and is
    // no form.
    return type.rfind("application/x-www-form-urlencoded", 0) == 0;
}

}  // namespace

CBaseModule* CWebServer::Create() {
    return new CWebServer;
}

ModuleInformation WebServerModuleInformation() {
    return MakeModuleInformation(4, kWebServerModuleType, "Web Server", kBuildVersion, kBuildProductVersion,
                                 0, &CWebServer::Create);
}

CWebServer::CWebServer() = default;

// An exception that leaves a destructor ends the program, so the stop runs inside the outermost
// handler, which reports the failure instead.
CWebServer::~CWebServer() {
    QRVRunOutermost(
        "CWebServer::~CWebServer()", [this] { StopListening(); }, ReportTo("Web server not stopped cleanly"));
}

void CWebServer::OnInitialize() {
    QRV_TRY {
        CIniFile settings(CProgramContext::GetProgramFolderText() + "Config/Server.ini");
        settings.Load();
        DWORD port = kDefaultPort;
        settings.Read(kSettingsSection, kPortKey, port, kDefaultPort);
        if (port > 65535) {
            // The range is checked before StartListening receives the port, as that casts it to
            // WORD: 70000 would silently become 4464, and 65536 would become 0, which asks for any
            // free port.
            ReportProblem("Web server: port setting " + std::to_string(static_cast<int>(port)) +
                          " is no port; " + std::to_string(kDefaultPort) + " is used.");
            port = kDefaultPort;
        }
        CHttpServerSettings http;
        http.maxRequestBody = kMaxRequestBody;
        // Counts and seconds; 0 (or no number) keeps the default.
        auto read = [&settings](const char* key, auto& value, auto unit) {
            // The unit gives the number its meaning: a count is multiplied by 1, a timeout by 1000
            // ms, so 5 becomes 5000 ms. Numbers above 1000000 are ignored like 0, and the default
            // of CHttpServerSettings stays. value is a reference, hence remove_reference_t to name
            // the type to convert to.
            DWORD number = 0;
            settings.Read(kSettingsSection, key, number, 0);
            if (number != 0 && number <= 1000000)
                value = std::remove_reference_t<decltype(value)>(unit * number);
        };
        read(kWorkersKey, http.workers, size_t{1});
        read(kMaxConnectionsKey, http.maxConnections, size_t{1});
        read(kMaxConnectionsPerClientKey, http.maxConnectionsPerClient, size_t{1});
        read(kRequestTimeoutKey, http.requestTimeout, std::chrono::milliseconds(1000));
        read(kWriteTimeoutKey, http.writeTimeout, std::chrono::milliseconds(1000));
        StartListening(static_cast<int>(port), http);
    }
    QRV_CATCH("CWebServer::OnInitialize()")
}

// m_http is set only after a successful Start, so a failed attempt leaves it null and a later call
// may try again. m_port takes the port from the server, not from the argument, because the two
// differ when port 0 let the system choose.
void CWebServer::StartListening(int port, const CHttpServerSettings& settings) {
    QRV_TRY {
        if (m_http)
            return;  // one listener per module, whatever asks again
        auto http = std::make_unique<CHttpServer>(
            settings, [this](const httplib::Request& request, httplib::Response& response) {
                // The handler captures this and runs on the server's workers, so the module must
                // stay alive until StopListening has ended them.
                HandleHttp(request, response);
            });
        if (std::error_code ec = http->Start(static_cast<WORD>(port))) {
            ReportProblem("Web server: cannot listen on port " + std::to_string(port) + " (" + ec.message() +
                          ").");
            ReportServerWarning(ListenFailureWarning("lgLabel_Service_Web_Server", port, ec.message(),
                                                     {kPortKey, kSettingsSection, "Server.ini"}));
            return;
        }
        m_port.store(http->GetPort());
        m_http = std::move(http);
    }
    QRV_CATCH("CWebServer::StartListening()")
}

void CWebServer::StopListening() {
    {
        // The flag is set under the mutex, so a handler cannot test it, miss the notification and
        // then sleep until its timeout. The lock is released before m_http->Stop(), because a
        // woken handler needs the mutex to leave its wait; holding it while Stop waits for the
        // workers would block both sides.
        platform::MutexLock lock(m_mutex);
        m_stopping = true;
    }
    // Handlers waiting for a response give up now, so the server's workers can end.
    m_changed.notify_all();
    if (m_http)
        m_http->Stop();
    m_http.reset();
    m_port.store(0);
}

// Checks the path without its leading slash, part by part. "docs/" passes as its empty part is the
// last one; "docs//x", "docs/../x" and "docs/C:x" are refused. HandleHttp passes httplib's path,
// which is already percent-decoded, so "%2e%2e" arrives here as "..".
bool CWebServer::IsSafeUrlPath(const std::string& path) {
    if (path.empty())
        return true;
    // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative, fall
    // below 0x20 and refuse every path with accented letters.
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F || c == '\\')
            return false;
    // A drive name ("C:") in any part would make it an absolute path on some systems.
    size_t start = 0;
    for (;;) {
        size_t slash = path.find('/', start);
        bool last = slash == std::string::npos;
        std::string part = path.substr(start, last ? std::string::npos : slash - start);
        // An empty part other than the last (a trailing "/" names a folder's page) would make the
        // rest an absolute path.
        if ((part.empty() && !last) || part == "." || part == "..")
            return false;
        if (part.size() >= 2 && part[1] == ':' && std::isalpha(static_cast<unsigned char>(part[0])))
            return false;
        if (last)
            return true;
        start = slash + 1;
    }
}

// Acts only when a module has ended. Its folders disappear, so new requests for them get 404, and
// its open exchanges are marked finished without a response, which HandleHttp answers with 503 at
// once instead of waiting for the timeout. A response that had already arrived stays in its
// exchange and is still delivered. Type, process and computer must all match, so another instance
// of the same module type is untouched.
void CWebServer::OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) {
    QRV_TRY {
        if (running != 0)
            return;
        platform::MutexLock lock(m_mutex);
        std::erase_if(m_registrations, [&](const auto& entry) {
            const Registration& r = entry.second;
            return r.moduleType == moduleType && r.processId == processId &&
                   r.computerAddress == computerAddress;
        });
        for (auto& [id, exchange] : m_exchanges) {
            if (exchange->moduleType == moduleType && exchange->processId == processId &&
                exchange->computerAddress == computerAddress)
                exchange->finished = true;
        }
        m_changed.notify_all();
    }
    QRV_CATCH("CWebServer::OnModifyModule()")
}

// Neither message gets a direct reply, so the result is null in every case; a module's answer
// reaches the HTTP client through the exchange instead. Other codes are ignored.
std::unique_ptr<CMessage> CWebServer::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case WebServerMessage::RegisterModule:
                OnRegisterModule(message);
                break;
            case WebServerMessage::Response:
                OnResponse(message);
                break;
            default:
                break;
        }
        return nullptr;
    }
    QRV_CATCH("CWebServer::ProcessMessage()")
}

// Reads title, folder, home page and page count, then that many path and title pairs, in the order
// the sender must write them. The sender's identity comes from the message, not from its contents,
// and is what OnResponse later compares with. A second registration of the same folder replaces
// the first, pages included. A folder with a slash is dropped, since HandleHttp looks up only the
// text before the first slash.
void CWebServer::OnRegisterModule(CMessage& message) {
    QRV_TRY {
        Registration registration;
        int count = 0;
        message >> registration.title >> registration.folder >> registration.homePage >> count;
        // Pairs are read one by one: a count larger than the message fails at the first missing
        // byte, before anything is allocated for it.
        for (int i = 0; i < count; ++i) {
            std::string path;
            std::string title;
            message >> path >> title;
            registration.pages.emplace_back(std::move(path), std::move(title));
        }
        // The folder is the first part of the module's URLs.
        if (registration.folder.empty() || registration.folder.find('/') != std::string::npos)
            return;
        registration.moduleType = message.GetSourceType();
        registration.processId = message.GetSourceProcess();
        registration.computerAddress = message.GetSourceComputer();
        platform::MutexLock lock(m_mutex);
        m_registrations[registration.folder] = std::move(registration);
    }
    QRV_CATCH("CWebServer::OnRegisterModule()")
}

// Runs apart from the worker that waits in HandleHttp; the id at the start of the message links
// the two. The response is decoded before the mutex is taken, so a large body does not hold up
// other requests. A second answer to the same id finds finished set and is dropped.
void CWebServer::OnResponse(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        auto response = std::make_unique<CQRVHttpResponse>(id);
        response->MessageToResponse(message);
        platform::MutexLock lock(m_mutex);
        auto it = m_exchanges.find(id);
        if (it == m_exchanges.end())
            return;  // late, after its client gave up
        Exchange& exchange = *it->second;
        // Only the module that the request went to answers it.
        if (exchange.finished || exchange.moduleType != message.GetSourceType() ||
            exchange.processId != message.GetSourceProcess() ||
            exchange.computerAddress != message.GetSourceComputer())
            return;
        exchange.response = std::move(response);
        exchange.finished = true;
        m_changed.notify_all();
    }
    QRV_CATCH("CWebServer::OnResponse()")
}

// Holds its worker until the module answers or kResponseTimeout has passed, so the number of
// workers limits how many module requests are open at once; with the default of 8, a ninth waits
// in the server's queue.
void CWebServer::HandleHttp(const httplib::Request& httpRequest, httplib::Response& httpResponse) {
    // A failure here ends this request only, with status 500.
    bool handled = QRVRunOutermost(
        "CWebServer::HandleHttp()",
        [&] {
            const std::string& url = httpRequest.path;
            if (url.empty() || url[0] != '/' || !IsSafeUrlPath(url.substr(1))) {
                httpResponse.status = 400;
                httpResponse.set_content("400 Bad Request", "text/plain");
                return;
            }
            if (url == "/" || url == "/index.html") {
                httpResponse.status = 200;
                httpResponse.set_content(IndexPage(), kDefaultContentType);
                return;
            }
            // "/docs/a/b.html" gives folder "docs" and page "a/b.html". Both "/docs" and "/docs/"
            // leave the page empty, which selects the registration's home page below.
            std::string rest = url.substr(1);
            size_t slash = rest.find('/');
            std::string folder = rest.substr(0, slash);
            std::string pagePath = slash == std::string::npos ? std::string() : rest.substr(slash + 1);

            auto exchange = std::make_shared<Exchange>();
            DWORD id = 0;
            {
                platform::MutexLock lock(m_mutex);
                auto it = m_registrations.find(folder);
                if (m_stopping || it == m_registrations.end()) {
                    httpResponse.status = m_stopping ? 503 : 404;
                    httpResponse.set_content(m_stopping ? "503 Service Unavailable" : kNotFoundText,
                                             "text/plain");
                    return;
                }
                // The reference is valid only under the lock, as OnModifyModule may erase the
                // entry at any time afterwards. What is needed later is therefore copied into
                // pagePath and the exchange.
                const Registration& registration = it->second;
                if (pagePath.empty())
                    pagePath = registration.homePage;
                exchange->moduleType = registration.moduleType;
                exchange->processId = registration.processId;
                exchange->computerAddress = registration.computerAddress;
                // Zero is never used as an id, and after the counter wraps an id still held by a
                // waiting exchange is skipped, so a response cannot reach the wrong client.
                do {
                    id = m_nextId++;
                } while (id == 0 || m_exchanges.count(id) != 0);
                // Stored before the message is sent, otherwise a quick answer would find no
                // exchange in OnResponse and be lost. The map and this handler share ownership of
                // it.
                m_exchanges[id] = exchange;
            }

            CQRVHttpRequest request(id);
            request.SetMethod(httpRequest.method == "POST" ? kHttpMethodPost : kHttpMethodGet);
            request.SetPath(pagePath);
            // The query is taken from target, since path no longer contains it. "/docs/a?x=1&y=2"
            // sets the attributes x and y; fields of a form body are kept apart from them below.
            if (size_t query = httpRequest.target.find('?'); query != std::string::npos) {
                httplib::Params attributes;
                httplib::detail::parse_query_text(httpRequest.target.substr(query + 1), attributes);
                for (const auto& [name, value] : attributes)
                    request.AttributeSetValue(name, value);
            }
            if (httpRequest.method == "POST" && IsFormBody(httpRequest)) {
                // The library decodes the fields; the record carries them encoded, as pages
                // decode them with FormGetValue.
                httplib::Params fields;
                httplib::detail::parse_query_text(httpRequest.body, fields);
                // A field sent as "b+c" is decoded to "b c" and stored as "b%20c", so pages see
                // one form of encoding whichever the browser used.
                for (const auto& [name, value] : fields)
                    request.FormSetValue(name, httplib::detail::encode_query_param(value));
            }
            for (const auto& [name, value] : httpRequest.headers)
                request.HeaderSetValue(name, value);

            // Carries the same id as the request and the values that only the server knows, such
            // as the client's address. Both records go into one message, the request first, and
            // the receiver has to read them in that order.
            CQRVHttpResponse prepared(id);
            prepared.SetServerValues(static_cast<int>(id), request.GetMethod(), folder, url,
                                     httpRequest.remote_addr, std::string());
            auto message = std::make_unique<CMessage>(WebServerMessage::Request, exchange->moduleType,
                                                      exchange->processId, exchange->computerAddress);
            request.RequestToMessage(*message);
            prepared.ResponseToMessage(*message);
            Send(std::move(message));

            std::unique_ptr<CQRVHttpResponse> answer;
            bool stopped = false;
            {
                platform::MutexLock lock(m_mutex);
                // The deadline is fixed once, before the loop. m_changed is shared by all
                // exchanges, so answers to other requests wake this handler too, and a timeout
                // restarted on each wake-up might never run out.
                const auto deadline = std::chrono::steady_clock::now() + kResponseTimeout;
                while (!exchange->finished && !m_stopping) {
                    if (m_changed.wait_until(lock.Native(), deadline) == std::cv_status::timeout)
                        break;
                }
                // The outcome is read again under the lock, even after a timeout, so an answer
                // that arrived at the last moment is still used. Erasing the id makes OnResponse
                // drop anything later.
                answer = std::move(exchange->response);
                stopped = exchange->finished || m_stopping;
                m_exchanges.erase(id);
            }
            // No answer has two causes: the module or the server ended (503), or the time ran out
            // with both still running (504).
            if (!answer) {
                httpResponse.status = stopped ? 503 : 504;
                httpResponse.set_content(stopped ? "503 Service Unavailable" : "504 Gateway Timeout",
                                         "text/plain");
                return;
            }

            int status = answer->GetStatus();
            // A status the module left at 0 means 200. Values outside 100 to 599, such as 99 or
            // 700, become 500, and 404 passes unchanged.
            httpResponse.status = status == 0 ? 200 : (status < 100 || status > 599 ? 500 : status);
            std::string contentType = kDefaultContentType;
            for (const auto& [name, value] : answer->GetHeaderFields()) {
                if (!IsSafeHeader(name, value))
                    continue;
                // Header names ignore case, so "content-type" must match as well. The type is held
                // back for set_content, which writes that header itself. An unfit field is left
                // out and the rest of the response still goes out.
                if (strcasecmp(name.c_str(), "Content-Type") == 0)
                    contentType = value;
                else
                    httpResponse.set_header(name, value);
            }
            const std::vector<BYTE>& body = answer->GetBody();
            // Built from iterators, so zero bytes in images and other binary bodies are kept.
            httpResponse.set_content(std::string(body.begin(), body.end()), contentType);
        },
        ReportTo("Web request failed"));
    // Replaces whatever status and content the failed handler had already set.
    if (!handled) {
        httpResponse.status = 500;
        httpResponse.set_content("500 Internal Server Error", "text/plain");
    }
}

// Lists each registered folder with a link to its home page and, nested below, its pages; an empty
// title falls back to the folder or the path. It takes m_mutex itself, so HandleHttp calls it
// before its own lock. The lock is held for the whole loop because the entries are read by
// reference.
std::string CWebServer::IndexPage() {
    QRV_TRY {
        CPackage* package = CPackage::GetProgramPackage();
        std::string title = package != nullptr && !package->GetProductName().empty()
                                ? package->GetProductName()
                                : std::string("Tarvex");
        std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"windows-1252\"><title>" +
                           HtmlEscape(title) + "</title></head>\n<body><h1>" + HtmlEscape(title) +
                           "</h1>\n<ul>\n";
        platform::MutexLock lock(m_mutex);
        for (const auto& [folder, registration] : m_registrations) {
            // Two encodings in this order: UrlPath makes the address valid, then HtmlEscape makes
            // it fit inside the quoted attribute.
            html += "<li><a href=\"" + HtmlEscape(UrlPath({folder, registration.homePage})) + "\">" +
                    HtmlEscape(registration.title.empty() ? folder : registration.title) + "</a>";
            if (!registration.pages.empty()) {
                html += "\n<ul>\n";
                for (const auto& [path, pageTitle] : registration.pages)
                    html += "<li><a href=\"" + HtmlEscape(UrlPath({folder, path})) + "\">" +
                            HtmlEscape(pageTitle.empty() ? path : pageTitle) + "</a></li>\n";
                html += "</ul>\n";
            }
            html += "</li>\n";
        }
        html += "</ul>\n</body></html>\n";
        return html;
    }
    QRV_CATCH("CWebServer::IndexPage()")
}
