// Tarvex [--home DIR] [--port N] [--lock-folder DIR] [--loopback]
//
// The operator console. Finds the timing server of this computer (or starts it), connects to it
// and shows the main window until the operator exits or the connection to the server ends. Exit
// status: 0 after an orderly end, 1 when the start failed, 2 for a bad command line.
#include <cstdio>
#include <string>

#include "console/areas/ConsoleAreas.h"
#include "console/shell/ConsoleApp.h"
#include "controls/WindowScript.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"
#include "platform/Path.h"
#include "platform/Socket.h"

#if defined(__SANITIZE_ADDRESS__)
// Leaks that are not ours: fontconfig and the D-Bus library keep what they set up until the
// process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif

int main(int argc, char** argv) {
    platform::IgnoreSigPipe();
    int status = 1;
    try {
        platform::ProgramFolder::Initialise(argc, argv);
        CConsoleApplication application(argc, argv);
        CWindowScript::Install();
        CConsoleOptions options;
        std::string error;
        if (!CConsoleOptions::Parse(argc, argv, options, error)) {
            std::fprintf(
                stderr,
                "Tarvex: %s\nusage: Tarvex [--home DIR] [--port N] [--lock-folder DIR] [--loopback]\n",
                error.c_str());
            return 2;
        }
        CConsoleApp console(options);
        console.SetAreaRegistration(&RegisterConsoleAreas);
        status = console.RunToEnd();
    } catch (CQRVException* e) {
        ReportException("Tarvex: error", CQRVExceptionPtr(e));
        status = 1;
    }
    return status;
}
