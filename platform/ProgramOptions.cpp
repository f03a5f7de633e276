/*
 * Walks the command line once, left to right, and stops at the first argument it cannot take.
 */
#include "platform/ProgramOptions.h"

#include <cstdlib>

namespace platform {

bool ProgramOptions::Parse(int argc, char** argv, ProgramOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--loopback") {
            options.loopbackOnly = true;
            continue;
        }
        // An option that needs a value but stands last falls through to the unknown-argument error
        // below.
        if ((argument == "--port" || argument == "--lock-folder") && i + 1 < argc) {
            std::string value = argv[++i];
            if (argument == "--lock-folder") {
                options.lockFolder = value;
                continue;
            }
            char* end = nullptr;
            unsigned long port = std::strtoul(value.c_str(), &end, 10);
            // strtoul stops at the first character it cannot use, so "80x" leaves `end` on the x
            // and is refused.
            if (value.empty() || *end != '\0' || port == 0 || port > 65535) {
                error = "not a port number: " + value;
                return false;
            }
            options.kernelPort = static_cast<DWORD>(port);
            continue;
        }
        error = "unknown argument: " + argument;
        return false;
    }
    return true;
}

}  // namespace platform
