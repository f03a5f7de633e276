/*
 * Feeds the live upload worker from a result feed and keeps the view's status line telling what is
 * still lacking. Open starts the feed client and its timers and asks the service for an upload
 * address; the box stays disabled until that answer arrives. Ticking the box, the arrival of the
 * live site or the reconnect timer then calls StartLiveUpload, which needs an address with a host,
 * the live site and an account with a user name, and otherwise changes nothing. The feed's
 * callbacks just raise atomic flags, which OnFeedPoll turns into work on the owner's thread.
 */
#include "console/upload/model/LiveUploadControl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/ProgramContext.h"
#include "feed/RDSSite.h"
#include "kernel/QRVException.h"

namespace {

// Steady clock, so a change of the system time cannot distort a rate; the value has meaning just
// as a difference between two calls.
std::int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A text shorter than the prefix compares unequal, so an empty or short address needs no check
// beforehand.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

std::optional<LiveUploadAddress> LiveUploadAddress::Parse(const std::string& url) {
    LiveUploadAddress address;
    std::string rest = url;
    if (StartsWith(rest, "http://")) {
        address.scheme = "http";
        rest.erase(0, 7);
    } else if (StartsWith(rest, "https://")) {
        address.scheme = "https";
        rest.erase(0, 8);
    } else if (rest.find("://") != std::string::npos) {
        return std::nullopt;
    } else {
        address.scheme = "https";
    }
    // Without a slash, find gives npos and substr takes the whole rest.
    address.host = rest.substr(0, rest.find('/'));
    address.port = address.scheme == "http" ? 80 : 443;
    // The last colon starts a port unless a "]" follows it: in "[::1]" the colons belong to the
    // address, while "[::1]:8443" gives port 8443 and the host "[::1]".
    if (const std::size_t colon = address.host.rfind(':');
        colon != std::string::npos && address.host.find(']', colon) == std::string::npos) {
        const std::string digits = address.host.substr(colon + 1);
        const int port = std::atoi(digits.c_str());
        // The digit test is needed beside the range: atoi alone would read "80a" as 80. A colon
        // with nothing behind it is refused too.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || port <= 0 ||
            port > 65535)
            return std::nullopt;
        address.port = port;
        address.host.erase(colon);
    }
    // A host is a name or an address: nothing that could reshape the addresses built from it.
    if (address.host.empty() || address.host.find_first_of("@?#\\ \t\r\n") != std::string::npos)
        return std::nullopt;
    return address;
}

// A missing or unusable value leaves the default in place. For the seconds, "5" gives 5000 ms,
// while "0", "abc" (which atoi reads as 0) and "3601" are passed over.
LiveUploadControlSettings LiveUploadControlSettings::FromSettings(
    const std::function<std::string(const std::string& key)>& read) {
    LiveUploadControlSettings settings;
    if (const std::string host = read("LiveFeedHost"); !host.empty())
        settings.feedHost = host;
    if (const int port = std::atoi(read("LiveFeedPort").c_str()); port > 0 && port <= 65535)
        settings.feedPort = static_cast<WORD>(port);
    if (const std::string seconds = read("LiveReconnectSeconds"); !seconds.empty()) {
        const int value = std::atoi(seconds.c_str());
        if (value > 0 && value <= 3600)
            settings.reconnectMilliseconds = value * 1000;
    }
    return settings;
}

CLiveUploadControl::CLiveUploadControl(CLiveUploadView& view, CVexolaService service,
                                       LiveUploadControlSettings settings, AccountReader account)
    : m_view(view),
      m_service(std::move(service)),
      m_settings(std::move(settings)),
      m_account(std::move(account)) {
    QRV_TRY {
        m_webClient = std::make_unique<CVexolaWebClient>(this, m_service);
        m_reconnect.setSingleShot(true);
        QObject::connect(&m_reconnect, &QTimer::timeout, &m_context, [this] { OnTimer(); });
        QObject::connect(&m_feedWatch, &QTimer::timeout, &m_context, [this] { OnFeedWatch(); });
        m_rateTick = NowMilliseconds();
        // The receive thread only raises a flag after each queued packet; this thread looks at it
        // every kFeedMilliseconds, so nothing of Qt is touched from there.
        SetNotify([this] { m_feedPending.store(true, std::memory_order_release); });
        QObject::connect(&m_feedPoll, &QTimer::timeout, &m_context, [this] { OnFeedPoll(); });
    }
    QRV_CATCH("CLiveUploadControl::CLiveUploadControl()")
}

// Close may have run before; a second run finds neither feed nor worker and merely stops idle
// timers.
CLiveUploadControl::~CLiveUploadControl() {
    Close();
}

void CLiveUploadControl::Open() {
    QRV_TRY {
        m_view.EnableUploadCheck(false);
        StartFeed();
        m_feedWatch.start(m_settings.reconnectMilliseconds);
        m_feedPoll.start(kFeedMilliseconds);
        AskUploadAddress();
    }
    QRV_CATCH("CLiveUploadControl::Open()")
}

// Serves the first start and later restarts. The client is created, attached and given its
// callback once; a restart stops that same client and initializes it again, so it is not attached
// twice.
void CLiveUploadControl::StartFeed() {
    QRV_TRY {
        if (!m_feed) {
            m_feed = std::make_unique<CRDSUnicastClient>();
            Attach(m_feed.get());
            // Raises a flag and nothing more; OnFeedPoll reports the loss on the owner's thread.
            m_feed->SetDisconnected([this] { m_feedEnded.store(true, std::memory_order_release); });
        }
        m_feed->Stop();
        m_feed->Initialize(m_settings.feedHost, m_settings.feedPort);
        m_feed->Start();
    }
    QRV_CATCH("CLiveUploadControl::StartFeed()")
}

void CLiveUploadControl::OnTimer() {
    QRV_TRY {
        // A new worker in place of the one that lost its connection.
        StartLiveUpload();
        ExplainWaiting();
    }
    QRV_CATCH("CLiveUploadControl::OnTimer()")
}

// This timer repeats, so a feed that ended is started again at the next tick, after at most about
// one reconnect interval.
void CLiveUploadControl::OnFeedWatch() {
    QRV_TRY {
        if (m_feed && !m_feed->IsRunning()) {
            // Comes before StartFeed, while IsRunning still answers false; the text about the
            // missing feed depends on that.
            ExplainWaiting();
            StartFeed();
        }
    }
    QRV_CATCH("CLiveUploadControl::OnFeedWatch()")
}

// Each flag is cleared before its work is done, so a packet queued during ProcessData raises it
// again and is taken at the next tick. Data goes first, so packets that came before a loss are
// handled before it is reported.
void CLiveUploadControl::OnFeedPoll() {
    QRV_TRY {
        if (m_feedPending.exchange(false, std::memory_order_acq_rel))
            ProcessData();
        if (m_feedEnded.exchange(false, std::memory_order_acq_rel))
            OnFeedLost();
    }
    QRV_CATCH("CLiveUploadControl::OnFeedPoll()")
}

// Reports the loss; the restart is left to OnFeedWatch.
void CLiveUploadControl::OnFeedLost() {
    QRV_TRY {
        if (!m_feed)
            return;
        m_view.ShowStatus("The result feed of " + m_settings.feedHost + " was lost; connecting again");
    }
    QRV_CATCH("CLiveUploadControl::OnFeedLost()")
}

// Asks again whenever the window is shown without an address. An empty address from the service
// counts as an answer, since m_address then holds a value.
void CLiveUploadControl::OnShown() {
    QRV_TRY {
        if (!m_address)
            AskUploadAddress();
    }
    QRV_CATCH("CLiveUploadControl::OnShown()")
}

// The timers stop first, because a later tick could start a new worker or restart the feed. The
// client is detached before it is destroyed.
void CLiveUploadControl::Close() {
    m_reconnect.stop();
    m_feedWatch.stop();
    m_feedPoll.stop();
    if (m_feed) {
        m_feed->Stop();
        Detach(m_feed.get());
        m_feed.reset();
    }
    StopLiveUpload();
}

void CLiveUploadControl::AskUploadAddress() {
    QRV_TRY {
        CHttpFormData form;
        m_asking = m_webClient->Request(VexolaRequest::kLiveUploadAddress, &form, 1) == S_OK;
    }
    QRV_CATCH("CLiveUploadControl::AskUploadAddress()")
}

void CLiveUploadControl::OnDownloadComplete(bool success) {
    QRV_TRY {
        m_asking = false;
        if (!success || m_webClient->ReadString("info", "enabled") != "true") {
            // The switch stays off; the operator learns why.
            if (!m_address)
                m_view.ShowStatus(CProgramContext::Translate(
                    success ? "lgMsgGeneral_Live_Upload_Not_Offered" : "lgMsgGeneral_Live_Upload_No_Service",
                    m_service.address));
            // An address learned earlier stays in use, and the status line is left alone in that
            // case.
            return;
        }
        const std::string url = m_webClient->ReadString("info", "url");
        // An empty address enables the box, and starting then does nothing.
        m_address = url.empty() ? LiveUploadAddress() : LiveUploadAddress::Parse(url);
        if (!m_address) {
            // m_address is empty again here, so the next OnShown repeats the question.
            m_view.ShowStatus("The service named no usable address for live results");
            return;
        }
        m_view.EnableUploadCheck(true);
        m_view.ShowStatus(std::string());
        ExplainWaiting();
    }
    QRV_CATCH("CLiveUploadControl::OnDownloadComplete()")
}

std::unique_ptr<CRDSSite> CLiveUploadControl::CreateSite(unsigned long long siteKey, int buildTime) {
    QRV_TRY {
        return std::make_unique<CRDSSite>(siteKey, buildTime, this);
    }
    QRV_CATCH("CLiveUploadControl::CreateSite()")
}

// The first site whose "name" equals kSiteName becomes the live site; sites created after it are
// ignored.
void CLiveUploadControl::OnSiteCreated(CRDSSite* site) {
    QRV_TRY {
        if (m_liveSite != nullptr || site == nullptr)
            return;
        if (site->GetInfoValue("name") != LiveUploadControlSettings::kSiteName) {
            // Another site's arrival can change the explanation, which lists the names the feed
            // does carry.
            ExplainWaiting();
            return;
        }
        m_liveSite = site;
        if (m_checked) {
            // The box was ticked before the site existed, and that start had no effect, so it is
            // made up for here.
            StartLiveUpload();
            ExplainWaiting();
        }
    }
    QRV_CATCH("CLiveUploadControl::OnSiteCreated()")
}

// Without a worker the page is passed over here; StartLiveUpload later hands over all pages the
// site holds.
void CLiveUploadControl::OnPageCreated(CRDSSite* site, CRDSInputPage* page) {
    QRV_TRY {
        if (site == m_liveSite && m_worker)
            m_worker->OnPageUpdated(page, std::string());
    }
    QRV_CATCH("CLiveUploadControl::OnPageCreated()")
}

void CLiveUploadControl::OnPageUpdated(CRDSSite* site, CRDSInputPage* page) {
    QRV_TRY {
        if (site == m_liveSite && m_worker)
            m_worker->OnPageUpdated(page, std::string());
    }
    QRV_CATCH("CLiveUploadControl::OnPageUpdated()")
}

// m_checked is set before the start, because ExplainWaiting stays silent while it is false.
void CLiveUploadControl::SetUploadChecked(bool checked) {
    QRV_TRY {
        m_checked = checked;
        if (checked) {
            StartLiveUpload();
            ExplainWaiting();
        } else {
            // Off means off: a reconnect that was due would start it again behind the operator.
            m_reconnect.stop();
            StopLiveUpload();
        }
    }
    QRV_CATCH("CLiveUploadControl::SetUploadChecked()")
}

// Replaces any present worker, but only once address, site and account are all there. The site and
// observer are set before SetSettings, which already starts the thread when enabled. The rate's
// byte mark returns to 0 with the new worker's counter; a larger old mark would make the unsigned
// difference wrap. The closing loop replays the pages already received, among them a current page,
// whose run id triggers the login.
void CLiveUploadControl::StartLiveUpload() {
    QRV_TRY {
        if (m_liveSite == nullptr || !m_address || m_address->host.empty())
            return;
        const std::optional<CVexolaAccount> account = m_account ? m_account() : std::nullopt;
        // Without a user name a login can only be refused: the status line asks for the account.
        if (!account || account->user.empty())
            return;
        StopLiveUpload();
        m_worker = std::make_unique<CLiveUpload>(m_service);
        m_worker->Initialize(m_liveSite);
        m_worker->Attach(this);
        LiveUploadSettings settings = m_worker->GetSettings();
        settings.username = account->user;
        settings.password = account->password;
        settings.host = m_address->host;
        settings.port = m_address->port;
        settings.scheme = m_address->scheme;
        settings.enabled = 1;
        m_worker->SetSettings(settings);
        m_worker->Start();
        ++m_workersStarted;
        m_rateTick = NowMilliseconds();
        m_rateBytes = 0;
        for (const auto& [number, page] : m_liveSite->GetPages())
            OnPageUpdated(m_liveSite, page.get());
    }
    QRV_CATCH("CLiveUploadControl::StartLiveUpload()")
}

// Tests in the order address, site, account and names the first one lacking. Empty means there is
// nothing to explain: the box is off, a worker exists or no cause was found.
std::string CLiveUploadControl::WhyNothingIsSent() const {
    QRV_TRY {
        if (!m_checked || m_worker)
            return std::string();
        if (!m_address || m_address->host.empty())
            return CProgramContext::Translate("lgMsgGeneral_Live_Upload_No_Address", m_service.address);
        if (m_liveSite == nullptr) {
            const int port = m_settings.feedPort;
            std::string names;
            for (const auto& [key, site] : GetSites()) {
                const std::string name = site->GetInfoValue("name");
                if (name.empty())
                    continue;
                // Two sites A and B become "A", "B", quotes included.
                names += (names.empty() ? "\"" : ", \"") + name + "\"";
            }
            // Named sites without the live one mean that the feed works but carries something
            // else. Sites without a name are not listed and leave the question to the tests below.
            if (!names.empty())
                return CProgramContext::Translate("lgMsgGeneral_Live_Upload_No_Live_Site",
                                                  LiveUploadControlSettings::kSiteName, m_settings.feedHost,
                                                  port, names, LiveUploadControlSettings::kSiteName);
            // The interval is shown in whole seconds and at least 1, so 500 ms does not appear as
            // 0.
            if (!m_feed || !m_feed->IsRunning())
                return CProgramContext::Translate("lgMsgGeneral_Live_Upload_No_Feed", m_settings.feedHost,
                                                  port, std::max(1, m_settings.reconnectMilliseconds / 1000));
            return CProgramContext::Translate("lgMsgGeneral_Live_Upload_No_Site_Yet", m_settings.feedHost,
                                              port, LiveUploadControlSettings::kSiteName);
        }
        const std::optional<CVexolaAccount> account = m_account ? m_account() : std::nullopt;
        if (!account || account->user.empty())
            return CProgramContext::Translate("lgMsgGeneral_Live_Upload_No_Account");
        return std::string();
    }
    QRV_CATCH("CLiveUploadControl::WhyNothingIsSent()")
}

// An empty reason leaves the present status text standing.
void CLiveUploadControl::ExplainWaiting() {
    QRV_TRY {
        if (const std::string why = WhyNothingIsSent(); !why.empty())
            m_view.ShowStatus(why);
    }
    QRV_CATCH("CLiveUploadControl::ExplainWaiting()")
}

void CLiveUploadControl::StopLiveUpload() {
    if (!m_worker)
        return;
    // Waits for the thread, even one that ended by itself, so the worker is not destroyed under a
    // running loop. Reports still queued go with it.
    m_worker->Stop();
    m_worker.reset();
}

// Arms the timer instead of replacing the worker at once, because this call comes out of that
// worker's own report delivery. A further loss before the timer fires starts the wait anew.
void CLiveUploadControl::OnLiveUploadConnectionLost() {
    QRV_TRY {
        if (m_worker)
            m_reconnect.start(m_settings.reconnectMilliseconds);
    }
    QRV_CATCH("CLiveUploadControl::OnLiveUploadConnectionLost()")
}

void CLiveUploadControl::OnLiveUploadLog(const std::string& text, int /*severity*/) {
    QRV_TRY {
        if (m_worker)
            m_view.ShowStatus(text);
    }
    QRV_CATCH("CLiveUploadControl::OnLiveUploadLog()")
}

// Empty means too early to show a rate. The test also catches an elapsed time of 0, so the
// division below never meets it.
std::string CLiveUploadControl::RateText(std::uint32_t elapsedMilliseconds, std::uint32_t bytes) {
    if (elapsedMilliseconds <= static_cast<std::uint32_t>(kRateMilliseconds))
        return std::string();
    // Floating point keeps the factor from becoming 0 above one second: 4096 bytes in 2000 ms give
    // 4096 * 0.5 = 2048 bytes per second, shown as "2.00 KB/s".
    const auto rate = static_cast<std::uint32_t>(bytes * (1000.0 / elapsedMilliseconds));
    char text[64];
    std::snprintf(text, sizeof text, "%0.2lf KB/s", rate / 1024.0);
    return text;
}

// bytesSent is a running total, so the rate uses its growth since the last one shown. Both marks
// move only when a rate is shown; posts that come too early therefore count towards the next.
void CLiveUploadControl::OnLiveUploadDataTransferred(std::uint32_t bytesSent) {
    QRV_TRY {
        if (!m_worker)
            return;
        const std::int64_t now = NowMilliseconds();
        const std::string text =
            RateText(static_cast<std::uint32_t>(now - m_rateTick), bytesSent - m_rateBytes);
        if (text.empty())
            return;
        m_view.ShowRate(text);
        m_rateTick = now;
        m_rateBytes = bytesSent;
    }
    QRV_CATCH("CLiveUploadControl::OnLiveUploadDataTransferred()")
}
