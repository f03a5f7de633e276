// CFeedhostSite: one feed site, a numbered set of pages sent on the site's ports. The site keeps
// its pages by page number (0 the server information page, 1 to 7 the default pages, 8 and up
// the pages a build finds), collects the pages whose content changed and hands their packets to
// its output stream once per second, offers every page again when its repeat interval has
// passed, and follows the run being timed (a run of another top-level event rebuilds the site
// for that event).
//
// Page numbers have nine bits in the packets' header word: a site holds pages 0 to 511. A build
// that would number a page past 511 is refused that page, and told in the log once per build.
//
// Ownership: the module owns the sites; a site owns its server information page and the pages
// its build added (AddPageToSite with ownership); the ports on its stream are the module's.
// Threads: the module's thread only; the ports copy the packets they are offered.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "client/RMComm.h"
#include "feed/FeedSettings.h"
#include "feed/FeedhostInfo.h"
#include "feed/OutputPage.h"

class CFeedhostSite : public COutputPageObserver, public CRMCommObserver, public CRDSOutputStream {
public:
    static constexpr int kFirstBuiltPage = 8;
    static constexpr int kMaxPageNumber = 511;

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

    // The number the next page of a build takes, counted on; -1 (logged once per build) when the
    // site holds pages up to 511 already.
    int AllocatePageNumber();
    // Files a page of this site under its number: observed, packed, pending. False, logged, for
    // a page of another site or one whose number was not the site's to give.
    bool AddPageToSite(std::unique_ptr<COutputPage> page);
    // Offers the page's packets to the site's active ports; none: every pending page, after
    // which none is pending.
    void NotifySiteUpdated(COutputPage* page);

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
    void Clear();
    void WriteLog(const std::string& text) const;

    CRMComm* m_client;
    FeedLogSink m_log;
    CRun* m_currentRun = nullptr;
    BYTE m_currentRunType = 0;
    int m_nextPageNumber = kFirstBuiltPage;
    bool m_pagesFullTold = false;
    DWORD m_buildTime = 0;
    int m_builds = 0;
    std::unique_ptr<CFeedhostInfo> m_info;
    std::map<DWORD, COutputPage*> m_pages;  // every page; owns none
    std::map<DWORD, std::unique_ptr<COutputPage>> m_builtPages;
    std::map<DWORD, COutputPage*> m_pending;
};
