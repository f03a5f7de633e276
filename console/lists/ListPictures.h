// The picture strips of the event tree's menus and the copy-competitors list, drawn here so the
// artwork lives in the source. Each strip is a row of 16 x 16 pictures on a transparent
// background.
//
// Threads: the user-interface thread.
#pragma once

#include "controls/QRVImageList.h"

namespace ListPicture {

// The menus and task panels of the lists, the tree and the list dialogs: 0 add, 1 modify,
// 2 delete, 3 print, 4 import, 5 export, 6 group, 7 run, 8 merge.
inline constexpr int kMenuAdd = 0;
inline constexpr int kMenuModify = 1;
inline constexpr int kMenuDelete = 2;
inline constexpr int kMenuPrint = 3;
inline constexpr int kMenuImport = 4;
inline constexpr int kMenuExport = 5;
inline constexpr int kMenuGroup = 6;
inline constexpr int kMenuRun = 7;
inline constexpr int kMenuMerge = 8;
// The copy list's marks: 0 not ticked, 1 ticked.
inline constexpr int kUnticked = 0;
inline constexpr int kTicked = 1;

// Fills `list` (emptied first).
void MakeMenuPictures(CQRVImageList& list);
void MakeTickPictures(CQRVImageList& list);
// The eight class pictures (helmets of eight colours) that CRMComm::CompetitorGetClassImage
// indexes.
inline constexpr int kClassPictureCount = 8;
void MakeClassPictures(CQRVImageList& list);

}  // namespace ListPicture
