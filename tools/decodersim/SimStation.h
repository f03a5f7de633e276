// A simulated decoder on lines of its own, each served by a thread: listening on TCP ports for
// the timing server (which connects to its decoders), or at the far end of a pseudo-terminal
// serial line (whose terminal end the server opens as a COM port); on the network it also
// answers the decoder UDP service on the decoders' UDP port.
//
// The threads answer the server at once. Passings come from the caller (Pass, or a whole race
// through a SimRaceScript); a muted decoder still keeps them in memory but the server misses
// them, which is how a passing gets lost on the way and comes back through the restore path.
// The decoder's memory outlives a connection: a server that goes and comes back (a restart)
// finds it on its next connection.
//
// A P3 decoder on a network listens on its P3 port and, as decoders do, on the text protocol's
// port (NetworkPorts::textPort) of the same address, where it speaks P98 until the server
// switches it to P3 (that connection then ends). Its passings go to its P3 connection, and to the
// text connection while it has no P3 one.
//
// On TCP the decoder introduces itself when the server connects. On a serial line it cannot know
// when the server opens it, so it repeats its introduction every half second until the server
// has addressed it.
//
// A decoder of its own on the P3 port (5403) that several tests can use at the same time:
// ListenLoopback picks a free address of the loopback network (127.x.y.z) for it, where every
// port it asks for is free.
//
// Threads: every public call from any thread; one mutex guards the decoder and the lines.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Mutex.h"
#include "platform/Socket.h"
#include "platform/UdpSocket.h"
#include "tools/decodersim/SimDecoder.h"

namespace decodersim {

struct StationState {
    DecoderCounts counts;
    size_t connections = 0;  // connections the server made so far, on every port
    bool connected = false;
    bool addressed = false;  // the server sent something on a connection that is open
    size_t memory = 0;       // passings the decoder holds
    size_t sent = 0;         // passing records sent as they happened
    size_t received = 0;     // bytes the server sent
    DWORD sessionId = 0;
};

// Where a station on the network listens besides its own protocol's port.
struct NetworkPorts {
    // A P3 decoder's text-protocol port, on the station's address (0: none).
    WORD textPort = 0;
    // The UDP port it answers the decoder UDP service on (0: none), on `udpAddress` (none: the
    // station's address).
    WORD udpPort = 0;
    std::optional<DWORD> udpAddress;
};

class SimStation {
public:
    // The P3 port of a decoder on a network, its UDP port, and the text protocol's port.
    static constexpr WORD kP3Port = 5403;
    static constexpr WORD kUdpPort = 5403;
    static constexpr WORD kP98Port = 5100;

    ~SimStation();
    SimStation(const SimStation&) = delete;
    SimStation& operator=(const SimStation&) = delete;

    // Listens on `address`:`port` (and the other ports of `network`); nullptr and the reason in
    // `error` when it cannot.
    static std::unique_ptr<SimStation> ListenTcp(const DecoderSettings& settings, DWORD address, WORD port,
                                                 std::string& error, const NetworkPorts& network = {});
    // Listens on `port` (and the other ports of `network`) of a loopback address no other
    // station of this machine holds.
    static std::unique_ptr<SimStation> ListenLoopback(const DecoderSettings& settings, WORD port,
                                                      std::string& error, const NetworkPorts& network = {});
    // Opens a new pseudo-terminal; LineName() is the device the server opens.
    static std::unique_ptr<SimStation> OpenSerialLine(const DecoderSettings& settings, std::string& error);

    DWORD GetAddress() const { return m_address; }
    WORD GetPort() const { return m_port; }
    const std::string& LineName() const { return m_lineName; }
    // "127.1.2.3:5403" or the line's device.
    std::string Where() const;
    // The other ports, as "text protocol on 127.1.2.3:5100, UDP on 127.1.2.3:5403"; empty for none.
    std::string WhereElse() const;

    // A crossing: kept, and sent unless muted or without a server.
    void Pass(DWORD transponder, QRVTIME time);
    void SetMuted(bool muted);
    // The decoder's memory cleared while the line stays up: passings are numbered from 1 again.
    void ClearMemory();
    // Switched off and on so quickly that the line comes back at once (SimDecoder::PowerCycle).
    void PowerCycle();
    // The decoder's clock, held at `now`, or running from `now` at `rate`.
    void SetClock(QRVTIME now);
    void RunClock(QRVTIME now, double rate);
    QRVTIME Now();
    void SendStatus();
    // Ends the server's connections (a cable pulled); the station listens on.
    void Disconnect();

    StationState State();
    // Waits until `done` holds for the state, or `timeout` passed; whether it held.
    bool WaitUntil(const std::function<bool(const StationState&)>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    // One TCP port with the server's connection to it, or the serial line.
    struct StreamLine {
        StreamLine(Protocol protocol) : line(protocol, false) {}
        SimLine line;
        platform::TcpListener listener;  // the thread's, once started
        platform::TcpConnection connection;
        bool live = false;  // connected and not dropped
        bool addressed = false;
        size_t connections = 0;
    };

    explicit SimStation(const DecoderSettings& settings);
    // Opens the listeners on `address`; false and the reason in `error` when one cannot.
    bool Listen(DWORD address, WORD port, const NetworkPorts& network, std::string& error);
    void Start();
    void RunTcp(StreamLine& stream);
    void RunSerial(StreamLine& stream);
    void RunUdp();
    // Sends on the line; a failed send drops the connection. Under the mutex.
    void SendLocked(StreamLine& stream, const std::vector<BYTE>& bytes) REQUIRES(m_mutex);
    void DropLocked(StreamLine& stream) REQUIRES(m_mutex);
    void ReceivedLocked(StreamLine& stream, const BYTE* bytes, size_t count) REQUIRES(m_mutex);
    bool IsOpenLocked(const StreamLine& stream) const REQUIRES(m_mutex);
    StationState StateLocked() const REQUIRES(m_mutex);

    platform::Mutex m_mutex;
    std::condition_variable m_changed;
    SimDecoder m_decoder GUARDED_BY(m_mutex);
    bool m_muted GUARDED_BY(m_mutex) = false;
    size_t m_sent GUARDED_BY(m_mutex) = 0;
    size_t m_received GUARDED_BY(m_mutex) = 0;
    // The decoder's own protocol first; a P3 decoder's text port second. Fixed once started: the
    // threads hold references; the connections and flags are guarded by the mutex.
    std::vector<std::unique_ptr<StreamLine>> m_streams;
    SimLine m_network{Protocol::kP3, true};  // the UDP thread's
    platform::UdpSocket m_udp;               // the UDP thread's, once started

    // The pseudo-terminal's controlling end (written under the mutex, read by the thread) and its
    // terminal end, held open so that the controlling end never sees a hang-up.
    int m_master = -1;
    int m_terminal = -1;
    DWORD m_address = 0;
    WORD m_port = 0;
    DWORD m_udpAddress = 0;
    WORD m_udpPort = 0;
    std::string m_lineName;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

}  // namespace decodersim
