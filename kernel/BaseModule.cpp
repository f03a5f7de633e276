#include "kernel/BaseModule.h"

#include "kernel/KernelMessageId.h"
#include "kernel/QRVException.h"

CBaseModule::CBaseModule()
    : m_connectedType(kNoModuleType),
      m_connectedProcess(kNoModuleProcess),
      m_connectedComputer(kNoModuleComputer) {}

CBaseModule::~CBaseModule() = default;

void CBaseModule::SetContainer(CModuleContainerOperations* operations, const platform::SharedLibrary* library,
                               BOOL grantRequest, BOOL grantDockableWindow) {
    m_container = operations;
    m_library = library;
    m_grantRequest = grantRequest;
    m_grantDockableWindow = grantDockableWindow;
}

void CBaseModule::Send(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        if (m_container != nullptr && message)
            m_container->KernelSendMessage(std::move(message));
    }
    QRV_CATCH("CBaseModule::Send()")
}

void CBaseModule::Send(WORD code) {
    QRV_TRY {
        Send(std::make_unique<CMessage>(code, this));
    }
    QRV_CATCH("CBaseModule::Send()")
}

void CBaseModule::Send(WORD code, WORD moduleType, DWORD processId, DWORD computerAddress) {
    QRV_TRY {
        Send(std::make_unique<CMessage>(code, moduleType, processId, computerAddress));
    }
    QRV_CATCH("CBaseModule::Send()")
}

void CBaseModule::SendThreadMessage(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        if (m_container != nullptr && message)
            m_container->ThreadSendMessage(std::move(message));
    }
    QRV_CATCH("CBaseModule::SendThreadMessage()")
}

void CBaseModule::SendModifyModule(WORD moduleType, int start) {
    QRV_TRY {
        if (m_container != nullptr)
            m_container->StartStopModule(moduleType, start);
    }
    QRV_CATCH("CBaseModule::SendModifyModule()")
}

void CBaseModule::SetConnected(WORD moduleType, DWORD processId, DWORD computerAddress) {
    QRV_TRY {
        m_connectedType = moduleType;
        m_connectedProcess = processId;
        m_connectedComputer = computerAddress;
    }
    QRV_CATCH("CBaseModule::SetConnected()")
}

void CBaseModule::GetAllModules() {
    QRV_TRY {
        Send(KernelMessage::AllModules, kKernelModuleType, 0, 0);
        SetConnected(kNoModuleType, kNoModuleProcess, kNoModuleComputer);
        m_moduleList = 0;
    }
    QRV_CATCH("CBaseModule::GetAllModules()")
}

void CBaseModule::EnableWaiting(int enable) {
    QRV_TRY {
        auto message = std::make_unique<CMessage>(KernelMessage::EnableWaiting, kKernelModuleType, 0, 0);
        *message << enable;
        Send(std::move(message));
    }
    QRV_CATCH("CBaseModule::EnableWaiting()")
}

void CBaseModule::SetKeyboadHook(DWORD virtualKey, int add) {
    QRV_TRY {
        auto message = std::make_unique<CMessage>(KernelMessage::KeyboardHook, kKernelModuleType, 0, 0);
        *message << add << virtualKey;
        Send(std::move(message));
    }
    QRV_CATCH("CBaseModule::SetKeyboadHook()")
}

void CBaseModule::SetTimerInterval(int milliseconds) {
    QRV_TRY {
        auto message = std::make_unique<CMessage>(KernelMessage::SetTimerInterval, kKernelModuleType, 0, 0);
        *message << milliseconds;
        Send(std::move(message));
    }
    QRV_CATCH("CBaseModule::SetTimerInterval()")
}

std::unique_ptr<CMessage> CBaseModule::KernelRequestMessage(std::unique_ptr<CMessage> request) {
    if (m_container == nullptr || !m_grantRequest)
        return nullptr;
    return m_container->KernelRequestMessage(std::move(request));
}

void* CBaseModule::KernelCreateDockableWindow(const std::string& title, DWORD value1, DWORD value2,
                                              DWORD value3, DWORD value4, DWORD value5) {
    if (m_container == nullptr || !m_grantDockableWindow)
        return nullptr;
    return m_container->KernelCreateDockableWindow(title, value1, value2, value3, value4, value5);
}

void CBaseModule::ProcessKernelMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case KernelMessage::AllModules:
                OnAllModules(message);
                break;
            case KernelMessage::ModifyModule:
                OnModifyModule(message);
                break;
            case KernelMessage::ModuleRecord:
                OnInitialize(message);
                break;
            case KernelMessage::TimerEvent:
                OnTimerEvent(message);
                break;
            case KernelMessage::KeyboardEvent:
                OnKeyboardEvent(message);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CBaseModule::ProcessKernelMessage()")
}

void CBaseModule::OnInitialize(CMessage& message) {
    QRV_TRY {
        WORD moduleType = 0;
        std::string name;
        DWORD kernelVersion = 0;
        DWORD moduleVersion = 0;
        DWORD programType = 0;
        int userInterface = 0;
        int running = 0;
        DWORD flags = 0;
        message >> moduleType >> name >> kernelVersion >> moduleVersion >> programType >> userInterface >>
            running >> flags;
        m_moduleType = moduleType;
        m_name = std::move(name);
        m_kernelVersion = kernelVersion;
        m_moduleVersion = moduleVersion;
        m_programType = programType;
        m_userInterface = userInterface;
        m_flags = flags;

        OnInitialize();
        GetAllModules();
        Send(KernelMessage::ModuleInitialized, kKernelModuleType, 0, 0);
    }
    QRV_CATCH("CBaseModule::OnInitialize()")
}

void CBaseModule::OnAllModules(CMessage& message) {
    QRV_TRY {
        m_moduleList = 1;
        DWORD computers = 0;
        message >> computers;
        for (DWORD c = 0; c < computers; ++c) {
            DWORD computerAddress = 0;
            DWORD processes = 0;
            message >> computerAddress >> processes;
            for (DWORD p = 0; p < processes; ++p) {
                DWORD processId = 0;
                DWORD modules = 0;
                message >> processId >> modules;
                for (DWORD m = 0; m < modules; ++m)
                    ModifyModule(computerAddress, processId, message);
            }
        }
    }
    QRV_CATCH("CBaseModule::OnAllModules()")
}

void CBaseModule::OnModifyModule(CMessage& message) {
    QRV_TRY {
        DWORD computerAddress = 0;
        DWORD processId = 0;
        message >> computerAddress >> processId;
        ModifyModule(computerAddress, processId, message);
    }
    QRV_CATCH("CBaseModule::OnModifyModule()")
}

void CBaseModule::ModifyModule(DWORD computerAddress, DWORD processId, CMessage& message) {
    QRV_TRY {
        if (!m_moduleList)
            return;  // the list that is on its way carries this module's state
        WORD moduleType = 0;
        std::string name;
        DWORD kernelVersion = 0;
        DWORD moduleVersion = 0;
        DWORD programType = 0;
        int userInterface = 0;
        int running = 0;
        message >> moduleType >> name >> kernelVersion >> moduleVersion >> programType >> userInterface >>
            running;
        OnModifyModule(moduleType, processId, computerAddress, running);
    }
    QRV_CATCH("CBaseModule::ModifyModule()")
}

void CBaseModule::OnTimerEvent(CMessage& /*message*/) {
    QRV_TRY {
        OnTimer();
    }
    QRV_CATCH("CBaseModule::OnTimerEvent()")
}

void CBaseModule::OnKeyboardEvent(CMessage& message) {
    QRV_TRY {
        QRVTIME time = 0;
        DWORD virtualKey = 0;
        message >> time >> virtualKey;
        OnKeyboard(virtualKey, time);
    }
    QRV_CATCH("CBaseModule::OnKeyboardEvent()")
}
