// What the distribution's start menu decides, without a display: its task tree, and what a
// clicked task does (start the synchronisation software's installer with the viewer's description
// file, or open one of the pages of the settings). A page is a web page (http or https) or a file
// or folder of the program folder, named by its path relative to that folder ("Help/index.html");
// nothing else opens. A page of the program folder goes to the opener as a file URL with every
// byte percent-encoded that needs it, and only when that URL names the very path checked: the
// opener decodes what it is given, so a folder named "%2e%2e" or a "#" in a name must reach it as
// the name and not as its meaning. A task without a target (no installer, no page, a page that is
// refused or not there) is unavailable: the tree shows it disabled and says why. A page the opener
// could not open is said, now or when the opener ends.
//
//     CAutorunMenu menu(CAutorunMenu::LoadSettings(folder / "Autorun.ini", folder), launcher);
//     const std::string message = menu.RunTask(item.data, std::filesystem::current_path(), show);
//     if (!message.empty()) show(message);
//
// Threads: the GUI thread; keeps no state beyond its settings.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SAutorunSettings {
    // The synchronisation software's major version, when it says one.
    std::optional<unsigned> syncMajorVersion;
    // Its installer ("application manager"); empty when it is not there.
    std::string installerPath;
    struct SWebTask {
        std::string text;
        std::string address;
    };
    // The maker's home page, its support site, the online results service.
    std::array<SWebTask, 3> web{{{"Home page", ""}, {"Support web site", ""}, {"Online results", ""}}};
    // Where the pages of the program folder are; empty: none are.
    std::filesystem::path pagesFolder;
};

// The starts the menu asks for; true when the program or the page's opener could be started.
class IAutorunLauncher {
public:
    virtual ~IAutorunLauncher() = default;
    virtual bool StartProgram(const std::filesystem::path& program,
                              const std::vector<std::string>& arguments) = 0;
    // `failed` is called later, on the GUI thread, when the opener ends without having opened the
    // page (no browser, a page it cannot show).
    virtual bool OpenAddress(const std::string& address, std::function<void()> failed) = 0;
};

struct SAutorunItem {
    std::string text;
    // -1 a group, 0 a spacer, 1 the install task, 2 to 4 the web tasks.
    int data = 0;
    bool group = false;
    // Why the task cannot run; empty when it can (and for groups and spacers).
    std::string unavailable;
};

class CAutorunMenu {
public:
    static constexpr int kGroup = -1;
    static constexpr int kInstall = 1;

    CAutorunMenu(SAutorunSettings settings, IAutorunLauncher& launcher);

    // "[sync] majorversion, installer", "[web] home, hometext, support, supporttext, results,
    // resultstext"; a missing or unreadable file gives the defaults. Pages of the program folder
    // are looked for in `pagesFolder`.
    static SAutorunSettings LoadSettings(const std::filesystem::path& iniFile,
                                         const std::filesystem::path& pagesFolder = {});
    // The tree in display order: a group, then its tasks.
    std::vector<SAutorunItem> Items() const;
    // Runs the task of an item's data; the message to show, or "" for none. An unavailable task
    // runs nothing. `later` shows the message of an opener that fails after it started.
    std::string RunTask(int code, const std::filesystem::path& currentFolder,
                        std::function<void(const std::string&)> later = {});
    // Why the task cannot run, or "" when it can.
    std::string WhyUnavailable(int code) const;
    // What a web task opens: the web address, or the page's file URL; "" for nothing.
    std::string PageAddress(int code) const;
    // What is said when the opener could not open a web task's page.
    std::string NotOpened(int code) const;
    // "<folder>/VexolaHandheld/VexolaHandheld.ini", one separator whether the folder ends with one
    // or not.
    static std::string InstallArgument(const std::string& currentFolder);
    // Only http and https pages are opened.
    static bool IsWebAddress(const std::string& address);

private:
    // Where a web task's page is: opened (with `url` what the opener gets), none set, not a page
    // the menu opens (another scheme, an absolute path, a name no URL carries as it is), leading
    // out of the program folder (by ".." or through a link), or inside it and not there.
    enum class EPlace { kOpens, kNone, kNotAPage, kOutside, kMissing };
    EPlace Locate(int code, std::string& url) const;

    SAutorunSettings m_settings;
    IAutorunLauncher& m_launcher;
};
