/*
 * Draws a push button from states it keeps itself and restyles it on request. The mouse, focus,
 * hide and change handlers feed StartHover and EndHover, which flip the hover flag and schedule a
 * repaint. paintEvent packs Qt's states into a DrawState for DrawItem, which stores pressed, focus
 * and disabled in members before handing over to the rounded or the classic drawing, since the
 * image and background helpers read those members. Icons and PNG pictures replace one another
 * through FreeResources, and the shade pictures follow the widget's size. The interface look's
 * SetButtonStyle sits at the end and works through the public setters.
 */
#include "controls/QRVButton.h"

#include <QtCore/QFile>
#include <QtGui/QEnterEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <algorithm>

#include "controls/PngImage.h"
#include "controls/QRVInterface.h"

namespace {

// The frame colour of the rounded look.
constexpr COLORREF kRoundedFrame = RGB(42, 80, 179);
// The width and height of a 3-D edge, by which the rounded look's hover frame sits inside.
constexpr int kEdge = 2;

// Works on the three low bytes separately and returns the top byte as zero. The clamp keeps a
// channel from spilling into its neighbour: 0xF0 plus 0x28 is 280 and becomes 255, while 0x30
// minus 0x50 is -32 and becomes 0.
COLORREF AddPerChannel(COLORREF colour, int delta) {
    auto channel = [&](int shift) {
        const int value = static_cast<int>((colour >> shift) & 0xFF) + delta;
        return static_cast<COLORREF>(std::clamp(value, 0, 255)) << shift;
    };
    return channel(0) | channel(8) | channel(16);
}

// The four strips lie inside the rectangle, because QRect::right() and bottom() name the last
// pixel and not the one after it. A rectangle from 0 with width 100 gets its right strip at x 99.
void FrameRect(QPainter& dc, const QRect& rect, COLORREF colour) {
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const QColor c = ToQColor(colour);
    dc.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), c);
    dc.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), c);
    dc.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), c);
    dc.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), c);
}

// Text flags of the titles: line breaks of the title's own make lines, "&" marks a mnemonic.
constexpr int kTitleFlags = Qt::AlignHCenter | Qt::TextShowMnemonic;

}  // namespace

CQRVButton::CQRVButton(QWidget* parent) : CQRVButton(QString(), parent) {}

CQRVButton::CQRVButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    SetDefaultColors(false);
    // Without tracking, Qt sends move events only while a mouse button is held, and mouseMoveEvent
    // could not start the hover.
    setMouseTracking(true);
    // Hover repaints come from StartHover and EndHover, so Qt need not repaint on enter and leave
    // as well.
    setAttribute(Qt::WA_Hover, false);
}

// Defined here, where CPngImage is a complete type: the unique_ptr members cannot delete the type
// that the header merely forward-declares.
CQRVButton::~CQRVButton() = default;

int CQRVButton::SetColor(BYTE index, COLORREF colour, bool repaint) {
    if (index > 3)
        return 3;
    m_colours[index] = colour;
    if (repaint)
        update();
    return 0;
}

COLORREF CQRVButton::GetColor(BYTE index) const {
    return index > 3 ? CLR_SYSTEM : m_colours[index];
}

// Overwrites all four colours, including those set earlier through SetColor.
void CQRVButton::SetDefaultColors(bool repaint) {
    m_colours[BK_IN] = GetSysColor(QPalette::Button);
    m_colours[FG_IN] = GetSysColor(QPalette::ButtonText);
    m_colours[BK_OUT] = GetSysColor(QPalette::Button);
    m_colours[FG_OUT] = GetSysColor(QPalette::ButtonText);
    if (repaint)
        update();
}

void CQRVButton::SetFlat(bool flat) {
    m_flat = flat;
    update();
}

void CQRVButton::SetCheck(bool latched) {
    m_latched = latched;
    update();
}

// An id of 0 or a resource that does not exist gives a null icon. For the hover icon that makes
// the other overload drop everything and return 1; for the normal icon it just means there is
// none.
int CQRVButton::SetIcon(DWORD hoverIconId, DWORD normalIconId) {
    auto load = [](DWORD id) {
        const QString path = QStringLiteral(":/ICON/%1.png").arg(id);
        return id != 0 && QFile::exists(path) ? QIcon(path) : QIcon();
    };
    return SetIcon(load(hoverIconId), load(normalIconId));
}

// The old images go first, so a failed call leaves the button without icons or pictures rather
// than with the previous ones.
int CQRVButton::SetIcon(const QIcon& hoverIcon, const QIcon& normalIcon) {
    FreeResources();
    // Picks the size with the largest area, so of 16 by 16 and 32 by 32 the second wins (1024
    // against 256).
    auto sizeOf = [](const QIcon& icon) {
        const QList<QSize> sizes = icon.availableSizes();
        QSize largest;
        for (const QSize& size : sizes)
            if (size.width() * size.height() > largest.width() * largest.height())
                largest = size;
        return largest;
    };
    const QSize hoverSize = sizeOf(hoverIcon);
    if (hoverIcon.isNull() || hoverSize.isEmpty()) {
        FreeResources();
        return 1;
    }
    m_icons[0] = {hoverIcon, hoverSize};
    if (!normalIcon.isNull()) {
        const QSize normalSize = sizeOf(normalIcon);
        if (normalSize.isEmpty()) {
            FreeResources();
            return 1;
        }
        m_icons[1] = {normalIcon, normalSize};
    }
    repaint();
    return 0;
}

int CQRVButton::SetPng(DWORD hoverPictureId, DWORD normalPictureId) {
    FreeResources();
    auto load = [](PictureEntry& entry, DWORD id) {
        entry.picture = std::make_unique<CPngImage>();
        entry.picture->LoadResource(id);
        entry.width = entry.picture->GetWidth();
        entry.height = entry.picture->GetHeight();
    };
    if (hoverPictureId != 0) {
        load(m_pictures[0], hoverPictureId);
        // The same resource is loaded a second time because the fading below changes pixels in
        // place and must not touch the picture in entry 0. Alpha is cut to a whole number: 255
        // becomes 102 and 128 becomes 51.
        load(m_pictures[2], hoverPictureId);
        CPngImage& faded = *m_pictures[2].picture;
        for (int y = 0; y < faded.GetHeight(); ++y)
            for (int x = 0; x < faded.GetWidth(); ++x)
                faded.SetAlpha(x, y, static_cast<BYTE>(faded.GetAlpha(x, y) / 2.5));
    }
    if (normalPictureId != 0)
        load(m_pictures[1], normalPictureId);
    return 0;
}

// Destroys the pictures, so a pointer obtained from GetPicture must not be used after this, nor
// after SetIcon or SetPng, which both call it.
void CQRVButton::FreeResources() {
    for (IconEntry& entry : m_icons)
        entry = IconEntry();
    for (PictureEntry& entry : m_pictures)
        entry = PictureEntry();
}

const CPngImage* CQRVButton::GetPicture(int entry) const {
    if (entry < 0 || entry > 2)
        return nullptr;
    return m_pictures[static_cast<std::size_t>(entry)].picture.get();
}

void CQRVButton::SetTooltipText(const QString& text, bool activate) {
    if (text.isNull())
        return;
    m_tooltipMade = true;
    m_tooltipText = text;
    m_tooltipActive = activate;
    // An inactive tooltip is switched off by giving Qt an empty one; the text stays in
    // m_tooltipText for GetTooltipText.
    setToolTip(activate ? text : QString());
}

void CQRVButton::DrawTransparent(bool repaint) {
    m_transparent = true;
    if (repaint)
        update();
}

void CQRVButton::SetShade(int kind, BYTE granularity, BYTE highlight, BYTE colouring, COLORREF colour) {
    m_shade.SetSettings(kind, granularity, highlight, colouring, colour);
    // Forgetting the size forces MakeShade past its size check. Otherwise new settings at an
    // unchanged size would keep the old pictures.
    m_shadeSize = QSize();
    MakeShade();
    update();
}

void CQRVButton::MakeShade() {
    if (m_shade.GetKind() == -1 || size() == m_shadeSize)
        return;
    m_shadeSize = size();
    // A widget may be zero pixels wide or high, so the pictures are made at least 1 by 1.
    m_shade.Make(std::max(width(), 1), std::max(height(), 1), CQRVButtonShade::Colours::System(), m_random);
}

// For an item of 100 by 24 at the origin and a 16 by 16 image, a title puts the image at (3, 4)
// and moves the title's left edge from 0 to 19, its right edge staying put. Without a title the
// image goes to (42, 4). An image larger than the item gets a negative offset and sticks out on
// both sides. The title rectangle may be null.
QPoint CQRVButton::PlaceImage(const QRect& item, const QSize& size, bool hasTitle, bool shifted,
                              QRect* titleRect) {
    QPoint at;
    if (hasTitle) {
        at.setX(item.left() + 3);
        if (titleRect)
            titleRect->setLeft(titleRect->left() + size.width() + 3);
    } else {
        at.setX(item.left() + (item.width() - size.width()) / 2);
    }
    at.setY(item.top() + (item.height() - size.height()) / 2);
    if (shifted)
        at += QPoint(1, 1);
    return at;
}

// A title measuring 40 by 14 in a rectangle at (19, 0) of 81 by 24 lands at (39, 5). One wider
// than its rectangle starts left of it.
QRect CQRVButton::CentreTitle(const QRect& titleRect, const QSize& measured) {
    return QRect(titleRect.left() + (titleRect.width() - measured.width()) / 2,
                 titleRect.top() + (titleRect.height() - measured.height()) / 2, measured.width(),
                 measured.height());
}

int CQRVButton::ChooseEntry(bool hover, bool pressed, bool checkBoxMode, bool hasNormal) {
    // In check box mode hovering does not change the image, so the image shows the checked state
    // alone.
    const bool normal = checkBoxMode ? !pressed : (!hover && !pressed);
    return normal && hasNormal ? 1 : 0;
}

COLORREF CQRVButton::LightEdge(COLORREF colour) {
    return AddPerChannel(colour, 0x28);
}

COLORREF CQRVButton::DarkEdge(COLORREF colour) {
    return AddPerChannel(colour, -0x50);
}

// The light strips stop one pixel short, so the top right and bottom left corners belong to the
// dark edges. At a width or height of 1 a light strip is empty and the dark ones cover the
// rectangle.
void CQRVButton::Draw3dRect(QPainter& dc, const QRect& rect, COLORREF topLeft, COLORREF bottomRight) {
    const int x = rect.left();
    const int y = rect.top();
    const int cx = rect.width();
    const int cy = rect.height();
    if (cx <= 0 || cy <= 0)
        return;
    const QColor light = ToQColor(topLeft);
    const QColor dark = ToQColor(bottomRight);
    dc.fillRect(QRect(x, y, cx - 1, 1), light);
    dc.fillRect(QRect(x, y, 1, cy - 1), light);
    dc.fillRect(QRect(x + cx - 1, y, 1, cy), dark);
    dc.fillRect(QRect(x, y + cy - 1, cx, 1), dark);
}

// Reads the hover, pressed and disabled members, so DrawItem must have stored them first. When
// there is a title, the title rectangle is moved past the image for the caller.
void CQRVButton::DrawImage(QPainter& dc, const QRect& item, bool hasTitle, QRect* titleRect) {
    const bool checkBoxMode = IsCheckBoxMode();
    // A check box keeps its image in place while checked; an ordinary button's image moves by one
    // pixel to look pushed in.
    const bool shifted = m_pressed && !checkBoxMode;
    if (HasIcons()) {
        const int entry = ChooseEntry(m_hover, m_pressed, checkBoxMode, !m_icons[1].icon.isNull());
        const IconEntry& icon = m_icons[static_cast<std::size_t>(entry)];
        const QPoint at = PlaceImage(item, icon.size, hasTitle, shifted, titleRect);
        const QPixmap pixmap = icon.icon.pixmap(icon.size, m_disabled ? QIcon::Disabled : QIcon::Normal);
        dc.drawPixmap(QRect(at, icon.size), pixmap);
    } else if (HasPictures()) {
        int entry = ChooseEntry(m_hover, m_pressed, checkBoxMode, m_pictures[1].picture != nullptr);
        // The hover picture may be missing when just a normal one was given. HasPictures
        // guarantees that one of the two exists, so falling back to entry 1 never meets a null
        // pointer.
        if (!m_pictures[static_cast<std::size_t>(entry)].picture)
            entry = 1;
        // The faded copy is made together with the hover picture; a button with just a normal
        // picture shows that one unfaded while disabled.
        if (m_disabled && m_pictures[2].picture)
            entry = 2;
        const PictureEntry& picture = m_pictures[static_cast<std::size_t>(entry)];
        const QPoint at =
            PlaceImage(item, QSize(picture.width, picture.height), hasTitle, shifted, titleRect);
        picture.picture->Draw(&dc, at.x(), at.y());
    }
}

void CQRVButton::DrawItem(QPainter& dc, const DrawState& state) {
    // A latch set by SetCheck counts for ordinary buttons but is ignored in check box mode, where
    // Qt's checked state takes its place. This runs before the rounded branch because DrawRounded
    // also draws images through DrawImage.
    m_pressed = IsCheckBoxMode() ? (state.selected || isChecked()) : (state.selected || m_latched);
    m_focus = state.focus;
    m_disabled = state.disabled;
    if (m_rounded) {
        DrawRounded(dc, state);
        return;
    }
    dc.save();
    dc.setBackgroundMode(Qt::TransparentMode);
    QRect item = state.item;
    const bool defaultButton = isDefault();
    if (!m_flat && (m_pressed || defaultButton)) {
        FrameRect(dc, item, RGB(0, 0, 0));
        // Moves the face one pixel inward, so that a plain background fill leaves the black frame
        // standing.
        if (m_pressed)
            item.adjust(1, 1, -1, -1);
    }
    if (!m_transparent)
        OnDrawBackground(dc, item);
    if (!m_flat || ((m_pressed || m_hover) && m_borderWhenFlat))
        OnDrawBorder(dc, item);

    const QString title = text();
    QRect titleRect = item;
    // Must come before the title is measured and centred, because it moves the left edge of
    // titleRect past the image.
    DrawImage(dc, item, !title.isEmpty(), &titleRect);

    if (!title.isEmpty()) {
        // Matches the one-pixel shift that DrawImage gives the image, so both move together.
        if (m_pressed && !IsCheckBoxMode())
            titleRect.translate(1, 1);
        const QFontMetrics metrics(font());
        const QRect measured = metrics.boundingRect(titleRect, kTitleFlags, title);
        const QRect centred = CentreTitle(titleRect, measured.size());
        // A disabled title looks engraved: the light copy goes down first, one pixel right and
        // below, and the dark one over it. In the other order the light copy would cover parts of
        // the dark letters.
        if (m_disabled) {
            dc.setPen(ToQColor(GetSysColor(QPalette::Light)));
            dc.drawText(centred.translated(1, 1), kTitleFlags, title);
            dc.setPen(ToQColor(GetSysColor(QPalette::Dark)));
            dc.drawText(centred, kTitleFlags, title);
        } else {
            dc.setPen(ToQColor(m_hover || m_pressed ? m_colours[FG_IN] : m_colours[FG_OUT]));
            dc.drawText(centred, kTitleFlags, title);
        }
    }

    // Drawn last so that the image and title cannot cover it. The 3-D frame takes the outer pixel
    // of the face and a plain frame in colour 0 the next one inward.
    if (defaultButton && !m_flat) {
        Draw3dRect(dc, item, LightEdge(m_colours[BK_IN]), DarkEdge(m_colours[BK_IN]));
        item.adjust(1, 1, -1, -1);
        FrameRect(dc, item, m_colours[BK_IN]);
    }
    dc.restore();
}

int CQRVButton::OnDrawBackground(QPainter& dc, const QRect& rect) {
    // Falls back to plain colours when the shade is off and also while its pictures have not been
    // made yet.
    if (m_shade.GetKind() == -1 || !m_shade.GetNormal().IsCreated()) {
        dc.fillRect(rect, ToQColor(m_hover || m_pressed ? m_colours[BK_IN] : m_colours[BK_OUT]));
        return 0;
    }
    // The one-pixel offset follows the inset that DrawItem gives a pressed button that is not
    // flat. Pressed is tested before hover, since both are usually true during a click.
    if (m_pressed)
        m_shade.GetHighlighted().Draw(&dc, 1, 1);
    else if (m_hover)
        m_shade.GetHighlighted().Draw(&dc, 0, 0);
    else
        m_shade.GetNormal().Draw(&dc, 0, 0);
    return 0;
}

int CQRVButton::OnDrawBorder(QPainter& dc, const QRect& rect) {
    const COLORREF shadow = GetSysColor(QPalette::Dark);
    const COLORREF light = GetSysColor(QPalette::Light);
    if (m_pressed)
        Draw3dRect(dc, rect.adjusted(0, 0, 1, 1), shadow, light);
    else
        Draw3dRect(dc, rect, light, shadow);
    return 0;
}

void CQRVButton::DrawRounded(QPainter& dc, const DrawState& state) {
    dc.save();
    QRect client = state.item;
    const QRect body = client.adjusted(1, 1, -1, -1);
    // Needs both hover and holding down, so a latched or checked button keeps the raised gradient.
    // Sunk simply swaps the two greys.
    const bool sunk = m_hover && state.selected;
    // Right and bottom are passed as left plus width and top plus height, one past the last pixel:
    // for an item 100 wide the body spans x 1 to 98 and the call gets 1 and 99.
    CQRVInterface::DrawGradient(dc, body.left(), body.top(), body.left() + body.width(),
                                body.top() + body.height(), sunk ? RGB(200, 200, 200) : RGB(240, 240, 240),
                                sunk ? RGB(240, 240, 240) : RGB(200, 200, 200), true);

    dc.setBackgroundMode(Qt::TransparentMode);
    dc.setBrush(Qt::NoBrush);
    dc.setPen(QPen(ToQColor(kRoundedFrame), 1));
    dc.setRenderHint(QPainter::Antialiasing, false);
    // The half-pixel inset puts the one-pixel pen on pixel centres, so the outline stays inside
    // the item.
    dc.drawRoundedRect(QRectF(client).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);

    client.adjust(kEdge, kEdge, -kEdge, -kEdge);
    if (state.focus || m_hover)
        DrawRoundedFrame(dc, client.left(), client.top(), client.left() + client.width(),
                         client.top() + client.height(), state.focus);

    const QString title = text();
    if (!title.isEmpty()) {
        const int horizontal = (m_titleAlignment & Qt::AlignLeft)    ? Qt::AlignLeft
                               : (m_titleAlignment & Qt::AlignRight) ? Qt::AlignRight
                                                                     : Qt::AlignHCenter;
        // A disabled title is drawn twice, so it gets a rectangle of its own measured size that
        // can be shifted. Centred, a title 40 wide in an item 100 wide starts at 50 - 20 = 30.
        if (state.disabled) {
            const QFontMetrics metrics(font());
            const QSize extent = metrics.size(Qt::TextShowMnemonic, title);
            const QRect whole = state.item;
            int x = whole.left() + whole.width() / 2 - extent.width() / 2;
            if (horizontal == Qt::AlignLeft)
                x = 2;
            else if (horizontal == Qt::AlignRight)
                x = whole.width() - extent.width() + 2;
            const int y = whole.top() + whole.height() / 2 - extent.height() / 2;
            const QRect at(x, y, extent.width(), extent.height());
            dc.setPen(ToQColor(GetSysColor(QPalette::Light)));
            dc.drawText(at.translated(1, 1), Qt::TextShowMnemonic, title);
            dc.setPen(ToQColor(GetSysColor(QPalette::Dark)));
            dc.drawText(at, Qt::TextShowMnemonic, title);
        } else {
            QRect area = client;
            // The title moves only while the button is held down; being latched or checked does
            // not shift it here.
            if (state.selected)
                area.translate(1, 1);
            dc.setPen(palette().color(QPalette::ButtonText));
            dc.drawText(area, horizontal | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                        title);
        }
    }
    // The rounded look draws PNG pictures, never icons (a button holds only one of the two).
    if (HasPictures()) {
        QRect titleRect = state.item;
        // Passing true for the title keeps the picture three pixels from the left edge even when
        // there is no text. The moved titleRect is not used afterwards, as the title is already
        // drawn.
        DrawImage(dc, state.item, true, &titleRect);
    }
    dc.restore();
}

void CQRVButton::DrawRoundedFrame(QPainter& dc, int left, int top, int right, int bottom, bool focus) {
    struct Edge {
        COLORREF colour;
        int width;
    };
    // Hover wins over focus: the blue set appears only for a focused button that is not hovered,
    // the orange set in the other cases.
    const bool hover = !(focus && !m_hover);
    const Edge leftEdge = hover ? Edge{RGB(250, 196, 88), 3} : Edge{RGB(153, 198, 252), 3};
    const Edge topEdge = hover ? Edge{RGB(251, 202, 106), 3} : Edge{RGB(162, 201, 255), 2};
    const Edge rightEdge = hover ? Edge{RGB(252, 210, 121), 2} : Edge{RGB(162, 189, 252), 3};
    const Edge bottomEdge = hover ? Edge{RGB(229, 151, 0), 2} : Edge{RGB(162, 201, 255), 2};
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    auto line = [&](const Edge& edge, QPoint from, QPoint to) {
        QPen pen(ToQColor(edge.colour), edge.width);
        // Qt's default square cap would lengthen each line by half its width and fill the corners
        // that the end points below leave open.
        pen.setCapStyle(Qt::FlatCap);
        dc.setPen(pen);
        dc.drawLine(from, to);
    };
    // The sides stop short of the corners to suit the rounded outline. With top 2 and bottom 22
    // the left line runs from y 19 to y 4.
    line(leftEdge, QPoint(left, bottom - 3), QPoint(left, top + 2));
    line(rightEdge, QPoint(right - 1, bottom - 3), QPoint(right - 1, top + 2));
    line(topEdge, QPoint(left + 2, top), QPoint(right - 2, top));
    line(bottomEdge, QPoint(left + 2, bottom), QPoint(right - 2, bottom));
    dc.restore();
}

void CQRVButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawItem(painter, DrawState{rect(), isDown(), hasFocus(), !isEnabled()});
}

void CQRVButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    if (m_shade.GetKind() != -1)
        MakeShade();
}

void CQRVButton::StartHover() {
    if (m_hover)
        return;
    // A drag that started elsewhere does not light the button up.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton)
        return;
    // Qt returns null here while none of the application's windows is active, so a button in the
    // background does not light up.
    if (!QApplication::activeWindow())
        return;
    m_hover = true;
    update();
}

void CQRVButton::EndHover() {
    if (!m_hover)
        return;
    m_hover = false;
    update();
}

void CQRVButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    StartHover();
}

void CQRVButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    EndHover();
}

void CQRVButton::mouseMoveEvent(QMouseEvent* event) {
    QPushButton::mouseMoveEvent(event);
    // Catches hovers that enterEvent refused or that ended with the mouse still inside, for
    // example after a drag onto the button or a loss of focus. The rectangle test is needed
    // because Qt keeps sending moves from outside the widget while another mouse button pressed on
    // it is held.
    if (!m_hover && !(event->buttons() & Qt::LeftButton) && rect().contains(event->position().toPoint()))
        StartHover();
}

void CQRVButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    EndHover();
}

void CQRVButton::hideEvent(QHideEvent* event) {
    QPushButton::hideEvent(event);
    EndHover();
}

void CQRVButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // Both events arrive for either direction of change, so the current state is checked to end
    // the hover only on deactivation or disabling.
    if ((event->type() == QEvent::ActivationChange && !isActiveWindow()) ||
        (event->type() == QEvent::EnabledChange && !isEnabled()))
        EndHover();
}

// The scheme sets background colours and the look, while text colours are left alone. A scheme
// without a case here still gets the pictures, the tooltip and the raised style below.
void CQRVInterface::SetButtonStyle(CQRVButton& button, const QString& text, DWORD hoverPictureId,
                                   DWORD normalPictureId) const {
    switch (m_scheme) {
        case SchemeWhite:
            button.SetRounded(true);
            button.SetColor(CQRVButton::BK_OUT, RGB(220, 220, 220), true);
            button.SetColor(CQRVButton::BK_IN, RGB(220, 220, 220), true);
            break;
        case SchemeClassic:
            button.SetColor(CQRVButton::BK_OUT, GetSysColor(QPalette::Button), true);
            button.SetColor(CQRVButton::BK_IN, GetSysColor(QPalette::Button), true);
            break;
        case SchemeShaded:
            // Makes the shade pictures at the button's present size; resizeEvent makes them again
            // once a layout changes it.
            button.SetShade(8, 8, 30, 50, m_backgroundColor);
            button.SetColor(CQRVButton::BK_OUT, m_backgroundColor, true);
            button.SetColor(CQRVButton::BK_IN, RGB(228, 232, 242), true);
            break;
    }
    button.SetPng(hoverPictureId, normalPictureId);
    // A null text is replaced because SetTooltipText ignores null, and a restyled button would
    // keep its earlier tooltip.
    button.SetTooltipText(text.isNull() ? QStringLiteral("") : text, true);
    // Buttons start out flat, so this is what gives them a permanent border. It also schedules the
    // repaint that SetPng does not ask for.
    button.SetFlat(false);
}

void CQRVInterface::SetButtonStyle(CQRVButton& button, DWORD hoverPictureId, DWORD normalPictureId) const {
    SetButtonStyle(button, QStringLiteral(""), hoverPictureId, normalPictureId);
}
