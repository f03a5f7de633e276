#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "common/IniFile.h"
#include "kernel/Computer.h"
#include "kernel/tests/KernelTestSupport.h"

namespace kernel_thread_test {

using namespace kerneltest;

constexpr DWORD kPeerComputer = 0x0200000A;  // 10.0.0.2
constexpr DWORD kPeerProcess = 1234;

class KernelThreadTest : public KernelEnvironment {
protected:
    // A kernel of that type that knows a peer program (a fake connection); its probes of type
    // 5 and 6 are registered but not started.
    void MakeKernelWithPeer(DWORD programType, const KernelServicesFactory& services = CreateKernelServices) {
        MakeKernel(programType, 0, services);
        // The computer map belongs to the kernel thread; nothing is routed yet.
        m_kernel->ComputerFindOrCreate(kPeerComputer)
            ->ProcessAdd(kPeerProcess, std::make_unique<FakeConnection>(m_peer));
        m_kernel->RegisterModule(ProbeInformation<5>());
        m_kernel->RegisterModule(ProbeInformation<6>());
    }

    std::vector<Received> ReceivedBy(WORD type) {
        auto probe = Probes::Get(type);
        std::lock_guard<std::mutex> lock(probe->mutex);
        return probe->received;
    }

    // What the peer got, as (code, destination type, destination process, destination computer).
    std::vector<std::tuple<WORD, WORD, DWORD, DWORD>> PeerMessages() {
        std::lock_guard<std::mutex> lock(m_peer->mutex);
        std::vector<std::tuple<WORD, WORD, DWORD, DWORD>> result;
        for (const auto& message : m_peer->messages)
            result.emplace_back(message->GetCode(), message->GetDestinationType(),
                                message->GetDestinationProcess(), message->GetDestinationComputer());
        return result;
    }

    std::shared_ptr<FakeConnection::Log> m_peer = std::make_shared<FakeConnection::Log>();
};

TEST_F(KernelThreadTest, RoutesByDestination) {
    MakeKernelWithPeer(kProgramTypeServer);
    m_kernel->SetModuleRedirection(kFileServerModuleType, kPeerProcess, kPeerComputer);
    StartAll(2);
    size_t peerBefore = PeerMessages().size();

    struct Case {
        const char* name;
        WORD type;
        DWORD process;
        DWORD computer;
        DWORD synchronous;
        WORD expectedAt;  // the probe type that gets it, 0 when dropped, 1 when the peer gets it
    };
    const DWORD own = OwnProcess();
    const Case cases[] = {
        {"module with computer 0 goes to the local computer", 5, 0, 0, 0, 5},
        {"module with the real address", 6, own, kLocalAddress, 0, 6},
        {"module of an unknown computer is dropped", 5, 0, 0x01020304, 0, 0},
        {"synchronous request to an unknown computer is dropped", 5, own, 0x01020304, 1, 0},
        {"unknown process of the local computer is dropped", 5, own + 1, kLocalAddress, 0, 0},
        {"module type without container is dropped", 9, 0, 0, 0, 0},
        {"module of a peer process goes over its connection", 5, kPeerProcess, kPeerComputer, 0, 1},
        {"redirected file server goes to the peer", 1, 0, 0, 0, 1},
        {"web server without redirection stays local", 2, 0, 0, 0, 0},
        {"kernel of another process, computer 0 as it stands: dropped", 0, own + 1, 0, 0, 0},
    };
    int value = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++value;
        Push(kNote, c.type, c.process, c.computer, value, c.synchronous);
        // A note to each module behind it: each queue keeps its order, so when a module has its
        // note, it has the routed message too, if that was meant for it.
        for (WORD fenced : {5, 6}) {
            Push(kNote, fenced, 0, 0, -value);
            ASSERT_TRUE(Probes::Get(fenced)->Wait(
                [&](Probe& p) { return !p.received.empty() && p.received.back().value == -value; }));
        }
        auto reachedBeforeFence = [&](WORD type) {
            auto received = ReceivedBy(type);
            return received.size() >= 2 && received[received.size() - 2].value == value;
        };
        bool reached5 = reachedBeforeFence(5);
        bool reached6 = reachedBeforeFence(6);
        auto peer = PeerMessages();
        bool reachedPeer = peer.size() > peerBefore;
        EXPECT_EQ(reached5, c.expectedAt == 5);
        EXPECT_EQ(reached6, c.expectedAt == 6);
        EXPECT_EQ(reachedPeer, c.expectedAt == 1);
        if (reachedPeer) {
            // Redirected: the destination now names the peer.
            EXPECT_EQ(std::get<2>(peer.back()), kPeerProcess);
            EXPECT_EQ(std::get<3>(peer.back()), kPeerComputer);
        }
        peerBefore = peer.size();
    }
    Shutdown();
}

// A message for a module is routed on the pushing thread when the kernel has nothing queued or
// in hand, else queued: messages for a kernel, queued always, make the kernel busy between a
// sender's notes, so its notes take both roads, and must arrive in the order sent.
TEST_F(KernelThreadTest, EachSendersMessagesKeepTheirOrderOnBothRoads) {
    MakeKernelWithPeer(kProgramTypeServer);
    StartAll(2);
    constexpr int kSenders = 4;
    constexpr int kNotes = 3000;
    std::vector<std::thread> senders;
    for (int sender = 0; sender < kSenders; ++sender)
        senders.emplace_back([this, sender] {
            for (int i = 0; i < kNotes; ++i) {
                Push(kNote, 5, 0, 0, sender * 1000000 + i);
                if (i % 7 == 0)
                    Push(kNote, kKernelModuleType, kPeerProcess, kPeerComputer, i);
            }
        });
    for (std::thread& sender : senders)
        sender.join();
    ASSERT_TRUE(Probes::Get(5)->Wait([&](Probe& p) {
        return std::count_if(p.received.begin(), p.received.end(),
                             [](const Received& r) { return r.code == kNote; }) >= kSenders * kNotes;
    }));
    std::vector<int> next(kSenders, 0);
    for (const Received& received : ReceivedBy(5)) {
        if (received.code != kNote)
            continue;
        const int sender = received.value / 1000000;
        ASSERT_EQ(received.value % 1000000, next[sender]) << "sender " << sender;
        ++next[sender];
    }
    EXPECT_EQ(next, std::vector<int>(kSenders, kNotes));
    const size_t toPeer = static_cast<size_t>(kSenders * ((kNotes + 6) / 7));
    {
        std::unique_lock<std::mutex> lock(m_peer->mutex);
        EXPECT_TRUE(m_peer->changed.wait_for(lock, std::chrono::seconds(20), [&] {
            return static_cast<size_t>(std::count_if(m_peer->messages.begin(), m_peer->messages.end(),
                                                     [](const auto& m) { return m->GetCode() == kNote; })) >=
                   toPeer;
        }));
    }
    Shutdown();
}

TEST_F(KernelThreadTest, KernelOfProcessZeroIsTheOwnKernelWhateverTheComputer) {
    MakeKernel(kProgramTypeServer);
    auto message = std::make_unique<CMessage>(KernelMessage::SwitchSetup, 0, 0, 0x01020304);
    *message << static_cast<DWORD>(77);
    m_kernel->PushMessage(std::move(message));
    // A message of an id without kernel action, and one with a short body, change nothing.
    m_kernel->PushMessage(std::make_unique<CMessage>(7, 0, 0, 0));
    m_kernel->PushMessage(std::make_unique<CMessage>(KernelMessage::SwitchSetup, 0, 0, 0));
    auto fence = std::make_unique<CMessage>(KernelMessage::SwitchSetup, 0, OwnProcess(), 0);
    *fence << static_cast<DWORD>(78);
    m_kernel->PushMessage(std::move(fence));
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeSwitchSetup, 2));
    auto posts = m_callback.Posts();
    std::vector<DWORD> values;
    for (const auto& post : posts)
        if (post.code == CKernelCallback::kWindowCodeSwitchSetup)
            values.push_back(post.value);
    EXPECT_EQ(values, (std::vector<DWORD>{77, 78}));
    Shutdown();
}

TEST_F(KernelThreadTest, StartedModuleIsAnnouncedToEveryRunningModuleAndEveryPeer) {
    MakeKernelWithPeer(kProgramTypeServer);
    m_kernel->RegisterModule(ProbeInformation<7>());
    m_kernel->StartStopModule(5, 1);
    m_kernel->StartStopModule(6, 1);
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeModuleInitialized, 2));
    m_kernel->StartStopModule(7, 1);
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeModuleInitialized, 3));

    // Each running module gets its own copy of the change, module 7 included; module 7 learns
    // the others from the complete list.
    for (WORD type : {5, 6, 7}) {
        SCOPED_TRACE(type);
        auto probe = Probes::Get(type);
        EXPECT_TRUE(probe->Wait([](Probe& p) {
            for (const auto& event : p.modified)
                if (event.moduleType == 7 && event.running == 1)
                    return true;
            return false;
        }));
        std::lock_guard<std::mutex> lock(probe->mutex);
        for (const auto& event : probe->modified) {
            if (event.moduleType == 7) {
                EXPECT_EQ(event.processId, OwnProcess());
                EXPECT_EQ(event.computerAddress, kLocalAddress);
            }
        }
    }
    EXPECT_TRUE(Probes::Get(7)->Wait([](Probe& p) {
        for (const auto& event : p.modified)
            if (event.moduleType == 5 && event.running == 1)
                return true;
        return false;
    }));

    // The peer's kernel heard of all three: ModifyRemoteModule with the module record.
    ASSERT_TRUE(m_peer->WaitForCount(3));
    std::lock_guard<std::mutex> lock(m_peer->mutex);
    std::vector<WORD> announced;
    for (const auto& message : m_peer->messages) {
        EXPECT_EQ(message->GetCode(), KernelMessage::ModifyRemoteModule);
        EXPECT_EQ(message->GetDestinationType(), kKernelModuleType);
        EXPECT_EQ(message->GetDestinationProcess(), kPeerProcess);
        EXPECT_EQ(message->GetSourceProcess(), OwnProcess());
        message->Reset();
        DWORD computer = 0;
        DWORD process = 0;
        WORD type = 0;
        std::string name;
        *message >> computer >> process >> type >> name;
        EXPECT_EQ(computer, kLocalAddress);
        EXPECT_EQ(process, OwnProcess());
        EXPECT_EQ(name, "Probe " + std::to_string(type));
        announced.push_back(type);
    }
    // 5 and 6 start side by side on their own threads; 7 after both.
    ASSERT_EQ(announced.size(), 3u);
    std::sort(announced.begin(), announced.begin() + 2);
    EXPECT_EQ(announced, (std::vector<WORD>{5, 6, 7}));
}

TEST_F(KernelThreadTest, ConsoleForwardsSwitchConsoleLanguageAndPasswordToPeers) {
    MakeKernelWithPeer(kProgramTypeConsole);
    m_kernel->PushMessage(std::make_unique<CMessage>(KernelMessage::SwitchConsole, 0, 0, 0));
    m_kernel->ModifyLanguage(7);
    m_kernel->ModifyPassword("secret");
    ASSERT_TRUE(m_peer->WaitForCount(3));
    std::lock_guard<std::mutex> lock(m_peer->mutex);
    EXPECT_EQ(m_peer->messages[0]->GetCode(), KernelMessage::SwitchConsole);
    EXPECT_EQ(m_peer->messages[1]->GetCode(), KernelMessage::ModifyLanguage);
    EXPECT_EQ(m_peer->messages[2]->GetCode(), KernelMessage::ModifyPassword);
    DWORD language = 0;
    *m_peer->messages[1] >> language;
    EXPECT_EQ(language, 7u);
    // The console keeps nothing of the password and does not switch its own language.
    EXPECT_EQ(m_package.GetServerPassword(), "");
    EXPECT_EQ(m_package.GetCurrentLanguageId(), 9u);
}

TEST_F(KernelThreadTest, ShutdownStopsServicesThenModulesAndEndsWithCode7) {
    auto journal = std::make_shared<ServiceJournal>();
    MakeKernelWithPeer(kProgramTypeServer, FakeServices(journal));
    m_kernel->RegisterModule(ProbeInformation<7>());
    m_kernel->StartServices(0);
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeServicesStarted));
    EXPECT_EQ(m_callback.Posts().back().value, kLocalAddress);
    StartAll(3);

    m_kernel->RequestShutdown();
    m_kernel->RequestShutdown();  // a second request changes nothing
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeAllModulesStopped));
    // Code 7 came once the last of the three modules was gone.
    for (WORD type : {5, 6, 7}) {
        auto probe = Probes::Get(type);
        std::lock_guard<std::mutex> lock(probe->mutex);
        EXPECT_EQ(probe->destroyed, 1) << type;
    }
    EXPECT_EQ(journal->Entries(),
              (std::vector<std::string>{"timer start", "discovery start", "listener start", "time start",
                                        "listener stop", "time stop", "discovery stop", "timer stop"}));

    // Nothing is routed any more; every message reports code 7 again, the list being empty.
    Push(kNote, 5, 0, 0, 1);
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeAllModulesStopped, 2));
    EXPECT_TRUE(ReceivedBy(5).empty());
}

TEST_F(KernelThreadTest, ShutdownWithoutRunningModulesEndsAtOnce) {
    auto journal = std::make_shared<ServiceJournal>();
    MakeKernel(kProgramTypeConsole, 0, FakeServices(journal));
    m_kernel->RegisterModule(ProbeInformation<5>());  // registered, never started
    m_kernel->StartServices(2);
    Shutdown();
    EXPECT_EQ(m_callback.Count(CKernelCallback::kWindowCodeAllModulesStopped), 1u);
    // The console's interval request reached the timer through the kernel.
    auto entries = journal->Entries();
    EXPECT_EQ(entries[0], "timer start");
    EXPECT_EQ(entries[1], "discovery start");
    EXPECT_EQ(entries[2], "hooks start 2");
    EXPECT_EQ(entries[3], "discovery scan");
    EXPECT_NE(std::find(entries.begin(), entries.end(), "timer interval 60000"), entries.end());
    EXPECT_EQ(entries.back(), "timer stop");
}

TEST_F(KernelThreadTest, ServerSettingsAreReadAndWritten) {
    std::filesystem::create_directories(m_folder.Path() / "Config");
    {
        CIniFile ini((m_folder.Path() / "Config" / "Server.ini").string());
        ini.Write("System", "Flags", static_cast<DWORD>(5));
        ini.Write("System", "Remote", std::string("letmein"));
    }
    MakeKernel(kProgramTypeServer);
    EXPECT_EQ(m_kernel->GetFlags(), 5u);
    EXPECT_TRUE(m_package.CheckServerPassword("letmein"));
    // The clear text is replaced in the file at once, not only when the kernel ends.
    {
        CIniFile ini((m_folder.Path() / "Config" / "Server.ini").string());
        ini.Load();
        std::string remote;
        ini.Read("System", "Remote", remote, "");
        EXPECT_TRUE(CPackage::IsProtectedPassword(remote));
    }
    m_kernel.reset();
    CIniFile ini((m_folder.Path() / "Config" / "Server.ini").string());
    ini.Load();
    DWORD language = 0;
    ini.Read("System", "Language", language, 0);
    EXPECT_EQ(language, m_package.GetCurrentLanguageId());

    // A console's kernel uses no key: Flags stays 3 and the file gets none.
    MakeKernel(kProgramTypeConsole);
    EXPECT_EQ(m_kernel->GetFlags(), 3u);
    m_kernel.reset();
    CIniFile console((m_folder.Path() / "Config" / "Console.ini").string());
    console.Load();
    EXPECT_EQ(console.FindItem("System", "Language"), nullptr);
}

TEST_F(KernelThreadTest, TextServices) {
    MakeKernel(kProgramTypeServer);
    EXPECT_EQ(m_kernel->FormatMessage("Hello", 1),
              "   Hello\r\n   Kernel@" + m_package.GetHostName() + ":> ");
    EXPECT_EQ(m_kernel->FormatMessage("", 1), "\r\n   Kernel@" + m_package.GetHostName() + ":> ");
    EXPECT_EQ(m_kernel->FormatMessage("Hi", 0), "Hi\r\nKernel@" + m_package.GetHostName() + ":> ");

    auto file = m_folder.Path() / "present.txt";
    std::ofstream(file) << "x";
    EXPECT_TRUE(m_kernel->FileExists(file.string()));
    EXPECT_FALSE(m_kernel->FileExists((m_folder.Path() / "absent.txt").string()));
    EXPECT_FALSE(m_kernel->FileExists(m_folder.Path().string()));

    std::string info = m_kernel->GetHostInformation(1);
    EXPECT_EQ(info.rfind(std::string(71, '-') + "\r\nSystem Information: 'Tarvex 3.1 ", 0), 0u);
    EXPECT_NE(info.find("IP-address       : 127.0.0.1\r\n"), std::string::npos);
    EXPECT_NE(info.find("TCP/IP port      : 51604\r\n"), std::string::npos);
    EXPECT_NE(info.find("Connected        : No\r\n"), std::string::npos);
    EXPECT_EQ(m_kernel->GetHostInformation(0).find("Connected"), std::string::npos);
}

}  // namespace kernel_thread_test
