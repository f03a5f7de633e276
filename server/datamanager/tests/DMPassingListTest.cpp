/*
 * Checks the passing store against actual files in temporary folders: opening, converting older
 * versions, reading by id range, writing, and restarting after a crash. Most tests place bytes
 * under Passings.dat or Passings.data, open a CDMPassingList on the folder and compare the files
 * afterwards byte for byte. The offsets rest on one layout, a 4-byte version header followed by
 * 47-byte records, with passing n at 4 + n * 47. A list must be opened before use, and one that
 * refuses its file stays closed and rejects writes.
 */
#include "server/datamanager/DMPassingList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMFile.h"
#include "server/datamanager/DMPassing.h"
#include "server/datamanager/tests/DMTestSupport.h"

namespace fs = std::filesystem;

namespace dmpassing_list_test {

// Little-endian 0x03000002, which the log texts show as version 3.0 Build 2, the current one.
const Bytes kHeader = {0x02, 0x00, 0x00, 0x03};

// There is no bounds check, so from + length must not exceed the size of bytes.
Bytes Slice(const Bytes& bytes, size_t from, size_t length) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + length));
}

// A passing read from the current record `record` with its id replaced by `id`.
CDMPassing PassingFrom(const Bytes& record, DWORD id) {
    // The id fills the first four bytes of a record, lowest byte first. Changing only those gives
    // a passing whose other fields are known from the fixture.
    Bytes bytes = record;
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<std::uint8_t>(id >> (8 * i));
    CKXBuffer buffer(64);
    Fill(buffer, bytes);
    CDMPassing passing(0);
    passing.Read(buffer);
    return passing;
}

// Every file in the folder by name, with its bytes.
std::map<std::string, Bytes> Contents(const fs::path& folder) {
    // A folder appears with empty bytes. Comparing the whole map therefore also catches leftovers,
    // such as a temporary file that should have been removed.
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = entry.is_regular_file() ? ReadBytes(entry.path()) : Bytes{};
    return files;
}

// What a crash at this moment leaves on the disk: a copy of the folder.
std::unique_ptr<TempFolder> Snapshot(const fs::path& folder) {
    // Each snapshot is its own folder, so a later restart on it can't disturb the original or
    // another snapshot.
    auto copy = std::make_unique<TempFolder>();
    for (const auto& [name, bytes] : Contents(folder))
        WriteBytes(copy->Path() / name, bytes);
    return copy;
}

TEST(DMPassingList, ConvertsEveryOlderVersion) {
    struct Case {
        const char* fixture;
        const char* storedAs;
        const char* expected;
        const char* versionText;
        DWORD count;
    };
    // Old content occurs under both file names, so the name alone does not tell the version. The
    // older .data files must be converted too, and not be taken for current ones.
    const Case cases[] = {
        {"Passings_pre20.dat", "Passings.dat", "Passings_pre20.expected", "0.0 Build 0", 10},
        {"Passings_20.dat", "Passings.dat", "Passings_20.expected", "2.0 Build 0", 10},
        {"Passings_21.dat", "Passings.data", "Passings_21.expected", "2.1 Build 0", 3},
        {"Passings_300.dat", "Passings.dat", "Passings_300.expected", "3.0 Build 0", 3},
        {"Passings_301.dat", "Passings.data", "Passings_301.expected", "3.0 Build 1", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        TempFolder folder;
        WriteBytes(folder.Path() / c.storedAs, Fixture(c.fixture));
        RecordingServices services;
        CDMPassingList list(services, folder.Path());
        ASSERT_TRUE(list.Open()) << services.LogText();
        const Bytes expected = Fixture(c.expected);
        // Equality of the whole folder shows that the old file and any intermediate file are gone,
        // besides the converted bytes being right.
        EXPECT_EQ(Contents(folder.Path()), (std::map<std::string, Bytes>{{"Passings.data", expected}}));
        EXPECT_EQ(Slice(expected, 0, 4), kHeader);
        // Ids run from 0 without gaps, so the next id equals the number of records.
        EXPECT_EQ(list.GetNextPassingID(), c.count);
        EXPECT_TRUE(
            services.Logged(std::string("Passings.dat file converted from version: ") + c.versionText))
            << services.LogText();
        // The open store serves the converted records.
        CKXBuffer buffer(64);
        // An end of 0xFFFFFFFF reads up to the last passing. The records come without the file's
        // header, hence the 4 bytes skipped in the comparison.
        EXPECT_EQ(list.ReadPassings(0, 0xFFFFFFFF, buffer), c.count);
        EXPECT_EQ(BufferBytes(buffer), Slice(expected, 4, expected.size() - 4));
    }
}

TEST(DMPassingList, EmptyOldFileBecomesHeaderOnly) {
    TempFolder folder;
    // A header for 3.0 Build 0 with no records behind it: there is nothing to convert, yet the
    // version must still be brought up to date.
    WriteBytes(folder.Path() / "Passings.dat", {0x00, 0x00, 0x00, 0x03});
    RecordingServices services;
    CDMPassingList list(services, folder.Path());
    ASSERT_TRUE(list.Open());
    EXPECT_EQ(Contents(folder.Path()), (std::map<std::string, Bytes>{{"Passings.data", kHeader}}));
    EXPECT_EQ(list.GetNextPassingID(), 0u);
}

TEST(DMPassingList, NewStoreStartsWithTheHeader) {
    TempFolder folder;
    RecordingServices services;
    CDMPassingList list(services, folder.Path());
    ASSERT_TRUE(list.Open());
    EXPECT_EQ(ReadBytes(folder.Path() / "Passings.data"), kHeader);
    EXPECT_EQ(list.GetNextPassingID(), 0u);
    EXPECT_FALSE(services.Logged("converted"));
}

TEST(DMPassingList, CutRecordAtTheEndIsIgnoredAndOverwritten) {
    TempFolder folder;
    const Bytes file = Fixture("Passings_302.data");  // three records and 20 bytes of a fourth
    const fs::path path = folder.Path() / "Passings.data";
    WriteBytes(path, file);
    RecordingServices services;
    {
        // The file has 4 + 3 * 47 + 20 = 165 bytes. Only whole records count, so the next id is 3.
        CDMPassingList list(services, folder.Path());
        ASSERT_TRUE(list.Open());
        EXPECT_EQ(list.GetNextPassingID(), 3u);
        EXPECT_TRUE(services.Logged("20 bytes after the last whole passing ignored")) << services.LogText();
        EXPECT_EQ(ReadBytes(path), file);  // opening changes nothing

        const Bytes record = Slice(file, 4 + 47, 47);
        // Passing 3 belongs at 4 + 3 * 47 = 145, where the cut record starts. Its 47 bytes cover
        // the 20 stale ones, and the file ends at 192 with four whole records.
        ASSERT_TRUE(list.WritePassing(PassingFrom(record, 3)));
        EXPECT_EQ(list.GetNextPassingID(), 4u);
    }
    const Bytes after = ReadBytes(path);
    ASSERT_EQ(after.size(), 4u + 4 * 47);
    EXPECT_EQ(Slice(after, 0, 4 + 3 * 47), Slice(file, 0, 4 + 3 * 47));
    Bytes fourth = Slice(file, 4 + 47, 47);
    // Setting the lowest byte is enough, because the record taken from the fixture has an id below
    // 256.
    fourth[0] = 3;
    EXPECT_EQ(Slice(after, 4 + 3 * 47, 47), fourth);

    // The first list went out of scope above, so this one has to get its state from the disk
    // alone.
    CDMPassingList again(services, folder.Path());
    ASSERT_TRUE(again.Open());
    EXPECT_EQ(again.GetNextPassingID(), 4u);
}

TEST(DMPassingList, NewerVersionIsRefusedAndLeftAlone) {
    TempFolder folder;
    Bytes file = {0x03, 0x00, 0x00, 0x03};
    // One full record's worth of filler makes the size valid, 4 + 47 bytes, so the version is the
    // only reason for refusing.
    file.resize(4 + 47, 0x44);
    WriteBytes(folder.Path() / "Passings.data", file);
    RecordingServices services;
    CDMPassingList list(services, folder.Path());
    EXPECT_FALSE(list.Open());
    EXPECT_FALSE(list.IsOpen());
    EXPECT_TRUE(services.Logged("Passings.data refused: version 3.0 Build 3 is newer than 3.0 Build 2"))
        << services.LogText();
    CDMPassing passing(0);
    // Id 0 could be written in an open store; it fails because the store is closed, and the newer
    // file keeps its bytes.
    EXPECT_FALSE(list.WritePassing(passing));
    EXPECT_EQ(Contents(folder.Path()), (std::map<std::string, Bytes>{{"Passings.data", file}}));
}

TEST(DMPassingList, ReadPassingsRanges) {
    TempFolder folder;
    const Bytes file = Fixture("Passings_302.data");
    WriteBytes(folder.Path() / "Passings.data", file);
    RecordingServices services;
    CDMPassingList list(services, folder.Path());
    ASSERT_TRUE(list.Open());
    struct Case {
        DWORD begin;
        DWORD end;
        DWORD count;
    };
    // Both ends are inclusive, so 0..2 gives three passings. An end past the last one is cut back,
    // as in 2..100, which gives one. A begin past the last or a reversed range gives none and is
    // no error.
    const Case cases[] = {{0, 2, 3}, {1, 0xFFFFFFFF, 2}, {2, 100, 1}, {0, 0, 1}, {3, 5, 0}, {2, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.begin) + ".." + std::to_string(c.end));
        CKXBuffer buffer(64);
        buffer << static_cast<DWORD>(0xABCDEF01);  // records go after what the buffer holds
        ASSERT_EQ(list.ReadPassings(c.begin, c.end, buffer), c.count);
        // The records are added behind the data while the buffer's offset stays put. For 0..2 the
        // length becomes 4 + 3 * 47 = 145.
        EXPECT_EQ(buffer.GetOffset(), 4u);
        EXPECT_EQ(buffer.GetDataLength(), 4 + c.count * 47);
        if (c.count != 0) {
            EXPECT_EQ(Slice(BufferBytes(buffer), 4, c.count * 47),
                      Slice(file, 4 + c.begin * 47, c.count * 47));
        }
    }
    CDMPassing passing(0);
    ASSERT_TRUE(list.ReadPassing(2, passing));
    EXPECT_EQ(passing.GetPassingID(), 2u);
    EXPECT_FALSE(list.ReadPassing(3, passing));
}

TEST(DMPassingList, WritesInPlaceAndRefusesHoles) {
    TempFolder folder;
    const Bytes file = Fixture("Passings_302.expected");
    const fs::path path = folder.Path() / "Passings.data";
    WriteBytes(path, file);
    RecordingServices services;
    CDMPassingList list(services, folder.Path());
    ASSERT_TRUE(list.Open());
    const Bytes third = Slice(file, 4 + 2 * 47, 47);

    // A correction rewrites exactly its own record.
    ASSERT_TRUE(list.WritePassing(PassingFrom(third, 1)));
    Bytes expected = file;
    Bytes moved = third;
    moved[0] = 1;
    std::copy(moved.begin(), moved.end(), expected.begin() + 4 + 47);
    EXPECT_EQ(ReadBytes(path), expected);

    // A batch of two appends and one correction.
    const CDMPassing a = PassingFrom(third, 3), b = PassingFrom(third, 4), c = PassingFrom(third, 0);
    // Id 4 is allowed only because id 3 comes before it in the same batch and moves the next id
    // on. The correction of passing 0 leaves the next id alone.
    ASSERT_TRUE(list.WritePassings({&a, &b, &c}));
    EXPECT_EQ(list.GetNextPassingID(), 5u);
    Bytes now = ReadBytes(path);
    ASSERT_EQ(now.size(), 4u + 5 * 47);
    for (DWORD id : {0u, 3u, 4u}) {
        Bytes record = third;
        record[0] = static_cast<std::uint8_t>(id);
        EXPECT_EQ(Slice(now, 4 + id * 47, 47), record) << id;
    }

    // An id past the next one would leave a hole: nothing of the batch is written.
    const CDMPassing d = PassingFrom(third, 5), e = PassingFrom(third, 7);
    // Passing 5 alone would fit and makes the next id 6, then 7 leaves a gap. The file stays
    // unchanged, so the whole batch must be checked before the first write.
    EXPECT_FALSE(list.WritePassings({&d, &e}));
    EXPECT_TRUE(services.Logged("passing id 7 is past the next id 6")) << services.LogText();
    EXPECT_EQ(ReadBytes(path), now);
    EXPECT_EQ(list.GetNextPassingID(), 5u);
}

// A crash at any step of a conversion leaves the passings: either the old file is still there
// and is converted again at the next start, or the complete new file is in place.
TEST(DMPassingList, CrashDuringConversionLosesNothing) {
    for (const char* storedAs : {"Passings.dat", "Passings.data"}) {
        SCOPED_TRACE(storedAs);
        TempFolder folder;
        const Bytes old = Fixture("Passings_301.dat");
        const Bytes expected = Fixture("Passings_301.expected");
        WriteBytes(folder.Path() / storedAs, old);

        // Owning pointers keep the snapshot folders on the disk until the restarts below have used
        // them.
        std::vector<std::pair<std::string, std::unique_ptr<TempFolder>>> crashes;
        RecordingServices services;
        CDMPassingList list(services, folder.Path());
        // The observer must be set before Open, since the conversion runs inside it. Each call
        // copies the folder as it is at that step.
        list.SetConvertObserver([&](CDMPassingList::ConvertStep step) {
            const std::string name = std::to_string(static_cast<int>(step));
            crashes.emplace_back(name, Snapshot(folder.Path()));
            if (step == CDMPassingList::ConvertStep::NewFileWritten) {
                // Not yet synced: a crash may keep only part of the new file.
                auto cut = Snapshot(folder.Path());
                // Leaves 155 bytes, three whole records and 10 bytes of the fourth out of ten.
                // Using this file as it is would lose seven passings.
                fs::resize_file(cut->Path() / "Passings.new", 4 + 3 * 47 + 10);
                crashes.emplace_back(name + " cut", std::move(cut));
            }
        });
        ASSERT_TRUE(list.Open()) << services.LogText();
        // Three steps give one snapshot each, and the cut copy is the fourth. The exact count
        // keeps the loop below from passing with a step left out.
        ASSERT_EQ(crashes.size(), 4u);

        for (const auto& [step, disk] : crashes) {
            SCOPED_TRACE("crash at step " + step);
            const std::map<std::string, Bytes> left = Contents(disk->Path());
            // When the old data is stored as Passings.data, both versions use the same name, so
            // only the content tells which one is present.
            const bool oldThere = left.count(storedAs) != 0 && left.at(storedAs) == old;
            const bool newThere = left.count("Passings.data") != 0 && left.at("Passings.data") == expected;
            EXPECT_TRUE(oldThere || newThere);

            RecordingServices restart;
            CDMPassingList again(restart, disk->Path());
            ASSERT_TRUE(again.Open()) << restart.LogText();
            EXPECT_EQ(again.GetNextPassingID(), 10u);
            // The restart must reach the same end state from every snapshot, including removal of
            // a leftover Passings.new.
            EXPECT_EQ(Contents(disk->Path()), (std::map<std::string, Bytes>{{"Passings.data", expected}}));
        }
    }
}

TEST(DMPassingList, FailedConversionKeepsTheOldFileAndTheStoreClosed) {
    TempFolder folder;
    const Bytes old = Fixture("Passings_300.dat");
    WriteBytes(folder.Path() / "Passings.dat", old);
    // A folder with the name of the intermediate file makes the conversion fail before the old
    // file is touched.
    fs::create_directory(folder.Path() / "Passings.new");  // cannot be created as a file
    RecordingServices services;
    CDMPassingList list(services, folder.Path());
    EXPECT_FALSE(list.Open());
    EXPECT_FALSE(list.IsOpen());
    EXPECT_TRUE(services.Logged("Passings.dat refused: not converted from version 3.0 Build 0"))
        << services.LogText();
    EXPECT_EQ(ReadBytes(folder.Path() / "Passings.dat"), old);
    EXPECT_FALSE(fs::exists(folder.Path() / "Passings.data"));
    CDMPassing passing(0);
    EXPECT_FALSE(list.WritePassing(passing));
}

TEST(DMFile, ShortReadFails) {
    TempFolder folder;
    WriteBytes(folder.Path() / "f", Bytes(10, 1));
    CDMFile file;
    ASSERT_TRUE(file.Open(folder.Path() / "f", false, false));
    Bytes bytes(8);
    // Offset 2 plus 8 bytes ends exactly at the file's 10 bytes. From offset 3 one byte is
    // lacking, and a partial read counts as a failure.
    EXPECT_TRUE(file.ReadAt(2, bytes.data(), 8));
    EXPECT_FALSE(file.ReadAt(3, bytes.data(), 8));
    EXPECT_NE(file.GetError().find("short read"), std::string::npos) << file.GetError();
    EXPECT_FALSE(file.ReadAt(100, bytes.data(), 1));
}

}  // namespace dmpassing_list_test
