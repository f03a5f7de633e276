// CFancyBorder: the two picture strips from which the template editor draws the shaded frame
// around a selected layout object on screen (never when printing): a horizontal strip of 64 × 4
// pixels stretched along the top and, mirrored, the bottom, and a vertical strip of 4 × 64 along
// the right and, mirrored, the left (CDrawObject::Draw).
//
// The strips are the program's PNG resources 1070 and 1071, drawn in black, dark grey, light grey
// and white; loading maps these four to the desktop's button colours (shadow, dark, face, light),
// so that the frame follows the colour scheme as the editor's buttons do.
//
// Ownership: the template document owns one and every page owns one; layout objects keep a
// pointer to the border of the page or document that holds them and never delete it.
// Threads: the user-interface thread.
#pragma once

#include <QtGui/QImage>
#include <QtGui/QPalette>

#include "platform/Types.h"

class CFancyBorder {
public:
    static constexpr DWORD kHorizontalStripId = 1070;
    static constexpr DWORD kVerticalStripId = 1071;

    // Loads both strips with the application's palette.
    CFancyBorder();
    // Loads both strips with the given palette.
    explicit CFancyBorder(const QPalette& palette);

    const QImage& GetHorizontalStrip() const { return m_horizontal; }
    const QImage& GetVerticalStrip() const { return m_vertical; }

    // The picture with black, dark grey (128), light grey (192) and white replaced by the
    // palette's shadow, dark, button and light colours; every other colour stays.
    static QImage MapButtonColours(const QImage& picture, const QPalette& palette);

private:
    QImage m_horizontal;
    QImage m_vertical;
};
