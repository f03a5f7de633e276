/*
 * Shows a Qt item model as a table of equally high rows, so places are reckoned from the row
 * height and the top row's number instead of being stored per row. The header holds column order,
 * widths and the sideways offset; updateGeometries and scrollContentsBy keep it in step with the
 * scroll bars. Row changes in the model are noted first, and doItemsLayout later lays out
 * everything or just the appended tail. Painting reads cells into values, lets a text run on over
 * blank neighbours and hands the joined rectangle to the drawer. Exports and printing work from a
 * snapshot of the list.
 */
#include "controls/QRVFlatListCtrl.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyleOptionSlider>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "common/ProgramContext.h"
#include "controls/QRVHeaderCtrl.h"
#include "controls/QRVListCellDelegate.h"
#include "controls/QRVListCtrl.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

// ---- the cell drawer --------------------------------------------------------------------------

CQRVFlatCellDrawer::CQRVFlatCellDrawer(CQRVFlatListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

// Takes a cell out of the model as a plain value, so paintEvent can look at neighbours, keep one
// for its next round and draw without asking the model again. Of the option only the decoration
// size is used, which is why a caller may pass one without the cell's rectangle or state.
CQRVFlatCellDrawer::SCell CQRVFlatCellDrawer::Read(const QStyleOptionViewItem& option,
                                                   const QModelIndex& index) const {
    // One call for every role the cell needs: the model reads its row once.
    std::array<QModelRoleData, 6> roles{
        {QModelRoleData(Qt::DisplayRole), QModelRoleData(Qt::DecorationRole),
         QModelRoleData(Qt::BackgroundRole), QModelRoleData(Qt::ForegroundRole),
         QModelRoleData(Qt::TextAlignmentRole), QModelRoleData(Qt::FontRole)}};
    index.multiData(roles);
    SCell cell;
    cell.text = roles[0].data().toString();
    // A pixmap is taken as it is, an icon is rendered at the decoration size and an image is
    // converted. Any other type, a colour for instance, leaves the picture null, and the cell is
    // then measured and drawn without one.
    const QVariant& decoration = roles[1].data();
    if (decoration.userType() == QMetaType::QPixmap)
        cell.picture = qvariant_cast<QPixmap>(decoration);
    else if (decoration.userType() == QMetaType::QIcon)
        cell.picture = qvariant_cast<QIcon>(decoration).pixmap(option.decorationSize);
    else if (decoration.userType() == QMetaType::QImage)
        cell.picture = QPixmap::fromImage(qvariant_cast<QImage>(decoration));
    cell.background = roles[2].data();
    cell.foreground = roles[3].data();
    const QVariant& alignment = roles[4].data();
    // Models give the alignment either as Qt::Alignment or as a plain number, and both are
    // accepted. Without a value the cell keeps the default of SCell.
    if (alignment.isValid())
        cell.alignment = alignment.metaType() == QMetaType::fromType<Qt::Alignment>()
                             ? alignment.value<Qt::Alignment>()
                             : Qt::Alignment::fromInt(alignment.toInt());
    cell.font = roles[5].data();
    return cell;
}

namespace {

// Both the measuring in GetWholeWidth and the drawing in Paint take their margin from here; if
// they differed, a text that was measured as fitting would be cut.
int CellMargin(const QStyleOptionViewItem& option) {
    const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
}

// The size in logical pixels: a 32 by 32 pixmap with a device ratio of 2 counts as 16 by 16. Each
// side is limited by itself, so 32 by 8 within a 16 by 16 decoration becomes 16 by 8.
QSize PictureSize(const QStyleOptionViewItem& option, const QPixmap& picture) {
    return picture.deviceIndependentSize().toSize().boundedTo(option.decorationSize);
}

}  // namespace

// The width at which Paint shows the cell uncut. With a margin of 3, a picture 16 wide and a text
// of 50 this is 2 * 3 + 16 + 3 + 50 = 75. The sum must follow the steps of Paint, because
// paintEvent stops widening a cell as soon as this width is reached.
int CQRVFlatCellDrawer::GetWholeWidth(const QStyleOptionViewItem& option, const SCell& cell) const {
    const int margin = CellMargin(option);
    int width = 2 * margin;
    if (!cell.picture.isNull())
        width += PictureSize(option, cell.picture).width() + margin;
    if (!cell.text.isEmpty())
        width += cell.font.canConvert<QFont>()
                     ? QFontMetrics(qvariant_cast<QFont>(cell.font).resolve(option.font))
                           .horizontalAdvance(cell.text)
                     : option.fontMetrics.horizontalAdvance(cell.text);
    return width;
}

// The way in for Qt's own delegate calls. The list's paintEvent calls Read and Paint separately
// instead, since it may have to widen the rectangle between the two.
void CQRVFlatCellDrawer::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    Paint(painter, option, Read(option, index), index.row());
}

// Measuring text is slow and the same texts come back with each repaint, so widths are kept per
// font and text. The metrics must belong to the font given, as only the font is part of the key.
int CQRVFlatCellDrawer::TextWidth(const QFontMetrics& metrics, const QFont& font, const QString& text) const {
    QHash<QString, int>& widths = m_widths.For(font);
    auto found = widths.constFind(text);
    if (found != widths.constEnd())
        return *found;
    // A full table is emptied as a whole before the next entry goes in, which bounds the memory
    // without tracking which texts are still in use. The iterator found above is not used after
    // this.
    if (widths.size() >= kMostWidths)
        widths.clear();
    const int width = metrics.horizontalAdvance(text);
    widths.insert(text, width);
    return width;
}

// Draws background, picture and text in that order into option.rect, which may span several
// columns when a text runs on. The row number serves only to recognise the row a drag is over.
void CQRVFlatCellDrawer::Paint(QPainter* painter, const QStyleOptionViewItem& option, const SCell& cell,
                               int row) const {
    ++m_drawn;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    // The row under a drag looks selected without being in the selection model. The test for >= 0
    // keeps a missing drop item from matching a row number of -1.
    const bool selected = (option.state & QStyle::State_Selected) ||
                          (m_list != nullptr && m_list->GetDropItem() >= 0 && row == m_list->GetDropItem());
    const QRect box = option.rect;
    if (selected)
        painter->fillRect(box, option.palette.brush(group, QPalette::Highlight));
    else if (cell.background.canConvert<QBrush>())
        painter->fillRect(box, qvariant_cast<QBrush>(cell.background));

    const int margin = CellMargin(option);
    int left = box.left() + margin;

    if (!cell.picture.isNull()) {
        const QSize size = PictureSize(option, cell.picture);
        const QRect place(QPoint(left, box.top() + (box.height() - size.height()) / 2), size);
        // Saving and restoring the painter is spent only on a picture that reaches past the right
        // edge, as in a column narrower than the picture.
        const bool clip = place.right() > box.right();
        if (clip) {
            painter->save();
            painter->setClipRect(box);
        }
        painter->drawPixmap(place, cell.picture);
        if (clip)
            painter->restore();
        left = place.right() + 1 + margin;
    }

    QString text = cell.text;
    // Leaving here comes before the painter is saved for an own font, so save and restore stay
    // paired.
    if (text.isEmpty())
        return;
    const bool ownFont = cell.font.canConvert<QFont>();
    if (ownFont) {
        painter->save();
        painter->setFont(qvariant_cast<QFont>(cell.font).resolve(option.font));
    }
    // With an own font the metrics come from the painter, after the font was set. Without one the
    // painter's font is left alone, so it must already be option.font, which holds for a painter
    // opened on the view's viewport.
    const QFontMetrics metrics = ownFont ? painter->fontMetrics() : option.fontMetrics;
    // Both edges count, because QRect::right() is the last pixel inside. In a box from 0 to 74
    // with a margin of 3 and a picture 16 wide, left is 22 and the room is 74 - 3 - 22 + 1 = 50,
    // the text width assumed in GetWholeWidth's sum.
    const int room = box.right() - margin - left + 1;
    int width = TextWidth(metrics, ownFont ? painter->font() : option.font, text);
    if (width > room) {
        ++m_cut;
        // The room is negative in a column narrower than its margins and is raised to 0 for the
        // call. The shortened text is measured directly, so the width table does not fill with cut
        // forms that change with each column width.
        text = metrics.elidedText(text, option.textElideMode, std::max(0, room));
        width = metrics.horizontalAdvance(text);
    }
    int x = left;
    if (cell.alignment & Qt::AlignRight)
        x = left + room - width;
    else if (cell.alignment & Qt::AlignHCenter)
        x = left + (room - width) / 2;
    // Where even the shortened text is wider than the room, right or centred alignment would put
    // its start over the picture or the cell on the left; it begins at left instead.
    x = std::max(x, left);
    // Drawing at a point places the baseline, not the top. In a row 20 high with a font height of
    // 15 and an ascent of 12 the baseline lies 2 + 12 = 14 below the row's top.
    const int baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
    // The model's own text colour counts only for an unselected cell; on the highlight the
    // palette's matching colour is used so the text stays readable.
    QColor colour = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    if (!selected && cell.foreground.canConvert<QBrush>())
        colour = qvariant_cast<QBrush>(cell.foreground).color();
    painter->setPen(colour);
    // A plain run of glyphs: no text layout, and no clipping needed (the text fits its room).
    painter->drawText(QPoint(x, baseline), text);
    if (ownFont)
        painter->restore();
}

// ---- the scroll bar ---------------------------------------------------------------------------

void CQRVFlatScrollBar::paintEvent(QPaintEvent* event) {
    // While the pointer is on the bar it shows what it points at or holds: drawn as it is.
    if (underMouse() || isSliderDown()) {
        // The kept picture is dropped so that the first painting after the pointer has left
        // renders a fresh one.
        m_picture = QPixmap();
        QScrollBar::paintEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    // All that the kept picture depends on. The value itself is not part of it: in a list of
    // 100000 rows a step of one row may move the slider by less than a pixel, and the picture then
    // serves again. Both ends are compared separately because a style may draw the arrows
    // differently there.
    const SLook look{style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                     size(),
                     static_cast<int>(option.state),
                     value() == minimum(),
                     value() == maximum(),
                     palette().cacheKey(),
                     devicePixelRatio()};
    if (m_picture.isNull() || look != m_look) {
        // The pixmap is made in device pixels, 150 by 24 for a bar of 100 by 16 at a ratio of 1.5,
        // and then told its ratio so that drawing goes on in logical units. A new pixmap has
        // undefined content, hence the transparent fill before the style draws.
        m_picture = QPixmap(size() * devicePixelRatio());
        m_picture.setDevicePixelRatio(devicePixelRatio());
        m_picture.fill(Qt::transparent);
        QPainter dc(&m_picture);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &dc, this);
        m_look = look;
    }
    QPainter dc(this);
    dc.drawPixmap(0, 0, m_picture);
}

// ---- the list ---------------------------------------------------------------------------------

CQRVFlatListCtrl::CQRVFlatListCtrl(QWidget* parent)
    : CQRVRowDragView<QAbstractItemView>(parent),
      // The operator's language, as every text a window shows; the English text is the same.
      m_emptyText(ToQString(CProgramContext::Translate("lgLabel_ThereAreNoItemsToView"))),
      m_font(QApplication::font()),
      m_header(new CQRVHeaderCtrl(this)),
      m_drawer(new CQRVFlatCellDrawer(this)) {
    setVerticalScrollBar(new CQRVFlatScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new CQRVFlatScrollBar(Qt::Horizontal, this));
    // Tab leaves the list, as from the other lists.
    setTabKeyNavigation(false);
    // Sideways the bar counts pixels, up and down it counts rows. GetTopRow, RowTop and
    // scrollContentsBy all rely on these two units.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(m_drawer);
    m_header->SetDragDrop(true);
    m_header->setMinimumSectionSize(m_minColumnWidth);
    m_header->setStretchLastSection(false);
    // A new width shifts all columns to its right and changes the horizontal range, so both
    // geometry and picture are renewed. Moving a section leaves the total length as it was, and a
    // repaint is enough there.
    connect(m_header, &QHeaderView::sectionResized, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    connect(m_header, &QHeaderView::sectionMoved, this, [this] { viewport()->update(); });
    connect(m_header, &QHeaderView::sectionCountChanged, this, [this] { updateGeometries(); });
    connect(m_header, &QHeaderView::geometriesChanged, this, [this] { updateGeometries(); });
    connect(this, &QAbstractItemView::iconSizeChanged, this, [this] { UpdateRowHeight(); });
    UpdateRowHeight();
}

CQRVFlatListCtrl::~CQRVFlatListCtrl() {
    // The header goes with the children, after this list: it tells this list nothing then.
    disconnect(m_header, nullptr, this, nullptr);
}

// Counts the rows directly under the root index and gives 0 without a model, so callers can use a
// count of 0 as their test for having nothing to show.
int CQRVFlatListCtrl::GetItemCount() const {
    return model() ? model()->rowCount(rootIndex()) : 0;
}

void CQRVFlatListCtrl::UpdateRowHeight() {
    // What the item views' drawer asks for a cell with a text and a picture.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.text = QStringLiteral("Xg");
    // ...and room for the accents over capitals, as the other lists give them.
    const int height =
        std::max(style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height(),
                 CQRVListCellDelegate::GetRowHeight(option.font));
    // The row height is a divisor throughout the list, so a style that answers with zero or less
    // must not replace the value in use. An unchanged height ends here too, which spares a layout;
    // a changed one moves every row and needs a full layout.
    if (height <= 0 || height == m_rowHeight)
        return;
    m_rowHeight = height;
    m_layoutAll = true;
    scheduleDelayedItemsLayout();
}

// ---- geometry: row r lies at r times the row height; the scroll bar counts rows ----------------

int CQRVFlatListCtrl::GetTopRow() const {
    return verticalScrollBar()->value();
}

// Counts whole rows: 205 pixels at a height of 20 give 10, and the partly visible eleventh is left
// out. It is at least 1, so paging still moves when the view is lower than one row.
int CQRVFlatListCtrl::GetRowsInView() const {
    return std::max(1, viewport()->height() / m_rowHeight);
}

// With rows 20 high and row 5 on top, y = 30 is content pixel 130 and thus row 6. The sign is
// tested first because integer division would turn -5 / 20 into row 0. Below the last row the
// answer is -1.
int CQRVFlatListCtrl::RowAt(int y) const {
    const int content = y + verticalOffset();
    const int row = content >= 0 ? content / m_rowHeight : -1;
    return row < GetItemCount() ? row : -1;
}

// The reverse of RowAt: row 6 with row 5 on top lies at 120 - 100 = 20. Rows above the view give
// negative values, on which doItemsLayout relies.
int CQRVFlatListCtrl::RowTop(int row) const {
    return row * m_rowHeight - verticalOffset();
}

int CQRVFlatListCtrl::horizontalOffset() const {
    return m_header->offset();
}

int CQRVFlatListCtrl::verticalOffset() const {
    return GetTopRow() * m_rowHeight;
}

// Rows cannot be hidden in this list. Hidden columns are left to the header, which visualRect and
// paintEvent ask themselves.
bool CQRVFlatListCtrl::isIndexHidden(const QModelIndex& /*index*/) const {
    return false;
}

// An empty rectangle stands for an index of another model, of another level or in a hidden column.
// The place is worked out for rows out of sight as well, so the result may lie outside the
// viewport.
QRect CQRVFlatListCtrl::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        m_header->isSectionHidden(index.column()))
        return {};
    return {m_header->sectionViewportPosition(index.column()), RowTop(index.row()),
            m_header->sectionSize(index.column()), m_rowHeight};
}

// The header gives -1 right of its last column and RowAt gives -1 below the last row, so a click
// on the empty area hits no item.
QModelIndex CQRVFlatListCtrl::indexAt(const QPoint& point) const {
    const int row = RowAt(point.y());
    const int column = m_header->logicalIndexAt(point.x());
    if (row < 0 || column < 0 || model() == nullptr)
        return {};
    return model()->index(row, column, rootIndex());
}

void CQRVFlatListCtrl::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.model() != model())
        return;
    const int row = index.row();
    const int top = GetTopRow();
    const int inView = GetRowsInView();
    QScrollBar* bar = verticalScrollBar();
    // Targets outside the range need no check, since a scroll bar limits its value itself. By
    // default the list moves as little as possible: with 8 rows in view from row 10, row 20 sets
    // the top to 20 - 8 + 1 = 13 and becomes the last whole row.
    switch (hint) {
        case PositionAtTop:
            bar->setValue(row);
            break;
        case PositionAtBottom:
            bar->setValue(row - inView + 1);
            break;
        case PositionAtCenter:
            bar->setValue(row - inView / 2);
            break;
        default:
            if (row < top)
                bar->setValue(row);
            else if (row >= top + inView)
                bar->setValue(row - inView + 1);
            break;
    }
    // The column too, as far as it fits.
    const int left = m_header->sectionViewportPosition(index.column());
    // A column reaching past the right edge is moved in by what is missing, but not so far that
    // its start leaves the view. In a view of 300, a column from 100 to 500 lacks 200 but moves by
    // 100, which puts its start at the left edge.
    const int right = left + m_header->sectionSize(index.column());
    if (left < 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + left);
    else if (right > viewport()->width() && left > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() +
                                        std::min(left, right - viewport()->width()));
}

QModelIndex CQRVFlatListCtrl::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers /*modifiers*/) {
    const int count = GetItemCount();
    if (model() == nullptr || count == 0)
        return {};
    const QModelIndex current = currentIndex();
    // Without a current item the row is -1, so moving down arrives at row 0 by the ordinary sum,
    // while up and page down need a case of their own.
    const int row = current.isValid() ? current.row() : -1;
    const int column = current.isValid() ? current.column() : 0;
    int to = row;
    switch (cursorAction) {
        case MoveUp:
        case MovePrevious:
            to = row < 0 ? 0 : row - 1;
            break;
        case MoveDown:
        case MoveNext:
            to = row + 1;
            break;
        case MovePageUp:
            to = row - GetRowsInView();
            break;
        case MovePageDown:
            to = row < 0 ? GetRowsInView() - 1 : row + GetRowsInView();
            break;
        case MoveHome:
            to = 0;
            break;
        case MoveEnd:
            to = count - 1;
            break;
        // Left and right are not handled: the list works by whole rows, and the current index
        // stays where it is.
        default:
            return current;
    }
    // The cases above may run past either end, page up from row 3 for example; limiting the row
    // here makes such a step stop at the first or last row. The column is kept.
    return model()->index(std::clamp(to, 0, count - 1), column, rootIndex());
}

// Selects whole rows, so the horizontal extent of the rectangle does not matter. Rows are limited
// to those that exist: a rectangle entirely below the last row therefore takes the last row.
void CQRVFlatListCtrl::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const int count = GetItemCount();
    if (selectionModel() == nullptr || count == 0 || model()->columnCount(rootIndex()) == 0)
        return;
    // A rectangle drawn upwards has its top below its bottom; it is put in order first so that
    // first does not exceed last.
    const QRect box = rect.normalized();
    const int first = std::clamp((box.top() + verticalOffset()) / m_rowHeight, 0, count - 1);
    const int last = std::clamp((box.bottom() + verticalOffset()) / m_rowHeight, 0, count - 1);
    const QItemSelection rows(model()->index(first, 0, rootIndex()),
                              model()->index(last, model()->columnCount(rootIndex()) - 1, rootIndex()));
    selectionModel()->select(rows, command);
}

QRegion CQRVFlatListCtrl::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const QRect shown = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex())
            continue;
        // The full width of the view is given whatever columns the range has, which also covers
        // text that has run on into neighbouring cells. Rows out of sight fall away in the
        // intersection.
        const QRect rows(0, RowTop(range.top()), shown.width(),
                         (range.bottom() - range.top() + 1) * m_rowHeight);
        region += rows & shown;
    }
    return region;
}

QModelIndexList CQRVFlatListCtrl::selectedIndexes() const {
    return selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
}

// The order matters: the margin for the header changes the viewport's height, and the number of
// rows in view depends on that height. The header's geometriesChanged leads back here, so margin
// and header are touched only when their values differ.
void CQRVFlatListCtrl::updateGeometries() {
    // The header above the rows (the margin is set only when it changes: setting it lays out and
    // repaints the whole frame).
    const int headerHeight =
        m_header->isHidden() ? 0 : std::max(m_header->minimumHeight(), m_header->sizeHint().height());
    if (headerHeight != m_headerHeight) {
        m_headerHeight = headerHeight;
        setViewportMargins(0, headerHeight, 0, 0);
    }
    const QRect place = viewport()->geometry();
    const QRect headerPlace(place.left(), place.top() - headerHeight, place.width(), headerHeight);
    if (m_header->geometry() != headerPlace)
        m_header->setGeometry(headerPlace);
    UpdateRowRange();
    QScrollBar* across = horizontalScrollBar();
    across->setPageStep(viewport()->width());
    across->setSingleStep(20);
    // Columns 900 wide in a view of 600 give a range of 0 to 300. Setting the range may lower the
    // bar's value, for instance after a column was narrowed, so the header takes its offset only
    // afterwards.
    across->setRange(0, std::max(0, m_header->length() - viewport()->width()));
    m_header->setOffset(across->value());
    QAbstractItemView::updateGeometries();
    // Called last, when range, page step and header already match the new state, so that what it
    // does to the scroll position works on valid limits.
    OnRowRangeChanged();
}

// 100 rows with 10 in view give a range of 0 to 90: with row 90 on top, row 99 is the last whole
// row. An empty list gets a page step of 1 and the range 0 to 0.
void CQRVFlatListCtrl::UpdateRowRange() {
    const int count = GetItemCount();
    const int inView = std::min(GetRowsInView(), std::max(1, count));
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, count - inView));
    bar->setPageStep(inView);
    bar->setSingleStep(1);
}

void CQRVFlatListCtrl::scrollContentsBy(int dx, int dy) {
    // The header must follow before anything is repainted, because cells take their left edge from
    // it.
    if (dx != 0)
        m_header->setOffset(horizontalScrollBar()->value());
    // The vertical bar counts rows. What was shown moves; only what comes into sight is painted.
    viewport()->scroll(dx, dy * m_rowHeight);
}

// Cuts the changed range down to the rows on the page before the base sees it. Ranges that are
// invalid or belong to another level are passed on whole.
void CQRVFlatListCtrl::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                   const QList<int>& roles) {
    // The base asks every cell of the range for its place: for a change of every row of a long
    // list, hundreds of thousands of cells that are not on the page.
    if (model() == nullptr || !topLeft.isValid() || !bottomRight.isValid() ||
        topLeft.parent() != rootIndex() || bottomRight.parent() != rootIndex()) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    const int first = std::max(topLeft.row(), GetTopRow());
    // The row just after the whole rows is included, as part of it may be visible. With row 50 on
    // top and 10 rows in view, a change of rows 0 to 99999 becomes 50 to 60. A change entirely out
    // of sight needs no repaint and ends below.
    const int last = std::min({bottomRight.row(), GetTopRow() + GetRowsInView(), GetItemCount() - 1});
    if (first > last)
        return;
    QAbstractItemView::dataChanged(model()->index(first, topLeft.column(), rootIndex()),
                                   model()->index(last, bottomRight.column(), rootIndex()), roles);
}

void CQRVFlatListCtrl::SetEmptyText(const std::string& text) {
    m_emptyText = ToQString(text);
    viewport()->update();
}

void CQRVFlatListCtrl::CheckPoint(QPoint& point) const {
    QRV_TRY {
        CQRVListCtrl::CheckPointOf(*this, point);
    }
    QRV_CATCH("CQRVFlatListCtrl::CheckPoint()")
}

void CQRVFlatListCtrl::LoadHeaderSetup(const std::string& name) {
    QRV_TRY {
        CQRVListCtrl::LoadHeaderSetupOf(*m_header, name, m_minColumnWidth);
    }
    QRV_CATCH("CQRVFlatListCtrl::LoadHeaderSetup()")
}

void CQRVFlatListCtrl::SaveHeaderSetup(const std::string& name) {
    QRV_TRY {
        CQRVListCtrl::SaveHeaderSetupOf(*m_header, name);
    }
    QRV_CATCH("CQRVFlatListCtrl::SaveHeaderSetup()")
}

// ---- layout and painting ----------------------------------------------------------------------

void CQRVFlatListCtrl::setModel(QAbstractItemModel* model) {
    QAbstractItemView::setModel(model);
    m_header->setModel(model);
    // An append noted for the former model says nothing about this one, so the note is dropped and
    // the next layout is a full one.
    m_layoutAll = true;
    m_appendedFrom = -1;
    if (model == nullptr)
        return;
    // Every change of the rows is laid out later, once for all that came meanwhile.
    connect(model, &QAbstractItemModel::rowsInserted, this, &CQRVFlatListCtrl::OnRowsInserted,
            Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &CQRVFlatListCtrl::OnOtherChange,
            Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::rowsMoved, this, &CQRVFlatListCtrl::OnOtherChange,
            Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::columnsInserted, this, &CQRVFlatListCtrl::OnOtherChange,
            Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::columnsRemoved, this, &CQRVFlatListCtrl::OnOtherChange,
            Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::columnsMoved, this, &CQRVFlatListCtrl::OnOtherChange,
            Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::modelReset, this, &CQRVFlatListCtrl::OnOtherChange,
            Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::layoutChanged, this, &CQRVFlatListCtrl::OnOtherChange,
            Qt::UniqueConnection);
}

// Notes the first of the rows added at the end since the last layout, so that doItemsLayout need
// not repaint the rows before them. Any other insertion asks for a full layout, which outweighs a
// noted append.
void CQRVFlatListCtrl::OnRowsInserted(const QModelIndex& parent, int first, int last) {
    scheduleDelayedItemsLayout();
    // A model set earlier keeps its connection to this slot, so the sender is compared before its
    // row numbers are used. Rows inserted under another item do not belong to this list's level.
    if (parent.isValid() || sender() != model()) {
        m_layoutAll = true;
        return;
    }
    // Only rows at the end leave the rows before them in place.
    if (last + 1 != model()->rowCount(rootIndex())) {
        m_layoutAll = true;
        return;
    }
    // Several appends may come before one layout; 100 to 109 and then 110 to 119 leave 100 as the
    // start.
    if (m_appendedFrom < 0 || first < m_appendedFrom)
        m_appendedFrom = first;
}

void CQRVFlatListCtrl::OnOtherChange() {
    m_layoutAll = true;
    scheduleDelayedItemsLayout();
}

// Takes the notes and clears them before any work, so that a change arriving during the layout is
// kept for the next one. A call with nothing noted counts as a full layout.
void CQRVFlatListCtrl::doItemsLayout() {
    const int from = m_appendedFrom;
    const bool all = m_layoutAll || from < 0;
    m_appendedFrom = -1;
    m_layoutAll = false;
    if (all) {
        QAbstractItemView::doItemsLayout();
        return;
    }
    // The scroll range (a list that follows its end scrolls there, moving what it showed), then
    // the appended rows that came into sight.
    updateGeometries();
    // Reckoned after updateGeometries, since that may have scrolled. Above the view's top, all
    // that is shown is new; below its bottom there is nothing to paint. With row 0 on top, a
    // height of 20 and a view of 300, an append from row 4 repaints the 220 pixels from 80 down.
    // An append to an empty list starts at 0 and so also clears the empty text.
    const int top = RowTop(from);
    if (top < 0)
        viewport()->update();
    else if (top < viewport()->height())
        viewport()->update(QRect(0, top, viewport()->width(), viewport()->height() - top));
}

namespace {

// Whether cell `next` may take the run-on of a text from the cell left of it with `background`.
bool TakesRunOn(const CQRVFlatCellDrawer::SCell& next, const QVariant& background) {
    // The backgrounds must agree, either both absent or the same brush, because the joined
    // rectangle is filled with the background of the text's cell and would paint over a
    // differently coloured neighbour.
    if (!next.IsBlank() || next.background.canConvert<QBrush>() != background.canConvert<QBrush>())
        return false;
    return !background.canConvert<QBrush>() ||
           qvariant_cast<QBrush>(next.background) == qvariant_cast<QBrush>(background);
}

}  // namespace

// Works through each damaged rectangle row by row. A cell's text may reach beyond its column, so
// the cells drawn can start left of the damaged columns and end right of them; the painter's
// clipping keeps the rest of the view untouched.
void CQRVFlatListCtrl::paintEvent(QPaintEvent* event) {
    QRV_TRY {
        const int count = GetItemCount();
        if (count == 0 || model() == nullptr) {
            CQRVListCtrl::PaintEmptyText(viewport(), m_emptyText, m_backgroundColour, m_textColour, m_font);
            return;
        }
        QPainter dc(viewport());
        QStyleOptionViewItem base;
        initViewItemOption(&base);
        const QItemSelectionModel* selection = selectionModel();
        const QModelIndex root = rootIndex();
        // The shown columns from left to right.
        struct SPlace {
            // The model's column number, while the position in the vector is the order on screen.
            // Neighbours in the vector are therefore neighbours for the run-on, even after columns
            // were moved or hidden.
            int column;
            // In viewport coordinates, so it is negative for a column scrolled partly or wholly
            // out at the left.
            int left;
            int width;
        };
        std::vector<SPlace> places;
        for (int visual = 0; visual < m_header->count(); ++visual) {
            const int column = m_header->logicalIndex(visual);
            if (column >= 0 && !m_header->isSectionHidden(column))
                places.push_back(
                    {column, m_header->sectionViewportPosition(column), m_header->sectionSize(column)});
        }
        const int placeCount = static_cast<int>(places.size());
        for (const QRect& area : event->region()) {
            const int first = std::max(0, (area.top() + verticalOffset()) / m_rowHeight);
            const int last = std::min(count - 1, (area.bottom() + verticalOffset()) / m_rowHeight);
            int from = -1;
            int to = -1;
            for (int place = 0; place < placeCount; ++place) {
                if (places[place].left > area.right() ||
                    places[place].left + places[place].width <= area.left())
                    continue;
                if (from < 0)
                    from = place;
                to = place;
            }
            // The damaged area lies right of the last column, where no cell is drawn.
            if (from < 0)
                continue;
            for (int row = first; row <= last; ++row) {
                auto optionOf = [&](int place) {
                    // Each cell gets its own copy of the base option, so a widened rectangle or
                    // the selected state does not carry over to the next cell.
                    QStyleOptionViewItem option = base;
                    option.rect = QRect(places[place].left, RowTop(row), places[place].width, m_rowHeight);
                    if (selection != nullptr &&
                        selection->isSelected(model()->index(row, places[place].column, root)))
                        option.state |= QStyle::State_Selected;
                    return option;
                };
                auto read = [&](int place) {
                    return m_drawer->Read(base, model()->index(row, places[place].column, root));
                };
                // An empty cell at the area's left may hold the run-on of a text left of it.
                int place = from;
                CQRVFlatCellDrawer::SCell cell = read(place);
                // Goes left over blank cells to the one whose text may cover the damaged place. If
                // only column 2 is damaged, columns 1 and 2 are blank and the text stands in
                // column 0, drawing starts at 0; starting at 2 would wipe out the end of the text.
                while (place > 0 && cell.IsBlank()) {
                    CQRVFlatCellDrawer::SCell before = read(place - 1);
                    if (!TakesRunOn(cell, before.background))
                        break;
                    --place;
                    cell = std::move(before);
                }
                while (place <= to) {
                    QStyleOptionViewItem option = optionOf(place);
                    int next = place + 1;
                    // Holds a neighbour that was read but not taken, so that the next round uses
                    // it instead of reading it from the model again.
                    std::optional<CQRVFlatCellDrawer::SCell> following;
                    // Only a text that starts at its left runs on, and it is measured only when
                    // the cell right of it could take it.
                    const bool runsOn =
                        !cell.text.isEmpty() && (cell.alignment & (Qt::AlignRight | Qt::AlignHCenter)) == 0;
                    // -1 means not measured yet; the width is needed at most once per text,
                    // however many cells it crosses.
                    int whole = -1;
                    // The bound is the last column, not the last damaged one: the text must get
                    // the same rectangle whichever part is repainted, or it would be cut at a
                    // different place. A text needing 250 over columns of 100 grows to 200 and
                    // 300, then stops before the fourth column.
                    while (runsOn && next < placeCount) {
                        CQRVFlatCellDrawer::SCell taken = read(next);
                        if (!TakesRunOn(taken, cell.background)) {
                            following = std::move(taken);
                            break;
                        }
                        if (whole < 0)
                            whole = m_drawer->GetWholeWidth(option, cell);
                        if (option.rect.width() >= whole) {
                            following = std::move(taken);
                            break;
                        }
                        option.rect.setRight(places[next].left + places[next].width - 1);
                        ++next;
                    }
                    m_drawer->Paint(&dc, option, cell, row);
                    // Cells that were run over are skipped, as the widened rectangle has already
                    // painted their background.
                    place = next;
                    if (place <= to)
                        cell = following ? std::move(*following) : read(place);
                }
            }
        }
    }
    QRV_CATCH("CQRVFlatListCtrl::paintEvent()")
}

void CQRVFlatListCtrl::changeEvent(QEvent* event) {
    // The row height depends on font and style, so it is measured anew before the base handles the
    // event.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        UpdateRowHeight();
    QAbstractItemView::changeEvent(event);
}

// ---- dragging ---------------------------------------------------------------------------------

void CQRVFlatListCtrl::OnCreateDragImage() {
    // The picture takes the list's row height when there are rows; an empty list passes 0 instead.
    QRV_TRY {
        m_dragImage =
            CQRVDragSession::MakePicture(m_dragText, m_font, GetItemCount() > 0 ? GetRowHeight() : 0);
    }
    QRV_CATCH("CQRVFlatListCtrl::OnCreateDragImage()")
}

// ---- export and print -------------------------------------------------------------------------

CListSnapshot CQRVFlatListCtrl::GetSnapshot(bool selectedOnly) const {
    QRV_TRY {
        return CQRVListCtrl::SnapshotOf(*this, *m_header, selectedOnly);
    }
    QRV_CATCH("CQRVFlatListCtrl::GetSnapshot()")
}

BOOL CQRVFlatListCtrl::ExportToCSV(const std::string& path) const {
    QRV_TRY {
        return CListExport::WriteFile(path, CListExport::ToCSV(GetSnapshot()));
    }
    QRV_CATCH("CQRVFlatListCtrl::ExportToCSV()")
}

BOOL CQRVFlatListCtrl::ExportToTXT(const std::string& path) const {
    QRV_TRY {
        return CListExport::WriteFile(path, CListExport::ToTXT(GetSnapshot()));
    }
    QRV_CATCH("CQRVFlatListCtrl::ExportToTXT()")
}

BOOL CQRVFlatListCtrl::ExportToHTML(const std::string& path, const std::string& title,
                                    const std::string& heading1, const std::string& heading2) const {
    QRV_TRY {
        return CQRVListCtrl::ExportToHTMLFor(GetSnapshot(), path, title, heading1, heading2);
    }
    QRV_CATCH("CQRVFlatListCtrl::ExportToHTML()")
}

BOOL CQRVFlatListCtrl::ExportToFile(const std::string& title, const std::string& name) {
    QRV_TRY {
        return CQRVListCtrl::ExportToFileFor(this, title, name, [&](const std::string& path, int chosen) {
            return ExportChosen(title, path, chosen);
        });
    }
    QRV_CATCH("CQRVFlatListCtrl::ExportToFile()")
}

BOOL CQRVFlatListCtrl::ExportChosen(const std::string& title, const std::string& path, int filterIndex) {
    // The snapshot is handed over as a function, so the rows are read when the export asks for
    // them and not before.
    QRV_TRY {
        return CQRVListCtrl::ExportChosenFor(title, path, filterIndex, [this] { return GetSnapshot(); });
    }
    QRV_CATCH("CQRVFlatListCtrl::ExportChosen()")
}

BOOL CQRVFlatListCtrl::Print(const std::string& title, const CQRVInterface& look) {
    // The callback receives the printer and whether just the selection is wanted, and passes both
    // to PrintTo, which can also be called directly with a printer that is already set up.
    QRV_TRY {
        return CQRVListCtrl::PrintFor(this, title, [&](QPrinter& printer, bool selectedOnly) {
            PrintTo(printer, title, look, selectedOnly);
        });
    }
    QRV_CATCH("CQRVFlatListCtrl::Print()")
}

void CQRVFlatListCtrl::PrintTo(QPrinter& printer, const std::string& title, const CQRVInterface& look,
                               bool selectedOnly) const {
    QRV_TRY {
        CQRVListCtrl::PrintSnapshot(printer, GetSnapshot(selectedOnly), title, look);
    }
    QRV_CATCH("CQRVFlatListCtrl::PrintTo()")
}
