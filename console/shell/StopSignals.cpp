/*
 * Carries a signal from the handler to the object's own thread through a socket pair. The handler
 * uses only g_writeEnd, the constructor and the destructor set and clear it, and OnReadable
 * empties the other end and calls the stop function. The file-wide variables hold one pair and one
 * set of previous handlers, so two objects must not exist at once.
 */
#include "console/shell/StopSignals.h"

#include <QtCore/QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "kernel/ErrorReporter.h"

namespace {

// The socket pair's write end for the handler; -1 while no object is there.
volatile sig_atomic_t g_writeEnd = -1;
int g_readEnd = -1;
struct sigaction g_previousInt {};
struct sigaction g_previousTerm {};

void OnSignal(int) {
    const int saved = errno;
    const int fd = g_writeEnd;
    if (fd >= 0) {
        const char byte = 1;
        // A full pair already holds a pending stop; losing this byte loses nothing.
        [[maybe_unused]] ssize_t written = ::write(fd, &byte, 1);
    }
    // A failed write sets errno, and the interrupted code may be about to read its own value.
    errno = saved;
}

}  // namespace

CStopSignals::CStopSignals(std::function<void()> stop) : m_stop(std::move(stop)) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) {
        ReportProblem("Tarvex: no stop on SIGINT and SIGTERM (socketpair failed)");
        return;
    }
    g_readEnd = pair[0];
    // Set before the handlers go in, so that the first signal already finds a descriptor.
    g_writeEnd = pair[1];

    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, &g_previousInt) != 0 ||
        ::sigaction(SIGTERM, &action, &g_previousTerm) != 0) {
        ReportProblem("Tarvex: no stop on SIGINT and SIGTERM (sigaction failed)");
        g_writeEnd = -1;
        ::close(pair[0]);
        ::close(pair[1]);
        g_readEnd = -1;
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_readEnd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { OnReadable(); });
}

CStopSignals::~CStopSignals() {
    if (!m_notifier)
        return;
    // The notifier goes before the descriptor it watches is closed.
    m_notifier.reset();
    ::sigaction(SIGINT, &g_previousInt, nullptr);
    ::sigaction(SIGTERM, &g_previousTerm, nullptr);
    const int writeEnd = g_writeEnd;
    g_writeEnd = -1;
    ::close(writeEnd);
    ::close(g_readEnd);
    g_readEnd = -1;
}

void CStopSignals::OnReadable() {
    char bytes[16];
    ssize_t count = 0;
    int arrived = 0;
    // The pair is non-blocking, so read returns -1 once it is empty and ends the loop; three
    // waiting bytes give one call.
    while ((count = ::read(g_readEnd, bytes, sizeof bytes)) > 0)
        arrived += static_cast<int>(count);
    // Several signals before the loop came round ask for the same stop.
    if (arrived > 0)
        m_stop();
}
