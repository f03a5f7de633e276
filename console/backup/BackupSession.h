// CBackupSession: the work of the backup and restore dialog, free of any display: the requests to
// the server and their replies, the payload, the counters and the progress, the backup file on
// the console's computer and the reading of the three kinds of restore source.
//
// A backup: the server's data manager copies its data files into its work folder
// (BackupArchive::kWorkFolder; the server empties it first), OnBackupCreated lists the whole
// program folder of the server, every file BackupFile takes is read, and when the last read is
// answered the ".kvz" file is written (a temp file beside it, renamed over it). Progress 20 after
// the listing request, 25 + done x 50 / total as the reads come in, 90 after compression, 100
// after writing. The files read from the work folder are removed again at the end.
//
// A restore: the source is read whole first (a ".kvz" or ".backup" file, or the "*.data" files
// of a first-generation folder), so a damaged source changes nothing on the server. Then the work
// folder is listed and emptied, the folders of the chosen files are made (the file service makes
// none by itself), the files are written by the server's file service (the console never assumes
// it shares the server's folders), and when every write has succeeded the
// data manager is asked to restore from the work folder (for ".kvz" files only with the events
// box; ".backup" files and folders always). Progress 25 after reading the source, then
// 25 + done x 75 / total as the writes are answered. One failed write means no restore: the
// failed files are listed in the outcome and the files written to the work folder are removed.
// No restore starts while a run is timed.
//
// Every end of the work is one call of CBackupSessionDisplay::OnFinished: kDone (the dialog may
// close), kFailed (the dialog reports it and stays), kNothingToDo (no file to read or write) and
// kNoAnswer (OnNoAnswer: the server did not answer in time). Replies that belong to no open
// request of this session are ignored.
//
// Ownership: the services and the display are lent and outlive the session; the session cancels
// its unanswered requests when it ends, so no reply reaches it afterwards. Threads: the
// user-interface thread, which also delivers the replies.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "client/FileServices.h"
#include "console/backup/BackupArchive.h"
#include "kernel/FileServerCallback.h"

class CRMComm;

// What a session needs of the server: its files and the data manager's backups.
class CBackupServices : public CFileServices {
public:
    virtual void BackupCreate(const std::string& folder) = 0;
    virtual void BackupRestore(const std::string& folder) = 0;
    virtual bool IsRunTimed() = 0;
};

// The services of a console: the result-manager client and its module's file requests. The
// client is lent and outlives this object.
class CRMCommBackupServices final : public CBackupServices {
public:
    explicit CRMCommBackupServices(CRMComm& client) : m_client(client), m_files(client) {}
    DWORD FileGetDirectory(const std::string& path, CFileServerCallback* receiver) override {
        return m_files.FileGetDirectory(path, receiver);
    }
    DWORD FileRead(const std::string& path, CFileServerCallback* receiver) override {
        return m_files.FileRead(path, receiver);
    }
    DWORD FileWrite(const std::string& path, CFileServerCallback* receiver,
                    const std::vector<BYTE>& data) override {
        return m_files.FileWrite(path, receiver, data);
    }
    void FileRemove(const std::string& path) override { m_files.FileRemove(path); }
    void DirectoryMake(const std::string& path) override { m_files.DirectoryMake(path); }
    void FileCancelRequests(CFileServerCallback* receiver) override { m_files.FileCancelRequests(receiver); }
    void BackupCreate(const std::string& folder) override;
    void BackupRestore(const std::string& folder) override;
    bool IsRunTimed() override;

private:
    CRMComm& m_client;
    CRMCommFileServices m_files;
};

struct CBackupOutcome {
    enum Kind { kDone, kFailed, kNothingToDo, kNoAnswer };
    Kind kind = kDone;
    // Translated; empty for kDone.
    std::string title;
    std::string message;
};

// What the dialog shows of a session.
class CBackupSessionDisplay {
public:
    virtual ~CBackupSessionDisplay() = default;
    virtual void OnProgress(int position) = 0;
    // A file handled (the path), or the server's failure text; newest last.
    virtual void OnFileLine(const std::string& line) = 0;
    virtual void OnFinished(const CBackupOutcome& outcome) = 0;
};

class CBackupSession : public CFileServerCallback {
public:
    CBackupSession(CBackupServices& services, CBackupSessionDisplay& display);
    ~CBackupSession() override;
    CBackupSession(const CBackupSession&) = delete;
    CBackupSession& operator=(const CBackupSession&) = delete;

    // Starts a backup into the local file `backupFile`.
    void StartBackup(const std::string& backupFile);
    // Starts a restore from the local `location`: a ".kvz" or ".backup" file (`isFile`), or a
    // first-generation data folder (`boxes.firstGeneration` and not `isFile`).
    void StartRestore(const std::string& location, bool isFile, const BackupArchive::RestoreBoxes& boxes);

    // The server has copied its data files into the work folder.
    void OnBackupCreated();
    // The connection is lost: the work stops without an outcome.
    void Abort();
    // Nothing arrived in time: the work stops with kNoAnswer.
    void OnNoAnswer();

    // True from a start to its outcome.
    bool IsWorking() const { return m_state != State::kIdle; }
    int GetProgress() const { return m_progress; }

    void OnFileGetDirectory(DWORD requestId, std::vector<CDirectoryEntry>* entries) override;
    void OnFileRead(DWORD requestId, std::vector<BYTE>* data, int ok, const std::string& text) override;
    void OnFileWrite(DWORD requestId, int ok, const std::string& text) override;

    // Whether `size` bytes fit on the disk of `folder`; on false `message` is the operator's text.
    static bool CheckDiskSize(const std::string& folder, std::uint64_t size, std::string* message);

private:
    enum class State { kIdle, kWaitingForBackup, kListing, kReading, kEmptying, kWriting };
    struct PendingWrite {
        std::string path;
        std::vector<BYTE> contents;
    };

    // Reads the restore source into m_pending; false with `error` when it cannot be read.
    bool LoadRestore(const std::string& location, bool isFile, const BackupArchive::RestoreBoxes& boxes,
                     std::string* error);
    void CreateTheBackup();
    void IssueWrites();
    void FinishWrites();
    // Removes the files of the work folder that this session read or wrote.
    void CleanWorkFolder(const std::vector<std::string>& paths);
    void SetProgress(int position);
    void Finish(CBackupOutcome::Kind kind, const std::string& title = {}, const std::string& message = {});

    CBackupServices& m_services;
    CBackupSessionDisplay& m_display;
    State m_state = State::kIdle;
    int m_progress = 0;
    DWORD m_listingId = 0;
    std::string m_backupFile;
    std::map<DWORD, std::string> m_openReads;
    std::vector<BYTE> m_payload;
    std::vector<std::string> m_readPaths;
    std::vector<PendingWrite> m_pending;
    std::map<DWORD, std::string> m_openWrites;
    std::vector<std::string> m_written;
    std::vector<std::string> m_failed;
    bool m_restoreAfter = false;
    // Reads (backup) or writes (restore) issued.
    int m_total = 0;
    // Files in the payload (backup), or writes not yet answered (restore).
    int m_counter = 0;
};
