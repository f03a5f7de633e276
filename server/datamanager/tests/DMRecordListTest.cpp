/*
 * Checks how a list is loaded from and saved to a rotating set of files: a setup file, a current
 * file and an old copy in the backup folder. Loading prefers the setup file, then the current
 * file, then the old one, and passes the records to callbacks that fill a map. Saving moves the
 * previous current file to the old copy before the new one takes its place. The two are linked by
 * the currentRefused flag: a load sets it when the current file was refused and kept out of the
 * rotation, and the next save takes it by reference and clears it.
 */
#include "server/datamanager/DMRecordList.h"

#include <gtest/gtest.h>

#include <map>

#include "kernel/Format.h"
#include "kernel/KXBuffer.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/Datablock.h"
#include "server/datamanager/tests/DMListTestSupport.h"

namespace dmrecord_list_test {

const DMListFileNames kNames{"TrackSetup.dat", "Tracks.data", "TracksOld.data", "Tracks"};

// Appends the low byte first, so 0x7FFFFFFF becomes FF FF FF 7F.
void Put32(Bytes& bytes, DWORD value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A list file of records "id 4, name": `damagedAt` gets a name length far past the end.
Bytes ListFile(DWORD version, DWORD count, int damagedAt = -1) {
    // The file is 8 bytes of version and count, then 9 bytes for each sound record: id, name
    // length 1 and one letter. Two records thus take 26 bytes, with ids 100 and 101 and names "a"
    // and "b".
    Bytes bytes;
    Put32(bytes, version);
    Put32(bytes, count);
    for (DWORD i = 0; i < count; ++i) {
        Put32(bytes, 100 + i);
        // The default of -1 matches no index, so the file is sound unless a caller names a record.
        // The damaged record ends after its length, and the records behind it still follow.
        if (static_cast<int>(i) == damagedAt) {
            Put32(bytes, 0x7FFFFFFF);
            continue;
        }
        Put32(bytes, 1);
        bytes.push_back(static_cast<std::uint8_t>('a' + i));
    }
    return bytes;
}

class RecordListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With an empty path the folders below would be relative to the working directory, where a
        // later remove_all would delete them. A failure here keeps the test body from running.
        ASSERT_FALSE(temp.Path().empty());
        data = temp.Path() / "Data";
        backup = data / "Backup";
        // The backup folder lies inside the data folder, so this creates both.
        std::filesystem::create_directories(backup);
        services.data = data;
        services.backup = backup;
    }

    DMListLoadOutcome Load() {
        // Emptied before each load so that nothing from an earlier one can pass for a loaded
        // record. The second callback empties the map again when the loader drops a file it has
        // partly read.
        records.clear();
        return DMLoadRotatingList(
            data, backup, kNames, 8, services,
            [&](CDatablock& block, DWORD) {
                // The id and name must be read in the order in which ListFile() and the saved
                // blocks write them.
                DWORD id = 0;
                std::string name;
                block >> id >> name;
                records[id] = name;
            },
            [&] { records.clear(); });
    }

    TempFolder temp;
    std::filesystem::path data;
    std::filesystem::path backup;
    ListServices services;
    std::map<DWORD, std::string> records;
};

TEST_F(RecordListTest, FallsBackToTheOldFileAndKeepsEveryRefusedFile) {
    // Each file is refused in favour of the old one; keptAside tells whether a copy under the
    // refused name is expected, which an empty file does not get.
    struct Case {
        const char* what;
        Bytes current;
        bool keptAside;
    };
    const Case cases[] = {
        {"empty", {}, false},
        {"newer", ListFile(kDataManagerVersion + 1, 2), true},
        {"truncated",
         [] {
             // Three records make 35 bytes. Cutting three leaves the last record without its
             // letter and half of its length.
             Bytes b = ListFile(kDataManagerVersion, 3);
             b.resize(b.size() - 3);
             return b;
         }(),
         true},
        {"seventh of ten damaged", ListFile(kDataManagerVersion, 10, 6), true},
        {"count past the end",
         [] {
             Bytes b = ListFile(kDataManagerVersion, 1);
             // Byte 4 is the low byte of the count, so the file announces 255 records and holds
             // one.
             b[4] = 0xFF;
             return b;
         }(),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This removes the backup folder too, so no old or refused file of the previous case is
        // left.
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(backup);
        WriteBytes(data / "Tracks.data", c.current);
        WriteBytes(backup / "TracksOld.data", ListFile(kDataManagerVersion, 2));

        DMListLoadOutcome outcome = Load();
        EXPECT_EQ(outcome.source, DMListSource::Old);
        // The file damaged at its seventh record has six readable ones before that, ids 100 to
        // 105. A count of 2 shows that they were dropped and not mixed with the old file's 100 and
        // 101.
        EXPECT_EQ(records.size(), 2u);
        // Loading copies the refused file aside; the file itself stays in place unchanged.
        EXPECT_EQ(ReadBytes(data / "Tracks.data"), c.current);
        EXPECT_EQ(outcome.setAside, c.keptAside ? 1 : 0);
        EXPECT_EQ(std::filesystem::exists(data / "Tracks.data.refused"), c.keptAside);
        if (c.keptAside) {
            EXPECT_EQ(ReadBytes(data / "Tracks.data.refused"), c.current);
        }

        // The refused file never takes the good old file's place: the first save leaves the old
        // file alone, the second rotates the file the first one wrote.
        EXPECT_TRUE(outcome.currentRefused);
        // A local copy, because the save changes the flag: the first save clears it, and from then
        // on saves rotate normally.
        bool currentRefused = outcome.currentRefused;
        CDatablock first;
        first << kDataManagerVersion << DWORD(1) << DWORD(7) << std::string("x");
        ASSERT_TRUE(DMSaveRotatingList(data, backup, kNames, first, services, currentRefused));
        EXPECT_FALSE(currentRefused);
        EXPECT_EQ(ReadBytes(backup / "TracksOld.data"), ListFile(kDataManagerVersion, 2));
        CDatablock second;
        second << kDataManagerVersion << DWORD(0);
        ASSERT_TRUE(DMSaveRotatingList(data, backup, kNames, second, services, currentRefused));
        EXPECT_EQ(ReadBytes(backup / "TracksOld.data"), BufferBytes(first));
        if (c.keptAside) {
            EXPECT_EQ(ReadBytes(data / "Tracks.data.refused"), c.current);
        }
        // The backup still reads: with the current file gone, the old one serves.
        std::filesystem::remove(data / "Tracks.data");
        // The refused copy is still in the folder here and must not be picked up as a list.
        EXPECT_EQ(Load().source, DMListSource::Old);
        EXPECT_EQ(records, (std::map<DWORD, std::string>{{7, "x"}}));
    }
}

// A refused current file that cannot be kept aside stays where the saves rotate it: its bytes
// survive as the old file.
TEST_F(RecordListTest, ARefusedFileThatCannotBeKeptAsideIsRotated) {
    const Bytes damaged = ListFile(kDataManagerVersion, 3, 1);
    WriteBytes(data / "Tracks.data", damaged);
    WriteBytes(backup / "TracksOld.data", ListFile(kDataManagerVersion, 2));
    // Every free name is taken by a different file.
    WriteBytes(data / "Tracks.data.refused", {1});
    // Together with the name without a number this takes 1000 names. The one-byte content differs
    // from the damaged file, so none of them counts as a copy already kept.
    for (int n = 1; n < 1000; ++n)
        WriteBytes(data / ("Tracks.data.refused" + std::to_string(n)), {1});
    DMListLoadOutcome outcome = Load();
    EXPECT_EQ(outcome.source, DMListSource::Old);
    EXPECT_EQ(outcome.setAside, 0);
    // With no copy made, the flag must stay false, or the save would replace the damaged file and
    // lose its only bytes. The price is the good old file, which the rotation overwrites.
    EXPECT_FALSE(outcome.currentRefused);
    bool currentRefused = outcome.currentRefused;
    CDatablock block;
    block << kDataManagerVersion << DWORD(0);
    ASSERT_TRUE(DMSaveRotatingList(data, backup, kNames, block, services, currentRefused));
    EXPECT_EQ(ReadBytes(backup / "TracksOld.data"), damaged);
}

TEST_F(RecordListTest, LoadsTheCurrentFileAndLeavesTheListEmptyWithoutFiles) {
    // Missing files are not an error: the source is None and the list stays empty.
    EXPECT_EQ(Load().source, DMListSource::None);
    EXPECT_TRUE(records.empty());

    WriteBytes(data / "Tracks.data", ListFile(kDataManagerVersion, 3));
    DMListLoadOutcome outcome = Load();
    EXPECT_EQ(outcome.source, DMListSource::Current);
    EXPECT_EQ(outcome.version, kDataManagerVersion);
    EXPECT_EQ(records, (std::map<DWORD, std::string>{{100, "a"}, {101, "b"}, {102, "c"}}));

    // A second refusal of the same file gets a name of its own.
    WriteBytes(data / "Tracks.data", ListFile(kDataManagerVersion, 3, 1));
    WriteBytes(data / "Tracks.data.refused", {1, 2, 3});
    // The plain name holds other bytes, so the copy goes to the next one, ending in 1.
    EXPECT_EQ(Load().setAside, 1);
    EXPECT_TRUE(std::filesystem::exists(data / "Tracks.data.refused1"));
    // The same refused file at the next start is not copied again.
    EXPECT_EQ(Load().setAside, 1);
    EXPECT_FALSE(std::filesystem::exists(data / "Tracks.data.refused2"));
}

TEST_F(RecordListTest, SetupFileWinsIsDeletedAndLogged) {
    // The setup file has one record and the current file three, so the size of the list tells
    // which was read. The older version in it is what brings about the conversion message.
    const DWORD old = MakeVersion(2, 0, 0);
    WriteBytes(data / "TrackSetup.dat", ListFile(old, 1));
    WriteBytes(data / "Tracks.data", ListFile(kDataManagerVersion, 3));
    DMListLoadOutcome outcome = Load();
    EXPECT_EQ(outcome.source, DMListSource::Setup);
    EXPECT_EQ(records.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(data / "TrackSetup.dat"));
    EXPECT_TRUE(services.Logged("TrackSetup.dat file converted from version: 2.0 Build 0"))
        << services.LogText();
}

TEST_F(RecordListTest, RotationKeepsThePreviousSave) {
    CDatablock first;
    first << kDataManagerVersion << DWORD(0);
    CDatablock second;
    second << kDataManagerVersion << DWORD(1) << DWORD(7) << std::string("x");
    bool currentRefused = false;
    ASSERT_TRUE(DMSaveRotatingList(data, backup, kNames, first, services, currentRefused));
    // The first save finds no current file, so there is nothing to rotate.
    EXPECT_FALSE(std::filesystem::exists(backup / "TracksOld.data"));
    ASSERT_TRUE(DMSaveRotatingList(data, backup, kNames, second, services, currentRefused));
    EXPECT_EQ(ReadBytes(backup / "TracksOld.data"), BufferBytes(first));
    EXPECT_EQ(ReadBytes(data / "Tracks.data"), BufferBytes(second));
    EXPECT_EQ(Load().source, DMListSource::Current);
    EXPECT_EQ(records.at(7), "x");
}

TEST_F(RecordListTest, AFailedSaveLeavesTheCurrentFileLoadable) {
    CDatablock first;
    first << kDataManagerVersion << DWORD(1) << DWORD(5) << std::string("k");
    bool currentRefused = false;
    ASSERT_TRUE(DMSaveRotatingList(data, backup, kNames, first, services, currentRefused));
    // The backup folder is gone: the previous copy cannot be kept, so nothing is replaced.
    std::filesystem::remove_all(backup);
    CDatablock second;
    second << kDataManagerVersion << DWORD(0);
    // The flag is false, so the save has to keep the previous file first. When that fails it
    // returns false before touching the current file, which still loads with its record.
    EXPECT_FALSE(DMSaveRotatingList(data, backup, kNames, second, services, currentRefused));
    EXPECT_EQ(ReadBytes(data / "Tracks.data"), BufferBytes(first));
    EXPECT_EQ(Load().source, DMListSource::Current);
    EXPECT_EQ(records.at(5), "k");
}

}  // namespace dmrecord_list_test
