// Shared pieces of the decoder protocol tests: a services fake that records what a protocol
// posts and sets its clock, byte builders that write P3 frames and P98 lines from their layouts,
// and a reader for the posted messages.
#pragma once

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/Crc16.h"
#include "kernel/Message.h"
#include "kernel/P3Parser.h"
#include "platform/Coding.h"
#include "server/decoder/BaseProtocol.h"

namespace decodertest {

using Bytes = std::vector<BYTE>;
using Field = std::pair<BYTE, Bytes>;

class RecordingServices : public CProtocolServices {
public:
    void PostDecoderMessage(std::unique_ptr<CMessage> message) override {
        posted.push_back(std::move(message));
    }
    QRVTIME GetCurrentTime() override { return now; }

    // Takes the posted messages out.
    std::vector<std::unique_ptr<CMessage>> Take() { return std::exchange(posted, {}); }

    std::vector<std::unique_ptr<CMessage>> posted;
    QRVTIME now = 1700000000000000LL;
};

template <class T>
Bytes Le(T value) {
    Bytes bytes;
    platform::AppendLittleEndian(bytes, value);
    return bytes;
}

inline Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A P3 record as it goes on the wire, written from its layout: start byte, header version,
// length, checksum (CRC-16 of the record with these two bytes 0), flags 0, type, each field as
// tag, one length byte and the value, end byte; then the escapes.
inline Bytes P3Frame(WORD type, const std::vector<Field>& fields, BYTE version = 0) {
    Bytes raw = {0x8E, version, 0, 0, 0, 0, 0, 0, static_cast<BYTE>(type), static_cast<BYTE>(type >> 8)};
    for (const auto& [tag, value] : fields) {
        raw.push_back(tag);
        raw.push_back(static_cast<BYTE>(value.size()));
        raw.insert(raw.end(), value.begin(), value.end());
    }
    raw.push_back(0x8F);
    platform::StoreWord(raw.data() + 2, static_cast<WORD>(raw.size()));
    platform::StoreWord(raw.data() + 4, CCrc16().Calculate(raw.data(), static_cast<int>(raw.size())));
    CP3Parser().InsertEscapes(raw);
    return raw;
}

// A P98 line: SOH, the text, "x", its CRC-16 (string form) in hex, CR LF.
inline std::string P98Line(const std::string& text) {
    char crc[8];
    std::snprintf(crc, sizeof crc, "x%04X", CCrc16().CalculateString(text.c_str()));
    return "\x01" + text + crc + "\r\n";
}

inline Bytes BodyOf(const CKXBuffer& message) {
    return Bytes(message.GetData(), message.GetData() + message.GetDataLength());
}

// A posted message read from its start: code, then port id and decoder id, then the rest
// through the typed reads.
class PostedMessage {
public:
    explicit PostedMessage(CMessage& message) : m_message(message) {
        m_message.Reset();
        m_message >> m_portId >> m_decoderId;
    }
    WORD Code() const { return m_message.GetCode(); }
    DWORD PortID() const { return m_portId; }
    DWORD DecoderID() const { return m_decoderId; }
    template <class T>
    T Next() {
        T value{};
        m_message >> value;
        return value;
    }
    CMessage& Message() { return m_message; }
    DWORD BytesLeft() const { return m_message.GetBytesLeft(); }

private:
    CMessage& m_message;
    DWORD m_portId = 0;
    DWORD m_decoderId = 0;
};

// The one message a record gave, checked for code, port id and decoder id and read past them.
inline PostedMessage SingleMessage(std::vector<std::unique_ptr<CMessage>>& posted, WORD code, DWORD portId,
                                   DWORD decoderId) {
    EXPECT_EQ(posted.size(), 1u);
    if (posted.empty())
        throw std::runtime_error("no message");
    PostedMessage message(*posted.front());
    EXPECT_EQ(message.Code(), code);
    EXPECT_EQ(message.PortID(), portId);
    EXPECT_EQ(message.DecoderID(), decoderId);
    return message;
}

// A command message: code, port id, decoder id, then whatever the caller appends.
inline std::unique_ptr<CMessage> Command(WORD code, DWORD decoderId, DWORD portId = 7) {
    auto message = std::make_unique<CMessage>(code, 0, 0, 0);
    *message << portId << decoderId;
    return message;
}

}  // namespace decodertest
