/*
 * Assembles a page from its packets: AddPacket hands each payload to the collector, rebuilds the
 * record from the joined bytes once the collector reports a build complete, and passes it to
 * ParseData. For a feed document ParseData calls RDSImport, which walks the text once and gives
 * the elements it cuts out to RDSParseTag; items land in m_content, while placeholders and error
 * remarks join the literal text in the segment list. A failure after the content was exchanged
 * puts the old names and content back. The info cursor points into m_content, so code that
 * replaces the content must reset the cursor too.
 */
#include "feed/RDSInputPage.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "common/XmlDocument.h"
#include "kernel/QRVException.h"

namespace {

// Reads the digits at the start of the text and stops at the first other character: "12px" gives
// 12, an empty text or "x5" gives 0. The limit is checked before a digit is added, so the result
// never exceeds 1000000009 and fits a 32-bit long; "12345678901" stops at 123456789.
long LeadingDecimal(const std::string& text) {
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > 100000000L)
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "TABLE" and 3 give "#TABLE#3". The longest kind used here, SERVERINFO, needs at most 33 of the
// 48 bytes even with a 64-bit number.
std::string Placeholder(const char* kind, long number) {
    char text[48];
    std::snprintf(text, sizeof text, "#%s#%ld", kind, number);
    return text;
}

// Judges one path component and does not look for a slash: FeedMirrorPath splits the folder at
// slashes and checks the name for one itself. The bytes are read as unsigned, so that those from
// 0x80 up are not taken for negative values below 0x20.
bool SafeComponent(const std::string& part) {
    if (part.empty() || part == "." || part == "..")
        return false;
    for (unsigned char c : part)
        if (c < 0x20 || c == 0x7F || c == '\\' || c == ':')
            return false;
    return true;
}

}  // namespace

// m_pageId changes only on success, so a refused element leaves a new object at -1. A pageid that
// does not start with a digit still succeeds and gives 0.
bool CRDSInclude::RDSImport(const std::string& element) {
    QRV_TRY {
        CXmlDocument document;
        if (!document.DocumentParse(element) || !document.ElementFind("rds_include"))
            return false;
        const std::string pageId = document.AttributeGet("pageid");
        if (pageId.empty())
            return false;
        m_pageId = LeadingDecimal(pageId);
        return true;
    }
    QRV_CATCH("CRDSInclude::RDSImport()")
}

// Folder "a/b" and name "x.gif" give "a/b/x.gif"; an empty folder gives the name alone. One slash
// at the end of the folder is accepted, because the loop ends before it would see an empty part,
// while "/a" and "a//b" do yield an empty part and are refused.
std::optional<std::string> FeedMirrorPath(const std::string& folder, const std::string& name) {
    std::string path;
    std::size_t start = 0;
    while (start < folder.size()) {
        std::size_t slash = folder.find('/', start);
        if (slash == std::string::npos)
            slash = folder.size();
        const std::string part = folder.substr(start, slash - start);
        if (!SafeComponent(part))
            return std::nullopt;
        path += part + "/";
        start = slash + 1;
    }
    if (name.find('/') != std::string::npos || !SafeComponent(name))
        return std::nullopt;
    return path + name;
}

CRDSInputPage::CRDSInputPage(int pageNumber, int level) : m_pageNumber(pageNumber), m_level(level) {
    // With the cursor at the end, InfoGetNext gives "" even when InfoGetHead was not called
    // before.
    m_infoCursor = m_content.infos.end();
}

CRDSInputPage::~CRDSInputPage() = default;

bool CRDSInputPage::Admit(std::uint64_t wanted, const char* what, bool complete) {
    return m_room == nullptr || m_room->AdmitPageBytes(*this, wanted, what, complete);
}

// The payloads of a good build stay held as well, so their number alone does not tell:
// m_lastRebuild separates them from those of a complete build that was refused. While packets are
// still missing, m_lastRebuild speaks of an earlier attempt and does not count.
bool CRDSInputPage::HoldsUnfinishedBuild() const {
    return m_packets.GetPacketsHeld() != 0 && (!m_packets.IsComplete() || m_lastRebuild != EFeedRebuild::kOk);
}

void CRDSInputPage::DropUnfinishedBuild() {
    if (HoldsUnfinishedBuild())
        ClearPackets();
}

int CRDSInputPage::AddPacket(int packetNumber, int pageSequence, bool last, const BYTE* payload, int length,
                             int /*pageVersion*/) {
    // The amount asked for is the total once the packet is kept. With 3000 bytes of payload held,
    // 5000 of content and 1000 for the packet it is 9000, or 6000 when WouldKeep reports that the
    // held payloads are dropped for it. A packet that would not be kept asks for nothing.
    QRV_TRY {
        bool dropsHeld = false;
        if (length >= 0 && m_packets.WouldKeep(packetNumber, pageSequence, dropsHeld) &&
            !Admit((dropsHeld ? 0 : m_packets.GetHeldBytes()) + CFeedPageCollector::HeldBytesOf(length) +
                       m_content.contentBytes,
                   "packet", false)) {
            // Without this packet the build cannot finish: what it collected goes back at once.
            DropUnfinishedBuild();
            return kIncomplete;
        }
        if (!m_packets.AddPacket(packetNumber, pageSequence, last, payload, length))
            return kIncomplete;
        SFeedPageRecord record;
        DWORD recordLength = 0;
        DWORD compressedLength = 0;
        // The record replaces the content and its data is what the page keeps; a document's split
        // is asked for on its own before it is made.
        const auto admit = [this](DWORD inflated) {
            return Admit(m_packets.GetHeldBytes() + std::uint64_t{inflated}, "page", true);
        };
        m_lastRebuild =
            RebuildPageRecord(m_packets.GetJoinedPayload(), record, recordLength, compressedLength, admit);
        // A build that does not rebuild leaves the last good content standing; one refused for
        // room gives its payloads back, and a repeat may find the room later.
        if (m_lastRebuild == EFeedRebuild::kNoRoom)
            ClearPackets();
        if (m_lastRebuild != EFeedRebuild::kOk)
            return kIncomplete;
        if ((record.feedDocument & 1) != 0 && record.fileName != "RDSFeed.rds") {
            // End tags are counted too, so this is an upper estimate of the elements. The
            // condition above follows the branch of ParseData that splits the document; a change
            // to one has to be made in the other.
            const std::uint64_t elements =
                static_cast<std::uint64_t>(std::count(record.data.begin(), record.data.end(), BYTE{'<'}));
            // Twice the data stands for the data itself and the texts cut from it: 10000 bytes
            // with 200 "<" ask for 20000 + 200 * 320 = 84000 on top of the held payloads.
            if (!Admit(m_packets.GetHeldBytes() + 2 * std::uint64_t{record.data.size()} +
                           elements * kSplitElementBytes,
                       "page", true)) {
                // m_lastRebuild is kOk at this point; left so, GetLastRebuild would report a build
                // that gave no content as good.
                m_lastRebuild = EFeedRebuild::kNoRoom;
                ClearPackets();
                return kIncomplete;
            }
        }
        // The last content stands aside while the new one is made, and comes back when that one
        // fails or is too large: a page shown stays shown.
        const SRecordNames names = m_names;
        SContent previous = std::exchange(m_content, SContent());
        m_infoCursor = m_content.infos.end();
        const auto restore = [&] {
            // Runs at most once per call, since it moves the previous content away.
            m_names = names;
            m_content = std::move(previous);
            // The cursor does not travel with the moved content, so a walk begun with InfoGetHead
            // ends here, as it does after a good build.
            m_infoCursor = m_content.infos.end();
        };
        m_names.recordLength = recordLength;
        m_names.compressedLength = compressedLength;
        try {
            ParseData(record);
        } catch (...) {
            // m_lastRebuild is already kOk here, so payloads left in place would pass for those of
            // a good build and DropUnfinishedBuild would not free them. They are dropped before
            // the exception goes on.
            restore();
            ClearPackets();
            throw;
        }
        m_content.contentBytes = CountContentBytes();
        if (!Admit(GetHeldBytes(), "page", true)) {
            // The figure asked for before the split was an estimate; this one is counted.
            // contentBytes is part of the content and comes back with it, so GetHeldBytes is right
            // again once the payloads are gone.
            restore();
            m_lastRebuild = EFeedRebuild::kNoRoom;
            ClearPackets();
            return kIncomplete;
        }
        if (m_firstCompletion) {
            // Cleared only here, after the last check: when first builds are refused, the first
            // one that succeeds is still reported as kFirstBuild.
            m_firstCompletion = false;
            return kFirstBuild;
        }
        return kRebuilt;
    }
    QRV_CATCH("CRDSInputPage::AddPacket()")
}

// m_lastRebuild stays, so the reason for a refusal can be asked for after the payloads are gone.
void CRDSInputPage::ClearPackets() {
    m_packets.Clear();
}

std::uint64_t CRDSInputPage::CountContentBytes() const {
    // Every container's block and every item, as the heap holds them; the small fixed fields are
    // part of the page object and not counted.
    std::uint64_t bytes = m_content.data.capacity() + HeldBytesOf(m_names.folder) +
                          HeldBytesOf(m_names.fileName) + HeldBytesOf(m_names.outputName) +
                          HeldBytesOf(m_names.extension) +
                          m_content.segments.capacity() * sizeof(std::string);
    // HeldBytesOf includes the string object, which the vector's capacity has already counted, so
    // it is taken off once per segment.
    for (const std::string& segment : m_content.segments)
        bytes += HeldBytesOf(segment) - sizeof(std::string);
    constexpr std::uint64_t kMapNode = 48;
    for (const auto& [number, table] : m_content.tables)
        bytes += kMapNode + table->GetHeldBytes();
    for (const auto& [number, label] : m_content.labels)
        bytes += kMapNode + label->GetHeldBytes();
    for (const auto& [number, type] : m_content.infos)
        bytes += kMapNode + HeldBytesOf(type);
    // An include owns no further memory, so a fixed size times their number is enough; the page it
    // points to is not owned and not counted.
    bytes += m_content.includes.size() * (kMapNode + sizeof(CRDSInclude) + 16);
    return bytes;
}

// Counters return to 0 and paging to its default; the names, the collected packets and the answer
// of IsShown stay.
void CRDSInputPage::ClearContent() {
    m_content = SContent();
    m_infoCursor = m_content.infos.end();
}

// Moves strings and data out of the record, which is spent afterwards. The data must be in
// m_content before RDSImport runs, which reads it from there. The output name is cut at the last
// dot: "a.b.rds" becomes "a.b.html" when bit 0 of feedDocument is set, "RDSFeed.rds" becomes
// "RDSFeed.xml" without being split, and "logo.gif" with the bit clear keeps its name.
void CRDSInputPage::ParseData(SFeedPageRecord& record) {
    QRV_TRY {
        m_names.recordVersion = record.version;
        m_names.folder = std::move(record.folder);
        m_names.fileName = std::move(record.fileName);
        m_names.feedDocument = record.feedDocument;
        m_content.data = std::move(record.data);
        m_names.extension.clear();
        const std::size_t dot = m_names.fileName.rfind('.');
        if (dot == std::string::npos)
            return;
        m_names.extension = m_names.fileName.substr(dot + 1);
        if (m_names.fileName == "RDSFeed.rds") {
            m_names.outputName = m_names.fileName.substr(0, dot) + ".xml";
        } else if ((m_names.feedDocument & 1) != 0) {
            RDSImport();
            m_names.outputName = m_names.fileName.substr(0, dot) + ".html";
        } else {
            m_names.outputName = m_names.fileName;
        }
    }
    QRV_CATCH("CRDSInputPage::ParseData()")
}

// Literal text is pushed even when empty, an element's segment only when it is not, and an
// envelope pushes none of its own. Texts and placeholders therefore need not alternate.
void CRDSInputPage::RDSImport() {
    QRV_TRY {
        // One pass over the text, whatever its size and number of tags: positions instead of
        // erasing, every search resumed where the last one of its kind stopped, and the
        // envelopes' end tags (removed from the text in effect) noted in increasing order.
        const std::string text(m_content.data.begin(), m_content.data.end());
        const std::size_t size = text.size();
        const std::size_t paging = text.find("<div id=\"rds_paging\">");
        if (paging != std::string::npos) {
            // The opening div tag is 21 characters long. A div holding "12" sets paging to 12, one
            // without a leading digit sets 0, and a missing or unclosed one leaves the default.
            const std::size_t from = paging + 21;
            const std::size_t end = text.find("</div>", from);
            if (end != std::string::npos)
                m_content.paging = static_cast<int>(LeadingDecimal(text.substr(from, end - from)));
        }
        std::vector<std::size_t> removed;  // starts of envelope end tags, ascending
        auto take = [&](std::size_t from, std::size_t to) {
            // Copies the range from "from" up to but not including "to", leaving out the envelope
            // end tags noted in it, 6 characters each. With one noted at 18, the range 10 to 30
            // gives characters 10 to 17 and 24 to 29. The binary search relies on the ascending
            // order of removed.
            std::string piece;
            auto it = std::lower_bound(removed.begin(), removed.end(), from);
            for (; it != removed.end() && *it < to; ++it) {
                piece.append(text, from, *it - from);
                from = std::min(*it + 6, to);
            }
            if (from < to)
                piece.append(text, from, to - from);
            return piece;
        };
        constexpr std::size_t kNone = std::string::npos;
        std::size_t pos = 0;
        std::size_t nextDelimiter = 0;  // first of " >/" at or after it, resumed
        std::size_t nextEmptyEnd = 0;   // first "/>" at or after it, resumed
        std::size_t closeScan = 0;      // every envelope end tag before it is taken
        bool delimiterValid = false;
        bool emptyEndValid = false;
        for (;;) {
            const std::size_t at = text.find("<rds", pos);
            if (at == kNone) {
                m_content.segments.push_back(take(pos, size));
                return;
            }
            m_content.segments.push_back(take(pos, at));
            pos = at;
            std::string name;
            if (size - pos >= 2) {
                // A remembered position serves until the scan has passed it. When a search found
                // nothing, later ones starting further on would not either, so kNone is kept and
                // never searched again.
                if (!delimiterValid || (nextDelimiter != kNone && nextDelimiter < pos + 4)) {
                    nextDelimiter = text.find_first_of(" >/", pos + 4);
                    delimiterValid = true;
                }
                if (nextDelimiter != kNone && nextDelimiter <= size - 2)
                    name = text.substr(pos + 4, nextDelimiter - pos - 4);
            }
            // Drops the underscore: "_table" becomes "table". A tag with a space, slash or closing
            // bracket right behind "<rds" has an empty name already and is handled as the
            // envelope.
            if (!name.empty())
                name.erase(0, 1);
            if (name.empty()) {
                // The envelope: its start tag and its end tag go, what lies between them stays.
                const std::size_t close = text.find('>', pos);
                // A start tag that is never closed swallows the rest of the text.
                pos = close == kNone ? size : close + 1;
                if (closeScan != kNone) {
                    // Each envelope start claims the next end tag not yet claimed, so two nested
                    // envelopes remove two end tags. It is noted before the text around it is
                    // taken, or take would copy it.
                    const std::size_t end = text.find("</rds>", std::max(pos, closeScan));
                    if (end != kNone)
                        removed.push_back(end);
                    closeScan = end == kNone ? kNone : end + 6;
                }
                continue;
            }
            if (!emptyEndValid || (nextEmptyEnd != kNone && nextEmptyEnd < pos)) {
                nextEmptyEnd = text.find("/>", pos);
                emptyEndValid = true;
            }
            // The element ends behind its end tag or the first "/>", whichever starts first.
            const std::string endTag = "</rds_" + name + ">";
            // An end tag that starts behind the "/>" would lose anyway: the search stops there.
            const std::size_t limit =
                nextEmptyEnd == kNone ? size : std::min(size, nextEmptyEnd + endTag.size() - 1);
            // With the "/>" at 100 and a table's end tag of 12 characters, limit is 111: an end
            // tag starting at 99 still fits, one starting at 100 does not. The view spares a copy
            // of the text for each element.
            const std::size_t endAt = std::string_view(text).substr(0, limit).find(endTag, pos);
            std::size_t length = kNone;
            if (endAt != kNone && (nextEmptyEnd == kNone || endAt < nextEmptyEnd))
                length = endAt + endTag.size() - pos;
            else if (nextEmptyEnd != kNone)
                length = nextEmptyEnd + 2 - pos;
            // An element that never ends stays in the page as literal text, together with all that
            // follows it.
            if (length == kNone) {
                m_content.segments.push_back(take(pos, size));
                return;
            }
            const std::string element = take(pos, pos + length);
            pos += length;
            std::string segment = RDSParseTag(name, element);
            if (!segment.empty())
                m_content.segments.push_back(std::move(segment));
        }
    }
    QRV_CATCH("CRDSInputPage::RDSImport()")
}

// Labels, tables and includes take their number before they are read, so a refused one leaves a
// gap: if label 0 fails, the next is "#LABEL#1". A refused element becomes an HTML comment in its
// place, and the split goes on.
std::string CRDSInputPage::RDSParseTag(const std::string& name, const std::string& element) {
    QRV_TRY {
        if (name == "label") {
            const long number = m_content.labelCounter++;
            auto label = std::make_unique<CRDSLabel>(number);
            if (label->RDSImport(element) == 0)
                return "<!-- Error: Failed to import rds_label -->";
            m_content.labels[number] = std::move(label);
            return Placeholder("LABEL", number);
        }
        if (name == "info") {
            CXmlDocument document;
            std::string type;
            if (document.DocumentParse(element) && document.ElementFind("rds_info"))
                type = document.AttributeGet("type");
            if (type.empty())
                return "<!-- Error: Failed to import rds_info -->";
            // Taken only after the type was found, so the numbers of infos have no gaps.
            const long number = m_content.infoCounter++;
            m_content.infos[number] = type;
            return Placeholder("SERVERINFO", number);
        }
        if (name == "table") {
            const long number = m_content.tableCounter++;
            auto table = std::make_unique<CRDSTable>(number);
            if (table->RDSImport(element) == 0)
                return "<!-- Error: Failed to import rds_table -->";
            m_content.tables[number] = std::move(table);
            return Placeholder("TABLE", number);
        }
        if (name == "event" || name == "parameter")
            return std::string();
        if (name == "include") {
            const long number = m_content.includeCounter++;
            auto include = std::make_unique<CRDSInclude>(number);
            if (!include->RDSImport(element))
                return "<!-- Error: Failed to include rds file -->";
            m_content.includes[number] = std::move(include);
            return Placeholder("INCLUDE", number);
        }
        return "<!-- Error: Invalid rds tag (" + name + ") found -->";
    }
    QRV_CATCH("CRDSInputPage::RDSParseTag()")
}

// The map is sorted by number and numbers are given in document order, so walking it gives the
// types in that order.
std::string CRDSInputPage::InfoGetHead() {
    m_infoCursor = m_content.infos.begin();
    return m_infoCursor == m_content.infos.end() ? std::string() : m_infoCursor->second;
}

// An element without a type is never stored, so "" can only mean the end. The cursor stays there
// on further calls, as it must not be moved past the end.
std::string CRDSInputPage::InfoGetNext() {
    if (m_infoCursor == m_content.infos.end())
        return std::string();
    ++m_infoCursor;
    return m_infoCursor == m_content.infos.end() ? std::string() : m_infoCursor->second;
}
