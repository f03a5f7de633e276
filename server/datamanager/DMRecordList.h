// The file handling every stored list of the rotating kind shares: the load with its candidates and
// the save that keeps the previous copy in the backup folder.
//
// Files of one list (tracks shown):
//   "TrackSetup.dat"  data folder    file of the older program generation; read once, then deleted
//   "Tracks.data"     data folder    the current file
//   "TracksOld.data"  backup folder  the file as it was before the last save
//
// Load tries the older setup file, the current file and the old file, in that order, and keeps the
// first one whose records all read; the records of a candidate that fails part way are discarded
// through the list's own remove-all. A candidate that exists but is refused (damaged, cut short,
// of a newer version) is first copied under a name of its own next to it ("Tracks.data.refused",
// then ".refused1", ...) with a line in the log, so that no later save or rotation can destroy
// what a repair could still recover. An empty file holds nothing to keep and is only skipped.
//
// Save writes the block atomically (temp file, fsync, rename) after the present current file was
// copied, atomically too, to the old file in the backup folder. It returns false when anything
// failed; the current file is then unchanged and the list keeps its changed marks so that the next
// save tries again. A current file that the load refused never takes the old file's place: no
// reader accepts its bytes (they are kept under their own name), and the old file may be the one
// good copy. The list remembers the refusal (DMListLoadOutcome::currentRefused) until a save has
// put a good current file in place; only that file is rotated by the saves that follow.
//
// Threads: the data manager's module thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "kernel/KXBuffer.h"
#include "platform/BuildVersion.h"
#include "platform/Types.h"
#include "server/datamanager/DMServices.h"
#include "server/datamanager/DataFile.h"
#include "server/datamanager/Datablock.h"

class CDatablock;
class CKXBuffer;
class CMessage;

// What a stored list needs of the data manager beyond broadcast and log: what its runs need
// (CDMRunServices), its folders, the reply path that skips the sender, the warnings and the
// permission repair of its files, the passing count, and the deletions that follow a deletion
// (events of a deleted track; runs and merges of a deleted event).
class CDMListServices : public CDMRunServices {
public:
    virtual std::filesystem::path GetDataFolder() const = 0;
    virtual std::filesystem::path GetBackupFolder() const = 0;
    // Sends a copy of `message` to every subscriber except the sender of `request`.
    virtual void BroadcastMessageExcept(const CMessage& message, const CMessage& request) = 0;
    // `write` 1: a file could not be written and its data went to the backup folder;
    // kWarningNothingWritten: it could not be written anywhere, its changes wait in memory for the
    // next try; 0: it could not be opened.
    virtual void ShowWarning(const std::filesystem::path& path, const std::string& kind, int write) = 0;
    static constexpr int kWarningNothingWritten = 2;
    virtual void CheckFilePermissions(const std::filesystem::path& path) = 0;
    // Deletes the events that use the track.
    virtual void DeleteEvents(DWORD trackId) = 0;
    // Marks every run of the event deleted and announces each one.
    virtual void DeleteRuns(DWORD eventId) = 0;
    // Marks every merge of the event deleted and announces each one.
    virtual void DeleteMerges(DWORD eventId) = 0;
    // The number of stored passings, which is also the id the next passing gets.
    virtual DWORD GetPassingCount() const = 0;
    // A text for the operator at every console (the server's warning list), besides the log.
    virtual void WarnOperator(const std::string& /*text*/) {}

protected:
    ~CDMListServices() = default;
};

// The version the data manager writes into every data file, the build's (3.1 build 563).
inline constexpr DWORD kDataManagerVersion = kBuildVersion;

struct DMListFileNames {
    std::string setupFile;    // in the data folder; empty when the kind has none
    std::string currentFile;  // in the data folder
    std::string oldFile;      // in the backup folder
    std::string warningName;  // what the file warnings call the list ("Runs")
};

enum class DMListSource { None, Setup, Current, Old };

struct DMListLoadOutcome {
    DMListSource source = DMListSource::None;  // None: every candidate failed, the list is empty
    DWORD version = 0;                         // the version of the file that was loaded
    int setAside = 0;                          // refused files copied under a name of their own
    // The current file was refused and holds nothing that is not kept elsewhere (it was empty or
    // copied aside): the next save replaces it without rotating it into the old file.
    bool currentRefused = false;
};

// Loads a list as told above. Every candidate that exists first gets its owner's write bit back
// (CheckFilePermissions); one that still cannot be opened for reading and writing gives the open
// warning and is passed over. `readRecord` reads one record from the block at its position and
// stores it in the list; `removeAll` empties the list after a candidate that failed. A setup file
// that was read is deleted and the line "<setup file> file converted from version: <version>"
// is logged.
DMListLoadOutcome DMLoadRotatingList(const std::filesystem::path& dataFolder,
                                     const std::filesystem::path& backupFolder, const DMListFileNames& names,
                                     DWORD minimumRecordSize, CDMListServices& services,
                                     const std::function<void(CDatablock& block, DWORD version)>& readRecord,
                                     const std::function<void()>& removeAll);

// Replaces the current file by `data` after keeping its present bytes as the old file. With
// `currentRefused` set (from the load), the current file is replaced without taking the old
// file's place; a save that succeeds clears it.
bool DMSaveRotatingList(const std::filesystem::path& dataFolder, const std::filesystem::path& backupFolder,
                        const DMListFileNames& names, const CKXBuffer& data, CDMServices& services,
                        bool& currentRefused);

// Copies a refused file to a free name "<file>.refused", "<file>.refused1", ... next to it and logs
// the copy. Returns the copy's path, or an empty path when the file was empty or missing or no copy
// could be made (also logged).
std::filesystem::path DMSetAsideRefusedFile(const std::filesystem::path& path, CDMServices& services);

// The load of a list of the direct-write kind: one file, no fallback. The records read before a
// fault stay in the list (`readRecord` stores each one). A refused file is copied aside as above
// before the next save writes over it. Returns the result and, through `version`, the file's version.
DMLoadResult DMLoadDirectList(const std::filesystem::path& path, DWORD minimumRecordSize,
                              CDMListServices& services, const std::string& warningName,
                              const std::function<void(CDatablock& block, DWORD version)>& readRecord);

// The save of a list of the direct-write kind: `data` replaces the file in the data folder
// atomically; when that fails it goes to the file of the same name in the backup folder with the
// write warning. False when neither could be written.
//
// `inDataFolder` (when given) holds the bytes the file in the data folder is known to hold: the
// file as the load found it (DMReadDataFolderFile), then what each save put there. A save with
// `changedOnly` set whose bytes are those writes nothing (an idle list costs no write and no sync
// on every save timer call); a save that reached the data folder updates them, one that went to
// the backup folder leaves them, so that the next save tries the data folder again.
bool DMSaveDirectList(const std::string& fileName, const CKXBuffer& data, CDMListServices& services,
                      const std::string& warningName, std::string* inDataFolder = nullptr,
                      int changedOnly = 0);

// The bytes of the file `fileName` in the data folder, empty when it cannot be read: what a list
// of the direct-write kind keeps for DMSaveDirectList after its load.
std::string DMReadDataFolderFile(const std::string& fileName, CDMListServices& services);

// The whole file of a direct-write list: the version, the count and every record of `records`
// (a map from id to an owning pointer whose record has Write), saved with DMSaveDirectList.
template <class RecordMap>
bool DMSaveDirectMap(const std::string& fileName, const RecordMap& records, CDMListServices& services,
                     const std::string& warningName, std::string* inDataFolder = nullptr,
                     int changedOnly = 0) {
    CDatablock block(4096);
    block << kDataManagerVersion << static_cast<DWORD>(records.size());
    for (const auto& [id, record] : records)
        record->Write(block);
    return DMSaveDirectList(fileName, block, services, warningName, inDataFolder, changedOnly);
}

// Ids that a client's record names must be of their kind (datamodel/RecordIDs.h): one of another
// kind would change its meaning when the file is read back. A message naming one is refused
// whole, nothing stored or sent; this writes its line: "Data message <code> refused: <what> <id>
// is not of its kind."
void DMLogRefusedID(CDMServices& services, WORD code, const std::string& what, DWORD id);

// Every modify message is first read by `readScratch` into a scratch record: a damaged message
// throws there, before the stored record changed, so the server and its mirrors stay equal.
// Afterwards the read position is back where it was, for the stored record's own read.
template <class ReadScratch>
void DMTrialRead(CKXBuffer& message, ReadScratch&& readScratch) {
    const DWORD start = message.GetOffset();
    readScratch(message);
    message.SetPosition(start);
}
