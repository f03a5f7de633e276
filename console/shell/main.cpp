// Tarvex [--home DIR] [--port N] [--lock-folder DIR] [--loopback]
//
// The operator console. Finds the timing server of this computer (or starts it), connects to it
// and shows the main window until the operator exits or the connection to the server ends. Exit
// status: 0 after an orderly end, 1 when the start failed, 2 for a bad command line.
#include "console/areas/ConsoleAreas.h"
#include "console/shell/ConsoleMain.h"

#if defined(__SANITIZE_ADDRESS__)
// Leaks that are not ours: fontconfig and the D-Bus library keep what they set up until the
// process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif

int main(int argc, char** argv) {
    return RunConsoleProgram<CConsoleApp, CConsoleOptions>(
        argc, argv, "Tarvex", "Tarvex [--home DIR] [--port N] [--lock-folder DIR] [--loopback]",
        &RegisterConsoleAreas);
}
