// What the console's command line chooses ("--port N", "--lock-folder DIR", "--loopback", read by
// the inherited Parse; "--home DIR" is taken by platform::ProgramFolder before), and the times
// that tests shorten.
#pragma once

#include <chrono>
#include <filesystem>

#include "platform/ProgramOptions.h"

struct CConsoleOptions : platform::ProgramOptions {
    // How long the splash window shows; 0: not at all.
    std::chrono::milliseconds splashTime{5000};
    // How long a server may take to be ready, and a connection to open.
    std::chrono::milliseconds serverReadyTimeout{30000};
    std::chrono::milliseconds connectionTimeout{20000};
    // The server program; empty: TarvexServer beside the console's executable.
    std::filesystem::path serverProgram;
};
