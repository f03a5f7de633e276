/*
 * Turns the lap view's row notifications into columns of boxes, and scroll and mouse input into a
 * position, a visible range and a focused box. An added or modified row goes through a box index
 * sorted by row ID to the column of its leader lap, and that column's index is noted in m_touched.
 * UpdateLaps then lays out the noted columns, shifts those behind them, renews the scroll extent
 * and sets the position. SetScrollPosition derives the visible range, on which hit tests rely.
 * Layout therefore has to come before scrolling, and scrolling before a hit test.
 */
#include "console/resultcontrols/LapchartModel.h"

#include <algorithm>

#include "client/RMLapViewRow.h"
#include "common/ProgramContext.h"
#include "datamodel/BaseRun.h"
#include "datamodel/RunFlags.h"
#include "kernel/QRVException.h"

namespace {
// Values of GetRunType that the chart tells apart. A run of another type gets a single column and
// no run text.
constexpr BYTE kRunPractice = 0;
constexpr BYTE kRunQualifying = 1;
constexpr BYTE kRunRace = 2;
}  // namespace

CRMLapchartModel::CRMLapchartModel() = default;

CRMLapchartModel::~CRMLapchartModel() {
    // Dropped before the columns are freed, so that clearing them cannot call back for a repaint
    // during destruction.
    m_invalidate = nullptr;
    ClearAll();
}

// A missing run counts as not being a race: one column, empty text. The single-car flag is tested
// apart from the run type and sets the vertical layout and its header together. Only the flags and
// the text change here; columns already built keep their layout until they are made or sized
// again.
void CRMLapchartModel::InitializeLapchartForRun(const CBaseRun* run) {
    QRV_TRY {
        m_flags = 0;
        if (run == nullptr || run->GetRunType() != kRunRace)
            m_flags |= kOneColumn;
        if (run != nullptr && (run->GetFlags() & kRunFlagSingleCarQualifying) != 0)
            m_flags |= kVertical | kSingleCarHeader;
        m_runText.clear();
        if (run == nullptr)
            return;
        if (run->GetRunType() == kRunPractice)
            m_runText = " - " + CProgramContext::Translate("lgLabel_Practice") + " -";
        else if (run->GetRunType() == kRunQualifying && (run->GetFlags() & kRunFlagSingleCarQualifying) != 0)
            m_runText = CProgramContext::Translate("lgLabel_Single_Car_Qualifying");
        else if (run->GetRunType() == kRunQualifying)
            m_runText = " - " + CProgramContext::Translate("lgLabel_Qualify") + " -";
    }
    QRV_CATCH("CRMLapchartModel::InitializeLapchartForRun()")
}

// False only for a race shown on a chart that already has a column per lap and the same single-car
// setting. Practice and qualifying give true even when the flags would come out the same.
bool CRMLapchartModel::NeedsRebuild(const CBaseRun& run) const {
    const bool race = run.GetRunType() == kRunRace;
    const bool singleCar = (run.GetFlags() & kRunFlagSingleCarQualifying) != 0;
    return !(race && !IsOneColumn() && singleCar == HasSingleCarHeader());
}

// Columns are not placed row by row here, since UpdateLaps lays out everything once at the end.
// Its two true arguments also force the view to the end of the chart, whatever the position was
// before.
void CRMLapchartModel::OnNotifyAll(const std::vector<CRMLapViewRow*>& rows) {
    QRV_TRY {
        ClearAll();
        for (CRMLapViewRow* row : rows)
            AddLapViewRow(row, false);
        UpdateLaps(true, true);
        InvalidateRect(nullptr);
    }
    QRV_CATCH("CRMLapchartModel::OnNotifyAll()")
}

void CRMLapchartModel::OnNotifyAdd(CRMLapViewRow* row) {
    QRV_TRY {
        AddLapViewRow(row, true);
        UpdateLaps(false, true);
        InvalidateRect(nullptr);
    }
    QRV_CATCH("CRMLapchartModel::OnNotifyAdd()")
}

// Rows may leave the last columns empty, so these are dropped between moving the boxes and the
// layout. UpdateLaps then ignores noted indexes that lie past the end.
void CRMLapchartModel::OnNotifyModify(const std::vector<CRMLapViewRow*>& rows) {
    QRV_TRY {
        for (CRMLapViewRow* row : rows)
            ModifyLapViewRow(row);
        CheckEmptyLaps();
        UpdateLaps(false, true);
        InvalidateRect(nullptr);
    }
    QRV_CATCH("CRMLapchartModel::OnNotifyModify()")
}

void CRMLapchartModel::OnNotifyRemove(CRMLapViewRow* row) {
    QRV_TRY {
        CRMLapPassing* box = FindBox(row->GetID());
        if (box == nullptr)
            return;
        if (CRMLapchartLap* column = box->GetColumn()) {
            Touch(column->GetLapNumber());
            // The local pointer keeps the box alive until the block ends, because ForgetBox still
            // reads its row ID to find the index entry.
            std::unique_ptr<CRMLapPassing> taken = column->RemovePassing(box);
            ForgetBox(taken.get());
        }
        CheckEmptyLaps();
        InvalidateRect(nullptr);
    }
    QRV_CATCH("CRMLapchartModel::OnNotifyRemove()")
}

// The index entry borrows the box and the column owns it, so the raw pointer is stored before
// ownership moves on. UpdatePassing runs before AddPassing because the column inserts by the sort
// key taken from the row.
void CRMLapchartModel::AddLapViewRow(CRMLapViewRow* row, bool placeNow) {
    QRV_TRY {
        // A row that already has its box (a row id that comes again) is moved, not doubled.
        if (FindBox(row->GetID()) != nullptr) {
            ModifyLapViewRow(row);
            return;
        }
        auto box = std::make_unique<CRMLapPassing>(this);
        box->UpdatePassing(row);
        m_boxes.insert(BoxPlace(row->GetID()), {row->GetID(), box.get()});
        GetLap(row->GetLeaderLap(), placeNow)->AddPassing(std::move(box));
    }
    QRV_CATCH("CRMLapchartModel::AddLapViewRow()")
}

// A box whose lap number and sort key are unchanged stays where it is and has only its look
// renewed. Otherwise the same object is taken out and inserted again, even within one column, so
// its index entry and a focus on it remain valid. Both the old column and, through GetLap, the new
// one are noted for layout.
void CRMLapchartModel::ModifyLapViewRow(CRMLapViewRow* row) {
    QRV_TRY {
        CRMLapPassing* box = FindBox(row->GetID());
        if (box == nullptr)
            return;
        if (!box->UpdatePassing(row))
            return;
        CRMLapchartLap* column = box->GetColumn();
        if (column != nullptr)
            Touch(column->GetLapNumber());
        std::unique_ptr<CRMLapPassing> taken = column != nullptr ? column->RemovePassing(box) : nullptr;
        if (taken != nullptr)
            GetLap(row->GetLeaderLap(), false)->AddPassing(std::move(taken));
    }
    QRV_CATCH("CRMLapchartModel::ModifyLapViewRow()")
}

// A column's index is its lap number, so gaps are filled: with 3 columns, asking for lap 5 appends
// 3, 4 and 5. With placeNow only column 5 and those after it are placed here. Columns 3 and 4 are
// noted too and carry the extent mark from Initialize, so the next UpdateLaps places everything
// again from 3.
CRMLapchartLap* CRMLapchartModel::GetLap(int lapNumber, bool placeNow) {
    QRV_TRY {
        if (IsOneColumn())
            lapNumber = 0;
        while (GetLapCount() <= lapNumber) {
            auto column = std::make_unique<CRMLapchartLap>();
            column->Initialize(this, GetLapCount(), m_clientWidth, m_clientHeight);
            // Before the push the count equals the new column's index; after it, the count would
            // be one too high.
            Touch(GetLapCount());
            m_laps.push_back(std::move(column));
        }
        Touch(lapNumber);
        if (placeNow)
            UpdatePositionsFromLap(lapNumber);
        return m_laps[static_cast<size_t>(lapNumber)].get();
    }
    QRV_CATCH("CRMLapchartModel::GetLap()")
}

// Only trailing columns go, since removing one in the middle would shift the lap numbers behind
// it. Box counts of 4, 0, 3, 0, 0 leave three columns, the empty one at index 1 included.
void CRMLapchartModel::CheckEmptyLaps() {
    while (!m_laps.empty() && m_laps.back()->GetCount() == 0)
        m_laps.pop_back();
    ClipVisibleRange();
}

// The range is half open, with -1 for none. A range of 3 to 6 becomes 3 to 5 when five columns
// remain, and none when three remain.
void CRMLapchartModel::ClipVisibleRange() {
    const int count = GetLapCount();
    if (m_firstVisible >= count) {
        m_firstVisible = -1;
        m_endVisible = -1;
    } else if (m_endVisible > count) {
        m_endVisible = count;
    }
}

// Drops only a repeat of the last entry: 5, 5, 4, 5 is stored as 5, 4, 5. UpdateLaps sorts the
// list and removes the other duplicates.
void CRMLapchartModel::Touch(int index) {
    // Most passings go into the newest column: it is listed once.
    if (m_touched.empty() || m_touched.back() != index)
        m_touched.push_back(index);
}

void CRMLapchartModel::ClearLapVector() {
    // The index first, at once: a column that frees its boxes then finds nothing to forget, where
    // forgetting each box from a full index moved the rest of it (minutes at 300,000 boxes).
    m_boxes.clear();
    // clear() alone keeps the capacity, which after a long race is large; this asks for it to be
    // given back.
    m_boxes.shrink_to_fit();
    m_focused = nullptr;
    m_touched.clear();
    m_laps.clear();
}

// Client size and layout flags stay, so new rows can be laid out at once. With the extent back at
// 0 the view counts as being at its end, and resetting the mouse state ends a drag.
void CRMLapchartModel::ClearAll() {
    ClearLapVector();
    m_firstVisible = -1;
    m_endVisible = -1;
    m_horizontal = 0;
    m_vertical = 0;
    m_scrollExtent = 0;
    m_focused = nullptr;
    m_mouseState = 0;
}

// First entry whose ID is not below rowId, which serves both as a search result and as the
// insertion point that keeps the order. With IDs 10, 20 and 30, 25 gives the entry of 30. An ID
// above the last, such as 35, gives the end without a search, and inserting there moves no
// entries. The iterator is good only until m_boxes changes.
std::vector<std::pair<DWORD, CRMLapPassing*>>::const_iterator CRMLapchartModel::BoxPlace(DWORD rowId) const {
    if (m_boxes.empty() || m_boxes.back().first < rowId)
        return m_boxes.end();
    return std::lower_bound(
        m_boxes.begin(), m_boxes.end(), rowId,
        [](const std::pair<DWORD, CRMLapPassing*>& box, DWORD id) { return box.first < id; });
}

CRMLapPassing* CRMLapchartModel::FindBox(DWORD rowId) const {
    const auto place = BoxPlace(rowId);
    // BoxPlace may return the next higher ID, so equality has to be checked: looking for 25 among
    // 20 and 30 must give null.
    return place != m_boxes.end() && place->first == rowId ? place->second : nullptr;
}

// Has to be called while the box still exists, since its row ID is read. Clearing the focus here
// keeps the mouse handlers from using a freed box.
void CRMLapchartModel::ForgetBox(const CRMLapPassing* box) {
    if (box == nullptr)
        return;
    if (m_focused == box)
        m_focused = nullptr;
    const auto place = BoxPlace(box->GetRowID());
    // The pointer is compared as well as the ID, so an entry that belongs to another box with the
    // same ID stays.
    if (place != m_boxes.end() && place->second == box)
        m_boxes.erase(place);
}

// Each start follows from the far edge before it, so the columns ahead of index must already be in
// place. With a gap of 4 and widths of 48 and 92, columns 0, 1 and 2 start at 4, 56 and 152.
void CRMLapchartModel::UpdatePositionsFromLap(int index) {
    QRV_TRY {
        if (index < 0 || index >= GetLapCount())
            return;
        int start = index == 0 ? m_style.columnGap
                               : m_laps[static_cast<size_t>(index - 1)]->GetFarEdge() + m_style.columnGap;
        for (int i = index; i < GetLapCount(); ++i) {
            CRMLapchartLap& column = *m_laps[static_cast<size_t>(i)];
            column.MoveTo(start);
            start = column.GetFarEdge() + m_style.columnGap;
        }
    }
    QRV_CATCH("CRMLapchartModel::UpdatePositionsFromLap()")
}

// Whether to follow the end is decided before the layout changes the extent; afterwards, a new
// column would make a view at the end look as if it were short of it. With an extent of 1000, a
// view of 400 and a slack of 20, positions above 580 follow. The follow argument counts only
// together with relayoutAll.
void CRMLapchartModel::UpdateLaps(bool relayoutAll, bool follow) {
    QRV_TRY {
        const bool followEnd =
            m_scrollExtent - GetViewLength() < GetPosition() + kFollowSlack || (relayoutAll && follow);
        int changedFrom = -1;
        const auto update = [&](int i) {
            CRMLapchartLap& column = *m_laps[static_cast<size_t>(i)];
            bool extentChanged = false;
            if (relayoutAll) {
                column.UpdateSize(m_clientWidth, m_clientHeight);
                column.UpdatePositions(false);
                extentChanged = true;
            } else if (column.IsDirty()) {
                extentChanged = column.UpdatePositions(true);
            } else {
                // A column can need placing without a box being out of date, for instance a new
                // empty one that fills a gap between laps.
                extentChanged = column.IsExtentChanged();
            }
            // Keeps the lowest changed index, since every column behind it has to shift.
            if (extentChanged && (changedFrom < 0 || i < changedFrom))
                changedFrom = i;
            // Comes last because it resets the marks read above.
            column.ClearUpdated();
        };
        if (relayoutAll) {
            for (int i = 0; i < GetLapCount(); ++i)
                update(i);
        } else {
            // Only the columns that rows went into or out of can have changed.
            std::sort(m_touched.begin(), m_touched.end());
            m_touched.erase(std::unique(m_touched.begin(), m_touched.end()), m_touched.end());
            for (int i : m_touched)
                if (i >= 0 && i < GetLapCount())
                    update(i);
        }
        m_touched.clear();
        bool relayout = relayoutAll;
        if (changedFrom >= 0) {
            // The columns move first: UpdateScrollBars takes the extent from the far edge of the
            // last one.
            UpdatePositionsFromLap(changedFrom);
            UpdateScrollBars();
            relayout = true;
        }
        if (followEnd) {
            SetScrollPosition(m_scrollExtent - GetViewLength());
            InvalidateRect(nullptr);
        } else if (relayout) {
            // The position stays, but setting it again clamps it to the new extent and recomputes
            // the visible range and the screen rectangles of the moved columns.
            SetScrollPosition(GetPosition());
            InvalidateRect(nullptr);
        }
    }
    QRV_CATCH("CRMLapchartModel::UpdateLaps()")
}

// Only the size across the scroll axis decides how many boxes fit in a line, so only that needs a
// new layout: the height normally, the width in the vertical layout. A change along the axis
// alters just the view length and the scroll bar.
void CRMLapchartModel::UpdateScreenSize(int cx, int cy) {
    QRV_TRY {
        const bool matters = IsVertical() ? cx != m_clientWidth : cy != m_clientHeight;
        // Whether the end was in view is decided on the old size: a window that starts on a long
        // run is sized several times after the load, and a narrower view or wider columns would
        // otherwise leave it short of the end, where it no longer follows new laps.
        const bool atEnd = m_scrollExtent - GetViewLength() < GetPosition() + kFollowSlack;
        m_clientWidth = cx;
        m_clientHeight = cy;
        if (matters)
            UpdateLaps(true, atEnd);
        else
            UpdateScrollBars();
        SetScrollPosition(atEnd ? m_scrollExtent - GetViewLength() : GetPosition());
    }
    QRV_CATCH("CRMLapchartModel::UpdateScreenSize()")
}

// The lower clamp has to come second: an extent of 300 in a view of 500 first gives -200, then 0.
// The bar gets the position in proportion to the extent: 600 of 1000 on a bar from 0 to 100 is 60.
void CRMLapchartModel::SetScrollPosition(int position) {
    QRV_TRY {
        if (position + GetViewLength() > m_scrollExtent)
            position = m_scrollExtent - GetViewLength();
        if (position < 0)
            position = 0;
        SetPosition(position);
        m_firstVisible = -1;
        m_endVisible = -1;
        // The columns lie in order along the scroll axis: those that end before the view are
        // skipped without a look (their screen places are read only while they show).
        const int axis = GetPosition();
        const auto first = std::partition_point(m_laps.begin(), m_laps.end(),
                                                [axis](const std::unique_ptr<CRMLapchartLap>& column) {
                                                    // The search needs far edges in ascending order,
                                                    // which UpdatePositionsFromLap provides. A column
                                                    // that ends exactly at the position is not skipped.
                                                    return column->GetFarEdge() - axis < 0;
                                                });
        for (int i = static_cast<int>(first - m_laps.begin()); i < GetLapCount(); ++i) {
            const bool inView = m_laps[static_cast<size_t>(i)]->UpdateScreenRect(m_horizontal, m_vertical);
            if (inView && m_firstVisible < 0) {
                m_firstVisible = i;
            } else if (!inView && m_firstVisible >= 0) {
                // The end is exclusive, so the first column past the view is still in the range:
                // with 4 to 7 in view and 8 outside, the range is 4 to 9.
                m_endVisible = i + 1;
                break;
            }
        }
        if (m_firstVisible >= 0 && m_endVisible < 0)
            m_endVisible = GetLapCount();
        if (GetLapCount() == 0 && position >= m_scrollExtent)
            return;
        SChartScrollBar& bar = AxisBar();
        if (m_scrollExtent > 0)
            bar.position =
                static_cast<int>(static_cast<double>(bar.maximum - bar.minimum) * position / m_scrollExtent);
    }
    QRV_CATCH("CRMLapchartModel::SetScrollPosition()")
}

// Without columns the extent keeps its last value. When all fits, the return comes before the page
// is computed and leaves the bar of the other axis as it is.
void CRMLapchartModel::UpdateScrollBars() {
    if (!m_laps.empty())
        m_scrollExtent = m_laps.back()->GetFarEdge() + m_style.columnGap;
    SChartScrollBar& bar = AxisBar();
    SChartScrollBar& other = IsVertical() ? m_hBar : m_vBar;
    if (GetViewLength() >= m_scrollExtent) {
        bar.visible = false;
        return;
    }
    bar.visible = true;
    other.visible = false;
    // Multiplied in 64 bits because range times view length can exceed an int. A range of 100, a
    // view of 400 and an extent of 1000 give a page of 40; the minimum of 1 covers very long
    // charts, where the division gives 0.
    bar.page = std::max(1, static_cast<int>(static_cast<long long>(bar.maximum - bar.minimum) *
                                            GetViewLength() / m_scrollExtent));
}

// Scales the thumb to the extent: 60 on a range of 100 with an extent of 1000 is position 600.
// SetScrollPosition writes its own rounded or clamped value to the bar, so the thumb is stored
// again after it.
void CRMLapchartModel::OnScroll(EScrollCode code, int trackPosition) {
    QRV_TRY {
        SChartScrollBar& bar = AxisBar();
        const int thumb = ScrollThumbFor(bar, code, trackPosition);
        const float range = static_cast<float>(bar.maximum - bar.minimum);
        SetScrollPosition(
            static_cast<int>(static_cast<float>(m_scrollExtent) * static_cast<float>(thumb) / range));
        bar.position = thumb;
        InvalidateRect(nullptr);
    }
    QRV_CATCH("CRMLapchartModel::OnScroll()")
}

// The delta is in chart units, positive towards the end; SetScrollPosition clamps it at both ends.
void CRMLapchartModel::OnMouseWheel(int delta) {
    SetScrollPosition(GetPosition() + delta);
    InvalidateRect(nullptr);
}

// Looks only at the visible range, as other columns may hold outdated screen rectangles. The first
// column that contains the point decides, even when it has no box there.
CRMLapPassing* CRMLapchartModel::GetFocusedPassing(int x, int y) const {
    if (m_firstVisible < 0)
        return nullptr;
    for (int i = m_firstVisible; i < m_endVisible && i < GetLapCount(); ++i) {
        const CRMLapchartLap& column = *m_laps[static_cast<size_t>(i)];
        if (column.GetScreenRect().Contains(x, y))
            return column.GetFocusedPassing(x, y);
    }
    return nullptr;
}

// While dragging, the chart follows the pointer: from x 100 to 90 the position grows by 10. The
// last point is renewed at each move, so every delta covers one step only. The focus is left alone
// until the drag ends.
CRMLapchartModel::SMouse CRMLapchartModel::OnMouseMove(int x, int y) {
    SMouse result;
    if (IsDragging()) {
        const int delta = IsVertical() ? m_lastY - y : m_lastX - x;
        SetScrollPosition(GetPosition() + delta);
        m_lastX = x;
        m_lastY = y;
        result.cursor = ECursor::Dragging;
        result.repaint = true;
        InvalidateRect(nullptr);
        return result;
    }
    CRMLapPassing* box = GetFocusedPassing(x, y);
    if (box != m_focused && m_focused != nullptr) {
        m_focused->SelectPassing(false, false);
        m_focused = nullptr;
    }
    if (box != nullptr) {
        // Also runs when the pointer moves within the same box, which takes away its pressed mark.
        // The click does not depend on that mark.
        box->SelectPassing(true, false);
        m_focused = box;
        result.cursor = ECursor::OverBox;
    }
    return result;
}

// Uses the focus left by OnMouseMove and makes no hit test of its own. A drag starts only when no
// box has the focus, with the point stored as the base for the first delta.
CRMLapchartModel::SMouse CRMLapchartModel::OnLButtonDown(int x, int y) {
    SMouse result;
    if (m_focused != nullptr) {
        m_focused->SelectPassing(true, true);
        result.cursor = ECursor::Pressing;
        return result;
    }
    result.capture = true;
    result.cursor = ECursor::Dragging;
    m_mouseState |= 1;
    m_lastX = x;
    m_lastY = y;
    return result;
}

// Reports a click for whichever box has the focus at release. Since a drag starts without a
// focused box and sets none, its end takes the second path, which releases the capture and clears
// the drag bit.
CRMLapchartModel::SMouse CRMLapchartModel::OnLButtonUp(int, int) {
    SMouse result;
    if (m_focused != nullptr) {
        m_focused->SelectPassing(true, false);
        result.cursor = ECursor::OverBox;
        result.clicked = m_focused->GetRowID();
        return result;
    }
    result.release = true;
    m_mouseState &= ~1;
    return result;
}

// Neither the capture nor the drag bit is touched, so a drag with the left button goes on.
CRMLapchartModel::SMouse CRMLapchartModel::OnRButtonUp(int, int) {
    SMouse result;
    if (m_focused != nullptr) {
        m_focused->SelectPassing(true, false);
        result.cursor = ECursor::OverBox;
        result.rightClicked = m_focused->GetRowID();
    }
    return result;
}
