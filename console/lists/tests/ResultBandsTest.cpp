// The lap-group bands and separator lines of a race result list, as tables of lap counts.
#include <gtest/gtest.h>

#include "console/lists/ResultBands.h"

namespace result_bands_test {

// Checks what is derived from a column of lap counts: a background colour for each row, and the
// zero-based indexes of the rows with a line on top. Both compare a row with the one directly
// above it, so equal counts further apart do not join. They differ at zero: a change from 0 laps
// flips the band but draws no line.
constexpr COLORREF W = RGB(255, 255, 255);
constexpr COLORREF G = CResultBands::kBandColour;

TEST(ResultBandsTest, BandsAlternateWhereTheLapCountChanges) {
    struct Case {
        const char* name;
        std::vector<int> laps;
        std::vector<COLORREF> bands;
    };
    // Each change flips between two colours: 12, 11, 11, 10, 3 changes at rows 1, 3 and 4, giving
    // W, G, G, W, G.
    const Case cases[] = {
        {"12, 12, 11: the third row starts the grey band", {12, 12, 11}, {W, W, G}},
        {"back to the background on the next change", {12, 11, 11, 10, 3}, {W, G, G, W, G}},
        {"a lap count seen before is still a change", {5, 4, 5}, {W, G, W}},
        {"all on the same lap: one band", {7, 7, 7}, {W, W, W}},
        {"rows without laps share a band too", {2, 0, 0}, {W, G, G}},
        {"no rows", {}, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CResultBands::Build(row.laps, W), row.bands);
    }
    // Another list background is the band the list starts with.
    EXPECT_EQ(CResultBands::Build({1, 2, 3}, RGB(1, 2, 3)),
              (std::vector<COLORREF>{RGB(1, 2, 3), G, RGB(1, 2, 3)}));
    EXPECT_EQ(CResultBands::At({W, G}, 1, W), G);
    EXPECT_EQ(CResultBands::At({W, G}, 2, W), W) << "beyond the table: the background";
    EXPECT_EQ(CResultBands::At({W, G}, -1, W), W);
}

TEST(ResultBandsTest, SeparatorsOnTopOfTheFirstRowOfEachVisibleLapGroup) {
    struct Case {
        const char* name;
        std::vector<int> visible;
        std::vector<int> lines;
    };
    // In 5, 0, 3 row 1 gets a line because 5 laps stand above it; row 2 gets none because the row
    // above has 0.
    const Case cases[] = {
        {"12, 12, 11: a line between the second and third row", {12, 12, 11}, {2}},
        {"never on the top visible row", {11, 10, 10}, {1}},
        {"no line under a row with 0 laps", {5, 0, 3}, {1}},
        {"a row with 0 laps after laps gets its line", {5, 0}, {1}},
        {"one line per change", {9, 8, 7, 7, 6}, {1, 2, 4}},
        {"nothing on screen", {}, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CResultBands::Separators(row.visible), row.lines);
    }
}

}  // namespace result_bands_test
