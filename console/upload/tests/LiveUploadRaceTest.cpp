// The live upload during a race: the timing server of this build loads the feed plug-in with a
// site named "Vexola" while the simulated decoder's race is timed; the live upload window, opened
// as the console's Live Upload entry opens it, reads the feed on the plug-in's TCP port, learns the
// live address from the fake online service, logs in for the run and posts its pages, and joins
// the feed again when the server restarts. With
// TARVEX_SHOTS naming a folder, the window is saved there while it uploads.
#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/Package.h"
#include "console/launch/Launcher.h"
#include "console/launch/LauncherServices.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/upload/LiveUploadDialog.h"
#include "console/upload/UploadDialogs.h"
#include "console/upload/UploadLaunch.h"
#include "console/upload/model/VexolaAccount.h"
#include "console/upload/tests/FakeServiceSupport.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "feed/RDSSite.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace liveuploadrace_test {

using namespace simrace;

class LiveUploadRaceTest : public consoletest::ConsoleRaceTest<SimulatedRaceTest, CPackage> {
protected:
    void SetUpConsole() override {
        ASSERT_TRUE(m_service.IsRunning());
        m_feedPort = FreePort();
        m_profile->WriteProfileString("OnlineService", "ServiceAddress", m_service.Http());
        m_profile->WriteProfileString("OnlineService", "LiveFeedHost", "127.0.0.1");
        m_profile->WriteProfileInt("OnlineService", "LiveFeedPort", static_cast<int>(m_feedPort));
        m_profile->WriteProfileInt("OnlineService", "LiveReconnectSeconds", 1);
        m_look.Initialize();
        std::filesystem::create_directories(Home() / "Config");
        std::ofstream(Home() / "Config" / "Feedhost.ini")
            << "[ports]\ncount=1\nport0=2\n[port0]\nport=" << m_feedPort
            << "\nbindaddress=127.0.0.1\n[sites]\ncount=1\nsite0=Vexola\n[Vexola]\nports=0\n"
               "root=Feedhost/Sites/Vexola\n";
        const std::filesystem::path sites = Home() / "Feedhost" / "Sites";
        std::filesystem::create_directories(sites);
        std::filesystem::copy(std::filesystem::path(RESOURCES_DIR) / "Feedhost" / "Sites" / "Default",
                              sites / "Vexola", std::filesystem::copy_options::recursive);
    }
    void CloseWindows() override { m_launcher.reset(); }

    // Pumps the console's clients and the window's event loop until `done` holds or 90 s pass.
    bool PumpAll(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            m_console.Callback().PumpUntil([] { return true; });
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    std::vector<QJsonObject> Posts() const { return m_service.Requests("/servlet/liveupload"); }

    servicetest::FakeService m_service;
    CQRVInterface m_look;
    CDialogFactory m_factory;
    consoletest::ScriptedPrompter m_prompter;
    std::unique_ptr<CLauncher> m_launcher;
    DWORD m_feedPort = 0;
};

TEST_F(LiveUploadRaceTest, TheVexolaSiteIsPostedWhileTheRaceIsTimed) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    CVexolaAccount account;
    account.user = "club";
    account.password = "s3cret pass/~";
    ASSERT_TRUE(account.Write(Results(), ProgramAccountKey()));
    PumpUntil([&] { return CVexolaAccount::Read(Results(), ProgramAccountKey())->user == "club"; },
              "the account did not come back");

    // The Live Upload entry's work: the window is made once and shown.
    RegisterUploadDialogs(m_factory);
    m_launcher = std::make_unique<CLauncher>(nullptr, &m_factory, &m_prompter);
    m_launcher->Initialize(SConsoleServices{.client = &Results(), .look = &m_look});
    EXPECT_FALSE(uploadlaunch::ShowLiveUpload(*m_launcher)) << "not visible before";
    CLiveUploadDialog* window = FindLiveUploadDialog(m_launcher->KeptIfMade(uploadlaunch::kLiveUpload));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Live Result Upload");
    CLiveUploadControl& control = window->Control();
    ASSERT_TRUE(PumpAll([&] {
        return window->GetEnableCheck()->isEnabled() && control.GetLiveSite() != nullptr;
    })) << "asked: "
        << m_service.Requests("/liveresult/getuploadurl.jsp").size()
        << ", sites: " << control.GetSites().size();
    EXPECT_EQ(control.GetLiveSite()->GetInfoValue("name"), "Vexola");
    EXPECT_EQ(control.GetUploadAddress()->port, std::stoi(m_service.Http().substr(17)));
    EXPECT_EQ(control.GetWorker(), nullptr) << "nothing runs before the box is ticked";

    window->GetEnableCheck()->click();
    ASSERT_NE(control.GetWorker(), nullptr);
    // A driver and an event named beyond ASCII, in the server's code page 1252.
    m_race.competitors[1].lastName = "J\xFCrgen M\xFC\xDFig";
    ASSERT_NO_FATAL_FAILURE(PrepareMeeting());
    Results().EventGetModify(FindEvent("Simulated Meeting"))->SetName("Winterpokal D\xFCsseldorf");
    Results().Synchronize();
    PumpUntil([&] { return FindEvent("Winterpokal D\xFCsseldorf") != nullptr; }, "the event kept its name");
    // The run made the active one, as the operator starts it; no flag and no passing yet.
    CRun* run = FindRun("Final");
    Results().RunGetModify(run)->SetFlags(static_cast<WORD>(run->GetFlags() | kRunFlagRunning));
    Results().Synchronize();
    PumpUntil([&] { return Results().GetActiveRun() != nullptr; }, "the run did not start");
    const std::string runId = std::to_string(FindRun("Final")->GetID());
    const QString runLabel = QString::fromStdString("<rds_label type=\"runid\">" + runId + "</rds_label>");
    // The active run logs in at once and its pages go out before its green flag.
    auto loggedIn = [&] {
        for (const QJsonObject& login : m_service.Requests("/liveresult/livelogin.jsp"))
            if (login.value("fields").toObject().value("runid").toString().toStdString() == runId)
                return true;
        return false;
    };
    ASSERT_TRUE(PumpAll([&] {
        if (!loggedIn())
            return false;
        for (const QJsonObject& post : Posts())
            if (post.value("page").toString().contains("pagetype=\"current\"") &&
                post.value("page").toString().contains(runLabel))
                return true;
        return false;
    })) << "no login or page of the active run before its start; status "
        << window->GetStatus()->text().toStdString();
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    // The last crossing is held back for the failed post below: the feed's pages change no more
    // once the race is over, and a post needs a page that changed.
    const size_t last = m_race.crossings.size() - 1;
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, last));

    // Until a current page of the timed run has been posted. The box was ticked while no run was
    // active: nothing logged in for the feed's "-" and nothing went out before the run's login, so
    // every page goes under the run's upload id.
    auto postedFinish = [&] {
        for (const QJsonObject& post : Posts()) {
            const QString page = post.value("page").toString();
            if (page.contains("pagetype=\"current\"") && page.contains(runLabel) &&
                page.contains("Ahlberg") &&
                post.value("labels").toObject().value("eventname").toString() ==
                    QStringLiteral("Winterpokal D\u00FCsseldorf"))
                return true;
        }
        return false;
    };
    auto postedPages = [&] {
        std::string pages;
        for (const QJsonObject& post : Posts())
            pages += "\n  " + post.value("page").toString().left(160).toStdString();
        return pages;
    };
    // The window tells of a post once its answer is read, after the service has counted it.
    const QString transferred = "Data succesfully transfered to 127.0.0.1";
    ASSERT_TRUE(PumpAll([&] {
        return postedFinish() && !window->GetRate()->text().isEmpty() &&
               window->GetStatus()->text().startsWith(transferred);
    })) << Posts().size()
        << " posts; status " << window->GetStatus()->text().toStdString() << postedPages();
    std::vector<QJsonObject> logins;
    std::string runIds;
    for (const QJsonObject& login : m_service.Requests("/liveresult/livelogin.jsp")) {
        runIds += " " + login.value("fields").toObject().value("runid").toString().toStdString();
        if (login.value("fields").toObject().value("runid").toString().toStdString() == runId)
            logins.push_back(login);
    }
    ASSERT_EQ(logins.size(), 1u) << "one login for run " << runId << "; logins for" << runIds;
    EXPECT_EQ(m_service.Requests("/liveresult/livelogin.jsp").size(), 1u) << "logins for" << runIds;
    const QJsonObject fields = logins[0].value("fields").toObject();
    EXPECT_EQ(fields.value("username").toString(), "club");
    EXPECT_EQ(fields.value("runname").toString(), "Final");
    // The form carries the console's code page (the service reads it as Latin-1 here).
    EXPECT_EQ(fields.value("eventname").toString(), QStringLiteral("Winterpokal D\u00FCsseldorf"));
    const std::string uploadId = control.GetWorker()->GetUploadId();
    EXPECT_FALSE(uploadId.empty());
    // Every page as a strict reader takes it: labels and cells in the encoding it declares.
    bool named = false;
    for (const QJsonObject& post : Posts()) {
        EXPECT_FALSE(post.value("page").isNull()) << "a post that was no gzip page";
        EXPECT_EQ(post.value("uploadid").toString().toStdString(), uploadId);
        EXPECT_EQ(post.value("strict").toString(), "ok") << post.value("page").toString().toStdString();
        named =
            named || post.value("cells").toArray().contains(QStringLiteral("J\u00FCrgen M\u00FC\u00DFig"));
    }
    EXPECT_TRUE(named) << "no page named the driver" << postedPages();
    EXPECT_EQ(Posts().back().value("uploadid").toString().toStdString(), uploadId);
    EXPECT_TRUE(window->GetRate()->text().endsWith(" KB/s"));
    consoletest::ExpectNothingClipped(*window);
    consoletest::SaveShot(*window, "live_upload_window.png");

    // OK hides the window; the upload goes on and the entry shows the same window again.
    window->GetOkButton()->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(uploadlaunch::ShowLiveUpload(*m_launcher));
    EXPECT_EQ(FindLiveUploadDialog(m_launcher->KeptIfMade(uploadlaunch::kLiveUpload)), window);
    EXPECT_TRUE(control.GetWorker()->IsRunning());

    // The service fails a post: the worker ends and says so; a failed post to an unreachable
    // service would be reconnected, an error status is not.
    m_service.SetLive("status=500\n");
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, last, m_race.crossings.size()));
    ASSERT_TRUE(PumpAll([&] { return !control.GetWorker()->IsRunning(); }));
    ASSERT_TRUE(PumpAll([&] { return window->GetStatus()->text().contains("Error code 500"); }));
    EXPECT_FALSE(control.IsReconnectPending());

    // Unticked: no worker, nothing handed over any more.
    window->GetEnableCheck()->click();
    EXPECT_EQ(control.GetWorker(), nullptr);

    // The timing server restarts: the window joins its feed again (the delay shortened by the
    // setting), follows the site's new session and uploads on.
    m_service.SetLive("");
    window->GetEnableCheck()->click();
    ASSERT_NE(control.GetWorker(), nullptr);
    const int buildTime = control.GetLiveSite()->GetBuildTime();
    StopServer(m_server.get());
    ASSERT_TRUE(PumpAll([&] { return !control.GetFeedClient()->IsRunning(); }));
    DWORD port = 0;
    m_server = std::make_unique<TestHostProcess>();
    ASSERT_NO_FATAL_FAILURE(servertest::StartServer(*m_server, Home(), m_folder.Path(), &port));
    ASSERT_TRUE(PumpAll([&] { return control.GetLiveSite()->GetBuildTime() != buildTime; }))
        << "status " << window->GetStatus()->text().toStdString();
    m_service.ClearRequests();
    ASSERT_TRUE(PumpAll([&] { return !Posts().empty(); })) << window->GetStatus()->text().toStdString();
    EXPECT_TRUE(control.GetWorker()->IsRunning());
}

}  // namespace liveuploadrace_test
