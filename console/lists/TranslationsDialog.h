// CTranslationsDialog: the transponder translation table of the whole organisation, live from the
// server's view "lgView_TxTranslations" (short number, transponder; the row id is the
// transponder). Beside the list a task panel adds, edits and deletes entries through the dialog
// launcher (which opens CTranslationDialog, or removes an entry at once without a question),
// prints the list, imports a text file (".txt" in any case) or the binary file of another timing
// system (any other extension) and exports the table as a text file (TranslationFiles.h). The
// list's context menu offers add, modify (one row) and delete (one row or more).
//
// An import queues every entry that passes the checks and sends them in one synchronisation; the
// list shows them when the server's changes come back. A failed import sends nothing and says
// where it failed.
//
// Ownership: the look, the client, the launcher, the prompter and the file chooser are lent and
// must outlive the dialog; the dialog owns its picture list. Threads: the user-interface thread.
#pragma once

#include <filesystem>

#include "console/resultcontrols/RMListCtrl.h"
#include "controls/QRVDialog.h"
#include "controls/QRVImageList.h"

class CLauncher;
class CFileChooser;
class CLauncherPrompter;
class CQRVGroupCtrl;
class CQRVStatic;
class CQRVTasksControl;
class CRMComm;
class QPushButton;

namespace TranslationCommand {
inline constexpr DWORD kMenuAdd = 34000;
inline constexpr DWORD kMenuModify = 34001;
inline constexpr DWORD kMenuDelete = 34002;
inline constexpr DWORD kAdd = 34003;
inline constexpr DWORD kEdit = 34004;
inline constexpr DWORD kDelete = 34005;
inline constexpr DWORD kImport = 34006;
inline constexpr DWORD kExport = 34007;
inline constexpr DWORD kPrint = 34008;
}  // namespace TranslationCommand

// The translation list: the short number drawn in blue.
class CTranslationListCtrl : public CRMListCtrl {
    Q_OBJECT

public:
    using CRMListCtrl::CRMListCtrl;
    void GetCellColor(int rowIndex, int column, const CRMViewRow* row, COLORREF& background,
                      COLORREF& text) override;
};

class CTranslationsDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 12071;
    static constexpr int kIdTitle = 12203;
    static constexpr int kIdSubtitle = 12206;
    static constexpr int kIdFrame = 12210;
    static constexpr int kIdList = 12204;
    static constexpr int kIdTasks = 1000;
    static constexpr const char* kViewName = "lgView_TxTranslations";
    static constexpr const char* kPlacement = "TranslationDialog";

    explicit CTranslationsDialog(QWidget* parent = nullptr);
    ~CTranslationsDialog() override;

    void Initialize(CQRVInterface* look, CRMComm* client, CLauncher* launcher);
    // Null: message boxes and the file dialog.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }
    void SetFileChooser(CFileChooser* chooser) { m_chooser = chooser; }

    BOOL OnInitDialog() override;
    void Connect();
    void Disconnect();

    // The task panel's and the menu's commands.
    void OnCommand(DWORD command);
    void OnImport();
    void OnExportButton();
    void OnPrintButton();
    // Both false when the file could not be read or written; the import also when it failed.
    bool ImportTranslations(const std::filesystem::path& path);
    bool ImportDralvoTranslations(const std::filesystem::path& path);
    bool ExportTranslations(const std::filesystem::path& path);
    // Which menu items the selection allows: modify with exactly one row, delete with any.
    void GetMenuState(bool& modify, bool& remove) const;

    CTranslationListCtrl* GetList() const { return m_list; }
    CQRVTasksControl* GetTasks() const { return m_tasks; }

public slots:
    void done(int result) override;

private:
    CLauncherPrompter& Prompter() const;
    CFileChooser& Chooser() const;
    void OnRClickTranslationList(const QPoint& at);
    bool Import(const std::filesystem::path& path, bool text);

    CRMComm* m_client = nullptr;
    CLauncher* m_launcher = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    CFileChooser* m_chooser = nullptr;
    CQRVImageList m_pictures;
    bool m_left = false;

    CQRVStatic* m_title = nullptr;
    CQRVStatic* m_subtitle = nullptr;
    CQRVGroupCtrl* m_frame = nullptr;
    CTranslationListCtrl* m_list = nullptr;
    CQRVTasksControl* m_tasks = nullptr;
    QPushButton* m_close = nullptr;
};
