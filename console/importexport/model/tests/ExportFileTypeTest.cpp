// The export wizard's file type: which filter its save dialog opens with, the type and name the
// filter left selected gives the chosen path, and the format a file name is written in.
#include <gtest/gtest.h>

#include "console/importexport/model/ExportColumns.h"

namespace exportfiletype_test {

// Pins that the filter alone decides the type, and that the extension is appended unless the path
// already contains it. The search is not limited to the end of the name, so "/e/a.csv.bak" stays
// as it is, and it is case-sensitive, so "/e/LIST.CSV" gains a second extension.
TEST(ExportFileTypeTest, TheTypeFollowsTheFilterSelectedWhenTheDialogClosed) {
    const struct {
        const char* name;
        const char* typed;
        int filter;
        const char* path;
        const char* type;
    } rows[] = {
        {"CSV chosen, no extension typed", "/e/Final", 1, "/e/Final.csv", ".csv"},
        {"text chosen, no extension typed", "/e/Final", 2, "/e/Final.txt", ".txt"},
        {"HTML chosen, no extension typed", "/e/Final", 3, "/e/Final.html", ".html"},
        {"an unknown filter is HTML", "/e/Final", 0, "/e/Final.html", ".html"},
        {"CSV chosen, the extension typed", "/e/Final.csv", 1, "/e/Final.csv", ".csv"},
        {"HTML chosen, a text name typed", "/e/Final.txt", 3, "/e/Final.txt.html", ".html"},
        {"CSV chosen, \".csv\" inside the name", "/e/a.csv.bak", 1, "/e/a.csv.bak", ".csv"},
        {"the search minds case", "/e/LIST.CSV", 1, "/e/LIST.CSV.csv", ".csv"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Set anew for each row, so that no row sees the type an earlier one left behind.
        std::string type = ".txt";  // the previous export's
        EXPECT_EQ(ExportColumns::ChosenPath(row.typed, row.filter, type), row.path);
        EXPECT_EQ(type, row.type);
    }

    // The competitor export's two filters: text, then CSV.
    EXPECT_EQ(ExportColumns::ChosenCompetitorPath("/e/list", 1), "/e/list.txt");
    // The numbering is the reverse of ChosenPath's, where 1 is CSV and 2 is text. An unknown
    // filter falls back to text here, not to HTML.
    EXPECT_EQ(ExportColumns::ChosenCompetitorPath("/e/list", 2), "/e/list.csv");
    EXPECT_EQ(ExportColumns::ChosenCompetitorPath("/e/list", 0), "/e/list.txt");
    EXPECT_EQ(ExportColumns::ChosenCompetitorPath("/e/list.csv", 2), "/e/list.csv");
    EXPECT_EQ(ExportColumns::ChosenCompetitorPath("/e/list.txt", 1), "/e/list.txt");
}

// FilterOfName uses the numbers ChosenPath takes, with 0 for a name without an extension.
TEST(ExportFileTypeTest, TheDialogOpensWithTheFilterOfTheShownNameAndTheNameSaysTheFormat) {
    EXPECT_EQ(ExportColumns::FilterOfName("/e/Cup - Final.csv"), 1);
    EXPECT_EQ(ExportColumns::FilterOfName("/e/Cup - Final.txt"), 2);
    EXPECT_EQ(ExportColumns::FilterOfName("/e/Cup - Final.html"), 3);
    EXPECT_EQ(ExportColumns::FilterOfName("/e/Cup - Final"), 0);

    // The last known extension decides: "r.csv.txt" is text and "r.txt.csv" is CSV, while ".bak"
    // is passed over. Unlike in ChosenPath, case does not matter, and a name with no known
    // extension is HTML.
    const struct {
        const char* name;
        ExportFileFormat format;
    } rows[] = {
        {"r.csv", ExportFileFormat::CSV},       {"r.CSV", ExportFileFormat::CSV},
        {"r.csv.bak", ExportFileFormat::CSV},   {"r.txt", ExportFileFormat::TXT},
        {"r.html", ExportFileFormat::HTML},     {"r", ExportFileFormat::HTML},
        {"r.csv.html", ExportFileFormat::HTML}, {"r.txt.csv", ExportFileFormat::CSV},
        {"r.csv.txt", ExportFileFormat::TXT},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ExportColumns::FormatOf(row.name), row.format) << row.name;
}

}  // namespace exportfiletype_test
