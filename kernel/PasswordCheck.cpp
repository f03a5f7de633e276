/*
 * Decides whether a peer knows the stored password and paces the refusals. OnChallenge files a
 * fresh nonce under the connection id; OnCheck takes it out again, computes the HMAC of it with
 * the stored key and compares that with the proof received. An acceptance goes straight to the
 * kernel's queue, while a refusal goes through Schedule into a time-ordered map that DelayLoop
 * empties on its own thread. The maps of connections and computers have no lock because the
 * handlers alone use them; the delayed messages and the stop flag are shared under m_delayMutex.
 */
#include "kernel/PasswordCheck.h"

#include <algorithm>

#include <cryptopp/hmac.h>
#include <cryptopp/misc.h>
#include <cryptopp/osrng.h>
#include <cryptopp/sha.h>

#include "common/Package.h"
#include "kernel/KernelMessageId.h"
#include "kernel/KernelThread.h"
#include "kernel/Process.h"
#include "kernel/QRVException.h"

namespace {

// Caps the doubling in OnCheck: the factors run 1, 2, 4, 8, 16, and then 32 is cut to 30. With the
// default delay of 1000 ms the sixth and later refusals wait 30 seconds.
constexpr int kMaxDelayFactor = 30;
constexpr std::chrono::minutes kFailureMemory{15};
constexpr size_t kMaxComputersRemembered = 256;

std::vector<BYTE> Hmac(const std::vector<BYTE>& key, const std::vector<BYTE>& data) {
    CryptoPP::HMAC<CryptoPP::SHA256> hmac(key.data(), key.size());
    hmac.Update(data.data(), data.size());
    std::vector<BYTE> mac(hmac.DigestSize());
    hmac.Final(mac.data());
    return mac;
}

}  // namespace

CPasswordCheck::CPasswordCheck(CKernelThread* kernel) : m_kernel(kernel) {}

CPasswordCheck::~CPasswordCheck() {
    {
        // The flag changes under the mutex so that DelayLoop cannot test it, miss the notification
        // and then wait for good, which would block the join below.
        platform::MutexLock lock(m_delayMutex);
        m_stopping = true;
    }
    m_delayChanged.notify_all();
    if (m_delayThread.joinable())
        m_delayThread.join();
    // With the thread joined, DelayLoop no longer reads the map, so it is cleared without the
    // lock.
    m_delayed.clear();
}

// Must stay the same calculation as in OnCheck, which applies Hmac to the stored key: the proofs
// match only if the key derived here equals that one. The nonce length is tested first, which
// spares the slow derivation when the result would be empty anyway.
std::vector<BYTE> CPasswordCheck::ComputeProof(const std::string& typed, DWORD iterations,
                                               const std::vector<BYTE>& salt,
                                               const std::vector<BYTE>& nonce) {
    QRV_TRY {
        if (nonce.size() != kNonceLength)
            return {};
        std::vector<BYTE> key = CPackage::DerivePasswordKey(typed, salt, iterations);
        if (key.empty())
            return {};
        return Hmac(key, nonce);
    }
    QRV_CATCH("CPasswordCheck::ComputeProof()")
}

void CPasswordCheck::Reply(const CMessage& request, WORD code, int first, int second) {
    auto reply = std::make_unique<CMessage>(code, request);
    *reply << first << second;
    m_kernel->PushMessage(std::move(reply));
}

bool CPasswordCheck::HasPassed(CProcessConnection& connection) const {
    // Not IsChecked: a connection of this computer routes without the check, and only a proof
    // says that its peer knows the password.
    return m_passed.count(connection.GetConnectionId()) != 0;
}

// A repeated request overwrites the nonce, so only the latest challenge can be answered. It does
// not touch the failure count, so asking again wins no further attempts.
void CPasswordCheck::OnChallenge(const CMessage& request, CProcessConnection* connection) {
    QRV_TRY {
        CPackage* package = CPackage::GetProgramPackage();
        std::string stored = package ? package->GetServerPassword() : std::string();
        if (connection != nullptr && stored.empty())
            connection->SetChecked();  // no password (any more): every peer may go on
        auto reply = std::make_unique<CMessage>(KernelMessage::PasswordChallenge, request);
        if (connection == nullptr || stored.empty() || HasPassed(*connection)) {
            *reply << 0;
            m_kernel->PushMessage(std::move(reply));
            return;
        }
        ConnectionState& state = m_connections[connection->GetConnectionId()];
        if (Clock::now() < state.quietUntil)
            return;  // a refusal is still on its way
        state.nonce.assign(kNonceLength, 0);
        CryptoPP::AutoSeededRandomPool random;
        random.GenerateBlock(state.nonce.data(), state.nonce.size());
        // A stored text that is not in protected form cannot be checked: the peer gets a
        // challenge that no proof answers, as for a wrong password.
        std::optional<CPasswordParts> parts = package->GetServerPasswordParts();
        DWORD iterations = parts ? parts->iterations : 600000;
        std::vector<BYTE> salt = parts ? parts->salt : std::vector<BYTE>(16, 0);
        *reply << 1 << iterations << salt << state.nonce;
        m_kernel->PushMessage(std::move(reply));
    }
    QRV_CATCH("CPasswordCheck::OnChallenge()")
}

bool CPasswordCheck::OnCheck(CMessage& request, CProcessConnection* connection) {
    QRV_TRY {
        if (connection == nullptr || HasPassed(*connection)) {
            // The proof in the request is not read here; a sender without a connection or one that
            // has passed gets the acceptance at once.
            Reply(request, KernelMessage::PasswordResult, 1, kAttempts);
            return false;
        }
        DWORD connectionId = connection->GetConnectionId();
        ConnectionState& state = m_connections[connectionId];
        Clock::time_point now = Clock::now();
        if (now < state.quietUntil)
            return false;
        std::vector<BYTE> proof;
        request >> proof;
        std::vector<BYTE> nonce;
        nonce.swap(state.nonce);  // one proof per challenge

        CPackage* package = CPackage::GetProgramPackage();
        std::optional<CPasswordParts> parts =
            package ? package->GetServerPasswordParts() : std::optional<CPasswordParts>();
        if (package == nullptr || package->GetServerPassword().empty()) {
            // The password was removed after the challenge. The id does not enter m_passed, since
            // no proof was given, so OnChallenge asks this connection again if a password is set
            // later.
            connection->SetChecked();
            m_connections.erase(connectionId);
            Reply(request, KernelMessage::PasswordResult, 1, kAttempts);
            return true;
        }
        bool accepted = false;
        if (parts && nonce.size() == kNonceLength && proof.size() == kProofLength) {
            std::vector<BYTE> expected = Hmac(parts->key, nonce);
            // VerifyBufsEqual takes the same time wherever the buffers differ, so the answer's
            // timing does not tell how many bytes matched. It reads proof.size() bytes from both,
            // hence the length test before it: a SHA-256 HMAC has 32.
            accepted = CryptoPP::VerifyBufsEqual(expected.data(), proof.data(), proof.size());
        }
        DWORD computer = request.GetSourceComputer();
        if (accepted) {
            connection->SetChecked();
            m_passed.insert(connectionId);
            // `state` refers into this entry and must not be used after the erase.
            m_connections.erase(connectionId);
            m_computers.erase(computer);
            Reply(request, KernelMessage::PasswordResult, 1, kAttempts);
            return true;
        }

        ++state.failures;
        int left = std::max(kAttempts - state.failures, 0);
        // The delay grows with the failures of the whole computer, so new connections do not
        // start it afresh.
        auto found = m_computers.find(computer);
        if (found != m_computers.end() && now - found->second.last > kFailureMemory)
            m_computers.erase(found);
        if (m_computers.find(computer) == m_computers.end() &&
            m_computers.size() >= kMaxComputersRemembered) {
            // A full map gives up the computer whose last failure is longest ago, so it never
            // grows past 256 entries.
            auto oldest =
                std::min_element(m_computers.begin(), m_computers.end(),
                                 [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
            m_computers.erase(oldest);
        }
        ComputerFailures& failures = m_computers[computer];
        failures.count = std::min(failures.count + 1, 16);
        failures.last = now;
        int factor = std::min(1 << std::min(failures.count - 1, 5), kMaxDelayFactor);
        Clock::time_point due = now + std::chrono::milliseconds(m_failureDelayMs.load() * factor);
        state.quietUntil = due;

        auto reply = std::make_unique<CMessage>(KernelMessage::PasswordResult, request);
        *reply << 0 << left;
        Schedule(due, std::move(reply));
        if (left == 0) {
            // Gets the same due time as the refusal and is scheduled after it; the multimap keeps
            // that order, so the peer's answer enters the kernel's queue before the close.
            auto close = std::make_unique<CMessage>(KernelMessage::ConnectionClose, kKernelModuleType, 0, 0);
            *close << computer << request.GetSourceProcess() << connectionId;
            Schedule(due, std::move(close));
        }
        return false;
    }
    QRV_CATCH("CPasswordCheck::OnCheck()")
}

// m_computers is left alone, so reconnecting does not shorten the delay: after three refusals of
// 1, 2 and 4 seconds, the first refusal on a new connection waits 8.
void CPasswordCheck::Forget(DWORD connectionId) {
    m_connections.erase(connectionId);
    m_passed.erase(connectionId);
}

void CPasswordCheck::Schedule(Clock::time_point due, std::unique_ptr<CMessage> message) {
    {
        platform::MutexLock lock(m_delayMutex);
        if (m_stopping)
            return;
        m_delayed.emplace(due, std::move(message));
    }
    // Starting the thread after the insertion loses nothing, because DelayLoop looks at the map
    // before it waits. A running thread needs the notification, as the new message may be due
    // before the one it waits for.
    if (!m_delayThread.joinable())
        m_delayThread = std::thread([this] { DelayLoop(); });
    m_delayChanged.notify_all();
}

void CPasswordCheck::DelayLoop() {
    platform::MutexLock lock(m_delayMutex);
    while (!m_stopping) {
        if (m_delayed.empty()) {
            m_delayChanged.wait(lock.Native());
            continue;
        }
        auto first = m_delayed.begin();
        if (Clock::now() < first->first) {
            m_delayChanged.wait_until(lock.Native(), first->first);
            continue;
        }
        // The message leaves the map before the lock is released, so PushMessage runs without
        // blocking Schedule. The loop then looks up the first entry afresh, since the map may have
        // changed meanwhile.
        std::unique_ptr<CMessage> message = std::move(first->second);
        m_delayed.erase(first);
        lock.Unlock();
        m_kernel->PushMessage(std::move(message));
        lock.Lock();
    }
}
