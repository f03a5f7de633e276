/*
 * Turns Qt mouse events on small child windows into calls on the layout object that owns them.
 * Each handler updates the pressed state and asks the owner to repaint through OnControlUpdate; a
 * click ends in OnControlAction and a chosen list item in OnComboAction. The combo also moves its
 * own window: showPopup spreads it and sets the colours before Qt opens the list, and hidePopup
 * shrinks it afterwards. Since an owner's action may delete the owner, and with it the control,
 * handlers count themselves in m_busy and Release consults that count.
 */
#include "console/print/layout/ObjectControls.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>

#include "console/print/layout/DrawObject.h"
#include "console/print/text/LogFont.h"
#include "controls/QRVEdges.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

// Counts the control's own handlers on the stack, so that an owner deleted from inside one of
// them leaves the control alive until the handler has returned.
class CHandlerScope {
public:
    // Handlers nest, so this is a count and not a flag: a click runs inside the mouse release
    // handler and brings m_busy to 2.
    explicit CHandlerScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~CHandlerScope() { --m_depth; }
    CHandlerScope(const CHandlerScope&) = delete;
    CHandlerScope& operator=(const CHandlerScope&) = delete;

private:
    // Refers to the control's own counter, so the control must outlive the scope; the deferred
    // delete in Release ensures that.
    int& m_depth;
};

constexpr int kPicture = CDrawObject::kControlSize;

// Without an owner or window the offset is (0, 0), so callers can subtract it unconditionally.
QPoint GetScroll(const CDrawObject* owner) {
    if (owner == nullptr || owner->GetWindow() == nullptr)
        return QPoint();
    return owner->GetWindow()->GetScrollPosition();
}

}  // namespace

// ---- CObjectButton ----

CObjectButton::CObjectButton(QWidget* parent, int id) : QToolButton(parent), m_id(id) {
    // A click must not take the keyboard focus away from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this, [this] { OnClicked(); });
}

CObjectButton::~CObjectButton() = default;

void CObjectButton::Init(CDrawObject* owner) {
    QRV_TRY {
        m_owner = owner;
    }
    QRV_CATCH("CObjectButton::Init()")
}

BOOL CObjectButton::LoadBMP(DWORD normalId, DWORD pushedId) {
    QRV_TRY {
        m_normal.LoadResource(normalId);
        m_pushed.LoadResource(pushedId);
        return 1;
    }
    QRV_CATCH("CObjectButton::LoadBMP()")
}

void CObjectButton::SetTooltipText(const std::string& text) {
    QRV_TRY {
        setToolTip(ToQString(text));
    }
    QRV_CATCH("CObjectButton::SetTooltipText()")
}

// The two flags cancel out: a toggled button that is being pressed shows the normal picture, which
// previews the state the click leads to.
const CPngImage& CObjectButton::GetCurrentPicture() const {
    return (m_pressed != 0) != (m_toggled != 0) ? m_pushed : m_normal;
}

void CObjectButton::Draw(QPainter* dc) {
    QRV_TRY {
        if (dc != nullptr)
            GetCurrentPicture().Draw(dc, m_position.x(), m_position.y(), kPicture, kPicture);
    }
    QRV_CATCH("CObjectButton::Draw()")
}

// The owner is cleared before anything else, so events still on their way find no one to call.
// m_released is set before hide, so a second call returns early and the control is deleted once.
// After the delete no member may be used.
void CObjectButton::Release() {
    m_owner = nullptr;
    if (m_released)
        return;
    m_released = true;
    hide();
    if (m_busy > 0)
        deleteLater();
    else
        delete this;
}

void CObjectButton::UpdateOwner() {
    if (m_owner != nullptr)
        m_owner->OnControlUpdate(m_id);
}

// The action may destroy the owner, which calls Release on this button. With m_busy above 0 the
// deletion waits for the event loop, and the scope can still decrement its counter.
void CObjectButton::OnClicked() {
    QRV_TRY {
        CHandlerScope scope(m_busy);
        if (m_owner != nullptr)
            m_owner->OnControlAction(m_id);
    }
    QRV_CATCH("CObjectButton::OnClicked()")
}

void CObjectButton::paintEvent(QPaintEvent* /*event*/) {
    // The owner paints the picture underneath.
}

void CObjectButton::mousePressEvent(QMouseEvent* event) {
    CHandlerScope scope(m_busy);
    if (event->button() == Qt::LeftButton) {
        m_pressed = 1;
        UpdateOwner();
    }
    QToolButton::mousePressEvent(event);
}

void CObjectButton::mouseReleaseEvent(QMouseEvent* event) {
    CHandlerScope scope(m_busy);
    if (event->button() == Qt::LeftButton) {
        // Cleared and repainted before the base class handles the release, because that call emits
        // clicked and the action may remove the owner.
        m_pressed = 0;
        UpdateOwner();
    }
    QToolButton::mouseReleaseEvent(event);
}

void CObjectButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press like the first, so it clicks again.
    mousePressEvent(event);
}

// The base class goes first, since it updates isDown for the new pointer position, which is read
// below.
void CObjectButton::mouseMoveEvent(QMouseEvent* event) {
    CHandlerScope scope(m_busy);
    QToolButton::mouseMoveEvent(event);
    // While the mouse is held, the button is down only while the pointer is over it; the
    // picture follows.
    if ((event->buttons() & Qt::LeftButton) != 0) {
        // Reduced to 0 or 1 so that it compares directly with m_pressed; the owner repaints on a
        // change and not on every move.
        BOOL down = isDown() ? 1 : 0;
        if (down != m_pressed) {
            m_pressed = down;
            UpdateOwner();
        }
    }
}

// ---- CObjectCombo ----

CObjectCombo::CObjectCombo(QWidget* parent, int id)
    : QComboBox(parent),
      m_id(id),
      m_listFont(ToQFont(SLogFont::Arial(-13, SLogFont::kWeightNormal, false, SLogFont::kDraftQuality))) {
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, kPicture, kPicture);
    // Keeps long item texts from widening the closed combo's size hint.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The list needs its own minimum width, as the combo itself is just 16 pixels wide when
    // closed.
    view()->setMinimumWidth(kListWidth);
    // The activated signal comes from a user's choice, even of the current item, and not from
    // setCurrentIndex, so OnDropdown can set the current item without reporting a choice.
    connect(this, &QComboBox::activated, this, [this](int index) { OnSelchange(index); });
}

CObjectCombo::~CObjectCombo() = default;

void CObjectCombo::Init(CDrawObject* owner) {
    QRV_TRY {
        m_owner = owner;
    }
    QRV_CATCH("CObjectCombo::Init(CDrawObject *Object)")
}

BOOL CObjectCombo::LoadBMP(DWORD normalId, DWORD pushedId) {
    QRV_TRY {
        m_hasPictures = true;
        m_normal.LoadResource(normalId);
        m_pushed.LoadResource(pushedId);
        return 1;
    }
    QRV_CATCH("CObjectCombo::LoadBMP(UINT ResButton, UINT ResButtonPushed)")
}

void CObjectCombo::SetTooltipText(const std::string& text) {
    QRV_TRY {
        setToolTip(ToQString(text));
    }
    QRV_CATCH("CObjectCombo::SetTooltipText(CString spText)")
}

void CObjectCombo::Draw(QPainter* dc) {
    QRV_TRY {
        if (dc == nullptr || !m_hasPictures)
            return;
        const CPngImage& picture = m_pressed ? m_pushed : m_normal;
        picture.Draw(dc, m_picturePosition.x(), m_picturePosition.y(), kPicture, kPicture);
    }
    QRV_CATCH("CObjectCombo::Draw()")
}

// The picture is aligned to the right edge: an area at x 40 with width 100 puts it at 40 + 100 -
// 16 = 124.
void CObjectCombo::SetRect(const QRect& rect) {
    m_rect = rect;
    m_picturePosition = QPoint(rect.x() + rect.width() - kPicture, rect.y());
}

void CObjectCombo::SetColours(COLORREF backColour, COLORREF textColour) {
    m_backColour = backColour;
    m_textColour = textColour;
}

void CObjectCombo::Release() {
    m_owner = nullptr;
    if (m_released)
        return;
    m_released = true;
    hide();
    if (m_busy > 0)
        deleteLater();
    else
        delete this;
}

void CObjectCombo::UpdateOwner() {
    if (m_owner != nullptr)
        m_owner->OnControlUpdate(m_id);
}

// Equal colours count as not set, as both fields start at 0. The replacement is written back to
// the fields, so the getters report it from then on.
void CObjectCombo::OnCtlColor() {
    QRV_TRY {
        if (m_textColour == m_backColour) {
            m_textColour = RGB(0, 0, 0);
            m_backColour = RGB(255, 255, 255);
        }
        QPalette palette = view()->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Base, ToQColor(m_backColour));
            palette.setColor(group, QPalette::Window, ToQColor(m_backColour));
            palette.setColor(group, QPalette::Text, ToQColor(m_textColour));
            palette.setColor(group, QPalette::WindowText, ToQColor(m_textColour));
        }
        view()->setPalette(palette);
        view()->setFont(m_listFont);
    }
    QRV_CATCH("CObjectCombo::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)")
}

// Expects m_deviceRect in unscrolled window pixels, because the scroll position is subtracted here
// and the result stored back. Each opening also sets the row heights again, which covers items
// added since the last one. A remembered selection beyond the end of the list becomes -1, no
// current item.
void CObjectCombo::OnDropdown() {
    QRV_TRY {
        int left = m_deviceRect.x();
        int top = m_deviceRect.y();
        int right = m_deviceRect.x() + m_deviceRect.width();
        int bottom = m_deviceRect.y() + m_deviceRect.height();
        if (right - left < kNarrowBelow) {
            // An area from 284 to 300 is 16 wide, so left becomes 300 - 200 = 100; with the
            // owner's left edge at 150, the list opens from 150 to 300.
            left = right - kListWidth;
            if (m_owner != nullptr) {
                int ownerLeft = m_owner->GetLeft();
                if (m_owner->GetWindow() != nullptr)
                    ownerLeft = m_owner->GetWindow()->LayoutToDevice(QPoint(ownerLeft, 0)).x();
                left = std::max(left, ownerLeft);
            }
        }
        QPoint scroll = GetScroll(m_owner);
        m_deviceRect = EdgeRect(left - scroll.x(), top - scroll.y(), right - scroll.x(), bottom - scroll.y());
        setGeometry(m_deviceRect);
        for (int i = 0; i < count(); ++i)
            setItemData(i, QSize(0, kItemHeight), Qt::SizeHintRole);
        m_dropped = 1;
        setCurrentIndex(m_selection < count() ? m_selection : -1);
    }
    QRV_CATCH("CObjectCombo::OnDropdown()")
}

// Moving the left edge keeps the right one in place: an area from 100 to 180 shrinks to 164 to
// 180, back over the picture.
void CObjectCombo::OnCloseup() {
    QRV_TRY {
        m_dropped = 0;
        m_pressed = 0;
        int right = m_deviceRect.x() + m_deviceRect.width();
        m_deviceRect.setLeft(right - kPicture);
        setGeometry(m_deviceRect);
    }
    QRV_CATCH("CObjectCombo::OnCloseup()")
}

// The selection is stored before the owner is told, so GetSelection already gives the new item
// inside OnComboAction. If that call destroys the owner, UpdateOwner finds a null pointer and does
// nothing.
void CObjectCombo::OnSelchange(int index) {
    QRV_TRY {
        CHandlerScope scope(m_busy);
        m_selection = index;
        if (m_owner != nullptr)
            m_owner->OnComboAction(m_id, index);
        m_pressed = 0;
        UpdateOwner();
    }
    QRV_CATCH("CObjectCombo::OnSelchange()")
}

// Geometry and colours must be ready first, because Qt places the list by the combo's current
// geometry.
void CObjectCombo::showPopup() {
    CHandlerScope scope(m_busy);
    OnDropdown();
    OnCtlColor();
    QComboBox::showPopup();
}

void CObjectCombo::hidePopup() {
    CHandlerScope scope(m_busy);
    QComboBox::hidePopup();
    // Qt may call hidePopup with no list open; the flag keeps OnCloseup to one run per opening.
    if (m_dropped)
        OnCloseup();
}

void CObjectCombo::paintEvent(QPaintEvent* /*event*/) {
    // The owner paints the picture underneath.
}

void CObjectCombo::mousePressEvent(QMouseEvent* event) {
    CHandlerScope scope(m_busy);
    if (event->button() == Qt::LeftButton) {
        m_pressed = 1;
        UpdateOwner();
    }
    QComboBox::mousePressEvent(event);
}

void CObjectCombo::mouseReleaseEvent(QMouseEvent* event) {
    CHandlerScope scope(m_busy);
    // A release without a press seen by this control is not passed on. m_pressed stays set here,
    // so the pushed picture remains until OnCloseup or OnSelchange clears it.
    if (m_pressed)
        QComboBox::mouseReleaseEvent(event);
    UpdateOwner();
}

void CObjectCombo::mouseMoveEvent(QMouseEvent* event) {
    CHandlerScope scope(m_busy);
    if (m_dropped)
        UpdateOwner();
    QComboBox::mouseMoveEvent(event);
}
