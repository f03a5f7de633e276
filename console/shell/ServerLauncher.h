// CServerLauncher: how the console makes sure that the timing server of its computer runs before
// it connects. The server holds its single-instance lock (the package's program semaphore name)
// for as long as it runs; a console that finds the lock held uses that server. Otherwise it starts
// TarvexServer itself, without a shell, passing its own program folder, kernel port and lock
// folder, and waits until the server is ready: the lock is held and the kernel port answers.
//
// What can go wrong is reported, never passed over: the server program is missing or cannot be
// started, it ends before it is ready, or it is not ready within the time limit. A server started
// meanwhile by someone else (the lock is held, our own start ended) is waited for like our own; a
// server found that ends while it is waited for (it was ending) is followed by one started here.
//
// The caller blocks while it waits; the console does so before its main window shows.
// Threads: one object per thread. Qt-free.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Types.h"

struct CServerLaunchSettings {
    // The server's executable.
    std::filesystem::path program;
    // The program folder both programs share (--home).
    std::filesystem::path home;
    // The kernel port (--port); the port probed.
    DWORD port = 0;
    // The address the console connects to; the port is probed there.
    DWORD address = 0;
    // The server's single-instance lock, in the lock folder of platform::InstanceLock (which is
    // passed on as --lock-folder).
    std::string lockName;
    // Serve the consoles of this computer only (--loopback).
    bool loopbackOnly = false;
    // How long a server may take until it is ready.
    std::chrono::milliseconds readyTimeout{30000};
    // How often readiness is checked meanwhile.
    std::chrono::milliseconds pollInterval{50};
};

class CServerLauncher {
public:
    enum class Outcome {
        Running,  // a server held the lock already
        Started,  // started here and ready
        Failed,   // see the error
    };
    enum class Failure {
        None,
        ProgramMissing,  // no executable file at the program's path
        StartFailed,     // the process could not be made; the error says why
        Ended,           // it ended before it was ready; the error says how
        NotReady,        // not ready within the time limit
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        Failure failure = Failure::None;
        // The server process started here, or -1.
        pid_t process = -1;
        // The system's reason, when there is one.
        std::string error;
    };

    explicit CServerLauncher(CServerLaunchSettings settings);

    // Finds the running server or starts one, and waits until it is ready.
    Result FindOrStartServer();

    // The arguments the server is started with, after its name.
    std::vector<std::string> GetServerArguments() const;
    // True when the server's lock is held now.
    bool IsServerRunning() const;
    // True when the kernel port accepts a connection now.
    bool IsPortAnswering() const;

    const CServerLaunchSettings& GetSettings() const { return m_settings; }

private:
    // Waits until the lock is held and the port answers; `process` (when not -1) is the server
    // started here, whose early end is noticed.
    Result WaitUntilReady(Outcome outcome, pid_t process);

    CServerLaunchSettings m_settings;
};
