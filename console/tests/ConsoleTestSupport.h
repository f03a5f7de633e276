// What the console's tests share: the one Qt application of the test program (the console's
// own, which reports exceptions that escape event handlers), a kernel that only records what the
// frame asks of it, and free ports.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "console/shell/ConsoleApp.h"
#include "kernel/KernelInterface.h"

namespace consoletest {

inline CConsoleApplication& TestApplication() {
    static CConsoleApplication* application = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "console_tests";
        static char* argv[] = {name, nullptr};
        return new CConsoleApplication(argc, argv);
    }();
    return *application;
}

// A port that nothing listens on at the moment.
inline DWORD FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    DWORD port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// A kernel that counts what the frame asks of it.
class FakeKernel : public CKernelInterface {
public:
    int local = 1;
    int shutdowns = 0;
    int connections = 0;

    BOOL RequestShutdown() override {
        ++shutdowns;
        return 1;
    }
    BOOL OpenConnection(DWORD) override {
        ++connections;
        return 1;
    }
    int GetLocalConnectionCount() override { return local; }

    void StartServices(int) override {}
    BOOL CloseAllConnections() override { return 0; }
    int IsConnected() override { return local > 0; }
    CModuleContainer* RegisterModule(ModuleInformation) override { return nullptr; }
    BOOL StartStopModule(WORD, int) override { return 0; }
    BOOL StartAllModules() override { return 0; }
    int GetRemoteConnectionCount() override { return 0; }
    std::string GetHostInformation(int) override { return {}; }
    bool FileExists(const std::string&) override { return false; }
    std::string FormatMessage(const std::string& text, int) override { return text; }
    BOOL ModifyLanguage(DWORD) override { return 0; }
    BOOL ModifyPassword(const std::string&) override { return 0; }
    CModuleContainer* ModuleGetHead(ModuleCursor&) override { return nullptr; }
    CModuleContainer* ModuleGetNext(ModuleCursor&) override { return nullptr; }
    CModuleContainer* ModuleFind(WORD) override { return nullptr; }
    void ScanNetwork() override {}
    CAvailableServer* AvailableServerGetHead() override { return nullptr; }
    CAvailableServer* AvailableServerGetNext() override { return nullptr; }
    CAvailableServer* AvailableServerFind(DWORD) override { return nullptr; }
};

}  // namespace consoletest
