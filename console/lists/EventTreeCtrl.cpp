/*
 * Turns selections, menu choices, keys and drops on the tree into launched dialogs or direct edits
 * of the client's mirror. Menu entries, double clicks and the keys taken here meet in
 * OnTreeCommand, which passes each to one handler; the handlers read the selection themselves, so
 * no object travels with a command. Most edits are handed to the setup and merge launch functions,
 * while deleting a run and completing a drop change modify copies and then synchronise here. A
 * drag passes through OnStartDrag, OnDragOver and OnDrop, which share the dragged id and the drop
 * highlight. InitializeTree must come first, because without a launcher the launching commands do
 * nothing.
 */
#include "console/lists/EventTreeCtrl.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QMenu>

#include <algorithm>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/CompetitorCopyLoop.h"
#include "console/lists/ListPictures.h"
#include "console/lists/QuestionDialog.h"
#include "console/merges/MergesLaunch.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "console/setup/SetupLaunch.h"
#include "controls/QRVMenu.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace {

// The top bit marks an event id: 0x80000005 passes, 0x40000005 and 0x00000005 do not. The no-id
// value is ruled out separately, so an empty spot in the tree is not taken for a group.
bool IsEventItem(DWORD id) {
    return id != QRV_NO_ID && (id & 0x80000000) != 0;
}
// Both top bits count here: they must be 01. 0x40000005 masked with 0xC0000000 gives 0x40000000
// and is a run; 0x80000005 gives 0x80000000 and is not. An id that passes neither test is looked
// up as a merge when dragged.
bool IsRunItem(DWORD id) {
    return (id & 0xC0000000) == 0x40000000;
}

// An invalid index, as indexAt returns over empty space, becomes QRV_NO_ID, so callers can test
// the id without checking the index first.
DWORD ItemID(const QModelIndex& item) {
    return item.isValid() ? item.data(CRMTreeModel::kIdRole).toUInt() : QRV_NO_ID;
}

}  // namespace

// The menu pictures are made once here because TrackMenu hands out the address of this list each
// time it builds a menu.
CEventTreeCtrl::CEventTreeCtrl(QWidget* parent) : CRMTreeCtrl(parent) {
    m_dragSource = true;
    m_dropTarget = true;
    ListPicture::MakeMenuPictures(m_menuPictures);
}

// Defined here and not in the header because m_ownQuestions needs the complete CCopyQuestions to
// delete it, and the header only declares that class.
CEventTreeCtrl::~CEventTreeCtrl() = default;

// Until this has run, m_accelerators is false and keyPressEvent leaves every key to the base tree;
// the launcher is null as well, so commands that open dialogs return without effect.
void CEventTreeCtrl::InitializeTree(CQRVInterface* look, CLauncher* launcher, CRMListCtrl* competitorSource,
                                    int mode) {
    QRV_TRY {
        Initialize(false, true, false, false);
        m_look = look;
        m_launcher = launcher;
        m_competitorSource = competitorSource;
        m_mode = mode;
        m_accelerators = true;
    }
    QRV_CATCH("CEventTreeCtrl::InitializeTree()")
}

// Chosen anew at each call, so a prompter set later is used from the next question on.
CLauncherPrompter& CEventTreeCtrl::Prompter() {
    return m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
}

// A lent object wins; otherwise the tree makes its own at the first call and keeps it for later
// ones. It is built with the look and client known at that moment, so InitializeTree and the
// client must be set before the first competitor drop.
CCopyQuestions& CEventTreeCtrl::Questions() {
    if (m_questions != nullptr)
        return *m_questions;
    // Made on demand, so a tree that never receives competitors, or has lent questions, creates no
    // dialog object.
    if (!m_ownQuestions)
        m_ownQuestions = std::make_unique<CDialogCopyQuestions>(m_look, Client());
    return *m_ownQuestions;
}

// Gathers all that BuildContextMenu needs into one value, so the menu is built from the selection
// as it was at this moment and not from the live tree.
CTreeMenuSelection CEventTreeCtrl::GetMenuSelection() const {
    CTreeMenuSelection selection;
    selection.event = GetSelectedEvent();
    selection.run = GetSelectedRun();
    selection.merge = GetSelectedMerge();
    selection.shownEvent = GetModel()->GetEventID();
    selection.mergesListed = GetModel()->GetShowMerges();
    return selection;
}

// Without a client the list is empty, since the entries' names and gray states are looked up in
// the mirror.
std::vector<CTreeMenuEntry> CEventTreeCtrl::GetContextMenu() const {
    QRV_TRY {
        if (Client() == nullptr)
            return {};
        return BuildContextMenu(*Client(), GetMenuSelection());
    }
    QRV_CATCH("CEventTreeCtrl::GetContextMenu()")
}

// Blocks until the user chooses or dismisses the menu, and the mirror may change meanwhile.
// Callers therefore keep ids across this call and look records up again afterwards.
DWORD CEventTreeCtrl::TrackMenu(const std::vector<CTreeMenuEntry>& entries, QPoint screenPoint) {
    QRV_TRY {
        CQRVMenu menu;
        menu.CreatePopupMenu();
        for (const CTreeMenuEntry& entry : entries) {
            // A grayed entry stays visible but cannot be chosen, so its command is not returned
            // from here.
            const DWORD flags = entry.grayed ? MF_GRAYED : MF_STRING;
            if (entry.IsSeparator())
                menu.AppendItem(QString(), 0, 0);
            else if (entry.picture >= 0)
                menu.AppendItem(ToQString(entry.text), flags, entry.command, &m_menuPictures, entry.picture);
            else
                menu.AppendItem(ToQString(entry.text), flags, entry.command);
            // The default entry can only be marked once it is appended: it is then the last item,
            // at index count - 1. With five items so far, that is index 4.
            if (entry.isDefault)
                menu.GetPopup()->setDefaultAction(menu.GetItemAction(menu.GetMenuItemCount() - 1));
        }
        return menu.TrackPopupMenu(screenPoint);
    }
    QRV_CATCH("CEventTreeCtrl::TrackMenu()")
}

// ---- commands ----------------------------------------------------------------------------------

bool CEventTreeCtrl::OnTreeCommand(DWORD command) {
    // The generic delete and edit commands resolve to a run, merge or group from the selection;
    // the specific ones go straight to their handler. A handled command gives the focus back to
    // the tree, since its menu or dialog may have taken it. An unhandled one leaves the focus
    // alone and returns false.
    QRV_TRY {
        using namespace EventTreeCommand;
        bool handled = true;
        switch (command) {
            case kDelete:
                OnDelete();
                break;
            case kEdit:
                OnEdit();
                break;
            // Handled stays true for these two, so the keys that produce them are used up and do
            // not reach the base tree.
            case kAdd:
            case kSelectAll:
                break;
            case kAddGroup:
                OnAddGroup();
                break;
            case kEditGroup:
                OnEditGroup();
                break;
            case kDeleteGroup:
                OnDeleteGroup();
                break;
            case kAddRun:
                OnAddRun();
                break;
            case kEditRun:
                OnEditRun();
                break;
            case kAddQuickMerge:
                OnAddQuickMerge();
                break;
            case kAddMerge:
                OnAddMerge();
                break;
            case kEditMerge:
                OnEditMerge();
                break;
            case kDeleteRun:
                OnDeleteRun();
                break;
            case kDeleteMerge:
                OnDeleteMerge();
                break;
            default:
                // Anything not listed is offered to the base tree, whose answer decides the result
                // and whether the focus is set.
                handled = OnCommand(static_cast<int>(command));
                break;
        }
        if (handled)
            setFocus();
        return handled;
    }
    QRV_CATCH("CEventTreeCtrl::OnTreeCommand()")
}

// The run is tested first, then the merge, then the group, so the most specific selected object is
// the one deleted. During a label edit nothing happens, so a delete cannot hit the object whose
// name is being typed.
void CEventTreeCtrl::OnDelete() {
    QRV_TRY {
        if (state() == QAbstractItemView::EditingState)
            return;
        if (GetSelectedRun() != QRV_NO_ID)
            OnDeleteRun();
        else if (GetSelectedMerge() != QRV_NO_ID)
            OnDeleteMerge();
        else if (GetSelectedEvent() != QRV_NO_ID)
            OnDeleteGroup();
    }
    QRV_CATCH("CEventTreeCtrl::OnDelete()")
}

// Uses the same order as OnDelete: a selected run or merge takes precedence over a selected group.
void CEventTreeCtrl::OnEdit() {
    QRV_TRY {
        if (GetSelectedRun() != QRV_NO_ID)
            OnEditRun();
        else if (GetSelectedMerge() != QRV_NO_ID)
            OnEditMerge();
        else if (GetSelectedEvent() != QRV_NO_ID)
            OnEditGroup();
    }
    QRV_CATCH("CEventTreeCtrl::OnEdit()")
}

// The new group belongs to the event the whole tree shows, so this takes the model's event id and
// not the selection; it works with nothing selected.
void CEventTreeCtrl::OnAddGroup() {
    QRV_TRY {
        const DWORD event = GetModel()->GetEventID();
        if (event != QRV_NO_ID && m_launcher != nullptr)
            setuplaunch::AddGroup(*m_launcher, event);
    }
    QRV_CATCH("CEventTreeCtrl::OnAddGroup()")
}

void CEventTreeCtrl::OnEditGroup() {
    QRV_TRY {
        const DWORD event = GetSelectedEvent();
        if (event != QRV_NO_ID && m_launcher != nullptr)
            setuplaunch::EditEvent(*m_launcher, event);
    }
    QRV_CATCH("CEventTreeCtrl::OnEditGroup()")
}

void CEventTreeCtrl::OnDeleteGroup() {
    QRV_TRY {
        const DWORD event = GetSelectedEvent();
        if (event != QRV_NO_ID && m_launcher != nullptr)
            setuplaunch::DeleteEvent(*m_launcher, event);
    }
    QRV_CATCH("CEventTreeCtrl::OnDeleteGroup()")
}

// The new run goes into the selected event, not the event shown by the tree; with none selected
// nothing is launched.
void CEventTreeCtrl::OnAddRun() {
    QRV_TRY {
        const DWORD event = GetSelectedEvent();
        if (event != QRV_NO_ID && m_launcher != nullptr)
            setuplaunch::AddRun(*m_launcher, event);
    }
    QRV_CATCH("CEventTreeCtrl::OnAddRun()")
}

void CEventTreeCtrl::OnEditRun() {
    QRV_TRY {
        const DWORD run = GetSelectedRun();
        if (run != QRV_NO_ID && m_launcher != nullptr)
            setuplaunch::EditRun(*m_launcher, run);
    }
    QRV_CATCH("CEventTreeCtrl::OnEditRun()")
}

// Differs from OnAddMerge only in the mode passed on: kSimple here, kFull there.
void CEventTreeCtrl::OnAddQuickMerge() {
    QRV_TRY {
        const DWORD event = GetSelectedEvent();
        if (event != QRV_NO_ID && m_launcher != nullptr)
            mergeslaunch::NewMerge(*m_launcher, event, mergeslaunch::EMergeMode::kSimple);
    }
    QRV_CATCH("CEventTreeCtrl::OnAddQuickMerge()")
}

void CEventTreeCtrl::OnAddMerge() {
    QRV_TRY {
        const DWORD event = GetSelectedEvent();
        if (event != QRV_NO_ID && m_launcher != nullptr)
            mergeslaunch::NewMerge(*m_launcher, event, mergeslaunch::EMergeMode::kFull);
    }
    QRV_CATCH("CEventTreeCtrl::OnAddMerge()")
}

void CEventTreeCtrl::OnEditMerge() {
    QRV_TRY {
        const DWORD merge = GetSelectedMerge();
        if (merge != QRV_NO_ID && m_launcher != nullptr)
            mergeslaunch::EditMerge(*m_launcher, merge);
    }
    QRV_CATCH("CEventTreeCtrl::OnEditMerge()")
}

void CEventTreeCtrl::OnDeleteMerge() {
    QRV_TRY {
        const DWORD merge = GetSelectedMerge();
        if (merge != QRV_NO_ID && m_launcher != nullptr)
            mergeslaunch::DeleteMerge(*m_launcher, merge);
    }
    QRV_CATCH("CEventTreeCtrl::OnDeleteMerge()")
}

// Sets the deleted flag on a modify copy and synchronises, rather than taking the run out of the
// mirror. A run that is missing or has the running flag is left alone, and this is tested both
// before and after the question, because timing may start while the question is open. The text
// gets an extra warning paragraph when the run has data. The menu grays a running run too, but the
// Delete key comes here without passing the menu.
void CEventTreeCtrl::OnDeleteRun() {
    QRV_TRY {
        const DWORD runId = GetSelectedRun();
        CRMComm* client = Client();
        const CRun* run = client != nullptr && runId != QRV_NO_ID ? client->RunFind(runId) : nullptr;
        if (run == nullptr || (run->GetFlags() & kRunFlagRunning) != 0)
            return;
        std::string text = CProgramContext::Translate("lgMsgGeneral_Delete_Run", run->GetName());
        if ((run->GetFlags() & kRunFlagHasData) != 0)
            text += "\r\n\r\n" + CProgramContext::Translate("lgMsgWarning_This_Delete_the_Results");
        if (!Prompter().AskYesNo(CProgramContext::Translate("lgTitle_Confirm_Run_Delete"), text, true))
            return;
        // The question let the mirror change: the run is looked up again.
        run = client->RunFind(runId);
        if (run == nullptr || (run->GetFlags() & kRunFlagRunning) != 0)
            return;
        CModifyRun* copy = client->RunGetModify(run);
        if (copy == nullptr)
            return;
        copy->SetFlags(static_cast<WORD>(copy->GetFlags() | kRunFlagDeleted));
        client->Synchronize();
    }
    QRV_CATCH("CEventTreeCtrl::OnDeleteRun()")
}

// ---- mouse and keys ----------------------------------------------------------------------------

void CEventTreeCtrl::contextMenuEvent(QContextMenuEvent* event) {
    // The item under the pointer is selected before the menu is built, because both the entries
    // and the later command work on the selection. A click on empty space keeps the previous
    // selection, and the menu is then for that one. Command 0 means the menu was dismissed.
    QRV_TRY {
        const QModelIndex item = indexAt(viewport()->mapFromGlobal(event->globalPos()));
        if (item.isValid())
            SelectItem(item);
        event->accept();
        const DWORD command = TrackMenu(GetContextMenu(), event->globalPos());
        if (command != 0)
            OnTreeCommand(command);
    }
    QRV_CATCH("CEventTreeCtrl::contextMenuEvent()")
}

// The base class goes first so that its own handling of the click is done before the selection is
// read. A selected group launches nothing here.
void CEventTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    CRMTreeCtrl::mouseDoubleClickEvent(event);
    QRV_TRY {
        if (GetSelectedRun() != QRV_NO_ID)
            OnTreeCommand(EventTreeCommand::kEditRun);
        else if (GetSelectedMerge() != QRV_NO_ID)
            OnTreeCommand(EventTreeCommand::kEditMerge);
    }
    QRV_CATCH("CEventTreeCtrl::mouseDoubleClickEvent()")
}

// Translates a key into a tree command and leaves the rest to the base class. The keypad modifier
// is masked out first: the keypad's Enter arrives with it set and would otherwise fail the
// comparison with NoModifier.
void CEventTreeCtrl::keyPressEvent(QKeyEvent* event) {
    QRV_TRY {
        // While a label is renamed the keys belong to its edit box.
        if (!m_accelerators || !GetModel()->IsLabelEditingAllowed() ||
            state() == QAbstractItemView::EditingState) {
            CRMTreeCtrl::keyPressEvent(event);
            return;
        }
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        DWORD command = 0;
        switch (event->key()) {
            case Qt::Key_Delete:
                // Modifiers are compared exactly, so Shift+Delete or Ctrl+Shift+Delete gives no
                // command and goes to the base tree.
                if (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier)
                    command = EventTreeCommand::kDelete;
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (modifiers == Qt::NoModifier)
                    command = EventTreeCommand::kEdit;
                break;
            case Qt::Key_Insert:
                // Shift has to be told apart here, because the same key means edit with it and add
                // without it.
                if (modifiers == Qt::ShiftModifier)
                    command = EventTreeCommand::kEdit;
                else if (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier)
                    command = EventTreeCommand::kAdd;
                break;
            case Qt::Key_A:
                if (modifiers == Qt::ControlModifier)
                    command = EventTreeCommand::kSelectAll;
                break;
            default:
                break;
        }
        if (command == 0) {
            // Command 0 stands for a key or modifier combination not used here, which keeps its
            // normal meaning in the base tree.
            CRMTreeCtrl::keyPressEvent(event);
            return;
        }
        event->accept();
        OnTreeCommand(command);
    }
    QRV_CATCH("CEventTreeCtrl::keyPressEvent()")
}

// ---- drag and drop -----------------------------------------------------------------------------

BOOL CEventTreeCtrl::OnStartDrag(const QModelIndex& item) {
    // Returning false refuses the drag. The drag text and m_draggedId are set only once a record
    // has been found, so a refused drag leaves the earlier values in place.
    QRV_TRY {
        CRMComm* client = Client();
        const DWORD id = ItemID(item);
        if (client == nullptr || id == QRV_NO_ID)
            return false;
        std::string text;
        if (const CRun* run = IsRunItem(id) ? client->RunFind(id) : nullptr) {
            text = run->GetName();
            // A run "Heat 1" in group "Men" is shown as "Heat 1 -- Men"; if the group is not in
            // the mirror, the name stands alone.
            if (const Cevent* group = client->EventFind(run->GetEventID()))
                text += " -- " + group->GetName();
        } else if (const CMerge* merge = !IsEventItem(id) ? client->MergeFind(id) : nullptr) {
            text = merge->GetName();
            if (const Cevent* event = client->EventFind(merge->GetEventID()))
                text += " -- " + event->GetName();
        } else {
            // Groups end here, as do ids whose record is no longer in the mirror.
            return false;
        }
        m_dragText = ToQString(text);
        m_draggedId = id;
        return true;
    }
    QRV_CATCH("CEventTreeCtrl::OnStartDrag()")
}

// The source widget decides what is being dragged: the tree itself means a run or merge, the
// competitor list means competitors, and anything else is refused with the forbidden cursor. The
// null test matters because the competitor pointer becomes null when that list is destroyed, and a
// null source would then match it.
BOOL CEventTreeCtrl::OnDragOver(QWidget* source, QPoint screenPoint) {
    QRV_TRY {
        if (source == this)
            return OnDragOverRun(screenPoint);
        if (source != nullptr && source == m_competitorSource.data())
            return OnDragOverCompetitors(source, screenPoint);
        viewport()->setCursor(Qt::ForbiddenCursor);
        return false;
    }
    QRV_CATCH("CEventTreeCtrl::OnDragOver()")
}

// Returns true only when the highlight moves, so the viewport is not repainted for every mouse
// step over the same row. Any column counts as the row's first one. Over empty space the target is
// invalid, which clears the highlight. A merge can be highlighted, but OnDropItem refuses it.
BOOL CEventTreeCtrl::OnDragOverRun(QPoint screenPoint) {
    QRV_TRY {
        viewport()->setCursor(Qt::ArrowCursor);
        QModelIndex target = indexAt(viewport()->mapFromGlobal(screenPoint)).siblingAtColumn(0);
        // Runs are dropped into groups: a run stands for the group that holds it.
        if (IsRunItem(ItemID(target)))
            target = target.parent();
        if (target == GetDropHighlight())
            return false;
        SetDropHighlight(target);
        m_dropItem = target;
        viewport()->repaint();
        return true;
    }
    QRV_CATCH("CEventTreeCtrl::OnDragOverRun()")
}

// Here a run stays the target and is not replaced by its group, since competitors can be dropped
// into a run. The base version is named explicitly: a plain OnDragOver call would come back to the
// override and recurse without end.
BOOL CEventTreeCtrl::OnDragOverCompetitors(QWidget* source, QPoint screenPoint) {
    QRV_TRY {
        viewport()->setCursor(Qt::ArrowCursor);
        return CRMTreeCtrl::OnDragOver(source, screenPoint);
    }
    QRV_CATCH("CEventTreeCtrl::OnDragOverCompetitors()")
}

// The target is whatever was last highlighted, not the pointer's position at release. Highlight
// and drop item are cleared afterwards on both paths, also when there was no valid target.
void CEventTreeCtrl::OnDrop(QWidget* source) {
    QRV_TRY {
        const QModelIndex target = GetDropHighlight();
        if (target.isValid() && source != nullptr) {
            // Read before any menu opens, because an index may no longer fit the model after the
            // mirror has changed, while the id can still be looked up.
            const DWORD targetId = ItemID(target);
            if (source == this)
                OnDropItem(targetId);
            else if (source == m_competitorSource.data())
                OnDropCompetitors(m_competitorSource.data(), targetId);
        }
        SetDropHighlight(QModelIndex());
        m_dropItem = QPersistentModelIndex();
    }
    QRV_CATCH("CEventTreeCtrl::OnDrop()")
}

// Only a group is accepted as target. The dragged id is cleared only after a completed drop; a
// cancelled menu or a vanished record leaves it as it was.
void CEventTreeCtrl::OnDropItem(DWORD targetId) {
    QRV_TRY {
        CRMComm* client = Client();
        if (client == nullptr || !IsEventItem(targetId))
            return;
        const DWORD dragged = m_draggedId;
        const bool isRun = IsRunItem(dragged);
        const DWORD choice = TrackMenu(BuildDropMenu(isRun, false), QCursor::pos());
        if (choice != EventTreeCommand::kCopyHere && choice != EventTreeCommand::kMoveHere)
            return;
        // Looked up after the menu: the mirror may have changed while it was open.
        if (isRun) {
            const CRun* run = client->RunFind(dragged);
            // The target group is looked up as well, so nothing is assigned to a group that was
            // deleted while the menu was open.
            if (run == nullptr || client->EventFind(targetId) == nullptr)
                return;
            if (choice == EventTreeCommand::kMoveHere) {
                if (CModifyRun* moved = client->RunGetModify(run))
                    moved->SetEventID(targetId);
            } else {
                CModifyRun* copy = client->RunGetNew();
                // Name and group are set after CopyFrom so that the copied values do not overwrite
                // them. "Heat 1" becomes "Copy of Heat 1" in English and lands in the target
                // group.
                copy->CopyFrom(*run);
                copy->SetName(CProgramContext::Translate("lgLabel_Copy_of") + " " + run->GetName());
                copy->SetEventID(targetId);
            }
        } else {
            const CMerge* merge = client->MergeFind(dragged);
            // The menu offers no copy for a merge; this test keeps the rule here too.
            if (merge == nullptr || choice != EventTreeCommand::kMoveHere ||
                client->EventFind(targetId) == nullptr)
                return;
            if (CModifyMerge* moved = client->MergeGetModify(merge))
                moved->SetEventID(targetId);
        }
        client->Synchronize();
        m_draggedId = QRV_NO_ID;
    }
    QRV_CATCH("CEventTreeCtrl::OnDropItem()")
}

// The source is the object selected in the tree, not the list itself. A target must be an existing
// run or group, so a merge is refused. The selected rows are sorted because Qt promises no order
// for them, and competitors are then handled from top to bottom. The list is read only before the
// menu opens; afterwards the guarded m_competitorSource is tested again, since the list may be
// destroyed while a question is shown.
void CEventTreeCtrl::OnDropCompetitors(CRMListCtrl* list, DWORD targetId) {
    QRV_TRY {
        CRMComm* client = Client();
        const DWORD sourceId = ItemID(GetSelectedItem());
        if (client == nullptr || list == nullptr || sourceId == QRV_NO_ID || targetId == sourceId)
            return;
        const bool targetIsRun = IsRunItem(targetId);
        if (targetIsRun ? client->RunFind(targetId) == nullptr
                        : !IsEventItem(targetId) || client->EventFind(targetId) == nullptr)
            return;
        // The rows' competitor ids, ascending by row, taken before anything can change them.
        std::vector<int> rows;
        for (const QModelIndex& row : list->selectionModel()->selectedRows())
            rows.push_back(row.row());
        std::sort(rows.begin(), rows.end());
        std::vector<DWORD> ids;
        for (int row : rows)
            ids.push_back(list->RowGetID(row));

        const CRun* sourceRun = IsRunItem(sourceId) ? client->RunFind(sourceId) : nullptr;
        const bool moveGrayed = sourceRun != nullptr && (sourceRun->GetFlags() & kRunFlagHasData) != 0;
        const DWORD choice = TrackMenu(BuildDropMenu(true, moveGrayed), QCursor::pos());
        if (choice != EventTreeCommand::kCopyHere && choice != EventTreeCommand::kMoveHere)
            return;
        const bool move = choice == EventTreeCommand::kMoveHere;

        CCompetitorCopyLoop loop(*client, Questions(), targetId, true);
        for (DWORD id : ids) {
            // Looked up inside the loop because copying an earlier competitor may have asked a
            // question and let the mirror change. One that has gone is skipped without a message.
            const CBaseCompetitor* competitor = client->CompetitorFind(sourceId, id);
            if (competitor == nullptr)
                continue;
            const CCompetitorCopyLoop::EOutcome outcome = loop.Copy(*competitor);
            // Tested before the removal below, so the competitor at which the user cancels stays
            // in the source. Earlier ones keep their result: cancelling at the third of five
            // leaves the first two copied or moved, and the synchronisation after the loop still
            // runs.
            if (loop.IsCancelled()) {
                const std::string aborted = CProgramContext::Translate("lgMsgGeneral_Import_Aborted");
                Questions().Inform(aborted, aborted);
                break;
            }
            // With any other outcome the target did not take the competitor, and removing it from
            // the source would lose it.
            if (move && (outcome == CCompetitorCopyLoop::EOutcome::kAdded ||
                         outcome == CCompetitorCopyLoop::EOutcome::kUpdated))
                client->CompetitorRemove(sourceId, id);
        }
        loop.Synchronize();
        if (move && m_competitorSource)
            m_competitorSource->SelectAllRows(false);
    }
    QRV_CATCH("CEventTreeCtrl::OnDropCompetitors()")
}
