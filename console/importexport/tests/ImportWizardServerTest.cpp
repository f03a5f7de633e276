// The competitor import wizard offscreen against a real timing server: a file with a header line
// imported into a group through every page it shows, its competitors back in the mirror and
// marked on the finish page; a file without one bound on the format page, whose bindings are
// saved as a template on the server and applied by the next wizard from there; a group's
// competitors taken as the source; an import into a group or run removed meanwhile refused with
// its reason; and the template name dialog refusing a name that could not become a file. The test thread is
// the console's user-interface thread while it pumps; every wait has a deadline.
//
// TARVEX_SHOTS=DIR saves every page filled from a real file, the preview of a UTF-8 file with
// letters the code page cannot hold, and the name dialog.
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/FileServices.h"
#include "client/RMComm.h"
#include "client/tests/RMServerTestSupport.h"
#include "common/Package.h"
#include "console/importexport/ImportDialogs.h"
#include "console/importexport/ImportExportArea.h"
#include "console/importexport/ImportExportLaunch.h"
#include "console/importexport/model/ImportWizardChoices.h"
#include "console/launch/Launcher.h"
#include "console/launch/LauncherServices.h"
#include "console/resultcontrols/RMTreeCtrl.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/ServerDataBuilder.h"
#include "controls/Profile.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "controls/StorableTexts.h"
#include "controls/tests/TimeCtrlTestSupport.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "datamodel/Track.h"

namespace importwizardserver_test {

using clienttest::ClientModule;

// Shared ground for the tests: a server with a connected client, and the services handed to a
// wizard, where a scripted prompter and file chooser stand in for modal boxes. A test scripts the
// answers, steps the wizard by calling its handlers, then pumps until the client's mirror shows
// what the server made of it.
class ImportWizardServerTest : public clienttest::RMServerTest {
protected:
    // The application object comes first because widgets are built later, and the profile is
    // registered before the client starts. The file services are made from Client(), so they have
    // to follow StartWithClient. When that fails, the assertion leaves SetUp early and files stays
    // null, which TearDown copes with.
    void SetUp() override {
        consoletest::TestApplication();
        profile = std::make_unique<CProfile>((m_consoleFolder.Path() / "Tarvex.ini").string());
        CProfile::SetProgramProfile(profile.get());
        ASSERT_NO_FATAL_FAILURE(StartWithClient());
        look.Initialize();
        files = std::make_unique<CRMCommFileServices>(Client());
        services.prompter = &prompter;
        services.chooser = &chooser;
        services.files = files.get();
    }
    // Undoes SetUp in reverse: the file services go while the client they were made from still
    // exists, and the program profile pointer is cleared while the profile object is still alive,
    // since the member is destroyed only after TearDown has returned.
    void TearDown() override {
        files.reset();
        RMServerTest::TearDown();
        CProfile::SetProgramProfile(nullptr);
    }

    // Builds the event through the data builder and returns its id. The date is in seconds since
    // 1970, at midnight UTC: 1781049600 is 10 June 2026. QRV_NO_ID as parent makes a meeting at
    // the top level, a meeting's id makes a group below it.
    DWORD AddEvent(const std::string& name, DWORD parent, DWORD date) {
        return consoletest::ServerDataBuilder(Client(), m_console)
            .AddEvent(name, parent, [date](CModifyEvent& event) { event.SetStartDate(date); });
    }
    // Returns once the competitor is back in the mirror, so a test can count or look it up
    // straight away. The wait looks for owner and registration, so the registration has to be new
    // in that group; one already there would end the wait at once. A transponder of 0 leaves the
    // competitor without one.
    void AddCompetitor(DWORD owner, const std::string& registration, const std::string& number,
                       const std::string& lastName, DWORD transponder = 0) {
        CModifyCompetitor* competitor = Client().CompetitorGetNew(owner);
        competitor->SetCarRegistration(registration);
        competitor->SetNumber(number);
        competitor->SetClass("Senior");
        competitor->SetLastName(lastName);
        if (transponder != 0)
            competitor->SetTransponder(0, transponder);
        Client().Synchronize();
        PumpUntil([&] { return Client().CompetitorFind(owner, registration) != nullptr; },
                  registration + " did not come back");
    }
    // A meeting of 2026 with the group Seniors, which holds one competitor already.
    void MakeMeeting() {
        meeting = AddEvent("Summer Meeting", QRV_NO_ID, 1781049600);  // 10 June 2026
        group = AddEvent("Seniors", meeting, 1781049600);
        AddCompetitor(group, "IMP-7", "7", "Early");
    }
    // Binary mode keeps line ends and code page bytes exactly as the test spells them. The stream
    // is a temporary that closes at the end of its statement, so the file is complete before its
    // path is handed out.
    std::string WriteFile(const std::string& name, const std::string& bytes) {
        std::filesystem::path path = m_consoleFolder.Path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Calls the handler directly instead of clicking, so it does not depend on the button being
    // enabled, and then lets queued events run so the new page is laid out before a test looks at
    // it.
    void Next(CWizardDialog& wizard) {
        wizard.OnNextButton();
        QCoreApplication::processEvents();
    }
    // Shows the wizard for the target and waits until it is on screen.
    void Open(CImportCompetitorDialog& wizard, DWORD target) {
        // The target is set before the window is shown, so the pages already know the group or run
        // when they first appear.
        wizard.GetJob().SetTarget(target);
        // Looks idle but is not: an explicit resize marks the window as sized, so show() keeps the
        // wizard's own size instead of adjusting it to the layout's size hint. The clipping checks
        // and saved pictures depend on that size.
        wizard.resize(wizard.size());
        wizard.show();
        // A fatal assertion in a helper only leaves the helper, so a test that wants to stop here
        // wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    }
    // Returns null when the wizard stands on a page of another type. The tests use this as the
    // check for which page was reached, so a page that was unexpectedly skipped or kept shows up
    // as a null pointer.
    template <typename Page>
    Page* Current(CWizardDialog& wizard) {
        return dynamic_cast<Page*>(wizard.GetCurrentPage());
    }
    void Shot(QWidget& window, const std::string& file) {
        QCoreApplication::processEvents();
        consoletest::SaveShot(window, file);
    }
    std::string Title(CWizardDialog& wizard) { return wizard.GetTitleControl()->text().toStdString(); }
    // Opens the wizard on a file whose header line names every column: the preview page.
    CImportCompetitorCreatePage* OpenOnFile(CImportCompetitorDialog& wizard, const std::string& path) {
        Open(wizard, group);
        Current<CImportCompetitorGeneralPage>(wizard)->FileButton()->setChecked(true);
        Next(wizard);
        // The answer has to be in place before the browse handler runs, because the handler asks
        // the chooser and takes its path within the same call.
        chooser.paths = {path};
        Current<CImportCompetitorFilePage>(wizard)->OnBrowseButton();
        Next(wizard);
        // Null when the wizard stopped earlier, for example on the format page because the first
        // line did not name the columns. Callers assert on the result before they use it.
        return Current<CImportCompetitorCreatePage>(wizard);
    }
    // The console in the shipped German, as a German desktop starts it.
    void SwitchToGerman() {
        // The program package is shared by the whole process, so the language outlives the test
        // that switched it. Tests calling this end with SwitchLanguage(9), which gives the
        // following tests their English texts back.
        CPackage* package = CPackage::GetProgramPackage();
        ASSERT_NE(package, nullptr);
        const std::filesystem::path languages =
            std::filesystem::path(package->GetProgramFolder()) / "Languages";
        // The language file is copied from beside the test binary into the package's program
        // folder and has to be there before LoadLanguages looks for it. Creating an existing
        // folder is no error, and overwriting lets a second test of the same process repeat the
        // copy.
        std::filesystem::create_directories(languages);
        std::filesystem::copy_file(
            std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "Languages" /
                "Deutsch.lang",
            languages / "Deutsch.lang", std::filesystem::copy_options::overwrite_existing);
        package->LoadLanguages();
        // Switching is asserted, not expected: with the texts still in English the German
        // comparisons that follow would all fail for the wrong reason.
        ASSERT_EQ(package->SwitchLanguage(7), 1);
    }
    // Reads a file below the server's home folder byte for byte. A file that does not exist gives
    // an empty string instead of a failure, which lets a pump loop poll this until the server has
    // written it; an existing but empty file looks the same.
    std::string ServerFile(const std::string& relative) {
        std::ifstream in(Home() / relative, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::unique_ptr<CProfile> profile;
    CQRVInterface look;
    consoletest::ScriptedPrompter prompter;
    consoletest::ScriptedFileChooser chooser;
    std::unique_ptr<CRMCommFileServices> files;
    // Holds plain pointers to the prompter, the chooser and the file services, and one set serves
    // the several wizards of a test. What the prompter and chooser recorded therefore adds up from
    // wizard to wizard unless a test clears it.
    CImportWizardServices services;
    DWORD meeting = QRV_NO_ID;
    // Filled by MakeMeeting and used by OpenOnFile as the import target. A test that assigns
    // another group here redirects the later imports to it.
    DWORD group = QRV_NO_ID;
};

TEST_F(ImportWizardServerTest, AFileWithAHeaderLineReachesTheGroupAndTheFinishPageMarksItsCompetitors) {
    ASSERT_NO_FATAL_FAILURE(MakeMeeting());
    // The literal is broken after \xDC because a hex escape swallows the hex digits behind it:
    // \xDC40 would be one escape too large for a char. Of the four competitors, IMP-7 is already
    // in the group and becomes a change, while the others are new to it.
    const std::string path =
        WriteFile("entries.csv",
                  "No;Class;FirstName;LastName;CarRegistration;Transponder1;Additional1\r\n"
                  "21;\xDC"
                  "40;\xD6mer;Lovel;IMP-21;4321;Team Red\r\n"
                  "7;Senior;Eve;Early;IMP-7;;Team Blue\r\n"
                  "3;Junior;Cy;Cole;IMP-3;;\r\n"
                  "12;Senior;Bo;Brand;IMP-12;5555;Team Red\r\n");
    CImportCompetitorDialog wizard(&Client(), &look, services);
    ASSERT_NO_FATAL_FAILURE(Open(wizard, group));

    auto* source = Current<CImportCompetitorGeneralPage>(wizard);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->DatabaseButton()->isChecked());
    EXPECT_EQ(Title(wizard), "Import Competitors");
    source->FileButton()->setChecked(true);
    Shot(wizard, "import-1-source.png");
    consoletest::ExpectNothingClipped(wizard);
    Next(wizard);

    auto* file = Current<CImportCompetitorFilePage>(wizard);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(wizard.GetBackButton()->isEnabled());
    // Going on without a file has to be refused with a message. This runs before the chooser is
    // given a path, so the same page is then used to go on properly.
    Next(wizard);
    EXPECT_EQ(prompter.told, (std::vector<std::string>{"Select a File|Choose a file first."}));
    EXPECT_EQ(wizard.GetCurrentPage(), file) << "no file: the wizard stays";
    chooser.paths = {path};
    file->OnBrowseButton();
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].filter, "Competitor Files (*.txt;*.csv)|*.txt;*.csv||");
    EXPECT_EQ(file->PathEdit()->text().toStdString(), path);
    Shot(wizard, "import-2-file.png");
    Next(wizard);

    // The header line named every column: the format page is passed over.
    auto* create = Current<CImportCompetitorCreatePage>(wizard);
    ASSERT_NE(create, nullptr);
    CImportCompetitor& job = wizard.GetJob();
    // The header line counts as a row of the job: one header and four competitors make five. Row
    // numbers below are therefore one higher than the position among the competitors.
    ASSERT_EQ(job.GetRowCount(), 5);
    CQRVListCtrl* list = create->PreviewList();
    EXPECT_EQ(list->model()->rowCount(), 5);
    for (int column = 0; column < list->model()->columnCount(); ++column)
        EXPECT_GE(list->columnWidth(column), std::max(80, list->header()->sectionSizeHint(column)))
            << "no caption is cut: " << column;
    // The preview has its own column order, not the file's. Additional1 is the seventh cell of the
    // line, index 6, yet it stands in column 8 of the list.
    EXPECT_EQ(list->model()->index(1, 2).data().toString().toStdString(), "Lovel");
    EXPECT_EQ(list->model()->index(1, 8).data().toString().toStdString(), "Team Red");
    // Sorting on the number keeps the header line first; Cole is left out by a click.
    create->OnColumnClickPreviewList(0);
    // The numbers are compared as numbers: 3, 7, 12, 21 gives Cole, Early, Brand, Lovel below the
    // header. Compared as text, 12 would come first and Brand would stand here.
    EXPECT_EQ(list->model()->index(1, 2).data().toString().toStdString(), "Cole");
    EXPECT_EQ(list->model()->index(0, 2).data().toString().toStdString(), "LastName");
    // Writes the import marks as one digit a row, header line included, in the order of the job's
    // rows. Sorting reorders the job along with the list, so position n of the string is row n on
    // screen.
    auto marks = [&] {
        std::string all;
        for (int row = 0; row < job.GetRowCount(); ++row)
            all += std::to_string(job.GetRow(row)->GetImport());
        return all;
    };
    create->OnDeselectButton();
    EXPECT_EQ(marks(), "00000");
    create->OnSelectButton();
    // Rows 2 and 3 are selected, so Deselect turns 11111 into 11001 and leaves the rest as they
    // were. The command numbers are the menu's: 10001 takes the mark away, 10000 sets it.
    list->selectionModel()->select(QItemSelection(list->model()->index(2, 0), list->model()->index(3, 0)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    create->OnMenuCommand(10001);
    EXPECT_EQ(marks(), "11001") << "the right-click menu's Deselect";
    create->OnMenuCommand(10000);
    EXPECT_EQ(marks(), "11111");
    list->selectionModel()->select(list->model()->index(1, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The click handler works on the selected row, so the selection is made first. Row 1 is Cole
    // after the sort; its mark flips from 1 to 0 and its text turns grey.
    create->OnClickPreviewList();
    EXPECT_EQ(job.GetRow(1)->GetImport(), 0);
    EXPECT_EQ(list->model()->index(1, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(0xC0, 0xC0, 0xC0));
    // The header line is marked like every row Select All reached, yet it is not imported: its
    // box shows empty, as the unmarked row's does.
    auto box = [&](int row) {
        // The picture is compared as a QImage because that compares pixels, whereas QPixmap offers
        // no comparison of content.
        return list->model()->index(row, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
    };
    ASSERT_EQ(job.GetRow(0)->GetImport(), 1);
    EXPECT_EQ(box(0), box(1)) << "the skipped header line shows an empty box";
    EXPECT_NE(box(0), box(2)) << "a marked row shows a ticked one";
    Shot(wizard, "import-5-preview.png");
    Next(wizard);

    auto* finish = Current<CImportCompetitorFinishPage>(wizard);
    ASSERT_NE(finish, nullptr);
    // Of five rows, the header line is skipped and Cole is unmarked, which leaves three to send:
    // IMP-21 and IMP-12 as new competitors and IMP-7 as a change to the one MakeMeeting created.
    EXPECT_EQ(job.GetSentAddCount(), 2);
    EXPECT_EQ(job.GetSentModifyCount(), 1);
    // Counted as the server confirms them; until then the page says what is still to come.
    if (job.GetWaitingCount() > 0) {
        // Answers may already have arrived while Next handled events, so this text is looked at
        // only if something is still outstanding. A fast server simply skips the check.
        EXPECT_TRUE(finish->CountsLabel()->text().endsWith(
            QString::fromStdString("\nWaiting for the server's answer for " +
                                   std::to_string(job.GetWaitingCount()) + " more competitors.")))
            << finish->CountsLabel()->text().toStdString();
    }
    // Sent and confirmed counts are kept apart: the sent ones are fixed when the page opens, while
    // added and modified grow with the answers. The totals can be compared once nothing is
    // waiting.
    PumpUntil([&] { return job.GetWaitingCount() == 0; }, "the server did not answer the rows");
    EXPECT_EQ(job.GetAddedCount(), 2);
    EXPECT_EQ(job.GetModifiedCount(), 1);
    EXPECT_EQ(finish->CountsLabel()->text().toStdString(), "2 competitors added, 1 competitors modified");
    // The rows go in the order the preview sorted them (Eve, Bo, Ada), and the finish page's list
    // is a view of the server's, which may be complete before the mirror is: every competitor
    // read below is waited for in the mirror.
    PumpUntil(
        [&] {
            const CBaseCompetitor* ada = Client().CompetitorFind(group, std::string("IMP-21"));
            const CBaseCompetitor* bo = Client().CompetitorFind(group, std::string("IMP-12"));
            // IMP-7 was in the mirror before the import, so finding it proves nothing. MakeMeeting
            // gave it no first name, so the wait also asks for Eve, which can only come from the
            // file.
            const CBaseCompetitor* eve = Client().CompetitorFind(group, std::string("IMP-7"));
            return ada != nullptr && bo != nullptr && eve != nullptr && eve->GetFirstName() == "Eve" &&
                   finish->List()->model()->rowCount() == 3;
        },
        "the imported competitors did not reach the finish page");
    // A check for absence means something only after the wait above: by now the rows that were
    // sent have come back, so a wrongly sent IMP-3 would have had its chance to show.
    EXPECT_EQ(Client().CompetitorFind(group, std::string("IMP-3")), nullptr) << "the unmarked row";
    EXPECT_EQ(Client().CompetitorFind(group, std::string("IMP-12"))->GetTransponder(0, true), 5555u);
    EXPECT_EQ(Client().CompetitorFind(group, std::string("IMP-21"))->GetAdditionalField(0), "Team Red");
    // Every competitor of the group is one of the import's rows: all blue.
    for (int row = 0; row < finish->List()->model()->rowCount(); ++row)
        EXPECT_EQ(finish->List()->model()->index(row, 1).data(Qt::ForegroundRole).value<QColor>(),
                  QColor(0, 0, 255))
            << row;
    // The rows are with the server at this point, so neither going back nor cancelling is offered.
    // Next then closes the wizard as accepted.
    EXPECT_FALSE(wizard.GetBackButton()->isEnabled());
    EXPECT_FALSE(wizard.GetCancelButton()->isEnabled());
    Shot(wizard, "import-6-finish.png");
    consoletest::ExpectNothingClipped(wizard);
    Next(wizard);
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
}

TEST_F(ImportWizardServerTest, BindingsSavedAsATemplateAreListedAndAppliedByTheNextWizard) {
    ASSERT_NO_FATAL_FAILURE(MakeMeeting());
    // No header line here, so the columns cannot be bound by name and the wizard stops at the
    // format page. The cells are first name, last name, number, class and transponder, an order
    // that differs from the page's fields, so a mixed-up binding would show.
    const std::string path = WriteFile("club.txt",
                                       "Ada\tLovel\t21\tSenior\t4321\r\n"
                                       "Bo\tBrand\t12\tSenior\t5555\r\n"
                                       "Cy\tCole\t3\tJunior\t\r\n");
    // Walks a fresh wizard from the source page to the format page. Both halves of the test use it
    // with the same file, so the second wizard differs from the first only in finding a template
    // on the server.
    auto reachFormatPage = [&](CImportCompetitorDialog& wizard) {
        Open(wizard, group);
        Current<CImportCompetitorGeneralPage>(wizard)->FileButton()->setChecked(true);
        Next(wizard);
        chooser.paths = {path};
        Current<CImportCompetitorFilePage>(wizard)->OnBrowseButton();
        Next(wizard);
    };
    // Field positions of the page: No 0, FirstName 1, LastName 2, Class 3, Transponder1 6.
    const std::vector<std::pair<int, int>> chosen = {{0, 3}, {1, 1}, {2, 2}, {3, 4}, {6, 5}};
    {
        CImportCompetitorDialog wizard(&Client(), &look, services);
        ASSERT_NO_FATAL_FAILURE(reachFormatPage(wizard));
        auto* format = Current<CImportCompetitorFormatPage>(wizard);
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->Combo(0)->count(), 6) << "none and five columns";
        EXPECT_EQ(format->Combo(0)->itemText(3).toStdString(), "3 \r\n, 21");
        // Item 0 of a combo box stands for no column, so item n means the cell with index n - 1.
        // The pair {0, 3} binds No to the third cell, which is 21 in the first line and 12 in the
        // second.
        for (const auto& [field, item] : chosen)
            format->Combo(field)->setCurrentIndex(item);
        QAbstractItemModel* preview = format->PreviewList()->model();
        EXPECT_EQ(preview->index(1, 0).data().toString().toStdString(), "12");
        EXPECT_EQ(preview->index(2, 2).data().toString().toStdString(), "Cole");
        EXPECT_EQ(preview->index(3, 2).data().toString().toStdString(), "") << "three rows only";
        EXPECT_EQ(preview->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
        Shot(wizard, "import-4-format.png");
        consoletest::ExpectNothingClipped(wizard);

        // Stands in for the modal name dialog: it fills in the name, and returning true means the
        // user accepted. It has to be set before the New command, which asks for the name at once.
        format->SetNameAnswer([](std::string& name) {
            name = "Club";
            return true;
        });
        format->OnTemplateCommand(ImportTemplateCommand::kNew);
        ASSERT_NE(format->Templates().GetHead(), nullptr) << "in the menu before the server wrote it";
        // The list in the menu is updated at once, but the file is written by the server later, so
        // the content is compared only after the file has become non-empty.
        PumpUntil([&] { return !ServerFile("Templates/Club.template").empty(); },
                  "the template was not written");
        // The template holds its name, then one line for each bound field, sorted by field name,
        // with the zero-based cell index. Class was item 4 in its combo box and is stored as 3.
        // Unbound fields such as CarRegistration have no line.
        EXPECT_EQ(ServerFile("Templates/Club.template"),
                  "Club\r\nClass;3\r\nFirstName;0\r\nLastName;1\r\nNo;2\r\nTransponder1;4\r\n");
        wizard.OnCancel();
    }
    {
        CImportCompetitorDialog wizard(&Client(), &look, services);
        ASSERT_NO_FATAL_FAILURE(reachFormatPage(wizard));
        auto* format = Current<CImportCompetitorFormatPage>(wizard);
        ASSERT_NE(format, nullptr);
        // A new wizard gets its templates from the server, so the list is awaited. Exactly one
        // entry also shows that the first wizard's template was not stored twice.
        PumpUntil([&] { return format->Templates().GetCount() == 1; }, "the template was not listed");
        EXPECT_EQ(format->Templates().GetHead()->GetName(), "Club");
        EXPECT_EQ(format->Combo(0)->currentIndex(), 0) << "nothing preselected before a template was loaded";
        format->OnTemplateCommand(ImportTemplateCommand::kLoad);
        for (const auto& [field, item] : chosen)
            EXPECT_EQ(format->Combo(field)->currentIndex(), item) << field;
        // Loading a template records its name in the profile. Before this, the profile had no such
        // entry, which is why the combo boxes above started at no column.
        EXPECT_EQ(profile->GetProfileString("Import", "LastTemplate"), "Club");
        Next(wizard);
        // The job speaks of zero-based cells, with -1 for a field that is bound to nothing:
        // LastName was item 2 and becomes 1, and CarRegistration was left alone.
        EXPECT_EQ(wizard.GetJob().GetImportColumn("LastName"), 1);
        EXPECT_EQ(wizard.GetJob().GetImportColumn("Transponder1"), 4);
        EXPECT_EQ(wizard.GetJob().GetImportColumn("CarRegistration"), -1);
        ASSERT_NE(Current<CImportCompetitorCreatePage>(wizard), nullptr);

        // Deleting removes the file on the server at once.
        wizard.OnPreviousButton();
        // The page pointer taken before Next is still used here, so this relies on the wizard
        // keeping its page objects while it moves forward and back.
        format->OnTemplateCommand(ImportTemplateCommand::kDelete);
        EXPECT_EQ(format->Templates().GetCount(), 0);
        PumpUntil([&] { return !std::filesystem::exists(Home() / "Templates" / "Club.template"); },
                  "the template file stayed");
        wizard.OnCancel();
    }
}

// A first line of a million columns once took the format page past 2.5 GB as it listed every
// cell in each of its choices; a file over the bound was called of an invalid format. Both stay
// on the file page with their message, and the format page never sees them.
TEST_F(ImportWizardServerTest, AFileOfAMillionColumnsOrOverTheBoundStaysOnTheFilePageWithItsMessage) {
    ASSERT_NO_FATAL_FAILURE(MakeMeeting());
    std::string wide = "c";
    // Starts from one cell and appends 999999 more, which makes exactly a million columns in the
    // first line. The second line is short, so the width of the first alone decides.
    for (int column = 1; column < 1000000; ++column)
        wide += ",c";
    const std::string widePath = WriteFile("wide.csv", wide + "\r\n1,Senior\r\n");
    const std::string hugePath = WriteFile("huge.csv", "No,Class\r\n1,Senior\r\n");
    // Growing the file gives it a length one byte past the limit without building the content in
    // memory. Its beginning is a valid header and row, so the size is the only reason to turn it
    // down.
    std::filesystem::resize_file(hugePath, CImportCompetitor::kMaxFileSize + 1);
    struct Case {
        const char* name;
        std::string path;
        const char* told;
    };
    for (const Case& c :
         {Case{"a million columns", widePath,
               "Import Competitors Wizard|The file could not be read to the end. Check that it is a text "
               "file with one entry a line."},
          Case{"over the bound", hugePath,
               "Import Competitors Wizard|The file is larger than 64 MB, which no competitor file "
               "is, so nothing was imported."}}) {
        SCOPED_TRACE(c.name);
        // The prompter is shared by both cases. Without clearing it, the second comparison would
        // still find the first case's message in front.
        prompter.told.clear();
        CImportCompetitorDialog wizard(&Client(), &look, services);
        ASSERT_NO_FATAL_FAILURE(Open(wizard, group));
        Current<CImportCompetitorGeneralPage>(wizard)->FileButton()->setChecked(true);
        Next(wizard);
        auto* file = Current<CImportCompetitorFilePage>(wizard);
        ASSERT_NE(file, nullptr);
        chooser.paths = {c.path};
        file->OnBrowseButton();
        Next(wizard);
        EXPECT_EQ(prompter.told, std::vector<std::string>{c.told});
        // Both refusals leave the same state behind: the wizard still on its file page, where
        // another file can be chosen, and a job without rows, so nothing half read can go on to
        // the preview.
        EXPECT_EQ(wizard.GetCurrentPage(), file);
        EXPECT_EQ(wizard.GetJob().GetRowCount(), 0);
        wizard.OnCancel();
    }
}

TEST_F(ImportWizardServerTest, AGroupsCompetitorsBecomeTheRowsAndTheFormatPageIsPassedOver) {
    ASSERT_NO_FATAL_FAILURE(MakeMeeting());
    // A second meeting in another year gives the list a second year heading. With the year
    // headings counted, the combo box then has at least four entries, newest year first.
    AddEvent("Winter Meeting", QRV_NO_ID, 1765584000);  // 13 December 2025
    // The source is Seniors and the target Juniors, so the row found at the end must have come
    // from the group chosen in the tree and not from the wizard's own target.
    const DWORD target = AddEvent("Juniors", meeting, 1781049600);
    CImportCompetitorDialog wizard(&Client(), &look, services);
    wizard.SetPictureStrip(10087);
    ASSERT_NO_FATAL_FAILURE(Open(wizard, target));
    Current<CImportCompetitorGeneralPage>(wizard)->GroupRunButton()->setChecked(true);
    Next(wizard);

    auto* page = Current<CImportCompetitorGroupRunPage>(wizard);
    ASSERT_NE(page, nullptr);
    std::vector<std::string> entries;
    // The entries are trimmed so that the comparison does not depend on how far a meeting is
    // indented below its year.
    for (int i = 0; i < page->EventCombo()->count(); ++i)
        entries.push_back(page->EventCombo()->itemText(i).trimmed().toStdString());
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(entries[0], "2026");
    EXPECT_EQ(entries[1].rfind("Summer Meeting, ", 0), 0u) << entries[1];
    EXPECT_EQ(entries[2], "2025");
    // The third entry is chosen first: here a year, which leaves the tree empty.
    EXPECT_EQ(page->EventCombo()->currentIndex(), 2);
    Next(wizard);
    EXPECT_EQ(prompter.told.size(), 1u) << "nothing chosen in the tree";
    // Entry 1 is the meeting itself. It has to be chosen before the tree is used, because the tree
    // follows the combo box and was empty for the year heading; the group can be selected only
    // once its meeting is shown.
    page->EventCombo()->setCurrentIndex(1);
    page->Tree()->SelectEvent(group);
    EXPECT_EQ(page->Tree()->GetSelectedEvent(), group);
    Shot(wizard, "import-3-group.png");
    consoletest::ExpectNothingClipped(wizard);
    Next(wizard);

    ASSERT_NE(Current<CImportCompetitorCreatePage>(wizard), nullptr);
    ASSERT_EQ(wizard.GetJob().GetRowCount(), 1);
    // A single row, with no header line in front as a file would have. The last name sits in cell
    // 3 of the row, whereas the preview list shows it in column 2.
    EXPECT_EQ(wizard.GetJob().GetRow(0)->GetCell(3), "Early");
    wizard.OnCancel();
}

TEST_F(ImportWizardServerTest, AGroupOrRunRemovedMeanwhileIsToldAndGetsNothing) {
    ASSERT_NO_FATAL_FAILURE(MakeMeeting());
    CModifyRun* newRun = Client().RunGetNew();
    newRun->SetName("Heat 1");
    newRun->SetEventID(group);
    Client().Synchronize();
    // Finds the run by its name, since its id is read from the mirror only after the server has
    // sent it back. The return type is written out because the two returns, a CRun pointer and
    // nullptr, would not deduce to one type. The walk uses the client's own position, so it must
    // not be nested in another.
    auto heatOf = [&]() -> CRun* {
        for (CRun* run = Client().RunGetHead(); run != nullptr; run = Client().RunGetNext())
            if (run->GetName() == "Heat 1")
                return run;
        return nullptr;
    };
    PumpUntil([&] { return heatOf() != nullptr; }, "the run did not come back");
    // The id is kept instead of the pointer, and later lookups go through RunFind, so the test
    // does not depend on the run object staying in place while the mirror changes.
    const DWORD heat = heatOf()->GetID();
    const std::string path =
        WriteFile("late.csv", "No;Class;LastName;CarRegistration\r\n31;Senior;Late;IMP-31\r\n");

    struct Case {
        const char* what;
        DWORD target;
        // Marks the target deleted, as another console's delete does.
        std::function<void()> remove;
        std::function<bool()> removed;
    };
    // The run goes first because it belongs to the group that the second case removes; the other
    // way round, the first target would already have lost its parent.
    const Case cases[] = {
        {"a run", heat,
         [&] {
             // The deletion is a change like any other: a modifiable copy gets the deleted flag
             // added to the flags it has, and Synchronize sends it. The cast is needed because the
             // bitwise or yields an int.
             CModifyRun* copy = Client().RunGetModify(Client().RunFind(heat));
             copy->SetFlags(static_cast<WORD>(copy->GetFlags() | kRunFlagDeleted));
         },
         [&] { return Client().RunFind(heat) == nullptr || Client().RunFind(heat)->IsDeleted(); }},
        {"a group", group,
         [&] {
             CModifyEvent* copy = Client().EventGetModify(Client().EventFind(group));
             copy->SetFlags(static_cast<BYTE>(copy->GetFlags() | kEventFlagDeleted));
         },
         [&] { return Client().EventFind(group) == nullptr || Client().EventFind(group)->IsDeleted(); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        prompter.told.clear();
        CImportCompetitorDialog wizard(&Client(), &look, services);
        ASSERT_NO_FATAL_FAILURE(Open(wizard, row.target));
        Current<CImportCompetitorGeneralPage>(wizard)->FileButton()->setChecked(true);
        Next(wizard);
        chooser.paths = {path};
        Current<CImportCompetitorFilePage>(wizard)->OnBrowseButton();
        Next(wizard);
        auto* create = Current<CImportCompetitorCreatePage>(wizard);
        ASSERT_NE(create, nullptr);

        // The removal happens after the preview page is up. The target was still valid on the
        // earlier pages, so the refusal has to come from a check made when the import is started.
        row.remove();
        Client().Synchronize();
        PumpUntil(row.removed, "the removal did not come back");
        // A real click on the button, unlike the direct call in Next, so the path a user takes is
        // covered here, including the button being enabled.
        QTest::mouseClick(wizard.GetNextButton(), Qt::LeftButton);
        EXPECT_EQ(wizard.GetCurrentPage(), create) << "the preview page stays";
        EXPECT_EQ(prompter.told, (std::vector<std::string>{
                                     "Import Competitors Wizard|The group or run to import into was removed "
                                     "meanwhile, so no competitor was imported. Cancel the wizard and import "
                                     "into a group or run that exists."}));
        EXPECT_EQ(wizard.GetJob().GetAddedCount(), 0);
        wizard.OnCancel();
    }
    // Nothing went to the server: a competitor sent after the refusals comes back alone.
    AddCompetitor(0x80000000, "MARK-1", "1", "Marker");
    EXPECT_EQ(Client().CompetitorFind(group, std::string("IMP-31")), nullptr);
    EXPECT_EQ(Client().CompetitorFind(heat, std::string("IMP-31")), nullptr);
}

TEST_F(ImportWizardServerTest, TheLauncherOpensTheRegisteredWizardForItsTarget) {
    ASSERT_NO_FATAL_FAILURE(MakeMeeting());
    // The wizard is not constructed by the test here: the area registers its dialogs with the
    // factory, and the launcher creates the right one and hands it the client and look from the
    // services.
    CDialogFactory factory;
    consoletest::RegisterAreaDialogs(&RegisterImportExportArea, factory);
    CLauncher launcher(nullptr, &factory, &prompter);
    launcher.Initialize(SConsoleServices{.client = &Client(), .look = &look});
    DWORD target = 0;
    std::string title;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The wizard opened by the launcher runs modally and holds up the test, so the timer works
        // from inside its event loop: it finds the visible wizard among the top-level windows,
        // reads what is needed and cancels it, which lets the launch call return.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* wizard = dynamic_cast<CImportCompetitorDialog*>(window);
                wizard != nullptr && wizard->isVisible()) {
                // Stopped before anything else so that the timer does not fire again while the
                // wizard is closing.
                timer.stop();
                target = wizard->GetJob().GetTarget();
                title = wizard->windowTitle().toStdString();
                wizard->OnCancel();
            }
    });
    // Started before the launch, because nothing after that call runs until the wizard is closed.
    // If no wizard opened, target would stay 0 and the comparison would fail.
    timer.start(10);
    importexportlaunch::ImportCompetitors(launcher, group);
    EXPECT_EQ(target, group);
    EXPECT_EQ(title, "Import Competitors Wizard");
}

TEST_F(ImportWizardServerTest, TheNameDialogRefusesANameThatCouldNotBecomeAFile) {
    CImportCompetitorSaveDialog dialog;
    dialog.Initialize(&Client(), &look);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // An empty name, the parent folder, and names with a path or drive separator cannot be the
    // name of a template file. The same dialog is used for all four, so a refusal must leave it
    // ready for the next attempt.
    for (const char* refused : {"", "..", "club/2026", "a:b"}) {
        dialog.NameEdit()->setText(refused);
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << refused;
        EXPECT_TRUE(dialog.RefusalLabel()->isVisible()) << refused;
    }
    Shot(dialog, "import-template-name.png");
    consoletest::ExpectNothingClipped(dialog);
    // The accepted name follows on the refusals in the same dialog, which shows that an earlier
    // refusal does not block a good name.
    dialog.NameEdit()->setText("Club 2026");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetName(), "Club 2026");
}

// A name typed with a letter the code page lacks, as a Polish club's name is: the dialog asks
// before the template is named with the nearest letter, stays open on No, and shows what it
// stores on Yes; "27" typed after it is part of the name.
TEST_F(ImportWizardServerTest, TheNameDialogAsksBeforeALetterTheCodePageLacksIsStoredOtherwise) {
    using namespace Qt::StringLiterals;
    ASSERT_NO_FATAL_FAILURE(SwitchToGerman());
    CImportCompetitorSaveDialog dialog;
    dialog.Initialize(&Client(), &look);
    dialog.SetPrompter(&prompter);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.NameEdit()->setFocus();
    // Typed like key presses, not set as text, so the edit field's own input handling is included.
    // Of the letters, U+00F3 exists in code page 1252, while U+0141 and U+017A do not and become L
    // and z.
    controlstest::TypeText(*dialog.NameEdit(), QString(QChar(0x0141)) + u"\u00F3d\u017A 27"_s);
    EXPECT_EQ(dialog.NameEdit()->text(), QString(QChar(0x0141)) + u"\u00F3d\u017A 27"_s) << "nothing lost";
    Shot(dialog, "import-template-name-letters-de.png");
    // No answer has been scripted yet, and the prompter then counts as having said No: the
    // question is recorded and the dialog stays open.
    dialog.accept();
    ASSERT_EQ(prompter.storeAsked.size(), 1u);
    EXPECT_TRUE(prompter.storeAsked[0].contains(u"L\u00F3dz 27"_s)) << prompter.storeAsked[0].toStdString();
    EXPECT_TRUE(dialog.isVisible()) << "No goes back to the name";
    prompter.yes = {true};
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The name comes back in code page bytes, with 0xF3 for the letter that could be kept. The
    // literal is broken there because the following d is a hex digit and would be read into the
    // escape.
    EXPECT_EQ(dialog.GetName(),
              "L\xF3"
              "dz 27");
    EXPECT_EQ(dialog.NameEdit()->text(), u"L\u00F3dz 27"_s) << "what is stored is shown";
    CPackage::GetProgramPackage()->SwitchLanguage(9);
}

}  // namespace importwizardserver_test

namespace importwizardserver_test {

using namespace Qt::StringLiterals;

// One list of names saved by a spreadsheet program in UTF-8 (with and without a byte order mark)
// and in code page 1252: the preview shows each right, with nothing to tell, and the import
// stores the code page's letters.
TEST_F(ImportWizardServerTest, UTF8AndCodePageFilesShowAndImportTheSameNames) {
    ASSERT_NO_FATAL_FAILURE(MakeMeeting());
    const std::string header = "No;FirstName;LastName;CarRegistration\n";
    // The UTF-8 bytes of four names and a euro sign. The literal is broken after \x9F because the
    // e that follows is a hex digit. In code page 1252 the same letters take one byte each; the
    // euro sign's E2 82 AC becomes 80.
    const std::string utf8 = header +
                             "4;Zo\xC3\xAB;M\xC3\xBCller;U-4\n5;\xC3\x96mer;Stra\xC3\x9F"
                             "e \xE2\x82\xAC;U-5\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The same two rows three times, differing only in encoding, so the expectations below are
    // shared and a wrongly recognised encoding shows up as wrong letters.
    const Case cases[] = {
        {"utf-8", utf8},
        {"utf-8 with a byte order mark", "\xEF\xBB\xBF" + utf8},
        {"code page 1252", header + "4;Zo\xEB;M\xFCller;U-4\n5;\xD6mer;Stra\xDF"
                                    "e \x80;U-5\n"},
    };
    // Gives each case a file name of its own, names1.csv to names3.csv.
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImportCompetitorDialog wizard(&Client(), &look, services);
        CImportCompetitorCreatePage* create =
            OpenOnFile(wizard, WriteFile("names" + std::to_string(++file) + ".csv", c.bytes));
        ASSERT_NE(create, nullptr);
        const QAbstractItemModel* list = create->PreviewList()->model();
        ASSERT_EQ(list->rowCount(), 3);
        EXPECT_EQ(list->index(1, 1).data().toString(), u"Zo\u00EB"_s);
        EXPECT_EQ(list->index(1, 2).data().toString(), u"M\u00FCller"_s);
        EXPECT_EQ(list->index(2, 1).data().toString(), u"\u00D6mer"_s);
        EXPECT_EQ(list->index(2, 2).data().toString(), u"Stra\u00DFe \u20AC"_s);
        // A tooltip appears only where a text is stored differently from the file. These letters
        // all exist in code page 1252, so the cells carry none and the note below the list stays
        // hidden.
        EXPECT_FALSE(list->index(1, 1).data(Qt::ToolTipRole).isValid());
        EXPECT_FALSE(create->UnstorableLabel()->isVisible());
        Next(wizard);
        ASSERT_NE(Current<CImportCompetitorFinishPage>(wizard), nullptr);
        EXPECT_TRUE(prompter.asked.empty());
        PumpUntil(
            [&] {
                const CBaseCompetitor* omer = Client().CompetitorFind(group, std::string("U-5"));
                return omer != nullptr && omer->GetFirstName() == "\xD6mer" &&
                       omer->GetLastName() ==
                           "Stra\xDF"
                           "e \x80" &&
                       Client().CompetitorFind(group, std::string("U-4"))->GetFirstName() == "Zo\xEB";
            },
            "the names did not come back");
        // The next file changes them back and forth: each import is seen.
        CModifyCompetitor* reset =
            Client().CompetitorGetModify(group, Client().CompetitorFind(group, std::string("U-5"))->GetID());
        // The later cases import into competitors that already exist with the same names.
        // Resetting one first name makes the next wait depend on its own import.
        reset->SetFirstName("x");
        Client().Synchronize();
        // The reset has to be in the mirror before the next file is imported; otherwise the next
        // wait could be satisfied by the name left over from this one.
        PumpUntil([&] { return Client().CompetitorFind(group, std::string("U-5"))->GetFirstName() == "x"; },
                  "the reset did not come back");
    }
}

// A UTF-8 file with letters the code page lacks: the preview marks each such cell with what is
// imported, lists the letters, and asks before the import; going back imports nothing.
TEST_F(ImportWizardServerTest, LettersTheCodePageLacksAreShownInThePreviewAndAskedAbout) {
    ASSERT_NO_FATAL_FAILURE(MakeMeeting());
    CImportCompetitorDialog wizard(&Client(), &look, services);
    // Three texts hold letters missing from code page 1252: the first and last name of row 1 and
    // the last name of row 2. Zoë can be stored as it is, and row 3 is plain ASCII, so one file
    // covers changed, unchanged and ordinary cells.
    CImportCompetitorCreatePage* create =
        OpenOnFile(wizard, WriteFile("polish.csv",
                                     "No;FirstName;LastName;CarRegistration\n"
                                     "8;\xC5\x81ukasz;Wi\xC5\x9Bniewski;P-8\n"
                                     "9;Zo\xC3\xAB;Erd\xC5\x91s;P-9\n"
                                     "10;Ann;Berg;P-10\n"));
    ASSERT_NE(create, nullptr);
    const QAbstractItemModel* list = create->PreviewList()->model();
    EXPECT_EQ(list->index(1, 1).data().toString(), u"Lukasz"_s) << "what is imported";
    EXPECT_EQ(
        list->index(1, 1).data(Qt::ToolTipRole).toString(),
        u"In the file: \u0141ukasz\nLetters that cannot be stored, and what is stored instead: \u0141 \u2192 L"_s);
    EXPECT_EQ(list->index(1, 1).data(Qt::BackgroundRole).value<QColor>(), UnstorableTextBackground());
    EXPECT_EQ(list->index(2, 1).data().toString(), u"Zo\u00EB"_s);
    EXPECT_FALSE(list->index(2, 1).data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(list->index(2, 2).data().toString(), u"Erdos"_s);
    EXPECT_TRUE(create->UnstorableLabel()->isVisible());
    // The letters are listed in the order in which the rows and cells bring them up. The same text
    // is expected in the note under the list and in the question, so the two cannot drift apart.
    const QString listed = u"\u0141 \u2192 L, \u015B \u2192 s, \u0151 \u2192 o"_s;
    EXPECT_TRUE(create->UnstorableLabel()->text().startsWith(u"3 texts of the marked rows"_s))
        << create->UnstorableLabel()->text().toStdString();
    EXPECT_TRUE(create->UnstorableLabel()->text().endsWith(listed))
        << create->UnstorableLabel()->text().toStdString();
    // The note takes its room from the list and must not lie over its last rows, so the list has
    // to end above the note's top edge.
    EXPECT_LT(create->PreviewList()->geometry().bottom(), create->UnstorableLabel()->geometry().top());
    consoletest::ExpectNothingClipped(wizard);
    Shot(wizard, "import-5-preview-letters.png");

    // Back to editing: the page stays and nothing is imported.
    prompter.yes = {false};
    Next(wizard);
    EXPECT_EQ(wizard.GetCurrentPage(), create);
    ASSERT_EQ(prompter.storeAsked.size(), 1u);
    EXPECT_TRUE(prompter.storeAsked[0].contains(listed)) << prompter.storeAsked[0].toStdString();
    // The question names each changing text, as the editors' question does.
    for (const QString& line : {u"\u0141ukasz  \u2192  Lukasz\n"_s,
                                u"Wi\u015Bniewski  \u2192  Wisniewski\n"_s, u"Erd\u0151s  \u2192  Erdos\n"_s})
        EXPECT_TRUE(prompter.storeAsked[0].contains(line))
            << line.toStdString() << " in " << prompter.storeAsked[0].toStdString();
    {
        // The prompter records caption and text in one string with a bar between them. Splitting
        // it at the first bar gives a real message box the same wording for the saved picture; it
        // is shown without exec, so it does not wait for an answer.
        const qsizetype bar = prompter.storeAsked[0].indexOf(u'|');
        QMessageBox question(QMessageBox::Warning, prompter.storeAsked[0].left(bar),
                             prompter.storeAsked[0].mid(bar + 1), QMessageBox::Yes | QMessageBox::No);
        question.show();
        Shot(question, "import-5-question.png");
    }
    // Ann Berg has no letter in question and still was not sent: a No holds back the whole import,
    // not just the rows it asks about.
    EXPECT_EQ(Client().CompetitorFind(group, std::string("P-10")), nullptr);

    // Rows without such letters alone go in without a question.
    // Unmarking rows updates the list of letters; it goes once no marked row holds any.
    auto unmark = [&](int row) {
        // Takes the mark off a single row in the way the menu does, by selecting it and running
        // the Deselect command, so the note is updated along the same path as for a user.
        create->PreviewList()->selectionModel()->select(
            list->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        create->OnMenuCommand(10001);
    };
    // Row 1 holds two of the three texts, so the count falls from 3 to 1. Unmarking row 2 removes
    // the last one, and the note disappears.
    unmark(1);
    EXPECT_TRUE(create->UnstorableLabel()->text().startsWith(u"1 texts"_s)) << "Erd\u0151s is still marked";
    unmark(2);
    EXPECT_FALSE(create->UnstorableLabel()->isVisible());
    // A hidden label keeps its old geometry, so the list reaching below the label's former top
    // edge shows that it grew back into that space.
    EXPECT_GT(create->PreviewList()->geometry().bottom(), create->UnstorableLabel()->geometry().top())
        << "the list takes its room back";
    // Marks the rows again, because the import that follows is expected to bring P-8 and P-9 as
    // well as P-10.
    create->OnSelectButton();

    // Going on imports the nearest letters.
    prompter.yes = {true};
    Next(wizard);
    ASSERT_NE(Current<CImportCompetitorFinishPage>(wizard), nullptr);
    // The prompter still holds the question from the refused attempt, so 2 means that going on
    // asked exactly once more.
    EXPECT_EQ(prompter.storeAsked.size(), 2u);
    PumpUntil(
        [&] {
            const CBaseCompetitor* lukasz = Client().CompetitorFind(group, std::string("P-8"));
            const CBaseCompetitor* zoe = Client().CompetitorFind(group, std::string("P-9"));
            return lukasz != nullptr && zoe != nullptr &&
                   Client().CompetitorFind(group, std::string("P-10")) != nullptr;
        },
        "the import did not come back");
    EXPECT_EQ(Client().CompetitorFind(group, std::string("P-8"))->GetFirstName(), "Lukasz");
    EXPECT_EQ(Client().CompetitorFind(group, std::string("P-8"))->GetLastName(), "Wisniewski");
    EXPECT_EQ(Client().CompetitorFind(group, std::string("P-9"))->GetFirstName(), "Zo\xEB");
    EXPECT_EQ(Client().CompetitorFind(group, std::string("P-9"))->GetLastName(), "Erdos");
}

// A file as a spreadsheet saves it by default (only the cells that need it quoted: a comma, a
// quote, a line break inside) is previewed and imported as the spreadsheet showed it; a row of
// another number of cells and a registration the spreadsheet made a number are marked in the
// preview and told before the import, which keeps the competitor of that registration.
TEST_F(ImportWizardServerTest, ASpreadsheetsFileIsReadAsItWroteItAndDoubtfulRowsAreTold) {
    ASSERT_NO_FATAL_FAILURE(MakeMeeting());
    // This registration reads as a number: 59256e43 is 59256 times ten to the 43rd, which a
    // spreadsheet writes as 5.9256E+47. The file below carries that form, so the row can be
    // matched to this competitor only by its value.
    AddCompetitor(group, "59256e43", "8", "Ash");
    CImportCompetitorDialog wizard(&Client(), &look, services);
    CImportCompetitorCreatePage* create =
        OpenOnFile(wizard, WriteFile("saved by a spreadsheet.csv",
                                     // The bytes LibreOffice wrote (UTF-8, comma): every line as
                                     // long as the longest, each quote only where a cell needs it.
                                     "No,Class,FirstName,LastName,CarRegistration,Additional1,\n"
                                     "21,Senior,Anna,\"M\xC3\xBCller, Jr.\",IMP-21,\"Say \"\"hi\"\"\",\n"
                                     "22,Senior,Zo\xC3\xAB,\"Umbruch\nZeile\",IMP-22,\"Team, Red\",\n"
                                     "8,Senior,Able,Ash,5.9256E+47,,\n"
                                     "23,Senior,Bo,Brand,IMP-23,extra,cell\n"));
    ASSERT_NE(create, nullptr);
    // The file page started in the documents folder (or home), not the program's.
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_TRUE(chooser.asked[0].fileName.ends_with("/")) << chooser.asked[0].fileName;
    EXPECT_EQ(chooser.asked[0].fileName.find(m_consoleFolder.Path().string()), std::string::npos)
        << chooser.asked[0].fileName;

    const QAbstractItemModel* list = create->PreviewList()->model();
    // The file has six physical lines, but one break lies inside a quoted cell, so one header and
    // four competitors remain.
    ASSERT_EQ(list->rowCount(), 5) << "the line break inside a cell makes no row";
    EXPECT_EQ(list->index(1, 2).data().toString(), u"M\u00FCller, Jr."_s);
    // Inside quotes a doubled quote stands for one, and a comma or line break belongs to the cell.
    // The preview shows the line break as a space, and the name is also stored that way.
    EXPECT_EQ(list->index(1, 8).data().toString(), u"Say \"hi\""_s);
    EXPECT_EQ(list->index(2, 2).data().toString(), u"Umbruch Zeile"_s);
    EXPECT_EQ(list->index(2, 8).data().toString(), u"Team, Red"_s);
    EXPECT_EQ(list->index(3, 4).data().toString(), u"5.9256E+47"_s);
    // The colour is taken from the row with too many cells and then compared with the doubtful
    // registration, so the test fixes that the two are marked alike without naming a shade.
    const QColor doubtful = list->index(4, 2).data(Qt::BackgroundRole).value<QColor>();
    EXPECT_TRUE(doubtful.isValid());
    EXPECT_EQ(list->index(3, 4).data(Qt::BackgroundRole).value<QColor>(), doubtful);
    // In row 3 the registration is in doubt but the last name is not, so that cell keeps its
    // normal background. In row 4 the number of cells is wrong, and its last name is highlighted
    // too.
    EXPECT_FALSE(list->index(3, 2).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(list->index(1, 2).data(Qt::BackgroundRole).isValid());
    ASSERT_TRUE(create->DoubtfulLabel()->isVisible());
    const QString told = create->DoubtfulLabel()->text();
    // The first row ends in an empty seventh cell that is not counted, hence six. The last row
    // fills that cell and so has one too many, while the rows that leave it empty are not
    // reported.
    EXPECT_TRUE(told.startsWith(u"1 marked rows (highlighted) do not have the 6 cells of the first row"_s))
        << told.toStdString();
    EXPECT_TRUE(
        told.contains(u"1 marked rows hold a car registration that a spreadsheet turned into a "
                      u"number (such as 5.9256E+47)"_s))
        << told.toStdString();
    EXPECT_LT(create->PreviewList()->geometry().bottom(), create->DoubtfulLabel()->geometry().top());
    consoletest::ExpectNothingClipped(wizard);
    Shot(wizard, "import-5-preview-spreadsheet.png");

    // Told before the import: No keeps the page and sends nothing.
    prompter.yes = {false};
    Next(wizard);
    EXPECT_EQ(wizard.GetCurrentPage(), create);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_NE(prompter.asked[0].find("Import the rows as the list shows them?"), std::string::npos)
        << prompter.asked[0];
    // IMP-21 is a faultless row, so its absence shows that a No stops the whole import.
    EXPECT_EQ(Client().CompetitorFind(group, std::string("IMP-21")), nullptr);
    prompter.yes = {true};
    Next(wizard);
    auto* finish = Current<CImportCompetitorFinishPage>(wizard);
    ASSERT_NE(finish, nullptr);
    PumpUntil([&] { return wizard.GetJob().GetWaitingCount() == 0; }, "the server did not answer the rows");
    // IMP-21, IMP-22 and IMP-23 are new. The row with 5.9256E+47 was matched to 59256e43 and
    // counts as the one change.
    EXPECT_EQ(finish->CountsLabel()->text().toStdString(), "3 competitors added, 1 competitors modified");
    PumpUntil(
        [&] {
            // The competitor existed before the import without a first name, so the wait looks for
            // the name Able instead of mere presence.
            const CBaseCompetitor* able = Client().CompetitorFind(group, std::string("59256e43"));
            return Client().CompetitorFind(group, std::string("IMP-21")) != nullptr &&
                   Client().CompetitorFind(group, std::string("IMP-22")) != nullptr &&
                   Client().CompetitorFind(group, std::string("IMP-23")) != nullptr && able != nullptr &&
                   able->GetFirstName() == "Able" && finish->List()->model()->rowCount() == 5;
        },
        "the imported competitors did not reach the finish page");
    EXPECT_EQ(Client().CompetitorFind(group, std::string("IMP-21"))->GetLastName(), "M\xFCller, Jr.");
    EXPECT_EQ(Client().CompetitorFind(group, std::string("IMP-21"))->GetAdditionalField(0), "Say \"hi\"");
    EXPECT_EQ(Client().CompetitorFind(group, std::string("IMP-22"))->GetLastName(), "Umbruch Zeile");
    // Early and Ash were there before and three were added, which makes five. A sixth would mean
    // that the number form had been stored as a registration of its own.
    EXPECT_EQ(Client().CompetitorGetCount(group), 5) << "no competitor made of the lost registration";
    Shot(wizard, "import-6-finish-spreadsheet.png");
    consoletest::ExpectNothingClipped(wizard);
    Next(wizard);

    // The next import starts in the folder of this one's file.
    CImportCompetitorDialog again(&Client(), &look, services);
    Open(again, group);
    Current<CImportCompetitorGeneralPage>(again)->FileButton()->setChecked(true);
    Next(again);
    // What the chooser answers does not matter in this second wizard. Only the folder it was
    // offered is looked at, and it is the second request recorded in this test.
    chooser.paths = {std::filesystem::path()};
    Current<CImportCompetitorFilePage>(again)->OnBrowseButton();
    ASSERT_EQ(chooser.asked.size(), 2u);
    EXPECT_EQ(chooser.asked[1].fileName, m_consoleFolder.Path().string() + "/");
}

// A list sent through a spreadsheet and back lost the leading zeros of two registrations ("0815"
// became 815, "007" 7) beside registrations that are numbers themselves: every row is its own
// competitor again. The finish page counts what the server confirmed: a new row whose transponder
// another competitor of the group holds is kept out by the server, and the page says so and why,
// in English and, for a group of its own, in the shipped German.
TEST_F(ImportWizardServerTest, ARoundTripThatChangedKeysCountsWhatTheGroupGot) {
    ASSERT_NO_FATAL_FAILURE(MakeMeeting());
    struct Language {
        const char* name;
        const char* shot;
        QString counts;
    };
    const Language languages[] = {
        {"English", "import-6-finish-round-trip.png",
         u"1 competitors added, 4 competitors modified\n1 competitors refused by the server:\n"
         u"(98) Al Ready: transponder 4815 belongs to (15) Zed Zero"_s},
        {"German", "import-6-finish-round-trip-de.png",
         u"1 Teilnehmer hinzugef\u00FCgt, 4 Teilnehmer ge\u00E4ndert\n1 Teilnehmer vom Server abgewiesen:\n"
         u"(98) Al Ready: Transponder 4815 geh\u00F6rt (15) Zed Zero"_s},
    };
    for (const Language& language : languages) {
        SCOPED_TRACE(language.name);
        // The language is read off the expected text, so an entry of the table needs no separate
        // switch.
        const bool german = language.counts.startsWith(u"1 Teilnehmer"_s);
        if (german) {
            ASSERT_NO_FATAL_FAILURE(SwitchToGerman());
            // The German round gets a group of its own because the first round has already changed
            // the competitors in the other one. OpenOnFile imports into whatever group holds, so
            // assigning it is enough.
            group = AddEvent("Senioren", meeting, 1781049600);
        }
        // Four competitors whose registrations a spreadsheet treats differently: 0815 and 007 lose
        // their zeros, while 816 and 8 stay as they are. The transponder 4815 is held by the
        // first, which sets up the refusal of IMP-98.
        AddCompetitor(group, "0815", "15", "Zero", 4815);
        AddCompetitor(group, "007", "70", "Bond");
        AddCompetitor(group, "816", "16", "Next");
        AddCompetitor(group, "8", "80", "Eight");
        // Counted after the four are in, so the expectation does not depend on the group: the
        // English one also holds Early and starts at 5, the German one at 4.
        const int before = Client().CompetitorGetCount(group);
        CImportCompetitorDialog wizard(&Client(), &look, services);
        // In the file, 815 has to find 0815 and 7 has to find 007, while 816 and 8 match exactly.
        // IMP-99 is new, and IMP-98 is new as well but claims the transponder of the first row.
        CImportCompetitorCreatePage* create =
            OpenOnFile(wizard, WriteFile("round trip.csv",
                                         "No,Class,FirstName,LastName,CarRegistration,Transponder1\n"
                                         "15,Senior,Zed,Zero,815,4815\n"
                                         "70,Senior,James,Bond,7,\n"
                                         "16,Senior,Ned,Next,816,\n"
                                         "80,Senior,Ate,Eight,8,\n"
                                         "99,Senior,New,Comer,IMP-99,\n"
                                         "98,Senior,Al,Ready,IMP-98,4815\n"));
        ASSERT_NE(create, nullptr);
        // More than one yes is scripted so that the doubts the page may raise about these rows do
        // not stop the import; the questions themselves are not what is tested here.
        prompter.yes = {true, true, true};
        Next(wizard);
        auto* finish = Current<CImportCompetitorFinishPage>(wizard);
        ASSERT_NE(finish, nullptr);
        CImportCompetitor& job = wizard.GetJob();
        // Sent, not stored: IMP-99 and IMP-98 both go out as new. The server turns the second
        // down, so the page later reports one added although two were sent.
        EXPECT_EQ(job.GetSentAddCount(), 2);
        EXPECT_EQ(job.GetSentModifyCount(), 4);
        // A refusal is an answer too, so nothing is left waiting even though a row was kept out.
        // The list then has one row more than before, for IMP-99.
        PumpUntil(
            [&] { return job.GetWaitingCount() == 0 && finish->List()->model()->rowCount() == before + 1; },
            "the server did not answer the rows");
        const CBaseCompetitor* zero = Client().CompetitorFind(group, std::string("0815"));
        const CBaseCompetitor* bond = Client().CompetitorFind(group, std::string("007"));
        ASSERT_NE(zero, nullptr);
        ASSERT_NE(bond, nullptr);
        EXPECT_EQ(zero->GetFirstName(), "Zed");
        EXPECT_EQ(bond->GetFirstName(), "James");
        EXPECT_NE(Client().CompetitorFind(group, std::string("IMP-99")), nullptr);
        EXPECT_EQ(Client().CompetitorFind(group, std::string("IMP-98")), nullptr)
            << "its transponder is Zed's";
        EXPECT_EQ(Client().CompetitorGetCount(group), before + 1) << "only the new comer is new";
        // The exact keys went to their own competitors: 816 got Ned and 8 got Ate, untouched by
        // the matching that ignores lost zeros.
        EXPECT_EQ(Client().CompetitorFind(group, std::string("816"))->GetFirstName(), "Ned");
        EXPECT_EQ(Client().CompetitorFind(group, std::string("8"))->GetFirstName(), "Ate");
        EXPECT_EQ(finish->CountsLabel()->text(), language.counts);
        EXPECT_LT(finish->List()->geometry().bottom(), finish->CountsLabel()->geometry().top())
            << "the refusal beside the list, not over it";
        consoletest::ExpectNothingClipped(wizard);
        Shot(wizard, language.shot);
    }
    CPackage::GetProgramPackage()->SwitchLanguage(9);
}

// In the shipped German the preview page says the same.
TEST_F(ImportWizardServerTest, InTheShippedGermanThePreviewNamesTheLetters) {
    ASSERT_NO_FATAL_FAILURE(MakeMeeting());
    ASSERT_NO_FATAL_FAILURE(SwitchToGerman());
    CPackage* package = CPackage::GetProgramPackage();
    {
        CImportCompetitorDialog wizard(&Client(), &look, services);
        // The file starts with a byte order mark and has no registration column; its header still
        // names the columns, so the preview is reached directly. Two texts, both in the first row,
        // hold letters the code page lacks.
        CImportCompetitorCreatePage* create = OpenOnFile(
            wizard, WriteFile("polnisch.csv",
                              "\xEF\xBB\xBFNo;FirstName;LastName\n8;\xC5\x81ukasz;Wi\xC5\x9Bniewski\n"
                              "9;Zo\xC3\xAB;M\xC3\xBCller\n"));
        ASSERT_NE(create, nullptr);
        EXPECT_EQ(
            create->UnstorableLabel()->text(),
            u"2 Texte der markierten Zeilen enthalten Buchstaben, die nicht gespeichert werden k\u00F6nnen "
            u"(Codepage 1252); die hervorgehobenen Zellen zeigen, was stattdessen importiert wird: "
            u"\u0141 \u2192 L, \u015B \u2192 s"_s);
        EXPECT_EQ(create->PreviewList()->model()->index(2, 2).data().toString(), u"M\u00FCller"_s);
        // The number column reads "Nr.", never "Nein" (the answer no).
        EXPECT_EQ(create->PreviewList()->model()->headerData(0, Qt::Horizontal).toString(), u"Nr."_s);
        consoletest::ExpectNothingClipped(wizard);
        Shot(wizard, "import-5-preview-letters-de.png");
    }
    {
        // Both notes at once, one above the other over the list.
        CImportCompetitorDialog wizard(&Client(), &look, services);
        // One file with both kinds of doubt. Row 1 has the missing letters, row 2 a registration
        // in number form, and row 3 five cells against the header's four; the comma in its quoted
        // last name does not count as a separator.
        CImportCompetitorCreatePage* create = OpenOnFile(
            wizard, WriteFile("tabelle.csv",
                              "No,FirstName,LastName,CarRegistration\n8,\xC5\x81ukasz,Wi\xC5\x9Bniewski,P-8\n"
                              "9,Zo\xC3\xAB,M\xC3\xBCller,7.98E+5\n10,Ann,\"Berg, Jr.\",P-10,zu viel\n"));
        ASSERT_NE(create, nullptr);
        EXPECT_TRUE(create->UnstorableLabel()->isVisible());
        ASSERT_TRUE(create->DoubtfulLabel()->isVisible());
        EXPECT_TRUE(create->DoubtfulLabel()->text().startsWith(
            u"1 markierte Zeilen (hervorgehoben) haben nicht die 4 Zellen der ersten Zeile"_s))
            << create->DoubtfulLabel()->text().toStdString();
        // From top to bottom: the list, the note on doubtful rows, the note on letters. The two
        // comparisons together show that no two of them overlap.
        EXPECT_LT(create->PreviewList()->geometry().bottom(), create->DoubtfulLabel()->geometry().top());
        EXPECT_LT(create->DoubtfulLabel()->geometry().bottom(), create->UnstorableLabel()->geometry().top());
        consoletest::ExpectNothingClipped(wizard);
        Shot(wizard, "import-5-preview-both-de.png");
    }
    package->SwitchLanguage(9);
}

}  // namespace importwizardserver_test
