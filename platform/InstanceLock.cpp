/*
 * Turns a name into a lock file and uses a non-blocking flock on it to tell whether another holder
 * exists. Taking and testing a lock both check the name first, then build the path from a folder
 * kept behind a mutex. The descriptor carries the lock: a successful take hands it to the returned
 * object, whose destructor closes it.
 */
#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Mutex.h"

namespace platform {
namespace {

platform::Mutex g_folderMutex;
std::filesystem::path g_folder GUARDED_BY(g_folderMutex);  // empty until set or first used

// The allowed characters leave out '/', so "a/b" is refused and a name cannot lead out of the lock
// folder.
bool IsValidName(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.front() == '.')
        return false;
    for (char ch : name) {
        bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                  ch == '_' || ch == '-' || ch == '.';
        if (!ok)
            return false;
    }
    return true;
}

std::filesystem::path LockPath(std::string_view name) {
    return InstanceLock::GetFolder() / (std::string(name) + ".lock");
}

int OpenLockFile(const std::filesystem::path& path, bool create) {
    // Read-only is enough for flock, so a lock file that another user created with mode 0644 can
    // still be opened. O_NOFOLLOW makes the open fail when the file itself is a symbolic link.
    int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int Flock(int fd, int operation) {
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

// The file stays on disk: with it unlinked, one process could hold the old file while another
// locks a new one of the same name.
InstanceLock::~InstanceLock() {
    ::close(m_fd);
}

void InstanceLock::SetFolder(const std::filesystem::path& folder) {
    platform::MutexLock lock(g_folderMutex);
    g_folder = folder;
}

std::filesystem::path InstanceLock::GetFolder() {
    platform::MutexLock lock(g_folderMutex);
    // The environment is read only while no folder is set; the result is then kept, so later
    // changes to the variable have no effect.
    if (g_folder.empty()) {
        const char* env = std::getenv("TARVEX_LOCK_FOLDER");
        g_folder = env && *env ? std::filesystem::path(env) : std::filesystem::path("/tmp");
    }
    return g_folder;
}

std::unique_ptr<InstanceLock> InstanceLock::TryAcquire(std::string_view name, std::string* error) {
    if (!IsValidName(name)) {
        if (error)
            *error = "invalid lock name";
        return nullptr;
    }
    std::filesystem::path path = LockPath(name);
    std::error_code ec;
    // A failure here is not reported by itself; it shows when the open below fails.
    std::filesystem::create_directories(path.parent_path(), ec);
    int fd = OpenLockFile(path, true);
    if (fd < 0) {
        if (error)
            *error = "cannot open " + path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    if (Flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (error)
            *error = errno == EWOULDBLOCK ? "held by another instance"
                                          : std::string("flock: ") + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd, std::move(path)));
}

bool InstanceLock::IsHeld(std::string_view name) {
    if (!IsValidName(name))
        return false;
    int fd = OpenLockFile(LockPath(name), false);
    if (fd < 0)
        return false;  // no file: nobody has ever held it here
    // A shared request conflicts only with an exclusive holder, so two simultaneous tests don't
    // report each other. Other flock errors count as not held.
    bool held = Flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // also ends the shared lock taken by the test
    return held;
}

}  // namespace platform
