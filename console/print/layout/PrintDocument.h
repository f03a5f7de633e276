// CPrintDocument: one template file on its way between the console and the server's "Documents"
// folder, through the console's file requests. A read fills the transfer's block with the file and
// hands the transfer to its owner; a write sends the block the owner has filled and ends the
// transfer when the server answers. One transfer carries one read or one write.
//
// Answers come on the user-interface thread. A failed answer shows the server's text to the
// operator; a failed read is then handed to the owner's OnPrintDocumentFailed, so that an owner
// counting the files it waits for is never left waiting for one that will not come.
//
// Ownership: a read transfer belongs to whoever made it until it reaches the owner, which takes
// it over in OnPrintDocumentReceived (or OnPrintDocumentFailed) and deletes it. A write transfer
// made with `new` deletes itself when its answer arrives (WriteFileToServer). A transfer deleted
// before its answer cancels its requests first. The services, the owner and the prompter are lent
// and outlive the transfer's requests.
// Threads: the user-interface thread.
#pragma once

#include <string>

#include "console/print/layout/PrintDatablock.h"
#include "kernel/FileServerCallback.h"

class CFileServices;
class CPrintDocument;
class CPrintPrompter;

class CPrintDocumentOwner {
public:
    virtual ~CPrintDocumentOwner() = default;
    // The file asked for has arrived; the owner takes over the transfer. Base: deletes it.
    virtual void OnPrintDocumentReceived(CPrintDocument* document);
    // The server could not serve the read (the operator has been told); the owner takes over the
    // transfer. Base: deletes it.
    virtual void OnPrintDocumentFailed(CPrintDocument* document);
};

class CPrintDocument : public CFileServerCallback {
public:
    static constexpr const char* kDocumentsFolder = "Documents";

    CPrintDocument();
    ~CPrintDocument() override;
    CPrintDocument(const CPrintDocument&) = delete;
    CPrintDocument& operator=(const CPrintDocument&) = delete;

    // Keeps the services, the owner and the prompter (none: message boxes) and asks the server to
    // make its "Documents" folder (an existing one is no fault).
    void Initialize(CFileServices* services, CPrintDocumentOwner* owner, CPrintPrompter* prompter = nullptr);
    // Asks for the file; the name becomes the transfer's name. Returns at once.
    void ReadFile(const std::string& name);
    // Sends the block's data under the name, replacing a file of that name. The transfer must have
    // been made with `new`: it deletes itself when the answer arrives.
    void WriteFileToServer(const std::string& name);

    void OnFileRead(DWORD requestId, std::vector<BYTE>* data, int ok, const std::string& text) override;
    void OnFileWrite(DWORD requestId, int ok, const std::string& text) override;

    CPrintDatablock& GetBlock() { return m_block; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    bool IsWaiting() const { return m_waiting; }

private:
    void Tell(const std::string& text);

    CFileServices* m_services = nullptr;
    CPrintDocumentOwner* m_owner = nullptr;
    CPrintPrompter* m_prompter = nullptr;
    std::string m_name;
    DWORD m_readRequest = 0;
    DWORD m_writeRequest = 0;
    bool m_waiting = false;
    CPrintDatablock m_block;
};
