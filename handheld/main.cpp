// VexolaHandheld [--home DIR] [--lock-folder DIR]
//
// The handheld result viewer: shows the pages of a result feed received by multicast or over TCP
// and keeps them in "<home>/rds". Runs once per computer; a second start says so and ends. Exit
// status: 0 after an orderly end (also for a second start), 2 for a bad command line.
#include <QtWidgets/QApplication>
#include <cstdio>
#include <string>

#include "handheld/HandheldWindow.h"
#include "kernel/Format.h"
#include "platform/InstanceLock.h"
#include "platform/Path.h"
#include "platform/ProgramOptions.h"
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
    platform::ProgramFolder::Initialise(argc, argv);
    platform::ProgramOptions options;
    std::string error;
    if (!platform::ProgramOptions::Parse(argc, argv, options, error)) {
        std::fprintf(stderr, "VexolaHandheld: %s\nusage: VexolaHandheld [--home DIR] [--lock-folder DIR]\n",
                     error.c_str());
        return 2;
    }
    if (!options.lockFolder.empty())
        platform::InstanceLock::SetFolder(options.lockFolder);
    const std::unique_ptr<platform::InstanceLock> lock = platform::InstanceLock::TryAcquire("VexolaHandheld");
    if (!lock) {
        std::fprintf(stderr, "VexolaHandheld: the viewer already runs\n");
        return 0;
    }
    QApplication application(argc, argv);
    // Qt took every locale category from the user's settings; stored numbers keep their point.
    KeepNumbersInCLocale();
    CHandheldWindow window(CRDSClient::DefaultCacheFolder());
    window.show();
    return QApplication::exec();
}
