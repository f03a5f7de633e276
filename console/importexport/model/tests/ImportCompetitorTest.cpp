// The competitor import job on files written to a temp folder and a client fed by the test as its
// result manager: reading (separators, quotes, refusals), header recognition, sorting, and what
// ImportNow sends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "console/importexport/model/ImportCompetitor.h"
#include "console/merges/model/tests/MergesTestSupport.h"
#include "datamodel/tests/DataTestSupport.h"
#include "kernel/Format.h"
#include "platform/tests/TempFolder.h"

namespace importcompetitor_test {

using Rows = std::vector<std::vector<std::string>>;

std::string WriteFile(const TempFolder& folder, const std::string& bytes) {
    std::filesystem::path path = folder.Path() / "competitors.csv";
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// A line of `count` comma-separated cells.
std::string Cells(int count) {
    std::string line = "c";
    for (int i = 1; i < count; ++i)
        line += ",c";
    return line;
}

Rows RowsOf(const CImportCompetitor& job) {
    Rows rows;
    for (int i = 0; i < job.GetRowCount(); ++i) {
        std::vector<std::string> cells;
        for (int c = 0; c < job.GetRow(i)->GetCellCount(); ++c)
            cells.push_back(job.GetRow(i)->GetCell(c));
        rows.push_back(cells);
    }
    return rows;
}

TEST(ImportCompetitorTest, FilesAreCutOnTheFirstLinesSeparatorAndQuote) {
    struct Case {
        const char* what;
        std::string bytes;
        Rows rows;
    };
    const Case cases[] = {
        {"two semicolons beat one comma", "a;b;c,d\n", {{"a", "b", "c,d"}}},
        {"a tie goes to the comma", "a,b;c\n", {{"a", "b;c"}}},
        {"TAB comes before the comma", "a\tb,c\n", {{"a", "b,c"}}},
        {"quoted fields keep their separators, quotes vanish",
         "\"x\",\"y\",\"z\"\n\"1,5\",b ,\"c\"\"d\"\n",
         {{"x", "y", "z"}, {"1,5", "b", "cd"}}},
        {"a final separator starts no cell", "a,,b,\n", {{"a", "", "b"}}},
        {"lines of separators or blanks make no row", "x,y\n,,,\n   \n\n", {{"x", "y"}}},
        {"CR LF lines, no final line end", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"what follows a NUL is not read", std::string("a,b\nc,d\0e,f\n", 12), {{"a", "b"}, {"c", "d"}}},
        {"the slash and the backslash separate too", "a/b/c\\d\n", {{"a", "b", "c\\d"}}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        CImportCompetitor job;
        EXPECT_EQ(job.ImportFromFile(WriteFile(folder, c.bytes)), 1) << c.what;
        EXPECT_EQ(RowsOf(job), c.rows) << c.what;
        EXPECT_EQ(job.GetLastError(), "") << c.what;
    }
}

TEST(ImportCompetitorTest, UnreadableFilesAreRefusedWithTheirMessageAndLeaveNoRows) {
    struct Case {
        const char* what;
        std::function<std::string(const TempFolder&)> make;
        const char* error;
    };
    const Case cases[] = {
        {"missing", [](const TempFolder& f) { return (f.Path() / "none.csv").string(); },
         "lgMsgGenaral_Unable_to_Open_File"},
        {"a folder", [](const TempFolder& f) { return f.Path().string(); },
         "lgMsgGenaral_Unable_to_Open_File"},
        {"empty", [](const TempFolder& f) { return WriteFile(f, ""); }, ""},
        {"no separator on the first line",
         [](const TempFolder& f) { return WriteFile(f, "Smith\nJones,Brown\n"); },
         "lgMsgGenaral_Invalid_File_Format"},
        {"larger than the bound",
         [](const TempFolder& f) {
             std::string path = WriteFile(f, "a,b\n");
             std::filesystem::resize_file(path, CImportCompetitor::kMaxFileSize + 1);
             return path;
         },
         "lgMsgGeneral_Import_File_Too_Large"},
        {"a FIFO, which is never waited for",
         [](const TempFolder& f) {
             const std::filesystem::path path = f.Path() / "fifo.csv";
             EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
             return path.string();
         },
         "lgMsgGenaral_Unable_to_Open_File"},
        {"a first line wider than the bound",
         [](const TempFolder& f) {
             return WriteFile(f, Cells(CImportCompetitor::kMaxColumns + 1) + "\n1,A\n");
         },
         "lgMsgGeneral_Error_Importing_File"},
        {"a later line wider than the bound",
         [](const TempFolder& f) { return WriteFile(f, "No,Class\n" + Cells(1000000) + "\n"); },
         "lgMsgGeneral_Error_Importing_File"},
    };
    for (const Case& c : cases) {
        TempFolder folder, earlier;
        CImportCompetitor job;
        ASSERT_EQ(job.ImportFromFile(WriteFile(earlier, "No,Class\n1,A\n")), 1);
        EXPECT_EQ(job.ImportFromFile(c.make(folder)), 0) << c.what;
        EXPECT_EQ(job.GetRowCount(), 0) << c.what;
        EXPECT_EQ(job.GetLastError(), c.error) << c.what;
        // The earlier read's bindings stay for the format page.
        EXPECT_EQ(job.GetImportColumn("Class"), 1) << c.what;
    }
}

TEST(ImportCompetitorTest, ALineOfTheMostColumnsIsRead) {
    TempFolder folder;
    CImportCompetitor job;
    ASSERT_EQ(job.ImportFromFile(WriteFile(folder, Cells(CImportCompetitor::kMaxColumns) + "\n1,A\n")), 1);
    ASSERT_EQ(job.GetRowCount(), 2);
    EXPECT_EQ(job.GetRow(0)->GetCellCount(), CImportCompetitor::kMaxColumns);
    EXPECT_EQ(job.GetLastError(), "");
}

TEST(ImportCompetitorTest, AHeaderLineOfKeysInAnyCaseBindsTheColumnsAndStaysFirst) {
    TempFolder folder;
    CImportCompetitor job;
    ASSERT_EQ(job.ImportFromFile(
                  WriteFile(folder, "no;CLASS;lastname\n10;A;smith\n9;B;Jones\nA12;A;adams\nx;C;Brown\n")),
              1);
    EXPECT_EQ(job.GetHeaderLine(), 1);
    EXPECT_EQ(job.GetColumnsKnown(), 1);
    EXPECT_EQ(job.GetImportColumn("No"), 0);
    EXPECT_EQ(job.GetImportColumn("Class"), 1);
    EXPECT_EQ(job.GetImportColumn("LastName"), 2);
    EXPECT_EQ(job.GetImportColumn("lastname"), -1);

    auto column = [&](int c) {
        std::vector<std::string> cells;
        for (int i = 0; i < job.GetRowCount(); ++i)
            cells.push_back(job.GetRow(i)->GetCell(c));
        return cells;
    };
    job.SortRowsOn("No", 1);
    EXPECT_EQ(column(0), (std::vector<std::string>{"no", "x", "9", "10", "A12"}));
    job.SortRowsOn("No", 0);
    EXPECT_EQ(column(0), (std::vector<std::string>{"no", "A12", "10", "9", "x"}));
    job.SortRowsOn("LastName", 1);
    EXPECT_EQ(column(2), (std::vector<std::string>{"lastname", "adams", "Brown", "Jones", "smith"}));
    job.SortRowsOn("FirstName", 1);  // unbound: nothing moves
    EXPECT_EQ(column(2), (std::vector<std::string>{"lastname", "adams", "Brown", "Jones", "smith"}));

    // One cell that is not a key: no header, the keys found still bind.
    ASSERT_EQ(job.ImportFromFile(WriteFile(folder, "No,Name\n1,x\n")), 1);
    EXPECT_EQ(job.GetImportColumn("No"), 0);
    EXPECT_EQ(job.GetImportColumn("LastName"), -1);
}

// The same names written by a spreadsheet program in UTF-8, with and without a byte order mark,
// and in code page 1252 read to the same rows; letters only UTF-8 can carry keep their nearest
// code page letters, with the file's text kept as the cell's change.
TEST(ImportCompetitorTest, UTF8FilesAreReadAsUTF8AndOthersAsTheCodePage) {
    const std::string utf8 =
        "No;FirstName;LastName\n1;Zo\xC3\xAB;M\xC3\xBCller\n2;\xC3\x96mer;Stra\xC3\x9F"
        "e \xE2\x82\xAC\n";
    const std::string codePage =
        "No;FirstName;LastName\n1;Zo\xEB;M\xFCller\n2;\xD6mer;Stra\xDF"
        "e \x80\n";
    const Rows names = {{"No", "FirstName", "LastName"},
                        {"1", "Zo\xEB", "M\xFCller"},
                        {"2", "\xD6mer",
                         "Stra\xDF"
                         "e \x80"}};
    struct Case {
        const char* what;
        std::string bytes;
        bool utf8;
        Rows rows;
    };
    const Case cases[] = {
        {"UTF-8", utf8, true, names},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + utf8, true, names},
        {"code page 1252", codePage, false, names},
        // Bytes that are no UTF-8 anywhere in the file make it a code page file throughout.
        {"code page bytes after UTF-8 ones",
         "No;LastName\n1;M\xC3\xBCller\n2;Zo\xEB\n",
         false,
         {{"No", "LastName"}, {"1", "M\xC3\xBCller"}, {"2", "Zo\xEB"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        CImportCompetitor job;
        ASSERT_EQ(job.ImportFromFile(WriteFile(folder, c.bytes)), 1);
        EXPECT_EQ(job.IsUTF8File(), c.utf8);
        EXPECT_EQ(RowsOf(job), c.rows);
        EXPECT_EQ(job.GetHeaderLine(), 1) << "the first cell is a key, not a byte order mark";
        for (int row = 0; row < job.GetRowCount(); ++row)
            EXPECT_FALSE(job.GetRow(row)->HasChanges());
    }

    TempFolder folder;
    CImportCompetitor job;
    ASSERT_EQ(job.ImportFromFile(WriteFile(folder,
                                           "\xEF\xBB\xBF\"No\";\"FirstName\";\"LastName\"\n\"3\";\" "
                                           "\xC5\x81ukasz \";\"Wi\xC5\x9Bniewski\"\n")),
              1);
    EXPECT_EQ(RowsOf(job), (Rows{{"No", "FirstName", "LastName"}, {"3", "Lukasz", "Wisniewski"}}));
    const CImportRow& row = *job.GetRow(1);
    EXPECT_EQ(row.GetChange(0), nullptr);
    ASSERT_NE(row.GetChange(1), nullptr);
    EXPECT_EQ(row.GetChange(1)->text, U"\u0141ukasz");
    EXPECT_EQ(row.GetChange(1)->letters, (std::vector<SUnstorableLetter>{{U"\u0141", "L"}}));
    ASSERT_NE(row.GetChange(2), nullptr);
    EXPECT_EQ(row.GetChange(2)->letters, (std::vector<SUnstorableLetter>{{U"\u015B", "s"}}));

    // A file of nothing but a byte order mark is empty.
    EXPECT_EQ(job.ImportFromFile(WriteFile(folder, "\xEF\xBB\xBF")), 0);
    EXPECT_EQ(job.GetLastError(), "");
}

class ImportNowTest : public ::testing::Test {
protected:
    void SetUp() override {
        fed.Connect(
            {.group = {
                 {.id = 7,
                  .registration = "CAR7",
                  .lastName = "Old",
                  .className = "A",
                  .transponders = {4444},
                  .number = "7"},
                 {.id = 8, .registration = "CAR8", .lastName = "Eight", .className = "B", .number = "8"}}});
        job.Initialize(&fed.client);
        job.SetTarget(datatest::kGroupID);
        job.SeedGenerator(1);
    }
    void Read(const std::string& bytes) { ASSERT_EQ(job.ImportFromFile(WriteFile(folder, bytes)), 1); }

    mergestest::FedClient fed;
    TempFolder folder;
    CImportCompetitor job;
};

TEST_F(ImportNowTest, RowsBecomeNewOrModifiedCompetitorsInOneSynchronisation) {
    Read(
        "No,Class,FirstName,LastName,CarRegistration,DriverRegistration,Transponder1,Transponder2,"
        "Additional2,Driver1\n"
        "1,A,Ann,Able,  REG1 ,,12,-1,extra,Annie\n"  // translation "12" is transponder 1000
        "7,A,New,Name,CAR7,DR7,555,,,\n"             // matched on its registration
        "8,B,Bea,Bee,,,,,,\n"                        // matched on class and number
        "9,C,Cy,Sea,,,,,,\n"                         // no registration: a new one
        "9,C,Di,Sea,,,,,,\n"                         // same number and class: still unique
        "2,A,Not,Wanted,REG2,,,,,\n");
    job.GetRow(6)->SetImport(0);
    ASSERT_EQ(job.ImportNow(), 1);
    EXPECT_EQ(job.GetAddedCount(), 3);
    EXPECT_EQ(job.GetModifiedCount(), 2);

    std::vector<mergestest::SentCompetitor> sent = mergestest::ReadCompetitors(fed.TakeSent());
    std::map<std::string, CModifyCompetitor> byLast;
    std::set<std::string> registrations;
    for (const auto& one : sent) {
        EXPECT_EQ(one.owner, datatest::kGroupID);
        byLast[one.record.GetFirstName()] = one.record;
        registrations.insert(one.record.GetCarRegistration());
    }
    ASSERT_EQ(byLast.size(), 5u);
    EXPECT_EQ(registrations.size(), 5u);

    const CModifyCompetitor& ann = byLast["Ann"];
    EXPECT_EQ(ann.GetCarRegistration(), "REG1");
    EXPECT_EQ(ann.GetDriverRegistration(), "DREG1");
    EXPECT_EQ(ann.GetTransponders(), (std::vector<DWORD>{1000}));
    EXPECT_EQ(ann.GetDriverName(1000), "Annie");
    EXPECT_EQ(ann.GetAdditionalField(1), "extra");

    const CModifyCompetitor& renamed = byLast["New"];
    EXPECT_EQ(renamed.GetID(), 7u);
    EXPECT_EQ(renamed.GetDriverRegistration(), "DR7");
    EXPECT_EQ(renamed.GetTransponders(), (std::vector<DWORD>{555}));  // slot 0 replaced

    const CModifyCompetitor& bee = byLast["Bea"];
    EXPECT_EQ(bee.GetID(), 8u);
    EXPECT_NE(bee.GetCarRegistration(), "CAR8");
    EXPECT_EQ(bee.GetDriverRegistration(), "D" + bee.GetCarRegistration());

    EXPECT_NE(byLast["Cy"].GetCarRegistration(), byLast["Di"].GetCarRegistration());
    for (const auto& [name, competitor] : byLast)
        EXPECT_EQ(job.FindRegistration(competitor.GetCarRegistration()) != nullptr, true) << name;
    EXPECT_EQ(job.FindRegistration("REG2"), nullptr);
}

TEST_F(ImportNowTest, SixEqualTransponderCellsShareOneTransponderAmongSixDrivers) {
    Read(
        "CarRegistration,Transponder1,Transponder2,Transponder3,Transponder4,Transponder5,Transponder6,"
        "Driver1,Driver2,Driver3,Driver4,Driver5,Driver6\n"
        "S1,77,77,77,77,77,77,d1,d2,d3,d4,d5,d6\n");
    ASSERT_EQ(job.ImportNow(), 1);
    std::vector<mergestest::SentCompetitor> sent = mergestest::ReadCompetitors(fed.TakeSent());
    ASSERT_EQ(sent.size(), 1u);
    const CModifyCompetitor& shared = sent[0].record;
    ASSERT_EQ(shared.GetTransponderCount(), 8);
    for (int i = 0; i < 6; ++i) {
        DWORD value = 77u | (static_cast<DWORD>(i + 1) << 29);
        EXPECT_EQ(shared.GetTransponder(i, true), value) << i;
        EXPECT_EQ(shared.GetDriverName(value), "d" + std::to_string(i + 1));
    }
    EXPECT_EQ(shared.GetTransponder(6, true), 0u);
    EXPECT_EQ(shared.GetTransponder(7, true), 77u);
}

TEST_F(ImportNowTest, AGeneratedRegistrationNeverRepeatsOneOfTheTarget) {
    Read("No,Class,LastName\n9,C,Sea\n");
    ASSERT_EQ(job.ImportNow(), 1);
    const std::string first = job.GetRow(1)->GetRegistration();
    fed.TakeSent();
    // The same draw again, now that the target holds what the first draw gave.
    mergestest::FedClient taken;
    taken.Connect(
        {.group = {{.id = 3, .registration = first, .lastName = "Taken", .className = "X", .number = "1"}}});
    CImportCompetitor again;
    again.Initialize(&taken.client);
    again.SetTarget(datatest::kGroupID);
    again.SeedGenerator(1);
    ASSERT_EQ(again.ImportFromFile(WriteFile(folder, "No,Class,LastName\n9,C,Sea\n")), 1);
    ASSERT_EQ(again.ImportNow(), 1);
    EXPECT_EQ(again.GetAddedCount(), 1);
    EXPECT_FALSE(again.GetRow(1)->GetRegistration().empty());
    EXPECT_NE(again.GetRow(1)->GetRegistration(), first);
}

TEST_F(ImportNowTest, NothingIsSentWithoutBindingsOrWithoutATarget) {
    EXPECT_EQ(job.ImportNow(), 0);
    Read("Smith,Jones\n");
    EXPECT_EQ(job.GetColumnsKnown(), 0);
    EXPECT_EQ(job.ImportNow(), 0);
    EXPECT_TRUE(mergestest::ReadCompetitors(fed.TakeSent()).empty());

    // A target another console deleted meanwhile: refused with its reason, nothing sent.
    job.BindColumnToImportColumn("LastName", 0);
    job.SetTarget(0x8000FFFF);
    EXPECT_EQ(job.ImportNow(), 0);
    EXPECT_EQ(job.GetAddedCount(), 0);
    EXPECT_EQ(job.GetLastError(), "lgMsgGeneral_Import_Target_Removed");
    EXPECT_TRUE(mergestest::ReadCompetitors(fed.TakeSent()).empty());
}

TEST_F(ImportNowTest, MirrorSourcesGiveTheirVisibleCompetitorsInKeyOrder) {
    ASSERT_EQ(job.ImportFromGroupRunMerge(datatest::kGroupID), 1);
    EXPECT_EQ(job.GetColumnsKnown(), 1);
    EXPECT_EQ(job.GetImportColumn("Driver6"), 25);
    ASSERT_EQ(job.GetRowCount(), 2);
    const CImportRow& first = *job.GetRow(0);
    EXPECT_EQ(first.GetCellCount(), kImportKeyCount);
    EXPECT_EQ(first.GetCell(0), "7");
    EXPECT_EQ(first.GetCell(4), "CAR7");
    EXPECT_EQ(first.GetCell(6), TransponderToString(4444));
    EXPECT_EQ(first.GetCell(7), "");
}

}  // namespace importcompetitor_test
