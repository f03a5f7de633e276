/*
 * Carries what the boxes on a print layout have in common: their place and size, storing them, hit
 * testing, resizing, drawing, and the buttons and combos that go with a selected box. The box
 * itself is kept in layout units, and m_rect is derived from it as a slightly larger area for
 * repainting, so a change of the box has to be followed by UpdateRect(). IsResizeable() turns a
 * point into a handle number that Resize() understands. SelectToggle() shows or hides the
 * controls, but they get their places only in DrawControls(), which Draw() calls for a selected
 * object that has a border.
 */
#include "console/print/layout/DrawObject.h"

#include <QtGui/QPainter>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <algorithm>

#include "console/print/layout/FancyBorder.h"
#include "console/print/layout/ObjectControls.h"
#include "console/print/layout/PrintDatablock.h"
#include "controls/QRVBufferDC.h"
#include "controls/QRVEdges.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

// The first template version whose object records carry the page number, and the first that
// no longer does.
constexpr DWORD kPageNumberFrom = 3;
constexpr DWORD kPageNumberBefore = 1000;

// A rectangle outlined with a one-pixel pen and filled with the painter's brush, covering the
// pixels from (left, top) up to but not including (right, bottom), as the system's drawing does.
void DrawEdgeRectangle(QPainter& dc, int left, int top, int right, int bottom) {
    // An empty or inverted area draws nothing; without this the width or height passed on would be
    // negative.
    if (right - left < 1 || bottom - top < 1)
        return;
    // With a one-pixel pen drawRect() covers one pixel more than the width it is given, hence the
    // extra 1 taken off. For left 10 and right 16 the width passed is 5 and the pixels 10 to 15
    // are drawn.
    dc.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

}  // namespace

// Blocks in the dialog's own event loop until it closes and returns its result code.
int CDrawObjectServices::RunModal(QDialog& dialog) {
    return dialog.exec();
}

CDrawObject::CDrawObject(CRMComm* context, CDrawObjectServices* window, int type, int section)
    : m_context(context), m_window(window), m_type(type), m_section(section) {}

// The widgets are held through QPointer, which becomes null when a widget is destroyed elsewhere,
// for example along with its parent window. The tests below therefore skip controls that have
// already gone.
CDrawObject::~CDrawObject() {
    // Controls are let go from the front; one that is inside its own handler (a click that
    // deleted this object) goes when that handler has returned.
    for (QPointer<CObjectButton>& button : m_buttons) {
        if (button)
            button->Release();
    }
    for (QPointer<CObjectCombo>& combo : m_combos) {
        if (combo)
            combo->Release();
    }
}

void CDrawObject::OnNotifyStructure(CRMView* /*view*/) {}
void CDrawObject::OnNotifyGroups(CRMView* /*view*/) {}
void CDrawObject::OnNotifyDataBefore(ENotifyKind /*kind*/, CRMView* /*view*/) {}
void CDrawObject::OnNotifyData(ENotifyKind /*kind*/, CRMView* /*view*/) {}
void CDrawObject::OnSubjectRemoved(CRMView* /*view*/) {}

BOOL CDrawObject::NeedsUpdate(const QPoint& /*point*/) {
    return 0;
}

// The base only empties the list and ignores the text; a combo id that is not found changes
// nothing.
void CDrawObject::ResetCombo(const std::string& /*text*/, int comboId) {
    QRV_TRY {
        ClearCombo(comboId);
    }
    QRV_CATCH("CDrawObject::ResetCombo()")
}

// Writes or reads the fields common to all objects, and their order is the stored format. m_rect
// is not stored, since UpdateRect() derives it from the position and size.
BOOL CDrawObject::Serialize(CPrintDatablock& block, DWORD version, BOOL save) {
    QRV_TRY {
        if (save) {
            block << m_type << m_left << m_top << m_width << m_height << m_flag << m_pageNumber;
        } else {
            // The type is written first but not read here, so the caller must already have taken
            // it from the block before calling this.
            block >> m_left >> m_top >> m_width >> m_height >> m_flag;
            CPrintDatablock::CheckMeasure({m_left, m_top}, "object position");
            // The editor never makes a box narrower than nothing: one that is would be drawn off
            // its place, over the paper's edge.
            CPrintDatablock::CheckSize({m_width, m_height}, "object size");
            // For versions outside this range nothing is read and m_pageNumber keeps the value it
            // had. Reading it anyway would consume bytes belonging to the next field and shift
            // everything after it.
            if (version >= kPageNumberFrom && version < kPageNumberBefore)
                block >> m_pageNumber;
        }
        return 1;
    }
    QRV_CATCH("CDrawObject::Serialize()")
}

// Draws only the editor's aids: an outline for a selected or very small box, then controls, frame
// and handles for a selected one. Nothing is drawn when printing. A box under kOutlineBelow in
// either direction is outlined even when unselected, as it would be hard to see. The frame needs
// m_border, so a selected object without one is treated as unmarked.
void CDrawObject::Draw(QPainter* dc, BOOL leftButton, int /*pageNumber*/) {
    QRV_TRY {
        if (dc == nullptr || CQRVBufferDC::IsPrinting(*dc))
            return;
        dc->save();
        dc->setPen(QPen(Qt::black, 0));
        bool marked = m_selected && m_border != nullptr;
        if (marked || m_width < kOutlineBelow || m_height < kOutlineBelow) {
            // One unit outside the box: the repaint box shrunk by 3.
            QBrush brush = dc->brush();
            // The outline must not paint over the content of the box. The caller's brush is put
            // back afterwards because the handles are filled with it.
            dc->setBrush(Qt::NoBrush);
            // For left 100 and width 50, m_rect starts at 96 and is 58 wide, so the outline runs
            // from 99 up to but not including 151, one unit beyond the box on both sides.
            DrawEdgeRectangle(*dc, m_rect.x() + 3, m_rect.y() + 3, m_rect.x() + m_rect.width() - 3,
                              m_rect.y() + m_rect.height() - 3);
            dc->setBrush(brush);
        }
        if (marked) {
            DrawControls(dc, leftButton);
            DrawSelectionFrame(*dc);
            DrawHandles(*dc);
        }
        dc->restore();
    }
    QRV_CATCH("CDrawObject::Draw()")
}

// Draws four bars, each 4 units thick, leaving a gap of one unit around the box. The outermost
// unit is 5 away from the left and top edges, which is inside the enlarged area
// GetInvalidateRect() gives for a selected object. The caller must have checked m_border.
void CDrawObject::DrawSelectionFrame(QPainter& dc) const {
    const QImage& horizontal = m_border->GetHorizontalStrip();
    const QImage& vertical = m_border->GetVerticalStrip();
    int right = m_left + m_width;
    int bottom = m_top + m_height;
    // Each side is a strip stretched over it; the bottom and left sides are the top and right
    // strips mirrored along their length, so that all four bars light from the same corner.
    dc.drawImage(QRect(m_left - 5, m_top - 5, m_width + 10, 4), horizontal);
    // The start is counted back from the right end: for left 100 and width 50 it is 154 - 59 = 95,
    // the same left end as the top bar.
    dc.drawImage(QRect(right + 4 - (m_width + 9), bottom + 1, m_width + 9, 4),
                 horizontal.mirrored(true, false));
    dc.drawImage(QRect(right + 1, m_top - 4, 4, m_height + 8), vertical);
    dc.drawImage(QRect(m_left - 5, bottom + 4 - (m_height + 8), 4, m_height + 8),
                 vertical.mirrored(false, true));
}

// The eight centres are the same as in IsResizeable(), though listed in another order. Both use
// half of kHandleSize and leave out the right and bottom limit, so what is drawn is what can be
// grabbed; change the two together.
void CDrawObject::DrawHandles(QPainter& dc) const {
    int right = m_left + m_width;
    int bottom = m_top + m_height;
    int middleX = m_left + m_width / 2;
    int middleY = m_top + m_height / 2;
    const QPoint centres[] = {{m_left, m_top},  {right, m_top},    {right, bottom},   {m_left, bottom},
                              {middleX, m_top}, {middleX, bottom}, {m_left, middleY}, {right, middleY}};
    int half = kHandleSize / 2;
    for (const QPoint& c : centres)
        DrawEdgeRectangle(dc, c.x() - half, c.y() - half, c.x() + half, c.y() + half);
}

// Follows the edges with the caller's pen. The fifth point repeats the first because a polyline
// does not close itself.
void CDrawObject::DrawBoundingRect(QPainter* dc) {
    QRV_TRY {
        if (dc == nullptr)
            return;
        int right = m_left + m_width;
        int bottom = m_top + m_height;
        const QPoint corners[] = {
            {m_left, m_top}, {right, m_top}, {right, bottom}, {m_left, bottom}, {m_left, m_top}};
        dc->drawPolyline(corners, 5);
    }
    QRV_CATCH("CDrawObject::DrawBoundingRect()")
}

// Moves the left edge while the right edge stays where it is. With left 100 and width 50, x = 120
// gives width 30 and left 120. A point too near or beyond the right edge stops at kMinimumSize, so
// the box cannot turn inside out.
void CDrawObject::MoveLeftEdge(int x) {
    int right = m_left + m_width;
    if (x < right - kMinimumSize) {
        // The width has to be changed first, as it needs the old m_left.
        m_width += m_left - x;
        m_left = x;
    } else {
        m_left = right - kMinimumSize;
        m_width = kMinimumSize;
    }
}

// Does for the top edge what MoveLeftEdge() does for the left one: the bottom edge stays fixed and
// the height stops at kMinimumSize.
void CDrawObject::MoveTopEdge(int y) {
    int bottom = m_top + m_height;
    if (y < bottom - kMinimumSize) {
        m_height += m_top - y;
        m_top = y;
    } else {
        m_top = bottom - kMinimumSize;
        m_height = kMinimumSize;
    }
}

// The handle numbers are those of IsResizeable(): 0 is the bottom right corner, and the count goes
// on clockwise to 7, the middle of the right side. Right and bottom edges follow the point
// directly and may give a size that is too small or negative, which the limits after the switch
// correct. Left and top edges go through the Move functions, because there the position changes
// along with the size. An unknown number moves no edge.
void CDrawObject::Resize(const QPoint& point, QPainter* /*dc*/, DWORD handle) {
    QRV_TRY {
        switch (handle) {
            case 0:
                m_width = point.x() - m_left;
                m_height = point.y() - m_top;
                break;
            case 1:
                m_height = point.y() - m_top;
                break;
            case 2:
                m_height = point.y() - m_top;
                MoveLeftEdge(point.x());
                break;
            case 3:
                MoveLeftEdge(point.x());
                break;
            case 4:
                MoveLeftEdge(point.x());
                MoveTopEdge(point.y());
                break;
            case 5:
                MoveTopEdge(point.y());
                break;
            case 6:
                m_width = point.x() - m_left;
                MoveTopEdge(point.y());
                break;
            case 7:
                m_width = point.x() - m_left;
                break;
            default:
                break;
        }
        m_width = std::max(m_width, kMinimumSize);
        m_height = std::max(m_height, kMinimumSize);
        UpdateRect();
    }
    QRV_CATCH("CDrawObject::Resize()")
}

// Frees the mouse from whichever widget of the application has grabbed it, so that later mouse
// events go to the widget under the pointer again.
void CDrawObject::OnControlAction(int /*id*/) {
    QRV_TRY {
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
    }
    QRV_CATCH("CDrawObject::OnControlAction()")
}

void CDrawObject::OnComboAction(int /*id*/, int /*comboIndex*/) {
    QRV_TRY {
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
    }
    QRV_CATCH("CDrawObject::OnComboAction()")
}

void CDrawObject::MakeControls() {}

void CDrawObject::DisableControls() {
    QRV_TRY {
        for (QPointer<CObjectButton>& button : m_buttons) {
            if (button)
                button->hide();
        }
        for (QPointer<CObjectCombo>& combo : m_combos) {
            if (combo)
                combo->hide();
        }
    }
    QRV_CATCH("CDrawObject::DisableControls()")
}

// Only makes the controls visible; DrawControls() moves them to their places at the next drawing.
void CDrawObject::EnableControls() {
    QRV_TRY {
        for (QPointer<CObjectButton>& button : m_buttons) {
            if (button)
                button->show();
        }
        for (QPointer<CObjectCombo>& combo : m_combos) {
            if (combo)
                combo->show();
        }
    }
    QRV_CATCH("CDrawObject::EnableControls()")
}

void CDrawObject::DeleteThis() {}
void CDrawObject::NewCurrentRun() {}

// The base has no copy to offer, so callers must be ready for null.
std::unique_ptr<CDrawObject> CDrawObject::Copy() {
    return nullptr;
}

void CDrawObject::SetBitmapLogo(const std::string& /*path*/) {}
void CDrawObject::SetFont(const SLogFont& /*font*/) {}
void CDrawObject::ReloadColumnNames() {}

int CDrawObject::NeedsNoOfPages() {
    return 0;
}

BOOL CDrawObject::IsCopy() {
    return 0;
}

void CDrawObject::SetSection(int section) {
    m_section = section;
}

void CDrawObject::Connect(const std::string& /*viewName*/, const CParameters* /*parameters*/) {}
void CDrawObject::OnDisconnect() {}

// The point (0, 0) means that the button has no place, and DrawControls() then parks it out of
// sight.
QPoint CDrawObject::CalcControlPos(int /*id*/) {
    return QPoint(0, 0);
}

QRect CDrawObject::CalcComboPos(int /*id*/) {
    return QRect();
}

void CDrawObject::AddStringToCombo(const std::string& text, int comboId) {
    QRV_TRY {
        if (CObjectCombo* combo = FindCombo(comboId))
            combo->addItem(ToQString(text));
    }
    QRV_CATCH("CDrawObject::AddStringToCombo()")
}

// Grows the box by 4 units on each side. Draw() and GetInvalidateRect() work from m_rect, so a
// change of position or size without this call would outline and repaint the old place.
void CDrawObject::UpdateRect() {
    m_rect = QRect(m_left - 4, m_top - 4, m_width + 8, m_height + 8);
}

// Handles are tested before the inside of the box, because half of each lies within it and would
// otherwise count as a move. Where handles of a small box overlap, the lower number wins.
int CDrawObject::IsResizeable(const QPoint& point) const {
    QRV_TRY {
        int right = m_left + m_width;
        int bottom = m_top + m_height;
        int middleX = m_left + m_width / 2;
        int middleY = m_top + m_height / 2;
        const QPoint centres[] = {{right, bottom}, {middleX, bottom}, {m_left, bottom}, {m_left, middleY},
                                  {m_left, m_top}, {middleX, m_top},  {right, m_top},   {right, middleY}};
        int half = kHandleSize / 2;
        for (int handle = 0; handle < 8; ++handle) {
            const QPoint& c = centres[handle];
            if (point.x() >= c.x() - half && point.x() < c.x() + half && point.y() >= c.y() - half &&
                point.y() < c.y() + half)
                return handle;
        }
        if (point.x() >= m_left && point.x() < right && point.y() >= m_top && point.y() < bottom)
            return kHandleMove;
        return kHandleNone;
    }
    QRV_CATCH("CDrawObject::IsResizeable()")
}

// Any nonzero value is stored as 1. Deselecting shrinks the area from GetInvalidateRect(), and
// m_rect alone does not reach the outermost unit of the selection frame, so to wipe the frame the
// area must be taken before this call.
void CDrawObject::SelectToggle(BOOL select) {
    QRV_TRY {
        m_selected = select ? 1 : 0;
        if (m_selected)
            EnableControls();
        else
            DisableControls();
        UpdateRect();
    }
    QRV_CATCH("CDrawObject::SelectToggle()")
}

void CDrawObject::PlaceAt(const QPoint& point) {
    m_left = point.x();
    m_top = point.y();
    UpdateRect();
}

QRect CDrawObject::GetInvalidateRect() const {
    return m_selected ? m_rect.adjusted(-4, -4, 4, 4) : m_rect;
}

// Marks the object's present area for repainting. Layout units are first converted to device
// units, then the scroll position is taken off: a device x of 300 with a scroll of 120 becomes 180
// in the window. Since only the current box counts, the place an object is leaving has to be
// invalidated before it moves.
void CDrawObject::InvalidateObject() {
    QRV_TRY {
        if (m_window == nullptr)
            return;
        QRect area = m_window->LayoutToDevice(GetInvalidateRect());
        m_window->InvalidateRect(area.translated(-m_window->GetScrollPosition()));
    }
    QRV_CATCH("CDrawObject::InvalidateObject()")
}

void CDrawObject::OnControlUpdate(int /*id*/) {
    QRV_TRY {
        InvalidateObject();
    }
    QRV_CATCH("CDrawObject::OnControlUpdate()")
}

// The arguments are relative changes, not factors: 0.1 moves a left of 100 to 110, and 0 leaves it
// alone. The fraction is cut off and the size stays as it is.
void CDrawObject::AdjustPosition(float sx, float sy) {
    QRV_TRY {
        m_left += static_cast<int>(static_cast<float>(m_left) * sx);
        m_top += static_cast<int>(static_cast<float>(m_top) * sy);
        UpdateRect();
    }
    QRV_CATCH("CDrawObject::AdjustPosition()")
}

// Takes the box as given, without the minimum size that Resize() enforces.
void CDrawObject::SetBox(const QRect& box) {
    m_left = box.x();
    m_top = box.y();
    m_width = box.width();
    m_height = box.height();
    UpdateRect();
}

// Without a window or control parent no button is made. The new button has no size, so although
// shown it takes no room until DrawControls() places it.
void CDrawObject::AddButton(DWORD picture, DWORD pushedPicture, int id, const std::string& tooltip) {
    QRV_TRY {
        QWidget* parent = m_window != nullptr ? m_window->GetControlParent() : nullptr;
        if (parent == nullptr)
            return;
        auto* button = new CObjectButton(parent, id);
        button->setGeometry(0, 0, 0, 0);
        button->Init(this);
        button->LoadBMP(picture, pushedPicture);
        button->show();
        button->SetTooltipText(tooltip);
        m_buttons.emplace_back(button);
    }
    QRV_CATCH("CDrawObject::AddButton()")
}

void CDrawObject::ToggleButton(int id) {
    QRV_TRY {
        if (CObjectButton* button = FindButton(id))
            button->Toggle();
    }
    QRV_CATCH("CDrawObject::ToggleButton()")
}

// A second combo with the same id is refused, since FindCombo() returns the first match and would
// never reach it.
void CDrawObject::AddCombo(DWORD picture, DWORD pushedPicture, int id, const std::string& tooltip) {
    QRV_TRY {
        QWidget* parent = m_window != nullptr ? m_window->GetControlParent() : nullptr;
        if (parent == nullptr || FindCombo(id) != nullptr)
            return;
        auto* combo = new CObjectCombo(parent, id);
        combo->Init(this);
        combo->LoadBMP(picture, pushedPicture);
        combo->SetTooltipText(tooltip);
        // Until its object is selected and drawn a combo has no place: shown, it would lie over
        // the window's top-left corner and open its list at a click there.
        combo->setVisible(m_selected != 0);
        m_combos.emplace_back(combo);
    }
    QRV_CATCH("CDrawObject::AddCombo()")
}

void CDrawObject::ClearCombo(int id) {
    QRV_TRY {
        if (CObjectCombo* combo = FindCombo(id))
            combo->clear();
    }
    QRV_CATCH("CDrawObject::ClearCombo()")
}

// The list takes the text's typeface and colours, but its size is fixed so that the entries stay
// readable whatever size the text has. The size is set on a copy, leaving the caller's font
// unchanged.
void CDrawObject::ComboUpdate(COLORREF backColour, COLORREF textColour, const SLogFont& font, int comboId) {
    QRV_TRY {
        CObjectCombo* combo = FindCombo(comboId);
        if (combo == nullptr)
            return;
        combo->SetColours(backColour, textColour);
        SLogFont listFont = font;
        listFont.height = 15;
        listFont.width = 8;
        // The combo keeps its own copy of the font for as long as it shows it.
        combo->SetListFont(ToQFont(listFont));
        combo->update();
    }
    QRV_CATCH("CDrawObject::ComboUpdate()")
}

// Gives each control its position in the layout and moves its widget to the matching, scrolled
// place in the window. Both lists are walked from the last control to the first.
void CDrawObject::DrawControls(QPainter* dc, BOOL /*leftButton*/) {
    QRV_TRY {
        if (m_window == nullptr)
            return;
        QPoint scroll = m_window->GetScrollPosition();
        for (auto it = m_buttons.rbegin(); it != m_buttons.rend(); ++it) {
            CObjectButton* button = *it;
            if (button == nullptr)
                continue;
            QPoint at = CalcControlPos(button->GetId());
            button->SetPosition(at);
            if (at == QPoint(0, 0)) {
                // Moved to the parking place rather than hidden, so the button reappears as soon
                // as CalcControlPos() gives it a place, with no call to show it.
                button->setGeometry(kParkedControl, kParkedControl, kControlSize, kControlSize);
                continue;
            }
            QPoint device = m_window->LayoutToDevice(at) - scroll;
            button->setGeometry(device.x(), device.y(), kControlSize, kControlSize);
            button->Draw(dc);
        }
        for (auto it = m_combos.rbegin(); it != m_combos.rend(); ++it) {
            CObjectCombo* combo = *it;
            if (combo == nullptr)
                continue;
            QRect area = CalcComboPos(combo->GetId());
            combo->SetRect(area);
            combo->SetDeviceRect(m_window->LayoutToDevice(area));
            // An area of no size has no place: the combo waits out of sight, like a button.
            if (area.isNull() && !combo->IsDropped()) {
                combo->move(kParkedControl, kParkedControl);
                continue;
            }
            // A combo whose list is open stays where it is, so that the list does not move away
            // from under the user; it is still drawn.
            if (!combo->IsDropped()) {
                QPoint device = m_window->LayoutToDevice(combo->GetPicturePosition()) - scroll;
                combo->move(device);
            }
            combo->Draw(dc);
        }
    }
    QRV_CATCH("CDrawObject::DrawControls()")
}

CObjectButton* CDrawObject::FindButton(int id) const {
    for (const QPointer<CObjectButton>& button : m_buttons) {
        if (button && button->GetId() == id)
            return button;
    }
    return nullptr;
}

CObjectCombo* CDrawObject::FindCombo(int id) const {
    for (const QPointer<CObjectCombo>& combo : m_combos) {
        if (combo && combo->GetId() == id)
            return combo;
    }
    return nullptr;
}

// Copies the box and its description, and both objects then refer to the same border. Buttons,
// combos, window and selection remain the target's own. m_rect is not copied, so it follows the
// new box only after UpdateRect().
void CDrawObject::AssignBase(const CDrawObject& other) {
    m_border = other.m_border;
    m_left = other.m_left;
    m_top = other.m_top;
    m_width = other.m_width;
    m_height = other.m_height;
    m_type = other.m_type;
    m_section = other.m_section;
    m_flag = other.m_flag;
}
