// The in-place controls of layout objects in the template editor: CObjectButton, a push button
// that runs an object command or switches a setting on and off, and CObjectCombo, a combo box
// that opens a list of choices. Each is a child window of the editor window and reports to one
// layout object, its owner (CDrawObject), which makes it, places it, paints its 16 × 16 picture
// on the editor's drawing surface (CDrawObject::DrawControls) and deletes it.
//
// The control windows paint nothing themselves: they lie over the pictures the owner paints, to
// catch the mouse, show the tooltip and, for a combo, open the list. Pressing and releasing the
// mouse on a control makes the owner repaint, so that the picture follows the mouse.
//
// A button shows its pushed picture when exactly one of pressed and toggled is set, else its
// normal one. A double click gives two clicks. A combo is a 16 × 16 picture while closed;
// opening spreads its window over its full area (widened to 200 pixels, ending at its right
// edge, when narrower than 25, but never starting left of the owner) with the last chosen item
// current; choosing reports the item to the owner; closing shrinks it back over the picture. A
// combo whose owner never set its colours shows black text on white.
//
// Ownership: the owner owns its controls and the controls own their pictures; Release (from the
// owner's destructor) cuts the tie and deletes the control, later when it is inside one of its
// own event handlers. Threads: the user-interface thread.
#pragma once

#include <QtGui/QFont>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QToolButton>

#include <memory>
#include <string>

#include "controls/PngImage.h"
#include "controls/QRVColor.h"
#include "platform/Types.h"

class CDrawObject;
class QPainter;

class CObjectButton : public QToolButton {
    Q_OBJECT
public:
    // A child of `parent` with that control id; no owner and no pictures yet.
    CObjectButton(QWidget* parent, int id);
    ~CObjectButton() override;

    // Makes `owner` the object it reports to.
    void Init(CDrawObject* owner);
    // The normal and pushed pictures from the program's PNG resources; returns 1.
    BOOL LoadBMP(DWORD normalId, DWORD pushedId);
    void SetTooltipText(const std::string& text);
    // Paints the picture into the 16 × 16 square at the position (layout units).
    void Draw(QPainter* dc);

    int GetId() const { return m_id; }
    BOOL IsPressed() const { return m_pressed; }
    BOOL IsToggled() const { return m_toggled; }
    void Toggle() { m_toggled = m_toggled ? 0 : 1; }
    const QPoint& GetPosition() const { return m_position; }
    void SetPosition(const QPoint& position) { m_position = position; }
    // The picture Draw paints now.
    const CPngImage& GetCurrentPicture() const;

    // The owner lets go: no more calls to it; the control is deleted now or, inside one of its
    // own handlers, when that has returned.
    void Release();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void OnClicked();
    void UpdateOwner();

    int m_id;
    CDrawObject* m_owner = nullptr;
    BOOL m_pressed = 0;
    BOOL m_toggled = 0;
    CPngImage m_normal;
    CPngImage m_pushed;
    QPoint m_position;
    int m_busy = 0;
    bool m_released = false;
};

class CObjectCombo : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kListWidth = 200;
    // Narrower areas open to the list width.
    static constexpr int kNarrowBelow = 25;
    static constexpr int kItemHeight = 16;

    // A child of `parent` (the editor window) with that control id, in the square 0,0 to 16,16.
    CObjectCombo(QWidget* parent, int id);
    ~CObjectCombo() override;

    void Init(CDrawObject* owner);
    BOOL LoadBMP(DWORD normalId, DWORD pushedId);
    void SetTooltipText(const std::string& text);
    // Paints the pushed picture while pressed, else the normal one, into the 16 × 16 square at
    // the picture position (layout units).
    void Draw(QPainter* dc);

    int GetId() const { return m_id; }
    BOOL IsPressed() const { return m_pressed; }
    BOOL IsDropped() const { return m_dropped; }
    int GetSelection() const { return m_selection; }
    // The full area in layout units (edges); the picture sits at its top-right corner.
    void SetRect(const QRect& rect);
    const QRect& GetRect() const { return m_rect; }
    const QPoint& GetPicturePosition() const { return m_picturePosition; }
    // The full area in window pixels (edges, before scrolling): where the open list spreads.
    void SetDeviceRect(const QRect& rect) { m_deviceRect = rect; }
    const QRect& GetDeviceRect() const { return m_deviceRect; }
    void SetColours(COLORREF backColour, COLORREF textColour);
    COLORREF GetBackColour() const { return m_backColour; }
    COLORREF GetTextColour() const { return m_textColour; }
    void SetListFont(const QFont& font) { m_listFont = font; }
    const QFont& GetListFont() const { return m_listFont; }

    void Release();

    void showPopup() override;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void OnSelchange(int index);
    void OnDropdown();
    void OnCloseup();
    // Black text on white when the owner set no colours; the list takes the colours and font.
    void OnCtlColor();
    void UpdateOwner();

    int m_id;
    CDrawObject* m_owner = nullptr;
    BOOL m_pressed = 0;
    CPngImage m_normal;
    CPngImage m_pushed;
    int m_selection = 0;
    BOOL m_dropped = 0;
    bool m_hasPictures = false;
    QRect m_rect;
    QRect m_deviceRect;
    COLORREF m_textColour = 0;
    COLORREF m_backColour = 0;
    QFont m_listFont;
    QPoint m_picturePosition;
    int m_busy = 0;
    bool m_released = false;
};
