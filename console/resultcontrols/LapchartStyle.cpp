/*
 * Sets up the look of the lap chart and paints its gradients. Initialize assigns sizes and
 * colours, derives the fonts from the system's general font and fills the icon list from the style
 * picture; DrawGradient depends on its arguments alone. The icon list is emptied before it is
 * filled, so a second Initialize replaces the icons instead of adding to them.
 */
#include "console/resultcontrols/LapchartStyle.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QPainter>

#include "console/resultcontrols/ResultPictures.h"
#include "kernel/QRVException.h"

// Until Initialize sets the red pen, a cross drawn with this one leaves no mark.
CRMLapchartStyle::CRMLapchartStyle() : crossPen(Qt::NoPen) {}

// The number fonts are sized in pixels, like the 22 pixel boxes; the fonts sized in points follow
// the display's resolution. The bold font is copied after the size is set and so shares it.
void CRMLapchartStyle::Initialize(QWidget*, int pictureId) {
    QRV_TRY {
        stylePictureId = pictureId;
        headerHeight = 30;
        headerWidth = 120;
        columnGap = 4;
        innerMargin = 4;
        boxWidth = 40;
        boxHeight = 22;
        frameWidth = 2;

        const QFont gui = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        numberFont = gui;
        // A cell height of 16 pixels (character and leading) holds a character of 13.
        numberFont.setPixelSize(13);
        boldNumberFont = numberFont;
        boldNumberFont.setWeight(QFont::Bold);
        infoFont = QFont(gui.family());
        infoFont.setPointSize(18);
        countFont = QFont(gui.family());
        countFont.setPointSize(10);
        singleCarFont = QFont(gui.family());
        singleCarFont.setPointSize(12);
        InitializeGradients();

        defaultBoxColour = RGB(240, 240, 242);
        highlightColour = RGB(0, 0, 139);
        lapBodyColour = RGB(255, 255, 255);
        headerTextColour = RGB(255, 255, 255);
        headerShadowColour = RGB(128, 128, 128);
        countColour = RGB(255, 0, 0);
        headerGradientStart = RGB(128, 128, 128);
        headerGradientEnd = RGB(192, 192, 192);

        crossPen = QPen(QColor(255, 0, 0), 2, Qt::SolidLine);
        icons.RemoveAll();
        icons.Add(LoadResultBitmap(static_cast<DWORD>(pictureId)), RGB(255, 0, 255));
    }
    QRV_CATCH("CRMLapchartStyle::Initialize()")
}

void CRMLapchartStyle::DrawGradient(QPainter& dc, int left, int top, int right, int bottom, COLORREF start,
                                    COLORREF end, bool vertical) {
    QRV_TRY {
        const int length = vertical ? bottom - top : right - left;
        if (length <= 2)
            return;
        double red = GetRValue(start), green = GetGValue(start), blue = GetBValue(start);
        const double stepRed = (GetRValue(end) - red) / length;
        const double stepGreen = (GetGValue(end) - green) / length;
        const double stepBlue = (GetBValue(end) - blue) / length;
        int nearEdge = vertical ? top : left;
        for (int i = 0; i < length - 2; ++i) {
            // With a length of 30 from left 0, the first strip covers pixels 1 and 2 and the 28th
            // covers 28 and 29.
            const int farEdge = nearEdge + 3;
            ++nearEdge;
            const QColor colour(static_cast<int>(red) & 0xFF, static_cast<int>(green) & 0xFF,
                                static_cast<int>(blue) & 0xFF);
            if (vertical)
                dc.fillRect(QRect(left, nearEdge, right - left, farEdge - nearEdge), colour);
            else
                dc.fillRect(QRect(nearEdge, top, farEdge - nearEdge, bottom - top), colour);
            // The channels stay fractional between strips: 128 to 192 over 100 pixels is 0.64 a
            // strip, which whole numbers would lose.
            red += stepRed;
            green += stepGreen;
            blue += stepBlue;
        }
    }
    QRV_CATCH("CRMLapchartStyle::DrawGradient()")
}
