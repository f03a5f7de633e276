/*
 * Holds the boxes in the order shown and works out their sorting, grid, scrolling and mouse
 * handling without touching a window. m_boxes owns the boxes, while m_index (by competitor id) and
 * m_hovered only point at them, so the three change together. A changed competitor or view row
 * marks the sort due; a refresh then sorts, lays out with UpdatePositionsFromLap and applies
 * SetScrollPosition, in that order, because the visible range depends on the places just given.
 * The mouse methods return what the widget has to do.
 */
#include "console/resultcontrols/CompetitorChartModel.h"

#include <algorithm>
#include <climits>

#include "client/RMView.h"
#include "datamodel/BaseCompetitor.h"
#include "kernel/QRVException.h"

namespace {

// A box with everything its comparisons read, taken once per sort.
struct SSortKey {
    // Place in m_boxes before the sort; the boxes are moved by it once the keys are in order.
    size_t index;
    long long number;
    DWORD id;
    int position;
    bool onTrack;
    QRVTIME expected;
    QRVTIME lastPassing;
};

// The id settles equal numbers, since std::sort may swap equal items: "12" and "012" both count as
// 12, and the lower id stays first at each sort.
bool InfoBefore(const SSortKey& a, const SSortKey& b) {
    if (a.number != b.number)
        return a.number < b.number;
    return a.id < b.id;
}

bool ResultBefore(const SSortKey& a, const SSortKey& b) {
    if (a.position != b.position)
        return a.position < b.position;
    return InfoBefore(a, b);
}

// The expected-time and track-position orders: on-track boxes first, by `time`; then the others
// by result.
template <QRVTIME SSortKey::*time>
bool OnTrackBefore(const SSortKey& a, const SSortKey& b) {
    // A box on track goes before one off track whatever their times; two boxes off track are
    // ordered by result.
    if (a.onTrack != b.onTrack)
        return a.onTrack;
    if (!a.onTrack)
        return ResultBefore(a, b);
    if (a.*time != CRMCompetitorInfo::kNoTime && b.*time != CRMCompetitorInfo::kNoTime && a.*time != b.*time)
        return a.*time < b.*time;
    return InfoBefore(a, b);
}

}  // namespace

CRMCompetitorChartModel::CRMCompetitorChartModel(Clock clock) : m_clock(std::move(clock)) {}

// A competitor with the lowest flag bit set gets no box and loses the one it has. One that already
// has a box keeps it, and only the sort falls due. Pass false for sort when adding many, and sort
// once afterwards.
void CRMCompetitorChartModel::ModifyCompetitor(CBaseCompetitor* competitor, CRMView* view, bool sort) {
    QRV_TRY {
        m_sortDue = true;
        if (competitor == nullptr)
            return;
        if ((competitor->GetFlags() & 1) != 0) {
            RemoveCompetitor(competitor);
            return;
        }
        if (m_index.find(competitor->GetID()) == m_index.end()) {
            // Each box has its own allocation, so its address holds while m_boxes grows or is
            // sorted; m_index and m_hovered rely on that.
            auto box = std::make_unique<CRMCompetitorInfo>();
            box->Initialize(&m_columns, competitor);
            CRMCompetitorInfo* added = box.get();
            m_boxes.push_back(std::move(box));
            m_index[competitor->GetID()] = added;
            if (view != nullptr)
                added->SetViewRow(view->RowFind(competitor->GetID()));
        }
        if (sort)
            SortCompetitors(view);
    }
    QRV_CATCH("CRMCompetitorChartModel::ModifyCompetitor()")
}

void CRMCompetitorChartModel::RemoveCompetitor(const CBaseCompetitor* competitor) {
    QRV_TRY {
        m_sortDue = true;
        if (competitor == nullptr)
            return;
        auto found = m_index.find(competitor->GetID());
        if (found == m_index.end())
            return;
        CRMCompetitorInfo* box = found->second;
        auto place =
            std::find_if(m_boxes.begin(), m_boxes.end(),
                         [box](const std::unique_ptr<CRMCompetitorInfo>& each) { return each.get() == box; });
        if (place == m_boxes.end())
            return;
        if (m_hovered == box)
            m_hovered = nullptr;
        m_boxes.erase(place);
        m_index.erase(found);
        // The visible range names places in the vector; the caller lays out again before the next
        // paint, but until then the range must stay inside it.
        m_firstVisible = std::min(m_firstVisible, GetCount());
        m_endVisible = std::min(m_endVisible, GetCount());
    }
    QRV_CATCH("CRMCompetitorChartModel::RemoveCompetitor()")
}

// The index and the hovered box point into m_boxes and must go with it. The sort mode, the client
// size and the scroll bar's state are kept.
void CRMCompetitorChartModel::ClearAll() {
    m_sortDue = true;
    m_boxes.clear();
    m_index.clear();
    m_firstVisible = 0;
    m_endVisible = 0;
    m_scrollPosition = 0;
    m_contentHeight = 0;
    m_hovered = nullptr;
}

// A row's id is its competitor's id; rows without a box are passed over. A box made after its row
// came finds it through RowFind in ModifyCompetitor, so either may come first.
void CRMCompetitorChartModel::SetViewRows(const std::vector<CRMViewRow*>& rows) {
    QRV_TRY {
        m_sortDue = true;
        for (CRMViewRow* row : rows) {
            if (CRMCompetitorInfo* box = Find(row->GetRowID()))
                box->SetViewRow(row);
        }
    }
    QRV_CATCH("CRMCompetitorChartModel::SetViewRows()")
}

void CRMCompetitorChartModel::ClearViewRows(const CRMView& view) {
    QRV_TRY {
        m_sortDue = true;
        for (const auto& row : view.GetRemovedRows()) {
            if (CRMCompetitorInfo* box = Find(row->GetRowID()))
                box->SetViewRow(nullptr);
        }
    }
    QRV_CATCH("CRMCompetitorChartModel::ClearViewRows()")
}

CRMCompetitorInfo* CRMCompetitorChartModel::Find(DWORD competitorId) const {
    auto found = m_index.find(competitorId);
    return found != m_index.end() ? found->second : nullptr;
}

// Joins all digits of the text and skips the rest: "A12-3" gives 123, and a text without digits 0.
// At most 127 digits are read.
long long CRMCompetitorChartModel::ConvertToInt(const std::string& text) {
    long long value = 0;
    int digits = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            continue;
        if (++digits > 127)
            break;
        // Tested before multiplying, so that value * 10 + 9 still fits; a longer number stays at
        // LLONG_MAX.
        value = value > (LLONG_MAX - 9) / 10 ? LLONG_MAX : value * 10 + (c - '0');
    }
    return value;
}

bool CRMCompetitorChartModel::SortCompetitorsIfDue(const CRMView* view) {
    QRV_TRY {
        if (!m_sortDue) {
            // The other orders don't depend on the time, so without a change there is nothing to
            // do.
            if (m_sortMode != kSortExpectedTime && m_sortMode != kSortTrackPosition)
                return false;
            const QRVTIME now = Now();
            // m_sortedOnTrack holds each box's state at the last sort, in the order of m_boxes. A
            // differing size means the two no longer match, and it also stops the loop before it
            // could read past the end.
            bool moved = m_sortedOnTrack.size() != m_boxes.size();
            for (size_t i = 0; i < m_boxes.size() && !moved; ++i)
                moved = m_boxes[i]->IsOnTrack(now) != m_sortedOnTrack[i];
            if (!moved)
                return false;
        }
        SortCompetitors(view);
        return true;
    }
    QRV_CATCH("CRMCompetitorChartModel::SortCompetitorsIfDue()")
}

// All keys are taken at one moment, so no box changes between on and off track in the middle of a
// sort. An unknown mode leaves the order as it is.
void CRMCompetitorChartModel::SortCompetitors(const CRMView* view) {
    QRV_TRY {
        m_sortDue = false;
        m_sortedOnTrack.clear();
        if (m_boxes.empty() || m_sortMode < kSortNumber || m_sortMode > kSortResult)
            return;
        const QRVTIME now = Now();
        std::vector<SSortKey> keys;
        keys.reserve(m_boxes.size());
        for (size_t i = 0; i < m_boxes.size(); ++i) {
            const CRMCompetitorInfo& box = *m_boxes[i];
            const CBaseCompetitor* competitor = box.GetCompetitor();
            keys.push_back({i, ConvertToInt(competitor != nullptr ? competitor->GetNumber() : std::string()),
                            box.GetCompetitorID(), box.GetPosition(), box.IsOnTrack(now),
                            box.GetExpectedTime(), box.GetLastPassingTime()});
        }
        switch (m_sortMode) {
            case kSortNumber:
                std::sort(keys.begin(), keys.end(), InfoBefore);
                break;
            case kSortExpectedTime:
                std::sort(keys.begin(), keys.end(), OnTrackBefore<&SSortKey::expected>);
                break;
            case kSortTrackPosition:
                std::sort(keys.begin(), keys.end(), OnTrackBefore<&SSortKey::lastPassing>);
                break;
            default:
                std::sort(keys.begin(), keys.end(), ResultBefore);
                break;
        }
        if (m_sortMode == kSortTrackPosition && view != nullptr && !view->GetRows().empty()) {
            // The leader first, then those who passed the line after him, then those who passed
            // before him (a lap down on the road), then the boxes off track as sorted.
            const DWORD leaderId = view->GetRows().front()->GetRowID();
            auto leader = std::find_if(keys.begin(), keys.end(),
                                       [leaderId](const SSortKey& key) { return key.id == leaderId; });
            if (leader != keys.end()) {
                // Boxes off track stand last and are left out of the rotation. With A passing at
                // 100, the leader L at 110, B at 120 and C off track, the sorted A, L, B, C
                // becomes L, B, A, C. A leader off track leaves the order alone.
                auto end = keys.end();
                while (end > leader + 1 && !(end - 1)->onTrack)
                    --end;
                if (leader->onTrack)
                    std::rotate(keys.begin(), leader, end);
            }
        }
        std::vector<std::unique_ptr<CRMCompetitorInfo>> sorted;
        sorted.reserve(m_boxes.size());
        for (const SSortKey& key : keys) {
            // Only ownership moves, the box itself stays where it is. m_sortedOnTrack is filled in
            // the same order for the next SortCompetitorsIfDue.
            sorted.push_back(std::move(m_boxes[key.index]));
            m_sortedOnTrack.push_back(key.onTrack);
        }
        m_boxes = std::move(sorted);
    }
    QRV_CATCH("CRMCompetitorChartModel::SortCompetitors()")
}

// Fills rows from left to right, without regard to scrolling. With a box 100 wide, a gap of 2 and
// a client width of 300, boxes start at 2 and 104; the next would end at 306 and goes to a new
// row. A narrower window shrinks the box to the client width less 4.
void CRMCompetitorChartModel::UpdatePositionsFromLap() {
    QRV_TRY {
        const int width = m_clientWidth - 4 <= kBoxWidth ? m_clientWidth - 4 : kBoxWidth;
        int x = kGap;
        int y = kGap;
        for (auto& box : m_boxes) {
            box->SetPosition(x, y, x + width, y + kBoxHeight);
            x += width + kGap;
            if (x + width > m_clientWidth) {
                x = kGap;
                y += kBoxHeight + kGap;
            }
        }
        m_contentHeight = y + kBoxHeight + kGap;
    }
    QRV_CATCH("CRMCompetitorChartModel::UpdatePositionsFromLap()")
}

// Only a new width can change the columns; a new height changes just the bar and the visible
// range.
void CRMCompetitorChartModel::UpdateScreenSize(int cx, int cy) {
    QRV_TRY {
        const bool widthChanged = cx != m_clientWidth;
        m_clientWidth = cx;
        m_clientHeight = cy;
        if (widthChanged)
            UpdatePositionsFromLap();
        else
            UpdateScrollBars();
        SetScrollPosition(m_scrollPosition);
    }
    QRV_CATCH("CRMCompetitorChartModel::UpdateScreenSize()")
}

// The lower limit is applied last, so short content rests at 0. With 1000 of content and 300 of
// client height, 900 becomes 700; with 200 of content any position becomes 0.
void CRMCompetitorChartModel::SetScrollPosition(int position) {
    QRV_TRY {
        if (position + m_clientHeight > m_contentHeight)
            position = m_contentHeight - m_clientHeight;
        if (position < 0)
            position = 0;
        m_scrollPosition = position;
        const int count = GetCount();
        m_firstVisible = count;
        m_endVisible = count;
        bool seenVisible = false;
        for (int i = 0; i < count; ++i) {
            CRMCompetitorInfo& box = *m_boxes[static_cast<size_t>(i)];
            box.SetPosition(-position);
            // Rows follow each other downwards, so the search can stop at the first hidden box
            // after a visible one. If none is visible, both ends stay at the count and nothing is
            // painted.
            const bool visible = box.GetShownRect().bottom > 0 && box.GetShownRect().top < m_clientHeight;
            if (visible && !seenVisible) {
                seenVisible = true;
                m_firstVisible = i;
            } else if (!visible && seenVisible) {
                m_endVisible = i + 1;
                break;
            }
        }
        if (count == 0 && position >= m_contentHeight)
            return;
        const int range = m_scrollBar.maximum - m_scrollBar.minimum;
        if (m_contentHeight > 0)
            m_scrollBar.position =
                static_cast<int>(static_cast<long long>(range) * position / m_contentHeight);
        UpdateScrollBars();
    }
    QRV_CATCH("CRMCompetitorChartModel::SetScrollPosition()")
}

void CRMCompetitorChartModel::UpdateScrollBars() {
    if (m_clientHeight >= m_contentHeight) {
        m_scrollBar.visible = false;
        return;
    }
    m_scrollBar.visible = true;
    const int range = m_scrollBar.maximum - m_scrollBar.minimum;
    // The page is the client's share of the content: a range of 1000 with 500 of 2000 in view
    // gives 250. It is at least 1, and the product is taken in 64 bits against overflow.
    m_scrollBar.page =
        std::max(1, static_cast<int>(static_cast<long long>(range) * m_clientHeight / m_contentHeight));
}

// Turns the thumb into a content position: thumb 250 of 1000 over 2000 of content gives 500.
// SetScrollPosition works out a bar position of its own, so the thumb is stored after it to stay
// where it was put.
void CRMCompetitorChartModel::OnVScroll(EScrollCode code, int trackPosition) {
    QRV_TRY {
        const int thumb = ScrollThumbFor(m_scrollBar, code, trackPosition);
        const float range = static_cast<float>(m_scrollBar.maximum - m_scrollBar.minimum);
        SetScrollPosition(
            static_cast<int>(static_cast<float>(m_contentHeight) * static_cast<float>(thumb) / range));
        m_scrollBar.position = thumb;
    }
    QRV_CATCH("CRMCompetitorChartModel::OnVScroll()")
}

CRMCompetitorInfo* CRMCompetitorChartModel::GetFocusedCompetitor(int x, int y) const {
    for (const auto& box : m_boxes)
        if (box->GetShownRect().Contains(x, y))
            return box.get();
    return nullptr;
}

CRMCompetitorChartModel::SMouse CRMCompetitorChartModel::OnMouseMove(int x, int y) {
    SMouse result;
    if (m_dragging) {
        // The content follows the pointer: moving from y 50 to 40 takes position 100 to 110. The
        // last point is renewed even at an end, so turning back scrolls at once.
        SetScrollPosition(m_scrollPosition + m_lastY - y);
        m_lastX = x;
        m_lastY = y;
        result.cursor = ECursor::Dragging;
        result.repaint = true;
        return result;
    }
    CRMCompetitorInfo* box = GetFocusedCompetitor(x, y);
    if (m_hovered != nullptr && m_hovered != box)
        m_hovered = nullptr;
    if (box != nullptr)
        m_hovered = box;
    result.cursor = box != nullptr ? ECursor::OverBox : ECursor::Normal;
    return result;
}

// Goes by the box the last OnMouseMove found, not by x and y, so a move to the same point must
// come first. A press beside the boxes starts a drag.
CRMCompetitorChartModel::SMouse CRMCompetitorChartModel::OnLButtonDown(int x, int y) {
    SMouse result;
    if (m_hovered != nullptr) {
        result.cursor = ECursor::Pressing;
        return result;
    }
    result.capture = true;
    result.cursor = ECursor::Dragging;
    m_dragging = true;
    m_lastX = x;
    m_lastY = y;
    return result;
}

// A drag starts only with no box hovered, and moves during it don't look for one, so its end is
// not taken for a click.
CRMCompetitorChartModel::SMouse CRMCompetitorChartModel::OnLButtonUp(int, int) {
    SMouse result;
    if (m_hovered != nullptr) {
        result.clicked = m_hovered->GetCompetitorID();
        result.cursor = ECursor::OverBox;
        return result;
    }
    result.release = true;
    result.cursor = ECursor::Normal;
    m_dragging = false;
    return result;
}
