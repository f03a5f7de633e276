// CMergeEasyPage: the quick merge wizard's only page: the merge's name and type and the runs and
// merges of the event ticked in its tree; Finish creates the merge with the calculation asked
// for. A click on a group's row ticks or unticks its runs and unticks its merges
// (ApplyQuickTreeClick); what the page decides lives in CMergeQuickChoices.
//
// Ownership: the client, the look and the definition are lent by the wizard frame and outlive the
// page. Threads: the user-interface thread.
#pragma once

#include <vector>

#include "console/merges/model/MergeWizardChoices.h"
#include "console/shell/WizardDialog.h"

class CQRVComboBox;
class CRMTreeCtrl;
class QLineEdit;
class QModelIndex;

class CMergeEasyPage : public CWizardPageCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22069;
    static constexpr int kIdName = 22007;
    static constexpr int kIdType = 22008;
    static constexpr int kIdTree = 22009;

    explicit CMergeEasyPage(CWizardDialog* wizard);
    ~CMergeEasyPage() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CMergeInfo* info);

    BOOL OnInitDialog() override;
    void ShowPage(bool shown) override;
    int OnNext() override;
    int IsPreviousEnabled() override { return 1; }
    int IsNextEnabled() override;
    int IsCancelEnabled() override { return 1; }
    int IsFinished() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    // A press on a tree row, before the tree applies it to the row's own box.
    void OnClickEventTree(const QModelIndex& item);

    QLineEdit* NameEdit() const { return m_name; }
    CQRVComboBox* TypeCombo() const { return m_type; }
    CRMTreeCtrl* Tree() const { return m_tree; }
    // The ticked runs and merges of the tree's second level, in display order.
    std::vector<DWORD> TickedSources() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Create();
    void ReadControls();

    CRMComm* m_client = nullptr;
    CMergeInfo* m_info = nullptr;
    CMergeQuickChoices m_choices;
    bool m_created = false;
    QLineEdit* m_name = nullptr;
    CQRVComboBox* m_type = nullptr;
    CRMTreeCtrl* m_tree = nullptr;
};
