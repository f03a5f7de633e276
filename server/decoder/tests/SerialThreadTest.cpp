// Decoder ports on serial lines with their real threads: pseudo-terminals stand in for the lines,
// the decoder manager's table maps COM numbers to them, and the test plays the decoder at the
// controlling end.
#include <gtest/gtest.h>
#include <termios.h>

#include <memory>
#include <string>

#include "platform/tests/PseudoTerminal.h"
#include "server/decoder/P3Protocol.h"
#include "server/decoder/SerialThread.h"
#include "server/decoder/tests/PortTestSupport.h"

namespace serial_thread_test {
using namespace porttest;

constexpr DWORD kPortID = 2;
constexpr BYTE kCom = 3;
const std::string kHead = "Port 2 [COM 3]";

class SerialThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(line.Name().empty());
        services.SetDevice(kCom, line.Name());
        port = std::make_unique<CSerialThread>(kPortID, &services);
        port->Start();
    }

    void Open(const CPortSettings& settings) {
        port->PushMessage(PortMessage(DM_PORT_ADD, kPortID, settings));
        ASSERT_TRUE(services.WaitForWarning(kHead + " opened."));
    }

    DWORD PassingTransponder(size_t count = 1) {
        return porttest::PassingTransponder(services, kPortID, count);
    }

    PseudoTerminal line;
    FakePortServices services;
    std::unique_ptr<CSerialThread> port;
};

TEST_F(SerialThreadTest, P98DecoderOnTheLine) {
    CPortSettings settings = SerialSettings(kCom, 1);
    settings.SetBaudrate(19200);
    settings.SetParity(1);
    settings.SetStopbits(2);
    Open(settings);
    ASSERT_FALSE(port->GetProtocol()->IsP3Protocol());
    // Parity 1 is odd on the line as in the port's description.
    termios state = line.Settings();
    EXPECT_EQ(::cfgetospeed(&state), static_cast<speed_t>(B19200));
    EXPECT_NE(state.c_cflag & PARODD, 0u);
    EXPECT_NE(state.c_cflag & CSTOPB, 0u);

    ASSERT_TRUE(line.Write(P98Line("$;3;0;33;\"ZEVrc\";\"2.4\";") + P98Line("@;3;17;1234;45.123;12;90;69;")));
    EXPECT_EQ(PassingTransponder(), 1234u);
    CMessage* version = services.WaitFor(IsRecord(DM_DEC_VERSION, kPortID));
    ASSERT_NE(version, nullptr);

    // The first bytes on a port in P98 mode tell the decoder to stay with P98.
    const std::string stay = P98Command(std::string("?;;;37;0;") + kAccessCode + ";");
    EXPECT_EQ(line.Read(stay.size()), stay);
    port->PushMessage(Command(DM_DEC_VERSION, kPortID));
    const std::string request = P98Command("?;;0;33;1;");
    EXPECT_EQ(line.Read(request.size()), request);
}

TEST_F(SerialThreadTest, P3DecoderBurstsArriveWhole) {
    Open(SerialSettings(kCom, 0));
    ASSERT_TRUE(port->GetProtocol()->IsP3Protocol());
    // Far more than one chunk at once: every record arrives, in order.
    constexpr int kPassings = 600;
    Bytes burst;
    for (int i = 1; i <= kPassings; ++i) {
        Bytes frame = P3Frame(CP3Protocol::kRecordPassing, {{1, Le(DWORD(i))},
                                                            {3, Le(DWORD(1000 + i))},
                                                            {4, Le(QRVTIME(i) * 1000)},
                                                            {0x81, Le(DWORD(0x00012A3F))}});
        burst.insert(burst.end(), frame.begin(), frame.end());
    }
    ASSERT_GT(burst.size(), 2 * CCommunicationThread::kReceiveChunk);
    ASSERT_TRUE(line.Write(std::string(burst.begin(), burst.end())));
    EXPECT_EQ(PassingTransponder(kPassings), DWORD(1000 + kPassings));
    EXPECT_EQ(services.Count(DM_DEC_PASSING), size_t(kPassings));
}

TEST_F(SerialThreadTest, P98DecoderBurstsArriveWhole) {
    Open(SerialSettings(kCom, 1));
    ASSERT_FALSE(port->GetProtocol()->IsP3Protocol());
    // A decoder that sends its memory at once: every passing, in order.
    constexpr int kPassings = 400;
    std::string burst = P98Line("$;3;0;33;\"ZEVrc\";\"2.4\";");
    for (int i = 1; i <= kPassings; ++i)
        burst += P98Line("@;3;17;" + std::to_string(i) + ";45.123;12;90;69;");
    ASSERT_GT(burst.size(), CCommunicationThread::kReceiveChunk);
    ASSERT_TRUE(line.Write(burst));
    EXPECT_EQ(PassingTransponder(kPassings), DWORD(kPassings));
    EXPECT_EQ(services.Count(DM_DEC_PASSING), size_t(kPassings));
    for (const std::string& warning : services.Warnings())
        EXPECT_EQ(warning.find("thrown away"), std::string::npos) << warning;
}

TEST_F(SerialThreadTest, QueuedBytesGoOutWholeWhileTheLineIsFull) {
    Open(SerialSettings(kCom, 0));
    // More than the line's buffer holds while the decoder does not read.
    std::string bytes(256 * 1024, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 13 + i / 509);
    port->PushData(Bytes(bytes.begin(), bytes.end()));
    EXPECT_EQ(line.Read(bytes.size()), bytes);
}

TEST_F(SerialThreadTest, LineThatHangsUpWarnsOnceAndThePortGoesOn) {
    Open(SerialSettings(kCom, 0));
    line.Close();
    CMessage* failure = services.WaitFor([](CMessage& message) {
        return message.GetCode() == DM_THREAD_ADD_WARNING &&
               FakePortServices::Text(message) != kHead + " added." &&
               FakePortServices::Text(message) != kHead + " opened.";
    });
    ASSERT_NE(failure, nullptr);
    const std::string text = FakePortServices::Text(*failure);
    EXPECT_EQ(text.rfind(kHead + " ", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

    // The thread still serves its queue, and the failure was told once.
    port->PushMessage(PortMessage(DM_PORT_MODIFY, kPortID, SerialSettings(kCom, 0, 0)));
    ASSERT_TRUE(services.WaitForWarning(kHead + " closed."));
    EXPECT_EQ(services.Warnings(),
              (std::vector<std::string>{kHead + " added.", kHead + " opened.", text, kHead + " closed."}));
    EXPECT_EQ(services.Count(DM_THREAD_CLOSE_PORT), 0u);
}

TEST_F(SerialThreadTest, MissingAndTakenLinesDoNotOpen) {
    Open(SerialSettings(kCom, 0));
    // A second port on the same line, and one on a COM number without a device.
    struct Case {
        const char* name;
        DWORD portId;
        BYTE com;
    };
    for (const Case& row : {Case{"taken", 5, kCom}, Case{"missing", 6, 9}}) {
        SCOPED_TRACE(row.name);
        auto other = std::make_unique<CSerialThread>(row.portId, &services);
        other->Start();
        other->PushMessage(PortMessage(DM_PORT_ADD, row.portId, SerialSettings(row.com, 0)));
        CMessage* closed = services.WaitFor([&](CMessage& message) {
            return IsBroadcast(DM_PORT_MODIFY)(message) && ReadBroadcast(message).portId == row.portId;
        });
        ASSERT_NE(closed, nullptr);
        EXPECT_EQ(ReadBroadcast(*closed).settings.GetOpened(), 0);
    }
    // "added." and "opened." of the first; "added." and why it could not open of the others.
    std::vector<std::string> warnings = services.Warnings();
    ASSERT_EQ(warnings.size(), 6u);
    EXPECT_EQ(warnings[3].rfind("Port 5 [COM 3]: The decoder port cannot be opened (", 0), 0u) << warnings[3];
    EXPECT_EQ(warnings[5], "Port 6 [COM 9]: The decoder port cannot be opened (no device for COM9).");

    // The first port still has its line.
    port->PushMessage(Command(DM_DEC_VERSION, kPortID));
    std::unique_ptr<CP3Record> request;
    P3Reader reader;
    while (!request) {
        std::string byte = line.Read(1);
        ASSERT_EQ(byte.size(), 1u);
        auto records = reader.Add(Bytes(byte.begin(), byte.end()));
        if (!records.empty())
            request = std::move(records.front());
    }
    EXPECT_EQ(request->GetType(), CP3Protocol::kRecordVersion);
}

}  // namespace serial_thread_test
