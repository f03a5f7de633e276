// TarvexServer [--home DIR] [--port N] [--lock-folder DIR] [--loopback]
//
// The timing server. Runs until SIGTERM or SIGINT, which stop it in order, or (on a desktop with a
// system tray) until the operator exits it from the tray menu. Exit status: 0 after an orderly
// stop or when there is no usable network interface, 1 when the kernel cannot be made or an error
// ended it, 2 for a bad command line, 3 when another server already runs.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "common/TarvexPackage.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"
#include "platform/InstanceLock.h"
#include "platform/Path.h"
#include "platform/Socket.h"
#include "server/shell/ServerDesktop.h"
#include "server/shell/TarvexServer.h"

#if defined(__SANITIZE_ADDRESS__)
// Leaks that are not ours: on a desktop, fontconfig and the D-Bus library keep what they set up
// until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif

namespace {

// The product package with the kernel port the command line chose.
class CServerPackage : public CTarvexPackage {
public:
    void SetPort(DWORD port) { m_port = port; }
};

}  // namespace

int main(int argc, char** argv) {
    // Blocked here, before any thread exists, so that every thread inherits the mask and only the
    // signal thread below takes SIGTERM and SIGINT.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A shell starts background programs with SIGINT ignored, and an ignored signal never reaches
    // sigwait; blocked as they are, the default actions never run.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    platform::IgnoreSigPipe();

    int status = 0;
    try {
        platform::ProgramFolder::Initialise(argc, argv);
        CServerOptions options;
        std::string error;
        if (!CServerOptions::Parse(argc, argv, options, error)) {
            std::fprintf(stderr,
                         "TarvexServer: %s\nusage: TarvexServer [--home DIR] [--port N] [--lock-folder DIR] "
                         "[--loopback]\n",
                         error.c_str());
            return 2;
        }
        if (!options.lockFolder.empty())
            platform::InstanceLock::SetFolder(options.lockFolder);

        auto package = std::make_unique<CServerPackage>();
        if (options.kernelPort != 0)
            package->SetPort(options.kernelPort);
        CPackage::SetProgramPackage(package.get());
        package->Initialize();
        // A computer without a network still serves the consoles of its own.
        package->SetLoopbackAllowed(true);
        if (!options.loopbackOnly && !package->FindLocalInterface()) {
            CPackage::SetProgramPackage(nullptr);
            return 0;
        }

        // Null without a display: every question then takes its safe answer.
        std::unique_ptr<CServerDesktop> desktop = OpenServerDesktop(argc > 0 ? argv[0] : nullptr);

        std::string lockError;
        std::unique_ptr<platform::InstanceLock> lock =
            platform::InstanceLock::TryAcquire(package->GetProgramSemaphoreName(), &lockError);
        if (!lock) {
            std::fprintf(stderr, "TarvexServer: There's already a server running. (%s)\n", lockError.c_str());
            if (desktop)
                desktop->ShowWarning("There's already a server running.\nPress OK to close this one.",
                                     "Server warning.");
            desktop.reset();
            CPackage::SetProgramPackage(nullptr);
            return 3;
        }

        std::printf("TarvexServer: process %lu, kernel port %lu, program folder %s\n",
                    static_cast<unsigned long>(package->GetProcessId()),
                    static_cast<unsigned long>(package->GetPort()), package->GetProgramFolder().c_str());
        std::fflush(stdout);
        auto server = std::make_unique<CTarvexServer>(desktop.get());
        std::atomic<bool> ending{false};
        std::thread signalThread([&] {
            for (;;) {
                int signal = 0;
                if (sigwait(&stopSignals, &signal) != 0 || ending.load())
                    return;
                server->RequestStop();
            }
        });
        try {
            if (!server->Run())
                status = 1;
        } catch (CQRVException* e) {
            CQRVExceptionPtr exception(e);
            status = 1;
            server->ShowError(*exception);
        }
        ending.store(true);
        pthread_kill(signalThread.native_handle(), SIGTERM);
        signalThread.join();
        server.reset();
        desktop.reset();
        lock.reset();
        CPackage::SetProgramPackage(nullptr);
        std::printf("TarvexServer: stopped\n");
        std::fflush(stdout);
    } catch (CQRVException* e) {
        ReportException("TarvexServer: error", CQRVExceptionPtr(e));
        status = 1;
    }
    return status;
}
