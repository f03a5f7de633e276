// The backup file of the console and the rules around it, free of any display: the ".kvz" writer
// and reader, the reader of the older ".backup" files, the choice of server files that go into a
// backup and of backup entries that a restore writes back, and the free space of a folder.
//
// A ".kvz" file: version (0x02000001), payload length, file count, compressed length N, then N
// bytes holding the payload as one gzip stream; nothing follows. The payload is file count
// entries of path (DWORD length and bytes) and contents (DWORD length and bytes). Paths are
// relative to the server's program folder with backslashes, as the server listed them
// ("Points\F1.xml"; a file directly in the program folder has an empty folder, so
// "\ErrorReport.txt").
// An older ".backup" file is one gzip stream of a first word, a signed file count and that many
// pairs of plain file name and contents.
//
// Files are short or hostile until read: every length and count is checked against the bytes
// that are there before anything is sized by it, the inflated size must be the one the header
// promises, and neither the file nor the payload may hold bytes past what its counts describe.
//
// Restored paths reach the server's file service only in the confined form of RestoreTarget:
// backslashes, no absolute path, no drive, no "." or ".." part, only below "Points",
// "Documents" or the work folder "Data\RestoreBackup", with a name a backup holds.
//
// Free functions and plain data: callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace BackupArchive {

// MakeVersion(2, 0, 1): the version this program writes and the newest it reads.
inline constexpr DWORD kVersion = 0x02000001;
// The folder below the server's program folder where its data manager puts the copies of its data
// files for a backup and takes them from for a restore. Fixed on both sides: the console never
// names another folder, and never assumes the folder is on its own computer.
inline constexpr const char* kWorkFolder = "Data\\RestoreBackup";
// Largest payload read or written: a backup is held in memory whole, twice over while it is made.
inline constexpr DWORD kMaxPayload = 1024u * 1024 * 1024;
// Deflate never shrinks data by more than this factor; a header promising more is damaged.
inline constexpr DWORD kMaxInflateRatio = 1032;
// The decompressed contents of a ".backup" file fit into this many times its size.
inline constexpr DWORD kOldBackupRatio = 10;
// The longest path written back.
inline constexpr std::size_t kMaxPath = 259;

// One file of a backup.
struct Entry {
    std::string path;
    std::vector<BYTE> contents;
};

// Appends one entry (path, then contents) to a payload. False (nothing appended) when the
// payload would grow past kMaxPayload.
bool AppendEntry(std::vector<BYTE>& payload, const std::string& path, const std::vector<BYTE>& contents);

// The whole ".kvz" file for a payload of `fileCount` entries. False, with `error`, when the
// payload is too large or cannot be compressed.
bool WriteArchive(const std::vector<BYTE>& payload, DWORD fileCount, std::vector<BYTE>& file,
                  std::string* error);

// Reads a whole ".kvz" file. False, with `error` and `entries` empty, when it is of a newer
// version or damaged in any way. Versions up to kVersion are read with the same layout.
bool ReadArchive(const std::vector<BYTE>& file, std::vector<Entry>& entries, std::string* error);

// Reads a whole ".backup" file; entries keep their names as the file holds them. False, with
// `error` and `entries` empty, when it is damaged.
bool ReadOldBackup(const std::vector<BYTE>& file, std::vector<Entry>& entries, std::string* error);

// Whether a file of the server's listing goes into a backup: it lies in "Points", "Documents",
// "Data\RestoreBackup" or "Log" (or is "ErrorReport.txt" anywhere) and its name is
// "ErrorReport.txt" or contains ".log", ".pmt", ".data" or ".xml". Compared without case.
bool BackupFile(const std::string& directory, const std::string& name);

// What the operator chose to restore.
struct RestoreBoxes {
    bool events = true;
    bool championships = false;
    bool printouts = false;
    // A data folder of the first-generation program is being restored.
    bool firstGeneration = false;
};

// The restore's choice for a path of a backup: 1 write (replacing an existing file), 0 skip. The
// path (without case) contains "data\restorebackup" with the events box ticked or in a
// first-generation restore, "points" always, "documents" with the printouts box, "championship"
// with the championships box.
int OverWriteFile(const std::string& path, const RestoreBoxes& boxes);

// `path` in the form the file service is given, or std::nullopt when it may not be written: see
// the top of this file.
std::optional<std::string> ConfineRestorePath(const std::string& path);

// True when a confined path lies in the work folder.
bool IsInWorkFolder(const std::string& confinedPath);

// The path a restore writes for a ".kvz" entry, or std::nullopt to skip it: OverWriteFile says
// write, the path passes ConfineRestorePath, and a file for the work folder is written only when
// the server will be asked to restore from it: with the events box, or a championships file with
// the championships box.
std::optional<std::string> RestoreTarget(const std::string& path, const RestoreBoxes& boxes);

// The work-folder path of a plain file name of a ".backup" file or a first-generation folder, or
// std::nullopt for a name that is not a plain file name or no data file.
std::optional<std::string> WorkFolderTarget(const std::string& name);

// The save dialog's preset name for local calendar time `localSeconds` (seconds since 1970 of
// the local clock): "Backup %a %d %b %Y" with English names.
std::string DefaultBackupName(std::int64_t localSeconds);
// The chosen save path with ".kvz" added unless its extension is "kvz" (without case) or it
// contains ".kvz".
std::string WithBackupExtension(const std::string& path, const std::string& extension);

// Bytes available to this program and free in all on the disk of `folder`; std::nullopt when
// they cannot be read.
struct DiskSpace {
    std::uint64_t available = 0;
    std::uint64_t free = 0;
};
std::optional<DiskSpace> GetDiskSpace(const std::string& folder);

}  // namespace BackupArchive
