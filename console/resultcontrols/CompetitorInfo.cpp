/*
 * Turns a result row into stored times and, at each repaint, into colours, picture indexes and a
 * bar length. SetViewRow runs CalculateExpectedTime, which stores the pit state, the expected time
 * and the last passing; IsOnTrack, GetLook and GetProgress then compare these with the time the
 * caller passes. Marker, position and flags are read from the row again at each call, whereas the
 * stored times change only when the calculation runs again. Initialize has to come before
 * SetViewRow, because without columns no times are computed.
 */
#include "console/resultcontrols/CompetitorInfo.h"

#include <QtGui/QFont>
#include <QtGui/QPainter>

#include <cmath>

#include "client/RMCell.h"
#include "client/RMViewRow.h"
#include "console/resultcontrols/ChartText.h"
#include "controls/QRVEdges.h"
#include "controls/QRVImageList.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/LapRowWire.h"
#include "kernel/QRVException.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kPitBlue = RGB(29, 38, 129);
constexpr COLORREF kLeaderYellow = RGB(255, 255, 0);
constexpr COLORREF kBarGreen = RGB(0, 255, 0);
constexpr COLORREF kBarRed = RGB(255, 0, 0);

// Flags word of a result row: passing kind, status bits, pit, flag kind.
constexpr int kFlagKindShift = 19;
constexpr int kFlagKindFinish = 2;
constexpr int kFlagKindStop = 3;
constexpr int kStatusBattery = 0x100;
constexpr int kStatusWarning = 0x400;
constexpr int kInPit = 0x800;

// Result markers that take a competitor off the track whatever the clock says.
constexpr DWORD kMarkerOffTrackA = 2;
constexpr DWORD kMarkerOffTrackB = 3;

}  // namespace

void CRMCompetitorInfo::Initialize(const SCompetitorChartColumns* columns, CBaseCompetitor* competitor) {
    // The pointer is kept, not a copy, so indexes changed later apply at the next read, and the
    // structure must outlive the box. Stored times are not recomputed here.
    m_columns = columns;
    m_competitor = competitor;
}

DWORD CRMCompetitorInfo::GetCompetitorID() const {
    return m_competitor != nullptr ? m_competitor->GetID() : 0xFFFFFFFF;
}

// Column -1 (not known yet) and a null row both end in false, and `value` is then left untouched.
// GetPosition and GetLook rely on that by presetting their own defaults. ReadInteger and ReadDWord
// follow the same rule.
bool CRMCompetitorInfo::ReadTime(int column, INT64& value) const {
    const CRMCell* cell = m_row != nullptr && column >= 0 ? m_row->GetCell(column) : nullptr;
    if (cell == nullptr)
        return false;
    value = cell->GetTime();
    return true;
}

bool CRMCompetitorInfo::ReadInteger(int column, int& value) const {
    const CRMCell* cell = m_row != nullptr && column >= 0 ? m_row->GetCell(column) : nullptr;
    if (cell == nullptr)
        return false;
    value = cell->GetInteger();
    return true;
}

bool CRMCompetitorInfo::ReadDWord(int column, DWORD& value) const {
    const CRMCell* cell = m_row != nullptr && column >= 0 ? m_row->GetCell(column) : nullptr;
    if (cell == nullptr)
        return false;
    value = cell->GetDWord();
    return true;
}

// A null row makes marker, position and flags read as missing, but the times computed last stay,
// because the calculation returns early without a row.
void CRMCompetitorInfo::SetViewRow(CRMViewRow* row) {
    QRV_TRY {
        m_row = row;
        CalculateExpectedTime();
    }
    QRV_CATCH("CRMCompetitorInfo::SetViewRow()")
}

// Adds the last lap to the last passing, plus a fifth of that lap in the pit. With a passing at
// 1000 and a lap of 100 the competitor is expected at 1100, or at 1120 from the pit.
void CRMCompetitorInfo::CalculateExpectedTime() {
    QRV_TRY {
        if (m_row == nullptr || m_columns == nullptr)
            return;
        INT64 timeOfDay = 0;
        INT64 lastLap = 0;
        int flags = 0;
        if (!ReadTime(m_columns->timeOfDay, timeOfDay) || !ReadTime(m_columns->lastLapTime, lastLap) ||
            !ReadInteger(m_columns->flags, flags)) {
            // With one of the three cells missing nothing can be derived, so the pit state and
            // both times are reset together.
            m_inPit = 0;
            m_expected = kNoTime;
            m_lastPassing = kNoTime;
            return;
        }
        const int flagKind = (flags >> kFlagKindShift) & 7;
        if (timeOfDay == kNoTime || lastLap == kNoTime || flagKind == kFlagKindFinish ||
            flagKind == kFlagKindStop) {
            // Clearing the expected time is enough to take the box off track and hide its bar. The
            // pit state and the last passing keep their earlier values.
            m_expected = kNoTime;
            return;
        }
        m_inPit = (flags & kInPit) != 0 ? 1 : 0;
        const INT64 allowance = m_inPit != 0 ? static_cast<INT64>(static_cast<double>(lastLap) * 0.2) : 0;
        // Unsigned, so that hostile times wrap instead of overflowing.
        m_expected = static_cast<INT64>(static_cast<UINT64>(timeOfDay) + static_cast<UINT64>(lastLap) +
                                        static_cast<UINT64>(allowance));
        m_lastPassing = timeOfDay;
    }
    QRV_CATCH("CRMCompetitorInfo::CalculateExpectedTime()")
}

bool CRMCompetitorInfo::IsOnTrack(QRVTIME now) const {
    DWORD marker = 0;
    if (ReadDWord(m_columns != nullptr ? m_columns->marker : -1, marker) &&
        (marker == kMarkerOffTrackA || marker == kMarkerOffTrackB))
        return false;
    // kNoTime is the largest 64-bit value, so it has to be caught before the arithmetic below,
    // where it would pass for a real time.
    if (m_expected == kNoTime || m_lastPassing == kNoTime)
        return false;
    const INT64 lap =
        static_cast<INT64>(static_cast<UINT64>(m_expected) - static_cast<UINT64>(m_lastPassing));
    // The lap here is the expected one, pit allowance included. Last passing 1000 and expected
    // 1120 give a lap of 120 and a limit of 1180; at exactly 1180 the competitor is off track.
    const INT64 limit = static_cast<INT64>(static_cast<UINT64>(m_expected) + static_cast<UINT64>(lap / 2));
    return now < limit;
}

int CRMCompetitorInfo::GetPosition() const {
    int position = -1;
    if (m_columns == nullptr || !ReadInteger(m_columns->position, position))
        return -1;
    return position;
}

void CRMCompetitorInfo::SetPosition(int left, int top, int right, int bottom) {
    m_layout = {left, top, right, bottom};
    m_shown = m_layout;
}

// Starts from the layout rectangle each time, so repeated scrolling does not add up: a layout top
// of 31 gives 2 for offset -29 and then -27 for offset -58.
void CRMCompetitorInfo::SetPosition(int offset) {
    m_shown = m_layout.Moved(0, offset);
}

CRMCompetitorInfo::SLook CRMCompetitorInfo::GetLook(QRVTIME now) const {
    SLook look;
    look.number = m_competitor != nullptr ? m_competitor->GetNumber() : std::string();
    if (look.number.empty())
        look.number = "- ?? -";
    DWORD position = 0;
    look.textColour = m_columns != nullptr && ReadDWord(m_columns->position, position) && position == 1
                          ? kLeaderYellow
                          : kWhite;
    // -1 stands for no flags; as a bit pattern it would have each status bit set and show the
    // battery picture.
    int flags = -1;
    if (m_columns != nullptr && ReadInteger(m_columns->flags, flags) && flags != -1) {
        const int kind = (flags >> SLapRowWire::kKindShift) & 7;
        if (kind == SLapRowWire::kRowManual)
            look.passingPicture = 1;
        else if (kind == SLapRowWire::kRowPhotocell || kind == SLapRowWire::kRowPhotocell2)
            look.passingPicture = 2;
        // A status replaces the picture chosen from the passing kind, and battery wins over
        // warning when both bits are set.
        if ((flags & kStatusBattery) != 0)
            look.passingPicture = 5;
        else if ((flags & kStatusWarning) != 0)
            look.passingPicture = 6;
    }
    if (IsOnTrack(now))
        look.background = m_inPit != 0 ? kPitBlue : kBlack;
    else
        look.background = kGrey;
    // The passing picture is drawn 3 pixels from the left edge, so the number moves right to 16 to
    // clear it.
    look.textX = look.passingPicture >= 0 ? 16 : 3;
    DWORD marker = 0;
    // Marker 0 means none and the picture list starts at 0, so marker 3 shows picture 2.
    if (m_columns != nullptr && ReadDWord(m_columns->marker, marker) && marker != 0)
        look.markerPicture = static_cast<int>(marker - 1);
    return look;
}

CRMCompetitorInfo::SProgress CRMCompetitorInfo::GetProgress(QRVTIME now) const {
    SProgress progress;
    progress.colour = kBarGreen;
    if (m_expected == kNoTime)
        return progress;
    // The share of the expected lap already run: last passing 1000, expected 1100 and now 1050
    // give 0.5.
    double fraction =
        static_cast<double>(now - m_lastPassing) / static_cast<double>(m_expected - m_lastPassing);
    // A lap of zero length read at the passing itself divides 0 by 0, and a clock behind the
    // passing gives a negative share; both count as an empty bar.
    if (std::isnan(fraction) || fraction < 0)
        fraction = 0;
    // The late test comes before the cap at 1, which would hide it. From 1 up to 1.1 the bar stays
    // full and green, from 1.1 it is full and red.
    if (fraction >= kLateFraction) {
        fraction = 1;
        progress.colour = kBarRed;
    } else if (fraction > 1) {
        fraction = 1;
    }
    progress.fraction = fraction;
    // A late bar stays visible until IsOnTrack ends, half an expected lap after the due time.
    progress.shown = IsOnTrack(now);
    return progress;
}

SChartRect CRMCompetitorInfo::GetProgressRect() const {
    // In a box of 80 × 27 the bar is 74 pixels wide, and a fraction of 0.5 fills 37 of them.
    return {m_shown.left + 3, m_shown.bottom - 8, m_shown.right - 3, m_shown.bottom - 3};
}

void CRMCompetitorInfo::Draw(QPainter& dc, QRVTIME now, const SCompetitorChartPaint& paint) const {
    QRV_TRY {
        const SLook look = GetLook(now);
        FillEdges(dc, m_shown.left, m_shown.top, m_shown.right, m_shown.bottom, look.background);
        FrameEdges(dc, m_shown.left, m_shown.top, m_shown.right, m_shown.bottom, kWhite, kGrey);
        if (look.passingPicture >= 0 && paint.passingKinds != nullptr)
            paint.passingKinds->Draw(dc, look.passingPicture, QPoint(m_shown.left + 3, m_shown.top + 4));
        dc.save();
        if (paint.boldFont != nullptr)
            dc.setFont(*paint.boldFont);
        const int x = m_shown.left + look.textX;
        const QRect shadow(x, m_shown.top + 3, m_shown.Width(), m_shown.Height());
        const QRect front(x + 1, m_shown.top + 4, m_shown.Width(), m_shown.Height());
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
        dc.setPen(ToQColor(kGrey));
        if (paint.texts != nullptr)
            paint.texts->DrawTop(dc, shadow, false, look.number);
        else
            dc.drawText(shadow, flags, ToQString(look.number));
        dc.setPen(ToQColor(look.textColour));
        if (paint.texts != nullptr)
            paint.texts->DrawTop(dc, front, false, look.number);
        else
            dc.drawText(front, flags, ToQString(look.number));
        dc.restore();
        if (look.markerPicture >= 0 && paint.markers != nullptr)
            paint.markers->Draw(dc, look.markerPicture, QPoint(m_shown.right - 20, m_shown.top + 4));
        DrawProgress(dc, now);
    }
    QRV_CATCH("CRMCompetitorInfo::Draw()")
}

// Draw calls this last, so the bar lies over the background and the number.
void CRMCompetitorInfo::DrawProgress(QPainter& dc, QRVTIME now) const {
    QRV_TRY {
        const SProgress progress = GetProgress(now);
        if (!progress.shown)
            return;
        const SChartRect bar = GetProgressRect();
        const int filled = static_cast<int>(bar.Width() * progress.fraction);
        FillEdges(dc, bar.left, bar.top, bar.left + filled, bar.bottom, progress.colour);
        FrameEdges(dc, bar.left, bar.top, bar.right, bar.bottom, kWhite, kGrey);
    }
    QRV_CATCH("CRMCompetitorInfo::DrawProgress()")
}
