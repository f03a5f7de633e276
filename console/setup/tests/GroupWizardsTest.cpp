// The new-group and copy-group wizards on a real timing server, opened by the launcher as the
// console opens them. This process hosts two consoles; the wizards work on the first, the second
// stands for another operator who adds a same-named group and removes a group while a copy runs.
//  - New group: two database competitors (chosen once, by class filter), two prepared runs (the
//    second from the first, one changed through the run settings dialog) arrive in the group;
//    Finish waits for them; another console's same-named event is not taken for the group; "start
//    another group" opens a fresh wizard for the same event.
//  - Copy: three groups ticked; the copies take their competitors (no hidden ones, transponders
//    reset), runs (moved to the target event's day, only "PointsScheme" kept) and the merges of
//    copied runs (also in the last group; not one built from a merge); the group removed meanwhile
//    is skipped and named; the other console's same-named group is not taken for a copy.
#include <QtCore/QDate>
#include <QtCore/QTimer>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTimeEdit>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/tests/RMServerTestSupport.h"
#include "console/launch/LauncherServices.h"
#include "console/merges/model/MergeInfo.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "console/setup/AcknowledgeWait.h"
#include "console/setup/CopyGroupWizardDialog.h"
#include "console/setup/GroupWizardDialog.h"
#include "console/setup/SetupArea.h"
#include "console/setup/SetupLaunch.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/Profile.h"
#include "controls/QRVImageList.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "controls/tests/TimeCtrlTestSupport.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "datamodel/Track.h"

namespace group_wizards_test {

using First = clienttest::RMClientModule<0x31>;
using Second = clienttest::RMClientModule<0x33>;

// Record seconds (wall-clock) of a day and time of 2026.
DWORD At(int month, int day, int hour, int minute) {
    return static_cast<DWORD>(QDate(1970, 1, 1).daysTo(QDate(2026, month, day)) * 86400 + hour * 3600 +
                              minute * 60);
}

TEST(CopyGroupItem, MovesAStartToTheTargetEventsDayKeepingItsTimeAndDistance) {
    struct Case {
        const char* name;
        DWORD run, source, target, expected;
    };
    const Case cases[] = {
        {"the day after the event", At(5, 11, 14, 30), At(5, 10, 18, 0), At(5, 17, 9, 0), At(5, 18, 14, 30)},
        {"the event's own day", At(5, 10, 8, 15), At(5, 10, 18, 0), At(5, 17, 9, 0), At(5, 17, 8, 15)},
        {"the day before the event", At(5, 9, 20, 0), At(5, 10, 18, 0), At(5, 17, 9, 0), At(5, 16, 20, 0)},
        {"into an earlier event", At(5, 11, 14, 30), At(5, 10, 18, 0), At(3, 1, 0, 0), At(3, 2, 14, 30)},
        {"before 1970 is cut to 1970", 3600, 2 * 86400, 0, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CCopyGroupItem::MoveStart(row.run, row.source, row.target), row.expected);
    }
}

TEST(AcknowledgeWait, TellsOnceWhenNoAddCameForTheTimeOut) {
    consoletest::ScriptedPrompter prompter;
    auto now = std::chrono::steady_clock::time_point{};
    CAcknowledgeWait wait;
    wait.SetPrompter(&prompter);
    wait.SetClock([&] { return now; });
    using State = CAcknowledgeWait::State;
    EXPECT_EQ(wait.Check(false, "Title", "Late"), State::NotSent);
    wait.Start();
    now += CAcknowledgeWait::kTimeout - std::chrono::seconds(1);
    EXPECT_EQ(wait.Check(false, "Title", "Late"), State::Waiting);
    // Every add that comes back starts the time-out over.
    wait.Progress();
    now += CAcknowledgeWait::kTimeout - std::chrono::seconds(1);
    EXPECT_EQ(wait.Check(false, "Title", "Late"), State::Waiting);
    EXPECT_TRUE(prompter.told.empty());
    now += std::chrono::seconds(1);
    EXPECT_EQ(wait.Check(false, "Title", "Late"), State::TimedOut);
    EXPECT_EQ(wait.Check(false, "Title", "Late"), State::TimedOut);
    EXPECT_EQ(prompter.told, std::vector<std::string>{"Title|Late"});
    EXPECT_EQ(wait.Check(true, "Title", "Late"), State::Complete);
}

class GroupWizardsTest : public clienttest::RMServerTest {
protected:
    void SetUp() override {
        consoletest::TestApplication();
        ASSERT_NO_FATAL_FAILURE(StartWithTwoClients(servertest::kQuietDecoders));
        m_look.Initialize();
        consoletest::RegisterAreaDialogs(&RegisterSetupArea, m_factory);
        m_launcher = std::make_unique<CLauncher>(nullptr, &m_factory, &m_prompter);
        m_launcher->Initialize(SConsoleServices{.client = &FirstClient(), .look = &m_look});
        m_launcher->SetPictureStrip(10086);
        m_profile = std::make_unique<CProfile>((m_consoleFolder.Path() / "Tarvex.ini").string());
        CProfile::SetProgramProfile(m_profile.get());
    }
    void TearDown() override {
        m_launcher.reset();
        CProfile::SetProgramProfile(nullptr);
        m_profile.reset();
        clienttest::RMServerTest::TearDown();
    }

    CRMComm& FirstClient() { return First::Slot()->Client(); }
    CRMComm& SecondClient() { return Second::Slot()->Client(); }

    static std::vector<Cevent*> Events(CRMComm& client, const std::string& name, DWORD parent) {
        std::vector<Cevent*> found;
        for (Cevent* event = client.EventGetHead(); event != nullptr; event = client.EventGetNext())
            if (event->GetName() == name && event->GetParentEventID() == parent && !event->IsDeleted())
                found.push_back(event);
        return found;
    }
    static std::vector<CRun*> Runs(CRMComm& client, DWORD group) {
        std::vector<CRun*> found;
        for (CRun* run = client.RunGetHead(); run != nullptr; run = client.RunGetNext())
            if (run->GetEventID() == group)
                found.push_back(run);
        return found;
    }
    static std::vector<CMerge*> Merges(CRMComm& client, DWORD group) {
        std::vector<CMerge*> found;
        for (CMerge* merge = client.MergeGetHead(); merge != nullptr; merge = client.MergeGetNext())
            if (merge->GetEventID() == group)
                found.push_back(merge);
        return found;
    }
    // "number/last name/class/transponders" of every competitor of `owner` (the set ones).
    std::multiset<std::string> Competitors(DWORD owner) {
        std::multiset<std::string> found;
        for (CBaseCompetitor* c = FirstClient().CompetitorGetHead(owner); c != nullptr;
             c = FirstClient().CompetitorGetNext(owner)) {
            std::string transponders;
            for (DWORD transponder : c->GetTransponders())
                if (transponder != 0 && transponder != 0xFFFFFFFF)
                    transponders += std::to_string(transponder);
            found.insert(c->GetNumber() + "/" + c->GetLastName() + "/" + c->GetClass() + "/" + transponders);
        }
        return found;
    }

    // An event or group sent from `client`; waits until the first console has it.
    DWORD AddEvent(CRMComm& client, const std::string& name, DWORD parent, DWORD date,
                   const std::string& description = {}) {
        CModifyEvent* event = client.EventGetNew();
        event->SetName(name);
        event->SetTrackID(FirstClient().GetDefaultTrack()->GetID());
        event->SetParentEventID(parent);
        event->SetStartDate(date);
        event->SetEndDate(date);
        event->SetDescription(description);
        client.Synchronize();
        PumpUntil([&] { return !Events(FirstClient(), name, parent).empty(); }, name + " did not come back");
        return Events(FirstClient(), name, parent).empty() ? QRV_NO_ID
                                                           : Events(FirstClient(), name, parent)[0]->GetID();
    }
    struct CompetitorRow {
        const char* number;
        const char* lastName;
        const char* className;
        DWORD transponder;
        bool hidden;
    };
    void AddCompetitors(DWORD owner, const std::vector<CompetitorRow>& rows) {
        const int before = FirstClient().CompetitorGetCount(owner);
        for (const CompetitorRow& row : rows) {
            CModifyCompetitor* competitor = FirstClient().CompetitorGetNew(owner);
            competitor->SetNumber(row.number);
            competitor->SetLastName(row.lastName);
            competitor->SetCarRegistration(std::string("R") + row.number);
            competitor->SetClass(row.className);
            competitor->SetTransponder(0, row.transponder);
            competitor->SetFlags(row.hidden ? kCompetitorHidden : 0);
        }
        FirstClient().Synchronize();
        PumpUntil(
            [&] { return FirstClient().CompetitorGetCount(owner) == before + static_cast<int>(rows.size()); },
            "the competitors did not come back");
    }
    DWORD AddRun(DWORD group, const std::string& name, DWORD start, BYTE type,
                 const std::vector<std::pair<std::string, std::string>>& parameters) {
        CModifyRun* run = FirstClient().RunGetNew();
        run->SetName(name);
        run->SetEventID(group);
        run->SetDate(start);
        run->SetRunType(type);
        for (const auto& [key, value] : parameters)
            run->SetParameterString(key, value);
        FirstClient().Synchronize();
        auto find = [&]() -> CRun* {
            for (CRun* found : Runs(FirstClient(), group))
                if (found->GetName() == name)
                    return found;
            return nullptr;
        };
        PumpUntil([&] { return find() != nullptr; }, name + " did not come back");
        return find() != nullptr ? find()->GetID() : QRV_NO_ID;
    }
    DWORD AddMerge(DWORD group, const std::string& name, const std::vector<DWORD>& sources) {
        CMergeInfo info;
        info.Initialize(&FirstClient());
        info.SetEventID(QRV_NO_ID, group);
        info.SetName(name);
        for (DWORD source : sources)
            info.AddMergeItem(source);
        info.CreateMerge(false);
        auto find = [&]() -> CMerge* {
            for (CMerge* found : Merges(FirstClient(), group))
                if (found->GetName() == name)
                    return found;
            return nullptr;
        };
        PumpUntil([&] { return find() != nullptr; }, name + " did not come back");
        return find() != nullptr ? find()->GetID() : QRV_NO_ID;
    }
    // The sources of a merge as its stored definition names them.
    std::vector<DWORD> MergeSources(DWORD merge) {
        CMergeInfo info;
        info.Initialize(&FirstClient());
        info.SetEventID(merge, QRV_NO_ID);
        std::vector<DWORD> sources;
        for (int i = 0; i < info.MergeItemGetCount(); ++i)
            sources.push_back(info.MergeItemGetAt(i)->m_id);
        return sources;
    }

    // Runs `drive` on every wizard of type Dialog that the launcher opens, in order; each is
    // closed afterwards whatever `drive` did, so that a failed step cannot leave the test waiting.
    template <class Dialog>
    void WhenWizardsOpen(std::function<void(Dialog&, int)> drive) {
        auto* timer = new QTimer(qApp);
        timer->setInterval(5);
        auto opened = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [timer, drive, opened] {
            auto* wizard = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (wizard == nullptr || wizard->property("driven").toBool())
                return;
            wizard->setProperty("driven", true);
            // The timer goes on for the next wizard, but not while this one is driven.
            timer->stop();
            drive(*wizard, (*opened)++);
            if (wizard->isVisible()) {
                ADD_FAILURE() << "the wizard was left open";
                wizard->done(QDialog::Rejected);
            }
            timer->start();
        });
        timer->start();
        m_timers.emplace_back(timer);
    }

    CQRVInterface m_look;
    CDialogFactory m_factory;
    consoletest::ScriptedPrompter m_prompter;
    std::unique_ptr<CLauncher> m_launcher;
    std::unique_ptr<CProfile> m_profile;
    std::vector<std::unique_ptr<QTimer>> m_timers;
};

TEST_F(GroupWizardsTest, NewGroupArrivesWithItsChosenCompetitorsAndPreparedRuns) {
    const DWORD event = AddEvent(FirstClient(), "Spring Meeting", QRV_NO_ID, At(5, 10, 18, 0));
    AddCompetitors(kCompetitorDatabaseID, {{"7", "Berg", "Junior", 1007, false},
                                           {"12", "Adler", "Senior", 1012, false},
                                           {"21", "Cole", "Senior", 1021, false},
                                           {"30", "Dahl", "Masters", 1030, true}});
    std::set<std::string> advancedOn;
    WhenWizardsOpen<CGroupWizardDialog>([&](CGroupWizardDialog& wizard, int opened) {
        ASSERT_EQ(wizard.GetPageCount(), 4);
        auto* general = static_cast<CGroupGeneralPage*>(wizard.GetPage(0));
        auto* competitors = static_cast<CGroupCompetitorPage*>(wizard.GetPage(1));
        auto* runs = static_cast<CGroupRunPage*>(wizard.GetPage(2));
        auto* finish = static_cast<CGroupFinishPage*>(wizard.GetPage(3));
        // The chosen competitors' and the runs' models keep the rules of item models throughout.
        QAbstractItemModelTester chosenTester(competitors->GetChosenList()->model(),
                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
        QAbstractItemModelTester runTester(runs->GetRunList()->model(),
                                           QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_EQ(general->GetNameEdit()->text(), "New Group");
        EXPECT_EQ(wizard.GetItem().RunGetCount(), 1);
        EXPECT_EQ(wizard.GetItem().CompetitorGetCount(), 0);
        if (opened == 1) {
            // The fresh wizard of "start another group": left with Cancel, it sends nothing.
            wizard.GetCancelButton()->click();
            return;
        }
        EXPECT_EQ(wizard.windowTitle(), "Group Wizard");
        EXPECT_EQ(wizard.GetPictureStrip(), 0);

        // General page: Next needs a name, spaces count.
        general->GetNameEdit()->setText("");
        wizard.OnTimer();
        EXPECT_FALSE(wizard.GetNextButton()->isEnabled());
        general->GetNameEdit()->setText(" ");
        wizard.OnTimer();
        EXPECT_TRUE(wizard.GetNextButton()->isEnabled());
        general->GetNameEdit()->setText("Heat A");
        general->GetDescriptionEdit()->setPlainText("Saturday heats");
        consoletest::ExpectNothingClipped(wizard);
        consoletest::SaveShot(wizard, "group_wizard_general.png");
        wizard.GetNextButton()->click();
        ASSERT_EQ(wizard.GetCurrentPageIndex(), 1);

        // Competitor page: the classes of the visible database competitors; the Senior filter.
        QComboBox* classes = competitors->GetClassCombo();
        ASSERT_EQ(classes->count(), 3);
        EXPECT_EQ(classes->itemText(0), "All Competitors");
        EXPECT_EQ(classes->itemText(1), "Junior");
        EXPECT_EQ(classes->itemText(2), "Senior");
        CRMListCtrl* database = competitors->GetDatabaseList();
        PumpUntil([&] { return database->GetItemCount() >= 3; }, "the database list was not filled");
        const int everyone = database->GetItemCount();
        classes->setCurrentIndex(2);
        competitors->OnSelchangeClassCombo();
        ASSERT_EQ(database->GetItemCount(), 2);
        database->selectAll();
        competitors->OnAddButton();
        competitors->OnAddButton();
        ASSERT_EQ(wizard.GetItem().CompetitorGetCount(), 2) << "each competitor is chosen once";
        EXPECT_EQ(competitors->GetChosenList()->model()->rowCount(), 2);
        // Taking Adler out leaves him in the database list; he is chosen again afterwards.
        competitors->GetChosenList()->selectionModel()->select(
            competitors->GetChosenList()->model()->index(0, 0),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        competitors->OnRemoveButton();
        EXPECT_EQ(wizard.GetItem().CompetitorGetCount(), 1);
        EXPECT_EQ(database->GetItemCount(), 2);
        competitors->OnAddButton();
        EXPECT_EQ(wizard.GetItem().CompetitorGetCount(), 2);
        classes->setCurrentIndex(0);
        competitors->OnSelchangeClassCombo();
        EXPECT_EQ(database->GetItemCount(), everyone);
        wizard.OnTimer();
        consoletest::ExpectNothingClipped(wizard);
        consoletest::SaveShot(wizard, "group_wizard_competitors.png");
        wizard.GetNextButton()->click();
        ASSERT_EQ(wizard.GetCurrentPageIndex(), 2);

        // Run page: the first run from the default run properties, on the event's day.
        ASSERT_NE(runs->GetSelectedRun(), nullptr);
        EXPECT_EQ(runs->GetNameEdit()->text(), "New Run");
        EXPECT_EQ(runs->GetDatePicker()->date(), QDate(2026, 5, 10));
        EXPECT_EQ(wizard.GetSubtitleControl()->text(), "Select the runs for \"Heat A\"");
        runs->GetNameEdit()->setText("Practice 1");
        runs->GetShortNameEdit()->setText("P1");
        // The start typed: the hours clicked, then hours and minutes.
        controlstest::TypeIntoPicker(*runs->GetTimePicker(), 1, "0930");
        EXPECT_EQ(runs->GetTimePicker()->time(), QTime(9, 30));
        // A second run from the first: its settings, its own name; shown with the type and start
        // that were shown, which the next change writes into it.
        runs->OnAddRunButton();
        runs->OnTimer();
        ASSERT_EQ(wizard.GetItem().RunGetCount(), 2);
        EXPECT_EQ(runs->GetSelectedRun(), wizard.GetItem().RunGet(1));
        EXPECT_EQ(runs->GetNameEdit()->text(), "New Run");
        EXPECT_EQ(wizard.GetItem().RunGet(1)->GetShortName(), "P1");
        EXPECT_EQ(runs->GetTimePicker()->time(), QTime(9, 30));
        runs->GetNameEdit()->setText("Final");
        runs->GetTypeCombo()->setCurrentIndex(3);
        runs->GetTimePicker()->setTime(QTime(15, 0));
        // The run settings dialog edits the prepared run in place: Cancel changes nothing, OK
        // writes the laps.
        runs->runAdvanced = [&](CModifyRun& run) {
            advancedOn.insert(run.GetName());
            run.SetRaceLaps(12);
            return true;
        };
        runs->OnAdvancedButton();
        EXPECT_EQ(advancedOn, std::set<std::string>{"Final"});
        // The second run's own short name, typed last: the next add must not leave it behind.
        runs->GetShortNameEdit()->selectAll();
        QTest::keyClicks(runs->GetShortNameEdit(), "F1");
        // A third run, deleted again.
        runs->OnAddRunButton();
        runs->OnTimer();
        ASSERT_EQ(wizard.GetItem().RunGetCount(), 3);
        runs->OnDeleteRunButton();
        EXPECT_EQ(wizard.GetItem().RunGetCount(), 2);
        EXPECT_EQ(runs->GetSelectedRun(), nullptr);
        EXPECT_FALSE(runs->GetNameEdit()->isEnabled());
        runs->GetRunList()->selectionModel()->setCurrentIndex(
            runs->GetRunList()->model()->index(1, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        EXPECT_EQ(runs->GetNameEdit()->text(), "Final");
        EXPECT_EQ(runs->GetShortNameEdit()->text(), "F1");
        wizard.OnTimer();
        consoletest::ExpectNothingClipped(wizard);
        consoletest::SaveShot(wizard, "group_wizard_runs.png");
        // Another console's event of the same name, sent just before the group: not the group.
        CModifyEvent* foreign = SecondClient().EventGetNew();
        foreign->SetName("Heat A");
        foreign->SetTrackID(FirstClient().GetDefaultTrack()->GetID());
        SecondClient().Synchronize();
        wizard.GetNextButton()->click();
        ASSERT_EQ(wizard.GetCurrentPageIndex(), 3);

        // Finish page: the group is on its way; Finish, Cancel and Escape wait for every record.
        EXPECT_TRUE(wizard.GetItem().IsSent());
        wizard.OnTimer();
        EXPECT_FALSE(wizard.GetCancelButton()->isEnabled());
        EXPECT_FALSE(wizard.GetBackButton()->isEnabled());
        if (!wizard.GetItem().IsComplete()) {
            EXPECT_FALSE(wizard.GetNextButton()->isEnabled());
            QTest::keyClick(finish->GetFinishedButton(), Qt::Key_Escape);
            EXPECT_TRUE(wizard.isVisible());
        }
        PumpUntil([&] { return wizard.GetItem().IsComplete(); }, "the group's records did not all come back");
        wizard.OnTimer();
        EXPECT_TRUE(wizard.GetNextButton()->isEnabled());
        EXPECT_EQ(wizard.GetNextButton()->text(), "Finish");
        EXPECT_TRUE(finish->GetFinishedButton()->isChecked());
        finish->GetStartNewButton()->setChecked(true);
        consoletest::ExpectNothingClipped(wizard);
        consoletest::SaveShot(wizard, "group_wizard_finish.png");
        wizard.GetNextButton()->click();
        EXPECT_FALSE(wizard.isVisible());
    });
    setuplaunch::AddGroup(*m_launcher, event);

    const std::vector<Cevent*> groups = Events(FirstClient(), "Heat A", event);
    ASSERT_EQ(groups.size(), 1u);
    const Cevent* group = groups[0];
    EXPECT_EQ(group->GetDescription(), "Saturday heats");
    EXPECT_EQ(group->GetTrackID(), FirstClient().EventFind(event)->GetTrackID());
    EXPECT_EQ(Competitors(group->GetID()),
              (std::multiset<std::string>{"12/Adler/Senior/1012", "21/Cole/Senior/1021"}));
    const std::vector<CRun*> runs = Runs(FirstClient(), group->GetID());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]->GetName(), "Practice 1");
    EXPECT_EQ(runs[0]->GetShortName(), "P1");
    EXPECT_EQ(runs[0]->GetRunType(), kRunTypePractice);
    EXPECT_EQ(runs[0]->GetDate(), At(5, 10, 9, 30));
    EXPECT_EQ(runs[1]->GetName(), "Final");
    EXPECT_EQ(runs[1]->GetShortName(), "F1");
    EXPECT_EQ(runs[1]->GetRunType(), kRunTypeRace);
    EXPECT_EQ(runs[1]->GetRaceLaps(), 12);
    EXPECT_EQ(runs[1]->GetDate(), At(5, 10, 15, 0));
    const std::vector<Cevent*> foreign = Events(FirstClient(), "Heat A", QRV_NO_ID);
    ASSERT_EQ(foreign.size(), 1u);
    EXPECT_LT(foreign[0]->GetID(), group->GetID()) << "its add came first";
    EXPECT_TRUE(Competitors(foreign[0]->GetID()).empty());
    EXPECT_TRUE(Runs(FirstClient(), foreign[0]->GetID()).empty());
    // Only the cancelled second wizard was opened besides, and it sent nothing.
    EXPECT_EQ(Events(FirstClient(), "New Group", event).size(), 0u);
    EXPECT_TRUE(m_prompter.told.empty());
}

TEST_F(GroupWizardsTest, CopiedGroupsTakeCompetitorsRunsAndMergesAndSkipAVanishedGroup) {
    const DWORD source = AddEvent(FirstClient(), "Spring Meeting", QRV_NO_ID, At(5, 10, 18, 0));
    const DWORD target = AddEvent(FirstClient(), "Summer Meeting", QRV_NO_ID, At(5, 17, 9, 0));
    AddEvent(FirstClient(), "Winter Cup", QRV_NO_ID, At(12, 24, 9, 0) - 366 * 86400);
    const DWORD heatA = AddEvent(FirstClient(), "Heat A", source, At(5, 10, 18, 0), "Saturday heats");
    const DWORD heatB = AddEvent(FirstClient(), "Heat B", source, At(5, 10, 18, 0));
    const DWORD heatC = AddEvent(FirstClient(), "Heat C", source, At(5, 10, 18, 0));
    AddCompetitors(heatA, {{"7", "Berg", "Junior", 1007, false},
                           {"8", "Hale", "Junior", 1008, true},
                           {"9", "Iver", "Senior", 1009, false}});
    const DWORD practiceA = AddRun(heatA, "Practice A", At(5, 11, 14, 30), kRunTypePractice,
                                   {{"PointsScheme", "Club"}, {"Lineup Method", "2"}});
    const DWORD raceA = AddRun(heatA, "Race A", At(5, 11, 16, 0), kRunTypeRace, {});
    const DWORD raceB = AddRun(heatB, "Race B", At(5, 12, 10, 0), kRunTypeRace, {});
    AddRun(heatC, "Race C", At(5, 12, 11, 0), kRunTypeRace, {});
    const DWORD overallA = AddMerge(heatA, "Overall A", {practiceA, raceA});
    AddMerge(heatA, "Overall of Overall", {overallA});
    AddMerge(heatB, "Overall B", {raceB});

    WhenWizardsOpen<CCopyGroupWizardDialog>([&](CCopyGroupWizardDialog& wizard, int opened) {
        ASSERT_EQ(wizard.GetPageCount(), 3);
        if (opened == 1) {
            // The next copy wizard shows the options as the last one left them; Cancel keeps a
            // change too.
            auto* select = static_cast<CCopyGroupSelectPage*>(wizard.GetPage(1));
            static_cast<CCopyGroupGeneralPage*>(wizard.GetPage(0))->GetEventCombo()->setCurrentIndex(2);
            wizard.OnTimer();
            wizard.GetNextButton()->click();
            ASSERT_EQ(wizard.GetCurrentPageIndex(), 1);
            EXPECT_TRUE(select->GetCopyCompetitors()->isChecked());
            EXPECT_TRUE(select->GetResetTransponders()->isChecked());
            EXPECT_TRUE(select->GetResetTransponders()->isEnabled());
            EXPECT_TRUE(select->GetCopyMerges()->isChecked());
            select->GetCopyMerges()->setChecked(false);
            wizard.GetCancelButton()->click();
            return;
        }
        EXPECT_EQ(wizard.windowTitle(), "Copy Group Wizard");
        EXPECT_EQ(wizard.GetPictureStrip(), 10086);
        CQRVImageList strip;
        strip.Add(QImage(QStringLiteral(":/PNG/%1.png").arg(wizard.GetPictureStrip())), RGB(255, 0, 255));
        EXPECT_EQ(strip.GetImageCount(), 18);
        auto* general = static_cast<CCopyGroupGeneralPage*>(wizard.GetPage(0));
        auto* select = static_cast<CCopyGroupSelectPage*>(wizard.GetPage(1));
        auto* finish = static_cast<CCopyGroupFinishPage*>(wizard.GetPage(2));

        // General page: years newest first, events newest first under them; a year is no choice.
        QComboBox* events = general->GetEventCombo();
        std::vector<std::string> rows;
        for (int row = 0; row < events->count(); ++row)
            rows.push_back(events->itemText(row).trimmed().section(',', 0, 0).toStdString());
        EXPECT_EQ(rows, (std::vector<std::string>{"2026", "Summer Meeting", "Spring Meeting", "2025",
                                                  "Winter Cup"}));
        EXPECT_EQ(events->currentIndex(), -1);
        events->setCurrentIndex(0);
        wizard.OnTimer();
        EXPECT_FALSE(wizard.GetNextButton()->isEnabled());
        events->setCurrentIndex(2);
        wizard.OnTimer();
        EXPECT_TRUE(wizard.GetNextButton()->isEnabled());
        consoletest::ExpectNothingClipped(wizard);
        consoletest::SaveShot(wizard, "copy_group_wizard_general.png");
        events->showPopup();
        consoletest::SaveShot(*events->view()->window(), "copy_group_wizard_events.png");
        events->hidePopup();
        wizard.GetNextButton()->click();
        ASSERT_EQ(wizard.GetCurrentPageIndex(), 1);

        // Select page: the source event's groups by name, none ticked; the options.
        QListWidget* groups = select->GetGroupList();
        ASSERT_EQ(groups->count(), 3);
        EXPECT_EQ(groups->item(0)->text(), "Heat A");
        EXPECT_EQ(groups->item(2)->text(), "Heat C");
        wizard.OnTimer();
        EXPECT_FALSE(wizard.GetNextButton()->isEnabled());
        for (int row = 0; row < 3; ++row)
            select->OnClickGroupList(groups->item(row));
        select->OnClickGroupList(groups->item(1));
        select->OnClickGroupList(groups->item(1));
        EXPECT_TRUE(select->IsTicked(1));
        EXPECT_FALSE(select->GetResetTransponders()->isEnabled());
        select->GetCopyCompetitors()->click();
        EXPECT_TRUE(select->GetResetTransponders()->isEnabled());
        select->GetResetTransponders()->setChecked(true);
        select->GetCopyMerges()->setChecked(true);
        wizard.OnTimer();
        EXPECT_TRUE(wizard.GetNextButton()->isEnabled());
        consoletest::ExpectNothingClipped(wizard);
        consoletest::SaveShot(wizard, "copy_group_wizard_select.png");

        // The other console adds a "Heat A" of its own to the source event just before the copy
        // of Heat A is sent, and removes Heat C while the copies of Heat A and B are on their way.
        CModifyEvent* foreign = SecondClient().EventGetNew();
        foreign->SetName("Heat A");
        foreign->SetParentEventID(source);
        foreign->SetTrackID(FirstClient().GetDefaultTrack()->GetID());
        SecondClient().Synchronize();
        wizard.GetNextButton()->click();
        ASSERT_EQ(wizard.GetCurrentPageIndex(), 2);
        EXPECT_TRUE(wizard.GetItem().IsGroupPending());
        CModifyEvent* removed = SecondClient().EventGetModify(SecondClient().EventFind(heatC));
        ASSERT_NE(removed, nullptr);
        removed->SetFlags(static_cast<BYTE>(removed->GetFlags() | kEventFlagDeleted));
        SecondClient().Synchronize();

        // Finish waits for every record; Escape does nothing meanwhile.
        wizard.OnTimer();
        EXPECT_FALSE(wizard.GetCancelButton()->isEnabled());
        EXPECT_FALSE(wizard.GetBackButton()->isEnabled());
        if (!wizard.GetItem().IsComplete()) {
            EXPECT_FALSE(wizard.GetNextButton()->isEnabled());
            QTest::keyClick(&wizard, Qt::Key_Escape);
            EXPECT_TRUE(wizard.isVisible());
        }
        PumpUntil([&] { return wizard.GetItem().IsComplete(); }, "the copied records did not all come back");
        wizard.OnTimer();
        EXPECT_TRUE(wizard.GetNextButton()->isEnabled());
        EXPECT_EQ(wizard.GetItem().GetSkipped(), std::vector<std::string>{"Heat C"});
        EXPECT_TRUE(wizard.GetItem().GetFailures().empty());
        EXPECT_TRUE(finish->GetDoneLabel()->isVisible());
        EXPECT_TRUE(finish->GetProblemsLabel()->text().contains("Heat C"));
        consoletest::ExpectNothingClipped(wizard);
        consoletest::SaveShot(wizard, "copy_group_wizard_finish.png");
        wizard.GetNextButton()->click();
        EXPECT_FALSE(wizard.isVisible());
    });
    setuplaunch::CopyGroup(*m_launcher, target);
    setuplaunch::CopyGroup(*m_launcher, target);
    EXPECT_EQ(m_profile->GetProfileInt("Registration", "CopyCompetitors", -1), 1);
    EXPECT_EQ(m_profile->GetProfileInt("Registration", "ResetTransponder", -1), 1);
    EXPECT_EQ(m_profile->GetProfileInt("Registration", "CopyMerges", -1), 0);

    // The other console's group stays where it was sent; Heat C was not copied.
    EXPECT_EQ(Events(FirstClient(), "Heat A", source).size(), 2u);
    EXPECT_TRUE(Events(FirstClient(), "Heat C", target).empty());
    const std::vector<Cevent*> copiesA = Events(FirstClient(), "Heat A", target);
    const std::vector<Cevent*> copiesB = Events(FirstClient(), "Heat B", target);
    ASSERT_EQ(copiesA.size(), 1u);
    ASSERT_EQ(copiesB.size(), 1u);
    const Cevent* copyA = copiesA[0];
    EXPECT_LT(Events(FirstClient(), "Heat A", source)[1]->GetID(), copyA->GetID())
        << "the other add came first";
    EXPECT_EQ(copyA->GetDescription(), "Saturday heats");
    EXPECT_EQ(copyA->GetStartDate(), At(5, 10, 18, 0));
    EXPECT_EQ(Competitors(copyA->GetID()), (std::multiset<std::string>{"7/Berg/Junior/", "9/Iver/Senior/"}));
    EXPECT_TRUE(Competitors(copiesB[0]->GetID()).empty());

    const std::vector<CRun*> runsA = Runs(FirstClient(), copyA->GetID());
    ASSERT_EQ(runsA.size(), 2u);
    EXPECT_EQ(runsA[0]->GetName(), "Practice A");
    EXPECT_EQ(runsA[0]->GetDate(), At(5, 18, 14, 30));
    EXPECT_EQ(runsA[0]->GetParameterString("Lineup Method"), "") << "only the points scheme is copied";
    EXPECT_EQ(runsA[0]->GetParameterString("PointsScheme"), "Club");
    EXPECT_EQ(runsA[1]->GetName(), "Race A");
    EXPECT_EQ(runsA[1]->GetRunType(), kRunTypeRace);
    EXPECT_EQ(runsA[1]->GetDate(), At(5, 18, 16, 0));
    const std::vector<CRun*> runsB = Runs(FirstClient(), copiesB[0]->GetID());
    ASSERT_EQ(runsB.size(), 1u);
    EXPECT_EQ(runsB[0]->GetDate(), At(5, 19, 10, 0));

    // The merges of copied runs, re-created over the copies; not the one built from a merge.
    const std::vector<CMerge*> mergesA = Merges(FirstClient(), copyA->GetID());
    ASSERT_EQ(mergesA.size(), 1u);
    EXPECT_EQ(mergesA[0]->GetName(), "Overall A");
    EXPECT_EQ(MergeSources(mergesA[0]->GetID()), (std::vector<DWORD>{runsA[0]->GetID(), runsA[1]->GetID()}));
    const std::vector<CMerge*> mergesB = Merges(FirstClient(), copiesB[0]->GetID());
    ASSERT_EQ(mergesB.size(), 1u);
    EXPECT_EQ(MergeSources(mergesB[0]->GetID()), std::vector<DWORD>{runsB[0]->GetID()});
    EXPECT_TRUE(m_prompter.told.empty());
}

}  // namespace group_wizards_test
