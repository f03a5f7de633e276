// The export wizards' pages and their frames: the competitor export (file, which competitors,
// done), the result export (file and columns, done) around CExportResult, which writes the list
// the operator looks at, and the points export (file, then the note page that builds the round).
// What they decide lives in the display-free jobs (ExportCompetitor, ExportColumns, ExportPoints).
//
// Besides the client and the look, each page takes the wizard's services: the operator's
// messages, the choice of a file and the opening of the written file (the desktop's handler of a
// file URL; a seam, so that tests open nothing).
//
// Ownership: everything handed in is lent by the frame and outlives the page. Threads: the
// user-interface thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/importexport/model/ExportCompetitor.h"
#include "console/importexport/model/ExportPoints.h"
#include "console/shell/WizardDialog.h"
#include "console/shell/WizardFrames.h"

class CDialogFactory;
class CFileChooser;
class CLauncherPrompter;
class CRMListCtrl;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

struct CExportWizardServices {
    CLauncherPrompter* prompter = nullptr;
    CFileChooser* chooser = nullptr;
    // Opens the written file with the desktop's program for it.
    std::function<void(const std::string&)> openFile;

    // The program's prompter, file dialog and desktop.
    static CExportWizardServices Program(CLauncherPrompter* prompter);
};

// The rows of a result-manager list, for the competitor export.
class CListRowSource : public CExportRowSource {
public:
    explicit CListRowSource(const CRMListCtrl* list) : m_list(list) {}
    int GetRowCount() const override;
    DWORD GetRowID(int row) const override;
    bool IsRowSelected(int row) const override;

private:
    const CRMListCtrl* m_list;
};

// The result export job: the list's own or a standard set of columns, written as CSV, TAB text or
// HTML by the file's name. The operator's columns come back after the export, also after a failed
// write. A run or merge the mirror no longer has writes nothing and fails.
class CExportResult {
public:
    static constexpr const char* kTempColumns = "TempColumns";

    CExportResult& Initialize(CRMComm* client) {
        m_client = client;
        return *this;
    }
    void SetList(CRMListCtrl* list) { m_list = list; }
    CRMListCtrl* GetList() const { return m_list; }
    void SetID(DWORD id) { m_id = id; }
    DWORD GetID() const { return m_id; }
    void SetFileName(const std::string& fileName) { m_fileName = fileName; }
    std::string GetFileName() const { return m_fileName; }
    void SetUseCurrentColumns(bool on) { m_currentColumns = on; }
    void SetClassColumns(bool on) { m_classColumns = on; }
    void SetPointsColumn(bool on) { m_pointsColumn = on; }

    bool DoExport();

private:
    bool Write(const std::string& holder, const std::string& name);
    CRMComm* m_client = nullptr;
    CRMListCtrl* m_list = nullptr;
    std::string m_fileName;
    DWORD m_id = QRV_NO_ID;
    bool m_currentColumns = false;
    bool m_classColumns = true;
    bool m_pointsColumn = true;
};

// What every export page keeps.
class CExportWizardPage : public CWizardPageCallback {
    Q_OBJECT

public:
    // The header's two lines are the translations of `titleKey` and `extraKey`.
    CExportWizardPage(DWORD templateId, CWizardDialog* wizard, const char* titleKey, const char* extraKey);
    void Initialize(CRMComm* client, CQRVInterface* look, const CExportWizardServices& services);

    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    int IsPreviousEnabled() override { return 1; }
    int IsNextEnabled() override { return 1; }
    int IsCancelEnabled() override { return 1; }

protected:
    // What the page reads once (the profile's last choices, fonts): the frame may show a page
    // before its window's first show runs OnInitDialog, so both call this.
    virtual void Prepare() {}
    void EnsurePrepared() {
        if (!m_prepared) {
            m_prepared = true;
            Prepare();
        }
    }
    void Tell(const char* captionKey, const char* textKey);
    // The save dialog for `title` and `filter`, starting at `fileName`; false when cancelled.
    // `filterIndex` (none: the dialog's own) opens the dialog with that filter and gets the one
    // selected when it closed.
    bool ChooseTarget(const char* titleKey, const std::string& filter, const std::string& fileName,
                      DWORD flags, std::string& chosen, int* filterIndex = nullptr);
    // The path in `edit`; false, and the operator told to choose a file, when it is empty.
    bool ReadTarget(const QLineEdit* edit, std::string& path);
    // Whether the export may write `path`: an existing file is replaced only on the operator's
    // word (asked under `titleKey` as the save dialog asks it), unless the save dialog confirmed
    // that very file last (SetConfirmed).
    bool MayReplace(const char* titleKey, const std::string& path);
    void SetConfirmed(const std::string& path) { m_confirmed = path; }
    // The Finish of a finish page: the written file opened when the box is ticked.
    int FinishOpening(const QCheckBox* box, const std::string& path);
    // The edit that shows the target path, the Browse button beside it, under `labelKey`.
    QLineEdit* AddFileRow(const char* labelKey, int editId, int browseId);

    CRMComm* m_client = nullptr;
    CExportWizardServices m_services;

private:
    const char* m_titleKey;
    const char* m_extraKey;
    bool m_prepared = false;
    // The file the save dialog last confirmed: it asked already when that file existed.
    std::string m_confirmed;
};

// ---- the competitor export ------------------------------------------------------------------

class CExportCompetitorGeneralPage : public CExportWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22051;
    CExportCompetitorGeneralPage(CWizardDialog* wizard, CExportCompetitor* job);

    void ShowPage(bool /*shown*/) override {}
    int OnNext() override;
    void OnBrowseButton();
    QLineEdit* PathEdit() const { return m_path; }

private:
    CExportCompetitor* m_job;
    QLineEdit* m_path = nullptr;
};

class CExportCompetitorCreatePage : public CExportWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22050;
    CExportCompetitorCreatePage(CWizardDialog* wizard, CExportCompetitor* job);

    BOOL OnInitDialog() override;
    void ShowPage(bool shown) override;
    int OnNext() override;
    QRadioButton* SelectedButton() const { return m_selected; }
    QRadioButton* AllButton() const { return m_all; }
    QRadioButton* DatabaseButton() const { return m_database; }

protected:
    // Enter and Escape do not leave this page.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Prepare() override;
    CExportCompetitor* m_job;
    QRadioButton* m_selected = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_database = nullptr;
    QLabel* m_selectedLabel = nullptr;
    QLabel* m_allLabel = nullptr;
    QLabel* m_databaseLabel = nullptr;
};

class CExportCompetitorFinishPage : public CExportWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22049;
    CExportCompetitorFinishPage(CWizardDialog* wizard, CExportCompetitor* job);

    void ShowPage(bool /*shown*/) override {}
    int OnNext() override;
    int IsPreviousEnabled() override { return 0; }
    int IsCancelEnabled() override { return 0; }
    int IsFinished() override { return 1; }
    QCheckBox* OpenBox() const { return m_open; }

private:
    CExportCompetitor* m_job;
    QCheckBox* m_open = nullptr;
};

// ---- the result export ------------------------------------------------------------------------

class CExportGeneralPage : public CExportWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22062;
    CExportGeneralPage(CWizardDialog* wizard, CExportResult* job);

    BOOL OnInitDialog() override;
    void ShowPage(bool shown) override;
    int OnNext() override;
    void OnBrowseButton();
    void OnCurrentButton();
    void OnStandardButton();

    QLineEdit* PathEdit() const { return m_path; }
    QRadioButton* CurrentButton() const { return m_current; }
    QRadioButton* StandardButton() const { return m_standard; }
    QCheckBox* ClassBox() const { return m_class; }
    QCheckBox* PointsBox() const { return m_points; }

private:
    void Prepare() override;
    CExportResult* m_job;
    QLineEdit* m_path = nullptr;
    QRadioButton* m_current = nullptr;
    QRadioButton* m_standard = nullptr;
    QCheckBox* m_class = nullptr;
    QCheckBox* m_points = nullptr;
    std::string m_folder;
    std::string m_type = ".txt";
};

class CExportFinishPage : public CExportWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22061;
    CExportFinishPage(CWizardDialog* wizard, CExportResult* job);
    ~CExportFinishPage() override;

    BOOL OnInitDialog() override;
    void ShowPage(bool /*shown*/) override { EnsurePrepared(); }
    int OnNext() override;
    int IsPreviousEnabled() override { return 0; }
    int IsCancelEnabled() override { return 0; }
    int IsFinished() override { return 1; }
    QCheckBox* OpenBox() const { return m_open; }

private:
    void Prepare() override;
    CExportResult* m_job;
    QCheckBox* m_open = nullptr;
};

// ---- the points export -----------------------------------------------------------------------

class CExportPointsGeneralPage : public CExportWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22070;
    CExportPointsGeneralPage(CWizardDialog* wizard, CExportPoints* job);

    BOOL OnInitDialog() override;
    void ShowPage(bool shown) override;
    int OnNext() override;
    void OnBrowseButton();
    QLineEdit* PathEdit() const { return m_path; }

private:
    void Prepare() override;
    CExportPoints* m_job;
    QLineEdit* m_path = nullptr;
    std::string m_folder;
};

class CExportPointsFinishPage : public CExportWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22071;
    CExportPointsFinishPage(CWizardDialog* wizard, CExportPoints* job);

    void ShowPage(bool shown) override;
    int IsPreviousEnabled() override { return 0; }
    int IsNextEnabled() override;
    // Closed only through Cancel while the target cannot be written.
    int IsCancelEnabled() override;
    int IsFinished() override { return 1; }
    int AutoNavigateToNextPage() override;
    QLabel* Note() const { return m_note; }

private:
    CExportPoints* m_job;
    QLabel* m_note = nullptr;
    bool m_told = false;
};

// ---- the frames --------------------------------------------------------------------------------

// Held before the frame, so that the pages, which use it, go first.
template <typename Job>
struct CExportWizardParts {
    Job m_job;
    CExportWizardServices m_services;
};

class CExportCompetitorDialog : private CExportWizardParts<CExportCompetitor>, public CTableWizardDialog {
public:
    CExportCompetitorDialog(CRMComm* client, CQRVInterface* look, const CExportWizardServices& services,
                            CRMListCtrl* list);
    CExportCompetitor& GetJob() { return m_job; }

private:
    std::unique_ptr<CListRowSource> m_rows;
};

class CExportDialog : private CExportWizardParts<CExportResult>, public CTableWizardDialog {
public:
    CExportDialog(CRMComm* client, CQRVInterface* look, const CExportWizardServices& services);
    CExportResult& GetJob() { return m_job; }
};

class CExportPointsDialog : private CExportWizardParts<CExportPoints>, public CTableWizardDialog {
public:
    // The points file page only when not `textOnly`.
    CExportPointsDialog(CRMComm* client, CQRVInterface* look, const CExportWizardServices& services, DWORD id,
                        bool textOnly);
    CExportPoints& GetJob() { return m_job; }
};

// Puts "CExportCompetitorDialog", "CExportDialog" and "CExportPointsDialog" into the factory.
void RegisterExportDialogs(CDialogFactory& factory);
