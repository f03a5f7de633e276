// A shipped report's templates changed from the print preview on a real timing server: the
// starting grid report of a run with its grid is previewed, the preview's button opens the template
// manager with the report's header and footer templates, another header is chosen and arrives from
// the server, a double click on the report's grid opens the grid's properties, whose pole goes to
// the right, and Save writes the report back with both changes.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/print/editor/ChartProperties.h"
#include "console/print/editor/MainWnd.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/StartingGrid.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/Workspace.h"
#include "console/print/layout/tests/TableFixtureEdit.h"
#include "console/print/output/PrintPreviewDialog.h"
#include "console/print/output/TemplateManagerDialog.h"
#include "console/print/output/tests/PreviewRaceTest.h"
#include "controls/QRVButton.h"

namespace reporttemplatesrace_test {

namespace fs = std::filesystem;

class ReportTemplatesRaceTest : public previewrace::PreviewRaceTest {
protected:
    simrace::RaceSettings RaceToRun() const override {
        simrace::RaceSettings settings;
        settings.competitors = 6;
        return settings;
    }
    void SetUp() override {
        PreviewRaceTest::SetUp();
        // The server's "Documents" as a fresh program folder has them.
        fs::copy(fs::path(SHIPPED_DOCUMENTS), Home() / "Documents",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    fs::path Report() const { return Home() / "Documents" / "A4" / "StartingGrid.PMT"; }
    std::string FileBytes(const fs::path& file) const {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // The run's competitors on the grid in their order.
    void PlaceOnGrid() {
        WORD place = 0;
        for (const simrace::SimCompetitor& fields : m_race.competitors) {
            const DWORD id = Results().CompetitorFindOnTx(m_runId, fields.transponder);
            Results().CompetitorGetModify(m_runId, id)->SetStartPosition(++place);
        }
        Results().Synchronize();
        PumpUntil(
            [&] {
                for (CBaseCompetitor* c = Results().CompetitorGetHead(m_runId); c != nullptr;
                     c = Results().CompetitorGetNext(m_runId))
                    if (c->GetStartPosition() == 0)
                        return false;
                return true;
            },
            "the grid did not come back");
    }
    static CStartingGrid* GridOf(CWorkspace& document) {
        for (const auto& object : document.GetSharedObjects())
            if (object->GetType() == CDrawObject::kTypeStartingGrid)
                return static_cast<CStartingGrid*>(object.get());
        return nullptr;
    }
    static int ObjectsOfSection(CWorkspace& document, int section) {
        int count = 0;
        for (const auto& object : document.GetSharedObjects())
            count += object->GetSection() == section ? 1 : 0;
        return count;
    }
};

TEST_F(ReportTemplatesRaceTest, TheGridReportGetsAnotherHeaderAndItsPoleOnTheRightAndIsSaved) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NO_FATAL_FAILURE(PlaceOnGrid());
    const std::string before = FileBytes(Report());
    ASSERT_FALSE(before.empty());
    m_prompter.answer = true;  // yes, save the changed template

    CPrintJob job;
    job.templateName = "StartingGrid.PMT";
    job.parameters = CParameters("UniqueID", m_runId);
    job.printerName = "PDF";
    job.printerSettings = SPrinterSettings{"PDF", CPaper::kA4, CPaper::kPortrait, 1, ""};
    m_preview.Print(job, 1);
    ASSERT_NO_FATAL_FAILURE(Settle());
    CPrintPreviewDialog& preview = m_preview.GetDialog();
    ASSERT_TRUE(preview.isVisible());
    preview.resize(1100, 900);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    CWorkspace& document = preview.Document();
    const std::string shippedHeader = document.GetHeaderName();
    ASSERT_EQ("Documents\\A4\\Header.pmt", shippedHeader);
    ASSERT_GT(ObjectsOfSection(document, CDrawObject::kSectionHeader), 0);

    // The manager shows the report's templates; another header is chosen and fetched.
    CQRVButton* templates = preview.TemplatesButton();
    EXPECT_EQ(QStringLiteral("Template Settings"), templates->text());
    QTest::mouseClick(templates, Qt::LeftButton);
    CTemplateManagerDialog& manager = preview.GetTemplateManager();
    ASSERT_TRUE(manager.isVisible());
    EXPECT_EQ(shippedHeader, manager.GetHeader());
    EXPECT_EQ("Documents\\A4\\Footer.pmt", manager.GetFooter());
    EXPECT_FALSE(preview.SaveButton()->isEnabled());
    manager.SetChooser([&] { return (Home() / "Documents" / "A4" / "HeaderLandscape.pmt").string(); });
    manager.OnButtonHeader();
    EXPECT_EQ("\\Documents\\A4\\HeaderLandscape.pmt", manager.GetHeader());
    printtest::SaveShot(manager.grab().toImage(), "template_manager_race.png");
    manager.OnOK();
    EXPECT_FALSE(manager.isVisible());
    EXPECT_EQ("Documents\\A4\\HeaderLandscape.pmt", document.GetHeaderName());
    PumpUntil([&] { return !document.IsWaitingForHeaderFooter(); }, "the new header did not arrive");
    EXPECT_GT(ObjectsOfSection(document, CDrawObject::kSectionHeader), 0);
    EXPECT_TRUE(preview.SaveButton()->isEnabled());

    // A double click on the report's grid opens its properties; the pole goes to the right.
    CStartingGrid* grid = GridOf(document);
    ASSERT_NE(nullptr, grid);
    ASSERT_EQ(CDrawObject::kSectionDocument, grid->GetSection());
    ASSERT_EQ(1, grid->m_poleLeft) << "the console-wide grid layout has the pole on the left";
    ASSERT_EQ(static_cast<int>(m_runId), grid->m_runId);
    CMainWnd& window = preview.Window();
    std::vector<std::string> opened;
    window.SetDialogWatcher([&](QDialog& dialog) {
        opened.push_back(dialog.metaObject()->className());
        auto* properties = qobject_cast<CStartingGridPropertiesDialog*>(&dialog);
        if (properties == nullptr) {
            dialog.reject();
            return;
        }
        properties->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(properties));
        EXPECT_TRUE(properties->PoleLeft()->isChecked());
        QTest::mouseClick(properties->PoleRight(), Qt::LeftButton, {},
                          QPoint(8, properties->PoleRight()->height() / 2));
        printtest::SaveShot(properties->grab().toImage(), "starting_grid_properties_race.png");
        properties->OnOK();
    });
    const QPoint layout = grid->GetBox().center() - window.GetScroll();
    const QPoint pixel(static_cast<int>(layout.x() / window.GetScale()),
                       static_cast<int>(layout.y() / window.GetScale()));
    QTest::mouseDClick(window.viewport(), Qt::LeftButton, {}, pixel);
    EXPECT_EQ((std::vector<std::string>{"CStartingGridPropertiesDialog"}), opened);
    EXPECT_EQ(0, grid->m_poleLeft);
    EXPECT_EQ(static_cast<int>(m_runId), grid->m_runId) << "still the printed run";
    EXPECT_TRUE(window.IsDocumentModified());
    printtest::SaveShot(preview.grab().toImage(), "starting_grid_preview_race.png");

    // A view may come after the header that shows it (on a busy computer it does): its tables
    // then take the view's captions, which is no edit of the header.
    std::vector<CTable*> bound;
    for (const auto& object : document.GetSharedObjects())
        if (object->GetType() == CDrawObject::kTypeTable &&
            object->GetSection() == CDrawObject::kSectionHeader && object->GetView() != nullptr)
            bound.push_back(static_cast<CTable*>(object.get()));
    ASSERT_FALSE(bound.empty()) << "the header shows no view";
    for (CTable* table : bound)
        for (int i = 0; CTableColumn* column = FixtureEdit(*table).EditColumn(i); ++i)
            column->viewTitle = column->key;  // as the template holds it
    document.KeepArrivedSections();           // as it arrived
    for (CTable* table : bound)
        table->OnNotifyStructure(table->GetView());
    // Save writes the report with its new header's name and the grid as it is now (a load gives
    // the grid the console-wide row layout again).
    const fs::path header = Home() / "Documents" / "A4" / "HeaderLandscape.pmt";
    const fs::path footer = Home() / "Documents" / "A4" / "Footer.pmt";
    const auto headerWritten = fs::last_write_time(header);
    const auto footerWritten = fs::last_write_time(footer);
    QTest::mouseClick(preview.SaveButton(), Qt::LeftButton);
    PumpUntil([&] { return FileBytes(Report()) != before; }, "the report was not saved");
    // The header's write, if the save asked for one, is answered by then.
    ASSERT_NO_FATAL_FAILURE(AwaitFileAnswers());
    // The header and footer templates, chosen but not edited, are left as they were: other
    // reports share them.
    EXPECT_EQ(headerWritten, fs::last_write_time(header));
    EXPECT_EQ(footerWritten, fs::last_write_time(footer));
    EXPECT_TRUE(m_prompter.told.empty()) << m_prompter.told.front();
    preview.OnCancel();

    templatetest::STemplateWindow saved;
    const std::string bytes = FileBytes(Report());
    ASSERT_TRUE(
        saved.Load("Documents\\A4\\StartingGrid.PMT", templatetest::Bytes(bytes.begin(), bytes.end())));
    EXPECT_EQ("Documents\\A4\\HeaderLandscape.pmt", saved.Document().GetHeaderName());
    CStartingGrid* savedGrid = GridOf(saved.Document());
    ASSERT_NE(nullptr, savedGrid);
    EXPECT_EQ(0, savedGrid->m_poleLeft);
}

}  // namespace reporttemplatesrace_test
