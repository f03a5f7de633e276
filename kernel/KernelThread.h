// CKernelThread: the one kernel of a program. Its thread takes every kernel message from its
// queue and routes it by destination: to the kernel itself (ProcessKernelMessage), to a module
// container of the own process, to another process of a known computer, or nowhere (deleted).
// It also owns the computer model, the settings file and the kernel services, broadcasts to the
// own modules and to other programs' kernels, and runs the shutdown that ends in window code 7.
//
// Connections that peers open are capped per computer and in all (CConnectionSettings, read from
// the settings file); refusals and damaged kernel messages are logged through a CLogThrottle.
//
// Ownership: the kernel owns its computers (and through them every process, container and
// module), its services and its settings file; not the callback or the package.
//
// Threads:
//  - The kernel thread runs ProcessMessage and every handler; it alone changes the computer map,
//    the connection counts, the server address, the redirections, the stop list and the
//    shutting-down flag, so these take no lock.
//  - PushMessage and the sending interface operations run on any thread. A message for a module
//    (of this or another process) that finds the kernel with nothing queued and nothing in hand is
//    routed at once on the pushing thread, holding the route mutex as the kernel thread does for
//    every message it takes: the kernel's state is the same as the kernel thread would find it,
//    and whatever was pushed before has reached its destination's queue, so messages keep their
//    order; a hand-off less on the road of every passing. Messages for a kernel, and every
//    message while the kernel is busy, stopping or shutting down, take the queue.
//  - RegisterModule and StartServices run on the program's thread; the module walk and the
//    counts on any thread (the module map has its own lock in CProcess; the counts are atomic).
//  - Connections (CSocketPair) and the listener run threads of their own that only push messages
//    to the kernel; the kernel learns of opened, refused and lost connections from those
//    messages (see CComputer), and the password check's delay thread likewise.
//  - The destructor stops the kernel thread before it releases anything, so no message is routed
//    while computers, services and settings go away.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/KernelInterface.h"
#include "kernel/KernelServices.h"
#include "kernel/LogThrottle.h"
#include "kernel/MessageThread.h"

class CComputer;
class CIniFile;
class CPasswordCheck;
class CProcessConnection;
class CKernelCallback;

class CKernelThread : public CQRVMessageThread, public CKernelInterface {
public:
    // The settings file's section.
    static constexpr const char* kSettingsSection = "System";

    CKernelThread(CKernelCallback* callback, DWORD programType, int loadPlugIns,
                  const KernelServicesFactory& servicesFactory = CreateKernelServices);
    ~CKernelThread() override;

    // CQRVMessageThread
    void Start() override;
    // Routes at once where it can (see the class comment), else queues; 1 unless the kernel has
    // stopped (the message is then deleted).
    BOOL PushMessage(std::unique_ptr<CMessage> message) override;
    // Takes the route mutex around each message it routes.
    void ThreadMainLoop() override;
    // Routes one message (see the class comment); owns it.
    void ProcessMessage(std::unique_ptr<CMessage> message) override;

    // CKernelInterface
    void StartServices(int hookArgument) override;
    BOOL RequestShutdown() override;
    BOOL OpenConnection(DWORD computerAddress) override;
    BOOL CloseAllConnections() override;
    int IsConnected() override;
    CModuleContainer* RegisterModule(ModuleInformation record) override;
    BOOL StartStopModule(WORD moduleType, int start) override;
    BOOL StartAllModules() override;
    int GetLocalConnectionCount() override { return m_localConnections.load(); }
    int GetRemoteConnectionCount() override { return m_remoteConnections.load(); }
    std::string GetHostInformation(int withConnectionLine) override;
    bool FileExists(const std::string& path) override;
    std::string FormatMessage(const std::string& text, int indent) override;
    BOOL ModifyLanguage(DWORD languageId) override;
    BOOL ModifyPassword(const std::string& password) override;
    CModuleContainer* ModuleGetHead(ModuleCursor& cursor) override;
    CModuleContainer* ModuleGetNext(ModuleCursor& cursor) override;
    CModuleContainer* ModuleFind(WORD moduleType) override;
    void ScanNetwork() override;
    CAvailableServer* AvailableServerGetHead() override;
    CAvailableServer* AvailableServerGetNext() override;
    CAvailableServer* AvailableServerFind(DWORD computerAddress) override;

    // Kernel thread: a copy of the message, from the own kernel, to every running module of the
    // own process (queued, routed later). The message stays with the caller.
    void LocalBroadcastMessage(const CMessage& message);
    // Kernel thread: a copy to the kernel of every other known process. The message stays with
    // the caller.
    void RemoteBroadcastMessage(const CMessage& message);
    // Kernel thread: a message addressed to the own kernel.
    void ProcessKernelMessage(std::unique_ptr<CMessage> message);

    // For the connection layer, on the kernel thread. The computer of that address (created and
    // entered in the map when new).
    CComputer* ComputerFindOrCreate(DWORD computerAddress);
    CComputer* ComputerFind(DWORD computerAddress) const;
    // Every later message for module type 1 (or 2) goes to that process and computer.
    void SetModuleRedirection(WORD moduleType, DWORD processId, DWORD computerAddress);

    // The settings file, for the services made by the services factory (kernel constructor).
    CIniFile* GetSettings() const { return m_settings.get(); }
    // The server's password check of peers on other computers (tests shorten its delay).
    CPasswordCheck& GetPasswordCheck() { return *m_passwordCheck; }
    // Console: 1 when the last server configuration said that the server has a password.
    int IsServerPasswordSet() override { return m_serverPasswordSet.load(); }
    CComputer* GetLocalComputer() const { return m_localComputer; }
    CKernelCallback* GetCallback() const { return m_callback; }
    DWORD GetProgramType() const { return m_programType; }
    DWORD GetFlags() const { return m_flags; }
    DWORD GetLocalAddress() const { return m_localAddress; }
    DWORD GetOwnProcessId() const { return m_ownProcessId; }

private:
    bool IsConsole() const { return m_programType == 8; }  // kProgramTypeConsole
    // Pushes a kernel message from the kernel of process 0 on computer 0.
    BOOL SendKernelMessage(std::unique_ptr<CMessage> message);
    void DispatchKernelMessage(std::unique_ptr<CMessage> message);
    void ReadSettings();
    void WriteSettings();
    void OnRequestShutdown();
    void OnAllModules(CMessage& message);
    void OnModifyModule(CModuleContainer& module, DWORD processId, DWORD computerAddress);
    void OnModifyLocalModule(CMessage& message);
    void OnModuleInitialized(CMessage& message);
    void OnStartAllModules();
    void OnModifyLanguage(CMessage& message);
    void OnModifyPassword(CMessage& message);
    void OnTimerEvent(CMessage& message);
    void OnSwitchSetup(CMessage& message);
    void OnSwitchConsole(CMessage& message);
    void OnActivateConsole(CMessage& message);
    // Connections between programs.
    void OnConnectionAccept(CMessage& message);
    void OnConnectionOpen(CMessage& message);
    void OnConnectionOpened(CMessage& message);
    void OnConnectionClose(CMessage& message);
    void OnConnectionCloseAll();
    void OnModuleConfiguration(CMessage& message);
    void OnModifyRemoteModule(CMessage& message);
    void OnPasswordChallenge(CMessage& message);
    // The connection of a password request's sender; null with `known` for a module of this
    // process, null without it for a sender nobody can answer.
    CProcessConnection* FindPasswordAsker(const CMessage& message, bool& known) const;
    void OnPasswordCheck(CMessage& message);
    // A connection has ended: counts, notification of the own modules, the process removed.
    void DropProcess(CComputer& computer, DWORD processId);
    // The module-type-1 and -2 redirections from the modules that computer runs.
    void UpdateRedirections(CComputer& computer);
    // True when the sender of the message is in this program or on this computer.
    bool IsFromThisComputer(const CMessage& message) const;
    // The connection of the peer process that sent the message, or null.
    CProcessConnection* FindSenderConnection(const CMessage& message) const;
    void PostCode(DWORD code, DWORD value);
    // A message for a module of some process, to that process's computer (redirections applied).
    void RouteToComputer(std::unique_ptr<CMessage> message);

    CKernelCallback* m_callback;
    DWORD m_programType;
    DWORD m_ownProcessId = 0;
    DWORD m_localAddress = 0;
    BOOL m_shuttingDown = 0;
    // Held by whoever routes a message: the kernel thread for each message it takes from the
    // queue, or a thread routing its own at once. The state the class comment names as the
    // kernel thread's changes only under it.
    // (A std::mutex: it guards no member the analysis could name, and it is tried, not waited for.)
    std::mutex m_routeMutex;
    DWORD m_flags = 3;
    std::atomic<int> m_localConnections{0};
    std::atomic<int> m_remoteConnections{0};
    std::unique_ptr<CIniFile> m_settings;
    std::map<DWORD, std::unique_ptr<CComputer>> m_computers;
    CComputer* m_localComputer = nullptr;  // also held by m_computers
    DWORD m_serverAddress = 0xFFFFFFFF;
    CKernelServices m_services;
    DWORD m_redirectProcess1 = 0xFFFFFFFF;
    DWORD m_redirectComputer1 = 0xFFFFFFFF;
    DWORD m_redirectProcess2 = 0xFFFFFFFF;
    DWORD m_redirectComputer2 = 0xFFFFFFFF;
    std::vector<WORD> m_stopList;
    std::unique_ptr<CPasswordCheck> m_passwordCheck;
    std::atomic<int> m_serverPasswordSet{0};
    // Refused connections and damaged kernel messages, on the standard error output.
    CLogThrottle m_refusals;
};
