// CQRVInterface: the shared look. Every console window takes its colours, fonts, brushes and the
// band gradient from one of these, so that a window looks the same wherever it opens and one
// setting (the scheme) restyles them all.
//
// Owners: the application makes one at start (right after the package object), keeps it for the
// program's lifetime and deletes it at exit; each console child window holds one of its own as a
// member. Both call Initialize() once. A dialog, control or view receives a pointer through its
// own Initialize and never frees it: the look outlives everything that points to it. Controls
// keep plain pointers to the look's brushes, fonts and gradient and never delete them.
//
// Schemes (chosen before Initialize; shaded by default):
//   white    white dialogs, red list headers, no title or big font, large and medium fonts of
//            fixed cell heights 22 and 16;
//   classic  and shaded: light grey dialogs, blue-grey list headers, title, large, medium and
//            big fonts scaled from the default GUI font (× 1.3, 1.8, 1.2, 1.5).
// The scheme is kept in the program's profile, section "Interface", key "Scheme" (0 white,
// 1 classic, 2 shaded).
//
// Failure: nothing is reported. Exceptions inside Initialize and DrawGradient travel on as
// CQRVException with the operation's name added to the trace.
// Threads: the user-interface thread only.
#pragma once

#include <QtCore/QString>
#include <QtGui/QBrush>
#include <QtGui/QImage>

#include "controls/QRVColor.h"
#include "controls/QRVFont.h"

class CProfile;
class CQRVButton;
class QPainter;

// How the controls draw a one-line text in its box: left, centred upright, never wrapped.
inline constexpr int kSingleLineTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

class CQRVInterface {
public:
    enum Scheme { SchemeWhite = 0, SchemeClassic = 1, SchemeShaded = 2 };

    // Width of the gradient bitmap: its columns stand for a window's full width.
    static constexpr int kGradientWidth = 320;

    // The white and light brushes exist from here on; fonts, the other brushes and the gradient
    // wait for Initialize.
    CQRVInterface();
    ~CQRVInterface();

    CQRVInterface(const CQRVInterface&) = delete;
    CQRVInterface& operator=(const CQRVInterface&) = delete;

    // Takes effect at the next Initialize (and at each later button styling).
    void SetScheme(Scheme scheme) { m_scheme = scheme; }
    Scheme GetScheme() const { return m_scheme; }
    // The scheme saved in `profile` (shaded when none or an unknown one is saved, or without a
    // profile).
    static Scheme GetProfileScheme(const CProfile* profile);

    // Creates the fonts from the application's default font, sets the colours, builds the
    // gradient and the background and header brushes. Once per object.
    void Initialize();
    // The same from a given default GUI font.
    void Initialize(const QFont& defaultGuiFont);
    bool IsInitialized() const { return m_initialized; }

    // Colours (0x00BBGGRR); all 0 before Initialize.
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF GetBackgroundColor() const { return m_backgroundColor; }
    COLORREF GetPanelTextColor() const { return m_panelTextColor; }
    COLORREF GetPanelColor() const { return m_panelColor; }
    COLORREF GetItemBackgroundColor() const { return m_itemBackgroundColor; }
    COLORREF GetItemTextColor() const { return m_itemTextColor; }
    // Header text and background of lists.
    COLORREF GetHeaderTextColor() const { return m_headerTextColor; }
    COLORREF GetHeaderColor() const { return m_headerColor; }

    // The 320 × 1 band gradient; a null image before Initialize. A window that paints a band
    // stretches each area from the columns that match its horizontal position, so the gradient
    // runs on across several areas.
    const QImage& GetGradientBitmap() const { return m_gradient; }

    // Solid brushes; the background and header brushes are Qt::NoBrush before Initialize.
    const QBrush& GetBackgroundBrush() const { return m_backgroundBrush; }
    const QBrush& GetHeaderBrush() const { return m_headerBrush; }
    const QBrush& GetWhiteBrush() const { return m_whiteBrush; }  // RGB(255, 255, 255)
    const QBrush& GetLightBrush() const { return m_lightBrush; }  // RGB(231, 233, 241)

    // The eight fonts. Each exists from construction; before Initialize, and in the white scheme
    // the title, title measuring and big fonts, they hold no font (CQRVFont::IsCreated).
    const CQRVFont& GetNormalFont() const { return m_normalFont; }
    const CQRVFont& GetBoldFont() const { return m_boldFont; }
    const CQRVFont& GetBoldUnderlineFont() const { return m_boldUnderlineFont; }
    const CQRVFont& GetTitleFont() const { return m_titleFont; }
    const CQRVFont& GetTitleMeasureFont() const { return m_titleMeasureFont; }
    const CQRVFont& GetLargeFont() const { return m_largeFont; }
    const CQRVFont& GetMediumFont() const { return m_mediumFont; }
    const CQRVFont& GetBigFont() const { return m_bigFont; }

    // Styles a picture button by the scheme: white gives the rounded look over RGB(220, 220, 220),
    // classic the system's button face, shaded the shade of kind 8 coloured half toward the
    // background colour (hover RGB(228, 232, 242)). In every scheme the button then takes the two
    // PNG pictures (the first while hovered or pressed, and always when the second id is 0; a
    // faded copy of the first while disabled), the tooltip text (activated, an empty text too) and
    // a border at all times (not flat).
    void SetButtonStyle(CQRVButton& button, const QString& tooltip, DWORD hoverPictureId,
                        DWORD normalPictureId) const;
    void SetButtonStyle(CQRVButton& button, DWORD hoverPictureId, DWORD normalPictureId) const;

    // Fills (left, top, right, bottom) with a gradient from `from` to `to`, top to bottom when
    // `vertical`, else left to right. It paints n - 1 strips 2 pixels thick (n = the height or
    // width) that overlap by one pixel, so pixel p from the start edge shows strip
    // min(p, n - 2): the last colour drawn is from + (n - 2) / (n - 1) of the way, not `to`
    // itself. A rectangle 1 pixel (or less) across draws nothing; 2 pixels draw one strip of
    // `from`.
    static void DrawGradient(QPainter& dc, int left, int top, int right, int bottom, COLORREF from,
                             COLORREF to, bool vertical);
    // The strips of DrawGradient with a colour step of (to − from) / `divisor` per strip, for the
    // gradients whose steps are counted otherwise (the menus' DrawGradieant). Nothing for fewer
    // than 2 pixels across or a divisor that is not positive.
    static void DrawGradientStrips(QPainter& dc, int left, int top, int right, int bottom, COLORREF from,
                                   COLORREF to, bool vertical, double divisor);

private:
    Scheme m_scheme = SchemeShaded;
    bool m_initialized = false;

    COLORREF m_textColor = 0;
    COLORREF m_backgroundColor = 0;
    COLORREF m_panelTextColor = 0;
    COLORREF m_panelColor = 0;
    COLORREF m_itemBackgroundColor = 0;
    COLORREF m_itemTextColor = 0;
    COLORREF m_headerTextColor = 0;
    COLORREF m_headerColor = 0;

    QImage m_gradient;

    QBrush m_backgroundBrush;
    QBrush m_headerBrush;
    QBrush m_whiteBrush;
    QBrush m_lightBrush;

    CQRVFont m_normalFont;
    CQRVFont m_boldFont;
    CQRVFont m_boldUnderlineFont;
    CQRVFont m_titleFont;
    CQRVFont m_titleMeasureFont;
    CQRVFont m_largeFont;
    CQRVFont m_mediumFont;
    CQRVFont m_bigFont;
};
