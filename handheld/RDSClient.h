// The handheld viewer's core, without a display: CRDSClient receives the result feed (by UDP
// multicast or over TCP), mirrors every feed site it hears and keeps the pages as files in its
// cache folder, rendered for the viewer's HTML view (HandheldPage.h), so that a page can be shown
// and shown again without the feed.
//
//     CRDSClient client(CRDSClient::DefaultCacheFolder());     // "<home>/rds"
//     client.SetNotify([&] { post client.ProcessFeed() to the window's thread; });
//     client.SetConnection(CRDSClient::kMulticast, "239.254.1.2", 7125);
//     client.Connect();
//     every second: client.OnTimer();
//
// Connection states: 0 no connection chosen, 1 a receiver started and no data yet, 2 data grows,
// 3 data stopped growing, 4 the receiver could not be started. Every second tick checks whether
// the current site's received bytes grew; outside state 2 a countdown of ten ticks connects again.
//
// Site store: the first site whose settings arrive is the current site for the life of the
// object. Every page is written to "<cache>/<site key>/<page folder>/<page name>" when it first
// completes; later changes of the current site's tagged pages are written every third tick (at
// once when the page shown needs them), those of other sites only when a page they include
// changes. Once every page of the current site has come, "siteinfo.xml" describes the site, which
// is then listed as cached for later sessions. A new session of the current site empties its
// folder.
//
// The bytes come from the network: page paths and names that would leave the site's folder are
// not written (CFeedMirrorFolder), the files and their bytes are capped, at most kMaxSites sites
// are mirrored, what they hold in memory is capped (CRDSPortObserver's limits), a page that grows
// past the rendering's bound is not written (HandheldPage.h), and failures are results (an empty
// path, false), never exceptions; the refusals are logged on the error output.
//
// Threads: everything runs on the window's thread (ProcessFeed, OnTimer, the hooks); the
// receivers' threads only queue packets (CRDSPortObserver).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "feed/FeedMirrorFolder.h"
#include "feed/RDSReceiver.h"
#include "handheld/RDSMulticastClient.h"

class CRDSSite;
class CRDSInputPage;

class CRDSClient : public CRDSPortObserver {
public:
    enum EConnectionState {
        kNetworkNotAvailable = 0,
        kOpening = 1,
        kConnected = 2,
        kConnectionLost = 3,
        kCannotOpen = 4,
    };
    enum EMode { kMulticast = 0, kTcp = 1 };
    static constexpr std::size_t kMaxSites = 16;
    static constexpr int kReconnectTicks = 10;

    explicit CRDSClient(std::filesystem::path cacheFolder);
    ~CRDSClient() override;

    // "rds" in the program's folder (the one --home names).
    static std::filesystem::path DefaultCacheFolder();

    // ---- reception ----
    void SetConnection(int mode, const std::string& host, WORD port);
    int GetMode() const { return m_mode; }
    const std::string& GetHost() const { return m_host; }
    WORD GetPort() const { return m_port; }
    // Restarts the receiver of the chosen mode (the other one runs on); nothing while connected.
    void Connect();
    int GetConnectionState() const { return m_state; }
    void SetConnectionState(int state) { m_state = state; }
    static std::string GetConnectionStateText(int state);
    // The window's thread: handles every queued packet. False when something failed on the way
    // (the packets after it are handled all the same).
    bool ProcessFeed();
    // The one-second tick.
    void OnTimer();
    // Every second tick: has the current site's received data grown?
    void CheckReceivedData();
    // Every tick but on the settings page.
    void CountDownReconnect();
    int GetReconnectCounter() const { return m_reconnectCounter; }
    CRDSMulticastClient& GetMulticastReceiver() { return *m_multicast; }
    CRDSUnicastClient& GetTcpReceiver() { return *m_tcp; }

    // ---- site store ----
    CRDSSite* GetCurrentSite() const;
    // The site's folder name in the cache: its key in decimal.
    static std::string SiteFolderName(const CRDSSite& site);
    const std::filesystem::path& GetCacheFolder() const { return m_files.GetRoot(); }
    // Renders (tagged pages) or copies (other pages) the page into the site's folder; the file's
    // path, or "" when it was not written.
    std::string SavePage(const CRDSSite& site, const CRDSInputPage& page);
    bool WriteSiteInfo(const CRDSSite& site);
    // A file directly in the cache folder (the local pages, the settings), replaced whole.
    bool WriteFile(const std::string& name, std::string_view bytes);
    // "name (date)" of a cached site's siteinfo.xml; "" for a missing or malformed file and for
    // the live site (whose folder goes when the file tells of another session).
    std::string ReadSiteInfo(const std::filesystem::path& path);
    // The cached-results page's list: a link to each cached site's start page and its remove link.
    std::string GetCachedSites();
    // "RDSDELETE" + a cached site's folder: that folder goes. Anything else deletes nothing.
    bool RemoveSite(const std::string& address);
    // Forgets the current site's counters, start page and pending pages; with `remove` also its
    // folder and its complete state, and goes home.
    void ResetSite(bool remove);
    void CheckSiteComplete();
    void ProcessPendingPages();
    // A named value of the site's information as a number; 0x7FFFFFFFFFFFFFFF when absent.
    static long long GetSiteInfoValue(const CRDSSite& site, const std::string& name);
    const std::string& GetStartPageLink() const { return m_startPageLink; }
    bool IsSiteComplete() const { return m_siteComplete; }
    std::size_t GetPendingCount() const { return m_pending.size(); }
    // Tagged pages not written because they grew past the rendering's bound.
    std::size_t GetRefusedRenderCount() const { return m_refusedRenders; }
    // The page's address in the cache, as the window shows it ("file://...").
    std::string PageAddress(const CRDSSite& site, const std::string& relative) const;

    // ---- what the window shows (the window keeps these current) ----
    const std::string& GetCurrentAddress() const { return m_currentAddress; }
    void SetCurrentAddress(const std::string& address) { m_currentAddress = address; }
    bool IsLoading() const { return m_refreshing || m_navigating; }
    void SetNavigating(bool navigating) { m_navigating = navigating; }
    // A load ended (or was given up).
    void OnLoadFinished() { m_refreshing = m_navigating = false; }
    // Reloads the current address unless a load runs.
    void Refresh();

    // ---- hooks of the feed ----
    std::unique_ptr<CRDSSite> CreateSite(unsigned long long siteKey, int buildTime) override;
    void OnSiteCreated(CRDSSite* site) override;
    void OnSiteCleared(CRDSSite* site) override;
    void OnPageCreated(CRDSSite* site, CRDSInputPage* page) override;
    void OnPageUpdated(CRDSSite* site, CRDSInputPage* page) override;
    void OnPageInfoUpdated(CRDSSite* site, CRDSInputPage* page) override;
    void OnPageIncludeUpdated(CRDSSite* site, CRDSInputPage* page) override;

protected:
    // The window's parts (nothing here): load the current address again, show the home page.
    virtual void ReloadView() {}
    virtual void NavigateHome() {}
    // The current site's received bytes; none without a current site.
    virtual std::optional<std::uint64_t> CurrentReceivedBytes() const;

private:
    bool IsCurrent(const CRDSSite* site) const;
    static bool IsTagged(const CRDSInputPage& page);

    CFeedMirrorFolder m_files;
    std::unique_ptr<CRDSMulticastClient> m_multicast;
    std::unique_ptr<CRDSUnicastClient> m_tcp;
    int m_mode = kMulticast;
    std::string m_host;
    WORD m_port = 0;
    int m_state = kNetworkNotAvailable;
    int m_reconnectCounter = kReconnectTicks;
    int m_rateTicks = 0;
    int m_pendingTicks = 0;
    double m_lastKilobytes = 0;
    std::optional<unsigned long long> m_currentKey;
    std::map<int, bool> m_pending;  // page numbers of the current site waiting to be written
    std::string m_startPageLink;
    bool m_siteComplete = false;
    std::string m_currentAddress;
    bool m_refreshing = false;
    bool m_navigating = false;
    std::size_t m_refusedRenders = 0;
};
