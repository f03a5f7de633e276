// The pictures of the passing area, drawn when first asked for: the passing list's row pictures
// (16 x 16: 1 manual passing, 2 photocell passing, 4 deleted), its drag pictures (24 x 24, by
// resource id: the flag of the dragged flag row, or a manual passing) and the flag time dialog's
// header pictures (by resource id, one per flag).
//
// Threads: the user-interface thread only (QPixmap).
#pragma once

#include <QtGui/QPixmap>

#include "platform/Types.h"

class CPassingPictures {
public:
    CPassingPictures() = delete;

    // Drag pictures.
    static constexpr DWORD kDragFinish = 10505;
    static constexpr DWORD kDragGreen = 10506;  // also the white flag
    static constexpr DWORD kDragManual = 10507;
    static constexpr DWORD kDragRed = 10512;
    static constexpr DWORD kDragStop = 10513;
    static constexpr DWORD kDragWarmUp = 10514;
    static constexpr DWORD kDragYellow = 10515;
    // Header pictures of the flag time dialog.
    static constexpr DWORD kHeaderWarmUp = 10550;
    static constexpr DWORD kHeaderGreen = 10540;
    static constexpr DWORD kHeaderYellow = 10739;
    static constexpr DWORD kHeaderYellowNoCount = 10552;
    static constexpr DWORD kHeaderRed = 10740;
    static constexpr DWORD kHeaderFinish = 10535;
    static constexpr DWORD kHeaderStop = 10546;

    // A null picture for the indexes the list does not use.
    static QPixmap RowPicture(int index);
    static QPixmap DragPicture(DWORD id);
    static QPixmap HeaderPicture(DWORD id);
};
