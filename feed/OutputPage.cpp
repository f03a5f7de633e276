/*
 * Turns a page's names and data into numbered packets and keeps the two-way link between pages and
 * their observers. Data comes in through FileImport or SetData, BuildPackets makes packets of it
 * under new counters, and ShouldRepeat paces the resending of that same build. These are separate
 * calls: new data, a new file name or a new packet size reaches the packets at the next
 * BuildPackets, and none of the methods here calls NotifyPageUpdated on its own. The link is
 * stored in a list on both sides, so each destructor removes itself from the other side's list.
 */
#include "feed/OutputPage.h"

#include <algorithm>
#include <filesystem>

#include "feed/FeedWebText.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "kernel/WebServerPage.h"
#include "platform/Files.h"
#include "platform/Path.h"

COutputPageObserver::~COutputPageObserver() {
    // A page's Detach never calls back, so the list stays as it is while we walk it.
    for (COutputPage* page : m_pages)
        page->Detach(this);
    m_pages.clear();
}

// Registers both sides, and is the entry point to use for that. The page is told even when it is
// already listed here; its own duplicate check makes that harmless. A null page is ignored.
void COutputPageObserver::Attach(COutputPage* page) {
    QRV_TRY {
        if (page == nullptr)
            return;
        if (std::find(m_pages.begin(), m_pages.end(), page) == m_pages.end())
            m_pages.push_back(page);
        page->Attach(this);
    }
    QRV_CATCH("COutputPageObserver::Attach()")
}

void COutputPageObserver::RemoveSubject(COutputPage* page) {
    // Must not call page->Detach: the page's destructor is walking its observer list at this
    // moment, and an erase there would invalidate the walk. A page that is not listed changes
    // nothing.
    m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), page), m_pages.end());
}

// The id bits are set in the initialiser list because the countdown below reads the page number
// back out of them. Page 7 with interval 5 starts at 7 % 5 = 2, so ShouldRepeat answers false
// twice, then true, and from then on true at every fifth call.
COutputPage::COutputPage(int siteNumber, int pageNumber, int level, DWORD repeatInterval,
                         const std::string& folder, const std::string& fileName)
    : m_pageIdBits(MakePageIdBits(siteNumber, pageNumber, level)), m_repeatInterval(repeatInterval) {
    // The folder must be in its final form before SetFilename runs, which copies it to the front
    // of the output name. No separator is added between the two, so a folder needs its own
    // trailing slash: "/flash/" and "index.rds" give "flash/index.html".
    QRV_TRY {
        m_folder = ReplaceAll(folder, "\\", "/");
        if (!m_folder.empty() && m_folder[0] == '/')
            m_folder.erase(0, 1);
        m_sourceFileName = fileName;
        SetFilename(fileName);
        m_repeatCountdown = repeatInterval == 0 ? 0 : static_cast<DWORD>(GetPageNumber()) % repeatInterval;
    }
    QRV_CATCH("COutputPage::COutputPage()")
}

COutputPage::~COutputPage() {
    // RemoveSubject changes the observer's list and leaves m_observers alone, so this loop can
    // walk it directly.
    for (COutputPageObserver* observer : m_observers)
        observer->RemoveSubject(this);
    m_observers.clear();
    ClearPackets();
}

// With interval 3, a true answer reloads the countdown with 2, so the next calls give false,
// false, true. SetRepeatInterval leaves a running countdown alone; the new interval counts from
// the next reload.
bool COutputPage::ShouldRepeat() {
    if (m_repeatCountdown != 0) {
        --m_repeatCountdown;
        return false;
    }
    // An interval of 0 repeats every tick, as 1 does, rather than counting down from 2^32 - 1.
    m_repeatCountdown = m_repeatInterval == 0 ? 0 : m_repeatInterval - 1;
    return true;
}

// Stores the page's side of the link only. Called directly, it leaves the page out of the
// observer's list, and the observer's destructor would then not unhook itself here; go through
// COutputPageObserver::Attach.
void COutputPage::Attach(COutputPageObserver* observer) {
    QRV_TRY {
        if (observer != nullptr &&
            std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
            m_observers.push_back(observer);
    }
    QRV_CATCH("COutputPage::Attach()")
}

void COutputPage::Detach(COutputPageObserver* observer) {
    // The observer's own list keeps the page, which is what lets the observer's destructor call
    // this while walking that list.
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

// Rebuilds the output name from the folder each time, so repeated calls do not pile up. The last
// dot decides: "a.b.rds" has the extension "rds" and becomes "a.b.html". Dots in the folder do not
// count, as only the name is searched.
void COutputPage::SetFilename(const std::string& name) {
    QRV_TRY {
        m_fileName = name;
        m_outputName = m_folder;
        const std::size_t dot = name.rfind('.');
        if (dot == std::string::npos) {
            m_outputName += name;
            return;
        }
        m_extension = name.substr(dot + 1);
        if (name == "RDSFeed.rds") {
            // This full name has to be tested before the extension: it also ends in "rds" and
            // would otherwise become an .html page.
            m_outputName += name.substr(0, dot) + ".xml";
            m_feedDocument = 1;
        } else if (m_extension == "rds") {
            m_outputName += name.substr(0, dot) + ".html";
            m_feedDocument = 1;
        } else {
            m_outputName += name;
            m_feedDocument = 0;
        }
    }
    QRV_CATCH("COutputPage::SetFilename()")
}

// Reads the file under its stored name, not its output name, so an .rds page loads its template.
// The root and the source name are recorded before the read and stay changed when it fails.
bool COutputPage::FileImport(const std::string& root) {
    QRV_TRY {
        m_importRoot = root;
        m_sourceFileName = m_fileName;
        // The name may come from an administration page: it must not lead out of the site's root.
        const auto path =
            platform::ResolveBelow(std::filesystem::path(platform::ToSlashes(root)), m_folder + m_fileName);
        if (!path)
            return false;
        std::optional<std::string> content = platform::ReadWholeFile(*path);
        if (!content)
            return false;
        if (!content->empty())
            m_data.assign(content->begin(), content->end());
        return true;
    }
    QRV_CATCH("COutputPage::FileImport()")
}

// The search goes on behind each match in the original text, so inserted text is not searched
// again: replacing "aa" by "b" in "aaa" gives "ba". An empty search string has to be turned away
// first, because it matches everywhere without moving forward and the loop would not end.
std::string COutputPage::ReplaceAll(const std::string& text, const std::string& what,
                                    const std::string& with) {
    QRV_TRY {
        if (what.empty())
            return text;
        std::string out;
        std::size_t from = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
            out.append(text, from, at - from);
            out += with;
            from = at + what.size();
        }
        out.append(text, from, std::string::npos);
        return out;
    }
    QRV_CATCH("COutputPage::ReplaceAll()")
}

// A record of 1000 bytes compressed to 250 gives 75.0. If compression made it larger, say 1100,
// the ratio is capped at 1 and the result is 0.0. The zero test avoids a division by zero before
// the first build and after a refused one.
double COutputPage::GetCompressionRatio() const {
    if (m_recordLength == 0)
        return 0.0;
    const double ratio = static_cast<double>(m_compressedLength) / static_cast<double>(m_recordLength);
    return 100.0 * (1.0 - std::min(ratio, 1.0));
}

// Drops the packets only; the counters, the lengths and the active flag keep their values.
void COutputPage::ClearPackets() {
    m_packets.clear();
}

// The counters advance first because CutPackets is handed the new values, so a refused build uses
// up a step as well. The three stages form one else-if chain: the first to fail names the refusal
// and the later ones are skipped.
bool COutputPage::BuildPackets() {
    QRV_TRY {
        AdvanceBuildCounters(m_pageSequence, m_pageVersion);
        ClearPackets();

        SFeedPageRecord record;
        record.folder = m_folder;
        record.fileName = m_fileName;
        record.feedDocument = static_cast<DWORD>(m_feedDocument);
        record.data = m_data;
        std::vector<BYTE> bytes;
        std::vector<BYTE> escaped;
        DWORD compressedLength = 0;
        const char* refusal = nullptr;
        if (!SerialisePageRecord(record, bytes))
            refusal = "a folder or file name too long";
        else if (!MakeEscapedPayload(bytes, escaped, compressedLength))
            refusal = "compression failed";
        else if (!CutPackets(m_pageIdBits, m_pageSequence, m_pageVersion, escaped, m_packetSize, m_packets))
            refusal = "more packets than a page may have";
        if (refusal != nullptr) {
            // The list was already handed to CutPackets, so it is emptied again and a refused page
            // holds no packets.
            m_packets.clear();
            m_recordLength = m_compressedLength = 0;
            // A later successful build does not set the page active again; that takes SetActive.
            m_active = 0;
            TraceMessage("Page %s%s not sent: %s (%u bytes of data)", m_folder, m_fileName, refusal,
                         static_cast<unsigned>(m_data.size()));
            return false;
        }
        m_recordLength = static_cast<DWORD>(bytes.size());
        m_compressedLength = compressedLength;
        return true;
    }
    QRV_CATCH("COutputPage::BuildPackets()")
}

// Observers are told in attach order. One that is detached by another during the loop is still in
// the copy and still gets its call, so observers must stay alive until the loop ends.
void COutputPage::NotifyPageUpdated() {
    QRV_TRY {
        // A copy: an observer may detach itself while it is told.
        const std::vector<COutputPageObserver*> observers = m_observers;
        for (COutputPageObserver* observer : observers)
            observer->OnPageUpdated(this);
    }
    QRV_CATCH("COutputPage::NotifyPageUpdated()")
}

void COutputPage::SetEnvelope(const std::string& version, const std::string& id, const std::string& type,
                              const std::string& pageType) {
    m_envelopeVersion = version;
    m_envelopeId = id;
    m_envelopeType = type;
    m_envelopePageType = pageType;
}

// Both limits are themselves accepted. Packets already built keep their old size until the next
// BuildPackets.
bool COutputPage::SetPacketSize(int packetSize) {
    if (packetSize < kFeedMinPacketSize || packetSize > kFeedMaxPacketSize)
        return false;
    m_packetSize = packetSize;
    return true;
}

// The row attributes are inserted unescaped directly after "<TR", so the caller passes finished
// markup with a leading space. The checkbox name carries the page number: page 12 is "page12".
std::string COutputPage::GetPageAsHTMLRow(const std::string& siteName,
                                          const std::string& rowAttributes) const {
    QRV_TRY {
        std::string row = "<TR";
        row += IsFileChanged() ? " style='background-color: red;'" : rowAttributes;
        row += ">";
        row += FeedFormat("<TD><input type=checkbox name='page%ld'%s></TD>", long(GetPageNumber()),
                          GetActive() != 0 ? " CHECKED" : "");
        if (GetPageNumber() == 0) {
            row += "<TD><B>Site Information</B></TD>";
        } else {
            // Encoded twice on purpose: first as part of a URL, then as HTML when it is placed in
            // the attribute. The link uses the output name, the name under which users see the
            // page.
            const std::string address = "/rds/" + UrlPathText(siteName + "/" + GetOutputName());
            std::string edit =
                GetFolder().empty() ? std::string() : "path=" + UrlQueryText(GetFolder()) + "&";
            // The editor gets the source name, since it is the template file that is edited and
            // not the rendered output.
            edit += "file=" + UrlQueryText(GetSourceFilename());
            row += "<TD><A HREF=\"" + HtmlText(address) + "\"> " + HtmlText(GetFilename()) + "</A>";
            // Feed documents get a raw and an edit link, style sheets an edit link, and other
            // pages just the link to themselves.
            if (GetFeedDocument() != 0)
                row += " (<A HREF=\"" + HtmlText(address) +
                       "?raw=yes\">raw</A>, <A HREF=\"editcontent.html?" + HtmlText(edit) + "\">edit</A>)";
            else if (GetExtension() == "css")
                row += " (<A HREF=\"editcontent.html?" + HtmlText(edit) + "\">edit</A>)";
            row += "</TD>";
        }
        row += FeedFormat("<TD align=right>%ld</TD><TD align=right>%ld</TD>", long(GetRecordLength()),
                          long(GetCompressedLength()));
        row += FeedFormat("<TD align=right>%0.1f%%</TD><TD align=right>%d</TD>", GetCompressionRatio(),
                          int(GetPackets().size()));
        row += FeedFormat("<TD align=right>%ld</TD><TD align=right>%ld</TD><TD align=right>%d</TD>",
                          long(GetLevel()), long(GetRepeatInterval()), int(GetPageSequence()));
        return row + "</TR>\n";
    }
    QRV_CATCH("COutputPage::GetPageAsHTMLRow()")
}
