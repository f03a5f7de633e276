// The P98 decoder protocol: one line of ASCII text per record and per command.
//
// A line is SOH (0x01), the kind character, fields each preceded by a separator (';', ',' or
// TAB, in any mix; a run of separators counts as one), a last separator, "x" and the CRC-16 of
// everything between SOH and that "x" in hexadecimal, then CR LF. Kinds: '#' status, '@'
// passing, '$' system record (its system kind in position 3). Position 0 is the kind character.
//
// Received records become the same decoded-record messages as P3 records (DecodedRecords.h),
// with fixed values for what P98 does not carry. A line names its decoder by a small decoder
// number (its low 8 bits); the decoder's version record tells which decoder id belongs to it.
// Until then its status goes out with decoder id 0xFFFFFFFF, and its passings wait in the
// protocol (kMaxHeldPassings of all numbers at most) and follow the version record in order; the
// first of them goes out at once under decoder id 0xFFFFFFFF, for which the decoder list asks
// the line for its decoders' versions, as it does for such a status.
// A passing line carries one time; while the decoder's last status reported GPS, that time is
// its GPS time and the passing also carries it as UTC, flagged GPS-synchronised (0x10), as the
// passings of a P3 decoder with GPS do.
//
// Bounds: a chunk of any size is cut into lines; only the line that has not ended yet is bounded:
// one that passes kBufferSize bytes without its LF is dropped. A record text over 255
// characters after the CRC check is refused. A line that lost its LF costs only itself: the
// record starts at the last SOH before the next LF. What is thrown away (bytes outside records,
// damaged or too long lines, passings of decoders without a version record beyond the bound) is
// counted for the port (TakeLosses); lines of unknown kinds are ignored.
//
// Commands are framed lines addressed by decoder number; a command for a decoder id with no
// number produces nothing. The switch-protocol command carries an access code that the
// decoders expect; it is a setting (SetAccessCode), never built in and never logged.
//
// Ownership and threads: as CBaseProtocol.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/Crc16.h"
#include "server/decoder/BaseProtocol.h"

class CP98Protocol : public CBaseProtocol {
public:
    static constexpr BYTE kSOH = 0x01;
    static constexpr size_t kBufferSize = 4096;
    static constexpr size_t kMaximumRecordText = 255;
    // A decoder number that stands for none.
    static constexpr BYTE kNoDecoderNumber = 255;
    // Length of the switch-protocol access code: decimal digits.
    static constexpr size_t kAccessCodeLength = 7;
    // Passing flag: the decoder's clock was GPS-synchronised at the passing.
    static constexpr WORD kPassingFlagGPS = 0x10;
    // Passings kept for decoder numbers whose version record has not come, of all numbers.
    static constexpr size_t kMaxHeldPassings = 1024;

    CP98Protocol(DWORD portId, CProtocolServices* module);
    ~CP98Protocol() override;

    void AddData(const BYTE* bytes, DWORD count) override;
    bool ProcessMessage(CMessage& message, std::vector<BYTE>& output, QRVTIME& time) override;
    bool IsP3Protocol() const override;
    CReceiveLosses TakeLosses() override;

    // Forgets the bytes waiting for the end of a line (the UDP service's serial probe, a port
    // that replaces its protocol); they count as dropped.
    void ClearBuffer() override;

    // The access code of the switch-protocol command: seven decimal digits. Any other text
    // leaves the command unsent.
    void SetAccessCode(const std::string& code) { m_accessCode = code; }

    // Removes SOH, the first CR LF and the CRC text (the separator before it stays) from a
    // received line and returns whether the CRC held. A CRC text of 8 characters or more fails.
    bool CheckCRC16(std::string& text) const;
    // SOH, body, "x", the body's CRC-16 as four upper-case hex digits, CR LF.
    std::string FrameCommand(const std::string& body) const;

    // The decoder id registered for a decoder number, or 0xFFFFFFFF.
    DWORD GetMACAddress(BYTE decoderNumber) const;
    // The lowest decoder number registered for the id, or kNoDecoderNumber.
    BYTE GetDecoderID(DWORD decoderId) const;
    // Passings waiting for their decoder's version record.
    size_t GetHeldPassingCount() const { return m_heldCount; }

private:
    // What a passing record says.
    struct PassingFields {
        BYTE loopId;
        DWORD transponder;
        QRVTIME clockTime;
        QRVTIME utcTime;
        WORD hits;
        WORD strength;
        WORD flags;
    };
    void PostPassing(DWORD decoderId, const PassingFields& passing);

    // One record text as received (SOH through LF).
    void ParseRecord(std::string& text);
    void ParseStatusRecord();
    void ParsePassingRecord();
    void ParseSystemRecord();
    void ParseErrorRecord(DWORD decoderId);
    void ParseGetTimeRecord(DWORD decoderId);
    void ParseBeepRecord(DWORD decoderId);
    void ParseVersionRecord(BYTE decoderNumber);
    void ParseIPAddressRecord(DWORD decoderId);
    void ParseNetmaskRecord(DWORD decoderId);

    // The fields of the record being parsed, by position (views into m_record).
    void SplitFields(std::string_view text);
    bool HasField(size_t position) const { return position < m_fields.size(); }
    // A decimal field, read as far as it is a number; `absent` when the record has none.
    INT64 NumberField(size_t position, INT64 absent) const;
    BYTE DecoderNumberField() const { return static_cast<BYTE>(NumberField(1, 0)); }
    // Positions first to first + 3 as "a.b.c.d", in the DWORD form of platform/Socket.h; false
    // when that is no IPv4 address.
    bool AddressField(size_t first, DWORD& address) const;

    // The framed command: `everyDecoder` for every decoder, when the command has such a form;
    // else "?;", the decoder's number and `afterNumber`. Empty when the decoder has no number.
    std::string AddressCommand(DWORD decoderId, const std::string* everyDecoder,
                               const std::string& afterNumber) const;
    // Command operations: the framed text to send, or an empty text for nothing to send.
    std::string OnReset(DWORD decoderId) const;
    std::string OnGetVersion(DWORD decoderId) const;
    std::string OnNetSettings(CMessage& message, DWORD decoderId);
    std::string OnPassingsInfo(DWORD decoderId);
    std::string OnGetTime(DWORD decoderId) const;
    std::string OnBeep(CMessage& message, DWORD decoderId) const;
    std::string PowerOffDecoder(DWORD decoderId) const;
    std::string OnSwitchProtocol(CMessage& message, DWORD decoderId) const;

    CCrc16 m_crc;
    // Received bytes; the pending ones start at m_bufferStart.
    std::vector<BYTE> m_buffer;
    size_t m_bufferStart = 0;
    // Network byte order in memory, as platform/Socket.h keeps addresses.
    DWORD m_storedIP = 0;
    std::map<BYTE, DWORD> m_decoders;
    // Decoder numbers whose last status reported GPS synchronised.
    std::set<BYTE> m_gpsDecoders;
    // Passings of numbers not in m_decoders, in order of arrival.
    std::map<BYTE, std::vector<PassingFields>> m_held;
    size_t m_heldCount = 0;
    std::string m_accessCode;
    // The record being parsed and its fields; kept to reuse their room.
    std::string m_record;
    std::vector<std::string_view> m_fields;
    CReceiveLosses m_losses;
};

// A seconds text with a decimal fraction as microseconds: "45.123" is 45 123 000. Fraction
// digits past the sixth are ignored; a text that stops being a number ends there.
INT64 StringToMicroseconds(std::string_view text);
