/*
 * Ends the full wizard by creating the merge from the shared definition and noting whether another
 * wizard should follow. The calculation box gets its proposal when the page is shown, and the
 * operator's final choice is read in OnNext. The wish for another wizard is left in the
 * definition, from where the launched wizard copies it into its reply.
 */
#include "console/merges/MergeFinishPage.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>

#include "console/merges/MergePageTools.h"
#include "console/merges/model/MergeInfo.h"
#include "console/merges/model/MergeRequirementChoices.h"
#include "controls/QRVInterface.h"
#include "kernel/QRVException.h"

using mergepage::Place;

CMergeFinishPage::CMergeFinishPage(CWizardDialog* wizard) : CWizardPageCallback(kTemplateID, wizard) {
    m_another = new QRadioButton(QStringLiteral("lgButton_Start_New_Merge_Wizard"), this);
    Place(m_another, kIdAnother, QRect(20, 20, 520, 24));
    auto* explanation = new QLabel(QStringLiteral("lgButton_Start_New_Merge_Wizard_Special"), this);
    explanation->setGeometry(44, 46, 496, 40);
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_finished = new QRadioButton(QStringLiteral("lgButton_Finished_Merge_Wizard"), this);
    Place(m_finished, kIdFinished, QRect(20, 100, 520, 24));
    m_calculate = new QCheckBox(QStringLiteral("lgButton_Calculate_Merged_Result"), this);
    Place(m_calculate, kIdCalculate, QRect(44, 150, 496, 22));
    // Radio buttons with the same parent exclude each other, so this default means that no further
    // wizard starts unless the operator picks the other button.
    m_finished->setChecked(true);
}

CMergeFinishPage::~CMergeFinishPage() = default;

void CMergeFinishPage::Initialize(CRMComm* client, CQRVInterface* look, CMergeInfo* info) {
    m_client = client;
    m_info = info;
    CQRVDialog::Initialize(look);
}

BOOL CMergeFinishPage::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        if (CQRVInterface* look = GetInterface(); look != nullptr && look->GetTitleFont().IsCreated()) {
            // Reached only when the look has a created title font; otherwise both buttons keep
            // their default font.
            m_another->setFont(look->GetTitleFont().GetFont());
            m_finished->setFont(look->GetTitleFont().GetFont());
        }
        return 1;
    }
    QRV_CATCH("CMergeFinishPage::OnInitDialog()")
}

// The proposal is made anew on each showing, since earlier pages may have changed the definition.
// A tick set by hand is therefore replaced when the operator goes back and returns.
void CMergeFinishPage::ShowPage(bool shown) {
    QRV_TRY {
        if (shown && m_info != nullptr)
            m_calculate->setChecked(MergeProposeCalculation(*m_info, m_client));
    }
    QRV_CATCH("CMergeFinishPage::ShowPage()")
}

int CMergeFinishPage::OnNext() {
    QRV_TRY {
        if (m_info == nullptr)
            return 1;
        m_info->CreateMerge(m_calculate->isChecked());
        m_info->m_startNewWizard = m_another->isChecked() ? 1 : 0;
        return 1;
    }
    QRV_CATCH("CMergeFinishPage::OnNext()")
}

std::string CMergeFinishPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Finish_Merge");
}

// A definition that carries a merge id stands for a stored merge and gets the text for a change;
// without an id it is a new one.
std::string CMergeFinishPage::GetExtraInfo() {
    if (m_info != nullptr && m_info->m_mergeId != QRV_NO_ID)
        return CProgramContext::Translate("lgLabel_Finish_Merge_Special_Modify");
    return CProgramContext::Translate("lgLabel_Finish_Merge_Special");
}
