// The viewer's window for real, offscreen: it opens on the settings page, connects by its manual
// entry to the Python feed sender, shows the home page counting the site in, the site's pages by
// the Go menu's names and by their paging links, and the cached-results page. The program itself
// runs once per lock folder. With TARVEX_SHOTS naming a folder, each page is saved there.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QtWidgets/QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "feed/RDSSite.h"
#include "handheld/HandheldWindow.h"
#include "handheld/tests/HandheldTestSupport.h"
#include "handheld/tests/HandheldView.h"
#include "platform/tests/TempFolder.h"

namespace handheldwindow_test {

using namespace handheldtest;

void Shot(QWidget& window, const char* name) {
    QApplication::processEvents();
    if (const char* folder = std::getenv("TARVEX_SHOTS")) {
        std::filesystem::create_directories(folder);
        window.grab().save(QString::fromStdString((std::filesystem::path(folder) / name).string()));
    }
}

bool Pump(const std::function<bool()>& done, int seconds = 60) {
    return PumpUntil([] { QApplication::processEvents(QEventLoop::AllEvents, 20); }, done, seconds);
}

TEST(HandheldWindowTest, TheViewerJoinsAFeedAndShowsItsPages) {
    TestApplication();
    TempFolder temp;
    CFeedSender sender(temp.Path() / "stop", "tcp 100");
    ASSERT_TRUE(sender.Started());
    CHandheldWindow window(temp.Path() / "rds");
    window.show();
    ASSERT_TRUE(Pump([&] { return window.ShownText().contains("Connect automatically"); }))
        << window.ShownText().toStdString();
    window.SetManualConnection(QStringLiteral("127.0.0.1"), QString::number(sender.Port()));
    Shot(window, "handheld_window_settings.png");

    window.TapLink(QStringLiteral("RDSSAVESETTINGS"));
    CHandheldNavigator& navigator = window.Navigator();
    EXPECT_EQ(navigator.GetMode(), CRDSClient::kTcp);
    // The home page is rewritten every second: it comes to tell of the site and its items.
    ASSERT_TRUE(Pump([&] {
        return navigator.IsSiteComplete() && window.ShownText().contains("Site information") &&
               window.ShownText().contains("Go to the start page");
    })) << window.ShownText().toStdString();
    EXPECT_TRUE(window.ShownText().contains("Connected to 'Alpha'")) << window.ShownText().toStdString();
    EXPECT_LT(window.StatusImage(), 2);
    Shot(window, "handheld_window_home.png");

    navigator.GoToPage("startpage");
    ASSERT_TRUE(Pump([&] { return window.ShownText().contains("Alpha Spring Cup"); }))
        << window.ShownText().toStdString();
    navigator.GoToPage("overall");
    ASSERT_TRUE(Pump([&] { return window.ShownText().contains("Driver 8"); }))
        << window.ShownText().toStdString();
    EXPECT_FALSE(window.ShownText().contains("Driver 9"));
    Shot(window, "handheld_window_results_page1.png");

    // The paging link: the page is written for its second page, then shown.
    const CRDSSite& site = *navigator.GetCurrentSite();
    window.TapLink(
        QString::fromStdString(navigator.PageAddress(site, "results/current.html") + "?page=2&id=2"));
    ASSERT_TRUE(Pump([&] { return window.ShownText().contains("Driver 16"); }))
        << window.ShownText().toStdString();
    EXPECT_TRUE(window.ShownText().contains("Previous page"));
    Shot(window, "handheld_window_results_page2.png");

    window.close();
}

TEST(HandheldWindowTest, ALaterSessionListsTheCachedSiteAndRemovesIt) {
    TestApplication();
    TempFolder temp;
    {
        CFeedSender sender(temp.Path() / "stop", "tcp 100");
        ASSERT_TRUE(sender.Started());
        CRDSClient client(temp.Path() / "rds");
        client.SetConnection(CRDSClient::kTcp, "127.0.0.1", sender.Port());
        client.Connect();
        ASSERT_TRUE(PumpUntil([&] { client.ProcessFeed(); }, [&] { return client.IsSiteComplete(); }));
    }
    CHandheldWindow window(temp.Path() / "rds");
    window.show();
    CHandheldNavigator& navigator = window.Navigator();
    navigator.Navigate(navigator.LocalAddress("cached.html"));
    ASSERT_TRUE(Pump([&] { return window.ShownText().contains("Remove"); }))
        << window.ShownText().toStdString();
    EXPECT_TRUE(window.ShownText().contains("Alpha")) << window.ShownText().toStdString();
    Shot(window, "handheld_window_cached.png");

    std::string site;
    for (const auto& entry : std::filesystem::directory_iterator(navigator.GetCacheFolder()))
        if (std::filesystem::exists(entry.path() / "siteinfo.xml"))
            site = entry.path().string();
    ASSERT_FALSE(site.empty());
    window.TapLink(QString::fromStdString("RDSDELETE" + site));
    ASSERT_TRUE(Pump([&] { return window.ShownText().contains("No cached sites where found"); }))
        << window.ShownText().toStdString();
    EXPECT_FALSE(std::filesystem::exists(site));
}

TEST(HandheldWindowTest, TheProgramRunsOnce) {
    TempFolder temp;
    const std::string common =
        std::string("--home ") + (temp.Path() / "home").string() + " --lock-folder " + temp.Path().string();
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string home = (temp.Path() / "home").string();
        const std::string locks = temp.Path().string();
        ::execl(VEXOLA_HANDHELD, VEXOLA_HANDHELD, "--home", home.c_str(), "--lock-folder", locks.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The first one is up once its settings page is written.
    const bool up = PumpUntil(
        [] {}, [&] { return std::filesystem::exists(temp.Path() / "home" / "rds" / "settings.html"); });
    const int second = std::system(("QT_QPA_PLATFORM=offscreen " + std::string(VEXOLA_HANDHELD) + " " +
                                    common + " 2>" + (temp.Path() / "second.txt").string())
                                       .c_str());
    ::kill(first, SIGTERM);
    int status = 0;
    ::waitpid(first, &status, 0);
    ASSERT_TRUE(up);
    EXPECT_EQ(WEXITSTATUS(second), 0);
    std::ifstream in(temp.Path() / "second.txt");
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("already runs"), std::string::npos) << said;
}

}  // namespace handheldwindow_test
