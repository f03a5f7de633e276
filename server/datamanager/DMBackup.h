// CDMBackups: backups of the data manager's data files into a folder, and the restore of a complete
// set of data files from one (data messages 3 and 4; the data manager reads the folder text from
// the message, calls these, and sends the empty reply of code 3 itself).
//
// Data files are the regular files directly in the data folder whose names end in ".data", but
// those another module keeps there as its own state (DMBackupHooks::othersFiles): a backup does
// not copy them, a restore neither takes nor replaces them, so that the module that writes one
// stays the only one that does. Subfolders (the backup folder among them) are not part of a backup.
//
// Folders come from clients and are confined below a backup root the server controls (by default
// "Backups" in the program folder; the setting kBackupRootKey in section "DataManager" of
// "Config/Server.ini" moves it). A folder text is a path relative to the root, with backslashes or
// slashes; an absolute path is taken only when it lies below the root. Refused: ".." parts, drive
// names, symbolic links that lead out of the root, texts longer than kMaxFolderText, and the data
// folder, the backup folder or anything inside the data folder; a folder that does not exist; for a
// restore, a source whose data file is a symbolic link or no regular file. A refused request
// changes nothing and writes one line to the data manager's log (code 4 has no reply that could
// carry it).
//
// Create: every data file is copied to a temp file in the target folder, made durable and renamed
// over the file of the same name there, so a crash never leaves a half-written copy in a backup.
//
// Restore never leaves the server without its data, and a crash or a power failure at any moment of
// it leaves the data folder as it was before or as it is after, never a mix:
//   1. the source's data files are copied into a staging folder inside the data folder (durable),
//      and every staged file is checked (its version is not newer than this program's, and the
//      data manager's check hook, when given, reads its records); one bad file refuses the whole
//      restore before anything is touched;
//   2. the data manager saves what changed, so that the previous copies hold the current data, and
//      closes its passing store and its journals;
//   3. every data file to be replaced is copied (atomically) to the same name in the backup
//      folder, and so is the journal of a list whose file is replaced, when it holds anything (an
//      empty journal is staged in its place);
//   4. the commit mark (kCommitMark in the staging folder, naming every move) is written and
//      synced: from here on the restore is made. The staged files are moved over the data
//      folder's, the folder is synced, and the mark is removed (synced) with the staging folder;
//   5. the data manager reloads everything. Should that fail (or a move of 4), the previous files
//      are put back the same way (staged from their copies under a put-back mark; a file that had
//      none is removed), the data is loaded again and the source is left as it was;
//   6. only after a successful reload are the source's data files removed (a restore consumes
//      them). Every subscriber is then disconnected (after a failed reload too, since the data was
//      loaded anew), so that each connects again and fetches all data: nobody hears of a restore
//      before it is on the disk.
// What a crash leaves is settled by FinishInterruptedRestore at the data manager's start, before
// a file is loaded: a mark finishes its moves (a move whose staged file is gone was made), a
// staging folder without one is removed. Every step is one that a second run after a crash
// repeats without harm, so a crash during that too is finished by the start after. The next
// restore removes a staging folder without a mark, and is refused while one with a mark is there
// (a start that could not finish it has logged why).
//
// The consoles' work folder: the folder text "Data\RestoreBackup" (either slash, any case) names
// the fixed folder "RestoreBackup" inside the data folder, where consoles read the copies of a
// backup and write the files of a restore through the file server. It is the one folder inside
// the data folder that is taken, and it holds nothing between two requests: a backup into it
// empties it first, a restore from it empties it at the end, whatever the outcome.
//
// A restore is refused while a run is being timed (the runTimed hook), since the reload would
// pull the data from under the running race.
//
// Ownership: the data manager owns this object; the services (the data manager) outlive it; the
// hooks are kept here and call into the data manager. Threads: the data manager's module thread
// only, like everything it calls.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CDMListServices;

// What only the data manager can do for a backup or a restore.
struct DMBackupHooks {
    // Saves the lists that changed (SaveData).
    std::function<void()> saveData;
    // Closes the passing store so that its files can be replaced.
    std::function<void()> closePassingStore;
    // Empties and reloads every list and the fields and reopens the passing store (LoadData).
    // Returns false (or throws) when the data could not be loaded; the previous files are then put
    // back and it is called once more.
    std::function<bool()> loadData;
    // Sends code 1 to every subscriber and empties the subscriber list (DisconnectAllClients).
    std::function<void()> disconnectAllClients;
    // Optional: reads the records of a staged data file the way its list would load it. Returns
    // why the file would not load, or an empty text when it loads. The file's folder holds the
    // other staged files (for example "FieldInfo.data", which the record readers may need).
    std::function<std::string(const std::filesystem::path& stagedFile)> checkFile;
    // Optional: true while a run is being timed.
    std::function<bool()> runTimed;
    // The journals that hold changes on top of a data file, as pairs (data file, journal), both
    // in the data folder: a journal written against the previous file goes with it.
    std::vector<std::pair<std::string, std::string>> journals;
    // Files of the data folder that other modules keep, which a backup and a restore pass over.
    std::vector<std::string> othersFiles;
};

class CDMBackups {
public:
    // The setting (section "DataManager" of "Config/Server.ini") that names the backup root: an
    // absolute path, or a path relative to the program folder. Empty or missing: kDefaultRoot.
    static constexpr const char* kBackupRootKey = "BackupRoot";
    static constexpr const char* kDefaultRoot = "Backups";
    // The staging folder of a restore, inside the data folder (same file system, so the restored
    // files can be renamed into place).
    static constexpr const char* kStagingFolder = "RestoreStaging";
    // In the staging folder: the restore's commit mark, and the folder of the previous copies that
    // a failed restore puts back.
    static constexpr const char* kCommitMark = "Restore.commit";
    static constexpr const char* kPreviousFolder = "Previous";
    // The consoles' work folder as they name it, and its folder inside the data folder.
    static constexpr const char* kWorkFolderText = "Data\\RestoreBackup";
    static constexpr const char* kWorkFolderName = "RestoreBackup";
    // The longest folder text a client may send.
    static constexpr std::size_t kMaxFolderText = 511;

    // The backup root for the value of kBackupRootKey.
    static std::filesystem::path GetBackupRoot(const std::filesystem::path& programFolder,
                                               const std::string& setting);

    // `services` gives the data folder, the backup folder, the log and CheckFilePermissions.
    // `backupRoot` is created when missing.
    CDMBackups(CDMListServices& services, std::filesystem::path backupRoot, DMBackupHooks hooks);

    // Data message 3. Returns false when the request was refused or a file could not be copied
    // (each logged); "Backup created to directory: <folder>" is logged when every file was copied.
    bool CreateBackup(const std::string& targetFolder);
    // Data message 4. Returns false when the request was refused (logged; nothing changed) or the
    // restored data could not be loaded (logged; the previous data is back). On success logs
    // "Backup restored from directory: <folder>".
    bool RestoreBackup(const std::string& sourceFolder);

    // Settles what a restore cut short by a crash or a power failure left in the data folder: with
    // its commit mark the restore (or its put-back) is finished, without it the staging folder is
    // removed; each logged. False (logged) when something of it could not be done, or its mark
    // does not read: the staging folder is then left as it is for the next try. When files may
    // have been replaced and others not (its mark is there, or the staging folder cannot be
    // read), `unfinished` says why.
    bool FinishInterruptedRestore(std::string* unfinished = nullptr);

    // The real folder a client's folder text names, or std::nullopt (with the reason) when it is
    // refused. The folder need not exist.
    std::optional<std::filesystem::path> ResolveFolder(const std::string& folder, std::string* reason) const;

    const std::filesystem::path& GetRoot() const { return m_root; }
    std::filesystem::path GetWorkFolder() const;

private:
    // True when `folder` names the work folder.
    static bool IsWorkFolderText(const std::string& folder);
    // Removes everything inside the work folder (symbolic links as links).
    void EmptyWorkFolder();

    // Logs why a restore cut short is not finished and gives it to the caller; false.
    bool Unfinished(const std::string& why, std::string* unfinished);
    // Runs the loadData hook; false, with the reason, when it reported failure or threw.
    bool Reload(std::string* failure);

    CDMListServices& m_services;
    std::filesystem::path m_root;
    DMBackupHooks m_hooks;
};
