// CPasswordCheck: the server's check that a program on another computer knows the server
// password, made so that the password never crosses the network (challenge and response with the
// stored salt and a fresh nonce). Until a connection has passed, its peer may send the server only
// ModuleConfiguration, keep-alives and these messages (CSocketPair). Programs on the server's own
// computer are routed without the check (its console needs no password), and every program when
// no password is set. A program of this computer that asks all the same (the remote console,
// which goes on only after an accepted password) is checked like any other: its proof decides,
// with the same delays and the same end after the third refusal.
//
// The exchange, between a module of the peer and the server's kernel (module type 0). Byte vector
// means a DWORD count followed by that many bytes; every value is little-endian.
//  1. PasswordChallenge (4125), empty body. The reply, also code 4125, says int required:
//       0: no check is needed (no password set, a module of the server's own process, or passed
//          already); nothing follows;
//       1: DWORD iterations, byte vector salt, byte vector nonce (32 fresh random bytes).
//  2. The peer derives key = PBKDF2-HMAC-SHA256(typed password, salt, iterations, 32 bytes)
//     (ComputeProof) and sends PasswordCheck (4126): byte vector proof = HMAC-SHA256(key, nonce).
//  3. The reply PasswordResult (4127): int accepted (1 accepted, 0 refused), int attempts left.
//     Each nonce answers one proof; a proof without a fresh challenge is refused.
// A refusal is answered only after a delay that doubles with every failure from the same computer
// (the failure delay, then twice that, ... at most 30 times it; a computer's failures are forgotten
// after 15 minutes without one or when one of its connections passes). While it waits, that
// connection's further requests are dropped. The third refusal on one connection ends the
// connection once its answer has gone out. An acceptance is answered at once.
//
// ModuleConfiguration tells a console whether the server has a password: its closing string is
// empty, or kPasswordSetText.
//
// Ownership: the kernel owns the check. Threads: the handlers run on the kernel thread; one delay
// thread, started at the first refusal, hands the delayed answers to the kernel's queue.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kernel/Message.h"
#include "platform/Mutex.h"
#include "platform/Types.h"

class CKernelThread;
class CProcessConnection;

class CPasswordCheck {
public:
    static constexpr int kAttempts = 3;
    static constexpr size_t kNonceLength = 32;
    static constexpr size_t kProofLength = 32;
    static constexpr const char* kPasswordSetText = "password set";
    static constexpr std::chrono::milliseconds kDefaultFailureDelay{1000};

    explicit CPasswordCheck(CKernelThread* kernel);
    // Ends the delay thread; answers still waiting are deleted.
    ~CPasswordCheck();

    CPasswordCheck(const CPasswordCheck&) = delete;
    CPasswordCheck& operator=(const CPasswordCheck&) = delete;

    // PasswordChallenge from the peer behind `connection`; null stands for a sender in this
    // program, which is never asked.
    void OnChallenge(const CMessage& request, CProcessConnection* connection);
    // PasswordCheck, as above. True when the connection has just passed.
    bool OnCheck(CMessage& request, CProcessConnection* connection);
    // The connection has ended.
    void Forget(DWORD connectionId);
    // The first refusal's delay (tests shorten it); any thread.
    void SetFailureDelay(std::chrono::milliseconds delay) { m_failureDelayMs.store(delay.count()); }

    // The peer's proof for a challenge; empty when the iterations or the salt lie outside what a
    // stored password may hold or the nonce has not kNonceLength bytes.
    static std::vector<BYTE> ComputeProof(const std::string& typed, DWORD iterations,
                                          const std::vector<BYTE>& salt, const std::vector<BYTE>& nonce);

private:
    using Clock = std::chrono::steady_clock;

    struct ConnectionState {
        std::vector<BYTE> nonce;  // empty: no challenge waits for its proof
        int failures = 0;
        Clock::time_point quietUntil{};  // requests before this are dropped
    };
    struct ComputerFailures {
        int count = 0;
        Clock::time_point last{};
    };

    // A reply (or the closing of the connection) handed to the kernel at `due`.
    void Schedule(Clock::time_point due, std::unique_ptr<CMessage> message);
    void DelayLoop();
    void Reply(const CMessage& request, WORD code, int first, int second);
    bool HasPassed(CProcessConnection& connection) const;

    CKernelThread* m_kernel;
    std::atomic<long long> m_failureDelayMs{kDefaultFailureDelay.count()};
    // Kernel thread only.
    std::map<DWORD, ConnectionState> m_connections;  // by connection id
    std::map<DWORD, ComputerFailures> m_computers;   // by computer address
    std::set<DWORD> m_passed;                        // connection ids whose proof was accepted

    platform::Mutex m_delayMutex;
    std::condition_variable m_delayChanged;
    // Equal times keep their order.
    std::multimap<Clock::time_point, std::unique_ptr<CMessage>> m_delayed GUARDED_BY(m_delayMutex);
    bool m_stopping GUARDED_BY(m_delayMutex) = false;
    std::thread m_delayThread;  // started and joined on the kernel's side, see the class comment
};
