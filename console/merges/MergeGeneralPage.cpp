/*
 * Builds the page's controls and keeps them in step with m_choices. OnInitDialog loads the choices
 * from the definition, and ShowPage refreshes them each time the page appears. A change of type or
 * a step onward first copies the controls into the choices with ReadControls, then lets the
 * choices decide. ShowChoices writes the outcome back to the controls, while OnNext hands it to
 * the definition.
 */
#include "console/merges/MergeGeneralPage.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/merges/MergePageTools.h"
#include "controls/QRVComboBox.h"
#include "controls/StorableTexts.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

using mergepage::ItemText;
using mergepage::Place;

CMergeGeneralPage::CMergeGeneralPage(CWizardDialog* wizard) : CWizardPageCallback(kTemplateID, wizard) {
    auto* frame = new QGroupBox(QStringLiteral("lgLabel_General"), this);
    frame->setGeometry(10, 6, 420, 150);
    auto* nameLabel = new QLabel(QStringLiteral("lgLabel_Name:"), frame);
    nameLabel->setGeometry(14, 28, 130, 22);
    m_name = new QLineEdit(frame);
    Place(m_name, kIdName, QRect(150, 26, 256, 24));
    // The limit also holds for setText, so a longer name put in by ShowChoices is shown, and read
    // back by ReadControls, cut to 60 characters.
    m_name->setMaxLength(60);
    auto* typeLabel = new QLabel(QStringLiteral("lgLabel_Merge_On:"), frame);
    typeLabel->setGeometry(14, 62, 130, 22);
    m_type = new CQRVComboBox(frame);
    Place(m_type, kIdType, QRect(150, 60, 256, 24));
    m_invert = new QCheckBox(QStringLiteral("lgButton_Invert_Result"), frame);
    Place(m_invert, kIdInvert, QRect(150, 88, 256, 22));
    auto* calculationLabel = new QLabel(QStringLiteral("lgLabel_CalculateMethod:"), frame);
    calculationLabel->setGeometry(14, 118, 130, 22);
    m_calculation = new CQRVComboBox(frame);
    Place(m_calculation, kIdCalculation, QRect(150, 116, 256, 24));

    // Only a confirmed choice moves the method, as picking with the keys in a closed list does too.
    connect(m_type, &QComboBox::activated, this, [this](int) { OnSelendokTypeCombo(); });
    WatchStorableTexts(*this);
}

CMergeGeneralPage::~CMergeGeneralPage() = default;

// Must run before OnInitDialog, which loads the choices from m_info. A null definition is allowed:
// the choices then keep their initial state and OnNext returns 0.
void CMergeGeneralPage::Initialize(CRMComm* client, CQRVInterface* look, CMergeInfo* info) {
    m_client = client;
    m_info = info;
    CQRVDialog::Initialize(look);
}

// The types are added in index order, so a row of the list is the index that SelectType and
// TypeIndex work with. The calculation list stays empty here, because ShowPage fills it on each
// showing.
BOOL CMergeGeneralPage::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_type->Initialize(GetInterface());
        m_type->clear();
        for (int i = 0; i < kMergeTypeCount; ++i)
            m_type->addItem(ItemText(MergeTypeKey(i, false)));
        m_calculation->Initialize(GetInterface());
        if (m_info != nullptr)
            m_choices.Load(*m_info);
        ShowChoices();
        m_name->selectAll();
        // The focus goes where ShowPage puts it.
        return 0;
    }
    QRV_CATCH("CMergeGeneralPage::OnInitDialog()")
}

// The calculation list is rebuilt before ReadControls, so the row read belongs to the new list.
// Show comes after ReadControls and so works on the definition with the controls already taken in.
void CMergeGeneralPage::ShowPage(bool shown) {
    QRV_TRY {
        if (!shown)
            return;
        m_name->setFocus();
        m_name->selectAll();
        m_calculation->clear();
        for (const auto& entry : MergeCalculationEntries())
            m_calculation->addItem(ItemText(entry.key), entry.calculateType);
        ReadControls();
        if (m_info != nullptr)
            m_choices.Show(*m_info);
        ShowChoices();
    }
    QRV_CATCH("CMergeGeneralPage::ShowPage()")
}

// ShowChoices rewrites every control, so the controls are read first. A name just typed would
// otherwise be replaced by the older one held in the choices.
void CMergeGeneralPage::OnSelendokTypeCombo() {
    QRV_TRY {
        ReadControls();
        m_choices.SelectType(m_type->currentIndex());
        ShowChoices();
    }
    QRV_CATCH("CMergeGeneralPage::OnSelendokTypeCombo()")
}

// Reads the controls on each call, so the answer follows the name as it is being typed. It writes
// nothing back, which leaves the cursor alone.
int CMergeGeneralPage::IsNextEnabled() {
    ReadControls();
    return m_choices.IsNextEnabled() ? 1 : 0;
}

// Returns 1 only when the texts are confirmed, a definition exists and the choices accept it. The
// confirmation comes first, so a refusal ends the method before Next can touch the definition.
int CMergeGeneralPage::OnNext() {
    QRV_TRY {
        if (!ConfirmStorableTexts(*this, nullptr))
            return 0;
        ReadControls();
        return m_info != nullptr && m_choices.Next(*m_info) ? 1 : 0;
    }
    QRV_CATCH("CMergeGeneralPage::OnNext()")
}

std::string CMergeGeneralPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Select_Merge_Type");
}

std::string CMergeGeneralPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Select_Merge_Type_Special");
}

// The type list is not read here; the page passes its row on from OnSelendokTypeCombo. The
// calculation row is -1 while that list is empty.
void CMergeGeneralPage::ReadControls() {
    m_choices.SetName(FromQString(m_name->text()));
    m_choices.SetInvert(m_invert->isChecked());
    m_choices.SelectCalculation(m_calculation->currentIndex());
}

// The tick of the invert box is set even when the box is hidden, since ReadControls reads it
// regardless of visibility and must get the same choice back.
void CMergeGeneralPage::ShowChoices() {
    m_name->setText(ToQString(m_choices.Name()));
    m_type->setCurrentIndex(m_choices.TypeIndex());
    m_invert->setChecked(m_choices.Invert());
    m_invert->setVisible(m_choices.InvertVisible());
    m_calculation->setCurrentIndex(m_choices.CalculationIndex());
}
