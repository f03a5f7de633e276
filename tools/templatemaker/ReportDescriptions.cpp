/*
 * Builds the fixed list of reports the program ships, as plain data that callers read through
 * Reports(). Column sets with file scope are copied into table bodies, the bodies into reports,
 * and the reports into one vector made on the first call and kept from then on. Tables() wraps the
 * ordinary stacked-table reports, Merge() yields an upright and a landscape report for each kind
 * of merge, and lap charts and grids are written out directly without tables. Because the list
 * copies the column sets, Reports() must first be called after this file's globals are built, for
 * example from main onwards.
 */
#include "tools/templatemaker/ReportDescriptions.h"

namespace templatemaker {

namespace {

// One-letter aliases keep each column entry short enough to read as a table row; the unnamed
// namespace keeps them from clashing with other sources.
constexpr EAlign L = EAlign::kLeft;
constexpr EAlign R = EAlign::kRight;
constexpr EAlign C = EAlign::kCentre;

// Column sets shared by several reports.
const std::vector<SColumn> kRaceReduced = {
    {"lgHeader_Pos", 5, R},    {"lgHeader_No", 6, R},      {"lgHeader_Name", 24, L},
    {"lgHeader_Class", 11, L}, {"lgHeader_Laps", 6, R},    {"lgHeader_TotalTm", 11, R},
    {"lgHeader_Gap", 9, R},    {"lgHeader_BestTm", 10, R},
};
// Weights count only against the others in the same set. Here they add up to 104, so the name gets
// 22/104, about 21 per cent of the width; in the reduced set it gets 24/82, about 29 per cent.
// Adding a column therefore narrows every other one.
const std::vector<SColumn> kRace = {
    {"lgHeader_Pos", 5, R},    {"lgHeader_No", 6, R},           {"lgHeader_Name", 22, L},
    {"lgHeader_Class", 10, L}, {"lgHeader_Laps", 5, R},         {"lgHeader_TotalTm", 11, R},
    {"lgHeader_Diff", 9, R},   {"lgHeader_Gap", 9, R},          {"lgHeader_BestTm", 10, R},
    {"lgHeader_In_Lap", 7, R}, {"lgHeader_NoPitsStops", 10, R},
};
// Used by the landscape race report alone. It adds the position in class, best speed and last time
// to the upright set, bringing the weights to 115.
const std::vector<SColumn> kRaceWide = {
    {"lgHeader_Pos", 4, R},     {"lgHeader_PosInClass", 9, R},   {"lgHeader_No", 4, R},
    {"lgHeader_Name", 18, L},   {"lgHeader_Class", 9, L},        {"lgHeader_Laps", 5, R},
    {"lgHeader_TotalTm", 9, R}, {"lgHeader_Diff", 8, R},         {"lgHeader_Gap", 8, R},
    {"lgHeader_BestTm", 8, R},  {"lgHeader_In_Lap", 6, R},       {"lgHeader_BestSpd", 8, R},
    {"lgHeader_LastTm", 8, R},  {"lgHeader_NoPitsStops", 11, R},
};
// The best time stands where the race sets have laps and total time, and the laps move to the end.
const std::vector<SColumn> kQualifyReduced = {
    {"lgHeader_Pos", 5, R},     {"lgHeader_No", 6, R},   {"lgHeader_Name", 24, L}, {"lgHeader_Class", 11, L},
    {"lgHeader_BestTm", 10, R}, {"lgHeader_Diff", 9, R}, {"lgHeader_Gap", 9, R},   {"lgHeader_Laps", 6, R},
};
const std::vector<SColumn> kQualify = {
    {"lgHeader_Pos", 5, R},    {"lgHeader_No", 6, R},      {"lgHeader_Name", 22, L},
    {"lgHeader_Class", 10, L}, {"lgHeader_BestTm", 10, R}, {"lgHeader_In_Lap", 7, R},
    {"lgHeader_Diff", 9, R},   {"lgHeader_Gap", 9, R},     {"lgHeader_2nd_Best", 10, R},
    {"lgHeader_Laps", 5, R},   {"lgHeader_BestSpd", 8, R},
};
const std::vector<SColumn> kQualifyWide = {
    {"lgHeader_Pos", 4, R},    {"lgHeader_PosInClass", 9, R}, {"lgHeader_No", 4, R},
    {"lgHeader_Name", 18, L},  {"lgHeader_Class", 9, L},      {"lgHeader_BestTm", 8, R},
    {"lgHeader_In_Lap", 7, R}, {"lgHeader_BestSpd", 8, R},    {"lgHeader_Diff", 8, R},
    {"lgHeader_Gap", 8, R},    {"lgHeader_2nd_Best", 9, R},   {"lgHeader_2nd_Lap", 7, R},
    {"lgHeader_Laps", 5, R},   {"lgHeader_TotalTm", 10, R},
};
// Printed in two blocks side by side, so these weights divide the width of one block, not of the
// page.
const std::vector<SColumn> kLaps = {
    {"lgHeader_Lap", 6, R},  {"lgHeader_Laptime", 10, R},   {"lgHeader_Diff", 10, R},
    {"lgHeader_Gap", 10, R}, {"lgHeader_TimeOfDay", 12, R},
};
// Without the gap and time of day the weights fall from 48 to 26, which is what leaves room for
// three blocks instead of two: 3 x 26 = 78 against 2 x 48 = 96.
const std::vector<SColumn> kLapsReduced = {
    {"lgHeader_Lap", 6, R},
    {"lgHeader_Laptime", 10, R},
    {"lgHeader_Diff", 10, R},
};
// Goes with the view "lgView_LapsOfCompEx", not the one the other lap sets use. It is the full lap
// set plus a narrow column after the lap number.
const std::vector<SColumn> kLapsOfDrivers = {
    {"lgHeader_Lap", 6, R},   {"lgHeader_Space", 2, L}, {"lgHeader_Laptime", 10, R},
    {"lgHeader_Diff", 10, R}, {"lgHeader_Gap", 10, R},  {"lgHeader_TimeOfDay", 12, R},
};
const std::vector<SColumn> kDriverResults = {
    {"lgHeader_Pos", 5, R},       {"lgHeader_No", 6, R},      {"lgHeader_Name", 26, L},
    {"lgHeader_Class", 11, L},    {"lgHeader_BestTm", 10, R}, {"lgHeader_In_Lap", 7, R},
    {"lgHeader_2nd_Best", 10, R}, {"lgHeader_Laps", 6, R},
};
const std::vector<SColumn> kResultsOfLap = {
    {"lgHeader_Pos", 5, R},     {"lgHeader_No", 6, R},   {"lgHeader_Name", 26, L},
    {"lgHeader_Class", 11, L},  {"lgHeader_Laps", 6, R}, {"lgHeader_TotalTm", 11, R},
    {"lgHeader_LastTm", 10, R},
};
const std::vector<SColumn> kMergeInfo = {
    {"lgHeader_ShortName", 8, L},
    {"lgHeader_Name", 40, L},
};
// A merge also shows what each source gave, as the merge's own list does: a race merge each
// source's laps and time ("5 [38.669]"), a practice merge each source's best time, a points merge
// each source's points; headed as the merge names its sources. On paper the columns of sources a
// merge lacks take no room.
const std::vector<SColumn> kMergeRace = {
    {"lgHeader_Pos", 4, R},       {"lgHeader_No", 5, R},        {"lgHeader_Name", 17, L},
    {"lgHeader_Class", 8, L},     {"lgHeader_Laps", 5, R},      {"lgHeader_TotalTm", 10, R},
    {"lgHeader_Diff", 8, R},      {"lgHeader_Gap", 8, R},       {"lgHeader_InSession", 10, C},
    {"lgHeader_RunName1", 11, R}, {"lgHeader_RunName2", 11, R}, {"lgHeader_RunName3", 11, R},
    {"lgHeader_RunName4", 11, R}, {"lgHeader_RunName5", 11, R},
};
// The source columns use the "RunNameBest" keys, while the race and points merges use "RunName". A
// key selects the view's column as well as the heading, so the two families can't be swapped.
const std::vector<SColumn> kMergeQualify = {
    {"lgHeader_Pos", 4, R},
    {"lgHeader_No", 5, R},
    {"lgHeader_Name", 18, L},
    {"lgHeader_Class", 9, L},
    {"lgHeader_OverallBestTime", 11, R},
    {"lgHeader_Diff", 8, R},
    {"lgHeader_Gap", 8, R},
    {"lgHeader_InSession", 9, C},
    {"lgHeader_RunNameBest1", 9, R},
    {"lgHeader_RunNameBest2", 9, R},
    {"lgHeader_RunNameBest3", 9, R},
    {"lgHeader_RunNameBest4", 9, R},
    {"lgHeader_RunNameBest5", 9, R},
};
// Source columns need only weight 6 here, as they hold points alone; the race merge gives them 11
// for laps and a time together.
const std::vector<SColumn> kMergePoints = {
    {"lgHeader_Pos", 4, R},      {"lgHeader_No", 5, R},          {"lgHeader_Name", 18, L},
    {"lgHeader_Class", 9, L},    {"lgHeader_TotalPoints", 8, R}, {"lgHeader_Diff", 7, R},
    {"lgHeader_Gap", 7, R},      {"lgHeader_Laps", 5, R},        {"lgHeader_TotalTm", 10, R},
    {"lgHeader_RunName1", 6, R}, {"lgHeader_RunName2", 6, R},    {"lgHeader_RunName3", 6, R},
    {"lgHeader_RunName4", 6, R}, {"lgHeader_RunName5", 6, R},
};
const std::vector<SColumn> kSchedule = {
    {"lgHeader_DateTime", 16, L}, {"lgHeader_Group", 14, L},        {"lgHeader_Name", 16, L},
    {"lgHeader_Type", 9, L},      {"lgHeader_Start_Method", 12, L}, {"lgHeader_RaceDistance", 9, R},
    {"lgHeader_RaceTime", 9, R},
};
// Shared by the event's and the database's competitor reports, so a change here shows in both.
const std::vector<SColumn> kEntries = {
    {"lgHeader_No", 6, R},       {"lgHeader_Name", 26, L},          {"lgHeader_Class", 12, L},
    {"lgHeader_Comment", 16, L}, {"lgHeader_Car_RegNumber", 10, L}, {"lgHeader_Car_Transponders", 12, R},
};
// The grid comment is the competitor's ninth field, where the grid creator and the grid editor
// keep it; the competitor's own comment is another text.
const std::vector<SColumn> kGridList = {
    {"lgHeader_Start_Pos", 7, C},
    {"lgHeader_No", 6, R},
    {"lgHeader_Name", 28, L},
    {"lgHeader_Class", 12, L},
    {"lgHeader_CarAdditional8", 18, L, "lgHeader_Comment"},
};
// Where the competitor view of a run carries "lgHeader_Start_Pos": after number, first, last and
// full name, class, points and comment.
constexpr int kCompetitorViewStartPosition = 7;

// Fills in the body kind, so that a report with tables can't be listed under another kind. The
// tables are taken by value and moved into the report.
SReport Tables(const std::string& file, const std::string& title, bool landscape,
               std::vector<STableBody> tables) {
    return SReport{file, title, landscape, EBody::kTables, std::move(tables)};
}

// What a landscape merge report adds to its name column's weight.
constexpr int kLandscapeNameWeight = 7;

// How many merged runs and merges each block of the legend above a merge's results lists on a page.
constexpr int kMergeLegendRows = 4;

// A merge report: the merged runs above the merged results, the runs in two blocks side by side
// (a fifth source would stand alone on a second sheet below one block).
std::vector<SReport> Merge(const std::string& name, const std::string& title,
                           const std::vector<SColumn>& columns) {
    // The fields are filled by position: share 12, two blocks, -1 to keep the view's order, then
    // the row count. The -1 is written out only to reach the last field. The row count overrides
    // the 12 per cent; four rows in two blocks give eight entries.
    std::vector<STableBody> body = {{"lgView_MergeInfo", kMergeInfo, 12, 2, -1, kMergeLegendRows},
                                    {"lgView_MergeResults", columns, 88}};
    // The landscape sheet's further width goes to the name first, so that a long one prints whole.
    std::vector<STableBody> wide = body;
    // back() must be the results table, so it has to stay last in the body. The legend also has an
    // "lgHeader_Name" column, which keeps its 40. In a race merge the name goes from 17 of 130 to
    // 24 of 137, from about 13 to 18 per cent. Only the copy changes, so the upright report keeps
    // its weights.
    for (SColumn& column : wide.back().columns)
        if (column.key == "lgHeader_Name")
            column.weight += kLandscapeNameWeight;
    // "MergeRace" gives "MergeRace.PMT" upright and "LMergeRace.PMT" landscape.
    return {Tables(name + ".PMT", title, false, body), Tables("L" + name + ".PMT", title, true, wide)};
}

}  // namespace

// Every call returns the same vector, which is never changed after it is built, so callers may
// keep references into it.
const std::vector<SReport>& Reports() {
    // A local static is initialised once, on the first call, even if several threads arrive
    // together; the lambda allows the list to be assembled in steps and still be const.
    static const std::vector<SReport> reports = [] {
        // Fields left out take the struct's defaults: {"lgView_Results", kRace} means the full
        // height, one block and the view's own order. Where tables are stacked the shares add up
        // to 100, as 72 and 28 do in the full race report. The starting grid list spells out 100
        // and 1 only to reach the sort column behind them.
        std::vector<SReport> all = {
            Tables("Race.pmt", "lgCombo_Race_Results", false, {{"lgView_Results", kRace}}),
            Tables("RaceReduced.pmt", "lgCombo_Race_Results", false, {{"lgView_Results", kRaceReduced}}),
            Tables("RaceFull.pmt", "lgButton_Official_Race_Report_With_Announcements", false,
                   {{"lgView_Results", kRace, 72},
                    {"lgView_Announcements", {{"lgHeader_Time", 14, L}, {"lgHeader_Text", 60, L}}, 28}}),
            Tables("RaceLandscape.pmt", "lgCombo_Race_Results", true, {{"lgView_Results", kRaceWide}}),
            Tables("QualifyFull.pmt", "lgCombo_Qualify_Results", false, {{"lgView_Results", kQualify}}),
            Tables("QualifyReduced.pmt", "lgCombo_Qualify_Results", false,
                   {{"lgView_Results", kQualifyReduced}}),
            Tables("QualifyLandscape.pmt", "lgCombo_Qualify_Results", true,
                   {{"lgView_Results", kQualifyWide}}),
            Tables("Laptimes.pmt", "lgButton_Laps_of_Competitors", false,
                   {{"lgView_LapsOfComp", kLaps, 100, 2}}),
            Tables("LaptimesReduced.pmt", "lgButton_Laps_of_Competitors", false,
                   {{"lgView_LapsOfComp", kLapsReduced, 100, 3}}),
            Tables("LaptimesEx.pmt", "lgButton_Laps_of_Competitors", false,
                   {{"lgView_LapsOfCompEx", kLapsOfDrivers, 100, 2}}),
            Tables("QualifyReducedEx.pmt", "lgButton_Driver_Result", false,
                   {{"lgView_DriverResults", kDriverResults}}),
            SReport{"Lapchart.pmt", "lgButton_Lapchart", false, EBody::kLapchart, {}},
            SReport{"LapChartLandscape.pmt", "lgButton_Lapchart", true, EBody::kLapchart, {}},
            Tables("ResultsOfLap.pmt", "lgCombo_Race_Results", false,
                   {{"lgView_ResultsOfLap", kResultsOfLap}}),
            Tables("EventSchedule.pmt", "lgButton_Event_Schedule", true,
                   {{"lgView_EventSchedule", kSchedule}}),
            Tables("CompetitorsInEvent.pmt", "lgLabel_Competitors", false,
                   {{"lgView_Competitors", kEntries}}),
            Tables("CompetitorsInDatabase.pmt", "lgTitle_Competitor_Database", false,
                   {{"lgView_Competitors", kEntries}}),
            SReport{"StartingGrid.PMT", "lgButton_Starting_Grid", false, EBody::kGrid, {}},
            SReport{"StartingGridReduced.PMT", "lgButton_Starting_Grid", false, EBody::kGridNumbers, {}},
            Tables("StartingGridList.PMT", "lgButton_Starting_Grid", false,
                   {{"lgView_Competitors", kGridList, 100, 1, kCompetitorViewStartPosition}}),
        };
        // Each merge gives two reports, so six follow the twenty listed above, each upright one
        // directly before its landscape twin.
        for (auto merge : {Merge("MergeRace", "lgLabel_Merged_Results", kMergeRace),
                           Merge("MergeQualify", "lgLabel_Merged_Results", kMergeQualify),
                           Merge("MergePoints", "lgLabel_Merged_Results", kMergePoints)})
            all.insert(all.end(), merge.begin(), merge.end());
        return all;
    }();
    return reports;
}

}  // namespace templatemaker
