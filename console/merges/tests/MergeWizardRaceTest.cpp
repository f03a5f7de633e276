// End to end on a real timing server: the simulated decoder plays a qualifying session of eight
// competitors in a group of the meeting, then the merge wizard, opened through the wizard
// launcher as the console opens it, is driven page by page offscreen: the full wizard makes a
// merge of the session's top four that the server computes, and "create another merge" opens it
// again; the quick page ticks the group's runs with a click and makes a merge the server computes;
// an edit of that merge changes its name and filter on the server. The test thread is the
// console's user-interface thread while it pumps.
//
// TARVEX_SHOTS=DIR saves every page of the full wizard and the quick page.
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTreeWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "common/TarvexPackage.h"
#include "console/launch/Launcher.h"
#include "console/launch/LauncherServices.h"
#include "console/merges/MergeDialog.h"
#include "console/merges/MergeEasyPage.h"
#include "console/merges/MergeFinishPage.h"
#include "console/merges/MergeGeneralPage.h"
#include "console/merges/MergeRequirementPage.h"
#include "console/merges/MergeSelectItemPage.h"
#include "console/merges/MergesLaunch.h"
#include "console/merges/model/MergeInfo.h"
#include "console/resultcontrols/RMTreeCtrl.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/WizardTestSupport.h"
#include "controls/Profile.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "datamodel/Merge.h"
#include "kernel/Format.h"
#include "platform/tests/CommaLocale.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace mergewizardrace_test {

using namespace simrace;

// Keeps a results view alive.
struct ViewWatcher : public CRMViewObserver {
    // Notifications are ignored; the tests poll the view for its rows instead.
    void OnNotifyData(ENotifyKind, CRMView*) override {}
};

class MergeWizardRaceTest : public consoletest::ConsoleRaceTest<SimulatedRaceTest> {
protected:
    using Act = std::function<void(CMergeDialog&)>;

    // Eight competitors are more than the four and three that the position filters let through, so
    // a filter that is not applied shows up in the row count. The seed is fixed.
    RaceSettings RaceToRun() const override {
        RaceSettings settings;
        settings.competitors = 8;
        settings.laps = 4;
        settings.baseLap = 10 * kSecond;
        settings.seed = 5;
        return settings;
    }
    // The launcher finds its dialogs through this factory, so they are registered before any test
    // creates the launcher.
    void SetUpConsole() override {
        m_look.Initialize();
        RegisterMergeDialogs(m_factory);
    }
    // The watcher for shown wizards stops first, then the launcher goes while the factory, the
    // look and the prompter it points to still exist.
    void CloseWindows() override {
        m_shown.Stop();
        m_launcher.reset();
    }

    // The session played in the group "Heats" of the meeting, beside a heat still to run.
    void PlaySession() {
        // A fatal assertion only leaves the function it stands in. This wrapper makes a failure
        // inside the race end PlaySession too, and the tests wrap PlaySession in the same way.
        ASSERT_NO_FATAL_FAILURE(RaceWholeScript(kRunTypeQualifying));

        // A group is an event with a parent: it hangs below the meeting and takes over the
        // meeting's track.
        CModifyEvent* group = Results().EventGetNew();
        group->SetName("Heats");
        group->SetParentEventID(m_eventId);
        group->SetTrackID(Results().EventFind(m_eventId)->GetTrackID());
        // The group goes out in a synchronisation of its own, because the runs below need the ID
        // it has once it comes back.
        Results().Synchronize();
        PumpUntil([&] { return FindEvent("Heats") != nullptr; }, "the group did not come back");
        m_groupId = FindEvent("Heats")->GetID();
        CRun* run = FindRun("Final");
        CModifyRun* moved = Results().RunGetModify(run);
        // Clears the running flag and leaves the other flags of the run as they are.
        moved->SetFlags(static_cast<WORD>(run->GetFlags() & ~kRunFlagRunning));
        moved->SetEventID(m_groupId);
        // This run gets no passings, so it is a valid source in the tree but has no results to
        // add.
        CModifyRun* heat = Results().RunGetNew();
        heat->SetName("Heat 2");
        heat->SetEventID(m_groupId);
        heat->SetRunType(kRunTypeQualifying);
        Results().Synchronize();
        PumpUntil(
            [&] {
                // The run is looked up again on each poll, so the check sees the client's current
                // record and not the pointer taken before the synchronisation. All conditions must
                // hold at once: in the group, not running, with data, and the second heat present.
                CRun* final = FindRun("Final");
                return final->GetEventID() == m_groupId && (final->GetFlags() & kRunFlagRunning) == 0 &&
                       (final->GetFlags() & kRunFlagHasData) != 0 && FindRun("Heat 2") != nullptr;
            },
            "the session did not move into the group");
        m_heatId = FindRun("Heat 2")->GetID();

        // Created last, when the meeting, the group and both runs are already in the client's
        // data.
        m_launcher = std::make_unique<CLauncher>(nullptr, &m_factory, &m_prompter);
        m_launcher->Initialize(SConsoleServices{.client = &Results(), .look = &m_look});
        m_launcher->SetPictureStrip(10086);
    }

    // Runs the acts in turn, one on each merge wizard that shows.
    void WhenEachShown(std::vector<Act> acts) {
        // Must be called before the wizard is opened, since the call that opens it does not return
        // until the wizard has closed. The wizards are left open, so each act ends its own with
        // Next or Cancel.
        m_shown.Start(std::move(acts), wizardtest::EachShown<CMergeDialog>::kLeaveOpen);
    }

    // Acts as the user-interface thread while a wizard is open.
    void Wait(const std::function<bool()>& done, const std::string& what) {
        // Besides pumping the console, each round handles Qt's events, so the open wizard and its
        // tree can take in what arrives.
        PumpUntil(
            [&] {
                QCoreApplication::processEvents();
                return done();
            },
            what);
    }

    template <class Page>
    Page* Current(CMergeDialog& wizard) {
        // The frame's buttons follow the page on its next tick.
        wizard.OnTimer();
        // Gives null when another page is showing. Callers assert on it, which also proves that
        // the step before really changed the page.
        return dynamic_cast<Page*>(wizard.GetCurrentPage());
    }

    static void Choose(QComboBox* combo, int data) {
        // Looks the entry up by its stored value, so a test does not depend on the order of the
        // list.
        const int index = combo->findData(data);
        ASSERT_GE(index, 0) << data;
        combo->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, and the pages react to a confirmed
        // choice.
        emit combo->activated(index);
    }

    static void Shot(CMergeDialog& window, const std::string& name) { wizardtest::Shot(window, name); }

    CMerge* FindMerge(const std::string& name) {
        // Walks the client's merges with its head and next calls and gives the first one of that
        // name, or null while the server has not sent it.
        for (CMerge* merge = Results().MergeGetHead(); merge != nullptr; merge = Results().MergeGetNext())
            if (merge->GetName() == name)
                return merge;
        return nullptr;
    }

    bool Computed(const std::string& name, int rows) {
        CMerge* merge = FindMerge(name);
        // Of the two flags in the mask exactly 0x04 must be left; other flags do not matter. The
        // sources must be the session alone, so a merge that also took in Heat 2 never counts as
        // computed. The row count keeps the wait going until the result is complete.
        return merge != nullptr &&
               (merge->GetFlags() & (kMergeFlagCalculate | kMergeFlagEditorClears)) == 0x04 &&
               merge->GetSources() == std::vector<DWORD>{m_runId} && merge->GetMergeRowCount() == rows;
    }

    // The session's positions by registration, from the server's results view.
    std::map<std::string, WORD> SessionPositions() {
        // Asks the server for the results of the session itself, so the merge is compared with
        // figures that did not pass through the wizard.
        CRMView* view = Results().CreateView("lgView_Results", 1, CParameters("UniqueID", m_runId), 0);
        ViewWatcher watcher;
        watcher.Attach(view);
        // Both conditions are needed: a view that is no longer waiting may still have no rows.
        m_console.Callback().PumpUntil(
            [&] { return view->IsWaitingForData() == 0 && !view->GetRows().empty(); });
        std::map<std::string, WORD> positions;
        for (const CRMViewRow* row : view->GetRows())
            positions[view->CellFind(row, "lgHeader_No")->GetText()] =
                static_cast<WORD>(std::atoi(view->CellFind(row, "lgHeader_Pos")->GetText().c_str()));
        // Detached only after the loop, because the row pointers belong to the view. The map holds
        // copies and can be returned.
        watcher.Detach(view, 1);
        return positions;
    }

    // Fits a merge with one source that keeps everybody or the first places: a competitor then has
    // the same position in both. With the top four of eight, the session's third must be third in
    // the merge. It does not notice missing rows; Computed has checked their number before.
    void ExpectRowsAsSession(const std::string& name) {
        const std::map<std::string, WORD> session = SessionPositions();
        for (const CBaseMergeRow* row : FindMerge(name)->GetRowOrder()) {
            const std::string registration = row->GetTotalsCell().GetCarRegistration();
            // Ends the check for an unknown registration before `at` below would throw.
            ASSERT_EQ(session.count(registration), 1u) << registration;
            EXPECT_EQ(row->GetPosition(), session.at(registration)) << name << " " << registration;
        }
    }

    // The look, the prompter and the factory come before the launcher that holds pointers to them,
    // so they are destroyed after it.
    CQRVInterface m_look;
    consoletest::ScriptedPrompter m_prompter;
    CDialogFactory m_factory;
    std::unique_ptr<CLauncher> m_launcher;
    wizardtest::EachShown<CMergeDialog> m_shown;
    // Both IDs are filled in by PlaySession, once the server has returned the records.
    DWORD m_groupId = QRV_NO_ID;
    DWORD m_heatId = QRV_NO_ID;
};

// Takes one merge through all four pages, checks what the server makes of it, and then reads the
// stored definition back field by field.
TEST_F(MergeWizardRaceTest, TheFullWizardMakesAMergeTheServerComputesAndOffersAnother) {
    ASSERT_NO_FATAL_FAILURE(PlaySession());
    // Set by the second act. Without it the test would pass even if the wizard did not open again.
    bool reopened = false;
    WhenEachShown({
        [&](CMergeDialog& wizard) {
            EXPECT_FALSE(wizard.IsEasyMerge());
            EXPECT_EQ(wizard.windowTitle().toStdString(), "Merge result wizard");
            auto* general = Current<CMergeGeneralPage>(wizard);
            ASSERT_NE(general, nullptr);
            EXPECT_EQ(general->NameEdit()->text().toStdString(), "New Merge");
            general->NameEdit()->setText(QStringLiteral("Top Four"));
            general->TypeCombo()->setCurrentIndex(kMergeTypeBestLap);
            // Changing the index in code does not confirm the type, so the page's handler is
            // called directly.
            general->OnSelendokTypeCombo();
            // The average of one source ranks as the source does.
            general->CalculationCombo()->setCurrentIndex(1);
            Shot(wizard, "merge-wizard-1-general.png");
            wizard.OnNextButton();

            auto* items = Current<CMergeSelectItemPage>(wizard);
            ASSERT_NE(items, nullptr);
            EXPECT_EQ(wizard.GetTitleControl()->text().toStdString(), "Select runs or merges");
            EXPECT_TRUE(items->SameFilterBox()->isChecked()) << "a new merge starts with one filter for all";
            EXPECT_TRUE(items->FilterCombo()->isEnabled());
            // Next stays off until a source has been added; it is checked again after the add
            // below.
            EXPECT_FALSE(items->IsNextEnabled());
            EXPECT_NE(items->EventCombo()->currentText().toStdString().find("Simulated Meeting"),
                      std::string::npos);
            CRMTreeCtrl* tree = items->Tree();
            // The tree fills as the server answers, so nothing can be selected in it before both
            // runs are there.
            Wait(
                [&] { return tree->GetTreeItem(m_runId).isValid() && tree->GetTreeItem(m_heatId).isValid(); },
                "the tree does not list the group's runs");
            tree->SelectRun(m_runId);
            // Selecting a run in the tree does not make it a source; the Add button does that.
            items->OnAddButton();
            ASSERT_EQ(items->SourceList()->GetItemCount(), 1);
            EXPECT_TRUE(items->IsNextEnabled());
            const QModelIndex name = items->SourceList()->model()->index(0, 0);
            // A source is named by its run followed by its group, which tells apart runs of the
            // same name.
            EXPECT_EQ(name.data().toString().toStdString(), "Final - Heats");
            // The class filter offers the session's class; then positions 1 to 4 for every source.
            Choose(items->FilterCombo(), CMergeItem::kFilterClass);
            ASSERT_EQ(items->ClassTree()->topLevelItemCount(), 1);
            EXPECT_EQ(items->ClassTree()->topLevelItem(0)->text(0).toStdString(), "A");
            items->ClassTree()->topLevelItem(0)->setCheckState(0, Qt::Checked);
            // Ticking a class goes into the wizard's definition at once, without leaving the page.
            EXPECT_EQ(wizard.GetInfo().MergeItemGetAt(0)->m_values, std::vector<std::string>{"A"});
            Shot(wizard, "merge-wizard-2-classes.png");
            Choose(items->FilterCombo(), CMergeItem::kFilterPosition);
            // Changes the same source from a class filter to a position filter. This later choice
            // is the one stored, and its range 1 to 4 gives the four rows awaited at the end.
            items->FirstEdit()->setText(QStringLiteral("1"));
            items->SecondEdit()->setText(QStringLiteral("4"));
            EXPECT_EQ(items->SourceList()->model()->index(0, 1).data().toString().toStdString(), "Position");
            Shot(wizard, "merge-wizard-2-sources.png");
            wizard.OnNextButton();

            auto* requirement = Current<CMergeRequirementPage>(wizard);
            ASSERT_NE(requirement, nullptr);
            EXPECT_EQ(requirement->IdentifierCombo()->currentData().toInt(),
                      CMergeInfo::kIdentifierNumberClass);
            EXPECT_EQ(requirement->RequirementCombo()->count(), 4) << "a lap time merge";
            // Dropping competitors makes no sense without a requirement, so the box is off here
            // and comes on once a position is required.
            EXPECT_FALSE(requirement->DropBox()->isEnabled());
            EXPECT_TRUE(requirement->BestOutOfEdit()->isVisible()) << "an average";
            // With a single source the average can only be the best 1 out of 1.
            EXPECT_EQ(requirement->BestOutOfEdit()->text().toStdString(), "1");
            EXPECT_EQ(requirement->OutOfLabel()->text().toStdString(), "out of 1");
            Choose(requirement->RequirementCombo(), CMergeInfo::kRequirePosition);
            EXPECT_EQ(requirement->ValueEdit()->text().toStdString(), "30") << "the profile's default";
            EXPECT_TRUE(requirement->DropBox()->isEnabled());
            Shot(wizard, "merge-wizard-3-requirement.png");
            wizard.OnNextButton();

            auto* finish = Current<CMergeFinishPage>(wizard);
            ASSERT_NE(finish, nullptr);
            EXPECT_TRUE(finish->CalculateBox()->isChecked()) << "the session has results";
            // On the last page the wizard can no longer be cancelled, and Next has become Finish.
            EXPECT_FALSE(wizard.GetCancelButton()->isEnabled());
            EXPECT_EQ(wizard.GetNextButton()->text().toStdString(), "Finish");
            EXPECT_EQ(wizard.GetSubtitleControl()->text().toStdString(),
                      "Create the merge and finish the wizard");
            // This choice makes the wizard open a second time after Finish, which the second act
            // waits for.
            finish->AnotherButton()->setChecked(true);
            Shot(wizard, "merge-wizard-4-finish.png");
            wizard.OnNextButton();
        },
        [&](CMergeDialog& wizard) {
            // Another merge of the same event, from the start.
            reopened = true;
            EXPECT_FALSE(wizard.IsEasyMerge());
            EXPECT_EQ(wizard.GetInfo().m_eventId, m_eventId);
            auto* general = Current<CMergeGeneralPage>(wizard);
            ASSERT_NE(general, nullptr);
            EXPECT_EQ(general->NameEdit()->text().toStdString(), "New Merge");
            wizard.OnCancel();
        },
    });
    // Returns only after both wizards have closed, so the flag can be checked on the next line.
    mergeslaunch::NewMerge(*m_launcher, m_eventId, mergeslaunch::EMergeMode::kFull);
    EXPECT_TRUE(reopened);
    // The value used on the requirement page has been kept in the profile as the default for the
    // next merge.
    EXPECT_EQ(CProfile::GetProgramProfile()->GetProfileString("Merge", "Position", ""), "30");
    // Finishing the wizard only sends the definition. The server computes afterwards, so the
    // result has to be awaited.
    PumpUntil([&] { return Computed("Top Four", 4); }, "the merge was not computed");
    ExpectRowsAsSession("Top Four");
    // A fresh definition filled from the client's data, so these checks see what was stored and
    // not what the closed wizard held.
    CMergeInfo stored;
    stored.Initialize(&Results());
    stored.SetEventID(FindMerge("Top Four")->GetID(), QRV_NO_ID);
    EXPECT_EQ(stored.m_calculateType, CMergeInfo::kCalculateAverage);
    EXPECT_EQ(stored.m_bestOutOf, 1);
    EXPECT_EQ(stored.m_requirement, CMergeInfo::kRequirePosition);
    EXPECT_EQ(stored.m_notQualifiedFrom, 30);
    ASSERT_EQ(stored.MergeItemGetCount(), 1);
    EXPECT_EQ(stored.MergeItemGetAt(0)->m_filter, CMergeItem::kFilterPosition);
    EXPECT_EQ(stored.MergeItemGetAt(0)->m_max, 4);
    EXPECT_EQ(Results().MergeGetCount(), 1) << "the cancelled wizard made nothing";
}

// "% of best lap" typed with a comma on a German desktop, as the operator types it on the
// requirement page: the definition keeps the text typed and the server merges exactly the
// competitors within that percentage, one of whom the percentage's whole part leaves out.
TEST_F(MergeWizardRaceTest, APercentageTypedWithACommaIsThePercentageTheServerApplies) {
    // Stands first so that the comma applies to everything that follows, the wizard included,
    // until the test ends.
    CommaDesktop desktop;
    ASSERT_NO_FATAL_FAILURE(PlaySession());
    std::map<std::string, QRVTIME> bestLaps;
    {
        // A view of its own, because this test needs the best lap times and not the positions.
        CRMView* view = Results().CreateView("lgView_Results", 1, CParameters("UniqueID", m_runId), 0);
        ViewWatcher watcher;
        watcher.Attach(view);
        m_console.Callback().PumpUntil(
            [&] { return view->IsWaitingForData() == 0 && !view->GetRows().empty(); });
        for (const CRMViewRow* row : view->GetRows())
            bestLaps[view->CellFind(row, "lgHeader_No")->GetText()] =
                view->CellFind(row, "lgHeader_BestTm")->GetTime();
        watcher.Detach(view, 1);
    }
    // The limits below are worked out from these times, so a missing competitor would give a wrong
    // expected set. It also makes sure that begin() below has an element.
    ASSERT_EQ(bestLaps.size(), 8u);
    QRVTIME best = bestLaps.begin()->second;
    for (const auto& [registration, time] : bestLaps)
        best = std::min(best, time);
    // The server's limit: a hundredth of the best lap, in whole microseconds, times the percentage.
    const auto within = [&](double percentage) {
        // The division comes first and drops the remainder. A best lap of 10123456 gives 101234,
        // and at 100.95 percent the limit is 10219572. At exactly 100 percent it is 10123400,
        // which shuts out even the best lap itself.
        std::set<std::string> qualified;
        for (const auto& [registration, time] : bestLaps)
            if (time <= static_cast<QRVTIME>(static_cast<double>(best / 100) * percentage))
                qualified.insert(registration);
        return qualified;
    };
    // Decimals that let in a competitor just above the whole percentage.
    double percentage = 0;
    for (const auto& [registration, time] : bestLaps) {
        // The percentage at which this competitor just gets in. A lap of 10219000 against a best
        // of 10123456 needs about 100.944, so 100.95 is tried: it lets the lap in, while 100 does
        // not.
        const double needed = static_cast<double>(time) / static_cast<double>(best / 100);
        const double candidate = std::floor(needed) + 0.95;
        // Skips times that sit practically on a whole percentage, and candidates whose decimals
        // change nothing. Of those left the smallest is kept, which leaves the most competitors
        // outside.
        if (needed - std::floor(needed) > 0.001 && within(candidate) != within(std::floor(needed)) &&
            (percentage == 0 || candidate < percentage))
            percentage = candidate;
    }
    // Still 0 when no competitor gave a usable candidate; the test could then not tell 100,95 from
    // 100.
    ASSERT_GT(percentage, 100.0) << "the session's best laps give no percentage to tell decimals by";
    // Two decimals hold the candidate exactly, as it ends in .95. The line after it counts on a
    // point in this text, even on the comma desktop, and turns it into the comma the operator
    // types.
    std::string typed = DoubleToString(percentage, "%.2f");
    typed[typed.find('.')] = ',';
    const std::set<std::string> expected = within(percentage);
    // If both sets were equal, a server that cut the percentage to its whole part would pass as
    // well.
    ASSERT_NE(expected, within(std::floor(percentage)));
    // Somebody has to be outside, or a merge that ignores the requirement would look right.
    ASSERT_NE(expected.size(), bestLaps.size()) << "nobody is outside the percentage";

    WhenEachShown({[&](CMergeDialog& wizard) {
        auto* general = Current<CMergeGeneralPage>(wizard);
        ASSERT_NE(general, nullptr);
        general->NameEdit()->setText(QStringLiteral("Komma"));
        general->TypeCombo()->setCurrentIndex(kMergeTypeBestLap);
        general->OnSelendokTypeCombo();
        general->CalculationCombo()->setCurrentIndex(1);
        wizard.OnNextButton();
        auto* items = Current<CMergeSelectItemPage>(wizard);
        ASSERT_NE(items, nullptr);
        Wait([&] { return items->Tree()->GetTreeItem(m_runId).isValid(); },
             "the tree does not list the session");
        items->Tree()->SelectRun(m_runId);
        // No filter is set for this source, so all eight go in and the requirement alone decides
        // who stays.
        items->OnAddButton();
        wizard.OnNextButton();
        auto* requirement = Current<CMergeRequirementPage>(wizard);
        ASSERT_NE(requirement, nullptr);
        Choose(requirement->RequirementCombo(), CMergeInfo::kRequireBestLapPercent);
        // Selects the text already in the field so that typing replaces it. The keys are sent one
        // by one, so the field has to accept the comma as it would from a keyboard.
        requirement->ValueEdit()->selectAll();
        QTest::keyClicks(requirement->ValueEdit(), QString::fromStdString(typed));
        // With this box ticked, competitors who miss the requirement are left out of the merge,
        // which is why the row count below is the size of the expected set.
        requirement->DropBox()->setChecked(true);
        Shot(wizard, "merge-wizard-3-requirement-comma.png");
        wizard.OnNextButton();
        ASSERT_NE(Current<CMergeFinishPage>(wizard), nullptr);
        wizard.OnNextButton();
    }});
    mergeslaunch::NewMerge(*m_launcher, m_eventId, mergeslaunch::EMergeMode::kFull);
    // The expected size is smaller than eight, so a merge that still holds everybody does not end
    // the wait.
    PumpUntil([&] { return Computed("Komma", static_cast<int>(expected.size())); },
              "the merge was not computed");
    std::set<std::string> merged;
    for (const CBaseMergeRow* row : FindMerge("Komma")->GetRowOrder())
        merged.insert(row->GetTotalsCell().GetCarRegistration());
    // Compares who is in the merge and not their order; the typed percentage is printed when it
    // fails.
    EXPECT_EQ(merged, expected) << typed;
    // Read again as a console started afresh reads it: the value as typed.
    CMergeInfo stored;
    stored.Initialize(&Results());
    stored.SetEventID(FindMerge("Komma")->GetID(), QRV_NO_ID);
    EXPECT_EQ(stored.m_requirement, CMergeInfo::kRequireBestLapPercent);
    // Compared as text: the comma and both decimals must come back as they were typed.
    EXPECT_EQ(stored.m_requirementValue, typed);
}

// Follows one merge through its life: made on the quick page, then edited in the full wizard. A
// third wizard tries the group's box and is cancelled.
TEST_F(MergeWizardRaceTest, TheQuickPageMakesAMergeAndAnEditChangesIt) {
    ASSERT_NO_FATAL_FAILURE(PlaySession());
    WhenEachShown({[&](CMergeDialog& wizard) {
        EXPECT_TRUE(wizard.IsEasyMerge());
        auto* quick = Current<CMergeEasyPage>(wizard);
        ASSERT_NE(quick, nullptr);
        // The quick wizard has one page, which is therefore also the last.
        EXPECT_EQ(wizard.GetNextButton()->text().toStdString(), "Finish");
        CRMTreeCtrl* tree = quick->Tree();
        Wait([&] { return tree->GetTreeItem(m_runId).isValid() && tree->GetTreeItem(m_heatId).isValid(); },
             "the tree does not list the group's runs");
        const QModelIndex group = tree->GetTreeItem(m_groupId);
        ASSERT_TRUE(group.isValid());
        ASSERT_FALSE(group.parent().isValid()) << "groups on the first level";
        EXPECT_FALSE(quick->IsNextEnabled());
        // A click on the group's label ticks its runs; the group's own box stays as it was.
        tree->expand(group);
        // The click lands a quarter of the width right of the middle: in a row 200 wide, at about
        // 150. That is well away from the box on the left, so it counts as a click on the label.
        const QRect label = tree->visualRect(group);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          label.center() + QPoint(label.width() / 4, 0));
        CRMTreeModel* model = tree->GetModel();
        EXPECT_TRUE(model->GetCheck(m_runId));
        EXPECT_TRUE(model->GetCheck(m_heatId));
        EXPECT_FALSE(model->GetCheck(m_groupId));
        // The group itself is not among the sources, since only its runs were ticked.
        EXPECT_EQ(quick->TickedSources(), (std::vector<DWORD>{m_runId, m_heatId}));
        EXPECT_TRUE(quick->IsNextEnabled());
        // The heat to come is left out by its own box.
        model->setData(tree->GetTreeItem(m_heatId), Qt::Unchecked, Qt::CheckStateRole);
        quick->NameEdit()->setText(QStringLiteral("Quick Best"));
        Shot(wizard, "merge-quick-page.png");
        wizard.OnNextButton();
    }});
    mergeslaunch::NewMerge(*m_launcher, m_groupId, mergeslaunch::EMergeMode::kSimple);
    // Eight rows, because the quick page sets no filter. Computed also wants the session as the
    // only source, which proves that the heat unticked above was left out.
    PumpUntil([&] { return Computed("Quick Best", 8); }, "the quick merge was not computed");
    ExpectRowsAsSession("Quick Best");
    // Kept before the edit, as the merge can no longer be found by this name afterwards.
    const DWORD mergeId = FindMerge("Quick Best")->GetID();
    EXPECT_EQ(FindMerge("Quick Best")->GetMergeKind(), CMergeInfo::kSortPractice);

    // The stored merge edited: a new name and positions 1 to 3 only.
    WhenEachShown({[&](CMergeDialog& wizard) {
        // A merge made on the quick page is edited in the full wizard.
        EXPECT_FALSE(wizard.IsEasyMerge());
        auto* general = Current<CMergeGeneralPage>(wizard);
        ASSERT_NE(general, nullptr);
        EXPECT_EQ(general->NameEdit()->text().toStdString(), "Quick Best");
        EXPECT_EQ(general->CalculationCombo()->currentData().toInt(), CMergeInfo::kCalculateMin);
        general->NameEdit()->setText(QStringLiteral("Quick Podium"));
        wizard.OnNextButton();
        auto* items = Current<CMergeSelectItemPage>(wizard);
        ASSERT_NE(items, nullptr);
        ASSERT_EQ(items->SourceList()->GetItemCount(), 1);
        EXPECT_FALSE(items->SameFilterBox()->isChecked());
        // Without one filter for all, the filter belongs to the selected source. The source is
        // selected first, and the filter box must then be enabled.
        items->SourceList()->setCurrentIndex(items->SourceList()->model()->index(0, 0));
        ASSERT_TRUE(items->FilterCombo()->isEnabled());
        Choose(items->FilterCombo(), CMergeItem::kFilterPosition);
        // Only the upper limit is entered; together with the lower one already on the page it
        // keeps positions 1 to 3, hence three rows.
        items->SecondEdit()->setText(QStringLiteral("3"));
        wizard.OnNextButton();
        // The requirement page is passed unchanged, so the edit concerns the name and the filter
        // alone.
        ASSERT_NE(Current<CMergeRequirementPage>(wizard), nullptr);
        wizard.OnNextButton();
        ASSERT_NE(Current<CMergeFinishPage>(wizard), nullptr);
        EXPECT_EQ(wizard.GetSubtitleControl()->text().toStdString(),
                  "Modify the merge and finish the wizard");
        wizard.OnNextButton();
    }});
    mergeslaunch::EditMerge(*m_launcher, mergeId);
    PumpUntil([&] { return Computed("Quick Podium", 3); }, "the edited merge was not computed");
    // The same ID, and still a single merge, show that the edit changed the stored merge and did
    // not add a second one.
    EXPECT_EQ(FindMerge("Quick Podium")->GetID(), mergeId);
    EXPECT_EQ(Results().MergeGetCount(), 1);
    ExpectRowsAsSession("Quick Podium");

    // Another quick merge: a click on the group's box ticks the group and its runs and unticks the
    // merge below it, which already holds them; a second click unticks them all. Cancel ends it.
    WhenEachShown({[&](CMergeDialog& wizard) {
        auto* quick = Current<CMergeEasyPage>(wizard);
        ASSERT_NE(quick, nullptr);
        CRMTreeCtrl* tree = quick->Tree();
        Wait([&] { return tree->GetTreeItem(mergeId).isValid(); }, "the tree does not list the merge");
        CRMTreeModel* model = tree->GetModel();
        // Ticked beforehand, so that the click on the group has something to untick.
        model->SetCheck(mergeId, true);
        const QRect row = tree->visualRect(tree->GetTreeItem(m_groupId));
        // Ten pixels from the row's left edge lies on the check box. The earlier click on the
        // label ticked the runs without the group; this one takes the group as well.
        const QPoint box(row.left() + 10, row.center().y());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box);
        EXPECT_TRUE(model->GetCheck(m_groupId));
        EXPECT_TRUE(model->GetCheck(m_runId));
        EXPECT_TRUE(model->GetCheck(m_heatId));
        EXPECT_FALSE(model->GetCheck(mergeId));
        Shot(wizard, "merge-quick-page-group.png");
        // Clicks the same point again, which works because ticking does not move the row.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box);
        EXPECT_FALSE(model->GetCheck(m_groupId));
        EXPECT_FALSE(model->GetCheck(m_runId));
        // Next goes off only when nothing is ticked, so this also covers the heat and the merge,
        // which are not checked one by one.
        EXPECT_FALSE(quick->IsNextEnabled());
        wizard.OnCancel();
    }});
    // Opened on the meeting this time and not on the group, so the tree also has to list what lies
    // in the group below it.
    mergeslaunch::NewMerge(*m_launcher, m_eventId, mergeslaunch::EMergeMode::kSimple);
    EXPECT_EQ(Results().MergeGetCount(), 1) << "the cancelled quick wizard made nothing";
}

}  // namespace mergewizardrace_test
