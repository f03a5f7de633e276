// A mutex and its scoped lock that Clang's thread-safety analysis understands (see
// platform/ThreadAnnotations.h); they cost what std::mutex and std::unique_lock cost.
//
//     platform::Mutex m_mutex;
//     std::deque<Item> m_queue GUARDED_BY(m_mutex);
//     ...
//     platform::MutexLock lock(m_mutex);
//     while (m_queue.empty())
//         m_changed.wait(lock.Native());   // std::condition_variable
//
// Waits with a predicate lambda hide the guarded reads from the analysis (a lambda is a function
// of its own); write the wait as a loop as above.
//
// Threads: any; a MutexLock belongs to the thread that made it.
#pragma once

#include <mutex>

#include "platform/ThreadAnnotations.h"

namespace platform {

class CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() ACQUIRE() { m_mutex.lock(); }
    void Unlock() RELEASE() { m_mutex.unlock(); }

private:
    friend class MutexLock;
    std::mutex m_mutex;
};

// Holds the mutex from construction to destruction (or Unlock).
class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : m_lock(mutex.m_mutex) {}
    ~MutexLock() RELEASE() {}

    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    // Lets go before the end of the scope (a call that must run without the mutex), and takes it
    // again.
    void Unlock() RELEASE() { m_lock.unlock(); }
    void Lock() ACQUIRE() { m_lock.lock(); }

    // For std::condition_variable's waits, which give the mutex up while they wait and hold it
    // again when they return.
    std::unique_lock<std::mutex>& Native() { return m_lock; }

private:
    std::unique_lock<std::mutex> m_lock;
};

}  // namespace platform
