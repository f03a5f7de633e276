// CTableRecord: what a print table's template record holds after the common object record, and
// nothing else: the bands' heights, the lines, colours, fonts, texts and picture name, the view by
// name, the stored run id, track section, competitor and lap, the sort column, the page rules, the
// columns with their stored settings, and the positions of continuation copies not made (yet).
//
// Writers, each an edit of the template but the first two: the reader (Read); copying a table
// (AssignRecord, for a copy and the continuation copies); the table that holds it as a member
// (Table.h: a new table, the view and run chosen, the title, the column operations below with the
// box and the stored total, the font face, placing stored copies); its in-place editing
// (TableEditing.h, through the table's CTableWriter) and the column properties it opens
// (HeaderAdjustDialog.h, handed the record); and the writers CTableEditKey names (TableEditKey.h:
// the column editor, the property pages, the template maker, the document printing a list with
// the list's columns), through CTable::EditRecord(key) and the table's methods that take the key.
// No other holder of a table reaches a setter, EditColumn or a column operation. The binding to a
// view gets this record only as const: what it shows (captions, the bound id, the run's title)
// lives outside it, and painting reads the columns as const and derives what it draws
// (ShownHeaderFont), so binding and drawing leave the bytes a save writes as they were.
//
// The record (ints 4 bytes, strings one length byte): header height, column count, current
// column, draw while dragging, rows per page, header separators, 0, 0, row height, total column
// width, header line width, border width, horizontal line width, vertical line width, title
// height, picture name, text border, vertical headers, title text, title colour, text border
// colour, grid colour, 0, 0, unique id, 0, track section, competitor, lap, view name (13 on), sort
// column (16 on), underline width (20 on), picture marker 0 (only with a picture name), title
// font, number of columns, the column records from the last column to the first, number of copies
// and their left/top pairs (15 on), 0, follow active run, start row, reversed, mark special
// fields, 65535 (read from 5 on), 0 (read from 8 on), results sorting (19 on). Write always
// writes the newest form. Counts are checked against the bytes left before anything is made, so
// a damaged record is refused without allocating for it.
//
// Failure: Read and Write add their names to the trace of a passing exception. Threads: the
// user-interface thread.
#pragma once

#include <QtCore/QPoint>

#include <memory>
#include <ranges>
#include <string>
#include <vector>

#include "console/print/layout/TableColumn.h"

class CTableRecord {
public:
    CTableRecord();
    CTableRecord(const CTableRecord&) = delete;
    CTableRecord& operator=(const CTableRecord&) = delete;

    // The table's part of the record as the template holds it; `copies` are the positions of the
    // continuation copies made, written before those not made.
    void Write(CPrintDatablock& block, const std::vector<QPoint>& copies) const;
    // The most columns a table prints: the longest side of the largest paper the templates know
    // (A3, 420 mm: 1356 layout units) at the narrowest column whose cells still show a letter (8
    // units, inside their margins). A record of more can print no row and is refused on reading.
    static constexpr int kMaxColumns = 1356 / 8;

    // Reads the table's part of a record of the given version into this one.
    void Read(CPrintDatablock& block, DWORD version);
    // The fields of `source`'s record, the columns copied whole; not the sort column and not the
    // copy positions.
    void AssignRecord(const CTableRecord& source);

    // The columns in order, each as a const CTableColumn*: reading them changes nothing stored.
    auto Columns() const {
        return m_columns | std::views::transform([](const std::unique_ptr<CTableColumn>& column) {
                   return static_cast<const CTableColumn*>(column.get());
               });
    }
    // The column at `index`, which must name one.
    const CTableColumn& ColumnAt(std::size_t index) const { return *m_columns[index]; }
    // Copies of the columns, whole, for an editor that hands back the columns it made of them.
    std::vector<std::unique_ptr<CTableColumn>> CopyOfColumns() const;
    // One column to edit (its fonts, colours, alignments, texts, width); nullptr for an index
    // naming none.
    CTableColumn* EditColumn(int index);
    // The column operations, for the table, which keeps its box and the stored total with them
    // (CTable::InsertColumn, DeleteColumn, MoveColumn, TakeEditedColumns): `column` at `at` (past
    // the end: last); the one at `at` dropped; the one at `at` moved one place, the first place
    // keeping its width whoever moves into it; all of them replaced. An index naming no column
    // drops or moves nothing.
    void InsertColumn(std::size_t at, std::unique_ptr<CTableColumn> column);
    void RemoveColumn(std::size_t at);
    void MoveColumn(std::size_t at, bool left);
    void ReplaceColumns(std::vector<std::unique_ptr<CTableColumn>> columns);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    // The columns' widths added up, as they are now.
    int ColumnWidthSum() const;
    // The total column width the record holds: as read, until an edit of the columns or the box
    // settles it (CTable::SettleTotalColumnWidth, the one rule of it).
    int GetTotalColumnWidth() const { return m_totalColumnWidth; }
    void SetTotalColumnWidth(int width) { m_totalColumnWidth = width; }
    // The column under the pointer as the record keeps it (the table shows its own).
    int GetStoredCurrentColumn() const { return m_storedCurrentColumn; }
    void SetStoredCurrentColumn(int index) { m_storedCurrentColumn = index; }
    BOOL GetDrawWhileDragging() const { return m_drawWhileDragging; }
    BOOL GetHeaderSeparators() const { return m_headerSeparators; }
    int GetRowsPerPage() const { return m_rowsPerPage; }
    void SetRowsPerPage(int n) { m_rowsPerPage = n; }
    int GetStartRow() const { return m_startRow; }
    void SetStartRow(int s) { m_startRow = s; }
    int GetRowHeight() const { return m_rowHeight; }
    void SetRowHeight(int r) { m_rowHeight = r; }
    int GetTitleHeight() const { return m_titleHeight; }
    void SetTitleHeight(int t) { m_titleHeight = t; }
    int GetHeaderHeight() const { return m_headerHeight; }
    void SetHeaderHeight(int h) { m_headerHeight = h; }
    void SetLineWidths(int vertical, int horizontal, int border, int header, int underline);
    int GetVerticalLineWidth() const { return m_verticalLineWidth; }
    int GetHorizontalLineWidth() const { return m_horizontalLineWidth; }
    int GetBorderWidth() const { return m_borderWidth; }
    int GetHeaderLineWidth() const { return m_headerLineWidth; }
    int GetUnderlineWidth() const { return m_underlineWidth; }
    BOOL GetReversed() const { return m_reversed; }
    void SetReversed(BOOL on) { m_reversed = on; }
    BOOL GetMarkSpecialFields() const { return m_markSpecialFields; }
    void SetMarkSpecialFields(BOOL on) { m_markSpecialFields = on; }
    BOOL GetVerticalHeaders() const { return m_verticalHeaders; }
    // An edit: turns the header fonts of every column upwards (or back), with the header format
    // (bottom for a turned font, centred for an upright one), as ShownHeaderFont shows them.
    void SetVerticalHeaders(BOOL on);
    // The header font a column is drawn with: an upright font turned upwards in a table of
    // vertical headers, a turned one upright again in one without. Derived, so that painting
    // changes nothing a save writes.
    SLogFont ShownHeaderFont(const CTableColumn& column) const;
    BOOL GetFollowActiveRun() const { return m_followActiveRun; }
    void SetFollowActiveRun(BOOL on) { m_followActiveRun = on; }
    BOOL GetTextBorder() const { return m_textBorder; }
    void SetTextBorder(BOOL on) { m_textBorder = on; }
    COLORREF GetGridColour() const { return m_gridColour; }
    void SetGridColour(COLORREF colour) { m_gridColour = colour; }
    COLORREF GetTitleColour() const { return m_titleColour; }
    void SetTitleColour(COLORREF colour) { m_titleColour = colour; }
    COLORREF GetTextBorderColour() const { return m_textBorderColour; }
    void SetTextBorderColour(COLORREF colour) { m_textBorderColour = colour; }
    const SLogFont& GetTitleFont() const { return m_titleFont; }
    void SetTitleFont(const SLogFont& font) { m_titleFont = font; }
    const std::string& GetViewName() const { return m_viewName; }
    void SetViewName(const std::string& name) { m_viewName = name; }
    // The title and the run id the record holds; the table shows and binds to others (see
    // CTableBinding).
    const std::string& GetStoredTitleText() const { return m_storedTitleText; }
    void SetStoredTitleText(const std::string& text) { m_storedTitleText = text; }
    int GetStoredUniqueId() const { return m_storedUniqueId; }
    void SetStoredUniqueId(int id) { m_storedUniqueId = id; }
    int GetCompetitor() const { return m_competitor; }
    void SetCompetitor(int id) { m_competitor = id; }
    int GetTrackSection() const { return m_trackSection; }
    void SetTrackSection(int section) { m_trackSection = section; }
    int GetLap() const { return m_lap; }
    void SetLap(int lap) { m_lap = lap; }
    int GetSortColumn() const { return m_sortColumn; }
    void SetSortColumn(int column) { m_sortColumn = column; }
    int GetResultsSorting() const { return m_resultsSorting; }
    void SetResultsSorting(int sorting) { m_resultsSorting = sorting; }
    const std::string& GetPictureName() const { return m_pictureName; }
    void SetPictureName(const std::string& name) { m_pictureName = name; }
    // Copy positions read that no copy was made for (yet); written back with the copies'.
    const std::vector<QPoint>& GetUnplacedCopies() const { return m_unplacedCopies; }
    void SetUnplacedCopies(std::vector<QPoint> copies) { m_unplacedCopies = std::move(copies); }

private:
    std::vector<std::unique_ptr<CTableColumn>> m_columns;
    // The column under the pointer when the record was read or the operator chose one.
    int m_storedCurrentColumn = -1;
    int m_totalColumnWidth = 14;
    int m_rowHeight = 20;
    int m_titleHeight = 50;
    int m_headerHeight = 20;
    int m_verticalLineWidth = 0;
    int m_horizontalLineWidth = 0;
    int m_borderWidth = 0;
    int m_headerLineWidth = 0;
    int m_underlineWidth = 0;
    BOOL m_headerSeparators = 1;
    BOOL m_drawWhileDragging = 1;
    BOOL m_verticalHeaders = 0;
    std::string m_pictureName;
    COLORREF m_titleColour = RGB(0, 0, 0);
    COLORREF m_textBorderColour = RGB(0, 0, 0);
    COLORREF m_gridColour = RGB(0, 0, 0);
    std::string m_storedTitleText;
    int m_lap = -1;
    int m_rowsPerPage = 0;
    BOOL m_textBorder = 0;
    SLogFont m_titleFont;
    std::string m_viewName;
    int m_storedUniqueId = 0;
    int m_trackSection = -1;
    int m_competitor = -1;
    std::vector<QPoint> m_unplacedCopies;
    int m_sortColumn = -1;
    int m_startRow = 0;
    BOOL m_followActiveRun = 0;
    BOOL m_reversed = 0;
    BOOL m_markSpecialFields = 0;
    int m_resultsSorting = -1;
};
