// The timing page's decisions on plain values: the result list's context menu and keys, the status
// each command sets, the queue of the transponders-without-a-competitor window, the registration a
// typed number gets and the print request of the panel.
#include <QtCore/Qt>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/Crc16.h"
#include "console/timing/ResultMenuModel.h"
#include "console/timing/TimingCommands.h"
#include "console/timing/UnrelatedRules.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseRun.h"
#include "datamodel/RunFlags.h"

namespace resultmenu_test {

using namespace TimingResultCommand;

// The menu as commands: "-" a separator, "[...]" a sub-menu; after a command "x" ticked, "g"
// greyed, "d" the default.
std::string Render(const std::vector<CResultMenuEntry>& menu) {
    // Recurses into sub-menus, so a whole nested menu becomes one line that a single string
    // comparison can check.
    std::string text;
    for (const CResultMenuEntry& entry : menu) {
        // The space goes before an entry and not after it, so the expected strings need no leading
        // or trailing blank.
        if (!text.empty())
            text += " ";
        if (entry.IsSeparator()) {
            text += "-";
            continue;
        }
        // A sub-menu is rendered by its contents alone. The text and marks of the entry that holds
        // it do not reach the result, so these comparisons would not notice a change in them.
        if (!entry.sub.empty()) {
            text += "[" + Render(entry.sub) + "]";
            continue;
        }
        text += std::to_string(entry.command);
        // The marks come in the fixed order x, g, d, and the expected strings rely on it: a greyed
        // default is 34007gd, not 34007dg.
        if (entry.checked)
            text += "x";
        if (entry.grayed)
            text += "g";
        if (entry.isDefault)
            text += "d";
    }
    return text;
}

// The id serves as the start number too, so id 5 with the name Berg shows in a menu text as "5
// Berg". The status is a raw byte, which lets a test set a provisional place directly.
CModifyCompetitor Competitor(DWORD id, BYTE status, bool hidden = false, const std::string& name = "Ann") {
    CModifyCompetitor competitor;
    competitor.SetID(id);
    competitor.SetStatus(status);
    competitor.SetFlags(hidden ? kCompetitorHidden : 0);
    competitor.SetNumber(std::to_string(id));
    competitor.SetLastName(name);
    return competitor;
}

// Each case compares the complete menu, so an entry that is added, dropped, moved or marked
// differently fails it.
TEST(ResultMenuModelTest, TheMenuFollowsTheRunAndTheSelection) {
    const CModifyCompetitor active = Competitor(1, kCompetitorActive);
    const CModifyCompetitor hidden = Competitor(2, kCompetitorActive, true);
    const CModifyCompetitor dnf = Competitor(3, kCompetitorDnfYes);
    // The status block with nothing ticked. Cases with one active competitor cut its first six
    // characters, "34005 ", and write "34005x " in their place, so the block has to keep starting
    // with that command.
    const std::string states = "34005 34006 [34007gd - 34008 34009] [34010gd - 34011 34012]";
    // The same block with the tick on 34008 inside the first sub-menu; 34005 stays unticked, as
    // the competitor has one status at a time.
    const std::string statesDnf = "34005 34006 [34007gd - 34008x 34009] [34010gd - 34011 34012]";
    struct Case {
        const char* what;
        CResultMenuModel::SState state;
        std::string expected;
    };
    // Fields not set here keep the defaults of SState. The competitor is held by pointer and has
    // to outlive the state.
    auto state = [](int selected, const CBaseCompetitor* first, BYTE runType = kRunTypeRace) {
        CResultMenuModel::SState s;
        s.hasRun = true;
        s.runType = runType;
        s.selected = selected;
        s.first = first;
        return s;
    };
    // Left as constructed, so the case relies on hasRun starting out false.
    CResultMenuModel::SState noRun;
    CResultMenuModel::SState hiddenShown = state(0, nullptr);
    hiddenShown.showingHidden = true;
    // Practice, like qualifying, gets a plain 34015 where a race gets a sub-menu; anyStart adds
    // 34017 just before 34016.
    CResultMenuModel::SState withStarts = state(1, &active, kRunTypePractice);
    withStarts.anyStart = true;
    const Case cases[] = {
        {"no run: no menu", noRun, ""},
        {"no selection: the columns alone", state(0, nullptr), "34016"},
        {"no selection, hidden results shown: nothing", hiddenShown, ""},
        {"a competitor the run lost: no menu", state(1, nullptr), ""},
        {"one active competitor in a race", state(1, &active),
         "34001 - 34003d 34004 - 34013 - 34005x " + states.substr(6) +
             " - 34014 - [34015 - 34032 34033] - 34016"},
        {"two rows, the first hidden: show, no ticks, greyed corrections", state(2, &hidden),
         "34000 - 34003d 34004 - 34013 - " + states + " - 34014 - [34015g - 34032g 34033g] - 34016"},
        {"did not finish, moved to the bottom", state(1, &dnf, kRunTypeQualifying),
         "34001 - 34003d 34004 - 34013 - " + statesDnf + " - 34014 - 34015 - 34016"},
        {"individual starts offer clearing them", withStarts,
         "34001 - 34003d 34004 - 34013 - 34005x " + states.substr(6) + " - 34014 - 34015 - 34017 - 34016"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Render(CResultMenuModel::Menu(c.state)), c.expected) << c.what;
}

// A single ampersand in a menu text marks the next letter as its shortcut and is not shown itself,
// so a name needs it doubled to be displayed whole.
TEST(ResultMenuModelTest, ModifyAndRemoveNameOneCompetitorWithItsAmpersandsDoubled) {
    const CModifyCompetitor team = Competitor(1, kCompetitorActive, false, "Smith & Sons");
    CResultMenuModel::SState state;
    state.hasRun = true;
    state.selected = 1;
    state.first = &team;
    const std::vector<CResultMenuEntry> menu = CResultMenuModel::Menu(state);
    const CResultMenuEntry* modify = ResultListRules::FindEntry(menu, kEdit);
    // Ends the test on a missing entry, before the next line reads through the null pointer.
    ASSERT_NE(modify, nullptr);
    EXPECT_NE(modify->text.find("Smith && Sons"), std::string::npos) << modify->text;
    EXPECT_NE(ResultListRules::FindEntry(menu, kRemove)->text.find("Smith && Sons"), std::string::npos);
    // The first competitor stays set, so the name disappears because of the count alone.
    state.selected = 3;
    EXPECT_EQ(ResultListRules::FindEntry(CResultMenuModel::Menu(state), kEdit)->text.find("Smith"),
              std::string::npos)
        << "several rows: no name";
}

// Status and place differ by five: kProvisionalFirst sets status 6 for place 1, so place 2 is
// kProvisionalFirst + 1 with status 7, and place 4 is kProvisionalFirst + 3 with status 9.
TEST(ResultMenuModelTest, SingleCarQualifyingNamesTheProvisionalPlacesAndThePastChampion) {
    const CModifyCompetitor selected = Competitor(5, 7, false, "Berg");  // provisional place 2
    const CModifyCompetitor other = Competitor(9, 9, false, "Holm");     // provisional place 4
    CResultMenuModel::SState state;
    state.hasRun = true;
    state.runType = kRunTypeQualifying;
    state.singleCar = true;
    state.selected = 1;
    state.first = &selected;
    // Answers who holds a status, with null for a free place. It captures the two competitors by
    // reference, so they must live as long as the state is used.
    state.holder = [&](BYTE status) -> const CBaseCompetitor* {
        return status == 7 ? &selected : status == 9 ? &other : nullptr;
    };
    const std::vector<CResultMenuEntry> menu = CResultMenuModel::Menu(state);
    const CResultMenuEntry* second = ResultListRules::FindEntry(menu, kProvisionalFirst + 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text, "Provisional 2: 5 Berg");
    // The place is held by the selected competitor itself, so it is ticked and not greyed.
    EXPECT_TRUE(second->checked);
    EXPECT_TRUE(ResultListRules::FindEntry(menu, kProvisionalFirst + 3)->grayed) << "held by another";
    EXPECT_FALSE(ResultListRules::FindEntry(menu, kProvisionalFirst + 4)->grayed) << "free";
    EXPECT_EQ(ResultListRules::FindEntry(menu, kPastChampion)->text, "Past Champion 11");
    // The sub-menu is recognised by its size: ten places, a separator and the past champion make
    // twelve entries. A change in that count leaves the text empty and fails the comparison.
    std::string places;
    for (const CResultMenuEntry& entry : menu)
        if (entry.sub.size() == 12)
            places = Render(entry.sub);
    EXPECT_EQ(places, "34020 34021x 34022 34023g 34024 34025 34026 34027 34028 34029 - 34030");
    // Place 5 was free for a single row above; with two rows the same entry is greyed.
    state.selected = 2;
    EXPECT_TRUE(ResultListRules::FindEntry(CResultMenuModel::Menu(state), kProvisionalFirst + 4)->grayed)
        << "several rows take no place";
}

TEST(ResultMenuModelTest, CommandsSetTheirStatusAndKeysTheirCommand) {
    // A result of -1 means the command sets no status, which keeps it apart from 0 for active.
    // 34024 is kProvisionalFirst + 4, hence 6 + 4 = 10.
    const std::map<DWORD, int> statuses = {{kActive, 0},           {kDNFNo, 1}, {kDQNo, 2},
                                           {kDNFYes, 3},           {kDNS, 4},   {kDQYes, 5},
                                           {kProvisionalFirst, 6}, {34024, 10}, {kPastChampion, 16},
                                           {kDNFTitle, -1},        {kEdit, -1}, {kAddLap, -1}};
    for (const auto& [command, status] : statuses)
        EXPECT_EQ(CResultMenuModel::StatusOfCommand(command), status) << command;
    const unsigned none = Qt::NoModifier;
    const unsigned control = Qt::ControlModifier;
    const unsigned shift = Qt::ShiftModifier;
    struct Key {
        int key;
        unsigned modifiers;
        DWORD command;
    };
    // A result of 0 means the key has no command. Select all needs Control and edit is refused
    // with it, while Delete and Insert work with the modifiers tried here too.
    const Key keys[] = {{Qt::Key_A, control, kKeySelectAll}, {Qt::Key_A, none, 0},
                        {Qt::Key_Delete, none, kKeyRemove},  {Qt::Key_Delete, control, kKeyRemove},
                        {Qt::Key_Insert, none, kKeyAdd},     {Qt::Key_Insert, shift, kKeyAdd},
                        {Qt::Key_Return, none, kKeyEdit},    {Qt::Key_Enter, none, kKeyEdit},
                        {Qt::Key_Return, control, 0},        {Qt::Key_Down, none, 0}};
    for (const Key& key : keys)
        EXPECT_EQ(CResultMenuModel::KeyCommand(key.key, key.modifiers), key.command) << key.key;
}

// Check tells whether the id was put in the queue. Its second argument marks a real competitor;
// the third is true for a passing seen by itself and false when the operator asks.
TEST(UnrelatedQueueTest, PlaceholdersQueueOnceSkipAndComeBackOnRequest) {
    CUnrelatedQueue queue;
    EXPECT_TRUE(queue.Check(10, false, true));
    // Refused, yet remembered as handled: the later automatic check of 11 without a registration
    // is refused as well.
    EXPECT_FALSE(queue.Check(11, true, true)) << "a real competitor";
    EXPECT_TRUE(queue.Check(12, false, true));
    EXPECT_TRUE(queue.Check(13, false, true));
    EXPECT_FALSE(queue.Check(12, false, true)) << "looked at once";
    EXPECT_EQ(queue.Front(), 10u);
    // Counts those waiting behind the front: 10 is shown, 12 and 13 follow.
    EXPECT_EQ(queue.GetFurther(), 2);
    EXPECT_TRUE(queue.MaySkip());
    queue.PopFront();  // skipped
    EXPECT_FALSE(queue.Check(10, false, true)) << "a skipped one is not queued again by itself";
    EXPECT_FALSE(queue.Check(11, false, true)) << "handled while it had a registration";
    // A request overrides the memory of handled ids, but not the rule that an id stands in the
    // queue once.
    EXPECT_TRUE(queue.Check(11, false, false)) << "the operator asks for it";
    EXPECT_TRUE(queue.Check(10, false, false));
    EXPECT_FALSE(queue.Check(10, false, false)) << "never twice in the queue";
    // Removing 10 left 12 and 13; requested ids go to the back in the order asked, so 10 returns
    // behind 11.
    EXPECT_EQ(std::vector<DWORD>(queue.GetQueue().begin(), queue.GetQueue().end()),
              (std::vector<DWORD>{12, 13, 11, 10}));
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.MaySkip());
    EXPECT_FALSE(queue.Check(12, false, true)) << "closing keeps what was handled";
    // Clear empties the queue alone; Forget drops the memory of handled ids, so 12 can be queued
    // again.
    queue.Forget();
    EXPECT_TRUE(queue.Check(12, false, true)) << "cleared lap rows forget it";
}

TEST(UnrelatedQueueTest, ATypedNumbersKeyIsItsCrcAndTheCrcTimesTheTicks) {
    const CCrc16 crc;
    // Both halves of the key are hexadecimal without leading zeros, at most four digits each, so
    // the buffer of 16 has room for them and the terminator.
    const WORD sum = crc.CalculateString("7");
    char expected[16];
    std::snprintf(expected, sizeof expected, "%x%x", static_cast<unsigned>(sum),
                  static_cast<unsigned>((0x1234u * sum) & 0xFFFF));
    // 0x51234 differs from 0x1234 only above bit 15, and those bits cannot affect the low 16 bits
    // of the product.
    EXPECT_EQ(UnrelatedAssign::NumberKey(crc, "7", 0x51234), expected) << "the low 16 bits of the ticks";
    // The first half is the same for both keys; the ticks alone make the second half differ.
    EXPECT_NE(UnrelatedAssign::NumberKey(crc, "7", 1), UnrelatedAssign::NumberKey(crc, "7", 2));
}

TEST(TimingCommandsTest, PrintAsksForTheRunAndItsSelectedCompetitors) {
    CParameters none = TimingCommands::PrintParameters(0x40000005, {});
    EXPECT_EQ(none.GetValue("UniqueID"), 0x40000005);
    EXPECT_TRUE(none.FindParameter("FilterCompetitors", "")) << "always given, empty without a selection";
    // The ids are joined in the order given, without sorting.
    EXPECT_EQ(TimingCommands::PrintParameters(7, {3, 12, 5}).GetString("FilterCompetitors"), "3,12,5");
}

}  // namespace resultmenu_test
