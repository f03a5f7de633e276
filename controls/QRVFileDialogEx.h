// CQRVFileDialogEx: the open and save dialog of the console's import, export, backup and restore
// windows, on Qt's file dialog. It takes what its callers hand it: open or save, the default
// extension, the file name (with or without a folder), the option flags below and a filter of
// "Description|*.a;*.b|Other|*.c||" pairs.
//
// CQRVDirDialog: the folder browser. Callers fill the caption (empty: the dialog's own), the
// instruction shown above the tree (empty: "Open"), the root folder the user cannot leave
// (empty: the whole file system) and the start folder (trailing white space and one trailing
// slash or backslash dropped), then call DoBrowse; on success the folder field holds the chosen
// folder's full path. CheckFolder decides for every selected folder whether OK may be pressed
// and can give a status text, shown under the tree when the status-text flag is on.
//
// Threads: the user-interface thread only.
#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QFileDialog>

#include "platform/Types.h"

class CQRVFileDialogEx : public QFileDialog {
    Q_OBJECT

public:
    // Option flags of the callers.
    static constexpr DWORD kOverwritePrompt = 0x2;
    static constexpr DWORD kHideReadOnly = 0x4;
    static constexpr DWORD kAllowMultiSelect = 0x200;
    static constexpr DWORD kPathMustExist = 0x800;
    static constexpr DWORD kFileMustExist = 0x1000;

    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    CQRVFileDialogEx(bool open, const QString& defaultExtension = QString(),
                     const QString& fileName = QString(), DWORD flags = kHideReadOnly | kOverwritePrompt,
                     const QString& filter = QString(), QWidget* parent = nullptr);
    ~CQRVFileDialogEx() override;

    // kOk or kCancel (a dialog that fails counts as cancelled).
    int DoModal();

    // The chosen file's full path, its name, its extension (without the dot) and its name without
    // the extension; all empty before a file is chosen.
    QString GetPathName() const;
    QString GetFileName() const;
    QString GetFileExt() const;
    QString GetFileTitle() const;
    // All chosen files (several with kAllowMultiSelect).
    QStringList GetPathNames() const { return selectedFiles(); }

    // "Text|*.txt;*.csv|All|*.*||" as Qt's name filters ("Text (*.txt *.csv)", "All (*)").
    static QStringList ConvertFilter(const QString& filter);
};

class CQRVDirDialog {
public:
    CQRVDirDialog();
    virtual ~CQRVDirDialog();

    // True when a folder was chosen; its path is then in m_folder. Also the root folder that does
    // not exist gives false.
    bool DoBrowse(QWidget* parent);
    // Whether OK may be pressed for `path`; may set `statusText`. The base accepts every folder.
    virtual bool CheckFolder(const QString& path, QString& statusText);

    // The start folder as the browser selects it.
    static QString TrimStartFolder(const QString& folder);

    QString m_caption;
    QString m_folder;
    QString m_rootFolder;
    QString m_startFolder;
    QString m_instruction;
    bool m_statusText = false;
};
