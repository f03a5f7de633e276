/*
 * Lays out the requirement and identifier controls and carries their state to and from m_choices.
 * Create fills the fixed parts once, from whichever of OnInitDialog and ShowPage gets there first,
 * while ShowPage takes in the definition and rebuilds the requirement list on every showing.
 * Picking a requirement runs read, select and show in that order. OnNext turns back unreadable
 * numbers before the choices may store anything. Both of these lend the choices a profile store
 * for the duration of one call.
 */
#include "console/merges/MergeRequirementPage.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/merges/MergePageTools.h"
#include "controls/Profile.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVStatic.h"
#include "controls/TypedNumber.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

using mergepage::ItemText;
using mergepage::Place;

namespace {

// The console's profile, section "Merge".
class CProfileValues : public CMergeValueStore {
public:
    // Without a program profile the default is returned, so the page works with defaults alone.
    // The default must not be null, because it is turned into a std::string.
    std::string Read(const char* key, const char* defaultValue) override {
        CProfile* profile = CProfile::GetProgramProfile();
        return profile != nullptr ? profile->GetProfileString(kSection, key, defaultValue) : defaultValue;
    }
    // Without a program profile the value is dropped silently, and the next Read gives its default
    // again.
    void Write(const char* key, const std::string& value) override {
        if (CProfile* profile = CProfile::GetProgramProfile(); profile != nullptr)
            profile->WriteProfileString(kSection, key, value);
    }

private:
    static constexpr const char* kSection = "Merge";
};

// A field's own name is shown as it is; the fixed entries are language keys.
QString EntryText(const std::string& text) {
    // compare takes at most two characters and accepts shorter texts, so an empty text or a single
    // letter simply counts as a plain name. "lgLabel_Top_X" is looked up as a key, while "Licence"
    // is shown unchanged.
    return text.compare(0, 2, "lg") == 0 ? ItemText(text.c_str()) : ToQString(text);
}

}  // namespace

CMergeRequirementPage::CMergeRequirementPage(CWizardDialog* wizard)
    : CWizardPageCallback(kTemplateID, wizard) {
    auto* requirements = new QGroupBox(QStringLiteral("lgLabel_Qualification_Requirements"), this);
    requirements->setGeometry(10, 6, 534, 170);
    auto* requirementLabel = new CQRVStatic(requirements);
    Place(requirementLabel, 22343, QRect(14, 30, 200, 22));
    requirementLabel->setText(QStringLiteral("lgLabel_Qualification_Requirements"));
    m_requirement = new CQRVComboBox(requirements);
    Place(m_requirement, kIdRequirement, QRect(220, 28, 300, 24));
    m_valueLabel = new QLabel(requirements);
    Place(m_valueLabel, 12147, QRect(14, 64, 296, 22));
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value = new QLineEdit(requirements);
    Place(m_value, kIdValue, QRect(320, 62, 80, 24));
    m_topXLabel = new QLabel(requirements);
    Place(m_topXLabel, 22289, QRect(14, 96, 296, 22));
    m_topXLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_topX = new QLineEdit(requirements);
    Place(m_topX, kIdTopX, QRect(320, 94, 80, 24));
    m_drop = new QCheckBox(QStringLiteral("lgButton_Dont_keep_not_qualified"), requirements);
    Place(m_drop, kIdDropNotQualified, QRect(14, 134, 506, 22));
    // The value and top-X controls start hidden and stay so until ShowChoices learns from the
    // choices which of them the requirement needs.
    for (QWidget* hidden : std::initializer_list<QWidget*>{m_valueLabel, m_value, m_topXLabel, m_topX})
        hidden->hide();

    auto* advanced = new QGroupBox(QStringLiteral("lgLabel_Advanced"), this);
    advanced->setGeometry(10, 186, 534, 136);
    auto* identifierLabel = new QLabel(QStringLiteral("lgLabel_Unique_Identifier"), advanced);
    identifierLabel->setGeometry(14, 30, 200, 22);
    m_identifier = new CQRVComboBox(advanced);
    Place(m_identifier, kIdIdentifier, QRect(220, 28, 300, 24));
    m_bestLabel = new CQRVStatic(advanced);
    Place(m_bestLabel, 22339, QRect(14, 66, 200, 22));
    m_bestLabel->setText(QStringLiteral("lgLabel_Valid_Count_Merge:"));
    m_bestOutOf = new QLineEdit(advanced);
    Place(m_bestOutOf, kIdBestOutOf, QRect(220, 64, 60, 24));
    m_outOf = new CQRVStatic(advanced);
    Place(m_outOf, kIdOutOf, QRect(290, 66, 230, 22));

    // The group boxes' own background shows behind the labels.
    for (CQRVStatic* label : {requirementLabel, m_bestLabel, m_outOf})
        label->setAutoFillBackground(false);

    // activated reports a pick by the user, not a change made in code. Refilling the list in
    // ShowPage and setting its row in ShowChoices therefore do not run the handler.
    connect(m_requirement, &QComboBox::activated, this, [this](int) { OnSelchangeNotqualifiedCombo(); });
}

CMergeRequirementPage::~CMergeRequirementPage() = default;

// Comes before OnInitDialog, since Create uses the client for the identifier entries. With a null
// definition ShowPage does nothing and OnNext returns 1.
void CMergeRequirementPage::Initialize(CRMComm* client, CQRVInterface* look, CMergeInfo* info) {
    m_client = client;
    m_info = info;
    CQRVDialog::Initialize(look);
}

BOOL CMergeRequirementPage::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        Create();
        return 1;
    }
    QRV_CATCH("CMergeRequirementPage::OnInitDialog()")
}

// Runs its body once however often it is called, so the identifier list is not built again on
// later showings.
void CMergeRequirementPage::Create() {
    if (m_created)
        return;
    // Set before the filling starts, so a later call returns at once even when an exception ended
    // the first one.
    m_created = true;
    m_requirement->Initialize(GetInterface());
    m_identifier->Initialize(GetInterface());
    // The entries go to the choices first and the list is filled from what they hold, so a row in
    // the list equals the index that SelectIdentifier expects.
    m_choices.SetIdentifiers(MergeIdentifierEntries(m_client));
    m_identifier->clear();
    for (const SMergeListEntry& entry : m_choices.Identifiers())
        m_identifier->addItem(EntryText(entry.text), entry.data);
    // A combo box makes the first entry added to it current. Setting -1 undoes that, so
    // ReadControls reports no identifier until ShowChoices sets one.
    m_identifier->setCurrentIndex(-1);
    m_drop->setChecked(false);
}

// The requirement list is refilled after Show, because its entries come from the choices once they
// have taken in the definition. The refill leaves an arbitrary row current, which ShowChoices then
// corrects, so it has to come last.
void CMergeRequirementPage::ShowPage(bool shown) {
    QRV_TRY {
        if (!shown || m_info == nullptr)
            return;
        Create();
        ReadControls();
        m_choices.Show(*m_info);
        m_requirement->clear();
        for (const SMergeListEntry& entry : m_choices.Requirements())
            m_requirement->addItem(EntryText(entry.text), entry.data);
        ShowChoices();
    }
    QRV_CATCH("CMergeRequirementPage::ShowPage()")
}

// The controls are read first, because ShowChoices overwrites the edits and anything typed since
// the last read would be lost. The selection gets the profile store as well, so the choices can
// reach kept values.
void CMergeRequirementPage::OnSelchangeNotqualifiedCombo() {
    QRV_TRY {
        ReadControls();
        CProfileValues profile;
        m_choices.SelectRequirement(m_requirement->currentIndex(), profile);
        ShowChoices();
        if (m_choices.ValueShown()) {
            // Done after ShowChoices has made the edit visible and set its text, since setText
            // drops a selection. With the text selected, typing replaces the proposed value.
            m_value->setFocus();
            m_value->selectAll();
        }
    }
    QRV_CATCH("CMergeRequirementPage::OnSelchangeNotqualifiedCombo()")
}

// FindUnreadableNumber has to set label whenever it returns true, because the label is turned into
// a std::string below. Returning 0 there leaves the definition untouched by Next.
int CMergeRequirementPage::OnNext() {
    QRV_TRY {
        if (m_info == nullptr)
            return 1;
        ReadControls();
        const char* label = nullptr;
        std::string typed;
        if (m_choices.FindUnreadableNumber(label, typed)) {
            CMessageBoxPrompter::GetProgramPrompter().Tell(
                CProgramContext::Translate("lgLabel_Select_Requirement"), TypedNumberRefusal(label, typed));
            // Copied into a std::string so that the comparisons below compare characters; with two
            // const char pointers == would compare addresses.
            const std::string key = label;
            // Two labels are fixed and name their edit directly. Any other label belongs to the
            // value edit, whose label varies with the requirement kind.
            QLineEdit* edit = key == "lgLabel_Top_X"                ? m_topX
                              : key == "lgLabel_Valid_Count_Merge:" ? m_bestOutOf
                                                                    : m_value;
            edit->setFocus();
            edit->selectAll();
            return 0;
        }
        CProfileValues profile;
        return m_choices.Next(*m_info, profile) ? 1 : 0;
    }
    QRV_CATCH("CMergeRequirementPage::OnNext()")
}

std::string CMergeRequirementPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Select_Requirement");
}

std::string CMergeRequirementPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Select_Requirement_Special");
}

// The requirement row is not read here, as the page passes it on from OnSelchangeNotqualifiedCombo
// together with the profile. Numbers travel as typed text, hidden edits included, and OnNext has
// them checked.
void CMergeRequirementPage::ReadControls() {
    m_choices.SelectIdentifier(m_identifier->currentIndex());
    m_choices.SetValue(FromQString(m_value->text()));
    m_choices.SetTopX(FromQString(m_topX->text()));
    m_choices.SetDropNotQualified(m_drop->isChecked());
    m_choices.SetBestOutOf(FromQString(m_bestOutOf->text()));
}

void CMergeRequirementPage::ShowChoices() {
    m_identifier->setCurrentIndex(m_choices.IdentifierIndex());
    m_requirement->setCurrentIndex(m_choices.RequirementIndex());
    m_value->setText(ToQString(m_choices.Value()));
    m_topX->setText(ToQString(m_choices.TopX()));
    m_drop->setChecked(m_choices.DropNotQualified());
    m_drop->setEnabled(m_choices.DropEnabled());
    m_valueLabel->setVisible(m_choices.ValueShown());
    m_value->setVisible(m_choices.ValueShown());
    // An empty key means the kind has no label, and the label is then cleared without a colon.
    // Otherwise a translation such as "Points" is shown as "Points:".
    const std::string valueLabel = MergeRequirementValueLabel(m_choices.Kind());
    m_valueLabel->setText(
        valueLabel.empty() ? QString() : ToQString(CProgramContext::Translate(valueLabel.c_str()) + ":"));
    m_topXLabel->setVisible(m_choices.TopXShown());
    m_topX->setVisible(m_choices.TopXShown());
    m_topXLabel->setText(ToQString(CProgramContext::Translate("lgLabel_Top_X") + ":"));
    for (QWidget* best : std::initializer_list<QWidget*>{m_bestLabel, m_bestOutOf, m_outOf})
        best->setVisible(m_choices.BestOutOfShown());
    // The texts are renewed only while the group is shown; a hidden edit keeps its earlier text.
    if (m_choices.BestOutOfShown()) {
        m_outOf->SetWindowText(CProgramContext::Translate("lgLabel_Out_of", m_choices.SourceCount()));
        m_bestOutOf->setText(ToQString(m_choices.BestOutOf()));
    }
}
