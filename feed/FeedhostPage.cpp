#include "feed/FeedhostPage.h"

#include <algorithm>
#include <cstdlib>

#include "client/RMComm.h"
#include "common/XmlDocument.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "feed/RDSTable.h"
#include "kernel/QRVException.h"
#include "kernel/WebServerPage.h"

namespace {

constexpr const char* kProlog = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
constexpr DWORD kMergeIdBit = 0x20000000u;

// The decimal number at the start of an attribute value, as C's atoi reads it.
long LeadingNumber(const std::string& text) {
    return std::strtol(text.c_str(), nullptr, 10);
}

void AppendAttribute(std::string& out, const char* name, const std::string& value) {
    if (!value.empty())
        out += std::string(" ") + name + "=\"" + EscapeXmlAttribute(value) + "\" ";
}

}  // namespace

CFeedhostPage::CFeedhostPage(int siteNumber, int pageNumber, int level, DWORD repeatInterval,
                             const std::string& folder, const std::string& fileName)
    : COutputPage(siteNumber, pageNumber, level, repeatInterval, folder, fileName) {}

// The items go with their maps and unhook the page as they go.
CFeedhostPage::~CFeedhostPage() = default;

void CFeedhostPage::Clear() {
    QRV_TRY {
        SetData(std::vector<BYTE>());
        m_rendered = false;
        m_segments.clear();
        // Every import lists its includes afresh, so a page re-read for a new run queues each once.
        m_links.clear();
        m_changed = 0;
        m_followsTimedRun = false;
        for (const auto& [number, table] : m_tables)
            CFeedhostTableObserver::Detach(table.get());
        for (const auto& [number, label] : m_labels)
            CRDSInfoObserver::Detach(label.get());
        m_tablesWaiting.clear();
        m_labelsWaiting.clear();
        m_includes.clear();
        m_includeCounter = 0;
        m_labels.clear();
        m_labelCounter = 0;
        m_tables.clear();
        m_tableCounter = 0;
    }
    QRV_CATCH("CFeedhostPage::Clear()")
}

bool CFeedhostPage::Initialize(CRMComm* client, int eventId, const std::string& root, int runId,
                               const std::string& text) {
    QRV_TRY {
        Clear();
        m_client = client;
        m_eventId = eventId;
        m_runId = runId;
        std::string source = text;
        if (source.empty()) {
            if (!FileImport(root)) {
                SetActive(0);
                return false;
            }
            source = GetDataAsString();
        }
        m_importing = 1;
        RDSImport(source);
        m_importing = 0;
        return true;
    }
    QRV_CATCH("CFeedhostPage::Initialize()")
}

void CFeedhostPage::RDSImport(const std::string& text) {
    QRV_TRY {
        {
            CXmlDocument document;
            if (!document.DocumentParse(text) || !document.ElementFind("rds"))
                return;
            SetEnvelope(document.AttributeGet("version"), document.AttributeGet("id"),
                        document.AttributeGet("type"), document.AttributeGet("pagetype"));
            const long level = LeadingNumber(document.AttributeGet("level"));
            if (level >= 1 && level <= 3)
                SetLevel(static_cast<int>(level));
            const long repeat = LeadingNumber(document.AttributeGet("repeat"));
            if (repeat > 2)
                SetRepeatInterval(static_cast<DWORD>(repeat));
            const long refresh = LeadingNumber(document.AttributeGet("refresh"));
            if (refresh > 1)
                SetRefreshInterval(static_cast<int>(refresh));
        }
        std::string rest = text;
        for (;;) {
            const std::size_t at = rest.find("<rds");
            if (at == std::string::npos) {
                if (!rest.empty())
                    m_segments.push_back({ESegment::Text, 0, rest});
                return;
            }
            if (at != 0)
                m_segments.push_back({ESegment::Text, 0, rest.substr(0, at)});
            rest.erase(0, at);
            const std::size_t nameEnd = rest.find_first_of(" >/", 4);
            std::string name = nameEnd == std::string::npos || nameEnd + 1 >= rest.size()
                                   ? std::string()
                                   : rest.substr(4, nameEnd - 4);
            if (!name.empty())
                name.erase(0, 1);
            if (name.empty()) {
                // The envelope: its start tag goes, and with its end tag everything after it.
                const std::size_t close = rest.find('>');
                rest.erase(0, close == std::string::npos ? rest.size() : close + 1);
                const std::size_t end = rest.find("</rds>");
                if (end != std::string::npos)
                    rest.erase(end);
                continue;
            }
            const long length = FindTagEnd(rest);
            if (length < 0) {
                m_segments.push_back({ESegment::Text, 0, rest});
                return;
            }
            const std::string tagText = rest.substr(0, static_cast<std::size_t>(length));
            rest.erase(0, static_cast<std::size_t>(length));
            Segment segment = RDSParseTag(name, tagText);
            if (segment.kind != ESegment::Text || !segment.text.empty())
                m_segments.push_back(std::move(segment));
        }
    }
    QRV_CATCH("CFeedhostPage::RDSImport()")
}

long CFeedhostPage::FindTagEnd(const std::string& text) {
    int depth = 0;
    bool closing = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char d = i + 1 < text.size() ? text[i + 1] : '-';
        if (c == '<') {
            if (d == '/')
                closing = true;
            else
                ++depth;
        } else if ((c == '/' || closing) && d == '>') {
            closing = false;
            if (--depth == 0)
                return static_cast<long>(i + 2);
        }
    }
    return -1;
}

CFeedhostPage::Segment CFeedhostPage::RDSParseTag(const std::string& name, const std::string& tagText) {
    QRV_TRY {
        if (name == "table")
            return RDSImportResultsTemplate(tagText);
        if (name == "label")
            return RDSImportInfo(tagText);
        if (name == "include")
            return RDSImportInclude(tagText);
        return {ESegment::Text, 0, tagText};
    }
    QRV_CATCH("CFeedhostPage::RDSParseTag()")
}

CFeedhostPage::Segment CFeedhostPage::RDSImportResultsTemplate(const std::string& tagText) {
    QRV_TRY {
        const long number = m_tableCounter++;
        auto table = std::make_unique<CFeedhostTable>(m_client, number);
        if (table->RDSImport(tagText) == 0)
            return {ESegment::Text, 0, kTableFailed};
        const std::string type = table->GetType();
        CFeedhostTable* item = table.get();
        // Heard before connecting: a view that has its rows already answers the connect at once.
        CFeedhostTableObserver::Attach(item);
        if (type == "schedule") {
            Cevent* event = m_client != nullptr ? m_client->EventFind(DWORD(m_eventId)) : nullptr;
            if (event != nullptr) {
                m_tablesWaiting.push_back(item);
                item->EventConnect(*event, CParameters());
            }
        } else {
            CRun* run = m_client != nullptr ? m_client->RunFind(DWORD(m_runId)) : nullptr;
            if (m_runId == kNoRun) {
                run = GetTimedRun();
                if (run == nullptr)
                    return {ESegment::Text, 0, std::string()};
                m_runId = static_cast<int>(run->GetID());
                m_followsTimedRun = true;
            }
            if (run != nullptr) {
                const BYTE runType = run->GetRunType();
                if ((type == "practice" && runType != 0) || (type == "qualify" && runType != 1) ||
                    (type == "race" && runType != 2) || (type == "results" && runType > 2) || type == "none")
                    return {ESegment::Text, 0, std::string()};
                m_tablesWaiting.push_back(item);
                item->RunConnect(*run, CParameters());
            } else {
                CMerge* merge = m_client != nullptr ? m_client->MergeFind(DWORD(m_runId)) : nullptr;
                if (merge == nullptr)
                    return {ESegment::Text, 0, kRunNotFound};
                const BYTE mergeType = merge->GetMergeKind();
                if ((type == "qualify" && mergeType != 1) || (type == "race" && mergeType != 2) ||
                    (type == "points" && mergeType != 3))
                    return {ESegment::Text, 0, std::string()};
                m_tablesWaiting.push_back(item);
                item->MergeConnect(*merge, CParameters());
            }
        }
        m_tables[number] = std::move(table);
        return {ESegment::Table, number, std::string()};
    }
    QRV_CATCH("CFeedhostPage::RDSImportResultsTemplate()")
}

CFeedhostPage::Segment CFeedhostPage::RDSImportInfo(const std::string& tagText) {
    QRV_TRY {
        const long number = m_labelCounter++;
        auto label = std::make_unique<CRDSInfo>(number, DWORD(m_eventId), m_client);
        if (m_runId != kNoRun && (DWORD(m_runId) & kMergeIdBit) != 0)
            label->MergeConnect(DWORD(m_runId));
        if (label->RDSImport(tagText) == 0)
            return {ESegment::Text, 0, kLabelFailed};
        CRDSInfo* item = label.get();
        CRDSInfoObserver::Attach(item);
        m_labels[number] = std::move(label);
        // A value of a run on a page without one (the start page's event and track) is the run
        // being timed, as for tables.
        if (m_runId == kNoRun && !item->GetHeaderKey().empty())
            if (CRun* run = GetTimedRun()) {
                m_runId = static_cast<int>(run->GetID());
                m_followsTimedRun = true;
            }
        if (m_client != nullptr && m_runId != kNoRun && m_client->RunFind(DWORD(m_runId)) != nullptr) {
            m_labelsWaiting.push_back(item);
            item->Import(DWORD(m_runId));
        }
        return {ESegment::Label, number, std::string()};
    }
    QRV_CATCH("CFeedhostPage::RDSImportInfo()")
}

CRun* CFeedhostPage::GetTimedRun() const {
    if (m_client == nullptr)
        return nullptr;
    if (!m_timedRunId)
        return m_client->GetActiveRun();
    return *m_timedRunId == kNoRun ? nullptr : m_client->RunFind(DWORD(*m_timedRunId));
}

CFeedhostPage::Segment CFeedhostPage::RDSImportInclude(const std::string& tagText) {
    QRV_TRY {
        const long number = m_includeCounter++;
        auto include = std::make_unique<CFeedhostInclude>(number);
        if (include->RDSImport(tagText) == 0)
            return {ESegment::Text, 0, kIncludeFailed};
        m_links.push_back(include->GetPath() + "|" + include->GetFile());
        m_includes[number] = std::move(include);
        return {ESegment::Include, number, std::string()};
    }
    QRV_CATCH("CFeedhostPage::RDSImportInclude()")
}

void CFeedhostPage::RDSExport() {
    QRV_TRY {
        std::string document = kProlog;
        document += "<rds";
        AppendAttribute(document, "version", GetEnvelopeVersion());
        AppendAttribute(document, "id", GetEnvelopeId());
        AppendAttribute(document, "type", GetEnvelopeType());
        AppendAttribute(document, "pagetype", GetEnvelopePageType());
        if (GetRefreshInterval() != 0)
            document += " refresh=\"" + std::to_string(GetRefreshInterval()) + "\" ";
        document += ">";
        for (const Segment& segment : m_segments) {
            switch (segment.kind) {
                case ESegment::Text:
                    document += segment.text;
                    break;
                case ESegment::Table:
                    if (auto it = m_tables.find(segment.number); it != m_tables.end())
                        document += it->second->RDSExport();
                    break;
                case ESegment::Label:
                    if (auto it = m_labels.find(segment.number); it != m_labels.end())
                        document += it->second->RDSExport();
                    break;
                case ESegment::Include:
                    if (auto it = m_includes.find(segment.number); it != m_includes.end())
                        document += it->second->RDSExport();
                    break;
            }
        }
        document += "</rds>";
        // Template, labels and tables are all in the server's code page up to here: converted as
        // one, every byte of the document is in the encoding its declaration names.
        document = CXmlDocument::TextToUTF8(document);
        std::vector<BYTE> data(document.begin(), document.end());
        data.push_back(0);
        SetData(std::move(data));
        m_rendered = true;
    }
    QRV_CATCH("CFeedhostPage::RDSExport()")
}

std::string CFeedhostPage::HTMLExport(const CParameters& clockParameters) const {
    QRV_TRY {
        std::set<const CFeedhostPage*> rendering;
        return CXmlDocument::TextToUTF8(HTMLText(clockParameters, rendering));
    }
    QRV_CATCH("CFeedhostPage::HTMLExport()")
}

std::string CFeedhostPage::HTMLText(const CParameters& clockParameters,
                                    std::set<const CFeedhostPage*>& rendering) const {
    QRV_TRY {
        rendering.insert(this);
        std::string html;
        for (const Segment& segment : m_segments) {
            switch (segment.kind) {
                case ESegment::Text:
                    html += segment.text;
                    break;
                case ESegment::Table:
                    if (auto it = m_tables.find(segment.number); it != m_tables.end())
                        html += it->second->HTMLExport();
                    break;
                case ESegment::Label:
                    if (auto it = m_labels.find(segment.number); it != m_labels.end())
                        html += it->second->HTMLExport(clockParameters);
                    break;
                case ESegment::Include:
                    if (auto it = m_includes.find(segment.number); it != m_includes.end())
                        html += it->second->HTMLExport(clockParameters, rendering);
                    break;
            }
        }
        rendering.erase(this);
        return html;
    }
    QRV_CATCH("CFeedhostPage::HTMLText()")
}

std::vector<std::string> CFeedhostPage::GetSegmentTexts() const {
    std::vector<std::string> texts;
    for (const Segment& segment : m_segments) {
        switch (segment.kind) {
            case ESegment::Text:
                texts.push_back(segment.text);
                break;
            case ESegment::Table:
                texts.push_back("#TABLE#" + std::to_string(segment.number));
                break;
            case ESegment::Label:
                texts.push_back("#LABEL#" + std::to_string(segment.number));
                break;
            case ESegment::Include:
                texts.push_back("#INCLUDE#" + std::to_string(segment.number));
                break;
        }
    }
    return texts;
}

void CFeedhostPage::OnTableUpdated(CFeedhostTable* table) {
    QRV_TRY {
        m_tablesWaiting.erase(std::remove(m_tablesWaiting.begin(), m_tablesWaiting.end(), table),
                              m_tablesWaiting.end());
        CheckWaiting();
    }
    QRV_CATCH("CFeedhostPage::OnTableUpdated()")
}

void CFeedhostPage::OnInfoUpdated(CRDSInfo* label) {
    QRV_TRY {
        m_labelsWaiting.erase(std::remove(m_labelsWaiting.begin(), m_labelsWaiting.end(), label),
                              m_labelsWaiting.end());
        CheckWaiting();
    }
    QRV_CATCH("CFeedhostPage::OnInfoUpdated()")
}

void CFeedhostPage::CheckWaiting() {
    QRV_TRY {
        if (m_importing != 0 || !m_tablesWaiting.empty() || !m_labelsWaiting.empty())
            return;
        RDSExport();
        NotifyPageUpdated();
    }
    QRV_CATCH("CFeedhostPage::CheckWaiting()")
}

void CFeedhostPage::SetFileChanged(int changed) {
    QRV_TRY {
        if (GetFeedDocument() != 0) {
            m_changed = changed;
            return;
        }
        FileImport(GetImportRoot());
        BuildPackets();
        NotifyPageUpdated();
    }
    QRV_CATCH("CFeedhostPage::SetFileChanged()")
}

void CFeedhostPage::AddLinksToQueue(std::deque<std::string>& queue) const {
    QRV_TRY {
        for (const std::string& link : m_links)
            queue.push_back(GetFolder() + "|" + link);
    }
    QRV_CATCH("CFeedhostPage::AddLinksToQueue()")
}
