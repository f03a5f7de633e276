/*
 * Carries messages between this program's kernel and one other program over a TCP connection, with
 * one thread reading and one writing. Outgoing messages pass from PushMessage through a
 * byte-counted queue to the send thread, which packs them into m_output and flushes when the queue
 * runs empty. Incoming bytes collect in m_input, are cut into frames, filtered by Admit and handed
 * to the kernel in batches. The threads and the owner share atomic flags: clearing m_running ends
 * the reading, while m_closing also stops new messages from being queued. The owner must start the
 * pair, confirm it after ConnectionOpened and close it, and closing waits for both threads before
 * the socket goes.
 */
#include "kernel/SocketPair.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "common/IniFile.h"
#include "common/Package.h"
#include "kernel/ErrorReporter.h"
#include "kernel/KernelMessageId.h"
#include "kernel/KernelThread.h"
#include "kernel/QRVException.h"
#include "platform/Coding.h"
#include "platform/Mutex.h"

namespace {

// This also bounds the count FillInput may be asked for: it can never buffer more than the whole
// of m_input, so larger bodies must take the chunked path in ReadMessage.
constexpr size_t kInputSize = 256 * 1024;
// It must stay at least as large as kPieceSize and kHeaderSize, because WriteMessage flushes once
// and then copies without checking again for room.
constexpr size_t kOutputSize = 256 * 1024;
// At most this many received messages wait to be handed to the kernel together.
constexpr size_t kDeliveryBatch = 64;
// While a handshake may still reset the socket's wake, closing repeats the wake this often.
constexpr std::chrono::milliseconds kWakeRepeat{100};

platform::Mutex g_settingsMutex;
CConnectionSettings g_settings GUARDED_BY(g_settingsMutex);
// Ids count up from 1 across all pairs, so 0 is not handed out until the counter wraps.
std::atomic<DWORD> g_nextConnectionId{1};
std::atomic<int> g_openCount{0};

// Asks the package afresh on each call; without a program package the id is 0.
DWORD OwnProcessId() {
    CPackage* package = CPackage::GetProgramPackage();
    return package ? package->GetProcessId() : 0;
}

DWORD LocalAddress() {
    CPackage* package = CPackage::GetProgramPackage();
    return package ? package->GetLocalAddress() : 0;
}

// Converts a remaining time into an int wait. A deadline already passed gives 0 instead of a
// negative number, fractions are cut (2.9 ms becomes 2), and very long durations stop at the
// largest int.
int ToMilliseconds(std::chrono::steady_clock::duration duration) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    return ms <= 0 ? 0 : static_cast<int>(std::min<long long>(ms, 0x7FFFFFFF));
}

// The messages that kernels exchange; a peer may send no other message to a kernel.
bool IsPeerKernelMessage(WORD code) {
    // The list names what is allowed, so a new kernel message code is refused from peers until it
    // is added here. PasswordResult is absent because it goes to a module, which IsPasswordAnswer
    // covers.
    switch (code) {
        case KernelMessage::AllModules:
        case KernelMessage::SwitchConsole:
        case KernelMessage::ActivateConsole:
        case KernelMessage::ModuleConfiguration:
        case KernelMessage::ModifyRemoteModule:
        case KernelMessage::ModifyLanguage:
        case KernelMessage::ModifyPassword:
        case KernelMessage::PasswordChallenge:
        case KernelMessage::PasswordCheck:
            return true;
        default:
            return false;
    }
}

bool IsPasswordMessage(WORD code) {
    return code == KernelMessage::PasswordChallenge || code == KernelMessage::PasswordCheck;
}

// What a server's kernel answers to a module's password check.
bool IsPasswordAnswer(WORD code) {
    // PasswordChallenge is in both password lists because it travels both ways: to a kernel as a
    // request and to a module as an answer.
    return code == KernelMessage::PasswordChallenge || code == KernelMessage::PasswordResult;
}

// 127.0.0.0/8 (network byte order: the first byte in memory is 127).
bool IsLoopbackAddress(DWORD address) {
    return (address & 0xFF) == 127;
}

// What a message takes of the send queue's byte limit.
size_t QueuedSize(const CMessage& message) {
    // The header is counted so that a flood of empty messages also fills the limit: 1000 of them
    // count as 29000 bytes.
    return CSocketPair::kHeaderSize + message.GetDataLength();
}

void ReportThreadFailure(CQRVExceptionPtr exception) {
    ReportException("Connection thread ended by an exception", std::move(exception));
}

}  // namespace

CConnectionSettings CConnectionSettings::Read(CIniFile& file, const std::string& section,
                                              const CConnectionSettings& base) {
    // Only the three limits listed here come from the file; the times, maxBodyLength and
    // maxQueuedMessages are taken over from the base.
    QRV_TRY {
        CConnectionSettings settings = base;
        for (auto [key, value] :
             {std::pair{kMaxQueuedBytesKey, &settings.maxQueuedBytes},
              std::pair{kMaxConnectionsPerComputerKey, &settings.maxConnectionsPerComputer},
              std::pair{kMaxConnectionsKey, &settings.maxConnections}}) {
            // The base's value serves as the default of the read. With a base of 128 for
            // MaxConnections, a missing key or a 0 leaves 128, and 40 gives 40.
            DWORD read = *value;
            file.Read(section, key, read, *value);
            // "-1" and other negative texts read as huge values: no limit is what they ask for.
            if (read != 0)
                *value = read;
        }
        return settings;
    }
    QRV_CATCH("CConnectionSettings::Read()")
}

// Pairs that exist already keep the copy they took in their constructor.
void CSocketPair::SetSettings(const CConnectionSettings& settings) {
    platform::MutexLock lock(g_settingsMutex);
    g_settings = settings;
}

CConnectionSettings CSocketPair::GetSettings() {
    platform::MutexLock lock(g_settingsMutex);
    return g_settings;
}

int CSocketPair::GetOpenCount() {
    return g_openCount.load();
}

// The settings are copied into a const member, so both threads can read them later without
// g_settingsMutex. No socket is opened and no thread started here.
CSocketPair::CSocketPair(DWORD peerComputerAddress, DWORD peerProcessId, CKernelThread* kernel)
    : m_settings(GetSettings()),
      m_connectionId(g_nextConnectionId.fetch_add(1)),
      m_kernel(kernel),
      m_peerComputerAddress(peerComputerAddress),
      m_peerProcessId(peerProcessId),
      m_refusals(CLogThrottle::WriteErrorOutput) {}

// Closing comes first because both threads use the members that are about to be destroyed. It has
// no effect if the owner closed the pair before.
CSocketPair::~CSocketPair() {
    QRVRunOutermost(
        "CSocketPair::~CSocketPair()", [this] { CloseConnection(); },
        ReportTo("Connection not closed cleanly"));
    // No lock is needed: nobody else may use the pair while it is being destroyed.
    m_sendQueue.clear();
}

// A return of 1 says only that the threads run. Whether the peer was reached arrives later as
// ConnectionOpened or ConnectionClose.
int CSocketPair::OpenConnection() {
    QRV_TRY {
        if (m_started)
            return 0;
        m_opener = true;
        StartThreads();
        return 1;
    }
    QRV_CATCH("CSocketPair::OpenConnection()")
}

int CSocketPair::AcceptConnection(platform::SocketHandle socket) {
    QRV_TRY {
        if (m_started)
            return 0;  // the socket closes as it goes out of scope
        if (m_connection.Adopt(std::move(socket)))
            return 0;
        // Our own keep-alive watches the connection; a close does not linger.
        m_connection.SetNoDelay(true);
        m_connection.SetKeepAlive(false);
        m_connection.SetLinger(false, 0);
        StartThreads();
        return 1;
    }
    QRV_CATCH("CSocketPair::AcceptConnection()")
}

// The flags and buffers must be ready before the threads are created, since SendThread and
// ReceiveThread use them at once without checking. The open count rises here and falls in
// CloseConnection after the joins.
void CSocketPair::StartThreads() {
    m_started = true;
    m_running.store(1);
    m_input.resize(kInputSize);
    m_output.resize(kOutputSize);
    g_openCount.fetch_add(1);
    m_sendThread = std::thread([this] { SendThread(); });
    m_receiveThread = std::thread([this] { ReceiveThread(); });
}

void CSocketPair::ConfirmConnection() {
    // Set before the signal, so that a CloseConnection that follows treats the connection as
    // healthy and sends the queue out. An unconfirmed pair is closed without that wait.
    m_confirmed.store(true);
    // The semaphore counts rather than being binary because CloseConnection releases it as well,
    // and both releases can happen before the receive thread takes one.
    m_confirmSignal.release();
}

// ---- Queue ------------------------------------------------------------------------------------

void CSocketPair::PushMessage(std::unique_ptr<CMessage> message) {
    // Decides under the queue lock whether the message is queued, then logs and wakes outside it.
    // After the locked block a non-null message means it was not moved into the queue, so it is
    // deleted on return. The check of m_closing must stay under the lock: it guarantees that
    // nothing lands behind the stop marker of CloseConnection.
    QRV_TRY {
        if (!message)
            return;
        message->SetQueueCommand(CMessage::kQueueProcess);
        const size_t size = QueuedSize(*message);
        bool overflow = false;
        size_t waiting = 0;
        size_t waitingBytes = 0;
        {
            platform::MutexLock lock(m_queueMutex);
            if (!m_started || m_closing.load())
                return;  // nobody will send it: deleted here
            waiting = m_sendQueue.size();
            waitingBytes = m_queuedBytes;
            bool full = waiting >= m_settings.maxQueuedMessages || waitingBytes >= m_settings.maxQueuedBytes;
            if (full || m_overflowed) {
                // Only the first refused message logs and ends the connection. The flag is never
                // cleared, so later messages are dropped silently even if the send thread has made
                // room by then.
                overflow = !m_overflowed;
                m_overflowed = true;
            } else {
                // The limit is compared with what waits before this message. With the default of
                // 67108864 bytes, a message is still taken at 67108863 waiting bytes, whatever its
                // own size, and refused at 67108864.
                m_queuedBytes += size;
                m_sendQueue.push_back(std::move(message));
            }
        }
        if (message) {
            // The peer takes nothing any more: the connection ends, its loss reported as usual.
            if (overflow) {
                ReportProblem(
                    fmt::format("Connection to {} (process {:X}) closed: {} messages of {} bytes wait to be "
                                "sent (at most {} messages, {} bytes).",
                                platform::FormatIpv4(m_peerComputerAddress),
                                static_cast<unsigned>(m_peerProcessId.load()), waiting, waitingBytes,
                                static_cast<unsigned>(m_settings.maxQueuedMessages),
                                static_cast<unsigned>(m_settings.maxQueuedBytes)));
                // Ends the connection without waiting for it, since the caller may be any thread,
                // even the pair's own. The receive thread sees the cleared flag, leaves its loop
                // and reports ConnectionClose.
                m_running.store(0);
                m_connection.Wake();
            }
            return;
        }
        m_queueCount.release();
    }
    QRV_CATCH("CSocketPair::PushMessage()")
}

// Queues without looking at the limits or at m_closing. The stop marker needs this, because
// PushMessage would drop it once closing has begun or the queue has overflowed. The message must
// not be null.
void CSocketPair::AddMessageToQueue(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        {
            platform::MutexLock lock(m_queueMutex);
            m_queuedBytes += QueuedSize(*message);
            m_sendQueue.push_back(std::move(message));
        }
        m_queueCount.release();
    }
    QRV_CATCH("CSocketPair::AddMessageToQueue()")
}

// Takes the oldest message, or gives null when none waits. The size subtracted must equal the one
// added on queueing, so a message must not change its length while it is queued.
std::unique_ptr<CMessage> CSocketPair::PopMessage() {
    QRV_TRY {
        platform::MutexLock lock(m_queueMutex);
        if (m_sendQueue.empty())
            return nullptr;
        std::unique_ptr<CMessage> message = std::move(m_sendQueue.front());
        m_sendQueue.pop_front();
        m_queuedBytes -= QueuedSize(*message);
        return message;
    }
    QRV_CATCH("CSocketPair::PopMessage()")
}

// ---- Closing ----------------------------------------------------------------------------------

void CSocketPair::CloseConnection() {
    // Runs once; later calls return at the exchange of m_closing. That flag is set before the stop
    // marker is queued, so the marker is the last entry and the send thread reaches it after
    // everything pushed earlier. Both threads must have ended before the socket is closed, or one
    // of them could still be using it.
    QRV_TRY {
        if (m_closing.exchange(1))
            return;
        bool healthy = m_running.exchange(0) != 0 && m_confirmed.load();
        if (!m_started) {
            // Without threads there is nothing to signal or join, and g_openCount was never
            // raised.
            m_connection.Close();
            return;
        }
        m_confirmSignal.release();  // a receive thread waiting for the kernel's word ends
        auto marker = std::make_unique<CMessage>(0, 0, 0, 0);
        marker->SetQueueCommand(CMessage::kQueueStop);
        AddMessageToQueue(std::move(marker));

        // A lost connection sends nothing more; a healthy one gets its queue out first, unless
        // the peer takes nothing.
        if (!healthy)
            m_connection.Wake();
        if (!m_sendEnded.try_acquire_for(m_settings.drainTimeout)) {
            // The queue did not get out within drainTimeout, so the blocked send is interrupted.
            // Once a send has failed, WriteMessage skips the remaining messages and the thread
            // soon reaches the marker, which is why the next wait needs no limit.
            m_connection.Wake();
            m_sendEnded.acquire();
        }
        m_connection.Wake();
        // A handshake that is just connecting clears the wake: repeat it until the thread ends.
        while (!m_receiveEnded.try_acquire_for(kWakeRepeat))
            m_connection.Wake();
        m_sendThread.join();
        m_receiveThread.join();
        m_connection.Shutdown();
        m_connection.Close();
        g_openCount.fetch_sub(1);
    }
    QRV_CATCH("CSocketPair::CloseConnection()")
}

// ---- Receive thread ---------------------------------------------------------------------------

void CSocketPair::ReceiveThread() {
    QRVRunOutermost(
        "CSocketPair::ReceiveThread()",
        [this] {
            // Both handshakes run here, so a slow or silent peer holds up this thread alone and
            // not the kernel.
            bool opened = m_opener ? ConnectAndHandshake() : AcceptHandshake();
            if (!opened || m_closing.load()) {
                m_running.store(0);
                return;
            }
            Report(KernelMessage::ConnectionOpened);
            // Waits without a time limit until the owner confirms or closes. Frames that the peer
            // sends meanwhile stay unread.
            m_confirmSignal.acquire();
            if (m_closing.load())
                return;
            // The frames that one read brought are handed on together, so the kernel thread is
            // woken once for them rather than once per frame.
            std::vector<std::unique_ptr<CMessage>> batch;
            // Moves the batch to the kernel in the order of arrival and empties it for reuse.
            auto deliver = [&] {
                for (std::unique_ptr<CMessage>& message : batch)
                    m_kernel->PushMessage(std::move(message));
                batch.clear();
            };
            while (m_running.load()) {
                std::unique_ptr<CMessage> message = ReadMessage();
                bool keepAlive = message && message->GetSourceType() == kKernelModuleType &&
                                 message->GetCode() == KernelMessage::KeepAlive;
                if (message && !keepAlive && Admit(*message))  // a keep-alive is deleted here
                    batch.push_back(std::move(message));
                // A message is never held back while the thread waits for more bytes: without
                // another whole frame in the buffer the batch goes out at once. If one read brings
                // 200 small frames and all are admitted, the kernel gets them as 64, 64, 64 and 8.
                if (batch.size() >= kDeliveryBatch || !HasBufferedFrame())
                    deliver();
            }
            // Another thread can clear m_running while whole frames are still buffered, which ends
            // the loop with admitted messages in the batch. They are delivered before the close is
            // reported.
            deliver();
        },
        ReportThreadFailure);
    // These lines stand outside the guarded function so that they also run after an exception;
    // otherwise CloseConnection would wait for m_receiveEnded forever.
    m_running.store(0);
    m_receiveEnded.release();
    // Reports only a loss the owner did not ask for, including a failed handshake.
    if (!m_closing.load())
        Report(KernelMessage::ConnectionClose);
}

bool CSocketPair::ConnectAndHandshake() {
    CPackage* package = CPackage::GetProgramPackage();
    if (package == nullptr)
        return false;
    // One deadline covers connecting, sending and receiving. If connecting takes 3 of the 5
    // seconds, 2 remain for the exchange of ids.
    auto deadline = std::chrono::steady_clock::now() + m_settings.handshakeTimeout;
    DWORD target =
        m_peerComputerAddress == package->GetLocalAddress() ? platform::kIpv4Loopback : m_peerComputerAddress;
    // A program whose own address is a loopback one other than 127.0.0.1 speaks from it, so that
    // its peer sees the address the program gives for itself.
    const DWORD ownAddress = package->GetLocalAddress();
    const DWORD source = IsLoopbackAddress(ownAddress) && ownAddress != platform::kIpv4Loopback
                             ? ownAddress
                             : platform::kIpv4Any;
    if (m_connection.Connect(target, static_cast<WORD>(package->GetPort()),
                             ToMilliseconds(m_settings.handshakeTimeout), source))
        return false;
    m_connection.SetNoDelay(true);
    m_connection.SetKeepAlive(false);
    m_connection.SetLinger(false, 0);
    BYTE own[4];
    platform::StoreDword(own, OwnProcessId());
    // The opener sends first and the acceptor reads first. If both began by reading, each would
    // wait for the other until its deadline.
    if (m_connection.SendAll(own, sizeof own, ToMilliseconds(deadline - std::chrono::steady_clock::now())))
        return false;
    BYTE peer[4];
    if (!FillInput(4, &deadline))
        return false;
    // The result needs no check, as FillInput has already buffered these 4 bytes. Anything it
    // received beyond them stays in m_input as the start of the first frame.
    ReadBytes(peer, 4);
    m_peerProcessId.store(platform::LoadDword(peer));
    return true;
}

// Mirrors ConnectAndHandshake. The peer's id is stored before ConnectionOpened is reported, so the
// kernel finds it in place.
bool CSocketPair::AcceptHandshake() {
    auto deadline = std::chrono::steady_clock::now() + m_settings.handshakeTimeout;
    BYTE peer[4];
    if (!FillInput(4, &deadline))
        return false;
    ReadBytes(peer, 4);
    m_peerProcessId.store(platform::LoadDword(peer));
    BYTE own[4];
    platform::StoreDword(own, OwnProcessId());
    return !m_connection.SendAll(own, sizeof own,
                                 ToMilliseconds(deadline - std::chrono::steady_clock::now()));
}

// Keeps m_inputStart <= m_inputEnd <= m_input.size(); the bytes between the two indexes are
// received but not yet consumed. It consumes nothing itself, and count must not exceed the buffer
// size.
bool CSocketPair::FillInput(size_t count, const std::chrono::steady_clock::time_point* deadline) {
    while (m_inputEnd - m_inputStart < count) {
        if (!m_running.load())
            return false;
        // Moves the unread bytes to the front only when the rest of the buffer cannot hold count.
        // With start 262130, end 262140 and 29 bytes wanted, 14 fit, so the 10 unread bytes move
        // to offset 0. This also guarantees that the receive below has room for at least one byte.
        if (m_input.size() - m_inputStart < count) {
            std::memmove(m_input.data(), m_input.data() + m_inputStart, m_inputEnd - m_inputStart);
            m_inputEnd -= m_inputStart;
            m_inputStart = 0;
        }
        int waitMs = ToMilliseconds(m_settings.idleSlice);
        // The last wait is shortened so that it does not run a whole slice past the deadline.
        if (deadline != nullptr)
            waitMs = std::min(waitMs, ToMilliseconds(*deadline - std::chrono::steady_clock::now()));
        size_t received = 0;
        std::error_code ec = m_connection.ReceiveSome(m_input.data() + m_inputEnd,
                                                      m_input.size() - m_inputEnd, received, waitMs);
        if (!ec) {
            m_inputEnd += received;
            m_idleCount.store(0);
            continue;
        }
        if (ec != std::errc::timed_out) {
            m_running.store(0);  // closed by the peer, woken by the owner, or failed
            return false;
        }
        if (deadline != nullptr) {
            if (std::chrono::steady_clock::now() >= *deadline)
                return false;
        } else {
            // May clear m_running when the peer has been silent too long; the loop then ends at
            // its next check.
            CheckConnection();
        }
    }
    return true;
}

// Once the buffered part is used up, the rest is received straight into data without passing
// through m_input. It asks for no more than is missing, so the next frame's bytes stay in the
// socket.
bool CSocketPair::ReadBytes(BYTE* data, size_t count) {
    size_t buffered = std::min(count, m_inputEnd - m_inputStart);
    std::memcpy(data, m_input.data() + m_inputStart, buffered);
    m_inputStart += buffered;
    size_t got = buffered;
    while (got < count) {
        if (!m_running.load())
            return false;
        size_t received = 0;
        std::error_code ec =
            m_connection.ReceiveSome(data + got, count - got, received, ToMilliseconds(m_settings.idleSlice));
        if (!ec) {
            got += received;
            m_idleCount.store(0);
        } else if (ec == std::errc::timed_out) {
            CheckConnection();
        } else {
            m_running.store(0);
            return false;
        }
    }
    return true;
}

bool CSocketPair::HasBufferedFrame() const {
    size_t buffered = m_inputEnd - m_inputStart;
    if (buffered < kHeaderSize)
        return false;
    // Offset 25 holds the body length. With 129 bytes buffered, a body of 100 is whole (129 - 29 =
    // 100) and one of 101 is not.
    auto length = static_cast<int32_t>(platform::LoadDword(m_input.data() + m_inputStart + 25));
    // An impossible length is a whole frame too: reading it ends the connection at once.
    return length < 0 || buffered - kHeaderSize >= static_cast<size_t>(length);
}

std::unique_ptr<CMessage> CSocketPair::ReadMessage() {
    if (!FillInput(kHeaderSize))
        return nullptr;
    // The pointer is valid only until the next FillInput, which may move the buffer's contents.
    // All header fields are therefore copied out before the body is fetched.
    const BYTE* header = m_input.data() + m_inputStart;
    WORD code = platform::LoadWord(header);
    WORD destinationType = platform::LoadWord(header + 2);
    DWORD destinationProcess = platform::LoadDword(header + 4);
    // header + 8: the destination computer, replaced by this computer (below)
    WORD sourceType = platform::LoadWord(header + 12);
    DWORD sourceProcess = platform::LoadDword(header + 14);
    // header + 18: the source computer, replaced by the connection's peer computer
    BYTE synchronous = header[22];
    BYTE emptyReply = header[23];
    BYTE reserved = header[24];
    auto length = static_cast<int32_t>(platform::LoadDword(header + 25));
    // The negative case is tested first, because the cast would turn it into a huge unsigned
    // number. After such a length the start of the next frame is unknown, so the connection cannot
    // go on.
    if (length < 0 || static_cast<DWORD>(length) > m_settings.maxBodyLength) {
        ReportProblem(
            fmt::format("Connection to {} (process {:X}) closed: frame of code {} with body length {}.",
                        platform::FormatIpv4(m_peerComputerAddress),
                        static_cast<unsigned>(m_peerProcessId.load()), static_cast<unsigned>(code), length));
        m_running.store(0);
        return nullptr;
    }
    m_inputStart += kHeaderSize;

    // The peer names this computer by the address it reached it at, which need not be the one this
    // program knows itself by (a server on its network address that a console on the same computer
    // reached at 127.0.0.1, a console that took a loopback address of its own): whatever it wrote,
    // a frame of this connection is for this computer, and nothing is passed on to a third one.
    auto message = std::make_unique<CMessage>(code, destinationType, destinationProcess, LocalAddress());
    // The source process is kept as the frame gave it, for Admit to compare with the handshake's
    // id.
    message->SetSpecial(sourceType, sourceProcess, m_peerComputerAddress, synchronous, emptyReply, reserved);
    auto size = static_cast<DWORD>(length);
    // The body takes one of three ways by size. The first two wait until it is wholly buffered and
    // then copy it; only a body larger than m_input is received piece by piece into the message.
    if (size > 0 && size <= message->GetCapacity()) {
        // Fits the new message's first block: no second allocation.
        if (!FillInput(size))
            return nullptr;
        message->WriteBytes(m_input.data() + m_inputStart, size);
        m_inputStart += size;
    } else if (size > 0 && size <= m_input.size()) {
        if (!FillInput(size))
            return nullptr;
        // The message gets its full size only after the bytes have arrived, so a peer that
        // announces a body and sends nothing causes no allocation for it.
        message->SetSize(size);
        ReadBytes(message->GetData(), size);
    } else if (size > 0) {
        // A large body: the block grows with the bytes that came, never ahead of them by more
        // than what arrived already.
        DWORD got = 0;
        while (got < size) {
            // A body of 1000000 bytes comes in chunks of 262144, 262144 and 475712: each is at
            // most what has arrived so far, or one input buffer if that is more.
            DWORD chunk = std::min(size - got, std::max<DWORD>(got, static_cast<DWORD>(m_input.size())));
            message->SetPosition(got);
            message->SetNewSize(chunk);
            // The data pointer is fetched anew in each round, as enlarging the message can move
            // its block.
            if (!ReadBytes(message->GetData() + got, chunk))
                return nullptr;
            got += chunk;
        }
    }
    message->Reset();
    m_idleCount.store(0);
    return message;
}

// The tests run in order and the first that fits gives the reason. A refused message is dropped
// but the connection stays up. The destination computer needs no test, because ReadMessage has
// already set it to this one.
bool CSocketPair::Admit(const CMessage& message) {
    const WORD code = message.GetCode();
    const WORD sourceType = message.GetSourceType();
    const bool toKernel = message.GetDestinationType() == kKernelModuleType;
    const DWORD peerProcess = m_peerProcessId.load();
    const char* refusal = nullptr;
    if (message.GetSourceProcess() != peerProcess) {
        refusal = "it names another process as its sender";
    } else if (toKernel && !IsPeerKernelMessage(code)) {
        refusal = "only a program itself makes that kernel message";
    } else if (!toKernel && sourceType == kKernelModuleType && !IsPasswordAnswer(code)) {
        refusal = "a module takes kernel messages from its own kernel only";
    } else if (!m_checked.load()) {
        DWORD process = message.GetDestinationProcess();
        // Process 0 counts as this program's kernel too. Before the check, ModuleConfiguration to
        // process 0 passes, while AllModules to the same place is refused.
        bool toOwnKernel = toKernel && (process == 0 || process == OwnProcessId());
        if (!toOwnKernel || !(code == KernelMessage::ModuleConfiguration || IsPasswordMessage(code)))
            refusal = "the peer has not passed the password check";
    }
    if (refusal == nullptr)
        return true;
    m_refusals.Write(refusal,
                     fmt::format("Connection to {} (process {:X}): message {} of module type {} "
                                 "(process {:X}) for module type {} dropped: {}.",
                                 platform::FormatIpv4(m_peerComputerAddress), peerProcess, code, sourceType,
                                 message.GetSourceProcess(), message.GetDestinationType(), refusal));
    return false;
}

// Called by the receive thread once for each slice that ended without bytes. With slices of one
// second the connection counts as lost after 15 seconds of silence, and a keep-alive is queued
// after 5 seconds without a send.
void CSocketPair::CheckConnection() {
    QRV_TRY {
        int idle = m_idleCount.fetch_add(1) + 1;
        if (idle >= kLostSlices) {
            m_running.store(0);
            return;
        }
        if (m_sendIdleCount.fetch_add(1) + 1 >= kKeepAliveSlices) {
            // Reset here and not only by Flush, so that a send thread stuck on a slow peer does
            // not get another keep-alive queued in every following slice.
            m_sendIdleCount.store(0);
            auto keepAlive = std::make_unique<CMessage>(KernelMessage::KeepAlive, kKernelModuleType,
                                                        m_peerProcessId.load(), m_peerComputerAddress);
            keepAlive->SetSpecial(kKernelModuleType, OwnProcessId(), LocalAddress(), 0, 0, 0);
            PushMessage(std::move(keepAlive));
        }
    }
    QRV_CATCH("CSocketPair::CheckConnection()")
}

// Destination process and computer 0 address the program's own kernel. The body's order is part of
// the protocol with the kernel. If the handshake failed before the peer's id came, the id is the
// one given to the constructor.
void CSocketPair::Report(WORD code) {
    auto message = std::make_unique<CMessage>(code, kKernelModuleType, 0, 0);
    *message << m_peerComputerAddress << m_peerProcessId.load() << m_connectionId;
    m_kernel->PushMessage(std::move(message));
}

// ---- Send thread ------------------------------------------------------------------------------

void CSocketPair::SendThread() {
    QRVRunOutermost(
        "CSocketPair::SendThread()",
        [this] {
            for (;;) {
                // Each queued message releases this semaphore once, after it is in the queue, so
                // the thread sleeps while there is nothing to send.
                m_queueCount.acquire();
                std::unique_ptr<CMessage> message = PopMessage();
                if (!message)
                    continue;
                if (message->GetQueueCommand() == CMessage::kQueueStop)
                    break;
                // After a failed send this returns at once, so the queue is still emptied down to
                // the stop marker.
                WriteMessage(*message);
                message.reset();
                bool more = false;
                {
                    platform::MutexLock lock(m_queueMutex);
                    more = !m_sendQueue.empty();
                }
                // Sending waits until nothing more is queued or the buffer is full. Three waiting
                // messages with bodies of 100 bytes leave as one send of 387 bytes.
                if (!more)
                    Flush();
            }
            // Sends what was packed before the stop marker, as the loop leaves without flushing.
            Flush();
        },
        ReportThreadFailure);
    // Released even when the thread ended by an exception, since CloseConnection waits for it
    // without a limit in the end.
    m_sendEnded.release();
}

void CSocketPair::WriteMessage(const CMessage& message) {
    if (m_sendFailed)
        return;
    // The header is never split between two sends of the buffer; the body may be.
    if (m_output.size() - m_outputUsed < kHeaderSize)
        Flush();
    BYTE* header = m_output.data() + m_outputUsed;
    DWORD length = message.GetDataLength();
    platform::StoreWord(header, message.GetCode());
    platform::StoreWord(header + 2, message.GetDestinationType());
    platform::StoreDword(header + 4, message.GetDestinationProcess());
    platform::StoreDword(header + 8, message.GetDestinationComputer());
    platform::StoreWord(header + 12, message.GetSourceType());
    platform::StoreDword(header + 14, message.GetSourceProcess());
    platform::StoreDword(header + 18, message.GetSourceComputer());
    header[22] = static_cast<BYTE>(message.GetSynchronous());
    header[23] = static_cast<BYTE>(message.GetEmptyReply());
    header[24] = message.GetReserved();
    platform::StoreDword(header + 25, length);
    m_outputUsed += kHeaderSize;
    const BYTE* body = message.GetData();
    for (DWORD sent = 0; sent < length && !m_sendFailed;) {
        // A body of 10000 bytes is copied as 4096, 4096 and 1808. An empty body skips the loop and
        // the frame is the header alone.
        DWORD piece = std::min(length - sent, kPieceSize);
        if (m_output.size() - m_outputUsed < piece)
            Flush();
        std::memcpy(m_output.data() + m_outputUsed, body + sent, piece);
        m_outputUsed += piece;
        sent += piece;
    }
    // Set only once the whole frame is copied, so flushes in the middle of a large body do not
    // count as activity. Keep-alives are left out, or a silent peer would never be counted as
    // lost.
    if (!(message.GetSourceType() == kKernelModuleType && message.GetCode() == KernelMessage::KeepAlive))
        m_outputActivity = true;
}

void CSocketPair::Flush() {
    if (m_outputUsed > 0 && !m_sendFailed) {
        // A peer that takes nothing for as long as a silent connection may last is gone.
        int stallMs = ToMilliseconds(m_settings.idleSlice * kLostSlices);
        if (m_connection.SendAll(m_output.data(), m_outputUsed, stallMs)) {
            m_sendFailed = true;
            // While closing, m_running is already cleared and the owner shuts the socket down
            // itself. Otherwise the shutdown makes the receive thread's wait end, and that thread
            // reports the loss.
            if (!m_closing.load()) {
                m_running.store(0);
                m_connection.Shutdown();
            }
        }
    }
    if (m_outputUsed > 0)
        m_sendIdleCount.store(0);
    // Emptied even after a failure, because WriteMessage relies on having room after each call.
    m_outputUsed = 0;
    if (m_outputActivity)
        m_idleCount.store(0);
    m_outputActivity = false;
}
