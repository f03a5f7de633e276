// Where a window that saves or opens a file of the operator's proposes to look, the same for every
// such window (the print into a file, the result, points, competitor and schedule exports, the
// import): the folder that window used last while it still exists, else the user's documents
// folder, else home (DocumentsOrHome); never the program folder, nor the folder the
// program happened to start from.
//
// The last folder is kept in the program's profile under the window's section, key "LastPath",
// as code page text like the other texts there; without a profile nothing is kept. Threads: the
// user-interface thread (the profile is the program's).
#pragma once

#include <QtCore/QString>

#include <string>

class CFileFolder {
public:
    static constexpr const char* kKey = "LastPath";
    // The section of every print into a file.
    static constexpr const char* kPrintSection = "Print";

    // `remembered` when it names an existing folder, else `fallback`.
    static QString Choose(const QString& remembered, const QString& fallback);
    // `documents` as the desktop names it (may be empty or missing), else `home`; without
    // arguments as QStandardPaths names them.
    static QString DocumentsOrHome(const QString& documents, const QString& home);
    static QString DocumentsOrHome();
    // The folder to propose to the window of `section`.
    static QString Proposed(const std::string& section);
    // `file` (a full path, or empty) in the folder of `section`'s proposal when it names no folder
    // of its own, as a file dialog's start: the dialog then opens in that folder.
    static QString InProposed(const std::string& section, const QString& file);
    // The folder of `file` (a full path) becomes `section`'s last folder.
    static void Remember(const std::string& section, const QString& file);
};
