// The second program of the connection tests and benchmarks: a server or console kernel with one
// echo module, driven through its arguments, its input and its output (see KernelTestHost.h).
#include "kernel/tests/KernelTestHost.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "common/IniFile.h"
#include "common/Package.h"
#include "kernel/BaseModule.h"
#include "kernel/KernelCallback.h"
#include "kernel/KernelMessageId.h"
#include "kernel/KernelThread.h"
#include "kernel/SocketListener.h"
#include "platform/InstanceLock.h"
#include "platform/Path.h"
#include "platform/Socket.h"

namespace {

using namespace kerneltesthost;

std::mutex g_outputMutex;

void Print(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_outputMutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class HostPackage : public CPackage {
public:
    explicit HostPackage(WORD port) {
        m_packageNumber = 4;
        m_kernelVersion = 0x03010233;
        m_productVersion = 0x03010233;
        m_productName = "Tarvex";
        m_port = port;
    }
};

class EchoModule : public CBaseModule {
public:
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override {
        switch (message.GetCode()) {
            case kNote: {
                int value = -1;
                if (message.GetBytesLeft() >= 4)
                    message >> value;
                Print(fmt::format("NOTE {} {}", value, message.GetSourceType()));
                return nullptr;
            }
            case kRequest: {
                if (message.GetDataLength() != 4)
                    return nullptr;  // a reply, or not a request of ours
                int value = 0;
                message >> value;
                auto reply = std::make_unique<CMessage>(kRequest, message);
                *reply << value + 1 << 0;
                return reply;
            }
            case kAsk: {
                WORD type = 0;
                DWORD process = 0;
                DWORD computer = 0;
                int value = 0;
                message >> type >> process >> computer >> value;
                auto request = std::make_unique<CMessage>(kRequest, type, process, computer);
                *request << value;
                std::unique_ptr<CMessage> answer = KernelRequestMessage(std::move(request));
                int result = -1;
                if (answer && answer->GetBytesLeft() >= 4)
                    *answer >> result;
                auto note = std::make_unique<CMessage>(
                    kNote, message.GetSourceType(), message.GetSourceProcess(), message.GetSourceComputer());
                *note << result;
                Send(std::move(note));
                Print(fmt::format("ASKED {}", result));
                return nullptr;
            }
            case kCount:
                ++m_counted;
                return nullptr;
            default:
                return nullptr;
        }
    }
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) override {
        Print(fmt::format("MODULE {} {} {} {}", moduleType, processId, platform::FormatIpv4(computerAddress),
                          running));
    }

private:
    long long m_counted = 0;
};

CBaseModule* CreateEcho() {
    return new EchoModule;
}

class HostCallback : public CKernelCallback {
public:
    HostCallback() { SetWindow(this); }
    void ShowError(const CQRVException& exception) override { Print("ERROR " + exception.TraceText()); }
    void* CreateDockableWindow(const std::string&, DWORD, DWORD, DWORD, DWORD, DWORD) override {
        return nullptr;
    }

    bool WaitForCode(DWORD code) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_seen[code] > 0; });
    }

protected:
    int PostWindowMessage(void*, DWORD windowMessage, std::uintptr_t, DWORD value) override {
        DWORD code = windowMessage - kWindowMessageBase;
        Print(fmt::format("CODE {} {}", code,
                          code == kWindowCodeConnectionOpened || code == kWindowCodeServerConfiguration
                              ? platform::FormatIpv4(value)
                              : std::to_string(value)));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (code <= kWindowCodeLast)
                ++m_seen[code];
        }
        m_changed.notify_all();
        return 1;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_seen[kWindowCodeLast + 1] = {};  // guarded by m_mutex
};

std::string Argument(int argc, char** argv, const std::string& name, const std::string& fallback = "") {
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name)
            return argv[i + 1];
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    platform::IgnoreSigPipe();
    std::string role = Argument(argc, argv, "--role", "server");
    std::string home = Argument(argc, argv, "--home");
    std::string lockFolder = Argument(argc, argv, "--lock-folder");
    if (home.empty() || lockFolder.empty() || (role != "server" && role != "console")) {
        std::fprintf(stderr,
                     "usage: KernelTestHost --role server|console --home DIR --lock-folder DIR "
                     "[--port N] [--password TEXT] [--connect a.b.c.d]\n");
        return 2;
    }
    bool server = role == "server";
    auto port = static_cast<WORD>(std::stoi(Argument(argc, argv, "--port", "0")));
    std::string password = Argument(argc, argv, "--password");
    std::optional<DWORD> connect = platform::ParseIpv4(Argument(argc, argv, "--connect", "127.0.0.1"));
    if (!connect)
        return 2;

    std::filesystem::create_directories(home);
    platform::ProgramFolder::Set(home);
    platform::InstanceLock::SetFolder(lockFolder);
    std::unique_ptr<platform::InstanceLock> lock =
        platform::InstanceLock::TryAcquire("KernelTestHost-" + role);
    if (!lock) {
        Print("LOCKED");
        return 3;
    }
    if (server && !password.empty()) {
        std::filesystem::create_directories(std::filesystem::path(home) / "Config");
        CIniFile settings((std::filesystem::path(home) / "Config" / "Server.ini").string());
        settings.Write(CKernelThread::kSettingsSection, "Remote", password);
        settings.Save();
    }

    HostPackage package(port);
    package.Initialize();
    CPackage::SetProgramPackage(&package);
    Print(fmt::format("PID {}", package.GetProcessId()));

    HostCallback callback;
    CSocketListener* listener = nullptr;
    KernelServicesFactory services = [&](CKernelThread& kernel, DWORD) {
        CKernelServices made;
        if (server) {
            auto created = std::make_unique<CSocketListener>(&kernel);
            listener = created.get();
            made.listener = std::move(created);
        }
        return made;
    };
    int status = 0;
    {
        CKernelThread kernel(&callback, server ? kProgramTypeServer : kProgramTypeConsole, 0, services);
        kernel.RegisterModule(
            MakeModuleInformation(0, kEchoModuleType, "Echo", 0x03010233, 0x03000233, 0, &CreateEcho));
        kernel.StartServices(0);
        kernel.StartAllModules();
        callback.WaitForCode(CKernelCallback::kWindowCodeModuleInitialized);
        if (server)
            Print(fmt::format("PORT {}", listener ? listener->GetPort() : 0));
        else
            kernel.OpenConnection(*connect);
        Print("READY");

        std::string line;
        while (std::getline(std::cin, line) && line != "quit") {
            if (line == "closeall")
                kernel.CloseAllConnections();
        }
        kernel.RequestShutdown();
        if (!callback.WaitForCode(CKernelCallback::kWindowCodeAllModulesStopped))
            status = 1;
    }
    CPackage::SetProgramPackage(nullptr);
    Print("STOPPED");
    return status;
}
