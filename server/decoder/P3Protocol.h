// The P3 decoder protocol: binary records of a record type and tagged fields, framed and
// checksummed by the kernel's P3 parser (kernel/P3Parser.h).
//
// Receiving: every checked record that carries the decoder id (tag 0x81) and is of a known type
// becomes one decoded-record message to the decoder manager; fields of other tags are skipped.
// Values are little-endian at fixed widths; a field shorter than the width it is read at counts
// as absent, so nothing is ever read past a field. Texts are the field's bytes as they stand.
// Records that lack a field their type requires, and replies that fail the request-id check,
// are dropped without a message.
//
// Sending: ProcessMessage encodes a decoder-manager command as one framed record.
//
// Addresses: the wire carries an IPv4 address as the 32-bit number whose most significant byte
// is the first octet, little-endian like every value (192.168.1.10 is 0A 01 A8 C0); messages
// carry it in network byte order (C0 A8 01 0A).
//
// Request id: while set (only the UDP service sets it), the version, network and timing
// requests carry it in tag 0x85, and version and network replies must echo it there.
//
// Ownership and threads: as CBaseProtocol. The parser calls back into the protocol from inside
// AddData, on the same thread.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "kernel/P3Parser.h"
#include "server/decoder/BaseProtocol.h"

class CP3Protocol : public CBaseProtocol, private CP3ParserListener {
public:
    // Record types.
    enum : WORD {
        kRecordReset = 0x00,
        kRecordPassing = 0x01,
        kRecordStatus = 0x02,
        kRecordVersion = 0x03,
        kRecordResendPassings = 0x04,
        kRecordNetwork = 0x11,
        kRecordTiming = 0x12,
        kRecordPassingsInfo = 0x15,
        kRecordNetworkV2 = 0x16,
        kRecordPing = 0x20,
        kRecordGetTime = 0x24,
        kRecordBeep = 0x2D,
        kRecordPowerOff = 0x2E,
        kRecordPingBox = 0x2F,
        kRecordDisplay = 0x33,
    };
    // Tags every record type shares.
    static constexpr BYTE kTagDecoderID = 0x81;
    static constexpr BYTE kTagRequestID = 0x85;

    // Network lag and request id none, last get-time time 0.
    CP3Protocol(DWORD portId, CProtocolServices* module);
    ~CP3Protocol() override;

    // Bytes that came without a measured network lag (serial line, TCP, late datagrams).
    void AddData(const BYTE* bytes, DWORD count) override;
    // A datagram that answered a get-time broadcast within `networkLag` microseconds: the
    // get-time replies in it carry that lag.
    void AddData(const BYTE* bytes, DWORD count, QRVTIME networkLag);
    bool ProcessMessage(CMessage& message, std::vector<BYTE>& output, QRVTIME& time) override;
    bool IsP3Protocol() const override;

    // On: draws a new request id; off: none.
    void SetCheckRequestID(bool on);
    // True when the request id is none or `requestId` equals it.
    bool CheckRequestID(INT64 requestId) const;
    INT64 GetRequestID() const { return m_requestId; }

private:
    void OnRecordsAvailable(CP3Parser* parser) override;
    void ProcessRecord(CP3Record& record);

    void ProcessPassingRecord(DWORD decoderId, CP3Record& record);
    void ProcessStatusRecord(DWORD decoderId, CP3Record& record);
    void ProcessVersionRecord(DWORD decoderId, CP3Record& record);
    void ProcessResendPassingsRecord(DWORD decoderId, CP3Record& record);
    void ProcessNetworkRecord(DWORD decoderId, CP3Record& record);
    void ProcessNetworkRecordV2(DWORD decoderId, CP3Record& record);
    void ProcessTimingRecord(DWORD decoderId, CP3Record& record);
    void ProcessPassingsInfoRecord(DWORD decoderId, CP3Record& record);
    void ProcessGetTimeRecord(DWORD decoderId, CP3Record& record);
    void ProcessBeepRecord(DWORD decoderId, CP3Record& record);
    void ProcessPingBoxRecord(DWORD decoderId, CP3Record& record);
    void ProcessDisplayRecord(DWORD decoderId, CP3Record& record);
    // Port byte and four addresses from `firstAddressTag` on, reordered; null when the record
    // fails the request-id check.
    std::unique_ptr<CMessage> NetworkMessage(WORD code, DWORD decoderId, CP3Record& record,
                                             BYTE firstAddressTag) const;

    // Commands: each reads the message after port id and decoder id, builds one record into
    // `output` and returns true, or returns false with nothing built.
    bool OnReset(CMessage& message, std::vector<BYTE>& output);
    bool OnGetVersion(CMessage& message, std::vector<BYTE>& output);
    bool OnResendPassings(CMessage& message, std::vector<BYTE>& output);
    bool OnNetSettings(CMessage& message, std::vector<BYTE>& output);
    // Both network commands: tag 1 the port byte (0 to ask), tags 2 to 5 the addresses in the
    // setting form (empty to ask), then `moreTags` empty, and the request id.
    bool NetworkCommand(CMessage& message, std::vector<BYTE>& output, WORD type,
                        std::initializer_list<BYTE> moreTags);
    bool OnNetSettingsV2(CMessage& message, std::vector<BYTE>& output);
    bool OnTimingSettings(CMessage& message, std::vector<BYTE>& output);
    bool OnPassingsInfo(CMessage& message, std::vector<BYTE>& output);
    bool OnPing(CMessage& message, std::vector<BYTE>& output);
    bool OnGetTime(CMessage& message, std::vector<BYTE>& output, QRVTIME sendTime);
    bool OnBeep(CMessage& message, std::vector<BYTE>& output);
    bool OnPowerOffDecoder(CMessage& message, std::vector<BYTE>& output);
    bool OnPingBox(CMessage& message, std::vector<BYTE>& output);
    bool OnDisplaySettings(CMessage& message, std::vector<BYTE>& output);
    bool OnAskDisplay(CMessage& message, std::vector<BYTE>& output);
    bool OnAddPassing(CMessage& message, std::vector<BYTE>& output);
    bool OnModifyPassing(CMessage& message, std::vector<BYTE>& output);

    // The record of one command: BeginCommand starts it, EndCommand frames it into `output`,
    // DiscardCommand drops one that an exception left unfinished.
    CP3Record& BeginCommand(WORD type);
    bool EndCommand(std::vector<BYTE>& output);
    void DiscardCommand() noexcept;
    // Tag 0x81 with the decoder id, unless the command is for every decoder.
    static void AddDecoderID(CP3Record& record, DWORD decoderId);
    // Tag 0x85 with the request id, while there is one.
    void AddRequestID(CP3Record& record) const;

    CP3Parser m_parser;
    bool m_commandOpen = false;
    QRVTIME m_networkLag = QRVTIME_NONE;
    QRVTIME m_lastGetTime = 0;
    INT64 m_requestId = QRVTIME_NONE;
};
