// CAcknowledgeWait: how a wizard's last page waits for the server's adds of the records it sent.
// A console learns that a record exists only from the add that comes back; a wizard that ended
// before then would leave the records after it unsent (a group without its runs, a copy without
// its merges). The page holds Finish until its model says everything came back, or until no add
// has arrived for kTimeout: then the operator is told once, through the prompter, and may end.
//
// Ownership: the prompter is lent and must outlive the wait. Threads: the user-interface thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>

class CLauncherPrompter;

class CAcknowledgeWait {
public:
    static constexpr std::chrono::seconds kTimeout{15};
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    enum class State { NotSent, Waiting, Complete, TimedOut };

    CAcknowledgeWait();

    // Null: the program's message boxes.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }
    // Tests move time on without waiting.
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // The first records were sent: the wait begins.
    void Start();
    // An add came back: the time-out starts over.
    void Progress();
    bool IsStarted() const { return m_started; }

    // Where the wait stands, given whether everything came back; the first call past the time-out
    // tells the operator `message` under `title`.
    State Check(bool complete, const std::string& title, const std::string& message);

private:
    Clock m_clock;
    CLauncherPrompter* m_prompter = nullptr;
    bool m_started = false;
    bool m_timedOut = false;
    std::chrono::steady_clock::time_point m_lastProgress;
};
