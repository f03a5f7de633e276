// The desktop's documents folder pointed at a folder of the test's own: HOME and XDG_CONFIG_HOME
// (whose user-dirs.dirs names the documents folder, as QStandardPaths reads it) for the scope,
// put back at its end. `documents` is made only when asked for.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

#include <filesystem>
#include <fstream>

namespace printfiletest {

class ScopedDocuments {
public:
    ScopedDocuments(const std::filesystem::path& home, bool makeDocuments)
        : m_home(qgetenv("HOME")),
          m_config(qgetenv("XDG_CONFIG_HOME")),
          m_hadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        std::filesystem::create_directories(home / "config");
        std::ofstream(home / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
        if (makeDocuments)
            std::filesystem::create_directories(home / "Papers");
        qputenv("HOME", QByteArray::fromStdString(home.string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home / "config").string()));
    }
    ~ScopedDocuments() {
        qputenv("HOME", m_home);
        if (m_hadConfig)
            qputenv("XDG_CONFIG_HOME", m_config);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    ScopedDocuments(const ScopedDocuments&) = delete;
    ScopedDocuments& operator=(const ScopedDocuments&) = delete;

private:
    QByteArray m_home;
    QByteArray m_config;
    bool m_hadConfig;
};

}  // namespace printfiletest
