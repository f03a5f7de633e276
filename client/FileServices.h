// CFileServices: the file requests a console part sends to the server's file service (module
// type 1): listings, reads, writes, removals, new folders. The console's areas and the print
// layout engine reach the server's files only through it, so that they never assume they share
// the server's folders, and their tests can answer in place of a server.
//
// Paths are relative to the server's program folder, with backslashes. Each answered request
// returns its request id and later calls the receiver on the module's thread (the user-interface
// thread for the console module); a receiver that goes away first cancels its requests.
//
// Ownership: the client is lent and outlives this object. Threads: the console module's thread.
#pragma once

#include <string>
#include <vector>

#include "kernel/FileServerCallback.h"
#include "platform/Types.h"

class CRMComm;

class CFileServices {
public:
    virtual ~CFileServices() = default;
    virtual DWORD FileGetDirectory(const std::string& path, CFileServerCallback* receiver) = 0;
    virtual DWORD FileRead(const std::string& path, CFileServerCallback* receiver) = 0;
    // Replaces an existing file.
    virtual DWORD FileWrite(const std::string& path, CFileServerCallback* receiver,
                            const std::vector<BYTE>& data) = 0;
    // Unanswered.
    virtual void FileRemove(const std::string& path) = 0;
    // Makes a folder; unanswered (an existing folder is no fault).
    virtual void DirectoryMake(const std::string& path) = 0;
    // No reply reaches the receiver afterwards.
    virtual void FileCancelRequests(CFileServerCallback* receiver) = 0;
};

// The file requests of a console's result-manager client's module.
class CRMCommFileServices : public CFileServices {
public:
    explicit CRMCommFileServices(CRMComm& client) : m_client(client) {}
    DWORD FileGetDirectory(const std::string& path, CFileServerCallback* receiver) override;
    DWORD FileRead(const std::string& path, CFileServerCallback* receiver) override;
    DWORD FileWrite(const std::string& path, CFileServerCallback* receiver,
                    const std::vector<BYTE>& data) override;
    void FileRemove(const std::string& path) override;
    void DirectoryMake(const std::string& path) override;
    void FileCancelRequests(CFileServerCallback* receiver) override;

protected:
    CRMComm& Client() { return m_client; }

private:
    CRMComm& m_client;
};
