// A simulated decoder on a line of its own, served by a thread: listening on a TCP port for the
// timing server (which connects to its decoders), or at the far end of a pseudo-terminal serial
// line (whose terminal end the server opens as a COM port).
//
// The thread answers the server at once. Passings come from the caller (Pass, or a whole race
// through a SimRaceScript); a muted decoder still keeps them in memory but the server misses
// them, which is how a passing gets lost on the way and comes back through the restore path.
// The decoder's memory outlives a connection: a server that goes and comes back (a restart)
// finds it on its next connection.
//
// On TCP the decoder introduces itself when the server connects. On a serial line it cannot know
// when the server opens it, so it repeats its introduction every half second until the server
// has addressed it.
//
// A decoder of its own on the P3 port (5403) that several tests can use at the same time:
// ListenLoopback picks a free address of the loopback network (127.x.y.z) for it.
//
// Threads: every public call from any thread; one mutex guards the decoder and the line.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Mutex.h"
#include "platform/Socket.h"
#include "tools/decodersim/SimDecoder.h"

namespace decodersim {

struct StationState {
    DecoderCounts counts;
    size_t connections = 0;  // connections the server made so far
    bool connected = false;
    bool addressed = false;  // the server sent something on this connection
    size_t memory = 0;       // passings the decoder holds
    size_t sent = 0;         // passing records sent as they happened
    size_t received = 0;     // bytes the server sent
    DWORD sessionId = 0;
};

class SimStation {
public:
    // The P3 port of a decoder on a network.
    static constexpr WORD kP3Port = 5403;

    ~SimStation();
    SimStation(const SimStation&) = delete;
    SimStation& operator=(const SimStation&) = delete;

    // Listens on `address`:`port`; nullptr and the reason in `error` when it cannot.
    static std::unique_ptr<SimStation> ListenTcp(const DecoderSettings& settings, DWORD address, WORD port,
                                                 std::string& error);
    // Listens on `port` of a loopback address no other station of this machine holds.
    static std::unique_ptr<SimStation> ListenLoopback(const DecoderSettings& settings, WORD port,
                                                      std::string& error);
    // Opens a new pseudo-terminal; LineName() is the device the server opens.
    static std::unique_ptr<SimStation> OpenSerialLine(const DecoderSettings& settings, std::string& error);

    DWORD GetAddress() const { return m_address; }
    WORD GetPort() const { return m_port; }
    const std::string& LineName() const { return m_lineName; }
    // "127.1.2.3:5403" or the line's device.
    std::string Where() const;

    // A crossing: kept, and sent unless muted or without a server.
    void Pass(DWORD transponder, QRVTIME time);
    void SetMuted(bool muted);
    // The decoder's memory cleared while the line stays up: passings are numbered from 1 again.
    void ClearMemory();
    void SetClock(QRVTIME now);
    void SendStatus();
    // Ends the server's connection (a cable pulled); the station listens on.
    void Disconnect();

    StationState State();
    // Waits until `done` holds for the state, or `timeout` passed; whether it held.
    bool WaitUntil(const std::function<bool(const StationState&)>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    explicit SimStation(const DecoderSettings& settings);
    void Start();
    void RunTcp();
    void RunSerial();
    // Sends on the current line; a failed send drops the connection. Under the mutex.
    void SendLocked(const std::vector<BYTE>& bytes) REQUIRES(m_mutex);
    void DropLocked() REQUIRES(m_mutex);
    void ReceivedLocked(const BYTE* bytes, size_t count) REQUIRES(m_mutex);
    StationState StateLocked() const REQUIRES(m_mutex);

    platform::Mutex m_mutex;
    std::condition_variable m_changed;
    SimDecoder m_decoder GUARDED_BY(m_mutex);
    platform::TcpConnection m_connection GUARDED_BY(m_mutex);
    bool m_live GUARDED_BY(m_mutex) = false;  // connected and not dropped
    bool m_muted GUARDED_BY(m_mutex) = false;
    bool m_addressed GUARDED_BY(m_mutex) = false;
    size_t m_connections GUARDED_BY(m_mutex) = 0;
    size_t m_sent GUARDED_BY(m_mutex) = 0;
    size_t m_received GUARDED_BY(m_mutex) = 0;

    platform::TcpListener m_listener;  // the thread's, once started
    // The pseudo-terminal's controlling end (written under the mutex, read by the thread) and its
    // terminal end, held open so that the controlling end never sees a hang-up.
    int m_master = -1;
    int m_terminal = -1;
    DWORD m_address = 0;
    WORD m_port = 0;
    std::string m_lineName;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace decodersim
