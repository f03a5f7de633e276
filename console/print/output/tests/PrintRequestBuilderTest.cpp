// The print dialog's decisions: the report choices, the starting choice, All or Selection, the
// copies, the template folder of a paper, the customized print-outs of a listing, and the request
// with the parameters each state of the dialog adds.
#include "console/print/output/PrintRequestBuilder.h"

#include <gtest/gtest.h>

namespace printrequest_test {

namespace B = PrintRequestBuilder;

// The functions are called directly, with no dialog on screen, so each rule is checked by its
// arguments and result alone.
TEST(PrintRequestBuilder, ChoicesStartingChoiceAllOrSelectionCopiesAndFolders) {
    ASSERT_EQ(15U, B::Choices().size());
    // DefaultChoice gives an id, which FindChoice turns into the entry with its template. Of the
    // values 0 to 3 only 2 leads to the race report.
    EXPECT_STREQ("RaceReduced.pmt", B::FindChoice(B::DefaultChoice(2))->templateName);
    for (int other : {0, 1, 3})
        EXPECT_STREQ("QualifyReduced.pmt", B::FindChoice(B::DefaultChoice(other))->templateName);
    // An id that is not among the choices gives null, so a caller with an id from elsewhere has to
    // test the result.
    EXPECT_EQ(nullptr, B::FindChoice(1));
    EXPECT_STREQ("LapChartLandscape.pmt", B::FindChoice(12116)->templateName);

    // With selected competitors, "Laps of Competitor" checks Selection; "Lapchart" forces All.
    CParameters selected("UniqueID", DWORD{0x40000001});
    selected.Add("FilterCompetitors", std::string("12,14"));
    // The filter does two things for this report: Selection becomes the starting state and can be
    // chosen.
    B::SAllOrSelection laps = B::AllOrSelection(*B::FindChoice(12117), selected);
    EXPECT_FALSE(laps.allChecked);
    EXPECT_TRUE(laps.selectionEnabled);
    // The same parameters with the other report: the filter is there, yet All is checked and
    // Selection cannot be picked.
    B::SAllOrSelection chart = B::AllOrSelection(*B::FindChoice(12115), selected);
    EXPECT_TRUE(chart.allChecked);
    EXPECT_FALSE(chart.selectionEnabled);
    EXPECT_TRUE(B::AllOrSelection(*B::FindChoice(12117), CParameters()).allChecked);

    struct Copies {
        const char* text;
        int copies;
    };
    // The leading digits count and the rest is ignored, so "7x" is 7, while "x7" and an empty text
    // have none and give 0. Above 99 the result is -1, which stands apart from 0 because 0 is a
    // count that can be asked for.
    for (Copies c : {Copies{"1", 1}, Copies{"0", 0}, Copies{"99", 99}, Copies{"100", -1}, Copies{"", 0},
                     Copies{"x7", 0}, Copies{"7x", 7}})
        EXPECT_EQ(c.copies, B::ParseCopies(c.text)) << c.text;

    // Four papers share two folders: Legal goes with Letter, and A3 goes with A4.
    EXPECT_EQ("Documents\\Letter", B::TemplateFolder(CPaper::kLetter));
    EXPECT_EQ("Documents\\Letter", B::TemplateFolder(CPaper::kLegal));
    EXPECT_EQ("Documents\\A4", B::TemplateFolder(CPaper::kA4));
    EXPECT_EQ("Documents\\A4", B::TemplateFolder(CPaper::kA3));
    // The name is found in either case and anywhere in the file name, as the second row shows; 0
    // means that it is not a customized print-out.
    EXPECT_EQ(1, B::CustomizedOf("CUSTOMIZED1.PMT"));
    EXPECT_EQ(2, B::CustomizedOf("Club customized2 old.pmt"));
    EXPECT_EQ(0, B::CustomizedOf("Race.pmt"));
}

TEST(PrintRequestBuilder, TheRequestCarriesTheParametersOfTheDialogsState) {
    // One row for each state of the dialog. An empty string stands for a parameter that the
    // request must not carry, since that is how it reads back.
    struct Case {
        const char* what;
        B::SDialogState state;
        const char* templateName;
        const char* sortByClass;
        const char* sortType;
        const char* driverColumns;
        bool withCallerList;
    };
    // Every state starts with a competitor filter and leaves Selection unchecked, so Build has to
    // take the filter out each time while keeping UniqueID.
    auto state = [](const char* name, bool shown, bool enabled, bool checked) {
        B::SDialogState s;
        s.templateName = name;
        s.parameters = CParameters("UniqueID", DWORD{0x40000001});
        s.parameters.Add("FilterCompetitors", std::string("3"));
        s.choicesShown = shown;
        s.sortByClassEnabled = enabled;
        s.sortByClassChecked = checked;
        return s;
    };
    // These three states each need a switch that the lambda does not take, so they are made first
    // and changed before they go into the table.
    B::SDialogState driver = state("RaceReduced.pmt", true, true, false);
    driver.driverIdEnabled = true;
    B::SDialogState merge = state("MergeRace.PMT", false, true, false);
    merge.landscapeChecked = true;
    B::SDialogState columns = state("MergeRace.PMT", false, true, true);
    columns.useCurrentColumnsChecked = true;
    // With the choices shown, SortType is 0 for race and 1 for qualify, plus 2 when by class is
    // checked, so qualify by class is 3. A given template gets SortByClass "1" instead. With
    // sorting disabled neither is set, even if the box is checked. The caller's list goes along
    // when sorting applies and by class is off; landscape merge drops it, and current columns keep
    // it even by class.
    const Case cases[] = {
        {"lap chart: sorting does not apply", state("Lapchart.pmt", true, false, true), "Lapchart.pmt", "",
         "", "", false},
        {"given template, by class", state("Race.pmt", false, true, true), "Race.pmt", "1", "", "", false},
        {"given template, not by class", state("Race.pmt", false, true, false), "Race.pmt", "", "", "", true},
        {"race choice", state("Race.pmt", true, true, false), "Race.pmt", "", "0", "", true},
        {"race choice by class", state("Race.pmt", true, true, true), "Race.pmt", "", "2", "", false},
        {"qualify choice", state("QualifyFull.pmt", true, true, false), "QualifyFull.pmt", "", "1", "", true},
        {"qualify choice by class", state("QualifyFull.pmt", true, true, true), "QualifyFull.pmt", "", "3",
         "", false},
        {"driver identification", driver, "RaceReduced.pmt", "", "0", "1", true},
        {"merge in landscape", merge, "LMergeRace.PMT", "", "", "", false},
        {"current columns", columns, "MergeRace.PMT", "1", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<B::SRequest> request = B::Build(c.state);
        // Fatal, as the request is read through the optional below; a missing one ends the test
        // and not just this row.
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(c.templateName, request->job.templateName);
        EXPECT_EQ(c.sortByClass, request->job.parameters.GetString("SortByClass"));
        EXPECT_EQ(c.sortType, request->job.parameters.GetString("SortType"));
        EXPECT_EQ(c.driverColumns, request->job.parameters.GetString("DriverIDColumns"));
        EXPECT_EQ("", request->job.parameters.GetString("FilterCompetitors")) << "Selection not checked";
        EXPECT_EQ(0x40000001, request->job.parameters.GetValue("UniqueID"));
        EXPECT_EQ(c.withCallerList, request->withCallerList);
        EXPECT_EQ(c.state.useCurrentColumnsChecked ? 1 : 0, request->job.useCurrentColumns);
    }

    // Selection keeps the filter; copies and the black header go into the request.
    B::SDialogState selection = state("Laptimes.pmt", true, false, false);
    // The only state here with Selection checked, so it is the counterpart to the rows above: the
    // filter "3" has to survive.
    selection.selectionChecked = true;
    // Zero is a number the box allows, so it reaches the job as 0 and does not stop the request.
    selection.copiesText = "0";
    selection.blackHeader = 0;
    selection.printerName = "Office";
    std::optional<B::SRequest> request = B::Build(selection);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ("3", request->job.parameters.GetString("FilterCompetitors"));
    EXPECT_EQ(0, request->job.copies);
    EXPECT_EQ(0, request->job.blackHeader);
    EXPECT_EQ("Office", request->job.printerName);

    // No template, or copies above 99: no request.
    EXPECT_FALSE(B::Build(state("", true, true, false)).has_value());
    // The state that has just given a request is changed in its copies alone. "100" is read as -1,
    // and that is enough to refuse it.
    selection.copiesText = "100";
    EXPECT_FALSE(B::Build(selection).has_value());
}

}  // namespace printrequest_test
