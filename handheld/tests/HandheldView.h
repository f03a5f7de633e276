// The viewer's kind of HTML view for the tests: a QTextBrowser showing a cached page file,
// offscreen, saved as a PNG when TARVEX_SHOTS names a folder.
#pragma once

#include <QtCore/QUrl>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTextBrowser>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace handheldtest {

inline QApplication& TestApplication() {
    static QApplication* application = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "handheld_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *application;
}

// Shows the page file at a handheld's proportions; its text as the view reads it.
inline std::string ShowPage(const std::filesystem::path& file, const std::string& shot) {
    TestApplication();
    QTextBrowser view;
    view.resize(480, 640);
    view.setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    view.show();
    QApplication::processEvents();
    if (const char* folder = std::getenv("TARVEX_SHOTS")) {
        std::filesystem::create_directories(folder);
        view.grab().save(QString::fromStdString((std::filesystem::path(folder) / shot).string()));
    }
    return view.document()->toPlainText().toStdString();
}

}  // namespace handheldtest
