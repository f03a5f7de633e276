// The backup and restore dialog offscreen: its pages in the three modes, the location checks, the
// work driven through a recording server, the profile values; and end to end with a real timing
// server on loopback: back up, change, restore.
//
// TARVEX_SHOTS=DIR saves pictures of the dialog's pages there.
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "client/RMCLiveObjects.h"
#include "client/RMComm.h"
#include "client/tests/RMServerTestSupport.h"
#include "common/ProgramContext.h"
#include "console/backup/RestoreBackupDlg.h"
#include "console/backup/tests/BackupTestSupport.h"
#include "console/launch/LauncherServices.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVInterface.h"
#include "controls/QRVProgressBar.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseEvent.h"
#include "platform/Files.h"

namespace fs = std::filesystem;
using backuptest::Bytes;

namespace restore_backup_dlg_test {

// Stands in for the message boxes: nothing blocks the test, questions are answered with no, and
// each message is kept as "title: text" for comparison.
class RecordingPrompter : public CLauncherPrompter {
public:
    bool AskYesNo(const std::string&, const std::string&, bool) override { return false; }
    void Tell(const std::string& title, const std::string& text) override {
        told.push_back(title + ": " + text);
    }
    std::vector<std::string> told;
};

// Labels and buttons give their own text; any other widget, such as the dialog itself, gives its
// window title.
std::string Text(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return FromQString(label->text());
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return FromQString(button->text());
    return FromQString(widget->windowTitle());
}

// Translated texts may hold carriage returns, which the text read back from the widgets is
// expected not to have, so they are dropped before comparing.
std::string Tr(const char* key) {
    std::string text = CProgramContext::Translate(key);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

void Shot(QWidget& window, const std::string& file) {
    // Without the variable this does nothing. The result of saving is ignored, so a picture that
    // cannot be written does not fail a test.
    if (const char* folder = std::getenv("TARVEX_SHOTS"))
        window.grab().save(QString::fromStdString((fs::path(folder) / file).string()));
}

class RestoreBackupDlgTest : public consoletest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        m_look.Initialize();
    }
    // Builds the dialog without a client and then gives it the recording services, so the work
    // never needs a connection. The mode is set before the dialog is shown because it decides the
    // titles and which boxes are visible.
    std::unique_ptr<CRestoreBackupDialog> Open(int restore, int firstGeneration) {
        auto dialog = std::make_unique<CRestoreBackupDialog>(nullptr, &m_prompter);
        dialog->Initialize(nullptr, &m_look);
        dialog->SetServices(&m_services);
        dialog->SetMode(restore, firstGeneration);
        dialog->show();
        return dialog;
    }
    std::string Local(const std::string& name) const { return (m_folder.Path() / name).string(); }

    // The dialogs get pointers to these three members. A test keeps its dialogs in local
    // variables, which are destroyed before the fixture's members.
    CQRVInterface m_look;
    RecordingPrompter m_prompter;
    backuptest::RecordingServices m_services;
};

TEST_F(RestoreBackupDlgTest, FirstPageOfEachMode) {
    struct Row {
        const char* name;
        int restore, firstGeneration;
        const char* title;
        const char* label;
        bool boxes;
    };
    // The boxes belong only to restoring from a file: a new backup and a first-generation folder
    // offer no choice.
    const Row rows[] = {
        {"create", 0, 0, "lgTitle_Create_Backup", "lgTitle_Select_File_For_Backup", false},
        {"restore", 1, 0, "lgTitle_Restore_Backup", "lgTitle_Select_File_For_Restore", true},
        {"restore-folder", 1, 1, "lgTitle_Restore_Backup", "lgTitle_Select_Folder_For_Restore", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto dialog = Open(row.restore, row.firstGeneration);
        EXPECT_EQ(Text(dialog.get()), Tr(row.title));
        EXPECT_EQ(Text(dialog->GetLocationLabel()), Tr(row.label));
        EXPECT_EQ(Text(dialog->GetTitle()),
                  Tr(row.restore ? "lgLabel_Restore_a_Backup" : "lgLabel_Create_a_Backup"));
        EXPECT_TRUE(dialog->GetTitle()->font().bold());
        EXPECT_EQ(dialog->GetEventsBox()->isVisible(), row.boxes);
        EXPECT_EQ(dialog->GetPrintoutsBox()->isVisible(), row.boxes);
        // Checked in all three modes, including those where the boxes are hidden: their state
        // comes from the profile and not from the mode.
        EXPECT_TRUE(dialog->GetEventsBox()->isChecked());  // the profile's defaults
        EXPECT_FALSE(dialog->GetChampionshipsBox()->isChecked());
        EXPECT_FALSE(dialog->GetBackButton()->isEnabled());
        // The location box takes no typing, so the tests set the path through SetLocation.
        EXPECT_FALSE(dialog->GetLocationBox()->isEnabled());
        EXPECT_TRUE(dialog->GetLocationBox()->text().isEmpty());
        EXPECT_FALSE(dialog->GetProgressBar()->isVisible());
        EXPECT_EQ(Text(dialog->GetCancelButton()), Tr("lgButton_Cancel"));
        EXPECT_EQ(Text(dialog->GetNextButton()), Tr("lgButton_Wiz_Next"));
        Shot(*dialog, std::string("m5-") + row.name + "-first-page.png");
        // An empty location: Next does nothing.
        QTest::mouseClick(dialog->GetNextButton(), Qt::LeftButton);
        // The Back button is enabled only on the second page, so its state tells throughout these
        // tests which page is shown.
        EXPECT_FALSE(dialog->GetBackButton()->isEnabled());
        // Enter does not close the dialog; Escape does.
        QTest::keyClick(dialog.get(), Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible());
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
    }
}

TEST_F(RestoreBackupDlgTest, LocationsAreCheckedBeforeTheSecondPage) {
    // One byte is no valid archive, yet it passes the first page: that page only wants the file to
    // exist, and the contents are read when the work starts.
    ASSERT_TRUE(platform::ReplaceFileAtomically(Local("Monday.kvz"), "x"));
    fs::create_directories(Local("Tarvex1"));
    ASSERT_TRUE(platform::ReplaceFileAtomically(Local("Tarvex1/Runs.data"), "r"));

    auto restore = Open(1, 0);
    restore->SetLocation(Local("Monday.kvz"));
    QTest::mouseClick(restore->GetNextButton(), Qt::LeftButton);
    EXPECT_TRUE(restore->GetBackButton()->isEnabled());
    // Tr takes a key alone, and this text has the path filled in, so the carriage returns are
    // removed by hand.
    std::string confirmation =
        CProgramContext::Translate("lgMsgGeneral_Are_You_Sure_Restore_Backup", Local("Monday.kvz"));
    confirmation.erase(std::remove(confirmation.begin(), confirmation.end(), '\r'), confirmation.end());
    EXPECT_EQ(Text(restore->GetInfo()), confirmation);
    EXPECT_FALSE(restore->GetEventsBox()->isVisible());
    EXPECT_FALSE(restore->GetLocationBox()->isVisible());
    Shot(*restore, "m5-restore-second-page.png");
    // Back leaves the boxes hidden; a location that is no file is refused.
    QTest::mouseClick(restore->GetBackButton(), Qt::LeftButton);
    EXPECT_FALSE(restore->GetEventsBox()->isVisible());
    EXPECT_TRUE(restore->GetLocationBox()->isVisible());
    // Back has returned to the first page, so this Next checks the new location and, refusing it,
    // stays there with the reason in the info text.
    restore->SetLocation(Local("Missing.kvz"));
    QTest::mouseClick(restore->GetNextButton(), Qt::LeftButton);
    EXPECT_FALSE(restore->GetBackButton()->isEnabled());
    EXPECT_EQ(Text(restore->GetInfo()), Tr("lgLabel_No_Valid_Backup"));
    Shot(*restore, "m5-restore-no-valid-backup.png");

    // A first-generation folder needs "Passings.data".
    auto folder = Open(1, 1);
    // The folder exists and holds a data file, but that is not enough without Passings.data.
    folder->SetLocation(Local("Tarvex1"));
    QTest::mouseClick(folder->GetNextButton(), Qt::LeftButton);
    EXPECT_FALSE(folder->GetBackButton()->isEnabled());
    EXPECT_EQ(Text(folder->GetInfo()), Tr("lgLabel_No_Valid_Backup"));
    ASSERT_TRUE(platform::ReplaceFileAtomically(Local("Tarvex1/Passings.data"), "p"));
    // The same dialog and location are accepted now, so the check runs again on each click and its
    // earlier result is not remembered.
    QTest::mouseClick(folder->GetNextButton(), Qt::LeftButton);
    EXPECT_TRUE(folder->GetBackButton()->isEnabled());
}

TEST_F(RestoreBackupDlgTest, BackupWorkShowsProgressAndFilesThenClosesAndKeepsTheLocation) {
    auto dialog = Open(0, 0);
    const std::string target = Local("Monday.kvz");
    dialog->SetLocation(target);
    // The first click moves to the confirmation page, the second starts the work. No request may
    // be sent before the second.
    QTest::mouseClick(dialog->GetNextButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->GetNextButton(), Qt::LeftButton);
    EXPECT_EQ(m_services.log, (std::vector<std::string>{"backup Data\\RestoreBackup"}));
    // While the work runs the button already reads Finish but is disabled, and Escape is blocked
    // as well, so the dialog cannot be closed under a running session.
    EXPECT_FALSE(dialog->GetCancelButton()->isEnabled());
    EXPECT_EQ(Text(dialog->GetCancelButton()), Tr("lgButton_Finish"));
    EXPECT_TRUE(dialog->GetProgressBar()->isVisible());
    // Escape does nothing while the work runs.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());

    // The notice that the backup was created enters through the dialog, while the answers to
    // listings and reads go straight to its session.
    dialog->OnBackupCreated();
    EXPECT_EQ(dialog->GetProgressBar()->GetPos(), 20);
    std::vector<CDirectoryEntry> listing;
    for (const char* name : {"F1.xml", "Karting.xml", "Bikes.xml", "Stock.xml"})
        listing.push_back(backuptest::File("Points", name));
    // The listing was the last request sent, so lastId is its id at this point.
    dialog->GetSession()->OnFileGetDirectory(m_services.lastId, &listing);
    ASSERT_EQ(m_services.reads.size(), 4u);
    // Copied into a vector so that the reads can be answered by position: three now and the fourth
    // after the checks in between.
    std::vector<std::pair<DWORD, std::string>> reads(m_services.reads.begin(), m_services.reads.end());
    for (int i = 0; i < 3; ++i) {
        Bytes data(100, 'x');
        dialog->GetSession()->OnFileRead(reads[i].first, &data, 1, reads[i].second);
    }
    // Three of four reads are answered: 25 + 50 * 3 / 4 is 62.5, cut to 62.
    EXPECT_EQ(dialog->GetProgressBar()->GetPos(), 62);
    EXPECT_EQ(dialog->GetFileList()->count(), 3);
    // New lines go in at the top, so item 0 is the third file answered.
    EXPECT_EQ(FromQString(dialog->GetFileList()->item(0)->text()), "Points\\Bikes.xml");  // newest first
    Shot(*dialog, "m5-create-working.png");
    Bytes data(100, 'x');
    // The last answer completes the work within this call: the archive is written, the dialog
    // closes by itself and no message is shown.
    dialog->GetSession()->OnFileRead(reads[3].first, &data, 1, reads[3].second);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(fs::exists(target));
    EXPECT_TRUE(m_prompter.told.empty());
    // The target is remembered in the profile after the dialog has closed, under a key of its own
    // for backups.
    EXPECT_EQ(m_profile->GetProfileString(CRestoreBackupDialog::kProfileSection, "LastCreateBackupFile"),
              target);
}

TEST_F(RestoreBackupDlgTest, AFailedWorkIsReportedAndTheDialogStays) {
    auto dialog = Open(1, 0);
    // The temporary stream is closed at the end of this statement, so the three bytes are on disk
    // before the dialog looks at the file.
    std::ofstream(Local("Cut.kvz"), std::ios::binary) << "KVZ";
    // Both boxes are turned away from the values they start with, so that the profile checks at
    // the end prove that the new state was saved.
    dialog->GetEventsBox()->setChecked(false);
    dialog->GetPrintoutsBox()->setChecked(true);
    dialog->SetLocation(Local("Cut.kvz"));
    QTest::mouseClick(dialog->GetNextButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->GetNextButton(), Qt::LeftButton);
    ASSERT_EQ(m_prompter.told.size(), 1u);
    // Only the start is compared: the general text comes first and the specific reason follows it.
    EXPECT_EQ(
        m_prompter.told[0].rfind(
            Tr("lgTitle_Unable_To_Restore_Backup") + ": " + Tr("lgMsgGeneral_Unable_to_Restore_Backup"), 0),
        0u)
        << m_prompter.told[0];
    // The file is refused while it is read, before the first request to the server.
    EXPECT_TRUE(m_services.log.empty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->GetCancelButton()->isEnabled());
    // After a failure the dialog is back on its first page: the boxes are shown again, Back is
    // disabled and the button can close the dialog, so another file can be tried.
    EXPECT_TRUE(dialog->GetEventsBox()->isVisible());
    EXPECT_FALSE(dialog->GetBackButton()->isEnabled());
    // Closing in file-restore mode keeps the boxes.
    QTest::mouseClick(dialog->GetCancelButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // The default of -1 tells a stored 0 from a value that was never written.
    EXPECT_EQ(m_profile->GetProfileInt(CRestoreBackupDialog::kProfileSection, "RestoreEvents", -1), 0);
    EXPECT_EQ(m_profile->GetProfileInt(CRestoreBackupDialog::kProfileSection, "RestorePrint", -1), 1);
    // The location is kept even though the restore from it failed.
    EXPECT_EQ(m_profile->GetProfileString(CRestoreBackupDialog::kProfileSection, "LastRestoreBackupFile"),
              Local("Cut.kvz"));

    // A server that stops answering.
    auto create = Open(0, 0);
    // Nothing answers the backup request in this test, so a short timeout lets the dialog give up
    // quickly.
    create->SetAnswerTimeout(10);
    create->SetLocation(Local("Tuesday.kvz"));
    QTest::mouseClick(create->GetNextButton(), Qt::LeftButton);
    QTest::mouseClick(create->GetNextButton(), Qt::LeftButton);
    // The timeout needs a running event loop, which qWaitFor provides for up to 5000 ms. The
    // prompter still holds the message of the first dialog, so the one awaited here is the second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_prompter.told.size() == 2; }, 5000));
    EXPECT_NE(m_prompter.told[1].find(Tr("lgMsgGeneral_Backup_No_Answer")), std::string::npos);
    EXPECT_TRUE(create->isVisible());
    // The session must be idle after giving up, otherwise the open dialog could not start the work
    // again.
    EXPECT_FALSE(create->GetSession()->IsWorking());
}

// ---- End to end ---------------------------------------------------------------------------------

using clienttest::ClientModule;

// Runs the dialog against a real server and client. Home() is the server's folder, so the tests
// can prepare and inspect its files directly on disk.
class RestoreBackupServerTest : public clienttest::RMServerTest {
protected:
    void SetUp() override {
        consoletest::TestApplication();
        fs::create_directories(Home() / "Points");
        // Written before the server starts, so the scheme is in place for the first backup and its
        // text can be recognised after the restore.
        ASSERT_TRUE(
            platform::ReplaceFileAtomically(Home() / "Points" / "Season.xml", "<points>season</points>"));
        // A fatal failure in a called function only leaves that function; this macro makes it end
        // SetUp too, instead of going on without a server.
        ASSERT_NO_FATAL_FAILURE(StartWithClient(servertest::kQuietDecoders));
        m_look.Initialize();
    }

    // Walks with the client's own head and next calls, whose position is kept in the client, so do
    // not call this from inside another walk over the events.
    Cevent* FindEvent(const std::string& name) {
        for (Cevent* event = Client().EventGetHead(); event != nullptr; event = Client().EventGetNext())
            if (event->GetName() == name)
                return event;
        return nullptr;
    }
    // The new event is only sent by Synchronize, and it counts as added once it is found in the
    // client's data. Waiting for that makes sure a backup started afterwards can contain it.
    void AddEvent(const std::string& name) {
        CModifyEvent* event = Client().EventGetNew();
        event->SetName(name);
        Client().Synchronize();
        PumpUntil([&] { return FindEvent(name) != nullptr; }, "the event " + name + " did not come back");
    }
    // Runs the dialog through both pages and pumps until it closes.
    void RunDialog(int restore, const std::string& location, const std::string& shot) {
        // SetServices is not called here, so the requests go out through the client passed to
        // Initialize.
        CRestoreBackupDialog dialog(nullptr, &m_prompter);
        dialog.Initialize(&Client(), &m_look);
        dialog.SetMode(restore, 0);
        dialog.show();
        dialog.SetLocation(location);
        QTest::mouseClick(dialog.GetNextButton(), Qt::LeftButton);
        QTest::mouseClick(dialog.GetNextButton(), Qt::LeftButton);
        Shot(dialog, shot);
        // The dialog closes itself only on success. After a failure it stays open, so this wait
        // then ends with its message.
        PumpUntil([&] { return !dialog.isVisible(); }, "the dialog did not finish");
        // The text after << is evaluated only if the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(m_prompter.told.empty()) << m_prompter.told.front();
    }

    CQRVInterface m_look;
    RecordingPrompter m_prompter;
};

TEST_F(RestoreBackupServerTest, BackUpChangeRestore) {
    // The event that must survive: it is in the backup, while the one added later is not.
    AddEvent("Spring Cup");
    const std::string backup = (m_consoleFolder.Path() / "Monday.kvz").string();
    RunDialog(0, backup, "m5-create-e2e-working.png");

    // The file holds the server's data files, its points schemes and report templates (the shipped
    // ones its folder was seeded with among them) and no live data file.
    std::optional<std::string> bytes = platform::ReadWholeFile(backup);
    ASSERT_TRUE(bytes);
    std::vector<BackupArchive::Entry> entries;
    ASSERT_TRUE(BackupArchive::ReadArchive(Bytes(bytes->begin(), bytes->end()), entries, nullptr));
    std::vector<std::string> paths;
    for (const auto& entry : entries)
        paths.push_back(entry.path);
    EXPECT_NE(std::find(paths.begin(), paths.end(), "Data\\RestoreBackup\\Events.data"), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), "Points\\Season.xml"), paths.end());
    // The only data folder allowed is the work folder. A live file such as Data\Events.data
    // matches none of the prefixes and fails here with its path.
    for (const std::string& path : paths)
        EXPECT_TRUE(path.rfind("Data\\RestoreBackup\\", 0) == 0 || path.rfind("Points\\", 0) == 0 ||
                    path.rfind("Documents\\", 0) == 0 || path.rfind("Log\\", 0) == 0)
            << path;
    EXPECT_NE(std::find(paths.begin(), paths.end(), "Documents\\A4\\Race.pmt"), paths.end());
    // The server's work folder is empty again.
    PumpUntil([&] { return fs::is_empty(Home() / "Data" / "RestoreBackup"); },
              "the work folder was not emptied");

    // Change: another event, and the points scheme.
    AddEvent("Summer Cup");
    ASSERT_TRUE(
        platform::ReplaceFileAtomically(Home() / "Points" / "Season.xml", "<points>changed</points>"));

    // A server that never made a backup has no work folder: the restore makes it.
    fs::remove_all(Home() / "Data" / "RestoreBackup");
    // Restore: the server reloads and the client reconnects to the backed-up data.
    RunDialog(1, backup, "m5-restore-e2e-working.png");
    // The count must reach 2, one full set of data from the first connection and one after the
    // restore. Looking for events earlier could still find the old data, with Summer Cup in it.
    PumpUntil([&] { return ClientModule::Slot()->GetAllDataCount() == 2; },
              "the client did not connect again");
    EXPECT_NE(FindEvent("Spring Cup"), nullptr);
    // A restore replaces the data and does not merge it, so the event added after the backup has
    // to be gone.
    EXPECT_EQ(FindEvent("Summer Cup"), nullptr);
    EXPECT_EQ(*platform::ReadWholeFile(Home() / "Points" / "Season.xml"), "<points>season</points>");
    // After a restore, too, the uploaded copies must not stay behind in the work folder.
    PumpUntil([&] { return fs::is_empty(Home() / "Data" / "RestoreBackup"); },
              "the work folder was not emptied");
}

}  // namespace restore_backup_dlg_test
