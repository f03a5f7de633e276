/*
 * Runs an accept thread that turns each incoming connection into a message pushed to the kernel.
 * Start opens the socket and launches the thread; Stop clears the shared listening flag, wakes the
 * thread from either of its waits, joins it and only then closes the socket.
 */
#include "kernel/SocketListener.h"

#include "common/Package.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/KernelMessageId.h"
#include "kernel/KernelThread.h"
#include "kernel/QRVException.h"

namespace {

// After a failure of the listener itself (out of descriptors) the next accept waits this long.
constexpr std::chrono::milliseconds kAcceptPause{100};

}  // namespace

// The body's handle number is read from the member, because the parameter has already been moved
// from.
CAcceptedSocketMessage::CAcceptedSocketMessage(platform::SocketHandle socket, DWORD peerAddress)
    : CMessage(KernelMessage::ConnectionAccept, kKernelModuleType, 0, 0), m_socket(std::move(socket)) {
    *this << peerAddress << m_socket.Get();
}

platform::SocketHandle CAcceptedSocketMessage::TakeSocket() {
    return std::move(m_socket);
}

CSocketListener::CSocketListener(CKernelThread* kernel) : m_kernel(kernel) {}

// Stop rethrows its failures, and an exception leaving a destructor would terminate the program,
// so they end here in a report.
CSocketListener::~CSocketListener() {
    QRVRunOutermost(
        "CSocketListener::~CSocketListener()", [this] { Stop(); },
        ReportTo("Connection service not stopped cleanly"));
}

// Calling it again while listening just returns 1. The flag is set before the thread starts, since
// Run would otherwise see 0 and return at once. The port is read back from the socket because a
// configured 0 yields a system-chosen one.
int CSocketListener::Start() {
    QRV_TRY {
        if (m_listening.load())
            return 1;
        CPackage* package = CPackage::GetProgramPackage();
        int port = package ? static_cast<int>(package->GetPort()) : 0;
        if (m_socket.Open(platform::kIpv4Any, static_cast<WORD>(port), 10)) {
            m_socket.Close();
            TraceMessage("   - Connection service -NOT- started on port %d.\r\n", port);
            TraceMessage("     Reason: listen-socket error.\r\n");
            return 0;
        }
        m_port.store(m_socket.GetLocalPort());
        m_listening.store(1);
        TraceMessage("   - Connection service started on port %d.\r\n", static_cast<int>(m_port.load()));
        m_thread = std::thread([this] { Run(); });
        return 1;
    }
    QRV_CATCH("CSocketListener::Start()")
}

// Does nothing without a joinable thread, so the destructor may follow an explicit Stop. Clearing
// the flag under the pause mutex keeps the notification from falling between the accept thread's
// check of the flag and its sleep.
void CSocketListener::Stop() {
    QRV_TRY {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_pauseMutex);
            m_listening.store(0);
        }
        m_pauseEnded.notify_all();
        m_socket.Wake();
        m_thread.join();
        m_socket.Close();
        m_port.store(0);
        TraceMessage("   - Connection service stopped.\r\n");
    }
    QRV_CATCH("CSocketListener::Stop()")
}

void CSocketListener::Run() {
    QRVRunOutermost(
        "CSocketListener::Run()",
        [this] {
            while (m_listening.load()) {
                platform::TcpConnection accepted;
                std::error_code ec = m_socket.Accept(accepted);
                if (ec) {
                    if (ec == std::errc::operation_canceled)
                        continue;  // Stop: the loop tests the flag
                    // The pause keeps a persistent failure from spinning the loop; Stop cuts it
                    // short through the condition variable.
                    std::unique_lock<std::mutex> lock(m_pauseMutex);
                    m_pauseEnded.wait_for(lock, kAcceptPause, [this] { return !m_listening.load(); });
                    continue;
                }
                // Read before Release gives the handle away; inside the call below, the order of
                // the two arguments would be unspecified.
                DWORD peer = accepted.GetPeerAddress();
                m_kernel->PushMessage(std::make_unique<CAcceptedSocketMessage>(accepted.Release(), peer));
            }
        },
        ReportTo("Connection service ended by an exception"));
}
