// The decoder-manager module driven message by message on the test's thread, which stands in for
// its container's thread: what the module's own threads post is queued and handed to it when the
// test pumps. Real port threads talk to fake decoders on loopback; the program folder is a
// temporary one, with the module log and the settings file in it.
#include "server/decoder/DecoderManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>

#include "common/IniFile.h"
#include "common/Package.h"
#include "datamodel/BasePassing.h"
#include "kernel/KXBuffer.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"
#include "server/clientlist/ClientList.h"
#include "server/decoder/Decoder.h"
#include "server/decoder/DecoderList.h"
#include "server/decoder/DecoderTones.h"
#include "server/decoder/P3Protocol.h"
#include "server/decoder/ThreadList.h"
#include "server/decoder/Warning.h"
#include "server/decoder/tests/PortTestSupport.h"

namespace decoder_manager_test {

using decodertest::BodyOf;
using decodertest::Bytes;
using decodertest::Concat;
using decodertest::Le;
using decodertest::P98Line;
using porttest::FakeTcpDecoder;

constexpr WORD kConsole = 0x30;
constexpr WORD kFeed = 0x31;
constexpr DWORD kClientProcess = 0x5555;
constexpr DWORD kClientComputer = 0x0200007F;
// 10:20:30 on a day of 2024, in local seconds.
constexpr DWORD kDay = 19800;
constexpr DWORD kMorning = kDay * 86400 + 10 * 3600 + 20 * 60 + 30;

const std::string kVersionLine = P98Line("$;3;0;33;\"ZEVrc\";\"2.4\";");
std::string PassingLine(int number, int transponder) {
    return P98Line("@;3;" + std::to_string(number) + ";" + std::to_string(transponder) + ";45.123;12;90;69;");
}

// The module's container: what the module sends is kept; what its threads post waits for the
// test's pump. ThreadSendMessage is called from the port threads.
class PumpedContainer : public CModuleContainerOperations {
public:
    void KernelSendMessage(std::unique_ptr<CMessage> message) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sent.push_back(std::move(message));
    }
    void ThreadSendMessage(std::unique_ptr<CMessage> message) override {
        CPackage* package = CPackage::GetProgramPackage();
        message->SetSpecial(CDecoderManager::kModuleType, package->GetProcessId(), package->GetLocalAddress(),
                            0, 0, 0);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queued.push_back(std::move(message));
        }
        m_changed.notify_all();
    }
    std::unique_ptr<CMessage> KernelRequestMessage(std::unique_ptr<CMessage>) override { return nullptr; }
    void StartStopModule(WORD, int) override {}
    void* KernelCreateDockableWindow(const std::string&, DWORD, DWORD, DWORD, DWORD, DWORD) override {
        return nullptr;
    }

    // The next posted message, or null after `wait`.
    std::unique_ptr<CMessage> Pop(std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, wait, [&] { return !m_queued.empty(); }))
            return nullptr;
        std::unique_ptr<CMessage> message = std::move(m_queued.front());
        m_queued.pop_front();
        return message;
    }
    std::vector<std::unique_ptr<CMessage>> TakeSent() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_sent, {});
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<CMessage>> m_queued;  // guarded by m_mutex
    std::vector<std::unique_ptr<CMessage>> m_sent;   // guarded by m_mutex
};

class ClockedDecoderManager : public CDecoderManager {
public:
    DWORD now = kMorning;
    // The TCP port of a fake P3 decoder (set before the ports start).
    DWORD p3Port = 0;
    // What the module asked of the computer's clock; the failure it gets back.
    std::vector<INT64> clockSteps;
    std::error_code clockError;
    // What it moved the program's own clock by instead.
    std::vector<INT64> programSteps;
    // The clock of the log's repeat windows.
    CLogThrottle::Clock::time_point logClock = CLogThrottle::Clock::now();

    bool IsP3TCPPort(DWORD tcpPort) override {
        return tcpPort == p3Port || CDecoderManager::IsP3TCPPort(tcpPort);
    }

protected:
    DWORD GetLocalSeconds() const override { return now; }
    CLogThrottle::Clock::time_point GetLogClock() const override { return logClock; }
    std::error_code SetSystemClock(INT64 difference) override {
        clockSteps.push_back(difference);
        return clockError;
    }
    void MoveProgramClock(INT64 difference) override { programSteps.push_back(difference); }
};

// A P3 decoder at the other end of a port: the records the server sent it, read as they come.
class P3Peer {
public:
    struct Received {
        WORD type;
        std::map<BYTE, Bytes> fields;
        template <class T>
        T Field(BYTE tag) const {
            auto found = fields.find(tag);
            if (found == fields.end())
                return T{};
            CMessage buffer(0, 0, 0, 0);
            buffer.WriteBytes(found->second.data(), static_cast<DWORD>(found->second.size()));
            buffer.Reset();
            T value{};
            buffer >> value;
            return value;
        }
    };

    FakeTcpDecoder& Decoder() { return m_decoder; }
    // Reads what has come, without waiting.
    void Poll() {
        BYTE block[4096];
        size_t received = 0;
        while (!m_decoder.Connection().ReceiveSome(block, sizeof block, received, 0) && received > 0) {
            for (auto& record : m_reader.Add(Bytes(block, block + received))) {
                Received got{record->GetType(), {}};
                for (CP3Field* field = record->FieldGetHead(); field != nullptr;
                     field = record->FieldGetNext())
                    got.fields[field->GetTag()] =
                        Bytes(field->GetData(), field->GetData() + field->GetDataLength());
                m_received.push_back(std::move(got));
            }
        }
    }
    // The types received so far.
    std::vector<WORD> Types() const {
        std::vector<WORD> types;
        for (const Received& got : m_received)
            types.push_back(got.type);
        return types;
    }
    // The last record of that type, or null.
    const Received* Last(WORD type) const {
        for (auto it = m_received.rbegin(); it != m_received.rend(); ++it)
            if (it->type == type)
                return &*it;
        return nullptr;
    }
    size_t Count(WORD type) const {
        return static_cast<size_t>(std::count_if(m_received.begin(), m_received.end(),
                                                 [type](const Received& got) { return got.type == type; }));
    }
    bool Send(WORD type, const std::vector<decodertest::Field>& fields) {
        return m_decoder.Send(decodertest::P3Frame(type, fields));
    }

private:
    FakeTcpDecoder m_decoder;
    porttest::P3Reader m_reader;
    std::vector<Received> m_received;
};

// A message the module sent: code, destination type and body.
struct Out {
    WORD code;
    WORD to;
    Bytes body;
    bool operator==(const Out& other) const = default;
};

void PrintTo(const Out& out, std::ostream* stream) {
    *stream << "{" << out.code << " to " << out.to << ", " << out.body.size() << " bytes}";
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The transponders of the passings of a DM_PASSINGS_ADD or add-passings body.
std::vector<DWORD> Transponders(const Bytes& body) {
    CMessage message(0, 0, 0, 0);
    message.WriteBytes(body.data(), static_cast<DWORD>(body.size()));
    message.Reset();
    DWORD run = 0;
    DWORD count = 0;
    message >> run >> count;
    std::vector<DWORD> transponders;
    for (DWORD i = 0; i < count; ++i) {
        DWORD id = 0;
        message >> id;
        CBasePassing passing(id);
        passing.MessageToPassing(message);
        transponders.push_back(passing.GetTransponderNr());
    }
    return transponders;
}

class DecoderManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ProgramFolder::Set(m_folder.Path());
        std::filesystem::create_directories(m_folder.Path() / "Config");
        // The UDP service sends no datagram to the decoders' ports, where a decoder of the
        // computer would answer.
        std::ofstream(m_folder.Path() / "Config" / "Server.ini", std::ios::binary)
            << "[DecoderUDP]\r\nPulsor2Port=0\r\nPulsor3Port=0\r\nPulsor2DecoderPort=0\r\n"
               "Pulsor3DecoderPort=0\r\nDestination=127.0.0.1\r\nProbeLastCOM=0\r\n";
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
    }
    void TearDown() override {
        m_module.reset();
        CPackage::SetProgramPackage(nullptr);
    }

    // Makes and initialises the module, with "DecoderManager.ini" holding `settings`.
    void Start(const std::string& settings = "") {
        if (!settings.empty())
            std::ofstream(m_folder.Path() / "Config" / "DecoderManager.ini", std::ios::binary) << settings;
        m_module = std::make_unique<ClockedDecoderManager>();
        m_module->SetContainer(&m_container, nullptr, 0, 0);
        m_module->OnInitialize();
        // The timer request to the kernel.
        TakeSent();
    }
    static std::string TcpPortSettings(WORD port) {
        return "[DecoderManager]\r\nPortCount=1\r\n[DecoderManager:Port0]\r\nType=1\r\nHostname=127.0.0.1\r\n"
               "TCPIPPort=" +
               std::to_string(port) + "\r\nOpened=1\r\nAutoReconnect=0\r\n";
    }

    DWORD Process() const { return m_package.GetProcessId(); }
    DWORD Computer() const { return m_package.GetLocalAddress(); }

    // A message to the module from `type` of `process`; the module's reply or null.
    std::unique_ptr<CMessage> From(WORD type, WORD code, const Bytes& body = {},
                                   DWORD process = kClientProcess, DWORD computer = kClientComputer) {
        CMessage message(code, CDecoderManager::kModuleType, Process(), Computer());
        message.SetSpecial(type, process, computer, 0, 0, 0);
        if (!body.empty())
            message.WriteBytes(body.data(), static_cast<DWORD>(body.size()));
        message.Reset();
        return m_module->ProcessMessage(message);
    }
    std::unique_ptr<CMessage> FromDataManager(WORD code, const Bytes& body = {}) {
        return From(CDecoderManager::kDataManagerType, code, body, Process(), Computer());
    }
    void DataManagerRuns(int running) {
        m_module->OnModifyModule(CDecoderManager::kDataManagerType, Process(), Computer(), running);
    }
    void Connect(WORD client) {
        std::unique_ptr<CMessage> reply = From(client, DM_CONNECT);
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply->GetDestinationType(), client);
        const std::string host = m_package.GetHostName();
        EXPECT_EQ(BodyOf(*reply), Concat({Le(0), Le(DWORD(host.size())), Bytes(host.begin(), host.end())}));
    }

    // Hands the module what its threads posted until `done` holds (false at the deadline).
    bool Pump(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (std::unique_ptr<CMessage> message = m_container.Pop(std::chrono::milliseconds(50))) {
                message->Reset();
                m_module->ProcessMessage(*message);
            }
        }
        return true;
    }
    // Everything sent since the last call, in order, that `keep` accepts.
    std::vector<Out> TakeSent(const std::function<bool(const CMessage&)>& keep = nullptr) {
        std::vector<Out> taken;
        for (const auto& message : m_container.TakeSent())
            if (!keep || keep(*message))
                taken.push_back({message->GetCode(), message->GetDestinationType(), BodyOf(*message)});
        return taken;
    }
    // Pumps until m_sent, which collects everything sent meanwhile, holds `count` messages of
    // `code` to `to`.
    bool PumpUntilSent(WORD code, WORD to, size_t count) {
        return Pump([&] {
            std::vector<Out> more = TakeSent();
            m_sent.insert(m_sent.end(), more.begin(), more.end());
            size_t seen = 0;
            for (const Out& out : m_sent)
                seen += out.code == code && out.to == to ? 1 : 0;
            return seen >= count;
        });
    }
    CDecoder* Decoder(DWORD id) { return m_module->GetDecoderList().FindDecoder(id); }
    // The id of the next decoder the module tells its subscribers of.
    DWORD WaitForNewDecoder() {
        DWORD id = 0;
        EXPECT_TRUE(Pump([&] {
            std::vector<Out> more = TakeSent();
            m_sent.insert(m_sent.end(), more.begin(), more.end());
            for (const Out& out : m_sent)
                if (out.code == DM_DECODER_ADD && out.body.size() >= 4) {
                    id = out.body[0] | out.body[1] << 8 | out.body[2] << 16 | DWORD(out.body[3]) << 24;
                    return true;
                }
            return false;
        }));
        return id;
    }
    // A console makes the decoder the timebase; the cycle that follows is answered as a P98
    // decoder answers, through the UDP service.
    void SynchroniseAsTimebase(DWORD id) {
        From(kConsole, DM_TIMEBASE, Concat({Le(id), Le(0), Le(DWORD(0xFFFFFFFF))}));
        ASSERT_TRUE(Pump([&] { return m_module->GetDecoderList().GetSyncAt() != CDecoder::kTimeNone; }));
        auto time = std::make_unique<CMessage>(DM_DEC_GET_TIME, 0, 0, 0);
        *time << kUDPServicePortID << id << QRVTIME(0xCAFECAFE) << QRVTIME(1000000) << QRVTIME(0) << WORD(0)
              << QRVTIME(0);
        m_module->PostDecoderMessage(std::move(time));
        ASSERT_TRUE(Pump([&] { return Decoder(id)->GetFirstOffset() != CDecoder::kTimeNone; }));
        std::vector<Out> more = TakeSent();
        m_sent.insert(m_sent.end(), more.begin(), more.end());
    }
    std::filesystem::path LogPath() const {
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path() / "Log"))
            if (entry.path().filename().string().rfind("DecoderManager", 0) == 0)
                return entry.path();
        return {};
    }
    // The warning texts of a DM_WARNINGS_ALL reply.
    std::vector<std::string> AllWarnings() {
        std::unique_ptr<CMessage> reply = From(kConsole, DM_WARNINGS_ALL);
        std::vector<std::string> texts;
        if (!reply)
            return texts;
        reply->Reset();
        DWORD count = 0;
        *reply >> count;
        for (DWORD i = 0; i < count; ++i) {
            BYTE kind = 0;
            DWORD decoder = 0;
            std::string text;
            *reply >> kind >> decoder >> text;
            texts.push_back(text);
        }
        return texts;
    }

    TempFolder m_folder;
    CPackage m_package;
    PumpedContainer m_container;
    std::unique_ptr<ClockedDecoderManager> m_module;
    std::vector<Out> m_sent;
};

TEST_F(DecoderManagerTest, SubscribersConnectOnceAndLeaveByMessageOrByVanishing) {
    Start();
    Connect(kConsole);
    Connect(kConsole);  // answered again, subscribed once
    Connect(kFeed);
    EXPECT_EQ(m_module->GetClients().GetCount(), 2);

    // A warning reaches each subscriber once.
    EXPECT_EQ(From(kConsole, DM_SYNCHRONIZE), nullptr);
    std::vector<Out> sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].to, kConsole);
    EXPECT_EQ(sent[1].to, kFeed);
    EXPECT_EQ(sent[0].code, DM_WARNING_ADD);

    // One leaves with a message, the other vanishes; nobody hears the next warning.
    EXPECT_EQ(From(kConsole, DM_DISCONNECT), nullptr);
    m_module->OnModifyModule(kFeed, kClientProcess, kClientComputer, 0);
    EXPECT_EQ(m_module->GetClients().GetCount(), 0);
    From(kConsole, DM_SYNCHRONIZE);
    EXPECT_TRUE(TakeSent().empty());

    // Modems, unknown codes and the internal codes of others get no answer and change nothing.
    for (WORD code : {WORD(DM_SCAN_MODEMS), WORD(DM_MODEMS_ALL), WORD(0x99), WORD(DM_THREAD_ADD_WARNING)}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(From(kConsole, code, Concat({Le(DWORD(6)), decodertest::Text("forged")})), nullptr);
    }
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(AllWarnings().size(), 2u);
}

TEST_F(DecoderManagerTest, PortsOpenOnlyOnceTheDataManagerGaveTheFirstSessionKey) {
    FakeTcpDecoder decoder;
    Start(TcpPortSettings(decoder.Port()));
    auto portCount = [&] {
        std::unique_ptr<CMessage> reply = From(kConsole, DM_PORTS_ALL);
        EXPECT_NE(reply, nullptr);
        reply->Reset();
        DWORD count = 0;
        *reply >> count;
        return count;
    };
    EXPECT_EQ(portCount(), 0u);

    // A data manager of another process is none of the module's business; its own is asked once.
    m_module->OnModifyModule(CDecoderManager::kDataManagerType, Process() + 1, Computer(), 1);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(From(CDecoderManager::kDataManagerType, DM_DATA_SESSION_KEY, Le(DWORD(77)), Process() + 1,
                   Computer()),
              nullptr);
    EXPECT_EQ(m_module->GetSessionKey(), CDecoderManager::kNoSessionKey);
    DataManagerRuns(1);
    DataManagerRuns(1);
    EXPECT_EQ(TakeSent(), (std::vector<Out>{{DM_DATA_SESSION_KEY, CDecoderManager::kDataManagerType, {}}}));
    EXPECT_EQ(portCount(), 0u);

    FromDataManager(DM_DATA_SESSION_KEY, Le(DWORD(1234)));
    EXPECT_EQ(m_module->GetSessionKey(), 1234u);
    EXPECT_EQ(portCount(), 1u);
    ASSERT_TRUE(decoder.Accept());

    // The data manager goes and comes back: a new key, the same ports.
    DataManagerRuns(0);
    EXPECT_EQ(m_module->GetSessionKey(), CDecoderManager::kNoSessionKey);
    DataManagerRuns(1);
    EXPECT_EQ(TakeSent(), (std::vector<Out>{{DM_DATA_SESSION_KEY, CDecoderManager::kDataManagerType, {}}}));
    FromDataManager(DM_DATA_SESSION_KEY, Le(DWORD(99)));
    EXPECT_EQ(m_module->GetSessionKey(), 99u);
    EXPECT_EQ(portCount(), 1u);
}

TEST_F(DecoderManagerTest, DecoderPassingsGoToEverySubscriberThenToTheDataManagerInOrder) {
    FakeTcpDecoder decoder;
    Start(TcpPortSettings(decoder.Port()));
    Connect(kConsole);
    Connect(kFeed);
    DataManagerRuns(1);
    FromDataManager(DM_DATA_SESSION_KEY, Le(DWORD(1)));
    ASSERT_TRUE(decoder.Accept());

    // The version record makes the decoder; a P98 decoder keeps no passing sessions, so its
    // passings count at once, but not before its clock is synchronised: until then they wait.
    ASSERT_TRUE(decoder.Send(kVersionLine));
    const DWORD id = WaitForNewDecoder();
    ASSERT_TRUE(Pump([&] { return Decoder(id)->GetPassingInfoKnown(); }));
    ASSERT_TRUE(decoder.Send(PassingLine(1, 100)));
    ASSERT_TRUE(Pump([&] { return m_module->GetDecoderList().GetWaitingPassingCount() == 1; }));
    EXPECT_EQ(Decoder(id)->GetLastPassingID(), CDecoder::kNone);
    for (const Out& out : m_sent)
        EXPECT_NE(out.code, DM_PASSINGS_ADD);
    SynchroniseAsTimebase(id);
    // P98 passings carry no number: the check sees 0.
    ASSERT_TRUE(PumpUntilSent(DM_DATA_ADD_PASSINGS, CDecoderManager::kDataManagerType, 1));
    EXPECT_EQ(Decoder(id)->GetLastPassingID(), 0u);
    const Out& waited = *std::find_if(m_sent.begin(), m_sent.end(),
                                      [](const Out& out) { return out.code == DM_PASSINGS_ADD; });
    EXPECT_EQ(Transponders(waited.body), (std::vector<DWORD>{100}));
    m_sent.clear();

    ASSERT_TRUE(decoder.Send(PassingLine(2, 101) + PassingLine(3, 102)));
    ASSERT_TRUE(decoder.Send(PassingLine(4, 103)));
    ASSERT_TRUE(PumpUntilSent(DM_DATA_ADD_PASSINGS, CDecoderManager::kDataManagerType, 3));

    // Each passing: to the data manager first (the live results wait for it), then the same body
    // to each subscriber.
    std::vector<Out> passings;
    for (const Out& out : m_sent) {
        if (out.code == DM_PASSINGS_ADD || out.to == CDecoderManager::kDataManagerType)
            passings.push_back(out);
        // Warnings, decoder records and the like go to the subscribers only.
        if (out.code != DM_PASSINGS_ADD && out.code != DM_DATA_ADD_PASSINGS) {
            EXPECT_NE(out.to, CDecoderManager::kDataManagerType);
        }
    }
    ASSERT_EQ(passings.size(), 9u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Out& store = passings[3 * i];
        const Out& console = passings[1 + 3 * i];
        const Out& feed = passings[2 + 3 * i];
        EXPECT_EQ(console.to, kConsole);
        EXPECT_EQ(feed, (Out{DM_PASSINGS_ADD, kFeed, console.body}));
        EXPECT_EQ(store, (Out{DM_DATA_ADD_PASSINGS, CDecoderManager::kDataManagerType, console.body}));
        EXPECT_EQ(Transponders(console.body), (std::vector<DWORD>{101 + static_cast<DWORD>(i)}));
        // The run being timed takes it.
        EXPECT_EQ(Bytes(console.body.begin(), console.body.begin() + 8),
                  Concat({Le(DWORD(0xFFFFFFFF)), Le(DWORD(1))}));
    }

    // Without a data manager the subscribers still hear every passing; nothing is stored.
    DataManagerRuns(0);
    m_sent.clear();
    ASSERT_TRUE(decoder.Send(PassingLine(5, 104)));
    ASSERT_TRUE(PumpUntilSent(DM_PASSINGS_ADD, kFeed, 1));
    for (const Out& out : m_sent)
        EXPECT_NE(out.to, CDecoderManager::kDataManagerType);
}

TEST_F(DecoderManagerTest, AP3DecoderIsAskedSynchronisedAndItsMissedPassingsRestoredByTheOperator) {
    P3Peer peer;
    constexpr DWORD kId = 0x00A1B2;
    const Bytes id = Le(kId);
    Start(TcpPortSettings(peer.Decoder().Port()));
    m_module->p3Port = peer.Decoder().Port();
    Connect(kConsole);
    DataManagerRuns(1);
    FromDataManager(DM_DATA_SESSION_KEY, Le(DWORD(1234)));
    ASSERT_TRUE(peer.Decoder().Accept());
    auto pumpPeer = [&](const std::function<bool()>& done) {
        return Pump([&] {
            peer.Poll();
            std::vector<Out> more = TakeSent();
            m_sent.insert(m_sent.end(), more.begin(), more.end());
            return done();
        });
    };

    // A status from a decoder nobody knows asks for its version; the version makes it, and
    // everything about it is asked: version, network, timing, passings info, display text. No
    // timebase was chosen: the first decoder on a port is it, and its clock is asked first.
    ASSERT_TRUE(peer.Send(CP3Protocol::kRecordStatus, {{1, Le(WORD(12))}, {0x81, id}}));
    ASSERT_TRUE(pumpPeer([&] { return peer.Count(CP3Protocol::kRecordVersion) == 1; }));
    ASSERT_TRUE(
        peer.Send(CP3Protocol::kRecordVersion, {{1, Bytes{7}},
                                                {2, decodertest::Text("<img src=x onerror=alert(1)>")},
                                                {3, decodertest::Text("4.1")},
                                                {10, Le(WORD(130))},
                                                {0x81, id}}));
    ASSERT_TRUE(pumpPeer([&] {
        return peer.Count(CP3Protocol::kRecordDisplay) == 1 && peer.Count(CP3Protocol::kRecordGetTime) == 1;
    }));
    // The clock is asked by the synchronisation, which runs beside the port's commands.
    std::vector<WORD> asked = peer.Types();
    EXPECT_EQ(std::erase(asked, CP3Protocol::kRecordGetTime), 1u);
    EXPECT_EQ(asked, (std::vector<WORD>{CP3Protocol::kRecordVersion, CP3Protocol::kRecordVersion,
                                        CP3Protocol::kRecordNetwork, CP3Protocol::kRecordNetworkV2,
                                        CP3Protocol::kRecordTiming, CP3Protocol::kRecordPassingsInfo,
                                        CP3Protocol::kRecordDisplay}));
    EXPECT_EQ(peer.Last(CP3Protocol::kRecordPassingsInfo)->Field<DWORD>(2), 1234u);
    CDecoder* decoder = Decoder(kId);
    ASSERT_NE(decoder, nullptr);
    EXPECT_TRUE(decoder->GetActive());

    // Its memory holds passings 1 to 5 of this session; the store has up to 3.
    ASSERT_TRUE(peer.Send(
        CP3Protocol::kRecordPassingsInfo,
        {{1, Le(DWORD(7))}, {2, Le(DWORD(1234))}, {3, Le(DWORD(1))}, {4, Le(DWORD(5))}, {0x81, id}}));
    ASSERT_TRUE(PumpUntilSent(DM_DATA_LAST_PASSING_ID, CDecoderManager::kDataManagerType, 1));
    EXPECT_EQ(std::find_if(m_sent.begin(), m_sent.end(),
                           [](const Out& out) { return out.code == DM_DATA_LAST_PASSING_ID; })
                  ->body,
              Concat({id, Le(0), Le(DWORD(7))}));
    FromDataManager(DM_DATA_LAST_PASSING_ID, Concat({id, Le(3)}));
    EXPECT_TRUE(decoder->GetPassingInfoKnown());
    // The tune begins.
    ASSERT_TRUE(pumpPeer([&] { return peer.Count(CP3Protocol::kRecordBeep) == 1; }));

    // Not synchronised yet: a live passing waits, its number not counted.
    auto passing = [&](DWORD number, DWORD transponder, QRVTIME clock, WORD flags) {
        return peer.Send(CP3Protocol::kRecordPassing,
                         {{1, Le(number)}, {3, Le(transponder)}, {4, Le(clock)}, {8, Le(flags)}, {0x81, id}});
    };
    constexpr QRVTIME kClock = 3600000000LL;
    ASSERT_TRUE(passing(6, 606, kClock, 0));
    ASSERT_TRUE(pumpPeer([&] { return m_module->GetDecoderList().GetWaitingPassingCount() == 1; }));
    EXPECT_EQ(decoder->GetLastPassingID(), 3u);
    EXPECT_EQ(peer.Count(CP3Protocol::kRecordResendPassings), 0u);

    // The operator's choice of it as the timebase changes nothing. Its clock was asked through
    // the port, and its answer gives the offset; the restore that waited for it goes out, then
    // the waiting passing, whose number shows the same gap.
    From(kConsole, DM_TIMEBASE, Concat({id, Le(0), Le(DWORD(15))}));
    ASSERT_TRUE(pumpPeer([&] { return peer.Count(CP3Protocol::kRecordGetTime) == 1; }));
    const QRVTIME syncAt = peer.Last(CP3Protocol::kRecordGetTime)->Field<QRVTIME>(0x85);
    ASSERT_TRUE(pumpPeer([&] { return m_module->GetDecoderList().GetSyncAt() == syncAt; }));
    ASSERT_TRUE(peer.Send(CP3Protocol::kRecordGetTime, {{0x85, Le(syncAt)}, {1, Le(kClock)}, {0x81, id}}));
    ASSERT_TRUE(pumpPeer([&] { return peer.Count(CP3Protocol::kRecordResendPassings) == 2; }));
    EXPECT_EQ(decoder->GetOffset(), syncAt - kClock);
    EXPECT_EQ(decoder->GetLastPassingID(), 6u);
    const P3Peer::Received* resend = peer.Last(CP3Protocol::kRecordResendPassings);
    EXPECT_EQ(resend->Field<DWORD>(1), 4u);
    EXPECT_EQ(resend->Field<DWORD>(2), 5u);

    // The resent passings are held back; a live one goes out at once, and a gap is asked for.
    ASSERT_TRUE(passing(4, 404, kClock - 2000000, 0x02));
    ASSERT_TRUE(passing(5, 505, kClock - 1000000, 0x02));
    ASSERT_TRUE(
        peer.Send(CP3Protocol::kRecordResendPassings, {{1, Le(DWORD(4))}, {2, Le(DWORD(5))}, {0x81, id}}));
    ASSERT_TRUE(passing(7, 707, kClock + 1000000, 0));
    ASSERT_TRUE(passing(10, 1010, kClock + 2000000, 0));
    ASSERT_TRUE(pumpPeer([&] { return peer.Count(CP3Protocol::kRecordResendPassings) == 3; }));
    EXPECT_EQ(peer.Last(CP3Protocol::kRecordResendPassings)->Field<DWORD>(1), 8u);
    EXPECT_EQ(peer.Last(CP3Protocol::kRecordResendPassings)->Field<DWORD>(2), 9u);
    std::vector<DWORD> live;
    std::vector<Bytes> held;
    for (const Out& out : m_sent) {
        if (out.code == DM_PASSINGS_ADD) {
            std::vector<DWORD> got = Transponders(out.body);
            live.insert(live.end(), got.begin(), got.end());
        }
        if (out.code == DM_RESTORED_PASSINGS_ALL)
            held.push_back(out.body);
    }
    EXPECT_EQ(live, (std::vector<DWORD>{606, 707, 1010}));
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(Bytes(held[0].begin(), held[0].begin() + 4), Le(DWORD(2)));
    std::unique_ptr<CMessage> all = From(kConsole, DM_RESTORED_PASSINGS_ALL);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(BodyOf(*all), held[0]);

    // The operator restores one: it goes out as a decoder passing and is stored; the other is
    // left out.
    m_sent.clear();
    From(kConsole, DM_RESTORE_PASSINGS, Concat({Le(DWORD(1)), id, Le(DWORD(4))}));
    ASSERT_TRUE(PumpUntilSent(DM_DATA_ADD_PASSINGS, CDecoderManager::kDataManagerType, 1));
    const Out& restored = *std::find_if(m_sent.begin(), m_sent.end(),
                                        [](const Out& out) { return out.code == DM_PASSINGS_ADD; });
    EXPECT_EQ(Transponders(restored.body), (std::vector<DWORD>{404}));
    From(kConsole, DM_DISCARD_RESTORED_PASSINGS, Concat({Le(DWORD(1)), id, Le(DWORD(5))}));
    std::unique_ptr<CMessage> none = From(kConsole, DM_RESTORED_PASSINGS_ALL);
    EXPECT_EQ(BodyOf(*none), Le(DWORD(0)));
}

TEST_F(DecoderManagerTest, ThePortThreadsReportsAreBroadcastAndPassingsOfOthersAreRelayedToTheStore) {
    Start();
    Connect(kConsole);
    DataManagerRuns(1);
    TakeSent();

    // A port's broadcast: its inner code and payload; one too short for its code is dropped.
    m_module->PostDecoderMessage([] {
        auto message = std::make_unique<CMessage>(DM_THREAD_BROADCAST, 0, 0, 0);
        *message << WORD(DM_STATUS_ADD) << DWORD(7) << BYTE(9);
        return message;
    }());
    m_module->PostDecoderMessage([] {
        auto message = std::make_unique<CMessage>(DM_THREAD_BROADCAST, 0, 0, 0);
        *message << BYTE(1);
        return message;
    }());
    m_module->PostDecoderMessage([] {
        auto message = std::make_unique<CMessage>(DM_THREAD_ADD_WARNING, 0, 0, 0);
        *message << std::string("Port 0 [COM 1] opened.");
        return message;
    }());
    ASSERT_TRUE(PumpUntilSent(DM_WARNING_ADD, kConsole, 1));
    EXPECT_EQ(m_sent[0], (Out{DM_STATUS_ADD, kConsole, Concat({Le(DWORD(7)), Le(BYTE(9))})}));
    EXPECT_EQ(m_sent.size(), 2u);
    EXPECT_EQ(AllWarnings(), (std::vector<std::string>{"10:20:30 - Port 0 [COM 1] opened."}));

    // Passings that the data manager hands back are stored in the module's order; a message whose
    // count its records do not fill is dropped whole.
    CMessage body(0, 0, 0, 0);
    body << DWORD(0x40000003) << DWORD(2);
    for (DWORD transponder : {DWORD(501), DWORD(502)}) {
        CModifyPassing passing;
        passing.SetTransponderNr(transponder);
        passing.PassingToMessage(body);
    }
    const Bytes passings = BodyOf(body);
    EXPECT_EQ(FromDataManager(DM_DATA_ADD_PASSINGS, passings), nullptr);
    Bytes damaged = passings;
    damaged[4] = 3;
    FromDataManager(DM_DATA_ADD_PASSINGS, damaged);
    EXPECT_EQ(TakeSent(),
              (std::vector<Out>{{DM_DATA_ADD_PASSINGS, CDecoderManager::kDataManagerType, passings}}));
}

TEST_F(DecoderManagerTest, WarningsAreKeptAndLoggedAndTheLogMovesToTheNewDayAtItsFirstWarning) {
    Start();
    From(kConsole, DM_SYNCHRONIZE);
    const std::string first = "10:20:30 - Manual sync given but there's no timebase!";
    EXPECT_EQ(AllWarnings(), (std::vector<std::string>{first}));
    EXPECT_EQ(m_module->GetWarnings()[0]->GetDecoderID(), 0u);
    EXPECT_EQ(m_module->GetWarnings()[0]->GetKind(), 0);

    // The next day: the log closes and opens again before the warning's line.
    m_module->now = (kDay + 1) * 86400 + 5;
    m_module->AddWarning(1, 0x12345678, "Decoder (18, 02-5A-3C-34-56-78): gone.");
    const std::string second = "00:00:05 - Decoder (18, 02-5A-3C-34-56-78): gone.";
    EXPECT_EQ(m_module->GetWarnings()[1]->GetDecoderID(), 0x345678u);
    const std::string log = ReadText(LogPath());
    const size_t firstAt = log.find(first + "\r\n");
    const size_t stopped = log.find("DecoderManager stopped.");
    const size_t restarted = log.find("DecoderManager started", stopped);
    const size_t secondAt = log.find(second + "\r\n");
    ASSERT_NE(firstAt, std::string::npos) << log;
    ASSERT_NE(stopped, std::string::npos) << log;
    ASSERT_NE(restarted, std::string::npos) << log;
    ASSERT_NE(secondAt, std::string::npos) << log;
    EXPECT_LT(firstAt, stopped);
    EXPECT_LT(restarted, secondAt);

    // Subscribers read the log's complete lines; a line still being written is not sent.
    std::ofstream(LogPath(), std::ios::binary | std::ios::app) << "half a line";
    std::unique_ptr<CMessage> reply = From(kConsole, DM_LOG);
    ASSERT_NE(reply, nullptr);
    reply->Reset();
    int count = 0;
    *reply >> count;
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        std::string line;
        *reply >> line;
        lines.push_back(line);
    }
    EXPECT_EQ(reply->GetBytesLeft(), 0u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), second);
    EXPECT_NE(std::find(lines.begin(), lines.end(), first), lines.end());
}

TEST_F(DecoderManagerTest, RepeatsAreSummedUpInTheLogAndALogRequestGetsTheNewestLines) {
    Start();
    // Two decoders that skip every other passing number: two warnings per gap.
    constexpr int kGaps = 5000;
    const std::string decoders[] = {"Decoder (0, 02-5A-3C-01-2A-3F): ", "Decoder (0, 02-5A-3C-01-2A-40): "};
    for (int gap = 0; gap < kGaps; ++gap) {
        const std::string id = std::to_string(2 * gap + 2);
        const std::string& decoder = decoders[gap % 2];
        m_module->AddWarning(1, 0x12A3F, decoder + "passing with IDs " + id + " - " + id + " missed.");
        m_module->AddWarning(1, 0x12A3F, decoder + "trying to recover passing " + id + "-" + id);
    }
    m_module->AddWarning(0, 0, "Port 1 [TCP/IP 5403] opened.");
    // The consoles get every warning; the log a burst of each kind and whatever else happens.
    EXPECT_EQ(m_module->GetWarnings().size(), CDecoderManager::kMaxWarnings);
    auto count = [](const std::string& text, const std::string& what) {
        size_t found = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++found;
        return found;
    };
    std::string log = ReadText(LogPath());
    EXPECT_EQ(count(log, " missed.\r\n"), CDecoderManager::kLogBurst);
    EXPECT_EQ(count(log, "trying to recover"), CDecoderManager::kLogBurst);
    EXPECT_EQ(count(log, "10:20:30 - Port 1 [TCP/IP 5403] opened.\r\n"), 1u);
    EXPECT_LT(log.size(), 16u * 1024) << "bytes of the log";

    // Once the minute has passed, the timer tells how many were held back; while the flood goes
    // on its lines are counted on, and told a minute later.
    m_module->logClock += std::chrono::seconds(61);
    m_module->now += 61;
    m_module->OnTimer();
    m_module->AddWarning(1, 0x12A3F, decoders[1] + "passing with IDs 9 - 9 missed.");
    log = ReadText(LogPath());
    EXPECT_EQ(log.find("IDs 9 - 9"), std::string::npos);
    const size_t held = kGaps - CDecoderManager::kLogBurst;
    const std::string first = std::to_string(2 * CDecoderManager::kLogBurst + 2);
    EXPECT_NE(log.find("10:21:31 - " + std::to_string(held) + " more like this within 60 s: 10:20:30 - " +
                       decoders[0] + "passing with IDs " + first + " - " + first + " missed.\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("10:21:31 - " + std::to_string(held) + " more like this within 60 s: 10:20:30 - " +
                       decoders[0] + "trying to recover passing " + first + "-" + first + "\r\n"),
              std::string::npos)
        << log;
    m_module->logClock += std::chrono::seconds(61);
    m_module->now += 61;
    m_module->OnTimer();
    const std::string last = "10:22:32 - 1 more like this within 60 s: 10:21:31 - " + decoders[1] +
                             "passing with IDs 9 - 9 missed.\r\n";
    log = ReadText(LogPath());
    ASSERT_GE(log.size(), last.size());
    EXPECT_EQ(log.substr(log.size() - last.size()), last);

    // A log grown past what one answer carries: the newest complete lines, up to the bound.
    {
        std::ofstream append(LogPath(), std::ios::binary | std::ios::app);
        for (int i = 0; i < 100000; ++i)
            append << "10:30:00 - filler line " << i << "\r\n";
        append << "10:30:01 - newest\r\n";
    }
    ASSERT_GT(std::filesystem::file_size(LogPath()), 2 * CDecoderManager::kMaxLogReply);
    std::unique_ptr<CMessage> reply = From(kConsole, DM_LOG);
    ASSERT_NE(reply, nullptr);
    reply->Reset();
    int lines = 0;
    *reply >> lines;
    std::vector<std::string> texts;
    size_t bytes = 0;
    for (int i = 0; i < lines; ++i) {
        std::string line;
        *reply >> line;
        bytes += line.size() + 2;
        texts.push_back(line);
    }
    EXPECT_EQ(reply->GetBytesLeft(), 0u);
    ASSERT_FALSE(texts.empty());
    EXPECT_LE(bytes, CDecoderManager::kMaxLogReply);
    EXPECT_GT(bytes, CDecoderManager::kMaxLogReply - 64);
    EXPECT_EQ(texts.front().rfind("10:30:00 - filler line ", 0), 0u) << texts.front();
    EXPECT_EQ(texts.back(), "10:30:01 - newest");
}

TEST_F(DecoderManagerTest, TheWarningListKeepsTheNewestWarnings) {
    Start();
    for (size_t i = 0; i < CDecoderManager::kMaxWarnings + 3; ++i)
        m_module->AddWarning(0, 0, "#" + std::to_string(i));
    ASSERT_EQ(m_module->GetWarnings().size(), CDecoderManager::kMaxWarnings);
    EXPECT_EQ(m_module->GetWarnings().front()->GetText(), "10:20:30 - #3");
    EXPECT_EQ(m_module->GetWarnings().back()->GetText(),
              "10:20:30 - #" + std::to_string(CDecoderManager::kMaxWarnings + 2));
}

TEST_F(DecoderManagerTest, TSUsAndTheTrackPictureAreKeptForTheSubscribers) {
    Start();
    Connect(kConsole);
    auto tsu = [](DWORD id, DWORD value1, int value2, int value3, DWORD value4) {
        return Concat({Le(id), Le(value1), Le(value2), Le(value3), Le(value4)});
    };
    From(kConsole, DM_TSU_ADD, tsu(5, 1, -2, 3, 4));
    From(kConsole, DM_TSU_ADD, tsu(5, 9, 9, 9, 9));  // the first stays, nothing is told
    From(kConsole, DM_TSU_ADD, tsu(2, 0, 0, 0, 0));
    From(kConsole, DM_TSU_MODIFY, tsu(8, 1, 1, 1, 1));  // no such TSU
    From(kConsole, DM_TSU_MODIFY, tsu(2, 7, 7, 7, 7));
    From(kConsole, DM_TSU_REMOVE, Le(DWORD(8)));
    From(kConsole, DM_TRACK_PICTURE_MODIFY, Le(DWORD(0)));
    EXPECT_EQ(TakeSent(), (std::vector<Out>{{DM_TSU_ADD, kConsole, tsu(5, 1, -2, 3, 4)},
                                            {DM_TSU_ADD, kConsole, tsu(2, 0, 0, 0, 0)},
                                            {DM_TSU_MODIFY, kConsole, tsu(2, 7, 7, 7, 7)},
                                            {DM_TRACK_PICTURE_MODIFY, kConsole, Le(DWORD(0))}}));
    std::unique_ptr<CMessage> all = From(kConsole, DM_TSUS_ALL);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(BodyOf(*all), Concat({Le(2), tsu(2, 7, 7, 7, 7), tsu(5, 1, -2, 3, 4)}));

    From(kConsole, DM_TRACK_PICTURE_MODIFY, Concat({Le(DWORD(3)), Bytes{1, 2, 3}}));
    From(kConsole, DM_TSU_REMOVE, Le(DWORD(5)));
    std::unique_ptr<CMessage> picture = From(kConsole, DM_TRACK_PICTURE_GET);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(BodyOf(*picture), Concat({Le(DWORD(3)), Bytes{1, 2, 3}}));
    EXPECT_EQ(TakeSent().back(), (Out{DM_TSU_REMOVE, kConsole, Le(DWORD(5))}));
}

TEST_F(DecoderManagerTest, SettingsAndTonesAreReadAtTheStartAndTheSettingsWrittenAtTheEnd) {
    std::ofstream(m_folder.Path() / "Config" / "DecoderTones.dat", std::ios::binary) << "T60 4A1 8- 4A2 ";
    FakeTcpDecoder decoder;
    const std::string settings =
        TcpPortSettings(decoder.Port()) + "[Timebase]\r\nMACAddress=4660\r\nOffset=-3600\r\n";
    Start(settings);
    ASSERT_NE(m_module->GetTones(), nullptr);
    EXPECT_EQ(m_module->GetTones()->GetTones(),
              (std::vector<CDecoderTone>{{440, 1000, 500}, {880, 1000, 10}}));

    // Stopped before the data manager answered: the file keeps its port.
    m_module.reset();
    EXPECT_NE(ReadText(m_folder.Path() / "Config" / "DecoderManager.ini").find("PortCount=1"),
              std::string::npos);

    Start();
    DataManagerRuns(1);
    FromDataManager(DM_DATA_SESSION_KEY, Le(DWORD(1)));
    ASSERT_TRUE(decoder.Accept());
    m_module.reset();
    CIniFile file((m_folder.Path() / "Config" / "DecoderManager.ini").string());
    file.Load();
    DWORD count = 0;
    DWORD port = 0;
    DWORD timebase = 0;
    DWORD offset = 0;
    DWORD zone = 0;
    file.Read("DecoderManager", "PortCount", count, 0);
    file.Read("DecoderManager:Port0", "TCPIPPort", port, 0);
    file.Read("Timebase", "MACAddress", timebase, 0);
    file.Read("Timebase", "Offset", offset, 0);
    file.Read("Timebase", "TimezoneIndex", zone, 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(port, decoder.Port());
    EXPECT_EQ(timebase, 4660u);
    EXPECT_EQ(static_cast<int>(offset), -3600);
    EXPECT_EQ(zone, 0xFFFFFFFFu);
}

// A killed server keeps the wiring the operator gave it: the file follows every port a console
// adds, changes or removes, not only a clean stop.
TEST_F(DecoderManagerTest, PortsAConsoleAddsOrRemovesAreInTheSettingsFileAtOnce) {
    FakeTcpDecoder decoder;
    Start();
    DataManagerRuns(1);
    FromDataManager(DM_DATA_SESSION_KEY, Le(DWORD(1)));
    const std::filesystem::path file = m_folder.Path() / "Config" / "DecoderManager.ini";
    auto saved = [&file](const std::string& section, const std::string& key) {
        CIniFile ini(file.string());
        ini.Load();
        DWORD value = 0xFFFF;
        ini.Read(section, key, value, 0xFFFF);
        return value;
    };

    From(kConsole, DM_PORT_ADD,
         BodyOf(*porttest::PortMessage(DM_PORT_ADD, 0, porttest::TcpSettings(decoder.Port()))));
    ASSERT_TRUE(decoder.Accept());
    ASSERT_TRUE(Pump([&] { return saved("DecoderManager:Port0", "TCPIPPort") == decoder.Port(); }));
    EXPECT_EQ(saved("DecoderManager", "PortCount"), 1u);
    EXPECT_EQ(saved("DecoderManager:Port0", "Opened"), 1u);

    std::unique_ptr<CMessage> ports = From(kConsole, DM_PORTS_ALL);
    ASSERT_NE(ports, nullptr);
    ports->Reset();
    DWORD count = 0;
    DWORD portId = 0;
    *ports >> count >> portId;
    ASSERT_EQ(count, 1u);
    From(kConsole, DM_PORT_REMOVE, Le(portId));
    EXPECT_EQ(saved("DecoderManager", "PortCount"), 0u);
}

// Without the setting, or when the system refuses, the server's own clock follows the time base
// decoder instead of the computer's.
TEST_F(DecoderManagerTest, TheComputerClockIsSetOnlyWhenTheSettingsAskElseTheProgramClockMoves) {
    Start();
    m_module->AdjustComputerClock(5000000);
    EXPECT_TRUE(m_module->clockSteps.empty());
    EXPECT_EQ(m_module->programSteps, (std::vector<INT64>{5000000}));
    EXPECT_TRUE(AllWarnings().empty());

    m_module.reset();
    std::ofstream(m_folder.Path() / "Config" / "Server.ini", std::ios::binary | std::ios::app)
        << "[Decoders]\r\nSetComputerClock=1\r\n";
    Start();
    m_module->AdjustComputerClock(-7);
    m_module->clockError = std::make_error_code(std::errc::operation_not_permitted);
    m_module->AdjustComputerClock(9);
    EXPECT_EQ(m_module->clockSteps, (std::vector<INT64>{-7, 9}));
    EXPECT_EQ(m_module->programSteps, (std::vector<INT64>{9}));
    EXPECT_EQ(AllWarnings(),
              (std::vector<std::string>{"10:20:30 - Computer clock not set: " +
                                        std::make_error_code(std::errc::operation_not_permitted).message()}));
}

}  // namespace decoder_manager_test
