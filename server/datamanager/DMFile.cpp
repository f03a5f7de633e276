/*
 * Wraps one file descriptor with reads and writes at given offsets that carry on until the whole
 * length is done. Open has to succeed before the other operations are useful; a failing call
 * returns false and leaves its reason in m_error. Size and reads call the system directly, while
 * the other operations go through platform::GetFileCalls().
 */
#include "server/datamanager/DMFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kernel/QRVException.h"
#include "platform/FileCalls.h"

CDMFile::~CDMFile() {
    if (m_fd >= 0)
        platform::GetFileCalls().Close(m_fd);
}

// Reads errno, so it must directly follow the failing call. The constant false lets callers return
// its result.
bool CDMFile::Fail(const char* operation) {
    m_error = std::string(operation) + " " + m_path.string() + ": " + std::strerror(errno);
    return false;
}

// An object can be reused, as the earlier file is closed first. The mode 0644 matters only when a
// file is created, and noFollow makes the open fail if the last path component is a symbolic link.
bool CDMFile::Open(const std::filesystem::path& path, bool create, bool truncate, bool noFollow) {
    QRV_TRY {
        Close();
        m_path = path;
        int flags = O_RDWR | O_CLOEXEC;
        if (create)
            flags |= O_CREAT;
        if (truncate)
            flags |= O_TRUNC;
        if (noFollow)
            flags |= O_NOFOLLOW;
        m_fd = platform::GetFileCalls().Open(path.c_str(), flags, 0644);
        if (m_fd < 0)
            return Fail("cannot open");
        return true;
    }
    QRV_CATCH("CDMFile::Open()")
}

bool CDMFile::Close() {
    QRV_TRY {
        if (m_fd < 0)
            return true;
        int fd = m_fd;
        m_fd = -1;
        if (platform::GetFileCalls().Close(fd) != 0)
            return Fail("cannot close");
        return true;
    }
    QRV_CATCH("CDMFile::Close()")
}

bool CDMFile::GetSize(UINT64& size) {
    QRV_TRY {
        struct stat info {};
        if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
            return Fail("cannot take the size of");
        size = static_cast<UINT64>(info.st_size);
        return true;
    }
    QRV_CATCH("CDMFile::GetSize()")
}

// If 100 bytes are asked for at offset 40 and 60 arrive, the next round asks for 40 at offset 100.
// Should the file end there, the error says 40 bytes early, and the buffer already holds the first
// 60.
bool CDMFile::ReadAt(UINT64 offset, void* bytes, size_t length) {
    QRV_TRY {
        auto* at = static_cast<char*>(bytes);
        while (length > 0) {
            ssize_t got = ::pread(m_fd, at, length, static_cast<off_t>(offset));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return Fail("cannot read");
            }
            if (got == 0) {
                m_error = "short read of " + m_path.string() + ": the file ends " + std::to_string(length) +
                          " bytes early";
                return false;
            }
            at += got;
            offset += static_cast<UINT64>(got);
            length -= static_cast<size_t>(got);
        }
        return true;
    }
    QRV_CATCH("CDMFile::ReadAt()")
}

// Earlier rounds are not undone, so a failure can leave the front part of the bytes in the file.
bool CDMFile::WriteAt(UINT64 offset, const void* bytes, size_t length) {
    QRV_TRY {
        const auto* at = static_cast<const char*>(bytes);
        while (length > 0) {
            ssize_t written = platform::GetFileCalls().PWrite(m_fd, at, length, static_cast<off_t>(offset));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return Fail("cannot write");
            }
            if (written == 0) {
                // A write of 0 bytes sets no errno and could repeat for ever, so it is reported as
                // a full disk.
                errno = ENOSPC;
                return Fail("cannot write");
            }
            at += written;
            offset += static_cast<UINT64>(written);
            length -= static_cast<size_t>(written);
        }
        return true;
    }
    QRV_CATCH("CDMFile::WriteAt()")
}

bool CDMFile::Sync() {
    QRV_TRY {
        if (m_fd < 0 || platform::GetFileCalls().FDataSync(m_fd) != 0)
            return Fail("cannot sync");
        return true;
    }
    QRV_CATCH("CDMFile::Sync()")
}

// A size past the present end lengthens the file with zero bytes, as ftruncate does.
bool CDMFile::Truncate(UINT64 size) {
    QRV_TRY {
        if (m_fd < 0 || platform::GetFileCalls().FTruncate(m_fd, static_cast<off_t>(size)) != 0)
            return Fail("cannot cut");
        return true;
    }
    QRV_CATCH("CDMFile::Truncate()")
}
