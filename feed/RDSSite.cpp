/*
 * Keeps the mirror of one site: AddPacket sends page 0 to the info page and other numbers to pages
 * made on demand, and a completed build leads to the owner's hooks. HandToPage surrounds each
 * delivery, counting the bytes the page gained or lost and filing its unfinished build. The
 * owner's memory limits work through AdmitPageBytes, FirstToGiveWay and DropUnfinishedBuild, which
 * treat the page being handed a packet (m_handed) specially. m_valueUsers and m_includers hold
 * plain pointers into m_pages, so they must be emptied together with it.
 */
#include "feed/RDSSite.h"

#include <algorithm>

#include "feed/RDSReceiver.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "platform/ScopeGuard.h"

namespace {

void AddOnce(std::vector<CRDSInputPage*>& pages, CRDSInputPage* page) {
    if (std::find(pages.begin(), pages.end(), page) == pages.end())
        pages.push_back(page);
}

// The buffer is rewound after writing, so that the caller reads from the first byte.
void Fill(CKXBuffer& buffer, const std::vector<BYTE>& data) {
    buffer.WriteBytes(data.data(), static_cast<DWORD>(data.size()));
    buffer.Reset();
}

}  // namespace

// The info page is kept outside m_pages, so GetPage(0) finds nothing and Clear leaves it alone.
CRDSSite::CRDSSite(unsigned long long siteKey, int buildTime, CRDSPortObserver* owner)
    : m_owner(owner),
      m_siteKey(siteKey),
      m_buildTime(buildTime),
      m_infoPage(std::make_unique<CRDSInputPage>(0, 0)) {
    m_infoPage->SetRoom(this);
    CRDSSite::Clear();
}

CRDSSite::~CRDSSite() = default;

// The info page and its counted bytes stay: ProcessInfoPage calls this while it still reads that
// page's data. m_ready falls back to false, so the next record with settings announces the site
// again.
void CRDSSite::Clear() {
    m_ready = false;
    m_completePages = 0;
    m_valueUsers.clear();
    m_includers.clear();
    m_unfinished.clear();
    m_unfinishedOf.clear();
    // Summed before the pages go. Two pages holding 3000 and 500 bytes release 3500 plus twice
    // kPageObjectBytes, the fixed share AddPacket counted for each.
    std::uint64_t released = 0;
    for (const auto& [number, page] : m_pages)
        released += kPageObjectBytes + page->GetHeldBytes();
    m_pages.clear();
    ChangeHeldBytes(-static_cast<std::int64_t>(released));
}

// The same change goes to the site's count and the owner's sum; every change of what a page holds
// must pass here, or the two drift apart.
void CRDSSite::ChangeHeldBytes(std::int64_t change) {
    m_heldBytes = static_cast<std::uint64_t>(static_cast<std::int64_t>(m_heldBytes) + change);
    if (m_owner != nullptr)
        m_owner->ChangeHeldBytes(change);
}

// `wanted` is all the page would hold, not the addition. With 1000 bytes counted and 1500 wanted,
// the owner is asked for 500; a page that does not grow is admitted without asking.
bool CRDSSite::AdmitPageBytes(const CRDSInputPage& page, std::uint64_t wanted, const char* what,
                              bool complete) {
    // During a delivery the page may already have changed what it holds, while the count still has
    // the figure from before, so the increase is measured from that figure.
    const std::uint64_t before = &page == m_handed ? m_handedHeld : page.GetHeldBytes();
    if (wanted <= before || m_owner == nullptr)
        return true;
    SFeedBuildAge age = &page == m_handed ? m_handedAge : SFeedBuildAge{};
    // A build whose packets are all there is newer than every build still collected: those of
    // its rank give way to it whatever their age.
    if (complete)
        age.stamp = UINT64_MAX;
    return m_owner->AdmitSiteBytes(*this, page.GetPageNumber(), wanted - before, what, age);
}

int CRDSSite::HandToPage(CRDSInputPage& page, int packetNumber, int pageSequence, bool last,
                         const BYTE* payload, int length, int pageVersion) {
    // A build is as old as its first packet; its repeats, also after it gave way, keep that age,
    // so two builds that cannot both fit do not push each other out in turn.
    if (page.GetStampedSequence() != pageSequence)
        page.SetBuildStamp(pageSequence, m_owner != nullptr ? m_owner->NextBuildStamp() : 0);
    // Set before AddPacket, because the page may ask for room from within it.
    m_handed = &page;
    m_handedHeld = page.GetHeldBytes();
    m_handedAge.rank = &page == m_infoPage.get() ? SFeedBuildAge::kServerInfo
                       : page.IsShown()          ? SFeedBuildAge::kShownUpdate
                                                 : SFeedBuildAge::kNeverShown;
    m_handedAge.stamp = page.GetBuildStamp();
    // Whatever the page did, also when it threw, its bytes are counted as it holds them now.
    platform::ScopeGuard count([&] {
        ChangeHeldBytes(static_cast<std::int64_t>(page.GetHeldBytes()) -
                        static_cast<std::int64_t>(m_handedHeld));
        m_handed = nullptr;
        TrackBuild(page);
    });
    return page.AddPacket(packetNumber, pageSequence, last, payload, length, pageVersion);
}

// Called after anything that may change a build. The old entry is removed by its stored key, since
// rank and stamp may both differ by now: page 100, filed as never shown with stamp 7, may return
// as a shown update with stamp 9. The info page is never filed, so it is never chosen to give way.
void CRDSSite::TrackBuild(const CRDSInputPage& page) {
    if (&page == m_infoPage.get())
        return;
    const int number = page.GetPageNumber();
    const auto filed = m_unfinishedOf.find(number);
    if (filed != m_unfinishedOf.end()) {
        m_unfinished.erase(filed->second);
        m_unfinishedOf.erase(filed);
    }
    if (!page.HoldsUnfinishedBuild())
        return;
    const std::tuple<int, std::uint64_t, int> key{
        page.IsShown() ? SFeedBuildAge::kShownUpdate : SFeedBuildAge::kNeverShown, page.GetBuildStamp(),
        number};
    m_unfinished.insert(key);
    m_unfinishedOf.emplace(number, key);
}

// Relies on m_unfinished being ordered by rank, then stamp: when the first candidate does not give
// way, those behind it are not tried.
std::optional<CRDSSite::SUnfinished> CRDSSite::FirstToGiveWay(const SFeedBuildAge& requester) const {
    for (const auto& [rank, stamp, number] : m_unfinished) {
        if (m_handed != nullptr && m_handed->GetPageNumber() == number)
            continue;
        const SFeedBuildAge age{rank, stamp};
        if (!age.GivesWayTo(requester))
            return std::nullopt;
        return SUnfinished{age, number};
    }
    return std::nullopt;
}

// Answers the bytes freed, which are already taken off both counts: a page that goes from 5000 to
// 3200 gives 1800. The page itself stays, with any content it shows.
std::uint64_t CRDSSite::DropUnfinishedBuild(int pageNumber) {
    CRDSInputPage* page = GetPage(pageNumber);
    if (page == nullptr || page == m_handed) {
        // Not one to drop now: taken off the list all the same, so that every call shortens it
        // (the page being handed a packet is filed again once it is done).
        const auto filed = m_unfinishedOf.find(pageNumber);
        if (filed != m_unfinishedOf.end()) {
            m_unfinished.erase(filed->second);
            m_unfinishedOf.erase(filed);
        }
        return 0;
    }
    const std::uint64_t before = page->GetHeldBytes();
    page->DropUnfinishedBuild();
    const std::uint64_t freed = before - page->GetHeldBytes();
    ChangeHeldBytes(-static_cast<std::int64_t>(freed));
    TrackBuild(*page);
    return freed;
}

CRDSInputPage* CRDSSite::GetPage(int pageNumber) const {
    const auto it = m_pages.find(pageNumber);
    return it == m_pages.end() ? nullptr : it->second.get();
}

// An exception ends the handling of this packet only. `level` matters only when the packet creates
// its page.
void CRDSSite::AddPacket(int pageNumber, int level, int packetNumber, int pageSequence, bool last,
                         const BYTE* payload, int length, int pageVersion) {
    QRV_TRY {
        m_receivedBytes += kFeedReaderPacketSize;
        m_owner->OnSiteDataReceived(this);
        if (pageNumber == 0) {
            if (HandToPage(*m_infoPage, packetNumber, pageSequence, last, payload, length, pageVersion) !=
                CRDSInputPage::kIncomplete)
                ProcessInfoPage();
            return;
        }
        CRDSInputPage* page = GetPage(pageNumber);
        if (page == nullptr) {
            // Room for the page object is asked for before it is made. A refusal leaves no trace
            // in m_pages, so a later packet of the same page tries again.
            const SFeedBuildAge age{SFeedBuildAge::kNeverShown, m_owner->NextBuildStamp()};
            if (!m_owner->AdmitSiteBytes(*this, pageNumber, kPageObjectBytes, "new page", age))
                return;
            auto made = std::make_unique<CRDSInputPage>(pageNumber, level);
            made->SetRoom(this);
            // Files the stamp already drawn under this sequence, so HandToPage does not draw a
            // second one for the same build.
            made->SetBuildStamp(pageSequence, age.stamp);
            page = made.get();
            m_pages[pageNumber] = std::move(made);
            ChangeHeldBytes(static_cast<std::int64_t>(kPageObjectBytes));
            m_owner->OnPageAdded(this, page);
        }
        switch (HandToPage(*page, packetNumber, pageSequence, last, payload, length, pageVersion)) {
            case CRDSInputPage::kFirstBuild:
                ++m_completePages;
                // Includes are linked before the hook runs, so it can follow them; the pages that
                // include this one are told last.
                ProcessInfoTags(page);
                ProcessIncludeTags(page);
                m_owner->OnPageCreated(this, page);
                NotifyIncludeTags(page);
                break;
            case CRDSInputPage::kRebuilt:
                ProcessIncludeTags(page);
                m_owner->OnPageUpdated(this, page);
                NotifyIncludeTags(page);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CRDSSite::AddPacket()")
}

void CRDSSite::ProcessInfoPage() {
    QRV_TRY {
        const std::vector<BYTE>& data = m_infoPage->GetData();
        // The whole record is read before anything changes, so one cut short changes nothing.
        int buildTime = 0;
        DWORD settingsCount = 0;
        try {
            // A trial read into a scratch object: the build time, then two parameter lists. A
            // record that throws here is dropped with the site untouched.
            CParameters scratch;
            CKXBuffer buffer(1);
            Fill(buffer, data);
            buffer >> buildTime;
            scratch.BufferToParameters(buffer);
            // The count at the head of the second list is only peeked at; the position goes back
            // because BufferToParameters reads the list from its start.
            const DWORD at = buffer.GetOffset();
            buffer >> settingsCount;
            buffer.SetPosition(at);
            scratch.BufferToParameters(buffer);
        } catch (...) {
            ConsumeCurrentException();
            return;
        }
        if (buildTime != m_buildTime && m_buildTime != -1) {
            // A build time of -1 means none is known yet, so the first record clears nothing.
            // Going from 100 to 200 discards every page; the hook comes first, while the pages can
            // still be looked up.
            m_owner->OnSiteCleared(this);
            Clear();
        }
        m_buildTime = buildTime;
        const CParameters before = m_infoValues;
        CKXBuffer buffer(1);
        Fill(buffer, data);
        buffer >> buildTime;
        m_infoValues.BufferToParameters(buffer);
        if (settingsCount > 0) {
            m_infoValues.BufferToParameters(buffer);
            if (!m_ready) {
                m_ready = true;
                m_owner->OnSiteCreated(this);
            }
        }
        m_owner->OnSiteInfoUpdated(this);
        if (before.GetString("flag") != m_infoValues.GetString("flag"))
            m_owner->OnSiteFlagChanged(this, "flag", m_infoValues.GetString("flag"));
        std::vector<CRDSInputPage*> changed;
        for (const auto& [name, users] : m_valueUsers)
            if (before.GetString(name) != m_infoValues.GetString(name))
                for (CRDSInputPage* page : users)
                    AddOnce(changed, page);
        for (CRDSInputPage* page : changed) {
            // The pages were collected beforehand, so one that uses two changed values is reported
            // once.
            m_owner->OnPageInfoUpdated(this, page);
            NotifyIncludeTags(page);
        }
    }
    QRV_CATCH("CRDSSite::ProcessInfoPage()")
}

void CRDSSite::ProcessInfoTags(CRDSInputPage* page) {
    for (std::string type = page->InfoGetHead(); !type.empty(); type = page->InfoGetNext())
        AddOnce(m_valueUsers[type], page);
}

// The page is listed under each id it includes even when the target has not come yet;
// NotifyIncludeTags makes the link once that page completes.
void CRDSSite::ProcessIncludeTags(CRDSInputPage* page) {
    for (const auto& [number, include] : page->GetIncludes()) {
        AddOnce(m_includers[include->GetPageId()], page);
        // The range is checked before the cast: an id of 3000000000 does not fit an int and could
        // turn into another number.
        if (CRDSInputPage* target = include->GetPageId() > 0 && include->GetPageId() <= INT32_MAX
                                        ? GetPage(static_cast<int>(include->GetPageId()))
                                        : nullptr)
            include->SetPage(target);
    }
}

// Reaches direct includers only; a page that includes an includer is not told.
void CRDSSite::NotifyIncludeTags(CRDSInputPage* page) {
    const auto it = m_includers.find(page->GetPageNumber());
    if (it == m_includers.end())
        return;
    // A hook may not change the lists, but a copy keeps the walk safe whatever it does.
    const std::vector<CRDSInputPage*> includers = it->second;
    for (CRDSInputPage* includer : includers) {
        // An includer may include several pages, so only the entries with this page's number are
        // pointed at it.
        for (const auto& [number, include] : includer->GetIncludes())
            if (include->GetPageId() == page->GetPageNumber())
                include->SetPage(page);
        m_owner->OnPageIncludeUpdated(this, includer);
    }
}
