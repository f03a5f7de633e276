/*
 * Reads, replaces, patches, copies, lists and removes files and folders. ReplaceFileAtomically and
 * CopyFileDurably share one path: write a temp file beside the target, sync and close it, rename
 * it onto the target, then sync the folder, so the target name holds either the old content or the
 * complete new one. RemoveStaleTempFiles clears temp files whose writer has died before the
 * rename. WriteFileAt changes a file in place without syncing, which SyncFile does as a separate
 * step. Opens for writing, writes, syncs, renames and removals go through GetFileCalls, while
 * reads and stat calls go straight to the system.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/FileCalls.h"
#include "platform/ScopeGuard.h"

namespace platform {
namespace {

// Takes the reason from errno, so the callers report before they close a descriptor, as the close
// could overwrite it.
void SetError(std::string* error, const std::string& what, const std::filesystem::path& path) {
    if (error)
        *error = what + " " + path.string() + ": " + std::strerror(errno);
}

// A write may take fewer bytes than offered: if 60 of 100 are taken, the next round offers 40 from
// data + 60. EINTR means nothing was taken, so the same bytes are offered again.
bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t written = GetFileCalls().Write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// Gives for example ".tmp1234_56789". RemoveStaleTempFiles parses this form and reads the pid from
// it, so the two must change together. Each thread has its own generator, so no lock is needed.
std::string TempSuffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    return ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(generator() % 1000000007u);
}

}  // namespace

std::vector<std::string> RemoveStaleTempFiles(const std::filesystem::path& folder) {
    std::vector<std::string> removed;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The suffix of TempSuffix: ".tmp", the writer's pid, "_", a number.
        const size_t at = name.rfind(".tmp");
        // A name that starts with the suffix has no target name before it, so it is not one of
        // these temp files.
        if (at == std::string::npos || at == 0)
            continue;
        const std::string suffix = name.substr(at + 4);
        const size_t underscore = suffix.find('_');
        const auto digits = [](const std::string& text) {
            return !text.empty() && text.size() <= 19 &&
                   std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        if (underscore == std::string::npos || !digits(suffix.substr(0, underscore)) ||
            !digits(suffix.substr(underscore + 1)))
            continue;
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        const long long pid = std::stoll(suffix.substr(0, underscore));
        // Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH proves
        // it gone; EPERM means it lives under another user, and its file stays. Zero and negative
        // pids are excluded because kill would take them as process groups.
        if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() ||
            !(::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
            continue;
        if (GetFileCalls().Unlink(entry.path().c_str()) == 0)
            removed.push_back(name);
    }
    if (!removed.empty())
        SyncFolder(folder);
    return removed;
}

// Syncing a file does not by itself secure its name; creations, renames and removals last only
// once the folder holding the entry is synced. An empty path means the current folder, because
// parent_path of a bare name such as "data.bin" is empty.
bool SyncFolder(const std::filesystem::path& folder) {
    FileCalls& calls = GetFileCalls();
    int fd = calls.Open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = calls.FSync(fd) == 0;
    calls.Close(fd);
    return ok;
}

namespace {

// Makes the temp file `temp` (already written and closed) the file `path`. On success the temp
// file is gone because it is `path` now.
bool CommitTempFile(const std::filesystem::path& temp, const std::filesystem::path& path,
                    std::string* error) {
    // When the rename fails the old target is untouched, and the temp file is left for the
    // caller's guard to remove.
    if (GetFileCalls().Rename(temp.c_str(), path.c_str()) != 0) {
        SetError(error, "cannot rename onto", path);
        return false;
    }
    // The new bytes are in place but would not outlive a power failure: the caller is told, so
    // that it keeps its changes for another try instead of taking them as saved.
    if (!SyncFolder(path.parent_path())) {
        SetError(error, "cannot sync the folder of", path);
        return false;
    }
    return true;
}

// Syncs and closes a written temp file; false (with `error`) when either fails.
bool SyncAndClose(int fd, const std::filesystem::path& temp, std::string* error) {
    // The sync has to come before the rename, or a power failure could leave the target name on a
    // file whose bytes never reached the disk. The descriptor is closed on every path here, so
    // callers must not close it again.
    if (GetFileCalls().FSync(fd) != 0) {
        SetError(error, "cannot sync", temp);
        GetFileCalls().Close(fd);
        return false;
    }
    if (GetFileCalls().Close(fd) != 0) {
        SetError(error, "cannot close", temp);
        return false;
    }
    return true;
}

}  // namespace

bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view data, std::string* error,
                           unsigned mode) {
    // The temp name extends the target's own path, which keeps both in one folder; a rename cannot
    // cross file systems.
    std::filesystem::path temp = path;
    temp += TempSuffix();
    FileCalls& calls = GetFileCalls();
    int fd = calls.Open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        SetError(error, "cannot create", temp);
        return false;
    }
    ScopeGuard removeTemp([&] { calls.Unlink(temp.c_str()); });
    // A temp file left from before keeps its bits through O_TRUNC.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        SetError(error, "cannot set the permissions of", temp);
        calls.Close(fd);
        return false;
    }
    if (!WriteAll(fd, data.data(), data.size())) {
        SetError(error, "cannot write", temp);
        calls.Close(fd);
        return false;
    }
    // If only the folder sync fails, the result is false although `path` already holds the new
    // content; the guard then finds nothing under the temp name.
    if (!SyncAndClose(fd, temp, error) || !CommitTempFile(temp, path, error))
        return false;
    removeTemp.Cancel();
    return true;
}

// The file must already exist and is not truncated, so bytes outside the written range stay as
// they are. A failure partway leaves the earlier part written.
bool WriteFileAt(const std::filesystem::path& path, std::uint64_t offset, std::string_view data,
                 std::string* error) {
    FileCalls& calls = GetFileCalls();
    int fd = calls.Open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) {
        SetError(error, "cannot open", path);
        return false;
    }
    ScopeGuard closeFd([&] { calls.Close(fd); });
    const char* at = data.data();
    size_t left = data.size();
    while (left > 0) {
        // PWrite takes the position explicitly, so `offset` must advance with `at`: if 20 of 50
        // bytes are taken at offset 100, the remaining 30 go to offset 120.
        ssize_t written = calls.PWrite(fd, at, left, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            SetError(error, "cannot write", path);
            return false;
        }
        at += written;
        left -= static_cast<size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
    return true;
}

// fdatasync covers the file and not just one descriptor's writes, so a single call after several
// WriteFileAt calls makes them all durable, including a changed file size.
bool SyncFile(const std::filesystem::path& path, std::string* error) {
    FileCalls& calls = GetFileCalls();
    int fd = calls.Open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) {
        SetError(error, "cannot open", path);
        return false;
    }
    ScopeGuard closeFd([&] { calls.Close(fd); });
    if (calls.FDataSync(fd) != 0) {
        SetError(error, "cannot sync", path);
        return false;
    }
    return true;
}

bool CopyFileDurably(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error,
                     unsigned mode) {
    int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        SetError(error, "cannot open", from);
        return false;
    }
    ScopeGuard closeIn([&] { ::close(in); });
    struct stat info {};
    // The check is made on the open descriptor, so it describes the very file that will be read.
    // The message leaves errno out because a folder or device passes fstat without an error.
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (error)
            *error = "not a regular file: " + from.string();
        return false;
    }
    std::filesystem::path temp = to;
    temp += TempSuffix();
    // O_EXCL | O_NOFOLLOW: a link planted at the temp name is never written through.
    FileCalls& calls = GetFileCalls();
    int out = calls.Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0) {
        SetError(error, "cannot create", temp);
        return false;
    }
    // Set up only after the exclusive create has succeeded, so a file that already had this name
    // is not deleted.
    ScopeGuard removeTemp([&] { calls.Unlink(temp.c_str()); });
    // The mode given to Open is reduced by the process's umask; this sets exactly the bits asked
    // for.
    if (::fchmod(out, static_cast<mode_t>(mode)) != 0) {
        SetError(error, "cannot set the permissions of", temp);
        calls.Close(out);
        return false;
    }
    char block[65536];
    for (;;) {
        ssize_t got = ::read(in, block, sizeof block);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            SetError(error, "cannot read", from);
            calls.Close(out);
            return false;
        }
        if (got == 0)
            break;
        if (!WriteAll(out, block, static_cast<size_t>(got))) {
            SetError(error, "cannot write", temp);
            calls.Close(out);
            return false;
        }
    }
    if (!SyncAndClose(out, temp, error) || !CommitTempFile(temp, to, error))
        return false;
    removeTemp.Cancel();
    return true;
}

// An empty file gives an empty string, while nullopt means that opening or reading failed; a
// partial read is discarded. Links are followed and the size is not limited.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string content;
    char block[65536];
    for (;;) {
        ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        content.append(block, static_cast<size_t>(got));
    }
    ::close(fd);
    return content;
}

// `bytes` is left empty for every result but kRead. `error` is set only when a system call failed;
// kNotRegularFile and kTooLarge leave it untouched.
ReadFileResult ReadRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes, std::string& bytes,
                               std::error_code* error, bool followLinks) {
    bytes.clear();
    const auto fail = [&](ReadFileResult result) {
        if (error)
            *error = std::error_code(errno, std::generic_category());
        bytes.clear();
        return result;
    };
    // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer; the type check
    // below then refuses the pipe.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return fail(ReadFileResult::kCannotOpen);
    ScopeGuard closeFd([&] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return fail(ReadFileResult::kCannotRead);
    if (!S_ISREG(info.st_mode))
        return ReadFileResult::kNotRegularFile;
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maxBytes)
        return ReadFileResult::kTooLarge;
    bytes.reserve(static_cast<size_t>(info.st_size));
    char block[65536];
    for (;;) {
        ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(ReadFileResult::kCannotRead);
        }
        if (got == 0)
            break;
        // A file that grows while it is read is bounded all the same.
        if (static_cast<std::uintmax_t>(got) > maxBytes - bytes.size()) {
            bytes.clear();
            return ReadFileResult::kTooLarge;
        }
        // Appending only after the check keeps bytes.size() at or below maxBytes, so the
        // subtraction there cannot wrap. With a limit of 100 and 90 bytes held, a block of 10 is
        // accepted and one of 11 refused.
        bytes.append(block, static_cast<size_t>(got));
    }
    return ReadFileResult::kRead;
}

namespace {

// Visits a folder before its contents. False means only that this folder could not be opened; a
// visitor's wish to end the walk travels up through `stopped`.
bool WalkLevel(const std::filesystem::path& folder, const std::string& relative, int depth,
               const std::function<bool(const FolderEntry&)>& visit, bool recursive, bool& stopped) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return false;
    std::vector<std::filesystem::directory_entry> entries;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        entries.push_back(*it);
    }
    // The level is listed in full before the first visit, so the order does not depend on the file
    // system and a visitor may remove entries without disturbing an open listing.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& entry : entries) {
        struct stat info {};
        // An entry that vanished since the listing is skipped. lstat describes a link itself, so a
        // link to a folder is not entered and cannot lead the walk in a circle.
        if (::lstat(entry.path().c_str(), &info) != 0)
            continue;
        FolderEntry item;
        item.path = entry.path();
        std::string name = entry.path().filename().string();
        item.relative = relative.empty() ? name : relative + "/" + name;
        item.isFolder = S_ISDIR(info.st_mode);
        item.size = S_ISREG(info.st_mode) ? static_cast<std::uintmax_t>(info.st_size) : 0;
        item.lastWrite = static_cast<std::int64_t>(info.st_mtime);
        item.depth = depth;
        if (!visit(item)) {
            stopped = true;
            return true;
        }
        if (recursive && item.isFolder) {
            // The result is ignored on purpose of the walk: a subfolder that cannot be opened is
            // passed over and its siblings are still visited.
            WalkLevel(item.path, item.relative, depth + 1, visit, recursive, stopped);
            if (stopped)
                return true;
        }
    }
    return true;
}

}  // namespace

// Direct entries of `root` have depth 0, and relative paths are joined with "/", as in "a/b". A
// walk ended by the visitor still returns true.
bool WalkFolder(const std::filesystem::path& root, const std::function<bool(const FolderEntry&)>& visit,
                bool recursive) {
    bool stopped = false;
    return WalkLevel(root, "", 0, visit, recursive, stopped);
}

// True means that this call made the last folder. An existing folder gives false with `ec` clear,
// so failure must be read from `ec`, which can also be set beside true when the folder was made
// but its parent could not be synced.
bool CreateFolders(const std::filesystem::path& path, std::error_code& ec) {
    ec.clear();
    if (path.empty())
        return false;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode))
            ec = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    const std::filesystem::path parent = path.parent_path();
    // Recursion climbs to the nearest existing ancestor: for a/b/c with only a present, b is made
    // and a synced, then c is made and b synced. The parent of "/" is "/" itself, which the
    // comparison stops.
    if (!parent.empty() && parent != path) {
        CreateFolders(parent, ec);
        if (ec)
            return false;
    }
    if (GetFileCalls().MkDir(path.c_str(), 0755) != 0) {
        // Another process may have made the folder since the stat above; that counts as already
        // existing.
        if (errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return false;
        ec = std::error_code(errno, std::generic_category());
        return false;
    }
    if (!SyncFolder(parent.empty() ? std::filesystem::path(".") : parent))
        ec = std::make_error_code(std::errc::io_error);
    return true;
}

// A file that was not there gives false with `ec` clear, so only `ec` tells a failure from a
// missing file.
bool RemoveFile(const std::filesystem::path& path, std::error_code& ec) {
    ec.clear();
    if (GetFileCalls().Unlink(path.c_str()) == 0)
        return true;
    if (errno != ENOENT)
        ec = std::error_code(errno, std::generic_category());
    return false;
}

// True with `ec` set means the file is removed but its removal may not survive a power failure.
bool RemoveFileDurably(const std::filesystem::path& path, std::error_code& ec) {
    if (!RemoveFile(path, ec))
        return false;
    if (!SyncFolder(path.parent_path()))
        ec = std::make_error_code(std::errc::io_error);
    return true;
}

// Counts what was removed, the folder itself included: a folder with two files gives 3. A link is
// unlinked and not followed, and a missing path gives 0 without an error.
std::uintmax_t RemoveTree(const std::filesystem::path& path, std::error_code& ec) {
    ec.clear();
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT)
            ec = std::error_code(errno, std::generic_category());
        return 0;
    }
    if (!S_ISDIR(info.st_mode))
        return RemoveFile(path, ec) ? 1 : 0;
    std::uintmax_t removed = 0;
    std::vector<std::filesystem::path> entries;
    std::error_code listed;
    // Paths are collected first so that deleting does not alter the folder while it is being
    // listed.
    for (std::filesystem::directory_iterator it(path, listed);
         !listed && it != std::filesystem::directory_iterator(); it.increment(listed))
        entries.push_back(it->path());
    if (listed) {
        ec = listed;
        return 0;
    }
    for (const std::filesystem::path& entry : entries) {
        std::error_code failed;
        removed += RemoveTree(entry, failed);
        // The first failure is kept, and the remaining entries are still tried.
        if (failed && !ec)
            ec = failed;
    }
    // Something is still inside, so RmDir would fail too, and its error would replace the first
    // cause.
    if (ec)
        return removed;
    if (GetFileCalls().RmDir(path.c_str()) != 0) {
        ec = std::error_code(errno, std::generic_category());
        return removed;
    }
    return removed + 1;
}

}  // namespace platform
