// The column format page's decisions on a read file: the column choices, the selection of a
// binding and back, the preview cells, and the bindings written into the job.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "console/importexport/model/ImportCompetitor.h"
#include "console/importexport/model/ImportFormat.h"
#include "platform/tests/TempFolder.h"

namespace importformat_test {

TEST(ImportFormatTest, ChoicesSelectionsAndPreviewFollowTheFile) {
    TempFolder folder;
    std::filesystem::path path = folder.Path() / "entries.csv";
    std::ofstream(path, std::ios::binary)
        << "7,Smith,Senior\n8,Jones\n9,Brown,Junior\n10,Adams,Senior\n11,Late,X\n";
    CImportCompetitor job;
    ASSERT_EQ(job.ImportFromFile(path.string()), 1);
    ASSERT_EQ(job.GetColumnsKnown(), 0);

    EXPECT_EQ(ImportFormat::ComboItems(job, "(none)"),
              (std::vector<std::string>{"(none)", "1 \r\n, 7", "2 \r\n, Smith", "3 \r\n, Senior"}));
    struct Case {
        int binding, selection;
    };
    for (const Case& c : {Case{-1, 0}, Case{0, 1}, Case{2, 3}, Case{3, -1}, Case{-5, -1}})
        EXPECT_EQ(ImportFormat::SelectionOf(c.binding, 4), c.selection) << c.binding;
    EXPECT_EQ(ImportFormat::BindingOf(0), -1);
    EXPECT_EQ(ImportFormat::BindingOf(2), 1);
    EXPECT_EQ(ImportFormat::BindingOf(-1), -2);

    // Four preview rows; a short row and a column beyond any row read empty.
    std::vector<std::string> classes;
    for (int row = 0; row < ImportFormat::kPreviewRows + 1; ++row)
        classes.push_back(ImportFormat::PreviewCell(job, row, 2));
    EXPECT_EQ(classes, (std::vector<std::string>{"Senior", "", "Junior", "Senior", "X"}));
    EXPECT_EQ(ImportFormat::PreviewCell(job, 0, -1), "");
    EXPECT_EQ(ImportFormat::PreviewCell(job, 0, 9), "");
    EXPECT_EQ(ImportFormat::PreviewCell(job, 7, 0), "");

    std::array<int, ImportFormat::kFieldCount> bindings;
    bindings.fill(-1);
    bindings[0] = 0;   // No
    bindings[2] = 1;   // LastName
    bindings[3] = -2;  // Class: no selection
    job.BindColumnToImportColumn("Driver1", 4);
    ImportFormat::Apply(job, bindings);
    EXPECT_EQ(job.GetImportColumn("No"), 0);
    EXPECT_EQ(job.GetImportColumn("LastName"), 1);
    EXPECT_EQ(job.GetImportColumn("Class"), -2);
    EXPECT_EQ(job.GetImportColumn("Additional8"), -1);
    EXPECT_EQ(job.GetImportColumn("Driver1"), 4);  // not offered by the page: kept
}

}  // namespace importformat_test
