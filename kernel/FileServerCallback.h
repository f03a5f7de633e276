// The remote file service between a module and the file-server module (module type 1) of the
// timing server: the message codes, the directory entry of a listing, and CFileServerCallback,
// through which a module hands each reply to the object that asked.
//
// Requests carry a request id from the asking module's counter (CBaseModule::FileRead and its
// siblings) and paths relative to the server's program folder, with backslashes. Every reply
// carries the request's code and id first.
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

class CKXBuffer;

namespace FileServerMessage {
enum FileServerMessageId : WORD {
    GetDirectoryStructure = 1,  // DWORD id, string folder -> DWORD id, int n, n entries
    GetFileAttributes = 2,      // reserved: never answered
    ReadFile = 3,               // DWORD id, string file -> DWORD id, int 1, string file, bytes | int 0, text
    WriteFile = 4,              // DWORD id, string file, int reserved, int overwrite, bytes
                                //   -> DWORD id, int 1, string file | int 0, text
    RenameFile = 5,       // DWORD id, string old, string new -> DWORD id, int 1, string old | int 0, text
    RemoveFile = 6,       // DWORD id, string file -> DWORD id, int 1, full path | int 0, text
    MakeDirectory = 7,    // DWORD id, string folder -> DWORD id, int 1, string folder | int 0, text
    RemoveDirectory = 8,  // reserved: never answered
};
}  // namespace FileServerMessage

// The fixed texts of failed file requests; the path follows directly.
inline constexpr const char* kFileNotFoundText = "Cannot find file:\r\n";
inline constexpr const char* kFileExistsText = "File already exists:\r\n";
inline constexpr const char* kFileOpenFailedText = "Unable to open file:\r\n";
inline constexpr const char* kFileRemoveFailedText = "Unable to remove file:\r\n";
inline constexpr const char* kFolderCreateFailedText = "Unable to create folder:\r\n";

// One file or folder of a listing.
struct CDirectoryEntry {
    int depth = 0;       // 0 for the entries of the listed folder, one more per level below it
    std::string name;    // file or folder name without path
    std::string folder;  // containing folder relative to the program folder, as the request named
                         // it for depth 0, then extended by "\" and each subfolder's name
    int folderFlag = 0;  // 1 for a folder, 0 for a file
    DWORD size = 0;      // low 32 bits of the file size
    DWORD time = 0;      // low 32 bits of the last-write time (100 ns units since 1601)
};

// Wire form of an entry: int depth, string name, string folder, int folder flag, DWORD size,
// DWORD time. The reader is bounded like every buffer read.
void WriteDirectoryEntry(CKXBuffer& buffer, const CDirectoryEntry& entry);
void ReadDirectoryEntry(CKXBuffer& buffer, CDirectoryEntry& entry);

// Implemented by the objects that ask for files; every operation is empty by default. A module
// calls them on its own thread (the user-interface thread for the console module), once per
// reply. The vectors belong to the caller and are valid during the call only.
//
// The module keeps a plain pointer to the receiver until the reply arrives: a receiver that goes
// away before its replies calls CBaseModule::FileCancelRequests(this) first.
class CFileServerCallback {
public:
    virtual ~CFileServerCallback() = default;

    // The listing of FileGetDirectory: the folder's entries, each folder followed by its own.
    virtual void OnFileGetDirectory(DWORD /*requestId*/, std::vector<CDirectoryEntry>* /*entries*/) {}
    // ok 1: `data` holds the whole file and `text` the path as requested; ok 0: `data` is empty
    // and `text` the server's failure text.
    virtual void OnFileRead(DWORD /*requestId*/, std::vector<BYTE>* /*data*/, int /*ok*/,
                            const std::string& /*text*/) {}
    // ok 1: `text` is the path as requested; ok 0: the server's failure text.
    virtual void OnFileWrite(DWORD /*requestId*/, int /*ok*/, const std::string& /*text*/) {}
};
