/*
 * Builds HTML as strings in two stages. Header and cell texts are escaped as they are filled into
 * the current table and stay there as finished markup; nothing becomes table tags until the table
 * is converted, so font and row alignment may be set before or after filling. The exporter
 * forwards table calls to its one current table, and that table asks the exporter's converter for
 * its attributes. The footer takes over the same table slot, so a caller has to fetch its own
 * table's text first.
 */
#include "controls/ExportHTML.h"

#include <fmt/format.h>

#include "common/MarkupEscape.h"
#include "common/ProgramContext.h"
#include "controls/Profile.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

// The value is written between quotes as it stands, so text that could hold a quote must be
// escaped by the caller, as ConvertFace does.
std::string Attribute(const char* name, const std::string& value) {
    return fmt::format(" {}=\"{}\"", name, value);
}

// The program's texts are 8-bit; the pages are UTF-8.
std::string ToUtf8(const std::string& text) {
    // Decodes the program's 8-bit text into a QString; toStdString then always encodes as UTF-8.
    return ToQString(text).toStdString();
}

}  // namespace

std::string EscapeHTML(const std::string& text) {
    return EscapeMarkup(text, {"&gt;", "&quot;", nullptr});
}

std::string CParamsHTML::ConvertAlignment(BYTE alignment) const {
    switch (alignment) {
        case 0:
            return Attribute("align", "left");
        case 1:
            return Attribute("align", "center");
        case 2:
            return Attribute("align", "right");
        default:
            return std::string();
    }
}

// For example, 90 with inPercent gives ` width="90%"`, and without it ` width="90"`.
std::string CParamsHTML::ConvertWidth(int width, bool inPercent) const {
    if (width == -1)
        return std::string();
    return Attribute("width", fmt::format("{}{}", width, inPercent ? "%" : ""));
}

std::string CParamsHTML::ConvertSize(int size) const {
    if (size == 0xFFFF)
        return std::string();
    return Attribute("size", fmt::format("{}", size));
}

std::string CParamsHTML::ConvertFace(const std::string& face) const {
    if (face.empty())
        return std::string();
    return Attribute("face", EscapeHTML(face));
}

// Black therefore can't be requested explicitly: text with colour 0 takes whatever colour
// surrounds it.
std::string CParamsHTML::ConvertColor(COLORREF colour) const {
    if (colour == 0)
        return std::string();
    return Attribute("color", "#" + ColorToHTML(colour));
}

// Red sits in the lowest byte of a COLORREF, so the order turns round here: 0x000080FF has red ff,
// green 80 and blue 00 and gives "ff8000". The zero padding keeps the result at six digits.
std::string CParamsHTML::ColorToHTML(COLORREF colour) {
    return fmt::format("{:02x}{:02x}{:02x}", GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// All cells exist, empty, from the start, so cells nobody fills still appear in the table. A
// negative row count is raised to 0, because cast to std::size_t it would ask for a huge vector.
// The converter is only pointed to and must outlive the table.
CExportTable::CExportTable(bool header, BYTE columns, int rows, int width, bool widthInPercent,
                           BYTE alignment, const CParamsHTML* converter)
    : m_header(header),
      m_columns(columns),
      m_width(width),
      m_widthInPercent(widthInPercent),
      m_alignment(alignment),
      m_converter(converter) {
    QRV_TRY {
        if (header)
            m_headerTexts.assign(columns, std::string());
        m_rows.assign(static_cast<std::size_t>(std::max(rows, 0)), std::vector<std::string>(columns));
    }
    QRV_CATCH("CExportTable::CExportTable()")
}

CExportTable::~CExportTable() = default;

// Keeps one opening tag for the whole table, header included; the last call before conversion
// decides. The tag is never empty, even when all three attributes are left out, and so a non-empty
// m_cellFont tells the cell functions that a closing tag is due.
void CExportTable::SetCellFont(const std::string& face, int size, COLORREF colour) {
    m_cellFont = "<FONT" + m_converter->ConvertFace(face) + m_converter->ConvertSize(size) +
                 m_converter->ConvertColor(colour) + ">";
}

void CExportTable::FillCell(BYTE column, int row, const std::string& text) {
    FillCellMarkup(column, row, EscapeHTML(text));
}

void CExportTable::FillCellMarkup(BYTE column, int row, const std::string& html) {
    // The negative test has to come before the cast, which would turn -1 into a very large index.
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size() || column >= m_columns)
        return;
    m_rows[static_cast<std::size_t>(row)][column] = html;
}

void CExportTable::FillHeader(BYTE column, const std::string& text) {
    QRV_TRY {
        if (!m_header || column >= m_columns)
            ThrowQRVException("CExportTable::FillHeader(): column outside the header");
        m_headerTexts[column] = EscapeHTML(text);
    }
    QRV_CATCH("CExportTable::FillHeader()")
}

// `html` goes in unchanged, so it must have been escaped before, as FillHeader does.
std::string CExportTable::StringToHeader(const std::string& html) const {
    if (m_cellFont.empty())
        return "<TH>" + html + "</TH>";
    return "<TH>" + m_cellFont + html + "</FONT></TH>\r\n";
}

namespace {

// A cell that is a number with decimals ("34.265", "-0.5") also carries its value and number
// format as spreadsheets read them in any language (the value with a point, the format of the
// en-US locale, 1033): a spreadsheet set to German would otherwise take the point for a thousands
// separator and read 34265. Times ("1:02.345") and whole numbers read the same in every language.
std::string NumberAttributes(const std::string& text) {
    // Skips a leading minus, but not when it is the whole text. In "-0.5" the digits start at 1
    // and the point is found at 2.
    std::size_t at = text.size() > 1 && text[0] == '-' ? 1 : 0;
    const std::size_t point = text.find('.', at);
    // Wants at least one digit on each side of the point: "34", ".5", "-.5" and "5." get no
    // attributes.
    if (point == std::string::npos || point == at || point + 1 == text.size())
        return {};
    // Only the first point is let through, so "1.2.3" fails at its second one. What passes holds
    // nothing but digits, a point and perhaps a minus, and can stand in an attribute without
    // escaping.
    for (std::size_t i = at; i < text.size(); ++i)
        if (i != point && (text[i] < '0' || text[i] > '9'))
            return {};
    // The format has as many zeros as the text has decimals, which keeps trailing zeros visible:
    // "34.265" has 6 - 2 - 1 = 3 and gives "0.000", "-0.5" has 4 - 2 - 1 = 1 and gives "0.0".
    return " sdval=\"" + text + "\" sdnum=\"1033;0;0." + std::string(text.size() - point - 1, '0') + "\"";
}

}  // namespace

// The number test sees the stored markup, not the original text. That makes no difference to a
// number, which has no characters to escape, and a cell with tags in it never passes.
std::string CExportTable::StringToCell(const std::string& html) const {
    const std::string start = "<TD" + NumberAttributes(html) + ">";
    if (m_cellFont.empty())
        return start + html + "</TD>";
    return start + m_cellFont + html + "</FONT></TD>\r\n";
}

std::string CExportTable::ConvertTableToHTML(int rowLimit) const {
    QRV_TRY {
        std::string out = "<TABLE " + m_converter->ConvertWidth(m_width, m_widthInPercent) +
                          m_converter->ConvertAlignment(m_alignment) + ">\r\n";
        const std::string rowStart = "<TR " + m_converter->ConvertAlignment(m_rowAlignment) + ">";
        if (m_header) {
            out += rowStart;
            for (const std::string& text : m_headerTexts)
                out += StringToHeader(text);
            out += "</TR>\r\n";
        }
        int written = 0;
        for (const auto& row : m_rows) {
            // A limit of 0 or less gives a table without body rows; a limit above the row count
            // writes them all.
            if (written >= rowLimit)
                break;
            out += rowStart;
            for (const std::string& text : row)
                out += StringToCell(text);
            out += "</TR>\r\n";
            ++written;
        }
        out += "</TABLE>\r\n";
        return out;
    }
    QRV_CATCH("CExportTable::ConvertTableToHTML()")
}

// Each built-in default is handed to the lookup as its fallback, and without a program profile the
// defaults are returned untouched.
CExportSettings CExportSettings::FromProfile() {
    CExportSettings maker;
    if (const CProfile* profile = CProfile::GetProgramProfile()) {
        maker.name = ToUtf8(profile->GetProfileString("Export", "MakerName", maker.name));
        maker.url = ToUtf8(profile->GetProfileString("Export", "MakerURL", maker.url));
        maker.face = ToUtf8(profile->GetProfileString("Export", "FontFace", maker.face));
        maker.boldFace = ToUtf8(profile->GetProfileString("Export", "BoldFontFace", maker.boldFace));
    }
    return maker;
}

CExportHTML::CExportHTML(CExportSettings maker) : m_maker(std::move(maker)) {}

CExportHTML::~CExportHTML() = default;

std::string CExportHTML::TitleToHTML(const std::string& title) const {
    // The page says what its bytes are: a browser or editor told nothing guesses, and guesses
    // the UTF-8 of "Müßig" wrong.
    return "<HTML>\r\n<HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><TITLE>" +
           EscapeHTML(title) + "</TITLE></HEAD>\r\n";
}

std::string CExportHTML::BodyToHTML(COLORREF background, const std::string& /*extra*/) const {
    // FIXME: what a second text of the body tag should add is not settled; nothing passes one.
    return "<BODY BGCOLOR=\"#" + CParamsHTML::ColorToHTML(background) + "\">\r\n";
}

// Returns only the opening tag; the caller has to add EndFont after the text.
std::string CExportHTML::SetFont(const std::string& face, COLORREF colour, int size) const {
    const CParamsHTML converter;
    return "<FONT " + converter.ConvertFace(face) + converter.ConvertColor(colour) +
           converter.ConvertSize(size) + ">";
}

std::string CExportHTML::GenerateURL(const std::string& address) const {
    return "<a href=\"" + EscapeHTML(address) + "\">";
}

// The new table is complete before the old one is released. It may keep the address of m_converter
// because the exporter can be neither copied nor moved, and because m_table, declared after
// m_converter, is destroyed first.
void CExportHTML::CreateTable(bool header, BYTE columns, int rows, int width, bool widthInPercent,
                              BYTE alignment) {
    QRV_TRY {
        m_table = std::make_unique<CExportTable>(header, columns, rows, width, widthInPercent, alignment,
                                                 &m_converter);
    }
    QRV_CATCH("CExportHTML::CreateTable()")
}

void CExportHTML::DeleteTable() {
    m_table.reset();
}

void CExportHTML::TableFillHeader(BYTE column, const std::string& text) {
    QRV_TRY {
        if (m_table)
            m_table->FillHeader(column, text);
    }
    QRV_CATCH("CExportHTML::TableFillHeader()")
}

void CExportHTML::TableFillCell(BYTE column, int row, const std::string& text) {
    QRV_TRY {
        if (m_table)
            m_table->FillCell(column, row, text);
    }
    QRV_CATCH("CExportHTML::TableFillCell()")
}

void CExportHTML::TableSetCellFont(const std::string& face, int size, COLORREF colour) {
    QRV_TRY {
        if (m_table)
            m_table->SetCellFont(face, size, colour);
    }
    QRV_CATCH("CExportHTML::TableSetCellFont()")
}

void CExportHTML::TableSetCellAlignment(BYTE alignment) {
    if (m_table)
        m_table->SetRowAlignment(alignment);
}

std::string CExportHTML::GetTableAsHTML(int rowLimit) const {
    QRV_TRY {
        if (!m_table)
            return "error";
        return m_table->ConvertTableToHTML(rowLimit);
    }
    QRV_CATCH("CExportHTML::GetTableAsHTML()")
}

// Discards any table the caller still has. The footer is a centred table, 90 percent wide, with
// one row of three cells; only the middle one (column 1) has text, the outer two stay empty.
std::string CExportHTML::DoExportStandardFooter() {
    QRV_TRY {
        CreateTable(false, 3, 1, 90, true, 1);
        TableSetCellFont(m_maker.face, 2, 0);
        // The one cell that carries markup: the maker's link, built here from escaped parts.
        const std::string middle = EscapeHTML(ToUtf8(CProgramContext::Translate("lgLabel_Generated"))) +
                                   GenerateURL(m_maker.url) + EscapeHTML(m_maker.name) + "\r\n" + EndURL();
        m_table->FillCellMarkup(1, 0, middle);
        const std::string footer =
            SetFont(m_maker.face, 0, 1) + BeginBold() + GetTableAsHTML(1) + EndFont() + EndBold();
        DeleteTable();
        return footer;
    }
    QRV_CATCH("CExportHTML::DoExportStandardFooter()")
}
