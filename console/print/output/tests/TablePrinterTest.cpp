// The table printer: the page in units of each paper, pagination with filler rows (and a row
// higher than a page), pages across and down, the text boxes and the borders drawn on an image,
// and a print-out written to PDF and read back (and one whose file cannot be written).
#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <string>
#include <vector>

#include "console/print/layout/PrintPrompter.h"
#include "console/print/output/TablePrinter.h"
#include "console/print/output/tests/PdfReadBack.h"
#include "controls/tests/QtTestSupport.h"

namespace tableprinter_test {

class CRecordingPrompter : public CPrintPrompter {
public:
    void Tell(const std::string& text) override { told.push_back(text); }
    bool Ask(const std::string&) override { return false; }
    std::vector<std::string> told;
};

// Fonts, pictures and PDF files need the application.
class TablePrinter : public ::testing::Test {
protected:
    void SetUp() override { controlstest::TestApplication(); }
};

TEST_F(TablePrinter, PaperSizesInUnitsLessTheLabelsRoom) {
    const struct {
        int code;
        bool landscape;
        int width, height;
    } cases[] = {
        {9, false, 686, 920},  {9, true, 970, 636},   {1, false, 705, 861}, {6, false, 705, 861},
        {10, false, 705, 861}, {5, false, 702, 1110}, {7, false, 601, 819}, {8, false, 970, 1322},
        {11, false, 483, 636}, {11, true, 686, 433},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.landscape ? " landscape" : " portrait"));
        int width = 0;
        int height = 0;
        CQRVPrintOut::CalculatePaperSize(c.code, c.landscape, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

// The heights of the rows of `table`.
std::vector<int> Heights(const CQRVPrintTable& table) {
    std::vector<int> heights;
    for (int i = 0; i < table.RowGetCount(); ++i)
        heights.push_back(table.RowGetAt(i)->GetHeight());
    return heights;
}

TEST_F(TablePrinter, PaginationMovesRowsThatCrossAPageToTheNextPage) {
    QFont font;
    const struct {
        const char* name;
        std::vector<int> rows;
        int fillerAt;  // index of the one filler row after pagination, -1 for none
        int fillerHeight;
        int pagesDown;
    } cases[] = {
        // Rows of 30: the 31st would start at 900 and cross 920; a filler of 20 moves it to 920.
        {"rows of 30", std::vector<int>(40, 30), 30, 20, 2},
        // Rows of 20 end exactly at 920: no filler.
        {"rows of 20", std::vector<int>(46, 20), -1, 0, 2},
        // A row higher than the page starts a page of its own and is cut to it.
        {"a row higher than a page", {30, 2000, 30}, 1, 890, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CQRVPrintOut printOut(&font);
        CQRVPrintTable* table = printOut.AddTable();
        for (int height : c.rows)
            table->AddRow(nullptr)->SetHeight(height);
        table->AddColumn(100, 0, nullptr);
        printOut.SetPageSize(686, 920);
        printOut.PaginateTables();
        const std::vector<int> heights = Heights(*table);
        std::vector<int> expected = c.rows;
        for (int& height : expected)
            height = std::min(height, 920);
        if (c.fillerAt >= 0) {
            expected.insert(expected.begin() + c.fillerAt, c.fillerHeight);
            EXPECT_EQ(table->RowGetAt(c.fillerAt)->CellGetCount(), 0);
        }
        EXPECT_EQ(heights, expected);
        EXPECT_EQ(printOut.GetPagesDown(), c.pagesDown);
        EXPECT_EQ(printOut.GetPagesAcross(), 1);
    }
}

TEST_F(TablePrinter, TablesStackAndCountPagesAcrossAndDown) {
    QFont font;
    CQRVPrintOut printOut(&font);
    CQRVPrintTable* first = printOut.AddTable();
    EXPECT_EQ(first->AddColumn("none yet", 10, 0, nullptr, nullptr), nullptr) << "no header row";
    EXPECT_EQ(first->ColumnGetCount(), 0);
    first->AddHeaderRow(20, nullptr);
    for (int width : {300, 150, 200})
        ASSERT_NE(first->AddColumn("h", width, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(first->ColumnGetAt(0)->font, &font) << "a column given no font takes the default";
    for (int i = 0; i < 45; ++i)
        first->AddRow(nullptr)->SetHeight(20);  // 20 + 45 × 20 = 920: exactly one page
    CQRVPrintTable* second = printOut.AddTable();
    second->AddHeaderRow(920, nullptr);
    second->AddColumn("wide", 700, 0, nullptr, nullptr);
    printOut.SetPageSize(686, 920);
    printOut.PaginateTables();
    EXPECT_EQ(first->GetWidth(), 650);
    EXPECT_EQ(first->GetHeight(), 920);
    EXPECT_EQ(second->GetTop(), 920);
    EXPECT_EQ(printOut.GetContentHeight(), 1840);
    // Content exactly two pages high gives three pages down, the last with the label only.
    EXPECT_EQ(printOut.GetPagesDown(), 3);
    EXPECT_EQ(printOut.GetPagesAcross(), 2);
}

TEST_F(TablePrinter, TextBoxesAndBordersOfACell) {
    const QRect cell(10, 20, 100, 14);
    EXPECT_EQ(CQRVPrintCell::TextRect(cell, 0), QRect(13, 20, 97, 14));
    EXPECT_EQ(CQRVPrintCell::TextRect(cell, 1), QRect(10, 20, 97, 14));
    EXPECT_EQ(CQRVPrintCell::TextRect(cell, 2), cell);

    CQRVBorder border;
    border.InitializeBorder(2, RGB(0, 0, 0), 0, 0, 1, RGB(255, 0, 0), 2, RGB(0, 0, 255));
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        border.Draw(&painter, 5, 5, 30, 30);
    }
    const auto at = [&](int x, int y) { return image.pixelColor(x, y); };
    EXPECT_EQ(at(5, 15), QColor(Qt::black));
    EXPECT_EQ(at(6, 15), QColor(Qt::black));
    EXPECT_EQ(at(7, 15), QColor(Qt::white));
    EXPECT_EQ(at(15, 28), QColor(Qt::blue));
    EXPECT_EQ(at(15, 29), QColor(Qt::blue));
    EXPECT_EQ(at(15, 27), QColor(Qt::white));
    EXPECT_EQ(at(15, 30), QColor(Qt::white));
    EXPECT_EQ(at(29, 15), QColor(Qt::red));
    EXPECT_EQ(at(28, 15), QColor(Qt::white));
    EXPECT_EQ(at(15, 5), QColor(Qt::white)) << "no top line";

    // The cell's font, else the row's, else the column's.
    QFont cellFont, rowFont, columnFont;
    CQRVPrintColumn column;
    column.font = &columnFont;
    CQRVPrintRow row(&rowFont);
    CQRVPrintCell* printed = row.AddCell("t", nullptr);
    EXPECT_EQ(printed->ChooseFont(column, row), &rowFont);
    printed->font = &cellFont;
    EXPECT_EQ(printed->ChooseFont(column, row), &cellFont);
    EXPECT_EQ(CQRVPrintRow(nullptr).AddCell(nullptr)->ChooseFont(column, CQRVPrintRow(nullptr)), &columnFont);
    EXPECT_EQ(row.CellGetAt(1), nullptr);
    EXPECT_EQ(row.CellGetAt(-1), nullptr);
}

TEST_F(TablePrinter, APrintOutOfThreePagesDownIntoAPdf) {
    QFont font;
    font.setPixelSize(8);
    CQRVPrintOut printOut(&font);
    CQRVPrintTable* table = printOut.AddTable();
    table->AddHeaderRow(14, nullptr);
    table->AddColumn("Line", 100, 0, nullptr, nullptr);
    table->AddColumn("Value", 100, 1, nullptr, nullptr);
    for (int i = 1; i <= 150; ++i) {
        CQRVPrintRow* row = table->AddRow(nullptr);
        row->AddCell("line " + std::to_string(i), nullptr);
        row->AddCell(std::to_string(i * 10), nullptr);
    }
    QTemporaryDir folder;
    const std::string file = folder.filePath("table.pdf").toStdString();
    CPdfDestination destination(file);
    ASSERT_TRUE(printOut.MakePrintOut(0, &destination));
    // 151 rows of 14: 65 a page of 920 (910 used, a filler of 10), so three pages down.
    EXPECT_EQ(printOut.GetPagesDown(), 3);
    ASSERT_EQ(pdfreadback::Pages(file), 3);
    const std::vector<std::string> pages = pdfreadback::PageTexts(file);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[0].find("Page 1/3"), std::string::npos);
    EXPECT_NE(pages[2].find("Page 3/3"), std::string::npos);
    EXPECT_EQ(pdfreadback::WordsOfLineWith(pages[0], "line 64"),
              (std::vector<std::string>{"line", "64", "640"}));
    EXPECT_TRUE(pdfreadback::WordsOfLineWith(pages[0], "line 65 ").empty());
    EXPECT_EQ(pdfreadback::WordsOfLineWith(pages[1], "line 65"),
              (std::vector<std::string>{"line", "65", "650"}));
    EXPECT_NE(pdfreadback::Info(file, "Page size").find("A4"), std::string::npos);

    // A file that cannot be written prints nothing, and the operator is told.
    CQRVPrintOut refused(&font);
    refused.AddTable()->AddHeaderRow(14, nullptr);
    CRecordingPrompter prompter;
    refused.SetPrompter(&prompter);
    CPdfDestination nowhere(folder.filePath("missing/folder/table.pdf").toStdString());
    EXPECT_FALSE(refused.MakePrintOut(0, &nowhere));
    EXPECT_EQ(
        prompter.told,
        (std::vector<std::string>{"The print job could not be started. Check the printer and try again."}));
}

}  // namespace tableprinter_test
