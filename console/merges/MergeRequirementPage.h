// CMergeRequirementPage: the merge wizard's third page: how one competitor is recognised in
// several sources, how many of a competitor's best results count for an average or a sum, and
// the qualification requirement of the merged result with its value and whether competitors that
// fail it are removed. What the page decides lives in CMergeRequirementChoices; the last values
// typed are kept in the console's profile, section "Merge".
//
// Ownership: the client, the look and the definition are lent by the wizard frame and outlive the
// page. Threads: the user-interface thread.
#pragma once

#include "console/merges/model/MergeRequirementChoices.h"
#include "console/shell/WizardDialog.h"

class CQRVComboBox;
class CQRVStatic;
class QCheckBox;
class QLabel;
class QLineEdit;

class CMergeRequirementPage : public CWizardPageCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22009;
    static constexpr int kIdRequirement = 12151;
    static constexpr int kIdValue = 12152;
    static constexpr int kIdTopX = 12153;
    static constexpr int kIdDropNotQualified = 22291;
    static constexpr int kIdIdentifier = 22280;
    static constexpr int kIdBestOutOf = 22340;
    static constexpr int kIdOutOf = 22338;

    explicit CMergeRequirementPage(CWizardDialog* wizard);
    ~CMergeRequirementPage() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CMergeInfo* info);

    BOOL OnInitDialog() override;
    void ShowPage(bool shown) override;
    int OnNext() override;
    int IsPreviousEnabled() override { return 1; }
    int IsNextEnabled() override { return 1; }
    int IsCancelEnabled() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    void OnSelchangeNotqualifiedCombo();

    CQRVComboBox* IdentifierCombo() const { return m_identifier; }
    CQRVComboBox* RequirementCombo() const { return m_requirement; }
    QLineEdit* ValueEdit() const { return m_value; }
    QLineEdit* TopXEdit() const { return m_topX; }
    QCheckBox* DropBox() const { return m_drop; }
    QLineEdit* BestOutOfEdit() const { return m_bestOutOf; }
    CQRVStatic* OutOfLabel() const { return m_outOf; }

private:
    void Create();
    void ReadControls();
    void ShowChoices();

    CRMComm* m_client = nullptr;
    CMergeInfo* m_info = nullptr;
    CMergeRequirementChoices m_choices;
    bool m_created = false;
    CQRVComboBox* m_requirement = nullptr;
    QLabel* m_valueLabel = nullptr;
    QLineEdit* m_value = nullptr;
    QLabel* m_topXLabel = nullptr;
    QLineEdit* m_topX = nullptr;
    QCheckBox* m_drop = nullptr;
    CQRVComboBox* m_identifier = nullptr;
    CQRVStatic* m_bestLabel = nullptr;
    QLineEdit* m_bestOutOf = nullptr;
    CQRVStatic* m_outOf = nullptr;
};
