/*
 * Lays tables of text out in page units, cuts them into sheets and paints them on a printer or
 * into a PDF file. MakePrintOut opens a device through a destination; PrintOn takes the page size
 * from it, paginates, counts the sheets and calls PrintPage for each. Drawing then goes down from
 * print-out to table to cell to DrawLine, which alone works in device dots. The tables are stacked
 * in one coordinate space and a sheet is a window onto it. PaginateTables sets their sizes and
 * positions, so counting and drawing come after it. Fonts and borders are plain pointers that must
 * live until printing ends.
 */
#include "console/print/output/TablePrinter.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPageLayout>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

#include <algorithm>
#include <cmath>

#include "common/Package.h"
#include "common/ProgramContext.h"
#include "console/print/layout/PrintPrompter.h"
#include "controls/PrintFileProposal.h"
#include "controls/QRVFont.h"
#include "controls/TextCodec.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

// Columns store their alignment as a number: 1 is right, 2 is centred, and 0 or an unlisted value
// is left. TextRect and CellWidthFor read the same numbers, so a new one has to be added in all
// three.
Qt::Alignment HorizontalAlignment(std::uint8_t alignment) {
    switch (alignment) {
        case 1:
            return Qt::AlignRight;
        case 2:
            return Qt::AlignHCenter;
        default:
            return Qt::AlignLeft;
    }
}

// The narrowest a text is squeezed to fit its cell, in percent of its width.
constexpr int kNarrowest = 75;

// The font at its size on the device: the page's units are stretched over the printable area,
// and a font measured at a few units' size would place its letters on a coarse grid.
QFont DeviceFont(const QFont& font, double scale) {
    QFont scaled = PrintFont(font);
    // QFont reports a pixel size of -1 when the font was set in points, so points are converted
    // here: 9 points are an eighth of an inch, or kUnitsPerInch / 8 units. A pixel size is taken
    // as page units already.
    const double units =
        font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * CQRVPrintOut::kUnitsPerInch / 72.0;
    // The size is rounded to whole dots: 12 units at a scale of 6 make 72. At least 1, because
    // QFont refuses a pixel size of 0.
    scaled.setPixelSize(std::max(1, static_cast<int>(std::lround(units * scale))));
    return scaled;
}

// One line of text in `rect` (page units), drawn in device units and cut off at the rectangle.
void DrawLine(QPainter* dc, const QRect& rect, Qt::Alignment alignment, const std::string& text,
              const QFont& font) {
    if (text.empty())
        return;
    // Taken before the transforms are switched off below, as it is what turns the page rectangle
    // into device dots. Its vertical scale, m22, also sizes the font; the sign is dropped because
    // only the size counts.
    const QTransform transform = dc->combinedTransform();
    const QRectF device = transform.mapRect(QRectF(rect));
    QFont deviceFont = DeviceFont(font, std::abs(transform.m22()));
    const QString line = ToQString(text);
    // The save is paired with the restore at the end, so that the caller gets back its transforms,
    // font and clip. With the transforms off, the rectangle, the clip and the text are all in
    // device dots.
    dc->save();
    dc->setWorldMatrixEnabled(false);
    dc->setViewTransformEnabled(false);
    // A text a little too wide for its cell is narrowed to fit; beyond that it ends in "…" after
    // the last whole letter that fits, so that a reader sees it is cut.
    QString shown = line;
    const double advance = QFontMetricsF(deviceFont, dc->device()).horizontalAdvance(line);
    if (advance > device.width()) {
        // Rounded down, so that the stretch does not ask for more than the cell's width. A text of
        // 120 dots in a cell of 100 gets 83 percent; one of 200 would need 50, is held at
        // kNarrowest (75) and goes on to be cut.
        deviceFont.setStretch(std::max(kNarrowest, static_cast<int>(100.0 * device.width() / advance)));
        const QFontMetricsF narrowed(deviceFont, dc->device());
        if (narrowed.horizontalAdvance(line) > device.width()) {
            shown = narrowed.elidedText(line, Qt::ElideRight, device.width());
            // Intersecting keeps the sheet's clip set by PrintPage. Replacing it would let a cell
            // that crosses the sheet's edge paint outside its part of the page.
            dc->setClipRect(device, dc->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        }
    }
    dc->setFont(deviceFont);
    dc->drawText(device, static_cast<int>(alignment | Qt::TextSingleLine), shown);
    dc->restore();
}

// The device's paint area less what of it lies within kEdgeMillimetres of the sheet's edge (a
// PDF's or a printer's own margins may be narrower).
QRect KeepOffTheEdge(const QPagedPaintDevice& device, const QPageLayout& layout) {
    // Dots per millimetre, taken for each axis because a printer's two resolutions can differ. 600
    // dots to the inch are about 23.6 to the millimetre.
    const double perMillimetre = device.logicalDpiX() / 25.4;
    const double perMillimetreY = device.logicalDpiY() / 25.4;
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    // What a margin lacks of kEdgeMillimetres, in dots and rounded up so that the result never
    // falls short. A lack of 2 mm at 600 dots to the inch is 47.2, hence 48; a margin that is wide
    // enough adds 0.
    const auto extra = [](double margin, double scale) {
        return static_cast<int>(std::ceil(std::max(0.0, CQRVPrintOut::kEdgeMillimetres - margin) * scale));
    };
    const int left = extra(margins.left(), perMillimetre);
    const int top = extra(margins.top(), perMillimetreY);
    const int right = extra(margins.right(), perMillimetre);
    const int bottom = extra(margins.bottom(), perMillimetreY);
    // Measured from the corner of the paint area, not of the sheet, because the device's width and
    // height already leave out its margins. The size stays at least 1, so the viewport made from
    // it is not empty.
    return QRect(left, top, std::max(1, device.width() - left - right),
                 std::max(1, device.height() - top - bottom));
}

// The destination used when the caller names none: it asks the operator with the print dialog and
// returns the printer as set there, or null when the dialog is not accepted.
class CSystemDestination : public CPrintOutDestination {
public:
    std::unique_ptr<QPagedPaintDevice> Open(bool landscape, const std::string& documentName) override {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Without a printer the same dialog offers its PDF file, with the choice of paper.
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            printer->setOutputFormat(QPrinter::PdfFormat);
        CPrintFileProposal::PreparePrinter(*printer, ToQString(documentName));
        if (landscape)
            printer->setPageOrientation(QPageLayout::Landscape);
        // The dialog works directly on the printer object, so what the operator chooses is already
        // in it when exec returns. The selection, page range and current page choices are switched
        // off because PrintOn prints every sheet.
        QPrintDialog dialog(printer.get());
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        if (dialog.exec() != QDialog::Accepted)
            return nullptr;
        CPrintFileProposal::RememberOutput(*printer);
        // Set a second time because the operator may have changed the orientation in the dialog: a
        // print-out asked for in landscape stays landscape. For one that was not, the dialog's
        // choice stands.
        if (landscape)
            printer->setPageOrientation(QPageLayout::Landscape);
        return printer;
    }
};

}  // namespace

// ---- CQRVBorder -------------------------------------------------------------------------------

void CQRVBorder::InitializeBorder(int leftWidth_, COLORREF leftColour_, int topWidth_, COLORREF topColour_,
                                  int rightWidth_, COLORREF rightColour_, int bottomWidth_,
                                  COLORREF bottomColour_) {
    leftWidth = leftWidth_;
    leftColour = leftColour_;
    topWidth = topWidth_;
    topColour = topColour_;
    rightWidth = rightWidth_;
    rightColour = rightColour_;
    bottomWidth = bottomWidth_;
    bottomColour = bottomColour_;
}

// `right` and `bottom` lie one past the last unit, so a right line of width 2 in a cell from 0 to
// 100 fills units 98 and 99. A side of width 0 or less is not drawn. Where strips meet at a corner
// the later one covers the earlier: top and bottom go over left, and right goes over all three.
void CQRVBorder::Draw(QPainter* dc, int left, int top, int right, int bottom) const {
    QRV_TRY {
        // Each side is its lines of one unit side by side, filled as one strip.
        const int width = right - left;
        const int height = bottom - top;
        if (leftWidth > 0)
            dc->fillRect(QRect(left, top, leftWidth, height), ToQColor(leftColour));
        if (topWidth > 0)
            dc->fillRect(QRect(left, top, width, topWidth), ToQColor(topColour));
        if (bottomWidth > 0)
            dc->fillRect(QRect(left, bottom - bottomWidth, width, bottomWidth), ToQColor(bottomColour));
        if (rightWidth > 0)
            dc->fillRect(QRect(right - rightWidth, top, rightWidth, height), ToQColor(rightColour));
    }
    QRV_CATCH("CQRVBorder::Draw()")
}

// ---- CQRVPrintCell ----------------------------------------------------------------------------

QRect CQRVPrintCell::TextRect(const QRect& rect, std::uint8_t alignment) {
    // Only the side the text leans on is moved in, to keep the letters off the border line there.
    // Centred text uses the full width, as CellWidthFor expects.
    if (alignment == 0)
        return rect.adjusted(kTextInset, 0, 0, 0);
    if (alignment == 1)
        return rect.adjusted(0, 0, -kTextInset, 0);
    return rect;
}

// The nearest setting wins: the cell's font, then the row's, then the column's. The result may be
// null, and Draw then uses the font the painter has, which PrintOn sets to the default font.
const QFont* CQRVPrintCell::ChooseFont(const CQRVPrintColumn& column, const CQRVPrintRow& row) const {
    if (font != nullptr)
        return font;
    if (row.GetFont() != nullptr)
        return row.GetFont();
    return column.font;
}

// The border goes first so that the text lies over it. Its far edges are computed as left + width
// and top + height because QRect::right() and bottom() are one unit less. Text sits at the top of
// the cell, so extra row height shows as space below it.
void CQRVPrintCell::Draw(QPainter* dc, const QRect& rect, const CQRVPrintColumn& column,
                         const CQRVPrintRow& row) const {
    QRV_TRY {
        if (border != nullptr)
            border->Draw(dc, rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
        const QFont* chosen = ChooseFont(column, row);
        DrawLine(dc, TextRect(rect, column.alignment), HorizontalAlignment(column.alignment) | Qt::AlignTop,
                 text, chosen != nullptr ? *chosen : dc->font());
    }
    QRV_CATCH("CQRVPrintCell::Draw()")
}

// ---- CQRVPrintRow -----------------------------------------------------------------------------

CQRVPrintCell* CQRVPrintRow::AddCell(const CQRVBorder* border) {
    // A cell has no column number of its own: the order of the calls decides, and the table draws
    // cell k in column k. A column to be left blank in the middle of a row still needs a cell. The
    // returned pointer stays good as more cells are added, since the vector holds pointers and not
    // the cells themselves.
    QRV_TRY {
        auto cell = std::make_unique<CQRVPrintCell>();
        cell->border = border;
        m_cells.push_back(std::move(cell));
        return m_cells.back().get();
    }
    QRV_CATCH("CQRVPrintTable::AddCell()")
}

CQRVPrintCell* CQRVPrintRow::AddCell(const std::string& text, const CQRVBorder* border) {
    QRV_TRY {
        CQRVPrintCell* cell = AddCell(border);
        cell->text = text;
        return cell;
    }
    QRV_CATCH("CQRVPrintTable::AddCell()")
}

// Null past the last cell is an ordinary answer: the table's Draw uses it to pass over rows with
// fewer cells than columns, such as the fillers, which have none.
CQRVPrintCell* CQRVPrintRow::CellGetAt(int index) const {
    return index >= 0 && index < CellGetCount() ? m_cells[static_cast<std::size_t>(index)].get() : nullptr;
}

// ---- CQRVPrintTable ---------------------------------------------------------------------------

CQRVPrintRow* CQRVPrintTable::AddRow(const QFont* font) {
    m_rows.push_back(std::make_unique<CQRVPrintRow>(font));
    return m_rows.back().get();
}

// A header is a row like the others, and only its place makes it one: AddColumn with a heading
// writes into the table's first row, so this row has to be added before the rest.
CQRVPrintRow* CQRVPrintTable::AddHeaderRow(int height, const QFont* font) {
    CQRVPrintRow* row = AddRow(font);
    row->SetHeight(height);
    return row;
}

CQRVPrintColumn* CQRVPrintTable::AddColumn(int width, std::uint8_t alignment, const QFont* font) {
    auto column = std::make_unique<CQRVPrintColumn>();
    column->width = width;
    column->alignment = alignment;
    column->font = font;
    m_columns.push_back(std::move(column));
    return m_columns.back().get();
}

CQRVPrintColumn* CQRVPrintTable::AddColumn(const std::string& heading, int width, std::uint8_t alignment,
                                           const QFont* font, const CQRVBorder* border) {
    // The heading needs a row to go into, so without one the column is refused with null and
    // nothing is added. Each call adds one column and one cell to the first row, which keeps both
    // in step. A column added by the other overload brings no heading cell, and later headings
    // would move one column to the left.
    QRV_TRY {
        if (m_rows.empty())
            return nullptr;
        CQRVPrintColumn* column = AddColumn(width, alignment, font != nullptr ? font : m_defaultFont);
        m_rows.front()->AddCell(heading, border);
        return column;
    }
    QRV_CATCH("CQRVPrintTable::AddColumn()")
}

void CQRVPrintTable::AddDummyRow(int index, int height) {
    auto row = std::make_unique<CQRVPrintRow>(m_defaultFont);
    row->SetHeight(height);
    // An index outside the table is moved to its nearer end: 5 in a table of three rows inserts
    // after the last. Rows from there on move up by one index, which PaginateTables counts on,
    // while pointers to them stay good.
    const auto at = static_cast<std::size_t>(std::clamp(index, 0, RowGetCount()));
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
}

// Adding rows or columns does not change the stored size, so this has to run again after they
// change. Fillers count in the height like other rows: two rows of 20 and a filler of 60 make 100.
void CQRVPrintTable::CalculateSize() {
    m_width = 0;
    for (const auto& column : m_columns)
        m_width += column->width;
    m_height = 0;
    for (const auto& row : m_rows)
        m_height += row->GetHeight();
}

void CQRVPrintTable::Draw(QPainter* dc, const QRect& clip) const {
    QRV_TRY {
        int y = m_top;
        for (const auto& row : m_rows) {
            // Rows below the clip draw nothing; rows above it only move y.
            if (y >= clip.bottom() + 1)
                break;
            // A row that ends exactly where the clip begins is left out: one at 80 with height 20
            // has no part in a clip from 100. A row that crosses an edge is drawn whole, and the
            // painter's clip cuts it.
            if (y + row->GetHeight() > clip.top()) {
                int x = m_left;
                for (int k = 0; k < ColumnGetCount(); ++k) {
                    const CQRVPrintColumn& column = *m_columns[static_cast<std::size_t>(k)];
                    if (const CQRVPrintCell* cell = row->CellGetAt(k)) {
                        const QRect rect(x, y, column.width, row->GetHeight());
                        if (rect.intersects(clip))
                            cell->Draw(dc, rect, column, *row);
                    }
                    // Outside the test for a cell, so that a missing one leaves a gap and the
                    // cells after it stay under their own columns.
                    x += column.width;
                }
            }
            y += row->GetHeight();
        }
    }
    QRV_CATCH("CQRVPrintTable::Draw()")
}

CQRVPrintRow* CQRVPrintTable::RowGetAt(int index) const {
    return index >= 0 && index < RowGetCount() ? m_rows[static_cast<std::size_t>(index)].get() : nullptr;
}

CQRVPrintColumn* CQRVPrintTable::ColumnGetAt(int index) const {
    return index >= 0 && index < ColumnGetCount() ? m_columns[static_cast<std::size_t>(index)].get()
                                                  : nullptr;
}

// ---- destinations -----------------------------------------------------------------------------

CPrintOutDestination& CPrintOutDestination::GetSystem() {
    // Made at the first call and kept until the program ends, so callers may hold the reference.
    // It has no state, and each Open makes its own printer.
    static CSystemDestination system;
    return system;
}

// Nothing is asked here, as file and paper were fixed beforehand; the file name is read as UTF-8.
// The margins of 6.35 mm are a quarter of an inch on each side, and PrintOn widens them where
// kEdgeMillimetres asks for more.
std::unique_ptr<QPagedPaintDevice> CPdfDestination::Open(bool landscape, const std::string& documentName) {
    QRV_TRY {
        auto pdf = std::make_unique<QPdfWriter>(QString::fromStdString(m_file));
        pdf->setResolution(600);
        pdf->setTitle(ToQString(documentName));
        pdf->setPageLayout(QPageLayout(QPageSize(m_paper),
                                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                       QMarginsF(6.35, 6.35, 6.35, 6.35), QPageLayout::Millimeter));
        return pdf;
    }
    QRV_CATCH("CPdfDestination::Open()")
}

// ---- CQRVPrintOut -----------------------------------------------------------------------------

CQRVPrintTable* CQRVPrintOut::AddTable() {
    // The table gets the default font that is set at this moment, so the font has to be chosen
    // before the tables are added. The order of the calls is the order down the page.
    m_tables.push_back(std::make_unique<CQRVPrintTable>(m_defaultFont));
    return m_tables.back().get();
}

CQRVPrintTable* CQRVPrintOut::TableGetAt(int index) const {
    return index >= 0 && index < TableGetCount() ? m_tables[static_cast<std::size_t>(index)].get() : nullptr;
}

// `paperCode` is the Windows number of a paper size, and one not listed is laid out as 216 x 279
// mm. The results are in page units with fractions dropped: 210 mm are 8.27 inches, times
// kUnitsPerInch.
void CQRVPrintOut::CalculatePaperSize(int paperCode, bool landscape, int& width, int& height) {
    int millimetresWide = 216;
    int millimetresHigh = 279;
    switch (paperCode) {
        case 5:
            millimetresWide = 215;
            millimetresHigh = 355;
            break;
        case 7:
            millimetresWide = 184;
            millimetresHigh = 266;
            break;
        case 8:
            millimetresWide = 297;
            millimetresHigh = 420;
            break;
        case 9:
            millimetresWide = 210;
            millimetresHigh = 297;
            break;
        case 11:
            millimetresWide = 148;
            millimetresHigh = 210;
            break;
        default:
            break;
    }
    width = static_cast<int>(millimetresWide / 25.4 * kUnitsPerInch);
    height = static_cast<int>(millimetresHigh / 25.4 * kUnitsPerInch);
    if (landscape)
        std::swap(width, height);
    // Comes after the swap so that the room is taken from the side that ends up vertical, in
    // landscape as well as in portrait.
    height -= kLabelRoom;
}

void CQRVPrintOut::PaginateTables() {
    QRV_TRY {
        const int pageHeight = m_pageHeight;
        int top = 0;
        for (const auto& table : m_tables) {
            // `y` counts from the top of the first table and not of this one, so a table that
            // starts halfway down a sheet breaks at the sheet's end. A page height of 0 or less
            // skips the loop, and with it the division by zero.
            int y = top;
            for (int i = 0; pageHeight > 0 && i < table->RowGetCount(); ++i) {
                CQRVPrintRow* row = table->RowGetAt(i);
                // A row higher than a page would get a filler before it on every page without
                // end: it starts a page of its own and is cut to the page.
                if (row->GetHeight() > pageHeight)
                    row->SetHeight(pageHeight);
                const int rest = y % pageHeight;
                // With pages of 100 and rows of 30, the fourth row would start at 90 and end at
                // 120: a filler of 10 goes in at index 3 and the row starts at 100. A row as high
                // as the page fits when the rest is 0, so no second filler follows. Running this
                // again with the same page height adds nothing.
                if (rest + row->GetHeight() > pageHeight) {
                    // The filler takes index i; the row moved to i + 1 comes next, at a page's top.
                    table->AddDummyRow(i, pageHeight - rest);
                    y += pageHeight - rest;
                    continue;
                }
                y += row->GetHeight();
            }
            // The size is taken after the fillers are in, because the next table's top is this
            // one's top plus its height. Without them it would start too high and the page breaks
            // would no longer match.
            table->CalculateSize();
            table->SetPosition(0, top);
            top += table->GetHeight();
        }
    }
    QRV_CATCH("CQRVPrintOut::PaginateTables()")
}

// The tables stand one below the other, so the content is as wide as the widest and as high as all
// together. Both figures come from the last PaginateTables.
int CQRVPrintOut::GetContentWidth() const {
    int width = 0;
    for (const auto& table : m_tables)
        width = std::max(width, table->GetWidth());
    return width;
}

int CQRVPrintOut::GetContentHeight() const {
    int height = 0;
    for (const auto& table : m_tables)
        height += table->GetHeight();
    return height;
}

// Where a sheet's own content begins, counted across. The first sheet shows a full page width;
// later ones give up `repeated` units to the columns shown again. With a width of 1000 and 200
// repeated, the sheets start at 0, 1000, 1800 and 2600. A repeated part as wide as the page would
// leave no room for content, so it is ignored.
int CQRVPrintOut::SheetStart(int sheet, int pageWidth, int repeated) {
    if (sheet <= 0)
        return 0;
    if (repeated <= 0 || repeated >= pageWidth)
        return sheet * pageWidth;
    return pageWidth + (sheet - 1) * (pageWidth - repeated);
}

// The reverse of SheetStart, and both must change together. With the same figures 1799 is on sheet
// 1 and 1800 on sheet 2. The test on `repeated` also keeps the last division from dividing by
// zero.
int CQRVPrintOut::SheetOf(int x, int pageWidth, int repeated) {
    if (pageWidth <= 0 || x < pageWidth)
        return 0;
    if (repeated <= 0 || repeated >= pageWidth)
        return x / pageWidth;
    return 1 + (x - pageWidth) / (pageWidth - repeated);
}

int CQRVPrintOut::GetPagesAcross() const {
    return m_pageWidth > 0 ? SheetOf(GetContentWidth(), m_pageWidth, Repeated()) + 1 : 1;
}

int CQRVPrintOut::GetPagesDown() const {
    return m_pageHeight > 0 ? GetContentHeight() / m_pageHeight + 1 : 1;
}

std::unique_ptr<QPagedPaintDevice> CQRVPrintOut::OpenDevice(int landscape,
                                                            CPrintOutDestination* destination) const {
    // The document's name comes first, then the product's, then an empty one. Null comes back when
    // the destination opened nothing, for instance after Cancel in the print dialog.
    QRV_TRY {
        CPrintOutDestination& target =
            destination != nullptr ? *destination : CPrintOutDestination::GetSystem();
        const CPackage* package = CPackage::GetProgramPackage();
        const std::string name = !m_documentName.empty() ? m_documentName
                                 : package != nullptr    ? package->GetProductName()
                                                         : std::string();
        return target.Open(landscape != 0, name);
    }
    QRV_CATCH("CQRVPrintOut::OpenDevice()")
}

bool CQRVPrintOut::MakePrintOut(int landscape, CPrintOutDestination* destination) {
    // The device is opened before any layout, because the page size depends on the paper chosen
    // there. False stands for a cancelled dialog as well as for a failed print.
    QRV_TRY {
        std::unique_ptr<QPagedPaintDevice> device = OpenDevice(landscape, destination);
        if (device == nullptr)
            return false;
        return PrintOn(*device);
    }
    QRV_CATCH("CQRVPrintOut::MakePrintOut()")
}

void CQRVPrintOut::CalculatePaperSize(const QPageLayout& layout, int& width, int& height) {
    CalculatePaperSize(layout.pageSize().windowsId(), layout.orientation() == QPageLayout::Landscape, width,
                       height);
}

double CQRVPrintOut::MeasureText(const std::string& text, const QFont& font) {
    // Measured at the size a printer draws it (DeviceFont at 600 dots to the inch), where a
    // letter's width is not rounded to a whole unit.
    constexpr double kScale = 600.0 / kUnitsPerInch;
    // Dividing by the scale brings the width back to page units and keeps the fraction, which
    // CellWidthFor rounds up.
    return QFontMetricsF(DeviceFont(font, kScale)).horizontalAdvance(ToQString(text)) / kScale;
}

int CQRVPrintOut::CellWidthFor(const std::string& text, const QFont& font, std::uint8_t alignment) {
    if (text.empty())
        return 0;
    // One unit to spare for what the device's own rounding adds.
    const int inset = alignment == 2 ? 0 : CQRVPrintCell::kTextInset;
    // The inset matches the one TextRect takes away, so a column of this width shows the text
    // without narrowing it. A width of 40.2 gives 42 when centred, and kTextInset more when left
    // or right.
    return static_cast<int>(std::ceil(MeasureText(text, font))) + inset + 1;
}

bool CQRVPrintOut::PrintOn(QPagedPaintDevice& device) {
    QRV_TRY {
        const QPageLayout layout = device.pageLayout();
        int width = 0;
        int height = 0;
        CalculatePaperSize(layout, width, height);
        SetPageSize(width, height);
        PaginateTables();
        QPainter painter;
        if (!painter.begin(&device)) {
            (m_prompter != nullptr ? *m_prompter : CPrintPrompter::MessageBoxes())
                .Tell(CProgramContext::Translate("lgMsgWarning_StartDocError"));
            // The operator has been told by now, through the given prompter or else a message box,
            // so a caller need not report this failure again.
            return false;
        }
        if (m_defaultFont != nullptr)
            painter.setFont(*m_defaultFont);
        const QRect printable = KeepOffTheEdge(device, layout);
        const int across = GetPagesAcross();
        const int down = GetPagesDown();
        const int count = across * down;
        int number = 1;
        for (int i = 0; i < across; ++i) {
            // Sheets run down first and then across: with 2 across and 3 down, page 4 is the top
            // of the second column of sheets.
            for (int j = 0; j < down; ++j) {
                // begin() has already opened the first page, so a new one is asked for only from
                // the second on. Asking at the start and not at the end of the loop leaves no
                // blank page at the end.
                if (number > 1 && !device.newPage()) {
                    painter.end();
                    return false;
                }
                // One page of units fills the printable area, but never the sheet's edge, where
                // most printers cannot print.
                painter.setViewport(printable);
                // PrintPage sets only the window, in page units. Together with the viewport above
                // it gives the scale that DrawLine reads from the painter.
                PrintPage(i, j, number, count, &painter);
                ++number;
            }
        }
        return painter.end();
    }
    QRV_CATCH("CQRVPrintOut::PrintOn()")
}

void CQRVPrintOut::PrintPage(int i, int j, int number, int count, QPainter* dc) const {
    QRV_TRY {
        const int repeated = i > 0 ? Repeated() : 0;
        const int start = SheetStart(i, m_pageWidth, Repeated());
        const int top = j * m_pageHeight;
        if (repeated > 0) {
            // The part that names the rows, as on the first sheet.
            dc->setWindow(0, top, m_pageWidth, m_pageHeight);
            // Each table sets its own clip, since tables can repeat different widths; a narrower
            // or missing strip leaves its place blank on this sheet.
            dc->save();
            for (const auto& table : m_tables) {
                const int strip = std::min(repeated, table->GetRepeatedWidth());
                const QRect place(table->GetLeft(), table->GetTop(), strip, table->GetHeight());
                const QRect shown = place.intersected(QRect(0, top, repeated, m_pageHeight));
                if (strip <= 0 || shown.isEmpty())
                    continue;
                dc->setClipRect(shown);
                table->Draw(dc, shown);
            }
            // Takes the last strip's clip off before the sheet's own content is drawn. That window
            // begins at start - repeated, so the content lands just right of the strip: with a
            // width of 1000 and 200 repeated, sheet 2 starts at 1800, its window at 1600, and the
            // content fills 200 to 1000.
            dc->restore();
        }
        dc->setWindow(start - repeated, top, m_pageWidth, m_pageHeight);
        const QRect page(start, top, m_pageWidth - repeated, m_pageHeight);
        dc->save();
        dc->setClipRect(page);
        Draw(dc, page.x(), page.y(), page.width(), page.height());
        dc->restore();
        std::string label =
            fmt::sprintf("%s %d/%d", CProgramContext::Translate("lgLabel_Page"), number, count);
        if (label.size() > 255)
            label.resize(255);
        const QRect labelRect(start - repeated, top, m_pageWidth - kLabelRoom, m_pageHeight);
        const QFont font = m_defaultFont != nullptr ? *m_defaultFont : dc->font();
        DrawLine(dc, labelRect, Qt::AlignRight | Qt::AlignBottom, label, font);
    }
    QRV_CATCH("CQRVPrintOut::PrintPage()")
}

void CQRVPrintOut::Draw(QPainter* dc, int x, int y, int width, int height) const {
    QRV_TRY {
        const QRect page(x, y, width, height);
        for (const auto& table : m_tables) {
            // Tables wholly off this sheet are passed over here; the others get the sheet as their
            // clip and pick out their rows and cells themselves.
            const QRect place(table->GetLeft(), table->GetTop(), table->GetWidth(), table->GetHeight());
            if (place.intersects(page))
                table->Draw(dc, page);
        }
    }
    QRV_CATCH("CQRVPrintOut::Draw()")
}
