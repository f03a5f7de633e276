// Autorun [--home DIR]
//
// The distribution's start menu: installs the handheld viewer through the synchronisation
// software and opens the pages named in "Autorun.ini" of the program folder (or, without one
// there, the one shipped beside the program): web pages, and pages of the program folder.
#include <sys/wait.h>

#include <QtWidgets/QApplication>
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

// Starts programs without a shell; each child is collected when it ends.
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
    bool OpenAddress(const std::string& address) override {
        return StartProgram("/usr/bin/xdg-open", {address});
    }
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
    window.show();
    return QApplication::exec();
}
