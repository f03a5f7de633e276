#include "tools/decodersim/SimDecoder.h"

#include <algorithm>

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

NoServices& Services() {
    static NoServices services;
    return services;
}

template <class T>
bool ReadField(CP3Record& record, BYTE tag, T& value) {
    const CP3Field* field = record.FieldFind(tag);
    if (field == nullptr)
        return false;
    platform::SpanReader reader(field->GetData(), field->GetDataLength());
    return reader.Read(value);
}

// Passing flags: resent from the decoder's memory. GPS byte: UTC clock, synchronised.
constexpr WORD kFlagResent = 0x02;
constexpr BYTE kGPSSynchronised = 0x03;
// P98 system kinds.
constexpr int kSystemGetTime = 10;
constexpr int kSystemVersion = 33;
constexpr QRVTIME kMicroseconds = 1000000;

}  // namespace

SimDecoder::SimDecoder(const DecoderSettings& settings)
    : m_settings(settings), m_p98(std::make_unique<CP98Protocol>(0, &Services())) {
    m_parser.SetListener(this);
}

SimDecoder::~SimDecoder() = default;

CP3Record& SimDecoder::Begin(WORD type) {
    CP3Record* record = m_parser.BeginCreateRecord(type, 0);
    if (record == nullptr)
        ThrowQRVException("a decoder record is still being built");
    *record->AddField(CP3Protocol::kTagDecoderID) << m_settings.decoderId;
    return *record;
}

void SimDecoder::End(std::vector<BYTE>& out) {
    std::vector<BYTE> bytes;
    m_parser.EndCreateRecord(bytes);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::string SimDecoder::Line(const std::string& text) const {
    return m_p98->FrameCommand(text);
}

std::string SimDecoder::Seconds(QRVTIME time) {
    return fmt::format("{}.{:06}", time / kMicroseconds, time % kMicroseconds);
}

std::vector<BYTE> SimDecoder::Hello() {
    std::vector<BYTE> out;
    if (m_settings.protocol == Protocol::kP98) {
        const std::string version = Line(fmt::format("$;{};0;{};\"{}\";\"{}\";", m_settings.decoderNumber,
                                                     kSystemVersion, m_settings.name, m_settings.version));
        out.assign(version.begin(), version.end());
    }
    std::vector<BYTE> status = Status();
    out.insert(out.end(), status.begin(), status.end());
    return out;
}

std::vector<BYTE> SimDecoder::Status() {
    std::vector<BYTE> out;
    if (m_settings.protocol == Protocol::kP98) {
        // Noise 12, 25 degrees, 13.8 V, mains, GPS.
        const std::string line =
            Line(fmt::format("#;{};0;12;0;25;13.8;1;{};", m_settings.decoderNumber, m_settings.gps ? 1 : 0));
        out.assign(line.begin(), line.end());
        return out;
    }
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

void SimDecoder::Pass(DWORD transponder, QRVTIME time, std::vector<BYTE>& record) {
    m_memory.push_back({transponder, time});
    if (m_settings.protocol == Protocol::kP98) {
        // Hits 12, strength 90, status 2: loop 1.
        const std::string line =
            Line(fmt::format("@;{};0;{};{};12;90;2;", m_settings.decoderNumber, transponder, Seconds(time)));
        record.insert(record.end(), line.begin(), line.end());
        return;
    }
    PassingRecord(static_cast<DWORD>(m_memory.size()), false, record);
}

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

void SimDecoder::ResendRecords(DWORD first, DWORD last, std::vector<BYTE>& out) {
    ++m_counts.resendRequests;
    const DWORD held = static_cast<DWORD>(m_memory.size());
    if (held == 0 || first == 0 || first > held)
        return;
    last = std::min(last, held);
    for (DWORD number = first; number <= last; ++number) {
        PassingRecord(number, true, out);
        ++m_counts.resent;
    }
    CP3Record& record = Begin(CP3Protocol::kRecordResendPassings);
    *record.AddField(1) << first;
    *record.AddField(2) << last;
    End(out);
}

void SimDecoder::Receive(const BYTE* bytes, size_t count, std::vector<BYTE>& answers) {
    if (m_settings.protocol == Protocol::kP3) {
        m_answers = &answers;
        m_parser.AddData(bytes, static_cast<DWORD>(count));
        m_answers = nullptr;
        return;
    }
    m_received.append(reinterpret_cast<const char*>(bytes), count);
    for (size_t end = m_received.find('\n'); end != std::string::npos; end = m_received.find('\n')) {
        std::string line = m_received.substr(0, end + 1);
        m_received.erase(0, end + 1);
        const size_t soh = line.rfind('\x01');
        if (soh == std::string::npos)
            continue;
        line.erase(0, soh);
        if (!m_p98->CheckCRC16(line))
            continue;
        const std::string answer = AnswerP98(line);
        answers.insert(answers.end(), answer.begin(), answer.end());
    }
}

void SimDecoder::OnRecordsAvailable(CP3Parser* parser) {
    while (std::unique_ptr<CP3Record> record = parser->PopRecord())
        AnswerP3(*record);
}

void SimDecoder::AnswerP3(CP3Record& request) {
    ++m_counts.requests;
    // Commands for another decoder are not ours; a command without an id is for every decoder.
    DWORD addressed = m_settings.decoderId;
    if (ReadField(request, CP3Protocol::kTagDecoderID, addressed) && addressed != m_settings.decoderId)
        return;
    std::vector<BYTE>& out = *m_answers;
    switch (request.GetType()) {
        case CP3Protocol::kRecordVersion: {
            ++m_counts.versionAnswers;
            CP3Record& record = Begin(CP3Protocol::kRecordVersion);
            *record.AddField(1) << BYTE{1};
            record.AddField(2)->WriteBytes(m_settings.name.data(),
                                           static_cast<DWORD>(m_settings.name.size()));
            record.AddField(3)->WriteBytes(m_settings.version.data(),
                                           static_cast<DWORD>(m_settings.version.size()));
            *record.AddField(4) << DWORD{0x00040200};
            *record.AddField(10) << m_settings.build;
            *record.AddField(12) << DWORD{0};
            QRVTIME requestId = 0;
            if (ReadField(request, CP3Protocol::kTagRequestID, requestId))
                *record.AddField(CP3Protocol::kTagRequestID) << requestId;
            End(out);
            break;
        }
        case CP3Protocol::kRecordPassingsInfo: {
            DWORD key = 0;
            const bool hasKey = ReadField(request, 2, key);
            if (request.FieldFind(CP3Protocol::kTagRequestID) != nullptr) {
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
            if (!m_sessionKeyKnown && hasKey) {
                m_sessionKey = key;
                m_sessionKeyKnown = true;
            }
            const DWORD held = static_cast<DWORD>(m_memory.size());
            CP3Record& record = Begin(CP3Protocol::kRecordPassingsInfo);
            *record.AddField(1) << m_sessionId;
            *record.AddField(2) << m_sessionKey;
            *record.AddField(3) << (held == 0 ? kNoPassing : DWORD{1});
            *record.AddField(4) << (held == 0 ? kNoPassing : held);
            End(out);
            break;
        }
        case CP3Protocol::kRecordResendPassings: {
            DWORD first = 0;
            DWORD last = 0;
            if (ReadField(request, 1, first) && ReadField(request, 2, last))
                ResendRecords(first, last, out);
            break;
        }
        case CP3Protocol::kRecordGetTime: {
            QRVTIME requestId = 0;
            if (!ReadField(request, CP3Protocol::kTagRequestID, requestId))
                break;
            ++m_counts.timeAnswers;
            CP3Record& record = Begin(CP3Protocol::kRecordGetTime);
            *record.AddField(CP3Protocol::kTagRequestID) << requestId;
            *record.AddField(1) << m_clock;
            *record.AddField(4) << WORD{0};
            if (m_settings.gps)
                *record.AddField(5) << m_clock;
            End(out);
            break;
        }
        default:
            break;  // settings, display, beeps: nothing a race needs
    }
}

std::string SimDecoder::AnswerP98(const std::string& line) {
    ++m_counts.requests;
    // Fields by position, empty ones kept: "?;3;0;10;" asks decoder 3, "?;;;10;" every decoder.
    std::vector<std::string> fields;
    size_t begin = 0;
    for (size_t at = 0; at < line.size(); ++at) {
        if (line[at] == ';') {
            fields.push_back(line.substr(begin, at - begin));
            begin = at + 1;
        }
    }
    if (fields.size() < 4 || fields[0] != "?")
        return {};
    if (!fields[1].empty() && fields[1] != std::to_string(m_settings.decoderNumber))
        return {};
    const int kind = std::atoi(fields[3].c_str());
    std::string answer;
    if (kind == kSystemVersion) {
        ++m_counts.versionAnswers;
        answer = fmt::format("$;{};0;{};\"{}\";\"{}\";", m_settings.decoderNumber, kSystemVersion,
                             m_settings.name, m_settings.version);
    } else if (kind == kSystemGetTime) {
        ++m_counts.timeAnswers;
        answer = fmt::format("$;{};0;{};{};", m_settings.decoderNumber, kSystemGetTime, Seconds(m_clock));
    }
    return answer.empty() ? std::string() : Line(answer);
}

}  // namespace decodersim
