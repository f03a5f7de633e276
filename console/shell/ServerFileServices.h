// CServerFileServices: the file requests a console window sends to the timing server's file
// service (listing, reading, writing, removing, making folders), each answered later on the
// user-interface thread at the receiver given with it. Windows and their work objects ask through
// this interface rather than the console module, so that a test can answer in their place.
//
// CRMCommFileServices sends them through the result-manager client's module (CRMComm::GetModule).
//
// Ownership: the client is lent and outlives the services object. A receiver that goes away
// before its replies calls FileCancelRequests with itself first.
// Threads: the user-interface thread.
#pragma once

#include <string>
#include <vector>

#include "kernel/FileServerCallback.h"
#include "platform/Types.h"

class CRMComm;

class CServerFileServices {
public:
    virtual ~CServerFileServices() = default;
    // Paths are relative to the server's program folder, with backslashes. Each answered
    // request returns its request id.
    virtual DWORD FileGetDirectory(const std::string& path, CFileServerCallback* receiver) = 0;
    virtual DWORD FileRead(const std::string& path, CFileServerCallback* receiver) = 0;
    // Replaces an existing file.
    virtual DWORD FileWrite(const std::string& path, CFileServerCallback* receiver,
                            const std::vector<BYTE>& data) = 0;
    // Unanswered.
    virtual void FileRemove(const std::string& path) = 0;
    // Makes a folder; unanswered (an existing folder is no fault).
    virtual void DirectoryMake(const std::string& path) = 0;
    virtual void FileCancelRequests(CFileServerCallback* receiver) = 0;
};

class CRMCommFileServices final : public CServerFileServices {
public:
    explicit CRMCommFileServices(CRMComm& client) : m_client(client) {}
    DWORD FileGetDirectory(const std::string& path, CFileServerCallback* receiver) override;
    DWORD FileRead(const std::string& path, CFileServerCallback* receiver) override;
    DWORD FileWrite(const std::string& path, CFileServerCallback* receiver,
                    const std::vector<BYTE>& data) override;
    void FileRemove(const std::string& path) override;
    void DirectoryMake(const std::string& path) override;
    void FileCancelRequests(CFileServerCallback* receiver) override;

private:
    CRMComm& m_client;
};
