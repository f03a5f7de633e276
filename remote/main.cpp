// TarvexRemote [--home DIR] [--port N] [--lock-folder DIR] [--loopback] [--loopback-address A]
//
// The remote console: asks which timing server to connect to (found on the network or typed),
// asks for the server's password when it has one, and shows the console's main window without
// the live timing until the operator exits or the connection ends. Exit status: 0 after an
// orderly end, 1 when the start failed, 2 for a bad command line.
#include "console/shell/ConsoleMain.h"
#include "remote/RemoteApp.h"
#include "remote/RemoteAreas.h"

#if defined(__SANITIZE_ADDRESS__)
// Leaks that are not ours: fontconfig and the D-Bus library keep what they set up until the
// process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif

int main(int argc, char** argv) {
    return RunConsoleProgram<CRemoteApp, CRemoteOptions>(
        argc, argv, "TarvexRemote",
        "TarvexRemote [--home DIR] [--port N] [--lock-folder DIR] [--loopback] [--loopback-address A]",
        &RegisterRemoteAreas);
}
