// The working copy of a track's records without a server: its entries and their order, the
// records file written and read byte for byte (golden files, damaged and oversized ones), the
// round trip, and the overwrite question of an import.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "console/setup/TrackRecords.h"
#include "console/tests/ConsoleTestSupport.h"
#include "platform/tests/TempFolder.h"

namespace track_records_test {

// QRVTIME counts microseconds, and the date attribute in the records file holds that same count.
constexpr QRVTIME kSecond = 1000000;
constexpr QRVTIME kMillisecond = 1000;

// Each test gets its own folder and a prompter that answers from a script and keeps what it was
// asked, so a test can also prove that no question came.
class TrackRecordsTest : public consoletest::ProgramTest {
protected:
    std::filesystem::path WriteFile(const std::string& name, const std::string& bytes) {
        const auto path = m_files.Path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Reads raw bytes, so line ends are compared exactly. A file that cannot be opened gives an
    // empty string, not a failure.
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    // TrackRecordGetNew puts the entry into the list at once, and the fields are filled in through
    // the returned pointer. The date given here replaces the one set from the clock.
    static CTrackRecordEntry* Add(CTrackRecords& records, const std::string& className, QRVTIME lapTime,
                                  QRVTIME date, const std::string& comment) {
        CTrackRecordEntry* entry = records.TrackRecordGetNew();
        entry->className = className;
        entry->lapTime = lapTime;
        entry->date = date;
        entry->comment = comment;
        return entry;
    }
    static std::vector<std::string> Classes(const CTrackRecords& records) {
        std::vector<std::string> classes;
        for (int i = 0; i < records.TrackRecordsGetCount(); ++i)
            classes.push_back(records.TrackRecordGetAt(i)->className);
        return classes;
    }

    TempFolder m_files;
    consoletest::ScriptedPrompter m_prompter;
};

// Entries are handled by pointer throughout. They have to keep their addresses while others are
// added or deleted, because first is used after second was added and second is compared after
// first is gone.
TEST_F(TrackRecordsTest, EntriesAreAddedDatedByTheClockFoundAndDeleted) {
    consoletest::TestClock clock(1'700'000'000 * kSecond);
    CTrackRecords records(clock.Function());
    CTrackRecordEntry* first = records.TrackRecordGetNew();
    EXPECT_EQ(first->date, clock.Now());
    EXPECT_EQ(first->lapTime, 0);
    EXPECT_TRUE(first->className.empty() && first->comment.empty());
    clock.Advance(kSecond);
    CTrackRecordEntry* second = Add(records, "Senior", 0, clock.Now(), "");
    // The class is changed directly in the entry, and the search must see it at once. Only case
    // tells the two entries apart, so each search has to return its own one.
    first->className = "senior";
    EXPECT_EQ(records.TrackRecordFind("Senior"), second);
    EXPECT_EQ(records.TrackRecordFind("senior"), first);
    EXPECT_FALSE(records.TrackRecordInList("SENIOR"));
    // With two entries the valid indexes are 0 and 1. One past the end and a negative index both
    // give null.
    EXPECT_EQ(records.TrackRecordGetAt(2), nullptr);
    EXPECT_EQ(records.TrackRecordGetAt(-1), nullptr);

    // This entry lives on the stack and was never in the list, so the call must neither free it
    // nor remove another one.
    CTrackRecordEntry stranger;
    records.TrackRecordDelete(&stranger);
    EXPECT_EQ(records.TrackRecordsGetCount(), 2);
    // From here on first no longer points to a live entry and must not be used.
    records.TrackRecordDelete(first);
    ASSERT_EQ(records.TrackRecordsGetCount(), 1);
    EXPECT_EQ(records.TrackRecordGetAt(0), second);
    records.ClearTrackRecords();
    EXPECT_EQ(records.TrackRecordsGetCount(), 0);
}

// The byte E9 is 233 unsigned and sorts after z, which is 122. Compared as signed char it would be
// -23 and come before the letters. Capitals precede small letters, so Abc (65 first) comes before
// ab (97 first), and ab comes before abc because it is its prefix.
TEST_F(TrackRecordsTest, ClassesSortByTheirBytesUnsigned) {
    CTrackRecords records;
    for (const char* name : {"abc", "ABC", "Abc", "ab", "", "\xE9t\xE9", "z"})
        Add(records, name, 0, 0, "");
    records.SortTrackRecords();
    EXPECT_EQ(Classes(records), (std::vector<std::string>{"", "ABC", "Abc", "ab", "abc", "z", "\xE9t\xE9"}));
}

TEST_F(TrackRecordsTest, TheFileIsWrittenAsTheGoldenFiles) {
    CTrackRecords records;
    // A list without entries is written as a single self-closing root element.
    EXPECT_EQ(records.ExportText(), "<TRACKRECORDS/>\r\n");
    Add(records, "Senior & \"Pro\"", 83'456 * kMillisecond, 1'700'000'000'123'456, "<wet>");
    // The absent lap time is written as dashes. The date -1 is written as an unsigned 64-bit
    // number, 2^64 - 1, which is the long figure expected below.
    Add(records, "Junior", QRVTIME_NONE, -1, "");
    EXPECT_EQ(
        records.ExportText(),
        "<TRACKRECORDS>\r\n"
        "<RECORD class=\"Senior &amp; &quot;Pro&quot;\" comment=\"&lt;wet&gt;\" laptime=\"0:01:23.456\" "
        "date=\"1700000000123456\"/>\r\n"
        "<RECORD class=\"Junior\" comment=\"\" laptime=\"--:--:--.---\" date=\"18446744073709551615\"/>\r\n"
        "</TRACKRECORDS>\r\n");

    const auto path = m_files.Path() / "records.xml";
    ASSERT_EQ(records.ExportToFile(path).result, CTrackRecords::FileResult::Done);
    EXPECT_EQ(ReadFile(path), records.ExportText());
    // A folder that is not there: reported, nothing written.
    const CTrackRecords::FileOutcome failed =
        records.ExportToFile(m_files.Path() / "missing" / "records.xml");
    EXPECT_EQ(failed.result, CTrackRecords::FileResult::NotWritten);
    // The outcome also carries a reason. Its wording is not fixed here, only that there is one.
    EXPECT_FALSE(failed.detail.empty());
}

TEST_F(TrackRecordsTest, GoldenFilesReadAsTheirLapTimesAndDatesSay) {
    struct Row {
        const char* name;
        const char* record;
        QRVTIME lapTime;
        QRVTIME date;
    };
    // The digits after the point are read as a whole number of milliseconds: .5 adds 5 ms, giving
    // 83'005, and .1234 adds 1234 ms to 1 s, giving 2'234. Fields fill from the left, so 1:23.456
    // is 1 h 23 min and the rest is dropped. A date skips blanks, takes a sign and stops at the
    // first other character; without digits it is 0, and 2^64 - 1 comes back as -1.
    const Row rows[] = {
        {"full time", R"(laptime="0:01:23.456" date="1700000000000000")", 83'456 * kMillisecond,
         1'700'000'000'000'000},
        {"fraction of one digit counts milliseconds", R"(laptime="0:01:23.5")", 83'005 * kMillisecond, 0},
        {"fraction of four digits", R"(laptime="0:00:01.1234")", 2'234 * kMillisecond, 0},
        {"no hours: read as hours and minutes", R"(laptime="1:23.456")", (3600 + 23 * 60) * kSecond, 0},
        {"the absent time", R"(laptime="--:--:--.---")", 0, 0},
        {"no laptime, empty date", R"(date="")", 0, 0},
        {"date with blanks, a sign and a tail", R"(date="  -5 days")", 0, -5},
        {"date written unsigned", R"(date="18446744073709551615")", 0, -1},
        {"date without digits", R"(date="soon")", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new list for each row keeps the class A unknown, so no import asks a question even
        // though the file name is used again.
        CTrackRecords records;
        const auto path = WriteFile("one.xml", std::string("<TRACKRECORDS>\r\n<RECORD class=\"A\" ") +
                                                   row.record + "/>\r\n</TRACKRECORDS>\r\n");
        ASSERT_EQ(records.ImportFromFile(path, m_prompter).result, CTrackRecords::FileResult::Done);
        ASSERT_EQ(records.TrackRecordsGetCount(), 1);
        EXPECT_EQ(records.TrackRecordGetAt(0)->lapTime, row.lapTime);
        EXPECT_EQ(records.TrackRecordGetAt(0)->date, row.date);
    }
    EXPECT_TRUE(m_prompter.asked.empty());
}

TEST_F(TrackRecordsTest, ClassesDifferingInCaseAreDifferentRecordsAndOtherElementsArePassedOver) {
    CTrackRecords records;
    // The first two records have a class and nothing else, which is enough for them to be taken.
    const auto path = WriteFile("case.xml",
                                "<TRACKRECORDS>\r\n<RECORD class=\"abc\"/>\r\n<NOTE class=\"x\"/>\r\n"
                                "<RECORD class=\"ABC\"/>\r\n<RECORD class=\"Abc\" comment=\"c\"/>\r\n"
                                "</TRACKRECORDS>\r\n");
    ASSERT_EQ(records.ImportFromFile(path, m_prompter).result, CTrackRecords::FileResult::Done);
    EXPECT_EQ(Classes(records), (std::vector<std::string>{"ABC", "Abc", "abc"}));
    // Abc is the third record in the file but has index 1 after the import has sorted the list.
    EXPECT_EQ(records.TrackRecordGetAt(1)->comment, "c");
    EXPECT_TRUE(m_prompter.asked.empty());
}

TEST_F(TrackRecordsTest, ARefusedFileChangesNothingAndSaysWhy) {
    const std::string valid = "<TRACKRECORDS>\r\n<RECORD class=\"New\"/>\r\n</TRACKRECORDS>\r\n";
    std::string oversized = valid;
    // The blanks go in after the closing root tag, just before the final \r\n. The file stays
    // well-formed and is longer than the bound by the length of valid, so size alone is the reason
    // for refusing it.
    oversized.insert(oversized.size() - 2, CTrackRecords::kMaxFileSize, ' ');
    struct Row {
        const char* name;
        std::string bytes;
        CTrackRecords::FileResult result;
    };
    // Cutting 8 bytes removes the line end and the last six characters of the closing tag. The New
    // record before it is complete, yet it must not reach the list.
    const Row rows[] = {
        {"empty", "", CTrackRecords::FileResult::Empty},
        {"truncated", valid.substr(0, valid.size() - 8), CTrackRecords::FileResult::Damaged},
        {"another root", "<RECORDS>\r\n<RECORD class=\"New\"/>\r\n</RECORDS>\r\n",
         CTrackRecords::FileResult::Damaged},
        {"not XML", "class,laptime\r\nNew,0:01:00.000\r\n", CTrackRecords::FileResult::Damaged},
        {"oversized", oversized, CTrackRecords::FileResult::TooLarge},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CTrackRecords records;
        // This entry is there to show that a refused import neither clears the list nor alters
        // what it holds.
        Add(records, "Kept", kSecond, 1, "as it was");
        const CTrackRecords::FileOutcome outcome =
            records.ImportFromFile(WriteFile("bad.xml", row.bytes), m_prompter);
        EXPECT_EQ(outcome.result, row.result);
        // An ASSERT, because the lines below dereference entry 0.
        ASSERT_EQ(Classes(records), std::vector<std::string>{"Kept"});
        EXPECT_EQ(records.TrackRecordGetAt(0)->lapTime, kSecond);
        EXPECT_EQ(records.TrackRecordGetAt(0)->comment, "as it was");
    }
    CTrackRecords records;
    EXPECT_EQ(records.ImportFromFile(m_files.Path() / "absent.xml", m_prompter).result,
              CTrackRecords::FileResult::Unreadable);
    // Anything but a regular file is refused at once: a FIFO without a writer would hold the
    // thread in its open for ever, a device would never end.
    ASSERT_EQ(::mkfifo((m_files.Path() / "fifo.xml").c_str(), 0600), 0);
    for (const std::filesystem::path& path :
         {m_files.Path(), m_files.Path() / "fifo.xml", std::filesystem::path("/dev/zero")}) {
        SCOPED_TRACE(path.string());
        const CTrackRecords::FileOutcome outcome = records.ImportFromFile(path, m_prompter);
        EXPECT_EQ(outcome.result, CTrackRecords::FileResult::Unreadable);
        EXPECT_EQ(outcome.detail, "not a regular file");
    }
    EXPECT_EQ(records.TrackRecordsGetCount(), 0);
    // Exactly at the bound the file is read.
    std::string largest = valid;
    // Here valid.size() is subtracted, so the file has exactly kMaxFileSize bytes. Together with
    // the oversized row this fixes the bound as inclusive.
    largest.insert(largest.size() - 2, CTrackRecords::kMaxFileSize - valid.size(), ' ');
    EXPECT_EQ(records.ImportFromFile(WriteFile("largest.xml", largest), m_prompter).result,
              CTrackRecords::FileResult::Done);
    EXPECT_EQ(Classes(records), std::vector<std::string>{"New"});
    EXPECT_TRUE(m_prompter.asked.empty());
}

// Lap times lose what is below a millisecond on the way out, whereas dates are written as whole
// microsecond counts and must come back unchanged.
TEST_F(TrackRecordsTest, ExportedEntriesImportBackSortedToTheMillisecond) {
    CTrackRecords written;
    Add(written, "Zeta", 0, 0, "");
    // The lap time is written as 0:01:23.456, so its last 789 microseconds are lost. The date
    // keeps its 654'321.
    Add(written, "alpha", 83'456'789, 1'700'000'000'654'321, "dry & <fast>");
    // The lap time is 49:59:59.999, so hours must run past 24 without turning into days. The date
    // lies one day before 0 and tests a negative value.
    Add(written, "Beta", 49 * 3600 * kSecond + 59 * 60 * kSecond + 59'999 * kMillisecond, -86'400 * kSecond,
        "\"quoted\" 'apostrophe'");
    // Fifty days are 1200 hours, which needs a four-digit hour field. Here the absent value is
    // used as a date, and unlike an absent lap time it has to survive. The comment carries a byte
    // outside ASCII.
    Add(written, "Gamma", 50 * 24 * 3600 * kSecond + 1 * kMillisecond, QRVTIME_NONE, "caf\xE9");
    Add(written, "Absent", QRVTIME_NONE, 5, "");
    const auto path = m_files.Path() / "round.xml";
    ASSERT_EQ(written.ExportToFile(path).result, CTrackRecords::FileResult::Done);

    CTrackRecords read;
    ASSERT_EQ(read.ImportFromFile(path, m_prompter).result, CTrackRecords::FileResult::Done);
    // An import sorts its list, so the source has to be sorted as well before entries can be
    // compared by index.
    written.SortTrackRecords();
    // Equal class lists also mean equal counts, so the loop below cannot get a null entry from the
    // second list.
    ASSERT_EQ(Classes(read), Classes(written));
    EXPECT_EQ(Classes(read), (std::vector<std::string>{"Absent", "Beta", "Gamma", "Zeta", "alpha"}));
    for (int i = 0; i < read.TrackRecordsGetCount(); ++i) {
        const CTrackRecordEntry& in = *read.TrackRecordGetAt(i);
        const CTrackRecordEntry& out = *written.TrackRecordGetAt(i);
        SCOPED_TRACE(out.className);
        EXPECT_EQ(in.comment, out.comment);
        EXPECT_EQ(in.date, out.date);
        // The absent time goes out as dashes and comes back as 0.
        EXPECT_EQ(in.lapTime, out.lapTime == QRVTIME_NONE ? 0 : out.lapTime / kMillisecond * kMillisecond);
    }
}

// An entry taken earlier from the same file counts as already there, so a class that occurs twice
// in the file leads to a question even if the list did not hold it before.
TEST_F(TrackRecordsTest, AnImportAsksOncePerRecordOfAClassAlreadyThere) {
    CTrackRecords records;
    Add(records, "Senior", 70 * kSecond, 1, "old");
    Add(records, "Junior", 80 * kSecond, 2, "old");
    const auto path =
        WriteFile("again.xml",
                  "<TRACKRECORDS>\r\n"
                  "<RECORD class=\"Senior\" comment=\"first\" laptime=\"0:01:05.000\" date=\"10\"/>\r\n"
                  "<RECORD class=\"Cadet\" comment=\"new\" laptime=\"0:01:30.000\" date=\"11\"/>\r\n"
                  "<RECORD class=\"Senior\" comment=\"second\" laptime=\"0:01:04.000\" date=\"12\"/>\r\n"
                  "<RECORD class=\"Cadet\" comment=\"again\" laptime=\"0:01:29.000\" date=\"13\"/>\r\n"
                  "</TRACKRECORDS>\r\n");
    // The answers go to the first Senior, the second Senior and the second Cadet; the first Cadet
    // is new and is added without a question. Refusing the first Senior leaves 70 s in place, so
    // the second question still quotes 0:01:10.000. The third quotes 0:01:30.000, the Cadet time
    // added moments before.
    m_prompter.yes = {false, true, false};
    ASSERT_EQ(records.ImportFromFile(path, m_prompter).result, CTrackRecords::FileResult::Done);
    EXPECT_EQ(
        m_prompter.asked,
        (std::vector<std::string>{
            "Overwrite Track Record|A track record for \"Senior\" already exists.\r\nDo you want to "
            "overwrite "
            "the existing record \"0:01:10.000\" with the imported record \"0:01:05.000\"?",
            "Overwrite Track Record|A track record for \"Senior\" already exists.\r\nDo you want to "
            "overwrite "
            "the existing record \"0:01:10.000\" with the imported record \"0:01:04.000\"?",
            "Overwrite Track Record|A track record for \"Cadet\" already exists.\r\nDo you want to overwrite "
            "the existing record \"0:01:30.000\" with the imported record \"0:01:29.000\"?"}));
    EXPECT_EQ(Classes(records), (std::vector<std::string>{"Cadet", "Junior", "Senior"}));
    // The second Senior was accepted, so its comment and its 64 s lap time stand. Cadet keeps its
    // first imported version, and Junior, which the file does not mention, stays as it was.
    EXPECT_EQ(records.TrackRecordFind("Senior")->comment, "second");
    EXPECT_EQ(records.TrackRecordFind("Senior")->lapTime, 64 * kSecond);
    EXPECT_EQ(records.TrackRecordFind("Cadet")->comment, "new");
    EXPECT_EQ(records.TrackRecordFind("Junior")->comment, "old");
}

}  // namespace track_records_test
