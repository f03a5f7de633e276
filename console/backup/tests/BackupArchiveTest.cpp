/*
 * Checks the backup file format and the rules that decide which files go into a backup or come
 * back from one. Small helpers build payloads, gzip streams and whole files from their fields, so
 * that a test can spoil one field and leave the others correct. The archive tests write and read
 * through the real functions and then feed in damaged input, expecting a refusal and an emptied
 * result. The remaining tests are tables of paths and names with the answer expected for each.
 */
#include "console/backup/BackupArchive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "kernel/Format.h"
#include "platform/Coding.h"

namespace backup_archive_test {
using namespace BackupArchive;

using Bytes = std::vector<BYTE>;

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// One gzip stream of `data`.
Bytes Gzip(const Bytes& data) {
    // compressBound() reckons with zlib's own wrapper of 6 bytes, whereas a gzip header and
    // trailer take at least 18; the extra 64 bytes cover the difference.
    Bytes out(compressBound(static_cast<uLong>(data.size())) + 64);
    DWORD length = static_cast<DWORD>(out.size());
    // length goes in as the buffer's capacity and comes back as the bytes used. EXPECT is needed
    // here, since the ASSERT macros return without a value and do not compile in a function that
    // returns one.
    EXPECT_EQ(CompressBuffer(out.data(), &length, data.data(), static_cast<DWORD>(data.size())), 0);
    out.resize(length);
    return out;
}

void PutDword(Bytes& bytes, DWORD value) {
    platform::AppendLittleEndian(bytes, value);
}

// A ".kvz" file assembled by hand from its fields.
Bytes Kvz(DWORD version, DWORD payloadLength, DWORD count, const Bytes& compressed) {
    // The header is four little-endian numbers, 16 bytes in all, followed by the stream. The
    // stored compressed length is taken from the real data, so callers can falsify the version,
    // the payload length and the count, but not this field.
    Bytes file;
    PutDword(file, version);
    PutDword(file, payloadLength);
    PutDword(file, count);
    PutDword(file, static_cast<DWORD>(compressed.size()));
    file.insert(file.end(), compressed.begin(), compressed.end());
    return file;
}

// Joins the entries in the given order without a count; the count belongs to the file header and
// is passed separately.
Bytes Payload(const std::vector<Entry>& entries) {
    Bytes payload;
    for (const Entry& entry : entries)
        EXPECT_TRUE(AppendEntry(payload, entry.path, entry.contents));
    return payload;
}

// The set includes a path with a leading backslash, an empty file, and contents of 70000 bytes,
// more than a 16-bit length could hold.
const std::vector<Entry> kEntries = {
    {"Data\\RestoreBackup\\Runs.data", ToBytes("runs of the season")},
    {"Points\\Default.xml", ToBytes("<points/>")},
    {"\\ErrorReport.txt", {}},
    {"Documents\\A4\\Results.pmt", Bytes(70000, 0x5a)},
};

TEST(BackupArchiveTest, RoundTripKeepsPathsContentsAndOrder) {
    const Bytes payload = Payload(kEntries);
    Bytes file;
    // The 4 is the number of entries in the payload. The caller supplies it, and it must match
    // what AppendEntry() put in.
    ASSERT_TRUE(WriteArchive(payload, 4, file, nullptr));
    EXPECT_EQ(platform::LoadDword(file.data()), 0x02000001u);
    EXPECT_EQ(platform::LoadDword(file.data() + 4), payload.size());
    EXPECT_EQ(platform::LoadDword(file.data() + 8), 4u);
    // The stream fills the rest of the file after the 16 header bytes, with nothing behind it.
    EXPECT_EQ(platform::LoadDword(file.data() + 12), file.size() - 16);
    // One gzip stream, as any gzip reader takes it.
    EXPECT_EQ(file[16], 0x1f);
    EXPECT_EQ(file[17], 0x8b);

    std::vector<Entry> read;
    std::string error;
    ASSERT_TRUE(ReadArchive(file, read, &error)) << error;
    // Has to be an ASSERT, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(read.size(), kEntries.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].path, kEntries[i].path);  // backslashes kept
        EXPECT_EQ(read[i].contents, kEntries[i].contents);
    }

    // A backup of nothing still makes a file that reads back as empty.
    ASSERT_TRUE(WriteArchive({}, 0, file, nullptr));
    // read still holds the four entries from above, so the empty result also shows that reading
    // replaces old contents instead of adding to them.
    EXPECT_TRUE(ReadArchive(file, read, nullptr));
    EXPECT_TRUE(read.empty());
}

TEST(BackupArchiveTest, OneErrorReportOfAHundredBytesMakesAPayloadOf124Bytes) {
    Bytes payload;
    ASSERT_TRUE(AppendEntry(payload, "\\ErrorReport.txt", Bytes(100, 'e')));
    // 4 bytes for the path length, 16 for the path, 4 for the contents length and 100 for the
    // contents make 124.
    EXPECT_EQ(payload.size(), 124u);
    Bytes file;
    ASSERT_TRUE(WriteArchive(payload, 1, file, nullptr));
    EXPECT_EQ(platform::LoadDword(file.data() + 4), 124u);
    EXPECT_EQ(platform::LoadDword(file.data() + 8), 1u);
    // path length, path, contents length
    EXPECT_EQ(platform::LoadDword(payload.data()), 16u);
    EXPECT_EQ(std::string(payload.begin() + 4, payload.begin() + 20), "\\ErrorReport.txt");
    // The contents length follows the path directly, without padding or a terminator: 4 + 16 = 20.
    EXPECT_EQ(platform::LoadDword(payload.data() + 20), 100u);
}

TEST(BackupArchiveTest, VersionsUpToTheOwnAreReadNewerAreRefused) {
    const Bytes payload = Payload({kEntries[1]});
    const Bytes compressed = Gzip(payload);
    struct Row {
        DWORD version;
        bool read;
    };
    // Versions compare as unsigned numbers. As a signed value 0xFFFFFFFF would be -1 and would
    // pass for an old version.
    for (const Row row : {Row{0x01000000, true}, Row{0x02000000, true}, Row{0x02000001, true},
                          Row{0x02000002, false}, Row{0xFFFFFFFF, false}}) {
        SCOPED_TRACE(row.version);
        std::vector<Entry> read;
        std::string error;
        EXPECT_EQ(
            ReadArchive(Kvz(row.version, static_cast<DWORD>(payload.size()), 1, compressed), read, &error),
            row.read);
        if (!row.read) {
            EXPECT_EQ(error, "Incompatible file");
        }
        // A refused file must leave no entries behind, even though its stream and its fields are
        // otherwise correct.
        EXPECT_EQ(read.size(), row.read ? 1u : 0u);
    }
}

TEST(BackupArchiveTest, DamagedAndHostileArchivesAreRefused) {
    const Bytes payload = Payload(kEntries);
    const DWORD length = static_cast<DWORD>(payload.size());
    const Bytes compressed = Gzip(payload);
    Bytes good;
    ASSERT_TRUE(WriteArchive(payload, 4, good, nullptr));

    Bytes trailing = good;
    trailing.push_back(0);
    Bytes flipped = good;
    // Half the file size lies well past the 16 header bytes, so the changed bit falls into the
    // compressed stream.
    flipped[good.size() / 2] ^= 0x40;
    // The gzip format allows streams to be joined, but an archive must hold exactly one. The
    // stored compressed length covers both here, so the second stream is the only thing wrong.
    Bytes twoStreams = compressed;
    const Bytes second = Gzip(payload);
    twoStreams.insert(twoStreams.end(), second.begin(), second.end());
    // A payload whose last entry claims more bytes than there are.
    Bytes longEntry;
    AppendEntry(longEntry, "Points\\a.xml", ToBytes("abc"));
    // The path "Points\a.xml" has 12 characters, so the contents length sits at 4 + 12 = 16. The
    // value is chosen near the 32-bit limit: adding it to the offset 20 would wrap round to 4 and
    // slip past a check that adds before it compares.
    platform::StoreDword(longEntry.data() + 4 + 12, 0xFFFFFFF0);
    // A payload with bytes after its last entry.
    Bytes extra = payload;
    // The matching row promises length + 1 and still 4 entries, so all the numbers agree and only
    // the unused last byte gives the file away.
    extra.push_back(1);
    // About 1 MB of zeros, a stream of some 1 kB: the header must promise it exactly.
    const Bytes zeros(1 << 20, 0);
    const Bytes zerosPacked = Gzip(zeros);

    struct Row {
        const char* name;
        Bytes file;
    };
    // Rows built with Kvz() carry a correct compressed length, so a refusal must come from the
    // fault named in the row. The payload of kEntries is 70145 bytes long; the rows with one byte
    // less or more show that the promised length must match exactly. The last row skips the
    // 10-byte gzip header to leave bare deflate data.
    const Row rows[] = {
        {"empty file", {}},
        {"header cut short", Bytes(good.begin(), good.begin() + 10)},
        {"compressed contents cut short", Bytes(good.begin(), good.end() - 1)},
        {"trailing byte after the compressed contents", trailing},
        {"flipped bit in the stream", flipped},
        {"two gzip streams", Kvz(0x02000001, length, 4, twoStreams)},
        {"payload length too small", Kvz(0x02000001, length - 1, 4, compressed)},
        {"payload length too large", Kvz(0x02000001, length + 1, 4, compressed)},
        {"payload length beyond any inflate ratio", Kvz(0x02000001, 0x7FFFFFFF, 4, compressed)},
        {"payload length beyond the limit", Kvz(0x02000001, 0xFFFFFFFF, 4, zerosPacked)},
        {"zero bomb with a small promise", Kvz(0x02000001, 4096, 0, zerosPacked)},
        {"file count too large", Kvz(0x02000001, length, 5, compressed)},
        {"file count impossible", Kvz(0x02000001, length, 0xFFFFFFFF, compressed)},
        {"file count too small", Kvz(0x02000001, length, 3, compressed)},
        {"entry length past the payload",
         Kvz(0x02000001, static_cast<DWORD>(longEntry.size()), 1, Gzip(longEntry))},
        {"bytes after the last entry", Kvz(0x02000001, length + 1, 4, Gzip(extra))},
        {"not gzip but raw deflate data",
         Kvz(0x02000001, length, 4, Bytes(compressed.begin() + 10, compressed.end()))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starting with an entry already in the list shows that a refusal clears the caller's list
        // and does not merely leave it alone.
        std::vector<Entry> read = {Entry{"left over", {}}};
        std::string error;
        EXPECT_FALSE(ReadArchive(row.file, read, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(read.empty());
    }
    // Every prefix of a good file is refused.
    for (std::size_t cut = 0; cut < good.size(); cut += 97) {
        std::vector<Entry> read;
        EXPECT_FALSE(
            ReadArchive(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)), read, nullptr))
            << cut;
    }
}

// The older format has no outer header: the whole file is one gzip stream that holds a number, the
// entry count and then the entries, laid out as AppendEntry() writes them. Its paths are bare file
// names.
TEST(BackupArchiveTest, OlderBackupFilesAreReadAndDamagedOnesRefused) {
    Bytes contents;
    PutDword(contents, 0x12345678);  // not interpreted
    PutDword(contents, 2);
    AppendEntry(contents, "Tracks.data", ToBytes("tracks"));
    AppendEntry(contents, "Runs.data", ToBytes("runs"));
    std::vector<Entry> read;
    std::string error;
    ASSERT_TRUE(ReadOldBackup(Gzip(contents), read, &error)) << error;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].path, "Tracks.data");
    EXPECT_EQ(read[1].contents, ToBytes("runs"));

    Bytes negative = contents;
    // The count is the second number, at offset 4. Read as a signed value, 0xFFFFFFFF is -1.
    platform::StoreDword(negative.data() + 4, 0xFFFFFFFF);
    Bytes tooMany = contents;
    platform::StoreDword(tooMany.data() + 4, 3);
    Bytes packed = Gzip(contents);
    Bytes trailing = packed;
    // 0x1f is also the first byte of a gzip header, so the extra byte looks like the beginning of
    // another stream and must still be refused.
    trailing.push_back(0x1f);
    // Ten times its size is what an older file inflates to at most.
    const Bytes zeros(1 << 20, 0);
    struct Row {
        const char* name;
        Bytes file;
    };
    const Row rows[] = {
        {"no gzip stream", contents},
        {"negative count", Gzip(negative)},
        {"count past the contents", Gzip(tooMany)},
        {"stream cut short", Bytes(packed.begin(), packed.end() - 4)},
        {"bytes after the stream", trailing},
        {"inflates to more than ten times its size", Gzip(zeros)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // In the first row read still holds the two entries of the good file, so that row shows
        // that a refusal empties the list.
        EXPECT_FALSE(ReadOldBackup(row.file, read, &error));
        EXPECT_TRUE(read.empty());
    }
}

TEST(BackupArchiveTest, ChoiceOfFilesForABackup) {
    struct Row {
        const char* directory;
        const char* name;
        bool taken;
    };
    // Rows are paired to show where a rule ends: "Data" is refused while its subfolder
    // "RestoreBackup" is taken, and "Points" takes an XML file but not a text file. Upper and
    // lower case make no difference, and an error report is taken from the top folder as well as
    // from "Config".
    const Row rows[] = {
        {"Data\\RestoreBackup", "Events.data", true},
        {"Data", "Events.data", false},  // the live data folder
        {"Config", "Server.ini", false},
        {"", "ErrorReport.txt", true},
        {"Log", "DataManager12172026.log", true},
        {"Points", "readme.txt", false},
        {"Points", "Scheme.datax", true},  // the ending is only contained
        {"POINTS", "F1.XML", true},
        {"Documents\\A4", "Results.pmt", true},
        {"Templates", "Import.xml", false},
        {"Logbook", "a.log", true},  // the folder only begins with "log"
        {"Config", "ErrorReport.txt", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(BackupFile(row.directory, row.name), row.taken) << row.directory << "\\" << row.name;
}

TEST(BackupArchiveTest, ChoiceOfFilesForARestore) {
    // The values stand for events, championships, printouts and first generation, in that order.
    const RestoreBoxes eventsOnly{true, false, false, false};
    const RestoreBoxes printoutsOnly{false, false, true, false};
    const RestoreBoxes championshipsOnly{false, true, false, false};
    const RestoreBoxes all{true, true, true, false};
    struct Row {
        const char* path;
        RestoreBoxes boxes;
        const char* target;  // null: skipped
    };
    // A target is the path with backslashes, so "Points/Sub/F1.xml" comes back as
    // "Points\Sub\F1.xml". Refused are a leading backslash, the parts "." and "..", empty parts,
    // drive letters, a folder without a file name, and endings such as ".so" or ".sh" even inside
    // a permitted folder.
    const Row rows[] = {
        {"Data\\RestoreBackup\\Events.data", eventsOnly, "Data\\RestoreBackup\\Events.data"},
        {"Data\\RestoreBackup\\Events.data", printoutsOnly, nullptr},
        {"Points\\Default.xml", printoutsOnly, "Points\\Default.xml"},  // points always
        {"Documents\\A4\\Results.pmt", printoutsOnly, "Documents\\A4\\Results.pmt"},
        {"Documents\\A4\\Results.pmt", eventsOnly, nullptr},
        {"Log\\DataManager.log", all, nullptr},  // never written back
        {"\\ErrorReport.txt", all, nullptr},
        // The championships box alone restores the championships file, and nothing else of the data.
        {"Data\\RestoreBackup\\Championships.data", championshipsOnly,
         "Data\\RestoreBackup\\Championships.data"},
        {"Data\\RestoreBackup\\Events.data", championshipsOnly, nullptr},
        {"Data\\RestoreBackup\\Championships.data", all, "Data\\RestoreBackup\\Championships.data"},
        {"Points/Sub/F1.xml", eventsOnly, "Points\\Sub\\F1.xml"},
        // Hostile paths of a backup.
        {"\\Points\\x.xml", all, nullptr},
        {"Points\\..\\Config\\Server.xml", all, nullptr},
        {"Points\\.\\x.xml", all, nullptr},
        {"Points\\\\x.xml", all, nullptr},
        {"C:\\Points\\x.xml", all, nullptr},
        {"Config\\points.xml", all, nullptr},  // contains "points", lies elsewhere
        {"Data\\championship.data", all, nullptr},
        {"Data\\RestoreBackup", all, nullptr},
        {"Points", all, nullptr},
        {"Points\\Tarvex.plugin.so", all, nullptr},
        {"Points\\run.sh", all, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // Presence is compared first and the text only if both sides have one, so a wrong skip is
        // reported as a failure and an empty result is not dereferenced.
        const std::optional<std::string> target = RestoreTarget(row.path, row.boxes);
        EXPECT_EQ(target.has_value(), row.target != nullptr);
        if (target && row.target != nullptr) {
            EXPECT_EQ(*target, row.target);
        }
    }
    // With only the first-generation flag set the file is still accepted, although the events box
    // is off.
    EXPECT_EQ(OverWriteFile("Data\\RestoreBackup\\Runs.data", RestoreBoxes{false, false, false, true}), 1);
    // The path has 8 + 300 + 4 = 312 characters and is refused for its length, as its folder and
    // ending are acceptable.
    EXPECT_EQ(ConfineRestorePath(std::string("Points\\a") + std::string(300, 'b') + ".xml"), std::nullopt);
    // The explicit length keeps the zero character inside the string; without it the text would
    // stop after "Points\a".
    EXPECT_EQ(ConfineRestorePath(std::string("Points\\a\0.xml", 14)), std::nullopt);

    // Takes a bare file name and puts it into the work folder. Names with a separator or a colon,
    // without a stem, or with an ending other than ".data" give no target.
    EXPECT_EQ(WorkFolderTarget("Passings.data"), "Data\\RestoreBackup\\Passings.data");
    for (const char* name : {"..", ".data", "a\\b.data", "a/b.data", "c:x.data", "Setup.dat", ""})
        EXPECT_EQ(WorkFolderTarget(name), std::nullopt) << name;
}

TEST(BackupArchiveTest, SaveNameAndExtension) {
    // Thursday 17 December 2026, 22:55 local time.
    EXPECT_EQ(DefaultBackupName(1797548100), "Backup Thu 17 Dec 2026");
    // Zero is treated as an ordinary time, and a one-digit day is padded to two digits.
    EXPECT_EQ(DefaultBackupName(0), "Backup Thu 01 Jan 1970");
    EXPECT_EQ(WithBackupExtension("/home/t/Monday.KVZ", "KVZ"), "/home/t/Monday.KVZ");
    EXPECT_EQ(WithBackupExtension("/home/t/Monday", ""), "/home/t/Monday.kvz");
    // A foreign extension is kept and ".kvz" is added behind it, whereas the next name already
    // contains ".kvz" in the middle and stays unchanged.
    EXPECT_EQ(WithBackupExtension("/home/t/Monday.txt", "txt"), "/home/t/Monday.txt.kvz");
    EXPECT_EQ(WithBackupExtension("/home/t/a.kvz.old", "old"), "/home/t/a.kvz.old");
}

}  // namespace backup_archive_test
