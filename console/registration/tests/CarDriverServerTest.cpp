// The competitor editor with a real timing server: where a stored competitor's copies go (the
// database, its group, the group's runs that take copies), the checks before a store, the editor
// opened through the launcher for an add and for two queued edits, and driver-identification
// mode with its dialog. The test thread is the console's user-interface thread while it pumps;
// the editor runs modally, driven from a timer; every wait has a deadline.
//
// TARVEX_SHOTS=DIR saves the editor (an add, an edit with a translated transponder, one with
// short numbers in lower case, the driver-identification form, a name with letters the code page
// cannot hold and the question it asks) and the driver identification dialog.
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "client/RMComm.h"
#include "client/tests/RMServerTestSupport.h"
#include "common/Package.h"
#include "common/XmlDocument.h"
#include "console/launch/LauncherServices.h"
#include "console/registration/CarDriverDialog.h"
#include "console/registration/CarDriverRules.h"
#include "console/registration/DriverIDDialog.h"
#include "console/registration/RegistrationLaunch.h"
#include "console/settings/model/DefaultRunSettings.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/ServerDataBuilder.h"
#include "controls/QRVInterface.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseTxTranslation.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "datamodel/Track.h"
#include "kernel/Format.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace cardriverserver_test {

using CarDriver::kDatabaseID;
using clienttest::ClientModule;
using Check = CCarDriverRules::ECheck;

// Runs `act` on the first visible top-level window of type T once the modal loop shows it.
template <typename T>
void WhenShown(std::function<void(T&)> act) {
    // The timer has no parent, so both ways out of the callback stop it and hand it to
    // deleteLater. The function returns at once, before a window exists. It must therefore be
    // called before the modal launch it is meant for, since that launch does not return until the
    // window closes.
    auto* timer = new QTimer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The callback runs long after this function has returned, so it holds copies of the timer
    // pointer, the action and the deadline. The action's own captures are the caller's concern:
    // the tests capture locals by reference, which holds because the launch blocks in the same
    // scope.
    QObject::connect(timer, &QTimer::timeout, [timer, act, deadline] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<T*>(widget); window != nullptr && window->isVisible()) {
                // Stopped before the action runs, because the action may pump events or open
                // another modal dialog. A timer still running would fire inside that loop, find
                // the same window and run the action a second time.
                timer->stop();
                // Qt carries out the deferred deletion when control is back in the loop that asked
                // for it, so a dialog opened inside the action does not destroy the callback while
                // it is still running.
                timer->deleteLater();
                act(*window);
                return;
            }
        // A window that does not appear within 30 seconds gives a test failure and the action is
        // not run. That is why several tests also keep a flag such as `shown` and check it after
        // the launch.
        if (std::chrono::steady_clock::now() > deadline) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the window did not show";
        }
    });
    timer->start(5);
}

// The scripted answers, or with `boxes` the program's own message box for the question whether to
// store letters the code page cannot hold.
class LetterPrompter : public consoletest::ScriptedPrompter {
public:
    // With `boxes` false the scripted base class answers at once. With it true a real modal box
    // opens, so the test has to place a watcher for QMessageBox before the click that leads here.
    bool AskStoreAsShown(const QString& title, const QString& text) override {
        if (!boxes)
            return ScriptedPrompter::AskStoreAsShown(title, text);
        // The base class is bypassed on this path, so the question is recorded here in the same
        // "title|text" form. Tests can then count scripted and real questions together in
        // `storeAsked`.
        storeAsked.push_back(title + QStringLiteral("|") + text);
        return CMessageBoxPrompter::GetProgramPrompter().AskStoreAsShown(title, text);
    }
    bool boxes = false;
};

// Each test drives the console side through the client of the base fixture. Changes are made on
// modifiable copies, Synchronize sends them, and PumpUntil runs the event loop until the server's
// answer shows in the client's data. Reading straight after Synchronize, without the wait, would
// still see the old state.
class CarDriverServerTest : public clienttest::RMServerTest {
protected:
    // The order matters: the Qt application must exist before a widget does, the client must be
    // running before it is handed to the launcher, and the look is initialized and the dialogs
    // registered before the launcher is built on them.
    void SetUp() override {
        consoletest::TestApplication();
        // A fatal assertion inside a helper leaves that helper alone. This wrapper makes the test
        // stop as well, instead of going on without a server.
        ASSERT_NO_FATAL_FAILURE(StartWithTrack(servertest::kQuietDecoders));
        look.Initialize();
        RegisterRegistrationDialogs(factory);
        // The launcher gets plain pointers to the factory and the prompter, and below to the look.
        // All three are members of the fixture, so they are still there when TearDown releases the
        // launcher.
        dialogs = std::make_unique<CLauncher>(nullptr, &factory, &prompter);
        dialogs->Initialize(SConsoleServices{.client = &Client(), .look = &look});
    }
    void TearDown() override {
        // The launcher was given a pointer to the client, so it goes before the base fixture takes
        // down what it started.
        dialogs.reset();
        RMServerTest::TearDown();
    }

    consoletest::ServerDataBuilder Data() { return {Client(), m_console}; }
    DWORD AddEvent(const std::string& name, DWORD parent) { return Data().AddEvent(name, parent); }
    DWORD AddRun(const std::string& name, DWORD group, WORD flags) {
        // The flags are captured by value and set on the new run before it is sent, so the run
        // comes into being with them. kRunFlagHasData in MakeEvents relies on this.
        return Data().AddRun(name, group, [flags](CModifyRun& run) {
            run.SetRunType(kRunTypeRace);
            run.SetFlags(flags);
        });
    }
    DWORD AddCompetitor(DWORD owner, const std::string& registration, const std::string& lastName,
                        DWORD transponder) {
        // An empty registration makes an unregistered competitor: driver registration and number
        // are left empty too, and just the transponder identifies it. With "G-1" the driver
        // registration becomes "D-G-1" and the number "9".
        CModifyCompetitor* competitor = Client().CompetitorGetNew(owner);
        competitor->SetCarRegistration(registration);
        competitor->SetDriverRegistration(registration.empty() ? "" : "D-" + registration);
        competitor->SetNumber(registration.empty() ? "" : "9");
        competitor->SetLastName(lastName);
        competitor->SetTransponder(0, transponder);
        Client().Synchronize();
        // The match needs both registration and transponder. Unregistered competitors share the
        // empty registration, so that alone could find another one.
        PumpUntil(
            [&] {
                // GetNext takes the owner and no position, so the place in the list is kept by the
                // client. Finish or leave one walk before starting another over the same owner.
                for (CBaseCompetitor* found = Client().CompetitorGetHead(owner); found != nullptr;
                     found = Client().CompetitorGetNext(owner))
                    if (found->GetCarRegistration() == registration &&
                        found->GetTransponder(0) == transponder)
                        return true;
                return false;
            },
            "the competitor did not come back");
        // The list is walked again after the wait rather than keeping a pointer from the
        // predicate. When the wait ran out, nothing matches and the caller gets QRV_NO_ID.
        for (CBaseCompetitor* found = Client().CompetitorGetHead(owner); found != nullptr;
             found = Client().CompetitorGetNext(owner))
            if (found->GetCarRegistration() == registration && found->GetTransponder(0) == transponder)
                return found->GetID();
        return QRV_NO_ID;
    }
    void AddTranslation(DWORD transponder, const std::string& shortNumber) {
        CModifyTxTranslation* translation = Client().TxTranslationGetNew();
        translation->SetTransponder(transponder);
        // The short number is passed on exactly as given. The lower-case test depends on this to
        // get entries such as "12a" into the data.
        translation->SetShortNumber(shortNumber);
        Client().Synchronize();
        PumpUntil([&] { return Client().TxTranslationFind(transponder) != nullptr; },
                  "the translation did not come back");
    }
    // The last name the owner's competitor with the registration has, "-" when it has none.
    std::string Name(DWORD owner, const std::string& registration) {
        // An absent competitor and one with an empty last name give different results, "-" and "",
        // so a missing copy cannot be mistaken for a nameless one.
        CBaseCompetitor* found = Client().CompetitorFind(owner, registration);
        return found != nullptr ? found->GetLastName() : "-";
    }
    std::string Where(const std::string& registration) {
        // One string covers the four places, in the order database, group, heat 1, heat 2. "Ash
        // Ash2 Ash2 -" means the database still has the old name, the group and the open heat have
        // the new one, and the finished heat has no copy. The IDs come from MakeEvents, which must
        // have run.
        return Name(kDatabaseID, registration) + " " + Name(group, registration) + " " +
               Name(heat1, registration) + " " + Name(heat2, registration);
    }
    // A form for a new competitor: typed registrations, nothing generated, no option ticked.
    SCarDriverForm Form(const std::string& registration, const std::string& lastName) {
        SCarDriverForm form;
        // Number and class together are the text a generated registration is made from, so the
        // generation checks further down expect results for "5Open". Changing either value here
        // breaks them.
        form.number = "5";
        form.className = "Open";
        form.carRegistration = registration;
        // An empty registration still gives the driver registration "D-", which is not empty. A
        // form made with "" therefore lacks its car registration alone.
        form.driverRegistration = "D-" + registration;
        form.lastName = lastName;
        // The options are cleared explicitly so that a test case shows the effect of just the
        // options it ticks, whatever a new form starts with.
        form.addToDatabase = form.addToGroup = form.addToRun = false;
        form.updateToDatabase = form.updateToGroup = form.updateToRun = false;
        return form;
    }
    void MakeEvents() {
        // Builds the tree the tests share: a meeting holds the group, and the group holds an open
        // heat and a finished one. Each ID is needed as the parent of the next step, so the order
        // is fixed.
        meeting = AddEvent("Meeting", QRV_NO_ID);
        group = AddEvent("Seniors", meeting);
        heat1 = AddRun("Heat 1", group, kRunFlagsNew);
        // A finished run (it holds passings and is not timed) takes no copies.
        heat2 = AddRun("Heat 2", group, kRunFlagsNew | kRunFlagHasData);
        CRun* finished = Client().RunFind(heat2);
        // Checks that the data flag survived the trip through the server. Without it heat 2 would
        // count as open, and every expected "-" for it would be wrong. The assertion is fatal,
        // which is why callers wrap this method in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(finished != nullptr && (finished->GetFlags() & kRunFlagHasData) != 0);
    }
    // A race merge of heat 1 alone, one row per car registration, calculated by the server.
    CMerge* AddMerge(const std::string& name) {
        // The definition is a MERGE element with two children: RESULTS, naming the run, and
        // COLLECTOR, joining rows by registration. AttributeSet applies to the element added last,
        // so each attribute has to follow its own ElementAdd.
        CXmlDocument definition;
        definition.ElementAdd("MERGE");
        definition.LevelDown();
        definition.ElementAdd("RESULTS");
        char id[16];
        // The run is named by its ID in capital hexadecimal without a prefix, so ID 26 is written
        // "1A". A 32-bit ID needs at most eight digits and the terminator, which fits the 16
        // characters.
        std::snprintf(id, sizeof id, "%X", static_cast<unsigned>(heat1));
        definition.AttributeSet("id", id);
        definition.ElementAdd("COLLECTOR");
        definition.AttributeSet("duplicate", "registration");
        definition.LevelUp();
        CModifyMerge* merge = Client().MergeGetNew();
        merge->SetEventID(meeting);
        merge->SetName(name);
        merge->SetMergeKind(kMergeKindRace);
        merge->GetSettings().Add("XML", definition.DocumentGet());
        merge->SetFlags(kMergeFlagCalculate);
        Client().Synchronize();
        // Looks the merge up by name on each call, because the ID is not known here and the
        // client's object may change while events are pumped. Names must therefore be unique
        // within a test.
        auto find = [&]() -> CMerge* {
            for (CMerge* found = Client().MergeGetHead(); found != nullptr; found = Client().MergeGetNext())
                if (found->GetName() == name)
                    return found;
            return nullptr;
        };
        // Existing is not enough, since the merge can come back before its rows do. The count of 2
        // is a precondition on the caller: heat 1 must hold exactly two different car
        // registrations, as M-1 and M-2 in the merge test.
        PumpUntil([&] { return find() != nullptr && find()->GetMergeRowCount() == 2; },
                  name + " was not calculated");
        return find();
    }
    void ExpectNoErrors() {
        std::vector<std::string> errors = m_console.Callback().Errors();
        // The streamed part of a gtest expectation is evaluated when it fails, so front() is not
        // reached on an empty list.
        EXPECT_TRUE(errors.empty()) << errors.front();
    }

    CQRVInterface look;
    CDialogFactory factory;
    LetterPrompter prompter;
    // Declared after the look, the factory and the prompter it points to. Members are destroyed in
    // reverse order, so the launcher would go first even if TearDown had not released it.
    std::unique_ptr<CLauncher> dialogs;
    // These four stay QRV_NO_ID until MakeEvents fills them in, so a test that reads them first
    // has no owner to work on.
    DWORD meeting = QRV_NO_ID;
    DWORD group = QRV_NO_ID;
    DWORD heat1 = QRV_NO_ID;
    DWORD heat2 = QRV_NO_ID;
};

// Calls the rules directly, without the editor. The table is a sequence and not a set of separate
// cases: each row starts from what the rows before it left, so moving or removing one changes the
// expected strings of those after it.
TEST_F(CarDriverServerTest, CopiesReachTheDatabaseTheGroupAndItsOpenRuns) {
    ASSERT_NO_FATAL_FAILURE(MakeEvents());
    CCarDriverRules rules(Client(), [] { return 1; });
    struct Row {
        const char* what;
        int kind;
        // Owner and key are functions so that they are evaluated when the row runs. The
        // competitors that the edit rows refer to are stored by earlier rows and do not exist
        // while the table is being built.
        std::function<DWORD()> owner;
        std::function<DWORD()> key;
        std::function<void(SCarDriverForm&)> options;
        const char* registration;
        const char* lastName;
        // Database, group, heat 1, heat 2 after the store.
        const char* where;
    };
    // An add has no stored record, so its key is kNoKey.
    auto none = [] { return CarDriver::kNoKey; };
    auto keyIn = [this](std::function<DWORD()> owner, const char* registration) {
        // The owner function is copied into the returned lambda, because the parameter is gone by
        // the time the row calls it. A competitor that is not found gives QRV_NO_ID.
        return [this, owner, registration] {
            CBaseCompetitor* found = Client().CompetitorFind(owner(), std::string(registration));
            return found != nullptr ? found->GetID() : QRV_NO_ID;
        };
    };
    auto inGroup = [this] { return group; };
    auto inHeat1 = [this] { return heat1; };
    auto inDatabase = [] { return kDatabaseID; };
    // Following A-1: the add puts Ash in the database, the group and heat 1. The run edit to the
    // group gives "Ash Ash2 Ash2 -", and the run edit to the database then gives "Ash3 Ash2 Ash3
    // -", because the group was not ticked. For A-2 the same kind of edit adds the missing
    // database copy, but a run without the competitor stays without it.
    const Row rows[] = {
        {"group add, to database and runs", CarDriver::kEventAdd, inGroup, none,
         [](SCarDriverForm& f) { f.addToDatabase = f.addToRun = true; }, "A-1", "Ash", "Ash Ash Ash -"},
        {"group add, no option", CarDriver::kEventAdd, inGroup, none, [](SCarDriverForm&) {}, "A-2", "Birk",
         "- Birk - -"},
        {"database add copies nowhere", CarDriver::kEventAdd, inDatabase, none,
         [](SCarDriverForm& f) { f.addToRun = f.addToGroup = true; }, "A-3", "Cole", "Cole - - -"},
        {"run add reaches its group", CarDriver::kRunAdd, inHeat1, none,
         [](SCarDriverForm& f) { f.addToGroup = true; }, "A-4", "Dunn", "- Dunn Dunn -"},
        {"run add with database", CarDriver::kRunAdd, inHeat1, none,
         [](SCarDriverForm& f) { f.addToDatabase = f.addToGroup = true; }, "A-5", "Eyre", "Eyre Eyre Eyre -"},
        {"run edit, to group and its runs", CarDriver::kRunEdit, inHeat1, keyIn(inHeat1, "A-1"),
         [](SCarDriverForm& f) { f.updateToGroup = true; }, "A-1", "Ash2", "Ash Ash2 Ash2 -"},
        {"run edit, to database", CarDriver::kRunEdit, inHeat1, keyIn(inHeat1, "A-1"),
         [](SCarDriverForm& f) { f.updateToDatabase = true; }, "A-1", "Ash3", "Ash3 Ash2 Ash3 -"},
        {"group edit, to database and runs", CarDriver::kEventEdit, inGroup, keyIn(inGroup, "A-1"),
         [](SCarDriverForm& f) { f.updateToDatabase = f.updateToRun = true; }, "A-1", "Ash4",
         "Ash4 Ash4 Ash4 -"},
        {"group edit, database missing it: added", CarDriver::kEventEdit, inGroup, keyIn(inGroup, "A-2"),
         [](SCarDriverForm& f) { f.updateToDatabase = true; }, "A-2", "Birk2", "Birk2 Birk2 - -"},
        {"group edit, run lacking it is passed over", CarDriver::kEventEdit, inGroup, keyIn(inGroup, "A-2"),
         [](SCarDriverForm& f) { f.updateToRun = true; }, "A-2", "Birk3", "Birk2 Birk3 - -"},
        {"database edit never reaches runs", CarDriver::kEventEdit, inDatabase, keyIn(inDatabase, "A-1"),
         [](SCarDriverForm& f) { f.updateToRun = true; }, "A-1", "Ash5", "Ash5 Ash4 Ash4 -"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CCarDriverObject object;
        object.kind = row.kind;
        object.ownerID = row.owner();
        object.key = row.key();
        SCarDriverForm form = Form(row.registration, row.lastName);
        row.options(form);
        // PrepareShown comes before Commit for adds and edits alike. Check is not called, so the
        // table tests where copies go and not whether a store would be refused.
        rules.PrepareShown(object);
        rules.Commit(object, form);
        // All four places are compared in one condition, because their changes may not come back
        // together. Waiting for the owner alone could read the copies too early.
        PumpUntil([&] { return Where(row.registration) == row.where; }, "the copies did not come back");
        // Repeats the comparison after the wait so that a failure prints the names actually found.
        EXPECT_EQ(Where(row.registration), row.where);
    }

    // A later open run that has the competitor is updated although an earlier one lacks it.
    const DWORD heat3 = AddRun("Heat 3", group, kRunFlagsNew);
    // At this point heat 1 has no A-2 and heat 3 does, so the update has to go on past the first
    // open run instead of stopping there.
    AddCompetitor(heat3, "A-2", "Birk3", 0);
    CCarDriverObject edit;
    edit.kind = CarDriver::kEventEdit;
    edit.ownerID = group;
    // The group's copy is certain to exist here, since the second row of the table added it and
    // later rows only renamed it.
    edit.key = Client().CompetitorFind(group, std::string("A-2"))->GetID();
    SCarDriverForm form = Form("A-2", "Birk4");
    form.updateToRun = true;
    rules.PrepareShown(edit);
    rules.Commit(edit, form);
    PumpUntil([&] { return Name(heat3, "A-2") == "Birk4"; }, "the later run was not updated");
    // The group has the new name, the database keeps Birk2 because its option is off, and heat 1
    // still has no copy: an update to runs changes copies that exist and adds none.
    EXPECT_EQ(Where("A-2"), "Birk2 Birk4 - -");
    ExpectNoErrors();
}

// Check decides whether a form may be stored and changes nothing on the server, so the rows of
// this table do not depend on one another. What they share is the set of competitors stored first.
TEST_F(CarDriverServerTest, ChecksBeforeAStore) {
    ASSERT_NO_FATAL_FAILURE(MakeEvents());
    // Each place gets a transponder of its own: 70001 in the database, 70002 and the low number
    // 101 in the group, 70003 with an unregistered competitor in heat 1. A refusal can then be
    // traced to one holder.
    AddCompetitor(kDatabaseID, "DB-1", "Dahl", 70001);
    const DWORD holder = AddCompetitor(group, "G-1", "Gren", 70002);
    const DWORD lowHolder = AddCompetitor(group, "G-2", "Lowe", 101);
    AddCompetitor(heat1, "", "", 70003);
    CModifyTxTranslation* translation = Client().TxTranslationGetNew();
    translation->SetTransponder(70004);
    translation->SetShortNumber("A7");
    Client().Synchronize();
    PumpUntil([&] { return Client().TxTranslationFind(DWORD{70004}) != nullptr; },
              "the translation did not come back");

    CCarDriverRules rules(Client(), [] { return 0x1234; });
    // The key is kNoKey unless a row gives one. The kRunEdit rows leave it out, so for them the
    // car registration on the form tells the group's own copy from another competitor.
    auto object = [](int kind, DWORD owner, DWORD key = CarDriver::kNoKey) {
        CCarDriverObject made;
        made.kind = kind;
        made.ownerID = owner;
        made.key = key;
        return made;
    };
    std::vector<std::string> asked;
    // Makes an operator who always gives the same answer and records what was asked. `yes` is
    // copied because the parameter ends with this call, while the list is shared by reference so
    // that the questions of all rows gather in it.
    auto answer = [&asked](bool yes) {
        return [&asked, yes](const std::string& text) {
            asked.push_back(text);
            return yes;
        };
    };
    struct Row {
        const char* what;
        CCarDriverObject object;
        std::function<void(SCarDriverForm&)> typed;
        // The answer given if a question comes up. In rows that must not ask, false makes the test
        // stricter: an unexpected question would turn kPass into kDeclined.
        bool yes;
        Check expected;
    };
    // Rows start from a form for NEW-1 without transponders and change just the field under test,
    // so that one change decides the result. The transponder slot varies between rows to show that
    // the check covers more than the first.
    const Row rows[] = {
        {"empty registration of an add", object(CarDriver::kEventAdd, group),
         [](SCarDriverForm& f) { f.driverRegistration.clear(); }, true, Check::kEmptyRegistration},
        {"edits may keep empty registrations", object(CarDriver::kEventEdit, group, holder),
         [](SCarDriverForm& f) { f.carRegistration.clear(); }, true, Check::kPass},
        {"car already in the database, also for a group add", object(CarDriver::kEventAdd, group),
         [](SCarDriverForm& f) { f.carRegistration = "DB-1"; }, true, Check::kCarInDatabase},
        {"transponder of another registered group competitor", object(CarDriver::kEventAdd, group),
         [](SCarDriverForm& f) { f.transponders[1] = "70002"; }, true, Check::kTransponderUsed},
        {"own transponder", object(CarDriver::kEventEdit, group, holder),
         [](SCarDriverForm& f) { f.transponders[0] = "70002"; }, true, Check::kPass},
        {"held only in another group or run", object(CarDriver::kRunAdd, heat1),
         [](SCarDriverForm& f) { f.transponders[0] = "70002"; }, true, Check::kPass},
        {"held by an unregistered run competitor", object(CarDriver::kRunAdd, heat1),
         [](SCarDriverForm& f) { f.transponders[0] = "70003"; }, true, Check::kPass},
        {"the database has no transponder test", object(CarDriver::kEventAdd, kDatabaseID),
         [](SCarDriverForm& f) { f.transponders[0] = "70001"; }, true, Check::kPass},
        {"a low number declined", object(CarDriver::kEventAdd, group),
         [](SCarDriverForm& f) { f.transponders[2] = "12"; }, false, Check::kDeclined},
        {"a low number accepted", object(CarDriver::kEventAdd, group),
         [](SCarDriverForm& f) { f.transponders[2] = "12"; }, true, Check::kPass},
        {"a name edit keeps the stored low number without a question",
         object(CarDriver::kEventEdit, group, lowHolder),
         [](SCarDriverForm& f) {
             f.carRegistration = "G-2";
             // 101 is below the limit but equals what G-2 already has in this slot. The operator
             // would answer no, so kPass shows that the question was not asked.
             f.transponders[0] = "101";
         },
         false, Check::kPass},
        {"a low number typed over the stored one is questioned",
         object(CarDriver::kEventEdit, group, lowHolder),
         [](SCarDriverForm& f) {
             f.carRegistration = "G-2";
             // The same competitor with 102 in place of the stored 101. The number is now new and
             // low, so it is asked about, and the answer no gives kDeclined.
             f.transponders[0] = "102";
         },
         false, Check::kDeclined},
        {"a run that is gone", object(CarDriver::kRunAdd, 0x40001234), [](SCarDriverForm&) {}, true,
         Check::kOwnerGone},
        // What reaches the group is checked against the group too.
        {"a run add, the group's competitor holds it", object(CarDriver::kRunAdd, heat1),
         [](SCarDriverForm& f) {
             // 70002 is held in the group and not in heat 1, so the run's own check passes and the
             // refusal comes from the group the copy would go to. It has its own result so that
             // the message can name the group.
             f.addToGroup = true;
             f.transponders[1] = "70002";
         },
         true, Check::kTransponderUsedInGroup},
        {"a run completion, the group's competitor holds it", object(CarDriver::kRunCompletion, heat1),
         [](SCarDriverForm& f) {
             f.addToGroup = true;
             f.transponders[0] = "70002";
         },
         true, Check::kTransponderUsedInGroup},
        {"a run edit into the group, another group competitor holds it", object(CarDriver::kRunEdit, heat1),
         [](SCarDriverForm& f) {
             // An edit reaches the group through updateToGroup, not addToGroup. The form still
             // says NEW-1, so G-1, which holds 70002, counts as another competitor.
             f.updateToGroup = true;
             f.transponders[0] = "70002";
         },
         true, Check::kTransponderUsedInGroup},
        {"a run edit into the group's own copy of the car", object(CarDriver::kRunEdit, heat1),
         [](SCarDriverForm& f) {
             f.updateToGroup = true;
             // G-1 is the group's holder of 70002 and also the car on the form, so the copy would
             // replace the holder's own record and there is no conflict.
             f.carRegistration = "G-1";
             f.transponders[0] = "70002";
         },
         true, Check::kPass},
        {"a run edit kept out of the group", object(CarDriver::kRunEdit, heat1),
         [](SCarDriverForm& f) { f.transponders[0] = "70002"; }, true, Check::kPass},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh form for each row, because Check takes the form to write to: generated
        // registrations are put into it, as the end of this test shows.
        SCarDriverForm form = Form("NEW-1", "New");
        row.typed(form);
        // An edit shows its record, as the editor opens it.
        CCarDriverObject item = row.object;
        // Rows of this kind carry the key of a stored competitor, whose present numbers have to be
        // known before a changed one can be told from a kept one. The run edits have no key and so
        // no record to prepare.
        if (item.kind == CarDriver::kEventEdit)
            rules.PrepareShown(item);
        EXPECT_EQ(rules.Check(item, form, answer(row.yes)), row.expected);
    }
    // The two rows with 12 and the one with 102 ask. Neither the kept 101 nor a number such as
    // 70002 may appear, and the order is that of the table.
    EXPECT_EQ(asked, (std::vector<std::string>{"12", "12", "102"}))
        << "only changed numbers below 999 are questioned";

    // The messages: the transponder refusal ends with the owner's word ("... of this Run").
    EXPECT_EQ(CCarDriverRules::Message(Check::kTransponderUsed, object(CarDriver::kRunAdd, heat1)).first,
              "This transponder is already used by another competitor of this Run");
    EXPECT_EQ(CCarDriverRules::Message(Check::kTransponderUsed, object(CarDriver::kEventAdd, group)).first,
              "This transponder is already used by another competitor of this Event");
    EXPECT_EQ(
        CCarDriverRules::Message(Check::kTransponderUsedInGroup, object(CarDriver::kRunAdd, heat1)).first,
        "This transponder is already used by another competitor of this Event")
        << "a run's work item refused for its group names the group";
    // The operator has just answered the question, so a declined number has no message to show.
    EXPECT_EQ(CCarDriverRules::Message(Check::kDeclined, object(CarDriver::kEventAdd, group)).first, "");

    // What a typed transponder stands for, and when the operator is asked about it: a
    // translation's text in capitals gives its transponder; a number below 999, 0 or a text
    // that reads as none is questioned; an empty field is none and never questioned.
    struct Read {
        const char* typed;
        bool yes;
        DWORD number;
        // Whether exactly one question is expected. It is kept apart from `yes`, because a row can
        // give an answer that is not called for.
        bool asks;
    };
    // The limit itself is not asked about: "999" comes back unchanged although the answer would be
    // no, while "12" is asked about and gives kDeclined after a no. "a7" finds the entry A7 and
    // gives 70004.
    const Read reads[] = {
        {"12", true, 12, true},      {"12", false, CarDriver::kDeclined, true},
        {"0", true, 0, true},        {"abc", false, CarDriver::kDeclined, true},
        {"", false, 0, false},       {"999", false, 999, false},
        {"a7", false, 70004, false}, {"50012", false, 50012, false},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.typed);
        // Cleared for each text so that the size below counts the questions of this one alone.
        asked.clear();
        EXPECT_EQ(rules.ReadTransponder(read.typed, answer(read.yes)), read.number);
        EXPECT_EQ(asked.size(), read.asks ? 1u : 0u);
    }

    // A generated registration taken in the database is made again before the add is refused.
    CCrc16 crc;
    // Takes the very registration that "5Open" gives at tick 0x1234, so that the first attempt of
    // the two checks below must collide.
    AddCompetitor(kDatabaseID, GenerateRegistration(crc, "5Open", 0x1234), "Taken", 70009);
    int ticks = 0x1234;
    // Each call moves the clock on by one. The first attempt uses 0x1234 and finds its result
    // taken, and the second uses 0x1235, whose registration is the one expected on the form.
    CCarDriverRules counting(Client(), [&ticks] { return static_cast<DWORD>(ticks++); });
    SCarDriverForm generated = Form("", "New");
    generated.generateCar = true;
    // No transponder is typed, so no question can arise and an empty function will do. Calling an
    // empty std::function would throw.
    EXPECT_EQ(counting.Check(object(CarDriver::kEventAdd, group), generated, {}), Check::kPass);
    EXPECT_EQ(generated.carRegistration, GenerateRegistration(crc, "5Open", 0x1235));
    // Both tries within one millisecond: the second still makes another registration.
    CCarDriverRules frozen(Client(), [] { return DWORD{0x1234}; });
    SCarDriverForm same = Form("", "New");
    same.generateCar = true;
    EXPECT_EQ(frozen.Check(object(CarDriver::kEventAdd, group), same, {}), Check::kPass);
    // The clock stands at 0x1234, yet the result is that of 0x1235. The retry must move the value
    // on itself, because asking the clock again would produce the same taken registration.
    EXPECT_EQ(same.carRegistration, GenerateRegistration(crc, "5Open", 0x1235));
    ExpectNoErrors();
}

// The script below runs inside the modal loop of AddEventCompetitor, so it has to be registered
// first. The launch returns when the script's last click has closed the editor, and the server's
// answers are checked after that.
TEST_F(CarDriverServerTest, AnAddThroughTheLauncherReachesTheOpenRunsOnly) {
    ASSERT_NO_FATAL_FAILURE(MakeEvents());
    bool shown = false;
    WhenShown<CCarDriverDialog>([&](CCarDriverDialog& editor) {
        shown = true;
        EXPECT_EQ(editor.GetTitle()->text().toStdString(), "Create a new competitor in Seniors");
        EXPECT_TRUE(editor.GetNextButton()->isVisible()) << "an add keeps Next";
        // A single add has nothing waiting behind it, so the to-do count is hidden.
        EXPECT_FALSE(editor.GetToDo()->isVisible());
        // An add offers the add options and hides the update options. Edits do the reverse, as the
        // run completion test shows for the database pair.
        EXPECT_TRUE(editor.GetOption(CCarDriverDialog::kAddToRun)->isVisible());
        EXPECT_FALSE(editor.GetOption(CCarDriverDialog::kUpdateToGroup)->isVisible());
        EXPECT_FALSE(editor.GetOKButton()->isEnabled()) << "no number yet";
        // Typed as key presses, so the editor sees the input as it would from an operator and
        // enables OK by its own handling.
        QTest::keyClicks(editor.GetNumberEdit(), "12");
        EXPECT_TRUE(editor.GetOKButton()->isEnabled());
        editor.GetClassBox()->setEditText("Open");
        editor.GetFirstNameEdit()->setText("Ann");
        editor.GetLastNameEdit()->setText("Berg");
        editor.GetTransponderEdit(0)->setText("50012");
        EXPECT_FALSE(editor.GetCarRegistrationEdit()->isEnabled()) << "generated";
        editor.GetOption(CCarDriverDialog::kAddToRun)->setChecked(true);
        consoletest::ExpectNothingClipped(editor);
        consoletest::SaveShot(editor, "competitor-editor-add.png");
        editor.GetOKButton()->click();
    });
    EXPECT_EQ(registrationlaunch::AddEventCompetitor(*dialogs, group, ""), 1);
    EXPECT_TRUE(shown);
    // Looking at the head of the list is enough because the owners start this test without
    // competitors. The car registration is generated and so cannot be used for the lookup.
    auto number = [&](DWORD owner) {
        CBaseCompetitor* found = Client().CompetitorGetHead(owner);
        return found != nullptr ? found->GetNumber() + "/" + found->GetLastName() : std::string("-");
    };
    // The script ticked kAddToRun and nothing else, so the copy in the database comes from the
    // editor's own starting choice for an add.
    PumpUntil(
        [&] {
            return number(group) == "12/Berg" && number(heat1) == "12/Berg" &&
                   number(kDatabaseID) == "12/Berg";
        },
        "the new competitor did not come back");
    // Checked after the other three copies are back, so that heat 2 is not found empty merely
    // because nothing has arrived yet.
    EXPECT_EQ(number(heat2), "-") << "a finished run takes no copy";
    CBaseCompetitor* added = Client().CompetitorGetHead(group);
    EXPECT_FALSE(added->GetCarRegistration().empty());
    EXPECT_FALSE(added->GetDriverRegistration().empty());
    EXPECT_EQ(added->GetTransponder(0), 50012u);
    EXPECT_EQ(added->GetClass(), "Open");
    ExpectNoErrors();
}

// Covers the time between opening the editor and pressing OK, when another console could remove
// the owner. The removal is made from within the script, while the modal loop is running.
TEST_F(CarDriverServerTest, AnOwnerRemovedWhileTheEditorIsOpenIsToldAndTheEditorCloses) {
    ASSERT_NO_FATAL_FAILURE(MakeEvents());
    const DWORD inHeat = AddCompetitor(heat1, "H-1", "Holm", 70011);
    // A case is split into functions because its steps happen at different moments: `open` blocks,
    // and `remove` and `removed` run from the script inside it.
    struct Case {
        const char* what;
        std::function<int()> open;
        std::function<void()> remove;
        std::function<bool()> removed;
        const char* told;
    };
    const Case cases[] = {
        {"a run edit",
         [&] {
             return registrationlaunch::EditRunCompetitor(*dialogs, heat1, inHeat,
                                                          registrationlaunch::EShow::kShow);
         },
         [&] {
             // A run is removed by setting a flag on its modifiable copy. The object can still be
             // found afterwards with IsDeleted true, so looking for a null result would not detect
             // the removal.
             CModifyRun* copy = Client().RunGetModify(Client().RunFind(heat1));
             // The bitwise or yields an int, so it is cast back to the width of the run's flags.
             // Events keep theirs in a BYTE, as the other case shows.
             copy->SetFlags(static_cast<WORD>(copy->GetFlags() | kRunFlagDeleted));
         },
         [&] { return Client().RunFind(heat1)->IsDeleted(); },
         "The Competitor Was Not Stored|The run of this competitor was removed while the editor was open, so "
         "the "
         "competitor was not stored."},
        {"a group add", [&] { return registrationlaunch::AddEventCompetitor(*dialogs, group, ""); },
         [&] {
             CModifyEvent* copy = Client().EventGetModify(Client().EventFind(group));
             copy->SetFlags(static_cast<BYTE>(copy->GetFlags() | kEventFlagDeleted));
         },
         [&] { return Client().EventFind(group)->IsDeleted(); },
         "The Competitor Was Not Stored|The group of this competitor was removed while the editor was open, "
         "so the "
         "competitor was not stored."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // The prompter belongs to the fixture and keeps its messages between cases. Without this
        // the second case would also see the message of the first.
        prompter.told.clear();
        bool closed = false;
        WhenShown<CCarDriverDialog>([&](CCarDriverDialog& editor) {
            // An add cannot be confirmed until it has a number, so the number is typed before OK
            // is clicked.
            QTest::keyClicks(editor.GetNumberEdit(), "44");
            editor.GetLastNameEdit()->setText("Late");
            row.remove();
            Client().Synchronize();
            // The removal has to be back in the client before OK is clicked. Otherwise the editor
            // would still find its owner and store the competitor.
            PumpUntil(row.removed, "the removal did not come back");
            QTest::mouseClick(editor.GetOKButton(), Qt::LeftButton);
            // Noted right after the click, while the script still has the editor at hand. It is
            // checked after the launch has returned.
            closed = !editor.isVisible();
        });
        EXPECT_EQ(row.open(), 0) << "closed as cancelled";
        EXPECT_TRUE(closed) << "OK closes the editor";
        // Compares the whole list, so a second message would fail the test as well as a wrong
        // text.
        EXPECT_EQ(prompter.told, std::vector<std::string>{row.told});
    }
    // Nothing was stored: a competitor sent afterwards comes back while the others are unchanged.
    AddCompetitor(kDatabaseID, "MARK-1", "Marker", 70012);
    // The removed run can still be read, which makes it possible to see that the edit left its
    // competitor alone.
    EXPECT_EQ(Name(heat1, "H-1"), "Holm");
    for (CBaseCompetitor* found = Client().CompetitorGetHead(group); found != nullptr;
         found = Client().CompetitorGetNext(group))
        EXPECT_NE(found->GetLastName(), "Late");
    ExpectNoErrors();
}

// One window works through both edits: Next stores the first and loads the second into the same
// controls. The checks on either side of that click show which controls have to change with the
// work item.
TEST_F(CarDriverServerTest, TwoQueuedEditsShowOnceWithTheirCountAndATranslatedTransponder) {
    ASSERT_NO_FATAL_FAILURE(MakeEvents());
    const DWORD first = AddCompetitor(group, "G-1", "Gren", 70002);
    // G-2 holds the number that the translation below names A7, so its transponder can be shown as
    // a short number.
    const DWORD second = AddCompetitor(group, "G-2", "Holm", 70004);
    CModifyTxTranslation* translation = Client().TxTranslationGetNew();
    translation->SetTransponder(70004);
    translation->SetShortNumber("A7");
    Client().Synchronize();
    PumpUntil([&] { return Client().TxTranslationFind(DWORD{70004}) != nullptr; },
              "the translation did not come back");

    int shows = 0;
    WhenShown<CCarDriverDialog>([&](CCarDriverDialog& editor) {
        ++shows;
        // The count is of the edits still waiting and leaves out the one on screen: two are
        // queued, one is shown, one is left.
        EXPECT_EQ(editor.GetToDo()->text().toStdString(), "To do: 1");
        EXPECT_TRUE(editor.GetToDo()->isVisible());
        EXPECT_TRUE(editor.GetNextButton()->isVisible());
        EXPECT_EQ(editor.GetLastNameEdit()->text().toStdString(), "Gren");
        EXPECT_FALSE(editor.GetCarRegistrationEdit()->isEnabled()) << "registrations are not edited here";
        editor.GetLastNameEdit()->setText("Gren2");
        // Next does not close the editor, so the next line already sees the second competitor.
        editor.GetNextButton()->click();
        EXPECT_FALSE(editor.GetToDo()->isVisible());
        EXPECT_FALSE(editor.GetNextButton()->isVisible()) << "the last edit closes with OK";
        EXPECT_EQ(editor.GetLastNameEdit()->text().toStdString(), "Holm");
        EXPECT_EQ(editor.GetTransponderEdit(0)->text().toStdString(), "A7");
        // The field shows the short number, so the transponder it stands for is shown beside it,
        // formatted by the same function the test calls.
        EXPECT_EQ(editor.GetTransponderInfo(0)->text().toStdString(), TransponderToString(70004));
        EXPECT_TRUE(editor.IsTranslated(0));
        EXPECT_TRUE(editor.GetTransponderEdit(0)->font().bold());
        EXPECT_FALSE(editor.GetTransponderEdit(2)->isVisible()) << "row 3 only when needed";
        // Filling the second field brings up the third. The value is also chosen to be refused,
        // because G-1 in this group holds it.
        editor.GetTransponderEdit(1)->setText("70002");
        EXPECT_TRUE(editor.GetTransponderEdit(2)->isVisible());
        consoletest::ExpectNothingClipped(editor);
        consoletest::SaveShot(editor, "competitor-editor-translated.png");
        editor.GetOKButton()->click();
        // The refusal leaves the editor open, so the script can go on. The scripted prompter
        // answers without a window, which is why the message can be checked directly after the
        // click.
        EXPECT_EQ(
            prompter.told,
            std::vector<std::string>{
                "Transponder Warning|This transponder is already used by another competitor of this Event"})
            << "Gren holds 70002";
        // Emptying the second field takes back both effects: the third field disappears and the
        // conflict is gone, so the next OK goes through.
        editor.GetTransponderEdit(1)->clear();
        EXPECT_FALSE(editor.GetTransponderEdit(2)->isVisible());
        editor.GetOKButton()->click();
    });
    // kQueue adds the work item and returns without running the editor. The watcher's first chance
    // comes with the kShow call below, when both edits are queued.
    registrationlaunch::EditEventCompetitor(*dialogs, group, first, registrationlaunch::EShow::kQueue);
    EXPECT_EQ(
        registrationlaunch::EditEventCompetitor(*dialogs, group, second, registrationlaunch::EShow::kShow),
        1);
    EXPECT_EQ(shows, 1);
    PumpUntil([&] { return Name(group, "G-1") == "Gren2"; }, "the first edit did not come back");
    // The field held the text "A7" when it was stored. Getting 70004 back shows that it was
    // translated again and not read as a number.
    EXPECT_EQ(Client().CompetitorFind(group, second)->GetTransponder(0), 70004u)
        << "the translation's number";
    ExpectNoErrors();
}

TEST_F(CarDriverServerTest, ShortNumbersWithLowerCaseLettersReadBackAsTheirTransponders) {
    ASSERT_NO_FATAL_FAILURE(MakeEvents());
    // Entries as another console, an import or older data may hold them.
    AddTranslation(70005, "12a");
    AddTranslation(70006, "x1");
    AddTranslation(70007, "Q9");
    const DWORD holder = AddCompetitor(group, "G-1", "Gren", 70005);

    CCarDriverRules rules(Client(), [] { return 1; });
    struct Read {
        const char* typed;
        DWORD number;
    };
    // Case may differ on either side: "X1" finds the stored x1 and "q9" finds the stored Q9.
    // Comparing capitals on the typed side alone would miss the entries stored in lower case.
    const Read reads[] = {{"12a", 70005}, {"12A", 70005}, {"x1", 70006}, {"X1", 70006}, {"q9", 70007}};
    for (const Read& read : reads) {
        SCOPED_TRACE(read.typed);
        // A text without a translation would read as a low number or none and be asked about. The
        // callback therefore records a failure, so that a missed entry also shows which text it
        // was.
        EXPECT_EQ(rules.ReadTransponder(read.typed,
                                        [](const std::string& text) {
                                            ADD_FAILURE() << "asked about " << text;
                                            return false;
                                        }),
                  read.number);
    }

    bool shown = false;
    WhenShown<CCarDriverDialog>([&](CCarDriverDialog& editor) {
        shown = true;
        // The field shows the short number as it is stored, in lower case, and not turned into
        // capitals.
        EXPECT_EQ(editor.GetTransponderEdit(0)->text().toStdString(), "12a");
        EXPECT_TRUE(editor.IsTranslated(0));
        QTest::keyClicks(editor.GetTransponderEdit(1), "x1");
        EXPECT_TRUE(editor.IsTranslated(1));
        EXPECT_EQ(editor.GetTransponderInfo(1)->text().toStdString(), TransponderToString(70006));
        consoletest::SaveShot(editor, "competitor-editor-lower-case.png");
        editor.GetOKButton()->click();
    });
    EXPECT_EQ(
        registrationlaunch::EditEventCompetitor(*dialogs, group, holder, registrationlaunch::EShow::kShow),
        1);
    EXPECT_TRUE(shown);
    // The translated numbers lie well above 999, so the round trip through the editor must not
    // raise a question for either field.
    EXPECT_TRUE(prompter.asked.empty()) << prompter.asked.front();
    PumpUntil([&] { return Client().CompetitorFind(group, holder)->GetTransponderCount() == 2; },
              "the second transponder did not come back");
    CBaseCompetitor* stored = Client().CompetitorFind(group, holder);
    EXPECT_EQ(stored->GetTransponder(0), 70005u);
    EXPECT_EQ(stored->GetTransponder(1), 70006u);
    ExpectNoErrors();
}

// Edits a team whose drivers share one transponder and then a car with its own, using the same
// identification dialog for both.
TEST_F(CarDriverServerTest, DriverIdentificationModeStoresSharedTransponders) {
    ASSERT_NO_FATAL_FAILURE(MakeEvents());
    const DWORD team = AddCompetitor(group, "T-1", "Team Nord", 1234567);
    CModifyRun* defaults = Client().RunGetModify(Client().GetDefaultRun());
    ASSERT_NE(defaults, nullptr);
    // The mode is read from the default run, so it is changed there and not in the editor. The
    // wait below must finish before the editor opens, or the editor would still come up in its
    // ordinary form.
    DefaultRunSettings::ApplyDriverID(*defaults, true);
    Client().Synchronize();
    PumpUntil([&] { return DefaultRunSettings::ReadDriverID(Client().GetDefaultRun()); },
              "the default run did not come back");

    bool edited = false;
    WhenShown<CCarDriverDialog>([&](CCarDriverDialog& editor) {
        EXPECT_TRUE(editor.IsDriverIDMode());
        EXPECT_TRUE(editor.GetTransponderButton()->isVisible());
        EXPECT_FALSE(editor.GetTransponderEdit(0)->isVisible());
        consoletest::ExpectNothingClipped(editor);
        consoletest::SaveShot(editor, "competitor-editor-driverid.png");
        // The inner watcher is placed before the button is clicked, because that click opens a
        // second modal dialog and returns when it has closed. OK on the editor therefore comes
        // after the driver names are in.
        WhenShown<CDriverIDDialog>([&](CDriverIDDialog& rows) {
            edited = true;
            EXPECT_EQ(rows.GetTransponderEdit(0)->text().toStdString(), TransponderToString(1234567));
            EXPECT_TRUE(rows.GetTransponderEdit(1)->isVisible()) << "separate transponders to begin with";
            // Ticking the box turns the rows from separate transponders into drivers of one shared
            // number, so just the first transponder field remains.
            rows.GetDriverIDCheck()->click();
            EXPECT_FALSE(rows.GetTransponderEdit(1)->isVisible());
            rows.GetNameEdit(0)->setText("Ann");
            rows.GetNameEdit(1)->setText("Bo");
            consoletest::ExpectNothingClipped(rows);
            consoletest::SaveShot(rows, "driver-identification.png");
            // Escape keeps what was typed, like Close.
            QTest::keyClick(&rows, Qt::Key_Escape);
        });
        editor.GetTransponderButton()->click();
        editor.GetOKButton()->click();
    });
    EXPECT_EQ(
        registrationlaunch::EditEventCompetitor(*dialogs, group, team, registrationlaunch::EShow::kShow), 1);
    EXPECT_TRUE(edited);
    // Seven numbers come back for two typed names: six driver numbers and the plain transponder at
    // the end. The count does not depend on how many names were filled in.
    PumpUntil([&] { return Client().CompetitorFind(group, team)->GetTransponderCount() == 7; },
              "the drivers' transponders did not come back");
    CBaseCompetitor* stored = Client().CompetitorFind(group, team);
    // 1234567 is 0x12D687, and the driver is carried in the top hexadecimal digit: the first has
    // 2, the second 4 and the sixth C, which is 12. So 0x4012D687 is the second driver, Bo, and
    // the last entry, with top digit 0, is the plain number.
    EXPECT_EQ(stored->GetTransponder(0, true), 0x2012D687u);
    EXPECT_EQ(stored->GetTransponder(5, true), 0xC012D687u);
    EXPECT_EQ(stored->GetTransponder(6, true), 0x0012D687u);
    EXPECT_EQ(stored->GetDriverName(0x4012D687), "Bo");

    // The kept dialog opened again for another competitor shows that competitor's transponder,
    // not the rows the team left: closing it must not hand the team's drivers to the solo car.
    const DWORD solo = AddCompetitor(group, "S-1", "Solo", 7654321);
    bool reopened = false;
    WhenShown<CCarDriverDialog>([&](CCarDriverDialog& editor) {
        WhenShown<CDriverIDDialog>([&](CDriverIDDialog& rows) {
            reopened = true;
            EXPECT_EQ(rows.GetTransponderEdit(0)->text().toStdString(), TransponderToString(7654321));
            // The team left this box ticked. It has to follow the competitor being opened, or the
            // solo car would be stored with seven numbers.
            EXPECT_FALSE(rows.GetDriverIDCheck()->isChecked());
            EXPECT_TRUE(rows.GetTransponderEdit(1)->isVisible());
            EXPECT_EQ(rows.GetNameEdit(1)->text().toStdString(), "");
            rows.GetNameEdit(0)->setText("Sam");
            rows.accept();
        });
        editor.GetTransponderButton()->click();
        editor.GetOKButton()->click();
    });
    EXPECT_EQ(
        registrationlaunch::EditEventCompetitor(*dialogs, group, solo, registrationlaunch::EShow::kShow), 1);
    EXPECT_TRUE(reopened);
    // With separate transponders the driver's name belongs to the plain number, so the lookup uses
    // 7654321 without a driver digit.
    PumpUntil([&] { return Client().CompetitorFind(group, solo)->GetDriverName(7654321) == "Sam"; },
              "the solo car's driver did not come back");
    CBaseCompetitor* single = Client().CompetitorFind(group, solo);
    // Naming a driver adds no numbers when the transponder is not shared.
    EXPECT_EQ(single->GetTransponderCount(), 1);
    EXPECT_EQ(single->GetTransponder(0, true), 7654321u);
    ExpectNoErrors();
}

// Queues two kinds of work with different controls. What the first one locks, hides or shows must
// not carry over when Next loads the second.
TEST_F(CarDriverServerTest, ARunCompletionThenAnEditEachStartFromTheirOwnControls) {
    ASSERT_NO_FATAL_FAILURE(MakeEvents());
    // A competitor the server could have made for a transponder nobody holds: no registration.
    const DWORD unknown = AddCompetitor(heat1, "", "", 70003);
    const DWORD known = AddCompetitor(group, "G-1", "Gren", 70002);
    WhenShown<CCarDriverDialog>([&](CCarDriverDialog& editor) {
        ASSERT_NE(editor.GetCurrentObject(), nullptr);
        // The launch below asks for an ordinary run edit. A competitor without a registration
        // comes up as a completion instead, which brings the controls for generating one.
        EXPECT_EQ(editor.GetCurrentObject()->kind, CarDriver::kRunCompletion);
        EXPECT_EQ(editor.GetTitle()->text().toStdString(), "Create a new competitor in Heat 1");
        EXPECT_FALSE(editor.GetTransponderEdit(0)->isEnabled()) << "its transponders are fixed";
        EXPECT_TRUE(editor.GetGenerateCar()->isVisible());
        EXPECT_TRUE(editor.GetOption(CCarDriverDialog::kAddToDatabase)->isVisible());
        EXPECT_FALSE(editor.GetOption(CCarDriverDialog::kAddToGroup)->isVisible())
            << "always done, never offered";
        editor.GetNumberEdit()->setText("77");
        editor.GetLastNameEdit()->setText("Found");
        editor.GetNextButton()->click();
        // The current object is fetched again after Next, because it now has to be the second work
        // item.
        EXPECT_EQ(editor.GetCurrentObject()->kind, CarDriver::kEventEdit);
        EXPECT_TRUE(editor.GetTransponderEdit(0)->isEnabled()) << "the next work item starts unlocked";
        EXPECT_FALSE(editor.GetGenerateCar()->isVisible());
        EXPECT_FALSE(editor.GetOption(CCarDriverDialog::kAddToDatabase)->isVisible());
        EXPECT_TRUE(editor.GetOption(CCarDriverDialog::kUpdateToDatabase)->isVisible());
        editor.GetOKButton()->click();
    });
    registrationlaunch::EditRunCompetitor(*dialogs, heat1, unknown, registrationlaunch::EShow::kQueue);
    EXPECT_EQ(
        registrationlaunch::EditEventCompetitor(*dialogs, group, known, registrationlaunch::EShow::kShow), 1);
    // Searches by last name, because the registration is generated during the store and unknown to
    // the test.
    auto completed = [&](DWORD owner) -> CBaseCompetitor* {
        for (CBaseCompetitor* found = Client().CompetitorGetHead(owner); found != nullptr;
             found = Client().CompetitorGetNext(owner))
            if (found->GetLastName() == "Found")
                return found;
        return nullptr;
    };
    // The script ticks no option, yet a copy is expected in all three places: the group always
    // gets one, and the database copy follows from the editor's starting choice.
    PumpUntil(
        [&] {
            return completed(heat1) != nullptr && completed(group) != nullptr &&
                   completed(kDatabaseID) != nullptr;
        },
        "the completed competitor did not come back");
    // Completing changes the existing record instead of replacing it. The ID must stay the same,
    // so that what refers to the competitor in the run still finds it.
    EXPECT_EQ(completed(heat1)->GetID(), unknown) << "completed in place";
    EXPECT_FALSE(completed(heat1)->GetCarRegistration().empty()) << "generated";
    EXPECT_EQ(completed(heat1)->GetFlags() & kCompetitorHidden, 0);
    // The transponder was locked in the editor and still has to reach the group's copy.
    EXPECT_EQ(completed(group)->GetTransponder(0), 70003u);
    ExpectNoErrors();
}

// Edits a row of a merged result, which is a calculated copy and not a competitor, so the change
// has to stay in the merge.
TEST_F(CarDriverServerTest, AMergeRowEditCorrectsTheRowAlone) {
    ASSERT_NO_FATAL_FAILURE(MakeEvents());
    AddCompetitor(group, "M-1", "Moss", 70011);
    AddCompetitor(heat1, "M-1", "Moss", 70011);
    // The second car gives the merge its second row, which AddMerge waits for, and serves as the
    // row that must not change.
    AddCompetitor(heat1, "M-2", "Nash", 70012);
    CMerge* merge = AddMerge("Overall");
    ASSERT_NE(merge, nullptr);
    // The ID is kept instead of the pointer, because the client's merge may be a different object
    // once the edit comes back.
    const DWORD mergeID = merge->GetID();
    // Finds merge and row afresh on each call and gives null when either is missing, which can be
    // the case while an update is arriving.
    auto rowOf = [&](const std::string& registration) -> const CBaseMergeRow* {
        CMerge* held = Client().MergeFind(mergeID);
        if (held != nullptr)
            for (const CBaseMergeRow* row : held->GetRowOrder())
                if (row->GetTotalsCell().GetCarRegistration() == registration)
                    return row;
        return nullptr;
    };
    ASSERT_NE(rowOf("M-1"), nullptr);
    const DWORD key = rowOf("M-1")->GetID();

    bool shown = false;
    WhenShown<CCarDriverDialog>([&](CCarDriverDialog& editor) {
        shown = true;
        EXPECT_EQ(editor.GetLastNameEdit()->text().toStdString(), "Moss") << "the row's competitor";
        EXPECT_EQ(editor.GetTransponderEdit(0)->text().toStdString(), TransponderToString(70011));
        EXPECT_FALSE(editor.GetCarRegistrationEdit()->isEnabled());
        EXPECT_FALSE(editor.GetNextButton()->isVisible());
        // A merge row has no database, group or runs to copy to, so every option is checked to be
        // hidden.
        for (int option = 0; option < CCarDriverDialog::kOptions; ++option)
            EXPECT_FALSE(editor.GetOption(static_cast<CCarDriverDialog::EOption>(option))->isVisible());
        editor.GetLastNameEdit()->setText("Moss-Hart");
        editor.GetClassBox()->setEditText("Masters");
        // The same number twice is stored once; the third field moves up.
        editor.GetTransponderEdit(1)->setText(QString::fromStdString(TransponderToString(70011)));
        editor.GetTransponderEdit(2)->setText("70019");
        editor.GetOKButton()->click();
    });
    EXPECT_EQ(
        registrationlaunch::EditMergeCompetitor(*dialogs, mergeID, key, registrationlaunch::EShow::kShow), 1);
    EXPECT_TRUE(shown);
    PumpUntil(
        [&] { return rowOf("M-1") != nullptr && rowOf("M-1")->GetTotalsCell().GetLastName() == "Moss-Hart"; },
        "the edited row did not come back");
    // The reference points into the client's data. It is taken after the last wait, and events are
    // not pumped while it is in use.
    const CBaseMergeCell& cell = rowOf("M-1")->GetTotalsCell();
    EXPECT_EQ(rowOf("M-1")->GetID(), key);
    EXPECT_EQ(cell.GetClass(), "Masters");
    EXPECT_EQ(cell.GetTransponders(), (std::vector<DWORD>{70011, 70019}));
    EXPECT_EQ(rowOf("M-2")->GetTotalsCell().GetLastName(), "Nash") << "the other row untouched";
    // The group and heat 1 both hold an M-1 and keep its old last name, although the merge now
    // says Moss-Hart.
    EXPECT_EQ(Where("M-1"), "- Moss Moss -") << "a merged result copies nowhere";
    ExpectNoErrors();
}

}  // namespace cardriverserver_test

namespace cardriverserver_test {

using namespace Qt::StringLiterals;

// Names typed with letters code page 1252 has and lacks: what the operator is asked, what is
// stored (the editor run through the launcher, the competitor back from the server).
TEST_F(CarDriverServerTest, LettersTheCodePageLacksAreToldAndTheNearestStored) {
    // Edits the same competitor once per row, from typing through the question to the bytes that
    // come back from the server.
    ASSERT_NO_FATAL_FAILURE(MakeEvents());
    const DWORD competitor = AddCompetitor(group, "G-1", "Gren", 70002);
    struct Row {
        const char* name;
        QString first;
        QString last;
        // The stored names are bytes of code page 1252, one for each letter: \xEB is e with two
        // dots and \x80 the euro sign. In the first row the literal is split after \xDF, because
        // the following "e" would otherwise be read as another hexadecimal digit.
        std::string storedFirst;
        std::string storedLast;
        // What the question lists ("" when none is asked).
        QString told;
    };
    // A letter typed as "e" plus a combining mark is put together first, so it fits the code page
    // and is not asked about. Letters that cannot be held become their nearest plain letter. The
    // emoji has none and becomes a single question mark, although it takes two QChars.
    const Row rows[] = {
        {"letters the code page has",
         u"Zo\u00EB"_s,
         u"\u00D6mer Stra\u00DFe \u20AC"_s,
         "Zo\xEB",
         "\xD6mer Stra\xDF"
         "e \x80",
         {}},
        {"a decomposed letter it has", u"Zoe\u0308"_s, u"Kuhn"_s, "Zo\xEB", "Kuhn", {}},
        {"polish", u"\u0141ukasz"_s, u"Wi\u015Bniewski"_s, "Lukasz", "Wisniewski",
         u"    \u0141ukasz  \u2192  Lukasz\n    Wi\u015Bniewski  \u2192  Wisniewski\n\n"
         u"Stored instead: \u0141 \u2192 L, \u015B \u2192 s"_s},
        {"hungarian and turkish", u"\u0150d\u00F6n"_s, u"\u015Eahin"_s, "Od\xF6n", "Sahin",
         u"\u0150 \u2192 O, \u015E \u2192 S"_s},
        // Named by its code, not drawn as an empty box by a font without it.
        {"an emoji", u"Max \U0001F3C1"_s, u"K\u00FChn"_s, "Max ?", "K\xFChn",
         u"    Max U+1F3C1  \u2192  Max ?\n\nStored instead: U+1F3C1 \u2192 ?"_s},
    };
    // Lets the scripted prompter agree to store the nearest letters, so each row runs through to
    // the server.
    prompter.otherwise = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        prompter.storeAsked.clear();
        WhenShown<CCarDriverDialog>([&](CCarDriverDialog& editor) {
            editor.GetFirstNameEdit()->setText(row.first);
            editor.GetLastNameEdit()->setText(row.last);
            editor.GetOKButton()->click();
            EXPECT_FALSE(editor.isVisible());
        });
        EXPECT_EQ(registrationlaunch::EditEventCompetitor(*dialogs, group, competitor,
                                                          registrationlaunch::EShow::kShow),
                  1);
        PumpUntil(
            [&] {
                const CBaseCompetitor* stored = Client().CompetitorFind(group, competitor);
                return stored->GetFirstName() == row.storedFirst && stored->GetLastName() == row.storedLast;
            },
            "the names did not come back");
        // The Polish row has unsuitable letters in both names and still expects one question that
        // covers the form. The assertion is fatal because the lines below read the first entry.
        ASSERT_EQ(prompter.storeAsked.size(), row.told.isEmpty() ? 0u : 1u);
        if (!row.told.isEmpty()) {
            EXPECT_TRUE(prompter.storeAsked[0].startsWith(u"Letters That Cannot Be Stored|"_s))
                << prompter.storeAsked[0].toStdString();
            EXPECT_TRUE(prompter.storeAsked[0].contains(row.told)) << prompter.storeAsked[0].toStdString();
        }
    }
    ExpectNoErrors();
}

// Going back leaves the form as typed and stores nothing; the field that cannot be stored is
// marked while it holds such letters; the program's own question box stores the nearest letters.
TEST_F(CarDriverServerTest, BackToEditingStoresNothingAndTheFieldIsMarked) {
    // Takes one editor through three states: refused by the operator, partly corrected, and stored
    // through the real message box.
    ASSERT_NO_FATAL_FAILURE(MakeEvents());
    const DWORD competitor = AddCompetitor(group, "G-1", "Gren", 70002);
    bool shown = false;
    WhenShown<CCarDriverDialog>([&](CCarDriverDialog& editor) {
        shown = true;
        QLineEdit* last = editor.GetLastNameEdit();
        // The ordinary colour is read before typing, so the test can check that the mark appears
        // and goes away without knowing either colour.
        const QColor plain = last->palette().color(QPalette::Base);
        editor.GetFirstNameEdit()->setText(u"\u0141ukasz"_s);
        last->setText(u"Wi\u015Bniewski"_s);
        EXPECT_TRUE(last->toolTip().contains(u"\u015B \u2192 s"_s)) << last->toolTip().toStdString();
        EXPECT_NE(last->palette().color(QPalette::Base), plain);
        consoletest::SaveShot(editor, "competitor-editor-letters.png");

        // One scripted answer, no, for the first question. The second question goes to the real
        // box and does not use it.
        prompter.yes = {false};
        editor.GetOKButton()->click();
        EXPECT_TRUE(editor.isVisible()) << "back to editing";
        EXPECT_EQ(editor.GetFirstNameEdit()->text(), u"\u0141ukasz"_s);
        // Both names hold letters that cannot be stored. The focus goes to the first of the two
        // fields with its text selected, so typing replaces it at once.
        EXPECT_EQ(editor.focusWidget(), editor.GetFirstNameEdit());
        EXPECT_EQ(editor.GetFirstNameEdit()->selectedText(), u"\u0141ukasz"_s);
        EXPECT_EQ(Name(group, "G-1"), "Gren") << "nothing stored";

        // The last name is corrected and loses its mark, but the first name keeps its letter, so
        // the next OK has to ask again.
        last->setText(u"Wisniewska"_s);
        EXPECT_TRUE(last->toolTip().isEmpty());
        EXPECT_EQ(last->palette().color(QPalette::Base), plain);

        // The program's own box: it lists the letter and stores the nearest one.
        prompter.boxes = true;
        // Placed before the click on OK, because the box is modal inside that click. The script
        // has to press one of its buttons for the click to return.
        WhenShown<QMessageBox>([&](QMessageBox& box) {
            EXPECT_TRUE(box.text().contains(u"\u0141ukasz  \u2192  Lukasz"_s)) << box.text().toStdString();
            QAbstractButton* store = nullptr;
            for (QAbstractButton* button : box.buttons())
                if (button->text() == u"Store as Shown"_s)
                    store = button;
            ASSERT_NE(store, nullptr);
            // The default is the way back, so pressing Enter without reading does not change the
            // names.
            EXPECT_EQ(box.defaultButton()->text(), u"Back to Editing"_s);
            consoletest::SaveShot(box, "competitor-editor-letters-question.png");
            store->click();
        });
        editor.GetOKButton()->click();
    });
    EXPECT_EQ(registrationlaunch::EditEventCompetitor(*dialogs, group, competitor,
                                                      registrationlaunch::EShow::kShow),
              1);
    EXPECT_TRUE(shown);
    PumpUntil([&] { return Name(group, "G-1") == "Wisniewska"; }, "the edit did not come back");
    EXPECT_EQ(Client().CompetitorFind(group, competitor)->GetFirstName(), "Lukasz");
    // One question was answered by the script and one by the real box. The prompter records both
    // in the same list.
    EXPECT_EQ(prompter.storeAsked.size(), 2u);
    ExpectNoErrors();
}

// In the shipped German the question reads German and its buttons say what they do.
TEST_F(CarDriverServerTest, InTheShippedGermanTheQuestionNamesTheLettersAndItsWaysOn) {
    ASSERT_NO_FATAL_FAILURE(MakeEvents());
    const DWORD competitor = AddCompetitor(group, "G-1", "Gren", 70002);
    CPackage* package = CPackage::GetProgramPackage();
    ASSERT_NE(package, nullptr);
    // Languages are loaded from the program folder of the package, so the shipped file is copied
    // there first from beside the test program. Overwriting keeps an older copy from being tested
    // in its place.
    const std::filesystem::path languages = std::filesystem::path(package->GetProgramFolder()) / "Languages";
    std::filesystem::create_directories(languages);
    std::filesystem::copy_file(std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) /
                                   "Languages" / "Deutsch.lang",
                               languages / "Deutsch.lang", std::filesystem::copy_options::overwrite_existing);
    package->LoadLanguages();
    // The package belongs to the whole process, so the choice of language outlasts this test. It
    // is set to 9 again at the end for the tests that follow.
    ASSERT_EQ(package->SwitchLanguage(7), 1);

    prompter.boxes = true;
    bool asked = false;
    WhenShown<CCarDriverDialog>([&](CCarDriverDialog& editor) {
        editor.GetFirstNameEdit()->setText(u"\u0141ukasz"_s);
        editor.GetLastNameEdit()->setText(u"Wi\u015Bniewski"_s);
        consoletest::SaveShot(editor, "competitor-editor-letters-de.png");
        WhenShown<QMessageBox>([&](QMessageBox& box) {
            asked = true;
            EXPECT_EQ(box.windowTitle(), u"Buchstaben, die nicht gespeichert werden k\u00F6nnen"_s);
            EXPECT_TRUE(box.text().contains(u"Stattdessen gespeichert: \u0141 \u2192 L, \u015B \u2192 s"_s))
                << box.text().toStdString();
            QStringList buttons;
            for (QAbstractButton* button : box.buttons())
                buttons << button->text();
            // The order of buttons in a message box depends on the platform, so the texts are
            // sorted before they are compared.
            buttons.sort();
            EXPECT_EQ(buttons, (QStringList{u"So speichern"_s, u"Zur\u00FCck zum Bearbeiten"_s}));
            consoletest::SaveShot(box, "competitor-editor-letters-question-de.png");
            // Takes the default button and not one found by its text, which shows that the way
            // back is also the default in German.
            box.defaultButton()->click();
        });
        editor.GetOKButton()->click();
        EXPECT_TRUE(editor.isVisible()) << "the default way is back";
        // The editor is still open after going back and has to be closed here, or the launch below
        // would not return.
        editor.OnCancel();
    });
    registrationlaunch::EditEventCompetitor(*dialogs, group, competitor, registrationlaunch::EShow::kShow);
    EXPECT_TRUE(asked);
    // Neither the refused question nor the cancelled editor may have changed the stored name.
    EXPECT_EQ(Name(group, "G-1"), "Gren");
    package->SwitchLanguage(9);
    ExpectNoErrors();
}

}  // namespace cardriverserver_test
