/*
 * Holds the colours, fonts, brushes and band gradient that windows share, and paints linear
 * gradients. The scheme is read once per Initialize, which picks one of two colour tables and
 * builds the fonts, gradient and brushes from it, so SetScheme has to come first. The gradient
 * bitmap is drawn by the same static DrawGradient that controls call for their own areas;
 * DrawGradientStrips does the painting for both and uses no state of the look.
 */
#include "controls/QRVInterface.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>

#include "controls/Profile.h"
#include "controls/QRVMemDC.h"
#include "kernel/QRVException.h"

namespace {

// The colours of one scheme, in the order of the look's members.
struct SchemeColours {
    COLORREF text, background, panelText, panel, itemBackground, itemText, headerText, header;
    COLORREF gradientFrom, gradientTo;
};

// Designated initializers must follow the order in which SchemeColours declares its members.
constexpr SchemeColours kWhiteColours = {
    .text = RGB(0, 0, 0),
    .background = RGB(255, 255, 255),
    .panelText = RGB(0, 0, 0),
    .panel = RGB(225, 225, 230),
    .itemBackground = RGB(255, 255, 255),
    .itemText = RGB(0, 0, 0),
    .headerText = RGB(255, 255, 255),
    .header = RGB(191, 17, 11),
    .gradientFrom = RGB(245, 245, 250),
    .gradientTo = RGB(225, 225, 230),
};
// The classic and shaded schemes differ only in how buttons are styled.
constexpr SchemeColours kClassicColours = {
    .text = RGB(0, 0, 0),
    .background = RGB(239, 239, 241),
    .panelText = RGB(0, 0, 0),
    .panel = RGB(239, 239, 241),
    .itemBackground = RGB(255, 255, 255),
    .itemText = RGB(0, 0, 0),
    .headerText = RGB(0, 0, 0),
    .header = RGB(204, 213, 231),
    .gradientFrom = RGB(240, 240, 240),
    .gradientTo = RGB(200, 200, 200),
};

// Cell heights of the white scheme's large and medium fonts.
constexpr int kWhiteLargeHeight = 22;
constexpr int kWhiteMediumHeight = 16;

const char* const kSchemeSection = "Interface";
const char* const kSchemeKey = "Scheme";

}  // namespace

CQRVInterface::CQRVInterface()
    : m_whiteBrush(ToQColor(RGB(255, 255, 255))), m_lightBrush(ToQColor(RGB(231, 233, 241))) {}

CQRVInterface::~CQRVInterface() = default;

CQRVInterface::Scheme CQRVInterface::GetProfileScheme(const CProfile* profile) {
    if (!profile)
        return SchemeShaded;
    int value = profile->GetProfileInt(kSchemeSection, kSchemeKey, SchemeShaded);
    // The saved number is checked before the cast, so only 0, 1 or 2 becomes a Scheme; a saved 3
    // gives the shaded one.
    if (value < SchemeWhite || value > SchemeShaded)
        return SchemeShaded;
    return static_cast<Scheme>(value);
}

void CQRVInterface::Initialize() {
    QRV_TRY {
        Initialize(QGuiApplication::font());
    }
    QRV_CATCH("CQRVInterface::Initialize()")
}

// Fonts take their face from the given font and their underline too, except the bold underlined
// one, which is always underlined. m_initialized is set last, so an exception during a first call
// leaves IsInitialized false.
void CQRVInterface::Initialize(const QFont& defaultGuiFont) {
    QRV_TRY {
        const int height = CQRVFont::GetLogicalHeight(defaultGuiFont);
        const bool underline = defaultGuiFont.underline();
        m_normalFont.Create(defaultGuiFont, height, defaultGuiFont.weight(), underline);
        m_boldFont.Create(defaultGuiFont, height, CQRVFont::kWeightBold, underline);
        m_boldUnderlineFont.Create(defaultGuiFont, height, CQRVFont::kWeightBold, true);

        const bool white = m_scheme == SchemeWhite;
        const SchemeColours& colours = white ? kWhiteColours : kClassicColours;
        m_textColor = colours.text;
        m_backgroundColor = colours.background;
        m_panelTextColor = colours.panelText;
        m_panelColor = colours.panel;
        m_itemBackgroundColor = colours.itemBackground;
        m_itemTextColor = colours.itemText;
        m_headerTextColor = colours.headerText;
        m_headerColor = colours.header;

        const int bold = CQRVFont::kWeightBold;
        if (white) {
            // Deleted rather than skipped: after an earlier Initialize in another scheme these
            // would still hold that scheme's fonts.
            m_titleFont.Delete();
            m_titleMeasureFont.Delete();
            m_bigFont.Delete();
            m_largeFont.Create(defaultGuiFont, kWhiteLargeHeight, bold, underline);
            m_mediumFont.Create(defaultGuiFont, kWhiteMediumHeight, bold, underline);
        } else {
            // The measuring font is made with the same values as the title font, so widths
            // measured with it fit the drawn title.
            m_titleFont.Create(defaultGuiFont, CQRVFont::ScaleHeight(height, 1.3), bold, underline);
            m_titleMeasureFont.Create(defaultGuiFont, CQRVFont::ScaleHeight(height, 1.3), bold, underline);
            m_largeFont.Create(defaultGuiFont, CQRVFont::ScaleHeight(height, 1.8), bold, underline);
            m_mediumFont.Create(defaultGuiFont, CQRVFont::ScaleHeight(height, 1.2), bold, underline);
            m_bigFont.Create(defaultGuiFont, CQRVFont::ScaleHeight(height, 1.5), bold, underline);
        }

        CQRVMemDC dc(kGradientWidth, 1, nullptr, RGB(255, 255, 255));
        DrawGradient(dc, 0, 0, kGradientWidth, 1, colours.gradientFrom, colours.gradientTo, false);
        m_gradient = dc.ReleaseBitmap();

        m_backgroundBrush = QBrush(ToQColor(m_backgroundColor));
        m_headerBrush = QBrush(ToQColor(m_headerColor));
        m_initialized = true;
    }
    QRV_CATCH("CQRVInterface::Initialize()")
}

// The divisor n - 1 spreads the colour change over the n - 1 steps between n pixels. For n = 4 and
// a channel going from 0 to 90 the step is 30: the strips get 0, 30 and 60, and the last pixel
// repeats 60.
void CQRVInterface::DrawGradient(QPainter& dc, int left, int top, int right, int bottom, COLORREF from,
                                 COLORREF to, bool vertical) {
    QRV_TRY {
        const int n = vertical ? bottom - top : right - left;
        DrawGradientStrips(dc, left, top, right, bottom, from, to, vertical, n - 1);
    }
    QRV_CATCH("CQRVInterface::DrawGradient()")
}

void CQRVInterface::DrawGradientStrips(QPainter& dc, int left, int top, int right, int bottom, COLORREF from,
                                       COLORREF to, bool vertical, double divisor) {
    const int n = vertical ? bottom - top : right - left;
    // An empty or reversed rectangle gives n below 2 and ends here. Writing the test as !(divisor
    // > 0) turns away NaN as well as zero and negative divisors.
    if (n < 2 || !(divisor > 0))
        return;
    const double stepRed = (GetRValue(to) - GetRValue(from)) / divisor;
    const double stepGreen = (GetGValue(to) - GetGValue(from)) / divisor;
    const double stepBlue = (GetBValue(to) - GetBValue(from)) / divisor;
    // The running channels stay double so that fractions add up. In the white scheme's band red
    // falls from 245 to 225 over 319 steps, about -0.06 each; whole-number steps would be 0 and
    // leave the band flat.
    double red = GetRValue(from);
    double green = GetGValue(from);
    double blue = GetBValue(from);
    // Strips 2 pixels thick, each starting one pixel after the last: the overlap leaves no
    // gap whatever the rounding, and later strips cover earlier ones.
    for (int i = 0; i < n - 1; ++i) {
        // The cast drops the fraction, and the mask keeps each channel within the 0 to 255 QColor
        // accepts. A divisor smaller than n - 2 carries the strips past the end colour, where a
        // channel can leave that range and wrap: 260 becomes 4.
        const QColor colour(static_cast<int>(red) & 0xFF, static_cast<int>(green) & 0xFF,
                            static_cast<int>(blue) & 0xFF);
        // QRect includes both corner points, so i and i + 1 span two pixels, while right - 1 and
        // bottom - 1 respect the exclusive edges. The last strip, i = n - 2, ends exactly on the
        // final pixel.
        if (vertical)
            dc.fillRect(QRect(QPoint(left, top + i), QPoint(right - 1, top + i + 1)), colour);
        else
            dc.fillRect(QRect(QPoint(left + i, top), QPoint(left + i + 1, bottom - 1)), colour);
        red += stepRed;
        green += stepGreen;
        blue += stepBlue;
    }
}
