#include "kernel/TimerThread.h"

#include <chrono>

#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/KernelMessageId.h"
#include "kernel/QRVException.h"

CTimerClock::~CTimerClock() = default;

bool CSteadyTimerClock::Sleep(DWORD milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    platform::MutexLock lock(m_mutex);
    while (!m_interrupt) {
        if (m_interrupted.wait_until(lock.Native(), deadline) == std::cv_status::timeout)
            return !m_interrupt;
    }
    return false;
}

void CSteadyTimerClock::Interrupt() {
    {
        platform::MutexLock lock(m_mutex);
        m_interrupt = true;
    }
    m_interrupted.notify_all();
}

void CSteadyTimerClock::Resume() {
    platform::MutexLock lock(m_mutex);
    m_interrupt = false;
}

CTimerThread::CTimerThread(CQRVMessageThread& kernel, DWORD ownProcessId, DWORD ownAddress,
                           std::unique_ptr<CTimerClock> clock)
    : m_kernel(kernel),
      m_ownProcessId(ownProcessId),
      m_ownAddress(ownAddress),
      m_clock(clock ? std::move(clock) : std::make_unique<CSteadyTimerClock>()) {}

CTimerThread::~CTimerThread() {
    // The thread uses the clock and the clients: it ends before they go.
    QRVRunOutermost(
        "CTimerThread::~CTimerThread()", [this] { CTimerThread::Stop(); },
        ReportTo("Timer service not stopped cleanly"));
}

void CTimerThread::Start() {
    QRV_TRY {
        if (IsRunning())
            return;
        TraceMessage("   - Timer service started.\r\n");
        m_clock->Resume();
        StartThread();
    }
    QRV_CATCH("CTimerThread::Start()")
}

void CTimerThread::Stop() {
    QRV_TRY {
        bool wasRunning = BeginStop(std::make_unique<CMessage>(0, 0, 0, 0));
        m_clock->Interrupt();
        // Also joins a thread that an exception has ended.
        JoinThread();
        if (wasRunning)
            TraceMessage("   - Timer service stopped.\r\n");
    }
    QRV_CATCH("CTimerThread::Stop()")
}

BOOL CTimerThread::PushMessage(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        return CQRVMessageThread::PushMessage(std::move(message));
    }
    QRV_CATCH("CTimerThread::PushMessage()")
}

void CTimerThread::ThreadMainLoop() {
    QRV_TRY {
        m_clock->Sleep(CTimeClient::kTickMilliseconds);
        if (!IsRunning())
            return;
        if (std::unique_ptr<CMessage> message = PopMessage()) {
            // The queue counts every message on the semaphore; this loop never waits on it, so
            // the count is taken here to keep it level with the queue.
            WaitForMessage();
            // A message from a module that is short or damaged costs that message, not the timers
            // of every other module.
            QRVRunOutermost(
                "CTimerThread::ThreadMainLoop()", [&] { ProcessMessage(std::move(message)); },
                ReportTo("Timer request dropped"));
        }
        for (const std::unique_ptr<CTimeClient>& client : m_clients) {
            std::unique_ptr<CMessage> event = client->CheckTimer();
            if (!event)
                continue;
            event->SetSpecial(kKernelModuleType, m_ownProcessId, m_ownAddress, 0, 0, 0);
            m_kernel.PushMessage(std::move(event));
        }
    }
    QRV_CATCH("CTimerThread::ThreadMainLoop()")
}

void CTimerThread::ProcessMessage(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        if (message->GetCode() != KernelMessage::SetTimerInterval)
            return;
        int interval = 0;
        *message >> interval;
        const WORD type = message->GetSourceType();
        const DWORD process = message->GetSourceProcess();
        const DWORD computer = message->GetSourceComputer();
        if (interval <= 0) {
            std::erase_if(m_clients, [&](const std::unique_ptr<CTimeClient>& client) {
                return client->Matches(type, process, computer);
            });
            return;
        }
        GetClient(type, process, computer)
            ->SetPeriod(interval < static_cast<int>(CTimeClient::kTickMilliseconds)
                            ? CTimeClient::kTickMilliseconds
                            : static_cast<DWORD>(interval));
    }
    QRV_CATCH("CTimerThread::ProcessMessage()")
}

CTimeClient* CTimerThread::GetClient(WORD moduleType, DWORD processId, DWORD computerAddress) {
    QRV_TRY {
        for (const std::unique_ptr<CTimeClient>& client : m_clients)
            if (client->Matches(moduleType, processId, computerAddress))
                return client.get();
        m_clients.push_back(std::make_unique<CTimeClient>(moduleType, processId, computerAddress));
        return m_clients.back().get();
    }
    QRV_CATCH("CTimerThread::GetClient()")
}
