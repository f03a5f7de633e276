#include "console/shell/ServerLauncher.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "kernel/QRVException.h"
#include "platform/InstanceLock.h"
#include "platform/Socket.h"
#include "platform/Spawn.h"

namespace {

// How long one probe of the kernel port may take.
constexpr int kProbeTimeoutMs = 500;

bool IsExecutableFile(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// "status N" or "signal N" of a process that has ended.
std::string DescribeEnd(int status) {
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

}  // namespace

CServerLauncher::CServerLauncher(CServerLaunchSettings settings) : m_settings(std::move(settings)) {}

std::vector<std::string> CServerLauncher::GetServerArguments() const {
    QRV_TRY {
        std::vector<std::string> arguments{"--home",        m_settings.home.string(),
                                           "--port",        std::to_string(m_settings.port),
                                           "--lock-folder", platform::InstanceLock::GetFolder().string()};
        if (m_settings.loopbackOnly)
            arguments.emplace_back("--loopback");
        return arguments;
    }
    QRV_CATCH("CServerLauncher::GetServerArguments()")
}

bool CServerLauncher::IsServerRunning() const {
    return platform::InstanceLock::IsHeld(m_settings.lockName);
}

bool CServerLauncher::IsPortAnswering() const {
    QRV_TRY {
        // The server takes the connection as a handshake that never completes and forgets it.
        platform::TcpConnection probe;
        return !probe.Connect(m_settings.address, static_cast<WORD>(m_settings.port), kProbeTimeoutMs);
    }
    QRV_CATCH("CServerLauncher::IsPortAnswering()")
}

CServerLauncher::Result CServerLauncher::FindOrStartServer() {
    QRV_TRY {
        if (IsServerRunning()) {
            Result found = WaitUntilReady(Outcome::Running, -1);
            // A server that was ending as it was found lets its lock go: this one starts anew.
            if (found.outcome != Outcome::Failed || found.failure != Failure::Ended)
                return found;
        }

        Result result;
        if (!IsExecutableFile(m_settings.program)) {
            result.failure = Failure::ProgramMissing;
            return result;
        }
        std::string error;
        std::optional<pid_t> process =
            platform::SpawnProgram(m_settings.program, GetServerArguments(), m_settings.home, {}, error);
        if (!process) {
            result.failure = Failure::StartFailed;
            result.error = error;
            return result;
        }
        return WaitUntilReady(Outcome::Started, *process);
    }
    QRV_CATCH("CServerLauncher::FindOrStartServer()")
}

CServerLauncher::Result CServerLauncher::WaitUntilReady(Outcome outcome, pid_t process) {
    QRV_TRY {
        Result result;
        result.process = process;
        const auto deadline = std::chrono::steady_clock::now() + m_settings.readyTimeout;
        bool ended = false;
        for (;;) {
            if (process != -1 && !ended) {
                int status = 0;
                pid_t waited = ::waitpid(process, &status, WNOHANG);
                if (waited == process || (waited < 0 && errno == ECHILD)) {
                    ended = true;
                    result.process = -1;
                    // Another server took the lock first (two starts at once): that one counts.
                    if (!IsServerRunning()) {
                        result.failure = Failure::Ended;
                        result.error = waited == process ? DescribeEnd(status) : std::string();
                        return result;
                    }
                    outcome = Outcome::Running;
                }
            }
            const bool running = IsServerRunning();
            if (running && IsPortAnswering()) {
                result.outcome = outcome;
                return result;
            }
            if (!running && process == -1) {
                // The server found (not started here) ended while it was waited for.
                result.failure = Failure::Ended;
                return result;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                result.failure = Failure::NotReady;
                return result;
            }
            std::this_thread::sleep_for(m_settings.pollInterval);
        }
    }
    QRV_CATCH("CServerLauncher::WaitUntilReady()")
}
