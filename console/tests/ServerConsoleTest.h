// The console as the program builds it, in this process, following a real timing server: the
// server on a temporary program folder with the quiet settings, the console module with its child
// window in an MDI area, its pages made by the program's page factory, the package and the
// profile of a console folder of its own. Kernel messages reach the console only while the test
// pumps (PumpUntil).
//
// A test prepares the console's folder (files, profile values) in BeforeConsole, which runs once
// the profile exists and before the console starts, and may give the server settings of its own
// (ServerIni).
#pragma once

#include <gtest/gtest.h>

#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/TarvexPackage.h"
#include "console/areas/ConsoleAreas.h"
#include "console/shell/Tarvex.h"
#include "console/shell/TarvexChildWnd.h"
#include "console/shell/TarvexDialog.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/timing/OperatorPage.h"
#include "controls/Profile.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace consoletest {

class ServerConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        servertest::WriteServerIni(Home(), ServerIni());
        m_server = std::make_unique<TestHostProcess>();
        ASSERT_NO_FATAL_FAILURE(servertest::StartServer(*m_server, Home(), m_folder.Path(), &m_port));
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1280, 800);
        m_area->show();
        CTarvex::SetHostArea(m_area.get());
        CTarvex::SetPageFactory(&m_pages);
        RegisterConsoleCommands(CConsoleCommandTable::GetProgramTable());
        platform::ProgramFolder::Set(m_consoleFolder.Path());
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_profile = std::make_unique<CProfile>(CProfile::GetProgramProfilePath("Tarvex"));
        CProfile::SetProgramProfile(m_profile.get());
        ASSERT_NO_FATAL_FAILURE(BeforeConsole());
        m_console = std::make_unique<servertest::TestConsole>();
        ASSERT_NO_FATAL_FAILURE(
            m_console->Start(m_port, m_consoleFolder.Path(), {CTarvex::GetModuleInformation()}));
    }
    void TearDown() override {
        m_console.reset();
        m_area.reset();
        CTarvex::SetHostArea(nullptr);
        CTarvex::SetPageFactory(nullptr);
        CProfile::SetProgramProfile(nullptr);
        CPackage::SetProgramPackage(nullptr);
        servertest::StopServer(m_server.get());
    }

    virtual void BeforeConsole() {}
    // The server's Config/Server.ini before the quiet settings it lacks are added.
    virtual std::string ServerIni() const { return servertest::kQuietDecoders; }

    std::filesystem::path Home() const { return m_folder.Path() / "home"; }
    void PumpUntil(const std::function<bool()>& done, const std::string& what) {
        ASSERT_TRUE(m_console->Callback().PumpUntil(done)) << what;
    }
    CTarvexChildWnd* Window() const {
        for (QMdiSubWindow* window : m_area->subWindowList())
            if (auto* console = qobject_cast<CTarvexChildWnd*>(window))
                return console;
        return nullptr;
    }
    COperatorPage* Page() const {
        CTarvexDialog* dialog = Window() != nullptr ? Window()->GetTarvexDialog() : nullptr;
        return dialog != nullptr ? qobject_cast<COperatorPage*>(dialog->GetPage(CTarvexPageFactory::kTiming))
                                 : nullptr;
    }

    TempFolder m_folder;
    TempFolder m_consoleFolder;
    DWORD m_port = 0;
    std::unique_ptr<TestHostProcess> m_server;
    CConsolePageFactory m_pages;
    CTarvexPackage m_package;
    std::unique_ptr<QMdiArea> m_area;
    std::unique_ptr<CProfile> m_profile;
    std::unique_ptr<servertest::TestConsole> m_console;
};

}  // namespace consoletest
