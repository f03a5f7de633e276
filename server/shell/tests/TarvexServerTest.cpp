// The timing server as a real process: one instance per lock folder, the orderly stop on SIGTERM
// with the data manager's final save, a console kernel in this process that subscribes to the
// server's data manager over the kernel port, and data folders that were damaged between starts.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <algorithm>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "datamodel/BaseEvent.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/BaseRun.h"
#include "datamodel/Data.h"
#include "kernel/tests/ConnectionTestSupport.h"
#include "kernel/tests/ServiceModuleSupport.h"
#include "kernel/tests/TestHostProcess.h"
#include "platform/tests/FreePort.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DataManager.h"
#include "server/results/ResultManager.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace tarvex_server_test {

using namespace servicetest;
using servertest::ConsolePackage;
using servertest::FreePort;
using servertest::ReadText;

constexpr WORD kClient = 0x30;

// Every log file of the data manager, one after another.
std::string DataManagerLog(const std::filesystem::path& home) {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(home / "Log"))
        if (entry.path().filename().string().rfind("DataManager", 0) == 0)
            text += ReadText(entry.path());
    return text;
}

// A program folder whose settings keep every listening port off the fixed numbers. `systemKeys`
// are further lines of the kernel's section; the web server listens on `webPort` (0: any).
class ServerHome {
public:
    explicit ServerHome(bool acceptRemote, const std::string& systemKeys = "", DWORD webPort = 0) {
        std::filesystem::create_directories(Home() / "Config");
        std::ofstream ini(Home() / "Config" / "Server.ini", std::ios::binary);
        ini << "[System]\r\n" << systemKeys << "[WebServer]\r\nPort=" << webPort << "\r\n";
        if (acceptRemote)
            ini << "[DataManager]\r\nAcceptRemoteModules=1\r\n";
    }
    std::filesystem::path Home() const { return m_folder.Path() / "home"; }
    std::filesystem::path Locks() const { return m_folder.Path(); }

    // Starts a server on `port`; true once it runs (its data manager has started).
    bool Start(TestHostProcess& process, DWORD port) const {
        return servertest::LaunchServer(process, Home(), Locks(), port);
    }

private:
    TempFolder m_folder;
};

TEST(TarvexServerProcessTest, RunsOnceAndStopsInOrderOnSigterm) {
    ServerHome home(false);
    TestHostProcess first;
    ASSERT_TRUE(home.Start(first, FreePort()));

    TestHostProcess second;
    ASSERT_TRUE(
        second.Start(TARVEX_SERVER, {"--home", home.Home().string(), "--port", std::to_string(FreePort()),
                                     "--lock-folder", home.Locks().string()}));
    EXPECT_EQ(second.Stop(std::chrono::seconds(20)), 3);

    ASSERT_EQ(::kill(first.GetPid(), SIGTERM), 0);
    EXPECT_TRUE(first.WaitForLine("TarvexServer: stopped").has_value());
    EXPECT_EQ(first.Stop(std::chrono::seconds(20)), 0);

    std::string log = DataManagerLog(home.Home());
    EXPECT_NE(log.find("Data saved."), std::string::npos) << log;
    EXPECT_NE(log.find("DataManager stopped."), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(home.Home() / "Data" / "Passings.data"));
    EXPECT_TRUE(std::filesystem::is_directory(home.Home() / "Data" / "Backup"));

    // The lock went with the process: the next server starts.
    TestHostProcess third;
    ASSERT_TRUE(home.Start(third, FreePort()));
    ASSERT_EQ(::kill(third.GetPid(), SIGINT), 0);
    EXPECT_EQ(third.Stop(std::chrono::seconds(20)), 0);
}

// This process is a console with one module; the server runs beside it.
class DataManagerSubscriptionTest : public ::testing::Test {
protected:
    // Starts a server (on the same program folder when there was one before) and a console
    // connected to it.
    void Connect(bool acceptRemote, const std::string& systemKeys = "", DWORD webPort = 0) {
        if (!m_home)
            m_home = std::make_unique<ServerHome>(acceptRemote, systemKeys, webPort);
        m_callback = std::make_unique<kerneltest::TestCallback>();
        DWORD port = FreePort();
        m_port = static_cast<WORD>(port);
        m_server = std::make_unique<TestHostProcess>();
        m_server->SetMergeErrorOutput(true);
        ASSERT_TRUE(m_home->Start(*m_server, port));
        ServiceRegistry::Get().Reset();
        platform::ProgramFolder::Set(m_folder.Path());
        m_package.SetPort(port);
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_kernel = std::make_unique<CKernelThread>(m_callback.get(), kProgramTypeConsole, 0,
                                                   [](CKernelThread&, DWORD) { return CKernelServices{}; });
        m_kernel->RegisterModule(ServiceInformation<kClient>());
        m_kernel->StartAllModules();
        ASSERT_TRUE(m_callback->WaitForCode(CKernelCallback::kWindowCodeModuleInitialized));
        m_kernel->OpenConnection(kerneltest::kLocalAddress);
        ASSERT_TRUE(m_callback->WaitForCode(CKernelCallback::kWindowCodeServerConfiguration));
        for (const auto& post : m_callback->Posts())
            if (post.code == CKernelCallback::kWindowCodeServerConfiguration)
                m_serverComputer = post.value;
    }
    // Stops the console kernel.
    void Disconnect() {
        if (m_kernel) {
            m_kernel->RequestShutdown();
            EXPECT_TRUE(m_callback->WaitForCode(CKernelCallback::kWindowCodeAllModulesStopped, 1, true));
            m_kernel.reset();
        }
        CPackage::SetProgramPackage(nullptr);
    }
    void TearDown() override {
        Disconnect();
        if (m_server && m_server->GetPid() > 0) {
            ::kill(m_server->GetPid(), SIGTERM);
            EXPECT_EQ(m_server->Stop(std::chrono::seconds(20)), 0);
        }
        CPackage::SetProgramPackage(nullptr);
        ServiceRegistry::Get().Reset();
    }
    // Sends data messages with these codes and bodies from the console's module to the data
    // manager (or to the server's module of type `to`).
    void SendToDataManager(std::vector<WORD> codes, std::vector<std::vector<BYTE>> bodies = {},
                           WORD to = kDataManagerModuleType) {
        DWORD serverProcess = static_cast<DWORD>(m_server->GetPid());
        int slot = ServiceRegistry::Get().AddAction([&](ServiceModule& module) {
            for (size_t i = 0; i < codes.size(); ++i) {
                auto message = std::make_unique<CMessage>(codes[i], to, serverProcess, m_serverComputer);
                if (i < bodies.size() && !bodies[i].empty())
                    message->WriteBytes(bodies[i].data(), static_cast<DWORD>(bodies[i].size()));
                module.Send(std::move(message));
            }
        });
        auto message = std::make_unique<CMessage>(kRun, kClient, 0, 0);
        message->SetSpecial(kTestSource, m_package.GetProcessId(), kerneltest::kLocalAddress, 0, 0, 0);
        *message << slot;
        m_kernel->PushMessage(std::move(message));
        std::optional<std::string> error = ServiceRegistry::Get().WaitForAction(slot);
        ASSERT_TRUE(error.has_value());
        ASSERT_EQ(*error, "");
    }

    // A program of this computer, as raw bytes on the kernel port, that has exchanged process ids
    // and read the server's configuration.
    std::unique_ptr<connectiontest::RawPeer> ConnectRawPeer(DWORD processId) {
        auto peer = std::make_unique<connectiontest::RawPeer>();
        EXPECT_TRUE(peer->Connect(m_port));
        EXPECT_EQ(peer->Handshake(processId), std::optional<DWORD>(ServerProcess()));
        EXPECT_TRUE(peer->ReadFrame(KernelMessage::ModuleConfiguration).has_value());
        return peer;
    }
    DWORD ServerProcess() const { return static_cast<DWORD>(m_server->GetPid()); }

    TempFolder m_folder;
    std::unique_ptr<ServerHome> m_home;
    std::unique_ptr<TestHostProcess> m_server;
    WORD m_port = 0;
    ConsolePackage m_package;
    std::unique_ptr<kerneltest::TestCallback> m_callback;
    std::unique_ptr<CKernelThread> m_kernel;
    DWORD m_serverComputer = 0;
};

TEST_F(DataManagerSubscriptionTest, AConnectIsAnsweredOncePerSubscription) {
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    auto record = ServiceRegistry::Get().Record(kClient);
    // Connect, connect again (no answer), leave, connect: two answers, in order.
    SendToDataManager(
        {DataMessage::kConnect, DataMessage::kConnect, DataMessage::kDisconnect, DataMessage::kConnect});
    ASSERT_TRUE(record->WaitForCount(2));
    auto incoming = record->Incomings();
    ASSERT_EQ(incoming.size(), 2u);
    for (const Incoming& in : incoming) {
        EXPECT_EQ(in.code, DataMessage::kConnect);
        EXPECT_EQ(in.sourceType, kDataManagerModuleType);
        EXPECT_EQ(in.sourceProcess, static_cast<DWORD>(m_server->GetPid()));
        EXPECT_TRUE(in.body.empty());
    }
}

TEST_F(DataManagerSubscriptionTest, ADamagedMessageCostsOnlyThatMessage) {
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    auto record = ServiceRegistry::Get().Record(kClient);
    // A run modification cut off inside its id, an event add without its record: both dropped,
    // and the data manager answers what follows.
    SendToDataManager(
        {DataMessage::kConnect, DataMessage::kRunModify, DataMessage::kEventAdd, DataMessage::kGetAll},
        {{}, {0x00, 0x40}, {1, 0, 0, 0}, {}});
    ASSERT_TRUE(record->WaitForCount(2));
    auto incoming = record->Incomings();
    ASSERT_EQ(incoming.size(), 2u);
    EXPECT_EQ(incoming[0].code, DataMessage::kConnect);
    EXPECT_EQ(incoming[1].code, DataMessage::kGetAll);
}

TEST_F(DataManagerSubscriptionTest, ModulesOfOtherProcessesAreNotAdmittedByDefault) {
    ASSERT_NO_FATAL_FAILURE(Connect(false));
    auto record = ServiceRegistry::Get().Record(kClient);
    SendToDataManager({DataMessage::kConnect});
    // The connect travels before the console's connection closes; the server sees the close
    // after it queued the connect for its data manager, which works off its queue before it stops.
    m_kernel->RequestShutdown();
    ASSERT_TRUE(m_callback->WaitForCode(CKernelCallback::kWindowCodeAllModulesStopped, 1, true));
    m_kernel.reset();
    ASSERT_TRUE(m_server->WaitForLine("TarvexServer: no console of this computer is connected").has_value());
    ::kill(m_server->GetPid(), SIGTERM);
    EXPECT_EQ(m_server->Stop(std::chrono::seconds(20)), 0);
    EXPECT_TRUE(record->Incomings().empty());
    EXPECT_NE(
        DataManagerLog(m_home->Home()).find("Data message 0 of module type 48 of another process dropped."),
        std::string::npos);
}

// ---- Passings ------------------------------------------------------------------------------------

// Little-endian bytes, written by hand from the message and file layouts.
class Bytes {
public:
    Bytes& Byte(BYTE v) {
        m_bytes.push_back(v);
        return *this;
    }
    Bytes& Word(WORD v) { return Byte(v & 0xFF).Byte(v >> 8); }
    Bytes& Dword(DWORD v) { return Word(v & 0xFFFF).Word(v >> 16); }
    Bytes& Qword(UINT64 v) { return Dword(static_cast<DWORD>(v)).Dword(static_cast<DWORD>(v >> 32)); }
    const std::vector<BYTE>& Get() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
};

DWORD DwordAt(const std::vector<BYTE>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<DWORD>(bytes[at + 3]) << 24;
}

// Data message 113 for the current run: `count` transponder passings of decoder `decoder`, with
// decoder passing numbers from `firstNumber` on and transponder = number + 1000.
std::vector<BYTE> NewPassings(DWORD count, DWORD decoder, DWORD firstNumber) {
    Bytes body;
    body.Dword(0xFFFFFFFF).Dword(count);
    for (DWORD i = 0; i < count; ++i) {
        DWORD number = firstNumber + i;
        body.Dword(0x7777)               // id, replaced by the store
            .Byte(0)                     // kind byte: transponder passing
            .Dword(number + 1000)        // transponder
            .Qword(0)                    // time of day
            .Word(30)                    // hits
            .Word(120)                   // strength
            .Byte(7)                     // noise
            .Byte(1)                     // status
            .Byte(0xFF)                  // timeline
            .Dword(0xFFFFFFFF)           // competitor
            .Byte(0)                     // calculated bits
            .Dword(number)               // decoder passing number
            .Dword(decoder)              // decoder id
            .Qword(1000000ull * number)  // decoder clock time
            .Qword(0)                    // UTC time
            .Qword(0);                   // timebase offset
    }
    return body.Get();
}

// The passing ids of a 113 or 112 body (run id, count, 61-byte passings).
std::vector<DWORD> PassingIds(const std::vector<BYTE>& body) {
    std::vector<DWORD> ids;
    for (size_t at = 8; at + 61 <= body.size(); at += 61)
        ids.push_back(DwordAt(body, at));
    return ids;
}

std::vector<DWORD> Range(DWORD first, DWORD last) {
    std::vector<DWORD> ids;
    for (DWORD id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

// "Passings.data" read by its layout: version 3.0.2, then 47-byte records whose first DWORD is
// the id, the decoder passing number at 5, the decoder id at 9 and the transponder at 13.
void ExpectStoredPassings(const std::filesystem::path& file, DWORD count, DWORD decoder) {
    std::string text = ReadText(file);
    std::vector<BYTE> bytes(text.begin(), text.end());
    ASSERT_EQ(bytes.size(), 4 + 47u * count);
    EXPECT_EQ(DwordAt(bytes, 0), 0x03000002u);
    for (DWORD id = 0; id < count; ++id) {
        SCOPED_TRACE(id);
        size_t at = 4 + 47u * id;
        EXPECT_EQ(DwordAt(bytes, at), id);
        EXPECT_EQ(DwordAt(bytes, at + 5), id);
        EXPECT_EQ(DwordAt(bytes, at + 9), decoder);
        EXPECT_EQ(DwordAt(bytes, at + 13), id + 1000);
    }
}

TEST_F(DataManagerSubscriptionTest, PassingsAreStoredBroadcastAndSurviveAKill) {
    constexpr DWORD kDecoder = 0x0A0B0C;
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    auto record = ServiceRegistry::Get().Record(kClient);
    SendToDataManager({DataMessage::kConnect, DataMessage::kPassingsAdd, DataMessage::kPassingsAdd,
                       DataMessage::kPassingsAdd},
                      {{},
                       NewPassings(100, kDecoder, 0),
                       NewPassings(100, kDecoder, 100),
                       NewPassings(100, kDecoder, 200)});
    ASSERT_TRUE(record->WaitForCount(4));
    std::vector<DWORD> broadcastIds;
    for (const Incoming& in : record->Incomings())
        if (in.code == DataMessage::kPassingsAdd) {
            EXPECT_EQ(DwordAt(in.body, 0), 0xFFFFFFFFu);
            EXPECT_EQ(DwordAt(in.body, 4), 100u);
            for (DWORD id : PassingIds(in.body))
                broadcastIds.push_back(id);
        }
    EXPECT_EQ(broadcastIds, Range(0, 299));

    // Ranges are clamped to the stored passings. The passing store's questions (116, 117) are the
    // decoder manager's: another module gets no answer.
    const struct {
        DWORD first, last;
        std::vector<DWORD> ids;
    } ranges[] = {
        {10, 5, {5}},
        {290, 0xFFFFFFFF, Range(290, 299)},
        {298, 1000, {298, 299}},
        {500, 1000, {299}},
    };
    std::vector<WORD> codes;
    std::vector<std::vector<BYTE>> bodies;
    for (const auto& range : ranges) {
        codes.push_back(DataMessage::kPassingsAll);
        bodies.push_back(Bytes().Dword(0xFFFFFFFF).Dword(range.first).Dword(range.last).Get());
    }
    codes.push_back(DataMessage::kLastPassingID);
    bodies.push_back(Bytes().Dword(kDecoder).Dword(0).Get());
    codes.push_back(DataMessage::kPassingSessionKey);
    bodies.push_back({});
    codes.push_back(DataMessage::kGetAll);
    bodies.push_back({});
    SendToDataManager(codes, bodies);
    ASSERT_TRUE(record->WaitForCount(4 + std::size(ranges) + 1));
    auto incoming = record->Incomings();
    for (size_t i = 0; i < std::size(ranges); ++i) {
        SCOPED_TRACE(i);
        const Incoming& answer = incoming[4 + i];
        EXPECT_EQ(answer.code, DataMessage::kPassingsAll);
        EXPECT_EQ(DwordAt(answer.body, 0), 0xFFFFFFFFu);
        EXPECT_EQ(DwordAt(answer.body, 4), ranges[i].ids.size());
        EXPECT_EQ(PassingIds(answer.body), ranges[i].ids);
    }
    ASSERT_EQ(incoming.size(), 4 + std::size(ranges) + 1);
    EXPECT_EQ(incoming.back().code, DataMessage::kGetAll);

    // Killed without a chance to save: every acknowledged passing is in the file, and the
    // passing-id file holds the session key and the decoder, written with its first batch; the
    // numbers after the last one it records are found at the end of the passing file at the next
    // start.
    ::kill(m_server->GetPid(), SIGKILL);
    m_server->Stop(std::chrono::seconds(20));
    ExpectStoredPassings(m_home->Home() / "Data" / "Passings.data", 300, kDecoder);
    std::string ids = ReadText(m_home->Home() / "Data" / "PassingIDs.data");
    std::vector<BYTE> idBytes(ids.begin(), ids.end());
    ASSERT_EQ(idBytes.size(), 20u);
    EXPECT_EQ(std::vector<BYTE>(idBytes.begin(), idBytes.begin() + 16),
              Bytes().Dword(0x03010233).Dword(DwordAt(idBytes, 4)).Dword(1).Dword(kDecoder).Get());
    EXPECT_GE(DwordAt(idBytes, 16), 99u);
    EXPECT_LE(DwordAt(idBytes, 16), 299u);
}

TEST_F(DataManagerSubscriptionTest, ARestartedServerGoesOnWithTheNextPassingId) {
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    auto record = ServiceRegistry::Get().Record(kClient);
    SendToDataManager({DataMessage::kConnect, DataMessage::kPassingsAdd}, {{}, NewPassings(5, 3, 0)});
    ASSERT_TRUE(record->WaitForCount(2));
    ::kill(m_server->GetPid(), SIGKILL);
    m_server->Stop(std::chrono::seconds(20));
    Disconnect();

    // The same program folder, a new server and a new console.
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    record = ServiceRegistry::Get().Record(kClient);
    SendToDataManager({DataMessage::kConnect, DataMessage::kPassingsAdd}, {{}, NewPassings(2, 3, 5)});
    ASSERT_TRUE(record->WaitForCount(2));
    EXPECT_EQ(PassingIds(record->Incomings()[1].body), Range(5, 6));
    ::kill(m_server->GetPid(), SIGTERM);
    EXPECT_EQ(m_server->Stop(std::chrono::seconds(20)), 0);
    ExpectStoredPassings(m_home->Home() / "Data" / "Passings.data", 7, 3);
}

// ---- Custom fields and routing ---------------------------------------------------------------------

// Data message 16/18: int32 kind, [DWORD index,] the field's message form (name, key, width,
// maximum length, choice flag, column setting, flags, choice count, choices).
std::vector<BYTE> FieldMessage(DWORD kind, std::optional<DWORD> index, const std::string& name) {
    Bytes body;
    body.Dword(kind);
    if (index)
        body.Dword(*index);
    auto text = [&](const std::string& t) {
        body.Dword(static_cast<DWORD>(t.size()));
        for (char c : t)
            body.Byte(static_cast<BYTE>(c));
    };
    text(name);
    text("MyKey");
    body.Dword(70).Byte(20).Byte(0).Dword(0).Byte(0).Dword(0);
    return body.Get();
}

TEST_F(DataManagerSubscriptionTest, FieldMessagesAreFollowedByTheWholeListsTheyRealigned) {
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    auto record = ServiceRegistry::Get().Record(kClient);
    // Get-all before connecting is not answered; a get-all closes every batch, since the answers
    // of one connection arrive in order.
    SendToDataManager(
        {DataMessage::kGetAll, DataMessage::kConnect, DataMessage::kFieldAdd, DataMessage::kFieldModify,
         DataMessage::kFieldRemove, DataMessage::kFieldAdd, DataMessage::kFieldAdd, DataMessage::kFieldAdd,
         DataMessage::kFieldAdd, DataMessage::kCompetitorsAdd, DataMessage::kGetAll},
        {{},
         {},
         FieldMessage(3, std::nullopt, "Licence"),
         FieldMessage(3, 10, "Licence No"),
         Bytes().Dword(3).Dword(99).Get(),
         FieldMessage(0, std::nullopt, "Surface"),
         FieldMessage(1, std::nullopt, "Organiser"),
         FieldMessage(2, std::nullopt, "Wind"),
         FieldMessage(7, std::nullopt, "Nothing"),
         // An owner that is neither an event nor a run: nobody takes it.
         Bytes().Dword(5).Dword(0).Get(),
         {}});
    ASSERT_TRUE(record->WaitForCount(13));
    std::vector<WORD> codes;
    for (const Incoming& in : record->Incomings())
        codes.push_back(in.code);
    EXPECT_EQ(codes,
              (std::vector<WORD>{DataMessage::kConnect, DataMessage::kFieldAdd, DataMessage::kEventsAll,
                                 DataMessage::kRunsAll, DataMessage::kMergesAll, DataMessage::kFieldModify,
                                 DataMessage::kFieldAdd, DataMessage::kTracksAll, DataMessage::kFieldAdd,
                                 DataMessage::kEventsAll, DataMessage::kFieldAdd, DataMessage::kRunsAll,
                                 DataMessage::kGetAll}));
    auto incoming = record->Incomings();
    ASSERT_GE(incoming.size(), 6u);
    EXPECT_EQ(incoming[1].body, FieldMessage(3, std::nullopt, "Licence"));
    EXPECT_EQ(incoming[5].body, FieldMessage(3, 10, "Licence No"));

    // Get-all starts with the four field lists: the defaults plus the added fields.
    SendToDataManager({DataMessage::kGetAll});
    ASSERT_TRUE(record->WaitForCount(14));
    const Incoming all = record->Incomings().back();
    ASSERT_EQ(all.code, DataMessage::kGetAll);
    std::vector<DWORD> counts;
    size_t at = 0;
    for (int list = 0; list < 4; ++list) {
        ASSERT_LE(at + 4, all.body.size());
        DWORD count = DwordAt(all.body, at);
        counts.push_back(count);
        at += 4;
        for (DWORD field = 0; field < count; ++field) {
            for (int text = 0; text < 2; ++text)
                at += 4 + DwordAt(all.body, at);
            at += 4 + 1 + 1 + 4 + 1;
            DWORD choices = DwordAt(all.body, at);
            at += 4;
            for (DWORD c = 0; c < choices; ++c)
                at += 4 + DwordAt(all.body, at);
        }
    }
    EXPECT_EQ(counts, (std::vector<DWORD>{2, 6, 2, 11}));
    // Then the default track alone, the competitor database alone (the count holds it), the
    // default run alone, no merge.
    EXPECT_EQ(DwordAt(all.body, at), 1u);

    // The competitor fields are stored, in the current layout.
    ::kill(m_server->GetPid(), SIGTERM);
    EXPECT_EQ(m_server->Stop(std::chrono::seconds(20)), 0);
    std::string file = ReadText(m_home->Home() / "Data" / "FieldInfo.data");
    std::vector<BYTE> bytes(file.begin(), file.end());
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(DwordAt(bytes, 0), 0x03010233u);
    EXPECT_EQ(DwordAt(bytes, 4), 11u);
}

TEST_F(DataManagerSubscriptionTest, ABackupWhoseRecordsDoNotReadIsNotRestored) {
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    // A run file of the current version whose count promises a run that is not all there.
    std::filesystem::path folder = m_home->Home() / "Backups" / "bad";
    std::filesystem::create_directories(folder);
    {
        std::ofstream runs(folder / "Runs.data", std::ios::binary);
        std::vector<BYTE> bytes = Bytes().Dword(0x03010233).Dword(1).Dword(0x40000001).Dword(0).Get();
        bytes.resize(bytes.size() + 60, 0xEE);
        runs.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto record = ServiceRegistry::Get().Record(kClient);
    Bytes folderText;
    folderText.Dword(3).Byte('b').Byte('a').Byte('d');
    SendToDataManager({DataMessage::kConnect, DataMessage::kRestore, DataMessage::kGetAll},
                      {{}, folderText.Get(), {}});
    ASSERT_TRUE(record->WaitForCount(2));
    std::vector<WORD> codes;
    for (const Incoming& in : record->Incomings())
        codes.push_back(in.code);
    // Still subscribed: no disconnect, and the server's data is as it was.
    EXPECT_EQ(codes, (std::vector<WORD>{DataMessage::kConnect, DataMessage::kGetAll}));
    EXPECT_TRUE(std::filesystem::exists(folder / "Runs.data"));
    EXPECT_FALSE(std::filesystem::exists(m_home->Home() / "Data" / "Runs.data"));
    ::kill(m_server->GetPid(), SIGTERM);
    EXPECT_EQ(m_server->Stop(std::chrono::seconds(20)), 0);
    std::string log = DataManagerLog(m_home->Home());
    EXPECT_NE(log.find("Runs.data refused: damaged"), std::string::npos) << log;
}

// ---- Damaged data folders ------------------------------------------------------------------------

void WriteFile(const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<BYTE> ReadFile(const std::filesystem::path& path) {
    std::string text = ReadText(path);
    return std::vector<BYTE>(text.begin(), text.end());
}

// Every data file directly in the folder, by name; the backup folder is not looked into.
std::map<std::string, std::vector<BYTE>> DataFiles(const std::filesystem::path& folder) {
    std::map<std::string, std::vector<BYTE>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = ReadFile(entry.path());
    return files;
}

// Waits until `done` holds, looking again whenever a file in `folder` is written or moved into it
// (a data file is replaced by a rename). False when `limit` passed first.
// `events` widens what is looked at (IN_MODIFY: a file kept open, like the passing file).
bool WaitForFolder(const std::filesystem::path& folder, const std::function<bool()>& done,
                   std::chrono::seconds limit, uint32_t events = 0) {
    const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0 || ::inotify_add_watch(fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | events) < 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool held = done();
    while (!held) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd wait{fd, POLLIN, 0};
        ::poll(&wait, 1, static_cast<int>(left.count()));
        char events[4096];
        while (::read(fd, events, sizeof events) > 0) {
        }
        held = done();
    }
    ::close(fd);
    return held;
}

template <class Record>
std::vector<BYTE> BodyOf(const Record& record, CKXBuffer& (Record::*write)(CKXBuffer&) const) {
    CKXGrowBuffer buffer(256);
    (record.*write)(buffer);
    return std::vector<BYTE>(buffer.GetData(), buffer.GetData() + buffer.GetDataLength());
}

// Data message 49 (the provisional id first): an event named `name` below `parent`.
std::vector<BYTE> EventAdd(const std::string& name, DWORD parent) {
    CModifyEvent event;
    event.SetName(name);
    event.SetParentEventID(parent);
    return BodyOf<CBaseEvent>(event, &CBaseEvent::EventToMessage);
}

// Data message 65: a run named `name` of event `eventId`.
std::vector<BYTE> RunAdd(const std::string& name, DWORD eventId) {
    CModifyRun run;
    run.SetName(name);
    run.SetEventID(eventId);
    return BodyOf<CBaseRun>(run, &CBaseRun::RunToMessage);
}

// Data message 81: a merge named `name` of event `eventId`.
std::vector<BYTE> MergeAdd(const std::string& name, DWORD eventId) {
    CModifyMerge merge;
    merge.SetName(name);
    merge.SetEventID(eventId);
    return BodyOf<CBaseMerge>(merge, &CBaseMerge::MergeToMessage);
}

class DataFolderTest : public DataManagerSubscriptionTest {
protected:
    std::filesystem::path Data() const { return m_home->Home() / "Data"; }

    // The orderly stop with the final save; the console goes with it.
    void StopServer() {
        Disconnect();
        ::kill(m_server->GetPid(), SIGTERM);
        EXPECT_EQ(m_server->Stop(std::chrono::seconds(20)), 0);
    }

    // Sends the messages after a connect and returns the codes of the answers in the order of
    // the messages sent, once a closing get-all (2) is answered and the broadcast of every
    // message of new passings (113) came: new passings go through the decoder manager's queue, so their
    // broadcast may come after the answers that follow them.
    std::vector<WORD> Exchange(std::vector<WORD> codes, std::vector<std::vector<BYTE>> bodies) {
        auto record = ServiceRegistry::Get().Record(kClient);
        const size_t before = record->Incomings().size();
        codes.insert(codes.begin(), DataMessage::kConnect);
        bodies.insert(bodies.begin(), std::vector<BYTE>{});
        codes.push_back(DataMessage::kGetAll);
        bodies.emplace_back();
        SendToDataManager(codes, bodies);
        const auto added = std::count(codes.begin(), codes.end(), DataMessage::kPassingsAdd);
        auto count = [&](WORD code) {
            return std::count_if(record->incoming.begin() + static_cast<std::ptrdiff_t>(before),
                                 record->incoming.end(), [&](const Incoming& in) { return in.code == code; });
        };
        EXPECT_TRUE(record->Wait([&] {
            return record->incoming.size() > before && count(DataMessage::kGetAll) == 1 &&
                   count(DataMessage::kPassingsAdd) == added;
        }));
        auto incoming = record->Incomings();
        std::vector<WORD> answers;
        for (WORD code : codes)
            for (size_t i = before; i < incoming.size(); ++i)
                if (incoming[i].code == code &&
                    std::find(answers.begin(), answers.end(), code) == answers.end())
                    answers.push_back(code);
        return answers;
    }
    // The body of the first answer with `code` after the first `before` messages.
    static std::vector<BYTE> AnswerBody(const std::vector<Incoming>& incoming, size_t before, WORD code) {
        for (size_t i = before; i < incoming.size(); ++i)
            if (incoming[i].code == code)
                return incoming[i].body;
        return {};
    }
};

// "PassingIDs.data" cut short or with a count past its end: the start goes on, the file is kept
// aside, and the last passing numbers come back from the passing file.
TEST_F(DataFolderTest, ADamagedPassingIdFileIsKeptAsideAndTheNumbersGoOn) {
    constexpr DWORD kDecoder = 0x0A0B0C;
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    EXPECT_EQ(Exchange({DataMessage::kPassingsAdd}, {NewPassings(5, kDecoder, 0)}),
              (std::vector<WORD>{DataMessage::kConnect, DataMessage::kPassingsAdd, DataMessage::kGetAll}));
    StopServer();
    const std::vector<BYTE> sound = ReadFile(Data() / "PassingIDs.data");
    ASSERT_EQ(sound.size(), 20u);

    const struct {
        const char* name;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"4 bytes", std::vector<BYTE>(sound.begin(), sound.begin() + 4)},
        {"8 bytes", std::vector<BYTE>(sound.begin(), sound.begin() + 8)},
        {"10 bytes", std::vector<BYTE>(sound.begin(), sound.begin() + 10)},
        {"19 bytes", std::vector<BYTE>(sound.begin(), sound.begin() + 19)},
        {"huge count",
         Bytes().Dword(0x03010233).Dword(DwordAt(sound, 4)).Dword(0x7FFFFFFF).Dword(kDecoder).Dword(9).Get()},
    };
    DWORD next = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Data() / "PassingIDs.data.refused");
        WriteFile(Data() / "PassingIDs.data", c.bytes);
        ASSERT_NO_FATAL_FAILURE(Connect(true));
        auto record = ServiceRegistry::Get().Record(kClient);
        // Rebuilt at the start and written at once: the decoder's last number is the last one in
        // the passing file.
        EXPECT_EQ(Exchange({}, {}), (std::vector<WORD>{DataMessage::kConnect, DataMessage::kGetAll}));
        const std::vector<BYTE> rebuilt = ReadFile(Data() / "PassingIDs.data");
        ASSERT_EQ(rebuilt.size(), 20u);
        EXPECT_EQ(std::vector<BYTE>(rebuilt.begin() + 8, rebuilt.end()),
                  Bytes().Dword(1).Dword(kDecoder).Dword(next - 1).Get());
        const size_t before = record->Incomings().size();
        // Subscribed already: the connect is not answered again.
        EXPECT_EQ(Exchange({DataMessage::kPassingsAdd}, {NewPassings(1, kDecoder, next)}),
                  (std::vector<WORD>{DataMessage::kPassingsAdd, DataMessage::kGetAll}));
        auto incoming = record->Incomings();
        ASSERT_GE(incoming.size(), before + 2);
        EXPECT_EQ(PassingIds(AnswerBody(incoming, before, DataMessage::kPassingsAdd)),
                  std::vector<DWORD>{next});
        EXPECT_EQ(ReadFile(Data() / "PassingIDs.data.refused"), c.bytes);
        StopServer();
        ++next;
        ExpectStoredPassings(Data() / "Passings.data", next, kDecoder);
        EXPECT_EQ(ReadFile(Data() / "PassingIDs.data").size(), 20u);
    }
    const std::string log = DataManagerLog(m_home->Home());
    EXPECT_NE(log.find("PassingIDs.data refused:"), std::string::npos) << log;
    EXPECT_NE(log.find("rebuilt from the passing file"), std::string::npos) << log;
}

// The start that used to end half way with such a file left the server without its periodic
// save: an acknowledged change now reaches its file without a stop.
TEST_F(DataFolderTest, AStartWithADamagedPassingIdFileSavesOnTime) {
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    StopServer();
    WriteFile(Data() / "PassingIDs.data", Bytes().Dword(0x03010233).Word(1).Get());
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    Exchange({DataMessage::kFieldAdd}, {FieldMessage(3, std::nullopt, "Licence")});
    const std::filesystem::path fields = Data() / "FieldInfo.data";
    EXPECT_TRUE(WaitForFolder(
        Data(),
        [&] {
            std::vector<BYTE> bytes = ReadFile(fields);
            return bytes.size() >= 8 && DwordAt(bytes, 4) == 11;
        },
        std::chrono::seconds(45)));
    EXPECT_TRUE(std::filesystem::exists(Data() / "PassingIDs.data.refused"));
}

// A damaged run file is recovered from its previous copy; the saves that follow never put the
// damaged bytes into the backup slot, and what they rotate there reads.
TEST_F(DataFolderTest, SavesAfterARecoveredListKeepAReadableBackup) {
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    Exchange({DataMessage::kRunAdd}, {RunAdd("First", 0xFFFFFFFF)});
    StopServer();
    const std::filesystem::path current = Data() / "Runs.data";
    const std::filesystem::path old = Data() / "Backup" / "RunsOld.data";
    const std::vector<BYTE> good = ReadFile(current);
    WriteFile(old, good);
    std::vector<BYTE> damaged = good;
    damaged.resize(damaged.size() - 3);
    WriteFile(current, damaged);

    // The saves after the recovery (a new run is saved at once, everything again at the stop):
    // the damaged bytes never take the old copy's place, which is the good copy or a later save.
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    Exchange({DataMessage::kRunAdd}, {RunAdd("Second", 0xFFFFFFFF)});
    StopServer();
    EXPECT_EQ(ReadFile(Data() / "Runs.data.refused"), damaged);
    const std::vector<BYTE> afterFirst = ReadFile(current);
    EXPECT_NE(afterFirst, good);
    EXPECT_TRUE(ReadFile(old) == good || ReadFile(old) == afterFirst);

    // The next saves rotate files written after the recovery into the old copy.
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    Exchange({DataMessage::kRunAdd}, {RunAdd("Third", 0xFFFFFFFF)});
    StopServer();
    const std::vector<BYTE> rotated = ReadFile(old);
    EXPECT_NE(rotated, damaged);
    EXPECT_NE(rotated, good);

    // And it reads: without a current file the runs come from it, and are written back unchanged.
    std::filesystem::remove(current);
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    StopServer();
    EXPECT_EQ(ReadFile(current), rotated);
    const std::string log = DataManagerLog(m_home->Home());
    EXPECT_EQ(log.find("RunsOld.data refused"), std::string::npos) << log;
}

// Events, runs and merges that name an event id of another kind are refused with a log line, and
// nothing of them reaches the files, whose every parent is an event or none.
TEST_F(DataFolderTest, IdsOfAnotherKindAreRefused) {
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    const std::vector<WORD> answers =
        Exchange({DataMessage::kEventAdd, DataMessage::kEventAdd, DataMessage::kRunAdd, DataMessage::kRunAdd,
                  DataMessage::kMergeAdd, DataMessage::kEventAdd},
                 {EventAdd("Below nothing", 0), EventAdd("Below the database", kCompetitorDatabaseID),
                  RunAdd("Run of nothing", 0), RunAdd("Run of the database", kCompetitorDatabaseID),
                  MergeAdd("Merge of a run", 0x40000000), EventAdd("Day", 0xFFFFFFFF)});
    EXPECT_EQ(answers,
              (std::vector<WORD>{DataMessage::kConnect, DataMessage::kEventAdd, DataMessage::kGetAll}));
    StopServer();
    const std::string log = DataManagerLog(m_home->Home());
    for (const char* line :
         {"Data message 49 refused: parent event 0x00000000",
          "Data message 49 refused: parent event 0x80000000", "Data message 65 refused: event 0x00000000",
          "Data message 65 refused: event 0x80000000", "Data message 81 refused: event 0x40000000"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

    // Only "Day" is in the event file (version, count 1, its id, time, flags, track, parent).
    const std::vector<BYTE> events = ReadFile(Data() / "Events.data");
    ASSERT_GE(events.size(), 21u);
    EXPECT_EQ(DwordAt(events, 4), 1u);
    EXPECT_EQ(DwordAt(events, 8), 0x80000001u);
    EXPECT_EQ(DwordAt(events, 17), 0xFFFFFFFFu);
    EXPECT_EQ(ReadFile(Data() / "Merges.data"), Bytes().Dword(0x03010233).Dword(0).Get());
}

// Two starts without an edit between them leave the data folder as they found it.
TEST_F(DataFolderTest, AStartWithoutEditsWritesWhatTheStartBeforeWrote) {
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    StopServer();
    const auto first = DataFiles(Data());
    EXPECT_TRUE(first.count("Competitors.data") == 1 && first.count("Runs.data") == 1) << first.size();
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    StopServer();
    const auto second = DataFiles(Data());
    EXPECT_EQ(second.size(), first.size());
    for (const auto& [name, bytes] : first) {
        SCOPED_TRACE(name);
        ASSERT_EQ(second.count(name), 1u);
        EXPECT_EQ(second.at(name), bytes);
    }
}

// ---- Peers that pass for somebody else -------------------------------------------------------------

namespace forged {

using connectiontest::OutFrame;
constexpr WORD kPeerModule = connectiontest::kPeerModule;
constexpr DWORD kPeer = connectiontest::kPeerA;

std::vector<BYTE> ZeroBytes(size_t count) {
    return std::vector<BYTE>(count, 0);
}

// A file read of the peer: request id and path.
OutFrame ReadFileFrame(DWORD requestId, const std::string& path) {
    Bytes body;
    body.Dword(requestId).Dword(static_cast<DWORD>(path.size()));
    for (char c : path)
        body.Byte(static_cast<BYTE>(c));
    return OutFrame(FileServerMessage::ReadFile)
        .To(kFileServerModuleType)
        .From(kPeerModule, kPeer)
        .Body(body.Get());
}

// The status line of a GET over HTTP/1.0, or "" when nothing came.
std::string HttpStatusLine(DWORD port, const std::string& path) {
    platform::TcpConnection connection;
    if (connection.Connect(platform::kIpv4Loopback, static_cast<WORD>(port), 5000))
        return "";
    std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
    if (connection.SendAll(request.data(), request.size(), 5000))
        return "";
    std::string answer;
    char block[4096];
    size_t received = 0;
    while (answer.find("\r\n") == std::string::npos &&
           !connection.ReceiveSome(block, sizeof block, received, 20000))
        answer.append(block, received);
    return answer.substr(0, answer.find("\r\n"));
}

}  // namespace forged

TEST_F(DataManagerSubscriptionTest, ForgedKernelMessagesOfAPeerStopAndChangeNothing) {
    using namespace forged;
    DWORD webPort = FreePort();
    ASSERT_NO_FATAL_FAILURE(Connect(true, "", webPort));
    auto record = ServiceRegistry::Get().Record(kClient);
    SendToDataManager({DataMessage::kConnect});
    ASSERT_TRUE(record->WaitForCount(1));

    auto peer = ConnectRawPeer(kPeer);
    const DWORD server = ServerProcess();
    // The console's module stopped, as its kernel would tell the data manager.
    Bytes stopped;
    stopped.Dword(kerneltest::kLocalAddress).Dword(m_package.GetProcessId()).Word(kClient).Dword(0);
    stopped.Dword(0x03010233).Dword(0x03000233).Dword(kProgramTypeConsole).Dword(0).Dword(0);
    std::vector<OutFrame> frames;
    for (DWORD sender : {kPeer, server}) {
        frames.push_back(OutFrame(KernelMessage::ModuleRecord)
                             .To(kWebServerModuleType)
                             .From(0, sender)
                             .Body(ZeroBytes(88)));
        frames.push_back(OutFrame(KernelMessage::ModuleRecord)
                             .To(kDataManagerModuleType)
                             .From(0, sender)
                             .Body(ZeroBytes(88)));
        frames.push_back(OutFrame(KernelMessage::ModifyModule)
                             .To(kDataManagerModuleType)
                             .From(0, sender)
                             .Body(stopped.Get()));
        for (WORD type : {kFileServerModuleType, kWebServerModuleType, kDataManagerModuleType})
            frames.push_back(OutFrame(KernelMessage::StopModule).To(type).From(0, sender));
    }
    for (const OutFrame& frame : frames)
        ASSERT_TRUE(peer->Send(frame));

    // Every module answers what came after the forged frames.
    ASSERT_TRUE(peer->Send(
        OutFrame(DataMessage::kConnect).To(kDataManagerModuleType, server).From(kPeerModule, kPeer)));
    std::optional<connectiontest::Frame> answer = peer->ReadFrame(DataMessage::kConnect);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->SourceType(), kDataManagerModuleType);
    ASSERT_TRUE(peer->Send(ReadFileFrame(17, "Config\\Server.ini")));
    answer = peer->ReadFrame(FileServerMessage::ReadFile);
    ASSERT_TRUE(answer);
    EXPECT_EQ(DwordAt(answer->Body(), 0), 17u);
    EXPECT_EQ(DwordAt(answer->Body(), 4), 1u);  // read
    EXPECT_EQ(HttpStatusLine(webPort, "/"), "HTTP/1.1 200 OK");

    // The console is still subscribed and hears the passing it sends; nothing was reloaded.
    SendToDataManager({DataMessage::kPassingsAdd}, {NewPassings(1, 5, 0)});
    ASSERT_TRUE(record->WaitForCount(2));
    EXPECT_EQ(record->Incomings()[1].code, DataMessage::kPassingsAdd);
    EXPECT_EQ(::kill(m_server->GetPid(), 0), 0);
    ::kill(m_server->GetPid(), SIGTERM);
    EXPECT_EQ(m_server->Stop(std::chrono::seconds(20)), 0);
    std::string log = DataManagerLog(m_home->Home());
    size_t starts = 0;
    for (size_t at = log.find("DataManager started"); at != std::string::npos;
         at = log.find("DataManager started", at + 1))
        ++starts;
    EXPECT_EQ(starts, 1u) << log;
}

TEST_F(DataManagerSubscriptionTest, DataMessagesInTheServersNameAndFloodsOfRefusalsStoreAndLogLittle) {
    using namespace forged;
    ASSERT_NO_FATAL_FAILURE(Connect(false));
    auto peer = ConnectRawPeer(kPeer);
    const DWORD server = ServerProcess();
    // Passings as if the server's decoder manager sent them: dropped on arrival.
    ASSERT_TRUE(peer->Send(OutFrame(DataMessage::kPassingsAdd)
                               .To(kDataManagerModuleType, server)
                               .From(kDecoderManagerModuleType, server)
                               .Body(NewPassings(5, 9, 0))));
    // A flood of data messages in the peer's own name: refused by the data manager.
    constexpr int kFlood = 20000;
    std::vector<BYTE> flood;
    for (int i = 0; i < kFlood; ++i) {
        std::vector<BYTE> frame = connectiontest::MakeFrame(
            OutFrame(DataMessage::kConnect).To(kDataManagerModuleType).From(kPeerModule, kPeer));
        flood.insert(flood.end(), frame.begin(), frame.end());
    }
    ASSERT_TRUE(peer->Send(flood));
    // The file server's answer to a later request means the kernel has handed the data manager
    // everything before it; its queue is worked off before it stops.
    Bytes list;
    list.Dword(1).Dword(0);
    ASSERT_TRUE(peer->Send(OutFrame(FileServerMessage::GetDirectoryStructure)
                               .To(kFileServerModuleType)
                               .From(kPeerModule, kPeer)
                               .Body(list.Get())));
    ASSERT_TRUE(peer->ReadFrame(FileServerMessage::GetDirectoryStructure, std::chrono::seconds(60)));
    ::kill(m_server->GetPid(), SIGTERM);
    EXPECT_EQ(m_server->Stop(std::chrono::seconds(20)), 0);

    ExpectStoredPassings(m_home->Home() / "Data" / "Passings.data", 0, 9);
    std::string log = DataManagerLog(m_home->Home());
    EXPECT_LT(log.size(), 4096u) << log;
    EXPECT_NE(log.find("Data message 0 of module type 56 of another process dropped."), std::string::npos)
        << log;
    EXPECT_NE(log.find(std::to_string(kFlood - 1) + " more like this within 60 s: Data message 0"),
              std::string::npos)
        << log;
    // The connection said why it dropped the passings, once.
    size_t refusals = 0;
    for (const std::string& line : m_server->Lines())
        refusals += line.find("it names another process as its sender") != std::string::npos ? 1 : 0;
    EXPECT_EQ(refusals, 1u);
}

TEST_F(DataManagerSubscriptionTest, APeerThatNeverReadsIsCutOffAtTheQueueLimit) {
    using namespace forged;
    constexpr DWORD kLimit = 2u << 20;
    constexpr DWORD kFileSize = 1u << 20;
    m_home = std::make_unique<ServerHome>(true, "MaxQueuedBytes=" + std::to_string(kLimit) + "\r\n");
    std::filesystem::create_directories(m_home->Home() / "Documents");
    {
        std::ofstream big(m_home->Home() / "Documents" / "big.bin", std::ios::binary);
        big << std::string(kFileSize, 'x');
    }
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    auto peer = ConnectRawPeer(kPeer);
    // Thirty reads of a 1 MB file; the peer reads none of the answers.
    for (DWORD id = 0; id < 30; ++id)
        ASSERT_TRUE(peer->Send(ReadFileFrame(id, "Documents\\big.bin")));
    std::optional<std::string> closed;
    const std::string said = " (process 10000001) closed: ";
    m_server->WaitFor(
        [&](const std::vector<std::string>& lines) {
            for (const std::string& line : lines)
                if (line.rfind("Connection to ", 0) == 0 && line.find(said) != std::string::npos)
                    closed = line.substr(line.find(said) + said.size());
            return closed.has_value();
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(closed);
    // "<n> messages of <bytes> bytes wait to be sent ...": never more than the limit and one answer.
    size_t of = closed->find(" messages of ");
    ASSERT_NE(of, std::string::npos) << *closed;
    unsigned long long waiting = std::stoull(closed->substr(of + 13));
    EXPECT_GE(waiting, kLimit);
    EXPECT_LE(waiting, kLimit + kFileSize + 64);
    EXPECT_TRUE(peer->WaitForEnd(std::chrono::seconds(60)));

    // The server goes on serving the console.
    auto record = ServiceRegistry::Get().Record(kClient);
    SendToDataManager({DataMessage::kConnect});
    EXPECT_TRUE(record->WaitForCount(1));
}

// What a decoder's numbers count for is the decoder manager's alone. A console that says a
// decoder was switched off and on (116 with its flag) or numbers afresh (118), or asks what the
// store holds (116, 117, 119), through the result manager or, with remote modules accepted,
// straight to the data manager, gets no answer and changes nothing: a copy of a stored passing
// it offers next is still not stored again.
TEST_F(DataManagerSubscriptionTest, OnlyTheDecoderManagerChangesWhatCountsAsStored) {
    constexpr DWORD kDecoder = 0x0A0B0C;
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "straight to the data manager" : "through the result manager");
        m_home.reset();
        ASSERT_NO_FATAL_FAILURE(Connect(direct));
        const WORD to = direct ? kDataManagerModuleType : kResultManagerModuleType;
        const std::filesystem::path passings = m_home->Home() / "Data" / "Passings.data";
        auto record = ServiceRegistry::Get().Record(kClient);
        auto count = [&](WORD code) {
            return std::count_if(record->incoming.begin(), record->incoming.end(),
                                 [&](const Incoming& in) { return in.code == code; });
        };
        SendToDataManager({DataMessage::kConnect},
                          {direct ? std::vector<BYTE>{} : std::vector<BYTE>{1, 0, 0, 0}}, to);
        ASSERT_TRUE(record->Wait([&] { return count(DataMessage::kConnect) == 1; }));
        SendToDataManager({DataMessage::kPassingsAdd}, {NewPassings(6, kDecoder, 0)}, to);
        // Stored before the forged codes come, whatever road the passings took.
        ASSERT_TRUE(WaitForFolder(
            passings.parent_path(), [&] { return ReadFile(passings).size() == 4 + 47u * 6; },
            std::chrono::seconds(30), IN_MODIFY));
        SendToDataManager(
            {DataMessage::kLastPassingID, DataMessage::kDecoderRenumbered, DataMessage::kPassingsStored,
             DataMessage::kPassingSessionKey, DataMessage::kPassingsAdd, DataMessage::kGetAll},
            {Bytes().Dword(kDecoder).Dword(1).Get(),
             Bytes().Dword(kDecoder).Get(),
             Bytes().Dword(7).Get(),
             {},
             NewPassings(1, kDecoder, 5),
             {}},
            to);
        ASSERT_TRUE(record->Wait([&] { return count(DataMessage::kGetAll) == 1; }));
        // The copy may take the decoder manager's road: it was handled once the store said so.
        ASSERT_TRUE(WaitForFolder(
            m_home->Home() / "Log",
            [&] {
                return DataManagerLog(m_home->Home()).find("already stored were not stored again") !=
                       std::string::npos;
            },
            std::chrono::seconds(30), IN_MODIFY))
            << DataManagerLog(m_home->Home());
        Disconnect();
        ::kill(m_server->GetPid(), SIGTERM);
        EXPECT_EQ(m_server->Stop(std::chrono::seconds(20)), 0);
        for (const Incoming& in : record->Incomings())
            EXPECT_TRUE(in.code < DataMessage::kLastPassingID || in.code > DataMessage::kPassingsStored)
                << in.code;
        ExpectStoredPassings(passings, 6, kDecoder);
        const std::string log = DataManagerLog(m_home->Home());
        EXPECT_NE(log.find("Data message 116 of module type " +
                           std::to_string(direct ? kClient : kResultManagerModuleType) +
                           " dropped: only the decoder manager"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Passings: 1 decoder passings already stored were not stored again."),
                  std::string::npos)
            << log;
    }
}

}  // namespace tarvex_server_test
