// The round dialogs on a real timing server, opened by the championship manager as the operator
// would: a round from the points of a run (through the points export's reply), one from a points
// file with a class left out and one by hand; the hand-made round edited in the round dialog and
// its result editor, stored by the manager, and shown in the standings that a second console
// reads after the server's echo.
#include <QtCore/QDate>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "client/RMComm.h"
#include "client/tests/RMServerTestSupport.h"
#include "common/Parameters.h"
#include "console/championship/ChampionshipDialog.h"
#include "console/championship/ChampionshipDialogs.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/ChampionshipOptionsDialogs.h"
#include "console/championship/RoundDialogs.h"
#include "console/championship/model/Championship.h"
#include "console/championship/model/PointsRow.h"
#include "console/championship/model/Round.h"
#include "console/championship/tests/TwoConsoleServerTest.h"
#include "console/importexport/ImportExportLaunch.h"
#include "console/launch/Launcher.h"
#include "console/resultcontrols/RMTreeCtrl.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/ServerDataBuilder.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/Track.h"

namespace roundserver_test {

using championshiptest::Find;
using championshiptest::First;
using championshiptest::Second;

// A championship dialog whose run the test scripts.
class Scripted : public CChampionshipLaunchedDialog {
public:
    using Script = std::function<int(const CLaunchRequest&, SChampionshipLaunch&)>;
    // The script is moved into the dialog, which owns it from then on; whatever the script
    // captures by reference must outlive the dialog.
    explicit Scripted(Script script) : m_script(std::move(script)) {}
    // No window of its own is opened here: the script's return value is the modal result, and what
    // it writes into `launch` is what the opener gets back.
    int DoChampionshipModal(const CLaunchRequest& request, SChampionshipLaunch& launch) override {
        return m_script(request, launch);
    }

private:
    Script m_script;
};

// The points export as it answers for XML only: the round of the run it was asked for.
class FakePointsExport : public CLaunchedDialog {
public:
    // `points`: the points of the two competitors, as the export writes them.
    explicit FakePointsExport(std::vector<long long>& asked,
                              std::pair<std::string, std::string> points = {"25", "20"})
        : m_asked(asked), m_points(std::move(points)) {}
    // Answers at once, without a window. The reply gives one result and two competitors of class
    // A, Ann Lee and Bo Dahl, whose points come from `m_points`: 25 and 20 unless the test chose
    // others.
    int DoModal(const CLaunchRequest& request, CParameters& reply) override {
        // Recorded before anything else, so the length of the list tells how often the export was
        // opened and its entries tell for which runs.
        m_asked.push_back(request.values.GetValue(importexportlaunch::detail::kID));
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns int.
        EXPECT_EQ(request.values.GetValue(importexportlaunch::detail::kXMLOnly), 1);
        const std::string id = std::to_string(request.values.GetValue(importexportlaunch::detail::kID));
        // The requested id goes into the result and into both result rows, since the rows refer to
        // their result by that id.
        reply.Add(importexportlaunch::detail::kXML,
                  "<round name=\"Spring Meeting\" date=\"12.04.2026\">\r\n<result name=\"Final\" "
                  "shortname=\"F\" id=\"" +
                      id + "\"/>\r\n" +
                      "<competitor no=\"1\" class=\"A\" firstname=\"Ann\" lastname=\"Lee\" position=\"1\">"
                      "<resultrow id=\"" +
                      id + "\" points=\"" + m_points.first +
                      "\" position=\"1\"/></competitor>\r\n"
                      "<competitor no=\"2\" class=\"A\" firstname=\"Bo\" lastname=\"Dahl\" position=\"2\">"
                      "<resultrow id=\"" +
                      id + "\" points=\"" + m_points.second +
                      "\" position=\"2\"/></competitor>\r\n</round>\r\n");
        return kIDOK;
    }

private:
    // Belongs to the test and must outlive the dialog. The registered creator makes a new export
    // at each call, so a record kept in the object itself would be lost with it.
    std::vector<long long>& m_asked;
    std::pair<std::string, std::string> m_points;
};

// Extends the two-console fixture with a small meeting. The tests call Start() first and
// PrepareMeeting() second, and use the ids below only after both.
class RoundServerTest : public championshiptest::TwoConsoleServerTest {
protected:
    // The first console's client. The dialogs under test get this same client, so what the fixture
    // adds through it is what they show.
    CRMComm& Client() { return First::Slot()->Client(); }
    consoletest::ServerDataBuilder Data() { return {Client(), m_console}; }
    CRun* FindRun(const std::string& name) { return Data().FindRun(name); }
    // Returns the new event's id, which serves as the parent of the next level; QRV_NO_ID as the
    // parent makes a top-level event.
    DWORD AddEvent(const std::string& name, DWORD parent, QDate date) {
        return Data().AddEvent(name, parent, [date](CModifyEvent& event) {
            // Ten o'clock UTC on a day far from New Year falls in the same year in every time
            // zone, which the year headers of the event combo rely on. 12 April 2026 becomes
            // 1775988000 seconds, which fits 32 bits.
            event.SetStartDate(static_cast<DWORD>(QDateTime(date, QTime(10, 0), Qt::UTC).toSecsSinceEpoch()));
        });
    }
    // The meeting: two events of different years, a group with its final, and the competitor
    // database's classes.
    void PrepareMeeting() {
        AddEvent("Winter Cup", QRV_NO_ID, QDate(2025, 12, 6));
        // The order matters: the group needs the id of this event as its parent, and the run needs
        // the group's id.
        m_eventId = AddEvent("Spring Meeting", QRV_NO_ID, QDate(2026, 4, 12));
        m_groupId = AddEvent("Juniors", m_eventId, QDate(2026, 4, 12));
        CModifyRun* run = Client().RunGetNew();
        run->SetName("Final");
        run->SetEventID(m_groupId);
        // The empty class is there on purpose. Three competitors are stored, but the result editor
        // is later expected to offer two classes, Junior before Senior, so a blank class gives no
        // entry and the order of adding does not count.
        for (const char* className : {"Senior", "Junior", ""}) {
            CModifyCompetitor* competitor = Client().CompetitorGetNew(RoundWizard::kCompetitorDatabase);
            competitor->SetNumber("9");
            competitor->SetClass(className);
        }
        Client().Synchronize();
        // The new records have to come back from the server before they can be found. Both
        // conditions are needed, as the run and the competitors are separate records; without the
        // wait, FindRun() below could give a null pointer.
        PumpUntil(
            [&] {
                return FindRun("Final") != nullptr &&
                       Client().CompetitorGetCount(RoundWizard::kCompetitorDatabase) == 3;
            },
            "the run and the competitors did not come back");
        // The id is read from the record that came back and not from the editable object made
        // above.
        m_runId = FindRun("Final")->GetID();
    }

    // The meeting itself, which the wizard's event combo is expected to show.
    DWORD m_eventId = 0;
    // The group inside the meeting. Selecting it, and not the meeting, makes the wizard look for
    // the event above it.
    DWORD m_groupId = 0;
    // The final inside the group, the run whose points are exported.
    DWORD m_runId = 0;
};

// Goes through the whole path in one test: create a championship, add three rounds through the
// wizard, check them on the first console, edit the third, then wait for the second console. The
// steps build on each other, so round indexes 0, 1 and 2 stand for run, file and hand-made
// throughout.
TEST_F(RoundServerTest, RoundsFromARunAFileAndByHandReachTheStandingsOfBothConsoles) {
    // A fatal assertion inside a helper leaves just that helper. The wrapper ends the test as
    // well, so nothing below runs on a half-made setup.
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PrepareMeeting());
    const std::filesystem::path file = Home() / "summer.xml";
    // Binary mode keeps the line ends as written, and the temporary stream is closed at the end of
    // the statement, so the file is complete before the wizard reads it. Its content sets up three
    // checks: an escaped name, an old import date, and Ann in second place behind a competitor of
    // another class.
    std::ofstream(file, std::ios::binary)
        << "<round name=\"Summer &lt;Night&gt;\" date=\"20.06.2026\" importdate=\"long ago\">\r\n"
           "<result name=\"Race\" shortname=\"R\" id=\"3\"/>\r\n"
           "<competitor no=\"1\" class=\"A\" firstname=\"Ann\" lastname=\"Lee\" position=\"2\">"
           "<resultrow id=\"3\" points=\"18\" position=\"2\"/></competitor>\r\n"
           "<competitor no=\"5\" class=\"B\" firstname=\"Cy\" lastname=\"Eng\" position=\"1\">"
           "<resultrow id=\"3\" points=\"25\" position=\"1\"/></competitor>\r\n</round>\r\n";

    // Declared ahead of the launcher and the page, which are handed pointers to these three;
    // destruction in reverse order then removes the users first.
    CDialogFactory factory;
    consoletest::ScriptedPrompter prompter;
    consoletest::ScriptedFileChooser chooser;
    std::vector<long long> exported;
    factory.Register(importexportlaunch::kExportPoints,
                     [&] { return std::make_unique<FakePointsExport>(exported); });
    // The details dialog is shown and not run modally, so the script can fill it in and press OK
    // in plain sequence without an event loop of its own.
    factory.Register(championshiplaunch::kDetails, [] {
        return std::make_unique<Scripted>([](const CLaunchRequest& request, SChampionshipLaunch& launch) {
            CChampionshipDetailsDialog dialog;
            dialog.Initialize(request.services.look, request.services.client, launch.list,
                              launch.championship);
            dialog.show();
            dialog.GetNameEdit()->setText(QStringLiteral("Club Cup"));
            dialog.GetSeasonEdit()->setText(QStringLiteral("2026"));
            dialog.GetOKButton()->click();
            // Taken out before the local dialog goes out of scope, and handed to the opener
            // through `launch`.
            launch.created = dialog.TakeCreated();
            return CLaunchedDialog::kIDOK;
        });
    });
    // Each new-round wizard runs the next script; each drives the real wizard.
    using WizardScript = std::function<void(CNewRoundDialog&)>;
    // A queue with one script for each coming wizard. A script must be pushed before the command
    // that opens its wizard, because the creator below takes the front entry without checking for
    // an empty list.
    std::vector<WizardScript> wizards;
    factory.Register(championshiplaunch::kNewRound, [&] {
        return std::make_unique<Scripted>([&](const CLaunchRequest& request, SChampionshipLaunch& launch) {
            CNewRoundDialog wizard;
            wizard.Initialize(request.services.look, request.services.client, request.services.launcher,
                              launch.championship);
            wizard.SetEventID(launch.eventId);
            wizard.SetFileChooser(launch.chooser);
            wizard.show();
            // Copied first, since erasing the entry destroys the function it holds.
            WizardScript script = wizards.front();
            wizards.erase(wizards.begin());
            script(wizard);
            // The wizard was never run modally, so its outcome is read from result(). It stays at
            // Rejected unless the last Next accepts the wizard; a script that stops early
            // therefore counts as Cancel.
            return wizard.result() == QDialog::Accepted ? CLaunchedDialog::kIDOK : CLaunchedDialog::kIDCANCEL;
        });
    });

    CLauncher launcher(nullptr, &factory, &prompter);
    launcher.Initialize(SConsoleServices{.client = &Client(), .look = &m_look});
    CChampionshipPage page;
    page.resize(1200, 600);
    CLaunchRequest request;
    request.services.client = &Client();
    request.services.look = &m_look;
    // The wizard receives this launcher and opens the points export through it, which is how the
    // fake export gets asked.
    request.services.launcher = &launcher;
    CChampionshipDialog& dialog = *page.GetDialog();
    dialog.Initialize(request, &factory, &prompter, &chooser);
    page.show();
    dialog.OnConnect();
    CChampionshipManager& manager = dialog.GetManager();
    dialog.OnCommand(CChampionshipManager::kCommandNew);
    // The rounds below go into the selected championship, so the test waits until the new one has
    // been selected.
    PumpUntil(
        [&] {
            return manager.GetSelectedChampionship() != nullptr &&
                   manager.GetSelectedChampionship()->GetName() == "Club Cup";
        },
        "the new championship was not selected");
    manager.SelectEvent(m_groupId);

    // From the run: the combo shows the group's meeting, the tree the group's branch.
    wizards.push_back([&](CNewRoundDialog& wizard) {
        // Leaves the source page without choosing a source: a round from a run is the preset.
        wizard.GetNextButton()->click();
        QComboBox* events = wizard.GetEventCombo();
        // The four entries are the headers of 2025 and 2026 with one event under each; the group
        // is not listed. A failure here leaves just this script, and the checks after the command
        // then fail too.
        ASSERT_EQ(events->count(), 4) << "two years, each with its header";
        // Headers carry -1 in place of an event id.
        EXPECT_EQ(events->itemData(0).toLongLong(), -1);
        EXPECT_EQ(events->currentData().toLongLong(), static_cast<long long>(m_eventId));
        CRMTreeCtrl* tree = wizard.GetTree();
        // The tree is filled after the page appears, so the run has to be waited for before it can
        // be selected.
        PumpUntil([&] { return tree->GetTreeItem(m_runId).isValid(); }, "the run is not in the tree");
        // Next without a selected run must neither leave the page nor open the export.
        wizard.GetNextButton()->click();
        EXPECT_TRUE(exported.empty()) << "nothing selected";
        tree->SelectRun(m_runId);
        ASSERT_EQ(tree->GetSelectedRun(), m_runId);
        consoletest::ExpectNothingClipped(wizard);
        consoletest::SaveShot(wizard, "round_wizard_run.png");
        // A year header leaves the tree as it is.
        events->setCurrentIndex(0);
        // The handler is called directly, with a header as the current entry, to show that -1 is
        // not taken for an event and the branch stays loaded.
        wizard.OnSelchangeEventCombo();
        EXPECT_TRUE(tree->GetTreeItem(m_runId).isValid());
        wizard.GetNextButton()->click();
    });
    dialog.OnCommand(CChampionshipManager::kCommandNewRound);
    // Comparing the whole list proves two things: the right run was exported, and it was exported
    // once, although Next was pressed twice on the run page.
    EXPECT_EQ(exported, std::vector<long long>{static_cast<long long>(m_runId)});

    // From the file, without class B.
    chooser.paths.push_back(file);
    wizards.push_back([&](CNewRoundDialog& wizard) {
        wizard.GetSourceButton(RoundWizard::ESource::kPointsFile)->setChecked(true);
        wizard.GetNextButton()->click();
        // The button is found by its object name, which is its control id written as a number.
        wizard.findChild<QPushButton*>(QString::number(CNewRoundDialog::kIdBrowse))->click();
        wizard.GetNextButton()->click();
        QTreeWidget* classes = wizard.GetClassList();
        ASSERT_EQ(classes->topLevelItemCount(), 2);
        // Item 1 is class B, after class A. Without it, one of the file's two competitors is left.
        classes->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        wizard.GetNextButton()->click();
    });
    dialog.OnCommand(CChampionshipManager::kCommandNewRound);

    // By hand.
    wizards.push_back([&](CNewRoundDialog& wizard) {
        wizard.GetSourceButton(RoundWizard::ESource::kManual)->setChecked(true);
        wizard.GetNextButton()->click();
        wizard.GetNameEdit()->setText(QStringLiteral("Autumn \"Open\" & more"));
        wizard.GetNextButton()->click();
    });
    dialog.OnCommand(CChampionshipManager::kCommandNewRound);
    // An entry left over would mean that a command opened no wizard.
    EXPECT_TRUE(wizards.empty());

    CChampionship* championship = manager.GetSelectedChampionship();
    // Fatal, because the lines below index into the rounds.
    ASSERT_EQ(championship->RoundGetCount(), 3);
    EXPECT_EQ(championship->RoundGetAt(0)->name, "Spring Meeting");
    EXPECT_EQ(championship->RoundGetAt(0)->CompetitorGetCount(), 2);
    // The file holds the name with escaped angle brackets; the round must hold the plain
    // characters.
    EXPECT_EQ(championship->RoundGetAt(1)->name, "Summer <Night>");
    // The import date belongs to this import, so the one found in the file must not survive.
    EXPECT_NE(championship->RoundGetAt(1)->importdate, "long ago");
    ASSERT_EQ(championship->RoundGetAt(1)->CompetitorGetCount(), 1);
    // Ann was second in the file, behind Cy of class B. With that class left out she is the first
    // of those who remain.
    EXPECT_EQ(championship->RoundGetAt(1)->CompetitorGetAt(0)->position, 1) << "numbered anew";

    // The hand-made round: a competitor added in the result editor, the round renamed.
    factory.Register(championshiplaunch::kRound, [&] {
        return std::make_unique<Scripted>([&](const CLaunchRequest& request, SChampionshipLaunch& launch) {
            CRoundDialog round;
            round.Initialize(request.services.look, request.services.client);
            // The first Initialize() hands over the services, this one the round to edit and its
            // championship.
            round.Initialize(launch.round, launch.championship);
            round.SetPrompter(request.services.prompter);
            // Stands in for opening the result editor modally. It runs inside the Add command
            // below, so the new row is already in the list when the row count is checked.
            round.SetEditorRunner([](CEditResultDialog& editor) {
                editor.show();
                QComboBox* classes = editor.GetClassCombo();
                EXPECT_EQ(classes->count(), 2);
                EXPECT_EQ(classes->itemText(0), QStringLiteral("Junior"));
                editor.GetNumberEdit()->setText(QStringLiteral("1"));
                editor.GetFirstNameEdit()->setText(QStringLiteral("Ann"));
                editor.GetLastNameEdit()->setText(QStringLiteral("Lee"));
                // Class A is not among the offered classes, so it is typed in. Number, name and
                // class equal Ann's in the other two rounds, so that her points of all three come
                // together in one row.
                classes->setEditText(QStringLiteral("A"));
                editor.GetPointsBox(0)->setText(QStringLiteral("30"));
                editor.GetPositionBox(0)->setText(QStringLiteral("1"));
                consoletest::SaveShot(editor, "round_editor_new.png");
                editor.GetOKButton()->click();
            });
            round.show();
            round.OnCommand(CRoundDialog::kCommandAdd);
            EXPECT_EQ(round.GetList()->model()->rowCount(), 1);
            round.GetNameEdit()->setText(QStringLiteral("Autumn"));
            consoletest::SaveShot(round, "round_dialog_by_hand.png");
            round.GetOKButton()->click();
            return CLaunchedDialog::kIDOK;
        });
    });
    // The third round, made by hand; indexes start at 0.
    manager.SelectRound(2);
    dialog.OnCommand(CChampionshipManager::kCommandEditRound);

    // Ann Lee: 25 + 18 + 30 on the second console, after the server's echo.
    PumpUntil(
        [&] {
            CChampionship* seen = Find(m_second, "Club Cup");
            // Three rounds alone would not prove that the edit arrived, as the hand-made one
            // existed before under another name. The two points rows are Ann and Bo, since Cy went
            // with class B.
            return seen != nullptr && seen->RoundGetCount() == 3 && seen->RoundGetAt(2)->name == "Autumn" &&
                   seen->PointsRowGetCount() == 2;
        },
        "the rounds did not reach the second console");
    CChampionship* seen = Find(m_second, "Club Cup");
    // The three values are whole numbers, which a double holds exactly, so comparing for equality
    // is sound.
    ASSERT_EQ(seen->PointsRowGetAt(0)->GetTotalPoints(false), 73.0) << "25 + 18 + 30";
    EXPECT_EQ(seen->PointsRowGetAt(0)->GetName(), "Ann Lee");
    EXPECT_EQ(seen->RoundGetAt(0)->importdate.size(), 25u);
    // The first console's own standings page must show the edit as well, both the competitor and
    // the new round name.
    EXPECT_NE(manager.GetPage().find("Ann Lee"), std::string::npos);
    EXPECT_NE(manager.GetPage().find("Autumn"), std::string::npos);
    consoletest::SaveShot(page, "round_standings.png");
}

// Runs the wizard four times on the same run and varies the exported points, the recorded scheme
// and the operator's answer. The question is expected when the points are all 0 and no scheme is
// recorded: 25 and 0 pass without it, and so do two zeros with a scheme.
TEST_F(RoundServerTest, ARoundOfARunWithoutPointsIsMadeOnlyWhenTheOperatorSaysSo) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PrepareMeeting());
    // Shared by all cases, so the rounds add up from one case to the next.
    CChampionship championship(0, 1);
    struct Case {
        const char* what;
        std::pair<std::string, std::string> points;
        // Whether the run gets its points scheme before this case. It stays on the run afterwards,
        // so such a case has to come after those that need a run without one.
        bool schemeRecorded;
        bool yes;
        bool asked;
        // The total after this case and not the number it adds: 0, 1, 2, 3.
        int rounds;
    };
    const Case cases[] = {
        {"no points yet, the operator keeps the wizard", {"0", "0"}, false, false, true, 0},
        {"no points yet, the operator takes the zeros", {"0", "0"}, false, true, true, 1},
        // A merge of runs with points has points of its own sources.
        {"points in the results without a scheme of its own", {"25", "0"}, false, false, false, 2},
        {"points assigned, all of them 0", {"0", "0"}, true, false, false, 3},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        if (row.schemeRecorded) {
            Client().RunGetModify(Client().RunFind(m_runId))->SetParameterString("PointsScheme", "<ASSIGN/>");
            Client().Synchronize();
            // The test waits until the client's own record of the run shows the scheme, so that
            // the wizard opens on the changed run.
            PumpUntil([&] { return !Client().RunFind(m_runId)->GetParameterString("PointsScheme").empty(); },
                      "the points choice did not come back");
        }
        CDialogFactory factory;
        // New for each case, which is why exactly one export is expected every time.
        std::vector<long long> exported;
        factory.Register(importexportlaunch::kExportPoints,
                         [&] { return std::make_unique<FakePointsExport>(exported, row.points); });
        consoletest::ScriptedPrompter prompter;
        // The answer to whatever the wizard asks in this case.
        prompter.otherwise = row.yes;
        CLauncher launcher(nullptr, &factory, &prompter);
        launcher.Initialize(SConsoleServices{.client = &Client(), .look = &m_look});
        CNewRoundDialog wizard;
        wizard.Initialize(&m_look, &Client(), &launcher, &championship);
        wizard.SetPrompter(&prompter);
        wizard.SetEventID(m_groupId);
        wizard.show();
        wizard.GetNextButton()->click();
        CRMTreeCtrl* tree = wizard.GetTree();
        PumpUntil([&] { return tree->GetTreeItem(m_runId).isValid(); }, "the run is not in the tree");
        tree->SelectRun(m_runId);
        wizard.GetNextButton()->click();
        // The export runs in every case, even when the operator then says no, since its reply
        // holds the points that decide about the question.
        EXPECT_EQ(exported.size(), 1u);
        EXPECT_EQ(championship.RoundGetCount(), row.rounds);
        if (row.asked) {
            ASSERT_EQ(prompter.asked.size(), 1u);
            // The recorded question is title and text joined by a bar. The comparison stops at the
            // first carriage return, so it covers the first line of the text.
            EXPECT_EQ(prompter.asked[0].substr(0, prompter.asked[0].find('\r')),
                      "No Points Assigned Yet|No points have been assigned to \"Final\" yet. A round keeps "
                      "the points "
                      "it is made with, so every competitor of this round would keep 0 points.");
            EXPECT_TRUE(prompter.warnings[0]);
        } else {
            EXPECT_TRUE(prompter.asked.empty());
        }
        // True for the first case alone: asked and answered with no. In the other three the round
        // is made and the wizard has closed.
        EXPECT_EQ(wizard.isVisible(), !row.yes && row.asked) << "a No keeps the wizard on its page";
        if (wizard.isVisible()) {
            consoletest::SaveShot(wizard, "round_wizard_no_points.png");
            // Closes the wizard that stayed open, so that the next case starts with a new one.
            wizard.OnCancel();
        }
    }
}

}  // namespace roundserver_test
