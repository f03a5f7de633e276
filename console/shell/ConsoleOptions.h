// What the console's command line chooses: everything that a test or a second installation points
// elsewhere. The program folder ("--home DIR", TARVEX_HOME) is taken by platform::ProgramFolder
// before these are read.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/Types.h"

struct CConsoleOptions {
    // Kernel port of the server; 0 keeps the package's port.
    DWORD kernelPort = 0;
    // Folder of the single-instance locks; empty keeps the lock's default.
    std::filesystem::path lockFolder;
    // Connect over the loopback interface (and start the server so), whatever networks exist.
    bool loopbackOnly = false;

    // Not on the command line; tests shorten them.
    // How long the splash window shows.
    std::chrono::milliseconds splashTime{5000};
    // How long a server may take to be ready, and a connection to open.
    std::chrono::milliseconds serverReadyTimeout{30000};
    std::chrono::milliseconds connectionTimeout{20000};
    // The server program; empty: TarvexServer beside the console's executable.
    std::filesystem::path serverProgram;

    // Reads "--port N", "--lock-folder DIR" and "--loopback". False and `error` set for anything
    // else.
    static bool Parse(int argc, char** argv, CConsoleOptions& options, std::string& error);
};
