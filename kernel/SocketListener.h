// CSocketListener: the server's connection service. It listens on the kernel port (the package's
// port, 51600 + package number; a package port of 0 lets the system pick one, see GetPort) on
// every local interface and hands each accepted connection to the kernel as a ConnectionAccept
// (4097) message whose body is DWORD peer address (network byte order), int socket handle.
//
// The socket travels inside the message (CAcceptedSocketMessage), which owns it until the kernel
// takes it: a message deleted unread closes its socket, and a ConnectionAccept made by anybody
// else carries no socket, so a number in a body never becomes one of our sockets.
//
// Ownership: the kernel owns the listener (as its CKernelConnectionListener service).
// Threads: Start and Stop run on the thread that starts and stops the kernel services; Run is the
// accept thread; GetPort on any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kernel/KernelServices.h"
#include "kernel/Message.h"
#include "platform/Socket.h"
#include "platform/Types.h"

class CKernelThread;

// ConnectionAccept as the listener makes it: the message owns the accepted socket.
class CAcceptedSocketMessage : public CMessage {
public:
    CAcceptedSocketMessage(platform::SocketHandle socket, DWORD peerAddress);
    // Hands the socket on; the message holds none afterwards.
    platform::SocketHandle TakeSocket();

private:
    platform::SocketHandle m_socket;
};

class CSocketListener : public CKernelConnectionListener {
public:
    explicit CSocketListener(CKernelThread* kernel);
    // Stops listening.
    ~CSocketListener() override;

    CSocketListener(const CSocketListener&) = delete;
    CSocketListener& operator=(const CSocketListener&) = delete;

    // 1 when listening (the accept thread runs), 0 when the port cannot be bound; the program
    // goes on either way.
    int Start() override;
    void Stop() override;
    // The port listened on; 0 while not listening.
    WORD GetPort() const { return m_port.load(); }

private:
    // The accept thread.
    void Run();

    CKernelThread* m_kernel;
    std::atomic<BOOL> m_listening{0};
    std::atomic<WORD> m_port{0};
    platform::TcpListener m_socket;  // opened and closed by Start/Stop while no accept thread runs
    std::thread m_thread;

    std::mutex m_pauseMutex;
    std::condition_variable m_pauseEnded;  // wakes an accept thread pausing after a failure
};
