// CFeedhostSite: one feed site, a numbered set of pages sent on the site's ports. The site keeps
// its pages by page number (0 the server information page, 1 to 7 the default pages, 8 and up
// the pages a build finds), collects the pages whose content changed and hands their packets to
// its output stream once per second, offers every page again when its repeat interval has
// passed, and follows the run being timed (a run of another top-level event rebuilds the site
// for that event).
//
// A build reads the site's folder: the seven default pages (the schedule of the site's event and
// six pages of the timed run, each from its template below the root), then a crawl from
// "index.rds" along the include links of every template it reads, then a walk of the folder tree
// (sorted by name, dot-folders and symbolic links left out) adding the plain files by extension.
// Files are read only below the root. Links whose file name holds "/", "\", "..", ":" or NUL
// are refused.
//
// A template is packed only from the document it rendered, never from the file as read; a page
// waiting to be packed again is not repeated from its old packets meanwhile.
//
// Every page filed gets a web page of its own from the maker the module sets, registered under
// "<site name>/<output name>" and removed by that same path on the next build or at the end.
//
// Page numbers have nine bits in the packets' header word: a site holds pages 0 to 511. A build
// that would number a page past 511 is refused that page, and told in the log once per build.
//
// Ownership: the module owns the sites; a site owns its server information page and the pages
// its build added (AddPageToSite with ownership); the ports on its stream are the module's.
// Threads: the module's thread only; the ports copy the packets they are offered.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "client/RMComm.h"
#include "feed/FeedSettings.h"
#include "feed/FeedhostInfo.h"
#include "feed/FeedhostPage.h"
#include "feed/OutputPage.h"

class CBaseModule;
class CWebServerPage;

class CFeedhostSite : public COutputPageObserver, public CRMCommObserver, public CRDSOutputStream {
public:
    static constexpr int kFirstBuiltPage = 8;
    static constexpr int kMaxPageNumber = 511;
    static constexpr int kScheduleNumber = 1;
    static constexpr int kFirstRunPage = 2;
    static constexpr int kDefaultPages = 7;

    // Makes the web page that serves one page of the site under `path`.
    using WebPageMaker = std::function<std::unique_ptr<CWebServerPage>(CFeedhostSite& site, COutputPage& page,
                                                                       const std::string& path)>;

    // The client leads to the data and to the module; `log` takes the site's log lines.
    CFeedhostSite(int siteNumber, CRMComm* client, FeedLogSink log = {});
    ~CFeedhostSite() override;

    // Builds the site afresh for the root folder and the event (-1: none). When root and event
    // are as they were, or `force` is set, the ports drop the site's old packets and the new
    // pages go out from the next tick; otherwise the new pages are offered at once.
    void Build(const std::string& root, int eventId, bool force);
    // Once a second: page 0 rendered and sent while no run is followed, repeats offered, changed
    // pages packed once and offered.
    void OnTimerEvent();

    void OnPageUpdated(COutputPage* page) override;
    void OnActiveRunChanged(CRun* run) override;
    // The client's mirror goes with the link: the site forgets its run, and page 0 is rendered by
    // the timer again until a run is followed.
    void OnDisconnect() override;

    // The module whose web server serves the pages, and how each page's web page is made.
    void SetWebPages(CBaseModule* module, WebPageMaker maker);

    // Splits "base|relative path|file" (or "base|file", or "file") into the folder it names and
    // the file name: ".." parts go up a folder, never above the root; text after the last "/" of
    // the relative path is ignored. False for a file name, or a part of the relative path, that
    // could lead elsewhere ("/", "\", "..", ":" or NUL in the file name; "\", ":" or NUL in
    // a part).
    static bool ProcessLink(std::string& link, std::string& folder);
    // Binds the page's includes to the pages they name, then renders the page.
    void UpdatePageIncludes(CFeedhostPage* page);
    // A page of the site the page-content editor has just written, by the name it was read as.
    COutputPage* PageFindOnDisk(const std::string& folder, const std::string& fileName) const;
    CFeedhostPage& GetDefaultPage(int number) { return *m_defaultPages.at(std::size_t(number - 1)); }

    // The number the next page of a build takes, counted on; -1 (logged once per build) when the
    // site holds pages up to 511 already.
    int AllocatePageNumber();
    // Files a page of this site under its number: observed, packed, pending. False, logged, for
    // a page of another site or one whose number was not the site's to give.
    bool AddPageToSite(std::unique_ptr<COutputPage> page);
    // Offers the page's packets to the site's active ports; none: every pending page, after
    // which none is pending.
    void NotifySiteUpdated(COutputPage* page);

    // The reporting of the administration pages. Sizes and bandwidth sum over every page, page 0
    // included; the bandwidth is the bytes per second the repeats need, plus a quarter for the
    // framing; the maximum data rate is the slowest serial line's baud rate / 1024 (0 without
    // one).
    DWORD GetOriginalSize() const;
    DWORD GetCompressedSize() const;
    double GetBandwidth() const;
    double GetMaxDataRate() const;
    // The site's row of the module's site table.
    virtual std::string GetSiteAsHTMLRow() const;
    // "dd-mm-yyyy   hh:mm" (or without the date) on the clock the user's locale writes times with,
    // broken down as universal time when `withoutZone` (for the local seconds of GetTimeOfDay).
    static std::string GetTimeString(DWORD time, bool withDate, bool withoutZone);
    static std::string GetTimeString(DWORD time, bool withDate, bool withoutZone, bool twelveHours);
    // True when the user's locale (LC_TIME, LC_ALL or LANG) writes times on a 12-hour clock. The
    // program's own locale stays as it is.
    static bool LocaleUsesTwelveHours();

    DWORD GetBuildTime() const { return m_buildTime; }
    CFeedhostInfo& GetInfoPage() { return *m_info; }
    CRun* GetCurrentRun() const { return m_currentRun; }
    const CParameters& GetClockParameters() const { return m_info->GetClockParameters(); }
    // The site's pages in page-number order; the pages waiting to be packed and offered.
    const std::map<DWORD, COutputPage*>& GetPages() const { return m_pages; }
    const std::map<DWORD, COutputPage*>& GetPendingPages() const { return m_pending; }
    COutputPage* PageFind(const std::string& folder, const std::string& fileName) const;
    int GetBuilds() const { return m_builds; }

private:
    void Clear(bool unregister);
    // Files a page under its number (observed, packed, pending), queues its links, registers it.
    void FilePage(COutputPage* page);
    // Builds the page's packets from its data, or, for a template not rendered since it was
    // read, drops them: a port is never offered a template as read or an earlier build of it.
    void PackPage(COutputPage* page);
    void ImportSchedule();
    void ImportCurrentRun(CRun* run, bool add);
    void Crawl();
    void AddDirectory(const std::string& subfolder, int depth);
    void AddFiles(const std::string& subfolder);
    void WriteLog(const std::string& text) const;
    // The run being timed: the one the client is announcing while it does, else its active run.
    CRun* GetTimedRun() const;
    int GetTimedRunId() const;

    CRMComm* m_client;
    FeedLogSink m_log;
    CRun* m_currentRun = nullptr;
    CRun* m_announcedRun = nullptr;  // valid while m_announcing
    bool m_announcing = false;
    BYTE m_currentRunType = 0;
    int m_nextPageNumber = kFirstBuiltPage;
    bool m_pagesFullTold = false;
    DWORD m_buildTime = 0;
    int m_builds = 0;
    std::unique_ptr<CFeedhostInfo> m_info;
    std::array<std::unique_ptr<CFeedhostPage>, kDefaultPages> m_defaultPages;
    std::deque<std::string> m_linkQueue;
    CBaseModule* m_webModule = nullptr;
    WebPageMaker m_webPageMaker;
    std::map<DWORD, std::string> m_webPaths;  // page number -> path its web page was registered under
    std::map<DWORD, COutputPage*> m_pages;    // every page; owns none
    std::map<DWORD, std::unique_ptr<COutputPage>> m_builtPages;
    std::map<DWORD, COutputPage*> m_pending;
};
