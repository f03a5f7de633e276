// The merge wizard's general page and quick page decisions without a window: the merge types both
// ways on each page, the method and invert box following the type, Next refusing until the page is
// complete, the quick page's source limit and its tree tick rule.
#include "console/merges/model/MergeWizardChoices.h"

#include <gtest/gtest.h>

namespace mergewizard_test {

constexpr DWORD kFirstRun = 0x40000010;

// One row of the round trip table: the sort type and direction stored in a definition, and the
// list entry and invert box state the page must work out from them.
struct SGeneralCase {
    int sortType;
    int descending;
    int typeIndex;  // shown on load
    bool invertVisible;
};

TEST(MergeGeneralChoicesTest, TheFourTypesAreShownFromAndWrittenBackToTheDefinition) {
    // Only the points sort uses the direction to choose the entry: 1 shows most points and 0 least
    // points, so the invert box is hidden there. The practice and race sorts show the same entry
    // for 0 and 1 and leave the direction to the box.
    const SGeneralCase cases[] = {
        {CMergeInfo::kSortPractice, 0, kMergeTypeBestLap, true},
        {CMergeInfo::kSortPractice, 1, kMergeTypeBestLap, true},
        {CMergeInfo::kSortRace, 0, kMergeTypeLaps, true},
        {CMergeInfo::kSortRace, 1, kMergeTypeLaps, true},
        {CMergeInfo::kSortPoints, 1, kMergeTypeMostPoints, false},
        {CMergeInfo::kSortPoints, 0, kMergeTypeLeastPoints, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sort " << c.sortType << " desc " << c.descending);
        CMergeInfo stored;
        stored.m_sortType = c.sortType;
        stored.m_descending = c.descending;
        // SelectType in the next test picks method 0 or 2, never 1, so finding index 1 after Show
        // means the stored method was read back and not derived from the type.
        stored.m_calculateType = CMergeInfo::kCalculateAverage;
        stored.m_name = "Cup";
        CMergeGeneralChoices page;
        page.Load(stored);
        page.Show(stored);
        EXPECT_EQ(page.TypeIndex(), c.typeIndex);
        EXPECT_EQ(page.InvertVisible(), c.invertVisible);
        EXPECT_EQ(page.Invert(), c.descending != 0) << "the hidden box still carries the flag";
        EXPECT_EQ(page.CalculationIndex(), 1);

        // A second, fresh definition takes the result, so nothing checked below can be left over
        // from the one that was loaded.
        CMergeInfo written;
        ASSERT_TRUE(page.Next(written));
        EXPECT_EQ(written.m_name, "Cup");
        EXPECT_EQ(written.m_sortType, c.sortType);
        EXPECT_EQ(written.m_descending, c.descending);
        EXPECT_EQ(written.m_calculateType, CMergeInfo::kCalculateAverage);
    }
}

TEST(MergeGeneralChoicesTest, TheMethodAndInvertBoxFollowTheTypeAndNextWaitsForBoth) {
    CMergeInfo info;
    info.m_name = "Final";
    info.m_calculateType = CMergeInfo::kCalculateMax;  // read back, never offered by the page
    info.m_descending = 1;
    CMergeGeneralChoices page;
    page.Load(info);
    page.Show(info);
    // The stored maximum has no entry in the page's list, which shows as -1, no selection, and not
    // as some nearby method.
    EXPECT_EQ(page.CalculationIndex(), -1);
    page.SetName("Final 2");
    // The definition that was loaded is passed in again to show that a refusal is not all or
    // nothing: the name is written although Next returns false, while the method keeps its stored
    // value.
    EXPECT_FALSE(page.Next(info)) << "no method: the page is kept";
    EXPECT_EQ(info.m_name, "Final 2") << "but the name is stored";
    EXPECT_EQ(info.m_calculateType, CMergeInfo::kCalculateMax);

    // Choosing a type also chooses a method, which ends the -1 state: most points gives 2, and
    // best lap then replaces it with 0.
    page.SelectType(kMergeTypeMostPoints);
    EXPECT_EQ(page.CalculationIndex(), 2);
    EXPECT_FALSE(page.InvertVisible());
    page.SelectType(kMergeTypeBestLap);
    EXPECT_EQ(page.CalculationIndex(), 0);
    EXPECT_TRUE(page.InvertVisible());
    EXPECT_TRUE(page.Invert()) << "the box comes back with its last state";
    // 7 matches none of the four types, so the call is ignored and the best lap choice made above
    // stays.
    page.SelectType(7);
    EXPECT_EQ(page.TypeIndex(), kMergeTypeBestLap) << "no selection changes nothing";

    page.SetName("");
    EXPECT_FALSE(page.IsNextEnabled());
    // Only the empty text holds Next back; the name is not trimmed before the check.
    page.SetName("  ");
    EXPECT_TRUE(page.IsNextEnabled()) << "blanks are a name";
    CMergeInfo unknownSort;
    unknownSort.m_sortType = 9;
    CMergeGeneralChoices none;
    none.Load(unknownSort);
    none.Show(unknownSort);
    EXPECT_FALSE(none.IsNextEnabled());
    // A sort type the page cannot show must survive the refused Next, so the 9 is not replaced by
    // one of the known types.
    EXPECT_FALSE(none.Next(unknownSort)) << "a method but no type";
    EXPECT_EQ(unknownSort.m_sortType, 9);
}

// The quick page has no method or invert box to ask, so the type alone decides three stored
// fields. Most and least points share the sort and the sum and differ only in the direction, 1
// against 0.
TEST(MergeQuickChoicesTest, EachTypeStoresItsSortCalculationAndDirection) {
    struct SCase {
        int typeIndex;
        int sortType;
        int calculateType;
        int descending;
    };
    const SCase cases[] = {
        {kMergeTypeBestLap, CMergeInfo::kSortPractice, CMergeInfo::kCalculateMin, 0},
        {kMergeTypeLaps, CMergeInfo::kSortRace, CMergeInfo::kCalculateSum, 0},
        {kMergeTypeMostPoints, CMergeInfo::kSortPoints, CMergeInfo::kCalculateSum, 1},
        {kMergeTypeLeastPoints, CMergeInfo::kSortPoints, CMergeInfo::kCalculateSum, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeIndex);
        CMergeInfo info;
        CMergeQuickChoices page;
        page.Load(info);
        EXPECT_EQ(page.TypeIndex(), kMergeTypeBestLap) << "a new definition preselects the lap time type";
        page.SelectType(c.typeIndex);
        page.SetName("Quick");
        // The caller passes in the number of ticked sources. Name and type are already set here,
        // so the count of 0 is the only thing left that can refuse.
        EXPECT_FALSE(page.IsNextEnabled(0)) << "no ticked source";
        EXPECT_TRUE(page.IsNextEnabled(1));
        page.Next(info, {kFirstRun});
        EXPECT_EQ(info.m_name, "Quick");
        EXPECT_EQ(info.m_sortType, c.sortType);
        EXPECT_EQ(info.m_calculateType, c.calculateType);
        EXPECT_EQ(info.m_descending, c.descending);
        ASSERT_EQ(info.MergeItemGetCount(), 1);
        EXPECT_EQ(info.MergeItemGetAt(0)->m_filter, CMergeItem::kFilterNone);
    }
}

TEST(MergeQuickChoicesTest, SixtyTickedSourcesMakeAMergeOfTheFirstFiftyOneInTreeOrder) {
    // The ids fall from kFirstRun + 59 to kFirstRun, so a merge that sorted its sources by id
    // would start with the wrong one and fail the first item check.
    std::vector<DWORD> ticked;
    for (DWORD i = 0; i < 60; ++i)
        ticked.push_back(kFirstRun + 59 - i);      // tree order is not id order
    ticked.insert(ticked.begin() + 3, ticked[1]);  // a source ticked twice counts once
    CMergeInfo info;
    CMergeQuickChoices page;
    page.Load(info);
    page.Next(info, ticked);
    // Repeats must be dropped before the limit is applied. The list begins 59, 58, 57, 58, 56 as
    // offsets, 61 entries in all; without the repeat, item 50 is offset 9, but counting the repeat
    // would make it 10 or leave only 50 items. The count is asserted first because item 50 is read
    // below.
    ASSERT_EQ(info.MergeItemGetCount(), CMergeInfo::kMaxMergeItems);
    EXPECT_EQ(info.MergeItemGetAt(0)->m_id, kFirstRun + 59);
    EXPECT_EQ(info.MergeItemGetAt(50)->m_id, kFirstRun + 59 - 50);
}

TEST(MergeQuickChoicesTest, AClickTicksOrUnticksTheRunsBelowAndAlwaysUnticksTheMerges) {
    using K = EMergeTreeItemKind;
    struct SCase {
        // The state before the click. The runs below take the opposite: false ticks them and true
        // unticks them, whatever each one had before.
        bool clickedWasChecked;
        std::vector<SMergeTreeChild> before;
        std::vector<bool> after;
    };
    // The merges start ticked in both filled rows and end unticked in both, so the direction of
    // the click does not matter to them. The last row shows that an item with no children is
    // accepted.
    const SCase cases[] = {
        {false,
         {{K::Run, false}, {K::Merge, true}, {K::Run, true}, {K::Other, true}},
         {true, false, true, true}},
        {true,
         {{K::Run, true}, {K::Merge, true}, {K::Run, false}, {K::Other, false}},
         {false, false, false, false}},
        {false, {}, {}},
    };
    for (const auto& c : cases) {
        // ApplyQuickTreeClick changes the list in place, so it works on a copy and the table row
        // stays as written.
        auto children = c.before;
        ApplyQuickTreeClick(c.clickedWasChecked, children);
        ASSERT_EQ(children.size(), c.after.size());
        for (size_t i = 0; i < children.size(); ++i)
            EXPECT_EQ(children[i].checked, c.after[i])
                << "child " << i << " was checked " << c.clickedWasChecked;
    }
}

// Only the two points entries have a wording of their own when the flag is true; the laps entry
// gives the same key for both values. The texts are compared, not the pointers.
TEST(MergeWizardChoicesTest, ThePointsEntriesAreWordedPerPage) {
    EXPECT_STREQ(MergeTypeKey(kMergeTypeMostPoints, false), "lgCombo_MostPoints");
    EXPECT_STREQ(MergeTypeKey(kMergeTypeMostPoints, true), "lgCombo_MergeMostPoints");
    EXPECT_STREQ(MergeTypeKey(kMergeTypeLeastPoints, true), "lgCombo_MergeLessPoints");
    EXPECT_STREQ(MergeTypeKey(kMergeTypeLaps, true), MergeTypeKey(kMergeTypeLaps, false));
}

}  // namespace mergewizard_test
