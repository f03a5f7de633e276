// The command line that the timing server and the consoles share beside "--home DIR" (which
// ProgramFolder takes): everything a test or a second installation on the same computer points
// elsewhere.
//
//   --port N           the kernel port (1-65535); 0 (not given) keeps the package's port
//   --lock-folder DIR  the folder of the single-instance locks
//   --loopback         use the loopback interface only, whatever networks exist
//
// Threads: any; no state.
#pragma once

#include <filesystem>
#include <string>

#include "platform/Types.h"

namespace platform {

struct ProgramOptions {
    DWORD kernelPort = 0;
    std::filesystem::path lockFolder;
    bool loopbackOnly = false;

    // Reads the options after the program's name. False and `error` set for anything else.
    static bool Parse(int argc, char** argv, ProgramOptions& options, std::string& error);
};

}  // namespace platform
