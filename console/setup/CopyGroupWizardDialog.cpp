/*
 * Runs a three-page wizard whose pages work on one shared CCopyGroupItem. The first page stores
 * the chosen source event in it, the second lists that event's groups and hands over the ticked
 * ones with the options, and the third starts the copy and follows it until it is complete or the
 * wait times out. The target event is not asked for: the launcher's entry at the end sets it
 * before the wizard opens. The second page's options are also kept in the program profile between
 * uses.
 */
#include "console/setup/CopyGroupWizardDialog.h"

#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtGui/QHideEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/setup/SetupLaunch.h"
#include "console/setup/SetupWidgets.h"
#include "controls/DialogForm.h"
#include "controls/Profile.h"
#include "controls/QRVGroupCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/Event.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

using namespace setupui;

namespace {

// The event id is stored with the row because the list is sorted, so a row number says nothing
// about the mirror's order.
constexpr int kIdRole = Qt::UserRole;
constexpr int kTickRole = Qt::UserRole + 1;

using dialogform::Tr;

// The names A and B give "A, B"; an empty list gives an empty text.
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

// ---- CCopyGroupWizardDialog --------------------------------------------------------------------

CCopyGroupWizardDialog::CCopyGroupWizardDialog(QWidget* parent) : TSetupWizard(parent) {}

CCopyGroupWizardDialog::~CCopyGroupWizardDialog() = default;

// The pages are listed in the order their data is needed: the source event, then its groups, then
// the copy itself.
void CCopyGroupWizardDialog::InitializePages() {
    QRV_TRY {
        InitializeWizard<CCopyGroupGeneralPage, CCopyGroupSelectPage, CCopyGroupFinishPage>(
            "lgTitle_Copy_Group_Wizard", kPicture);
    }
    QRV_CATCH("CCopyGroupWizardDialog::InitializePages()")
}

// ---- CCopyGroupGeneralPage ---------------------------------------------------------------------

CCopyGroupGeneralPage::CCopyGroupGeneralPage(CWizardDialog* wizard)
    : CWizardPageCallback(kTemplateID, wizard) {
    QRV_TRY {
        MakeLabel(this, 0, "lgLabel_Select_an_Event_to_Copy_From:", Units(5, 6, 360, 8));
        m_events = Place(new QComboBox(this), 12246, Units(5, 18, 360, 14));
        m_events->setMaxVisibleItems(20);
    }
    QRV_CATCH("CCopyGroupGeneralPage::CCopyGroupGeneralPage()")
}

CCopyGroupGeneralPage::~CCopyGroupGeneralPage() = default;

// The client and the item are kept as plain pointers and not owned. UpdateEvents leaves the list
// empty without a client, but OnNext writes through m_item unchecked, so the item has to be set
// before the page is used.
void CCopyGroupGeneralPage::Initialize(CRMComm* client, CQRVInterface* look, CCopyGroupItem* item) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_item = item;
    }
    QRV_CATCH("CCopyGroupGeneralPage::Initialize()")
}

BOOL CCopyGroupGeneralPage::OnInitDialog() {
    QRV_TRY {
        CWizardPageCallback::OnInitDialog();
        UpdateEvents();
        return 1;
    }
    QRV_CATCH("CCopyGroupGeneralPage::OnInitDialog()")
}

// Newest first, and by name within the same start date. UpdateEvents relies on the date order to
// put each year's events together under one heading.
bool CCopyGroupGeneralPage::SortEventFunc(const CBaseEvent* a, const CBaseEvent* b) {
    if (a->GetStartDate() != b->GetStartDate())
        return a->GetStartDate() > b->GetStartDate();
    return a->GetName() < b->GetName();
}

// Lists top-level events only: one with a parent is a group, and deleted events and the one with
// kCompetitorDatabaseID are left out. The list ends with nothing selected, so Next stays off until
// the user picks an event.
void CCopyGroupGeneralPage::UpdateEvents() {
    QRV_TRY {
        m_events->clear();
        if (m_client == nullptr)
            return;
        std::vector<const CBaseEvent*> events;
        for (Cevent* event = m_client->EventGetHead(); event != nullptr; event = m_client->EventGetNext())
            if (event->GetParentEventID() == QRV_NO_ID && !event->IsDeleted() &&
                event->GetID() != kCompetitorDatabaseID)
                events.push_back(event);
        std::stable_sort(events.begin(), events.end(), SortEventFunc);
        int previousYear = 0;
        const QLocale locale;
        for (const CBaseEvent* event : events) {
            const QDate date = DateOf(event->GetStartDate());
            // A heading is added whenever the year changes. Events of 2024, 2024 and 2023 give the
            // rows 2024, event, event, 2023, event.
            if (date.year() != previousYear) {
                // The value -1 marks the row as a heading; IsNextEnabled refuses it, so a year
                // cannot be chosen as the source.
                m_events->addItem(QString::number(date.year()), -1);
                previousYear = date.year();
            }
            // Indented under its year.
            m_events->addItem(QStringLiteral("      ") + ToQString(event->GetName()) + QStringLiteral(", ") +
                                  locale.toString(date, QLocale::LongFormat),
                              static_cast<int>(event->GetID()));
        }
        m_events->setCurrentIndex(-1);
    }
    QRV_CATCH("CCopyGroupGeneralPage::UpdateEvents()")
}

// Both tests are needed: the index is -1 while nothing is selected, and a year heading has a valid
// index but carries -1 as its data.
int CCopyGroupGeneralPage::IsNextEnabled() {
    return m_events->currentIndex() >= 0 && m_events->currentData().toInt() != -1 ? 1 : 0;
}

int CCopyGroupGeneralPage::OnNext() {
    if (m_events->currentIndex() < 0)
        return 0;
    // The select page reads this id in FillGroupList each time it is shown, so it must be stored
    // before that page appears.
    m_item->sourceEventID = m_events->currentData().toInt();
    return 1;
}

std::string CCopyGroupGeneralPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Copy_Group_General");
}

std::string CCopyGroupGeneralPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Copy_Group_General_Special");
}

// ---- CCopyGroupSelectPage ----------------------------------------------------------------------

CCopyGroupSelectPage::CCopyGroupSelectPage(CWizardDialog* wizard) : CWizardPageCallback(kTemplateID, wizard) {
    // Clicks and double-clicks both lead to OnClickGroupList, and each signal toggles the tick
    // once. The transponder box starts disabled because it means something only when competitors
    // are copied.
    QRV_TRY {
        m_groupsBox = Place(new CQRVGroupCtrl(this), 0, Units(0, 0, 226, 205));
        m_groups = Place(new QListWidget(this), 12242, Units(4, 16, 218, 185));
        m_groups->setSelectionMode(QAbstractItemView::SingleSelection);
        m_groups->setSortingEnabled(true);
        m_groups->setIconSize(QSize(16, 16));
        m_optionsBox = Place(new CQRVGroupCtrl(this), 0, Units(232, 0, 138, 70));
        m_copyCompetitors = Place(new QCheckBox(QStringLiteral("lgButton_Copy_Competitors"), this), 12243,
                                  Units(238, 18, 128, 12));
        m_resetTransponders = Place(new QCheckBox(QStringLiteral("lgButton_ResetTxDuringCopy"), this), 12244,
                                    Units(238, 34, 128, 12));
        m_resetTransponders->setEnabled(false);
        m_copyMerges =
            Place(new QCheckBox(QStringLiteral("lgView_Merges"), this), 12361, Units(238, 50, 128, 12));
        connect(m_groups, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { OnClickGroupList(item); });
        connect(m_groups, &QListWidget::itemDoubleClicked, this,
                [this](QListWidgetItem* item) { OnClickGroupList(item); });
        connect(m_copyCompetitors, &QCheckBox::clicked, this, [this] { OnCopyCompetitorsButton(); });
    }
    QRV_CATCH("CCopyGroupSelectPage::CCopyGroupSelectPage()")
}

// The boxes are child widgets, destroyed by the base class after this body has run, so their state
// can still be read here.
CCopyGroupSelectPage::~CCopyGroupSelectPage() {
    QRVRunOutermost(
        "CCopyGroupSelectPage::~CCopyGroupSelectPage()", [&] { SaveOptions(); },
        ReportTo("CCopyGroupSelectPage::~CCopyGroupSelectPage()"));
}

void CCopyGroupSelectPage::Initialize(CRMComm* client, CQRVInterface* look, CCopyGroupItem* item) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_groupsBox->Initialize(look, Tr("lgLabel_Select_Groups_to_Copy"));
        m_optionsBox->Initialize(look, Tr("lgLabel_Options"));
        m_client = client;
        m_item = item;
    }
    QRV_CATCH("CCopyGroupSelectPage::Initialize()")
}

// The image list is emptied before the strip is added, so a second call does not append the
// pictures again. The transponder box is enabled here by hand because setChecked does not emit the
// clicked signal that OnCopyCompetitorsButton is connected to.
BOOL CCopyGroupSelectPage::OnInitDialog() {
    QRV_TRY {
        CWizardPageCallback::OnInitDialog();
        m_checks.RemoveAll();
        m_checks.Add(QImage(QStringLiteral(":/PNG/%1.png").arg(kCheckPictures)), RGB(255, 0, 255));
        if (const CProfile* profile = CProfile::GetProgramProfile()) {
            // With no stored value the three boxes start off. That holds for merges too, although
            // the item's own default is 1, because OnNext writes the state of the box over it.
            m_copyCompetitors->setChecked(profile->GetProfileInt(kSection, "CopyCompetitors", 0) != 0);
            m_resetTransponders->setChecked(profile->GetProfileInt(kSection, "ResetTransponder", 0) != 0);
            m_copyMerges->setChecked(profile->GetProfileInt(kSection, "CopyMerges", 0) != 0);
        }
        m_resetTransponders->setEnabled(m_copyCompetitors->isChecked());
        m_optionsLoaded = true;
        return 1;
    }
    QRV_CATCH("CCopyGroupSelectPage::OnInitDialog()")
}

void CCopyGroupSelectPage::SaveOptions() {
    // The frame hides the page before it opens: what the boxes show then was never loaded.
    CProfile* profile = CProfile::GetProgramProfile();
    // Without the m_optionsLoaded test, a stored 1 would be replaced by the 0 of a box that has
    // not been filled yet.
    if (profile == nullptr || !m_optionsLoaded)
        return;
    profile->WriteProfileInt(kSection, "CopyCompetitors", m_copyCompetitors->isChecked() ? 1 : 0);
    // Saved as ticked even while the box is disabled, so the choice is still there when
    // competitors are switched on again.
    profile->WriteProfileInt(kSection, "ResetTransponder", m_resetTransponders->isChecked() ? 1 : 0);
    profile->WriteProfileInt(kSection, "CopyMerges", m_copyMerges->isChecked() ? 1 : 0);
}

void CCopyGroupSelectPage::hideEvent(QHideEvent* event) {
    CWizardPageCallback::hideEvent(event);
    QRVRunOutermost(
        "CCopyGroupSelectPage::hideEvent()", [&] { SaveOptions(); },
        ReportTo("CCopyGroupSelectPage::hideEvent()"));
}

// The tick itself lives in the item's data and the icon only shows it: picture 0 for off, picture
// 1 for on. If the strip did not yield two pictures, ticking still works but the row shows no
// change.
void CCopyGroupSelectPage::SetTicked(QListWidgetItem* item, bool ticked) {
    item->setData(kTickRole, ticked);
    if (m_checks.GetImageCount() > 1)
        item->setIcon(QIcon(QPixmap::fromImage(m_checks.GetImage(ticked ? 1 : 0))));
}

// A row outside the list has no item and counts as not ticked, as does an item whose tick was
// never set.
bool CCopyGroupSelectPage::IsTicked(int row) const {
    const QListWidgetItem* item = m_groups->item(row);
    return item != nullptr && item->data(kTickRole).toBool();
}

// Rebuilds the list from the groups whose parent is the chosen source event, so earlier ticks are
// lost. The list widget takes ownership of the items added to it.
void CCopyGroupSelectPage::FillGroupList() {
    QRV_TRY {
        m_groups->clear();
        if (m_client == nullptr)
            return;
        for (Cevent* event = m_client->EventGetHead(); event != nullptr; event = m_client->EventGetNext()) {
            if (event->GetParentEventID() != static_cast<DWORD>(m_item->sourceEventID) || event->IsDeleted())
                continue;
            auto* item = new QListWidgetItem(ToQString(event->GetName()));
            item->setData(kIdRole, static_cast<int>(event->GetID()));
            // Called even for an unticked row, since it also sets the picture for off.
            SetTicked(item, false);
            m_groups->addItem(item);
        }
    }
    QRV_CATCH("CCopyGroupSelectPage::FillGroupList()")
}

void CCopyGroupSelectPage::OnClickGroupList(QListWidgetItem* item) {
    if (item != nullptr)
        SetTicked(item, !item->data(kTickRole).toBool());
}

// Only enables or disables the transponder box and leaves its tick alone, so switching competitors
// off and on again brings the earlier choice back.
void CCopyGroupSelectPage::OnCopyCompetitorsButton() {
    m_resetTransponders->setEnabled(m_copyCompetitors->isChecked());
}

// Filled on every showing rather than once, because the user may have gone back and chosen another
// source event.
void CCopyGroupSelectPage::ShowPage(bool shown) {
    if (shown)
        FillGroupList();
}

// One ticked row is enough. The ticks are asked, not the list's selection, which merely marks the
// current row.
int CCopyGroupSelectPage::IsNextEnabled() {
    for (int row = 0; row < m_groups->count(); ++row)
        if (IsTicked(row))
            return 1;
    return 0;
}

// Groups are added in row order, and the list is sorted, so they are copied in the order the user
// sees them. The transponder option is passed on even when competitors are off; it has no effect
// then, because CopyCompetitors returns before reading it.
int CCopyGroupSelectPage::OnNext() {
    QRV_TRY {
        for (int row = 0; row < m_groups->count(); ++row) {
            if (!IsTicked(row))
                continue;
            // A group that left the mirror meanwhile is passed over.
            if (Cevent* group =
                    m_client->EventFind(static_cast<DWORD>(m_groups->item(row)->data(kIdRole).toInt())))
                m_item->AddGroup(group);
        }
        m_item->copyCompetitors = m_copyCompetitors->isChecked() ? 1 : 0;
        m_item->resetTransponders = m_resetTransponders->isChecked() ? 1 : 0;
        m_item->copyMerges = m_copyMerges->isChecked() ? 1 : 0;
        return 1;
    }
    QRV_CATCH("CCopyGroupSelectPage::OnNext()")
}

std::string CCopyGroupSelectPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Copy_Group_Select");
}

std::string CCopyGroupSelectPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Copy_Group_Select_Special");
}

// ---- CCopyGroupFinishPage ----------------------------------------------------------------------

CCopyGroupFinishPage::CCopyGroupFinishPage(CWizardDialog* wizard) : CWizardPageCallback(kTemplateID, wizard) {
    // The success label is created hidden, and ShowState reveals it once the copy is complete. The
    // label below it wraps and starts at the top left, as it may have to hold several lines of
    // skipped and failed names.
    QRV_TRY {
        m_done = MakeLabel(this, 0, "lgLabel_Groups_Succesfully_copied", Units(5, 6, 360, 12));
        m_done->setVisible(false);
        m_problems = Place(new QLabel(this), 0, Units(5, 24, 360, 120));
        m_problems->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_problems->setWordWrap(true);
    }
    QRV_CATCH("CCopyGroupFinishPage::CCopyGroupFinishPage()")
}

CCopyGroupFinishPage::~CCopyGroupFinishPage() = default;

// The client is not kept, since this page reaches the data model only through the item.
void CCopyGroupFinishPage::Initialize(CRMComm* /*client*/, CQRVInterface* look, CCopyGroupItem* item) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_item = item;
    }
    QRV_CATCH("CCopyGroupFinishPage::Initialize()")
}

// Showing the page is what starts the copy. A second showing does not start another, because
// CopyGroups returns at once when the item has been started.
void CCopyGroupFinishPage::ShowPage(bool shown) {
    QRV_TRY {
        if (shown)
            m_item->CopyGroups();
    }
    QRV_CATCH("CCopyGroupFinishPage::ShowPage()")
}

// Builds the whole text anew from the item's lists: the skipped names joined in one message, then
// each failure on a line of its own. With A and B skipped and one failed merge, that makes two
// lines.
void CCopyGroupFinishPage::ShowState(bool complete) {
    m_done->setVisible(complete);
    std::string text;
    if (!m_item->GetSkipped().empty())
        text = CProgramContext::Translate("lgMsgGeneral_Copy_Skipped", Joined(m_item->GetSkipped()));
    for (const std::string& failure : m_item->GetFailures())
        text += (text.empty() ? "" : "\n") + CProgramContext::Translate("lgMsgGeneral_Copy_Failed", failure);
    const QString shown = ToQString(text);
    // This runs on every call of IsNextEnabled, so the label is touched only when its text has
    // really changed.
    if (m_problems->text() != shown)
        m_problems->setText(shown);
}

// Does more than answer: each call works out whether the copy is complete, refreshes the page and
// lets the wait check its state. Nothing else here calls ShowState, so the page is only as current
// as the last call. Next is enabled on a timeout as well as on completion, so that an add that
// never arrives does not keep the user on this page.
int CCopyGroupFinishPage::IsNextEnabled() {
    QRV_TRY {
        const bool complete = m_item->IsComplete();
        ShowState(complete);
        const CAcknowledgeWait::State state =
            m_item->GetWait().Check(complete, CProgramContext::Translate("lgTitle_Copy_Group_Wizard"),
                                    CProgramContext::Translate("lgMsgGeneral_Copy_Not_Confirmed"));
        return state == CAcknowledgeWait::State::Complete || state == CAcknowledgeWait::State::TimedOut ? 1
                                                                                                        : 0;
    }
    QRV_CATCH("CCopyGroupFinishPage::IsNextEnabled()")
}

std::string CCopyGroupFinishPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Copy_Group_Finish");
}

std::string CCopyGroupFinishPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Copy_Group_Finish_Special");
}

// ---- the launcher's entry ----------------------------------------------------------------------

namespace {

// Adapts the wizard to the launcher, which knows its dialogs only as CLaunchedDialog. It has no
// fields: everything comes from the request, and the reply is left untouched.
class CLaunchedCopyGroupWizard : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CCopyGroupWizardDialog wizard;
        wizard.Initialize(request.services.client, request.services.look, request.services.launcher);
        // With 0 or less no strip is set, and the wizard keeps the one it already has.
        if (request.pictureStrip > 0)
            wizard.SetPictureStrip(request.pictureStrip);
        // The reference points into the wizard and is valid only during this call. The prompter
        // and the target event are set before exec, as the finish page needs both once it starts
        // the copy.
        CCopyGroupItem& item = wizard.GetItem();
        item.GetWait().SetPrompter(request.services.prompter);
        // A request without an event id gives -1, the item's own value for no target, instead of
        // whatever GetValue would return for a value that is not enabled.
        item.targetEventID = request.values.IsEnabled(setuplaunch::detail::kEventID)
                                 ? static_cast<int>(request.values.GetValue(setuplaunch::detail::kEventID))
                                 : -1;
        // Only an accepted wizard gives kIDOK; closing or cancelling it gives kIDCANCEL, which
        // says nothing about groups already sent.
        return wizard.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

}  // namespace

// Registers a function that makes the dialog, not a dialog, so each call of it yields a new object
// and nothing is created before it is asked for.
void RegisterCopyGroupWizardDialog(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(setuplaunch::kCopyGroupWizard,
                         [] { return std::make_unique<CLaunchedCopyGroupWizard>(); });
    }
    QRV_CATCH("RegisterCopyGroupWizardDialog()")
}
