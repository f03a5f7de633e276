// CRMCompetitorChartModel: what the competitor chart decides, without a display: its boxes (one
// CRMCompetitorInfo per shown competitor, in display order, found by competitor id), their order
// by the sort mode, the grid layout, the vertical scroll position with the visible range and the
// scroll bar, the box under the mouse, and what a mouse press, drag and release do.
//
// Sort modes: 0 number, 1 expected passing time, 2 track position (leader rotation), 3 result;
// any other value leaves the order as it is. A sort reads the clock once and each box's on-track
// state once before comparing, so the comparison is a strict weak order however long the sort
// takes (the on-track state of a box changes with the clock).
//
// Layout: boxes 80 × 27 (client width - 4 when that is not more than 80) from (2, 2), 2 pixels
// apart, rows 29 pixels apart; the content height is the last row's top + 29.
//
// The clock is injected: the chart passes GetQRVTimeOfDay, tests a clock of their own.
//
// Ownership: the model owns its boxes; competitors and view rows are borrowed from the client.
// Threads: the user-interface thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "console/resultcontrols/ChartGeometry.h"
#include "console/resultcontrols/CompetitorInfo.h"
#include "platform/Types.h"

class CBaseCompetitor;
class CRMView;
class CRMViewRow;

class CRMCompetitorChartModel {
public:
    using Clock = std::function<QRVTIME()>;

    enum { kSortNumber = 0, kSortExpectedTime = 1, kSortTrackPosition = 2, kSortResult = 3 };
    static constexpr int kBoxWidth = 80;
    static constexpr int kBoxHeight = 27;
    static constexpr int kGap = 2;

    using ECursor = EChartCursor;
    using SMouse = SChartMouse;

    explicit CRMCompetitorChartModel(Clock clock);

    QRVTIME Now() const { return m_clock(); }

    // ---- boxes ----
    // A box for a competitor not yet shown (not deleted), given the view's row when there is a
    // view; a deleted competitor's box goes. With `sort` the boxes are sorted afterwards.
    void ModifyCompetitor(CBaseCompetitor* competitor, CRMView* view, bool sort);
    void RemoveCompetitor(const CBaseCompetitor* competitor);
    void ClearAll();
    // Each row to the box of its competitor: every row of the view for a whole set, the rows of
    // the message for a change (the others are as their boxes read them last).
    void SetViewRows(const std::vector<CRMViewRow*>& rows);
    // The rows the view is taking out leave their boxes.
    void ClearViewRows(const CRMView& view);
    CRMCompetitorInfo* Find(DWORD competitorId) const;
    int GetCount() const { return static_cast<int>(m_boxes.size()); }
    CRMCompetitorInfo* GetAt(int index) const { return m_boxes[static_cast<size_t>(index)].get(); }

    // ---- order ----
    void SetSortMode(int mode) {
        m_sortMode = mode;
        m_sortDue = true;
    }
    int GetSortMode() const { return m_sortMode; }
    // Sorts by the mode; the view (may be null) names the leader for the track-position mode.
    void SortCompetitors(const CRMView* view);
    // The same, but only when the order can have changed since the last sort: boxes, rows or the
    // columns changed (the model's own changes, and MarkSortDue for those made from outside), or
    // in the two on-track orders a box went on or off track. The chart's refresh runs every
    // 100 ms, also when no passing came: a field of thousands sorted for nothing cost a share of
    // the console's thread. True when it sorted.
    bool SortCompetitorsIfDue(const CRMView* view);
    void MarkSortDue() { m_sortDue = true; }
    // ConvertToInt: the number that the digits of the text make, other characters skipped, at
    // most 127 digits; 0 without digits.
    static long long ConvertToInt(const std::string& text);

    // ---- layout and scrolling ----
    void UpdatePositionsFromLap();
    // A new client size: a new width lays out again, else only the scroll bar; then the scroll
    // position is applied again.
    void UpdateScreenSize(int cx, int cy);
    void SetScrollPosition(int position);
    void UpdateScrollBars();
    void HideScrollBars() { m_scrollBar.visible = false; }
    // A scroll-bar request: the new thumb and the content position it stands for.
    void OnVScroll(EScrollCode code, int trackPosition);
    // The wheel: `delta` content pixels (120 a notch; away from the user shows later boxes).
    void OnMouseWheel(int delta) { SetScrollPosition(m_scrollPosition + delta); }

    int GetClientWidth() const { return m_clientWidth; }
    int GetClientHeight() const { return m_clientHeight; }
    int GetScrollPosition() const { return m_scrollPosition; }
    int GetContentHeight() const { return m_contentHeight; }
    int GetFirstVisible() const { return m_firstVisible; }
    int GetEndVisible() const { return m_endVisible; }
    const SChartScrollBar& GetScrollBar() const { return m_scrollBar; }

    // ---- mouse ----
    // The first box in display order whose shown rectangle holds the point; null when none.
    CRMCompetitorInfo* GetFocusedCompetitor(int x, int y) const;
    CRMCompetitorInfo* GetHovered() const { return m_hovered; }
    bool IsDragging() const { return m_dragging; }
    SMouse OnMouseMove(int x, int y);
    SMouse OnLButtonDown(int x, int y);
    SMouse OnLButtonUp(int x, int y);

private:
    Clock m_clock;
    int m_sortMode = kSortTrackPosition;
    // Something the order reads changed since the last sort; and what "on track" said of each
    // box then, in box order.
    bool m_sortDue = true;
    std::vector<bool> m_sortedOnTrack;
    SCompetitorChartColumns m_columns;
    std::vector<std::unique_ptr<CRMCompetitorInfo>> m_boxes;
    std::map<DWORD, CRMCompetitorInfo*> m_index;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_scrollPosition = 0;
    int m_contentHeight = 0;
    int m_lastX = 0;
    int m_lastY = 0;
    CRMCompetitorInfo* m_hovered = nullptr;
    bool m_dragging = false;
    int m_firstVisible = 0;
    int m_endVisible = 0;
    SChartScrollBar m_scrollBar;

public:
    // The column indexes the boxes read; the chart sets them from the view's structure.
    SCompetitorChartColumns& GetColumns() { return m_columns; }
};
