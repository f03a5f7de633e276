// CRMCompetitorChart: every competitor of one run as a small box in a grid (CRMCompetitorInfo):
// number, passing-kind and marker pictures and a bar that fills while the competitor is on its
// lap; black on track (dark blue in the pit), grey off track. The operator orders the boxes from
// the context menu (track position, result, number, expected time), scrolls by scroll bar, wheel
// or by dragging, and a click on a box tells the host which competitor it was
// (CCompetitorChartCallback).
//
// Data: the run's competitors (the run's competitor notifications) and the run's result view
// "lgView_Results" (UniqueID = run id), whose rows carry the competitors' ids. After Connect a
// 250-ms timer repaints the progress bars of the visible boxes; after the view's first data a
// 100-ms timer re-sorts, lays out and repaints until Disconnect or the program's close.
//
// Decisions live in CRMCompetitorChartModel (display-free, clock injected); this widget forwards
// notifications, timers and input to it and paints what it holds. The sort mode is kept in the
// program's profile, section "Timing", key "CompetitorChartSort" (the key "CompetitorChart" of
// that section is the timing page's on/off switch of the chart).
//
// Ownership: the look, the client, the callback and the run are borrowed; the view belongs to the
// client. A run that leaves the client's mirror is forgotten (the chart shows nothing of it).
// Threads: the user-interface thread only.
#pragma once

#include <QtCore/QTimer>
#include <QtGui/QCursor>

#include <memory>

#include "client/RMView.h"
#include "console/resultcontrols/ChartText.h"
#include "console/resultcontrols/ChartWnd.h"
#include "console/resultcontrols/CompetitorChartModel.h"
#include "controls/QRVImageList.h"
#include "datamodel/Subjects.h"

class CQRVMenu;
class CRMComm;
class CRun;
class QScrollBar;

// The host's side of a click on a box.
class CCompetitorChartCallback {
public:
    virtual ~CCompetitorChartCallback() = default;
    virtual void OnCompetitorClicked(DWORD /*competitorId*/) {}
};

class CRMCompetitorChart : public CRMChartWnd, public CCompetitorsObserver, public CRMViewObserver {
public:
    // Timers and menu commands.
    static constexpr unsigned kProgressTimer = 0xCAFEF00D;
    static constexpr unsigned kRefreshTimer = 0xCAFECAFE;
    static constexpr int kProgressInterval = 250;
    static constexpr int kRefreshInterval = 100;
    static constexpr DWORD kSortCommandBase = 30000;
    static constexpr const char* kProfileSection = "Timing";
    static constexpr const char* kProfileKey = "CompetitorChartSort";

    explicit CRMCompetitorChart(QWidget* parent = nullptr,
                                CRMCompetitorChartModel::Clock clock = CRMCompetitorChartModel::Clock());
    // Writes the sort mode to the profile.
    ~CRMCompetitorChart() override;

    // Cursors (normal, dragging, over a box, pressing a box) and the two picture strips.
    void SetCursors(DWORD normal, DWORD dragging, DWORD overBox, DWORD pressing, DWORD markerBitmap,
                    DWORD passingKindBitmap);
    void Initialize(CQRVInterface* look, CRMComm* client) override;
    void InitializeCompetitorChart(CCompetitorChartCallback* callback) { m_callback = callback; }
    void Connect(DWORD runId) override;
    void Disconnect() override;
    // Nothing changes with the run's settings.
    void UpdateRun() override {}
    // Stops both timers for good.
    void OnProgramClosing() override;

    // ---- notifications ----
    void OnNotify(ENotifyKind kind, CCompetitorsSubject* subject) override;
    void OnSubjectRemoved(CCompetitorsSubject* subject) override;
    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;

    // ---- the sort menu ----
    // Fills a popup with the four sort commands, the current one checked.
    void BuildSortMenu(CQRVMenu& menu) const;
    // A chosen command from 30000 on sets the sort mode (the order shows at the next refresh).
    void OnSortCommand(DWORD command);

    // ---- what the timing window and the tests read ----
    CRMCompetitorChartModel& GetModel() { return m_model; }
    CRun* GetRun() const { return m_run; }
    CRMView* GetResultsView() const { return m_view; }
    bool IsProgressTimerActive() const { return m_progressTimer.isActive(); }
    bool IsRefreshTimerActive() const { return m_refreshTimer.isActive(); }
    QScrollBar* GetScrollBar() const { return m_scrollBar; }
    // The client area: the widget less the vertical scroll bar while it shows.
    QSize GetClientSize() const;
    // Paints the chart as OnPaint does, into any painter.
    void PaintChart(QPainter& dc, const QRect& clip);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void OnDrawLapProgress();
    void OnRefresh();
    // Lays out, applies the scroll position again and repaints everything.
    void Relayout();
    // Mirrors the model's scroll bar into the widget's, resizing the client area when the bar
    // comes or goes.
    void SyncScrollBar();
    void ApplyMouse(const CRMCompetitorChartModel::SMouse& mouse);
    void DrawRunInfo(QPainter& dc) const;
    QRegion GetProgressRegion() const;

    CRMCompetitorChartModel m_model;
    CRMComm* m_client = nullptr;
    CQRVInterface* m_look = nullptr;
    CCompetitorChartCallback* m_callback = nullptr;
    CRun* m_run = nullptr;
    CRMView* m_view = nullptr;
    CQRVImageList m_markers;
    CQRVImageList m_passingKinds;
    QCursor m_cursors[4];
    QTimer m_progressTimer;
    QTimer m_refreshTimer;
    QScrollBar* m_scrollBar = nullptr;
    // The boxes' numbers, laid out once for every paint that follows.
    CChartTexts m_numberTexts;
    bool m_syncing = false;
    bool m_closing = false;
};
