// A decoder-manager client fed message by message as the decoder manager would, with a recording
// container in place of the kernel: the decoder and port records it mirrors are written here
// field by field, and what the client sends is read back as port additions, removals and
// commands.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/DMComm.h"
#include "datamodel/DMDecoder.h"
#include "datamodel/DMPort.h"
#include "datamodel/tests/FakeModule.h"
#include "datamodel/tests/RecordTestUtil.h"
#include "kernel/KXBuffer.h"
#include "kernel/Message.h"

namespace decoderfeed {

inline constexpr DWORD kManagerProcess = 0x777;
inline constexpr DWORD kNoPort = 0xFFFFFFFF;

struct DecoderFields {
    DWORD id = 0x00A51D01;
    DWORD number = 1;  // the decoder's number (override id)
    DWORD port = kNoPort;
    int connected = 0;
    int available = 1;
    BYTE gps = 0;
    int type = 1;
    std::string name = "Finish line";
    std::string version = "4.2";
    std::string date = "2026-11-30";
    WORD firmware = 210;
    DWORD options = 0;
    BYTE com = 0;
    BYTE addressMode = 1;
    DWORD address = 0;
    DWORD mask = 0;
};

// The mirror's record as the decoder manager writes it.
class WrittenDecoder : public CDMDecoder {
public:
    explicit WrittenDecoder(const DecoderFields& f) {
        m_hardwareId = f.id;
        m_overrideId = f.number;
        m_decoderId = (f.number << 24) | f.id;
        m_portId = f.port;
        m_active = f.connected;
        m_stateValue = f.available;
        m_gpsState = f.gps;
        m_decoderType = f.type;
        m_name = f.name;
        m_firmwareVersion = f.version;
        m_firmwareDate = f.date;
        m_firmwareBuild = f.firmware;
        m_options = f.options;
        m_versionByte = f.com;
        m_networkExtra = f.addressMode;
        m_ipAddress = f.address;
        m_subnetMask = f.mask;
    }
};

inline Bytes DecoderRecord(const DecoderFields& fields) {
    CKXGrowBuffer buffer(256);
    WrittenDecoder(fields).DecoderToMessage(buffer);
    return WrittenBytes(buffer);
}

struct PortFields {
    DWORD id = 1;
    DWORD type = kPortTypeTcp;
    int opened = 1;
    int com = 1;
    std::string host;
    int tcpPort = 5400;
    int p98 = 0;
};

inline Bytes PortRecord(const PortFields& fields) {
    CModifyPort port;
    port.SetID(fields.id);
    port.SetType(fields.type);
    port.SetOpened(fields.opened);
    port.SetSerialPort(static_cast<BYTE>(fields.com));
    port.SetHostname(fields.host);
    port.SetTcpPort(fields.tcpPort);
    port.SetP98Mode(fields.p98);
    CKXGrowBuffer buffer(128);
    port.PortToMessage(buffer);
    return WrittenBytes(buffer);
}

// What the client sent the decoder manager: its code and, for ports, the record read back.
struct Sent {
    WORD code = 0;
    DWORD id = 0;  // a removed port, a powered-off decoder
    CModifyPort port;
    Bytes body;
};

class DecoderFeed {
public:
    DecoderFeed() : client(&module) {
        client.OnInitialize();
        client.OnModifyModule(DMCommMessage::kModuleType, kManagerProcess, 0, 1);
        FromManager(DMCommMessage::kConnect, Concat({Le32(0), Text("host")}));
        TakeSent();
    }

    void FromManager(WORD code, const Bytes& body) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(DMCommMessage::kModuleType, kManagerProcess, 0, 0, 0, 0);
        client.ProcessMessage(*message);
    }
    void AddDecoder(const DecoderFields& fields) {
        FromManager(DMCommMessage::kDecoderAdd, DecoderRecord(fields));
    }
    void ModifyDecoder(const DecoderFields& fields) {
        FromManager(DMCommMessage::kDecoderModify, DecoderRecord(fields));
    }
    void AddPort(const PortFields& fields) { FromManager(DMCommMessage::kPortAdd, PortRecord(fields)); }
    void ModifyPort(const PortFields& fields) { FromManager(DMCommMessage::kPortModify, PortRecord(fields)); }
    void RemovePort(DWORD id) { FromManager(DMCommMessage::kPortRemove, Le32(id)); }
    void Timebase(DWORD decoder, int offset, DWORD zone) {
        FromManager(DMCommMessage::kTimebase,
                    Concat({Le32(decoder), Le32(static_cast<DWORD>(offset)), Le32(zone)}));
    }
    void Warning(const std::string& text) {
        FromManager(DMCommMessage::kWarningAdd, Concat({Bytes{0}, Le32(0), Text(text)}));
    }

    std::vector<Sent> TakeSent() {
        std::vector<Sent> taken;
        for (const auto& message : module.operations.sent) {
            if (message->GetDestinationType() != DMCommMessage::kModuleType)
                continue;
            Sent sent;
            sent.code = message->GetCode();
            sent.body = Bytes(message->GetData(), message->GetData() + message->GetDataLength());
            std::unique_ptr<CMessage> copy = MessageOf(sent.body);
            if (sent.body.size() >= 4)
                *copy >> sent.id;
            if (sent.code == DMCommMessage::kPortAdd)
                sent.port.MessageToPort(*copy);
            taken.push_back(sent);
        }
        module.operations.sent.clear();
        return taken;
    }
    // The codes of what was sent, in order.
    std::vector<WORD> TakeCodes() {
        std::vector<WORD> codes;
        for (const Sent& sent : TakeSent())
            codes.push_back(sent.code);
        return codes;
    }

    FakeHostModule module;
    CDMComm client;
};

// The computer's time zone, set for a test's scope (a POSIX TZ text).
class ZoneOfTheTest {
public:
    explicit ZoneOfTheTest(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneOfTheTest() {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> m_old;
};

}  // namespace decoderfeed
