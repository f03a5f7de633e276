// CLogThrottle: keeps a flood of one kind of log line (messages refused from a peer, damaged
// frames, refused connections) from growing a log without limit, while the log still tells how
// much happened.
//
// The first line of a kind (the first `burst` lines, for a log whose kinds also come in honest
// handfuls) is written at once. Further lines of that kind within the window are only counted; the first line
// after the window is preceded by one summary line that gives their number and repeats the first of them.
// Flush writes the summaries of kinds whose window has passed (all of them when asked), so that the end of a
// flood is told too. Each kind is a short fixed text chosen by the caller, never text from a peer: a peer
// cannot make new kinds. Beyond kMaxKinds kinds the oldest is flushed and forgotten.
//
// Threads: every operation takes the throttle's own mutex; the writer is called under it, so the
// lines of one throttle keep their order. A writer must not use the same throttle.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "platform/Mutex.h"

class CLogThrottle {
public:
    using Clock = std::chrono::steady_clock;
    using Writer = std::function<void(const std::string& line)>;

    static constexpr std::chrono::seconds kDefaultWindow{60};
    static constexpr size_t kMaxKinds = 64;

    // `burst` (at least 1): lines of a kind written in one window before the rest are counted.
    explicit CLogThrottle(Writer writer, std::chrono::milliseconds window = kDefaultWindow, size_t burst = 1);
    // Writes the summaries still owed.
    ~CLogThrottle();

    CLogThrottle(const CLogThrottle&) = delete;
    CLogThrottle& operator=(const CLogThrottle&) = delete;

    // One event of `kind`: writes `line` (after the summary of the last window, if one is owed)
    // or counts it. `now` is for tests.
    void Write(const std::string& kind, const std::string& line, Clock::time_point now = Clock::now());
    // Writes the summaries of the kinds whose window has passed, or of every kind when `all`.
    void Flush(bool all = false, Clock::time_point now = Clock::now());

    // A writer for the program's error seam (kernel/ErrorReporter.h): the standard error output
    // unless the program installed a reporter of its own.
    static void WriteErrorOutput(const std::string& line);

    // The summary line of `count` lines held back like `first` within `window`.
    static std::string SummaryLine(unsigned long count, const std::string& first,
                                   std::chrono::milliseconds window);

private:
    struct Kind {
        Clock::time_point windowStart;
        Clock::time_point lastWritten;
        size_t written = 0;      // lines written in the current window
        unsigned long held = 0;  // lines counted, not written, in the current window
        std::string firstHeld;
    };
    // Writes the summary owed for `kind` (if any) and starts a new window.
    void Summarize(Kind& kind);

    const Writer m_writer;
    const std::chrono::milliseconds m_window;
    const size_t m_burst;
    platform::Mutex m_mutex;
    std::map<std::string, Kind> m_kinds GUARDED_BY(m_mutex);
};
