// What the handheld viewer's window decides, without a display: the local pages it writes into its
// cache folder (home, settings, cached results), the connection settings file, and navigation
// (links, paging links, the connect links, the menu's pages, refresh, the load time-out and the
// status icon). The window is a view host: it loads addresses out of sight and tells of completed
// loads and tapped links.
//
//     CHandheldNavigator navigator(cacheFolder, window);
//     navigator.Start();                        // settings.xml, then the settings page
//     every second: navigator.Tick();
//     a link tapped: navigator.OnLinkClicked(target, formData);
//     a load completed: navigator.OnDocumentComplete();
//
// Addresses are "file://" + a path; only files inside the cache folder are followed, plus the
// connect and remove links of the local pages. Everything runs on the window's thread.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "handheld/RDSClient.h"

// The window's side: two views, the hidden one loads, the shown one shows.
class IHandheldViewHost {
public:
    virtual ~IHandheldViewHost() = default;
    // Loads the address into the hidden view; its completion comes back as OnDocumentComplete.
    virtual void NavigateView(const std::string& address) = 0;
    virtual void StopView() = 0;
    // A load given up: the hidden view forgets it, the shown page stays.
    virtual void AbortView() = 0;
    // "View" and "Go" become usable once a connection was chosen.
    virtual void EnableMenus() = 0;
    virtual void EnableGoToPage(bool enable) = 0;
    // 0 and 1 alternate while connected, 2 and 3 otherwise.
    virtual void SetStatusImage(int image) = 0;
};

// Form fields "a=1&b=2": later names replace earlier ones, pieces without "=" are skipped, names
// and values are URL-decoded ("+" is a space).
std::map<std::string, std::string> ParseFormData(const std::string& text);
// The text before the first `separator`, cut off `text` (all of it when there is none; the last
// piece loses its first carriage return and line feed).
std::string SplitToken(std::string& text, char separator);

// The settings file "settings.xml" in the cache folder: the root element "settings" with the
// manual connection's "host" and "port", and the automatic connection's multicast group
// ("multicast", "multicastport"; default the feed output's 239.254.1.2 and 7125) and the address
// of the interface that joins it ("interface"; empty: the system's choice). A missing value, or
// one that is no address (no multicast address for the group), keeps what was there.
class CHandheldNavigator : public CRDSClient {
public:
    static constexpr int kLoadTimeoutTicks = 10;

    CHandheldNavigator(std::filesystem::path cacheFolder, IHandheldViewHost& host);

    // "file://<cache>/<name>" of a local page ("home.html", "settings.html", "cached.html").
    std::string LocalAddress(const std::string& name) const;
    // Reads the settings and opens the settings page.
    void Start();

    void Navigate(const std::string& address, const std::string& formData = std::string());
    void OnLinkClicked(const std::string& target, const std::string& formData);
    void OnDocumentComplete();
    // "startpage", "schedule", "runinformation", "overall", "announcements"; only while connected.
    void GoToPage(const std::string& name);
    // The one-second tick.
    void Tick();
    // The program ends: the manual connection's settings are kept.
    void OnExit();

    std::string CreateHomePage() const;
    std::string CreateSettingsPage() const;
    std::string CreateCachedPage();
    bool LoadSettings();
    bool SaveSettings();
    void OnSaveSettings(const std::string& formData);

    const std::string& GetMulticastGroup() const { return m_group; }
    WORD GetMulticastPort() const { return m_groupPort; }
    const std::string& GetMulticastInterface() const { return m_interface; }

    const std::string& GetPreviousAddress() const { return m_previousAddress; }
    int GetLoadTimeoutCounter() const { return m_loadTimeout; }
    bool IsOnSettingsPage() const;
    // A followed address must be a file inside the cache folder.
    bool IsInsideCache(const std::string& address) const;

protected:
    void ReloadView() override { m_host.NavigateView(GetCurrentAddress()); }
    void NavigateHome() override { Navigate(LocalAddress("home.html")); }

private:
    void SetCurrentUrl(const std::string& address);
    void ApplyPagingLink(const std::string& target);
    void RewriteLocalPage();

    IHandheldViewHost& m_host;
    // The automatic connection's group, port and joining interface.
    std::string m_group = CRDSMulticastClient::kDefaultGroup;
    WORD m_groupPort = CRDSMulticastClient::kDefaultPort;
    std::string m_interface;
    std::string m_previousAddress;
    int m_loadTimeout = 0;
    int m_blink = 0;
};
