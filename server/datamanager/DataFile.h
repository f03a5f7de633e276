// The data files of the data manager's lists, read and written the same way by every list:
//
// - A list file ("Tracks.data", "Runs.data", ...) holds the file version (DWORD, MakeVersion),
//   the record count (DWORD) and the records. DMReadListFile reads it whole into a CDatablock,
//   checks the count against the bytes left before a record is read, and hands each record to the
//   list's reader. Any damage (a short file, a count or a text length past the end, a reader's
//   exception) refuses the whole file.
// - A list may have versions it has no reader for; the file is then refused with a line that
//   says so (DMUnreadableVersion) before any record is read.
// - A refused file is logged with one line (DMLogRefusedFile) and left exactly as it is. The list
//   that refused it must not save over it later: an empty or partial list written in its place
//   would destroy what a repair could still recover.
// - DMSaveDataFile replaces a data file atomically (new file, fsync, rename, fsync of the
//   folder), so a crash leaves either the old or the new file, never a mixture; the previous copy
//   can be kept under a second name first.
//
// Threads: the data manager's module thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/Types.h"

class CDatablock;
class CKXBuffer;
class CDMServices;

enum class DMLoadResult {
    Loaded,   // every record was read
    Missing,  // there is no such file; the list starts empty and may save
    Refused,  // the file is damaged or of a newer version; logged, to be left alone
};

// Says why the records of a file of `version` cannot be read, or returns an empty text when they can.
using DMUnreadableVersion = std::function<std::string(DWORD version)>;

// Writes "<file name> refused: <reason>. The file is left unchanged." to the data manager's log.
void DMLogRefusedFile(CDMServices& services, const std::string& fileName, const std::string& reason);

// Reads the list file at `path`. Versions above `newestVersion` are refused. `minimumRecordSize`
// is the smallest size a record of any version takes, for the check of the count. `readRecord`
// is called once per record with the block positioned at the record and the file's version; it
// reads exactly one record and throws on damage. `unreadable`, when given, refuses the versions
// the list has no reader for. The caller collects the records and keeps them only when the result
// is Loaded.
DMLoadResult DMReadListFile(const std::filesystem::path& path, DWORD newestVersion, DWORD minimumRecordSize,
                            CDMServices& services,
                            const std::function<void(CDatablock& block, DWORD version)>& readRecord,
                            const DMUnreadableVersion& unreadable = {});

// The same for a list file already loaded into `block`, positioned at its version; `fileName` names it in
// the log. Never returns Missing.
DMLoadResult DMReadListBlock(CDatablock& block, const std::string& fileName, DWORD newestVersion,
                             DWORD minimumRecordSize, CDMServices& services,
                             const std::function<void(CDatablock& block, DWORD version)>& readRecord,
                             const DMUnreadableVersion& unreadable = {});

// Replaces the file at `path` by the data bytes of `data`. When `previousCopy` is not empty and
// the file exists, its present bytes are first saved (atomically too) under that path. False,
// with a line in the log, when any step fails; the file at `path` is then unchanged.
bool DMSaveDataFile(const std::filesystem::path& path, const CKXBuffer& data, CDMServices& services,
                    const std::filesystem::path& previousCopy = {});
