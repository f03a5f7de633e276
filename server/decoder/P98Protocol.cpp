#include "server/decoder/P98Protocol.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "platform/ScopeGuard.h"
#include "platform/Socket.h"
#include "server/decoder/DecoderMessageId.h"

namespace {

constexpr char kSeparators[] = ";,\t";
constexpr BYTE kLF = 0x0A;

// Record kinds and the system kinds handled.
constexpr char kKindStatus = '#';
constexpr char kKindPassing = '@';
constexpr char kKindSystem = '$';
constexpr INT64 kSystemError = 0;
constexpr INT64 kSystemGetTime = 10;
constexpr INT64 kSystemBeep = 15;
constexpr INT64 kSystemVersion = 33;
constexpr INT64 kSystemIPAddress = 67;
constexpr INT64 kSystemNetmask = 68;

// Decoders answer a get-time request with their clock only; the message carries this in place
// of the request id that a P3 reply echoes.
constexpr QRVTIME kP98GetTimeRequestID = 0x00000000CAFECAFELL;

// Decoder types of version records that name none.
constexpr DWORD kNoDecoderType = 0xFFFFFFFFu;

bool IsSeparator(char c) {
    return c == ';' || c == ',' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number at the start of `text` as atol reads it (blanks, a sign, digits up to the
// first other character; 0 without digits), held within +-10^15 so that any arithmetic on it
// stays in range.
INT64 ReadDecimal(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    constexpr INT64 kLimit = 1000000000000000LL;
    INT64 value = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at)
        value = std::min(kLimit, value * 10 + (text[at] - '0'));
    return negative ? -value : value;
}

// A number with a decimal fraction, as atof reads it; 0 when it is none.
double ReadReal(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '+'))
        text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && std::isfinite(value) ? value : 0;
}

// A text without its first and last character (the quotes of a version record's texts).
std::string Unquote(std::string_view text) {
    if (text.size() < 2)
        return {};
    return std::string(text.substr(1, text.size() - 2));
}

const char* ErrorDetailText(INT64 detail) {
    switch (detail) {
        case 1:
            return " (Wrong length of string)";
        case 2:
            return " (No CR)";
        case 3:
            return " (CRC Error)";
        case 4:
            return " (No decoder ID given)";
        case 5:
            return " (No record sequence number given)";
        case 6:
            return " (No command number)";
        case 7:
            return " (One or more parameters out of range)";
        default:
            return "";
    }
}

std::string ErrorText(INT64 errorClass, INT64 detail) {
    switch (errorClass) {
        case 1:
            return std::string("Syntax or CRC error") + ErrorDetailText(detail);
        case 2:
            return "Wrong decoder ID";
        case 3:
            return "Unknown command";
        default:
            return "Unknown error";
    }
}

// The four bytes of an address in the DWORD form of platform/Socket.h, first octet first.
void AppendHostOrderAddress(CKXBuffer& message, DWORD address) {
    BYTE octets[4];
    std::memcpy(octets, &address, sizeof octets);
    message.WriteBytes(octets, sizeof octets);
}

// "a;b;c;d" of an address of a message (network byte order).
std::string ReadAddressFields(CKXBuffer& message) {
    BYTE octets[4];
    message.ReadBytes(octets, sizeof octets);
    return fmt::format("{};{};{};{}", octets[0], octets[1], octets[2], octets[3]);
}

}  // namespace

INT64 StringToMicroseconds(std::string_view text) {
    QRV_TRY {
        size_t at = 0;
        while (at < text.size() && text[at] == ' ')
            ++at;
        bool negative = false;
        if (at < text.size() && (text[at] == '-' || text[at] == '+'))
            negative = text[at++] == '-';
        // Whole seconds beyond a few hundred thousand years cannot be a decoder's clock; held
        // there so that the microseconds stay in range.
        constexpr INT64 kMaximumSeconds = 1000000000000LL;
        INT64 seconds = 0;
        for (; at < text.size() && IsDigit(text[at]); ++at)
            seconds = std::min(kMaximumSeconds, seconds * 10 + (text[at] - '0'));
        INT64 fraction = 0;
        if (at < text.size() && text[at] == '.') {
            int digits = 0;
            for (++at; at < text.size() && IsDigit(text[at]) && digits < 6; ++at, ++digits)
                fraction = fraction * 10 + (text[at] - '0');
            for (; digits < 6; ++digits)
                fraction *= 10;
        }
        const INT64 microseconds = seconds * 1000000 + fraction;
        return negative ? -microseconds : microseconds;
    }
    QRV_CATCH("StringToMicroseconds()")
}

CP98Protocol::CP98Protocol(DWORD portId, CProtocolServices* module) : CBaseProtocol(portId, module) {
    m_buffer.reserve(kBufferSize);
}

CP98Protocol::~CP98Protocol() = default;

bool CP98Protocol::IsP3Protocol() const {
    return false;
}

void CP98Protocol::ClearBuffer() {
    m_losses.droppedBytes += m_buffer.size() - m_bufferStart;
    m_buffer.clear();
    m_bufferStart = 0;
}

CReceiveLosses CP98Protocol::TakeLosses() {
    return std::exchange(m_losses, CReceiveLosses{});
}

// ---- Receiving -----------------------------------------------------------------------------------

void CP98Protocol::AddData(const BYTE* bytes, DWORD count) {
    QRV_TRY {
        // Consumed bytes go once per call, also when a record throws: the next call goes on
        // after the record that failed.
        platform::ScopeGuard compact([this]() noexcept {
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_bufferStart));
            m_bufferStart = 0;
        });
        if (count > 0) {
            if (bytes == nullptr)
                ThrowQRVException("received bytes without a block");
            // A decoder that empties its memory, or a TCP backlog that drains, hands over far
            // more than one line at once: the chunk is taken whole, whatever its size, and only
            // what waits for the end of a line is bounded below.
            m_buffer.insert(m_buffer.end(), bytes, bytes + count);
        }
        while (m_bufferStart < m_buffer.size()) {
            const BYTE* begin = m_buffer.data() + m_bufferStart;
            const size_t size = m_buffer.size() - m_bufferStart;
            const void* soh = std::memchr(begin, kSOH, size);
            if (soh == nullptr) {
                m_losses.droppedBytes += size;
                m_bufferStart = m_buffer.size();
                return;
            }
            const size_t start = static_cast<size_t>(static_cast<const BYTE*>(soh) - m_buffer.data());
            m_losses.droppedBytes += start - m_bufferStart;
            m_bufferStart = start;
            const void* lf = std::memchr(m_buffer.data() + start, kLF, m_buffer.size() - start);
            if (lf == nullptr)
                break;
            const size_t end = static_cast<size_t>(static_cast<const BYTE*>(lf) - m_buffer.data()) + 1;
            // A line that lost its LF runs into the next one; the record is the last SOH's.
            size_t first = end - 1;
            while (m_buffer[first] != kSOH)
                --first;
            m_losses.droppedBytes += first - start;
            m_record.assign(reinterpret_cast<const char*>(m_buffer.data() + first), end - first);
            m_bufferStart = end;
            ParseRecord(m_record);
        }
        // A line that has not ended within kBufferSize bytes is no record: it goes, and what
        // still comes of it is noise before the next SOH.
        const size_t unfinished = m_buffer.size() - m_bufferStart;
        if (unfinished > kBufferSize) {
            m_losses.droppedBytes += unfinished;
            ++m_losses.refusedLines;
            m_bufferStart = m_buffer.size();
        }
    }
    QRV_CATCH("CP98Protocol::AddData()")
}

bool CP98Protocol::CheckCRC16(std::string& text) const {
    QRV_TRY {
        if (!text.empty())
            text.erase(0, 1);
        const size_t crlf = text.find("\r\n");
        if (crlf != std::string::npos)
            text.erase(crlf, 2);
        const size_t separator = text.find_last_of(kSeparators, std::string::npos, 3);
        if (separator == std::string::npos)
            return false;
        const std::string_view crcText = std::string_view(text).substr(separator + 1);
        if (crcText.size() >= 8 || crcText.size() < 2 || crcText[0] != 'x')
            return false;
        // The hex digits end at the first other character (a lone LF without CR among them).
        DWORD crc = 0;
        const auto result = std::from_chars(crcText.data() + 1, crcText.data() + crcText.size(), crc, 16);
        if (result.ec != std::errc())
            return false;
        text.resize(separator + 1);
        return m_crc.CalculateString(text.c_str()) == static_cast<WORD>(crc);
    }
    QRV_CATCH("CP98Protocol::CheckCRC16()")
}

void CP98Protocol::ParseRecord(std::string& text) {
    QRV_TRY {
        if (!CheckCRC16(text)) {
            ++m_losses.refusedLines;
            return;
        }
        // The checksum covers the text up to a zero byte only, and so does the record.
        const size_t zero = text.find('\0');
        if (zero != std::string::npos)
            text.resize(zero);
        if (text.empty() || text.size() > kMaximumRecordText) {
            ++m_losses.refusedLines;
            return;
        }
        SplitFields(text);
        switch (text[0]) {
            case kKindStatus:
                ParseStatusRecord();
                break;
            case kKindSystem:
                ParseSystemRecord();
                break;
            case kKindPassing:
                ParsePassingRecord();
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CP98Protocol::ParseRecord()")
}

void CP98Protocol::SplitFields(std::string_view text) {
    QRV_TRY {
        m_fields.clear();
        size_t at = 0;
        while (at < text.size()) {
            while (at < text.size() && IsSeparator(text[at]))
                ++at;
            const size_t begin = at;
            while (at < text.size() && !IsSeparator(text[at]))
                ++at;
            if (at > begin)
                m_fields.push_back(text.substr(begin, at - begin));
        }
    }
    QRV_CATCH("CP98Protocol::SplitFields()")
}

INT64 CP98Protocol::NumberField(size_t position, INT64 absent) const {
    return HasField(position) ? ReadDecimal(m_fields[position]) : absent;
}

bool CP98Protocol::AddressField(size_t first, DWORD& address) const {
    QRV_TRY {
        // Parsed, never looked up: a decoder's text must not start a name-service query.
        const std::string text = fmt::format("{}.{}.{}.{}", NumberField(first, 0), NumberField(first + 1, 0),
                                             NumberField(first + 2, 0), NumberField(first + 3, 0));
        const std::optional<DWORD> parsed = platform::ParseIpv4(text);
        if (!parsed)
            return false;
        address = *parsed;
        return true;
    }
    QRV_CATCH("CP98Protocol::AddressField()")
}

void CP98Protocol::ParseStatusRecord() {
    QRV_TRY {
        const DWORD decoderId = GetMACAddress(DecoderNumberField());
        const WORD noise = static_cast<WORD>(NumberField(3, 0));
        const BYTE temperature = static_cast<BYTE>(NumberField(5, 20));
        const double volts = HasField(6) ? ReadReal(m_fields[6]) : 0;
        const BYTE ac = static_cast<BYTE>(NumberField(7, 0));
        const BYTE gps = NumberField(8, 0) != 0 ? 3 : 0;
        if (gps != 0)
            m_gpsDecoders.insert(DecoderNumberField());
        else
            m_gpsDecoders.erase(DecoderNumberField());
        // Tenths of a volt, truncated; kept in range before the conversion.
        const BYTE voltage = static_cast<BYTE>(static_cast<INT64>(std::clamp(volts * 10, -1e9, 1e9)));
        auto message = NewDecoderMessage(DM_DEC_STATUS, decoderId);
        *message << noise << gps << temperature << ac << voltage << BYTE(0) << BYTE(0);
        Post(std::move(message));
    }
    QRV_CATCH("CP98Protocol::ParseStatusRecord()")
}

void CP98Protocol::ParsePassingRecord() {
    QRV_TRY {
        const BYTE number = DecoderNumberField();
        const DWORD decoderId = GetMACAddress(number);
        PassingFields passing{};
        passing.transponder = static_cast<DWORD>(NumberField(3, 0));
        passing.clockTime = HasField(4) ? StringToMicroseconds(m_fields[4]) : 0;
        passing.hits = static_cast<WORD>(NumberField(5, 0));
        passing.strength = static_cast<WORD>(NumberField(6, 0));
        const DWORD status = static_cast<DWORD>(NumberField(7, 0));
        passing.loopId = static_cast<BYTE>((status >> 1) & 7);
        passing.flags = (status & 1) ? 0x01 : 0x00;
        const DWORD highBits = (status >> 6) & 7;
        if (highBits != 0)
            passing.transponder |= highBits << 29;
        // The decoder list takes a decoder that reports GPS as one on UTC, and a run started on
        // such a decoder times its passings by their UTC times: a passing without one would be
        // timed 0. The line carries one time only, which is then the GPS time.
        passing.utcTime = 0;
        if (m_gpsDecoders.count(number) != 0) {
            passing.utcTime = passing.clockTime;
            passing.flags |= kPassingFlagGPS;
        }
        if (decoderId != kAllDecoders) {
            PostPassing(decoderId, passing);
            return;
        }
        // A decoder that has not introduced itself (a server started while it raced on): its
        // passings wait for its version record, which the first of them asks for.
        if (m_heldCount >= kMaxHeldPassings) {
            ++m_losses.unknownDecoderPassings;
            return;
        }
        std::vector<PassingFields>& held = m_held[number];
        if (held.empty())
            PostPassing(kAllDecoders, passing);
        held.push_back(passing);
        ++m_heldCount;
    }
    QRV_CATCH("CP98Protocol::ParsePassingRecord()")
}

void CP98Protocol::PostPassing(DWORD decoderId, const PassingFields& passing) {
    QRV_TRY {
        auto message = NewDecoderMessage(DM_DEC_PASSING, decoderId);
        *message << DWORD(0) << passing.loopId << passing.transponder << passing.clockTime << passing.utcTime
                 << passing.hits << passing.strength << passing.flags << DWORD(0);
        Post(std::move(message));
    }
    QRV_CATCH("CP98Protocol::PostPassing()")
}

void CP98Protocol::ParseSystemRecord() {
    QRV_TRY {
        const BYTE number = DecoderNumberField();
        const INT64 kind = NumberField(3, 0);
        const DWORD decoderId = GetMACAddress(number);
        // A decoder introduces itself with its version record; before that nothing else counts.
        if (decoderId == kAllDecoders) {
            if (kind == kSystemVersion)
                ParseVersionRecord(number);
            return;
        }
        switch (kind) {
            case kSystemError:
                ParseErrorRecord(decoderId);
                break;
            case kSystemGetTime:
                ParseGetTimeRecord(decoderId);
                break;
            case kSystemBeep:
                ParseBeepRecord(decoderId);
                break;
            case kSystemVersion:
                ParseVersionRecord(number);
                break;
            case kSystemIPAddress:
                ParseIPAddressRecord(decoderId);
                break;
            case kSystemNetmask:
                ParseNetmaskRecord(decoderId);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CP98Protocol::ParseSystemRecord()")
}

void CP98Protocol::ParseErrorRecord(DWORD decoderId) {
    QRV_TRY {
        auto message = NewDecoderMessage(DM_DEC_ERROR, decoderId);
        *message << ErrorText(NumberField(4, 0), NumberField(5, 0));
        Post(std::move(message));
    }
    QRV_CATCH("CP98Protocol::ParseErrorRecord()")
}

void CP98Protocol::ParseGetTimeRecord(DWORD decoderId) {
    QRV_TRY {
        const QRVTIME clockTime = HasField(4) ? StringToMicroseconds(m_fields[4]) : 0;
        if (clockTime == 0)
            return;
        auto message = NewDecoderMessage(DM_DEC_GET_TIME, decoderId);
        *message << kP98GetTimeRequestID << clockTime << QRVTIME(0) << WORD(0) << QRVTIME(0);
        Post(std::move(message));
    }
    QRV_CATCH("CP98Protocol::ParseGetTimeRecord()")
}

void CP98Protocol::ParseBeepRecord(DWORD decoderId) {
    QRV_TRY {
        auto message = NewDecoderMessage(DM_DEC_BEEP, decoderId);
        *message << static_cast<WORD>(NumberField(4, 0)) << static_cast<WORD>(NumberField(5, 0))
                 << static_cast<WORD>(NumberField(6, 0));
        Post(std::move(message));
    }
    QRV_CATCH("CP98Protocol::ParseBeepRecord()")
}

void CP98Protocol::ParseVersionRecord(BYTE decoderNumber) {
    QRV_TRY {
        const std::string name = HasField(4) ? Unquote(m_fields[4]) : std::string();
        const std::string version = HasField(5) ? Unquote(m_fields[5]) : std::string();
        DWORD type = static_cast<DWORD>(NumberField(10, kNoDecoderType));
        const DWORD reportedId = static_cast<DWORD>(NumberField(11, 0));
        const WORD build = static_cast<WORD>(NumberField(12, 0));
        if (!HasField(10)) {
            if (name.find("Pulsor2") != std::string::npos)
                type = 3;
            else if (name.find("ZEVrc") != std::string::npos)
                type = 1;
            else if (name.find("Concentrator") != std::string::npos)
                type = 9;
        }
        // The first version record of a number fixes its decoder id for the protocol's life.
        DWORD decoderId = GetMACAddress(decoderNumber);
        if (decoderId == kAllDecoders) {
            decoderId = reportedId != 0 ? reportedId : decoderNumber;
            m_decoders[decoderNumber] = decoderId;
        }
        auto message = NewDecoderMessage(DM_DEC_VERSION, decoderId);
        *message << static_cast<int>(type) << name << version << DWORD(0) << QRVTIME(0) << build << DWORD(0)
                 << GetSerialPort();
        Post(std::move(message));
        // The decoder is known from its version on: what it passed before follows.
        auto held = m_held.find(decoderNumber);
        if (held != m_held.end()) {
            std::vector<PassingFields> passings = std::move(held->second);
            m_held.erase(held);
            m_heldCount -= passings.size();
            for (const PassingFields& passing : passings)
                PostPassing(decoderId, passing);
        }
    }
    QRV_CATCH("CP98Protocol::ParseVersionRecord()")
}

void CP98Protocol::ParseIPAddressRecord(DWORD /*decoderId*/) {
    QRV_TRY {
        DWORD address = 0;
        if (AddressField(5, address))
            m_storedIP = address;
    }
    QRV_CATCH("CP98Protocol::ParseIPAddressRecord()")
}

void CP98Protocol::ParseNetmaskRecord(DWORD decoderId) {
    QRV_TRY {
        DWORD netmask = 0;
        if (!AddressField(5, netmask))
            netmask = 0;
        auto message = NewDecoderMessage(DM_DEC_NET_SETTINGS, decoderId);
        *message << BYTE(0);
        AppendHostOrderAddress(*message, m_storedIP);
        AppendHostOrderAddress(*message, netmask);
        AppendHostOrderAddress(*message, 0);
        AppendHostOrderAddress(*message, 0);
        Post(std::move(message));
    }
    QRV_CATCH("CP98Protocol::ParseNetmaskRecord()")
}

DWORD CP98Protocol::GetMACAddress(BYTE decoderNumber) const {
    const auto found = m_decoders.find(decoderNumber);
    return found != m_decoders.end() ? found->second : kAllDecoders;
}

BYTE CP98Protocol::GetDecoderID(DWORD decoderId) const {
    for (const auto& [number, id] : m_decoders) {
        if (id == decoderId)
            return number;
    }
    return kNoDecoderNumber;
}

// ---- Commands ------------------------------------------------------------------------------------

std::string CP98Protocol::FrameCommand(const std::string& body) const {
    QRV_TRY {
        return fmt::format("{}{}x{:04X}\r\n", static_cast<char>(kSOH), body,
                           m_crc.CalculateString(body.c_str()));
    }
    QRV_CATCH("CP98Protocol::FrameCommand()")
}

bool CP98Protocol::ProcessMessage(CMessage& message, std::vector<BYTE>& output, QRVTIME& /*time*/) {
    QRV_TRY {
        message.Reset();
        DWORD portId = 0;
        DWORD decoderId = 0;
        message >> portId >> decoderId;
        std::string text;
        switch (message.GetCode()) {
            case DM_DEC_RESET:
                text = OnReset(decoderId);
                break;
            case DM_DEC_VERSION:
                text = OnGetVersion(decoderId);
                break;
            case DM_DEC_NET_SETTINGS:
                text = OnNetSettings(message, decoderId);
                break;
            case DM_DEC_PASSINGS_INFO:
                text = OnPassingsInfo(decoderId);
                break;
            case DM_DEC_GET_TIME:
                text = OnGetTime(decoderId);
                break;
            case DM_DEC_BEEP:
                text = OnBeep(message, decoderId);
                break;
            case DM_DEC_POWER_OFF:
                text = PowerOffDecoder(decoderId);
                break;
            case DM_DEC_SWITCH_PROTOCOL:
                text = OnSwitchProtocol(message, decoderId);
                break;
            default:
                break;
        }
        if (text.empty())
            return false;
        output.assign(text.begin(), text.end());
        return true;
    }
    QRV_CATCH("CP98Protocol::ProcessMessage()")
}

std::string CP98Protocol::AddressCommand(DWORD decoderId, const std::string* everyDecoder,
                                         const std::string& afterNumber) const {
    QRV_TRY {
        if (decoderId == kAllDecoders && everyDecoder != nullptr)
            return FrameCommand(*everyDecoder);
        const BYTE number = GetDecoderID(decoderId);
        if (number == kNoDecoderNumber)
            return {};
        return FrameCommand(fmt::format("?;{}{}", number, afterNumber));
    }
    QRV_CATCH("CP98Protocol::AddressCommand()")
}

std::string CP98Protocol::OnReset(DWORD decoderId) const {
    QRV_TRY {
        const std::string every = "?;;;0;";
        return AddressCommand(decoderId, &every, ";;0;");
    }
    QRV_CATCH("CP98Protocol::OnReset()")
}

std::string CP98Protocol::OnGetVersion(DWORD decoderId) const {
    QRV_TRY {
        const std::string every = "?;;0;33;1;";
        return AddressCommand(decoderId, &every, ";0;33;1;");
    }
    QRV_CATCH("CP98Protocol::OnGetVersion()")
}

std::string CP98Protocol::OnNetSettings(CMessage& message, DWORD decoderId) {
    QRV_TRY {
        if (message.GetDataLength() <= 8) {
            const std::string request = AddressCommand(decoderId, nullptr, ";0;67;1;");
            if (request.empty())
                return {};
            // The decoder answers with its address (system kind 67), then its netmask (68); the
            // netmask record reports both.
            m_storedIP = 0;
            return request + AddressCommand(decoderId, nullptr, ";0;68;1;");
        }
        BYTE portByte = 0;
        message >> portByte;
        const std::string address = ReadAddressFields(message);
        const std::string netmask = ReadAddressFields(message);
        // Gateway and DNS server have no P98 command.
        const std::string setAddress =
            AddressCommand(decoderId, nullptr, fmt::format(";0;67;1;{};", address));
        if (setAddress.empty())
            return {};
        return setAddress + AddressCommand(decoderId, nullptr, fmt::format(";0;68;1;{};", netmask));
    }
    QRV_CATCH("CP98Protocol::OnNetSettings()")
}

std::string CP98Protocol::OnPassingsInfo(DWORD decoderId) {
    QRV_TRY {
        // P98 decoders keep no passing sessions: the answer is made here, with nothing known.
        auto message = NewDecoderMessage(DM_DEC_PASSINGS_INFO, decoderId);
        *message << DWORD(0xFFFFFFFF) << DWORD(0xFFFFFFFF) << DWORD(0xFFFFFFFF) << DWORD(0xFFFFFFFF);
        Post(std::move(message));
        return {};
    }
    QRV_CATCH("CP98Protocol::OnPassingsInfo()")
}

std::string CP98Protocol::OnGetTime(DWORD decoderId) const {
    QRV_TRY {
        const std::string every = "?;;;10;";
        return AddressCommand(decoderId, &every, ";0;10;");
    }
    QRV_CATCH("CP98Protocol::OnGetTime()")
}

std::string CP98Protocol::OnBeep(CMessage& message, DWORD decoderId) const {
    QRV_TRY {
        WORD frequency = 0, duration = 0, hold = 0;
        message >> frequency >> duration >> hold;
        return AddressCommand(decoderId, nullptr, fmt::format(";0;15;{};{};{};", frequency, duration, hold));
    }
    QRV_CATCH("CP98Protocol::OnBeep()")
}

std::string CP98Protocol::PowerOffDecoder(DWORD decoderId) const {
    QRV_TRY {
        return AddressCommand(decoderId, nullptr, ";0;6;");
    }
    QRV_CATCH("CP98Protocol::PowerOffDecoder()")
}

std::string CP98Protocol::OnSwitchProtocol(CMessage& message, DWORD decoderId) const {
    QRV_TRY {
        int target = 0;
        message >> target;
        // Without a configured code the decoder would refuse the command: nothing is sent.
        if (m_accessCode.size() != kAccessCodeLength ||
            !std::all_of(m_accessCode.begin(), m_accessCode.end(), IsDigit))
            return {};
        const std::string parameters = fmt::format("{};{};", target == 3 ? "2" : "0", m_accessCode);
        const std::string every = "?;;;37;" + parameters;
        return AddressCommand(decoderId, &every, ";0;37;" + parameters);
    }
    QRV_CATCH("CP98Protocol::OnSwitchProtocol()")
}
