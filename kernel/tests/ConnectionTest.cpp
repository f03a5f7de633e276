// Connections between programs, seen from a raw peer that writes and reads the bytes itself.
#include <gtest/gtest.h>

#include "kernel/tests/ConnectionTestSupport.h"

namespace connection_test {

using namespace connectiontest;

class ConnectionTest : public ConnectionEnvironment {};

Bytes Int(int value) {
    Bytes out;
    PutDword(out, static_cast<DWORD>(value));
    return out;
}

TEST_F(ConnectionTest, HandshakeExchangesProcessIdsThenTheServerDescribesItself) {
    MakeServer();
    std::optional<Frame> configuration;
    auto first = ConnectPeer(kPeerA, kLoopback, &configuration);
    ASSERT_TRUE(configuration);
    // A program on this computer is filed under the local address and counted as local.
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionOpened));
    EXPECT_EQ(m_callback.Posts().back().value, Local());
    EXPECT_EQ(m_kernel->GetLocalConnectionCount(), 1);
    EXPECT_EQ(configuration->DestinationType(), 0);
    EXPECT_EQ(configuration->DestinationProcess(), kPeerA);
    EXPECT_EQ(configuration->DestinationComputer(), Local());
    EXPECT_EQ(configuration->SourceType(), 0);
    EXPECT_EQ(configuration->SourceProcess(), OwnProcess());
    EXPECT_EQ(configuration->SourceComputer(), Local());
    auto body = configuration->Message();
    DWORD address = 0, processes = 0, process = 0, modules = 0;
    *body >> address >> processes >> process >> modules;
    EXPECT_EQ(address, Local());
    EXPECT_EQ(processes, 1u);
    EXPECT_EQ(process, OwnProcess());
    ASSERT_EQ(modules, 1u);
    WORD type = 0;
    std::string name;
    DWORD kernelVersion = 0, moduleVersion = 0, programType = 0;
    int userInterface = -1, running = -1, serverFlag = -1;
    *body >> type >> name >> kernelVersion >> moduleVersion >> programType >> userInterface >> running >>
        serverFlag;
    EXPECT_EQ(type, 5);
    EXPECT_EQ(name, "Probe 5");
    EXPECT_EQ(programType, kProgramTypeServer);
    EXPECT_EQ(running, 1);
    EXPECT_EQ(serverFlag, 1);
    m_package.ReadLanguage(*body);  // the language block is whole
    std::string password = "x";
    *body >> password;
    EXPECT_EQ(password, "");  // no password set
    EXPECT_EQ(body->GetBytesLeft(), 0u);

    // Refused right after the ids are exchanged: a process id known here already, this program's
    // own, and the ids that addresses reserve.
    struct Case {
        const char* name;
        DWORD processId;
    };
    const Case refused[] = {
        {"known process id", kPeerA},
        {"the server's own process id", OwnProcess()},
        {"process id 0", 0},
        {"process id 0xFFFFFFFF", 0xFFFFFFFF},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        RawPeer peer;
        ASSERT_TRUE(peer.Connect(m_port));
        EXPECT_EQ(peer.Handshake(c.processId), std::optional<DWORD>(OwnProcess()));
        EXPECT_TRUE(peer.WaitForEnd());
    }
    EXPECT_EQ(m_callback.Count(CKernelCallback::kWindowCodeConnectionOpened), 1u);
    EXPECT_EQ(m_kernel->GetLocalConnectionCount(), 1);
}

TEST_F(ConnectionTest, FramesCrossByteForByteInBothDirections) {
    MakeServer();
    auto peer = ConnectPeer(kPeerA);
    const DWORD own = OwnProcess();
    const DWORD local = Local();

    // A synchronous request whose frame names a foreign source computer: the reply goes to the
    // connection's peer computer.
    ASSERT_TRUE(
        peer->Send(OutFrame(kRequest).To(5).From(0x33, kPeerA, 0x04030201).Synchronous().Body(Int(41))));
    std::optional<Frame> reply = peer->ReadFrame(kRequest);
    ASSERT_TRUE(reply);
    Bytes expected = {0x00, 0x02, 0x33, 0x00, 0x01, 0x00, 0x00, 0x10, 0x7F, 0x00, 0x00, 0x01, 0x05, 0x00};
    PutDword(expected, own);
    Bytes tail = {0x7F, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x08, 0x00, 0x00,
                  0x00, 0x2A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(reply->raw, expected);

    // Code 0x1234 for module type 5 with a body of 3 bytes: 32 bytes on the wire.
    PushFromModule(0x1234, 7, 5, kPeerA, local, {0x01, 0x02, 0x03});
    std::optional<Frame> frame = peer->ReadFrame(0x1234);
    ASSERT_TRUE(frame);
    expected = {0x34, 0x12, 0x05, 0x00, 0x01, 0x00, 0x00, 0x10, 0x7F, 0x00, 0x00, 0x01, 0x07, 0x00};
    PutDword(expected, own);
    tail = {0x7F, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(frame->raw, expected);

    // An empty body: exactly 29 bytes, the last four 0.
    PushFromModule(0x1235, 7, 5, kPeerA, local, {});
    frame = peer->ReadFrame(0x1235);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->raw.size(), 29u);
    EXPECT_EQ(Bytes(frame->raw.end() - 4, frame->raw.end()), Bytes(4, 0));

    // A keep-alive of the peer's kernel goes nowhere; code 4096 from a module is a message.
    ASSERT_TRUE(peer->Send(OutFrame(KernelMessage::KeepAlive).To(5).From(0, kPeerA).Body(Int(77))));
    ASSERT_TRUE(peer->Send(OutFrame(KernelMessage::KeepAlive).To(5).From(0x33, kPeerA).Body(Int(78))));
    EXPECT_TRUE(ProbeGot(5, 78));
    EXPECT_FALSE(ProbeGotBeforeFence(5, 77, -1));

    // A peer that reached this computer at another of its addresses, or at one of another
    // network, names it by that address: its frames are for this computer all the same.
    for (const DWORD named : {platform::MakeIpv4(127, 0, 0, 3), platform::MakeIpv4(192, 0, 2, 2)}) {
        const int value = 80 + static_cast<int>(named & 0xFF);
        ASSERT_TRUE(peer->Send(OutFrame(kNote).To(5, own, named).From(kPeerModule, kPeerA).Body(Int(value))));
        EXPECT_TRUE(ProbeGot(5, value)) << platform::FormatIpv4(named);
    }

    // A body larger than the receive buffer, sent to the peer itself: the server reads it in
    // growing pieces and relays it back unchanged.
    Bytes large(300000);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<BYTE>(i * 7 + i / 251);
    ASSERT_TRUE(peer->Send(OutFrame(0x4321).To(0x33, kPeerA, local).From(0x33, kPeerA).Body(large)));
    frame = peer->ReadFrame(0x4321);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Body() == large, true);
}

TEST_F(ConnectionTest, PeersCannotSendTheMessagesAProgramMakesForItself) {
    MakeServer();
    auto peer = ConnectPeer(kPeerA);
    auto other = ConnectPeer(kPeerB);
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionOpened, 2));
    // A socket number, the end of another connection, closing everything, shutting down: none of
    // it is taken from a peer.
    Bytes accept;
    PutDword(accept, kLoopback);
    PutDword(accept, static_cast<DWORD>(other->GetFd()));
    Bytes close;
    PutDword(close, Local());
    PutDword(close, kPeerB);
    const OutFrame forbidden[] = {
        OutFrame(KernelMessage::ConnectionAccept).From(0, kPeerA).Body(accept),
        OutFrame(KernelMessage::ConnectionClose).From(0, kPeerA).Body(close),
        OutFrame(KernelMessage::ConnectionCloseAll).From(0, kPeerA),
        OutFrame(KernelMessage::RequestShutdown).From(0, kPeerA),
    };
    for (const OutFrame& frame : forbidden)
        ASSERT_TRUE(peer->Send(frame));
    ASSERT_TRUE(peer->Send(OutFrame(kRequest).To(5).From(kPeerModule, kPeerA).Synchronous().Body(Int(1))));
    ASSERT_TRUE(peer->ReadFrame(kRequest));
    ASSERT_TRUE(other->Send(OutFrame(kRequest).To(5).From(kPeerModule, kPeerB).Synchronous().Body(Int(2))));
    ASSERT_TRUE(other->ReadFrame(kRequest));
    EXPECT_EQ(m_callback.Count(CKernelCallback::kWindowCodeConnectionClosed), 0u);
    EXPECT_EQ(m_callback.Count(CKernelCallback::kWindowCodeAllModulesStopped), 0u);
    EXPECT_EQ(m_kernel->GetLocalConnectionCount(), 2);
}

TEST_F(ConnectionTest, APeerSpeaksOnlyAsItselfAndNeverAsAKernelToAModule) {
    MakeServer({5, 6});
    auto peer = ConnectPeer(kPeerA);
    auto other = ConnectPeer(kPeerB);
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionOpened, 2));
    // A module change that would tell module 5 that a module 0x77 runs, and one that would tell
    // it that the other peer's module stopped.
    auto modify = [&](WORD type, DWORD process, int running) {
        auto record = std::make_unique<CMessage>(0, 0, 0, 0);
        *record << Local() << process << type << std::string("Forged") << kKernelVersion << kKernelVersion
                << kProgramTypeConsole << 0 << running;
        return Bytes(record->GetData(), record->GetData() + record->GetDataLength());
    };
    struct Case {
        const char* name;
        OutFrame frame;
    };
    const Case forged[] = {
        {"initialise again, 88 zero bytes",
         OutFrame(KernelMessage::ModuleRecord).To(5).From(0, kPeerA).Body(Bytes(88))},
        {"stop", OutFrame(KernelMessage::StopModule).To(5).From(0, kPeerA)},
        {"stop in the server's own name", OutFrame(KernelMessage::StopModule).To(6).From(0, OwnProcess())},
        {"stop in the name of process 0", OutFrame(KernelMessage::StopModule).To(6).From(0, 0)},
        {"a module that runs",
         OutFrame(KernelMessage::ModifyModule).To(5).From(0, kPeerA).Body(modify(0x77, kPeerA, 1))},
        {"another peer's module stopped",
         OutFrame(KernelMessage::ModifyModule).To(5).From(0, kPeerA).Body(modify(kPeerModule, kPeerB, 0))},
        {"module list", OutFrame(KernelMessage::AllModules).To(6).From(0, kPeerA).Body(Int(1))},
        {"a module message in the server's own name",
         OutFrame(kNote).To(5).From(kPeerModule, OwnProcess()).Body(Int(51))},
        {"a module message in another peer's name",
         OutFrame(kNote).To(5).From(kPeerModule, kPeerB).Body(Int(52))},
        {"a module message of process 0", OutFrame(kNote).To(6).From(kPeerModule, 0).Body(Int(53))},
    };
    testing::internal::CaptureStderr();
    for (int round = 0; round < 50; ++round)
        for (const Case& c : forged)
            ASSERT_TRUE(peer->Send(c.frame)) << c.name;
    // Everything sent before the fence has been handled when the fence arrives.
    ASSERT_TRUE(peer->Send(OutFrame(kNote).To(5).From(kPeerModule, kPeerA).Body(Int(54))));
    ASSERT_TRUE(peer->Send(OutFrame(kNote).To(6).From(kPeerModule, kPeerA).Body(Int(55))));
    EXPECT_TRUE(ProbeGot(5, 54));
    EXPECT_TRUE(ProbeGot(6, 55));
    for (int value : {51, 52})
        EXPECT_FALSE(ProbeGotBeforeFence(5, value, -value)) << value;
    EXPECT_FALSE(ProbeGotBeforeFence(6, 53, -53));
    std::string errors = testing::internal::GetCapturedStderr();

    for (WORD type : {5, 6}) {
        SCOPED_TRACE(type);
        auto probe = Probes::Get(type);
        std::lock_guard<std::mutex> lock(probe->mutex);
        EXPECT_EQ(probe->created, 1);
        EXPECT_EQ(probe->destroyed, 0);
        EXPECT_EQ(probe->initialized, 1);
        for (const ModifyEvent& event : probe->modified) {
            EXPECT_NE(event.moduleType, 0x77);
            EXPECT_FALSE(event.processId == kPeerB && event.running == 0);
        }
    }
    // Both peers are still served; 500 refusals made a handful of log lines, not 500.
    ASSERT_TRUE(other->Send(OutFrame(kRequest).To(6).From(kPeerModule, kPeerB).Synchronous().Body(Int(7))));
    EXPECT_TRUE(other->ReadFrame(kRequest));
    EXPECT_EQ(m_callback.Count(CKernelCallback::kWindowCodeConnectionClosed), 0u);
    size_t lines = 0;
    for (size_t at = errors.find("dropped: "); at != std::string::npos; at = errors.find("dropped: ", at + 1))
        ++lines;
    EXPECT_GE(lines, 1u) << errors;
    EXPECT_LE(lines, 4u) << errors;

    // The answers of a server's password check are the one thing a kernel sends a module of
    // another program; they pass the connection and reach a module only as an awaited reply.
    // The fences go through the sender's own connection: a fence of this kernel's could overtake
    // an answer still on its way, which would then arrive once the module awaits one.
    ASSERT_TRUE(peer->Send(OutFrame(KernelMessage::PasswordResult).To(5).From(0, kPeerA).Body(Int(56))));
    ASSERT_TRUE(peer->Send(OutFrame(kNote).To(5).From(kPeerModule, kPeerA).Body(Int(60))));
    EXPECT_TRUE(ProbeGot(5, 60));
    EXPECT_FALSE(ProbeGotBeforeFence(5, 56, -56));

    // Once the module has asked that kernel for a check, its one answer reaches the module; a
    // second, or one from another program, does not.
    Bytes send;
    PutWord(send, KernelMessage::PasswordChallenge);
    PutWord(send, 0);
    PutDword(send, kPeerA);
    PutDword(send, Local());
    PushFromModule(kSend, 0x7F, 5, 0, 0, send);
    ASSERT_TRUE(peer->ReadFrame(KernelMessage::PasswordChallenge).has_value());
    ASSERT_TRUE(other->Send(OutFrame(KernelMessage::PasswordResult).To(5).From(0, kPeerB).Body(Int(57))));
    ASSERT_TRUE(other->Send(OutFrame(kNote).To(5).From(kPeerModule, kPeerB).Body(Int(61))));
    EXPECT_TRUE(ProbeGot(5, 61));
    EXPECT_FALSE(ProbeGotBeforeFence(5, 57, -57));
    ASSERT_TRUE(peer->Send(OutFrame(KernelMessage::PasswordResult).To(5).From(0, kPeerA).Body(Int(58))));
    EXPECT_TRUE(ProbeGot(5, 58));
    ASSERT_TRUE(peer->Send(OutFrame(KernelMessage::PasswordResult).To(5).From(0, kPeerA).Body(Int(59))));
    ASSERT_TRUE(peer->Send(OutFrame(kNote).To(5).From(kPeerModule, kPeerA).Body(Int(62))));
    EXPECT_TRUE(ProbeGot(5, 62));
    EXPECT_FALSE(ProbeGotBeforeFence(5, 59, -59));
}

TEST_F(ConnectionTest, ConnectionsAreCappedPerComputerAndInAll) {
    Configure([](CConnectionSettings& s) {
        s.maxConnectionsPerComputer = 2;
        s.maxConnections = 3;
    });
    MakeServer();
    // Refused: closed before the process ids are exchanged.
    auto refused = [this](DWORD source) {
        RawPeer peer;
        if (!peer.Connect(m_port, source))
            return false;
        peer.SendProcessId(kPeerServer);
        return !peer.ReadProcessId().has_value() && peer.WaitForEnd();
    };
    auto a = ConnectPeer(kPeerA);
    auto b = ConnectPeer(kPeerB);
    EXPECT_TRUE(refused(kLoopback));
    auto c = ConnectPeer(kPeerA, kOtherComputer);
    EXPECT_TRUE(refused(kOtherComputer));  // the computer has one, but all have three
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionOpened, 3));
    EXPECT_EQ(m_kernel->GetLocalConnectionCount(), 2);
    EXPECT_EQ(m_kernel->GetRemoteConnectionCount(), 1);

    // A connection that ends makes room.
    a.reset();
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionClosed));
    auto d = ConnectPeer(kPeerB, kOtherComputer);
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionOpened, 4));
    ASSERT_TRUE(d->Send(OutFrame(kRequest).To(5).From(kPeerModule, kPeerB).Synchronous().Body(Int(3))));
    EXPECT_TRUE(d->ReadFrame(kRequest));
}

TEST_F(ConnectionTest, KeepAliveEveryFiveIdleSlicesAndLossAfterFifteen) {
    constexpr auto kSlice = std::chrono::milliseconds(100);
    // Waits are timed in whole milliseconds, so a slice may end a fraction of one early.
    constexpr auto kTolerance = std::chrono::milliseconds(20);
    Configure([&](CConnectionSettings& s) { s.idleSlice = kSlice; });
    MakeServer();
    auto peer = ConnectPeer(kPeerA);

    // While the peer answers each keep-alive with its own, the connection lives on, well past
    // 15 slices.
    Clock::time_point last = peer->LastSent();
    for (int i = 0; i < 4; ++i) {
        std::optional<Frame> keepAlive = peer->ReadFrame(KernelMessage::KeepAlive);
        ASSERT_TRUE(keepAlive);
        EXPECT_TRUE(keepAlive->IsKeepAlive());
        EXPECT_EQ(keepAlive->raw.size(), 29u);
        EXPECT_EQ(keepAlive->DestinationProcess(), kPeerA);
        EXPECT_GE(keepAlive->arrived - last, kSlice * CSocketPair::kKeepAliveSlices - kTolerance);
        ASSERT_TRUE(peer->Send(OutFrame(KernelMessage::KeepAlive).From(0, kPeerA)));
        last = peer->LastSent();
    }
    EXPECT_EQ(m_callback.Count(CKernelCallback::kWindowCodeConnectionClosed), 0u);

    // A silent peer gets two more and is lost after 15 slices, reported as a closed connection.
    ASSERT_TRUE(peer->ReadFrame(KernelMessage::KeepAlive));
    ASSERT_TRUE(peer->ReadFrame(KernelMessage::KeepAlive));
    ASSERT_TRUE(peer->WaitForEnd());
    EXPECT_GE(Clock::now() - last, kSlice * CSocketPair::kLostSlices - kTolerance);
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionClosed));
    EXPECT_EQ(m_kernel->GetLocalConnectionCount(), 0);
    EXPECT_EQ(m_kernel->IsConnected(), 0);
    EXPECT_TRUE(WaitForOpenCount(m_openBefore));
}

TEST_F(ConnectionTest, APeerThatSendsKeepAlivesOfItsOwnStillHearsOurs) {
    // A second kernel sends its own keep-alives too. Were ours put off by each of its, it would
    // hear nothing from us and count us lost after 15 slices.
    constexpr auto kSlice = std::chrono::milliseconds(100);
    Configure([&](CConnectionSettings& s) { s.idleSlice = kSlice; });
    MakeServer();
    auto peer = ConnectPeer(kPeerA);
    Clock::time_point last = Clock::now();
    int heard = 0;
    const Clock::time_point end = last + kSlice * 2 * CSocketPair::kLostSlices;
    while (Clock::now() < end) {
        ASSERT_TRUE(peer->Send(OutFrame(KernelMessage::KeepAlive).From(0, kPeerA)));
        if (std::optional<Frame> keepAlive = peer->ReadFrame(KernelMessage::KeepAlive, 2 * kSlice)) {
            EXPECT_LT(keepAlive->arrived - last, kSlice * CSocketPair::kLostSlices);
            last = keepAlive->arrived;
            ++heard;
        }
    }
    EXPECT_GE(heard, 3);
    EXPECT_LT(Clock::now() - last, kSlice * CSocketPair::kLostSlices);
    EXPECT_EQ(m_callback.Count(CKernelCallback::kWindowCodeConnectionClosed), 0u);
}

TEST_F(ConnectionTest, ImpossibleFramesEndTheConnection) {
    Configure([](CConnectionSettings& s) { s.maxBodyLength = 1 << 20; });
    MakeServer();
    struct Case {
        const char* name;
        DWORD length;
    };
    const Case cases[] = {
        {"negative length", 0xFFFFFFFF},
        {"most negative length", 0x80000000},
        {"one byte above the cap", (1u << 20) + 1},
        {"largest positive length", 0x7FFFFFFF},
    };
    DWORD processId = kPeerA + 100;
    size_t closed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto peer = ConnectPeer(++processId);
        ASSERT_TRUE(
            peer->Send(OutFrame(kNote).To(5).From(kPeerModule, processId).Body(Int(1)).Length(c.length)));
        EXPECT_TRUE(peer->WaitForEnd());
        EXPECT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionClosed, ++closed));
    }
    // At the cap the frame is fine.
    auto peer = ConnectPeer(++processId);
    Bytes body(1 << 20, 0xAB);
    body[0] = 9;
    body[1] = body[2] = body[3] = 0;
    ASSERT_TRUE(peer->Send(OutFrame(kNote).To(5).From(kPeerModule, processId).Body(body)));
    EXPECT_TRUE(ProbeGot(5, 9));
}

TEST_F(ConnectionTest, SilentHandshakesTimeOutOffTheKernelThread) {
    Configure([](CConnectionSettings& s) { s.handshakeTimeout = std::chrono::milliseconds(300); });
    MakeServer();
    // Accepting side: a peer that connects and says nothing.
    RawPeer silent;
    ASSERT_TRUE(silent.Connect(m_port));
    // Meanwhile the kernel routes as ever.
    PushFromModule(kNote, 0x7F, 5, 0, 0, Int(31));
    EXPECT_TRUE(ProbeGot(5, 31));
    EXPECT_TRUE(silent.WaitForEnd());
    // One that gives half a process id fares no better.
    RawPeer half;
    ASSERT_TRUE(half.Connect(m_port));
    ASSERT_TRUE(half.Send(Bytes{1, 2}));
    EXPECT_TRUE(half.WaitForEnd());
    EXPECT_TRUE(WaitForOpenCount(m_openBefore));
    EXPECT_EQ(m_callback.Count(CKernelCallback::kWindowCodeConnectionOpened), 0u);
    EXPECT_EQ(m_callback.Count(CKernelCallback::kWindowCodeConnectionClosed), 0u);
}

TEST_F(ConnectionTest, ConsoleOpensTheServerOfItsOwnComputerAtLoopback) {
    // This computer's address is 127.0.0.3 here; a server listening on 127.0.0.1 only is still
    // found, because a server of this computer is reached at 127.0.0.1.
    const DWORD address = platform::MakeIpv4(127, 0, 0, 3);
    m_package.SetLocalAddress(address);
    platform::TcpListener server;
    ASSERT_FALSE(server.Open(kLoopback, 0));
    m_package.SetPort(server.GetLocalPort());
    MakeConsole();

    m_kernel->OpenConnection(address);
    platform::TcpConnection accepted;
    ASSERT_FALSE(server.Accept(accepted, 20000));
    RawPeer peer;
    peer.Adopt(accepted.Release().Release());
    EXPECT_EQ(peer.ReadProcessId(), std::optional<DWORD>(OwnProcess()));
    ASSERT_TRUE(peer.SendProcessId(kPeerServer));
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionOpened));
    EXPECT_EQ(m_callback.Posts().back().value, address);

    // The console's configuration: its own process and modules, server flag 0.
    std::optional<Frame> configuration = peer.ReadFrame(KernelMessage::ModuleConfiguration);
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->DestinationProcess(), kPeerServer);
    EXPECT_EQ(configuration->DestinationComputer(), address);
    EXPECT_EQ(configuration->SourceProcess(), OwnProcess());
    EXPECT_EQ(configuration->SourceComputer(), address);
    auto body = configuration->Message();
    DWORD written = 0, processes = 0, process = 0, modules = 0;
    *body >> written >> processes >> process >> modules;
    EXPECT_EQ(written, address);
    EXPECT_EQ(processes, 1u);
    EXPECT_EQ(process, OwnProcess());
    EXPECT_EQ(modules, 1u);

    // The server's configuration: a running file server, its language block and a password.
    auto reply = std::make_unique<CMessage>(KernelMessage::ModuleConfiguration, 0, 0, 0);
    *reply << address << static_cast<DWORD>(1) << kPeerServer << static_cast<DWORD>(1)
           << kFileServerModuleType << std::string("Files") << kKernelVersion
           << static_cast<DWORD>(0x03000233) << kProgramTypeServer << 0 << 1 << 1;
    m_package.WriteLanguage(*reply);
    *reply << std::string("password set");
    Bytes replyBody(reply->GetData(), reply->GetData() + reply->GetDataLength());
    ASSERT_TRUE(peer.Send(OutFrame(KernelMessage::ModuleConfiguration)
                              .To(0, OwnProcess())
                              .From(0, kPeerServer)
                              .Body(replyBody)));
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeServerConfiguration));
    EXPECT_EQ(m_callback.Posts().back().value, address);
    EXPECT_EQ(m_kernel->IsServerPasswordSet(), 1);

    // The file server is now the server's.
    PushFromModule(kNote, 5, kFileServerModuleType, 0, 0, Int(5));
    std::optional<Frame> redirected = peer.ReadFrame(kNote);
    ASSERT_TRUE(redirected);
    EXPECT_EQ(redirected->DestinationType(), kFileServerModuleType);
    EXPECT_EQ(redirected->DestinationProcess(), kPeerServer);
    EXPECT_EQ(redirected->DestinationComputer(), address);

    // Closing every connection ends this one and says so.
    m_kernel->CloseAllConnections();
    EXPECT_TRUE(peer.WaitForEnd());
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionClosed));
    EXPECT_EQ(m_kernel->IsConnected(), 0);
}

TEST_F(ConnectionTest, ConsoleGivesUpASilentServer) {
    Configure([](CConnectionSettings& s) { s.handshakeTimeout = std::chrono::milliseconds(300); });
    platform::TcpListener server;
    ASSERT_FALSE(server.Open(kLoopback, 0));
    m_package.SetPort(server.GetLocalPort());
    MakeConsole();
    m_kernel->OpenConnection(kLoopback);
    platform::TcpConnection accepted;
    ASSERT_FALSE(server.Accept(accepted, 20000));
    RawPeer peer;
    peer.Adopt(accepted.Release().Release());
    EXPECT_EQ(peer.ReadProcessId(), std::optional<DWORD>(OwnProcess()));
    EXPECT_TRUE(peer.WaitForEnd());  // the console closed it
    EXPECT_TRUE(WaitForOpenCount(m_openBefore));
    EXPECT_EQ(m_callback.Count(CKernelCallback::kWindowCodeConnectionOpened), 0u);
    EXPECT_EQ(m_kernel->IsConnected(), 0);
}

TEST_F(ConnectionTest, ClosingByRequestFirstSendsWhatWasQueued) {
    MakeServer();
    auto peer = ConnectPeer(kPeerA);
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionOpened));
    constexpr int kCount = 300;
    Bytes body(4096, 0x5A);
    for (int i = 0; i < kCount; ++i) {
        body[0] = static_cast<BYTE>(i);
        body[1] = static_cast<BYTE>(i >> 8);
        PushFromModule(kNote, 5, 0x33, kPeerA, Local(), body);
    }
    m_kernel->CloseAllConnections();
    int received = 0;
    while (std::optional<Frame> frame = peer->ReadFrame(kNote)) {
        Bytes got = frame->Body();
        ASSERT_EQ(got.size(), body.size());
        EXPECT_EQ(got[0] | got[1] << 8, received);
        ++received;
    }
    EXPECT_EQ(received, kCount);
    EXPECT_TRUE(peer->WaitForEnd());
    EXPECT_TRUE(WaitForOpenCount(m_openBefore));
    EXPECT_TRUE(WaitForNoConnection());
}

TEST_F(ConnectionTest, AFullSendQueueEndsTheConnection) {
    Configure([](CConnectionSettings& s) { s.maxQueuedMessages = 200; });
    MakeServer();
    auto peer = ConnectPeer(kPeerA);  // reads nothing from now on
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionOpened));
    Bytes body(4096, 0x11);
    for (int i = 0; i < 5000; ++i)
        PushFromModule(kNote, 5, 0x33, kPeerA, Local(), body);
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionClosed));
    EXPECT_TRUE(peer->WaitForEnd());
    EXPECT_TRUE(WaitForOpenCount(m_openBefore));
}

TEST_F(ConnectionTest, QueuedBytesAreCappedButOneLargeMessageAlwaysGoes) {
    Configure([](CConnectionSettings& s) { s.maxQueuedBytes = 256 * 1024; });
    MakeServer();
    // Alone in the queue, a message larger than the cap is sent.
    auto reader = ConnectPeer(kPeerB);
    Bytes large(1 << 20, 0x22);
    large[0] = 7;
    PushFromModule(kNote, 5, 0x33, kPeerB, Local(), large);
    std::optional<Frame> frame = reader->ReadFrame(kNote);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Body(), large);

    // A peer that reads nothing while answers pile up is cut off at the cap, long before the
    // 40 MB it asked for are queued.
    auto silent = ConnectPeer(kPeerA);
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionOpened, 2));
    Bytes answer(1 << 20, 0x11);
    for (int i = 0; i < 40; ++i)
        PushFromModule(kNote, 5, 0x33, kPeerA, Local(), answer);
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionClosed));
    EXPECT_TRUE(silent->WaitForEnd());
    EXPECT_EQ(m_kernel->GetLocalConnectionCount(), 1);
}

TEST_F(ConnectionTest, SwitchConsolePassesTheActiveConsoleOnSkippingTheServer) {
    MakeServer();
    auto a = ConnectPeer(kPeerA);
    auto b = ConnectPeer(kPeerB);
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionOpened, 2));
    struct Case {
        const char* name;
        RawPeer* from;
        DWORD fromId;
        RawPeer* to;
        DWORD toId;
    };
    const Case cases[] = {{"from A the next is B", a.get(), kPeerA, b.get(), kPeerB},
                          {"from B the walk wraps to A", b.get(), kPeerB, a.get(), kPeerA}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(
            c.from->Send(OutFrame(KernelMessage::SwitchConsole).To(0, OwnProcess()).From(0, c.fromId)));
        std::optional<Frame> activate = c.to->ReadFrame(KernelMessage::ActivateConsole);
        ASSERT_TRUE(activate);
        EXPECT_EQ(activate->DestinationType(), 0);
        EXPECT_EQ(activate->DestinationProcess(), c.toId);
        EXPECT_EQ(activate->DestinationComputer(), Local());
    }
}

}  // namespace connection_test
