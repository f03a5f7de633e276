// CMergeGeneralPage: the first page of the merge wizard: the merge's name, what it is ranked on
// and how the results of its sources are combined. What the page decides lives in
// CMergeGeneralChoices; the page only mirrors it in its controls.
//
// Ownership: the client, the look and the definition are lent by the wizard frame and outlive the
// page. Threads: the user-interface thread.
#pragma once

#include "console/merges/model/MergeWizardChoices.h"
#include "console/shell/WizardDialog.h"

class CQRVComboBox;
class QCheckBox;
class QLineEdit;

class CMergeGeneralPage : public CWizardPageCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22002;
    static constexpr int kIdName = 22007;
    static constexpr int kIdType = 22008;
    static constexpr int kIdInvert = 22282;
    static constexpr int kIdCalculation = 22283;

    explicit CMergeGeneralPage(CWizardDialog* wizard);
    ~CMergeGeneralPage() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CMergeInfo* info);

    BOOL OnInitDialog() override;
    void ShowPage(bool shown) override;
    int OnNext() override;
    int IsPreviousEnabled() override { return 1; }
    int IsNextEnabled() override;
    int IsCancelEnabled() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    void OnSelendokTypeCombo();

    QLineEdit* NameEdit() const { return m_name; }
    CQRVComboBox* TypeCombo() const { return m_type; }
    QCheckBox* InvertBox() const { return m_invert; }
    CQRVComboBox* CalculationCombo() const { return m_calculation; }

private:
    // Controls to choices, before any decision is read.
    void ReadControls();
    // Choices to controls.
    void ShowChoices();

    CRMComm* m_client = nullptr;
    CMergeInfo* m_info = nullptr;
    CMergeGeneralChoices m_choices;
    QLineEdit* m_name = nullptr;
    CQRVComboBox* m_type = nullptr;
    QCheckBox* m_invert = nullptr;
    CQRVComboBox* m_calculation = nullptr;
};
