// The decoded records that the decoder list reads back from the protocols' messages: passings
// (DM_DEC_PASSING), status reports (DM_DEC_STATUS) and ping-box reports (DM_DEC_PING_BOX).
//
// Message bodies, little-endian, after DWORD port id and DWORD decoder id (which the decoder list
// reads itself):
//   passing:  DWORD passing number, BYTE loop id, DWORD transponder, QRVTIME clock time,
//             QRVTIME UTC time, WORD hits, WORD strength, WORD flags, DWORD user flags
//   status:   WORD noise, BYTE GPS state, BYTE temperature, BYTE AC, BYTE voltage (0.1 V),
//             BYTE satellites, BYTE ping
//   ping box: string code, QRVTIME clock time, QRVTIME UTC time, WORD flags, WORD strength,
//             WORD temperature (0.1 degree), BYTE activity, DWORD count, BYTE LID, BYTE Act
// Both protocols write them (the ping box only P3). A short body throws from CKXBuffer. The
// status and the ping box travel on to the clients in their shared wire forms
// (datamodel/DecoderRecordWire.h).
//
// Threads: made and read on the decoder manager's thread; no locks.
#pragma once

#include <string>

#include "datamodel/BasePassing.h"
#include "datamodel/DecoderRecordWire.h"
#include "platform/Types.h"

class CKXBuffer;

// Transponder numbers that decoders report for passings no transponder made.
inline constexpr DWORD kTransponderPhotocell = 9991;
inline constexpr DWORD kTransponderFlag = 9992;
inline constexpr DWORD kTransponderFlagState = 9995;
inline constexpr DWORD kTransponderManual = 9996;

// A passing as a decoder reported it, before the decoder list applies timebase and
// synchronisation.
class CDecPassing : public CBasePassing {
public:
    // Passing id `id`, the empty values of CBasePassing, loop id, flags and user flags 0.
    explicit CDecPassing(DWORD id = 0);
    ~CDecPassing() override;
    CDecPassing(const CDecPassing&) = default;
    CDecPassing& operator=(const CDecPassing&) = default;

    // Reads the passing body after port id and decoder id and sets kind, transponder and passing
    // bits: 9991 photocell, 9992 flag 1, 9995 flag of the user flags' low byte, 9996 manual (each
    // with transponder 0); any other number a transponder passing with bits loop id * 2 plus the
    // flags' bit 0. The calculated bits start equal to the passing bits.
    CKXBuffer& ParserMessageToPassing(CKXBuffer& message);

    BYTE GetLoopID() const { return m_loopId; }
    WORD GetFlags() const { return m_flags; }
    DWORD GetUserFlags() const { return m_userFlags; }

private:
    BYTE m_loopId = 0;
    WORD m_flags = 0;
    DWORD m_userFlags = 0;
};

// A decoder's status report; its wire form to the clients is SDecoderStatusWire.
class CStatus {
public:
    CStatus() { m_wire.temperature = 20; }

    // Reads the status body after port id and decoder id; the caller sets the decoder id.
    CKXBuffer& ParserMessageToStatus(CKXBuffer& message);
    // Decoder id, then the body fields in body order.
    CKXBuffer& StatusToMessage(CKXBuffer& message) const;

    DWORD GetDecoderID() const { return m_wire.decoderId; }
    void SetDecoderID(DWORD id) { m_wire.decoderId = id; }
    WORD GetNoise() const { return m_wire.noise; }
    BYTE GetGPS() const { return m_wire.gps; }
    BYTE GetTemperature() const { return m_wire.temperature; }
    BYTE GetAC() const { return m_wire.ac; }
    BYTE GetVoltage() const { return m_wire.voltage; }
    BYTE GetSatellites() const { return m_wire.satellites; }
    BYTE GetPing() const { return m_wire.ping; }

private:
    SDecoderStatusWire m_wire;
};

// A loop's ping box: a small unit on the loop that reports itself through the decoder.
class CPingBox {
public:
    CPingBox(const std::string& code, DWORD decoderId);

    // Reads the ping-box body after port id, decoder id and code.
    CKXBuffer& ParserMessageToPingBox(CKXBuffer& message);
    // Its wire form to the clients (SPingBoxWire): code, decoder id, clock time, UTC time, time
    // offset, flags, strength, temperature, activity, count, LID, Act.
    CKXBuffer& PingBoxToMessage(CKXBuffer& message) const;
    // "C=<code>, T=<time> (<dd-mm-yyyy>), S=<strength>, T=<degrees>": the UTC time once the box
    // has reported one, else its clock time, shifted by the time offset.
    std::string PingBoxToString() const;

    const std::string& GetCode() const { return m_wire.code; }
    DWORD GetDecoderID() const { return m_wire.decoderId; }
    QRVTIME GetClockTime() const { return m_wire.clockTime; }
    QRVTIME GetUTCTime() const { return m_wire.utcTime; }
    INT64 GetTimeOffset() const { return m_wire.timeOffset; }
    // Set by the decoder list from the decoder's timebase.
    void SetTimeOffset(INT64 offset) { m_wire.timeOffset = offset; }
    WORD GetStrength() const { return m_wire.strength; }
    WORD GetTemperature() const { return m_wire.temperature; }
    BYTE GetActivity() const { return m_wire.activity; }
    DWORD GetCount() const { return m_wire.count; }
    WORD GetFlags() const { return m_wire.flags; }
    BYTE GetLID() const { return m_wire.loopId; }
    BYTE GetAct() const { return m_wire.act; }

private:
    SPingBoxWire m_wire;
};
