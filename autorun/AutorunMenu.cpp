/*
 * Builds the menu's entries from the settings and runs the one whose code is passed in. Locate
 * alone decides what a web task opens: PageAddress takes its URL and WhyUnavailable its verdict,
 * so a row shown as disabled and a click that does nothing follow one rule. Nothing is cached, and
 * a page deleted after the entries were listed is therefore refused when its task is run. Web
 * codes 2 to 4 are positions 0 to 2 of the settings' web array, and a range check precedes that
 * subtraction.
 */
#include "autorun/AutorunMenu.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QUrl>
#include <algorithm>
#include <cctype>

#include "platform/Path.h"

// The launcher is held by reference and must outlive the menu.
CAutorunMenu::CAutorunMenu(SAutorunSettings settings, IAutorunLauncher& launcher)
    : m_settings(std::move(settings)), m_launcher(launcher) {}

SAutorunSettings CAutorunMenu::LoadSettings(const std::filesystem::path& iniFile,
                                            const std::filesystem::path& pagesFolder) {
    SAutorunSettings settings;
    settings.pagesFolder = pagesFolder;
    QSettings ini(QString::fromStdString(iniFile.string()), QSettings::IniFormat);
    bool ok = false;
    // A missing key or text that is no whole number, such as "4.2", leaves ok false and the
    // version unset, which RunTask does not treat as too old.
    const unsigned version = ini.value(QStringLiteral("sync/majorversion")).toUInt(&ok);
    if (ok)
        settings.syncMajorVersion = version;
    settings.installerPath = ini.value(QStringLiteral("sync/installer")).toString().toStdString();
    // The order fixes which code a key belongs to: "support" is web[1] and so code 3.
    // WhyUnavailable has the same list for its messages, and the two must stay in step.
    const char* names[] = {"home", "support", "results"};
    for (std::size_t i = 0; i < settings.web.size(); ++i) {
        const QString key = QStringLiteral("web/") + QString::fromLatin1(names[i]);
        settings.web[i].address = ini.value(key).toString().toStdString();
        const QString text = ini.value(key + QStringLiteral("text")).toString();
        // An absent label keeps the default from SAutorunSettings, while an absent address has
        // just become empty and turns the task off.
        if (!text.isEmpty())
            settings.web[i].text = text.toStdString();
    }
    return settings;
}

// The list is flat: a row belongs to the last group row before it, so a group must come first. The
// reasons are worked out during this call, which looks at the disk for pages of the program
// folder.
std::vector<SAutorunItem> CAutorunMenu::Items() const {
    return {
        {"Installation Tasks", kGroup, true, ""},
        {"Install Vexola Handheld", kInstall, false, WhyUnavailable(kInstall)},
        {"", 0, false, ""},
        {"Website Tasks", kGroup, true, ""},
        {m_settings.web[0].text, 2, false, WhyUnavailable(2)},
        {m_settings.web[1].text, 3, false, WhyUnavailable(3)},
        {m_settings.web[2].text, 4, false, WhyUnavailable(4)},
        {"", 0, false, ""},
    };
}

// The tests run from the cheapest to those that need the disk, and the first that fails names the
// reason. The url is cleared at the start and set just before kOpens is returned, which lets
// PageAddress ignore the verdict and treat an empty url as nothing to open.
CAutorunMenu::EPlace CAutorunMenu::Locate(int code, std::string& url) const {
    url.clear();
    if (code < 2 || code > 4)
        return EPlace::kNone;
    const std::string& address = m_settings.web[static_cast<std::size_t>(code - 2)].address;
    if (address.empty())
        return EPlace::kNone;
    if (IsWebAddress(address)) {
        url = address;
        return EPlace::kOpens;
    }
    // A page of the program folder is a relative path: anything with a scheme, and an absolute
    // path, is not one.
    if (m_settings.pagesFolder.empty() || address.find(':') != std::string::npos || address.front() == '/' ||
        address.front() == '\\')
        return EPlace::kNotAPage;
    // Below the folder as written and as the links lead; ".." and a link out both leave it.
    const std::optional<std::filesystem::path> page = platform::ResolveBelow(m_settings.pagesFolder, address);
    if (!page)
        return EPlace::kOutside;
    // With an error_code a failed lookup becomes a verdict instead of an exception thrown while
    // the menu is being built.
    std::error_code error;
    if (!std::filesystem::exists(*page, error))
        return EPlace::kMissing;
    // A file URL needs an absolute path, and the comparison below needs one without "." or ".."
    // parts: "./home/Help" seen from /media becomes "/media/home/Help".
    const std::filesystem::path checked = std::filesystem::absolute(*page, error).lexically_normal();
    if (error)
        return EPlace::kMissing;
    // The percent sign is encoded too: a folder named "%2e%2e" is sent as "%252e%252e", which
    // decodes once to its own name and not to the parent.
    const QString encoded =
        QUrl::fromLocalFile(QFile::decodeName(checked.c_str())).toString(QUrl::FullyEncoded);
    // What the opener opens is the URL decoded again: it must be the path checked, byte for byte.
    const QUrl opened(encoded, QUrl::StrictMode);
    // The trip back also catches names whose bytes the file name encoding cannot represent: they
    // return changed and end as kNotAPage.
    if (!opened.isValid() || !opened.isLocalFile() || opened.hasFragment() || opened.hasQuery() ||
        QFile::encodeName(opened.toLocalFile()).toStdString() != checked.string())
        return EPlace::kNotAPage;
    url = encoded.toStdString();
    return EPlace::kOpens;
}

std::string CAutorunMenu::PageAddress(int code) const {
    std::string url;
    Locate(code, url);
    return url;
}

// Quotes the address as the settings have it, not the encoded URL, so that the user can find it
// there.
std::string CAutorunMenu::NotOpened(int code) const {
    if (code < 2 || code > 4)
        return std::string();
    const SAutorunSettings::SWebTask& task = m_settings.web[static_cast<std::size_t>(code - 2)];
    return "Could not open the page \"" + task.text + "\" (" + task.address + ")";
}

std::string CAutorunMenu::WhyUnavailable(int code) const {
    static const char* const keys[] = {"home", "support", "results"};
    if (code == kInstall) {
        if (m_settings.installerPath.empty())
            return "The synchronisation software's application manager is not set up on this computer "
                   "(installer in [sync] of Autorun.ini names it).";
        return std::string();
    }
    // Groups, spacers and unknown codes have no reason to give, which leaves their rows enabled in
    // the tree.
    if (code < 2 || code > 4)
        return std::string();
    const char* key = keys[code - 2];
    const std::string& address = m_settings.web[static_cast<std::size_t>(code - 2)].address;
    std::string url;
    switch (Locate(code, url)) {
        case EPlace::kOpens:
            return std::string();
        case EPlace::kNone:
            return std::string("No page is set for this task (") + key +
                   " in [web] of Autorun.ini names it).";
        case EPlace::kMissing:
            return "The page \"" + address + "\" does not exist in the program folder " +
                   m_settings.pagesFolder.string() + ".";
        case EPlace::kOutside:
            return "The page \"" + address + "\" is not in the program folder " +
                   m_settings.pagesFolder.string() + ".";
        case EPlace::kNotAPage:
            break;
    }
    return "The page \"" + address + "\" is not opened: only web pages (http, https) and pages of the " +
           "program folder open (" + key + " in [web] of Autorun.ini).";
}

std::string CAutorunMenu::InstallArgument(const std::string& currentFolder) {
    std::string argument = currentFolder;
    // The empty test must come first, since back() on an empty string is undefined.
    if (argument.empty() || argument.back() != '/')
        argument += '/';
    return argument + "VexolaHandheld/VexolaHandheld.ini";
}

bool CAutorunMenu::IsWebAddress(const std::string& address) {
    std::string lower = address.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

std::string CAutorunMenu::RunTask(int code, const std::filesystem::path& currentFolder,
                                  std::function<void(const std::string&)> later) {
    if (code == kInstall) {
        // Version 3 is refused and 4 passes; an unset version passes as well. This comes before
        // the installer test, so an old version is reported even when no installer is set.
        if (m_settings.syncMajorVersion && *m_settings.syncMajorVersion < 4)
            return "Please use version 4 or higher of the synchronisation software";
        // Without the installer there is nothing to start, and nothing to say.
        if (m_settings.installerPath.empty())
            return std::string();
        if (!m_launcher.StartProgram(m_settings.installerPath, {InstallArgument(currentFolder.string())}))
            return "Could not install Vexola Handheld using the synchronisation software";
        return std::string();
    }
    const std::string address = PageAddress(code);
    if (address.empty())
        return std::string();
    std::string message = NotOpened(code);
    // The closure owns copies of the message and of the callback because it may run long after
    // this call has returned. The test on later covers the default argument, an empty function
    // that would throw if called.
    auto failed = [later = std::move(later), message] {
        if (later)
            later(message);
    };
    // A false return means the opener never started, so the message goes back to the caller now;
    // after a true return it can still arrive through the closure.
    if (!m_launcher.OpenAddress(address, std::move(failed)))
        return message;
    return std::string();
}
