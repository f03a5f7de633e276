// The base of the two decoder protocols (P98 text records, P3 tagged records): the interface
// through which a port thread or the decoder UDP service drives them.
//
// A protocol does no I/O. Its owner feeds it the bytes a decoder sent (AddData); every complete
// record becomes one decoded-record message (codes in DecoderMessageId.h) posted to the decoder
// manager's queue through CProtocolServices. Commands of the decoder manager go the other way:
// ProcessMessage encodes one into the bytes the owner writes to the decoder.
//
// Ownership: the owner (port thread, UDP service) owns the protocol; the services object is not
// owned and must outlive it. Threads: one thread only, that of the owner; no lock is taken.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Types.h"

class CMessage;

// What a protocol needs of the decoder manager: its queue and the clock. The decoder manager
// implements it; tests record the posted messages and set the clock.
class CProtocolServices {
public:
    // Takes the message into the decoder manager's own queue (from any thread); the queue owns it
    // from then on.
    virtual void PostDecoderMessage(std::unique_ptr<CMessage> message) = 0;
    // The local time now, as GetQRVTimeOfDay gives it.
    virtual QRVTIME GetCurrentTime();

protected:
    ~CProtocolServices() = default;
};

// What a protocol threw away of the bytes it was given: bytes that belong to no record (noise
// between records, the rest of a line too long to wait for), lines it refused (damaged or too
// long) and passings of decoders that had not introduced themselves yet, beyond what the protocol
// keeps for them until they do. The port that feeds the protocol tells the operator, so that
// nothing is lost without a sign.
struct CReceiveLosses {
    std::uint64_t droppedBytes = 0;
    std::uint64_t refusedLines = 0;
    std::uint64_t unknownDecoderPassings = 0;

    bool Any() const { return droppedBytes != 0 || refusedLines != 0 || unknownDecoderPassings != 0; }
    CReceiveLosses& operator+=(const CReceiveLosses& other) {
        droppedBytes += other.droppedBytes;
        refusedLines += other.refusedLines;
        unknownDecoderPassings += other.unknownDecoderPassings;
        return *this;
    }
};

class CBaseProtocol {
public:
    // `portId` is the port the protocol serves (kUDPServicePortID for the UDP service's
    // protocols); the serial port number starts at 0.
    CBaseProtocol(DWORD portId, CProtocolServices* module);
    virtual ~CBaseProtocol();

    CBaseProtocol(const CBaseProtocol&) = delete;
    CBaseProtocol& operator=(const CBaseProtocol&) = delete;

    // Takes received bytes and posts a message for every complete record in them; the bytes of
    // an unfinished record wait for the next call. The base takes nothing.
    virtual void AddData(const BYTE* bytes, DWORD count);
    // Encodes the command `message` (read from its start) into `output` and returns true when
    // there are bytes to send. `time` is in and out, for the get-time command. The base sets
    // `time` to now and returns false.
    virtual bool ProcessMessage(CMessage& message, std::vector<BYTE>& output, QRVTIME& time);
    // Whether this is the P3 protocol: a port thread tells a decoder that speaks the other one
    // to switch.
    virtual bool IsP3Protocol() const;
    // Forgets the bytes of an unfinished record (they count as thrown away). The base keeps none.
    virtual void ClearBuffer();
    // What was thrown away since the last call; the counts start again at 0. The base throws
    // nothing away.
    virtual CReceiveLosses TakeLosses();

    DWORD GetPortID() const { return m_portId; }
    // The serial port (COM1 is 1) of a serial port's protocol, 0 otherwise; set by the owner.
    DWORD GetSerialPort() const { return m_serialPort; }
    void SetSerialPort(DWORD serialPort) { m_serialPort = serialPort; }

protected:
    // A local message (no destination) of `code` whose body starts with the port id and
    // `decoderId`; the caller appends the rest and posts it.
    std::unique_ptr<CMessage> NewDecoderMessage(WORD code, DWORD decoderId) const;
    void Post(std::unique_ptr<CMessage> message);
    QRVTIME GetCurrentTime() const;

private:
    CProtocolServices* m_module;
    DWORD m_portId;
    DWORD m_serialPort = 0;
};
