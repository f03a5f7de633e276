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

void Fill(CKXBuffer& buffer, const std::vector<BYTE>& data) {
    buffer.WriteBytes(data.data(), static_cast<DWORD>(data.size()));
    buffer.Reset();
}

}  // namespace

CRDSSite::CRDSSite(unsigned long long siteKey, int buildTime, CRDSPortObserver* owner)
    : m_owner(owner),
      m_siteKey(siteKey),
      m_buildTime(buildTime),
      m_infoPage(std::make_unique<CRDSInputPage>(0, 0)) {
    m_infoPage->SetRoom(this);
    CRDSSite::Clear();
}

CRDSSite::~CRDSSite() = default;

void CRDSSite::Clear() {
    m_ready = false;
    m_completePages = 0;
    m_valueUsers.clear();
    m_includers.clear();
    std::uint64_t released = 0;
    for (const auto& [number, page] : m_pages)
        released += kPageObjectBytes + page->GetHeldBytes();
    m_pages.clear();
    ChangeHeldBytes(-static_cast<std::int64_t>(released));
}

void CRDSSite::ChangeHeldBytes(std::int64_t change) {
    m_heldBytes = static_cast<std::uint64_t>(static_cast<std::int64_t>(m_heldBytes) + change);
    if (m_owner != nullptr)
        m_owner->ChangeHeldBytes(change);
}

bool CRDSSite::AdmitPageBytes(const CRDSInputPage& page, std::uint64_t wanted, const char* what) {
    const std::uint64_t before = &page == m_handed ? m_handedHeld : page.GetHeldBytes();
    if (wanted <= before || m_owner == nullptr)
        return true;
    return m_owner->AdmitSiteBytes(*this, page.GetPageNumber(), m_heldBytes - before + wanted, what);
}

int CRDSSite::HandToPage(CRDSInputPage& page, int packetNumber, int pageSequence, bool last,
                         const BYTE* payload, int length, int pageVersion) {
    m_handed = &page;
    m_handedHeld = page.GetHeldBytes();
    // Whatever the page did, also when it threw, its bytes are counted as it holds them now.
    platform::ScopeGuard count([&] {
        ChangeHeldBytes(static_cast<std::int64_t>(page.GetHeldBytes()) -
                        static_cast<std::int64_t>(m_handedHeld));
        m_handed = nullptr;
    });
    return page.AddPacket(packetNumber, pageSequence, last, payload, length, pageVersion);
}

CRDSInputPage* CRDSSite::GetPage(int pageNumber) const {
    const auto it = m_pages.find(pageNumber);
    return it == m_pages.end() ? nullptr : it->second.get();
}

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
            if (!m_owner->AdmitSiteBytes(*this, pageNumber, m_heldBytes + kPageObjectBytes, "new page"))
                return;
            auto made = std::make_unique<CRDSInputPage>(pageNumber, level);
            made->SetRoom(this);
            page = made.get();
            m_pages[pageNumber] = std::move(made);
            ChangeHeldBytes(static_cast<std::int64_t>(kPageObjectBytes));
            m_owner->OnPageAdded(this, page);
        }
        switch (HandToPage(*page, packetNumber, pageSequence, last, payload, length, pageVersion)) {
            case CRDSInputPage::kFirstBuild:
                ++m_completePages;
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
            CParameters scratch;
            CKXBuffer buffer(1);
            Fill(buffer, data);
            buffer >> buildTime;
            scratch.BufferToParameters(buffer);
            const DWORD at = buffer.GetOffset();
            buffer >> settingsCount;
            buffer.SetPosition(at);
            scratch.BufferToParameters(buffer);
        } catch (...) {
            ConsumeCurrentException();
            return;
        }
        if (buildTime != m_buildTime && m_buildTime != -1) {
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

void CRDSSite::ProcessIncludeTags(CRDSInputPage* page) {
    for (const auto& [number, include] : page->GetIncludes()) {
        AddOnce(m_includers[include->GetPageId()], page);
        if (CRDSInputPage* target = include->GetPageId() > 0 && include->GetPageId() <= INT32_MAX
                                        ? GetPage(static_cast<int>(include->GetPageId()))
                                        : nullptr)
            include->SetPage(target);
    }
}

void CRDSSite::NotifyIncludeTags(CRDSInputPage* page) {
    const auto it = m_includers.find(page->GetPageNumber());
    if (it == m_includers.end())
        return;
    // A hook may not change the lists, but a copy keeps the walk safe whatever it does.
    const std::vector<CRDSInputPage*> includers = it->second;
    for (CRDSInputPage* includer : includers) {
        for (const auto& [number, include] : includer->GetIncludes())
            if (include->GetPageId() == page->GetPageNumber())
                include->SetPage(page);
        m_owner->OnPageIncludeUpdated(this, includer);
    }
}
