/*
 * Forwards file operations to the system calls with their results and errno untouched, and picks
 * the object that receives them: the one last given to SetFileCalls, or g_system while that
 * pointer is null.
 */
#include "platform/FileCalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace platform {
namespace {

// Overrides nothing: the protected destructor of FileCalls rules out a plain global of that type,
// so this derived class supplies the object.
class SystemFileCalls final : public FileCalls {};

SystemFileCalls g_system;
std::atomic<FileCalls*> g_installed{nullptr};

}  // namespace

int FileCalls::Open(const char* path, int flags, unsigned mode) {
    return ::open(path, flags, static_cast<mode_t>(mode));
}
ssize_t FileCalls::Write(int fd, const void* bytes, std::size_t length) {
    return ::write(fd, bytes, length);
}
ssize_t FileCalls::PWrite(int fd, const void* bytes, std::size_t length, off_t offset) {
    return ::pwrite(fd, bytes, length, offset);
}
int FileCalls::FSync(int fd) {
    return ::fsync(fd);
}
int FileCalls::FDataSync(int fd) {
    return ::fdatasync(fd);
}
int FileCalls::FTruncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}
int FileCalls::Rename(const char* from, const char* to) {
    return ::rename(from, to);
}
int FileCalls::Unlink(const char* path) {
    return ::unlink(path);
}
int FileCalls::MkDir(const char* path, unsigned mode) {
    return ::mkdir(path, static_cast<mode_t>(mode));
}
int FileCalls::RmDir(const char* path) {
    return ::rmdir(path);
}
int FileCalls::Close(int fd) {
    return ::close(fd);
}

FileCalls& GetFileCalls() {
    // Pairs with the release store in SetFileCalls: a thread that sees the new pointer also sees
    // the object as it was set up before.
    FileCalls* installed = g_installed.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : g_system;
}

void SetFileCalls(FileCalls* calls) {
    g_installed.store(calls, std::memory_order_release);
}

}  // namespace platform
