/*
 * Limits repeated log lines by keeping, for each kind, the start of its window and counts of
 * written and held lines. Write opens a window at a kind's first line or at the first one after
 * expiry, and Summarize settles the old window just before. No timer runs here, so a summary waits
 * for the next Write of its kind, a Flush, eviction or destruction.
 */
#include "kernel/LogThrottle.h"

#include <fmt/format.h>

#include "kernel/ErrorReporter.h"

CLogThrottle::CLogThrottle(Writer writer, std::chrono::milliseconds window, size_t burst)
    : m_writer(std::move(writer)), m_window(window), m_burst(burst < 1 ? 1 : burst) {}

CLogThrottle::~CLogThrottle() {
    QRVRunOutermost(
        "CLogThrottle::~CLogThrottle()", [this] { Flush(true); },
        ReportTo("Log lines held back were not written"));
}

void CLogThrottle::WriteErrorOutput(const std::string& line) {
    ReportProblem(!line.empty() && line.back() == '\n' ? line.substr(0, line.size() - 1) : line);
}

std::string CLogThrottle::SummaryLine(unsigned long count, const std::string& first,
                                      std::chrono::milliseconds window) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(window).count();
    // The cast truncates, so a 500 ms window gives 0 and is shown as 1 s.
    return fmt::format("{} more like this within {} s: {}", count, seconds < 1 ? 1 : seconds, first);
}

void CLogThrottle::Summarize(Kind& kind) {
    if (kind.held > 0 && m_writer)
        m_writer(SummaryLine(kind.held, kind.firstHeld, m_window));
    kind.held = 0;
    kind.firstHeld.clear();
}

void CLogThrottle::Write(const std::string& kind, const std::string& line, Clock::time_point now) {
    platform::MutexLock lock(m_mutex);
    auto it = m_kinds.find(kind);
    if (it == m_kinds.end()) {
        if (m_kinds.size() >= kMaxKinds) {
            // Age goes by lastWritten, which held lines do not move; the evicted kind's summary
            // must go out before its counts are erased.
            auto oldest = m_kinds.begin();
            for (auto candidate = m_kinds.begin(); candidate != m_kinds.end(); ++candidate)
                if (candidate->second.lastWritten < oldest->second.lastWritten)
                    oldest = candidate;
            Summarize(oldest->second);
            m_kinds.erase(oldest);
        }
        it = m_kinds.emplace(kind, Kind{}).first;
    } else if (now - it->second.windowStart < m_window) {
        Kind& entry = it->second;
        // With a burst of 3, lines one to three are written and four and five held; the next
        // window then opens with "2 more like this", quoting line four.
        if (entry.written < m_burst) {
            ++entry.written;
            entry.lastWritten = now;
            if (m_writer)
                m_writer(line);
            return;
        }
        if (entry.held++ == 0)
            entry.firstHeld = line;
        return;
    }
    // Reached by a new kind, which owes no summary, or by an expired window.
    Kind& entry = it->second;
    Summarize(entry);
    entry.windowStart = now;
    entry.lastWritten = now;
    entry.written = 1;
    if (m_writer)
        m_writer(line);
}

void CLogThrottle::Flush(bool all, Clock::time_point now) {
    platform::MutexLock lock(m_mutex);
    for (auto& [name, kind] : m_kinds) {
        if (kind.held == 0 || (!all && now - kind.windowStart < m_window))
            continue;
        Summarize(kind);
        // The window after a flood starts full: its lines are counted, as before the summary.
        kind.windowStart = now;
        kind.written = m_burst;
    }
}
