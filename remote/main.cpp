// TarvexRemote [--home DIR] [--port N] [--lock-folder DIR] [--loopback] [--loopback-address A]
//
// The remote console: asks which timing server to connect to (found on the network or typed),
// asks for the server's password when it has one, and shows the console's main window without
// the live timing until the operator exits or the connection ends. Exit status: 0 after an
// orderly end, 1 when the start failed, 2 for a bad command line.
#include <cstdio>
#include <string>

#include "controls/WindowScript.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"
#include "platform/Path.h"
#include "platform/Socket.h"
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
    platform::IgnoreSigPipe();
    int status = 1;
    try {
        platform::ProgramFolder::Initialise(argc, argv);
        CConsoleApplication application(argc, argv);
        CWindowScript::Install();
        CRemoteOptions options;
        std::string error;
        if (!CRemoteOptions::Parse(argc, argv, options, error)) {
            std::fprintf(stderr,
                         "TarvexRemote: %s\nusage: TarvexRemote [--home DIR] [--port N] [--lock-folder DIR] "
                         "[--loopback] [--loopback-address A]\n",
                         error.c_str());
            return 2;
        }
        CRemoteApp console(options);
        console.SetAreaRegistration(&RegisterRemoteAreas);
        status = console.RunToEnd();
    } catch (CQRVException* e) {
        ReportException("TarvexRemote: error", CQRVExceptionPtr(e));
        status = 1;
    }
    return status;
}
