// End to end: the console module in this process's console kernel follows a real timing server.
// The test thread acts as the user-interface thread while it pumps; the module's window lives in
// an offscreen MDI area. Events made through the module's own client come back from the server
// into the page selector's list, and the next start of the console selects the newest of them.
//
// TARVEX_SHOTS=DIR saves a picture of the window there; TARVEX_KEEP_DATA=DIR keeps the server's
// data files there, so that a console started by hand can show the same events.
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

#include <cstdlib>
#include <fstream>

#include "client/RMComm.h"
#include "console/shell/Tarvex.h"
#include "console/shell/TarvexChildWnd.h"
#include "console/shell/TarvexDialog.h"
#include "console/shell/TarvexSelection.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/Profile.h"
#include "datamodel/Event.h"
#include "datamodel/Track.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace tarvex_server_test {

using servertest::TestConsole;

// Noon of 2024-10-01 and of 2025-04-01, UTC.
constexpr DWORD kAutumn = 1727784000;
constexpr DWORD kSpring = 1743508800;

class TarvexServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        consoletest::TestApplication();
        servertest::WriteServerIni(Home(), servertest::kQuietDecoders);
        m_server = std::make_unique<TestHostProcess>();
        ASSERT_NO_FATAL_FAILURE(servertest::StartServer(*m_server, Home(), m_folder.Path(), &m_port));

        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1100, 700);
        m_area->show();
        CTarvex::SetHostArea(m_area.get());
        platform::ProgramFolder::Set(m_consoleFolder.Path());
        m_profile = std::make_unique<CProfile>(CProfile::GetProgramProfilePath("Tarvex"));
        CProfile::SetProgramProfile(m_profile.get());
    }
    void TearDown() override {
        m_console.reset();
        m_area.reset();
        CTarvex::SetHostArea(nullptr);
        CProfile::SetProgramProfile(nullptr);
        servertest::StopServer(m_server.get());
        if (const char* keep = std::getenv("TARVEX_KEEP_DATA"))
            std::filesystem::copy(
                Home() / "Data", keep,
                std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }

    std::filesystem::path Home() const { return m_folder.Path() / "home"; }

    // Starts the console kernel with the module and pumps until the page selector shows.
    void StartConsole() {
        m_console = std::make_unique<TestConsole>();
        ASSERT_NO_FATAL_FAILURE(
            m_console->Start(m_port, m_consoleFolder.Path(), {CTarvex::GetModuleInformation()}));
        PumpUntil([&] { return Window() != nullptr && Dialog() != nullptr && Dialog()->isVisible(); },
                  "the page selector did not show");
    }
    void PumpUntil(const std::function<bool()>& done, const std::string& what) {
        ASSERT_TRUE(m_console->Callback().PumpUntil(done)) << what;
    }
    CTarvexChildWnd* Window() const {
        for (QMdiSubWindow* window : m_area->subWindowList())
            if (auto* console = qobject_cast<CTarvexChildWnd*>(window))
                return console;
        return nullptr;
    }
    CTarvexDialog* Dialog() const { return Window() != nullptr ? Window()->GetTarvexDialog() : nullptr; }

    TempFolder m_folder;
    TempFolder m_consoleFolder;
    DWORD m_port = 0;
    std::unique_ptr<TestHostProcess> m_server;
    // Made once the test program has its application.
    std::unique_ptr<QMdiArea> m_area;
    std::unique_ptr<CProfile> m_profile;
    std::unique_ptr<TestConsole> m_console;
};

TEST_F(TarvexServerTest, ThePageSelectorShowsTheServersEventsAndTheNextStartSelectsTheNewest) {
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    // A new server holds no event: nothing is selected and the new-event dialog is due.
    EXPECT_EQ(Window()->GetSelectedEventID(), QRV_NO_ID);
    EXPECT_TRUE(Dialog()->IsNewEventTimerActive());
    EXPECT_EQ(Dialog()->GetEventList()->count(), 0);

    CRMComm& client = *Window()->GetClient();
    for (const auto& [name, date] :
         {std::pair<const char*, DWORD>{"Autumn Cup", kAutumn}, {"Spring Cup", kSpring}}) {
        CModifyEvent* event = client.EventGetNew();
        event->SetName(name);
        event->SetStartDate(date);
        event->SetEndDate(date);
        event->SetTrackID(client.GetDefaultTrack()->GetID());
        event->SetAddData(3, "1");
    }
    client.Synchronize();
    PumpUntil([&] { return Dialog()->GetEventList()->count() == 4; },
              "the new events did not reach the list");
    EXPECT_EQ(Window()->GetSelectedEventID(), QRV_NO_ID);

    // The next start: the newest event, selected and remembered.
    m_console.reset();
    EXPECT_EQ(Window(), nullptr);
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    CBaseEvent* selected = Window()->GetSelectedEvent();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->GetName(), "Spring Cup");
    EXPECT_EQ(Dialog()->GetEventList()->currentText().toStdString().rfind("Spring Cup - ", 0), 0u);
    EXPECT_EQ(m_profile->GetProfileInt(TarvexSelection::kSection, TarvexSelection::kLastEventKey, -1),
              static_cast<int>(selected->GetID()));
    if (const char* folder = std::getenv("TARVEX_SHOTS"))
        m_area->grab().save(QString::fromLocal8Bit(folder) + "/m3-server-test.png");
}

}  // namespace tarvex_server_test
