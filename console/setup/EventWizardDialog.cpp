/*
 * Builds the three pages of the new-event wizard and moves their input into the shared CEventItem.
 * A page writes its values to the item only in its OnNext, so the item holds nothing of a page
 * until that page has been accepted. The finish page sends those values when it shows, which is
 * why the general and track pages must have passed first. The track list is rebuilt from the
 * client's records whenever the page shows or a track notification arrives, and the selected
 * entry's id is the only link back to a track.
 */
#include "console/setup/EventWizardDialog.h"

#include <QtCore/QCollator>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "client/RMComm.h"
#include "common/LanguageLocale.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/setup/EventFormModel.h"
#include "console/setup/SetupLaunch.h"
#include "console/setup/SetupWidgets.h"
#include "controls/DialogForm.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVFont.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/StorableTexts.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/Data.h"
#include "datamodel/Track.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

using namespace setupui;

namespace {

using dialogform::Tr;

// The two parts of a track's entry: its name, then its length and unit.
std::string TrackEntry(const CTrack& track) {
    // The length has four decimals before ShowDecimals adapts it: 2.5 becomes 2.5000. The name
    // stands first in the entry, so sorting the entries by their whole text sorts them by name.
    const std::string length = languagelocale::ShowDecimals(DoubleToString(track.GetLength(), "%0.4lf"));
    return track.GetName() + " \n [" + length + " " + track.GetAdditionalField(0) + "]";
}

}  // namespace

// ---- CEventWizardDialog ------------------------------------------------------------------------

CEventWizardDialog::CEventWizardDialog(QWidget* parent) : TSetupWizard(parent) {}

CEventWizardDialog::~CEventWizardDialog() = default;

void CEventWizardDialog::InitializePages() {
    QRV_TRY {
        InitializeWizard<CEventGeneralPage, CEventTrackPage, CEventFinishPage>("lgTitle_Event_Wizard",
                                                                               kPicture);
    }
    QRV_CATCH("CEventWizardDialog::InitializePages()")
}

// ---- CEventGeneralPage -------------------------------------------------------------------------

CEventGeneralPage::CEventGeneralPage(CWizardDialog* wizard) : CWizardPageCallback(kTemplateID, wizard) {
    // The description gives up the Tab key to focus changes; a QPlainTextEdit would otherwise
    // insert a tab character. The date handlers are connected only after both pickers exist,
    // because each handler writes to both through ShowDates.
    QRV_TRY {
        MakeLabel(this, 0, "lgLabel_Event_Name:", Units(5, 2, 175, 8));
        m_name = Place(new QLineEdit(this), 12024, Units(5, 12, 175, 14));
        m_onlineNote = MakeLabel(this, 12326, "lgLabel_Displayed_on_Vexola", Units(5, 28, 175, 8));
        MakeLabel(this, 0, "lgLabel_Event_Description:", Units(5, 42, 175, 8));
        m_description = Place(new QPlainTextEdit(this), 12025, Units(5, 52, 175, 44));
        m_description->setTabChangesFocus(true);
        MakeLabel(this, 0, "lgLabel_Sport:", Units(195, 2, 170, 8));
        m_sport = Place(new QComboBox(this), 12213, Units(195, 12, 170, 14));
        MakeLabel(this, 0, "lgLabel_Begin_Date:", Units(195, 32, 170, 8));
        m_begin = MakeDatePicker(this, 12022, Units(195, 42, 170, 14));
        MakeLabel(this, 0, "lgLabel_End_Date:", Units(195, 62, 170, 8));
        m_end = MakeDatePicker(this, 12023, Units(195, 72, 170, 14));
        m_footerNote = MakeLabel(this, 12325, "lgLabel_Text_In_Footer", Units(5, 104, 360, 8));
        const char* keys[] = {"lgLabel_Event_Footer1:", "lgLabel_Event_Footer2:", "lgLabel_Event_Footer3:",
                              "lgLabel_Event_Footer4:"};
        for (int i = 0; i < 4; ++i) {
            // The footers fill a grid of two columns, row by row: 0 and 1 stand at y 116, 2 and 3
            // at y 146, with even ones at x 5 and odd ones at x 195. Their control ids run from
            // 12256 to 12259.
            const int x = i % 2 == 0 ? 5 : 195;
            const int y = 116 + 30 * (i / 2);
            const int width = i % 2 == 0 ? 175 : 170;
            MakeLabel(this, 0, keys[i], Units(x, y, width, 8));
            m_footers[static_cast<size_t>(i)] =
                Place(new QLineEdit(this), 12256 + i, Units(x, y + 10, width, 14));
        }
        connect(m_begin, &QDateEdit::dateChanged, this, [this] { OnDatetimechangeBeginDate(); });
        connect(m_end, &QDateEdit::dateChanged, this, [this] { OnDatetimechangeEndDate(); });
        WatchStorableTexts(*this);
    }
    QRV_CATCH("CEventGeneralPage::CEventGeneralPage()")
}

CEventGeneralPage::~CEventGeneralPage() = default;

void CEventGeneralPage::Initialize(CRMComm* client, CQRVInterface* look, CEventItem* item) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_item = item;
    }
    QRV_CATCH("CEventGeneralPage::Initialize()")
}

BOOL CEventGeneralPage::OnInitDialog() {
    // Input limits are set before the default texts. FindSport gives a list position for a sport
    // code, which fits the combo box only because the box is filled in the order of GetSports.
    // Both dates start from one and the same time value, so begin is not after end from the
    // outset. In the Windows dialog convention, returning 0 says that the handler has placed the
    // focus itself.
    QRV_TRY {
        CWizardPageCallback::OnInitDialog();
        m_name->setMaxLength(CEventFormModel::kNameLimit);
        m_name->setText(Tr("lgLabel_New_Event"));
        LimitText(m_description, kDescriptionLimit);
        for (QLineEdit* footer : m_footers)
            footer->setMaxLength(CEventFormModel::kFooterLimit);
        m_footers[0]->setText(Tr("lgLabel_Chief"));
        m_footers[1]->setText(Tr("lgLabel_Race_Director"));
        for (const auto& sport : CEventFormModel::GetSports())
            m_sport->addItem(Tr(sport.key), sport.code);
        m_sport->setCurrentIndex(CEventFormModel::FindSport(3));
        MakeBold(m_onlineNote, GetInterface());
        MakeBold(m_footerNote, GetInterface());
        m_beginSeconds = m_endSeconds = GetTimeOfDay();
        ShowDates();
        // The page was made current before its window first showed: the name takes the focus now.
        m_name->setFocus();
        m_name->selectAll();
        return 0;
    }
    QRV_CATCH("CEventGeneralPage::OnInitDialog()")
}

void CEventGeneralPage::ShowDates() {
    // Both pickers stay silent while they are set; otherwise setDate would emit dateChanged and
    // run the date handlers again from inside themselves.
    const QSignalBlocker blockBegin(m_begin);
    const QSignalBlocker blockEnd(m_end);
    m_begin->setDate(DateOf(m_beginSeconds));
    m_end->setDate(DateOf(m_endSeconds));
}

// Keeps begin at or before end by pushing the end along. With both on 10 May, choosing 12 May as
// begin moves the end to 12 May as well; choosing 8 May leaves the end alone.
void CEventGeneralPage::OnDatetimechangeBeginDate() {
    m_beginSeconds = WithDate(m_beginSeconds, m_begin->date());
    m_endSeconds = std::max(m_endSeconds, m_beginSeconds);
    ShowDates();
}

// The mirror case: an end chosen before the begin pulls the begin back to it, so the date the
// operator has just picked wins.
void CEventGeneralPage::OnDatetimechangeEndDate() {
    m_endSeconds = WithDate(m_endSeconds, m_end->date());
    m_beginSeconds = std::min(m_beginSeconds, m_endSeconds);
    ShowDates();
}

void CEventGeneralPage::ShowPage(bool shown) {
    if (!shown)
        return;
    // The whole name is selected so that typing replaces it at once.
    m_name->setFocus();
    m_name->selectAll();
}

int CEventGeneralPage::IsNextEnabled() {
    return m_name->text().isEmpty() ? 0 : 1;
}

int CEventGeneralPage::OnNext() {
    // Nothing is copied when the operator does not confirm the texts. The sport is checked last,
    // so a refusal there leaves the other values already in the item; the next accepted call
    // overwrites them. The item gets the sport's code, held as the entry's data, and not its
    // position in the list.
    QRV_TRY {
        if (!ConfirmStorableTexts(*this, nullptr))
            return 0;
        m_item->name = FromQString(m_name->text());
        for (size_t i = 0; i < m_footers.size(); ++i)
            m_item->footers[i] = FromQString(m_footers[i]->text());
        m_item->beginDate = m_beginSeconds;
        m_item->endDate = m_endSeconds;
        m_item->description = FromQString(m_description->toPlainText());
        if (m_sport->currentIndex() < 0)
            return 0;
        m_item->sportCode = m_sport->currentData().toInt();
        return 1;
    }
    QRV_CATCH("CEventGeneralPage::OnNext()")
}

std::string CEventGeneralPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Event_General");
}

std::string CEventGeneralPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Event_General_Special");
}

// ---- CEventTrackPage ---------------------------------------------------------------------------

CEventTrackPage::CEventTrackPage(CWizardDialog* wizard) : CWizardPageCallback(kTemplateID, wizard) {
    // Edit and Delete start disabled because the list is still empty; OnSelchangeTrackCombo and
    // OnAllData enable them once a real track is selected.
    QRV_TRY {
        MakeLabel(this, 0, "lgLabel_Select_a_Track:", Units(5, 2, 290, 8));
        m_tracks = Place(new CQRVComboBox(this), 12021, Units(5, 14, 290, 14));
        m_new = MakeButton(this, 12025, "lgButton_New", Units(5, 36, 60, 14));
        m_edit = MakeButton(this, 12026, "lgButton_Edit", Units(70, 36, 60, 14));
        m_delete = MakeButton(this, 12027, "lgButton_Delete", Units(135, 36, 60, 14));
        m_edit->setEnabled(false);
        m_delete->setEnabled(false);
        connect(m_tracks, &QComboBox::currentIndexChanged, this, [this] { OnSelchangeTrackCombo(); });
        connect(m_new, &QPushButton::clicked, this, [this] { OnNewButton(); });
        connect(m_edit, &QPushButton::clicked, this, [this] { OnEditButton(); });
        connect(m_delete, &QPushButton::clicked, this, [this] { OnDeleteButton(); });
    }
    QRV_CATCH("CEventTrackPage::CEventTrackPage()")
}

// The observer link leaves the tracks subject by itself. The client is not asked for it here: the
// console's client may already have ended when a wizard left open under a closing console goes.
CEventTrackPage::~CEventTrackPage() = default;

void CEventTrackPage::Initialize(CRMComm* client, CQRVInterface* look, CEventItem* item) {
    // Attaching comes last, so that the client and the item are in place before a notification can
    // reach OnNotify, which refills the list from the client.
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_tracks->Initialize(look);
        m_client = client;
        m_item = item;
        if (m_client != nullptr)
            CTracksObserver::Attach(m_client->GetBaseDataComm());
    }
    QRV_CATCH("CEventTrackPage::Initialize()")
}

void CEventTrackPage::OnAllData(int selectID) {
    // Collects, sorts, then refills. The buttons are set by hand at the end because the blocked
    // signals keep OnSelchangeTrackCombo from running. The sort ignores case and is stable, so
    // entries that compare equal keep the client's order.
    QRV_TRY {
        std::vector<std::pair<QString, int>> entries;
        if (m_client != nullptr) {
            for (CTrack* track = m_client->TrackGetHead(); track != nullptr;
                 track = m_client->TrackGetNext()) {
                // Deleted tracks and the default track cannot be chosen for an event.
                if (track->IsDeleted() || track->GetName() == kDefaultTrackName)
                    continue;
                entries.emplace_back(ToQString(TrackEntry(*track)), static_cast<int>(track->GetID()));
            }
        }
        QCollator order;
        order.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const auto& a, const auto& b) { return order.compare(a.first, b.first) < 0; });
        const QSignalBlocker block(m_tracks);
        m_tracks->clear();
        int selected = -1;
        for (const auto& [text, id] : entries) {
            // The position is taken before the item is added, when the count equals the index it
            // will get. With ids 5, 9, 2 in sorted order and selectID 9, selected becomes 1.
            if (id == selectID)
                selected = m_tracks->count();
            m_tracks->addItem(text, id);
        }
        if (entries.empty()) {
            // The placeholder carries -1 as its data, so GetSelectedTrackID reports no track
            // although an entry is current.
            m_tracks->addItem(Tr("lgLabel_Select_an_Track"), -1);
            m_tracks->setCurrentIndex(0);
        } else {
            // When selectID is not listed this passes -1 on purpose: Qt makes the first item added
            // to an empty box current, and without this call that track would look chosen.
            m_tracks->setCurrentIndex(selected);
        }
        m_edit->setEnabled(selected >= 0);
        m_delete->setEnabled(selected >= 0);
    }
    QRV_CATCH("CEventTrackPage::OnAllData()")
}

void CEventTrackPage::OnNotify(ENotifyKind kind, CBaseTrack* track) {
    // An added or modified track becomes the selected one, so a track just made with New is ready
    // for Next. A removal clears the selection, even when another track was removed, and the
    // operator has to choose again.
    QRV_TRY {
        if ((kind == ENotifyKind::Add || kind == ENotifyKind::Modify) && track != nullptr)
            OnAllData(static_cast<int>(track->GetID()));
        else if (kind == ENotifyKind::Remove)
            OnAllData(-1);
    }
    QRV_CATCH("CEventTrackPage::OnNotify()")
}

int CEventTrackPage::GetSelectedTrackID() const {
    // Without this test an empty selection would read as 0, since an invalid QVariant converts to
    // 0, and callers that compare with -1 would take it for a track id.
    if (m_tracks->currentIndex() < 0)
        return -1;
    return m_tracks->currentData().toInt();
}

void CEventTrackPage::OnSelchangeTrackCombo() {
    const bool real = GetSelectedTrackID() != -1;
    m_edit->setEnabled(real);
    m_delete->setEnabled(real);
}

void CEventTrackPage::OnNewButton() {
    // Only starts the launcher's work. The list does not change here but in OnNotify, when the new
    // track is reported. Without an owner the button does nothing.
    QRV_TRY {
        if (m_item->GetOwner() != nullptr)
            setuplaunch::AddTrack(*m_item->GetOwner());
    }
    QRV_CATCH("CEventTrackPage::OnNewButton()")
}

void CEventTrackPage::OnEditButton() {
    // The id is checked again although the button is disabled without a track, so that -1 is never
    // cast to a DWORD and passed on as an id.
    QRV_TRY {
        const int id = GetSelectedTrackID();
        if (id != -1 && m_item->GetOwner() != nullptr)
            setuplaunch::EditTrack(*m_item->GetOwner(), static_cast<DWORD>(id));
    }
    QRV_CATCH("CEventTrackPage::OnEditButton()")
}

void CEventTrackPage::OnDeleteButton() {
    // The entry stays listed until the removal is reported to OnNotify, so a deletion that does
    // not take place leaves the list as it was.
    QRV_TRY {
        const int id = GetSelectedTrackID();
        if (id != -1 && m_item->GetOwner() != nullptr)
            setuplaunch::DeleteTrack(*m_item->GetOwner(), static_cast<DWORD>(id));
    }
    QRV_CATCH("CEventTrackPage::OnDeleteButton()")
}

void CEventTrackPage::ShowPage(bool shown) {
    // Each showing refills the list with nothing selected, so an operator who went back to the
    // general page must choose the track again.
    QRV_TRY {
        if (!shown)
            return;
        OnAllData(-1);
        m_tracks->setFocus();
    }
    QRV_CATCH("CEventTrackPage::ShowPage()")
}

int CEventTrackPage::IsNextEnabled() {
    return GetSelectedTrackID() != -1 ? 1 : 0;
}

int CEventTrackPage::OnNext() {
    // Checked again and not left to IsNextEnabled, because a track notification may have cleared
    // the selection since that was last asked.
    const int id = GetSelectedTrackID();
    if (id == -1)
        return 0;
    m_item->trackID = id;
    return 1;
}

std::string CEventTrackPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Event_Track");
}

std::string CEventTrackPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Event_Track_Special");
}

// ---- CEventFinishPage --------------------------------------------------------------------------

CEventFinishPage::CEventFinishPage(CWizardDialog* wizard) : CWizardPageCallback(kTemplateID, wizard) {
    // Qt lets only one radio button of a parent be checked at a time, so the three options need no
    // group. Their order matters: OnNext reads options 0 and 1 by position. The rows start at y 6,
    // 44 and 82, and the last one has no explanation, marked by the null pointer.
    QRV_TRY {
        const int ids[] = {12209, 12240, 12241};
        const char* keys[] = {"lgButton_Start_Group_Wizard", "lgButton_Start_Copy_Event_Wizard",
                              "lgButton_Finished_Event_Wizard"};
        const char* explanations[] = {"lgButton_Start_Group_Wizard_Special",
                                      "lgButton_Start_Copy_Event_Wizard_Special", nullptr};
        for (size_t i = 0; i < m_options.size(); ++i) {
            const int y = 6 + 38 * static_cast<int>(i);
            m_options[i] =
                Place(new QRadioButton(QString::fromLatin1(keys[i]), this), ids[i], Units(5, y, 360, 12));
            if (explanations[i] != nullptr) {
                QLabel* label = MakeLabel(this, 0, explanations[i], Units(18, y + 14, 347, 16));
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                label->setWordWrap(true);
            }
        }
        m_options[0]->setChecked(true);
    }
    QRV_CATCH("CEventFinishPage::CEventFinishPage()")
}

CEventFinishPage::~CEventFinishPage() = default;

void CEventFinishPage::Initialize(CRMComm* /*client*/, CQRVInterface* look, CEventItem* item) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_item = item;
    }
    QRV_CATCH("CEventFinishPage::Initialize()")
}

BOOL CEventFinishPage::OnInitDialog() {
    QRV_TRY {
        CWizardPageCallback::OnInitDialog();
        for (QRadioButton* option : m_options)
            MakeBold(option, GetInterface());
        return 1;
    }
    QRV_CATCH("CEventFinishPage::OnInitDialog()")
}

void CEventFinishPage::showEvent(QShowEvent* event) {
    CWizardPageCallback::showEvent(event);
    // Qt can deliver several show events, for instance after the window was minimised; the item's
    // own sent flag keeps the event from being sent again. The call runs under QRVRunOutermost
    // with a reporter because Qt does not support exceptions that leave an event handler.
    QRVRunOutermost(
        "CEventFinishPage::showEvent()", [&] { m_item->CreateEvent(); },
        ReportTo("CEventFinishPage::showEvent()"));
}

int CEventFinishPage::IsNextEnabled() {
    // This is more than a query: CheckConfirmation may show the time-out message from here, and
    // its message loop can call this method again before it returns. After a time-out the answer
    // is 1 too, so the operator can finish without an id.
    const CEventItem::Confirmation state = m_item->CheckConfirmation();
    return state == CEventItem::Confirmation::Found || state == CEventItem::Confirmation::TimedOut ? 1 : 0;
}

int CEventFinishPage::OnNext() {
    // The third option has no flag of its own: when it is checked both flags are false, which
    // stands for no follow-up wizard.
    m_item->startGroupWizard = m_options[0]->isChecked();
    m_item->startCopyGroupWizard = m_options[1]->isChecked();
    return 1;
}

std::string CEventFinishPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Event_Finish");
}

std::string CEventFinishPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Event_Finish_Special");
}
