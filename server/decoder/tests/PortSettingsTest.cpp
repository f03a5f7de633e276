// A port's settings without its thread: the settings file, the port record, the descriptions,
// the checks of records from consoles, the protocol a port chooses, and when a decoder is told to
// switch protocols.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/IniFile.h"
#include "platform/tests/TempFolder.h"
#include "server/decoder/BaseProtocol.h"
#include "server/decoder/SerialThread.h"
#include "server/decoder/SocketThread.h"
#include "server/decoder/tests/PortTestSupport.h"

using decodertest::Bytes;
using decodertest::Concat;
using decodertest::Le;
using decodertest::Text;
using porttest::FakePortServices;

namespace port_settings_test {

using Keys = std::vector<std::pair<const char*, std::string>>;

class PortSettingsTest : public ::testing::Test {
protected:
    // A port of `type` whose section holds `keys`; null when the section holds no port.
    std::unique_ptr<CCommunicationThread> Port(BYTE type, const Keys& keys, DWORD portId = 2) {
        std::unique_ptr<CCommunicationThread> port;
        if (type == CPortSettings::kTypeTCPIP)
            port = std::make_unique<CSocketThread>(portId, &services);
        else
            port = std::make_unique<CSerialThread>(portId, &services);
        // A section of its own for every port made.
        const std::string section = "DecoderManager:Port" + std::to_string(++m_sections);
        for (const auto& [key, value] : keys)
            file.Write(section, key, value);
        if (!port->ReadSettings(section, file))
            return nullptr;
        return port;
    }

    TempFolder temp;
    CIniFile file{(temp.Path() / "DecoderManager.ini").string()};
    FakePortServices services;

private:
    int m_sections = 0;
};

TEST_F(PortSettingsTest, SectionsReadWithTheirDefaults) {
    EXPECT_EQ(Port(CPortSettings::kTypeSerial, {{"RS232Port", "3"}}), nullptr);
    EXPECT_EQ(Port(CPortSettings::kTypeSerial, {{"Type", "255"}}), nullptr);

    auto serial = Port(CPortSettings::kTypeSerial, {{"Type", "0"}, {"Hostname", "not read"}});
    ASSERT_NE(serial, nullptr);
    CPortSettings settings = serial->GetSettings();
    EXPECT_EQ(settings.GetSerialPort(), 1);
    EXPECT_EQ(settings.GetBaudrate(), 9600);
    EXPECT_EQ(settings.GetDatabits(), 8);
    EXPECT_EQ(settings.GetParity(), 0);
    EXPECT_EQ(settings.GetStopbits(), 0);
    EXPECT_EQ(settings.GetAutoReconnect(), 1);
    EXPECT_EQ(settings.GetOpened(), 0);
    // The keys of the other type keep their initial values.
    EXPECT_EQ(settings.GetHostname(), "");
    EXPECT_EQ(settings.GetTcpPort(), 5100);

    auto tcp = Port(CPortSettings::kTypeTCPIP, {{"Type", "1"}, {"Baudrate", "19200"}}, 3);
    ASSERT_NE(tcp, nullptr);
    settings = tcp->GetSettings();
    EXPECT_EQ(settings.GetHostname(), "Localhost");
    EXPECT_EQ(settings.GetTcpPort(), 10001);
    EXPECT_EQ(settings.GetBaudrate(), 9600);

    // Writing keeps to the port's own keys.
    tcp->WriteSettings("Out", file);
    EXPECT_NE(file.FindItem("Out", "TCPIPPort"), nullptr);
    EXPECT_EQ(file.FindItem("Out", "Baudrate"), nullptr);
    auto again = std::make_unique<CSocketThread>(4, &services);
    ASSERT_TRUE(again->ReadSettings("Out", file));
    EXPECT_EQ(again->GetSettings().GetHostname(), "Localhost");
}

TEST_F(PortSettingsTest, PortRecordCarriesEveryFieldWhateverTheType) {
    auto serial = Port(CPortSettings::kTypeSerial, {{"Type", "0"}, {"RS232Port", "3"}, {"Telephone", "555"}});
    ASSERT_NE(serial, nullptr);
    CKXBuffer record(64);
    serial->PortToMessage(record);
    EXPECT_EQ(decodertest::BodyOf(record),
              Concat({Le(DWORD(2)), Bytes{0}, Le(DWORD(0)), Le(DWORD(1)), Bytes{3}, Le(DWORD(9600)),
                      Bytes{8, 0, 0}, Le(DWORD(0)), Le(DWORD(5100)), Le(DWORD(0)), Le(DWORD(3)), Text("555"),
                      Le(DWORD(0)), Le(DWORD(0))}));
}

TEST_F(PortSettingsTest, Descriptions) {
    struct Case {
        const char* name;
        BYTE type;
        Keys keys;
        const char* shortForm;
        const char* longForm;
    };
    const Case cases[] = {
        {"serial defaults", 0, {{"Type", "0"}}, "Port 2 [COM 1]", "Port 2 [COM 1 (9600, 8, None, 1)]"},
        {"serial odd parity, one and a half stop bits",
         0,
         {{"Type", "0"},
          {"RS232Port", "4"},
          {"Baudrate", "19200"},
          {"Databits", "7"},
          {"Parity", "1"},
          {"Stopbits", "1"}},
         "Port 2 [COM 4]",
         "Port 2 [COM 4 (19200, 7, Odd, 1.5)]"},
        {"serial mark",
         0,
         {{"Type", "0"}, {"Parity", "3"}, {"Stopbits", "2"}},
         "Port 2 [COM 1]",
         "Port 2 [COM 1 (9600, 8, Mark, 2)]"},
        {"tcp",
         1,
         {{"Type", "1"}, {"Hostname", "decoder"}, {"TCPIPPort", "5400"}},
         "Port 2 [TCP/IP 5400]",
         "Port 2 [TCP/IP Host (decoder, 5400)]"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto port = Port(row.type, row.keys);
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->PortToString(true), row.shortForm);
        EXPECT_EQ(port->PortToString(false), row.longForm);
    }
    // A long host name is kept whole.
    const std::string host(200, 'h');
    auto tcp = Port(1, {{"Type", "1"}, {"Hostname", host}});
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(tcp->PortToString(false), "Port 2 [TCP/IP Host (" + host + ", 10001)]");
}

TEST_F(PortSettingsTest, TheSettingsChooseTheProtocol) {
    struct Case {
        const char* name;
        BYTE type;
        Keys keys;
        bool p3;
    };
    const Case cases[] = {
        {"serial", 0, {{"Type", "0"}, {"RS232Port", "3"}}, true},
        {"serial in P98 mode", 0, {{"Type", "0"}, {"RS232Port", "3"}, {"P98Mode", "1"}}, false},
        {"tcp 5400 in P98 mode", 1, {{"Type", "1"}, {"TCPIPPort", "5400"}, {"P98Mode", "1"}}, true},
        {"tcp 5403", 1, {{"Type", "1"}, {"TCPIPPort", "5403"}}, true},
        {"tcp default port", 1, {{"Type", "1"}}, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto port = Port(row.type, row.keys);
        ASSERT_NE(port, nullptr);
        ASSERT_NE(port->GetProtocol(), nullptr);
        EXPECT_EQ(port->GetProtocol()->IsP3Protocol(), row.p3);
        EXPECT_EQ(port->GetProtocol()->GetPortID(), 2u);
        EXPECT_EQ(port->GetProtocol()->GetSerialPort(), row.type == 0 ? 3u : 0u);
    }
}

TEST(PortSettingsCheckTest, RecordsFromConsolesAreChecked) {
    struct Case {
        const char* name;
        void (*change)(CPortSettings&);
        const char* refusal;  // empty: accepted
    };
    const Case cases[] = {
        {"serial defaults", [](CPortSettings&) {}, ""},
        {"fast serial",
         [](CPortSettings& s) {
             s.SetBaudrate(115200);
             s.SetDatabits(5);
             s.SetParity(4);
             s.SetStopbits(2);
         },
         ""},
        {"COM 0", [](CPortSettings& s) { s.SetSerialPort(0); }, "serial port 0"},
        {"odd baud rate", [](CPortSettings& s) { s.SetBaudrate(12345); }, "baud rate 12345"},
        {"negative baud rate", [](CPortSettings& s) { s.SetBaudrate(-9600); }, "baud rate -9600"},
        {"nine data bits", [](CPortSettings& s) { s.SetDatabits(9); }, "data bits 9"},
        {"parity 5", [](CPortSettings& s) { s.SetParity(5); }, "parity 5"},
        {"stop bits 3", [](CPortSettings& s) { s.SetStopbits(3); }, "stop bits 3"},
        {"line break in the telephone number", [](CPortSettings& s) { s.SetTelephone("555\r\n[Other]"); },
         "telephone number with a control character"},
        {"tcp with serial junk",
         [](CPortSettings& s) {
             s.SetType(1);
             s.SetBaudrate(7);
             s.SetTcpPort(0);
         },
         ""},
        {"tcp port too high",
         [](CPortSettings& s) {
             s.SetType(1);
             s.SetTcpPort(65536);
         },
         "TCP port 65536"},
        {"host name too long",
         [](CPortSettings& s) {
             s.SetType(1);
             s.SetHostname(std::string(256, 'h'));
         },
         "host name longer than 255 characters"},
        {"unknown type", [](CPortSettings& s) { s.SetType(2); }, "port type 2"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CPortSettings settings;
        row.change(settings);
        EXPECT_EQ(settings.Check(), row.refusal);
    }
}

TEST(SwitchTargetTest, DecodersThatSpeakTheOtherProtocolAreTold) {
    struct Case {
        const char* name;
        bool p3Port;
        std::string chunk;
        bool awaiting;
        DWORD target;
        bool awaitingAfter;
    };
    const Case cases[] = {
        {"P3 port, 7 bytes from '#'", true, "#;3;0;5", false, CCommunicationThread::kTargetP3, false},
        {"P3 port, 6 bytes from '#'", true, "#;3;0;", false, 0, false},
        {"P3 port, 8 bytes from '#'", true, "#;3;0;55", false, 0, false},
        {"P3 port, text status line", true, "\x01#\t3\t0", false, CCommunicationThread::kTargetP3, false},
        {"P3 port, text passing line", true, "\x01@\t3", false, CCommunicationThread::kTargetP3, false},
        {"P3 port, text with ';'", true, "\x01@;3", false, 0, false},
        {"P3 port, three bytes only", true, "\x01@\t", false, 0, false},
        {"P3 port, one byte", true, "#", false, 0, false},
        {"P98 port, status", false, "#;3;", false, CCommunicationThread::kTargetP98, false},
        {"P98 port, passing", false, "@;3;", false, CCommunicationThread::kTargetP98, false},
        {"P98 port, framed line", false, "\x01@;3;", false, 0, false},
        {"P98 port, first chunk in P98 mode", false, "\x01@;3;", true, CCommunicationThread::kTargetP98,
         false},
        {"P3 port keeps awaiting", true, "\x01@;3;", true, 0, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        bool awaiting = row.awaiting;
        const Bytes bytes = Text(row.chunk);
        EXPECT_EQ(CCommunicationThread::SwitchTarget(row.p3Port, bytes.data(),
                                                     static_cast<DWORD>(bytes.size()), awaiting),
                  row.target);
        EXPECT_EQ(awaiting, row.awaitingAfter);
    }
}

}  // namespace port_settings_test
