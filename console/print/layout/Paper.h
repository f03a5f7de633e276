// CPaper: the paper of one template document: the printer settings it prints with, the paper
// code and orientation, the paper's size in millimetres and the printer's non-printable margins.
// It gives the paper's size in layout units and its fixed place on the editor's canvas, draws
// the blank paper under a page, reads the default printer and runs the printer setup.
//
// Layout units: 82 to the inch; L millimetres are L / 25.4 × 82 units, truncated. The paper's
// top-left corner is always the canvas point (100, 20). When printing, the paper's rectangle
// stands for the printer's printable area (the editor window maps it there).
//
// Paper codes keep the system's meaning (1 Letter 216 × 279 mm, 5 Legal 215 × 355, 7 Executive
// 184 × 266, 8 A3 297 × 420, 9 A4 210 × 297, 11 A5 148 × 210); any other code leaves the size
// as it was. Orientation 1 is portrait, 2 landscape, and the size is exchanged for landscape.
// Without a printer (the usual case on Linux, where reports go to PDF and the preview) the paper
// is what the template asks for: its paper code and orientation are kept in the paper itself.
//
// The printer settings are a portable record (SPrinterSettings: printer name, paper code,
// orientation, copies, output) held by value; the system's printers are reached through
// CPrinterAccess, which tests replace.
//
// Ownership: the document owns its paper; the printer access is lent and outlives the paper.
// Threads: the user-interface thread (PrinterSetup runs a modal dialog).
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtGui/QPageSize>

#include <cstdint>
#include <optional>
#include <string>

#include "controls/QRVColor.h"
#include "platform/Types.h"

class QPainter;
class QWidget;

// The settings a document prints with, in place of the system's device record.
struct SPrinterSettings {
    std::string printer;  // the printer's name
    std::int16_t paperCode = 9;
    std::int16_t orientation = 1;
    int copies = 1;
    // A file to print into (a PDF), in UTF-8 as the file system names it (not in the code page:
    // a name's letters outside it must reach the disk as chosen); empty prints on the printer.
    std::string output;

    bool operator==(const SPrinterSettings&) const = default;
};

// What a printer's device tells of the sheet, in device units: where the printable area starts
// on the physical sheet, the sheet's size and the printable area's size.
struct SPrinterMetrics {
    int physicalOffsetX = 0;
    int physicalOffsetY = 0;
    int physicalWidth = 0;
    int physicalHeight = 0;
    int printableWidth = 0;   // HORZRES
    int printableHeight = 0;  // VERTRES
};

// The system's printers.
class CPrinterAccess {
public:
    virtual ~CPrinterAccess() = default;
    // The default printer's settings and metrics; false when the system has no printer.
    virtual bool GetDefaultPrinter(SPrinterSettings& settings, SPrinterMetrics& metrics) = 0;
    // Shows the print dialog (no page range, no selection, no print-to-file box), starting from
    // `start` or, without it, from the default printer; the chosen settings on OK, none on Cancel.
    virtual std::optional<SPrinterSettings> RunPrintDialog(const SPrinterSettings* start,
                                                           QWidget* parent) = 0;

    // The printers of this computer as Qt sees them; one for the process.
    static CPrinterAccess& GetSystem();
};

class CPaper {
public:
    static constexpr int kUnitsPerInch = 82;
    static constexpr std::int16_t kPortrait = 1;
    static constexpr std::int16_t kLandscape = 2;
    static constexpr std::int16_t kLetter = 1;
    static constexpr std::int16_t kLegal = 5;
    static constexpr std::int16_t kExecutive = 7;
    static constexpr std::int16_t kA3 = 8;
    static constexpr std::int16_t kA4 = 9;
    static constexpr std::int16_t kA5 = 11;
    static constexpr COLORREF kMarginColour = RGB(240, 240, 240);
    static constexpr COLORREF kPaperColour = RGB(255, 255, 255);

    // Portrait A4 without printer settings and margins, then the default printer's settings.
    // Without `printers` the system's.
    explicit CPaper(CPrinterAccess* printers = nullptr);
    ~CPaper();

    CPaper(const CPaper&) = delete;
    CPaper& operator=(const CPaper&) = delete;

    // Replaces the settings, margins, paper code, orientation and size by the default printer's;
    // without a printer the paper drops its settings and keeps the rest.
    void GetDefaultSettings();
    // Paper code and orientation from the settings (without: those the paper keeps), the size
    // from the table, exchanged for landscape.
    void SetPaperSize();
    // Keeps the orientation and the paper code, in the settings when there are any; then
    // SetPaperSize.
    void SetOrientation(std::int16_t orientation, std::int16_t paperCode);
    // Shows the print dialog; on OK keeps the chosen settings and sets the size (TRUE), on
    // Cancel changes nothing (FALSE).
    BOOL PrinterSetup(QWidget* parent = nullptr);

    // The paper in layout units.
    QSize GetScreenSize() const;
    // Where the paper's top-left corner lies on the canvas: always (100, 20).
    QPoint GetOffSet() const { return QPoint(100, 20); }
    // The blank paper: the margins' grey band around the white sheet; nothing without a painter.
    void Draw(QPainter* dc) const;
    // The part of the paper (layout units, on the canvas) that prints: the sheet without its
    // edge of kUnprintableEdge units (5 mm and a little more), where most printers cannot
    // print and a PDF is cut.
    static constexpr int kUnprintableEdge = 17;
    static QRect PrintableArea(const QRect& paper) {
        return paper.adjusted(kUnprintableEdge, kUnprintableEdge, -kUnprintableEdge, -kUnprintableEdge);
    }
    QRect GetPrintableArea() const { return PrintableArea(QRect(GetOffSet(), GetScreenSize())); }

    const std::optional<SPrinterSettings>& GetPrinterSettings() const { return m_settings; }
    std::int16_t GetOrientation() const { return m_orientation; }
    std::int16_t GetPaperCode() const { return m_paperCode; }
    // Millimetres, after the exchange for landscape.
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Device units / 10, used as layout units.
    float GetLeftMargin() const { return m_leftMargin; }
    float GetRightMargin() const { return m_rightMargin; }
    float GetTopMargin() const { return m_topMargin; }
    float GetBottomMargin() const { return m_bottomMargin; }

    // L millimetres in layout units, truncated.
    static int ToLayoutUnits(int millimetres);
    // The page size of a paper code (Custom for a code the table does not know), and the paper
    // code of a page size (A4 for one the table does not know).
    static QPageSize::PageSizeId PageSizeIdOf(std::int16_t paperCode);
    static std::int16_t PaperCodeOf(QPageSize::PageSizeId id);

private:
    CPrinterAccess& m_printers;
    std::optional<SPrinterSettings> m_settings;
    std::int16_t m_orientation = kPortrait;
    std::int16_t m_paperCode = kA4;
    int m_width = 210;
    int m_height = 297;
    float m_leftMargin = 0;
    float m_rightMargin = 0;
    float m_topMargin = 0;
    float m_bottomMargin = 0;
};
