// CComputer: one computer the kernel knows, with the processes (programs) it runs. The local
// computer holds the program's own process; other processes arrive with connections and with the
// configurations that peers send.
//
// Connections: OpenConnection and AcceptConnection start a connection (CSocketPair) whose process
// ids are exchanged on its own threads; until the kernel hears ConnectionOpened the pair waits in
// the computer's pending list, then ConfirmConnection enters it with its process (or refuses it).
// A pair whose handshake fails reports ConnectionClose and is taken off the list
// (RemovePendingConnection), so no half-open pair remains.
//
// Ownership: the computer owns its processes and its pending pairs. Threads: processes and pending
// pairs are added and removed on the kernel thread only (the local process is made by the
// kernel's constructor); the module walk of the local process runs on any thread (CProcess guards
// its own map).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "kernel/Message.h"
#include "kernel/ModuleInformation.h"
#include "kernel/Process.h"
#include "platform/Socket.h"
#include "platform/Types.h"

class CKernelThread;
class CKernelCallback;
class CModuleContainer;
class CSocketPair;

// The kernel's rule of the program's own computer: a peer at 127.0.0.1 or at the computer's own
// address (`localAddress`, the package's). Any other loopback address, such as the one that
// --loopback-address gives a remote console, is another computer. Network byte order.
bool IsOwnComputerAddress(DWORD address, DWORD localAddress);

class CComputer {
public:
    // `callback` is set for the local computer only.
    CComputer(CKernelThread* kernel, CKernelCallback* callback, DWORD computerAddress);
    virtual ~CComputer();

    CComputer(const CComputer&) = delete;
    CComputer& operator=(const CComputer&) = delete;

    // Makes this the local computer: creates the own process and loads the plug-ins into it when
    // asked.
    void InitializeLocal(int loadPlugIns, DWORD programType);
    // Registers a built-in module in the local process.
    CModuleContainer* CreateModule(const ModuleInformation& record, DWORD programType);
    // The placeholder of a module of another program; null when the process is unknown.
    CModuleContainer* CreateModule(DWORD processId, WORD moduleType);
    CModuleContainer* ModuleGetHead(CProcess::ModuleCursor& cursor) const;
    CModuleContainer* ModuleGetNext(CProcess::ModuleCursor& cursor) const;
    // processId 0: the local process; 0xFFFFFFFF: the first process (ascending id) that has the
    // type; else that process.
    CModuleContainer* ModuleFind(DWORD processId, WORD moduleType) const;

    // To the local process (id 0 or its own), else to the process of that id, else deleted.
    BOOL PushMessage(DWORD processId, std::unique_ptr<CMessage> message);
    // A copy to the kernel of every process whose id differs from the own process id.
    void BroadcastMessage(const CMessage& message);

    // Enters a process (replacing, and so closing, an earlier one of the same id).
    CProcess* ProcessAdd(DWORD processId, std::unique_ptr<CProcessConnection> connection);
    CProcess* ProcessFind(DWORD processId) const;
    void ProcessRemove(DWORD processId);
    // Closes every connection (ascending process id) and every pending one.
    void CloseAllConnections();

    // ---- Connections (kernel thread) ----
    // Server side: a pending pair takes the accepted socket and exchanges the process ids on its
    // own threads. 0 when the socket is refused (closed): too many handshakes of this computer
    // are under way, or the socket cannot be used.
    int AcceptConnection(platform::SocketHandle socket);
    // Client side: a pending pair connects to this computer's kernel port and exchanges the
    // process ids on its own threads. 1 when started.
    int OpenConnection();
    // The pending pair of that id, or null.
    CSocketPair* FindPendingConnection(DWORD connectionId) const;
    // The pending pair's ids are exchanged: enters it as the connection of a new process of the
    // peer's id (an opened pair replaces an earlier process of that id) and lets frames flow;
    // `checked` says whether its peer may use the program without the password check. Refused
    // (closed, null returned): an accepted pair whose process id is known here already, and any
    // pair claiming the id of this program's own process.
    CProcess* ConfirmConnection(DWORD connectionId, bool checked);
    // Deletes a pending pair (its handshake failed); false when there is none of that id.
    bool RemovePendingConnection(DWORD connectionId);
    // The process holding the connection of that id, or null.
    CProcess* FindConnection(DWORD connectionId) const;
    // Every process that holds a connection, ascending process id.
    std::vector<DWORD> GetConnectedProcesses() const;
    // Connections of this computer: open ones and those whose handshake is under way.
    size_t GetConnectionCount() const;

    // Computer record: address, process count, process records (all, or the local one alone).
    void ComputerToMessage(CMessage& message, int localOnly);
    // DWORD 1 and the computer record of one process (count 0 when it is unknown).
    void ModulesToMessage(CMessage& message, DWORD processId, int markStopped);
    // Reads the process count and records behind the computer address.
    void MessageToComputer(CMessage& message);
    // Passes the active console on to the next process after the sender (see the kernel's
    // SwitchConsole).
    void OnSwitchConsole(const CMessage& message);

    DWORD GetComputerAddress() const { return m_computerAddress; }
    CProcess* GetLocalProcess() const { return m_localProcess; }

private:
    CKernelThread* m_kernel;
    CKernelCallback* m_callback;
    DWORD m_computerAddress;
    CProcess* m_localProcess = nullptr;  // also held by m_processes
    std::map<DWORD, std::unique_ptr<CProcess>> m_processes;
    std::map<DWORD, std::unique_ptr<CSocketPair>> m_pendingPairs;  // by connection id
};
