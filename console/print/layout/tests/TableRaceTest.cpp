// A table on a real timing server's results view while the simulated decoder plays a race of 45
// competitors: bound through the print parameters, repainted as the rows change, and printed into
// a PDF whose three pages each carry their twenty rows once.
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <cstdlib>
#include <filesystem>

#include "console/print/layout/Table.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "console/print/layout/tests/TableFixtureEdit.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace tablerace_test {

using namespace simrace;

// The fixture defines the race and reads printed pages back as text, and the test runs one chain
// on top of it. The decoder and race come up first, then the table is laid out and connected, the
// passings are played, and the PDF is drawn. The page checks take the view's rows after drawing,
// so nothing may pump events in between, or the order compared could differ from the order
// printed.
class TableRaceTest : public SimulatedRaceTest {
protected:
    RaceSettings RaceToRun() const override {
        RaceSettings settings;
        settings.competitors = 45;
        settings.laps = 1;
        settings.baseLap = 10 * kSecond;
        settings.seed = 7;
        return settings;
    }

    // The page's text as pdftotext reads it.
    static std::string PageText(const QString& pdf, int page) {
        QProcess process;
        // Equal -f and -l limit the output to one page, and the closing "-" sends it to standard
        // output, which is read below.
        process.start("pdftotext",
                      {"-f", QString::number(page), "-l", QString::number(page), "-layout", pdf, "-"});
        EXPECT_TRUE(process.waitForFinished(30000));
        return process.readAllStandardOutput().toStdString();
    }
    static int Occurrences(const std::string& text, const std::string& word) {
        // The word boundaries keep a name ending in 1 from being counted inside one ending in 12;
        // escaping makes punctuation in a name literal.
        QRegularExpression whole("\\b" + QRegularExpression::escape(QString::fromStdString(word)) + "\\b");
        int count = 0;
        for (auto it = whole.globalMatch(QString::fromStdString(text)); it.hasNext(); it.next())
            ++count;
        return count;
    }
};

TEST_F(TableRaceTest, AResultsTableFollowsTheRaceAndPrintsTwentyRowsAPage) {
    controlstest::TestApplication();
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    printtest::CRecordingWindow window;
    CTable table(&Results(), &window, CDrawObject::kTypeTable, CDrawObject::kSectionDocument);
    // The height adds up the sizes set below: title 40, header 24, one unit, and 20 rows of 28,
    // 625 in all.
    table.SetBox(QRect(120, 40, 540, 40 + 24 + 1 + 20 * 28));
    table.SelectedColumns(STableFixtureEdit::Key(), {70, 70, 260, 100},
                          {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_Laps"},
                          {"Pos", "No", "Name", "Laps"});
    FixtureEdit(table).SetTitleHeight(40);
    FixtureEdit(table).SetHeaderHeight(24);
    FixtureEdit(table).SetRowHeight(28);
    FixtureEdit(table).SetRowsPerPage(20);
    FixtureEdit(table).SetLineWidths(1, 1, 2, 1, 2);
    CParameters print("UniqueID", m_runId);
    table.Connect("lgView_Results", &print);
    CRMView* view = table.GetView();
    ASSERT_NE(nullptr, view);
    // The page count depends on the rows, so all 45 must be in first.
    PumpUntil([&] { return view->GetRows().size() == 45; }, "the results did not arrive");
    ASSERT_GE(view->ColumnFind("lgHeader_Name"), 0);
    // 45 rows at 20 a page fill two pages and leave 5 for a third.
    EXPECT_EQ(3, table.NeedsNoOfPages());

    // Rows that change live repaint the table and let the document check its pages.
    window.ClearInvalidated();
    // Taken after the first fill, so that only later changes can end the wait below.
    int checks = window.PageChecks();
    Play(0, m_race.crossings.size());
    PumpUntil([&] { return !window.Invalidated().empty() && window.PageChecks() > checks; },
              "the passings did not reach the table");

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath("results.pdf");
    {
        // The block ends the painter and then the writer, which completes the file before
        // pdftotext opens it.
        QPdfWriter pdf(file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(300);
        window.SetPrintScale(300.0 / 82.0);
        QPainter painter(&pdf);
        for (int page = 1; page <= 3; ++page) {
            // The writer starts on its first page; a call before page 1 would leave a blank sheet
            // and shift the rest.
            if (page > 1)
                pdf.newPage();
            table.Draw(&painter, 0, page);
        }
    }
    std::vector<std::string> pages;
    for (int page = 1; page <= 3; ++page)
        pages.push_back(PageText(file, page));
    const auto& rows = view->GetRows();
    ASSERT_EQ(45U, rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string name = view->CellFind(rows[i], "lgHeader_Name")->GetText();
        // Row 19 belongs to pages[0], row 20 to pages[1] and row 44 to pages[2]; checking the
        // other pages for zero also catches repeated rows.
        for (std::size_t page = 0; page < pages.size(); ++page)
            EXPECT_EQ(page == i / 20 ? 1 : 0, Occurrences(pages[page], name))
                << name << " (row " << i << ") on page " << page + 1;
    }
    // The temporary folder goes when the test ends, so a PDF to be kept is copied out here.
    if (const char* shots = std::getenv("TARVEX_SHOTS"))
        std::filesystem::copy_file(file.toStdString(), std::filesystem::path(shots) / "table_results.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
}

}  // namespace tablerace_test
