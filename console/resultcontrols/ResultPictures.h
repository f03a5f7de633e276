// The pictures and cursors of the result charts, by their resource ids. They are drawn here when
// first asked for, so the artwork lives in the source and needs no file beside the program.
// Icon strips are drawn on a transparent background (picture lists keep their alpha); the
// magenta key colour (255, 0, 255) appears nowhere in them.
//
// Threads: the user-interface thread.
#pragma once

#include <QtGui/QCursor>
#include <QtGui/QImage>

#include "platform/Types.h"

namespace ResultPicture {

// Asphalt of the lap progress bar: 1000 × 30, a chequered finish line at its right end.
inline constexpr DWORD kAsphalt = 10504;
// Result markers, eleven 16 × 16 pictures: 0 green disc, 1 blue disc, 2 red cross, 3 green arrow
// up, 4 red arrow down, 5 chequered flag, 6 white P on blue, 7 green flag with a red cross,
// 8 chequered flag with a red cross, 9 red no-entry sign, 10 notepad with pencil.
inline constexpr DWORD kMarkers = 10508;
// Passing kinds and lap-chart icons, seven 16 × 16 pictures: 0 empty, 1 hand-held device (manual
// passing), 2 light bulb (photocell), 3 notepad, 4 red cross, 5 battery, 6 warning triangle.
inline constexpr DWORD kPassingKinds = 10511;
// Ten 36 × 18 colour tiles of the lap chart: light grey, blue, yellow, purple, orange, red, green,
// light gold, black, grey.
inline constexpr DWORD kTiles = 10749;

// Cursors: open hands (horizontal 10614, vertical 10618), closed hands while dragging (10615,
// 10619), a pointing hand over a box (10616) and while pressing it (10617).
inline constexpr DWORD kCursorHorizontal = 10614;
inline constexpr DWORD kCursorDragHorizontal = 10615;
inline constexpr DWORD kCursorOverBox = 10616;
inline constexpr DWORD kCursorPressBox = 10617;
inline constexpr DWORD kCursorVertical = 10618;
inline constexpr DWORD kCursorDragVertical = 10619;

}  // namespace ResultPicture

// The picture of that id; a null image for an id the charts do not have.
QImage LoadResultBitmap(DWORD id);
// The cursor of that id; the arrow for an id the charts do not have.
QCursor LoadResultCursor(DWORD id);
