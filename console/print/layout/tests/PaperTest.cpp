// The paper: sizes in layout units for every paper code and orientation, the default printer's
// settings and margins, the printer setup, and the blank paper drawn into a picture.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <optional>

#include "console/print/layout/Paper.h"
#include "console/print/layout/tests/PrintTestSupport.h"

namespace paper_test {

// The system's printers as a test sets them: a default printer or none, and the print dialog's
// answer.
class CFakePrinters : public CPrinterAccess {
public:
    // Returns false and leaves both outputs as they were when no printer is set, which is how a
    // test reaches the paper's fallback. The member metrics needs this-> because the parameter of
    // the same name hides it.
    bool GetDefaultPrinter(SPrinterSettings& settings, SPrinterMetrics& metrics) override {
        if (!printer)
            return false;
        settings = *printer;
        metrics = this->metrics;
        return true;
    }
    // Plays the dialog without showing one. It keeps a copy of the settings it was started with,
    // so a test can look at them after the call. An empty answer stands for Cancel, a filled one
    // for OK.
    std::optional<SPrinterSettings> RunPrintDialog(const SPrinterSettings* start,
                                                   QWidget* /*parent*/) override {
        dialogStart = start != nullptr ? std::optional<SPrinterSettings>(*start) : std::nullopt;
        ++dialogs;
        return answer;
    }

    std::optional<SPrinterSettings> printer;
    SPrinterMetrics metrics;
    std::optional<SPrinterSettings> answer;
    std::optional<SPrinterSettings> dialogStart;
    int dialogs = 0;
};

// Sets only the name, the code and the orientation; the other fields keep their defaults, so two
// results with the same arguments compare equal.
SPrinterSettings Printer(std::int16_t code, std::int16_t orientation) {
    SPrinterSettings settings;
    settings.printer = "Office";
    settings.paperCode = code;
    settings.orientation = orientation;
    return settings;
}

// The expected sizes fit 82 units to the inch with the fraction dropped. A4 is 297 mm high: 297 /
// 25.4 × 82 = 958.8, which gives 958. Rounding instead would give 959 and break the row.
TEST(Paper, EachPaperCodeHasItsSizeInLayoutUnits) {
    struct Row {
        std::int16_t code;
        int widthMm, heightMm;
        int width, height;
    } rows[] = {
        {CPaper::kLetter, 216, 279, 697, 900},    {CPaper::kLegal, 215, 355, 694, 1146},
        {CPaper::kExecutive, 184, 266, 594, 858}, {CPaper::kA3, 297, 420, 958, 1355},
        {CPaper::kA4, 210, 297, 677, 958},        {CPaper::kA5, 148, 210, 477, 677},
    };
    // A new printer and a new paper for each row, so no size or orientation carries over from the
    // row before.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        CFakePrinters printers;
        printers.printer = Printer(row.code, CPaper::kPortrait);
        CPaper paper(&printers);
        EXPECT_EQ(row.code, paper.GetPaperCode());
        EXPECT_EQ(row.widthMm, paper.GetWidth());
        EXPECT_EQ(row.heightMm, paper.GetHeight());
        EXPECT_EQ(QSize(row.width, row.height), paper.GetScreenSize());
        EXPECT_EQ(QPoint(100, 20), paper.GetOffSet());

        // Turning the sheet exchanges the two sides and writes the orientation into the printer
        // settings too, so that paper and printer agree. The offset of the sheet does not turn
        // with it.
        paper.SetOrientation(CPaper::kLandscape, row.code);
        EXPECT_EQ(QSize(row.height, row.width), paper.GetScreenSize());
        EXPECT_EQ(CPaper::kLandscape, paper.GetPrinterSettings()->orientation);
        EXPECT_EQ(QPoint(100, 20), paper.GetOffSet());
    }
}

// With no printer the paper starts as A4 portrait and then follows what SetOrientation is given.
// The settings stay empty throughout, and the left margin is 0.
TEST(Paper, WithoutAPrinterThePaperIsTheTemplatesPaperAndOrientation) {
    CFakePrinters printers;
    CPaper paper(&printers);
    EXPECT_FALSE(paper.GetPrinterSettings().has_value());
    EXPECT_EQ(CPaper::kA4, paper.GetPaperCode());
    EXPECT_EQ(QSize(677, 958), paper.GetScreenSize());
    struct Row {
        const char* name;
        std::int16_t orientation, code;
        int widthMm, heightMm;
        QSize units;
    } rows[] = {
        {"Letter landscape", CPaper::kLandscape, CPaper::kLetter, 279, 216, QSize(900, 697)},
        {"A4 landscape", CPaper::kLandscape, CPaper::kA4, 297, 210, QSize(958, 677)},
        {"Letter portrait", CPaper::kPortrait, CPaper::kLetter, 216, 279, QSize(697, 900)},
        {"A4 portrait", CPaper::kPortrait, CPaper::kA4, 210, 297, QSize(677, 958)},
    };
    // One paper goes through all the rows, so each row also checks the step from the one before:
    // A4 landscape after Letter landscape must take its size from the new code, then exchange it
    // once.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        paper.SetOrientation(row.orientation, row.code);
        // A new request finds no printer again: the paper stays the template's.
        paper.GetDefaultSettings();
        EXPECT_FALSE(paper.GetPrinterSettings().has_value());
        EXPECT_EQ(row.orientation, paper.GetOrientation());
        EXPECT_EQ(row.code, paper.GetPaperCode());
        EXPECT_EQ(row.widthMm, paper.GetWidth());
        EXPECT_EQ(row.heightMm, paper.GetHeight());
        EXPECT_EQ(row.units, paper.GetScreenSize());
        EXPECT_EQ(0.0f, paper.GetLeftMargin());
    }
}

// Code 3 has no size of its own here, so the current one stays. The exchange works on that current
// size: 697 × 900 becomes 900 × 697, and a second landscape request turns it back to 697 × 900.
TEST(Paper, AnUnknownPaperCodeKeepsTheSizeAndLandscapeStillExchangesIt) {
    CFakePrinters printers;
    printers.printer = Printer(CPaper::kLetter, CPaper::kPortrait);
    CPaper paper(&printers);
    paper.SetOrientation(CPaper::kPortrait, 3);
    EXPECT_EQ(QSize(697, 900), paper.GetScreenSize());
    paper.SetOrientation(CPaper::kLandscape, 3);
    EXPECT_EQ(QSize(900, 697), paper.GetScreenSize());
    paper.SetOrientation(CPaper::kLandscape, 3);
    EXPECT_EQ(QSize(697, 900), paper.GetScreenSize());
}

TEST(Paper, TheDefaultPrinterGivesTheMarginsThatThePaperDrawsAsAGreyBand) {
    CFakePrinters printers;
    printers.printer = Printer(CPaper::kA5, CPaper::kPortrait);
    // A sheet of 1480 × 2100 device units whose printable area starts at (100, 120) and is
    // 1300 × 1900: margins of 10 (left), 12 (top), 8 and 8 units.
    printers.metrics = {100, 120, 1480, 2100, 1300, 1900};
    CPaper paper(&printers);
    // The right margin is what the left edge and the printable width leave over: 1480 - 100 - 1300
    // = 80 device units. The bottom one is 2100 - 120 - 1900 = 80. With ten device units to one
    // margin unit, both come to 8.
    EXPECT_FLOAT_EQ(10, paper.GetLeftMargin());
    EXPECT_FLOAT_EQ(12, paper.GetTopMargin());
    EXPECT_FLOAT_EQ(8, paper.GetRightMargin());
    EXPECT_FLOAT_EQ(8, paper.GetBottomMargin());
    ASSERT_EQ(QSize(477, 677), paper.GetScreenSize());

    // Large enough for the sheet and its band: the sheet starts at the offset (100, 20) and
    // measures 477 × 677, so the band ends before x = 585 and y = 705. The blue fill can be told
    // from both the grey and the white.
    QImage picture(700, 740, QImage::Format_RGB32);
    picture.fill(QColor(60, 90, 140));
    QPainter painter(&picture);
    paper.Draw(&painter);
    // A null painter must be accepted. The pixels checked below would also show it if this call
    // had changed the picture.
    paper.Draw(nullptr);
    painter.end();
    printtest::SaveShot(picture, "paper_a5_margins.png");

    const QRgb grey = qRgb(240, 240, 240), white = qRgb(255, 255, 255), outside = qRgb(60, 90, 140);
    // Along the middle row: outside, 10 units of grey, the white paper, 8 units of grey, outside.
    int y = 300;
    // The white sheet covers x from 100 to 576, which is 100 + 477 - 1. The band lies outside it,
    // so the margins do not make the sheet smaller. Both sides of each edge are checked to catch a
    // shift of one pixel.
    EXPECT_EQ(outside, picture.pixel(89, y));
    EXPECT_EQ(grey, picture.pixel(90, y));
    EXPECT_EQ(grey, picture.pixel(99, y));
    EXPECT_EQ(white, picture.pixel(100, y));
    EXPECT_EQ(white, picture.pixel(576, y));
    EXPECT_EQ(grey, picture.pixel(577, y));
    EXPECT_EQ(grey, picture.pixel(584, y));
    EXPECT_EQ(outside, picture.pixel(585, y));
    // Down the middle column: 12 units above, 8 below.
    int x = 300;
    EXPECT_EQ(outside, picture.pixel(x, 7));
    EXPECT_EQ(grey, picture.pixel(x, 8));
    EXPECT_EQ(white, picture.pixel(x, 20));
    EXPECT_EQ(white, picture.pixel(x, 696));
    EXPECT_EQ(grey, picture.pixel(x, 697));
    EXPECT_EQ(grey, picture.pixel(x, 704));
    EXPECT_EQ(outside, picture.pixel(x, 705));
}

// Covers both ends of the dialog: a cancelled one returns 0 and changes nothing, a confirmed one
// returns 1 and replaces settings, code, orientation and size together.
TEST(Paper, PrinterSetupKeepsTheChosenSettingsOnlyOnOk) {
    CFakePrinters printers;
    printers.printer = Printer(CPaper::kA4, CPaper::kPortrait);
    CPaper paper(&printers);

    // No answer has been set yet, so this is the cancelled dialog. It must still have been opened
    // with the paper's current settings.
    EXPECT_EQ(0, paper.PrinterSetup());
    ASSERT_TRUE(printers.dialogStart.has_value());
    EXPECT_EQ(Printer(CPaper::kA4, CPaper::kPortrait), *printers.dialogStart);
    EXPECT_EQ(QSize(677, 958), paper.GetScreenSize());

    printers.answer = Printer(CPaper::kLetter, CPaper::kLandscape);
    // The number of copies has no effect on the paper's size. Setting it shows that the whole
    // answer is kept, not only the code and the orientation.
    printers.answer->copies = 3;
    EXPECT_EQ(1, paper.PrinterSetup());
    EXPECT_EQ(printers.answer, paper.GetPrinterSettings());
    EXPECT_EQ(CPaper::kLetter, paper.GetPaperCode());
    EXPECT_EQ(CPaper::kLandscape, paper.GetOrientation());
    EXPECT_EQ(QSize(900, 697), paper.GetScreenSize());

    // Back to the default printer, as before every print request.
    paper.GetDefaultSettings();
    // The fake's default printer is still A4 portrait, so asking for it again drops the Letter
    // landscape chosen in the dialog.
    EXPECT_EQ(QSize(677, 958), paper.GetScreenSize());
}

TEST(Paper, TheSystemsDefaultPrinterOrNoneGivesAPaperOfTheTable) {
    // Must come before the paper, which here is built without a fake and asks the real system for
    // its printer.
    controlstest::TestApplication();
    CPaper paper;
    QSize size = paper.GetScreenSize();
    EXPECT_GT(size.width(), 0);
    EXPECT_GT(size.height(), 0);
    // The size depends on the computer when it has a default printer, so only the case without one
    // has exact numbers: A4 portrait.
    if (!paper.GetPrinterSettings()) {
        EXPECT_EQ(QSize(677, 958), size);
    }
}

}  // namespace paper_test
