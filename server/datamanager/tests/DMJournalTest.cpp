// The journal file on its own: what Open takes and leaves of records cut short, damaged, of
// another base, refused by the reader or written ahead of what never reached the disk, that nothing is cut
// before the bytes are kept aside, and that appends go after the last record taken.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMJournal.h"

namespace dmjournal_test {

const DMJournalBase kBase{100, 0x12345678};
const DMJournalBase kOtherBase{200, 0x9ABCDEF0};

struct Opened {
    bool ok = false;
    std::vector<std::string> taken;
    DMJournalDamage damage;
    std::optional<std::string> keptBytes;
};

class JournalTest : public ::testing::Test {
protected:
    std::filesystem::path Path() const { return m_temp.Path() / "List.journal"; }
    void WriteFile(const std::string& bytes) const {
        ASSERT_TRUE(platform::ReplaceFileAtomically(Path(), bytes));
    }
    std::string FileBytes() const { return platform::ReadWholeFile(Path()).value_or("<none>"); }

    // Opens the journal, refusing the payload `refuse` and keeping aside as `keep` says.
    Opened Open(const std::string& refuse = {}, bool keep = true) {
        Opened opened;
        opened.ok = m_journal.Open(
            Path(), kBase,
            [&](std::string_view payload) {
                if (payload == refuse)
                    return false;
                opened.taken.emplace_back(payload);
                return true;
            },
            [&](std::string_view bytes) {
                opened.keptBytes = std::string(bytes);
                return keep;
            },
            opened.damage, nullptr,
            // A payload that begins with "ahead" was written ahead of what a crash kept from the
            // disk.
            [](std::string_view payload) { return payload.substr(0, 5) != "ahead"; });
        return opened;
    }

    TempFolder m_temp;
    CDMJournal m_journal;
};

TEST_F(JournalTest, WhatOpenTakesAndWhatItKeepsAsideBeforeCutting) {
    const std::string a = CDMJournal::MakeRecord(kBase, "first");
    const std::string b = CDMJournal::MakeRecord(kBase, "second");
    const std::string c = CDMJournal::MakeRecord(kBase, "third");
    const std::string d = CDMJournal::MakeRecord(kBase, "fourth");
    std::string flipped = b;
    flipped.back() ^= 0x20;
    std::string longLength = b;
    longLength[3] = '\x7F';
    struct Case {
        const char* name;
        std::string bytes;
        std::string refuse;
        std::vector<std::string> taken;
        DMJournalStop stop;
        DWORD notTaken;
    };
    const Case cases[] = {
        {"whole records", a + b + c, "", {"first", "second", "third"}, DMJournalStop::None, 0},
        {"empty", "", "", {}, DMJournalStop::None, 0},
        {"the last record cut short",
         a + b + c.substr(0, c.size() - 3),
         "",
         {"first", "second"},
         DMJournalStop::CutShort,
         1},
        {"a head cut short", a + c.substr(0, 9), "", {"first"}, DMJournalStop::CutShort, 1},
        {"a flipped byte in the middle", a + flipped + c + d, "", {"first"}, DMJournalStop::Damaged, 3},
        {"an impossible length", a + longLength + c, "", {"first"}, DMJournalStop::Damaged, 1},
        {"records of another file",
         a + CDMJournal::MakeRecord(kOtherBase, "old") + c,
         "",
         {"first"},
         DMJournalStop::OtherBase,
         2},
        {"a record the list cannot read", a + b + c, "second", {"first"}, DMJournalStop::Refused, 2},
        {"the last records written ahead of what a crash kept from the disk",
         a + CDMJournal::MakeRecord(kBase, "ahead 1") + CDMJournal::MakeRecord(kBase, "ahead 2"),
         "",
         {"first"},
         DMJournalStop::NotCommitted,
         2},
        {"a record written ahead, then one that is not",
         a + CDMJournal::MakeRecord(kBase, "ahead 1") + c,
         "",
         {"first"},
         DMJournalStop::Damaged,
         2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        m_journal.Close();
        WriteFile(test.bytes);
        const Opened opened = Open(test.refuse);
        ASSERT_TRUE(opened.ok);
        EXPECT_EQ(opened.taken, test.taken);
        EXPECT_EQ(opened.damage.stop, test.stop);
        EXPECT_EQ(opened.damage.taken, test.taken.size());
        EXPECT_EQ(opened.damage.notTaken, test.notTaken);
        if (test.stop == DMJournalStop::None) {
            EXPECT_FALSE(opened.keptBytes.has_value()) << "nothing to keep";
            EXPECT_EQ(FileBytes(), test.bytes);
            continue;
        }
        // The whole file was handed over before the cut (but what was written ahead is nobody's);
        // the file now ends after the last record taken, and the next append follows it.
        if (test.stop == DMJournalStop::NotCommitted)
            EXPECT_FALSE(opened.keptBytes.has_value());
        else
            EXPECT_EQ(opened.keptBytes, test.bytes);
        std::string kept;
        for (const std::string& payload : test.taken)
            kept += CDMJournal::MakeRecord(kBase, payload);
        EXPECT_EQ(FileBytes(), kept);
        ASSERT_TRUE(m_journal.Append("after"));
        EXPECT_EQ(FileBytes(), kept + CDMJournal::MakeRecord(kBase, "after"));
    }
}

TEST_F(JournalTest, DamageThatCannotBeKeptAsideIsLeftWholeAndTheJournalStaysClosed) {
    const std::string bytes = CDMJournal::MakeRecord(kBase, "first") + "torn";
    WriteFile(bytes);
    const Opened opened = Open({}, false);
    EXPECT_FALSE(opened.ok);
    EXPECT_FALSE(m_journal.IsOpen());
    EXPECT_EQ(opened.damage.stop, DMJournalStop::CutShort);
    EXPECT_EQ(FileBytes(), bytes);
    EXPECT_FALSE(m_journal.Append("lost"));
}

TEST_F(JournalTest, AResetEmptiesTheFileForTheNewBaseAndASymbolicLinkIsRefused) {
    ASSERT_TRUE(Open().ok);
    ASSERT_TRUE(m_journal.Append("one"));
    ASSERT_TRUE(m_journal.HasRecords());
    m_journal.Reset(kOtherBase);
    EXPECT_FALSE(m_journal.HasRecords());
    EXPECT_EQ(FileBytes(), "");
    ASSERT_TRUE(m_journal.Append("two"));
    EXPECT_EQ(FileBytes(), CDMJournal::MakeRecord(kOtherBase, "two"));
    m_journal.Discard();
    EXPECT_EQ(FileBytes(), "");

    const std::filesystem::path target = m_temp.Path() / "elsewhere";
    WriteFile("");
    std::filesystem::remove(Path());
    ASSERT_TRUE(platform::ReplaceFileAtomically(target, CDMJournal::MakeRecord(kBase, "x")));
    std::filesystem::create_symlink(target, Path());
    EXPECT_FALSE(Open().ok);
    EXPECT_EQ(platform::ReadWholeFile(target), CDMJournal::MakeRecord(kBase, "x"));
}

// A seal names the file that is about to replace the list's: records sealed for the file that is
// loaded are stale (a crash between the replacement and the journal's emptying) and go without
// a copy or a word of damage; a seal for a file that never came is passed over.
TEST_F(JournalTest, RecordsSealedForTheFileLoadedAreStaleAndASealForAnotherFileIsPassedOver) {
    // Written against the other base, then sealed for kBase: what a crash left after the file of
    // kBase replaced it.
    DMJournalDamage none;
    ASSERT_TRUE(m_journal.Open(
        Path(), kOtherBase, [](std::string_view) { return true; }, {}, none));
    ASSERT_TRUE(m_journal.Append("one"));
    ASSERT_TRUE(m_journal.Append("two"));
    ASSERT_TRUE(m_journal.Seal(kBase));
    m_journal.Close();
    Opened stale = Open();
    EXPECT_TRUE(stale.ok);
    EXPECT_TRUE(stale.taken.empty());
    EXPECT_EQ(stale.damage.stale, 3u);
    EXPECT_EQ(stale.damage.stop, DMJournalStop::None);
    EXPECT_FALSE(stale.keptBytes) << "stale records were kept aside as damage";
    EXPECT_EQ(FileBytes(), "");
    ASSERT_TRUE(m_journal.Append("three"));
    EXPECT_EQ(FileBytes(), CDMJournal::MakeRecord(kBase, "three"));

    // Sealed for a file that a crash kept from replacing this one: the records stand.
    ASSERT_TRUE(m_journal.Seal(kOtherBase));
    ASSERT_TRUE(m_journal.Append("four"));
    m_journal.Close();
    Opened standing = Open();
    EXPECT_TRUE(standing.ok);
    EXPECT_EQ(standing.taken, (std::vector<std::string>{"three", "four"}));
    EXPECT_EQ(standing.damage.stale, 0u);
    EXPECT_EQ(standing.damage.stop, DMJournalStop::None);
    // An empty journal needs no seal.
    m_journal.Reset(kOtherBase);
    ASSERT_TRUE(m_journal.Seal(kBase));
    EXPECT_EQ(FileBytes(), "");
}

// A whole save that fails at every try seals for the same file each time: the journal takes that
// seal once, however long the disk refuses, and seals again once a record or another file came.
TEST_F(JournalTest, ASealIsWrittenOnceForTheSameFileUntilAnotherRecordFollows) {
    ASSERT_TRUE(Open().ok);
    ASSERT_TRUE(m_journal.Append("one"));
    const std::string sealed = FileBytes();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(m_journal.Seal(kOtherBase));
    const std::string once = FileBytes();
    EXPECT_GT(once.size(), sealed.size());
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(m_journal.Seal(kOtherBase));
    EXPECT_EQ(FileBytes(), once) << "the same seal was appended again";
    // Another file to replace the list's, or a record after the seal: a seal of its own.
    ASSERT_TRUE(m_journal.Seal(DMJournalBase{1, 2}));
    const std::string other = FileBytes();
    EXPECT_GT(other.size(), once.size());
    ASSERT_TRUE(m_journal.Append("two"));
    const std::string appended = FileBytes();
    ASSERT_TRUE(m_journal.Seal(kOtherBase));
    EXPECT_GT(FileBytes().size(), appended.size());
    m_journal.Close();
    Opened reopened = Open();
    EXPECT_TRUE(reopened.ok);
    EXPECT_EQ(reopened.taken, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(reopened.damage.stop, DMJournalStop::None);
}

}  // namespace dmjournal_test
