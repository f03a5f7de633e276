// A TCP port that nothing listens on at the moment, for tests that start servers side by side.
// Another program may take it before the test does; tests that must be sure use port 0.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <random>

#include "platform/Types.h"

namespace freeport_detail {

inline bool Bindable(WORD port, DWORD* bound) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (ok)
        *bound = ntohs(address.sin_port);
    ::close(fd);
    return ok;
}

}  // namespace freeport_detail

// The port comes from below the range the system hands out for outgoing connections (32768 and
// up on Linux): a port from that range can be taken as the local end of any connection a test
// opens between the choice and the server's bind, and the server then listens nowhere. Below it,
// only another listener takes a port, and the bind check sees that.
inline DWORD FreePort() {
    constexpr unsigned kFirst = 20000;
    constexpr unsigned kCount = 12000;
    static std::atomic<unsigned> next{std::random_device{}() % kCount};
    DWORD port = 0;
    for (int attempt = 0; attempt < 256; ++attempt) {
        const unsigned candidate = kFirst + next.fetch_add(7919) % kCount;
        if (freeport_detail::Bindable(static_cast<WORD>(candidate), &port))
            return port;
    }
    return freeport_detail::Bindable(0, &port) ? port : 0;
}
