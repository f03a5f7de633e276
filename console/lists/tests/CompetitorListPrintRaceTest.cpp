// The competitor lists print what they show, end to end on a real timing server with the console's
// print dialog and print preview and the shipped templates: the run's list, sorted on the name
// from Z to A, prints all its competitors into a PDF in that order; three rows selected print
// only those three, still in the list's order; the competitor database narrowed by a search and
// sorted prints exactly the rows it shows, in its order. pdftotext reads the names back.
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/ProgramContext.h"
#include "console/launch/Launcher.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/CompetitorListCtrl.h"
#include "console/lists/CompetitorListRules.h"
#include "console/lists/ListPictures.h"
#include "console/print/output/PrintDialogs.h"
#include "console/print/output/PrintTemplateDialog.h"
#include "console/print/output/tests/PdfPages.h"
#include "console/print/output/tests/PreviewRaceTest.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVButton.h"
#include "datamodel/BaseCompetitor.h"

namespace competitorlistprint_test {

using namespace simrace;
namespace fs = std::filesystem;

constexpr DWORD kDatabase = 0x80000000;

class Host : public CCompetitorListHost {
public:
    CLauncher* GetLauncher() override { return dialogs; }
    const CQRVImageList* GetClassPictures() override { return &pictures; }
    CEventRunCompetitorListCtrl* GetEventRunCompetitorListCtrl() override { return group; }
    CDatabaseCompetitorListCtrl* GetCompetitorDatabaseListCtrl() override { return database; }

    CLauncher* dialogs = nullptr;
    CQRVImageList pictures;
    CEventRunCompetitorListCtrl* group = nullptr;
    CDatabaseCompetitorListCtrl* database = nullptr;
};

class CompetitorListPrintRaceTest : public previewrace::PreviewRaceTest {
protected:
    RaceSettings RaceToRun() const override {
        RaceSettings settings;
        settings.competitors = 8;
        settings.laps = 1;
        settings.seed = 3;
        return settings;
    }
    void SetUp() override {
        PreviewRaceTest::SetUp();
        fs::copy(fs::path(SHIPPED_DOCUMENTS), Home() / "Documents",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        m_printers.present = false;
        RegisterPrintDialogs(m_factory, [this](CPrintTemplateDialog& dialog) {
            m_dialog = &dialog;
            CPrintTemplateDialog::SPrinterEntry entry;
            entry.displayName = entry.printerName = "Office A4";
            entry.type = "PDF";
            entry.paperCode = CPaper::kA4;
            entry.toFile = true;
            dialog.SetPrinters({entry});
            dialog.SetOutputChooser([this] { return m_pdf; });
        });
        m_dialogs = std::make_unique<CLauncher>(nullptr, &m_factory, &m_launchPrompter);
        m_dialogs->Initialize(SConsoleServices{.client = &Results(), .look = &m_look, .preview = &m_preview});
        m_host.dialogs = m_dialogs.get();
        ListPicture::MakeClassPictures(m_host.pictures);
    }
    void TearDown() override {
        m_window.reset();
        m_dialogs.reset();
        PreviewRaceTest::TearDown();
    }

    // Both lists side by side, in detail view; the database's view is a private one, as the
    // database window connects it, so that a search can narrow it.
    void ShowLists() {
        m_window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(m_window.get());
        m_host.group = new CEventRunCompetitorListCtrl;
        m_host.database = new CDatabaseCompetitorListCtrl;
        layout->addWidget(m_host.group);
        layout->addWidget(m_host.database);
        m_host.group->Initialize(&Results(), &m_look, &m_host);
        m_host.database->Initialize(&Results(), &m_look, &m_host);
        m_host.database->ConnectDatabase(1);
        m_host.database->SetIconView(false);
        m_window->resize(1100, 320);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Sorts the list on the last name, from Z to A, with two clicks on its header.
    static void SortOnNameDescending(CCompetitorListCtrl& list) {
        const int column =
            list.GetModel()->FindListColumnByCaption(CProgramContext::Translate("lgHeader_Last_Name"));
        ASSERT_GE(column, 0);
        list.OnColumnClick(column);
        list.OnColumnClick(column);
    }
    // The last names of the list's rows, top to bottom.
    static std::vector<std::string> Shown(const CCompetitorListCtrl& list) {
        std::vector<std::string> names;
        for (int item = 0; item < list.GetItemCount(); ++item)
            if (const CBaseCompetitor* competitor = list.RowCompetitor(item))
                names.push_back(competitor->GetLastName());
        return names;
    }
    // Runs the list's print command; the dialog, once ready, is checked and confirmed with OK
    // (All or Selection as the list's filter chose), and the print-out is waited for.
    void PrintFrom(CCompetitorListCtrl& list, DWORD command, bool selection, const std::string& pdf) {
        m_pdf = pdf;
        m_dialog = nullptr;
        bool confirmed = false;
        QTimer driver;
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            m_console.Callback().PumpUntil([] { return true; });
            if (confirmed || m_dialog == nullptr || !m_dialog->isVisible() ||
                m_dialog->GetPendingListings() > 0)
                return;
            confirmed = true;
            EXPECT_EQ(selection, m_dialog->SelectionButton()->isChecked());
            m_dialog->OkButton()->click();
        });
        driver.start();
        EXPECT_TRUE(list.OnCommand(command));
        driver.stop();
        ASSERT_TRUE(confirmed) << "the print dialog never became ready";
        ASSERT_NO_FATAL_FAILURE(Settle());
        ASSERT_EQ(CPrintFlow::EState::kDone, m_preview.GetFlow().GetState())
            << (m_prompter.told.empty() ? std::string() : m_prompter.told.back());
        if (const char* shots = std::getenv("TARVEX_SHOTS"))
            fs::copy_file(pdf, fs::path(shots) / fs::path(pdf).filename(),
                          fs::copy_options::overwrite_existing);
    }
    // The names of `all` that the PDF prints, in the order it prints them; each at most once.
    static std::vector<std::string> Printed(const std::string& pdf, std::vector<std::string> all) {
        std::string text;
        for (const std::string& page : pdfpages::PageTexts(QString::fromStdString(pdf)))
            text += page;
        std::vector<std::pair<std::size_t, std::string>> found;
        for (const std::string& name : all) {
            const std::size_t at = text.find(" " + name + " ");
            if (at == std::string::npos)
                continue;
            EXPECT_EQ(std::string::npos, text.find(" " + name + " ", at + 1)) << name << " twice\n" << text;
            found.emplace_back(at, name);
        }
        std::sort(found.begin(), found.end());
        std::vector<std::string> names;
        for (const auto& [at, name] : found)
            names.push_back(name);
        return names;
    }

    CDialogFactory m_factory;
    consoletest::ScriptedPrompter m_launchPrompter;
    std::unique_ptr<CLauncher> m_dialogs;
    CPrintTemplateDialog* m_dialog = nullptr;
    std::string m_pdf;
    Host m_host;
    std::unique_ptr<QWidget> m_window;
};

TEST_F(CompetitorListPrintRaceTest, TheListsPrintTheirRowsInTheirOrder) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    std::vector<std::string> entrants;
    for (const SimCompetitor& competitor : m_race.competitors)
        entrants.push_back(competitor.lastName);
    const std::vector<std::string> database = {"Zeller", "Adams", "Moreno", "Berg", "Ruiz", "Keller"};
    int number = 50;
    for (const std::string& name : database) {
        CModifyCompetitor* competitor = Results().CompetitorGetNew(kDatabase);
        competitor->SetNumber(std::to_string(++number));
        competitor->SetCarRegistration("DB-" + std::to_string(number));
        competitor->SetLastName(name);
    }
    Results().Synchronize();
    PumpUntil([&] { return Results().CompetitorGetCount(kDatabase) == static_cast<int>(database.size()); },
              "the database competitors did not come back");

    ASSERT_NO_FATAL_FAILURE(ShowLists());
    m_host.group->SetGroupAndRun(m_runId);
    PumpUntil([&] { return m_host.group->GetItemCount() == static_cast<int>(entrants.size()); },
              "the run's list did not fill");
    ASSERT_NO_FATAL_FAILURE(SortOnNameDescending(*m_host.group));
    const std::vector<std::string> shown = Shown(*m_host.group);
    ASSERT_EQ(entrants.size(), shown.size());
    ASSERT_TRUE(std::is_sorted(shown.rbegin(), shown.rend())) << "Z to A on screen";
    ASSERT_NE(entrants, shown) << "the screen's order is not the server's";

    // Nothing selected: all of them, as the list shows them.
    const std::string all = m_pdfs.filePath("run_all.pdf").toStdString();
    ASSERT_NO_FATAL_FAILURE(PrintFrom(*m_host.group, CompetitorCommand::kPrint, false, all));
    EXPECT_EQ(shown, Printed(all, entrants));

    // Three rows selected out of order: those three, in the list's order.
    for (int item : {5, 1, 3})
        m_host.group->selectionModel()->select(m_host.group->model()->index(item, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const std::string some = m_pdfs.filePath("run_selection.pdf").toStdString();
    ASSERT_NO_FATAL_FAILURE(PrintFrom(*m_host.group, CompetitorCommand::kPrint, true, some));
    EXPECT_EQ((std::vector<std::string>{shown[1], shown[3], shown[5]}), Printed(some, entrants));

    // The database narrowed by a search for "e" and sorted: the rows it shows, in its order.
    PumpUntil([&] { return m_host.database->GetItemCount() == static_cast<int>(database.size()); },
              "the database list did not fill");
    // As the database window searches: every column for the text.
    std::vector<std::string> columns;
    for (const CColumn& column : m_host.database->GetView()->GetColumns())
        columns.push_back(column.GetName());
    m_host.database->FilterOnCellValue(columns, std::vector<std::string>(columns.size(), "e"),
                                       CRMView::kFilterAnyMatches, 1);
    ASSERT_NO_FATAL_FAILURE(SortOnNameDescending(*m_host.database));
    const std::vector<std::string> found = Shown(*m_host.database);
    ASSERT_EQ((std::vector<std::string>{"Zeller", "Moreno", "Keller", "Berg"}), found);
    const std::string searched = m_pdfs.filePath("database_search.pdf").toStdString();
    ASSERT_NO_FATAL_FAILURE(PrintFrom(*m_host.database, CompetitorCommand::kDatabasePrint, true, searched));
    EXPECT_EQ(found, Printed(searched, database));

    m_window->repaint();
    consoletest::SaveShot(*m_window, "competitor-lists-printed.png");
}

}  // namespace competitorlistprint_test
