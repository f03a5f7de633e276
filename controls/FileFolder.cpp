/*
 * Finds the folder a file dialog should open in and stores the one the user last used, one per
 * profile section. A proposal falls back in steps: the remembered folder, the documents folder,
 * then the home folder. The remembered one is checked on disk each time, since it may have gone
 * since it was stored.
 */
#include "controls/FileFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include "controls/Profile.h"
#include "controls/TextCodec.h"

QString CFileFolder::Choose(const QString& remembered, const QString& fallback) {
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return QDir::cleanPath(remembered);
    return fallback;
}

// The home folder is the last resort and is returned without checking that it exists.
QString CFileFolder::DocumentsOrHome(const QString& documents, const QString& home) {
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return QDir::cleanPath(documents);
    return QDir::cleanPath(home);
}

QString CFileFolder::DocumentsOrHome() {
    return DocumentsOrHome(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                           QDir::homePath());
}

QString CFileFolder::Proposed(const std::string& section) {
    const CProfile* profile = CProfile::GetProgramProfile();
    const QString remembered =
        profile != nullptr ? ToQString(profile->GetProfileString(section, kKey)) : QString();
    return Choose(remembered, DocumentsOrHome());
}

QString CFileFolder::InProposed(const std::string& section, const QString& file) {
    // A name that brings its own folder, such as "lists/a.html", is returned as it is; "a.html"
    // has the path "." and is placed in the proposed folder.
    if (!file.isEmpty() && QFileInfo(file).path() != QStringLiteral("."))
        return file;
    const QString folder = Proposed(section);
    // A trailing separator: the dialog opens in the folder with no name filled in.
    return file.isEmpty() ? folder + QDir::separator() : QDir(folder).filePath(file);
}

void CFileFolder::Remember(const std::string& section, const QString& file) {
    CProfile* profile = CProfile::GetProgramProfile();
    if (profile == nullptr || file.isEmpty())
        return;
    const QFileInfo info(file);
    // A folder is stored itself, a file by its parent. A file not yet written counts as a file
    // here, so "/data/lists/new.html" stores "/data/lists" even before saving.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    profile->WriteProfileString(section, kKey, FromQString(QDir::cleanPath(folder)));
}
