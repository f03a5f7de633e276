// The run settings and class dialogs on a real timing server, opened through the launcher as the
// console opens them: runs created one after another with Next, a race whose qualification rule
// the server applies to its results, a single-car qualifying run, the default run edited from the
// general settings' Edit button, and classes created and renamed in the competitor database, a
// group and a run.
#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTimeEdit>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/RMView.h"
#include "client/RMViewRow.h"
#include "client/tests/RMServerTestSupport.h"
#include "common/Package.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/settings/GeneralSettingsPages.h"
#include "console/setup/ClassDialog.h"
#include "console/setup/RunDialog.h"
#include "console/setup/SetupArea.h"
#include "console/setup/SetupLaunch.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/ServerDataBuilder.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVImageList.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTimeCtrl.h"
#include "controls/ToolkitLanguage.h"
#include "controls/tests/TimeCtrlTestSupport.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "datamodel/Track.h"
#include "platform/Path.h"
#include "platform/tests/CommaLocale.h"

namespace run_dialog_server_test {

// Passed as the owner in the competitor calls to reach the competitor database, in the same
// argument that otherwise takes the ID of a group or a run.
constexpr DWORD kDatabase = 0x80000000;
// Run times are counted in microseconds, so one second is 1'000'000 and the 30-second lap time
// further down is kMinute / 2. The 64-bit type leaves room for products such as 20 * kMinute =
// 1'200'000'000 and well beyond.
constexpr INT64 kMinute = 60'000'000;

// The rows of a results view, as they arrive.
class ViewWatcher : public CRMViewObserver {
public:
    // The count is taken afresh on every notification whatever its kind, so `rows` shows the view
    // as of the last one and stays 0 until the first arrives. Tests pump events and poll it
    // instead of reading the view straight after creating it.
    void OnNotifyData(ENotifyKind /*kind*/, CRMView* view) override { rows = view->GetRowCount(); }
    int rows = 0;
};

// Each test gets its own server, client and launcher. The usual course is to queue an action on
// the coming dialog with WhenShown, open the dialog through the launcher, which returns once the
// dialog is closed, and then pump events until the change has come back from the server. Results
// are read from the client's copy of the data only after that wait.
class RunDialogServerTest : public clienttest::RMServerTest {
protected:
    void SetUp() override {
        consoletest::TestApplication();
        // A fatal assertion inside the helper only leaves the helper, so the macro is needed to
        // end SetUp too. Without it the lines below would go on to use a client that may not have
        // been started.
        ASSERT_NO_FATAL_FAILURE(StartWithClient(servertest::kQuietDecoders));
        m_look.Initialize();
        // The launcher gets only a pointer to the factory, and the setup dialogs are registered
        // there before the first of them is asked for.
        consoletest::RegisterAreaDialogs(&RegisterSetupArea, m_factory);
        m_launcher = std::make_unique<CLauncher>(nullptr, &m_factory, &m_prompter);
        m_launcher->Initialize(SConsoleServices{.client = &Client(), .look = &m_look});
    }
    void TearDown() override {
        // The launcher was handed a pointer to the client, so it goes before the base class takes
        // its turn at tearing down.
        m_launcher.reset();
        clienttest::RMServerTest::TearDown();
    }

    // The builder is made anew for each call from the current client and console, so no test holds
    // one across a restart of either.
    consoletest::ServerDataBuilder Data() { return {Client(), m_console}; }
    CRun* FindRun(const std::string& name) { return Data().FindRun(name); }
    // Without a parent the event stands at the top level; with one it becomes a group inside that
    // event. The start date, in seconds since 1970, falls on 15 June 2025, which is the date a new
    // run's dialog is expected to offer.
    DWORD AddEvent(const std::string& name, DWORD parent = QRV_NO_ID) {
        return Data().AddEvent(name, parent, [](CModifyEvent& event) { event.SetStartDate(1'750'000'000); });
    }
    // Competitors of `owner`: (class, last name) pairs; waits until the owner holds them all.
    void AddCompetitors(DWORD owner, const std::vector<std::pair<std::string, std::string>>& competitors) {
        // The count before adding serves twice: the new numbers continue from it, and the wait
        // below expects exactly this many plus the new ones. A database that already holds four
        // class records gives its next three competitors the numbers 5, 6 and 7. Nothing else may
        // add to the owner meanwhile, or the equality could be missed.
        const int before = Client().CompetitorGetCount(owner);
        int number = before;
        for (const auto& [className, lastName] : competitors) {
            CModifyCompetitor* competitor = Client().CompetitorGetNew(owner);
            ++number;
            competitor->SetNumber(std::to_string(number));
            // The number makes the registration differ even between competitors with the same last
            // name: Ahlberg as number 1 becomes "Ahlberg1".
            competitor->SetCarRegistration(lastName + std::to_string(number));
            competitor->SetClass(className);
            competitor->SetLastName(lastName);
        }
        // One synchronisation after the loop sends all the prepared competitors together; they are
        // counted only once they have come back.
        Client().Synchronize();
        PumpUntil(
            [&] {
                return Client().CompetitorGetCount(owner) == before + static_cast<int>(competitors.size());
            },
            "the competitors did not come back");
    }
    // "class/last name/picture" of every competitor of `owner`, sorted.
    std::multiset<std::string> Competitors(DWORD owner) {
        // A multiset keeps equal entries apart, which the test of two identical class records
        // relies on. The picture is read from the grid source laps and is one above the index in
        // the picture list, 0 meaning none. A class record, known by its last name, gets its
        // registration as a fourth part, as in
        // "Seniors/ClassCompetitor/3/SeniorsClassCompetitorD".
        std::multiset<std::string> found;
        for (CBaseCompetitor* c = Client().CompetitorGetHead(owner); c != nullptr;
             c = Client().CompetitorGetNext(owner))
            found.insert(
                c->GetClass() + "/" + c->GetLastName() + "/" + std::to_string(c->GetGridSourceLaps()) +
                (c->GetLastName() == CClassDialog::kClassCompetitor ? "/" + c->GetCarRegistration() : ""));
        return found;
    }

    // Runs `act` on the dialog the launcher shows, once its modal loop runs; a dialog left open is
    // a failure and is closed.
    template <class Dialog>
    static void WhenShown(std::function<void(Dialog&)> act) {
        // This has to be called before the dialog is opened, because the opening call blocks. The
        // zero timer fires when events are next processed, which is inside the dialog's modal
        // loop. `act` is captured by value since this function has returned by then; what `act`
        // itself refers to lives in the test, which is still waiting in the opening call.
        QTimer::singleShot(0, [act] {
            // A null result covers both no modal widget and one of another class. The second kind
            // is rejected below, as otherwise its modal loop would wait for ever and the test with
            // it.
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                ADD_FAILURE() << "no dialog shown";
                if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    other->reject();
                return;
            }
            // An ASSERT that fails inside `act` leaves only `act`. The dialog is then still
            // visible, gets rejected below, and the test goes on after the opening call instead of
            // hanging there.
            act(*dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                dialog->reject();
            }
        });
    }

    // The rule is looked up by its item data and not by row. The index is set by program, which in
    // Qt emits no `activated` signal, so the dialog's handler is called here directly to bring the
    // value field and its label in line with the rule. A rule missing from the list gives row -1
    // and fails.
    static void PickRule(CRunDialog& dialog, int rule) {
        const int row = dialog.GetRuleCombo()->findData(rule);
        ASSERT_GE(row, 0);
        dialog.GetRuleCombo()->setCurrentIndex(row);
        dialog.OnSelchangeNotQualifiedTypeCombo();
    }
    // Takes a row of the type list, not a run type: the single-car row, for example, is stored as
    // a qualifying run with an extra flag. The handler is called by hand as in PickRule.
    static void PickType(CRunDialog& dialog, int row) {
        dialog.GetTypeCombo()->setCurrentIndex(row);
        dialog.OnSelchangeRunTypeCombo();
    }

    CQRVInterface m_look;
    CDialogFactory m_factory;
    consoletest::ScriptedPrompter m_prompter;
    // Declared last, so it is destroyed first: it points to the look, the factory and the prompter
    // above it.
    std::unique_ptr<CLauncher> m_launcher;
};

// The dialog is filled in once, and then only the name changes from run to run. That all three
// runs carry the same laps, time, start and rule shows that Next keeps the settings for the
// following run.
TEST_F(RunDialogServerTest, NextCreatesRacesWhoseRuleTheServerApplies) {
    const DWORD event = AddEvent("Spring Meeting");
    const DWORD group = AddEvent("Juniors", event);

    WhenShown<CRunDialog>([&](CRunDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Run Settings"));
        EXPECT_EQ(dialog.GetHeaderControl()->text(), QStringLiteral("Create a new run in Juniors"));
        EXPECT_EQ(dialog.GetNameEdit()->text(), QStringLiteral("New Run"));
        EXPECT_EQ(dialog.GetNameEdit()->selectedText(), QStringLiteral("New Run")) << "typing replaces it";
        EXPECT_TRUE(dialog.GetNextButton()->isVisible());
        // A new run takes the date of the group's event, shown in the date form of the console's
        // date fields: digits, no weekday or month name in the desktop's words.
        EXPECT_EQ(dialog.GetStartDate()->date(), QDate(2025, 6, 15));
        EXPECT_EQ(dialog.GetStartDate()->displayFormat(), CQRVDatePicker::DisplayFormat(QLocale()));
        EXPECT_EQ(dialog.GetStartDate()->text(),
                  QLocale().toString(QDate(2025, 6, 15), CQRVDatePicker::DisplayFormat(QLocale())));

        // The type comes first, since the rules on offer are checked for a race and the rule is
        // then picked from that list.
        PickType(dialog, CRunSettingsModel::RowRace);
        EXPECT_EQ(dialog.GetRuleCombo()->count(), 5);
        dialog.GetFinishModeCombo()->setCurrentIndex(CRunSettingsModel::FinishTimeAndLaps);
        dialog.OnSelChangeFinishCombo();
        EXPECT_TRUE(dialog.GetAndLabel()->isVisible());
        EXPECT_TRUE(dialog.GetFinishTime()->isEnabled());
        // The second argument is the place of the part within the field, and what stands there
        // depends on the field. Here part 1 is the minutes; in the minimum lap time further down
        // it is the seconds.
        controlstest::TypeIntoField(*dialog.GetFinishTime(), 1, "20");
        EXPECT_EQ(dialog.GetFinishTime()->GetTime(), 20 * kMinute);
        dialog.GetFinishLaps()->setValue(10);
        PickRule(dialog, CRunSettingsModel::RulePosition);
        // Picking the position rule fills in 30 as the starting value and relabels the field; only
        // then is the 2 entered, so that the rule's own value does not overwrite it.
        EXPECT_EQ(dialog.GetRuleValueEdit()->text(), QStringLiteral("30"));
        EXPECT_EQ(dialog.GetValueLabel()->text(), QStringLiteral("Not Qualified from Position:"));
        dialog.GetRuleValueEdit()->setText(QStringLiteral("2"));
        // Four digits typed in one go fill the hours and move on to the minutes.
        controlstest::TypeIntoPicker(*dialog.GetStartTime(), 1, "1430");
        EXPECT_EQ(dialog.GetStartTime()->time(), QTime(14, 30));
        consoletest::ExpectNothingClipped(dialog);
        consoletest::SaveShot(dialog, "run_race.png");

        for (const char* name : {"Heat 1", "Heat 2"}) {
            dialog.GetNameEdit()->setText(QString::fromLatin1(name));
            // Next stores a run and leaves the dialog open with the name back at "New Run" and
            // selected. The click would close the dialog if it acted as OK, hence the assertion
            // before the fields are read again.
            dialog.GetNextButton()->click();
            ASSERT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.GetNameEdit()->text(), QStringLiteral("New Run"));
            EXPECT_EQ(dialog.GetNameEdit()->selectedText(), QStringLiteral("New Run"));
        }
        dialog.GetNameEdit()->setText(QStringLiteral("Final"));
        dialog.GetOKButton()->click();
    });
    setuplaunch::AddRun(*m_launcher, group);

    // FindRun gives null until a run has come back from the server, so the loop below may use its
    // results only after this wait.
    PumpUntil([&] { return FindRun("Heat 1") && FindRun("Heat 2") && FindRun("Final"); },
              "the three runs did not come back");
    for (const char* name : {"Heat 1", "Heat 2", "Final"}) {
        SCOPED_TRACE(name);
        CRun* run = FindRun(name);
        EXPECT_EQ(run->GetEventID(), group);
        EXPECT_EQ(run->GetRunType(), kRunTypeRace);
        EXPECT_EQ(run->GetRaceLaps(), 10);
        EXPECT_EQ(run->GetRaceTime(), 20 * kMinute);
        // The date counts seconds, and the remainder by the 86400 seconds of a day is the time of
        // day: 14 * 3600 + 30 * 60 = 52200 for 14:30.
        EXPECT_EQ(run->GetDate() % 86400, 14u * 3600 + 30 * 60);
        EXPECT_NE(run->GetFlags() & kRunFlagCountDuringYellow, 0);
        // The rule is stored in text parameters: "type" names it and a second parameter holds its
        // limit, "maxpos" for positions and "percentage" for laps.
        EXPECT_EQ(run->GetParameterString("type"), "position");
        EXPECT_EQ(run->GetParameterString("maxpos"), "2");
    }
    // The last type chosen became the default type.
    PumpUntil([&] { return Client().GetDefaultRun()->GetRunType() == kRunTypeRace; },
              "the default run did not take the race type");

    // The server marks the first place qualified and the others not.
    const DWORD final = FindRun("Final")->GetID();
    AddCompetitors(final, {{"A", "Ahlberg"}, {"A", "Brenner"}, {"A", "Castell"}});
    // The view is tied to one run through its UniqueID parameter, so the other two runs, which
    // have no competitors, play no part in the count of three rows.
    CRMView* view = Client().CreateView("lgView_Results", 1, CParameters("UniqueID", final), 0);
    ViewWatcher watcher;
    watcher.Attach(view);
    PumpUntil([&] { return watcher.rows == 3; }, "the results did not arrive");
    // The view's own row is left out, as it is no competitor. Position comes first in the pair, so
    // sorting puts the marks in finishing order whatever the order of the rows. With "maxpos" at 2
    // the marks for positions 1, 2 and 3 are 1, 0 and 0.
    std::vector<std::pair<WORD, DWORD>> marks;
    for (const CRMViewRow* row : view->GetRows())
        if (row->GetRowID() != CRMViewRow::kOwnRow)
            marks.emplace_back(row->GetPosition(), row->GetGroupID());
    std::sort(marks.begin(), marks.end());
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].second, 1u) << "the first place is qualified";
    EXPECT_EQ(marks[1].second, 0u) << "from position 2 on nobody is";
    EXPECT_EQ(marks[2].second, 0u);
    // The watcher is a local object that the view notifies, so it is taken off before it goes out
    // of scope.
    watcher.Detach(view, 1);
}

// On a German desktop the percentage is typed with a comma: the run keeps 50.5, the dialog opened
// again shows 50.5, and a value that is no number keeps the dialog open with the field named.
TEST_F(RunDialogServerTest, APercentageTypedWithACommaIsThePercentageStored) {
    CommaDesktop desktop;
    const DWORD event = AddEvent("Herbst");
    const DWORD group = AddEvent("Senioren", event);
    WhenShown<CRunDialog>([&](CRunDialog& dialog) {
        // The refusal is read back from this prompter's `told` list, so the dialog must report to
        // it before OK is clicked.
        dialog.SetPrompter(&m_prompter);
        dialog.GetNameEdit()->setText(QStringLiteral("Rennen"));
        PickType(dialog, CRunSettingsModel::RowRace);
        PickRule(dialog, CRunSettingsModel::RuleLapsPercentUp);
        dialog.GetRuleValueEdit()->selectAll();
        // The earlier selectAll makes the typing replace the value the rule filled in. The comma
        // is acceptable here; it is the percent sign that makes the text unreadable and the first
        // OK fail.
        QTest::keyClicks(dialog.GetRuleValueEdit(), QStringLiteral("50,5%"));
        dialog.GetOKButton()->click();
        ASSERT_TRUE(dialog.isVisible());
        ASSERT_EQ(m_prompter.told.size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix. The rest of the message is left open.
        EXPECT_EQ(m_prompter.told[0].rfind(
                      "Run Settings|Percentage of the leader's laps: \"50,5%\" cannot be read", 0),
                  0u)
            << m_prompter.told[0];
        EXPECT_EQ(dialog.GetRuleValueEdit()->selectedText(), QStringLiteral("50,5%"));
        // No clearing is needed: the refused text was left selected, so these keys replace all of
        // it, percent sign included.
        QTest::keyClicks(dialog.GetRuleValueEdit(), QStringLiteral("50,5"));
        dialog.GetOKButton()->click();
    });
    setuplaunch::AddRun(*m_launcher, group);
    PumpUntil([&] { return FindRun("Rennen") != nullptr; }, "the run did not come back");
    CRun* run = FindRun("Rennen");
    EXPECT_EQ(run->GetParameterString("type"), "laps");
    // The parameter is written with a point whatever the desktop's decimal sign, so the stored
    // text does not depend on where the run was edited.
    EXPECT_EQ(run->GetParameterString("percentage"), "50.5");

    WhenShown<CRunDialog>([&](CRunDialog& dialog) {
        EXPECT_EQ(dialog.GetRuleValueEdit()->text(), QStringLiteral("50.5"));
        // OK reads the field again, now with a point on a desktop that uses a comma. If "50.5"
        // were refused, the dialog would stay open and WhenShown would report it.
        dialog.GetOKButton()->click();
    });
    setuplaunch::EditRun(*m_launcher, run->GetID());
}

// A German operator in the German console names a run after a Polish sponsor and slips "27" on its
// fields: the name keeps its "\u0141" while other choices are made, is asked about on OK and stored
// with "L" (the field then showing it), and shows whole when the run is opened again; a letter on the start
// time changes nothing, "27" on its hours starts them again from the 7, a single "2" left there is refused as
// not whole; 27 as the rule's position is taken.
TEST_F(RunDialogServerTest, InGermanALetterTheCodePageLacksAndAStrayTwentySevenLoseNothing) {
    CommaDesktop desktop;
    CPackage* package = CPackage::GetProgramPackage();
    ASSERT_NE(package, nullptr);
    const std::filesystem::path languages = CProgramContext::GetProgramFolder() / "Languages";
    std::filesystem::create_directories(languages);
    // The language file is taken from beside the executable and put into the program folder before
    // the languages are loaded. Overwriting lets the test run again where an earlier copy is still
    // present; without that option copy_file reports an existing target as an error.
    std::filesystem::copy_file(platform::GetExecutableFolder() / "Languages" / "Deutsch.lang",
                               languages / "Deutsch.lang", std::filesystem::copy_options::overwrite_existing);
    package->LoadLanguages();
    ASSERT_EQ(package->SwitchLanguage(7), 1);
    // The toolkit's words and dates in the console's language, as the console has them.
    CToolkitLanguage toolkit;
    toolkit.Install();
    toolkit.Apply(7);
    const DWORD event = AddEvent("Herbst");
    const DWORD group = AddEvent("Senioren", event);
    // Built from its code point, so the letter does not depend on the encoding of this source
    // file.
    const QString letter = QString(QChar(0x0141));
    const QString typed = letter + QStringLiteral("ukasz Cup Finale 27");
    WhenShown<CRunDialog>([&](CRunDialog& dialog) {
        // Typed as the keyboard types: into the active window's focus.
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        dialog.SetPrompter(&m_prompter);
        dialog.GetNameEdit()->selectAll();
        controlstest::TypeText(*dialog.GetNameEdit(), typed);
        PickType(dialog, CRunSettingsModel::RowRace);
        PickRule(dialog, CRunSettingsModel::RulePosition);
        EXPECT_EQ(dialog.GetNameEdit()->text(), typed) << "the other choices leave the name as typed";
        dialog.GetRuleValueEdit()->selectAll();
        QTest::keyClicks(dialog.GetRuleValueEdit(), QStringLiteral("27"));
        controlstest::TypeIntoPicker(*dialog.GetStartTime(), 1, "1430");
        ASSERT_EQ(dialog.GetStartTime()->time(), QTime(14, 30));
        controlstest::TypeText(*QApplication::focusWidget(), letter);
        EXPECT_EQ(dialog.GetStartTime()->text(), QStringLiteral("14:30")) << "the letter changes nothing";
        // Only the first digit of an hour is typed, so the field is left half filled and shows
        // "2:30" without a leading zero. That is what OK has to refuse.
        controlstest::TypeIntoPicker(*dialog.GetStartTime(), 1, "2");
        EXPECT_EQ(dialog.GetStartTime()->text(), QStringLiteral("2:30"));
        // The scripted answer to the one question expected, whether to store the name with the
        // replaced letter.
        m_prompter.yes = {true};
        // This OK does two things in turn. The name is asked about, accepted and rewritten in its
        // field; then the unfinished start time is refused and the dialog stays open. The
        // rewritten name remains, which is why the second OK has nothing to ask.
        dialog.GetOKButton()->click();
        ASSERT_EQ(m_prompter.storeAsked.size(), 1u);
        EXPECT_TRUE(m_prompter.storeAsked[0].contains(QStringLiteral("Lukasz Cup Finale 27")))
            << m_prompter.storeAsked[0].toStdString();
        EXPECT_EQ(dialog.GetNameEdit()->text(), QStringLiteral("Lukasz Cup Finale 27"))
            << "what is stored is shown";
        ASSERT_TRUE(dialog.isVisible()) << "a single 2 is no hour the run starts at";
        ASSERT_EQ(m_prompter.told.size(), 1u);
        // The message is compared in single-byte Western European text: \x84 and \x93 are the
        // German quotation marks, \xE4 and \xFC are umlauts. The literal is split after \x84 and
        // after one \xFC because a hex escape takes in every hex digit that follows, and the next
        // characters, "2" and "b", are such digits.
        EXPECT_EQ(m_prompter.told[0],
                  "Laufeinstellungen|Zeit: \x84"
                  "2:30\x93 ist nicht vollst\xE4ndig und "
                  "wurde daher nicht \xFC"
                  "bernommen. F\xFCllen Sie jeden Teil aus.");
        controlstest::TypeIntoPicker(*dialog.GetStartTime(), 1, "27");
        EXPECT_EQ(dialog.GetStartTime()->text(), QStringLiteral("07:30"));
        EXPECT_EQ(dialog.GetStartTime()->time(), QTime(7, 30));
        consoletest::ExpectNothingClipped(dialog);
        consoletest::SaveShot(dialog, "run_stray_de.png");
        dialog.GetOKButton()->click();
        EXPECT_EQ(m_prompter.storeAsked.size(), 1u) << "the name shows what is stored: nothing more to ask";
    });
    setuplaunch::AddRun(*m_launcher, group);
    PumpUntil([&] { return FindRun("Lukasz Cup Finale 27") != nullptr; }, "the run did not come back");
    CRun* run = FindRun("Lukasz Cup Finale 27");
    EXPECT_EQ(run->GetParameterString("maxpos"), "27");
    // 7 * 3600 + 30 * 60 = 27000, the half past seven that the field showed when OK was clicked.
    EXPECT_EQ(run->GetDate() % 86400, 7u * 3600 + 30 * 60);

    WhenShown<CRunDialog>([&](CRunDialog& dialog) {
        EXPECT_EQ(dialog.GetNameEdit()->text(), QStringLiteral("Lukasz Cup Finale 27"));
        EXPECT_EQ(dialog.GetRuleValueEdit()->text(), QStringLiteral("27"));
        EXPECT_EQ(dialog.GetStartTime()->text(), QStringLiteral("07:30"));
        dialog.reject();
    });
    setuplaunch::EditRun(*m_launcher, run->GetID());
    package->SwitchLanguage(9);
    toolkit.Apply(9);
}

TEST_F(RunDialogServerTest, ASingleCarQualifyingRunIsStaggeredOnLapsWithThePositionRule) {
    const DWORD event = AddEvent("Hill Climb");
    WhenShown<CRunDialog>([&](CRunDialog& dialog) {
        // Left on the first passing, a single-car run starts staggered.
        dialog.GetStartMethodCombo()->setCurrentIndex(CRunSettingsModel::StartFirstPassing);
        // Picking the type comes after the start method so that it has something to override: the
        // combo stood on the first passing, and the stored flags below show a staggered start
        // instead. The same pick locks the rule, the finish mode, the start method and the finish
        // time.
        PickType(dialog, CRunSettingsModel::RowSingleCar);
        EXPECT_FALSE(dialog.GetRuleCombo()->isEnabled());
        EXPECT_FALSE(dialog.GetFinishModeCombo()->isEnabled());
        EXPECT_FALSE(dialog.GetStartMethodCombo()->isEnabled());
        EXPECT_FALSE(dialog.GetFinishTime()->isEnabled());
        // Laps are the one finish limit left to set, since the finish time is locked and stored as
        // QRVTIME_NONE. The minimum of 1 keeps the run from ending up without a limit.
        EXPECT_EQ(dialog.GetFinishLaps()->value(), 3);
        EXPECT_EQ(dialog.GetFinishLaps()->minimum(), 1);
        EXPECT_EQ(dialog.GetRuleCombo()->currentData().toInt(), CRunSettingsModel::RulePosition);
        EXPECT_EQ(dialog.GetRuleValueEdit()->text(), QStringLiteral("30"));
        dialog.GetNameEdit()->setText(QStringLiteral("Timed Runs"));
        dialog.GetShortNameEdit()->setText(QStringLiteral("TR"));
        consoletest::ExpectNothingClipped(dialog);
        consoletest::SaveShot(dialog, "run_single_car.png");
        dialog.GetOKButton()->click();
    });
    setuplaunch::AddRun(*m_launcher, event);
    PumpUntil([&] { return FindRun("Timed Runs") != nullptr; }, "the run did not come back");
    CRun* run = FindRun("Timed Runs");
    EXPECT_EQ(run->GetShortName(), "TR");
    EXPECT_EQ(run->GetRunType(), kRunTypeQualifying);
    // The mask takes in three flags but only two are expected, so the comparison also proves that
    // the start on green is off. Testing the two flags alone would not show that.
    EXPECT_EQ(run->GetFlags() & (kRunFlagSingleCarQualifying | kRunFlagStaggeredStart | kRunFlagStartOnGreen),
              kRunFlagSingleCarQualifying | kRunFlagStaggeredStart);
    EXPECT_EQ(run->GetRaceLaps(), 3);
    EXPECT_EQ(run->GetRaceTime(), QRVTIME_NONE);
    EXPECT_EQ(run->GetParameterString("maxpos"), "30");
    // The default run takes the type, not the single-car bit.
    PumpUntil([&] { return Client().GetDefaultRun()->GetRunType() == kRunTypeQualifying; },
              "the default run did not take the qualifying type");
    // Checked after the wait for the type. Before the change has arrived, the flag being clear
    // would say nothing about what was sent.
    EXPECT_EQ(Client().GetDefaultRun()->GetFlags() & kRunFlagSingleCarQualifying, 0);

    // Opened again, it shows in the single-car row with its rule.
    WhenShown<CRunDialog>([&](CRunDialog& dialog) {
        EXPECT_EQ(dialog.GetHeaderControl()->text(), QStringLiteral("Change Run Settings"));
        EXPECT_FALSE(dialog.GetNextButton()->isVisible());
        // The run type alone says only qualifying; the dialog has to take the single-car flag into
        // account to come back to this row.
        EXPECT_EQ(dialog.GetTypeCombo()->currentIndex(), CRunSettingsModel::RowSingleCar);
        EXPECT_EQ(dialog.GetFinishLaps()->value(), 3);
        EXPECT_EQ(dialog.GetRuleValueEdit()->text(), QStringLiteral("30"));
        dialog.reject();
    });
    setuplaunch::EditRun(*m_launcher, run->GetID());
}

// A wizard's prepared run is edited in place and sent by the wizard: OK sends nothing itself,
// and the default run's type goes with the caller's next synchronisation.
TEST_F(RunDialogServerTest, AnInPlaceRunIsWrittenButNotSent) {
    const DWORD event = AddEvent("Prepared");
    CModifyRun prepared;
    prepared.SetName("Wizard Run");
    prepared.SetEventID(event);
    prepared.SetRunType(kRunTypePractice);
    // A precondition for the wait at the end: were the default run a race already, its type would
    // prove nothing about what OK had queued.
    ASSERT_NE(Client().GetDefaultRun()->GetRunType(), kRunTypeRace);
    {
        // The dialog is shown without the launcher and without a modal loop, so it can be worked
        // directly and WhenShown is not needed. The in-place run is set before the dialog is
        // shown, and `prepared` is declared outside the block because the dialog writes into it
        // and the checks read it afterwards.
        CRunDialog dialog;
        dialog.Initialize(&Client(), &m_look);
        dialog.m_pInPlaceRun = &prepared;
        dialog.show();
        EXPECT_FALSE(dialog.GetNextButton()->isVisible());
        EXPECT_EQ(dialog.GetNameEdit()->text(), QStringLiteral("Wizard Run"));
        PickType(dialog, CRunSettingsModel::RowRace);
        dialog.GetNameEdit()->setText(QStringLiteral("Wizard Final"));
        dialog.GetOKButton()->click();
    }
    // The local object already holds the new values, with no synchronisation and no wait in
    // between.
    EXPECT_EQ(prepared.GetName(), "Wizard Final");
    EXPECT_EQ(prepared.GetRunType(), kRunTypeRace);

    // The caller's synchronisation: a marker run, and the queued default run with it.
    CModifyRun* marker = Client().RunGetNew();
    marker->SetName("Marker");
    marker->SetEventID(event);
    // This one call sends both the marker and the default run's new type, which OK had left
    // waiting.
    Client().Synchronize();
    PumpUntil(
        [&] {
            return FindRun("Marker") != nullptr && Client().GetDefaultRun()->GetRunType() == kRunTypeRace;
        },
        "the caller's synchronisation did not come back");
    // That a run is missing means something only once later data has arrived. The marker was sent
    // after OK, so a run sent by the dialog would have been expected by now under one of these two
    // names.
    EXPECT_EQ(FindRun("Wizard Final"), nullptr);
    EXPECT_EQ(FindRun("Wizard Run"), nullptr);
}

TEST_F(RunDialogServerTest, TheGeneralSettingsEditButtonOpensTheDefaultRunWithItsNameLocked) {
    CRun* defaults = Client().GetDefaultRun();
    ASSERT_NE(defaults, nullptr);
    // Name and date are copied as values before the edit, to be compared with the default run
    // fetched again once the change is back.
    const std::string name = defaults->GetName();
    const DWORD start = defaults->GetDate();
    CRunDefaultsPage page(nullptr);
    page.Initialize(&Client(), &m_look, m_launcher.get());
    // The page is used on its own and never shown, so its set-up routine is called by hand before
    // the Edit button is used.
    page.OnInitDialog();

    WhenShown<CRunDialog>([&](CRunDialog& dialog) {
        // The locked field shows a fixed caption instead of the stored name. The comparison with
        // `name` at the end makes sure that this caption is not written into the run.
        EXPECT_EQ(dialog.GetNameEdit()->text(), QStringLiteral("Default Run Settings"));
        for (QWidget* locked :
             {static_cast<QWidget*>(dialog.GetNameEdit()), static_cast<QWidget*>(dialog.GetShortNameEdit()),
              static_cast<QWidget*>(dialog.GetStartDate()), static_cast<QWidget*>(dialog.GetStartTime())})
            EXPECT_FALSE(locked->isEnabled());
        EXPECT_FALSE(dialog.GetNextButton()->isVisible());
        PickType(dialog, CRunSettingsModel::RowRace);
        // Starts from 1:37, that is 60'000'000 + 37'000'000 microseconds. Both parts are then
        // typed over, minutes to 00 and seconds to 30, giving 30'000'000. Typing the seconds alone
        // would leave 1:30.
        dialog.GetMinimumLapTime()->SetTime(kMinute + 37 * kMinute / 60);
        controlstest::TypeIntoField(*dialog.GetMinimumLapTime(), 0, "00");
        controlstest::TypeIntoField(*dialog.GetMinimumLapTime(), 1, "30");
        // Disabling a field stops the user, not the program, so this date does get into the field.
        // The start date compared at the end shows that OK does not store it for the default run.
        dialog.GetStartDate()->setDate(QDate(2030, 1, 1));
        dialog.GetOKButton()->click();
    });
    page.GetEditButton()->click();

    PumpUntil([&] { return Client().GetDefaultRun()->GetMinimumLapTime() == kMinute / 2; },
              "the default run did not change");
    EXPECT_EQ(Client().GetDefaultRun()->GetName(), name);
    EXPECT_EQ(Client().GetDefaultRun()->GetDate(), start);
    EXPECT_EQ(Client().GetDefaultRun()->GetRunType(), kRunTypeRace);
}

// A class exists in two ways: as the class text of each competitor, and optionally as a record in
// the database, itself a competitor with a special last name, that carries the picture. The test
// makes records first, then members, and then renames step by step, checking all three owners
// after each step.
TEST_F(RunDialogServerTest, ClassesAreCreatedAndRenamedWhereTheyAreUsed) {
    CQRVImageList pictures;
    const QColor colours[] = {Qt::red,  Qt::darkRed,  Qt::green,   Qt::darkGreen,   Qt::blue,   Qt::darkBlue,
                              Qt::cyan, Qt::darkCyan, Qt::magenta, Qt::darkMagenta, Qt::yellow, Qt::gray};
    for (const QColor& colour : colours) {
        // Each picture is a single plain colour, so one pixel from the middle is enough to tell
        // which picture a list entry shows.
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(colour);
        pictures.Add(picture);
    }

    // A new class through the launcher, as the class list's Add opens it.
    WhenShown<CClassDialog>([&](CClassDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Class Settings"));
        EXPECT_EQ(dialog.GetHeaderControl()->text(), QStringLiteral("Add a New Class"));
        // With an empty name there is nothing to store, so OK becomes available only after the
        // name is entered.
        EXPECT_FALSE(dialog.GetOKButton()->isEnabled());
        ASSERT_EQ(dialog.GetPictureList()->count(), 12);
        EXPECT_EQ(dialog.GetPictureList()->item(0)->text(), QStringLiteral("Image 1"));
        EXPECT_EQ(dialog.GetPictureList()->item(11)->text(), QStringLiteral("Image 12"));
        EXPECT_EQ(dialog.GetPictureList()->item(4)->icon().pixmap(16, 16).toImage().pixelColor(8, 8),
                  QColor(Qt::blue));
        // The spaces around the name are deliberate: they are expected back unchanged, in the
        // class and in the registration of the record.
        dialog.GetNameEdit()->setText(QStringLiteral(" Cadets "));
        EXPECT_TRUE(dialog.GetOKButton()->isEnabled());
        // Row 4 is the fifth picture, labelled "Image 5" and stored as 5.
        dialog.GetPictureList()->setCurrentRow(4);
        consoletest::ExpectNothingClipped(dialog);
        consoletest::SaveShot(dialog, "class_new.png");
        dialog.GetOKButton()->click();
    });
    EXPECT_TRUE(setuplaunch::AddClass(*m_launcher, kDatabase, &pictures));
    PumpUntil(
        [&] {
            return Competitors(kDatabase).count(" Cadets /ClassCompetitor/5/ Cadets ClassCompetitorD") == 1;
        },
        "the class record did not come back");
    // The same name again gets a second class record: nothing is checked.
    {
        CClassDialog again;
        again.Initialize(&Client(), &m_look);
        // CreateClass works on a dialog that is never shown. It only prepares the record; the
        // synchronisation that follows sends it.
        again.CreateClass(" Cadets ", 4);
        Client().Synchronize();
    }
    PumpUntil(
        [&] {
            return Competitors(kDatabase).count(" Cadets /ClassCompetitor/5/ Cadets ClassCompetitorD") == 2;
        },
        "the second class record did not come back");

    // The database: a class record of "Seniors" with picture 3 and two members; a group and a run
    // with members of "Seniors" and of "Rookies", which has no class record.
    const DWORD event = AddEvent("Club Day");
    const DWORD group = AddEvent("Karts", event);
    CModifyRun* newRun = Client().RunGetNew();
    newRun->SetName("Practice");
    newRun->SetEventID(group);
    Client().Synchronize();
    PumpUntil([&] { return FindRun("Practice") != nullptr; }, "the run did not come back");
    const DWORD run = FindRun("Practice")->GetID();
    {
        CClassDialog dialog;
        dialog.Initialize(&Client(), &m_look);
        // The picture is passed as an index from 0 and stored one higher: 2 becomes 3, and -1, for
        // no picture, becomes 0.
        dialog.CreateClass("Seniors", 2);
        dialog.CreateClass("Blank", -1);
        Client().Synchronize();
    }
    PumpUntil(
        [&] {
            return Competitors(kDatabase).count("Seniors/ClassCompetitor/3/SeniorsClassCompetitorD") == 1 &&
                   Competitors(kDatabase).count("Blank/ClassCompetitor/0/BlankClassCompetitorD") == 1;
        },
        "the class records did not come back (a class without picture gets picture 0)");
    // "seniors" in lower case is there to stay behind when "Seniors" is renamed, and "Rookies"
    // gives the database a class with members but no record.
    AddCompetitors(kDatabase, {{"Seniors", "Ash"}, {"seniors", "Birch"}, {"Rookies", "Cole"}});
    AddCompetitors(group, {{"Seniors", "Dale"}, {"Rookies", "Eden"}});
    AddCompetitors(run, {{"Rookies", "Eden"}, {"Seniors", "Dale"}});

    // One renaming and the full contents expected in all three owners afterwards. The expectations
    // build on each other, so the steps cannot be reordered or left out singly: the second renames
    // the "Masters" that the first produced.
    struct Step {
        const char* name;
        DWORD owner;
        const char* oldName;
        const char* newName;
        int picture;
        std::multiset<std::string> database;
        std::multiset<std::string> groupAfter;
        std::multiset<std::string> runAfter;
    };
    const std::multiset<std::string> groupBefore = {"Seniors/Dale/0", "Rookies/Eden/0"};
    const std::multiset<std::string> runBefore = {"Rookies/Eden/0", "Seniors/Dale/0"};
    // The record keeps the registration it was created with, so "SeniorsClassCompetitorD" stays
    // through both renamings to "Masters" and "Veterans". Only the last step makes a new record,
    // whose registration follows the new name; its picture index 8 is stored as 9.
    const std::vector<Step> steps = {
        {"the database renamed without a picture: the record keeps its picture, case counts",
         kDatabase,
         "Seniors",
         "Masters",
         -1,
         {"Masters/ClassCompetitor/3/SeniorsClassCompetitorD", "Masters/Ash/0", "seniors/Birch/0",
          "Rookies/Cole/0"},
         groupBefore,
         runBefore},
        {"the database renamed with a picture: the record takes it",
         kDatabase,
         "Masters",
         "Veterans",
         6,
         {"Veterans/ClassCompetitor/7/SeniorsClassCompetitorD", "Veterans/Ash/0", "seniors/Birch/0",
          "Rookies/Cole/0"},
         groupBefore,
         runBefore},
        {"a group renamed with a picture: only its members, no record anywhere",
         group,
         "Rookies",
         "Novices",
         1,
         {"Veterans/ClassCompetitor/7/SeniorsClassCompetitorD", "Veterans/Ash/0", "seniors/Birch/0",
          "Rookies/Cole/0"},
         {"Seniors/Dale/0", "Novices/Eden/0"},
         runBefore},
        {"a run renamed: only its members",
         run,
         "Seniors",
         "Masters",
         -1,
         {"Veterans/ClassCompetitor/7/SeniorsClassCompetitorD", "Veterans/Ash/0", "seniors/Birch/0",
          "Rookies/Cole/0"},
         {"Seniors/Dale/0", "Novices/Eden/0"},
         {"Rookies/Eden/0", "Masters/Dale/0"}},
        {"the database renamed without a record but with a picture: one is made under the new name",
         kDatabase,
         "Rookies",
         "Novices",
         8,
         {"Veterans/ClassCompetitor/7/SeniorsClassCompetitorD", "Veterans/Ash/0", "seniors/Birch/0",
          "Novices/Cole/0", "Novices/ClassCompetitor/9/NovicesClassCompetitorD"},
         {"Seniors/Dale/0", "Novices/Eden/0"},
         {"Rookies/Eden/0", "Masters/Dale/0"}},
    };
    // Removes the records that no step touches, so the expected lists need not repeat them.
    // Erasing by value from a multiset drops every equal entry, so both " Cadets " records go at
    // once. Only the local copy is changed, not the database.
    const auto withoutOthers = [&](DWORD owner) {
        std::multiset<std::string> found = Competitors(owner);
        if (owner == kDatabase) {
            found.erase(" Cadets /ClassCompetitor/5/ Cadets ClassCompetitorD");
            found.erase("Blank/ClassCompetitor/0/BlankClassCompetitorD");
        }
        return found;
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The owner is part of the condition because the fourth step also renames "Seniors", but
        // in the run.
        if (step.owner == kDatabase && std::string(step.oldName) == "Seniors") {
            // The first step goes through the launcher, as the class list's Edit opens it.
            WhenShown<CClassDialog>([&](CClassDialog& dialog) {
                EXPECT_EQ(dialog.GetHeaderControl()->text(), QStringLiteral("Change Class"));
                EXPECT_EQ(dialog.GetNameEdit()->text(), QStringLiteral("Seniors"));
                // The record's stored picture 3 is turned back into row 2.
                EXPECT_EQ(dialog.GetPictureList()->currentRow(), 2);
                consoletest::SaveShot(dialog, "class_rename.png");
                dialog.GetNameEdit()->setText(QStringLiteral("Masters"));
                // Stands for the step's picture of -1: with no entry selected, the renaming is
                // made without a picture and the record keeps its own.
                dialog.GetPictureList()->clearSelection();
                dialog.GetOKButton()->click();
            });
            EXPECT_TRUE(setuplaunch::EditClass(*m_launcher, "Seniors", kDatabase, &pictures));
        } else {
            CClassDialog dialog;
            // Names the owner whose members are to be renamed, set before ModifyClass is called:
            // the database, a group or a run.
            dialog.m_dwObjectID = step.owner;
            dialog.Initialize(&Client(), &m_look);
            dialog.ModifyClass(step.oldName, step.newName, step.picture);
            Client().Synchronize();
        }
        PumpUntil(
            [&] {
                // All three owners are compared together, also those the step should leave alone.
                // Members and class record may come back one after another, so the wait ends only
                // when the whole picture matches.
                return withoutOthers(kDatabase) == step.database && withoutOthers(group) == step.groupAfter &&
                       withoutOthers(run) == step.runAfter;
            },
            std::string("the renaming did not come back: ") + step.name);
    }

    // Cancel changes nothing.
    WhenShown<CClassDialog>([&](CClassDialog& dialog) {
        dialog.GetNameEdit()->setText(QStringLiteral("Elders"));
        dialog.reject();
    });
    // The class is called "Veterans" since the second step. The call reports false for a cancelled
    // dialog, where the confirmed ones above report true.
    EXPECT_FALSE(setuplaunch::EditClass(*m_launcher, "Veterans", kDatabase, &pictures));
}

}  // namespace run_dialog_server_test
