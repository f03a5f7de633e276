// CQRVMessageThread: a thread with a first-in first-out queue of owned kernel messages. The
// base of the kernel thread, every module container and the timer thread.
//
// Ownership: a message handed to PushMessage belongs to the queue from then on; a message pushed
// while the thread does not run is deleted at once. PopMessage hands the front message to the
// caller; ProcessMessage owns the message it is given.
//
// Threads: PushMessage and AddMessageToQueue run on any thread. Start and Stop run on the thread
// that owns the object, never on the thread they start or stop. PopMessage, ThreadMainLoop and
// ProcessMessage run on the object's own thread (a module container on the user-interface thread
// pops there instead).
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <semaphore>
#include <thread>

#include "kernel/Message.h"
#include "platform/Mutex.h"
#include "platform/Types.h"

class CQRVMessageThread {
public:
    // Callers must not queue more than this many messages at once.
    static constexpr int kMaxQueuedMessages = 100000;

    CQRVMessageThread();
    // Stops the thread (when a derived class has not already) and deletes what is still queued.
    virtual ~CQRVMessageThread();

    CQRVMessageThread(const CQRVMessageThread&) = delete;
    CQRVMessageThread& operator=(const CQRVMessageThread&) = delete;

    // Each derived class starts its own thread (StartThread).
    virtual void Start() = 0;
    // Clears the running flag, queues a stop marker and waits for the thread to end. Nothing when
    // the thread does not run.
    virtual void Stop();
    // Queues the message while the thread runs (returns 1); otherwise deletes it (returns 0). A
    // null message is ignored.
    virtual BOOL PushMessage(std::unique_ptr<CMessage> message);
    // One turn of the thread: waits for a message and hands it to ProcessMessage.
    virtual void ThreadMainLoop();
    // Handles one message taken from the queue; the base drops it.
    virtual void ProcessMessage(std::unique_ptr<CMessage> message);

    // Appends under the queue mutex, then counts the message on the semaphore.
    void AddMessageToQueue(std::unique_ptr<CMessage> message);
    // The front message, rewound to the start of its body; null when the queue is empty.
    std::unique_ptr<CMessage> PopMessage();
    // Deletes every queued message. Counts left on the semaphore find an empty queue.
    void ClearMessageQueue();
    // True while a message waits in the queue.
    bool HasQueuedMessages() const;
    // The thread body: ThreadMainLoop while the running flag is set. An exception that reaches it
    // is written to standard error with its trace and ends the thread.
    void Run();

    bool IsRunning() const { return m_running.load() != 0; }

protected:
    // Sets the running flag and starts the thread on Run(). For the derived Start().
    void StartThread();
    // Waits until a message is counted on the semaphore.
    void WaitForMessage() { m_messageCount.acquire(); }
    // Stop() for derived classes that do more between the marker and the wait: clears the
    // running flag and queues the stop marker. Returns false when the thread was not running.
    bool BeginStop(std::unique_ptr<CMessage> stopMarker);
    // Waits for the thread to end.
    void JoinThread();

private:
    // 1 from Start until Stop (or until an exception ended the thread).
    std::atomic<BOOL> m_running{0};
    // One count per queued message. Its real limit is far above kMaxQueuedMessages, so a caller
    // that overruns the limit delays its messages instead of corrupting the count.
    std::counting_semaphore<> m_messageCount{0};

    mutable platform::Mutex m_queueMutex;
    std::deque<std::unique_ptr<CMessage>> m_queue GUARDED_BY(m_queueMutex);

    // Started by StartThread, joined by Stop or the destructor; touched by the owning thread only.
    std::thread m_thread;
};
