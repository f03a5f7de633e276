// The message codes of the kernel: 1 to 56 are services between modules and their kernel, 4096
// and up pass between kernels. Their bodies cross programs, so the numbers never change.
#pragma once

#include "platform/Types.h"

// In a namespace because several codes share their names with the operations that send them
// (KernelMessage::StopModule, CModuleContainer::StopModule).
namespace KernelMessage {
enum KernelMessageId : WORD {
    AllModules = 1,
    ModifyModule = 2,
    ModuleRecord = 3,
    ModuleInitialized = 4,
    SetTimerInterval = 48,
    TimerEvent = 49,
    KeyboardHook = 50,
    KeyboardEvent = 51,
    EnableWaiting = 52,
    SwitchSetup = 54,
    SwitchConsole = 55,
    ActivateConsole = 56,
    KeepAlive = 4096,
    ConnectionAccept = 4097,
    ConnectionOpen = 4098,
    ConnectionOpened = 4099,
    ConnectionClose = 4100,
    ConnectionCloseAll = 4101,
    RequestShutdown = 4112,
    ModuleConfiguration = 4113,
    StartAllModules = 4114,
    StartModule = 4115,
    StopModule = 4116,
    ModifyRemoteModule = 4117,
    ModifyLocalModule = 4118,
    ModifyLanguage = 4123,
    ModifyPassword = 4124,
    // The server's password check of a peer on another computer (see CPasswordCheck).
    PasswordChallenge = 4125,
    PasswordCheck = 4126,
    PasswordResult = 4127,
};
}  // namespace KernelMessage
using KernelMessage::KernelMessageId;

// Module types the kernel itself knows: the kernel of a program, the file server and the web
// server (both may be redirected to another program).
inline constexpr WORD kKernelModuleType = 0;
inline constexpr WORD kFileServerModuleType = 1;
inline constexpr WORD kWebServerModuleType = 2;

// The "no module" address: a module that is connected to nobody, a container awaiting no reply.
inline constexpr WORD kNoModuleType = 0xFFFF;
inline constexpr DWORD kNoModuleProcess = 0;
inline constexpr DWORD kNoModuleComputer = 0xFFFFFFFF;

// Program types given to CreateKernel.
inline constexpr DWORD kProgramTypeServer = 1;
inline constexpr DWORD kProgramTypeConsole = 8;
