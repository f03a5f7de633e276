// CRMLapchartModel: what the lap chart decides, without a display: the lap columns
// (CRMLapchartLap) with their boxes (CRMLapPassing) built, moved and freed as lap rows come, change
// and go; the layout flags of the run (vertical layout, one column, single-car header) and the
// run's header text; the incremental layout along the scroll axis; the scroll position with the
// visible range of columns, the scroll bars and the following of the end; the box under the mouse,
// dragging and clicks.
//
// A race shows one column per leader lap (every lap number up to the highest has a column;
// trailing empty columns are dropped); practice and qualifying one column with the run text; a
// single-car qualifying run the vertical layout. Boxes are found by lap-row id in the model's own
// map, never through the rows.
//
// Repaints go to the host (SetInvalidate): a rectangle of the window, or the whole window for
// none.
//
// Ownership: the model owns the style, its columns and their boxes; lap rows are borrowed from the
// lap view, which keeps them until it is cleared (the model is cleared first).
// Threads: the user-interface thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QtGui/QImage>

#include "console/resultcontrols/ChartGeometry.h"
#include "console/resultcontrols/ChartText.h"
#include "console/resultcontrols/LapchartLap.h"
#include "console/resultcontrols/LapchartStyle.h"
#include "platform/Types.h"

class CBaseRun;
class CRMLapViewRow;

class CRMLapchartModel {
public:
    enum : DWORD { kVertical = 1, kOneColumn = 2, kSingleCarHeader = 4 };
    // Live following: the view counts as at the end within this many pixels.
    static constexpr int kFollowSlack = 10;

    using ECursor = EChartCursor;
    using SMouse = SChartMouse;
    using Invalidate = std::function<void(const SChartRect*)>;

    CRMLapchartModel();
    ~CRMLapchartModel();
    CRMLapchartModel(const CRMLapchartModel&) = delete;
    CRMLapchartModel& operator=(const CRMLapchartModel&) = delete;

    void SetInvalidate(Invalidate invalidate) { m_invalidate = std::move(invalidate); }
    void InvalidateRect(const SChartRect* rect) const {
        if (m_invalidate)
            m_invalidate(rect);
    }

    // ---- the run ----
    // Layout flags and run text of the run (null: one column, no text).
    void InitializeLapchartForRun(const CBaseRun* run);
    // True when the run asks for another layout than the chart has (or is not a race).
    bool NeedsRebuild(const CBaseRun& run) const;

    // ---- lap rows ----
    void OnNotifyAll(const std::vector<CRMLapViewRow*>& rows);
    void OnNotifyAdd(CRMLapViewRow* row);
    void OnNotifyModify(const std::vector<CRMLapViewRow*>& rows);
    // The row's box is taken out of its column and freed at once.
    void OnNotifyRemove(CRMLapViewRow* row);
    void OnNotifyClear() { ClearAll(); }
    void AddLapViewRow(CRMLapViewRow* row, bool placeNow);
    void ModifyLapViewRow(CRMLapViewRow* row);
    CRMLapchartLap* GetLap(int lapNumber, bool placeNow);
    void CheckEmptyLaps();
    void ClearLapVector();
    void ClearAll();
    CRMLapPassing* FindBox(DWORD rowId) const;

    // ---- layout and scrolling ----
    void UpdatePositionsFromLap(int index);
    void UpdateLaps(bool relayoutAll, bool follow);
    void UpdateScreenSize(int cx, int cy);
    void SetScrollPosition(int position);
    void UpdateScrollBars();
    void HideScrollBars() {
        m_hBar.visible = false;
        m_vBar.visible = false;
    }
    // A request of the scroll bar of the scroll axis.
    void OnScroll(EScrollCode code, int trackPosition);
    void OnMouseWheel(int delta);

    // ---- mouse ----
    CRMLapPassing* GetFocusedPassing(int x, int y) const;
    SMouse OnMouseMove(int x, int y);
    SMouse OnLButtonDown(int x, int y);
    SMouse OnLButtonUp(int x, int y);
    SMouse OnRButtonUp(int x, int y);

    // ---- what columns, boxes and the widget read ----
    CRMLapchartStyle& GetStyle() { return m_style; }
    const CRMLapchartStyle& GetStyle() const { return m_style; }
    DWORD GetLayoutFlags() const { return m_flags; }
    bool IsVertical() const { return (m_flags & kVertical) != 0; }
    bool IsOneColumn() const { return (m_flags & kOneColumn) != 0; }
    bool HasSingleCarHeader() const { return (m_flags & kSingleCarHeader) != 0; }
    const std::string& GetRunText() const { return m_runText; }
    int GetClientWidth() const { return m_clientWidth; }
    int GetClientHeight() const { return m_clientHeight; }
    // Along the scroll axis.
    int GetPosition() const { return IsVertical() ? m_vertical : m_horizontal; }
    int GetViewLength() const { return IsVertical() ? m_clientHeight : m_clientWidth; }
    int GetHorizontalPosition() const { return m_horizontal; }
    int GetVerticalPosition() const { return m_vertical; }
    int GetScrollExtent() const { return m_scrollExtent; }
    int GetFirstVisible() const { return m_firstVisible; }
    int GetEndVisible() const { return m_endVisible; }
    int GetLapCount() const { return static_cast<int>(m_laps.size()); }
    CRMLapchartLap* GetLapAt(int index) const { return m_laps[static_cast<size_t>(index)].get(); }
    CRMLapPassing* GetFocused() const { return m_focused; }
    bool IsDragging() const { return (m_mouseState & 1) != 0; }
    const SChartScrollBar& GetHorizontalBar() const { return m_hBar; }
    const SChartScrollBar& GetVerticalBar() const { return m_vBar; }
    // The colour tiles (null image: boxes are filled with their tile colour).
    void SetTileSurface(QImage tiles) { m_tiles = std::move(tiles); }
    const QImage& GetTileSurface() const { return m_tiles; }
    // The boxes' numbers, laid out once for every paint that follows.
    CChartTexts& GetNumberTexts() { return m_numberTexts; }
    // A box is freed: forget it wherever it is named.
    void ForgetBox(const CRMLapPassing* box);

private:
    SChartScrollBar& AxisBar() { return IsVertical() ? m_vBar : m_hBar; }
    // A column that rows went into or out of, for the next UpdateLaps.
    void Touch(int index);
    void SetPosition(int position) { (IsVertical() ? m_vertical : m_horizontal) = position; }
    void ClipVisibleRange();

    CRMLapchartStyle m_style;
    Invalidate m_invalidate;
    DWORD m_flags = 0;
    std::vector<std::unique_ptr<CRMLapchartLap>> m_laps;
    // The boxes by row id, in id order: two words a box where a tree node took six and an
    // allocation of its own (a long race has hundreds of thousands); row ids grow with the
    // passings, so a new box is appended.
    std::vector<std::pair<DWORD, CRMLapPassing*>> m_boxes;
    std::vector<std::pair<DWORD, CRMLapPassing*>>::const_iterator BoxPlace(DWORD rowId) const;
    // The columns changed since the last UpdateLaps (indices, in the order touched).
    std::vector<int> m_touched;
    QImage m_tiles;
    CChartTexts m_numberTexts;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_horizontal = 0;
    int m_vertical = 0;
    int m_scrollExtent = 0;
    int m_firstVisible = -1;
    int m_endVisible = -1;
    std::string m_runText;
    int m_mouseState = 0;
    int m_lastX = 0;
    int m_lastY = 0;
    CRMLapPassing* m_focused = nullptr;
    SChartScrollBar m_hBar;
    SChartScrollBar m_vBar;
};
