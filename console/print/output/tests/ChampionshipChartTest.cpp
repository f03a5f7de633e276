// The championship standings print-out: its tables laid out for each totals mode (widths, struck
// points, "x" for what is missing, separators, the legend's halves, the footers), and the
// three-round championship printed to PDF in each mode, portrait and landscape, read back with
// pdfinfo and pdftotext against the championship's own standings. TARVEX_SHOTS=DIR: the first
// page of each PDF as a picture (pdftoppm).
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPdfWriter>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/championship/model/Championship.h"
#include "console/championship/model/PointsRow.h"
#include "console/championship/model/Round.h"
#include "console/championship/model/tests/ChampionshipFixtures.h"
#include "console/print/output/ChampionshipChart.h"
#include "console/print/output/tests/PdfPages.h"
#include "console/print/output/tests/PdfReadBack.h"
#include "controls/tests/PrintFileProposalTest.h"
#include "controls/tests/QtTestSupport.h"
#include "kernel/Format.h"
#include "platform/tests/CommaLocale.h"
#include "platform/tests/TempFolder.h"

namespace championshipchart_test {

// Fonts, pictures and PDF files need the application.
class ChampionshipChart : public ::testing::Test {
protected:
    void SetUp() override { controlstest::TestApplication(); }
};

namespace fx = championship_fixture;

// The three-round fixture counting the best two rounds of each competitor.
std::unique_ptr<CChampionship> Dropping() {
    // The third argument-free part of the set-up is the counting rule: with two valid rounds out
    // of three, a competitor who scored in all three has a dropped round, so the chart shows its
    // drop column.
    auto championship =
        fx::Load(fx::Document(R"(validmethod="validevents" validcount="2")", fx::ThreeRounds()));
    // The description prints in the legend between the round's number and its name; the print test
    // expects the word "Club" there.
    championship->RoundGetAt(0)->description = "Club";
    return championship;
}

// Widths in column order, so that two tables can be compared as plain vectors and a mismatch
// prints readable numbers.
std::vector<int> ColumnWidths(const CQRVPrintTable& table) {
    std::vector<int> widths;
    for (int i = 0; i < table.ColumnGetCount(); ++i)
        widths.push_back(table.ColumnGetAt(i)->width);
    return widths;
}

// One entry per cell, empty cells included, so an index into the result is also the column's
// index.
std::vector<std::string> Texts(const CQRVPrintRow& row) {
    std::vector<std::string> texts;
    for (int i = 0; i < row.CellGetCount(); ++i)
        texts.push_back(row.CellGetAt(i)->text);
    return texts;
}

// Used to compare the heading table with the standings table, whose columns differ in number but
// must cover the same width.
int Sum(const std::vector<int>& values) {
    int sum = 0;
    for (int value : values)
        sum += value;
    return sum;
}

// Builds the tables without printing them and checks them cell by cell. Both counting rules give
// the runner-up the same total, so the cases differ only in the round cells and in what is struck.
TEST_F(ChampionshipChart, EachTotalsModeLaysOutItsRoundColumns) {
    const char* const kBestTwoRounds = R"(validmethod="validevents" validcount="2")";
    const char* const kBestThreeResults = R"(validmethod="validruns" validcount="3")";
    const struct {
        const char* options;
        // Mode 1 shows a total for each round, mode 2 the single results, mode 3 the results
        // followed by the total.
        int mode;
        // Designed width of each round's heading: 16 for a result column and 24 for a total. The
        // middle round has two results, so it takes 24 in mode 1, 2 × 16 = 32 in mode 2 and 32 +
        // 24 = 56 in mode 3.
        std::vector<int> roundHeadings;
        // Bo Dahl's round cells: 20 | 20 25 | 18; his 18 does not count, as the third round
        // ("validevents", best two rounds) or as the fourth result ("validruns", best three).
        std::vector<std::string> boRounds;
        // This competitor missed the middle round. Each of its cells then holds "x", the total
        // too, so mode 3 expects three of them in a row.
        std::vector<std::string> diRounds;
        // Which of Bo's round cells carry the separator line.
        std::vector<bool> separators;
        // Which of Bo's round cells are struck out: every cell whose points do not count, the
        // results of a dropped round as well as its total.
        std::vector<bool> struck;
    } cases[] = {
        {kBestTwoRounds,
         1,
         {24, 24, 24},
         {"20", "45", "18"},
         {"15", "x", "25"},
         {true, true, true},
         {false, false, true}},
        {kBestTwoRounds,
         2,
         {16, 32, 16},
         {"20", "20", "25", "18"},
         {"15", "x", "x", "25"},
         {true, false, true, true},
         {false, false, false, true}},
        {kBestTwoRounds,
         3,
         {40, 56, 40},
         {"20", "20", "20", "25", "45", "18", "18"},
         {"15", "15", "x", "x", "x", "25", "25"},
         {false, true, false, false, true, false, true},
         {false, false, false, false, false, true, true}},
        {kBestThreeResults,
         2,
         {16, 32, 16},
         {"20", "20", "25", "18"},
         {"15", "x", "x", "25"},
         {true, false, true, true},
         {false, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.options) + ", mode " + std::to_string(c.mode));
        // Loaded again for each case because the counting rule is part of the document.
        auto championship = fx::Load(fx::Document(c.options, fx::ThreeRounds()));
        ASSERT_NE(championship, nullptr);
        CChampionshipChart chart;
        chart.AddChampionship(championship.get());
        chart.SetTotalsMode(c.mode);
        // The print-out is given the address of a font that belongs to the chart, so the chart is
        // declared first and is destroyed last.
        CQRVPrintOut printOut(&chart.GetNormalFont());
        chart.BuildTables(printOut);
        // The tables are reached by index below: 2 holds the round headings, 3 the standings. The
        // fixture has footers, which add one table to the seven of a print-out without them.
        ASSERT_EQ(printOut.TableGetCount(), 8);

        const CQRVPrintTable& headings = *printOut.TableGetAt(2);
        std::vector<int> widths = ColumnWidths(headings);
        // The first heading column lies over all nine columns before the rounds. It is 350 wide
        // here and 320 in a championship without drops, where the drop column is missing.
        EXPECT_EQ(widths.front(), 350) << "the drop column makes room";
        // With that column gone, index k of the widths is round k, matching roundHeadings.
        widths.erase(widths.begin());
        // Each round as wide as designed, wider where its headings need it ("Total" in bold).
        ASSERT_EQ(widths.size(), c.roundHeadings.size());
        for (std::size_t k = 0; k < widths.size(); ++k)
            EXPECT_GE(widths[k], c.roundHeadings[k]) << "round " << k + 1;
        EXPECT_EQ(Texts(*headings.RowGetAt(0)), (std::vector<std::string>{"", "#1", "#2", "#3"}));

        const CQRVPrintTable& standings = *printOut.TableGetAt(3);
        const std::vector<int> columns = ColumnWidths(standings);
        // Both tables have to end at the same right edge. If a round's columns were widened for
        // their texts and its heading were not, the headings would drift away from their rounds.
        EXPECT_EQ(Sum(columns), Sum(ColumnWidths(headings))) << "each heading spans its round's columns";
        for (int k = 0; k < standings.ColumnGetCount(); ++k) {
            const std::string& heading = standings.RowGetAt(0)->CellGetAt(k)->text;
            // The designed widths are minimums. CellWidthFor measures the heading in the bold
            // font, and a narrower column would cut it.
            EXPECT_GE(
                columns[static_cast<std::size_t>(k)],
                CQRVPrintOut::CellWidthFor(heading, chart.GetBoldFont(), standings.ColumnGetAt(k)->alignment))
                << heading << " loses letters";
        }
        EXPECT_EQ(Texts(*standings.RowGetAt(0))[5], "Drop");
        // One heading row, then one row for each competitor; this also makes row 2 below a valid
        // index.
        ASSERT_EQ(standings.RowGetCount(), 1 + championship->PointsRowGetCount());

        // Row 0 holds the headings, so row 2 is the second in the standings.
        const CQRVPrintRow& bo = *standings.RowGetAt(2);
        std::vector<std::string> texts = Texts(bo);
        // The nine cells before the rounds do not depend on the mode. The total is 20 + 45 = 65
        // when the best two rounds count and 20 + 20 + 25 = 65 when the best three results count;
        // 18 is dropped either way.
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 9),
                  (std::vector<std::string>{"2", "2", "", "Bo Dahl", "65", "18", "5", "5", ""}));
        EXPECT_EQ(std::vector<std::string>(texts.begin() + 9, texts.end()), c.boRounds);
        // Cleared first, so that a name the loop does not find leaves the vector empty and the
        // size check fails. The row is searched by name because its position is not what this test
        // is about.
        texts.clear();
        for (int i = 1; i < standings.RowGetCount(); ++i)
            if (Texts(*standings.RowGetAt(i))[3] == "Di Falk")
                texts = Texts(*standings.RowGetAt(i));
        ASSERT_GT(texts.size(), 9u);
        EXPECT_EQ(std::vector<std::string>(texts.begin() + 9, texts.end()), c.diRounds);
        // The exact count makes each CellGetAt below valid and shows that no extra round cell
        // follows.
        ASSERT_EQ(static_cast<std::size_t>(bo.CellGetCount()), 9 + c.struck.size());
        for (std::size_t k = 0; k < c.separators.size(); ++k) {
            const CQRVPrintCell& cell = *bo.CellGetAt(static_cast<int>(9 + k));
            SCOPED_TRACE("round cell " + std::to_string(k));
            // Borders are compared by address, as the cells point at the chart's own two border
            // objects. The separator belongs to the last cell of each round: in mode 3 those are
            // cells 1, 4 and 6.
            EXPECT_EQ(cell.border, c.separators[k] ? &chart.GetSeparatorBorder() : &chart.GetGridBorder());
            // A cell that counts carries no font of its own, so its pointer is null; only a struck
            // cell points at the chart's struck font.
            EXPECT_EQ(cell.font, c.struck[k] ? &chart.GetStruckFont() : nullptr);
        }
    }
}

// Five rounds are an odd number, so the two halves of the legend differ in length, and without a
// counting rule in the document there is nothing to drop.
TEST_F(ChampionshipChart, LegendHalvesFootersAndAChampionshipWithoutDrops) {
    std::vector<fx::Round> rounds;
    // One competitor with one result a round is enough, since only the tables' shape is checked
    // here.
    for (int n = 1; n <= 5; ++n)
        rounds.push_back({"Round " + std::to_string(n), 1, {{"7", "A", 1, {{1, 10, 1}}, "Eve", "Lund"}}});
    auto championship = fx::Load(fx::Document("", rounds));
    ASSERT_NE(championship, nullptr);
    const struct {
        const char* name;
        std::string footer1, footer3;
        int tables;
        // The first footer keeps its row even when it is empty, while the empty second footer gets
        // none. So "Thanks" is in the second row whether or not there is a first footer.
        std::vector<std::vector<std::string>> footerRows;
    } cases[] = {
        {"no footers", "", "", 7, {}},
        {"only the third footer", "", "Thanks", 8, {{"", ""}, {"", "Thanks"}}},
        {"first and third", "Results are final", "Thanks", 8, {{"", "Results are final"}, {"", "Thanks"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All three footers are set in each case, because the championship is shared and would
        // otherwise carry the texts of the case before.
        championship->SetFooter1(c.footer1);
        championship->SetFooter2("");
        championship->SetFooter3(c.footer3);
        CChampionshipChart chart;
        chart.AddChampionship(championship.get());
        CQRVPrintOut printOut(&chart.GetNormalFont());
        chart.BuildTables(printOut);
        ASSERT_EQ(printOut.TableGetCount(), c.tables);
        EXPECT_EQ(printOut.TableGetAt(2)->ColumnGetAt(0)->width, 320) << "no drop column";
        // Eight columns come before the rounds when there is no drop column. Each round then adds
        // two, its single result and its total, which makes 18.
        EXPECT_EQ(printOut.TableGetAt(3)->ColumnGetCount(), 8 + 5 * 2);

        const CQRVPrintTable& legend = *printOut.TableGetAt(5);
        // The legend's two halves have the same five widths, 30 + 30 + 70 + 10 + 180 = 320 each.
        EXPECT_EQ(ColumnWidths(legend), (std::vector<int>{30, 30, 70, 10, 180, 30, 30, 70, 10, 180}));
        // A heading row and three rows of rounds: five rounds split into three on the left and two
        // on the right.
        ASSERT_EQ(legend.RowGetCount(), 4);
        EXPECT_EQ(Texts(*legend.RowGetAt(0))[4], "Event Legend");
        // The legend runs down the left half before it goes on in the right, so the first row
        // pairs round 1 with round 4, and the last one has round 3 beside an empty half.
        EXPECT_EQ(Texts(*legend.RowGetAt(1)),
                  (std::vector<std::string>{"", "#1", "", "", "Round 1", "", "#4", "", "", "Round 4"}));
        EXPECT_EQ(Texts(*legend.RowGetAt(3)),
                  (std::vector<std::string>{"", "#3", "", "", "Round 3", "", "", "", "", ""}));
        // Index 6 is the footer table only when there are eight tables; with seven it is the
        // closing table, which is checked below.
        if (c.tables == 8) {
            const CQRVPrintTable& footers = *printOut.TableGetAt(6);
            std::vector<std::vector<std::string>> rows;
            for (int i = 0; i < footers.RowGetCount(); ++i)
                rows.push_back(Texts(*footers.RowGetAt(i)));
            EXPECT_EQ(rows, c.footerRows);
        }
        // The closing table moves from index 6 to 7 when footers are present, so it is addressed
        // from the end.
        EXPECT_EQ(printOut.TableGetAt(c.tables - 1)->ColumnGetAt(0)->width, 50);
    }
}

// Saves the PDF's first page as `<TARVEX_SHOTS>/<name>.png`.
void SaveFirstPage(const std::string& file, const std::string& name) {
    // Without the variable nothing is written, and an ordinary run needs no folder for pictures.
    const char* folder = std::getenv("TARVEX_SHOTS");
    if (folder == nullptr)
        return;
    // The prefix has no extension: with -singlefile pdftoppm adds ".png" and leaves out the page
    // number.
    const std::string prefix = (std::filesystem::path(folder) / name).string();
    pdfreadback::Output(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-png"),
                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                         QString::fromStdString(file), QString::fromStdString(prefix)});
}

// Reads six printed PDFs back and compares them with the model's own figures, so the expected
// values follow the championship and are not written out a second time.
TEST_F(ChampionshipChart, TheThreeRoundChampionshipPrintedInEachModeAndOrientation) {
    auto championship = Dropping();
    QTemporaryDir folder;
    for (int mode : {1, 2, 3}) {
        for (int landscape : {0, 1}) {
            const std::string name =
                "standings_mode" + std::to_string(mode) + (landscape != 0 ? "_landscape" : "_portrait");
            SCOPED_TRACE(name);
            const std::string file = folder.filePath(QString::fromStdString(name + ".pdf")).toStdString();
            CChampionshipChart chart;
            chart.AddChampionship(championship.get());
            chart.SetTotalsMode(mode);
            chart.SetLandscape(landscape);
            // The paper is the one chosen; the PDF's title says what it holds.
            const bool letter = mode == 2;
            // Mode 2 goes to Letter and the other modes to A4, so a chart that assumed one paper
            // would fail the size check below.
            CPdfDestination destination(file, letter ? QPageSize::Letter : QPageSize::A4);
            ASSERT_TRUE(chart.Print(&destination));
            // At the designed widths even mode 3 takes only 350 + 40 + 56 + 40 = 486 units, which
            // stays on one sheet across.
            ASSERT_EQ(pdfreadback::Pages(file), 1);
            const std::string size = pdfreadback::Info(file, "Page size");
            // Sizes in points, 72 to the inch: Letter is 8.5 × 11 inches, A4 is 210 × 297 mm,
            // rounded.
            const std::string upright = letter ? "612 x 792" : "595 x 842";
            const std::string across = letter ? "792 x 612" : "842 x 595";
            // Searched, not compared whole, because pdfinfo adds the unit and the paper's name
            // after the numbers.
            EXPECT_NE(size.find(landscape != 0 ? across : upright), std::string::npos) << size;
            EXPECT_EQ(pdfreadback::Info(file, "Title"), "Championship Standings of Cup");
            const std::string text = pdfreadback::PageTexts(file).at(0);
            EXPECT_NE(text.find("Championship Standings of Cup"), std::string::npos);
            EXPECT_NE(text.find("Printed:"), std::string::npos);
            EXPECT_NE(text.find("Page 1/1"), std::string::npos);
            // Just these two words on the line: the heading stands once, over the left half, and
            // is not repeated over the right.
            EXPECT_EQ(pdfreadback::WordsOfLineWith(text, "Event Legend").size(), 2u);
            // Three rounds split into two and one, so the first legend line pairs round 1 with
            // round 3.
            EXPECT_EQ(pdfreadback::WordsOfLineWith(text, "Spring"),
                      (std::vector<std::string>{"#1", "Club", "Spring", "#3", "Autumn"}));
            EXPECT_EQ(pdfreadback::WordsOfLineWith(text, "Footer one"),
                      (std::vector<std::string>{"Footer", "one"}));
            for (int i = 0; i < championship->PointsRowGetCount(); ++i) {
                const CPointsRow* row = championship->PointsRowGetAt(i);
                std::vector<std::string> words = pdfreadback::WordsOfLineWith(text, row->GetName());
                // Guards the resize below, which would otherwise pad a short line with empty
                // words.
                ASSERT_GE(words.size(), 8u) << row->GetName();
                // The first eight words are the same in each mode; after them come the round
                // cells, which are not. The empty third cell of the row leaves no word in the
                // text, and the name counts as two.
                words.resize(8);
                EXPECT_EQ(words, (std::vector<std::string>{
                                     std::to_string(row->GetPosition()), row->GetNo(), row->GetFirstName(),
                                     row->GetLastName(), PointsToString(row->GetTotalPoints(true)),
                                     PointsToString(row->GetDropped()), PointsToString(row->GetDiff()),
                                     PointsToString(row->GetGap())}));
            }
            SaveFirstPage(file, name);
        }
    }
}

TEST_F(ChampionshipChart, WideStandingsGoAcrossPagesAndTwoChampionshipsShareOneJob) {
    // Ten rounds of two results each: 350 + 10 × (2 × 16 + 24) = 910 units, wider than A4 portrait.
    std::vector<fx::Round> rounds;
    // The two competitors swap places between the results, so each scores 45 in each round.
    for (int n = 1; n <= 10; ++n)
        rounds.push_back({"Round " + std::to_string(n),
                          2,
                          {{"1", "A", 1, {{1, 25, 1}, {2, 20, 2}}, "Anna", "Berg"},
                           {"2", "A", 2, {{1, 20, 2}, {2, 25, 1}}, "Bo", "Dahl"}}});
    auto wide = fx::Load(fx::Document(R"(validmethod="validevents" validcount="8")", rounds));
    auto small = Dropping();
    // Both fixtures carry the name "Cup". The new name keeps the two titles apart, and neither
    // title is contained in the other, so each search below can match only its own.
    small->SetName("Second Cup");
    ASSERT_NE(wide, nullptr);
    CChampionshipChart chart;
    chart.AddChampionship(wide.get());
    chart.AddChampionship(small.get());
    chart.SetLandscape(0);
    QTemporaryDir folder;
    const std::string file = folder.filePath("wide.pdf").toStdString();
    CPdfDestination destination(file);
    ASSERT_TRUE(chart.Print(&destination));
    // The standings of the first championship need two sheets side by side. The second one fits
    // below on the left sheet and adds no page, which the searches below confirm.
    ASSERT_EQ(pdfreadback::Pages(file), 2);
    const std::vector<std::string> pages = pdfreadback::PageTexts(file);
    ASSERT_EQ(pages.size(), 2u);
    // The left column of pages first: the names and both titles there, the last rounds beside,
    // their rows named again.
    EXPECT_NE(pages[0].find("Page 1/2"), std::string::npos);
    EXPECT_NE(pages[0].find("Championship Standings of Cup"), std::string::npos);
    EXPECT_NE(pages[0].find("Championship Standings of Second Cup"), std::string::npos);
    EXPECT_NE(pages[0].find("Anna Berg"), std::string::npos);
    EXPECT_NE(pages[1].find("Anna Berg"), std::string::npos);
    // The second championship is narrow enough for the left sheet, so its title must not turn up
    // on the right one.
    EXPECT_EQ(pages[1].find("Championship Standings of Second Cup"), std::string::npos);
    EXPECT_NE(pages[1].find("#10"), std::string::npos);
    EXPECT_NE(pages[1].find("Page 2/2"), std::string::npos);
    SaveFirstPage(file, "standings_two_championships");
}

// Names are code page 1252 in the championship's model: an accented competitor and championship
// name print as themselves, and letters Qt would join into a ligature stay letters.
TEST_F(ChampionshipChart, AccentedNamesPrintAsThemselves) {
    // The names are written as single bytes, one for each accented letter. A \x escape takes in
    // all hexadecimal digits that follow it, so a letter from a to f straight after one would be
    // read as part of it; the names used here avoid that.
    auto championship =
        fx::Load(fx::Document("", {{"Fr\xFChjahr",
                                    1,
                                    {{"7", "A", 1, {{1, 25, 1}}, "Zo\xEB", "\xC5ngstr\xF6m"},
                                     {"8", "A", 2, {{1, 20, 2}}, "Sofia", "Rossi"},
                                     {"9", "A", 3, {{1, 16, 3}}, "J\xFCrgen", "M\xFC\xDFig"}}}}));
    ASSERT_NE(championship, nullptr);
    // Shows that the model still holds the single-byte form. If loading had changed it, the
    // searches below would no longer test the conversion made for printing. Row 0 is the winner
    // with 25 points.
    ASSERT_EQ(championship->PointsRowGetAt(0)->GetFirstName(), "Zo\xEB");
    championship->SetName("Coupe d'\xC9t\xE9");
    CChampionshipChart chart;
    chart.AddChampionship(championship.get());
    QTemporaryDir folder;
    const std::string file = folder.filePath("accents.pdf").toStdString();
    CPdfDestination destination(file);
    ASSERT_TRUE(chart.Print(&destination));
    const std::string text = pdfreadback::PageTexts(file).at(0);
    EXPECT_NE(text.find("Zo\u00EB \u00C5ngstr\u00F6m"), std::string::npos) << text;
    EXPECT_NE(text.find("Coupe d'\u00C9t\u00E9"), std::string::npos) << text;
    EXPECT_NE(text.find("Fr\u00FChjahr"), std::string::npos) << text;
    // The text layer holds the letters, never a ligature glyph for "fi": a search finds the name.
    EXPECT_NE(text.find("Sofia Rossi"), std::string::npos) << text;
    EXPECT_NE(text.find("J\u00FCrgen M\u00FC\u00DFig"), std::string::npos) << text;
    // A character lost in a conversion commonly comes out as a question mark, and no text of this
    // print-out contains one.
    EXPECT_EQ(text.find("?"), std::string::npos) << text;
    SaveFirstPage(file, "standings_accents");
}

// A PDF with the narrow margins the system's print dialog gives a PDF file (10 points), as the
// operator prints the standings to a file.
class CNarrowPdf : public CPrintOutDestination {
public:
    // Stands in for the system's destination: Print asks it for a device and gets a PDF writer on
    // the given file. The title it is offered is not used.
    explicit CNarrowPdf(std::string file) : m_file(std::move(file)) {}
    std::unique_ptr<QPagedPaintDevice> Open(bool landscape, const std::string&) override {
        auto pdf = std::make_unique<QPdfWriter>(QString::fromStdString(m_file));
        pdf->setResolution(600);
        // Ten points are about 3.5 mm, less than the 5 mm the test demands, so the chart has to
        // add the rest of the margin itself.
        pdf->setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                       QMarginsF(10, 10, 10, 10), QPageLayout::Point));
        return pdf;
    }

private:
    std::string m_file;
};

// Nothing lies within 5 mm of the sheet's edge, whatever the device's margins, and a name too
// long for its column ends in "…" after a whole letter.
TEST_F(ChampionshipChart, NothingNearTheSheetsEdgeAndALongNameEndsInAnEllipsis) {
    const std::string first = "Maximilian-Alexander";
    const std::string last = "von Hohenstein-Wartenberg-Schwarzenfels";
    auto championship = fx::Load(fx::Document(
        "", {{"Spring",
              1,
              {{"7", "A", 1, {{1, 25, 1}}, first, last}, {"8", "A", 2, {{1, 20, 2}}, "Sofia", "Rossi"}}}}));
    ASSERT_NE(championship, nullptr);
    QTemporaryDir folder;
    for (int landscape : {0, 1}) {
        SCOPED_TRACE(landscape != 0 ? "landscape" : "portrait");
        const QString file = folder.filePath(landscape != 0 ? "edge_landscape.pdf" : "edge_portrait.pdf");
        CChampionshipChart chart;
        chart.AddChampionship(championship.get());
        chart.SetLandscape(landscape);
        CNarrowPdf destination(file.toStdString());
        ASSERT_TRUE(chart.Print(&destination));
        // Five millimetres in points: 5 / 25.4 × 72 is about 14.17. The division is in floating
        // point because 25.4 is.
        constexpr double kEdge = 5 / 25.4 * 72;
        const std::vector<pdfpages::SPageWords> sheets = pdfpages::PageWords(file);
        ASSERT_FALSE(sheets.empty());
        std::string shown;
        for (const pdfpages::SPageWords& sheet : sheets) {
            for (const pdfpages::SWord& word : sheet.words) {
                // Both corners of each word's box are checked against all four edges, on each
                // sheet.
                EXPECT_TRUE(word.xMin >= kEdge && word.yMin >= kEdge && word.xMax <= sheet.width - kEdge &&
                            word.yMax <= sheet.height - kEdge)
                    << "\"" << word.text << "\" at " << word.xMin << ", " << word.yMin << " to " << word.xMax
                    << ", " << word.yMax;
            }
        }
        // The name's words as printed: whole, or cut after a whole letter with "…".
        const std::string text = pdfreadback::PageTexts(file.toStdString()).at(0);
        // The line is found by the first name, so a name already cut inside it would not be found
        // and the size check would fail.
        const std::vector<std::string> words = pdfreadback::WordsOfLineWith(text, first);
        ASSERT_GE(words.size(), 2u) << text;
        std::string name;
        // Skips what stands before the name on its line, the position and the number.
        const auto from = std::find(words.begin(), words.end(), first);
        // Joins the words again until one holds the ellipsis. Without an ellipsis the loop runs to
        // the end of the line and takes in the points as well.
        for (auto word = from; word != words.end() && name.find("\u2026") == std::string::npos; ++word)
            name += (name.empty() ? "" : " ") + *word;
        const std::string whole = first + " " + last;
        const std::size_t ellipsis = name.find("\u2026");
        if (ellipsis == std::string::npos) {
            // Only the leading part is compared, since the points may follow it in the joined
            // text.
            EXPECT_EQ(name.substr(0, whole.size()), whole) << text;
        } else {
            // The ellipsis is three bytes in UTF-8 and must be the last thing in the name. In
            // "Maximilian-Alexander von Hohen…" it starts at 30 and the text is 33 bytes long.
            EXPECT_EQ(ellipsis + std::string("\u2026").size(), name.size()) << name;
            // The first name is 20 characters long, so at least something after it has to be
            // printed.
            EXPECT_GT(ellipsis, first.size()) << name;
            // What stands before the ellipsis must be the beginning of the full name, with no
            // letter lost or changed on the way.
            EXPECT_EQ(whole.substr(0, ellipsis), name.substr(0, ellipsis)) << name;
        }
        SaveFirstPage(file.toStdString(),
                      landscape != 0 ? "standings_edge_landscape" : "standings_edge_portrait");
    }
}

// A winner of 100 points a result (800 in all) with a long name, four rounds of two heats: every
// number prints whole on either sheet, in either number locale; the headings stay whole (on two
// lines on the upright sheet); the landscape sheet's width goes to the name before it is cut.
TEST_F(ChampionshipChart, NumbersPrintWholeAndALandscapeSheetKeepsTheNameAndHeadingsWhole) {
    const std::string first = "Maximilian-Alexander";
    const std::string last = "von Hohenstein-Wartenberg";
    std::vector<fx::Round> rounds;
    // The winner makes 4 × 200 = 800, the other competitor 4 × (12.5 + 80) = 370, so the
    // difference printed is 430. These are among the numbers searched for below.
    for (int n = 1; n <= 4; ++n)
        rounds.push_back({"Round " + std::to_string(n),
                          2,
                          {{"101", "A", 1, {{1, 100, 1}, {2, 100, 1}}, first, last},
                           {"7", "A", 2, {{1, 12.5, 2}, {2, 80, 2}}, "Bo", "Dahl"}}});
    std::string document = fx::Document("", rounds);
    // The short names "R1" and "R2" are replaced in the document's text before it is loaded. "Heat
    // 1" is longer and has a space, so the heading can go on two lines.
    for (const char* heat : {"1", "2"})
        document =
            QString::fromStdString(document)
                .replace(QString("shortname=\"R%1\"").arg(heat), QString("shortname=\"Heat %1\"").arg(heat))
                .toStdString();
    auto championship = fx::Load(document);
    ASSERT_NE(championship, nullptr);
    // The replacement does nothing if its pattern is not found, so this check makes sure the
    // longer headings are really in the model.
    ASSERT_EQ(championship->RoundGetAt(0)->ResultGetAt(0)->GetShortName(), "Heat 1");
    QTemporaryDir folder;
    for (bool comma : {false, true}) {
        // The locale object is created for the second pass only and lives until the end of that
        // pass, so both orientations are printed under it.
        std::optional<CommaLocale> locale;
        if (comma) {
            locale.emplace();
            ASSERT_TRUE(locale->IsActive());
        }
        for (int landscape : {0, 1}) {
            const std::string name = std::string("standings_hundred_") + (comma ? "comma_" : "point_") +
                                     (landscape != 0 ? "landscape" : "portrait");
            SCOPED_TRACE(name);
            const QString file = folder.filePath(QString::fromStdString(name + ".pdf"));
            CChampionshipChart chart;
            chart.AddChampionship(championship.get());
            // Results and totals together give the most columns, 4 × 3 after the fixed ones, and
            // so leave the least room for the name.
            chart.SetTotalsMode(3);
            chart.SetLandscape(landscape);
            CPdfDestination destination(file.toStdString());
            ASSERT_TRUE(chart.Print(&destination));
            const std::vector<pdfpages::SPageWords> sheets = pdfpages::PageWords(file);
            ASSERT_FALSE(sheets.empty());
            std::vector<std::string> words;
            // Words are gathered from all sheets, because the upright print-out may need more than
            // one.
            for (const pdfpages::SPageWords& sheet : sheets)
                for (const pdfpages::SWord& word : sheet.words)
                    words.push_back(word.text);
            for (const std::string& word : words) {
                // The cast matters: a word may start with a byte of a UTF-8 character, which is
                // negative where char is signed, and isdigit is undefined for such values.
                if (!word.empty() && std::isdigit(static_cast<unsigned char>(word.front())) != 0) {
                    EXPECT_EQ(word.find("\u2026"), std::string::npos) << "a number cut: " << word;
                }
            }
            // The fractions are expected with a point in both passes, so the print-out must not
            // follow the decimal comma of the locale.
            for (const char* number : {"100", "200", "800", "12.5", "92.5", "370", "430"})
                EXPECT_NE(std::find(words.begin(), words.end(), number), words.end()) << number;
            // The headings whole, on two lines where the sheet is narrow; only the name may end in
            // "…".
            EXPECT_EQ(std::count(words.begin(), words.end(), "Heat"), 8);
            // One for each of the four rounds and one for the overall total.
            EXPECT_EQ(std::count(words.begin(), words.end(), "Total"), 5);
            for (const std::string& word : words) {
                const std::size_t cut = word.find("\u2026");
                if (cut != std::string::npos) {
                    // The letters before the ellipsis must occur in the name. "Hohen…" passes,
                    // while "Tot…" from a heading does not.
                    EXPECT_NE((first + " " + last).find(word.substr(0, cut)), std::string::npos) << word;
                }
            }
            const std::string text = pdfreadback::PageTexts(file.toStdString()).at(0);
            if (landscape != 0) {
                EXPECT_EQ(pdfreadback::PageTexts(file.toStdString()).size(), 1u) << "one sheet across";
                EXPECT_NE(text.find(first + " " + last), std::string::npos) << text;
                // On the wide sheet all headings have to share one text line, so the counts are
                // taken from that line and not from the whole page.
                const std::vector<std::string> headings = pdfreadback::WordsOfLineWith(text, "Heat");
                EXPECT_EQ(std::count(headings.begin(), headings.end(), "Heat"), 8) << text;
                EXPECT_EQ(std::count(headings.begin(), headings.end(), "Total"), 5) << text;
                EXPECT_EQ(text.find("\u2026"), std::string::npos) << text;
            }
            SaveFirstPage(file.toStdString(), name);
        }
    }
}

// Ten rounds of two heats, wider than a sheet: in every totals mode and orientation each round's
// headings print whole, on a second line where one does not hold them, and each round heading
// over its columns; the sheets the standings go across give them the room, and every sheet names
// its rows (position, number and name again at its left).
TEST_F(ChampionshipChart, TenRoundsPrintEveryHeadingWhole) {
    // At the designed widths mode 3 needs 10 × (2 × 16 + 24) = 560 units for the rounds alone, in
    // addition to the fixed columns.
    std::vector<fx::Round> rounds;
    for (int n = 1; n <= 10; ++n)
        rounds.push_back({"Round " + std::to_string(n),
                          2,
                          {{"101", "A", 1, {{1, 100, 1}, {2, 100, 1}}, "Anna", "Berg"},
                           {"7", "A", 2, {{1, 12.5, 2}, {2, 80, 2}}, "Bo", "Dahl"}}});
    // The same change of short names as in the test before, giving headings of two words.
    std::string document = fx::Document("", rounds);
    for (const char* heat : {"1", "2"})
        document =
            QString::fromStdString(document)
                .replace(QString("shortname=\"R%1\"").arg(heat), QString("shortname=\"Heat %1\"").arg(heat))
                .toStdString();
    auto championship = fx::Load(document);
    ASSERT_NE(championship, nullptr);
    QTemporaryDir folder;
    for (int mode : {1, 2, 3}) {
        for (int landscape : {0, 1}) {
            const std::string name = "standings_ten_rounds_mode" + std::to_string(mode) +
                                     (landscape != 0 ? "_landscape" : "_portrait");
            SCOPED_TRACE(name);
            const std::string file = folder.filePath(QString::fromStdString(name + ".pdf")).toStdString();
            CChampionshipChart chart;
            chart.AddChampionship(championship.get());
            chart.SetTotalsMode(mode);
            chart.SetLandscape(landscape);
            CPdfDestination destination(file);
            ASSERT_TRUE(chart.Print(&destination));
            std::vector<std::string> words;
            const std::vector<pdfpages::SPageWords> sheets =
                pdfpages::PageWords(QString::fromStdString(file));
            for (std::size_t index = 0; index < sheets.size(); ++index) {
                // Kept for each sheet apart from the common list, because the row names have to be
                // on every sheet, while the headings are counted over all of them.
                std::vector<std::string> own;
                for (const pdfpages::SWord& word : sheets[index].words) {
                    words.push_back(word.text);
                    own.push_back(word.text);
                }
                // Every sheet names its rows: position, number and name of each competitor.
                for (const char* named : {"101", "Anna", "Berg", "7", "Bo", "Dahl"})
                    EXPECT_NE(std::find(own.begin(), own.end(), named), own.end())
                        << named << " on sheet " << index + 1;
            }
            // Mode 1 prints no single results, so no heat heading may appear; the other modes
            // print 10 × 2 = 20.
            const bool results = mode != 1;
            EXPECT_EQ(std::count(words.begin(), words.end(), "Heat"), results ? 20 : 0);
            // Modes 1 and 3 have ten round totals and the overall one, mode 2 only the overall
            // one. The fixed columns repeated on later sheets therefore must not bring that
            // heading again.
            EXPECT_EQ(std::count(words.begin(), words.end(), "Total"), mode != 2 ? 11 : 1);
            // Twice for each round: once over its columns and once in the legend. A round heading
            // printed again on the next sheet would make it three.
            for (int n = 1; n <= 10; ++n)
                EXPECT_EQ(std::count(words.begin(), words.end(), "#" + std::to_string(n)), 2) << n;
            for (const std::string& word : words) {
                EXPECT_EQ(word.find("\u2026"), std::string::npos) << word;
                // These are the pieces left when "Heat" or "Total" is broken inside the word; a
                // heading may only be broken between words.
                EXPECT_TRUE(word != "He" && word != "Hea" && word != "Tot" && word != "To") << word;
            }
            SaveFirstPage(file, name);
            // The picture shows the first sheet only, so the whole PDF is copied too. Overwriting
            // is asked for because copy_file otherwise throws when an earlier run left the file
            // there.
            if (const char* shots = std::getenv("TARVEX_SHOTS"))
                std::filesystem::copy_file(file, std::filesystem::path(shots) / (name + ".pdf"),
                                           std::filesystem::copy_options::overwrite_existing);
        }
    }
}

// The standings' print dialog proposes the file every print proposes: in the documents folder,
// else the home folder, named after the standings.
TEST_F(ChampionshipChart, ThePrintDialogProposesTheDocumentsFolderElseHome) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed: the dialog prints on it, no file is proposed";
    // The first pass has a documents folder and expects the proposal in it; the second has none
    // and expects the home folder itself.
    for (bool documents : {true, false}) {
        SCOPED_TRACE(documents ? "with a documents folder" : "without one");
        TempFolder home;
        printfiletest::ScopedDocuments scope(home.Path(), documents);
        std::string proposed;
        // Open blocks in a modal dialog, so the dialog has to be examined and closed from its own
        // event loop. The timer looks for it every 10 ms until it is visible.
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, &proposed, documents] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible())
                return;
            // Stopped before anything else, because waiting for the window below runs the event
            // loop and would let the timer fire again inside this handler.
            timer->stop();
            // Deleted later, not at once, as the timer is still emitting the signal that runs this
            // code.
            timer->deleteLater();
            // Read while the dialog is still open, before the rejection lets Open return.
            proposed = dialog->printer()->outputFileName().toStdString();
            // What the operator sees of the proposal (under a display, as the screen shows it).
            if (const char* shots = std::getenv("TARVEX_SHOTS"); shots != nullptr && documents) {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
                // Under xcb the pixels are taken from the screen itself; on other platforms the
                // dialog is painted into a pixmap.
                const QPixmap shown = QGuiApplication::platformName() == "xcb" && dialog->screen() != nullptr
                                          ? dialog->screen()->grabWindow(dialog->winId())
                                          : dialog->grab();
                shown.save(QString::fromStdString(
                    (std::filesystem::path(shots) / "print_to_file_dialog.png").string()));
            }
            // Ends the modal loop as Cancel does, and Open then has no device to give back.
            dialog->reject();
        });
        // Has to run before Open, which does not return until the timer has closed the dialog.
        timer->start();
        EXPECT_EQ(CPrintOutDestination::GetSystem().Open(true, "Championship Standings of Winter Cup 2026"),
                  nullptr);
        // The title given to Open becomes the file's name with ".pdf" added. "Papers" is the
        // documents folder in the pass that has one.
        EXPECT_EQ(proposed, ((documents ? home.Path() / "Papers" : home.Path()) /
                             "Championship Standings of Winter Cup 2026.pdf")
                                .string());
    }
}

}  // namespace championshipchart_test
