// CMergeFinishPage: the merge wizard's last page: whether the merge is created or modified, the
// offer to calculate it at once (proposed when every source holds a result) and the offer to open
// the wizard again for another merge of the event. Finish stores the merge; the launcher reads the
// choice about another merge from the definition.
//
// Ownership: the client, the look and the definition are lent by the wizard frame and outlive the
// page. Threads: the user-interface thread.
#pragma once

#include "console/shell/WizardDialog.h"

class CMergeInfo;
class QCheckBox;
class QRadioButton;

class CMergeFinishPage : public CWizardPageCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22020;
    static constexpr int kIdAnother = 12209;
    static constexpr int kIdFinished = 12241;
    static constexpr int kIdCalculate = 22292;

    explicit CMergeFinishPage(CWizardDialog* wizard);
    ~CMergeFinishPage() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CMergeInfo* info);

    BOOL OnInitDialog() override;
    void ShowPage(bool shown) override;
    int OnNext() override;
    int IsPreviousEnabled() override { return 1; }
    int IsNextEnabled() override { return 1; }
    // Once here, the wizard ends by Finish or by going back.
    int IsCancelEnabled() override { return 0; }
    int IsFinished() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    QRadioButton* AnotherButton() const { return m_another; }
    QRadioButton* FinishedButton() const { return m_finished; }
    QCheckBox* CalculateBox() const { return m_calculate; }

private:
    CRMComm* m_client = nullptr;
    CMergeInfo* m_info = nullptr;
    QRadioButton* m_another = nullptr;
    QRadioButton* m_finished = nullptr;
    QCheckBox* m_calculate = nullptr;
};
