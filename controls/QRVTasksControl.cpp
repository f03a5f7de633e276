/*
 * Draws a scrollable panel of titled groups of clickable items and turns clicks into a queued
 * Command signal. Changes that affect a group's height go through UpdateGroupHeight, then
 * UpdateScrollBar, then a repaint. Layout computes header and text rectangles in content
 * coordinates; HitTest and paintEvent run it first and apply the scroll offset themselves. Mouse
 * moves record the hovered group or item, and presses and releases act on that record. The style
 * number selects plain titles (2), gradient captions (3) or, for other values, rounded captions in
 * the highlight colour.
 */
#include "controls/QRVTasksControl.h"

#include <QtCore/QMetaObject>
#include <QtGui/QFontMetrics>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>

#include <algorithm>

#include "controls/PngImage.h"
#include "controls/QRVBufferDC.h"
#include "controls/QRVEdges.h"
#include "controls/QRVImageList.h"
#include "controls/QRVInterface.h"
#include "controls/QRVMemDC.h"
#include "controls/QRVMenu.h"
#include "kernel/QRVException.h"

namespace {

// A rectangle with a one-pixel border in `pen` filled with `brush`.
void Rectangle(QPainter& painter, int left, int top, int right, int bottom, COLORREF pen, COLORREF brush) {
    // Two fills make the frame: the whole area in the border colour, then the area less one pixel
    // on each side.
    FillEdges(painter, left, top, right, bottom, pen);
    FillEdges(painter, left + 1, top + 1, right - 1, bottom - 1, brush);
}

// The caption bars' gradient: the menus' one.
void DrawGradient(QPainter& painter, int left, int top, int right, int bottom, COLORREF from, COLORREF to) {
    QRV_TRY {
        CQRVMenu::DrawGradieant(painter, left, top, right, bottom, from, to);
    }
    QRV_CATCH("DrawGradient()")
}

void DrawLine(QPainter& painter, int x1, int y1, int x2, int y2, COLORREF colour) {
    painter.setPen(ToQColor(colour));
    painter.drawLine(x1, y1, x2, y2);
}

void DrawElided(QPainter& painter, const QRect& rect, const QString& text, COLORREF colour) {
    painter.setPen(ToQColor(colour));
    painter.drawText(rect, kSingleLineTextFlags,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
}

}  // namespace

CQRVTasksControl::CQRVTasksControl(QWidget* parent) : QAbstractScrollArea(parent) {
    setWindowTitle(QStringLiteral("QRVTasksControl"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, Qt sends moves only while a button is down, and the hover state that
    // clicks rely on would not be set.
    viewport()->setMouseTracking(true);
    // paintEvent covers the whole viewport itself, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(1);
    // Page steps move one row; the page itself is the visible height (the thumb's size).
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
        // Qt emits actionTriggered after it has moved the slider position but before the value
        // follows. value() is therefore still the old one, and setting the position here replaces
        // Qt's full page step with one row.
        QScrollBar* bar = verticalScrollBar();
        if (action == QAbstractSlider::SliderPageStepAdd)
            bar->setSliderPosition(bar->value() + GetRowHeight());
        else if (action == QAbstractSlider::SliderPageStepSub)
            bar->setSliderPosition(bar->value() - GetRowHeight());
    });
}

CQRVTasksControl::~CQRVTasksControl() = default;

// ---- Setting up ---------------------------------------------------------------------------------------

void CQRVTasksControl::SetQRVInterface(CQRVInterface* look) {
    // The look supplies the fonts of style 2. While it is null, paintEvent stops after the
    // background.
    m_look = look;
    UpdateSize(viewport()->width(), viewport()->height());
    Redraw();
}

void CQRVTasksControl::SetLinkCursor(const QCursor& cursor) {
    m_linkCursor = cursor;
    UpdateCursor();
}

BOOL CQRVTasksControl::SetBackgroundStyle(int style) {
    m_style = style;
    // Heights depend on the style, since style 2 ignores the collapsed state. They must be current
    // before UpdateScrollBar adds them up.
    for (auto& group : m_groups)
        UpdateGroupHeight(*group);
    UpdateScrollBar();
    Redraw();
    return 1;
}

void CQRVTasksControl::SetBkColor(COLORREF colour) {
    QRV_TRY {
        m_backgroundColour = colour;
    }
    QRV_CATCH("CQRVTasksControl::SetBkColor()")
}

BOOL CQRVTasksControl::SetGroupImageList(const CQRVImageList* pictures) {
    // AddGroup copies this pointer into each new group, and PaintItem reads the group's copy.
    // Groups that already exist keep the list they were created with.
    m_groupPictures = pictures;
    Redraw();
    return 1;
}

// Loads the picture into an object made on first use and kept for later loads. The panel shows it
// once UpdateSize has composed the background again.
BOOL CQRVTasksControl::SetPng(DWORD resourceId) {
    QRV_TRY {
        if (!m_bottomPicture)
            m_bottomPicture = std::make_unique<CPngImage>();
        return m_bottomPicture->LoadResource(resourceId);
    }
    QRV_CATCH("CQRVTasksControl::SetPng()")
}

// Composes the background for styles 2 and 3: a white area, the picture at the bottom left and a
// one-pixel frame on top. In a 400-pixel-high viewport a 120-pixel-high picture starts at y = 280.
// The old image is dropped first, so with an empty size the image stays null and paintEvent falls
// back to the plain colour.
void CQRVTasksControl::UpdateSize(int width, int height) {
    QRV_TRY {
        m_background = QImage();
        if (width <= 0 || height <= 0)
            return;
        CQRVMemDC dc(width, height, nullptr, RGB(255, 255, 255));
        CQRVInterface::DrawGradient(dc, 0, 0, width, height, RGB(255, 255, 255), RGB(255, 255, 255), true);
        if (m_bottomPicture && !m_bottomPicture->IsEmpty())
            m_bottomPicture->Draw(&dc, 0, height - m_bottomPicture->GetHeight());
        const COLORREF frame = kLineColour;
        FillEdges(dc, 0, 0, width, 1, frame);
        FillEdges(dc, 0, height - 1, width, height, frame);
        FillEdges(dc, 0, 0, 1, height, frame);
        FillEdges(dc, width - 1, 0, width, height, frame);
        m_background = dc.ReleaseBitmap();
    }
    QRV_CATCH("CQRVTasksControl::UpdateSize()")
}

// ---- Groups and items -----------------------------------------------------------------------------------

CQRVTaskGroup* CQRVTasksControl::Group(int group) {
    // Callers may pass an index unchecked and test the result for null. The groups are held by
    // pointer, so an address returned here stays valid when the list grows.
    if (group < 0 || group >= GetGroupCount())
        return nullptr;
    return m_groups[static_cast<std::size_t>(group)].get();
}

const CQRVTaskGroup* CQRVTasksControl::GetGroup(int group) const {
    // The cast lets both versions share one range check; Group itself changes nothing.
    return const_cast<CQRVTasksControl*>(this)->Group(group);
}

CQRVTaskItem* CQRVTasksControl::Item(int group, int item) {
    CQRVTaskGroup* owner = Group(group);
    // Tests the group first, so an unknown group and an unknown item both come back as null.
    if (owner == nullptr || item < 0 || item >= static_cast<int>(owner->items.size()))
        return nullptr;
    return owner->items[static_cast<std::size_t>(item)].get();
}

void CQRVTasksControl::UpdateGroupHeight(CQRVTaskGroup& group) const {
    // Style 2 has no caption to click, so its groups never stay collapsed.
    const bool collapsed = group.collapsed && m_style != 2;
    // With a row height of 23, two items add 46 pixels to the title height; a collapsed group
    // outside style 2 counts the title height alone. This must be rerun whenever the item count,
    // the collapsed flag or the style changes.
    group.height = kTitleHeight + (collapsed ? 0 : static_cast<int>(group.items.size()) * GetRowHeight());
}

int CQRVTasksControl::AddGroup(const QString& title) {
    auto group = std::make_unique<CQRVTaskGroup>();
    group->pictures = m_groupPictures;
    group->title = title;
    UpdateGroupHeight(*group);
    m_groups.push_back(std::move(group));
    UpdateScrollBar();
    Redraw();
    return GetGroupCount() - 1;
}

// Returns the new item's index within its group, or -1 if the group does not exist. The index is
// valid until an earlier item is removed.
int CQRVTasksControl::AddItem(int group, const QString& text, DWORD command, int picture, int emphasis,
                              int enabled) {
    CQRVTaskGroup* owner = Group(group);
    if (owner == nullptr)
        return -1;
    auto item = std::make_unique<CQRVTaskItem>();
    item->text = text;
    item->command = command;
    item->picture = picture;
    item->emphasis = emphasis;
    item->enabled = enabled;
    owner->items.push_back(std::move(item));
    UpdateGroupHeight(*owner);
    UpdateScrollBar();
    Redraw();
    return static_cast<int>(owner->items.size()) - 1;
}

// Replaces what the item shows and leaves its command and enabled state alone. The row count does
// not change, so neither the group height nor the scroll bar needs an update. Returns 0 if there
// is no such item.
BOOL CQRVTasksControl::SetItem(int group, int item, const QString& text, int picture, int emphasis) {
    CQRVTaskItem* found = Item(group, item);
    if (found == nullptr)
        return 0;
    found->text = text;
    found->picture = picture;
    found->emphasis = emphasis;
    Redraw();
    return 1;
}

// Like SetItem, but keeps the text.
BOOL CQRVTasksControl::SetItemState(int group, int item, int picture, int emphasis) {
    CQRVTaskItem* found = Item(group, item);
    if (found == nullptr)
        return 0;
    found->picture = picture;
    found->emphasis = emphasis;
    Redraw();
    return 1;
}

BOOL CQRVTasksControl::EnableItem(int group, int item, int enabled) {
    CQRVTaskItem* found = Item(group, item);
    if (found == nullptr)
        return 0;
    found->enabled = enabled;
    // A disabled item is never hovered.
    if (enabled == 0 && m_hoverItem == found) {
        found->hover = 0;
        m_hoverItem = nullptr;
        UpdateCursor();
    }
    Redraw();
    return 1;
}

BOOL CQRVTasksControl::RemoveItem(int group, int item) {
    CQRVTaskGroup* owner = Group(group);
    if (owner == nullptr || Item(group, item) == nullptr)
        return 0;
    // The hover pointer has to go before the erase, which destroys the item; a later mouse event
    // would otherwise follow a dangling pointer.
    if (m_hoverItem == owner->items[static_cast<std::size_t>(item)].get()) {
        m_hoverItem = nullptr;
        UpdateCursor();
    }
    // Items after the removed one move down by one index, so indexes kept by a caller need
    // adjusting.
    owner->items.erase(owner->items.begin() + item);
    UpdateGroupHeight(*owner);
    UpdateScrollBar();
    Redraw();
    return 1;
}

void CQRVTasksControl::Redraw() {
    viewport()->update();
}

// ---- Geometry ---------------------------------------------------------------------------------------------

int CQRVTasksControl::GetRowHeight() {
    // Nine eighths of the menu bar height, rounded to the nearest pixel: a height of 20 gives (180
    // + 4) / 8 = 23.
    return (CQRVMenu::GetMenuBarHeight() * 9 + 4) / 8;
}

int CQRVTasksControl::GetCaptionHeight() {
    QFont bold = QApplication::font();
    bold.setWeight(QFont::Bold);
    // A bold font 15 pixels high gives 21; one of 10 pixels would give 16 and is raised to 18.
    return std::max(18, QFontMetrics(bold).height() + 6);
}

// Adds up the group heights with a margin after each group. Groups of 60 and 40 pixels need 100
// pixels plus two margins; with no groups one margin remains.
int CQRVTasksControl::GetContentHeight() const {
    int top = 0;
    int bottom = 0;
    for (const auto& group : m_groups) {
        bottom = top + group->height;
        top = bottom + kMargin;
    }
    return bottom + kMargin;
}

int CQRVTasksControl::GetScrollPosition() const {
    // The bar's policy tells whether the panel scrolls at all; UpdateScrollBar sets it. With the
    // bar off the offset is zero.
    return verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? verticalScrollBar()->value() : 0;
}

QFont CQRVTasksControl::StockFont(bool bold) const {
    QFont font = QApplication::font();
    if (bold)
        font.setWeight(QFont::Bold);
    return font;
}

// Finds the panel width at which no title or item text is elided. The allowances repeat the
// offsets in PaintGroup and PaintItem, so a change there must be made here too.
int CQRVTasksControl::GetWholeWidth() const {
    // What PaintGroup and PaintItem leave either side of a text, in viewport pixels.
    const int caption = GetCaptionHeight();
    const QFontMetrics titles(m_style == 2 && m_look != nullptr ? m_look->GetBoldFont().GetFont()
                                                                : StockFont(true));
    int needed = 0;
    for (const auto& group : m_groups) {
        // With a caption height of 21, style 3 needs 27 pixels beside the title: 5 before it and
        // 22 from its end to the right edge. The rounded caption needs 35, that is 15 before and
        // 20 after.
        const int titleRoom = m_style == 2 ? 0 : m_style == 3 ? caption + 6 : caption + 14;
        needed = std::max(needed, titles.horizontalAdvance(group->title) + titleRoom);
        for (const auto& item : group->items) {
            QFont font = StockFont(false);
            // One pixel of border on each side, the indent and 10 pixels at the right: 42 with a
            // picture, 22 without. A 100-pixel text with a picture thus needs 142.
            int room = 1 + (item->picture >= 0 ? 30 : 10) + 10 + 1;
            if (m_style == 2) {
                font = m_look != nullptr && item->emphasis != 0 ? m_look->GetBoldFont().GetFont()
                       : m_look != nullptr                      ? m_look->GetNormalFont().GetFont()
                                                                : this->font();
                room = 1 + 20 + 1;
            }
            needed = std::max(needed, QFontMetrics(font).horizontalAdvance(item->text) + room);
        }
    }
    // The scroll bar's width is counted even when no bar shows, so the texts still fit once one
    // appears.
    return needed + 2 * kMargin + 2 * frameWidth() +
           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

// Widens the panel and its dialog by the missing width and makes room among the dialog's direct
// children. With the panel's right edge at 200 and a gain of 30, a child spanning 210 to 250 moves
// to 240 to 280, one from 10 to 250 stretches to 280, and one ending at 200 stays. The panel must
// itself be a direct child, because the edges are compared in the same parent's coordinates.
void CQRVTasksControl::WidenDialogToTexts(QWidget& dialog) {
    const int gain = GetWholeWidth() - width();
    if (gain <= 0)
        return;
    // Read before anything is resized, since the later comparisons need the old edge.
    const int edge = geometry().right();
    for (QWidget* child : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The panel is resized after the loop, and child windows have positions of their own,
        // outside the dialog's layout.
        if (child == this || child->isWindow())
            continue;
        QRect box = child->geometry();
        if (box.left() > edge)
            box.translate(gain, 0);
        else if (box.right() > edge)
            box.setRight(box.right() + gain);
        else
            continue;
        child->setGeometry(box);
    }
    resize(width() + gain, height());
    dialog.setFixedSize(dialog.width() + gain, dialog.height());
}

// Stores the hit rectangles of headers and items in content coordinates, with the scroll offset
// left out. The positions have to follow PaintGroup and PaintItem, or clicks would land beside
// what is drawn. Items of collapsed groups get rectangles as well; HitTest skips them.
void CQRVTasksControl::Layout() {
    const int right = viewport()->width() - kMargin;
    const int caption = GetCaptionHeight();
    const int rowHeight = GetRowHeight();
    int top = 0;
    for (auto& group : m_groups) {
        const int left = kMargin;
        int itemsTop = top + kTitleHeight;
        if (m_style == 2) {
            // Style 2 has no caption button, so an empty rectangle keeps the header from being
            // hit.
            group->header = QRect();
        } else {
            itemsTop = top + caption;
            // The whole title up to the button's right edge is the caption's hit area.
            group->header = m_style == 3 ? EdgeRect(left, top + 2, right - 5, top + caption - 2)
                                         : EdgeRect(left, top + 4, right - 5, top + caption - 4);
        }
        for (std::size_t i = 0; i < group->items.size(); ++i) {
            CQRVTaskItem& item = *group->items[i];
            const QRect row = EdgeRect(left + 1, itemsTop + static_cast<int>(i) * rowHeight, right - 1,
                                       itemsTop + static_cast<int>(i + 1) * rowHeight);
            QFont font;
            int textLeft = 0;
            // QRect::right() is the last pixel inside the rectangle; adding one gives the edge
            // after it, so that differences are widths.
            int textRight = row.right() + 1;
            if (m_style == 2) {
                font = m_look != nullptr && item.emphasis != 0 ? m_look->GetBoldFont().GetFont()
                       : m_look != nullptr                     ? m_look->GetNormalFont().GetFont()
                                                               : this->font();
                textLeft = row.left() + 20;
            } else {
                font = StockFont(false);
                textLeft = row.left() + (item.picture >= 0 ? 30 : 10);
                textRight -= 10;
            }
            // The hit rectangle is where the text shows: its extent, centred in the row.
            const QFontMetrics metrics(font);
            // Caps the width at the room in the row, where the drawn text is elided too: between
            // 36 and 196 a 210-pixel text counts as 160. The inner max keeps the room from going
            // negative in a very narrow panel.
            const int width =
                std::min(metrics.horizontalAdvance(item.text), std::max(0, textRight - textLeft));
            const int height = metrics.height();
            // In a 23-pixel row a 15-pixel-high text starts 4 pixels below the row's top.
            item.hit = QRect(textLeft, row.top() + (row.height() - height) / 2, width, height);
        }
        top += group->height + kMargin;
    }
}

// Turns the bar on when the content is higher than the viewport. 500 pixels of content in a
// 300-pixel viewport give a range of 0 to 200 and a page of 300. For content that fits, the range
// 0 to 0 also brings the value back to 0, so a later bar starts at the top.
void CQRVTasksControl::UpdateScrollBar() {
    const int content = GetContentHeight();
    const int height = viewport()->height();
    const bool needed = height < content;
    setVerticalScrollBarPolicy(needed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    QScrollBar* bar = verticalScrollBar();
    if (needed) {
        bar->setRange(0, content - viewport()->height());
        bar->setPageStep(viewport()->height());
    } else {
        bar->setRange(0, 0);
    }
}

// Finds the header or enabled item under a viewport point. Layout runs first because groups, texts
// or the size may have changed since the last paint. A point on neither returns the default Hit,
// which mouseMoveEvent treats as no target.
CQRVTasksControl::Hit CQRVTasksControl::HitTest(QPoint point) {
    Layout();
    const QPoint at = point + QPoint(0, GetScrollPosition());
    Hit hit;
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        const CQRVTaskGroup& group = *m_groups[g];
        if (m_style != 2 && group.header.contains(at)) {
            hit.group = static_cast<int>(g);
            hit.header = true;
            return hit;
        }
        // Collapsed rows are not drawn, so their stored rectangles must not react.
        if (group.collapsed && m_style != 2)
            continue;
        for (std::size_t i = 0; i < group.items.size(); ++i) {
            const CQRVTaskItem& item = *group.items[i];
            QRect area = item.hit;
            // Extends the area left to x = 5, so that the picture and the gap before the text
            // respond like the text itself.
            area.setLeft(5);
            if (item.enabled != 0 && area.contains(at)) {
                hit.group = static_cast<int>(g);
                hit.item = static_cast<int>(i);
                return hit;
            }
        }
    }
    return hit;
}

// ---- Painting -------------------------------------------------------------------------------------------

void CQRVTasksControl::paintEvent(QPaintEvent*) {
    QPainter target(viewport());
    CQRVBufferDC buffer(target, viewport()->rect());
    QPainter& painter = buffer.GetDC();
    const int width = viewport()->width();
    const int scroll = GetScrollPosition();

    // The viewport changes size without the panel when the scroll bar comes or goes (the panel
    // may be set up before it has its size): the background is as large as the viewport.
    if ((m_style == 2 || m_style == 3) && m_background.size() != viewport()->size())
        UpdateSize(viewport()->width(), viewport()->height());
    // The background bitmap stays where it is while the groups scroll.
    if ((m_style == 2 || m_style == 3) && !m_background.isNull())
        painter.drawImage(0, 0, m_background);
    else
        painter.fillRect(viewport()->rect(), ToQColor(m_backgroundColour));
    // PaintGroup and PaintItem use the look without a test of their own, so this return has to
    // stay ahead of them.
    if (m_look == nullptr)
        return;

    // PaintItem places the hover underline by item.hit, which this call brings up to date.
    Layout();
    painter.save();
    // From here on, drawing is in content coordinates, the same as Layout's; the background above
    // was drawn without the shift.
    painter.translate(0, -scroll);
    int top = 0;
    for (auto& group : m_groups) {
        PaintGroup(painter, *group, EdgeRect(kMargin, top, width - kMargin, top + group->height));
        top += group->height + kMargin;
    }
    painter.restore();
}

// Draws two nested arrow heads, each of two lines that meet on the button's centre column.
// Expanded, they point up: with the centre at y = 10 the tips are at 10 and 7 and the legs end 4
// pixels lower. Collapsed, they point down, with tips at 10 and 13.
void CQRVTasksControl::PaintChevrons(QPainter& painter, const QRect& button, bool collapsed,
                                     COLORREF colour) {
    const QPoint centre = button.center();
    const int d = collapsed ? -4 : 4;
    const int shift = collapsed ? 3 : -3;
    for (int pair = 0; pair < 2; ++pair) {
        const int y = centre.y() + pair * shift;
        DrawLine(painter, centre.x(), y, centre.x() - 4, y + d, colour);
        DrawLine(painter, centre.x(), y, centre.x() + 4, y + d, colour);
    }
}

void CQRVTasksControl::PaintGroup(QPainter& painter, CQRVTaskGroup& group, const QRect& rect) {
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    const int caption = GetCaptionHeight();
    // Bit 0 is the hover flag; the mouse handlers set and clear that bit alone.
    const bool hovered = (group.headerHover & 1) != 0;
    int itemsTop = top + kTitleHeight;

    if (m_style == 2) {
        m_look->GetBoldFont().Select(painter);
        DrawElided(painter, EdgeRect(left, top, right, top + kTitleHeight), group.title, kDarkRed);
        FillEdges(painter, left, top + kTitleHeight, right, top + kTitleHeight + 1, kLineColour);
    } else if (m_style == 3) {
        const int barBottom = top + caption;
        DrawGradient(painter, left, top, right, barBottom, kCaptionFrom, kCaptionTo);
        // Painted over the finished gradient to round the corners: three pixels at the top right
        // take the panel's colour, and two at the top left are softened with the caption's end
        // colour.
        for (const QPoint& corner :
             {QPoint(left, top), QPoint(right - 1, top), QPoint(right - 1, top + 1), QPoint(right - 2, top)})
            FillEdges(painter, corner.x(), corner.y(), corner.x() + 1, corner.y() + 1, m_backgroundColour);
        for (const QPoint& corner : {QPoint(left, top + 1), QPoint(left + 1, top)})
            FillEdges(painter, corner.x(), corner.y(), corner.x() + 1, corner.y() + 1, kCaptionTo);
        const QRect button = EdgeRect(right - caption - 1, top + 2, right - 5, top + caption - 2);
        // A long title ends before the button instead of running under it.
        painter.setFont(StockFont(true));
        DrawElided(painter, EdgeRect(left + 5, top, button.left(), barBottom), group.title,
                   RGB(255, 255, 255));
        if (hovered)
            FrameEdges(painter, button.left(), button.top(), button.left() + button.width(),
                       button.top() + button.height(), GetSysColor(QPalette::Light),
                       GetSysColor(QPalette::Dark));
        PaintChevrons(painter, button, group.collapsed, GetSysColor(QPalette::ButtonText));
        // The body starts one pixel above the bar's bottom, so its top border lies on the bar's
        // last line and the first row can begin right at barBottom.
        Rectangle(painter, left, barBottom - 1, right, bottom, GetSysColor(QPalette::Button),
                  GetSysColor(QPalette::Base));
        itemsTop = barBottom;
    } else {
        const COLORREF highlight = GetSysColor(QPalette::Highlight);
        const COLORREF highlightText = GetSysColor(QPalette::HighlightedText);
        const COLORREF light = CQRVMenu::LightenColor(highlight, 0.85);
        const int barBottom = top + caption;
        // Rounds the top corners with two 10-pixel discs, then fills the rest in three parts. For
        // a bar from 0 to 100 the middle part covers 5 to 95 at full height, and the side parts
        // start 5 pixels down, leaving the discs' upper curves visible.
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToQColor(highlight));
        painter.drawEllipse(QRect(left, top, 10, 10));
        painter.drawEllipse(QRect(right - 10, top, 10, 10));
        painter.restore();
        FillEdges(painter, left + 5, top, right - 5, barBottom, highlight);
        FillEdges(painter, left, top + 5, left + 5, barBottom, highlight);
        FillEdges(painter, right - 5, top + 5, right, barBottom, highlight);
        const QRect button = EdgeRect(right - caption + 3, top + 4, right - 5, top + caption - 4);
        painter.setFont(StockFont(true));
        DrawElided(painter, EdgeRect(left + 15, top, button.left() - 2, barBottom), group.title,
                   hovered ? light : highlightText);
        painter.save();
        painter.setPen(ToQColor(light));
        painter.setBrush(Qt::NoBrush);
        // An outline drawn with a one-pixel pen comes out one pixel larger than its rectangle,
        // hence the smaller one.
        painter.drawEllipse(button.adjusted(0, 0, -1, -1));
        painter.restore();
        PaintChevrons(painter, button, group.collapsed, hovered ? light : highlightText);
        Rectangle(painter, left, barBottom - 1, right, bottom, highlight, light);
        itemsTop = barBottom;
    }

    // The same condition as in HitTest; the two must agree, or hidden rows would react to the
    // mouse.
    if (group.collapsed && m_style != 2)
        return;
    const int rowHeight = GetRowHeight();
    for (std::size_t i = 0; i < group.items.size(); ++i) {
        const QRect row = EdgeRect(left + 1, itemsTop + static_cast<int>(i) * rowHeight, right - 1,
                                   itemsTop + static_cast<int>(i + 1) * rowHeight);
        PaintItem(painter, group, *group.items[i], row);
    }
}

void CQRVTasksControl::PaintItem(QPainter& painter, const CQRVTaskGroup& group, CQRVTaskItem& item,
                                 const QRect& row) {
    const bool hovered = (item.hover & 1) != 0;
    const bool picture = item.picture >= 0 && group.pictures != nullptr;
    // Centres a 16-pixel-high picture: 3 pixels below the top of a 23-pixel row.
    const int pictureTop = row.top() + (row.height() - 16) / 2;
    if (m_style == 2) {
        if (picture)
            group.pictures->Draw(painter, item.picture, QPoint(row.left(), pictureTop),
                                 hovered || item.enabled == 0);
        (item.emphasis != 0 ? m_look->GetBoldFont() : m_look->GetNormalFont()).Select(painter);
        const QRect text =
            EdgeRect(row.left() + 20, row.top(), row.left() + row.width(), row.top() + row.height());
        // The white copy, one pixel right and down, goes first so that the grey text covers it and
        // leaves a light edge, which makes the text look engraved.
        if (item.enabled == 0)
            DrawElided(painter, text.translated(1, 1), item.text, RGB(255, 255, 255));
        // Disabled is tested before hovered, so a disabled item stays grey whatever its hover flag
        // says.
        const COLORREF colour = item.enabled == 0 ? kDisabledGrey : hovered ? kDarkRed : RGB(0, 0, 0);
        DrawElided(painter, text, item.text, colour);
        return;
    }
    const int textLeft = row.left() + (item.picture >= 0 ? 30 : 10);
    const QRect text = EdgeRect(textLeft, row.top(), row.left() + row.width() - 10, row.top() + row.height());
    // The picture starts 20 pixels before the text, which is 10 pixels into the row, as the text
    // of a row with a picture is indented by 30.
    if (picture)
        group.pictures->Draw(painter, item.picture, QPoint(textLeft - 20, pictureTop), hovered);
    painter.setFont(StockFont(false));
    const COLORREF colour = hovered ? GetSysColor(QPalette::Highlight) : RGB(0, 0, 0);
    DrawElided(painter, text, item.text, colour);
    if (hovered) {
        // The line just below the text's rectangle; UpdateRow repaints one extra pixel line to
        // include it. The end is one less than the width because drawLine also paints its end
        // point.
        const int y = item.hit.top() + item.hit.height();
        DrawLine(painter, item.hit.left(), y, item.hit.left() + item.hit.width() - 1, y, colour);
    }
}

// ---- Mouse and scrolling ---------------------------------------------------------------------------------

void CQRVTasksControl::UpdateCursor() {
    // The link cursor is optional; until one is set, the viewport keeps its normal cursor over
    // items and headers too.
    if ((m_hoverItem != nullptr || m_hoverGroup != nullptr) && m_linkCursor)
        viewport()->setCursor(*m_linkCursor);
    else
        viewport()->unsetCursor();
}

void CQRVTasksControl::UpdateRow(const CQRVTaskItem& item) {
    // Goes from the left edge, to take in the picture, to the end of the text. The stored
    // rectangle is in content coordinates, so the offset comes off: a top of 120 scrolled by 50 is
    // repainted at 70.
    const QRect row(0, item.hit.top() - GetScrollPosition(), item.hit.left() + item.hit.width(),
                    item.hit.height() + 1);
    viewport()->update(row);
}

void CQRVTasksControl::mouseMoveEvent(QMouseEvent* event) {
    const Hit hit = HitTest(event->position().toPoint());
    CQRVTaskGroup* group = hit.header ? Group(hit.group) : nullptr;
    CQRVTaskItem* item = hit.item >= 0 ? Item(hit.group, hit.item) : nullptr;
    // A change of header repaints the whole viewport, while a change of item repaints just the
    // rows concerned.
    if (group != m_hoverGroup) {
        if (m_hoverGroup != nullptr)
            m_hoverGroup->headerHover &= ~1;
        if (group != nullptr)
            group->headerHover |= 1;
        m_hoverGroup = group;
        viewport()->update();
    } else if (item != m_hoverItem) {
        if (m_hoverItem != nullptr) {
            m_hoverItem->hover &= ~1;
            UpdateRow(*m_hoverItem);
        }
        if (item != nullptr) {
            item->hover |= 1;
            UpdateRow(*item);
        }
        m_hoverItem = item;
    }
    UpdateCursor();
    QAbstractScrollArea::mouseMoveEvent(event);
    event->accept();
}

void CQRVTasksControl::mousePressEvent(QMouseEvent* event) {
    QAbstractScrollArea::mousePressEvent(event);
    event->accept();
    // Relies on the group recorded by mouse moves and does no hit test. Headers react to the
    // press, items to the release.
    if (event->button() != Qt::LeftButton || m_hoverGroup == nullptr)
        return;
    m_hoverGroup->collapsed = !m_hoverGroup->collapsed;
    UpdateGroupHeight(*m_hoverGroup);
    UpdateScrollBar();
    Redraw();
}

void CQRVTasksControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_hoverItem != nullptr) {
        // Copied out now, because the item may be gone when the queued call runs. With the panel
        // as the call's context, Qt drops the call if the panel is destroyed first.
        const DWORD command = m_hoverItem->command;
        // Posted, so that the owner may rebuild or close the panel in its handler.
        QMetaObject::invokeMethod(
            this, [this, command] { emit Command(command); }, Qt::QueuedConnection);
        m_hoverItem->hover &= ~1;
        UpdateRow(*m_hoverItem);
        m_hoverItem = nullptr;
        UpdateCursor();
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
    event->accept();
}

bool CQRVTasksControl::viewportEvent(QEvent* event) {
    // A highlight must not stay behind when the mouse leaves the panel.
    if (event->type() == QEvent::Leave && (m_hoverItem != nullptr || m_hoverGroup != nullptr)) {
        if (m_hoverItem != nullptr)
            m_hoverItem->hover &= ~1;
        if (m_hoverGroup != nullptr)
            m_hoverGroup->headerHover &= ~1;
        m_hoverItem = nullptr;
        m_hoverGroup = nullptr;
        UpdateCursor();
        Redraw();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void CQRVTasksControl::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // An ignored wheel event goes on to the parent widget, so an outer area can scroll when this
    // panel has nothing to scroll.
    if (delta == 0 || verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOn) {
        event->ignore();
        return;
    }
    // A usual wheel notch is 120 units: -240 gives -2 and moves the content on by two rows.
    // Smaller steps from fine wheels, such as 40, would divide to 0 and count as one notch in
    // their direction. setValue keeps the result within the range.
    const int notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : -1);
    verticalScrollBar()->setValue(verticalScrollBar()->value() - notches * GetRowHeight());
    event->accept();
}

void CQRVTasksControl::scrollContentsBy(int, int) {
    // The background stays put, so everything is painted again.
    viewport()->update();
}

void CQRVTasksControl::resizeEvent(QResizeEvent* event) {
    QRV_TRY {
        QAbstractScrollArea::resizeEvent(event);
        UpdateSize(viewport()->width(), viewport()->height());
        UpdateScrollBar();
    }
    QRV_CATCH("CQRVTasksControl::OnSize()")
}
