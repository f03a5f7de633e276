/*
 * Answers file requests that consoles send as messages, all below the program folder.
 * ProcessMessage passes a request to Dispatch, which picks the handler by message code. A handler
 * reads the request id and paths, turns a path into a full one with Resolve, and builds a reply
 * that begins with the same id. Handlers that change something also ask IsWritablePlace before
 * they touch the disk. After the id, replies other than listings carry 1 and the result, or 0 and
 * a text made by Failure. No state passes from one request to the next except the failure log
 * m_failures.
 */
#include "server/fileserver/FileServer.h"
#include "platform/BuildVersion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "common/Package.h"
#include "common/ProgramContext.h"
#include "kernel/FileServerCallback.h"
#include "kernel/KernelMessageId.h"
#include "kernel/QRVException.h"
#include "platform/Files.h"
#include "platform/Path.h"

namespace {

// Upper bound of one read() call in OnReadFile, not a limit on the file.
constexpr DWORD kBlockSize = 4096;
// Seconds from 1601-01-01 (the origin of the file times in listings) to 1970-01-01.
constexpr UINT64 kFileTimeEpochOffset = 11644473600ull;

// The folders, below the program folder, that consoles keep their shared files in: print
// templates, points schemes, import templates, championships, pictures of reports, and the
// staging folder of a backup restore (the data manager takes the files from there).
const std::vector<std::vector<std::string>> kWritableFolders = {
    {"documents"}, {"points"}, {"templates"}, {"championship"}, {"pictures"}, {"data", "restorebackup"},
};

// Changes only the ASCII letters A to Z ('A' is 65, plus 32 gives 97, 'a'). Bytes above 127, as in
// UTF-8 names, stay as they are, and the locale has no influence. IsWritablePlace needs this
// because kWritableFolders is written in lower case.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

bool EndsWith(const std::string& text, std::string_view tail) {
    // The size test must come first: for "a.so" and a tail of 10 characters, 4 - 10 would wrap
    // around to a huge offset and compare() would throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A regular file that can be opened for reading. Folders never count.
bool FileExists(const std::filesystem::path& path) {
    // O_NONBLOCK keeps the open from waiting forever on a named pipe that has no writer; the pipe
    // is then turned down by S_ISREG. Links are followed, so a link to a regular file counts and a
    // dangling link does not.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    // Asks the open descriptor, not the path again, so the answer belongs to the very entry that
    // was opened.
    bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

// Anything but a folder stands at `path` (a file, a link, a device): a write without the
// overwrite flag must not replace it.
bool EntryExists(const std::filesystem::path& path) {
    struct stat info {};
    // lstat() does not follow links, so even a link whose target is gone counts as an entry here,
    // although FileExists says no to it.
    return ::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Turns a begun reply into a refusal. The reply must hold the request id and nothing else, because
// the 0 has to stand where a success has its 1. Callers pass the path as requested when it was
// refused before any disk access, and the full path afterwards.
std::unique_ptr<CMessage> Failure(std::unique_ptr<CMessage> reply, const char* text,
                                  const std::string& path) {
    *reply << 0 << (text + path);
    return reply;
}

}  // namespace

CFileServer::CFileServer() : m_failures(CLogThrottle::WriteErrorOutput) {}

// Passed as a function pointer in FileServerModuleInformation. Nothing here keeps or deletes the
// new object, so its owner is whoever calls this.
CBaseModule* CFileServer::Create() {
    return new CFileServer;
}

ModuleInformation FileServerModuleInformation() {
    return MakeModuleInformation(4, kFileServerModuleType, "File Server", kBuildVersion, kBuildProductVersion,
                                 0, &CFileServer::Create);
}

std::filesystem::path CFileServer::GetBaseFolder() {
    return CProgramContext::GetProgramFolder();
}

std::optional<std::filesystem::path> CFileServer::Resolve(const std::string& relative) {
    return platform::ResolveBelow(GetBaseFolder(), relative);
}

// Compares the path below the program folder, part by part and in lower case, with the beginning
// of each entry in kWritableFolders. For "data/restorebackup/a.bin" the parts are data,
// restorebackup and a.bin, which begin with {data, restorebackup}, so the answer is yes;
// "data/a.bin" matches no entry. `folderItself` decides whether the listed folder alone is enough:
// yes for making it, no for file operations.
bool CFileServer::IsWritablePlace(const std::filesystem::path& base, const std::filesystem::path& full,
                                  bool folderItself) {
    // Judged by the real path, so a link inside a consoles' folder that points at "Config"
    // does not make "Config" writable.
    std::error_code ec;
    // weakly_canonical also accepts a path whose last parts do not exist yet; canonical would fail
    // for a file about to be created. The base is resolved as well, otherwise a link on the way to
    // the program folder would make every path look as if it lay outside.
    std::filesystem::path realBase = std::filesystem::weakly_canonical(base, ec);
    if (ec)
        return false;
    std::filesystem::path realFull = std::filesystem::weakly_canonical(full, ec);
    if (ec)
        return false;
    std::vector<std::string> parts;
    for (const auto& part : realFull.lexically_relative(realBase)) {
        std::string text = part.string();
        if (text.empty() || text == ".")
            continue;
        // Both paths are normalized, so a ".." can only mean that the real target lies outside the
        // program folder.
        if (text == "..")
            return false;
        parts.push_back(Lower(text));
    }
    // No parts are left when the path is the program folder itself or has no relation to it. Names
    // ending in ".plugin.so" are refused even inside the writable folders, and in any letter case,
    // because the parts are lower-cased already.
    if (parts.empty() || EndsWith(parts.back(), ".plugin.so"))
        return false;
    for (const auto& folder : kWritableFolders) {
        // Besides applying `folderItself`, this keeps std::equal below within `parts`: it reads as
        // many parts as the entry has and does not check the end.
        if (parts.size() < folder.size() || (parts.size() == folder.size() && !folderItself))
            continue;
        if (std::equal(folder.begin(), folder.end(), parts.begin()))
            return true;
    }
    return false;
}

// A null result means that no reply is sent from here: for messages of the kernel module, for
// unknown codes and for requests that could not be read.
std::unique_ptr<CMessage> CFileServer::ProcessMessage(CMessage& message) {
    if (message.GetSourceType() == kKernelModuleType)
        return nullptr;
    // A request that cannot be read (it may come from any peer) costs that request only: an
    // exception would end the module's thread and with it the file service.
    std::unique_ptr<CMessage> reply;
    QRVRunOutermost(
        "CFileServer::ProcessMessage()", [&] { reply = Dispatch(message); },
        [this](CQRVExceptionPtr exception) {
            m_failures.Write("damaged", "File request dropped:\n" + exception->ReportText());
        });
    // Still null if Dispatch threw, since the assignment in the lambda was then never reached.
    return reply;
}

std::unique_ptr<CMessage> CFileServer::Dispatch(CMessage& message) {
    switch (message.GetCode()) {
        case FileServerMessage::GetDirectoryStructure:
            return OnGetDirectoryStructure(message);
        case FileServerMessage::GetFileAttributes:
            return OnGetFileAttributes(message);
        case FileServerMessage::ReadFile:
            return OnReadFile(message);
        case FileServerMessage::WriteFile:
            return OnWriteFile(message);
        case FileServerMessage::RenameFile:
            return OnRenameFile(message);
        case FileServerMessage::RemoveFile:
            return OnRemoveFile(message);
        case FileServerMessage::MakeDirectory:
            return OnMakeDirectory(message);
        case FileServerMessage::RemoveDirectory:
            return OnRemoveDirectory(message);
        default:
            return nullptr;
    }
}

// The number of entries stands before the entries but is known only after them. So a 0 is written
// as a placeholder, the entries follow, and then the position goes back to put the real count over
// it and returns to the end. The count must stay an int like the placeholder, or it would
// overwrite the first entry. There is no success flag: a refused folder reads like an empty one.
std::unique_ptr<CMessage> CFileServer::OnGetDirectoryStructure(CMessage& message) {
    QRV_TRY {
        DWORD requestId = 0;
        std::string folder;
        message >> requestId >> folder;
        auto reply = std::make_unique<CMessage>(FileServerMessage::GetDirectoryStructure, message);
        *reply << requestId;
        DWORD countAt = reply->GetOffset();
        *reply << 0;
        std::optional<std::filesystem::path> full = Resolve(folder);
        if (!full)
            return reply;  // refused: no entries
        int count = DirectoryToMessage(0, *full, folder, *reply);
        DWORD end = reply->SetPosition(countAt);
        *reply << count;
        reply->SetPosition(end);
        return reply;
    }
    QRV_CATCH("CFileServer::OnGetDirectoryStructure()")
}

// Writes a folder's entries depth first and returns how many were written on all levels. A folder
// is followed at once by its contents with a depth one higher: folder a holding b.txt, then file
// c, gives a (0), b.txt (1), c (0) and the count 3, if the walk meets a first.
int CFileServer::DirectoryToMessage(int depth, const std::filesystem::path& fullFolder,
                                    const std::string& relativeFolder, CMessage& reply) {
    QRV_TRY {
        // One level at a time, links reported but never followed: a link cannot make a listing
        // leave the program folder or run in circles.
        std::vector<platform::FolderEntry> entries;
        platform::WalkFolder(
            fullFolder,
            [&](const platform::FolderEntry& entry) {
                // Only collected here; the recursion below starts after the walk of this level has
                // ended.
                entries.push_back(entry);
                return true;
            },
            false);
        int count = 0;
        for (const platform::FolderEntry& entry : entries) {
            CDirectoryEntry item;
            item.depth = depth;
            item.name = entry.path.filename().string();
            item.folder = relativeFolder;
            item.folderFlag = entry.isFolder ? 1 : 0;
            item.size = static_cast<DWORD>(entry.size);
            UINT64 seconds = static_cast<UINT64>(entry.lastWrite) + kFileTimeEpochOffset;
            item.time = static_cast<DWORD>(seconds * 10000000ull);
            WriteDirectoryEntry(reply, item);
            ++count;
            if (entry.isFolder) {
                // Listings join folder names with a backslash, as in "data\restorebackup". At the
                // top the relative folder can be empty, and then no separator may lead the name.
                std::string below = relativeFolder.empty() ? item.name : relativeFolder + "\\" + item.name;
                count += DirectoryToMessage(depth + 1, entry.path, below, reply);
            }
        }
        return count;
    }
    QRV_CATCH("CFileServer::DirectoryToMessage()")
}

std::unique_ptr<CMessage> CFileServer::OnGetFileAttributes(CMessage& /*message*/) {
    QRV_TRY {
        return nullptr;
    }
    QRV_CATCH("CFileServer::OnGetFileAttributes()")
}

// Success is 1, the requested path, the length and the contents. The length is taken from the
// descriptor being read and is fixed from then on: if the file grows meanwhile, only its first
// `length` bytes are sent.
std::unique_ptr<CMessage> CFileServer::OnReadFile(CMessage& message) {
    QRV_TRY {
        DWORD requestId = 0;
        std::string path;
        message >> requestId >> path;
        auto reply = std::make_unique<CMessage>(FileServerMessage::ReadFile, message);
        *reply << requestId;
        std::optional<std::filesystem::path> full = Resolve(path);
        if (!full)
            return Failure(std::move(reply), kFileNotFoundText, path);
        if (!FileExists(*full))
            return Failure(std::move(reply), kFileNotFoundText, full->string());

        int fd = ::open(full->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            if (fd >= 0)
                ::close(fd);
            return Failure(std::move(reply), kFileNotFoundText, full->string());
        }
        if (static_cast<UINT64>(info.st_size) > kMaxFileSize) {
            ::close(fd);
            return Failure(std::move(reply), kFileOpenFailedText, full->string());
        }
        DWORD length = static_cast<DWORD>(info.st_size);
        *reply << 1 << path << length;
        // The reply is sized once; the file is copied in behind the length in blocks.
        DWORD start = reply->GetOffset();
        reply->SetNewSize(length);
        BYTE* at = reply->GetData() + start;
        DWORD done = 0;
        while (done < length) {
            // A file of 10000 bytes is asked for in blocks of 4096, 4096 and 1808 if each read is
            // filled.
            DWORD block = std::min(kBlockSize, length - done);
            ssize_t got = ::read(fd, at + done, block);
            // A signal came before any byte was read: the same block is asked for again, with
            // `done` unchanged.
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            // read() may deliver less than asked for, so the next block starts behind what really
            // arrived.
            done += static_cast<DWORD>(got);
        }
        ::close(fd);
        if (done < length) {
            // The file shrank or failed while it was read: what was read is no file's contents.
            auto failure = std::make_unique<CMessage>(FileServerMessage::ReadFile, message);
            *failure << requestId;
            // A fresh message is needed because the first reply already holds the 1, the path and
            // the length.
            return Failure(std::move(failure), kFileNotFoundText, full->string());
        }
        reply->SetPosition(start + length);
        return reply;
    }
    QRV_CATCH("CFileServer::OnReadFile()")
}

// The fields have to be read in the order they were sent; `reserved` is read only to get to those
// behind it and has no effect.
std::unique_ptr<CMessage> CFileServer::OnWriteFile(CMessage& message) {
    QRV_TRY {
        DWORD requestId = 0;
        std::string path;
        int reserved = 0;
        int overwrite = 0;
        std::vector<BYTE> contents;
        message >> requestId >> path >> reserved >> overwrite >> contents;
        auto reply = std::make_unique<CMessage>(FileServerMessage::WriteFile, message);
        *reply << requestId;
        std::optional<std::filesystem::path> full = Resolve(path);
        if (!full || !IsWritablePlace(GetBaseFolder(), *full, false))
            return Failure(std::move(reply), kFileOpenFailedText, path);
        if (overwrite == 0 && EntryExists(*full))
            return Failure(std::move(reply), kFileExistsText, full->string());
        // A new file beside the old one, made durable, then renamed over it: a crash leaves
        // either the old file or the whole new one. Folders are not created here.
        std::string_view bytes(reinterpret_cast<const char*>(contents.data()), contents.size());
        if (!platform::ReplaceFileAtomically(*full, bytes))
            return Failure(std::move(reply), kFileOpenFailedText, full->string());
        *reply << 1 << path;
        return reply;
    }
    QRV_CATCH("CFileServer::OnWriteFile()")
}

// Both names must lie in a writable place, so a file can neither be moved out of these folders nor
// into them from elsewhere. Trouble with the old name is reported as not found, trouble with the
// new one as exists or cannot be opened. After a move between two folders both are synced, as each
// one's entries changed.
std::unique_ptr<CMessage> CFileServer::OnRenameFile(CMessage& message) {
    QRV_TRY {
        DWORD requestId = 0;
        std::string oldPath;
        std::string newPath;
        message >> requestId >> oldPath >> newPath;
        auto reply = std::make_unique<CMessage>(FileServerMessage::RenameFile, message);
        *reply << requestId;
        std::filesystem::path base = GetBaseFolder();
        std::optional<std::filesystem::path> oldFull = Resolve(oldPath);
        if (!oldFull || !IsWritablePlace(base, *oldFull, false))
            return Failure(std::move(reply), kFileNotFoundText, oldPath);
        std::optional<std::filesystem::path> newFull = Resolve(newPath);
        if (!newFull || !IsWritablePlace(base, *newFull, false))
            return Failure(std::move(reply), kFileOpenFailedText, newPath);
        if (!FileExists(*oldFull))
            return Failure(std::move(reply), kFileNotFoundText, oldFull->string());
        // A move never replaces an existing file.
        int result = ::renameat2(AT_FDCWD, oldFull->c_str(), AT_FDCWD, newFull->c_str(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace flag: test first, then move.
            if (EntryExists(*newFull))
                errno = EEXIST;
            else
                result = ::rename(oldFull->c_str(), newFull->c_str());
        }
        if (result != 0) {
            // EEXIST comes from renameat2 or is set by the fallback above, which leaves `result`
            // at its failure value for this purpose.
            if (errno == EEXIST)
                return Failure(std::move(reply), kFileExistsText, newFull->string());
            // Reached, for example, when the target folder does not exist or lies on another file
            // system.
            return Failure(std::move(reply), kFileOpenFailedText, newFull->string());
        }
        platform::SyncFolder(newFull->parent_path());
        if (oldFull->parent_path() != newFull->parent_path())
            platform::SyncFolder(oldFull->parent_path());
        *reply << 1 << oldPath;
        return reply;
    }
    QRV_CATCH("CFileServer::OnRenameFile()")
}

// Folders are answered as not found, because FileExists accepts regular files only. For a link,
// the target must pass both tests, but unlink() removes the link and leaves the target. Success
// returns the full path, not the requested one.
std::unique_ptr<CMessage> CFileServer::OnRemoveFile(CMessage& message) {
    QRV_TRY {
        DWORD requestId = 0;
        std::string path;
        message >> requestId >> path;
        auto reply = std::make_unique<CMessage>(FileServerMessage::RemoveFile, message);
        *reply << requestId;
        std::optional<std::filesystem::path> full = Resolve(path);
        if (!full || !IsWritablePlace(GetBaseFolder(), *full, false))
            return Failure(std::move(reply), kFileNotFoundText, path);
        if (!FileExists(*full))
            return Failure(std::move(reply), kFileNotFoundText, full->string());
        if (::unlink(full->c_str()) != 0)
            return Failure(std::move(reply), kFileRemoveFailedText, full->string());
        platform::SyncFolder(full->parent_path());
        *reply << 1 << full->string();
        return reply;
    }
    QRV_CATCH("CFileServer::OnRemoveFile()")
}

// A listed folder itself may be made here, so a missing "documents" can be created.
// "data\restorebackup" works only if "data" exists, and "data" alone is refused by
// IsWritablePlace.
std::unique_ptr<CMessage> CFileServer::OnMakeDirectory(CMessage& message) {
    QRV_TRY {
        DWORD requestId = 0;
        std::string folder;
        message >> requestId >> folder;
        auto reply = std::make_unique<CMessage>(FileServerMessage::MakeDirectory, message);
        *reply << requestId;
        std::optional<std::filesystem::path> full = Resolve(folder);
        if (!full || !IsWritablePlace(GetBaseFolder(), *full, true))
            return Failure(std::move(reply), kFolderCreateFailedText, folder);
        // One level: the parent must exist. An existing folder is no failure.
        if (::mkdir(full->c_str(), 0755) != 0) {
            std::error_code ec;
            // mkdir() also reports EEXIST when a file has that name, so the type decides. errno is
            // tested first, before is_directory makes system calls that could change it.
            if (errno != EEXIST || !std::filesystem::is_directory(*full, ec))
                return Failure(std::move(reply), kFolderCreateFailedText, full->string());
        }
        *reply << 1 << folder;
        return reply;
    }
    QRV_CATCH("CFileServer::OnMakeDirectory()")
}

std::unique_ptr<CMessage> CFileServer::OnRemoveDirectory(CMessage& /*message*/) {
    QRV_TRY {
        return nullptr;
    }
    QRV_CATCH("CFileServer::OnRemoveDirectory()")
}
