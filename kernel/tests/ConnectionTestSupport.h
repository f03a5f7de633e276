// Shared pieces of the connection tests: a package whose port and address a test sets, a kernel
// fixture with the real listener, a raw peer that speaks the wire format byte by byte (written
// here from the frame table, independent of CSocketPair), and frame builders.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kernel/SocketListener.h"
#include "kernel/SocketPair.h"
#include "kernel/tests/KernelTestSupport.h"

namespace connectiontest {

using namespace kerneltest;
using Bytes = std::vector<BYTE>;
using Clock = std::chrono::steady_clock;

inline constexpr DWORD kLoopback = 0x0100007F;       // 127.0.0.1
inline constexpr DWORD kOtherComputer = 0x0200007F;  // 127.0.0.2: reaches us, but is not our address
inline constexpr WORD kPeerModule = 0x38;
// Process ids of raw peers: far above any process id Linux gives, so never this program's own.
inline constexpr DWORD kPeerA = 0x10000001;
inline constexpr DWORD kPeerB = 0x10000002;
inline constexpr DWORD kPeerServer = 0x10000042;

class ConnectionPackage : public TestPackage {
public:
    void SetPort(DWORD port) { m_port = port; }
    void SetLocalAddress(DWORD address) { m_localAddress = address; }
};

inline void PutWord(Bytes& out, WORD value) {
    out.push_back(static_cast<BYTE>(value));
    out.push_back(static_cast<BYTE>(value >> 8));
}
inline void PutDword(Bytes& out, DWORD value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
}
inline WORD GetWord(const BYTE* in) {
    return static_cast<WORD>(in[0] | in[1] << 8);
}
inline DWORD GetDword(const BYTE* in) {
    return DWORD(in[0]) | DWORD(in[1]) << 8 | DWORD(in[2]) << 16 | DWORD(in[3]) << 24;
}

// A frame to send, built as OutFrame(code).To(...).From(...).Body(...).
struct OutFrame {
    explicit OutFrame(WORD frameCode) : code(frameCode) {}
    OutFrame& To(WORD type, DWORD process = 0, DWORD computer = 0) {
        destinationType = type;
        destinationProcess = process;
        destinationComputer = computer;
        return *this;
    }
    OutFrame& From(WORD type, DWORD process, DWORD computer = 0) {
        sourceType = type;
        sourceProcess = process;
        sourceComputer = computer;
        return *this;
    }
    OutFrame& Synchronous() {
        synchronous = 1;
        return *this;
    }
    OutFrame& Body(Bytes bytes) {
        body = std::move(bytes);
        return *this;
    }
    // A length field that lies about the body.
    OutFrame& Length(DWORD value) {
        length = value;
        return *this;
    }

    WORD code;
    WORD destinationType = 0;
    DWORD destinationProcess = 0;
    DWORD destinationComputer = 0;
    WORD sourceType = kPeerModule;
    DWORD sourceProcess = 0;
    DWORD sourceComputer = 0;
    BYTE synchronous = 0;
    BYTE emptyReply = 0;
    BYTE reserved = 0;
    Bytes body;
    std::optional<DWORD> length;
};

// The frame's bytes as the frame table gives them.
inline Bytes MakeFrame(const OutFrame& frame) {
    Bytes out;
    PutWord(out, frame.code);
    PutWord(out, frame.destinationType);
    PutDword(out, frame.destinationProcess);
    PutDword(out, frame.destinationComputer);
    PutWord(out, frame.sourceType);
    PutDword(out, frame.sourceProcess);
    PutDword(out, frame.sourceComputer);
    out.push_back(frame.synchronous);
    out.push_back(frame.emptyReply);
    out.push_back(frame.reserved);
    PutDword(out, frame.length.value_or(static_cast<DWORD>(frame.body.size())));
    out.insert(out.end(), frame.body.begin(), frame.body.end());
    return out;
}

struct Frame {
    Bytes raw;  // header and body as they arrived
    Clock::time_point arrived;

    WORD Code() const { return GetWord(&raw[0]); }
    WORD DestinationType() const { return GetWord(&raw[2]); }
    DWORD DestinationProcess() const { return GetDword(&raw[4]); }
    DWORD DestinationComputer() const { return GetDword(&raw[8]); }
    WORD SourceType() const { return GetWord(&raw[12]); }
    DWORD SourceProcess() const { return GetDword(&raw[14]); }
    DWORD SourceComputer() const { return GetDword(&raw[18]); }
    Bytes Body() const { return Bytes(raw.begin() + 29, raw.end()); }
    // The body as a kernel message to read typed values from.
    std::unique_ptr<CMessage> Message() const {
        auto message = std::make_unique<CMessage>(Code(), DestinationType(), DestinationProcess(),
                                                  DestinationComputer());
        Bytes body = Body();
        if (!body.empty())
            message->WriteBytes(body.data(), static_cast<DWORD>(body.size()));
        message->Reset();
        return message;
    }
    bool IsKeepAlive() const { return Code() == KernelMessage::KeepAlive && SourceType() == 0; }
};

// A peer program made of a plain socket.
class RawPeer {
public:
    RawPeer() = default;
    ~RawPeer() { Close(); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    // Connects to 127.0.0.1:port from `source` (127.0.0.2 plays another computer).
    bool Connect(WORD port, DWORD source = kLoopback) {
        Close();
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return false;
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = source;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            return false;
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_addr.s_addr = kLoopback;
        remote.sin_port = htons(port);
        return ::connect(m_fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
    }
    // Takes a socket accepted elsewhere.
    void Adopt(int fd) {
        Close();
        m_fd = fd;
    }
    void Close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_input.clear();
    }

    bool Send(const Bytes& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        m_lastSent = Clock::now();
        return true;
    }
    bool Send(const OutFrame& frame) { return Send(MakeFrame(frame)); }
    bool SendProcessId(DWORD processId) {
        Bytes bytes;
        PutDword(bytes, processId);
        return Send(bytes);
    }
    std::optional<DWORD> ReadProcessId(std::chrono::milliseconds timeout = kDeadlineMs) {
        if (!Fill(4, Clock::now() + timeout))
            return std::nullopt;
        DWORD id = GetDword(m_input.data());
        m_input.erase(m_input.begin(), m_input.begin() + 4);
        return id;
    }
    // The opening side's handshake.
    std::optional<DWORD> Handshake(DWORD processId) {
        if (!SendProcessId(processId))
            return std::nullopt;
        return ReadProcessId();
    }

    std::optional<Frame> ReadFrame(std::chrono::milliseconds timeout = kDeadlineMs) {
        auto deadline = Clock::now() + timeout;
        if (!Fill(29, deadline))
            return std::nullopt;
        size_t length = GetDword(&m_input[25]);
        if (!Fill(29 + length, deadline))
            return std::nullopt;
        Frame frame{Bytes(m_input.begin(), m_input.begin() + 29 + length), m_arrived};
        m_input.erase(m_input.begin(), m_input.begin() + 29 + length);
        return frame;
    }
    // The first frame of that code, skipping others (keep-alives, module announcements...).
    std::optional<Frame> ReadFrame(WORD code, std::chrono::milliseconds timeout = kDeadlineMs) {
        auto deadline = Clock::now() + timeout;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            std::optional<Frame> frame = ReadFrame(left);
            if (!frame || frame->Code() == code)
                return frame;
        }
    }
    // Reads (and drops) until the peer ends the stream; false when it did not within the time.
    bool WaitForEnd(std::chrono::milliseconds timeout = kDeadlineMs) {
        auto deadline = Clock::now() + timeout;
        for (;;) {
            m_input.clear();
            int result = ReadSome(deadline);
            if (result == 0)
                return true;
            if (result < 0)
                return false;
        }
    }
    Clock::time_point LastSent() const { return m_lastSent; }
    int GetFd() const { return m_fd; }

    static constexpr std::chrono::milliseconds kDeadlineMs{20000};

private:
    // 1 bytes read, 0 end of stream, -1 time out or error.
    int ReadSome(Clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0)
            return -1;
        pollfd fd{m_fd, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left)) <= 0)
            return -1;
        BYTE buffer[65536];
        ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0)
            return errno == ECONNRESET ? 0 : -1;
        if (n == 0)
            return 0;
        m_arrived = Clock::now();
        m_input.insert(m_input.end(), buffer, buffer + n);
        return 1;
    }
    bool Fill(size_t count, Clock::time_point deadline) {
        while (m_input.size() < count)
            if (ReadSome(deadline) <= 0)
                return false;
        return true;
    }

    int m_fd = -1;
    Bytes m_input;
    Clock::time_point m_arrived{};
    Clock::time_point m_lastSent{};
};

// A kernel of this process with real connections: a server with the real listener on a free port,
// or a console. Connection settings go back to their defaults after each test.
class ConnectionEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        Probes::Reset();
        m_savedSettings = CSocketPair::GetSettings();
        m_openBefore = CSocketPair::GetOpenCount();
        platform::ProgramFolder::Set(m_folder.Path());
        m_package.SetPort(0);
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
    }
    void TearDown() override {
        m_kernel.reset();
        EXPECT_EQ(CSocketPair::GetOpenCount(), m_openBefore) << "a connection outlived its kernel";
        CPackage::SetProgramPackage(nullptr);
        CSocketPair::SetSettings(m_savedSettings);
        Probes::Reset();
    }

    // Changes the settings of the connections made from now on.
    template <class Change>
    void Configure(Change change) {
        CConnectionSettings settings = CSocketPair::GetSettings();
        change(settings);
        CSocketPair::SetSettings(settings);
    }

    // A server kernel listening on a free port, with started probes of the given types.
    void MakeServer(std::initializer_list<WORD> probes = {5}) {
        KernelServicesFactory services = [this](CKernelThread& kernel, DWORD) {
            CKernelServices made;
            auto listener = std::make_unique<CSocketListener>(&kernel);
            m_listener = listener.get();
            made.listener = std::move(listener);
            return made;
        };
        m_kernel = std::make_unique<CKernelThread>(&m_callback, kProgramTypeServer, 0, services);
        RegisterProbes(probes);
        m_kernel->StartServices(0);
        ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeServicesStarted));
        m_port = m_listener->GetPort();
        ASSERT_NE(m_port, 0);
        StartProbes(probes.size());
    }
    // A console kernel without services, with started probes.
    void MakeConsole(std::initializer_list<WORD> probes = {5}) {
        m_kernel = std::make_unique<CKernelThread>(&m_callback, kProgramTypeConsole, 0,
                                                   [](CKernelThread&, DWORD) { return CKernelServices{}; });
        RegisterProbes(probes);
        StartProbes(probes.size());
    }

    // A peer from `source` that has exchanged process ids and read the server's configuration.
    std::unique_ptr<RawPeer> ConnectPeer(DWORD processId, DWORD source = kLoopback,
                                         std::optional<Frame>* configuration = nullptr) {
        auto peer = std::make_unique<RawPeer>();
        EXPECT_TRUE(peer->Connect(m_port, source));
        std::optional<DWORD> server = peer->Handshake(processId);
        EXPECT_EQ(server, std::optional<DWORD>(OwnProcess()));
        std::optional<Frame> frame = peer->ReadFrame(KernelMessage::ModuleConfiguration);
        EXPECT_TRUE(frame.has_value());
        if (configuration)
            *configuration = frame;
        return peer;
    }

    // Pushes a message into the kernel as a module of this process would send it.
    void PushFromModule(WORD code, WORD sourceType, WORD type, DWORD process, DWORD computer,
                        const Bytes& body, DWORD synchronous = 0) {
        auto message = std::make_unique<CMessage>(code, type, process, computer);
        message->SetSpecial(sourceType, OwnProcess(), m_package.GetLocalAddress(), synchronous, 0, 0);
        if (!body.empty())
            message->WriteBytes(body.data(), static_cast<DWORD>(body.size()));
        m_kernel->PushMessage(std::move(message));
    }

    // Waits until probe `type` got a message whose first int is `value`.
    bool ProbeGot(WORD type, int value) {
        return Probes::Get(type)->Wait([&](Probe& p) {
            for (const Received& received : p.received)
                if (received.value == value)
                    return true;
            return false;
        });
    }
    // Waits for a note to the probe from this process and tells whether an earlier message with
    // the first int `value` reached it (each module's queue keeps its order).
    bool ProbeGotBeforeFence(WORD type, int value, int fence) {
        Bytes body;
        PutDword(body, static_cast<DWORD>(fence));
        PushFromModule(kNote, 0x7F, type, 0, 0, body);
        EXPECT_TRUE(ProbeGot(type, fence));
        auto probe = Probes::Get(type);
        std::lock_guard<std::mutex> lock(probe->mutex);
        for (const Received& received : probe->received)
            if (received.value == value)
                return true;
        return false;
    }
    // Waits until `done` holds, sending fences through the kernel meanwhile: when one is routed,
    // what came before it has been handled.
    template <class Done>
    bool WaitThroughKernel(Done done) {
        auto deadline = Clock::now() + kDeadline;
        while (!done()) {
            if (Clock::now() > deadline)
                return false;
            Bytes body;
            PutDword(body, static_cast<DWORD>(--m_fence));
            PushFromModule(kNote, 0x7F, m_firstProbe, 0, 0, body);
            ProbeGot(m_firstProbe, m_fence);
        }
        return true;
    }
    // Waits until the pairs of this kernel are gone (a closed connection joins its threads on the
    // kernel thread, a little after the peer saw the end).
    bool WaitForOpenCount(int count) {
        return WaitThroughKernel([&] { return CSocketPair::GetOpenCount() == count; });
    }
    // Waits until the kernel counts no connection: it drops a closed connection's process when
    // the close reaches the kernel thread, which can be after its pair is gone.
    bool WaitForNoConnection() {
        return WaitThroughKernel([&] { return m_kernel->IsConnected() == 0; });
    }

    DWORD OwnProcess() const { return m_package.GetProcessId(); }
    DWORD Local() const { return m_package.GetLocalAddress(); }

    TempFolder m_folder;
    ConnectionPackage m_package;
    TestCallback m_callback;
    CConnectionSettings m_savedSettings;
    int m_openBefore = 0;
    std::unique_ptr<CKernelThread> m_kernel;
    CSocketListener* m_listener = nullptr;
    WORD m_port = 0;
    WORD m_firstProbe = 5;
    int m_fence = -1000000;

private:
    // Probes of type 5 and 6 (KernelTestSupport's probe modules).
    void RegisterProbes(std::initializer_list<WORD> probes) {
        for (WORD type : probes)
            m_kernel->RegisterModule(type == 5 ? ProbeInformation<5>() : ProbeInformation<6>());
        if (probes.size() > 0)
            m_firstProbe = *probes.begin();
    }
    void StartProbes(size_t count) {
        if (count == 0)
            return;
        m_kernel->StartAllModules();
        ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeModuleInitialized, count));
    }
};

}  // namespace connectiontest
