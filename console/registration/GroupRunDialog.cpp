#include "console/registration/GroupRunDialog.h"

#include <QtCore/QAbstractListModel>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QPixmap>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QListView>
#include <QtWidgets/QMenu>

#include "client/RMComm.h"
#include "client/RMView.h"
#include "common/ProgramContext.h"
#include "console/importexport/ImportExportLaunch.h"
#include "console/launch/ConsoleServices.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/CompetitorListCtrl.h"
#include "console/lists/CompetitorListRules.h"
#include "console/lists/EventTreeCtrl.h"
#include "console/registration/ListViewMenu.h"
#include "console/registration/ScheduleHost.h"
#include "console/setup/SetupLaunch.h"
#include "console/shell/SelectionCallback.h"
#include "controls/DialogForm.h"
#include "controls/QRVGroupCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVMenu.h"
#include "controls/QRVTasksControl.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

using namespace GroupRunSelection;

namespace {

using dialogform::Tr;

}  // namespace

// The class entries of the selected group or run, each with its class picture.
class CGroupRunDialog::CClassModel : public QAbstractListModel {
public:
    CClassModel(CGroupRunDialog& dialog, QObject* parent) : QAbstractListModel(parent), m_dialog(dialog) {}

    void Reset() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_dialog.m_classes.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const int row = index.row();
        if (!index.isValid() || row < 0 || row >= rowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return ToQString(ClassText(m_dialog.m_classes, row));
        if (role == Qt::DecorationRole && m_dialog.m_client != nullptr && m_dialog.m_host != nullptr) {
            const int picture =
                m_dialog.m_client->CompetitorGetClassImage(ClassName(m_dialog.m_classes, row));
            const QImage image = m_dialog.m_host->GetClassPictures().GetImage(picture);
            if (!image.isNull())
                return QPixmap::fromImage(image);
        }
        return {};
    }

private:
    CGroupRunDialog& m_dialog;
};

CGroupRunDialog::CGroupRunDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setWindowFlags(Qt::Widget);
        m_classBox = new CQRVGroupCtrl(this);
        m_classBox->setObjectName(QStringLiteral("11029"));
        m_competitorBox = new CQRVGroupCtrl(this);
        m_competitorBox->setObjectName(QStringLiteral("11087"));
        m_treeBox = new CQRVGroupCtrl(this);
        m_treeBox->setObjectName(QStringLiteral("11086"));
        m_tree = new CEventTreeCtrl(this);
        m_tree->setObjectName(QStringLiteral("11044"));
        m_tree->setEnabled(false);
        m_competitors = new CEventRunCompetitorListCtrl(this);
        m_competitors->setObjectName(QStringLiteral("11030"));
        m_competitors->setEnabled(false);
        m_classList = new QListView(this);
        m_classList->setObjectName(QStringLiteral("11028"));
        m_classList->setViewMode(QListView::ListMode);
        m_classList->setFlow(QListView::TopToBottom);
        m_classList->setWrapping(true);
        m_classList->setResizeMode(QListView::Adjust);
        m_classList->setGridSize(QSize(kClassColumnWidth, 20));
        m_classList->setSelectionMode(QAbstractItemView::SingleSelection);
        m_classList->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_classList->setMouseTracking(true);
        m_classModel = new CClassModel(*this, m_classList);
        m_classList->setModel(m_classModel);
        m_tasks = new CQRVTasksControl(this);
        m_tasks->setObjectName(QStringLiteral("1000"));

        connect(m_tree, &CRMTreeCtrl::SelChanged, this, [this] { OnSelchangedEventTree(); });
        connect(m_tasks, &CQRVTasksControl::Command, this, [this](DWORD command) { OnCommand(command); });
        // Hot tracking: the class under the mouse becomes the selected one.
        connect(m_classList, &QListView::entered, this, [this](const QModelIndex& index) {
            if (index.isValid() && m_classList->currentIndex() != index)
                m_classList->setCurrentIndex(index);
        });
        connect(m_classList->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& index) {
                    if (index.isValid())
                        OnItemchangedClassList(index.row());
                });
        connect(m_classList, &QListView::clicked, this, [this] { m_competitors->setFocus(); });
        connect(m_classList, &QListView::doubleClicked, this,
                [this](const QModelIndex& index) { OnDoubleClickClassList(index.row()); });
        m_competitors->installEventFilter(this);
        if (m_competitors->GetIconList() != nullptr)
            m_competitors->GetIconList()->installEventFilter(this);
        resize(1000, 600);
    }
    QRV_CATCH("CGroupRunDialog::CGroupRunDialog()")
}

CGroupRunDialog::~CGroupRunDialog() {
    QRVRunOutermost(
        "CGroupRunDialog::~CGroupRunDialog()",
        [this] {
            if (m_client != nullptr && m_client->GetBaseDataComm() != nullptr) {
                CTracksObserver::Detach(m_client->GetBaseDataComm());
                CEventsObserver::Detach(m_client->GetBaseDataComm());
                CRunsObserver::Detach(m_client->GetBaseDataComm());
            }
            ClearClassVector();
        },
        ReportTo("The group and run dialog did not leave the client"));
}

void CGroupRunDialog::SetPrompter(CLauncherPrompter* prompter) {
    m_prompter = prompter;
    m_competitors->SetPrompter(prompter);
    m_tree->SetPrompter(prompter);
}

CLauncherPrompter& CGroupRunDialog::Prompter() const {
    return m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
}

void CGroupRunDialog::Initialize(const SConsoleServices& services, CScheduleHost* host) {
    QRV_TRY {
        CRMComm* client = services.client;
        CQRVInterface* look = services.look;
        CQRVDialog::Initialize(look);
        m_client = client;
        m_services = &services;
        m_host = host;
        CLauncher* launcher = services.launcher;

        m_competitors->Initialize(client, look, host != nullptr ? host->GetListHost() : nullptr);
        if (m_competitors->GetIconList() != nullptr)
            m_competitors->GetIconList()->installEventFilter(this);

        if (look != nullptr && look->GetBoldFont().IsCreated())
            m_tree->setFont(look->GetBoldFont().GetFont());
        m_tree->SetRMComm(client);
        if (!m_tree->SetTreeImages(kTreePictures))
            m_tree->SetTreeImages(10087);
        m_tree->InitializeTree(look, launcher, m_competitors, 1);
        m_tree->Initialize(false, true, false, true);

        if (look != nullptr)
            m_competitors->SetHeaderColor(look->GetHeaderColor());

        m_tasks->SetQRVInterface(look);
        m_tasks->SetLinkCursor(QCursor(Qt::PointingHandCursor));
        m_tasks->SetBackgroundStyle(2);
        if (host != nullptr)
            m_tasks->SetGroupImageList(&host->GetTaskPictures());
        m_tasks->SetBkColor(RGB(255, 255, 255));
        m_tasks->SetPng(kTaskBottomPicture);

        m_competitorBox->Initialize(look, QString());
        m_classBox->Initialize(look, QString());
        m_treeBox->Initialize(look, Tr("lgLabel_Select_a_Group_or_Run") + QStringLiteral(":"));

        m_items.clear();
        int groups[4];
        for (int group = 0; group < 4; ++group)
            groups[group] = m_tasks->AddGroup(Tr(kTaskGroups[group]));
        for (const TaskItem& item : TaskItems()) {
            const bool enabled = item.enabling == EEnabling::kAlways;
            const int number = m_tasks->AddItem(groups[item.group], Tr(item.key), item.command, item.picture,
                                                0, enabled ? 1 : 0);
            m_items.push_back({item.command, {groups[item.group], number}});
        }
        UpdateGroupRunStatic();
        resizeEvent(nullptr);
    }
    QRV_CATCH("CGroupRunDialog::Initialize()")
}

void CGroupRunDialog::OnConnect() {
    QRV_TRY {
        m_tree->Connect(false);
        if (m_client != nullptr && m_client->GetBaseDataComm() != nullptr) {
            CTracksObserver::Attach(m_client->GetBaseDataComm());
            CEventsObserver::Attach(m_client->GetBaseDataComm());
            CRunsObserver::Attach(m_client->GetBaseDataComm());
        }
    }
    QRV_CATCH("CGroupRunDialog::OnConnect()")
}

void CGroupRunDialog::OnDisconnect() {
    QRV_TRY {
        if (m_client != nullptr && m_client->GetBaseDataComm() != nullptr) {
            CTracksObserver::Detach(m_client->GetBaseDataComm());
            CEventsObserver::Detach(m_client->GetBaseDataComm());
            CRunsObserver::Detach(m_client->GetBaseDataComm());
        }
        m_competitors->Disconnect();
        m_tree->Disconnect();
        ClearClassVector();
        m_classModel->Reset();
        m_selection.Disconnect();
    }
    QRV_CATCH("CGroupRunDialog::OnDisconnect()")
}

void CGroupRunDialog::SelectEvent(CBaseEvent* event) {
    QRV_TRY {
        const bool any = event != nullptr;
        m_tree->setEnabled(any);
        m_competitors->setEnabled(any);
        if (!any)
            m_tree->viewport()->update();
        DWORD firstGroup = kNoItem;
        if (any && m_client != nullptr)
            for (Cevent* record = m_client->EventGetHead(); record != nullptr;
                 record = m_client->EventGetNext())
                if (record->GetParentEventID() == event->GetID()) {
                    firstGroup = record->GetID();
                    break;
                }
        const CGroupRunSelection::EventChange change =
            m_selection.SelectEvent(any ? event->GetID() : kNoItem, firstGroup);
        UpdateTaskItems();
        if (change.newBranch) {
            m_tree->SetEventID(event->GetID(), true);
            m_competitors->SetGroupAndRun(kNoItem);
        }
        SelectItem(change.select);
        if (change.newBranch)
            UpdateGroupRunStatic();
    }
    QRV_CATCH("CGroupRunDialog::SelectEvent()")
}

void CGroupRunDialog::SelectItem(DWORD id) {
    QRV_TRY {
        m_selection.SetSelected(id);
        UpdateTaskItems();
        if (id == kNoItem) {
            ClearClassVector();
            m_classModel->Reset();
        }
        const bool wasBusy = !m_selection.BeginBusy();
        CDatabaseCompetitorListCtrl* database =
            m_host != nullptr ? m_host->GetCompetitorDatabaseListCtrl() : nullptr;
        Cevent* group = m_client != nullptr && IsGroup(id) ? m_client->EventFind(id) : nullptr;
        if (database != nullptr) {
            database->SetHighlightGroup(group);
            database->SelectGroupRun(id);
        }
        m_competitors->SetGroupAndRun(id);
        if (IsGroup(id)) {
            m_tree->SelectEvent(id);
        } else if (IsRun(id)) {
            m_tree->SelectRun(id);
            CRun* run = m_client != nullptr ? m_client->RunFind(id) : nullptr;
            if (run != nullptr && m_host != nullptr && m_host->GetSelection() != nullptr)
                m_host->GetSelection()->SelectRun(run);
        }
        UpdateGroupRunStatic();
        if (!wasBusy)
            m_selection.EndBusy();
    }
    QRV_CATCH("CGroupRunDialog::SelectItem()")
}

void CGroupRunDialog::OnSelchangedEventTree() {
    QRV_TRY {
        if (!m_selection.BeginBusy())
            return;
        const DWORD id = CGroupRunSelection::TreeChoice(m_tree->GetSelectedRun(), m_tree->GetSelectedEvent());
        SelectItem(id);
        m_selection.EndBusy();
    }
    QRV_CATCH("CGroupRunDialog::OnSelchangedEventTree()")
}

void CGroupRunDialog::UpdateGroupRunStatic() {
    QRV_TRY {
        ItemNames item;
        item.id = m_selection.GetSelected();
        if (m_client != nullptr && IsGroup(item.id)) {
            if (Cevent* group = m_client->EventFind(item.id)) {
                item.found = true;
                item.groupName = group->GetName();
            }
        } else if (m_client != nullptr && IsRun(item.id)) {
            if (CRun* run = m_client->RunFind(item.id))
                if (Cevent* group = m_client->EventFind(run->GetEventID())) {
                    item.found = true;
                    item.groupName = group->GetName();
                    item.runName = run->GetName();
                }
        }
        if (CRMView* view = m_competitors->GetView()) {
            item.hasView = true;
            item.rows = view->GetRowCount();
        }
        const Titles titles = MakeTitles(item);
        m_competitorBox->SetCaption(ToQString(titles.competitors));
        m_classBox->SetCaption(ToQString(titles.classes));
        UpdateClassList();
    }
    QRV_CATCH("CGroupRunDialog::UpdateGroupRunStatic()")
}

void CGroupRunDialog::UpdateClassList() {
    QRV_TRY {
        m_classList->setUpdatesEnabled(false);
        CClassCounter counter;
        const DWORD id = m_selection.GetSelected();
        if (m_client != nullptr && id != kNoItem)
            for (CBaseCompetitor* competitor = m_client->CompetitorGetHead(id); competitor != nullptr;
                 competitor = m_client->CompetitorGetNext(id))
                counter.Add(competitor->GetClass(), competitor->GetFlags());
        std::vector<ClassEntry> entries = counter.GetEntries();
        if (entries != m_classes) {
            ClearClassVector();
            m_classes = std::move(entries);
            m_classModel->Reset();
        }
        m_classList->setUpdatesEnabled(true);
    }
    QRV_CATCH("CGroupRunDialog::UpdateClassList()")
}

void CGroupRunDialog::ClearClassVector() {
    m_classes.clear();
}

void CGroupRunDialog::OnItemchangedClassList(int item) {
    QRV_TRY {
        if (item < 0 || item >= static_cast<int>(m_classes.size()))
            return;
        m_competitors->SelectCompetitors(ClassName(m_classes, item));
    }
    QRV_CATCH("CGroupRunDialog::OnItemchangedClassList()")
}

void CGroupRunDialog::OnDoubleClickClassList(int item) {
    QRV_TRY {
        CLauncher* launcher = m_services != nullptr ? m_services->launcher : nullptr;
        if (launcher == nullptr || item < 0 || item >= static_cast<int>(m_classes.size()))
            return;
        setuplaunch::EditClass(*launcher, ClassName(m_classes, item), m_selection.GetSelected(),
                               m_host != nullptr ? &m_host->GetClassPictures() : nullptr);
    }
    QRV_CATCH("CGroupRunDialog::OnDoubleClickClassList()")
}

void CGroupRunDialog::UpdateTaskItems() {
    for (const auto& [command, where] : m_items)
        m_tasks->EnableItem(where.first, where.second, m_selection.IsTaskEnabled(command) ? 1 : 0);
}

bool CGroupRunDialog::IsTaskEnabled(DWORD command) const {
    for (const auto& [itemCommand, where] : m_items)
        if (itemCommand == command) {
            const CQRVTaskGroup* group = m_tasks->GetGroup(where.first);
            return group != nullptr && where.second >= 0 &&
                   where.second < static_cast<int>(group->items.size()) &&
                   group->items[where.second]->enabled;
        }
    return false;
}

QString CGroupRunDialog::GetCompetitorTitle() const {
    return m_competitorBox->GetCaption();
}

QString CGroupRunDialog::GetClassTitle() const {
    return m_classBox->GetCaption();
}

// ---- observers ------------------------------------------------------------------------------------

void CGroupRunDialog::OnNotify(ENotifyKind /*kind*/, CBaseTrack* /*track*/) {}

void CGroupRunDialog::OnNotify(ENotifyKind kind, CBaseEvent* event) {
    QRV_TRY {
        if (event == nullptr)
            return;
        // The current event deleted (the server keeps it flagged) or removed: let it go, as if
        // the page selector had reported none.
        if (event->GetID() == m_selection.GetEvent() &&
            (kind == ENotifyKind::Remove || (kind == ENotifyKind::Modify && event->IsDeleted()))) {
            SelectEvent(nullptr);
            return;
        }
        OnRecordNotify(kind, event->GetID());
    }
    QRV_CATCH("CGroupRunDialog::OnNotify(Event)")
}

void CGroupRunDialog::OnRecordNotify(ENotifyKind kind, DWORD id) {
    QRV_TRY {
        switch (m_selection.OnRecordNotify(kind, id)) {
            case CGroupRunSelection::EReaction::kUpdateTitles:
                UpdateGroupRunStatic();
                break;
            case CGroupRunSelection::EReaction::kClearSelection:
                SelectItem(kNoItem);
                break;
            case CGroupRunSelection::EReaction::kNothing:
                break;
        }
    }
    QRV_CATCH("CGroupRunDialog::OnRecordNotify()")
}

void CGroupRunDialog::OnNotify(ENotifyKind kind, CBaseRun* run) {
    QRV_TRY {
        if (run == nullptr)
            return;
        OnRecordNotify(kind, run->GetID());
    }
    QRV_CATCH("CGroupRunDialog::OnNotify(Run)")
}

// ---- commands -------------------------------------------------------------------------------------

bool CGroupRunDialog::RequireEvent() {
    const Cevent* event =
        m_client != nullptr && m_selection.HasEvent() ? m_client->EventFind(m_selection.GetEvent()) : nullptr;
    if (event != nullptr && !event->IsDeleted())
        return true;
    Prompter().Tell(CProgramContext::Translate("lgTitle_Select_an_Event"),
                    CProgramContext::Translate("lgMsgGeneral_Please_Select_Event"));
    return false;
}

void CGroupRunDialog::OnCommand(DWORD command) {
    QRV_TRY {
        if (NeedsEvent(command) && !RequireEvent())
            return;
        CLauncher* launcher = m_services != nullptr ? m_services->launcher : nullptr;
        const int eventId = static_cast<int>(m_selection.GetEvent());
        const int selected = static_cast<int>(m_selection.GetSelected());
        Cevent* event = m_client != nullptr ? m_client->EventFind(m_selection.GetEvent()) : nullptr;
        switch (command) {
            case kNewEvent:
                OnNewEvent();
                break;
            case kEditEvent:
                if (launcher != nullptr)
                    setuplaunch::EditEvent(*launcher, eventId);
                break;
            case kDeleteEvent:
                if (launcher != nullptr)
                    setuplaunch::DeleteEvent(*launcher, eventId);
                break;
            case kEditTrack:
                if (launcher != nullptr && event != nullptr)
                    setuplaunch::EditTrack(*launcher, event->GetTrackID());
                break;
            case kTrackRecords:
                if (launcher != nullptr && event != nullptr)
                    setuplaunch::EditTrackRecords(*launcher, event->GetTrackID());
                break;
            case kNewGroup:
                if (launcher != nullptr)
                    setuplaunch::AddGroup(*launcher, eventId);
                break;
            case kCopyGroup:
                if (launcher != nullptr)
                    setuplaunch::CopyGroup(*launcher, eventId);
                break;
            case kNewRun:
                OnNewRun();
                break;
            case kModifySchedule:
                OnChangeSchedule();
                break;
            case kShowDatabase:
                if (m_host != nullptr)
                    m_host->ShowCompetitorDatabase();
                break;
            case kImport:
                if (launcher != nullptr && m_selection.HasSelection())
                    importexportlaunch::ImportCompetitors(*launcher, static_cast<DWORD>(selected));
                break;
            case kExport:
                if (launcher != nullptr && m_selection.HasSelection())
                    importexportlaunch::ExportCompetitors(*launcher, static_cast<DWORD>(selected),
                                                          m_competitors);
                break;
            case kPrint:
                m_competitors->OnPrintCompetitors();
                break;
            case kSwitchView:
                OnSwitchView();
                break;
            case kAddCompetitor:
                m_competitors->OnAddCompetitor();
                m_competitors->setFocus();
                break;
            case kEditCompetitor:
                m_competitors->OnEditCompetitor();
                m_competitors->setFocus();
                break;
            case kDeleteCompetitor:
                m_competitors->OnDeleteCompetitor();
                m_competitors->setFocus();
                break;
            case kSelectAll:
                m_competitors->OnSelectAllCompetitors();
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CGroupRunDialog::OnCommand()")
}

void CGroupRunDialog::OnNewEvent() {
    QRV_TRY {
        CLauncher* launcher = m_services != nullptr ? m_services->launcher : nullptr;
        if (launcher == nullptr || m_client == nullptr)
            return;
        const int id = setuplaunch::AddEvent(*launcher);
        if (id == -1)
            return;
        Cevent* event = m_client->EventFind(static_cast<DWORD>(id));
        if (event == nullptr || m_client->TrackFind(event->GetTrackID()) == nullptr)
            return;
        if (CSelectionCallback* selection = m_host != nullptr ? m_host->GetSelection() : nullptr)
            selection->SelectEvent(event);
    }
    QRV_CATCH("CGroupRunDialog::OnNewEvent()")
}

void CGroupRunDialog::OnNewRun() {
    QRV_TRY {
        if (m_client == nullptr)
            return;
        std::vector<EventRecord> events;
        for (Cevent* record = m_client->EventGetHead(); record != nullptr; record = m_client->EventGetNext())
            events.push_back(
                {record->GetID(), record->GetParentEventID(), record->GetFlags(), record->GetName()});
        const std::vector<MenuGroup> groups = NewRunGroups(events, m_selection.GetEvent());
        DWORD command = 0;
        if (chooseGroup) {
            command = chooseGroup(groups);
        } else {
            CQRVMenu popup;
            popup.CreatePopupMenu();
            popup.AppendItem(Tr("lgLabel_Select_Group"), MF_STRING, kGroupHeading);
            popup.AppendItem(QString(), MF_SEPARATOR, 0);
            for (const MenuGroup& group : groups)
                popup.AppendItem(ToQString(group.name), MF_STRING, group.command,
                                 m_host != nullptr ? &m_host->GetTaskPictures() : nullptr, 12);
            popup.GetPopup()->setDefaultAction(popup.GetItemAction(0));
            command = popup.TrackPopupMenu(QCursor::pos());
        }
        const DWORD group = GroupOfCommand(groups, command);
        CLauncher* launcher = m_services != nullptr ? m_services->launcher : nullptr;
        if (group != kNoItem && launcher != nullptr)
            setuplaunch::AddRun(*launcher, group);
    }
    QRV_CATCH("CGroupRunDialog::OnNewRun()")
}

void CGroupRunDialog::OnChangeSchedule() {
    QRV_TRY {
        if (showSchedule) {
            showSchedule(m_selection.GetEvent());
            return;
        }
        if (CLauncher* launcher = m_services != nullptr ? m_services->launcher : nullptr)
            setuplaunch::ShowRunSchedule(*launcher, m_selection.GetEvent(),
                                         m_host != nullptr ? &m_host->GetTaskPictures() : nullptr);
    }
    QRV_CATCH("CGroupRunDialog::OnChangeSchedule()")
}

void CGroupRunDialog::OnSwitchView() {
    QRV_TRY {
        SwitchCompetitorView(*m_competitors, chooseView);
    }
    QRV_CATCH("CGroupRunDialog::OnSwitchView()")
}

// ---- window ---------------------------------------------------------------------------------------

bool CGroupRunDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == m_competitors || watched == m_competitors->GetIconList())) {
        auto* key = static_cast<QKeyEvent*>(event);
        const DWORD command = CompetitorListRules::AcceleratorCommand(
            key->key(), static_cast<unsigned>((key->modifiers() & ~Qt::KeypadModifier).toInt()));
        if (command != 0) {
            OnCommand(command);
            return true;
        }
    }
    return CQRVDialog::eventFilter(watched, event);
}

void CGroupRunDialog::OnDestroy() {
    QRV_TRY {
        m_competitors->OnDestroy();
    }
    QRV_CATCH("CGroupRunDialog::OnDestroy()")
}

void CGroupRunDialog::resizeEvent(QResizeEvent* event) {
    if (event != nullptr)
        CQRVDialog::resizeEvent(event);
    const int cx = width();
    const int cy = height();
    constexpr int kGap = 5;
    constexpr int kCaption = 24;
    const int taskWidth = std::min(230, std::max(160, cx / 5));
    const int treeLeft = kGap + taskWidth + kGap;
    const int treeWidth = std::min(300, std::max(180, cx / 4));
    const int rightLeft = treeLeft + treeWidth + kGap;
    const int rightWidth = std::max(0, cx - rightLeft - kGap);
    const int top = kGap;
    m_tasks->setGeometry(kGap, top, taskWidth, std::max(0, cy - top - kGap));
    m_treeBox->setGeometry(treeLeft, top, treeWidth, std::max(0, cy - top - kGap));
    m_treeBox->SetCaptionHeight(kCaption);
    m_tree->setGeometry(treeLeft + 2, top + kCaption + 1, treeWidth - 4,
                        std::max(0, cy - top - kCaption - kGap - 3));
    // The class list keeps its height at the bottom; the competitors take the rest.
    const int classHeight = 96;
    const int classBoxTop = std::max(top, cy - kGap - classHeight - kCaption - 1);
    m_classBox->setGeometry(rightLeft, classBoxTop, rightWidth, std::max(0, cy - kGap - classBoxTop));
    m_classBox->SetCaptionHeight(kCaption);
    m_classList->setGeometry(rightLeft + 2, classBoxTop + kCaption + 1, std::max(0, rightWidth - 4),
                             std::max(0, cy - kGap - classBoxTop - kCaption - 3));
    const int competitorHeight = std::max(0, classBoxTop - kGap - top);
    m_competitorBox->setGeometry(rightLeft, top, rightWidth, competitorHeight);
    m_competitorBox->SetCaptionHeight(kCaption);
    m_competitors->setGeometry(rightLeft + 2, top + kCaption + 1, std::max(0, rightWidth - 4),
                               std::max(0, competitorHeight - kCaption - 3));
    m_tree->raise();
    m_competitors->raise();
    m_classList->raise();
    m_tasks->update();
}
