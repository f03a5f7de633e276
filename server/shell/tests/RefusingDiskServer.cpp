// TarvexServerRefusingDisk: the timing server program for tests whose data folder refuses writes
// for a while, as a full or broken disk does. It is TarvexServer itself (its main, compiled here
// under another name) with file calls (platform/FileCalls.h) that fail while the control file the
// environment variable TARVEX_TEST_REFUSE_FILE names exists. The file holds one line, "<kind>
// <errno>": the kind of call that fails (open, write, pwrite, fsync, fdatasync, ftruncate, rename,
// or all) and the error it fails with (28 ENOSPC, 5 EIO). Only calls on files below the folder
// TARVEX_TEST_REFUSE_FOLDER names (the data folder, as the system spells it) fail; the log and
// everything else are written as ever. The test creates and
// removes the file while the server runs; nothing else of the server changes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/FileCalls.h"

#define main TarvexServerMain
#include "server/shell/main.cpp"
#undef main

namespace {

class RefusingDisk : public platform::FileCalls {
public:
    RefusingDisk(std::string control, std::string folder)
        : m_control(std::move(control)), m_folder(std::move(folder) + "/") {}

    int Open(const char* path, int flags, unsigned mode) override {
        if ((flags & O_ACCMODE) != O_RDONLY && (flags & O_DIRECTORY) == 0 && Refuses("open", path))
            return -1;
        return FileCalls::Open(path, flags, mode);
    }
    ssize_t Write(int fd, const void* bytes, std::size_t length) override {
        return Refuses("write", fd) ? -1 : FileCalls::Write(fd, bytes, length);
    }
    ssize_t PWrite(int fd, const void* bytes, std::size_t length, off_t offset) override {
        return Refuses("pwrite", fd) ? -1 : FileCalls::PWrite(fd, bytes, length, offset);
    }
    int FSync(int fd) override { return Refuses("fsync", fd) ? -1 : FileCalls::FSync(fd); }
    int FDataSync(int fd) override { return Refuses("fdatasync", fd) ? -1 : FileCalls::FDataSync(fd); }
    int FTruncate(int fd, off_t length) override {
        return Refuses("ftruncate", fd) ? -1 : FileCalls::FTruncate(fd, length);
    }
    int Rename(const char* from, const char* to) override {
        return Refuses("rename", to) ? -1 : FileCalls::Rename(from, to);
    }

private:
    bool Refuses(const char* kind, int fd) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        char target[4096];
        const ssize_t length = ::readlink(link, target, sizeof target - 1);
        if (length <= 0)
            return false;
        target[length] = '\0';
        return Refuses(kind, target);
    }
    bool Refuses(const char* kind, const std::string& path) {
        if (path.compare(0, m_folder.size(), m_folder) != 0)
            return false;
        std::ifstream control(m_control);
        std::string refused;
        int error = 0;
        if (!(control >> refused >> error) || (refused != "all" && refused != kind))
            return false;
        errno = error;
        return true;
    }

    const std::string m_control;
    const std::string m_folder;
};

}  // namespace

int main(int argc, char** argv) {
    const char* control = std::getenv("TARVEX_TEST_REFUSE_FILE");
    const char* folder = std::getenv("TARVEX_TEST_REFUSE_FOLDER");
    static RefusingDisk disk(control != nullptr ? control : "", folder != nullptr ? folder : "");
    if (control != nullptr && folder != nullptr)
        platform::SetFileCalls(&disk);
    return TarvexServerMain(argc, argv);
}
