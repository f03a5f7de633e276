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
        {
            platform::MutexLock lock(m_queueMutex);
            m_moduleQueue.push_back(container);
        }
        PostMessage(kWindowCodeModuleWaiting, 0);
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
        while (CModuleContainer* container = PopModule())
            container->ProcessWaitingMessage();
    }
    QRV_CATCH("CKernelCallback::ProcessConsoleMessage()")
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
    m_moduleQueue.erase(std::remove(m_moduleQueue.begin(), m_moduleQueue.end(), container),
                        m_moduleQueue.end());
}
