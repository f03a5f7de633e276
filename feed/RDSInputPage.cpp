#include "feed/RDSInputPage.h"

#include <cstdio>

#include "common/XmlDocument.h"
#include "kernel/QRVException.h"

namespace {

long LeadingDecimal(const std::string& text) {
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > 100000000L)
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string Placeholder(const char* kind, long number) {
    char text[48];
    std::snprintf(text, sizeof text, "#%s#%ld", kind, number);
    return text;
}

bool SafeComponent(const std::string& part) {
    if (part.empty() || part == "." || part == "..")
        return false;
    for (unsigned char c : part)
        if (c < 0x20 || c == 0x7F || c == '\\' || c == ':')
            return false;
    return true;
}

}  // namespace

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
    m_infoCursor = m_infos.end();
}

CRDSInputPage::~CRDSInputPage() = default;

int CRDSInputPage::AddPacket(int packetNumber, int pageSequence, bool last, const BYTE* payload, int length,
                             int /*pageVersion*/) {
    QRV_TRY {
        if (!m_packets.AddPacket(packetNumber, pageSequence, last, payload, length))
            return kIncomplete;
        SFeedPageRecord record;
        DWORD recordLength = 0;
        DWORD compressedLength = 0;
        m_lastRebuild =
            RebuildPageRecord(m_packets.GetJoinedPayload(), record, recordLength, compressedLength);
        // A build that does not rebuild leaves the last good content standing.
        if (m_lastRebuild != EFeedRebuild::kOk)
            return kIncomplete;
        m_recordLength = recordLength;
        m_compressedLength = compressedLength;
        ClearContent();
        ParseData(record);
        if (m_firstCompletion) {
            m_firstCompletion = false;
            return kFirstBuild;
        }
        return kRebuilt;
    }
    QRV_CATCH("CRDSInputPage::AddPacket()")
}

void CRDSInputPage::ClearPackets() {
    m_packets.Clear();
}

void CRDSInputPage::ClearContent() {
    m_data.clear();
    m_segments.clear();
    m_tables.clear();
    m_labels.clear();
    m_infos.clear();
    m_infoCursor = m_infos.end();
    m_includes.clear();
    m_tableCounter = m_labelCounter = m_infoCounter = m_includeCounter = 0;
    m_paging = kDefaultPaging;
}

void CRDSInputPage::ParseData(SFeedPageRecord& record) {
    QRV_TRY {
        m_recordVersion = record.version;
        m_folder = std::move(record.folder);
        m_fileName = std::move(record.fileName);
        m_feedDocument = record.feedDocument;
        m_data = std::move(record.data);
        m_extension.clear();
        const std::size_t dot = m_fileName.rfind('.');
        if (dot == std::string::npos)
            return;
        m_extension = m_fileName.substr(dot + 1);
        if (m_fileName == "RDSFeed.rds") {
            m_outputName = m_fileName.substr(0, dot) + ".xml";
        } else if ((m_feedDocument & 1) != 0) {
            RDSImport();
            m_outputName = m_fileName.substr(0, dot) + ".html";
        } else {
            m_outputName = m_fileName;
        }
    }
    QRV_CATCH("CRDSInputPage::ParseData()")
}

void CRDSInputPage::RDSImport() {
    QRV_TRY {
        std::string rest(m_data.begin(), m_data.end());
        const std::size_t paging = rest.find("<div id=\"rds_paging\">");
        if (paging != std::string::npos) {
            const std::size_t from = paging + 21;
            const std::size_t end = rest.find("</div>", from);
            if (end != std::string::npos)
                m_paging = static_cast<int>(LeadingDecimal(rest.substr(from, end - from)));
        }
        for (;;) {
            const std::size_t at = rest.find("<rds");
            if (at == std::string::npos) {
                m_segments.push_back(rest);
                return;
            }
            m_segments.push_back(rest.substr(0, at));
            rest.erase(0, at);
            std::string name;
            if (rest.size() >= 2) {
                const std::size_t nameEnd = rest.find_first_of(" >/", 4);
                if (nameEnd != std::string::npos && nameEnd <= rest.size() - 2)
                    name = rest.substr(4, nameEnd - 4);
            }
            if (!name.empty())
                name.erase(0, 1);
            if (name.empty()) {
                // The envelope: its start tag and its end tag go, what lies between them stays.
                const std::size_t close = rest.find('>');
                rest.erase(0, close == std::string::npos ? rest.size() : close + 1);
                const std::size_t end = rest.find("</rds>");
                if (end != std::string::npos)
                    rest.erase(end, 6);
                continue;
            }
            const std::string endTag = "</rds_" + name + ">";
            const std::size_t endAt = rest.find(endTag);
            const std::size_t emptyAt = rest.find("/>");
            std::size_t length = std::string::npos;
            if (endAt != std::string::npos && (emptyAt == std::string::npos || endAt < emptyAt))
                length = endAt + endTag.size();
            else if (emptyAt != std::string::npos)
                length = emptyAt + 2;
            if (length == std::string::npos) {
                m_segments.push_back(rest);
                return;
            }
            const std::string element = rest.substr(0, length);
            rest.erase(0, length);
            std::string segment = RDSParseTag(name, element);
            if (!segment.empty())
                m_segments.push_back(std::move(segment));
        }
    }
    QRV_CATCH("CRDSInputPage::RDSImport()")
}

std::string CRDSInputPage::RDSParseTag(const std::string& name, const std::string& element) {
    QRV_TRY {
        if (name == "label") {
            const long number = m_labelCounter++;
            auto label = std::make_unique<CRDSLabel>(number);
            if (label->RDSImport(element) == 0)
                return "<!-- Error: Failed to import rds_label -->";
            m_labels[number] = std::move(label);
            return Placeholder("LABEL", number);
        }
        if (name == "info") {
            CXmlDocument document;
            std::string type;
            if (document.DocumentParse(element) && document.ElementFind("rds_info"))
                type = document.AttributeGet("type");
            if (type.empty())
                return "<!-- Error: Failed to import rds_info -->";
            const long number = m_infoCounter++;
            m_infos[number] = type;
            return Placeholder("SERVERINFO", number);
        }
        if (name == "table") {
            const long number = m_tableCounter++;
            auto table = std::make_unique<CRDSTable>(number);
            if (table->RDSImport(element) == 0)
                return "<!-- Error: Failed to import rds_table -->";
            m_tables[number] = std::move(table);
            return Placeholder("TABLE", number);
        }
        if (name == "event" || name == "parameter")
            return std::string();
        if (name == "include") {
            const long number = m_includeCounter++;
            auto include = std::make_unique<CRDSInclude>(number);
            if (!include->RDSImport(element))
                return "<!-- Error: Failed to include rds file -->";
            m_includes[number] = std::move(include);
            return Placeholder("INCLUDE", number);
        }
        return "<!-- Error: Invalid rds tag (" + name + ") found -->";
    }
    QRV_CATCH("CRDSInputPage::RDSParseTag()")
}

std::string CRDSInputPage::InfoGetHead() {
    m_infoCursor = m_infos.begin();
    return m_infoCursor == m_infos.end() ? std::string() : m_infoCursor->second;
}

std::string CRDSInputPage::InfoGetNext() {
    if (m_infoCursor == m_infos.end())
        return std::string();
    ++m_infoCursor;
    return m_infoCursor == m_infos.end() ? std::string() : m_infoCursor->second;
}
