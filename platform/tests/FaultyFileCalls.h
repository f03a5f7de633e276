// A test's file calls (platform/FileCalls.h) that stand between the program and one folder, the
// way a storage engine's crash tests do: every call that changes something below the folder is
// counted and recorded, and
//   - `before` runs before each counted call is made (a test copies the folder there: what a
//     crash at that call leaves, or asks for PowerLossImage: what a power failure leaves);
//   - `crashAt` ends the process at once (_exit, no destructor, no buffer flushed) before that
//     call is made, the way SIGKILL would;
//   - `failKind` makes every call of one kind fail with `failErrno` (ENOSPC, EIO), nothing done,
//     until the test clears it: a full or broken disk that works again later (`failOnly`: only
//     the calls on one file);
// The power failure is modelled from what was synced: each file is cut back to the bytes it held
// at its last fsync or fdatasync, and a create, a rename or a removal counts only once the
// folder that holds it was synced (a new file whose entry was synced but whose bytes never were
// is empty). A file removed or renamed over keeps its inode in a folder beside the watched one
// while the model runs, so that no new file gets its number.
//
// Not counted: reads, the open of a folder to sync it (its fsync is the "folder fsync" call) and
// closes. `diskSyncs` false counts and models every sync without making it (the model needs no
// disk sync, and thousands of them cost minutes on a busy machine). Torn writes are not modelled:
// a crash ends a process between two calls, and a power failure keeps only synced bytes.
//
// Folders made and removed (mkdir, rmdir) are counted as calls; the power-loss model keeps the
// folders as they are and models only their files' entries.
//
// Calls outside the folder go to the system untouched and uncounted. Threads: one thread makes
// the calls the model sees (the data manager's).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileCalls.h"

namespace faultyfiles {

enum class CallKind {
    Open,
    Write,
    PWrite,
    FSync,
    FDataSync,
    FTruncate,
    Rename,
    Unlink,
    FolderSync,
    MkDir,
    RmDir
};

inline const char* KindName(CallKind kind) {
    switch (kind) {
        case CallKind::Open:
            return "open";
        case CallKind::Write:
            return "write";
        case CallKind::PWrite:
            return "pwrite";
        case CallKind::FSync:
            return "fsync";
        case CallKind::FDataSync:
            return "fdatasync";
        case CallKind::FTruncate:
            return "ftruncate";
        case CallKind::Rename:
            return "rename";
        case CallKind::Unlink:
            return "unlink";
        case CallKind::FolderSync:
            return "folder fsync";
        case CallKind::MkDir:
            return "mkdir";
        case CallKind::RmDir:
            return "rmdir";
    }
    return "?";
}

inline bool IsSync(CallKind kind) {
    return kind == CallKind::FSync || kind == CallKind::FDataSync || kind == CallKind::FolderSync;
}

// The status of a process that `crashAt` ended.
inline constexpr int kCrashStatus = 86;

struct FileCall {
    std::size_t index = 0;  // 1 for the first counted call
    CallKind kind = CallKind::Open;
    std::string path;  // relative to the folder
    std::string to;    // a rename's target
    std::string Describe() const {
        return std::to_string(index) + " " + KindName(kind) + " " + path + (to.empty() ? "" : " -> " + to);
    }
};

// File calls that skip the disk's syncs and make every other call: for a test whose folders need
// not outlive a power failure, where thousands of syncs only cost time.
class UnsyncedFileCalls : public platform::FileCalls {
public:
    int FSync(int) override { return 0; }
    int FDataSync(int) override { return 0; }
};

class FaultyFileCalls : public platform::FileCalls {
public:
    // Watches `folder` (which exists) from now on: its present files count as synced.
    explicit FaultyFileCalls(const std::filesystem::path& folder)
        : m_root(std::filesystem::weakly_canonical(folder)) {
        m_keep = m_root.parent_path() / (m_root.filename().string() + ".kept-inodes");
        Restart();
    }
    ~FaultyFileCalls() {
        platform::SetFileCalls(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_keep, ignored);
    }
    FaultyFileCalls(const FaultyFileCalls&) = delete;
    FaultyFileCalls& operator=(const FaultyFileCalls&) = delete;

    void Install() { platform::SetFileCalls(this); }
    void Uninstall() { platform::SetFileCalls(nullptr); }

    // Forgets the calls counted so far and takes the folder as it is now as synced: a change
    // whose calls a test counts starts here.
    void Restart() {
        calls.clear();
        m_synced.clear();
        m_entries.clear();
        std::error_code ignored;
        std::filesystem::remove_all(m_keep, ignored);
        std::filesystem::create_directories(m_keep, ignored);
        m_kept = 0;
        m_keptInodes.clear();
        for (const std::filesystem::path& folder : Folders()) {
            auto& entries = m_entries[Relative(folder)];
            for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
                struct stat info {};
                if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                    continue;
                entries[entry.path().filename().string()] = info.st_ino;
                m_synced[info.st_ino] = Contents(entry.path());
                Keep(entry.path());
            }
        }
    }

    // What a power failure now would leave, written into the empty or missing folder `to`.
    void PowerLossImage(const std::filesystem::path& to) const {
        std::error_code ignored;
        std::filesystem::create_directories(to, ignored);
        for (const std::filesystem::path& folder : Folders())
            std::filesystem::create_directories(to / Relative(folder), ignored);
        for (const auto& [folder, entries] : m_entries)
            for (const auto& [name, inode] : entries) {
                const auto synced = m_synced.find(inode);
                WriteFile(to / folder / name, synced == m_synced.end() ? std::string() : synced->second);
            }
    }

    // What a crash now leaves: the folder as it is, copied to `to`.
    void CrashImage(const std::filesystem::path& to) const {
        std::error_code ignored;
        std::filesystem::remove_all(to, ignored);
        std::filesystem::copy(m_root, to, std::filesystem::copy_options::recursive);
    }

    std::size_t Count() const { return calls.size(); }
    std::size_t CountOf(CallKind kind) const {
        std::size_t count = 0;
        for (const FileCall& call : calls)
            count += call.kind == kind ? 1 : 0;
        return count;
    }
    std::string Describe() const {
        std::string text;
        for (const FileCall& call : calls)
            text += call.Describe() + "\n";
        return text;
    }

    std::vector<FileCall> calls;
    std::function<void(const FileCall&)> before;
    std::size_t crashAt = 0;
    // False: a sync is counted and modelled but not made on the disk (the model needs none).
    bool diskSyncs = true;
    std::optional<CallKind> failKind;
    int failErrno = EIO;
    // Not empty: only calls on that file (its path below the folder) fail.
    std::string failOnly;
    // The calls that failed on purpose.
    std::size_t failed = 0;

    // ---- platform::FileCalls --------------------------------------------------------------------
    int Open(const char* path, int flags, unsigned mode) override {
        // Opening a folder only to sync it is counted as its sync; opening to read changes nothing.
        if ((flags & O_DIRECTORY) != 0 || (flags & O_ACCMODE) == O_RDONLY || !Below(path))
            return FileCalls::Open(path, flags, mode);
        if (!Count(CallKind::Open, path))
            return -1;
        const int fd = FileCalls::Open(path, flags, mode);
        if (fd >= 0)
            Keep(path);
        return fd;
    }
    ssize_t Write(int fd, const void* bytes, std::size_t length) override {
        const std::optional<std::string> path = PathOf(fd);
        if (path && !Count(CallKind::Write, *path))
            return -1;
        return FileCalls::Write(fd, bytes, length);
    }
    ssize_t PWrite(int fd, const void* bytes, std::size_t length, off_t offset) override {
        const std::optional<std::string> path = PathOf(fd);
        if (path && !Count(CallKind::PWrite, *path))
            return -1;
        return FileCalls::PWrite(fd, bytes, length, offset);
    }
    int FSync(int fd) override { return Sync(fd, CallKind::FSync); }
    int FDataSync(int fd) override { return Sync(fd, CallKind::FDataSync); }
    int FTruncate(int fd, off_t length) override {
        const std::optional<std::string> path = PathOf(fd);
        if (path && !Count(CallKind::FTruncate, *path))
            return -1;
        return FileCalls::FTruncate(fd, length);
    }
    int Rename(const char* from, const char* to) override {
        if (!Below(from) && !Below(to))
            return FileCalls::Rename(from, to);
        if (!Count(CallKind::Rename, from, to))
            return -1;
        Keep(to);
        return FileCalls::Rename(from, to);
    }
    int Unlink(const char* path) override {
        if (!Below(path))
            return FileCalls::Unlink(path);
        if (!Count(CallKind::Unlink, path))
            return -1;
        Keep(path);
        return FileCalls::Unlink(path);
    }

    int MkDir(const char* path, unsigned mode) override {
        if (!Below(path))
            return FileCalls::MkDir(path, mode);
        if (!Count(CallKind::MkDir, path))
            return -1;
        return FileCalls::MkDir(path, mode);
    }
    int RmDir(const char* path) override {
        if (!Below(path))
            return FileCalls::RmDir(path);
        if (!Count(CallKind::RmDir, path))
            return -1;
        return FileCalls::RmDir(path);
    }

private:
    static std::string Contents(const std::filesystem::path& path) {
        std::string bytes;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return bytes;
        char block[65536];
        for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;)
            bytes.append(block, static_cast<std::size_t>(got));
        ::close(fd);
        return bytes;
    }
    static void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }

    std::vector<std::filesystem::path> Folders() const {
        std::vector<std::filesystem::path> folders{m_root};
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(m_root, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                folders.push_back(it->path());
        return folders;
    }
    std::string Relative(const std::filesystem::path& path) const {
        const std::string text = std::filesystem::weakly_canonical(path).lexically_relative(m_root).string();
        return text == "." ? std::string() : text;
    }
    bool Below(const std::filesystem::path& path) const {
        const std::string relative =
            std::filesystem::weakly_canonical(path).lexically_relative(m_root).string();
        return !relative.empty() && relative.rfind("..", 0) != 0;
    }
    // The path of an open descriptor below the folder, or nothing.
    std::optional<std::string> PathOf(int fd) const {
        char target[PATH_MAX];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0)
            return std::nullopt;
        const std::string path(target, static_cast<std::size_t>(length));
        if (!Below(path) && std::filesystem::weakly_canonical(path) != m_root)
            return std::nullopt;
        return path;
    }
    // A hard link beside the folder keeps the file's inode (and so its number) while the model
    // may still name it.
    void Keep(const std::filesystem::path& path) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || m_keptInodes.count(info.st_ino))
            return;
        if (::link(path.c_str(), (m_keep / std::to_string(++m_kept)).c_str()) == 0)
            m_keptInodes.insert(info.st_ino);
    }

    // Counts a call; false (errno set) when it is to fail. A crash ends the process here.
    bool Count(CallKind kind, const std::filesystem::path& path, const std::filesystem::path& to = {}) {
        FileCall call;
        call.index = calls.size() + 1;
        call.kind = kind;
        call.path = Relative(path);
        call.to = to.empty() ? std::string() : Relative(to);
        if (before)
            before(call);
        if (crashAt != 0 && call.index == crashAt)
            ::_exit(kCrashStatus);
        calls.push_back(call);
        if (failKind && *failKind == kind && (failOnly.empty() || call.path == failOnly)) {
            ++failed;
            errno = failErrno;
            return false;
        }
        return true;
    }

    int Sync(int fd, CallKind kind) {
        struct stat info {};
        const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
        const std::optional<std::string> path = PathOf(fd);
        const auto sync = [&] {
            if (!diskSyncs)
                return 0;
            return kind == CallKind::FSync ? FileCalls::FSync(fd) : FileCalls::FDataSync(fd);
        };
        if (!path)
            return sync();
        if (!Count(folder ? CallKind::FolderSync : kind, *path))
            return -1;
        const int result = sync();
        if (result != 0)
            return result;
        if (folder) {
            auto& entries = m_entries[Relative(*path)];
            entries.clear();
            std::error_code ignored;
            for (const auto& entry : std::filesystem::directory_iterator(*path, ignored)) {
                struct stat item {};
                if (::lstat(entry.path().c_str(), &item) == 0 && S_ISREG(item.st_mode))
                    entries[entry.path().filename().string()] = item.st_ino;
            }
        } else {
            // Through /proc: the descriptor itself may be open for writing only.
            m_synced[info.st_ino] = Contents("/proc/self/fd/" + std::to_string(fd));
        }
        return result;
    }

    std::filesystem::path m_root;
    std::filesystem::path m_keep;
    std::size_t m_kept = 0;
    std::set<ino_t> m_keptInodes;
    // The synced bytes of each file, by inode.
    std::map<ino_t, std::string> m_synced;
    // The synced entries of each folder (relative path): name to inode.
    std::map<std::string, std::map<std::string, ino_t>> m_entries;
};

}  // namespace faultyfiles
