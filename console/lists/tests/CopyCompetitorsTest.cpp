// The copy list's ticks without a window: kept by competitor id, the even and odd rows of what is
// shown in its order, rows not shown left as they are.
#include <gtest/gtest.h>

#include "console/lists/CopyCompetitorList.h"

namespace copy_competitors_test {

TEST(CopySelectionTest, EvenAndOddFollowTheShownOrderAndLeaveOtherIdsAlone) {
    // Five rows sorted by position; competitor 99 is ticked but not shown.
    const std::vector<DWORD> shown = {40, 10, 50, 20, 30};
    struct Case {
        const char* name;
        void (CCopySelection::*select)(const std::vector<DWORD>&);
        std::vector<int> ticks;
    };
    const Case cases[] = {
        {"even: the 2nd and 4th rows", &CCopySelection::SelectEven, {0, 1, 0, 1, 0}},
        {"odd: the 1st, 3rd and 5th rows", &CCopySelection::SelectOdd, {1, 0, 1, 0, 1}},
    };
    CCopySelection selection;
    selection.SetAll({99, 10}, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (selection.*c.select)(shown);
        std::vector<int> ticks;
        for (DWORD id : shown)
            ticks.push_back(selection.Get(id));
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(selection.Get(99), 1);
    }
    EXPECT_EQ(selection.Get(12345), 0) << "an id never ticked";
    selection.SetAll(shown, 0);
    EXPECT_FALSE(selection.IsSelected(30));
}

}  // namespace copy_competitors_test
