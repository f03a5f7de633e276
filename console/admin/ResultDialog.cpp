/*
 * Shows the results of one selected run or merge beside an event tree and a list of tasks, and
 * carries out those tasks, largely through the launcher. A selection in the tree reaches
 * ConnectRun, which lets go of the previous one, connects the matching list and, for a run, opens
 * two views whose data later fill the information text. m_selection is the state shared by the
 * heading, the task states and the commands, so it is changed first and the displays are refreshed
 * after it. Initialize has to come before the rest, since it supplies the client and the services
 * and starts the run and merge notifications. Those notifications keep the display in step when
 * the selected run or merge is changed or removed.
 */
#include "console/admin/ResultDialog.h"

#include <QtGui/QCursor>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QMenu>

#include "client/RMComm.h"
#include "client/RMViewRow.h"
#include "common/Parameters.h"
#include "common/ProgramContext.h"
#include "console/admin/AdminLaunch.h"
#include "console/championship/ChampionshipLaunch.h"
#include "console/importexport/ImportExportLaunch.h"
#include "console/launch/ConsoleServices.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/EventTreeCtrl.h"
#include "console/lists/ListsLaunch.h"
#include "console/lists/MergePositionModel.h"
#include "console/lists/MergeResultListCtrl.h"
#include "console/lists/RunResultListCtrl.h"
#include "console/merges/MergesLaunch.h"
#include "console/merges/model/MergeInfo.h"
#include "console/print/output/PrintLaunch.h"
#include "console/resultcontrols/RMTreeModel.h"
#include "console/upload/UploadLaunch.h"
#include "controls/DialogForm.h"
#include "controls/QRVGroupCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVMenu.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTasksControl.h"
#include "controls/TextCodec.h"
#include "datamodel/Data.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

using namespace ResultSelection;

namespace {

using dialogform::Tr;

// Bit in an event's flags; NewMerge leaves out groups that carry it.
constexpr BYTE kHiddenEvent = 0x01;

}  // namespace

// Only creates and wires the controls; the client, the look and the task items come with
// Initialize. Both result lists start hidden because they share one area, and ConnectRun shows the
// one that fits the selection. The Qt::Widget flag makes the dialog an embedded child of its
// parent instead of a window of its own.
CResultDialog::CResultDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setWindowFlags(Qt::Widget);
        m_tasks = new CQRVTasksControl(this);
        m_tasks->setObjectName(QStringLiteral("1000"));
        m_treeBox = new CQRVGroupCtrl(this);
        m_treeBox->setObjectName(QStringLiteral("11240"));
        m_resultsBox = new CQRVGroupCtrl(this);
        m_resultsBox->setObjectName(QStringLiteral("11241"));
        m_tree = new CEventTreeCtrl(this);
        m_tree->setObjectName(QStringLiteral("11044"));
        m_runList = new CRunResultListCtrl(this);
        m_runList->setObjectName(QStringLiteral("11078"));
        m_mergeList = new CMergeResultListCtrl(this);
        m_mergeList->setObjectName(QStringLiteral("11079"));
        m_information = new CQRVStatic(this);
        m_information->setObjectName(QStringLiteral("11296"));
        m_information->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_runList->hide();
        m_mergeList->hide();
        connect(m_tree, &CRMTreeCtrl::SelChanged, this, [this] { OnSelchangedEventTree(); });
        connect(m_tasks, &CQRVTasksControl::Command, this, [this](DWORD command) { OnCommand(command); });
        resize(1000, 600);
    }
    QRV_CATCH("CResultDialog::CResultDialog()")
}

// The work runs inside QRVRunOutermost because an exception that leaves a destructor ends the
// program.
CResultDialog::~CResultDialog() {
    QRVRunOutermost(
        "CResultDialog::~CResultDialog()",
        [this] {
            // Without a client Initialize attached nothing, so there is nothing to detach.
            if (m_client != nullptr) {
                CRunsObserver::Detach(m_client->GetBaseDataComm());
                CMergesObserver::Detach(m_client->GetBaseDataComm());
            }
        },
        ReportTo("The result dialog did not leave the client"));
}

// The prompter is lent, not owned, and is handed on to the tree and both lists so that their
// questions go the same way as the dialog's own.
void CResultDialog::SetPrompter(CLauncherPrompter* prompter) {
    m_prompter = prompter;
    m_runList->SetPrompter(prompter);
    m_mergeList->SetPrompter(prompter);
    m_tree->SetPrompter(prompter);
}

// Without a prompter set, questions go to the program's message boxes.
CLauncherPrompter& CResultDialog::Prompter() const {
    return m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
}

// Keeps the address of services, not a copy, so the caller's object must outlive the dialog's use
// of it. The client and the look may be null; the steps that read from them are then left out. The
// closing resizeEvent(nullptr) lays the controls out again, because the task names added here can
// widen the task column.
void CResultDialog::Initialize(const SConsoleServices& services, const CQRVImageList* taskPictures) {
    QRV_TRY {
        CRMComm* client = services.client;
        CQRVInterface* look = services.look;
        CQRVDialog::Initialize(look);
        m_client = client;
        m_services = &services;
        m_taskPictures = taskPictures;
        CLauncher* launcher = services.launcher;
        if (look != nullptr && look->GetBoldFont().IsCreated())
            m_tree->setFont(look->GetBoldFont().GetFont());
        m_tree->SetRMComm(client);
        if (!m_tree->SetTreeImages(11014))
            m_tree->SetTreeImages(10087);
        m_tree->InitializeTree(look, launcher, m_runList, 0);
        m_tree->Initialize(false, true, false, true);
        m_tree->Show(true, true);

        m_runList->SetRMComm(client);
        m_mergeList->SetRMComm(client);
        if (look != nullptr) {
            // Both lists get the same header colour, so that changing from a run to a merge does
            // not change the look of the table.
            m_runList->SetHeaderColor(look->GetHeaderColor());
            m_mergeList->SetHeaderColor(look->GetHeaderColor());
        }
        m_runList->Initialize(look, &services);
        m_mergeList->Initialize(look, &services);
        m_runList->hide();
        m_mergeList->hide();

        m_tasks->SetQRVInterface(look);
        m_tasks->SetLinkCursor(QCursor(Qt::PointingHandCursor));
        m_tasks->SetBackgroundStyle(2);
        if (taskPictures != nullptr)
            m_tasks->SetGroupImageList(taskPictures);
        m_tasks->SetBkColor(RGB(255, 255, 255));
        m_items.clear();
        int groups[3];
        for (int group = 0; group < 3; ++group)
            groups[group] = m_tasks->AddGroup(Tr(kTaskGroups[group]));
        for (const TaskItem& item : TaskItems()) {
            // Groups and items are addressed by the numbers the control returns, not by the
            // command.
            const int number =
                m_tasks->AddItem(groups[item.group], Tr(item.key), item.command, item.picture, 0, 1);
            // Remembers where each command's item sits as a pair of group and item number;
            // UpdateTaskItems and IsTaskEnabled find the item through it.
            m_items.push_back({item.command, {groups[item.group], number}});
        }

        if (look != nullptr && look->GetBoldFont().IsCreated())
            m_information->setFont(look->GetBoldFont().GetFont());
        m_information->SetFGColor(RGB(255, 255, 255));
        m_information->SetBGColor(RGB(0, 0, 0));
        m_treeBox->Initialize(look, Tr("lgLabel_Select_a_Run_Merge") + QStringLiteral(":"));
        m_resultsBox->Initialize(look, Tr("lgLabel_Results"));
        UpdateTaskItems();
        if (client != nullptr) {
            // Attached after the tree, the lists and the tasks are set up, because the
            // notifications work on all of them.
            CRunsObserver::Attach(client->GetBaseDataComm());
            CMergesObserver::Attach(client->GetBaseDataComm());
        }
        resizeEvent(nullptr);
    }
    QRV_CATCH("CResultDialog::Initialize()")
}

// Only the tree connects here; a result list connects once a run or merge is selected.
void CResultDialog::OnConnect() {
    QRV_TRY {
        m_tree->Connect(false);
    }
    QRV_CATCH("CResultDialog::OnConnect()")
}

// Ends everything that depends on the connection, whichever list is shown, and leaves the empty
// run list visible. The event is a borrowed pointer and is dropped first, so the task states
// computed below no longer count it as present.
void CResultDialog::OnDisconnect() {
    QRV_TRY {
        m_event = nullptr;
        m_tree->Disconnect();
        if (m_selection != kNoSelection && IsRun(m_selection)) {
            // Only a run opens views, hence the test for a run around this. Either pointer can be
            // null, when there was no client or OnSubjectRemoved has already cleared it.
            if (m_infoView != nullptr)
                CRMViewObserver::Detach(m_infoView, 1);
            if (m_resultsView != nullptr)
                CRMViewObserver::Detach(m_resultsView, 1);
        }
        m_infoView = m_resultsView = nullptr;
        m_runList->Disconnect();
        m_mergeList->Disconnect();
        m_selection = kNoSelection;
        UpdateTaskItems();
        m_mergeList->hide();
        m_runList->show();
    }
    QRV_CATCH("CResultDialog::OnDisconnect()")
}

// The same event again changes nothing, so the shown run stays. Another event ends the current
// selection. m_event is set before DisconnectRun because that already recomputes the task states
// from it; the updates at the end are still needed, since DisconnectRun returns early when nothing
// was selected.
void CResultDialog::OnTrackEventGroupChanged(CBaseEvent* event) {
    QRV_TRY {
        if (event == m_event)
            return;
        m_event = event;
        DisconnectRun();
        if (event != nullptr)
            m_tree->SetEventID(event->GetID(), true);
        UpdateInfoStatic();
        UpdateTaskItems();
    }
    QRV_CATCH("CResultDialog::OnTrackEventGroupChanged()")
}

// A tree node is a run, a merge or neither, so the run is asked for first and the merge only when
// there is none.
void CResultDialog::OnSelchangedEventTree() {
    QRV_TRY {
        DWORD id = m_tree->GetSelectedRun();
        if (id == QRV_NO_ID)
            id = m_tree->GetSelectedMerge();
        // A group or event node keeps what is shown.
        if (id != QRV_NO_ID)
            ConnectRun(id);
    }
    QRV_CATCH("CResultDialog::OnSelchangedEventTree()")
}

// Takes the id of a run or of a merge. The id already selected returns at once, so whoever wants
// to connect it afresh must call DisconnectRun first, as OnNotify for runs does. m_selection is
// set before the lists and views are connected because the heading, the merge details and the task
// states are worked out from it.
void CResultDialog::ConnectRun(DWORD id) {
    QRV_TRY {
        if (id == m_selection)
            return;
        if (m_selection != kNoSelection)
            DisconnectRun();
        m_selection = id;
        if (IsRun(id)) {
            m_runList->ConnectRun(id);
            // Remembered so that OnNotify can tell when the run changes from a race to another
            // type or back.
            m_shownRace = !m_runList->IsNotRace();
            m_mergeList->hide();
            m_runList->show();
            if (m_client != nullptr) {
                // The pointer is stored before the observer is attached, because OnNotifyStructure
                // and OnNotifyData ignore a view that is not one of the two members.
                m_infoView = m_client->CreateView("lgView_RunInfo", 0, CParameters("UniqueID", id), 0);
                CRMViewObserver::Attach(m_infoView);
                m_resultsView = m_client->CreateView("lgView_Results", 0, CParameters("UniqueID", id), 0);
                CRMViewObserver::Attach(m_resultsView);
            }
        } else if (IsMerge(id)) {
            m_mergeList->ConnectMerge(id);
            m_runList->hide();
            m_mergeList->show();
            // A merge opens no view here, so its information text is put together at once; that of
            // a run waits for OnNotifyData.
            UpdateMergeDetails();
        }
        UpdateInfoStatic();
        UpdateTaskItems();
    }
    QRV_CATCH("CResultDialog::ConnectRun()")
}

// Undoes ConnectRun and does nothing without a selection. The selection is cleared before the
// heading and the tasks are refreshed, so both show the state without one. Which of the two lists
// is visible does not change.
void CResultDialog::DisconnectRun() {
    QRV_TRY {
        if (m_selection == kNoSelection)
            return;
        if (IsRun(m_selection)) {
            m_runList->DisconnectRun();
            if (m_infoView != nullptr)
                CRMViewObserver::Detach(m_infoView, 1);
            if (m_resultsView != nullptr)
                CRMViewObserver::Detach(m_resultsView, 1);
            // With m_infoView null, OnNotifyData returns before it touches a row.
            m_infoView = m_resultsView = nullptr;
            // The column numbers belong to the view just left. At -1 the cells count as missing
            // until the structure of the next view arrives.
            m_bestLapColumn = m_bestLapByColumn = -1;
        } else {
            m_mergeList->DisconnectMerge();
        }
        m_selection = kNoSelection;
        UpdateInfoStatic();
        UpdateTaskItems();
        SetInformation("");
    }
    QRV_CATCH("CResultDialog::DisconnectRun()")
}

// Builds the caption of the results box from the selection's name and the name of its event.
// Whatever cannot be found stays empty and is passed to Heading like that. The event is looked up
// without another test of the client, because eventId gets a value only in the branches that have
// one.
void CResultDialog::UpdateInfoStatic() {
    QRV_TRY {
        std::string group;
        std::string name;
        DWORD eventId = QRV_NO_ID;
        if (m_client != nullptr && IsRun(m_selection)) {
            if (CRun* run = m_client->RunFind(m_selection)) {
                name = run->GetName();
                eventId = run->GetEventID();
            }
        } else if (m_client != nullptr && IsMerge(m_selection)) {
            if (CMerge* merge = m_client->MergeFind(m_selection)) {
                name = merge->GetName();
                eventId = merge->GetEventID();
            }
        }
        if (eventId != QRV_NO_ID)
            if (Cevent* event = m_client->EventFind(eventId))
                group = event->GetName();
        m_resultsBox->SetCaption(ToQString(Heading(m_selection, group, name)));
    }
    QRV_CATCH("CResultDialog::UpdateInfoStatic()")
}

// Collects what IsEnabled needs to decide about the tasks. A merge the client does not find keeps
// the default for mergeCalculated, as does a run.
SelectionState CResultDialog::State() const {
    SelectionState state;
    state.selection = m_selection;
    state.hasEvent = m_event != nullptr;
    if (m_client != nullptr && IsMerge(m_selection))
        if (CMerge* merge = m_client->MergeFind(m_selection))
            state.mergeCalculated = CMergePositionModel::IsCalculated(merge->GetFlags());
    return state;
}

// Has to be called after a change of the selection, of the current event or of the selected
// merge's flags, since State is read only at this moment.
void CResultDialog::UpdateTaskItems() {
    QRV_TRY {
        const SelectionState state = State();
        for (const auto& [command, where] : m_items)
            m_tasks->EnableItem(where.first, where.second, IsEnabled(command, state) ? 1 : 0);
    }
    QRV_CATCH("CResultDialog::UpdateTaskItems()")
}

// Reads the state back from the task control instead of working it out again, so it tells what the
// user sees. A command without an item counts as disabled.
bool CResultDialog::IsTaskEnabled(DWORD command) const {
    for (const auto& [itemCommand, where] : m_items)
        if (itemCommand == command) {
            const CQRVTaskGroup* group = m_tasks->GetGroup(where.first);
            // The item number is checked against both ends of the group's list before it is used
            // as an index.
            return group != nullptr && where.second >= 0 &&
                   where.second < static_cast<int>(group->items.size()) &&
                   group->items[where.second]->enabled;
        }
    return false;
}

// Lists the sources of the selected merge, which can be runs or other merges; only the direct
// sources are looked up, not the sources of an inner merge. Without a client, a selected merge or
// its data the text stays as it is.
void CResultDialog::UpdateMergeDetails() {
    QRV_TRY {
        CMerge* merge =
            m_client != nullptr && IsMerge(m_selection) ? m_client->MergeFind(m_selection) : nullptr;
        if (merge == nullptr)
            return;
        std::vector<MergeSource> sources;
        for (DWORD id : merge->GetSources()) {
            // Starts afresh for each source, so a name found for one cannot carry over to the
            // next.
            MergeSource source;
            DWORD eventId = QRV_NO_ID;
            if (IsRun(id)) {
                if (CRun* run = m_client->RunFind(id)) {
                    source.name = run->GetName();
                    source.shortName = run->GetShortName();
                    eventId = run->GetEventID();
                }
            } else if (IsMerge(id)) {
                if (CMerge* inner = m_client->MergeFind(id)) {
                    source.isMerge = true;
                    source.name = inner->GetName();
                    eventId = inner->GetEventID();
                }
            }
            if (eventId != QRV_NO_ID)
                if (Cevent* event = m_client->EventFind(eventId)) {
                    // A source counts as found only when its event is known too, because the
                    // event's name is part of the entry.
                    source.found = true;
                    source.eventName = event->GetName();
                }
            // Added even when it was not found, so the list keeps one entry for each source, in
            // the merge's order.
            sources.push_back(source);
        }
        SetInformation(MergeSources(sources));
    }
    QRV_CATCH("CResultDialog::UpdateMergeDetails()")
}

// Sets the label only when the text differs, because OnNotifyData calls this again with each
// notification, often with the same text.
void CResultDialog::SetInformation(const std::string& text) {
    const QString shown = ToQString(text);
    if (m_information->text() != shown)
        m_information->setText(shown);
}

QString CResultDialog::GetHeading() const {
    return m_resultsBox->GetCaption();
}
QString CResultDialog::GetInformation() const {
    return m_information->text();
}

// Looks the columns up once when the structure arrives, so that OnNotifyData need not search by
// name each time. The structure of the results view is not needed, since only a group text is
// taken from it.
void CResultDialog::OnNotifyStructure(CRMView* view) {
    QRV_TRY {
        if (view != m_infoView || view == nullptr)
            return;
        m_bestLapColumn = view->ColumnFind("lgHeader_Best_Laptime");
        m_bestLapByColumn = view->ColumnFind("lgHeader_BestLapBy");
    }
    QRV_CATCH("CResultDialog::OnNotifyStructure()")
}

// Data of either view rebuild the text, because it joins the best lap from the first row of the
// info view with the first group text of the results view. While the info view has no rows the old
// text stays. A missing column or cell becomes "no time" or an empty name.
void CResultDialog::OnNotifyData(ENotifyKind /*kind*/, CRMView* view) {
    QRV_TRY {
        if (m_infoView == nullptr || (view != m_infoView && view != m_resultsView) ||
            m_infoView->GetRows().empty())
            return;
        const CRMViewRow* row = m_infoView->GetRows().front();
        const CRMCell* best = m_bestLapColumn >= 0 ? row->GetCell(m_bestLapColumn) : nullptr;
        const CRMCell* by = m_bestLapByColumn >= 0 ? row->GetCell(m_bestLapByColumn) : nullptr;
        const std::string group = m_resultsView != nullptr ? m_resultsView->GroupFind(0) : std::string();
        SetInformation(RunInformation(best != nullptr ? best->GetTime() : QRVTIME_NONE,
                                      by != nullptr ? by->GetText() : std::string(), group));
    }
    QRV_CATCH("CResultDialog::OnNotifyData()")
}

// Only clears the pointers. The null tests in DisconnectRun and OnDisconnect then leave out the
// detaching for a view that has gone.
void CResultDialog::OnSubjectRemoved(CRMView* view) {
    if (view == m_infoView)
        m_infoView = nullptr;
    if (view == m_resultsView)
        m_resultsView = nullptr;
}

// Notifications for runs other than the selected one are ignored.
void CResultDialog::OnNotify(ENotifyKind kind, CBaseRun* run) {
    QRV_TRY {
        if (run == nullptr || run->GetID() != m_selection)
            return;
        if (kind == ENotifyKind::Modify) {
            const bool race = run->GetRunType() == kRunTypeRace;
            // Only a change between race and another type needs the list connected again; other
            // changes need no more than a new heading.
            if (race != m_shownRace) {
                // Copied first, because DisconnectRun clears m_selection; and without that call
                // ConnectRun would return at once for the same id.
                const DWORD id = m_selection;
                DisconnectRun();
                ConnectRun(id);
            }
            // The run's name or event may have changed.
            UpdateInfoStatic();
        } else if (kind == ENotifyKind::Remove) {
            DisconnectRun();
        }
    }
    QRV_CATCH("CResultDialog::OnNotify(Run)")
}

// An added merge matters only after NewMerge; other notifications matter only for the selected
// merge.
void CResultDialog::OnNotify(ENotifyKind kind, CBaseMerge* merge) {
    QRV_TRY {
        if (merge == nullptr)
            return;
        if (kind == ENotifyKind::Add) {
            // NewMerge sets this mark, and it is cleared below once used, so merges added later
            // leave the selection alone.
            if (m_selectNewMerge != 0) {
                m_tree->SelectMerge(merge->GetID());
                // If selecting it in the tree has already connected the merge, this call returns
                // at once because the id is the same.
                ConnectRun(merge->GetID());
                m_selectNewMerge = 0;
            }
        } else if (merge->GetID() == m_selection) {
            if (kind == ENotifyKind::Modify) {
                // The flags may have changed whether the merge counts as calculated, and with that
                // which tasks are enabled.
                UpdateTaskItems();
                UpdateInfoStatic();
                UpdateMergeDetails();
            } else if (kind == ENotifyKind::Remove) {
                DisconnectRun();
            }
        }
    }
    QRV_CATCH("CResultDialog::OnNotify(Merge)")
}

// ---- commands ------------------------------------------------------------------------------------

bool CResultDialog::SelectFirst(bool merge) {
    // With merge set only a selected merge will do; otherwise a run or a merge is enough. When the
    // selection does not fit, the user is told and the caller has to stop on false.
    if (merge ? IsMerge(m_selection) : m_selection != kNoSelection)
        return true;
    if (merge)
        Prompter().Tell(CProgramContext::Translate("lgTitle_Select_a_Merge"),
                        CProgramContext::Translate("lgMsgGeneral_Please_Select_Merge"));
    else
        Prompter().Tell(CProgramContext::Translate("lgTitle_Select_a_Run"),
                        CProgramContext::Translate("lgMsgGeneral_Please_Select_Run"));
    return false;
}

// Where a task needs a selection, SelectFirst stands before the test for the launcher, so the user
// gets the message even when no launcher is there. Commands without a case are ignored.
void CResultDialog::OnCommand(DWORD command) {
    QRV_TRY {
        CLauncher* launcher = m_services != nullptr ? m_services->launcher : nullptr;
        const int id = static_cast<int>(m_selection);
        switch (command) {
            case kAnnouncements:
                if (SelectFirst(false) && launcher != nullptr)
                    listslaunch::ShowAnnouncements(*launcher, id);
                break;
            case kPenalties:
                if (SelectFirst(false) && launcher != nullptr)
                    adminlaunch::ShowPenalties(*launcher, id);
                break;
            case kPoints:
                if (SelectFirst(false) && launcher != nullptr)
                    championshiplaunch::AssignPoints(*launcher, m_selection);
                break;
            case kExport:
                // Both pointers are cast to the common base because the conditional operator needs
                // one type for its two branches.
                if (SelectFirst(false) && launcher != nullptr)
                    importexportlaunch::ExportResult(*launcher, m_selection,
                                                     IsRun(m_selection)
                                                         ? static_cast<CRMListCtrl*>(m_runList)
                                                         : static_cast<CRMListCtrl*>(m_mergeList));
                break;
            case kExportPoints:
                if (SelectFirst(false) && launcher != nullptr)
                    importexportlaunch::ExportPoints(*launcher, m_selection);
                break;
            case kPrint:
                if (SelectFirst(false)) {
                    if (IsRun(m_selection))
                        m_runList->OnPrint();
                    else
                        m_mergeList->OnPrint();
                }
                break;
            case kModifyMerge:
                // Takes the merge selected in the tree, not m_selection. The two can differ, since
                // choosing a group or event node keeps the shown results.
                if (m_event != nullptr && launcher != nullptr && m_tree->GetSelectedMerge() != QRV_NO_ID)
                    mergeslaunch::EditMerge(*launcher, m_tree->GetSelectedMerge());
                break;
            case kChangeColumns:
                // Without a selection this does nothing and gives no message.
                if (m_selection != kNoSelection && launcher != nullptr) {
                    if (IsRun(m_selection))
                        printlaunch::EditColumns(*launcher, m_runList, m_runList->GetView());
                    else
                        printlaunch::EditColumns(*launcher, m_mergeList, m_mergeList->GetView());
                }
                break;
            case kUpload:
                // Works on the whole current event, so a selected run or merge is not needed.
                if (m_event != nullptr && launcher != nullptr)
                    uploadlaunch::Upload(*launcher, m_event->GetID());
                break;
            case kStartingGrid:
                OnStartingGrid();
                break;
            case kCopyCompetitors:
                OnCopyCompetitors();
                break;
            case kNewMerge:
                NewMerge(0);
                break;
            case kNewMergeEasy:
                NewMerge(1);
                break;
            case kCalculateMerge:
                OnCalculateMerge();
                break;
            case kClearMerge:
                OnClearMerge();
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CResultDialog::OnCommand()")
}

// Lists the nodes on the same level of the tree as the selected one, itself included, in the
// tree's order. The result is empty without a client or a selected node.
std::vector<GridSibling> CResultDialog::GridSiblings() const {
    std::vector<GridSibling> siblings;
    const QModelIndex selected = m_tree->GetSelectedItem();
    if (!selected.isValid() || m_client == nullptr)
        return siblings;
    // The parent of a top-level node is an invalid index, which the model takes as its root, so
    // the loop below works there too.
    const QModelIndex parent = selected.parent();
    const QAbstractItemModel* model = m_tree->model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex child = model->index(row, 0, parent);
        GridSibling sibling;
        sibling.id = static_cast<DWORD>(model->data(child, CRMTreeModel::kIdRole).toUInt());
        if (IsRun(sibling.id)) {
            if (CRun* run = m_client->RunFind(sibling.id)) {
                sibling.found = true;
                // For a run, finished means that it has results; for a merge, that it is
                // calculated.
                sibling.finished = (run->GetFlags() & kRunFlagHasData) != 0;
                sibling.name = run->GetName();
                sibling.picture = CRMTreeModel::RunImage(run->GetFlags(), run->GetRunType());
            }
        } else if (IsMerge(sibling.id)) {
            if (CMerge* merge = m_client->MergeFind(sibling.id)) {
                sibling.found = true;
                sibling.finished = CMergePositionModel::IsCalculated(merge->GetFlags());
                sibling.name = merge->GetName();
            }
        }
        // A node that is neither a run nor a merge, or that the client does not find, is added as
        // well, with found left at its default.
        siblings.push_back(sibling);
    }
    return siblings;
}

// Gathers what is known about the selection and its siblings, lets BuildGridMenu decide what to
// offer, asks the user unless the menu is direct, and has ChooseGrid turn the answer into an
// action. Only the last step needs the launcher. For a direct menu nobody is asked and command
// stays 0.
void CResultDialog::OnStartingGrid() {
    QRV_TRY {
        if (m_event == nullptr) {
            SelectFirst(false);
            return;
        }
        GridSelection chosen;
        if (m_client != nullptr && IsRun(m_selection)) {
            if (CRun* run = m_client->RunFind(m_selection)) {
                chosen.finished = (run->GetFlags() & kRunFlagHasData) != 0;
                chosen.name = run->GetName();
                // The grid is direct only when the parameter exists, is not zero and the run
                // already has competitors. The order matters: the container is tested for null
                // before its count is read.
                chosen.direct = run->GetParameters().IsEnabled("StartingGridCreated") != 0 &&
                                run->GetParameterValue("StartingGridCreated") != 0 &&
                                run->GetCompetitorContainer() != nullptr &&
                                run->GetCompetitorContainer()->GetCount() > 0;
            }
        } else if (m_client != nullptr && IsMerge(m_selection)) {
            if (CMerge* merge = m_client->MergeFind(m_selection)) {
                chosen.finished = CMergePositionModel::IsCalculated(merge->GetFlags());
                chosen.name = merge->GetName();
            }
        }
        const GridMenu menu = BuildGridMenu(m_selection, chosen, GridSiblings());
        DWORD command = 0;
        if (!menu.direct) {
            // When chooseGrid is set it gives the answer in place of the popup menu, so this path
            // runs without user input.
            if (chooseGrid) {
                command = chooseGrid(menu);
            } else {
                CQRVMenu popup;
                popup.CreatePopupMenu();
                // Entries that are not enabled are still listed, greyed, and a picture is passed
                // only where the item has one; a negative number means none.
                for (const GridMenuItem& item : menu.items) {
                    if (item.separator)
                        popup.AppendItem(QString(), MF_SEPARATOR, 0);
                    else if (item.picture >= 0)
                        popup.AppendItem(ToQString(item.text), item.enabled ? MF_STRING : MF_GRAYED,
                                         item.command, &m_tree->GetImageList(), item.picture);
                    else
                        popup.AppendItem(ToQString(item.text), item.enabled ? MF_STRING : MF_GRAYED,
                                         item.command);
                }
                popup.GetPopup()->setDefaultAction(popup.GetItemAction(0));
                command = popup.TrackPopupMenu(QCursor::pos());
            }
        }
        const GridAction action = ChooseGrid(m_selection, chosen.finished, menu, command);
        CLauncher* launcher = m_services != nullptr ? m_services->launcher : nullptr;
        if (launcher == nullptr)
            return;
        if (action.kind == GridAction::kWizard)
            mergeslaunch::OpenStartingGrid(*launcher, m_selection);
        else if (action.kind == GridAction::kEasy)
            mergeslaunch::OpenEasyStartingGrid(*launcher, action.destination, action.source);
    }
    QRV_CATCH("CResultDialog::OnStartingGrid()")
}

// Passes on the rows selected in the list that is shown, with the name of the view they come from.
// The launcher is tested before SelectFirst, so without one no message appears.
void CResultDialog::OnCopyCompetitors() {
    QRV_TRY {
        CLauncher* launcher = m_services != nullptr ? m_services->launcher : nullptr;
        if (launcher == nullptr || !SelectFirst(false))
            return;
        const bool run = IsRun(m_selection);
        const std::vector<DWORD> ids = run ? m_runList->GetSelectedIDs() : m_mergeList->GetSelectedIDs();
        // Without a current event the run's or merge's own group offers its runs.
        DWORD eventId = m_event != nullptr ? m_event->GetID() : QRV_NO_ID;
        if (eventId == QRV_NO_ID && m_client != nullptr) {
            // The selection is either a run or a merge, so each conditional yields null for the
            // other kind and only one lookup is made.
            if (CRun* shown = run ? m_client->RunFind(m_selection) : nullptr)
                eventId = shown->GetEventID();
            else if (CMerge* merge = run ? nullptr : m_client->MergeFind(m_selection))
                eventId = merge->GetEventID();
        }
        listslaunch::CopyCompetitors(*launcher, eventId, m_selection,
                                     run ? "lgView_Results" : "lgView_MergeResults", ids);
    }
    QRV_CATCH("CResultDialog::OnCopyCompetitors()")
}

// Offers the visible groups directly below the current event and opens a new merge in the chosen
// one; easy selects the simple mode. EventGetNext takes no position, so the client keeps the place
// of the walk, and the loop body must not start another walk over the events. At the end the mark
// is set that lets OnNotify select the merge when it is added.
void CResultDialog::NewMerge(int easy) {
    QRV_TRY {
        if (m_event == nullptr || m_client == nullptr)
            return;
        std::vector<Group> groups;
        for (Cevent* event = m_client->EventGetHead(); event != nullptr; event = m_client->EventGetNext())
            if (event->GetParentEventID() == m_event->GetID() && (event->GetFlags() & kHiddenEvent) == 0)
                groups.push_back({event->GetID(), event->GetName()});
        SortGroups(groups);
        DWORD command = 0;
        if (chooseGroup) {
            // The function gets the groups already sorted and must answer with kFirstGroup plus
            // the index, just as the menu does.
            command = chooseGroup(groups);
        } else {
            CQRVMenu popup;
            popup.CreatePopupMenu();
            popup.AppendItem(Tr("lgLabel_Select_Group_For_Merge"), MF_STRING, kGroupHeading);
            popup.AppendItem(QString(), MF_SEPARATOR, 0);
            // The command carries the index into the sorted groups: the third group gets
            // kFirstGroup + 2, and subtracting kFirstGroup below gives 2 again. A command below
            // kFirstGroup or past the last group opens nothing.
            for (size_t i = 0; i < groups.size(); ++i)
                popup.AppendItem(ToQString(groups[i].name), MF_STRING, kFirstGroup + static_cast<DWORD>(i),
                                 m_taskPictures, 12);
            popup.GetPopup()->setDefaultAction(popup.GetItemAction(0));
            command = popup.TrackPopupMenu(QCursor::pos());
        }
        if (command < kFirstGroup || command - kFirstGroup >= groups.size())
            return;
        CLauncher* launcher = m_services != nullptr ? m_services->launcher : nullptr;
        if (launcher == nullptr)
            return;
        mergeslaunch::NewMerge(
            *launcher, groups[command - kFirstGroup].id,
            easy != 0 ? mergeslaunch::EMergeMode::kSimple : mergeslaunch::EMergeMode::kFull);
        m_selectNewMerge = 1;
    }
    QRV_CATCH("CResultDialog::NewMerge()")
}

// Needs a selected merge that the client still knows. Whether the user is asked first depends on
// the merge's flags through AskBeforeCalculate; a no ends it before anything is computed. The task
// states are not refreshed here but when OnNotify reports the merge as modified.
void CResultDialog::OnCalculateMerge() {
    QRV_TRY {
        if (!SelectFirst(true))
            return;
        CMerge* merge = m_client != nullptr ? m_client->MergeFind(m_selection) : nullptr;
        if (merge == nullptr)
            return;
        if (AskBeforeCalculate(merge->GetFlags()) &&
            !Prompter().AskYesNo(CProgramContext::Translate("lgTitle_RecalculateMerge"),
                                 CProgramContext::Translate("lgMsgGeneral_RecalculateMerge"), false))
            return;
        CMergeInfo info;
        info.Initialize(m_client);
        info.SetEventID(m_selection, QRV_NO_ID);
        info.CreateMerge(true);
    }
    QRV_CATCH("CResultDialog::OnCalculateMerge()")
}

// Always asks first. The merge is looked up only after the answer, so no pointer to it is held
// while the question is open, and a merge that has gone by then ends the call. The flags are
// changed on the editable copy, and Synchronize hands the change over.
void CResultDialog::OnClearMerge() {
    QRV_TRY {
        if (!SelectFirst(true))
            return;
        if (!Prompter().AskYesNo(CProgramContext::Translate("lgTitle_Clear_Merge"),
                                 CProgramContext::Translate("lgMsgGeneral_Clear_Merge"), false))
            return;
        CMerge* merge = m_client != nullptr ? m_client->MergeFind(m_selection) : nullptr;
        CModifyMerge* copy = merge != nullptr ? m_client->MergeGetModify(merge) : nullptr;
        if (copy == nullptr)
            return;
        copy->SetFlags(ClearedFlags(copy->GetFlags()));
        m_client->Synchronize();
    }
    QRV_CATCH("CResultDialog::OnClearMerge()")
}

// Lays out three columns: tasks, tree and results. Initialize also calls this with null, and the
// base class is then left out because it needs a real event.
void CResultDialog::resizeEvent(QResizeEvent* event) {
    if (event != nullptr)
        CQRVDialog::resizeEvent(event);
    const int cx = width();
    const int cy = height();
    constexpr int kGap = 5;
    constexpr int kCaption = 24;
    // Wider where the language's task names need it (German ones are longer), never past a third.
    const int taskWidth =
        std::max(std::min(220, std::max(150, cx / 5)), std::min(m_tasks->GetWholeWidth(), cx / 3));
    // At a width of 1000 the task column starts from 200; task names 260 wide raise it to 260,
    // below the third of 333. The tree then begins at 270 and is 250 wide, the results begin at
    // 525 and are 470 wide.
    const int treeLeft = kGap + taskWidth + kGap;
    const int treeWidth = std::min(300, std::max(180, cx / 4));
    const int resultsLeft = treeLeft + treeWidth + kGap;
    const int top = kGap;
    // The lower limit of 0 here and below keeps negative sizes out when the window is smaller than
    // its margins.
    m_tasks->setGeometry(kGap, top, taskWidth, std::max(0, cy - top - kGap));
    m_treeBox->setGeometry(treeLeft, top, treeWidth, std::max(0, cy - top - kGap));
    m_treeBox->SetCaptionHeight(kCaption);
    m_tree->setGeometry(treeLeft + 2, top + kCaption + 1, treeWidth - 4,
                        std::max(0, cy - top - kCaption - kGap - 3));
    const int resultsWidth = std::max(0, cx - resultsLeft - kGap);
    m_resultsBox->setGeometry(resultsLeft, top, resultsWidth, std::max(0, cy - top - kGap));
    m_resultsBox->SetCaptionHeight(kCaption);
    const int infoHeight = 56;
    const int listTop = top + kCaption + 1;
    // At a height of 600 the list begins at 30 and is 506 high; the information text follows at
    // 537 and ends at 593, two above the lower edge of the box.
    const int listHeight = std::max(0, cy - listTop - infoHeight - kGap - 3);
    m_runList->setGeometry(resultsLeft + 2, listTop, std::max(0, resultsWidth - 4), listHeight);
    // Both lists get the same rectangle, whichever is hidden, so changing between them needs no
    // new layout.
    m_mergeList->setGeometry(resultsLeft + 2, listTop, std::max(0, resultsWidth - 4), listHeight);
    m_information->setGeometry(resultsLeft + 2, listTop + listHeight + 1, std::max(0, resultsWidth - 4),
                               infoHeight);
    // The boxes are siblings of these controls, not their parents, and cover the same area, so the
    // controls are raised to lie above them.
    m_tree->raise();
    m_runList->raise();
    m_mergeList->raise();
    m_information->raise();
    m_tasks->update();
}
