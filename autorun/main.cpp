// Autorun [--home DIR]
//
// The distribution's start menu: installs the handheld viewer through the synchronisation
// software and opens the pages named in "Autorun.ini" of the program folder (or, without one
// there, the one shipped beside the program): web pages, and pages of the program folder.
#include <sys/wait.h>

#include <QtWidgets/QApplication>
#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>

#include "autorun/AutorunWindow.h"
#include "controls/WindowScript.h"
#include "platform/Path.h"
#include "platform/Spawn.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif

namespace {

// Starts programs without a shell; each child is collected when it ends. An opener that ends
// without success is reported to the receiver on its thread, for as long as there is one.
class CLauncher : public IAutorunLauncher {
public:
    bool StartProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments) override {
        std::string error;
        const std::optional<pid_t> pid = platform::SpawnProgram(program, arguments, {}, {}, error);
        if (!pid)
            return false;
        std::thread([id = *pid] { ::waitpid(id, nullptr, 0); }).detach();
        return true;
    }
    bool OpenAddress(const std::string& address, std::function<void()> failed) override {
        std::string error;
        const std::optional<pid_t> pid =
            platform::SpawnProgram("/usr/bin/xdg-open", {address}, {}, {}, error);
        if (!pid)
            return false;
        // The opener may wait as long as the browser runs, and the page stays open after the menu
        // has closed: it is waited for beside the window, not in it.
        std::thread([id = *pid, failed = std::move(failed), state = m_state] {
            int status = 0;
            pid_t ended = 0;
            do
                ended = ::waitpid(id, &status, 0);
            while (ended < 0 && errno == EINTR);
            if (ended == id && WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return;
            std::lock_guard lock(state->mutex);
            if (state->receiver != nullptr)
                QMetaObject::invokeMethod(state->receiver, failed, Qt::QueuedConnection);
        }).detach();
        return true;
    }
    // Where late failures are shown; nullptr before the window goes.
    void SetReceiver(QObject* receiver) {
        std::lock_guard lock(m_state->mutex);
        m_state->receiver = receiver;
    }

private:
    struct State {
        std::mutex mutex;
        QObject* receiver = nullptr;  // guarded by mutex
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace

int main(int argc, char** argv) {
    platform::ProgramFolder::Initialise(argc, argv);
    QApplication application(argc, argv);
    CWindowScript::Install();
    CLauncher launcher;
    // The home's own settings, else the ones shipped beside the program; its pages are the home's.
    const std::filesystem::path home = platform::ProgramFolder::Get();
    std::filesystem::path settings = home / "Autorun.ini";
    std::error_code error;
    if (!std::filesystem::exists(settings, error))
        settings = platform::GetExecutableFolder() / "Autorun.ini";
    CAutorunMenu menu(CAutorunMenu::LoadSettings(settings, home), launcher);
    CAutorunWindow window(menu);
    launcher.SetReceiver(&window);
    window.show();
    const int result = QApplication::exec();
    launcher.SetReceiver(nullptr);
    return result;
}
