/*
 * Tracks one wait for the server's answers as a small state machine: Start arms it, Progress moves
 * the time stamp, and Check, polled by the page, derives the state from those two and its own
 * time-out flag.
 */
#include "console/setup/AcknowledgeWait.h"

#include "console/launch/LauncherServices.h"
#include "kernel/QRVException.h"

CAcknowledgeWait::CAcknowledgeWait() : m_clock([] { return std::chrono::steady_clock::now(); }) {}

void CAcknowledgeWait::Start() {
    m_started = true;
    m_lastProgress = m_clock();
}

void CAcknowledgeWait::Progress() {
    m_lastProgress = m_clock();
}

// The order of tests matters: completion is asked before the time-out flag, so a late last add
// still turns TimedOut into Complete, while Progress alone never brings Waiting back.
CAcknowledgeWait::State CAcknowledgeWait::Check(bool complete, const std::string& title,
                                                const std::string& message) {
    QRV_TRY {
        if (!m_started)
            return State::NotSent;
        if (complete)
            return State::Complete;
        if (m_timedOut)
            return State::TimedOut;
        if (m_clock() - m_lastProgress < kTimeout)
            return State::Waiting;
        // Marked before telling: the message box runs a loop in which the frame polls again.
        m_timedOut = true;
        CLauncherPrompter* prompter =
            m_prompter != nullptr ? m_prompter : &CMessageBoxPrompter::GetProgramPrompter();
        prompter->Tell(title, message);
        return State::TimedOut;
    }
    QRV_CATCH("CAcknowledgeWait::Check()")
}
