/*
 * Checks how a list's column order and widths survive storage in a profile and how new orders and
 * widths are worked out. The fixture tests write through CListLayout or straight into the profile,
 * then load again and see which of the two values was accepted. The rule tests need no storage:
 * they pass plain vectors and numbers to the static functions and compare the results.
 */
#include "controls/ListLayout.h"

#include <gtest/gtest.h>

#include "controls/Profile.h"
#include "platform/tests/TempFolder.h"

namespace list_layout_test {

class ListLayoutTest : public ::testing::Test {
protected:
    ListLayoutTest() : m_profile((m_folder.Path() / "Config" / "Tarvex.ini").string()) {}

    // Must stay declared before m_profile: members are initialised in this order, and the
    // profile's path is built from this folder.
    TempFolder m_folder;
    CProfile m_profile;
};

TEST_F(ListLayoutTest, SavedLayoutComesBackAsLittleEndianInts) {
    ASSERT_TRUE(CListLayout::Save(m_profile, "Results", {2, 0, 1}, {40, 10, 300}));
    EXPECT_EQ(m_profile.GetProfileBinary("ListCtrl", "ResultsColumnOrder"),
              (std::vector<BYTE>{2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    // 300 is 0x12C, so its bytes are 0x2C and 1 (44 + 1 × 256), low byte first.
    EXPECT_EQ(m_profile.GetProfileBinary("ListCtrl", "ResultsColumnWidth"),
              (std::vector<BYTE>{40, 0, 0, 0, 10, 0, 0, 0, 0x2C, 1, 0, 0}));

    // The last two arguments are the column count and the smallest width accepted; the saved width
    // of 10 sits exactly on that limit and passes.
    const CListLayout::CSetup setup = CListLayout::Load(m_profile, "Results", 3, 10);
    EXPECT_EQ(setup.order, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(setup.widths, (std::vector<int>{40, 10, 300}));
    // Another list's name finds nothing.
    EXPECT_FALSE(CListLayout::Load(m_profile, "Passings", 3, 10).order);
}

TEST_F(ListLayoutTest, UnsoundSavedValuesAreIgnoredEachOnItsOwn) {
    struct Row {
        const char* name;
        std::vector<BYTE> order;
        std::vector<BYTE> widths;
        bool orderUsed;
        bool widthsUsed;
    };
    const auto ints = CListLayout::EncodeInts;
    const Row rows[] = {
        {"order of 4 for 5 columns, widths of 5", ints({0, 1, 2, 3}), ints({10, 20, 30, 40, 50}), false,
         true},
        {"order not a permutation", ints({0, 1, 1, 3, 4}), ints({10, 20, 30, 40, 50}), false, true},
        {"order out of range", ints({0, 1, 2, 3, 5}), ints({10, 20, 30, 40, 50}), false, true},
        {"negative column", ints({0, 1, 2, 3, -1}), ints({10, 20, 30, 40, 50}), false, true},
        {"torn length", {0, 0, 0, 0, 1}, ints({10, 20, 30, 40, 50}), false, true},
        {"width below the minimum", ints({4, 3, 2, 1, 0}), ints({10, 20, 9, 40, 50}), true, false},
        {"negative width", ints({4, 3, 2, 1, 0}), ints({10, 20, -30, 40, 50}), true, false},
        {"empty values", {}, {}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row overwrites the same two keys, so a failed write has to end the test, or the
        // row would be judged by the previous row's values.
        ASSERT_TRUE(m_profile.WriteProfileBinary("ListCtrl", "ListColumnOrder", row.order));
        ASSERT_TRUE(m_profile.WriteProfileBinary("ListCtrl", "ListColumnWidth", row.widths));
        const CListLayout::CSetup setup = CListLayout::Load(m_profile, "List", 5, 10);
        EXPECT_EQ(setup.order.has_value(), row.orderUsed);
        EXPECT_EQ(setup.widths.has_value(), row.widthsUsed);
    }
}

TEST(ListLayoutRules, MoreColumnsThanALayoutHoldsAreNeverRestored) {
    std::vector<int> order(257);
    for (int i = 0; i < 257; ++i)
        order[static_cast<std::size_t>(i)] = i;
    // 0 to 256 is a proper permutation, so only its size can refuse it; without the last entry, 0
    // to 255 is one too and is accepted.
    EXPECT_FALSE(CListLayout::IsOrderUsable(order, 257));
    order.pop_back();
    EXPECT_TRUE(CListLayout::IsOrderUsable(order, 256));
}

TEST(ListLayoutRules, DraggedColumnLandsInTheGap) {
    const std::vector<int> order{0, 1, 2, 3, 4};
    // The third of five released over the right half of the first caption.
    const int gap = CListLayout::GetDropGap(0, true, 2);
    // Gap n lies before position n, so the right half of position 0 gives gap 1.
    EXPECT_EQ(gap, 1);
    EXPECT_EQ(CListLayout::MoveToGap(order, 2, gap), (std::vector<int>{0, 2, 1, 3, 4}));
    // Over its own caption or the left half of the next one it would not move.
    EXPECT_EQ(CListLayout::GetDropGap(2, false, 2), -1);
    // The right half of its own caption would be gap 3, directly behind the column, which changes
    // nothing.
    EXPECT_EQ(CListLayout::GetDropGap(2, true, 2), -1);
    EXPECT_EQ(CListLayout::GetDropGap(3, false, 2), -1);
    // Position -1 is no caption at all, so there is no gap either.
    EXPECT_EQ(CListLayout::GetDropGap(-1, false, 2), -1);
    // Rightwards it lands before the gap: to the end, and between the fourth and fifth.
    EXPECT_EQ(CListLayout::MoveToGap(order, 0, 5), (std::vector<int>{1, 2, 3, 4, 0}));
    // Gaps are counted before the column is taken out: removing position 1 shifts the later ones
    // down, so gap 4 becomes index 3.
    EXPECT_EQ(CListLayout::MoveToGap(order, 1, 4), (std::vector<int>{0, 2, 3, 1, 4}));
    // Five columns have gaps 0 to 5; a gap beyond them returns the order unchanged.
    EXPECT_EQ(CListLayout::MoveToGap(order, 1, 6), order);
}

// The free room goes to the cut columns, the most cut first; no column narrows, room left stays.
TEST(ListLayoutRules, CutColumnsTakeTheFreeRoomMostCutFirst) {
    const struct {
        const char* name;
        std::vector<int> widths, needed;
        int room;
        std::vector<int> widened;
    } rows[] = {
        {"nothing cut", {100, 80}, {90, 80}, 200, {100, 80}},
        {"room for all", {100, 80, 60}, {150, 80, 90}, 200, {150, 80, 90}},
        {"the most cut first", {100, 80, 60}, {150, 80, 160}, 120, {120, 80, 160}},
        {"no room", {100, 80}, {150, 120}, 0, {100, 80}},
        {"fewer needs than widths", {100, 80}, {150}, 100, {150, 80}},
    };
    // In "the most cut first" the columns lack 50, 0 and 100: the third takes 100 of the 120, and
    // the first gets the remaining 20. A column without a need keeps its width.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CListLayout::WidenIntoRoom(row.widths, row.needed, row.room), row.widened);
    }
}

}  // namespace list_layout_test
