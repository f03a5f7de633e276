// The feed tables: one rds_table element of a feed page (or of a page template) held as its
// attributes, a header row, a row prototype, the rows with their cells and the markup around
// them. The plug-in's table items and the console's received pages share these classes.
//
//     <rds_table type="results" showheader="1" maxrows="20">
//       <table><tr><th><rds_rh type="lgHeader_Pos">Pos</rds_rh></th>...</tr>
//       <rds_rr url="..."><tr><td><rds_rd format="%d">1</rds_rd></td>...</tr></rds_rr>
//       </table>
//     </rds_table>
//
// The markup between the feed elements is kept as pieces: the table's layout list holds the texts
// around its header cells and rows with "#RH#" + type and "#RR#" markers where they stood, each
// row's data the texts around its cells with a "#RD#" marker per cell.
//
// Writing (RDSExport) gives the element back with the current rows: the table's attribute in
// double quotes, the others in single quotes, empty attributes left out, element texts escaped,
// and attribute values escaped as far as markup needs (ordinary values stay as they are), so that
// RDSImport reads every written value back unchanged.
//
// Ownership: a table owns its header row, row prototype and rows; a row owns its cells.
// Threads: one thread at a time (the page's); no locks.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The text with "&", "<", ">", "'" and the double quote replaced by their entities.
std::string EscapeXmlText(const std::string& text);
// What a text takes of memory: the object and the characters it keeps outside it.
std::size_t HeldBytesOf(const std::string& text);
// An attribute value, single- or double-quoted: &, <, " and ' escaped, every other byte as it is.
std::string EscapeXmlAttribute(const std::string& value);

class CRDSCell {
public:
    // The header cell as an rds_rh element: type, url, the escaped text.
    std::string RDSExportColumn() const;

    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    // The rds_rh type: the feed column name.
    const std::string& GetType() const { return m_type; }
    void SetType(const std::string& type) { m_type = type; }
    const std::string& GetFormat() const { return m_format; }
    void SetFormat(const std::string& format) { m_format = format; }
    const std::string& GetFlags() const { return m_flags; }
    void SetFlags(const std::string& flags) { m_flags = flags; }
    const std::string& GetUrl() const { return m_url; }
    void SetUrl(const std::string& url) { m_url = url; }
    // The plug-in's table item binds a cell to a view column; -1 for none.
    int GetViewColumnIndex() const { return m_viewColumnIndex; }
    void SetViewColumnIndex(int index) { m_viewColumnIndex = index; }
    // What the cell takes of memory, itself included.
    std::size_t GetHeldBytes() const;

private:
    std::string m_text;
    std::string m_type;
    std::string m_format;
    std::string m_flags;
    std::string m_url;
    int m_viewColumnIndex = -1;
};

class CRDSRow {
public:
    CRDSRow() = default;
    CRDSRow(const CRDSRow& other);
    // Clear, then flags, url, row data and a copy of every cell of the other row.
    CRDSRow& operator=(const CRDSRow& other);
    virtual ~CRDSRow();

    // The row as an rds_rr element: each "#RD#" piece of the row data becomes the next cell's
    // rds_rd (url, flags, format, the escaped text), other pieces stay as they are.
    std::string RDSExport() const;
    // The row as HTML: the row data's markup with each "#RD#" piece replaced by the next cell's
    // text, escaped; pieces beyond the cells write nothing.
    std::string HTMLExport() const;

    // Deletes the cells and empties the row data; flags and url stay.
    void Clear();
    void ClearRowData() { m_rowData.clear(); }
    // Appends a cell with that text; the row owns it.
    CRDSCell* AddCell(const std::string& text);
    // None for an index below 0 or not below the number of cells.
    CRDSCell* CellGetAt(int index) const;
    int GetCellCount() const { return static_cast<int>(m_cells.size()); }

    const std::string& GetFlags() const { return m_flags; }
    void SetFlags(const std::string& flags) { m_flags = flags; }
    const std::string& GetUrl() const { return m_url; }
    void SetUrl(const std::string& url) { m_url = url; }
    void AddRowData(const std::string& piece) { m_rowData.push_back(piece); }
    const std::vector<std::string>& GetRowData() const { return m_rowData; }
    // What the row takes of memory, its cells and itself included.
    std::size_t GetHeldBytes() const;

private:
    std::string m_flags;
    std::string m_url;
    std::vector<std::string> m_rowData;
    std::vector<std::unique_ptr<CRDSCell>> m_cells;
};

class CRDSTable {
public:
    explicit CRDSTable(long id);
    CRDSTable(const CRDSTable&) = delete;
    CRDSTable& operator=(const CRDSTable&) = delete;
    virtual ~CRDSTable();

    // Deletes the rows; with `all` also empties the attributes, the header row, the row prototype
    // and the layout list.
    virtual void Clear(bool all);

    // Reads one rds_table element (the whole markup from "<rds_table" to its end tag). 1 when it
    // held a top-level rds_table with a type, 0 otherwise (the table then stays cleared). Markup
    // that is not well-formed is refused with a trace line; nothing in it can make the reader
    // throw or read outside the text.
    int RDSImport(const std::string& markup);

    // The whole rds_table element: the layout list with its "#RH#" pieces replaced by the header
    // cells (none when showheader is "false") and its "#RR#" pieces by the rows of the window.
    std::string RDSExport() const;
    // The rows from startrow (counted from 1; default 1), at most maxrows of them (default all).
    std::string RDSExportRows() const;
    // The table as HTML for a browser: the layout list's markup, each "#RH#" piece replaced by the
    // next header title (none when showheader is "false") and each "#RR#" piece by the rows of
    // the window of startrow and maxrows (each row's HTMLExport), as in the feed document.
    // Titles and cell values are escaped; the template's markup stays as it is.
    std::string HTMLExport() const;

    // The text without any of `characters` at its start and end.
    static std::string Trim(const std::string& text, const char* characters);

    long GetTableId() const { return m_tableId; }
    const std::string& GetType() const { return m_type; }
    const std::string& GetShowHeader() const { return m_showHeader; }
    const std::string& GetStartRow() const { return m_startRow; }
    const std::string& GetMaxRows() const { return m_maxRows; }
    // One cell per rds_rh: type, url and text.
    CRDSRow* GetHeaderRow() const { return m_headerRow.get(); }
    // One cell per rds_rh (type and text) until the first row is read, then a copy of that row:
    // every row is made from it.
    CRDSRow* GetRowPrototype() const { return m_rowPrototype.get(); }
    const std::vector<std::string>& GetLayoutList() const { return m_layoutList; }
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    // None for an index below 0 or not below the number of rows.
    CRDSRow* RowGetAt(int index) const;
    // Appends a row; the table owns it.
    CRDSRow* AddRow(std::unique_ptr<CRDSRow> row);
    // What the table takes of memory, its rows and itself included.
    std::size_t GetHeldBytes() const;

private:
    // Each takes its element from `working` at `done` or later, and moves `done` behind it.
    void ImportHeaderCell(const std::string& type, const std::string& url, const std::string& text,
                          const std::string& working, std::size_t& done);
    void ImportRow(const std::string& url, const std::string& flags, const std::string& working,
                   std::size_t& done);

    std::unique_ptr<CRDSRow> m_rowPrototype;
    std::unique_ptr<CRDSRow> m_headerRow;
    std::vector<std::unique_ptr<CRDSRow>> m_rows;
    long m_tableId;
    std::string m_type;
    std::string m_showHeader;
    std::string m_startRow;
    std::string m_maxRows;
    std::vector<std::string> m_layoutList;
};
