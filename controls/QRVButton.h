// CQRVButton: the push button of every console window. It draws itself in four colours, shows a
// hover state while the mouse is over it, can be flat (border only while hovered or pressed), can
// carry icons or PNG pictures that change between the normal and the hover state (with a faded
// copy while disabled), shows a tooltip, can stay drawn pressed (latched) or act as a check box,
// can leave its background to the parent (transparent), and can take a generated shade or the
// rounded look. CQRVInterface::SetButtonStyle styles one in a single call by the look's scheme.
//
// Colours by index: 0 background while hovered or pressed, 1 text while hovered or pressed,
// 2 background otherwise, 3 text otherwise; the system's button face and button text at first.
//
// States: the button counts as pressed while it is held down, while latched (SetCheck), and in
// check box mode (a checkable button: it toggles on each click) while checked. The dialog's
// default button (isDefault) that is not flat gets a black frame and a 3-D frame in colour 0.
//
// Hover starts when the mouse enters or moves over the button while its left button is up and the
// application has an active window; it ends when the mouse leaves, the button loses the focus or
// is disabled or hidden, or its window is deactivated. The button never grabs the mouse: Qt tells
// it when the mouse leaves.
//
// Pictures: icons of the resources are ":/ICON/<id>.png"; PNG pictures are CPngImage resources.
// Entry 0 is for hover and pressed, entry 1 for the normal state (optional: without it entry 0
// shows always), and with PNGs a faded copy of entry 0 (alpha / 2.5) while disabled.
//
// Transparent mode paints nothing behind the face: Qt composes the button over the parent's own
// pixels, so the parent's background shows through as it is now.
//
// Drawing lives in DrawItem (and the overridable OnDrawBackground and OnDrawBorder), which paint
// onto any painter, so tests and other controls can draw a button into an image.
//
// Ownership: the button owns its icons, pictures and shade pictures. Threads: the user-interface
// thread only.
#pragma once

#include <QtCore/QRect>
#include <QtGui/QIcon>
#include <QtWidgets/QPushButton>

#include <array>
#include <memory>

#include "controls/QRVButtonShade.h"
#include "controls/QRVColor.h"
#include "platform/Types.h"

class CPngImage;

class CQRVButton : public QPushButton {
    Q_OBJECT

public:
    enum ColourIndex { BK_IN = 0, FG_IN = 1, BK_OUT = 2, FG_OUT = 3 };

    // What one drawing is about: the button's rectangle and the states the system reports.
    struct DrawState {
        QRect item;
        bool selected = false;  // held down
        bool focus = false;
        bool disabled = false;
    };

    explicit CQRVButton(QWidget* parent = nullptr);
    CQRVButton(const QString& text, QWidget* parent);
    ~CQRVButton() override;

    // Returns 0, or 3 for an index above 3 (nothing changed). `repaint` repaints.
    int SetColor(BYTE index, COLORREF colour, bool repaint = true);
    // CLR_SYSTEM for an index above 3.
    COLORREF GetColor(BYTE index) const;
    void SetDefaultColors(bool repaint = true);

    void SetFlat(bool flat);
    bool IsFlat() const { return m_flat; }
    void SetCheck(bool latched);
    bool GetCheck() const { return m_latched; }
    bool IsHover() const { return m_hover; }
    // A checkable button.
    bool IsCheckBoxMode() const { return isCheckable(); }

    // Loads the icons ":/ICON/<id>.png" (the normal id may be 0) and sets them as below.
    int SetIcon(DWORD hoverIconId, DWORD normalIconId);
    // Drops every picture and icon, then keeps the two icons in their largest size. Returns 1
    // (and keeps no icon) when the hover icon is null or has no size, else 0. A null normal icon
    // means none.
    int SetIcon(const QIcon& hoverIcon, const QIcon& normalIcon);
    // Drops every picture and icon; a nonzero hover id loads picture 0 and its faded copy, a
    // nonzero normal id picture 1. A picture that cannot be loaded is empty and draws nothing.
    // Returns 0.
    int SetPng(DWORD hoverPictureId, DWORD normalPictureId);
    // Drops every picture and icon.
    void FreeResources();
    bool HasIcons() const { return !m_icons[0].icon.isNull(); }
    bool HasPictures() const { return static_cast<bool>(m_pictures[0].picture || m_pictures[1].picture); }
    // Picture entry 0, 1 or 2; null when not set.
    const CPngImage* GetPicture(int entry) const;

    // Sets the tooltip's text and whether it shows. A null text changes nothing; an empty text is
    // a text like any other.
    void SetTooltipText(const QString& text, bool activate = true);
    const QString& GetTooltipText() const { return m_tooltipText; }
    bool HasTooltip() const { return m_tooltipMade; }
    bool IsTooltipActive() const { return m_tooltipActive; }

    void DrawTransparent(bool repaint);
    bool IsTransparent() const { return m_transparent; }

    // Stores the shade settings and makes the shade pictures at the button's size; the button
    // makes them again whenever its size changes. Kind -1 drops the shade.
    void SetShade(int kind, BYTE granularity = 8, BYTE highlight = 10, BYTE colouring = 0,
                  COLORREF colour = RGB(0, 0, 0));
    const CQRVButtonShade& GetShade() const { return m_shade; }
    // The random source of the shade's noise (the C library's by default).
    void SetShadeRandom(CQRVButtonShade::Random random) { m_random = std::move(random); }

    // The rounded look replaces all other drawing.
    void SetRounded(bool rounded) { m_rounded = rounded; }
    bool IsRounded() const { return m_rounded; }
    // Alignment of the title in the rounded look: Qt::AlignLeft, Qt::AlignRight or centred.
    void SetTitleAlignment(Qt::Alignment alignment) { m_titleAlignment = alignment; }

    // Draws the whole button.
    void DrawItem(QPainter& dc, const DrawState& state);
    void DrawRounded(QPainter& dc, const DrawState& state);
    void DrawRoundedFrame(QPainter& dc, int left, int top, int right, int bottom, bool focus);

    // Where an image of `size` goes inside `item` (the title rectangle's left edge moves right
    // past it when there is a title), moved by (1, 1) when `shifted`.
    static QPoint PlaceImage(const QRect& item, const QSize& size, bool hasTitle, bool shifted,
                             QRect* titleRect);
    // `measured` centred inside `titleRect`, offsets rounded toward zero.
    static QRect CentreTitle(const QRect& titleRect, const QSize& measured);
    // Which picture entry shows: 1 (normal) when the button is neither hovered nor pressed (in
    // check box mode: not pressed) and entry 1 exists, else 0.
    static int ChooseEntry(bool hover, bool pressed, bool checkBoxMode, bool hasNormal);
    // The default frame's two edges from colour 0: each channel plus 0x28 and minus 0x50,
    // kept within 0 … 255.
    static COLORREF LightEdge(COLORREF colour);
    static COLORREF DarkEdge(COLORREF colour);
    // The 3-D frame: top and left edges in `topLeft`, right and bottom edges in `bottomRight`.
    static void Draw3dRect(QPainter& dc, const QRect& rect, COLORREF topLeft, COLORREF bottomRight);

protected:
    // Background and border of the face; the shade or colours 0 and 2, and the raised or sunken
    // edge. Both return 0.
    virtual int OnDrawBackground(QPainter& dc, const QRect& rect);
    virtual int OnDrawBorder(QPainter& dc, const QRect& rect);

    bool IsPressedNow() const { return m_pressed; }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void StartHover();
    void EndHover();
    void DrawImage(QPainter& dc, const QRect& item, bool hasTitle, QRect* titleRect);
    void MakeShade();

    struct IconEntry {
        QIcon icon;
        QSize size;
    };
    struct PictureEntry {
        std::unique_ptr<CPngImage> picture;
        int width = 0;
        int height = 0;
    };

    bool m_flat = true;
    bool m_transparent = false;
    bool m_hover = false;
    bool m_pressed = false;
    bool m_latched = false;
    bool m_focus = false;
    bool m_disabled = false;
    std::array<COLORREF, 4> m_colours{};
    bool m_borderWhenFlat = true;
    bool m_rounded = false;
    Qt::Alignment m_titleAlignment = Qt::AlignHCenter;
    CQRVButtonShade m_shade;
    CQRVButtonShade::Random m_random = CQRVButtonShade::CRandom;
    QSize m_shadeSize;
    bool m_tooltipMade = false;
    bool m_tooltipActive = false;
    QString m_tooltipText;
    std::array<IconEntry, 2> m_icons;
    std::array<PictureEntry, 3> m_pictures;
};
