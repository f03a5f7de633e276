// The passing list's commands and the passing view's prompts on a client fed as its result
// manager would: the context menu per selection, the switch sub-menu, the changes the commands
// send (a switch with both points values, a manual passing 1 ms after 10:00:00.000, the refusal
// without a time of day), the assignment's rules (number order, dummy transponders, what a pick
// in the tree gives the row), the queue of the assignment dialog, and the minimum-lap-time and
// record prompts' decisions and texts.
#include <gtest/gtest.h>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "client/RMLapViewRow.h"
#include "common/ProgramContext.h"
#include "console/lists/EventTreeMenu.h"
#include "console/passings/AcceptPassingDialog.h"
#include "console/passings/AssignPassingDialog.h"
#include "console/passings/AssignRules.h"
#include "console/passings/PassingMenuModel.h"
#include "console/passings/PromptQueue.h"
#include "console/passings/PromptRules.h"
#include "console/passings/tests/PassingsTestSupport.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTimeCtrl.h"
#include "controls/tests/TimeCtrlTestSupport.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"

namespace passingcommands_test {

using namespace passingstest;
using namespace PassingCommand;

// The menu as commands: "-" a separator, "[...]" a sub-menu; "g" after a greyed command.
std::string Render(const std::vector<CResultMenuEntry>& menu) {
    // Sub-menus are rendered by recursion, and this check comes before the command is read, so a
    // sub-menu's own command and greying do not appear in the text. A menu of two switch entries
    // reads "[34015 34015]".
    std::string text;
    for (const CResultMenuEntry& entry : menu) {
        if (!text.empty())
            text += " ";
        if (entry.IsSeparator()) {
            text += "-";
            continue;
        }
        if (!entry.sub.empty()) {
            text += "[" + Render(entry.sub) + "]";
            continue;
        }
        text += std::to_string(entry.command) + (entry.grayed ? "g" : "");
    }
    return text;
}

// A container filled by hand.
class Competitors : public CBaseCompetitorContainer {
public:
    // Takes ownership of the competitor and passes it to the base's Store, whose two further
    // results these tests do not use.
    void Store(std::unique_ptr<CBaseCompetitor> competitor) {
        std::vector<DWORD> before;
        bool replaced = false;
        CBaseCompetitorContainer::Store(std::move(competitor), before, replaced);
    }
};

class PassingCommandsTest : public ClientFixture {
protected:
    // The rows of the client's last messages of that code (new rows or modified rows).
    std::vector<SLapRowWire> SentRows(WORD code) {
        // Takes the waiting messages, so a second call sees just what was sent after the first.
        // Messages with another code are dropped along with the rest: a test that needs both kinds
        // has to go through TakeSent() itself.
        std::vector<SLapRowWire> rows;
        for (const clienttest::Sent& sent : TakeSent()) {
            if (sent.code != code)
                continue;
            CKXGrowBuffer buffer(256);
            buffer.WriteBytes(sent.body.data(), static_cast<DWORD>(sent.body.size()));
            // After writing, the buffer has to go back to its start before it can be read.
            buffer.Reset();
            // The run's id stands before the rows in both messages and has to be read off first,
            // or the rows would be read from the wrong place.
            DWORD runId = 0;
            buffer >> runId;
            // A modify message carries a count and that many rows, an add message exactly one row
            // without a count.
            const DWORD count = code == LapRowMessage::kLapRowsModify ? SLapRowWire::ReadCount(buffer) : 1;
            for (DWORD i = 0; i < count; ++i) {
                SLapRowWire wire;
                wire.FromMessage(buffer);
                rows.push_back(wire);
            }
        }
        return rows;
    }
    // The tests create the view before loading rows that they look up in it; later calls still
    // find those rows.
    CRMLapView* LapView() { return client.CreateLapView(kRunID, 0); }
    const CRMLapViewRow* Row(DWORD id) { return LapView()->RowFind(id); }
    const CBaseCompetitor* Competitor(DWORD id) {
        return Run()->GetCompetitorContainer()->CompetitorFind(id);
    }
    // The menu's state for one selected row, put together from the client's data. The row must
    // have been loaded, as its pointer is used without a check. The filter is left at its default
    // for the caller to set.
    CPassingMenuModel::SState One(DWORD rowId, bool active = true) {
        CPassingMenuModel::SState state;
        state.hasRun = true;
        state.runActive = active;
        state.selected = 1;
        state.row = Row(rowId);
        state.competitor =
            state.row->GetCompetitorID() != QRV_NO_ID ? Competitor(state.row->GetCompetitorID()) : nullptr;
        state.runCompetitors = Run()->GetCompetitorContainer()->GetCount();
        // A row without a competitor has nobody to switch from, so its list of switches stays
        // empty and the menu shows no sub-menu.
        if (state.row->GetCompetitorID() != QRV_NO_ID)
            state.switches =
                CPassingMenuModel::SwitchMenu(*Run()->GetCompetitorContainer(), state.row->GetCompetitorID());
        return state;
    }
};

TEST_F(PassingCommandsTest, TheMenuFollowsTheSelection) {
    CRMLapView* lapView = LapView();
    ASSERT_NE(lapView, nullptr);
    // One row per case of the table below, and ids are used to pick them. Row 3 is deleted and
    // invalid at once, so that both pairs of commands turn round.
    LoadRows({{.id = 1, .time = kTen, .flags = Flag(1, 0)},
              {.id = 2, .time = kTen + kSecond, .competitor = kSmith, .transponder = 0},
              {.id = 3,
               .time = kTen + 2 * kSecond,
               .flags = Under(1) | SLapRowWire::kDeleted | SLapRowWire::kInvalid,
               .competitor = kJones},
              {.id = 4, .time = kTen + 3 * kSecond, .flags = Under(1, 0, SLapRowWire::kRowManual)},
              {.id = 5,
               .time = kTen + 4 * kSecond,
               .flags = Under(1, 0, SLapRowWire::kRowPhotocell),
               .competitor = kJones},
              {.id = 6, .time = kTen + 5 * kSecond, .competitor = kPlaceholder, .transponder = 3333}});
    // The cases below use the rows through pointers, so the test stops here if one is missing.
    ASSERT_EQ(lapView->GetRows().size(), 6u);

    // With nothing selected there is no row to act on, and what remains concerns the whole list.
    CPassingMenuModel::SState none;
    none.hasRun = true;
    EXPECT_EQ(Render(CPassingMenuModel::Menu(none)), "34013 34014") << "print and export only";
    // With several rows selected no single row decides, so delete, restore, invalidate and
    // validate are all offered ungreyed; what needs exactly one row is left out.
    CPassingMenuModel::SState several = none;
    several.selected = 3;
    EXPECT_EQ(Render(CPassingMenuModel::Menu(several)), "34000 34001 - 34002 34003 - 34013 34014");
    // A list showing some competitors' passings offers every passing back, whatever is selected.
    CPassingMenuModel::SState filtered = none;
    filtered.filtered = true;
    EXPECT_EQ(Render(CPassingMenuModel::Menu(filtered)), "34010 - 34013 34014");
    several.filtered = true;
    EXPECT_EQ(Render(CPassingMenuModel::Menu(several)), "34000 34001 - 34002 34003 - 34010 - 34013 34014");

    const std::string print = " - 34013 34014";
    // Reading the texts: 34000 deletes and 34001 restores, 34002 invalidates and 34003 validates,
    // 34012 adds a manual passing, 34004 assigns and 34005 unassigns, 34006 modifies, 34011 makes
    // unrelated, 34015 switches and 34010 shows all passings. Print and export, 34013 and 34014,
    // end every one of these menus and are appended when comparing.
    struct Case {
        DWORD row;
        bool active;
        bool filtered;
        std::string menu;
    };
    for (const Case& c : std::vector<Case>{
             // A transponder passing of a competitor: no assign, the others to switch with; the
             // list shows all passings already.
             {2, true, false,
              "34000 34001g - 34002 34003g - 34012 34004g 34005g - 34006 34011 - [34015 34015] - 34010g"},
             {2, true, true,
              "34000 34001g - 34002 34003g - 34012 34004g 34005g - 34006 34011 - [34015 34015] - 34010"},
             // Deleted and invalid; the run not timed: no manual passing after it.
             {3, false, false,
              "34000g 34001 - 34002g 34003 - 34012g 34004g 34005g - 34006 34011 - [34015 34015] - 34010g"},
             // A flag: neither invalidate nor validate, nothing of a competitor; Modify opens its
             // time.
             {1, true, true, "34000 34001g - 34002g 34003g - 34012 34004g 34005g - 34006 34011g - 34010"},
             // A manual passing without a competitor: assign.
             {4, true, false, "34000 34001g - 34002 34003g - 34012 34004 34005g - 34006g 34011g - 34010g"},
             // A photocell passing with a competitor: unassign.
             {5, true, false,
              "34000 34001g - 34002 34003g - 34012 34004g 34005 - 34006 34011 - [34015 34015] - 34010g"},
             // The placeholder's passing: neither modify nor make unrelated.
             {6, true, false,
              "34000 34001g - 34002 34003g - 34012 34004g 34005g - 34006g 34011g - [34015 34015] - 34010g"},
         }) {
        // The run's activity is part of the state, as a manual passing can be added only while the
        // run is timed: row 3, with active false, gets "34012g".
        CPassingMenuModel::SState state = One(c.row, c.active);
        state.filtered = c.filtered;
        EXPECT_EQ(Render(CPassingMenuModel::Menu(state)), c.menu + print) << "row " << c.row;
    }
}

// A menu entry such as "Modify %s" names what it acts on: a blank name becomes the word for it,
// never a gap (" ändern" in German), and an "&" of a name stays a letter.
TEST(MenuNameTest, ABlankNameBecomesTheWordForWhatIsNamed) {
    // The expected word is looked up instead of written out, so the test holds in whichever
    // language is loaded.
    const std::string passing = CProgramContext::Translate("lgHeader_Passing");
    const struct {
        const char* name;
        std::string shown;
    } rows[] = {{"", passing}, {"  ", passing}, {"Smith", "Smith"}, {"B&B Racing", "B&&B Racing"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MenuName(row.name, "lgHeader_Passing"), row.shown);
    }
    // If the word itself were empty, the blank names above would compare empty with empty and pass
    // without showing anything.
    EXPECT_FALSE(passing.empty());
}

TEST_F(PassingCommandsTest, TheSwitchMenuListsTheOtherVisibleCompetitorsOncePerNumber) {
    // The other competitors but one are copies of this one, so they share its name and transponder
    // unless changed, and differ from it just in what their case is about.
    CModifyCompetitor seven;
    seven.SetID(20);
    seven.SetNumber("7");
    seven.SetLastName("Seven & Co");
    seven.SetTransponder(0, 4711);
    CModifyCompetitor zeroSeven = seven;
    zeroSeven.SetID(21);
    // "07" has the same value as "7", and the menu has one entry per value. Id 20 comes before 21,
    // so "7" stays.
    zeroSeven.SetNumber("07");
    CModifyCompetitor twelve = seven;
    twelve.SetID(22);
    twelve.SetNumber(" 12");
    twelve.SetLastName("Twelve");
    // The number lies in the low 29 bits, and 0x20000000 is bit 29 above them; the menu shows 12.
    twelve.SetTransponder(0, 0x20000000 | 12);
    CModifyCompetitor hidden = seven;
    hidden.SetID(23);
    hidden.SetNumber("3");
    // Number 3 would come between X and 7; as the competitor is hidden, it must not appear at all.
    hidden.SetFlags(kCompetitorHidden);
    CModifyCompetitor bare;
    // Made from scratch and not copied, so it has no transponder and its menu text ends after the
    // name.
    bare.SetID(24);
    bare.SetNumber("X");
    bare.SetLastName("Bare");
    // The competitor to switch from. Its number 1 would put it before 7, so its absence shows that
    // the id passed to SwitchMenu is left out.
    CModifyCompetitor self = seven;
    self.SetID(25);
    self.SetNumber("1");
    Competitors container;
    // Stored out of order on purpose of the check: neither the menu's order nor the choice between
    // "7" and "07" may depend on which competitor was stored first.
    for (const CModifyCompetitor* competitor : {&twelve, &zeroSeven, &seven, &hidden, &bare, &self})
        container.Store(std::make_unique<CBaseCompetitor>(*competitor));
    const std::vector<CResultMenuEntry> menu = CPassingMenuModel::SwitchMenu(container, 25);
    // The entries are read by index below, so a wrong count has to end the test here.
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].text, "(X) Bare") << "no digit: key 0, no transponder";
    EXPECT_EQ(menu[0].data, 24u);
    EXPECT_EQ(menu[1].text, "(7) Seven && Co\t[4711]") << "the first in id order keeps 7; 07 is left out";
    EXPECT_EQ(menu[1].data, 20u);
    EXPECT_EQ(menu[2].text, "( 12) Twelve\t[12]") << "masked to 29 bits";
    for (const CResultMenuEntry& entry : menu)
        EXPECT_EQ(entry.command, kSwitch);

    // Two ways to read a number. The leading value takes a sign and stops at the first character
    // that is no digit, so "12a3" gives 12; the digits value gathers the digits wherever they
    // stand, giving 123, and knows no sign. Both give 0 without a digit to read and stop at the
    // largest INT64 instead of wrapping round.
    struct Number {
        const char* text;
        INT64 leading;
        INT64 digits;
    };
    for (const Number& n : std::vector<Number>{{"12a3", 12, 123},
                                               {"A5", 0, 5},
                                               {"", 0, 0},
                                               {"-4", -4, 4},
                                               {"99999999999999999999", std::numeric_limits<INT64>::max(),
                                                std::numeric_limits<INT64>::max()}}) {
        EXPECT_EQ(CPassingMenuModel::LeadingNumber(n.text), n.leading) << n.text;
        EXPECT_EQ(PassingAssign::NumberValue(n.text), n.digits) << n.text;
    }
    // Each pair is asked both ways round, since a sort needs a strict order: if one comes before
    // the other, the reverse must be false, also for equal numbers, where the id decides.
    EXPECT_TRUE(PassingAssign::CarSort(&seven, &twelve)) << "7 before 12";
    EXPECT_FALSE(PassingAssign::CarSort(&twelve, &seven));
    EXPECT_TRUE(PassingAssign::CarSort(&seven, &zeroSeven)) << "equal values by id";
    EXPECT_FALSE(PassingAssign::CarSort(&zeroSeven, &seven));
}

TEST_F(PassingCommandsTest, ASwitchCopiesEachPointsValueIntoItsOwnField) {
    CModifyCompetitor source;
    source.SetNumber("7");
    source.SetClass("A");
    source.SetCarRegistration("S-7");
    source.SetFirstName("Ann");
    source.SetLastName("Smith");
    source.SetAddData(1, "Team");
    // Base points 10 and correction 2 make a total of 12. They have to be copied one by one: the
    // total in the base field would count the correction twice and give 14.
    source.SetPoints(10);
    source.SetPointsCorrection(2);
    source.SetDriverRegistration("D-7");
    source.SetTransponder(0, 700);
    CModifyCompetitor target;
    // The target's own correction has to give way, or the total would come to 10 + 5 = 15.
    target.SetPointsCorrection(5);
    // What belongs to the target and not to the identity: its driver registration and transponder
    // must survive the copy, or later passings of transponder 1200 would no longer be its own.
    target.SetDriverRegistration("D-12");
    target.SetTransponder(0, 1200);
    CPassingMenuModel::CopyIdentity(source, target);
    EXPECT_EQ(target.GetNumber(), "7");
    EXPECT_EQ(target.GetClass(), "A");
    EXPECT_EQ(target.GetCarRegistration(), "S-7");
    EXPECT_EQ(target.GetCombinedName(), source.GetCombinedName());
    EXPECT_EQ(target.GetAdditionalField(1), "Team");
    EXPECT_DOUBLE_EQ(target.GetBasePoints(), 10);
    EXPECT_DOUBLE_EQ(target.GetPointsCorrection(), 2);
    EXPECT_DOUBLE_EQ(target.GetPoints(), 12) << "the total as the source's, not 12 + 2";
    EXPECT_EQ(target.GetDriverRegistration(), "D-12");
    EXPECT_EQ(target.GetTransponder(0), 1200u);
}

TEST_F(PassingCommandsTest, RowChangesAreSentInOneSynchronisation) {
    LapView();
    // Row 1 is a flag, row 2 a transponder passing, row 3 a manual passing with neither time nor
    // competitor, and row 4 a manual passing with a competitor.
    LoadRows({{.id = 1, .time = kTen, .flags = Flag(1, 0)},
              {.id = 2, .time = kTen, .competitor = kSmith},
              {.id = 3, .time = QRVTIME_NONE, .flags = Under(1, 0, SLapRowWire::kRowManual)},
              {.id = 4,
               .time = kTen + kSecond,
               .flags = Under(1, 0, SLapRowWire::kRowManual),
               .competitor = kJones}});
    // Clears what the set-up sent, so that the counts below are those of the commands alone.
    TakeSent();

    // A manual passing 1 ms after 10:00:00.000, without a competitor.
    EXPECT_EQ(CPassingMenuModel::InsertManual(client, kRunID, *Row(2)), CPassingMenuModel::EInsert::kDone);
    std::vector<SLapRowWire> added = SentRows(LapRowMessage::kLapRowAdd);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].passingTime, kTen + kMs);
    // The kind is a field of three bits in the flags, so it is shifted down and masked before it
    // is compared.
    EXPECT_EQ((added[0].flags >> SLapRowWire::kKindShift) & 7, static_cast<DWORD>(SLapRowWire::kRowManual));
    // None after a row without a time of day.
    EXPECT_EQ(CPassingMenuModel::InsertManual(client, kRunID, *Row(3)), CPassingMenuModel::EInsert::kNoTime);
    // The refusal must also send nothing; the answer alone would not show that.
    EXPECT_TRUE(SentRows(LapRowMessage::kLapRowAdd).empty());

    // Invalidating skips the flag; deleting takes it.
    EXPECT_EQ(CPassingMenuModel::SetInvalid(client, kRunID, {Row(1), Row(2)}, true), 1);
    // The command's result counts the rows it changed, 1 of the 2 given, and the message holds
    // just that one. The commands here send by themselves, without a call of Synchronize().
    std::vector<SLapRowWire> modified = SentRows(LapRowMessage::kLapRowsModify);
    ASSERT_EQ(modified.size(), 1u);
    EXPECT_EQ(modified[0].passingId, 2);
    EXPECT_NE(modified[0].flags & SLapRowWire::kInvalid, 0u);
    EXPECT_EQ(CPassingMenuModel::SetDeleted(client, kRunID, {Row(1), Row(2)}, true), 2);
    modified = SentRows(LapRowMessage::kLapRowsModify);
    ASSERT_EQ(modified.size(), 2u);
    for (const SLapRowWire& row : modified)
        EXPECT_NE(row.flags & SLapRowWire::kDeleted, 0u);

    // Unassigning: a manual passing with a competitor loses its transponder; a transponder
    // passing cannot be unassigned.
    EXPECT_FALSE(CPassingMenuModel::Unassign(client, kRunID, *Row(2)));
    EXPECT_TRUE(CPassingMenuModel::Unassign(client, kRunID, *Row(4)));
    // A single row proves that the refused unassign of row 2 sent nothing.
    modified = SentRows(LapRowMessage::kLapRowsModify);
    ASSERT_EQ(modified.size(), 1u);
    // All bits set stands for no transponder; 0 would not do, as rows can carry 0 as their
    // transponder.
    EXPECT_EQ(modified[0].transponder, 0xFFFFFFFFu);

    // Where an edit goes.
    using R = CPassingMenuModel::ERoute;
    // Both routes take the row, its competitor or null, and whether the row may be assigned. A
    // flag goes to its own dialog in either. They part at a manual passing that has a competitor:
    // RouteEdit opens the assign dialog, RouteModify the competitor's editor.
    EXPECT_EQ(CPassingMenuModel::RouteEdit(*Row(1), nullptr, true), R::kFlagDialog);
    EXPECT_EQ(CPassingMenuModel::RouteEdit(*Row(3), nullptr, true), R::kAssignDialog);
    EXPECT_EQ(CPassingMenuModel::RouteEdit(*Row(3), nullptr, false), R::kNothing);
    EXPECT_EQ(CPassingMenuModel::RouteEdit(*Row(4), Competitor(kJones), true), R::kAssignDialog)
        << "its time and pit mark";
    EXPECT_EQ(CPassingMenuModel::RouteEdit(*Row(2), Competitor(kSmith), true), R::kEditor);
    // The same row as above with another competitor: the route follows the competitor handed in
    // and not the id in the row, so callers have to pass the matching one.
    EXPECT_EQ(CPassingMenuModel::RouteEdit(*Row(2), Competitor(kPlaceholder), true), R::kUnrelated);
    EXPECT_EQ(CPassingMenuModel::RouteModify(*Row(1), nullptr, true), R::kFlagDialog) << "as Enter does";
    EXPECT_EQ(CPassingMenuModel::RouteModify(*Row(3), nullptr, true), R::kAssignDialog);
    EXPECT_EQ(CPassingMenuModel::RouteModify(*Row(4), Competitor(kJones), true), R::kEditor);
}

TEST_F(PassingCommandsTest, APickInTheTreeGivesTheRowATransponder) {
    LapView();
    // Row 1 waits for a competitor; row 2 already has one, which changes what a pick does to it.
    LoadRows({{.id = 1, .time = kTen, .flags = Under(1, 0, SLapRowWire::kRowManual)},
              {.id = 2,
               .time = kTen + kSecond,
               .flags = Under(1, 0, SLapRowWire::kRowPhotocell),
               .competitor = kJones}});
    TakeSent();
    using T = PassingAssign::STarget;
    // Assign reads the run's competitors through this reference to find the transponder of the one
    // picked.
    const CRun& run = *Run();
    EXPECT_TRUE(PassingAssign::NeedsAssignment(*Row(1)));
    EXPECT_FALSE(PassingAssign::NeedsAssignment(*Row(2)));
    EXPECT_EQ(PassingAssign::Assign(client, run, *Row(1), T{}, false, kTen),
              PassingAssign::EAssign::kNothing);
    // Nothing picked and the tree's root both name no competitor, so the row is left as it is.
    EXPECT_EQ(PassingAssign::Assign(client, run, *Row(1), T{T::Kind::kRoot, QRV_NO_ID}, false, kTen),
              PassingAssign::EAssign::kNothing);

    // The placeholder's own transponder; the pit mark and a corrected time go with it.
    ASSERT_EQ(PassingAssign::Assign(client, run, *Row(1), T{T::Kind::kCompetitor, kPlaceholder}, true,
                                    kTen + 5 * kMs),
              PassingAssign::EAssign::kQueued);
    // Assign only queues its changes; they leave with the synchronisation, so SentRows() has to
    // come after it.
    client.Synchronize();
    std::vector<SLapRowWire> modified = SentRows(LapRowMessage::kLapRowsModify);
    ASSERT_EQ(modified.size(), 1u);
    EXPECT_EQ(modified[0].transponder, 3333u);
    EXPECT_NE(modified[0].flags & SLapRowWire::kInPit, 0u);
    EXPECT_EQ(modified[0].passingTime, kTen + 5 * kMs);

    // Smith has no transponder: the lowest free from 10000, sent first.
    EXPECT_EQ(PassingAssign::DummyTransponder(client, run), std::optional<DWORD>(10000));
    // The row still counts as unassigned here, since the change above was sent but has not come
    // back from the result manager. The next picks therefore start from the same state.
    ASSERT_EQ(PassingAssign::Assign(client, run, *Row(1), T{T::Kind::kCompetitor, kSmith}, false, kTen),
              PassingAssign::EAssign::kQueued);
    client.Synchronize();
    // Becomes true at the first message that is not a row change, which is how the loop knows the
    // competitor's message came before the row's.
    bool competitorSent = false;
    for (const clienttest::Sent& sent : TakeSent()) {
        if (sent.code == LapRowMessage::kLapRowsModify) {
            CKXGrowBuffer buffer(256);
            buffer.WriteBytes(sent.body.data(), static_cast<DWORD>(sent.body.size()));
            buffer.Reset();
            DWORD runId = 0;
            buffer >> runId;
            // The count is read just to move past it; the row follows directly.
            SLapRowWire::ReadCount(buffer);
            SLapRowWire wire;
            wire.FromMessage(buffer);
            EXPECT_EQ(wire.transponder, 10000u);
            EXPECT_TRUE(competitorSent) << "the competitor's dummy went first";
        } else {
            // The order matters to a receiver that takes the messages in turn: it has to know that
            // 10000 is Smith's before a passing with 10000 arrives.
            competitorSent = true;
        }
    }
    EXPECT_TRUE(competitorSent);

    // A driver's transponder as it is; a row with a competitor keeps its own.
    ASSERT_EQ(PassingAssign::Assign(client, run, *Row(1), T{T::Kind::kDriver, 0x20000000 | 55}, false, kTen),
              PassingAssign::EAssign::kQueued);
    // Row 2 is Jones's and Smith is picked: the pick must not replace the transponder the row was
    // recorded with.
    ASSERT_EQ(
        PassingAssign::Assign(client, run, *Row(2), T{T::Kind::kCompetitor, kSmith}, false, kTen + kSecond),
        PassingAssign::EAssign::kQueued);
    client.Synchronize();
    modified = SentRows(LapRowMessage::kLapRowsModify);
    // Both changes travel in one synchronisation and keep the order in which they were queued,
    // which the two indexes below rely on.
    ASSERT_EQ(modified.size(), 2u);
    // Bit 29 goes out with the number; here nothing is masked as it is for the menu's text.
    EXPECT_EQ(modified[0].transponder, 0x20000000u | 55);
    EXPECT_EQ(modified[1].transponder, 0u) << "row 2's own, from the record";
}

TEST_F(PassingCommandsTest, TheAssignmentDialogShowsEachWaitingPassingInTurn) {
    CAssignPassingDialog dialog;
    // The dialog needs the client before it can follow a run, and it is connected before rows
    // arrive, so that it sees each new passing as it is added.
    dialog.Initialize(nullptr, &client);
    dialog.Connect(Run());
    LoadRows({});
    // Rows added one at a time reach the dialog as new passings, the way a running timing would
    // deliver them.
    AddRow({.id = 1, .time = kTen, .competitor = kSmith});
    EXPECT_FALSE(dialog.isVisible()) << "a transponder passing needs nobody";
    for (DWORD id = 2; id <= 4; ++id)
        AddRow({.id = id, .time = kTen + id * kSecond, .flags = Under(1, 0, SLapRowWire::kRowManual)});
    // A manual passing that already has a competitor needs no choice. It stays out of the queue
    // until the passing list hands it over further down.
    AddRow({.id = 5,
            .time = kTen + 5 * kSecond,
            .flags = Under(1, 0, SLapRowWire::kRowManual),
            .competitor = kJones});
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.GetQueue().GetCount(), 3) << "a manual passing with a competitor is not taken by itself";
    // The label counts those behind the one shown: 3 in the queue, less the front one, leaves 2.
    EXPECT_EQ(dialog.GetBufferLabel()->text().toStdString(), "In Buffer: 2");
    EXPECT_EQ(dialog.GetShownPicture(), CAssignPassingDialog::kManualPicture);
    EXPECT_TRUE(dialog.GetTimeCtrl()->isEnabled());
    // The oldest waiting passing is shown first, here id 2 at two seconds past ten.
    EXPECT_EQ(dialog.GetTimeCtrl()->GetTime(), kTen + 2 * kSecond);
    EXPECT_NE(dialog.GetResultsView(), nullptr) << "the tree follows the results while shown";

    // Assign with nothing picked keeps the passing; Delete sends it deleted and shows the next.
    dialog.OnAssignButton();
    // The queue must keep its length, or a press without a pick would lose the passing.
    EXPECT_EQ(dialog.GetQueue().GetCount(), 3);
    TakeSent();
    // Deleting sends the change at once and moves the queue on by itself, from id 2 to id 3.
    dialog.OnDeleteButton();
    std::vector<SLapRowWire> modified = SentRows(LapRowMessage::kLapRowsModify);
    ASSERT_EQ(modified.size(), 1u);
    EXPECT_EQ(modified[0].passingId, 2);
    EXPECT_EQ(dialog.GetBufferLabel()->text().toStdString(), "In Buffer: 1");
    EXPECT_EQ(dialog.GetTimeCtrl()->GetTime(), kTen + 3 * kSecond);

    // The passing list's row with a competitor: OK writes only its time and pit mark.
    dialog.AddPassingRow(Row(5));
    dialog.AddPassingRow(Row(5));
    // The ids waiting are now 3, 4 and 5; the second hand-over of 5 changed nothing.
    EXPECT_EQ(dialog.GetQueue().GetCount(), 3) << "queued once";
    // Clears ids 3 and 4 so that id 5 comes to the front. Their messages are then dropped, so the
    // next check sees the change of id 5 alone.
    dialog.OnDeleteButton();
    dialog.OnDeleteButton();
    TakeSent();
    // The button's text depends on the row shown: with a competitor there is nobody to assign, and
    // it confirms the time and pit mark.
    EXPECT_EQ(dialog.GetAssignButton()->text().toStdString(), "&OK");
    dialog.GetInPit()->setChecked(true);
    // Field 2 holds the seconds, so 10:00:05 becomes 10:00:37.
    controlstest::TypeIntoField(*dialog.GetTimeCtrl(), 2, "37");
    dialog.OnAssignButton();
    modified = SentRows(LapRowMessage::kLapRowsModify);
    ASSERT_EQ(modified.size(), 1u);
    EXPECT_EQ(modified[0].passingId, 5);
    EXPECT_EQ(modified[0].passingTime, kTen + 37 * kSecond);
    EXPECT_NE(modified[0].flags & SLapRowWire::kInPit, 0u);
    EXPECT_FALSE(dialog.isVisible()) << "the last one went";
    EXPECT_EQ(dialog.GetResultsView(), nullptr) << "and the results with it";

    // A photocell passing; Escape drops everything waiting.
    AddRow({.id = 6, .time = kTen + 6 * kSecond, .flags = Under(1, 0, SLapRowWire::kRowPhotocell)});
    AddRow({.id = 7, .time = kTen + 7 * kSecond, .flags = Under(1, 0, SLapRowWire::kRowManual)});
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.GetShownPicture(), CAssignPassingDialog::kPhotocellPicture);
    // The time of a photocell passing was measured, so it cannot be edited, unlike that of a
    // manual one.
    EXPECT_FALSE(dialog.GetTimeCtrl()->isEnabled());
    dialog.OnCloseButton();
    EXPECT_FALSE(dialog.isVisible());
    // Closing empties the whole queue, including id 7, which was never shown.
    EXPECT_TRUE(dialog.GetQueue().IsEmpty());
    dialog.Disconnect();
}

TEST_F(PassingCommandsTest, ThePromptsAskAboutShortLapsAndRecords) {
    LapView();
    // Row 1 meets every condition of the minimum-lap prompt. Rows 2 and 3 each miss one, and row 4
    // is valid. Rows 4 and 5 lie on either side of a 40 s record, 1 us apart, and row 6 is fast
    // enough but entered by hand.
    LoadRows({{.id = 1,
               .time = kTen,
               .flags = Under(1) | SLapRowWire::kInvalid,
               .competitor = kSmith,
               .lapTime = 38500 * kMs},
              {.id = 2,
               .time = kTen,
               .flags = Under(1) | SLapRowWire::kInvalid | SLapRowWire::kDeleted,
               .competitor = kSmith,
               .lapTime = 38500 * kMs},
              {.id = 3, .time = kTen, .flags = Under(1) | SLapRowWire::kInvalid, .lapTime = 38500 * kMs},
              {.id = 4, .time = kTen, .competitor = kSmith, .lapTime = 40 * kSecond},
              {.id = 5, .time = kTen, .competitor = kSmith, .lapTime = 40 * kSecond - 1},
              {.id = 6,
               .time = kTen,
               .flags = Under(1, 0, SLapRowWire::kRowManual),
               .competitor = kSmith,
               .lapTime = 30 * kSecond}});
    EXPECT_TRUE(MinimumLapPrompt::Asks(*Row(1)));
    EXPECT_FALSE(MinimumLapPrompt::Asks(*Row(2))) << "deleted";
    EXPECT_FALSE(MinimumLapPrompt::Asks(*Row(3))) << "no competitor";
    EXPECT_FALSE(MinimumLapPrompt::Asks(*Row(4))) << "valid";
    EXPECT_EQ(MinimumLapPrompt::Question(*Row(1)), "Passing of [7] Smith is below the minimum lap time.");
    // The details name the lap and how much it falls short: 40 s less 38.5 s is 1.5 s.
    const std::string details = MinimumLapPrompt::Details(*Row(1), 40 * kSecond);
    EXPECT_NE(details.find("38.500"), std::string::npos) << details;
    EXPECT_NE(details.find("1.500"), std::string::npos) << details;

    // A record of Smith's class (none) at 40 s: equal is none, 1 us faster is one; an invalid
    // lap or another kind of row is none; a class without a record never prompts.
    CBaseTrack track;
    auto record = std::make_unique<CModifyTrackRecord>();
    record->SetID(1);
    // The empty class matches Smith, who has none; a record counts only for laps of its own class.
    record->SetClass("");
    record->SetLapTime(40 * kSecond);
    track.TrackRecordAdd(std::move(record));
    EXPECT_FALSE(RecordPrompt::IsLapRecord(*Row(4), &track));
    EXPECT_TRUE(RecordPrompt::IsLapRecord(*Row(5), &track));
    // At 38.5 s this lap would beat the 40 s record, so it is the invalid mark that rules it out.
    EXPECT_FALSE(RecordPrompt::IsLapRecord(*Row(1), &track)) << "invalid";
    // Watches looks at the row's kind and the run's type, IsLapRecord at the lap itself. Row 6's
    // 30 s would be a record by time, so Watches has to turn it away.
    EXPECT_FALSE(RecordPrompt::Watches(*Row(6), kRunTypeRace)) << "a manual passing";
    EXPECT_TRUE(RecordPrompt::Watches(*Row(5), kRunTypeRace));
    EXPECT_FALSE(RecordPrompt::Watches(*Row(5), 1)) << "qualifying";
    CBaseTrack otherClass;
    auto other = std::make_unique<CModifyTrackRecord>();
    other->SetID(2);
    other->SetClass("B");
    // Row 5's lap of just under 40 s would easily beat 60 s, so the answer below can come only
    // from the class.
    other->SetLapTime(60 * kSecond);
    otherClass.TrackRecordAdd(std::move(other));
    EXPECT_FALSE(RecordPrompt::IsLapRecord(*Row(5), &otherClass));
    EXPECT_EQ(RecordPrompt::Holder(*Row(5)), "by [7] Smith");
}

TEST(PromptQueueTest, RowsQueueOnceInOrderAndLeaveByIdOrAll) {
    CPromptQueue queue;
    // An empty queue answers with the id that stands for none, so the front can be asked for
    // without a check first.
    EXPECT_EQ(queue.Front(), QRV_NO_ID);
    EXPECT_TRUE(queue.Add(3));
    EXPECT_TRUE(queue.Add(1));
    // The refused id keeps its place at the front; adding it again does not move it back.
    EXPECT_FALSE(queue.Add(3));
    EXPECT_TRUE(queue.Add(2));
    // The queue holds 3, 1 and 2, and the front one is not counted as further.
    EXPECT_EQ(queue.GetFurther(), 2);
    EXPECT_TRUE(queue.Remove(1));
    EXPECT_FALSE(queue.Remove(1));
    // Removing by condition may take the front as well; id 2 then moves up.
    queue.RemoveIf([](DWORD id) { return id == 3; });
    EXPECT_EQ(queue.Front(), 2u);
    queue.PopFront();
    EXPECT_TRUE(queue.IsEmpty());
    // An empty queue gives 0 here and not -1, though there is no front to leave out.
    EXPECT_EQ(queue.GetFurther(), 0);
}

}  // namespace passingcommands_test
