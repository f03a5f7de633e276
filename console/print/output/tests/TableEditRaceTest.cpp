// A table's columns edited on a real timing server after a simulated race: the report is shown
// in the console's print preview, its Edit button lays the column editor over the table, a column
// is added through the column selection dialog, moved and widened, the template is saved to the
// server and printed again into a PDF that pdftotext reads back with the new column in its place.
// A console list's columns are changed over the same server through CLauncher::ColumnsEdit.
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/print/editor/ColumnSelectionDlg.h"
#include "console/print/editor/EditListCtrl.h"
#include "console/print/editor/MainWnd.h"
#include "console/print/editor/tests/TableEditSupport.h"
#include "console/print/editor/tests/TemplateFields.h"
#include "console/print/layout/HeaderAdjustDialog.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/Workspace.h"
#include "console/print/layout/tests/TableFixtureEdit.h"
#include "console/print/output/PrintDialogs.h"
#include "console/print/output/PrintLaunch.h"
#include "console/print/output/PrintPreviewDialog.h"
#include "console/print/output/tests/PdfPages.h"
#include "console/print/output/tests/PreviewRaceTest.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "controls/Profile.h"
#include "controls/QRVButton.h"

namespace tableeditrace_test {

namespace fs = std::filesystem;

class TableEditRaceTest : public previewrace::PreviewRaceTest {
protected:
    void SetUp() override {
        PreviewRaceTest::SetUp();
        m_profile.WriteProfileInt(CInfoDialog::kSection, CInfoDialog::kKey, 0);
        CProfile::SetProgramProfile(&m_profile);
    }
    void TearDown() override {
        CProfile::SetProgramProfile(nullptr);
        PreviewRaceTest::TearDown();
    }

    fs::path TemplateFile() const { return Home() / "Documents" / "A4" / "Results.pmt"; }
    // A results table of Pos, No and Name on the template "Results.pmt".
    void WriteTemplate() {
        CMainWnd window(&Results(), &m_look);
        auto table = std::make_unique<CTable>(&Results(), &window, CDrawObject::kTypeTable,
                                              CDrawObject::kSectionDocument);
        table->SetBox(QRect(120, 120, 500, 30 + 20 + 10 * 18));
        table->SelectedColumns(STableFixtureEdit::Key(), {60, 60, 300},
                               {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name"}, {"Pos", "No", "Name"});
        FixtureEdit(*table).SetViewName("lgView_Results");
        FixtureEdit(*table).SetTitleHeight(30);
        FixtureEdit(*table).SetHeaderHeight(20);
        FixtureEdit(*table).SetRowHeight(18);
        FixtureEdit(*table).SetRowsPerPage(10);
        FixtureEdit(*table).SetLineWidths(1, 1, 2, 1, 2);
        window.GetWorkspace()->AddDrawObject(std::move(table));
        CPrintDatablock block;
        window.GetWorkspace()->WriteTemplate(block, CDrawObject::kSectionDocument);
        fs::create_directories(TemplateFile().parent_path());
        std::ofstream out(TemplateFile(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(block.GetData()),
                  static_cast<std::streamsize>(block.GetDataLength()));
    }
    CPrintJob Job(const std::string& pdf) const {
        CPrintJob job;
        job.templateName = "Results.pmt";
        job.parameters = CParameters("UniqueID", m_runId);
        job.printerName = "PDF";
        job.printerSettings = SPrinterSettings{"PDF", CPaper::kA4, CPaper::kPortrait, 1, pdf};
        return job;
    }
    std::string Bytes() const {
        std::ifstream in(TemplateFile(), std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // The words of the first line of `text` that holds all of `words`.
    static std::string LineWith(const std::string& text, const std::vector<std::string>& words) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (std::all_of(words.begin(), words.end(),
                            [&](const std::string& word) { return line.find(word) != std::string::npos; }))
                return line;
        }
        return {};
    }

    QTemporaryDir m_folder;
    CProfile m_profile{m_folder.filePath("console.ini").toStdString()};
};

TEST_F(TableEditRaceTest, AColumnAddedMovedAndWidenedInThePreviewIsSavedAndPrinted) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NO_FATAL_FAILURE(PlayWholeRace());
    WriteTemplate();
    const std::string before = Bytes();
    m_prompter.answer = true;  // yes, save the changed template

    m_preview.Print(Job(""), 1);
    ASSERT_NO_FATAL_FAILURE(Settle());
    CPrintPreviewDialog& preview = m_preview.GetDialog();
    ASSERT_TRUE(preview.isVisible());
    preview.resize(1100, 800);
    CMainWnd& window = preview.Window();

    // The edit mode lays the column editor over the report's table at once.
    preview.EditButton()->click();
    ASSERT_TRUE(preview.IsEditing());
    CEditListCtrl* editor = window.GetColumnEditor();
    ASSERT_NE(nullptr, editor);
    CTable* table = editor->GetTable();
    ASSERT_NE(nullptr, table);
    PumpUntil([&] { return editor->header()->count() == 3 && editor->model()->rowCount() > 0; },
              "the column editor did not show the run's results");

    editor->SetColumnDialog([&](CEditListCtrl& list) {
        CColumnSelectionDlg dialog;
        dialog.Initialize(&Results(), &m_look);
        dialog.SetListCtrl(&list, list.GetView());
        dialog.show();
        tableedittest::ClickRow(*dialog.List(), "Laps");
        printtest::SaveShot(dialog.grab().toImage(), "table_edit_race_selection.png");
        dialog.OnOK();
    });
    editor->OnChangeColumnSettings();
    ASSERT_EQ(4, editor->header()->count());
    editor->header()->moveSection(3, 1);     // Laps next to Pos
    editor->header()->resizeSection(0, 89);  // Pos widened to 90
    QCoreApplication::processEvents();
    printtest::SaveShot(preview.grab().toImage(), "table_edit_race_editor.png");

    // Save applies the editor and writes the template to the server.
    ASSERT_TRUE(preview.SaveButton()->isEnabled());
    preview.SaveButton()->click();
    EXPECT_FALSE(table->GetListEditing());
    PumpUntil([&] { return Bytes() != before; }, "the template was not saved");
    std::vector<std::string> keys;
    for (const auto& column : table->Record().Columns())
        keys.push_back(column->key);
    EXPECT_EQ((std::vector<std::string>{"lgHeader_Pos", "lgHeader_Laps", "lgHeader_No", "lgHeader_Name"}),
              keys);
    EXPECT_EQ(90, table->Record().Columns()[0]->width);
    EXPECT_TRUE(m_prompter.told.empty()) << m_prompter.told.front();
    preview.EditButton()->click();
    preview.close();  // nothing changed since the save: closing asks nothing
    QCoreApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(AwaitFileAnswers());

    // The saved template prints the new column between the position and the number.
    const std::string pdf = m_pdfs.filePath("edited.pdf").toStdString();
    m_preview.Print(Job(pdf), 0);
    ASSERT_NO_FATAL_FAILURE(Settle());
    ASSERT_EQ(CPrintFlow::EState::kDone, m_preview.GetFlow().GetState());
    const std::vector<std::string> pages = pdfpages::PageTexts(QString::fromStdString(pdf));
    ASSERT_FALSE(pages.empty());
    const std::string header = LineWith(pages.front(), {"Pos", "Laps", "No", "Name"});
    ASSERT_FALSE(header.empty()) << pages.front();
    EXPECT_LT(header.find("Pos"), header.find("Laps"));
    EXPECT_LT(header.find("Laps"), header.find("No"));
    EXPECT_LT(header.find("No"), header.find("Name"));
    for (const simrace::SimCompetitor& competitor : m_race.competitors)
        EXPECT_NE(std::string::npos, pages.front().find(competitor.lastName)) << competitor.lastName;
    if (const char* shots = std::getenv("TARVEX_SHOTS"))
        fs::copy_file(pdf, fs::path(shots) / "table_edit_race.pdf", fs::copy_options::overwrite_existing);
}

// The operator widens one column of a shipped report and saves: the saved template differs from
// the shipped one, field by field, in that column's width and the table's width and width sum
// only (the captions stay language keys, the table's stored id stays), and the header and footer
// templates that nineteen reports share are left as they were.
TEST_F(TableEditRaceTest, AWidenedColumnOfAShippedReportIsAllASaveChanges) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    fs::copy(fs::path(SHIPPED_DOCUMENTS), Home() / "Documents",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path folder = Home() / "Documents" / "A4";
    auto read = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    };
    const std::string shipped = read(folder / "CompetitorsInEvent.pmt");
    const std::string header = read(folder / "Header.pmt");
    const std::string footer = read(folder / "Footer.pmt");
    const auto headerTime = fs::last_write_time(folder / "Header.pmt");
    const auto footerTime = fs::last_write_time(folder / "Footer.pmt");
    m_prompter.answer = true;

    CPrintJob job = Job("");
    job.templateName = "CompetitorsInEvent.pmt";
    job.parameters = CParameters("UniqueID", m_eventId);
    m_preview.Print(job, 1);
    ASSERT_NO_FATAL_FAILURE(Settle());
    CPrintPreviewDialog& preview = m_preview.GetDialog();
    ASSERT_TRUE(preview.isVisible());
    preview.resize(1100, 800);
    preview.EditButton()->click();
    CEditListCtrl* editor = preview.Window().GetColumnEditor();
    ASSERT_NE(nullptr, editor);
    PumpUntil([&] { return editor->header()->count() == 6; }, "the column editor did not show the columns");
    const int width = editor->header()->sectionSize(1);
    editor->header()->resizeSection(1, width + 40);  // the name column
    QCoreApplication::processEvents();
    preview.SaveButton()->click();
    PumpUntil([&] { return read(folder / "CompetitorsInEvent.pmt") != shipped; },
              "the template was not saved");
    EXPECT_TRUE(m_prompter.told.empty()) << m_prompter.told.front();
    const std::size_t asked = m_prompter.asked.size();
    preview.EditButton()->click();
    preview.close();  // the editor opened and left again with nothing changed since the save
    QCoreApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(AwaitFileAnswers());
    EXPECT_EQ(asked, m_prompter.asked.size()) << m_prompter.asked.back();

    auto bytes = [](const std::string& text) { return templatetest::Bytes(text.begin(), text.end()); };
    // The column, the table's box, which grows with it, and the widths' sum stored with it.
    EXPECT_EQ(
        (std::vector<std::string>{"object 2 width: 609 -> 649", "object 2 total column width: 609 -> 649",
                                  "object 2 column 2 width: 193 -> 233"}),
        templatefields::Changes(bytes(shipped), bytes(read(folder / "CompetitorsInEvent.pmt"))));
    EXPECT_EQ(header, read(folder / "Header.pmt"));
    EXPECT_EQ(footer, read(folder / "Footer.pmt"));
    EXPECT_EQ(headerTime, fs::last_write_time(folder / "Header.pmt")) << "the shared header was written";
    EXPECT_EQ(footerTime, fs::last_write_time(folder / "Footer.pmt")) << "the shared footer was written";
}

// The operator adds a column to the shipped competitor list: the table then reaches past the
// sheet. The edit mode marks the part that would not print; the saved template keeps the column
// and prints it, with every word, the page number included, inside the printable area.
TEST_F(TableEditRaceTest, AnAddedColumnPastTheSheetIsKeptAndPrintsInsideThePrintableArea) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    fs::copy(fs::path(SHIPPED_DOCUMENTS), Home() / "Documents",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    m_prompter.answer = true;
    CPrintJob job = Job("");
    job.templateName = "CompetitorsInEvent.pmt";
    job.parameters = CParameters("UniqueID", m_runId);
    m_preview.Print(job, 1);
    ASSERT_NO_FATAL_FAILURE(Settle());
    CPrintPreviewDialog& preview = m_preview.GetDialog();
    ASSERT_TRUE(preview.isVisible());
    preview.resize(1100, 900);
    preview.EditButton()->click();
    CEditListCtrl* editor = preview.Window().GetColumnEditor();
    ASSERT_NE(nullptr, editor);
    CTable* table = editor->GetTable();
    ASSERT_NE(nullptr, table);
    PumpUntil([&] { return editor->header()->count() == 6; }, "the column editor did not show the columns");
    const std::string caption = CProgramContext::Translate("lgHeader_NatState");
    editor->SetColumnDialog(
        [&](CEditListCtrl& list) { tableedittest::TickInColumnDialog(list, Results(), m_look, caption); });
    editor->OnChangeColumnSettings();
    ASSERT_EQ(7, editor->header()->count());
    // The column editor closed, still editing: the part past the printable area is marked in red.
    preview.Window().FinishTableEdit();
    ASSERT_FALSE(table->GetListEditing());
    ASSERT_TRUE(preview.IsEditing());
    QRect printable;
    ASSERT_TRUE(preview.Window().GetPrintableArea(printable));
    ASSERT_GT(table->GetLeft() + table->Record().GetTotalColumnWidth(), printable.x() + printable.width())
        << "the added column reaches past the printable area";
    QCoreApplication::processEvents();
    const QImage shown = preview.grab().toImage();
    printtest::SaveShot(shown, "table_edit_past_the_sheet.png");
    int red = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            red += pixel.red() > 180 && pixel.green() < 80 && pixel.blue() < 80 ? 1 : 0;
        }
    EXPECT_GT(red, 50) << "the edit mode does not show what would not print";
    ASSERT_TRUE(preview.SaveButton()->isEnabled());
    preview.SaveButton()->click();
    ASSERT_NO_FATAL_FAILURE(AwaitFileAnswers());
    if (preview.IsEditing())
        preview.EditButton()->click();
    preview.close();
    QCoreApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(AwaitFileAnswers());

    const std::string pdf = m_pdfs.filePath("past_the_sheet.pdf").toStdString();
    job.printerSettings.output = pdf;
    m_preview.Print(job, 0);
    ASSERT_NO_FATAL_FAILURE(Settle());
    ASSERT_EQ(CPrintFlow::EState::kDone, m_preview.GetFlow().GetState());
    if (const char* shots = std::getenv("TARVEX_SHOTS"))
        fs::copy_file(pdf, fs::path(shots) / "table_edit_past_the_sheet.pdf",
                      fs::copy_options::overwrite_existing);
    // 5 mm in points, the sheet's edge that most printers cannot print on.
    constexpr double kEdge = 5 / 25.4 * 72;
    const std::vector<pdfpages::SPageWords> sheets = pdfpages::PageWords(QString::fromStdString(pdf));
    ASSERT_FALSE(sheets.empty());
    for (const pdfpages::SPageWords& sheet : sheets) {
        for (const pdfpages::SWord& word : sheet.words)
            EXPECT_TRUE(word.xMin >= kEdge && word.yMin >= kEdge && word.xMax <= sheet.width - kEdge &&
                        word.yMax <= sheet.height - kEdge)
                << "\"" << word.text << "\" at " << word.xMin << ", " << word.yMin << " to " << word.xMax
                << ", " << word.yMax;
    }
    const std::vector<std::string> pages = pdfpages::PageTexts(QString::fromStdString(pdf));
    ASSERT_FALSE(pages.empty());
    // The added column's caption is printed, whole or shortened with an ellipsis.
    EXPECT_NE(std::string::npos, pages.front().find(caption.substr(0, 3))) << pages.front();
    for (const simrace::SimCompetitor& competitor : m_race.competitors)
        EXPECT_NE(std::string::npos, pages.front().find(competitor.lastName)) << competitor.lastName;
}

TEST_F(TableEditRaceTest, AConsoleListsColumnsChangeThroughThePrintLaunchHeader) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NO_FATAL_FAILURE(PlayWholeRace());
    CRMListCtrl list;
    list.SetRMComm(&Results());
    list.Connect("lgView_Results", 1, CParameters("UniqueID", m_runId), 0);
    list.AddColumnIndex("lgHeader_Pos", false);
    list.AddColumnIndex("lgHeader_Name", true);
    PumpUntil([&] { return list.header()->count() == 2; }, "the list did not get its columns");

    CDialogFactory factory;
    RegisterPrintDialogs(factory, {});
    CLauncher launcher(nullptr, &factory);
    launcher.Initialize(SConsoleServices{.client = &Results(), .look = &m_look});
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CColumnsSelectionDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        tableedittest::ClickRow(*dialog->List(), "No");
        tableedittest::ClickRow(*dialog->List(), "Name");
        printtest::SaveShot(dialog->grab().toImage(), "table_edit_race_console_list.png");
        seen = true;
        dialog->OnOK();
    });
    printlaunch::EditColumns(launcher, &list, list.GetView());
    EXPECT_TRUE(seen);
    std::vector<std::string> shown;
    list.GetSelectedColumnNames(shown, true);
    EXPECT_EQ((std::vector<std::string>{"lgHeader_Pos", "lgHeader_No"}), shown);
    std::vector<std::string> captions;
    list.GetSelectedColumnNames(captions);
    EXPECT_EQ((std::vector<std::string>{"Pos", "No"}), captions);
}

}  // namespace tableeditrace_test
