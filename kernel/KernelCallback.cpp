/*
 * Collects containers with waiting messages in a queue that any thread fills and the
 * user-interface thread drains in time-limited turns. A flag kept under the same mutex as the
 * queue merges the wake-up posts: PushModule sets it, ProcessConsoleMessage clears it before
 * draining, and a failed post clears it again. Posts and message handling run with the mutex
 * released.
 */
#include "kernel/KernelCallback.h"

#include <algorithm>

#include "kernel/ModuleContainer.h"
#include "kernel/QRVException.h"

CKernelCallback::CKernelCallback() = default;

CKernelCallback::~CKernelCallback() {
    platform::MutexLock lock(m_queueMutex);
    m_moduleQueue.clear();
}

void CKernelCallback::PushModule(CModuleContainer* container) {
    QRV_TRY {
        bool post = false;
        {
            platform::MutexLock lock(m_queueMutex);
            m_moduleQueue.push_back(container);
            post = !m_posted;
            m_posted = true;
        }
        if (post && PostMessage(kWindowCodeModuleWaiting, 0) == 0) {
            // Nothing was posted (no window yet): the next message tries again.
            platform::MutexLock lock(m_queueMutex);
            m_posted = false;
        }
    }
    QRV_CATCH("CKernelCallback::PushModule()")
}

CModuleContainer* CKernelCallback::PopModule() {
    QRV_TRY {
        platform::MutexLock lock(m_queueMutex);
        if (m_moduleQueue.empty())
            return nullptr;
        CModuleContainer* container = m_moduleQueue.front();
        m_moduleQueue.pop_front();
        return container;
    }
    QRV_CATCH("CKernelCallback::PopModule()")
}

void CKernelCallback::ProcessConsoleMessage() {
    QRV_TRY {
        {
            // From here on a new message needs a post of its own.
            platform::MutexLock lock(m_queueMutex);
            m_posted = false;
        }
        const auto end = std::chrono::steady_clock::now() + GetTurnBudget();
        bool spent = false;
        try {
            // PopModule gives up the lock before returning, so other threads can push while a
            // container works. The time is checked after the work, so even a zero budget handles
            // one message per turn.
            while (CModuleContainer* container = PopModule()) {
                container->ProcessWaitingMessage();
                if (std::chrono::steady_clock::now() >= end) {
                    spent = true;
                    break;
                }
            }
        } catch (...) {
            // The flag is already clear here, so without this post the entries behind the failing
            // one would wait for the next PushModule.
            PostForWaiting(false);
            throw;
        }
        PostForWaiting(spent);
    }
    QRV_CATCH("CKernelCallback::ProcessConsoleMessage()")
}

void CKernelCallback::PostForWaiting(bool leftover) {
    {
        platform::MutexLock lock(m_queueMutex);
        // A push during the turn may have posted already, and a spent turn may still have emptied
        // the queue; neither needs another post.
        if (m_moduleQueue.empty() || m_posted)
            return;
        m_posted = true;
    }
    int posted = 0;
    if (!leftover) {
        posted = PostMessage(kWindowCodeModuleWaiting, 0);
    } else if (void* window = m_window.load()) {
        // This path bypasses PostMessage, so it adds the base itself: 1224 + 1 = 1225.
        posted = PostLeftoverMessage(window, kWindowMessageBase + kWindowCodeModuleWaiting,
                                     m_messageParameter.load(), 0);
    }
    // Also reached with no window set; a flag left true would suppress every later post.
    if (posted == 0) {
        platform::MutexLock lock(m_queueMutex);
        m_posted = false;
    }
}

std::size_t CKernelCallback::GetWaitingCount() {
    platform::MutexLock lock(m_queueMutex);
    return m_moduleQueue.size();
}

int CKernelCallback::PostMessage(DWORD code, DWORD value) {
    QRV_TRY {
        void* window = m_window.load();
        if (window == nullptr || code > kWindowCodeLast)
            return 0;
        return PostWindowMessage(window, kWindowMessageBase + code, m_messageParameter.load(), value);
    }
    QRV_CATCH("CKernelCallback::PostMessage()")
}

void CKernelCallback::RemoveModule(CModuleContainer* container) {
    platform::MutexLock lock(m_queueMutex);
    // A container with three waiting messages has three entries, and all of them must go.
    m_moduleQueue.erase(std::remove(m_moduleQueue.begin(), m_moduleQueue.end(), container),
                        m_moduleQueue.end());
}
