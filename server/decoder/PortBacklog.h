// CPortBacklog: what one decoder port has handed to the decoder manager and the manager has not
// digested yet, in bytes, and the brake on reading that it gives.
//
// A decoder that sends faster than the decoder manager digests would otherwise fill the
// manager's queue without bound: the port thread decodes and posts while it reads, and the
// decoder, whose bytes are always taken, feels no backpressure. So every record the port's
// protocol posts goes through this object, which charges its size (the message and its block)
// and attaches a ticket that gives the bytes back when the manager is done with the message
// (the message is destroyed after it was handled, or dropped). The port reads only while fewer
// than the limit wait; once it stops, it reads again when the manager has brought them down to
// half the limit. Nothing that was read is dropped: the bytes not read wait in the connection
// (the decoder is slowed down by its TCP window or its serial line), and the records already
// decoded are all posted. Other ports and the manager's other work (consoles) are served
// meanwhile, since the queue holds at most the limits of the ports.
//
// Posting copies the record into a message whose block is exactly its size, so that what waits
// costs what the record needs.
//
// Ownership: the port holds the backlog through a shared pointer and so does every posted
// message, so a message that outlives its port gives its bytes back harmlessly. The port
// detaches its wake before it goes. Threads: PostDecoderMessage, MayRead and Attach run on the
// port's thread (Attach and Detach also on the thread that makes or destroys the port); the
// tickets give bytes back on the decoder manager's thread (or wherever a message is destroyed);
// GetWaiting from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "platform/Mutex.h"
#include "platform/ThreadAnnotations.h"
#include "server/decoder/BaseProtocol.h"

class CDecoderPortServices;

namespace platform {
class SocketPoller;
}

class CPortBacklog : public CProtocolServices, public std::enable_shared_from_this<CPortBacklog> {
public:
    // `module` receives the records and must outlive every PostDecoderMessage; `limit` is the
    // most bytes that may wait before the port stops reading (at least 1).
    CPortBacklog(CDecoderPortServices* module, std::size_t limit);
    ~CPortBacklog() = default;

    CPortBacklog(const CPortBacklog&) = delete;
    CPortBacklog& operator=(const CPortBacklog&) = delete;

    // Charges the record and hands a copy that gives the bytes back to the decoder manager.
    void PostDecoderMessage(std::unique_ptr<CMessage> message) override;
    QRVTIME GetCurrentTime() override;

    // Whether the port may read more now. When it may not, the first give-back that brings the
    // bytes down to half the limit wakes the attached poller.
    bool MayRead();
    // Gives `bytes` back (a ticket's destructor).
    void Release(std::size_t bytes);

    // The poller woken when reading may go on; null detaches it.
    void Attach(platform::SocketPoller* poller);

    std::size_t GetWaiting() const { return m_waiting.load(); }
    std::size_t GetLimit() const { return m_limit; }

private:
    std::size_t ResumeLevel() const { return m_limit / 2; }

    CDecoderPortServices* const m_module;
    const std::size_t m_limit;
    std::atomic<std::size_t> m_waiting{0};
    // The port stopped reading and waits to be woken.
    std::atomic<bool> m_paused{false};

    platform::Mutex m_wakeMutex;
    platform::SocketPoller* m_poller GUARDED_BY(m_wakeMutex) = nullptr;
};
