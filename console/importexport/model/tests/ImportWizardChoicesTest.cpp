// What the import wizard's pages decide without a window: the event list of the group/run page,
// the preview's texts, colours and marks, the sort direction of a header click, the template
// menu's commands and when the last template preselects the format page.
#include <gtest/gtest.h>

#include <ctime>

#include "console/importexport/model/ImportCompetitor.h"
#include "console/importexport/model/ImportWizardChoices.h"
#include "console/merges/model/tests/MergesTestSupport.h"
#include "datamodel/DataCodes.h"

namespace importwizardchoices_test {

using namespace mergestest;
using namespace datatest;
using Kind = ImportTemplateCommand::Kind;

// A job of rows made by hand: a header line of column keys and three competitors.
void FillJob(CImportCompetitor& job) {
    // The rows differ in class and number form so that a wrong column or row shows at once. Row 0
    // holds the keys, and the competitors are rows 1 to 3.
    const std::vector<std::vector<std::string>> rows = {{"No", "LastName", "Class"},
                                                        {"10", "Brand", "Senior"},
                                                        {"9", "Adams", "Junior"},
                                                        {"A12", "Cole", "Senior"}};
    for (const auto& cells : rows) {
        auto row = std::make_unique<CImportRow>();
        for (const std::string& cell : cells)
            row->AddCell(cell);
        // The job takes the row over; `row` is empty after the move.
        job.AddImportRow(std::move(row));
    }
}

// Record seconds of a local wall-clock date.
DWORD Date(int year, int month, int day) {
    // tm counts years from 1900 and months from 0, so April 2026 is stored as 126 and 3. timegm
    // applies no time zone, which makes the result the same on every machine.
    std::tm date{};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    return static_cast<DWORD>(timegm(&date));
}

TEST(ImportWizardChoicesTest, EventsComeNewestFirstUnderOneHeadingPerYear) {
    FedClient fed;
    fed.Connect();
    struct NewEvent {
        DWORD id;
        DWORD parent;
        const char* name;
        BYTE flags;
        DWORD date;
    };
    // Spring and Autumn Cup share a date, which leaves their order to the id: 0x11 comes before
    // 0x10. "Hidden Cup" with flag 1 and "Heat group" with a parent event must not be listed at
    // all.
    const NewEvent events[] = {
        {0x80000010, QRV_NO_ID, "Spring Cup", 0, Date(2026, 4, 12)},
        {0x80000011, QRV_NO_ID, "Autumn Cup", 0, Date(2026, 4, 12)},
        {0x80000012, QRV_NO_ID, "Winter Cup", 0, Date(2026, 11, 2)},
        {0x80000013, QRV_NO_ID, "Old Cup", 0, Date(2025, 7, 1)},
        {0x80000014, QRV_NO_ID, "Hidden Cup", 1, Date(2026, 5, 1)},
        {0x80000015, 0x80000012, "Heat group", 0, Date(2026, 12, 1)},
    };
    // The events arrive as server messages, so they enter the client the way real ones do.
    for (const NewEvent& e : events)
        fed.FromServer(DataMessage::kEventAdd,
                       Concat({Le32(e.id), Le32(2000), Byte(e.flags), Le32(1), Le32(e.parent), Text(e.name),
                               Text(""), Text(""), Le32(e.date), Le32(e.date), Le32(0), Le32(0), Le32(0)}));
    std::vector<std::string> texts;
    // The value -1 marks a year heading. Other entries are shown with the low byte of their id, so
    // 0x80000012 reads as "Winter Cup#18".
    for (const ImportEventEntry& entry : ImportWizardChoices::EventEntries(fed.client))
        texts.push_back(entry.value == -1 ? ImportWizardChoices::EventText(entry)
                                          : entry.name + "#" + std::to_string(entry.value & 0xFF));
    // The data set's own events (the database left out) have the oldest date.
    EXPECT_EQ(texts, (std::vector<std::string>{"2026", "Winter Cup#18", "Autumn Cup#17", "Spring Cup#16",
                                               "2025", "Old Cup#19", "1970", "Cup#1"}));
    // The list has eight entries, so index 2 exists and is selected. A list of two entries has no
    // index 2 and gives -1, no selection.
    EXPECT_EQ(ImportWizardChoices::FirstSelection(static_cast<int>(texts.size())), 2);
    EXPECT_EQ(ImportWizardChoices::FirstSelection(2), -1);
    const ImportEventEntry spring{0x10, 2026, "Spring Cup", Date(2026, 4, 12)};
    // rfind from position 0 tests only the start of the text. The form of the date stays open,
    // because the test asks no more than that the year occurs in it.
    EXPECT_EQ(ImportWizardChoices::EventText(spring).rfind("Spring Cup, ", 0), 0u);
    EXPECT_NE(ImportWizardChoices::EventText(spring).find("2026"), std::string::npos);
}

TEST(ImportWizardChoicesTest, PreviewShowsBoundColumnsAndColoursMarksAndTheSkippedHeader) {
    CImportCompetitor job;
    FillJob(job);
    // Binds the columns from the keys in row 0. The header line becomes 1, which means one line is
    // skipped and the data starts at row 1.
    job.AnalyzeColumns();
    ASSERT_EQ(job.GetHeaderLine(), 1);
    // Columns in the format page's order: No, FirstName (unbound), LastName, Class.
    EXPECT_EQ(ImportWizardChoices::PreviewText(job, 1, 0), "10");
    EXPECT_EQ(ImportWizardChoices::PreviewText(job, 1, 1), "");
    // The column number is the page's and not the file's: page column 2 is LastName, which is cell
    // 1 of the row.
    EXPECT_EQ(ImportWizardChoices::PreviewText(job, 2, 2), "Adams");
    EXPECT_EQ(ImportWizardChoices::PreviewText(job, 3, 3), "Senior");
    EXPECT_EQ(ImportWizardChoices::PreviewText(job, 4, 0), "") << "past the rows";

    // Row 3 is named twice and so ends up as it was. Row 7 doesn't exist and is passed over.
    ImportWizardChoices::FlipMarks(job, {2, 3, 3, 7});
    EXPECT_EQ(job.GetRow(2)->GetImport(), 0);
    EXPECT_EQ(job.GetRow(3)->GetImport(), 1) << "flipped twice";
    using namespace ImportColours;
    // Three kinds of row: row 0 is skipped as the header, row 1 is marked, and row 2 lost its mark
    // in the flip above.
    EXPECT_EQ(ImportWizardChoices::PreviewColours(job, 0), (ImportCellColours{kGrey, kHeaderRowBackground}));
    EXPECT_EQ(ImportWizardChoices::PreviewColours(job, 1), (ImportCellColours{kBlack, kDefaultColour}));
    EXPECT_EQ(ImportWizardChoices::PreviewColours(job, 2), (ImportCellColours{kGrey, kDefaultColour}));
    // The format page shows only what the header line skips. Row 2 has no mark, yet it has the
    // same blue as row 0 gets below once nothing is skipped.
    EXPECT_EQ(ImportWizardChoices::FormatColours(job, 0), (ImportCellColours{kBlack, kGrey}));
    EXPECT_EQ(ImportWizardChoices::FormatColours(job, 2), (ImportCellColours{kBlue, kDefaultColour}));
    // The box is ticked only for a row that is imported: the skipped header row is not, marked or not.
    ASSERT_EQ(job.GetRow(0)->GetImport(), 1);
    std::vector<bool> ticked;
    // The walk starts one row before the first and ends one after the last, so the first and last
    // values show that rows outside the job count as not ticked.
    for (int row = -1; row <= job.GetRowCount(); ++row)
        ticked.push_back(ImportWizardChoices::PreviewTicked(job, row));
    EXPECT_EQ(ticked, (std::vector<bool>{false, false, true, false, true, false}));
    job.SetHeaderLine(0);
    EXPECT_TRUE(ImportWizardChoices::PreviewTicked(job, 0)) << "no longer skipped, its mark shows";
    EXPECT_EQ(ImportWizardChoices::PreviewColours(job, 0), (ImportCellColours{kBlack, kDefaultColour}));
    EXPECT_EQ(ImportWizardChoices::FormatColours(job, 0), (ImportCellColours{kBlue, kDefaultColour}));

    ImportWizardChoices::SetAllMarks(job, 1);
    // Marks are set to a value here and not turned. Row 0 is included, as the header line is 0 by
    // now.
    ImportWizardChoices::SetMarks(job, {1, 3}, 0);
    std::vector<int> marks;
    for (int row = 0; row < job.GetRowCount(); ++row)
        marks.push_back(job.GetRow(row)->GetImport());
    EXPECT_EQ(marks, (std::vector<int>{1, 0, 1, 0}));
}

TEST(ImportWizardChoicesTest, HeaderClicksSortUpFirstThenTurn) {
    struct Case {
        int sortColumn, direction, clicked, next;
    };
    // 1 sorts up and 0 down. A click on the sorted column turns it, 1 to 0 and 0 to 1, while a
    // click on another column, or with none sorted (-1), starts at 1.
    for (const Case& c : {Case{-1, 0, 3, 1}, Case{3, 1, 3, 0}, Case{3, 0, 3, 1}, Case{3, 0, 4, 1}})
        EXPECT_EQ(ImportWizardChoices::NextSortDirection(c.sortColumn, c.direction, c.clicked), c.next)
            << c.sortColumn << " " << c.direction << " " << c.clicked;
}

TEST(ImportWizardChoicesTest, TemplateMenuCommandsNameTheirTemplate) {
    struct Case {
        DWORD command;
        ImportTemplateCommand decoded;
    };
    // Load starts at 33000, Save at 34001 because 34000 itself is New, and Delete at 35000. Each
    // range holds the indexes 0 to 998, so 34999 is still Save 998, while 33999 and 35999 belong
    // to no command.
    const Case cases[] = {
        {0, {}},
        {33000, {Kind::Load, 0}},
        {33998, {Kind::Load, 998}},
        {33999, {}},
        {34000, {Kind::New, -1}},
        {34001, {Kind::Save, 0}},
        {34999, {Kind::Save, 998}},
        {35000, {Kind::Delete, 0}},
        {35998, {Kind::Delete, 998}},
        {35999, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImportTemplateCommand::Decode(c.command), c.decoded) << c.command;
}

TEST(ImportWizardChoicesTest, TheLastTemplatePreselectsOnlyAJobWithoutBindings) {
    CImportCompetitor job;
    EXPECT_TRUE(ImportWizardChoices::ShouldApplyLastTemplate(job));
    job.BindColumnToImportColumn("Driver3", 4);  // not a field of the page
    // A binding to -1 counts as no binding, so the job is still free for the last template.
    job.BindColumnToImportColumn("No", -1);
    EXPECT_TRUE(ImportWizardChoices::ShouldApplyLastTemplate(job));
    // Column 0 is a real column. One bound field of the page is enough to keep the operator's own
    // choice.
    job.BindColumnToImportColumn("Transponder2", 0);
    EXPECT_FALSE(ImportWizardChoices::ShouldApplyLastTemplate(job));
}

}  // namespace importwizardchoices_test
