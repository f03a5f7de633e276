/*
 * Drives a backup or a restore as a chain of server requests, where each reply starts the next
 * step. A backup goes from StartBackup through OnBackupCreated, the listing and the reads to
 * CreateTheBackup; a restore goes from StartRestore through LoadRestore, the listing and
 * IssueWrites to FinishWrites. m_state says which replies count at the moment, and the maps of
 * open requests tie a reply's id to its path. Finish ends the work and tells the display, except
 * that OnNoAnswer reports its own outcome and Abort reports none.
 */
#include "console/backup/BackupSession.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string_view>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "kernel/BaseModule.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"
#include "platform/Files.h"

namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 127 may be.
std::string Lower(std::string text) {
    for (char& ch : text)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// One line of the file list: the server's failure texts hold line breaks.
std::string OneLine(const std::string& text) {
    // Carriage returns are dropped and line feeds become spaces, so "a\r\nb" gives "a b" with a
    // single space.
    std::string line;
    for (char ch : text) {
        if (ch == '\r')
            continue;
        line += ch == '\n' ? ' ' : ch;
    }
    return line;
}

// Makes a second copy of the data; LoadRestore therefore frees the text of a backup file as soon
// as it is converted.
std::vector<BYTE> ToBytes(const std::string& text) {
    return std::vector<BYTE>(text.begin(), text.end());
}

}  // namespace

// ---- CRMCommBackupServices ------------------------------------------------------------------------

void CRMCommBackupServices::BackupCreate(const std::string& folder) {
    QRV_TRY {
        m_client.BackupCreate(folder);
    }
    QRV_CATCH("CRMCommBackupServices::BackupCreate()")
}

void CRMCommBackupServices::BackupRestore(const std::string& folder) {
    QRV_TRY {
        m_client.BackupRestore(folder);
    }
    QRV_CATCH("CRMCommBackupServices::BackupRestore()")
}

// A run counts as timed while the client has an active run. StartRestore asks this before it reads
// the source.
bool CRMCommBackupServices::IsRunTimed() {
    QRV_TRY {
        return m_client.GetActiveRun() != nullptr;
    }
    QRV_CATCH("CRMCommBackupServices::IsRunTimed()")
}

// ---- CBackupSession -------------------------------------------------------------------------------

CBackupSession::CBackupSession(CBackupServices& services, CBackupSessionDisplay& display)
    : m_services(services), m_display(display) {}

// The services keep a pointer to this session as the receiver of its requests, so they must drop
// it before the object is gone.
CBackupSession::~CBackupSession() {
    QRVRunOutermost(
        "CBackupSession::~CBackupSession()", [this] { m_services.FileCancelRequests(this); },
        ReportTo("Backup requests not cancelled"));
}

// A call during other work is ignored without an outcome. Everything left from the last run is
// reset first, and the state is set before the request goes out, so that OnBackupCreated finds it
// waiting.
void CBackupSession::StartBackup(const std::string& backupFile) {
    QRV_TRY {
        if (IsWorking())
            return;
        m_backupFile = backupFile;
        m_payload.clear();
        m_readPaths.clear();
        m_openReads.clear();
        m_total = 0;
        m_counter = 0;
        m_progress = 0;
        m_state = State::kWaitingForBackup;
        // The server empties its work folder and copies its data files into it.
        m_services.BackupCreate(BackupArchive::kWorkFolder);
    }
    QRV_CATCH("CBackupSession::StartBackup()")
}

// A notice that arrives when no backup waits for it is ignored. The empty path asks for the
// server's program folder, and the id is kept because OnFileGetDirectory accepts only the reply to
// this listing.
void CBackupSession::OnBackupCreated() {
    QRV_TRY {
        if (m_state != State::kWaitingForBackup)
            return;
        m_state = State::kListing;
        m_listingId = m_services.FileGetDirectory("", this);
        SetProgress(20);
    }
    QRV_CATCH("CBackupSession::OnBackupCreated()")
}

// Both listings are answered here, and the state tells them apart: kListing picks the files to
// read, kEmptying clears the work folder. A reply with another id or without a list leaves the
// state as it is, so the session goes on waiting.
void CBackupSession::OnFileGetDirectory(DWORD requestId, std::vector<CDirectoryEntry>* entries) {
    QRV_TRY {
        if (requestId != m_listingId || entries == nullptr ||
            (m_state != State::kListing && m_state != State::kEmptying))
            return;
        if (m_state == State::kEmptying) {
            // Whatever an earlier restore left in the work folder is not part of this one.
            for (const CDirectoryEntry& entry : *entries)
                if (entry.folderFlag == 0)
                    m_services.FileRemove(entry.folder + "\\" + entry.name);
            // The removals must be requested before the writes. In the other order they could
            // delete a file just restored under the same name.
            IssueWrites();
            return;
        }
        for (const CDirectoryEntry& entry : *entries) {
            // Folders appear in the listing as entries of their own and cannot be read as files.
            if (entry.folderFlag != 0 || !BackupArchive::BackupFile(entry.folder, entry.name))
                continue;
            // This is the path the archive stores. An empty folder leaves the leading backslash,
            // as in "\ErrorReport.txt".
            const std::string path = entry.folder + "\\" + entry.name;
            // All reads are issued at once, and replies are matched by id, so they may come in any
            // order. The size of the map then becomes m_total, which OnFileRead divides by; a
            // backup without files finishes before any read is answered.
            m_openReads[m_services.FileRead(path, this)] = path;
        }
        m_total = static_cast<int>(m_openReads.size());
        m_counter = 0;
        m_state = State::kReading;
        if (m_total == 0)
            Finish(CBackupOutcome::kNothingToDo, CProgramContext::Translate("lgTitle_Create_Backup"),
                   CProgramContext::Translate("lgMsgGeneral_Backup_Nothing_To_Back_Up"));
    }
    QRV_CATCH("CBackupSession::OnFileGetDirectory()")
}

// An answered read counts towards the progress whether it succeeded or not, but m_counter grows
// only with an entry in the payload, because it becomes the file count of the archive. With 4
// reads the first answer shows 25 + 1 * 50 / 4 = 37 and the last one 75.
void CBackupSession::OnFileRead(DWORD requestId, std::vector<BYTE>* data, int ok,
                                const std::string& /*text*/) {
    QRV_TRY {
        if (m_state != State::kReading)
            return;
        auto it = m_openReads.find(requestId);
        if (it == m_openReads.end())
            return;
        const std::string path = it->second;
        m_openReads.erase(it);
        if (ok != 0 && data != nullptr) {
            // AppendEntry refuses an entry that would take the payload past kMaxPayload, and the
            // backup ends there.
            if (!BackupArchive::AppendEntry(m_payload, path, *data)) {
                CleanWorkFolder(m_readPaths);
                Finish(CBackupOutcome::kFailed, CProgramContext::Translate("lgTitle_Create_Backup"),
                       CProgramContext::Translate("lgMsgGeneral_Backup_Too_Large"));
                // Finish has emptied m_openReads; without this return the code below would take
                // that for the last answer and write the archive.
                return;
            }
            m_display.OnFileLine(path);
            m_readPaths.push_back(path);
            ++m_counter;
        }
        const int done = m_total - static_cast<int>(m_openReads.size());
        SetProgress(25 + done * 50 / m_total);
        if (m_openReads.empty())
            CreateTheBackup();
    }
    QRV_CATCH("CBackupSession::OnFileRead()")
}

// Space that cannot be read counts as too little and is shown as 0. The test uses the bytes
// available to this program, while the text shows all free bytes. Both figures are whole kilobytes
// rounded down, so 5000 bytes show as 4. A null message is allowed when only the answer matters.
bool CBackupSession::CheckDiskSize(const std::string& folder, std::uint64_t size, std::string* message) {
    QRV_TRY {
        const std::optional<BackupArchive::DiskSpace> space = BackupArchive::GetDiskSpace(folder);
        if (space && size <= space->available)
            return true;
        if (message != nullptr)
            *message = CProgramContext::Translate("lgMsgGeneral_Data_Files_To_Large",
                                                  static_cast<long long>(size / 1024), folder,
                                                  static_cast<long long>(space ? space->free / 1024 : 0));
        return false;
    }
    QRV_CATCH("CBackupSession::CheckDiskSize()")
}

// Runs after the last read is answered. The payload is released once it is compressed, so that it
// and the finished file are not both held while writing. The space check needs the compressed size
// and so cannot come earlier. A path without a folder, such as "a.kvz", is checked against the
// current folder.
void CBackupSession::CreateTheBackup() {
    QRV_TRY {
        const std::vector<std::string> readPaths = m_readPaths;
        std::vector<BYTE> file;
        std::string error;
        const bool packed =
            BackupArchive::WriteArchive(m_payload, static_cast<DWORD>(m_counter), file, &error);
        m_payload.clear();
        m_payload.shrink_to_fit();
        // The work folder's copies are in the payload or lost; the server keeps none of them.
        CleanWorkFolder(readPaths);
        const std::string title = CProgramContext::Translate("lgTitle_Create_Backup");
        if (!packed) {
            Finish(CBackupOutcome::kFailed, title,
                   CProgramContext::Translate("lgMsgGeneral_Unable_to_Write_Backup", m_backupFile, error));
            return;
        }
        SetProgress(90);
        const std::filesystem::path target(m_backupFile);
        std::string folder = target.parent_path().string();
        if (folder.empty())
            folder = ".";
        std::string message;
        if (!CheckDiskSize(folder, file.size(), &message)) {
            // The target has not been touched yet, so an earlier backup of the same name is still
            // there.
            Finish(CBackupOutcome::kFailed, std::string(), message);
            return;
        }
        if (!platform::ReplaceFileAtomically(
                target, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), &error)) {
            Finish(CBackupOutcome::kFailed, title,
                   CProgramContext::Translate("lgMsgGeneral_Unable_to_Write_Backup", m_backupFile, error));
            return;
        }
        SetProgress(100);
        Finish(CBackupOutcome::kDone);
    }
    QRV_CATCH("CBackupSession::CreateTheBackup()")
}

// Fills m_pending with server paths and contents and sets m_restoreAfter, without sending the
// server anything. On failure m_pending may already hold some files, and StartRestore clears it.
bool CBackupSession::LoadRestore(const std::string& location, bool isFile,
                                 const BackupArchive::RestoreBoxes& boxes, std::string* error) {
    QRV_TRY {
        m_pending.clear();
        if (isFile) {
            std::optional<std::string> bytes = platform::ReadWholeFile(location);
            if (!bytes) {
                *error = "the file cannot be read";
                return false;
            }
            std::vector<BackupArchive::Entry> entries;
            const std::vector<BYTE> file = ToBytes(*bytes);
            bytes.reset();
            // The name alone chooses the reader, without regard to case: "OLD.BACKUP" goes to
            // ReadOldBackup, a name without ".backup" to ReadArchive.
            if (Lower(location).find(".backup") != std::string::npos) {
                if (!BackupArchive::ReadOldBackup(file, entries, error))
                    return false;
                // The server's restore takes every data file of an older backup, whatever the boxes say.
                m_restoreAfter = true;
                // Entries that WorkFolderTarget refuses are left out without an error.
                for (BackupArchive::Entry& entry : entries)
                    if (std::optional<std::string> target = BackupArchive::WorkFolderTarget(entry.path))
                        m_pending.push_back({*target, std::move(entry.contents)});
                return true;
            }
            if (!BackupArchive::ReadArchive(file, entries, error))
                return false;
            // The events box alone is enough. Without it the flag starts false and turns true with
            // the first target in the work folder, for example a championships file with only the
            // championships box ticked.
            m_restoreAfter = boxes.events;
            for (BackupArchive::Entry& entry : entries)
                if (std::optional<std::string> target = BackupArchive::RestoreTarget(entry.path, boxes)) {
                    // A file in the work folder is restored by the server only when it is asked to.
                    m_restoreAfter = m_restoreAfter || BackupArchive::IsInWorkFolder(*target);
                    m_pending.push_back({*target, std::move(entry.contents)});
                }
            return true;
        }
        if (!boxes.firstGeneration) {
            *error = "no backup file";
            // A folder is accepted only for a first-generation restore.
            return false;
        }
        // The data files of a first-generation folder, in name order.
        m_restoreAfter = true;
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(location, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // is_regular_file follows links, so the second test is what keeps out a link to a
            // regular file. The name must be one that WorkFolderTarget accepts.
            if (it->is_regular_file() && !it->is_symlink() && BackupArchive::WorkFolderTarget(name))
                files.push_back(it->path());
        }
        if (ec) {
            *error = ec.message();
            // A folder that cannot be opened, or a listing that breaks off, ends the loop with ec
            // set. Checking it here keeps a partial list from being restored.
            return false;
        }
        std::sort(files.begin(), files.end());
        std::uint64_t total = 0;
        for (const std::filesystem::path& path : files) {
            std::optional<std::string> bytes = platform::ReadWholeFile(path);
            if (!bytes) {
                *error = path.string() + " cannot be read";
                return false;
            }
            // The sum has 64 bits and cannot wrap round before it is compared with the limit. It
            // is checked after each file, so reading stops at the first file that goes past it.
            total += bytes->size();
            if (total > BackupArchive::kMaxPayload) {
                *error = "the folder is too large";
                return false;
            }
            // The optional always holds a value here, as only names that passed the same call were
            // collected.
            m_pending.push_back(
                {*BackupArchive::WorkFolderTarget(path.filename().string()), ToBytes(*bytes)});
        }
        return true;
    }
    QRV_CATCH("CBackupSession::LoadRestore()")
}

// Ignored during other work. The state is set before the checks, so IsWorking is true while the
// source is read. A timed run, an unreadable source and an empty selection each end here, before
// the first server request; the rest continues in OnFileGetDirectory.
void CBackupSession::StartRestore(const std::string& location, bool isFile,
                                  const BackupArchive::RestoreBoxes& boxes) {
    QRV_TRY {
        if (IsWorking())
            return;
        m_progress = 0;
        m_openWrites.clear();
        m_written.clear();
        m_failed.clear();
        m_total = 0;
        m_counter = 0;
        const std::string title = CProgramContext::Translate("lgTitle_Unable_To_Restore_Backup");
        m_state = State::kEmptying;  // working from here on
        // The reload would take the data from under a run being timed.
        if (m_services.IsRunTimed()) {
            Finish(CBackupOutcome::kFailed, title,
                   CProgramContext::Translate("lgMsgGeneral_Restore_While_Timing"));
            return;
        }
        std::string error;
        if (!LoadRestore(location, isFile, boxes, &error)) {
            m_pending.clear();
            Finish(CBackupOutcome::kFailed, title,
                   CProgramContext::Translate("lgMsgGeneral_Unable_to_Restore_Backup") + "\r\n\r\n" + error);
            return;
        }
        if (m_pending.empty()) {
            Finish(CBackupOutcome::kNothingToDo, CProgramContext::Translate("lgTitle_Restore_Backup"),
                   CProgramContext::Translate("lgMsgGeneral_Restore_Nothing_To_Restore"));
            return;
        }
        SetProgress(25);
        m_listingId = m_services.FileGetDirectory(BackupArchive::kWorkFolder, this);
    }
    QRV_CATCH("CBackupSession::StartRestore()")
}

// Each backslash in a path marks a folder to make: "Points\A\F1.xml" gives "Points" and
// "Points\A". The set drops duplicates and sorts a parent before its subfolders, so a folder is
// requested after the one that holds it. m_total stays fixed from here on, while m_counter counts
// down with the answers.
void CBackupSession::IssueWrites() {
    QRV_TRY {
        m_state = State::kWriting;
        // Requests to one file server are handled in order: the removals, then the folders, then
        // the files. "Data" is the server's own and always there.
        std::set<std::string> folders;
        for (const PendingWrite& write : m_pending)
            for (std::size_t end = write.path.find('\\'); end != std::string::npos;
                 end = write.path.find('\\', end + 1))
                folders.insert(write.path.substr(0, end));
        for (const std::string& folder : folders)
            if (folder != "Data")
                m_services.DirectoryMake(folder);
        for (PendingWrite& write : m_pending)
            m_openWrites[m_services.FileWrite(write.path, this, write.contents)] = write.path;
        m_pending.clear();
        m_pending.shrink_to_fit();
        m_total = static_cast<int>(m_openWrites.size());
        m_counter = m_total;
    }
    QRV_CATCH("CBackupSession::IssueWrites()")
}

// Failed writes count as answered too, so the work always reaches FinishWrites once the last reply
// is in. With 3 writes the progress goes 50, 75, 100. The path is copied before the erase, which
// destroys the string in the map.
void CBackupSession::OnFileWrite(DWORD requestId, int ok, const std::string& text) {
    QRV_TRY {
        if (m_state != State::kWriting)
            return;
        auto it = m_openWrites.find(requestId);
        if (it == m_openWrites.end())
            return;
        const std::string path = it->second;
        m_openWrites.erase(it);
        m_display.OnFileLine(OneLine(text));
        (ok != 0 ? m_written : m_failed).push_back(path);
        --m_counter;
        SetProgress(25 + (m_total - m_counter) * 75 / m_total);
        if (m_openWrites.empty())
            FinishWrites();
    }
    QRV_CATCH("CBackupSession::OnFileWrite()")
}

// Reached when no write is open. After a failure only the work folder is cleaned; files already
// written to "Points" or "Documents" stay. On success kDone follows the restore request directly
// and says nothing about how the server's restore ended.
void CBackupSession::FinishWrites() {
    QRV_TRY {
        if (!m_failed.empty()) {
            // Half a set of data files is never restored.
            CleanWorkFolder(m_written);
            std::string list;
            for (const std::string& path : m_failed)
                list += path + "\r\n";
            Finish(CBackupOutcome::kFailed, CProgramContext::Translate("lgTitle_Unable_To_Restore_Backup"),
                   CProgramContext::Translate("lgMsgGeneral_Restore_Files_Not_Written", list));
            return;
        }
        if (m_restoreAfter)
            m_services.BackupRestore(BackupArchive::kWorkFolder);
        Finish(CBackupOutcome::kDone);
    }
    QRV_CATCH("CBackupSession::FinishWrites()")
}

// The test for the work folder is essential: after a backup the list also holds the server's own
// files, such as "Points\F1.xml", and removing those would destroy live data.
void CBackupSession::CleanWorkFolder(const std::vector<std::string>& paths) {
    QRV_TRY {
        for (const std::string& path : paths)
            if (BackupArchive::IsInWorkFolder(path))
                m_services.FileRemove(path);
    }
    QRV_CATCH("CBackupSession::CleanWorkFolder()")
}

// Neither cleans the work folder nor calls OnFinished, as the connection is gone; OnNoAnswer does
// both itself. Requests are cancelled first, then the maps that would match their replies are
// emptied.
void CBackupSession::Abort() {
    QRV_TRY {
        m_services.FileCancelRequests(this);
        m_openReads.clear();
        m_openWrites.clear();
        m_pending.clear();
        m_payload.clear();
        m_state = State::kIdle;
    }
    QRV_CATCH("CBackupSession::Abort()")
}

// The state must be read before Abort resets it, as it decides which list to clean and which title
// to show. The list is empty if no read or write has succeeded yet. The session is idle by the
// time the display is told.
void CBackupSession::OnNoAnswer() {
    QRV_TRY {
        if (!IsWorking())
            return;
        const bool backup =
            m_state == State::kWaitingForBackup || m_state == State::kListing || m_state == State::kReading;
        if (backup)
            CleanWorkFolder(m_readPaths);
        else
            CleanWorkFolder(m_written);
        Abort();
        m_display.OnFinished(CBackupOutcome{
            CBackupOutcome::kNoAnswer,
            CProgramContext::Translate(backup ? "lgTitle_Create_Backup" : "lgTitle_Restore_Backup"),
            CProgramContext::Translate("lgMsgGeneral_Backup_No_Answer")});
    }
    QRV_CATCH("CBackupSession::OnNoAnswer()")
}

// The position is stored first, so a display that calls GetProgress from OnProgress gets the new
// value.
void CBackupSession::SetProgress(int position) {
    QRV_TRY {
        m_progress = position;
        m_display.OnProgress(position);
    }
    QRV_CATCH("CBackupSession::SetProgress()")
}

// The display is told last, when the session is idle and has no open requests, so it may start new
// work from OnFinished. Callers must therefore not touch the session's state after this call. The
// payload is not cleared here; StartBackup does that.
void CBackupSession::Finish(CBackupOutcome::Kind kind, const std::string& title, const std::string& message) {
    QRV_TRY {
        m_state = State::kIdle;
        m_services.FileCancelRequests(this);
        m_openReads.clear();
        m_openWrites.clear();
        m_display.OnFinished(CBackupOutcome{kind, title, message});
    }
    QRV_CATCH("CBackupSession::Finish()")
}
