// Named single-instance locks: what makes a program run once per computer. A lock is a file
// "<folder>/<name>.lock" locked with flock. The lock belongs to the open file, so it ends when its
// holder releases it, exits or crashes; a file left behind holds nothing. The file is opened
// close-on-exec, so programs started by the holder never inherit the lock.
//
// The folder is "/tmp" (shared by every user of the computer), or the TARVEX_LOCK_FOLDER
// environment variable when set, or whatever SetFolder gave last. Tests that run side by side
// point it at a folder of their own.
//
// Threads: SetFolder belongs to start-up; everything else may be called from any thread. A lock
// object is owned by whoever acquired it and released by its destructor.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class InstanceLock {
public:
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    static void SetFolder(const std::filesystem::path& folder);
    static std::filesystem::path GetFolder();

    // Takes the lock `name` (letters, digits, '_', '-' and '.', not starting with '.', at most
    // 128 characters). nullptr when another holder has it (also one in this process), when the
    // name is not valid or when the lock file cannot be opened; `error` then says which.
    static std::unique_ptr<InstanceLock> TryAcquire(std::string_view name, std::string* error = nullptr);

    // True when some holder has the lock `name` now. The answer can be stale by the time it
    // arrives; a program that must be the only one uses TryAcquire. While the test runs it holds
    // the lock shared for a moment, so an exclusive TryAcquire at that very instant fails.
    static bool IsHeld(std::string_view name);

    const std::filesystem::path& GetPath() const { return m_path; }

private:
    InstanceLock(int fd, std::filesystem::path path) : m_fd(fd), m_path(std::move(path)) {}

    int m_fd;
    std::filesystem::path m_path;
};

}  // namespace platform
