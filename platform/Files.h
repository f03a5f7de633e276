// File helpers over POSIX. Data files are replaced atomically so that a crash never leaves a
// half-written file: write a temp file beside the target, fsync it, rename it over the target,
// fsync the folder. Callable from any thread; no shared state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// Replaces `path` with `data`. Returns false (and leaves the old file as it was, removing the
// temp file) when any step fails; `error` then says which step and why. When only the last step,
// the sync of the folder, fails, the new bytes are in place but may not outlive a power failure:
// false all the same. The new file gets the
// permission bits `mode` (0600 for a file that holds a secret).
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view data,
                           std::string* error = nullptr, unsigned mode = 0644);

// Copies the regular file `from` to `to` the same way: a temp file beside `to`, filled, synced,
// renamed over it, the folder synced. A symbolic link or anything but a regular file at `from` is
// refused; a symbolic link at `to` is replaced, never followed. Returns false (with `error`) when
// any step fails; `to` is then as it was and the temp file is gone. The copy gets the permission
// bits `mode`.
bool CopyFileDurably(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::string* error = nullptr, unsigned mode = 0644);

// Writes `data` into the existing regular file `path` at `offset` (the file grows when the bytes
// pass its end), with no sync: the bytes outlive the process, not a power failure (SyncFile).
// Returns false (with `error`) when the file cannot be opened or written; a write may then have
// left part of `data` in the file.
bool WriteFileAt(const std::filesystem::path& path, std::uint64_t offset, std::string_view data,
                 std::string* error = nullptr);

// Makes every byte written to `path` so far durable.
bool SyncFile(const std::filesystem::path& path, std::string* error = nullptr);

// Reads a whole file. std::nullopt when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// How ReadRegularFile ended.
enum class ReadFileResult { kRead, kCannotOpen, kNotRegularFile, kTooLarge, kCannotRead };

// Reads the regular file `path` whole into `bytes`, when it holds at most `maxBytes`. The file is
// opened without waiting (O_NONBLOCK) and checked before a byte is read, so a FIFO, a device or
// a folder named by a user or a peer is refused at once (kNotRegularFile) instead of blocking the
// caller until someone writes to it or filling memory without end; a file that is or grows larger
// than `maxBytes` is kTooLarge. `followLinks` false refuses a symbolic link as the last part of
// the path (kCannotOpen). `bytes` is empty unless kRead; `error` (when given) has the system's
// reason for kCannotOpen and kCannotRead.
ReadFileResult ReadRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes, std::string& bytes,
                               std::error_code* error = nullptr, bool followLinks = true);

// Removes from `folder` the temp files that ReplaceFileAtomically and CopyFileDurably left there
// when their process ended during the write ("<name>.tmp<pid>_<number>", a regular file, of a
// process that no longer runs), with one sync of the folder; a temp file of a process that runs
// may be in use and stays. Returns the names removed.
std::vector<std::string> RemoveStaleTempFiles(const std::filesystem::path& folder);

// Flushes a folder's entry table to disk, after a rename or a removal inside it.
bool SyncFolder(const std::filesystem::path& folder);

// The changes of folders and removals, made through the file calls (platform/FileCalls.h) as
// every change of a data folder is. CreateFolders makes `path` and every missing folder above it
// (true when it made `path`; false with `ec` clear when it was there already, false with `ec`
// set when a step failed); a made folder's entry is synced in its parent, so that it outlives a
// power failure. RemoveFile removes one entry that is no folder (true when it was there; a
// missing one is no error). RemoveTree removes `path` and, for a folder, everything below it; a
// symbolic link is removed itself, never followed. It returns the entries removed; `ec` tells of
// the first that could not be.
bool CreateFolders(const std::filesystem::path& path, std::error_code& ec);
bool RemoveFile(const std::filesystem::path& path, std::error_code& ec);
// RemoveFile, then the folder synced, so that the entry stays gone after a power failure.
bool RemoveFileDurably(const std::filesystem::path& path, std::error_code& ec);
std::uintmax_t RemoveTree(const std::filesystem::path& path, std::error_code& ec);

struct FolderEntry {
    std::filesystem::path path;  // full path
    std::string relative;        // path relative to the walked root, '/'-separated
    bool isFolder = false;
    std::uintmax_t size = 0;
    std::int64_t lastWrite = 0;  // seconds since 1970 (UTC)
    int depth = 0;               // 0 for entries directly in the root
};

// Walks a folder depth-first in name order; symbolic links are reported but never followed.
// The visitor returns false to stop. Returns false when the root cannot be read.
bool WalkFolder(const std::filesystem::path& root, const std::function<bool(const FolderEntry&)>& visit,
                bool recursive = true);

}  // namespace platform
