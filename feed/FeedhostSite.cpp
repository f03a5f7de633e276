/*
 * Turns a folder of templates and plain files into numbered pages and keeps ports supplied with
 * their packets. Build files pages in three passes (default pages, crawl, folder walk), and only
 * then binds includes and renders templates, since an include may name a page filed later.
 * FilePage is the common entry for all but page 0: it packs a page, marks it pending and queues
 * its links, which feeds Crawl. Afterwards changes arrive through OnPageUpdated and
 * OnActiveRunChanged, which mostly just mark pages pending; OnTimerEvent packs and offers them.
 * m_pages and m_pending hold plain pointers, so they are emptied before the pages they point to
 * are freed.
 */
#include "feed/FeedhostSite.h"

#include <langinfo.h>
#include <locale.h>

#include <ctime>

#include <filesystem>

#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "feed/FeedWebText.h"
#include "feed/RDSSerialPort.h"
#include "kernel/BaseModule.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "kernel/WebServerPage.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "platform/ScopeGuard.h"

namespace {

// A row's position gives its page number: row 0 becomes page 1. The folder is relative to the
// site's root and ends in "/", the form PageFind compares against. The repeat is in seconds.
struct DefaultPage {
    const char* fileName;
    const char* folder;
    DWORD repeat;
};

// Pages 1 to 7: the schedule of the site's event, then the pages of the timed run.
constexpr DefaultPage kDefaultPageTable[CFeedhostSite::kDefaultPages] = {
    {"schedule.rds", "results/", 30},       {"current.rds", "results/", 20},
    {"attheline.rds", "results/", 30},      {"pitstops.rds", "results/", 30},
    {"RDSFeed.rds", "flash/", 30},          {"announcements.rds", "results/", 20},
    {"runinformation.rds", "results/", 20},
};

// The extension is written without its dot, which AddFiles puts in front. Level and repeat are
// handed unchanged to each page made for that kind.
struct FileKind {
    const char* extension;
    int level;
    DWORD repeat;
};

// The order matters: AddFiles goes through a folder once per row, so style sheets and scripts take
// page numbers before images, and images are the first to be left out of a folder when the numbers
// run out. Templates (".rds") are not listed because they enter as default pages or through the
// crawl.
constexpr FileKind kFileKinds[] = {{"css", 1, 20}, {"js", 1, 20},  {"html", 2, 30}, {"jpg", 3, 60},
                                   {"gif", 3, 60}, {"png", 3, 60}, {"swf", 3, 60}};

// Used for each page the crawl adds, whatever its extension; the table above applies to the folder
// walk only.
constexpr int kCrawledLevel = 2;
constexpr DWORD kCrawledRepeat = 40;
// Folders nest no deeper than this below a site's root; deeper ones are not walked.
constexpr int kMaxFolderDepth = 32;

// The NUL test stands apart because the parts are C strings, which end at their first NUL and so
// cannot carry one to search for.
bool HoldsAny(const std::string& text, std::initializer_list<const char*> parts) {
    for (const char* part : parts)
        if (text.find(part) != std::string::npos)
            return true;
    return text.find('\0') != std::string::npos;
}

}  // namespace

// Clear(false) skips the web server, as no page can be registered yet. The default pages are made
// here once and get their numbers from their table position, but they are not part of m_pages
// until a build files them.
CFeedhostSite::CFeedhostSite(int siteNumber, CRMComm* client, FeedLogSink log)
    : CRDSOutputStream(siteNumber), m_client(client), m_log(std::move(log)) {
    CRMCommObserver::Attach(client);
    Clear(false);
    m_info = std::make_unique<CFeedhostInfo>(client, this);
    m_info->SetPacketSize(GetFeedPacketSize());
    for (int i = 0; i < kDefaultPages; ++i) {
        const DefaultPage& page = kDefaultPageTable[i];
        m_defaultPages[std::size_t(i)] =
            std::make_unique<CFeedhostPage>(siteNumber, i + 1, 1, page.repeat, page.folder, page.fileName);
    }
}

// Clear runs first so that the web pages, which were made from references to the site and its
// pages, are removed while both still exist. It is wrapped because an exception that leaves a
// destructor ends the program.
CFeedhostSite::~CFeedhostSite() {
    QRVRunOutermost(
        "CFeedhostSite::~CFeedhostSite()", [this] { Clear(true); },
        ReportTo("The feed site did not end cleanly"));
    // Each page unhooks itself from the site as it goes.
    m_pending.clear();
    // Plain pointers go before the owners below free what they point to.
    m_pages.clear();
    m_builtPages.clear();
    // Members are destroyed in reverse order of declaration, so without these resets m_pages and
    // m_pending would be gone before the default pages and page 0 unhook from the site.
    for (auto& page : m_defaultPages)
        page.reset();
    m_info.reset();
}

// Without a sink the line is dropped. The name is read at each call, so a renamed site logs under
// its new name.
void CFeedhostSite::WriteLog(const std::string& text) const {
    if (m_log)
        m_log("Site \"" + GetParameter("name") + "\": " + text);
}

// Sums the filed pages only: a default run page whose Initialize failed during the build is not in
// m_pages and does not count.
DWORD CFeedhostSite::GetOriginalSize() const {
    QRV_TRY {
        DWORD size = 0;
        for (const auto& [number, page] : m_pages)
            size += page->GetRecordLength();
        return size;
    }
    QRV_CATCH("CFeedhostSite::GetOriginalSize()")
}

DWORD CFeedhostSite::GetCompressedSize() const {
    QRV_TRY {
        DWORD size = 0;
        for (const auto& [number, page] : m_pages)
            size += page->GetCompressedLength();
        return size;
    }
    QRV_CATCH("CFeedhostSite::GetCompressedSize()")
}

double CFeedhostSite::GetBandwidth() const {
    QRV_TRY {
        double sum = 0;
        for (const auto& [number, page] : m_pages) {
            // An interval of 0 counts as 1 second, which avoids a division by zero. As an example,
            // 6000 bytes every 30 seconds give 200, and the factor 10 / 8 below makes that 250
            // bytes per second.
            const DWORD interval = std::max<DWORD>(1, page->GetRepeatInterval());
            sum += double(page->GetCompressedLength() / interval);
        }
        return sum * 10 / 8;
    }
    QRV_CATCH("CFeedhostSite::GetBandwidth()")
}

// A lowest of 0 means that no serial port was met yet, so the first one sets the value and later
// ones can only reduce it. With lines at 19200 and 9600 the result is 9600 / 1024 = 9.375.
double CFeedhostSite::GetMaxDataRate() const {
    QRV_TRY {
        int lowest = 0;
        for (const CRDSOutputPort* port : m_ports)
            if (const auto* serial = dynamic_cast<const CRDSSerialPort*>(port);
                serial != nullptr && port->GetKind() == kRDSPortSerial)
                lowest = lowest == 0 ? serial->GetBaudRate() : std::min(lowest, serial->GetBaudRate());
        return double(lowest) / 1024;
    }
    QRV_CATCH("CFeedhostSite::GetMaxDataRate()")
}

// The name is encoded for the URL path first and for HTML second, because it sits in a path inside
// an attribute. The percentage is the share saved: 100 kb packed to 25 kb shows 75.0 %. An empty
// site, or one whose packed size exceeds the original, shows 0.0 %. Without a serial port the
// bandwidth cell is never red.
std::string CFeedhostSite::GetSiteAsHTMLRow() const {
    QRV_TRY {
        const std::string name = GetParameter("name");
        std::string row = "<TR><TD><A HREF=\"/rds/" + HtmlText(UrlPathText(name)) + "/content.html\">" +
                          HtmlText(name) + "</A></TD>";
        row += "<TD>" + HtmlText(m_root) + "</TD>";
        row += FeedFormat("<TD>%ld</TD>", long(m_pages.size()));
        row += "<TD>" + HtmlText(GetParameter("width")) + " x " + HtmlText(GetParameter("height")) + "</TD>";
        const DWORD original = GetOriginalSize();
        const DWORD compressed = GetCompressedSize();
        row += FeedFormat("<TD>%0.1f kb</TD><TD>%0.1f kb</TD>", original / 1024.0, compressed / 1024.0);
        double ratio = compressed > 0 && original > 0 ? double(compressed) / double(original) : 1.0;
        ratio = std::min(ratio, 1.0);
        row += FeedFormat("<TD>%0.1f %%</TD>", (1 - ratio) * 100);
        const double bandwidth = GetBandwidth() / 1024;
        const double most = GetMaxDataRate();
        row += FeedFormat("<TD%s>%0.2f KB/sec</TD>", most != 0 && most < bandwidth ? " bgcolor='red'" : "",
                          bandwidth);
        return row + "</TR>\n";
    }
    QRV_CATCH("CFeedhostSite::GetSiteAsHTMLRow()")
}

// The locale object is built from the environment and only queried, so setlocale is not needed. A
// locale that cannot be loaded counts as a 24-hour one.
bool CFeedhostSite::LocaleUsesTwelveHours() {
    locale_t user = newlocale(LC_TIME_MASK, "", locale_t(nullptr));
    if (user == locale_t(nullptr))
        return false;
    // The text belongs to the locale object, so it is copied into a string before freelocale
    // releases it.
    const std::string format = nl_langinfo_l(T_FMT, user);
    freelocale(user);
    // These are the strftime marks of a 12-hour clock: the hour as 01 to 12, padded with a zero or
    // a space, the whole 12-hour time, and the AM/PM mark. A format such as "%H:%M:%S" holds none
    // of them.
    for (const char* mark : {"%I", "%l", "%r", "%p"})
        if (format.find(mark) != std::string::npos)
            return true;
    return false;
}

std::string CFeedhostSite::GetTimeString(DWORD time, bool withDate, bool withoutZone) {
    QRV_TRY {
        return GetTimeString(time, withDate, withoutZone, LocaleUsesTwelveHours());
    }
    QRV_CATCH("CFeedhostSite::GetTimeString()")
}

// Time 48600 with withoutZone gives "13:30", or "01:30 PM" on the 12-hour clock; with the date the
// first becomes "01-01-1970   13:30".
std::string CFeedhostSite::GetTimeString(DWORD time, bool withDate, bool withoutZone, bool twelveHours) {
    const std::time_t seconds = std::time_t(time);
    std::tm fields{};
    if (withoutZone)
        gmtime_r(&seconds, &fields);
    else
        localtime_r(&seconds, &fields);
    const char* format = twelveHours ? (withDate ? "%d-%m-%Y   %I:%M %p" : "%I:%M %p")
                                     : (withDate ? "%d-%m-%Y   %H:%M" : "%H:%M");
    char text[128];
    // The module keeps the "C" locale, whose AM and PM these are.
    const std::size_t length = std::strftime(text, sizeof text, format, &fields);
    return std::string(text, length);
}

// Call this before Build: FilePage makes a web page at the moment it files a page, so pages filed
// earlier stay without one until the next build.
void CFeedhostSite::SetWebPages(CBaseModule* module, WebPageMaker maker) {
    m_webModule = module;
    m_webPageMaker = std::move(maker);
}

// Web pages are removed before the pages they refer to are freed. m_root must stay untouched here,
// because OnActiveRunChanged passes m_root itself to Build by reference, and Build still needs it
// after this call.
void CFeedhostSite::Clear(bool unregister) {
    QRV_TRY {
        m_nextPageNumber = kFirstBuiltPage;
        m_pagesFullTold = false;
        m_eventId = -1;
        // A page's web page goes by the path it was registered under: the site's name may have
        // changed since.
        if (unregister && m_webModule != nullptr)
            for (const auto& [number, path] : m_webPaths)
                m_webModule->WebServerRemovePage(path);
        m_webPaths.clear();
        // Pages 0 to 7 are the site's own for its whole life; only the built ones go.
        m_pending.clear();
        m_pages.clear();
        m_builtPages.clear();
    }
    QRV_CATCH("CFeedhostSite::Clear()")
}

// Whether the site stays the same is decided before Clear, which resets m_eventId to -1. The start
// link "||index.rds" has an empty base and an empty relative path, so it names the file in the
// root. When old packets are dropped, the new pages simply stay pending until the next
// OnTimerEvent.
void CFeedhostSite::Build(const std::string& root, int eventId, bool force) {
    QRV_TRY {
        const bool keep = force || (eventId == m_eventId && root == m_root);
        Clear(true);
        m_eventId = eventId;
        m_buildTime = GetTimeOfDay();
        m_root = root;
        ++m_builds;
        m_linkQueue.clear();
        m_linkQueue.push_back("||index.rds");
        COutputPageObserver::Attach(m_info.get());
        m_pages[0] = m_info.get();
        ImportSchedule();
        ImportCurrentRun(GetTimedRun(), true);
        Crawl();
        AddDirectory(std::string(), 0);
        m_parameters.Add("pagecount", static_cast<int>(m_pages.size()) - 1);
        std::vector<CFeedhostPage*> documents;
        for (const auto& [number, page] : m_pages)
            if (auto* document = dynamic_cast<CFeedhostPage*>(page);
                document != nullptr && page->GetFeedDocument() != 0)
                documents.push_back(document);
        for (CFeedhostPage* page : documents) {
            // Waits until the crawl and the folder walk are done, as PageFind can only bind an
            // include to a page that is already filed.
            UpdatePageIncludes(page);
            // Only now does the document hold what it sends: filing left it unpacked.
            PackPage(page);
        }
        if (keep)
            ClearAllPackets(m_siteNumber & 7);
        else
            NotifySiteUpdated(nullptr);
    }
    QRV_CATCH("CFeedhostSite::Build()")
}

// The schedule is filed whatever Initialize returns, unlike the run pages, so page 1 is present
// after each completed import. It gets no run of its own, only the timed run set beforehand.
void CFeedhostSite::ImportSchedule() {
    QRV_TRY {
        CFeedhostPage& schedule = GetDefaultPage(kScheduleNumber);
        schedule.SetTimedRun(GetTimedRunId());
        schedule.Initialize(m_client, m_eventId, m_root, CFeedhostPage::kNoRun, std::string());
        FilePage(&schedule);
    }
    QRV_CATCH("CFeedhostSite::ImportSchedule()")
}

// Build passes add as true; a run change passes false, because the pages already have their place.
// A run page that failed to initialize during the build therefore stays unfiled until a later
// build succeeds with it.
void CFeedhostSite::ImportCurrentRun(CRun* run, bool add) {
    QRV_TRY {
        const int runId = run != nullptr ? static_cast<int>(run->GetID()) : CFeedhostPage::kNoRun;
        for (int number = kFirstRunPage; number <= kDefaultPages; ++number) {
            CFeedhostPage& page = GetDefaultPage(number);
            page.SetTimedRun(GetTimedRunId());
            if (page.Initialize(m_client, m_eventId, m_root, runId, std::string()) && add)
                FilePage(&page);
        }
    }
    QRV_CATCH("CFeedhostSite::ImportCurrentRun()")
}

// Works breadth first: adding a page runs FilePage, which appends that page's own links to the
// queue being emptied here.
void CFeedhostSite::Crawl() {
    QRV_TRY {
        while (!m_linkQueue.empty()) {
            // A copy is needed, since pop_front destroys the entry and ProcessLink cuts the link
            // down to its file name.
            std::string link = m_linkQueue.front();
            m_linkQueue.pop_front();
            std::string folder;
            if (!ProcessLink(link, folder)) {
                // ProcessLink has already cut off the folder parts by now, so
                // "results/|../|a:b.rds" is logged as "a:b.rds".
                WriteLog("a link to \"" + link + "\" was refused: it names no file of the site.");
                continue;
            }
            // This check ends the crawl when templates include each other: a file that is already
            // filed is not read again, so its links are not queued again.
            if (PageFind(folder, link) != nullptr)
                continue;
            // The number is used up even if Initialize then fails, so the page numbers of a site
            // may have gaps.
            const int number = AllocatePageNumber();
            if (number < 0)
                continue;
            auto page = std::make_unique<CFeedhostPage>(m_siteNumber, number, kCrawledLevel, kCrawledRepeat,
                                                        folder, link);
            page->SetTimedRun(GetTimedRunId());
            if (page->Initialize(m_client, m_eventId, m_root, CFeedhostPage::kNoRun, std::string()))
                AddPageToSite(std::move(page));
        }
    }
    QRV_CATCH("CFeedhostSite::Crawl()")
}

// The subfolder is empty for the root and otherwise ends in "/". Subfolders are handled before the
// folder's own files, so deeper files take lower page numbers. At depth 32 the files are still
// added, but no folder below is entered.
void CFeedhostSite::AddDirectory(const std::string& subfolder, int depth) {
    QRV_TRY {
        const auto folder = platform::ResolveBelow(std::filesystem::path(m_root), subfolder);
        if (!folder)
            return;
        std::vector<std::string> subfolders;
        platform::WalkFolder(
            *folder,
            [&subfolders](const platform::FolderEntry& entry) {
                // Dot-folders are hidden ones; symbolic links are never folders here.
                const std::string name = entry.path.filename().string();
                if (entry.isFolder && !name.empty() && name[0] != '.')
                    subfolders.push_back(name);
                return true;
            },
            false);
        if (depth < kMaxFolderDepth)
            for (const std::string& name : subfolders)
                AddDirectory(subfolder + name + "/", depth + 1);
        AddFiles(subfolder);
    }
    QRV_CATCH("CFeedhostSite::AddDirectory()")
}

void CFeedhostSite::AddFiles(const std::string& subfolder) {
    QRV_TRY {
        const auto folder = platform::ResolveBelow(std::filesystem::path(m_root), subfolder);
        if (!folder)
            return;
        std::vector<std::string> files;
        platform::WalkFolder(
            *folder,
            [&files](const platform::FolderEntry& entry) {
                std::error_code ec;
                // symlink_status looks at the entry itself and does not follow it, so a link to a
                // regular file is left out. With the error code, an entry that cannot be examined
                // is skipped instead of raising an exception.
                if (std::filesystem::symlink_status(entry.path, ec).type() ==
                    std::filesystem::file_type::regular)
                    files.push_back(entry.path.filename().string());
                return true;
            },
            false);
        for (const FileKind& kind : kFileKinds) {
            const std::string suffix = std::string(".") + kind.extension;
            for (const std::string& name : files) {
                // The name must be longer than the suffix, so a file called just ".css" is not
                // taken. The comparison is case-sensitive: "logo.png" is added, "logo.PNG" is not.
                if (name.size() <= suffix.size() ||
                    name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                    continue;
                const int number = AllocatePageNumber();
                if (number < 0)
                    return;
                auto page = std::make_unique<CFeedhostPage>(m_siteNumber, number, kind.level, kind.repeat,
                                                            subfolder, name);
                // The content is read first because AddPageToSite files and packs the page at
                // once.
                page->FileImport(m_root);
                AddPageToSite(std::move(page));
            }
        }
    }
    QRV_CATCH("CFeedhostSite::AddFiles()")
}

// Rewrites both arguments in place. For "results/|../flash/|a.rds" the base is "results/", ".."
// takes it to the root, and "flash/" is appended, leaving folder "flash/" and link "a.rds". A link
// without "|" leaves the folder as the caller set it. After a refusal the folder is unchanged, but
// the link may already be shortened.
bool CFeedhostSite::ProcessLink(std::string& link, std::string& folder) {
    QRV_TRY {
        const std::size_t first = link.find('|');
        if (first == std::string::npos)
            return !HoldsAny(link, {"/", "\\", "..", ":"});
        const std::string base = link.substr(0, first);
        link.erase(0, first + 1);
        std::string relative;
        const std::size_t second = link.find('|');
        if (second != std::string::npos) {
            relative = link.substr(0, second);
            link.erase(0, second + 1);
        }
        if (HoldsAny(link, {"/", "\\", "..", ":"}) || HoldsAny(relative, {"\\", ":"}))
            return false;
        folder = base;
        std::size_t from = 0;
        for (std::size_t slash = relative.find('/'); slash != std::string::npos;
             slash = relative.find('/', from)) {
            const std::string part = relative.substr(from, slash - from);
            from = slash + 1;
            if (part == "..") {
                // The search starts before the closing "/": for "a/b/" it begins at index 2, finds
                // the slash at 1 and leaves "a/". A folder shorter than two characters is handled
                // apart because size() - 2 would wrap around; it becomes the root.
                const std::size_t cut =
                    folder.size() < 2 ? std::string::npos : folder.rfind('/', folder.size() - 2);
                folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
            } else {
                folder += part + "/";
            }
        }
        return true;
    }
    QRV_CATCH("CFeedhostSite::ProcessLink()")
}

// An include whose link is refused or whose target is not found keeps the target it had. The page
// is rendered in either case, so callers also use this for pages without includes.
void CFeedhostSite::UpdatePageIncludes(CFeedhostPage* page) {
    QRV_TRY {
        for (const auto& [number, include] : page->GetIncludeItems()) {
            std::string link = page->GetFolder() + "|" + include->GetPath() + "|" + include->GetFile();
            std::string folder;
            if (!ProcessLink(link, folder))
                continue;
            COutputPage* target = PageFind(folder, link);
            // Page 0 and pages that are not a CFeedhostPage cannot be the target of an include.
            if (auto* found = dynamic_cast<CFeedhostPage*>(target);
                found != nullptr && target != m_info.get())
                include->SetTargetPage(found);
        }
        page->RDSExport();
    }
    QRV_CATCH("CFeedhostSite::UpdatePageIncludes()")
}

// Numbers run from 8 to 511, so a build can hand out 504 of them. The call after 511 finds 512 and
// returns -1. Numbers are not given back; only Clear starts the count again.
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

// Takes ownership in every case: a refused page is destroyed on return. The plain pointer is taken
// before the move, which leaves the argument empty. The page's site number is compared with the
// low three bits of this site's number, the same form Build uses to clear the ports.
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
        m_builtPages[DWORD(number)] = std::move(page);
        FilePage(added);
        return true;
    }
    QRV_CATCH("CFeedhostSite::AddPageToSite()")
}

// The packet size is set before PackPage so that the first packets are already built with it. A
// template just read gets no packets here; Build packs it again after rendering.
void CFeedhostSite::FilePage(COutputPage* page) {
    QRV_TRY {
        const DWORD number = DWORD(page->GetPageNumber());
        COutputPageObserver::Attach(page);
        page->SetPacketSize(GetFeedPacketSize());
        PackPage(page);
        m_pages[number] = page;
        m_pending[number] = page;
        if (auto* feedPage = dynamic_cast<CFeedhostPage*>(page))
            feedPage->AddLinksToQueue(m_linkQueue);
        if (m_webModule != nullptr && m_webPageMaker) {
            // The path is recorded only if the maker returned a web page, so Clear removes exactly
            // what was registered, even after the site was renamed.
            const std::string path = GetParameter("name") + "/" + page->GetOutputName();
            if (auto webPage = m_webPageMaker(*this, *page, path)) {
                m_webModule->WebServerAddPage(std::move(webPage));
                m_webPaths[number] = path;
            }
        }
    }
    QRV_CATCH("CFeedhostSite::FilePage()")
}

// Pages of other types have no rendering step to wait for and are packed at any time.
void CFeedhostSite::PackPage(COutputPage* page) {
    QRV_TRY {
        const auto* feedPage = dynamic_cast<const CFeedhostPage*>(page);
        if (feedPage == nullptr || feedPage->IsReadyToSend())
            page->BuildPackets();
        else
            page->ClearPackets();
    }
    QRV_CATCH("CFeedhostSite::PackPage()")
}

// Both names must match exactly, with the folder written as "results/" or left empty for the root.
// If several pages match, the one with the lowest number is returned, as the map is ordered by
// number.
COutputPage* CFeedhostSite::PageFind(const std::string& folder, const std::string& fileName) const {
    for (const auto& [number, page] : m_pages)
        if (page->GetFolder() == folder && page->GetFilename() == fileName)
            return page;
    return nullptr;
}

// Differs from PageFind in comparing the source file name instead of the page's file name.
COutputPage* CFeedhostSite::PageFindOnDisk(const std::string& folder, const std::string& fileName) const {
    for (const auto& [number, page] : m_pages)
        if (page->GetFolder() == folder && page->GetSourceFilename() == fileName)
            return page;
    return nullptr;
}

// Several changes between two ticks leave one pending entry, so the page is packed once. A page
// that is not filed, such as a run page that failed during the build, is ignored.
void CFeedhostSite::OnPageUpdated(COutputPage* page) {
    QRV_TRY {
        if (page == nullptr)
            return;
        if (page == m_info.get()) {
            // Page 0 is offered at once and does not wait for the next tick.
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

// The flag decides, not the pointer, because the announced run may be null, which means that no
// run is timed.
CRun* CFeedhostSite::GetTimedRun() const {
    if (m_announcing)
        return m_announcedRun;
    return m_client != nullptr ? m_client->GetActiveRun() : nullptr;
}

int CFeedhostSite::GetTimedRunId() const {
    const CRun* run = GetTimedRun();
    return run != nullptr ? static_cast<int>(run->GetID()) : CFeedhostPage::kNoRun;
}

// The run type is compared as well, so the same run announced with another type is taken up again.
// On a null run only page 0 is switched; the run pages keep the content of the last run.
void CFeedhostSite::OnActiveRunChanged(CRun* run) {
    QRV_TRY {
        if (run != nullptr && run == m_currentRun && run->GetRunType() == m_currentRunType)
            return;
        // The client announces the run from inside the change that made it active, before its
        // mirror names it: until this returns, the announced run is the timed one.
        m_announcedRun = run;
        m_announcing = true;
        const platform::ScopeGuard announced([this] { m_announcing = false; });
        if (run != nullptr) {
            // A run may belong to a sub-event, while the site is built for the top-level one, so
            // the root is compared. Another run below the same root does not cause a rebuild.
            Cevent* root = m_client->EventGetRoot(m_client->EventFind(run->GetEventID()));
            if (root != nullptr && int(root->GetID()) != m_eventId)
                Build(m_root, int(root->GetID()), true);
        }
        m_currentRun = run;
        m_info->RunConnect(run);
        if (run == nullptr)
            return;
        ImportCurrentRun(run, false);
        // A page whose views all answered at once reports nothing more: it is rendered and sent
        // here.
        for (int number = kFirstRunPage; number <= kDefaultPages; ++number) {
            UpdatePageIncludes(&GetDefaultPage(number));
            OnPageUpdated(&GetDefaultPage(number));
        }
        // The schedule and crawled pages whose tables or labels took the timed run follow the
        // new one.
        std::vector<CFeedhostPage*> following;
        if (m_pages.count(DWORD(kScheduleNumber)) != 0)
            following.push_back(&GetDefaultPage(kScheduleNumber));
        for (const auto& [number, owned] : m_builtPages)
            if (auto* page = dynamic_cast<CFeedhostPage*>(owned.get()))
                following.push_back(page);
        for (CFeedhostPage* page : following) {
            // Pages that do not depend on the timed run keep their data and are not sent again.
            if (!page->FollowsTimedRun())
                continue;
            page->SetTimedRun(GetTimedRunId());
            page->Initialize(m_client, m_eventId, m_root, CFeedhostPage::kNoRun, std::string());
            UpdatePageIncludes(page);
            OnPageUpdated(page);
        }
        m_currentRunType = run->GetRunType();
    }
    QRV_CATCH("CFeedhostSite::OnActiveRunChanged()")
}

// Forgetting the pointer also lets the next announcement through OnActiveRunChanged, even if it
// brings the same run with the same type.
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
        // A pending page's packets are of its content before the change (or none yet): its new
        // build goes out below, and a port holding the old copy would refuse it.
        for (const auto& [number, page] : m_pages)
            if (page->ShouldRepeat() && m_pending.count(number) == 0)
                NotifySiteUpdated(page);
        if (!m_pending.empty()) {
            for (const auto& [number, page] : m_pending)
                PackPage(page);
            NotifySiteUpdated(nullptr);
        }
    }
    QRV_CATCH("CFeedhostSite::OnTimerEvent()")
}

// Nothing is packed here, so callers must have called PackPage first. Offering a single page
// leaves the pending pages as they are; only the call with null empties the list.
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
