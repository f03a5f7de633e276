/*
 * Lays out the simulated track on the screen and keeps the lists of points, loops and competitors
 * that belong to it. The core holds a pen with position, heading and widths; Recalculate sets it
 * to the origin and lets each section in turn move it on, so a section's place depends on all
 * those before it. Loops are drawn from the points the sections filled, and therefore come last.
 * Points are owned by the core's lists, while sections, loops and the start point hold plain
 * pointers into them that must be renewed whenever the points are remade.
 */
#include "console/simulator/model/TrackModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "console/simulator/model/DataTransfer.h"
#include "kernel/QRVException.h"

namespace {

constexpr double kPi = 3.1415926535;

// Towards zero, as the geometry wants; a value beyond any window (or not a number, from a damaged
// file) is held at the int range rather than converted out of it.
int Truncate(double value) {
    // NaN fails this comparison as well and is told apart by not being equal to itself: it gives
    // 0, while a value such as -5e9 gives -2000000000.
    if (!(value > -2e9))
        return value != value ? 0 : -2000000000;
    if (!(value < 2e9))
        return 2000000000;
    return static_cast<int>(value);
}

STrackPixel Pixel(double x, double y) {
    return {Truncate(x), Truncate(y)};
}

// Colour (0x00BBGGRR) and channel of a loop kind; other kinds get black and no channel.
void KindLook(int kind, DWORD& colour, int& channel) {
    // There is no default case, so a number from a file that is no known kind drops out to the end
    // of the function.
    switch (static_cast<LoopKind>(kind)) {
        case LoopKind::Track:
            colour = 0x00FF00;
            channel = 1;
            return;
        case LoopKind::PitLane:
            // Blue and green are set, red is not, as red is the lowest byte: this is cyan, and
            // 0x00FFFF further down is yellow.
            colour = 0xFFFF00;
            channel = 3;
            return;
        case LoopKind::Finish:
            colour = 0xFFFFFF;
            channel = 1;
            return;
        case LoopKind::PitLaneFinish:
            colour = 0xFFFFFF;
            channel = 3;
            return;
        case LoopKind::PitIn:
            colour = 0x00FFFF;
            channel = 3;
            return;
        case LoopKind::PitOut:
            colour = 0x0000FF;
            channel = 3;
            return;
    }
    // The channel is left as the caller had it.
    colour = 0;
}

// Callers name T explicitly because it fixes the width of the field in the file, whatever the type
// of the member written.
template <class T>
void Put(std::vector<BYTE>& out, T value) {
    platform::AppendLittleEndian(out, value);
}

}  // namespace

// --- CTrackSection ---------------------------------------------------------------------------

CTrackSection::CTrackSection(CCore* core, int length) : m_core(core) {
    // A negative length becomes 0 here; passed on, -1 would be masked to 255 by SetLength.
    QRV_TRY {
        SetLength(length > 0 ? length : 0);
    }
    QRV_CATCH("CTrackSection::CTrackSection(int length)")
}

// Keeps the low eight bits, so 300 becomes 44. The edges need one entry more than there are
// points, since both ends count, and the outline holds both edges: a length of 3 gives 4, 4 and 8.
// The section's points are not made here; MakeTrackPoints has to follow.
void CTrackSection::SetLength(int Length) {
    QRV_TRY {
        m_length = static_cast<std::uint8_t>(Length & 0xFF);
        m_leftEdge.assign(m_length + 1u, STrackPixel{});
        m_rightEdge.assign(m_length + 1u, STrackPixel{});
        m_outline.assign(2u * m_length + 2u, STrackPixel{});
    }
    QRV_CATCH("CTrackSection::SetLength(int Length)")
}

// Walks the core's pen over the section's points and leaves it at the end for the next section, so
// sections must be calculated in chain order. Widths, their steps and the number of steps left
// travel the same way, which lets a width change run on into later sections. The result is the
// points, both edges, the outline and a screen rectangle clipped to the client area.
void CTrackSection::Calculate() {
    QRV_TRY {
        CCore& core = *m_core;
        double x = core.m_penX;
        double y = core.m_penY;
        double h = core.m_penHeading;
        double wl = core.m_currentLeftWidth;
        double wr = core.m_currentRightWidth;
        double dl = core.m_leftWidthStep;
        double dr = core.m_rightWidthStep;
        int nl = core.m_leftStepsLeft;
        int nr = core.m_rightStepsLeft;
        const double s = core.m_scale;

        m_leftEdge[0] = Pixel(x + wl * s * std::sin(h), y - wl * s * std::cos(h));
        m_rightEdge[0] = Pixel(x - wr * s * std::sin(h), y + wr * s * std::cos(h));
        m_screenRect = {
            std::min(m_leftEdge[0].x, m_rightEdge[0].x), std::min(m_leftEdge[0].y, m_rightEdge[0].y),
            std::max(m_leftEdge[0].x, m_rightEdge[0].x), std::max(m_leftEdge[0].y, m_rightEdge[0].y)};

        if (m_leftChangeSteps > 0)
            nl = m_leftChangeSteps;
        if (m_rightChangeSteps > 0)
            nr = m_rightChangeSteps;
        dl += m_leftWidthStep;
        dr += m_rightWidthStep;

        const auto grow = [this](const STrackPixel& p) {
            // A point outside pushes the side one pixel past itself: with left at 100, an x of 95
            // gives 94.
            if (p.x < m_screenRect.left)
                m_screenRect.left = p.x - 1;
            if (p.x > m_screenRect.right)
                m_screenRect.right = p.x + 1;
            if (p.y < m_screenRect.top)
                m_screenRect.top = p.y - 1;
            if (p.y > m_screenRect.bottom)
                m_screenRect.bottom = p.y + 1;
        };

        const std::size_t count = std::min<std::size_t>(m_points.size(), m_length);
        for (std::size_t i = 0; i < count; ++i) {
            // The turn comes before the step, so the first point already lies in the new
            // direction.
            h += m_turn;
            // Ten units per point: 2 pixels at a scale of 0.2. The position stays a double from
            // point to point, so rounding to pixels does not add up along the track.
            x += 10 * s * std::cos(h);
            y += 10 * s * std::sin(h);
            CTrackPoint& point = *m_points[i];
            point.x = x;
            point.y = y;
            point.heading = h;
            point.turn = m_turn;
            // The point gets the width before this step's change, the edge below the width after
            // it.
            point.leftWidth = Truncate(wl);
            point.rightWidth = Truncate(wr);
            wl += dl;
            // The change ends after its number of steps: from 10 to 20 in 5 steps adds 2 at each
            // of five points and then stops. With no change running the count goes negative and
            // the increment is 0 anyway.
            if (--nl == 0)
                dl = 0;
            wr += dr;
            if (--nr == 0)
                dr = 0;
            // At right angles to the heading, with y growing downwards: for heading 0, a left
            // width of 10 and a scale of 0.2 the left edge lies 2 pixels above the point.
            m_leftEdge[i + 1] = Pixel(x + wl * s * std::sin(h), y - wl * s * std::cos(h));
            m_rightEdge[i + 1] = Pixel(x - wr * s * std::sin(h), y + wr * s * std::cos(h));
            grow(m_leftEdge[i + 1]);
            grow(m_rightEdge[i + 1]);
        }

        for (std::size_t j = 0; j <= m_length; ++j) {
            // Forward along the left edge and back along the right, which makes one closed
            // polygon. For a length of 2 the left edge fills 0, 1, 2 and the right edge 5, 4, 3.
            m_outline[j] = m_leftEdge[j];
            m_outline[2u * m_length + 1u - j] = m_rightEdge[j];
        }

        core.m_penX = x;
        core.m_penY = y;
        core.m_currentLeftWidth = wl;
        core.m_currentRightWidth = wr;
        core.m_leftWidthStep = dl;
        core.m_rightWidthStep = dr;
        core.m_leftStepsLeft = nl;
        core.m_rightStepsLeft = nr;
        core.m_penHeading = h;

        m_screenRect.left = std::max(m_screenRect.left, 0);
        m_screenRect.top = std::max(m_screenRect.top, 0);
        m_screenRect.right = std::min(m_screenRect.right, core.m_clientWidth);
        m_screenRect.bottom = std::min(m_screenRect.bottom, core.m_clientHeight);
        m_visible = !m_screenRect.IsEmpty();
    }
    QRV_CATCH("CTrackSection::Calculate()")
}

// The size is checked once for the whole record before any field changes. The length comes second
// in the record but is applied last, through SetLength, which also sizes the arrays. The width
// steps are not stored; ConstructWidths derives them.
void CTrackSection::Read(platform::SpanReader& reader) {
    QRV_TRY {
        if (!reader.Has(kRecordSize))
            throw std::out_of_range("the track file ends inside a section record");
        m_number = reader.Get<std::int32_t>();
        const int length = reader.Get<std::uint8_t>();
        m_turn = reader.Get<double>();
        m_leftChangeSteps = reader.Get<std::int32_t>();
        m_rightChangeSteps = reader.Get<std::int32_t>();
        m_leftTargetWidth = reader.Get<double>();
        m_rightTargetWidth = reader.Get<double>();
        SetLength(length);
    }
    QRV_CATCH("CTrackSection::Read(platform::SpanReader& reader)")
}

// Must keep the order and field widths of Read, since the record carries no tags.
void CTrackSection::Write(std::vector<BYTE>& out) const {
    QRV_TRY {
        Put<std::int32_t>(out, m_number);
        Put<std::uint8_t>(out, m_length);
        Put<double>(out, m_turn);
        Put<std::int32_t>(out, m_leftChangeSteps);
        Put<std::int32_t>(out, m_rightChangeSteps);
        Put<double>(out, m_leftTargetWidth);
        Put<double>(out, m_rightTargetWidth);
    }
    QRV_CATCH("CTrackSection::Write(std::vector<BYTE>& out)")
}

// --- CLoop -----------------------------------------------------------------------------------

CLoop::CLoop(int kind) : m_kind(kind) {
    // The colour is chosen here only: Read replaces kind and channel but leaves the colour of the
    // kind given at construction.
    KindLook(kind, m_colour, m_channel);
}

// Builds a line across the track with a flag beyond its left edge; flipping turns it by half a
// circle. At scale 1, heading 0, point (100, 100) and widths of 10, the outline runs from (100,
// 110) to (100, 70), (100, 5), (80, 5), (80, 70) and back to (100, 70). The label's angle is in
// tenths of a degree, 900 for this heading. A loop without a point keeps its former outline and
// visibility.
void CLoop::Calculate() {
    QRV_TRY {
        if (m_point == nullptr || m_core == nullptr)
            return;
        const CTrackPoint& p = *m_point;
        const double s = m_core->m_scale;
        const double W = m_core->m_clientWidth;
        const double H = m_core->m_clientHeight;
        const double margin = kVisibleMargin * s;
        m_visible = p.x >= -margin && p.x <= margin + W && p.y >= -margin && p.y <= margin + H;

        double a = p.heading;
        if (m_flipped != 0)
            a += kPi;
        const double sa = std::sin(a);
        const double ca = std::cos(a);
        const double L = p.leftWidth;
        const double R = p.rightWidth;
        const STrackPixel B = Pixel(p.x - R * s * sa, p.y + R * s * ca);
        const STrackPixel A = Pixel(p.x + (L + 20) * s * sa, p.y - (L + 20) * s * ca);
        const STrackPixel C = Pixel(p.x + (L + 85) * s * sa, p.y - (L + 85) * s * ca);
        const STrackPixel D = Pixel(C.x - 20 * s * ca, C.y - 20 * s * sa);
        const STrackPixel E = Pixel(D.x - 65 * s * sa, D.y + 65 * s * ca);
        m_outline = {B, A, C, D, E, A};
        m_labelPosition = {E.x - Truncate(4 * s * ca), E.y - Truncate(4 * s * sa)};
        m_fontHeight = std::max(1, Truncate(20 * s));
        m_fontWidth = std::max(1, Truncate(8 * s));
        m_fontEscapement = Truncate(-10 * a * 360 / (2 * kPi)) + 900;
    }
    QRV_CATCH("CLoop::Calculate()")
}

// An id of -1 is replaced by the stored id, so a record with stored id 12 and id -1 becomes loop
// 12. The point and the core are not part of the record; PlaceLoop sets them afterwards from the
// point index.
void CLoop::Read(platform::SpanReader& reader) {
    QRV_TRY {
        if (!reader.Has(kRecordSize))
            throw std::out_of_range("the track file ends inside a loop record");
        m_storedId = reader.Get<std::int32_t>();
        m_id = reader.Get<std::int32_t>();
        m_pointIndex = reader.Get<std::int32_t>();
        m_kind = reader.Get<std::int32_t>();
        m_flipped = reader.Get<std::int32_t>();
        m_fixedId = reader.Get<std::int32_t>();
        m_reserved[0] = reader.Get<double>();
        m_reserved[1] = reader.Get<double>();
        m_channel = reader.Get<std::int32_t>();
        m_active = reader.Get<std::int32_t>();
        if (m_id == -1)
            m_id = m_storedId;
    }
    QRV_CATCH("CLoop::Read(platform::SpanReader& reader)")
}

// Writes the id as it stands now, so one that Read took from the stored id is written in both
// fields.
void CLoop::Write(std::vector<BYTE>& out) const {
    QRV_TRY {
        for (int value : {m_storedId, m_id, m_pointIndex, m_kind, m_flipped, m_fixedId})
            Put<std::int32_t>(out, value);
        Put<double>(out, m_reserved[0]);
        Put<double>(out, m_reserved[1]);
        Put<std::int32_t>(out, m_channel);
        Put<std::int32_t>(out, m_active);
    }
    QRV_CATCH("CLoop::Write(std::vector<BYTE>& out)")
}

// --- CCore -----------------------------------------------------------------------------------

CCore::CCore()
    : m_finishLoop(std::make_unique<CLoop>(static_cast<int>(LoopKind::Finish))),
      m_pitFinishLoop(std::make_unique<CLoop>(static_cast<int>(LoopKind::PitLaneFinish))),
      m_pitInLoop(std::make_unique<CLoop>(static_cast<int>(LoopKind::PitIn))),
      m_pitOutLoop(std::make_unique<CLoop>(static_cast<int>(LoopKind::PitOut))),
      m_dataTransfer(std::make_unique<CDataTransfer>(this)) {
    // ClearLists uses the four fixed loops without a test, so they have to exist before the body
    // runs.
    QRV_TRY {
        ClearLists();
    }
    QRV_CATCH("CCore::CCore()")
}

// Defined here because deleting the CDataTransfer needs its complete type.
CCore::~CCore() = default;

// Pointers go before what they point to: the start point before the points, the standings before
// the competitors. Scale and origin return to 0.2 and the middle of the client area. Widths, the
// pit-lane sections' numbers and the race settings are left alone.
void CCore::ClearLists() {
    QRV_TRY {
        m_trackSections.clear();
        m_pitSections.clear();
        m_startPoint = nullptr;
        m_trackPoints.clear();
        m_pitPoints.clear();
        m_standings.clear();
        m_competitors.clear();
        RemoveLoops();
        m_raceFinished = false;
        m_trackLoaded = false;
        m_raceRunning = false;
        m_scale = 0.2;
        m_originX = m_clientWidth / 2;
        m_originY = m_clientHeight / 2;
    }
    QRV_CATCH("CCore::ClearLists()")
}

// Destroys the loops in the list but only blanks the four fixed ones, which other methods use
// without a null test. Refilling the complete list afterwards leaves it empty, so it holds no
// pointer to a destroyed loop.
void CCore::RemoveLoops() {
    QRV_TRY {
        m_loops.clear();
        for (CLoop* loop :
             {m_finishLoop.get(), m_pitFinishLoop.get(), m_pitInLoop.get(), m_pitOutLoop.get()}) {
            loop->m_id = -1;
            loop->m_point = nullptr;
        }
        FillCompleteLoopVector();
    }
    QRV_CATCH("CCore::RemoveLoops()")
}

// Replaces all points of one chain with fresh ones, one per unit of section length, whose
// positions stay unset until Recalculate. Loops that pointed into the old list have to be placed
// again. The start point is dropped only when the track's own list is remade.
void CCore::MakeTrackPoints(std::vector<std::unique_ptr<CTrackSection>>& sections,
                            std::vector<std::unique_ptr<CTrackPoint>>& points) {
    QRV_TRY {
        if (&points == &m_trackPoints)
            m_startPoint = nullptr;
        points.clear();
        int index = 0;
        for (auto& section : sections) {
            section->m_points.clear();
            for (int i = 0; i < section->GetLength(); ++i) {
                auto point = std::make_unique<CTrackPoint>();
                // Counts on across sections, so sections of 3 and 2 points get 0 to 2 and 3 to 4.
                // The index thus equals the point's place in the list, which DetermineEndPitLoc
                // relies on.
                point->index = index++;
                section->m_points.push_back(point.get());
                points.push_back(std::move(point));
            }
        }
    }
    QRV_CATCH("CCore::MakeTrackPoints(sections, points)")
}

namespace {

// Turns each target width into a change per point, starting from the previous target. From a left
// width of 10, a section with target 20 in 5 steps gets 2 per point, and a later one with target
// 15 in 10 steps gets -0.5.
void ConstructWidths(std::vector<std::unique_ptr<CTrackSection>>& sections, int left, int right) {
    int previousLeft = left;
    int previousRight = right;
    for (auto& section : sections) {
        // Without a step count the target is ignored and the running width carries on; the test
        // also prevents a division by zero.
        if (section->m_leftChangeSteps > 0) {
            section->m_leftWidthStep =
                (section->m_leftTargetWidth - previousLeft) / section->m_leftChangeSteps;
            previousLeft = Truncate(section->m_leftTargetWidth);
        }
        if (section->m_rightChangeSteps > 0) {
            section->m_rightWidthStep =
                (section->m_rightTargetWidth - previousRight) / section->m_rightChangeSteps;
            previousRight = Truncate(section->m_rightTargetWidth);
        }
    }
}

}  // namespace

// The start widths are kept because Recalculate begins every pass with them.
void CCore::ConstructTrackWidth(int LeftWidth, int RightWidth) {
    QRV_TRY {
        m_startLeftWidth = LeftWidth;
        m_startRightWidth = RightWidth;
        ConstructWidths(m_trackSections, LeftWidth, RightWidth);
    }
    QRV_CATCH("CCore::ConstructTrackWidth(int LeftWidth, int RightWidth)")
}

// The arguments have no effect: the pit lane starts from the widths the core holds for it.
void CCore::ConstructPitsWidth(int /*LeftWidth*/, int /*RightWidth*/) {
    QRV_TRY {
        ConstructWidths(m_pitSections, Truncate(m_pitStartLeftWidth), Truncate(m_pitStartRightWidth));
    }
    QRV_CATCH("CCore::ConstructPitsWidth(int LeftWidth, int RightWidth)")
}

// Recomputes every screen position from the origin, start heading and scale, so it can be repeated
// without drift. It has to follow any change to these or to the sections. The order is track, pit
// lane, loops, as each needs results of the one before.
void CCore::Recalculate() {
    QRV_TRY {
        m_penX = m_originX;
        m_penY = m_originY;
        m_penHeading = m_startHeading;
        m_leftStepsLeft = 0;
        m_rightStepsLeft = 0;
        m_leftWidthStep = 0;
        m_rightWidthStep = 0;
        m_currentLeftWidth = m_startLeftWidth;
        m_currentRightWidth = m_startRightWidth;

        int count = 0;
        for (auto& section : m_trackSections) {
            // Done before this section moves the pen, while the pen still stands at the section's
            // start. If no section has the number, the pit lane's former start is used again.
            if (section->m_number == m_pitEntrySection) {
                // The index of the section's first point: with sections of 10 and 20 points ahead
                // of it, 30.
                m_pitEntryPointIndex = count;
                m_pitPenHeading = m_penHeading;
                const double sh = std::sin(m_penHeading);
                const double ch = std::cos(m_penHeading);
                if (m_pitSide == 1) {
                    // Moves the pit lane's centre sideways until its outer edge meets the track's.
                    // With right widths of 12 and 5 the shift is 7, and 7 + 5 is 12 again.
                    const double d = m_currentRightWidth - m_pitStartRightWidth;
                    m_pitPenX = m_penX - sh * d * m_scale;
                    m_pitPenY = m_penY + ch * d * m_scale;
                } else {
                    const double d = m_currentLeftWidth - m_pitStartLeftWidth;
                    m_pitPenX = m_penX + sh * d * m_scale;
                    m_pitPenY = m_penY - ch * d * m_scale;
                }
            }
            section->Calculate();
            count += section->GetLength();
        }

        m_penX = m_pitPenX;
        m_penY = m_pitPenY;
        m_penHeading = m_pitPenHeading;
        if (m_pitStartLeftWidth > 0 && m_pitStartRightWidth > 0) {
            // Used only when both are positive; otherwise the pit lane begins as wide as the start
            // of the track.
            m_currentLeftWidth = m_pitStartLeftWidth;
            m_currentRightWidth = m_pitStartRightWidth;
        } else {
            m_currentLeftWidth = m_startLeftWidth;
            m_currentRightWidth = m_startRightWidth;
        }
        for (auto& section : m_pitSections)
            section->Calculate();

        for (auto& loop : m_loops)
            loop->Calculate();
        for (CLoop* loop : {m_finishLoop.get(), m_pitFinishLoop.get(), m_pitInLoop.get(), m_pitOutLoop.get()})
            loop->Calculate();
    }
    QRV_CATCH("CCore::Recalculate()")
}

// Finds the track point nearest to the pit lane's last point, for which Recalculate must have set
// the positions. Nothing closer than 999 pixels gives -1; without pit points the index stays as it
// was.
void CCore::DetermineEndPitLoc() {
    QRV_TRY {
        if (m_pitPoints.empty())
            return;
        const CTrackPoint& last = *m_pitPoints.back();
        double best = 999;
        m_pitEndPointIndex = -1;
        for (const auto& point : m_trackPoints) {
            // The sum of both differences, not the straight line: 3 across and 4 down count as 7.
            const double d = std::fabs(point->x - last.x) + std::fabs(point->y - last.y);
            // Strictly less, so of two points equally near the one with the lower index wins.
            if (d < best) {
                best = d;
                m_pitEndPointIndex = point->index;
            }
        }
    }
    QRV_CATCH("CCore::DetermineEndPitLoc()")
}

// Lists the loops that stand on a point, the finish first and the fixed pit loops last. The
// entries are plain pointers, so the list has to be filled again after loops are added, removed or
// placed.
void CCore::FillCompleteLoopVector() {
    QRV_TRY {
        m_completeLoops.clear();
        const auto add = [this](CLoop* loop) {
            if (loop->m_point != nullptr)
                m_completeLoops.push_back(loop);
        };
        add(m_finishLoop.get());
        for (auto& loop : m_loops)
            add(loop.get());
        add(m_pitFinishLoop.get());
        add(m_pitInLoop.get());
        add(m_pitOutLoop.get());
    }
    QRV_CATCH("CCore::FillCompleteLoopVector()")
}

// Only records the size; visibility and clipping follow at the next Recalculate.
void CCore::OnSize(int cx, int cy) {
    m_clientWidth = cx;
    m_clientHeight = cy;
}

namespace {

struct SBounds {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The list must not be empty, which CentreTrack tests first. Starting from the first point rather
// than from zero keeps the window's corner out of the bounds.
SBounds BoundsOf(const std::vector<std::unique_ptr<CTrackPoint>>& points) {
    SBounds b{points.front()->x, points.front()->y, points.front()->x, points.front()->y};
    for (const auto& p : points) {
        b.minX = std::min(b.minX, p->x);
        b.maxX = std::max(b.maxX, p->x);
        b.minY = std::min(b.minY, p->y);
        b.maxY = std::max(b.maxY, p->y);
    }
    return b;
}

}  // namespace

// Fits the track to the area in two rounds, as the shift can only be measured once the new scale
// is applied. The scale is multiplied because the bounds were measured at the present one: 800
// over an extent of 400, and 600 over 250 + 50, both give 2, then 0.85 leaves a margin. For x from
// 100 to 780 in a width of 800 the origin moves left by 40, leaving 60 on both sides. The 50 also
// keeps the divisor above zero for a track without height.
void CCore::CentreTrack(int left, int top, int right, int bottom) {
    QRV_TRY {
        const int W = right - left;
        const int H = bottom - top;
        Recalculate();
        // A track that does not extend across gives no scale; it stays where it is.
        if (m_trackPoints.empty())
            return;
        SBounds b = BoundsOf(m_trackPoints);
        if (!(b.maxX - b.minX > 0) || W <= 0 || H <= 0)
            return;
        const double sx = W / (b.maxX - b.minX);
        const double sy = H / (b.maxY - b.minY + 50);
        m_scale *= std::min(sx, sy);
        m_scale *= 0.85;

        Recalculate();
        b = BoundsOf(m_trackPoints);
        const int minY = Truncate(b.minY);
        const int maxY = Truncate(b.maxY);
        const int minX = Truncate(b.minX);
        const int maxX = Truncate(b.maxX);
        m_originY -= minY - (minY + H - maxY) / 2;
        m_originX -= minX - (minX + W - maxX) / 2;
        Recalculate();
    }
    QRV_CATCH("CCore::CentreTrack(int left, int top, int right, int bottom)")
}

void CCore::UpdateStandings() {
    QRV_TRY {
        std::sort(m_standings.begin(), m_standings.end(), [](const CTCompetitor* a, const CTCompetitor* b) {
            // More laps come first, then less time: 5 laps in 400, 5 laps in 410, 4 laps in 300.
            // Equal entries may come out in any order.
            if (a->m_laps != b->m_laps)
                return a->m_laps > b->m_laps;
            return a->m_totalRaceTime < b->m_totalRaceTime;
        });
    }
    QRV_CATCH("CCore::UpdateStandings()")
}

// ---- CTCompetitor -------------------------------------------------------------------------------

void CTCompetitor::Initialize(CCore* core, int /*number*/, const std::string& /*name*/, int colourNumber) {
    // Puts the competitor back before the start: no point, no laps, and -1 as the mark for a lap
    // time not yet driven. The number and name passed in are not used here.
    QRV_TRY {
        m_point = nullptr;
        m_x = 500;
        m_y = 500;
        m_visible = 1;
        m_state = CompetitorState::WaitingForStart;
        m_pointIndex = 0;
        m_laps = 0;
        m_bestLapNumber = 0;
        m_progress = 0;
        m_lateralOffset = 0;
        m_lapsToNextPitStop = 2.0;
        m_inPitLane = 0;
        m_atPitBox = 0;
        m_bestLap = -1;
        m_lastLap = -1;
        m_totalRaceTime = 0;
        m_core = core;
        m_colour = ColourFromNumber(colourNumber);
        m_paintTools.reset();
    }
    QRV_CATCH("CTCompetitor::Initialize(CCore* core, int number, CString name, int colourNumber)")
}

// Derives a repeatable colour with red in the lowest byte, computing in 64 bits so that a large
// number cannot overflow. Negative numbers count as 0.
DWORD CTCompetitor::ColourFromNumber(int n) {
    const long long number = n < 0 ? 0 : n;
    int r = static_cast<int>(17 * number % 255);
    int g = static_cast<int>(65 * number % 255);
    int b = static_cast<int>(129 * number % 255);
    // Dark colours are lifted: number 1 gives 17, 65 and 129, a sum of 211, and so becomes 67, 115
    // and 179.
    if (r + g + b < 255) {
        r += 50;
        g += 50;
        b += 50;
    }
    return static_cast<DWORD>(r & 0xFF) | static_cast<DWORD>(g & 0xFF) << 8 |
           static_cast<DWORD>(b & 0xFF) << 16;
}

// The rectangle covers the car, 7 scaled units each way, and the label below it. At x 300, scale 1
// and a label width of 20 it spans 265 to 335. The repaint area also takes in the previous
// rectangle so that the old picture is painted over, and visibility is judged by that area: a car
// that has just left the window still counts once as visible. Without a core the result is 0.
int CTCompetitor::CalculatePosition() {
    QRV_TRY {
        if (m_core == nullptr)
            return 0;
        const double s = m_core->m_scale;
        const int w = m_labelWidth;
        m_rect.left = std::min(m_x - w - 15, static_cast<int>(m_x - 7 * s));
        m_rect.top = static_cast<int>(m_y - 7 * s);
        m_rect.right = std::max(m_x + w + 15, static_cast<int>(m_x + 7 * s));
        m_rect.bottom = static_cast<int>(m_y + 7 * s + 30);
        m_repaintRect.left = std::min(m_rect.left, m_previousRect.left);
        m_repaintRect.top = std::min(m_rect.top, m_previousRect.top);
        m_repaintRect.right = std::max(m_rect.right, m_previousRect.right);
        m_repaintRect.bottom = std::max(m_rect.bottom, m_previousRect.bottom);
        if (m_previousRect.IsEmpty())
            m_repaintRect = m_rect;
        const STrackRect& r = m_repaintRect;
        m_visible = r.left < m_core->m_clientWidth && r.right > 0 && r.top < m_core->m_clientHeight &&
                            r.bottom > 0 && !r.IsEmpty()
                        ? 1
                        : 0;
        return m_visible;
    }
    QRV_CATCH("CTCompetitor::CalculatePosition()")
}

int CCore::NextRandom() {
    // The sequence depends on the state alone, so equal states give equal races of numbers; a
    // state of 1 yields 41. The result is taken from the upper bits, as the low bits of such a
    // generator repeat quickly, and lies between 0 and 32767.
    m_randomState = m_randomState * 214013u + 2531011u;
    return static_cast<int>((m_randomState >> 16) & 0x7FFF);
}

// Draws one number per call, both ends included: a range of 10 gives 0 to 10, or -10 to 10 when
// negative values are allowed.
double CCore::GetRandomNumber(int range, bool positiveOnly) {
    const double r = NextRandom() / 32767.0;
    // The range is read as unsigned, so a negative one turns into a very large one; callers must
    // pass zero or more.
    const double unsignedRange = static_cast<std::uint32_t>(range);
    if (positiveOnly)
        return r * unsignedRange;
    return r * 2 * unsignedRange - unsignedRange;
}
