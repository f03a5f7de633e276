#include "feed/RDSTable.h"

#include <cstdlib>
#include <cstring>

#include "common/MarkupEscape.h"
#include "common/XmlDocument.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

// Where an element found by plain text search lies: from its "<name" to behind its end tag, or
// behind its start tag when it is written as an empty-element tag or has no end tag.
struct SElementSpan {
    std::size_t start = 0;
    std::size_t startTagEnd = 0;
    std::size_t end = 0;
    bool emptyElement = false;
};

// The first element from `from` on.
bool FindElementSpan(const std::string& text, const char* open, const char* close, SElementSpan& span,
                     std::size_t from = 0) {
    span.start = text.find(open, from);
    if (span.start == std::string::npos)
        return false;
    const std::size_t closing = text.find('>', span.start);
    if (closing == std::string::npos)
        return false;
    span.startTagEnd = closing + 1;
    span.emptyElement =
        text.substr(span.start, span.startTagEnd - span.start).find("/>") != std::string::npos;
    span.end = span.startTagEnd;
    if (!span.emptyElement) {
        const std::size_t endTag = text.find(close, span.start);
        if (endTag != std::string::npos)
            span.end = endTag + std::strlen(close);
    }
    return true;
}

void AppendAttribute(std::string& out, const char* name, const std::string& value) {
    if (value.empty())
        return;
    out += ' ';
    out += name;
    out += "='";
    out += EscapeXmlAttribute(value);
    out += '\'';
}

}  // namespace

// Attribute values are not escaped by the format; only what would break the markup is, so the
// values the templates use are written byte for byte.
std::string EscapeXmlAttribute(const std::string& value) {
    return EscapeMarkup(value, {nullptr, "&quot;", "&apos;"});
}

std::string EscapeXmlText(const std::string& text) {
    return EscapeMarkup(text, kMarkupXmlAttribute);
}

std::string CRDSCell::RDSExportColumn() const {
    std::string out = "<rds_rh";
    AppendAttribute(out, "type", m_type);
    AppendAttribute(out, "url", m_url);
    out += '>';
    out += EscapeXmlText(m_text);
    out += "</rds_rh>";
    return out;
}

std::string CRDSRow::RDSExport() const {
    QRV_TRY {
        std::string out = "<rds_rr";
        AppendAttribute(out, "url", m_url);
        AppendAttribute(out, "flags", m_flags);
        out += '>';
        std::size_t next = 0;
        for (const std::string& piece : m_rowData) {
            if (piece.find("#RD#") == std::string::npos) {
                out += piece;
                continue;
            }
            if (next >= m_cells.size())
                continue;
            const CRDSCell& cell = *m_cells[next++];
            out += "<rds_rd";
            AppendAttribute(out, "url", cell.GetUrl());
            AppendAttribute(out, "flags", cell.GetFlags());
            AppendAttribute(out, "format", cell.GetFormat());
            out += '>';
            out += EscapeXmlText(cell.GetText());
            out += "</rds_rd>";
        }
        out += "</rds_rr>";
        return out;
    }
    QRV_CATCH("CRDSRow::RDSExport()")
}

std::string CRDSTable::RDSExport() const {
    QRV_TRY {
        std::string out = "<rds_table";
        if (!m_type.empty())
            out += " type=\"" + EscapeXmlAttribute(m_type) + "\" ";
        out += '>';
        const bool showHeader = m_showHeader != "false";
        int header = 0;
        for (const std::string& piece : m_layoutList) {
            if (piece.find("#RH#") != std::string::npos) {
                if (!showHeader || !m_headerRow)
                    continue;
                if (const CRDSCell* cell = m_headerRow->CellGetAt(header)) {
                    out += cell->RDSExportColumn();
                    ++header;
                }
            } else if (piece.find("#RR#") != std::string::npos) {
                out += RDSExportRows();
            } else {
                out += piece;
            }
        }
        out += "</rds_table>";
        return out;
    }
    QRV_CATCH("CRDSTable::RDSExport()")
}

std::string CRDSTable::RDSExportRows() const {
    QRV_TRY {
        // Read as int, as the template's numbers are; the window is reckoned in 64 bits.
        const long long start = m_startRow.empty() ? 1 : std::atoi(m_startRow.c_str());
        const long long count =
            m_maxRows.empty() ? static_cast<long long>(m_rows.size()) : std::atoi(m_maxRows.c_str());
        std::string out;
        for (long long n = 1; n <= static_cast<long long>(m_rows.size()); ++n)
            if (n >= start && n - start < count)
                out += m_rows[std::size_t(n - 1)]->RDSExport();
        return out;
    }
    QRV_CATCH("CRDSTable::RDSExportRows()")
}

std::string CRDSRow::HTMLExport() const {
    QRV_TRY {
        std::string out;
        std::size_t next = 0;
        for (const std::string& piece : m_rowData) {
            if (piece.find("#RD#") == std::string::npos)
                out += piece;
            else if (next < m_cells.size())
                out += EscapeXmlText(m_cells[next++]->GetText());
        }
        return out;
    }
    QRV_CATCH("CRDSRow::HTMLExport()")
}

std::string CRDSTable::HTMLExport() const {
    QRV_TRY {
        const long long start = m_startRow.empty() ? 1 : std::atoi(m_startRow.c_str());
        const long long count =
            m_maxRows.empty() ? static_cast<long long>(m_rows.size()) : std::atoi(m_maxRows.c_str());
        const bool showHeader = m_showHeader != "false";
        int header = 0;
        std::string out;
        for (const std::string& piece : m_layoutList) {
            if (piece.find("#RH#") != std::string::npos) {
                if (showHeader && m_headerRow)
                    if (const CRDSCell* cell = m_headerRow->CellGetAt(header)) {
                        out += EscapeXmlText(cell->GetText());
                        ++header;
                    }
            } else if (piece.find("#RR#") != std::string::npos) {
                // As in the feed document, the piece stands for every row of the window: a
                // template writes one row pattern, and a page showing its first row only would
                // hide the field from whoever looks at it in a browser.
                for (std::size_t row = 0; row < m_rows.size(); ++row) {
                    const long long n = static_cast<long long>(row) + 1;
                    if (n >= start && n - start < count)
                        out += m_rows[row]->HTMLExport();
                }
            } else {
                out += piece;
            }
        }
        return out;
    }
    QRV_CATCH("CRDSTable::HTMLExport()")
}

CRDSRow::CRDSRow(const CRDSRow& other) {
    *this = other;
}

CRDSRow& CRDSRow::operator=(const CRDSRow& other) {
    QRV_TRY {
        if (this == &other)
            return *this;
        Clear();
        m_flags = other.m_flags;
        m_url = other.m_url;
        m_rowData = other.m_rowData;
        m_cells.reserve(other.m_cells.size());
        for (const auto& cell : other.m_cells)
            m_cells.push_back(std::make_unique<CRDSCell>(*cell));
        return *this;
    }
    QRV_CATCH("CRDSRow::operator=()")
}

CRDSRow::~CRDSRow() {
    Clear();
}

void CRDSRow::Clear() {
    m_cells.clear();
    m_rowData.clear();
}

CRDSCell* CRDSRow::AddCell(const std::string& text) {
    QRV_TRY {
        auto cell = std::make_unique<CRDSCell>();
        cell->SetText(text);
        m_cells.push_back(std::move(cell));
        return m_cells.back().get();
    }
    QRV_CATCH("CRDSRow::AddCell()")
}

CRDSCell* CRDSRow::CellGetAt(int index) const {
    if (index < 0 || index >= GetCellCount())
        return nullptr;
    return m_cells[static_cast<std::size_t>(index)].get();
}

CRDSTable::CRDSTable(long id) : m_tableId(id) {
    QRV_TRY {
        m_headerRow = std::make_unique<CRDSRow>();
        m_rowPrototype = std::make_unique<CRDSRow>();
        CRDSTable::Clear(true);
    }
    QRV_CATCH("CRDSTable::CRDSTable()")
}

CRDSTable::~CRDSTable() {
    CRDSTable::Clear(true);
}

void CRDSTable::Clear(bool all) {
    m_rows.clear();
    if (!all)
        return;
    m_type.clear();
    m_showHeader.clear();
    m_startRow.clear();
    m_maxRows.clear();
    m_headerRow->Clear();
    m_rowPrototype->Clear();
    m_layoutList.clear();
}

CRDSRow* CRDSTable::RowGetAt(int index) const {
    if (index < 0 || index >= GetRowCount())
        return nullptr;
    return m_rows[static_cast<std::size_t>(index)].get();
}

CRDSRow* CRDSTable::AddRow(std::unique_ptr<CRDSRow> row) {
    QRV_TRY {
        m_rows.push_back(std::move(row));
        return m_rows.back().get();
    }
    QRV_CATCH("CRDSTable::AddRow()")
}

std::string CRDSTable::Trim(const std::string& text, const char* characters) {
    QRV_TRY {
        const std::size_t first = text.find_first_not_of(characters);
        if (first == std::string::npos)
            return std::string();
        return text.substr(first, text.find_last_not_of(characters) - first + 1);
    }
    QRV_CATCH("CRDSTable::Trim()")
}

int CRDSTable::RDSImport(const std::string& markup) {
    QRV_TRY {
        Clear(true);
        CXmlDocument document;
        if (!document.DocumentParse(markup))
            TraceMessage("RDS Input not wellformed %s", markup.substr(0, 100));
        if (!document.ElementFind("rds_table"))
            return 0;
        m_type = document.AttributeGet("type");
        if (m_type.empty())
            return 0;
        m_showHeader = document.AttributeGet("showheader");
        m_startRow = document.AttributeGet("startrow");
        m_maxRows = document.AttributeGet("maxrows");

        // The markup around the feed elements comes from the text itself, cut as the walk below
        // meets each header cell and row.
        std::string working = markup;
        const std::size_t tableStart = working.find("<rds_table");
        const std::size_t tableTagEnd =
            tableStart == std::string::npos ? std::string::npos : working.find('>', tableStart);
        if (tableTagEnd != std::string::npos) {
            const bool emptyElement =
                working.substr(tableStart, tableTagEnd + 1 - tableStart).find("/>") != std::string::npos;
            working.erase(tableStart, tableTagEnd + 1 - tableStart);
            if (!emptyElement) {
                const std::size_t endTag = working.find("</rds_table>");
                if (endTag != std::string::npos)
                    working.erase(endTag, 12);
            }
        }

        // Every element inside the table once, in document order, at any depth. The walk takes the
        // text before each element from `done` on: one pass, whatever the number of rows.
        std::size_t done = 0;
        document.PositionReset();
        bool found = document.ChildElementFind(nullptr);
        while (found) {
            document.LevelDown();
            const std::string name = document.ElementGetName();
            if (name == "rds_rh")
                ImportHeaderCell(document.AttributeGet("type"), document.AttributeGet("url"),
                                 document.ElementGetText(), working, done);
            else if (name == "rds_rr")
                ImportRow(document.AttributeGet("url"), document.AttributeGet("flags"), working, done);
            found = document.ChildElementFind(nullptr);
            while (!found && document.LevelUp())
                found = document.ChildElementFind(nullptr);
        }
        m_layoutList.push_back(Trim(working.substr(done), " "));
        return 1;
    }
    QRV_CATCH("CRDSTable::RDSImport()")
}

void CRDSTable::ImportHeaderCell(const std::string& type, const std::string& url, const std::string& text,
                                 const std::string& working, std::size_t& done) {
    QRV_TRY {
        CRDSCell* header = m_headerRow->AddCell(std::string());
        header->SetType(type);
        header->SetUrl(url);
        header->SetText(text);
        CRDSCell* prototype = m_rowPrototype->AddCell(std::string());
        prototype->SetType(type);
        prototype->SetText(text);

        SElementSpan span;
        if (!FindElementSpan(working, "<rds_rh", "</rds_rh>", span, done))
            return;
        m_layoutList.push_back(Trim(working.substr(done, span.start - done), " "));
        m_layoutList.push_back("#RH#" + type);
        done = span.end;
    }
    QRV_CATCH("CRDSTable::ImportHeaderCell()")
}

void CRDSTable::ImportRow(const std::string& url, const std::string& flags, const std::string& working,
                          std::size_t& done) {
    QRV_TRY {
        SElementSpan span;
        if (!FindElementSpan(working, "<rds_rr", "</rds_rr>", span, done))
            return;
        auto row = std::make_unique<CRDSRow>(*m_rowPrototype);
        if (!m_rows.empty())
            row->ClearRowData();
        row->SetUrl(url);
        row->SetFlags(flags);

        std::string inner = working.substr(span.startTagEnd, span.end - span.startTagEnd);
        if (!span.emptyElement) {
            const std::size_t endTag = inner.find("</rds_rr>");
            if (endTag != std::string::npos)
                inner.erase(endTag, 9);
        }
        int cellNumber = 0;
        bool anyCell = false;
        SElementSpan cellSpan;
        std::size_t innerDone = 0;
        while (FindElementSpan(inner, "<rds_rd", "</rds_rd>", cellSpan, innerDone)) {
            CXmlDocument cellDocument;
            if (cellDocument.DocumentParse(inner.substr(cellSpan.start, cellSpan.end - cellSpan.start)) &&
                cellDocument.ElementFind("rds_rd")) {
                // Cells beyond the header's keep their marker but lose their value.
                if (CRDSCell* cell = row->CellGetAt(cellNumber)) {
                    cell->SetText(cellDocument.ElementGetText());
                    cell->SetUrl(cellDocument.AttributeGet("url"));
                    cell->SetFormat(cellDocument.AttributeGet("format"));
                    cell->SetFlags(cellDocument.AttributeGet("flags"));
                }
                ++cellNumber;
            }
            row->AddRowData(Trim(inner.substr(innerDone, cellSpan.start - innerDone), " "));
            row->AddRowData("#RD#");
            innerDone = cellSpan.end;
            anyCell = true;
        }
        if (anyCell)
            row->AddRowData(Trim(inner.substr(innerDone), " "));

        if (m_rows.empty())
            *m_rowPrototype = *row;
        m_rows.push_back(std::move(row));
        m_layoutList.push_back(Trim(working.substr(done, span.start - done), " "));
        m_layoutList.push_back("#RR#");
        done = span.end;
    }
    QRV_CATCH("CRDSTable::ImportRow()")
}

// ---- memory ----------------------------------------------------------------------------------

namespace {

// What the heap adds to every block it hands out.
constexpr std::size_t kHeapOverhead = 16;

std::size_t HeldBytesOfTexts(const std::vector<std::string>& texts) {
    std::size_t bytes = texts.capacity() * sizeof(std::string);
    for (const std::string& text : texts)
        bytes += HeldBytesOf(text) - sizeof(std::string);
    return bytes + kHeapOverhead;
}

}  // namespace

std::size_t HeldBytesOf(const std::string& text) {
    // Short texts live inside the object; longer ones in a block of capacity + 1.
    return sizeof(std::string) + (text.capacity() > 15 ? text.capacity() + 1 + kHeapOverhead : 0);
}

std::size_t CRDSCell::GetHeldBytes() const {
    return sizeof(CRDSCell) + kHeapOverhead + HeldBytesOf(m_text) + HeldBytesOf(m_type) +
           HeldBytesOf(m_format) + HeldBytesOf(m_flags) + HeldBytesOf(m_url) - 5 * sizeof(std::string);
}

std::size_t CRDSRow::GetHeldBytes() const {
    std::size_t bytes = sizeof(CRDSRow) + kHeapOverhead + HeldBytesOf(m_flags) + HeldBytesOf(m_url) -
                        2 * sizeof(std::string) + HeldBytesOfTexts(m_rowData) +
                        m_cells.capacity() * sizeof(std::unique_ptr<CRDSCell>) + kHeapOverhead;
    for (const auto& cell : m_cells)
        bytes += cell->GetHeldBytes();
    return bytes;
}

std::size_t CRDSTable::GetHeldBytes() const {
    std::size_t bytes = sizeof(CRDSTable) + kHeapOverhead + HeldBytesOf(m_type) + HeldBytesOf(m_showHeader) +
                        HeldBytesOf(m_startRow) + HeldBytesOf(m_maxRows) - 4 * sizeof(std::string) +
                        HeldBytesOfTexts(m_layoutList) +
                        m_rows.capacity() * sizeof(std::unique_ptr<CRDSRow>) + kHeapOverhead;
    for (const auto& row : m_rows)
        bytes += row->GetHeldBytes();
    for (const CRDSRow* row : {m_rowPrototype.get(), m_headerRow.get()})
        if (row != nullptr)
            bytes += row->GetHeldBytes();
    return bytes;
}
