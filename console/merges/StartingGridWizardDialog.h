// CStartingGridWizardDialog: the wizard that makes a starting grid. The operator picks the
// destination run (general page), the method, its options and the sources (options page); the
// finish page starts the grid creator and lists the result as the server confirms it. In quick
// mode (a source given before it opens) only the finish page shows and the wizard closes by
// itself once the grid exists.
//
// The finish page allows neither Back nor Cancel, since the grid is being written; a grid that
// never comes (a source without result) would keep the wizard open for good, so after ten seconds
// without a grid the page offers Cancel.
//
// What the pages decide lives in StartingGridWizardChoices.h. Ownership: the wizard owns the
// creator and its pages; client and look are lent. Threads: the user-interface thread.
#pragma once

#include <QtCore/QElapsedTimer>

#include "console/merges/model/StartingGridCreator.h"
#include "console/shell/WizardDialog.h"

class CQRVComboBox;
class CRMListCtrl;
class CRMTreeCtrl;
class QCheckBox;
class QLabel;
class QTimer;

class CStartingGridWizardDialog : public CWizardDialog {
    Q_OBJECT

public:
    static constexpr DWORD kPicture = 12219;

    explicit CStartingGridWizardDialog(QWidget* parent = nullptr);
    ~CStartingGridWizardDialog() override;

    void SetRunID(DWORD id);
    void SetSourceID(DWORD id);
    DWORD GetRunID() const { return m_creator.GetDestinationRunID(); }
    CStartingGridCreator& GetCreator() { return m_creator; }
    // Cancel, also where the finish page offers it after its wait.
    void OnCancelButton();

protected:
    void InitializePages() override;

private:
    CStartingGridCreator m_creator;
};

// What every page keeps.
class CStartingGridWizardPage : public CWizardPageCallback {
    Q_OBJECT

public:
    CStartingGridWizardPage(DWORD templateId, CWizardDialog* wizard)
        : CWizardPageCallback(templateId, wizard) {}
    void Initialize(CRMComm* client, CQRVInterface* look, CStartingGridCreator* creator);
    int IsPreviousEnabled() override { return 1; }
    int IsCancelEnabled() override { return 1; }

protected:
    CRMComm* m_client = nullptr;
    CStartingGridCreator* m_creator = nullptr;
};

class CStartingGridGeneralPage : public CStartingGridWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12277;

    explicit CStartingGridGeneralPage(CWizardDialog* wizard);
    ~CStartingGridGeneralPage() override;

    BOOL OnInitDialog() override;
    void ShowPage(bool shown) override;
    int OnNext() override;
    int IsNextEnabled() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;
    void UpdateCompetitorsInRun();
    void OnSelchangedRunTree();

    CRMTreeCtrl* GetTree() const { return m_tree; }
    QCheckBox* GetCompetitorsInRun() const { return m_competitorsInRun; }

private:
    CRMTreeCtrl* m_tree = nullptr;
    QCheckBox* m_competitorsInRun = nullptr;
    QLabel* m_note = nullptr;
};

class CStartingGridOptionsPage : public CStartingGridWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12278;
    static constexpr int kRefreshMs = 100;

    explicit CStartingGridOptionsPage(CWizardDialog* wizard);
    ~CStartingGridOptionsPage() override;

    BOOL OnInitDialog() override;
    void ShowPage(bool shown) override;
    int OnNext() override;
    int IsNextEnabled() override;
    std::string GetTitle() override;
    std::string GetExtraInfo() override;
    void OnTimer();
    void UpdateRunTrees();
    void UpdateOffsetCheck();
    void OnSelendokMethodCombo();
    // The method of the selected entry; -1 for none.
    int GetMethod() const;

    CQRVComboBox* GetMethodCombo() const { return m_method; }
    CRMTreeCtrl* GetFirstTree() const { return m_first; }
    CRMTreeCtrl* GetSecondTree() const { return m_second; }
    QCheckBox* GetByClass() const { return m_byClass; }
    QCheckBox* GetQualifiedOnly() const { return m_qualifiedOnly; }
    QCheckBox* GetCopyOffset() const { return m_copyOffset; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void Tell(const char* textKey, const char* captionKey);
    DWORD DestinationEvent() const;

    QLabel* m_methodLabel = nullptr;
    CQRVComboBox* m_method = nullptr;
    QLabel* m_firstLabel = nullptr;
    CRMTreeCtrl* m_first = nullptr;
    QLabel* m_secondLabel = nullptr;
    CRMTreeCtrl* m_second = nullptr;
    QCheckBox* m_byClass = nullptr;
    QCheckBox* m_qualifiedOnly = nullptr;
    QCheckBox* m_copyOffset = nullptr;
    QTimer* m_refresh = nullptr;
    bool m_firstListsMerges = false;
};

class CStartingGridFinishPage : public CStartingGridWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12284;

    explicit CStartingGridFinishPage(CWizardDialog* wizard);
    ~CStartingGridFinishPage() override;

    BOOL OnInitDialog() override;
    void ShowPage(bool shown) override;
    int IsPreviousEnabled() override { return 0; }
    int IsNextEnabled() override;
    int IsCancelEnabled() override;
    int IsFinished() override;
    int AutoNavigateToNextPage() override;
    std::string GetTitle() override;
    std::string GetExtraInfo() override;
    // The grid never came within the wait: Cancel is offered.
    bool IsWaitedOut() const;

    CRMListCtrl* GetList() const { return m_list; }

private:
    void PrepareList();

    CRMListCtrl* m_list = nullptr;
    bool m_listPrepared = false;
    QElapsedTimer m_shown;
    bool m_created = false;
};

class CDialogFactory;
// Registers "CStartingGridWizardDialog" ("RunID", and "SourceID" for the quick form; the reply's
// "RunID" names the destination run) and "CStartingGridDialog" ("RunID"; the reply's
// "StartWizard" asks for the wizard again).
void RegisterStartingGridDialogs(CDialogFactory& factory);
