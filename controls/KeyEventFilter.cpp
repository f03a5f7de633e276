/*
 * Translates keyboard events into virtual-key codes for CKernelHooks and stops those the hooks
 * swallow. Between Install and Uninstall, Qt calls eventFilter ahead of the receiver for the
 * events of the application's objects. A shortcut override only asks whether the key would be
 * swallowed; a press or release that arrives at a window runs the hook procedure. GetVirtualKey
 * does the translation, and its result 0 lets a key pass without asking the hooks.
 */
#include "controls/KeyEventFilter.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>

#include "kernel/ErrorReporter.h"
#include "kernel/KernelCallback.h"
#include "kernel/KernelHooks.h"
#include "kernel/QRVException.h"

namespace {

// One row of the lookup tables below. Several Qt keys may share a code, since Qt names the typed
// character and the code names the key: Key_Semicolon and Key_Colon both give kOem1. The search
// stops at the first match, so a second row for the same Qt key in one table would never be
// reached.
struct KeyMapping {
    int qtKey;
    WORD virtualKey;
};

// Keys whose code does not follow from a range below. Punctuation is mapped by its place on a US
// keyboard, shifted or not.
constexpr KeyMapping kKeys[] = {
    {Qt::Key_Backspace, VirtualKey::kBack},
    {Qt::Key_Tab, VirtualKey::kTab},
    {Qt::Key_Backtab, VirtualKey::kTab},
    {Qt::Key_Clear, VirtualKey::kClear},
    {Qt::Key_Return, VirtualKey::kReturn},
    {Qt::Key_Enter, VirtualKey::kReturn},
    {Qt::Key_Shift, VirtualKey::kShift},
    {Qt::Key_Control, VirtualKey::kControl},
    {Qt::Key_Alt, VirtualKey::kMenu},
    {Qt::Key_AltGr, VirtualKey::kMenu},
    {Qt::Key_Pause, VirtualKey::kPause},
    {Qt::Key_CapsLock, VirtualKey::kCapital},
    {Qt::Key_Escape, VirtualKey::kEscape},
    {Qt::Key_Space, VirtualKey::kSpace},
    {Qt::Key_PageUp, VirtualKey::kPrior},
    {Qt::Key_PageDown, VirtualKey::kNext},
    {Qt::Key_End, VirtualKey::kEnd},
    {Qt::Key_Home, VirtualKey::kHome},
    {Qt::Key_Left, VirtualKey::kLeft},
    {Qt::Key_Up, VirtualKey::kUp},
    {Qt::Key_Right, VirtualKey::kRight},
    {Qt::Key_Down, VirtualKey::kDown},
    {Qt::Key_Select, VirtualKey::kSelect},
    {Qt::Key_Printer, VirtualKey::kPrint},
    {Qt::Key_Print, VirtualKey::kSnapshot},
    {Qt::Key_SysReq, VirtualKey::kSnapshot},
    {Qt::Key_Insert, VirtualKey::kInsert},
    {Qt::Key_Delete, VirtualKey::kDelete},
    {Qt::Key_Help, VirtualKey::kHelp},
    {Qt::Key_Meta, VirtualKey::kLeftWindows},
    {Qt::Key_Super_L, VirtualKey::kLeftWindows},
    {Qt::Key_Menu, VirtualKey::kApps},
    {Qt::Key_NumLock, VirtualKey::kNumLock},
    {Qt::Key_ScrollLock, VirtualKey::kScroll},
    {Qt::Key_Semicolon, VirtualKey::kOem1},
    {Qt::Key_Colon, VirtualKey::kOem1},
    {Qt::Key_Equal, VirtualKey::kOemPlus},
    {Qt::Key_Plus, VirtualKey::kOemPlus},
    {Qt::Key_Comma, VirtualKey::kOemComma},
    {Qt::Key_Less, VirtualKey::kOemComma},
    {Qt::Key_Minus, VirtualKey::kOemMinus},
    {Qt::Key_Underscore, VirtualKey::kOemMinus},
    {Qt::Key_Period, VirtualKey::kOemPeriod},
    {Qt::Key_Greater, VirtualKey::kOemPeriod},
    {Qt::Key_Slash, VirtualKey::kOem2},
    {Qt::Key_Question, VirtualKey::kOem2},
    {Qt::Key_QuoteLeft, VirtualKey::kOem3},
    {Qt::Key_AsciiTilde, VirtualKey::kOem3},
    {Qt::Key_BracketLeft, VirtualKey::kOem4},
    {Qt::Key_BraceLeft, VirtualKey::kOem4},
    {Qt::Key_Backslash, VirtualKey::kOem5},
    {Qt::Key_Bar, VirtualKey::kOem5},
    {Qt::Key_BracketRight, VirtualKey::kOem6},
    {Qt::Key_BraceRight, VirtualKey::kOem6},
    {Qt::Key_Apostrophe, VirtualKey::kOem7},
    {Qt::Key_QuoteDbl, VirtualKey::kOem7},
    // Shifted digits of a US keyboard.
    {Qt::Key_Exclam, VirtualKey::k0 + 1},
    {Qt::Key_At, VirtualKey::k0 + 2},
    {Qt::Key_NumberSign, VirtualKey::k0 + 3},
    {Qt::Key_Dollar, VirtualKey::k0 + 4},
    {Qt::Key_Percent, VirtualKey::k0 + 5},
    {Qt::Key_AsciiCircum, VirtualKey::k0 + 6},
    {Qt::Key_Ampersand, VirtualKey::k0 + 7},
    {Qt::Key_Asterisk, VirtualKey::k0 + 8},
    {Qt::Key_ParenLeft, VirtualKey::k0 + 9},
    {Qt::Key_ParenRight, VirtualKey::k0},
};

// Keys of the numeric keypad that have codes of their own.
constexpr KeyMapping kKeypadKeys[] = {
    {Qt::Key_Asterisk, VirtualKey::kMultiply}, {Qt::Key_Plus, VirtualKey::kAdd},
    {Qt::Key_Comma, VirtualKey::kSeparator},   {Qt::Key_Minus, VirtualKey::kSubtract},
    {Qt::Key_Period, VirtualKey::kDecimal},    {Qt::Key_Slash, VirtualKey::kDivide},
};

}  // namespace

CKeyEventFilter::CKeyEventFilter(CKernelCallback* errors, QObject* parent)
    : QObject(parent), m_errors(errors) {}

CKeyEventFilter::~CKeyEventFilter() {
    // Does nothing when the filter was never installed or is already removed, as m_installed is
    // then false.
    Uninstall();
}

// Needs an existing application object: without one it returns with m_installed still false, so a
// later call can succeed. A repeated call stops at the flag; installing again would make Qt move
// this filter ahead of the others.
void CKeyEventFilter::Install() {
    QRV_TRY {
        if (m_installed || QCoreApplication::instance() == nullptr)
            return;
        QCoreApplication::instance()->installEventFilter(this);
        m_installed = true;
    }
    QRV_CATCH("CKeyEventFilter::Install()")
}

// Copes with an application that is already gone: only the flag is cleared then. Afterwards
// Install works again.
void CKeyEventFilter::Uninstall() {
    QRV_TRY {
        if (!m_installed)
            return;
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeEventFilter(this);
        m_installed = false;
    }
    QRV_CATCH("CKeyEventFilter::Uninstall()")
}

// The keypad is tried first, then the letter, digit and function key ranges, then kKeys. The order
// matters because both tables hold some of the same Qt keys: Key_Asterisk gives kMultiply with the
// keypad modifier, but k0 + 8 without it.
WORD CKeyEventFilter::GetVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    QRV_TRY {
        if ((modifiers & Qt::KeypadModifier) != 0) {
            if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
                return static_cast<WORD>(VirtualKey::kNumpad0 + (qtKey - Qt::Key_0));
            // A keypad key missing from this table falls through to the general rules: Key_Enter
            // still becomes kReturn.
            for (const KeyMapping& mapping : kKeypadKeys) {
                if (mapping.qtKey == qtKey)
                    return mapping.virtualKey;
            }
        }
        if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
            return static_cast<WORD>(VirtualKey::kA + (qtKey - Qt::Key_A));
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return static_cast<WORD>(VirtualKey::k0 + (qtKey - Qt::Key_0));
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
            return static_cast<WORD>(VirtualKey::kF1 + (qtKey - Qt::Key_F1));
        for (const KeyMapping& mapping : kKeys) {
            if (mapping.qtKey == qtKey)
                return mapping.virtualKey;
        }
        return 0;
    }
    QRV_CATCH("CKeyEventFilter::GetVirtualKey()")
}

bool CKeyEventFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);

    // Stays false when the hooks throw, so a key whose handling failed still goes on to its
    // receiver.
    bool swallow = false;
    // Exceptions are dealt with here because Qt does not support throwing them through its event
    // dispatch.
    QRVRunOutermost(
        "CKeyEventFilter::eventFilter()",
        [&] {
            // The cast is valid because Qt delivers all three accepted types as QKeyEvent.
            auto* keyEvent = static_cast<QKeyEvent*>(event);
            const WORD virtualKey = GetVirtualKey(keyEvent->key(), keyEvent->modifiers());
            const bool control = (keyEvent->modifiers() & Qt::ControlModifier) != 0;
            if (virtualKey == 0)
                return;
            if (type == QEvent::ShortcutOverride) {
                // Qt tries shortcuts before the press arrives; a swallowed key must not
                // trigger one either. Accepting the override keeps the shortcut map out.
                if (CKernelHooks::IsKeySwallowed(virtualKey, control)) {
                    keyEvent->accept();
                    swallow = true;
                }
                // An override leaves before the window test, so it is answered whichever object it
                // is sent to.
                return;
            }
            // Qt passes one press to the QWindow first and then to widgets. isWindowType() is true
            // for a QWindow only, not for a top-level widget, so the hooks get the press once.
            if (!watched->isWindowType())
                return;
            // Auto-repeat is not told apart: a repeated press also carries 0.
            const DWORD flags = type == QEvent::KeyRelease ? CKernelHooks::kKeyFlagReleased : 0;
            swallow = CKernelHooks::KeyboardHookProc(virtualKey, flags, control) != 0;
        },
        [this](CQRVExceptionPtr exception) {
            if (m_errors != nullptr)
                m_errors->ShowError(*exception);
            else
                ReportException("Keyboard event not handled", std::move(exception));
        });
    // True ends the event here; otherwise the base class answers, which lets it continue.
    return swallow || QObject::eventFilter(watched, event);
}
