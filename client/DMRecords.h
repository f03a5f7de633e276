// The small records of the decoder manager that the console's decoder-manager client keeps
// beside its ports and decoders: the status of a decoder, a ping box, a warning and a modem
// (a serial device server through which decoders are reached). Each reads itself from a kernel
// message at its position, in the order the decoder manager writes it, and leaves the position
// after its last field, so that a list message can be read record by record. A short body
// throws; the status and the ping box are then left as they were, the warning and the modem
// partly read, and their owner drops the message.
//
// Ownership: owned by CDMComm or its modem list. Threads: the console's user-interface thread.
#pragma once

#include <array>
#include <string>

#include "datamodel/DecoderRecordWire.h"
#include "platform/Types.h"

class CKXBuffer;

// A decoder's status report (DM_STATUS_ADD): the values the decoder manager logs as
// "GPS, Sat, Ns, Temp, AC, Volt, Ping". Its wire form is SDecoderStatusWire.
class CDMStatus {
public:
    // The temperature before the first report.
    static constexpr BYTE kNoTemperature = 200;

    CDMStatus() { m_wire.temperature = kNoTemperature; }
    void MessageToStatus(CKXBuffer& message);

    // The decoder's own id (CDMDecoder::GetDecoderID), not its record id.
    DWORD GetDecoderID() const { return m_wire.decoderId; }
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

// A ping box a decoder reported. The owner reads its code text, constructs the box with it and
// lets it read the rest, which begins with the id of the decoder that saw it. Its wire form is
// SPingBoxWire.
class CDMPingBox {
public:
    explicit CDMPingBox(std::string code) { m_wire.code = std::move(code); }
    // Reads everything after the code text; the code stays as constructed.
    void MessageToPingBox(CKXBuffer& message);

    const std::string& GetCode() const { return m_wire.code; }
    DWORD GetDecoderID() const { return m_wire.decoderId; }
    QRVTIME GetClockTime() const { return m_wire.clockTime; }
    QRVTIME GetUTCTime() const { return m_wire.utcTime; }
    INT64 GetTimeOffset() const { return m_wire.timeOffset; }
    WORD GetFlags() const { return m_wire.flags; }
    WORD GetStrength() const { return m_wire.strength; }
    // In tenths of a degree.
    WORD GetTemperature() const { return m_wire.temperature; }
    BYTE GetActivity() const { return m_wire.activity; }
    DWORD GetCount() const { return m_wire.count; }
    BYTE GetLoopID() const { return m_wire.loopId; }
    BYTE GetAct() const { return m_wire.act; }

private:
    SPingBoxWire m_wire;
};

// A warning of the decoder manager, its text ready to show (time of day first).
class CDMWarning {
public:
    CDMWarning() = default;
    void MessageToWarning(CKXBuffer& message);

    BYTE GetKind() const { return m_kind; }
    // The record id of the decoder concerned; 0 when none.
    DWORD GetDecoderID() const { return m_decoderId; }
    const std::string& GetText() const { return m_text; }

private:
    BYTE m_kind = 0;
    DWORD m_decoderId = 0;
    std::string m_text;
};

// A modem of the decoder manager: a serial device server with up to ten serial ports. Its
// values are the decoder manager's; the console only shows them.
class CDMSerialServerModem {
public:
    static constexpr size_t kPortCount = 10;

    explicit CDMSerialServerModem(DWORD id) : m_id(id) {}
    // Reads everything after the id. Port values past the tenth are read and dropped; a
    // message that lists none keeps the values held.
    void MessageToModem(CKXBuffer& message);

    DWORD GetID() const { return m_id; }
    DWORD GetFirstValue() const { return m_first; }
    WORD GetSecondValue() const { return m_second; }
    const std::string& GetModel() const { return m_model; }
    int GetFirstInt() const { return m_firstInt; }
    // The modem list clears it before it tells of a removed modem.
    void SetFirstInt(int value) { m_firstInt = value; }
    int GetSecondInt() const { return m_secondInt; }
    DWORD GetPortValue(size_t index) const { return index < kPortCount ? m_ports[index] : 0; }

private:
    DWORD m_id;
    DWORD m_first = 0;
    WORD m_second = 0;
    std::string m_model;
    int m_firstInt = 0;
    int m_secondInt = 0;
    std::array<DWORD, kPortCount> m_ports{};
};
