// CCopyGroupWizardDialog: the copy-group wizard. The general page chooses the event to copy from
// (newest first under year headings), the select page ticks its groups and sets what they take
// along (competitors, transponders reset, merges; kept in the profile's "Registration" section),
// and the finish page starts the copy when it shows. The copy itself is CCopyGroupItem's.
//
// The finish page holds Finish (and Escape and closing, which act as Finish there) until every
// record sent came back, or until the operator was told they did not come in time; it names the
// groups and merges that vanished before they could be copied and the merges whose copy failed.
//
// Ownership: the wizard owns the item; the frame owns the pages; the select page owns its check
// pictures. The client, the look and the launcher are lent. Threads: the user-interface thread.
#pragma once

#include <string>

#include "console/setup/CopyGroupItem.h"
#include "console/setup/SetupWizard.h"
#include "console/shell/WizardDialog.h"
#include "controls/QRVImageList.h"

class CDialogFactory;
class CQRVGroupCtrl;
class CRMComm;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;

class CCopyGroupWizardDialog : public TSetupWizard<CCopyGroupItem> {
    Q_OBJECT

public:
    static constexpr DWORD kPicture = 12083;

    explicit CCopyGroupWizardDialog(QWidget* parent = nullptr);
    ~CCopyGroupWizardDialog() override;

protected:
    void InitializePages() override;
};

class CCopyGroupGeneralPage : public CWizardPageCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12216;

    explicit CCopyGroupGeneralPage(CWizardDialog* wizard);
    ~CCopyGroupGeneralPage() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CCopyGroupItem* item);
    BOOL OnInitDialog() override;
    void UpdateEvents();
    // Whether `a` is listed before `b`: the later date first, then the smaller name byte by byte.
    static bool SortEventFunc(const CBaseEvent* a, const CBaseEvent* b);

    void ShowPage(bool /*shown*/) override {}
    int OnNext() override;
    int IsPreviousEnabled() override { return 0; }
    int IsNextEnabled() override;
    int IsCancelEnabled() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    QComboBox* GetEventCombo() const { return m_events; }

private:
    CRMComm* m_client = nullptr;
    CCopyGroupItem* m_item = nullptr;
    QComboBox* m_events = nullptr;
};

class CCopyGroupSelectPage : public CWizardPageCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12217;
    static constexpr DWORD kCheckPictures = 12056;
    static constexpr const char* kSection = "Registration";

    explicit CCopyGroupSelectPage(CWizardDialog* wizard);
    ~CCopyGroupSelectPage() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CCopyGroupItem* item);
    BOOL OnInitDialog() override;
    void FillGroupList();
    // A click on an item of the group list inverts its tick.
    void OnClickGroupList(QListWidgetItem* item);
    void OnCopyCompetitorsButton();

    void ShowPage(bool shown) override;
    int OnNext() override;
    int IsPreviousEnabled() override { return 1; }
    int IsNextEnabled() override;
    int IsCancelEnabled() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    QListWidget* GetGroupList() const { return m_groups; }
    bool IsTicked(int row) const;
    QCheckBox* GetCopyCompetitors() const { return m_copyCompetitors; }
    QCheckBox* GetResetTransponders() const { return m_resetTransponders; }
    QCheckBox* GetCopyMerges() const { return m_copyMerges; }

protected:
    // The options are stored on every close of the wizard, finished or cancelled.
    void hideEvent(QHideEvent* event) override;

private:
    void SetTicked(QListWidgetItem* item, bool ticked);
    void SaveOptions();

    CRMComm* m_client = nullptr;
    CCopyGroupItem* m_item = nullptr;
    CQRVImageList m_checks;
    CQRVGroupCtrl* m_groupsBox = nullptr;
    CQRVGroupCtrl* m_optionsBox = nullptr;
    QListWidget* m_groups = nullptr;
    QCheckBox* m_copyCompetitors = nullptr;
    QCheckBox* m_resetTransponders = nullptr;
    QCheckBox* m_copyMerges = nullptr;
    bool m_optionsLoaded = false;
};

class CCopyGroupFinishPage : public CWizardPageCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12214;

    explicit CCopyGroupFinishPage(CWizardDialog* wizard);
    ~CCopyGroupFinishPage() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CCopyGroupItem* item);

    // Starts the copy when the page becomes current.
    void ShowPage(bool shown) override;
    int OnNext() override { return 1; }
    int IsPreviousEnabled() override { return 0; }
    // Only once every record sent came back (or the operator was told they did not).
    int IsNextEnabled() override;
    int IsCancelEnabled() override { return 0; }
    int IsFinished() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    QLabel* GetDoneLabel() const { return m_done; }
    QLabel* GetProblemsLabel() const { return m_problems; }

private:
    void ShowState(bool complete);

    CCopyGroupItem* m_item = nullptr;
    QLabel* m_done = nullptr;
    QLabel* m_problems = nullptr;
};

// Puts the wizard into the factory as "CCopyGroupWizardDialog".
void RegisterCopyGroupWizardDialog(CDialogFactory& factory);
