/*
 * Runs a worker thread over a locked queue whose semaphore tells it when to look. PushMessage
 * appends and counts; Run repeats ThreadMainLoop, which waits for a count, pops one message and
 * hands it to ProcessMessage. The running flag gates both ends: cleared, it makes PushMessage
 * refuse and the loop finish. Stopping clears the flag, wakes the thread with a marker, then
 * joins.
 */
#include "kernel/MessageThread.h"

#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

// The top of every worker thread: the trace goes to standard error and the thread ends.
void ReportThreadFailure(CQRVExceptionPtr exception) {
    ReportException("Thread ended by an exception", std::move(exception));
}

}  // namespace

CQRVMessageThread::CQRVMessageThread() = default;

CQRVMessageThread::~CQRVMessageThread() {
    QRVRunOutermost(
        "CQRVMessageThread::~CQRVMessageThread()",
        [this] {
            CQRVMessageThread::Stop();
            ClearMessageQueue();
        },
        ReportTo("Thread not stopped cleanly"));
}

// The flag is set before the thread exists, because Run tests it first and would end at once on 0.
// A thread that has ended but was not joined still counts as joinable, so a new start needs Stop
// first.
void CQRVMessageThread::StartThread() {
    QRV_TRY {
        if (m_thread.joinable())
            return;
        m_running.store(1);
        m_thread = std::thread([this] { Run(); });
    }
    QRV_CATCH("CQRVMessageThread::StartThread()")
}

// The exchange lets one caller alone queue the marker. Clearing the flag must come first: a thread
// woken with the flag still set could consume the marker and wait again with nothing left to wake
// it.
bool CQRVMessageThread::BeginStop(std::unique_ptr<CMessage> stopMarker) {
    if (m_running.exchange(0) == 0)
        return false;
    AddMessageToQueue(std::move(stopMarker));
    return true;
}

void CQRVMessageThread::JoinThread() {
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void CQRVMessageThread::Stop() {
    QRV_TRY {
        BeginStop(std::make_unique<CMessage>(0, 0, 0, 0));
        // Also joins a thread that an exception has ended.
        JoinThread();
    }
    QRV_CATCH("CQRVMessageThread::Stop()")
}

BOOL CQRVMessageThread::PushMessage(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        if (!message)
            return 0;
        if (!IsRunning())
            return 0;  // the message is deleted here
        AddMessageToQueue(std::move(message));
        return 1;
    }
    QRV_CATCH("CQRVMessageThread::PushMessage()")
}

// Does not test the running flag, so BeginStop can still queue its marker after clearing it.
void CQRVMessageThread::AddMessageToQueue(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        {
            platform::MutexLock lock(m_queueMutex);
            m_queue.push_back(std::move(message));
        }
        m_messageCount.release();
    }
    QRV_CATCH("CQRVMessageThread::AddMessageToQueue()")
}

std::unique_ptr<CMessage> CQRVMessageThread::PopMessage() {
    QRV_TRY {
        std::unique_ptr<CMessage> message;
        {
            platform::MutexLock lock(m_queueMutex);
            if (m_queue.empty())
                return nullptr;
            message = std::move(m_queue.front());
            m_queue.pop_front();
        }
        message->Reset();
        return message;
    }
    QRV_CATCH("CQRVMessageThread::PopMessage()")
}

bool CQRVMessageThread::HasQueuedMessages() const {
    platform::MutexLock lock(m_queueMutex);
    return !m_queue.empty();
}

// The swapped-out messages are destroyed after the mutex is released. With three cleared, three
// counts remain, and PopMessage returns null for those that find nothing.
void CQRVMessageThread::ClearMessageQueue() {
    QRV_TRY {
        std::deque<std::unique_ptr<CMessage>> doomed;
        {
            platform::MutexLock lock(m_queueMutex);
            doomed.swap(m_queue);
        }
    }
    QRV_CATCH("CQRVMessageThread::ClearMessageQueue()")
}

void CQRVMessageThread::Run() {
    bool ended = QRVRunOutermost(
        "CQRVMessageThread::Run()",
        [this] {
            while (IsRunning())
                ThreadMainLoop();
        },
        ReportThreadFailure);
    // A later Stop then queues no marker but still joins.
    if (!ended)
        m_running.store(0);  // later messages are deleted at delivery, not left to pile up
}

void CQRVMessageThread::ThreadMainLoop() {
    QRV_TRY {
        WaitForMessage();
        if (!IsRunning())
            return;
        std::unique_ptr<CMessage> message = PopMessage();
        if (message)
            ProcessMessage(std::move(message));
    }
    QRV_CATCH("CQRVMessageThread::ThreadMainLoop()")
}

void CQRVMessageThread::ProcessMessage(std::unique_ptr<CMessage> /*message*/) {}
