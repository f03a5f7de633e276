// What the backup tests share: a server that answers nothing by itself. Requests are recorded
// (with the ids they got) and the test answers them through the session's callbacks.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "console/backup/BackupSession.h"

namespace backuptest {

using Bytes = std::vector<BYTE>;

// The callback pointers are ignored: a test passes its answers to the session directly. Listings,
// reads and writes draw from one counter, so an id is never used twice and lastId is the newest
// request of any of the three kinds.
class RecordingServices : public CBackupServices {
public:
    DWORD FileGetDirectory(const std::string& path, CFileServerCallback*) override {
        log.push_back("list " + path);
        return ++lastId;
    }
    DWORD FileRead(const std::string& path, CFileServerCallback*) override {
        log.push_back("read " + path);
        reads[++lastId] = path;
        return lastId;
    }
    DWORD FileWrite(const std::string& path, CFileServerCallback*, const Bytes& data) override {
        log.push_back("write " + path);
        writes[++lastId] = path;
        // Keeps the contents by path, so a second write to the same path replaces the first, while
        // writes keeps both under their ids.
        written[path] = data;
        return lastId;
    }
    void FileRemove(const std::string& path) override { log.push_back("remove " + path); }
    void DirectoryMake(const std::string& path) override { log.push_back("mkdir " + path); }
    // Counted but not logged, so cancelling does not disturb the exact log comparisons.
    void FileCancelRequests(CFileServerCallback*) override { ++cancels; }
    void BackupCreate(const std::string& folder) override { log.push_back("backup " + folder); }
    void BackupRestore(const std::string& folder) override { log.push_back("restore " + folder); }
    bool IsRunTimed() override { return runTimed; }

    std::vector<std::string> log;
    std::map<DWORD, std::string> reads;
    std::map<DWORD, std::string> writes;
    std::map<std::string, Bytes> written;
    // Incremented before use, so the first request gets 101.
    DWORD lastId = 100;
    int cancels = 0;
    bool runTimed = false;
};

// An empty folder means the root. The other fields keep their defaults; a test that wants a folder
// entry sets folderFlag itself.
inline CDirectoryEntry File(const std::string& folder, const std::string& name) {
    CDirectoryEntry entry;
    entry.folder = folder;
    entry.name = name;
    return entry;
}

}  // namespace backuptest
