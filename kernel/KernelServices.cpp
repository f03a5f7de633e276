#include "kernel/KernelServices.h"

#include "kernel/KernelHooks.h"
#include "kernel/KernelMessageId.h"
#include "kernel/KernelThread.h"
#include "kernel/SocketListener.h"
#include "kernel/TimeServer.h"
#include "kernel/TimerThread.h"
#include "kernel/UDPServer.h"

CKernelServices CreateKernelServices(CKernelThread& kernel, DWORD programType) {
    CKernelServices services;
    // Timer, time and discovery services; the time and discovery settings live in the kernel's
    // settings file.
    services.timerThread =
        std::make_unique<CTimerThread>(kernel, kernel.GetOwnProcessId(), kernel.GetLocalAddress());
    services.timeServer = std::make_unique<CTimeServer>(
        CTimeServiceSettings::Read(*kernel.GetSettings(), CKernelThread::kSettingsSection));
    services.discovery = std::make_unique<CUDPServer>(
        programType, CDiscoverySettings::Read(*kernel.GetSettings(), CKernelThread::kSettingsSection));
    // Every program keeps the registered keys; only a console's StartServices installs the hook.
    services.keyboardHooks = std::make_unique<CKernelHooks>(kernel);
    // Consoles connect; only a server listens for connections.
    if (programType != kProgramTypeConsole)
        services.listener = std::make_unique<CSocketListener>(&kernel);
    return services;
}
