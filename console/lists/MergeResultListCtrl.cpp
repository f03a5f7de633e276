/*
 * Shows the results of one merge and lets the operator edit, remove, print, export and drag its
 * rows. Initialize comes first and joins the merges' observers; ConnectMerge then picks the merge
 * and opens its view once it is calculated. m_mergeId ties everything together: it stays set while
 * results are still awaited, so that OnNotify can connect again when the merge changes. Menu
 * commands, keys and double clicks meet in OnCommand, while edits of positions go through
 * CMergePositionModel and are not made in the list itself.
 */
#include "console/lists/MergeResultListCtrl.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>

#include <algorithm>
#include <optional>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/importexport/ImportExportLaunch.h"
#include "console/launch/ConsoleServices.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/CompetitorListRules.h"
#include "console/lists/ListPictures.h"
#include "console/lists/MergePositionModel.h"
#include "console/lists/ResultBands.h"
#include "console/lists/RunResultListCtrl.h"
#include "console/print/output/PrintLaunch.h"
#include "console/registration/RegistrationLaunch.h"
#include "console/resultcontrols/ResultPictures.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/Data.h"
#include "datamodel/Merge.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

// White on red marks tied totals in a points merge.
constexpr COLORREF kTieText = RGB(255, 255, 255);
constexpr COLORREF kTieBackground = RGB(255, 0, 0);

}  // namespace

CMergeResultListCtrl::CMergeResultListCtrl(QWidget* parent) : CResultListBase(parent) {
    QRV_TRY {
        setObjectName(QStringLiteral("MergeResultList"));
        // Rows are dragged within the list to a new position.
        m_dragSource = true;
        m_dropTarget = true;
    }
    QRV_CATCH("CMergeResultListCtrl::CMergeResultListCtrl()")
}

// An exception leaving a destructor would end the program, so failures are reported instead.
// Detaching keeps the merges from notifying a list that no longer exists.
CMergeResultListCtrl::~CMergeResultListCtrl() {
    QRVRunOutermost(
        "CMergeResultListCtrl::~CMergeResultListCtrl()",
        [this] {
            // Without a client there is nothing left to detach from.
            if (GetRMComm() != nullptr)
                CMergesObserver::Detach(GetRMComm()->GetBaseDataComm());
        },
        ReportTo("The merge result list did not leave the merges"));
}

// Call it before ConnectMerge: without the observer attached here, the list would not hear that an
// awaited calculation has finished. The services are kept for their launcher, which serves until
// SetLaunchers names another.
void CMergeResultListCtrl::Initialize(CQRVInterface* look, const SConsoleServices* services) {
    QRV_TRY {
        m_look = look;
        m_services = services;
        if (GetRMComm() != nullptr)
            CMergesObserver::Attach(GetRMComm()->GetBaseDataComm());
    }
    QRV_CATCH("CMergeResultListCtrl::Initialize()")
}

void CMergeResultListCtrl::SetLaunchers(CLauncher* launcher) {
    m_launcher = launcher;
}

// A launcher set directly wins over the one in the services. The result may be null, which each
// command that needs a launcher checks first.
CLauncher* CMergeResultListCtrl::Launcher() const {
    return m_launcher != nullptr ? m_launcher : m_services != nullptr ? m_services->launcher : nullptr;
}

// Looked up afresh on each call instead of keeping a pointer, so a merge deleted meanwhile gives
// null and not a stale object. A non-null result also proves that there is a client, which the
// edits below rely on.
CBaseMerge* CMergeResultListCtrl::GetMerge() const {
    CRMComm* client = GetRMComm();
    return client != nullptr && m_mergeId != QRV_NO_ID ? client->MergeFind(m_mergeId) : nullptr;
}

// Goes by the row's id, not its place, so it holds for any sort order. Null when the item has no
// id or the merge no longer has the row.
const CBaseMergeRow* CMergeResultListCtrl::MergeRowAt(int item) const {
    const CBaseMerge* merge = GetMerge();
    const DWORD rowId = RowGetID(item);
    return merge != nullptr && rowId != QRV_NO_ID ? merge->MergeRowFind(rowId) : nullptr;
}

// An unknown merge changes nothing, so the list keeps what it showed. Otherwise the id is stored
// even when the merge is not calculated yet: the list then stays empty with a text saying so, and
// the next modification of the merge leads back here. A kind without a setup name is shown without
// loading columns.
void CMergeResultListCtrl::ConnectMerge(DWORD mergeId) {
    QRV_TRY {
        CRMComm* client = GetRMComm();
        const CBaseMerge* merge = client != nullptr ? client->MergeFind(mergeId) : nullptr;
        if (merge == nullptr)
            return;
        SetEmptyText(CProgramContext::Translate("lgLabel_Results_Available_When_Calculated"));
        m_mergeId = mergeId;
        if (!CMergePositionModel::IsCalculated(merge->GetFlags())) {
            // Results of an earlier connection must not stay visible while this merge awaits its
            // calculation.
            if (GetView() != nullptr)
                Disconnect();
            // The empty text may have changed without any change of rows, so a repaint is asked
            // for.
            viewport()->update();
            return;
        }
        SetEmptyText(CProgramContext::Translate("lgLabel_No_Results_to_Display"));
        Connect(kViewName, 1, CParameters("UniqueID", mergeId), 0);
        SetSortColumn("lgHeader_Pos", 1);
        const std::string setup = CMergePositionModel::SetupName(merge->GetMergeKind());
        if (!setup.empty())
            LoadColumns(setup, true, CMergePositionModel::DefaultColumns(merge->GetMergeKind()));
    }
    QRV_CATCH("CMergeResultListCtrl::ConnectMerge()")
}

// The run-name columns are taken out of the list itself before saving, because they depend on the
// merge's runs and not on its kind. A caller that goes on showing the list must add them again, as
// OnChooseColumns does through OnListStructure.
void CMergeResultListCtrl::SaveSetup() {
    QRV_TRY {
        const CBaseMerge* merge = GetMerge();
        if (merge == nullptr)
            return;
        RemoveMatchingColumns(CMergePositionModel::kRunNameColumn);
        const std::string setup = CMergePositionModel::SetupName(merge->GetMergeKind());
        if (!setup.empty())
            SaveColumns(setup);
    }
    QRV_CATCH("CMergeResultListCtrl::SaveSetup()")
}

// Saving comes first: SaveSetup needs both the view's columns and m_mergeId, which tells the
// merge's kind. Without a view, as with a merge not yet calculated, there are no columns worth
// saving, and writing them would replace the operator's setup.
void CMergeResultListCtrl::DisconnectMerge() {
    QRV_TRY {
        if (m_mergeId != QRV_NO_ID && GetView() != nullptr)
            SaveSetup();
        Disconnect();
        m_mergeId = QRV_NO_ID;
    }
    QRV_CATCH("CMergeResultListCtrl::DisconnectMerge()")
}

// Only a modification of the merge shown here counts. The list is connected anew rather than
// refreshed because the flags may have changed: a finished calculation makes the results appear, a
// new request hides them. The operator's columns survive, as they are saved on the way out and
// loaded on the way in.
void CMergeResultListCtrl::OnNotify(ENotifyKind kind, CBaseMerge* merge) {
    QRV_TRY {
        if (kind != ENotifyKind::Modify || merge == nullptr || m_mergeId == QRV_NO_ID ||
            merge->GetID() != m_mergeId)
            return;
        const DWORD id = m_mergeId;
        DisconnectMerge();
        ConnectMerge(id);
    }
    QRV_CATCH("CMergeResultListCtrl::OnNotify()")
}

// Runs when the view's columns become known or change. It looks up the columns that pictures and
// drag text read from; a negative index means that the view lacks the column. The run-name columns
// are then added behind the chosen ones, since no saved setup contains them.
void CMergeResultListCtrl::OnListStructure(const std::string& pendingLayout) {
    QRV_TRY {
        CRMListCtrl::OnListStructure(pendingLayout);
        const CRMView* view = GetView();
        if (view == nullptr)
            return;
        m_penaltiesColumn = view->ColumnFind("lgHeader_HasPenalties");
        m_markerColumn = view->ColumnFind("lgHeader_Marker");
        m_nameColumn = view->ColumnFind("lgHeader_Name");
        m_totalPointsColumn = view->ColumnFind("lgHeader_TotalPoints");
        // Without a saved setup every column shows; choosing them keeps them when the run-name
        // columns are appended (appending to no choice would show the run names alone).
        if (GetModel()->GetChosenNames().empty()) {
            for (const std::string& name : GetModel()->GetShownColumnNames(true))
                if (!CMergePositionModel::IsRunNameColumn(name))
                    AddColumnIndex(name, false);
            InsertColumns();
        }
        for (const CColumn& column : view->GetColumns())
            if (CMergePositionModel::IsRunNameColumn(column.GetName()))
                InsertColumnIndex(column.GetName());
    }
    QRV_CATCH("CMergeResultListCtrl::OnListStructure()")
}

// Gives the row its usual colours first, then overrides them for the total of a points merge when
// it is tied. Neighbours are the rows listed directly above and below: with totals 40, 35, 35, 20
// both 35s turn red. Sorted on another column, equal totals that are not next to each other stay
// unmarked.
void CMergeResultListCtrl::GetCellColor(int rowIndex, int column, const CRMViewRow* row, COLORREF& background,
                                        COLORREF& text) {
    QRV_TRY {
        static const std::vector<COLORREF> kNoBands;
        CResultBands::RowColours(kNoBands, rowIndex, row != nullptr ? row->GetGroupID() : 1, false,
                                 m_backgroundColour, m_textColour, background, text);
        const CBaseMerge* merge = GetMerge();
        const CColumn* shown = GetModel()->GetListColumn(column);
        if (merge == nullptr || merge->GetMergeKind() != kMergeKindPoints || shown == nullptr ||
            shown->GetName() != "lgHeader_TotalPoints")
            return;
        const CBaseMergeRow* self = MergeRowAt(rowIndex);
        if (self == nullptr)
            return;
        auto pointsAt = [this](int item) -> std::optional<double> {
            // The first row asks for item -1 and the last for GetItemCount(); both give no value
            // and so no tie.
            const CBaseMergeRow* other = item >= 0 && item < GetItemCount() ? MergeRowAt(item) : nullptr;
            if (other == nullptr)
                return std::nullopt;
            return other->GetTotalsCell().GetMergePoints();
        };
        if (CMergePositionModel::IsTied(self->GetTotalsCell().GetMergePoints(), pointsAt(rowIndex - 1),
                                        pointsAt(rowIndex + 1))) {
            text = kTieText;
            background = kTieBackground;
        }
    }
    QRV_CATCH("CMergeResultListCtrl::GetCellColor()")
}

// The picture depends on the row alone, so it is the same whichever column asks. A missing marker
// cell counts as 0 and a penalty is read from the text "1". RowPicture's negative result is turned
// into the list model's own sign for no picture.
int CMergeResultListCtrl::GetImageData(int /*rowIndex*/, int /*column*/, const CRMViewRow* row) {
    QRV_TRY {
        if (row == nullptr)
            return CRMListModel::kNoImage;
        const CRMCell* marker = m_markerColumn >= 0 ? row->GetCell(m_markerColumn) : nullptr;
        const CRMCell* penalty = m_penaltiesColumn >= 0 ? row->GetCell(m_penaltiesColumn) : nullptr;
        const int picture =
            CResultBands::RowPicture(m_markerColumn >= 0, marker != nullptr ? marker->GetInteger() : 0,
                                     penalty != nullptr && penalty->GetText() == "1", false);
        return picture < 0 ? CRMListModel::kNoImage : picture;
    }
    QRV_CATCH("CMergeResultListCtrl::GetImageData()")
}

std::vector<DWORD> CMergeResultListCtrl::GetSelectedIDs() const {
    return SelectedRowIDs(true);
}

// The menu depends on how many rows are selected and on the totals of the first one, which is
// passed as null when nothing is selected or the merge no longer has that row. The flag is tested
// alone here, so unlike IsCalculated it also holds while a new calculation is asked for.
std::vector<CResultMenuEntry> CMergeResultListCtrl::GetContextMenu() const {
    QRV_TRY {
        const CBaseMerge* merge = GetMerge();
        if (merge == nullptr)
            return {};
        const std::vector<DWORD> ids = GetSelectedIDs();
        const CBaseMergeRow* first = ids.empty() ? nullptr : merge->MergeRowFind(ids.front());
        return ResultListRules::MergeMenu(static_cast<int>(ids.size()),
                                          first != nullptr ? &first->GetTotalsCell() : nullptr,
                                          (merge->GetFlags() & kMergeFlagEditorClears) != 0);
    }
    QRV_CATCH("CMergeResultListCtrl::GetContextMenu()")
}

// Menu commands and their keyboard twins share one handler. True means that the command belongs to
// this list, even if the handler then did nothing, for instance because the operator declined;
// false leaves it to the caller.
bool CMergeResultListCtrl::OnCommand(DWORD command) {
    QRV_TRY {
        using namespace MergeResultCommand;
        switch (command) {
            case kEdit:
            case CompetitorCommand::kAccelEdit:
                OnEditCompetitors();
                return true;
            case kRemove:
            case CompetitorCommand::kAccelDelete:
                OnRemoveRows();
                return true;
            case kColumns:
                OnChooseColumns();
                return true;
            case kPrint:
                OnPrint();
                return true;
            case kExport:
                OnExport();
                return true;
            default:
                return false;
        }
    }
    QRV_CATCH("CMergeResultListCtrl::OnCommand()")
}

// All selected competitors are queued first and shown with one call, so several can be edited in
// one go. The focus is then set back so that keys reach the list again.
void CMergeResultListCtrl::OnEditCompetitors() {
    QRV_TRY {
        CLauncher* launcher = Launcher();
        const std::vector<DWORD> ids = GetSelectedIDs();
        if (launcher == nullptr || GetMerge() == nullptr || ids.empty())
            return;
        for (DWORD id : ids)
            registrationlaunch::EditMergeCompetitor(*launcher, m_mergeId, id,
                                                    registrationlaunch::EShow::kQueue);
        registrationlaunch::ShowCompetitors(*launcher);
        setFocus();
    }
    QRV_CATCH("CMergeResultListCtrl::OnEditCompetitors()")
}

// The ids are taken before the question, so the answer applies to the rows selected when it was
// asked. RemoveRows looks the merge up again, so one deleted while the question was open does no
// harm. It also renumbers the rest, and the selection is cleared because its rows are going away.
void CMergeResultListCtrl::OnRemoveRows() {
    QRV_TRY {
        const std::vector<DWORD> ids = GetSelectedIDs();
        if (GetMerge() == nullptr || ids.empty())
            return;
        if (!Prompter().AskYesNo(CProgramContext::Translate("lgTitle_Confirm_Competitor_Delete"),
                                 CProgramContext::Translate("lgMsgGeneral_Delete_the_selected_competitors"),
                                 false))
            return;
        CMergePositionModel::RemoveRows(*GetRMComm(), m_mergeId, ids);
        SelectAllRows(false);
    }
    QRV_CATCH("CMergeResultListCtrl::OnRemoveRows()")
}

// Needs a view, as the choice is made among its columns. Saving has to come before
// OnListStructure, which puts back what SaveSetup took out.
void CMergeResultListCtrl::OnChooseColumns() {
    QRV_TRY {
        CLauncher* launcher = Launcher();
        if (launcher == nullptr || GetView() == nullptr)
            return;
        printlaunch::EditColumns(*launcher, this, GetView());
        // Saved at once; the run-name columns come back with the next structure.
        SaveSetup();
        OnListStructure(std::string());
    }
    QRV_CATCH("CMergeResultListCtrl::OnChooseColumns()")
}

// The merge's kind chooses the template, and the merge's id is the parameter that the print is
// filled by.
void CMergeResultListCtrl::OnPrint() {
    QRV_TRY {
        const CBaseMerge* merge = GetMerge();
        CLauncher* launcher = Launcher();
        if (launcher == nullptr || merge == nullptr)
            return;
        printlaunch::Print(*launcher, CParameters("UniqueID", m_mergeId),
                           CMergePositionModel::TemplateName(merge->GetMergeKind()), this);
    }
    QRV_CATCH("CMergeResultListCtrl::OnPrint()")
}

void CMergeResultListCtrl::OnExport() {
    QRV_TRY {
        CLauncher* launcher = Launcher();
        if (launcher == nullptr || GetMerge() == nullptr)
            return;
        importexportlaunch::ExportResult(*launcher, m_mergeId, this);
    }
    QRV_CATCH("CMergeResultListCtrl::OnExport()")
}

// The list does not move the row itself: the new order appears when the changed rows come back. If
// the row already has that position, ApplyMove sends nothing, even after a yes.
void CMergeResultListCtrl::SetNewPosition(DWORD rowId, WORD newPosition) {
    QRV_TRY {
        const CBaseMerge* merge = GetMerge();
        const CBaseMergeRow* row = merge != nullptr ? merge->MergeRowFind(rowId) : nullptr;
        if (row == nullptr)
            return;
        const std::string name = row->GetTotalsCell().GetCombinedName();
        if (!Prompter().AskYesNo(CProgramContext::Translate("lgTitle_Apply_Position"),
                                 CProgramContext::Translate("lgMsgGeneral_Apply_New_Position", name,
                                                            static_cast<int>(newPosition)),
                                 false))
            return;
        CMergePositionModel::ApplyMove(*GetRMComm(), m_mergeId, rowId, newPosition);
    }
    QRV_CATCH("CMergeResultListCtrl::SetNewPosition()")
}

// Refuses the drag for an item outside the list or without an id. The row is remembered by id
// because its place can change while it is dragged. The competitor's name, if the view has that
// column, becomes the drag text, and the row is deselected so that the selection can mark the
// target.
BOOL CMergeResultListCtrl::OnStartDrag(int item) {
    QRV_TRY {
        const DWORD rowId = RowGetID(item);
        if (GetMerge() == nullptr || item < 0 || item >= GetItemCount() || rowId == QRV_NO_ID)
            return false;
        CRMListCtrl::OnStartDrag(item);
        m_draggedRow = rowId;
        const CRMViewRow* row = GetModel()->GetRow(item);
        const CRMCell* name = row != nullptr && m_nameColumn >= 0 ? row->GetCell(m_nameColumn) : nullptr;
        m_dragText = name != nullptr ? ToQString(name->GetText()) : QString();
        selectionModel()->select(model()->index(item, 0),
                                 QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return true;
    }
    QRV_CATCH("CMergeResultListCtrl::OnStartDrag()")
}

// Only rows of this very list can be dropped; for any other source the drop row is not even
// tracked.
BOOL CMergeResultListCtrl::OnDragOver(QWidget* source, QPoint screenPoint) {
    QRV_TRY {
        return source == this && TrackDropRow(screenPoint);
    }
    QRV_CATCH("CMergeResultListCtrl::OnDragOver()")
}

// The move is handled before the base class ends the drag, while m_dropItem still tells the row
// under the pointer.
void CMergeResultListCtrl::OnDrop(QWidget* source) {
    QRV_TRY {
        if (source == this && m_dropItem >= 0)
            DropOnRow(m_dropItem);
        CRMListCtrl::OnDrop(source);
    }
    QRV_CATCH("CMergeResultListCtrl::OnDrop()")
}

// Dropping the row at position 6 on the one at position 2 asks for position 2, and the rows from 2
// to 5 then move down to 3 to 6. A drop on the dragged row itself is ignored. If the merge no
// longer has the target row, its place in the list serves instead, item 0 giving position 1.
void CMergeResultListCtrl::DropOnRow(int target) {
    QRV_TRY {
        const DWORD targetId = RowGetID(target);
        if (targetId == QRV_NO_ID || targetId == m_draggedRow || m_draggedRow == QRV_NO_ID)
            return;
        selectionModel()->select(model()->index(target, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The row dropped on gives its own position, whatever column the list is sorted on.
        const CBaseMergeRow* row = MergeRowAt(target);
        const WORD position = row != nullptr ? row->GetPosition() : static_cast<WORD>(target + 1);
        SetNewPosition(m_draggedRow, position);
    }
    QRV_CATCH("CMergeResultListCtrl::DropOnRow()")
}

// The keypad modifier is masked out so that a key on the number pad acts like its twin on the main
// keyboard. A key that is taken but has no command is swallowed and does not reach the base class.
void CMergeResultListCtrl::keyPressEvent(QKeyEvent* event) {
    QRV_TRY {
        const ResultListRules::SResultListKey action = ResultListRules::KeyAction(
            event->key(), static_cast<unsigned>((event->modifiers() & ~Qt::KeypadModifier).toInt()));
        if (!action.taken) {
            CRMListCtrl::keyPressEvent(event);
            return;
        }
        event->accept();
        if (action.command != 0)
            OnCommand(action.command);
    }
    QRV_CATCH("CMergeResultListCtrl::keyPressEvent()")
}

// The base class goes first, so the edit works on the selection it leaves. With nothing selected,
// OnEditCompetitors returns without opening anything.
void CMergeResultListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    CRMListCtrl::mouseDoubleClickEvent(event);
    event->accept();
    OnCommand(MergeResultCommand::kEdit);
}
