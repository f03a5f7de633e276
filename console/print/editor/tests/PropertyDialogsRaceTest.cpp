// The property dialogs over a real timing server after a simulated race: a table with no run is
// given the race's run and the results view through its run page and loses its header row through
// its layout page, goes through a template record, is bound again as a print binds it and prints
// the race's rows into a PDF; a lap
// chart is bound to the run through its dialog and gets the run's chart.
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "console/print/editor/ChartProperties.h"
#include "console/print/editor/TableProperties.h"
#include "console/print/layout/Lapchart.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "console/print/layout/tests/TableFixtureEdit.h"
#include "console/resultcontrols/RMTreeCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVTabCtrl.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace propertydialogsrace_test {

using namespace simrace;

class PropertyDialogsRaceTest : public SimulatedRaceTest {
protected:
    static std::string PdfText(const QString& pdf) {
        QProcess process;
        process.start("pdftotext", {"-layout", pdf, "-"});
        EXPECT_TRUE(process.waitForFinished(30000));
        return process.readAllStandardOutput().toStdString();
    }
};

TEST_F(PropertyDialogsRaceTest, ATableGetsItsRunAndViewThroughItsPagesAndPrintsTheRunsRows) {
    controlstest::TestApplication();
    printtest::SProgramPackage package;
    CQRVInterface look;
    look.Initialize();
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NO_FATAL_FAILURE(PlayWholeRace());
    PumpUntil([&] { return !Results().GetViewNames().empty(); }, "no view names came");
    const std::vector<std::string>& names = Results().GetViewNames();
    const auto results = std::find(names.begin(), names.end(), "lgView_Results");
    ASSERT_NE(names.end(), results);

    printtest::CRecordingWindow window;
    CTable table(&Results(), &window, CDrawObject::kTypeTable, CDrawObject::kSectionDocument);
    table.SetBox(QRect(120, 40, 540, 40 + 24 + 1 + 10 * 28));
    table.SelectedColumns(STableFixtureEdit::Key(), {70, 260}, {"lgHeader_No", "lgHeader_Name"},
                          {"No", "Name"});
    FixtureEdit(table).SetTitleHeight(40);
    FixtureEdit(table).SetHeaderHeight(24);
    FixtureEdit(table).SetRowHeight(28);
    FixtureEdit(table).SetRowsPerPage(10);
    {
        CTableProperties dialog;
        dialog.Initialize(&Results(), &table, &look);
        dialog.show();
        CTableRunPage& run = *dialog.RunPage();
        run.Tree()->SelectRun(m_runId);
        ASSERT_EQ(m_runId, run.Tree()->GetSelectedRun());
        run.Views()->setCurrentIndex(static_cast<int>(results - names.begin()));
        dialog.Tabs()->setCurrentIndex(1);
        dialog.LayoutPage()->HideHeaders()->setChecked(true);
        dialog.OnOK();
    }
    EXPECT_EQ(0, table.Record().GetHeaderHeight());
    ASSERT_EQ(static_cast<int>(m_runId), table.GetUniqueId());
    ASSERT_NE(nullptr, table.GetView());

    // The template keeps the chosen view and layout.
    CPrintDatablock block;
    table.Serialize(block, 20, 1);
    block.SetPosition(0);
    int type = 0;
    block >> type;
    CTable read(&Results(), &window, type, CDrawObject::kSectionDocument);
    read.Serialize(block, 20, 0);
    EXPECT_EQ("lgView_Results", read.Record().GetViewName());
    EXPECT_EQ(0, read.Record().GetHeaderHeight());
    // A stored id belongs to the session that wrote it: the print names the run.
    EXPECT_EQ(-1, read.GetUniqueId());
    CParameters print("UniqueID", m_runId);
    read.Connect(read.Record().GetViewName(), &print);
    CRMView* view = read.GetView();
    ASSERT_NE(nullptr, view);
    PumpUntil([&] { return view->GetRows().size() == m_race.competitors.size(); },
              "the results did not arrive");

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath("table.pdf");
    {
        QPdfWriter pdf(file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(300);
        window.SetPrintScale(300.0 / 82.0);
        QPainter painter(&pdf);
        read.Draw(&painter, 0, 1);
    }
    const std::string text = PdfText(file);
    for (const SimCompetitor& competitor : m_race.competitors)
        EXPECT_NE(std::string::npos, text.find(competitor.lastName)) << competitor.lastName << " in\n"
                                                                     << text;
    EXPECT_EQ(std::string::npos, text.find("Name")) << "the header row was hidden";
    if (const char* shots = std::getenv("TARVEX_SHOTS"))
        std::filesystem::copy_file(file.toStdString(), std::filesystem::path(shots) / "table_from_pages.pdf",
                                   std::filesystem::copy_options::overwrite_existing);

    CLapchart chart(&Results(), &window, CDrawObject::kTypeLapchart, CDrawObject::kSectionDocument);
    {
        CLapchartProperties dialog;
        dialog.Initialize(&Results(), &look, &chart);
        dialog.show();
        dialog.Tree()->SelectRun(m_runId);
        dialog.OnOK();
    }
    EXPECT_EQ(static_cast<int>(m_runId), chart.GetRunId());
    ASSERT_NE(nullptr, chart.GetView());
    PumpUntil([&] { return !chart.GetView()->GetRows().empty(); }, "the lap chart did not arrive");
}

}  // namespace propertydialogsrace_test
