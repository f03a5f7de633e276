/*
 * Holds the shown decoder, the disk note, the restore progress and the deadlines as plain values,
 * which reports change and getters read back. SelectDecoder decides whether a report counts and
 * hands the decoder to UpdateDecoder, which settles mark, name and noise. Deadlines are armed as
 * the clock's time plus a period, and Tick takes those that have passed. The owner has to ask
 * NextDeadline again after a call that may arm or clear one.
 */
#include "console/timing/sides/DecoderBarState.h"

#include <algorithm>

CDecoderBarState::CDecoderBarState(Clock clock) : m_clock(std::move(clock)) {}

void CDecoderBarState::Start() {
    const INT64 now = m_clock();
    if (!m_shown)
        m_connectPromptAt = now + kConnectPromptMs;
    m_restoreCheckAt = now + kRestoreCheckMs;
}

// Both early returns leave m_wasConnected alone, so it belongs to the last accepted report and an
// ignored decoder cannot arm the lost warning.
bool CDecoderBarState::SelectDecoder(const Decoder& reported, const Decoder* shownNow,
                                     bool mainWindowEnabled) {
    if (reported.portId == kNoPort)
        return false;
    const bool shownConnected = m_shown && shownNow != nullptr && shownNow->connected;
    if (shownConnected && !reported.connected)
        return false;
    if (m_wasConnected && !reported.connected && mainWindowEnabled)
        m_lostWarningAt = m_clock() + kLostWarningMs;
    m_wasConnected = reported.connected;
    m_shown = reported.recordId;
    return UpdateDecoder(&reported);
}

bool CDecoderBarState::UpdateDecoder(const Decoder* shownNow) {
    if (!m_shown || shownNow == nullptr) {
        m_shown.reset();
        m_connectedMark = false;
        m_noDecoderText = true;
        m_noiseKnown = false;
        return false;
    }
    // A decoder is known: the connect question is no longer wanted.
    m_connectPromptAt.reset();
    m_shownStatusId = shownNow->statusId;
    if (shownNow->portKnown && shownNow->connected) {
        m_connectedMark = true;
        m_name = shownNow->name;
        m_noDecoderText = false;
        return false;
    }
    // m_name and m_noDecoderText stay as they were: an earlier name remains, and if none was ever
    // set the no-decoder text stays up.
    m_connectedMark = false;
    m_noiseKnown = false;
    return true;
}

void CDecoderBarState::ForgetDecoder() {
    m_shown.reset();
    UpdateDecoder(nullptr);
}

bool CDecoderBarState::OnStatus(DWORD statusId, WORD noise) {
    if (!m_shown || statusId != m_shownStatusId)
        return false;
    m_lastNoise = noise;
    m_noiseKnown = true;
    return true;
}

void CDecoderBarState::OnRestoreStatus(DWORD done, DWORD total) {
    // The first status shows the progress; a later one with done equal to total hides it before
    // the deadline.
    if (!m_progressVisible)
        m_progressVisible = true;
    else if (done == total)
        m_progressVisible = false;
    m_progressDone = done;
    m_progressTotal = total;
    m_progressHideAt = m_clock() + kProgressHideMs;
}

void CDecoderBarState::SetDataFolder(bool waiting, DWORD passings) {
    m_waitingPassings = waiting ? passings : 0;
    if (waiting) {
        m_diskNote = DiskNote::Waiting;
        m_diskNoteHideAt.reset();
    } else if (m_diskNote == DiskNote::Waiting) {
        // Only a wait that ended is told to have ended.
        m_diskNote = DiskNote::Stored;
        m_diskNoteHideAt = m_clock() + kDiskNoteMs;
    }
}

CDecoderBarState::Due CDecoderBarState::Tick(size_t restorable) {
    const INT64 now = m_clock();
    Due due;
    auto take = [now](std::optional<INT64>& at) {
        // A deadline equal to now is due.
        if (!at || *at > now)
            return false;
        at.reset();
        return true;
    };
    due.askConnect = take(m_connectPromptAt);
    due.warnLost = take(m_lostWarningAt);
    if (take(m_diskNoteHideAt) && m_diskNote == DiskNote::Stored) {
        m_diskNote = DiskNote::None;
        due.diskNoteGone = true;
    }
    if (take(m_progressHideAt) && m_progressVisible) {
        m_progressVisible = false;
        due.hideProgress = true;
    }
    // With a check due at 5000 and a tick at 12000, the deadline moves over 10000 to 15000 and the
    // button is decided once.
    if (m_restoreCheckAt && *m_restoreCheckAt <= now) {
        // Repeating: the next check is one period after the one due, not after a late tick.
        while (*m_restoreCheckAt <= now)
            *m_restoreCheckAt += kRestoreCheckMs;
        if (!m_progressVisible) {
            m_restoreButton = restorable > 0;
            due.restoreButton = m_restoreButton;
        }
    }
    return due;
}

// After Start there is always a deadline, because the restore check is moved on and never cleared.
std::optional<INT64> CDecoderBarState::NextDeadline() const {
    std::optional<INT64> next;
    for (const std::optional<INT64>& at :
         {m_connectPromptAt, m_lostWarningAt, m_progressHideAt, m_restoreCheckAt, m_diskNoteHideAt})
        if (at && (!next || *at < *next))
            next = at;
    return next;
}

std::string CDecoderBarState::GetNoiseText() const {
    return m_noiseKnown ? std::to_string(m_lastNoise) : std::string("--");
}
