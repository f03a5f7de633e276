// CDecoderUDPServer: the decoder UDP service. Network decoders speak P3 in UDP datagrams: the
// second generation listens on port 5400, the third on 5403. The service, one object with a
// thread of its own,
//   - receives every datagram that reaches its two sockets (ports 5300 and 5303) and decodes it
//     with its own P3 protocol (request ids checked), which posts the records to the decoder
//     manager like any port's protocol;
//   - broadcasts decoder commands addressed to no port (port id 0xFFFFFFFF);
//   - scans: asks every network decoder for its version and settings, and probes the serial
//     ports for decoders that answer in P98;
//   - synchronises decoder clocks: broadcasts a get-time command, times the answers, and sends
//     the same command to every decoder port.
//
// An answer that arrives within 100 ms of the last get-time broadcast on its socket carries its
// delay (measured on the monotonic clock) into the get-time records decoded from it: the decoder
// list reads it as the network lag of that decoder.
//
// Every port number, the destination address of the broadcasts, the range of COM numbers probed
// and the probe's wait for an answer are settings (CDecoderUDPSettings); the defaults are those of
// the decoders. The sockets are bound without address reuse, so that a second server of the
// computer is refused its ports instead of sharing them (a decoder's answer reaches one socket of
// a shared port only): a socket that cannot be bound is told once as a warning of the decoder
// manager (beginning with kDecoderUDPUnavailableWarning), with the settings that move the ports. A
// service without sockets receives nothing and its sends are lost.
//
// Ownership: the decoder manager's port list owns the service; the services object outlives it.
// The service owns its sockets and both protocols; it only refers to the port threads, which the
// port list adds before it starts them and removes before it deletes them.
//
// Threads: the service's thread runs ThreadMainLoop, ProcessMessage and everything they call,
// including both protocols and the sockets. Other threads only push messages, and the port list
// (the decoder manager's thread) adds and removes port threads: m_portsMutex guards that list.
// The thread waits for datagrams and for its wake together, so a queued message is handled at
// once.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/MessageThread.h"
#include "platform/Mutex.h"
#include "platform/Socket.h"
#include "platform/Types.h"
#include "platform/UdpSocket.h"

class CCommunicationThread;
class CDecoderPortServices;
class CIniFile;
class CP3Protocol;
class CP98Protocol;

struct CDecoderUDPSettings {
    // Local ports of the two sockets, and the decoders' ports their datagrams go to (0: none go).
    WORD pulsor2Port = 5300;
    WORD pulsor3Port = 5303;
    WORD pulsor2DecoderPort = 5400;
    WORD pulsor3DecoderPort = 5403;
    // Where the datagrams go: every decoder of the local network by default.
    DWORD destination = platform::MakeIpv4(255, 255, 255, 255);
    // The COM numbers the scan probes, first to last.
    int firstSerialPort = 1;
    int lastSerialPort = 8;
    // How long a probed line may take to begin its answer.
    int probeAnswerMs = 200;

    // The keys of `section`; a missing or unusable value keeps its default.
    static CDecoderUDPSettings Read(CIniFile& file, const std::string& section);
};

class CDecoderUDPServer : public CQRVMessageThread {
public:
    // Answers that arrive this soon after a get-time broadcast carry their delay.
    static constexpr INT64 kSyncWindowMicroseconds = 100000;
    // One datagram is read with at most this many bytes.
    static constexpr size_t kReceiveSize = 4096;
    // How soon a synchronisation that waits for the clock to move on looks at it again.
    static constexpr int kSyncRetryMs = 1;
    // The probe: a P98 version request for every decoder, without the CRC of framed commands.
    static constexpr char kSerialProbe[] = "\x01?;;0;33;1;\r\n";
    static constexpr size_t kSerialProbeSize = sizeof kSerialProbe - 1;
    // The most a probed line's answer is read with, and its pauses and total time.
    static constexpr size_t kProbeAnswerSize = 512;
    static constexpr int kProbeIntervalMs = 500;
    static constexpr int kProbeTotalMs = 500 + 3 * static_cast<int>(kProbeAnswerSize);

    // Both protocols (P3 with request-id checking on); no sockets yet.
    CDecoderUDPServer(CDecoderPortServices* module, const CDecoderUDPSettings& settings = {});
    // Stops the thread; the sockets close.
    ~CDecoderUDPServer() override;

    CDecoderUDPServer(const CDecoderUDPServer&) = delete;
    CDecoderUDPServer& operator=(const CDecoderUDPServer&) = delete;

    // Opens both sockets (failures ignored) and starts the thread.
    void Start() override;
    // Clears the running flag, wakes the thread and waits for it to end.
    void Stop() override;
    // Queues the message and wakes the thread.
    BOOL PushMessage(std::unique_ptr<CMessage> message) override;
    // A queued message when there is one, else a wait for datagrams or a wake.
    void ThreadMainLoop() override;
    // DM_THREAD_SCAN_NETWORK, DM_THREAD_SYNCHRONIZE and the commands DM_DEC_RESET,
    // DM_DEC_NET_SETTINGS, DM_DEC_TIMING_SETTINGS and DM_DEC_GET_TIME; others are dropped.
    void ProcessMessage(std::unique_ptr<CMessage> message) override;

    // The port list's ports, walked by the clock synchronisation. From the port list's thread.
    void AddPortThread(CCommunicationThread* port);
    void RemovePortThread(CCommunicationThread* port);

    // The delay of an answer received at `receivedAt` after a broadcast stamped `stamp` (both
    // monotonic microseconds; no stamp before the first broadcast): set when it is less than
    // kSyncWindowMicroseconds.
    static std::optional<INT64> AnswerDelay(INT64 receivedAt, std::optional<INT64> stamp);

    // The local ports the sockets got (the settings' ports, or the system's pick for 0); 0 while
    // a socket is not open. For tests.
    WORD GetPulsor2Port() const { return m_pulsor2Port; }
    WORD GetPulsor3Port() const { return m_pulsor3Port; }

private:
    // Which of the two sockets.
    enum class Generation { kPulsor2, kPulsor3 };

    bool CreateUDPSocket(platform::UdpSocket& socket, WORD port);
    void OnScanNetwork();
    void OnScanSerialPorts();
    // Probes one COM number; silent on every failure.
    void ProbeSerialPort(int portNumber);
    void OnSyncTime();
    void OnSendData(CMessage& message);

    // Reads the datagrams waiting on the socket (a bounded number) and decodes them.
    void Receive(Generation generation);
    bool Send(Generation generation, const std::vector<BYTE>& bytes, bool stamp);
    bool SendPulsor2(const std::vector<BYTE>& bytes, bool stamp);
    bool SendPulsor3(const std::vector<BYTE>& bytes, bool stamp);
    bool SendAll(const std::vector<BYTE>& bytes, bool stamp);
    // A warning for the decoder manager.
    void AddWarning(const std::string& text);

    static INT64 MonotonicMicroseconds();

    CDecoderPortServices* const m_module;
    const CDecoderUDPSettings m_settings;

    // The thread's own from Start on.
    platform::UdpSocket m_pulsor2Socket;
    platform::UdpSocket m_pulsor3Socket;
    WORD m_pulsor2Port = 0;
    WORD m_pulsor3Port = 0;
    std::unique_ptr<CP3Protocol> m_p3;
    std::unique_ptr<CP98Protocol> m_p98;
    std::vector<BYTE> m_receiveBuffer;
    std::optional<INT64> m_pulsor2SyncStamp;
    std::optional<INT64> m_pulsor3SyncStamp;
    // A synchronisation asked while the clock still read the last request's time.
    bool m_syncDeferred = false;

    platform::SocketPoller m_poller;

    platform::Mutex m_portsMutex;
    std::vector<CCommunicationThread*> m_ports GUARDED_BY(m_portsMutex);  // not owned
};
