/*
 * Connects the lap chart's model to the screen. Lap-view notifications, scroll bar actions and
 * mouse input go into m_model, which decides; SyncScrollBars then copies the model's bars into the
 * Qt bars, and ApplyMouse turns a mouse answer into cursor, grab and host calls. Repaints come
 * back through the invalidate function set in the constructor and end in PaintChart. The boxes
 * point into the lap view's rows, so the model must be emptied before the chart detaches from the
 * view.
 */
#include "console/resultcontrols/Lapchart.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QScrollBar>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/resultcontrols/ResultPictures.h"
#include "controls/QRVBufferDC.h"
#include "controls/TextCodec.h"
#include "controls/TitleFit.h"
#include "datamodel/Data.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {
// Indexes into m_cursors, which has exactly six slots, so a new entry needs a larger array.
enum {
    kCursorHorizontal,
    kCursorVertical,
    kCursorDragHorizontal,
    kCursorDragVertical,
    kCursorOverBox,
    kCursorPress
};
}  // namespace

CRMLapchart::CRMLapchart(QWidget* parent) : CRMChartWnd(parent) {
    setObjectName(QStringLiteral("Lapchart"));
    setWindowTitle(QStringLiteral("Lapchart"));
    // Qt no longer erases the background before a paint, so PaintChart has to fill the whole clip
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking Qt sends moves only while a button is down, and pointing at a box could not
    // highlight it.
    setMouseTracking(true);
    m_hBar = MakeBar(Qt::Horizontal);
    m_vBar = MakeBar(Qt::Vertical);
    // The model asks for repaints through this function: a rectangle repaints that part, null the
    // whole chart.
    m_model.SetInvalidate([this](const SChartRect* rect) {
        if (rect != nullptr)
            update(rect->ToQRect());
        else
            update();
    });
}

CRMLapchart::~CRMLapchart() {
    QRVRunOutermost(
        "CRMLapchart::~CRMLapchart()",
        [this] {
            // Comes first, as emptying the model could otherwise call update() on a widget that is
            // being destroyed.
            m_model.SetInvalidate(nullptr);
            // Before the detach below, because the boxes still point at rows of the lap view.
            m_model.ClearAll();
            // The observer bases detach from the lap view and the run list themselves.
            if (m_lapView != nullptr)
                CRMLapViewObserver::Detach(m_lapView, 1);
        },
        ReportTo("Lap chart: error"));
}

// The bar is a child of the chart, so Qt deletes it with the chart. The setValue calls in
// SyncScrollBars do not raise actionTriggered, so they do not come back into this slot.
QScrollBar* CRMLapchart::MakeBar(Qt::Orientation orientation) {
    auto* bar = new QScrollBar(orientation, this);
    bar->setRange(0, SChartScrollBar::kRange);
    bar->hide();
    connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) {
        const EScrollCode code = ScrollCodeOf(action);
        // At this signal Qt has moved the slider position but not yet the value, so the slot can
        // still replace the position with the one the model settled on.
        m_model.OnScroll(code, bar->sliderPosition());
        const SChartScrollBar& axis =
            m_model.IsVertical() ? m_model.GetVerticalBar() : m_model.GetHorizontalBar();
        bar->setSliderPosition(axis.position);
    });
    return bar;
}

void CRMLapchart::Initialize(CQRVInterface* look, CRMComm* client) {
    QRV_TRY {
        m_look = look;
        m_client = client;
        if (m_client != nullptr && m_client->GetBaseDataComm() != nullptr)
            CRunsObserver::Attach(m_client->GetBaseDataComm());
    }
    QRV_CATCH("CRMLapchart::Initialize()")
}

// A tile id of -1 gives a null picture; the boxes then paint bevelled edges and a plain colour
// instead of a tile.
void CRMLapchart::InitializeLapchart(int stylePictureId, int tilePictureId, CLapchartCallback* callback) {
    QRV_TRY {
        m_model.GetStyle().Initialize(this, stylePictureId);
        m_callback = callback;
        m_model.SetTileSurface(tilePictureId != -1 ? LoadResultBitmap(static_cast<DWORD>(tilePictureId))
                                                   : QImage());
    }
    QRV_CATCH("CRMLapchart::InitializeLapchart()")
}

// The six arguments share one type, so two in the wrong order still compile. The last step puts
// the new normal cursor on at once rather than at the next mouse move.
void CRMLapchart::SetCursors(DWORD normalVertical, DWORD normalHorizontal, DWORD dragVertical,
                             DWORD dragHorizontal, DWORD overBox, DWORD pressBox) {
    QRV_TRY {
        m_cursors[kCursorVertical] = LoadResultCursor(normalVertical);
        m_cursors[kCursorHorizontal] = LoadResultCursor(normalHorizontal);
        m_cursors[kCursorDragVertical] = LoadResultCursor(dragVertical);
        m_cursors[kCursorDragHorizontal] = LoadResultCursor(dragHorizontal);
        m_cursors[kCursorOverBox] = LoadResultCursor(overBox);
        m_cursors[kCursorPress] = LoadResultCursor(pressBox);
        SetNormalCursor();
    }
    QRV_CATCH("CRMLapchart::SetCursors()")
}

void CRMLapchart::SetNormalCursor() {
    setCursor(m_cursors[m_model.IsVertical() ? kCursorVertical : kCursorHorizontal]);
}

// A run that is not found ends the call before the model is touched. A found run proves that
// m_client is set, hence no second test. The model is set up for the run before the observer
// attaches.
void CRMLapchart::Connect(DWORD runId) {
    QRV_TRY {
        m_run = m_client != nullptr ? m_client->RunFind(runId) : nullptr;
        if (m_run == nullptr)
            return;
        m_model.InitializeLapchartForRun(m_run);
        SetNormalCursor();
        m_lapView = m_client->CreateLapView(runId, 0);
        if (m_lapView != nullptr)
            CRMLapViewObserver::Attach(m_lapView);
        update();
    }
    QRV_CATCH("CRMLapchart::Connect()")
}

void CRMLapchart::Disconnect() {
    QRV_TRY {
        // The boxes borrow the lap view's rows, which its last observer's detach frees.
        m_model.ClearAll();
        if (m_lapView != nullptr)
            CRMLapViewObserver::Detach(m_lapView, 1);
        m_model.HideScrollBars();
        SyncScrollBars();
        update();
        m_run = nullptr;
        m_lapView = nullptr;
    }
    QRV_CATCH("CRMLapchart::Disconnect()")
}

// Does nothing unless the model says that it no longer fits the run. A rebuild frees the boxes, so
// the chart calls its own OnNotifyAll to fill the new layout from the rows the lap view already
// holds.
void CRMLapchart::UpdateRun() {
    QRV_TRY {
        if (m_run == nullptr || !m_model.NeedsRebuild(*m_run))
            return;
        m_model.ClearAll();
        m_model.InitializeLapchartForRun(m_run);
        SetNormalCursor();
        if (m_lapView != nullptr)
            OnNotifyAll(m_lapView);
        SyncScrollBars();
        update();
    }
    QRV_CATCH("CRMLapchart::UpdateRun()")
}

void CRMLapchart::OnNotifyAll(CRMLapView* lapView) {
    QRV_TRY {
        m_model.OnNotifyAll(lapView->GetRows());
        SyncScrollBars();
    }
    QRV_CATCH("CRMLapchart::OnNotifyAll()")
}

void CRMLapchart::OnNotifyAdd(CRMLapView*, CRMLapViewRow* row) {
    QRV_TRY {
        m_model.OnNotifyAdd(row);
        SyncScrollBars();
    }
    QRV_CATCH("CRMLapchart::OnNotifyAdd()")
}

void CRMLapchart::OnNotifyModify(CRMLapView*, const std::vector<CRMLapViewRow*>& rows) {
    QRV_TRY {
        m_model.OnNotifyModify(rows);
        SyncScrollBars();
    }
    QRV_CATCH("CRMLapchart::OnNotifyModify()")
}

void CRMLapchart::OnNotifyRemove(CRMLapView*, CRMLapViewRow* row) {
    QRV_TRY {
        m_model.OnNotifyRemove(row);
    }
    QRV_CATCH("CRMLapchart::OnNotifyRemove()")
}

void CRMLapchart::OnNotifyClear(CRMLapView*) {
    QRV_TRY {
        m_model.OnNotifyClear();
        m_model.HideScrollBars();
        SyncScrollBars();
        update();
    }
    QRV_CATCH("CRMLapchart::OnNotifyClear()")
}

// The view itself is going away, so its pointer is dropped without a detach; a later Disconnect or
// the destructor would otherwise use a dead object. m_run stays, and DrawRunInfo can go on naming
// the run.
void CRMLapchart::OnSubjectRemoved(CRMLapView* lapView) {
    OnNotifyClear(lapView);
    if (lapView == m_lapView)
        m_lapView = nullptr;
}

void CRMLapchart::OnNotify(ENotifyKind kind, CBaseRun* run) {
    // A new data set (kind All) replaces every run; a removed run is gone.
    if (m_run != nullptr && (kind == ENotifyKind::All || (kind == ENotifyKind::Remove && run == m_run)))
        Disconnect();
}

// Copies the model's bars into the Qt bars and, when a bar appeared or vanished, tells the model
// its new client size. A width of 800 with a vertical bar of 16 becomes 784, which can change the
// bars again, hence the second round. Two rounds are the limit, so a bar that its own thickness
// switches on and off cannot loop.
void CRMLapchart::SyncScrollBars() {
    if (m_syncing)
        return;
    m_syncing = true;
    for (int round = 0; round < 2; ++round) {
        bool changed = false;
        const SChartScrollBar* models[2] = {&m_model.GetHorizontalBar(), &m_model.GetVerticalBar()};
        QScrollBar* bars[2] = {m_hBar, m_vBar};
        for (int i = 0; i < 2; ++i) {
            const SChartScrollBar& model = *models[i];
            QScrollBar* bar = bars[i];
            // Tests isHidden, not isVisible: a bar also counts as not visible while the chart's
            // window is not shown yet, which would report a change each time.
            changed |= bar->isHidden() == model.visible;
            bar->setPageStep(model.page);
            // The model's maximum includes the page, Qt's does not: 0 to 1000 with a page of 300
            // gives 0 to 700. A page larger than the content leaves only the minimum. The range
            // comes before the value, which Qt would clamp to the old range.
            bar->setRange(model.minimum, std::max(model.minimum, model.maximum - model.page));
            bar->setValue(model.position);
            bar->setVisible(model.visible);
        }
        const int thick = m_vBar->sizeHint().width();
        m_hBar->setGeometry(0, height() - thick, width(), thick);
        m_vBar->setGeometry(width() - thick, 0, thick, height());
        if (!changed)
            break;
        m_model.UpdateScreenSize(width() - (m_vBar->isHidden() ? 0 : thick),
                                 height() - (m_hBar->isHidden() ? 0 : thick));
    }
    m_syncing = false;
}

void CRMLapchart::resizeEvent(QResizeEvent*) {
    QRV_TRY {
        const int thick = m_vBar->sizeHint().width();
        m_model.UpdateScreenSize(width() - (m_model.GetVerticalBar().visible ? thick : 0),
                                 height() - (m_model.GetHorizontalBar().visible ? thick : 0));
        SyncScrollBars();
    }
    QRV_CATCH("CRMLapchart::resizeEvent()")
}

void CRMLapchart::paintEvent(QPaintEvent* event) {
    QRV_TRY {
        QPainter painter(this);
        CQRVBufferDC buffer(painter, event->rect());
        PaintChart(buffer.GetDC(), buffer.IsBuffered() ? buffer.GetRect() : event->rect());
    }
    QRV_CATCH("CRMLapchart::paintEvent()")
}

// A negative first visible index means that no column is drawn. The end index is checked against
// the lap count as well, and columns outside the clip are skipped.
void CRMLapchart::PaintChart(QPainter& dc, const QRect& clip) {
    QRV_TRY {
        dc.fillRect(clip, palette().color(QPalette::Button));
        if (m_model.GetLapCount() > 0) {
            const SChartRect edges = SChartRect::FromQRect(clip);
            if (m_model.GetFirstVisible() >= 0)
                for (int i = m_model.GetFirstVisible();
                     i < m_model.GetEndVisible() && i < m_model.GetLapCount(); ++i) {
                    const CRMLapchartLap* column = m_model.GetLapAt(i);
                    if (column->GetScreenRect().Intersects(edges))
                        column->DrawLap(dc, edges);
                }
        } else {
            DrawRunInfo(dc);
        }
    }
    QRV_CATCH("CRMLapchart::PaintChart()")
}

// Without a run the text is one line in the middle; with a run it has two lines at the top, so the
// single-line flag must stay off. An unknown event leaves its name empty.
void CRMLapchart::DrawRunInfo(QPainter& dc) const {
    std::string text;
    int flags = Qt::AlignHCenter;
    if (m_run != nullptr) {
        const Cevent* event = m_client != nullptr ? m_client->EventFind(m_run->GetEventID()) : nullptr;
        const char* key = (m_run->GetFlags() & kRunFlagRunning) != 0 ? "lgLabel_Loading_Results"
                                                                     : "lgLabel_No_Results_Available";
        text = (event != nullptr ? event->GetName() : std::string()) + " - " + m_run->GetName() + "\n" +
               CProgramContext::Translate(key);
        flags |= Qt::AlignTop;
    } else {
        text = CProgramContext::Translate("lgLabel_Select_a_Run");
        flags |= Qt::AlignVCenter | Qt::TextSingleLine;
    }
    const int thick = m_vBar->sizeHint().width();
    const QRect area(0, 0, width() - (m_vBar->isHidden() ? 0 : thick),
                     height() - (m_hBar->isHidden() ? 0 : thick));
    dc.save();
    dc.setFont(m_model.GetStyle().infoFont);
    const QString shown = FitCentredTitle(ToQString(text), dc.fontMetrics(), area.width() - 2);
    dc.setPen(Qt::black);
    dc.drawText(area, flags, shown);
    dc.setPen(Qt::white);
    dc.drawText(area.translated(-1, -1), flags, shown);
    dc.restore();
}

// Carries out the model's answer to a mouse event. The host is called last, after cursor, grab and
// bars are settled, so a host that opens a dialog does not find a released mouse still held. The
// id 0xFFFFFFFF stands for no box and is not passed on.
void CRMLapchart::ApplyMouse(const CRMLapchartModel::SMouse& mouse) {
    const bool vertical = m_model.IsVertical();
    switch (mouse.cursor) {
        case CRMLapchartModel::ECursor::Normal:
            SetNormalCursor();
            break;
        case CRMLapchartModel::ECursor::Dragging:
            setCursor(m_cursors[vertical ? kCursorDragVertical : kCursorDragHorizontal]);
            break;
        case CRMLapchartModel::ECursor::OverBox:
            setCursor(m_cursors[kCursorOverBox]);
            break;
        case CRMLapchartModel::ECursor::Pressing:
            setCursor(m_cursors[kCursorPress]);
            break;
    }
    if (mouse.capture)
        grabMouse();
    if (mouse.release)
        releaseMouse();
    if (mouse.repaint)
        SyncScrollBars();
    if (m_callback != nullptr && mouse.clicked != 0xFFFFFFFF)
        m_callback->OnPassingClicked(mouse.clicked);
    if (m_callback != nullptr && mouse.rightClicked != 0xFFFFFFFF)
        m_callback->OnPassingRightClicked(mouse.rightClicked);
}

void CRMLapchart::mouseMoveEvent(QMouseEvent* event) {
    QRV_TRY {
        const QPoint point = event->position().toPoint();
        ApplyMouse(m_model.OnMouseMove(point.x(), point.y()));
    }
    QRV_CATCH("CRMLapchart::mouseMoveEvent()")
}

void CRMLapchart::mousePressEvent(QMouseEvent* event) {
    QRV_TRY {
        if (event->button() != Qt::LeftButton)
            return;  // the right button acts on release only
        const QPoint point = event->position().toPoint();
        // A press without a move before it (a touch, a test) finds its box first.
        m_model.OnMouseMove(point.x(), point.y());
        ApplyMouse(m_model.OnLButtonDown(point.x(), point.y()));
    }
    QRV_CATCH("CRMLapchart::mousePressEvent()")
}

void CRMLapchart::mouseReleaseEvent(QMouseEvent* event) {
    QRV_TRY {
        const QPoint point = event->position().toPoint();
        if (event->button() == Qt::LeftButton) {
            ApplyMouse(m_model.OnLButtonUp(point.x(), point.y()));
        } else if (event->button() == Qt::RightButton) {
            // Finds the box under the pointer first. The answer is applied only when a box was
            // hit, so a right click beside the boxes changes neither cursor nor grab.
            m_model.OnMouseMove(point.x(), point.y());
            const CRMLapchartModel::SMouse mouse = m_model.OnRButtonUp(point.x(), point.y());
            if (mouse.rightClicked != 0xFFFFFFFF)
                ApplyMouse(mouse);
        }
    }
    QRV_CATCH("CRMLapchart::mouseReleaseEvent()")
}

void CRMLapchart::wheelEvent(QWheelEvent* event) {
    QRV_TRY {
        m_model.OnMouseWheel(static_cast<short>(event->angleDelta().y()));
        SyncScrollBars();
        event->accept();
    }
    QRV_CATCH("CRMLapchart::wheelEvent()")
}
