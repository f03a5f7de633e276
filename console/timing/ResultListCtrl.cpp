/*
 * Paints the live results and turns the operator's clicks, keys, menu commands and drags into
 * changes of the run. For painting, each cell's row and competitor are read into small records and
 * handed to CResultColouring, while the lap-group bands are kept between paints and rebuilt only
 * after the rows changed. Commands meet in OnCommand, work on the ids of the selected rows and
 * reach the data through the client or open an editor through the launcher. A drag passes through
 * OnStartDrag, OnDragOver and OnDrop, which share the dragged id. SetRun supplies the run that all
 * of this refers to, and most methods do nothing without it.
 */
#include "console/timing/ResultListCtrl.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyledItemDelegate>

#include <algorithm>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/admin/AdminLaunch.h"
#include "console/launch/ConsoleServices.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/CorrectionPictureDelegate.h"
#include "console/lists/ListPictures.h"
#include "console/lists/ResultBands.h"
#include "console/lists/RunResultListCtrl.h"
#include "console/print/output/PrintLaunch.h"
#include "console/registration/RegistrationLaunch.h"
#include "console/resultcontrols/ResultPictures.h"
#include "console/timing/ResultFormView.h"
#include "console/timing/ResultMenuModel.h"
#include "console/timing/TimingHost.h"
#include "controls/QRVHeaderCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseRun.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/RunFlags.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

// The list is both source and target of a drag, because a drag only rearranges its own rows.
CResultListCtrl::CResultListCtrl(QWidget* parent) : CResultListBase(parent) {
    QRV_TRY {
        setObjectName(QStringLiteral("ResultList"));
        m_dragSource = true;
        m_dropTarget = true;
        // Corrected laps, best and total times; the first column keeps its row picture otherwise.
        setItemDelegate(
            new CCorrectionPictureDelegate<CResultListCtrl>(this, CResultColouring::kCorrectionPicture));
    }
    QRV_CATCH("CResultListCtrl::CResultListCtrl()")
}

CResultListCtrl::~CResultListCtrl() = default;

// Stores the pointers without owning them. The host and the view may be null, and their users
// check for that. The client is kept here for the commands and also given to the base list.
void CResultListCtrl::Initialize(CRMComm* client, CQRVInterface* look, CTimingHost* host,
                                 CResultFormView* view) {
    QRV_TRY {
        m_client = client;
        m_look = look;
        m_host = host;
        m_view = view;
        SetRMComm(client);
    }
    QRV_CATCH("CResultListCtrl::Initialize()")
}

// Set it before the view is connected: m_notRace decides whether lap bands are built for the rows
// that arrive.
void CResultListCtrl::SetRun(CBaseRun* run, bool notRace) {
    m_run = run;
    m_notRace = notRace;
}

// Forgets what was derived from the old view. The column positions go back to -1, so that no rule
// reads a cell at a position that belonged to that view. The run stays set until SetRun changes
// it.
void CResultListCtrl::Disconnect() {
    QRV_TRY {
        CRMListCtrl::Disconnect();
        m_rowColours.clear();
        m_coloursStale = false;
        m_columns = SResultColumns();
    }
    QRV_CATCH("CResultListCtrl::Disconnect()")
}

// A row id is also the id of the competitor in the run, so the result can go straight to the
// client's competitor calls.
std::vector<DWORD> CResultListCtrl::GetSelectedCompetitors() const {
    return SelectedRowIDs(false);
}

// The positions are looked up once for each new structure instead of for every painted cell. They
// count the columns of the view, not those shown in the list, so a painted column has to go
// through ViewColumnOf before it is compared with them.
void CResultListCtrl::OnListStructure(const std::string& pendingLayout) {
    QRV_TRY {
        CRMListCtrl::OnListStructure(pendingLayout);
        m_columns = SResultColumns::Find(GetView());
    }
    QRV_CATCH("CResultListCtrl::OnListStructure()")
}

// Only marks the bands as out of date. Several changes between two paints therefore cost a single
// rebuild, done by GetRowColours. The mark is set even when the count stays the same, since the
// laps may have changed.
void CResultListCtrl::OnListCount(int before, int after) {
    QRV_TRY {
        CRMListCtrl::OnListCount(before, after);
        m_coloursStale = true;
    }
    QRV_CATCH("CResultListCtrl::OnListCount()")
}

// The reference points to the member itself, so its contents change with the next rebuild or
// Disconnect; do not keep it.
const std::vector<COLORREF>& CResultListCtrl::GetRowColours() const {
    if (m_coloursStale)
        UpdateResultColors();
    return m_rowColours;
}

// Clearing the mark before the early returns keeps a list without bands from trying again for
// every cell. In a race without a view or a laps column the result is empty.
void CResultListCtrl::UpdateResultColors() const {
    QRV_TRY {
        // Once after a change of the rows, so that painting a cell only looks its band up.
        m_coloursStale = false;
        if (m_notRace)
            return;
        m_rowColours.clear();
        const CRMView* view = GetView();
        if (view == nullptr || m_columns.laps < 0)
            return;
        m_rowColours = CResultBands::Build(CResultBands::LapsOf(*view, m_columns.laps), m_backgroundColour);
    }
    QRV_CATCH("CResultListCtrl::UpdateResultColors()")
}

// Without a run, a row or a container the default record is returned: not found, with all
// corrections 0. The competitor is looked up on each call, so a changed correction shows at the
// next paint without any cache to renew.
SCompetitorFacts CResultListCtrl::CompetitorOf(const CRMViewRow* row) const {
    if (m_run == nullptr || row == nullptr || m_run->GetCompetitorContainer() == nullptr)
        return {};
    return SCompetitorFacts::Of(m_run->GetCompetitorContainer()->CompetitorFind(row->GetRowID()));
}

int CResultListCtrl::ViewColumnOf(int listColumn) const {
    return GetModel()->ViewColumnOf(listColumn);
}

// Row 0 asks for its upper neighbour as index -1 and gets QRVTIME_NONE, as does a row without a
// best time cell, so the caller needs no special case for the first row.
QRVTIME CResultListCtrl::BestTimeAt(int rowIndex) const {
    const CRMViewRow* row = rowIndex >= 0 ? GetModel()->GetRow(rowIndex) : nullptr;
    if (row == nullptr || m_columns.bestTime < 0)
        return QRVTIME_NONE;
    const CRMCell* cell = row->GetCell(m_columns.bestTime);
    return cell != nullptr ? cell->GetTime() : QRVTIME_NONE;
}

std::string CResultListCtrl::GetCellData(int rowIndex, int column, const CRMViewRow* row) {
    QRV_TRY {
        return CRMListCtrl::GetCellData(rowIndex, column, row);
    }
    QRV_CATCH("CResultListCtrl::GetCellData()")
}

// The column given is a list column, while the corrected columns are known by their place in the
// view, hence the translation.
bool CResultListCtrl::HasCorrectionPicture(int rowIndex, int column) const {
    QRV_TRY {
        const CRMViewRow* row = GetModel()->GetRow(rowIndex);
        if (row == nullptr)
            return false;
        return CResultColouring::CellCorrection(ViewColumnOf(column), m_columns, CompetitorOf(row));
    }
    QRV_CATCH("CResultListCtrl::HasCorrectionPicture()")
}

// Runs for every painted cell, so keep it cheap; the bands come ready from GetRowColours except
// for the first cell after a change. The single-car flag is read from the run each time and
// follows a change at once.
void CResultListCtrl::GetCellColor(int rowIndex, int column, const CRMViewRow* row, COLORREF& background,
                                   COLORREF& text) {
    QRV_TRY {
        CResultColouring::SCell cell;
        cell.rowIndex = rowIndex;
        cell.viewColumn = ViewColumnOf(column);
        cell.row = SResultRowFacts::Read(row, m_columns);
        cell.competitor = CompetitorOf(row);
        CResultColouring::SRun run;
        run.notRace = m_notRace;
        run.singleCar = m_run != nullptr && (m_run->GetFlags() & kRunFlagSingleCarQualifying) != 0;
        if (run.singleCar) {
            // The neighbours matter only to the tie rule. If rows 3 and 4 have the same best time,
            // row 3 finds it below and row 4 finds it above, so both are marked.
            cell.bestAbove = BestTimeAt(rowIndex - 1);
            cell.bestBelow = BestTimeAt(rowIndex + 1);
        }
        CResultColouring::CellColour(cell, run, m_columns, GetRowColours(), m_backgroundColour, m_textColour,
                                     background, text);
    }
    QRV_CATCH("CResultListCtrl::GetCellColor()")
}

// The picture depends on the row alone. By RowPicture's rule a marker value of 3 gives picture 2,
// and a marker of 0 gives -1, which becomes kNoImage here.
int CResultListCtrl::GetImageData(int /*rowIndex*/, int /*column*/, const CRMViewRow* row) {
    QRV_TRY {
        const SResultRowFacts facts = SResultRowFacts::Read(row, m_columns);
        const int picture =
            CResultColouring::RowPicture(m_columns, row != nullptr ? &facts : nullptr, CompetitorOf(row));
        return picture < 0 ? CRMListModel::kNoImage : picture;
    }
    QRV_CATCH("CResultListCtrl::GetImageData()")
}

// The column's name is tested rather than its index, because the operator can choose the columns.
// A click on any other header ends here and leaves the sorting alone.
void CResultListCtrl::OnColumnClick(int column) {
    QRV_TRY {
        const CColumn* shown = GetModel()->GetListColumn(column);
        if (shown == nullptr || !CResultColouring::MaySort(shown->GetName()))
            return;
        CRMListCtrl::OnColumnClick(column);
    }
    QRV_CATCH("CResultListCtrl::OnColumnClick()")
}

// MayDrag is told whether the competitor was found and has to refuse when it was not, because the
// drag text below reads the competitor without another check. The text is the number, a blank and
// the name. The remembered id, not the row index, identifies the dragged row, so a live update
// that moves rows during the drag does no harm.
BOOL CResultListCtrl::OnStartDrag(int item) {
    QRV_TRY {
        const DWORD rowId = RowGetID(item);
        const bool rowExists = item >= 0 && item < GetItemCount() && rowId != QRV_NO_ID;
        const CBaseCompetitor* competitor = rowExists && m_client != nullptr && m_run != nullptr
                                                ? m_client->CompetitorFind(m_run->GetID(), rowId)
                                                : nullptr;
        if (!CStartOrder::MayDrag(m_run != nullptr, m_run != nullptr ? m_run->GetFlags() : 0, rowExists,
                                  competitor != nullptr))
            return false;
        CRMListCtrl::OnStartDrag(item);
        m_draggedId = rowId;
        m_dragText = ToQString(competitor->GetNumber() + " " + competitor->GetCombinedName(0));
        selectionModel()->select(model()->index(item, 0),
                                 QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return true;
    }
    QRV_CATCH("CResultListCtrl::OnStartDrag()")
}

// Rows dragged from any other widget are refused before the drop row is tracked.
BOOL CResultListCtrl::OnDragOver(QWidget* source, QPoint screenPoint) {
    QRV_TRY {
        return source == this && TrackDropRow(screenPoint);
    }
    QRV_CATCH("CResultListCtrl::OnDragOver()")
}

// The id is forgotten even when the drop changed nothing, so that a later drop cannot move an
// earlier row. The base class comes last, after m_dropItem has been used.
void CResultListCtrl::OnDrop(QWidget* source) {
    QRV_TRY {
        if (source == this && m_dropItem >= 0)
            DropOnRow(m_dropItem);
        m_draggedId = QRV_NO_ID;
        CRMListCtrl::OnDrop(source);
    }
    QRV_CATCH("CResultListCtrl::OnDrop()")
}

// Renumbers the whole list, not just the moved row. With the ids 11, 12, 13, 14 and 14 dropped on
// index 1, the order becomes 11, 14, 12, 13 and these get the start positions 1 to 4. An id the
// client cannot open for change uses up no position, so no gap arises. The client is synchronized
// once, after all positions are set. Returns false, with the selection untouched, when the order
// stays the same.
bool CResultListCtrl::DropOnRow(int target) {
    QRV_TRY {
        if (m_client == nullptr || m_run == nullptr || m_draggedId == QRV_NO_ID)
            return false;
        std::vector<DWORD> ids;
        for (int row = 0; row < GetItemCount(); ++row)
            ids.push_back(RowGetID(row));
        const std::vector<DWORD> order = CStartOrder::Drop(ids, m_draggedId, target);
        if (order.empty())
            return false;
        selectionModel()->select(model()->index(target, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        WORD position = 1;
        for (DWORD id : order)
            if (CModifyCompetitor* competitor = m_client->CompetitorGetModify(m_run->GetID(), id))
                competitor->SetStartPosition(position++);
        m_client->Synchronize();
        return true;
    }
    QRV_CATCH("CResultListCtrl::DropOnRow()")
}

// ---- the operator's commands --------------------------------------------------------------------

DWORD CResultListCtrl::RunID() const {
    return m_run != nullptr ? m_run->GetID() : QRV_NO_ID;
}

// A launcher set on the list itself goes before the host's. The result may be null, so callers
// must check it.
CLauncher* CResultListCtrl::Launcher() const {
    return m_launcher != nullptr ? m_launcher : m_host != nullptr ? m_host->GetServices().launcher : nullptr;
}

// Always yields a prompter: the one set on the list, else the host's, else the program's message
// boxes.
CLauncherPrompter& CResultListCtrl::Prompter() const {
    if (m_prompter != nullptr)
        return *m_prompter;
    return m_host != nullptr ? m_host->GetPrompter() : CMessageBoxPrompter::GetProgramPrompter();
}

// Gathers the facts the menu rules need; without a run or a client the menu is empty.
// CompetitorGetNext receives only the run id, so the place in the walk is kept by the client:
// start no second walk of the same run inside the loop. The holder function captures the run's
// pointer and must not be used after the run is gone.
std::vector<CResultMenuEntry> CResultListCtrl::GetContextMenu() const {
    QRV_TRY {
        CResultMenuModel::SState state;
        state.hasRun = m_run != nullptr && m_client != nullptr;
        if (!state.hasRun)
            return {};
        const std::vector<DWORD> ids = GetSelectedCompetitors();
        state.runType = m_run->GetRunType();
        state.singleCar = (m_run->GetFlags() & kRunFlagSingleCarQualifying) != 0;
        state.selected = static_cast<int>(ids.size());
        state.first = ids.empty() ? nullptr : m_client->CompetitorFind(RunID(), ids.front());
        for (CBaseCompetitor* competitor = m_client->CompetitorGetHead(RunID()); competitor != nullptr;
             competitor = m_client->CompetitorGetNext(RunID()))
            state.anyStart = state.anyStart || CResultMenuModel::HasIndividualStart(*competitor);
        state.showingHidden = m_view != nullptr && m_view->IsShowingHidden();
        CBaseRun* run = m_run;
        state.holder = [run](BYTE status) { return CResultMenuModel::FindStatus(run, status); };
        return CResultMenuModel::Menu(state);
    }
    QRV_CATCH("CResultListCtrl::GetContextMenu()")
}

// The result tells whether the command is known, not whether it did anything: a known command
// without a selection still returns true. Status commands are sorted out first, since
// StatusOfCommand maps them to a status and gives a negative value for the rest.
bool CResultListCtrl::OnCommand(DWORD command) {
    QRV_TRY {
        using namespace TimingResultCommand;
        const std::vector<DWORD> ids = GetSelectedCompetitors();
        const bool canChange = m_client != nullptr && m_run != nullptr && !ids.empty();
        const int status = CResultMenuModel::StatusOfCommand(command);
        if (status >= 0) {
            if (canChange)
                CResultMenuModel::SetStatus(*m_client, RunID(), ids, static_cast<BYTE>(status));
            return true;
        }
        switch (command) {
            case kShow:
            case kHide:
                if (!canChange)
                    return true;
                CResultMenuModel::SetHidden(*m_client, RunID(), ids, command == kHide);
                // The pane follows the rows: after hiding it shows the hidden results, after
                // showing the official ones, so the operator sees the competitors where they went.
                if (m_view != nullptr) {
                    if (command == kShow)
                        m_view->ShowOfficialResults();
                    else
                        m_view->ShowHiddenResults();
                }
                return true;
            // Adding needs a run but no selection, hence no test of canChange.
            case kAdd:
            case kKeyAdd:
                if (m_run != nullptr && Launcher() != nullptr)
                    registrationlaunch::AddRunCompetitor(*Launcher(), RunID(), std::string());
                return true;
            case kEdit:
            case kKeyEdit:
                OnResultEditCompetitor();
                return true;
            case kRemove:
            case kKeyRemove:
                OnResultDeleteCompetitor();
                return true;
            case kMakeUnrelated:
                OnResultMakeUnrelated();
                return true;
            // The signal carries no ids; the receiver reads the selection again.
            case kShowPassings:
                if (!ids.empty())
                    emit showPassingsRequested();
                return true;
            case kCorrections:
                OnResultPenalties();
                return true;
            case kColumns:
                OnChangeColumns();
                return true;
            case kClearStart:
                // The selection only offers the command: every start of the run goes.
                if (canChange)
                    CResultMenuModel::ClearStarts(*m_client, RunID());
                return true;
            case kAddLap:
            case kDeleteLap:
                if (canChange)
                    CResultMenuModel::AddLaps(*m_client, RunID(), ids, command == kAddLap ? 1 : -1);
                return true;
            case kKeySelectAll:
                SelectAllRows(true);
                return true;
            default:
                return false;
        }
    }
    QRV_CATCH("CResultListCtrl::OnCommand()")
}

// PlanEdit divides the selection: competitors in the unrelated part go to the host, those in the
// editor part to the registration editor. The focus returns to the list at the end, so that its
// keys keep working.
void CResultListCtrl::OnResultEditCompetitor() {
    QRV_TRY {
        const std::vector<DWORD> ids = GetSelectedCompetitors();
        if (m_client == nullptr || m_run == nullptr || ids.empty())
            return;
        const CResultMenuModel::SEditPlan plan = CResultMenuModel::PlanEdit(*m_client, RunID(), ids);
        for (DWORD id : plan.unrelated)
            if (m_host != nullptr)
                m_host->AddUnrelated(m_client->CompetitorFind(RunID(), id));
        if (CLauncher* launcher = Launcher(); launcher != nullptr && !plan.editor.empty()) {
            // All competitors are queued first and shown with one call, instead of opening the
            // editor for each.
            for (DWORD id : plan.editor)
                registrationlaunch::EditRunCompetitor(*launcher, RunID(), id,
                                                      registrationlaunch::EShow::kQueue);
            registrationlaunch::ShowCompetitors(*launcher);
        }
        setFocus();
    }
    QRV_CATCH("CResultListCtrl::OnResultEditCompetitor()")
}

// Acts on the first selected row only, even when several are selected.
void CResultListCtrl::OnDoubleClick() {
    QRV_TRY {
        const std::vector<DWORD> ids = GetSelectedCompetitors();
        if (m_client == nullptr || m_run == nullptr || ids.empty())
            return;
        CBaseCompetitor* competitor = m_client->CompetitorFind(RunID(), ids.front());
        if (competitor != nullptr && competitor->GetCarRegistration().empty()) {
            // A competitor without a car registration goes to the host and never to the editor,
            // even when there is no host. One that is no longer found takes the other branch,
            // which passes on just its id.
            if (m_host != nullptr)
                m_host->AddUnrelated(competitor);
        } else if (CLauncher* launcher = Launcher()) {
            registrationlaunch::EditRunCompetitor(*launcher, RunID(), ids.front(),
                                                  registrationlaunch::EShow::kShow);
        }
    }
    QRV_CATCH("CResultListCtrl::OnDoubleClick()")
}

// The ids are copied before the question is asked, so the answer applies to the rows selected at
// that moment, even if live results change the order meanwhile. The selection is cleared after the
// removal, and one Synchronize covers all the removals.
void CResultListCtrl::OnResultDeleteCompetitor() {
    QRV_TRY {
        const std::vector<DWORD> ids = GetSelectedCompetitors();
        if (m_client == nullptr || m_run == nullptr || ids.empty())
            return;
        if (!Prompter().AskYesNo(CProgramContext::Translate("lgTitle_Confirm_Competitor_Delete"),
                                 CProgramContext::Translate("lgMsgGeneral_Delete_the_selected_competitors"),
                                 false))
            return;
        for (DWORD id : ids)
            m_client->CompetitorRemove(RunID(), id);
        SelectAllRows(false);
        m_client->Synchronize();
    }
    QRV_CATCH("CResultListCtrl::OnResultDeleteCompetitor()")
}

// Nothing is changed unless the operator answers yes.
void CResultListCtrl::OnResultMakeUnrelated() {
    QRV_TRY {
        const std::vector<DWORD> ids = GetSelectedCompetitors();
        if (m_client == nullptr || m_run == nullptr || ids.empty())
            return;
        if (!Prompter().AskYesNo(CProgramContext::Translate("lgTitle_Confirm_Make_Unrelated"),
                                 CProgramContext::Translate("lgMsgGeneral_Make_Unrelated"), false))
            return;
        CResultMenuModel::MakeUnrelated(*m_client, RunID(), ids);
    }
    QRV_CATCH("CResultListCtrl::OnResultMakeUnrelated()")
}

// Competitors that have left the run since they were selected are skipped. The others are queued
// and then shown with a single call for the run.
void CResultListCtrl::OnResultPenalties() {
    QRV_TRY {
        const std::vector<DWORD> ids = GetSelectedCompetitors();
        CLauncher* launcher = Launcher();
        if (m_client == nullptr || m_run == nullptr || ids.empty() || launcher == nullptr)
            return;
        for (DWORD id : ids)
            if (m_client->CompetitorFind(RunID(), id) != nullptr)
                adminlaunch::EditPenalty(*launcher, RunID(), id, adminlaunch::EShow::kQueue);
        adminlaunch::ShowPenalty(*launcher, RunID());
    }
    QRV_CATCH("CResultListCtrl::OnResultPenalties()")
}

// Reached from the list's own command and from the pane's ChangeResultColumns. The columns on
// offer come from the view, so without one there is nothing to edit.
void CResultListCtrl::OnChangeColumns() {
    QRV_TRY {
        if (CLauncher* launcher = Launcher(); launcher != nullptr && GetView() != nullptr)
            printlaunch::EditColumns(*launcher, this, GetView());
    }
    QRV_CATCH("CResultListCtrl::OnChangeColumns()")
}

void CResultListCtrl::keyPressEvent(QKeyEvent* event) {
    QRVRunOutermost(
        "CResultListCtrl::keyPressEvent()",
        [this, event] {
            // Qt marks keys of the numeric pad with an extra modifier. Taking it out makes Delete
            // on the pad equal to the main Delete key, and Ctrl with a pad key counts as plain
            // Ctrl.
            const DWORD command = CResultMenuModel::KeyCommand(
                event->key(), static_cast<unsigned>((event->modifiers() & ~Qt::KeypadModifier).toInt()));
            // Keys without a command, such as the arrows, keep the base list's behaviour.
            if (command == 0) {
                CRMListCtrl::keyPressEvent(event);
                return;
            }
            // The key counts as handled even if the command finds nothing to do, so it does not go
            // on to the parent widget.
            event->accept();
            OnCommand(command);
        },
        ReportTo("Tarvex: error"));
}

// The base class handles the click before OnDoubleClick reads the selection.
void CResultListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    CRMListCtrl::mouseDoubleClickEvent(event);
    event->accept();
    QRVRunOutermost(
        "CResultListCtrl::mouseDoubleClickEvent()", [this] { OnDoubleClick(); }, ReportTo("Tarvex: error"));
}
