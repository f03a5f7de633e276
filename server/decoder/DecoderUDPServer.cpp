#include "server/decoder/DecoderUDPServer.h"

#include <chrono>
#include <limits>

#include <fmt/format.h>

#include "common/IniFile.h"
#include "datamodel/DMDecoder.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "platform/SerialPort.h"
#include "server/decoder/CommunicationThread.h"
#include "server/decoder/DecoderMessageId.h"
#include "server/decoder/DecoderPortServices.h"
#include "server/decoder/P3Protocol.h"
#include "server/decoder/P98Protocol.h"

namespace {

// Datagrams read from one socket before the thread looks at its queue again.
constexpr int kDatagramsPerPass = 64;
// How long a send waits for room in the socket's buffer.
constexpr int kSendTimeoutMs = 1000;

// A command for every decoder, read from its start.
std::unique_ptr<CMessage> EveryDecoderCommand(WORD code) {
    auto message = std::make_unique<CMessage>(code, 0, 0, 0);
    *message << kUDPServicePortID << kAllDecoders;
    message->Reset();
    return message;
}

// A port setting: `value` when the key holds a number from 0 to 65535.
void ReadPort(CIniFile& file, const std::string& section, const char* key, WORD& value) {
    DWORD number = value;
    file.Read(section, key, number, value);
    if (number <= 0xFFFF)
        value = static_cast<WORD>(number);
}

void ReadNumber(CIniFile& file, const std::string& section, const char* key, int minimum, int maximum,
                int& value) {
    DWORD number = static_cast<DWORD>(value);
    file.Read(section, key, number, static_cast<DWORD>(value));
    const auto signedNumber = static_cast<std::int32_t>(number);
    if (signedNumber >= minimum && signedNumber <= maximum)
        value = signedNumber;
}

}  // namespace

CDecoderUDPSettings CDecoderUDPSettings::Read(CIniFile& file, const std::string& section) {
    QRV_TRY {
        CDecoderUDPSettings settings;
        ReadPort(file, section, "Pulsor2Port", settings.pulsor2Port);
        ReadPort(file, section, "Pulsor3Port", settings.pulsor3Port);
        ReadPort(file, section, "Pulsor2DecoderPort", settings.pulsor2DecoderPort);
        ReadPort(file, section, "Pulsor3DecoderPort", settings.pulsor3DecoderPort);
        std::string destination;
        file.Read(section, "Destination", destination, "");
        if (std::optional<DWORD> address = platform::ParseIpv4(destination))
            settings.destination = *address;
        ReadNumber(file, section, "ProbeFirstCOM", 1, 255, settings.firstSerialPort);
        ReadNumber(file, section, "ProbeLastCOM", 0, 255, settings.lastSerialPort);
        ReadNumber(file, section, "ProbeAnswerMs", 0, 60000, settings.probeAnswerMs);
        return settings;
    }
    QRV_CATCH("CDecoderUDPSettings::Read()")
}

CDecoderUDPServer::CDecoderUDPServer(CDecoderPortServices* module, const CDecoderUDPSettings& settings)
    : m_module(module),
      m_settings(settings),
      m_p3(std::make_unique<CP3Protocol>(kUDPServicePortID, module)),
      m_p98(std::make_unique<CP98Protocol>(kUDPServicePortID, module)) {
    m_p3->SetCheckRequestID(true);
}

CDecoderUDPServer::~CDecoderUDPServer() {
    QRVRunOutermost(
        "CDecoderUDPServer::~CDecoderUDPServer()", [this] { CDecoderUDPServer::Stop(); },
        ReportTo("Decoder UDP service not stopped cleanly"));
}

INT64 CDecoderUDPServer::MonotonicMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::optional<INT64> CDecoderUDPServer::AnswerDelay(INT64 receivedAt, std::optional<INT64> stamp) {
    if (!stamp)
        return std::nullopt;
    // Computed in the unsigned range, so no stamp can make it overflow; a stamp later than the
    // answer (which the monotonic clock never gives) counts as no stamp.
    if (receivedAt < *stamp)
        return std::nullopt;
    const auto delay = static_cast<std::uint64_t>(receivedAt) - static_cast<std::uint64_t>(*stamp);
    if (delay >= static_cast<std::uint64_t>(kSyncWindowMicroseconds))
        return std::nullopt;
    return static_cast<INT64>(delay);
}

bool CDecoderUDPServer::CreateUDPSocket(platform::UdpSocket& socket, WORD port) {
    QRV_TRY {
        // Bound without address reuse: sockets that share a port share the decoders' answers,
        // which reach only one of them, so a second server of the computer would hear nothing
        // and never know. Refused, it says so.
        if (std::error_code error = socket.Open(platform::kIpv4Any, port, false)) {
            AddWarning(
                fmt::format("{} {} ({}): decoders on the network are not found and not asked "
                            "for their time. Another program (a second timing server?) "
                            "holds it; give this server ports of its own with Pulsor2Port and "
                            "Pulsor3Port in section [DecoderUDP] of Config/Server.ini.",
                            kDecoderUDPUnavailableWarning, port, error.message()));
            return false;
        }
        if (socket.SetBroadcast(true)) {
            socket.Close();
            return false;
        }
        return true;
    }
    QRV_CATCH("CDecoderUDPServer::CreateUDPSocket()")
}

void CDecoderUDPServer::Start() {
    QRV_TRY {
        CreateUDPSocket(m_pulsor2Socket, m_settings.pulsor2Port);
        CreateUDPSocket(m_pulsor3Socket, m_settings.pulsor3Port);
        m_pulsor2Port = m_pulsor2Socket.IsOpen() ? m_pulsor2Socket.GetLocalPort() : 0;
        m_pulsor3Port = m_pulsor3Socket.IsOpen() ? m_pulsor3Socket.GetLocalPort() : 0;
        StartThread();
    }
    QRV_CATCH("CDecoderUDPServer::Start()")
}

void CDecoderUDPServer::Stop() {
    QRV_TRY {
        BeginStop(std::make_unique<CMessage>(0, 0, 0, 0));
        m_poller.Wake();
        JoinThread();
    }
    QRV_CATCH("CDecoderUDPServer::Stop()")
}

BOOL CDecoderUDPServer::PushMessage(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        BOOL queued = CQRVMessageThread::PushMessage(std::move(message));
        if (queued)
            m_poller.Wake();
        return queued;
    }
    QRV_CATCH("CDecoderUDPServer::PushMessage()")
}

void CDecoderUDPServer::ThreadMainLoop() {
    QRV_TRY {
        if (!IsRunning())
            return;
        std::unique_ptr<CMessage> message = PopMessage();
        if (message) {
            // Keeps the base class's count in step with the queue.
            WaitForMessage();
            if (!IsRunning())
                return;
            try {
                ProcessMessage(std::move(message));
            } catch (CQRVException* e) {
                CQRVExceptionPtr failure(e);
                AddWarning("Decoder UDP service dropped a message it could not read.");
            }
            return;
        }
        std::vector<const platform::UdpSocket*> sockets;
        std::vector<Generation> generations;
        if (m_pulsor2Socket.IsOpen()) {
            sockets.push_back(&m_pulsor2Socket);
            generations.push_back(Generation::kPulsor2);
        }
        if (m_pulsor3Socket.IsOpen()) {
            sockets.push_back(&m_pulsor3Socket);
            generations.push_back(Generation::kPulsor3);
        }
        std::vector<bool> readable;
        std::error_code error =
            m_poller.WaitReadable(sockets, readable, m_syncDeferred ? kSyncRetryMs : platform::kNoTimeout);
        if (error == std::errc::operation_canceled)
            return;  // woken: a message waits
        if (m_syncDeferred)
            OnSyncTime();
        if (error == std::errc::timed_out)
            return;
        if (error) {
            // Without its wake descriptor the poller cannot wait: look again in 10 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return;
        }
        for (size_t i = 0; i < sockets.size() && IsRunning(); ++i)
            if (readable[i])
                Receive(generations[i]);
    }
    QRV_CATCH("CDecoderUDPServer::ThreadMainLoop()")
}

void CDecoderUDPServer::ProcessMessage(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        switch (message->GetCode()) {
            case DM_THREAD_SCAN_NETWORK:
                OnScanNetwork();
                OnScanSerialPorts();
                break;
            case DM_THREAD_SYNCHRONIZE:
                OnSyncTime();
                break;
            case DM_DEC_RESET:
            case DM_DEC_NET_SETTINGS:
            case DM_DEC_TIMING_SETTINGS:
            case DM_DEC_GET_TIME:
                OnSendData(*message);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CDecoderUDPServer::ProcessMessage()")
}

void CDecoderUDPServer::AddPortThread(CCommunicationThread* port) {
    platform::MutexLock lock(m_portsMutex);
    m_ports.push_back(port);
}

void CDecoderUDPServer::RemovePortThread(CCommunicationThread* port) {
    platform::MutexLock lock(m_portsMutex);
    std::erase(m_ports, port);
}

void CDecoderUDPServer::Receive(Generation generation) {
    QRV_TRY {
        platform::UdpSocket& socket = generation == Generation::kPulsor2 ? m_pulsor2Socket : m_pulsor3Socket;
        const std::optional<INT64>& stamp =
            generation == Generation::kPulsor2 ? m_pulsor2SyncStamp : m_pulsor3SyncStamp;
        m_receiveBuffer.resize(kReceiveSize);
        for (int count = 0; count < kDatagramsPerPass && IsRunning(); ++count) {
            platform::UdpDatagram datagram;
            std::error_code error =
                socket.ReceiveFrom(m_receiveBuffer.data(), m_receiveBuffer.size(), datagram, 0);
            const INT64 receivedAt = MonotonicMicroseconds();
            if (error)
                return;  // nothing more waits, or the socket failed
            if (datagram.size == 0)
                continue;
            const auto size = static_cast<DWORD>(datagram.size);
            if (std::optional<INT64> delay = AnswerDelay(receivedAt, stamp))
                m_p3->AddData(m_receiveBuffer.data(), size, *delay);
            else
                m_p3->AddData(m_receiveBuffer.data(), size);
        }
    }
    QRV_CATCH("CDecoderUDPServer::Receive()")
}

bool CDecoderUDPServer::Send(Generation generation, const std::vector<BYTE>& bytes, bool stamp) {
    QRV_TRY {
        const bool pulsor2 = generation == Generation::kPulsor2;
        platform::UdpSocket& socket = pulsor2 ? m_pulsor2Socket : m_pulsor3Socket;
        if (!socket.IsOpen() || bytes.empty())
            return false;
        if (stamp)
            (pulsor2 ? m_pulsor2SyncStamp : m_pulsor3SyncStamp) = MonotonicMicroseconds();
        const WORD port = pulsor2 ? m_settings.pulsor2DecoderPort : m_settings.pulsor3DecoderPort;
        if (port == 0)
            return false;
        return !socket.SendTo(bytes.data(), bytes.size(), m_settings.destination, port, kSendTimeoutMs);
    }
    QRV_CATCH("CDecoderUDPServer::Send()")
}

bool CDecoderUDPServer::SendPulsor2(const std::vector<BYTE>& bytes, bool stamp) {
    return Send(Generation::kPulsor2, bytes, stamp);
}

bool CDecoderUDPServer::SendPulsor3(const std::vector<BYTE>& bytes, bool stamp) {
    return Send(Generation::kPulsor3, bytes, stamp);
}

bool CDecoderUDPServer::SendAll(const std::vector<BYTE>& bytes, bool stamp) {
    const bool pulsor2 = SendPulsor2(bytes, stamp);
    const bool pulsor3 = SendPulsor3(bytes, stamp);
    return pulsor2 || pulsor3;
}

void CDecoderUDPServer::OnScanNetwork() {
    QRV_TRY {
        struct Request {
            WORD code;
            bool (CDecoderUDPServer::*send)(const std::vector<BYTE>&, bool);
        };
        static constexpr Request kRequests[] = {
            {DM_DEC_VERSION, &CDecoderUDPServer::SendAll},
            {DM_DEC_NET_SETTINGS, &CDecoderUDPServer::SendPulsor2},
            {DM_DEC_NET_SETTINGS_V2, &CDecoderUDPServer::SendPulsor3},
            {DM_DEC_TIMING_SETTINGS, &CDecoderUDPServer::SendAll},
        };
        for (const Request& request : kRequests) {
            std::unique_ptr<CMessage> message = EveryDecoderCommand(request.code);
            std::vector<BYTE> bytes;
            QRVTIME time = 0;
            if (m_p3->ProcessMessage(*message, bytes, time) && !bytes.empty())
                (this->*request.send)(bytes, false);
        }
    }
    QRV_CATCH("CDecoderUDPServer::OnScanNetwork()")
}

void CDecoderUDPServer::OnScanSerialPorts() {
    QRV_TRY {
        for (int portNumber = m_settings.firstSerialPort;
             portNumber <= m_settings.lastSerialPort && IsRunning(); ++portNumber)
            ProbeSerialPort(portNumber);
        m_p98->SetSerialPort(0);
    }
    QRV_CATCH("CDecoderUDPServer::OnScanSerialPorts()")
}

void CDecoderUDPServer::ProbeSerialPort(int portNumber) {
    QRV_TRY {
        const std::string device = m_module->GetSerialDevice(portNumber);
        if (device.empty())
            return;
        platform::SerialSettings line;  // 9600 baud, 8 data bits, no parity, one stop bit
        line.rtsOn = true;
        platform::SerialPort port;
        // A line in use by a decoder port is locked and does not open.
        if (port.Open(device, line, nullptr, platform::SerialAccess::kReadWrite))
            return;
        if (port.WriteAll(kSerialProbe, kSerialProbeSize, kSendTimeoutMs))
            return;
        BYTE answer[kProbeAnswerSize];
        size_t received = 0;
        if (port.ReadSome(answer, sizeof answer, received, m_settings.probeAnswerMs) || received == 0)
            return;  // no decoder answers on this line
        // The rest of the answer: until it fills the block, pauses too long, or takes too long.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProbeTotalMs);
        while (received < sizeof answer) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            size_t more = 0;
            const int waitMs = static_cast<int>(std::min<std::int64_t>(left.count(), kProbeIntervalMs));
            if (port.ReadSome(answer + received, sizeof answer - received, more, waitMs))
                break;
            received += more;
        }
        m_p98->ClearBuffer();
        m_p98->SetSerialPort(static_cast<DWORD>(portNumber));
        m_p98->AddData(answer, static_cast<DWORD>(received));
    }
    QRV_CATCH("CDecoderUDPServer::ProbeSerialPort()")
}

void CDecoderUDPServer::OnSyncTime() {
    QRV_TRY {
        std::unique_ptr<CMessage> message = EveryDecoderCommand(DM_DEC_GET_TIME);
        std::vector<BYTE> p3Bytes;
        QRVTIME time = 0;
        // The clock has not moved since the last request, whose time would be this one's id: the
        // request waits until it has. It may not be dropped, as the manager may have thrown away
        // the last request's answers (a reset of the synchronisation asks at once) and would hear
        // nothing until its next periodic synchronisation.
        m_syncDeferred = !m_p3->ProcessMessage(*message, p3Bytes, time);
        if (m_syncDeferred)
            return;
        auto syncAt = std::make_unique<CMessage>(DM_THREAD_SYNC_AT, 0, 0, 0);
        *syncAt << time;
        m_module->PostDecoderMessage(std::move(syncAt));
        SendAll(p3Bytes, true);

        platform::MutexLock lock(m_portsMutex);
        for (CCommunicationThread* port : m_ports) {
            if (port->GetSettings().GetP98Mode() == 0) {
                port->PushData(p3Bytes);
                continue;
            }
            message->Reset();
            std::vector<BYTE> p98Bytes;
            QRVTIME p98Time = time;
            if (m_p98->ProcessMessage(*message, p98Bytes, p98Time))
                port->PushData(p98Bytes);
        }
    }
    QRV_CATCH("CDecoderUDPServer::OnSyncTime()")
}

void CDecoderUDPServer::OnSendData(CMessage& message) {
    QRV_TRY {
        std::vector<BYTE> bytes;
        QRVTIME time = 0;
        if (m_p3->ProcessMessage(message, bytes, time))
            SendAll(bytes, false);
    }
    QRV_CATCH("CDecoderUDPServer::OnSendData()")
}

void CDecoderUDPServer::AddWarning(const std::string& text) {
    QRV_TRY {
        auto message = std::make_unique<CMessage>(DM_THREAD_ADD_WARNING, 0, 0, 0);
        *message << text;
        m_module->PostDecoderMessage(std::move(message));
    }
    QRV_CATCH("CDecoderUDPServer::AddWarning()")
}
