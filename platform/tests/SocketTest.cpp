/*
 * Exercises the TCP, UDP and poller classes on real sockets, nearly all of them on the loopback
 * interface. The TCP tests share a fixture that opens a listener on a system-chosen port and
 * connects a client and server pair through it before each test. Tests of blocked calls start the
 * call on a second thread, wait until the kernel shows that thread inside poll, and then wake or
 * shut down the socket from the test thread. Ports are passed in host order while addresses are
 * DWORDs in network order. Where the system lacks a route, an interface or a queue behaviour, the
 * test skips instead of failing.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/Socket.h"
#include "platform/UdpSocket.h"

using platform::kIpv4Any;
using platform::kIpv4Loopback;
using platform::MakeIpv4;
using platform::SocketErrc;
using platform::TcpConnection;
using platform::TcpListener;
using platform::UdpDatagram;
using platform::UdpSocket;

namespace socket_test {

constexpr int kLongWaitMs = 10000;  // only ever reached when something is broken

std::array<BYTE, 4> BytesOf(DWORD address) {
    std::array<BYTE, 4> bytes;
    std::memcpy(bytes.data(), &address, 4);
    return bytes;
}

// Returns once thread `tid` sits in poll, so that a wake in a test meets a call that is really
// blocked. Where /proc cannot tell, it returns at once: the wake latch gives the same outcome then,
// only the test proves less.
void WaitUntilPolling(pid_t tid) {
    // The first word of this file is the number of the system call the thread is blocked in, or
    // "running".
    std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream file(path);
        std::string first;
        if (!(file >> first))
            return;
        // A thread outside any system call reads "running".
        long number = first == "running" ? -1 : std::strtol(first.c_str(), nullptr, 10);
#ifdef SYS_poll
        // Some architectures have no poll system call and the C library builds poll on ppoll,
        // hence the guard here and the second comparison below.
        if (number == SYS_poll)
            return;
#endif
        if (number == SYS_ppoll)
            return;
        std::this_thread::yield();
    }
    // This records a failure without ending the test, so the caller still gets its future and can
    // collect the call's result.
    ADD_FAILURE() << "thread " << tid << " never blocked in poll";
}

// Runs `call` on a thread of its own and returns once that thread is blocked in poll.
std::future<std::error_code> StartBlockedCall(std::function<std::error_code()> call) {
    // Carries the new thread's id back to this thread. The promise is moved into the lambda, which
    // must be mutable because set_value changes it.
    std::promise<pid_t> started;
    std::future<pid_t> tid = started.get_future();
    // The future from std::async waits for its thread when destroyed, so a call that no wake
    // reaches holds the test up until the call's own time limit ends it.
    auto result = std::async(std::launch::async, [started = std::move(started), call]() mutable {
        started.set_value(static_cast<pid_t>(::syscall(SYS_gettid)));
        return call();
    });
    // Getting the id only proves that the thread has started; the wait that follows covers the gap
    // until the call itself blocks.
    WaitUntilPolling(tid.get());
    return result;
}

// A listener on 127.0.0.1 with one connection accepted from it.
class TcpTest : public ::testing::Test {
protected:
    // One thread can do both steps because the kernel completes the handshake for a listening
    // socket and queues the connection until Accept takes it. A failed ASSERT in here leaves only
    // this helper, not the test that called it.
    void Connect(TcpConnection& client, TcpConnection& server) {
        ASSERT_EQ(client.Connect(kIpv4Loopback, listener.GetLocalPort(), kLongWaitMs), std::error_code());
        ASSERT_EQ(listener.Accept(server, kLongWaitMs), std::error_code());
    }
    void SetUp() override {
        // Port 0 makes the system pick a free port, so test runs side by side do not collide;
        // GetLocalPort then tells which one it was.
        ASSERT_EQ(listener.Open(kIpv4Loopback, 0), std::error_code());
        ASSERT_NE(listener.GetLocalPort(), 0);
        Connect(client, server);
    }

    // GoogleTest builds a new fixture object for each test, so a test may close, wake or release
    // these without affecting the next one.
    TcpListener listener;
    TcpConnection client;
    TcpConnection server;
};

TEST(Ipv4Test, ParseAndFormat) {
    struct Row {
        const char* text;
        bool valid;
        std::array<BYTE, 4> bytes;
    } rows[] = {
        {"239.254.1.2", true, {239, 254, 1, 2}},
        {"127.0.0.1", true, {127, 0, 0, 1}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"255.255.255.255", true, {255, 255, 255, 255}},
        {"256.0.0.1", false, {}},
        {"1.2.3", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1.2.3.4 ", false, {}},
        {"01.2.3.4", false, {}},
        {"host", false, {}},
        {"", false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::optional<DWORD> address = platform::ParseIpv4(row.text);
        // Has to be an ASSERT, since the lines below dereference the optional for a valid row.
        ASSERT_EQ(address.has_value(), row.valid);
        if (row.valid) {
            EXPECT_EQ(BytesOf(*address), row.bytes);
            EXPECT_EQ(platform::FormatIpv4(*address), row.text);
        }
    }
    // The view is 12 characters long: 7 of address, a NUL and 4 more. A parser that handed the
    // text on as a C string would stop at the NUL and accept it.
    EXPECT_FALSE(platform::ParseIpv4(std::string_view("1.2.3.4\0junk", 12)));
    EXPECT_EQ(BytesOf(kIpv4Loopback), (std::array<BYTE, 4>{127, 0, 0, 1}));
}

TEST(Ipv4Test, ResolveTakesAddressesAndNames) {
    EXPECT_EQ(platform::ResolveIpv4("192.168.1.10"), platform::MakeIpv4(192, 168, 1, 10));
    EXPECT_EQ(platform::ResolveIpv4("localhost"), kIpv4Loopback);
    EXPECT_FALSE(platform::ResolveIpv4(""));
    // Same trap for names: 9 characters of "localhost", a NUL and 4 more make 14.
    EXPECT_FALSE(platform::ResolveIpv4(std::string_view("localhost\0junk", 14)));
}

TEST_F(TcpTest, RoundTrip) {
    const std::string request = "what time is it";
    ASSERT_EQ(client.SendAll(request.data(), request.size(), kLongWaitMs), std::error_code());
    std::string got(request.size(), '\0');
    ASSERT_EQ(server.ReceiveExactly(got.data(), got.size(), kLongWaitMs), std::error_code());
    EXPECT_EQ(got, request);

    const std::string reply = "late";
    ASSERT_EQ(server.SendAll(reply.data(), reply.size(), kLongWaitMs), std::error_code());
    // Waiting does not consume anything: the reply is still there for the ReceiveSome that
    // follows, which returns what has arrived instead of filling all 64 bytes.
    ASSERT_EQ(client.WaitReadable(kLongWaitMs), std::error_code());
    char buffer[64];
    std::size_t received = 0;
    ASSERT_EQ(client.ReceiveSome(buffer, sizeof buffer, received, kLongWaitMs), std::error_code());
    EXPECT_EQ(std::string(buffer, received), reply);
}

TEST_F(TcpTest, AddressesAreNetworkOrderDwords) {
    // 127.0.0.2 reaches the loopback interface too, and makes the two ends' addresses differ.
    TcpListener any;
    ASSERT_EQ(any.Open(kIpv4Any, 0), std::error_code());
    TcpConnection near, far;
    ASSERT_EQ(near.Connect(MakeIpv4(127, 0, 0, 2), any.GetLocalPort(), kLongWaitMs), std::error_code());
    ASSERT_EQ(any.Accept(far, kLongWaitMs), std::error_code());

    using Bytes = std::array<BYTE, 4>;
    EXPECT_EQ(BytesOf(near.GetPeerAddress()), (Bytes{127, 0, 0, 2}));
    EXPECT_EQ(near.GetPeerPort(), any.GetLocalPort());
    // An accepted socket's local address is the one the client dialled, not the wildcard address
    // its listener was bound to.
    EXPECT_EQ(BytesOf(far.GetLocalAddress()), (Bytes{127, 0, 0, 2}));
    EXPECT_EQ(far.GetLocalPort(), any.GetLocalPort());
    EXPECT_EQ(BytesOf(far.GetPeerAddress()), BytesOf(near.GetLocalAddress()));
    EXPECT_EQ(BytesOf(far.GetPeerAddress())[0], 127);
    EXPECT_EQ(far.GetPeerPort(), near.GetLocalPort());

    // The peer is still known once it has gone.
    const WORD nearPort = near.GetLocalPort();
    near.Close();
    char byte;
    EXPECT_EQ(far.ReceiveExactly(&byte, 1, kLongWaitMs), SocketErrc::kPeerClosed);
    EXPECT_EQ(BytesOf(far.GetPeerAddress())[0], 127);
    EXPECT_EQ(far.GetPeerPort(), nearPort);
}

TEST_F(TcpTest, OptionsReachTheSocket) {
    ASSERT_EQ(server.SetNoDelay(true), std::error_code());
    ASSERT_EQ(server.SetKeepAlive(true), std::error_code());
    ASSERT_EQ(server.SetLinger(true, 7), std::error_code());
    ASSERT_EQ(server.SetSendBufferSize(64 * 1024), std::error_code());
    // Starting from -1 keeps a failed getsockopt from passing for an option that reads 0 or 1.
    auto readInt = [](int fd, int level, int option) {
        int value = -1;
        socklen_t length = sizeof value;
        EXPECT_EQ(::getsockopt(fd, level, option, &value, &length), 0);
        return value;
    };
    auto readLinger = [](int fd) {
        linger value{-1, -1};
        socklen_t length = sizeof value;
        EXPECT_EQ(::getsockopt(fd, SOL_SOCKET, SO_LINGER, &value, &length), 0);
        return value;
    };
    {
        // Releasing the handle gives the test the descriptor to ask the kernel directly. Adopt
        // hands it back at the end of the block, so the second round changes options on the same
        // socket.
        platform::SocketHandle handle = server.Release();
        EXPECT_EQ(readInt(handle.Get(), IPPROTO_TCP, TCP_NODELAY), 1);
        EXPECT_EQ(readInt(handle.Get(), SOL_SOCKET, SO_KEEPALIVE), 1);
        EXPECT_EQ(readLinger(handle.Get()).l_onoff, 1);
        EXPECT_EQ(readLinger(handle.Get()).l_linger, 7);
        EXPECT_EQ(readInt(handle.Get(), SOL_SOCKET, SO_SNDBUF), 2 * 64 * 1024);  // doubled by the system
        ASSERT_EQ(server.Adopt(std::move(handle)), std::error_code());
    }
    // The settings of the kernel connections: keep-alive off, linger off.
    ASSERT_EQ(server.SetKeepAlive(false), std::error_code());
    // Each option was seen switched on above, so reading 0 afterwards shows that the call switched
    // it off and not that it was never set.
    ASSERT_EQ(server.SetLinger(false, 0), std::error_code());
    ASSERT_EQ(server.SetNoDelay(false), std::error_code());
    platform::SocketHandle handle = server.Release();
    EXPECT_EQ(readInt(handle.Get(), IPPROTO_TCP, TCP_NODELAY), 0);
    EXPECT_EQ(readInt(handle.Get(), SOL_SOCKET, SO_KEEPALIVE), 0);
    EXPECT_EQ(readLinger(handle.Get()).l_onoff, 0);

    TcpConnection closed;
    EXPECT_EQ(closed.SetNoDelay(true), std::errc::bad_file_descriptor);
}

TEST_F(TcpTest, LargeSendArrivesWhole) {
    // Far more than the socket buffers hold, so the send is split and has to wait for the reader.
    std::vector<BYTE> data(16 << 20);
    // 131 is odd, so the first term runs through all 256 byte values before repeating, and the
    // second adds one per 64 KiB block. Byte 0 is 0 and byte 65536 is 1, so neighbouring blocks
    // differ and a lost or swapped one shows up in the comparison.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i * 131 + (i >> 16));
    // The send needs a thread of its own: it cannot finish until this thread reads.
    auto sender = std::async(std::launch::async, [&] { return client.SendAll(data.data(), data.size()); });
    std::vector<BYTE> got(data.size());
    std::size_t received = 0;
    EXPECT_EQ(server.ReceiveExactly(got.data(), got.size(), kLongWaitMs, &received), std::error_code());
    EXPECT_EQ(sender.get(), std::error_code());
    EXPECT_EQ(received, data.size());
    EXPECT_TRUE(got == data);
}

TEST_F(TcpTest, EndOfStreamBeforeTheBytesAskedFor) {
    // Nine digits and the terminating NUL fill the ten bytes. The NUL is sent too, which lets the
    // received bytes be compared as a C string.
    const char partial[10] = "012345678";
    ASSERT_EQ(client.SendAll(partial, sizeof partial), std::error_code());
    client.Close();
    char got[20] = {};
    // The odd start value shows that the count is written on failure as well: it becomes 10 here
    // and 0 after the next call.
    std::size_t received = 99;
    // Twenty bytes were asked for and ten came before the end of the stream, so the caller gets
    // the error together with the bytes and their count.
    EXPECT_EQ(server.ReceiveExactly(got, sizeof got, kLongWaitMs, &received), SocketErrc::kPeerClosed);
    EXPECT_EQ(received, sizeof partial);
    EXPECT_STREQ(got, partial);
    EXPECT_EQ(server.ReceiveSome(got, sizeof got, received, kLongWaitMs), SocketErrc::kPeerClosed);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(make_error_code(SocketErrc::kPeerClosed).message(), "connection closed by peer");
}

TEST_F(TcpTest, TimeLimitsEndWaits) {
    char byte;
    std::size_t received = 0;
    TcpConnection none;
    // A limit of 0 checks once without waiting; the limits of 20 below go through a real wait.
    EXPECT_EQ(listener.Accept(none, 0), std::errc::timed_out);
    EXPECT_EQ(server.WaitReadable(0), std::errc::timed_out);
    EXPECT_EQ(server.ReceiveSome(&byte, 1, received, 20), std::errc::timed_out);
    EXPECT_EQ(server.ReceiveExactly(&byte, 1, 20, &received), std::errc::timed_out);
    EXPECT_EQ(received, 0u);
    // The connection is still usable afterwards.
    ASSERT_EQ(client.SendAll("x", 1), std::error_code());
    EXPECT_EQ(server.ReceiveExactly(&byte, 1, kLongWaitMs), std::error_code());
    EXPECT_EQ(byte, 'x');
}

TEST_F(TcpTest, ConnectToAPortWithoutListenerIsRefused) {
    // A bound socket that does not listen holds a port on which nobody answers.
    platform::SocketHandle holder(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = kIpv4Loopback;
    // sin_port is still 0 from the initialiser, so bind picks the port, and getsockname has to
    // read it back.
    ASSERT_EQ(::bind(holder.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t length = sizeof sa;
    ASSERT_EQ(::getsockname(holder.Get(), reinterpret_cast<sockaddr*>(&sa), &length), 0);

    TcpConnection connection;
    // The kernel reports the port in network order and Connect takes it in host order, hence
    // ntohs; the address is used as it stands.
    EXPECT_EQ(connection.Connect(kIpv4Loopback, ntohs(sa.sin_port), kLongWaitMs),
              std::errc::connection_refused);
    EXPECT_FALSE(connection.IsOpen());
}

TEST_F(TcpTest, ConnectGivesUpWhenNobodyAnswers) {
    // With its accept queue full, a listener drops further connection requests unanswered.
    TcpListener full;
    // Linux still queues a connection with a backlog of 0, so the first tries may succeed. Up to
    // eight are made, 300 ms each, and the vector keeps the successful ones open so that they go
    // on filling the queue.
    ASSERT_EQ(full.Open(kIpv4Loopback, 0, 0), std::error_code());
    std::vector<TcpConnection> queued(8);
    for (TcpConnection& connection : queued) {
        std::error_code ec = connection.Connect(kIpv4Loopback, full.GetLocalPort(), 300);
        // The first timeout is the result the test is after, and it must leave the connection
        // closed. Any other error fails the test below.
        if (ec == std::errc::timed_out) {
            EXPECT_FALSE(connection.IsOpen());
            return;
        }
        ASSERT_EQ(ec, std::error_code());
    }
    GTEST_SKIP() << "this system answers connections beyond a full accept queue";
}

TEST_F(TcpTest, WakeEndsBlockedAccept) {
    TcpConnection none;
    auto accept = StartBlockedCall([&] { return listener.Accept(none, kLongWaitMs); });
    listener.Wake();
    EXPECT_EQ(accept.get(), std::errc::operation_canceled);
    // The wake lasts until the listener is opened again.
    EXPECT_EQ(listener.Accept(none, kLongWaitMs), std::errc::operation_canceled);
    ASSERT_EQ(listener.Open(kIpv4Loopback, 0), std::error_code());
    // Timing out instead of being cancelled shows that opening the listener again cleared the
    // wake.
    EXPECT_EQ(listener.Accept(none, 0), std::errc::timed_out);
}

TEST_F(TcpTest, WakeEndsBlockedSendAndReceive) {
    // The client's peer reads nothing, so a large send fills both buffers and blocks.
    std::vector<BYTE> large(64 << 20);
    // Two threads block on the same connection, one sending and one receiving. Both must be in
    // poll before the single Wake, which has to end both.
    auto send = StartBlockedCall([&] { return client.SendAll(large.data(), large.size(), kLongWaitMs); });
    auto receive = StartBlockedCall([&] {
        char byte;
        return client.ReceiveExactly(&byte, 1, kLongWaitMs);
    });
    client.Wake();
    EXPECT_EQ(send.get(), std::errc::operation_canceled);
    EXPECT_EQ(receive.get(), std::errc::operation_canceled);
    std::size_t received = 0;
    char byte;
    // The wake stays in force on the connection, so later calls are cancelled too, even though
    // this send of one byte was never blocked.
    EXPECT_EQ(client.ReceiveSome(&byte, 1, received), std::errc::operation_canceled);
    EXPECT_EQ(client.SendAll(&byte, 1), std::errc::operation_canceled);
}

TEST_F(TcpTest, ShutdownEndsBlockedReceive) {
    auto receive = StartBlockedCall([&] {
        char byte;
        return server.ReceiveExactly(&byte, 1, kLongWaitMs);
    });
    // Wake is seen only by this end and gives operation_canceled. Shutdown ends the stream itself,
    // so the blocked receive reports a closed peer and the other end notices as well.
    server.Shutdown();
    EXPECT_EQ(receive.get(), SocketErrc::kPeerClosed);
    // The peer sees the end of the stream as well.
    char byte;
    EXPECT_EQ(client.ReceiveExactly(&byte, 1, kLongWaitMs), SocketErrc::kPeerClosed);
}

TEST_F(TcpTest, AdoptTakesOverAHandedOnSocket) {
    // An accept thread hands an accepted socket on as a bare number.
    int fd = server.Release().Release();
    EXPECT_FALSE(server.IsOpen());
    TcpConnection adopted;
    // Between the release and this call the descriptor is a plain number without an owner.
    // Adopting it must also recover the peer's address and port, which the next two checks read.
    ASSERT_EQ(adopted.Adopt(platform::SocketHandle(fd)), std::error_code());
    EXPECT_EQ(adopted.GetPeerPort(), client.GetLocalPort());
    EXPECT_EQ(adopted.GetPeerAddress(), kIpv4Loopback);
    ASSERT_EQ(client.SendAll("ok", 2), std::error_code());
    char got[2];
    ASSERT_EQ(adopted.ReceiveExactly(got, 2, kLongWaitMs), std::error_code());
    EXPECT_EQ(std::string(got, 2), "ok");

    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    ::close(pipe[1]);
    TcpConnection notASocket;
    // A pipe end is a valid descriptor but no socket. Adopt takes ownership even when it refuses
    // the handle, which the fcntl check below confirms.
    EXPECT_EQ(notASocket.Adopt(platform::SocketHandle(pipe[0])), std::errc::not_a_socket);
    EXPECT_FALSE(notASocket.IsOpen());
    EXPECT_EQ(::fcntl(pipe[0], F_GETFD), -1);  // closed, not leaked
}

TEST_F(TcpTest, WritingToAGonePeerDoesNotEndTheProcess) {
    // In this style the child process runs the test binary again up to the EXPECT_EXIT statement,
    // so it works on a fixture and sockets of its own rather than on copies forked from a process
    // with several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a child process with the signal's default action, so the test means something even when
    // another test ignored the signal already.
    EXPECT_EXIT(
        {
            ::signal(SIGPIPE, SIG_DFL);
            server.SetLinger(true, 0);  // the close resets the connection
            server.Close();
            // The reset is reported once; the sends after it fail with EPIPE, the error that comes
            // with the signal.
            std::vector<char> data(1 << 16);
            std::error_code ec;
            for (int i = 0; i < 100 && ec != std::errc::broken_pipe; ++i) {
                // The exit code tells the outcomes apart: 0 for the expected broken pipe, 3 for an
                // unexpected error, 4 if 100 sends never met a broken pipe. Death by the signal is
                // no exit at all and fails the test too.
                ec = client.SendAll(data.data(), data.size(), kLongWaitMs);
                if (ec && ec != std::errc::connection_reset && ec != std::errc::broken_pipe)
                    std::_Exit(3);
            }
            std::_Exit(ec == std::errc::broken_pipe ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
    // Under the default action raise would kill the child, so reaching exit code 0 shows that
    // IgnoreSigPipe replaced it.
    EXPECT_EXIT(
        {
            ::signal(SIGPIPE, SIG_DFL);
            platform::IgnoreSigPipe();
            ::raise(SIGPIPE);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- Waiting on many sockets ----

// SendSome takes what the buffer holds and never waits; the poller reports the connection once
// the peer has read enough to make room again.
TEST_F(TcpTest, SendSomeStopsAtAFullBufferAndThePollerSeesItDrain) {
    std::vector<char> block(1 << 16, 'x');
    std::size_t total = 0;
    std::error_code ec;
    // The bound only keeps the loop finite: 100000 blocks of 64 KiB are about 6 GiB, far beyond a
    // socket buffer.
    for (int i = 0; i < 100000 && !ec; ++i) {
        std::size_t sent = 0;
        // A block may be taken in part, so the total adds up what was sent and not the block size.
        // The reader below relies on this exact sum.
        ec = server.SendSome(block.data(), block.size(), sent);
        total += sent;
    }
    ASSERT_EQ(ec, std::errc::resource_unavailable_try_again);
    ASSERT_GT(total, 0u);

    platform::SocketPoller poller;
    // Starts as true so that reading false after the wait shows that the poller wrote it, even
    // without a listener and on a timeout.
    bool acceptable = true;
    std::vector<bool> writable;
    EXPECT_EQ(poller.WaitWritable(nullptr, {&server}, acceptable, writable, 0), std::errc::timed_out);
    EXPECT_EQ(writable, std::vector<bool>{false});
    EXPECT_FALSE(acceptable);

    // Reading has to go on while this thread waits, as only the reader makes room in the buffer.
    // It stops at exactly the bytes accepted above; asking for more would wait out the time limit.
    auto reader = std::async(std::launch::async, [&] {
        std::size_t got = 0;
        std::vector<char> buffer(1 << 16);
        while (got < total) {
            std::size_t received = 0;
            // ReceiveSome returns an error code, so a true condition means failure and ends the
            // loop.
            if (client.ReceiveSome(buffer.data(), buffer.size(), received, kLongWaitMs))
                break;
            got += received;
        }
        return got;
    });
    ASSERT_EQ(poller.WaitWritable(&listener, {&server}, acceptable, writable, kLongWaitMs),
              std::error_code());
    EXPECT_EQ(writable, std::vector<bool>{true});
    EXPECT_FALSE(acceptable);
    EXPECT_EQ(reader.get(), total);

    // A connection waiting to be accepted ends the wait as well.
    TcpConnection second;
    ASSERT_EQ(second.Connect(kIpv4Loopback, listener.GetLocalPort(), kLongWaitMs), std::error_code());
    // With no connections in the list only the listener can end this wait.
    ASSERT_EQ(poller.WaitWritable(&listener, {}, acceptable, writable, kLongWaitMs), std::error_code());
    EXPECT_TRUE(acceptable);
}

TEST_F(TcpTest, AWakeEndsOnePollerWait) {
    platform::SocketPoller poller;
    bool acceptable = false;
    std::vector<bool> readable;
    // This wait has no time limit and nothing to report, so only the wake can end it. Had the
    // thread not reached the wait within the 30 ms, the result would be the same, because a wake
    // is kept for the next wait.
    auto waiting = std::async(std::launch::async, [&] {
        return poller.WaitReadable(&listener, {&server}, acceptable, readable, platform::kNoTimeout);
    });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
    poller.Wake();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), std::errc::operation_canceled);
    // Used up by that wait.
    EXPECT_EQ(poller.WaitReadable(&listener, {&server}, acceptable, readable, 0), std::errc::timed_out);
    // A wake before a wait ends the next one.
    poller.Wake();
    // Nothing is watched here, so the cancelled result can only come from the wake given
    // beforehand.
    EXPECT_EQ(poller.WaitWritable(nullptr, {}, acceptable, readable, kLongWaitMs),
              std::errc::operation_canceled);
}

// ---- UDP ----

std::string ReceiveText(UdpSocket& socket) {
    char buffer[64];
    UdpDatagram datagram;
    EXPECT_EQ(socket.ReceiveFrom(buffer, sizeof buffer, datagram, kLongWaitMs), std::error_code());
    return std::string(buffer, datagram.size);
}

// The IPv4 address of an interface that is up, takes multicast and is not the loopback interface.
std::optional<DWORD> FindMulticastInterface() {
    // getifaddrs allocates the whole list. The address is copied into the result before the list
    // is freed, and the loop stops at the first match.
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::nullopt;
    std::optional<DWORD> found;
    for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
        unsigned flags = entry->ifa_flags;
        // An interface without an address has a null ifa_addr, so that test must come before the
        // family is read.
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET && (flags & IFF_UP) &&
            (flags & IFF_MULTICAST) && !(flags & IFF_LOOPBACK))
            found = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
    }
    ::freeifaddrs(list);
    return found;
}

TEST(UdpTest, SendAndReceiveOnLoopback) {
    UdpSocket receiver, sender;
    ASSERT_EQ(receiver.Open(kIpv4Loopback, 0), std::error_code());
    ASSERT_EQ(sender.Open(kIpv4Loopback, 0), std::error_code());
    ASSERT_NE(receiver.GetLocalPort(), 0);

    // A 1500-byte datagram into 1024 bytes reports size 1024 and truncated, while 8 bytes into 8
    // are not truncated. An empty datagram is a success with size 0, unlike TCP, where reading
    // nothing means the end of the stream.
    struct Row {
        const char* name;
        std::string payload;
        std::size_t capacity;
        std::size_t size;
        bool truncated;
    } rows[] = {
        {"fits", "discovery request", 1024, 17, false},
        {"exactly fills", "12345678", 8, 8, false},
        {"longer than the buffer", std::string(1500, 'x'), 1024, 1024, true},
        {"empty datagram", "", 1024, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(sender.SendTo(row.payload.data(), row.payload.size(), kIpv4Loopback,
                                receiver.GetLocalPort(), kLongWaitMs),
                  std::error_code());
        std::vector<char> buffer(row.capacity);
        UdpDatagram datagram;
        ASSERT_EQ(receiver.ReceiveFrom(buffer.data(), buffer.size(), datagram, kLongWaitMs),
                  std::error_code());
        EXPECT_EQ(datagram.size, row.size);
        EXPECT_EQ(datagram.truncated, row.truncated);
        EXPECT_EQ(std::string(buffer.data(), datagram.size), row.payload.substr(0, row.size));
        EXPECT_EQ(datagram.address, kIpv4Loopback);
        EXPECT_EQ(datagram.port, sender.GetLocalPort());
    }
    // The cut-off rest of a datagram never shows up as a datagram of its own.
    UdpDatagram datagram;
    char byte;
    EXPECT_EQ(receiver.ReceiveFrom(&byte, 1, datagram, 0), std::errc::timed_out);

    // A poller sees a datagram waiting.
    platform::SocketPoller poller;
    std::vector<bool> readable;
    EXPECT_EQ(poller.WaitReadable({&receiver, &sender}, readable, 0), std::errc::timed_out);
    ASSERT_EQ(sender.SendTo("x", 1, kIpv4Loopback, receiver.GetLocalPort(), kLongWaitMs), std::error_code());
    ASSERT_EQ(poller.WaitReadable({&receiver, &sender}, readable, kLongWaitMs), std::error_code());
    // The flags follow the order of the sockets passed in, so the first one belongs to the
    // receiver.
    EXPECT_EQ(readable, (std::vector<bool>{true, false}));
    poller.Wake();
    EXPECT_EQ(poller.WaitReadable({}, readable, kLongWaitMs), std::errc::operation_canceled);
}

TEST(UdpTest, WakeEndsBlockedReceive) {
    UdpSocket socket;
    ASSERT_EQ(socket.Open(kIpv4Loopback, 0), std::error_code());
    auto receive = StartBlockedCall([&] {
        char buffer[16];
        UdpDatagram datagram;
        return socket.ReceiveFrom(buffer, sizeof buffer, datagram, kLongWaitMs);
    });
    socket.Wake();
    EXPECT_EQ(receive.get(), std::errc::operation_canceled);
    char byte = 0;
    // The wake also holds for sends, although this one would not have had to wait.
    EXPECT_EQ(socket.SendTo(&byte, 1, kIpv4Loopback, socket.GetLocalPort()), std::errc::operation_canceled);
}

TEST(UdpTest, ProgramsShareAPortWithAddressReuse) {
    UdpSocket first, second, third;
    ASSERT_EQ(first.Open(kIpv4Any, 0), std::error_code());
    EXPECT_EQ(second.Open(kIpv4Any, first.GetLocalPort()), std::error_code());
    EXPECT_EQ(second.GetLocalPort(), first.GetLocalPort());
    // Sharing takes the consent of every socket on the port. The first two open with the default,
    // while the false here withholds it and the port counts as taken.
    EXPECT_EQ(third.Open(kIpv4Any, first.GetLocalPort(), false), std::errc::address_in_use);
    EXPECT_FALSE(third.IsOpen());
}

// The discovery set-up on the loopback interface: two programs on one port, in one group, and a
// sender whose own datagrams come back to this computer.
TEST(UdpTest, MulticastOnLoopback) {
    const DWORD group = MakeIpv4(239, 254, 1, 2);
    UdpSocket first, second;
    ASSERT_EQ(first.Open(kIpv4Any, 0), std::error_code());
    ASSERT_EQ(second.Open(kIpv4Any, first.GetLocalPort()), std::error_code());
    const WORD port = first.GetLocalPort();
    // Both members join on the loopback interface, the same one the sender is set to below;
    // membership belongs to an interface, so a different one would not match.
    for (UdpSocket* member : {&first, &second}) {
        std::error_code ec = member->JoinGroup(group, kIpv4Loopback);
        if (ec == std::errc::no_such_device || ec == std::errc::address_not_available)
            GTEST_SKIP() << "the loopback interface takes no multicast group here: " << ec.message();
        ASSERT_EQ(ec, std::error_code());
    }
    UdpSocket sender;
    ASSERT_EQ(sender.Open(kIpv4Loopback, 0), std::error_code());
    ASSERT_EQ(sender.SetMulticastInterface(kIpv4Loopback), std::error_code());
    ASSERT_EQ(sender.SetMulticastTtl(2), std::error_code());
    ASSERT_EQ(sender.SetMulticastLoop(true), std::error_code());
    // The time-to-live is a single byte in the IP header, so 255 is the largest value that fits.
    EXPECT_EQ(sender.SetMulticastTtl(256), std::errc::invalid_argument);

    const std::string request = "who is there";
    std::error_code ec = sender.SendTo(request.data(), request.size(), group, port, kLongWaitMs);
    if (ec == std::errc::network_unreachable || ec == std::errc::no_such_device)
        GTEST_SKIP() << "no multicast route on the loopback interface: " << ec.message();
    ASSERT_EQ(ec, std::error_code());
    // One send reaches every member socket on the port, so each of the two gets its own copy.
    EXPECT_EQ(ReceiveText(first), request);
    EXPECT_EQ(ReceiveText(second), request);

    // After leaving the group a member gets nothing more; the other one still does.
    ASSERT_EQ(second.LeaveGroup(group, kIpv4Loopback), std::error_code());
    ASSERT_EQ(sender.SendTo("again", 5, group, port, kLongWaitMs), std::error_code());
    // Reading from the remaining member first shows that the datagram was delivered; only then
    // does an empty second socket, checked without waiting, prove anything.
    EXPECT_EQ(ReceiveText(first), "again");
    char byte;
    UdpDatagram datagram;
    EXPECT_EQ(second.ReceiveFrom(&byte, 1, datagram, 0), std::errc::timed_out);
}

// Multicast loopback off keeps a program's datagrams away from the sockets of its own computer.
// The loopback interface reflects everything it sends, so this needs a real interface; a
// time-to-live of 0 keeps the datagrams from leaving the computer.
TEST(UdpTest, MulticastLoopOff) {
    std::optional<DWORD> interfaceAddress = FindMulticastInterface();
    if (!interfaceAddress)
        GTEST_SKIP() << "no multicast interface besides loopback";
    const DWORD group = MakeIpv4(239, 254, 1, 2);
    UdpSocket member;
    ASSERT_EQ(member.Open(kIpv4Any, 0), std::error_code());
    ASSERT_EQ(member.JoinGroup(group, *interfaceAddress), std::error_code());

    UdpSocket quiet, looped;
    for (UdpSocket* sender : {&quiet, &looped}) {
        ASSERT_EQ(sender->Open(kIpv4Any, 0), std::error_code());
        ASSERT_EQ(sender->SetMulticastInterface(*interfaceAddress), std::error_code());
        ASSERT_EQ(sender->SetMulticastTtl(0), std::error_code());
    }
    // On Linux this option belongs to the sending socket, so two senders that differ in nothing
    // else can be compared through one member.
    ASSERT_EQ(quiet.SetMulticastLoop(false), std::error_code());
    ASSERT_EQ(looped.SetMulticastLoop(true), std::error_code());

    // The looped datagram goes second, so getting it first shows that the quiet one never came.
    ASSERT_EQ(quiet.SendTo("quiet", 5, group, member.GetLocalPort(), kLongWaitMs), std::error_code());
    ASSERT_EQ(looped.SendTo("looped", 6, group, member.GetLocalPort(), kLongWaitMs), std::error_code());
    // Had the quiet datagram arrived, it would be queued ahead and this read would return "quiet".
    // The second round repeats the check.
    EXPECT_EQ(ReceiveText(member), "looped");
    ASSERT_EQ(quiet.SendTo("quiet", 5, group, member.GetLocalPort(), kLongWaitMs), std::error_code());
    ASSERT_EQ(looped.SendTo("again", 5, group, member.GetLocalPort(), kLongWaitMs), std::error_code());
    EXPECT_EQ(ReceiveText(member), "again");
}
TEST(UdpTest, BroadcastNeedsPermission) {
    UdpSocket socket;
    ASSERT_EQ(socket.Open(kIpv4Any, 0), std::error_code());
    const DWORD everyone = MakeIpv4(255, 255, 255, 255);
    // Without the broadcast option the kernel refuses the address with EACCES, which compares
    // equal to permission_denied. A missing route gives another error, and that one skips the
    // test.
    std::error_code ec = socket.SendTo("?", 1, everyone, socket.GetLocalPort(), kLongWaitMs);
    if (ec == std::errc::network_unreachable)
        GTEST_SKIP() << "no route for broadcasts here";
    EXPECT_EQ(ec, std::errc::permission_denied);
    ASSERT_EQ(socket.SetBroadcast(true), std::error_code());
    EXPECT_EQ(socket.SendTo("?", 1, everyone, socket.GetLocalPort(), kLongWaitMs), std::error_code());
}

}  // namespace socket_test
