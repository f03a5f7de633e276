// CRMLapchart: the lap chart of one run: every passing as a small box with the competitor's
// number, in lap columns. In a race each column is one lap of the leader (its header shows the
// lap number) with the boxes in the order the cars crossed the line; practice and qualifying put
// every passing into one column headed by the kind of run; single-car qualifying turns the chart
// by ninety degrees (the column becomes a row with its header at the left). A warm-up flag starts
// a new line of boxes.
//
// Fed live by the run's lap view (a lap-view observer): boxes are built, moved and freed as rows
// are added, modified and removed; the view follows the end of the content while it is within 10
// pixels of it, and a view at the end stays there when the window changes its size (a console
// that starts on a running race gets its final size after the load). The operator scrolls by
// scroll bar, wheel or dragging, points at a box to highlight it and clicks it: the host
// (CLapchartCallback) hears the lap row's id.
//
// Decisions live in CRMLapchartModel (display-free); this widget forwards notifications and input
// and paints. The active run is the run with the data model's running flag.
//
// Ownership: the look, the client and the callback are borrowed; the lap view belongs to the
// client. The chart owns its model (columns, boxes, style) and its pictures.
// Threads: the user-interface thread only.
#pragma once

#include <QtGui/QCursor>

#include "client/RMLapView.h"
#include "console/resultcontrols/ChartWnd.h"
#include "console/resultcontrols/LapchartModel.h"
#include "datamodel/Subjects.h"

class CRMComm;
class CRun;
class QScrollBar;

// The host's side of clicks on boxes: the lap row's id.
class CLapchartCallback {
public:
    virtual ~CLapchartCallback() = default;
    virtual void OnPassingClicked(DWORD rowId) = 0;
    virtual void OnPassingRightClicked(DWORD rowId) = 0;
};

class CRMLapchart : public CRMChartWnd, public CRMLapViewObserver, public CRunsObserver {
public:
    explicit CRMLapchart(QWidget* parent = nullptr);
    ~CRMLapchart() override;

    void Initialize(CQRVInterface* look, CRMComm* client) override;
    // The style picture, the tile picture (-1: none) and the click callback.
    void InitializeLapchart(int stylePictureId, int tilePictureId, CLapchartCallback* callback);
    // Normal vertical, normal horizontal, drag vertical, drag horizontal, over a box, pressing.
    void SetCursors(DWORD normalVertical, DWORD normalHorizontal, DWORD dragVertical, DWORD dragHorizontal,
                    DWORD overBox, DWORD pressBox);
    void Connect(DWORD runId) override;
    void Disconnect() override;
    void UpdateRun() override;

    // ---- lap-view notifications ----
    void OnNotifyAll(CRMLapView* lapView) override;
    void OnNotifyAdd(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnNotifyModify(CRMLapView* lapView, const std::vector<CRMLapViewRow*>& rows) override;
    void OnNotifyRemove(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnNotifyClear(CRMLapView* lapView) override;
    void OnSubjectRemoved(CRMLapView* lapView) override;
    using CRunsObserver::OnSubjectRemoved;
    // The run list: a run that leaves the mirror is forgotten.
    void OnNotify(ENotifyKind kind, CBaseRun* run) override;

    CRMLapchartModel& GetModel() { return m_model; }
    CRun* GetRun() const { return m_run; }
    CRMLapView* GetLapView() const { return m_lapView; }
    QScrollBar* GetHorizontalBar() const { return m_hBar; }
    QScrollBar* GetVerticalBar() const { return m_vBar; }
    // Paints the chart as the paint handler does, into any painter.
    void PaintChart(QPainter& dc, const QRect& clip);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void DrawRunInfo(QPainter& dc) const;
    void SyncScrollBars();
    void ApplyMouse(const CRMLapchartModel::SMouse& mouse);
    void SetNormalCursor();
    QScrollBar* MakeBar(Qt::Orientation orientation);

    CRMLapchartModel m_model;
    CRMComm* m_client = nullptr;
    CQRVInterface* m_look = nullptr;
    CRun* m_run = nullptr;
    CRMLapView* m_lapView = nullptr;
    CLapchartCallback* m_callback = nullptr;
    // Normal horizontal, normal vertical, drag horizontal, drag vertical, over a box, pressing.
    QCursor m_cursors[6];
    QScrollBar* m_hBar = nullptr;
    QScrollBar* m_vBar = nullptr;
    bool m_syncing = false;
};
