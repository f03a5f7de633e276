// CRMServices: what the result manager's mirror objects (tracks, events, runs and merges of the
// result manager's data root) need of the module that owns them. CResultManager implements it;
// tests hand the objects a recording fake instead, so each object is tested without a kernel.
//
// Ownership: the services outlive every object that holds them.
// Threads: the result manager's module thread only; no locks.
#pragma once

#include <chrono>

#include "kernel/Message.h"
#include "platform/Types.h"

class CBaseModule;

// The `onlyFull` values of CRMServices::BroadcastMessage.
inline constexpr int kToAllClients = 0;
inline constexpr int kToFullClients = 1;

// The period of the module's timer, which drives the mirror objects' periodic work.
inline constexpr std::chrono::milliseconds kResultTimerInterval{200};

class CRMServices {
public:
    // A copy of `message` (its code and body) to every full client and, when `onlyFull` is 0,
    // to every light client as well. The caller keeps `message`.
    virtual void BroadcastMessage(const CMessage& message, int onlyFull) = 0;
    // The module the mirror objects send through (their data-model part sends its edits and
    // passing requests to the data manager with it).
    virtual CBaseModule* GetModule() = 0;
    // The clock that times what must come after a while also when the timer's ticks wait in the
    // module's queue behind a flood of messages (a table's scheduled replay). Tests set their own.
    using Clock = std::chrono::steady_clock;
    virtual Clock::time_point Now() const { return Clock::now(); }

    // Builds a message of that code without an address of its own, lets `write` fill its body
    // and broadcasts it as above.
    template <class Write>
    void Broadcast(WORD code, int onlyFull, Write&& write) {
        CMessage message(code, 0, 0, 0);
        write(static_cast<CKXBuffer&>(message));
        BroadcastMessage(message, onlyFull);
    }

protected:
    ~CRMServices() = default;
};
