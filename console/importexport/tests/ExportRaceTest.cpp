// The three export wizards end to end on a real timing server, after a race played by the
// simulated decoder: the competitors of the run written through the competitor export's pages
// (read back by Python's csv module and by the competitor import), the run's results through the
// result export's pages with the standard columns (csv and html.parser) while the operator's own
// columns come back afterwards, also after a failed write, and the run and merges of it as a
// championship round (xml.etree), in a file and as the text the championship's new-round dialog
// asks for through the console's launcher. The test thread is the console's user-interface thread
// while it pumps.
//
// TARVEX_SHOTS=DIR saves the pages of the three wizards.
#include <QtCore/QDir>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "common/Parameters.h"
#include "common/ProgramContext.h"
#include "common/TarvexPackage.h"
#include "common/XmlDocument.h"
#include "console/championship/model/Round.h"
#include "console/importexport/ExportWizardPages.h"
#include "console/importexport/ImportDialogs.h"
#include "console/importexport/ImportExportArea.h"
#include "console/importexport/ImportExportLaunch.h"
#include "console/importexport/model/ExportColumns.h"
#include "console/importexport/model/ImportCompetitor.h"
#include "console/launch/Launcher.h"
#include "console/launch/LauncherServices.h"
#include "console/merges/model/MergeInfo.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/PrintFileProposal.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "datamodel/Merge.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace exportrace_test {

using namespace simrace;

// What python3 prints for `file` with `script`, which reads the file named by sys.argv[1].
std::string Python(const std::filesystem::path& file, const std::string& script) {
    // The script lies beside the file it reads, under the file's full name plus ".py". A second
    // script for the same file overwrites the first, so calls for one file must follow one
    // another.
    const std::filesystem::path scriptFile = file.parent_path() / (file.filename().string() + ".py");
    // The unnamed stream is closed at the end of this statement, so the script is complete on disk
    // before Python starts.
    std::ofstream(scriptFile) << script;
    // The quotes hold names with blanks, such as "Simulated Meeting - Final.csv", together as one
    // argument. Error output is joined to the normal output so that a traceback appears in the
    // failure message.
    const std::string command = "python3 '" + scriptFile.string() + "' '" + file.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    if (pipe != nullptr) {
        // pclose waits for Python to end. A script that stops with an error, for instance because
        // a strict parser refuses the file, fails the test here even if its partial output would
        // have matched.
        EXPECT_EQ(::pclose(pipe), 0) << out;
    }
    return out;
}

// Every row as the number of its fields and its fields joined by '|'.
constexpr const char* kCsvRows =
    "import csv, sys\n"
    "delimiter = sys.argv[1].endswith('.txt') and '\\t' or ','\n"
    "for row in csv.reader(open(sys.argv[1], newline='', encoding='cp1252'), delimiter=delimiter):\n"
    "    print(len(row), '|'.join(row))\n";

// Reads the bytes unchanged, so that line ends, a byte-order mark and code page letters can be
// checked. A file that doesn't exist gives an empty string.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every test starts with a finished race on a real server and a console connected to it. Dialogs
// that would wait for a person are replaced by scripted ones, whose questions and answers the
// tests read and set.
class ExportRaceTest : public consoletest::ConsoleRaceTest<SimulatedRaceTest> {
protected:
    RaceSettings RaceToRun() const override {
        // Tests take the number of competitors from m_race and don't repeat the 6, so the size can
        // be changed here. A race with another number of laps or another seed must still give
        // every competitor a result row.
        RaceSettings settings;
        settings.competitors = 6;
        settings.laps = 3;
        settings.baseLap = 10 * kSecond;
        settings.seed = 11;
        return settings;
    }
    void SetUp() override {
        ConsoleRaceTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(PlayRace());
    }
    void SetUpConsole() override {
        // Both kinds of wizard read the folder they propose from the profile. Setting it to the
        // temporary folder keeps the files a test writes with the proposed name inside that
        // folder.
        m_profile->WriteProfileString("Export", "LastPath", m_files.Path().string());
        m_profile->WriteProfileString("ExportPoints", "LastPath", m_files.Path().string());
        m_look.Initialize();
        m_services.prompter = &m_prompter;
        m_services.chooser = &m_chooser;
        // Nothing is really opened. The path is noted, and a test can check which file was to be
        // opened or that none was.
        m_services.openFile = [this](const std::string& path) { m_opened.push_back(path); };
        consoletest::RegisterAreaDialogs(&RegisterImportExportArea, m_factory);
    }
    void CloseWindows() override {
        // The timer goes first, since its handler works on wizards that the launcher shows.
        m_timer.reset();
        m_launcher.reset();
    }

    void PlayRace() { ASSERT_NO_FATAL_FAILURE(RaceWholeScript(kRunTypeRace)); }

    // Pumps the server's messages and the window's events until `done`.
    void Wait(const std::function<bool()>& done, const std::string& what) {
        // The window's events are handled inside the condition, so both kinds of messages run on
        // this thread in turn. `done` is asked after each round of events and should look objects
        // up anew, because a message may have changed them meanwhile.
        PumpUntil(
            [&] {
                QCoreApplication::processEvents();
                return done();
            },
            what);
    }
    // Gives the run's competitor `id` the last name `name` and waits until it comes back.
    void RenameCompetitor(DWORD id, const std::string& name) {
        // The change is made on a modify object and sent by Synchronize. The client's own
        // competitor gets the new name only when the server sends it back, and an export started
        // earlier would still write the old one.
        Results().CompetitorGetModify(m_runId, id)->SetLastName(name);
        Results().Synchronize();
        Wait([&] { return Results().CompetitorFind(m_runId, id)->GetLastName() == name; },
             "the competitor was not renamed to " + name);
    }
    // `list` shows the view of the run, with its rows.
    void ConnectList(CRMListCtrl& list, const std::string& view) {
        list.SetRMComm(&Results());
        // The run's id goes to the view as its parameter. The rows arrive from the server later,
        // so the list counts as ready only when it has one for each competitor.
        list.Connect(view, 0, CParameters("UniqueID", m_runId), 0);
        Wait([&] { return list.GetItemCount() == static_cast<int>(m_race.competitors.size()); },
             view + " did not show the run's competitors");
    }
    void Open(CWizardDialog& wizard) {
        // The timer step is called by hand after the window is exposed, so the page is up to date
        // without waiting for the wizard's own timer.
        wizard.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
        wizard.OnTimer();
    }
    void Next(CWizardDialog& wizard) {
        // When the page refuses, the wizard stays on it. Tests therefore ask for the current page
        // again after each step and check its type by the cast.
        wizard.OnNextButton();
        wizard.OnTimer();
        QCoreApplication::processEvents();
    }
    // Besides saving the picture, each shot checks that no text of the page is cut off.
    void Shot(CWizardDialog& wizard, const std::string& name) {
        wizard.OnTimer();
        QApplication::processEvents();
        consoletest::SaveShot(wizard, name);
        consoletest::ExpectNothingClipped(wizard);
    }
    std::string Title(CWizardDialog& wizard) { return wizard.GetTitleControl()->text().toStdString(); }

    DWORD NewRun(const std::string& name, BYTE type) {
        // The object from RunGetNew is only the request. The id comes from the run the server
        // sends back, which is found by its name, so the name must not be in use yet.
        CModifyRun* run = Results().RunGetNew();
        run->SetName(name);
        run->SetEventID(m_eventId);
        run->SetRunType(type);
        Results().Synchronize();
        PumpUntil([&] { return FindRun(name) != nullptr; }, name + " did not come back");
        return FindRun(name)->GetID();
    }
    CMerge* FindMerge(const std::string& name) {
        // The walk uses the client's own position. The result is null until the merge has come
        // back from the server, which is why StoreMerge can call this in its wait condition.
        for (CMerge* merge = Results().MergeGetHead(); merge != nullptr; merge = Results().MergeGetNext())
            if (merge->GetName() == name)
                return merge;
        return nullptr;
    }
    // A merge of `sources`, stored and calculated.
    DWORD StoreMerge(const std::string& name, int sortType, const std::vector<DWORD>& sources) {
        // CMergeInfo builds the merge as the console does and sends it off. Each source must be a
        // run the client already knows, which is why callers use the id that NewRun returns.
        CMergeInfo info;
        info.Initialize(&Results());
        info.SetEventID(QRV_NO_ID, m_eventId);
        info.SetName(name);
        info.SetSortType(sortType);
        for (DWORD source : sources)
            EXPECT_NE(info.AddMergeItem(source), nullptr);
        info.CreateMerge(true);
        Wait(
            [&] {
                // The name alone appears too early: the merge also needs its flag 0x04 and at
                // least one row before an export can read anything from it.
                CMerge* merge = FindMerge(name);
                return merge != nullptr && (merge->GetFlags() & 0x04) != 0 && merge->GetMergeRowCount() > 0;
            },
            name + " was not computed");
        // The merge is looked up again, since the wait may have ended without it. QRV_NO_ID then
        // tells the caller.
        return FindMerge(name) != nullptr ? FindMerge(name)->GetID() : QRV_NO_ID;
    }

    TempFolder m_files;
    CQRVInterface m_look;
    consoletest::ScriptedPrompter m_prompter;
    consoletest::ScriptedFileChooser m_chooser;
    CExportWizardServices m_services;
    std::vector<std::string> m_opened;
    CDialogFactory m_factory;
    // The launcher keeps pointers to the factory and the prompter. Members are destroyed in
    // reverse order, so it has to stand after both.
    std::unique_ptr<CLauncher> m_launcher;
    std::unique_ptr<QTimer> m_timer;
};

TEST_F(ExportRaceTest, TheRunsCompetitorsAreWrittenAsTheImportReadsThem) {
    // A name holding a quote and a comma.
    const CBaseCompetitor* first = Results().CompetitorGetHead(m_runId);
    ASSERT_NE(first, nullptr);
    // Only the ids are kept. GetNext continues a walk whose position lies in the client, so all
    // four competitors are collected before the first rename lets new messages in.
    const DWORD quotedId = first->GetID();
    // And names that a spreadsheet would run as a formula, or that would break a row.
    const CBaseCompetitor* second = Results().CompetitorGetNext(m_runId);
    ASSERT_NE(second, nullptr);
    const DWORD formulaId = second->GetID();
    const CBaseCompetitor* third = Results().CompetitorGetNext(m_runId);
    ASSERT_NE(third, nullptr);
    const DWORD brokenId = third->GetID();
    // And one in quotes of its own, which a spreadsheet's import may take off.
    const CBaseCompetitor* fourth = Results().CompetitorGetNext(m_runId);
    ASSERT_NE(fourth, nullptr);
    const DWORD ownQuotesId = fourth->GetID();
    // Each name tests one rule of the writer, and the file must show: the first with its quote
    // doubled, the second with an apostrophe in front, the third with the line break and the tab
    // each turned into one blank, and the fourth with an apostrophe before its leading blank.
    RenameCompetitor(quotedId, "O\"Neil, Jr");
    RenameCompetitor(formulaId, "=1+1");
    RenameCompetitor(brokenId, "Two\r\nLines\tTab");
    RenameCompetitor(ownQuotesId, " \"=HYPERLINK(\"\"http://x\"\")\"");

    CRMListCtrl list;
    ASSERT_NO_FATAL_FAILURE(ConnectList(list, "lgView_Competitors"));
    // One selected row has two uses: the page must still preset all competitors, and the export at
    // the end of the test writes just this row.
    list.selectionModel()->select(list.model()->index(0, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);

    const std::filesystem::path file = m_files.Path() / "competitors.csv";
    m_chooser.paths = {m_files.Path() / "competitors"};
    {
        CExportCompetitorDialog wizard(&Results(), &m_look, m_services, &list);
        wizard.GetJob().SetOwnerID(m_runId);
        ASSERT_NO_FATAL_FAILURE(Open(wizard));
        // The cast checks that the expected page is showing and gives access to its controls. It
        // yields null for another page.
        auto* general = dynamic_cast<CExportCompetitorGeneralPage*>(wizard.GetCurrentPage());
        ASSERT_NE(general, nullptr);
        // Without a file name the step only tells the operator so and the page stays, which is why
        // `general` can still be used below.
        Next(wizard);
        EXPECT_EQ(m_prompter.told.size(), 1u) << "no file chosen yet";
        general->OnBrowseButton();
        EXPECT_EQ(general->PathEdit()->text().toStdString(), (m_files.Path() / "competitors.txt").string())
            << "a name without a type becomes a text file";
        // A CSV name kept under the text filter: the page shows the name the file is written under.
        m_chooser.paths = {m_files.Path() / "competitors.csv"};
        // In this wizard filter 1 is the text filter. The result export numbers its filters
        // differently; there 1 is CSV.
        m_chooser.filters = {1};
        general->OnBrowseButton();
        EXPECT_EQ(general->PathEdit()->text().toStdString(),
                  (m_files.Path() / "competitors.csv.txt").string());
        Shot(wizard, "export-competitors-1-typed-csv.png");
        // A typed name is taken as it is. It keeps its ".csv", and with it the comma as separator,
        // although the text filter was chosen last.
        general->PathEdit()->setText(QString::fromStdString(file.string()));
        Shot(wizard, "export-competitors-1-file.png");
        Next(wizard);

        auto* create = dynamic_cast<CExportCompetitorCreatePage*>(wizard.GetCurrentPage());
        ASSERT_NE(create, nullptr);
        EXPECT_TRUE(create->AllButton()->isChecked()) << "one selected row presets all competitors";
        EXPECT_TRUE(create->SelectedButton()->isEnabled());
        EXPECT_FALSE(create->DatabaseButton()->isVisible()) << "a run's list offers no database";
        Shot(wizard, "export-competitors-2-which.png");
        Next(wizard);

        auto* finish = dynamic_cast<CExportCompetitorFinishPage*>(wizard.GetCurrentPage());
        ASSERT_NE(finish, nullptr);
        // The box decides what the last Next does: it hands the file to openFile, which notes it
        // in m_opened.
        finish->OpenBox()->setChecked(true);
        Shot(wizard, "export-competitors-3-done.png");
        Next(wizard);
        EXPECT_EQ(m_opened, std::vector<std::string>{file.string()});
    }

    const std::string rows = Python(file, kCsvRows);
    std::istringstream lines(rows);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line,
              "16 No|Class|FirstName|LastName|CarRegistration|DriverRegistration|Transponder1|"
              "Transponder2|Additional1|Additional2|Additional3|Additional4|Additional5|"
              "Additional6|Additional7|Additional8");
    int dataLines = 0;
    while (std::getline(lines, line)) {
        ++dataLines;
        // The header has 16 names and no separator at its end. Each data row ends with one, which
        // the csv module reads as an empty 17th field; its joined form therefore ends in '|'.
        EXPECT_EQ(line.substr(0, 3), "17 ") << "every field ends with a separator: " << line;
        EXPECT_EQ(line.back(), '|') << line;
    }
    EXPECT_EQ(dataLines, static_cast<int>(m_race.competitors.size()));
    // The csv module has already undone the doubled quote here, so the name appears as the
    // operator typed it.
    EXPECT_NE(rows.find("|O\"Neil, Jr|"), std::string::npos) << rows;
    EXPECT_NE(rows.find("|'=1+1|"), std::string::npos) << "a formula is written as text: " << rows;
    EXPECT_NE(rows.find("|Two Lines Tab|"), std::string::npos) << rows;
    EXPECT_NE(rows.find("|' \"=HYPERLINK(\"\"http://x\"\")\"|"), std::string::npos) << rows;
    EXPECT_NE(FileText(file).find("\r\n"), std::string::npos);

    // The import reads the file back: the header binds the columns, the comma stays in its name.
    CImportCompetitor import;
    ASSERT_EQ(import.ImportFromFile(file.string()), 1);
    // One header line is skipped, so the competitors start at row 1 and the row count is one
    // higher than the number of data lines.
    EXPECT_EQ(import.GetHeaderLine(), 1);
    ASSERT_EQ(import.GetRowCount(), dataLines + 1);
    bool found = false;
    // The column comes from the binding the header produced and not from a fixed number, so the
    // checks below also prove that the header was understood.
    const int lastName = import.GetImportColumn("LastName");
    for (int row = 1; row < import.GetRowCount(); ++row)
        found = found || import.GetRow(row)->GetCell(lastName) == "O\"Neil, Jr";
    EXPECT_TRUE(found) << "the import reads the doubled quote as one, the comma stays inside the field";
    bool formula = false;
    for (int row = 1; row < import.GetRowCount(); ++row)
        formula = formula || import.GetRow(row)->GetCell(lastName) == "=1+1";
    EXPECT_TRUE(formula) << "the import takes the text mark off again";
    bool ownQuotes = false;
    // The expected name starts with its quote: the apostrophe is gone and so is the blank that
    // stood before the quote.
    for (int row = 1; row < import.GetRowCount(); ++row)
        ownQuotes = ownQuotes || import.GetRow(row)->GetCell(lastName) == "\"=HYPERLINK(\"\"http://x\"\")\"";
    EXPECT_TRUE(ownQuotes) << "the name keeps its own quotes";

    // Driver identification: 26 columns, tab-separated for a ".txt" name; the selected row only.
    CModifyRun* defaults = Results().RunGetModify(Results().GetDefaultRun());
    // The setting belongs to the default run. The job reads it from the client, so the export must
    // wait until the change has come back.
    defaults->SetParameterValue("DriverID", 1);
    Results().Synchronize();
    Wait([&] { return Results().GetDefaultRun()->GetParameterValue("DriverID") == 1; },
         "the default run did not take driver identification");
    // The source reads the selection from the list. It is declared before the job that points to
    // it, so it outlives the job.
    CListRowSource source(&list);
    CExportCompetitor job;
    job.Initialize(&Results()).SetSource(&source);
    job.SetOwnerID(m_runId);
    const std::filesystem::path text = m_files.Path() / "drivers.txt";
    job.SetFileName(text.string());
    // With false as its first argument the job writes only the selected rows. Two lines come out:
    // a header of 26 names, and one row of 27 fields because of its closing separator.
    ASSERT_TRUE(job.DoExport(false, false));
    const std::string drivers = Python(text, kCsvRows);
    EXPECT_EQ(drivers.substr(0, 3), "26 ");
    EXPECT_EQ(std::count(drivers.begin(), drivers.end(), '\n'), 2) << drivers;
    EXPECT_NE(drivers.find("\n27 "), std::string::npos) << drivers;

    // The folder "missing" was never made, so the file can't be opened for writing.
    job.SetFileName((m_files.Path() / "missing" / "x.csv").string());
    EXPECT_FALSE(job.DoExport(true, false)) << "a file that cannot be written is a failure";
}

// Before any export the file step proposes the documents folder (else home), never the program's.
TEST_F(ExportRaceTest, TheFirstExportIsProposedInTheDocumentsFolder) {
    CRMListCtrl list;
    list.AddColumnIndex("lgHeader_Name", true);
    ASSERT_NO_FATAL_FAILURE(ConnectList(list, "lgView_Results"));
    // Clears the folder that SetUpConsole has set, as if nothing had been exported yet. The type
    // stays set, and gives the proposed name its ".csv".
    m_profile->WriteProfileString("Export", "LastPath", "");
    m_profile->WriteProfileString("Export", "LastType", ".csv");
    CExportDialog wizard(&Results(), &m_look, m_services);
    wizard.GetJob().SetList(&list);
    wizard.GetJob().SetID(m_runId);
    ASSERT_NO_FATAL_FAILURE(Open(wizard));
    auto* general = dynamic_cast<CExportGeneralPage*>(wizard.GetCurrentPage());
    ASSERT_NE(general, nullptr);
    // The name is made of the event's name, "Simulated Meeting", and the run's, "Final".
    EXPECT_EQ(
        general->PathEdit()->text(),
        QDir(CPrintFileProposal::GetFolder()).filePath(QStringLiteral("Simulated Meeting - Final.csv")));
    // Checked as well as the equality above, so that the program's folder stays out even if the
    // folder chosen for printing should change.
    EXPECT_FALSE(general->PathEdit()->text().startsWith(
        QString::fromStdString(CProgramContext::GetProgramFolder().string())));
}

// The file step's type is the filter the operator leaves selected in the save dialog, whatever
// the previous export wrote; the dialog opens with the filter of the name the step shows.
TEST_F(ExportRaceTest, TheFileTypeFollowsTheChosenFilterNotThePreviousExport) {
    CRMListCtrl list;
    list.AddColumnIndex("lgHeader_Pos", false);
    list.AddColumnIndex("lgHeader_Name", true);
    ASSERT_NO_FATAL_FAILURE(ConnectList(list, "lgView_Results"));
    m_profile->WriteProfileString("Export", "LastType", ".txt");
    // The name has no type, so the ending the page shows can come only from the filter.
    const std::filesystem::path typed = m_files.Path() / "mine";
    CExportDialog wizard(&Results(), &m_look, m_services);
    wizard.GetJob().SetList(&list);
    wizard.GetJob().SetID(m_runId);
    ASSERT_NO_FATAL_FAILURE(Open(wizard));
    auto* general = dynamic_cast<CExportGeneralPage*>(wizard.GetCurrentPage());
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->PathEdit()->text().toStdString(),
              (m_files.Path() / "Simulated Meeting - Final.txt").string());
    // Filter 1 is CSV, 2 text and 3 HTML. Each `opened` is the type that was showing before the
    // step: the page starts with ".txt", so the first dialog opens with 2; it then shows
    // "mine.csv", so the second opens with 1.
    const struct {
        const char* name;
        int filter;
        const char* shown;
        int opened;  // the filter the dialog opened with
    } steps[] = {
        {"CSV chosen after a text export", 1, "mine.csv", 2},
        {"HTML chosen after the CSV name", 3, "mine.html", 1},
        {"text chosen after the HTML name", 2, "mine.txt", 3},
        {"HTML chosen again", 3, "mine.html", 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The chooser gives the same bare name in every step, and only the filter changes.
        m_chooser.paths = {typed};
        m_chooser.filters = {step.filter};
        general->OnBrowseButton();
        ASSERT_FALSE(m_chooser.asked.empty());
        EXPECT_EQ(m_chooser.asked.back().filterIndex, step.opened);
        EXPECT_EQ(std::filesystem::path(m_chooser.asked.back().fileName).extension(), "")
            << "the dialog starts without the type";
        EXPECT_EQ(general->PathEdit()->text().toStdString(), (m_files.Path() / step.shown).string());
    }
    Shot(wizard, "export-results-file-type.png");
    // Only this step writes a file. The types chosen in between leave nothing on disk, and the
    // profile remembers the last one, since that was the type written.
    Next(wizard);
    EXPECT_TRUE(m_prompter.told.empty()) << m_prompter.told.front();
    EXPECT_EQ(FileText(m_files.Path() / "mine.html").rfind("<", 0), 0u) << "an HTML page";
    EXPECT_FALSE(std::filesystem::exists(m_files.Path() / "mine.txt"));
    EXPECT_EQ(m_profile->GetProfileString("Export", "LastType", ""), ".html");
}

TEST_F(ExportRaceTest, ResultsAreWrittenWithTheStandardColumnsAndTheListGetsItsOwnBack) {
    // A name beyond ASCII reaches the file as the competitor export writes it: in the code page.
    const std::string accented = "Zo\xEB \xC5ngstr\xF6m";
    // The server gives out the competitors' ids, so the simulated competitor is found by the
    // transponder it drove with.
    const DWORD renamed = Results().CompetitorFindOnTx(m_runId, m_race.competitors[0].transponder);
    ASSERT_NE(renamed, QRV_NO_ID);
    RenameCompetitor(renamed, accented);
    CRMListCtrl list;
    list.AddColumnIndex("lgHeader_Pos", false);
    list.AddColumnIndex("lgHeader_Name", true);
    ASSERT_NO_FATAL_FAILURE(ConnectList(list, "lgView_Results"));
    std::vector<std::string> own;
    // Kept for comparison. The export puts its standard columns into this same list for a while
    // and must restore exactly these two in this order.
    list.GetSelectedColumnNames(own, false);
    ASSERT_EQ(own, (std::vector<std::string>{"lgHeader_Pos", "lgHeader_Name"}));

    // The standard sets: a race run, and a qualifying merge of three runs.
    const DWORD second = NewRun("Heat 2", kRunTypeQualifying);
    const DWORD third = NewRun("Heat 3", kRunTypeQualifying);
    // Two of the three sources have no results, but each source still gets its own columns.
    const DWORD merge = StoreMerge("Best of three", CMergeInfo::kSortPractice, {m_runId, second, third});
    struct Case {
        DWORD id;
        bool options;
        size_t keys;
        int perSource;
    };
    // The options add three columns to the run's 14 and two to the merge's. The six columns of run
    // names are two for each of the three sources, a best and a second one; a single run has none.
    for (const Case& c : {Case{m_runId, false, 14, 0}, Case{m_runId, true, 17, 0}, Case{merge, false, 14, 6},
                          Case{merge, true, 16, 6}}) {
        const std::vector<CExportColumn> set =
            ExportColumns::StandardSet(Results(), c.id, c.options, c.options);
        EXPECT_EQ(set.size(), c.keys) << std::hex << c.id << " " << c.options;
        EXPECT_EQ(std::count_if(set.begin(), set.end(),
                                [](const CExportColumn& k) { return k.key.find("lgHeader_RunName") == 0; }),
                  c.perSource);
        EXPECT_EQ(std::count_if(set.begin(), set.end(), [](const CExportColumn& k) { return k.rebuild; }),
                  c.options ? 2 : 1);
    }
    // The order counts too: the columns of one source stand together, best before second, before
    // the next source begins.
    EXPECT_EQ(ExportColumns::StandardSet(Results(), merge, false, false)[4].key, "lgHeader_InSession");
    EXPECT_EQ(ExportColumns::StandardSet(Results(), merge, false, false)[5].key, "lgHeader_RunNameBest1");
    EXPECT_EQ(ExportColumns::StandardSet(Results(), merge, false, false)[6].key, "lgHeader_RunName2nd1");

    const std::filesystem::path csv = m_files.Path() / "Simulated Meeting - Final.csv";
    m_profile->WriteProfileString("Export", "LastType", ".csv");
    {
        CExportDialog wizard(&Results(), &m_look, m_services);
        wizard.GetJob().SetList(&list);
        wizard.GetJob().SetID(m_runId);
        ASSERT_NO_FATAL_FAILURE(Open(wizard));
        auto* general = dynamic_cast<CExportGeneralPage*>(wizard.GetCurrentPage());
        ASSERT_NE(general, nullptr);
        EXPECT_EQ(general->PathEdit()->text().toStdString(), csv.string());
        EXPECT_TRUE(general->StandardButton()->isChecked());
        EXPECT_EQ(general->StandardButton()->text().toStdString(), "Race Columns");
        Shot(wizard, "export-results-1-file.png");
        Next(wizard);
        EXPECT_TRUE(m_prompter.told.empty()) << m_prompter.told.front();
        auto* finish = dynamic_cast<CExportFinishPage*>(wizard.GetCurrentPage());
        ASSERT_NE(finish, nullptr);
        EXPECT_TRUE(finish->OpenBox()->isChecked());
        Shot(wizard, "export-results-2-done.png");
        // Unticking must have two effects: this export opens no file, and the choice is stored for
        // the next one.
        finish->OpenBox()->setChecked(false);
        Next(wizard);
        EXPECT_TRUE(m_opened.empty());
    }
    // The default passed here is 1, so a 0 can only come from a value the wizard has stored.
    EXPECT_EQ(m_profile->GetProfileInt("Export", "OpenFile", 1), 0);
    std::vector<std::string> after;
    list.GetSelectedColumnNames(after, false);
    EXPECT_EQ(after, own) << "the operator's columns come back";

    const std::string rows = Python(csv, kCsvRows);
    // The header has as many fields as the race run's set with both options counted above.
    EXPECT_EQ(rows.substr(0, 3), "17 ") << rows;
    // The bytes are compared directly. In UTF-8 each accented letter would take two bytes, and the
    // search would fail.
    EXPECT_NE(FileText(csv).find(accented), std::string::npos) << "one byte a letter, no conversion";
    EXPECT_EQ(FileText(csv).rfind("\xEF\xBB\xBF", 0), std::string::npos) << "no byte-order mark";
    // ascii() prints the letters as escapes, so the check doesn't depend on the encoding of
    // Python's own output. The closing quote in the search proves that nothing follows the name.
    EXPECT_NE(Python(csv,
                     "import csv, sys\n"
                     "print(ascii([f for r in csv.reader(open(sys.argv[1], newline='', encoding='cp1252')) "
                     "for f in r]))\n")
                  .find("Zo\\xeb \\xc5ngstr\\xf6m'"),
              std::string::npos);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), static_cast<long>(m_race.competitors.size()) + 1)
        << rows;

    // A failed write leaves the list as the operator had it; an HTML page has a row per result.
    CExportResult job;
    // One job is used for several exports in a row, changing only the file name or the run. A
    // failed export must not hinder the next.
    job.Initialize(&Results()).SetList(&list);
    job.SetID(m_runId);
    job.SetFileName((m_files.Path() / "missing" / "r.csv").string());
    EXPECT_FALSE(job.DoExport());
    // Emptied first, so that names left from the earlier check can't pass for the list's present
    // columns.
    after.clear();
    list.GetSelectedColumnNames(after, false);
    EXPECT_EQ(after, own);
    // The short type in capitals must select an HTML page just as ".html" does.
    const std::filesystem::path html = m_files.Path() / "results.HTM";
    job.SetFileName(html.string());
    ASSERT_TRUE(job.DoExport());
    // The script gathers the numbers of the table rows that hold at least one cell. It counts rows
    // and not cells, so the number of columns makes no difference.
    const std::string table = Python(html,
                                     "import sys, html.parser\n"
                                     "class P(html.parser.HTMLParser):\n"
                                     "    rows = set()\n"
                                     "    tr = 0\n"
                                     "    def handle_starttag(s, tag, a):\n"
                                     "        if tag == 'tr': P.tr += 1\n"
                                     "        if tag == 'td': P.rows.add(P.tr)\n"
                                     "P().feed(open(sys.argv[1], encoding='utf-8').read())\n"
                                     "print(len(P.rows))\n");
    EXPECT_EQ(std::stoi(table), static_cast<int>(m_race.competitors.size()) + 1)
        << "the captions' row and a row per result: " << table;

    // An id that no run has. The export must fail before it creates the file, or an empty
    // "gone.csv" would stay behind.
    job.SetID(0x40FFFFFE);
    job.SetFileName((m_files.Path() / "gone.csv").string());
    EXPECT_FALSE(job.DoExport()) << "a run that is gone writes nothing";
    EXPECT_FALSE(std::filesystem::exists(m_files.Path() / "gone.csv"));
}

// The proposed name is the same on every export of a run: an earlier file is replaced only on the
// operator's word, asked once, as the save dialog asks it when the operator browses to it.
TEST_F(ExportRaceTest, AnEarlierExportIsReplacedOnlyWhenTheOperatorSaysSo) {
    CRMListCtrl list;
    list.AddColumnIndex("lgHeader_Name", true);
    ASSERT_NO_FATAL_FAILURE(ConnectList(list, "lgView_Results"));
    m_profile->WriteProfileString("Export", "LastType", ".csv");
    const std::filesystem::path earlier = m_files.Path() / "Simulated Meeting - Final.csv";
    // The known content shows afterwards whether the file was left alone or replaced.
    std::ofstream(earlier) << "earlier export";
    {
        CExportDialog wizard(&Results(), &m_look, m_services);
        wizard.GetJob().SetList(&list);
        wizard.GetJob().SetID(m_runId);
        ASSERT_NO_FATAL_FAILURE(Open(wizard));
        // The prompter answers the coming question with this value. Without a scripted answer the
        // test would not decide what happens to the file.
        m_prompter.yes = {false};
        Next(wizard);
        ASSERT_EQ(m_prompter.asked.size(), 1u);
        EXPECT_EQ(m_prompter.asked[0],
                  "Export|Simulated Meeting - Final.csv already exists.\nDo you want to replace it?");
        EXPECT_TRUE(m_prompter.warnings[0]);
        EXPECT_EQ(FileText(earlier), "earlier export");
        EXPECT_NE(dynamic_cast<CExportGeneralPage*>(wizard.GetCurrentPage()), nullptr) << "the page stays";
        m_prompter.yes = {true};
        // The refusal is not remembered: the same name is asked about again, and this time the
        // answer lets the export go on to the finish page.
        Next(wizard);
        EXPECT_EQ(m_prompter.asked.size(), 2u);
        EXPECT_NE(dynamic_cast<CExportFinishPage*>(wizard.GetCurrentPage()), nullptr);
        // "Name" is a column caption that the earlier content doesn't have, so finding it proves
        // that the file was written anew.
        EXPECT_NE(FileText(earlier).find("Name"), std::string::npos) << FileText(earlier);
    }
    // Browsed to, the file was asked about in the save dialog already.
    std::ofstream(earlier) << "earlier export";
    CExportDialog wizard(&Results(), &m_look, m_services);
    wizard.GetJob().SetList(&list);
    wizard.GetJob().SetID(m_runId);
    ASSERT_NO_FATAL_FAILURE(Open(wizard));
    auto* general = dynamic_cast<CExportGeneralPage*>(wizard.GetCurrentPage());
    ASSERT_NE(general, nullptr);
    m_chooser.paths = {earlier};
    m_chooser.filters = {1};
    general->OnBrowseButton();
    Next(wizard);
    // Still two questions in all: choosing the file in the save dialog has replaced the wizard's
    // own question.
    EXPECT_EQ(m_prompter.asked.size(), 2u);
    EXPECT_TRUE(m_prompter.told.empty()) << m_prompter.told.front();
    EXPECT_NE(FileText(earlier).find("Name"), std::string::npos) << FileText(earlier);

    // The points export proposes one name a run too.
    const std::filesystem::path round = m_files.Path() / "Simulated Meeting - Final.xml";
    std::ofstream(round) << "earlier round";
    CExportPointsDialog points(&Results(), &m_look, m_services, m_runId, false);
    ASSERT_NO_FATAL_FAILURE(Open(points));
    m_prompter.yes = {false};
    Next(points);
    ASSERT_EQ(m_prompter.asked.size(), 3u);
    // The prompter collects its questions over the whole test, so the third one is at index 2.
    EXPECT_EQ(m_prompter.asked[2],
              CProgramContext::Translate("lgTitle_ExportPoints") +
                  "|Simulated Meeting - Final.xml already exists.\nDo you want to replace it?");
    EXPECT_EQ(FileText(round), "earlier round");
    ASSERT_NE(dynamic_cast<CExportPointsGeneralPage*>(points.GetCurrentPage()), nullptr) << "the page stays";
    m_prompter.yes = {true};
    Next(points);
    // The round is built from data the server sends, so Next returns before the file is finished.
    // Reading it without this wait could still find the earlier content.
    Wait([&] { return points.GetJob().IsDone(); }, "the round was not built");
    EXPECT_NE(FileText(round).find("<round"), std::string::npos) << FileText(round);
}

// The round's results and competitors, one line each.
constexpr const char* kRoundLines =
    "import sys, xml.etree.ElementTree as E\n"
    "r = E.parse(sys.argv[1]).getroot()\n"
    "print(r.tag, r.get('name'), bool(r.get('date')))\n"
    "for e in r.findall('result'):\n"
    "    print('result', e.get('shortname'), e.get('name'), e.get('id'), e.get('type'))\n"
    "for c in r.findall('competitor'):\n"
    "    print('competitor', c.get('position'), ' '.join(x.get('id') + ':' + str(x.get('qualified')) "
    "for x in c.findall('resultrow')))\n";

TEST_F(ExportRaceTest, RunsAndMergesBecomeRoundsInAFileAndAsText) {
    const std::filesystem::path file = m_files.Path() / "Simulated Meeting - Final.xml";
    // The file declares code page 1252, which a strict reader holds a stored name to.
    const std::string accented = "J\xFCrgen M\xFC\xDFig";
    // The accented name goes to the first simulated competitor, and it is taken back before the
    // merge is read as text.
    const DWORD renamed = Results().CompetitorFindOnTx(m_runId, m_race.competitors[0].transponder);
    ASSERT_NE(renamed, QRV_NO_ID);
    RenameCompetitor(renamed, accented);
    {
        CExportPointsDialog wizard(&Results(), &m_look, m_services, m_runId, false);
        ASSERT_NO_FATAL_FAILURE(Open(wizard));
        auto* general = dynamic_cast<CExportPointsGeneralPage*>(wizard.GetCurrentPage());
        ASSERT_NE(general, nullptr);
        EXPECT_EQ(general->PathEdit()->text().toStdString(), file.string());
        Shot(wizard, "export-points-1-file.png");
        Next(wizard);
        Wait([&] { return wizard.GetJob().IsDone(); }, "the round was not built");
        Shot(wizard, "export-points-2-note.png");
        EXPECT_FALSE(wizard.GetJob().HasFailed());
    }
    // An attribute that is missing prints as "None", and an empty one as nothing. The comparisons
    // below rest on this difference.
    const std::string round = Python(file, kRoundLines);
    std::istringstream lines(round);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "round Simulated Meeting True");
    std::getline(lines, line);
    const std::string runId = std::to_string(m_runId);
    // The short name is empty, which leaves two blanks after "result".
    EXPECT_EQ(line, "result  Final " + runId + " race") << "the run has no short name";
    // Competitors stand in the order of their positions, 1 to 6, and each has a single cell, which
    // names the run and is qualified.
    for (size_t position = 1; position <= m_race.competitors.size(); ++position) {
        std::getline(lines, line);
        EXPECT_EQ(line, "competitor " + std::to_string(position) + " " + runId + ":1");
    }
    // The parser decodes the file by the encoding it declares, so the name comes out right only if
    // its bytes really are in that code page.
    const std::string names = Python(file,
                                     "import sys, xml.etree.ElementTree as E\n"
                                     "for c in E.parse(sys.argv[1]).getroot().iter('competitor'):\n"
                                     "    print(ascii(c.get('lastname')))\n");
    EXPECT_NE(names.find("'J\\xfcrgen M\\xfc\\xdfig'\n"), std::string::npos) << names;
    // The text handed to the championship below carries no declaration; its reader is checked there.
    RenameCompetitor(renamed, m_race.competitors[0].lastName);

    // A target that cannot be written fails (the page then offers Cancel) and nothing is done;
    // a run that is gone writes nothing either.
    for (const DWORD id : {m_runId, DWORD{0x40FFFFFE}}) {
        // A new job for each target, so the first failure can't pass for the second.
        CExportPoints job;
        job.Initialize(&Results()).SetID(id);
        const std::filesystem::path target =
            id == m_runId ? m_files.Path() / "missing" / "round.xml" : m_files.Path() / "gone.xml";
        job.SetFileName(target.string());
        // DoExport returns no result here. Failure is reported later through HasFailed, so the
        // test has to wait for it, as it waits for IsDone when an export succeeds.
        job.DoExport();
        Wait([&] { return job.HasFailed(); }, "the failed round was not told");
        EXPECT_FALSE(job.IsDone());
        EXPECT_FALSE(std::filesystem::exists(target));
    }

    // A merge of the race and a run without results, per source, through the launcher's text mode.
    const DWORD heat = NewRun("Heat 2", kRunTypeRace);
    const DWORD merge = StoreMerge("Points", CMergeInfo::kSortPoints, {m_runId, heat});
    // The factory already knows the import and export dialogs from SetUpConsole; the launcher uses
    // it to make the wizard.
    m_launcher = std::make_unique<CLauncher>(nullptr, &m_factory, &m_prompter);
    m_launcher->Initialize(SConsoleServices{.client = &Results(), .look = &m_look});
    // The wizard closes by itself once the round is built; the server's answers are pumped meanwhile.
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(10);
    // QPointer becomes null when the wizard is destroyed. With a plain pointer, a later wizard
    // created at the same address would be taken for one already handled.
    QPointer<QWidget> handled;
    // The launcher's call returns only after the modal wizard has closed, so while it is open the
    // test can act only from this timer. The handler refers to locals of the test, so the timer
    // must be stopped before they go.
    QObject::connect(m_timer.get(), &QTimer::timeout, [&] {
        auto* shown = dynamic_cast<CExportPointsDialog*>(QApplication::activeModalWidget());
        if (shown == nullptr || shown == handled)
            return;
        // Set before the wait, because the wait handles events and the timer fires again during
        // it. Without this the handler would start over for the same wizard.
        handled = shown;
        Wait([&] { return shown->GetJob().IsDone(); }, "the merge's round was not built");
        Shot(*shown, "export-points-text.png");
    });
    m_timer->start();
    // Asks the launcher for the merge's round, writes the text unchanged to a file and returns
    // Python's lines for it. It can be called again after each change to the merge, and every call
    // opens a new wizard.
    auto mergeRound = [&] {
        const std::string text = importexportlaunch::GetPointsXML(*m_launcher, merge);
        EXPECT_FALSE(text.empty());
        const std::filesystem::path merged = m_files.Path() / "merged.xml";
        std::ofstream(merged, std::ios::binary) << text;
        return Python(merged, kRoundLines);
    };
    const std::string perSource = mergeRound();
    {
        // The championship reads the text as a round of two results and the race's competitors.
        CXmlDocument document;
        // Asks for the text a second time and reads it with the championship's own classes. The
        // handler takes this wizard as a new one.
        ASSERT_TRUE(document.DocumentParse(importexportlaunch::GetPointsXML(*m_launcher, merge)));
        ASSERT_TRUE(document.ElementFind("round"));
        CRound read;
        read.Load(document);
        EXPECT_EQ(read.GetName(), "Simulated Meeting");
        EXPECT_EQ(read.ResultGetCount(), 2);
        ASSERT_EQ(read.CompetitorGetCount(), static_cast<int>(m_race.competitors.size()));
        // The competitor has one cell although the round has two results, because nobody drove in
        // "Heat 2".
        EXPECT_EQ(read.CompetitorGetAt(0)->ResultGetCount(), 1);
    }
    // The blank before the line end is an empty type: the attribute is there without a value,
    // unlike the "None" of the merge's own result below.
    EXPECT_NE(perSource.find("result R1 Final " + runId + " \n"), std::string::npos) << perSource;
    EXPECT_NE(perSource.find("result R2 Heat 2 " + std::to_string(heat) + " \n"), std::string::npos)
        << perSource;
    EXPECT_NE(perSource.find("competitor 1 " + runId + ":1\n"), std::string::npos)
        << "a cell of the race only, qualified: " << perSource;

    // A source deleted since names itself "deleted".
    CModifyRun* gone = Results().RunGetModify(FindRun("Heat 2"));
    // The flag is added to the others, so the run keeps them. It can still be found by its id
    // afterwards, and the merge still lists it as a source.
    gone->SetFlags(static_cast<WORD>(gone->GetFlags() | kRunFlagDeleted));
    Results().Synchronize();
    Wait([&] { return Results().RunFind(heat)->IsDeleted(); }, "the run was not deleted");
    const std::string deleted = mergeRound();
    // The source keeps its place R2 and its id; only its name changes.
    EXPECT_NE(deleted.find("result R2 deleted " + std::to_string(heat) + " \n"), std::string::npos)
        << deleted;

    // Counting the best cell's points, the merge is one result and each competitor one row of it.
    CModifyMerge* best = Results().MergeGetModify(FindMerge("Points"));
    // Changes how the round is built, not its sources. The client must have the setting back from
    // the server before the next round is asked for.
    best->GetSettings().Add("UseBestCellPoints", 1);
    Results().Synchronize();
    Wait([&] { return FindMerge("Points")->GetSettings().GetValue("UseBestCellPoints") == 1; },
         "the merge did not take the best cell's points");
    const std::string bestCell = mergeRound();
    // No further wizard is shown after this, and the handler must not outlive the locals it refers
    // to.
    m_timer.reset();
    const std::string mergeId = std::to_string(merge);
    // The result is now the merge itself, with the merge's id and without a type, and no source is
    // listed.
    EXPECT_NE(bestCell.find("result M1 Points " + mergeId + " None\n"), std::string::npos) << bestCell;
    EXPECT_EQ(bestCell.find("result R"), std::string::npos) << bestCell;
    // Each competitor's cell names the merge and has no qualified attribute, where a source's cell
    // had "1".
    EXPECT_NE(bestCell.find(" " + mergeId + ":None\n"), std::string::npos) << bestCell;
}

}  // namespace exportrace_test
