// The administrator page's decisions without a window: which task items a selection enables, the
// heading and information texts, the starting-grid menu and what its choice starts, the group
// order of a new merge, the merge flags, and the correction dialog's and overview's values and
// texts.
#include <gtest/gtest.h>

#include "console/admin/PenaltyModel.h"
#include "console/admin/ResultSelection.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/RunFlags.h"
#include "platform/tests/CommaLocale.h"

namespace adminrules_test {

using namespace ResultSelection;

// The kind of a selection is read from its id: `Heading` and `IsEnabled` are given no other sign
// of whether they deal with a run or a merge. Ids made up for new cases must therefore keep the
// 0x4… pattern for runs and the 0x2… pattern for merges.
constexpr DWORD kRun = 0x40000001;
constexpr DWORD kRun2 = 0x40000002;
constexpr DWORD kRun3 = 0x40000003;
constexpr DWORD kMerge = 0x20000001;
constexpr DWORD kMerge2 = 0x20000002;
// Times are counted in microseconds, so 65250000 further down is 65.25 s and prints as 1:05.250.
constexpr INT64 kSecond = 1000000;

TEST(ResultSelectionTest, TaskItemsFollowTheSelection) {
    struct Case {
        // After the selection come two flags. Turning on the first adds `kStartingGrid` to a
        // selected merge (last two cases); turning on the second adds `kNewMergeEasy` even with
        // nothing selected (first two cases).
        SelectionState state;
        // The complete set for the state: a command left out here is expected to be disabled.
        std::vector<DWORD> enabled;
    };
    const std::vector<DWORD> always = {kNewMerge, kUpload};
    const std::vector<Case> cases = {
        {{kNoSelection, false, false}, {kNewMerge, kUpload}},
        {{kNoSelection, false, true}, {kNewMerge, kUpload, kNewMergeEasy}},
        {{kRun, false, true},
         {kNewMerge, kUpload, kNewMergeEasy, kPoints, kAnnouncements, kCopyCompetitors, kExport,
          kExportPoints, kPrint, kStartingGrid, kPenalties}},
        {{kMerge, false, false},
         {kNewMerge, kUpload, kPoints, kAnnouncements, kCopyCompetitors, kExport, kExportPoints, kPrint,
          kModifyMerge, kCalculateMerge, kClearMerge}},
        {{kMerge, true, false},
         {kNewMerge, kUpload, kPoints, kAnnouncements, kCopyCompetitors, kExport, kExportPoints, kPrint,
          kModifyMerge, kCalculateMerge, kClearMerge, kStartingGrid}},
    };
    // Walks the real item list rather than the expected one, so an item enabled by mistake fails
    // just like one wrongly disabled.
    for (const Case& c : cases)
        for (const TaskItem& item : TaskItems()) {
            const bool expected =
                std::find(c.enabled.begin(), c.enabled.end(), item.command) != c.enabled.end();
            EXPECT_EQ(IsEnabled(item.command, c.state), expected)
                << item.key << " selection " << std::hex << c.state.selection;
        }
    // The loop above cannot notice an item that vanished from `TaskItems()`; the count does. The
    // cases name 14 different commands between them, so each item is seen enabled at least once.
    EXPECT_EQ(TaskItems().size(), 14u);
}

TEST(ResultSelectionTest, HeadingAndInformationTexts) {
    EXPECT_EQ(Heading(kNoSelection, "", ""), "Select a Run or Merge");
    EXPECT_EQ(Heading(kRun, "Juniors", "Heat 1"), "Results of Juniors - Heat 1");
    // Empty names keep the fixed parts, which leaves two spaces before the dash.
    EXPECT_EQ(Heading(kMerge, "", ""), "Merged Results of  - ");
    // No length limit: a long name is kept whole.
    const std::string longName(400, 'x');
    // The fixed part is 15 characters, so 415 are expected; a fixed-size buffer or an ellipsis
    // would change the length.
    EXPECT_EQ(Heading(kRun, "G", longName).size(), std::string("Results of G - ").size() + 400);

    // With a best time the third text is dropped: "Class A" does not appear. The time is written
    // without an hours field, unlike the correction texts, which begin with "0:00:".
    EXPECT_EQ(RunInformation(65250000, "7 Smith", "Class A"), "\r\n Best: 1:05.250 by 7 Smith");
    // Without a best time the competitor has nothing to stand beside, so the third text takes the
    // line instead.
    EXPECT_EQ(RunInformation(QRVTIME_NONE, "7 Smith", "Heat (2 laps)"), "\r\n Heat (2 laps)");
    // With neither text nor time the leading line break goes too, leaving a truly empty string.
    EXPECT_EQ(RunInformation(QRVTIME_NONE, "", ""), "");

    // Two runs without short names and a merge count R1, R2, M3; a short name takes no number.
    EXPECT_EQ(MergeSources({{true, false, "Heat 1", "", "Juniors"},
                            {true, false, "Heat 2", "", "Juniors"},
                            {false, false, "gone", "", ""},
                            {true, true, "Overall", "", "Seniors"},
                            {true, false, "Final", "F", "Juniors"}}),
              "\r\n R1.\tHeat 1 - Juniors\r\n R2.\tHeat 2 - Juniors\r\n M3.\tOverall - Seniors\r\n F\t - "
              "Juniors\r\n");
}

TEST(ResultSelectionTest, StartingGridMenuOffersTheOtherSideOfTheGroup) {
    // One list serves both directions. Each entry is there to be taken or left out for its own
    // reason, so the expected names below depend on the flags as well as on the order.
    const std::vector<GridSibling> siblings = {
        {kRun, true, false, "Heat 1", 3},       // the selection itself
        {kRun2, true, true, "Heat 2", 4},       // finished
        {kRun3, true, false, "Final", 3},       // not finished
        {kMerge, true, true, "Overall", -1},    // calculated
        {kMerge2, true, false, "Draft", -1},    // not calculated
        {0x40000009, false, true, "gone", -1},  // not found
    };
    struct Case {
        DWORD selection;
        // Finished flag, name, and whether a created grid already has competitors.
        GridSelection chosen;
        std::vector<std::string> offered;
        bool direct;
    };
    const std::vector<Case> cases = {
        // Unfinished: finished runs and calculated merges are sources.
        {kRun, {false, "Heat 1", false}, {"Heat 2", "Overall"}, false},
        // Finished: unfinished runs are destinations, merges never.
        {kRun2, {true, "Heat 2", false}, {"Heat 1", "Final"}, false},
        // A created grid with competitors goes straight to the wizard.
        {kRun, {false, "Heat 1", true}, {"Heat 2", "Overall"}, true},
    };
    for (const Case& c : cases) {
        const GridMenu menu = BuildGridMenu(c.selection, c.chosen, siblings);
        std::vector<std::string> offered;
        // Sibling commands start at `kGridFirstSibling` and stay below `kGridHeading`. The range
        // check drops the heading and the wizard entry, leaving only the runs and merges on offer.
        for (const GridMenuItem& item : menu.items)
            if (item.command >= kGridFirstSibling && item.command < kGridHeading)
                offered.push_back(item.text);
        EXPECT_EQ(offered, c.offered) << c.chosen.name;
        // A direct menu is still filled: the third case expects the same two names as the first,
        // and only this flag differs.
        EXPECT_EQ(menu.direct, c.direct);
        EXPECT_EQ(menu.items.front().command, kGridHeading);
        // The heading can be picked only for a finished selection, yet picking it starts nothing,
        // as checked below.
        EXPECT_EQ(menu.items.front().enabled, c.chosen.finished);
        EXPECT_EQ(menu.items.back().command, kGridWizard);
    }
    // Nobody to offer: straight to the wizard without a menu.
    const GridMenu lonely = BuildGridMenu(kRun, {false, "Heat 1", false}, {{kRun3, true, false, "Final", 3}});
    // The only sibling is an unfinished run, which cannot be a source for an unfinished selection,
    // so nothing is left to offer.
    EXPECT_TRUE(lonely.direct);
    // Command 0 matches no menu entry. On a direct menu it leads to the wizard, while on an
    // ordinary menu it means nothing was chosen and must do nothing.
    EXPECT_EQ(ChooseGrid(kRun, false, lonely, 0).kind, GridAction::kWizard);

    // Choices: source and destination by the selection's finished state; the heading does nothing.
    const GridMenu unfinished = BuildGridMenu(kRun, {false, "Heat 1", false}, siblings);
    // The offset counts offered entries, not siblings. The menu offers Heat 2 and Overall, so +1
    // is Overall, `kMerge`; the sibling at index 1 would be `kRun2`.
    GridAction action = ChooseGrid(kRun, false, unfinished, kGridFirstSibling + 1);
    EXPECT_EQ(action.kind, GridAction::kEasy);
    EXPECT_EQ(action.source, kMerge);
    EXPECT_EQ(action.destination, kRun);
    const GridMenu finished = BuildGridMenu(kRun2, {true, "Heat 2", false}, siblings);
    // The same offset now means Final, because the finished Heat 2 is offered Heat 1 and Final.
    // The selection becomes the source and the chosen run the destination, the reverse of the case
    // above.
    action = ChooseGrid(kRun2, true, finished, kGridFirstSibling + 1);
    EXPECT_EQ(action.source, kRun2);
    EXPECT_EQ(action.destination, kRun3);
    EXPECT_EQ(ChooseGrid(kRun2, true, finished, kGridHeading).kind, GridAction::kNothing);
    EXPECT_EQ(ChooseGrid(kRun2, true, finished, 0).kind, GridAction::kNothing);
    EXPECT_EQ(ChooseGrid(kRun2, true, finished, kGridWizard).kind, GridAction::kWizard);
}

TEST(ResultSelectionTest, GroupsSortByteWiseThenByIdAndMergeFlags) {
    // The two "A" groups come in with id 9 before id 2, so keeping the input order for equal names
    // would fail. "\xC3\x84" is a two-byte UTF-8 letter.
    std::vector<Group> groups = {{5, "b"}, {4, "B"}, {3, "Ba"}, {9, "A"}, {2, "A"}, {1, "\xC3\x84"}};
    SortGroups(groups);
    std::vector<DWORD> ids;
    for (const Group& g : groups)
        ids.push_back(g.id);
    // Capitals come before small letters and a prefix before the longer name: A, A, B, Ba, b. The
    // byte 0xC3 sorts last only if bytes compare as unsigned; as signed chars it would be negative
    // and come first.
    EXPECT_EQ(ids, (std::vector<DWORD>{2, 9, 4, 3, 5, 1}));

    EXPECT_FALSE(AskBeforeCalculate(0));
    EXPECT_FALSE(AskBeforeCalculate(kMergeFlagCalculate | kMergeFlagEditorClears))
        << "requested, not yet done";
    // This flag without the calculate request means there is a finished result to lose, hence the
    // question.
    EXPECT_TRUE(AskBeforeCalculate(kMergeFlagEditorClears));
    // 0xFF minus 0xF9 is 0x06: exactly two bits are cleared and the other six must survive.
    EXPECT_EQ(ClearedFlags(0xFF), 0xF9);
    EXPECT_EQ(ClearedFlags(kMergeFlagCalculate), 0);
}

// ---- corrections ----

TEST(PenaltyModelTest, DialogShowsUncorrectedAndCorrectedAndStoresTheDifference) {
    using namespace PenaltyModel;
    // The row holds values with the stored corrections already applied, so `Show` has to take them
    // off again to get the uncorrected side.
    RowValues row;
    row.totalTime = 600 * kSecond;
    row.laps = 12;
    row.bestLap = 50 * kSecond;
    row.position = 3;
    row.points = 22.5;
    row.rowCount = 8;
    row.runFlags = kRunFlagHasData;
    Corrections stored;
    stored.totalTime = 5 * kSecond;
    stored.laps = -1;
    // The "no time" marker is a value like any other to plain arithmetic; subtracting it would
    // ruin the uncorrected best lap.
    stored.bestLap = QRVTIME_NONE;
    stored.points = 2.5;
    stored.position = 2;
    stored.comment = "jump start";
    const Shown shown = Show(row, stored);
    // 600 s in the row less the stored 5 s. Laps work the same way with the sign turned: 12 - (-1)
    // = 13.
    EXPECT_EQ(shown.totalUncorrected, 595 * kSecond);
    EXPECT_EQ(shown.totalCorrected, 600 * kSecond);
    EXPECT_EQ(shown.lapsUncorrected, 13);
    EXPECT_EQ(shown.bestUncorrected, 50 * kSecond) << "no time counts as no correction";
    EXPECT_EQ(shown.pointsUncorrected, 20.0);
    EXPECT_TRUE(shown.positionAllowed);
    // The stored position 2 is not zero, which is what ticks the box.
    EXPECT_TRUE(shown.positionChecked);
    // The limit is the number of rows in the results, since no place lies beyond the last
    // competitor.
    EXPECT_EQ(shown.positionMaximum, 8);
    EXPECT_EQ(TimeCorrectionText(shown.totalCorrected - shown.totalUncorrected), "(+0:00:05.000)");

    // Confirming without edits stores the same corrections again.
    Edited edited{shown.totalUncorrected,
                  shown.totalCorrected,
                  shown.lapsUncorrected,
                  shown.lapsCorrected,
                  shown.bestUncorrected,
                  shown.bestCorrected,
                  shown.pointsUncorrected,
                  shown.pointsCorrected,
                  true,
                  true,
                  2,
                  "jump start"};
    // `Commit` stores corrected minus uncorrected for times, laps and points: 600 s - 595 s gives
    // 5 s, and 12 - 13 gives -1. The stored position is passed separately for the case where the
    // dialog may not change it.
    Corrections again = Commit(edited, stored.position);
    EXPECT_EQ(again.totalTime, 5 * kSecond);
    EXPECT_EQ(again.laps, -1);
    // The one value that does not come back literally: "no time" went in and 0 is stored. Both
    // mean no correction.
    EXPECT_EQ(again.bestLap, 0);
    EXPECT_EQ(again.points, 2.5);
    EXPECT_EQ(again.position, 2);
    // Equal laps store no laps correction; unchecking the position clears it.
    edited.lapsCorrected = edited.lapsUncorrected;
    // Unticking clears the position only because `positionAllowed` is still true here; the loop
    // below shows the other case.
    edited.positionChecked = false;
    again = Commit(edited, stored.position);
    EXPECT_EQ(again.laps, 0);
    EXPECT_EQ(again.position, 0);
    EXPECT_EQ(LapsCorrectionText(0), "No Correction");

    // The run being timed (or one without results) offers no position and keeps the stored one.
    for (WORD flags : {WORD(kRunFlagHasData | kRunFlagRunning), WORD(0)}) {
        row.runFlags = flags;
        const Shown active = Show(row, stored);
        EXPECT_FALSE(active.positionAllowed);
        EXPECT_FALSE(active.positionChecked);
        // The box is still unticked from the step above, which would give 0 if the position were
        // allowed. Getting 2 proves that `positionAllowed` is looked at first, so correcting
        // something else during a race does not lose the stored position.
        edited.positionAllowed = false;
        EXPECT_EQ(Commit(edited, stored.position).position, 2);
    }
    // Missing values read as none.
    const Shown empty = Show(RowValues{}, Corrections{});
    // Default rows and corrections must give zeros, not the "no time" marker, or the dialog would
    // work out differences from it.
    EXPECT_EQ(empty.totalCorrected, 0);
    EXPECT_EQ(empty.lapsCorrected, 0);
    EXPECT_EQ(empty.position, 0);
    EXPECT_EQ(empty.pointsCorrected, 0.0);
}

TEST(PenaltyModelTest, CorrectionTextsAndOverviewForms) {
    using namespace PenaltyModel;
    // The first value is below what counts as a correction, so tiny remainders of floating-point
    // subtraction do not appear as a penalty. Whole numbers lose their decimals.
    const std::vector<std::pair<double, std::string>> points = {
        {0.00005, "No Correction"}, {1.5, "(+1.5)"}, {2.0, "(+2)"}, {-0.5, "(-0.5)"}, {-3.0, "(-3)"}};
    for (const auto& [d, text] : points)
        EXPECT_EQ(PointsCorrectionText(d), text) << d;
    // The sign is put in front of the formatted magnitude, so -2500000 reads as minus 2.5 s.
    EXPECT_EQ(TimeCorrectionText(-2500000), "(-0:00:02.500)");
    EXPECT_EQ(LapsCorrectionText(-2), "(-2)");
    EXPECT_EQ(PointsText(20.0), "20");
    const struct {
        const char* name;
        const char* number;
        const char* competitor;
        const char* line;
    } heads[] = {
        {"number and name", "2", "Anna Berg", "For 2 - Anna Berg"},
        {"no name", "2", "", "For 2"},
        {"blank name", "2", "  ", "For 2"},
        {"no number", "", "Anna Berg", "For Anna Berg"},
    };
    for (const auto& row : heads) {
        SCOPED_TRACE(row.name);
        // The dash stands only between two non-empty parts, and a name made of spaces counts as
        // empty.
        EXPECT_EQ(HeadLine("For", row.number, row.competitor), row.line);
    }
    EXPECT_EQ(PointsText(20.25), "20.25");
    EXPECT_EQ(PointsText(-0.5), "-0.5");
    // Whole, beyond the six digits of "%g" (which wrote "1.23457e+06" and "12.3457").
    EXPECT_EQ(PointsText(1234567.5), "1234567.5");
    EXPECT_EQ(PointsText(12.34567), "12.34567");
    EXPECT_EQ(PointsCorrectionText(-1234567.5), "(-1234567.5)");
    EXPECT_EQ(PointsForm(12.34567), "+12.34567");
    // Unreadable text gives 0, so the result alone cannot tell a typed zero from a mistake.
    EXPECT_EQ(ReadInteger("x"), 0);
    EXPECT_EQ(ReadNumber("1.5"), 1.5);

    // The overview forms carry the sign but no parentheses; those belong to the dialog's texts.
    EXPECT_EQ(TimeForm(-2500000), "-0:00:02.500");
    EXPECT_EQ(TimeForm(5 * kSecond), "+0:00:05.000");
    EXPECT_EQ(IntegerForm(1), "+1");
    EXPECT_EQ(IntegerForm(-2), "-2");
    // A position gets a plus as well, although it is a place and not a difference.
    EXPECT_EQ(PositionForm(3), "+3");
    EXPECT_EQ(PointsForm(0.0), "No Correction");
    EXPECT_EQ(PointsForm(-1.5), "-1.5");
    EXPECT_EQ(PointsForm(2.0), "+2");
    EXPECT_EQ(PointsForm(-2.0), "-2");

    Corrections c;
    c.comment = "only a comment";
    // `HasPenalty` ignores the comment. That is what lets a deleted correction leave the overview
    // while its comment stays stored.
    EXPECT_FALSE(HasPenalty(c));
    c.totalTime = QRVTIME_NONE;
    EXPECT_FALSE(HasPenalty(c)) << "no time is no correction";
    for (auto set : std::vector<void (*)(Corrections&)>{
             [](Corrections& x) { x.totalTime = 1; }, [](Corrections& x) { x.bestLap = -1; },
             [](Corrections& x) { x.laps = 1; }, [](Corrections& x) { x.points = 0.5; },
             [](Corrections& x) { x.position = 1; }}) {
        // A fresh object for each setter, so that one field's value cannot hide that another is
        // not looked at. The negative best lap checks that a reduction counts too.
        Corrections one;
        set(one);
        EXPECT_TRUE(HasPenalty(one));
    }
}

// Under a German user's settings the points boxes show a point, as every other window shows
// points, and read the point and the operator's comma alike: a typed "1.5" or "1,5" is one and a
// half, and what the dialog shows reads back unchanged.
TEST(PenaltyModelTest, PointsKeepTheirPointUnderACommaLocale) {
    using namespace PenaltyModel;
    CommaLocale comma;
    ASSERT_COMMA_LOCALE(comma);
    CommaDesktop desktop;
    struct Case {
        double value;
        const char* text;
        const char* correction;
        const char* form;
    };
    const Case cases[] = {
        {1.5, "1.5", "(+1.5)", "+1.5"},
        {-0.25, "-0.25", "(-0.25)", "-0.25"},
        {100.333, "100.333", "(+100.333)", "+100.333"},
        {20, "20", "(+20)", "+20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PointsText(c.value), c.text);
        EXPECT_EQ(PointsCorrectionText(c.value), c.correction);
        EXPECT_EQ(PointsForm(c.value), c.form);
        // Compared exactly: writing a value and reading it back must not move it at all, or
        // opening the dialog and pressing OK would alter a stored correction.
        EXPECT_EQ(ReadNumber(c.text), c.value);
    }
    EXPECT_EQ(ReadNumber("1,5"), 1.5) << "the operator's own decimal sign";
    // Trailing text and a mixture of point and comma are refused as a whole instead of being read
    // up to the first odd character, which would turn "1.000,5" into 1.
    for (const char* refused : {"1,5 P", "1.000,5", "x"}) {
        EXPECT_FALSE(IsNumber(refused)) << refused;
    }
    EXPECT_TRUE(IsNumber(" ")) << "a blank box is 0 points";

    // Confirmed without an edit, the texts the dialog showed store the stored correction again.
    RowValues row;
    row.points = 22.5;
    Corrections stored;
    stored.points = 2.25;
    const Shown shown = Show(row, stored);
    Edited edited;
    // Goes through the texts as the dialog's boxes do: 22.5 - 2.25 is shown as "20.25" beside
    // "22.5", and their difference is 2.25 again. A comma misread on either side would store a
    // wrong correction.
    edited.pointsUncorrected = ReadNumber(PointsText(shown.pointsUncorrected));
    edited.pointsCorrected = ReadNumber(PointsText(shown.pointsCorrected));
    EXPECT_EQ(Commit(edited, 0).points, 2.25);
}

TEST(PenaltyModelTest, NumbersOrderByTheirDigitsAndTheQueueKeepsEachOnce) {
    using namespace PenaltyModel;
    // As plain text "10" would come before "2"; ordering by the digits puts it last.
    std::vector<Car> cars = {{1, "10", ""}, {2, "A3", ""}, {3, "2", ""}, {4, "", ""}, {5, "3", ""}};
    SortCars(cars);
    std::vector<std::string> order;
    for (const Car& car : cars)
        order.push_back(car.number);
    // "A3" and "3" both count as 3, and the one listed first with the lower id stays ahead. The
    // empty number counts as 0 and leads.
    EXPECT_EQ(order, (std::vector<std::string>{"", "2", "A3", "3", "10"}));
    // Longer digit strings stop at nine nines, which still fits a 32-bit integer, so they cannot
    // overflow into a small or negative key. Nine digits are still taken exactly.
    EXPECT_EQ(NumberKey("12345678901234"), 999999999) << "saturated";
    EXPECT_EQ(NumberKey("123456789"), 123456789);
    EXPECT_EQ(NumberKey("no digits"), 0);

    CPenaltyQueue queue;
    for (DWORD id : {7u, 3u, 7u, 9u})
        queue.Add(id);
    // The second 7 is ignored and the first keeps its place, so a competitor queued twice is not
    // shown twice and the order of adding is kept.
    EXPECT_EQ(queue.GetIDs(), (std::vector<DWORD>{7, 3, 9}));
    EXPECT_EQ(queue.Head(), 7u);
    // Takes off the head only; the next in line becomes the one to show.
    queue.Pop();
    EXPECT_EQ(queue.Head(), 3u);
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
}

}  // namespace adminrules_test
