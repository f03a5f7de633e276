#include "console/upload/model/LiveUpload.h"

#include <curl/curl.h>

#include <QtCore/QTimer>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "common/UTF8Text.h"
#include "common/XmlDocument.h"
#include "feed/RDSInputPage.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

struct SPagePriority {
    const char* name;
    int priority;
};
constexpr SPagePriority kPagePriorities[] = {{"current.rds", 5},
                                             {"runinformation.rds", 3},
                                             {"announcements.rds", 2},
                                             {"schedule.rds", 1},
                                             {"index.rds", 1}};

constexpr const char* kCurrentPage = "current.rds";
constexpr const char* kLiveLoginPath = "liveresult/livelogin.jsp";
constexpr const char* kRunLabels[] = {"trackname", "eventname", "runname", "runtype", "runid"};

std::string LogText(const std::string& text) {
    return text.size() > CLiveUpload::kMaxLogText ? text.substr(0, CLiveUpload::kMaxLogText) : text;
}

// The page's text without the zero byte a feed document ends with.
std::string PageText(const CRDSInputPage& page) {
    const std::vector<BYTE>& data = page.GetData();
    std::size_t length = data.size();
    if (length > 0 && data[length - 1] == 0)
        --length;
    return std::string(reinterpret_cast<const char*>(data.data()), length);
}

// The run labels of a page text: each rds_label element read on its own, a later label of a type
// replacing an earlier one. The page is UTF-8; the login form carries the console's code page, as
// every text the console sends the service does.
std::map<std::string, std::string> RunLabels(const std::string& text) {
    std::map<std::string, std::string> labels;
    std::size_t at = 0;
    for (;;) {
        const std::size_t start = text.find("<rds_label", at);
        if (start == std::string::npos)
            break;
        const std::size_t end = text.find("/rds_label>", start);
        if (end == std::string::npos)
            break;
        const std::size_t stop = end + std::strlen("/rds_label>");
        CXmlDocument label;
        if (label.DocumentParse(text.substr(start, stop - start)) && label.ElementFind("rds_label")) {
            const std::string type = label.AttributeGet("type");
            for (const char* wanted : kRunLabels)
                if (type == wanted)
                    labels[type] = UTF8ToText(label.ElementGetText());
        }
        at = end;
    }
    return labels;
}

// Whether a run id label names a run: a number other than -1. The feed shows "-" in the label
// while no run is active (or its values are not known yet); a login for that would open a live
// session for no run and send the placeholders as its names.
bool IsRunId(const std::string& text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end && value != -1;
}

size_t DiscardReply(char*, size_t size, size_t count, void*) {
    return size * count;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CWorkerThread

CWorkerThread::CWorkerThread() = default;

CWorkerThread::~CWorkerThread() {
    // The derived worker stops its thread in its own destructor; this is the last guard.
    if (m_thread.joinable()) {
        m_stopping = true;
        m_running = 0;
        m_thread.join();
    }
}

bool CWorkerThread::StartThread() {
    if (m_thread.joinable()) {
        if (!m_loopEnded.load(std::memory_order_acquire))
            return true;  // one thread per worker
        m_thread.join();
    }
    m_stopping = false;
    m_loopEnded = false;
    m_running = 1;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CWorkerThread::Stop() {
    if (!m_thread.joinable())
        return;
    m_stopping = true;
    Close();
    m_running = 0;
    m_thread.join();
}

void CWorkerThread::Run() {
    if (!Open())
        m_running = 0;
    while (m_running.load(std::memory_order_acquire) != 0 && !m_stopping.load(std::memory_order_acquire)) {
        ThreadMainLoop();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_running = 0;
    m_loopEnded = true;
}

// ---------------------------------------------------------------------------------------------
// CLiveUpload

CLiveUpload::CLiveUpload(CVexolaService service, CVexolaAccount::Key accountKey)
    : m_service(std::move(service)), m_accountKey(accountKey) {
    QRV_TRY {
        m_webClient = std::make_unique<CVexolaWebClient>(this, m_service);
        // The owner's thread collects the reports: the worker's thread only queues them under the
        // report lock, so nothing of Qt is touched from there.
        m_reportTimer = std::make_unique<QTimer>();
        QObject::connect(m_reportTimer.get(), &QTimer::timeout, m_reportTimer.get(),
                         [this] { DeliverReports(); });
        m_reportTimer->start(kReportMilliseconds);
        static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (initialised)
            m_curl = curl_easy_init();
    }
    QRV_CATCH("CLiveUpload::CLiveUpload()")
}

CLiveUpload::~CLiveUpload() {
    Stop();
    if (m_curl != nullptr)
        curl_easy_cleanup(static_cast<CURL*>(m_curl));
}

void CLiveUpload::Attach(CLiveUploadObserver* observer) {
    QRV_TRY {
        if (observer != nullptr &&
            std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
            m_observers.push_back(observer);
    }
    QRV_CATCH("CLiveUpload::Attach()")
}

void CLiveUpload::Post(std::function<void(CLiveUploadObserver&)> report) {
    platform::MutexLock lock(m_reportMutex);
    m_reports.push_back(std::move(report));
}

void CLiveUpload::DeliverReports() {
    std::deque<std::function<void(CLiveUploadObserver&)>> reports;
    {
        platform::MutexLock lock(m_reportMutex);
        reports.swap(m_reports);
    }
    for (const auto& report : reports)
        for (CLiveUploadObserver* observer : m_observers)
            report(*observer);
}

LiveUploadSettings CLiveUpload::SettingsCopy() const {
    platform::MutexLock lock(m_settingsMutex);
    return m_settings;
}

LiveUploadSettings CLiveUpload::GetSettings() const {
    return SettingsCopy();
}

void CLiveUpload::SetSettings(const LiveUploadSettings& settings) {
    QRV_TRY {
        bool restart = !IsRunning();
        {
            platform::MutexLock lock(m_settingsMutex);
            restart = restart || settings.enabled != m_settings.enabled ||
                      settings.password != m_settings.password || settings.username != m_settings.username;
            m_settings = settings;
        }
        if (!restart)
            return;
        Stop();
        if (settings.enabled != 0)
            Start();
        Post([](CLiveUploadObserver& observer) { observer.OnLiveUploadSettingsChanged(); });
    }
    QRV_CATCH("CLiveUpload::SetSettings()")
}

bool CLiveUpload::Start() {
    QRV_TRY {
        return StartThread();
    }
    QRV_CATCH("CLiveUpload::Start()")
}

void CLiveUpload::SaveSetup(CXmlDocument& document) const {
    QRV_TRY {
        const LiveUploadSettings settings = SettingsCopy();
        document.AttributeSet("enabled", settings.enabled);
        document.AttributeSet("username", settings.username);
        document.AttributeSet("password", CVexolaAccount::Protect(settings.password, m_accountKey));
        document.AttributeSet("host", settings.host);
        document.AttributeSet("path", settings.path);
        document.AttributeSet("port", settings.port);
        document.AttributeSet("scheme", settings.scheme);
    }
    QRV_CATCH("CLiveUpload::SaveSetup()")
}

void CLiveUpload::LoadSetup(CXmlDocument& document) {
    QRV_TRY {
        LiveUploadSettings settings;
        settings.enabled = std::atoi(document.AttributeGet("enabled").c_str()) != 0 ? 1 : 0;
        settings.username = document.AttributeGet("username");
        // A password stored in the clear by an older setup reads unchanged.
        settings.password = CVexolaAccount::Unprotect(document.AttributeGet("password"), m_accountKey);
        settings.host = document.AttributeGet("host");
        settings.path = document.AttributeGet("path");
        settings.port = std::atoi(document.AttributeGet("port").c_str());
        settings.scheme = document.AttributeGet("scheme") == "http" ? "http" : "https";
        SetSettings(settings);
    }
    QRV_CATCH("CLiveUpload::LoadSetup()")
}

int CLiveUpload::PagePriority(const std::string& name) {
    for (const SPagePriority& entry : kPagePriorities)
        if (name == entry.name)
            return entry.priority;
    return 0;
}

void CLiveUpload::OnPageUpdated(const CRDSInputPage* page, const std::string& /*text*/) {
    QRV_TRY {
        if (page == nullptr)
            return;
        const std::string& name = page->GetFileName();
        const std::string text = PageText(*page);
        if (name == kCurrentPage && IsRunning())
            RequestUniqueID(text);
        if (const int priority = PagePriority(name); priority > 0)
            PushData(text, name, priority);
    }
    QRV_CATCH("CLiveUpload::OnPageUpdated()")
}

std::string CLiveUpload::BaseAddress(const LiveUploadSettings& settings) const {
    return settings.scheme + "://" + settings.host + ":" + std::to_string(settings.port) + "/";
}

void CLiveUpload::RequestUniqueID(const std::string& pageText) {
    QRV_TRY {
        CXmlDocument document;
        if (!document.DocumentParse(pageText) || !document.ElementFind("rds"))
            return;
        std::map<std::string, std::string> labels = RunLabels(pageText);
        const std::string runId = labels["runid"];
        if (!IsRunId(runId) || runId == m_lastRunId)
            return;
        if (m_loginPending) {
            // Another run began while the last one logs in: its login follows that answer, so the
            // new run's pages never go under the older run's id.
            m_deferredLogin = pageText;
            return;
        }
        const LiveUploadSettings settings = SettingsCopy();
        AddLogInfo("Connecting to " + settings.host, kSeverityConnecting);
        CHttpFormData form;
        form.AddField("username", settings.username);
        form.AddField("password", settings.password);
        for (const char* label : kRunLabels)
            form.AddField(label, labels[label]);
        m_lastRunId = runId;
        {
            platform::MutexLock lock(m_queueMutex);
            m_uploadId.clear();
        }
        m_loginPending = true;
        if (m_webClient->Request(BaseAddress(settings) + kLiveLoginPath, &form, 1) != S_OK) {
            // Nothing went out: the next current.rds of this run tries again.
            m_loginPending = false;
            m_lastRunId.clear();
            AddLogInfo("Error while connecting to " + settings.host, kSeverityError);
        }
    }
    QRV_CATCH("CLiveUpload::RequestUniqueID()")
}

void CLiveUpload::OnDownloadComplete(bool success) {
    try {
        OnUserVerified(success);
    } catch (...) {
        // A notification has nobody to throw to: what went wrong becomes the status line.
        AddLogInfo(ConsumeCurrentException(), kSeverityError);
    }
}

void CLiveUpload::OnUserVerified(bool success) {
    QRV_TRY {
        m_loginPending = false;
        if (!m_deferredLogin.empty() && IsRunning()) {
            // This answer is for a run that has ended: no id from it; the newer run logs in once
            // the transfer has finished its notice.
            std::string next = std::move(m_deferredLogin);
            m_deferredLogin.clear();
            QTimer::singleShot(0, m_reportTimer.get(), [this, next] {
                try {
                    RequestUniqueID(next);
                } catch (...) {
                    AddLogInfo(ConsumeCurrentException(), kSeverityError);
                }
            });
            return;
        }
        m_deferredLogin.clear();
        const std::string uploadId = success ? m_webClient->ReadString("info", "uploadid") : std::string();
        {
            platform::MutexLock lock(m_queueMutex);
            m_uploadId = uploadId;
        }
        const LiveUploadSettings settings = SettingsCopy();
        if (!uploadId.empty()) {
            AddLogInfo("Connected to " + settings.host, kSeveritySuccess);
            Post([](CLiveUploadObserver& observer) { observer.OnLiveUploadConnected(); });
            return;
        }
        AddLogInfo("Error while connecting to " + settings.host, kSeverityError);
        ClearRunning();
        if (!success) {
            // The service was not reached: that is a lost connection, not a refusal; the same run
            // may log in again.
            m_lastRunId.clear();
            Post([](CLiveUploadObserver& observer) { observer.OnLiveUploadConnectionLost(); });
            return;
        }
        AddLogInfo(m_webClient->GetFailure() == VexolaReply::kNotAnOrganisation ? "No organization specified"
                                                                                : "Invalid password",
                   kSeverityError);
    }
    QRV_CATCH("CLiveUpload::OnUserVerified()")
}

void CLiveUpload::AddLogInfo(const std::string& text, int severity) {
    const std::string line = LogText(text);
    Post([line, severity](CLiveUploadObserver& observer) { observer.OnLiveUploadLog(line, severity); });
}

void CLiveUpload::PushData(const std::string& text, const std::string& name, int priority) {
    platform::MutexLock lock(m_queueMutex);
    if (m_pendingPages.find(name) == m_pendingPages.end())
        m_pendingPriorities[name] = priority;
    m_pendingPages[name] = text;
}

std::string CLiveUpload::PopData() {
    platform::MutexLock lock(m_queueMutex);
    return PopLocked();
}

std::string CLiveUpload::PopLocked() {
    auto chosen = m_pendingPriorities.end();
    int chosenPriority = 0;
    for (auto entry = m_pendingPriorities.begin(); entry != m_pendingPriorities.end(); ++entry) {
        if (chosen == m_pendingPriorities.end() || entry->second > chosenPriority) {
            chosen = entry;
            chosenPriority = entry->second;
        }
        ++entry->second;
    }
    if (chosen == m_pendingPriorities.end())
        return std::string();
    const std::string name = chosen->first;
    std::string text = std::move(m_pendingPages[name]);
    m_pendingPages.erase(name);
    m_pendingPriorities.erase(chosen);
    return text.empty() ? std::string() : GetResults(text);
}

std::string CLiveUpload::GetResults(const std::string& text) {
    CXmlDocument document;
    if (!document.DocumentParse(text) || !document.ElementFind("rds"))
        return text;
    document.AttributeSet("uploadid", m_uploadId);
    return document.DocumentGet();
}

std::string CLiveUpload::GetUploadId() const {
    platform::MutexLock lock(m_queueMutex);
    return m_uploadId;
}

void CLiveUpload::ThreadMainLoop() {
    // The thread's loop has no handler above it: whatever goes wrong is logged and ends it.
    try {
        std::string text;
        {
            // Looked at and taken in one hold of the lock: a login that begins in between would
            // otherwise let a page go out without an id.
            platform::MutexLock lock(m_queueMutex);
            if (m_uploadId.empty())
                return;
            text = PopLocked();
        }
        if (text.empty())
            return;
        UploadResults(text);
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(m_postInterval.load());
        while (!IsStopping() && IsRunning() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } catch (...) {
        AddLogInfo(ConsumeCurrentException(), kSeverityError);
        ClearRunning();
    }
}

namespace {

// Ends a post in flight when the worker is stopped.
int AbortWhenStopping(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(user)->load(std::memory_order_acquire) ? 1 : 0;
}

}  // namespace

void CLiveUpload::UploadResults(const std::string& text) {
    QRV_TRY {
        const LiveUploadSettings settings = SettingsCopy();
        // Four times the text's length as the routine's room, and enough for gzip's own frame
        // around a tiny page.
        std::vector<BYTE> compressed(text.size() * 4 + 64);
        DWORD length = static_cast<DWORD>(compressed.size());
        if (CompressBuffer(compressed.data(), &length, reinterpret_cast<const BYTE*>(text.data()),
                           static_cast<DWORD>(text.size())) != 0) {
            AddLogInfo("A page could not be compressed and was not sent", kSeverityError);
            return;
        }
        CURL* curl = static_cast<CURL*>(m_curl);
        if (curl == nullptr) {
            AddLogInfo("The network library could not be started", kSeverityError);
            ClearRunning();
            return;
        }
        curl_easy_reset(curl);
        const std::string url = BaseAddress(settings) + settings.path;
        char error[CURL_ERROR_SIZE] = {0};
        curl_slist* headers = nullptr;
        headers = curl_slist_append(headers, "Content-Type: application\\gzip");
        headers = curl_slist_append(headers, "Accept: text/*");
        headers = curl_slist_append(headers, "Accept-Language: en-us");
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_USERAGENT, kAgent);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, compressed.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardReply);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &AbortWhenStopping);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&StoppingFlag()));
        const CURLcode result = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_slist_free_all(headers);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
        if (result != CURLE_OK) {
            if (IsStopping())
                return;
            Post([](CLiveUploadObserver& observer) { observer.OnLiveUploadConnectionLost(); });
            AddLogInfo(error[0] != 0 ? std::string(error) : std::string(curl_easy_strerror(result)),
                       kSeverityError);
            ClearRunning();
            return;
        }
        if (status >= 200 && status <= 299) {
            AddLogInfo("Data succesfully transfered to " + settings.host +
                           ". status code: " + std::to_string(status),
                       kSeveritySuccess);
        } else {
            AddLogInfo("There was an error while transferring data to " + settings.host + ". Error code " +
                           std::to_string(status),
                       kSeverityError);
            ClearRunning();
        }
        const std::uint32_t sent = m_bytesSent.fetch_add(length + kHeaderBytes) + length + kHeaderBytes;
        Post([sent](CLiveUploadObserver& observer) { observer.OnLiveUploadDataTransferred(sent); });
    }
    QRV_CATCH("CLiveUpload::UploadResults()")
}
