// CProcess: one program on one computer. The program's own process holds the containers of its
// modules: the built-in modules the program registers and the modules of the plug-in libraries
// found beside the executable. The process of another program holds its connection (when one is
// open) and placeholder containers describing that program's modules.
//
// Plug-in contract (host side): a plug-in is a shared library named "*.plugin.so" in the plug-in
// folder (the executable's folder unless SetPlugInFolder says otherwise) that exports, with C
// linkage, `GetModuleInformation` (returns its ModuleInformation by value) and `SetPackage`
// (takes the host's CPackage*). Libraries are loaded with RTLD_NOW | RTLD_LOCAL by absolute path,
// from that folder only; symbolic links are not followed. A library that does not load, lacks an
// export, or was built for another package or kernel version is skipped without a word.
//
// Ownership: the process owns its containers and its connection; deleting the process closes the
// connection first.
//
// Threads: the kernel thread changes the process; the program's thread registers built-in modules
// (CreateModule) and other threads walk the own process's modules through the kernel interface.
// m_modulesMutex guards the container map for all of them. A container pointer handed out stays
// valid until a container of the same type is registered or the process is deleted; programs
// register their modules before they start them, so no module is replaced while it is in use.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/Message.h"
#include "kernel/ModuleInformation.h"
#include "platform/Mutex.h"
#include "platform/Types.h"

class CKernelThread;
class CKernelCallback;
class CModuleContainer;

// The connection to another program's process. Implemented by the connection layer.
class CProcessConnection {
public:
    virtual ~CProcessConnection() = default;
    // Queues the message for sending to the peer; the connection owns it from then on.
    virtual void PushMessage(std::unique_ptr<CMessage> message) = 0;
    // Sends what is queued, then closes; waits for the connection's threads to end.
    virtual void CloseConnection() = 0;
    // The connection's number, unique in the program; 0 for one that has none.
    virtual DWORD GetConnectionId() const { return 0; }
    // True when the peer may use this program: it has passed the server's password check or
    // needs none.
    virtual bool IsChecked() const { return true; }
    virtual void SetChecked() {}
};

class CProcess {
public:
    // Where to resume a walk over the modules: the type returned last.
    using ModuleCursor = DWORD;

    // What a walk over the modules needs to know of each, taken under the map's lock.
    struct ModuleState {
        WORD moduleType;
        BOOL running;
        std::string name;
    };

    CProcess(DWORD processId, CKernelThread* kernel, CKernelCallback* callback,
             std::unique_ptr<CProcessConnection> connection);
    // Closes the connection, then deletes every container.
    virtual ~CProcess();

    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    // The container of the lowest module type (cursor set to it), or null.
    CModuleContainer* ModuleGetHead(ModuleCursor& cursor) const;
    // The container after the cursor's, in ascending module type, or null at the end.
    CModuleContainer* ModuleGetNext(ModuleCursor& cursor) const;
    // The container of that module type, or null.
    CModuleContainer* ModuleFind(WORD moduleType) const;
    // Every module's type, running flag and name, in ascending module type.
    std::vector<ModuleState> GetModuleStates() const;

    // Over the connection when there is one (result 0); else to the container of the
    // destination module type (its result); else the message is deleted (result 0).
    BOOL PushMessage(std::unique_ptr<CMessage> message);
    // Reads the module count and the module records behind the process id, replacing the
    // placeholders of the types read.
    void MessageToProcess(DWORD computerAddress, CMessage& message);
    // Writes the process id, the module count and the module records; with markStopped every
    // container is first marked stopped.
    void ProcessToMessage(CMessage& message, int markStopped);
    // Finds, checks and registers the plug-in libraries (see the class comment).
    void LoadAllDLLs(DWORD programType);
    // Registers a built-in module of the own process; replaces a container of the same type.
    CModuleContainer* CreateModule(const ModuleInformation& record, DWORD programType);
    // Makes the placeholder of a module of this (other) program on `computerAddress`.
    CModuleContainer* CreateModule(DWORD computerAddress, WORD moduleType);
    void CloseConnection();

    DWORD GetProcessId() const { return m_processId; }
    bool HasConnection() const { return m_connection != nullptr; }
    // The connection to this (other) program, or null; owned by the process.
    CProcessConnection* GetConnection() const { return m_connection.get(); }

    // The folder searched for plug-ins; set before any kernel is created (tests point it at a
    // folder of their own).
    static void SetPlugInFolder(const std::filesystem::path& folder);
    static std::filesystem::path GetPlugInFolder();

private:
    // Enters the container under its type; returns the container it replaces, for the caller to
    // delete after the lock is released.
    std::unique_ptr<CModuleContainer> InsertModule(std::unique_ptr<CModuleContainer> container);
    // The checks and registration of one plug-in library; false when it is skipped.
    bool LoadDLL(const std::filesystem::path& path, DWORD programType);

    CKernelThread* m_kernel;
    CKernelCallback* m_callback;
    DWORD m_processId;
    std::unique_ptr<CProcessConnection> m_connection;

    mutable platform::Mutex m_modulesMutex;
    std::map<WORD, std::unique_ptr<CModuleContainer>> m_modules GUARDED_BY(m_modulesMutex);
};
