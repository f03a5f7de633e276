/*
 * Turns what the operator set in the print dialog into a print request, working on plain values
 * without any window. The fixed table of choices gives a template name, which the dialog hands
 * back in its state, and Build adds the parameters, copies and printer to it. The title functions
 * work from that finished template name, so they come after Build. No function keeps anything
 * between calls, and a state that cannot be printed gives an empty result, not an exception of its
 * own.
 */
#include "console/print/output/PrintRequestBuilder.h"

#include <algorithm>
#include <cctype>

#include "common/ProgramContext.h"
#include "console/print/layout/Paper.h"

namespace PrintRequestBuilder {

namespace {

constexpr int kRaceRunType = 2;
// Both ids must stay rows of Choices(): the dialog checks the button it keeps under the id
// DefaultChoice returns, without testing that there is one.
constexpr int kSortedOnLapsReduced = 12125;
constexpr int kSortedOnBestLaptimeReduced = 12123;
constexpr int kMaxCopies = 99;

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

// The table is built on the first call and never changes, so the pointers FindChoice hands out
// stay valid while the program runs. Its order is also the order of the buttons within each
// section of the dialog.
const std::vector<SChoice>& Choices() {
    static const std::vector<SChoice> choices = {
        {12124, "lgButton_Sorted_on_Laps", "Race.pmt", true, true, false},
        {12125, "lgButton_Sorted_on_Laps_Reduced", "RaceReduced.pmt", true, true, false},
        {12119, "lgButton_Official_Race_Report_With_Announcements", "RaceFull.pmt", true, true, false},
        {12120, "lgButton_Sorted_on_Laps_Landscape", "RaceLandscape.pmt", true, true, false},
        {12122, "lgButton_Sorted_on_Best_Laptime", "QualifyFull.pmt", true, true, false},
        {12123, "lgButton_Sorted_on_Best_Laptime_Reduced", "QualifyReduced.pmt", true, true, false},
        {12121, "lgButton_Sorted_on_Best_Laptime_Landscape", "QualifyLandscape.pmt", true, true, false},
        {12362, "lgButton_Customized_1", "Customized1.pmt", true, true, true},
        {12117, "lgButton_Laps_of_Competitors", "Laptimes.pmt", false, false, false},
        {12118, "lgButton_Laps_of_Competitors_Reduced", "LaptimesReduced.pmt", false, false, false},
        {12115, "lgButton_Lapchart", "Lapchart.pmt", false, true, false},
        {12116, "lgButton_LapchartLandscape", "LapChartLandscape.pmt", false, true, false},
        {12126, "lgButton_Laps_of_Competitors_Driver", "LaptimesEx.pmt", false, false, false},
        {12127, "lgButton_Driver_Result", "QualifyReducedEx.pmt", false, false, false},
        {12363, "lgButton_Customized_2", "Customized2.pmt", true, true, true},
    };
    return choices;
}

// Null for an id that has no row; callers that pass a computed id must test for it.
const SChoice* FindChoice(int id) {
    const auto& choices = Choices();
    auto it = std::find_if(choices.begin(), choices.end(), [id](const SChoice& c) { return c.id == id; });
    return it != choices.end() ? &*it : nullptr;
}

int DefaultChoice(int runType) {
    return runType == kRaceRunType ? kSortedOnLapsReduced : kSortedOnBestLaptimeReduced;
}

SAllOrSelection AllOrSelection(const SChoice& choice, const CParameters& parameters) {
    SAllOrSelection state;
    // The defaults of the struct are the forced state: All checked, Selection disabled.
    if (choice.allForced)
        return state;
    const bool filtered = !parameters.GetString("FilterCompetitors").empty();
    state.allChecked = !filtered;
    state.selectionEnabled = filtered;
    return state;
}

// Stopping as soon as the value passes the limit also keeps a long row of digits from overflowing.
// "12x" gives 12, "x12" gives 0, and "100" goes 1, 10, 100 and returns -1.
int ParseCopies(const std::string& text) {
    long long value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        value = value * 10 + (c - '0');
        if (value > kMaxCopies)
            return -1;
    }
    return static_cast<int>(value);
}

std::string TemplateFolder(std::int16_t paperCode) {
    return paperCode == CPaper::kLetter || paperCode == CPaper::kLegal ? "Documents\\Letter"
                                                                       : "Documents\\A4";
}

int CustomizedOf(const std::string& fileName) {
    std::string lower = fileName;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for letters outside ASCII.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The name need only contain the word, in any case, so "CUSTOMIZED1.PMT" gives 1. A name
    // holding both words counts as 1.
    if (Contains(lower, "customized1"))
        return 1;
    if (Contains(lower, "customized2"))
        return 2;
    return 0;
}

std::optional<SRequest> Build(const SDialogState& state) {
    if (state.templateName.empty())
        return std::nullopt;
    const int copies = ParseCopies(state.copiesText);
    if (copies < 0)
        return std::nullopt;
    std::string templateName = state.templateName;
    CParameters parameters = state.parameters;
    // A choice such as "Laptimes.pmt" disables the box, so neither a sort parameter nor the driver
    // columns are added for it. The landscape prefix hangs on the same condition.
    if (state.sortByClassEnabled) {
        if (!state.choicesShown && state.sortByClassChecked)
            parameters.Add("SortByClass", std::string("1"));
        if (state.choicesShown) {
            int sortType = state.sortByClassChecked ? 2 : 0;
            // With the box checked, "RaceReduced.pmt" gets 2 and "QualifyReduced.pmt" gets 3. The
            // search is case-sensitive.
            if (Contains(templateName, "Qualify"))
                sortType = state.sortByClassChecked ? 3 : 1;
            parameters.Add("SortType", std::to_string(sortType));
            if (state.driverIdEnabled)
                parameters.Add("DriverIDColumns", 1);
        }
        if (state.landscapeChecked)
            templateName = "L" + templateName;
    }
    if (!state.selectionChecked)
        parameters.Remove("FilterCompetitors");
    SRequest request;
    request.job.templateName = templateName;
    request.job.parameters = parameters;
    request.job.printerName = state.printerName;
    request.job.printerSettings = state.printerSettings;
    request.job.copies = copies;
    request.job.blackHeader = state.blackHeader;
    request.job.useCurrentColumns = state.useCurrentColumnsChecked ? 1 : 0;
    // This looks at the name after the landscape prefix, and "LMergeRace.pmt" still holds "Merge".
    // A checked current columns box sends the list whatever the template is.
    request.withCallerList =
        state.useCurrentColumnsChecked || (!state.sortByClassChecked && !Contains(templateName, "Merge"));
    return request;
}

std::string ReportTitleKey(const std::string& templateName) {
    // The titles the shipped templates carry (tools/templatemaker writes them); a landscape merge
    // is its upright one with an "L" before it.
    struct STitle {
        const char* stem;
        const char* key;
    };
    static constexpr STitle kTitles[] = {
        {"Race", "lgCombo_Race_Results"},
        {"RaceReduced", "lgCombo_Race_Results"},
        {"RaceLandscape", "lgCombo_Race_Results"},
        {"ResultsOfLap", "lgCombo_Race_Results"},
        {"RaceFull", "lgButton_Official_Race_Report_With_Announcements"},
        {"QualifyFull", "lgCombo_Qualify_Results"},
        {"QualifyReduced", "lgCombo_Qualify_Results"},
        {"QualifyLandscape", "lgCombo_Qualify_Results"},
        {"Laptimes", "lgButton_Laps_of_Competitors"},
        {"LaptimesReduced", "lgButton_Laps_of_Competitors"},
        {"LaptimesEx", "lgButton_Laps_of_Competitors"},
        {"QualifyReducedEx", "lgButton_Driver_Result"},
        {"Lapchart", "lgButton_Lapchart"},
        {"LapChartLandscape", "lgButton_Lapchart"},
        {"EventSchedule", "lgButton_Event_Schedule"},
        {"CompetitorsInEvent", "lgLabel_Competitors"},
        {"CompetitorsInDatabase", "lgTitle_Competitor_Database"},
        {"StartingGrid", "lgButton_Starting_Grid"},
        {"StartingGridReduced", "lgButton_Starting_Grid"},
        {"StartingGridList", "lgButton_Starting_Grid"},
        {"MergeRace", "lgLabel_Merged_Results"},
        {"MergeQualify", "lgLabel_Merged_Results"},
        {"MergePoints", "lgLabel_Merged_Results"},
        {"LMergeRace", "lgLabel_Merged_Results"},
        {"LMergeQualify", "lgLabel_Merged_Results"},
        {"LMergePoints", "lgLabel_Merged_Results"},
    };
    // Without a folder find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept. "Documents\\A4\\RaceFull.pmt" becomes "RaceFull.pmt" here and "RaceFull" below.
    const std::string name = templateName.substr(templateName.find_last_of("\\/") + 1);
    const std::string stem = name.substr(0, name.rfind('.'));
    // The stem must match a row exactly, including case; "RaceLandscape" is not caught by the row
    // for "Race".
    for (const STitle& title : kTitles)
        if (stem == title.stem)
            return title.key;
    return {};
}

std::string DocumentTitle(const std::string& report, const std::string& subject) {
    if (subject.empty())
        return report;
    if (report.empty())
        return subject;
    return CProgramContext::Translate("lgTitle_Report_of", report, subject);
}

}  // namespace PrintRequestBuilder
