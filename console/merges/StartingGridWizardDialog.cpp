/*
 * Leads the user from a destination run, over a method and its source runs, to a finished starting
 * grid, and registers this wizard and the grid editor with the dialog factory. The pages share one
 * CStartingGridCreator held by the wizard dialog: the general page writes the destination, the
 * options page writes the method, sources and sorting options, and the finish page has the grid
 * created and lists the results. A preset source switches on quick mode, which leaves the finish
 * page as the sole page. Destination and source have to be set before InitializePages runs,
 * because it picks the title and the pages from them. The grid may come some time after it was
 * asked for, so the finish page answers the frame from the creator's current state.
 */
#include "console/merges/StartingGridWizardDialog.h"

#include <QtCore/QTimer>
#include <QtGui/QHideEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include "client/RMComm.h"
#include "common/Parameters.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/merges/MergePageTools.h"
#include "console/merges/MergesLaunch.h"
#include "console/merges/StartingGridDialogs.h"
#include "console/merges/model/StartingGridWizardChoices.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "console/resultcontrols/RMTreeCtrl.h"
#include "console/setup/SetupWidgets.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

using mergepage::Tr;
using setupui::MakeLabel;
using setupui::Place;
using setupui::Units;

namespace {

// The kind of a record is read from the high bits of its id: 0x40000005 is a run, 0x20000005 a
// merge. QRV_NO_ID is ruled out before the bits are looked at.
constexpr DWORD kRunBit = 0x40000000u;
constexpr DWORD kMergeBit = 0x20000000u;

bool IsRunID(DWORD id) {
    return id != QRV_NO_ID && (id & kRunBit) != 0;
}

// The run bit wins when both are set, so 0x60000005 counts as a run and not as a merge. An id is
// therefore never both.
bool IsMergeID(DWORD id) {
    return id != QRV_NO_ID && (id & kMergeBit) != 0 && (id & kRunBit) == 0;
}

// Ids of another kind, QRV_NO_ID and a null client all give null without a lookup, so callers may
// pass whatever id they hold and test just the result.
CRun* FindRun(CRMComm* client, DWORD id) {
    return client != nullptr && IsRunID(id) ? client->RunFind(id) : nullptr;
}

// A missing run and a run without a container both count as 0, which lets callers pass the result
// of FindRun unchecked.
int CompetitorCount(const CRun* run) {
    return run != nullptr && run->GetCompetitorContainer() != nullptr
               ? run->GetCompetitorContainer()->GetCount()
               : 0;
}

// The top-level event a record belongs to: a group's parent, else the event itself.
DWORD TopEvent(CRMComm* client, DWORD eventId) {
    // Climbs one level at most; the parent's own parent is not looked at. An id the client can't
    // find comes back unchanged, so a result other than QRV_NO_ID does not prove that the event
    // exists.
    Cevent* event = client != nullptr && eventId != QRV_NO_ID ? client->EventFind(eventId) : nullptr;
    if (event != nullptr && event->GetParentEventID() != QRV_NO_ID)
        return event->GetParentEventID();
    return eventId;
}

// Sets up a run tree for the pages; `merges` decides whether merges are listed beside the runs. A
// picture strip of 0 or less leaves the tree's images unset.
void MakeTree(CRMTreeCtrl* tree, CRMComm* client, int pictures, bool merges) {
    tree->SetRMComm(client);
    if (pictures > 0)
        tree->SetTreeImages(static_cast<DWORD>(pictures));
    tree->Initialize(false, false, false, true);
    tree->Show(merges, true);
}

}  // namespace

// ---- CStartingGridWizardDialog -----------------------------------------------------------------

CStartingGridWizardDialog::CStartingGridWizardDialog(QWidget* parent)
    : CWizardDialog(setupui::WizardFrame(), parent) {
    // The frame's Cancel ends the wizard on every page but the last; the finish page may offer it
    // once its grid has not come.
    disconnect(GetCancelButton(), &QPushButton::clicked, nullptr, nullptr);
    connect(GetCancelButton(), &QPushButton::clicked, this, [this] { OnCancelButton(); });
}

CStartingGridWizardDialog::~CStartingGridWizardDialog() = default;

// The id goes straight into the creator, the one place where the destination is kept. It may be
// QRV_NO_ID, in which case the general page lets the user choose.
void CStartingGridWizardDialog::SetRunID(DWORD id) {
    QRV_TRY {
        m_creator.SetDestinationRunID(id);
    }
    QRV_CATCH("CStartingGridWizardDialog::SetRunID()")
}

// Giving a source also fixes the method to "result" and turns on quick mode, so InitializePages
// leaves out the general and options pages. Nothing here turns quick mode off again, so call this
// just for a real source id.
void CStartingGridWizardDialog::SetSourceID(DWORD id) {
    QRV_TRY {
        m_creator.m_method = CStartingGridCreator::kMethodResult;
        m_creator.SetSourceID(id);
        m_creator.m_quickMode = true;
    }
    QRV_CATCH("CStartingGridWizardDialog::SetSourceID()")
}

// Cancel has two meanings. On a finish page that has waited long enough for its grid it closes the
// wizard as rejected; everywhere else, the finish page before that moment included, the frame's
// own OnCancel decides.
void CStartingGridWizardDialog::OnCancelButton() {
    QRV_TRY {
        auto* finish = dynamic_cast<CStartingGridFinishPage*>(GetCurrentPage());
        if (finish != nullptr && finish->IsWaitedOut()) {
            // Closes the dialog directly, without passing through OnCancel.
            done(Rejected);
            return;
        }
        OnCancel();
    }
    QRV_CATCH("CStartingGridWizardDialog::OnCancelButton()")
}

// Builds the title and the pages from what SetRunID and SetSourceID left in the creator. The
// creator gets its client first, before a page can use it.
void CStartingGridWizardDialog::InitializePages() {
    QRV_TRY {
        m_creator.Initialize(GetClient());
        const DWORD destination = m_creator.GetDestinationRunID();
        const QString title = Tr("lgTitle_Starting_Grid_Wizard");
        if (CRun* run = FindRun(GetClient(), destination); run != nullptr) {
            // A run may have no event; its part of the title is then empty.
            const std::string event = run->GetEvent() != nullptr ? run->GetEvent()->GetName() : std::string();
            setWindowTitle(title + QStringLiteral(" - ") + ToQString(event) + QStringLiteral(" - ") +
                           ToQString(run->GetName()));
        } else {
            setWindowTitle(title + QLatin1Char(' '));
        }
        GetPictureControl()->SetPNG(kPicture);
        auto add = [this](CStartingGridWizardPage* page) {
            // The page receives the client and the shared creator before AddPage hands it to the
            // frame, so its dialog initialisation and ShowPage find both pointers set.
            page->Initialize(GetClient(), GetInterface(), &m_creator);
            page->SetPictureStrip(GetPictureStrip());
            AddPage(page);
        };
        if (!m_creator.m_quickMode) {
            // The order of the calls is the order of the pages: the options page relies on the
            // destination that the general page stored.
            add(new CStartingGridGeneralPage(this));
            add(new CStartingGridOptionsPage(this));
        }
        add(new CStartingGridFinishPage(this));
    }
    QRV_CATCH("CStartingGridWizardDialog::InitializePages()")
}

// Client and creator are borrowed. The creator is the wizard's own object, so what one page writes
// is what the next page reads.
void CStartingGridWizardPage::Initialize(CRMComm* client, CQRVInterface* look,
                                         CStartingGridCreator* creator) {
    CQRVDialog::Initialize(look);
    m_client = client;
    m_creator = creator;
}

// ---- CStartingGridGeneralPage ------------------------------------------------------------------

CStartingGridGeneralPage::CStartingGridGeneralPage(CWizardDialog* wizard)
    : CStartingGridWizardPage(kTemplateID, wizard) {
    // The check box is made without a text because its text names the chosen run;
    // UpdateCompetitorsInRun supplies it. The tree is connected here, so a selection reaches the
    // creator at once and not just on Next.
    QRV_TRY {
        MakeLabel(this, 0, "lgLabel_Create_Starting_Grid_For:", Units(10, 5, 350, 8));
        m_tree = Place(new CRMTreeCtrl(this), 12289, Units(10, 15, 350, 145));
        m_competitorsInRun = Place(new QCheckBox(this), 12282, Units(10, 166, 350, 10));
        m_note = MakeLabel(this, 12314, "lgLabel_Only_Use_Competitors_in_Run_Note", Units(10, 180, 350, 20));
        m_note->setWordWrap(true);
        connect(m_tree, &CRMTreeCtrl::SelChanged, this, [this] { OnSelchangedRunTree(); });
    }
    QRV_CATCH("CStartingGridGeneralPage::CStartingGridGeneralPage()")
}

CStartingGridGeneralPage::~CStartingGridGeneralPage() = default;

// Opens the tree at the event of the destination run or, if there is no such run, at the event of
// the source merge. With neither, the tree is given no event and the user starts without a
// selection.
BOOL CStartingGridGeneralPage::OnInitDialog() {
    QRV_TRY {
        CStartingGridWizardPage::OnInitDialog();
        MakeTree(m_tree, m_client, GetPictureStrip(), false);
        const DWORD destination = m_creator->GetDestinationRunID();
        DWORD event = QRV_NO_ID;
        if (CRun* run = FindRun(m_client, destination); run != nullptr)
            event = TopEvent(m_client, run->GetEventID());
        else if (CMerge* merge = m_client != nullptr && IsMergeID(m_creator->GetSourceID())
                                     ? m_client->MergeFind(m_creator->GetSourceID())
                                     : nullptr;
                 merge != nullptr)
            event = TopEvent(m_client, merge->GetEventID());
        if (event != QRV_NO_ID && m_client->EventFind(event) != nullptr) {
            // `event` differs from QRV_NO_ID only after a run or merge was found through m_client,
            // which is why the client needs no null test here. The event is set before the run in
            // it is selected.
            m_tree->SetEventID(event, true);
            m_tree->SelectRun(destination);
        }
        UpdateCompetitorsInRun();
        return 1;
    }
    QRV_CATCH("CStartingGridGeneralPage::OnInitDialog()")
}

// Updates on showing and on hiding alike, because the run's competitors and flags may have changed
// since the last time.
void CStartingGridGeneralPage::ShowPage(bool /*shown*/) {
    QRV_TRY {
        UpdateCompetitorsInRun();
    }
    QRV_CATCH("CStartingGridGeneralPage::ShowPage()")
}

// Selecting something that is not a run leaves the last destination in the creator. The creator
// and the tree can thus differ for a while; OnNext goes by the tree.
void CStartingGridGeneralPage::OnSelchangedRunTree() {
    QRV_TRY {
        const DWORD run = m_tree->GetSelectedRun();
        if (run != QRV_NO_ID)
            m_creator->SetDestinationRunID(run);
        UpdateCompetitorsInRun();
    }
    QRV_CATCH("CStartingGridGeneralPage::OnSelchangedRunTree()")
}

// Brings the check box in line with the destination run: hidden without a run, otherwise enabled
// or greyed by the run's competitor count and flags. The tick itself is not touched, so a box
// greyed while ticked still counts as ticked in OnNext.
void CStartingGridGeneralPage::UpdateCompetitorsInRun() {
    QRV_TRY {
        CRun* run = FindRun(m_client, m_creator->GetDestinationRunID());
        m_competitorsInRun->setVisible(run != nullptr);
        if (run == nullptr)
            return;
        const bool enabled = startinggrid::CompetitorsInRunEnabled(CompetitorCount(run), run->GetFlags());
        m_competitorsInRun->setEnabled(enabled);
        m_note->setEnabled(enabled);
        m_competitorsInRun->setText(
            ToQString(CProgramContext::Translate("lgButton_Only_Use_Competitors_in_Run", run->GetName())));
    }
    QRV_CATCH("CStartingGridGeneralPage::UpdateCompetitorsInRun()")
}

// Returns 1 to let the wizard go on and 0 to stay. The tick is stored first, then overruled with
// true for runs whose flags force it, whatever the box shows. Keep that order, or the box would
// undo the forced value.
int CStartingGridGeneralPage::OnNext() {
    QRV_TRY {
        m_creator->m_onlyCompetitorsInRun = m_competitorsInRun->isChecked();
        const DWORD selected = m_tree->GetSelectedRun();
        CRun* run = FindRun(m_client, selected);
        if (run == nullptr) {
            // Reached when the selection is an event, when nothing is selected, or when the client
            // no longer knows the run.
            QMessageBox::warning(this, Tr("lgTitle_Select_a_Run"),
                                 Tr("lgMsgGeneral_Please_Select_Run_Without_Results"));
            return 0;
        }
        if (startinggrid::ForcesCompetitorsInRun(run->GetFlags()))
            m_creator->m_onlyCompetitorsInRun = true;
        m_creator->SetDestinationRunID(selected);
        return 1;
    }
    QRV_CATCH("CStartingGridGeneralPage::OnNext()")
}

std::string CStartingGridGeneralPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Starting_Grid_General_Page");
}

std::string CStartingGridGeneralPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Starting_Grid_General_Page_Special");
}

// ---- CStartingGridOptionsPage ------------------------------------------------------------------

CStartingGridOptionsPage::CStartingGridOptionsPage(CWizardDialog* wizard)
    : CStartingGridWizardPage(kTemplateID, wizard) {
    // Places the two source trees side by side; UpdateRunTrees later moves and resizes the first
    // one using the second one's rectangle. The refresh timer is single-shot, so quick changes of
    // method end in one rebuild, kRefreshMs after the last.
    QRV_TRY {
        m_methodLabel =
            MakeLabel(this, 12299, "lgLabel_Select_the_Starting_Grid_Method", Units(10, 5, 340, 8));
        m_method = Place(new CQRVComboBox(this), 12286, Units(10, 15, 350, 20));
        m_firstLabel = MakeLabel(this, 12285, "lgLabel_Select_Run:", Units(10, 39, 165, 8));
        m_first = Place(new CRMTreeCtrl(this), 12283, Units(10, 49, 170, 111));
        m_secondLabel = MakeLabel(this, 12287, "lgLabel_Select_Extra_Run:", Units(190, 40, 165, 8));
        m_second = Place(new CRMTreeCtrl(this), 12288, Units(190, 50, 170, 110));
        m_byClass = Place(new QCheckBox(QStringLiteral("lgButton_Sort_By_Class"), this), 12280,
                          Units(10, 165, 315, 10));
        m_qualifiedOnly = Place(new QCheckBox(QStringLiteral("lgButton_Qualified_Only"), this), 12281,
                                Units(10, 176, 315, 10));
        m_copyOffset = Place(new QCheckBox(this), 12370, Units(10, 187, 350, 17));
        m_refresh = new QTimer(this);
        m_refresh->setSingleShot(true);
        m_refresh->setInterval(kRefreshMs);
        connect(m_refresh, &QTimer::timeout, this, [this] { OnTimer(); });
        connect(m_method, &QComboBox::activated, this, [this] { OnSelendokMethodCombo(); });
        connect(m_first, &CRMTreeCtrl::SelChanged, this, [this] { UpdateOffsetCheck(); });
    }
    QRV_CATCH("CStartingGridOptionsPage::CStartingGridOptionsPage()")
}

CStartingGridOptionsPage::~CStartingGridOptionsPage() = default;

// Each combo item carries its method code as data, so the code does not depend on the item's
// position. The first entry is preselected. The first tree starts without merges; UpdateRunTrees
// adds them once the "result" method needs them.
BOOL CStartingGridOptionsPage::OnInitDialog() {
    QRV_TRY {
        CStartingGridWizardPage::OnInitDialog();
        m_method->Initialize(GetInterface());
        m_method->clear();
        for (const startinggrid::MethodEntry& entry : startinggrid::kMethods)
            m_method->addItem(mergepage::ItemText(entry.key), entry.code);
        m_method->setCurrentIndex(0);
        m_methodLabel->setText(Tr("lgLabel_Select_the_Starting_Grid_Method"));
        MakeTree(m_first, m_client, GetPictureStrip(), false);
        MakeTree(m_second, m_client, GetPictureStrip(), true);
        return 1;
    }
    QRV_CATCH("CStartingGridOptionsPage::OnInitDialog()")
}

// Gives -1 when no item is current. OnTimer and IsNextEnabled test the sign before they cast to
// BYTE, since the cast would turn -1 into 255.
int CStartingGridOptionsPage::GetMethod() const {
    return m_method->currentIndex() >= 0 ? m_method->currentData().toInt() : -1;
}

// The trees are updated at once, as the destination may have changed on the page before. The check
// boxes follow when the timer fires.
void CStartingGridOptionsPage::ShowPage(bool shown) {
    QRV_TRY {
        if (!shown)
            return;
        m_refresh->start();
        UpdateRunTrees();
    }
    QRV_CATCH("CStartingGridOptionsPage::ShowPage()")
}

// Restarts a running timer, so stepping through the combo does not reload the trees at each step.
void CStartingGridOptionsPage::OnSelendokMethodCombo() {
    m_refresh->start();
}

// Applies the chosen method to the page: which boxes can be used, whether the offset box shows,
// and what the trees list.
void CStartingGridOptionsPage::OnTimer() {
    QRV_TRY {
        m_refresh->stop();
        const int method = GetMethod();
        if (method >= 0) {
            // The states also depend on the general page's choice of competitors, so they have to
            // be worked out again when the user comes back to this page, not just when the method
            // changes.
            const startinggrid::OptionStates states =
                startinggrid::EnabledOptions(static_cast<BYTE>(method), m_creator->m_onlyCompetitorsInRun);
            // Greying a box keeps its tick, and IsNextEnabled passes that tick on.
            m_byClass->setEnabled(states.byClass);
            m_qualifiedOnly->setEnabled(states.qualifiedOnly);
        }
        UpdateOffsetCheck();
        UpdateRunTrees();
    }
    QRV_CATCH("CStartingGridOptionsPage::OnTimer()")
}

// More than a query: this is where the method and the two sorting options reach the creator, as
// OnNext stores just the sources. A hidden page returns early, so it can't overwrite the creator
// while another page is showing.
int CStartingGridOptionsPage::IsNextEnabled() {
    QRV_TRY {
        const int method = GetMethod();
        if (!isVisible() || method < 0)
            return 0;
        // Disabled boxes pass their state too.
        m_creator->m_method = static_cast<BYTE>(method);
        m_creator->m_byClass = m_byClass->isChecked();
        m_creator->m_qualifiedOnly = m_qualifiedOnly->isChecked();
        return 1;
    }
    QRV_CATCH("CStartingGridOptionsPage::IsNextEnabled()")
}

// The top-level event whose runs the trees offer as sources, or QRV_NO_ID while there is no
// destination run.
DWORD CStartingGridOptionsPage::DestinationEvent() const {
    CRun* run = FindRun(m_client, m_creator->GetDestinationRunID());
    return run != nullptr ? TopEvent(m_client, run->GetEventID()) : QRV_NO_ID;
}

// Fits labels, trees and layout to the method. Even/odd shows both trees; the other methods hide
// the second and stretch the first to the second's right edge. QRect::right() is the last pixel
// inside, hence the + 1: with the first tree at x 10 and the second at 190 and 170 wide, right()
// is 359 and the new width 350.
void CStartingGridOptionsPage::UpdateRunTrees() {
    QRV_TRY {
        const int method = GetMethod();
        const DWORD event = DestinationEvent();
        CRun* destination = FindRun(m_client, m_creator->GetDestinationRunID());
        const QRect secondRect = m_second->geometry();
        if (method == CStartingGridCreator::kMethodEvenOdd) {
            m_firstLabel->setText(Tr("lgLabel_Select_Odd_Run") + QLatin1Char(':'));
            m_secondLabel->setText(Tr("lgLabel_Select_Even_Run") + QLatin1Char(':'));
            // Both trees are reloaded and then set back to the sources held by the creator, so
            // picks confirmed earlier survive a return to the page.
            m_first->SetEventID(event, true);
            m_first->SelectRun(m_creator->GetSourceID());
            m_second->SetEventID(event, true);
            m_second->SelectRun(m_creator->GetSecondSourceID());
            for (QWidget* widget :
                 std::initializer_list<QWidget*>{m_firstLabel, m_first, m_secondLabel, m_second})
                widget->show();
            // Undoes the stretching done for the other methods: the first tree keeps its x and
            // takes the rest from the second, so the two stand side by side again.
            m_first->setGeometry(
                QRect(m_first->x(), secondRect.y(), secondRect.width(), secondRect.height()));
            return;
        }
        const bool hidden =
            startinggrid::HidesSourceTree(static_cast<BYTE>(method), CompetitorCount(destination));
        m_firstLabel->setVisible(!hidden);
        m_first->setVisible(!hidden);
        if (method == CStartingGridCreator::kMethodResult && !m_firstListsMerges) {
            // Works one way: once merges are listed they stay listed, also after a change to
            // another method. The flag keeps Show from being called again on each refresh.
            m_firstListsMerges = true;
            m_first->Show(true, true);
        }
        m_first->SetEventID(event, true);
        if (!hidden) {
            // Random and manual grids can start from a whole group as well as from one run, which
            // the label tells the user and OnNext accepts.
            const bool group = method == CStartingGridCreator::kMethodRandom ||
                               method == CStartingGridCreator::kMethodManual;
            m_firstLabel->setText(
                Tr(group ? "lgLabel_Select_Source_Run_Group" : "lgLabel_Select_Source_Run") +
                QLatin1Char(':'));
        }
        DWORD source = m_creator->GetSourceID();
        if (source == QRV_NO_ID && destination != nullptr && m_client != nullptr) {
            // The group's first qualifying run.
            for (CRun* run = m_client->RunGetHead(); run != nullptr; run = m_client->RunGetNext())
                if (run->GetEventID() == destination->GetEventID() &&
                    run->GetRunType() == startinggrid::kRunTypeQualify) {
                    // A suggestion for the tree's selection when the creator has no source yet. It
                    // is kept in a local variable; the creator learns of it when the user confirms
                    // with Next.
                    source = run->GetID();
                    break;
                }
        }
        if (IsMergeID(source))
            m_first->SelectMerge(source);
        else
            m_first->SelectRun(source);
        m_secondLabel->hide();
        m_second->hide();
        m_first->setGeometry(
            QRect(m_first->x(), m_first->y(), secondRect.right() - m_first->x() + 1, m_first->height()));
    }
    QRV_CATCH("CStartingGridOptionsPage::UpdateRunTrees()")
}

// Shows the box when the first tree's selection is a known run and method, flags and run type
// allow copying its offset. With a merge or nothing selected there is no such run and the box is
// hidden. Runs after each selection in the first tree and after each timer refresh.
void CStartingGridOptionsPage::UpdateOffsetCheck() {
    QRV_TRY {
        CRun* source = FindRun(m_client, m_first->GetSelectedRun());
        CRun* destination = FindRun(m_client, m_creator->GetDestinationRunID());
        const bool shown =
            source != nullptr && startinggrid::ShowsCopyStartOffset(static_cast<BYTE>(GetMethod()), true,
                                                                    source->GetFlags(), source->GetRunType());
        m_copyOffset->setVisible(shown);
        if (!shown) {
            // Clears the text but not the tick, which is why OnNext also asks whether the box is
            // visible.
            m_copyOffset->setText(QString());
            return;
        }
        const std::string to = destination != nullptr ? destination->GetName() : std::string();
        m_copyOffset->setText(ToQString(CProgramContext::Translate(
            "lgButton_Copy_Start_Offset", source->GetName(), to, source->GetName())));
    }
    QRV_CATCH("CStartingGridOptionsPage::UpdateOffsetCheck()")
}

// Takes the text before the caption, the reverse of QMessageBox's own order; mind this when adding
// calls.
void CStartingGridOptionsPage::Tell(const char* textKey, const char* captionKey) {
    QMessageBox::information(this, Tr(captionKey), Tr(textKey));
}

// Checks the selection by the rules of the method and stores the sources. 1 moves on, 0 keeps the
// page open. The method itself is read from the combo here and was given to the creator by
// IsNextEnabled.
int CStartingGridOptionsPage::OnNext() {
    QRV_TRY {
        const DWORD destination = m_creator->GetDestinationRunID();
        switch (GetMethod()) {
            case CStartingGridCreator::kMethodResult: {
                // A selected merge takes precedence over a run and is accepted without a further
                // lookup.
                const DWORD merge = m_first->GetSelectedMerge();
                const DWORD run = m_first->GetSelectedRun();
                if (merge != QRV_NO_ID) {
                    m_creator->SetSourceID(merge);
                    return 1;
                }
                // An empty selection keeps the page open without a message, unlike the other
                // refusals of this method.
                if (run == QRV_NO_ID)
                    return 0;
                if (FindRun(m_client, run) == nullptr) {
                    Tell("lgMsgGeneral_Select_Finished_Run", "lgTitle_Select_Finished_Run");
                    return 0;
                }
                m_creator->SetSourceID(run);
                // A box that was ticked and later hidden for another source must not count, so
                // both conditions are needed.
                m_creator->m_copyStartOffset = m_copyOffset->isVisible() && m_copyOffset->isChecked();
                return 1;
            }
            case CStartingGridCreator::kMethodEvenOdd: {
                // Checks one half of the pair and leaves the chosen id in `id`. A merge passes at
                // once. A run must be known to the client and must not be the destination itself,
                // as a grid can't be drawn from the run it is made for.
                auto source = [&](CRMTreeCtrl* tree, bool even, DWORD& id) {
                    id = tree->GetSelectedMerge();
                    if (id != QRV_NO_ID)
                        return true;
                    id = tree->GetSelectedRun();
                    CRun* run = FindRun(m_client, id);
                    if (run == nullptr || id == destination)
                        return false;
                    // The even side is stricter: its run needs kRunHasResults set and kRunTimed
                    // clear. A run with both flags set is accepted as odd but refused as even.
                    return !even || ((run->GetFlags() & startinggrid::kRunHasResults) != 0 &&
                                     (run->GetFlags() & startinggrid::kRunTimed) == 0);
                };
                DWORD odd = QRV_NO_ID;
                DWORD even = QRV_NO_ID;
                // If the odd side fails, the even side is not looked at and one message covers
                // both.
                if (!source(m_first, false, odd) || !source(m_second, true, even)) {
                    Tell("lgMsgGeneral_Select_Finished_Run", "lgTitle_Select_Finished_Run");
                    return 0;
                }
                // Stored after both halves have passed, so a refused pair leaves the creator's
                // earlier sources as they were.
                m_creator->SetSourceID(odd);
                m_creator->SetSecondSourceID(even);
                return 1;
            }
            case CStartingGridCreator::kMethodRandom:
            case CStartingGridCreator::kMethodManual: {
                // UpdateRunTrees hides the tree for these methods when HidesSourceTree says no
                // source is to be chosen. The source is then cleared, so that one left from
                // another method is not used.
                if (!m_first->isVisible()) {
                    m_creator->SetSourceID(QRV_NO_ID);
                    return 1;
                }
                // Falls back from the run to the selected event, so the source id stored for these
                // methods may name an event and not a run.
                DWORD id = m_first->GetSelectedRun();
                if (id == QRV_NO_ID)
                    id = m_first->GetSelectedEvent();
                if (id == QRV_NO_ID) {
                    Tell("lgMsgGeneral_Please_Select_Group_Run", "lgTitle_Please_Select_Group_Run");
                    return 0;
                }
                m_creator->SetSourceID(id);
                return 1;
            }
            // Takes a run and nothing else; neither a merge nor an event will do.
            case CStartingGridCreator::kMethodInverse: {
                const DWORD run = m_first->GetSelectedRun();
                if (run == QRV_NO_ID) {
                    Tell("lgMsgGeneral_Please_Select_Run", "lgTitle_Select_a_Run");
                    return 0;
                }
                m_creator->SetSourceID(run);
                return 1;
            }
            // Also catches the -1 that GetMethod gives for an empty combo.
            default:
                return 0;
        }
    }
    QRV_CATCH("CStartingGridOptionsPage::OnNext()")
}

std::string CStartingGridOptionsPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Starting_Grid_Options_Page");
}

std::string CStartingGridOptionsPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Starting_Grid_Options_Page_Special");
}

// Stops a pending refresh, so that OnTimer does not rebuild the trees of a page that has just been
// left.
void CStartingGridOptionsPage::hideEvent(QHideEvent* event) {
    m_refresh->stop();
    CStartingGridWizardPage::hideEvent(event);
}

// ---- CStartingGridFinishPage -------------------------------------------------------------------

CStartingGridFinishPage::CStartingGridFinishPage(CWizardDialog* wizard)
    : CStartingGridWizardPage(kTemplateID, wizard) {
    QRV_TRY {
        MakeLabel(this, 0, "lgLabel_Results:", Units(10, 5, 335, 8));
        m_list = Place(new CRMListCtrl(this), 12297, Units(10, 15, 350, 160));
        MakeLabel(this, 0, "lgLabel_Click_Finish_to_Create_Grid", Units(10, 180, 345, 20))->setWordWrap(true);
    }
    QRV_CATCH("CStartingGridFinishPage::CStartingGridFinishPage()")
}

// Ends the list's connection to the results view that ShowPage opened. It also runs if the page
// was never shown and no connection was made.
CStartingGridFinishPage::~CStartingGridFinishPage() {
    m_list->Disconnect();
}

BOOL CStartingGridFinishPage::OnInitDialog() {
    QRV_TRY {
        CStartingGridWizardPage::OnInitDialog();
        PrepareList();
        return 1;
    }
    QRV_CATCH("CStartingGridFinishPage::OnInitDialog()")
}

// Called from both OnInitDialog and ShowPage, whichever comes first. The flag makes the second
// call do nothing; without it the columns would be added twice.
void CStartingGridFinishPage::PrepareList() {
    // The frame may show the page before its dialog initialisation has run.
    if (m_listPrepared)
        return;
    m_listPrepared = true;
    m_list->SetRMComm(m_client);
    for (const char* key :
         {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_Class", "lgHeader_Start_Pos"})
        m_list->AddColumnIndex(key, true);
    m_list->SetSortColumn("lgHeader_Pos", 1);
}

// Showing this page is what creates the grid. The clock starts before the request, so that
// IsWaitedOut measures the whole wait, and the list is then connected to the results of the
// destination run. m_created means that the grid was asked for; whether it has come is told by
// IsGridCreated.
void CStartingGridFinishPage::ShowPage(bool shown) {
    QRV_TRY {
        if (!shown || m_created)
            return;
        PrepareList();
        // Once per wizard: the page allows no way back.
        m_created = true;
        m_shown.start();
        m_creator->CreateStartingGrid();
        m_list->Connect("lgView_Results", 0, CParameters("UniqueID", m_creator->GetDestinationRunID()), 0);
    }
    QRV_CATCH("CStartingGridFinishPage::ShowPage()")
}

// The clock is invalid until ShowPage starts it, so before that the answer is no. Afterwards the
// elapsed milliseconds and the creator's state decide together.
bool CStartingGridFinishPage::IsWaitedOut() const {
    return m_shown.isValid() &&
           startinggrid::FinishCancelEnabled(m_creator->IsGridCreated(), static_cast<int>(m_shown.elapsed()));
}

// Turns to 1 once the creator reports the grid, which may happen well after ShowPage has returned.
int CStartingGridFinishPage::IsNextEnabled() {
    return m_creator->IsGridCreated() ? 1 : 0;
}

// Shares its test with the wizard's OnCancelButton, so both agree on when this page may be left
// without a grid.
int CStartingGridFinishPage::IsCancelEnabled() {
    return IsWaitedOut() ? 1 : 0;
}

int CStartingGridFinishPage::IsFinished() {
    return m_creator->IsGridCreated() ? 1 : 0;
}

// In quick mode the user has nothing to choose, so the wizard moves on by itself as soon as the
// grid exists. In the normal course the page stays open to show the results.
int CStartingGridFinishPage::AutoNavigateToNextPage() {
    return m_creator->IsGridCreated() && m_creator->m_quickMode ? 1 : 0;
}

std::string CStartingGridFinishPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Starting_Grid_Finish");
}

std::string CStartingGridFinishPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Starting_Grid_Finish_Special");
}

// ---- launching ---------------------------------------------------------------------------------

namespace {

// A parameter that is not enabled gives QRV_NO_ID, so callers need no separate test for its
// presence.
DWORD RequestID(const CLaunchRequest& request, const char* name) {
    return request.values.IsEnabled(name) ? static_cast<DWORD>(request.values.GetValue(name)) : QRV_NO_ID;
}

// Runs the wizard for one launch request. The dialog lives on the stack of DoModal, so its result
// and run id are read before the call returns.
class CLaunchedStartingGridWizard : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& reply) override {
        CStartingGridWizardDialog wizard;
        wizard.Initialize(request.services.client, request.services.look, request.services.launcher);
        wizard.SetPictureStrip(request.pictureStrip > 0 ? request.pictureStrip : 0);
        // Run and source are set before exec, since the pages are chosen from them.
        wizard.SetRunID(RequestID(request, mergeslaunch::detail::kRunID));
        // Without this test a request with no source would still switch on quick mode and skip the
        // choice of run and method.
        if (const DWORD source = RequestID(request, mergeslaunch::detail::kSourceID); source != QRV_NO_ID)
            wizard.SetSourceID(source);
        const int result = wizard.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
        // The reply carries a run id on success alone. The id goes through int, so one with the
        // top bit set is stored as a negative number: 0x80000001 becomes -2147483647, and a cast
        // back to DWORD restores it. A plain run id such as 0x40000005 stays positive.
        if (result == kIDOK)
            reply.Add(mergeslaunch::detail::kRunID, static_cast<INT64>(static_cast<int>(wizard.GetRunID())));
        return result;
    }
};

// Runs the grid editor for one launch request and tells the caller whether the user asked for the
// wizard instead.
class CLaunchedStartingGridEditor : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& reply) override {
        CStartingGridDialog editor;
        editor.Initialize(request.services.client, request.services.look, request.services.launcher);
        editor.SetPrompter(request.services.prompter);
        editor.SetRunID(RequestID(request, mergeslaunch::detail::kRunID));
        const int result = editor.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
        // Added whatever the result is, as the wish for the wizard is separate from how the editor
        // was closed. The caller has to look at this value and not just at OK or Cancel.
        if (editor.GetUseWizard())
            reply.Add(mergeslaunch::detail::kStartWizard, 1);
        return result;
    }
};

}  // namespace

// Registers a maker under each of the two launch names, so a launch gets a fresh object and no
// state carries over from one launch to the next. Has to run before either name is requested from
// this factory.
void RegisterStartingGridDialogs(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(mergeslaunch::kStartingGridWizard,
                         [] { return std::make_unique<CLaunchedStartingGridWizard>(); });
        factory.Register(mergeslaunch::kStartingGrid,
                         [] { return std::make_unique<CLaunchedStartingGridEditor>(); });
    }
    QRV_CATCH("RegisterStartingGridDialogs()")
}
