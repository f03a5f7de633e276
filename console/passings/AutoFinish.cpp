#include "console/passings/AutoFinish.h"

#include <algorithm>
#include <cstdio>

#include "datamodel/BaseRun.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/RunFlags.h"
#include "kernel/Format.h"

namespace {

constexpr int kFinishKind = 2;
constexpr int kGreen = 1;

int RowKind(DWORD flags) {
    return static_cast<int>((flags >> SLapRowWire::kKindShift) & 7);
}
int FlagKind(DWORD flags) {
    return static_cast<int>((flags >> SLapRowWire::kFlagKindShift) & 7);
}
int FlagColour(DWORD flags) {
    return static_cast<int>((flags >> SLapRowWire::kFlagStateShift) & 7);
}

std::string TwoPlaces(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%2d", value);
    return text;
}

}  // namespace

CAutoFinish::CAutoFinish(CAutoFinishActions& actions, std::function<QRVTIME()> now)
    : m_actions(actions), m_now(std::move(now)) {}

bool CAutoFinish::Finishes(WORD runFlags) {
    return (runFlags & (kRunFlagStaggeredStart | kRunFlagSingleCarQualifying)) == 0;
}

bool CAutoFinish::IsFinishFlag(DWORD flags) {
    return RowKind(flags) == SLapRowWire::kRowFlag && (flags & SLapRowWire::kDeleted) == 0 &&
           FlagKind(flags) == kFinishKind;
}

void CAutoFinish::Connect(const CAutoFinishRows* rows, BYTE runType, WORD raceLaps, QRVTIME raceTime) {
    m_rows = rows;
    m_connected = true;
    m_finished = false;
    m_flagSeen = false;
    m_lateRows = false;
    m_newestTime = QRVTIME_NONE;
    UpdateRun(runType, raceLaps, raceTime);
}

void CAutoFinish::UpdateRun(BYTE runType, WORD raceLaps, QRVTIME raceTime) {
    m_runType = runType;
    m_finishLaps = raceLaps == kNoRaceLaps ? 0 : raceLaps;
    m_finishTime = raceTime == QRVTIME_NONE ? 0 : raceTime;
}

void CAutoFinish::Disconnect() {
    if (m_actions.IsShown())
        OnCancel();
    m_actions.Hide();
    m_rows = nullptr;
    m_connected = false;
    m_finished = false;
    m_flagSeen = false;
    m_lateRows = false;
}

void CAutoFinish::OnRowsLoaded() {
    m_newestTime = QRVTIME_NONE;
    for (size_t i = 0; i < Count(); ++i) {
        const SAutoFinishRow row = m_rows->At(i);
        if (IsFinishFlag(row.flags)) {
            m_finished = true;
            m_flagSeen = true;
            return;
        }
        NoteTime(row);
    }
}

void CAutoFinish::NoteTime(const SAutoFinishRow& row) {
    if (row.timeOfDay != QRVTIME_NONE && (m_newestTime == QRVTIME_NONE || row.timeOfDay > m_newestTime))
        m_newestTime = row.timeOfDay;
}

int CAutoFinish::GetLeaderLap() const {
    int lap = 0;
    for (size_t i = 0; i < Count(); ++i)
        lap = std::max(lap, m_rows->At(i).leadLap);
    return lap;
}

void CAutoFinish::OnRowAdded(const SAutoFinishRow& row) {
    if (IsFinishFlag(row.flags)) {
        m_finished = true;
        m_flagSeen = true;
        return;
    }
    if (m_finished || m_finishLaps == 0 || m_finishTime != 0)
        return;
    // A passing earlier than the newest (one restored from a decoder's memory) moves the laps of
    // every row after it: the server's changes of those rows tell the leader's lap from then on.
    // The rows a lap view holds need not be in time order (a view loaded after a restart appends
    // what comes): the newest time seen decides.
    if (row.timeOfDay != QRVTIME_NONE && m_newestTime != QRVTIME_NONE && row.timeOfDay < m_newestTime)
        m_lateRows = true;
    NoteTime(row);
    if (row.leadLap >= m_finishLaps - 2 && row.leadLap <= m_finishLaps) {
        m_actions.ShowCountdown("lgLabel_Prepare_for_Finish_on_Laps", "lgLabel_Laps_Remaining", true);
        ShowLapsLeft();
    }
    if (row.leadLap == m_finishLaps) {
        m_finished = true;
        m_actions.StartLapTimer();
    }
}

void CAutoFinish::OnRowsModified() {
    if (!m_lateRows || m_finished || m_finishLaps <= 0 || m_finishTime != 0 || Count() == 0)
        return;
    // Late passings may carry the leader past the finish lap at once: the finish then goes where
    // it would have gone live, before the leader's passing that completed that lap.
    const int leadLap = GetLeaderLap();
    if (leadLap >= m_finishLaps - 2) {
        m_actions.ShowCountdown("lgLabel_Prepare_for_Finish_on_Laps", "lgLabel_Laps_Remaining", true);
        ShowLapsLeft();
    }
    if (leadLap >= m_finishLaps) {
        m_finished = true;
        m_actions.StartLapTimer();
    }
}

void CAutoFinish::OnRowsCleared() {
    if (m_actions.IsShown())
        m_actions.Hide();
}

void CAutoFinish::ShowLapsLeft() {
    if (Count() > 0)
        m_actions.SetDisplay(TwoPlaces(m_finishLaps - m_rows->At(Count() - 1).leadLap));
}

void CAutoFinish::OnTimeToGo(QRVTIME remaining) {
    if (!m_connected || m_finished || remaining == QRVTIME_NONE)
        return;
    if (m_finishLaps != 0 && m_finishTime != 0) {
        // Time and laps: when the time is up, the lap under way and then the laps more.
        if (remaining != 0)
            return;
        const int lap = GetLeadLapAtTime(m_finishTime);
        if (lap == -1)
            return;
        m_finishLaps = m_finishLaps + lap + 1;
        m_finishTime = 0;
        m_actions.ChangeRunToLaps(m_finishLaps);
        return;
    }
    if (m_finishTime == 0)
        return;
    if (m_runType == kRunTypeRace) {
        // A race ends when the leader completes the lap under way when the time ran out.
        if (remaining == 0 && m_finishLaps == 0) {
            const int lap = GetLeadLapAtTime(m_finishTime);
            if (lap != -1) {
                m_finishLaps = lap + 1;
                m_finishTime = 0;
            }
        }
        return;
    }
    if (remaining == 0) {
        // Given once, whether the countdown was on the screen or not.
        if (m_actions.IsShown())
            m_actions.SetDisplay(TimeToString(0, true, 0));
        QRVTIME at = GetFinishTimeOfDay();
        if (at == QRVTIME_NONE)
            at = FallbackFinishTime();
        InsertFinishFlag(at);
        return;
    }
    if (remaining >= kCountdownTime)
        return;
    m_actions.ShowCountdown("lgLabel_Prepare_for_Finish_on_Time", "lgLabel_Time_Remaining", false);
    m_actions.SetDisplay(TimeToString(remaining, true, 0));
}

int CAutoFinish::GetLeadLapAtTime(QRVTIME elapsed) const {
    const size_t count = Count();
    if (count == 0)
        return -1;
    for (size_t i = count; i-- > 0;) {
        const SAutoFinishRow row = m_rows->At(i);
        if (row.elapsed < elapsed)
            return row.leadLap;
    }
    return m_rows->At(0).leadLap;
}

QRVTIME CAutoFinish::GetFinishTimeOfDay() const {
    for (size_t i = Count(); i-- > 0;) {
        const SAutoFinishRow row = m_rows->At(i);
        if (row.elapsed < m_finishTime && row.timeOfDay != QRVTIME_NONE)
            return row.timeOfDay + (m_finishTime - row.elapsed);
    }
    return QRVTIME_NONE;
}

QRVTIME CAutoFinish::FallbackFinishTime() const {
    for (size_t i = 0; i < Count(); ++i) {
        const SAutoFinishRow row = m_rows->At(i);
        if (RowKind(row.flags) == SLapRowWire::kRowFlag && (row.flags & SLapRowWire::kDeleted) == 0 &&
            FlagKind(row.flags) == 0 && FlagColour(row.flags) == kGreen && row.timeOfDay != QRVTIME_NONE)
            return row.timeOfDay + m_finishTime;
    }
    return m_now();
}

void CAutoFinish::OnLapTimer() {
    // A finish flag given during the pause is the finish; a cancel during it holds too.
    if (!m_connected || m_flagSeen || m_finishLaps <= 0)
        return;
    // The earliest passing at or past the finish lap is the leader's finishing passing, in
    // whatever order the view holds its rows.
    QRVTIME finishing = QRVTIME_NONE;
    for (size_t i = Count(); i-- > 0;) {
        const SAutoFinishRow candidate = m_rows->At(i);
        if (candidate.leadLap < m_finishLaps || RowKind(candidate.flags) == SLapRowWire::kRowFlag ||
            candidate.timeOfDay == QRVTIME_NONE)
            continue;
        if (finishing == QRVTIME_NONE || candidate.timeOfDay < finishing)
            finishing = candidate.timeOfDay;
    }
    if (finishing != QRVTIME_NONE)
        InsertFinishFlag(finishing - kBeforePassing);
}

void CAutoFinish::InsertFinishFlag(QRVTIME timeOfDay) {
    if (!m_actions.InsertFinishFlag(timeOfDay))
        return;
    m_actions.ShowFinished();
    m_finished = true;
}

void CAutoFinish::OnPlus() {
    if (Count() == 0)
        return;
    const int leadLap = m_rows->At(Count() - 1).leadLap;
    if (m_finishLaps > leadLap) {
        ++m_finishLaps;
        ShowLapsLeft();
    }
}

void CAutoFinish::OnMinus() {
    if (Count() == 0)
        return;
    const int leadLap = m_rows->At(Count() - 1).leadLap;
    if (leadLap < m_finishLaps - 1) {
        --m_finishLaps;
        ShowLapsLeft();
    }
}

void CAutoFinish::OnCancel() {
    m_actions.Hide();
    m_finishLaps = kCancelled;
    m_finished = true;
}
