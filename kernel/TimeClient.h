// CTimeClient: the one periodic timer of one requester (a module, or the kernel itself) in the
// timer service. The timer thread calls CheckTimer on every 100 ms tick; a timer fires at the first
// tick at which the time since its last event exceeds its period, so a period P fires every
// (P / 100 + 1) ticks: 250 ms every 300 ms, 60000 ms every 60.1 s.
//
// Ownership: owned by the timer thread (CTimerThread). The TimerEvent messages CheckTimer returns
// belong to the caller. Threads: the timer thread only.
#pragma once

#include <memory>

#include "kernel/Message.h"
#include "platform/Types.h"

class CTimeClient {
public:
    // Milliseconds between two calls of CheckTimer.
    static constexpr DWORD kTickMilliseconds = 100;

    // A timer of the requester with that address; elapsed and period 0.
    CTimeClient(WORD moduleType, DWORD processId, DWORD computerAddress);

    // One tick: adds 100 ms to the elapsed time. When the elapsed time now exceeds the period,
    // restarts it at 0 and returns a TimerEvent addressed to the requester (source fields and
    // flags still 0); otherwise nullptr.
    std::unique_ptr<CMessage> CheckTimer();

    // True when module type, process id and computer address are all equal.
    bool Matches(WORD moduleType, DWORD processId, DWORD computerAddress) const;

    DWORD GetPeriod() const { return m_period; }
    // The elapsed time is kept: a new period counts from the last event, not from now.
    void SetPeriod(DWORD milliseconds) { m_period = milliseconds; }
    DWORD GetElapsed() const { return m_elapsed; }

private:
    WORD m_moduleType;
    DWORD m_processId;
    DWORD m_computerAddress;
    DWORD m_elapsed = 0;
    DWORD m_period = 0;
};
