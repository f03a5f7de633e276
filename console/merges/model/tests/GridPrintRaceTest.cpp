// End to end on a real timing server: the simulated decoder plays a race of twelve cars over
// thirty laps; the race's lap chart is printed into a PDF over two pages, and a starting grid that
// the grid creator makes from the race's result is printed on two pages of eight cars. pdftotext
// reads back which laps and which grid places each page holds.
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "console/merges/model/StartingGridCreator.h"
#include "console/print/layout/Lapchart.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/StartingGrid.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "console/print/output/tests/PdfPages.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace gridprint_test {

using namespace simrace;

class GridPrintRaceTest : public SimulatedRaceTest {
protected:
    RaceSettings RaceToRun() const override {
        RaceSettings settings;
        settings.competitors = 12;
        settings.laps = 30;
        settings.baseLap = 10 * kSecond;
        settings.seed = 11;
        return settings;
    }

    // Draws `pages` pages into a PDF at 300 dpi and returns each page's text (pdftotext -layout).
    std::vector<std::string> Print(const std::string& name, int pages,
                                   const std::function<void(QPainter&, int)>& draw) {
        const QString file = m_pdfs.filePath(QString::fromStdString(name));
        {
            QPdfWriter pdf(file);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setResolution(300);
            m_window.SetPrintScale(300.0 / 82.0);
            QPainter painter(&pdf);
            for (int page = 1; page <= pages; ++page) {
                if (page > 1)
                    pdf.newPage();
                draw(painter, page);
            }
        }
        if (const char* shots = std::getenv("TARVEX_SHOTS"))
            std::filesystem::copy_file(file.toStdString(), std::filesystem::path(shots) / name,
                                       std::filesystem::copy_options::overwrite_existing);
        std::vector<std::string> texts;
        for (int page = 1; page <= pages; ++page) {
            QProcess process;
            process.start("pdftotext",
                          {"-f", QString::number(page), "-l", QString::number(page), "-layout", file, "-"});
            EXPECT_TRUE(process.waitForFinished(30000));
            texts.push_back(process.readAllStandardOutput().toStdString());
        }
        return texts;
    }
    static bool HasWord(const std::string& text, const std::string& word) {
        QRegularExpression whole("(^|\\s)" + QRegularExpression::escape(QString::fromStdString(word)) +
                                 "(\\s|$)");
        return whole.match(QString::fromStdString(text)).hasMatch();
    }
    static bool Has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    // A screen picture of an object for a look.
    void Shot(CDrawObject& object, const QSize& size, const std::string& file, int page = 1) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(QColor(240, 240, 240));
        {
            QPainter painter(&picture);
            painter.translate(-object.GetLeft() + 10, -object.GetTop() + 10);
            object.Draw(&painter, 0, page);
        }
        printtest::SaveShot(picture, file);
    }

    QTemporaryDir m_pdfs;
    printtest::CRecordingWindow m_window;
};

TEST_F(GridPrintRaceTest, TheRaceLapChartAndAGridFromItsResultPrintOverTwoPagesEach) {
    controlstest::TestApplication();
    ASSERT_TRUE(m_pdfs.isValid());
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NO_FATAL_FAILURE(PlayWholeRace());

    // The lap chart, 600 wide: 21 laps a page, so the start and laps 1-30 take two pages.
    CLapchart chart(&Results(), &m_window, CDrawObject::kTypeLapchart, CDrawObject::kSectionDocument);
    chart.SetBox(QRect(110, 60, 600, 13 * 15));
    CParameters print("UniqueID", m_runId);
    chart.Connect("", &print);
    CRMView* view = chart.GetView();
    ASSERT_NE(nullptr, view);
    PumpUntil([&] { return view->IsWaitingForData() == 0 && view->GetRows().size() == 32; },
              "the lap chart did not arrive");
    EXPECT_EQ(21, chart.GetLapsPerPage());
    ASSERT_EQ(2, chart.NeedsNoOfPages());
    const std::vector<std::string> chartPages =
        Print("lapchart.pdf", 2, [&](QPainter& painter, int page) { chart.Draw(&painter, 0, page); });
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page + 1);
        for (const SimCompetitor& competitor : m_race.competitors)
            EXPECT_TRUE(Has(chartPages[page], competitor.lastName + " (" + competitor.number + ")"))
                << competitor.lastName;
        // Lap numbers above 12 are no competitor's number: lap 21 closes page 1 and opens page 2.
        for (int lap = 13; lap <= 30; ++lap)
            EXPECT_EQ(page == 0 ? lap <= 21 : lap >= 21, HasWord(chartPages[page], std::to_string(lap)))
                << lap;
    }
    Shot(chart, QSize(640, 230), "lapchart_race_page1.png", 1);
    Shot(chart, QSize(640, 230), "lapchart_race_page2.png", 2);

    // A grid of the race's result in a new run, with its header, footer and class line.
    CModifyRun* newRun = Results().RunGetNew();
    newRun->SetName("Grid Final");
    newRun->SetEventID(m_eventId);
    newRun->SetRunType(kRunTypeRace);
    Results().Synchronize();
    PumpUntil([&] { return FindRun("Grid Final") != nullptr; }, "the grid run did not come back");
    const DWORD gridRun = FindRun("Grid Final")->GetID();
    {
        // The creator places the grid anew each time the race's result view reports, writing the whole
        // run as it has it; it goes before the run's texts are edited so that a late report cannot write
        // the run back without them.
        CStartingGridCreator creator;
        creator.m_method = CStartingGridCreator::kMethodResult;
        creator.SetSourceID(m_runId);
        creator.Initialize(&Results());
        creator.SetDestinationRunID(gridRun);
        creator.CreateStartingGrid();
        auto placed = [&] {
            int count = 0;
            for (CBaseCompetitor* c = Results().CompetitorGetHead(gridRun); c != nullptr;
                 c = Results().CompetitorGetNext(gridRun))
                count += c->GetStartPosition() != 0 ? 1 : 0;
            return count;
        };
        PumpUntil([&] { return creator.IsGridCreated() && placed() == 12; }, "the grid did not come back");
    }
    {
        CModifyRun* run = Results().RunGetModify(FindRun("Grid Final"));
        run->SetParameterString("StartingGridHeader", "Grid of the Final");
        run->SetParameterString("StartingGridFooter", "Good luck");
        run->SetParameterValue("StartingGridData", CStartingGrid::kDataClass);
        Results().Synchronize();
        PumpUntil(
            [&] { return FindRun("Grid Final")->GetParameterString("StartingGridFooter") == "Good luck"; },
            "the grid texts did not come back");
    }

    // Pole right as the general settings keep it, taken when a template is read.
    {
        CModifyRun* defaults = Results().RunGetModify(Results().GetDefaultRun());
        defaults->SetParameterValue("PoleLeft", 0);
        Results().Synchronize();
        PumpUntil([&] { return Results().GetDefaultRun()->GetParameterValue("PoleLeft") == 0; },
                  "the grid layout did not come back");
    }
    CStartingGrid grid(&Results(), &m_window, CDrawObject::kTypeStartingGrid, CDrawObject::kSectionDocument);
    grid.SetBox(QRect(110, 60, 640, 300));
    grid.m_rowDistance = 70;
    grid.m_stagger = 12;
    grid.UpdatePerPage();
    CParameters gridPrint("UniqueID", gridRun);
    grid.Connect("", &gridPrint);
    // Bound to the printed run, the grid's record keeps the run it was made with; a run chosen in
    // its properties is kept.
    auto reread = [&] {
        CPrintDatablock block;
        grid.Serialize(block, 20, 1);
        block.SetSize(block.GetDataLength());
        block.SetPosition(4);
        auto read = std::make_unique<CStartingGrid>(&Results(), &m_window, CDrawObject::kTypeStartingGrid,
                                                    CDrawObject::kSectionDocument);
        read->Serialize(block, 20, 0);
        return read;
    };
    EXPECT_EQ(0, reread()->m_poleLeft) << "the default run's layout";
    EXPECT_EQ(-1, reread()->m_runId);
    grid.ChooseRun(gridRun);
    EXPECT_EQ(static_cast<int>(gridRun), reread()->m_runId);
    EXPECT_EQ(8, grid.m_perPage);
    ASSERT_EQ(2, grid.NeedsNoOfPages());
    // The pole sitter's name is longer than its slot and starts with a ring above its capital.
    const std::string longName = "\xC5sa-Maximiliane von Hohenstein-Wartenberg-Schwarzenfels";
    {
        CBaseCompetitor* pole = grid.GetCompetitorAt(1);
        ASSERT_NE(nullptr, pole);
        const DWORD id = pole->GetID();
        Results().CompetitorGetModify(gridRun, id)->SetLastName(longName);
        Results().Synchronize();
        PumpUntil([&] { return Results().CompetitorFind(gridRun, id)->GetLastName() == longName; },
                  "the pole sitter was not renamed");
    }
    const std::string poleNumber = grid.GetCompetitorAt(1)->GetNumber();
    std::map<int, std::string> shown;
    for (int position = 2; position <= 12; ++position) {
        CBaseCompetitor* competitor = grid.GetCompetitorAt(position);
        ASSERT_NE(nullptr, competitor) << position;
        shown[position] = "[" + competitor->GetNumber() + "] " + competitor->GetCombinedName(0);
    }
    const std::vector<std::string> gridPages =
        Print("grid.pdf", 2, [&](QPainter& painter, int page) { grid.Draw(&painter, 0, page); });
    EXPECT_TRUE(Has(gridPages[0] + gridPages[1], "[12]"));
    // The long name stays within its slot's line (120 units), a single line ending in "…".
    const std::vector<pdfpages::SPageWords> sheets = pdfpages::PageWords(m_pdfs.filePath("grid.pdf"));
    ASSERT_EQ(2u, sheets.size());
    double left = 0;
    double right = 0;
    std::string poleLine;
    for (const pdfpages::SWord& word : sheets[0].words) {
        if (word.text == "[" + poleNumber + "]") {
            left = word.xMin;
            right = word.xMax;
            poleLine = word.text;
        } else if (!poleLine.empty() && poleLine.find("\u2026") == std::string::npos && word.xMin > left) {
            right = word.xMax;
            poleLine += " " + word.text;
        }
    }
    EXPECT_EQ(poleLine.rfind("[" + poleNumber + "] \u00C5sa-Maximiliane", 0), 0u) << poleLine;
    EXPECT_EQ(poleLine.size() - std::string("\u2026").size(), poleLine.rfind("\u2026")) << poleLine;
    EXPECT_LE(right - left, 120 * 72.0 / 82 + 1) << poleLine;
    for (int position = 2; position <= 12; ++position) {
        SCOPED_TRACE(position);
        const int page = position <= 8 ? 0 : 1;
        EXPECT_TRUE(Has(gridPages[page], shown[position]));
        EXPECT_FALSE(Has(gridPages[1 - page], shown[position]));
        EXPECT_TRUE(HasWord(gridPages[page], std::to_string(position)));
    }
    EXPECT_TRUE(Has(gridPages[0], "Grid of the Final"));
    EXPECT_FALSE(Has(gridPages[1], "Grid of the Final"));
    EXPECT_TRUE(Has(gridPages[1], "Good luck"));
    EXPECT_FALSE(Has(gridPages[0], "Good luck"));

    // The grid on screen: both pole sides, bottom up, letters and the compact form.
    Shot(grid, QSize(680, 340), "grid_pole_left_page1.png");
    grid.m_poleLeft = 0;
    Shot(grid, QSize(680, 340), "grid_pole_right_page2.png", 2);
    grid.m_poleLeft = 1;
    grid.m_ascending = 0;
    grid.m_alphaNumeric = 1;
    grid.m_oddRows = 3;
    grid.UpdatePerPage();
    Shot(grid, QSize(680, 340), "grid_bottom_up_letters.png");
    grid.m_ascending = 1;
    grid.m_alphaNumeric = 0;
    grid.m_numberOnly = 1;
    Shot(grid, QSize(680, 340), "grid_compact.png");
}

}  // namespace gridprint_test
