// The system calls through which the data files are changed: opened, written, synced, renamed,
// cut and removed, and their folders made and removed. Every writer of the data folder (the file helpers,
// CDMFile, the journals) makes these calls here instead of calling the system itself, so that a test can
// stand between the program and the disk: count the calls of one change, stop the program at any of them,
// model a power failure from what was synced, or let a chosen kind of call fail as a full or
// broken disk would. The program itself never installs anything: without a test's calls every
// function is the system call of the same name, errno and all.
//
// Reads are not here: a read changes nothing that a crash or a power failure could lose.
//
// Threads: the calls may be made from any thread; SetFileCalls only while no other thread makes
// one (a test, before and after the work it watches).
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace platform {

class FileCalls {
public:
    virtual int Open(const char* path, int flags, unsigned mode);
    virtual ssize_t Write(int fd, const void* bytes, std::size_t length);
    virtual ssize_t PWrite(int fd, const void* bytes, std::size_t length, off_t offset);
    // A folder's descriptor (opened with O_DIRECTORY) comes here too: its entries are synced.
    virtual int FSync(int fd);
    virtual int FDataSync(int fd);
    virtual int FTruncate(int fd, off_t length);
    virtual int Rename(const char* from, const char* to);
    virtual int Unlink(const char* path);
    virtual int MkDir(const char* path, unsigned mode);
    virtual int RmDir(const char* path);
    virtual int Close(int fd);

protected:
    ~FileCalls() = default;
};

// The calls in use: a test's, or the system's.
FileCalls& GetFileCalls();
// Installs a test's calls; null puts the system's back. The caller keeps `calls` alive until then.
void SetFileCalls(FileCalls* calls);

}  // namespace platform
