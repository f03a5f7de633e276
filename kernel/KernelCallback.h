// CKernelCallback: how the kernel reports to its program, and the relay that runs the messages of
// a user-interface module on the program's user-interface thread.
//
// The kernel reports window codes 0 to 9 (kWindowCode...), which PostMessage turns into window
// messages kWindowMessageBase + code for the program's window. What a "window" is belongs to the
// program: a GUI program maps the posts onto Qt events, a headless program onto its own event
// loop; the kernel only needs PostWindowMessage to queue the post and return at once.
//
// The program creates the callback before its kernel, hands it to CreateKernel and destroys it
// after the kernel. It implements ShowError, CreateDockableWindow and PostWindowMessage.
//
// A burst of messages for user-interface modules costs one post, not one a message: window code 1
// is posted when the first message comes and not again until the user-interface thread has taken
// up the queue. That thread then works through the queue for at most GetTurnBudget() and posts
// code 1 anew for what is left, so that the windows paint and the operator's input is answered
// between two turns however fast the messages come, while every message of a burst that fits
// into the turn is handled before the next paint. The post for what a full turn left goes
// through PostLeftoverMessage, which a program's event loop may queue behind the work waiting
// there already (posted input, paints), so that this work does not wait for another full turn.
//
// Ownership: the module queue holds containers it does not own; a container takes itself out of
// the queue when it is destroyed.
// Threads: PushModule and PostMessage run on any thread; PopModule and ProcessConsoleMessage on
// the user-interface thread. SetWindow and SetMessageParameter are called once, before the kernel
// reports anything.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/Mutex.h"
#include "platform/Types.h"

class CModuleContainer;
class CQRVException;

class CKernelCallback {
public:
    // The codes that the kernel reports, with the second parameter each carries.
    enum WindowCode : DWORD {
        kWindowCodeServicesStarted = 0,      // local computer address
        kWindowCodeModuleWaiting = 1,        // 0; call ProcessConsoleMessage
        kWindowCodeConnectionOpened = 2,     // computer address
        kWindowCodeConnectionClosed = 3,     // 0
        kWindowCodeSwitchSetup = 4,          // the value of SwitchSetup
        kWindowCodeTimeSynchronized = 5,     // result of the clock synchronisation
        kWindowCodeModuleInitialized = 6,    // module type
        kWindowCodeAllModulesStopped = 7,    // 0; the program may end
        kWindowCodeServerConfiguration = 8,  // the server's computer address
        kWindowCodeActivateConsole = 9,      // 0
    };
    static constexpr DWORD kWindowCodeLast = 9;
    // Window code c is posted as window message kWindowMessageBase + c.
    static constexpr DWORD kWindowMessageBase = 1224;

    CKernelCallback();
    virtual ~CKernelCallback();

    CKernelCallback(const CKernelCallback&) = delete;
    CKernelCallback& operator=(const CKernelCallback&) = delete;

    // Shows the error report of a failed module to the user. The exception stays with the caller.
    virtual void ShowError(const CQRVException& exception) = 0;
    // Creates a dockable window for a module with the title and five values the module passes
    // on, and returns it (a program without such windows returns null). Called on the module's
    // thread.
    virtual void* CreateDockableWindow(const std::string& title, DWORD value1, DWORD value2, DWORD value3,
                                       DWORD value4, DWORD value5) = 0;

    // The window that receives the posts; nothing is posted while it is null.
    void SetWindow(void* window) { m_window.store(window); }
    void* GetWindow() const { return m_window.load(); }
    // Handed to every post as its first parameter.
    void SetMessageParameter(std::uintptr_t parameter) { m_messageParameter.store(parameter); }

    // The longest the user-interface thread works through the queue in one turn of its event loop:
    // half a frame, so that a click behind a burst of messages is answered within the frame.
    static constexpr std::chrono::milliseconds kTurnBudget{8};

    // A user-interface module has a message waiting: queues its container once for it and posts
    // window code 1 unless a post is on its way already.
    void PushModule(CModuleContainer* container);
    // The front container, or null when none waits.
    CModuleContainer* PopModule();
    // Lets the waiting containers process one message each, oldest first, until none waits or
    // the turn budget is spent; then posts window code 1 again for what still waits. The
    // user-interface thread calls it for window code 1.
    void ProcessConsoleMessage();
    void SetTurnBudget(std::chrono::nanoseconds budget) { m_turnBudget.store(budget.count()); }
    std::chrono::nanoseconds GetTurnBudget() const { return std::chrono::nanoseconds(m_turnBudget.load()); }
    // How many messages wait for the user-interface thread.
    std::size_t GetWaitingCount();
    // Posts window message kWindowMessageBase + code with the message parameter and `value`, and
    // returns what the post returns; 0 and nothing posted when no window is set or code > 9.
    int PostMessage(DWORD code, DWORD value);

    // Forgets every queue entry of `container`; called by the container's destructor so that no
    // late window message reaches a destroyed container.
    void RemoveModule(CModuleContainer* container);

protected:
    // Queues the window message for the program's event loop and returns at once; not 0 when
    // queued. Called on any thread, without a lock held.
    virtual int PostWindowMessage(void* window, DWORD windowMessage, std::uintptr_t parameter,
                                  DWORD value) = 0;
    // The post of window code 1 for the messages a turn left when its budget ran out; the same as
    // PostWindowMessage unless the program queues it behind the other posts waiting.
    virtual int PostLeftoverMessage(void* window, DWORD windowMessage, std::uintptr_t parameter,
                                    DWORD value) {
        return PostWindowMessage(window, windowMessage, parameter, value);
    }

private:
    // Posts window code 1 when messages wait and no post is on its way; `leftover` when a turn
    // ran out of its budget with messages left (PostLeftoverMessage).
    void PostForWaiting(bool leftover);

    std::atomic<void*> m_window{nullptr};
    std::atomic<std::uintptr_t> m_messageParameter{0};

    std::atomic<long long> m_turnBudget{std::chrono::nanoseconds(kTurnBudget).count()};

    platform::Mutex m_queueMutex;
    // One entry per waiting message, oldest first.
    std::deque<CModuleContainer*> m_moduleQueue GUARDED_BY(m_queueMutex);
    // Window code 1 has been posted and the user-interface thread has not taken up the queue
    // since.
    bool m_posted GUARDED_BY(m_queueMutex) = false;
};
