/*
 * Builds, places and draws the boxes of the lap chart and the columns that hold them.
 * UpdatePassing turns a lap row into colours, marks and a sort key; AddPassing puts the box in
 * order into a column; UpdatePositions gives it a place relative to the column, UpdateScreenRect
 * moves that place into the window, and DrawLap paints what the clip touches. These steps build on
 * each other in this order, and m_firstChanged records where the next layout has to begin. The
 * boxes' memory comes from a pool per thread.
 */
#include "console/resultcontrols/LapchartLap.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>

#include <algorithm>

#include "client/RMLapViewRow.h"
#include "console/resultcontrols/LapchartModel.h"
#include "controls/QRVEdges.h"
#include "controls/TextCodec.h"
#include "datamodel/LapRowWire.h"
#include "kernel/QRVException.h"
#include "platform/Poison.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kSilver = RGB(192, 192, 192);
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kPurple = RGB(128, 0, 128);
constexpr COLORREF kOrange = RGB(255, 128, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 170, 0);
constexpr COLORREF kYellowNC = RGB(255, 214, 47);
constexpr COLORREF kUnrelatedText = RGB(169, 14, 10);

// The passing's status bits in the lap row's flags word.
constexpr DWORD kStatusRed = 0x100;
constexpr DWORD kStatusYellow = 0x200;
constexpr DWORD kStatusRedTile = 0x400;
constexpr int kTileWidth = 36;
constexpr int kTileHeight = 18;
constexpr int kCrossSize = 12;

}  // namespace

// ---- CRMLapPassing -----------------------------------------------------------------------------

CRMLapPassing::CRMLapPassing(CRMLapchartModel* chart) : m_chart(chart) {}

// Derives the box anew from its row and returns true when the lap or the sort key changed, so that
// the box may no longer belong where it stands. The row is borrowed and read again at painting.
// m_style is set here, so this has to run before the box is drawn. A new box has no column yet;
// AddPassing counts it later.
bool CRMLapPassing::UpdatePassing(CRMLapViewRow* row) {
    QRV_TRY {
        m_style = &m_chart->GetStyle();
        const WORD oldLap = m_lapNumber;
        const QRVTIME oldKey = m_sortKey;
        const bool wasCounted = Has(kCounted);
        m_row = row;
        m_rowId = row->GetID();
        Initialize();
        // The header counts what the boxes show, also when a row changes its kind.
        if (m_column != nullptr && wasCounted != Has(kCounted))
            m_column->AdjustCounted(Has(kCounted) ? 1 : -1);
        return oldLap != m_lapNumber || oldKey != m_sortKey;
    }
    QRV_CATCH("CRMLapPassing::UpdatePassing()")
}

// The colours are set from weak to strong, later rules overwriting earlier ones: flag or default
// colour, status bits, pit, invalid, red status. m_lapNumber takes the leader's lap: with several
// columns, a car on lap 11 while the leader is on 12 belongs to column 12 and loses kOnLeadLap.
void CRMLapPassing::Initialize() {
    QRV_TRY {
        const int kind = m_row->GetRowKind();
        const DWORD flags = m_row->GetFlags();
        SetMark(kOnLeadLap, !(!m_chart->IsOneColumn() &&
                              (kind == SLapRowWire::kRowTransponder || kind == SLapRowWire::kRowManual) &&
                              m_row->GetLap() != m_row->GetLeaderLap()));
        m_sortKey = m_row->GetPassingTime();
        m_lapNumber = m_row->GetLeaderLap();
        SetMark(kDeleted, m_row->IsDeleted());
        SetMark(kInvalid, m_row->IsInvalid());
        InitializeColors();
        m_textColour = m_row->IsUnrelated() ? kUnrelatedText : kBlack;
        if ((flags & kStatusRedTile) != 0)
            m_tileColour = kRed;
        if ((flags & kStatusYellow) != 0)
            m_tileColour = kYellow;
        if (m_row->IsInPit()) {
            m_tileColour = kBlue;
            m_textColour = kWhite;
        }
        if (Has(kInvalid)) {
            // Invalid beats pit: a row that is both gets a silver tile with red text.
            m_tileColour = kSilver;
            m_textColour = kRed;
        }
        if ((flags & kStatusRed) != 0) {
            // This last rule wins over all the others, an invalid passing included.
            m_tileColour = kRed;
            m_textColour = kWhite;
        }
        if (kind == SLapRowWire::kRowManual) {
            m_icon = 1;
            SetMark(kPhotocellTime, false);
        } else if (kind == SLapRowWire::kRowPhotocell || kind == SLapRowWire::kRowPhotocell2) {
            m_icon = 2;
            SetMark(kPhotocellTime, false);
        } else {
            // -1 means no icon. Only the rows that come here can carry the photocell mark; the
            // kinds above show an icon instead.
            m_icon = -1;
            SetMark(kPhotocellTime, m_row->GetPhotocellTime() != QRVTIME_NONE);
        }
        const bool flagRow = kind == SLapRowWire::kRowFlag;
        SetMark(kWarmUpStart, flagRow && m_row->GetFlagColour() == 0 && m_row->GetFlagKind() == 0);
        SetMark(kCounted, !flagRow);
    }
    QRV_CATCH("CRMLapPassing::Initialize()")
}

// Has to run before the status colours, since it overwrites the tile colour. The frame follows the
// row's flag fields for passings too, while the tile takes the frame's colour only for a flag row.
// The mask keeps the index within the table of eight: a colour of 9 reads entry 1, green.
void CRMLapPassing::InitializeColors() {
    static constexpr COLORREF kColourFlags[8] = {kPurple, kGreen, kYellow, kYellowNC,
                                                 kRed,    kWhite, kWhite,  kWhite};
    switch (m_row->GetFlagKind()) {
        case 0:
            m_frameColour = kColourFlags[m_row->GetFlagColour() & 7];
            break;
        case 2:
            m_frameColour = kBlack;
            break;
        case 3:
            m_frameColour = kGrey;
            break;
        default:
            m_frameColour = kWhite;
            break;
    }
    m_tileColour = m_row->GetRowKind() == SLapRowWire::kRowFlag ? m_frameColour : m_style->defaultBoxColour;
}

// Gives the position of a colour's tile in the tile picture. A colour without a tile of its own,
// white for example, falls back to tile 0, the silver one.
int CRMLapPassing::GetTileIndex(COLORREF colour) {
    switch (colour) {
        case kSilver:
            return 0;
        case kBlue:
            return 1;
        case kYellow:
            return 2;
        case kPurple:
            return 3;
        case kOrange:
            return 4;
        case kRed:
            return 5;
        case kGreen:
            return 6;
        case kYellowNC:
            return 7;
        case kBlack:
            return 8;
        case kGrey:
            return 9;
        default:
            return 0;
    }
}

void CRMLapPassing::SelectPassing(bool highlighted, bool pressed) {
    SetMark(kHighlighted, highlighted);
    SetMark(kPressed, pressed);
    m_chart->InvalidateRect(&m_screen);
}

// Paints from the bottom up: frame, tile or bevel, icon, small squares, number, and the deletion
// cross on top. A yellow square near the upper right corner marks a photocell time, a black one
// near the lower right corner a car not on the lead lap. Flag rows are not counted and so show no
// number.
void CRMLapPassing::DrawPassing(QPainter& dc) const {
    QRV_TRY {
        const CRMLapchartStyle& style = *m_style;
        SChartRect r = m_screen;
        const COLORREF frame = Has(kHighlighted) ? style.highlightColour : m_frameColour;
        for (int i = 0; i < style.frameWidth; ++i) {
            FrameEdges(dc, r.left, r.top, r.right, r.bottom, frame, frame);
            r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        }
        const QImage& tiles = m_chart->GetTileSurface();
        if (!tiles.isNull()) {
            // Tile 5, red, is cut from the picture at x 180, 36 pixels wide. It stands two pixels
            // in, whatever the frame width, and kPressed has no effect on it.
            dc.drawImage(QPoint(m_screen.left + 2, m_screen.top + 2), tiles,
                         QRect(GetTileIndex(m_tileColour) * kTileWidth, 0, kTileWidth, kTileHeight));
            r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        } else {
            if (Has(kPressed))
                FrameEdges(dc, r.left, r.top, r.right, r.bottom, kBlack, kWhite);
            else
                FrameEdges(dc, r.left, r.top, r.right, r.bottom, kWhite, kBlack);
            // Both branches take one pixel off r, so the number gets the same area with and
            // without tiles.
            r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            FillEdges(dc, r.left, r.top, r.right, r.bottom, m_tileColour);
        }
        if (m_icon != -1)
            style.icons.Draw(dc, m_icon,
                             QPoint(m_screen.left + style.frameWidth, m_screen.top + style.frameWidth));
        dc.save();
        dc.setFont(Has(kOnLeadLap) ? style.boldNumberFont : style.numberFont);
        if (Has(kPhotocellTime))
            FillEdges(dc, m_screen.right - 10, m_screen.top + 5, m_screen.right - 6, m_screen.top + 9,
                      kYellow);
        if (!Has(kOnLeadLap))
            FillEdges(dc, m_screen.right - 10, m_screen.bottom - 8, m_screen.right - 6, m_screen.bottom - 4,
                      kBlack);
        if (Has(kCounted) && m_row != nullptr) {
            const std::string number = m_row->IsUnrelated() ? std::string(
                                                                  "-?"
                                                                  "?-")
                                                            : m_row->GetNumber();
            dc.setPen(ToQColor(m_textColour));
            const QRect area(r.left, r.top, r.Width(), m_screen.Height());
            m_chart->GetNumberTexts().DrawTop(dc, area, true, number);
        }
        dc.restore();
        if (Has(kDeleted))
            DrawDeleted(dc);
    }
    QRV_CATCH("CRMLapPassing::DrawPassing()")
}

// Centres a cross of 12 pixels: in a box 40 wide from x 100 it runs from 114 to 126.
void CRMLapPassing::DrawDeleted(QPainter& dc) const {
    const int x0 = m_screen.left + (m_screen.Width() - kCrossSize) / 2;
    const int y0 = m_screen.top + (m_screen.Height() - kCrossSize) / 2;
    const QPen previous = dc.pen();
    dc.setPen(m_style->crossPen);
    dc.drawLine(x0, y0, x0 + kCrossSize, y0 + kCrossSize);
    dc.drawLine(x0, y0 + kCrossSize, x0 + kCrossSize, y0);
    dc.setPen(previous);
}

// ---- the boxes' blocks -----------------------------------------------------------------------------

// A freed box stays poisoned, but for its link in the free list, until it is taken again: a read
// of a freed box is still found.

namespace {

// Set once the thread's pool is gone (its thread or the program ends): a box still alive then, of
// an object destroyed later, keeps its block, and nothing is freed into the pool any more.
thread_local bool t_boxesGone = false;

// Boxes of one thread: a block is filled slot by slot, a freed box goes on the free list for the
// next one, and with the last box freed every block goes at once.
class CBoxPool {
public:
    static constexpr size_t kBoxesPerBlock = 4096;

    CBoxPool() = default;
    CBoxPool(const CBoxPool&) = delete;
    CBoxPool& operator=(const CBoxPool&) = delete;
    ~CBoxPool() {
        // With no box alive, Give has freed the blocks already. Otherwise release() gives them up
        // without freeing, so the boxes still in use keep valid memory.
        if (m_live != 0)
            for (auto& block : m_blocks)
                static_cast<void>(block.release());
        t_boxesGone = true;
    }

    // Reuses the box freed last, if there is one; otherwise hands out the next slot of the last
    // block. With nothing freed in between, box 4097 opens the second block.
    void* Take() {
        ++m_live;
        if (m_free != nullptr) {
            SFree* box = m_free;
            m_free = box->next;
            TARVEX_UNPOISON(box, sizeof(SSlot));
            return box;
        }
        if (m_blocks.empty() || m_used == kBoxesPerBlock) {
            m_blocks.push_back(std::make_unique<SSlot[]>(kBoxesPerBlock));
            m_used = 0;
        }
        return &m_blocks.back()[m_used++];
    }

    // The link to the next free box is stored in the freed memory itself, so those first bytes
    // stay unpoisoned for Take to read.
    void Give(void* box) noexcept {
        auto* freed = static_cast<SFree*>(box);
        freed->next = m_free;
        m_free = freed;
        TARVEX_POISON(reinterpret_cast<std::byte*>(box) + sizeof(SFree), sizeof(SSlot) - sizeof(SFree));
        if (--m_live == 0) {
            // Unpoisoned before it is freed, as the memory goes back to the allocator and may
            // serve something else. The free list points into these blocks and has to be emptied
            // along with them.
            for (auto& block : m_blocks)
                TARVEX_UNPOISON(block.get(), kBoxesPerBlock * sizeof(SSlot));
            m_blocks.clear();
            m_free = nullptr;
            m_used = 0;
        }
    }

private:
    struct SFree {
        SFree* next;
    };
    struct alignas(CRMLapPassing) SSlot {
        std::byte bytes[sizeof(CRMLapPassing)];
    };
    static_assert(sizeof(SSlot) >= sizeof(SFree) && alignof(SSlot) >= alignof(SFree));

    std::vector<std::unique_ptr<SSlot[]>> m_blocks;
    // Slots handed out from the last block; the blocks before it are full.
    size_t m_used = 0;
    // Boxes taken and not yet given back; at zero Give drops the blocks.
    size_t m_live = 0;
    SFree* m_free = nullptr;
};

// Each thread gets its own pool at its first box, so no lock is needed. A box must therefore be
// deleted on the thread that made it, or the wrong pool counts it down.
CBoxPool& ThreadBoxes() {
    thread_local CBoxPool boxes;
    return boxes;
}

}  // namespace

// A different size means a derived class, whose objects might not fit a slot; those come from the
// general heap. The same size test in operator delete tells where the memory came from.
void* CRMLapPassing::operator new(std::size_t size) {
    if (size != sizeof(CRMLapPassing) || t_boxesGone)
        return ::operator new(size);
    return ThreadBoxes().Take();
}

void CRMLapPassing::operator delete(void* box, std::size_t size) noexcept {
    if (box == nullptr || t_boxesGone)
        return;
    if (size != sizeof(CRMLapPassing)) {
        ::operator delete(box);
        return;
    }
    ThreadBoxes().Give(box);
}

// ---- CRMLapchartLap ----------------------------------------------------------------------------

CRMLapchartLap::~CRMLapchartLap() {
    // Not left to the vector, as the chart has to forget its pointers to these boxes first. The
    // chart's model must therefore still exist here.
    ClearPassings();
}

// Style and orientation are set before UpdateSize, which reads both. m_firstChanged equal to the
// box count means that no box waits for a place.
void CRMLapchartLap::Initialize(CRMLapchartModel* chart, int index, int clientWidth, int clientHeight) {
    m_chart = chart;
    m_lapNumber = static_cast<WORD>(index);
    m_style = &chart->GetStyle();
    m_vertical = chart->IsVertical();
    UpdateSize(clientWidth, clientHeight);
    m_extentChanged = true;
    m_firstChanged = GetCount();
}

// Sets the column back to its start and to one line of boxes; UpdatePositions grows it again and
// MoveTo shifts it. With a gap of 4, boxes 22 high, a margin of 3 and a client width of 800, the
// row of a vertical chart runs from 4, 4 to 796, 32.
void CRMLapchartLap::UpdateSize(int clientWidth, int clientHeight) {
    const int gap = m_style->columnGap;
    if (m_vertical)
        m_rect = {gap, gap, clientWidth - gap, gap + m_style->boxHeight + 2 * m_style->innerMargin};
    else
        m_rect = {gap, gap, gap + m_style->boxWidth + 2 * m_style->innerMargin, clientHeight - gap};
}

void CRMLapchartLap::ResetExtent() {
    const int gap = m_style->columnGap;
    if (m_vertical) {
        m_rect.top = gap;
        m_rect.bottom = gap + m_style->boxHeight + 2 * m_style->innerMargin;
    } else {
        m_rect.left = gap;
        m_rect.right = gap + m_style->boxWidth + 2 * m_style->innerMargin;
    }
}

// Keeps the column's size. The boxes' places are relative to the column and stay as they are, but
// their screen rectangles need UpdateScreenRect afterwards.
void CRMLapchartLap::MoveTo(int start) {
    if (m_vertical)
        m_rect = {m_rect.left, start, m_rect.right, start + m_rect.Height()};
    else
        m_rect = {start, m_rect.top, start + m_rect.Width(), m_rect.bottom};
}

// Takes ownership and keeps the boxes sorted by key. The counted mark is read before the box is
// moved into the list, which leaves the pointer null. A warm-up start opens a new line only if the
// column already has boxes.
void CRMLapchartLap::AddPassing(std::unique_ptr<CRMLapPassing> box) {
    QRV_TRY {
        m_dirty = true;
        box->SetColumn(this);
        if (box->Has(CRMLapPassing::kWarmUpStart))
            box->SetMark(CRMLapPassing::kNewLine, !m_boxes.empty());
        const bool counted = box->Has(CRMLapPassing::kCounted);
        if (m_boxes.empty()) {
            m_boxes.push_back(std::move(box));
            m_firstChanged = 0;
        } else {
            // Only one index is kept, so a second change before the layout falls back to placing
            // everything from 0. Otherwise the boxes in front keep their places: with five boxes
            // placed and a late passing inserted at 2, only 2 to 5 are placed again.
            const bool pending = m_firstChanged < GetCount();
            // Most passings are later than every other: the scan stops at once.
            size_t place = m_boxes.size();
            // Equal keys stop the scan, so passings with the same time stay in order of arrival:
            // into 10, 20, 20 a new 20 goes last and a 15 goes second.
            while (place > 0 && m_boxes[place - 1]->GetSortKey() > box->GetSortKey()) {
                --place;
                m_extentChanged = true;
            }
            m_boxes.insert(m_boxes.begin() + static_cast<std::ptrdiff_t>(place), std::move(box));
            m_firstChanged = pending ? 0 : static_cast<int>(place);
        }
        if (counted)
            ++m_counted;
    }
    QRV_CATCH("CRMLapchartLap::AddPassing()")
}

// Hands the box to the caller, who may put it into another column; null means it is not in this
// one. The column may now need fewer lines, and as placing boxes only grows it, the extent goes
// back to one line and the layout starts from 0.
std::unique_ptr<CRMLapPassing> CRMLapchartLap::RemovePassing(CRMLapPassing* box) {
    auto found =
        std::find_if(m_boxes.begin(), m_boxes.end(),
                     [box](const std::unique_ptr<CRMLapPassing>& each) { return each.get() == box; });
    if (found == m_boxes.end())
        return nullptr;
    std::unique_ptr<CRMLapPassing> taken = std::move(*found);
    m_boxes.erase(found);
    m_firstChanged = 0;
    ResetExtent();
    if (taken->Has(CRMLapPassing::kCounted))
        --m_counted;
    m_dirty = true;
    m_extentChanged = true;
    // Without this a later UpdatePassing would still adjust the count of a column the box has
    // left.
    taken->SetColumn(nullptr);
    return taken;
}

void CRMLapchartLap::ClearPassings() {
    if (m_chart != nullptr)
        for (const auto& box : m_boxes)
            m_chart->ForgetBox(box.get());
    m_boxes.clear();
    m_counted = 0;
    m_firstChanged = 0;
}

// Gives the boxes their places relative to the column and returns whether its extent counts as
// changed. With onlyChanged it goes on from the box before m_firstChanged, whose place still
// holds; otherwise it starts at the first place after the header.
bool CRMLapchartLap::UpdatePositions(bool onlyChanged) {
    QRV_TRY {
        const int length = m_vertical ? m_rect.Height() : m_rect.Width();
        int start = 0;
        int x = m_style->innerMargin + (m_vertical ? m_style->headerWidth : 0);
        int y = m_style->innerMargin + (m_vertical ? 0 : m_style->headerHeight);
        if (onlyChanged && m_firstChanged > 0) {
            start = m_firstChanged;
            if (start <= GetCount()) {
                const SChartRect& previous = m_boxes[static_cast<size_t>(start - 1)]->GetPlace();
                x = previous.left;
                y = previous.top;
                GetNextPosition(x, y);
            }
        }
        if (start >= GetCount())
            return m_extentChanged;
        for (int i = start; i < GetCount(); ++i) {
            CRMLapPassing& box = *m_boxes[static_cast<size_t>(i)];
            if (box.Has(CRMLapPassing::kNewLine)) {
                if (m_vertical)
                    GetNewHorizontalPosition(x, y);
                else
                    GetNewVerticalPosition(x, y);
            }
            box.SetPlace({x, y, x + m_style->boxWidth, y + m_style->boxHeight});
            if (onlyChanged)
                box.UpdateScreenRect(-m_screen.left, -m_screen.top);
            // A wrap in GetNextPosition grows the column, so the step is taken only when another
            // box follows.
            if (i + 1 < GetCount())
                GetNextPosition(x, y);
        }
        if ((m_vertical ? m_rect.Height() : m_rect.Width()) != length)
            m_extentChanged = true;
        return m_extentChanged;
    }
    QRV_CATCH("CRMLapchartLap::UpdatePositions()")
}

// To be called once the changes are laid out: it declares all boxes placed, and AddPassing relies
// on that to place only the boxes from the new one on.
void CRMLapchartLap::ClearUpdated() {
    m_extentChanged = false;
    m_dirty = false;
    m_firstChanged = GetCount();
}

// The next box must fit together with the margin, or a new line starts. In an upright column 300
// high, with boxes 22 high and a margin of 3, y 252 still leads to 274, as 252 + 44 + 3 is 299;
// from 253 on the line ends.
void CRMLapchartLap::GetNextPosition(int& x, int& y) {
    if (m_vertical) {
        if (x + 2 * m_style->boxWidth + m_style->innerMargin > m_rect.right)
            GetNewHorizontalPosition(x, y);
        else
            x += m_style->boxWidth;
    } else {
        if (y + 2 * m_style->boxHeight + m_style->innerMargin < m_rect.Height())
            y += m_style->boxHeight;
        else
            GetNewVerticalPosition(x, y);
    }
}

// Starts the next line to the right, under the header, and widens the column to match. With boxes
// 40 wide and a margin of 3, x goes from 3 to 46 and the column becomes 89 wide.
void CRMLapchartLap::GetNewVerticalPosition(int& x, int& y) {
    x += m_style->boxWidth + m_style->innerMargin;
    y = m_style->headerHeight + m_style->innerMargin;
    m_rect.right = m_rect.left + x + m_style->boxWidth + m_style->innerMargin;
}

// The same turned by ninety degrees: the next line starts below, beside the header, and the bottom
// edge moves down.
void CRMLapchartLap::GetNewHorizontalPosition(int& x, int& y) {
    y += m_style->boxHeight + m_style->innerMargin;
    x = m_style->headerWidth + m_style->innerMargin;
    m_rect.bottom = m_rect.top + y + m_style->boxHeight + m_style->innerMargin;
}

// Applies the scroll offsets and returns whether the column shows. Only boxes within the window
// get a new screen rectangle; the others keep an old one, which is why drawing and hit testing go
// through BoxesIn too.
bool CRMLapchartLap::UpdateScreenRect(int horizontal, int vertical) {
    m_screen = m_rect.Moved(-horizontal, -vertical);
    const bool inView = m_vertical ? !(m_screen.bottom < 0 || m_screen.top > m_chart->GetClientHeight())
                                   : !(m_screen.right < 0 || m_screen.left > m_chart->GetClientWidth());
    if (inView) {
        // One pixel more than the window, because the test above still accepts a column that
        // begins exactly at the window's edge.
        const auto [first, end] =
            BoxesIn({0, 0, m_chart->GetClientWidth() + 1, m_chart->GetClientHeight() + 1});
        for (int i = first; i < end; ++i)
            m_boxes[static_cast<size_t>(i)]->UpdateScreenRect(-m_screen.left, -m_screen.top);
    }
    return inView;
}

// Returns the half-open index range of the boxes that overlap the area along the scroll axis. The
// other axis is not looked at, so callers test each box again. The places must be up to date. With
// lines at 3, 46 and 89 and boxes 40 wide, a range from 50 to 90 gives the second and third line.
std::pair<int, int> CRMLapchartLap::BoxesIn(const SChartRect& area) const {
    // The boxes lie line by line along the scroll axis, so their places grow along it: a column of
    // a whole practice session only looks at the boxes that can show.
    const int offset = m_vertical ? m_screen.top : m_screen.left;
    const int from = (m_vertical ? area.top : area.left) - offset;
    const int to = (m_vertical ? area.bottom : area.right) - offset;
    const auto first =
        std::partition_point(m_boxes.begin(), m_boxes.end(), [&](const std::unique_ptr<CRMLapPassing>& box) {
            return (m_vertical ? box->GetPlace().bottom : box->GetPlace().right) <= from;
        });
    auto end = first;
    while (end != m_boxes.end() && (m_vertical ? (*end)->GetPlace().top : (*end)->GetPlace().left) < to)
        ++end;
    return {static_cast<int>(first - m_boxes.begin()), static_cast<int>(end - m_boxes.begin())};
}

CRMLapPassing* CRMLapchartLap::GetFocusedPassing(int x, int y) const {
    const auto [first, end] = BoxesIn({x, y, x + 1, y + 1});
    for (int i = first; i < end; ++i)
        if (m_boxes[static_cast<size_t>(i)]->GetScreenRect().Contains(x, y))
            return m_boxes[static_cast<size_t>(i)].get();
    return nullptr;
}

// Works from m_screen and the boxes' screen rectangles, so UpdateScreenRect has to come first.
// Boxes are drawn last, over the body, and only where they touch the clip.
void CRMLapchartLap::DrawLap(QPainter& dc, const SChartRect& clip) const {
    QRV_TRY {
        const CRMLapchartStyle& style = *m_style;
        SChartRect r = m_screen;
        FrameEdges(dc, r.left, r.top, r.right, r.bottom, RGB(200, 200, 200), RGB(30, 30, 30));
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        FillEdges(dc, r.left, r.top, r.right, r.bottom, style.lapBodyColour);
        // The header, grown by a pixel at both ends, in the gradient.
        if (m_vertical)
            r = {r.left - 1, r.top + 1, r.left - 1 + style.headerWidth, r.bottom - 1};
        else
            r.bottom = r.top + style.headerHeight;
        r = {r.left, r.top - 1, r.right, r.bottom + 1};
        CRMLapchartStyle::DrawGradient(dc, r.left, r.top, r.right, r.bottom, style.headerGradientStart,
                                       style.headerGradientEnd, !m_vertical);
        r = r.Moved(0, -3);
        const std::string header =
            m_chart->IsOneColumn() ? m_chart->GetRunText() : std::to_string(m_lapNumber);
        const QString text = ToQString(header);
        dc.save();
        if (m_chart->HasSingleCarHeader()) {
            const QRect area(r.left + 5, r.top + 5, r.Width() - 5, r.Height() - 5);
            dc.setFont(style.singleCarFont);
            dc.setPen(ToQColor(style.headerShadowColour));
            // Broken into words, so that "Single Car Qualifying" fits the 120-pixel header.
            const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
            dc.drawText(area, flags, text);
            // The shadow alone is the grey the gradient starts with: the text must stand out.
            dc.setPen(ToQColor(style.headerTextColour));
            dc.drawText(area.translated(-1, -1), flags, text);
        } else {
            const QRect area(r.left, r.top, r.Width(), r.Height() + 5);
            // A run text such as " - Practice -" can be wider than a narrow one-column chart: it
            // gets a smaller font rather than running under the count or off the column.
            QFont font = style.infoFont;
            // The count stands at the right end of the same header, so its width is taken off the
            // text's room, measured for the device being painted.
            const int room =
                area.width() - 4 -
                QFontMetrics(style.countFont, dc.device()).horizontalAdvance(QString::number(m_counted));
            constexpr int kMinimumPointSize = 6;
            // Goes down one point at a time and stops at six or just below, where a very long text
            // may still be too wide. A font sized in pixels reports a point size of -1 and is left
            // alone.
            while (QFontMetrics(font, dc.device()).horizontalAdvance(text) > room &&
                   font.pointSizeF() > kMinimumPointSize)
                font.setPointSizeF(font.pointSizeF() - 1);
            dc.setFont(font);
            const int flags = (m_chart->IsOneColumn() ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter |
                              Qt::TextSingleLine;
            dc.setPen(ToQColor(style.headerShadowColour));
            dc.drawText(area, flags, text);
            dc.setPen(ToQColor(style.headerTextColour));
            dc.drawText(area.translated(-1, -1), flags, text);
        }
        r = r.Moved(0, 3);
        dc.setFont(style.countFont);
        dc.setPen(ToQColor(style.countColour));
        dc.drawText(r.ToQRect(), Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
                    QString::number(m_counted));
        dc.restore();
        const auto [first, end] = BoxesIn(clip);
        for (int i = first; i < end; ++i)
            if (m_boxes[static_cast<size_t>(i)]->GetScreenRect().Intersects(clip))
                m_boxes[static_cast<size_t>(i)]->DrawPassing(dc);
    }
    QRV_CATCH("CRMLapchartLap::DrawLap()")
}
