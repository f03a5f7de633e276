// The services that the kernel creates, starts and stops but that live in their own classes:
// the timer thread, the time server, the server discovery, the connection listener and the
// keyboard hooks. Each is reached through a small interface holding exactly the operations the
// kernel calls, so a service plugs in by implementing its interface and being created in
// CreateKernelServices. A service that is not there (null) is skipped: the kernel runs without
// it, and the messages meant for it are deleted.
//
// Ownership: the kernel owns the services it is given and deletes them after its thread has
// stopped. Threads: the kernel calls Start and Stop on the thread that starts its services or
// asks for shutdown (StartServices, the kernel thread), everything else on the kernel thread.
#pragma once

#include <functional>
#include <memory>

#include "kernel/Message.h"
#include "platform/Types.h"

class CAvailableServer;
class CKernelThread;

// The timer thread: turns SetTimerInterval requests into periodic TimerEvent messages.
class CKernelTimerService {
public:
    virtual ~CKernelTimerService() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Takes a SetTimerInterval message, unchanged, as it reached the kernel.
    virtual BOOL PushMessage(std::unique_ptr<CMessage> message) = 0;
};

// The time server and clock synchronisation with another computer.
class CKernelTimeService {
public:
    virtual ~CKernelTimeService() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Synchronises the clock with the computer at `address`; the result is reported as window
    // code 5.
    virtual int SynchronizeTime(DWORD address) = 0;
};

// The multicast discovery of servers and the list of servers found.
class CKernelDiscoveryService {
public:
    virtual ~CKernelDiscoveryService() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void ScanNetwork() = 0;
    virtual CAvailableServer* AvailableServerGetHead() = 0;
    virtual CAvailableServer* AvailableServerGetNext() = 0;
    virtual CAvailableServer* AvailableServerFind(DWORD address) = 0;
};

// The server's listener for connections from other programs.
class CKernelConnectionListener {
public:
    virtual ~CKernelConnectionListener() = default;
    virtual int Start() = 0;
    virtual void Stop() = 0;
};

// The keyboard hooks of a console.
class CKernelKeyboardHooks {
public:
    virtual ~CKernelKeyboardHooks() = default;
    virtual void StartKeyboardHooks(int hookArgument) = 0;
    virtual void StopKeyboardHooks() = 0;
    // Takes a KeyboardHook message from a module.
    virtual void ProcessKernelMessage(std::unique_ptr<CMessage> message) = 0;
};

struct CKernelServices {
    std::unique_ptr<CKernelKeyboardHooks> keyboardHooks;
    std::unique_ptr<CKernelTimeService> timeServer;
    std::unique_ptr<CKernelDiscoveryService> discovery;
    std::unique_ptr<CKernelTimerService> timerThread;
    std::unique_ptr<CKernelConnectionListener> listener;
};

// Makes the services of a kernel (called once by its constructor, before its thread starts).
using KernelServicesFactory = std::function<CKernelServices(CKernelThread& kernel, DWORD programType)>;

// The services of the system's programs. The time service and the discovery read their settings
// from the kernel's settings file (see CTimeServiceSettings and CDiscoverySettings); a server's
// connection listener listens on the package's kernel port.
CKernelServices CreateKernelServices(CKernelThread& kernel, DWORD programType);
