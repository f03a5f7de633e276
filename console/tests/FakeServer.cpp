// A stand-in for the timing server in the console's tests. It takes the arguments the console
// passes (--home DIR --port N --lock-folder DIR [--loopback]), writes them to "<home>/arguments",
// and then behaves as TARVEX_FAKE_SERVER_MODE says:
//   ready      takes the server's lock and listens on the port at once, never completing a
//              kernel handshake;
//   wait-file  takes the lock, and listens once the file "<home>/listen" exists;
//   never      takes the lock and never listens;
//   exit       ends at once with status 4.
// It runs until it is killed.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/InstanceLock.h"
#include "platform/Socket.h"

int main(int argc, char** argv) {
    std::filesystem::path home;
    unsigned long port = 0;
    std::string recorded;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        recorded += argument + "\n";
        if (i + 1 < argc && argument == "--home")
            home = argv[i + 1];
        else if (i + 1 < argc && argument == "--port")
            port = std::strtoul(argv[i + 1], nullptr, 10);
        else if (i + 1 < argc && argument == "--lock-folder")
            platform::InstanceLock::SetFolder(argv[i + 1]);
    }
    std::ofstream(home / "arguments") << recorded;

    const char* variable = std::getenv("TARVEX_FAKE_SERVER_MODE");
    const std::string mode = variable != nullptr ? variable : "ready";
    if (mode == "exit")
        return 4;

    std::unique_ptr<platform::InstanceLock> lock = platform::InstanceLock::TryAcquire("QRV_TARVEX3_PROGRAM");
    if (!lock)
        return 3;
    if (mode == "wait-file") {
        while (!std::filesystem::exists(home / "listen"))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    platform::TcpListener listener;
    if (mode != "never" && listener.Open(platform::kIpv4Any, static_cast<WORD>(port)))
        return 5;
    for (;;)
        ::pause();
}
