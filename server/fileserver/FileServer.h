// CFileServer: the timing server's file-server module (module type 1, "File Server"). It gives
// the other modules, above all the consoles on other computers, access to the files below the
// server's program folder: listing a folder tree, reading, writing, renaming and removing files,
// and making folders (the requests of kernel/FileServerCallback.h).
//
// Paths arrive from peers. Each one is resolved below the program folder by
// platform::ResolveBelow, which refuses absolute paths, drive names, NUL bytes, ".." parts and
// symbolic links that lead outside; a refused request touches nothing and is answered with the
// operation's failure form. Reads and listings reach the whole program folder (backups read all
// of it); listings never follow symbolic links. Writes, renames, removals and new folders are
// allowed only below the folders that consoles keep their files in (see IsWritablePlace): never
// the executables, plug-ins, "Config" or the data folder, so a peer cannot plant code or
// settings that the server would load. A write replaces its file atomically (temp file, fsync,
// rename) and never replaces an existing file unless the request allows it.
//
// A request that cannot be read (a short or damaged body) is dropped without a reply, and the
// module goes on with the next one; a flood of them is counted on the standard error output,
// not written line by line.
//
// Ownership and threads: created by its container through Create and used only on that
// container's thread; it keeps no state between requests and takes no locks.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kernel/BaseModule.h"
#include "kernel/LogThrottle.h"
#include "kernel/ModuleInformation.h"

class CFileServer : public CBaseModule {
public:
    // Largest file that a read moves: the whole file travels in one kernel message, and a
    // connection carries messages of up to 256 MB.
    static constexpr DWORD kMaxFileSize = 255u * 1024 * 1024;

    CFileServer();
    ~CFileServer() override = default;

    // The creator named by the module information record.
    static CBaseModule* Create();

    // Answers a file-service request with its reply (same code and request id, addressed to the
    // requester), or null: for messages of the kernel, codes 2, 8 and unknown codes, and
    // requests that cannot be read.
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override;

private:
    // True when a peer may create, replace or remove `full` (a path that ResolveBelow gave for
    // `base`): it lies below one of the consoles' folders ("Documents", "Points", "Templates",
    // "Championship", "pictures", the restore staging folder "Data\RestoreBackup"), judged by
    // its real path, and is not a plug-in. With `folderItself`, one of those folders itself
    // also counts (for making it).
    static bool IsWritablePlace(const std::filesystem::path& base, const std::filesystem::path& full,
                                bool folderItself);

    std::unique_ptr<CMessage> Dispatch(CMessage& message);
    std::unique_ptr<CMessage> OnGetDirectoryStructure(CMessage& message);
    std::unique_ptr<CMessage> OnGetFileAttributes(CMessage& message);
    std::unique_ptr<CMessage> OnReadFile(CMessage& message);
    std::unique_ptr<CMessage> OnWriteFile(CMessage& message);
    std::unique_ptr<CMessage> OnRenameFile(CMessage& message);
    std::unique_ptr<CMessage> OnRemoveFile(CMessage& message);
    std::unique_ptr<CMessage> OnMakeDirectory(CMessage& message);
    std::unique_ptr<CMessage> OnRemoveDirectory(CMessage& message);
    // Appends the entries of `fullFolder` and, depth first, of its subfolders; returns how many.
    int DirectoryToMessage(int depth, const std::filesystem::path& fullFolder,
                           const std::string& relativeFolder, CMessage& reply);

    // The program folder every request path is relative to.
    static std::filesystem::path GetBaseFolder();
    // `relative` resolved below the program folder; std::nullopt when refused.
    static std::optional<std::filesystem::path> Resolve(const std::string& relative);

    CLogThrottle m_failures;
};

// The record through which the server registers the module: package 4, type 1, "File Server".
ModuleInformation FileServerModuleInformation();
