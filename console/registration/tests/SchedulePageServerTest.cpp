// The registration page in the console module as the program runs it, with a real timing server:
// the page selector's event selects its first group with counted titles and classes, a database
// competitor dragged into the group lands on the server and the count follows, F3 shows the
// database window across page switches, its search and class choice take turns, and runs, event
// edits and the deletion of the event made through the dialog's tasks come back from the server.
// The test thread is the console's user-interface thread while it pumps; every wait has a
// deadline.
//
// TARVEX_SHOTS=DIR saves the page with a group and with a run selected, the new-run menu, the
// icon view and the database window (all, searched, class-filtered).
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "client/RMComm.h"
#include "client/RMView.h"
#include "client/tests/RMServerTestSupport.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/ClassListCtrl.h"
#include "console/lists/CompetitorListCtrl.h"
#include "console/lists/EventTreeCtrl.h"
#include "console/registration/CompetitorDatabaseDialog.h"
#include "console/registration/GroupRunDialog.h"
#include "console/registration/SchedulePage.h"
#include "console/setup/EventDialog.h"
#include "console/setup/RunDialog.h"
#include "console/setup/SetupArea.h"
#include "console/setup/SetupLaunch.h"
#include "console/shell/Tarvex.h"
#include "console/shell/TarvexChildWnd.h"
#include "console/shell/TarvexDialog.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/ServerDataBuilder.h"
#include "controls/Profile.h"
#include "controls/QRVMenu.h"
#include "controls/QRVTasksControl.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/Track.h"
#include "kernel/KernelHooks.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace schedulepage_test {

using namespace GroupRunSelection;
constexpr DWORD kDatabase = 0x80000000;

// The registration page at 0, placeholders elsewhere.
class RegistrationPages : public CTarvexPageFactory {
public:
    CTarvexPage* CreatePage(int index) override {
        if (index == kRegistration)
            return new CSchedulePage();
        return new CPlaceholderPage(index);
    }
};

// Once the next modal window of type T shows (within ten seconds), `act` handles it.
template <class T>
void WhenShown(std::function<void(T&)> act,
               std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() +
                                                                std::chrono::seconds(10)) {
    QTimer::singleShot(10, [act, deadline] {
        auto* shown = qobject_cast<T*>(QApplication::activeModalWidget());
        if (shown == nullptr || !shown->isVisible()) {
            if (std::chrono::steady_clock::now() < deadline)
                WhenShown<T>(act, deadline);
            else
                ADD_FAILURE() << "no window showed";
            return;
        }
        act(*shown);
    });
}

// Once the next popup menu shows, `look` sees it, then the item of `command` is clicked.
void AnswerNextMenu(DWORD command, std::function<void(QMenu&)> look,
                    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() +
                                                                     std::chrono::seconds(10)) {
    QTimer::singleShot(10, [command, look, deadline] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible()) {
            if (std::chrono::steady_clock::now() < deadline)
                AnswerNextMenu(command, look, deadline);
            else
                ADD_FAILURE() << "no menu opened";
            return;
        }
        look(*menu);
        for (QAction* action : menu->actions())
            if (CQRVMenu::GetActionCommand(action) == command && action->isEnabled()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        menu->close();
    });
}

// The texts of a menu's items, "-" for a separator, "(c)" for a checked one.
std::string MenuText(QMenu& menu) {
    std::string text;
    for (QAction* action : menu.actions()) {
        text += text.empty() ? "" : " | ";
        text += action->isSeparator() ? std::string("-") : action->text().toStdString();
        DWORD marks = 0;
        if (CQRVMenu::GetActionCheck(action, marks) && marks != 0)
            text += "(c)";
    }
    return text;
}

class SchedulePageServerTest : public clienttest::RMServerTest {
protected:
    void SetUp() override {
        consoletest::TestApplication();
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1280, 760);
        m_area->show();
        CTarvex::SetHostArea(m_area.get());
        CTarvex::SetPageFactory(&m_pages);
        platform::ProgramFolder::Set(m_consoleFolder.Path());
        m_profile = std::make_unique<CProfile>(CProfile::GetProgramProfilePath("Tarvex"));
        CProfile::SetProgramProfile(m_profile.get());
        ASSERT_NO_FATAL_FAILURE(StartServerAndConsole(
            {CTarvex::GetModuleInformation()},
            [&] {
                return Dialog() != nullptr && Dialog()->isVisible() && Page() != nullptr &&
                       Window()->GetClient()->GetDefaultTrack() != nullptr;
            },
            "the page selector did not show", servertest::kQuietDecoders));
        // The new-event dialog that an empty server asks for finds nothing registered yet.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog()->IsNewEventTimerActive(); }, 10000))
            << "the new-event timer did not run";
        consoletest::RegisterAreaDialogs(&RegisterSetupArea, CDialogFactory::GetProgramFactory());
        Page()->SetPrompter(&m_prompter);
    }
    void TearDown() override {
        RMServerTest::TearDown();
        for (const char* name : {setuplaunch::kClass, setuplaunch::kCopyGroupWizard, setuplaunch::kEvent,
                                 setuplaunch::kEventWizard, setuplaunch::kGroupWizard, setuplaunch::kRun,
                                 setuplaunch::kRunSchedule, setuplaunch::kTrack, setuplaunch::kTrackRecords})
            CDialogFactory::GetProgramFactory().Unregister(name);
        m_area.reset();
        CTarvex::SetHostArea(nullptr);
        CTarvex::SetPageFactory(nullptr);
        CProfile::SetProgramProfile(nullptr);
    }

    CTarvexChildWnd* Window() const {
        if (!m_area)
            return nullptr;
        for (QMdiSubWindow* window : m_area->subWindowList())
            if (auto* console = qobject_cast<CTarvexChildWnd*>(window))
                return console;
        return nullptr;
    }
    CTarvexDialog* Dialog() const { return Window() != nullptr ? Window()->GetTarvexDialog() : nullptr; }
    CSchedulePage* Page() const {
        return Dialog() != nullptr
                   ? qobject_cast<CSchedulePage*>(Dialog()->GetPage(CTarvexPageFactory::kRegistration))
                   : nullptr;
    }
    CGroupRunDialog& GroupRun() const { return *Page()->GetGroupRunDialog(); }
    CCompetitorDatabaseDialog& Database() const { return *Page()->GetDatabaseDialog(); }
    CRMComm& Console() const { return *Window()->GetClient(); }

    // The console window's own client builds the data.
    consoletest::ServerDataBuilder Data() { return {Console(), m_console}; }
    Cevent* FindEvent(const std::string& name) { return Data().FindEvent(name); }
    CRun* FindRun(const std::string& name) { return Data().FindRun(name); }
    DWORD AddEvent(const std::string& name, DWORD parent, BYTE flags = 0) {
        return Data().AddEvent(name, parent, [flags](CModifyEvent& event) { event.SetFlags(flags); });
    }
    DWORD AddRun(const std::string& name, DWORD group) { return Data().AddRun(name, group); }
    struct Entrant {
        std::string registration;
        std::string number;
        std::string lastName;
        std::string className;
    };
    void AddCompetitors(DWORD owner, const std::vector<Entrant>& entrants) {
        const int before = Console().CompetitorGetCount(owner);
        for (const Entrant& fields : entrants) {
            CModifyCompetitor* competitor = Console().CompetitorGetNew(owner);
            competitor->SetCarRegistration(fields.registration);
            competitor->SetNumber(fields.number);
            competitor->SetLastName(fields.lastName);
            competitor->SetClass(fields.className);
        }
        Console().Synchronize();
        PumpUntil(
            [&] { return Console().CompetitorGetCount(owner) == before + static_cast<int>(entrants.size()); },
            "the competitors did not come back");
    }
    void ChooseEvent(DWORD id) {
        Window()->SelectEvent(Console().EventFind(id));
        PumpUntil([&] { return GroupRun().GetCurrentEventID() == id; }, "the event did not reach the dialog");
    }
    std::string Titles() const {
        return GroupRun().GetCompetitorTitle().toStdString() + " / " +
               GroupRun().GetClassTitle().toStdString();
    }
    std::string Classes() const {
        std::string text;
        for (const ClassEntry& entry : GroupRun().GetClassEntries())
            text += (text.empty() ? "" : ", ") + entry.name + " " + std::to_string(entry.count);
        return text;
    }
    void ExpectNoErrors() {
        std::vector<std::string> errors = m_console.Callback().Errors();
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
    // A picture of the MDI area (and with it the page), with the database window, a window of
    // its own, drawn where it stands over the page when it shows.
    void ShootPage(const std::string& file) {
        const char* folder = std::getenv("TARVEX_SHOTS");
        if (folder == nullptr)
            return;
        m_area->repaint();
        QPixmap picture = m_area->grab();
        if (Database().isVisible()) {
            QPainter painter(&picture);
            painter.drawPixmap(m_area->mapFromGlobal(Database().mapToGlobal(QPoint(0, 0))),
                               Database().grab());
        }
        picture.save(QString::fromStdString((std::filesystem::path(folder) / file).string()));
    }

    RegistrationPages m_pages;
    std::unique_ptr<QMdiArea> m_area;
    std::unique_ptr<CProfile> m_profile;
    consoletest::ScriptedPrompter m_prompter;
};

TEST_F(SchedulePageServerTest, TheEventShowsItsFirstGroupAndADraggedDatabaseCompetitorJoinsIt) {
    AddCompetitors(kDatabase, {{"CAR-1", "1", "Ahlberg", "Senior"},
                               {"CAR-2", "2", "Brenner", "Senior"},
                               {"CAR-3", "3", "Castell", "Junior"},
                               {"CAR-4", "4", "Dahl", "Rookie"}});
    const DWORD meeting = AddEvent("Summer Meeting", QRV_NO_ID);
    const DWORD seniors = AddEvent("Seniors", meeting);
    const DWORD juniors = AddEvent("Juniors", meeting);
    AddCompetitors(seniors, {{"CAR-1", "1", "Ahlberg", "Senior"}, {"CAR-3", "3", "Castell", "Junior"}});
    // A competitor the server keeps for a transponder of nobody: hidden, not counted as a class.
    CModifyCompetitor* stray = Console().CompetitorGetNew(seniors);
    stray->SetClass("Stray");
    stray->SetFlags(0x01);
    Console().Synchronize();
    PumpUntil([&] { return Console().CompetitorGetCount(seniors) == 3; },
              "the hidden competitor did not come");
    const DWORD heat = AddRun("Heat 1", seniors);

    // Right after start only New Event and the database are offered.
    for (const TaskItem& item : TaskItems())
        EXPECT_EQ(GroupRun().IsTaskEnabled(item.command), item.enabling == EEnabling::kAlways) << item.key;

    Dialog()->SetActivePage(CTarvexPageFactory::kRegistration);
    ChooseEvent(meeting);
    EXPECT_EQ(GroupRun().GetSelectedItem(), seniors) << "the event's first group";
    PumpUntil([&] { return GroupRun().GetCompetitorTitle() == "Competitors in Seniors (3)"; },
              "the group's title did not count its competitors: " + Titles());
    EXPECT_EQ(Titles(), "Competitors in Seniors (3) / Classes in Seniors");
    EXPECT_EQ(Classes(), "Junior 1, Senior 1");
    for (const TaskItem& item : TaskItems())
        EXPECT_TRUE(GroupRun().IsTaskEnabled(item.command)) << item.key;
    EXPECT_TRUE(GroupRun().GetTree()->isEnabled());

    // The class under the mouse selects its competitors.
    QListView* classes = GroupRun().GetClassList();
    classes->setCurrentIndex(classes->model()->index(1, 0));
    const std::vector<DWORD> picked = GroupRun().GetCompetitorList()->GetSelectedIDs();
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(Console().CompetitorFind(seniors, picked[0])->GetLastName(), "Ahlberg");
    ShootPage("registration-page-group.png");

    // F3 on the shown page opens the database window; its list is the database's.
    Page()->ProcessKeyboardMessage(VirtualKey::kF3, 0);
    ASSERT_TRUE(Database().isVisible());
    CDatabaseCompetitorListCtrl* database = Page()->GetCompetitorDatabaseListCtrl();
    database->SetIconView(false);
    PumpUntil([&] { return database->GetItemCount() == 4; }, "the database list did not fill");
    EXPECT_EQ(Database().GetHeading(), "You currently have 4 competitors in your database (4 of 4 shown)");
    EXPECT_EQ(database->GetTarget(), seniors) << "the database adds to the selected group";
    // Where an operator would keep it: over the lower right of the page, the group's list above.
    Database().move(m_area->mapToGlobal(QPoint(400, 330)));
    Database().resize(860, 410);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Database()));
    // The class list folds its changes on a window timer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Database().GetClassList()->model()->rowCount() == 3; }, 10000))
        << "the database's class list did not fill: " << Database().GetClassList()->model()->rowCount();
    ShootPage("registration-page-database.png");

    // Drag Brenner from the database window into the group's list.
    Database().move(m_area->mapToGlobal(QPoint(0, m_area->height() + 40)));
    Database().resize(1000, 420);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Database()));
    int brenner = -1;
    for (int row = 0; row < database->GetItemCount(); ++row)
        if (Console().CompetitorFind(kDatabase, database->RowGetID(row))->GetLastName() == "Brenner")
            brenner = row;
    ASSERT_GE(brenner, 0);
    QWidget* from = database->viewport();
    const QPoint row = database->visualRect(database->GetModel()->index(brenner, 1)).center();
    QTest::mousePress(from, Qt::LeftButton, {}, row);
    QTest::mouseMove(from, row + QPoint(24, 0));
    ASSERT_TRUE(database->IsDragging());
    CEventRunCompetitorListCtrl* list = GroupRun().GetCompetitorList();
    const QPoint into = from->mapFromGlobal(list->viewport()->mapToGlobal(list->viewport()->rect().center()));
    QTest::mouseMove(from, into);
    QTest::mouseRelease(from, Qt::LeftButton, {}, into);
    PumpUntil([&] { return Console().CompetitorGetCount(seniors) == 4; }, "Brenner did not join the group");
    PumpUntil([&] { return GroupRun().GetCompetitorTitle() == "Competitors in Seniors (4)"; },
              "the count did not follow: " + Titles());
    EXPECT_EQ(Classes(), "Junior 1, Senior 2");
    EXPECT_EQ(Console().CompetitorFind(seniors, std::string("CAR-2"))->GetLastName(), "Brenner");

    // The database window hides with the page and comes back with it; F3 elsewhere does nothing.
    Dialog()->SetActivePage(CTarvexPageFactory::kTiming);
    EXPECT_FALSE(Database().isVisible());
    Page()->ProcessKeyboardMessage(VirtualKey::kF3, 0);
    EXPECT_FALSE(Database().isVisible());
    Dialog()->SetActivePage(CTarvexPageFactory::kRegistration);
    EXPECT_TRUE(Database().isVisible());
    Page()->ProcessKeyboardMessage(VirtualKey::kF3, 0);
    EXPECT_FALSE(Database().isVisible());
    Dialog()->SetActivePage(CTarvexPageFactory::kTiming);
    Dialog()->SetActivePage(CTarvexPageFactory::kRegistration);
    EXPECT_FALSE(Database().isVisible()) << "closed when left, closed on return";

    // A run chosen in the tree: its titles, and it becomes the console's run.
    GroupRun().GetTree()->SelectRun(heat);
    PumpUntil([&] { return GroupRun().GetSelectedItem() == heat; }, "the run was not selected");
    EXPECT_EQ(Titles(), "Competitors in Seniors - Heat 1 (0) / Classes in Heat 1");
    EXPECT_EQ(Window()->GetSelectedRunID(), heat);
    ShootPage("registration-page-run.png");

    // Clicked with the mouse as the operator picks them: a group, then the run.
    CEventTreeCtrl* tree = GroupRun().GetTree();
    auto click = [&](DWORD id) {
        tree->scrollTo(tree->GetTreeItem(id));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualRect(tree->GetTreeItem(id)).center());
    };
    click(juniors);
    PumpUntil([&] { return GroupRun().GetSelectedItem() == juniors; },
              "clicking the group did not choose it");
    EXPECT_EQ(Titles(), "Competitors in Juniors (0) / Classes in Juniors");
    click(heat);
    PumpUntil([&] { return GroupRun().GetSelectedItem() == heat; }, "clicking the run did not choose it");
    EXPECT_EQ(Titles(), "Competitors in Seniors - Heat 1 (0) / Classes in Heat 1");
    EXPECT_EQ(Window()->GetSelectedRunID(), heat);

    // The same event again clears the selection.
    ChooseEvent(meeting);
    Window()->SelectEvent(Console().EventFind(meeting));
    EXPECT_EQ(GroupRun().GetSelectedItem(), kNoItem);
    EXPECT_EQ(Titles(), " / ");
    EXPECT_FALSE(GroupRun().IsTaskEnabled(kNewRun));
    EXPECT_TRUE(GroupRun().IsTaskEnabled(kNewGroup));
    ExpectNoErrors();
}

TEST_F(SchedulePageServerTest, TheDatabaseWindowSearchesEveryColumnAndFiltersByClass) {
    AddCompetitors(kDatabase, {{"CAR-1", "1", "AHLBERG", "Senior"},
                               {"CAR-2", "2", "Brenner", "senior"},
                               {"CAR-3", "3", "Castell", "Junior"},
                               {"CAR-4", "44", "Dahl", "Rookie"}});
    const DWORD meeting = AddEvent("Winter Meeting", QRV_NO_ID);
    AddEvent("Open", meeting);
    Dialog()->SetActivePage(CTarvexPageFactory::kRegistration);
    ChooseEvent(meeting);
    Page()->ShowCompetitorDatabase();
    ASSERT_TRUE(Database().isVisible());
    Database().resize(1100, 460);
    CDatabaseCompetitorListCtrl* database = Page()->GetCompetitorDatabaseListCtrl();
    database->SetIconView(false);
    PumpUntil([&] { return database->GetItemCount() == 4; }, "the database list did not fill");
    consoletest::ExpectNothingClipped(Database());
    consoletest::SaveShot(Database(), "competitor-database.png");

    // An empty box disables Search; Enter searches all the same and keeps every row.
    EXPECT_FALSE(Database().GetSearchButton()->isEnabled());
    QTest::keyClick(Database().GetSearchEdit(), Qt::Key_Return);
    EXPECT_TRUE(Database().isVisible()) << "Enter never closes the window";
    EXPECT_TRUE(Database().IsSearchShown());
    EXPECT_EQ(database->GetItemCount(), 4);

    // Lower case finds the upper-case name; the class list loses its choice.
    CClassListCtrl* classes = Database().GetClassList();
    // The class list folds its changes on a window timer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return classes->model()->rowCount() == 4; }, 10000))
        << "the class list did not fill";
    QTest::keyClicks(Database().GetSearchEdit(), "ahlb");
    EXPECT_TRUE(Database().GetSearchButton()->isEnabled());
    Database().GetSearchButton()->click();
    EXPECT_EQ(database->GetItemCount(), 1);
    EXPECT_EQ(Database().GetHeading(), "You currently have 4 competitors in your database (1 of 4 shown)");
    consoletest::SaveShot(Database(), "competitor-database-search.png");
    // A number column matches too.
    Database().GetSearchEdit()->setText("44");
    Database().OnSearchButton();
    ASSERT_EQ(database->GetItemCount(), 1);
    EXPECT_EQ(Console().CompetitorFind(kDatabase, database->RowGetID(0))->GetLastName(), "Dahl");

    // While the search shows, the class choice waits; after Show all it filters, exactly.
    Database().OnClassesSelected({"Senior"});
    EXPECT_EQ(database->GetItemCount(), 1);
    Database().OnShowallButton();
    EXPECT_EQ(database->GetItemCount(), 4);
    EXPECT_FALSE(Database().IsSearchShown());
    Database().OnClassesSelected({"Senior", "Junior"});
    std::vector<std::string> names;
    for (int row = 0; row < database->GetItemCount(); ++row)
        names.push_back(Console().CompetitorFind(kDatabase, database->RowGetID(row))->GetLastName());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"AHLBERG", "Castell"})) << "\"senior\" is another class";
    EXPECT_EQ(database->GetDefaultClass(), "Senior");
    EXPECT_EQ(Database().GetHeading(), "You currently have 4 competitors in your database (2 of 4 shown)");
    consoletest::SaveShot(Database(), "competitor-database-classes.png");
    Database().OnClassesSelected({});
    EXPECT_EQ(database->GetItemCount(), 4);
    EXPECT_EQ(database->GetDefaultClass(), "");

    // The view menu marks the view shown; dismissing it changes nothing.
    std::string menu;
    AnswerNextMenu(kIconView, [&](QMenu& shown) { menu = MenuText(shown); });
    Database().OnCommand(kDatabaseSwitchView);
    EXPECT_EQ(menu, "Icon View | List View(c)");
    EXPECT_TRUE(database->IsIconView());
    consoletest::SaveShot(Database(), "competitor-database-icons.png");
    Database().chooseView = [](bool) { return DWORD{0}; };
    Database().OnCommand(kDatabaseSwitchView);
    EXPECT_TRUE(database->IsIconView());
    ExpectNoErrors();
}

TEST_F(SchedulePageServerTest, RunsEditsAndDeletionThroughTheTasksLandOnTheServer) {
    const DWORD autumn = AddEvent("Autumn", QRV_NO_ID);
    const DWORD karts = AddEvent("Karts", autumn);
    AddEvent("Hidden Group", autumn, 0x01);
    const DWORD cars = AddEvent("Cars", autumn);
    Dialog()->SetActivePage(CTarvexPageFactory::kRegistration);
    ChooseEvent(autumn);
    EXPECT_EQ(GroupRun().GetSelectedItem(), karts);

    // New run: the menu offers the visible groups; the second makes a run in Cars.
    std::string menu;
    AnswerNextMenu(kFirstGroup + 1, [&](QMenu& shown) {
        menu = MenuText(shown);
        QPixmap picture = m_area->grab();
        QPainter painter(&picture);
        painter.drawPixmap(QPoint(240, 120), shown.grab());
        painter.end();
        if (const char* folder = std::getenv("TARVEX_SHOTS"))
            picture.save(QString::fromStdString(
                (std::filesystem::path(folder) / "registration-new-run-menu.png").string()));
    });
    WhenShown<CRunDialog>([](CRunDialog& dialog) {
        dialog.GetNameEdit()->setText(QStringLiteral("Final"));
        dialog.GetOKButton()->click();
    });
    GroupRun().OnCommand(kNewRun);
    EXPECT_EQ(menu, "Select Group | - | Karts | Cars");
    PumpUntil([&] { return FindRun("Final") != nullptr; }, "the new run did not come back");
    ASSERT_NE(FindRun("Final"), nullptr);
    EXPECT_EQ(FindRun("Final")->GetEventID(), cars);
    PumpUntil([&] { return GroupRun().GetTree()->GetTreeItem(FindRun("Final")->GetID()).isValid(); },
              "the tree did not show the run");

    // The view menu switches the competitor list to icons.
    AnswerNextMenu(kIconView, [&](QMenu& shown) { menu = MenuText(shown); });
    GroupRun().OnCommand(kSwitchView);
    EXPECT_EQ(menu, "Icon View | List View(c)");
    EXPECT_TRUE(GroupRun().GetCompetitorList()->IsIconView());
    ShootPage("registration-page-icons.png");
    GroupRun().chooseView = [](bool) { return kListView; };
    GroupRun().OnCommand(kSwitchView);
    EXPECT_FALSE(GroupRun().GetCompetitorList()->IsIconView());

    // The event renamed in its dialog.
    WhenShown<CEventDialog>([](CEventDialog& dialog) {
        dialog.GetNameEdit()->setText(QStringLiteral("Autumn Cup"));
        dialog.GetOKButton()->click();
    });
    GroupRun().OnCommand(kEditEvent);
    PumpUntil([&] { return Console().EventFind(autumn)->GetName() == "Autumn Cup"; },
              "the rename did not come back");

    // Deleted after a Yes: the page selector lets it go and the dialog forgets it.
    WhenShown<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
    GroupRun().OnCommand(kDeleteEvent);
    PumpUntil(
        [&] { return Console().EventFind(autumn) == nullptr || Console().EventFind(autumn)->IsDeleted(); },
        "the event was not deleted");
    PumpUntil([&] { return GroupRun().GetCurrentEventID() == kNoItem; }, "the dialog kept the deleted event");
    EXPECT_EQ(GroupRun().GetSelectedItem(), kNoItem);
    EXPECT_FALSE(GroupRun().IsTaskEnabled(kEditEvent));
    // An event command now answers with the message and opens nothing.
    m_prompter.told.clear();
    GroupRun().OnCommand(kEditEvent);
    EXPECT_EQ(m_prompter.told, (std::vector<std::string>{"Select an Event|Select an event first."}));
    ExpectNoErrors();
}

// Long names and classes on a screen-sized page: the group's list and the database's show them
// whole beside the room right of their columns, also when they came while another page showed.
TEST_F(SchedulePageServerTest, LongNamesShowWholeWhereTheListsHaveRoom) {
    m_area->resize(1600, 1000);
    const std::vector<Entrant> entrants = {
        {"CAR-7", "7", "Wisniewski-Sadowski", "Senioren Klasse B"},
        {"CAR-8", "8", "M\374hlh\344user-Gro\337mann", "Senioren Klasse B"},
        {"CAR-9", "9", "Ahlberg", "Junioren"}};
    AddCompetitors(kDatabase, entrants);
    const DWORD meeting = AddEvent("Gro\337er Preis von Oberndorf", QRV_NO_ID);
    const DWORD seniors = AddEvent("Senioren", meeting);
    AddCompetitors(seniors, {entrants[0], entrants[1]});
    Dialog()->SetActivePage(CTarvexPageFactory::kRegistration);
    ChooseEvent(meeting);
    CEventRunCompetitorListCtrl& group = *GroupRun().GetCompetitorList();
    PumpUntil([&] { return group.GetItemCount() == 2; }, "the group's list did not fill");
    group.SetIconView(false);
    // The list's columns whose texts are cut beside free room, once they had their moment.
    const auto cut = [&](const QTreeView& list) {
        (void)QTest::qWaitFor([&] { return consoletest::ColumnsCutBesideRoom(list).empty(); }, 5000);
        return consoletest::ColumnsCutBesideRoom(list);
    };
    EXPECT_EQ(cut(group), std::vector<std::string>{});
    Page()->ProcessKeyboardMessage(VirtualKey::kF3, 0);
    CDatabaseCompetitorListCtrl& database = *Page()->GetCompetitorDatabaseListCtrl();
    database.SetIconView(false);
    Database().resize(1450, 300);
    Database().move(m_area->mapToGlobal(QPoint(130, 640)));
    PumpUntil([&] { return database.GetItemCount() == 3; }, "the database's list did not fill");
    EXPECT_EQ(cut(database), std::vector<std::string>{});
    ShootPage("registration-long-names.png");

    // A longer name joins while the timing page shows; the list is looked at again as it shows.
    Dialog()->SetActivePage(CTarvexPageFactory::kTiming);
    PumpUntil([&] { return !group.isVisible(); }, "the registration page stayed");
    AddCompetitors(seniors, {{"CAR-10", "10", "Brandenburger-Oberndorfer-Wisniewski", "Senioren Klasse B"}});
    PumpUntil([&] { return group.GetItemCount() == 3; }, "the new competitor did not come");
    QTest::qWait(CQRVListCtrl::kFitDelayMs * 2);
    Dialog()->SetActivePage(CTarvexPageFactory::kRegistration);
    PumpUntil([&] { return group.isVisible(); }, "the registration page did not show again");
    EXPECT_EQ(cut(group), std::vector<std::string>{});
    ShootPage("registration-long-names-again.png");
}

}  // namespace schedulepage_test
