// The event tree over a client fed by a result manager: the context menu by selection (shown by
// a right click too), the keys, double click, and the run deletion that never touches the run
// being timed; the launchers open recording dialogs and the operator's answers are scripted.
#include <QtGui/QContextMenuEvent>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "console/launch/Launcher.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/EventTreeCtrl.h"
#include "console/lists/tests/ListsTestSupport.h"
#include "console/merges/MergesLaunch.h"
#include "console/setup/SetupLaunch.h"
#include "controls/QRVInterface.h"
#include "datamodel/RunFlags.h"

namespace event_tree_test {

using datatest::kCupID;
using datatest::kGroupID;
using datatest::kMergeID;
using datatest::kRunID;

// Writes "<name> <value>=<n>..." for every dialog a launcher opens.
class RecordedDialog : public CLaunchedDialog {
public:
    // The vector belongs to the fixture, because the factory makes a new dialog for a launch and
    // the record has to outlive it.
    RecordedDialog(std::vector<std::string>* opened, std::string name)
        : m_opened(opened), m_name(std::move(name)) {}
    // Returns cancel at once, so no modal loop runs and the launcher takes the dialog as left
    // without a change. Values are written in the fixed order run, event, merge, and an empty one
    // is skipped: a request holding just a run id of 5 gives "CRunDialog RunID=5". The constants
    // here are the names of request values, not the test ids of the using lines above.
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        std::string text = m_name;
        for (const char* value :
             {setuplaunch::detail::kRunID, setuplaunch::detail::kEventID, mergeslaunch::detail::kMergeID})
            if (!request.values.GetString(value).empty())
                text += std::string(" ") + value + "=" + request.values.GetString(value);
        m_opened->push_back(text);
        return kIDCANCEL;
    }

private:
    std::vector<std::string>* m_opened;
    std::string m_name;
};

// Ties a tree to a client whose server messages the tests write themselves, so a run's state
// changes through FromServer and what the client sends is read back from the recorded operations.
class EventTreeTest : public liststest::FedClientTest {
protected:
    void SetUp() override {
        FedClientTest::SetUp();
        look.Initialize();
        // The lambda copies `name`, since the factory calls it long after the loop variable is
        // gone; `opened` is reached through the fixture.
        for (const char* name :
             {setuplaunch::kRun, setuplaunch::kEvent, mergeslaunch::kMerge, setuplaunch::kGroupWizard})
            factory.Register(name, [this, name] { return std::make_unique<RecordedDialog>(&opened, name); });
        // The ampersand in the run's name lets the tests tell menu text, where it must be doubled,
        // from question text, where it stays single.
        Connect({.runName = "Heat 1 & 2"});
        launcher.Initialize(SConsoleServices{.client = &client, .look = &look});
        tree = std::make_unique<CEventTreeCtrl>();
        tree->SetRMComm(&client);
        ASSERT_TRUE(tree->SetTreeImages(10087));
        // No list is attached. The last argument is the mode that the context menu test reads back
        // as 1.
        tree->InitializeTree(&look, &launcher, nullptr, 1);
        tree->SetPrompter(&prompter);
        tree->SetQuestions(&questions);
        tree->Show(true, true);
        tree->Connect(true);
        // The items have to be expanded and the window exposed before a test asks for an item's
        // place: visualRect is empty for a row under a collapsed parent, and a click would then
        // miss it.
        tree->SetEventID(kCupID, true);
        tree->expandAll();
        tree->resize(320, 240);
        tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    }
    // Plays the server's modification of the run with the same id, group and name, so the flags
    // alone differ. They are given as the whole word: 0 takes the running flag away again.
    void SetRunFlags(WORD flags) {
        FromServer(DataMessage::kRunModify, clienttest::RunBytes(kRunID, kGroupID, "Heat 1 & 2", flags));
    }
    // Writes the menu on one line for comparing: entries joined by " | ", a separator as "-", then
    // "(g)" for grayed and "(d)" for the default. A default entry "&Modify Group" after a
    // separator gives "- | &Modify Group(d)".
    std::string Menu() {
        std::string text;
        for (const CTreeMenuEntry& entry : tree->GetContextMenu()) {
            text += text.empty() ? "" : " | ";
            text += entry.IsSeparator() ? "-" : entry.text;
            text += entry.grayed ? "(g)" : "";
            text += entry.isDefault ? "(d)" : "";
        }
        return text;
    }
    // The run modifications the client sent, as their flags.
    std::vector<WORD> SentRunFlags() {
        // The messages are taken out of the record, so a later call reports what was sent since
        // the previous one; the last deletion check relies on this.
        std::vector<WORD> flags;
        for (const clienttest::Sent& sent : clienttest::TakeSentTo(module.operations.sent, kResultManager)) {
            if (sent.code != DataMessage::kRunModify)
                continue;
            std::unique_ptr<CMessage> message = MessageOf(sent.body, sent.code);
            // The id stands before the run's fields in the message and must be read first, or
            // MessageToRun would start at the wrong place.
            DWORD id = 0;
            *message >> id;
            CModifyRun run;
            run.MessageToRun(*message);
            flags.push_back(run.GetFlags());
        }
        return flags;
    }
    // In viewport coordinates, as the mouse events sent to the viewport need them.
    QPoint ItemCentre(DWORD id) { return tree->visualRect(tree->GetTreeItem(id)).center(); }

    CQRVInterface look;
    CDialogFactory factory;
    liststest::AnsweringPrompter prompter;
    std::vector<std::string> opened;
    // Built with pointers to the factory and the prompter, which therefore stand above it. The
    // tree below is destroyed first, while the launcher and the look it was given still exist.
    CLauncher launcher{nullptr, &factory, &prompter};
    // Made in SetUp: the application comes first.
    std::unique_ptr<CEventTreeCtrl> tree;
};

// Walks one tree through a chain of selections and compares the whole menu after each step.
TEST_F(EventTreeTest, TheContextMenuFollowsTheSelection) {
    const std::string adds = "New Run | New Quick Merge | New Merge | New Group";
    struct Case {
        const char* name;
        std::function<void()> select;
        std::string menu;
    };
    // The order counts. "The run being timed" changes just the flags and needs the run still
    // selected from the case before, and the last case leaves the merges hidden.
    const Case cases[] = {
        {"nothing", [&] { tree->ClearSelection(); }, "New Run(g) | New Quick Merge | New Merge | New Group"},
        {"the group", [&] { tree->SelectEvent(kGroupID); }, adds + " | - | &Modify Group(d) | &Delete Group"},
        {"a run, its name's & doubled", [&] { tree->SelectRun(kRunID); },
         adds + " | - | &Modify Heat 1 && 2(d) | &Delete Heat 1 && 2"},
        {"the run being timed", [&] { SetRunFlags(kRunFlagRunning); },
         adds + " | - | &Modify Heat 1 && 2(d) | &Delete Heat 1 && 2(g)"},
        {"the merge", [&] { tree->SelectMerge(kMergeID); }, adds + " | - | &Modify Final(d) | &Delete Final"},
        {"merges not listed",
         [&] {
             // Without merges both merge additions drop out of the menu, not just the entries for
             // a selected merge.
             tree->Show(false, true);
             tree->SelectEvent(kGroupID);
         },
         "New Run | New Group | - | &Modify Group(d) | &Delete Group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.select();
        EXPECT_EQ(Menu(), c.menu);
    }
    EXPECT_EQ(tree->GetMode(), 1) << "kept, without effect";
}

// Starts with the run selected, so the merge can become the selection through the click alone.
TEST_F(EventTreeTest, ARightClickSelectsTheItemAndItsMenuActs) {
    tree->SelectRun(kRunID);
    std::string shown;
    // Armed before the event is sent, because the menu opens and is answered while sendEvent is
    // still running.
    liststest::AnswerNextMenu(EventTreeCommand::kEditMerge, [&](QMenu& menu) {
        shown = liststest::MenuText(menu);
        liststest::SaveShotWithMenu(*tree, menu, "event-tree-menu-small.png");
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, ItemCentre(kMergeID),
                            tree->viewport()->mapToGlobal(ItemCentre(kMergeID)));
    QApplication::sendEvent(tree->viewport(), &event);
    EXPECT_EQ(tree->GetSelectedMerge(), kMergeID);
    EXPECT_EQ(shown,
              "New Run | New Quick Merge | New Merge | New Group | - | &Modify Final(d) | &Delete Final");
    // The request has no run id, so that part is missing; its event value "-1" is not empty and is
    // written.
    EXPECT_EQ(opened,
              std::vector<std::string>{"CMergeDialog EventID=-1 MergeID=" + std::to_string(kMergeID)});
}

// One selected run goes through opening, a refused and a confirmed deletion, deletion while it is
// timed, and a key press during renaming. The list of questions is not emptied in between, so its
// size of 2 shows later that nothing more was asked.
TEST_F(EventTreeTest, DeleteAndEnterActOnTheSelectionButNeverOnTheRunBeingTimed) {
    tree->SelectRun(kRunID);
    tree->setFocus();
    QTest::keyClick(tree.get(), Qt::Key_Return);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, ItemCentre(kRunID));
    EXPECT_EQ(opened, (std::vector<std::string>{"CRunDialog RunID=" + std::to_string(kRunID),
                                                "CRunDialog RunID=" + std::to_string(kRunID)}));

    // Deleting asks, No first; Yes sends the run with its deleted flag.
    prompter.yes = {false, true};
    // Takes the first scripted answer, No, and nothing may reach the server.
    QTest::keyClick(tree.get(), Qt::Key_Delete);
    EXPECT_TRUE(SentRunFlags().empty());
    // Delete with Ctrl held asks as well and takes the Yes.
    QTest::keyClick(tree.get(), Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(prompter.asked.size(), 2u);
    EXPECT_EQ(prompter.asked[1], "Delete Run|Are you sure you want to delete Heat 1 & 2?|warning");
    const std::vector<WORD> flags = SentRunFlags();
    ASSERT_EQ(flags.size(), 1u);
    // Tested as a bit, since the run may carry other flags beside the deleted one.
    EXPECT_NE(flags[0] & kRunFlagDeleted, 0);

    // The run being timed: nothing asked, nothing sent, by key or command.
    SetRunFlags(kRunFlagRunning | kRunFlagHasData);
    tree->SelectRun(kRunID);
    QTest::keyClick(tree.get(), Qt::Key_Delete);
    // A command called directly goes past the grayed menu entry, so the refusal has to be in the
    // command itself.
    tree->OnTreeCommand(EventTreeCommand::kDeleteRun);
    EXPECT_EQ(prompter.asked.size(), 2u);
    EXPECT_TRUE(SentRunFlags().empty());

    // While a label is being renamed the keys are the edit box's.
    SetRunFlags(0);
    // With the running flag gone the run could be deleted again, so the open edit box is what
    // holds the key back.
    tree->SelectRun(kRunID);
    ASSERT_TRUE(tree->OnCommand(CRMTreeCtrl::kCommandRename));
    ASSERT_FALSE(tree->GetModel()->IsLabelEditingAllowed()) << "the edit box is open";
    // The key goes to the tree itself and not to the edit box, so the tree has to ignore it while
    // renaming.
    QTest::keyClick(tree.get(), Qt::Key_Delete);
    EXPECT_EQ(prompter.asked.size(), 2u);
}

}  // namespace event_tree_test
