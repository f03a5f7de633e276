// The run schedule: its pictures, clock texts and export formats without a display, then a
// two-day event on a real timing server: the rows in start order with a section at each change
// of day or type, starts moved alone or with the rest of their section (past midnight too),
// nothing written on Escape, everything on Close and before printing, and the exported files read
// back by Python's csv and html.parser.
#include <QtCore/QTimer>
#include <QtTest/QAbstractItemModelTester>
#include <QtWidgets/QApplication>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTimeEdit>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/tests/RMServerTestSupport.h"
#include "common/ProgramContext.h"
#include "console/launch/Launcher.h"
#include "console/launch/LauncherServices.h"
#include "console/print/output/PrintLaunch.h"
#include "console/setup/RunSchedule.h"
#include "console/setup/RunScheduleDialog.h"
#include "console/setup/SetupArea.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/ServerDataBuilder.h"
#include "controls/ListExport.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/tests/TimeCtrlTestSupport.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "datamodel/Track.h"
#include "platform/tests/TempFolder.h"

namespace run_schedule_test {

// The first test calls static helpers with tables of inputs and needs no server. The other two use
// a fixture that starts a server and client, sends events and runs through the client, and pumps
// until they can be found again in the client's data. One of them drives the schedule object
// directly; the other works through its dialogs, with callbacks in place of the start editor, file
// chooser, page opener and print dialog. Edits stay in the schedule until they are applied, so
// both check the rows first and the client's runs after a wait.
constexpr DWORD kDay1 = 20'000 * 86400;  // 5 October 2024, as record seconds
constexpr DWORD kDay2 = kDay1 + 86400;
// Both day constants are whole multiples of 86400, so adding hours to one gives the clock time the
// schedule shows: kDay1 + 9 * kHour reads 09:00.
constexpr DWORD kHour = 3600;

TEST(RunSchedule, PicturesClockTextsAndExportFormats) {
    struct Picture {
        WORD flags;
        BYTE type;
        int image;
    };
    // The expected numbers step from a base for each type: race is 10 idle and 11 running, and the
    // Final below, a race with data, is 12. Running wins when both flags are set, which is why the
    // fourth row expects 11 and not 12.
    const Picture pictures[] = {
        {0, kRunTypePractice, 4},
        {kRunFlagRunning, kRunTypePractice, 5},
        {kRunFlagHasData, kRunTypeQualifying, 9},
        {kRunFlagRunning | kRunFlagHasData, kRunTypeRace, 11},
        {kRunFlagSingleCarQualifying, kRunTypeQualifying, 7},
        {0, kRunTypeRace, 10},
    };
    for (const Picture& row : pictures)
        EXPECT_EQ(CRunSchedule::GetImage(row.flags, row.type), row.image)
            << row.flags << "/" << int(row.type);

    EXPECT_EQ(CRunSchedule::TimeText(kDay1 + 14 * kHour + 5 * 60), "14:05");
    // Seconds are dropped, not rounded or shown, so half a minute past midnight still reads 00:00.
    EXPECT_EQ(CRunSchedule::TimeText(kDay1 + 30), "00:00");

    struct Export {
        const char* chosen;
        int filter;
        const char* written;
        int format;
    };
    // An extension already in the path beats the chosen filter, in either letter case:
    // schedule.CSV with filter 3 stays CSV. Without an extension the filter supplies one, 1 to 3
    // giving .csv, .txt and .html. An extension that is not known gives format 0 and leaves the
    // path as it was.
    const Export exports[] = {
        {"/x/schedule", 1, "/x/schedule.csv", CListExport::FormatCSV},
        {"/x/schedule", 2, "/x/schedule.txt", CListExport::FormatTXT},
        {"/x/schedule", 3, "/x/schedule.html", CListExport::FormatHTML},
        {"/x/schedule.CSV", 3, "/x/schedule.CSV", CListExport::FormatCSV},
        {"/x/schedule.htm", 1, "/x/schedule.htm", CListExport::FormatHTML},
        {"/x/schedule.txt", 1, "/x/schedule.txt", CListExport::FormatTXT},
        {"/x/schedule.pdf", 1, "/x/schedule.pdf", 0},
    };
    for (const Export& row : exports) {
        SCOPED_TRACE(row.chosen);
        // ExportFormat may append an extension to the path it is given, so each row hands it a
        // fresh variable that can be compared afterwards.
        std::filesystem::path path = row.chosen;
        EXPECT_EQ(CRunScheduleDialog::ExportFormat(path, row.filter), row.format);
        EXPECT_EQ(path.string(), row.written);
    }
}

class RunScheduleServerTest : public clienttest::RMServerTest {
protected:
    // A fatal assertion leaves just the function it is in, so the wrapper is what stops SetUp when
    // the server or client fails to start. The application object comes first because the tests
    // create widgets.
    void SetUp() override {
        consoletest::TestApplication();
        ASSERT_NO_FATAL_FAILURE(StartWithClient(servertest::kQuietDecoders));
        m_look.Initialize();
    }

    consoletest::ServerDataBuilder Data() { return {Client(), m_console}; }
    CRun* FindRun(const std::string& name) { return Data().FindRun(name); }
    // Leaving the parent out makes a top-level event; passing an event's id makes a group inside
    // it. The returned id serves as owner for runs and further groups.
    DWORD AddEvent(const std::string& name, DWORD parent = QRV_NO_ID) {
        return Data().AddEvent(name, parent);
    }

    struct NewRun {
        const char* name;
        DWORD owner;
        BYTE type;
        WORD flags;
        DWORD start;
    };
    // Fills in one new record per entry, sends them together with a single Synchronize, then pumps
    // until each name can be looked up. Names must differ within a test, since the lookup by name
    // is how the runs are recognised.
    void AddRuns(const std::vector<NewRun>& runs) {
        for (const NewRun& fields : runs) {
            CModifyRun* run = Client().RunGetNew();
            run->SetName(fields.name);
            run->SetEventID(fields.owner);
            run->SetRunType(fields.type);
            // Combining two WORD values with | yields an int, hence the cast back. Each test run
            // gets the yellow-counting flag on top of its own flags.
            run->SetFlags(static_cast<WORD>(kRunFlagCountDuringYellow | fields.flags));
            run->SetDate(fields.start);
        }
        Client().Synchronize();
        PumpUntil(
            [&] {
                // The check covers the run flagged as deleted too, so that run really is in the
                // client's data when the schedule leaves it out.
                for (const NewRun& fields : runs)
                    if (FindRun(fields.name) == nullptr)
                        return false;
                return true;
            },
            "the runs did not come back");
    }

    // The two-day meeting: two groups, a run beside them in the event itself, another event's run
    // and a deleted run, none of which three the schedule lists.
    void PrepareMeeting() {
        // Events are added parents first, because each group needs the id of its parent. The tests
        // read m_event afterwards, so this must run before a schedule or dialog is given the
        // event.
        m_event = AddEvent("Summer Cup");
        const DWORD karts = AddEvent("Karts", m_event);
        const DWORD cars = AddEvent("Cars", m_event);
        const DWORD other = AddEvent("Winter Cup");
        const DWORD otherGroup = AddEvent("Ice", other);
        // The starts are picked for the cases tested later. Warm-up and Free Practice tie at
        // 09:00, and the heats at 21:00 and 22:00 are late enough that a two-hour shift carries
        // the second one to midnight.
        AddRuns({
            {"Warm-up", karts, kRunTypePractice, 0, kDay1 + 9 * kHour},
            {"Free Practice", cars, kRunTypePractice, 0, kDay1 + 9 * kHour},
            {"Qualifying", karts, kRunTypeQualifying, 0, kDay1 + 10 * kHour + 1800},
            {"Timed Laps", cars, kRunTypeQualifying, kRunFlagSingleCarQualifying, kDay1 + 11 * kHour},
            {"Heat 1", karts, kRunTypeRace, 0, kDay1 + 21 * kHour},
            {"Heat 2", karts, kRunTypeRace, 0, kDay1 + 22 * kHour},
            {"Final", cars, kRunTypeRace, kRunFlagHasData, kDay2 + 15 * kHour},
            {"Parade", m_event, kRunTypePractice, 0, kDay1 + 8 * kHour},
            {"Ice Race", otherGroup, kRunTypeRace, 0, kDay1 + 8 * kHour},
            {"Dropped", karts, kRunTypeRace, kRunFlagDeleted, kDay1 + 12 * kHour},
        });
    }

    // "section: date|type" or "name time" per row.
    static std::vector<std::string> Rows(const CRunSchedule& schedule) {
        // Flattens the schedule to text so that a whole layout can be compared in one assertion. A
        // section row keeps its date in the time column and its type in the group column; for a
        // run the clock text is made from the stored start.
        std::vector<std::string> rows;
        for (int row = 0; row < schedule.GetRowCount(); ++row) {
            if (schedule.GetRows()[static_cast<size_t>(row)].kind == CRunSchedule::KindSection)
                rows.push_back("section: " + schedule.CellText(row, CRunSchedule::ColumnTime) + "|" +
                               schedule.CellText(row, CRunSchedule::ColumnGroup));
            else
                rows.push_back(schedule.CellText(row, CRunSchedule::ColumnName) + " " +
                               CRunSchedule::TimeText(schedule.GetRows()[static_cast<size_t>(row)].start));
        }
        return rows;
    }
    // Gives the first row whose name cell matches, or -1 if there is none. Rows change places when
    // starts move, so callers look the row up again before each use.
    static int RowOf(const CRunSchedule& schedule, const std::string& name) {
        for (int row = 0; row < schedule.GetRowCount(); ++row)
            if (schedule.CellText(row, CRunSchedule::ColumnName) == name)
                return row;
        return -1;
    }

    // The output of a Python program that reads `file`.
    static std::string Python(const std::string& program, const std::filesystem::path& file,
                              const std::filesystem::path& folder) {
        const auto script = folder / "read.py";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the script before Python is started on it.
        std::ofstream(script) << program;
        const std::string command = std::string(TARVEX_PYTHON) + " " + script.string() + " " + file.string();
        std::string output;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[512];
            size_t read = 0;
            while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                output.append(buffer, read);
            // pclose returns the program's exit status, so an exception in the Python code, such
            // as a file it cannot open, fails the test here along with the command that was run.
            EXPECT_EQ(::pclose(pipe), 0) << command;
        }
        return output;
    }

    // Lent by pointer to the launcher and dialogs, so it lives in the fixture and outlasts them.
    CQRVInterface m_look;
    DWORD m_event = 0;
};

TEST_F(RunScheduleServerTest, TheEventsRunsInStartOrderWithSectionsAndMovedStarts) {
    ASSERT_NO_FATAL_FAILURE(PrepareMeeting());
    // The expected rows take their dates from the same DateText the schedule offers, so the
    // comparison does not depend on how a date is written.
    const std::string day1 = CRunSchedule::DateText(kDay1);
    const std::string day2 = CRunSchedule::DateText(kDay2);
    CRunSchedule schedule;
    schedule.Prepare(&Client(), m_event);
    // Equal starts keep the mirror's order; another day of the same type starts a section, and so
    // does single-car qualifying after qualifying on the same day.
    const std::vector<std::string> built = {
        "section: " + day1 + "|Practice",
        "Warm-up 09:00",
        "Free Practice 09:00",
        "section: " + day1 + "|Qualifying",
        "Qualifying 10:30",
        "section: " + day1 + "|Single Car Qualifying",
        "Timed Laps 11:00",
        "section: " + day1 + "|Race",
        "Heat 1 21:00",
        "Heat 2 22:00",
        "section: " + day2 + "|Race",
        "Final 15:00",
    };
    EXPECT_EQ(Rows(schedule), built);
    EXPECT_EQ(schedule.CellText(RowOf(schedule, "Free Practice"), CRunSchedule::ColumnGroup), "Cars");
    // The Final is a race with data, which is picture 12; a section row has no picture and answers
    // -1.
    EXPECT_EQ(schedule.CellImage(RowOf(schedule, "Final")), 12);
    EXPECT_EQ(schedule.CellImage(0), -1);
    EXPECT_EQ(schedule.InfoText(RowOf(schedule, "Heat 1")), "Karts - Heat 1");

    struct Move {
        const char* name;
        const char* run;
        DWORD start;
        bool following;
        std::vector<std::string> rows;
    };
    // Shifts are relative. Moving Heat 1 from 21:00 to 23:00 adds two hours, so Heat 2 goes from
    // 22:00 to 00:00 of the second day and joins that day's races, while the Final stays at 15:00.
    // Qualifying goes back an hour to 09:30, but Timed Laps keeps 11:00 because it belongs to
    // another section.
    const std::vector<Move> moves = {
        {"a section row does nothing", nullptr, 0, true, built},
        {"one run alone: it moves before its neighbour",
         "Free Practice",
         kDay1 + 8 * kHour,
         false,
         {"section: " + day1 + "|Practice", "Free Practice 08:00", "Warm-up 09:00",
          "section: " + day1 + "|Qualifying", "Qualifying 10:30",
          "section: " + day1 + "|Single Car Qualifying", "Timed Laps 11:00", "section: " + day1 + "|Race",
          "Heat 1 21:00", "Heat 2 22:00", "section: " + day2 + "|Race", "Final 15:00"}},
        {"with the rest of its section, past midnight into the next day's section",
         "Heat 1",
         kDay1 + 23 * kHour,
         true,
         {"section: " + day1 + "|Practice", "Free Practice 08:00", "Warm-up 09:00",
          "section: " + day1 + "|Qualifying", "Qualifying 10:30",
          "section: " + day1 + "|Single Car Qualifying", "Timed Laps 11:00", "section: " + day1 + "|Race",
          "Heat 1 23:00", "section: " + day2 + "|Race", "Heat 2 00:00", "Final 15:00"}},
        {"the runs after the next section stay",
         "Qualifying",
         kDay1 + 9 * kHour + 1800,
         true,
         {"section: " + day1 + "|Practice", "Free Practice 08:00", "Warm-up 09:00",
          "section: " + day1 + "|Qualifying", "Qualifying 09:30",
          "section: " + day1 + "|Single Car Qualifying", "Timed Laps 11:00", "section: " + day1 + "|Race",
          "Heat 1 23:00", "section: " + day2 + "|Race", "Heat 2 00:00", "Final 15:00"}},
    };
    // The cases build on each other: each starts from the rows the one before left, so Free
    // Practice stays at 08:00 in the later lists. Their order cannot be changed without new
    // expectations.
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        // A case without a run name uses row 0, the first section heading, for which SetStart must
        // return false and change nothing.
        const int row = move.run != nullptr ? RowOf(schedule, move.run) : 0;
        EXPECT_EQ(schedule.SetStart(row, move.start, move.following), move.run != nullptr);
        EXPECT_EQ(Rows(schedule), move.rows);
    }

    // Written once: the four moved runs, and the mirror follows the server's broadcast.
    EXPECT_EQ(schedule.ApplySettings(), 4);
    PumpUntil(
        [&] {
            return FindRun("Heat 1")->GetDate() == kDay1 + 23 * kHour &&
                   FindRun("Heat 2")->GetDate() == kDay2 &&
                   FindRun("Free Practice")->GetDate() == kDay1 + 8 * kHour &&
                   FindRun("Qualifying")->GetDate() == kDay1 + 9 * kHour + 1800;
        },
        "the moved starts did not come back");
    // Warm-up changed its row when Free Practice moved ahead of it, but not its start, so its
    // record must be as it was.
    EXPECT_EQ(FindRun("Warm-up")->GetDate(), kDay1 + 9 * kHour);
}

TEST_F(RunScheduleServerTest, TheDialogWritesOnCloseAndPrintNeverOnEscape) {
    ASSERT_NO_FATAL_FAILURE(PrepareMeeting());
    CDialogFactory factory;
    consoletest::RegisterAreaDialogs(&RegisterSetupArea, factory);
    // The print dialog, recorded.
    struct Printed {
        std::string templateName;
        std::string uniqueID;
        DWORD heatStartThen = 0;
    };
    // Static because a member function of a local class cannot use the enclosing function's
    // automatic variables. It therefore outlives the test body and is cleared in case the test is
    // run more than once in a process.
    static std::vector<Printed> printed;
    printed.clear();
    class RecordingPrint : public CLaunchedDialog {
    public:
        explicit RecordingPrint(CRMComm* client) : m_client(client) {}
        // Returns at once with OK instead of waiting for a user, so the print command finishes
        // within the call and its request can be checked straight after.
        int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
            printed.push_back({request.values.GetString(printlaunch::detail::kTemplateName),
                               request.printParameters->GetString("UniqueID"), 0});
            return kIDOK;
        }
        CRMComm* m_client;
    };
    // The factory calls this to create a dialog for the print id, so the launcher reaches the
    // recorder by the same route as any registered dialog.
    factory.Register(printlaunch::kPrintTemplate,
                     [this] { return std::make_unique<RecordingPrint>(&Client()); });
    consoletest::ScriptedPrompter prompter;
    CLauncher launcher(nullptr, &factory, &prompter);
    launcher.Initialize(SConsoleServices{.client = &Client(), .look = &m_look});

    // Escape after moving a run writes nothing.
    {
        CRunScheduleDialog dialog;
        // The list's model keeps the rules of item models as the schedule is built and moved.
        QAbstractItemModelTester tester(dialog.GetList()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        dialog.Initialize(&Client(), &m_look, &launcher, nullptr);
        dialog.SetEventID(m_event);
        // Takes the place of the modal start-time dialog. It receives the run's text and changes
        // start and following by reference; returning true means the user accepted.
        dialog.SetStartEditor([](const std::string& info, DWORD& start, bool& following) {
            EXPECT_EQ(info, "Cars - Final");
            start += kHour;
            following = false;
            return true;
        });
        dialog.show();
        dialog.SelectRow(RowOf(dialog.GetSchedule(), "Final"));
        // The double-click handler works on the selected row, so the row has to be selected first.
        dialog.OnDblClkScheduleList();
        // The Final has the latest start and so is the last row. Its move from 15:00 to 16:00 is
        // visible in the schedule before anything is written.
        EXPECT_EQ(dialog.GetSchedule().GetRows().back().start, kDay2 + 16 * kHour);
        // In Qt the Escape key ends a dialog through reject(). Afterwards the schedule is empty,
        // so the moved start is gone with its row.
        dialog.reject();
        EXPECT_EQ(dialog.GetSchedule().GetRowCount(), 0);
    }
    // Something else is sent and comes back: had the schedule written, its start would be there.
    CModifyRun* marker = Client().RunGetModify(FindRun("Warm-up"));
    // The run keeps this name for the rest of the test, so the later lookups and the expected CSV
    // say Warm-up 1.
    marker->SetName("Warm-up 1");
    Client().Synchronize();
    PumpUntil([&] { return FindRun("Warm-up 1") != nullptr; }, "the renamed run did not come back");
    EXPECT_EQ(FindRun("Final")->GetDate(), kDay2 + 15 * kHour);

    // The start-time dialog itself: the time of day only, for one run or the rest of its section.
    {
        CRunScheduleSettingsDialog settings;
        settings.Initialize(&Client(), &m_look);
        // The 17 seconds do not appear in the HH:mm picker. They are there to show that editing
        // the time keeps them.
        settings.SetInfo(kDay1 + 21 * kHour + 17, "Karts - Heat 1");
        settings.show();
        settings.activateWindow();
        // Typed keys reach the picker only when its window is active, so the test stops here if
        // activation fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
        EXPECT_TRUE(settings.GetThisRunButton()->isChecked());
        controlstest::TypeIntoPicker(*settings.GetTimePicker(), 4, "15");
        controlstest::TypeIntoPicker(*settings.GetTimePicker(), 1, "20");
        EXPECT_EQ(settings.GetTimePicker()->time().toString(QStringLiteral("HH:mm")),
                  QStringLiteral("20:15"));
        settings.GetFollowingButton()->setChecked(true);
        consoletest::ExpectNothingClipped(settings);
        consoletest::SaveShot(settings, "schedule_start_time.png");
        settings.OnOK();
        // The day and the hidden seconds come from the original start, the hour and minute from
        // the picker: 20:15:17 on the first day.
        EXPECT_EQ(settings.GetStart(), kDay1 + 20 * kHour + 15 * 60 + 17);
        EXPECT_TRUE(settings.IsApplyToFollowing());
    }

    // Print writes the moved starts first, then prints the event's schedule; Close writes again.
    TempFolder folder;
    {
        CRunScheduleDialog dialog;
        // The list's model keeps the rules of item models as the schedule is built and moved.
        QAbstractItemModelTester tester(dialog.GetList()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        dialog.Initialize(&Client(), &m_look, &launcher, nullptr);
        dialog.SetEventID(m_event);
        dialog.SetPrompter(&prompter);
        dialog.SetStartEditor([](const std::string&, DWORD& start, bool& following) {
            start -= kHour;
            following = true;
            return true;
        });
        std::vector<std::filesystem::path> opened;
        dialog.SetPageOpener([&](const std::filesystem::path& path) { opened.push_back(path); });
        // Each export command takes the next entry. The first has no extension and becomes
        // schedule.csv by its filter; the second is HTML in spite of filter 1; the third names a
        // folder that does not exist, so writing fails; the fourth has an extension with no
        // format.
        std::vector<std::pair<std::filesystem::path, int>> choices = {
            {folder.Path() / "schedule", 1},
            {folder.Path() / "schedule.html", 1},
            {folder.Path() / "missing" / "schedule.html", 3},
            {folder.Path() / "schedule.pdf", 1},
        };
        size_t choice = 0;
        // Where each export dialog starts: the documents folder (else home), then the last folder.
        CProfile profile((folder.Path() / "Tarvex.ini").string());
        // The program profile is a global pointer to this local object. It has to be reset before
        // the block ends, or it would point at a destroyed profile.
        CProfile::SetProgramProfile(&profile);
        std::vector<std::string> proposed;
        // Stands in for the file dialog and notes the location each export proposes. Once the list
        // is used up it returns false, as a cancelled dialog would.
        dialog.SetExportChooser([&](const CFileChoice& asked, std::filesystem::path& path, int& filter) {
            proposed.push_back(asked.fileName);
            EXPECT_EQ(asked.filter,
                      "CSV files (*.csv)|*.csv|Text file (*.txt)|*.txt|HTML files (*.html)|*.html||");
            if (choice >= choices.size())
                return false;
            path = choices[choice].first;
            filter = choices[choice].second;
            ++choice;
            return true;
        });
        dialog.resize(dialog.size());
        dialog.show();
        consoletest::ExpectNothingClipped(dialog);
        consoletest::SaveShot(dialog, "schedule_two_days.png");

        dialog.SelectRow(RowOf(dialog.GetSchedule(), "Heat 1"));
        dialog.OnDblClkScheduleList();
        dialog.OnCommand(CRunScheduleDialog::kCommandPrint);
        // Stops the test before printed[0] is read if no request arrived. More than one request
        // for a single command is a failure as well.
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_EQ(printed[0].templateName, "EventSchedule.pmt");
        EXPECT_EQ(printed[0].uniqueID, std::to_string(m_event));
        // One edit with following set moves both heats back an hour, 21:00 to 20:00 and 22:00 to
        // 21:00. The dialog is still open here, so the write must come from the print command and
        // not from closing.
        PumpUntil(
            [&] {
                return FindRun("Heat 1")->GetDate() == kDay1 + 20 * kHour &&
                       FindRun("Heat 2")->GetDate() == kDay1 + 21 * kHour;
            },
            "print did not write the moved starts");

        // Exports: CSV by the first filter, HTML opened once written; a file that cannot be written
        // is reported and not opened; another extension writes nothing.
        for (size_t i = 0; i < choices.size(); ++i)
            dialog.OnCommand(CRunScheduleDialog::kCommandExport);
        // The CSV file was written but is not opened, so one path is expected although two exports
        // succeed.
        EXPECT_EQ(opened, std::vector<std::filesystem::path>{folder.Path() / "schedule.html"});
        // One message for four exports: the failed write is reported, while the .pdf choice ends
        // without a message.
        ASSERT_EQ(prompter.told.size(), 1u);
        EXPECT_NE(prompter.told[0].find("missing"), std::string::npos) << prompter.told[0];
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "schedule.pdf"));
        CProfile::SetProgramProfile(nullptr);
        ASSERT_EQ(proposed.size(), choices.size());
        EXPECT_TRUE(proposed[0].ends_with("/")) << proposed[0];
        // rfind with position 0 can match just at the start of the text, so a result other than 0
        // means the first proposal does not begin with the program's folder.
        EXPECT_NE(proposed[0].rfind(CProgramContext::GetProgramFolder().string(), 0), 0u) << proposed[0];
        // The last proposal follows the failed export into the missing folder and still names the
        // old one, so a failed write does not replace the remembered folder.
        for (size_t i = 1; i < proposed.size(); ++i)
            EXPECT_EQ(proposed[i], folder.Path().string() + "/") << i;

        // Python's csv module asks for newline='' so that it handles line ends itself. Joining the
        // cells with | keeps empty cells visible in the text compared below.
        const std::string csv = Python(
            "import csv, sys\n"
            "for row in csv.reader(open(sys.argv[1], encoding='cp1252', newline='')):\n"
            "    print('|'.join(row))\n",
            folder.Path() / "schedule.csv", folder.Path());
        const std::string day1 = CRunSchedule::DateText(kDay1);
        EXPECT_NE(csv.find("#|Time|Group|Name\n"), std::string::npos) << csv;
        // The # column is empty in these rows, so each line starts with |. The section line also
        // ends with one, as it has a date and a type but no name.
        EXPECT_NE(csv.find("|" + day1 + "|Practice|\n|09:00|Karts|Warm-up 1\n|09:00|Cars|Free Practice\n"),
                  std::string::npos)
            << csv;
        EXPECT_NE(csv.find("|20:00|Karts|Heat 1\n|21:00|Karts|Heat 2\n"), std::string::npos) << csv;

        // Text inside the title is collected apart from the table cells and printed first, so the
        // first output line is the page title and the second holds the cells joined with |.
        const std::string html = Python(
            "import sys\n"
            "from html.parser import HTMLParser\n"
            "class P(HTMLParser):\n"
            "    def __init__(self):\n"
            "        super().__init__(); self.open = set(); self.cells = []; self.title = ''\n"
            "    def handle_starttag(self, tag, attrs): self.open.add(tag)\n"
            "    def handle_endtag(self, tag): self.open.discard(tag)\n"
            "    def handle_data(self, data):\n"
            "        if 'title' in self.open: self.title += data\n"
            "        elif self.open & {'td', 'th'} and data.strip(): self.cells.append(data.strip())\n"
            "p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read())\n"
            "print(p.title); print('|'.join(p.cells))\n",
            folder.Path() / "schedule.html", folder.Path());
        EXPECT_EQ(html.substr(0, html.find('\n')), "Summer Cup");
        EXPECT_NE(html.find("Timed Laps"), std::string::npos) << html;
        EXPECT_NE(html.find("Single Car Qualifying"), std::string::npos) << html;

        // Close writes what changed since.
        dialog.SetStartEditor([](const std::string&, DWORD& start, bool& following) {
            start += 2 * kHour;
            following = false;
            return true;
        });
        dialog.SelectRow(RowOf(dialog.GetSchedule(), "Warm-up 1"));
        dialog.OnDblClkScheduleList();
        dialog.GetCloseButton()->click();
        EXPECT_FALSE(dialog.isVisible());
    }
    // The wait comes after the dialog has been destroyed, so the new start must have been handed
    // to the client by the click on Close.
    PumpUntil([&] { return FindRun("Warm-up 1")->GetDate() == kDay1 + 11 * kHour; },
              "close did not write the moved start");
}

}  // namespace run_schedule_test
