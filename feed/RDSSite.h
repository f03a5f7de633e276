// CRDSSite: the reading end's mirror of one feed site. The observer (CRDSPortObserver) makes one
// when the first packet of a site's server information page (page 0) arrives and hands it every
// further packet of the site. The site rebuilds its pages as their builds complete, reads the
// server information record into named values, remembers which pages show which value and which
// pages include which, and tells the observer through its hooks.
//
// Server information record (little-endian, texts as a DWORD length and the bytes): DWORD build
// time; the clock values as a parameter block (count, name/value pairs); the settings as another
// block (count 0 when the record carries none). A record that is cut short changes nothing.
//
// Memory: the site is its pages' room (CFeedRoom): it keeps the sum of what they hold
// (GetHeldBytes) and lets a page hold more only while the observer's limits for one site and for
// all sites allow it (CRDSPortObserver::AdmitSiteBytes). It also keeps the builds its pages are
// collecting that gave no content yet, by age (SFeedBuildAge): when room runs out, the observer
// makes the oldest of them give way (DropUnfinishedBuild) to a build that completes, to a newer
// one, and always to an update of a page shown, before it refuses anything. Content a page shows
// never gives way.
//
// Ownership: the observer owns its sites; a site owns its pages. Threads: the observer's
// processing thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/Parameters.h"
#include "feed/RDSInputPage.h"
#include "platform/Types.h"

class CRDSPortObserver;

class CRDSSite : public CFeedRoom {
public:
    // What a page object takes before it holds anything.
    static constexpr std::uint64_t kPageObjectBytes = sizeof(CRDSInputPage) + 64;

    CRDSSite(unsigned long long siteKey, int buildTime, CRDSPortObserver* owner);
    CRDSSite(const CRDSSite&) = delete;
    CRDSSite& operator=(const CRDSSite&) = delete;
    ~CRDSSite() override;

    // Drops every page and the ready flag; the server information stays.
    virtual void Clear();

    void AddPacket(int pageNumber, int level, int packetNumber, int pageSequence, bool last,
                   const BYTE* payload, int length, int pageVersion);

    std::string GetInfoValue(const std::string& name) const { return m_infoValues.GetString(name); }
    const CParameters& GetInfoValues() const { return m_infoValues; }
    unsigned long long GetSiteKey() const { return m_siteKey; }
    int GetBuildTime() const { return m_buildTime; }
    bool IsReady() const { return m_ready; }
    // Pages completed for the first time since the site was made or last cleared.
    int GetCompletePageCount() const { return m_completePages; }
    // 128 bytes for every packet handed to the site, since it was made.
    std::uint64_t GetReceivedBytes() const { return m_receivedBytes; }
    CRDSInputPage* GetInfoPage() const { return m_infoPage.get(); }
    // The page of that number (not page 0), or none.
    CRDSInputPage* GetPage(int pageNumber) const;
    const std::map<int, std::unique_ptr<CRDSInputPage>>& GetPages() const { return m_pages; }
    // What the site's pages hold, page 0 included.
    std::uint64_t GetHeldBytes() const { return m_heldBytes; }

    bool AdmitPageBytes(const CRDSInputPage& page, std::uint64_t wanted, const char* what,
                        bool complete) override;

    // A build of one of the site's pages that holds payloads and gave no content.
    struct SUnfinished {
        SFeedBuildAge age;
        int pageNumber = 0;
    };
    // The unfinished build that gives way first to `requester`, when one does; never the one of
    // the page being handed a packet, nor the server information page's.
    std::optional<SUnfinished> FirstToGiveWay(const SFeedBuildAge& requester) const;
    // Drops the payloads of that page's unfinished build; the bytes it gave back.
    std::uint64_t DropUnfinishedBuild(int pageNumber);

protected:
    void ProcessInfoPage();
    void ProcessInfoTags(CRDSInputPage* page);
    void ProcessIncludeTags(CRDSInputPage* page);
    void NotifyIncludeTags(CRDSInputPage* page);

private:
    // Hands the packet to the page and takes what the page holds afterwards into the sum.
    int HandToPage(CRDSInputPage& page, int packetNumber, int pageSequence, bool last, const BYTE* payload,
                   int length, int pageVersion);
    void ChangeHeldBytes(std::int64_t change);
    // Files the page's build among the unfinished ones, or takes it out, as the page is now.
    void TrackBuild(const CRDSInputPage& page);

    CRDSPortObserver* m_owner;
    unsigned long long m_siteKey;
    int m_buildTime;
    CParameters m_infoValues;
    std::unique_ptr<CRDSInputPage> m_infoPage;
    bool m_ready = false;
    int m_completePages = 0;
    std::uint64_t m_receivedBytes = 0;
    std::map<int, std::unique_ptr<CRDSInputPage>> m_pages;
    std::map<std::string, std::vector<CRDSInputPage*>> m_valueUsers;
    std::map<long, std::vector<CRDSInputPage*>> m_includers;
    std::uint64_t m_heldBytes = 0;
    const CRDSInputPage* m_handed = nullptr;  // the page being handed a packet
    std::uint64_t m_handedHeld = 0;           // what it held then
    SFeedBuildAge m_handedAge;                // the age of its build
    // The unfinished builds in the order they give way (rank, stamp, page number), and the key
    // under which each page's build is filed.
    std::set<std::tuple<int, std::uint64_t, int>> m_unfinished;
    std::map<int, std::tuple<int, std::uint64_t, int>> m_unfinishedOf;
};
