// The print dialog end to end on a real timing server: the simulated decoder plays a race of 45
// cars; a report template of the test's own (a results table of twenty rows a page) lies in the
// server's "Documents\A4" and, with every row on one page, in "Documents\Letter". The dialog,
// opened offscreen through the console's launcher as the result list opens it, prints the race
// report twice into a PDF (pages 1, 2, 3, 1, 2, 3, each with the script's competitors of its
// twenty places), a Legal printer reads the Letter template, a template the server does not have
// shows the server's text, the operator's file dialog names the file written, and the preview is
// paged, zoomed and printed.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/print/editor/MainWnd.h"
#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/HeaderAdjustDialog.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/Workspace.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "console/print/layout/tests/TableFixtureEdit.h"
#include "console/print/output/PrintDialogs.h"
#include "console/print/output/PrintFlow.h"
#include "console/print/output/PrintLaunch.h"
#include "console/print/output/PrintPreview.h"
#include "console/print/output/PrintPreviewDialog.h"
#include "console/print/output/PrintTemplateDialog.h"
#include "console/print/output/tests/PdfPages.h"
#include "console/print/output/tests/PreviewRaceTest.h"
#include "controls/Profile.h"
#include "controls/QRVButton.h"
#include "controls/QRVInterface.h"
#include "controls/tests/PrintFileProposalTest.h"
#include "platform/tests/TempFolder.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace printdialog_test {

using namespace simrace;
namespace fs = std::filesystem;

constexpr int kCompetitors = 45;
constexpr int kRowsPerPage = 20;

using pdfpages::Pages;
using pdfpages::PageText;

int Occurrences(const std::string& text, const std::string& word) {
    QRegularExpression whole("\\b" + QRegularExpression::escape(QString::fromStdString(word)) + "\\b");
    int count = 0;
    for (auto it = whole.globalMatch(QString::fromStdString(text)); it.hasNext(); it.next())
        ++count;
    return count;
}

class PrintDialogRaceTest : public previewrace::PreviewRaceTest {
protected:
    RaceSettings RaceToRun() const override {
        RaceSettings settings;
        settings.competitors = kCompetitors;
        settings.laps = 2;
        settings.baseLap = 10 * kSecond;
        settings.seed = 5;
        return settings;
    }

    void SetUp() override {
        PreviewRaceTest::SetUp();
        RegisterPrintDialogs(m_factory, [this](CPrintTemplateDialog& dialog) {
            m_dialog = &dialog;
            dialog.SetPrinters({Printer("Office A4", CPaper::kA4), Printer("Office Legal", CPaper::kLegal)});
            // Else the operator's own file dialog asks, as in the console.
            if (!m_fileDialog)
                dialog.SetOutputChooser([this] {
                    if (m_outputs.empty())
                        return std::string();
                    std::string next = m_outputs.front();
                    m_outputs.pop_front();
                    return next;
                });
        });
        m_dialogs = std::make_unique<CLauncher>(nullptr, &m_factory);
        m_dialogs->Initialize(SConsoleServices{.client = &Results(), .look = &m_look, .preview = &m_preview});
    }
    void TearDown() override {
        m_dialogs.reset();
        PreviewRaceTest::TearDown();
    }

    static CPrintTemplateDialog::SPrinterEntry Printer(const std::string& name, std::int16_t paper) {
        CPrintTemplateDialog::SPrinterEntry entry;
        entry.displayName = entry.printerName = name;
        entry.type = "PDF";
        entry.paperCode = paper;
        entry.toFile = true;
        return entry;
    }

    // The race played to its end, and the report templates on the server.
    void RaceAndTemplates() {
        ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
        ASSERT_NO_FATAL_FAILURE(PrepareRace());
        ASSERT_NO_FATAL_FAILURE(PlayWholeRace());
        WriteTemplate("A4", kRowsPerPage);
        WriteTemplate("Letter", kCompetitors);
    }
    // A results table of `rows` rows a page, as "RaceReduced.pmt" of the paper's folder.
    void WriteTemplate(const std::string& folder, int rows) {
        CMainWnd window(&Results(), &m_look);
        auto table = std::make_unique<CTable>(&Results(), &window, CDrawObject::kTypeTable,
                                              CDrawObject::kSectionDocument);
        table->SetBox(QRect(120, 60, 560, 30 + 20 + rows * 18));
        table->SelectedColumns(STableFixtureEdit::Key(), {60, 60, 320, 80},
                               {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_Laps"},
                               {"Pos", "No", "Name", "Laps"});
        FixtureEdit(*table).SetViewName("lgView_Results");
        FixtureEdit(*table).SetTitleHeight(30);
        FixtureEdit(*table).SetHeaderHeight(20);
        FixtureEdit(*table).SetRowHeight(18);
        FixtureEdit(*table).SetRowsPerPage(rows);
        FixtureEdit(*table).SetLineWidths(1, 1, 2, 1, 2);
        window.GetWorkspace()->AddDrawObject(std::move(table));
        CPrintDatablock block;
        window.GetWorkspace()->WriteTemplate(block, CDrawObject::kSectionDocument);
        fs::create_directories(Home() / "Documents" / folder);
        std::ofstream out(Home() / "Documents" / folder / "RaceReduced.pmt", std::ios::binary);
        out.write(reinterpret_cast<const char*>(block.GetData()),
                  static_cast<std::streamsize>(block.GetDataLength()));
    }

    // Opens the print dialog as the run's result list does and, once its listings are in, lets
    // `act` work it; the console module's messages are pumped while the dialog runs.
    // The dialog for `id` (none: the race run).
    void RunDialog(const std::string& templateName, const std::function<void(CPrintTemplateDialog&)>& act,
                   DWORD id = QRV_NO_ID) {
        m_dialog = nullptr;
        bool acted = false;
        QTimer driver;
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            m_console.Callback().PumpUntil([] { return true; });
            if (acted || m_dialog == nullptr || !m_dialog->isVisible() || m_dialog->GetPendingListings() > 0)
                return;
            acted = true;
            act(*m_dialog);
            // A dialog the action left open is closed, so that the test goes on.
            if (m_dialog->isVisible())
                m_dialog->CancelButton()->click();
        });
        driver.start();
        printlaunch::Print(*m_dialogs, CParameters("UniqueID", id != QRV_NO_ID ? id : m_runId), templateName);
        driver.stop();
        EXPECT_TRUE(acted) << "the dialog never became ready";
        m_dialog = nullptr;
    }
    // The script's competitor at `place` (from 1).
    const SimCompetitor& AtPlace(int place) {
        const std::vector<Standing> standings = Standings(m_race, m_race.crossings.size());
        const DWORD transponder = standings.at(static_cast<std::size_t>(place - 1)).transponder;
        for (const SimCompetitor& competitor : m_race.competitors)
            if (competitor.transponder == transponder)
                return competitor;
        ADD_FAILURE() << "no competitor at place " << place;
        return m_race.competitors.front();
    }
    void CheckPages(const QString& pdf, int pages, int copies, int rowsPerPage) {
        ASSERT_EQ(pages * copies, Pages(pdf));
        const std::string label = CProgramContext::Translate("lgLabel_Page");
        for (int printed = 1; printed <= pages * copies; ++printed) {
            SCOPED_TRACE("printed page " + std::to_string(printed));
            const int page = (printed - 1) % pages + 1;
            const std::string text = PageText(pdf, printed);
            EXPECT_NE(std::string::npos,
                      text.find(label + " " + std::to_string(page) + "/" + std::to_string(pages)))
                << text;
            for (int place = 1; place <= kCompetitors; ++place) {
                const bool here = (place - 1) / rowsPerPage + 1 == page;
                EXPECT_EQ(here ? 1 : 0, Occurrences(text, AtPlace(place).lastName))
                    << AtPlace(place).lastName << " at place " << place;
            }
        }
    }
    std::string Pdf(const std::string& name) {
        const std::string path = m_pdfs.filePath(QString::fromStdString(name)).toStdString();
        m_outputs.push_back(path);
        return path;
    }
    // What the screen shows of the window (under a display), else the window drawn afresh.
    static void Shot(QWidget& widget, const std::string& file) {
        QCoreApplication::processEvents();
        QPixmap shown;
        if (QGuiApplication::platformName() == "xcb" && widget.screen() != nullptr)
            shown = widget.screen()->grabWindow(widget.winId());
        printtest::SaveShot(shown.isNull() ? widget.grab().toImage() : shown.toImage(), file);
    }
    static void CopyPdf(const std::string& path, const std::string& name) {
        if (const char* shots = std::getenv("TARVEX_SHOTS"))
            fs::copy_file(path, fs::path(shots) / name, fs::copy_options::overwrite_existing);
    }

    CDialogFactory m_factory;
    std::unique_ptr<CLauncher> m_dialogs;
    CPrintTemplateDialog* m_dialog = nullptr;
    std::deque<std::string> m_outputs;
    bool m_fileDialog = false;
};

// Works the modal windows of a print to file as an operator would: each step waits for its window
// (the file dialog or its question) on top and answers it; what the file dialog proposed and what
// the questions asked are kept.
class CFileDialogOperator {
public:
    enum class EStep { kAcceptFile, kCancelFile, kAnswerYes, kAnswerNo };

    explicit CFileDialogOperator(std::vector<EStep> steps) : m_steps(steps.begin(), steps.end()) {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Step(); });
        m_timer.start();
    }

    bool Done() const { return m_steps.empty(); }
    std::vector<std::string> proposed;
    std::vector<std::string> questions;

private:
    void Step() {
        if (m_steps.empty())
            return;
        QWidget* top = QApplication::activeModalWidget();
        const EStep step = m_steps.front();
        const bool fileStep = step == EStep::kAcceptFile || step == EStep::kCancelFile;
        // The answer runs after this tick: a question it raises is answered by a later one.
        if (auto* file = qobject_cast<QFileDialog*>(top); file != nullptr && fileStep) {
            proposed.push_back(file->selectedFiles().value(0).toStdString());
            m_steps.pop_front();
            // The file dialog's own accept, which asks before it takes an existing file.
            QDialog* dialog = file;
            QTimer::singleShot(0, dialog, step == EStep::kAcceptFile ? &QDialog::accept : &QDialog::reject);
        } else if (auto* box = qobject_cast<QMessageBox*>(top); box != nullptr && !fileStep) {
            questions.push_back(box->text().toStdString());
            m_steps.pop_front();
            QAbstractButton* answer =
                box->button(step == EStep::kAnswerYes ? QMessageBox::Yes : QMessageBox::No);
            QTimer::singleShot(0, answer, &QAbstractButton::click);
        }
    }

    std::deque<EStep> m_steps;
    QTimer m_timer;
};

TEST_F(PrintDialogRaceTest, TheRaceReportPrintsTwiceALegalPrinterReadsLetterAndAMissingTemplateIsTold) {
    ASSERT_NO_FATAL_FAILURE(RaceAndTemplates());

    // Twice on the A4 printer: the race's default choice, "Sorted on Laps (Reduced)".
    const std::string twice = Pdf("twice.pdf");
    TempFolder home;
    std::optional<printfiletest::ScopedDocuments> documents(std::in_place, home.Path(), false);
    RunDialog("", [&](CPrintTemplateDialog& dialog) {
        EXPECT_TRUE(dialog.ChoicesShown());
        EXPECT_TRUE(dialog.ChoiceButton(12125)->isChecked());
        EXPECT_EQ("RaceReduced.pmt", dialog.GetTemplateName());
        EXPECT_FALSE(dialog.SelectionButton()->isEnabled());
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        Shot(dialog, "print_dialog_run.png");
        dialog.CopiesBox()->setValue(2);
        const std::string subject = "Simulated Meeting - " + Results().RunFind(m_runId)->GetName();
        EXPECT_EQ(subject, dialog.GetReportSubject());
        dialog.OkButton()->click();
        // The file is proposed in the user's documents folder, here missing, so in the home
        // folder, named after what is printed.
        EXPECT_EQ((home.Path() / ("Race Results of " + subject + ".pdf")).string(),
                  dialog.GetProposedOutput());
    });
    // An event's own reports (its schedule, its competitors) name the event.
    RunDialog(
        "", [&](CPrintTemplateDialog& dialog) { EXPECT_EQ("Simulated Meeting", dialog.GetReportSubject()); },
        Results().RunFind(m_runId)->GetEventID());
    documents.reset();
    ASSERT_NO_FATAL_FAILURE(Settle());
    ASSERT_EQ(CPrintFlow::EState::kDone, m_preview.GetFlow().GetState())
        << (m_prompter.told.empty() ? "" : m_prompter.told.back());
    EXPECT_TRUE(m_preview.GetFlow().WasComplete());
    CheckPages(QString::fromStdString(twice), 3, 2, kRowsPerPage);
    // This template has no title of its own: its name, and what it was printed for.
    EXPECT_EQ("RaceReduced of Simulated Meeting - " + Results().RunFind(m_runId)->GetName(),
              pdfpages::Title(QString::fromStdString(twice)));
    CopyPdf(twice, "print_dialog_twice.pdf");
    EXPECT_FALSE(m_preview.GetDialog().isVisible());

    // A Legal printer prints the template of the Letter folder: every row on one page.
    const std::string legal = Pdf("legal.pdf");
    RunDialog("", [&](CPrintTemplateDialog& dialog) {
        dialog.PrinterBox()->setCurrentIndex(1);
        dialog.OkButton()->click();
    });
    ASSERT_NO_FATAL_FAILURE(Settle());
    CheckPages(QString::fromStdString(legal), 1, 1, kCompetitors);

    // A given template the server does not have: its text, nothing printed; the dialog hides
    // the report choices.
    const std::string missing = Pdf("missing.pdf");
    const std::size_t told = m_prompter.told.size();
    RunDialog("Missing.pmt", [&](CPrintTemplateDialog& dialog) {
        EXPECT_FALSE(dialog.ChoicesShown());
        EXPECT_FALSE(dialog.ChoiceButton(12125)->isVisible());
        Shot(dialog, "print_dialog_given_template.png");
        dialog.OkButton()->click();
    });
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(CPrintFlow::EState::kFailed, m_preview.GetFlow().GetState());
    ASSERT_GT(m_prompter.told.size(), told);
    EXPECT_NE(std::string::npos, m_prompter.told.back().find("Missing.pmt")) << m_prompter.told.back();
    EXPECT_FALSE(fs::exists(missing));
}

// Two runs named alike but for letters outside ASCII print into two files, each named as the file
// dialog proposed it and titled with its run; a file that is there already is replaced only when
// the operator says yes to the dialog's question.
TEST_F(PrintDialogRaceTest, APrintToFileWritesTheFileTheDialogNamedAndReplacesOneOnlyWhenTold) {
    ASSERT_NO_FATAL_FAILURE(RaceAndTemplates());
    TempFolder home;
    printfiletest::ScopedDocuments documents(home.Path(), true);
    const fs::path folder = home.Path() / "Papers";
    m_fileDialog = true;
    using EStep = CFileDialogOperator::EStep;

    struct SName {
        const char* run;       // as the server keeps it, in the code page
        const char* expected;  // the file's name and the PDF's title as UTF-8
    };
    const SName names[] = {
        {"Stadtpokal L\xF3"
         "dz \x96 K\xF6ln-S\xF6"
         "d",
         "Stadtpokal L\xC3\xB3"
         "dz \xE2\x80\x93 K\xC3\xB6ln-S\xC3\xB6"
         "d"},
        {"Stadtpokal L\xF3"
         "dz \x96 K\xF6ln-S\xFC"
         "d",
         "Stadtpokal L\xC3\xB3"
         "dz \xE2\x80\x93 K\xC3\xB6ln-S\xC3\xBC"
         "d"},
    };
    auto rename = [&](const char* name) {
        Results().RunGetModify(Results().RunFind(m_runId))->SetName(name);
        Results().Synchronize();
        PumpUntil([&] { return Results().RunFind(m_runId)->GetName() == name; }, "the run kept its name");
    };
    auto fileOf = [&](const SName& name) {
        return folder /
               fs::path(std::string("Race Results of Simulated Meeting - ") + name.expected + ".pdf");
    };
    auto print = [&](const CFileDialogOperator& steps) {
        RunDialog("", [&](CPrintTemplateDialog& dialog) { dialog.OkButton()->click(); });
        EXPECT_TRUE(steps.Done()) << "a window the operator was to answer did not come";
    };

    for (const SName& name : names) {
        SCOPED_TRACE(name.expected);
        ASSERT_NO_FATAL_FAILURE(rename(name.run));
        const CFileDialogOperator done({EStep::kAcceptFile});
        print(done);
        EXPECT_EQ(std::vector<std::string>{fileOf(name).string()}, done.proposed);
        EXPECT_TRUE(done.questions.empty()) << "no file of that name was there";
        ASSERT_NO_FATAL_FAILURE(Settle());
        ASSERT_EQ(CPrintFlow::EState::kDone, m_preview.GetFlow().GetState());
        EXPECT_EQ(std::string("RaceReduced of Simulated Meeting - ") + name.expected,
                  pdfpages::Title(QString::fromStdString(fileOf(name).string())));
        CopyPdf(fileOf(name).string(), fileOf(name).filename().string());
    }
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(folder))
        written.insert(entry.path().filename().string());
    EXPECT_EQ(
        (std::set<std::string>{fileOf(names[0]).filename().string(), fileOf(names[1]).filename().string()}),
        written);

    // The second name again: the dialog asks; No keeps the file there, and so does Cancel.
    const fs::path again = fileOf(names[1]);
    std::ofstream(again, std::ios::binary | std::ios::trunc) << "kept";
    const CFileDialogOperator refused({EStep::kAcceptFile, EStep::kAnswerNo, EStep::kCancelFile});
    print(refused);
    ASSERT_EQ(1u, refused.questions.size());
    EXPECT_NE(std::string::npos, refused.questions[0].find(again.filename().string()))
        << refused.questions[0];
    auto contents = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ("kept", contents(again));
    // Yes replaces it with the print.
    const CFileDialogOperator replaced({EStep::kAcceptFile, EStep::kAnswerYes});
    print(replaced);
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(std::string("RaceReduced of Simulated Meeting - ") + names[1].expected,
              pdfpages::Title(QString::fromStdString(again.string())));
}

TEST_F(PrintDialogRaceTest, ThePreviewIsPagedZoomedAndPrinted) {
    ASSERT_NO_FATAL_FAILURE(RaceAndTemplates());
    const std::string printed = Pdf("preview.pdf");
    RunDialog("", [&](CPrintTemplateDialog& dialog) { dialog.PreviewButton()->click(); });
    ASSERT_NO_FATAL_FAILURE(Settle());
    CPrintPreviewDialog& preview = m_preview.GetDialog();
    ASSERT_TRUE(preview.isVisible());
    preview.resize(1100, 900);
    QCoreApplication::processEvents();
    const std::string label = CProgramContext::Translate("lgLabel_Screen");
    EXPECT_EQ(label + " 1/3", preview.GetPageText());
    EXPECT_FALSE(preview.FirstButton()->isEnabled());
    EXPECT_TRUE(preview.NextButton()->isEnabled());

    // A request while the preview is on screen is dropped.
    CPrintJob other;
    other.templateName = "Other.pmt";
    m_preview.Print(other, 0);
    EXPECT_EQ(CPrintFlow::EState::kDone, m_preview.GetFlow().GetState());

    struct SZoomShot {
        int zoomInClicks;
        int zoomOutClicks;
        double zoom;
        bool zoomIn;
        bool zoomOut;
        const char* file;
    };
    // From 1.0: out to 2.0 (the smallest picture), in to 0.5 (the largest), back to 1.0.
    const SZoomShot shots[] = {
        {0, 4, 2.0, true, false, "print_preview_zoom_2_0.png"},
        {6, 0, 0.5, false, true, "print_preview_zoom_0_5.png"},
        {0, 2, 1.0, true, true, "print_preview_zoom_1_0.png"},
    };
    for (const SZoomShot& shot : shots) {
        SCOPED_TRACE(shot.file);
        for (int i = 0; i < shot.zoomInClicks; ++i)
            if (preview.ZoomInButton()->isEnabled())
                preview.ZoomInButton()->click();
        for (int i = 0; i < shot.zoomOutClicks; ++i)
            if (preview.ZoomOutButton()->isEnabled())
                preview.ZoomOutButton()->click();
        EXPECT_EQ(shot.zoom, preview.Window().GetScale());
        EXPECT_EQ(shot.zoomIn, preview.ZoomInButton()->isEnabled());
        EXPECT_EQ(shot.zoomOut, preview.ZoomOutButton()->isEnabled());
        QCoreApplication::processEvents();
        Shot(preview, shot.file);
    }

    preview.NextButton()->click();
    EXPECT_EQ(label + " 2/3", preview.GetPageText());
    preview.LastButton()->click();
    EXPECT_EQ(label + " 3/3", preview.GetPageText());
    EXPECT_FALSE(preview.NextButton()->isEnabled());
    QCoreApplication::processEvents();
    Shot(preview, "print_preview_page3.png");

    // The edit mode: zoom 1.0, zoom buttons off, tools on, and the report's table in its column
    // editor (its hint switched off); leaving it closes the editor and turns the buttons back.
    {
        QTemporaryDir folder;
        CProfile profile(folder.filePath("console.ini").toStdString());
        profile.WriteProfileInt(CInfoDialog::kSection, CInfoDialog::kKey, 0);
        CProfile::SetProgramProfile(&profile);
        preview.EditButton()->click();
        CProfile::SetProgramProfile(nullptr);
    }
    EXPECT_TRUE(preview.IsEditing());
    EXPECT_EQ(1.0, preview.Window().GetScale());
    EXPECT_FALSE(preview.ZoomInButton()->isEnabled());
    EXPECT_TRUE(preview.ToolButton(2)->isEnabled());
    EXPECT_TRUE(preview.SaveButton()->isEnabled());
    CEditListCtrl* editor = preview.Window().GetColumnEditor();
    ASSERT_NE(nullptr, editor);
    CTable* table = editor->GetTable();
    ASSERT_NE(nullptr, table);
    EXPECT_EQ("lgView_Results", table->Record().GetViewName());
    EXPECT_TRUE(editor->isVisible());
    PumpUntil([&] { return editor->model()->rowCount() > 0; }, "the column editor did not show the results");
    QCoreApplication::processEvents();
    Shot(preview, "print_preview_editing.png");
    preview.EditButton()->click();
    EXPECT_FALSE(preview.IsEditing());
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(table->GetListEditing());
    EXPECT_TRUE(preview.ZoomInButton()->isEnabled());
    EXPECT_FALSE(preview.ToolButton(2)->isEnabled());

    // Print: the three pages into the file the dialog asked for; the preview hides, emptied.
    preview.PrintButton()->click();
    EXPECT_FALSE(preview.isVisible());
    EXPECT_EQ(1, preview.Document().GetNoOfPages());
    CheckPages(QString::fromStdString(printed), 3, 1, kRowsPerPage);
    CopyPdf(printed, "print_preview_printed.pdf");
}

}  // namespace printdialog_test
