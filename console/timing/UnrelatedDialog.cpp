/*
 * Walks the operator through a queue of placeholder competitors, each to be matched with a
 * competitor, given a number, edited or skipped. Ids enter the queue from the run's Add notices or
 * through AddUnrelated, and UpdateInformation shows the front one, or hides the dialog when the
 * queue is empty. A command that succeeds pops the front and calls UpdateInformation again, which
 * brings up the next. The two competitor lists hold views just while the dialog is shown:
 * showEvent connects them for the chosen option and hideEvent lets them go. Connect and Disconnect
 * bracket a run, and the queue's ids have meaning only within that run.
 */
#include "console/timing/UnrelatedDialog.h"

#include "console/launch/ConsoleServices.h"
#include "console/registration/RegistrationLaunch.h"
#include "console/timing/TimingHost.h"

#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <chrono>
#include <cstdio>

#include "client/RMComm.h"
#include "client/RMView.h"
#include "client/RMViewRow.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "controls/DialogForm.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVHeaderCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseRun.h"
#include "datamodel/BaseTxTranslation.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/Event.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace unrelated_detail {

using dialogform::Units;

std::string Tr(const char* key) {
    return CProgramContext::Translate(key);
}

// Takes the place of a group's id in the "UniqueID" parameter when the competitor view is to cover
// the whole database.
constexpr DWORD kDatabaseID = 0x80000000;
constexpr int kWidth = 276;
constexpr int kHeight = 345;

// Milliseconds from a steady clock, so setting the computer's time does not disturb it. The cast
// to 32 bits wraps after about 49.7 days (4,294,967,296 ms), so compare two values by unsigned
// subtraction, not by size.
DWORD SystemTicks() {
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
}

// The dialog's competitor lists: the four columns at widths that fit the list, set after the
// list has given its columns the view's widths.
class CCompetitorList : public CRMListCtrl {
public:
    // The widths are lost whenever the model is reset or gains columns, so both signals fit them
    // again. This must stay connected after the base class has made its model.
    explicit CCompetitorList(QWidget* parent) : CRMListCtrl(parent) {
        connect(GetModel(), &QAbstractItemModel::modelReset, this, [this] { FitColumns(); });
        connect(GetModel(), &QAbstractItemModel::columnsInserted, this, [this] { FitColumns(); });
    }

private:
    // The widths follow the order in which ConnectCompetitors adds the columns: number, name,
    // class, transponders. With two columns present, just 50 and 130 are applied; columns past the
    // fourth keep their own width.
    void FitColumns() {
        const int widths[] = {50, 130, 55, 100};
        for (int column = 0; column < GetHeaderCtrl()->count() && column < 4; ++column)
            GetHeaderCtrl()->resizeSection(column, widths[column]);
    }
};

}  // namespace unrelated_detail

using unrelated_detail::Tr;
using unrelated_detail::Units;

// Places the controls in dialog units and wires them up. The texts given here are translation
// keys; Initialize sets several of them to translated text, and the option entries come with
// Connect.
CUnrelatedDialog::CUnrelatedDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setObjectName(QStringLiteral("UnrelatedDialog"));
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        // It comes up while the operator gives flags: the keys stay where they are.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setModal(false);
        setWindowTitle(QStringLiteral("lgTitle_Unrelated_Transponder_Dialog"));
        setFixedSize(Units(0, 0, unrelated_detail::kWidth, unrelated_detail::kHeight).size());

        dialogform::PlaceHeaderBand(this, Units(0, 0, 310, 35));
        auto* rule = new QFrame(this);
        rule->setGeometry(Units(0, 35, 315, 1));
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Sunken);
        m_picture = new CQRVStatic(this);
        m_picture->setObjectName(QStringLiteral("10730"));
        m_picture->setGeometry(Units(3, 3, 35, 30));
        m_picture->setAlignment(Qt::AlignCenter);
        m_picture->setAutoFillBackground(false);
        m_title = new QLabel(QStringLiteral("lgLabel_Unrelated_Transponder_Detected"), this);
        m_title->setObjectName(QStringLiteral("10729"));
        m_title->setGeometry(Units(45, 6, 220, 10));
        m_details = new QLabel(QStringLiteral("lgLabel_Unrelated_Transponder_Details"), this);
        m_details->setObjectName(QStringLiteral("10732"));
        m_details->setGeometry(Units(55, 19, 218, 10));

        m_transponderBox = new QGroupBox(QStringLiteral("lgLabel_Unrelated_Transponder"), this);
        m_transponderBox->setObjectName(QStringLiteral("10751"));
        m_transponderBox->setGeometry(Units(7, 42, 261, 53));
        m_newCompetitor = new QPushButton(QStringLiteral("lgButton_Create_New_Competitor"), this);
        m_newCompetitor->setObjectName(QStringLiteral("10649"));
        m_newCompetitor->setGeometry(Units(15, 65, 108, 14));
        m_numberLabel = new QLabel(QStringLiteral("lgHeader_Number:"), this);
        m_numberLabel->setGeometry(Units(128, 68, 40, 8));
        m_numberLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_number = new QLineEdit(this);
        m_number->setObjectName(QStringLiteral("10781"));
        m_number->setGeometry(Units(172, 65, 30, 14));
        m_number->setMaxLength(4);
        m_create = new QPushButton(QStringLiteral("lgButton_Create"), this);
        m_create->setObjectName(QStringLiteral("10783"));
        m_create->setGeometry(Units(206, 65, 55, 14));
        // A number typed here makes a car for the next runs of the group too, as the competitor
        // editor's option does; checked at start.
        m_createToGroup = new QCheckBox(this);
        m_createToGroup->setObjectName(QStringLiteral("CreateToGroup"));
        m_createToGroup->setGeometry(Units(15, 81, 246, 11));
        m_createToGroup->setChecked(true);
        m_createToGroup->hide();

        m_selectBox = new QGroupBox(QStringLiteral("lgLabel_Select_a_Competitor"), this);
        m_selectBox->setObjectName(QStringLiteral("10690"));
        m_selectBox->setGeometry(Units(7, 100, 261, 218));
        m_options = new CQRVComboBox(this);
        m_options->setObjectName(QStringLiteral("10750"));
        m_options->setGeometry(Units(15, 113, 245, 22));
        m_firstLabel = new QLabel(this);
        m_firstLabel->setObjectName(QStringLiteral("10695"));
        m_firstLabel->setGeometry(Units(15, 139, 245, 9));
        m_firstList = new unrelated_detail::CCompetitorList(this);
        m_firstList->setObjectName(QStringLiteral("10726"));
        m_firstList->setGeometry(Units(15, 150, 245, 60));
        m_secondLabel = new QLabel(this);
        m_secondLabel->setObjectName(QStringLiteral("10553"));
        m_secondLabel->setGeometry(Units(15, 215, 245, 9));
        m_secondList = new unrelated_detail::CCompetitorList(this);
        m_secondList->setObjectName(QStringLiteral("10554"));
        m_secondList->setGeometry(Units(15, 225, 245, 73));
        m_updateGroup = new QCheckBox(this);
        m_updateGroup->setObjectName(QStringLiteral("10731"));
        m_updateGroup->setGeometry(Units(15, 301, 246, 12));
        m_updateGroup->hide();
        for (CRMListCtrl* list : {m_firstList, m_secondList}) {
            // One row at most per list; eventFilter extends this to one row across both lists.
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            // Lets eventFilter see the list gain the focus.
            list->installEventFilter(this);
            // A double click does the same as selecting the row and pressing Assign.
            connect(list, &QAbstractItemView::doubleClicked, this, [this] {
                QRVRunOutermost(
                    "CUnrelatedDialog::CUnrelatedDialog()", [this] { AssignButton(); },
                    ReportTo("Tarvex: error"));
            });
        }

        m_buffer = new QLabel(this);
        m_buffer->setObjectName(QStringLiteral("10725"));
        m_buffer->setGeometry(Units(7, 326, 60, 10));
        m_skip = new QPushButton(QStringLiteral("lgButton_Skip"), this);
        m_skip->setObjectName(QStringLiteral("10779"));
        m_skip->setGeometry(Units(75, 324, 60, 14));
        m_assign = new QPushButton(QStringLiteral("lgButton_Assign"), this);
        m_assign->setObjectName(QStringLiteral("10788"));
        m_assign->setGeometry(Units(142, 324, 60, 14));
        m_close = new QPushButton(QStringLiteral("lgButton_Close"), this);
        m_close->setObjectName(QStringLiteral("IDCANCEL"));
        m_close->setGeometry(Units(207, 324, 60, 14));
        for (QPushButton* button : {m_newCompetitor, m_skip, m_assign, m_close})
            button->setAutoDefault(false);

        auto wire = [this](QPushButton* button, const char* frame, void (CUnrelatedDialog::*handler)()) {
            // The inner lambdas copy the name and the handler, because wire's parameters are gone
            // by the time a button is clicked.
            connect(button, &QPushButton::clicked, this, [this, frame, handler] {
                QRVRunOutermost(
                    frame, [this, handler] { (this->*handler)(); }, ReportTo("Tarvex: error"));
            });
        };
        wire(m_skip, "CUnrelatedDialog::OnSkipButton()", &CUnrelatedDialog::OnSkipButton);
        wire(m_create, "CUnrelatedDialog::OnCreateButton()", &CUnrelatedDialog::OnCreateButton);
        wire(m_newCompetitor, "CUnrelatedDialog::OnNewButton()", &CUnrelatedDialog::OnNewButton);
        wire(m_close, "CUnrelatedDialog::OnCancel()", &CUnrelatedDialog::OnCancel);
        connect(m_assign, &QPushButton::clicked, this, [this] {
            // Wired by hand because AssignButton returns a bool and wire accepts void handlers.
            QRVRunOutermost(
                "CUnrelatedDialog::CUnrelatedDialog()", [this] { AssignButton(); },
                ReportTo("Tarvex: error"));
        });
        connect(m_options, &QComboBox::activated, this, [this] {
            // The activated signal comes from the operator's choice alone. The clear, addItem and
            // setCurrentIndex calls in Connect therefore do not rebuild the lists.
            QRVRunOutermost(
                "CUnrelatedDialog::CUnrelatedDialog()", [this] { OnSelChangeOptionsCombo(); },
                ReportTo("Tarvex: error"));
        });
        m_clock = unrelated_detail::SystemTicks;
    }
    QRV_CATCH("CUnrelatedDialog::CUnrelatedDialog()")
}

// Runs while the lists still exist as Qt children. The run and the lap view may outlive the
// dialog, so it must leave their observer lists here or they would go on notifying a destroyed
// object.
CUnrelatedDialog::~CUnrelatedDialog() {
    QRVRunOutermost(
        "CUnrelatedDialog::~CUnrelatedDialog()",
        [this] {
            DisconnectLists();
            if (m_run != nullptr)
                CCompetitorsObserver::Detach(m_run);
            CRMLapViewObserver::Detach(m_lapView, 1);
        },
        ReportTo("Tarvex: error"));
}

// Call once, before Connect: a second call would connect the selection signals twice. Those
// connections belong to the selection model a list has now; giving a list another model later
// would create a new selection model without them, and the Assign button would stop following the
// selection.
void CUnrelatedDialog::Initialize(CQRVInterface* look, CRMComm* client, CTimingHost* host) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_host = host;
        if (look != nullptr) {
            // Fonts and header colours come from the look, so without one the controls keep Qt's
            // defaults.
            const QFont bold = look->GetBoldFont().GetFont();
            for (QWidget* widget :
                 std::initializer_list<QWidget*>{m_title, m_buffer, m_firstLabel, m_secondLabel})
                widget->setFont(bold);
            m_firstList->SetHeaderColor(look->GetHeaderColor());
            m_secondList->SetHeaderColor(look->GetHeaderColor());
        }
        m_picture->SetPNG(kPicture);
        m_firstList->SetRMComm(client);
        m_secondList->SetRMComm(client);
        m_title->setText(ToQString(Tr("lgLabel_Unrelated_Transponder_Detected")));
        m_newCompetitor->setText(ToQString(Tr("lgButton_Create_New_Competitor")));
        m_options->Initialize(look);
        m_selectBox->setTitle(ToQString(Tr("lgLabel_Select_a_Competitor")));
        m_transponderBox->setTitle(ToQString(Tr("lgLabel_Unrelated_Transponder")));
        connect(m_firstList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { UpdateAssignButton(); });
        connect(m_secondList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { UpdateAssignButton(); });
    }
    QRV_CATCH("CUnrelatedDialog::Initialize()")
}

// A prompter set on the dialog itself wins, then the host's, then the program's message boxes.
CLauncherPrompter& CUnrelatedDialog::Prompter() const {
    if (m_prompter != nullptr)
        return *m_prompter;
    return m_host != nullptr ? m_host->GetPrompter() : CMessageBoxPrompter::GetProgramPrompter();
}

CBaseRun* CUnrelatedDialog::GetRun() const {
    return m_run;
}

// The group is the run's event, so it follows m_run and becomes QRV_NO_ID after Disconnect.
DWORD CUnrelatedDialog::GroupID() const {
    return m_run != nullptr ? m_run->GetEventID() : QRV_NO_ID;
}

// ---- the run ------------------------------------------------------------------------------------

void CUnrelatedDialog::Connect(CBaseRun* run) {
    // Adds the entries in the order run, group, database, and the rest of the dialog reads
    // currentIndex as the option, so this order must match the option constants. Nothing here
    // detaches a run connected before: call Disconnect first when changing runs. Competitors
    // already in the run are not examined now; they are looked at with the next Add notice.
    QRV_TRY {
        m_run = run;
        m_runId = run != nullptr ? run->GetID() : QRV_NO_ID;
        m_options->clear();
        auto entry = [](const char* key, const std::string& name) {
            // A run named Heat 1 gives the translated label, a colon, a line break and "Heat 1" in
            // quotes, which makes a two-line entry.
            return ToQString(Tr(key) + ": \r\n\"" + name + "\"");
        };
        m_options->addItem(entry("lgLabel_Run", run != nullptr ? run->GetName() : std::string()));
        if (m_client != nullptr && run != nullptr) {
            // The lap view is wanted for its clear notice, which empties the queue through
            // OnNotifyClear.
            m_lapView = m_client->CreateLapView(run->GetID(), 0);
            CRMLapViewObserver::Attach(m_lapView);
        }
        const Cevent* group = m_client != nullptr ? m_client->EventFind(GroupID()) : nullptr;
        m_options->addItem(entry("lgLabel_Group", group != nullptr ? group->GetName() : std::string()));
        m_options->addItem(ToQString(Tr("lgLabel_Database")));
        m_options->setCurrentIndex(kRunOption);
        if (run != nullptr)
            CCompetitorsObserver::Attach(run);
    }
    QRV_CATCH("CUnrelatedDialog::Connect()")
}

// An open dialog is closed first, while the run is still known. Both detach calls need the old
// pointers, so these are reset last. Clearing the options leaves currentIndex at -1, which the
// option switches treat as no choice.
void CUnrelatedDialog::Disconnect() {
    QRV_TRY {
        if (isVisible())
            OnCancel();
        m_queue.Forget();
        DisconnectLists();
        m_options->clear();
        if (m_run != nullptr)
            CCompetitorsObserver::Detach(m_run);
        CRMLapViewObserver::Detach(m_lapView, 1);
        m_lapView = nullptr;
        m_run = nullptr;
        m_runId = QRV_NO_ID;
    }
    QRV_CATCH("CUnrelatedDialog::Disconnect()")
}

// The notice does not say which competitor was added, so the run's whole container is walked and
// the queue is offered ids it may have met before. The container keeps the position of the walk
// itself, so nothing called inside the loop may start another walk on it.
void CUnrelatedDialog::OnNotify(ENotifyKind kind, CCompetitorsSubject* subject) {
    QRV_TRY {
        if (kind != ENotifyKind::Add || m_run == nullptr ||
            subject != static_cast<CCompetitorsSubject*>(m_run))
            return;
        CCompetitorContainer* container = m_run->GetCompetitorContainer();
        if (container == nullptr)
            return;
        for (CBaseCompetitor* competitor = container->CompetitorGetHead(); competitor != nullptr;
             competitor = container->CompetitorGetNext())
            CheckUnrelated(competitor, true);
        UpdateInformation();
    }
    QRV_CATCH("CUnrelatedDialog::OnNotify()")
}

// With the run's laps cleared, the waiting placeholders no longer matter; UpdateInformation then
// finds the queue empty and hides the dialog.
void CUnrelatedDialog::OnNotifyClear(CRMLapView* /*lapView*/) {
    QRV_TRY {
        m_queue.Forget();
        UpdateInformation();
    }
    QRV_CATCH("CUnrelatedDialog::OnNotifyClear()")
}

// Drops the pointer so that a later Disconnect or the destructor does not detach from a lap view
// that is gone.
void CUnrelatedDialog::OnSubjectRemoved(CRMLapView* lapView) {
    if (lapView == m_lapView)
        m_lapView = nullptr;
}

// Gives the queue the id, whether the competitor has a car registration, and whether the offer
// came from a notice (true) or from AddUnrelated (false). The queue makes the decision; a null
// competitor is skipped.
void CUnrelatedDialog::CheckUnrelated(CBaseCompetitor* competitor, bool automatic) {
    if (competitor != nullptr)
        m_queue.Check(competitor->GetID(), !competitor->GetCarRegistration().empty(), automatic);
}

void CUnrelatedDialog::AddUnrelated(CBaseCompetitor* competitor) {
    QRV_TRY {
        CheckUnrelated(competitor, false);
        UpdateInformation();
    }
    QRV_CATCH("CUnrelatedDialog::AddUnrelated()")
}

// ---- the shown placeholder ----------------------------------------------------------------------

void CUnrelatedDialog::UpdateInformation() {
    // Brings the dialog in line with the front of the queue; call it after each change to the
    // queue. If the front id is not found in the run, it returns with the dialog as it was. The
    // title and the filter text can differ: with a translation both use its short number, without
    // one the title uses TransponderToString and the filter the plain decimal digits, such as
    // 1234567.
    QRV_TRY {
        if (m_queue.IsEmpty()) {
            // Needed besides hideEvent, since hiding a dialog that is already hidden sends no
            // event.
            DisconnectLists();
            hide();
            return;
        }
        CCompetitorContainer* container = m_run != nullptr ? m_run->GetCompetitorContainer() : nullptr;
        const CBaseCompetitor* competitor =
            container != nullptr ? container->CompetitorFind(m_queue.Front()) : nullptr;
        if (competitor == nullptr)
            return;
        const DWORD transponder = competitor->GetTransponder(0);
        const CBaseTxTranslation* translation =
            m_client != nullptr && transponder != 0 ? m_client->TxTranslationFind(transponder) : nullptr;
        const std::string shown =
            translation != nullptr ? translation->GetShortNumber() : TransponderToString(transponder);
        m_transponderBox->setTitle(ToQString(Tr("lgLabel_Unrelated_Transponder") + " -- " + shown + " --"));
        m_filterText = translation != nullptr ? translation->GetShortNumber() : std::to_string(transponder);
        m_buffer->setText(ToQString(Tr("lgLabel_In_Buffer") + ": " + std::to_string(m_queue.GetFurther())));
        const Cevent* group = m_client != nullptr ? m_client->EventFind(GroupID()) : nullptr;
        if (group != nullptr)
            m_createToGroup->setText(
                ToQString(CProgramContext::Translate("lgButton_Update_to_Group", group->GetName())));
        m_createToGroup->setVisible(group != nullptr);
        if (!isVisible()) {
            // Placed just when it comes up, so a dialog the operator has moved stays put while the
            // queue advances.
            if (QWidget* owner = parentWidget()) {
                // With the owner's window centred at (960, 540) and a dialog of 600 by 700, whose
                // own centre is (299, 349), the top left corner lands at (661, 191).
                const QRect area = owner->window()->geometry();
                move(area.center() - rect().center());
            }
            // Runs showEvent at once, and with it ConnectCompetitors, which reads m_filterText;
            // the filter text must therefore be set above. The focus moves to the number field
            // afterwards just for a single waiting entry, so further arrivals do not pull it away
            // from the operator's work.
            show();
        }
        if (m_queue.GetCount() == 1)
            m_number->setFocus();
        m_create->setDefault(true);
        m_skip->setEnabled(m_queue.MaySkip());
    }
    QRV_CATCH("CUnrelatedDialog::UpdateInformation()")
}

// The lists are filled here and not in Connect, so a hidden dialog keeps no views open.
void CUnrelatedDialog::showEvent(QShowEvent* event) {
    CQRVDialog::showEvent(event);
    QRVRunOutermost(
        "CUnrelatedDialog::showEvent()", [this] { ConnectCompetitors(); }, ReportTo("Tarvex: error"));
}

// The lists let go of their views on any way of hiding, before the base class handles the event.
void CUnrelatedDialog::hideEvent(QHideEvent* event) {
    QRVRunOutermost(
        "CUnrelatedDialog::hideEvent()", [this] { DisconnectLists(); }, ReportTo("Tarvex: error"));
    CQRVDialog::hideEvent(event);
}

// Reached from several paths, often twice in a row; the view test turns the repeat into a no-op.
void CUnrelatedDialog::DisconnectLists() {
    if (m_firstList->GetView() != nullptr)
        m_firstList->Disconnect();
    if (m_secondList->GetView() != nullptr)
        m_secondList->Disconnect();
}

// Rebuilds both lists for the chosen option, with painting held back until the end. The first list
// is then stretched to 5 pixels above the second label, or 3 above the group checkbox: a list
// starting at 300 with the label at 430 becomes 125 high, and 20 is the minimum. The selection is
// gone after this, so Assign starts disabled.
void CUnrelatedDialog::ConnectCompetitors() {
    QRV_TRY {
        m_firstList->setUpdatesEnabled(false);
        m_secondList->setUpdatesEnabled(false);
        DisconnectLists();
        const int option = m_options->currentIndex();
        for (CRMListCtrl* list : {m_firstList, m_secondList}) {
            // Without this, each change of option would add the four columns once more.
            list->DeleteSelectedColumns();
            for (const char* name :
                 {"lgHeader_No", "lgHeader_Name", "lgHeader_Class", "lgHeader_Car_Transponders"})
                list->AddColumnIndex(name, false);
        }
        auto label = [](QLabel* target, const char* key) { target->setText(ToQString(Tr(key) + ":")); };
        CParameters results;
        results.Add("UniqueID", m_runId);
        results.Add("ExtraColumns", 1);
        CParameters database;
        database.Add("UniqueID", unrelated_detail::kDatabaseID);
        m_updateGroup->hide();
        switch (option) {
            // Both lists show the same results view of the run, split by the has-passings column:
            // "0" above, "1" below. Which list a row comes from later tells
            // AssignToCompetitorInRun whether the target has passings.
            case kRunOption:
                label(m_firstLabel, "lgLabel_Competitors_Without_Passings");
                m_firstList->Connect("lgView_Results", 1, results, 0);
                m_firstList->FilterOnCellValues("lgHeader_HasPassings", "0", 1, 0, 0);
                label(m_secondLabel, "lgLabel_Competitors_With_Passings");
                m_secondList->Connect("lgView_Results", 1, results, 0);
                m_secondList->FilterOnCellValues("lgHeader_HasPassings", "1", 1, 0, 0);
                break;
            // One list is enough here. The second gets no view and is hidden below, which also
            // makes SelectedRow ignore it.
            case kGroupOption: {
                label(m_firstLabel, "lgLabel_Competitors_in_Group");
                CParameters group;
                group.Add("UniqueID", GroupID());
                m_firstList->Connect("lgView_Competitors", 1, group, 0);
                const Cevent* event = m_client != nullptr ? m_client->EventFind(GroupID()) : nullptr;
                m_updateGroup->setText(ToQString(
                    CProgramContext::Translate("lgButton_Update_Transponder_to_Group",
                                               event != nullptr ? event->GetName() : std::string())));
                // Ticked again whenever the lists are connected, so a refusal lasts until the
                // option is chosen anew or the dialog reappears.
                m_updateGroup->setChecked(true);
                // Shown, so that the operator sees the group's transponders change and may refuse.
                m_updateGroup->show();
                break;
            }
            // Above are the database competitors whose transponders match the shown placeholder,
            // below the whole database for picking someone else.
            case kDatabaseOption:
                label(m_firstLabel, "lgLabel_Competitors_in_Database_with_Same_transponder");
                m_firstList->Connect("lgView_Competitors", 1, database, 0);
                m_firstList->FilterOnCellValues("lgHeader_Car_Transponders", m_filterText, 1, 1, 0);
                label(m_secondLabel, "lgLabel_All_Competitors_in_Database");
                m_secondList->Connect("lgView_Competitors", 1, database, 0);
                break;
            default:
                break;
        }
        m_firstList->SetSortColumn("lgHeader_No", 1);
        m_secondList->SetSortColumn("lgHeader_No", 1);
        const bool second = option != kGroupOption;
        m_secondList->setVisible(second);
        m_secondLabel->setVisible(second);
        const QRect first = m_firstList->geometry();
        const int bottom = second ? m_secondLabel->y() - 5 : m_updateGroup->y() - 3;
        m_firstList->setGeometry(first.x(), first.y(), first.width(), std::max(20, bottom - first.y()));
        m_firstList->setUpdatesEnabled(true);
        m_secondList->setUpdatesEnabled(true);
        m_assign->setEnabled(false);
    }
    QRV_CATCH("CUnrelatedDialog::ConnectCompetitors()")
}

// Narrows the connected list again for a new m_filterText without reconnecting the view. It is
// meant for the database option; the other options filter on other values or not at all.
void CUnrelatedDialog::FilterDatabaseList() {
    m_firstList->FilterOnCellValues("lgHeader_Car_Transponders", m_filterText, 1, 1, 0);
}

// Clearing the other list also fires its selectionChanged, which updates the Assign button. The
// event is passed on, so the list still handles its focus normally.
bool CUnrelatedDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // At most one list has a selection: the one the operator works in.
        if (watched == m_firstList)
            m_secondList->clearSelection();
        else if (watched == m_secondList)
            m_firstList->clearSelection();
    }
    return CQRVDialog::eventFilter(watched, event);
}

// A hidden second list counts as having no selection, so a leftover one cannot be assigned in the
// group option. Otherwise the topmost selected row is returned, 3 for rows 7 and 3, or -1 for
// none.
int CUnrelatedDialog::SelectedRow(CRMListCtrl* list) const {
    if (!list->isVisible() && list == m_secondList)
        return -1;
    int row = -1;
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        if (row < 0 || index.row() < row)
            row = index.row();
    return row;
}

void CUnrelatedDialog::UpdateAssignButton() {
    m_assign->setEnabled(SelectedRow(m_firstList) >= 0 || SelectedRow(m_secondList) >= 0);
}

// ---- the commands -------------------------------------------------------------------------------

bool CUnrelatedDialog::Report(UnrelatedAssign::EResult result) {
    const auto [text, caption] = UnrelatedAssign::Message(result);
    if (!text.empty())
        Prompter().Tell(caption, text);
    return result == UnrelatedAssign::EResult::kDone;
}

// Assigns the shown placeholder to the selected row, the first list taking precedence over the
// second. With the run option, nothing selected above and row 2 selected below, it calls
// AssignToCompetitorInRun(2, placeholder, true). The placeholder leaves the queue after a
// successful assignment; on any other outcome it stays in front and the operator can try again.
bool CUnrelatedDialog::AssignButton() {
    QRV_TRY {
        if (m_queue.IsEmpty())
            return false;
        const DWORD placeholder = m_queue.Front();
        const int option = m_options->currentIndex();
        int row = SelectedRow(m_firstList);
        const bool fromFirst = row >= 0;
        if (!fromFirst)
            row = SelectedRow(m_secondList);
        if (row < 0)
            return false;
        bool done = false;
        switch (option) {
            case kRunOption:
                done = AssignToCompetitorInRun(row, placeholder, !fromFirst);
                break;
            case kGroupOption:
                done = AssignToCompetitorInEvent(row, placeholder, GroupID());
                break;
            // This flag says "from the first list", the opposite sense to the one in the run case.
            case kDatabaseOption:
                done = AssignToCompetitorInDatabase(row, placeholder, fromFirst);
                break;
            default:
                return false;
        }
        if (!done)
            return false;
        m_queue.PopFront();
        UpdateInformation();
        if (!m_queue.IsEmpty()) {
            // UpdateInformation has just set the filter text for the next placeholder. The run and
            // group lists do not depend on the placeholder and need no new filter.
            if (m_options->currentIndex() == kDatabaseOption)
                FilterDatabaseList();
            // Ready for the next entry: typing replaces whatever number is still in the field.
            m_number->setFocus();
            m_number->selectAll();
        }
        return true;
    }
    QRV_CATCH("CUnrelatedDialog::AssignButton()")
}

// The row counts within the list named by fromSecondList, so the two must come from the same
// selection. The flag is passed on because rows of the second list already have passings.
bool CUnrelatedDialog::AssignToCompetitorInRun(int row, DWORD placeholderId, bool fromSecondList) {
    QRV_TRY {
        if (m_client == nullptr || m_run == nullptr)
            return false;
        CRMListCtrl* list = fromSecondList ? m_secondList : m_firstList;
        return Report(UnrelatedAssign::ToRunCompetitor(*m_client, m_runId, placeholderId, list->RowGetID(row),
                                                       fromSecondList));
    }
    QRV_CATCH("CUnrelatedDialog::AssignToCompetitorInRun()")
}

// The row is read from the first list, the one connected for the group option. The checkbox
// decides whether the group's transponders are updated as well.
bool CUnrelatedDialog::AssignToCompetitorInEvent(int row, DWORD placeholderId, DWORD groupId) {
    QRV_TRY {
        if (m_client == nullptr || m_run == nullptr)
            return false;
        return Report(UnrelatedAssign::ToGroupCompetitor(*m_client, m_runId, placeholderId, groupId,
                                                         m_firstList->RowGetID(row),
                                                         m_updateGroup->isChecked()));
    }
    QRV_CATCH("CUnrelatedDialog::AssignToCompetitorInEvent()")
}

// A database competitor is identified by the car registration text in its row, not by the row's
// id. Both registration columns must exist in the view, though just the car's is read. A missing
// view, column or cell returns false without a notice, and the placeholder stays in the queue.
bool CUnrelatedDialog::AssignToCompetitorInDatabase(int row, DWORD placeholderId, bool fromFirstList) {
    QRV_TRY {
        if (m_client == nullptr || m_run == nullptr)
            return false;
        CRMListCtrl* list = fromFirstList ? m_firstList : m_secondList;
        const CRMView* view = list->GetView();
        if (view == nullptr)
            return false;
        const int registration = view->ColumnFind("lgHeader_Car_RegNumber");
        if (registration < 0 || view->ColumnFind("lgHeader_Driver_RegNumber") < 0)
            return false;
        const CRMViewRow* shown = list->GetModel()->GetRow(row);
        const CRMCell* cell = shown != nullptr ? shown->GetCell(registration) : nullptr;
        if (cell == nullptr)
            return false;
        return Report(
            UnrelatedAssign::ToDatabaseCompetitor(*m_client, m_runId, placeholderId, cell->GetText()));
    }
    QRV_CATCH("CUnrelatedDialog::AssignToCompetitorInDatabase()")
}

// Gives the typed number to the shown placeholder. Unless the result is kDone, the number stays in
// the field, the placeholder stays in front and no notice is raised from here. The group option
// needs the box to be visible as well as ticked: it starts ticked, so while it is hidden for lack
// of a group the tick alone would wrongly ask for the group.
void CUnrelatedDialog::OnCreateButton() {
    QRV_TRY {
        if (m_queue.IsEmpty() || m_number->text().isEmpty() || m_client == nullptr)
            return;
        const UnrelatedAssign::EResult result = UnrelatedAssign::GiveNumber(
            *m_client, m_runId, m_queue.Front(), FromQString(m_number->text()), m_clock,
            m_createToGroup->isVisible() && m_createToGroup->isChecked());
        if (result != UnrelatedAssign::EResult::kDone)
            return;
        m_queue.PopFront();
        UpdateInformation();
        m_number->clear();
    }
    QRV_CATCH("CUnrelatedDialog::OnCreateButton()")
}

// Opens the competitor editor on the placeholder itself. A result other than 1 leaves the queue
// alone. The id is kept in a local because the front may change while the editor is open;
// UpdateInformation then shows whatever is in front now.
void CUnrelatedDialog::OnNewButton() {
    QRV_TRY {
        if (m_queue.IsEmpty() || m_host == nullptr || m_host->GetServices().launcher == nullptr)
            return;
        const DWORD placeholder = m_queue.Front();
        if (registrationlaunch::EditRunCompetitor(*m_host->GetServices().launcher, m_runId, placeholder,
                                                  registrationlaunch::EShow::kShow) != 1)
            return;
        // The editor may have let other work run: the placeholder leaves only if still shown.
        if (m_queue.Front() == placeholder)
            m_queue.PopFront();
        UpdateInformation();
    }
    QRV_CATCH("CUnrelatedDialog::OnNewButton()")
}

// Drops the shown placeholder without assigning it; after the last one UpdateInformation hides the
// dialog. Whether skipping is offered is decided there, through the button's enabled state.
void CUnrelatedDialog::OnSkipButton() {
    QRV_TRY {
        if (m_queue.IsEmpty())
            return;
        m_queue.PopFront();
        UpdateInformation();
    }
    QRV_CATCH("CUnrelatedDialog::OnSkipButton()")
}

// A typed number goes before a selected row: with 12 in the field and a row selected, the number
// is given and the row is ignored. With an empty queue the dialog stays as it is.
void CUnrelatedDialog::OnOK() {
    QRV_TRY {
        if (m_queue.IsEmpty())
            return;
        if (!m_number->text().isEmpty())
            OnCreateButton();
        else
            AssignButton();
    }
    QRV_CATCH("CUnrelatedDialog::OnOK()")
}

// Closing gives up the whole queue, not just the placeholder on show. Disconnect also comes
// through here when the dialog is open.
void CUnrelatedDialog::OnCancel() {
    QRV_TRY {
        m_queue.Clear();
        DisconnectLists();
        hide();
    }
    QRV_CATCH("CUnrelatedDialog::OnCancel()")
}

// A new option changes the lists alone; the queue and the shown placeholder stay.
void CUnrelatedDialog::OnSelChangeOptionsCombo() {
    QRV_TRY {
        ConnectCompetitors();
    }
    QRV_CATCH("CUnrelatedDialog::OnSelChangeOptionsCombo()")
}
