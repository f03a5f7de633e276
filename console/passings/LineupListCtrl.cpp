/*
 * Fills and shows a lineup that the operator can rearrange. ConnectTrackOrder() reads the lap view
 * after a short delay, ConnectRaceResults() waits for data of a client view; both end in
 * m_entries, from which Refill() rebuilds the whole model. Beside it m_current collects the
 * present order from the lap rows, and UpdatePositions() compares the two for the arrows and
 * ticks. m_fixed guards the entries: once filled or changed by hand, new result data no longer
 * replaces them. Disconnect() comes before each new connection and resets the sources.
 */
#include "console/passings/LineupListCtrl.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>

#include "client/RMComm.h"
#include "client/RMLapViewRow.h"
#include "client/RMViewRow.h"
#include "common/Parameters.h"
#include "common/ProgramContext.h"
#include "controls/DialogForm.h"
#include "controls/QRVMenu.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseCompetitor.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

// One column: the translation key of its header and its least width in pixels.
struct Column {
    const char* header;
    int width;
};
// The position in this table is the column number used by CLineupOrder, for instance kCurrent in
// Refill(), so the order must match there.
constexpr Column kColumns[CLineupOrder::kColumnCount] = {
    {"lgHeader_Lineup", 40},         {"lgHeader_No", 50},   {"lgHeader_Name", 120},
    {"lgHeader_CurrentLineup", 40},  {"lgHeader_Laps", 50}, {"lgHeader_Diff", 50},
    {"lgHeader_CausedAccident", 50},
};

using dialogform::Tr;

// The arrow up, the arrow down and the tick of the current place.
QPixmap PlacePicture(CLineupOrder::Picture picture) {
    // The coordinates below are laid out for 16 by 16 pixels, the icon size the constructor sets.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter dc(&pixmap);
    dc.setRenderHint(QPainter::Antialiasing);
    if (picture == CLineupOrder::Picture::kTick) {
        dc.setPen(QPen(QColor(0, 160, 0), 2.5));
        dc.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
        return pixmap;
    }
    dc.setPen(Qt::NoPen);
    dc.setBrush(QColor(220, 0, 0));
    const bool up = picture == CLineupOrder::Picture::kUp;
    // The down arrow is the up arrow mirrored top to bottom: the tip moves from y = 2 to y = 14,
    // and the shaft from below the head to above it.
    dc.drawPolygon(up ? QPolygonF({QPointF(8, 2), QPointF(14, 9), QPointF(2, 9)})
                      : QPolygonF({QPointF(8, 14), QPointF(14, 7), QPointF(2, 7)}));
    dc.drawRect(up ? QRectF(6, 9, 4, 5) : QRectF(6, 2, 4, 5));
    return pixmap;
}

}  // namespace

// The list is both source and target of its drags, which is how lines are reordered. Its three
// single-shot timers postpone work: one builds the track order, one the present order beside race
// results, and one refills after a competitor was changed.
CLineupListCtrl::CLineupListCtrl(QWidget* parent)
    : CQRVListCtrl(parent), m_model(new QStandardItemModel(this)) {
    QRV_TRY {
        setObjectName(QStringLiteral("10641"));
        m_dragSource = true;
        m_dropTarget = true;
        setModel(m_model);
        setRootIsDecorated(false);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setIconSize(QSize(16, 16));
        for (QTimer* timer : {&m_buildTimer, &m_currentTimer, &m_repaintTimer})
            timer->setSingleShot(true);
        m_buildTimer.setInterval(kBuildDelayMs);
        m_currentTimer.setInterval(kBuildDelayMs);
        m_repaintTimer.setInterval(kRepaintDelayMs);
        connect(&m_buildTimer, &QTimer::timeout, this, [this] {
            QRVRunOutermost(
                "CLineupListCtrl::OnTimer()", [this] { BuildTrackOrder(); }, ReportTo("Tarvex: error"));
        });
        connect(&m_currentTimer, &QTimer::timeout, this, [this] {
            // Timer slots are called by Qt's event loop, so exceptions are caught and reported
            // here.
            QRVRunOutermost(
                "CLineupListCtrl::OnTimer()",
                [this] {
                    // On the race results path the lap view is not attached until now, and the
                    // present order is read from it.
                    AttachLapView();
                    BuildCurrentOrder();
                },
                ReportTo("Tarvex: error"));
        });
        connect(&m_repaintTimer, &QTimer::timeout, this, [this] {
            QRVRunOutermost(
                "CLineupListCtrl::OnTimer()", [this] { Refill(); }, ReportTo("Tarvex: error"));
        });
    }
    QRV_CATCH("CLineupListCtrl::CLineupListCtrl()")
}

CLineupListCtrl::~CLineupListCtrl() {
    QRVRunOutermost(
        "CLineupListCtrl::~CLineupListCtrl()", [this] { Disconnect(); }, ReportTo("Tarvex: error"));
}

// Must run before a connection, since it supplies the client and creates the columns. The status
// function is called when the list has been filled.
void CLineupListCtrl::SetRMComm(std::function<void(const std::string&, bool)> status, CQRVInterface* look,
                                CRMComm* client) {
    QRV_TRY {
        m_status = std::move(status);
        m_look = look;
        m_client = client;
        QStringList headers;
        for (const Column& column : kColumns)
            headers << Tr(column.header);
        m_model->setColumnCount(CLineupOrder::kColumnCount);
        m_model->setHorizontalHeaderLabels(headers);
        for (int i = 0; i < CLineupOrder::kColumnCount; ++i)
            setColumnWidth(i, std::max(kColumns[i].width, fontMetrics().horizontalAdvance(headers[i]) + 16));
        SetEmptyText(CProgramContext::Translate("lgLabel_ThereAreNoItemsToView"));
    }
    QRV_CATCH("CLineupListCtrl::SetRMComm()")
}

// Disconnect() comes first because it also resets m_runId, which is set again right after. The
// entries are built when m_buildTimer expires, so the list is empty until then.
void CLineupListCtrl::ConnectTrackOrder(DWORD runId, int lap) {
    QRV_TRY {
        Disconnect();
        m_runId = runId;
        m_lap = lap;
        m_buildTimer.start();
    }
    QRV_CATCH("CLineupListCtrl::ConnectTrackOrder()")
}

// m_view is stored before attaching, because the notification handlers ignore a view that is not
// m_view. The entries are filled later, in OnNotifyData().
void CLineupListCtrl::ConnectRaceResults(DWORD runId, const std::string& viewName,
                                         const CParameters& parameters, int lap) {
    QRV_TRY {
        Disconnect();
        m_runId = runId;
        m_lap = lap;
        // A view of its own: the lineup must not follow another window's sorting.
        m_view = m_client->CreateView(viewName, 1, parameters, 0);
        CRMViewObserver::Attach(m_view);
    }
    QRV_CATCH("CLineupListCtrl::ConnectRaceResults()")
}

// May be called at any time, also when nothing is connected. The pointers are cleared after
// detaching, so a late notification no longer matches them, and m_dragged is reset because its
// line number refers to the cleared entries. A repaint still pending just refills from whatever
// entries there are then.
void CLineupListCtrl::Disconnect() {
    QRV_TRY {
        m_buildTimer.stop();
        m_currentTimer.stop();
        if (m_view != nullptr)
            CRMViewObserver::Detach(m_view, 1);
        if (m_lapView != nullptr)
            CRMLapViewObserver::Detach(m_lapView, 1);
        m_view = nullptr;
        m_lapView = nullptr;
        m_runId = QRV_NO_ID;
        m_entries.clear();
        m_dragged = -1;
        Refill();
    }
    QRV_CATCH("CLineupListCtrl::Disconnect()")
}

// ---- what the lineup reads ----------------------------------------------------------------------------

const CBaseCompetitor* CLineupListCtrl::Competitor(DWORD id) const {
    // Null covers a missing client, a missing run and an id that is not found, so callers need a
    // single test.
    return m_client != nullptr && m_runId != QRV_NO_ID && id != QRV_NO_ID
               ? m_client->CompetitorFind(m_runId, id)
               : nullptr;
}

// The tests returned here and by Active() look the competitor up at each call, so they see its
// present data. An unknown competitor counts as not shown.
CLineupOrder::Test CLineupListCtrl::Shown() const {
    return [this](DWORD id) {
        const CBaseCompetitor* competitor = Competitor(id);
        return competitor != nullptr && (competitor->GetFlags() & kCompetitorHidden) == 0;
    };
}

CLineupOrder::Test CLineupListCtrl::Active() const {
    return [this](DWORD id) {
        const CBaseCompetitor* competitor = Competitor(id);
        return competitor != nullptr && competitor->GetStatus() == 0;
    };
}

SLineupPassing CLineupListCtrl::Passing(const CRMLapViewRow& row) const {
    return {row.GetCompetitorID(), row.GetFlags(), row.GetLap(), row.GetLeaderLap()};
}

void CLineupListCtrl::AttachLapView() {
    // Both paths and the timer may ask for the lap view; a second call keeps the one already
    // attached.
    if (m_lapView != nullptr || m_client == nullptr || m_runId == QRV_NO_ID)
        return;
    m_lapView = m_client->CreateLapView(m_runId, 0);
    CRMLapViewObserver::Attach(m_lapView);
}

// Takes the track order of lap m_lap once. Rows that arrive later change the present order but not
// the entries.
void CLineupListCtrl::BuildTrackOrder() {
    AttachLapView();
    std::vector<SLineupPassing> rows;
    if (m_lapView != nullptr)
        for (const CRMLapViewRow* row : m_lapView->GetRows())
            rows.push_back(Passing(*row));
    m_entries = CLineupOrder::TrackOrder(rows, m_lap, Shown(), Active());
    Filled();
    // Result data must not replace these entries from now on.
    m_fixed = true;
    BuildCurrentOrder();
}

// Starts from nothing and replays the existing lap rows with the flag false; OnNotifyAdd() later
// adds new rows one at a time with true. The entries keep their order, and what changes is their
// comparison with m_current.
void CLineupListCtrl::BuildCurrentOrder() {
    m_current.clear();
    if (m_lapView != nullptr)
        for (const CRMLapViewRow* row : m_lapView->GetRows())
            CLineupOrder::AddEligible(m_current, Passing(*row), false, Shown());
    CLineupOrder::UpdatePositions(m_entries, m_current);
    Refill();
}

void CLineupListCtrl::Filled() {
    Refill();
    if (m_status)
        m_status(CProgramContext::Translate("lgLabel_Change_Lineup"), false);
}

// Rebuilds all lines from m_entries and reads number, name and the caused field anew from the
// competitor, so a changed competitor needs no more than another call. An unknown competitor
// leaves number and name empty.
void CLineupListCtrl::Refill() {
    // Removing the rows drops the selection, so the line numbers are kept and selected again at
    // the end. They stand for lines and not competitors: after a move, the same line holds someone
    // else.
    const std::vector<int> selected = SelectedLines();
    m_model->removeRows(0, m_model->rowCount());
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const SLineupEntry& entry = m_entries[i];
        const CBaseCompetitor* competitor = Competitor(entry.competitor);
        const std::string number = competitor != nullptr ? competitor->GetNumber() : std::string();
        const std::string name = competitor != nullptr ? competitor->GetCombinedName() : std::string();
        // The caused count is additional field 9, the tenth, so at least ten fields must exist
        // before it is read.
        const std::string caused = competitor == nullptr || competitor->GetAdditionalCount() < 10
                                       ? "-"
                                       : competitor->GetAdditionalField(9);
        QList<QStandardItem*> items;
        for (int column = 0; column < CLineupOrder::kColumnCount; ++column) {
            auto* item = new QStandardItem(
                ToQString(CLineupOrder::CellText(entry, static_cast<int>(i), column, number, name, caused)));
            item->setEditable(false);
            const COLORREF colour = CLineupOrder::CellColour(entry, static_cast<int>(i), column);
            item->setBackground(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
            // The background comes from CellColour() and not from the palette, so the text colour
            // is fixed as well to stay readable on it.
            item->setForeground(Qt::black);
            if (column == CLineupOrder::kCurrent)
                item->setIcon(PlacePicture(CLineupOrder::PictureOf(entry)));
            items << item;
        }
        m_model->appendRow(items);
    }
    for (int line : selected)
        if (line < m_model->rowCount())
            selectionModel()->select(m_model->index(line, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    viewport()->update();
}

// ---- the notifications ---------------------------------------------------------------------------------

void CLineupListCtrl::OnNotifyAdd(CRMLapView* lapView, CRMLapViewRow* row) {
    QRV_TRY {
        if (lapView != m_lapView || row == nullptr)
            return;
        CLineupOrder::AddEligible(m_current, Passing(*row), true, Shown());
        CLineupOrder::UpdatePositions(m_entries, m_current);
        Refill();
    }
    QRV_CATCH("CLineupListCtrl::OnNotifyAdd()")
}

// The view is going away by itself. Forgetting it here keeps Disconnect() from detaching from it
// later.
void CLineupListCtrl::OnSubjectRemoved(CRMLapView* lapView) {
    if (lapView == m_lapView)
        m_lapView = nullptr;
}

// Looks the columns up by header when the view's structure arrives, since OnNotifyData() reads
// cells by these numbers. Clearing m_fixed lets the next data fill the entries, even if an earlier
// lineup had fixed them.
void CLineupListCtrl::OnNotifyStructure(CRMView* view) {
    QRV_TRY {
        if (view != m_view)
            return;
        m_lapsColumn = view->ColumnFind("lgHeader_Laps");
        m_positionColumn = view->ColumnFind("lgHeader_Pos");
        view->SetSortColumn("lgHeader_Pos", 1);
        m_fixed = false;
    }
    QRV_CATCH("CLineupListCtrl::OnNotifyStructure()")
}

// The first data after a structure fills the lineup and sets m_fixed; later data is ignored, so
// the operator's order survives new results. The present order follows through m_currentTimer.
void CLineupListCtrl::OnNotifyData(ENotifyKind /*kind*/, CRMView* view) {
    QRV_TRY {
        if (view != m_view || m_fixed)
            return;
        std::vector<SLineupResult> rows;
        for (const CRMViewRow* row : view->GetRows()) {
            // This row does not stand for a competitor of the lineup.
            if (row->GetRowID() == CRMViewRow::kOwnRow)
                continue;
            // A negative column number means the view lacks the column. A missing cell is passed
            // on as kNoLaps or as position -1, so the competitor still reaches RaceResults().
            const CRMCell* laps = m_lapsColumn >= 0 ? row->GetCell(m_lapsColumn) : nullptr;
            const CRMCell* position = m_positionColumn >= 0 ? row->GetCell(m_positionColumn) : nullptr;
            rows.push_back({row->GetRowID(), laps != nullptr ? laps->GetInteger() : CLineupOrder::kNoLaps,
                            position != nullptr ? position->GetInteger() : -1});
        }
        m_entries = CLineupOrder::RaceResults(
            rows, [this](DWORD id) { return Competitor(id) != nullptr; }, Active());
        Filled();
        m_currentTimer.start();
        m_fixed = true;
    }
    QRV_CATCH("CLineupListCtrl::OnNotifyData()")
}

void CLineupListCtrl::OnSubjectRemoved(CRMView* view) {
    if (view == m_view)
        m_view = nullptr;
}

// ---- the operator -------------------------------------------------------------------------------------

std::vector<int> CLineupListCtrl::SelectedLines() const {
    std::vector<int> lines;
    if (selectionModel() == nullptr)
        return lines;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        lines.push_back(index.row());
    // The selection model gives the rows in no promised order; sorted, front() is the topmost
    // line, which the commands rely on.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A line out of range just clears the selection.
void CLineupListCtrl::SetSelectedLine(int line) {
    selectionModel()->clearSelection();
    if (line >= 0 && line < m_model->rowCount())
        selectionModel()->select(m_model->index(line, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void CLineupListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    QRVRunOutermost(
        "CLineupListCtrl::OnRclick()",
        [&] {
            // The commands change a single entry, so no menu appears with none or several lines
            // selected.
            if (SelectedLines().size() != 1)
                return;
            CQRVMenu menu;
            menu.CreatePopupMenu();
            menu.AppendItem(Tr("lgMenu_Add_Caused"), MF_STRING, kAddCaused);
            menu.AppendItem(Tr("lgMenu_Remove_Caused"), MF_STRING, kRemoveCaused);
            menu.AppendItem(QString(), MF_SEPARATOR, 0);
            menu.AppendItem(Tr("lgMenu_Set_to_Back"), MF_STRING, kSetToBack);
            OnMenuCommand(menu.TrackPopupMenu(event->globalPos()));
        },
        ReportTo("Tarvex: error"));
}

// Acts on the topmost selected line and returns whether the command is known and a valid line is
// selected. True does not mean that a count really changed, because ChangeCaused() may find
// nothing to do.
bool CLineupListCtrl::OnMenuCommand(DWORD command) {
    const std::vector<int> lines = SelectedLines();
    if (lines.empty() || static_cast<size_t>(lines.front()) >= m_entries.size())
        return false;
    switch (command) {
        case kAddCaused:
        case kRemoveCaused:
            ChangeCaused(command == kAddCaused);
            return true;
        case kSetToBack:
            // Set before the change, as in OnStartDrag(), so that result data cannot undo the
            // operator's order.
            m_fixed = true;
            CLineupOrder::SetToBack(m_entries, static_cast<size_t>(lines.front()));
            Refill();
            return true;
        default:
            return false;
    }
}

// Relies on OnMenuCommand() having checked that a line is selected and lies within m_entries.
void CLineupListCtrl::ChangeCaused(bool add) {
    const SLineupEntry& entry = m_entries[static_cast<size_t>(SelectedLines().front())];
    const CBaseCompetitor* competitor = Competitor(entry.competitor);
    if (competitor == nullptr)
        return;
    const int count =
        CLineupOrder::CausedChange(CLineupOrder::CausedCount(competitor->GetAdditionalData()), add);
    // A negative count means there is nothing to change, so no modification is opened.
    if (count < 0)
        return;
    CModifyCompetitor* modify = m_client->CompetitorGetModify(m_runId, entry.competitor);
    if (modify == nullptr)
        return;
    // The same field 9 that Refill() shows. The count is stored as text.
    modify->SetAddData(9, std::to_string(count));
    m_client->Synchronize();
    // Repaints a little later and not at once, because Refill() reads the value back from the
    // competitor.
    m_repaintTimer.start();
}

// Remembers the line until DropOnLine() uses it. The order is fixed as soon as the drag begins: if
// results replaced the entries during it, m_dragged would point at another competitor.
BOOL CLineupListCtrl::OnStartDrag(int item) {
    QRV_TRY {
        if (item < 0 || static_cast<size_t>(item) >= m_entries.size())
            return false;
        CQRVListCtrl::OnStartDrag(item);
        m_dragged = item;
        const CBaseCompetitor* competitor = Competitor(m_entries[static_cast<size_t>(item)].competitor);
        if (competitor != nullptr)
            m_dragText = ToQString(competitor->GetNumber() + " " + competitor->GetCombinedName());
        selectionModel()->clearSelection();
        m_fixed = true;
        return true;
    }
    QRV_CATCH("CLineupListCtrl::OnStartDrag()")
}

// Accepts a move just from this same list and onto a line; a drop from elsewhere or beside the
// lines changes no entry.
void CLineupListCtrl::OnDrop(QWidget* source) {
    QRV_TRY {
        if (source == this && m_dropItem >= 0)
            DropOnLine(m_dropItem);
        CQRVListCtrl::OnDrop(source);
    }
    QRV_CATCH("CLineupListCtrl::OnDrop()")
}

// Moves the dragged entry to the line and returns false without a drag in progress or for a line
// out of range.
bool CLineupListCtrl::DropOnLine(int line) {
    if (m_dragged < 0 || line < 0 || static_cast<size_t>(line) >= m_entries.size())
        return false;
    CLineupOrder::Move(m_entries, static_cast<size_t>(m_dragged), static_cast<size_t>(line));
    // The drag is used up: a second call without a new OnStartDrag() moves nothing.
    m_dragged = -1;
    Refill();
    return true;
}
