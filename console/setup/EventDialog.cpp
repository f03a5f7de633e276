/*
 * Builds the event form from language keys and dialog units, then moves values between its
 * controls and the CEventFormModel it holds. Initialize and SetEventID only store what
 * OnInitDialog hands to the model's Open, so both come before it; UpdateInformation then fills the
 * controls from the model. Date changes reach the model at once through the picker handlers, while
 * texts and the sport wait in the controls until OK or Next reads them in ApplyChanges. The
 * model's result decides whether the dialog closes, stays open or starts another group.
 */
#include "console/setup/EventDialog.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>

#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/setup/SetupWidgets.h"
#include "controls/DialogForm.h"
#include "controls/QRVFont.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/StorableTexts.h"
#include "controls/TextCodec.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

using namespace setupui;

namespace {

constexpr int kWidthUnits = 300;
constexpr int kHeightUnits = 318;
// The gap between the group box and the buttons in the short form, and below the buttons.
constexpr int kShortFormGap = 8;
// Pixels, as is kShortFormGap: LayOutShortForm adds both to widget coordinates without passing
// them through Units.
constexpr int kShortFormMargin = 12;

using dialogform::Tr;

}  // namespace

// Every control of the "Other" box, its labels included, is also put into m_eventOnly, the list
// LayOutShortForm hides; a new event-only control has to go there too or it stays visible for
// groups. WatchStorableTexts gets the dialog last, when all its text fields exist.
CEventDialog::CEventDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Event_Settings"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, kWidthUnits, kHeightUnits).size());

        const SHeaderBand band = PlaceHeaderBand(this, kWidthUnits, kIdHeader, Units(10, 10, 215, 10),
                                                 kIdPicture, Units(225, 0, 73, 30));
        m_header = band.header;
        m_picture = band.picture;

        m_general =
            Place(new QGroupBox(QStringLiteral("lgLabel_General"), this), kIdGeneral, Units(7, 36, 286, 92));
        MakeLabel(this, 0, "lgLabel_Event_Name:", Units(14, 48, 200, 8));
        m_name = Place(new QLineEdit(this), kIdName, Units(14, 58, 272, 14));
        m_name->setMaxLength(CEventFormModel::kNameLimit);
        MakeLabel(this, 0, "lgLabel_Event_Description:", Units(14, 76, 200, 8));
        m_description = Place(new QPlainTextEdit(this), kIdDescription, Units(14, 86, 272, 36));
        m_description->setTabChangesFocus(true);
        LimitText(m_description, CEventFormModel::kDescriptionLimit);

        m_other =
            Place(new QGroupBox(QStringLiteral("lgLabel_Other"), this), kIdOther, Units(7, 134, 286, 158));
        m_eventOnly.push_back(m_other);
        m_eventOnly.push_back(MakeLabel(this, 12317, "lgLabel_Sport:", Units(14, 150, 72, 8)));
        m_sport = Place(new QComboBox(this), kIdSport, Units(90, 148, 196, 14));
        m_eventOnly.push_back(m_sport);
        m_eventOnly.push_back(MakeLabel(this, 12050, "lgLabel_Begin_Date:", Units(14, 168, 72, 8)));
        m_begin = MakeDatePicker(this, kIdBeginDate, Units(90, 166, 196, 14));
        m_eventOnly.push_back(m_begin);
        m_eventOnly.push_back(MakeLabel(this, 12056, "lgLabel_End_Date:", Units(14, 186, 72, 8)));
        m_end = MakeDatePicker(this, kIdEndDate, Units(90, 184, 196, 14));
        m_eventOnly.push_back(m_end);
        m_eventOnly.push_back(MakeLabel(this, 12270, "lgLabel_Text_In_Footer", Units(14, 204, 272, 8)));
        const int footerLabels[] = {12260, 12261, 12058, 12060};
        const int footerEdits[] = {12258, 12259, 12262, 12263};
        const char* footerKeys[] = {"lgLabel_Event_Footer1:", "lgLabel_Event_Footer2:",
                                    "lgLabel_Event_Footer3:", "lgLabel_Event_Footer4:"};
        for (size_t i = 0; i < m_footers.size(); ++i) {
            // Rows are 18 units apart: 218, 236, 254 and 272. The last edit ends at 286, inside
            // the group box that ends at 134 + 158 = 292. Labels sit 2 units lower to line up with
            // the text in the edits.
            const int y = 218 + 18 * static_cast<int>(i);
            m_eventOnly.push_back(MakeLabel(this, footerLabels[i], footerKeys[i], Units(14, y + 2, 72, 8)));
            m_footers[i] = Place(new QLineEdit(this), footerEdits[i], Units(90, y, 196, 14));
            m_footers[i]->setMaxLength(CEventFormModel::kFooterLimit);
            m_eventOnly.push_back(m_footers[i]);
        }

        m_next = MakeButton(this, kIdNext, "lgButton_Next", Units(113, 298, 56, 14));
        m_ok = MakeButton(this, 1, "lgButton_OK", Units(174, 298, 56, 14));
        m_ok->setDefault(true);
        m_cancel = MakeButton(this, 2, "lgButton_Cancel", Units(235, 298, 56, 14));

        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
        connect(m_next, &QPushButton::clicked, this, [this] { OnNextButton(); });
        connect(m_begin, &QDateEdit::dateChanged, this, [this] { OnDatetimechangeStartDatePicker(); });
        connect(m_end, &QDateEdit::dateChanged, this, [this] { OnDatetimechangeEndDatePicker(); });
        WatchStorableTexts(*this);
    }
    QRV_CATCH("CEventDialog::CEventDialog()")
}

CEventDialog::~CEventDialog() = default;

// The client is kept for OnInitDialog, which passes it to the model.
void CEventDialog::Initialize(CRMComm* client, CQRVInterface* look) {
    QRV_TRY {
        m_client = client;
        CQRVDialog::Initialize(look);
    }
    QRV_CATCH("CEventDialog::Initialize()")
}

// Takes effect when OnInitDialog opens the model; nothing is looked up here.
void CEventDialog::SetEventID(int eventID, int parentEventID) {
    m_eventID = eventID;
    m_parentEventID = parentEventID;
}

// The model opens first because title, picture, Next button and layout all depend on the mode it
// works out. The title key is set before the base call so that it gets translated there. The
// sports are added in table order, so a combo index is also an index into GetSports(). A combo box
// selects its first item when filled, hence the reset to -1.
BOOL CEventDialog::OnInitDialog() {
    QRV_TRY {
        m_model.Open(m_client, m_eventID, m_parentEventID, GetTimeOfDay());
        // The base translates the caption's key with the control texts.
        setWindowTitle(QString::fromLatin1(m_model.GetTitleKey()));
        CQRVDialog::OnInitDialog();
        if (GetInterface() != nullptr)
            m_header->setFont(GetInterface()->GetBoldFont().GetFont());
        m_picture->SetPNG(m_model.GetPicture());
        m_picture->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_next->setVisible(m_model.IsNextShown());
        for (const auto& sport : CEventFormModel::GetSports())
            m_sport->addItem(Tr(sport.key), sport.code);
        m_sport->setCurrentIndex(-1);
        UpdateInformation();
        return 1;
    }
    QRV_CATCH("CEventDialog::OnInitDialog()")
}

// Model to controls, the reverse of ReadControls. The hidden controls of a group are filled as
// well, because ReadControls reads them back on every apply. A sport of -1 leaves the combo
// without a selection. OK and Next are disabled when the event that should receive the groups is
// not in the mirror.
void CEventDialog::UpdateInformation() {
    QRV_TRY {
        m_header->SetWindowText(m_model.GetHeaderText());
        if (m_model.IsGroup())
            LayOutShortForm();
        m_name->setText(ToQString(m_model.name));
        m_description->setPlainText(ToQString(m_model.description));
        for (size_t i = 0; i < m_footers.size(); ++i)
            m_footers[i]->setText(ToQString(m_model.footers[i]));
        m_sport->setCurrentIndex(m_model.sport);
        ShowDates();
        const bool open = m_model.CanApply();
        m_ok->setEnabled(open);
        m_next->setEnabled(open);
    }
    QRV_CATCH("CEventDialog::UpdateInformation()")
}

// One way: nothing shows the hidden controls again.
void CEventDialog::LayOutShortForm() {
    for (QWidget* widget : m_eventOnly)
        widget->hide();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A box at top 60 with
    // height 150 has bottom() 209, so the buttons start at 210 + 8 = 218.
    const int buttonTop = m_general->geometry().bottom() + 1 + kShortFormGap;
    for (QPushButton* button : {m_next, m_ok, m_cancel})
        button->move(button->x(), buttonTop);
    // The size was fixed in the constructor, so the shorter height must be fixed anew. With
    // buttons at 218 and 23 high, the dialog becomes 218 + 23 + 12 = 253 high.
    setFixedSize(width(), buttonTop + m_ok->height() + kShortFormMargin);
}

void CEventDialog::ShowDates() {
    // Without the blockers setDate would emit dateChanged and run the picker handlers again from
    // inside ShowDates, when only one picker shows its new date. They release when the function
    // returns.
    const QSignalBlocker blockBegin(m_begin);
    const QSignalBlocker blockEnd(m_end);
    m_begin->setDate(DateOf(m_model.GetBegin()));
    m_end->setDate(DateOf(m_model.GetEnd()));
}

// Both pickers are refreshed because SetBegin may have moved the end too: with 3 to 4 May shown,
// choosing 10 May as the begin shows 10 May in both.
void CEventDialog::OnDatetimechangeStartDatePicker() {
    QRV_TRY {
        m_model.SetBegin(WithDate(m_model.GetBegin(), m_begin->date()));
        ShowDates();
    }
    QRV_CATCH("CEventDialog::OnDatetimechangeStartDatePicker()")
}

// The counterpart for the end: with 10 to 12 May shown, choosing 8 May as the end pulls the begin
// back to 8 May.
void CEventDialog::OnDatetimechangeEndDatePicker() {
    QRV_TRY {
        m_model.SetEnd(WithDate(m_model.GetEnd(), m_end->date()));
        ShowDates();
    }
    QRV_CATCH("CEventDialog::OnDatetimechangeEndDatePicker()")
}

// The dates are left out because the picker handlers have already put them into the model.
void CEventDialog::ReadControls() {
    m_model.name = FromQString(m_name->text());
    m_model.description = FromQString(m_description->toPlainText());
    for (size_t i = 0; i < m_footers.size(); ++i)
        m_model.footers[i] = FromQString(m_footers[i]->text());
    m_model.sport = m_sport->currentIndex();
}

// The controls are read before the model checks anything, so the model holds the typed values even
// when nothing is sent. After Refused, Cancel remains as the way out.
CEventFormModel::ApplyResult CEventDialog::ApplyChanges() {
    QRV_TRY {
        ReadControls();
        const CEventFormModel::ApplyResult result = m_model.Apply();
        if (result == CEventFormModel::ApplyResult::Refused) {
            // The event went from the mirror while the dialog was open: nothing more can be added.
            m_ok->setEnabled(false);
            m_next->setEnabled(false);
        }
        return result;
    }
    QRV_CATCH("CEventDialog::ApplyChanges()")
}

// When ConfirmStorableTexts returns false, the dialog stays open and neither the model nor the
// client is touched.
void CEventDialog::OnOK() {
    QRV_TRY {
        if (!ConfirmStorableTexts(*this, nullptr))
            return;
        switch (ApplyChanges()) {
            case CEventFormModel::ApplyResult::Applied:
                done(Accepted);
                return;
            case CEventFormModel::ApplyResult::Gone:
                done(Rejected);
                return;
            // The dialog stays open with the typed text; ApplyChanges has already disabled OK and
            // Next.
            case CEventFormModel::ApplyResult::Refused:
                return;
        }
    }
    QRV_CATCH("CEventDialog::OnOK()")
}

void CEventDialog::OnCancel() {
    QRV_TRY {
        done(Rejected);
    }
    QRV_CATCH("CEventDialog::OnCancel()")
}

// Qt calls reject() for Escape and for the close button, so both take the same path as Cancel.
// OnCancel ends in done(), which does not call reject(), so there is no recursion.
void CEventDialog::reject() {
    OnCancel();
}

// Outside the add mode the first test ends the call before anything is applied. After a successful
// apply only the name is renewed; the description stays in its edit and goes along with the next
// group unless the operator changes it. The new name is selected so that typing replaces it.
void CEventDialog::OnNextButton() {
    QRV_TRY {
        if (!m_model.IsNextShown() || ApplyChanges() != CEventFormModel::ApplyResult::Applied)
            return;
        m_model.PrepareNextGroup();
        m_name->setText(ToQString(m_model.name));
        m_name->setFocus();
        m_name->selectAll();
    }
    QRV_CATCH("CEventDialog::OnNextButton()")
}
