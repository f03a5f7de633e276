// The second program of the file-service tests: a timing-server kernel whose only module is the
// file server, listening for consoles on a free port.
//
//   FileServerHost --home DIR
//
// Writes "PID <decimal>", "PORT <n>" and "READY"; the end of its input shuts the kernel down,
// after which it writes "STOPPED" and ends with status 0.
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "common/Package.h"
#include "kernel/KernelCallback.h"
#include "kernel/KernelMessageId.h"
#include "kernel/KernelThread.h"
#include "kernel/SocketListener.h"
#include "platform/Path.h"
#include "platform/Socket.h"
#include "server/fileserver/FileServer.h"

namespace {

// Each line is flushed at once because the parent process waits for it. A stdout that is a pipe is
// normally block buffered, so without the flush "READY" would stay in the buffer while both
// processes wait.
void Print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class HostPackage : public CPackage {
public:
    HostPackage() {
        m_packageNumber = 4;
        m_kernelVersion = 0x03010233;
        m_productVersion = 0x03010233;
        m_productName = "Tarvex";
        m_port = 0;  // a free port, told on the output
    }
};

class HostCallback : public CKernelCallback {
public:
    HostCallback() { SetWindow(this); }
    void ShowError(const CQRVException& exception) override { Print("ERROR " + exception.TraceText()); }
    void* CreateDockableWindow(const std::string&, DWORD, DWORD, DWORD, DWORD, DWORD) override {
        return nullptr;
    }

    // The counts are never reset, so a code that arrived before the call satisfies the wait at
    // once. The result is false when 30 seconds pass without it. `code` indexes m_seen directly
    // and must not exceed kWindowCodeLast.
    bool WaitForCode(DWORD code) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_seen[code] > 0; });
    }

protected:
    int PostWindowMessage(void*, DWORD windowMessage, std::uintptr_t, DWORD) override {
        // The subtraction is unsigned: a message number one below the base becomes 0xFFFFFFFF, so
        // the single upper bound check below also drops messages from under the range.
        DWORD code = windowMessage - kWindowMessageBase;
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

}  // namespace

int main(int argc, char** argv) {
    platform::IgnoreSigPipe();
    if (argc != 3 || std::string(argv[1]) != "--home") {
        std::fprintf(stderr, "usage: FileServerHost --home DIR\n");
        return 2;
    }
    platform::ProgramFolder::Set(argv[2]);
    HostPackage package;
    package.Initialize();
    CPackage::SetProgramPackage(&package);
    Print(fmt::format("PID {}", package.GetProcessId()));

    HostCallback callback;
    // Borrowed pointer: the services returned by the factory own the listener. It is set only when
    // the factory runs, and it is used below only while the kernel exists; if it is still null,
    // the port is told as 0.
    CSocketListener* listener = nullptr;
    KernelServicesFactory services = [&](CKernelThread& kernel, DWORD) {
        CKernelServices made;
        auto created = std::make_unique<CSocketListener>(&kernel);
        listener = created.get();
        made.listener = std::move(created);
        return made;
    };
    int status = 0;
    {
        // The inner block destroys the kernel before the program package is unregistered and
        // before the callback, which it holds by pointer, goes away.
        CKernelThread kernel(&callback, kProgramTypeServer, 0, services);
        kernel.RegisterModule(FileServerModuleInformation());
        kernel.StartServices(0);
        kernel.StartAllModules();
        callback.WaitForCode(CKernelCallback::kWindowCodeModuleInitialized);
        Print(fmt::format("PORT {}", listener != nullptr ? listener->GetPort() : 0));
        Print("READY");
        std::string line;
        // A line "quit" ends the wait as well as the end of input; other lines are ignored.
        while (std::getline(std::cin, line) && line != "quit") {
        }
        kernel.RequestShutdown();
        // If the stop is not reported in time, the status is 1, which the parent test sees as a
        // failed shutdown.
        if (!callback.WaitForCode(CKernelCallback::kWindowCodeAllModulesStopped))
            status = 1;
    }
    CPackage::SetProgramPackage(nullptr);
    Print("STOPPED");
    return status;
}
