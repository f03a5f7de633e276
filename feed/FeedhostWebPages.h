// The feed module's pages on the host's embedded web server, under its folder "rds": the
// administration (the home page with the site, port and statistics tables and the add-port form,
// the delete-port page, each site's content, settings, template editor and remove-port pages),
// the static files of the program folder's "HTML/rds/" (the "GET" page), and one page per page of
// every site, which shows it as the site sends it.
//
// Who may administer: the web server speaks plain HTTP, so the administration pages answer only a
// browser on the server's own computer (by the kernel's rule: 127.0.0.1, ::1 or the computer's own
// address; any other loopback address is another computer), unless "remote=1" in
// [administration] of "Config/Feedhost.ini" lets other computers in; they then give the server
// password (HTTP basic authentication, user name ignored; refused while the server has none),
// checked against the package's protected form and never logged or echoed. Settings change only
// by posted forms that carry the token of the browser's session (a cookie of its own): links that
// changed something are forms now. The site files and static files need none of this.
//
// Every value that a page writes into its HTML is escaped (names, paths, texts of the template in
// the editor, table cells); template markup stays as it is. A site's root folder posted on its
// settings page must lie below the sites folder ("sitesfolder" in [administration], by default
// "Feedhost/Sites" of the program folder), symbolic links resolved. The editor writes only the
// site's own page files with a text extension, within kMaxEditBytes, through a temporary file and
// a rename.
//
// The web server frames nothing, so the administration pages are whole documents of their own,
// each with the menu on the left that the home page refers to: the styles and scripts they name
// lie under "/rds/" in the program folder's "HTML/rds/".
//
// Ownership: the module's page map owns the pages; they point at the module and the sites, which
// outlive them. Threads: the module's thread only.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "kernel/WebServerPage.h"
#include "platform/Types.h"

class CFeedhost;
class CIniFile;
class CFeedhostSite;
class COutputPage;

// The administration's settings, from [administration] of the settings file.
struct SFeedAdminSettings {
    bool remote = false;
    std::string sitesFolder;  // absolute, ending in '/'
};

// [administration] of the settings file: "remote" (1 lets other computers in), "sitesfolder"
// (relative to `programFolder`, which ends in '/', unless absolute).
SFeedAdminSettings LoadFeedAdminSettings(CIniFile& settings, const std::string& programFolder);

// Who may use the administration pages, and the sessions whose tokens the forms carry.
class CFeedAdminAccess {
public:
    static constexpr std::size_t kMaxSessions = 64;
    static constexpr const char* kCookieName = "FeedhostSession";
    static constexpr const char* kTokenField = "token";

    explicit CFeedAdminAccess(SFeedAdminSettings settings) : m_settings(std::move(settings)) {}

    // True when the asker may see the administration; otherwise the response holds the refusal.
    bool Admit(const CQRVHttpRequest& request, CQRVHttpResponse& response) const;
    // The hidden token field for the forms of a page shown; a browser without a known session gets
    // one (its cookie set on the response).
    std::string FormFields(const CQRVHttpRequest& request, CQRVHttpResponse& response);
    // True when a post carries its session's token; otherwise the response holds the refusal.
    bool CheckToken(const CQRVHttpRequest& request, CQRVHttpResponse& response) const;
    const SFeedAdminSettings& GetSettings() const { return m_settings; }
    // True for a browser on the program's own computer as the kernel counts it
    // (IsOwnComputerAddress): 127.0.0.1 and `localAddress` (network byte order), also written as
    // IPv4-mapped IPv6 addresses, and ::1.
    static bool IsOwnComputer(const std::string& address, DWORD localAddress);

private:
    std::string SessionOf(const CQRVHttpRequest& request) const;

    SFeedAdminSettings m_settings;
    std::map<std::string, std::string> m_tokens;  // session -> token
    std::deque<std::string> m_order;              // oldest session first
};

// The menu on the left of every administration page: the home page, the web server's index, and
// each site's content and settings pages.
std::string FeedAdminMenu(const CFeedhost& feed);

// The answer every changing post gives: body "redirect", status 301, "location".
void FeedRedirect(CQRVHttpResponse& response, const std::string& location);

// An administration page: admission, the token of posts, and the document around the body.
class CFeedAdminPage : public CWebServerPage {
public:
    CFeedAdminPage(CFeedhost* feed, std::string path, std::string title);
    int HandleRequest(CQRVHttpRequest* request, CQRVHttpResponse* response) final;

protected:
    // What a page fills in: the body, the status, the head and the two frame choices.
    struct Answer {
        std::string head;
        bool framed = true;
        bool printerFriendly = false;
        std::string printerLink;
    };
    virtual void ProcessGet(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer& answer) = 0;
    // Pages that only show something answer posts like gets.
    virtual void ProcessPost(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer& answer) {
        ProcessGet(request, response, answer);
    }
    // Pages that only change something refuse gets.
    virtual bool TakesGet() const { return true; }

    CFeedhost* m_feed;
    std::string m_formFields;  // the hidden token field, for the forms of the page shown
};

class CFeedhostHomePage : public CFeedAdminPage {
public:
    explicit CFeedhostHomePage(CFeedhost* feed);

protected:
    void ProcessGet(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer& answer) override;
    void ProcessPost(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer& answer) override;
};

class CFeedhostDeletePortPage : public CFeedAdminPage {
public:
    explicit CFeedhostDeletePortPage(CFeedhost* feed);

protected:
    bool TakesGet() const override { return false; }
    void ProcessGet(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer& answer) override;
};

class CRemovePortPage : public CFeedAdminPage {
public:
    CRemovePortPage(CFeedhost* feed, CFeedhostSite* site);

protected:
    bool TakesGet() const override { return false; }
    void ProcessGet(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer& answer) override;

private:
    CFeedhostSite* m_site;
};

class CFeedContentPage : public CFeedAdminPage {
public:
    CFeedContentPage(CFeedhost* feed, CFeedhostSite* site);
    // One folder of the site: its sub-folders that hold pages, and its pages.
    std::string GetPagesAsHTML(const std::string& path) const;

protected:
    void ProcessGet(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer& answer) override;
    void ProcessPost(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer& answer) override;

private:
    CFeedhostSite* m_site;
};

class CSiteSettingsPage : public CFeedAdminPage {
public:
    CSiteSettingsPage(CFeedhost* feed, CFeedhostSite* site);
    std::string AddEvents() const;

protected:
    void ProcessGet(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer& answer) override;
    void ProcessPost(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer& answer) override;

private:
    CFeedhostSite* m_site;
};

class CEditContentPage : public CFeedAdminPage {
public:
    static constexpr std::size_t kMaxEditBytes = 512 * 1024;

    CEditContentPage(CFeedhost* feed, CFeedhostSite* site);
    // True for the extensions of templates and text files, which the editor may write.
    static bool IsEditableExtension(const std::string& fileName);

protected:
    void ProcessGet(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer& answer) override;
    void ProcessPost(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer& answer) override;

private:
    CFeedhostSite* m_site;
};

// The static files of "HTML/rds/" below the program folder, for every path without a page.
class CFeedhostFilePage : public CWebServerPage {
public:
    explicit CFeedhostFilePage(CFeedhost* feed);
    int HandleRequest(CQRVHttpRequest* request, CQRVHttpResponse* response) override;
};

// One page of a site as the site sends it: a feed page rendered as HTML, or raw; other files as
// their bytes.
class CSiteFilePage : public CWebServerPage {
public:
    CSiteFilePage(CBaseModule* module, CFeedhostSite* site, COutputPage* page, const std::string& path);
    int HandleRequest(CQRVHttpRequest* request, CQRVHttpResponse* response) override;

private:
    COutputPage* m_page;
    CFeedhostSite* m_site;
};

// The content type a file name's extension gives (exact letter case): image/jpg, image/gif,
// text/css, text/html, else text/plain.
std::string FeedContentType(const std::string& name);
