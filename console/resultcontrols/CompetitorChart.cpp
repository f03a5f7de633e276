/*
 * Ties a run, its result view, two timers and the user's input to m_model, and paints the boxes
 * the model holds. Competitor notifications change the boxes and lay them out at once; view rows
 * are only stored and mark the sort due, and the refresh timer then sorts, lays out and repaints.
 * A new layout keeps a fixed order of positions, scroll position, scroll bar and repaint, since
 * each step reads what the one before it set. Mouse events go to the model, whose answer
 * ApplyMouse carries out.
 */
#include "console/resultcontrols/CompetitorChart.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QScrollBar>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/resultcontrols/ResultPictures.h"
#include "controls/Profile.h"
#include "controls/QRVBufferDC.h"
#include "controls/QRVEdges.h"
#include "controls/QRVInterface.h"
#include "controls/QRVMenu.h"
#include "controls/TextCodec.h"
#include "controls/TitleFit.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A command less kSortCommandBase is the model's sort mode: 30002 less 30000 gives mode 2.
// BuildSortMenu and OnSortCommand both count on it, so a new item needs a command that fits its
// mode.
struct SSortItem {
    DWORD command;
    const char* text;
};
// In the order shown.
constexpr SSortItem kSortItems[] = {
    {30002, "lgMenu_Sort_on_Track_Position"},
    {30003, "lgMenu_Sort_on_Result"},
    {30000, "lgMenu_Sort_on_CarNumber"},
    {30001, "lgMenu_Sort_on_ExpectedTime"},
};

CRMCompetitorChartModel::Clock OrClock(CRMCompetitorChartModel::Clock clock) {
    if (clock)
        return clock;
    return [] { return GetQRVTimeOfDay(); };
}

}  // namespace

CRMCompetitorChart::CRMCompetitorChart(QWidget* parent, CRMCompetitorChartModel::Clock clock)
    : CRMChartWnd(parent), m_model(OrClock(std::move(clock))) {
    setObjectName(QStringLiteral("CompetitorChart"));
    setWindowTitle(QStringLiteral("Competitor Chart"));
    // Everything is painted, nothing erased first: no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends moves only while a button is held, and the cursor would not
    // change over a box.
    setMouseTracking(true);
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setRange(0, SChartScrollBar::kRange);
    m_scrollBar->hide();
    // Qt raises this signal when sliderPosition has moved but the value has not followed yet. The
    // position the model settles on is written back, and the value then takes it over.
    connect(m_scrollBar, &QScrollBar::actionTriggered, this, [this](int action) {
        const EScrollCode code = ScrollCodeOf(action);
        m_model.OnVScroll(code, m_scrollBar->sliderPosition());
        m_scrollBar->setSliderPosition(m_model.GetScrollBar().position);
        update();
    });
    m_progressTimer.setInterval(kProgressInterval);
    m_refreshTimer.setInterval(kRefreshInterval);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] { OnDrawLapProgress(); });
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { OnRefresh(); });
}

CRMCompetitorChart::~CRMCompetitorChart() {
    QRVRunOutermost(
        "CRMCompetitorChart::~CRMCompetitorChart()",
        [&] {
            if (CProfile* profile = CProfile::GetProgramProfile())
                profile->WriteProfileInt(kProfileSection, kProfileKey, m_model.GetSortMode());
            if (m_view != nullptr)
                CRMViewObserver::Detach(m_view, 1);
            m_view = nullptr;
            m_model.ClearAll();
        },
        ReportTo("Competitor chart: error"));
}

// The four slots follow the order of the model's cursor values, which ApplyMouse uses as an index.
// RemoveAll before Add lets a second call replace the picture strips instead of lengthening them.
void CRMCompetitorChart::SetCursors(DWORD normal, DWORD dragging, DWORD overBox, DWORD pressing,
                                    DWORD markerBitmap, DWORD passingKindBitmap) {
    QRV_TRY {
        m_cursors[0] = LoadResultCursor(normal);
        m_cursors[1] = LoadResultCursor(dragging);
        m_cursors[2] = LoadResultCursor(overBox);
        m_cursors[3] = LoadResultCursor(pressing);
        setCursor(m_cursors[0]);
        m_markers.RemoveAll();
        m_markers.Add(LoadResultBitmap(markerBitmap), kMagenta);
        m_passingKinds.RemoveAll();
        m_passingKinds.Add(LoadResultBitmap(passingKindBitmap), kMagenta);
    }
    QRV_CATCH("CRMCompetitorChart::SetCursors()")
}

// The model's present sort mode is passed as the default for a key the profile lacks. The look's
// bold font becomes the widget's own, which PaintChart hands to the boxes.
void CRMCompetitorChart::Initialize(CQRVInterface* look, CRMComm* client) {
    QRV_TRY {
        m_look = look;
        m_client = client;
        if (const CProfile* profile = CProfile::GetProgramProfile())
            m_model.SetSortMode(profile->GetProfileInt(kProfileSection, kProfileKey, m_model.GetSortMode()));
        if (m_look != nullptr && m_look->GetBoldFont().IsCreated())
            setFont(m_look->GetBoldFont().GetFont());
    }
    QRV_CATCH("CRMCompetitorChart::Initialize()")
}

// An unknown run, or no client, leaves m_run null and nothing attached. The boxes are added
// unsorted and sorted once at the end: 500 competitors cost one sort, not 500. Nothing here lets
// go of a former run, so Disconnect comes first when the host changes runs.
void CRMCompetitorChart::Connect(DWORD runId) {
    QRV_TRY {
        m_run = m_client != nullptr ? m_client->RunFind(runId) : nullptr;
        if (m_run == nullptr)
            return;
        CCompetitorsObserver::Attach(m_run);
        CParameters parameters;
        parameters.Add("UniqueID", runId);
        m_view = m_client->CreateView("lgView_Results", 0, parameters, 0);
        CRMViewObserver::Attach(m_view);
        if (CCompetitorContainer* competitors = m_run->GetCompetitorContainer())
            for (CBaseCompetitor* c = competitors->CompetitorGetHead(); c != nullptr;
                 c = competitors->CompetitorGetNext())
                m_model.ModifyCompetitor(c, m_view, false);
        m_model.SortCompetitors(m_view);
        m_model.UpdatePositionsFromLap();
        m_model.SetScrollPosition(0);
        SyncScrollBar();
        update();
        if (!m_closing)
            m_progressTimer.start();
    }
    QRV_CATCH("CRMCompetitorChart::Connect()")
}

// m_closing is not reset: Connect and OnNotifyData test it, so later data can't start a timer
// again.
void CRMCompetitorChart::OnProgramClosing() {
    m_closing = true;
    m_progressTimer.stop();
    m_refreshTimer.stop();
}

// Both detach calls need the pointers, so these become null only afterwards; a run or view that
// has already left is null here and is skipped. ClearAll leaves the scroll bar's state alone,
// which is why the model is told separately to hide it.
void CRMCompetitorChart::Disconnect() {
    QRV_TRY {
        if (m_run != nullptr)
            CCompetitorsObserver::Detach(m_run);
        if (m_view != nullptr)
            CRMViewObserver::Detach(m_view, 1);
        m_view = nullptr;
        m_model.ClearAll();
        m_model.HideScrollBars();
        SyncScrollBar();
        update();
        m_run = nullptr;
        m_progressTimer.stop();
        m_refreshTimer.stop();
    }
    QRV_CATCH("CRMCompetitorChart::Disconnect()")
}

// The cast turns m_run into a pointer to the subject's own type, so like is compared with like.
// Added and modified competitors share one path, as ModifyCompetitor makes a box only where none
// exists. Other kinds leave the layout as it is.
void CRMCompetitorChart::OnNotify(ENotifyKind kind, CCompetitorsSubject* subject) {
    QRV_TRY {
        if (m_run == nullptr || subject != static_cast<CCompetitorsSubject*>(m_run))
            return;
        CCompetitorContainer* competitors = m_run->GetCompetitorContainer();
        if (competitors == nullptr)
            return;
        if (kind == ENotifyKind::Add || kind == ENotifyKind::Modify) {
            for (CBaseCompetitor* competitor : competitors->GetChangedCompetitors())
                m_model.ModifyCompetitor(competitor, m_view, true);
        } else if (kind == ENotifyKind::Remove) {
            for (CBaseCompetitor* competitor : competitors->GetRemovedCompetitors())
                m_model.RemoveCompetitor(competitor);
        } else {
            return;
        }
        Relayout();
    }
    QRV_CATCH("CRMCompetitorChart::OnNotify(Competitor)")
}

void CRMCompetitorChart::OnSubjectRemoved(CCompetitorsSubject* subject) {
    // The run left the mirror: nothing of it may be read any more.
    if (m_run != nullptr && subject == static_cast<CCompetitorsSubject*>(m_run)) {
        // No detach here: the subject itself is going, and with null a later Disconnect skips it.
        m_run = nullptr;
        m_model.ClearAll();
        update();
    }
}

// The columns are written into the model's own struct, to which each box got a pointer when it was
// made, so existing boxes see the new columns without being touched.
void CRMCompetitorChart::OnNotifyStructure(CRMView* view) {
    QRV_TRY {
        view->SetSortColumn("lgHeader_Pos", 1);
        SCompetitorChartColumns& columns = m_model.GetColumns();
        columns.marker = view->ColumnFind("lgHeader_Marker");
        columns.position = view->ColumnFind("lgHeader_Pos");
        columns.timeOfDay = view->ColumnFind("lgHeader_TimeOfDay");
        columns.lastLapTime = view->ColumnFind("lgHeader_LastTm");
        columns.flags = view->ColumnFind("lgHeader_RMFlags");
        m_model.MarkSortDue();
    }
    QRV_CATCH("CRMCompetitorChart::OnNotifyStructure()")
}

// The rows are only stored here; sorting and painting wait for the refresh timer, so a burst of
// passings costs one sort per tick at most from this path.
void CRMCompetitorChart::OnNotifyData(ENotifyKind kind, CRMView* view) {
    QRV_TRY {
        if (view == nullptr)
            return;
        if (kind == ENotifyKind::Remove) {
            m_model.ClearViewRows(*view);
            return;
        }
        // A change reads again only the rows it brought: a field of thousands sends a few rows
        // with each passing.
        m_model.SetViewRows(kind == ENotifyKind::All ? view->GetRows() : view->GetChangedRows());
        // Started once: a start restarts a running timer, and a race notifies more often than it
        // runs out, so the boxes would keep their order until the passings stop.
        if (!m_refreshTimer.isActive() && !m_closing)
            m_refreshTimer.start();
    }
    QRV_CATCH("CRMCompetitorChart::OnNotifyData()")
}

void CRMCompetitorChart::OnSubjectRemoved(CRMView* view) {
    if (view != m_view)
        return;
    // The rows the boxes point to are gone with the view.
    m_view = nullptr;
    // Every box is cleared without asking the view for its rows: the view is only compared here,
    // not read.
    for (int i = 0; i < m_model.GetCount(); ++i)
        m_model.GetAt(i)->SetViewRow(nullptr);
    m_model.MarkSortDue();
}

void CRMCompetitorChart::BuildSortMenu(CQRVMenu& menu) const {
    QRV_TRY {
        int position = 0;
        for (const SSortItem& item : kSortItems) {
            const bool current = static_cast<int>(item.command - kSortCommandBase) == m_model.GetSortMode();
            menu.InsertItem(position++, ToQString(CProgramContext::Translate(item.text)),
                            MF_BYPOSITION | MF_STRING | (current ? MF_CHECKED : 0), item.command);
        }
    }
    QRV_CATCH("CRMCompetitorChart::BuildSortMenu()")
}

// Values below 30000, such as 0, choose nothing. Without the test the unsigned subtraction would
// wrap: 0 less 30000 gives 4294937296.
void CRMCompetitorChart::OnSortCommand(DWORD command) {
    if (command >= kSortCommandBase)
        m_model.SetSortMode(static_cast<int>(command - kSortCommandBase));
}

void CRMCompetitorChart::OnDrawLapProgress() {
    QRV_TRY {
        update(GetProgressRegion());
    }
    QRV_CATCH("CRMCompetitorChart::OnDrawLapProgress()")
}

void CRMCompetitorChart::OnRefresh() {
    QRV_TRY {
        // The layout follows every refresh: a box's look changes with the time alone.
        m_model.SortCompetitorsIfDue(m_view);
        Relayout();
    }
    QRV_CATCH("CRMCompetitorChart::OnRefresh()")
}

// UpdatePositionsFromLap places the boxes as if unscrolled, so the scroll position must be applied
// again after it. That also pulls the position back when the content has become shorter, and finds
// the visible range anew.
void CRMCompetitorChart::Relayout() {
    m_model.UpdatePositionsFromLap();
    m_model.SetScrollPosition(m_model.GetScrollPosition());
    SyncScrollBar();
    update();
}

// isVisible() is false for a child of a hidden window, so the model's flag is asked as well; a
// chart painted while hidden then leaves the same room for the bar.
QSize CRMCompetitorChart::GetClientSize() const {
    const int bar =
        m_scrollBar->isVisible() || m_model.GetScrollBar().visible ? m_scrollBar->sizeHint().width() : 0;
    return QSize(std::max(0, width() - bar), height());
}

void CRMCompetitorChart::SyncScrollBar() {
    if (m_syncing)
        return;
    m_syncing = true;
    // A bar that comes or goes changes the client width, and with it the layout, which may make
    // the bar go or come again; two rounds settle it.
    for (int round = 0; round < 2; ++round) {
        const SChartScrollBar& bar = m_model.GetScrollBar();
        // isHidden() tells whether the bar itself was hidden; isVisible() would also be false
        // while only the chart is not shown.
        const bool wasVisible = !m_scrollBar->isHidden();
        m_scrollBar->setPageStep(bar.page);
        // The model's range includes the page, while Qt's maximum is the last position the page
        // can start at: for a range of 0 to 1000 and a page of 250 it is 750.
        m_scrollBar->setRange(bar.minimum, std::max(bar.minimum, bar.maximum - bar.page));
        // Set after the range, since Qt clamps a value to the range in force. setValue doesn't
        // raise actionTriggered, so the model is not scrolled by its own position.
        m_scrollBar->setValue(bar.position);
        m_scrollBar->setVisible(bar.visible);
        const int barWidth = m_scrollBar->sizeHint().width();
        m_scrollBar->setGeometry(width() - barWidth, 0, barWidth, height());
        if (wasVisible == bar.visible)
            break;
        const QSize client(bar.visible ? std::max(0, width() - barWidth) : width(), height());
        m_model.UpdateScreenSize(client.width(), client.height());
    }
    m_syncing = false;
}

void CRMCompetitorChart::resizeEvent(QResizeEvent*) {
    QRV_TRY {
        const int barWidth = m_model.GetScrollBar().visible ? m_scrollBar->sizeHint().width() : 0;
        m_model.UpdateScreenSize(std::max(0, width() - barWidth), height());
        SyncScrollBar();
    }
    QRV_CATCH("CRMCompetitorChart::resizeEvent()")
}

QRegion CRMCompetitorChart::GetProgressRegion() const {
    QRegion region;
    for (int i = m_model.GetFirstVisible(); i < m_model.GetEndVisible() && i < m_model.GetCount(); ++i)
        region += m_model.GetAt(i)->GetProgressRect().ToQRect();
    return region;
}

// The short path is taken just when nothing is left of the exposed region once the bars are
// subtracted. If Qt joins a bar update with a larger one, something is left over and the chart is
// painted in full.
void CRMCompetitorChart::paintEvent(QPaintEvent* event) {
    QRV_TRY {
        QPainter painter(this);
        // A repaint of the progress bars alone (the 250-ms timer) draws only the bars, over what
        // the window shows.
        if (!event->region().isEmpty() && event->region().subtracted(GetProgressRegion()).isEmpty()) {
            const QRVTIME now = m_model.Now();
            for (int i = m_model.GetFirstVisible(); i < m_model.GetEndVisible() && i < m_model.GetCount();
                 ++i)
                m_model.GetAt(i)->DrawProgress(painter, now);
            return;
        }
        CQRVBufferDC buffer(painter, event->rect());
        PaintChart(buffer.GetDC(), buffer.IsBuffered() ? buffer.GetRect() : event->rect());
    }
    QRV_CATCH("CRMCompetitorChart::paintEvent()")
}

void CRMCompetitorChart::PaintChart(QPainter& dc, const QRect& clip) {
    QRV_TRY {
        const QSize client = GetClientSize();
        dc.fillRect(clip, Qt::white);
        FrameEdges(dc, 0, 0, client.width(), client.height(), RGB(128, 128, 128), RGB(128, 128, 128));
        if (m_model.GetCount() > 0) {
            SCompetitorChartPaint paint;
            paint.markers = &m_markers;
            paint.passingKinds = &m_passingKinds;
            paint.boldFont = &font();
            paint.texts = &m_numberTexts;
            const QRVTIME now = m_model.Now();
            const SChartRect clipEdges = SChartRect::FromQRect(clip);
            for (int i = m_model.GetFirstVisible(); i < m_model.GetEndVisible() && i < m_model.GetCount();
                 ++i) {
                const CRMCompetitorInfo* box = m_model.GetAt(i);
                if (box->GetShownRect().Intersects(clipEdges))
                    box->Draw(dc, now, paint);
            }
        } else if (m_run != nullptr) {
            DrawRunInfo(dc);
        }
    }
    QRV_CATCH("CRMCompetitorChart::PaintChart()")
}

// Needs m_run, which PaintChart has tested. Event "Cup" and run "Heat 1" give "Cup - Heat 1"; an
// event the client can't find gives " - Heat 1". The white copy lies one pixel right of and below
// the black one, which leaves a dark edge.
void CRMCompetitorChart::DrawRunInfo(QPainter& dc) const {
    const Cevent* event = m_client != nullptr ? m_client->EventFind(m_run->GetEventID()) : nullptr;
    const std::string caption =
        (event != nullptr ? event->GetName() : std::string()) + " - " + m_run->GetName();
    const QSize client = GetClientSize();
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    dc.save();
    const QString text = FitCentredTitle(ToQString(caption), dc.fontMetrics(), client.width() - 2);
    dc.setPen(Qt::black);
    dc.drawText(QRect(0, 0, client.width(), client.height()), flags, text);
    dc.setPen(Qt::white);
    dc.drawText(QRect(1, 1, client.width(), client.height()), flags, text);
    dc.restore();
}

// The capture keeps moves coming when a drag leaves the window. The host is told last, when the
// chart's own work is done; 0xFFFFFFFF means that no box was clicked.
void CRMCompetitorChart::ApplyMouse(const CRMCompetitorChartModel::SMouse& mouse) {
    static constexpr int kCursorOf[] = {0, 1, 2, 3};
    setCursor(m_cursors[kCursorOf[static_cast<int>(mouse.cursor)]]);
    if (mouse.capture)
        grabMouse();
    if (mouse.release)
        releaseMouse();
    if (mouse.repaint) {
        SyncScrollBar();
        update();
    }
    if (mouse.clicked != 0xFFFFFFFF && m_callback != nullptr)
        m_callback->OnCompetitorClicked(mouse.clicked);
}

void CRMCompetitorChart::mouseMoveEvent(QMouseEvent* event) {
    QRV_TRY {
        const QPoint point = event->position().toPoint();
        ApplyMouse(m_model.OnMouseMove(point.x(), point.y()));
    }
    QRV_CATCH("CRMCompetitorChart::mouseMoveEvent()")
}

// The answer of the first OnMouseMove is dropped, as only the box it finds matters. The right
// button does nothing here; its menu opens on release.
void CRMCompetitorChart::mousePressEvent(QMouseEvent* event) {
    QRV_TRY {
        if (event->button() != Qt::LeftButton)
            return;
        const QPoint point = event->position().toPoint();
        // A press without a move before it (a touch, a test) finds its box first.
        m_model.OnMouseMove(point.x(), point.y());
        ApplyMouse(m_model.OnLButtonDown(point.x(), point.y()));
    }
    QRV_CATCH("CRMCompetitorChart::mousePressEvent()")
}

void CRMCompetitorChart::mouseReleaseEvent(QMouseEvent* event) {
    QRV_TRY {
        const QPoint point = event->position().toPoint();
        if (event->button() == Qt::LeftButton) {
            ApplyMouse(m_model.OnLButtonUp(point.x(), point.y()));
        } else if (event->button() == Qt::RightButton) {
            // Built anew each time, so the check mark fits the present mode. The chosen order is
            // not applied here but at the next refresh.
            CQRVMenu menu;
            menu.CreatePopupMenu();
            BuildSortMenu(menu);
            OnSortCommand(menu.TrackPopupMenu(mapToGlobal(point)));
        }
    }
    QRV_CATCH("CRMCompetitorChart::mouseReleaseEvent()")
}

void CRMCompetitorChart::wheelEvent(QWheelEvent* event) {
    QRV_TRY {
        // Turning the wheel away from the user (a positive delta) moves the content on.
        m_model.OnMouseWheel(static_cast<short>(event->angleDelta().y()));
        SyncScrollBar();
        update();
        event->accept();
    }
    QRV_CATCH("CRMCompetitorChart::wheelEvent()")
}
