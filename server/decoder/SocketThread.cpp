#include "server/decoder/SocketThread.h"

#include <fmt/format.h>

#include <cstdint>

#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

// What a closing connection still reads before it closes, so that it ends with a FIN rather than
// a reset; bounded, since a flooding decoder never stops sending.
constexpr size_t kDrainLimit = 65536;

}  // namespace

CSocketThread::CSocketThread(DWORD portId, CDecoderPortServices* module)
    : CCommunicationThread(portId, module, CPortSettings::kTypeTCPIP) {}

CSocketThread::~CSocketThread() {
    QRVRunOutermost(
        "CSocketThread::~CSocketThread()", [this] { Stop(); },
        ReportTo("Decoder TCP port not stopped cleanly"));
}

bool CSocketThread::OpenPort() {
    QRV_TRY {
        if (IsConnected())
            return true;
        const CPortSettings settings = GetSettings();
        if (settings.GetTcpPort() <= 0 || settings.GetTcpPort() > 0xFFFF) {
            SetOpenFailure(fmt::format("TCP port {}", static_cast<std::int32_t>(settings.GetTcpPort())));
            return false;
        }
        std::optional<DWORD> address = platform::ResolveIpv4(settings.GetHostname());
        if (!address) {
            SetOpenFailure("host \"" + settings.GetHostname() + "\" not found");
            return false;
        }
        std::error_code error =
            m_connection.Connect(*address, static_cast<WORD>(settings.GetTcpPort()), kConnectTimeoutMs);
        if (error) {
            m_connection.Close();
            SetOpenFailure(error.message());
            return false;
        }
        // Option failures leave a working connection with the system's defaults.
        m_connection.SetKeepAlive(false);
        m_connection.SetLinger(false);
        m_connection.SetNoDelay(true);
        m_broken = false;
        SetConnected(true);
        return true;
    }
    QRV_CATCH("CSocketThread::OpenPort()")
}

void CSocketThread::CloseConnection() {
    QRV_TRY {
        if (m_connection.IsOpen()) {
            m_connection.Shutdown();
            BYTE block[4096];
            size_t drained = 0;
            size_t received = 0;
            while (drained < kDrainLimit && !m_connection.ReceiveSome(block, sizeof block, received, 0))
                drained += received;
            m_connection.Close();
        }
        m_broken = false;
        ClearConnectionFlags();
    }
    QRV_CATCH("CSocketThread::CloseConnection()")
}

void CSocketThread::SendReceive() {
    QRV_TRY {
        if (!IsConnected() || m_broken || !m_connection.IsOpen()) {
            WaitForWake();
            return;
        }
        const bool reading = MayRead();
        const bool writing = GetSendCount() > 0;
        if (!reading && !writing) {
            // Nothing to do with the connection until the decoder manager has caught up.
            WaitForWake();
            return;
        }
        bool ready = false;
        std::error_code waited = GetPoller().WaitOne(m_connection, reading, writing, ready, GetWaitTimeout());
        if (!ConnectionReady(waited, ready))
            return;
        // A failure, the decoder ending the connection among them, loses the connection.
        std::error_code error = ReceiveAvailable([this](BYTE* data, size_t capacity, size_t& received) {
            return m_connection.ReceiveSome(data, capacity, received, 0);
        });
        if (!error)
            error = SendQueued([this](const BYTE* data, size_t size, size_t& written) {
                return m_connection.SendSome(data, size, written);
            });
        if (error)
            FailConnection();
    }
    QRV_CATCH("CSocketThread::SendReceive()")
}

void CSocketThread::FailConnection() {
    QRV_TRY {
        m_broken = true;
        SendClosePortToManager();
    }
    QRV_CATCH("CSocketThread::FailConnection()")
}
