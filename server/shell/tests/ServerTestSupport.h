// Shared pieces of the timing server's end-to-end tests: free ports, file text, a data-root
// callback that hears nothing it needs, and this test process as a console whose kernel hosts the
// test's modules and is connected to a real server. Every wait has a deadline; nothing sleeps.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/IniFile.h"
#include "datamodel/Data.h"
#include "datamodel/tests/QuietCallback.h"
#include "kernel/tests/ServiceModuleSupport.h"
#include "kernel/tests/TestHostProcess.h"
#include "platform/tests/FreePort.h"

namespace servertest {

using ::FreePort;

// Server.ini lines that keep the decoder UDP service off its fixed ports, send no datagram to the
// decoders' ports (where a simulator of the computer, started by hand, would answer and join the
// test's decoder list) and probe no serial line. Every server the support starts has them (see
// ApplyQuietSettings); a test names them only to say so. A test that wants its own decoder found
// names that decoder's address and ports.
inline constexpr const char* kQuietDecoders =
    "[DecoderUDP]\r\nPulsor2Port=0\r\nPulsor3Port=0\r\nPulsor2DecoderPort=0\r\nPulsor3DecoderPort=0\r\n"
    "Destination=127.0.0.1\r\nProbeLastCOM=0\r\n";

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The data folder of a server started as TarvexServerRefusingDisk (see
// server/shell/tests/RefusingDiskServer.cpp) refuses writes of one call kind between Refuse and
// TakeWrites. Made before the server starts (it names the folders in the environment the server
// inherits); the environment is cleared when it goes.
class DiskRefusal {
public:
    DiskRefusal(const std::filesystem::path& home, const std::filesystem::path& control)
        : m_control(control) {
        std::filesystem::create_directories(home / "Data");
        ::setenv("TARVEX_TEST_REFUSE_FILE", m_control.c_str(), 1);
        ::setenv("TARVEX_TEST_REFUSE_FOLDER", std::filesystem::canonical(home / "Data").c_str(), 1);
    }
    ~DiskRefusal() {
        ::unsetenv("TARVEX_TEST_REFUSE_FILE");
        ::unsetenv("TARVEX_TEST_REFUSE_FOLDER");
    }
    DiskRefusal(const DiskRefusal&) = delete;
    DiskRefusal& operator=(const DiskRefusal&) = delete;
    // `kind`: open, write, pwrite, fsync, fdatasync, ftruncate, rename or all; `error` an errno.
    void Refuse(const char* kind, int error) { std::ofstream(m_control) << kind << " " << error << "\n"; }
    void TakeWrites() { std::filesystem::remove(m_control); }

private:
    std::filesystem::path m_control;
};

// The orderly stop of a server process that runs: SIGTERM, and the server saves everything before
// it ends with status 0.
inline void StopServer(TestHostProcess* server) {
    if (server != nullptr && server->GetPid() > 0) {
        ::kill(server->GetPid(), SIGTERM);
        EXPECT_EQ(server->Stop(std::chrono::seconds(20)), 0);
    }
}

// What a program of a test keeps to this computer: discovery multicast on the loopback
// interface, the decoder UDP service off its fixed ports and without datagrams, no serial
// line probed, and the time server, the web server and the scoreboard output off their fixed
// ports. Keys of a program folder's file that a test set itself stay as the test set them.
struct QuietSetting {
    const char* file;
    const char* section;
    const char* key;
    const char* value;
};
inline constexpr QuietSetting kQuietSettings[] = {
    {"Server.ini", "System", "TimePort", "0"},
    {"Server.ini", "System", "MulticastInterface", "127.0.0.1"},
    {"Server.ini", "WebServer", "Port", "0"},
    {"Server.ini", "DecoderUDP", "Pulsor2Port", "0"},
    {"Server.ini", "DecoderUDP", "Pulsor3Port", "0"},
    {"Server.ini", "DecoderUDP", "Pulsor2DecoderPort", "0"},
    {"Server.ini", "DecoderUDP", "Pulsor3DecoderPort", "0"},
    {"Server.ini", "DecoderUDP", "Destination", "127.0.0.1"},
    {"Server.ini", "DecoderUDP", "ProbeLastCOM", "0"},
    {"Scoreboard.ini", "Modules\\Datafeed", "KSEnable", "0"},
    {"Console.ini", "System", "MulticastInterface", "127.0.0.1"},
    {"Console.ini", "System", "TimePort", "0"},
};

// Adds to the files of the program folder `home` (Config/) every quiet setting they lack.
inline void ApplyQuietSettings(const std::filesystem::path& home) {
    std::filesystem::create_directories(home / "Config");
    std::map<std::string, std::unique_ptr<CIniFile>> files;
    for (const QuietSetting& setting : kQuietSettings) {
        auto& file = files[setting.file];
        if (!file) {
            file = std::make_unique<CIniFile>((home / "Config" / setting.file).string());
            file->Load();
        }
        if (file->FindItem(setting.section, setting.key) == nullptr)
            file->Write(setting.section, setting.key, setting.value);
    }
    for (auto& [name, file] : files)
        file->Save();
}

// Config/Server.ini of the program folder `home`: `lines` (sections of their own), then the quiet
// settings (ApplyQuietSettings) that the lines do not set otherwise.
inline void WriteServerIni(const std::filesystem::path& home, const std::string& lines = {}) {
    std::filesystem::create_directories(home / "Config");
    std::ofstream(home / "Config" / "Server.ini", std::ios::binary | std::ios::trunc) << lines;
    ApplyQuietSettings(home);
}

// Starts the timing server of this build as `server` on the program folder `home` with the quiet
// settings, reachable at loopback only, on kernel port `port`, with its single-instance lock in
// `locks`; true once the server runs.
inline bool LaunchServer(TestHostProcess& server, const std::filesystem::path& home,
                         const std::filesystem::path& locks, DWORD port,
                         const char* program = TARVEX_SERVER) {
    ApplyQuietSettings(home);
    return server.Start(program, {"--home", home.string(), "--port", std::to_string(port), "--lock-folder",
                                  locks.string(), "--loopback"}) &&
           server.WaitForLine("TarvexServer: running").has_value();
}

// LaunchServer on a free kernel port, returned in `port` (a fatal failure when the server does not
// run). The caller writes the program folder's configuration first and stops the process with
// StopServer.
inline void StartServer(TestHostProcess& server, const std::filesystem::path& home,
                        const std::filesystem::path& locks, DWORD* port,
                        const char* program = TARVEX_SERVER) {
    *port = FreePort();
    ASSERT_TRUE(LaunchServer(server, home, locks, *port, program));
}

class ConsolePackage : public kerneltest::TestPackage {
public:
    void SetPort(DWORD port) { m_port = port; }
};

// This process as a console: its package, a console kernel with the test's modules and the
// recording callback (which acts as the user-interface thread while the test pumps), connected
// to the timing server on `port` of this computer.
class TestConsole {
public:
    ~TestConsole() { Stop(); }

    // Starts the kernel with `modules` on the program folder `folder` and connects it; returns
    // when every module is initialised and the server's configuration has arrived (a fatal
    // failure otherwise).
    void Start(DWORD port, const std::filesystem::path& folder,
               const std::vector<ModuleInformation>& modules) {
        servicetest::ServiceRegistry::Get().Reset();
        platform::ProgramFolder::Set(folder);
        m_package.SetPort(port);
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_callback = std::make_unique<kerneltest::TestCallback>();
        m_kernel = std::make_unique<CKernelThread>(m_callback.get(), kProgramTypeConsole, 0,
                                                   [](CKernelThread&, DWORD) { return CKernelServices{}; });
        for (const ModuleInformation& module : modules)
            m_kernel->RegisterModule(module);
        m_kernel->StartAllModules();
        ASSERT_TRUE(
            m_callback->WaitForCode(CKernelCallback::kWindowCodeModuleInitialized, modules.size(), true));
        m_kernel->OpenConnection(kerneltest::kLocalAddress);
        ASSERT_TRUE(m_callback->WaitForCode(CKernelCallback::kWindowCodeServerConfiguration, 1, true));
        for (const auto& post : m_callback->Posts())
            if (post.code == CKernelCallback::kWindowCodeServerConfiguration)
                m_serverComputer = post.value;
    }

    // Stops every module of the console and forgets the package.
    void Stop() {
        if (m_kernel) {
            m_kernel->RequestShutdown();
            EXPECT_TRUE(m_callback->WaitForCode(CKernelCallback::kWindowCodeAllModulesStopped, 1, true));
            m_kernel.reset();
        }
        CPackage::SetProgramPackage(nullptr);
    }

    // Sends the messages (code, body), in order, from the service module of type `from` to the
    // module of type `to` of the server process; returns when the module has sent them.
    void Send(WORD from, WORD to, DWORD serverProcess,
              const std::vector<std::pair<WORD, std::vector<BYTE>>>& messages) {
        const DWORD computer = m_serverComputer;
        const int slot =
            servicetest::ServiceRegistry::Get().AddAction([=](servicetest::ServiceModule& module) {
                for (const auto& [code, body] : messages) {
                    auto message = std::make_unique<CMessage>(code, to, serverProcess, computer);
                    if (!body.empty())
                        message->WriteBytes(body.data(), static_cast<DWORD>(body.size()));
                    module.Send(std::move(message));
                }
            });
        auto run = std::make_unique<CMessage>(servicetest::kRun, from, 0, 0);
        run->SetSpecial(servicetest::kTestSource, m_package.GetProcessId(), kerneltest::kLocalAddress, 0, 0,
                        0);
        *run << slot;
        m_kernel->PushMessage(std::move(run));
        std::optional<std::string> error = servicetest::ServiceRegistry::Get().WaitForAction(slot);
        ASSERT_TRUE(error.has_value());
        ASSERT_EQ(*error, "");
    }

    // Sends one message as Send does and returns the body of the next message of that code from
    // a module of type `to` to arrive at `from`.
    std::vector<BYTE> Ask(WORD from, WORD to, DWORD serverProcess, WORD code, const std::vector<BYTE>& body) {
        auto record = servicetest::ServiceRegistry::Get().Record(from);
        auto countOf = [&] {
            size_t count = 0;
            for (const servicetest::Incoming& in : record->incoming)
                count += in.code == code && in.sourceType == to ? 1 : 0;
            return count;
        };
        size_t before = 0;
        {
            std::lock_guard<std::mutex> lock(record->mutex);
            before = countOf();
        }
        Send(from, to, serverProcess, {{code, body}});
        EXPECT_TRUE(record->Wait([&] { return countOf() > before; }))
            << "no answer to code " << code << " from module type " << to;
        std::lock_guard<std::mutex> lock(record->mutex);
        for (auto it = record->incoming.rbegin(); it != record->incoming.rend(); ++it)
            if (it->code == code && it->sourceType == to)
                return it->body;
        return {};
    }

    kerneltest::TestCallback& Callback() { return *m_callback; }
    CKernelThread& Kernel() { return *m_kernel; }
    bool IsRunning() const { return m_kernel != nullptr; }
    DWORD GetServerComputer() const { return m_serverComputer; }
    ConsolePackage& Package() { return m_package; }

private:
    ConsolePackage m_package;
    std::unique_ptr<kerneltest::TestCallback> m_callback;
    std::unique_ptr<CKernelThread> m_kernel;
    DWORD m_serverComputer = 0;
};

}  // namespace servertest
