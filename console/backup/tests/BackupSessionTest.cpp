/*
 * Drives a backup session through complete backups and restores without a server or a window. Each
 * test starts the work, then plays the server by calling the session's callbacks with the ids that
 * the recording services handed out, and checks the requests logged, the progress, the file lines
 * and the final outcome. A backup runs from the backup request through a listing and the file
 * reads to an archive on disk. A restore runs from the archive through emptying the work folder
 * and the file writes to the restore request. Archives and target files are real files in a
 * temporary folder.
 */
#include "console/backup/BackupSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/backup/tests/BackupTestSupport.h"
#include "kernel/Format.h"
#include "platform/Coding.h"
#include "platform/Files.h"
#include "platform/tests/TempFolder.h"

namespace fs = std::filesystem;
using backuptest::Bytes;
using backuptest::File;

namespace backup_session_test {

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Keeps each notification in the order it came, so a test can compare whole sequences and would
// notice a repeated progress step or a second outcome.
class RecordingDisplay : public CBackupSessionDisplay {
public:
    void OnProgress(int position) override { progress.push_back(position); }
    void OnFileLine(const std::string& line) override { lines.push_back(line); }
    void OnFinished(const CBackupOutcome& outcome) override { outcomes.push_back(outcome); }

    std::vector<int> progress;
    std::vector<std::string> lines;
    std::vector<CBackupOutcome> outcomes;
};

class BackupSessionTest : public ::testing::Test {
protected:
    // Lists `entries` as the reply to the last listing request.
    void AnswerListing(std::vector<CDirectoryEntry> entries) {
        // The answer goes to the newest id, so call this before the session sends any other
        // request that takes an id. An empty list is still passed as a list, not as null.
        session.OnFileGetDirectory(services.lastId, &entries);
    }

    std::string Local(const std::string& name) const { return (temp.Path() / name).string(); }

    TempFolder temp;
    backuptest::RecordingServices services;
    RecordingDisplay display;
    // Declared last because it is built from references to services and display, which must exist
    // before it and outlive it.
    CBackupSession session{services, display};
};

TEST_F(BackupSessionTest, BackupOfFourFilesReportsTheProgressAndWritesTheFile) {
    const std::string target = Local("Monday.kvz");
    session.StartBackup(target);
    EXPECT_EQ(services.log, (std::vector<std::string>{"backup Data\\RestoreBackup"}));
    // Ids from the recorder start at 101, so 12345 matches no request. If the session took this
    // answer, the null listing would disturb the work before the backup was even created.
    session.OnFileGetDirectory(12345, nullptr);  // not ours: ignored
    session.OnBackupCreated();
    EXPECT_EQ(services.log.back(), "list ");
    EXPECT_EQ(display.progress, (std::vector<int>{20}));

    // The listing mixes what must be read with what must not: a folder entry, a configuration file
    // and the live Data\Runs.data are passed over, while the copy of Runs.data in the work folder
    // is taken.
    CDirectoryEntry folder = File("", "Points");
    folder.folderFlag = 1;
    AnswerListing({folder, File("Points", "F1.xml"), File("Config", "Server.ini"), File("Data", "Runs.data"),
                   File("Data\\RestoreBackup", "Runs.data"), File("", "ErrorReport.txt"),
                   File("Log", "Server.log")});
    ASSERT_EQ(services.reads.size(), 4u);
    std::vector<std::string> paths;
    // The map is ordered by id and ids only grow, so this gives the paths in the order they were
    // requested.
    for (const auto& [id, path] : services.reads)
        paths.push_back(path);
    // A path is folder, backslash, name. A file in the root has an empty folder, hence the leading
    // backslash of \ErrorReport.txt.
    EXPECT_EQ(paths, (std::vector<std::string>{"Points\\F1.xml", "Data\\RestoreBackup\\Runs.data",
                                               "\\ErrorReport.txt", "Log\\Server.log"}));

    // Answered out of order; one read fails and is left out.
    std::vector<std::pair<DWORD, std::string>> order(services.reads.rbegin(), services.reads.rend());
    for (const auto& [id, path] : order) {
        Bytes data = ToBytes("contents of " + path);
        const bool fails = path == "Log\\Server.log";
        // A failed read arrives as null data with result 0, and the text then holds the error
        // message instead of the path.
        session.OnFileRead(id, fails ? nullptr : &data, fails ? 0 : 1,
                           fails ? "Cannot find file:\r\nx" : path);
        session.OnFileRead(id, &data, 1, path);  // a second answer counts nothing
    }
    // The steps between 20 and 90 fit 25 + 50 * n / 4 rounded down: 37, 50, 62 and 75 for the four
    // answers. The failed read counts as an answer too, otherwise the work would never reach its
    // end; the repeated answers add no step.
    EXPECT_EQ(display.progress, (std::vector<int>{20, 37, 50, 62, 75, 90, 100}));
    // Lines follow the order of the answers, not of the requests. The failed log file was answered
    // first and gets no line here.
    EXPECT_EQ(display.lines, (std::vector<std::string>{"\\ErrorReport.txt", "Data\\RestoreBackup\\Runs.data",
                                                       "Points\\F1.xml"}));
    ASSERT_EQ(display.outcomes.size(), 1u);
    EXPECT_EQ(display.outcomes[0].kind, CBackupOutcome::kDone);
    // The copy of the work folder is removed again.
    EXPECT_EQ(services.log.back(), "remove Data\\RestoreBackup\\Runs.data");

    std::optional<std::string> file = platform::ReadWholeFile(target);
    ASSERT_TRUE(file);
    std::vector<BackupArchive::Entry> entries;
    ASSERT_TRUE(BackupArchive::ReadArchive(ToBytes(*file), entries, nullptr));
    ASSERT_EQ(entries.size(), 3u);
    // The archive also keeps the order of the answers, so the file requested first, Points\F1.xml,
    // is the last of the three entries.
    EXPECT_EQ(entries[0].path, "\\ErrorReport.txt");
    EXPECT_EQ(entries[2].contents, ToBytes("contents of Points\\F1.xml"));
    // Only the backup file is left in its folder: no temp file.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
}

TEST_F(BackupSessionTest, BackupEndsWithAMessageWhenNothingIsListedOrTheFileCannotBeWritten) {
    session.StartBackup(Local("a.kvz"));
    session.OnBackupCreated();
    // A configuration file is not part of a backup, so the filtered listing is empty and the work
    // ends without a single read.
    AnswerListing({File("Config", "Server.ini")});
    ASSERT_EQ(display.outcomes.size(), 1u);
    EXPECT_EQ(display.outcomes[0].kind, CBackupOutcome::kNothingToDo);
    EXPECT_FALSE(display.outcomes[0].message.empty());
    // The same session is used again below, so it has to be idle after this outcome.
    EXPECT_FALSE(session.IsWorking());

    // The target's folder does not exist: reported, nothing left behind.
    const std::string target = Local("missing/folder/b.kvz");
    session.StartBackup(target);
    session.OnBackupCreated();
    AnswerListing({File("Points", "F1.xml")});
    Bytes data = ToBytes("x");
    // The bad target only shows once the last read is answered, because that is when the archive
    // is written. The first backup asked for no reads, so the newest id belongs to this one.
    session.OnFileRead(services.reads.rbegin()->first, &data, 1, "Points\\F1.xml");
    ASSERT_EQ(display.outcomes.size(), 2u);
    EXPECT_EQ(display.outcomes[1].kind, CBackupOutcome::kFailed);
    // Its free space cannot be read: the message names the folder.
    EXPECT_NE(display.outcomes[1].message.find(Local("missing/folder")), std::string::npos)
        << display.outcomes[1].message;
    EXPECT_FALSE(fs::exists(target));

    // No answer to the backup request.
    session.StartBackup(Local("c.kvz"));
    session.OnNoAnswer();
    ASSERT_EQ(display.outcomes.size(), 3u);
    EXPECT_EQ(display.outcomes[2].kind, CBackupOutcome::kNoAnswer);
    session.OnBackupCreated();  // too late: nothing happens
    // Had the late call been accepted, a "list " request would now be the last entry of the log.
    EXPECT_EQ(services.log.back(), "backup Data\\RestoreBackup");
}

TEST_F(BackupSessionTest, DiskSpaceCheck) {
    std::string message;
    EXPECT_TRUE(CBackupSession::CheckDiskSize(temp.Path().string(), 1024, &message));
    // All bits set is the largest 64-bit size, 2^64 - 1 bytes, which no disk can offer. The test
    // therefore does not depend on how full the machine is.
    EXPECT_FALSE(CBackupSession::CheckDiskSize(temp.Path().string(), ~std::uint64_t{0}, &message));
    EXPECT_NE(message.find(temp.Path().string()), std::string::npos) << message;
    // When the free space cannot be read the check refuses, even for a single byte.
    EXPECT_FALSE(CBackupSession::CheckDiskSize(Local("no/such/folder"), 1, &message));
}

// A ".kvz" file of `entries` in the test's folder.
std::string WriteKvz(const std::string& path, const std::vector<BackupArchive::Entry>& entries) {
    // The entries are packed one after another first, and WriteArchive then turns them into a file
    // together with their count. The count must match the number of entries appended.
    Bytes payload;
    for (const auto& entry : entries)
        BackupArchive::AppendEntry(payload, entry.path, entry.contents);
    Bytes file;
    // ASSERT_ macros return without a value, so a helper that returns a string has to use EXPECT_
    // here.
    EXPECT_TRUE(BackupArchive::WriteArchive(payload, static_cast<DWORD>(entries.size()), file, nullptr));
    EXPECT_TRUE(platform::ReplaceFileAtomically(path, std::string(file.begin(), file.end())));
    return path;
}

// One entry for each case a restore has to tell apart: data files of the work folder, a points
// scheme, a report template, a log file, and a path that starts in Points but climbs out of it
// with "..". The log and the climbing path are expected in none of the restores below.
const std::vector<BackupArchive::Entry> kBackup = {
    {"Data\\RestoreBackup\\Runs.data", ToBytes("runs")},
    {"Data\\RestoreBackup\\Events.data", ToBytes("events")},
    {"Points\\F1.xml", ToBytes("points")},
    {"Documents\\A4\\Results.pmt", ToBytes("template")},
    {"Log\\Server.log", ToBytes("log")},
    {"Points\\..\\Config\\Server.xml", ToBytes("hostile")},
};

TEST_F(BackupSessionTest, RestoreEmptiesTheWorkFolderWritesTheChosenFilesThenAsksTheServer) {
    const std::string file = WriteKvz(Local("Monday.kvz"), kBackup);
    // The second argument is true for a backup file and false for a first-generation folder. The
    // boxes start with events, championships and printouts, in that order.
    session.StartRestore(file, true, BackupArchive::RestoreBoxes{true, false, false, false});
    EXPECT_EQ(services.log, (std::vector<std::string>{"list Data\\RestoreBackup"}));
    EXPECT_EQ(display.progress, (std::vector<int>{25}));
    // Leftovers in the work folder would be restored along with the backup, so the files listed
    // there, including those in a subfolder, are removed before anything is written.
    AnswerListing({File("Data\\RestoreBackup", "Stale.data"), File("Data\\RestoreBackup\\Sub", "x.xml")});
    // The order matters: stale files go first, then each target folder is made once, then the
    // files are written. The writes are sent together without waiting for answers, and the restore
    // request is not among them yet.
    EXPECT_EQ(services.log,
              (std::vector<std::string>{"list Data\\RestoreBackup", "remove Data\\RestoreBackup\\Stale.data",
                                        "remove Data\\RestoreBackup\\Sub\\x.xml", "mkdir Data\\RestoreBackup",
                                        "mkdir Points", "write Data\\RestoreBackup\\Runs.data",
                                        "write Data\\RestoreBackup\\Events.data", "write Points\\F1.xml"}));
    EXPECT_EQ(services.written["Points\\F1.xml"], ToBytes("points"));
    for (const auto& [id, path] : services.writes)
        session.OnFileWrite(id, 1, path);
    // Three files share the range from 25 to 100, so each answer adds 25.
    EXPECT_EQ(display.progress, (std::vector<int>{25, 50, 75, 100}));
    // The server is asked to restore only after the last write was answered; earlier it could load
    // a half-filled work folder.
    EXPECT_EQ(services.log.back(), "restore Data\\RestoreBackup");
    ASSERT_EQ(display.outcomes.size(), 1u);
    EXPECT_EQ(display.outcomes[0].kind, CBackupOutcome::kDone);
}

TEST_F(BackupSessionTest, RestoreWithOnlyThePrintoutsBoxWritesPointsAndTemplatesAndAsksNoRestore) {
    const std::string file = WriteKvz(Local("Monday.kvz"), kBackup);
    session.StartRestore(file, true, BackupArchive::RestoreBoxes{false, false, true, false});
    AnswerListing({});
    // The points scheme and the template. Points\F1.xml is written with any one of the three boxes
    // ticked, as the neighbouring tests show.
    EXPECT_EQ(services.writes.size(), 2u);
    for (const auto& [id, path] : services.writes)
        session.OnFileWrite(id, 1, path);
    // rfind with position 0 tests for a prefix. With no data file uploaded there is nothing for
    // the server to load, so no restore may be requested.
    for (const std::string& line : services.log)
        EXPECT_EQ(line.rfind("restore", 0), std::string::npos) << line;
    EXPECT_EQ(display.outcomes.at(0).kind, CBackupOutcome::kDone);
}

TEST_F(BackupSessionTest, RestoreWithOnlyTheChampionshipsBoxWritesTheirFileAndAsksTheServer) {
    std::vector<BackupArchive::Entry> backup = kBackup;
    // Added to a copy, so that the shared fixture and the write counts of the other tests stay as
    // they are.
    backup.push_back({"Data\\RestoreBackup\\Championships.data", ToBytes("championships")});
    const std::string file = WriteKvz(Local("Monday.kvz"), backup);
    session.StartRestore(file, true, BackupArchive::RestoreBoxes{false, true, false, false});
    AnswerListing({});
    std::vector<std::string> written;
    for (const auto& [id, path] : services.writes)
        written.push_back(path);
    // Runs.data and Events.data belong to the events box and are left out. The order is that of
    // the archive, where the championships file was appended last.
    EXPECT_EQ(written,
              (std::vector<std::string>{"Points\\F1.xml", "Data\\RestoreBackup\\Championships.data"}));
    for (const auto& [id, path] : services.writes)
        session.OnFileWrite(id, 1, path);
    EXPECT_EQ(services.log.back(), "restore Data\\RestoreBackup");
    EXPECT_EQ(display.outcomes.at(0).kind, CBackupOutcome::kDone);
}

TEST_F(BackupSessionTest, AFailedWriteMeansNoRestoreAndTheFailedFilesAreListed) {
    const std::string file = WriteKvz(Local("Monday.kvz"), kBackup);
    session.StartRestore(file, true, BackupArchive::RestoreBoxes{true, false, false, false});
    AnswerListing({});
    for (const auto& [id, path] : services.writes) {
        const bool fails = path == "Data\\RestoreBackup\\Events.data";
        // A failed write has result 0 and the message in place of the path, so the session must
        // find the file by its id.
        session.OnFileWrite(id, fails ? 0 : 1,
                            fails ? "Unable to open file:\r\n/srv/Data/RestoreBackup/Events.data" : path);
    }
    // The line break inside the message becomes one space, because each file has a single line in
    // the list.
    EXPECT_EQ(display.lines.at(1), "Unable to open file: /srv/Data/RestoreBackup/Events.data");
    ASSERT_EQ(display.outcomes.size(), 1u);
    EXPECT_EQ(display.outcomes[0].kind, CBackupOutcome::kFailed);
    // The final message names the file by its path in the backup, which the server's error text
    // does not contain.
    EXPECT_NE(display.outcomes[0].message.find("Data\\RestoreBackup\\Events.data"), std::string::npos);
    for (const std::string& line : services.log)
        EXPECT_EQ(line.rfind("restore", 0), std::string::npos) << line;
    // What was written into the work folder is taken away again.
    EXPECT_EQ(services.log.back(), "remove Data\\RestoreBackup\\Runs.data");
}

TEST_F(BackupSessionTest, RestoreRefusals) {
    const std::string good = WriteKvz(Local("Monday.kvz"), kBackup);
    Bytes newer = ToBytes(*platform::ReadWholeFile(good));
    // Only the first four bytes change, so the rest of the file is still a well-formed archive and
    // the refusal comes from the version alone.
    platform::StoreDword(newer.data(), 0x02000002);
    ASSERT_TRUE(platform::ReplaceFileAtomically(Local("Newer.kvz"), std::string(newer.begin(), newer.end())));
    ASSERT_TRUE(
        platform::ReplaceFileAtomically(Local("Cut.kvz"), std::string(newer.begin(), newer.begin() + 20)));
    // Log files are saved in a backup but never written back, so an archive holding nothing else
    // leaves a restore without work.
    const std::string onlyLogs = WriteKvz(Local("Logs.kvz"), {{"Log\\a.log", ToBytes("a")}});

    struct Row {
        const char* name;
        std::string location;
        bool runTimed;
        CBackupOutcome::Kind kind;
    };
    const Row rows[] = {
        {"run timed", good, true, CBackupOutcome::kFailed},
        {"newer version", Local("Newer.kvz"), false, CBackupOutcome::kFailed},
        {"cut short", Local("Cut.kvz"), false, CBackupOutcome::kFailed},
        {"missing file", Local("Missing.kvz"), false, CBackupOutcome::kFailed},
        {"nothing to restore", onlyLogs, false, CBackupOutcome::kNothingToDo},
    };
    // The rows share one session, so the log and outcomes are cleared each time. Every refusal is
    // expected inside StartRestore itself, before the work folder is listed, and must leave the
    // session idle for the next row.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        services.log.clear();
        display.outcomes.clear();
        services.runTimed = row.runTimed;
        session.StartRestore(row.location, true, BackupArchive::RestoreBoxes{true, true, true, false});
        ASSERT_EQ(display.outcomes.size(), 1u);
        EXPECT_EQ(display.outcomes[0].kind, row.kind);
        EXPECT_FALSE(display.outcomes[0].message.empty());
        EXPECT_TRUE(services.log.empty());  // nothing reached the server
        EXPECT_FALSE(session.IsWorking());
    }
}

TEST_F(BackupSessionTest, OlderBackupsAndFirstGenerationFoldersAreUploadedAndAlwaysRestored) {
    Bytes contents;
    platform::AppendLittleEndian(contents, DWORD{0});
    // The 3 equals the number of entries appended below; the two that are not data files are
    // counted as well.
    platform::AppendLittleEndian(contents, DWORD{3});
    BackupArchive::AppendEntry(contents, "Tracks.data", ToBytes("tracks"));
    BackupArchive::AppendEntry(contents, "..", ToBytes("hostile"));
    BackupArchive::AppendEntry(contents, "Setup.ini", ToBytes("not data"));
    Bytes packed(1024);
    // On entry length is the room in the buffer, on return the packed size, to which the buffer is
    // then cut.
    DWORD length = static_cast<DWORD>(packed.size());
    ASSERT_EQ(CompressBuffer(packed.data(), &length, contents.data(), static_cast<DWORD>(contents.size())),
              0);
    packed.resize(length);
    ASSERT_TRUE(
        platform::ReplaceFileAtomically(Local("old.backup"), std::string(packed.begin(), packed.end())));

    // The events box does not hold an older backup back.
    session.StartRestore(Local("old.backup"), true, BackupArchive::RestoreBoxes{false, false, false, false});
    AnswerListing({});
    // Of the three entries only Tracks.data is uploaded: ".." is no file name and Setup.ini no
    // data file. The bare name is placed in the work folder.
    ASSERT_EQ(services.writes.size(), 1u);
    EXPECT_EQ(services.writes.begin()->second, "Data\\RestoreBackup\\Tracks.data");
    // This answer completes the first restore, which must be over before the session can start the
    // next one.
    session.OnFileWrite(services.writes.begin()->first, 1, "Data\\RestoreBackup\\Tracks.data");
    EXPECT_EQ(services.log.back(), "restore Data\\RestoreBackup");

    // A first-generation folder: its data files, uploaded in name order.
    const fs::path folder = temp.Path() / "Tarvex1";
    // A folder whose name ends in .data, to show that the extension alone does not make something
    // a data file.
    fs::create_directories(folder / "Sub.data");
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(
            platform::ReplaceFileAtomically(folder / ("File" + std::to_string(10 + i) + ".data"), "d"));
    ASSERT_TRUE(platform::ReplaceFileAtomically(folder / "Passings.data", "p"));
    ASSERT_TRUE(platform::ReplaceFileAtomically(folder / "Readme.txt", "r"));
    // Without this the write of the older backup would still be counted. Twelve numbered files and
    // Passings.data make 13; Readme.txt and the subfolder are left out.
    services.writes.clear();
    display.progress.clear();
    session.StartRestore(folder.string(), false, BackupArchive::RestoreBoxes{false, false, false, true});
    AnswerListing({});
    ASSERT_EQ(services.writes.size(), 13u);
    EXPECT_EQ(services.writes.begin()->second, "Data\\RestoreBackup\\File10.data");
    EXPECT_EQ(services.writes.rbegin()->second, "Data\\RestoreBackup\\Passings.data");
    for (const auto& [id, path] : services.writes)
        session.OnFileWrite(id, 1, path);
    EXPECT_EQ(display.progress.back(), 100);
    EXPECT_EQ(services.log.back(), "restore Data\\RestoreBackup");
}

}  // namespace backup_session_test
