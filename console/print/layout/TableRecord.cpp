/*
 * Moves a print table's settings between memory and a template's data block, and edits its list of
 * columns. Read takes the fields in the order Write puts them out, so a change to one needs the
 * same change in the other, behind a version constant where older templates lack the field. Both
 * turn the column list round, because the block holds the last column first. The column operations
 * alter the list alone and leave the stored total width to their caller. ShownHeaderFont holds the
 * one rule for turning header fonts, and SetVerticalHeaders stores its result.
 */
#include "console/print/layout/TableRecord.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "console/print/layout/PrintDatablock.h"
#include "kernel/QRVException.h"

namespace {

// The template versions from which the records carry a field.
constexpr DWORD kReservedColourFrom = 5;
constexpr DWORD kReservedFrom = 8;
// Read compares each of these with >=. A record of version 16, for example, brings a view name,
// copies and a sort column, but neither results sorting nor an underline width.
constexpr DWORD kViewNameFrom = 13;
constexpr DWORD kCopiesFrom = 15;
constexpr DWORD kSortColumnFrom = 16;
constexpr DWORD kResultsSortingFrom = 19;
constexpr DWORD kUnderlineFrom = 20;
constexpr DWORD kReservedColour = 65535;
// In tenths of a degree, as a LOGFONT counts: a quarter turn.
constexpr int kVerticalEscapement = 900;
// A cell's text starts 5 units inside its column and ends 6 before its edge (Table.cpp's DrawCell):
// a column narrower shows none.
constexpr int kNarrowestText = 12;

// Columns that cannot print refuse the template: a negative width draws over its neighbours and
// drops columns, and a table none of whose columns can show a text prints an empty box or a strip
// of hairlines.
void CheckPrintableWidths(const std::vector<std::unique_ptr<CTableColumn>>& columns) {
    // A table without columns passes; otherwise its widest width would stay 0 and the last test
    // would refuse it.
    if (columns.empty())
        return;
    int widest = 0;
    for (const auto& column : columns) {
        // Zero is let through here and merely fails to raise the widest: widths 0, 8 and 12 pass,
        // while 0, 8 and 11 are refused below.
        if (column->width < 0)
            throw std::out_of_range("the template holds a table column of width " +
                                    std::to_string(column->width));
        widest = std::max(widest, column->width);
    }
    if (widest < kNarrowestText)
        throw std::out_of_range("the template holds a table of " + std::to_string(columns.size()) +
                                " columns too narrow to show a text (the widest is " +
                                std::to_string(widest) + ", a text needs " + std::to_string(kNarrowestText) +
                                ")");
}

}  // namespace

CTableRecord::CTableRecord() : m_titleFont(SLogFont::Arial(-14, SLogFont::kWeightBold, true)) {}

// The version tests of Read have no counterpart here, since every field is written. The extra 0
// after the sorting and underline fields depends on the picture name, and Read decides by the name
// it has just read, so both must keep the same condition. The copies made and those still unplaced
// go out under one count, so reading brings them back as a single list.
void CTableRecord::Write(CPrintDatablock& block, const std::vector<QPoint>& copies) const {
    QRV_TRY {
        block << m_headerHeight << GetColumnCount() << m_storedCurrentColumn << m_drawWhileDragging
              << m_rowsPerPage << m_headerSeparators << 0 << 0 << m_rowHeight << m_totalColumnWidth
              << m_headerLineWidth << m_borderWidth << m_horizontalLineWidth << m_verticalLineWidth
              << m_titleHeight << m_pictureName << m_textBorder << m_verticalHeaders << m_storedTitleText
              << m_titleColour << m_textBorderColour << m_gridColour << 0 << 0 << m_storedUniqueId << 0
              << m_trackSection << m_competitor << m_lap << m_viewName << m_sortColumn << m_underlineWidth;
        if (!m_pictureName.empty())
            block << 0;
        block << m_titleFont << static_cast<int>(m_columns.size());
        for (auto it = m_columns.rbegin(); it != m_columns.rend(); ++it)
            (*it)->Write(block);
        block << static_cast<int>(copies.size() + m_unplacedCopies.size());
        for (const QPoint& at : copies)
            block << at.x() << at.y();
        for (const QPoint& at : m_unplacedCopies)
            block << at.x() << at.y();
        block << 0 << m_followActiveRun << m_startRow << m_reversed << m_markSpecialFields
              << static_cast<int>(kReservedColour) << 0 << m_resultsSorting;
    }
    QRV_CATCH("CTableRecord::Write()")
}

// Fields go straight into the members, so an exception part way leaves those already read changed;
// the columns and copy positions are gathered in local lists and replace the old ones only once
// they are complete and checked. A field the version lacks keeps the value it had before the call.
void CTableRecord::Read(CPrintDatablock& block, DWORD version) {
    QRV_TRY {
        int reserved = 0;
        int claimedColumns = 0;  // the list that follows counts
        block >> m_headerHeight >> claimedColumns >> m_storedCurrentColumn >> m_drawWhileDragging >>
            m_rowsPerPage >> m_headerSeparators >> reserved >> reserved >> m_rowHeight >>
            m_totalColumnWidth >> m_headerLineWidth >> m_borderWidth >> m_horizontalLineWidth >>
            m_verticalLineWidth >> m_titleHeight >> m_pictureName >> m_textBorder >> m_verticalHeaders >>
            m_storedTitleText >> m_titleColour >> m_textBorderColour >> m_gridColour >> reserved >>
            reserved >> m_storedUniqueId >> reserved >> m_trackSection >> m_competitor >> m_lap;
        CPrintDatablock::CheckMeasure(
            {m_headerHeight, m_rowHeight, m_totalColumnWidth, m_headerLineWidth, m_borderWidth,
             m_horizontalLineWidth, m_verticalLineWidth, m_titleHeight},
            "table measure");
        CPrintDatablock::CheckPerPage({m_rowsPerPage}, "rows per page");
        if (version >= kViewNameFrom)
            block >> m_viewName;
        if (version >= kSortColumnFrom)
            block >> m_sortColumn;
        if (version >= kUnderlineFrom) {
            block >> m_underlineWidth;
            // Checked apart from the other measures because it comes later in the record and only
            // in newer ones.
            CPrintDatablock::CheckMeasure({m_underlineWidth}, "underline width");
        }
        if (!m_pictureName.empty())
            block >> reserved;
        block >> m_titleFont;
        int columns = 0;
        block >> columns;
        block.CheckCount(columns, CTableColumn::kRecordMinimum, "column count");
        if (columns > kMaxColumns)
            throw std::out_of_range("the template holds a table of " + std::to_string(columns) +
                                    " columns, more than a sheet has room for (" +
                                    std::to_string(kMaxColumns) + ")");
        std::vector<std::unique_ptr<CTableColumn>> read;
        for (int i = 0; i < columns; ++i) {
            auto column = std::make_unique<CTableColumn>();
            column->Read(block, version);
            read.push_back(std::move(column));
        }
        std::reverse(read.begin(), read.end());
        CheckPrintableWidths(read);
        // The count follows the list, whatever the record claimed.
        m_columns = std::move(read);
        if (version >= kCopiesFrom) {
            int copies = 0;
            block >> copies;
            // A position is two ints of 4 bytes, so each copy claimed needs 8 bytes.
            block.CheckCount(copies, 8, "copy count");
            std::vector<QPoint> positions;
            for (int i = 0; i < copies; ++i) {
                int left = 0;
                int top = 0;
                block >> left >> top;
                CPrintDatablock::CheckMeasure({left, top}, "copy position");
                positions.emplace_back(left, top);
            }
            // The copies are made once the document holds the table.
            m_unplacedCopies = std::move(positions);
        }
        block >> reserved >> m_followActiveRun >> m_startRow >> m_reversed >> m_markSpecialFields;
        CPrintDatablock::CheckPerPage({m_startRow}, "start row");
        if (version >= kReservedColourFrom)
            block >> reserved;
        if (version >= kReservedFrom)
            block >> reserved;
        if (version >= kResultsSortingFrom)
            block >> m_resultsSorting;
    }
    QRV_CATCH("CTableRecord::Read()")
}

void CTableRecord::AssignRecord(const CTableRecord& source) {
    // Without this, clearing the columns below would empty the source as well.
    if (&source == this)
        return;
    // Copying is spelled out field by field, as the copy operations are deleted: a new member that
    // copies should carry has to be added here by hand.
    m_headerHeight = source.m_headerHeight;
    m_storedCurrentColumn = source.m_storedCurrentColumn;
    m_drawWhileDragging = source.m_drawWhileDragging;
    m_rowsPerPage = source.m_rowsPerPage;
    m_headerSeparators = source.m_headerSeparators;
    m_rowHeight = source.m_rowHeight;
    m_totalColumnWidth = source.m_totalColumnWidth;
    m_verticalLineWidth = source.m_verticalLineWidth;
    m_horizontalLineWidth = source.m_horizontalLineWidth;
    m_borderWidth = source.m_borderWidth;
    m_headerLineWidth = source.m_headerLineWidth;
    m_underlineWidth = source.m_underlineWidth;
    m_pictureName = source.m_pictureName;
    m_textBorder = source.m_textBorder;
    m_verticalHeaders = source.m_verticalHeaders;
    m_storedTitleText = source.m_storedTitleText;
    m_titleColour = source.m_titleColour;
    m_textBorderColour = source.m_textBorderColour;
    m_gridColour = source.m_gridColour;
    m_titleHeight = source.m_titleHeight;
    m_viewName = source.m_viewName;
    m_trackSection = source.m_trackSection;
    m_lap = source.m_lap;
    m_competitor = source.m_competitor;
    m_storedUniqueId = source.m_storedUniqueId;
    m_resultsSorting = source.m_resultsSorting;
    m_titleFont = source.m_titleFont;
    m_columns.clear();
    // Each column is made anew, so later edits of one table do not reach the other.
    m_columns = source.CopyOfColumns();
    m_startRow = source.m_startRow;
    m_followActiveRun = source.m_followActiveRun;
    m_reversed = source.m_reversed;
    m_markSpecialFields = source.m_markSpecialFields;
}

int CTableRecord::ColumnWidthSum() const {
    int total = 0;
    for (const auto& column : m_columns)
        total += column->width;
    return total;
}

// Five ints in a row, so swapped arguments still compile. The order differs from the record's,
// which runs header, border, horizontal, vertical, with the underline further on.
void CTableRecord::SetLineWidths(int vertical, int horizontal, int border, int header, int underline) {
    m_verticalLineWidth = vertical;
    m_horizontalLineWidth = horizontal;
    m_borderWidth = border;
    m_headerLineWidth = header;
    m_underlineWidth = underline;
}

// Works on a copy of the font. Only 0 and 900 are exchanged: with vertical headers 0 becomes 900,
// without them 900 becomes 0, and a font at 450 keeps its slant either way. Orientation follows
// escapement so that the letters turn with their line.
SLogFont CTableRecord::ShownHeaderFont(const CTableColumn& column) const {
    SLogFont font = column.headerFont;
    if (m_verticalHeaders && font.escapement == 0)
        font.escapement = font.orientation = kVerticalEscapement;
    else if (!m_verticalHeaders && font.escapement == kVerticalEscapement)
        font.escapement = font.orientation = 0;
    return font;
}

void CTableRecord::SetVerticalHeaders(BOOL on) {
    // Set before the loop, because ShownHeaderFont reads it.
    m_verticalHeaders = on;
    for (auto& column : m_columns) {
        const SLogFont shown = ShownHeaderFont(*column);
        // Compared before the font is stored, as afterwards the two would be equal. A column whose
        // font does not turn keeps the header format it has, so a repeated call with the same
        // value changes nothing.
        if (shown.escapement != column->headerFont.escapement)
            column->headerFormat = on ? CTableColumn::kFormatBottom : CTableColumn::kFormatCentredVertically;
        column->headerFont = shown;
    }
}

std::vector<std::unique_ptr<CTableColumn>> CTableRecord::CopyOfColumns() const {
    std::vector<std::unique_ptr<CTableColumn>> copies;
    copies.reserve(m_columns.size());
    for (const auto& column : m_columns)
        copies.push_back(std::make_unique<CTableColumn>(*column));
    return copies;
}

// The record still owns the column. The pointer outlasts inserting and moving, which shift only
// the owning pointers, but not the column's removal or a replacement of the list.
CTableColumn* CTableRecord::EditColumn(int index) {
    if (index < 0 || index >= static_cast<int>(m_columns.size()))
        return nullptr;
    return m_columns[static_cast<std::size_t>(index)].get();
}

// The column must not be null, since the loops over the list dereference every entry. With three
// columns, a position of 10 is cut to 3 and appends.
void CTableRecord::InsertColumn(std::size_t at, std::unique_ptr<CTableColumn> column) {
    m_columns.insert(m_columns.begin() + static_cast<std::ptrdiff_t>(std::min(at, m_columns.size())),
                     std::move(column));
}

void CTableRecord::RemoveColumn(std::size_t at) {
    if (at < m_columns.size())
        m_columns.erase(m_columns.begin() + static_cast<std::ptrdiff_t>(at));
}

void CTableRecord::MoveColumn(std::size_t at, bool left) {
    if (at >= m_columns.size() || (left && at == 0) || (!left && at + 1 == m_columns.size()))
        return;
    if (left) {
        // Widths 50 and 30, second column moved left: it takes 50 before the swap, and both end at
        // 50. The sum grows from 80 to 100, and moving back does not restore the 30.
        if (at == 1)
            m_columns[1]->width = m_columns[0]->width;
        std::swap(m_columns[at], m_columns[at - 1]);
    } else {
        std::swap(m_columns[at], m_columns[at + 1]);
        // The same result from the other side: after the swap the new first column, 30 wide, takes
        // the 50 of the one that has just left first place.
        if (at == 0)
            m_columns[0]->width = m_columns[1]->width;
    }
}

void CTableRecord::ReplaceColumns(std::vector<std::unique_ptr<CTableColumn>> columns) {
    // The former columns are destroyed here, and pointers from EditColumn with them.
    m_columns = std::move(columns);
}
