/*
 * Keeps a map from key to the module that claimed it and turns key presses into messages on the
 * kernel's queue. Claims and releases arrive through ProcessKernelMessage, while presses enter
 * through the static KeyboardHookProc, which finds the installed service and calls CheckKey and,
 * for Ctrl with a setup key, SwitchSetup. Where both locks are needed, g_hookMutex is taken before
 * m_keysMutex; keep that order to avoid a deadlock.
 */
#include "kernel/KernelHooks.h"

#include "kernel/Format.h"
#include "kernel/KernelMessageId.h"
#include "kernel/Message.h"
#include "kernel/MessageThread.h"
#include "kernel/QRVException.h"
#include "platform/Mutex.h"

namespace {

// The installed service: what a platform hook procedure would reach through its global pointer.
// KeyboardHookProc holds the mutex while it runs, so uninstalling waits for a running call.
platform::Mutex g_hookMutex;
CKernelHooks* g_installedHooks GUARDED_BY(g_hookMutex) = nullptr;

// The range is inclusive, 0x70 to 0x79, so F11 (0x7A) is no setup key.
bool IsSetupKey(WORD virtualKey) {
    return virtualKey >= VirtualKey::kF1 && virtualKey <= VirtualKey::kF10;
}

}  // namespace

// An empty clock falls back to GetQRVTimeOfDay, so CheckKey can call m_clock without testing it.
CKernelHooks::CKernelHooks(CQRVMessageThread& kernel, Clock clock)
    : m_kernel(kernel), m_clock(clock ? std::move(clock) : Clock(&GetQRVTimeOfDay)) {}

CKernelHooks::~CKernelHooks() {
    platform::MutexLock lock(g_hookMutex);
    // Another service may have taken over the pointer since; clearing it unconditionally would
    // uninstall that one.
    if (g_installedHooks == this)
        g_installedHooks = nullptr;
}

void CKernelHooks::StartKeyboardHooks(int /*hookArgument*/) {
    QRV_TRY {
        platform::MutexLock lock(g_hookMutex);
        g_installedHooks = this;
    }
    QRV_CATCH("CKernelHooks::StartKeyboardHooks()")
}

void CKernelHooks::StopKeyboardHooks() {
    QRV_TRY {
        platform::MutexLock lock(g_hookMutex);
        if (g_installedHooks == this)
            g_installedHooks = nullptr;
    }
    QRV_CATCH("CKernelHooks::StopKeyboardHooks()")
}

bool CKernelHooks::IsHookInstalled() const {
    platform::MutexLock lock(g_hookMutex);
    return g_installedHooks == this;
}

// Reading the flag moves the read position on to the key, which AddKey or RemoveKey reads next.
// The message is deleted when this returns.
void CKernelHooks::ProcessKernelMessage(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        DWORD add = 0;
        *message >> add;
        if (add != 0)
            AddKey(*message);
        else
            RemoveKey(*message);
    }
    QRV_CATCH("CKernelHooks::ProcessKernelMessage()")
}

// The owner's address comes from the message's source, not its body, so a module claims keys for
// the address it sends from. Only the low 16 bits of the key count.
void CKernelHooks::AddKey(CMessage& message) {
    QRV_TRY {
        DWORD virtualKey = 0;
        message >> virtualKey;
        RegisteredKey entry;
        entry.key = static_cast<WORD>(virtualKey);
        entry.moduleType = message.GetSourceType();
        entry.processId = message.GetSourceProcess();
        entry.computerAddress = message.GetSourceComputer();
        platform::MutexLock lock(m_keysMutex);
        m_keys.try_emplace(entry.key, entry);  // the first module keeps the key
    }
    QRV_CATCH("CKernelHooks::AddKey()")
}

// Cuts the key to 16 bits just as AddKey does, so both find the same entry. Releasing an
// unregistered key does nothing.
void CKernelHooks::RemoveKey(CMessage& message) {
    QRV_TRY {
        DWORD virtualKey = 0;
        message >> virtualKey;
        platform::MutexLock lock(m_keysMutex);
        m_keys.erase(static_cast<WORD>(virtualKey));
    }
    QRV_CATCH("CKernelHooks::RemoveKey()")
}

// Copies the owner under the lock and queues the event after releasing it, so a RemoveKey in
// between does not stop that event. A dropped press leaves m_lastTime alone, so a held key still
// gets through: with presses at 0, 40, 80 and 120 ms, the first and last are sent. Only the last
// key sent is remembered, so A, B, A in quick succession sends all three.
void CKernelHooks::CheckKey(WORD virtualKey, DWORD /*keyFlags*/) {
    QRV_TRY {
        RegisteredKey target;
        QRVTIME now = 0;
        {
            platform::MutexLock lock(m_keysMutex);
            auto found = m_keys.find(virtualKey);
            if (found == m_keys.end())
                return;
            target = found->second;
            now = m_clock();
            // Auto-repeat gives at most ten events a second. The clock is the wall clock: when it
            // is set back, the press counts as new rather than silencing the key until the clock
            // has caught up again.
            if (virtualKey == m_lastKey && now >= m_lastTime && now - m_lastTime < kRepeatInterval)
                return;
            m_lastTime = now;
            m_lastKey = virtualKey;
        }
        auto event = std::make_unique<CMessage>(KernelMessage::KeyboardEvent, target.moduleType,
                                                target.processId, target.computerAddress);
        *event << now << static_cast<DWORD>(virtualKey);
        m_kernel.PushMessage(std::move(event));
    }
    QRV_CATCH("CKernelHooks::CheckKey()")
}

// Process and computer 0 with the kernel's module type address the request to the kernel rather
// than to a module.
void CKernelHooks::SwitchSetup(DWORD index) {
    QRV_TRY {
        auto message = std::make_unique<CMessage>(KernelMessage::SwitchSetup, kKernelModuleType, 0, 0);
        *message << index;
        m_kernel.PushMessage(std::move(message));
    }
    QRV_CATCH("CKernelHooks::SwitchSetup()")
}

// A setup key that is also registered yields both messages, as CheckKey runs first. Ctrl+F4 asks
// for setup 0x73 - 0x70 = 3 and returns 1; Ctrl+F5 asks for setup 4 but returns 0, so the window
// still sees it. CheckKey and SwitchSetup run under g_hookMutex and must not call anything that
// takes it again.
int CKernelHooks::KeyboardHookProc(WORD virtualKey, DWORD keyFlags, bool controlDown) {
    QRV_TRY {
        platform::MutexLock lock(g_hookMutex);
        CKernelHooks* hooks = g_installedHooks;
        if (hooks == nullptr || (keyFlags & kKeyFlagReleased) != 0)
            return 0;
        hooks->CheckKey(virtualKey, keyFlags);
        if (!IsSetupKey(virtualKey))
            return 0;
        if (controlDown)
            hooks->SwitchSetup(virtualKey - VirtualKey::kF1);
        return controlDown && virtualKey == VirtualKey::kF4 ? 1 : 0;
    }
    QRV_CATCH("CKernelHooks::KeyboardHookProc()")
}

// Sends nothing, so asking before the press does not produce a second event. The key test must
// stay the same as the one in KeyboardHookProc's return value.
bool CKernelHooks::IsKeySwallowed(WORD virtualKey, bool controlDown) {
    QRV_TRY {
        platform::MutexLock lock(g_hookMutex);
        return g_installedHooks != nullptr && controlDown && virtualKey == VirtualKey::kF4;
    }
    QRV_CATCH("CKernelHooks::IsKeySwallowed()")
}
