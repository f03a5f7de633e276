// Colours as the system keeps them: 32-bit 0x00BBGGRR values (red in the low byte), in the shared
// look, in the controls and in every saved setting that holds a colour. Convert to QColor only
// where a painter or a palette takes it.
//
// Threads: the conversions run on any thread; GetSysColor reads the application's palette and
// runs on the user-interface thread.
#pragma once

#include <QtGui/QColor>
#include <QtGui/QPalette>

#include "platform/Types.h"

using COLORREF = DWORD;

// All bits set: "the system's colour" wherever a control takes a colour.
inline constexpr COLORREF CLR_SYSTEM = 0xFFFFFFFFu;

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
    return static_cast<COLORREF>(red) | static_cast<COLORREF>(green) << 8 | static_cast<COLORREF>(blue) << 16;
}
constexpr BYTE GetRValue(COLORREF colour) {
    return static_cast<BYTE>(colour & 0xFF);
}
constexpr BYTE GetGValue(COLORREF colour) {
    return static_cast<BYTE>((colour >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF colour) {
    return static_cast<BYTE>((colour >> 16) & 0xFF);
}

// The colour without its top byte, opaque.
inline QColor ToQColor(COLORREF colour) {
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}
inline COLORREF FromQColor(const QColor& colour) {
    return RGB(static_cast<BYTE>(colour.red()), static_cast<BYTE>(colour.green()),
               static_cast<BYTE>(colour.blue()));
}

// A colour of the application's palette (the desktop's scheme): QPalette::Button for the system
// button face, QPalette::ButtonText for button text, QPalette::WindowText for window text.
COLORREF GetSysColor(QPalette::ColorRole role);
