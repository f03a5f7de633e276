// The one QApplication of the controls tests, made on first use on the test's main thread. The
// tests run on the offscreen platform (set by the test registration; set here too when the
// program is started by hand).
#pragma once

#include <QtWidgets/QApplication>

namespace controlstest {

inline QApplication& TestApplication() {
    static QApplication* application = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "controls_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *application;
}

}  // namespace controlstest
