/*
 * Builds and runs the modal competitor editor, which works through a queue of add and edit
 * requests one item at a time. Requests are queued while the window is hidden; opening it fills
 * the form from the current item, and OK or Next reads the form back, has CCarDriverRules check it
 * and then commits it. The current item decides the title, the option boxes and the locked fields,
 * so it has to be prepared before the form is refreshed. The launcher wrapper at the end keeps one
 * dialog between runs, which is why opening sets up the form's state afresh.
 */
#include "console/registration/CarDriverDialog.h"

#include <QtCore/QTimer>
#include <QtGui/QShowEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <chrono>
#include <set>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/ListPictures.h"
#include "console/registration/DriverIDDialog.h"
#include "console/registration/RegistrationLaunch.h"
#include "console/settings/model/DefaultRunSettings.h"
#include "controls/DialogForm.h"
#include "controls/Profile.h"
#include "controls/QRVColor.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/StorableTexts.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseField.h"
#include "datamodel/BaseTxTranslation.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

using namespace CarDriver;

namespace {

// Passed to FieldGetCount and FieldGetHead to select which kind of field is meant. It is a
// selector, not a number of fields.
constexpr int kCompetitorFields = 3;
constexpr COLORREF kRequiredColour = RGB(255, 0, 0);
constexpr COLORREF kTranslatedColour = RGB(169, 14, 10);
// Indexed by EOption, as are kOptionIds and m_options. Adding or moving an option means changing
// the enum and both tables together, or a box would carry another option's text.
constexpr const char* kOptionTexts[CCarDriverDialog::kOptions] = {
    "lgButton_Add_to_Database",    "lgButton_Add_to_Group",    "lgButton_Add_to_Run",
    "lgButton_Update_to_Database", "lgButton_Update_to_Group", "lgButton_Update_to_Run",
};
constexpr int kOptionIds[CCarDriverDialog::kOptions] = {12019, 12020, 12021, 12040, 12041, 12042};
constexpr int kTransponderIds[3] = {12039, 12006, 12032};
constexpr int kInfoIds[3] = {12264, 12265, 12266};
// Positions alternate between choice boxes (even) and plain edits (odd), because BuildForm picks
// the widget type from the same index.
constexpr int kAdditionalIds[CCarDriverDialog::kAdditionalFields] = {12007, 12009, 12011, 12013,
                                                                     12015, 12017, 12043, 12044};

// A steady clock does not jump when the system time is set. Its starting point is unspecified and
// the cast keeps only the low 32 bits, which wrap after about 49.7 days, so a value means
// something only in relation to another tick value.
DWORD SystemTicks() {
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
}

// Lets callers read an additional field without knowing whether it is a choice box or a plain
// edit. Any other widget, or null, gives an empty string.
QString WidgetText(const QWidget* widget) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (const auto* box = qobject_cast<const QComboBox*>(widget))
        return box->currentText();
    return {};
}

// For a choice box this replaces the typed text only: the list is not extended and no entry is
// selected. It relies on the box being editable, since Qt ignores setEditText otherwise.
void SetWidgetText(QWidget* widget, const std::string& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(ToQString(text));
    else if (auto* box = qobject_cast<QComboBox*>(widget))
        box->setEditText(ToQString(text));
}

// Labels draw with the WindowText role and edits with Text, so setting both lets one helper serve
// either. Starting from the widget's own palette keeps its other colours.
void Colour(QWidget* widget, COLORREF colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, ToQColor(colour));
    palette.setColor(QPalette::Text, ToQColor(colour));
    widget->setPalette(palette);
}

}  // namespace

// The form is built without a client; whatever depends on client data waits for Open. The class
// pictures are made first because they are needed as soon as a class joins the combo box, and
// WatchStorableTexts comes last so that it is given a dialog whose fields already exist.
CCarDriverDialog::CCarDriverDialog(QWidget* parent)
    : CQRVDialog(kTemplateId, parent), m_clock(SystemTicks), m_driverID(std::make_unique<CDriverIDDialog>()) {
    QRV_TRY {
        ListPicture::MakeClassPictures(m_classPictures);
        BuildForm();
        WatchStorableTexts(*this);
    }
    QRV_CATCH("CCarDriverDialog::CCarDriverDialog()")
}

// Defaulted here, where CDriverIDDialog is a complete type, as the unique_ptr that owns it needs
// in order to delete it.
CCarDriverDialog::~CCarDriverDialog() = default;

// Hands the prompter on to the driver dialog, so both windows ask through the same one. The
// pointer is not owned; null is allowed and makes Prompter() fall back to the message box
// prompter.
void CCarDriverDialog::SetPrompter(CLauncherPrompter* prompter) {
    m_prompter = prompter;
    m_driverID->SetPrompter(prompter);
}

// Runs once, from the constructor: it creates the widgets, places them and connects their signals.
// What is visible, enabled or filled in is decided later, by Open for the mode and by
// PrepareCurrentCar for the work item.
void CCarDriverDialog::BuildForm() {
    setWindowTitle(QStringLiteral("lgTitle_Competitor_Settings"));
    // CustomizeWindowHint drops the default title bar buttons and only the title is put back, so
    // the title bar offers no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Stores the control number as the object name, which lets a widget be found by number through
    // Qt's findChild.
    auto named = [](QWidget* widget, int id) {
        widget->setObjectName(QString::number(id));
        return widget;
    };
    QFrame* banner = dialogform::MakeHeaderBand(this);
    banner->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* picture = new CQRVStatic(banner);
    named(picture, 12025);
    picture->SetPNG(kBannerPicture);
    // A picture that reports a width or height of 0 still gets one pixel, so the fixed size stays
    // valid.
    picture->setFixedSize(std::max(1, picture->GetPictureWidth()), std::max(1, picture->GetPictureHeight()));
    m_title = new QLabel(QStringLiteral("lgLabel_Modify_Competitor"), banner);
    named(m_title, 12024);
    m_required = new QLabel(QStringLiteral("lgLabel_Required"), banner);
    named(m_required, 12038);
    Colour(m_required, kRequiredColour);
    auto* bannerLayout = new QHBoxLayout(banner);
    bannerLayout->setContentsMargins(12, 8, 12, 8);
    bannerLayout->addWidget(picture, 0, Qt::AlignVCenter);
    bannerLayout->addWidget(m_title, 1);
    bannerLayout->addWidget(m_required, 0, Qt::AlignBottom);

    // Car part.
    auto* car = new QGroupBox(QStringLiteral("lgLabel_CarBike_Details"), this);
    auto* carGrid = new QGridLayout(car);
    carGrid->setHorizontalSpacing(8);
    auto* numberLabel = new QLabel(QStringLiteral("lgHeader_Number:"), car);
    named(numberLabel, 12357);
    Colour(numberLabel, kRequiredColour);
    m_number = new QLineEdit(car);
    named(m_number, 12022);
    m_number->setMaxLength(5);
    m_number->setFixedWidth(70);
    auto* classLabel = new QLabel(QStringLiteral("lgLabel_Class:"), car);
    m_class = new QComboBox(car);
    named(m_class, 12023);
    m_class->setEditable(true);
    // Pressing Enter must not add the typed text to the list. AddTypedValues does that, and only
    // after the form has passed its check.
    m_class->setInsertPolicy(QComboBox::NoInsert);
    m_class->lineEdit()->setMaxLength(30);
    m_class->setMinimumWidth(170);
    auto* carRegLabel = new QLabel(QStringLiteral("lgHeader_Car_RegNumber:"), car);
    named(carRegLabel, 12035);
    Colour(carRegLabel, kRequiredColour);
    m_carReg = new QLineEdit(car);
    named(m_carReg, 12034);
    m_carReg->setMaxLength(20);
    m_generateCar = new QCheckBox(QStringLiteral("lgButton_Auto_Generate"), car);
    named(m_generateCar, 12029);
    carGrid->addWidget(numberLabel, 0, 0);
    carGrid->addWidget(m_number, 0, 1, Qt::AlignLeft);
    carGrid->addWidget(classLabel, 1, 0);
    carGrid->addWidget(m_class, 1, 1);
    carGrid->addWidget(carRegLabel, 2, 0);
    carGrid->addWidget(m_carReg, 2, 1);
    carGrid->addWidget(m_generateCar, 3, 1);
    constexpr const char* kTransponderLabels[3] = {
        "lgLabel_Transponder:", "lgLabel_2ndTransponder:", "lgLabel_3thTransponder:"};
    constexpr int kLabelIds[3] = {12333, 12334, 12263};
    for (int field = 0; field < 3; ++field) {
        auto index = static_cast<size_t>(field);
        m_transponderLabels[index] = new QLabel(QString::fromLatin1(kTransponderLabels[field]), car);
        named(m_transponderLabels[index], kLabelIds[field]);
        m_transponders[index] = new QLineEdit(car);
        named(m_transponders[index], kTransponderIds[field]);
        m_transponders[index]->setFixedWidth(90);
        // Only the first two fields are cut to nine characters; the third keeps Qt's far larger
        // default limit.
        if (field < 2)
            m_transponders[index]->setMaxLength(9);
        m_infos[index] = new QLabel(car);
        named(m_infos[index], kInfoIds[field]);
        m_infos[index]->setMinimumWidth(70);
        carGrid->addWidget(m_transponderLabels[index], field, 3);
        carGrid->addWidget(m_transponders[index], field, 4);
        carGrid->addWidget(m_infos[index], field, 5);
        // The index is captured by value, since the loop variable is gone by the time the signal
        // fires. The signal also fires for setText from code, so loading a record runs the same
        // handler as typing.
        connect(m_transponders[index], &QLineEdit::textChanged, this,
                [this, field] { OnChangeTransponder(field); });
    }
    m_transponderButton = new QPushButton(QStringLiteral("lgButton_Edit_Transponders"), car);
    named(m_transponderButton, 12335);
    // Otherwise QDialog could make this the button that Enter presses, and Enter in a field would
    // open the driver dialog.
    m_transponderButton->setAutoDefault(false);
    // Covers rows 0 and 1 of columns 3 and 4, cells that the transponder labels and edits occupy
    // too. This works because Open shows either the button or those widgets, depending on
    // m_driverIDMode.
    carGrid->addWidget(m_transponderButton, 0, 3, 2, 2, Qt::AlignVCenter);
    carGrid->setColumnMinimumWidth(2, 16);
    carGrid->setColumnStretch(5, 1);

    // Driver part.
    auto* driver = new QGroupBox(QStringLiteral("lgLabel_Competitor_Details"), this);
    auto* driverGrid = new QGridLayout(driver);
    driverGrid->setHorizontalSpacing(8);
    m_firstNameLabel = new QLabel(QStringLiteral("lgLabel_First_Name:"), driver);
    named(m_firstNameLabel, 12359);
    m_firstName = new QLineEdit(driver);
    named(m_firstName, 12027);
    m_firstName->setMaxLength(30);
    m_lastNameLabel = new QLabel(QStringLiteral("lgLabel_Last_Name:"), driver);
    named(m_lastNameLabel, 12360);
    m_lastName = new QLineEdit(driver);
    named(m_lastName, 12028);
    m_lastName->setMaxLength(30);
    auto* driverRegLabel = new QLabel(QStringLiteral("lgHeader_Driver_RegNumber:"), driver);
    named(driverRegLabel, 12037);
    Colour(driverRegLabel, kRequiredColour);
    m_driverReg = new QLineEdit(driver);
    named(m_driverReg, 12036);
    m_driverReg->setMaxLength(20);
    m_generateDriver = new QCheckBox(QStringLiteral("lgButton_Auto_Generate"), driver);
    named(m_generateDriver, 12030);
    driverGrid->addWidget(m_firstNameLabel, 0, 0);
    driverGrid->addWidget(m_firstName, 0, 1);
    driverGrid->addWidget(m_lastNameLabel, 0, 2);
    driverGrid->addWidget(m_lastName, 0, 3);
    driverGrid->addWidget(driverRegLabel, 1, 0);
    driverGrid->addWidget(m_driverReg, 1, 1);
    driverGrid->addWidget(m_generateDriver, 1, 2, 1, 2);
    for (int field = 0; field < kAdditionalFields; ++field) {
        auto index = static_cast<size_t>(field);
        m_additionalLabels[index] = new QLabel(driver);
        // Even fields are choice boxes and odd ones plain edits. FillComboBoxes, AddTypedValues
        // and ClearQueue cast the even entries to QComboBox without checking, so this split cannot
        // change here alone.
        if (field % 2 == 0) {
            auto* box = new QComboBox(driver);
            box->setEditable(true);
            box->setInsertPolicy(QComboBox::NoInsert);
            m_additional[index] = box;
        } else {
            m_additional[index] = new QLineEdit(driver);
        }
        named(m_additional[index], kAdditionalIds[field]);
        m_additional[index]->setMinimumWidth(150);
        // Two fields share a row, below the two rows of names and registration. Field 5, for
        // example, goes to row 2 + 5 / 2 = 4, with its label in column 2 and its edit in column 3.
        const int row = 2 + field / 2;
        const int column = (field % 2) * 2;
        driverGrid->addWidget(m_additionalLabels[index], row, column);
        driverGrid->addWidget(m_additional[index], row, column + 1);
    }
    driverGrid->setColumnStretch(1, 1);
    driverGrid->setColumnStretch(3, 1);

    auto* options = new QVBoxLayout;
    options->setSpacing(2);
    // All the boxes are laid out once in index order. A hidden widget takes no room in a Qt
    // layout, so the ones an item does not need leave no gap.
    for (int option = 0; option < kOptions; ++option) {
        m_options[static_cast<size_t>(option)] =
            new QCheckBox(QString::fromLatin1(kOptionTexts[option]), this);
        named(m_options[static_cast<size_t>(option)], kOptionIds[option]);
        options->addWidget(m_options[static_cast<size_t>(option)]);
    }

    m_next = new QPushButton(QStringLiteral("lgButton_Next"), this);
    named(m_next, 12031);
    m_toDo = new QLabel(this);
    named(m_toDo, 12026);
    m_ok = new QPushButton(QStringLiteral("lgButton_OK"), this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_cancel = new QPushButton(QStringLiteral("lgButton_Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("2"));
    for (QPushButton* button : {m_next, m_ok, m_cancel}) {
        button->setMinimumWidth(84);
        // Which button Enter presses is set explicitly in UpdateInformation, because it changes
        // with the work item.
        button->setAutoDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_next);
    buttons->addWidget(m_toDo);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 10);
    all->addWidget(banner);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 4, 10, 0);
    body->addWidget(car);
    body->addWidget(driver);
    body->addLayout(options);
    body->addStretch(1);
    body->addLayout(buttons);
    all->addLayout(body);

    connect(m_next, &QPushButton::clicked, this, [this] { OnNextButton(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_number, &QLineEdit::textChanged, this, [this] { OnChangeCarno(); });
    // A registration is typed only while its generation is switched off. Open also triggers this
    // when it restores the box; PrepareRegistrationControls runs after that and has the last word,
    // so an item that needs no registrations keeps its field locked.
    connect(m_generateCar, &QCheckBox::toggled, this, [this](bool on) { m_carReg->setEnabled(!on); });
    connect(m_generateDriver, &QCheckBox::toggled, this, [this](bool on) { m_driverReg->setEnabled(!on); });
    connect(m_transponderButton, &QPushButton::clicked, this, [this] { OnTransponderButton(); });
}

// The launcher calls this before each run, so the client and look may differ from the previous
// opening. The client is not owned. The driver dialog receives the same pair because it is opened
// from this form.
void CCarDriverDialog::Initialize(CRMComm* client, CQRVInterface* look) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_driverID->Initialize(client, look);
    }
    QRV_CATCH("CCarDriverDialog::Initialize()")
}

// ---- queueing -----------------------------------------------------------------------------------

void CCarDriverDialog::AddEventCompetitor(DWORD ownerID, const std::string& className) {
    // Requests that arrive while the editor is open are dropped, so the queue is not changed under
    // the operator's hands. kNoKey stands in for the competitor, as an add has none yet; the class
    // name becomes the suggested class of the empty form.
    if (!isVisible())
        m_queue.Add(kEventAdd, ownerID, kNoKey, className);
}

void CCarDriverDialog::AddRunCompetitor(DWORD runID, const std::string& className) {
    if (!isVisible())
        m_queue.Add(kRunAdd, runID, kNoKey, className);
}

// The merge takes the owner's place in the queue entry and the row's key takes the competitor's,
// so one entry layout serves all kinds of work.
void CCarDriverDialog::EditMergeCompetitor(DWORD mergeID, DWORD key) {
    if (!isVisible())
        m_queue.Add(kMergeEdit, mergeID, key);
}

void CCarDriverDialog::EditEventCompetitor(DWORD ownerID, DWORD competitorID) {
    if (!isVisible())
        m_queue.Add(kEventEdit, ownerID, competitorID);
}

void CCarDriverDialog::EditRunCompetitor(DWORD runID, DWORD competitorID) {
    if (!isVisible())
        m_queue.Add(kRunEdit, runID, competitorID);
}

// ---- opening ------------------------------------------------------------------------------------

BOOL CCarDriverDialog::OnInitDialog() {
    // Serves the first opening only; later ones reach Open through showEvent. The base goes first
    // so that Open works on a prepared window.
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        Open();
        return true;
    }
    QRV_CATCH("CCarDriverDialog::OnInitDialog()")
}

void CCarDriverDialog::showEvent(QShowEvent* event) {
    // The kept editor opens many times; the base prepares the window only the first time.
    const bool again = IsCreated() && !event->spontaneous();
    // The created state has to be read before this call, because the base prepares the window in
    // it. Read afterwards, it would be true on the first showing as well and Open would run twice.
    CQRVDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They must not reopen the form, as that would overwrite what the operator has
    // typed. Qt calls this handler, and exceptions should not travel through its event loop, hence
    // the outermost guard.
    if (again)
        QRVRunOutermost(
            "CCarDriverDialog::showEvent()", [this] { Open(); },
            ReportTo("The competitor editor did not open cleanly"));
    // The mode and the work item decide which rows show: the window takes the size of what is left.
    if (!event->spontaneous())
        adjustSize();
}

// Sets the mode, labels, lengths and option defaults, then fills the choice lists, and only then
// loads the first item. The lists must come before the item, because RefreshCompetitor looks its
// class up in them. While m_opening is set, a cancel closes the window later rather than at once.
void CCarDriverDialog::Open() {
    QRV_TRY {
        m_opening = true;
        CRun* defaultRun = m_client != nullptr ? m_client->GetDefaultRun() : nullptr;
        m_driverIDMode = DefaultRunSettings::ReadDriverID(defaultRun);
        for (size_t field = 0; field < 3; ++field) {
            // In driver ID mode transponders are entered in a dialog of their own, and the three
            // rows make way for its button. Otherwise all three rows appear here, and
            // OnChangeTransponder hides the third again if it is not needed.
            m_transponderLabels[field]->setVisible(!m_driverIDMode);
            m_transponders[field]->setVisible(!m_driverIDMode);
            m_infos[field]->setVisible(!m_driverIDMode);
        }
        m_transponderButton->setVisible(m_driverIDMode);
        m_transponderButton->setMinimumWidth(
            m_transponderButton->fontMetrics().horizontalAdvance(m_transponderButton->text()) +
            3 * kButtonTextMargin);
        m_firstNameLabel->setText(ToQString(
            CProgramContext::Translate(m_driverIDMode ? "lgLabel_Team" : "lgLabel_First_Name") + ":"));
        m_lastNameLabel->setText(
            m_driverIDMode ? QString() : ToQString(CProgramContext::Translate("lgLabel_Last_Name") + ":"));
        if (CQRVInterface* look = GetInterface(); look != nullptr && look->GetBoldFont().IsCreated()) {
            // Fonts are applied at each opening because the look arrives through Initialize, after
            // the form was built.
            for (QWidget* widget : std::initializer_list<QWidget*>{m_title, m_required, m_toDo})
                widget->setFont(look->GetBoldFont().GetFont());
            if (look->GetLargeFont().IsCreated())
                for (QWidget* widget : std::initializer_list<QWidget*>{m_carReg, m_driverReg})
                    widget->setFont(look->GetBoldFont().GetFont());
        }
        const int fields = m_client != nullptr ? m_client->FieldGetCount(kCompetitorFields) : 0;
        for (int field = 0; field < kAdditionalFields; ++field) {
            // There are three cases. A field with a named definition shows that name and is
            // enabled. One whose definition is missing or unnamed has an empty label and is
            // disabled. Fields past the defined count keep a numbered general label, counted from
            // 1, and stay enabled.
            auto index = static_cast<size_t>(field);
            QWidget* value = m_additional[index];
            std::string label = CProgramContext::Translate("lgLabel_Additional_Data_Number", field + 1) + ":";
            // The limit is never below 50 characters: a definition with a maximum of 20 still
            // gives 50, one with 80 gives 80.
            int length = 50;
            // A previous opening may have disabled this field under other definitions, so it
            // starts enabled again.
            value->setEnabled(true);
            if (field < fields) {
                const CBaseField* definition = m_client->FieldGetHead(kCompetitorFields, field);
                const std::string name = definition != nullptr ? definition->GetName() : std::string();
                label = name.empty() ? std::string() : name + ":";
                value->setEnabled(!name.empty());
                if (definition != nullptr)
                    length = std::max<int>(definition->GetMaximumLength(), 50);
            }
            m_additionalLabels[index]->setText(ToQString(label));
            if (auto* edit = qobject_cast<QLineEdit*>(value))
                edit->setMaxLength(length);
            else if (auto* box = qobject_cast<QComboBox*>(value))
                box->lineEdit()->setMaxLength(length);
        }
        m_options[kAddToDatabase]->setChecked(true);
        m_options[kAddToGroup]->setChecked(true);
        m_options[kAddToRun]->setChecked(false);
        m_options[kUpdateToDatabase]->setChecked(false);
        m_options[kUpdateToGroup]->setChecked(true);
        m_options[kUpdateToRun]->setChecked(false);
        const CProfile* profile = CProfile::GetProgramProfile();
        m_generateCar->setChecked(profile == nullptr ||
                                  profile->GetProfileInt(kSection, kGenerateCarKey, 1) != 0);
        m_generateDriver->setChecked(profile == nullptr ||
                                     profile->GetProfileInt(kSection, kGenerateDriverKey, 1) != 0);
        FillComboBoxes();
        UpdateInformation();
        m_opening = false;
    }
    QRV_CATCH("CCarDriverDialog::Open()")
}

void CCarDriverDialog::ResetControls() {
    // Each work item starts from the form's own state: an earlier one may have locked the
    // transponders or shown option boxes that do not apply here.
    for (QCheckBox* option : m_options)
        option->hide();
    for (QLineEdit* edit : m_transponders)
        edit->setEnabled(true);
    // PrepareRegistrationControls brings these two back for items that need registrations.
    m_generateCar->hide();
    m_generateDriver->hide();
}

// Falls back to the general word for a group when the number finds none, as can happen for a run
// that is gone. It uses the client without a check, so callers must have made sure there is one.
std::string CCarDriverDialog::GroupName(DWORD groupID) const {
    if (Cevent* group = m_client->EventFind(groupID))
        return group->GetName();
    return CProgramContext::Translate("lgLabel_Group");
}

// Adapts the title, option boxes and locks to the current item, which must exist. False means the
// item cannot be shown, either for want of a client or because an event or run record could not be
// prepared, and the caller then closes the editor.
bool CCarDriverDialog::PrepareCurrentCar() {
    QRV_TRY {
        CCarDriverObject& object = *m_queue.Current();
        ResetControls();
        if (m_client == nullptr)
            return false;
        if (object.kind == kMergeEdit) {
            // A merge or row that is gone shows an empty form rather than closing the editor.
            CCarDriverRules(*m_client, m_clock).PrepareShown(object);
        } else if (object.kind == kEventEdit || object.kind == kRunEdit || object.kind == kRunCompletion) {
            // The item itself is passed in, and RefreshCompetitor later takes the record to
            // display from that same item. This call therefore has to come before the refresh.
            if (CCarDriverRules(*m_client, m_clock).PrepareShown(object) == nullptr)
                return false;
            if (object.kind == kRunCompletion) {
                // A run completion keeps its first two transponders fixed; the third stays open
                // for typing. ResetControls unlocks them again for the next item.
                m_transponders[0]->setEnabled(false);
                m_transponders[1]->setEnabled(false);
            }
        }
        auto show = [this](EOption option, const std::string& argument = {}) {
            // Captions are translated anew each time, since the group name in them changes from
            // item to item. An empty argument picks the translation without an inserted name.
            QCheckBox* box = m_options[option];
            box->setText(ToQString(argument.empty()
                                       ? CProgramContext::Translate(kOptionTexts[option])
                                       : CProgramContext::Translate(kOptionTexts[option], argument)));
            box->show();
        };
        auto runGroup = [this](DWORD runID) -> DWORD {
            // A run that no longer exists yields 0xFFFFFFFF as its group, which GroupName then
            // treats like any other number it looks up.
            CRun* run = m_client->RunFind(runID);
            return run != nullptr ? run->GetEventID() : 0xFFFFFFFF;
        };
        switch (object.kind) {
            case kEventEdit:
                m_title->setText(ToQString(CProgramContext::Translate("lgLabel_Modify_Competitor")));
                // For a record of the competitor database itself no boxes are shown. A group's
                // competitor gets the database and run boxes, the latter labelled with the group's
                // name.
                if (object.ownerID != kDatabaseID) {
                    show(kUpdateToDatabase);
                    show(kUpdateToRun, GroupName(object.ownerID));
                }
                break;
            case kRunEdit:
                m_title->setText(ToQString(CProgramContext::Translate("lgLabel_Modify_Competitor")));
                show(kUpdateToDatabase);
                // The item holds only the run's number, so the group named on the box is looked up
                // through the run.
                show(kUpdateToGroup, GroupName(runGroup(object.ownerID)));
                break;
            case kRunCompletion:
            case kRunAdd: {
                // Completing a run competitor is presented like adding one. A missing run leaves
                // the name in the title empty and does not stop the form.
                CRun* run = m_client->RunFind(object.ownerID);
                m_title->setText(ToQString(CProgramContext::Translate(
                    "lgLabel_Create_New_Run_Competitor", run != nullptr ? run->GetName() : std::string())));
                show(kAddToDatabase);
                // Always acted on for a run add, never offered.
                m_options[kAddToGroup]->setText(ToQString(CProgramContext::Translate(
                    "lgButton_Add_to_Group", GroupName(runGroup(object.ownerID)))));
                break;
            }
            case kEventAdd:
                // A database add needs no box for adding to the database and has no group to name,
                // so only the title is set. An add to a group offers the database and run boxes as
                // well.
                if (object.ownerID == kDatabaseID) {
                    m_title->setText(ToQString(CProgramContext::Translate(
                        "lgLabel_Create_New_Event_Competitor",
                        CProgramContext::Translate("lgLabel_Competitor_Database"))));
                } else {
                    Cevent* group = m_client->EventFind(object.ownerID);
                    m_title->setText(ToQString(
                        CProgramContext::Translate("lgLabel_Create_New_Event_Competitor",
                                                   group != nullptr ? group->GetName() : std::string())));
                    show(kAddToDatabase);
                    show(kAddToRun, GroupName(object.ownerID));
                }
                break;
            default:
                break;
        }
        return true;
    }
    QRV_CATCH("CCarDriverDialog::PrepareCurrentCar()")
}

// Registrations can be typed or generated only for an item that asks for them; for others both
// fields are locked and the generate boxes hidden. With such an item and car generation ticked,
// the car field is locked and filled at storing; unticked, it is open. Must follow
// PrepareCurrentCar, which hides the generate boxes again.
void CCarDriverDialog::PrepareRegistrationControls() {
    const CCarDriverObject* object = m_queue.Current();
    const bool fresh = object != nullptr && object->NeedsRegistrations();
    m_generateCar->setVisible(fresh);
    m_generateDriver->setVisible(fresh);
    m_carReg->setEnabled(fresh && !m_generateCar->isChecked());
    m_driverReg->setEnabled(fresh && !m_generateDriver->isChecked());
}

// Collects the classes and choice values already in use, from the competitor database and from the
// first item's owner. PrepareNext is called here so that this owner is known before
// UpdateInformation runs. The lists are filled once per opening, so later items with another owner
// do not extend them. Sets remove duplicates and put the entries in order.
void CCarDriverDialog::FillComboBoxes() {
    QRV_TRY {
        m_class->clear();
        for (size_t field = 0; field < m_additional.size(); field += 2)
            static_cast<QComboBox*>(m_additional[field])->clear();
        if (m_client == nullptr)
            return;
        std::set<std::string> classes;
        std::array<std::set<std::string>, 4> values;
        const int fields = m_client->FieldGetCount(kCompetitorFields);
        std::vector<DWORD> owners{kDatabaseID};
        m_queue.PrepareNext();
        if (const CCarDriverObject* first = m_queue.Current();
            first != nullptr && first->ownerID != kDatabaseID)
            owners.push_back(first->ownerID);
        for (DWORD owner : owners)
            for (CBaseCompetitor* competitor = m_client->CompetitorGetHead(owner); competitor != nullptr;
                 competitor = m_client->CompetitorGetNext(owner)) {
                // Values that occur only on hidden competitors are not offered.
                if ((competitor->GetFlags() & kCompetitorHidden) != 0)
                    continue;
                if (!competitor->GetClass().empty())
                    classes.insert(competitor->GetClass());
                // Set n collects additional field 2n, matching the choice boxes at even positions.
                // With three defined fields, sets 0 and 1 read fields 0 and 2, while set 2 is
                // skipped because 3 is not greater than 4.
                for (int set = 0; set < 4; ++set)
                    if (fields > set * 2)
                        if (std::string value = competitor->GetAdditionalField(set * 2); !value.empty())
                            values[static_cast<size_t>(set)].insert(value);
            }
        for (const std::string& name : classes)
            AddClassToCombo(name);
        for (size_t set = 0; set < values.size(); ++set)
            for (const std::string& value : values[set])
                static_cast<QComboBox*>(m_additional[set * 2])->addItem(ToQString(value));
    }
    QRV_CATCH("CCarDriverDialog::FillComboBoxes()")
}

// A class without a picture, or a lookup without a client, gives a negative image number; the
// entry is then added with an empty icon. New entries go to the end of the list, which
// AddTypedValues counts on.
void CCarDriverDialog::AddClassToCombo(const std::string& name) {
    const int image = m_client != nullptr ? m_client->CompetitorGetClassImage(name) : -1;
    QImage picture = image >= 0 ? m_classPictures.GetImage(image) : QImage();
    m_class->addItem(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)), ToQString(name));
}

// Moves to the next item and shows it. The count includes the item on screen, so with three queued
// the label reports 2 still to do. Next is offered for an add, even a single one, and whenever
// more items wait; it then takes Enter, which otherwise goes to OK. Registration controls are set
// before the fields are loaded.
void CCarDriverDialog::UpdateInformation() {
    QRV_TRY {
        CCarDriverObject* object = m_queue.PrepareNext();
        if (object == nullptr) {
            // Nothing is left to edit. When this happens during opening, OnCancel puts off the
            // actual closing.
            OnCancel();
            return;
        }
        const int count = m_queue.GetCount();
        m_toDo->setVisible(count > 1);
        m_toDo->setText(ToQString(CProgramContext::Translate("lgLabel_ToDo", count - 1)));
        const bool nextShown = object->IsAdd() || count > 1;
        m_next->setVisible(nextShown);
        m_next->setDefault(nextShown);
        m_ok->setDefault(!nextShown);
        if (!PrepareCurrentCar()) {
            // OnCancel empties the whole queue, so items still waiting are let go together with
            // the one that could not be shown.
            OnCancel();
            return;
        }
        PrepareRegistrationControls();
        RefreshCompetitor();
    }
    QRV_CATCH("CCarDriverDialog::UpdateInformation()")
}

// Loads the current item into the fields. Without a record, as for a new competitor, the fields
// become empty and the class comes from the request. The class is matched regardless of case: a
// hit selects the list entry with its picture, a miss is shown as typed text.
void CCarDriverDialog::RefreshCompetitor() {
    QRV_TRY {
        const CCarDriverObject& object = *m_queue.Current();
        const CBaseCompetitor* shown = object.ShownRecord();
        // A merged result keeps the transponder numbers only, without the drivers' bits.
        const bool raw = object.kind != kMergeEdit;
        auto field = [shown](const std::string& (CBaseCompetitor::*get)() const) {
            // Takes a getter of the record as a pointer to member, so the null check is written
            // once for all the text fields.
            return shown != nullptr ? (shown->*get)() : std::string();
        };
        m_number->setText(ToQString(field(&CBaseCompetitor::GetNumber)));
        const std::string className = shown != nullptr ? shown->GetClass() : object.className;
        const int found = m_class->findText(ToQString(className), Qt::MatchFixedString);
        if (found >= 0)
            m_class->setCurrentIndex(found);
        else
            m_class->setEditText(ToQString(className));
        m_carReg->setText(ToQString(field(&CBaseCompetitor::GetCarRegistration)));
        if (m_driverIDMode) {
            // Slots beyond the record's transponders are written too, with number 0 and no name.
            // Left alone, they would still hold the previous competitor's drivers, and ReadForm
            // would pass them on.
            for (int slot = 0; slot < kDriverSlots; ++slot) {
                const bool has = shown != nullptr && slot < shown->GetTransponderCount();
                const DWORD number = has ? shown->GetTransponder(slot, raw) : 0;
                m_driverID->SetTransponder(slot, number, has ? shown->GetDriverName(number) : std::string());
            }
            // The hidden edits are emptied because ReadForm reads them in this mode as well.
            for (QLineEdit* edit : m_transponders)
                edit->clear();
        } else {
            // Number 0 stands for no transponder and is shown as an empty field.
            for (int index = 0; index < 3; ++index) {
                const DWORD number = shown != nullptr ? shown->GetTransponder(index, raw) : 0;
                m_transponders[static_cast<size_t>(index)]->setText(
                    number == 0 ? QString() : ToQString(TransponderToString(number)));
            }
            // An unchanged text fires no change: marks, fonts and row 3 are brought up to date here.
            for (int index = 0; index < 3; ++index)
                OnChangeTransponder(index);
        }
        m_firstName->setText(ToQString(field(&CBaseCompetitor::GetFirstName)));
        m_lastName->setText(ToQString(field(&CBaseCompetitor::GetLastName)));
        m_driverReg->setText(ToQString(field(&CBaseCompetitor::GetDriverRegistration)));
        for (int index = 0; index < kAdditionalFields; ++index)
            SetWidgetText(m_additional[static_cast<size_t>(index)],
                          shown != nullptr ? shown->GetAdditionalField(index) : std::string());
        OnChangeCarno();
    }
    QRV_CATCH("CCarDriverDialog::RefreshCompetitor()")
}

// ---- edits --------------------------------------------------------------------------------------

void CCarDriverDialog::OnChangeCarno() {
    // A competitor number is the one entry without which neither OK nor Next can be pressed.
    // RefreshCompetitor also calls this directly, since setting an unchanged text raises no
    // signal.
    const bool enabled = !m_number->text().isEmpty();
    m_ok->setEnabled(enabled);
    m_next->setEnabled(enabled);
}

// Marks a transponder that has a translation. The text is first looked up as it stands, and a hit
// shows the transponder number beside the field. Failing that, it is read as a number, and a hit
// swaps the text for its short form. If 12 is the short number of 1234567, typing 12 shows 1234567
// beside it, and typing 1234567 leaves 12 in the field with 1234567 beside it.
void CCarDriverDialog::OnChangeTransponder(int field) {
    QRV_TRY {
        if (m_client == nullptr || m_settingTransponder)
            return;
        auto index = static_cast<size_t>(field);
        QLineEdit* edit = m_transponders[index];
        bool translated = false;
        std::string info;
        const std::string text = FromQString(edit->text());
        if (const CBaseTxTranslation* byText = m_client->TxTranslationFind(text);
            byText != nullptr && !text.empty()) {
            // The empty text is excluded above, so a cleared field is never marked as translated.
            translated = true;
            info = TransponderToString(byText->GetTransponder());
        } else if (!text.empty()) {
            // A result of 0 counts as no transponder and is not looked up.
            const DWORD number = StringToTransponder(text);
            if (const CBaseTxTranslation* byNumber =
                    number != 0 ? m_client->TxTranslationFind(number) : nullptr) {
                translated = true;
                info = TransponderToString(number);
                // setText raises textChanged and would enter this method again. The flag makes
                // that inner call return at once, so the outer call finishes the font, colour and
                // info with the result it has already found.
                m_settingTransponder = true;
                edit->setText(ToQString(byNumber->GetShortNumber()));
                m_settingTransponder = false;
            }
        }
        m_translated[index] = translated;
        QFont font = this->font();
        if (CQRVInterface* look = GetInterface();
            translated && look != nullptr && look->GetBoldFont().IsCreated())
            font = look->GetBoldFont().GetFont();
        else if (translated)
            font.setBold(true);
        edit->setFont(font);
        Colour(edit, translated ? kTranslatedColour : GetTextColor());
        m_infos[index]->setText(ToQString(info));
        if (field >= 1) {
            // The third row appears once the second or third field holds text, and hides again
            // when both are empty. The first field has no influence, so a change there skips this.
            // In driver ID mode the row stays hidden whatever the texts are.
            const bool third = !m_transponders[1]->text().isEmpty() || !m_transponders[2]->text().isEmpty();
            m_transponders[2]->setVisible(third && !m_driverIDMode);
            m_transponderLabels[2]->setVisible(third && !m_driverIDMode);
            m_infos[2]->setVisible(third && !m_driverIDMode);
        }
    }
    QRV_CATCH("CCarDriverDialog::OnChangeTransponder()")
}

// The result of the dialog is not used here. Its entries stay in m_driverID, and ReadForm collects
// them when the competitor is stored.
void CCarDriverDialog::OnTransponderButton() {
    m_driverID->exec();
}

// ---- storing ------------------------------------------------------------------------------------

SCarDriverForm CCarDriverDialog::ReadForm() const {
    // Takes a plain copy of the form, so that checking and storing work on values and not on
    // widgets. Texts are passed on as typed; judging them is left to CCarDriverRules.
    SCarDriverForm form;
    form.number = FromQString(m_number->text());
    form.className = FromQString(m_class->currentText());
    form.carRegistration = FromQString(m_carReg->text());
    form.driverRegistration = FromQString(m_driverReg->text());
    form.firstName = FromQString(m_firstName->text());
    form.lastName = FromQString(m_lastName->text());
    form.generateCar = m_generateCar->isChecked();
    form.generateDriver = m_generateDriver->isChecked();
    for (size_t field = 0; field < 3; ++field)
        form.transponders[field] = FromQString(m_transponders[field]->text());
    for (size_t field = 0; field < m_additional.size(); ++field)
        form.additional[field] = FromQString(WidgetText(m_additional[field]));
    form.driverIDMode = m_driverIDMode;
    // The driver slots are read in either mode; the driverIDMode flag in the form tells the rules
    // which mode was in force.
    for (int slot = 0; slot < kDriverSlots; ++slot)
        m_driverID->GetTransponder(slot, form.driverTransponders[static_cast<size_t>(slot)],
                                   form.driverNames[static_cast<size_t>(slot)]);
    // Hidden boxes are read as well. Adding to the group, ticked in Open but not offered for a run
    // add, takes effect this way. The ticks are set only at opening, so a choice made for one item
    // carries over to the next.
    form.addToDatabase = m_options[kAddToDatabase]->isChecked();
    form.addToGroup = m_options[kAddToGroup]->isChecked();
    form.addToRun = m_options[kAddToRun]->isChecked();
    form.updateToDatabase = m_options[kUpdateToDatabase]->isChecked();
    form.updateToGroup = m_options[kUpdateToGroup]->isChecked();
    form.updateToRun = m_options[kUpdateToRun]->isChecked();
    return form;
}

// Check receives the form by reference and may fill in registrations, so the fields are brought in
// line with it even when the check refuses.
void CCarDriverDialog::WriteBackGenerated(const SCarDriverForm& form) {
    m_carReg->setText(ToQString(form.carRegistration));
    m_driverReg->setText(ToQString(form.driverRegistration));
}

void CCarDriverDialog::AddTypedValues(const SCarDriverForm& form, bool mergeRow) {
    // Typed classes and choice values join their lists for the next competitor; a merged
    // result's class is no competitor's class.
    if (!form.className.empty() && !mergeRow) {
        // The search ignores case, so the entry found is compared again exactly. With GT3 in the
        // list, typing gt3 finds it, differs and is added as a class of its own; typing GT3 adds
        // nothing.
        const int found = m_class->findText(ToQString(form.className), Qt::MatchFixedString);
        if (found < 0 || m_class->itemText(found) != ToQString(form.className)) {
            AddClassToCombo(form.className);
            // The new entry was just appended, so the last index is the one to select.
            m_class->setCurrentIndex(m_class->count() - 1);
        }
    }
    for (size_t field = 0; field < m_additional.size(); field += 2) {
        auto* box = static_cast<QComboBox*>(m_additional[field]);
        const QString value = box->currentText();
        // Here a match without regard to case is enough: with Red in the list, a typed red is not
        // added.
        if (!value.isEmpty() && box->findText(value, Qt::MatchFixedString) < 0)
            box->addItem(value);
    }
}

CLauncherPrompter& CCarDriverDialog::Prompter() const {
    return m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
}

// Checks the form and stores it. kStay means the operator must go on with this form, kDropped that
// the item was given up unstored, and kStored that the caller may move on, which is also the
// answer when there is no item or client. Next passes true for keepSingleAdd and OK passes false;
// the queue gets it when the item is finished.
CCarDriverDialog::ECommit CCarDriverDialog::CheckAndCommit(bool keepSingleAdd) {
    QRV_TRY {
        CCarDriverObject* object = m_queue.Current();
        if (object == nullptr || m_client == nullptr)
            return ECommit::kStored;
        // Letters the code page cannot hold are told, with what is stored in their place, before
        // anything is checked or stored; going back leaves the form as typed.
        if (!ConfirmStorableTexts(*this, &Prompter()))
            return ECommit::kStay;
        CCarDriverRules rules(*m_client, m_clock);
        SCarDriverForm form = ReadForm();
        const CCarDriverRules::ECheck check = rules.Check(*object, form, [this](const std::string& text) {
            // Called back by the rules during the check with a transponder text in question. The
            // operator's answer returns to them and influences the outcome, so the check can wait
            // on a prompt.
            return Prompter().AskYesNo(
                CProgramContext::Translate("lgTitle_Invalid_Transponder"),
                CProgramContext::Translate("lgMsgWarning_Invalid_Transponder_Specified", text), false);
        });
        // The operator sees the registrations generated for this store, refused or not.
        WriteBackGenerated(form);
        if (check != CCarDriverRules::ECheck::kPass) {
            // An empty text means there is nothing to tell; the refusal still holds.
            const auto [text, caption] = CCarDriverRules::Message(check, *object);
            if (!text.empty())
                Prompter().Tell(caption, text);
            // Nothing the operator can type brings the owner back: the item is let go, so that OK
            // closes the editor and Next goes on with the next item.
            if (check == CCarDriverRules::ECheck::kOwnerGone) {
                m_queue.FinishCurrent(false);
                return ECommit::kDropped;
            }
            // Nothing has been stored and the item remains current, so the operator can correct
            // the form and try again.
            return ECommit::kStay;
        }
        AddTypedValues(form, object->kind == kMergeEdit);
        rules.Commit(*object, form);
        m_queue.FinishCurrent(keepSingleAdd);
        return ECommit::kStored;
    }
    QRV_CATCH("CCarDriverDialog::CheckAndCommit()")
}

// Stores the current item and goes on to the next without closing. A dropped item is passed over
// just like a stored one, since both have left the form free for other work.
void CCarDriverDialog::OnNextButton() {
    QRV_TRY {
        if (!m_next->isVisible()) {
            // A hidden Next means a single edit with nothing to follow, so the action is treated
            // as OK.
            OnOK();
            return;
        }
        if (CheckAndCommit(true) == ECommit::kStay)
            return;
        if (m_queue.GetCount() == 0) {
            // The last item is done. Closing this way reports a cancel to the launcher, but what
            // was committed before stays stored.
            OnCancel();
            return;
        }
        UpdateInformation();
        m_number->setFocus();
        m_number->selectAll();
    }
    QRV_CATCH("CCarDriverDialog::OnNextButton()")
}

// Stores the current item only. Items still waiting in the queue are discarded, as the queue is
// cleared before the window closes.
void CCarDriverDialog::OnOK() {
    QRV_TRY {
        const ECommit commit = CheckAndCommit(false);
        if (commit == ECommit::kStay)
            return;
        if (commit == ECommit::kDropped) {
            // Nothing was stored for this item, so the editor ends with the cancel result.
            OnCancel();
            return;
        }
        ClearQueue();
        accept();
    }
    QRV_CATCH("CCarDriverDialog::OnOK()")
}

// The queue is emptied first, because the dialog is kept and old items would otherwise turn up at
// its next opening. Items already stored with Next are not undone.
void CCarDriverDialog::OnCancel() {
    ClearQueue();
    // While the window is still being shown the modal loop has not begun: close once it has.
    if (m_opening)
        QTimer::singleShot(0, this, [this] { CQRVDialog::reject(); });
    else
        CQRVDialog::reject();
}

// Besides the queue, the typed text of the choice boxes is cleared. Their lists stay until
// FillComboBoxes rebuilds them at the next opening.
void CCarDriverDialog::ClearQueue() {
    m_queue.Clear();
    m_class->setEditText({});
    for (size_t field = 0; field < m_additional.size(); field += 2)
        static_cast<QComboBox*>(m_additional[field])->setEditText({});
}

// Qt leads both accept and reject through here, so the generate settings are kept after a cancel
// too. The base call stands outside the guarded part: a failure to save is reported and the window
// still closes.
void CCarDriverDialog::done(int result) {
    QRVRunOutermost(
        "CCarDriverDialog::done()",
        [this] {
            // Without a profile nothing is saved, and Open then starts with both boxes ticked.
            if (CProfile* profile = CProfile::GetProgramProfile()) {
                profile->WriteProfileInt(kSection, kGenerateCarKey, m_generateCar->isChecked() ? 1 : 0);
                profile->WriteProfileInt(kSection, kGenerateDriverKey, m_generateDriver->isChecked() ? 1 : 0);
            }
        },
        ReportTo("The competitor editor's settings were not saved"));
    CQRVDialog::done(result);
}

// ---- the launcher's kept editor -----------------------------------------------------------------

namespace {

// Holds the editor between launcher calls. Requests are queued first and the window is run
// afterwards, so both calls must reach the same object for the queued items to be there when it
// opens.
class CLaunchedCarDriverDialog : public CLaunchedDialog {
public:
    // Client, look and prompter are set again for each run, before exec, because opening already
    // reads from them. Any result other than Accepted is reported as a cancel, and the reply is
    // left untouched.
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        QRV_TRY {
            if (!m_dialog)
                m_dialog = std::make_unique<CCarDriverDialog>();
            m_dialog->Initialize(request.services.client, request.services.look);
            m_dialog->SetPrompter(request.services.prompter);
            return m_dialog->exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
        }
        QRV_CATCH("CLaunchedCarDriverDialog::DoModal()")
    }
    // Turns a named request into a queue entry. The owner number means a group, run or merge
    // depending on the request, and a missing competitor number becomes kNoKey. Both event add
    // names lead to the same call, and an unknown name is ignored. The dialog's own methods drop
    // the request if the window is open.
    void Queue(const std::string& what, const CParameters& values) override {
        QRV_TRY {
            if (!m_dialog)
                m_dialog = std::make_unique<CCarDriverDialog>();
            const auto owner = static_cast<DWORD>(values.GetValue(registrationlaunch::detail::kOwnerID));
            const auto key =
                values.IsEnabled(registrationlaunch::detail::kCompetitorID)
                    ? static_cast<DWORD>(values.GetValue(registrationlaunch::detail::kCompetitorID))
                    : kNoKey;
            const std::string text = values.GetString(registrationlaunch::detail::kText);
            if (what == registrationlaunch::detail::kAddEventCompetitor ||
                what == registrationlaunch::detail::kAddCompetitor)
                m_dialog->AddEventCompetitor(owner, text);
            else if (what == registrationlaunch::detail::kAddRunCompetitor)
                m_dialog->AddRunCompetitor(owner, text);
            else if (what == registrationlaunch::detail::kEditMergeCompetitor)
                m_dialog->EditMergeCompetitor(owner, key);
            else if (what == registrationlaunch::detail::kEditEventCompetitor)
                m_dialog->EditEventCompetitor(owner, key);
            else if (what == registrationlaunch::detail::kEditRunCompetitor)
                m_dialog->EditRunCompetitor(owner, key);
        }
        QRV_CATCH("CLaunchedCarDriverDialog::Queue()")
    }

private:
    // Made on first use by either Queue or DoModal, whichever comes first, and then kept as long
    // as this object lives.
    std::unique_ptr<CCarDriverDialog> m_dialog;
};

}  // namespace

// Registers a function that makes the wrapper, not a dialog. The form with its widgets is built
// only when the first request or run arrives.
void RegisterRegistrationDialogs(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(registrationlaunch::kCarDriver,
                         [] { return std::make_unique<CLaunchedCarDriverDialog>(); });
    }
    QRV_CATCH("RegisterRegistrationDialogs()")
}
