// What the live upload window decides, without a display: it reads the result feed of the feed
// plug-in on this computer (a TCP feed client), keeps the mirror of every site it hears, follows
// the first site named "Vexola", asks the service whether it offers live upload and at which
// address, and while the operator has switched the upload on, runs one worker (CLiveUpload) that
// gets every page of that site at start and then each new or changed one.
//
// While the upload is switched on and nothing is sent, the status line says why: the service named
// no address, no account is set, no feed came from the feed host, or the feed's sites have none
// of that name (it names the sites it has). A service that cannot be reached, or offers no live
// upload, is told as well, since the switch stays off then.
//
// A worker that lost its connection is replaced after the reconnect delay (30 s after the last
// loss); switching the upload off stops it and cancels a pending reconnect. A feed that ends is
// shown in the status line; a feed client that is not connected (the feed ended, or could not be
// reached) tries again once per reconnect delay.
//
// The service's address for live upload ("url" of the reply) gives scheme, host and port: http
// only when it says "http://", the scheme's own port unless it names one.
//
// Ownership: the view is lent and outlives the control. Threads: the user-interface thread (with
// its event loop); the feed client's receive thread only queues packets (looked at every
// kFeedMilliseconds) and the worker's thread only queues its reports.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/upload/model/HttpTransfer.h"
#include "console/upload/model/LiveUpload.h"
#include "console/upload/model/VexolaAccount.h"
#include "console/upload/model/VexolaWebClient.h"
#include "feed/RDSReceiver.h"

// What the window shows of the control.
class CLiveUploadView {
public:
    virtual void EnableUploadCheck(bool enable) = 0;
    virtual void ShowStatus(const std::string& text) = 0;
    virtual void ShowRate(const std::string& text) = 0;

protected:
    virtual ~CLiveUploadView() = default;
};

// Where the live pages go, as the service's "url" reply names it.
struct LiveUploadAddress {
    std::string scheme;
    std::string host;
    int port = 0;

    // "" when the text holds no host; a scheme other than http and https is refused.
    static std::optional<LiveUploadAddress> Parse(const std::string& url);
};

struct LiveUploadControlSettings {
    static constexpr const char* kSiteName = "Vexola";

    std::string feedHost = "localhost";
    WORD feedPort = 51000;
    int reconnectMilliseconds = 30000;
    // Read from section "OnlineService": "LiveFeedHost", "LiveFeedPort", "LiveReconnectSeconds".
    static LiveUploadControlSettings FromSettings(
        const std::function<std::string(const std::string& key)>& read);
};

class CLiveUploadControl : public CRDSPortObserver, public CDownloadObserver, public CLiveUploadObserver {
public:
    // The account of the default run; none when there is no default run. An account without a
    // user name starts nothing.
    using AccountReader = std::function<std::optional<CVexolaAccount>()>;
    static constexpr int kRateMilliseconds = 2000;
    // How often the feed's queue is looked at.
    static constexpr int kFeedMilliseconds = 10;

    CLiveUploadControl(CLiveUploadView& view, CVexolaService service, LiveUploadControlSettings settings,
                       AccountReader account);
    ~CLiveUploadControl() override;

    // Starts the feed client and asks the service for the live upload address.
    void Open();
    // The window shows itself: asks again while the service has not named its address.
    void OnShown();
    // Stops the worker and the feed client.
    void Close();

    // The operator's check box.
    void SetUploadChecked(bool checked);
    bool IsUploadChecked() const { return m_checked; }
    void StartLiveUpload();
    void StopLiveUpload();

    CRDSSite* GetLiveSite() const { return m_liveSite; }
    CLiveUpload* GetWorker() const { return m_worker.get(); }
    // Workers started since the control was made.
    int GetWorkersStarted() const { return m_workersStarted; }
    const std::optional<LiveUploadAddress>& GetUploadAddress() const { return m_address; }
    CRDSUnicastClient* GetFeedClient() const { return m_feed.get(); }
    bool IsReconnectPending() const { return m_reconnect.isActive(); }
    // The question about the live upload address is on its way.
    bool IsAsking() const { return m_asking; }

    // Why the switched-on upload sends nothing; "" when a worker runs (or the upload is off).
    std::string WhyNothingIsSent() const;

    // "%0.2lf KB/s" of the bytes posted over the time since the last display, or "" while less
    // than kRateMilliseconds have passed.
    static std::string RateText(std::uint32_t elapsedMilliseconds, std::uint32_t bytes);

    // The feed.
    std::unique_ptr<CRDSSite> CreateSite(unsigned long long siteKey, int buildTime) override;
    void OnSiteCreated(CRDSSite* site) override;
    void OnPageCreated(CRDSSite* site, CRDSInputPage* page) override;
    void OnPageUpdated(CRDSSite* site, CRDSInputPage* page) override;

    // The service's reply about live upload.
    void StatusChange(int /*status*/) override {}
    void UpdateProgress(unsigned /*progress*/, unsigned /*progressMax*/) override {}
    void OnDownloadComplete(bool success) override;
    void OnDownloadBegin() override {}

    // The worker.
    void OnLiveUploadConnectionLost() override;
    void OnLiveUploadLog(const std::string& text, int severity) override;
    void OnLiveUploadDataTransferred(std::uint32_t bytesSent) override;

private:
    void AskUploadAddress();
    void StartFeed();
    void OnFeedLost();
    void OnTimer();
    void OnFeedWatch();
    void OnFeedPoll();
    // Shows WhyNothingIsSent when there is a reason.
    void ExplainWaiting();

    CLiveUploadView& m_view;
    CVexolaService m_service;
    LiveUploadControlSettings m_settings;
    AccountReader m_account;
    std::unique_ptr<CVexolaWebClient> m_webClient;
    std::unique_ptr<CRDSUnicastClient> m_feed;
    std::unique_ptr<CLiveUpload> m_worker;
    CRDSSite* m_liveSite = nullptr;
    std::optional<LiveUploadAddress> m_address;
    bool m_checked = false;
    bool m_asking = false;
    QObject m_context;  // the timers' receiver
    QTimer m_feedPoll;
    std::atomic<bool> m_feedPending{false};
    std::atomic<bool> m_feedEnded{false};
    QTimer m_reconnect;
    QTimer m_feedWatch;
    std::int64_t m_rateTick = 0;
    std::uint32_t m_rateBytes = 0;
    int m_workersStarted = 0;
};
