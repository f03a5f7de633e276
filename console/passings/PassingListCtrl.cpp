/*
 * Shows the lap rows of one run, keeps the newest in sight, and turns menu, key, double-click and
 * drag input into changes made through the client. The model holds the rows and reports back:
 * OnPassingsWaiting starts a timer, FlushRows takes the waiting rows in and lays them out, and
 * OnRowRangeChanged moves to the end while m_followEnd is set. Commands meet in OnCommand, which
 * reads the selection and passes the work to CPassingMenuModel, the dialogs or the host.
 * Initialize must come first, since it sets the client, look and host that commands and printing
 * use.
 */
#include "console/passings/PassingListCtrl.h"

#include <QtCore/QThread>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "client/EventPath.h"
#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/ConsoleServices.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/ListPictures.h"
#include "console/lists/RunResultListCtrl.h"
#include "console/passings/AssignPassingDialog.h"
#include "console/passings/FlagDialog.h"
#include "console/passings/PassingDrag.h"
#include "console/passings/PassingMenuModel.h"
#include "console/passings/PassingPictures.h"
#include "console/registration/RegistrationLaunch.h"
#include "console/timing/ResultMenuModel.h"
#include "console/timing/TimingHost.h"
#include "controls/QRVHeaderCtrl.h"
#include "controls/QRVInterface.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseRun.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/Event.h"
#include "datamodel/RunFlags.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

CPassingListCtrl::CPassingListCtrl(QWidget* parent)
    : CQRVFlatListCtrl(parent), m_model(new CPassingTableModel(this)) {
    // With SetDeferAppends the model holds new rows back until FlushAppends, so this control
    // decides when they are laid out; m_flushTimer fires once for each wait, while m_dragTimer
    // repeats until it is stopped. The scroll mode matters beyond looks: OnRowRangeChanged,
    // scrollContentsBy and UpdateSeparatorsMoved treat scroll values as row numbers, not pixels.
    QRV_TRY {
        setObjectName(QStringLiteral("PassingList"));
        m_dragSource = true;
        m_dropTarget = true;
        m_model->SetHost(this);
        m_model->SetDeferAppends(true);
        setModel(m_model);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The scroll bar counts rows: following the end reads it.
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        setIconSize(QSize(16, 16));
        ListPicture::MakeMenuPictures(m_menuPictures);
        m_dragTimer.setInterval(CPassingDrag::kScrollPeriodMs);
        connect(&m_dragTimer, &QTimer::timeout, this, &CPassingListCtrl::OnDragTimer);
        m_flushTimer.setSingleShot(true);
        m_flushTimer.setTimerType(Qt::PreciseTimer);
        connect(&m_flushTimer, &QTimer::timeout, this, &CPassingListCtrl::OnFlushTimer);
    }
    QRV_CATCH("CPassingListCtrl::CPassingListCtrl()")
}

CPassingListCtrl::~CPassingListCtrl() {
    QRVRunOutermost(
        "CPassingListCtrl::~CPassingListCtrl()",
        [this] {
            // A list destroyed before Initialize finished has no loaded layout, and saving it
            // would replace the user's columns with unfitted ones.
            if (m_layoutLoaded)
                SaveHeaderSetup(kLayoutName);
            // The model has this list as its host and is destroyed later, as its child, so it is
            // cut off from the run while the list is still whole.
            m_model->Disconnect();
        },
        ReportTo("Tarvex: error"));
}

// The order matters: FitColumns sets the default widths and order, then LoadHeaderSetup puts the
// user's saved layout over them. m_layoutLoaded is set last, so a throw on the way keeps the
// destructor from saving a half-made layout.
void CPassingListCtrl::Initialize(CQRVInterface* look, CRMComm* client, CTimingHost* host) {
    QRV_TRY {
        m_look = look;
        m_client = client;
        m_host = host;
        m_model->SetClient(client);
        SetEmptyText(CProgramContext::Translate("lgLabel_ThereAreNoItemsToView"));
        FitColumns();
        LoadHeaderSetup(kLayoutName);
        m_layoutLoaded = true;
    }
    QRV_CATCH("CPassingListCtrl::Initialize()")
}

void CPassingListCtrl::Connect(CBaseRun* run) {
    QRV_TRY {
        m_model->Connect(run);
        // The language may have changed since the columns were laid out (a console takes its
        // server's at connection), and a saved layout may be from another language.
        WidenToCaptions();
    }
    QRV_CATCH("CPassingListCtrl::Connect()")
}

// Forgets the dragged row as well, since its id belongs to the run being left.
void CPassingListCtrl::Disconnect() {
    QRV_TRY {
        m_dragTimer.stop();
        m_dragId = QRV_NO_ID;
        m_model->Disconnect();
    }
    QRV_CATCH("CPassingListCtrl::Disconnect()")
}

void CPassingListCtrl::SetCompetitorFilter(const std::vector<DWORD>& ids) {
    QRV_TRY {
        m_model->SetCompetitorFilter(ids);
    }
    QRV_CATCH("CPassingListCtrl::SetCompetitorFilter()")
}

void CPassingListCtrl::ResetFilter() {
    QRV_TRY {
        m_model->ResetFilter();
    }
    QRV_CATCH("CPassingListCtrl::ResetFilter()")
}

// Waiting rows are flushed first, because a passing that has just arrived may not have its place
// in the list yet. An id that is not found leaves the list with nothing selected. The current row
// is set with NoUpdate, so that it follows the selection for the keyboard without changing it.
void CPassingListCtrl::SelectPassing(DWORD rowId) {
    QRV_TRY {
        FlushRows();
        clearSelection();
        const int index = m_model->FindPassing(rowId);
        if (index < 0)
            return;
        const QModelIndex item = m_model->index(index, 0);
        selectionModel()->select(item, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selectionModel()->setCurrentIndex(item, QItemSelectionModel::NoUpdate);
        scrollTo(item, QAbstractItemView::EnsureVisible);
        setFocus();
    }
    QRV_CATCH("CPassingListCtrl::SelectPassing()")
}

void CPassingListCtrl::SelectAllRows(bool select) {
    QRV_TRY {
        if (select)
            selectAll();
        else
            clearSelection();
    }
    QRV_CATCH("CPassingListCtrl::SelectAllRows()")
}

// The 14 pixels are room around the text; the sample texts and the dated times are measured with
// the same addition.
int CPassingListCtrl::GetCaptionWidth(int column) const {
    return QFontMetrics(font()).horizontalAdvance(m_model->headerData(column, Qt::Horizontal).toString()) +
           14;
}

// Columns are widened here but not narrowed, apart from the name, so a user's wider columns stay.
// An opening column of 50 pixels whose caption needs 62 adds 12 to gained, and GiveFromName then
// takes up to 12 from the name column.
void CPassingListCtrl::WidenToCaptions() {
    int gained = 0;
    for (int column = 0; column < CPassingCells::kColumnCount; ++column)
        if (GetHeaderCtrl()->sectionSize(column) < GetCaptionWidth(column)) {
            // Measured before the resize below, after which the difference would be 0.
            if (IsOpeningColumn(column))
                gained += GetCaptionWidth(column) - GetHeaderCtrl()->sectionSize(column);
            GetHeaderCtrl()->resizeSection(column, GetCaptionWidth(column));
        }
    GiveFromName(gained);
}

// Goes by the default order and not by the order on screen, so moving columns about does not
// change the answer.
bool CPassingListCtrl::IsOpeningColumn(int column) {
    // The columns the list opens with in its pane: up to the time of day of the default order.
    for (const int shown : CPassingCells::DefaultOrder()) {
        // The match is tested before the end of the walk, so the time of day itself belongs to the
        // opening columns. The name is among them on screen but answers false, because it is the
        // column that gives width to the others.
        if (shown == column)
            return column != CPassingCells::kName;
        if (shown == CPassingCells::kTimeOfDay)
            break;
    }
    return false;
}

void CPassingListCtrl::GiveFromName(int gained) {
    // The name column gives up what the opening columns gained, down to its own caption, so the
    // time of day stays inside the pane the list opens in; a long name shows cut there before a
    // time does.
    if (gained <= 0)
        return;
    const int name = GetHeaderCtrl()->sectionSize(CPassingCells::kName);
    const int narrowest = GetCaptionWidth(CPassingCells::kName);
    // With the name at 150 and its caption at 60, a gain of 40 leaves 110, and a gain of 120 stops
    // at 60. A name column already narrower than its caption is left alone instead of being
    // widened.
    if (name > narrowest)
        GetHeaderCtrl()->resizeSection(CPassingCells::kName, std::max(narrowest, name - gained));
}

void CPassingListCtrl::WidenToShownTimes() {
    // Only a time of day on another day than the run's is longer than the column's sample: it
    // shows its date before it.
    constexpr int kClockLength = 12;
    const int column = CPassingCells::kTimeOfDay;
    if (GetHeaderCtrl()->isSectionHidden(column) || m_model->GetCount() == 0)
        return;
    // Just the rows in sight are measured, since this runs at every paint. A hidden list gives a
    // count of 0 and so measures nothing; the end is held to the row count because ShownRows may
    // reach past the last row.
    const auto [first, count] = ShownRows();
    const int end = std::min(m_model->GetCount(), first + count);
    int needed = 0;
    const QFontMetrics metrics(font());
    for (int row = std::max(0, first); row < end; ++row) {
        // A clock time such as "10:00:05.000" has 12 characters, so a longer text has a date
        // before it.
        const QString text = m_model->index(row, column).data().toString();
        if (text.size() > kClockLength)
            needed = std::max(needed, metrics.horizontalAdvance(text) + 14);
    }
    // The resize waits for the next turn of the event loop, because this runs inside paintEvent
    // and changing a column there would call for a new layout in the middle of painting. With the
    // list as the timer's context, the call is dropped if the list is destroyed first.
    if (needed > GetHeaderCtrl()->sectionSize(column))
        QTimer::singleShot(0, this, [this, column, needed] {
            // Several paints may each have queued a resize. Reading the width again makes a later
            // one add just what is still lacking, so the name column does not pay twice for the
            // same gain.
            const int before = GetHeaderCtrl()->sectionSize(column);
            if (needed > before) {
                GetHeaderCtrl()->resizeSection(column, needed);
                GiveFromName(needed - before);
            }
        });
}

void CPassingListCtrl::FitColumns() {
    // The default widths, widened where this font needs more for the caption or for the
    // longest text the column shows (the times).
    const QFontMetrics metrics(font());
    // Worked out in full before any section is resized, because the name's width depends on what
    // the other opening columns gain.
    std::array<int, CPassingCells::kColumnCount> widths{};
    for (int column = 0; column < CPassingCells::kColumnCount; ++column) {
        int& width = widths[static_cast<size_t>(column)];
        width = std::max(CPassingCells::GetColumn(column).width, GetCaptionWidth(column));
        if (const char* sample = CPassingCells::GetColumn(column).sample)
            width = std::max(width, metrics.horizontalAdvance(QString::fromLatin1(sample)) + 14);
    }
    // What the opening columns need beyond what they were made with (the number column for a
    // four-digit number, a language's captions longer than the column or its sample) comes out
    // of the name, so that the columns up to the time of day still fit the pane they open in.
    int gained = 0;
    for (int column = 0; column < CPassingCells::kColumnCount; ++column) {
        if (!IsOpeningColumn(column))
            continue;
        int made = CPassingCells::GetColumn(column).width;
        // The number's sample is left out of what the column was made with, so its need counts as
        // a gain. With a set width of 40 and a sample needing 52, the number column gains 12;
        // another column with the same figures counts 52 as made and gains nothing unless its
        // caption is longer still.
        if (const char* sample = CPassingCells::GetColumn(column).sample;
            sample != nullptr && column != CPassingCells::kNumber)
            made = std::max(made, metrics.horizontalAdvance(QString::fromLatin1(sample)) + 14);
        gained += widths[static_cast<size_t>(column)] - made;
    }
    int& name = widths[CPassingCells::kName];
    // The name gives way down to its own caption and no further; past that point the opening
    // columns together become wider than planned.
    name = std::max(GetCaptionWidth(CPassingCells::kName), name - gained);
    // Sections are resized by column number, not by place, so the order set afterwards carries the
    // widths along with their columns.
    for (int column = 0; column < CPassingCells::kColumnCount; ++column)
        GetHeaderCtrl()->resizeSection(column, widths[static_cast<size_t>(column)]);
    // A saved layout, loaded after this, replaces the order too.
    GetHeaderCtrl()->SetOrderArray(CPassingCells::DefaultOrder());
}

// ---- following the end ------------------------------------------------------------------------

void CPassingListCtrl::ShowLastRow() {
    const int count = m_model->GetCount();
    if (count > 0)
        scrollTo(m_model->index(count - 1, 0), QAbstractItemView::EnsureVisible);
}

void CPassingListCtrl::FollowLater() {
    // Once the view has laid the new rows out; passings that arrive meanwhile are followed
    // together.
    if (m_followPending)
        return;
    m_followPending = true;
    QTimer::singleShot(0, this, [this] {
        QRVRunOutermost(
            "CPassingListCtrl::FollowLater()",
            [this] {
                // Cleared before the scroll, so that a passing arriving from here on can ask
                // again, and a throw in ShowLastRow does not leave following blocked for good.
                m_followPending = false;
                ShowLastRow();
            },
            ReportTo("Tarvex: error"));
    });
}

void CPassingListCtrl::OnPassingsAppended(int before, int /*after*/) {
    QRV_TRY {
        // The first rows of an empty list are shown from their end; later ones only while the end
        // is in sight (m_followEnd, kept by every scroll): the layout that takes them in then
        // moves the list to its end (updateGeometries).
        if (before == 0)
            m_followEnd = true;
        if (!m_model->HasWaitingAppends() && m_followEnd)
            FollowLater();
    }
    QRV_CATCH("CPassingListCtrl::OnPassingsAppended()")
}

void CPassingListCtrl::OnPassingsReloaded() {
    QRV_TRY {
        // A load shows the end; a filtered list stays where it is afterwards.
        m_followEnd = m_model->ShowAllPassings();
        FollowLater();
    }
    QRV_CATCH("CPassingListCtrl::OnPassingsReloaded()")
}

// Until the first flush m_sinceFlush is not valid, and the time since then is taken as the largest
// number, which makes the wait 0: the timer then fires at the next turn of the event loop. While
// the timer runs, further calls change nothing, so a burst of passings does not keep putting the
// flush off.
void CPassingListCtrl::OnPassingsWaiting() {
    QRV_TRY {
        // Without a running event loop nothing would take the rows in later: now, then.
        if (QThread::currentThread()->loopLevel() == 0) {
            FlushRows();
            return;
        }
        if (m_flushTimer.isActive())
            return;
        // Every passing that comes meanwhile is laid out with this one.
        const std::chrono::nanoseconds layout(m_layoutNs);
        const std::chrono::nanoseconds since(
            m_sinceFlush.isValid() ? m_sinceFlush.nsecsElapsed() : std::chrono::nanoseconds::max().count());
        m_flushTimer.start(static_cast<int>(FlushWait(layout, since).count()));
    }
    QRV_CATCH("CPassingListCtrl::OnPassingsWaiting()")
}

// Gives the first row and a count. The count may run past the end of a short list, so a caller has
// to hold it to the number of rows.
std::pair<int, int> CPassingListCtrl::ShownRows() const {
    if (!isVisible())
        return {0, 0};
    // The row cut off at the foot of the page shows too.
    return {GetTopRow(), GetRowsInView() + 1};
}

std::chrono::milliseconds CPassingListCtrl::FlushWait(std::chrono::nanoseconds layout,
                                                      std::chrono::nanoseconds since) {
    // The pause grows with the cost of the last layout, so that a long list with slow layouts
    // still leaves the thread time for input. The clamp keeps it at no less than kFrame, however
    // quick the layout, and no more than kLongestWait, however slow.
    const std::chrono::nanoseconds interval =
        std::clamp<std::chrono::nanoseconds>(kLayoutShare * layout, kFrame, kLongestWait);
    if (since >= interval)
        return std::chrono::milliseconds(0);
    // With an interval of 40 ms and 25.4 ms gone by, 14.6 ms remain and the wait is 15 ms.
    // Rounding down would fire before the interval is over.
    return std::chrono::ceil<std::chrono::milliseconds>(interval - since);
}

void CPassingListCtrl::OnFlushTimer() {
    QRVRunOutermost(
        "CPassingListCtrl::OnFlushTimer()", [this] { FlushRows(); }, ReportTo("Tarvex: error"));
}

// Also called outside the timer, by SelectPassing and OnPassingsWaiting, so a timer still running
// is stopped first. Qt would put the layout off until later; forcing it here makes m_layoutNs hold
// the cost of both the insertion and the layout, which FlushWait needs. m_sinceFlush starts after
// the layout, so the next pause counts from its end. With nothing waiting, the old measurements
// stand.
void CPassingListCtrl::FlushRows() {
    QRV_TRY {
        m_flushTimer.stop();
        if (!m_model->HasWaitingAppends())
            return;
        QElapsedTimer spent;
        spent.start();
        m_model->FlushAppends();
        // Laid out now, to know what it costs.
        executeDelayedItemsLayout();
        m_layoutNs = spent.nsecsElapsed();
        m_sinceFlush.start();
    }
    QRV_CATCH("CPassingListCtrl::FlushRows()")
}

void CPassingListCtrl::OnRowRangeChanged() {
    QRVRunOutermost(
        "CPassingListCtrl::OnRowRangeChanged()",
        [this] {
            // New rows, or a smaller window: the end stays in sight while the list follows it.
            QScrollBar* bar = verticalScrollBar();
            // The filter is asked again here, because m_followEnd may still be set from before the
            // list was filtered, and a filtered list should keep its place.
            if (m_followEnd && m_model->ShowAllPassings() && m_model->GetCount() > 0 &&
                bar->value() != bar->maximum())
                bar->setValue(bar->maximum());
        },
        ReportTo("Tarvex: error"));
}

// ---- painting ---------------------------------------------------------------------------------

void CPassingListCtrl::paintEvent(QPaintEvent* event) {
    // The rows are painted first, since the separator lines lie over them.
    CQRVFlatListCtrl::paintEvent(event);
    QRVRunOutermost(
        "CPassingListCtrl::paintEvent()", [this] { WidenToShownTimes(); }, ReportTo("Tarvex: error"));
    QRVRunOutermost(
        "CPassingListCtrl::paintEvent()", [this] { PaintSeparators(); }, ReportTo("Tarvex: error"));
}

// In a race, draws a line along the top of each row whose leader lap differs from that of the row
// above it. m_paintedSeparators takes the places counted from the top row in sight: leader laps 4,
// 4, 5, 5, 6 give 2 and 4. It is cleared before the early returns, so it does not keep the places
// of an earlier paint.
void CPassingListCtrl::PaintSeparators() {
    m_paintedSeparators.clear();
    if (m_model->GetRunFacts().runType != CPassingCells::kRaceRun || m_model->GetCount() == 0)
        return;
    const QModelIndex top = indexAt(QPoint(1, 1));
    if (!top.isValid())
        return;
    const int height = viewport()->height();
    // The lines end with the last column when the columns do not fill the window.
    const int width = std::min(GetHeaderCtrl()->length(), viewport()->width());
    QPainter dc(viewport());
    dc.setPen(Qt::black);
    int above = -1;
    for (int row = top.row(), shown = 0; row < m_model->GetCount(); ++row, ++shown) {
        const QRect box = visualRect(m_model->index(row, 0));
        if (box.top() > height)
            break;
        const CRMLapViewRow* lapRow = m_model->PassingGetAt(row);
        const int leaderLap = lapRow != nullptr ? lapRow->GetLeaderLap() : -1;
        // The top row in sight gets no line even if a new leader lap starts there, since nothing
        // is painted above it to compare with. UpdateSeparatorsMoved counts on this when it
        // repairs lines after a scroll.
        if (shown > 0 && leaderLap != above) {
            dc.drawLine(0, box.top(), width - 1, box.top());
            m_paintedSeparators.push_back(shown);
        }
        above = leaderLap;
    }
}

void CPassingListCtrl::scrollContentsBy(int dx, int dy) {
    CQRVFlatListCtrl::scrollContentsBy(dx, dy);
    // Read from the scroll bar, which counts rows: the list follows while its end is in sight. The
    // rows a page holds are taken from the range, which a change of size sets before the value.
    if (dy != 0) {
        const QScrollBar* bar = verticalScrollBar();
        const int count = m_model->GetCount();
        // With 100 rows and a maximum of 80, the page handed over is 20 rows. Scrolling up past
        // the end stops the following and coming back to it starts it again; a filtered list does
        // not follow at all.
        m_followEnd = m_model->ShowAllPassings() &&
                      CPassingFollow::EndInSight(bar->value(), count - bar->maximum(), count);
        // dy counts rows and is positive when earlier rows come in at the top: 3 rows back at 20
        // pixels each gives a move of 60.
        UpdateSeparatorsMoved(dy * GetRowHeight());
    }
}

// The first row of the list has none above it and answers false, as does a pair of which the model
// cannot give both rows.
bool CPassingListCtrl::StartsLeaderLap(int row) const {
    const CRMLapViewRow* above = row > 0 ? m_model->PassingGetAt(row - 1) : nullptr;
    const CRMLapViewRow* lapRow = m_model->PassingGetAt(row);
    return above != nullptr && lapRow != nullptr && above->GetLeaderLap() != lapRow->GetLeaderLap();
}

// A move of a whole page or more leaves none of the old picture standing, so there is nothing to
// repair; runs other than races have no lines.
void CPassingListCtrl::UpdateSeparatorsMoved(int moved) {
    // The lines moved with their rows (the view moves what it showed and paints only the rows
    // that came into sight); only the top row's differs: it has none. So the row that came to the
    // top loses its line, and the row that was at the top gets one when rows came in above it.
    if (moved == 0 || std::abs(moved) >= viewport()->height() ||
        m_model->GetRunFacts().runType != CPassingCells::kRaceRun)
        return;
    const int width = viewport()->width();
    if (StartsLeaderLap(RowAt(0)))
        viewport()->update(QRect(0, 0, width, 1));
    if (moved > 0) {
        // After a move of 60 pixels down, the row that was at the top now lies at y = 60. It had
        // no line while it was the top row, so the one-pixel strip at its upper edge is painted
        // again.
        const int formerTop = RowAt(moved);
        if (StartsLeaderLap(formerTop))
            viewport()->update(QRect(0, RowTop(formerTop), width, 1));
    }
}

// ---- export, print, edit ----------------------------------------------------------------------

std::string CPassingListCtrl::GetTitle() const {
    QRV_TRY {
        const CBaseRun* run = m_model->GetRun();
        // The event and the group, so that a print-out or file names the meeting it is of.
        const std::string group = m_client != nullptr && run != nullptr
                                      ? EventPathName(*m_client, run->GetEventID())
                                      : std::string();
        return CPassingDrag::Title(group, run != nullptr ? run->GetName() : std::string(),
                                   CProgramContext::Translate("lgLabel_Passings"));
    }
    QRV_CATCH("CPassingListCtrl::GetTitle()")
}

void CPassingListCtrl::OnExport() {
    QRV_TRY {
        ExportToFile(CProgramContext::Translate("lgTitle_Save_Passings_File"), GetTitle());
    }
    QRV_CATCH("CPassingListCtrl::OnExport()")
}

void CPassingListCtrl::OnPrint() {
    // Print takes the look by reference, so without one nothing is printed.
    QRV_TRY {
        if (m_look != nullptr)
            Print(GetTitle(), *m_look);
    }
    QRV_CATCH("CPassingListCtrl::OnPrint()")
}

// Works on the topmost selected row, also when several are selected. RouteEdit is told whether
// m_assign is set, and the kAssignDialog case uses the pointer without testing it again, so that
// route may be given only when it was told so. The same holds for RouteModify in OnCommand.
void CPassingListCtrl::OnEditSelection() {
    QRV_TRY {
        const std::vector<const CRMLapViewRow*> rows = GetSelectedRows();
        if (rows.empty() || m_model->GetRun() == nullptr)
            return;
        const CRMLapViewRow* row = rows.front();
        const CBaseCompetitor* competitor = CompetitorOf(*row);
        switch (CPassingMenuModel::RouteEdit(*row, competitor, m_assign != nullptr)) {
            case CPassingMenuModel::ERoute::kFlagDialog:
                OpenFlagDialog(*row);
                break;
            case CPassingMenuModel::ERoute::kAssignDialog:
                m_assign->AddPassingRow(row);
                break;
            case CPassingMenuModel::ERoute::kUnrelated:
                if (m_host != nullptr)
                    m_host->AddUnrelated(const_cast<CBaseCompetitor*>(competitor));
                break;
            case CPassingMenuModel::ERoute::kEditor:
                OpenEditor(row->GetCompetitorID());
                setFocus();
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CPassingListCtrl::OnEditSelection()")
}

// ---- the commands -----------------------------------------------------------------------------

DWORD CPassingListCtrl::RunID() const {
    return m_model->GetRun() != nullptr ? m_model->GetRun()->GetID() : QRV_NO_ID;
}

// Null without a run, without a container or for a row with no competitor; callers must expect
// that and hand it on to the routing as it is.
const CBaseCompetitor* CPassingListCtrl::CompetitorOf(const CRMLapViewRow& row) const {
    CBaseRun* run = m_model->GetRun();
    CCompetitorContainer* container = run != nullptr ? run->GetCompetitorContainer() : nullptr;
    return container != nullptr && row.GetCompetitorID() != QRV_NO_ID
               ? container->CompetitorFind(row.GetCompetitorID())
               : nullptr;
}

// A prompter set on this list goes before the host's, and the program's message boxes serve when
// there is neither. OpenFlagDialog passes the same one on, so questions from the dialog take the
// same way.
CLauncherPrompter& CPassingListCtrl::Prompter() const {
    if (m_prompter != nullptr)
        return *m_prompter;
    return m_host != nullptr ? m_host->GetPrompter() : CMessageBoxPrompter::GetProgramPrompter();
}

// Takes the text's key before the title's, the other way round from AskYesNo, which gets the title
// first.
bool CPassingListCtrl::Ask(const char* textKey, const char* titleKey) {
    return Prompter().AskYesNo(CProgramContext::Translate(titleKey), CProgramContext::Translate(textKey),
                               false);
}

// exec waits for the dialog but runs an event loop meanwhile, so passings can arrive and the list
// can change before it returns. For that reason nothing should be read from the row after it; the
// callers leave their switch at once.
void CPassingListCtrl::OpenFlagDialog(const CRMLapViewRow& row) {
    CFlagDialog dialog(this);
    dialog.Initialize(m_client, m_look);
    dialog.SetPassing(RunID(), &row);
    dialog.SetPrompter(&Prompter());
    dialog.exec();
    setFocus();
}

// Without a host or launcher no editor opens, but the selection is cleared all the same.
void CPassingListCtrl::OpenEditor(DWORD competitorId) {
    CLauncher* launcher = m_host != nullptr ? m_host->GetServices().launcher : nullptr;
    if (launcher != nullptr)
        registrationlaunch::EditRunCompetitor(*launcher, RunID(), competitorId,
                                              registrationlaunch::EShow::kShow);
    clearSelection();
}

// Qt does not promise selectedRows in list order, so the indices are sorted; callers that use the
// first row rely on it being the topmost. A row the model cannot give is left out, so the result
// can be shorter than the selection.
std::vector<const CRMLapViewRow*> CPassingListCtrl::GetSelectedRows() const {
    std::vector<int> indices;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        indices.push_back(index.row());
    std::sort(indices.begin(), indices.end());
    std::vector<const CRMLapViewRow*> rows;
    for (int index : indices)
        if (const CRMLapViewRow* row = m_model->PassingGetAt(index))
            rows.push_back(row);
    return rows;
}

std::vector<CResultMenuEntry> CPassingListCtrl::GetContextMenu() const {
    QRV_TRY {
        CPassingMenuModel::SState state;
        CBaseRun* run = m_model->GetRun();
        state.hasRun = run != nullptr;
        state.runActive = run != nullptr && (run->GetFlags() & kRunFlagRunning) != 0;
        const std::vector<const CRMLapViewRow*> rows = GetSelectedRows();
        state.selected = static_cast<int>(rows.size());
        state.filtered = !m_model->ShowAllPassings();
        if (rows.size() == 1) {
            // Row and competitor are filled in for exactly one selected row; with none or several
            // they stay as SState makes them, and the menu has just the count to go by.
            state.row = rows.front();
            state.competitor = CompetitorOf(*state.row);
            CCompetitorContainer* container = run != nullptr ? run->GetCompetitorContainer() : nullptr;
            state.runCompetitors = container != nullptr ? container->GetCount() : 0;
            // Switching takes a second competitor, so a run with a single one gets no list to
            // switch with.
            if (container != nullptr && state.row->GetCompetitorID() != QRV_NO_ID && state.runCompetitors > 1)
                state.switches = CPassingMenuModel::SwitchMenu(*container, state.row->GetCompetitorID());
        }
        return CPassingMenuModel::Menu(state);
    }
    QRV_CATCH("CPassingListCtrl::GetContextMenu()")
}

// The keyboard's menu key sends the point (-1, -1), which goes through CheckPoint like a mouse
// position before the menu is placed. A command of 0 means that nothing was chosen. The data
// belongs to the chosen entry, and OnCommand uses it for kSwitch alone.
void CPassingListCtrl::ShowMenu(QPoint screenPoint) {
    QRV_TRY {
        if (m_model->GetRun() == nullptr)
            return;
        CheckPoint(screenPoint);
        DWORD data = 0;
        const DWORD command = TrackResultMenu(GetContextMenu(), m_menuPictures, screenPoint, &data);
        if (command != 0)
            OnCommand(command, data);
    }
    QRV_CATCH("CPassingListCtrl::ShowMenu()")
}

// Menu and keys both end here. Printing, exporting, selecting, editing and showing all are dealt
// with first, because they can go ahead without a client or a selected row at this point; the
// remaining commands need a run, a client and at least one row. Delete, undelete, invalidate and
// validate then act on every selected row, the others on the topmost one.
void CPassingListCtrl::OnCommand(DWORD command, DWORD data) {
    QRV_TRY {
        using namespace PassingCommand;
        CBaseRun* run = m_model->GetRun();
        if (command == kPrint || command == kExport) {
            command == kPrint ? OnPrint() : OnExport();
            return;
        }
        if (command == kSelectAll || command == kKeySelectAll) {
            SelectAllRows(true);
            return;
        }
        if (command == kKeyEdit) {
            OnEditSelection();
            return;
        }
        if (command == kShowAll) {
            // Every passing of the run again, as the view's show-all button gives them.
            if (!m_model->ShowAllPassings()) {
                // Goes through the passing view when that is the parent, so the menu and the
                // view's button take one path; under another parent the list drops the filter
                // itself.
                if (auto* view = qobject_cast<CPassingView*>(parentWidget()))
                    view->OnShowAllButton();
                else
                    ResetFilter();
            }
            return;
        }
        const std::vector<const CRMLapViewRow*> rows = GetSelectedRows();
        if (run == nullptr || m_client == nullptr || rows.empty())
            return;
        const CRMLapViewRow& row = *rows.front();
        const DWORD competitorId = row.GetCompetitorID();
        const bool flag = row.GetRowKind() == SLapRowWire::kRowFlag;
        switch (command) {
            case kDelete:
            case kKeyDelete:
                if (Ask("lgMsgGeneral_Delete_the_selected_passings", "lgTitle_Confirm_Passing_Delete")) {
                    CPassingMenuModel::SetDeleted(*m_client, RunID(), rows, true);
                    // The selection is cleared after a yes; after a no it stands, and the user can
                    // try another command on the same rows.
                    SelectAllRows(false);
                }
                break;
            case kUndelete:
                if (Ask("lgMsgGeneral_Undelete_the_selected_passings", "lgTitle_Confirm_Passing_Undelete")) {
                    CPassingMenuModel::SetDeleted(*m_client, RunID(), rows, false);
                    SelectAllRows(false);
                }
                break;
            case kInvalidate:
                if (Ask("lgMsgGeneral_Invalidate_the_Selected_Passing",
                        "lgTitle_Confirm_Passing_Invalidate")) {
                    CPassingMenuModel::SetInvalid(*m_client, RunID(), rows, true);
                    SelectAllRows(false);
                }
                break;
            case kValidate:
                if (Ask("lgMsgGeneral_Validate_the_Selected_Passing", "lgTitle_Confirm_Passing_Validate")) {
                    CPassingMenuModel::SetInvalid(*m_client, RunID(), rows, false);
                    SelectAllRows(false);
                }
                break;
            case kAssign:
                if (PassingAssign::NeedsAssignment(row) && m_assign != nullptr) {
                    m_assign->AddPassingRow(&row);
                    SelectAllRows(false);
                }
                break;
            case kUnassign: {
                // Photocell and manual rows can lose their competitor here; a transponder row is
                // left as it is. The question is the last condition, so it is not asked for a row
                // that would not change.
                const int kind = row.GetRowKind();
                if ((kind == SLapRowWire::kRowPhotocell || kind == SLapRowWire::kRowPhotocell2 ||
                     kind == SLapRowWire::kRowManual) &&
                    competitorId != QRV_NO_ID &&
                    Ask("lgMsgGeneral_Unassign_the_selected_passing", "lgTitle_Confirm_Passing_Unassign")) {
                    CPassingMenuModel::Unassign(*m_client, RunID(), row);
                    SelectAllRows(false);
                }
                break;
            }
            case kModify: {
                const CBaseCompetitor* competitor = CompetitorOf(row);
                switch (CPassingMenuModel::RouteModify(row, competitor, m_assign != nullptr)) {
                    case CPassingMenuModel::ERoute::kFlagDialog:
                        OpenFlagDialog(row);
                        break;
                    case CPassingMenuModel::ERoute::kAssignDialog:
                        m_assign->AddPassingRow(&row);
                        break;
                    case CPassingMenuModel::ERoute::kUnrelated:
                        if (m_host != nullptr)
                            m_host->AddUnrelated(const_cast<CBaseCompetitor*>(competitor));
                        break;
                    case CPassingMenuModel::ERoute::kEditor:
                        OpenEditor(competitorId);
                        break;
                    default:
                        break;
                }
                break;
            }
            case kMakeUnrelated: {
                const CBaseCompetitor* competitor = CompetitorOf(row);
                if (flag || competitorId == QRV_NO_ID ||
                    !Ask("lgMsgGeneral_Make_Unrelated", "lgTitle_Confirm_Make_Unrelated"))
                    break;
                // A competitor without a car registration is a placeholder, which already counts
                // as unrelated, so there is nothing to make.
                if (competitor != nullptr && competitor->GetCarRegistration().empty())
                    break;
                CResultMenuModel::MakeUnrelated(*m_client, RunID(), {competitorId});
                break;
            }
            case kSwitch:
                CPassingMenuModel::SwitchTransponders(*m_client, RunID(), competitorId, data);
                break;
            case kInsertManual:
                // The new passing is placed by the selected row's time; when the model reports
                // that there is none, the user is told, while other results end without a message.
                if (CPassingMenuModel::InsertManual(*m_client, RunID(), row) ==
                    CPassingMenuModel::EInsert::kNoTime)
                    Prompter().Tell(CProgramContext::Translate("lgMenu_Insert_Manual"),
                                    CProgramContext::Translate("lgMsgGeneral_Insert_Manual_No_Time"));
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CPassingListCtrl::OnCommand()")
}

void CPassingListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    QRVRunOutermost(
        "CPassingListCtrl::contextMenuEvent()",
        [&] {
            ShowMenu(event->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : event->globalPos());
        },
        ReportTo("Tarvex: error"));
}

void CPassingListCtrl::keyPressEvent(QKeyEvent* event) {
    // A result of 0 means that the key is no command, and the base class then handles it, as for
    // moving through the rows.
    const DWORD command =
        CResultMenuModel::KeyCommand(event->key(), static_cast<unsigned>(event->modifiers()));
    // The table's Insert (add) means nothing in the passing list.
    if (command == 0 || command == TimingResultCommand::kKeyAdd) {
        CQRVFlatListCtrl::keyPressEvent(event);
        return;
    }
    QRVRunOutermost(
        "CPassingListCtrl::keyPressEvent()", [&] { OnCommand(command); }, ReportTo("Tarvex: error"));
}

void CPassingListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class goes first, so the click has had its effect on the selection before it is
    // edited. A double-click on the empty space below the rows does not open the row that happens
    // to be selected.
    CQRVFlatListCtrl::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        QRVRunOutermost(
            "CPassingListCtrl::mouseDoubleClickEvent()", [this] { OnEditSelection(); },
            ReportTo("Tarvex: error"));
}

// ---- dragging ---------------------------------------------------------------------------------

BOOL CPassingListCtrl::OnStartDrag(int item) {
    // The row is remembered by its id and not by its index, because passings can arrive during the
    // drag and shift the rows. The refusal comes before the base class is called, so a row that
    // may not be dragged starts nothing.
    QRV_TRY {
        const CRMLapViewRow* row = m_model->PassingGetAt(item);
        if (row == nullptr || !CPassingDrag::MayDrag(!m_model->ShowAllPassings(), row->GetRowKind()))
            return false;
        CQRVFlatListCtrl::OnStartDrag(item);
        m_dragId = row->GetID();
        m_dragTimer.start();
        return true;
    }
    QRV_CATCH("CPassingListCtrl::OnStartDrag()")
}

// Looks the row up by its id; one that the lap view no longer holds gives an empty picture.
void CPassingListCtrl::OnCreateDragImage() {
    QRV_TRY {
        const CRMLapViewRow* row =
            m_model->GetLapView() != nullptr ? m_model->GetLapView()->RowFind(m_dragId) : nullptr;
        m_dragImage = row != nullptr ? CPassingPictures::DragPicture(CPassingDrag::Picture(
                                           row->GetRowKind(), row->GetFlagColour(), row->GetFlagKind()))
                                     : QPixmap();
        const int index = m_model->FindPassing(m_dragId);
        if (index >= 0)
            selectionModel()->select(m_model->index(index, 0),
                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    QRV_CATCH("CPassingListCtrl::OnCreateDragImage()")
}

// Returns true only when the target row has changed, so small movements of the pointer cause no
// new painting. With 20-pixel rows from y = 0, a pointer at y = 43 looks at y = 37 and picks row
// 1, though it stands in row 2 itself. Off the rows m_dropItem becomes -1, and OnDrop then changes
// nothing.
BOOL CPassingListCtrl::OnDragOver(QWidget* source, QPoint screenPoint) {
    QRV_TRY {
        if (source != this)
            return false;
        // The row 6 pixels above the pointer, whatever the column.
        const QPoint point(10, viewport()->mapFromGlobal(screenPoint).y() - 6);
        const QModelIndex index = indexAt(point);
        const int item = index.isValid() ? index.row() : -1;
        if (item == m_dropItem)
            return false;
        m_dropItem = item;
        if (item >= 0)
            scrollTo(index, QAbstractItemView::EnsureVisible);
        viewport()->update();
        viewport()->setCursor(Qt::ArrowCursor);
        return true;
    }
    QRV_CATCH("CPassingListCtrl::OnDragOver()")
}

// The base class comes last, after m_dropItem has been used. A drop from another widget moves no
// row.
void CPassingListCtrl::OnDrop(QWidget* source) {
    QRV_TRY {
        m_dragTimer.stop();
        if (source == this && m_model->GetCount() > 0 && m_dropItem >= 0)
            DropOnRow(m_dropItem);
        CQRVFlatListCtrl::OnDrop(source);
    }
    QRV_CATCH("CPassingListCtrl::OnDrop()")
}

// Writes the new time into the copy the client gives out, not into the row shown, and Synchronize
// passes the change on. A row of 10:00:05.000 dropped on 10:00:09.000 gets 10:00:09.001; dropped
// on 10:00:02.000 it gets 10:00:01.999. Each failed check returns false before anything is
// changed, as when the dragged row has gone from the lap view or the target has no time.
bool CPassingListCtrl::DropOnRow(int target) {
    QRV_TRY {
        CRMLapView* lapView = m_model->GetLapView();
        const CBaseRun* run = m_model->GetRun();
        const CRMLapViewRow* targetRow = m_model->PassingGetAt(target);
        const CRMLapViewRow* dragged = lapView != nullptr ? lapView->RowFind(m_dragId) : nullptr;
        if (m_client == nullptr || run == nullptr || targetRow == nullptr || dragged == nullptr)
            return false;
        const std::optional<QRVTIME> time =
            CPassingDrag::DropTime(targetRow->GetPassingTime(), dragged->GetPassingTime());
        if (!time)
            return false;
        CRMModifyLapViewRow* copy = m_client->LapViewRowGetModify(run->GetID(), *dragged);
        if (copy == nullptr)
            return false;
        copy->SetPassingTime(*time);
        m_client->Synchronize();
        selectionModel()->select(m_model->index(target, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    }
    QRV_CATCH("CPassingListCtrl::DropOnRow()")
}

void CPassingListCtrl::OnDragTimer() {
    QRVRunOutermost(
        "CPassingListCtrl::OnDragTimer()",
        [this] {
            // A drag can end without a drop on this list, so the timer checks for itself and
            // stops.
            if (!IsDragging()) {
                m_dragTimer.stop();
                return;
            }
            OnDragScroll(viewport()->mapFromGlobal(QCursor::pos()).y());
        },
        ReportTo("Tarvex: error"));
}

// Moves one line for each call, so the timer sets the speed. In a list that does not fill the
// window, the rows end above its lower edge: with a last row whose lowest pixel is 199 in a window
// 400 high, the edge is 200, and a pointer at 250 scrolls down. The 1 is added because
// QRect::bottom is the last pixel inside, while AutoScroll takes the first one outside.
void CPassingListCtrl::OnDragScroll(int viewportY) {
    QRV_TRY {
        // Only beyond the rows shown (the view also finds rows scrolled out above the top).
        if (viewportY >= 0 && viewportY < viewport()->height() && indexAt(QPoint(10, viewportY)).isValid())
            return;
        int bottom = viewport()->height();
        if (m_model->GetCount() > 0)
            bottom = std::min(bottom, visualRect(m_model->index(m_model->GetCount() - 1, 0)).bottom() + 1);
        const int step = CPassingDrag::AutoScroll(viewportY, 0, bottom);
        if (step < 0)
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (step > 0)
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
    QRV_CATCH("CPassingListCtrl::OnDragScroll()")
}
