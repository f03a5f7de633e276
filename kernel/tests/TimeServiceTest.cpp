#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/IniFile.h"
#include "common/Package.h"
#include "kernel/Format.h"
#include "kernel/ServerWarnings.h"
#include "kernel/TimeServer.h"
#include "platform/Clock.h"
#include "platform/Socket.h"
#include "platform/tests/TempFolder.h"

namespace time_service_test {

using platform::kIpv4Loopback;
using Bytes = std::vector<BYTE>;

constexpr INT64 kSecond = 1000000;
constexpr int kWaitMs = 20000;
// 2024-01-01 12:00:00 UTC.
constexpr INT64 kNoon = 1704110400 * kSecond;
constexpr DWORD kOwnAddress = platform::MakeIpv4(10, 9, 8, 7);

// Fixed readings: the wall clock stands still, ticks come from a script (then stay at the last).
class FakeTimeSource : public CTimeSource {
public:
    explicit FakeTimeSource(INT64 utc, std::deque<INT64> ticks = {}, bool allowSet = true)
        : m_utc(utc), m_ticks(std::move(ticks)), m_allowSet(allowSet) {}

    INT64 GetUtcMicroseconds() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_utc;
    }
    INT64 GetTickMilliseconds() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_tickReads;
        if (!m_ticks.empty()) {
            m_lastTick = m_ticks.front();
            m_ticks.pop_front();
        }
        return m_lastTick;
    }
    // The program's clock of a fake: its wall clock plus an offset of its own, apart from the
    // clock offset of this process, which the clients of the test set.
    INT64 GetProgramUtcMicroseconds() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_utc + m_programOffset;
    }
    bool SetUtcMicroseconds(INT64 utc) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_setCalls.push_back(utc);
        if (m_allowSet)
            m_utc = utc;
        return m_allowSet;
    }

    void SetUtc(INT64 utc) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_utc = utc;
    }
    void SetProgramOffset(INT64 offset) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_programOffset = offset;
    }
    std::vector<INT64> SetCalls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_setCalls;
    }
    int TickReads() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_tickReads;
    }

private:
    std::mutex m_mutex;
    INT64 m_utc;                    // guarded by m_mutex
    INT64 m_programOffset = 0;      // guarded by m_mutex
    std::deque<INT64> m_ticks;      // guarded by m_mutex
    INT64 m_lastTick = 0;           // guarded by m_mutex
    int m_tickReads = 0;            // guarded by m_mutex
    bool m_allowSet;                // guarded by m_mutex
    std::vector<INT64> m_setCalls;  // guarded by m_mutex
};

class OwnAddressPackage : public CPackage {
public:
    explicit OwnAddressPackage(DWORD address = kOwnAddress) { m_localAddress = address; }
};

// A time server on a port the system picks, on a fake clock; clients made on fake clocks too.
class TimeServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClockOffset(0);
        CPackage::SetProgramPackage(&m_package);
        auto source = std::make_unique<FakeTimeSource>(kNoon);
        m_serverClock = source.get();
        CTimeServiceSettings settings;
        settings.port = 0;
        m_server = std::make_unique<CTimeServer>(settings, std::move(source));
        m_server->Start();
        ASSERT_TRUE(m_server->IsListening());
        m_port = m_server->GetListeningPort();
    }
    void TearDown() override {
        m_server.reset();
        CPackage::SetProgramPackage(nullptr);
        SetClockOffset(0);
    }

    // A client of the server; `clock` keeps a view of its time source.
    std::unique_ptr<CTimeServer> MakeClient(std::unique_ptr<FakeTimeSource> source, FakeTimeSource** clock,
                                            bool setSystemClock = false, WORD port = 0,
                                            int timeoutMs = kWaitMs) {
        *clock = source.get();
        CTimeServiceSettings settings;
        settings.port = port != 0 ? port : m_port;
        settings.setSystemClock = setSystemClock;
        settings.timeoutMs = timeoutMs;
        return std::make_unique<CTimeServer>(settings, std::move(source));
    }

    // What a plain RFC 868 client reads: every byte up to the end of the stream.
    Bytes RawRequest() {
        platform::TcpConnection connection;
        EXPECT_EQ(connection.Connect(kIpv4Loopback, m_port, kWaitMs), std::error_code());
        Bytes received;
        for (;;) {
            BYTE buffer[16];
            std::size_t count = 0;
            std::error_code ec = connection.ReceiveSome(buffer, sizeof buffer, count, kWaitMs);
            if (ec) {
                EXPECT_EQ(ec, platform::SocketErrc::kPeerClosed);
                return received;
            }
            received.insert(received.end(), buffer, buffer + count);
        }
    }

    OwnAddressPackage m_package;
    FakeTimeSource* m_serverClock = nullptr;  // owned by m_server
    std::unique_ptr<CTimeServer> m_server;
    WORD m_port = 0;
};

// Seconds since 1900, most significant byte first, rounded to the nearest second; the count wraps
// in 2036.
TEST_F(TimeServiceTest, AnswersFourBigEndianBytesAndCloses) {
    struct Row {
        const char* name;
        INT64 utc;
        Bytes expected;
    } rows[] = {
        {"1970-01-01 00:00:00 is 2208988800", 0, {0x83, 0xAA, 0x7E, 0x80}},
        {"12:00:00.499 carries 12:00:00", kNoon + 499999, {0xE9, 0x3D, 0x27, 0xC0}},
        {"12:00:00.500 carries 12:00:01", kNoon + 500000, {0xE9, 0x3D, 0x27, 0xC1}},
        {"2036-02-07 06:28:16 wraps to 0", 2085978496 * kSecond, {0x00, 0x00, 0x00, 0x00}},
        {"5 s after the wrap", 2085978501 * kSecond, {0x00, 0x00, 0x00, 0x05}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_serverClock->SetUtc(row.utc);
        EXPECT_EQ(RawRequest(), row.expected);
    }
}

TEST_F(TimeServiceTest, GetSyncTimeAddsHalfTheRoundTripInWholeSeconds) {
    struct Row {
        const char* name;
        std::deque<INT64> ticks;  // before connecting, after reading
        DWORD roundTrip;
        DWORD addedSeconds;
    } rows[] = {
        {"3999 ms adds 1 s", {1000, 4999}, 3999, 1},
        {"1999 ms adds none", {1000, 2999}, 1999, 0},
        {"4000 ms adds 2 s", {50, 4050}, 4000, 2},
    };
    const DWORD noon = 0xE93D27C0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeTimeSource* clock = nullptr;
        auto client = MakeClient(std::make_unique<FakeTimeSource>(0, row.ticks), &clock);
        DWORD time = 0;
        DWORD roundTrip = 12345;
        ASSERT_EQ(client->GetSyncTime(kIpv4Loopback, time, roundTrip), 1);
        EXPECT_EQ(roundTrip, row.roundTrip);
        EXPECT_EQ(time, noon + row.addedSeconds);
    }
}

TEST_F(TimeServiceTest, GetSyncTimeFailsWithoutAWholeAnswer) {
    // A port nobody listens on.
    platform::TcpListener closed;
    ASSERT_EQ(closed.Open(kIpv4Loopback, 0), std::error_code());
    const WORD refusedPort = closed.GetLocalPort();
    closed.Close();

    // A server that sends three bytes and closes, for each of the two requests of its row.
    platform::TcpListener shortServer;
    ASSERT_EQ(shortServer.Open(kIpv4Loopback, 0), std::error_code());
    auto shortAnswer = std::async(std::launch::async, [&] {
        for (int i = 0; i < 2; ++i) {
            platform::TcpConnection connection;
            if (!shortServer.Accept(connection, kWaitMs))
                connection.SendAll("\x01\x02\x03", 3, kWaitMs);
        }
    });

    // A server that takes the connection and never answers (the system accepts for it).
    platform::TcpListener silent;
    ASSERT_EQ(silent.Open(kIpv4Loopback, 0), std::error_code());

    struct Row {
        const char* name;
        WORD port;
        int timeoutMs;
    } rows[] = {
        {"connection refused", refusedPort, kWaitMs},
        {"three bytes, then the end", shortServer.GetLocalPort(), kWaitMs},
        {"no answer within the time limit", silent.GetLocalPort(), 200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeTimeSource* clock = nullptr;
        auto client =
            MakeClient(std::make_unique<FakeTimeSource>(kNoon), &clock, false, row.port, row.timeoutMs);
        DWORD time = 0;
        DWORD roundTrip = 0;
        EXPECT_EQ(client->GetSyncTime(kIpv4Loopback, time, roundTrip), 0);
        // Nor does synchronisation change anything then.
        EXPECT_EQ(client->SynchronizeTime(kIpv4Loopback), 0);
        EXPECT_EQ(GetClockOffset(), 0);
    }
    shortAnswer.get();
}

// The console keeps the server's time as its clock offset; the computer's clock is set only when
// the settings ask and the system allows it.
TEST_F(TimeServiceTest, SynchronizeTimeMovesTheProgramClock) {
    struct Row {
        const char* name;
        INT64 serverAhead;  // server clock minus the console computer's
        INT64 offsetBefore;
        bool setSystemClock;
        bool allowSet;
        INT64 offsetAfter;
        bool clockSet;  // SetUtcMicroseconds was asked
    } rows[] = {
        {"server 10 s ahead", 10 * kSecond, 0, false, true, 10 * kSecond, false},
        {"server 30 s behind", -30 * kSecond, 0, false, true, -30 * kSecond, false},
        {"a new difference replaces the old offset", 10 * kSecond, 4 * kSecond, false, true, 10 * kSecond,
         false},
        {"within the protocol's second nothing changes", 900000, 0, false, true, 0, false},
        {"an offset that still holds is kept", 10 * kSecond + 300000, 10 * kSecond + 500000, false, true,
         10 * kSecond + 500000, false},
        {"setting asks and the system allows: clock set", 10 * kSecond, 5 * kSecond, true, true, 0, true},
        {"setting asks and the system refuses: offset", 10 * kSecond, 0, true, false, 10 * kSecond, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetClockOffset(row.offsetBefore);
        m_serverClock->SetUtc(kNoon + row.serverAhead);
        const DWORD serverSeconds = static_cast<DWORD>(CTimeServer::ToTimeProtocol(kNoon + row.serverAhead) -
                                                       CTimeServer::kTimeProtocolOffset);
        FakeTimeSource* clock = nullptr;
        auto client = MakeClient(std::make_unique<FakeTimeSource>(kNoon, std::deque<INT64>{}, row.allowSet),
                                 &clock, row.setSystemClock);
        EXPECT_EQ(static_cast<DWORD>(client->SynchronizeTime(kIpv4Loopback)), serverSeconds);
        EXPECT_EQ(GetClockOffset(), row.offsetAfter);
        if (row.clockSet)
            EXPECT_EQ(clock->SetCalls(), std::vector<INT64>{static_cast<INT64>(serverSeconds) * kSecond});
        else
            EXPECT_TRUE(clock->SetCalls().empty());
    }
}

// The server answers with its own time of day, which follows its time base decoder; a console of
// the server's own computer follows it with the offset alone, never moving the computer's clock
// under the server, also where the setting asks it to.
TEST_F(TimeServiceTest, TheServersTimeOfDayReachesConsolesAndTheOwnComputerKeepsItsClock) {
    m_serverClock->SetProgramOffset(4093223);
    const DWORD ahead =
        static_cast<DWORD>(CTimeServer::ToTimeProtocol(kNoon + 4093223) - CTimeServer::kTimeProtocolOffset);
    FakeTimeSource* clock = nullptr;
    auto other = MakeClient(std::make_unique<FakeTimeSource>(kNoon), &clock);
    EXPECT_EQ(static_cast<DWORD>(other->SynchronizeTime(kIpv4Loopback)), ahead);
    EXPECT_EQ(GetClockOffset(), 4 * kSecond);

    SetClockOffset(0);
    m_serverClock->SetProgramOffset(-3 * 3600 * kSecond);
    OwnAddressPackage loopback(kIpv4Loopback);
    CPackage::SetProgramPackage(&loopback);
    auto own = MakeClient(std::make_unique<FakeTimeSource>(kNoon), &clock, true);
    EXPECT_EQ(static_cast<DWORD>(own->SynchronizeTime(kIpv4Loopback)),
              static_cast<DWORD>(kNoon / kSecond - 3 * 3600));
    EXPECT_EQ(GetClockOffset(), -3 * 3600 * kSecond);
    EXPECT_TRUE(clock->SetCalls().empty());
    CPackage::SetProgramPackage(&m_package);
}

TEST_F(TimeServiceTest, ClockOffsetMovesTheProgramClock) {
    const INT64 offset = 3600 * kSecond + 123456;
    const INT64 correction = INT64{GetTimezoneCorrection()} * kSecond;
    const INT64 before = platform::GetUtcMicroseconds();
    SetClockOffset(offset);
    const QRVTIME time = GetQRVTimeOfDay();
    const DWORD seconds = GetTimeOfDay();
    const INT64 served = CSystemTimeSource().GetProgramUtcMicroseconds();
    const INT64 after = platform::GetUtcMicroseconds();
    EXPECT_GE(served, before + offset);
    EXPECT_LE(served, after + offset);
    EXPECT_GE(time, (before + offset) / 1000 * 1000 - correction);
    EXPECT_LE(time, after + offset - correction);
    EXPECT_GE(seconds, static_cast<DWORD>((before + offset - correction) / kSecond));
    EXPECT_LE(seconds, static_cast<DWORD>((after + offset - correction) / kSecond));
}

TEST_F(TimeServiceTest, StopClosesThePortAndABusyPortStartsNothing) {
    m_server->Stop();
    EXPECT_FALSE(m_server->IsListening());
    platform::TcpConnection connection;
    EXPECT_EQ(connection.Connect(kIpv4Loopback, m_port, kWaitMs), std::errc::connection_refused);

    platform::TcpListener other;
    ASSERT_EQ(other.Open(platform::kIpv4Any, 0), std::error_code());
    CTimeServiceSettings settings;
    settings.port = other.GetLocalPort();
    CTimeServer busy(settings, std::make_unique<FakeTimeSource>(kNoon));
    busy.Start();
    EXPECT_FALSE(busy.IsListening());
    busy.Stop();

    // The operator is told, naming the setting: the warning waits for the server's keeper of
    // warnings, which takes it once it is there.
    struct Kept : CServerWarningSink {
        void AddServerWarning(const std::string& text) override { texts.push_back(text); }
        std::vector<std::string> texts;
    } kept;
    SetServerWarningSink(&kept);
    RemoveServerWarningSink(&kept);
    ReportServerWarning("after the keeper went");
    // In the program's language (this test's package has none of its texts).
    const std::string told = ListenFailureWarning("lgLabel_Service_Time_Service", settings.port,
                                                  std::make_error_code(std::errc::address_in_use).message(),
                                                  {CTimeServiceSettings::kPortKey, "System", "Server.ini"});
    EXPECT_EQ(std::count(kept.texts.begin(), kept.texts.end(), told), 1)
        << ::testing::PrintToString(kept.texts);
    EXPECT_EQ(std::count(kept.texts.begin(), kept.texts.end(), "after the keeper went"), 0);
}

TEST(TimeServiceSettingsTest, ReadFromTheKernelSettings) {
    TempFolder folder;
    struct Row {
        const char* name;
        std::string lines;
        WORD port;
        bool setSystemClock;
    } rows[] = {
        {"defaults: RFC 868 port, offset only", "", 37, false},
        {"port and clock setting", "TimePort=3737\r\nSetSystemClock=1\r\n", 3737, true},
        {"a number that is no port keeps 37", "TimePort=70000\r\nSetSystemClock=0\r\n", 37, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = (folder.Path() / "Server.ini").string();
        {
            std::ofstream file(path, std::ios::trunc);
            file << "[System]\r\n" << row.lines << "[Other]\r\nTimePort=1\r\n";
        }
        CIniFile ini(path);
        ini.Load();
        CTimeServiceSettings settings = CTimeServiceSettings::Read(ini, "System");
        EXPECT_EQ(settings.port, row.port);
        EXPECT_EQ(settings.setSystemClock, row.setSystemClock);
    }
}

}  // namespace time_service_test
