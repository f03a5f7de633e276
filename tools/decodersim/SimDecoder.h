// One simulated transponder decoder, without a line of its own: it takes the bytes the timing
// server sends and gives the bytes a decoder would answer, and it turns crossings into passing
// records. SimStation puts it on a TCP port or a serial line.
//
// P3: binary records framed by the kernel's P3 parser, with the record types and tags the
// server's P3 protocol reads. The decoder keeps every passing in its memory, numbered from 1,
// and answers the passings-info question with its session (key and id, which the server sets)
// and the range of numbers it holds, so that a server that missed passings (a gap in the
// numbers, or a restart) asks for them again: they come back marked as resent, followed by the
// resend record that closes the range. A decoder switched on has session id 0 and takes the key
// it is first asked with. Clock: the decoder's clock is GPS-synchronised UTC, set from outside
// (SetClock); passings carry their own times.
//
// P98: text lines framed as the server's P98 protocol frames them (SOH, text, "x" and the
// CRC-16, CR LF), with the small decoder number. A P98 decoder keeps no sessions and numbers
// no passings, so it cannot resend.
//
// Threads: none of its own; the caller serialises every call.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kernel/P3Parser.h"
#include "platform/Types.h"

class CP98Protocol;

namespace decodersim {

enum class Protocol { kP3, kP98 };

struct DecoderSettings {
    Protocol protocol = Protocol::kP3;
    // The decoder id of P3 records (the low 24 bits show as its MAC address).
    DWORD decoderId = 0x00A51D01;
    // The decoder number of P98 lines.
    int decoderNumber = 3;
    std::string name = "SimDecoder";
    std::string version = "4.2";
    WORD build = 210;
    bool gps = true;
};

// What a decoder has answered and done, for the caller to wait on.
struct DecoderCounts {
    size_t requests = 0;  // commands read from the server
    size_t versionAnswers = 0;
    size_t timeAnswers = 0;
    size_t sessionSettings = 0;  // passings-info settings taken
    size_t resendRequests = 0;
    size_t resent = 0;  // passings sent again
};

class SimDecoder : private CP3ParserListener {
public:
    static constexpr DWORD kNoPassing = 0xFFFFFFFF;

    explicit SimDecoder(const DecoderSettings& settings);
    ~SimDecoder() override;
    SimDecoder(const SimDecoder&) = delete;
    SimDecoder& operator=(const SimDecoder&) = delete;

    const DecoderSettings& Settings() const { return m_settings; }

    // What a decoder says when a line to the server opens: its status, and on a P98 line (where
    // the server learns the decoder's number from it) its version first.
    std::vector<BYTE> Hello();
    std::vector<BYTE> Status();
    // Bytes from the server; the answers are appended to `answers`.
    void Receive(const BYTE* bytes, size_t count, std::vector<BYTE>& answers);
    // A crossing: kept in memory under the next number; its record is appended to `record`.
    void Pass(DWORD transponder, QRVTIME time, std::vector<BYTE>& record);
    // The decoder's clock, for its time answers.
    void SetClock(QRVTIME now) { m_clock = now; }
    // The memory cleared, as an operator does between heats: passings are numbered from 1 again.
    void ClearMemory() { m_memory.clear(); }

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
    // The answer line to a command line whose framing is checked, or nothing.
    std::string AnswerP98(const std::string& line);
    // The record of stored passing `number`, resent or not.
    void PassingRecord(DWORD number, bool resent, std::vector<BYTE>& out);
    void ResendRecords(DWORD first, DWORD last, std::vector<BYTE>& out);
    CP3Record& Begin(WORD type);
    void End(std::vector<BYTE>& out);
    std::string Line(const std::string& text) const;
    static std::string Seconds(QRVTIME time);

    DecoderSettings m_settings;
    CP3Parser m_parser;
    std::unique_ptr<CP98Protocol> m_p98;
    std::string m_received;                  // P98 bytes waiting for the end of their line
    std::vector<BYTE>* m_answers = nullptr;  // while Receive runs
    std::vector<Stored> m_memory;            // passing n at index n - 1
    DWORD m_sessionId = 0;
    DWORD m_sessionKey = 0;
    bool m_sessionKeyKnown = false;
    QRVTIME m_clock = 0;
    DecoderCounts m_counts;
};

}  // namespace decodersim
