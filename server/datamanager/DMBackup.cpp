#include "server/datamanager/DMBackup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "platform/Coding.h"
#include "platform/FileCalls.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "server/datamanager/DMRecordList.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDataSuffix = ".data";

bool IsDataFileName(const std::string& name) {
    const std::size_t suffix = std::strlen(kDataSuffix);
    return name.size() > suffix && name.compare(name.size() - suffix, suffix, kDataSuffix) == 0;
}

struct FolderFile {
    std::string name;
    bool regular = false;  // false: a symbolic link, a folder or anything else that only looks like a file
};

// The entries directly in `folder` whose names end in ".data", in name order. Symbolic links are not
// followed. `exists` tells a missing or unreadable folder from an empty one.
std::vector<FolderFile> ListDataFiles(const fs::path& folder, bool* exists) {
    std::vector<FolderFile> files;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (exists != nullptr)
        *exists = !ec;
    if (ec)
        return files;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::string name = it->path().filename().string();
        if (!IsDataFileName(name))
            continue;
        struct stat info {};
        FolderFile file;
        file.name = std::move(name);
        file.regular = ::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode);
        files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(),
              [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });
    return files;
}

bool IsRegularFile(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// True when `inner` is `outer` or lies below it; both are real (canonical) paths.
bool IsSameOrInside(const fs::path& outer, const fs::path& inner) {
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (o->empty() && std::next(o) == outer.end())
            return true;  // trailing separator
        if (i == inner.end() || *o != *i)
            return false;
    }
    return true;
}

fs::path RealPath(const fs::path& path) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(path, ec);
    return ec ? fs::path() : real;
}

std::string ErrnoText(const char* what, const fs::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// Why a staged data file would not load, judged by its header alone: every data file begins with
// the version of the program that wrote it, and a newer one is refused by every list.
std::string CheckFileHeader(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return ErrnoText("cannot open", path);
    BYTE bytes[4] = {};
    std::size_t have = 0;
    while (have < sizeof bytes) {
        ssize_t got = ::read(fd, bytes + have, sizeof bytes - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (have < sizeof bytes)
        return "the file is too short to hold its version";
    const DWORD version = platform::LoadDword(bytes);
    if (version > kDataManagerVersion)
        return "version " + VersionToString(version, true) + " is newer than this program's " +
               VersionToString(kDataManagerVersion, true);
    return {};
}

// A client's folder text as it goes into the log: one line, of bounded length.
std::string ForLog(const std::string& text) {
    std::string line = text.substr(0, CDMBackups::kMaxFolderText);
    for (char& ch : line)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f)
            ch = '?';
    if (text.size() > line.size())
        line += "...";
    return line;
}

}  // namespace

fs::path CDMBackups::GetBackupRoot(const fs::path& programFolder, const std::string& setting) {
    QRV_TRY {
        if (setting.empty())
            return programFolder / kDefaultRoot;
        fs::path value(platform::ToSlashes(setting));
        return value.is_absolute() ? value.lexically_normal() : (programFolder / value).lexically_normal();
    }
    QRV_CATCH("CDMBackups::GetBackupRoot()")
}

CDMBackups::CDMBackups(CDMListServices& services, fs::path backupRoot, DMBackupHooks hooks)
    : m_services(services), m_root(std::move(backupRoot)), m_hooks(std::move(hooks)) {
    QRV_TRY {
        std::error_code ignored;
        platform::CreateFolders(m_root, ignored);
    }
    QRV_CATCH("CDMBackups::CDMBackups()")
}

std::optional<fs::path> CDMBackups::ResolveFolder(const std::string& folder, std::string* reason) const {
    QRV_TRY {
        auto refuse = [&](const char* why) -> std::optional<fs::path> {
            if (reason != nullptr)
                *reason = why;
            return std::nullopt;
        };
        if (folder.size() > kMaxFolderText)
            return refuse("the path is too long");
        if (folder.find('\0') != std::string::npos)
            return refuse("the path holds a zero byte");
        if (IsWorkFolderText(folder)) {
            const fs::path work = GetWorkFolder();
            std::error_code ec;
            platform::CreateFolders(work, ec);
            struct stat info {};
            if (::lstat(work.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                return refuse("the work folder is no folder");
            return work;
        }
        const std::string text = platform::ToSlashes(folder);
        for (std::size_t start = 0; start <= text.size();) {
            std::size_t end = text.find('/', start);
            if (end == std::string::npos)
                end = text.size();
            if (text.compare(start, end - start, "..") == 0)
                return refuse("\"..\" is not allowed");
            start = end + 1;
        }
        const fs::path realRoot = RealPath(m_root);
        if (realRoot.empty())
            return refuse("the backup root cannot be read");

        std::optional<fs::path> resolved;
        if (!text.empty() && text.front() == '/') {
            // An absolute path is taken as the same path relative to the root, when it lies there.
            const fs::path real = RealPath(fs::path(text));
            if (real.empty() || !IsSameOrInside(realRoot, real))
                return refuse("the path is outside the backup root");
            resolved = platform::ResolveBelow(m_root, real.lexically_relative(realRoot).string());
        } else {
            resolved = platform::ResolveBelow(m_root, text);
        }
        if (!resolved)
            return refuse("the path leads outside the backup root");

        // The data folder holds the live files and the backup folder their previous copies: as a
        // source a restore would consume them, as a target a backup would write over them.
        const fs::path realResolved = RealPath(*resolved);
        const fs::path realData = RealPath(m_services.GetDataFolder());
        const fs::path realBackup = RealPath(m_services.GetBackupFolder());
        if (realResolved.empty() || (!realData.empty() && IsSameOrInside(realData, realResolved)) ||
            (!realBackup.empty() && IsSameOrInside(realBackup, realResolved)))
            return refuse("the data folder and its backup folder cannot be used");
        return resolved;
    }
    QRV_CATCH("CDMBackups::ResolveFolder()")
}

bool CDMBackups::CreateBackup(const std::string& targetFolder) {
    QRV_TRY {
        std::string reason;
        std::optional<fs::path> target = ResolveFolder(targetFolder, &reason);
        std::error_code ec;
        if (target && !fs::is_directory(*target, ec))
            reason = "the directory does not exist";
        if (!target || !reason.empty()) {
            m_services.WriteLog("Backup to directory: " + ForLog(targetFolder) + " refused: " + reason + ".");
            return false;
        }
        // What an earlier backup or restore left there is not part of this one.
        if (IsWorkFolderText(targetFolder))
            EmptyWorkFolder();
        // Every list file on disk is to hold the current data before it is copied.
        if (m_hooks.saveData)
            m_hooks.saveData();

        const fs::path data = m_services.GetDataFolder();
        std::size_t failed = 0;
        std::vector<FolderFile> files = ListDataFiles(data, nullptr);
        for (const FolderFile& file : files) {
            if (!file.regular) {
                m_services.WriteLog("Backup of " + file.name + " skipped: not a regular file.");
                continue;
            }
            std::string error;
            if (!platform::CopyFileDurably(data / file.name, *target / file.name, &error)) {
                ++failed;
                m_services.WriteLog("Backup of " + file.name + " failed: " + error + ".");
            }
        }
        if (failed != 0) {
            m_services.WriteLog("Backup to directory: " + ForLog(targetFolder) +
                                " incomplete: " + std::to_string(failed) + " file(s) not copied.");
            return false;
        }
        m_services.WriteLog("Backup created to directory: " + ForLog(targetFolder));
        return true;
    }
    QRV_CATCH("CDMBackups::CreateBackup()")
}

bool CDMBackups::RestoreBackup(const std::string& sourceFolder) {
    QRV_TRY {
        auto refuse = [&](const std::string& why) {
            m_services.WriteLog("Backup restore from directory: " + ForLog(sourceFolder) +
                                " refused: " + why + ".");
            return false;
        };
        // The work folder holds nothing once its restore has ended, taken or refused.
        struct WorkFolderCleanup {
            CDMBackups* backups;
            ~WorkFolderCleanup() {
                // EmptyWorkFolder logs what it cannot remove; only a failed allocation gets here.
                try {
                    if (backups != nullptr)
                        backups->EmptyWorkFolder();
                } catch (...) {
                    ConsumeCurrentException();
                }
            }
        } workCleanup{IsWorkFolderText(sourceFolder) ? this : nullptr};
        if (m_hooks.runTimed && m_hooks.runTimed())
            return refuse("a run is being timed");
        std::string reason;
        std::optional<fs::path> source = ResolveFolder(sourceFolder, &reason);
        if (!source)
            return refuse(reason);
        bool exists = false;
        std::vector<FolderFile> files = ListDataFiles(*source, &exists);
        if (!exists)
            return refuse("the directory does not exist");
        for (const FolderFile& file : files)
            if (!file.regular)
                return refuse(file.name + " is not a regular file");

        const fs::path data = m_services.GetDataFolder();
        const fs::path backup = m_services.GetBackupFolder();
        const fs::path staging = data / kStagingFolder;
        std::error_code ec;
        platform::RemoveTree(staging, ec);  // what a crashed restore left
        if (!platform::CreateFolders(staging, ec))
            return refuse("the staging folder " + staging.string() + " cannot be made");
        struct StagingCleanup {
            fs::path path;
            ~StagingCleanup() {
                std::error_code ignored;
                platform::RemoveTree(path, ignored);
            }
        } cleanup{staging};

        // Nothing of the server's is touched until every file of the backup is here and loads.
        for (const FolderFile& file : files) {
            std::string error;
            if (!platform::CopyFileDurably(*source / file.name, staging / file.name, &error))
                return refuse(error);
        }
        for (const FolderFile& file : files) {
            std::string why = CheckFileHeader(staging / file.name);
            if (why.empty() && m_hooks.checkFile)
                why = m_hooks.checkFile(staging / file.name);
            if (!why.empty())
                return refuse(file.name + " cannot be loaded: " + why);
        }

        for (const FolderFile& file : files) {
            const fs::path current = data / file.name;
            if (fs::exists(fs::symlink_status(current, ec)) && !IsRegularFile(current))
                return refuse(current.string() + " is not a regular file");
        }

        // The previous copies are to hold the current data, and the passing store lets go of its files.
        if (m_hooks.saveData)
            m_hooks.saveData();
        if (m_hooks.closePassingStore)
            m_hooks.closePassingStore();
        platform::CreateFolders(backup, ec);

        struct Replaced {
            std::string name;
            bool hadPrevious;
        };
        std::vector<Replaced> replaced;
        std::string failure;
        try {
            for (const FolderFile& file : files) {
                const fs::path current = data / file.name;
                const bool hadPrevious = IsRegularFile(current);
                std::string error;
                if (hadPrevious && !platform::CopyFileDurably(current, backup / file.name, &error)) {
                    failure = "the previous " + file.name + " cannot be kept: " + error;
                    break;
                }
                if (platform::GetFileCalls().Rename((staging / file.name).c_str(), current.c_str()) != 0) {
                    failure = ErrnoText("cannot rename onto", current);
                    break;
                }
                platform::SyncFolder(data);
                replaced.push_back({file.name, hadPrevious});
                m_services.CheckFilePermissions(current);
            }
        } catch (...) {
            failure = "the files could not be replaced: " + ConsumeCurrentException();
        }

        const bool reloaded = failure.empty();
        const bool loaded = reloaded && Reload(&failure);
        if (!loaded) {
            m_services.WriteLog("Backup restore from directory: " + ForLog(sourceFolder) +
                                " failed: " + failure + ". The previous data files are put back.");
            for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
                const fs::path current = data / it->name;
                std::string error;
                if (it->hadPrevious) {
                    if (!platform::CopyFileDurably(backup / it->name, current, &error))
                        m_services.WriteLog("The previous " + it->name + " cannot be put back: " + error +
                                            ".");
                } else {
                    platform::GetFileCalls().Unlink(current.c_str());
                }
            }
            platform::SyncFolder(data);
            // The failed reload may have opened the passing store on the restored files.
            if (reloaded && m_hooks.closePassingStore)
                m_hooks.closePassingStore();
            std::string again;
            if (!Reload(&again))
                m_services.WriteLog("The previous data could not be loaded again: " + again + ".");
            if (m_hooks.disconnectAllClients)
                m_hooks.disconnectAllClients();
            return false;
        }

        m_services.WriteLog("Backup restored from directory: " + ForLog(sourceFolder));
        // A restore consumes the files it took.
        for (const FolderFile& file : files)
            platform::GetFileCalls().Unlink((*source / file.name).c_str());
        if (m_hooks.disconnectAllClients)
            m_hooks.disconnectAllClients();
        return true;
    }
    QRV_CATCH("CDMBackups::RestoreBackup()")
}

fs::path CDMBackups::GetWorkFolder() const {
    QRV_TRY {
        return m_services.GetDataFolder() / kWorkFolderName;
    }
    QRV_CATCH("CDMBackups::GetWorkFolder()")
}

bool CDMBackups::IsWorkFolderText(const std::string& folder) {
    QRV_TRY {
        std::string text = platform::ToSlashes(folder);
        while (!text.empty() && text.back() == '/')
            text.pop_back();
        for (char& ch : text)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return text == "data/restorebackup";
    }
    QRV_CATCH("CDMBackups::IsWorkFolderText()")
}

void CDMBackups::EmptyWorkFolder() {
    QRV_TRY {
        const fs::path work = GetWorkFolder();
        struct stat info {};
        if (::lstat(work.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return;
        std::error_code ec;
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(work, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            entries.push_back(it->path());
        for (const fs::path& entry : entries) {
            // A symbolic link goes itself, never what it leads to.
            platform::RemoveTree(entry, ec);
            if (ec)
                m_services.WriteLog("Work folder entry " + entry.string() +
                                    " cannot be removed: " + ec.message() + ".");
        }
        platform::SyncFolder(work);
    }
    QRV_CATCH("CDMBackups::EmptyWorkFolder()")
}

bool CDMBackups::Reload(std::string* failure) {
    QRV_TRY {
        if (!m_hooks.loadData)
            return true;
        try {
            if (m_hooks.loadData())
                return true;
            *failure = "the data could not be loaded";
        } catch (...) {
            *failure = "loading the data failed: " + ConsumeCurrentException();
        }
        return false;
    }
    QRV_CATCH("CDMBackups::Reload()")
}
