// What the console's tests share: the one Qt application of the test program (the console's
// own, which reports exceptions that escape event handlers), a program folder with the product's
// package and the console's profile, and a kernel that only records what the frame asks of it.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QTimer>

#include <memory>

#include "common/TarvexPackage.h"
#include "console/shell/ConsoleApp.h"
#include "controls/Profile.h"
#include "kernel/tests/NullKernel.h"
#include "platform/Path.h"
#include "platform/tests/FreePort.h"
#include "platform/tests/TempFolder.h"

namespace consoletest {

inline CConsoleApplication& TestApplication() {
    static CConsoleApplication* application = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "console_tests";
        static char* argv[] = {name, nullptr};
        return new CConsoleApplication(argc, argv);
    }();
    return *application;
}

// The console ends itself with QCoreApplication::exit, which, without the application's event
// loop running, stays pending and ends every later modal run at once. Running the application's
// loop until it is asked to end again clears it.
inline void ClearQuitRequest() {
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// A fresh program folder with the product's package (built-in English texts) and the console's
// profile in it, each the program's own while the test runs.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        platform::ProgramFolder::Set(m_folder.Path());
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_profile = std::make_unique<CProfile>(CProfile::GetProgramProfilePath("Tarvex"));
        CProfile::SetProgramProfile(m_profile.get());
    }
    void TearDown() override {
        CProfile::SetProgramProfile(nullptr);
        m_profile.reset();
        CPackage::SetProgramPackage(nullptr);
    }

    TempFolder m_folder;
    CTarvexPackage m_package;
    std::unique_ptr<CProfile> m_profile;
};

// A kernel that counts what the frame asks of it.
class FakeKernel : public CNullKernel {
public:
    int local = 1;
    int shutdowns = 0;

    BOOL RequestShutdown() override {
        ++shutdowns;
        return 1;
    }
    int GetLocalConnectionCount() override { return local; }
};

}  // namespace consoletest
