// The viewer's decisions without a display: the local pages, the settings form and file, and the
// navigation rules, with a fake window that records what it was told and ticks given by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "feed/RDSInputPage.h"
#include "feed/RDSSite.h"
#include "handheld/HandheldNavigator.h"
#include "handheld/tests/HandheldTestSupport.h"
#include "platform/tests/TempFolder.h"

namespace handheldnavigator_test {

// Stands in for the window: each call is only recorded, and no load is ever reported back as
// finished. A test must therefore call OnDocumentComplete() itself when a load should end, and can
// leave a load hanging by not calling it. The addresses stay in call order, so back() is the
// latest one and size() shows whether a step loaded anything.
struct FakeHost : IHandheldViewHost {
    std::vector<std::string> loads;
    int stops = 0;
    int aborts = 0;
    bool menus = false;
    bool goToPage = false;
    std::vector<int> images;
    void NavigateView(const std::string& address) override { loads.push_back(address); }
    void StopView() override { ++stops; }
    void AbortView() override { ++aborts; }
    void EnableMenus() override { menus = true; }
    void EnableGoToPage(bool enable) override { goToPage = enable; }
    void SetStatusImage(int image) override { images.push_back(image); }
};

// The member order matters: navigator is built from temp and host, so both must be declared before
// it, and they outlive it on destruction. The "rds" folder is only named here, so a test that puts
// a file there before Start() creates the folder first.
struct Fixture {
    TempFolder temp;
    FakeHost host;
    CHandheldNavigator navigator{temp.Path() / "rds", host};
};

TEST(HandheldNavigatorTest, FormDataIsSplitAtAmpersandsAndDecoded) {
    struct Case {
        std::string text;
        std::map<std::string, std::string> fields;
    };
    // In order: plain fields; the later of two equal names wins; a piece without '=' is dropped,
    // only the first '=' splits, and an empty name is kept; '+' and %XX are decoded; a trailing
    // line break is cut off; a broken escape stays as typed; empty text gives no fields.
    const std::vector<Case> cases = {
        {"hostname=10.0.0.5&tcpport=7000", {{"hostname", "10.0.0.5"}, {"tcpport", "7000"}}},
        {"a=1&a=2", {{"a", "2"}}},
        {"junk&b=x=y&=v", {{"b", "x=y"}, {"", "v"}}},
        {"hostname=my+host%3A1&tcpport=%3Cb%3E", {{"hostname", "my host:1"}, {"tcpport", "<b>"}}},
        {"last=value\r\n", {{"last", "value"}}},
        {"bad=%G1%", {{"bad", "%G1%"}}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFormData(c.text), c.fields) << c.text;
    // SplitToken changes its argument: it returns the part before the separator and leaves the
    // part after it, without the separator itself.
    std::string text = "a&b";
    EXPECT_EQ(SplitToken(text, '&'), "a");
    EXPECT_EQ(text, "b");
}

TEST(HandheldNavigatorTest, LocalPagesSayTheStateAndEscapeWhatComesFromOutside) {
    Fixture f;
    f.navigator.SetConnection(CRDSClient::kTcp, "<b>host</b>", 7000);
    const std::string settings = f.navigator.CreateSettingsPage();
    // Both checks are needed: this one finds the escaped host with its port, the next makes sure
    // the raw markup appears nowhere else on the page.
    EXPECT_NE(settings.find("&lt;b&gt;host&lt;/b&gt;:7000"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("<b>host"), std::string::npos);
    EXPECT_NE(settings.find("href=\"RDSAUTOCONNECT\""), std::string::npos);
    EXPECT_NE(settings.find("href=\"RDSSAVESETTINGS\""), std::string::npos);

    const std::string home = f.navigator.CreateHomePage();
    EXPECT_NE(home.find("Vexola Handheld Homepage"), std::string::npos);
    // No tick has run yet, so the countdown shows its full ten.
    EXPECT_NE(home.find("Reconnecting in 10 sec."), std::string::npos) << home;
    EXPECT_EQ(home.find("Site information"), std::string::npos);
    EXPECT_NE(f.navigator.CreateCachedPage().find("No cached sites where found"), std::string::npos);
}

TEST(HandheldNavigatorTest, TheManualFormKeepsEmptyFieldsAndIsSavedForTheNextStart) {
    Fixture f;
    struct Case {
        std::string form;
        std::string host;
        WORD port;
    };
    const std::vector<Case> cases = {
        {"hostname=10.0.0.5&tcpport=7000", "10.0.0.5", 7000},
        {"hostname=&tcpport=7001", "10.0.0.5", 7001},
        {"hostname=feed.local&tcpport=", "feed.local", 7001},
        {"hostname=feed.local&tcpport=abc", "feed.local", 0},
    };
    for (const Case& c : cases) {
        // Puts the mode back to multicast while keeping host and port; otherwise kTcp would be
        // left over from the previous case and the mode check below would prove nothing.
        f.navigator.SetConnection(CRDSClient::kMulticast, f.navigator.GetHost(), f.navigator.GetPort());
        f.navigator.OnSaveSettings(c.form);
        EXPECT_EQ(f.navigator.GetHost(), c.host) << c.form;
        EXPECT_EQ(f.navigator.GetPort(), c.port) << c.form;
        EXPECT_EQ(f.navigator.GetMode(), CRDSClient::kTcp) << c.form;
    }
    FakeHost otherHost;
    // The first navigator is still alive here, so the values can only come from a file written
    // during OnSaveSettings(), not at shutdown.
    CHandheldNavigator next(f.temp.Path() / "rds", otherHost);
    next.Start();
    EXPECT_EQ(next.GetHost(), "feed.local");
    EXPECT_EQ(next.GetPort(), 0);
    // It opens on the settings page, written before it is shown.
    ASSERT_EQ(otherHost.loads.size(), 1u);
    EXPECT_EQ(otherHost.loads[0], next.LocalAddress("settings.html"));
    EXPECT_TRUE(std::filesystem::exists(f.temp.Path() / "rds" / "settings.html"));

    // A malformed file changes nothing.
    std::ofstream(f.temp.Path() / "rds" / "settings.xml") << "<settings host=";
    // The stream above is a temporary, closed at the end of its statement, so the cut-off XML is
    // on disk before it is read. Loading fails and the host read earlier survives.
    EXPECT_FALSE(next.LoadSettings());
    EXPECT_EQ(next.GetHost(), "feed.local");
}

TEST(HandheldNavigatorTest, TheConnectLinksChooseTheConnectionAndGoHome) {
    Fixture f;
    f.navigator.Start();
    f.navigator.OnLinkClicked("RDSAUTOCONNECT", std::string());
    EXPECT_EQ(f.navigator.GetHost(), "239.254.1.2");
    EXPECT_EQ(f.navigator.GetPort(), 7125);
    EXPECT_EQ(f.navigator.GetMode(), CRDSClient::kMulticast);
    // Choosing the automatic connection writes no settings file; the manual form below does.
    EXPECT_FALSE(std::filesystem::exists(f.temp.Path() / "rds" / "settings.xml"));
    EXPECT_TRUE(f.host.menus);
    EXPECT_EQ(f.host.loads.back(), f.navigator.LocalAddress("home.html"));
    // The address changes as soon as the load is requested: nothing has reported the document
    // complete yet.
    EXPECT_EQ(f.navigator.GetCurrentAddress(), f.navigator.LocalAddress("home.html"));

    // The manual form without data does nothing but reload what the link named.
    Fixture g;
    g.navigator.Start();
    // The form's fields arrive as the second argument, next to the link name.
    g.navigator.OnLinkClicked("RDSSAVESETTINGS", "hostname=127.0.0.1&tcpport=1");
    EXPECT_EQ(g.navigator.GetMode(), CRDSClient::kTcp);
    EXPECT_TRUE(std::filesystem::exists(g.temp.Path() / "rds" / "settings.xml"));
    EXPECT_EQ(g.host.loads.back(), g.navigator.LocalAddress("home.html"));
}

TEST(HandheldNavigatorTest, TheAutomaticConnectionJoinsTheGroupOfTheSettings) {
    struct Case {
        const char* name;
        const char* file;  // nullptr: no settings file
        std::string group;
        WORD port;
        std::string interface;
    };
    const Case cases[] = {
        {"no settings", nullptr, "239.254.1.2", 7125, ""},
        {"a group of its own",
         "<settings multicast=\"239.255.10.20\" multicastport=\"7200\" interface=\"127.0.0.1\"/>",
         "239.255.10.20", 7200, "127.0.0.1"},
        {"no multicast group, no port, no address",
         "<settings multicast=\"10.0.0.1\" multicastport=\"70000\" interface=\"eth0\"/>", "239.254.1.2", 7125,
         ""},
        {"the manual connection only", "<settings host=\"10.0.0.5\" port=\"7000\"/>", "239.254.1.2", 7125,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The file is written after the navigator was constructed, so this case relies on the
        // settings being read no earlier than Start().
        if (c.file != nullptr) {
            std::filesystem::create_directories(f.temp.Path() / "rds");
            std::ofstream(f.temp.Path() / "rds" / "settings.xml") << c.file;
        }
        f.navigator.Start();
        f.navigator.OnLinkClicked("RDSAUTOCONNECT", std::string());
        EXPECT_EQ(f.navigator.GetMode(), CRDSClient::kMulticast);
        EXPECT_EQ(f.navigator.GetHost(), c.group);
        EXPECT_EQ(f.navigator.GetPort(), c.port);
        // The receiver is asked as well as the navigator, to show that the settings reached the
        // object that joins the group.
        EXPECT_EQ(f.navigator.GetMulticastReceiver().GetGroup(), c.group);
        EXPECT_EQ(f.navigator.GetMulticastReceiver().GetPort(), c.port);
        EXPECT_EQ(f.navigator.GetMulticastReceiver().GetInterface(), c.interface);

        // The manual form saves the file; the group stays in it for the next start.
        f.navigator.OnSaveSettings("hostname=10.0.0.9&tcpport=7001");
        FakeHost otherHost;
        CHandheldNavigator next(f.temp.Path() / "rds", otherHost);
        next.Start();
        EXPECT_EQ(next.GetMulticastGroup(), c.group);
        EXPECT_EQ(next.GetMulticastPort(), c.port);
        EXPECT_EQ(next.GetMulticastInterface(), c.interface);
        // Host and group are kept apart in the file: the manual host is restored without
        // overwriting the group checked above.
        EXPECT_EQ(next.GetHost(), "10.0.0.9");
    }
}

TEST(HandheldNavigatorTest, OnlyFilesOfTheCacheAreFollowed) {
    Fixture f;
    f.navigator.Start();
    const std::string root = f.navigator.GetCacheFolder().string();
    struct Case {
        std::string target;
        bool followed;
    };
    const std::vector<Case> cases = {
        {"file://" + root + "/123/index.html", true},
        {"file://" + root + "/123/results/current.html?page=2&id=3", true},
        {"file://" + root + "/../secret.html", false},
        {"file:///etc/passwd", false},
        {"http://example.com/", false},
        {root + "/123/index.html", false},
    };
    for (const Case& c : cases) {
        const std::size_t before = f.host.loads.size();
        f.navigator.OnLinkClicked(c.target, std::string());
        EXPECT_EQ(f.host.loads.size() > before, c.followed) << c.target;
        if (c.followed) {
            EXPECT_EQ(f.host.loads.back(), c.target);
        }
    }
    // The remove link of a folder that is no cached site removes nothing and goes to the list.
    std::filesystem::create_directories(f.temp.Path() / "rds" / "77");
    f.navigator.OnLinkClicked("RDSDELETE" + root + "/77", std::string());
    EXPECT_TRUE(std::filesystem::exists(f.temp.Path() / "rds" / "77"));
    EXPECT_EQ(f.host.loads.back(), f.navigator.LocalAddress("cached.html"));
    // With a siteinfo.xml the same folder counts as a cached site, so the same link now removes
    // it.
    std::ofstream(f.temp.Path() / "rds" / "77" / "siteinfo.xml") << "<siteinfo name=\"x\"/>";
    f.navigator.OnLinkClicked("RDSDELETE" + root + "/77", std::string());
    EXPECT_FALSE(std::filesystem::exists(f.temp.Path() / "rds" / "77"));
}

TEST(HandheldNavigatorTest, TicksReconnectOffTheSettingsPageAndDropAStuckLoad) {
    Fixture f;
    f.navigator.Start();
    f.navigator.OnDocumentComplete();
    // Not connected: "Go to page" stays inert and no reconnect runs behind the settings page.
    f.navigator.GoToPage("overall");
    EXPECT_EQ(f.host.loads.size(), 1u);
    // Fifteen ticks are more than the ten of a full countdown, so a running one would have wrapped
    // and stood at 5 rather than at its full value.
    for (int tick = 0; tick < 15; ++tick)
        f.navigator.Tick();
    EXPECT_EQ(f.navigator.GetReconnectCounter(), CRDSClient::kReconnectTicks);
    // One image per tick, alternating and starting with 3, so an odd number of ticks also ends on
    // 3.
    EXPECT_EQ(f.host.images, (std::vector<int>{3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3}));
    EXPECT_FALSE(f.host.goToPage);

    // Home is written again and reloaded every tick; its countdown runs.
    f.navigator.Navigate(f.navigator.LocalAddress("home.html"));
    f.navigator.OnDocumentComplete();
    const std::size_t loads = f.host.loads.size();
    f.navigator.Tick();
    f.navigator.OnDocumentComplete();
    EXPECT_EQ(f.host.loads.size(), loads + 1);
    EXPECT_EQ(f.navigator.GetReconnectCounter(), CRDSClient::kReconnectTicks - 1);

    // A load that never completes is given up on the eleventh tick; the shown page stays.
    const std::string page = "file://" + f.navigator.GetCacheFolder().string() + "/1/index.html";
    f.navigator.OnLinkClicked(page, std::string());
    // Taken after the click, so that only aborts caused by the ticks below are counted.
    const int aborts = f.host.aborts;
    for (int tick = 0; tick < 10; ++tick) {
        f.navigator.Tick();
        ASSERT_TRUE(f.navigator.IsLoading()) << tick;
    }
    EXPECT_EQ(f.host.aborts, aborts);
    f.navigator.Tick();
    EXPECT_FALSE(f.navigator.IsLoading());
    EXPECT_EQ(f.host.aborts, aborts + 1);
    EXPECT_EQ(f.navigator.GetLoadTimeoutCounter(), 0);
}

TEST(HandheldNavigatorTest, TheHomePageCountsTheSiteInAndPagingLinksRewriteThePage) {
    using handheldtest::Send;
    Fixture f;
    f.navigator.Start();
    f.navigator.OnDocumentComplete();
    // The count of 2 matches the two documents that follow, which makes the site complete; the
    // information record itself is not counted as an item. The markup in the name is there for the
    // escaping check on the home page.
    Send(f.navigator, 1, 0, 1, handheldtest::InfoRecord(100, "Alpha <b>", 2));
    Send(f.navigator, 1, 1, 1, handheldtest::Document("", "index.rds", "<p>start</p>"));
    Send(f.navigator, 1, 2, 1,
         handheldtest::Document("results/", "current.rds",
                                handheldtest::Table("results", 20) + handheldtest::Paging(8)));
    ASSERT_TRUE(f.navigator.ProcessFeed());
    EXPECT_TRUE(f.navigator.IsSiteComplete());
    const CRDSSite& site = *f.navigator.GetCurrentSite();
    EXPECT_EQ(f.navigator.GetStartPageLink(), f.navigator.PageAddress(site, "index.html"));

    // Set by hand, because no receiver runs here that could bring the state to connected.
    f.navigator.SetConnectionState(CRDSClient::kConnected);
    const std::string home = f.navigator.CreateHomePage();
    EXPECT_NE(home.find("Connected to 'Alpha &lt;b&gt;'"), std::string::npos) << home;
    EXPECT_NE(home.find("Received 2 of 2 items"), std::string::npos) << home;

    // The paging link of page 2 of page id 2: the page is written for it, then loaded.
    const std::string results = f.navigator.PageAddress(site, "results/current.html");
    f.navigator.OnLinkClicked(results + "?page=2&id=2", std::string());
    EXPECT_EQ(site.GetPage(2)->GetCurrentPage(), 2);
    EXPECT_EQ(f.host.loads.back(), results + "?page=2&id=2");
    std::ifstream in(f.navigator.GetCacheFolder() / std::to_string(site.GetSiteKey()) / "results" /
                     "current.html");
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With 8 rows to a page, page 2 holds rows 9 to 16: r16 is its last row, and r8, the last of
    // page 1, must be gone. The brackets in the next check match the whole cell text.
    EXPECT_NE(written.find("r16"), std::string::npos);
    EXPECT_EQ(written.find(">r8<"), std::string::npos);

    // Go to page works once connected.
    f.navigator.GoToPage("startpage");
    EXPECT_EQ(f.host.loads.back(), f.navigator.GetStartPageLink());

    // A site without a page count says -1 items.
    Fixture g;
    Send(g.navigator, 1, 0, 1, handheldtest::InfoRecord(100, "Bravo", -1));
    ASSERT_TRUE(g.navigator.ProcessFeed());
    g.navigator.SetConnectionState(CRDSClient::kConnected);
    EXPECT_NE(g.navigator.CreateHomePage().find("Received 0 of -1 items"), std::string::npos);
}

}  // namespace handheldnavigator_test
