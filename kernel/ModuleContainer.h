// CModuleContainer: the home of one module of the program's own process (or, without kernel,
// callback and thread, the placeholder of a module of another program).
//
// The container keeps the module's description (CQRVModule) and a message queue
// (CQRVMessageThread). A module with its own thread gets the container's thread; a module on the
// user-interface thread has none: each message queued for it is relayed through the kernel
// callback, and the user-interface thread processes it (ProcessWaitingMessage). The container
// creates the module on StartModule (through the creator of a built-in module or the plug-in
// library), deletes it on StopModule, stamps its address on everything the module sends, turns
// the module's answers into replies, and runs the module's synchronous requests.
//
// Ownership: the process owns the container; the container owns its module, the plug-in library
// (loaded on the first start, unloaded by the destructor after the module is gone) and every
// queued message. The kernel and callback outlive it.
//
// Kernel messages (source module type 0) are taken from the program's own kernel only: a start,
// stop, initialisation or module change that names another sender is dropped. The one exception
// is the answer of a server's kernel to a password check the module asked of it (PasswordChallenge
// or PasswordResult, see CPasswordCheck): one answer per request, from that kernel only, reaches
// the module's ProcessMessage.
//
// Other modules learn that a module runs as soon as it is created, and their messages to it can
// arrive before the kernel's record (which initialises it) does. The container holds them until
// the record has been handled and then hands them over in the order they came, so a module never
// sees work before it is set up.
//
// Threads:
//  - PushMessage runs on any thread (mostly the kernel thread).
//  - The module is created, used and deleted on the module's thread (the container's thread or
//    the user-interface thread); only Stop()/the destructor delete it from the thread that
//    destroys the container, after that thread has ended.
//  - Stop() and the destructor never run on the container's own thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "kernel/BaseModule.h"
#include "kernel/LogThrottle.h"
#include "kernel/MessageThread.h"
#include "kernel/ModuleInformation.h"
#include "kernel/QRVModule.h"
#include "platform/Mutex.h"
#include "platform/SharedLibrary.h"

class CKernelThread;
class CKernelCallback;

class CModuleContainer : public CQRVModule, public CQRVMessageThread, public CModuleContainerOperations {
public:
    // How long a synchronous request waits for its reply unless SetRequestTimeout says otherwise.
    static constexpr std::chrono::milliseconds kDefaultRequestTimeout{30000};

    // A container for `moduleType` at the given address, with no module. `kernel` and
    // `callback` are null for the placeholder of another program's module.
    CModuleContainer(WORD moduleType, DWORD processId, DWORD computerAddress, DWORD programType,
                     CKernelThread* kernel, CKernelCallback* callback);
    // Stops the thread, deletes the module, then unloads the library.
    ~CModuleContainer() override;

    // Takes type, name, versions, user-interface flag and creator from the record and the path
    // of the plug-in library (empty for a built-in module); starts the thread of a module that
    // does not run on the user-interface thread.
    void SetModuleInfo(const ModuleInformation& record, const std::string& libraryPath);

    // CQRVMessageThread
    void Start() override;
    // Ends the thread (waking a module that waits in a synchronous request with null), then
    // deletes the module.
    void Stop() override;
    // Takes the message: the reply of the synchronous request in progress, else into the queue;
    // deleted when the thread does not run. Returns 1 when the message was taken.
    BOOL PushMessage(std::unique_ptr<CMessage> message) override;
    void ThreadMainLoop() override;
    // Dispatches one message: kernel messages to the container and the module's base class,
    // everything else to the module's ProcessMessage, whose answer it sends back as the reply.
    void ProcessMessage(std::unique_ptr<CMessage> message) override;

    // CQRVModule
    // Takes the oldest queued message and processes it. On the user-interface thread an
    // exception of the module is shown through the callback and the program goes on; on the
    // module's own thread it is written to the standard error output and the thread goes on with
    // the next message.
    void ProcessWaitingMessage() override;
    void StopModule() override;

    // CModuleContainerOperations (called by the module, on its thread)
    void KernelSendMessage(std::unique_ptr<CMessage> message) override;
    void ThreadSendMessage(std::unique_ptr<CMessage> message) override;
    bool HasWaitingMessages() const override { return HasQueuedMessages(); }
    // Null at once for a module on the user-interface thread (that thread never blocks).
    std::unique_ptr<CMessage> KernelRequestMessage(std::unique_ptr<CMessage> request) override;
    void StartStopModule(WORD moduleType, int start) override;
    void* KernelCreateDockableWindow(const std::string& title, DWORD value1, DWORD value2, DWORD value3,
                                     DWORD value4, DWORD value5) override;

    // How long KernelRequestMessage waits before it gives up and returns null.
    void SetRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeoutMs.store(timeout.count()); }

    // The module object; null while none runs. Read it on the module's thread only.
    CBaseModule* GetModule() const { return m_module.get(); }

private:
    // True when the kernel of this program sent the message (source process 0 or the own one,
    // computer 0 or the own one).
    bool IsFromOwnKernel(const CMessage& message) const;
    // True (once) for the answer of the kernel that the module asked for a password check.
    bool TakePasswordAnswer(const CMessage& message);
    void OnStartModule(CMessage& message);
    void OnStopModule(CMessage& message);
    // The module object of a plug-in, or null when the library cannot give one.
    std::unique_ptr<CBaseModule> CreatePlugInModule();
    // The ModifyLocalModule (4118) report to the kernel: the module started (1) or stopped (0).
    void ReportLocalModule(int started);
    // ProcessMessage with the failure handling of the module's thread (see ProcessWaitingMessage).
    void ProcessOne(std::unique_ptr<CMessage> message);

    ModuleCreator m_creator = nullptr;
    CKernelThread* m_kernel;
    CKernelCallback* m_callback;
    // Messages the module's thread dropped as damaged, on the standard error output.
    CLogThrottle m_failures;
    std::atomic<long long> m_requestTimeoutMs{kDefaultRequestTimeout.count()};

    // Declared before the module so that it is unloaded only after the module is gone.
    platform::SharedLibrary m_library;
    // Used on the module's thread only (see the class comment for Stop()).
    std::unique_ptr<CBaseModule> m_module;
    // Set once the kernel's record reached the module (whatever became of it): until then the
    // messages of other modules wait in m_held, oldest first. Module's thread only.
    bool m_recordHandled = false;
    std::deque<std::unique_ptr<CMessage>> m_held;
    // The kernel (process, computer) of another program whose password answer the module awaits;
    // module's thread only, like the sends that set it.
    std::pair<DWORD, DWORD> m_passwordAnswerFrom{0, 0};
    bool m_passwordAnswerAwaited = false;

    // The synchronous request in progress. Written by the module's thread (start and end of a
    // request) and by the delivering thread (the reply), so all of it is guarded.
    platform::Mutex m_replyMutex;
    std::condition_variable m_replyArrived;
    bool m_awaiting GUARDED_BY(m_replyMutex) = false;
    WORD m_awaitedType GUARDED_BY(m_replyMutex);
    DWORD m_awaitedProcess GUARDED_BY(m_replyMutex);
    DWORD m_awaitedComputer GUARDED_BY(m_replyMutex);
    bool m_replyDone GUARDED_BY(m_replyMutex) = false;  // reply, empty reply or stop
    std::unique_ptr<CMessage> m_reply GUARDED_BY(m_replyMutex);
};
