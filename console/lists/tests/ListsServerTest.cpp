// End to end with a real timing server: the operator drags a run onto another group of the event
// tree and copies it there, and copies three competitors of a run's result into another run with
// the copy-competitors dialog; both come back from the server. The test thread is the console's
// user-interface thread while it pumps; every wait has a deadline.
//
// TARVEX_SHOTS=DIR saves the tree with its context menu open and the copy dialog with ticked rows
// and its targets' drop-down open.
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>

#include <gtest/gtest.h>

#include "client/RMComm.h"
#include "client/tests/RMServerTestSupport.h"
#include "console/lists/CopyCompetitorList.h"
#include "console/lists/CopyCompetitorsDlg.h"
#include "console/lists/EventTreeCtrl.h"
#include "console/lists/tests/ListsTestSupport.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/ServerDataBuilder.h"
#include "controls/QRVIndentDelegate.h"
#include "controls/QRVInterface.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace lists_server_test {

using clienttest::ClientModule;

// Counts the additions a run's competitor list hears and how many competitors each carried.
class AddCounter : public CCompetitorsObserver {
public:
    // Hears what is added from here on; competitors the run already holds are not counted.
    explicit AddCounter(CBaseRun* run) : m_run(run) { Attach(run); }
    // The size is read inside the notification, while the changed competitors are those of this
    // addition. Three competitors arriving together give {3}, one after another {1, 1, 1}.
    void OnNotify(ENotifyKind kind, CCompetitorsSubject* /*subject*/) override {
        if (kind == ENotifyKind::Add)
            sizes.push_back(m_run->GetCompetitorContainer()->GetChangedCompetitors().size());
    }
    std::vector<std::size_t> sizes;

private:
    CBaseRun* m_run;
};

// The owner's competitor list, whose rows may be dragged out.
class DragList : public CRMListCtrl {
public:
    // Turns on the base list's drag source flag, without which a mouse move over a row would not
    // begin a drag.
    DragList() { m_dragSource = true; }
};

// Gives the tests a running server, a connected console and, after PrepareMeeting, the ids of a
// small meeting. The ids are QRV_NO_ID until then.
class ListsServerTest : public clienttest::RMServerTest {
protected:
    // The application comes first because the widgets need it. A fatal failure in a helper leaves
    // just the helper, so the macro is what stops SetUp when the server does not start.
    void SetUp() override {
        consoletest::TestApplication();
        ASSERT_NO_FATAL_FAILURE(StartWithTrack(servertest::kQuietDecoders));
        look.Initialize();
    }

    consoletest::ServerDataBuilder Data() { return {Client(), m_console}; }
    Cevent* FindEvent(const std::string& name) { return Data().FindEvent(name); }
    CRun* FindRun(const std::string& name) { return Data().FindRun(name); }
    DWORD AddEvent(const std::string& name, DWORD parent) { return Data().AddEvent(name, parent); }

    // The Spring Meeting: Juniors with Heat 1 (a race of three competitors) and Seniors with
    // Final, and the Overall merge of the meeting.
    void PrepareMeeting() {
        // Works in two rounds: events, runs and merge first, then the competitors, who need the id
        // of a run that has come back from the server. Tests call it inside
        // ASSERT_NO_FATAL_FAILURE so that they stop if a round fails.
        CRMComm& client = Client();
        m_event = AddEvent("Spring Meeting", QRV_NO_ID);
        m_juniors = AddEvent("Juniors", m_event);
        m_seniors = AddEvent("Seniors", m_event);
        struct NewRun {
            const char* name;
            DWORD group;
            DWORD start;
        };
        // Start times are seconds of the day: 9 * 3600 + 30 * 60 = 34200 is 09:30 and 14 * 3600 =
        // 50400 is 14:00, which the copy dialog's targets show before the run names.
        for (const NewRun& fields :
             {NewRun{"Heat 1", m_juniors, 9 * 3600 + 30 * 60}, NewRun{"Final", m_seniors, 14 * 3600}}) {
            CModifyRun* run = client.RunGetNew();
            run->SetName(fields.name);
            run->SetEventID(fields.group);
            run->SetRunType(kRunTypeRace);
            run->SetDate(fields.start);
            // Checked again on the dragged copy, as a sign that the settings went along.
            run->SetRaceLaps(12);
        }
        CModifyMerge* merge = client.MergeGetNew();
        merge->SetName("Overall");
        merge->SetEventID(m_event);
        // Sends both runs and the merge together. The wait below is for the runs; the merge is
        // waited for in the second round.
        client.Synchronize();
        PumpUntil([&] { return FindRun("Heat 1") != nullptr && FindRun("Final") != nullptr; },
                  "the runs did not come back");
        // Looked up by name among the runs that came back, rather than read from the new objects
        // filled in above.
        m_heat = FindRun("Heat 1")->GetID();
        m_final = FindRun("Final")->GetID();
        struct Entrant {
            const char* number;
            const char* lastName;
            DWORD transponder;
        };
        // The three keys follow the number: car 12 has registration "CAR-12" and transponder 1012.
        // Later lookups use either one.
        for (const Entrant& fields : {Entrant{"7", "Ahlberg", 1007}, Entrant{"12", "Brenner", 1012},
                                      Entrant{"31", "Castell", 1031}}) {
            CModifyCompetitor* competitor = client.CompetitorGetNew(m_heat);
            competitor->SetNumber(fields.number);
            competitor->SetCarRegistration(std::string("CAR-") + fields.number);
            competitor->SetLastName(fields.lastName);
            competitor->SetClass("Senior");
            competitor->SetTransponder(0, fields.transponder);
        }
        client.Synchronize();
        // Three competitors in Heat 1 and a merge in the client mean that both rounds have
        // arrived.
        PumpUntil([&] { return client.CompetitorGetCount(m_heat) == 3 && client.MergeGetHead() != nullptr; },
                  "the competitors did not come back");
    }

    // In viewport coordinates; the item has to be expanded and shown, or its rectangle is empty.
    QPoint ItemCentre(DWORD id) { return m_tree->visualRect(m_tree->GetTreeItem(id)).center(); }

    CQRVInterface look;
    liststest::ScriptedQuestions questions;
    std::unique_ptr<CEventTreeCtrl> m_tree;
    DWORD m_event = QRV_NO_ID;
    DWORD m_juniors = QRV_NO_ID;
    DWORD m_seniors = QRV_NO_ID;
    DWORD m_heat = QRV_NO_ID;
    DWORD m_final = QRV_NO_ID;
};

// Goes from the mouse press to the copy the server returns, then opens the context menu on the run
// that stayed behind.
TEST_F(ListsServerTest, ARunDraggedOntoAnotherGroupComesBackAsItsCopy) {
    ASSERT_NO_FATAL_FAILURE(PrepareMeeting());
    m_tree = std::make_unique<CEventTreeCtrl>();
    m_tree->SetRMComm(&Client());
    ASSERT_TRUE(m_tree->SetTreeImages(10087));
    // The tree gets no launcher and no list; this test picks no command that opens a dialog.
    m_tree->InitializeTree(&look, nullptr, nullptr, 0);
    m_tree->SetQuestions(&questions);
    m_tree->Show(true, true);
    m_tree->Connect(true);
    m_tree->SetEventID(m_event, true);
    m_tree->expandAll();
    m_tree->resize(380, 220);
    m_tree->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_tree.get()));

    // Heat 1 dropped on Final: Final stands for its group, Seniors.
    QWidget* viewport = m_tree->viewport();
    // A drag begins once the mouse has moved far enough with the button down. The 24 pixels are
    // well beyond Qt's usual start distance of 10.
    QTest::mousePress(viewport, Qt::LeftButton, {}, ItemCentre(m_heat));
    QTest::mouseMove(viewport, ItemCentre(m_heat) + QPoint(24, 0));
    ASSERT_TRUE(m_tree->IsDragging());
    QTest::mouseMove(viewport, ItemCentre(m_final));
    // The highlight is on the group's row although the mouse is over the run's, so the operator
    // sees where the copy will go.
    EXPECT_EQ(m_tree->GetDropHighlight(), m_tree->GetTreeItem(m_seniors));
    std::string dropMenu;
    // Has to be armed before the release, which opens the drop menu and does not return until it
    // is answered.
    liststest::AnswerNextMenu(EventTreeCommand::kCopyHere,
                              [&](QMenu& menu) { dropMenu = liststest::MenuText(menu); });
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, ItemCentre(m_final));
    EXPECT_EQ(dropMenu, "Copy Here | Move Here | - | Cancel");
    // The copy has a new id from the server, so it is found by its name.
    PumpUntil([&] { return FindRun("Copy of Heat 1") != nullptr; }, "the copy did not come back");
    const CRun* copy = FindRun("Copy of Heat 1");
    EXPECT_EQ(copy->GetEventID(), m_seniors);
    EXPECT_EQ(copy->GetRaceLaps(), 12) << "the copy takes the run's settings";
    EXPECT_EQ(copy->GetRunType(), kRunTypeRace);
    EXPECT_EQ(Client().RunFind(m_heat)->GetEventID(), m_juniors) << "the dragged run stays";
    // A finished drop must forget the dragged item, or the next drag would start from old state.
    EXPECT_EQ(m_tree->GetDraggedID(), QRV_NO_ID);
    // The client can hold the copy before the tree has a row for it, so this is a wait of its own.
    PumpUntil([&] { return m_tree->GetTreeItem(copy->GetID()).isValid(); }, "the tree did not show the copy");

    // The tree with its menu on Heat 1, as the operator sees it.
    m_tree->expandAll();
    std::string contextMenu;
    // Answers with 0, no command: the menu is read and pictured, and nothing is changed.
    liststest::AnswerNextMenu(0, [&](QMenu& menu) {
        contextMenu = liststest::MenuText(menu);
        liststest::SaveShotWithMenu(*m_tree, menu, "event-tree-menu.png");
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, ItemCentre(m_heat),
                            viewport->mapToGlobal(ItemCentre(m_heat)));
    QApplication::sendEvent(viewport, &event);
    EXPECT_EQ(contextMenu,
              "New Run | New Quick Merge | New Merge | New Group | - | &Modify Heat 1(d) | &Delete Heat 1");
    // Errors reported along the way do not stop the test, so they are looked at here. The front()
    // is evaluated just when the check fails, when there is an error to show.
    std::vector<std::string> errors = m_console.Callback().Errors();
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Follows the dialog from an opener's selection through ticks and target to the copy, and checks
// that the competitors arrive in one addition rather than three.
TEST_F(ListsServerTest, ThreeTickedCompetitorsReachAnotherRunInOneSynchronisation) {
    ASSERT_NO_FATAL_FAILURE(PrepareMeeting());
    CRMComm& client = Client();
    // The server gives the id, so Brenner is found by transponder 1012.
    const DWORD brenner = client.CompetitorFindOnTx(m_heat, 1012);
    CCopyCompetitorsDialog dialog(nullptr);
    dialog.Initialize(&look, &client, nullptr);
    dialog.SetQuestions(&questions);
    dialog.SetSource(m_event, m_heat, "lgView_Results", "");
    // Set before the rows have arrived. Ticks are kept by competitor id, so this one is there when
    // the result fills the list.
    dialog.SetSelectedCompetitors({brenner});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    CCopyCompetitorList& list = *dialog.GetList();
    PumpUntil([&] { return list.GetItemCount() == 3; }, "the result did not fill the list");
    EXPECT_EQ(list.GetShownIDs().size(), 3u);
    EXPECT_EQ(list.IsCompetitorSelected(brenner), 1) << "the opener's rows arrive ticked";

    // Targets: each group with its runs under it; Heat 1's own group is one too.
    std::vector<std::string> targets;
    for (int item = 0; item < dialog.GetTargets()->count(); ++item)
        targets.push_back(dialog.GetTargets()->itemText(item).toStdString());
    // The runs stand under their groups with their start times in front. The merge is not a
    // target.
    EXPECT_EQ(targets, (std::vector<std::string>{"Juniors", "[09:30] Heat 1", "Seniors", "[14:00] Final"}));
    // No target is chosen for the operator, which is why the copy below is refused.
    EXPECT_EQ(dialog.GetTargets()->currentIndex(), -1);
    EXPECT_FALSE(dialog.CopyCompetitors()) << "no target, nothing copied, the dialog stays";

    // Odd rows, then the second row clicked: all three ticked, no task marked any more.
    dialog.OnTask(CCopyCompetitorsDialog::kTaskSelectOdd);
    // The marked task is 4 after this and -1 once a single row is clicked, as the ticks then no
    // longer match what the task selected.
    EXPECT_EQ(dialog.GetChecked(), 4);
    const std::vector<DWORD> shown = list.GetShownIDs();
    // Puts three ticks into one number, the first row as the last digit: rows 1 and 3 ticked give
    // 1 + 0 * 10 + 1 * 100 = 101. The task replaces the earlier ticks, so the result is the same
    // whichever row Brenner is in.
    EXPECT_EQ(list.IsCompetitorSelected(shown[0]) + list.IsCompetitorSelected(shown[1]) * 10 +
                  list.IsCompetitorSelected(shown[2]) * 100,
              101);
    // Row index 1 is the second row, the one that "odd" left without a tick.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.GetModel()->index(1, 1)).center());
    EXPECT_EQ(list.IsCompetitorSelected(shown[1]), 1);
    EXPECT_EQ(dialog.GetChecked(), -1);
    // Chosen by run id, and true means that the run is among the targets.
    ASSERT_TRUE(dialog.SelectTarget(m_final));
    list.viewport()->repaint();
    consoletest::ExpectNothingClipped(dialog);
    consoletest::SaveShot(dialog, "copy-competitors.png");
    // The drop-down is wide enough for each run with its indent under its group.
    QComboBox& targetBox = *dialog.GetTargets();
    // The popup has to be open and exposed before its width means anything.
    targetBox.showPopup();
    QAbstractItemView& popup = *targetBox.view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.window()));
    for (int item = 0; item < targetBox.count(); ++item) {
        // Six pixels are added for each step of indent: an entry with indent 2 needs its text
        // width plus 12.
        const int indent = targetBox.itemData(item, CQRVIndentDelegate::kIndentRole).toInt();
        EXPECT_GE(popup.viewport()->width(),
                  popup.fontMetrics().horizontalAdvance(targetBox.itemText(item)) + indent * 6)
            << targetBox.itemText(item).toStdString();
    }
    consoletest::SaveShot(*popup.window(), "copy-competitors-targets.png");
    // Closed again before the dialog's button is clicked, since an open popup would take the
    // mouse.
    targetBox.hidePopup();

    // Attached just before the click, so that it hears this copy and nothing earlier.
    AddCounter additions(client.RunFind(m_final));
    // The button is found by its object name, "1".
    QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible()) << "a complete pass closes the dialog";
    PumpUntil([&] { return client.CompetitorGetCount(m_final) == 3; }, "the competitors did not reach Final");
    EXPECT_EQ(additions.sizes, std::vector<std::size_t>{3}) << "all three in one synchronisation";
    // Final was empty, so no competitor was there already and no update had to be asked about.
    EXPECT_TRUE(questions.asked.empty());
    // Looked up in Final by registration, which shows that the copy kept it along with the name
    // and transponder checked below.
    const CBaseCompetitor* copied = client.CompetitorFind(m_final, std::string("CAR-12"));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetLastName(), "Brenner");
    EXPECT_EQ(copied->GetTransponder(0), 1012u);
    EXPECT_EQ(list.GetView(), nullptr) << "the list gave its view back";
    std::vector<std::string> errors = m_console.Callback().Errors();
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Covers a drop that must do nothing and then a real move, where one of three competitors is
// already in the group.
TEST_F(ListsServerTest, CompetitorsDroppedFromTheListMoveIntoAGroupWithOneQuestion) {
    ASSERT_NO_FATAL_FAILURE(PrepareMeeting());
    CRMComm& client = Client();
    // Seniors already holds car 7.
    CModifyCompetitor* held = client.CompetitorGetNew(m_seniors);
    // Same registration and transponder as the Ahlberg of Heat 1 but another last name, so the
    // name shows afterwards whether the entry was updated.
    held->SetNumber("7");
    held->SetCarRegistration("CAR-7");
    held->SetLastName("Ahlberg-Old");
    held->SetTransponder(0, 1007);
    client.Synchronize();
    PumpUntil([&] { return client.CompetitorGetCount(m_seniors) == 1; }, "car 7 did not reach Seniors");

    // Adding the tree and the list to the layout makes the window their parent, and it deletes
    // them at the end of the test.
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* tree = new CEventTreeCtrl;
    auto* list = new DragList;
    layout->addWidget(tree);
    layout->addWidget(list);
    list->SetRMComm(&client);
    // Three rows can be dragged together just when the list allows more than one selected row.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The list shows the results of Heat 1, which makes Heat 1 the source of what is dragged out
    // of it.
    list->Connect("lgView_Results", 0, CParameters("UniqueID", m_heat), 0);
    tree->SetRMComm(&client);
    ASSERT_TRUE(tree->SetTreeImages(10087));
    // Here the tree is given the list, unlike in the first test.
    tree->InitializeTree(&look, nullptr, list, 1);
    tree->SetQuestions(&questions);
    tree->Show(true, true);
    tree->Connect(true);
    tree->SetEventID(m_event, true);
    tree->expandAll();
    tree->SelectRun(m_heat);
    window.resize(760, 260);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PumpUntil([&] { return list->GetItemCount() == 3; }, "the list did not fill");

    // Dropped on the run the list shows, competitors would only be taken out: nothing happens,
    // not even a menu.
    list->selectAll();
    // Calls the tree's handler directly, without a mouse drag. The position is in screen
    // coordinates, as list and tree have different viewports.
    tree->OnDragOver(list,
                     tree->viewport()->mapToGlobal(tree->visualRect(tree->GetTreeItem(m_heat)).center()));
    ASSERT_EQ(tree->GetDropHighlight(), tree->GetTreeItem(m_heat));
    // No menu answer is armed for this drop. The highlight was on Heat 1's row before and has to
    // be gone after it.
    tree->OnDrop(list);
    EXPECT_FALSE(tree->GetDropHighlight().isValid());
    list->clearSelection();

    QWidget* from = list->viewport();
    const QPoint row = list->visualRect(list->GetModel()->index(0, 1)).center();
    QTest::mousePress(from, Qt::LeftButton, {}, row);
    QTest::mouseMove(from, row + QPoint(24, 0));
    ASSERT_TRUE(list->IsDragging());
    // Selected after the drag has begun, because pressing on an unselected row makes that row the
    // whole selection.
    list->selectAll();
    // The list holds the mouse during the drag, so the group's place in the tree is converted to
    // the list's coordinates, even though it lies outside the list.
    const QPoint seniors = from->mapFromGlobal(
        tree->viewport()->mapToGlobal(tree->visualRect(tree->GetTreeItem(m_seniors)).center()));
    QTest::mouseMove(from, seniors);
    EXPECT_EQ(tree->GetDropHighlight(), tree->GetTreeItem(m_seniors));
    // One answer is enough: cars 12 and 31 are new to Seniors.
    questions.answers = {QuestionAnswer::kYesToAll};
    std::string dropMenu;
    liststest::AnswerNextMenu(EventTreeCommand::kMoveHere,
                              [&](QMenu& menu) { dropMenu = liststest::MenuText(menu); });
    QTest::mouseRelease(from, Qt::LeftButton, {}, seniors);
    EXPECT_EQ(dropMenu, "Copy Here | Move Here | - | Cancel");
    ASSERT_EQ(questions.asked.size(), 1u) << "only car 7 was there already";
    EXPECT_EQ(questions.asked[0],
              "Add Competitor to This Group|Car/Bike [7 Ahlberg] is already in this group. Do you want to "
              "update it with the copied data?");
    // A move is done when both sides agree: Seniors has 3, car 7 updated in place and two added,
    // and Heat 1 has 0. One count alone would also fit a copy or a plain deletion.
    PumpUntil(
        [&] { return client.CompetitorGetCount(m_seniors) == 3 && client.CompetitorGetCount(m_heat) == 0; },
        "the competitors did not move");
    // The dragged entry's name has replaced "Ahlberg-Old".
    EXPECT_EQ(client.CompetitorFind(m_seniors, std::string("CAR-7"))->GetLastName(), "Ahlberg");
    EXPECT_TRUE(list->selectionModel()->selectedRows().empty()) << "a move clears the list's selection";
    std::vector<std::string> errors = m_console.Callback().Errors();
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace lists_server_test
