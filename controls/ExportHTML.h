// The HTML exporter: builds the text of an HTML page piece by piece. Every operation returns one
// piece; the caller joins the pieces in the order it writes them. The exporter holds at most one
// table at a time (CreateTable, fill, GetTableAsHTML, DeleteTable) and makes the standard footer
// that closes a list's page.
//
// Texts are UTF-8. Every plain text handed in (titles, header and cell texts, face names, link
// addresses) is escaped (& < > ") where it enters the page, so that a competitor's name cannot
// add markup; only the footer puts its own link into a cell, through a path callers cannot reach.
//
// CParamsHTML: the attribute converter; each conversion returns one attribute with its leading
// blank (` align="left"`) or an empty text. Colours are 0x00BBGGRR values.
//
// Ownership: the exporter owns its current table; a table holds a pointer to the exporter's
// converter. Threads: any one thread at a time; no shared state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/QRVColor.h"

// "&amp;", "&lt;", "&gt;" and "&quot;" in place of the four characters that end text or attributes.
std::string EscapeHTML(const std::string& text);

class CParamsHTML {
public:
    virtual ~CParamsHTML() = default;

    // 0 left, 1 center, 2 right; any other code gives no attribute.
    std::string ConvertAlignment(BYTE alignment) const;
    // No attribute for -1.
    std::string ConvertWidth(int width, bool inPercent) const;
    // No attribute for 65535.
    std::string ConvertSize(int size) const;
    // No attribute for an empty name.
    std::string ConvertFace(const std::string& face) const;
    // No attribute for 0: black is the browser's default.
    std::string ConvertColor(COLORREF colour) const;
    // Red, green and blue as two lower-case hex digits each, no "#".
    static std::string ColorToHTML(COLORREF colour);
};

class CExportTable {
public:
    CExportTable(bool header, BYTE columns, int rows, int width, bool widthInPercent, BYTE alignment,
                 const CParamsHTML* converter);
    virtual ~CExportTable();

    void SetCellFont(const std::string& face, int size, COLORREF colour);
    void SetRowAlignment(BYTE alignment) { m_rowAlignment = alignment; }
    // Outside the table: ignored.
    void FillCell(BYTE column, int row, const std::string& text);
    // A column outside the header, or a table without one, raises a CQRVException.
    void FillHeader(BYTE column, const std::string& text);
    // `html` goes into the cell as it is: for markup the exporter itself made.
    void FillCellMarkup(BYTE column, int row, const std::string& html);

    // One cell; `html` is already escaped.
    std::string StringToHeader(const std::string& html) const;
    std::string StringToCell(const std::string& html) const;
    // The table with at most `rowLimit` body rows (the header row does not count).
    std::string ConvertTableToHTML(int rowLimit) const;

private:
    bool m_header;
    BYTE m_columns;
    int m_width;
    bool m_widthInPercent;
    BYTE m_alignment;
    // Left until a caller sets another: a row tag then still says where its cells go.
    BYTE m_rowAlignment = 0;
    std::string m_cellFont;
    std::vector<std::string> m_headerTexts;
    std::vector<std::vector<std::string>> m_rows;
    const CParamsHTML* m_converter;
};

// What the exported pages name as their maker and the font faces they ask for; settings of the
// program's profile (section "Export": "MakerName", "MakerURL", "FontFace", "BoldFontFace"), with
// these defaults.
struct CExportSettings {
    std::string name = "Tarvex";
    std::string url = "https://tarvex.example/";
    std::string face = "Arial";
    std::string boldFace = "Arial Bold";
    // From the program's profile where there is one.
    static CExportSettings FromProfile();
};

class CExportHTML {
public:
    explicit CExportHTML(CExportSettings maker = CExportSettings());
    virtual ~CExportHTML();

    std::string TitleToHTML(const std::string& title) const;
    // `extra` (left empty by every caller) is not written: what it would add is no attribute.
    std::string BodyToHTML(COLORREF background, const std::string& extra = std::string()) const;
    std::string SetFont(const std::string& face, COLORREF colour, int size) const;
    std::string GenerateURL(const std::string& address) const;
    std::string BeginBold() const { return "<B>"; }
    std::string EndBold() const { return "</B>"; }
    std::string EndFont() const { return "</FONT>"; }
    std::string EndURL() const { return "</a>"; }
    std::string BeginCenter() const { return "<CENTER>"; }
    std::string EndCenter() const { return "</CENTER>"; }
    std::string LineBreak() const { return "<BR>"; }
    std::string Paragraph() const { return "<P>\r\n"; }
    std::string HorizontalRule() const { return "<HR>\r\n"; }
    std::string EndBody() const { return "</BODY>\r\n"; }
    std::string EndHTML() const { return "</HTML>\r\n"; }

    // Replaces the current table.
    void CreateTable(bool header, BYTE columns, int rows, int width, bool widthInPercent, BYTE alignment);
    void DeleteTable();
    bool HasTable() const { return m_table != nullptr; }
    // Without a current table these do nothing.
    void TableFillHeader(BYTE column, const std::string& text);
    void TableFillCell(BYTE column, int row, const std::string& text);
    void TableSetCellFont(const std::string& face, int size, COLORREF colour);
    void TableSetCellAlignment(BYTE alignment);
    // "error" without a current table.
    std::string GetTableAsHTML(int rowLimit) const;
    // The maker's line; uses the table slot itself and leaves no table behind.
    std::string DoExportStandardFooter();

    const CExportSettings& GetMaker() const { return m_maker; }

private:
    CParamsHTML m_converter;
    std::unique_ptr<CExportTable> m_table;
    CExportSettings m_maker;
};
