/*
 * Queues log lines from other threads under a mutex; a flush swaps them out at once and writes
 * them after unlocking, while an atomic flag spares idle flushes the lock.
 */
#include "server/datafeed/DatafeedLog.h"

#include <utility>

void CLogRelay::Post(std::string text) {
    platform::MutexLock lock(m_mutex);
    if (m_pending.size() < kMaxPending)
        m_pending.push_back(std::move(text));
    else
        ++m_lost;
    m_hasPending.store(true, std::memory_order_release);
}

void CLogRelay::Flush(CDatafeedLog& log) {
    if (!m_hasPending.load(std::memory_order_acquire))
        return;
    std::vector<std::string> lines;
    std::size_t lost = 0;
    {
        platform::MutexLock lock(m_mutex);
        lines.swap(m_pending);
        lost = std::exchange(m_lost, 0);
        // Cleared under the same lock as the swap, so a later Post sets it again.
        m_hasPending.store(false, std::memory_order_release);
    }
    for (const std::string& line : lines)
        log.WriteLog(line);
    if (lost > 0)
        log.WriteLog(std::to_string(lost) + " further scoreboard log lines were dropped.");
}
