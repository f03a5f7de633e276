// The tree of tracks, events, runs and merges over a client that a result manager feeds message by
// message: placement by the show flags and the chosen event, pictures, order, following additions,
// changes and removals, pending selections, refills kept from the owner, renaming.
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "console/resultcontrols/RMTreeCtrl.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/TarvexTestSupport.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/BaseRun.h"
#include "datamodel/RunFlags.h"
#include "datamodel/tests/FakeModule.h"

namespace rmtree_ctrl_test {

using clienttest::Written;
using tarvextest::EventRecord;

// Tracks, events, runs and merges are all looked up through the one GetTreeItem(id), so their ids
// must not overlap. Here tracks are small numbers, events start at 0x80000001, runs at 0x40000001
// and merges at 0x20000001. Ids added inside the tests keep to these ranges.
constexpr DWORD kOval = 1;
constexpr DWORD kRing = 2;
constexpr DWORD kSpring = 0x80000001;
constexpr DWORD kJuniors = 0x80000002;
constexpr DWORD kSeniors = 0x80000003;
constexpr DWORD kAutumn = 0x80000004;
constexpr DWORD kLonely = 0x80000005;
constexpr DWORD kWarmUp = 0x40000001;
constexpr DWORD kHeat = 0x40000002;
constexpr DWORD kQualifying = 0x40000003;
constexpr DWORD kFinal = 0x40000004;
constexpr DWORD kOverall = 0x20000001;
constexpr DWORD kJuniorsTotal = 0x20000002;

// A start time as seconds from midnight, the unit SetDate gets in these records: At(9, 30) is 9 *
// 3600 + 30 * 60 = 34200, which the tree shows as "09:30".
constexpr DWORD At(int hours, int minutes) {
    return static_cast<DWORD>(hours * 3600 + minutes * 60);
}

struct RunFields {
    DWORD id;
    DWORD event;
    std::string name;
    DWORD start;
    BYTE type = kRunTypePractice;
    WORD flags = 0;
};

// The record is complete, not a difference. A changed run must repeat what should stay, because a
// type or flags left out go back to practice and 0.
Bytes RunRecord(const RunFields& fields) {
    CModifyRun run;
    run.SetID(fields.id);
    run.SetEventID(fields.event);
    run.SetName(fields.name);
    run.SetDate(fields.start);
    run.SetRunType(fields.type);
    run.SetFlags(fields.flags);
    return Written([&](CKXBuffer& b) { run.RunToMessage(b); });
}

Bytes MergeRecord(DWORD id, DWORD event, const std::string& name, BYTE flags = 0) {
    CModifyMerge merge;
    merge.SetID(id);
    merge.SetEventID(event);
    merge.SetName(name);
    merge.SetFlags(flags);
    return Written([&](CKXBuffer& b) { merge.MergeToMessage(b); });
}

// The heat comes before the qualifying although it starts half an hour later, so an expected
// "09:00 - Qualifying" before "09:30 - Heat" proves sorting and not order of arrival.
const RunFields kRuns[] = {
    {kWarmUp, kSpring, "Warm-up", At(8, 0)},
    {kHeat, kJuniors, "Heat", At(9, 30), kRunTypeRace, kRunFlagRunning},
    {kQualifying, kJuniors, "Qualifying", At(9, 0), kRunTypeQualifying, kRunFlagHasData},
    {kFinal, kAutumn, "Final", At(14, 5), kRunTypeRace},
};

// Stands in for the widget: the model calls it to open, select and redraw, and the tests read back
// what was asked. That lets the model's behaviour be checked without a view.
class TreeHost : public CRMTreeHost {
public:
    // Ids are kept rather than indexes, since an index goes stale when the tree changes. Repeated
    // requests stay in the list, so a test can tell one opening from two.
    void ExpandItem(const QModelIndex& item) override { expanded.push_back(Id(item)); }
    void SelectItem(const QModelIndex& item) override { selected = item; }
    QModelIndex GetSelectedItem() const override { return selected; }
    void ClearSelection() override { selected = QPersistentModelIndex(); }
    void RedrawAll() override { ++redraws; }
    DWORD Id(const QModelIndex& item) const { return item.data(CRMTreeModel::kIdRole).toUInt(); }

    std::vector<DWORD> expanded;
    // A persistent index follows its item when rows are inserted or moved around it, and becomes
    // invalid when its row is removed.
    QPersistentModelIndex selected;
    int redraws = 0;
};

// The client is filled by server messages before the model sees it. Tests of placement and order
// use the bare model with TreeHost; tests of signals, mouse and editing make their own CRMTreeCtrl
// over the same client.
class RMTreeCtrlTest : public consoletest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        client.OnInitialize(1);
        // The fourth field of an event is its parent, QRV_NO_ID for a top-level one, and the last
        // is its track. Lonely names track 9, which is not among the tracks sent.
        server.Connect({{kOval, "Oval"}, {kRing, "Ring"}}, {{kSpring, "Spring Cup", 0, QRV_NO_ID, 0, kOval},
                                                            {kJuniors, "Juniors", 0, kSpring, 0, kOval},
                                                            {kSeniors, "Seniors", 0, kSpring, 0, kOval},
                                                            {kAutumn, "Autumn Cup", 0, QRV_NO_ID, 0, kOval},
                                                            {kLonely, "Lonely", 0, QRV_NO_ID, 0, 9}});
        for (const RunFields& run : kRuns)
            server.Send(DataMessage::kRunAdd, RunRecord(run));
        server.Send(DataMessage::kMergeAdd, MergeRecord(kOverall, kSpring, "Overall"));
        server.Send(DataMessage::kMergeAdd,
                    MergeRecord(kJuniorsTotal, kJuniors, "Juniors total", kMergeFlagCalculate));
        // Forgets what the client sent while it was set up, so that a test counting messages sees
        // its own.
        module.operations.sent.clear();
        // The model is set up but not connected. Each test calls Connect itself, and can change
        // the settings or ask for a selection before the tree fills.
        model.SetRMComm(&client);
        model.SetHost(&host);
        // A fixed prefix keeps the expected labels the same on every machine: a start of At(14, 5)
        // reads "14:05 - Final".
        model.SetTimePrefix("%H:%M - ");
        model.Initialize(true, true, false);
        model.Show(true, true);
    }
    // Every item as "label(picture)", children in braces.
    std::string Dump(const QModelIndex& parent = QModelIndex()) const {
        std::string text;
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex item = model.index(row, 0, parent);
            if (!text.empty())
                text += " ";
            text += item.data().toString().toStdString() + "(" +
                    std::to_string(item.data(CRMTreeModel::kSelectedImageRole).toInt()) + ")";
            // An item without children gets no braces, so "Seniors(3)" in an expected text also
            // proves that nothing hangs below it. An empty tree gives an empty string.
            if (model.rowCount(item) > 0)
                text += " {" + Dump(item) + "}";
        }
        return text;
    }
    std::string SelectedLabel() const {
        return host.selected.isValid() ? host.selected.data().toString().toStdString() : "none";
    }
    // A shown tree of the client with everything in it, label editing allowed.
    void Prepare(CRMTreeCtrl& tree) {
        // Leaves out Connect on purpose, so that a test can ask for a selection while the tree is
        // still empty.
        tree.SetRMComm(&client);
        tree.Initialize(true, true, false, false);
        tree.Show(true, true);
        tree.resize(300, 400);
        tree.show();
    }
    void ModifyRun(const RunFields& run) { server.Send(DataMessage::kRunModify, RunRecord(run)); }

    // The order of these members matters: the client takes the module, the server takes the client
    // and the tester takes the model, so each must be built before its user and destroyed after
    // it.
    FakeHostModule module;
    CRMComm client{&module};
    tarvextest::ResultManager server{client};
    CRMTreeModel model;
    // Watches the model through every test and aborts on inconsistent row signals or indexes. It
    // covers this model; the ones inside the CRMTreeCtrl objects are separate.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    TreeHost host;
};

TEST_F(RMTreeCtrlTest, EverythingHangsUnderItsTrackEventOrGroupInOrderWithItsPicture) {
    model.Connect(true);
    // Below one parent the groups come first, then runs by start time, then merges. Under Spring
    // Cup this puts Juniors and Seniors ahead of the 08:00 warm-up, and Overall at the end.
    EXPECT_EQ(Dump(),
              "Oval(1) {Autumn Cup(3) {14:05 - Final(10)} Spring Cup(3) {Juniors(3) {09:00 - Qualifying(9) "
              "09:30 - Heat(11) Juniors total(15)} Seniors(3) 08:00 - Warm-up(4) Overall(14)}} Ring(1)")
        << "Lonely's track is not there, so it has no item";
    EXPECT_EQ(model.GetTreeItem(kJuniors).data(Qt::FontRole).value<QFont>().bold(), true);
    // An invalid value for the font or colour role makes a Qt view fall back to its own default,
    // so plain items must answer with nothing rather than with a normal font or black.
    EXPECT_FALSE(model.GetTreeItem(kSpring).data(Qt::FontRole).isValid());
    EXPECT_EQ(model.GetTreeItem(kOverall).data(Qt::ForegroundRole).value<QColor>(), QColor(169, 14, 10));
    EXPECT_EQ(model.GetTreeItem(kSeniors).data(Qt::ForegroundRole).value<QColor>(), QColor(169, 14, 10));
    EXPECT_FALSE(model.GetTreeItem(kHeat).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(model.GetTreeItem(kOval).data(Qt::DisplayRole).toString(), "Oval");
    EXPECT_EQ(model.GetTreeItem(kOval).data(CRMTreeModel::kSelectedImageRole).toInt(), 1);

    struct Image {
        WORD flags;
        BYTE type;
        int image;
    };
    // Each run type has a block of three pictures in the order idle, running, has data: practice 4
    // to 6, race 10 to 12. Running wins over data, so a qualifying run with both flags gets 8 and
    // not 9. The unknown type 7 falls back to practice.
    for (const Image& c : {Image{0, kRunTypePractice, 4}, Image{kRunFlagRunning, kRunTypePractice, 5},
                           Image{kRunFlagHasData, kRunTypePractice, 6},
                           Image{kRunFlagRunning | kRunFlagHasData, kRunTypeQualifying, 8},
                           Image{kRunFlagHasData, kRunTypeRace, 12}, Image{0, 7, 4}}) {
        SCOPED_TRACE(c.image);
        EXPECT_EQ(CRMTreeModel::RunImage(c.flags, c.type), c.image);
    }
    // Calculate wins when both flags are set, giving 15; the other flag alone gives 16, and a
    // merge with no flags has 14.
    EXPECT_EQ(CRMTreeModel::MergeImage(kMergeFlagCalculate | kMergeFlagEditorClears), 15);
    EXPECT_EQ(CRMTreeModel::MergeImage(kMergeFlagEditorClears), 16);
    // The prefix drops the seconds but keeps the 12-hour clock with its AM/PM mark, also when the
    // format is the shorthand %r.
    EXPECT_EQ(CRMTreeModel::TimePrefixFor("%H:%M:%S"), "%H:%M - ");
    EXPECT_EQ(CRMTreeModel::TimePrefixFor("%I:%M:%S %p"), "%I:%M %p - ");
    EXPECT_EQ(CRMTreeModel::TimePrefixFor("%r"), "%I:%M %p - ");

    // Without runs and merges, and without tracks: top-level events at the root.
    model.Show(false, false);
    model.Initialize(false, false, false);
    model.UpdateAll();
    // Lonely appears now because a top-level event no longer needs a track item to hang under.
    EXPECT_EQ(Dump(), "Autumn Cup(3) Lonely(3) Spring Cup(3) {Juniors(3) Seniors(3)}");
}

TEST_F(RMTreeCtrlTest, OneEventsBranchSitsAtTheRootWithOrWithoutItsEvents) {
    model.Initialize(false, false, false);
    model.Connect(true);
    model.SetEventID(kSpring, true);
    EXPECT_EQ(Dump(),
              "Juniors(3) {09:00 - Qualifying(9) 09:30 - Heat(11) Juniors total(15)} Seniors(3) "
              "08:00 - Warm-up(4) Overall(14)");

    // With false the groups are flattened: their runs join the event's own, still ordered by start
    // time, with the group's name ahead of the time. Seniors has no runs and so leaves no trace.
    model.SetEventID(kSpring, false);
    EXPECT_EQ(Dump(),
              "08:00 - Warm-up(4) Juniors - 09:00 - Qualifying(9) Juniors - 09:30 - Heat(11) Overall(14)")
        << "the group's runs carry its name; only the event's own merges show";

    // With tracks shown, top-level events hang under their tracks whatever was chosen.
    model.Initialize(true, false, false);
    model.SetEventID(kAutumn, true);
    EXPECT_EQ(Dump(),
              "Oval(1) {Autumn Cup(3) {14:05 - Final(10)} Spring Cup(3) {Juniors(3) {09:00 - Qualifying(9) "
              "09:30 - Heat(11) Juniors total(15)} Seniors(3) 08:00 - Warm-up(4) Overall(14)}} Ring(1)");

    // Removing the chosen event repaints everything at once.
    model.Initialize(false, false, false);
    model.SetEventID(kSpring, true);
    // A removal arrives as an ordinary change whose flag field has 0x01 set; there is no separate
    // message for it here.
    server.Send(DataMessage::kEventModify, EventRecord({kSpring, "Spring Cup", 0, QRV_NO_ID, 0x01, kOval}));
    EXPECT_EQ(host.redraws, 1);
    EXPECT_EQ(Dump(), "");
}

TEST_F(RMTreeCtrlTest, SiblingsOfAKindGoByNameOrStartTimeThenIdAndMergesComeLast) {
    model.Connect(true);
    // Capitals before small letters; equal names by id.
    server.Send(DataMessage::kEventAdd, EventRecord({0x80000010, "b", 0, kAutumn, 0, kOval}));
    // The events arrive as b, B, a, a with the higher id of the two equal names first, so none of
    // the expected order can come from arrival.
    server.Send(DataMessage::kEventAdd, EventRecord({0x80000011, "B", 0, kAutumn, 0, kOval}));
    server.Send(DataMessage::kEventAdd, EventRecord({0x80000013, "a", 0, kAutumn, 0, kOval}));
    server.Send(DataMessage::kEventAdd, EventRecord({0x80000012, "a", 0, kAutumn, 0, kOval}));
    server.Send(DataMessage::kMergeAdd, MergeRecord(0x20000010, kAutumn, "A merge"));
    server.Send(DataMessage::kRunAdd, RunRecord({0x40000011, kAutumn, "Early", At(7, 0)}));
    server.Send(DataMessage::kRunAdd, RunRecord({0x40000010, kAutumn, "Early too", At(7, 0)}));
    // Both 07:00 runs tie on time and the lower id goes first, although "Early" would precede
    // "Early too" by name and also arrived earlier. "A merge" stays last despite its name.
    EXPECT_EQ(Dump(model.GetTreeItem(kAutumn)),
              "B(3) a(3) a(3) b(3) 07:00 - Early too(4) 07:00 - Early(4) 14:05 - Final(10) A merge(14)");
    // The two items named "a" look alike in the dump, so the row tells them apart: B is row 0 and
    // the lower id must be row 1.
    EXPECT_EQ(model.GetTreeItem(0x80000012).row(), 1);
    EXPECT_LT(model.CompareItems(0x80000011, 0x80000010), 0);
    EXPECT_GT(model.CompareItems(0x20000010, 0x40000011), 0);
}

TEST_F(RMTreeCtrlTest, ChangesMoveRunsKeepTheirSelectionAndRemovalsTakeEverythingBelow) {
    model.Connect(true);
    model.SelectRun(kQualifying);
    EXPECT_EQ(SelectedLabel(), "09:00 - Qualifying");
    // Selecting a run opens its parent, not the run itself, since the run would otherwise stay
    // hidden in a closed group.
    EXPECT_EQ(host.expanded, (std::vector<DWORD>{kJuniors}));

    // A later start moves it behind the heat; it stays selected.
    ModifyRun({kQualifying, kJuniors, "Qualifying", At(10, 0), kRunTypeQualifying, kRunFlagHasData});
    EXPECT_EQ(Dump(model.GetTreeItem(kJuniors)), "09:30 - Heat(11) 10:00 - Qualifying(9) Juniors total(15)");
    EXPECT_EQ(SelectedLabel(), "10:00 - Qualifying");
    // Another group: it moves there, stays selected, and the group opens.
    ModifyRun({kQualifying, kSeniors, "Qualifying", At(10, 0), kRunTypeQualifying, kRunFlagHasData});
    EXPECT_EQ(Dump(model.GetTreeItem(kSeniors)), "10:00 - Qualifying(9)");
    EXPECT_EQ(SelectedLabel(), "10:00 - Qualifying");
    EXPECT_EQ(host.expanded.back(), kSeniors);
    // With a run selected, the selected event is the one the run hangs under, so it changes with
    // the move.
    EXPECT_EQ(model.GetSelectedEvent(), kSeniors);

    // A run whose deleted flag is set goes, and its later changes do not bring it back.
    ModifyRun({kFinal, kAutumn, "Final", At(14, 5), kRunTypeRace, kRunFlagDeleted});
    EXPECT_FALSE(model.GetTreeItem(kFinal).isValid());
    ModifyRun({kFinal, kAutumn, "Final!", At(14, 5), kRunTypeRace, kRunFlagDeleted});
    EXPECT_FALSE(model.GetTreeItem(kFinal).isValid());

    // Removing an event takes its groups, runs and merges with it; their later changes act on
    // nothing.
    server.Send(DataMessage::kEventModify, EventRecord({kSpring, "Spring Cup", 0, QRV_NO_ID, 0x01, kOval}));
    // The qualifying run is in the list although it was moved to Seniors above: what goes is
    // decided by where an item hangs now.
    for (DWORD gone : {kSpring, kJuniors, kSeniors, kWarmUp, kHeat, kQualifying, kOverall, kJuniorsTotal})
        EXPECT_FALSE(model.GetTreeItem(gone).isValid()) << std::hex << gone;
    EXPECT_EQ(Dump(), "Oval(1) {Autumn Cup(3)} Ring(1)");
    EXPECT_EQ(host.redraws, 0) << "not the chosen event";
    ModifyRun({kHeat, kJuniors, "Heat 2", At(9, 30), kRunTypeRace});
    EXPECT_FALSE(model.GetTreeItem(kHeat).isValid());
}

TEST_F(RMTreeCtrlTest, TicksBelongToTheObjectThroughRefillsAndMovesAndGoWithIt) {
    model.Connect(true);
    // This plain index is good until the model changes. The checks after SetCheckBoxes fetch the
    // item again by id.
    const QModelIndex heat = model.GetTreeItem(kHeat);
    EXPECT_FALSE(heat.data(Qt::CheckStateRole).isValid()) << "no boxes unless asked for";
    EXPECT_FALSE(model.flags(heat).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(model.setData(heat, Qt::Checked, Qt::CheckStateRole));

    model.SetCheckBoxes(true);
    EXPECT_TRUE(model.flags(model.GetTreeItem(kSpring)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_EQ(model.GetTreeItem(kHeat).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Created after the boxes are switched on, so that signal is not counted. The setData call and
    // the first SetCheck make two; the repeated SetCheck adds none.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.setData(model.GetTreeItem(kHeat), Qt::Checked, Qt::CheckStateRole));
    model.SetCheck(kOverall, true);
    model.SetCheck(kOverall, true);
    EXPECT_EQ(changed.count(), 2) << "a tick that changes nothing says nothing";
    EXPECT_EQ(model.GetTreeItem(kHeat).data(Qt::CheckStateRole).toInt(), Qt::Checked);

    // The refill makes new items, so the tick must be held by the object's id rather than by the
    // item.
    model.UpdateAll();
    ModifyRun({kHeat, kSeniors, "Heat", At(9, 30), kRunTypeRace, kRunFlagHasData});
    EXPECT_TRUE(model.GetCheck(kHeat)) << "moved to another group";
    EXPECT_EQ(model.GetTreeItem(kHeat).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    ModifyRun({kHeat, kSeniors, "Heat", At(9, 30), kRunTypeRace, kRunFlagDeleted});
    EXPECT_FALSE(model.GetCheck(kHeat)) << "gone with its run";
    model.SetCheck(kHeat, true);
    EXPECT_FALSE(model.GetCheck(kHeat)) << "no item, no tick";

    // Switching the boxes off also forgets the ticks: Overall was ticked above and reads as
    // unticked here.
    model.SetCheckBoxes(false);
    EXPECT_FALSE(model.GetCheck(kOverall));
    EXPECT_FALSE(model.GetTreeItem(kOverall).data(Qt::CheckStateRole).isValid());
}

TEST_F(RMTreeCtrlTest, SelectionsWaitForObjectsThatHaveNotArrived) {
    model.Connect(true);
    constexpr DWORD kNewEvent = 0x80000020;
    constexpr DWORD kNewRun = 0x40000020;
    constexpr DWORD kNewMerge = 0x20000020;
    // Each kind has its own pending selection, so the three requests do not replace one another
    // although none of the objects exists yet.
    model.SelectEvent(kNewEvent);
    model.SelectRun(kNewRun);
    model.SelectMerge(kNewMerge);
    EXPECT_EQ(model.GetPendingEvent(), kNewEvent);

    // The event is selected and opened on arrival but stays pending, as it has no children to show
    // yet.
    server.Send(DataMessage::kEventAdd, EventRecord({kNewEvent, "Summer Cup", 0, QRV_NO_ID, 0, kRing}));
    EXPECT_EQ(SelectedLabel(), "Summer Cup");
    EXPECT_EQ(host.expanded, (std::vector<DWORD>{kNewEvent}));
    // The first run below the pending event opens it once more and ends the wait.
    server.Send(DataMessage::kRunAdd, RunRecord({kNewRun, kNewEvent, "Sprint", At(11, 0)}));
    EXPECT_EQ(host.expanded, (std::vector<DWORD>{kNewEvent, kNewEvent}));
    EXPECT_EQ(model.GetPendingEvent(), QRV_NO_ID);
    EXPECT_EQ(SelectedLabel(), "11:00 - Sprint");
    EXPECT_EQ(model.GetPendingRun(), QRV_NO_ID);
    EXPECT_EQ(model.GetSelectedRun(), kNewRun);
    server.Send(DataMessage::kMergeAdd, MergeRecord(kNewMerge, kNewEvent, "Summer total"));
    // The arriving merge takes the selection over from the run, which is why the run is selected
    // again below.
    EXPECT_EQ(model.GetSelectedMerge(), kNewMerge);
    EXPECT_EQ(model.GetPendingMerge(), kNewMerge) << "the pending merge stays";

    // Removing the selected run clears the selection.
    model.SelectRun(kNewRun);
    ModifyRun({kNewRun, kNewEvent, "Sprint", At(11, 0), kRunTypePractice, kRunFlagDeleted});
    EXPECT_EQ(SelectedLabel(), "none");
}

TEST_F(RMTreeCtrlTest, RefillsAndUpdatesNeverReachTheOwnerAsSelections) {
    CRMTreeCtrl tree;
    Prepare(tree);
    int reported = 0;
    QObject::connect(&tree, &CRMTreeCtrl::SelChanged, [&](const QModelIndex&) { ++reported; });
    tree.SelectRun(kHeat);
    tree.Connect(true);
    EXPECT_EQ(tree.GetSelectedRun(), kHeat) << "the pending run is selected by the fill";
    ModifyRun({kHeat, kJuniors, "Heat", At(9, 45), kRunTypeRace, kRunFlagRunning});
    EXPECT_EQ(tree.GetSelectedRun(), kHeat) << "a changed run stays selected";
    tree.UpdateAll();
    tree.SetEventID(kSpring, true);
    EXPECT_EQ(reported, 0);

    // The operator's choice is reported.
    tree.setCurrentIndex(tree.GetTreeItem(kWarmUp));
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(tree.GetSelectedEvent(), kSpring);
    EXPECT_TRUE(tree.OnCommand(CRMTreeCtrl::kCommandNewFolder));
    EXPECT_FALSE(tree.OnCommand(31000));
}

TEST_F(RMTreeCtrlTest, AClickOrAKeyTellsTheOwnerOnlyOnceTheItemIsSelected) {
    CRMTreeCtrl tree;
    Prepare(tree);
    tree.Connect(true);
    // A click needs the item's rectangle, which is empty inside a closed branch, and a window
    // already on screen. Both must be settled before the first click.
    tree.expandAll();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // What the owner reads when it is told, as the pages read it.
    struct Told {
        DWORD event;
        DWORD run;
        DWORD merge;
    };
    // The values are read inside the signal, not after it. If the signal came before the selection
    // changed, they would still describe the previous item.
    std::vector<Told> told;
    QObject::connect(&tree, &CRMTreeCtrl::SelChanged, [&](const QModelIndex&) {
        told.push_back({tree.GetSelectedEvent(), tree.GetSelectedRun(), tree.GetSelectedMerge()});
    });
    auto click = [&](DWORD id) {
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                          tree.visualRect(tree.GetTreeItem(id)).center());
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        Told expected;
    };
    // The rows run in order and each starts from the selection the previous one left. The up arrow
    // leaves Final, the first item below Autumn Cup, and so lands on Autumn Cup itself.
    const Case cases[] = {
        {"a click on a group", [&] { click(kJuniors); }, {kJuniors, QRV_NO_ID, QRV_NO_ID}},
        {"a click on a run", [&] { click(kHeat); }, {kJuniors, kHeat, QRV_NO_ID}},
        {"a click on a merge", [&] { click(kOverall); }, {kSpring, QRV_NO_ID, kOverall}},
        {"a click on a run of another event", [&] { click(kFinal); }, {kAutumn, kFinal, QRV_NO_ID}},
        {"the up arrow", [&] { QTest::keyClick(&tree, Qt::Key_Up); }, {kAutumn, QRV_NO_ID, QRV_NO_ID}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        c.act();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].event, c.expected.event);
        EXPECT_EQ(told[0].run, c.expected.run);
        EXPECT_EQ(told[0].merge, c.expected.merge);
    }
    // A second click on the selected item tells nothing new.
    told.clear();
    // Autumn Cup is already selected, by the up arrow of the last case.
    click(kAutumn);
    EXPECT_TRUE(told.empty());
}

TEST_F(RMTreeCtrlTest, RenamingSendsTheNewNameThroughAnEditableCopy) {
    CRMTreeCtrl tree;
    Prepare(tree);
    tree.Connect(true);
    tree.SelectRun(kHeat);
    ASSERT_TRUE(tree.OnCommand(CRMTreeCtrl::kCommandRename));
    auto* box = tree.findChild<QLineEdit*>();
    ASSERT_NE(box, nullptr) << "no edit box opened";
    EXPECT_EQ(box->text(), "Heat") << "a run is renamed without its time";
    EXPECT_EQ(box->maxLength(), 60);
    EXPECT_FALSE(tree.GetModel()->IsLabelEditingAllowed()) << "one edit at a time";
    box->setText("Heat One");
    QTest::keyClick(box, Qt::Key_Return);
    // The delegate commits and closes the edit box from the event loop.
    QCoreApplication::processEvents();
    // Processing events can leave deferred deletions waiting. The old edit box must really be
    // gone, or the next findChild could return it instead of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tree.GetModel()->IsLabelEditingAllowed());
    std::vector<clienttest::Sent> sent = clienttest::TakeSentTo(module.operations.sent, 5);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, DataMessage::kRunModify);
    const std::string body(sent[0].body.begin(), sent[0].body.end());
    EXPECT_NE(body.find("Heat One"), std::string::npos);
    EXPECT_EQ(tree.GetTreeItem(kHeat).data().toString(), "09:30 - Heat") << "the item waits for the server";

    // A cancelled edit sends nothing; a track keeps its name; too long a name is cut.
    ASSERT_TRUE(tree.OnCommand(CRMTreeCtrl::kCommandRename));
    box = tree.findChild<QLineEdit*>();
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tree.GetModel()->IsLabelEditingAllowed());
    // Calling the model directly goes around the edit box and its limit of 60 characters, so the
    // cut checked below is the model's own.
    CRMTreeModel& model = *tree.GetModel();
    ASSERT_TRUE(model.BeginLabelEdit(model.GetTreeItem(kOval)));
    model.EndLabelEdit(model.GetTreeItem(kOval), "Big Oval", false);
    ASSERT_TRUE(model.BeginLabelEdit(model.GetTreeItem(kSpring)));
    model.EndLabelEdit(model.GetTreeItem(kSpring), std::string(70, 'x'), false);
    sent = clienttest::TakeSentTo(module.operations.sent, 5);
    // One message for three edits: the cancelled one and the track's sent nothing, and the event's
    // is the one left.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, DataMessage::kEventModify);
    const std::string event(sent[0].body.begin(), sent[0].body.end());
    // The two searches together fix the length: 60 letters are found and 61 are not, so the 70
    // typed were cut to exactly 60.
    EXPECT_NE(event.find(std::string(60, 'x')), std::string::npos);
    EXPECT_EQ(event.find(std::string(61, 'x')), std::string::npos);

    // Without label editing nothing opens.
    tree.Initialize(true, false, false, false);
    EXPECT_FALSE(model.BeginLabelEdit(model.GetTreeItem(kSpring)));
}

}  // namespace rmtree_ctrl_test
