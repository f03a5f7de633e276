// One simulated transponder decoder, without a line of its own: it takes the bytes the timing
// server sends on one of its lines (SimLine) and gives the bytes a decoder would answer there,
// and it turns crossings into passing records. SimStation puts it on TCP ports, a serial line and
// the decoders' UDP port.
//
// P3: binary records framed by the kernel's P3 parser, with the record types and tags the
// server's P3 protocol reads. The decoder keeps every passing in its memory, numbered from 1,
// and answers the passings-info question with its session (key and id, which the server sets)
// and the range of numbers it holds, so that a server that missed passings (a gap in the
// numbers, or a restart) asks for them again: they come back marked as resent, followed by the
// resend record that closes the range. A decoder switched on has session id 0 and takes the key
// it is first asked with.
//
// P98: text lines framed as the server's P98 protocol frames them (SOH, text, "x" and the
// CRC-16, CR LF), with the small decoder number; the version line also names the decoder id, its
// type and its firmware number. A P98 line keeps no sessions and numbers no passings, so it
// cannot resend. A P3 decoder also answers in P98 on a text line, as decoders do on their text
// port, until the server tells it to switch to P3 there (SimLine::IsSwitched).
//
// On the network (a datagram line) the decoder answers the decoder UDP service: its version, its
// network settings and its time, each answer echoing the request's id.
//
// Clock: the decoder's clock is GPS-synchronised UTC (without GPS just the decoder's clock), set
// from outside: held still (SetClock) or running on from a time at a rate (RunClock). Passings
// carry their own times; on a held clock a passing also moves the clock to its time.
//
// Threads: none of its own; the caller serialises every call.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "kernel/P3Parser.h"
#include "platform/Socket.h"
#include "platform/Types.h"

class CP98Protocol;

namespace decodersim {

enum class Protocol { kP3, kP98 };

struct DecoderSettings {
    // What the decoder speaks: a P3 decoder also answers P98 on a text line.
    Protocol protocol = Protocol::kP3;
    // The decoder id of P3 records (the low 24 bits show as its MAC address); P98 version lines
    // name it too.
    DWORD decoderId = 0x00A51D01;
    // The decoder number of P98 lines.
    int decoderNumber = 3;
    std::string name = "SimDecoder";
    std::string version = "4.2";
    // The firmware number: from 110 on a decoder speaks P3.
    WORD build = 210;
    // The type code: from 10 on a P3 decoder is reached on the newer TCP port (5403).
    int type = 10;
    bool gps = true;
    // The network settings it reports.
    DWORD address = platform::kIpv4Loopback;
    DWORD netmask = platform::MakeIpv4(255, 0, 0, 0);
};

// What a decoder has answered and done, for the caller to wait on.
struct DecoderCounts {
    size_t requests = 0;  // commands read from the server
    size_t versionAnswers = 0;
    size_t timeAnswers = 0;      // on its lines to the server, not on the network
    size_t sessionSettings = 0;  // passings-info settings taken
    size_t resendRequests = 0;
    size_t resent = 0;          // passings sent again
    size_t networkAnswers = 0;  // answers to the decoder UDP service
};

// One line of the decoder to the server, with what it has received there and not yet read.
class SimLine {
public:
    // `datagrams`: the network, where every datagram is a whole request.
    SimLine(Protocol protocol, bool datagrams);
    ~SimLine();
    SimLine(const SimLine&) = delete;
    SimLine& operator=(const SimLine&) = delete;

    Protocol GetProtocol() const { return m_protocol; }
    bool IsDatagrams() const { return m_datagrams; }
    // The server told the decoder to speak P3 on this text line: it speaks no more P98 here.
    bool IsSwitched() const { return m_switched; }

private:
    friend class SimDecoder;

    Protocol m_protocol;
    bool m_datagrams;
    bool m_switched = false;
    CP3Parser m_parser;
    std::string m_received;  // P98 bytes waiting for the end of their line
};

class SimDecoder : private CP3ParserListener {
public:
    static constexpr DWORD kNoPassing = 0xFFFFFFFF;

    explicit SimDecoder(const DecoderSettings& settings);
    ~SimDecoder() override;
    SimDecoder(const SimDecoder&) = delete;
    SimDecoder& operator=(const SimDecoder&) = delete;

    const DecoderSettings& Settings() const { return m_settings; }
    // The address its network settings report.
    void SetAddress(DWORD address) { m_settings.address = address; }

    // What a decoder says when a line to the server opens: its status, and on a P98 line (where
    // the server learns the decoder's number from it) its version first.
    std::vector<BYTE> Hello(const SimLine& line);
    std::vector<BYTE> Status(const SimLine& line);
    // Bytes from the server on `line`; the answers are appended to `answers`.
    void Receive(SimLine& line, const BYTE* bytes, size_t count, std::vector<BYTE>& answers);
    // A crossing: kept in memory under the next number.
    void Pass(DWORD transponder, QRVTIME time);
    // The record of the last passing kept, as `line` speaks.
    std::vector<BYTE> LastPassingRecord(const SimLine& line);

    // The same on a stream line of the decoder's own protocol, which the decoder holds.
    std::vector<BYTE> Hello() { return Hello(m_ownLine); }
    std::vector<BYTE> Status() { return Status(m_ownLine); }
    void Receive(const BYTE* bytes, size_t count, std::vector<BYTE>& answers) {
        Receive(m_ownLine, bytes, count, answers);
    }
    void Pass(DWORD transponder, QRVTIME time, std::vector<BYTE>& record);

    // The decoder's clock, held at `now`.
    void SetClock(QRVTIME now);
    // The clock runs from `now` on, `rate` times as fast as real time.
    void RunClock(QRVTIME now, double rate);
    QRVTIME Now() const;
    // The memory cleared, as an operator does between heats: passings are numbered from 1 again.
    void ClearMemory() { m_memory.clear(); }
    // Switched off and on (or its program started again): the memory cleared and the server's
    // session forgotten, so that it reports session 0 until a server sets it again.
    void PowerCycle() {
        m_memory.clear();
        m_sessionId = 0;
    }

    const DecoderCounts& Counts() const { return m_counts; }
    size_t MemorySize() const { return m_memory.size(); }
    DWORD SessionID() const { return m_sessionId; }
    DWORD SessionKey() const { return m_sessionKey; }

private:
    struct Stored {
        DWORD transponder;
        QRVTIME time;
    };

    void OnRecordsAvailable(CP3Parser* parser) override;
    void AnswerP3(CP3Record& request);
    // The answer lines to a command line whose framing is checked, or nothing.
    std::string AnswerP98(SimLine& line, const std::string& text);
    // The network settings record, its fields added, not yet ended.
    CP3Record& NetworkRecord(WORD type);
    // The record of stored passing `number`, resent or not.
    void PassingRecord(DWORD number, bool resent, std::vector<BYTE>& out);
    std::string PassingLine(DWORD number) const;
    void ResendRecords(DWORD first, DWORD last, std::vector<BYTE>& out);
    std::string VersionLine() const;
    CP3Record& Begin(WORD type);
    void End(std::vector<BYTE>& out);
    std::string Line(const std::string& text) const;
    static std::string Seconds(QRVTIME time);

    DecoderSettings m_settings;
    SimLine m_ownLine;
    CP3Parser m_builder;  // builds the answers
    std::unique_ptr<CP98Protocol> m_p98;
    // While Receive runs on a P3 or datagram line.
    SimLine* m_line = nullptr;
    std::vector<BYTE>* m_answers = nullptr;
    std::vector<Stored> m_memory;  // passing n at index n - 1
    DWORD m_sessionId = 0;
    DWORD m_sessionKey = 0;
    bool m_sessionKeyKnown = false;
    QRVTIME m_clock = 0;
    bool m_clockRuns = false;
    double m_clockRate = 1.0;
    std::chrono::steady_clock::time_point m_clockSince;
    DecoderCounts m_counts;
};

}  // namespace decodersim
