// The start menu's tasks with a fake launcher (the version rule, the installer's argument, a
// failed start, web pages only by http and https, groups and spacers inert), its settings file,
// and the window offscreen, clicked as a user would; saved as a PNG when TARVEX_SHOTS names a
// folder.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "autorun/AutorunWindow.h"
#include "platform/tests/TempFolder.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace autorun_test {

struct FakeLauncher : IAutorunLauncher {
    bool succeed = true;
    std::vector<std::pair<std::string, std::vector<std::string>>> programs;
    std::vector<std::string> addresses;
    bool StartProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments) override {
        programs.emplace_back(program.string(), arguments);
        return succeed;
    }
    bool OpenAddress(const std::string& address) override {
        addresses.push_back(address);
        return true;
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

TEST(AutorunTest, TheWindowRunsOnlyTasksAndShowsTheirMessages) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "autorun_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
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

    if (const char* folder = std::getenv("TARVEX_SHOTS")) {
        std::filesystem::create_directories(folder);
        window.grab().save(
            QString::fromStdString((std::filesystem::path(folder) / "autorun_menu.png").string()));
    }
}

}  // namespace autorun_test
