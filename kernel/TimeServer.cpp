#include "kernel/TimeServer.h"

#include <time.h>

#include <chrono>
#include <cstdlib>

#include "common/IniFile.h"
#include "common/Package.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "kernel/ServerWarnings.h"
#include "platform/Clock.h"

namespace {

constexpr INT64 kMicrosPerSecond = 1000000;
// After a failed accept (the process may be out of descriptors) the thread waits this long
// before it tries again.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
// What a client may still have sent is read and dropped before closing, up to this much, so the
// close does not reset the connection under the answer.
constexpr int kDrainReads = 16;

}  // namespace

CTimeSource::~CTimeSource() = default;

INT64 CTimeSource::GetProgramUtcMicroseconds() {
    return GetUtcMicroseconds() + GetClockOffset();
}

INT64 CSystemTimeSource::GetUtcMicroseconds() {
    return platform::GetUtcMicroseconds();
}

INT64 CSystemTimeSource::GetTickMilliseconds() {
    return platform::GetMonotonicMilliseconds();
}

bool CSystemTimeSource::SetUtcMicroseconds(INT64 utcMicroseconds) {
    timespec value{};
    value.tv_sec = static_cast<time_t>(utcMicroseconds / kMicrosPerSecond);
    value.tv_nsec = static_cast<long>(utcMicroseconds % kMicrosPerSecond) * 1000;
    return ::clock_settime(CLOCK_REALTIME, &value) == 0;
}

CTimeServiceSettings CTimeServiceSettings::Read(CIniFile& file, const std::string& section) {
    QRV_TRY {
        CTimeServiceSettings settings;
        DWORD port = settings.port;
        file.Read(section, kPortKey, port, port);
        // A value that is no port keeps the default.
        if (port <= 0xFFFF)
            settings.port = static_cast<WORD>(port);
        DWORD setClock = 0;
        file.Read(section, kSetSystemClockKey, setClock, 0);
        settings.setSystemClock = setClock != 0;
        return settings;
    }
    QRV_CATCH("CTimeServiceSettings::Read()")
}

CTimeServer::CTimeServer(const CTimeServiceSettings& settings, std::unique_ptr<CTimeSource> source)
    : m_settings(settings), m_source(source ? std::move(source) : std::make_unique<CSystemTimeSource>()) {}

CTimeServer::~CTimeServer() {
    QRVRunOutermost(
        "CTimeServer::~CTimeServer()", [this] { CTimeServer::Stop(); },
        ReportTo("Time service not stopped cleanly"));
}

void CTimeServer::Start() {
    QRV_TRY {
        if (m_running.load())
            return;
        if (std::error_code ec = m_listener.Open(platform::kIpv4Any, m_settings.port, 10)) {
            // Consoles of other computers then keep their own clocks: their operator is told.
            ReportServerWarning(
                ListenFailureWarning("lgLabel_Service_Time_Service", m_settings.port, ec.message(),
                                     {CTimeServiceSettings::kPortKey, "System", "Server.ini"}));
            return;
        }
        TraceMessage("   - Time-synchronization service started on port %d (RFC 868).\r\n",
                     static_cast<int>(m_listener.GetLocalPort()));
        m_running.store(true);
        m_thread = std::thread([this] { AcceptRequests(); });
    }
    QRV_CATCH("CTimeServer::Start()")
}

void CTimeServer::Stop() {
    QRV_TRY {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_pauseMutex);
            m_running.store(false);
        }
        m_pauseEnded.notify_all();
        m_listener.Wake();
        m_thread.join();
        m_listener.Close();
        TraceMessage("   - Time-synchronization service stopped.\r\n");
    }
    QRV_CATCH("CTimeServer::Stop()")
}

DWORD CTimeServer::ToTimeProtocol(INT64 utcMicroseconds) {
    INT64 seconds = utcMicroseconds / kMicrosPerSecond;
    INT64 rest = utcMicroseconds % kMicrosPerSecond;
    if (rest < 0) {  // before 1970: whole seconds round toward minus infinity
        seconds -= 1;
        rest += kMicrosPerSecond;
    }
    if (rest / 1000 > 499)
        seconds += 1;
    // Modulo 2^32: the value wraps in 2036, as the protocol says.
    return static_cast<DWORD>(static_cast<UINT64>(seconds) + kTimeProtocolOffset);
}

void CTimeServer::AcceptRequests() {
    QRVRunOutermost(
        "CTimeServer::AcceptRequests()",
        [this] {
            while (m_running.load()) {
                platform::TcpConnection connection;
                std::error_code ec = m_listener.Accept(connection, platform::kNoTimeout);
                if (ec == std::errc::operation_canceled)
                    continue;  // Stop: the loop ends
                if (ec) {
                    std::unique_lock<std::mutex> lock(m_pauseMutex);
                    m_pauseEnded.wait_for(lock, kAcceptPause, [this] { return !m_running.load(); });
                    continue;
                }
                Answer(connection);
            }
        },
        ReportTo("Time service ended"));
}

void CTimeServer::Answer(platform::TcpConnection& connection) {
    QRV_TRY {
        connection.SetKeepAlive(false);
        connection.SetLinger(false, 0);
        // The timing server is the reference: it answers with its own time of day.
        const DWORD value = ToTimeProtocol(m_source->GetProgramUtcMicroseconds());
        const BYTE bytes[4] = {static_cast<BYTE>(value >> 24), static_cast<BYTE>(value >> 16),
                               static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
        // A client that does not take the answer loses it; the service goes on either way.
        connection.SendAll(bytes, sizeof bytes, m_settings.timeoutMs);
        connection.Shutdown();
        BYTE discard[256];
        for (int i = 0; i < kDrainReads; ++i) {
            std::size_t received = 0;
            if (connection.ReceiveSome(discard, sizeof discard, received, 0) || received == 0)
                break;
        }
        connection.Close();
    }
    QRV_CATCH("CTimeServer::Answer()")
}

BOOL CTimeServer::GetSyncTime(DWORD address, DWORD& time, DWORD& roundTrip) {
    QRV_TRY {
        const INT64 start = m_source->GetTickMilliseconds();
        roundTrip = 0;
        // One limit for the whole request: the kernel thread waits here.
        const INT64 deadline = platform::GetMonotonicMilliseconds() + m_settings.timeoutMs;
        platform::TcpConnection connection;
        if (connection.Connect(address, m_settings.port, m_settings.timeoutMs))
            return 0;
        const INT64 left = deadline - platform::GetMonotonicMilliseconds();
        BYTE bytes[4] = {};
        std::error_code ec =
            connection.ReceiveExactly(bytes, sizeof bytes, left > 0 ? static_cast<int>(left) : 0);
        connection.Shutdown();
        connection.Close();
        if (ec)
            return 0;
        const INT64 elapsed = m_source->GetTickMilliseconds() - start;
        roundTrip = elapsed < 0 ? 0 : elapsed > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(elapsed);
        const DWORD value =
            DWORD(bytes[0]) << 24 | DWORD(bytes[1]) << 16 | DWORD(bytes[2]) << 8 | DWORD(bytes[3]);
        time = value + roundTrip / 2000;
        return 1;
    }
    QRV_CATCH("CTimeServer::GetSyncTime()")
}

int CTimeServer::SynchronizeTime(DWORD address) {
    QRV_TRY {
        CPackage* package = CPackage::GetProgramPackage();
        const bool ownComputer = package != nullptr && address == package->GetLocalAddress();
        DWORD value = 0;
        DWORD roundTrip = 0;
        if (!GetSyncTime(address, value, roundTrip))
            return 0;
        // Unsigned 32-bit Unix seconds: right from 1970 to 2106, across the protocol's wrap in 2036.
        const DWORD unixSeconds = value - kTimeProtocolOffset;
        const INT64 server = static_cast<INT64>(unixSeconds) * kMicrosPerSecond;
        const INT64 computer = m_source->GetUtcMicroseconds();
        const INT64 offset = server - computer;
        if (std::llabs(offset - GetClockOffset()) > kSyncToleranceMicroseconds) {
            if (m_settings.setSystemClock && !ownComputer && m_source->SetUtcMicroseconds(server))
                SetClockOffset(0);
            else
                SetClockOffset(offset);
        }
        return static_cast<int>(unixSeconds);
    }
    QRV_CATCH("CTimeServer::SynchronizeTime()")
}
