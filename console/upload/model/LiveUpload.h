// The live upload worker: while a race runs, the pages of the result feed that the console's feed
// client completes are posted to the online service's live-result address.
//
//     CLiveUpload worker;
//     worker.Attach(&window);                  // its reports arrive on this thread, queued
//     worker.SetSettings(settings);            // starts the thread when enabled
//     every created or changed feed page:  worker.OnPageUpdated(page, "");
//
// A page named "current.rds" with a run id not seen before logs in for that run (the live login,
// through the worker's own web client on this thread's event loop); the reply's "uploadid" marks
// every page posted afterwards. A run id is a number: the feed's "-" while no run is active names
// none, so nothing logs in and nothing goes out before a run is active; an active run logs in with
// its first current page, before its green flag too. Only the pages of the priority table
// are queued, each with its newest text; the thread takes the most urgent one (a queued page's priority grows
// by one every time the queue is walked, so the low ones come in the end), sets "uploadid" on its root
// element, compresses it with gzip and posts it, at most one post per second.
//
// An upload id comes only from a login that succeeded and is emptied when a login fails or a new
// one starts, so no page goes under an old run's id. The login and the posts go to the scheme and
// port of the address the service named (http only when it said http). The thread ends by itself
// on a refused login, an HTTP error status or a network error; it catches everything, logs it and
// stops. Passwords are never logged.
//
// Threads: the owner's thread (with a Qt event loop) calls every public operation and receives the
// login's reply and every report (collected from the report queue every kReportMilliseconds); the
// worker's thread posts and touches nothing of Qt. The page queue and the upload id are shared
// under one mutex, the reports under another; the running flag and the bytes sent are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/upload/model/HttpTransfer.h"
#include "console/upload/model/VexolaAccount.h"
#include "console/upload/model/VexolaWebClient.h"
#include "platform/Mutex.h"
#include "platform/ThreadAnnotations.h"

class CRDSInputPage;
class CRDSSite;
class CXmlDocument;
class QTimer;

// A thread that runs ThreadMainLoop until it is stopped or clears its running flag itself.
class CWorkerThread {
public:
    CWorkerThread();
    virtual ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    virtual bool Start() = 0;
    virtual bool Open() { return true; }
    virtual void Close() {}
    virtual void SaveSetup(CXmlDocument& /*document*/) const {}
    virtual void LoadSetup(CXmlDocument& /*document*/) {}

    // Ends the loop and waits for the thread, also when it had ended by itself.
    void Stop();
    bool IsRunning() const { return m_running.load(std::memory_order_acquire) != 0; }

protected:
    virtual void ThreadMainLoop() = 0;
    // Starts the thread unless one runs; true when one runs afterwards.
    bool StartThread();
    // The loop ends after its present round.
    void ClearRunning() { m_running.store(0, std::memory_order_release); }
    bool IsStopping() const { return m_stopping.load(std::memory_order_acquire); }
    const std::atomic<bool>& StoppingFlag() const { return m_stopping; }

private:
    void Run();

    std::atomic<int> m_running{0};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_loopEnded{true};
    std::thread m_thread;
};

struct LiveUploadSettings {
    static constexpr const char* kDefaultHost = "live.vexola.example";
    static constexpr const char* kDefaultPath = "servlet/liveupload";

    int enabled = 0;
    std::string username;
    std::string password;
    std::string host = kDefaultHost;
    std::string path = kDefaultPath;
    int port = 443;
    // "https" unless the service's address said "http".
    std::string scheme = "https";
};

// The worker's reports, each delivered later on the owner's thread.
class CLiveUploadObserver {
public:
    virtual void OnLiveUploadSettingsChanged() {}
    // The live login gave an upload id.
    virtual void OnLiveUploadConnected() {}
    // A post (or the login) did not reach the service.
    virtual void OnLiveUploadConnectionLost() {}
    virtual void OnLiveUploadLog(const std::string& /*text*/, int /*severity*/) {}
    // A post ended with an HTTP status; the bytes sent so far.
    virtual void OnLiveUploadDataTransferred(std::uint32_t /*bytesSent*/) {}

protected:
    virtual ~CLiveUploadObserver() = default;
};

class CLiveUpload : public CWorkerThread, public CDownloadObserver {
public:
    static constexpr int kSeverityError = 1;
    static constexpr int kSeverityConnecting = 3;
    static constexpr int kSeveritySuccess = 4;
    static constexpr std::size_t kMaxLogText = 511;
    // Header bytes counted with every post beside the compressed page.
    static constexpr std::uint32_t kHeaderBytes = 99;
    static constexpr const char* kAgent = "Tarvex/ 3.0";
    // How often the owner's thread collects the worker's reports.
    static constexpr int kReportMilliseconds = 20;

    explicit CLiveUpload(CVexolaService service = CVexolaService(),
                         CVexolaAccount::Key accountKey = CVexolaAccount::BuiltInKey());
    ~CLiveUpload() override;

    void Initialize(CRDSSite* site) { m_site = site; }
    CRDSSite* GetSite() const { return m_site; }
    // Lent; outlives the worker. Each observer once.
    void Attach(CLiveUploadObserver* observer);

    LiveUploadSettings GetSettings() const;
    // Restarts the thread when enabled, user name or password changed or it is not running (a new
    // host, path or port is used by the next login and post without a restart).
    void SetSettings(const LiveUploadSettings& settings);

    bool Start() override;
    // Attributes "enabled", "username", "password" (protected), "host", "path", "port", "scheme".
    void SaveSetup(CXmlDocument& document) const override;
    void LoadSetup(CXmlDocument& document) override;

    // A feed page was created or changed (the owner's thread); `text` is unused.
    void OnPageUpdated(const CRDSInputPage* page, const std::string& text);
    void AddLogInfo(const std::string& text, int severity);

    // The queue: the newest text per page name, with its aged priority.
    void PushData(const std::string& text, const std::string& name, int priority);
    // The most urgent page's text with "uploadid" set on its root; "" when nothing is queued.
    std::string PopData();
    // The priority of a page name that is uploaded; 0 for any other.
    static int PagePriority(const std::string& name);

    std::string GetUploadId() const;
    const std::string& GetLastRunId() const { return m_lastRunId; }
    bool IsLoginPending() const { return m_loginPending; }
    std::uint32_t GetBytesSent() const { return m_bytesSent.load(std::memory_order_acquire); }
    // The least time between two posts (1000 ms).
    void SetPostInterval(int milliseconds) { m_postInterval = milliseconds; }

    // The live login's transfer.
    void StatusChange(int /*status*/) override {}
    void UpdateProgress(unsigned /*progress*/, unsigned /*progressMax*/) override {}
    void OnDownloadComplete(bool success) override;
    void OnDownloadBegin() override {}

protected:
    void ThreadMainLoop() override;
    void RequestUniqueID(const std::string& pageText);
    void OnUserVerified(bool success);
    std::string GetResults(const std::string& text) REQUIRES(m_queueMutex);
    std::string PopLocked() REQUIRES(m_queueMutex);
    void UploadResults(const std::string& text);

private:
    // Runs `report` for every observer later on the owner's thread.
    void Post(std::function<void(CLiveUploadObserver&)> report);
    void DeliverReports();
    LiveUploadSettings SettingsCopy() const;
    std::string BaseAddress(const LiveUploadSettings& settings) const;

    mutable platform::Mutex m_settingsMutex;
    LiveUploadSettings m_settings GUARDED_BY(m_settingsMutex);
    CVexolaService m_service;
    CVexolaAccount::Key m_accountKey;
    std::unique_ptr<CVexolaWebClient> m_webClient;
    CRDSSite* m_site = nullptr;
    mutable platform::Mutex m_queueMutex;
    std::string m_uploadId GUARDED_BY(m_queueMutex);
    std::map<std::string, std::string> m_pendingPages GUARDED_BY(m_queueMutex);
    std::map<std::string, int> m_pendingPriorities GUARDED_BY(m_queueMutex);
    std::string m_lastRunId;
    bool m_loginPending = false;
    // The current page of a newer run that came while a login was pending.
    std::string m_deferredLogin;
    std::atomic<std::uint32_t> m_bytesSent{0};
    std::atomic<int> m_postInterval{1000};
    std::vector<CLiveUploadObserver*> m_observers;
    platform::Mutex m_reportMutex;
    std::deque<std::function<void(CLiveUploadObserver&)>> m_reports GUARDED_BY(m_reportMutex);
    // Delivers the reports on the owner's thread; those still queued go with the worker.
    std::unique_ptr<QTimer> m_reportTimer;
    void* m_curl = nullptr;  // the thread's blocking handle
};
