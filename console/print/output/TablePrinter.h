// The table printer: plain tables of one-line text cells with borders, printed straight to a
// printer (or a PDF file) without a print template. The caller builds the tables of a CQRVPrintOut
// (AddTable; per table AddHeaderRow, one AddColumn per column, then per line AddRow and one
// AddCell per column) and calls MakePrintOut once; the print-out stacks the tables one under the
// other, moves a row that would cross a page boundary to the top of the next page by a filler row
// before it, cuts the whole into pages across and down and prints each page with "Page n/m" at its
// bottom right, the pages of the first column of pages first. A table can name its rows on every
// sheet across: its left part (the columns that name the rows) prints again at the left of every
// further sheet (SetRepeatedWidth).
//
// Lengths are units of 1/83 inch. A page is the paper less 50 units of its height (room for the
// page label), and it is stretched over the printer's printable area, kept kEdgeMillimetres off
// the sheet's edge. A cell's text too wide for it is narrowed a little, then ends in "…". A row higher than a
// page starts a page of its own and is cut to the page's height, so pagination always ends.
//
// Layout (PaginateTables, CalculatePaperSize, the page counts) needs no display; drawing takes
// any QPainter. Where the pages go is a CPrintOutDestination: the system's asks the operator for a
// printer (a PDF file when the computer has none); CPdfDestination writes a given file. A device
// that does not start (a printer gone, a PDF file that cannot be written) is told to the operator.
//
// Ownership: a print-out owns its tables, a table its columns and rows, a row its cells. Fonts and
// borders are the caller's and outlive the print-out. Threads: the user-interface thread.
#pragma once

#include <QtCore/QRect>
#include <QtGui/QFont>
#include <QtGui/QPageSize>

class QPageLayout;

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/QRVColor.h"

class CPrintPrompter;
class QPagedPaintDevice;
class QPainter;
class QWidget;

class CQRVBorder {
public:
    void InitializeBorder(int leftWidth, COLORREF leftColour, int topWidth, COLORREF topColour,
                          int rightWidth, COLORREF rightColour, int bottomWidth, COLORREF bottomColour);
    // Lines of one unit inside the rectangle: left, top, bottom, right, each only when wider than 0.
    void Draw(QPainter* dc, int left, int top, int right, int bottom) const;

    int leftWidth = 0;
    int topWidth = 0;
    int rightWidth = 0;
    int bottomWidth = 0;
    COLORREF leftColour = 0;
    COLORREF topColour = 0;
    COLORREF rightColour = 0;
    COLORREF bottomColour = 0;
};

struct CQRVPrintColumn {
    int width = 0;
    // 0 left, 1 right, 2 centred.
    std::uint8_t alignment = 0;
    const QFont* font = nullptr;
};

class CQRVPrintRow;

class CQRVPrintCell {
public:
    static constexpr int kTextInset = 3;

    // The text's box in `rect`: left-aligned text starts kTextInset inside, right-aligned text
    // ends kTextInset inside, centred text keeps the rectangle.
    static QRect TextRect(const QRect& rect, std::uint8_t alignment);
    // The cell's font, else the row's, else the column's (none when none is set).
    const QFont* ChooseFont(const CQRVPrintColumn& column, const CQRVPrintRow& row) const;
    void Draw(QPainter* dc, const QRect& rect, const CQRVPrintColumn& column, const CQRVPrintRow& row) const;

    std::string text;
    const QFont* font = nullptr;
    const CQRVBorder* border = nullptr;
};

class CQRVPrintRow {
public:
    static constexpr int kDefaultHeight = 14;

    explicit CQRVPrintRow(const QFont* font) : m_font(font) {}

    CQRVPrintCell* AddCell(const CQRVBorder* border);
    CQRVPrintCell* AddCell(const std::string& text, const CQRVBorder* border);
    // None outside 0 .. count - 1.
    CQRVPrintCell* CellGetAt(int index) const;
    int CellGetCount() const { return static_cast<int>(m_cells.size()); }
    void ClearCells() { m_cells.clear(); }

    int GetHeight() const { return m_height; }
    void SetHeight(int height) { m_height = height; }
    const QFont* GetFont() const { return m_font; }

private:
    int m_height = kDefaultHeight;
    const QFont* m_font;
    std::vector<std::unique_ptr<CQRVPrintCell>> m_cells;
};

class CQRVPrintTable {
public:
    explicit CQRVPrintTable(const QFont* defaultFont) : m_defaultFont(defaultFont) {}

    CQRVPrintRow* AddRow(const QFont* font);
    // The first row, whose cells AddColumn fills with the headings.
    CQRVPrintRow* AddHeaderRow(int height, const QFont* font);
    CQRVPrintColumn* AddColumn(int width, std::uint8_t alignment, const QFont* font);
    // A column whose heading goes into the header row with `border`; none (and no column) while
    // the table has no row. A column given no font takes the table's default font.
    CQRVPrintColumn* AddColumn(const std::string& heading, int width, std::uint8_t alignment,
                               const QFont* font, const CQRVBorder* border);
    // A row without cells before the row at `index` (at the end for the row count).
    void AddDummyRow(int index, int height);
    void CalculateSize();
    void SetPosition(int x, int y) {
        m_left = x;
        m_top = y;
    }
    // The cells whose rectangles meet `clip`; a row without cells only takes its height.
    void Draw(QPainter* dc, const QRect& clip) const;
    void ClearRows() { m_rows.clear(); }
    void ClearColumns() { m_columns.clear(); }
    // Its left part that names its rows (as wide as the print-out's repeated width, or its own
    // `width` where narrower) prints again at the left of every further sheet across.
    void SetRepeatedWidth(int width) { m_repeatedWidth = width; }
    int GetRepeatedWidth() const { return m_repeatedWidth; }

    int GetLeft() const { return m_left; }
    int GetTop() const { return m_top; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int RowGetCount() const { return static_cast<int>(m_rows.size()); }
    CQRVPrintRow* RowGetAt(int index) const;
    int ColumnGetCount() const { return static_cast<int>(m_columns.size()); }
    CQRVPrintColumn* ColumnGetAt(int index) const;

private:
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    int m_repeatedWidth = 0;
    const QFont* m_defaultFont;
    std::vector<std::unique_ptr<CQRVPrintColumn>> m_columns;
    std::vector<std::unique_ptr<CQRVPrintRow>> m_rows;
};

// Where a print-out's pages go.
class CPrintOutDestination {
public:
    virtual ~CPrintOutDestination() = default;
    // The device to print on, landscape when asked, its job named `documentName`; none when the
    // operator cancels.
    virtual std::unique_ptr<QPagedPaintDevice> Open(bool landscape, const std::string& documentName) = 0;

    // The print dialog over the computer's printers; a PDF file chosen in a save dialog when there
    // is no printer. One for the process.
    static CPrintOutDestination& GetSystem();
};

// A PDF file of the given paper (quarter-inch margins, as a printer's printable area).
class CPdfDestination : public CPrintOutDestination {
public:
    explicit CPdfDestination(std::string file, QPageSize::PageSizeId paper = QPageSize::A4)
        : m_file(std::move(file)), m_paper(paper) {}
    std::unique_ptr<QPagedPaintDevice> Open(bool landscape, const std::string& documentName) override;

private:
    std::string m_file;
    QPageSize::PageSizeId m_paper;
};

class CQRVPrintOut {
public:
    static constexpr double kUnitsPerInch = 83.0;
    static constexpr int kLabelRoom = 50;
    // Nothing is drawn nearer the sheet's edge than this, whatever margins the device reports.
    static constexpr double kEdgeMillimetres = 6.35;

    explicit CQRVPrintOut(const QFont* defaultFont) : m_defaultFont(defaultFont) {}

    CQRVPrintTable* AddTable();
    void ClearTables() { m_tables.clear(); }
    int TableGetCount() const { return static_cast<int>(m_tables.size()); }
    CQRVPrintTable* TableGetAt(int index) const;

    // Asks `destination` (none: the system's) for the device and prints every page on it; false
    // when the operator cancelled or the device could not be started (which the operator is told).
    bool MakePrintOut(int landscape, CPrintOutDestination* destination = nullptr);
    // The device MakePrintOut prints on (none when the operator cancelled), for a caller that
    // lays its tables out for the page first.
    std::unique_ptr<QPagedPaintDevice> OpenDevice(int landscape, CPrintOutDestination* destination) const;
    // Paginates and prints every page on an open device; false when it cannot be started.
    bool PrintOn(QPagedPaintDevice& device);
    // Who tells the operator of a device that does not start (none: message boxes).
    void SetPrompter(CPrintPrompter* prompter) { m_prompter = prompter; }
    // The print job's name and the PDF's title; empty: the product's name.
    void SetDocumentName(std::string name) { m_documentName = std::move(name); }

    // The page of a paper code (5 Legal, 7 Executive, 8 A3, 9 A4, 11 A5, any other Letter) in
    // units: each side trunc(mm / 25.4 × 83), exchanged for landscape, less kLabelRoom in height.
    static void CalculatePaperSize(int paperCode, bool landscape, int& width, int& height);
    // The page a device's layout gives (its paper and orientation), as CalculatePaperSize.
    static void CalculatePaperSize(const QPageLayout& layout, int& width, int& height);
    // How wide `text` prints in `font` (sized in units) at its full width, in units.
    static double MeasureText(const std::string& text, const QFont& font);
    // The narrowest cell that holds `text` whole in `font` with `alignment`'s inset.
    static int CellWidthFor(const std::string& text, const QFont& font, std::uint8_t alignment);
    void SetPageSize(int width, int height) {
        m_pageWidth = width;
        m_pageHeight = height;
    }
    int GetPageWidth() const { return m_pageWidth; }
    int GetPageHeight() const { return m_pageHeight; }

    // Filler rows before every row that would cross a page boundary, then the tables' sizes and
    // places one under the other. Needs the page size.
    void PaginateTables();
    int GetContentWidth() const;
    int GetContentHeight() const;
    // The left part of the tables that repeat it (CQRVPrintTable::SetRepeatedWidth), printed
    // again at the left of every sheet across after the first, so that each sheet's rows are
    // named; 0 (or a page's width or more): none. Sheet 0 across shows the content from 0 on; sheet
    // i > 0 the repeated part and then the content from SheetStart(i) on, a page's width less the
    // repeated part.
    void SetRepeatedWidth(int width) { m_repeatedWidth = width; }
    static int SheetStart(int sheet, int pageWidth, int repeated);
    // The sheet across that shows content x.
    static int SheetOf(int x, int pageWidth, int repeated);
    // Pages across and down after pagination: the sheet across that shows the content's width,
    // plus one (without a repeated part: content / page + 1, whole-number division).
    int GetPagesAcross() const;
    int GetPagesDown() const;

    // One page (i across, j down) with its label.
    void PrintPage(int i, int j, int number, int count, QPainter* dc) const;
    // Every table that meets the rectangle, clipped to it.
    void Draw(QPainter* dc, int x, int y, int width, int height) const;

private:
    const QFont* m_defaultFont;
    CPrintPrompter* m_prompter = nullptr;
    std::string m_documentName;
    std::vector<std::unique_ptr<CQRVPrintTable>> m_tables;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_repeatedWidth = 0;
    // The repeated width in use: none where it leaves a sheet no room.
    int Repeated() const {
        return m_repeatedWidth > 0 && m_repeatedWidth < m_pageWidth ? m_repeatedWidth : 0;
    }
};
