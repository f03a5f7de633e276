/*
 * Runs CDMBackups on real files in temp folders and checks the bytes on disk, the log lines and
 * the order of the hook calls. The fixture's hooks stand in for the data manager: they note their
 * names, and the load hook also notes which "Tracks.data" it found and can be told to fail. The
 * usual test lays out data files and a backup folder, makes a request and compares both sides,
 * because a refused or failed restore has to leave data and backup as they were. The crash test
 * copies the data folder before each intercepted file call and lets a new CDMBackups finish the
 * restore on the copy.
 */
#include "server/datamanager/DMBackup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kernel/QRVException.h"
#include "platform/tests/FaultyFileCalls.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/tests/DMListTestSupport.h"

namespace fs = std::filesystem;

namespace dmbackup_test {

// A data file: the version (little-endian), then `body`.
Bytes DataFile(DWORD version, const std::string& body) {
    // Only these four version bytes have a meaning to the checks made here; the body is plain
    // text, different per constant, so that a comparison tells which file ended up where.
    Bytes bytes;
    Put(bytes, version, 4);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

const Bytes kOldTracks = DataFile(kDataManagerVersion, "old tracks");
const Bytes kNewTracks = DataFile(kDataManagerVersion, "new tracks");
// Carries an older version than the 0x03020000 that is refused as too new further down. A restore
// takes it and leaves its bytes unchanged.
const Bytes kNewEvents = DataFile(0x02000000, "events of 2.0");
const Bytes kRuns = DataFile(kDataManagerVersion, "runs");

bool IsLink(const fs::path& path) {
    // symlink_status looks at the link itself and not at its target, and the error_code form makes
    // a missing path give false instead of an exception.
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

// A program folder in a temp folder: "Data" with "Backup" inside, and the backup root "Backups";
// `outside` is a folder of its own.
// The hooks record their calls in `calls`.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        services.data = temp.Path() / "Data";
        services.backup = services.data / "Backup";
        // Creates "Data" on the way to "Data/Backup". The backup root is left out on purpose of
        // the layout: CDMBackups makes it when it is constructed.
        fs::create_directories(services.backup);
        root = temp.Path() / "Backups";
        outside = elsewhere.Path();
    }

    // Returned by value, so a test can replace or add a hook before it constructs CDMBackups. The
    // lambdas hold the fixture's address and therefore must not be called after the test has
    // ended.
    DMBackupHooks Hooks() {
        DMBackupHooks hooks;
        hooks.saveData = [this] { calls.push_back("save"); };
        hooks.closePassingStore = [this] { calls.push_back("close"); };
        hooks.loadData = [this] {
            calls.push_back("load");
            // Reads the file at the moment of the load. This shows whether the reload came after
            // the files were replaced, which the final state of the folder could not show.
            tracksAtLoad.push_back(ReadBytes(services.data / "Tracks.data"));
            if (failLoads > 0) {
                --failLoads;
                return false;
            }
            return true;
        };
        hooks.disconnectAllClients = [this] { calls.push_back("disconnect"); };
        return hooks;
    }

    // The root "Backups" unless a test sets another one.
    CDMBackups Make(const fs::path& backupRoot = {}) {
        // An empty path stands for the default root, so Make() and Make(other) share one set of
        // hooks.
        return CDMBackups(services, backupRoot.empty() ? root : backupRoot, Hooks());
    }

    fs::path Data(const std::string& name) const { return services.data / name; }

    TempFolder temp;
    TempFolder elsewhere;  // a folder outside every root
    ListServices services;
    fs::path root;
    fs::path outside;
    std::vector<std::string> calls;
    // One entry per load, in order; after a failed restore the first holds the restored bytes and
    // the second the previous ones.
    std::vector<Bytes> tracksAtLoad;
    // How many of the coming loads report failure. It counts down, so 1 fails the first load and
    // lets the one after the put-back succeed.
    int failLoads = 0;
};

TEST_F(BackupTest, BackupCopiesEveryDataFileByteForByte) {
    WriteBytes(Data("Tracks.data"), kOldTracks);
    WriteBytes(Data("Runs.data"), kRuns);
    WriteBytes(Data("Passings.data"), DataFile(0x03000002, std::string(47 * 3, 'p')));
    // Neither this file nor the one in "Data/Backup" belongs in a backup: the first lacks the
    // ".data" ending and the second lies in a subfolder, which is not entered.
    WriteBytes(Data("notes.txt"), {1, 2, 3});
    WriteBytes(services.backup / "TracksOld.data", kOldTracks);
    // A target that holds an older backup: same names are overwritten, others stay.
    const fs::path target = root / "Season" / "Monday";
    fs::create_directories(target);
    WriteBytes(target / "Tracks.data", DataFile(0x02000000, "older backup"));
    WriteBytes(target / "Other.data", {9, 9});

    CDMBackups backups = Make();
    // The backslash is taken as a folder separator, so the copies land in "Season/Monday", while
    // the log repeats the text as it was sent.
    ASSERT_TRUE(backups.CreateBackup("Season\\Monday"));

    for (const char* name : {"Tracks.data", "Runs.data", "Passings.data"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadBytes(target / name), ReadBytes(Data(name)));
    }
    EXPECT_EQ(ReadBytes(target / "Other.data"), (Bytes{9, 9}));
    EXPECT_FALSE(fs::exists(target / "notes.txt"));
    EXPECT_FALSE(fs::exists(target / "TracksOld.data"));
    EXPECT_FALSE(fs::exists(target / "Backup"));
    // A backup calls the save hook and no other: the passing store stays open, nothing is reloaded
    // and the clients stay connected.
    EXPECT_EQ(calls, (std::vector<std::string>{"save"}));
    EXPECT_TRUE(services.Logged("Backup created to directory: Season\\Monday")) << services.LogText();
    // Nothing but the copies themselves is left in the target.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(target))
        ++entries;
    // Three copies and the older "Other.data" make 4; a temp file left by the copying would make
    // it 5.
    EXPECT_EQ(entries, 4u);
}

TEST_F(BackupTest, BackupWritesOverALinkInTheTargetInsteadOfThroughIt) {
    WriteBytes(Data("Tracks.data"), kNewTracks);
    const Bytes victim = {'k', 'e', 'e', 'p'};
    WriteBytes(outside / "victim", victim);
    fs::create_directories(root / "Monday");
    // Opening "Monday/Tracks.data" for writing would follow this link and overwrite the victim
    // outside the root. The backup has to replace the name itself, which leaves a regular file
    // there.
    fs::create_symlink(outside / "victim", root / "Monday" / "Tracks.data");

    ASSERT_TRUE(Make().CreateBackup("Monday"));

    EXPECT_EQ(ReadBytes(outside / "victim"), victim);
    EXPECT_FALSE(IsLink(root / "Monday" / "Tracks.data"));
    EXPECT_EQ(ReadBytes(root / "Monday" / "Tracks.data"), kNewTracks);
}

TEST_F(BackupTest, AbsolutePathBelowTheRootIsTaken) {
    WriteBytes(Data("Tracks.data"), kNewTracks);
    fs::create_directories(root / "Monday");
    CDMBackups backups = Make();
    // An absolute folder is accepted when it lies below the backup root; the absolute folders
    // outside it are refused in HostileFoldersAreRefused.
    ASSERT_TRUE(backups.CreateBackup((root / "Monday").string()));
    EXPECT_EQ(ReadBytes(root / "Monday" / "Tracks.data"), kNewTracks);
}

TEST_F(BackupTest, RestoreReplacesNamedFilesKeepsPreviousAndReloads) {
    // The three names cover the three outcomes: "Tracks.data" is on both sides and is replaced,
    // "Runs.data" is only in the data folder and stays, "Events.data" is only in the backup and is
    // added.
    WriteBytes(Data("Tracks.data"), kOldTracks);
    WriteBytes(Data("Runs.data"), kRuns);
    const fs::path source = root / "Monday";
    fs::create_directories(source);
    WriteBytes(source / "Tracks.data", kNewTracks);
    WriteBytes(source / "Events.data", kNewEvents);
    WriteBytes(source / "readme.txt", {1});
    ::chmod((source / "Tracks.data").c_str(), 0444);
    std::vector<std::string> checked;
    DMBackupHooks hooks = Hooks();
    // An empty answer accepts the file. The path must not lie in the source folder: what is
    // checked is the staged copy, the same file that is moved into place later, so a change in the
    // source after the check has no effect.
    hooks.checkFile = [&](const fs::path& staged) {
        checked.push_back(staged.filename().string());
        EXPECT_NE(staged.parent_path(), source);
        return std::string();
    };
    CDMBackups backups(services, root, hooks);

    ASSERT_TRUE(backups.RestoreBackup("Monday"));

    EXPECT_EQ(checked, (std::vector<std::string>{"Events.data", "Tracks.data"}));
    // Save comes first so that the kept previous files are current, the store is closed before
    // files are exchanged, and the clients are disconnected only once the new data is loaded.
    EXPECT_EQ(calls, (std::vector<std::string>{"save", "close", "load", "disconnect"}));
    ASSERT_EQ(tracksAtLoad.size(), 1u);
    EXPECT_EQ(tracksAtLoad[0], kNewTracks);  // the reload saw the restored files
    EXPECT_EQ(ReadBytes(Data("Tracks.data")), kNewTracks);
    EXPECT_EQ(ReadBytes(Data("Events.data")), kNewEvents);
    EXPECT_EQ(ReadBytes(Data("Runs.data")), kRuns);
    EXPECT_EQ(ReadBytes(services.backup / "Tracks.data"), kOldTracks);
    // There was no earlier "Events.data", so there is nothing to keep under that name.
    EXPECT_FALSE(fs::exists(services.backup / "Events.data"));
    struct stat info {};
    ASSERT_EQ(::stat(Data("Tracks.data").c_str(), &info), 0);
    // The backup's copy was made read-only (0444) above. The restored file needs the owner's write
    // bit all the same, or it would stay read-only as a data file.
    EXPECT_NE(info.st_mode & S_IWUSR, 0u);
    // The restore consumed the data files of the source, and left no staging folder.
    EXPECT_FALSE(fs::exists(source / "Tracks.data"));
    EXPECT_FALSE(fs::exists(source / "Events.data"));
    EXPECT_TRUE(fs::exists(source / "readme.txt"));
    EXPECT_FALSE(fs::exists(services.data / CDMBackups::kStagingFolder));
    EXPECT_TRUE(services.Logged("Backup restored from directory: Monday")) << services.LogText();
}

TEST_F(BackupTest, RestoreFromAnEmptyFolderReloadsTheUnchangedData) {
    WriteBytes(Data("Tracks.data"), kOldTracks);
    fs::create_directories(root / "Empty");
    ASSERT_TRUE(Make().RestoreBackup("Empty"));
    // With no file to replace the restore still runs its whole sequence and succeeds; it does not
    // turn into a refusal.
    EXPECT_EQ(calls, (std::vector<std::string>{"save", "close", "load", "disconnect"}));
    EXPECT_EQ(ReadBytes(Data("Tracks.data")), kOldTracks);
}

TEST_F(BackupTest, DamagedBackupIsRefusedBeforeAnythingChanges) {
    struct Case {
        const char* name;
        Bytes runs;
        std::string hookSays;  // what the data manager's check says of "Runs.data"
        const char* logged;
    };
    // The first three rows fail on the file's version: one is too new, one has 2 of the 4 bytes,
    // one has none. The last row has a readable version and is refused only because the hook
    // returns a text.
    const Case cases[] = {
        {"newer version", DataFile(0x03020000, "runs of a newer program"), "", "newer than this program's"},
        {"too short", {0x33, 0x02}, "", "too short"},
        {"empty", {}, "", "too short"},
        {"records do not read", DataFile(kDataManagerVersion, "cut"), "record 2 is cut short",
         "record 2 is cut short"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        calls.clear();
        services.log.clear();
        // The backup folder starts empty in each row, because a "Tracks.data" found there
        // afterwards has to mean that this restore began to replace files.
        fs::remove_all(services.backup);
        fs::create_directories(services.backup);
        WriteBytes(Data("Tracks.data"), kOldTracks);
        WriteBytes(Data("Runs.data"), kRuns);
        const fs::path source = root / "Bad";
        fs::create_directories(source);
        // This file is good. It must not be restored either, since one file that cannot be loaded
        // refuses the whole folder.
        WriteBytes(source / "Tracks.data", kNewTracks);
        WriteBytes(source / "Runs.data", row.runs);
        DMBackupHooks hooks = Hooks();
        hooks.checkFile = [&](const fs::path& staged) {
            return staged.filename() == "Runs.data" ? row.hookSays : std::string();
        };
        CDMBackups backups(services, root, hooks);

        EXPECT_FALSE(backups.RestoreBackup("Bad"));

        // Not even the save hook has run: the checks come before the first step that touches the
        // data manager.
        EXPECT_TRUE(calls.empty()) << calls.size();
        EXPECT_EQ(ReadBytes(Data("Tracks.data")), kOldTracks);
        EXPECT_EQ(ReadBytes(Data("Runs.data")), kRuns);
        EXPECT_EQ(ReadBytes(source / "Tracks.data"), kNewTracks);
        EXPECT_EQ(ReadBytes(source / "Runs.data"), row.runs);
        EXPECT_FALSE(fs::exists(services.backup / "Tracks.data"));
        EXPECT_FALSE(fs::exists(services.data / CDMBackups::kStagingFolder));
        EXPECT_TRUE(services.Logged("Backup restore from directory: Bad refused: Runs.data cannot be loaded"))
            << services.LogText();
        EXPECT_TRUE(services.Logged(row.logged)) << services.LogText();
    }
}

TEST_F(BackupTest, FailedReloadPutsThePreviousFilesBack) {
    struct Case {
        const char* name;
        bool throws;
    };
    for (const Case row : {Case{"load reports failure", false}, Case{"load throws", true}}) {
        SCOPED_TRACE(row.name);
        calls.clear();
        tracksAtLoad.clear();
        WriteBytes(Data("Tracks.data"), kOldTracks);
        // Without a previous "Events.data" the put-back has to delete the restored one, not just
        // copy old files back.
        fs::remove(Data("Events.data"));
        const fs::path source = root / "Monday";
        fs::create_directories(source);
        WriteBytes(source / "Tracks.data", kNewTracks);
        WriteBytes(source / "Events.data", kNewEvents);
        DMBackupHooks hooks = Hooks();
        if (row.throws) {
            bool first = true;
            // The original hook is copied first because the new lambda replaces it in the same
            // member. Calling the copy before throwing keeps the load recorded in calls and
            // tracksAtLoad.
            auto load = hooks.loadData;
            hooks.loadData = [load, first]() mutable {
                bool result = load();
                // exchange returns the old value and stores false, so the first load throws and
                // the second, after the put-back, returns normally. The lambda is mutable because
                // it changes its own copy of the flag.
                if (std::exchange(first, false))
                    ThrowQRVException("CDMRunList::Load()");
                return result;
            };
        } else {
            failLoads = 1;
        }
        CDMBackups backups(services, root, hooks);

        EXPECT_FALSE(backups.RestoreBackup("Monday"));

        // The second "close" and "load" belong to the put-back: the store is closed again before
        // the files change a second time, and the clients are disconnected once, at the end.
        EXPECT_EQ(calls, (std::vector<std::string>{"save", "close", "load", "close", "load", "disconnect"}));
        ASSERT_EQ(tracksAtLoad.size(), 2u);
        EXPECT_EQ(tracksAtLoad[0], kNewTracks);
        EXPECT_EQ(tracksAtLoad[1], kOldTracks);
        EXPECT_EQ(ReadBytes(Data("Tracks.data")), kOldTracks);
        // The file that came only from the backup is gone again, so the folder holds what it held
        // before the restore.
        EXPECT_FALSE(fs::exists(Data("Events.data")));
        EXPECT_EQ(ReadBytes(source / "Tracks.data"), kNewTracks);  // the backup is not consumed
        EXPECT_EQ(ReadBytes(source / "Events.data"), kNewEvents);
        EXPECT_TRUE(services.Logged("The previous data files are put back")) << services.LogText();
        EXPECT_FALSE(services.Logged("Backup restored from directory"));
    }
}

TEST_F(BackupTest, APreviousFileThatCannotBeKeptReplacesNothing) {
    // "Events.data" sorts before "Tracks.data", so one file has already been kept when the second
    // one fails. That makes the test cover undoing a partial step.
    const Bytes oldEvents = DataFile(kDataManagerVersion, "old events");
    WriteBytes(Data("Events.data"), oldEvents);
    WriteBytes(Data("Tracks.data"), kOldTracks);
    const fs::path source = root / "Monday";
    fs::create_directories(source);
    WriteBytes(source / "Events.data", kNewEvents);
    WriteBytes(source / "Tracks.data", kNewTracks);
    // "Events.data" is kept first; the previous "Tracks.data" then cannot be.
    fs::create_directories(services.backup / "Tracks.data" / "in the way");

    EXPECT_FALSE(Make().RestoreBackup("Monday"));

    // The store is already closed when the failure shows, so the data is loaded again and the
    // clients are disconnected, although no file changed.
    EXPECT_EQ(calls, (std::vector<std::string>{"save", "close", "load", "disconnect"}));
    ASSERT_EQ(tracksAtLoad.size(), 1u);
    EXPECT_EQ(tracksAtLoad[0], kOldTracks);
    // Keeping the previous file must not cost the data folder its copy: the events are still there
    // with their old bytes.
    EXPECT_EQ(ReadBytes(Data("Events.data")), oldEvents);
    EXPECT_EQ(ReadBytes(Data("Tracks.data")), kOldTracks);
    EXPECT_EQ(ReadBytes(source / "Events.data"), kNewEvents);
    EXPECT_EQ(ReadBytes(source / "Tracks.data"), kNewTracks);
    EXPECT_TRUE(services.Logged("the previous Tracks.data cannot be kept")) << services.LogText();
    EXPECT_FALSE(fs::exists(services.data / CDMBackups::kStagingFolder));
}

// The data files and journals directly in `folder` (an empty journal is as good as none, and a
// temp file a crash left is no data file).
std::map<std::string, Bytes> DataFiles(const fs::path& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The length test demands at least one character before the ending, since ".journal" has 8
        // characters and ".data" 5. A name such as "Runs.data.tmp" has neither ending and is
        // skipped.
        const bool journal = name.size() > 8 && name.compare(name.size() - 8, 8, ".journal") == 0;
        const bool data = name.size() > 5 && name.compare(name.size() - 5, 5, ".data") == 0;
        if (!entry.is_regular_file() || (!journal && !data))
            continue;
        Bytes bytes = ReadBytes(entry.path());
        // An empty journal is dropped so that a folder with one compares equal to a folder
        // without; an empty data file stays in the map and counts as a difference.
        if (!journal || !bytes.empty())
            files[name] = std::move(bytes);
    }
    return files;
}

std::string Describe(const std::map<std::string, Bytes>& files) {
    std::string text;
    for (const auto& [name, bytes] : files)
        text += " " + name + ":" + std::string(bytes.begin(), bytes.end()).substr(4);
    return text;
}

// Every data-folder call of a restore and of the put-back of a failed one (its reload failed, or
// a move into the data folder), with a crash there and a power failure at each sync: what the
// next start does first (FinishInterruptedRestore) leaves the data files and journals as they
// were or as restored, never a mix, and no staging folder; once the subscribers were told, as the
// restore ended.
TEST_F(BackupTest, ACrashOrAPowerLossAtAnyCallOfARestoreOrItsPutBackLeavesTheFilesBeforeOrAfter) {
    struct Case {
        const char* name;
        int failLoads;
        const char* failRename;  // a move that fails, below the data folder
        bool restored;
    };
    // The first row ends as restored and the other two end as before. The last one fails the move
    // of "Runs.data" out of staging, which needs a put-back without a reload having failed.
    const Case cases[] = {
        {"restore", 0, "", true},
        {"put-back after a failed reload", 1, "", false},
        {"put-back after a failed move", 0, "RestoreStaging/Runs.data", false},
    };
    const Bytes oldRuns = DataFile(kDataManagerVersion, "old runs");
    // Belongs to the old runs only. Together with the restored "Runs.data" it would be one of the
    // mixes the test looks for.
    const Bytes journal = DataFile(kDataManagerVersion, "runs journalled on the old runs");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fs::remove_all(services.data);
        fs::create_directories(services.backup);
        calls.clear();
        services.log.clear();
        failLoads = row.failLoads;
        WriteBytes(Data("Tracks.data"), kOldTracks);
        WriteBytes(Data("Runs.data"), oldRuns);
        WriteBytes(Data("Runs.journal"), journal);
        const fs::path source = root / "Monday";
        fs::remove_all(source);
        fs::create_directories(source);
        WriteBytes(source / "Events.data", kNewEvents);  // the data folder has none
        WriteBytes(source / "Runs.data", kRuns);
        WriteBytes(source / "Tracks.data", kNewTracks);
        const std::map<std::string, Bytes> before = DataFiles(services.data);
        // No "Runs.journal" here: a completed restore has to remove the journal along with the
        // data file it was written for.
        const std::map<std::string, Bytes> after = {
            {"Events.data", kNewEvents}, {"Runs.data", kRuns}, {"Tracks.data", kNewTracks}};
        DMBackupHooks hooks = Hooks();
        // Tells the restore which journal goes with which data file; "Events.journal" does not
        // exist, so a missing journal is covered too.
        hooks.journals = {{"Runs.data", "Runs.journal"}, {"Events.data", "Events.journal"}};
        CDMBackups backups(services, root, hooks);

        struct Image {
            fs::path folder;
            faultyfiles::FileCall call;
            // Whether the clients had been disconnected when the image was taken. From then on the
            // outcome is settled, and the check below becomes stricter.
            bool told;
        };
        std::vector<Image> images;
        const fs::path scratch = temp.Path() / "images";
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        {
            // Watches the calls below the data folder. The inner block ends the watch before the
            // images are examined, so that the examination is not recorded as part of the restore.
            faultyfiles::FaultyFileCalls watch(services.data);
            watch.diskSyncs = false;
            if (*row.failRename != '\0') {
                watch.failKind = faultyfiles::CallKind::Rename;
                watch.failOnly = row.failRename;
            }
            watch.before = [&](const faultyfiles::FileCall& call) {
                // Looked up at the time of the call, because by the end of the restore
                // "disconnect" is in the list for all rows.
                const bool told = std::find(calls.begin(), calls.end(), "disconnect") != calls.end();
                const fs::path crash = scratch / ("crash" + std::to_string(call.index));
                watch.CrashImage(crash);
                images.push_back({crash, call, told});
                // A sync is where a crash and a power loss can differ, so these calls yield two
                // images. Call 12, if it is a sync, gives "crash12" and "power12"; the failure
                // message tells them apart by that prefix.
                if (faultyfiles::IsSync(call.kind)) {
                    const fs::path lost = scratch / ("power" + std::to_string(call.index));
                    watch.PowerLossImage(lost);
                    images.push_back({lost, call, told});
                }
            };
            watch.Install();
            EXPECT_EQ(backups.RestoreBackup("Monday"), row.restored);
            watch.Uninstall();
            // With no intercepted call there would be no images, and the loop below would pass
            // without having checked anything.
            ASSERT_GT(watch.Count(), 0u);
            if (*row.failRename != '\0') {
                // Shows that the chosen move was really met and refused once, so the row did
                // exercise the put-back.
                EXPECT_EQ(watch.failed, 1u);
            }
        }
        const std::map<std::string, Bytes> end = DataFiles(services.data);
        EXPECT_EQ(end, row.restored ? after : before) << Describe(end);
        EXPECT_FALSE(fs::exists(services.data / CDMBackups::kStagingFolder));

        std::size_t failed = 0;
        for (const Image& image : images) {
            // Each image acts as the data folder of a program that starts anew, with its own log;
            // it is given no hooks, since finishing a restore happens before any data is loaded.
            ListServices start;
            start.data = image.folder;
            start.backup = image.folder / "Backup";
            CDMBackups next(start, root, {});
            // A start whose moves the disk refuses leaves the rest to the start after it.
            {
                faultyfiles::FaultyFileCalls watch(image.folder);
                watch.diskSyncs = false;
                // No single name is chosen here, so the refusal is not limited to one move. The
                // result of this first attempt is not checked; what counts is that it leaves a
                // state the second attempt can finish.
                watch.failKind = faultyfiles::CallKind::Rename;
                watch.Install();
                next.FinishInterruptedRestore();
                watch.Uninstall();
            }
            EXPECT_TRUE(next.FinishInterruptedRestore()) << start.LogText();
            const std::map<std::string, Bytes> loaded = DataFiles(image.folder);
            // Before the clients were told, either complete state is good: an image of the first
            // row may hold the old tracks, runs and journal or the three restored files. After
            // that only the state in which the restore ended is accepted.
            const bool good = !fs::exists(image.folder / CDMBackups::kStagingFolder) &&
                              (image.told ? loaded == end : loaded == before || loaded == after);
            // The increment runs for each bad image, but only the first one is reported in full;
            // the rest show up in the count printed below.
            if (!good && failed++ == 0)
                ADD_FAILURE() << (image.folder.filename().string().rfind("power", 0) == 0 ? "power loss"
                                                                                          : "crash")
                              << " before call " << image.call.Describe() << (image.told ? ", told" : "")
                              << ":" << Describe(loaded) << "\n"
                              << start.LogText();
        }
        std::printf("[ crash points ] %s: %zu images, %zu failed\n", row.name, images.size(), failed);
    }
}

// A commit mark that is not one this program wrote (cut, damaged, naming a path that leads out of
// the staging or the data folder) is never acted on: the staging folder stays for the operator to
// look at, and no restore goes on top of it.
TEST_F(BackupTest, ACommitMarkThatDoesNotReadIsLeftAsItIs) {
    const fs::path staging = services.data / CDMBackups::kStagingFolder;
    // The last mark needs its explicit length because it holds a zero byte, at which a plain
    // literal would end: 20 bytes for the first line, 16 for "move Tracks.data", 1 for the zero
    // and 5 for the rest give 42.
    const std::string cases[] = {
        "restore from Monday\nmove Tracks.data\n",           // no end
        "restore from Monday\nmove Tracks.data\nend",        // the last line unended
        "restore from Monday\nmove ../Tracks.data\nend\n",   // out of the staging folder
        "restore from Monday\nmove Sub/Tracks.data\nend\n",  // another folder
        "restore from Monday\nremove ../Backup/Tracks.data 14 0\nend\n",
        "restore from Monday\nremove Tracks.data 99999999999 0\nend\n",
        "restore from Monday\ncopy Tracks.data\nend\n",
        std::string("restore from Monday\nmove Tracks.data\0\nend\n", 42),
    };
    for (const std::string& mark : cases) {
        SCOPED_TRACE(mark);
        services.log.clear();
        fs::remove_all(staging);
        fs::create_directories(staging / "Sub");
        WriteBytes(Data("Tracks.data"), kOldTracks);
        WriteBytes(staging / "Tracks.data", kNewTracks);
        // The file exists in "Sub" as well, so the mark that names "Sub/Tracks.data" must be
        // refused for its text and not because there is nothing to move.
        WriteBytes(staging / "Sub" / "Tracks.data", kNewTracks);
        WriteBytes(staging / CDMBackups::kCommitMark, Bytes(mark.begin(), mark.end()));
        fs::create_directories(root / "Monday");
        // A backup that could be restored, so that the refusal below can come only from the
        // staging folder in the way.
        WriteBytes(root / "Monday" / "Tracks.data", kNewTracks);
        CDMBackups backups = Make();

        // False means that an interrupted restore is still there. The same state blocks
        // RestoreBackup, which would otherwise use the staging folder for its own files.
        EXPECT_FALSE(backups.FinishInterruptedRestore());
        EXPECT_FALSE(backups.RestoreBackup("Monday"));

        EXPECT_EQ(ReadBytes(Data("Tracks.data")), kOldTracks);
        EXPECT_EQ(ReadBytes(staging / "Tracks.data"), kNewTracks);
        EXPECT_EQ(ReadBytes(root / "Monday" / "Tracks.data"), kNewTracks);
        EXPECT_TRUE(services.Logged("does not read: the staging folder is left as it is"))
            << services.LogText();
        EXPECT_TRUE(services.Logged("refused: an earlier restore is not finished")) << services.LogText();
    }
}

TEST_F(BackupTest, HostileFoldersAreRefused) {
    // The root is the program folder itself here, so that the data folder lies below it.
    const fs::path programRoot = temp.Path();
    fs::create_directories(programRoot / "Inside");
    fs::create_symlink(outside, programRoot / "LinkOut");
    fs::create_directories(programRoot / "HasLinkedFile");
    WriteBytes(outside / "Secret.data", DataFile(kDataManagerVersion, "not ours"));
    // The folder is a real one below the root, but its data file is a link to a file outside.
    // Restoring it would bring that file's content into the data folder.
    fs::create_symlink(outside / "Secret.data", programRoot / "HasLinkedFile" / "Tracks.data");

    const std::string dataAbsolute = services.data.string();
    const std::string away = outside.filename().string();  // a sibling of the program folder
    // One character above the limit, to test the bound itself.
    const std::string tooLong(CDMBackups::kMaxFolderText + 1, 'a');
    struct Case {
        std::string folder;
        bool forRestore;  // a case that only a restore can meet
    };
    // The rows leave the root by absolute path, by "..", through a link or by a drive or server
    // name, or they stay inside and name the data folder or something in it. Both kinds of slash
    // occur because both are taken as separators.
    const Case cases[] = {
        {outside.string(), false},
        {"/etc", false},
        {"..\\" + away, false},
        {"../" + away, false},
        {"Inside\\..\\..\\" + away, false},
        {(programRoot / "Inside" / ".." / ".." / away).string(), false},
        {"LinkOut", false},
        {"LinkOut\\Deeper", false},
        {"C:\\Backups", false},
        {"\\\\server\\share", false},
        {"Data", false},
        {"Data\\Backup", false},
        {"Data/RestoreStaging", false},
        {dataAbsolute, false},
        {"./Data/.", false},
        {tooLong, false},
        {"HasLinkedFile", true},
        {"Missing", false},
        // A forged second line would read as a restore in the log.
        {"Mon\nBackup restored from directory: Monday", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.folder);
        // The log names the folder on one line, cut at the longest text a client may send.
        std::string logged = row.folder.substr(0, CDMBackups::kMaxFolderText);
        std::replace(logged.begin(), logged.end(), '\n', '?');
        // Shorter than the sent text only for the row that is one character too long, which is
        // then logged with three dots after the cut.
        if (logged.size() < row.folder.size())
            logged += "...";
        calls.clear();
        services.log.clear();
        WriteBytes(Data("Tracks.data"), kOldTracks);
        // Gives the outside folder something worth restoring: a request that got there would
        // change the data file and use up this one.
        WriteBytes(outside / "Tracks.data", kNewTracks);
        CDMBackups backups = Make(programRoot);

        EXPECT_FALSE(backups.RestoreBackup(row.folder));
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(ReadBytes(Data("Tracks.data")), kOldTracks);
        EXPECT_EQ(ReadBytes(outside / "Tracks.data"), kNewTracks);
        EXPECT_TRUE(services.Logged("Backup restore from directory: " + logged + " refused:"))
            << services.LogText();

        // As a backup target "HasLinkedFile" is an ordinary folder below the root, and a link in a
        // target is replaced, as an earlier test shows; so only the restore is expected to refuse
        // it.
        if (row.forRestore)
            continue;
        // Removed so that a backup which reached the outside folder would be seen by the file it
        // creates.
        fs::remove(outside / "Tracks.data");
        EXPECT_FALSE(backups.CreateBackup(row.folder));
        EXPECT_TRUE(calls.empty());
        EXPECT_FALSE(fs::exists(outside / "Tracks.data"));
        EXPECT_FALSE(fs::exists(services.backup / "Tracks.data"));
        EXPECT_TRUE(services.Logged("Backup to directory: " + logged + " refused:")) << services.LogText();
        // Looks at the start of each line. The row with a line break would pass for a completed
        // restore if its second half began a line of its own.
        for (const std::string& line : services.log)
            EXPECT_NE(line.rfind("Backup restored", 0), 0u) << line;
    }
    // Checked after all rows: the linked file has been neither changed nor moved away.
    EXPECT_EQ(ReadBytes(outside / "Secret.data"), DataFile(kDataManagerVersion, "not ours"));
}

TEST_F(BackupTest, WorkFolderOfTheConsolesIsEmptiedAroundEachRequest) {
    WriteBytes(Data("Tracks.data"), kOldTracks);
    WriteBytes(Data("Runs.data"), kRuns);
    const fs::path work = services.data / CDMBackups::kWorkFolderName;
    fs::create_directories(work / "Sub");
    // What an earlier, interrupted backup or restore left, and a link that leads out.
    WriteBytes(work / "Stale.data", kNewEvents);
    WriteBytes(work / "Sub" / "notes.xml", {1});
    WriteBytes(outside / "Keep.xml", {7});
    fs::create_symlink(outside / "Keep.xml", work / "Link.xml");
    bool timed = false;
    DMBackupHooks hooks = Hooks();
    // Captures the variable by reference, so the test can switch the answer after CDMBackups has
    // been constructed with its hooks.
    hooks.runTimed = [&] { return timed; };
    CDMBackups backups(services, root, hooks);

    ASSERT_TRUE(backups.CreateBackup(CDMBackups::kWorkFolderText));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(work))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // The stale data file, the subfolder and the link are gone before the copies arrive; otherwise
    // the consoles would fetch old files along with the new ones.
    EXPECT_EQ(names, (std::vector<std::string>{"Runs.data", "Tracks.data"}));
    // Emptying the folder removed the link and left the file it points to.
    EXPECT_EQ(ReadBytes(outside / "Keep.xml"), Bytes{7});

    // A restore while a run is timed is refused, and the folder is emptied all the same.
    WriteBytes(work / "Tracks.data", kNewTracks);
    timed = true;
    calls.clear();
    EXPECT_FALSE(backups.RestoreBackup("data/restorebackup/"));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(ReadBytes(Data("Tracks.data")), kOldTracks);
    // A refusal also clears the folder, so the "Tracks.data" put there for this request cannot
    // slip into a later one.
    EXPECT_TRUE(fs::is_empty(work));
    EXPECT_TRUE(services.Logged("refused: a run is being timed")) << services.LogText();

    timed = false;
    WriteBytes(work / "Tracks.data", kNewTracks);
    WriteBytes(work / "Points.xml", {2});
    ASSERT_TRUE(backups.RestoreBackup(CDMBackups::kWorkFolderText));
    EXPECT_EQ(ReadBytes(Data("Tracks.data")), kNewTracks);
    // "Points.xml" is no data file and is not restored, but it is cleared away with the rest.
    EXPECT_TRUE(fs::is_empty(work));

    // The work folder is taken only as the real folder it is.
    fs::remove_all(work);
    // Now the work folder's own name is a link. Emptying it would delete the files outside, so
    // both requests must be refused before the clearing, which the last two checks confirm.
    fs::create_symlink(outside, work);
    WriteBytes(outside / "Tracks.data", kNewTracks);
    WriteBytes(Data("Tracks.data"), kOldTracks);
    EXPECT_FALSE(backups.RestoreBackup(CDMBackups::kWorkFolderText));
    EXPECT_FALSE(backups.CreateBackup(CDMBackups::kWorkFolderText));
    EXPECT_EQ(ReadBytes(Data("Tracks.data")), kOldTracks);
    EXPECT_EQ(ReadBytes(outside / "Tracks.data"), kNewTracks);
    EXPECT_EQ(ReadBytes(outside / "Keep.xml"), Bytes{7});
}

TEST_F(BackupTest, BackupRootSetting) {
    const fs::path program = "/srv/tarvex";
    // An empty setting gives "Backups" below the program folder, a relative one is placed below
    // the program folder with backslashes as separators, and an absolute one is taken as it is.
    EXPECT_EQ(CDMBackups::GetBackupRoot(program, ""), program / "Backups");
    EXPECT_EQ(CDMBackups::GetBackupRoot(program, "Saved\\Data"), program / "Saved" / "Data");
    EXPECT_EQ(CDMBackups::GetBackupRoot(program, "/mnt/usb/backups"), fs::path("/mnt/usb/backups"));
    // The root is made when it is missing.
    CDMBackups backups = Make(temp.Path() / "New" / "Root");
    // No request has been made yet: constructing the object is enough to create both missing
    // levels.
    EXPECT_TRUE(fs::is_directory(temp.Path() / "New" / "Root"));
}

}  // namespace dmbackup_test
