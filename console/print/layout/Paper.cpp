/*
 * Keeps a document's paper size in step with its printer settings and converts it to canvas units.
 * Settings arrive from the default printer, the print dialog or SetOrientation, and each path ends
 * in SetPaperSize, which derives code, orientation, width and height from them. GetScreenSize and
 * Draw then work from those results. The Qt printing classes stay behind CPrinterAccess: a
 * QPrinter exists for the length of one call, and plain settings records pass in and out.
 */
#include "console/print/layout/Paper.h"

#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

#include <utility>

#include "controls/QRVEdges.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

struct SPaperSize {
    std::int16_t code;
    int width;
    int height;
};

// Millimetres of the paper codes the templates know; Letter and Legal differ in width too.
constexpr SPaperSize kPaperSizes[] = {
    {CPaper::kLetter, 216, 279}, {CPaper::kLegal, 215, 355}, {CPaper::kExecutive, 184, 266},
    {CPaper::kA3, 297, 420},     {CPaper::kA4, 210, 297},    {CPaper::kA5, 148, 210},
};

std::int16_t ToOrientation(QPageLayout::Orientation orientation) {
    return orientation == QPageLayout::Landscape ? CPaper::kLandscape : CPaper::kPortrait;
}

// Writes a settings record into a printer, the counterpart of ReadSettings. The printer name comes
// first, so that the rest applies to the chosen device. An empty name or output leaves the
// printer's own value.
void ApplySettings(QPrinter& printer, const SPrinterSettings& settings) {
    if (!settings.printer.empty())
        printer.setPrinterName(ToQString(settings.printer));
    // Looks up the system's paper code, so 9 gives A4. An unknown code gives an invalid size, and
    // the printer then keeps the page size it has.
    QPageSize size(QPageSize::id(settings.paperCode));
    if (size.isValid())
        printer.setPageSize(size);
    printer.setPageOrientation(settings.orientation == CPaper::kLandscape ? QPageLayout::Landscape
                                                                          : QPageLayout::Portrait);
    // Qt needs at least one copy, so a stored 0 or negative count becomes 1.
    printer.setCopyCount(std::max(1, settings.copies));
    if (!settings.output.empty())
        printer.setOutputFileName(QString::fromStdString(settings.output));
}

SPrinterSettings ReadSettings(const QPrinter& printer) {
    SPrinterSettings settings;
    // The printer name goes through the program's text codec and the output path is plain UTF-8;
    // ApplySettings converts each the same way back, so the two conversions must stay paired.
    settings.printer = FromQString(printer.printerName());
    QPageLayout layout = printer.pageLayout();
    settings.paperCode = static_cast<std::int16_t>(layout.pageSize().windowsId());
    settings.orientation = ToOrientation(layout.orientation());
    settings.copies = printer.copyCount();
    settings.output = printer.outputFileName().toStdString();
    return settings;
}

class CQtPrinterAccess : public CPrinterAccess {
public:
    // Without a default printer it returns before writing to either argument.
    bool GetDefaultPrinter(SPrinterSettings& settings, SPrinterMetrics& metrics) override {
        QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            return false;
        QPrinter printer(info, QPrinter::HighResolution);
        settings = ReadSettings(printer);
        QPageLayout layout = printer.pageLayout();
        int resolution = printer.resolution();
        // Both rectangles are taken at the same resolution, so their difference is the unprintable
        // edge in device pixels.
        QRect sheet = layout.fullRectPixels(resolution);
        QRect printable = layout.paintRectPixels(resolution);
        metrics.physicalOffsetX = printable.x() - sheet.x();
        metrics.physicalOffsetY = printable.y() - sheet.y();
        metrics.physicalWidth = sheet.width();
        metrics.physicalHeight = sheet.height();
        metrics.printableWidth = printable.width();
        metrics.printableHeight = printable.height();
        return true;
    }

    std::optional<SPrinterSettings> RunPrintDialog(const SPrinterSettings* start, QWidget* parent) override {
        QPrinter printer(QPrinter::HighResolution);
        if (start != nullptr)
            ApplySettings(printer, *start);
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        // On Cancel the local printer is dropped and nothing of it reaches the caller.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return ReadSettings(printer);
    }
};

}  // namespace

CPrinterAccess& CPrinterAccess::GetSystem() {
    // Created on the first call and kept until the process ends, so references held by papers stay
    // valid.
    static CQtPrinterAccess system;
    return system;
}

// The first SetPaperSize works on the field defaults and gives A4 upright, 210 × 297. That result
// stands if GetDefaultSettings then finds no printer.
CPaper::CPaper(CPrinterAccess* printers)
    : m_printers(printers != nullptr ? *printers : CPrinterAccess::GetSystem()) {
    QRV_TRY {
        SetPaperSize();
        GetDefaultSettings();
    }
    QRV_CATCH("CPaper::CPaper()")
}

CPaper::~CPaper() = default;

// Dividing by 25.4 makes the calculation floating point, and the cast drops the fraction: 210 mm
// gives 677.95 and so 677, 297 mm gives 958.82 and so 958.
int CPaper::ToLayoutUnits(int millimetres) {
    return static_cast<int>(millimetres / 25.4 * kUnitsPerInch);
}

// The far margins are what remains of the sheet: a physical width of 4960, an offset of 100 and a
// printable width of 4760 give 496 - 10 - 476 = 10 on the right.
void CPaper::GetDefaultSettings() {
    QRV_TRY {
        SPrinterSettings settings;
        SPrinterMetrics metrics;
        if (!m_printers.GetDefaultPrinter(settings, metrics)) {
            // Dropping the settings makes SetPaperSize use the paper's own code and orientation
            // from now on.
            m_settings.reset();
            return;
        }
        m_settings = std::move(settings);
        float offsetX = metrics.physicalOffsetX / 10.0f;
        float offsetY = metrics.physicalOffsetY / 10.0f;
        m_leftMargin = offsetX;
        m_topMargin = offsetY;
        m_rightMargin = metrics.physicalWidth / 10.0f - offsetX - metrics.printableWidth / 10.0f;
        m_bottomMargin = metrics.physicalHeight / 10.0f - offsetY - metrics.printableHeight / 10.0f;
        SetPaperSize();
    }
    QRV_CATCH("CPaper::GetDefaultSettings()")
}

// For a code in the table, the upright size is set again before the exchange, so repeated calls
// for landscape A4 end at 297 × 210 each time.
void CPaper::SetPaperSize() {
    QRV_TRY {
        if (m_settings) {
            // Settings take precedence over the paper's own fields, which are overwritten here.
            m_paperCode = m_settings->paperCode;
            m_orientation = m_settings->orientation;
        }
        for (const SPaperSize& size : kPaperSizes) {
            if (size.code == m_paperCode) {
                m_width = size.width;
                m_height = size.height;
            }
        }
        // Codes outside the table keep their size, and are still exchanged for landscape, as
        // the system does. A paper without a printer is turned too: measured upright, a landscape
        // template's page would be drawn stretched across a landscape sheet.
        if (m_orientation == kLandscape)
            std::swap(m_width, m_height);
    }
    QRV_CATCH("CPaper::SetPaperSize")
}

void CPaper::SetOrientation(std::int16_t orientation, std::int16_t paperCode) {
    QRV_TRY {
        m_orientation = orientation;
        m_paperCode = paperCode;
        if (m_settings) {
            // The settings must change along with the fields, because SetPaperSize copies them
            // back and would otherwise undo the new values.
            m_settings->orientation = orientation;
            m_settings->paperCode = paperCode;
        }
        SetPaperSize();
    }
    QRV_CATCH("CPaper::SetOrientation")
}

BOOL CPaper::PrinterSetup(QWidget* parent) {
    QRV_TRY {
        std::optional<SPrinterSettings> chosen =
            m_printers.RunPrintDialog(m_settings ? &*m_settings : nullptr, parent);
        if (!chosen)
            return 0;
        m_settings = std::move(chosen);
        SetPaperSize();
        return 1;
    }
    QRV_CATCH("CPaper::PrinterSetup()")
}

QSize CPaper::GetScreenSize() const {
    QRV_TRY {
        return QSize(ToLayoutUnits(m_width), ToLayoutUnits(m_height));
    }
    QRV_CATCH("CSize CPaper::GetScreenSize()")
}

// The grey band is filled first and the white sheet over it, so the order matters. Upright A4
// covers 100 to 777 across and 20 to 978 down; a left margin of 10.6 is cut to 10 and starts the
// band at 90. With margins of 0 the white covers the band completely.
void CPaper::Draw(QPainter* dc) const {
    QRV_TRY {
        if (dc == nullptr)
            return;
        QPoint offset = GetOffSet();
        QSize size = GetScreenSize();
        int left = offset.x();
        int top = offset.y();
        int right = left + size.width();
        int bottom = top + size.height();
        FillEdges(*dc, left - static_cast<int>(m_leftMargin), top - static_cast<int>(m_topMargin),
                  right + static_cast<int>(m_rightMargin), bottom + static_cast<int>(m_bottomMargin),
                  kMarginColour);
        FillEdges(*dc, left, top, right, bottom, kPaperColour);
    }
    QRV_CATCH("CPaper::Draw()")
}

namespace {

// Serves both lookups below and holds the same codes as kPaperSizes; a new paper code belongs in
// both tables.
constexpr std::pair<std::int16_t, QPageSize::PageSizeId> kPageSizes[] = {
    {CPaper::kLetter, QPageSize::Letter},
    {CPaper::kLegal, QPageSize::Legal},
    {CPaper::kExecutive, QPageSize::Executive},
    {CPaper::kA3, QPageSize::A3},
    {CPaper::kA4, QPageSize::A4},
    {CPaper::kA5, QPageSize::A5},
};

}  // namespace

QPageSize::PageSizeId CPaper::PageSizeIdOf(std::int16_t paperCode) {
    for (auto [code, id] : kPageSizes)
        if (code == paperCode)
            return id;
    return QPageSize::Custom;
}

// An unknown size falls back to A4, so the way there and back is not exact for every code: 6
// becomes Custom and then 9.
std::int16_t CPaper::PaperCodeOf(QPageSize::PageSizeId id) {
    for (auto [code, size] : kPageSizes)
        if (size == id)
            return code;
    return kA4;
}
