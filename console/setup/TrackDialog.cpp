/*
 * Shows and edits the settings of one track, or takes those of a new one when the track id is -1.
 * CTrackSettings supplies the values and rules and does the sending, while the dialog moves texts
 * between its controls and a CTrackSettings::Form. Initialize(), SetPrompter() and SetTrackID()
 * are called before the dialog opens; opening fills the unit list and then the fields. OK checks
 * the texts and the length, then takes either the new-track or the modify path, and a refused
 * length leaves the dialog open. The launcher reaches the dialog through a small adapter
 * registered with the factory.
 */
#include "console/setup/TrackDialog.h"

#include <QtGui/QIntValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <memory>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/setup/SetupLaunch.h"
#include "console/setup/SetupWidgets.h"
#include "console/shell/WizardDialog.h"
#include "controls/DialogForm.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/StorableTexts.h"
#include "controls/TextCodec.h"
#include "controls/TypedNumber.h"
#include "datamodel/Track.h"
#include "kernel/QRVException.h"

namespace {

using setupui::Place;
using setupui::Units;

// The text is a language key, not the final wording. Id 0 is shared by the labels, so it cannot
// serve to find a particular one.
QLabel* MakeLabel(QWidget* parent, const QRect& units, const char* key) {
    return Place(new QLabel(QString::fromLatin1(key), parent), 0, units);
}

// The limit counts characters and applies to text set by code as well as to typing and pasting.
QLineEdit* MakeEdit(QWidget* parent, int id, const QRect& units, int limit) {
    auto* edit = Place(new QLineEdit(parent), id, units);
    edit->setMaxLength(limit);
    return edit;
}

// The launcher's way in.
class CLaunchedTrackDialog : public CLaunchedDialog {
public:
    // A request without an enabled track id opens the dialog with -1, which means a new track; an
    // id of 7 opens track 7. Nothing is written to the reply, so the caller learns just whether
    // the dialog was accepted.
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CTrackDialog dialog;
        dialog.Initialize(request.services.client, request.services.look, request.services.launcher);
        dialog.SetPrompter(request.services.prompter);
        dialog.SetTrackID(request.values.IsEnabled(setuplaunch::detail::kTrackID)
                              ? static_cast<int>(request.values.GetValue(setuplaunch::detail::kTrackID))
                              : -1);
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

}  // namespace

// Builds the controls with keys and placeholder texts; the unit list stays empty because its
// choices need the client, which arrives with Initialize(). OK is the default button, and Default
// and Cancel have autoDefault off so that Enter does not fall to them. The photocell box is
// connected through clicked, which setChecked() does not emit, so code that sets the box must call
// OnEnablePhotocellCheck() itself.
CTrackDialog::CTrackDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setWindowTitle(QStringLiteral("Track Settings"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, 255, 218).size());

        dialogform::PlaceHeaderBand(this, Units(0, 0, 317, 35));
        auto* line = Place(new QFrame(this), 0, Units(0, 35, 300, 1).adjusted(0, 0, 0, 1));
        line->setFrameStyle(QFrame::HLine | QFrame::Sunken);

        m_picture = Place(new CQRVStatic(this), kIdPicture, Units(1, 4, 35, 28));
        m_title = Place(new CQRVStatic(QStringLiteral("Change the Track Settings"), this), kIdTitle,
                        Units(55, 7, 185, 10));
        // It stands on the white banner.
        m_title->SetBGColor(RGB(255, 255, 255));

        Place(new QGroupBox(QStringLiteral("lgLabel_General"), this), kIdGeneral, Units(7, 45, 240, 70));
        MakeLabel(this, Units(15, 65, 35, 8), "lgLabel_Name:");
        m_name = MakeEdit(this, kIdName, Units(60, 65, 175, 14), CTrackSettings::kNameLimit);
        MakeLabel(this, Units(15, 82, 40, 8), "lgLabel_Length:");
        m_length = MakeEdit(this, kIdLength, Units(62, 82, 50, 14), CTrackSettings::kLengthLimit);
        m_unit = Place(new QComboBox(this), kIdUnit, Units(117, 82, 70, 14));
        m_note = Place(new CQRVStatic(QStringLiteral("lgLabel_RequiredForDisplayingTheSpeed"), this), kIdNote,
                       Units(60, 101, 168, 8));

        Place(new QGroupBox(QStringLiteral("lgHeader_Photocell"), this), kIdPhotocell,
              Units(7, 125, 240, 70));
        m_usePhotocells = Place(new QCheckBox(QStringLiteral("lgButton_UsePhotoCells"), this),
                                kIdUsePhotocells, Units(15, 140, 220, 10));
        MakeLabel(this, Units(15, 158, 86, 8), "lgHeader_Photo_TimeOut:");
        m_timeout = MakeEdit(this, kIdTimeout, Units(105, 155, 40, 14), CTrackSettings::kTimeoutLimit);
        // Whole milliseconds: a typed fraction would go to the server cut at its separator.
        m_timeout->setValidator(new QIntValidator(0, 9999, m_timeout));
        MakeLabel(this, Units(150, 158, 20, 8), "lgHeader_MilliSeconds");
        m_default = Place(new QPushButton(QStringLiteral("lgButton_Default"), this), kIdDefault,
                          Units(180, 155, 55, 14));
        m_default->setAutoDefault(false);
        MakeLabel(this, Units(15, 174, 86, 8), "lgHeader_Photo_Sep:");
        m_separation =
            MakeEdit(this, kIdSeparation, Units(105, 174, 39, 14), CTrackSettings::kSeparationLimit);
        m_separation->setValidator(new QIntValidator(0, 999, m_separation));
        MakeLabel(this, Units(150, 174, 15, 8), "lgHeader_MilliSeconds");

        m_ok = Place(new QPushButton(QStringLiteral("lgButton_OK"), this), 1, Units(120, 200, 60, 14));
        m_ok->setDefault(true);
        m_cancel =
            Place(new QPushButton(QStringLiteral("lgButton_Cancel"), this), 2, Units(185, 200, 60, 14));
        m_cancel->setAutoDefault(false);

        connect(m_length, &QLineEdit::textChanged, this, [this] { UpdateNote(); });
        connect(m_default, &QPushButton::clicked, this, [this] { OnDefaultButton(); });
        connect(m_usePhotocells, &QCheckBox::clicked, this, [this] { OnEnablePhotocellCheck(); });
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
        WatchStorableTexts(*this);
    }
    QRV_CATCH("CTrackDialog::CTrackDialog()")
}

CTrackDialog::~CTrackDialog() = default;

// Has to run before the dialog opens: without a client, OnInitDialog() leaves the unit list empty
// and UpdateInformation() fills in nothing.
void CTrackDialog::Initialize(CRMComm* client, CQRVInterface* look, CLauncher* launcher) {
    QRV_TRY {
        m_client = client;
        m_launcher = launcher;
        CQRVDialog::Initialize(look);
    }
    QRV_CATCH("CTrackDialog::Initialize()")
}

// The unit choices are added before UpdateInformation(), which selects the track's unit among
// them. UpdateNote() is called explicitly because QLineEdit emits textChanged only on a real
// change: an empty length set into the empty field would leave the note in its initial colour.
BOOL CTrackDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        setWindowTitle(ToQString(CProgramContext::Translate("lgTitle_Track_Settings")));
        if (m_client != nullptr)
            for (const std::string& choice : CTrackSettings::UnitChoices(*m_client))
                m_unit->addItem(ToQString(choice));
        m_picture->SetPNG(kPicture);
        if (CQRVInterface* look = GetInterface()) {
            m_title->setFont(look->GetBoldFont().GetFont());
            m_note->setFont(look->GetBoldFont().GetFont());
        }
        UpdateInformation();
        UpdateNote();
        // As every other name field: typing replaces the proposed name.
        if (m_name->isEnabled()) {
            // A disabled field cannot take the focus, so this is done only when the name may be
            // edited.
            m_name->setFocus();
            m_name->selectAll();
        }
        return 1;
    }
    QRV_CATCH("CTrackDialog::OnInitDialog()")
}

// Copies the filled form into the controls. Without a client, or when Fill() fails, the controls
// stay as they were. The length is also kept in m_shownLength, exactly as the form gave it, so
// that OnOK() can tell an untouched length from an edited one. A unit missing from the list makes
// findText() return -1, which is raised to 0 and selects the first choice. The final call brings
// the photocell fields in line with the box.
void CTrackDialog::UpdateInformation() {
    QRV_TRY {
        CTrackSettings::Form form;
        if (m_client == nullptr || !CTrackSettings::Fill(*m_client, m_trackID, form))
            return;
        m_title->SetWindowText(CProgramContext::Translate(CTrackSettings::TitleKey(m_trackID)));
        m_name->setText(ToQString(form.name));
        m_length->setText(ToQString(form.length));
        m_shownLength = form.length;
        m_name->setEnabled(form.nameAndLengthEnabled);
        m_length->setEnabled(form.nameAndLengthEnabled);
        if (m_unit->count() > 0)
            m_unit->setCurrentIndex(std::max(0, m_unit->findText(ToQString(form.unit))));
        m_separation->setText(ToQString(form.separation));
        m_timeout->setText(ToQString(form.timeout));
        m_usePhotocells->setChecked(form.photocells);
        OnEnablePhotocellCheck();
    }
    QRV_CATCH("CTrackDialog::UpdateInformation()")
}

// Runs on every change of the length text, so the colour follows the typing: red while the length
// counts as missing, the system colour again as soon as it does not.
void CTrackDialog::UpdateNote() {
    QRV_TRY {
        // A warning while the speed lacks its length; told once it has one.
        m_note->SetFGColor(CTrackSettings::IsLengthMissing(FromQString(m_length->text())) ? RGB(255, 0, 0)
                                                                                          : CLR_SYSTEM);
    }
    QRV_CATCH("CTrackDialog::UpdateNote()")
}

// Collects the texts as they stand, without converting or checking them. Whether name and length
// may change is read back from the name field's enabled state, which UpdateInformation() set from
// the filled form; disabling that field for another reason would make OK skip the length check.
CTrackSettings::Form CTrackDialog::GetForm() const {
    CTrackSettings::Form form;
    form.name = FromQString(m_name->text());
    form.length = FromQString(m_length->text());
    form.unit = FromQString(m_unit->currentText());
    form.photocells = m_usePhotocells->isChecked();
    form.timeout = FromQString(m_timeout->text());
    form.separation = FromQString(m_separation->text());
    form.nameAndLengthEnabled = m_name->isEnabled();
    return form;
}

// Only fills in the two photocell texts; nothing is sent until OK, and Cancel still drops them.
void CTrackDialog::OnDefaultButton() {
    QRV_TRY {
        m_timeout->setText(QString::fromLatin1(CTrackSettings::kDefaultTimeout));
        m_separation->setText(QString::fromLatin1(CTrackSettings::kDefaultSeparation));
    }
    QRV_CATCH("CTrackDialog::OnDefaultButton()")
}

// Disabling the fields keeps their texts, so GetForm() still reads them and ticking the box again
// brings back the same values.
void CTrackDialog::OnEnablePhotocellCheck() {
    QRV_TRY {
        const bool enabled = m_usePhotocells->isChecked();
        m_timeout->setEnabled(enabled);
        m_separation->setEnabled(enabled);
    }
    QRV_CATCH("CTrackDialog::OnEnablePhotocellCheck()")
}

// The checks run before anything is sent, and each refusal returns with the dialog open and the
// input intact. A locked length is not checked, since the operator could not correct it.
void CTrackDialog::OnOK() {
    QRV_TRY {
        if (!ConfirmStorableTexts(*this, m_prompter))
            return;
        const CTrackSettings::Form form = GetForm();
        double length = 0;
        if (form.nameAndLengthEnabled) {
            // Reading comes first because the decimals test needs the number, and because it
            // selects the message shown below.
            const bool read = CTrackSettings::ReadLength(form.length, length);
            // A length as the form showed it stays the track's, however many decimals it holds.
            const bool unchanged = m_trackID != -1 && form.length == m_shownLength;
            // An unreadable length is refused even if it was not touched. Too many decimals are
            // refused only when the operator typed them: if track 7 opened with "4.123456" and the
            // text is still the same, it passes whatever HasKeptDecimals() says, while "4.1234567"
            // typed over it must pass that test. A new track has the id -1, so its length is
            // always tested.
            if (!read || (!unchanged && !CTrackSettings::HasKeptDecimals(length))) {
                // Uses the prompter that was handed in, or the program's message boxes when there
                // is none.
                CLauncherPrompter& prompter =
                    m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
                prompter.Tell(
                    CProgramContext::Translate("lgTitle_Track_Settings"),
                    read ? CProgramContext::Translate("lgMsgGeneral_Track_Length_Decimals", form.length)
                         : TypedNumberRefusal("lgLabel_Length:", form.length));
                // Selecting the whole text lets the next keystroke replace the refused length.
                m_length->setFocus();
                m_length->selectAll();
                return;
            }
        }
        if (m_trackID == -1) {
            // False means the length was refused and the operator has been told, so the dialog
            // stays open for a correction.
            if (!CommitNewTrack())
                return;
        } else {
            // Reports nothing back: the dialog closes as accepted even when the track is no longer
            // found.
            CommitModifyTrack();
        }
        done(Accepted);
    }
    QRV_CATCH("CTrackDialog::OnOK()")
}

// Returns false only when the length does not convert for sending. The converted number is used
// for nothing but this test, as the document is made from the form itself. Without a client, or
// when no document could be made, nothing is sent and the result is still true, so the dialog
// closes.
bool CTrackDialog::CommitNewTrack() {
    QRV_TRY {
        const CTrackSettings::Form form = GetForm();
        std::string xml;
        int length = 0;
        if (!CTrackSettings::LengthToWire(form.length, length)) {
            CLauncherPrompter& prompter =
                m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
            prompter.Tell(CProgramContext::Translate("lgTitle_Track_Settings"),
                          CProgramContext::Translate("lgMsgGeneral_Track_Length_Too_Long", form.length));
            m_length->setFocus();
            return false;
        }
        // A document that could not be made is not sent; there is nothing the operator can change.
        if (m_client != nullptr && CTrackSettings::MakeNewTrackXml(form, xml))
            CTrackSettings::SendNewTrack(*m_client, xml);
        return true;
    }
    QRV_CATCH("CTrackDialog::CommitNewTrack()")
}

// Does nothing when the client is absent or the track has gone in the meantime; m_committedName
// then keeps its earlier value. The name is recorded only if it could be edited, and before the
// change is handed on.
void CTrackDialog::CommitModifyTrack() {
    QRV_TRY {
        // Found again: the mirror may have been reloaded while the dialog was open.
        CTrack* track = m_client != nullptr ? CTrackSettings::FindShownTrack(*m_client, m_trackID) : nullptr;
        if (track == nullptr)
            return;
        const CTrackSettings::Form form = GetForm();
        if (form.nameAndLengthEnabled)
            m_committedName = form.name;
        CTrackSettings::CommitModify(*m_client, *track, form);
    }
    QRV_CATCH("CTrackDialog::CommitModifyTrack()")
}

// Registers a maker, not a dialog: each call of it builds a new adapter, and the adapter creates
// the actual dialog only inside DoModal(), so no field values carry over from one launch to the
// next.
void RegisterTrackDialog(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(setuplaunch::kTrack, [] { return std::make_unique<CLaunchedTrackDialog>(); });
    }
    QRV_CATCH("RegisterTrackDialog()")
}
