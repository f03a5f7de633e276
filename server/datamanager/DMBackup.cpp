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

// The entries directly in `folder` whose names end in ".data", in name order, but those named in
// `others`. Symbolic links are not followed. `exists` tells a missing or unreadable folder from an
// empty one.
std::vector<FolderFile> ListDataFiles(const fs::path& folder, bool* exists,
                                      const std::vector<std::string>& others) {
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
        if (!IsDataFileName(name) || std::find(others.begin(), others.end(), name) != others.end())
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

// ---- The commit mark ------------------------------------------------------------------------
//
// A restore's mark is a few lines of text: what it is (for the log), then one step a line, then
// "end" (a mark is written atomically, so a mark without it is not ours):
//   move <path>                  the staged file <path> (a name, or "Previous/" and a name) goes
//                                over the data folder's file of that name; gone already: made
//   remove <name> <size> <crc>   the data folder's file is removed when it holds exactly these
//                                bytes (what the restore put there); otherwise it was written
//                                since, or is gone, and stays as it is
// Both can run twice with the same outcome, which is what lets a start finish a mark that a crash
// left, however far its steps had come.

constexpr const char* kMoveStep = "move";
constexpr const char* kRemoveStep = "remove";
constexpr const char* kMarkEnd = "end";
// A mark names the data files and journals of one folder: far below this.
constexpr std::uintmax_t kMaxMarkBytes = 256 * 1024;

// The size and CRC-32 of a file's bytes.
struct Fingerprint {
    DWORD size = 0;
    DWORD crc = 0;
    bool operator==(const Fingerprint&) const = default;
};

struct MarkStep {
    bool move = true;
    std::string path;  // move: below the staging folder; remove: the name in the data folder
    Fingerprint base;  // remove: the bytes the file must hold
};

struct Mark {
    std::string what;
    std::vector<MarkStep> steps;
};

// A file name of the data folder: one part, no separator, nothing that walks up.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char ch) {
        return ch == '/' || ch == '\\' || static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f;
    });
}

// The name in the data folder that a move's path goes to; empty when the path is none of ours.
std::string MoveTarget(const std::string& path) {
    const std::string previous = std::string(CDMBackups::kPreviousFolder) + "/";
    const std::string name = path.rfind(previous, 0) == 0 ? path.substr(previous.size()) : path;
    return IsPlainName(name) ? name : std::string();
}

std::string MarkText(const Mark& mark) {
    std::string text = mark.what + "\n";
    for (const MarkStep& step : mark.steps) {
        if (step.move)
            text += std::string(kMoveStep) + " " + step.path + "\n";
        else
            text += std::string(kRemoveStep) + " " + step.path + " " + std::to_string(step.base.size) + " " +
                    std::to_string(step.base.crc) + "\n";
    }
    return text + kMarkEnd + "\n";
}

std::optional<DWORD> ParseDword(const std::string& text) {
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return std::nullopt;
    const unsigned long long value = std::stoull(text);
    if (value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<DWORD>(value);
}

std::optional<Mark> ParseMark(const std::string& text) {
    Mark mark;
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return std::nullopt;  // every line ends, the last one too
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 2 || lines.back() != kMarkEnd)
        return std::nullopt;
    mark.what = ForLog(lines.front());
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        std::vector<std::string> words;
        for (std::size_t start = 0; start <= lines[i].size();) {
            std::size_t end = lines[i].find(' ', start);
            if (end == std::string::npos)
                end = lines[i].size();
            words.push_back(lines[i].substr(start, end - start));
            start = end + 1;
        }
        MarkStep step;
        if (words.size() == 2 && words[0] == kMoveStep && !MoveTarget(words[1]).empty()) {
            step.path = words[1];
        } else if (words.size() == 4 && words[0] == kRemoveStep && IsPlainName(words[1])) {
            const std::optional<DWORD> size = ParseDword(words[2]);
            const std::optional<DWORD> crc = ParseDword(words[3]);
            if (!size || !crc)
                return std::nullopt;
            step.move = false;
            step.path = words[1];
            step.base = Fingerprint{*size, *crc};
        } else {
            return std::nullopt;
        }
        mark.steps.push_back(std::move(step));
    }
    return mark;
}

// The size and CRC-32 of the regular file `path`, read whole when it is at most `maxBytes` long.
std::optional<Fingerprint> FingerprintOf(const fs::path& path, std::uintmax_t maxBytes = 0xFFFFFFFFu) {
    std::string bytes;
    if (platform::ReadRegularFile(path, maxBytes, bytes, nullptr, false) != platform::ReadFileResult::kRead)
        return std::nullopt;
    return Fingerprint{
        static_cast<DWORD>(bytes.size()),
        CalculateCRC32(0, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))};
}

// Makes the steps of `mark`, then syncs the data folder. False, with `failure`, at the first step
// that fails; the steps before it stay made (the mark makes them again).
bool MakeSteps(const Mark& mark, const fs::path& data, const fs::path& staging, std::size_t* moved,
               std::string* failure) {
    for (const MarkStep& step : mark.steps) {
        if (step.move) {
            const fs::path from = staging / step.path;
            const fs::path to = data / MoveTarget(step.path);
            struct stat info {};
            if (::lstat(from.c_str(), &info) != 0) {
                if (errno == ENOENT)
                    continue;  // moved before a crash
                *failure = ErrnoText("cannot read", from);
                return false;
            }
            if (!S_ISREG(info.st_mode)) {
                *failure = from.string() + " is not a regular file";
                return false;
            }
            if (platform::GetFileCalls().Rename(from.c_str(), to.c_str()) != 0) {
                *failure = ErrnoText("cannot rename onto", to);
                return false;
            }
            if (moved != nullptr)
                ++*moved;
        } else {
            const fs::path path = data / step.path;
            const std::optional<Fingerprint> now = FingerprintOf(path, step.base.size);
            if (!now || *now != step.base)
                continue;  // gone already, or written since
            std::error_code ec;
            if (!platform::RemoveFile(path, ec) && ec) {
                *failure = "cannot remove " + path.string() + ": " + ec.message();
                return false;
            }
        }
    }
    if (!platform::SyncFolder(data)) {
        *failure = ErrnoText("cannot sync", data);
        return false;
    }
    return true;
}

// Writes `mark` into the staging folder (durable): from then on its steps are what a start makes.
bool WriteMark(const Mark& mark, const fs::path& staging, std::string* failure) {
    std::string error;
    if (platform::ReplaceFileAtomically(staging / CDMBackups::kCommitMark, MarkText(mark), &error))
        return true;
    *failure = "the commit mark cannot be written: " + error;
    return false;
}

// Removes the staging folder, its mark first (synced): while the mark is there, a staged file that
// is gone counts as moved, so nothing staged may go before it. False (with `failure`) when the
// mark could not be removed for good; the rest is left for the next start then.
bool RemoveStaging(const fs::path& data, const fs::path& staging, std::string* failure) {
    std::error_code ec;
    if (platform::RemoveFile(staging / CDMBackups::kCommitMark, ec) && !platform::SyncFolder(staging)) {
        *failure = ErrnoText("cannot sync", staging);
        return false;
    }
    if (ec) {
        *failure = "cannot remove the commit mark: " + ec.message();
        return false;
    }
    platform::RemoveTree(staging, ec);
    platform::SyncFolder(data);
    if (ec) {
        *failure = "cannot remove " + staging.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// A file a restore replaces: a data file of the source, or the journal of one.
struct Replaced {
    std::string name;
    bool journal = false;
    // A data file: the data folder had one. A journal: it held anything. Either way its copy is
    // in the backup folder; an empty journal goes back in place of a journal that had nothing.
    bool previous = false;
    // A data file the data folder did not have: the bytes the restore put there.
    Fingerprint restored;
};

// Puts the previous files of `replaced` back, staged from their copies in the backup folder under
// a mark of its own (over the restore's mark, if there is one still); a data file that had none
// is removed. False (with `failure`) when that could not be done; once its mark is written, a
// start (or FinishInterruptedRestore) finishes it.
bool PutBack(const std::vector<Replaced>& replaced, const std::string& what, const fs::path& data,
             const fs::path& backup, const fs::path& staging,
             const std::function<void(const std::string&)>& log, std::string* failure) {
    const fs::path previous = staging / CDMBackups::kPreviousFolder;
    std::error_code ec;
    platform::CreateFolders(previous, ec);
    if (ec) {
        *failure = "cannot make " + previous.string() + ": " + ec.message();
        return false;
    }
    Mark mark{"put-back after the " + what, {}};
    for (const Replaced& file : replaced) {
        std::string error;
        if (!file.previous && !file.journal) {
            mark.steps.push_back({false, file.name, file.restored});
            continue;
        }
        const bool staged = file.previous
                                ? platform::CopyFileDurably(backup / file.name, previous / file.name, &error)
                                : platform::ReplaceFileAtomically(previous / file.name, {}, &error);
        if (!staged) {
            *failure = error;
            return false;
        }
        mark.steps.push_back({true, std::string(CDMBackups::kPreviousFolder) + "/" + file.name, {}});
    }
    if (!WriteMark(mark, staging, failure) || !MakeSteps(mark, data, staging, nullptr, failure))
        return false;
    std::string left;
    if (!RemoveStaging(data, staging, &left))
        log(staging.string() + " is left for the next start: " + left + ".");
    return true;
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
        std::vector<FolderFile> files = ListDataFiles(data, nullptr, m_hooks.othersFiles);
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
        std::vector<FolderFile> files = ListDataFiles(*source, &exists, m_hooks.othersFiles);
        if (!exists)
            return refuse("the directory does not exist");
        for (const FolderFile& file : files)
            if (!file.regular)
                return refuse(file.name + " is not a regular file");

        const fs::path data = m_services.GetDataFolder();
        const fs::path backup = m_services.GetBackupFolder();
        const fs::path staging = data / kStagingFolder;
        const std::string what = "restore from " + ForLog(sourceFolder);
        const auto log = [this](const std::string& line) { m_services.WriteLog(line); };
        // The copies a crashed restore left go. One that had begun to replace files is finished
        // by a start only: the data loaded now is of the start that could not finish it (logged).
        std::error_code ec;
        if (fs::exists(fs::symlink_status(staging / kCommitMark, ec)))
            return refuse("an earlier restore is not finished (see the log); a start finishes it");
        if (!FinishInterruptedRestore())
            return refuse("what an earlier restore left in " + staging.string() + " cannot be removed");
        platform::CreateFolders(staging, ec);
        if (ec)
            return refuse("the staging folder " + staging.string() + " cannot be made");
        // Until the commit mark is written the staging folder is only a copy, and goes.
        struct StagingCleanup {
            fs::path data;
            fs::path staging;
            bool keep = false;
            ~StagingCleanup() {
                if (keep)
                    return;
                std::string ignored;
                RemoveStaging(data, staging, &ignored);
            }
        } cleanup{data, staging};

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

        // The previous copies are to hold the current data, and the passing store and the journals
        // let go of their files.
        if (m_hooks.saveData)
            m_hooks.saveData();
        if (m_hooks.closePassingStore)
            m_hooks.closePassingStore();
        platform::CreateFolders(backup, ec);

        // What the restore replaces: the source's data files, and the journal of a list whose
        // file is among them (it holds changes on top of the previous file, and an empty one goes
        // in its place). The previous of each is kept in the backup folder.
        std::vector<Replaced> replaced;
        for (const FolderFile& file : files)
            replaced.push_back({file.name, false, IsRegularFile(data / file.name), {}});
        for (const auto& [dataFile, journal] : m_hooks.journals) {
            const bool restored = std::any_of(files.begin(), files.end(),
                                              [&](const FolderFile& file) { return file.name == dataFile; });
            struct stat info {};
            const bool holds =
                ::lstat((data / journal).c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
            if (restored && IsPlainName(journal))
                replaced.push_back({journal, true, holds, {}});
        }
        Mark mark{what, {}};
        std::string failure;
        for (Replaced& file : replaced) {
            std::string error;
            if (file.previous && !platform::CopyFileDurably(data / file.name, backup / file.name, &error)) {
                failure = "the previous " + file.name + " cannot be kept: " + error;
                break;
            }
            if (file.journal) {
                // A copy of an earlier journal would stand beside a previous file it does not
                // belong to.
                if (!file.previous)
                    platform::RemoveFile(backup / file.name, ec);
                if (!platform::ReplaceFileAtomically(staging / file.name, {}, &error)) {
                    failure = error;
                    break;
                }
            } else if (!file.previous) {
                // Put back, the file goes again: the restore's bytes say it is still the restore's.
                const std::optional<Fingerprint> restored = FingerprintOf(staging / file.name);
                if (!restored) {
                    failure = "cannot read " + (staging / file.name).string();
                    break;
                }
                file.restored = *restored;
            }
            mark.steps.push_back({true, file.name, {}});
        }
        if (failure.empty() && WriteMark(mark, staging, &failure)) {
            // Made: from here on a start finishes it, whatever happens to this process.
            cleanup.keep = true;
            std::string moveFailure;
            if (!MakeSteps(mark, data, staging, nullptr, &moveFailure)) {
                failure = moveFailure;
                m_services.WriteLog("Backup restore from directory: " + ForLog(sourceFolder) +
                                    " failed: " + failure + ". The files moved are put back.");
                // Under a mark of its own that takes over from the restore's; should even that
                // fail, whichever mark is there is finished (the restore's: the restore is made).
                // The put-back syncs the staging folder, which makes the moves' departures from it
                // durable: their arrivals in the data folder are made so first.
                platform::SyncFolder(data);
                std::string putBack;
                if (!PutBack(replaced, what, data, backup, staging, log, &putBack)) {
                    m_services.WriteLog("The files moved cannot be put back: " + putBack + ".");
                    FinishInterruptedRestore();
                }
            } else {
                std::string left;
                if (!RemoveStaging(data, staging, &left))
                    m_services.WriteLog(staging.string() + " is left for the next start: " + left + ".");
                for (const Replaced& file : replaced)
                    if (!file.journal)
                        m_services.CheckFilePermissions(data / file.name);
            }
        }

        if (!failure.empty()) {
            // The data files are as they were (or, should the put-back have failed, as the disk
            // has them now): they are loaded again.
            if (!cleanup.keep)
                m_services.WriteLog("Backup restore from directory: " + ForLog(sourceFolder) +
                                    " failed: " + failure + ". Nothing was replaced.");
            std::string again;
            if (!Reload(&again))
                m_services.WriteLog("The previous data could not be loaded again: " + again + ".");
            if (m_hooks.disconnectAllClients)
                m_hooks.disconnectAllClients();
            return false;
        }

        if (!Reload(&failure)) {
            m_services.WriteLog("Backup restore from directory: " + ForLog(sourceFolder) +
                                " failed: " + failure + ". The previous data files are put back.");
            // The failed reload may have opened the passing store and the journals on the
            // restored files.
            if (m_hooks.closePassingStore)
                m_hooks.closePassingStore();
            std::string putBack;
            if (!PutBack(replaced, what, data, backup, staging, log, &putBack)) {
                m_services.WriteLog("The previous data files cannot be put back: " + putBack + ".");
                FinishInterruptedRestore();
            }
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
            platform::RemoveFile(*source / file.name, ec);
        if (m_hooks.disconnectAllClients)
            m_hooks.disconnectAllClients();
        return true;
    }
    QRV_CATCH("CDMBackups::RestoreBackup()")
}

bool CDMBackups::Unfinished(const std::string& why, std::string* unfinished) {
    QRV_TRY {
        std::string line = why;
        line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
        m_services.WriteLog(line + ".");
        if (unfinished != nullptr)
            *unfinished = why;
        return false;
    }
    QRV_CATCH("CDMBackups::Unfinished()")
}

bool CDMBackups::FinishInterruptedRestore(std::string* unfinished) {
    QRV_TRY {
        const fs::path data = m_services.GetDataFolder();
        const fs::path staging = data / kStagingFolder;
        struct stat info {};
        if (::lstat(staging.c_str(), &info) != 0) {
            if (errno == ENOENT)
                return true;
            return Unfinished(ErrnoText("cannot read", staging), unfinished);
        }
        const fs::path markPath = staging / kCommitMark;
        std::string bytes;
        std::error_code readError;
        platform::ReadFileResult read = platform::ReadFileResult::kCannotOpen;
        if (S_ISDIR(info.st_mode))
            read = platform::ReadRegularFile(markPath, kMaxMarkBytes, bytes, &readError, false);
        if (!S_ISDIR(info.st_mode) || (read == platform::ReadFileResult::kCannotOpen &&
                                       readError == std::errc::no_such_file_or_directory)) {
            // No mark: nothing of the data folder was replaced, and the copies go.
            std::error_code ec;
            platform::RemoveTree(staging, ec);
            platform::SyncFolder(data);
            // Nothing was replaced: the data loaded is as it was, the log is enough.
            if (ec) {
                m_services.WriteLog("What a restore cut short left in " + staging.string() +
                                    " cannot be removed: " + ec.message() + ".");
                return false;
            }
            m_services.WriteLog("A restore cut short before it replaced any file left " + staging.string() +
                                ": removed, the data files are as they were.");
            return true;
        }
        std::optional<Mark> mark;
        if (read == platform::ReadFileResult::kRead)
            mark = ParseMark(bytes);
        if (!mark)
            return Unfinished("the commit mark " + markPath.string() +
                                  " does not read: the staging folder is left as it is",
                              unfinished);
        std::string failure;
        std::size_t moved = 0;
        if (!MakeSteps(*mark, data, staging, &moved, &failure))
            return Unfinished("the " + mark->what + ", cut short, cannot be finished: " + failure +
                                  "; the staging folder is left for the next try",
                              unfinished);
        m_services.WriteLog("The " + mark->what + ", cut short, was finished: " + std::to_string(moved) +
                            " file(s) moved in place.");
        if (!RemoveStaging(data, staging, &failure))
            m_services.WriteLog(staging.string() + " is left for the next start: " + failure + ".");
        return true;
    }
    QRV_CATCH("CDMBackups::FinishInterruptedRestore()")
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
