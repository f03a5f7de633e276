// How the scoreboard outputs reach the datafeed module's log.
//
// CDatafeedLog is what the owner of the outputs gives them: the datafeed module writes each line
// to its module log (CBaseModule::WriteLog, with the time of day). It is called on the module's
// thread only, as the module log requires.
//
// CLogRelay carries lines from the outputs' own threads (the TCP server thread, the serial
// writer) to that thread: they Post, and the output stream Flushes on the module thread whenever
// it is called. Lines keep their order. While nobody flushes, at most kMaxPending lines wait;
// further ones are counted and reported as one line at the next flush.
//
// Threads: Post from any thread; Flush on the module's thread. The pending lines are guarded by
// the relay's mutex.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/Mutex.h"

class CDatafeedLog {
public:
    virtual void WriteLog(const std::string& text) = 0;

protected:
    ~CDatafeedLog() = default;
};

class CLogRelay {
public:
    static constexpr std::size_t kMaxPending = 1000;

    void Post(std::string text);
    // Writes the pending lines to `log`; cheap when there are none.
    void Flush(CDatafeedLog& log);

private:
    std::atomic<bool> m_hasPending{false};
    platform::Mutex m_mutex;
    std::vector<std::string> m_pending GUARDED_BY(m_mutex);
    std::size_t m_lost GUARDED_BY(m_mutex) = 0;
};
