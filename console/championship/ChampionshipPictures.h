// The championship manager's pictures, drawn in code: the strip of 16 x 16 pictures that the task
// panel, the championship selector and the rounds' context menu take by index, and the trophy of
// the options dialogs' header band.
//
// Threads: the user-interface thread.
#pragma once

#include <QtGui/QImage>

class CQRVImageList;

namespace ChampionshipPicture {

// Indexes into the strip.
inline constexpr int kPrint = 0;
inline constexpr int kExport = 1;
inline constexpr int kChampionship = 3;
inline constexpr int kDisplay = 4;
inline constexpr int kSeason = 10;
inline constexpr int kDelete = 14;
inline constexpr int kNewResult = 23;
inline constexpr int kEdit = 26;
inline constexpr int kEditResult = 27;
inline constexpr int kCount = 28;

// Fills `list` with the strip (kCount pictures; those no window uses are empty).
void MakeStrip(CQRVImageList& list);
// The header band's trophy, `width` x `height` pixels on a transparent ground.
QImage Trophy(int width, int height);

}  // namespace ChampionshipPicture
