/*
 * Shows the competitors of one owner (a group, a run or the database) as a report or as an icon
 * view laid over it, and carries out the commands on them. Both views use one model and one
 * selection model; keys, menus and double clicks from either end in the virtual OnCommand. Rows
 * hold only ids: RowCompetitor looks the competitor up under m_shownId each time it is needed.
 * Changes are queued on the client and sent by one Synchronize per command. Call Initialize before
 * SetGroupAndRun or ConnectDatabase, as it supplies the client, the host and the view mode.
 * Database competitors reach a group or run through AddSelectedDatabaseCompetitors, whether
 * dropped or added by menu.
 */
#include "console/lists/CompetitorListCtrl.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QHelpEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolTip>

#include <algorithm>
#include <set>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/CompetitorCopyLoop.h"
#include "console/lists/CompetitorListRules.h"
#include "console/lists/EventTreeMenu.h"
#include "console/lists/ListPictures.h"
#include "console/lists/QuestionDialog.h"
#include "console/print/output/PrintLaunch.h"
#include "console/registration/RegistrationLaunch.h"
#include "controls/Profile.h"
#include "controls/QRVMenu.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseField.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

using namespace CompetitorListRules;

namespace {

// The icon view's entries read from the left whatever the first column's alignment.
class CIconDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base call fills the option from the model, alignment included, so the override has
        // to come after it.
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    }
};

// Both lists connect to this one view; the UniqueID parameter decides whose competitors it
// delivers.
constexpr const char* kView = "lgView_Competitors";
// Each list writes this key under its own kSection, so the two remember their view modes
// separately.
constexpr const char* kIconKey = "IconView";

// The copy's transponders and their drivers emptied; everything else stays.
void EmptyTransponders(CModifyCompetitor& copy) {
    // The copy is both source and target here, so what it holds must be saved before the next line
    // overwrites it.
    const CBaseCompetitor identity(copy);
    // Copying an empty competitor with its transponders clears the whole record. The second copy,
    // made without transponders, then brings back the rest and leaves the cleared transponders as
    // they are. In the other order everything would end up empty.
    copy.CopyFrom(CBaseCompetitor(), true);
    copy.CopyFrom(identity, false);
}

int ProfileInt(const char* section, const char* key, int fallback) {
    const CProfile* profile = CProfile::GetProgramProfile();
    // Without a program profile the caller's fallback decides, so a list still opens in a defined
    // view mode.
    return profile != nullptr ? profile->GetProfileInt(section, key, fallback) : fallback;
}

void WriteProfileInt(const char* section, const char* key, int value) {
    if (CProfile* profile = CProfile::GetProgramProfile())
        profile->WriteProfileInt(section, key, value);
}

}  // namespace

// ---- CCompetitorListCtrl --------------------------------------------------------------------------

CCompetitorListCtrl::CCompetitorListCtrl(QWidget* parent) : CRMListCtrl(parent) {
    // The icon list is a child widget, so Qt deletes it with this control. The filter goes on two
    // objects because Qt delivers mouse, tool tip and context menu events to the viewport but key
    // presses to the list that has the focus. Sharing the selection model keeps the selection when
    // the view is switched.
    QRV_TRY {
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        ListPicture::MakeMenuPictures(m_menuPictures);
        // The icon view: the same model and selection, laid out in columns.
        m_icons = new QListView(this);
        m_icons->setModel(model());
        m_icons->setSelectionModel(selectionModel());
        m_icons->setViewMode(QListView::ListMode);
        m_icons->setFlow(QListView::TopToBottom);
        m_icons->setWrapping(true);
        m_icons->setResizeMode(QListView::Adjust);
        m_icons->setMovement(QListView::Static);
        m_icons->setUniformItemSizes(true);
        m_icons->setGridSize(QSize(kIconColumnWidth, 20));
        m_icons->setIconSize(QSize(16, 16));
        m_icons->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_icons->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_icons->setDragEnabled(false);
        m_icons->setFrameShape(QFrame::NoFrame);
        m_icons->setItemDelegate(new CIconDelegate(m_icons));
        m_icons->viewport()->installEventFilter(this);
        m_icons->installEventFilter(this);
        m_icons->hide();
        connect(m_icons, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex&) { OnDoubleClick(); });
    }
    QRV_CATCH("CCompetitorListCtrl::CCompetitorListCtrl()")
}

CCompetitorListCtrl::~CCompetitorListCtrl() {
    // Qt deletes the child list only in the QWidget destructor, when this class's part of the
    // object is already gone. Taking the filters off first keeps late events of the icon list from
    // being sent here.
    if (m_icons != nullptr) {
        m_icons->viewport()->removeEventFilter(this);
        m_icons->removeEventFilter(this);
    }
}

CLauncherPrompter& CCompetitorListCtrl::Prompter() const {
    // A prompter set from outside takes precedence over the program's message boxes.
    return m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
}

CCopyQuestions& CCompetitorListCtrl::Questions() {
    if (m_questions != nullptr)
        return *m_questions;
    // The dialog is made at the first question and kept. It gets the look and the client of that
    // moment, so Initialize must have run before anything asks.
    if (!m_ownQuestions)
        m_ownQuestions = std::make_unique<CDialogCopyQuestions>(m_look, GetRMComm());
    return *m_ownQuestions;
}

// Both arguments are text keys and are translated here; callers pass keys, not finished texts.
bool CCompetitorListCtrl::AskYesNo(const char* title, const char* text) {
    return Prompter().AskYesNo(CProgramContext::Translate(title), CProgramContext::Translate(text), false);
}

void CCompetitorListCtrl::SetIconView(bool on) {
    // m_iconView is set first because the cell and colour methods read it while the views redraw.
    // UpdateAll is virtual, so the database list's own version runs here. The report's scroll bars
    // are switched off in the icon view, or they would stay visible beside the list that covers
    // it.
    QRV_TRY {
        m_iconView = on;
        header()->setVisible(!on);
        // The icon view scrolls itself.
        setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        m_icons->setVisible(on);
        PlaceIconView();
        if (on)
            m_icons->setFocus();
        UpdateAll();
        m_icons->viewport()->update();
    }
    QRV_CATCH("CCompetitorListCtrl::SetIconView()")
}

void CCompetitorListCtrl::PlaceIconView() {
    // The icon list covers the whole area inside the frame, header included, and must be raised to
    // lie above the report's viewport. It is no part of a layout, so resizeEvent has to repeat
    // this at each change of size.
    m_icons->setGeometry(contentsRect());
    m_icons->raise();
}

void CCompetitorListCtrl::resizeEvent(QResizeEvent* event) {
    CRMListCtrl::resizeEvent(event);
    PlaceIconView();
}

std::vector<int> CCompetitorListCtrl::GetSelectedItems() const {
    std::vector<int> items;
    // Qt promises no order for selectedRows, so the rows are sorted: a selection made as 7, 2, 4
    // comes back as 2, 4, 7. Edits, removals and copies thus follow the order on the screen.
    for (const QModelIndex& row : selectionModel()->selectedRows())
        items.push_back(row.row());
    std::sort(items.begin(), items.end());
    return items;
}

std::vector<DWORD> CCompetitorListCtrl::GetSelectedIDs() const {
    std::vector<DWORD> ids;
    // Rows without an id are left out, so this list can be shorter than GetSelectedItems and even
    // empty while rows are selected. Callers that need an id must test this result and not the
    // selection.
    for (int item : GetSelectedItems())
        if (RowGetID(item) != QRV_NO_ID)
            ids.push_back(RowGetID(item));
    return ids;
}

CBaseCompetitor* CCompetitorListCtrl::RowCompetitor(int item) const {
    CRMComm* client = GetRMComm();
    const DWORD id = RowGetID(item);
    // Null is an ordinary result: no client, no owner shown, a row without an id, or a competitor
    // the client does not find under this owner. Callers test for it, and they don't keep the
    // pointer across a question, whose event loop may let the client drop the record.
    if (client == nullptr || id == QRV_NO_ID || m_shownId == QRV_NO_ID)
        return nullptr;
    return client->CompetitorFind(m_shownId, id);
}

std::string CCompetitorListCtrl::GetToolTip(int item) const {
    // A row without a competitor gives an empty text, which ShowToolTip takes as "no tip".
    const CBaseCompetitor* competitor = RowCompetitor(item);
    return competitor != nullptr ? ToolTip(*competitor) : std::string();
}

// The report's text comes from the view's cells. In the icon view the text is built from the
// competitor itself, whatever the column, so it doesn't depend on the columns of the report. An
// entry whose competitor can't be found stays blank.
std::string CCompetitorListCtrl::GetCellData(int rowIndex, int column, const CRMViewRow* row) {
    QRV_TRY {
        if (!m_iconView)
            return CRMListCtrl::GetCellData(rowIndex, column, row);
        const CBaseCompetitor* competitor = RowCompetitor(rowIndex);
        return competitor != nullptr ? IconText(*competitor, ShowsUnregisteredTransponder()) : std::string();
    }
    QRV_CATCH("CCompetitorListCtrl::GetCellData()")
}

int CCompetitorListCtrl::GetImageData(int rowIndex, int /*column*/, const CRMViewRow* /*row*/) {
    QRV_TRY {
        const CBaseCompetitor* competitor = RowCompetitor(rowIndex);
        if (competitor == nullptr)
            return -1;
        return GetRMComm()->CompetitorGetClassImage(competitor->GetClass());
    }
    QRV_CATCH("CCompetitorListCtrl::GetImageData()")
}

QString CCompetitorListCtrl::DragText(const std::string& multiple) const {
    const std::vector<int> items = GetSelectedItems();
    // The pointers stay null unless exactly one row is selected and both of its cells exist;
    // DragLabel then has just the count and the `multiple` text to work with. They point to the
    // local strings, which live until the label is made.
    const std::string* number = nullptr;
    const std::string* name = nullptr;
    std::string numberText;
    std::string nameText;
    if (items.size() == 1 && GetView() != nullptr) {
        const CRMViewRow* row = GetModel()->GetRow(items.front());
        const CRMCell* numberCell = row != nullptr ? GetView()->CellFind(row, "lgHeader_No") : nullptr;
        const CRMCell* nameCell = row != nullptr ? GetView()->CellFind(row, "lgHeader_Name") : nullptr;
        if (numberCell != nullptr && nameCell != nullptr) {
            numberText = numberCell->GetText();
            nameText = nameCell->GetText();
            number = &numberText;
            name = &nameText;
        }
    }
    return ToQString(DragLabel(static_cast<int>(items.size()), number, name, multiple));
}

// The selection is tested before the question so that the operator is not asked about nothing, and
// it is read again afterwards, because it may have changed while the question was open. All
// changes go out in one synchronisation.
void CCompetitorListCtrl::ResetTransponders(bool keepUnregistered) {
    QRV_TRY {
        CRMComm* client = GetRMComm();
        if (client == nullptr || m_shownId == QRV_NO_ID || GetSelectedItems().empty())
            return;
        if (!AskYesNo("lgTitle_Reset_Transponders", "lgMsgGeneral_Reset_Transponders"))
            return;
        for (DWORD id : GetSelectedIDs()) {
            const CBaseCompetitor* competitor = client->CompetitorFind(m_shownId, id);
            // With `keepUnregistered` a competitor without a registration keeps its transponders:
            // of "A1" and "", only "A1" is emptied. Without the flag both are.
            if (competitor == nullptr || (keepUnregistered && competitor->GetCarRegistration().empty()))
                continue;
            if (CModifyCompetitor* copy = client->CompetitorGetModify(m_shownId, id))
                EmptyTransponders(*copy);
        }
        client->Synchronize();
    }
    QRV_CATCH("CCompetitorListCtrl::ResetTransponders()")
}

// The ids are collected after the answer and before the first removal, so the loop works on its
// own list whatever happens to the rows. The selection is cleared before the synchronisation, so
// it doesn't pass to other rows when the removed ones go.
void CCompetitorListCtrl::RemoveSelected(const char* title, const char* text) {
    QRV_TRY {
        CRMComm* client = GetRMComm();
        if (client == nullptr || m_shownId == QRV_NO_ID || GetSelectedItems().empty())
            return;
        if (!AskYesNo(title, text))
            return;
        for (DWORD id : GetSelectedIDs())
            client->CompetitorRemove(m_shownId, id);
        SelectAllRows(false);
        client->Synchronize();
    }
    QRV_CATCH("CCompetitorListCtrl::RemoveSelected()")
}

void CCompetitorListCtrl::ShowContextMenu(QPoint screenPoint) {
    QRV_TRY {
        CheckPoint(screenPoint);
        const std::vector<CTreeMenuEntry> entries = GetContextMenu();
        if (entries.empty())
            return;
        CQRVMenu menu;
        menu.CreatePopupMenu();
        for (const CTreeMenuEntry& entry : entries) {
            // A grayed entry is still shown, but it can't be chosen.
            const DWORD flags = entry.grayed ? MF_GRAYED : MF_STRING;
            if (entry.IsSeparator())
                menu.AppendItem(QString(), 0, 0);
            else if (entry.picture >= 0)
                menu.AppendItem(ToQString(entry.text), flags, entry.command, &m_menuPictures, entry.picture);
            else
                menu.AppendItem(ToQString(entry.text), flags, entry.command);
            // The entry was appended just above and is therefore the last one: with three items in
            // the menu its index is 2. The default must be set before the next entry is appended.
            if (entry.isDefault)
                menu.GetPopup()->setDefaultAction(menu.GetItemAction(menu.GetMenuItemCount() - 1));
        }
        const DWORD command = menu.TrackPopupMenu(screenPoint);
        if (command != 0)
            OnCommand(command);
    }
    QRV_CATCH("CCompetitorListCtrl::ShowContextMenu()")
}

// With nothing selected a double click adds a competitor, otherwise it edits the selected ones.
// The report comes here from mouseDoubleClickEvent, over empty space as well; the icon view comes
// through doubleClicked, which Qt emits only over an entry.
void CCompetitorListCtrl::OnDoubleClick() {
    QRV_TRY {
        OnCommand(GetSelectedItems().empty() ? CompetitorCommand::kAdd : CompetitorCommand::kEdit);
    }
    QRV_CATCH("CCompetitorListCtrl::OnDoubleClick()")
}

bool CCompetitorListCtrl::ShowToolTip(QWidget* over, QPoint at, int item) {
    const std::string tip = item >= 0 ? GetToolTip(item) : std::string();
    // An open tip is hidden when there is nothing to show, or the tip of the row before would stay
    // up over empty space.
    if (tip.empty()) {
        QToolTip::hideText();
        return false;
    }
    // `at` is relative to `over`, while QToolTip wants screen coordinates; both views pass their
    // viewport and the position of the event in it.
    QToolTip::showText(over->mapToGlobal(at), ToQString(tip), over);
    return true;
}

bool CCompetitorListCtrl::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        ShowToolTip(viewport(), help->pos(), index.isValid() ? index.row() : -1);
        // The event counts as handled even when no tip was shown, so Qt's default tool tip
        // handling does not run as well.
        return true;
    }
    return CRMListCtrl::viewportEvent(event);
}

// Gives the icon list the behaviour the report gets from its own event handlers. True swallows an
// event; false lets the icon list handle it too, as it must for selecting and for moving with the
// arrow keys. An event from another watched object goes to the base class.
bool CCompetitorListCtrl::eventFilter(QObject* watched, QEvent* event) {
    QRV_TRY {
        if (m_icons == nullptr || (watched != m_icons->viewport() && watched != m_icons))
            return CRMListCtrl::eventFilter(watched, event);
        QWidget* area = m_icons->viewport();
        switch (event->type()) {
            case QEvent::ToolTip: {
                auto* help = static_cast<QHelpEvent*>(event);
                const QModelIndex index = m_icons->indexAt(help->pos());
                ShowToolTip(area, help->pos(), index.isValid() ? index.row() : -1);
                return true;
            }
            case QEvent::ContextMenu: {
                auto* menu = static_cast<QContextMenuEvent*>(event);
                // A menu asked for with the keyboard has no mouse position; QPoint(-1, -1) marks
                // that case, as in contextMenuEvent.
                ShowContextMenu(menu->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1)
                                                                              : menu->globalPos());
                // Swallowing the event matters here: if ignored by the icon list, it would travel
                // on to this control as its parent and contextMenuEvent would open a second menu.
                return true;
            }
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                // Qt adds KeypadModifier to keys of the numeric pad. It is masked out so that such
                // a key finds the same command as its twin on the main keyboard.
                const DWORD command = AcceleratorCommand(
                    key->key(), static_cast<unsigned>((key->modifiers() & ~Qt::KeypadModifier).toInt()));
                if (command == 0)
                    return false;
                OnCommand(command);
                return true;
            }
            case QEvent::MouseButtonPress: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (watched == area && mouse->button() == Qt::LeftButton) {
                    const QModelIndex index = m_icons->indexAt(mouse->position().toPoint());
                    // The row under the press is kept for a drag that may follow; -1 means the
                    // press hit empty space and can't start one. The press itself goes on to the
                    // icon list, which changes the selection.
                    m_iconPressed = index.isValid() ? index.row() : -1;
                    m_iconPressPoint = mouse->position().toPoint();
                }
                return false;
            }
            case QEvent::MouseMove: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (watched != area)
                    return false;
                const QPoint point = mouse->position().toPoint();
                // While a drag runs, each move is passed on in screen coordinates and kept from
                // the icon list, which would otherwise go on selecting.
                if (m_dragging) {
                    OnMouseMove(area->mapToGlobal(point));
                    return true;
                }
                // A drag needs a list that is a drag source, the left button held, a press on an
                // entry and enough distance. The distance is the sum of both axes: with a
                // threshold of 10, a move from (100, 50) to (104, 53) makes 7 and is still a
                // click, while (106, 55) makes 11 and starts the drag.
                if (m_dragSource && (mouse->buttons() & Qt::LeftButton) && m_iconPressed >= 0 &&
                    (point - m_iconPressPoint).manhattanLength() >= QApplication::startDragDistance()) {
                    const int item = m_iconPressed;
                    // Cleared before the drag begins, so that one press makes at most one attempt,
                    // even when the drag is turned down.
                    m_iconPressed = -1;
                    // The drag begins where the button went down, not where the threshold was
                    // passed. m_dragging then tells whether it really began; if so, the current
                    // position follows at once as the first move.
                    OnBeginDrag(item, area->mapToGlobal(m_iconPressPoint));
                    if (m_dragging) {
                        OnMouseMove(area->mapToGlobal(point));
                        return true;
                    }
                }
                return false;
            }
            case QEvent::MouseButtonRelease: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                // Any release ends the press, so a later move can't start a drag from an old row.
                m_iconPressed = -1;
                if (watched != area || !m_dragging)
                    return false;
                if (mouse->button() == Qt::LeftButton)
                    OnLButtonUp(area->mapToGlobal(mouse->position().toPoint()));
                else if (mouse->button() == Qt::RightButton)
                    OnRButtonUp();
                // A release that belongs to a drag is not shown to the icon list, which would take
                // it for the end of a click.
                return true;
            }
            default:
                return false;
        }
    }
    QRV_CATCH("CCompetitorListCtrl::eventFilter()")
}

// Keys of the report; eventFilter does the same lookup for the icon view. A key that is no
// accelerator must reach the base class, or moving through the rows with the keyboard would stop
// working.
void CCompetitorListCtrl::keyPressEvent(QKeyEvent* event) {
    QRV_TRY {
        const DWORD command = AcceleratorCommand(
            event->key(), static_cast<unsigned>((event->modifiers() & ~Qt::KeypadModifier).toInt()));
        if (command == 0) {
            CRMListCtrl::keyPressEvent(event);
            return;
        }
        event->accept();
        OnCommand(command);
    }
    QRV_CATCH("CCompetitorListCtrl::keyPressEvent()")
}

void CCompetitorListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    ShowContextMenu(event->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : event->globalPos());
}

void CCompetitorListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class handles the click first, so the selection is up to date when OnDoubleClick
    // chooses between adding and editing.
    CRMListCtrl::mouseDoubleClickEvent(event);
    event->accept();
    OnDoubleClick();
}

// ---- CEventRunCompetitorListCtrl ------------------------------------------------------------------

CEventRunCompetitorListCtrl::CEventRunCompetitorListCtrl(QWidget* parent) : CCompetitorListCtrl(parent) {
    // The event tree takes this list's competitors; this list takes the database's.
    m_dragSource = true;
    m_dropTarget = true;
}

// OnDestroy saves the layout here if nothing called it before. A destructor is noexcept by default
// and an exception leaving it would end the program, so the work runs under QRVRunOutermost with a
// reporter for its failure.
CEventRunCompetitorListCtrl::~CEventRunCompetitorListCtrl() {
    QRVRunOutermost(
        "CEventRunCompetitorListCtrl::~CEventRunCompetitorListCtrl()", [this] { OnDestroy(); },
        ReportTo("The competitor list did not save its layout"));
}

// The look, the host and the client are set before the view mode, since switching the view already
// redraws. The mode comes from the profile; without an entry the list keeps the one it has.
void CEventRunCompetitorListCtrl::Initialize(CRMComm* client, CQRVInterface* look,
                                             CCompetitorListHost* host) {
    QRV_TRY {
        m_look = look;
        m_host = host;
        SetRMComm(client);
        if (host != nullptr)
            SetImageList(host->GetClassPictures());
        SetIconView(ProfileInt(kSection, kIconKey, m_iconView ? 1 : 0) != 0);
    }
    QRV_CATCH("CEventRunCompetitorListCtrl::Initialize()")
}

void CEventRunCompetitorListCtrl::OnDestroy() {
    if (m_destroyed)
        return;
    // Set before the saving, so a save that fails is not tried a second time by the destructor.
    m_destroyed = true;
    // With no owner shown there are no columns to save, and the stored layout must not be
    // replaced. The view mode is written in either case.
    if (m_shownId != QRV_NO_ID)
        SaveColumns(kLayoutName);
    WriteProfileInt(kSection, kIconKey, m_iconView ? 1 : 0);
}

// Switches the list to another group or run, or empties it for QRV_NO_ID. The columns are saved
// first, while the old view is still connected. m_shownId changes before the new connection, so
// rows that arrive are looked up under the new owner. All groups and runs share one layout name,
// so a column set up in one appears in the next.
void CEventRunCompetitorListCtrl::SetGroupAndRun(DWORD id) {
    QRV_TRY {
        if (id == m_shownId)
            return;
        if (m_shownId != QRV_NO_ID)
            SaveColumns(kLayoutName);
        m_shownId = id;
        Disconnect();
        Reset();
        m_transponderColumn = -1;
        if (id == QRV_NO_ID)
            return;
        Connect(kView, 0, CParameters("UniqueID", id), 0);
        LoadColumns(kLayoutName, true, DefaultColumns(true));
        SetSortColumn("lgHeader_Class", 1);
    }
    QRV_CATCH("CEventRunCompetitorListCtrl::SetGroupAndRun()")
}

// The icon view has no header to click on, so it is put into class order here. Without a view
// there is nothing to sort; SetGroupAndRun sorts once it has connected.
void CEventRunCompetitorListCtrl::SetIconView(bool on) {
    QRV_TRY {
        CCompetitorListCtrl::SetIconView(on);
        if (on && GetView() != nullptr)
            SetSortColumn("lgHeader_Class", 1);
    }
    QRV_CATCH("CEventRunCompetitorListCtrl::SetIconView()")
}

void CEventRunCompetitorListCtrl::OnListStructure(const std::string& pendingLayout) {
    CCompetitorListCtrl::OnListStructure(pendingLayout);
    // The column is looked up again with each new structure because its index belongs to that
    // view. At -1 GetCellColor treats no cell as a transponder cell.
    m_transponderColumn = GetView() != nullptr ? GetView()->ColumnFind("lgHeader_Car_Transponders") : -1;
}

// The host's text for this list is refreshed with each change in the number of rows.
void CEventRunCompetitorListCtrl::OnListCount(int before, int after) {
    CCompetitorListCtrl::OnListCount(before, after);
    if (m_host != nullptr)
        m_host->UpdateGroupRunStatic();
}

void CEventRunCompetitorListCtrl::GetCellColor(int rowIndex, int column, const CRMViewRow* row,
                                               COLORREF& background, COLORREF& text) {
    // The base class sets the ordinary colours and GroupRunCellColours changes them where the
    // competitor calls for it, so the order matters. `column` is the model's number and goes
    // through ViewColumnOf before the comparison, as m_transponderColumn is the view's number. An
    // icon entry stands for the whole competitor and is never treated as the transponder column.
    QRV_TRY {
        CCompetitorListCtrl::GetCellColor(rowIndex, column, row, background, text);
        const CBaseCompetitor* competitor = RowCompetitor(rowIndex);
        if (competitor == nullptr)
            return;
        const bool transponderColumn = !m_iconView && m_transponderColumn >= 0 &&
                                       GetModel()->ViewColumnOf(column) == m_transponderColumn;
        GroupRunCellColours(*GetRMComm(), m_shownId, *competitor, transponderColumn, background, text);
    }
    QRV_CATCH("CEventRunCompetitorListCtrl::GetCellColor()")
}

// Selects the competitors of one class in place of the present selection. The rows are gathered
// first and applied in one step, so the views hear of one change and not of one per row. If the
// class has no competitor here, the selection ends up empty.
void CEventRunCompetitorListCtrl::SelectCompetitors(const std::string& className) {
    QRV_TRY {
        QItemSelection chosen;
        int first = -1;
        for (int item = 0; item < GetItemCount(); ++item) {
            const CBaseCompetitor* competitor = RowCompetitor(item);
            if (competitor == nullptr || competitor->GetClass() != className)
                continue;
            // The range spans all columns, because selectedRows, on which GetSelectedItems rests,
            // reports only rows selected over their full width. With no columns, max keeps the
            // last index from becoming -1.
            chosen.select(model()->index(item, 0),
                          model()->index(item, std::max(0, model()->columnCount() - 1)));
            if (first < 0)
                first = item;
        }
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (first >= 0) {
            // Both views are scrolled to the first hit, the hidden one too, so it is in sight
            // after a switch as well.
            scrollTo(model()->index(first, 0));
            GetIconList()->scrollTo(model()->index(first, 0));
        }
    }
    QRV_CATCH("CEventRunCompetitorListCtrl::SelectCompetitors()")
}

// The whole selection is dragged, not just `item`; an empty one turns the drag down. The cursor
// starts as forbidden because this list is no place to drop its own competitors.
BOOL CEventRunCompetitorListCtrl::OnStartDrag(int item) {
    QRV_TRY {
        CCompetitorListCtrl::OnStartDrag(item);
        if (GetSelectedItems().empty())
            return false;
        m_dragText = DragText("Multiple Competitors");
        setCursor(Qt::ForbiddenCursor);
        return true;
    }
    QRV_CATCH("CEventRunCompetitorListCtrl::OnStartDrag()")
}

// Only the database list may drop here, and only while a group or run is shown. The cursor is set
// on both viewports because either of them can be the one under the mouse.
BOOL CEventRunCompetitorListCtrl::OnDragOver(QWidget* source, QPoint /*screenPoint*/) {
    QRV_TRY {
        const bool accepted = m_shownId != QRV_NO_ID && m_host != nullptr && source != nullptr &&
                              source == m_host->GetCompetitorDatabaseListCtrl();
        viewport()->setCursor(accepted ? Qt::ArrowCursor : Qt::ForbiddenCursor);
        GetIconList()->viewport()->setCursor(accepted ? Qt::ArrowCursor : Qt::ForbiddenCursor);
        return accepted;
    }
    QRV_CATCH("CEventRunCompetitorListCtrl::OnDragOver()")
}

void CEventRunCompetitorListCtrl::OnDrop(QWidget* source) {
    // The source is tested again here; competitors from any other widget are not added. The base
    // class gets the drop in either case.
    QRV_TRY {
        if (m_host != nullptr && source != nullptr && source == m_host->GetCompetitorDatabaseListCtrl())
            AddSelectedDatabaseCompetitors(m_host->GetCompetitorDatabaseListCtrl());
        CCompetitorListCtrl::OnDrop(source);
    }
    QRV_CATCH("CEventRunCompetitorListCtrl::OnDrop()")
}

// Copies the competitors selected in the database list into the group or run shown, for a drop as
// well as for the menu. The ids are taken once at the start, so a selection that changes during a
// question doesn't disturb the pass. If the target is a run, each copied competitor is also
// entered in the group the run belongs to.
void CEventRunCompetitorListCtrl::AddSelectedDatabaseCompetitors(CDatabaseCompetitorListCtrl* database) {
    QRV_TRY {
        CRMComm* client = GetRMComm();
        if (client == nullptr || database == nullptr)
            return;
        const std::vector<DWORD> ids = database->GetSelectedIDs();
        if (ids.empty())
            return;
        if (m_shownId == QRV_NO_ID) {
            // Nothing is shown, so there is no target. The operator is told, whereas an empty
            // selection above ends without a message.
            Questions().Inform(CProgramContext::Translate("lgMsgError_Add_Comp"),
                               CProgramContext::Translate("lgMsgGeneral_CannotAddCompetitorToEvent"));
            return;
        }
        const DWORD target = m_shownId;
        DWORD group = QRV_NO_ID;
        if (IsRunID(target))
            if (const CRun* run = client->RunFind(target))
                group = run->GetEventID();
        CCompetitorCopyLoop loop(*client, Questions(), target, true);
        for (DWORD id : ids) {
            // The lookup is repeated for each id because an earlier question may have let the
            // mirror drop the record; a competitor that has gone is passed over.
            const CBaseCompetitor* mirrored = client->CompetitorFind(kDatabaseID, id);
            if (mirrored == nullptr)
                continue;
            // The questions run an event loop in which the mirror may drop the record.
            const CBaseCompetitor source(*mirrored);
            const CCompetitorCopyLoop::EOutcome outcome = loop.Copy(source);
            // Leaving the loop still reaches Synchronize below: with five competitors and Cancel
            // at the third, the copies of the first two are sent.
            if (outcome == CCompetitorCopyLoop::EOutcome::kCancelled)
                break;
            const bool copied = outcome == CCompetitorCopyLoop::EOutcome::kAdded ||
                                outcome == CCompetitorCopyLoop::EOutcome::kUpdated;
            // The group's copy follows only a copy that was really made, so a skipped or refused
            // competitor does not enter the group by this way. For a target that is itself a
            // group, `group` stays QRV_NO_ID and the step falls away.
            if (!copied || group == QRV_NO_ID)
                continue;
            // The run's group keeps a copy of every competitor of its runs; it is not asked about.
            const CBaseCompetitor* held = FindByRegistration(*client, group, source.GetCarRegistration());
            // Without a registration `held` is null, so the group receives a new competitor, just
            // as the run did.
            CModifyCompetitor* copy = held != nullptr ? client->CompetitorGetModify(group, held->GetID())
                                                      : client->CompetitorGetNew(group);
            if (copy != nullptr)
                copy->CopyFrom(source, true);
        }
        loop.Synchronize();
    }
    QRV_CATCH("CEventRunCompetitorListCtrl::AddSelectedDatabaseCompetitors()")
}

// One competitor is handed over only when exactly one row is selected; for none or several it is
// null and the menu goes by the count.
std::vector<CTreeMenuEntry> CEventRunCompetitorListCtrl::GetContextMenu() {
    QRV_TRY {
        const std::vector<int> items = GetSelectedItems();
        const CBaseCompetitor* single = items.size() == 1 ? RowCompetitor(items.front()) : nullptr;
        return GroupRunMenu(MenuSubject(static_cast<int>(items.size()), single), m_shownId != QRV_NO_ID,
                            !items.empty(), GetView() != nullptr);
    }
    QRV_CATCH("CEventRunCompetitorListCtrl::GetContextMenu()")
}

// The menu and the keyboard use different numbers for the same action, and each pair meets in one
// handler. True means the command belongs to this list, even if its handler then found nothing to
// do.
bool CEventRunCompetitorListCtrl::OnCommand(DWORD command) {
    QRV_TRY {
        using namespace CompetitorCommand;
        switch (command) {
            case kAdd:
            case kAccelAdd:
                OnAddCompetitor();
                return true;
            case kEdit:
            case kAccelEdit:
                OnEditCompetitor();
                return true;
            case kDelete:
            case kAccelDelete:
                OnDeleteCompetitor();
                return true;
            case kResetTransponders:
                OnResetCompetitors();
                return true;
            case kSelectAll:
            case kAccelSelectAll:
                OnSelectAllCompetitors();
                return true;
            case kPrint:
                OnPrintCompetitors();
                return true;
            case kColumns:
                OnModifyColumnSettingsCompetitors();
                return true;
            default:
                return false;
        }
    }
    QRV_CATCH("CEventRunCompetitorListCtrl::OnCommand()")
}

// Runs and groups have separate launcher calls, and the id alone tells which of them is shown.
void CEventRunCompetitorListCtrl::OnAddCompetitor() {
    QRV_TRY {
        CLauncher* launcher = m_host != nullptr ? m_host->GetLauncher() : nullptr;
        if (m_shownId == QRV_NO_ID || launcher == nullptr)
            return;
        const int id = static_cast<int>(m_shownId);
        if (IsRunID(m_shownId))
            registrationlaunch::AddRunCompetitor(*launcher, id, "");
        else
            registrationlaunch::AddEventCompetitor(*launcher, id, "");
        setFocus();
    }
    QRV_CATCH("CEventRunCompetitorListCtrl::OnAddCompetitor()")
}

void CEventRunCompetitorListCtrl::OnEditCompetitor() {
    QRV_TRY {
        CLauncher* launcher = m_host != nullptr ? m_host->GetLauncher() : nullptr;
        const std::vector<DWORD> ids = GetSelectedIDs();
        if (m_shownId == QRV_NO_ID || launcher == nullptr || ids.empty())
            return;
        const int owner = static_cast<int>(m_shownId);
        for (DWORD id : ids) {
            // Each competitor is only queued here, and the one ShowCompetitors call after the loop
            // brings them all up. Showing them inside the loop would do so once per competitor.
            if (IsRunID(m_shownId))
                registrationlaunch::EditRunCompetitor(*launcher, owner, id,
                                                      registrationlaunch::EShow::kQueue);
            else
                registrationlaunch::EditEventCompetitor(*launcher, owner, id,
                                                        registrationlaunch::EShow::kQueue);
        }
        registrationlaunch::ShowCompetitors(*launcher);
        setFocus();
    }
    QRV_CATCH("CEventRunCompetitorListCtrl::OnEditCompetitor()")
}

// The work is done in RemoveSelected; m_shownId decides which group or run the competitors leave.
// The database list differs in the texts of its question.
void CEventRunCompetitorListCtrl::OnDeleteCompetitor() {
    RemoveSelected("lgTitle_Confirm_Competitor_Remove", "lgMsgGeneral_Remove_the_selected_competitors");
}

void CEventRunCompetitorListCtrl::OnResetCompetitors() {
    // A run's competitor without a registration is one the server made for its transponder.
    ResetTransponders(IsRunID(m_shownId));
}

void CEventRunCompetitorListCtrl::OnSelectAllCompetitors() {
    SelectAllRows(true);
}

// Prints the list shown, with the selected ids as the filter parameter. The parameter is added
// even when nothing is selected; the database list leaves it out when its filter is empty.
void CEventRunCompetitorListCtrl::OnPrintCompetitors() {
    QRV_TRY {
        CLauncher* launcher = m_host != nullptr ? m_host->GetLauncher() : nullptr;
        if (m_shownId == QRV_NO_ID || launcher == nullptr)
            return;
        CParameters parameters("UniqueID", m_shownId);
        parameters.Add("FilterCompetitors", JoinIds(GetSelectedIDs()));
        // The print shows this list's rows in its order, not the server's.
        printlaunch::Print(*launcher, parameters, kTemplate, this);
    }
    QRV_CATCH("CEventRunCompetitorListCtrl::OnPrintCompetitors()")
}

// Without a host or launcher the command has no effect, though OnCommand still reports it as
// handled.
void CEventRunCompetitorListCtrl::OnModifyColumnSettingsCompetitors() {
    QRV_TRY {
        if (CLauncher* launcher = m_host != nullptr ? m_host->GetLauncher() : nullptr)
            printlaunch::EditColumns(*launcher, this, GetView());
    }
    QRV_CATCH("CEventRunCompetitorListCtrl::OnModifyColumnSettingsCompetitors()")
}

// ---- CDatabaseCompetitorListCtrl ------------------------------------------------------------------

CDatabaseCompetitorListCtrl::CDatabaseCompetitorListCtrl(QWidget* parent) : CCompetitorListCtrl(parent) {
    m_dragSource = true;
    // Only the flag is set here; Initialize arranges the widgets when it calls SetIconView.
    // Starting with true also keeps that call from saving columns that were never loaded.
    m_iconView = true;
}

CDatabaseCompetitorListCtrl::~CDatabaseCompetitorListCtrl() {
    // Same arrangement as in the other list: m_destroyed turns this into nothing if OnDestroy has
    // already run, and a failure goes to the reporter.
    QRVRunOutermost(
        "CDatabaseCompetitorListCtrl::~CDatabaseCompetitorListCtrl()", [this] { OnDestroy(); },
        ReportTo("The database list did not save its layout"));
}

// This list opens as icons unless the profile says otherwise. It has to come before
// ConnectDatabase, which loads the columns only if the mode read here is the report.
void CDatabaseCompetitorListCtrl::Initialize(CRMComm* client, CQRVInterface* look,
                                             CCompetitorListHost* host) {
    QRV_TRY {
        m_look = look;
        m_host = host;
        SetRMComm(client);
        if (host != nullptr)
            SetImageList(host->GetClassPictures());
        SetIconView(ProfileInt(kSection, kIconKey, 1) != 0);
    }
    QRV_CATCH("CDatabaseCompetitorListCtrl::Initialize()")
}

void CDatabaseCompetitorListCtrl::OnDestroy() {
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Columns are saved only from the report. In the icon view they may never have been loaded,
    // and saving them would overwrite the stored layout; a change from report to icons has already
    // saved them in SetIconView.
    if (!m_iconView && GetView() != nullptr)
        SaveColumns(kLayoutName);
    WriteProfileInt(kSection, kIconKey, m_iconView ? 1 : 0);
}

// m_shownId is set before connecting so that rows can be looked up as soon as they arrive. In the
// icon view no columns are loaded; SetIconView does that when the report is first wanted.
void CDatabaseCompetitorListCtrl::ConnectDatabase(int privateFlag) {
    QRV_TRY {
        m_shownId = kDatabaseID;
        Connect(kView, privateFlag, CParameters("UniqueID", kDatabaseID), 0);
        if (!m_iconView)
            LoadColumns(kLayoutName, true, DefaultColumns(false));
        SetSortColumn("lgHeader_Class", 1);
    }
    QRV_CATCH("CDatabaseCompetitorListCtrl::ConnectDatabase()")
}

// Gives the column names in the order they are shown. The client's own fields come between the
// transponders and the registrations: with two such fields there are 9 names, or 10 with the start
// position. Without a client the fields are left out, and so is a field the client returns as
// null.
std::vector<std::string> CCompetitorListCtrl::DefaultColumns(bool withStartPosition) const {
    CRMComm* client = GetRMComm();
    std::vector<std::string> names = {"lgHeader_No", "lgHeader_First_Name", "lgHeader_Last_Name",
                                      "lgHeader_Class"};
    if (withStartPosition)
        names.push_back("lgHeader_Start_Pos");
    names.push_back("lgHeader_Car_Transponders");
    if (client != nullptr)
        for (int i = 0; i < client->FieldGetCount(3); ++i)
            if (const CBaseField* field = client->FieldGetHead(3, i))
                names.push_back(field->GetName());
    names.push_back("lgHeader_Car_RegNumber");
    names.push_back("lgHeader_Driver_RegNumber");
    return names;
}

void CDatabaseCompetitorListCtrl::AddDefaultColumns(bool withStartPosition) {
    for (const std::string& name : DefaultColumns(withStartPosition))
        AddColumnIndex(name, false);
}

// The columns are first registered by name and then inserted; InsertColumns needs them to be
// there.
void CDatabaseCompetitorListCtrl::OnAllData() {
    QRV_TRY {
        AddDefaultColumns(false);
        InsertColumns();
    }
    QRV_CATCH("CDatabaseCompetitorListCtrl::OnAllData()")
}

// The first test reads the old mode, so the report's columns are saved before the base class
// changes m_iconView. Going back to the report loads them again. Without a view neither is done,
// as during an Initialize that precedes the connection.
void CDatabaseCompetitorListCtrl::SetIconView(bool on) {
    QRV_TRY {
        if (!m_iconView && GetView() != nullptr)
            SaveColumns(kLayoutName);
        CCompetitorListCtrl::SetIconView(on);
        if (!on && GetView() != nullptr)
            LoadColumns(kLayoutName, true, DefaultColumns(false));
        if (GetView() != nullptr)
            SetSortColumn("lgHeader_Class", 1);
    }
    QRV_CATCH("CDatabaseCompetitorListCtrl::SetIconView()")
}

void CDatabaseCompetitorListCtrl::OnListStructure(const std::string& pendingLayout) {
    CCompetitorListCtrl::OnListStructure(pendingLayout);
    // Both indices belong to the view just received and are -1 if it lacks the column or there is
    // no view.
    m_registrationColumn = GetView() != nullptr ? GetView()->ColumnFind("lgHeader_Car_RegNumber") : -1;
    m_driverRegistrationColumn =
        GetView() != nullptr ? GetView()->ColumnFind("lgHeader_Driver_RegNumber") : -1;
}

// Keeps the host's text for the database list in step with the number of rows.
void CDatabaseCompetitorListCtrl::OnListCount(int before, int after) {
    CCompetitorListCtrl::OnListCount(before, after);
    if (m_host != nullptr)
        m_host->UpdateDatabaseStatic();
}

// The pointer is kept and GetCellColor reads the group's id through it at each repaint. The caller
// must pass another group or nullptr before the group goes away. Both viewports are repainted, as
// the colour applies in either view.
void CDatabaseCompetitorListCtrl::SetHighlightGroup(const Cevent* group) {
    QRV_TRY {
        m_highlight = group;
        viewport()->update();
        GetIconList()->viewport()->update();
    }
    QRV_CATCH("CDatabaseCompetitorListCtrl::SetHighlightGroup()")
}

void CDatabaseCompetitorListCtrl::UpdateAll() {
    // The report lies hidden under the icons in this mode, so repainting the icon list's viewport
    // is enough.
    if (m_iconView)
        GetIconList()->viewport()->update();
    else
        CCompetitorListCtrl::UpdateAll();
}

// Colours the text of database competitors that are already in the highlighted group, judged by an
// equal registration. The report's first column keeps its ordinary colour; in the icon view column
// 0 is the entry itself and is coloured. A competitor without a registration is never marked,
// since FindByRegistration finds nothing for an empty text.
void CDatabaseCompetitorListCtrl::GetCellColor(int rowIndex, int column, const CRMViewRow* row,
                                               COLORREF& background, COLORREF& text) {
    QRV_TRY {
        CCompetitorListCtrl::GetCellColor(rowIndex, column, row, background, text);
        CRMComm* client = GetRMComm();
        if (m_highlight == nullptr || client == nullptr || GetView() == nullptr || row == nullptr ||
            (column == 0 && !m_iconView))
            return;
        const CRMCell* cell = GetView()->CellFind(row, "lgHeader_Car_RegNumber");
        if (cell != nullptr && FindByRegistration(*client, m_highlight->GetID(), cell->GetText()) != nullptr)
            text = kRelationColour;
    }
    QRV_CATCH("CDatabaseCompetitorListCtrl::GetCellColor()")
}

// As in the other list the selection is what gets dragged, and an empty one turns the drag down.
// The label for several competitors is translated here.
BOOL CDatabaseCompetitorListCtrl::OnStartDrag(int item) {
    QRV_TRY {
        CCompetitorListCtrl::OnStartDrag(item);
        if (GetSelectedItems().empty())
            return false;
        m_dragText = DragText(CProgramContext::Translate("lgLabel_Multiple_Competitors"));
        setCursor(Qt::ForbiddenCursor);
        return true;
    }
    QRV_CATCH("CDatabaseCompetitorListCtrl::OnStartDrag()")
}

// For one selected row the competitor is first sought by the registration in its cell. A row with
// an empty registration finds none that way, so RowCompetitor then looks it up by id.
std::vector<CTreeMenuEntry> CDatabaseCompetitorListCtrl::GetContextMenu() {
    QRV_TRY {
        const std::vector<int> items = GetSelectedItems();
        const CBaseCompetitor* single = nullptr;
        if (items.size() == 1 && GetView() != nullptr && GetRMComm() != nullptr)
            if (const CRMViewRow* row = GetModel()->GetRow(items.front()))
                if (const CRMCell* cell = GetView()->CellFind(row, "lgHeader_Car_RegNumber"))
                    single = FindByRegistration(*GetRMComm(), kDatabaseID, cell->GetText());
        if (items.size() == 1 && single == nullptr)
            single = RowCompetitor(items.front());
        return DatabaseMenu(MenuSubject(static_cast<int>(items.size()), single), !items.empty(), m_target);
    }
    QRV_CATCH("CDatabaseCompetitorListCtrl::GetContextMenu()")
}

// Works like the other list's OnCommand, with one more command, kAddToTarget, and its own numbers
// for printing and columns. Both classes must return false for numbers they don't know.
bool CDatabaseCompetitorListCtrl::OnCommand(DWORD command) {
    QRV_TRY {
        using namespace CompetitorCommand;
        switch (command) {
            case kAdd:
            case kAccelAdd:
                OnAddCompetitor();
                return true;
            case kEdit:
            case kAccelEdit:
                OnEditCompetitor();
                return true;
            case kDelete:
            case kAccelDelete:
                OnDeleteCompetitor();
                return true;
            case kResetTransponders:
                OnResetCompetitors();
                return true;
            case kSelectAll:
            case kAccelSelectAll:
                OnSelectAllCompetitors();
                return true;
            case kAddToTarget:
                OnAddSelectedCompetitors();
                return true;
            case kDatabasePrint:
                OnPrintCompetitors();
                return true;
            case kDatabaseColumns:
                OnModifyColumnSettingsCompetitors();
                return true;
            default:
                return false;
        }
    }
    QRV_CATCH("CDatabaseCompetitorListCtrl::OnCommand()")
}

// The database is passed to the launcher as if it were an event, with kDatabaseID as its id;
// m_presetClass goes along as the class argument.
void CDatabaseCompetitorListCtrl::OnAddCompetitor() {
    QRV_TRY {
        if (CLauncher* launcher = m_host != nullptr ? m_host->GetLauncher() : nullptr)
            registrationlaunch::AddEventCompetitor(*launcher, kDatabaseID, m_presetClass);
    }
    QRV_CATCH("CDatabaseCompetitorListCtrl::OnAddCompetitor()")
}

// As with a group or run, the competitors are queued one by one and shown together at the end.
void CDatabaseCompetitorListCtrl::OnEditCompetitor() {
    QRV_TRY {
        CLauncher* launcher = m_host != nullptr ? m_host->GetLauncher() : nullptr;
        const std::vector<DWORD> ids = GetSelectedIDs();
        if (launcher == nullptr || ids.empty())
            return;
        for (DWORD id : ids)
            registrationlaunch::EditEventCompetitor(*launcher, kDatabaseID, id,
                                                    registrationlaunch::EShow::kQueue);
        registrationlaunch::ShowCompetitors(*launcher);
    }
    QRV_CATCH("CDatabaseCompetitorListCtrl::OnEditCompetitor()")
}

void CDatabaseCompetitorListCtrl::OnDeleteCompetitor() {
    RemoveSelected("lgTitle_Confirm_Competitor_Delete", "lgMsgGeneral_Delete_the_selected_competitors");
}

// False means that competitors without a registration are emptied too; the exception for runs does
// not apply in the database.
void CDatabaseCompetitorListCtrl::OnResetCompetitors() {
    ResetTransponders(false);
}

void CDatabaseCompetitorListCtrl::OnSelectAllCompetitors() {
    SelectAllRows(true);
}

// Takes the same way as a drop: the other list does the copying, because it knows the target and
// asks the questions.
void CDatabaseCompetitorListCtrl::OnAddSelectedCompetitors() {
    QRV_TRY {
        if (CEventRunCompetitorListCtrl* list =
                m_host != nullptr ? m_host->GetEventRunCompetitorListCtrl() : nullptr)
            list->AddSelectedDatabaseCompetitors(this);
    }
    QRV_CATCH("CDatabaseCompetitorListCtrl::OnAddSelectedCompetitors()")
}

// The filter is worked out from the selection, the rows shown and the number of competitors in the
// database. The ids are collected in row order, leaving out rows without one. An empty filter is
// not passed on at all.
void CDatabaseCompetitorListCtrl::OnPrintCompetitors() {
    QRV_TRY {
        CLauncher* launcher = m_host != nullptr ? m_host->GetLauncher() : nullptr;
        CRMComm* client = GetRMComm();
        if (launcher == nullptr || client == nullptr)
            return;
        std::vector<DWORD> shown;
        for (int item = 0; item < GetItemCount(); ++item)
            if (RowGetID(item) != QRV_NO_ID)
                shown.push_back(RowGetID(item));
        CParameters parameters("UniqueID", kDatabaseID);
        const std::string filter =
            DatabasePrintFilter(GetSelectedIDs(), shown, client->CompetitorGetCount(kDatabaseID));
        if (!filter.empty())
            parameters.Add("FilterCompetitors", filter);
        // The print shows this list's rows in its order, not the server's.
        printlaunch::Print(*launcher, parameters, kTemplate, this);
    }
    QRV_CATCH("CDatabaseCompetitorListCtrl::OnPrintCompetitors()")
}

// The launcher edits the columns of the view connected now; this list passes itself along, so the
// change can reach it.
void CDatabaseCompetitorListCtrl::OnModifyColumnSettingsCompetitors() {
    QRV_TRY {
        if (CLauncher* launcher = m_host != nullptr ? m_host->GetLauncher() : nullptr)
            printlaunch::EditColumns(*launcher, this, GetView());
    }
    QRV_CATCH("CDatabaseCompetitorListCtrl::OnModifyColumnSettingsCompetitors()")
}
