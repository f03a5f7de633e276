#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

namespace platform {
namespace {

void SetError(std::string* error, const std::string& what, const std::filesystem::path& path) {
    if (error)
        *error = what + " " + path.string() + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t written = ::write(fd, data, length);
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

std::string TempSuffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    return ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(generator() % 1000000007u);
}

}  // namespace

bool SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view data, std::string* error) {
    std::filesystem::path temp = path;
    temp += TempSuffix();
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetError(error, "cannot create", temp);
        return false;
    }
    if (!WriteAll(fd, data.data(), data.size())) {
        SetError(error, "cannot write", temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    if (::fsync(fd) != 0) {
        SetError(error, "cannot sync", temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        SetError(error, "cannot close", temp);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        SetError(error, "cannot rename onto", path);
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(path.parent_path());
    return true;
}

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

namespace {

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
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& entry : entries) {
        struct stat info {};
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
            WalkLevel(item.path, item.relative, depth + 1, visit, recursive, stopped);
            if (stopped)
                return true;
        }
    }
    return true;
}

}  // namespace

bool WalkFolder(const std::filesystem::path& root, const std::function<bool(const FolderEntry&)>& visit,
                bool recursive) {
    bool stopped = false;
    return WalkLevel(root, "", 0, visit, recursive, stopped);
}

}  // namespace platform
