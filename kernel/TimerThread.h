// CTimerThread: the timer service of every program. A module (or the kernel) asks for a period
// with a SetTimerInterval message; from then on the service sends it a TimerEvent message each
// time its CTimeClient fires. One timer per requester address; an interval of 0 or less removes
// it, an interval below 100 ms becomes 100 ms.
//
// The thread sleeps 100 ms between passes; each pass takes at most one waiting SetTimerInterval
// (without waiting for one) and then ticks every timer in the order they were made. The events
// are pushed into the kernel's queue with the kernel of this process and computer as source.
//
// The clock that measures the 100 ms is a CTimerClock, the computer's steady clock unless the
// owner gives another one (tests give a clock they advance by hand).
//
// Ownership: the service owns its clients and its clock; the kernel (the queue the events go to)
// outlives the service. Threads: PushMessage from any thread; Start, Stop and destruction on the
// owner's thread; the client list and everything else on the timer's own thread only.
#pragma once

#include <condition_variable>
#include <memory>
#include <vector>

#include "kernel/KernelServices.h"
#include "kernel/MessageThread.h"
#include "kernel/TimeClient.h"
#include "platform/Mutex.h"
#include "platform/Types.h"

// The time base of the timer thread.
class CTimerClock {
public:
    virtual ~CTimerClock();
    // Returns once `milliseconds` have passed on this clock (true), or as soon as Interrupt has
    // been called (false).
    virtual bool Sleep(DWORD milliseconds) = 0;
    // Any thread: ends the sleep in progress, and every later one returns false at once until
    // Resume.
    virtual void Interrupt() = 0;
    // Owner's thread, while nothing sleeps: sleeps last their time again.
    virtual void Resume() = 0;
};

// The computer's steady clock.
class CSteadyTimerClock : public CTimerClock {
public:
    bool Sleep(DWORD milliseconds) override;
    void Interrupt() override;
    void Resume() override;

private:
    platform::Mutex m_mutex;
    std::condition_variable m_interrupted;
    bool m_interrupt GUARDED_BY(m_mutex) = false;
};

class CTimerThread : public CQRVMessageThread, public CKernelTimerService {
public:
    // `kernel` gets the events; `ownProcessId` and `ownAddress` are this program's process id and
    // computer address, the source of every event. A null clock means the steady clock.
    CTimerThread(CQRVMessageThread& kernel, DWORD ownProcessId, DWORD ownAddress,
                 std::unique_ptr<CTimerClock> clock = nullptr);
    // Stops the thread, then deletes the clients.
    ~CTimerThread() override;

    // Traces the start and starts the thread. Nothing when it runs already.
    void Start() override;
    // Ends the thread and waits for it (at most one pass); nothing when it does not run.
    void Stop() override;
    // Queues a SetTimerInterval message (the kernel hands over every one as it arrived); deleted
    // when the service does not run.
    BOOL PushMessage(std::unique_ptr<CMessage> message) override;
    // One pass: sleep, at most one message, tick every timer.
    void ThreadMainLoop() override;
    // Applies one SetTimerInterval (body: signed 32-bit milliseconds) to the timer of its source
    // address. Other codes are dropped; a body too short throws and the message is dropped.
    void ProcessMessage(std::unique_ptr<CMessage> message) override;

    // The timer of that address; made and appended to the list when there is none.
    CTimeClient* GetClient(WORD moduleType, DWORD processId, DWORD computerAddress);

private:
    CQRVMessageThread& m_kernel;
    DWORD m_ownProcessId;
    DWORD m_ownAddress;
    std::unique_ptr<CTimerClock> m_clock;
    // In the order they were made. Timer thread only.
    std::vector<std::unique_ptr<CTimeClient>> m_clients;
};
