// CRMLapchartStyle: everything that fixes the lap chart's look: the sizes of headers, gaps,
// margins and boxes, five fonts, the colours, the cross pen of deleted boxes, the box icons (the
// style picture, seven 16 × 16 icons) and the gradient of the column headers.
//
// The sizes hold from construction (the layout needs no display); Initialize adds fonts,
// colours, the pen and the icons.
//
// Ownership: the lap chart owns one style and lends it to every column and box.
// Threads: the user-interface thread (fonts and pictures).
#pragma once

#include <QtGui/QFont>
#include <QtGui/QPen>

#include "controls/QRVColor.h"
#include "controls/QRVImageList.h"
#include "platform/Types.h"

class QPainter;
class QWidget;

class CRMLapchartStyle {
public:
    CRMLapchartStyle();

    // Sizes, fonts, colours, the cross pen and the icon list from the style picture.
    void Initialize(QWidget* owner, int stylePictureId);
    // Nothing: the gradient is drawn when needed.
    void InitializeGradients() {}

    // Fills (left, top, right, bottom) with strips 2 pixels wide along the gradient, overlapping
    // by one pixel, from one pixel after the near edge to the far edge: length - 2 strips, each a
    // step of (end - start) / length further, so the last stops three steps short of `end`.
    // Nothing for a length of 2 or less.
    static void DrawGradient(QPainter& dc, int left, int top, int right, int bottom, COLORREF start,
                             COLORREF end, bool vertical);

    int stylePictureId = -1;
    QFont infoFont;
    QFont singleCarFont;
    QFont numberFont;
    QFont boldNumberFont;
    QFont countFont;
    WORD headerHeight = 30;
    WORD headerWidth = 120;
    WORD columnGap = 4;
    WORD innerMargin = 4;
    WORD boxWidth = 40;
    WORD boxHeight = 22;
    WORD frameWidth = 2;
    COLORREF defaultBoxColour = RGB(240, 240, 242);
    COLORREF highlightColour = RGB(0, 0, 139);
    COLORREF lapBodyColour = RGB(255, 255, 255);
    COLORREF headerTextColour = RGB(255, 255, 255);
    COLORREF headerShadowColour = RGB(128, 128, 128);
    COLORREF countColour = RGB(255, 0, 0);
    COLORREF headerGradientStart = RGB(128, 128, 128);
    COLORREF headerGradientEnd = RGB(192, 192, 192);
    CQRVImageList icons{16, 16};
    QPen crossPen;
};
