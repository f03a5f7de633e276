/*
 * Plays a timing decoder towards the server: passings given to Pass are kept in memory, and
 * request bytes given to Receive produce answers as P3 records or P98 text lines. P3 and datagram
 * bytes go through the line's parser, which calls back OnRecordsAvailable and so AnswerP3; P98
 * bytes are cut into lines for AnswerP98. Nothing is sent here: answers are appended to the
 * caller's buffer. The lines share one memory, clock, session and set of counters, and one record
 * builder, so a record opened with Begin must be closed with End before the next.
 */
#include "tools/decodersim/SimDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fmt/format.h"
#include "kernel/QRVException.h"
#include "platform/Coding.h"
#include "server/decoder/P3Protocol.h"
#include "server/decoder/P98Protocol.h"

namespace decodersim {

namespace {

// The P98 framing is the server's own; the protocol object needs somewhere to post what it
// decodes, which the decoder side never asks it to.
class NoServices : public CProtocolServices {
public:
    void PostDecoderMessage(std::unique_ptr<CMessage> /*message*/) override {}
};

// One static object for all decoders, because the P98 protocol object keeps working with the
// pointer it was given and must not outlive its target.
NoServices& Services() {
    static NoServices services;
    return services;
}

// A missing tag gives false and leaves the value as it was. AnswerP3 uses the result to tell a
// question, whose tags are empty, from a setting that carries values.
template <class T>
bool ReadField(CP3Record& record, BYTE tag, T& value) {
    const CP3Field* field = record.FieldFind(tag);
    if (field == nullptr)
        return false;
    platform::SpanReader reader(field->GetData(), field->GetDataLength());
    return reader.Read(value);
}

// An address as the P3 records carry it: the number whose most significant byte is the first
// octet.
DWORD WireAddress(DWORD address) {
    BYTE octets[4];
    std::memcpy(octets, &address, sizeof octets);
    return DWORD(octets[0]) << 24 | DWORD(octets[1]) << 16 | DWORD(octets[2]) << 8 | DWORD(octets[3]);
}

// "a;b;c;d" of an address, as P98 lines carry it.
std::string AddressFields(DWORD address) {
    BYTE octets[4];
    std::memcpy(octets, &address, sizeof octets);
    return fmt::format("{};{};{};{}", octets[0], octets[1], octets[2], octets[3]);
}

// Passing flags: resent from the decoder's memory. GPS byte: UTC clock, synchronised.
constexpr WORD kFlagResent = 0x02;
constexpr BYTE kGPSSynchronised = 0x03;
// Version options: a GPS receiver is supported.
constexpr DWORD kOptionGPS = 0x01;
// Network settings: the address is static.
constexpr BYTE kAddressStatic = 1;
// P98 system kinds.
constexpr int kSystemGetTime = 10;
constexpr int kSystemVersion = 33;
constexpr int kSystemSwitchProtocol = 37;
constexpr int kSystemIPAddress = 67;
constexpr int kSystemNetmask = 68;
// The switch command's target code for P3.
constexpr int kTargetP3 = 2;
// Times are counted in microseconds; Seconds uses this to split them for P98 lines.
constexpr QRVTIME kMicroseconds = 1000000;

}  // namespace

SimLine::SimLine(Protocol protocol, bool datagrams) : m_protocol(protocol), m_datagrams(datagrams) {}

SimLine::~SimLine() = default;

SimDecoder::SimDecoder(const DecoderSettings& settings)
    : m_settings(settings),
      m_ownLine(settings.protocol, false),
      m_p98(std::make_unique<CP98Protocol>(0, &Services())) {}

SimDecoder::~SimDecoder() = default;

// Stops a running clock: from here Now returns exactly this time until Pass, SetClock or RunClock
// changes it.
void SimDecoder::SetClock(QRVTIME now) {
    m_clock = now;
    m_clockRuns = false;
}

// Remembers the start time and the moment it was set; Now works out the rest. A rate of 1 is real
// time, 2 runs twice as fast, and a rate slightly off 1 gives a drifting decoder clock.
void SimDecoder::RunClock(QRVTIME now, double rate) {
    m_clock = now;
    m_clockRate = rate;
    m_clockSince = std::chrono::steady_clock::now();
    m_clockRuns = true;
}

QRVTIME SimDecoder::Now() const {
    if (!m_clockRuns)
        return m_clock;
    // Measured with the steady clock, so that a change of the computer's time does not move the
    // decoder. With rate 2, 1.5 s elapsed are 1500000 microseconds, which add 3000000 to m_clock.
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - m_clockSince);
    return m_clock + static_cast<QRVTIME>(std::llround(static_cast<double>(elapsed.count()) * m_clockRate));
}

// Opens a record that already carries the decoder id. The builder holds one record at a time, so a
// forgotten End shows up here as an exception. The reference is for adding fields until End is
// called.
CP3Record& SimDecoder::Begin(WORD type) {
    CP3Record* record = m_builder.BeginCreateRecord(type, 0);
    if (record == nullptr)
        ThrowQRVException("a decoder record is still being built");
    *record->AddField(CP3Protocol::kTagDecoderID) << m_settings.decoderId;
    return *record;
}

void SimDecoder::End(std::vector<BYTE>& out) {
    std::vector<BYTE> bytes;
    m_builder.EndCreateRecord(bytes);
    // Appended, not assigned: one answer can consist of several records, as in ResendRecords.
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::string SimDecoder::Line(const std::string& text) const {
    return m_p98->FrameCommand(text);
}

std::string SimDecoder::Seconds(QRVTIME time) {
    // The fraction is padded to six digits: 12000345 gives "12.000345", where an unpadded 345
    // would read as a different time.
    return fmt::format("{}.{:06}", time / kMicroseconds, time % kMicroseconds);
}

std::string SimDecoder::VersionLine() const {
    // Name and version quoted; positions 6 to 9 unused; then type, decoder id and firmware.
    return Line(fmt::format("$;{};0;{};\"{}\";\"{}\";0;0;0;0;{};{};{};", m_settings.decoderNumber,
                            kSystemVersion, m_settings.name, m_settings.version, m_settings.type,
                            m_settings.decoderId, m_settings.build));
}

// What the decoder says first on a new connection. In P98 the version line comes before the
// status; in P3 the status record stands alone, and the version is given only when asked for.
std::vector<BYTE> SimDecoder::Hello(const SimLine& line) {
    std::vector<BYTE> out;
    if (line.GetProtocol() == Protocol::kP98) {
        const std::string version = VersionLine();
        out.assign(version.begin(), version.end());
    }
    std::vector<BYTE> status = Status(line);
    out.insert(out.end(), status.begin(), status.end());
    return out;
}

std::vector<BYTE> SimDecoder::Status(const SimLine& line) {
    std::vector<BYTE> out;
    if (line.GetProtocol() == Protocol::kP98) {
        // Noise 12, 25 degrees, 13.8 V, mains, GPS.
        const std::string text =
            Line(fmt::format("#;{};0;12;0;25;13.8;1;{};", m_settings.decoderNumber, m_settings.gps ? 1 : 0));
        out.assign(text.begin(), text.end());
        return out;
    }
    // The same readings as in the P98 line above: noise 12, 25 degrees, and 13.8 V in tenths of a
    // volt as 138.
    CP3Record& record = Begin(CP3Protocol::kRecordStatus);
    *record.AddField(1) << WORD{12};
    *record.AddField(6) << BYTE{m_settings.gps ? kGPSSynchronised : BYTE{0}};
    *record.AddField(7) << BYTE{25};
    *record.AddField(8) << BYTE{1};
    *record.AddField(9) << BYTE{138};
    *record.AddField(10) << BYTE{m_settings.gps ? BYTE{8} : BYTE{0}};
    End(out);
    return out;
}

// A passing's number is its place in m_memory counted from 1, so entries must not be removed or
// reordered. A standing clock is set to the passing's time, with a negative time taken as 0; a
// running clock is left alone.
void SimDecoder::Pass(DWORD transponder, QRVTIME time) {
    m_memory.push_back({transponder, time});
    if (!m_clockRuns)
        m_clock = std::max<QRVTIME>(time, 0);
}

void SimDecoder::Pass(DWORD transponder, QRVTIME time, std::vector<BYTE>& record) {
    Pass(transponder, time);
    // m_ownLine stands for a plain connection in the decoder's own protocol, so the caller gets
    // the record without having a line.
    std::vector<BYTE> bytes = LastPassingRecord(m_ownLine);
    record.insert(record.end(), bytes.begin(), bytes.end());
}

std::vector<BYTE> SimDecoder::LastPassingRecord(const SimLine& line) {
    std::vector<BYTE> out;
    if (m_memory.empty())
        return out;
    // Numbers count from 1, so the size of the memory is the number of the newest passing.
    const DWORD number = static_cast<DWORD>(m_memory.size());
    if (line.GetProtocol() == Protocol::kP98) {
        const std::string text = PassingLine(number);
        out.assign(text.begin(), text.end());
        return out;
    }
    PassingRecord(number, false, out);
    return out;
}

// The number must lie between 1 and the size of the memory, as it is used as an index without a
// check. The line itself does not carry the number; only the P3 record does.
std::string SimDecoder::PassingLine(DWORD number) const {
    const Stored& stored = m_memory[number - 1];
    // Hits 12, strength 90, status 2: loop 1.
    return Line(fmt::format("@;{};0;{};{};12;90;2;", m_settings.decoderNumber, stored.transponder,
                            Seconds(stored.time)));
}

// The number must be one that m_memory holds. The resent flag is the only difference between a
// passing sent live and the same one sent again on request.
void SimDecoder::PassingRecord(DWORD number, bool resent, std::vector<BYTE>& out) {
    const Stored& stored = m_memory[number - 1];
    CP3Record& record = Begin(CP3Protocol::kRecordPassing);
    *record.AddField(1) << number;
    *record.AddField(3) << stored.transponder;
    *record.AddField(4) << stored.time;
    *record.AddField(5) << WORD{90};
    *record.AddField(6) << WORD{12};
    *record.AddField(8) << WORD{resent ? kFlagResent : WORD{0}};
    if (m_settings.gps)
        *record.AddField(12) << kGPSSynchronised;
    End(out);
}

// With five passings held, a request for 3 to 9 sends 3, 4 and 5; a request starting at 0 or 6
// sends nothing, not even the closing record. The request is counted in each case.
void SimDecoder::ResendRecords(DWORD first, DWORD last, std::vector<BYTE>& out) {
    ++m_counts.resendRequests;
    const DWORD held = static_cast<DWORD>(m_memory.size());
    if (held == 0 || first == 0 || first > held)
        return;
    // Besides keeping to what is held, this makes the loop end: with the largest DWORD as last,
    // the condition number <= last could never become false.
    last = std::min(last, held);
    for (DWORD number = first; number <= last; ++number) {
        PassingRecord(number, true, out);
        ++m_counts.resent;
    }
    // Closes the answer with the range after the limit, so the server learns what was really sent:
    // 3 to 5 in the example above.
    CP3Record& record = Begin(CP3Protocol::kRecordResendPassings);
    *record.AddField(1) << first;
    *record.AddField(2) << last;
    End(out);
}

// The bytes may hold part of a request or several; the rest of an unfinished one stays in the line
// until more arrives. A datagram line is read as P3 whatever protocol it was made with.
void SimDecoder::Receive(SimLine& line, const BYTE* bytes, size_t count, std::vector<BYTE>& answers) {
    if (line.GetProtocol() == Protocol::kP3 || line.IsDatagrams()) {
        // OnRecordsAvailable gets only the parser, so the line and the answer buffer reach
        // AnswerP3 through these two members. They are set only while AddData runs, which
        // therefore has to call the listener before it returns.
        m_line = &line;
        m_answers = &answers;
        line.m_parser.SetListener(this);
        line.m_parser.AddData(bytes, static_cast<DWORD>(count));
        m_line = nullptr;
        m_answers = nullptr;
        return;
    }
    line.m_received.append(reinterpret_cast<const char*>(bytes), count);
    for (size_t end = line.m_received.find('\n'); end != std::string::npos;
         end = line.m_received.find('\n')) {
        std::string text = line.m_received.substr(0, end + 1);
        // Removed before the checks: a rejected line goes on with "continue", and the same line
        // would be found again for ever if it were still there.
        line.m_received.erase(0, end + 1);
        // The last SOH counts, so the remains of a broken line in front of a good one are dropped.
        // A line without SOH, or with a wrong checksum, gets no answer.
        const size_t soh = text.rfind('\x01');
        if (soh == std::string::npos)
            continue;
        text.erase(0, soh);
        // This call must also leave the bare line in text, without the SOH, because AnswerP98
        // expects the first field to be exactly "?".
        if (!m_p98->CheckCRC16(text))
            continue;
        const std::string answer = AnswerP98(line, text);
        answers.insert(answers.end(), answer.begin(), answer.end());
    }
}

void SimDecoder::OnRecordsAvailable(CP3Parser* parser) {
    // Takes records until the parser has none left, since one block of bytes may complete several
    // requests.
    while (std::unique_ptr<CP3Record> record = parser->PopRecord())
        AnswerP3(*record);
}

// Leaves the record open, so that the caller can add the request id before closing it with End.
// The third value repeats the decoder's own address.
CP3Record& SimDecoder::NetworkRecord(WORD type) {
    CP3Record& record = Begin(type);
    const DWORD settings[] = {WireAddress(m_settings.address), WireAddress(m_settings.netmask),
                              WireAddress(m_settings.address), 0};
    *record.AddField(1) << BYTE{0};
    // The first form reports the addresses in tags 2 to 5, the second in 8 to 11.
    const BYTE first = type == CP3Protocol::kRecordNetwork ? 2 : 8;
    for (BYTE i = 0; i < 4; ++i)
        *record.AddField(static_cast<BYTE>(first + i)) << settings[i];
    if (type == CP3Protocol::kRecordNetworkV2)
        *record.AddField(7) << kAddressStatic;
    return record;
}

void SimDecoder::AnswerP3(CP3Record& request) {
    // Counted before the address check, so requests meant for another decoder are included.
    ++m_counts.requests;
    // Commands for another decoder are not ours; a command without an id is for every decoder.
    DWORD addressed = m_settings.decoderId;
    if (ReadField(request, CP3Protocol::kTagDecoderID, addressed) && addressed != m_settings.decoderId)
        return;
    const bool network = m_line != nullptr && m_line->IsDatagrams();
    std::vector<BYTE>& out = *m_answers;
    // The answers to the decoder UDP service echo the request's id.
    QRVTIME requestId = 0;
    const bool hasRequestId = ReadField(request, CP3Protocol::kTagRequestID, requestId);
    // Has to run before End, because it adds a field to the open record. It also counts the answer
    // when the line is a datagram one.
    auto echo = [&](CP3Record& record) {
        if (hasRequestId)
            *record.AddField(CP3Protocol::kTagRequestID) << requestId;
        if (network)
            ++m_counts.networkAnswers;
    };
    switch (request.GetType()) {
        case CP3Protocol::kRecordVersion: {
            ++m_counts.versionAnswers;
            CP3Record& record = Begin(CP3Protocol::kRecordVersion);
            *record.AddField(1) << static_cast<BYTE>(m_settings.type);
            record.AddField(2)->WriteBytes(m_settings.name.data(),
                                           static_cast<DWORD>(m_settings.name.size()));
            record.AddField(3)->WriteBytes(m_settings.version.data(),
                                           static_cast<DWORD>(m_settings.version.size()));
            *record.AddField(4) << DWORD{0x00040200};
            *record.AddField(10) << m_settings.build;
            *record.AddField(12) << DWORD{m_settings.gps ? kOptionGPS : 0};
            echo(record);
            End(out);
            break;
        }
        case CP3Protocol::kRecordNetwork:
        case CP3Protocol::kRecordNetworkV2: {
            // A question has its tags empty; a setting of new addresses is not taken.
            DWORD address = 0;
            // Tags 2 and 8 are the address in the first and second form. If one carries a value,
            // the request is a setting and is left without an answer.
            if (ReadField(request, request.GetType() == CP3Protocol::kRecordNetwork ? 2 : 8, address))
                break;
            CP3Record& record = NetworkRecord(request.GetType());
            echo(record);
            End(out);
            break;
        }
        case CP3Protocol::kRecordPassingsInfo: {
            if (network)
                break;
            DWORD key = 0;
            const bool hasKey = ReadField(request, 2, key);
            // The request id tells the two uses apart: with it, the record sets session and key
            // and gets no answer; without it, the record asks for session, key and the range of
            // passings held.
            if (hasRequestId) {
                // A setting: the server's session from now on.
                DWORD session = 0;
                if (hasKey && ReadField(request, 1, session)) {
                    m_sessionKey = key;
                    m_sessionId = session;
                    m_sessionKeyKnown = true;
                    ++m_counts.sessionSettings;
                }
                break;
            }
            // The first question that brings a key fixes it while none is known. Later questions
            // do not change it; only a setting does.
            if (!m_sessionKeyKnown && hasKey) {
                m_sessionKey = key;
                m_sessionKeyKnown = true;
            }
            const DWORD held = static_cast<DWORD>(m_memory.size());
            // Tags 3 and 4 are the first and last number held: 1 and 5 for five passings, and
            // kNoPassing twice for an empty memory.
            CP3Record& record = Begin(CP3Protocol::kRecordPassingsInfo);
            *record.AddField(1) << m_sessionId;
            *record.AddField(2) << m_sessionKey;
            *record.AddField(3) << (held == 0 ? kNoPassing : DWORD{1});
            *record.AddField(4) << (held == 0 ? kNoPassing : held);
            End(out);
            break;
        }
        case CP3Protocol::kRecordResendPassings: {
            if (network)
                break;
            DWORD first = 0;
            DWORD last = 0;
            if (ReadField(request, 1, first) && ReadField(request, 2, last))
                ResendRecords(first, last, out);
            break;
        }
        case CP3Protocol::kRecordGetTime: {
            if (!hasRequestId)
                break;
            // Datagram answers are left out here, as echo counts them in networkAnswers.
            if (!network)
                ++m_counts.timeAnswers;
            // Read once, so that the decoder time and the GPS time in the answer are equal even
            // while the clock runs.
            const QRVTIME now = Now();
            CP3Record& record = Begin(CP3Protocol::kRecordGetTime);
            *record.AddField(1) << now;
            *record.AddField(4) << WORD{0};
            if (m_settings.gps)
                *record.AddField(5) << now;
            echo(record);
            End(out);
            break;
        }
        default:
            break;  // timing settings, display, beeps: nothing a race needs
    }
}

std::string SimDecoder::AnswerP98(SimLine& line, const std::string& text) {
    ++m_counts.requests;
    // Fields by position, empty ones kept: "?;3;0;10;" asks decoder 3, "?;;;10;" every decoder.
    std::vector<std::string> fields;
    size_t begin = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        // A field counts only when its ";" has come: "?;3;0;10;" gives "?", "3", "0" and "10", and
        // text after the last ";" is dropped.
        if (text[at] == ';') {
            fields.push_back(text.substr(begin, at - begin));
            begin = at + 1;
        }
    }
    if (fields.size() < 4 || fields[0] != "?")
        return {};
    if (!fields[1].empty() && fields[1] != std::to_string(m_settings.decoderNumber))
        return {};
    const int number = m_settings.decoderNumber;
    // A kind that is not a number becomes 0 in atoi and so ends in the default case, without an
    // answer.
    switch (std::atoi(fields[3].c_str())) {
        case kSystemVersion:
            ++m_counts.versionAnswers;
            return VersionLine();
        case kSystemGetTime:
            ++m_counts.timeAnswers;
            return Line(fmt::format("$;{};0;{};{};", number, kSystemGetTime, Seconds(Now())));
        case kSystemIPAddress:
            return Line(
                fmt::format("$;{};0;{};1;{};", number, kSystemIPAddress, AddressFields(m_settings.address)));
        case kSystemNetmask:
            return Line(
                fmt::format("$;{};0;{};1;{};", number, kSystemNetmask, AddressFields(m_settings.netmask)));
        // With the constants above, "?;3;0;37;2;" switches decoder 3 to P3. The only effect is the
        // line's flag; no answer is given, whether the switch is taken or not.
        case kSystemSwitchProtocol:
            // A P3 decoder told to speak P3 does so on its P3 port from now on.
            if (fields.size() > 4 && std::atoi(fields[4].c_str()) == kTargetP3 &&
                m_settings.protocol == Protocol::kP3)
                line.m_switched = true;
            return {};
        default:
            return {};
    }
}

}  // namespace decodersim
