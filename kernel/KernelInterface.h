// CKernelInterface: how a program creates and uses its kernel. A program holds its kernel only
// through this interface; deleting it destroys the kernel, which a program does only after the
// kernel reported window code 7 (every module stopped).
//
// The operations that send build a kernel message and queue it on the kernel, so their work is
// done on the kernel thread; they return 1 when the message was queued. The reading operations
// run on the caller's thread; what they return may already be stale.
#pragma once

#include <memory>
#include <string>

#include "kernel/ModuleInformation.h"
#include "platform/Types.h"

class CAvailableServer;
class CKernelCallback;
class CModuleContainer;

class CKernelInterface {
public:
    // Where a walk over the own process's modules resumes (see ModuleGetHead).
    using ModuleCursor = DWORD;

    virtual ~CKernelInterface() = default;

    // Starts the kernel services; the kernel then reports window code 0.
    virtual void StartServices(int hookArgument) = 0;
    // Stops the services and every running module; window code 7 follows when all have stopped.
    virtual BOOL RequestShutdown() = 0;
    virtual BOOL OpenConnection(DWORD computerAddress) = 0;
    virtual BOOL CloseAllConnections() = 0;
    // 1 when a connection with another program is open.
    virtual int IsConnected() = 0;
    // Console: 1 when the last server configuration said that the server has a password (never
    // the password itself). A program without such a connection answers 0.
    virtual int IsServerPasswordSet() { return 0; }
    // Creates the container of a built-in module in the own process and returns it. Programs
    // register every module before they start any.
    virtual CModuleContainer* RegisterModule(ModuleInformation record) = 0;
    // Starts (start != 0) or stops the module of that type in the own process.
    virtual BOOL StartStopModule(WORD moduleType, int start) = 0;
    // Starts every module of the own process.
    virtual BOOL StartAllModules() = 0;
    virtual int GetLocalConnectionCount() = 0;
    virtual int GetRemoteConnectionCount() = 0;
    // The host information text of the error report and the information windows.
    virtual std::string GetHostInformation(int withConnectionLine) = 0;
    // True when the file exists and can be opened for reading.
    virtual bool FileExists(const std::string& path) = 0;
    // The text on a line of its own, followed by the kernel's prompt.
    virtual std::string FormatMessage(const std::string& text, int indent) = 0;
    virtual BOOL ModifyLanguage(DWORD languageId) = 0;
    virtual BOOL ModifyPassword(const std::string& password) = 0;
    // Walk of the own process's modules in ascending module type; null at the end.
    virtual CModuleContainer* ModuleGetHead(ModuleCursor& cursor) = 0;
    virtual CModuleContainer* ModuleGetNext(ModuleCursor& cursor) = 0;
    // The module of that type in the own process, or null.
    virtual CModuleContainer* ModuleFind(WORD moduleType) = 0;
    virtual void ScanNetwork() = 0;
    // The servers that discovery found, lowest address first; null at the end or without
    // discovery.
    virtual CAvailableServer* AvailableServerGetHead() = 0;
    virtual CAvailableServer* AvailableServerGetNext() = 0;
    virtual CAvailableServer* AvailableServerFind(DWORD computerAddress) = 0;
};

// Creates the kernel of a program: program type 8 for both console editions, 1 for the timing
// server (any type but 8 behaves as a server); with loadPlugIns the plug-ins beside the
// executable are registered at once. The callback and the program's package
// (CPackage::SetProgramPackage) must exist before and outlive the kernel. Null when the kernel
// cannot be made.
std::unique_ptr<CKernelInterface> CreateKernel(CKernelCallback* callback, DWORD programType, int loadPlugIns);
