// Shared pieces of the decoder port tests: a services fake that records what the ports and the
// UDP service post (from their threads) and maps COM numbers to pseudo-terminals, builders of
// port records, fake decoders on loopback TCP and UDP, and a reader of P3 records.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/Message.h"
#include "kernel/P3Parser.h"
#include "platform/Socket.h"
#include "platform/UdpSocket.h"
#include "server/decoder/CommunicationThread.h"
#include "server/decoder/DecoderMessageId.h"
#include "server/decoder/DecoderPortServices.h"
#include "server/decoder/PortSettings.h"
#include "server/decoder/tests/DecoderTestSupport.h"

namespace porttest {

using decodertest::Bytes;
using decodertest::Le;
using decodertest::P3Frame;
using decodertest::P98Line;
using decodertest::PostedMessage;

inline constexpr auto kDeadline = std::chrono::seconds(20);
inline constexpr const char* kAccessCode = "1234567";

inline INT64 NowMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One posted message, its body read from the start, and when it came (monotonic microseconds).
struct Posted {
    std::unique_ptr<CMessage> message;
    INT64 at = 0;
    WORD Code() const { return message->GetCode(); }
};

// What it records are copies: the message posted is destroyed at once, as the decoder manager
// destroys what it digested, unless the services hold them (Hold), as a decoder manager that is
// behind would.
class FakePortServices : public CDecoderPortServices {
public:
    void PostDecoderMessage(std::unique_ptr<CMessage> message) override {
        if (const CCommunicationThread* watched = m_watched.load()) {
            const size_t waiting = watched->GetBacklogBytes();
            for (std::atomic<size_t>* most : {&m_mostWaiting, &m_stepMostWaiting}) {
                size_t seen = most->load();
                while (waiting > seen && !most->compare_exchange_weak(seen, waiting)) {
                }
            }
            DWORD portId = 0;
            if (message->GetCode() == DM_DEC_PASSING && message->GetDataLength() >= sizeof portId) {
                message->Reset();
                *message >> portId;
                if (portId == watched->GetPortID())
                    m_watchedPassings.fetch_add(1);
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto copy = std::make_unique<CMessage>(message->GetCode(), 0, 0, 0);
            *copy = *message;
            if (m_holding)
                m_held.push_back(std::move(message));
            m_posted.push_back({std::move(copy), NowMicroseconds()});
        }
        m_changed.notify_all();
    }
    size_t GetPortBacklogLimit() override { return m_backlogLimit; }
    QRVTIME GetCurrentTime() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_now;
    }
    std::string GetSerialDevice(int portNumber) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_devices.find(portNumber);
        return found == m_devices.end() ? std::string() : found->second;
    }
    std::string GetSwitchProtocolAccessCode() override { return kAccessCode; }
    bool IsP3TCPPort(DWORD tcpPort) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_p3Ports.count(tcpPort) != 0 || CDecoderPortServices::IsP3TCPPort(tcpPort);
    }

    void SetDevice(int portNumber, const std::string& device) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_devices[portNumber] = device;
    }
    void AddP3TCPPort(DWORD tcpPort) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_p3Ports.insert(tcpPort);
    }
    void SetNow(QRVTIME now) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_now = now;
    }
    // For ports made from now on.
    void SetBacklogLimit(size_t bytes) { m_backlogLimit = bytes; }
    // Holds the messages posted from now on (undigested) until Digest.
    void Hold(bool holding) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holding = holding;
    }
    // Destroys the messages held: the ports' backlogs empty.
    void Digest() {
        m_stepMostWaiting.store(0);
        std::vector<std::unique_ptr<CMessage>> held;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            held.swap(m_held);
        }
    }
    size_t HeldCount() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held.size();
    }
    // From now on: the most bytes `port` had waiting when it posted, and its passings.
    void Watch(const CCommunicationThread* port) {
        m_mostWaiting.store(0);
        m_watchedPassings.store(0);
        m_watched.store(port);
    }
    size_t MostWaiting() const { return m_mostWaiting.load(); }
    // The same since the last Digest began: a port that reads on while the digest still gives
    // bytes back stops with the limit reached though less than the limit waits once it is done.
    size_t StepMostWaiting() const { return m_stepMostWaiting.load(); }
    size_t WatchedPassings() const { return m_watchedPassings.load(); }
    // Waits until `condition` holds, looking again whenever a message comes; the condition may
    // take no lock of these services.
    bool WaitUntil(const std::function<bool()>& condition) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_until(lock, std::chrono::steady_clock::now() + kDeadline, condition);
    }

    // Waits until `count` messages that `match` have come; the last of them, or null at the
    // deadline. The message stays here; it is read from its start.
    CMessage* WaitFor(const std::function<bool(CMessage&)>& match, size_t count = 1) {
        std::unique_lock<std::mutex> lock(m_mutex);
        CMessage* found = nullptr;
        m_changed.wait_until(lock, std::chrono::steady_clock::now() + kDeadline, [&] {
            size_t seen = 0;
            for (Posted& posted : m_posted) {
                posted.message->Reset();
                if (match(*posted.message) && ++seen == count) {
                    found = posted.message.get();
                    break;
                }
            }
            return found != nullptr;
        });
        if (found)
            found->Reset();
        return found;
    }
    CMessage* WaitForCode(WORD code, size_t count = 1) {
        return WaitFor([code](CMessage& message) { return message.GetCode() == code; }, count);
    }
    // The first warning that equals `text`.
    bool WaitForWarning(const std::string& text) {
        return WaitFor([&](CMessage& message) {
                   return message.GetCode() == DM_THREAD_ADD_WARNING && Text(message) == text;
               }) != nullptr;
    }
    // The time the message came.
    INT64 PostedAt(const CMessage* message) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Posted& posted : m_posted)
            if (posted.message.get() == message)
                return posted.at;
        return 0;
    }

    size_t Count(WORD code) {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t count = 0;
        for (const Posted& posted : m_posted)
            count += posted.Code() == code;
        return count;
    }
    std::vector<std::string> Warnings() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> texts;
        for (Posted& posted : m_posted)
            if (posted.Code() == DM_THREAD_ADD_WARNING)
                texts.push_back(Text(*posted.message));
        return texts;
    }

    static std::string Text(CMessage& message) {
        message.Reset();
        std::string text;
        message >> text;
        return text;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Posted> m_posted;
    QRVTIME m_now = 1700000000000000LL;
    std::map<int, std::string> m_devices;
    std::set<DWORD> m_p3Ports;
    bool m_holding = false;
    std::vector<std::unique_ptr<CMessage>> m_held;
    size_t m_backlogLimit = kDefaultPortBacklogLimit;
    std::atomic<const CCommunicationThread*> m_watched{nullptr};
    std::atomic<size_t> m_stepMostWaiting{0};
    std::atomic<size_t> m_mostWaiting{0};
    std::atomic<size_t> m_watchedPassings{0};
};

inline CPortSettings SerialSettings(BYTE comNumber, int p98Mode, int opened = 1) {
    CPortSettings settings(CPortSettings::kTypeSerial);
    settings.SetSerialPort(comNumber);
    settings.SetP98Mode(p98Mode);
    settings.SetOpened(opened);
    return settings;
}

inline CPortSettings TcpSettings(WORD tcpPort, int opened = 1, const std::string& host = "127.0.0.1") {
    CPortSettings settings(CPortSettings::kTypeTCPIP);
    settings.SetHostname(host);
    settings.SetTcpPort(tcpPort);
    settings.SetOpened(opened);
    settings.SetAutoReconnect(1);
    return settings;
}

// A port record message (DM_PORT_ADD or DM_PORT_MODIFY) as the port list pushes it.
inline std::unique_ptr<CMessage> PortMessage(WORD code, DWORD portId, const CPortSettings& settings) {
    auto message = std::make_unique<CMessage>(code, 0, 0, 0);
    CPortSettings record = settings;
    record.SetID(portId);
    record.PortToMessage(*message);
    return message;
}

// A broadcast port record (DM_THREAD_BROADCAST) read back.
struct BroadcastPort {
    WORD event = 0;
    DWORD portId = 0;
    CPortSettings settings;
};
inline BroadcastPort ReadBroadcast(CMessage& message) {
    BroadcastPort port;
    message.Reset();
    message >> port.event >> port.portId;
    port.settings.MessageToPort(message);
    return port;
}
inline std::function<bool(CMessage&)> IsBroadcast(WORD event) {
    return [event](CMessage& message) {
        if (message.GetCode() != DM_THREAD_BROADCAST)
            return false;
        WORD code = 0;
        message >> code;
        return code == event;
    };
}

// A decoded record of the port: its code and port id.
inline std::function<bool(CMessage&)> IsRecord(WORD code, DWORD portId) {
    return [code, portId](CMessage& message) {
        if (message.GetCode() != code || message.GetDataLength() < 4)
            return false;
        DWORD id = 0;
        message >> id;
        return id == portId;
    };
}

// The transponder (without the marks P98 puts in its top bits) of the passing number `count`
// that port `portId` decoded; 0 when it did not come.
inline DWORD PassingTransponder(FakePortServices& services, DWORD portId, size_t count = 1) {
    CMessage* message = services.WaitFor(IsRecord(DM_DEC_PASSING, portId), count);
    if (message == nullptr)
        return 0;
    decodertest::PostedMessage passing(*message);
    passing.Next<DWORD>();
    passing.Next<BYTE>();
    return passing.Next<DWORD>() & 0x1FFFFFFF;
}

// A command for the decoders of a port.
inline std::unique_ptr<CMessage> Command(WORD code, DWORD portId, DWORD decoderId = kAllDecoders) {
    return decodertest::Command(code, decoderId, portId);
}

// A decoder that the server connects to: listens on loopback port 0.
class FakeTcpDecoder {
public:
    FakeTcpDecoder() { EXPECT_FALSE(m_listener.Open(platform::kIpv4Loopback, 0)); }
    WORD Port() const { return m_listener.GetLocalPort(); }
    // Takes the next connection; false at the deadline.
    bool Accept() { return !m_listener.Accept(m_connection, 20000); }
    bool Send(const Bytes& bytes) { return !m_connection.SendAll(bytes.data(), bytes.size(), 20000); }
    bool Send(const std::string& text) { return Send(Bytes(text.begin(), text.end())); }
    // Exactly `count` bytes from the server, or what came before the deadline.
    Bytes Read(size_t count) {
        Bytes bytes(count);
        size_t received = 0;
        m_connection.ReceiveExactly(bytes.data(), count, 20000, &received);
        bytes.resize(received);
        return bytes;
    }
    // Whether the server ended the connection (reads until the end of the stream).
    bool SeesEnd() {
        BYTE block[256];
        size_t received = 0;
        for (;;) {
            std::error_code error = m_connection.ReceiveSome(block, sizeof block, received, 20000);
            if (error)
                return error == platform::SocketErrc::kPeerClosed;
        }
    }
    void Disconnect() { m_connection.Close(); }
    void StopListening() { m_listener.Close(); }
    platform::TcpConnection& Connection() { return m_connection; }

private:
    platform::TcpListener m_listener;
    platform::TcpConnection m_connection;
};

// The P3 records in a block of bytes, by type.
class P3Reader : private CP3ParserListener {
public:
    P3Reader() { m_parser.SetListener(this); }
    // Adds the bytes; returns the records that they completed.
    std::vector<std::unique_ptr<CP3Record>> Add(const Bytes& bytes) {
        m_parser.AddData(bytes.data(), static_cast<DWORD>(bytes.size()));
        return std::exchange(m_records, {});
    }

private:
    void OnRecordsAvailable(CP3Parser* parser) override {
        while (std::unique_ptr<CP3Record> record = parser->PopRecord())
            m_records.push_back(std::move(record));
    }
    CP3Parser m_parser;
    std::vector<std::unique_ptr<CP3Record>> m_records;
};

// A framed P98 command line as the server sends it.
inline std::string P98Command(const std::string& body) {
    return decodertest::P98Line(body);
}

}  // namespace porttest
