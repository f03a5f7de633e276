// The competitor lists, the class list and the translation table with a real timing server: the
// operator copies database competitors into groups and runs (answering the questions from a
// script), drops them on a class, prints, and imports translations that come back from the server
// and colour a competitor's transponder. The test thread is the console's user-interface thread
// while it pumps; every wait has a deadline.
//
// TARVEX_SHOTS=DIR saves both competitor lists in detail and icon view, the class list and the
// translations dialog filled with data.
#include <QtTest/QTest>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <fstream>

#include "client/RMComm.h"
#include "client/tests/RMServerTestSupport.h"
#include "common/ProgramContext.h"
#include "console/launch/Launcher.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/ClassListCtrl.h"
#include "console/lists/CompetitorListCtrl.h"
#include "console/lists/CompetitorListRules.h"
#include "console/lists/EventTreeMenu.h"
#include "console/lists/ListPictures.h"
#include "console/lists/TranslationsDialog.h"
#include "console/lists/tests/ListsTestSupport.h"
#include "console/print/output/PrintLaunch.h"
#include "console/registration/RegistrationLaunch.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/ServerDataBuilder.h"
#include "controls/QRVInterface.h"
#include "controls/QRVTasksControl.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseTxTranslation.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "platform/tests/TempFolder.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace competitor_lists_server_test {

using clienttest::ClientModule;
// The owner id of the competitor database, passed to the competitor calls where the id of a group
// or run stands otherwise.
constexpr DWORD kDatabase = 0x80000000;

// The print dialog and the competitor editor as the launcher drives them: what reached them.
class RecordingDialog : public CLaunchedDialog {
public:
    // Keeps a reference, so the vector must outlive the dialog. Both registered factories pass the
    // fixture's `log`, which puts prints and edits into one sequence.
    explicit RecordingDialog(std::vector<std::string>& log) : m_log(log) {}
    // Opens no window and returns at once, so a command under test does not block. A launch with
    // print parameters logs the template, the UniqueID and the filter; one without them logs just
    // "show".
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        std::string line = "show";
        if (const CParameters* print = request.printParameters) {
            constexpr INT64 kAbsent = 0x7FFFFFFFFFFFFFFF;
            line = "print " + request.values.GetString(printlaunch::detail::kTemplateName) + " " +
                   print->GetString("UniqueID");
            // The filter is added only when the parameter exists. A filter that is there but empty
            // is logged as "[]" and so differs from no filter at all.
            if (print->GetValue("FilterCompetitors") != kAbsent)
                line += " [" + print->GetString("FilterCompetitors") + "]";
        }
        m_log.push_back(line);
        return kIDCANCEL;
    }
    // The text comes last, after a blank, so an empty text leaves the entry ending in a blank, as
    // the expected "EditEventCompetitor" entry does.
    void Queue(const std::string& what, const CParameters& values) override {
        m_log.push_back(what + " " + values.GetString(registrationlaunch::detail::kCompetitorID) + " " +
                        values.GetString(registrationlaunch::detail::kText));
    }

private:
    std::vector<std::string>& m_log;
};

class Host : public CCompetitorListHost {
public:
    // The lists reach the launcher, the class pictures and each other through these getters.
    // `dialogs` is null until SetUp sets it, and both list pointers are null until ShowLists.
    CLauncher* GetLauncher() override { return dialogs; }
    const CQRVImageList* GetClassPictures() override { return &pictures; }
    CEventRunCompetitorListCtrl* GetEventRunCompetitorListCtrl() override { return group; }
    CDatabaseCompetitorListCtrl* GetCompetitorDatabaseListCtrl() override { return database; }

    CLauncher* dialogs = nullptr;
    CQRVImageList pictures;
    CEventRunCompetitorListCtrl* group = nullptr;
    CDatabaseCompetitorListCtrl* database = nullptr;
};

// Timers that fire when the test says so, between the server's messages.
class QueuedTimers : public CListTimers {
public:
    // The interval is ignored. Starting an id that is already waiting replaces its callback, so
    // each id is due at most once.
    void Start(unsigned id, int, std::function<void()> fire) override { m_due[id] = std::move(fire); }
    void Kill(unsigned id) override { m_due.erase(id); }
    void FireAll() {
        std::map<unsigned, std::function<void()>> due;
        // The waiting timers are moved out before the first one fires. A callback that starts a
        // timer then fills the emptied map for the next FireAll and does not change the map being
        // walked or keep this loop running.
        due.swap(m_due);
        for (auto& [id, fire] : due)
            fire();
    }

private:
    std::map<unsigned, std::function<void()>> m_due;
};

class ClassOwner : public CClassListOwner {
public:
    // Each call replaces the names, so `picked` holds the latest selection and not a history.
    void OnClassesSelected(const std::vector<std::string>& names) override { picked = names; }
    CDatabaseCompetitorListCtrl* GetDatabaseList() override { return database; }
    CDatabaseCompetitorListCtrl* database = nullptr;
    std::vector<std::string> picked;
};

// The tests change data through the client, pump until the server's answer has arrived and only
// then check the lists. Launched dialogs end in `log`, and questions are answered from a script,
// so no test waits for an operator.
class CompetitorListsServerTest : public clienttest::RMServerTest {
protected:
    void SetUp() override {
        consoletest::TestApplication();
        // A fatal assertion in a called function leaves only that function. The wrapper ends SetUp
        // as well, so nothing below runs without a server.
        ASSERT_NO_FATAL_FAILURE(StartWithTrack(servertest::kQuietDecoders));
        look.Initialize();
        ListPicture::MakeClassPictures(host.pictures);
        // Both dialogs that the lists launch are replaced by the recorder; a real modal dialog
        // would hold the test thread.
        factory.Register(printlaunch::kPrintTemplate,
                         [this] { return std::make_unique<RecordingDialog>(log); });
        factory.Register(registrationlaunch::kCarDriver,
                         [this] { return std::make_unique<RecordingDialog>(log); });
        // Comes after the server start and look.Initialize, since the launcher is given the
        // addresses of the client and the look.
        dialogs = std::make_unique<CLauncher>(nullptr, &factory, &prompter);
        dialogs->Initialize(SConsoleServices{.client = &Client(), .look = &look});
        host.dialogs = dialogs.get();
    }
    void TearDown() override {
        // The lists in the window were given the client's address, so they go before the base
        // class takes down what it set up.
        window.reset();
        RMServerTest::TearDown();
    }

    consoletest::ServerDataBuilder Data() { return {Client(), m_console}; }
    // QRV_NO_ID as the parent makes a top-level event, as "Meeting" is; the groups are added with
    // that event's id as their parent.
    DWORD AddEvent(const std::string& name, DWORD parent) { return Data().AddEvent(name, parent); }
    struct Entrant {
        std::string registration;
        std::string number;
        std::string lastName;
        std::string className;
        DWORD transponder;
    };
    void AddCompetitors(DWORD owner, const std::vector<Entrant>& entrants) {
        // Read before anything is queued, so the wait below also works for an owner that already
        // has competitors: 2 held and 3 added means waiting for 5.
        const int before = Client().CompetitorGetCount(owner);
        for (const Entrant& fields : entrants) {
            CModifyCompetitor* competitor = Client().CompetitorGetNew(owner);
            competitor->SetCarRegistration(fields.registration);
            competitor->SetNumber(fields.number);
            competitor->SetLastName(fields.lastName);
            competitor->SetClass(fields.className);
            competitor->SetTransponder(0, fields.transponder);
        }
        // One synchronisation after all fields are set sends the whole batch, so 500 entrants do
        // not need 500 round trips.
        Client().Synchronize();
        PumpUntil(
            [&] { return Client().CompetitorGetCount(owner) == before + static_cast<int>(entrants.size()); },
            "the competitors did not come back");
    }
    // "<registration>/<last name>" of the owner's competitors in registration order.
    std::string Members(DWORD owner) {
        std::vector<std::string> members;
        // GetNext is given only the owner, so the place in the walk is kept by the client.
        // Starting another walk of the same owner inside this loop would disturb it.
        for (CBaseCompetitor* competitor = Client().CompetitorGetHead(owner); competitor != nullptr;
             competitor = Client().CompetitorGetNext(owner))
            members.push_back(competitor->GetCarRegistration() + "/" + competitor->GetLastName());
        // Sorting makes the text independent of the order the client holds them in. A competitor
        // without registration or name becomes "/", which sorts before "CAR-".
        std::sort(members.begin(), members.end());
        std::string text;
        for (const std::string& member : members)
            text += (text.empty() ? "" : " ") + member;
        return text;
    }
    // Both lists side by side, the database list connected.
    void ShowLists() {
        window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window.get());
        host.group = new CEventRunCompetitorListCtrl;
        host.database = new CDatabaseCompetitorListCtrl;
        // Adding the lists to the layout makes them children of the window, which deletes them.
        // The pointers in `host` are therefore good only while `window` lives.
        layout->addWidget(host.group);
        layout->addWidget(host.database);
        // The list type is spelled out because the two pointers have different types, from which a
        // bare braced list could not be deduced. The scripts are set before Initialize, so the
        // lists have them from the start.
        for (CCompetitorListCtrl* list :
             std::initializer_list<CCompetitorListCtrl*>{host.group, host.database}) {
            list->SetQuestions(&questions);
            list->SetPrompter(&prompter);
        }
        host.group->Initialize(&Client(), &look, &host);
        host.database->Initialize(&Client(), &look, &host);
        host.database->ConnectDatabase();
        window->resize(1100, 320);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Takes the id of a run as well as of a group. The wait looks at the number of rows alone, so
    // a test that cares which rows came must check them itself.
    void ShowGroup(DWORD id, int rows) {
        host.group->SetGroupAndRun(id);
        PumpUntil([&] { return host.group->GetItemCount() == rows; }, "the group list did not fill");
    }
    std::vector<std::string> Texts(const QAbstractItemView& view, int column = 0) {
        std::vector<std::string> texts;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            texts.push_back(view.model()->index(row, column).data().toString().toStdString());
        return texts;
    }
    void ExpectNoErrors() {
        std::vector<std::string> errors = m_console.Callback().Errors();
        // The message is built only when the expectation fails, so front() is never called on an
        // empty vector.
        EXPECT_TRUE(errors.empty()) << errors.front();
    }

    // The launcher, the host and the window use the addresses of members declared above them.
    // Members are destroyed from last to first, so this order keeps those addresses valid to the
    // end.
    CQRVInterface look;
    CDialogFactory factory;
    consoletest::ScriptedPrompter prompter;
    liststest::ScriptedQuestions questions;
    std::vector<std::string> log;
    std::unique_ptr<CLauncher> dialogs;
    Host host;
    std::unique_ptr<QWidget> window;
};

TEST_F(CompetitorListsServerTest, FiveDatabaseCompetitorsCopiedWithScriptedAnswers) {
    // Five database competitors in five classes (the list sorts on the class); cars 2 and 4 are in
    // each group already, under their old names.
    AddCompetitors(kDatabase, {{"CAR-1", "1", "Ahlberg", "A", 50001},
                               {"CAR-2", "2", "Brenner", "B", 50002},
                               {"CAR-3", "3", "Castell", "C", 50003},
                               {"CAR-4", "4", "Dahl", "D", 50004},
                               {"CAR-5", "5", "Eklund", "E", 50005}});
    const DWORD meeting = AddEvent("Meeting", QRV_NO_ID);
    struct Case {
        const char* group;
        std::deque<int> answers;
        const char* members;
    };
    // The class order A to E fixes the order of the pass. CAR-1 is new and queued before CAR-2
    // raises the question, so it is there even after Cancel. After "No To All", CAR-3 and CAR-5
    // are still added and CAR-4 is skipped without a second question.
    const Case cases[] = {
        {"No To All",
         {QuestionAnswer::kNoToAll},
         "CAR-1/Ahlberg CAR-2/Old CAR-3/Castell CAR-4/Old CAR-5/Eklund"},
        {"Yes To All",
         {QuestionAnswer::kYesToAll},
         "CAR-1/Ahlberg CAR-2/Brenner CAR-3/Castell CAR-4/Dahl CAR-5/Eklund"},
        {"Cancel", {QuestionAnswer::kCancel}, "CAR-1/Ahlberg CAR-2/Old CAR-4/Old"},
    };
    ASSERT_NO_FATAL_FAILURE(ShowLists());
    // SelectAllRows can select only rows that the list already has, so all five must have arrived
    // before the first case.
    PumpUntil([&] { return host.database->GetItemCount() == 5; }, "the database list did not fill");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.group);
        // Each case gets a new group with the old names, so the updates of one case cannot satisfy
        // the next.
        const DWORD group = AddEvent(row.group, meeting);
        AddCompetitors(group, {{"CAR-2", "2", "Old", "B", 50002}, {"CAR-4", "4", "Old", "D", 50004}});
        ShowGroup(group, 2);
        host.database->SelectAllRows(true);
        questions.asked.clear();
        questions.answers = row.answers;
        host.database->OnCommand(CompetitorCommand::kAddToTarget);
        // CAR-1 is in each expected text but not in the group at the start, so this wait cannot
        // end before the copies have arrived.
        PumpUntil([&] { return Members(group) == row.members; }, "the copies did not come back");
        EXPECT_EQ(Members(group), row.members);
        ASSERT_EQ(questions.asked.size(), 1u) << "the answer holds for the rest, or ends the pass";
        // The question names the number and last name of the database competitor being copied,
        // Brenner, and not the "Old" that the group holds.
        EXPECT_EQ(questions.asked[0],
                  "Add Competitor to This Group|Car/Bike [2 Brenner] is already in this group. Do you want "
                  "to update it with the copied data?");
    }
    ExpectNoErrors();
}

TEST_F(CompetitorListsServerTest, ARunTakesItsCopiesIntoItsGroupAndRefusesATakenTransponder) {
    AddCompetitors(kDatabase, {{"CAR-6", "6", "Falk", "Senior", 50006},
                               {"CAR-7", "7", "Gren", "Senior", 50007},
                               {"CAR-8", "8", "Holm", "Senior", 50008}});
    const DWORD meeting = AddEvent("Meeting", QRV_NO_ID);
    const DWORD group = AddEvent("Seniors", meeting);
    CModifyRun* newRun = Client().RunGetNew();
    newRun->SetName("Heat");
    newRun->SetEventID(group);
    newRun->SetRunType(kRunTypeRace);
    Client().Synchronize();
    // Looks the run up by name among the client's runs and gives null until it is there. Its id,
    // needed as the owner of the competitors below, is read after the wait.
    auto heat = [&]() -> CRun* {
        for (CRun* found = Client().RunGetHead(); found != nullptr; found = Client().RunGetNext())
            if (found->GetName() == "Heat")
                return found;
        return nullptr;
    };
    PumpUntil([&] { return heat() != nullptr; }, "the run did not come back");
    const DWORD run = heat()->GetID();
    // In the run: another registered car on Falk's transponder, and two the server could have
    // made for transponders that belong to nobody (no registration), one of them Holm's.
    AddCompetitors(
        run, {{"CAR-9", "9", "Other", "Senior", 50006}, {"", "", "", "", 50008}, {"", "", "", "", 50010}});

    ASSERT_NO_FATAL_FAILURE(ShowLists());
    PumpUntil([&] { return host.database->GetItemCount() == 3; }, "the database list did not fill");
    ShowGroup(run, 3);
    host.database->SelectAllRows(true);
    // Here the copy starts from the group list's own method, where the test above uses the
    // database list's command; both copy the selected database rows.
    host.group->AddSelectedDatabaseCompetitors(host.database);
    // Falk's 50006 belongs to the registered CAR-9, so he is refused. Gren is simply added, and
    // Holm replaces the unregistered holder of 50008. Of the two "/" entries only the one with
    // 50010 is left, which makes four members.
    PumpUntil(
        [&] {
            return Members(run) == "/ CAR-7/Gren CAR-8/Holm CAR-9/Other" &&
                   Client().CompetitorGetCount(group) == 2;
        },
        "the copies did not come back");
    EXPECT_EQ(Members(run), "/ CAR-7/Gren CAR-8/Holm CAR-9/Other")
        << "Holm takes his transponder from the competitor the server kept for it";
    EXPECT_EQ(questions.told,
              std::vector<std::string>{"Add Competitor to This Run|Transponder 50006 [9 Other] is already "
                                       "used in this run, so the competitor was not added."});
    // Falk was refused in the run, so he must not reach its group either; the wait above covers
    // both owners for that reason.
    EXPECT_EQ(Members(group), "CAR-7/Gren CAR-8/Holm")
        << "the group took the run's copies without a question";
    EXPECT_TRUE(questions.asked.empty());

    // In the run, the unregistered competitor is red with its transponder as its icon text, a
    // hidden one red on grey; in a group nothing is red.
    PumpUntil([&] { return host.group->GetItemCount() == 4; }, "the run list did not fill");
    host.group->SetIconView(true);
    const std::vector<std::string> icons = Texts(*host.group->GetIconList());
    EXPECT_NE(std::find(icons.begin(), icons.end(), "-- 50010 --"), icons.end());
    EXPECT_NE(std::find(icons.begin(), icons.end(), "7 Gren"), icons.end());
    for (int item = 0; item < host.group->GetItemCount(); ++item) {
        const QModelIndex index = host.group->model()->index(item, 0);
        const bool unregistered = index.data().toString().startsWith("--");
        // Comparing the two truth values checks both directions: each unregistered entry is red,
        // and no registered one is.
        EXPECT_EQ(index.data(Qt::ForegroundRole).value<QColor>() == QColor(255, 0, 0), unregistered)
            << index.data().toString().toStdString();
    }
    host.group->GetIconList()->viewport()->repaint();
    consoletest::SaveShot(*window, "run-list-icons.png");
    ExpectNoErrors();
}

TEST_F(CompetitorListsServerTest, ListsShowHighlightPrintAndDropOnAClass) {
    AddCompetitors(kDatabase, {{"CAR-1", "1", "Ahlberg", "Senior", 50001},
                               {"CAR-2", "2", "Brenner", "Senior", 50002},
                               {"CAR-3", "3", "Castell & Co", "Junior", 50003},
                               {"", "", "ClassCompetitor", "Rookie", 0}});
    const DWORD meeting = AddEvent("Meeting", QRV_NO_ID);
    const DWORD group = AddEvent("Seniors", meeting);
    AddCompetitors(
        group, {{"CAR-1", "1", "Ahlberg", "Senior", 50001}, {"CAR-3", "3", "Castell & Co", "Junior", 50003}});

    ASSERT_NO_FATAL_FAILURE(ShowLists());
    EXPECT_TRUE(host.database->IsIconView()) << "a fresh profile opens the database in icon view";
    EXPECT_FALSE(host.group->IsIconView());
    // The class placeholder is no competitor the view shows.
    PumpUntil([&] { return host.database->GetItemCount() == 3; }, "the database list did not fill");
    ShowGroup(group, 2);

    // The group's members are dark red in the database, in every entry of the icon view.
    host.database->SetHighlightGroup(Client().EventFind(group));
    // Keyed by the text, so the check does not depend on the order of the rows.
    std::map<std::string, bool> related;
    for (int item = 0; item < host.database->GetItemCount(); ++item) {
        const QModelIndex index = host.database->model()->index(item, 0);
        related[index.data().toString().toStdString()] =
            index.data(Qt::ForegroundRole).value<QColor>() == QColor(169, 14, 10);
    }
    EXPECT_EQ(related, (std::map<std::string, bool>{
                           {"1 Ahlberg", true}, {"2 Brenner", false}, {"3 Castell & Co", true}}));
    // Tool tips and the drag label.
    EXPECT_EQ(host.group->GetToolTip(0).substr(0, 2), "3 ") << "sorted on the class: Junior first";
    EXPECT_EQ(host.group->GetToolTip(0), "3 Castell & Co\r\nJunior");
    // Printed before anything is selected, which gives the first log entry its empty filter "[]".
    host.group->OnCommand(CompetitorCommand::kPrint);
    host.group->selectionModel()->select(host.group->model()->index(0, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_TRUE(host.group->OnStartDrag(0));
    std::vector<std::string> menu;
    for (const CTreeMenuEntry& entry : host.group->GetContextMenu())
        menu.push_back(entry.IsSeparator()
                           ? "-"
                           : entry.text + (entry.grayed ? "(g)" : "") + (entry.isDefault ? "(d)" : ""));
    // "(g)" would mark a grayed entry and "(d)" marks the default one. The ampersand in the name
    // is doubled because a single one marks a menu shortcut. The entries name Castell because his
    // row was selected above.
    EXPECT_EQ(menu, (std::vector<std::string>{"&Add Competitor\t(Insert)", "&Edit Castell && Co\t(Enter)(d)",
                                              "&Delete Castell && Co\t(Delete)", "-", "Reset Transponders",
                                              "-", "Select All", "-", "Change Column Settings"}));

    // Selecting the Senior class selects exactly Ahlberg.
    host.group->SelectCompetitors("Senior");
    // Castell was selected until now, so a count of one also shows that the call replaces the
    // selection and does not add to it.
    ASSERT_EQ(host.group->GetSelectedIDs().size(), 1u);
    EXPECT_EQ(Client().CompetitorFind(group, host.group->GetSelectedIDs()[0])->GetLastName(), "Ahlberg");
    host.group->OnCommand(CompetitorCommand::kPrint);
    host.group->OnCommand(CompetitorCommand::kEdit);

    // The database list in detail view; a print with nothing selected and no filter has none.
    host.database->SetIconView(false);
    // With the selection cleared, the ids in the print's filter can come only from the rows shown.
    host.database->clearSelection();
    host.database->OnCommand(CompetitorCommand::kDatabasePrint);
    const DWORD ahlberg = host.group->GetSelectedIDs()[0];
    // The view leaves the placeholder out, so the list shows fewer than the database holds and
    // the print names the shown ones.
    std::vector<DWORD> shown;
    for (int item = 0; item < host.database->GetItemCount(); ++item)
        shown.push_back(host.database->RowGetID(item));
    // Five entries come from four commands, because the edit leaves two: the queued request, then
    // "show" when the dialog is run. The first two prints differ only in the filter, empty and
    // then Ahlberg's id.
    EXPECT_EQ(log, (std::vector<std::string>{"print CompetitorsInEvent.pmt " + std::to_string(group) + " []",
                                             "print CompetitorsInEvent.pmt " + std::to_string(group) + " [" +
                                                 std::to_string(ahlberg) + "]",
                                             "EditEventCompetitor " + std::to_string(ahlberg) + " ", "show",
                                             "print CompetitorsInDatabase.pmt " + std::to_string(kDatabase) +
                                                 " [" + CompetitorListRules::JoinIds(shown) + "]"}));

    // Screenshots of both lists in both views.
    host.group->SetIconView(false);
    window->repaint();
    consoletest::SaveShot(*window, "competitor-lists-detail.png");
    host.group->SetIconView(true);
    host.database->SetIconView(true);
    window->repaint();
    consoletest::SaveShot(*window, "competitor-lists-icons.png");

    // Two database competitors dropped on the Rookie class move into it.
    ClassOwner owner;
    owner.database = host.database;
    // The owner and the timers are declared before the class list, which is given their addresses,
    // so they are destroyed after it.
    QueuedTimers timers;
    CClassListCtrl classes;
    classes.Initialize(&Client(), &look, &owner, dialogs.get(), &host.pictures, &timers);
    classes.ConnectClasses();
    classes.resize(220, 160);
    classes.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&classes));
    PumpUntil(
        [&] {
            // Work the class list has put on a timer runs only here, so the timers are fired on
            // every turn of the wait and not once before it.
            timers.FireAll();
            return classes.model()->rowCount() == 3;
        },
        "the class list did not fill");
    // Castell is the one Junior, and Ahlberg and Brenner are the two Seniors. Rookie has only its
    // placeholder, which gives the class a row but is not counted.
    EXPECT_EQ(Texts(classes, 1), (std::vector<std::string>{"1", "0", "2"})) << "Junior, Rookie, Senior";
    consoletest::SaveShot(classes, "class-list-server.png");
    // Ahlberg and Brenner (the two seniors, sorted last) dropped on Junior move into it.
    host.database->clearSelection();
    // The list sorts on the class, so Castell, the Junior, is row 0 and the two Seniors are rows 1
    // and 2.
    for (int item : {1, 2})
        host.database->selectionModel()->select(host.database->model()->index(item, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The centre of Junior's cell is mapped from the viewport to screen coordinates, which is what
    // OnDragOver is given.
    const QPoint junior =
        classes.viewport()->mapToGlobal(classes.visualRect(classes.model()->index(0, 0)).center());
    EXPECT_FALSE(classes.OnDragOver(host.group, junior)) << "only the database list's competitors";
    EXPECT_TRUE(classes.OnDragOver(host.database, junior));
    ASSERT_EQ(classes.GetDropItem(), 0);
    // OnDrop is told no position and relies on the row found by the last OnDragOver, so the
    // accepted drag over Junior must come first.
    classes.OnDrop(host.database);
    EXPECT_TRUE(host.database->GetSelectedIDs().empty());
    PumpUntil(
        [&] {
            timers.FireAll();
            // Junior goes from 1 to 3. Senior loses its last two members and its row, while Rookie
            // keeps its row with 0.
            return Texts(classes, 1) == std::vector<std::string>{"3", "0"};
        },
        "the class counts did not follow the drop");
    EXPECT_EQ(Texts(classes), (std::vector<std::string>{"Junior", "Rookie"}));
    ExpectNoErrors();
}

// A group of 500: its numbers, 1 to 500, show whole in the number column beside the class
// pictures, however many digits they have, as the delegate lays the cell out.
TEST_F(CompetitorListsServerTest, TheNumberColumnShowsThreeDigitNumbersWhole) {
    const DWORD meeting = AddEvent("Meeting", QRV_NO_ID);
    const DWORD group = AddEvent("Big Field", meeting);
    std::vector<Entrant> field;
    // Registrations and transponders (60001 to 60500) are all different, so no two entrants clash,
    // and the classes alternate so that both groups of rows are long.
    for (int n = 1; n <= 500; ++n)
        field.push_back({"R-" + std::to_string(n), std::to_string(n), "Driver " + std::to_string(n),
                         n % 2 != 0 ? "Senior" : "Junior", static_cast<DWORD>(60000 + n)});
    AddCompetitors(group, field);
    ASSERT_NO_FATAL_FAILURE(ShowLists());
    ShowGroup(group, 500);
    CEventRunCompetitorListCtrl& list = *host.group;
    // The widths below are read from column 0, so the number must be the first chosen column or
    // the test would measure another one.
    ASSERT_EQ(list.GetModel()->GetChosenNames().front(), "lgHeader_No");
    // The option has both text and picture, with the list's font and the size of the class
    // pictures, so the style counts the room for the picture as well as for the digits.
    QStyleOptionViewItem item;
    item.initFrom(&list);
    item.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    item.font = list.font();
    item.decorationSize = host.pictures.GetImageSize();
    // Numbers with equally many digits need not be equally wide in a proportional font, so several
    // are measured.
    for (const char* number : {"101", "444", "500"}) {
        item.text = QString::fromLatin1(number);
        EXPECT_GE(list.columnWidth(0),
                  list.style()->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), &list).width())
            << number << " would end in an ellipsis";
    }
    // A row that changes, not only a row that comes, can need more room: the first competitor
    // takes a number of four digits.
    const DWORD firstID = list.GetModel()->RowGetID(0);
    CModifyCompetitor* renumbered = Client().CompetitorGetModify(group, firstID);
    ASSERT_NE(renumbered, nullptr);
    renumbered->SetNumber("1000");
    Client().Synchronize();
    PumpUntil(
        [&] {
            // Every row is searched, because the competitor need not stay in row 0 after its
            // number has changed.
            for (int row = 0; row < list.model()->rowCount(); ++row)
                if (list.model()->index(row, 0).data().toString() == "1000")
                    return true;
            return false;
        },
        "the new number did not come back");
    // Only the text of the option changes; font, picture size and features stay as set above, so
    // both measurements are made alike.
    item.text = QStringLiteral("1000");
    EXPECT_GE(list.columnWidth(0),
              list.style()->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), &list).width())
        << "a changed row's number would end in an ellipsis";
    // What the screen shows of the first rows: the numbers, no ellipsis.
    list.scrollTo(list.model()->index(100, 0), QAbstractItemView::PositionAtTop);
    consoletest::SaveShot(*window, "competitor-list-500.png");
    ExpectNoErrors();
}

TEST_F(CompetitorListsServerTest, ImportedTranslationsReachTheServerAndColourATransponder) {
    const DWORD meeting = AddEvent("Meeting", QRV_NO_ID);
    const DWORD group = AddEvent("Seniors", meeting);
    AddCompetitors(group,
                   {{"CAR-1", "1", "Ahlberg", "Senior", 50001}, {"CAR-2", "2", "Brenner", "Senior", 50002}});

    TempFolder folder;
    const std::filesystem::path file = folder.Path() / "club.TXT";
    {
        std::ofstream out(file, std::ios::binary);
        // The heading gives no entry, 12 with 50001 is taken, the second 12 is refused and 7 with
        // 100 gives none either. 8 with 50004 is taken although its line has no end. Binary mode
        // keeps the line ends exactly as written here.
        out << "Nr\tTransponder\r\n12\t50001\r\n12\t50003\r\n7\t100\r\n8\t50004";
    }
    consoletest::ScriptedFileChooser chooser;
    // The paths are used in the order of the commands: the first by the import, the second, given
    // without an ending, by the export.
    chooser.paths = {file, folder.Path() / "exported"};
    CTranslationsDialog dialog;
    dialog.Initialize(&look, &Client(), dialogs.get());
    dialog.SetPrompter(&prompter);
    dialog.SetFileChooser(&chooser);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.OnCommand(TranslationCommand::kImport);
    PumpUntil([&] { return dialog.GetList()->GetItemCount() == 2; },
              "the imported entries did not come back");
    EXPECT_EQ(Client().TxTranslationFind(50001)->GetShortNumber(), "12");
    EXPECT_EQ(Client().TxTranslationFind(50004)->GetShortNumber(), "8");
    EXPECT_EQ(Client().TxTranslationFind(50003), nullptr) << "the file's second 12 is refused";
    EXPECT_EQ(chooser.asked.front().filter,
              "Translation Files (*.txt)|*.txt|Translation Files (*.bin)|*.bin||");
    EXPECT_TRUE(prompter.told.empty());
    // The row numbers lead; the short number is the second column, drawn blue.
    QAbstractItemModel* entries = dialog.GetList()->model();
    EXPECT_EQ(entries->headerData(0, Qt::Horizontal).toString().toStdString(), "#");
    // The row numbers count from 1, so model row 1 shows "2".
    EXPECT_EQ(entries->index(1, 0).data().toString().toStdString(), "2");
    EXPECT_EQ(entries->headerData(1, Qt::Horizontal).toString().toStdString(),
              CProgramContext::Translate("lgHeader_ShortNr"));
    EXPECT_EQ(entries->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));

    // Export writes the table back as a text file, ".txt" added.
    dialog.OnCommand(TranslationCommand::kExport);
    std::ifstream exported(folder.Path() / "exported.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(exported)), std::istreambuf_iterator<char>());
    // The export has no heading and ends each line, the last one too, so it differs in form from
    // the file that was imported.
    EXPECT_EQ(text, "12\t50001\r\n8\t50004\r\n");

    // The menu: modify only with one row, delete with any.
    bool modify = true;
    // Both flags start as true, so the two false results below show that GetMenuState writes them
    // and does not leave them as they were.
    bool remove = true;
    dialog.GetList()->clearSelection();
    dialog.GetMenuState(modify, remove);
    EXPECT_FALSE(modify);
    EXPECT_FALSE(remove);
    dialog.GetList()->SelectAllRows(true);
    dialog.GetMenuState(modify, remove);
    // Two rows are selected now, one too many for a modify but fine for a delete.
    EXPECT_FALSE(modify);
    EXPECT_TRUE(remove);
    dialog.GetList()->clearSelection();
    dialog.GetList()->viewport()->repaint();
    consoletest::ExpectNothingClipped(dialog);
    consoletest::SaveShot(dialog, "translations-dialog.png");

    // Ahlberg's transponder has a translation: its cell is dark red, Brenner's is not.
    ASSERT_NO_FATAL_FAILURE(ShowLists());
    ShowGroup(group, 2);
    const std::vector<int>& map = host.group->GetModel()->GetColumnMap();
    // The map lists view columns in the order in which the list shows them. The position at which
    // the transponder column is found is therefore the column to ask the model for; the assertion
    // below covers a list that does not show it.
    const auto shown =
        std::find(map.begin(), map.end(), host.group->GetView()->ColumnFind("lgHeader_Car_Transponders"));
    ASSERT_NE(shown, map.end());
    const int column = static_cast<int>(shown - map.begin());
    std::map<std::string, bool> coloured;
    // Ahlberg's 50001 was imported above and Brenner's 50002 was not in the file. The names serve
    // as keys, so the order of the rows does not matter.
    for (int item = 0; item < host.group->GetItemCount(); ++item)
        coloured[host.group->RowCompetitor(item)->GetLastName()] =
            host.group->model()->index(item, column).data(Qt::ForegroundRole).value<QColor>() ==
            QColor(169, 14, 10);
    EXPECT_EQ(coloured, (std::map<std::string, bool>{{"Ahlberg", true}, {"Brenner", false}}));

    // Deleting both entries asks nothing.
    dialog.GetList()->SelectAllRows(true);
    dialog.OnCommand(TranslationCommand::kDelete);
    // The entries must disappear from the list through the server, so the check that nothing was
    // asked comes after the wait, when the whole deletion has run.
    PumpUntil([&] { return dialog.GetList()->GetItemCount() == 0; }, "the entries were not removed");
    EXPECT_TRUE(prompter.asked.empty());
    dialog.reject();
    ExpectNoErrors();
}

}  // namespace competitor_lists_server_test
