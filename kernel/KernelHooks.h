// CKernelHooks: the keyboard hooks of a program. A module claims a key with a KeyboardHook
// message (CBaseModule::SetKeyboadHook); from then on every press of that key in the program's
// windows reaches the module as a KeyboardEvent with the time of the press. The same hook turns
// Ctrl+F1 .. Ctrl+F10 into SwitchSetup requests to the kernel and keeps Ctrl+F4 from the windows.
//
// Every program creates the service; only a console installs the hook (StartKeyboardHooks). The
// GUI program's application-wide key filter feeds KeyboardHookProc, which reaches the installed
// service through one process-wide pointer, as a platform hook procedure would.
//
// Keys are the platform-neutral virtual-key codes of VirtualKey below; the GUI layer maps its own
// key codes onto them.
//
// Ownership: the kernel owns the service (CKernelServices) and outlives it; the service owns its
// registered keys. Messages it makes go into the kernel's queue, which owns them from then on.
//
// Threads:
//  - ProcessKernelMessage, AddKey and RemoveKey run on the kernel thread.
//  - KeyboardHookProc, CheckKey and SwitchSetup run on the hooked (user-interface) thread.
//  - StartKeyboardHooks runs on the thread that starts the kernel's services, StopKeyboardHooks
//    on the kernel thread, the destructor on the thread that destroys the kernel.
//  The key map and the last event are guarded by m_keysMutex. The process-wide pointer is
//  guarded by a mutex of its own that KeyboardHookProc holds for its whole call, so a service
//  that is stopped or destroyed is never entered again once Stop or the destructor returned.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "kernel/KernelServices.h"
#include "platform/Mutex.h"
#include "platform/Types.h"

class CQRVMessageThread;

// Virtual-key codes: the values modules register and find in KeyboardEvent messages. They cross
// programs in messages, so they never change.
namespace VirtualKey {
inline constexpr WORD kBack = 0x08;
inline constexpr WORD kTab = 0x09;
inline constexpr WORD kClear = 0x0C;
inline constexpr WORD kReturn = 0x0D;
inline constexpr WORD kShift = 0x10;
inline constexpr WORD kControl = 0x11;
inline constexpr WORD kMenu = 0x12;  // Alt
inline constexpr WORD kPause = 0x13;
inline constexpr WORD kCapital = 0x14;
inline constexpr WORD kEscape = 0x1B;
inline constexpr WORD kSpace = 0x20;
inline constexpr WORD kPrior = 0x21;  // Page Up
inline constexpr WORD kNext = 0x22;   // Page Down
inline constexpr WORD kEnd = 0x23;
inline constexpr WORD kHome = 0x24;
inline constexpr WORD kLeft = 0x25;
inline constexpr WORD kUp = 0x26;
inline constexpr WORD kRight = 0x27;
inline constexpr WORD kDown = 0x28;
inline constexpr WORD kSelect = 0x29;
inline constexpr WORD kPrint = 0x2A;
inline constexpr WORD kSnapshot = 0x2C;  // Print Screen
inline constexpr WORD kInsert = 0x2D;
inline constexpr WORD kDelete = 0x2E;
inline constexpr WORD kHelp = 0x2F;
inline constexpr WORD k0 = 0x30;  // '0' .. '9' are 0x30 .. 0x39
inline constexpr WORD kA = 0x41;  // 'A' .. 'Z' are 0x41 .. 0x5A
inline constexpr WORD kLeftWindows = 0x5B;
inline constexpr WORD kApps = 0x5D;     // context-menu key
inline constexpr WORD kNumpad0 = 0x60;  // numeric keypad 0 .. 9 are 0x60 .. 0x69
inline constexpr WORD kMultiply = 0x6A;
inline constexpr WORD kAdd = 0x6B;
inline constexpr WORD kSeparator = 0x6C;
inline constexpr WORD kSubtract = 0x6D;
inline constexpr WORD kDecimal = 0x6E;
inline constexpr WORD kDivide = 0x6F;
inline constexpr WORD kF1 = 0x70;  // F1 .. F24 are 0x70 .. 0x87
inline constexpr WORD kF2 = 0x71;
inline constexpr WORD kF3 = 0x72;
inline constexpr WORD kF4 = 0x73;
inline constexpr WORD kF5 = 0x74;
inline constexpr WORD kF6 = 0x75;
inline constexpr WORD kF7 = 0x76;
inline constexpr WORD kF8 = 0x77;
inline constexpr WORD kF9 = 0x78;
inline constexpr WORD kF10 = 0x79;
inline constexpr WORD kF11 = 0x7A;
inline constexpr WORD kF12 = 0x7B;
inline constexpr WORD kF24 = 0x87;
inline constexpr WORD kNumLock = 0x90;
inline constexpr WORD kScroll = 0x91;
// Punctuation keys, by their place on a US keyboard.
inline constexpr WORD kOem1 = 0xBA;       // ;:
inline constexpr WORD kOemPlus = 0xBB;    // =+
inline constexpr WORD kOemComma = 0xBC;   // ,<
inline constexpr WORD kOemMinus = 0xBD;   // -_
inline constexpr WORD kOemPeriod = 0xBE;  // .>
inline constexpr WORD kOem2 = 0xBF;       // /?
inline constexpr WORD kOem3 = 0xC0;       // `~
inline constexpr WORD kOem4 = 0xDB;       // [{
inline constexpr WORD kOem5 = 0xDC;       // \|
inline constexpr WORD kOem6 = 0xDD;       // ]}
inline constexpr WORD kOem7 = 0xDE;       // '"
}  // namespace VirtualKey

class CKernelHooks : public CKernelKeyboardHooks {
public:
    // Where the time of a press comes from; GetQRVTimeOfDay in the programs.
    using Clock = std::function<QRVTIME()>;

    // Key flags bit: the key is being released (a press, auto-repeat included, has it clear).
    static constexpr DWORD kKeyFlagReleased = 0x80000000;
    // Presses of the same key closer together than this (microseconds) are dropped.
    static constexpr QRVTIME kRepeatInterval = 100000;

    // `kernel` receives the KeyboardEvent and SwitchSetup messages and must outlive the service.
    explicit CKernelHooks(CQRVMessageThread& kernel, Clock clock = nullptr);
    // Uninstalls the hook when installed and deletes every registered key.
    ~CKernelHooks() override;

    CKernelHooks(const CKernelHooks&) = delete;
    CKernelHooks& operator=(const CKernelHooks&) = delete;

    // CKernelKeyboardHooks
    // Makes this service the one KeyboardHookProc feeds (replacing any other). The argument is
    // the platform's module instance and has no use here.
    void StartKeyboardHooks(int hookArgument) override;
    // KeyboardHookProc no longer reaches this service; nothing when it is not installed.
    void StopKeyboardHooks() override;
    // A KeyboardHook message: add flag (32-bit, not 0 = register) and virtual key (32-bit).
    void ProcessKernelMessage(std::unique_ptr<CMessage> message) override;

    // Kernel thread: registers the key at the message's read position for the message's source
    // address; a key already registered keeps its first owner.
    void AddKey(CMessage& message);
    // Kernel thread: releases the key at the message's read position, whoever asks.
    void RemoveKey(CMessage& message);

    // Hooked thread: sends a KeyboardEvent for a registered key, unless the same key sent one
    // less than kRepeatInterval ago.
    void CheckKey(WORD virtualKey, DWORD keyFlags);
    // Hooked thread: asks the kernel for setup `index` (0 for F1 .. 9 for F10).
    void SwitchSetup(DWORD index);

    bool IsHookInstalled() const;

    // The hook procedure, for every key press and release of the hooked thread. Returns 1 when
    // the key must not reach the window (Ctrl+F4), else 0. Does nothing and returns 0 while no
    // service is installed.
    static int KeyboardHookProc(WORD virtualKey, DWORD keyFlags, bool controlDown);
    // True when KeyboardHookProc would swallow this key press now; lets a GUI filter also stop
    // the key's shortcut processing, which the platform runs before the press itself.
    static bool IsKeySwallowed(WORD virtualKey, bool controlDown);

private:
    struct RegisteredKey {
        WORD key = 0;
        WORD moduleType = 0;
        DWORD processId = 0;
        DWORD computerAddress = 0;
    };

    CQRVMessageThread& m_kernel;
    Clock m_clock;

    mutable platform::Mutex m_keysMutex;
    std::map<WORD, RegisteredKey> m_keys GUARDED_BY(m_keysMutex);
    QRVTIME m_lastTime GUARDED_BY(m_keysMutex) = 0;
    WORD m_lastKey GUARDED_BY(m_keysMutex) = 0;
};
