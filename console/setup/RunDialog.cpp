/*
 * Edits the settings of one run in a fixed-size dialog, or makes several new runs one after
 * another with the Next button. Values live in m_model: OnInitDialog opens it, ShowValues copies
 * it into the controls, ReadControls copies the controls back, and Apply hands over the result.
 * The type, the rule and the finish mode go into the model as soon as the operator picks them,
 * because what the other fields offer depends on them. Initialize and SetViewRow have to run
 * before the dialog is shown, since the model is opened from what they store. The launched wrapper
 * at the top does this for a launch request and turns the dialog's result into an ID.
 */
#include "console/setup/RunDialog.h"

#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtCore/QTime>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTimeEdit>

#include <memory>

#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/setup/SetupLaunch.h"
#include "console/setup/SetupWidgets.h"
#include "controls/DialogForm.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVFont.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTimeCtrl.h"
#include "controls/StorableTexts.h"
#include "controls/TextCodec.h"
#include "controls/TypedNumber.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

using namespace setupui;

namespace {

// Size of the dialog in the units that Units() converts. The lowest buttons end at 348 + 14 = 362,
// so a control added below them needs a larger height.
constexpr int kWidthUnits = 300;
constexpr int kHeightUnits = 368;
constexpr DWORD kSecondsPerDay = 86400;

using dialogform::Tr;

// The box gets the raw text key as its title and ID 0. It is a sibling of the controls drawn
// inside it, not their parent: those are placed on the dialog itself, in the dialog's coordinates.
QGroupBox* Group(QWidget* parent, const char* key, const QRect& units) {
    return Place(new QGroupBox(QString::fromLatin1(key), parent), 0, units);
}

class CLaunchedRunDialog : public CLaunchedDialog {
public:
    // A run ID in the request wins and the owner is then ignored; without one, the owner tells
    // where the new run belongs. Run 42 gives SetViewRow(42, -1), while no run and owner 7 gives
    // SetViewRow(-1, 7).
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CRunDialog dialog;
        dialog.Initialize(request.services.client, request.services.look);
        const int runID = ReadID(request, setuplaunch::detail::kRunID);
        dialog.SetViewRow(runID, runID == -1 ? ReadID(request, setuplaunch::detail::kOwnerID) : -1);
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }

private:
    // A value that is not enabled in the request reads as -1, the mark for "none" that DoModal
    // tests for.
    static int ReadID(const CLaunchRequest& request, const char* name) {
        if (!request.values.IsEnabled(name))
            return -1;
        return static_cast<int>(request.values.GetValue(name));
    }
};

}  // namespace

// Builds and places the controls; the combos stay empty until OnInitDialog, and the two rule
// labels until UpdateNotQualifiedStatic. The rule's text field and its time field are placed at
// the same spot (160, 312), so their visibility decides which one the operator sees. The combos
// are connected through activated, which Qt sends for a choice by the user and not for
// setCurrentIndex.
CRunDialog::CRunDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Run_Settings"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, kWidthUnits, kHeightUnits).size());

        const SHeaderBand band = PlaceHeaderBand(this, kWidthUnits, kIdHeader, Units(10, 10, 215, 10),
                                                 kIdPicture, Units(225, 0, 73, 30));
        m_header = band.header;
        m_picture = band.picture;

        // General: name, short name, type and start.
        Group(this, "lgLabel_General", Units(7, 36, 286, 96));
        MakeLabel(this, 0, "lgLabel_Name:", Units(14, 50, 80, 8));
        m_name = Place(new QLineEdit(this), kIdName, Units(98, 48, 188, 13));
        m_name->setMaxLength(CRunSettingsModel::kNameLimit);
        MakeLabel(this, 0, "lgLabel_Short_Name:", Units(14, 66, 80, 8));
        m_shortName = Place(new QLineEdit(this), kIdShortName, Units(98, 64, 30, 13));
        m_shortName->setMaxLength(CRunSettingsModel::kShortNameLimit);
        MakeLabel(this, 0, "lgLabel_Short_Name_Note", Units(134, 66, 152, 8));
        MakeLabel(this, 0, "lgLabel_Type:", Units(14, 82, 80, 8));
        m_type = Place(new QComboBox(this), kIdType, Units(98, 80, 188, 13));
        m_type->setIconSize(QSize(16, 16));
        MakeLabel(this, 0, "lgLabel_Date:", Units(14, 98, 80, 8));
        m_startDate = MakeDatePicker(this, kIdStartDate, Units(98, 96, 188, 13));
        MakeLabel(this, 0, "lgLabel_Time:", Units(14, 114, 80, 8));
        m_startTime = Place(new CQRVTimePicker(this), kIdStartTime, Units(98, 112, 60, 13));

        // Timing: start method, minimum lap time and the counting options.
        Group(this, "lgLabel_Timing", Units(7, 136, 286, 78));
        MakeLabel(this, kIdStartMethodLabel, "lgLabel_Start_Method:", Units(14, 150, 80, 8));
        m_startMethod = Place(new CQRVComboBox(this), kIdStartMethod, Units(98, 148, 188, 13));
        MakeLabel(this, 0, "lgLabel_Minimum_Laptime:", Units(14, 166, 80, 8));
        m_minimumLapTime = Place(new CQRVTimeCtrl(this), kIdMinimumLapTime, Units(98, 164, 60, 13));
        MakeLabel(this, 0, "lgLabel_Minimum_Laptime_Format", Units(164, 166, 122, 8));
        m_countFirst = Place(new QCheckBox(QStringLiteral("lgButton_Count_First_Passing_as_Lap"), this),
                             kIdCountFirst, Units(14, 182, 272, 10));
        m_noRaceTimeRed = Place(new QCheckBox(QStringLiteral("lgButton_Dont_Count_RaceTime_DuringRed"), this),
                                kIdNoRaceTimeRed, Units(14, 196, 272, 10));

        // Automatic finish.
        Group(this, "lgLabel_Auto_Finish", Units(7, 218, 286, 62));
        m_finishMode = Place(new CQRVComboBox(this), kIdFinishMode, Units(14, 230, 272, 13));
        m_finishTimeLabel = MakeLabel(this, kIdFinishTimeLabel, "lgLabel_Auto_Time:", Units(14, 248, 80, 8));
        m_finishTime = Place(new CQRVTimeCtrl(this), kIdFinishTime, Units(98, 246, 60, 13));
        m_timeFormat = MakeLabel(this, kIdTimeFormat, "lgLabel_Time_Format", Units(164, 248, 60, 8));
        m_and = MakeLabel(this, kIdAnd, "lgLabel_And", Units(228, 248, 58, 8));
        m_finishLapsLabel = MakeLabel(this, kIdFinishLapsLabel, "lgLabel_Auto_Laps:", Units(14, 264, 80, 8));
        m_finishLaps = Place(new QSpinBox(this), kIdFinishLaps, Units(98, 262, 50, 13));
        m_finishLaps->setRange(0, CRunSettingsModel::kMaxLaps);

        // Qualification requirements: the rule and its values.
        Group(this, "lgLabel_Qualification_Requirements", Units(7, 284, 286, 58));
        m_rule = Place(new CQRVComboBox(this), kIdRule, Units(14, 296, 272, 13));
        m_valueLabel = MakeLabel(this, kIdValueLabel, "", Units(14, 314, 140, 8));
        m_ruleValue = Place(new QLineEdit(this), kIdRuleValue, Units(160, 312, 50, 13));
        m_ruleValue->setMaxLength(CRunSettingsModel::kRuleValueLimit);
        m_ruleTime = Place(new CQRVTimeCtrl(this), kIdRuleTime, Units(160, 312, 70, 13));
        m_topXLabel = MakeLabel(this, kIdTopXLabel, "", Units(14, 328, 140, 8));
        m_topX = Place(new QLineEdit(this), kIdTopX, Units(160, 326, 50, 13));
        m_topX->setMaxLength(CRunSettingsModel::kRuleValueLimit);

        m_next = MakeButton(this, kIdNext, "lgButton_Next", Units(113, 348, 56, 14));
        m_ok = MakeButton(this, 1, "lgButton_OK", Units(174, 348, 56, 14));
        m_ok->setDefault(true);
        m_cancel = MakeButton(this, 2, "lgButton_Cancel", Units(235, 348, 56, 14));

        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
        connect(m_next, &QPushButton::clicked, this, [this] { OnNextButton(); });
        connect(m_type, qOverload<int>(&QComboBox::activated), this, [this] { OnSelchangeRunTypeCombo(); });
        connect(m_rule, qOverload<int>(&QComboBox::activated), this,
                [this] { OnSelchangeNotQualifiedTypeCombo(); });
        connect(m_finishMode, qOverload<int>(&QComboBox::activated), this,
                [this] { OnSelChangeFinishCombo(); });
        WatchStorableTexts(*this);
    }
    QRV_CATCH("CRunDialog::CRunDialog()")
}

CRunDialog::~CRunDialog() = default;

// Call before the dialog is shown: OnInitDialog opens the model with this client and takes the
// header font from this look.
void CRunDialog::Initialize(CRMComm* client, CQRVInterface* look) {
    QRV_TRY {
        m_client = client;
        CQRVDialog::Initialize(look);
    }
    QRV_CATCH("CRunDialog::Initialize()")
}

// Only stores the two IDs; they take effect when OnInitDialog opens the model. The launcher passes
// -1 for the one that does not apply.
void CRunDialog::SetViewRow(int runID, int containerID) {
    m_runID = runID;
    m_containerID = containerID;
}

// Hours 00 to 23 and minutes, the same precision StartOf counts in.
QString CRunDialog::ClockFormat() {
    return QStringLiteral("HH:mm");
}

// Joins the two fields into seconds since 1970-01-01 00:00, counted from the calendar date and the
// clock time as shown, with no time zone conversion. Seconds of the time are not counted. On false
// the output is left untouched, which ReadControls relies on to keep the earlier start.
bool CRunDialog::StartOf(const QDate& date, const QTime& time, DWORD& seconds) {
    static const QDate epoch(1970, 1, 1);
    if (!date.isValid() || !time.isValid())
        return false;
    const qint64 days = epoch.daysTo(date);
    // The sum is made in 64 bits so that it can be checked before it is narrowed. 1970-01-02 01:30
    // gives 86400 + 3600 + 1800 = 91800. The last minute that fits a DWORD is 2106-02-07 06:28; a
    // minute later is refused, as is any date before 1970.
    const qint64 value = days * kSecondsPerDay + time.hour() * 3600 + time.minute() * 60;
    if (days < 0 || value > 0xFFFFFFFFLL)
        return false;
    seconds = static_cast<DWORD>(value);
    return true;
}

// The order matters: the time controls get their formats before values are put in, the model is
// opened before anything asks it, and the combos are filled before UpdateInformation, because
// setCurrentIndex can only select a row that exists. The rule combo is the exception, as
// ShowValues fills it from the model each time. The name is focused only when it can be edited and
// the Next button is offered.
BOOL CRunDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        CQRVInterface* look = GetInterface();
        m_startTime->setDisplayFormat(ClockFormat());
        m_finishTime->SetFormat(true, true, false, 0);
        m_minimumLapTime->SetFormat(false, true, true, 0);
        m_ruleTime->SetFormat(false, true, true, 3);
        m_model.Open(m_client, m_runID, m_containerID, m_pInPlaceRun, GetTimeOfDay(), m_inPlaceContainerName);
        m_next->setVisible(m_model.IsNextShown());
        if (look != nullptr)
            m_header->setFont(look->GetBoldFont().GetFont());
        m_picture->SetPNG(kHeaderPicture);
        m_picture->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

        m_typePictures.RemoveAll();
        m_typePictures.Add(QImage(QStringLiteral(":/PNG/%1.png").arg(kTypePictures)), RGB(255, 0, 255));
        // Single-car qualify and qualify share the qualifying picture.
        static constexpr int kPictureOfRow[CRunSettingsModel::TypeRowCount] = {0, 1, 1, 2};
        for (int row = 0; row < CRunSettingsModel::TypeRowCount; ++row)
            m_type->addItem(QIcon(QPixmap::fromImage(m_typePictures.GetImage(kPictureOfRow[row]))),
                            Tr(CRunSettingsModel::TypeRowKey(row)));
        for (CQRVComboBox* combo : {m_startMethod, m_finishMode, m_rule})
            combo->Initialize(look);
        for (int row = 0; row < 3; ++row)
            m_startMethod->addItem(Tr(CRunSettingsModel::StartRowKey(row)));
        for (int mode = 0; mode < 4; ++mode)
            m_finishMode->addItem(Tr(CRunSettingsModel::FinishModeKey(mode)));
        UpdateInformation();
        // A new run's proposed name, as the other new names: typing replaces it.
        if (m_model.IsNextShown() && m_name->isEnabled()) {
            m_name->setFocus();
            m_name->selectAll();
        }
        return 1;
    }
    QRV_CATCH("CRunDialog::OnInitDialog()")
}

// One answer of the model, IsNameEnabled, governs the name, the short name and both start fields
// together. OK and Next need a run in the model, so with none the dialog can only be cancelled.
void CRunDialog::UpdateInformation() {
    QRV_TRY {
        m_header->SetWindowText(m_model.GetHeaderText());
        const bool nameEnabled = m_model.IsNameEnabled();
        for (QWidget* widget : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_shortName),
                                static_cast<QWidget*>(m_startDate), static_cast<QWidget*>(m_startTime)})
            widget->setEnabled(nameEnabled);
        m_ok->setEnabled(m_model.HasRun());
        m_next->setEnabled(m_model.HasRun());
        ShowValues();
    }
    QRV_CATCH("CRunDialog::UpdateInformation()")
}

// Overwrites every input field from the model, so a caller that wants to keep what was typed has
// to run ReadControls first. m_filling is set meanwhile, and the combo handlers return at once
// while it is.
void CRunDialog::ShowValues() {
    m_filling = true;
    // A name typed with letters the code page lacks stays as typed until OK asks about them.
    ShowStoredText(*m_name, m_model.name);
    ShowStoredText(*m_shortName, m_model.shortName);
    m_startDate->setDate(DateOf(m_model.start));
    // The remainder of a day is the clock time: 91800 % 86400 = 5400 seconds, shown as 01:30.
    m_startTime->setTime(QTime(0, 0).addSecs(static_cast<int>(m_model.start % kSecondsPerDay)));
    m_type->setCurrentIndex(m_model.GetTypeRow());
    m_startMethod->setCurrentIndex(m_model.startRow);
    m_countFirst->setChecked(m_model.countFirstPassing);
    m_noRaceTimeRed->setChecked(m_model.noRaceTimeDuringRed);
    m_minimumLapTime->SetTime(m_model.minimumLapTime);
    m_finishTime->SetTime(m_model.finishTime);
    m_finishMode->setCurrentIndex(m_model.GetFinishMode());
    m_ruleValue->setText(ToQString(m_model.ruleValue));
    m_topX->setText(ToQString(m_model.ruleTopX));
    m_ruleTime->SetTime(m_model.ruleTime);
    // The list of rules is rebuilt here because the model decides which ones are offered.
    UpdateNotQualifiedOptions();
    // The minimum goes first because a spin box clamps its value to the range in force. With an
    // old minimum of 1 and a new one of 0, setting a value of 0 first would leave 1 in the field.
    m_finishLaps->setMinimum(m_model.GetMinimumLaps());
    m_finishLaps->setValue(static_cast<int>(CRunSettingsModel::ReadInteger(m_model.finishLaps)));
    UpdateAutoFinish();
    UpdateNotQualifiedStatic();
    // Has to come after the finish time was set above, since it puts 0 there for single-car
    // qualifying.
    UpdateSingleCarQualifying();
    m_filling = false;
}

// Copies the fields into the model without checking the numbers; callers that store them ask
// RefuseUnreadableNumber afterwards. The type, the rule and the finish mode are not read here, as
// their handlers already gave them to the model.
void CRunDialog::ReadControls() {
    m_model.name = FromQString(m_name->text());
    m_model.shortName = FromQString(m_shortName->text());
    DWORD start = 0;
    // A start that cannot be expressed leaves the model's earlier one in place.
    if (StartOf(m_startDate->date(), m_startTime->time(), start))
        m_model.start = start;
    // A combo without a selection has index -1, which is taken as the first row.
    m_model.startRow = m_startMethod->currentIndex() < 0 ? 0 : m_startMethod->currentIndex();
    m_model.countFirstPassing = m_countFirst->isChecked();
    m_model.noRaceTimeDuringRed = m_noRaceTimeRed->isChecked();
    m_model.minimumLapTime = m_minimumLapTime->GetTime();
    m_model.finishTime = m_finishTime->GetTime();
    // Laps and rule values are kept as text. For the rule values this lets the model still find a
    // number it cannot read and quote it back to the operator.
    m_model.finishLaps = FromQString(m_finishLaps->text());
    m_model.ruleValue = FromQString(m_ruleValue->text());
    m_model.ruleTopX = FromQString(m_topX->text());
    m_model.ruleTime = m_ruleTime->GetTime();
}

// Rebuilds the rule list from the rules the model offers now, with each rule's code as item data,
// since a row number says nothing about the code. The earlier m_filling is put back rather than
// cleared, because ShowValues calls this in the middle of its own filling. If the model's rule is
// not among those offered, the combo is left with no selection.
void CRunDialog::UpdateNotQualifiedOptions() {
    QRV_TRY {
        const bool filling = m_filling;
        m_filling = true;
        m_rule->clear();
        int selected = -1;
        for (int code : m_model.GetOfferedRules()) {
            // The count before adding is the row the item is about to get: when the third rule
            // offered matches, count() is 2 and row 2 is selected.
            if (code == m_model.GetSelectedRule())
                selected = m_rule->count();
            m_rule->addItem(Tr(CRunSettingsModel::GetRule(code).comboKey), code);
        }
        m_rule->setCurrentIndex(selected);
        m_filling = filling;
    }
    QRV_CATCH("CRunDialog::UpdateNotQualifiedOptions()")
}

// Shows the fields that the chosen rule needs and hides the rest. It reads only the model, so it
// has to run after PickRule or SelectTypeRow.
void CRunDialog::UpdateNotQualifiedStatic() {
    QRV_TRY {
        m_valueLabel->setText(ToQString(m_model.GetValueLabel()));
        m_valueLabel->setVisible(m_model.IsValueLabelShown());
        m_ruleValue->setVisible(m_model.IsValueEditShown());
        m_ruleTime->setVisible(m_model.IsRuleTimeShown());
        m_topXLabel->setText(ToQString(m_model.GetTopXLabel()));
        m_topXLabel->setVisible(m_model.IsTopXShown());
        m_topX->setVisible(m_model.IsTopXShown());
    }
    QRV_CATCH("CRunDialog::UpdateNotQualifiedStatic()")
}

// Fields that the finish mode does not use are greyed and keep their values; only the "and" label
// is hidden. The time field's label and format hint follow the field.
void CRunDialog::UpdateAutoFinish() {
    QRV_TRY {
        m_and->setVisible(m_model.IsAndShown());
        const bool time = m_model.IsFinishTimeEnabled();
        for (QWidget* widget : {static_cast<QWidget*>(m_finishTimeLabel), static_cast<QWidget*>(m_finishTime),
                                static_cast<QWidget*>(m_timeFormat)})
            widget->setEnabled(time);
        const bool laps = m_model.IsFinishLapsEnabled();
        m_finishLapsLabel->setEnabled(laps);
        m_finishLaps->setEnabled(laps);
    }
    QRV_CATCH("CRunDialog::UpdateAutoFinish()")
}

// Applies the limits that the type and the rule put on the other controls. Raising the minimum
// also raises a smaller lap count already in the field, for example from 0 to 1. The finish time
// is zeroed in the control only; the next ReadControls carries the 0 into the model.
void CRunDialog::UpdateSingleCarQualifying() {
    QRV_TRY {
        m_rule->setEnabled(m_model.IsRuleComboEnabled());
        m_finishMode->setEnabled(m_model.IsFinishComboEnabled());
        m_startMethod->setEnabled(m_model.IsStartMethodEnabled());
        m_finishLaps->setMinimum(m_model.GetMinimumLaps());
        if (m_model.GetTypeRow() == CRunSettingsModel::RowSingleCar)
            m_finishTime->SetTime(0);
    }
    QRV_CATCH("CRunDialog::UpdateSingleCarQualifying()")
}

// Reads the controls before changing the type, because ShowValues then refills all of them from
// the model and entries not yet read would be lost.
void CRunDialog::OnSelchangeRunTypeCombo() {
    QRV_TRY {
        if (m_filling)
            return;
        ReadControls();
        m_model.SelectTypeRow(m_type->currentIndex());
        ShowValues();
    }
    QRV_CATCH("CRunDialog::OnSelchangeRunTypeCombo()")
}

// Typed entries go into the model first, so that PickRule works on what the operator sees. Only
// the two rule values are then written back, as the other input fields need no refill. The
// visibility check at the end depends on UpdateNotQualifiedStatic having run: a rule without a
// text value leaves the focus where it is.
void CRunDialog::OnSelchangeNotQualifiedTypeCombo() {
    QRV_TRY {
        if (m_filling)
            return;
        ReadControls();
        m_model.PickRule(m_rule->currentData().toInt());
        m_ruleValue->setText(ToQString(m_model.ruleValue));
        m_topX->setText(ToQString(m_model.ruleTopX));
        UpdateNotQualifiedStatic();
        UpdateSingleCarQualifying();
        if (m_ruleValue->isVisible()) {
            m_ruleValue->setFocus();
            m_ruleValue->selectAll();
        }
    }
    QRV_CATCH("CRunDialog::OnSelchangeNotQualifiedTypeCombo()")
}

// No ReadControls is needed here: UpdateAutoFinish changes only what is shown and enabled, so
// typed times and laps stay in their fields.
void CRunDialog::OnSelChangeFinishCombo() {
    QRV_TRY {
        if (m_filling)
            return;
        m_model.SetFinishMode(m_finishMode->currentIndex());
        UpdateAutoFinish();
    }
    QRV_CATCH("CRunDialog::OnSelChangeFinishCombo()")
}

// Returns true when the operator was told of an unreadable number and the caller must stop. It
// checks the model's text, not the fields, so ReadControls has to run first. The dialog's own
// prompter is used when one is set, otherwise the program's.
bool CRunDialog::RefuseUnreadableNumber() {
    const char* label = nullptr;
    std::string typed;
    if (!m_model.FindUnreadableNumber(label, typed))
        return false;
    CLauncherPrompter& prompter =
        m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
    prompter.Tell(CProgramContext::Translate("lgTitle_Run_Settings"), TypedNumberRefusal(label, typed));
    // The label tells which field to return to. It is compared as a string because comparing two
    // char pointers would compare addresses; a label other than the top-X one leads to the rule
    // value.
    QLineEdit* edit = std::string(label) == "lgLabel_Top_X" ? m_topX : m_ruleValue;
    edit->setFocus();
    edit->selectAll();
    return true;
}

// Reads, checks and applies in one step. False means either that a number was refused, in which
// case the operator has been told, or that the model's Apply returned false.
bool CRunDialog::ApplyChanges() {
    QRV_TRY {
        ReadControls();
        if (RefuseUnreadableNumber())
            return false;
        return m_model.Apply();
    }
    QRV_CATCH("CRunDialog::ApplyChanges()")
}

// Returns true when the start is incomplete and the caller must stop. Without this check,
// ReadControls would take the date and time the fields hold rather than the text on the screen.
bool CRunDialog::RefuseIncompleteStart() {
    // A start begun but not whole ("2:26", "18.02.7") is not the start the fields hold.
    const bool date = !m_startDate->hasAcceptableInput();
    // Here date means "the date is incomplete". If both fields are incomplete, the date is
    // reported first and the time on the next try.
    if (!date && m_startTime->hasAcceptableInput())
        return false;
    CLauncherPrompter& prompter =
        m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
    QAbstractSpinBox* field = date ? static_cast<QAbstractSpinBox*>(m_startDate) : m_startTime;
    prompter.Tell(
        CProgramContext::Translate("lgTitle_Run_Settings"),
        IncompleteEntryRefusal(date ? "lgLabel_Date:" : "lgLabel_Time:", FromQString(field->text())));
    field->setFocus();
    return true;
}

// Each question can keep the dialog open with the entries as typed: first the texts that cannot be
// stored, then an incomplete start, then an unreadable number. The start is checked before
// ReadControls so that a half-typed one does not reach the model.
void CRunDialog::OnOK() {
    QRV_TRY {
        if (!ConfirmStorableTexts(*this, m_prompter) || RefuseIncompleteStart())
            return;
        ReadControls();
        if (RefuseUnreadableNumber())
            return;
        ApplyChanges();
        done(Accepted);
    }
    QRV_CATCH("CRunDialog::OnOK()")
}

void CRunDialog::OnCancel() {
    QRV_TRY {
        done(Rejected);
    }
    QRV_CATCH("CRunDialog::OnCancel()")
}

// Qt calls this for Escape and for the window's close button, so both take the same way out as
// Cancel. OnCancel must end with done(), since calling reject() there would come back here without
// end.
void CRunDialog::reject() {
    OnCancel();
}

// Stores the current run and stays open for another. Any refusal, or a failed apply, returns
// before PrepareNextRun, so the entries stay for correction. Only the name is refilled; the other
// fields keep what they show, and the next ReadControls takes them for the following run.
void CRunDialog::OnNextButton() {
    QRV_TRY {
        // Each run made here is asked about as OK asks about the last.
        if (!m_model.IsNextShown() || !ConfirmStorableTexts(*this, m_prompter) || RefuseIncompleteStart() ||
            !ApplyChanges())
            return;
        m_model.PrepareNextRun();
        m_name->setText(ToQString(m_model.name));
        m_name->setFocus();
        m_name->selectAll();
    }
    QRV_CATCH("CRunDialog::OnNextButton()")
}

// Registers a maker rather than a dialog, so each call of it yields a new CLaunchedRunDialog owned
// by the caller.
void RegisterRunDialog(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(setuplaunch::kRun, [] { return std::make_unique<CLaunchedRunDialog>(); });
    }
    QRV_CATCH("RegisterRunDialog()")
}
