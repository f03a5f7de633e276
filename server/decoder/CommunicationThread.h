// CCommunicationThread: one decoder port (a serial line or a TCP connection to one decoder line)
// with a thread of its own. It owns the port's settings (CPortSettings), the protocol object that
// decodes what arrives and encodes commands (P98 or P3), and a send queue of bytes for the
// decoder. CSerialThread and CSocketThread make the connection itself.
//
// The port list of the decoder manager creates the port, reads its settings, starts it and talks
// to it through PushMessage: port records (DM_PORT_ADD, DM_PORT_MODIFY) and decoder commands. The
// port reports back only by posting local messages through CDecoderPortServices: its port record
// after every change (DM_THREAD_BROADCAST), warnings (DM_THREAD_ADD_WARNING, the port's short
// description first) and the loss of a TCP connection (DM_THREAD_CLOSE_PORT). Its protocol posts
// the decoded records the same way. The port never calls the decoder manager otherwise.
//
// The thread sleeps until there is something to do: a queued message, bytes from the line, room
// to write queued bytes, or a wake. PushMessage and PushData wake it, so a command reaches a
// quiet line at once. Bytes for the decoder go out whole and in order; a write the line cannot
// take at once waits in the queue, nothing queued is ever thrown away (only a port that is not
// open refuses new bytes).
//
// A damaged message costs only itself: the port gives a warning and goes on.
//
// What the port reads is bounded by what the decoder manager has digested: the records its
// protocol posts are counted in a CPortBacklog, and while too many bytes of them wait the port
// stops reading (the decoder then waits in its TCP window or on its line); nothing read is
// dropped. What the protocol throws away of the bytes it is given (noise, damaged or too long
// lines, passings of decoders it does not know yet) becomes a port warning: the first loss at
// once, later ones summed up at most every kLossReportInterval, the rest when the port closes.
//
// Opening: Opened of the port record is the state of the line; the operator's choice (the Opened
// of the last record applied, or of the settings file) is kept apart and is what WriteSettings
// stores, so a line that could not be opened, or was lost, is opened again after a restart. A
// failed opening gives the warning "Unable to Open Decoder Port" with the system's reason; an
// automatic retry that fails again says nothing new. The port list retries ports that reconnect
// automatically (CThreadList::OnTimerEvent).
//
// Ownership: the port list owns the port; the services object must outlive it. The port owns its
// protocol and its send queue; nothing queued is ever dropped but by a port that is not open.
//
// Closing: ClosePort may come from the port list's thread while the port thread runs; it is then
// handed to the port thread, which does it before anything else, and the caller waits for it
// (at most as long as a connection attempt in progress takes). So the connection itself is only
// ever touched by one thread.
//
// Threads:
//   - the port's own thread runs ThreadMainLoop and everything it calls (message handlers,
//     SendReceive, ProcessReceivedData, OpenPort, the protocol);
//   - the port list's thread calls ReadSettings, WriteSettings and CreateProtocol before Start,
//     Start, Stop, PushMessage, PortToMessage, PortToString, ClosePort and the flag accessors;
//   - the UDP service's thread calls PushData and GetSettings.
// m_settingsMutex guards m_settings; m_sendMutex guards the send queue; the flags are atomic.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "kernel/MessageThread.h"
#include "platform/Mutex.h"
#include "platform/Socket.h"
#include "platform/Types.h"
#include "server/decoder/BaseProtocol.h"
#include "server/decoder/DecoderMessageId.h"
#include "server/decoder/PortSettings.h"

class CDecoderPortServices;
class CPortBacklog;
class CIniFile;
class CKXBuffer;

class CCommunicationThread : public CQRVMessageThread {
public:
    // Bytes read from the line are handed to the protocol in chunks of at most this many.
    static constexpr size_t kReceiveChunk = 8192;
    // A pass of SendReceive reads at most this many chunks, so that a decoder that floods its
    // line cannot keep the port from its queued messages.
    static constexpr int kChunksPerPass = 8;
    // What the protocol threw away is told at most this often (the first loss at once).
    static constexpr std::chrono::seconds kLossReportInterval{10};

    // Targets of the switch-protocol command.
    static constexpr DWORD kTargetP98 = 98;
    static constexpr DWORD kTargetP3 = 3;

    // `type` is CPortSettings::kTypeSerial or kTypeTCPIP; the other settings start at their
    // initial values (COM1, 9600 baud, TCP port 5100, closed, no protocol).
    CCommunicationThread(DWORD portId, CDecoderPortServices* module, BYTE type);
    // Stops the thread when it still runs. Reports nothing more; the connection closes with
    // the subclass's members.
    ~CCommunicationThread() override;

    void Start() override;
    // Clears the running flag, wakes the thread wherever it waits and waits for it to end.
    void Stop() override;
    // Queues the message and wakes the thread.
    BOOL PushMessage(std::unique_ptr<CMessage> message) override;
    // One turn: a queued message when there is one, else one pass of SendReceive, which waits.
    void ThreadMainLoop() override;
    // DM_PORT_ADD, DM_PORT_MODIFY and the decoder commands; other codes are dropped.
    void ProcessMessage(std::unique_ptr<CMessage> message) override;

    // Ends the connection and clears Opened, connected, the lost-connection flag and reconnect
    // pending. From any thread: called on another thread while the port thread runs, it hands
    // the work to the port thread and returns once it is done, so the connection is never
    // touched by two threads.
    void ClosePort();

    // True when the section holds a port; then the protocol is made for the settings read.
    bool ReadSettings(const std::string& section, CIniFile& file);
    void WriteSettings(const std::string& section, CIniFile& file) const;
    // Replaces the protocol object by the one the settings choose.
    void CreateProtocol();

    // Appends the port record.
    void PortToMessage(CKXBuffer& message) const;
    // "Port 2 [COM 1]" / "Port 2 [COM 1 (9600, 8, None, 1)]", "Port 3 [TCP/IP 5400]" /
    // "Port 3 [TCP/IP Host (decoder, 5400)]".
    std::string PortToString(bool shortForm) const;

    // Appends bytes to the send queue and wakes the thread; nothing for empty bytes or while
    // the port is not open. From any thread.
    void PushData(const std::vector<BYTE>& bytes);
    // Moves up to `maximum` bytes from the front of the send queue into `destination`.
    DWORD PopData(BYTE* destination, DWORD maximum);
    // Bytes waiting in the send queue.
    size_t GetSendCount() const;

    DWORD GetPortID() const { return m_portId; }
    BYTE GetType() const { return m_type; }
    // A copy of the settings, under their lock.
    CPortSettings GetSettings() const;
    bool IsOpened() const;
    // The operator's choice: the Opened of the last port record applied (or of the settings
    // file), whatever became of the line.
    bool IsOpenWanted() const { return m_openWanted.load(); }
    bool IsAutoReconnect() const;
    bool IsConnected() const { return m_connected.load(); }
    bool IsReconnectPending() const { return m_reconnectPending.load(); }
    // Set by the port list when it starts an automatic reconnection.
    void SetReconnectPending(bool pending) { m_reconnectPending.store(pending); }
    // The protocol a decoder must be told to speak after it sent the chunk `bytes`, or 0: on a
    // P98 port a chunk that begins with '#' or '@', or the first chunk after the protocol was
    // made for P98Mode (which clears `awaitingFirstRecord`); on a P3 port a chunk of exactly 7
    // bytes that begins with '#', or of more than 3 that begins with SOH, '#' or '@' and TAB.
    static DWORD SwitchTarget(bool p3Port, const BYTE* bytes, DWORD count, bool& awaitingFirstRecord);
    // The protocol, for tests and for the port's own thread; null when there is none.
    CBaseProtocol* GetProtocol() const { return m_protocol.get(); }
    // Bytes of posted records the decoder manager has not digested yet.
    size_t GetBacklogBytes() const;
    size_t GetBacklogLimit() const;

protected:
    // Connects; true when connected afterwards. The base cannot connect. A subclass tells why
    // an opening failed with SetOpenFailure.
    virtual bool OpenPort();
    // Ends the connection; the port thread (or nobody, once the thread stopped) calls it. The
    // subclass also clears the flags of ClosePort, through ClearConnectionFlags.
    virtual void CloseConnection();
    // One pass of reading and writing while connected: waits until the line has bytes, can take
    // queued bytes, or the thread is woken.
    virtual void SendReceive();

    // Hands a chunk read from the line to the protocol, then tells a decoder that speaks the
    // other protocol to switch.
    void ProcessReceivedData(const BYTE* bytes, DWORD count);
    // A warning for the decoder manager: the short description, " (Tel: n)" when there is a
    // telephone number, then `text` as it stands.
    void AddWarning(const std::string& text);
    // The port record with `eventCode` (DM_PORT_ADD or DM_PORT_MODIFY) for the subscribers.
    void BroadcastPort(WORD eventCode);
    // Reports the loss of the connection to the decoder manager, once per connection, and
    // clears connected and reconnect pending.
    void SendClosePortToManager();
    // Connected, and after a lost connection the port list closes the port.
    void SetConnected(bool connected) { m_connected.store(connected); }
    bool IsLostConnectionReported() const { return m_lostConnection.load(); }
    // What ClosePort clears: Opened, connected, the lost-connection flag, reconnect pending.
    void ClearConnectionFlags();
    // Waits until the thread is woken (a message, queued data, a stop, room to read again) or a
    // loss report is due. For a port that has no connection to wait on, or may not read from it.
    void WaitForWake();
    // What a wait on the connection (GetPoller().WaitOne) said: true when the connection is
    // ready; false when the thread was woken (its queue comes first), the time passed or the
    // wait failed.
    bool ConnectionReady(const std::error_code& error, bool ready);
    // Whether the port may read now: false while too much of what it posted waits undigested
    // (it is woken when it may again).
    bool MayRead();
    // How long a wait may last: until a loss report is due, else no limit.
    int GetWaitTimeout() const;
    // Why the last OpenPort failed, for the warning (the system's text; empty: no reason known).
    void SetOpenFailure(const std::string& why) { m_openFailure = why; }

    // What a connection reads without waiting: up to `capacity` bytes into `data`, their count in
    // `received`; std::errc::timed_out when nothing waits.
    using ReadSome = std::function<std::error_code(BYTE* data, size_t capacity, size_t& received)>;
    // What a connection writes without waiting; std::errc::resource_unavailable_try_again when it
    // takes nothing now.
    using WriteSome = std::function<std::error_code(const BYTE* data, size_t size, size_t& written)>;
    // Reads what has arrived, in chunks of up to kReceiveChunk handed to ProcessReceivedData, at
    // most kChunksPerPass of them, and only while MayRead. Returns the error that ended the
    // reading (bytes read before it were handed on), or nothing once the connection is empty or
    // reading has to wait.
    std::error_code ReceiveAvailable(const ReadSome& read);
    // Writes queued bytes until the queue is empty or the connection takes no more; what it did
    // not take stays queued. Returns the error of a failed write, or nothing.
    std::error_code SendQueued(const WriteSome& write);
    CDecoderPortServices* GetServices() const { return m_module; }
    // The thread's wake: a subclass waits on its connection with it in SendReceive.
    platform::SocketPoller& GetPoller() { return m_poller; }
    // The system's text for `error` as a warning (it ends with a line break).
    void AddSystemWarning(const std::error_code& error);

private:
    void OnAddPort(CMessage& message);
    void OnModifyPort(CMessage& message);
    void OnSendData(CMessage& message);
    // Reads fields 3 to 15 of a port record into a copy, checks it and, when it can be used,
    // makes it the settings and replaces the protocol. Otherwise gives a warning and changes
    // nothing: false.
    bool MessageToPort(CMessage& message);
    // Runs OpenPort and keeps its result in Opened; a failure is told (once for a series of
    // automatic retries, `retry`). Ends a pending reconnection either way.
    bool OpenAndRemember(bool retry);
    // Collects what the protocol threw away; tells it when `now` or when a report is due.
    void TakeLosses();
    void ReportLosses(bool now);
    void SetOpened(bool opened);
    // The protocol that `settings` choose, or null.
    std::unique_ptr<CBaseProtocol> MakeProtocol(const CPortSettings& settings) const;
    // The close that ClosePort asked for on another thread, when there is one.
    void ServeCloseRequest();
    // The settings as the port thread (or the module before Start) reads them: it alone writes
    // them, so it reads without the mutex.
    const CPortSettings& OwnSettings() const NO_THREAD_SAFETY_ANALYSIS { return m_settings; }
    bool IsOwnThread() const { return m_threadId.load() == std::this_thread::get_id(); }

    CDecoderPortServices* const m_module;
    const DWORD m_portId;
    const BYTE m_type;

    mutable platform::Mutex m_settingsMutex;
    // Written with the mutex held; other threads read it with the mutex held, the port thread
    // (the only writer once it runs) reads it without, through OwnSettings.
    CPortSettings m_settings GUARDED_BY(m_settingsMutex);

    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_lostConnection{false};
    std::atomic<bool> m_reconnectPending{false};
    // Copy of P98Mode taken when the protocol is made; cleared by the first chunk on a P98 port.
    bool m_awaitingFirstRecord = false;

    // Set from every port record applied and from the settings file; never by a failure.
    std::atomic<bool> m_openWanted{false};
    // Port thread: why the last opening failed, and whether a failure was told since the line
    // was last open.
    std::string m_openFailure;
    bool m_openFailureReported = false;

    // Shared with every record posted and not yet digested; the protocol posts through it.
    std::shared_ptr<CPortBacklog> m_backlog;
    // Made before Start or on the port thread; used on the port thread only.
    std::unique_ptr<CBaseProtocol> m_protocol;
    // Port thread: losses not told yet, and when they were last told.
    CReceiveLosses m_losses;
    std::chrono::steady_clock::time_point m_lossesToldAt{};
    bool m_lossesTold = false;
    // The port thread's room for received chunks.
    std::vector<BYTE> m_receiveBuffer;

    // Copies up to `maximum` bytes from the front of the send queue, leaving them there; after a
    // write DropData removes what went out. Only the port thread takes bytes out of the queue,
    // so what it copied is still at the front.
    DWORD PeekData(BYTE* destination, DWORD maximum) const;
    void DropData(size_t count);
    // Under m_sendMutex: up to `maximum` queued bytes into `destination`; their count.
    size_t CopyQueued(BYTE* destination, size_t maximum) const REQUIRES(m_sendMutex);
    // Under m_sendMutex: takes `count` bytes from the front of the queue.
    void RemoveQueued(size_t count) REQUIRES(m_sendMutex);

    mutable platform::Mutex m_sendMutex;
    // The bytes from m_sendStart on wait to be written, oldest first.
    std::vector<BYTE> m_sendQueue GUARDED_BY(m_sendMutex);
    size_t m_sendStart GUARDED_BY(m_sendMutex) = 0;

    platform::SocketPoller m_poller;
    std::atomic<std::thread::id> m_threadId{};

    platform::Mutex m_closeMutex;
    std::condition_variable m_closeDone;
    // Guarded by m_closeMutex: closes asked for by other threads and not yet done. Read without
    // the lock (as the atomic) by the port thread to see whether it has work.
    std::atomic<int> m_closeRequests{0};
};
