// A data file that the data manager keeps open (the passing file) and reads and writes in place.
// Reads and writes are positioned and carry on over short transfers, so a call either moves every
// byte it was asked for or fails; a failure leaves the reason in GetError (operation, path and
// system error text) for the log.
//
// Ownership: owns its file descriptor and closes it when destroyed.
// Threads: one thread at a time (the data manager's module thread).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/Types.h"

class CDMFile {
public:
    CDMFile() = default;
    ~CDMFile();
    CDMFile(const CDMFile&) = delete;
    CDMFile& operator=(const CDMFile&) = delete;

    // Opens the file for reading and writing. With `create` a missing file is made; with
    // `truncate` an existing one is emptied; with `noFollow` a symbolic link is refused. A file
    // open before is closed first.
    bool Open(const std::filesystem::path& path, bool create, bool truncate, bool noFollow = false);
    // False when the system reports an error on closing (written bytes may be lost).
    bool Close();
    bool IsOpen() const { return m_fd >= 0; }
    const std::filesystem::path& GetPath() const { return m_path; }

    bool GetSize(UINT64& size);
    // Reads exactly `length` bytes at `offset`; fails when the file ends before them.
    bool ReadAt(UINT64 offset, void* bytes, size_t length);
    // Writes exactly `length` bytes at `offset`.
    bool WriteAt(UINT64 offset, const void* bytes, size_t length);
    // Makes every byte written so far durable, with the file size.
    bool Sync();
    // Cuts the file to `size` bytes (not synced).
    bool Truncate(UINT64 size);

    const std::string& GetError() const { return m_error; }

private:
    bool Fail(const char* operation);

    int m_fd = -1;
    std::filesystem::path m_path;
    std::string m_error;
};
