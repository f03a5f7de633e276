// The track records dialog offscreen without a server: what its list rows show, how New, typing,
// Delete, Import and Export act on the working copy and the list, with files chosen and questions
// answered from a script. What needs the mirror is in TrackServerTest.
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QTest>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLineEdit>

#include <fstream>
#include <string>
#include <vector>

#include "console/setup/TrackRecordsDialog.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVFileDialogEx.h"
#include "controls/QRVInterface.h"
#include "controls/QRVTimeCtrl.h"
#include "controls/TextCodec.h"
#include "controls/tests/TimeCtrlTestSupport.h"
#include "platform/tests/TempFolder.h"

namespace track_dialogs_test {

// QRVTIME counts microseconds, for lap times and dates alike.
constexpr QRVTIME kSecond = 1000000;
constexpr QRVTIME kMillisecond = 1000;

// Runs the real dialog with a clock, prompter and file chooser under the test's control. The
// dialog gets pointers to these members, so they have to outlive it.
class TrackRecordsDialogTest : public consoletest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        m_look.Initialize();
        // The clock goes in at construction, so new records are dated by m_clock and a test can
        // predict their date exactly.
        m_dialog = std::make_unique<CTrackRecordsDialog>(nullptr, m_clock.Function());
        m_dialog->Initialize(nullptr, &m_look);
        m_dialog->SetPrompter(&m_prompter);
        m_dialog->SetFileChooser(&m_chooser);
        m_dialog->show();
        // Checks the model's signals and indexes through every later change. In Fatal mode an
        // inconsistency ends the whole test program instead of failing one check. It needs the
        // dialog's model, so it comes after the dialog.
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_dialog->GetModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    // The tester watches a model reached through the dialog, so it goes first. The dialog goes
    // before the base fixture is torn down.
    void TearDown() override {
        m_tester.reset();
        m_dialog.reset();
        ProgramTest::TearDown();
    }

    // Reads the display text through the model, which is what the list shows, and not from the
    // record itself.
    std::string Cell(int row, int column) const {
        return FromQString(m_dialog->GetModel()->index(row, column).data().toString());
    }
    std::vector<std::string> ClassColumn() const {
        std::vector<std::string> classes;
        for (int row = 0; row < m_dialog->GetModel()->rowCount(); ++row)
            classes.push_back(Cell(row, CTrackRecordsModel::ColumnClass));
        return classes;
    }
    // New, then waits for the dialog's timer to select the new row.
    void NewRecord() {
        // A new record is appended, so the count before the command is the index of the new row:
        // with two records present, row 2 is awaited. QTRY_COMPARE keeps the event loop running,
        // without which the timer could not fire.
        const int row = m_dialog->GetRecords().TrackRecordsGetCount();
        m_dialog->OnCommand(CTrackRecordsDialog::kCommandNew);
        QTRY_COMPARE(m_dialog->GetSelectedRow(), row);
    }
    // Changes the class of the selected row. The old text is selected first so that the first key
    // replaces it, and real key events are sent so that the dialog reacts as it does to an
    // operator's typing.
    void TypeClass(const std::string& text) {
        QLineEdit* edit = m_dialog->GetClassCombo()->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, ToQString(text));
    }
    // Binary mode keeps the \r\n line ends as given. The temporary stream closes at the end of its
    // statement, so the file is complete when the path is returned.
    std::filesystem::path WriteFile(const std::string& name, const std::string& bytes) {
        const auto path = m_files.Path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Members are destroyed in reverse order, so the dialog and tester, declared last, would still
    // go before the clock, prompter and chooser.
    consoletest::TestClock m_clock{1'700'000'000 * kSecond};
    consoletest::ScriptedPrompter m_prompter;
    consoletest::ScriptedFileChooser m_chooser;
    CQRVInterface m_look;
    TempFolder m_files;
    std::unique_ptr<CTrackRecordsDialog> m_dialog;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

TEST(TrackRecordsModelTest, RowsShowShortLapTimesTheDateAndNothingForDatesNoCalendarHolds) {
    struct Row {
        QRVTIME lapTime;
        const char* time;
        QRVTIME date;
        bool dated;
    };
    // Leading zero units are dropped: 83'456 ms gives 1:23.456, and 3723.4 s gives 1:02:03.400
    // with the later fields padded to two digits. The date 0 is shown, whereas one second before
    // it, the absent time and 2^32 seconds leave the cell blank.
    const Row rows[] = {
        {0, "0.000", 0, true},
        {59'900 * kMillisecond, "59.900", 1'700'000'000 * kSecond, true},
        {83'456 * kMillisecond, "1:23.456", -kSecond, false},
        {3723 * kSecond + 400 * kMillisecond, "1:02:03.400", QRVTIME_NONE, false},
        {QRVTIME_NONE, "-.---", 0x100000000LL * kSecond, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.time);
        CTrackRecordEntry entry{"Senior", row.lapTime, row.date, "wet"};
        EXPECT_EQ(CTrackRecordsModel::CellText(entry, CTrackRecordsModel::ColumnTime), row.time);
        EXPECT_EQ(CTrackRecordsModel::CellText(entry, CTrackRecordsModel::ColumnClass), "Senior");
        EXPECT_EQ(CTrackRecordsModel::CellText(entry, CTrackRecordsModel::ColumnComment), "wet");
        // Only the presence of a date text is compared, so the test does not depend on the date
        // format.
        EXPECT_EQ(CTrackRecordsModel::CellText(entry, CTrackRecordsModel::ColumnDate).empty(), !row.dated);
    }
}

TEST_F(TrackRecordsDialogTest, ANewRowIsSelectedByTheTimerAndItsClassFollowsEachKeystroke) {
    EXPECT_EQ(m_dialog->GetModel()->rowCount(), 0);
    EXPECT_FALSE(m_dialog->GetClassCombo()->isEnabled());
    EXPECT_FALSE(m_dialog->GetCommentEdit()->isEnabled());

    NewRecord();
    ASSERT_NE(m_dialog->GetCurrentEntry(), nullptr);
    EXPECT_TRUE(m_dialog->GetClassCombo()->isEnabled());
    EXPECT_TRUE(m_dialog->GetDatePicker()->isEnabled());
    EXPECT_EQ(Cell(0, CTrackRecordsModel::ColumnTime), "0.000");
    // The expected text comes from the same formatter with the clock's time, so no format is fixed
    // here. The next check rules out that both sides agree merely by being empty.
    EXPECT_EQ(Cell(0, CTrackRecordsModel::ColumnDate),
              CTrackRecordsModel::CellText({"", 0, m_clock.Now(), ""}, CTrackRecordsModel::ColumnDate));
    EXPECT_FALSE(Cell(0, CTrackRecordsModel::ColumnDate).empty());
    QLineEdit* edit = m_dialog->GetClassCombo()->lineEdit();
    std::string typed;
    // The loop runs over a std::string because a bare literal would also yield its terminating
    // null as a key.
    for (char c : std::string("Senior")) {
        QTest::keyClick(edit, c);
        typed += c;
        EXPECT_EQ(Cell(0, CTrackRecordsModel::ColumnClass), typed);
    }
    QTest::keyClicks(m_dialog->GetCommentEdit(), "dry");
    EXPECT_EQ(m_dialog->GetRecords().TrackRecordGetAt(0)->comment, "dry");
    // The date the operator did not touch keeps its microseconds.
    EXPECT_EQ(m_dialog->GetRecords().TrackRecordGetAt(0)->date, m_clock.Now());

    // A second row, renamed to a class that sorts first, stays where it is.
    m_clock.Advance(kSecond);
    NewRecord();
    TypeClass("Cadet");
    EXPECT_EQ(ClassColumn(), (std::vector<std::string>{"Senior", "Cadet"}));
    m_dialog->GetTimeCtrl()->setFocus();
    // How far one key press moves the time is left open. What counts is that the selected record
    // changes and the other one stays at 0.
    QTest::keyClick(m_dialog->GetTimeCtrl(), Qt::Key_Up);
    EXPECT_NE(m_dialog->GetRecords().TrackRecordGetAt(1)->lapTime, 0);
    EXPECT_EQ(m_dialog->GetRecords().TrackRecordGetAt(0)->lapTime, 0);
    // Typed on each field, the record takes every digit.
    controlstest::TypeIntoField(*m_dialog->GetTimeCtrl(), 0, "27");
    controlstest::TypeIntoField(*m_dialog->GetTimeCtrl(), 1, "47");
    controlstest::TypeIntoField(*m_dialog->GetTimeCtrl(), 2, "907");
    // Fields 0, 1 and 2 are minutes, seconds and milliseconds: 27 * 60 + 47 = 1667 s, and 907 ms
    // adds 907'000 microseconds.
    EXPECT_EQ(m_dialog->GetRecords().TrackRecordGetAt(1)->lapTime, (27 * 60 + 47) * kSecond + 907'000);
}

TEST_F(TrackRecordsDialogTest, DeleteShowsTheEntryThatMovesUpIntoTheSelectedPlace) {
    // NewRecord returns once the new row is selected, so each name lands in its own record and B
    // ends up in row 1.
    for (const char* name : {"A", "B", "C"}) {
        NewRecord();
        TypeClass(name);
    }
    m_dialog->SelectRow(1);
    ASSERT_EQ(m_dialog->GetCurrentEntry()->className, "B");
    // Row 1 stays selected and C moves up into it, so both the current entry and the class box
    // must now show C.
    m_dialog->OnCommand(CTrackRecordsDialog::kCommandDelete);
    EXPECT_EQ(ClassColumn(), (std::vector<std::string>{"A", "C"}));
    ASSERT_NE(m_dialog->GetCurrentEntry(), nullptr);
    EXPECT_EQ(m_dialog->GetCurrentEntry()->className, "C");
    EXPECT_EQ(m_dialog->GetClassCombo()->currentText(), QStringLiteral("C"));
    m_dialog->SelectRow(1);
    // C was the last row, so nothing moves into its place. The selection is then empty and the
    // fields are disabled; it does not fall back to A.
    m_dialog->OnCommand(CTrackRecordsDialog::kCommandDelete);
    EXPECT_EQ(ClassColumn(), std::vector<std::string>{"A"});
    EXPECT_EQ(m_dialog->GetCurrentEntry(), nullptr);
    EXPECT_FALSE(m_dialog->GetClassCombo()->isEnabled());
    // Nothing selected: nothing deleted.
    m_dialog->OnCommand(CTrackRecordsDialog::kCommandDelete);
    EXPECT_EQ(ClassColumn(), std::vector<std::string>{"A"});
}

TEST_F(TrackRecordsDialogTest, ImportAsksAboutKnownClassesSortsAndReportsRefusedFiles) {
    NewRecord();
    TypeClass("Senior");
    // Senior is already in the list and Cadet is not, so this file leads to exactly one question.
    const auto good =
        WriteFile("good.xml",
                  "<TRACKRECORDS>\r\n"
                  "<RECORD class=\"Senior\" comment=\"a\" laptime=\"0:01:05.000\" date=\"1\"/>\r\n"
                  "<RECORD class=\"Cadet\" comment=\"b\" laptime=\"0:01:30.000\" date=\"2\"/>\r\n"
                  "</TRACKRECORDS>\r\n");
    // The closing root tag is missing, so the file is refused as a whole and its complete Junior
    // record is not taken either.
    const auto bad = WriteFile("bad.xml", "<TRACKRECORDS>\r\n<RECORD class=\"Junior\"/>\r\n");
    // Each import uses up one path, and the empty third one stands for a cancelled file dialog.
    m_chooser.paths = {good, bad, {}};
    m_prompter.yes = {true};
    m_dialog->OnCommand(CTrackRecordsDialog::kCommandImport);
    ASSERT_EQ(m_chooser.asked.size(), 1u);
    EXPECT_TRUE(m_chooser.asked[0].open);
    EXPECT_EQ(m_chooser.asked[0].title, "Open a Track Records File");
    EXPECT_EQ(m_chooser.asked[0].filter, "Track Record Files (*.xml)|*.xml||");
    EXPECT_EQ(m_chooser.asked[0].flags, CQRVFileDialogEx::kOverwritePrompt |
                                            CQRVFileDialogEx::kPathMustExist |
                                            CQRVFileDialogEx::kFileMustExist);
    EXPECT_EQ(m_prompter.asked.size(), 1u);
    EXPECT_EQ(ClassColumn(), (std::vector<std::string>{"Cadet", "Senior"}));
    // The comment "a" comes from the file, which shows that the answer yes replaced the existing
    // Senior record.
    EXPECT_EQ(Cell(1, CTrackRecordsModel::ColumnComment), "a");
    EXPECT_TRUE(m_prompter.told.empty());

    m_dialog->OnCommand(CTrackRecordsDialog::kCommandImport);
    EXPECT_EQ(ClassColumn(), (std::vector<std::string>{"Cadet", "Senior"}));
    ASSERT_EQ(m_prompter.told.size(), 1u);
    EXPECT_EQ(m_prompter.told[0], "Open a Track Records File|The file " + bad.string() +
                                      " is damaged or is no track records file, so nothing was imported.");
    // Cancelled: nothing happens.
    m_dialog->OnCommand(CTrackRecordsDialog::kCommandImport);
    // No second message appears, while the third entry in asked proves that the file dialog did
    // open.
    EXPECT_EQ(m_prompter.told.size(), 1u);
    EXPECT_EQ(m_chooser.asked.size(), 3u);
}

TEST_F(TrackRecordsDialogTest, ExportAppendsTheExtensionOnlyWhereThePathLacksIt) {
    struct Row {
        const char* chosen;
        const char* written;
    };
    // The text .xml is looked for anywhere in the path and in lower case only. A folder named
    // my.xml.files therefore counts as having it, and RECORDS.XML gets a second extension.
    const Row rows[] = {
        {"/tmp/records", "/tmp/records.xml"},
        {"/tmp/records.xml", "/tmp/records.xml"},
        {"/tmp/my.xml.files/records", "/tmp/my.xml.files/records"},
        {"/tmp/RECORDS.XML", "/tmp/RECORDS.XML.xml"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chosen);
        EXPECT_EQ(CTrackRecordsDialog::ExportPath(row.chosen).string(), row.written);
    }

    NewRecord();
    TypeClass("Senior");
    // Neither path has the extension, so the files aimed at are season.xml in the existing folder
    // and season.xml in a folder that does not exist.
    m_chooser.paths = {m_files.Path() / "season", m_files.Path() / "missing" / "season"};
    m_dialog->OnCommand(CTrackRecordsDialog::kCommandExport);
    ASSERT_EQ(m_chooser.asked.size(), 1u);
    EXPECT_FALSE(m_chooser.asked[0].open);
    EXPECT_EQ(m_chooser.asked[0].title, "Save the Track Records");
    EXPECT_EQ(m_chooser.asked[0].filter, "XML Files (*.xml)|*.xml||");
    EXPECT_EQ(m_chooser.asked[0].fileName, "Track Records.xml");
    EXPECT_EQ(m_chooser.asked[0].flags,
              CQRVFileDialogEx::kOverwritePrompt | CQRVFileDialogEx::kPathMustExist);
    std::ifstream written(m_files.Path() / "season.xml", std::ios::binary);
    // The bytes on disk must equal the export text. A missing file would read as empty and fail
    // too, since even an empty list exports a root element.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), m_dialog->GetRecords().ExportText());
    EXPECT_TRUE(m_prompter.told.empty());

    m_dialog->OnCommand(CTrackRecordsDialog::kCommandExport);
    ASSERT_EQ(m_prompter.told.size(), 1u);
    // rfind with position 0 tests whether the message starts with this text. The reason after the
    // bracket is left open.
    EXPECT_EQ(m_prompter.told[0].rfind("Save the Track Records|The file " +
                                           (m_files.Path() / "missing" / "season.xml").string() +
                                           " could not be written (",
                                       0),
              0u)
        << m_prompter.told[0];
}

}  // namespace track_dialogs_test
