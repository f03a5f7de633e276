// The start menu's tasks with a fake launcher (the version rule, the installer's argument, a
// failed start, web pages only by http and https, groups and spacers inert), its settings file,
// and the window offscreen, clicked as a user would; saved as a PNG when TARVEX_SHOTS names a
// folder.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QUrl>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "autorun/AutorunWindow.h"
#include "kernel/tests/TestHostProcess.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace autorun_test {

// Records what it is asked to start; `opens` false: the opener does not start, `failLater`: it
// starts and ends without having opened the page.
struct FakeLauncher : IAutorunLauncher {
    bool succeed = true;
    bool opens = true;
    bool failLater = false;
    std::vector<std::pair<std::string, std::vector<std::string>>> programs;
    std::vector<std::string> addresses;
    bool StartProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments) override {
        programs.emplace_back(program.string(), arguments);
        return succeed;
    }
    bool OpenAddress(const std::string& address, std::function<void()> failed) override {
        addresses.push_back(address);
        if (opens && failLater)
            failed();
        return opens;
    }
};

TEST(AutorunTest, TheInstallTaskKeepsTheVersionRuleAndSaysWhenItCouldNotStart) {
    struct Case {
        std::optional<unsigned> version;
        std::string installer;
        bool starts;
        bool started;
        std::string message;
    };
    const std::vector<Case> cases = {
        {3u, "/opt/sync/appmgr", true, false,
         "Please use version 4 or higher of the synchronisation software"},
        {4u, "/opt/sync/appmgr", true, true, ""},
        {std::nullopt, "/opt/sync/appmgr", true, true, ""},
        {std::nullopt, "", true, false, ""},
        {5u, "/opt/sync/appmgr", false, true,
         "Could not install Vexola Handheld using the synchronisation software"},
    };
    for (const Case& c : cases) {
        FakeLauncher launcher;
        launcher.succeed = c.starts;
        SAutorunSettings settings;
        settings.syncMajorVersion = c.version;
        settings.installerPath = c.installer;
        CAutorunMenu menu(settings, launcher);
        EXPECT_EQ(menu.RunTask(CAutorunMenu::kInstall, "/media/cd"), c.message) << c.installer;
        ASSERT_EQ(launcher.programs.size(), c.started ? 1u : 0u);
        if (c.started) {
            EXPECT_EQ(launcher.programs[0].first, c.installer);
            EXPECT_EQ(launcher.programs[0].second,
                      std::vector<std::string>{"/media/cd/VexolaHandheld/VexolaHandheld.ini"});
        }
    }
    EXPECT_EQ(CAutorunMenu::InstallArgument("/"), "/VexolaHandheld/VexolaHandheld.ini");
    EXPECT_EQ(CAutorunMenu::InstallArgument("/media/cd/"), "/media/cd/VexolaHandheld/VexolaHandheld.ini");
}

TEST(AutorunTest, WebTasksOpenOnlyWebPagesAndTheSettingsNameThem) {
    TempFolder temp;
    std::ofstream(temp.Path() / "Autorun.ini")
        << "[sync]\nmajorversion=6\ninstaller=/opt/sync/appmgr\n[web]\nhome=https://example.org/\n"
           "hometext=Our home page\nsupport=file:///etc/passwd\nresults=HTTP://results.example.org/x\n";
    const SAutorunSettings settings = CAutorunMenu::LoadSettings(temp.Path() / "Autorun.ini");
    EXPECT_EQ(settings.syncMajorVersion, 6u);
    EXPECT_EQ(settings.installerPath, "/opt/sync/appmgr");
    EXPECT_EQ(settings.web[0].text, "Our home page");
    EXPECT_EQ(settings.web[1].text, "Support web site");
    EXPECT_FALSE(CAutorunMenu::LoadSettings(temp.Path() / "missing.ini").syncMajorVersion);

    FakeLauncher launcher;
    CAutorunMenu menu(settings, launcher);
    for (int code : {-1, 0, 2, 3, 4, 99})
        EXPECT_EQ(menu.RunTask(code, temp.Path()), "") << code;
    EXPECT_EQ(launcher.addresses,
              (std::vector<std::string>{"https://example.org/", "HTTP://results.example.org/x"}));
    EXPECT_TRUE(launcher.programs.empty());
}

TEST(AutorunTest, PagesAreWebPagesOrPagesOfTheProgramFolderAndATaskWithoutOneSaysWhy) {
    TempFolder temp;
    const std::filesystem::path home = temp.Path() / "home";
    const std::filesystem::path outside = temp.Path() / "outside";
    std::filesystem::create_directories(home / "Help");
    std::ofstream(home / "Help" / "index.html") << "<html></html>";
    std::filesystem::create_directories(home / "Documents");
    // Links of the folder: one to a page inside it, one to a folder and one to a file outside.
    std::filesystem::create_directories(outside / "pages");
    std::ofstream(outside / "pages" / "secret.html") << "<html></html>";
    std::filesystem::create_directory_symlink(outside / "pages", home / "Help" / "Out");
    std::filesystem::create_symlink(outside / "pages" / "secret.html", home / "Help" / "secret.html");
    std::filesystem::create_symlink(home / "Help" / "index.html", home / "Help" / "start.html");
    const std::string folder = home.string();
    const std::string help = "file://" + (home / "Help" / "index.html").string();
    struct Case {
        const char* address;
        std::string opened;  // "" for nothing
        std::string why;     // a piece of the reason, "" when the task is available
    };
    const Case cases[] = {
        {"https://example.org/", "https://example.org/", ""},
        {"Help/index.html", help, ""},
        {"Help\\index.html", help, ""},
        {"Documents", "file://" + (home / "Documents").string(), ""},
        {"", "", "No page is set"},
        {"Help/start.html", "file://" + (home / "Help" / "start.html").string(), ""},
        // Inside the folder and not there.
        {"Help/missing.html", "", "does not exist in the program folder " + folder + "."},
        {"Nothere/passwd", "", "does not exist in the program folder " + folder + "."},
        // Out of the folder, as written or through a link.
        {"Help/../../nothere/passwd", "", "is not in the program folder " + folder + "."},
        {"../outside.html", "", "is not in the program folder " + folder + "."},
        {"Help/Out/secret.html", "", "is not in the program folder " + folder + "."},
        {"Help/Out/missing.html", "", "is not in the program folder " + folder + "."},
        {"Help/secret.html", "", "is not in the program folder " + folder + "."},
        // Not a page of the folder at all.
        {"/etc/passwd", "", "only web pages (http, https) and pages of the program folder open"},
        {"file:///etc/passwd", "", "only web pages (http, https) and pages of the program folder open"},
        {"javascript:alert(1)", "", "only web pages (http, https) and pages of the program folder open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        SAutorunSettings settings;
        settings.web[0].address = c.address;
        settings.pagesFolder = home;
        FakeLauncher launcher;
        CAutorunMenu menu(settings, launcher);
        EXPECT_EQ(menu.PageAddress(2), c.opened);
        EXPECT_NE(menu.WhyUnavailable(2).find(c.why), std::string::npos) << menu.WhyUnavailable(2);
        EXPECT_EQ(menu.WhyUnavailable(2).empty(), c.why.empty());
        EXPECT_EQ(menu.Items()[4].unavailable, menu.WhyUnavailable(2));
        // The reason names the page as the settings wrote it.
        if (!c.why.empty() && *c.address != '\0') {
            EXPECT_EQ(menu.WhyUnavailable(2).rfind("The page \"" + std::string(c.address) + "\" ", 0), 0u);
        }
        EXPECT_EQ(menu.RunTask(2, temp.Path()), "");
        EXPECT_EQ(launcher.addresses,
                  c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened});
    }
    // Without the installer the install task is off, and says so.
    FakeLauncher launcher;
    CAutorunMenu menu(SAutorunSettings{}, launcher);
    EXPECT_NE(menu.WhyUnavailable(CAutorunMenu::kInstall).find("installer in [sync]"), std::string::npos);
    EXPECT_EQ(menu.Items()[1].unavailable, menu.WhyUnavailable(CAutorunMenu::kInstall));
}

// Folder names that mean something in a URL reach the opener as names: the URL it gets decodes
// to the very path that was checked, inside the program folder.
TEST(AutorunTest, APageOfTheProgramFolderReachesTheOpenerAsThePathChecked) {
    TempFolder temp;
    const std::filesystem::path home = temp.Path() / "home";
    const char* const pages[] = {
        "%2e%2e/%2e%2e/etc/passwd",  // literal folders, not the parent twice
        "Help/a#b/index.html",       // not a fragment
        "Help/what?/index.html",     // not a query
        "Help/two words/%41.html",  "Help/caf\xc3\xa9/index.html",
    };
    for (const char* page : pages) {
        SCOPED_TRACE(page);
        std::filesystem::create_directories((home / page).parent_path());
        std::ofstream(home / page) << "<html></html>";
        std::ofstream(home / "Autorun.ini") << "[web]\nhome=" << page << "\n";
        FakeLauncher launcher;
        CAutorunMenu menu(CAutorunMenu::LoadSettings(home / "Autorun.ini", home), launcher);
        EXPECT_EQ(menu.RunTask(2, temp.Path()), "");
        ASSERT_EQ(launcher.addresses.size(), 1u);
        const QUrl opened(QString::fromStdString(launcher.addresses[0]), QUrl::StrictMode);
        EXPECT_TRUE(opened.isLocalFile());
        EXPECT_FALSE(opened.hasFragment() || opened.hasQuery());
        EXPECT_EQ(QFile::encodeName(opened.toLocalFile()).toStdString(), (home / page).string());
    }
    // The parent the literal names would mean is never there to be opened.
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "etc"));
}

// The application the window tests run their window in: offscreen unless the environment names
// a display platform.
struct WindowApplication {
    static bool ChoosePlatform() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }
    int argc = 1;
    char name[14] = "autorun_tests";
    char* argv[2] = {name, nullptr};
    bool platformChosen = ChoosePlatform();  // before the application reads it
    QApplication app{argc, argv};
};

TEST(AutorunTest, TheWindowRunsOnlyTasksAndShowsTheirMessages) {
    WindowApplication application;
    FakeLauncher launcher;
    SAutorunSettings settings;
    settings.syncMajorVersion = 3;
    settings.installerPath = "/opt/sync/appmgr";
    settings.web[0].address = "https://example.org/";
    CAutorunMenu menu(settings, launcher);
    CAutorunWindow window(menu);
    std::vector<QString> messages;
    window.SetMessageSink([&](const QString& text) { messages.push_back(text); });
    window.show();
    QApplication::processEvents();

    QTreeWidget* tree = window.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* install = tree->topLevelItem(0);
    QTreeWidgetItem* web = tree->topLevelItem(1);
    EXPECT_EQ(install->text(0), QStringLiteral("Installation Tasks"));
    EXPECT_TRUE(install->font(0).bold());
    EXPECT_EQ(install->foreground(0).color(), QColor(169, 14, 10));
    EXPECT_TRUE(install->isExpanded() && web->isExpanded());
    ASSERT_EQ(install->childCount(), 2);
    ASSERT_EQ(web->childCount(), 4);

    // Groups and spacers run nothing.
    for (QTreeWidgetItem* item : {install, install->child(1), web, web->child(3)})
        window.Click(item);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(launcher.addresses.empty());

    window.Click(web->child(0));
    EXPECT_EQ(launcher.addresses, std::vector<std::string>{"https://example.org/"});
    window.Click(install->child(0));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("version 4")));
    EXPECT_TRUE(launcher.programs.empty());

    // An opener that does not start, or ends without the page: the page is named either way.
    for (bool later : {false, true}) {
        launcher.opens = later;
        launcher.failLater = later;
        window.Click(web->child(0));
        EXPECT_EQ(messages.back(),
                  QStringLiteral("Could not open the page \"Home page\" (https://example.org/)"));
    }
    EXPECT_EQ(messages.size(), 3u);
    launcher.opens = true;
    launcher.failLater = false;

    if (const char* folder = std::getenv("TARVEX_SHOTS")) {
        std::filesystem::create_directories(folder);
        window.grab().save(
            QString::fromStdString((std::filesystem::path(folder) / "autorun_menu.png").string()));
    }
}

// The shipped settings in the window: the program's own pages open, the tasks without a target
// are off and the instructions say why.
TEST(AutorunTest, TheShippedMenuOpensTheProgramsOwnPagesAndSaysWhyTheOthersAreOff) {
    WindowApplication application;
    // This test program lies beside the build's programs and the shipped files.
    const std::filesystem::path shipped = platform::GetExecutableFolder();
    ASSERT_TRUE(std::filesystem::exists(shipped / "Autorun.ini"));
    FakeLauncher launcher;
    CAutorunMenu menu(CAutorunMenu::LoadSettings(shipped / "Autorun.ini", shipped), launcher);
    CAutorunWindow window(menu);
    std::vector<QString> messages;
    window.SetMessageSink([&](const QString& text) { messages.push_back(text); });
    window.show();
    QApplication::processEvents();

    QTreeWidgetItem* install = window.Tree()->topLevelItem(0)->child(0);
    QTreeWidgetItem* web = window.Tree()->topLevelItem(1);
    ASSERT_EQ(web->childCount(), 4);
    EXPECT_TRUE(install->isDisabled());
    EXPECT_TRUE(install->toolTip(0).contains(QStringLiteral("installer")));
    EXPECT_TRUE(web->child(2)->isDisabled());
    window.Click(install);
    window.Click(web->child(2));
    EXPECT_TRUE(launcher.programs.empty());
    EXPECT_TRUE(messages.empty());
    window.Click(web->child(0));
    window.Click(web->child(1));
    EXPECT_EQ(launcher.addresses,
              (std::vector<std::string>{"file://" + (shipped / "Help" / "index.html").string(),
                                        "file://" + (shipped / "Documents").string()}));
    const QString instructions = window.findChild<QTextEdit*>()->toPlainText();
    EXPECT_TRUE(instructions.contains(QStringLiteral("Not available here"))) << instructions.toStdString();
    EXPECT_TRUE(instructions.contains(QStringLiteral("Install Vexola Handheld: The synchronisation")))
        << instructions.toStdString();
    if (const char* folder = std::getenv("TARVEX_SHOTS"))
        window.grab().save(
            QString::fromStdString((std::filesystem::path(folder) / "autorun_shipped.png").string()));
}

// The program as its user starts it, on a home of its own: the menu shows, and Close ends it.
TEST(AutorunTest, TheProgramShowsItsMenuAndEndsWithClose) {
    TempFolder temp;
    TestHostProcess program;
    ::setenv("TARVEX_WINDOW_SCRIPT", "1", 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(program.Start(AUTORUN, {"--home", (temp.Path() / "home").string()}));
    ::unsetenv("TARVEX_WINDOW_SCRIPT");
    ASSERT_TRUE(program.WaitForLine("window: Vexola Handheld", std::chrono::seconds(60)).has_value());
    if (const char* folder = std::getenv("TARVEX_SHOTS")) {
        const std::string file = (std::filesystem::path(folder) / "autorun_program.png").string();
        program.Send("grab " + file);
        EXPECT_TRUE(program.WaitForLine("grabbed: " + file, std::chrono::seconds(30)).has_value());
    }
    program.Send("click Close");
    EXPECT_EQ(program.Stop(std::chrono::seconds(30)), 0);
    EXPECT_EQ(program.Count("missing: "), 0u);
    // Its home got the pages the menu opens.
    EXPECT_TRUE(std::filesystem::exists(temp.Path() / "home" / "Help" / "index.html"));
}

// The program started on a home whose shipped folders are links out of it: it writes nothing
// through them, says so, and its menu does not open the page behind the link.
TEST(AutorunTest, TheProgramWritesNothingThroughLinksOfItsHome) {
    TempFolder temp;
    const std::filesystem::path home = temp.Path() / "home";
    const std::filesystem::path outside = temp.Path() / "outside";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(outside);
    std::filesystem::create_directory_symlink(outside, home / "Help");
    std::filesystem::create_directory_symlink(temp.Path(), home / "Points");
    TestHostProcess program;
    program.SetMergeErrorOutput(true);
    ::setenv("TARVEX_WINDOW_SCRIPT", "1", 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(program.Start(AUTORUN, {"--home", home.string()}));
    ::unsetenv("TARVEX_WINDOW_SCRIPT");
    ASSERT_TRUE(program.WaitForLine("window: Vexola Handheld", std::chrono::seconds(60)).has_value());
    program.Send("click Close");
    EXPECT_EQ(program.Stop(std::chrono::seconds(30)), 0);
    for (const std::filesystem::path& link : {home / "Help", home / "Points"})
        EXPECT_EQ(program.Count("Program folder: " + link.string() + " is a link"), 1u) << link;
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "Ascending.xml"));
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "Descending.xml"));
    EXPECT_TRUE(std::filesystem::exists(home / "Languages"));
}

// The program under a German locale, on a home whose name is not plain ASCII: a page missing
// from the folder and a page behind a link out of it each show their own reason, with the
// folder's name as it is written.
TEST(AutorunTest, TheProgramSaysWhyEachPageIsOffUnderAGermanLocale) {
    TempFolder temp;
    const std::filesystem::path home = temp.Path() /
                                       "Zeitmessung \xc3\x9c"
                                       "bung";
    std::filesystem::create_directories(temp.Path() / "outside");
    std::ofstream(temp.Path() / "outside" / "index.html") << "<html></html>";
    std::filesystem::create_directories(home);
    std::filesystem::create_directory_symlink(temp.Path() / "outside", home / "Extern");
    std::ofstream(home / "Autorun.ini") << "[web]\nhome=Hilfe/fehlt.html\nhometext=Hilfe\n"
                                           "support=Extern/index.html\nsupporttext=Extern\n";
    TestHostProcess program;
    ::setenv("TARVEX_WINDOW_SCRIPT", "1", 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(program.Start(AUTORUN, {"--home", home.string()}));
    ::unsetenv("TARVEX_WINDOW_SCRIPT");
    ::unsetenv("LC_ALL");
    ASSERT_TRUE(program.WaitForLine("window: Vexola Handheld", std::chrono::seconds(60)).has_value());
    const std::string missing =
        "Hilfe: The page \"Hilfe/fehlt.html\" does not exist in the program folder " + home.string() + ".";
    const std::string outside =
        "Extern: The page \"Extern/index.html\" is not in the program folder " + home.string() + ".";
    program.Send("expect QTextEdit " + missing);
    const std::optional<std::string> shown =
        program.WaitForLine("text: QTextEdit ", std::chrono::seconds(30));
    ASSERT_TRUE(shown.has_value());
    EXPECT_NE(shown->find(missing), std::string::npos) << *shown;
    EXPECT_NE(shown->find(outside), std::string::npos) << *shown;
    if (const char* folder = std::getenv("TARVEX_SHOTS")) {
        std::filesystem::create_directories(folder);
        const std::string file = (std::filesystem::path(folder) / "autorun_reasons.png").string();
        program.Send("grab " + file);
        EXPECT_TRUE(program.WaitForLine("grabbed: " + file, std::chrono::seconds(30)).has_value());
    }
    program.Send("click Close");
    EXPECT_EQ(program.Stop(std::chrono::seconds(30)), 0);
    EXPECT_EQ(program.Count("missing: "), 0u);
}

}  // namespace autorun_test
