/*
 * Queued packets are taken up by ProcessFeed, and the hooks at the end then save a page at once or
 * note its number in m_pending. OnTimer drives the rest: it flushes m_pending, judges the
 * connection by the growth of received bytes and counts down to the next Connect. The two flags
 * behind IsLoading hold back flushes and reloads until OnLoadFinished clears them, so a load whose
 * end is not reported leaves pending pages unwritten.
 */
#include "handheld/RDSClient.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "common/XmlDocument.h"
#include "feed/RDSInputPage.h"
#include "feed/RDSSite.h"
#include "handheld/HandheldPage.h"
#include "kernel/QRVException.h"
#include "platform/Path.h"

namespace {

// Besides describing a cached site, this file marks a folder as one: RemoveSite deletes no folder
// without it.
constexpr const char* kSiteInfoFile = "siteinfo.xml";
// GetCachedSites writes this marker into the remove links and RemoveSite searches for it, so both
// must use the same text.
constexpr const char* kDeleteMarker = "RDSDELETE";
constexpr const char* kFileScheme = "file://";
// The cached-results page lists no more sites than this.
constexpr std::size_t kMaxListedSites = 64;

std::string HtmlText(const std::string& text) {
    return CXmlDocument::TextEscape(text, true);
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// tm_year counts from 1900 and tm_mon from 0, so 124, 2 and 7 give "2024/3/7", in local time and
// without leading zeros.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d/%d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

}  // namespace

CRDSClient::CRDSClient(std::filesystem::path cacheFolder)
    : m_files(std::move(cacheFolder)),
      m_multicast(std::make_unique<CRDSMulticastClient>()),
      m_tcp(std::make_unique<CRDSUnicastClient>()) {
    Attach(m_multicast.get());
    Attach(m_tcp.get());
}

CRDSClient::~CRDSClient() {
    // Stopping comes first: a receiver still running could hand packets to an object that is being
    // torn down.
    m_multicast->Stop();
    m_tcp->Stop();
    Detach(m_multicast.get());
    Detach(m_tcp.get());
}

std::filesystem::path CRDSClient::DefaultCacheFolder() {
    return platform::ProgramFolder::Get() / "rds";
}

// ---- reception -----------------------------------------------------------------------------------

void CRDSClient::SetConnection(int mode, const std::string& host, WORD port) {
    // Any mode other than kTcp counts as multicast. The new values reach a receiver only at the
    // next Connect.
    m_mode = mode == kTcp ? kTcp : kMulticast;
    m_host = host;
    m_port = port;
}

void CRDSClient::Connect() {
    if (m_state == kConnected)
        return;
    CRDSPortSubject* receiver = nullptr;
    if (m_mode == kTcp) {
        m_tcp->Stop();
        m_tcp->Initialize(m_host, m_port);
        receiver = m_tcp.get();
    } else {
        m_multicast->Stop();
        m_multicast->Initialize(m_host, m_port);
        m_multicast->SetInterface(m_multicastInterface);
        receiver = m_multicast.get();
    }
    // Without an address there is nothing to open; that is said at once instead of in ten seconds.
    const bool started = !m_host.empty() && receiver->Start();
    // A started receiver is not yet a connection: CheckReceivedData sets kConnected once bytes
    // grow. Until then the countdown keeps running and calls this method again when it ends.
    m_state = started ? kOpening : kCannotOpen;
}

std::string CRDSClient::GetConnectionStateText(int state) {
    switch (state) {
        case kNetworkNotAvailable:
            return "Network not available\r\n";
        case kOpening:
            return "Opening network connection...\r\n";
        case kConnected:
            return "Connected\r\n";
        case kConnectionLost:
            return "Connection Lost\r\n";
        case kCannotOpen:
            return "Cannot open connection\r\n";
        default:
            return std::string();
    }
}

bool CRDSClient::ProcessFeed() {
    try {
        ProcessData();
        return true;
    } catch (...) {
        ConsumeCurrentException();
        return false;
    }
}

void CRDSClient::OnTimer() {
    if (++m_pendingTicks >= 3) {
        m_pendingTicks = 0;
        ProcessPendingPages();
    }
    // This check runs before the countdown, so a connection found alive on this tick resets the
    // counter instead of being restarted.
    if (++m_rateTicks >= 2) {
        m_rateTicks = 0;
        CheckReceivedData();
    }
    // The settings page is where a connection is chosen: nothing reconnects behind it.
    if (m_currentAddress.find("settings.html") != std::string::npos)
        return;
    CountDownReconnect();
}

std::optional<std::uint64_t> CRDSClient::CurrentReceivedBytes() const {
    const CRDSSite* site = GetCurrentSite();
    if (site == nullptr)
        return std::nullopt;
    return site->GetReceivedBytes();
}

void CRDSClient::CheckReceivedData() {
    bool grown = false;
    if (const std::optional<std::uint64_t> bytes = CurrentReceivedBytes()) {
        // Not whole kilobytes: a quiet feed (a finished race sends little more than its clock)
        // would read as lost between two checks and be reconnected for nothing.
        const double kilobytes = static_cast<double>(*bytes) / 1024.0;
        grown = kilobytes - m_lastKilobytes > 0;
        m_lastKilobytes = kilobytes;
    } else {
        m_lastKilobytes = 0;
    }
    // The state changes only when it disagrees with the growth: kOpening and kCannotOpen stay
    // while nothing arrives, kConnected falls to kConnectionLost, and growth turns any state into
    // kConnected. After 10.0 kilobytes, 10.5 is growth, while 10.0 again is a loss.
    if ((m_state == kConnected) != grown)
        m_state = grown ? kConnected : kConnectionLost;
}

void CRDSClient::CountDownReconnect() {
    if (m_state == kConnected) {
        m_reconnectCounter = kReconnectTicks;
        return;
    }
    // The old value is compared before it is lowered: from 10, nine ticks bring it down to 1, and
    // the tenth finds 1, restores 10 and connects.
    if (m_reconnectCounter-- <= 1) {
        m_reconnectCounter = kReconnectTicks;
        Connect();
    }
}

// ---- site store ----------------------------------------------------------------------------------

CRDSSite* CRDSClient::GetCurrentSite() const {
    // The site is looked up by its key on each call, so callers must be ready for null, as before
    // the first site has come.
    return m_currentKey ? GetSite(*m_currentKey) : nullptr;
}

bool CRDSClient::IsCurrent(const CRDSSite* site) const {
    return site != nullptr && m_currentKey && site->GetSiteKey() == *m_currentKey;
}

bool CRDSClient::IsTagged(const CRDSInputPage& page) {
    // The lowest bit decides: values 1 and 3 are tagged, 2 is not.
    return (page.GetFeedDocument() & 1) != 0;
}

std::string CRDSClient::SiteFolderName(const CRDSSite& site) {
    return std::to_string(site.GetSiteKey());
}

std::string CRDSClient::PageAddress(const CRDSSite& site, const std::string& relative) const {
    // For key 123 and "results/a.html" the address ends in "/123/results/a.html". An empty
    // relative path leaves a closing slash, "/123/", which is the form SavePage puts in place of
    // {{rds}}.
    return kFileScheme + (GetCacheFolder() / SiteFolderName(site) / relative).string();
}

long long CRDSClient::GetSiteInfoValue(const CRDSSite& site, const std::string& name) {
    return site.GetInfoValues().GetValue(name);
}

std::string CRDSClient::SavePage(const CRDSSite& site, const CRDSInputPage& page) {
    try {
        // A page without an output name is stored under its file name. The hooks that compare
        // names with the address shown pass over such pages.
        const std::string name = page.GetOutputName().empty() ? page.GetFileName() : page.GetOutputName();
        std::string bytes;
        if (IsTagged(page) && !page.GetSegments().empty()) {
            SHandheldRenderBudget budget;
            // The replacement can lengthen the text after rendering has used its budget, which is
            // why the finished size is tested below as well.
            bytes = HandheldReplaceAll(HandheldPageHtml(page, site, budget), "{{rds}}",
                                       PageAddress(site, std::string()));
            // A page that grew past what the view reads (includes of includes) is not written: the
            // view keeps showing what it shows.
            if (budget.exhausted || bytes.size() > kMaxRenderWork) {
                ++m_refusedRenders;
                WriteLog("page render", "Feed site " + SiteFolderName(site) + ": page " +
                                            std::to_string(page.GetPageNumber()) + " (" + name +
                                            ") not written: it grows past " + std::to_string(kMaxRenderWork) +
                                            " bytes.");
                return std::string();
            }
        } else {
            bytes.assign(page.GetData().begin(), page.GetData().end());
            // A document the feed did not split (RDSFeed.rds) still ends with its zero byte.
            if (IsTagged(page))
                while (!bytes.empty() && bytes.back() == '\0')
                    bytes.pop_back();
        }
        std::filesystem::path written;
        if (m_files.Write(SiteFolderName(site) + "/" + page.GetFolder(), name, bytes, &written) !=
            CFeedMirrorFolder::EWrite::kWritten)
            return std::string();
        return written.string();
    } catch (...) {
        ConsumeCurrentException();
        return std::string();
    }
}

bool CRDSClient::WriteSiteInfo(const CRDSSite& site) {
    CXmlDocument document;
    // The chain stops at the first step that fails, so a half-built document is not written. The
    // build time stored as sessionid is what ReadSiteInfo compares to tell an earlier session's
    // file from the current one.
    if (!document.ElementAdd("siteinfo") || !document.AttributeSet("name", site.GetInfoValue("name")) ||
        !document.AttributeSet("id", SiteFolderName(site)) ||
        !document.AttributeSet("sessionid", std::to_string(site.GetBuildTime())) ||
        !document.AttributeSet("timeofday", Today()))
        return false;
    // The site's name is the feed's code page 1252, and the file says so: an XML file that says
    // nothing is UTF-8 to every other reader.
    return m_files.Write(SiteFolderName(site), kSiteInfoFile,
                         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n" + document.DocumentGet()) ==
           CFeedMirrorFolder::EWrite::kWritten;
}

bool CRDSClient::WriteFile(const std::string& name, std::string_view bytes) {
    return m_files.Write(std::string(), name, bytes) == CFeedMirrorFolder::EWrite::kWritten;
}

std::string CRDSClient::ReadSiteInfo(const std::filesystem::path& path) {
    CXmlDocument document;
    if (!document.DocumentParse(ReadFileText(path)) || !document.ElementFind("siteinfo"))
        return std::string();
    // The brackets keep this text from being empty even when name and date are, so an empty result
    // can stand for "do not list".
    const std::string text = document.AttributeGet("name") + " (" + document.AttributeGet("timeofday") + ")";
    const CRDSSite* current = GetCurrentSite();
    if (current != nullptr && document.AttributeGet("id") == SiteFolderName(*current)) {
        // The live site is never listed; a file of its earlier session goes with its folder.
        if (document.AttributeGet("sessionid") != std::to_string(current->GetBuildTime()))
            m_files.RemoveChild(SiteFolderName(*current));
        return std::string();
    }
    return text;
}

std::string CRDSClient::GetCachedSites() {
    // The names are collected before any information file is read, because ReadSiteInfo can remove
    // a folder, which should not happen in the middle of the directory iteration. The set sorts
    // them as text: "10" comes before "9".
    std::set<std::string> folders;
    std::error_code error;
    for (std::filesystem::directory_iterator it(GetCacheFolder(), error), end; !error && it != end;
         it.increment(error))
        if (it->is_directory(error) && !it->is_symlink(error))
            folders.insert(it->path().filename().string());
    std::string list;
    std::size_t listed = 0;
    for (const std::string& folder : folders) {
        // Only folders that gave an entry count towards the limit; skipped ones take no place.
        if (listed == kMaxListedSites)
            break;
        const std::string text = ReadSiteInfo(GetCacheFolder() / folder / kSiteInfoFile);
        if (text.empty())
            continue;
        const std::string path = (GetCacheFolder() / folder).string();
        list += "<a href='" + std::string(kFileScheme) + HtmlText(path) + "/index.html'>" +
                HtmlText(CXmlDocument::TextToUTF8(text)) + "</a>&nbsp;|&nbsp;<a class=\"remove\" href='" +
                kDeleteMarker + HtmlText(path) + "'>Remove</a><br />";
        ++listed;
    }
    return list;
}

bool CRDSClient::RemoveSite(const std::string& address) {
    std::string rest = address;
    // The marker is cut out wherever it stands, and then a leading file scheme, so
    // "RDSDELETE/c/rds/123" becomes "/c/rds/123" with or without the scheme in front.
    const std::size_t at = rest.find(kDeleteMarker);
    if (at == std::string::npos)
        return false;
    rest.erase(at, std::string(kDeleteMarker).size());
    if (rest.compare(0, std::string(kFileScheme).size(), kFileScheme) == 0)
        rest.erase(0, std::string(kFileScheme).size());
    // Only a folder directly in the cache that holds a site's information file.
    const std::filesystem::path path = std::filesystem::path(rest).lexically_normal();
    // Normalising has already resolved dot-dot steps: with the cache at /c/rds, "/c/rds/../x" is
    // now "/c/x", whose parent is not the cache. A path that ends in a slash has an empty file
    // name and is refused, so the cache folder itself cannot be named that way.
    const std::string name = path.filename().string();
    if (path.parent_path() != GetCacheFolder().lexically_normal() || name.empty())
        return false;
    std::error_code error;
    const std::filesystem::path folder = GetCacheFolder() / name;
    // is_directory follows links, so a link needs its own test to keep it from passing as a site's
    // folder.
    if (std::filesystem::is_symlink(folder, error) || !std::filesystem::is_directory(folder, error) ||
        !std::filesystem::is_regular_file(folder / kSiteInfoFile, error))
        return false;
    return m_files.RemoveChild(name);
}

void CRDSClient::ResetSite(bool remove) {
    const CRDSSite* current = GetCurrentSite();
    if (current == nullptr)
        return;
    // A new session may start with a small byte count. Against an old mark of 500 kilobytes, its
    // first 3 would read as a loss.
    m_lastKilobytes = 0;
    m_startPageLink.clear();
    m_pending.clear();
    if (!remove)
        return;
    m_files.RemoveChild(SiteFolderName(*current));
    // siteinfo.xml went with the folder; clearing the flag lets CheckSiteComplete write it again.
    m_siteComplete = false;
    NavigateHome();
}

void CRDSClient::CheckSiteComplete() {
    const CRDSSite* current = GetCurrentSite();
    if (current == nullptr || !current->IsReady() || m_siteComplete)
        return;
    m_siteComplete = true;
    WriteSiteInfo(*current);
}

void CRDSClient::ProcessPendingPages() {
    const CRDSSite* current = GetCurrentSite();
    // During a load the entries stay in m_pending and a later flush takes them, so files are not
    // replaced while the view reads them.
    if (IsLoading() || current == nullptr)
        return;
    bool shown = false;
    for (const auto& [number, unused] : m_pending) {
        const CRDSInputPage* page = current->GetPage(number);
        if (page == nullptr || SavePage(*current, *page).empty())
            continue;
        const std::string& name = page->GetOutputName();
        // However many pages changed, there is one reload at most. The test for an empty name is
        // needed because find reports position 0 for an empty string, which would match every
        // address.
        shown = shown || (!name.empty() && m_currentAddress.find(name) != std::string::npos);
    }
    // Pages that were missing or could not be written are dropped too; another update has to queue
    // them again.
    m_pending.clear();
    if (shown)
        Refresh();
}

void CRDSClient::Refresh() {
    if (IsLoading())
        return;
    // The flag is set before the call, so that anything asking IsLoading during the reload already
    // sees it running.
    m_refreshing = true;
    ReloadView();
}

// ---- hooks of the feed ---------------------------------------------------------------------------

std::unique_ptr<CRDSSite> CRDSClient::CreateSite(unsigned long long siteKey, int buildTime) {
    // Sources beyond these are not mirrored: the packets of a site never made are dropped.
    if (GetSites().size() >= kMaxSites)
        return nullptr;
    return std::make_unique<CRDSSite>(siteKey, buildTime, this);
}

void CRDSClient::OnSiteCreated(CRDSSite* site) {
    if (!m_currentKey)
        m_currentKey = site->GetSiteKey();
}

void CRDSClient::OnSiteCleared(CRDSSite* site) {
    if (IsCurrent(site))
        ResetSite(true);
}

void CRDSClient::OnPageCreated(CRDSSite* site, CRDSInputPage* page) {
    // Saving comes before the test for the current site, so other sites are mirrored too. A page
    // that was not written gives an empty path, which leaves the start page link as it was.
    const std::string path = SavePage(*site, *page);
    if (!IsCurrent(site))
        return;
    if (path.find("index.html") != std::string::npos)
        m_startPageLink = kFileScheme + path;
    // Without a "pagecount" the value is 0x7FFFFFFFFFFFFFFF. Its low 32 bits, 0xFFFFFFFF, become
    // -1 as an int, which no count of pages equals, so the site is not taken for complete.
    if (site->GetCompletePageCount() == static_cast<int>(GetSiteInfoValue(*site, "pagecount") & 0xFFFFFFFF))
        CheckSiteComplete();
}

void CRDSClient::OnPageUpdated(CRDSSite* site, CRDSInputPage* page) {
    // The map is keyed by page number, so several updates of one page between two flushes cost a
    // single write.
    if (IsCurrent(site) && IsTagged(*page))
        m_pending[page->GetPageNumber()] = true;
}

void CRDSClient::OnPageInfoUpdated(CRDSSite* site, CRDSInputPage* page) {
    if (!IsCurrent(site))
        return;
    const std::string& name = page->GetOutputName();
    // The page on show is written and reloaded at once. During a refresh it is queued instead, so
    // that one reload does not set off another.
    if (!name.empty() && m_currentAddress.find(name) != std::string::npos && !m_refreshing) {
        SavePage(*site, *page);
        Refresh();
    } else {
        m_pending[page->GetPageNumber()] = true;
    }
}

void CRDSClient::OnPageIncludeUpdated(CRDSSite* site, CRDSInputPage* page) {
    // m_pending holds page numbers of the current site alone, so a page of another site cannot
    // wait there and is written now.
    if (!IsCurrent(site))
        SavePage(*site, *page);
    else if (IsTagged(*page))
        m_pending[page->GetPageNumber()] = true;
}
