// CQRVModule: the description of one module as kernels keep and exchange it (type, name,
// versions, host program type, user-interface flag, running flag), plus where the module lives
// (process id, computer address) and, for a plug-in, the path of its library.
//
// Wire form of the module record: WORD type, string name, DWORD kernel version, DWORD module
// version, DWORD host program type, int user-interface flag, int running flag.
//
// Threads: the description is set before the module's container is used by other threads
// (registration) or on the kernel thread (placeholders of other programs' modules). The running
// flag is written by the module's thread and read by the kernel thread, so it is atomic.
#pragma once

#include <atomic>
#include <string>

#include "kernel/Message.h"
#include "platform/Types.h"

class CQRVModule {
public:
    CQRVModule(WORD moduleType, DWORD processId, DWORD computerAddress, DWORD programType);
    virtual ~CQRVModule();

    CQRVModule(const CQRVModule&) = delete;
    CQRVModule& operator=(const CQRVModule&) = delete;

    // Takes the next waiting message of the module and processes it.
    virtual void ProcessWaitingMessage() = 0;
    // Deletes the module object when one runs.
    virtual void StopModule() = 0;

    // Writes the module record (all seven fields).
    void ContainerToMessage(CMessage& message) const;
    // Reads the module record behind the type (the reader has read the type to find the module).
    void MessageToModule(CMessage& message);

    WORD GetModuleType() const { return m_moduleType; }
    DWORD GetProcessId() const { return m_processId; }
    DWORD GetComputerAddress() const { return m_computerAddress; }
    const std::string& GetLibraryPath() const { return m_libraryPath; }
    const std::string& GetName() const { return m_name; }
    DWORD GetKernelVersion() const { return m_kernelVersion; }
    DWORD GetModuleVersion() const { return m_moduleVersion; }
    DWORD GetProgramType() const { return m_programType; }
    BOOL GetUserInterface() const { return m_userInterface; }
    BOOL GetRunning() const { return m_running.load(); }
    void SetRunning(BOOL running) { m_running.store(running); }

protected:
    WORD m_moduleType;
    DWORD m_processId;
    DWORD m_computerAddress;
    std::string m_libraryPath;  // empty for a built-in module
    std::string m_name = "Unknown";
    DWORD m_kernelVersion = 0;
    DWORD m_moduleVersion = 0;
    DWORD m_programType;  // 1 server, 8 console, 0 for placeholders
    BOOL m_userInterface = 0;

private:
    std::atomic<BOOL> m_running{0};
};
