#include "feed/FeedhostSite.h"

#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

CFeedhostSite::CFeedhostSite(int siteNumber, CRMComm* client, FeedLogSink log)
    : CRDSOutputStream(siteNumber), m_client(client), m_log(std::move(log)) {
    CRMCommObserver::Attach(client);
    Clear();
    m_info = std::make_unique<CFeedhostInfo>(client, this);
    m_info->SetPacketSize(GetFeedPacketSize());
}

CFeedhostSite::~CFeedhostSite() {
    // Each page unhooks itself from the site as it goes.
    m_pending.clear();
    m_pages.clear();
    m_builtPages.clear();
    m_info.reset();
}

void CFeedhostSite::WriteLog(const std::string& text) const {
    if (m_log)
        m_log("Site \"" + GetParameter("name") + "\": " + text);
}

void CFeedhostSite::Clear() {
    m_nextPageNumber = kFirstBuiltPage;
    m_pagesFullTold = false;
    m_eventId = -1;
    // Pages 0 to 7 are the site's own for its whole life; only the built ones go.
    m_pending.clear();
    m_pages.clear();
    m_builtPages.clear();
}

void CFeedhostSite::Build(const std::string& root, int eventId, bool force) {
    QRV_TRY {
        const bool keep = force || (eventId == m_eventId && root == m_root);
        Clear();
        m_eventId = eventId;
        m_buildTime = GetTimeOfDay();
        m_root = root;
        ++m_builds;
        COutputPageObserver::Attach(m_info.get());
        m_pages[0] = m_info.get();
        m_parameters.Add("pagecount", static_cast<int>(m_pages.size()) - 1);
        if (keep)
            ClearAllPackets(m_siteNumber & 7);
        else
            NotifySiteUpdated(nullptr);
    }
    QRV_CATCH("CFeedhostSite::Build()")
}

int CFeedhostSite::AllocatePageNumber() {
    if (m_nextPageNumber > kMaxPageNumber) {
        if (!m_pagesFullTold)
            WriteLog("the site holds " + std::to_string(kMaxPageNumber + 1) +
                     " page numbers already; further pages are left out.");
        m_pagesFullTold = true;
        return -1;
    }
    return m_nextPageNumber++;
}

bool CFeedhostSite::AddPageToSite(std::unique_ptr<COutputPage> page) {
    QRV_TRY {
        if (!page)
            return false;
        const int number = page->GetPageNumber();
        if (page->GetSiteNumber() != (m_siteNumber & 7) || number < kFirstBuiltPage ||
            number >= m_nextPageNumber) {
            WriteLog("page " + std::to_string(number) + " (" + page->GetOutputName() +
                     ") was not numbered by this site; it is left out.");
            return false;
        }
        COutputPage* added = page.get();
        COutputPageObserver::Attach(added);
        added->SetPacketSize(GetFeedPacketSize());
        added->BuildPackets();
        m_builtPages[DWORD(number)] = std::move(page);
        m_pages[DWORD(number)] = added;
        m_pending[DWORD(number)] = added;
        return true;
    }
    QRV_CATCH("CFeedhostSite::AddPageToSite()")
}

COutputPage* CFeedhostSite::PageFind(const std::string& folder, const std::string& fileName) const {
    for (const auto& [number, page] : m_pages)
        if (page->GetFolder() == folder && page->GetFilename() == fileName)
            return page;
    return nullptr;
}

void CFeedhostSite::OnPageUpdated(COutputPage* page) {
    QRV_TRY {
        if (page == nullptr)
            return;
        if (page == m_info.get()) {
            NotifySiteUpdated(page);
            return;
        }
        const DWORD number = DWORD(page->GetPageNumber());
        auto it = m_pages.find(number);
        if (it != m_pages.end() && it->second == page)
            m_pending[number] = page;
    }
    QRV_CATCH("CFeedhostSite::OnPageUpdated()")
}

void CFeedhostSite::OnActiveRunChanged(CRun* run) {
    QRV_TRY {
        if (run != nullptr && run == m_currentRun && run->GetRunType() == m_currentRunType)
            return;
        if (run != nullptr) {
            Cevent* root = m_client->EventGetRoot(m_client->EventFind(run->GetEventID()));
            if (root != nullptr && int(root->GetID()) != m_eventId)
                Build(m_root, int(root->GetID()), true);
        }
        m_currentRun = run;
        m_info->RunConnect(run);
        if (run != nullptr)
            m_currentRunType = run->GetRunType();
    }
    QRV_CATCH("CFeedhostSite::OnActiveRunChanged()")
}

void CFeedhostSite::OnDisconnect() {
    QRV_TRY {
        m_currentRun = nullptr;
        m_info->RunConnect(nullptr);
    }
    QRV_CATCH("CFeedhostSite::OnDisconnect()")
}

void CFeedhostSite::OnTimerEvent() {
    QRV_TRY {
        if (m_currentRun == nullptr) {
            m_info->RDSExport();
            NotifySiteUpdated(m_info.get());
        }
        for (const auto& [number, page] : m_pages)
            if (page->ShouldRepeat())
                NotifySiteUpdated(page);
        if (!m_pending.empty()) {
            for (const auto& [number, page] : m_pending)
                page->BuildPackets();
            NotifySiteUpdated(nullptr);
        }
    }
    QRV_CATCH("CFeedhostSite::OnTimerEvent()")
}

void CFeedhostSite::NotifySiteUpdated(COutputPage* page) {
    QRV_TRY {
        if (page != nullptr) {
            UpdatePage(page->GetPageIdBits(), page->GetPageSequence(), page->GetPackets());
            return;
        }
        for (const auto& [number, pending] : m_pending)
            UpdatePage(pending->GetPageIdBits(), pending->GetPageSequence(), pending->GetPackets());
        m_pending.clear();
    }
    QRV_CATCH("CFeedhostSite::NotifySiteUpdated()")
}
