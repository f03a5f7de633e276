// The console's own pictures, by their resource ids: the program icon, the menu pictures and the
// splash window's picture with its mask. They are drawn here when first asked for, so the
// artwork lives in the source like everything else and needs no file beside the program.
//
// Threads: the user-interface thread (text is drawn with the application's fonts).
#pragma once

#include <QtGui/QIcon>
#include <QtGui/QImage>

#include "platform/Types.h"

namespace ConsolePicture {

// Icon of the main frame's window, and the program's icon (the about box's), drawn alike.
inline constexpr DWORD kFrameIcon = 102;
inline constexpr DWORD kProgramIcon = 101;
// Strip of four 16 x 15 menu pictures, magenta (0xFF00FF) where transparent: 0 a page, 1 help
// contents, 2 a globe (the online service's upload), 3 about.
inline constexpr DWORD kMenuPictures = 220;
inline constexpr int kMenuPictureWidth = 16;
inline constexpr int kMenuPictureHeight = 15;
inline constexpr QRgb kMenuPictureKey = 0xFFFF00FF;
// The splash window's picture (647 x 349, 24 bits per pixel) and its mask (the same size, 1 bit
// per pixel, white outside the window's shape).
inline constexpr DWORD kSplashPicture = 232;
inline constexpr DWORD kSplashMask = 234;
// The registration page's strip of eleven 16 x 16 pictures, magenta where transparent: 0 print,
// 1 export, 2 import, 3 points, 4 a competitor, 5 the time schedule, 6 a starting grid, 7 the
// competitor database, 8 copy, 9 a class; the event list shows picture 10 (an event flag) for
// every event.
inline constexpr DWORD kEventPictures = 11244;
inline constexpr int kEventPictureSize = 16;
inline constexpr int kEventPictureCount = 11;
// The general settings' task panel: five 16 x 16 pictures in page order (general, run defaults,
// starting grid, oval defaults, driver identification), magenta where transparent.
inline constexpr DWORD kSettingsPictures = 10000;
inline constexpr int kSettingsPictureCount = 5;

}  // namespace ConsolePicture

// The bitmap of that id, or a null image for an id the console does not have.
QImage LoadConsoleBitmap(DWORD id);

// The program's icon.
QIcon LoadConsoleIcon(DWORD id);

// Picture `index` of a strip of pictures `width` wide, with every pixel of the `key` colour
// transparent; a null image when the strip has no such picture.
QImage CutMaskedPicture(const QImage& strip, int index, int width, QRgb key);
