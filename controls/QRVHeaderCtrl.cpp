/*
 * Extends the header view with column pictures, room for a sort mark and its own way of dragging
 * columns. HitTest classifies a press; the moves after it either go to the base class, which
 * resizes at a divider, or drive a floating copy of the caption and a pair of arrows at the gap;
 * the release turns that gap into a new column order. Sort mark and pictures are kept by logical
 * column number, so they follow a column that moves, while gaps and drop places count visual
 * positions. The header is painted by the base class with the picture added on top, whereas the
 * floating copy is drawn through DrawHeaderItem.
 */
#include "controls/QRVHeaderCtrl.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPolygon>
#include <QtGui/QRegion>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionHeader>

#include <algorithm>

#include "controls/ListLayout.h"
#include "controls/QRVInterface.h"
#include "kernel/QRVException.h"

namespace {

// How near a section edge a press counts as one on the divider.
constexpr int kDividerReach = 4;
constexpr int kArrowWindowWidth = 12;

Qt::WindowFlags FloatingFlags() {
    // The floating windows sit at the cursor during a drag; passing input through keeps them from
    // taking the mouse events the header needs.
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
           Qt::WindowDoesNotAcceptFocus;
}

}  // namespace

CQRVHeaderDragWnd::CQRVHeaderDragWnd() : QWidget(nullptr, FloatingFlags()) {
    // Showing the window must not take the activation from the window that holds the list.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Keeps plain pointers to the header and the caption copy, so both must live as long as this
// window. The header passes its own member as the copy and owns the window too.
BOOL CQRVHeaderDragWnd::Create(const QRect& screenRect, CQRVHeaderCtrl* header, int item,
                               const CQRVHeaderItem* copy) {
    QRV_TRY {
        m_header = header;
        m_item = item;
        m_copy = copy;
        setGeometry(screenRect);
        setFont(header->font());
        show();
        return true;
    }
    QRV_CATCH("CQRVHeaderDragWnd::Create()")
}

void CQRVHeaderDragWnd::paintEvent(QPaintEvent* /*event*/) {
    QRV_TRY {
        // Painted whole into a picture first, so that it never flickers while it follows the cursor.
        QPixmap buffer(size());
        QPainter dc(&buffer);
        OnDraw(dc);
        dc.end();
        QPainter(this).drawPixmap(0, 0, buffer);
    }
    QRV_CATCH("CQRVHeaderDragWnd::paintEvent()")
}

// Two gradients meet at the middle: in a box 20 pixels high the first covers rows 0 to 9, the
// second 10 to 19. Since QRect's right and bottom are the last pixels inside, 1 is added to get
// the outer edges. Without a header or a copy only the gradients are drawn.
void CQRVHeaderDragWnd::OnDraw(QPainter& dc) {
    QRV_TRY {
        const QRect box = rect();
        const int middle = box.top() + box.height() / 2;
        CQRVInterface::DrawGradient(dc, box.left(), box.top(), box.right() + 1, middle, 0xF0F0F0, 0xC8C8C8,
                                    true);
        CQRVInterface::DrawGradient(dc, box.left(), middle, box.right() + 1, box.bottom() + 1, 0xC8C8C8,
                                    0xF0F0F0, true);
        if (!m_header || !m_copy)
            return;
        dc.setPen(ToQColor(m_header->GetLightColour()));
        dc.drawLine(box.topLeft(), box.topRight());
        dc.drawLine(box.topLeft(), box.bottomLeft());
        dc.setPen(ToQColor(m_header->GetShadowColour()));
        dc.drawLine(box.bottomLeft(), box.bottomRight());
        dc.drawLine(box.topRight(), box.bottomRight());
        dc.setFont(m_header->font());
        dc.setPen(ToQColor(m_header->GetTextColour()));
        const int margin = m_header->GetMargin();
        int direction = 0;
        const bool sorted = m_header->GetSortColumn(&direction) == m_item;
        m_header->DrawHeaderItem(dc, box.adjusted(margin, 0, -margin, 0), *m_copy, sorted, direction);
    }
    QRV_CATCH("CQRVHeaderDragWnd::OnDraw()")
}

CQRVHeaderDropWnd::CQRVHeaderDropWnd(COLORREF colour) : QWidget(nullptr, FloatingFlags()), m_colour(colour) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The window reaches 10 pixels past the header at top and bottom. For a header of 20 it is 40
// high, the header lies behind rows 10 to 29, and the arrow tips at rows 9 and 30 stop just
// outside it. The mask cuts away everything but the two arrows, so filling the background colours
// them. Create does not show the window; SetPosition does.
BOOL CQRVHeaderDropWnd::Create(int headerHeight) {
    QRV_TRY {
        const int h = headerHeight + 20;
        m_height = h;
        resize(kArrowWindowWidth, h);
        const QPolygon down({QPoint(8, 0), QPoint(8, 4), QPoint(11, 4), QPoint(6, 9), QPoint(1, 4),
                             QPoint(4, 4), QPoint(4, 0)});
        const QPolygon up({QPoint(4, h), QPoint(4, h - 4), QPoint(0, h - 4), QPoint(6, h - 10),
                           QPoint(12, h - 4), QPoint(8, h - 4), QPoint(8, h)});
        setMask(QRegion(down).united(QRegion(up)));
        QPalette palette;
        palette.setColor(QPalette::Window, ToQColor(m_colour));
        setPalette(palette);
        setAutoFillBackground(true);
        return true;
    }
    QRV_CATCH("CQRVHeaderDropWnd::Create()")
}

void CQRVHeaderDropWnd::SetPosition(QPoint screenPoint) {
    // Both arrow tips are at x 6, half the window's width, so they point exactly at the given x.
    // The height was stored by Create, which has to run first.
    move(screenPoint.x() - kArrowWindowWidth / 2, screenPoint.y() - m_height / 2);
    show();
    raise();
}

CQRVHeaderCtrl::CQRVHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // This switches off only the base class's own dragging by mouse; SetOrderArray can still move
    // sections.
    setSectionsMovable(false);
    setSectionsClickable(true);
    setSortIndicatorShown(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A caption wider than its column ends in "...": a right-aligned one was cut at its start
    // ("unden" for "Runden").
    setTextElideMode(Qt::ElideRight);
}

CQRVHeaderCtrl::~CQRVHeaderCtrl() = default;

void CQRVHeaderCtrl::SetSortColumn(int column, int direction) {
    m_sortColumn = column;
    m_sortDirection = direction;
    // The sort column has to be stored first, because the width asked for here includes the mark
    // only for the stored column.
    WidenToMark(column);
    viewport()->update();
}

void CQRVHeaderCtrl::WidenToMark(int logical) {
    // A mark takes room from the caption: a column made as wide as its caption before it was
    // sorted would show "Kur…" for "Kurz-Nr.".
    if (logical < 0 || logical >= count() || isSectionHidden(logical) || sectionSize(logical) <= 0)
        return;
    // Columns are only ever widened here: one of 60 that needs 78 becomes 78, one of 100 stays.
    // Taking a mark away gives no width back.
    const int needed = sectionSizeFromContents(logical).width();
    if (sectionSize(logical) < needed)
        resizeSection(logical, needed);
}

// The base class measures the caption; each mark adds its own width and one margin. A picture
// number outside the image list adds nothing, as paintSection draws nothing for it.
QSize CQRVHeaderCtrl::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (logicalIndex == m_sortColumn)
        size.rwidth() += m_margin + m_arrowWidth;
    const CQRVHeaderItem item = GetItem(logicalIndex);
    if ((item.format & HDF_BITMAP) && !item.bitmap.isNull())
        size.rwidth() += m_margin + item.bitmap.width();
    if ((item.format & HDF_IMAGE) && item.picture >= 0 && item.picture < static_cast<int>(m_pictures.size()))
        size.rwidth() += m_margin + m_pictureWidth;
    return size;
}

int CQRVHeaderCtrl::GetSortColumn(int* direction) const {
    if (direction)
        *direction = m_sortDirection;
    return m_sortColumn;
}

// A veto that returns true refuses the start or the end of a drag of the given logical column. An
// empty function refuses nothing.
void CQRVHeaderCtrl::SetDragVeto(std::function<bool(int)> beginDrag, std::function<bool(int)> endDrag) {
    m_beginDragVeto = std::move(beginDrag);
    m_endDragVeto = std::move(endDrag);
}

void CQRVHeaderCtrl::SetImageList(std::vector<QPixmap> pictures) {
    m_pictures = std::move(pictures);
    // The first picture's size stands for the whole list when room is reserved and when
    // DrawPicture places a picture, so the pictures should share one size.
    m_pictureWidth = m_pictures.empty() ? 0 : m_pictures.front().width();
    m_pictureHeight = m_pictures.empty() ? 0 : m_pictures.front().height();
    viewport()->update();
}

void CQRVHeaderCtrl::SetItemPicture(int logical, int picture) {
    if (picture < 0)
        m_itemPictures.erase(logical);
    else
        m_itemPictures[logical] = picture;
    // Runs after the picture is stored, so that the measured width already includes it.
    WidenToMark(logical);
    viewport()->update();
}

// Reads the caption from the model anew at each call. The image flag is set for any stored picture
// number, even one past the image list, so whoever draws or measures the item checks the range.
CQRVHeaderItem CQRVHeaderCtrl::GetItem(int logical) const {
    CQRVHeaderItem item;
    if (model())
        item.text = model()->headerData(logical, orientation(), Qt::DisplayRole).toString();
    const auto found = m_itemPictures.find(logical);
    if (found != m_itemPictures.end()) {
        item.picture = found->second;
        item.format |= HDF_IMAGE | HDF_BITMAP_ON_RIGHT;
    }
    return item;
}

std::vector<int> CQRVHeaderCtrl::GetOrderArray() const {
    std::vector<int> order(static_cast<std::size_t>(count()));
    // The index is the visual position, the value the logical column: columns 0, 1, 2 shown as 2,
    // 0, 1 give {2, 0, 1}.
    for (int position = 0; position < count(); ++position)
        order[static_cast<std::size_t>(position)] = logicalIndex(position);
    return order;
}

// Fills the positions from left to right. Each column is fetched from its present place at or
// right of the position being filled, so those already placed stay put: going from {0, 1, 2} to
// {2, 0, 1}, the first move brings 2 to the front and the other two find their columns in place.
// An order that does not pass the check changes nothing.
void CQRVHeaderCtrl::SetOrderArray(const std::vector<int>& order) {
    QRV_TRY {
        if (!CListLayout::IsOrderUsable(order, count()))
            return;
        for (int position = 0; position < count(); ++position)
            moveSection(visualIndex(order[static_cast<std::size_t>(position)]), position);
    }
    QRV_CATCH("CQRVHeaderCtrl::SetOrderArray()")
}

void CQRVHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The base class paints first, since its background would otherwise cover the picture.
    QHeaderView::paintSection(painter, rect, logicalIndex);
    const auto found = m_itemPictures.find(logicalIndex);
    if (found == m_itemPictures.end() || found->second < 0 ||
        found->second >= static_cast<int>(m_pictures.size()))
        return;
    const QPixmap& picture = m_pictures[static_cast<std::size_t>(found->second)];
    // In a column too narrow for the picture and its margin the picture is left out, not cut.
    if (rect.width() < picture.width() + m_margin)
        return;
    // The system header leaves the clip on its caption's text.
    painter->setClipRect(rect);
    // The mark goes to the side the caption leaves free: a right-aligned caption (numbers,
    // positions) would be drawn over.
    const QVariant alignment = model() != nullptr
                                   ? model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole)
                                   : QVariant();
    const bool captionRight = alignment.isValid() && (alignment.toInt() & Qt::AlignRight) != 0;
    // The 1 is added because right() is the last pixel inside. With a section at 0 to 99, a margin
    // of 6 and a picture of 16, x is 78, the picture ends at 93 and 6 pixels stay free.
    const int x = captionRight ? rect.left() + m_margin : rect.right() - m_margin - picture.width() + 1;
    painter->drawPixmap(x, rect.top() + (rect.height() - picture.height()) / 2, picture);
}

void CQRVHeaderCtrl::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // The caption is cut to what the picture leaves: a section of 100 with a style margin of 4, a
    // picture of 16 and a margin of 6 has 100 - 8 - 22 = 70 pixels for text. When no room is left
    // the text stays as it is.
    int room = sectionSize(logicalIndex) - 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, option, this);
    const auto found = m_itemPictures.find(logicalIndex);
    if (found != m_itemPictures.end() && found->second >= 0 &&
        found->second < static_cast<int>(m_pictures.size()))
        room -= m_pictures[static_cast<std::size_t>(found->second)].width() + m_margin;
    // A right-aligned caption wider than its column was cut at its start ("unden" for "Runden").
    if (room > 0 && option->fontMetrics.horizontalAdvance(option->text) > room)
        option->text = option->fontMetrics.elidedText(option->text, Qt::ElideRight, room);
}

// Fixes what the press was on; the move and release handlers rely on these members until the next
// press. An item of -1 means a press past the last column.
void CQRVHeaderCtrl::HitTest(QPoint point) {
    m_hitItem = logicalIndexAt(point);
    m_hitOnDivider = false;
    m_hitPosition = m_hitItem >= 0 ? visualIndex(m_hitItem) : -1;
    if (m_hitItem < 0)
        return;
    const int left = sectionViewportPosition(m_hitItem);
    const int right = left + sectionSize(m_hitItem);
    // Both edges of a column count: one from 100 to 180 is hit on a divider at x up to 104 or from
    // 176 on. The first column's left edge does not, having no column before it. After a hit on a
    // left edge the item is the column right of the divider, not the one being resized.
    m_hitOnDivider =
        right - point.x() <= kDividerReach || (m_hitPosition > 0 && point.x() - left <= kDividerReach);
}

// Gap n lies before visual position n, and the gap after the last column equals the count. For the
// column at position 2 starting at 100 and 80 wide, the centre is 140: x 130 gives gap 2, x 150
// gives gap 3. Past the columns the answer is -1.
int CQRVHeaderCtrl::GapAt(QPoint point) const {
    const int logical = logicalIndexAt(point);
    if (logical < 0)
        return -1;
    const int centre = sectionViewportPosition(logical) + sectionSize(logical) / 2;
    return visualIndex(logical) + (point.x() > centre ? 1 : 0);
}

void CQRVHeaderCtrl::mousePressEvent(QMouseEvent* event) {
    OnLButtonDown(event);
}

void CQRVHeaderCtrl::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(event);
}

void CQRVHeaderCtrl::mouseReleaseEvent(QMouseEvent* event) {
    OnLButtonUp(event);
}

void CQRVHeaderCtrl::OnLButtonDown(QMouseEvent* event) {
    QRV_TRY {
        HitTest(event->position().toPoint());
        m_leftDown = event->button() == Qt::LeftButton;
        m_buttonPoint = event->position().toPoint();
        if (m_leftDown && m_hitItem >= 0) {
            // Copied at the press, so that the floating window has a caption to draw that stays
            // the same during the drag.
            m_itemCopy = GetItem(m_hitItem);
            if (m_hitOnDivider)
                m_trackingDivider = true;
        }
        QHeaderView::mousePressEvent(event);
    }
    QRV_CATCH("CQRVHeaderCtrl::OnLButtonDown()")
}

void CQRVHeaderCtrl::OnMouseMove(QMouseEvent* event) {
    QRV_TRY {
        const QPoint point = event->position().toPoint();
        if (!(event->buttons() & Qt::LeftButton) || !m_leftDown) {
            // Without a press the system header still shows its cursor over the dividers.
            QHeaderView::mouseMoveEvent(event);
            return;
        }
        if (m_hitItem < 0)
            return;
        if (m_trackingDivider) {
            // The base class got the press as well and does the resizing itself.
            QHeaderView::mouseMoveEvent(event);
            return;
        }
        if (m_hitOnDivider)
            return;
        if (!m_dragging && m_dragDrop) {
            // Up to this distance a shaky click remains a click, and its release still reaches the
            // base class.
            if ((point - m_buttonPoint).manhattanLength() < QApplication::startDragDistance())
                return;
            if (!(m_beginDragVeto && m_beginDragVeto(m_hitItem))) {
                m_dragWnd = std::make_unique<CQRVHeaderDragWnd>();
                const QRect section(sectionViewportPosition(m_hitItem), 0, sectionSize(m_hitItem), height());
                m_dragWnd->Create(QRect(mapToGlobal(section.topLeft()), section.size()), this, m_hitItem,
                                  &m_itemCopy);
            }
            grabMouse();
            // Set even if the veto refused, so that the veto is not asked again at each move.
            // Without a floating window the following moves do nothing, and the release still ends
            // a drag and is not taken as a click.
            m_dragging = true;
        }
        if (!m_dragging || !m_dragWnd)
            return;
        const QPoint screen = mapToGlobal(point);
        m_dragWnd->move(screen - QPoint(m_dragWnd->width() / 2, m_dragWnd->height() / 2));
        m_dragWnd->raise();
        int gap = -1;
        if (logicalIndexAt(point) < 0 || !rect().contains(point)) {
            // Outside the columns the gap stays -1 when it is handed to GetDropGap.
            setCursor(Qt::ForbiddenCursor);
        } else {
            gap = GapAt(point);
            setCursor(Qt::ArrowCursor);
        }
        gap = CListLayout::GetDropGap(gap < 0 ? -1 : gap, false, m_hitPosition);
        if (gap != m_hotDivider)
            SetHotDivider(gap);
    }
    QRV_CATCH("CQRVHeaderCtrl::OnMouseMove()")
}

void CQRVHeaderCtrl::OnLButtonUp(QMouseEvent* event) {
    QRV_TRY {
        if (m_hitItem >= 0 && m_trackingDivider)
            m_trackingDivider = false;
        if (m_hitItem >= 0 && !m_hitOnDivider && m_dragging) {
            const int pressed = m_hitItem;
            // The end veto is asked first, so it hears of each drag's end, also of one with no gap
            // chosen. The order must change before SetHotDivider(-1) below clears the gap.
            if (!(m_endDragVeto && m_endDragVeto(pressed)) && m_hotDivider >= 0)
                SetOrderArray(CListLayout::MoveToGap(GetOrderArray(), m_hitPosition, m_hotDivider));
            m_dragWnd.reset();
            // Undoes the grab made at the start of the drag, unless another widget has taken the
            // mouse since.
            if (QWidget::mouseGrabber() == this)
                releaseMouse();
            m_dragging = false;
            SetHotDivider(-1);
            unsetCursor();
            m_leftDown = false;
            viewport()->update();
            // The release ends the drag; it is no click on the caption.
            return;
        }
        m_leftDown = false;
        QHeaderView::mouseReleaseEvent(event);
    }
    QRV_CATCH("CQRVHeaderCtrl::OnLButtonUp()")
}

int CQRVHeaderCtrl::SetHotDividerAt(QPoint screenPoint) {
    return SetHotDivider(GapAt(mapFromGlobal(screenPoint)));
}

// The arrow window is made when a gap is first marked, moved while gaps follow one another, and
// destroyed by a negative gap. It takes the header's height when it is made.
int CQRVHeaderCtrl::SetHotDivider(int gap) {
    QRV_TRY {
        m_hotDivider = gap;
        if (gap < 0 || gap > count() + 1) {
            m_dropWnd.reset();
            return gap;
        }
        if (!m_dropWnd) {
            m_dropWnd = std::make_unique<CQRVHeaderDropWnd>(m_arrowColour);
            m_dropWnd->Create(height());
        }
        int x = 0;
        if (gap < count()) {
            // A gap before a column is marked one pixel left of it: for a column at 100, x is 99.
            // The viewport position already allows for horizontal scrolling.
            x = sectionViewportPosition(logicalIndex(gap)) - 1;
        } else if (count() > 0) {
            const int last = logicalIndex(count() - 1);
            // The gap after the last column has no column to its right, so its place comes from
            // the last one's end: 100 plus 80 gives 180.
            x = sectionViewportPosition(last) + sectionSize(last);
        }
        m_dropWnd->SetPosition(mapToGlobal(QPoint(x, height() / 2)));
        return gap;
    }
    QRV_CATCH("CQRVHeaderCtrl::SetHotDivider()")
}

int CQRVHeaderCtrl::DrawPicture(QPainter& dc, const CQRVHeaderItem& item, QRect rect, bool right) {
    if (!(item.format & HDF_IMAGE) || item.picture < 0 ||
        item.picture >= static_cast<int>(m_pictures.size()) || rect.width() <= 0)
        return 0;
    const QPixmap& picture = m_pictures[static_cast<std::size_t>(item.picture)];
    // A picture too wide for the space is cut on its right side, yet the full width is returned.
    // With 10 pixels left for a picture of 16, the caller advances by 16 and has no room for
    // anything more; 0 is kept for nothing drawn.
    const int width = std::min(m_pictureWidth, rect.width());
    const int x = right ? rect.right() + 1 - width : rect.left();
    dc.drawPixmap(QPoint(x, rect.top() + (rect.height() - m_pictureHeight) / 2), picture,
                  QRect(0, 0, width, picture.height()));
    return m_pictureWidth;
}

int CQRVHeaderCtrl::DrawBitmap(QPainter& dc, const CQRVHeaderItem& item, QRect rect, bool right) {
    // Unlike a picture, a bitmap is drawn whole or not at all.
    if (!(item.format & HDF_BITMAP) || item.bitmap.isNull() || rect.width() < item.bitmap.width())
        return 0;
    const int x = right ? rect.right() + 1 - item.bitmap.width() : rect.left();
    dc.drawPixmap(x, rect.top() + (rect.height() - item.bitmap.height()) / 2, item.bitmap);
    return item.bitmap.width();
}

int CQRVHeaderCtrl::DrawText(QPainter& dc, const CQRVHeaderItem& item, QRect rect, int alignment) {
    if (!(item.format & HDF_STRING) || item.text.isEmpty() || rect.width() <= 0)
        return 0;
    // A caption wider than its column ends in "...": a right-aligned one was cut at its start
    // ("unden" for "Runden").
    const QString text = dc.fontMetrics().elidedText(item.text, Qt::ElideRight, rect.width());
    dc.drawText(rect, alignment | Qt::AlignVCenter | Qt::TextSingleLine, text);
    // The width actually taken lets the left-aligned layout put the sort arrow directly behind the
    // text.
    return std::min(dc.fontMetrics().horizontalAdvance(text), rect.width());
}

// A direction other than 0 draws a triangle pointing up, 0 one pointing down, with light and
// shadow edges. The painter keeps the last pen used here, so callers set their text pen again
// before drawing text.
int CQRVHeaderCtrl::DrawArrow(QPainter& dc, QRect rect, bool right, int direction) {
    if (rect.width() < m_arrowWidth)
        return 0;
    const int x = right ? rect.right() + 1 - m_arrowWidth : rect.left();
    const int y = rect.top() + (rect.height() - m_arrowHeight - 1) / 2;
    const QPen light(ToQColor(m_lightColour));
    const QPen shadow(ToQColor(m_shadowColour));
    if (direction != 0) {
        dc.setPen(light);
        dc.drawLine(x + 4, y, x + 7, y + 7);
        dc.drawLine(x + 7, y + 7, x, y + 7);
        dc.setPen(shadow);
        dc.drawLine(x + 3, y, x, y + 7);
    } else {
        dc.setPen(light);
        dc.drawLine(x + 4, y + 7, x + 7, y);
        dc.setPen(shadow);
        dc.drawLine(x + 3, y + 7, x, y);
        dc.drawLine(x, y, x + 8, y);
    }
    return m_arrowWidth;
}

// Lays an item out by narrowing the free span from l to r, where r is one past the last pixel.
// Each part drawn moves one end inwards by its width and a margin; a part that returns 0 takes no
// margin.
void CQRVHeaderCtrl::DrawHeaderItem(QPainter& dc, QRect rect, const CQRVHeaderItem& item, bool sorted,
                                    int direction) {
    QRV_TRY {
        const int top = rect.top();
        const int height = rect.height();
        int l = rect.left();
        int r = rect.right() + 1;
        auto box = [&](int left, int right) { return QRect(left, top, std::max(right - left, 0), height); };
        auto past = [&](int width) { return width ? width + m_margin : 0; };
        const bool wantsPicture = (item.format & HDF_IMAGE) && item.picture >= 0;
        const bool bitmapRight = item.format & HDF_BITMAP_ON_RIGHT;
        const QPen textPen = dc.pen();
        switch (item.format & HDF_JUSTIFYMASK) {
            case HDF_LEFT: {
                const int picture = DrawPicture(dc, item, box(l, r), false);
                // If the item has a picture number but nothing could be drawn, the rest of the
                // item is left out too.
                if (wantsPicture && !picture)
                    return;
                const int textLeft = l + past(picture);
                // The arrow's room is held back before the text is cut. From 0 to 100 with a
                // margin of 6 and an arrow of 8 the text may reach 86; a text of 40 puts the arrow
                // at 46 and leaves the bitmap the span from 60.
                const int textRight = r - (sorted ? m_margin + m_arrowWidth : 0);
                dc.setPen(textPen);
                const int text = DrawText(dc, item, box(textLeft, textRight), Qt::AlignLeft);
                l = textLeft + past(text);
                if (sorted)
                    l += past(DrawArrow(dc, box(l, r), false, direction));
                DrawBitmap(dc, item, box(l, r), true);
                break;
            }
            case HDF_RIGHT: {
                if (!bitmapRight)
                    l += past(DrawBitmap(dc, item, box(l, r), false));
                const int picture = DrawPicture(dc, item, box(l, r), false);
                if (wantsPicture && !picture)
                    return;
                l += past(picture);
                // The arrow's room is taken off the left end only while the bitmap is placed, so
                // that a bitmap that would leave no space for the arrow is dropped. It is given
                // back before the arrow is drawn.
                if (sorted && bitmapRight)
                    l += m_margin + m_arrowWidth;
                if (bitmapRight)
                    r -= past(DrawBitmap(dc, item, box(l, r), true));
                if (sorted) {
                    if (bitmapRight)
                        l -= m_margin + m_arrowWidth;
                    // One margin separates the arrow from the text, the other widens that space:
                    // with r at 100, an arrow of 8 and a margin of 6, the text ends at 80.
                    r -= DrawArrow(dc, box(l, r), true, direction) + 2 * m_margin;
                }
                // DrawArrow has changed the pen, so the caption's colour is restored.
                dc.setPen(textPen);
                DrawText(dc, item, box(l, r), Qt::AlignRight);
                break;
            }
            case HDF_CENTER: {
                const int picture = DrawPicture(dc, item, box(l, r), false);
                if (wantsPicture && !picture)
                    return;
                l += past(picture);
                // Holds the arrow's room back while the bitmap is placed, as in the right-aligned
                // case.
                if (sorted)
                    l += m_margin + m_arrowWidth;
                r -= past(DrawBitmap(dc, item, box(l, r), true));
                if (sorted) {
                    l -= m_margin + m_arrowWidth;
                    r -= DrawArrow(dc, box(l, r), true, direction) + 2 * m_margin;
                }
                dc.setPen(textPen);
                // The text is centred in the span the marks have left, not in the whole section.
                DrawText(dc, item, box(l, r), Qt::AlignHCenter);
                break;
            }
            default:
                break;
        }
    }
    QRV_CATCH("CQRVHeaderCtrl::DrawHeaderItem()")
}
