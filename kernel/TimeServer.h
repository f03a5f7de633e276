// CTimeServer: the time service. The timing server answers Time Protocol requests (RFC 868: on
// each TCP connection, 4 bytes, most significant first, holding the UTC seconds since 1900
// modulo 2^32); a console asks the server's computer for its time when it connects and then every
// minute (SynchronizeTime, called by the kernel).
//
// The server answers with its own time of day: the computer's clock plus its program's clock
// offset (SetClockOffset in kernel/Format.h), which follows the time base decoder, so that the
// consoles stamp flags on the clock the passings are timed on.
//
// A console does not set the computer's clock: it keeps the difference to the server's clock as
// the program's clock offset, which GetQRVTimeOfDay and GetTimeOfDay add. Only with the setting
// "SetSystemClock" does it set the computer's clock, and only when the system lets the process do
// so; otherwise the offset is kept as before. A console on the server's own computer (the package's
// address) keeps the offset only, whatever the setting: the server's time
// of day rests on the computer's clock, which the console must not move under it. The port
// is the setting "TimePort" (RFC 868 uses 37, which only a privileged process may listen on), the
// same number in the server and its consoles. A request is given up after a time limit, so an
// unreachable server or one that never answers cannot hold up the kernel thread.
//
// Ownership: the service owns its listener, its answering thread and its time source.
// Threads: Start, Stop and destruction on the owner's thread; SynchronizeTime and GetSyncTime on
// the kernel thread; the answering thread touches only the listener and its own connections. The
// time source is read by both threads, so it must be thread-safe.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kernel/KernelServices.h"
#include "platform/Socket.h"
#include "platform/Types.h"

class CIniFile;

// The clocks the time service reads and, when allowed, sets: the computer's own unless the owner
// gives others (tests give fixed readings). Every operation may be called from any thread.
class CTimeSource {
public:
    virtual ~CTimeSource();
    // The computer's clock: UTC microseconds since 1970, without the program's clock offset.
    virtual INT64 GetUtcMicroseconds() = 0;
    // The program's clock, which the server answers with: the computer's clock plus the
    // program's clock offset.
    virtual INT64 GetProgramUtcMicroseconds();
    // Milliseconds of a monotonic counter, for round trips.
    virtual INT64 GetTickMilliseconds() = 0;
    // Sets the computer's clock; false when the system refuses (the process lacks the right).
    virtual bool SetUtcMicroseconds(INT64 utcMicroseconds) = 0;
};

// The computer's clocks.
class CSystemTimeSource : public CTimeSource {
public:
    INT64 GetUtcMicroseconds() override;
    INT64 GetTickMilliseconds() override;
    bool SetUtcMicroseconds(INT64 utcMicroseconds) override;
};

struct CTimeServiceSettings {
    // Section keys in the kernel's settings file.
    static constexpr const char* kPortKey = "TimePort";
    static constexpr const char* kSetSystemClockKey = "SetSystemClock";

    // Where the server listens and the consoles ask; 0 lets the system pick the listening port.
    WORD port = 37;
    // Set the computer's clock instead of keeping an offset, where the system allows it.
    bool setSystemClock = false;
    // Limit for a whole request (connecting and reading the answer), and for sending an answer.
    int timeoutMs = 3000;

    // The settings of `section` in the kernel's settings file; missing keys keep the defaults.
    static CTimeServiceSettings Read(CIniFile& file, const std::string& section);
};

class CTimeServer : public CKernelTimeService {
public:
    // Seconds from 1900-01-01 to 1970-01-01: the Time Protocol value is the Unix time plus this,
    // modulo 2^32.
    static constexpr DWORD kTimeProtocolOffset = 2208988800u;
    // A measured difference to the server's clock up to this many microseconds changes nothing:
    // the protocol's value has whole seconds, rounded by the server.
    static constexpr INT64 kSyncToleranceMicroseconds = 1000000;

    // A null source means the computer's clocks.
    explicit CTimeServer(const CTimeServiceSettings& settings = {},
                         std::unique_ptr<CTimeSource> source = nullptr);
    // Stops the answering thread and closes the listener.
    ~CTimeServer() override;

    CTimeServer(const CTimeServer&) = delete;
    CTimeServer& operator=(const CTimeServer&) = delete;

    // Timing server only: listens on the port of the settings (any local address, backlog 10) and
    // starts the answering thread. When the port cannot be bound or listened on, nothing runs
    // (IsListening stays false) and nothing is shown.
    void Start() override;
    // Ends the answering thread and closes the listener.
    void Stop() override;
    // Asks the computer at `address` for its time and brings this program's clock to it (see the
    // file comment). Returns the server's time as Unix seconds (32-bit, valid until 2106), or 0
    // when the request fails.
    int SynchronizeTime(DWORD address) override;

    // Asks the Time Protocol server at `address` (port of the settings). `time` gets its value
    // plus half the round trip in whole seconds (round trip / 2000, rounded down), `roundTrip` the
    // milliseconds from before connecting to after reading. Returns 1, or 0 when no connection is
    // made within the time limit or fewer than 4 bytes come back within it.
    BOOL GetSyncTime(DWORD address, DWORD& time, DWORD& roundTrip);

    // The Time Protocol value of a UTC time: whole seconds, the next one from 500 ms on.
    static DWORD ToTimeProtocol(INT64 utcMicroseconds);

    bool IsListening() const { return m_running.load(); }
    // The port the listener has, for settings that let the system pick one.
    WORD GetListeningPort() const { return m_listener.GetLocalPort(); }

private:
    // The answering thread: accepts connections until Stop and answers each one.
    void AcceptRequests();
    // Sends the time on one accepted connection and closes it.
    void Answer(platform::TcpConnection& connection);

    CTimeServiceSettings m_settings;
    std::unique_ptr<CTimeSource> m_source;

    platform::TcpListener m_listener;  // opened by Start, closed by Stop (owner's thread)
    std::atomic<bool> m_running{false};
    std::thread m_thread;  // owner's thread only

    // Lets Stop cut short the pause after a failed accept.
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseEnded;
};
