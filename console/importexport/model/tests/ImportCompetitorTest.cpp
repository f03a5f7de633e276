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
        {"quoted fields keep their separators, a doubled quote stands for one",
         "\"x\",\"y\",\"z\"\n\"1,5\",b ,\"c\"\"d\"\n",
         {{"x", "y", "z"}, {"1,5", "b", "c\"d"}}},
        {"apostrophes quote when the first line has the most",
         "'x','y'\n'1,5','O''Neil'\n",
         {{"x", "y"}, {"1,5", "ONeil"}}},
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

// The cells of `rows` each in double quotes, quotes inside doubled: the fully quoted form.
std::string FullyQuoted(const Rows& rows, char separator, const char* lineEnd) {
    std::string out;
    for (const auto& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                out += separator;
            out += '"';
            for (char ch : row[c])
                out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            out += '"';
        }
        out += lineEnd;
    }
    return out;
}

// Files as spreadsheets save them by default: only the cells that need it quoted (a separator, a
// quote or a line break inside), so the header line has no quote. Each reads to the competitors
// of the fully quoted form, and no row has another number of cells.
TEST(ImportCompetitorTest, SpreadsheetQuotingIsReadWhateverTheFirstLineHolds) {
    const Rows competitors = {{"No", "Class", "FirstName", "LastName", "CarRegistration", "Additional1"},
                              {"101", "Open", "Anna", "M\xFCller, Jr.", "CAR101", "Say \"hi\""},
                              {"102", "Open", "Zo\xEB", "Umbruch Zeile", "CAR102", "a b"},
                              {"103",
                               "Gr\xF6\xDF"
                               "e A",
                               "J\xFCrgen", "O'Brien", "5'11\"", "=1+1"}};
    // The reference: every cell quoted, the line break and tab inside as the file had them.
    Rows written = competitors;
    written[2][3] = "Umbruch\nZeile";
    written[2][5] = "a\tb";
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"UTF-8, LF lines, unquoted header",
         "No,Class,FirstName,LastName,CarRegistration,Additional1\n"
         "101,Open,Anna,\"M\xC3\xBCller, Jr.\",CAR101,\"Say \"\"hi\"\"\"\n"
         "102,Open,Zo\xC3\xAB,\"Umbruch\nZeile\",CAR102,\"a\tb\"\n"
         "103,Gr\xC3\xB6\xC3\x9F"
         "e A,J\xC3\xBCrgen,O'Brien,5'11\",=1+1\n"},
        {"code page 1252, CR LF lines, a line break inside as CR LF",
         "No,Class,FirstName,LastName,CarRegistration,Additional1\r\n"
         "101,Open,Anna,\"M\xFCller, Jr.\",CAR101,\"Say \"\"hi\"\"\"\r\n"
         "102,Open,Zo\xEB,\"Umbruch\r\nZeile\",CAR102,\"a\tb\"\r\n"
         "103,Gr\xF6\xDF"
         "e A,J\xFCrgen,O'Brien,5'11\",=1+1\r\n"},
        {"semicolons, header quoted, the rest as needed",
         "\"No\";\"Class\";\"FirstName\";\"LastName\";\"CarRegistration\";\"Additional1\"\n"
         "101;Open;Anna;M\xFCller, Jr.;CAR101;\"Say \"\"hi\"\"\"\n"
         "102;Open;Zo\xEB;\"Umbruch\nZeile\";CAR102;\"a\tb\"\n"
         "103;\"Gr\xF6\xDF"
         "e A\";J\xFCrgen;O'Brien;5'11\";=1+1"},
        {"tabs, a quoted tab and line break, no final line end",
         "No\tClass\tFirstName\tLastName\tCarRegistration\tAdditional1\n"
         "101\tOpen\tAnna\tM\xC3\xBCller, Jr.\tCAR101\t\"Say \"\"hi\"\"\"\n"
         "102\tOpen\tZo\xC3\xAB\t\"Umbruch\nZeile\"\tCAR102\t\"a\tb\"\n"
         "103\tGr\xC3\xB6\xC3\x9F"
         "e A\tJ\xC3\xBCrgen\tO'Brien\t5'11\"\t=1+1"},
        {"fully quoted, commas", FullyQuoted(written, ',', "\r\n")},
        {"fully quoted, tabs", FullyQuoted(written, '\t', "\n")},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        CImportCompetitor job;
        ASSERT_EQ(job.ImportFromFile(WriteFile(folder, c.bytes)), 1) << c.what;
        EXPECT_EQ(RowsOf(job), competitors) << c.what;
        EXPECT_EQ(job.GetHeaderLine(), 1) << c.what;
        for (int row = 0; row < job.GetRowCount(); ++row)
            EXPECT_FALSE(job.HasOtherCellCount(row)) << c.what << " row " << row;
    }
}

// A quote the writer did not mean as one (a stray or unclosed quote) shows as rows of another
// number of cells, for the wizard to tell; the rows around it are read as they are.
TEST(ImportCompetitorTest, RowsOfAnotherCellCountAreKnown) {
    TempFolder folder;
    CImportCompetitor job;
    ASSERT_EQ(job.ImportFromFile(WriteFile(folder,
                                           "No,Class,LastName\n"
                                           "1,A,Able\n"
                                           "2,A,Baker,extra\n"
                                           "3,A\n"
                                           "4,A,\"Open\n"
                                           "5,A,Cole\n"
                                           "6,A,\n"          // an empty last cell, as spreadsheets end it
                                           "7,A,Dunn,\n")),  // as the competitor export ends its lines
              1);
    std::vector<bool> other;
    for (int row = 0; row < job.GetRowCount(); ++row)
        other.push_back(job.HasOtherCellCount(row));
    // The unclosed quote takes no line after it: its quote is a character.
    EXPECT_EQ(RowsOf(job), (Rows{{"No", "Class", "LastName"},
                                 {"1", "A", "Able"},
                                 {"2", "A", "Baker", "extra"},
                                 {"3", "A"},
                                 {"4", "A", "\"Open"},
                                 {"5", "A", "Cole"},
                                 {"6", "A"},
                                 {"7", "A", "Dunn"}}));
    EXPECT_EQ(other, (std::vector<bool>{false, false, true, true, false, false, false, false}));
    // Sorting moves the first row, not what the others are measured by.
    job.SetHeaderLine(0);
    job.SortRowsOn("No", 0);
    EXPECT_TRUE(job.HasOtherCellCount(4));  // "3,A"
    EXPECT_FALSE(job.HasOtherCellCount(0));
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
    EXPECT_EQ(job.GetSentAddCount(), 3);
    EXPECT_EQ(job.GetSentModifyCount(), 2);
    // Counted as added or modified only once the server says so; this client has no server.
    EXPECT_EQ(job.GetAddedCount(), 0);
    EXPECT_EQ(job.GetModifiedCount(), 0);
    EXPECT_EQ(job.GetWaitingCount(), 5);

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
    EXPECT_EQ(again.GetSentAddCount(), 1);
    EXPECT_FALSE(again.GetRow(1)->GetRegistration().empty());
    EXPECT_NE(again.GetRow(1)->GetRegistration(), first);
}

// Generated registrations such as 59256e43 read as numbers in a spreadsheet, which saves them
// back as 5.9256E+47: such a row finds its competitor by that number where only one reads so,
// else by class and number, and the competitor keeps its registration; nothing new is made of a
// row that has its competitor.
TEST(ImportRegistrationTest, RegistrationsASpreadsheetMadeNumbersAreKnown) {
    const struct {
        const char* cell;
        bool asNumber;
    } cells[] = {{"5.9256E+47", true}, {"1.797E+308", true},   {"5,9256E+47", true}, {" 1E-05 ", true},
                 {"59256e43", false},  {"798e4366", false},    {"1.5E3", false},     {"E+47", false},
                 {"1.E+4", false},     {"5.9256E+47x", false}, {"", false},          {"CAR7", false}};
    for (const auto& c : cells)
        EXPECT_EQ(CImportCompetitor::IsRegistrationAsNumber(c.cell), c.asNumber) << c.cell;
}

TEST(ImportRegistrationTest, ARoundTripThroughASpreadsheetKeepsEveryCompetitor) {
    mergestest::FedClient fed;
    fed.Connect(
        {.group = {
             {.id = 1, .registration = "59256e43", .lastName = "Able", .className = "A", .number = "1"},
             {.id = 2, .registration = "798e4366", .lastName = "Baker", .className = "A", .number = "2"},
             {.id = 3, .registration = "5e400", .lastName = "Cole", .className = "B", .number = "3"},
             {.id = 4, .registration = "1e500", .lastName = "Dunn", .className = "B", .number = "4"},
             // What an earlier import made of such a file.
             {.id = 5, .registration = "3.1E+12", .lastName = "Earl", .className = "B", .number = "5"},
         }});
    CImportCompetitor job;
    job.Initialize(&fed.client);
    job.SetTarget(datatest::kGroupID);
    job.SeedGenerator(1);
    TempFolder folder;
    ASSERT_EQ(job.ImportFromFile(WriteFile(folder,
                                           "No,Class,LastName,CarRegistration\n"
                                           "1,A,Able,5.93E+47\n"     // as LibreOffice saves it; the only one
                                           "2,A,Baker,1.797E+308\n"  // three read so: class and number
                                           "4,B,Dunn,1.79769313486232E+308\n"
                                           "9,C,Nobody,1.797E+308\n"  // no competitor: a new one
                                           "6,B,Earl,3.1E+12\n")),    // the very text, renumbered
              1);
    EXPECT_FALSE(job.HasRegistrationAsNumber(0));
    for (int row = 1; row <= 5; ++row)
        EXPECT_TRUE(job.HasRegistrationAsNumber(row)) << row;
    ASSERT_EQ(job.ImportNow(), 1);
    EXPECT_EQ(job.GetSentModifyCount(), 4);
    EXPECT_EQ(job.GetSentAddCount(), 1);
    std::map<std::string, CModifyCompetitor> byLast;
    for (const auto& one : mergestest::ReadCompetitors(fed.TakeSent()))
        byLast[one.record.GetLastName()] = one.record;
    ASSERT_EQ(byLast.size(), 5u);
    EXPECT_EQ(byLast["Earl"].GetID(), 5u);
    EXPECT_EQ(byLast["Earl"].GetCarRegistration(), "3.1E+12");
    EXPECT_EQ(byLast["Able"].GetID(), 1u);
    EXPECT_EQ(byLast["Able"].GetCarRegistration(), "59256e43");
    EXPECT_EQ(byLast["Baker"].GetID(), 2u);
    EXPECT_EQ(byLast["Baker"].GetCarRegistration(), "798e4366");
    EXPECT_EQ(byLast["Dunn"].GetID(), 4u);
    EXPECT_EQ(byLast["Dunn"].GetCarRegistration(), "1e500");
    const std::string made = byLast["Nobody"].GetCarRegistration();
    EXPECT_FALSE(CImportCompetitor::IsRegistrationAsNumber(made)) << made;
    EXPECT_FALSE(made.empty());
    // The finish page finds every competitor of the rows.
    for (const char* registration : {"59256e43", "798e4366", "1e500"})
        EXPECT_NE(job.FindRegistration(registration), nullptr) << registration;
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
    EXPECT_EQ(job.GetSentAddCount(), 0);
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
