// The start-up both console programs share: the program folder, the Qt application, the window
// script, the command line, then the console until its end. `App` is the program's console
// (CConsoleApp or an edition of it) and `Options` its command line; `usage` follows "usage: " on a
// bad command line, and failures are reported under `program`.
//
// Exit status: what the console's RunToEnd gives after it ran, 1 when the start failed, 2 for a
// bad command line. Included by a program's main.cpp only.
#pragma once

#include <cstdio>
#include <string>

#include "console/shell/ConsoleApp.h"
#include "controls/WindowScript.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"
#include "platform/Path.h"
#include "platform/Socket.h"

template <class App, class Options>
int RunConsoleProgram(int argc, char** argv, const char* program, const char* usage,
                      CConsoleApp::AreaRegistration registration) {
    platform::IgnoreSigPipe();
    int status = 1;
    try {
        platform::ProgramFolder::Initialise(argc, argv);
        CConsoleApplication application(argc, argv);
        CWindowScript::Install();
        Options options;
        std::string error;
        if (!Options::Parse(argc, argv, options, error)) {
            std::fprintf(stderr, "%s: %s\nusage: %s\n", program, error.c_str(), usage);
            return 2;
        }
        App console(options);
        console.SetAreaRegistration(registration);
        status = console.RunToEnd();
    } catch (CQRVException* e) {
        ReportException(std::string(program) + ": error", CQRVExceptionPtr(e));
        status = 1;
    }
    return status;
}
