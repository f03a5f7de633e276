// The competitor import wizard's pages around one CImportCompetitor: the source choice, the file,
// the group or run, the column format (with the template menu and its name dialog), the preview
// with the marks, and the finish page with the target's competitors, the imported ones in blue.
// What they decide lives in ImportFormat and ImportWizardChoices; the pages mirror it.
//
// Besides the client, the look and the job (Initialize), each page takes the wizard's services:
// the operator's messages, the choice of a file and the server's file requests.
//
// Ownership: everything handed in is lent by the wizard frame and outlives the page; the format
// page owns its template list. Threads: the user-interface thread.
#pragma once

#include <QtCore/QAbstractTableModel>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/importexport/model/ImportTemplateList.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "console/shell/WizardDialog.h"
#include "controls/QRVDialog.h"

class CFileChooser;
class CFileServices;
class CImportCompetitor;
class CImportTemplate;
struct ImportUnstorable;
struct ImportDoubtful;
class CLauncherPrompter;
class CQRVComboBox;
class CQRVListCtrl;
class CRMTreeCtrl;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

struct CImportWizardServices {
    CLauncherPrompter* prompter = nullptr;
    CFileChooser* chooser = nullptr;
    CFileServices* files = nullptr;
};

// The base of the six pages: what each keeps, and the job's and the pages' messages.
class CImportWizardPage : public CWizardPageCallback {
    Q_OBJECT

public:
    CImportWizardPage(DWORD templateId, CWizardDialog* wizard);
    void Initialize(CRMComm* client, CQRVInterface* look, CImportCompetitor* job);
    virtual void SetServices(const CImportWizardServices& services) { m_services = services; }

    int IsPreviousEnabled() override { return 1; }
    int IsNextEnabled() override { return 1; }
    int IsCancelEnabled() override { return 1; }

protected:
    // The translated message under the translated caption.
    void Tell(const char* captionKey, const char* textKey);
    // The job's last failure, when it left one.
    void TellJobError();

    CRMComm* m_client = nullptr;
    CImportCompetitor* m_job = nullptr;
    CImportWizardServices m_services;
};

class CImportCompetitorGeneralPage : public CImportWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22029;
    explicit CImportCompetitorGeneralPage(CWizardDialog* wizard);

    BOOL OnInitDialog() override;
    int SkipPage() override;
    void ShowPage(bool shown) override;
    int OnNext() override;
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    QRadioButton* DatabaseButton() const { return m_database; }
    QRadioButton* GroupRunButton() const { return m_groupRun; }
    QRadioButton* FileButton() const { return m_file; }

private:
    void Prepare();
    bool m_prepared = false;
    QRadioButton* m_database = nullptr;
    QRadioButton* m_groupRun = nullptr;
    QRadioButton* m_file = nullptr;
};

class CImportCompetitorFilePage : public CImportWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22043;
    explicit CImportCompetitorFilePage(CWizardDialog* wizard);

    int SkipPage() override;
    void ShowPage(bool /*shown*/) override {}
    int OnNext() override;
    int IsPreviousEnabled() override { return 0; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;
    void OnBrowseButton();

    QLineEdit* PathEdit() const { return m_path; }

private:
    QLineEdit* m_path = nullptr;
};

class CImportCompetitorGroupRunPage : public CImportWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22044;
    explicit CImportCompetitorGroupRunPage(CWizardDialog* wizard);
    ~CImportCompetitorGroupRunPage() override;

    int SkipPage() override;
    void ShowPage(bool shown) override;
    int OnNext() override;
    std::string GetTitle() override;
    std::string GetExtraInfo() override;
    void UpdateEvents();
    void OnSelchangeEventCombo();

    CQRVComboBox* EventCombo() const { return m_events; }
    CRMTreeCtrl* Tree() const { return m_tree; }

private:
    void Prepare();
    bool m_prepared = false;
    CQRVComboBox* m_events = nullptr;
    CRMTreeCtrl* m_tree = nullptr;
};

class CImportCompetitorFormatPage : public CImportWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22042;
    // The profile value of the template applied last.
    static constexpr const char* kSection = "Import";
    static constexpr const char* kLastTemplate = "LastTemplate";

    explicit CImportCompetitorFormatPage(CWizardDialog* wizard);
    ~CImportCompetitorFormatPage() override;

    // Also starts reading the server's templates.
    void SetServices(const CImportWizardServices& services) override;
    BOOL OnInitDialog() override;
    int SkipPage() override;
    void ShowPage(bool shown) override;
    int OnNext() override;
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    void OnSkipFirstRowCheck();
    // Shows the template menu under the button and acts on the choice.
    void OnTemplateButton();
    // What a choice of the template menu does (ImportTemplateCommand).
    void OnTemplateCommand(DWORD command);
    // The same for a menu that listed `shown`, in its order.
    void OnTemplateCommand(DWORD command, const std::vector<CImportTemplate*>& shown);
    void TemplateToPage(const CImportTemplate& model);
    void PageToTemplate(CImportTemplate& model) const;
    void UpdateItems();

    CImportTemplateList& Templates() { return m_templates; }
    CQRVComboBox* Combo(int field) const { return m_combos[static_cast<size_t>(field)]; }
    QLabel* Label(int field) const { return m_labels[static_cast<size_t>(field)]; }
    QCheckBox* SkipFirstRowBox() const { return m_skipFirstRow; }
    QPushButton* TemplateButton() const { return m_templateButton; }
    CQRVListCtrl* PreviewList() const { return m_preview; }
    // Answers the name dialog in place of the operator (tests): the name, or none for Cancel.
    void SetNameAnswer(std::function<bool(std::string&)> answer) { m_nameAnswer = std::move(answer); }

private:
    class CPreviewModel;
    void Prepare();
    void LoadLastTemplate();
    void FillComboBoxes();
    int Binding(int field) const;
    bool AskName(std::string& name);

    bool m_prepared = false;
    CImportTemplateList m_templates;
    std::array<CQRVComboBox*, 16> m_combos{};
    std::array<QLabel*, 16> m_labels{};
    QCheckBox* m_skipFirstRow = nullptr;
    QPushButton* m_templateButton = nullptr;
    QLabel* m_heading = nullptr;
    CQRVListCtrl* m_preview = nullptr;
    CPreviewModel* m_previewModel = nullptr;
    std::function<bool(std::string&)> m_nameAnswer;
};

class CImportCompetitorCreatePage : public CImportWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22031;
    explicit CImportCompetitorCreatePage(CWizardDialog* wizard);
    ~CImportCompetitorCreatePage() override;

    void ShowPage(bool shown) override;
    int OnNext() override;
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    void OnColumnClickPreviewList(int column);
    // A click or double click on the list: every selected row's mark flips.
    void OnClickPreviewList();
    // The right-click menu's choice: 10000 marks the selected rows, 10001 unmarks them.
    void OnMenuCommand(DWORD command);
    void OnSelectButton();
    void OnDeselectButton();

    CQRVListCtrl* PreviewList() const { return m_list; }
    QPushButton* SelectAllButton() const { return m_selectAll; }
    QPushButton* DeselectAllButton() const { return m_deselectAll; }
    // Which letters of the marked rows cannot be stored and what is imported instead; hidden
    // while there are none.
    QLabel* UnstorableLabel() const { return m_letters; }
    // Which marked rows may not be as the file's writer meant them; hidden while there are none.
    QLabel* DoubtfulLabel() const { return m_doubtful; }

private:
    class CRowsModel;
    std::vector<int> SelectedRows() const;
    void Refresh();
    void ShowUnstorable();
    static QString UnstorableText(const ImportUnstorable& found);
    static QString DoubtfulText(const ImportDoubtful& found);
    // The question before the import: each changing text with what is stored instead.
    static QString QuestionText(const ImportUnstorable& found);

    CQRVListCtrl* m_list = nullptr;
    QLabel* m_letters = nullptr;
    QLabel* m_doubtful = nullptr;
    int m_listBottom = -1;  // the list's bottom edge without the label
    CRowsModel* m_model = nullptr;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_deselectAll = nullptr;
};

// The finish page's list: the target's competitors, those whose car registration an import row
// holds in blue.
class CImportCompetitorListCtrl : public CRMListCtrl {
    Q_OBJECT

public:
    explicit CImportCompetitorListCtrl(QWidget* parent = nullptr) : CRMListCtrl(parent) {}
    void SetJob(CImportCompetitor* job) { m_job = job; }
    void GetCellColor(int rowIndex, int column, const CRMViewRow* row, COLORREF& background,
                      COLORREF& text) override;

private:
    CImportCompetitor* m_job = nullptr;
};

class CImportCompetitorFinishPage : public CImportWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22030;
    explicit CImportCompetitorFinishPage(CWizardDialog* wizard);
    ~CImportCompetitorFinishPage() override;

    void ShowPage(bool shown) override;
    int IsPreviousEnabled() override { return 0; }
    int IsCancelEnabled() override { return 0; }
    int IsFinished() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    CImportCompetitorListCtrl* List() const { return m_list; }
    // What the server made of the rows: the counts it confirmed, then what waits and what it
    // refused, each on a line; it grows upwards over the list as the answers come.
    QLabel* CountsLabel() const { return m_counts; }

private:
    void Prepare();
    void OnServerAnswer();
    void ShowAnswer();
    bool m_prepared = false;
    CImportCompetitorListCtrl* m_list = nullptr;
    QLabel* m_counts = nullptr;
    int m_countsBottom = -1;  // the label's bottom edge, where it grows from
};

// The name of a new template. OK refuses a name that may not become a file in the server folder
// and says why; the dialog then stays open. A name with letters the code page lacks is marked as
// it is typed, and OK asks before it is stored with their nearest letters (which it then shows).
class CImportCompetitorSaveDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22046;
    static constexpr int kIdName = 22166;

    explicit CImportCompetitorSaveDialog(QWidget* parent = nullptr);
    void Initialize(CRMComm* client, CQRVInterface* look);
    BOOL OnInitDialog() override;
    void accept() override;
    const std::string& GetName() const { return m_name; }

    QLineEdit* NameEdit() const { return m_edit; }
    QLabel* RefusalLabel() const { return m_refusal; }
    // Who asks before a name's letters the code page lacks are stored as their nearest ones;
    // none: a message box.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }

private:
    CLauncherPrompter* m_prompter = nullptr;
    QLineEdit* m_edit = nullptr;
    QLabel* m_refusal = nullptr;
    std::string m_name;
};
