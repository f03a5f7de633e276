// Import templates: what a template file's bytes give, what a saved template writes, and which
// names may become a file in the server folder.
#include <gtest/gtest.h>

#include "console/importexport/model/ImportTemplate.h"

namespace importtemplate_test {

// Each case loads content into a new template and compares name, columns and path. The name comes
// from the first line of the content and never from the path, which is "Templates/x" throughout.
TEST(ImportTemplateTest, TemplateFilesParseAsTheirLinesSay) {
    struct Case {
        const char* what;
        std::string content;
        std::string name;
        std::map<std::string, int> columns;
    };
    // A single CR at the very end is dropped: "No;3\r" binds "No" to 3. The NUL case passes its
    // length because a string built from the literal alone would stop at the first NUL; the 20
    // bytes are the 19 written ones and the literal's own terminator.
    const Case cases[] = {
        {"empty", "", "", {}},
        {"CR LF lines",
         "Club\r\nFirstName;1\r\nLastName;2\r\nNo;0\r\n\r",
         "Club",
         {{"FirstName", 1}, {"LastName", 2}, {"No", 0}}},
        {"the last line without its line end", "Club\r\nNo;3\r", "Club", {{"No", 3}}},
        {"LF only: all of it is the name", "Club\nNo;0\n\r", "Club\nNo;0\n", {}},
        {"no semicolon binds the line to 0, no digits give 0",
         "T\r\nClass\r\nNo; x\r\n",
         "T",
         {{"Class", 0}, {"No", 0}}},
        {"negative, signed and blank-led indexes stay as read",
         "T\r\nNo;-3\r\nClass; +4x\r\n",
         "T",
         {{"Class", 4}, {"No", -3}}},
        {"a repeated key takes the later index, empty lines are skipped",
         "T\r\nNo;1\r\n\r\nNo;5\r\n",
         "T",
         {{"No", 5}}},
        {"nothing after a NUL", std::string("T\r\nNo;1\r\n\0Class;2\r\n", 20), "T", {{"No", 1}}},
        {"an index beyond int saturates", "T\r\nNo;99999999999\r\n", "T", {{"No", 0x7FFFFFFF}}},
    };
    for (const Case& c : cases) {
        CImportTemplate model;
        model.LoadTemplate("Templates/x", c.content);
        EXPECT_EQ(model.GetName(), c.name) << c.what;
        EXPECT_EQ(model.GetColumns(), c.columns) << c.what;
        EXPECT_EQ(model.GetPath(), "Templates/x") << c.what;
    }
}

TEST(ImportTemplateTest, SavedBytesListBoundKeysInKeyOrderAndKeepUnknownKeys) {
    CImportTemplate model;
    model.LoadTemplate("Templates/club.template", "Club\r\nCustomKey;9\r\nNo;4\r\n");
    // The loaded index 4 is overwritten by 0. 0 is a real column, the first; -1 is the value for
    // "not bound".
    model.ColumnSetIndex("No", 0);
    model.ColumnSetIndex("Transponder2", 7);
    model.ColumnSetIndex("Transponder1", 6);
    model.ColumnSetIndex("Additional1", 2);
    model.ColumnSetIndex("CarRegistration", -1);  // absent: nothing
    model.ColumnSetIndex("LastName", 3);
    // Binding to -1 takes the key out again, so "LastName" reads back as -1 and gets no line in
    // the saved bytes.
    model.ColumnSetIndex("LastName", -1);
    EXPECT_EQ(model.ColumnGetIndex("LastName"), -1);
    std::vector<BYTE> bytes = model.SaveTemplate();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "Club\r\nAdditional1;2\r\nCustomKey;9\r\nNo;0\r\nTransponder1;6\r\nTransponder2;7\r\n");
}

TEST(ImportTemplateTest, OnlyPlainFileNamesAreTemplateNames) {
    // 491 characters is the longest name accepted, and 492, in the refused list below, is the
    // first one too long.
    for (const std::string& name :
         std::vector<std::string>{"Club", "Club 2024 (old)", "a.b", std::string(491, 'n')})
        EXPECT_TRUE(CImportTemplate::IsValidName(name)) << name;
    // The name is put into a path under "Templates/", so a separator or ".." in it could lead to a
    // place outside that folder.
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "a\\b", "../x", "a/b", "C:x",
                                                            "tab\there", "new\nline", std::string(492, 'n')})
        EXPECT_FALSE(CImportTemplate::IsValidName(name)) << name;
    // The extension is added even when the name has a dot of its own, as "a.b" above may.
    EXPECT_EQ(CImportTemplate::PathForName("Club"), "Templates/Club.template");
}

}  // namespace importtemplate_test
