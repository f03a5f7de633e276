#include "controls/QRVFlatListCtrl.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyleOptionSlider>

#include <algorithm>
#include <array>

#include "controls/QRVHeaderCtrl.h"
#include "controls/QRVListCtrl.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

// ---- the cell drawer --------------------------------------------------------------------------

CQRVFlatCellDrawer::CQRVFlatCellDrawer(CQRVFlatListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

void CQRVFlatCellDrawer::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    ++m_drawn;
    // One call for every role the cell needs: the model reads its row once.
    std::array<QModelRoleData, 6> roles{
        {QModelRoleData(Qt::DisplayRole), QModelRoleData(Qt::DecorationRole),
         QModelRoleData(Qt::BackgroundRole), QModelRoleData(Qt::ForegroundRole),
         QModelRoleData(Qt::TextAlignmentRole), QModelRoleData(Qt::FontRole)}};
    index.multiData(roles);
    const QVariant& display = roles[0].data();
    const QVariant& decoration = roles[1].data();
    const QVariant& background = roles[2].data();
    const QVariant& foreground = roles[3].data();
    const QVariant& alignmentData = roles[4].data();
    const QVariant& fontData = roles[5].data();

    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    const bool selected =
        (option.state & QStyle::State_Selected) ||
        (m_list != nullptr && m_list->GetDropItem() >= 0 && index.row() == m_list->GetDropItem());
    const QRect box = option.rect;
    if (selected)
        painter->fillRect(box, option.palette.brush(group, QPalette::Highlight));
    else if (background.canConvert<QBrush>())
        painter->fillRect(box, qvariant_cast<QBrush>(background));

    const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    int left = box.left() + margin;

    QPixmap picture;
    if (decoration.userType() == QMetaType::QPixmap)
        picture = qvariant_cast<QPixmap>(decoration);
    else if (decoration.userType() == QMetaType::QIcon)
        picture = qvariant_cast<QIcon>(decoration).pixmap(option.decorationSize);
    else if (decoration.userType() == QMetaType::QImage)
        picture = QPixmap::fromImage(qvariant_cast<QImage>(decoration));
    if (!picture.isNull()) {
        const QSize size = picture.deviceIndependentSize().toSize().boundedTo(option.decorationSize);
        const QRect place(QPoint(left, box.top() + (box.height() - size.height()) / 2), size);
        const bool clip = place.right() > box.right();
        if (clip) {
            painter->save();
            painter->setClipRect(box);
        }
        painter->drawPixmap(place, picture);
        if (clip)
            painter->restore();
        left = place.right() + 1 + margin;
    }

    QString text = display.toString();
    if (text.isEmpty())
        return;
    const bool ownFont = fontData.canConvert<QFont>();
    if (ownFont) {
        painter->save();
        painter->setFont(qvariant_cast<QFont>(fontData).resolve(option.font));
    }
    const QFontMetrics metrics = ownFont ? painter->fontMetrics() : option.fontMetrics;
    const int room = box.right() - margin - left + 1;
    int width = metrics.horizontalAdvance(text);
    if (width > room) {
        text = metrics.elidedText(text, option.textElideMode, std::max(0, room));
        width = metrics.horizontalAdvance(text);
    }
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    if (alignmentData.isValid())
        alignment = alignmentData.metaType() == QMetaType::fromType<Qt::Alignment>()
                        ? alignmentData.value<Qt::Alignment>()
                        : Qt::Alignment::fromInt(alignmentData.toInt());
    int x = left;
    if (alignment & Qt::AlignRight)
        x = left + room - width;
    else if (alignment & Qt::AlignHCenter)
        x = left + (room - width) / 2;
    x = std::max(x, left);
    const int baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
    QColor colour = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    if (!selected && foreground.canConvert<QBrush>())
        colour = qvariant_cast<QBrush>(foreground).color();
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
        m_picture = QPixmap();
        QScrollBar::paintEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    const SLook look{style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                     size(),
                     static_cast<int>(option.state),
                     value() == minimum(),
                     value() == maximum(),
                     palette().cacheKey(),
                     devicePixelRatio()};
    if (m_picture.isNull() || look != m_look) {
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
    : QTableView(parent),
      m_emptyText(QStringLiteral("There are no items to view.")),
      m_font(QApplication::font()),
      m_header(new CQRVHeaderCtrl(this)),
      m_drawer(new CQRVFlatCellDrawer(this)),
      m_scrollBar(new CQRVFlatScrollBar(Qt::Vertical, this)) {
    setHorizontalHeader(m_header);
    setVerticalScrollBar(m_scrollBar);
    setHorizontalScrollBar(new CQRVFlatScrollBar(Qt::Horizontal, this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab leaves the list, as from the other lists.
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(m_drawer);
    m_header->SetDragDrop(true);
    m_header->setMinimumSectionSize(m_minColumnWidth);
    m_header->setStretchLastSection(false);
    connect(this, &QAbstractItemView::iconSizeChanged, this, [this] { UpdateRowHeight(); });
    UpdateRowHeight();
}

CQRVFlatListCtrl::~CQRVFlatListCtrl() = default;

int CQRVFlatListCtrl::GetItemCount() const {
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int CQRVFlatListCtrl::GetRowHeight() const {
    return verticalHeader()->defaultSectionSize();
}

void CQRVFlatListCtrl::UpdateRowHeight() {
    // What the item views' drawer asks for a cell with a text and a picture.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.text = QStringLiteral("Xg");
    const int height = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    m_layoutAll = true;
    if (height > 0 && height != verticalHeader()->defaultSectionSize())
        verticalHeader()->setDefaultSectionSize(height);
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
    QTableView::setModel(model);
    m_layoutAll = true;
    m_appendedFrom = -1;
    if (model == nullptr)
        return;
    // Called after the view's own handlers; the layout they ask for comes later.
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

void CQRVFlatListCtrl::OnRowsInserted(const QModelIndex& parent, int first, int last) {
    if (parent.isValid() || sender() != model()) {
        m_layoutAll = true;
        return;
    }
    // Only rows at the end leave the rows before them in place.
    if (last + 1 != model()->rowCount(rootIndex())) {
        m_layoutAll = true;
        return;
    }
    if (m_appendedFrom < 0 || first < m_appendedFrom)
        m_appendedFrom = first;
}

void CQRVFlatListCtrl::OnOtherChange() {
    m_layoutAll = true;
}

void CQRVFlatListCtrl::updateGeometries() {
    QTableView::updateGeometries();
    OnRowRangeChanged();
}

void CQRVFlatListCtrl::UpdateRowRange() {
    // What the table's layout sets for rows of one height that scroll a row at a time.
    const int count = GetItemCount();
    const int inView = std::clamp(viewport()->height() / std::max(1, GetRowHeight()), 1, std::max(1, count));
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, count - inView));
    bar->setPageStep(inView);
    bar->setSingleStep(1);
}

void CQRVFlatListCtrl::doItemsLayout() {
    const int from = m_appendedFrom;
    const bool all = m_layoutAll || from < 0 || !verticalHeader()->updatesEnabled() ||
                     verticalScrollMode() != QAbstractItemView::ScrollPerItem ||
                     verticalHeader()->hiddenSectionCount() > 0;
    m_appendedFrom = -1;
    m_layoutAll = false;
    if (all) {
        QTableView::doItemsLayout();
        return;
    }
    // The scroll range (a list that follows its end scrolls there, moving what it showed), then
    // the appended rows that came into sight. The table's own layout of its headers and scroll
    // bars would repaint the whole frame for every row.
    UpdateRowRange();
    OnRowRangeChanged();
    const int top = rowViewportPosition(from);
    if (top < 0)
        viewport()->update();
    else if (top < viewport()->height())
        viewport()->update(QRect(0, top, viewport()->width(), viewport()->height() - top));
}

void CQRVFlatListCtrl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        UpdateRowHeight();
    QTableView::changeEvent(event);
}

void CQRVFlatListCtrl::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    QRV_TRY {
        if (GetItemCount() == 0)
            CQRVListCtrl::PaintEmptyText(viewport(), m_emptyText, m_backgroundColour, m_textColour, m_font);
    }
    QRV_CATCH("CQRVFlatListCtrl::OnPaint()")
}

// ---- dragging ---------------------------------------------------------------------------------

BOOL CQRVFlatListCtrl::OnStartDrag(int /*item*/) {
    m_dragText.clear();
    m_lastWindow = nullptr;
    return true;
}

void CQRVFlatListCtrl::OnCreateDragImage() {
    QRV_TRY {
        m_dragImage =
            CQRVDragSession::MakePicture(m_dragText, m_font, GetItemCount() > 0 ? GetRowHeight() : 0);
    }
    QRV_CATCH("CQRVFlatListCtrl::OnCreateDragImage()")
}

void CQRVFlatListCtrl::OnBeginDrag(int item, QPoint screenPoint) {
    QRV_TRY {
        if (!m_dragSource || !OnStartDrag(item))
            return;
        m_dragImage = QPixmap();
        OnCreateDragImage();
        m_drag.Begin(m_dragImage, screenPoint);
        m_dragging = true;
        m_dropItem = -1;
    }
    QRV_CATCH("CQRVFlatListCtrl::OnBeginDrag()")
}

BOOL CQRVFlatListCtrl::OnDragOver(QWidget* /*source*/, QPoint screenPoint) {
    QRV_TRY {
        if (!m_dropTarget) {
            viewport()->setCursor(Qt::ForbiddenCursor);
            return false;
        }
        const QModelIndex index = indexAt(viewport()->mapFromGlobal(screenPoint));
        const int item = index.isValid() ? index.row() : -1;
        if (item == m_dropItem)
            return false;
        m_dropItem = item;
        viewport()->update();
        viewport()->setCursor(Qt::ArrowCursor);
        return true;
    }
    QRV_CATCH("CQRVFlatListCtrl::OnDragOver()")
}

void CQRVFlatListCtrl::OnDragLeave(QWidget* /*source*/, QPoint /*screenPoint*/) {
    QRV_TRY {
        if (m_dropTarget && m_dropItem != -1) {
            m_dropItem = -1;
            viewport()->update();
        }
    }
    QRV_CATCH("CQRVFlatListCtrl::OnDragLeave()")
}

void CQRVFlatListCtrl::OnDrop(QWidget* /*source*/) {
    QRV_TRY {
        if (m_dropTarget && m_dropItem != -1) {
            m_dropItem = -1;
            viewport()->update();
        }
    }
    QRV_CATCH("CQRVFlatListCtrl::OnDrop()")
}

void CQRVFlatListCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        m_pressedItem = index.isValid() ? index.row() : -1;
        m_pressPoint = event->position().toPoint();
    }
    QTableView::mousePressEvent(event);
}

void CQRVFlatListCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_dragging) {
        OnMouseMove(viewport()->mapToGlobal(point));
        return;
    }
    if (m_dragSource && (event->buttons() & Qt::LeftButton) && m_pressedItem >= 0 &&
        (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        const int item = m_pressedItem;
        m_pressedItem = -1;
        OnBeginDrag(item, viewport()->mapToGlobal(m_pressPoint));
        if (m_dragging) {
            OnMouseMove(viewport()->mapToGlobal(point));
            return;
        }
    }
    QTableView::mouseMoveEvent(event);
}

void CQRVFlatListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint screen = viewport()->mapToGlobal(event->position().toPoint());
    if (m_dragging && event->button() == Qt::LeftButton)
        OnLButtonUp(screen);
    else if (m_dragging && event->button() == Qt::RightButton)
        OnRButtonUp();
    m_pressedItem = -1;
    QTableView::mouseReleaseEvent(event);
}

void CQRVFlatListCtrl::OnMouseMove(QPoint screenPoint) {
    QRV_TRY {
        m_drag.Move(screenPoint);
        const CQRVDragSession::CHit hit = CQRVDragSession::FindAt(screenPoint);
        if (!hit.window)
            return;
        if (m_lastWindow && m_lastWindow != hit.window)
            if (auto* last = dynamic_cast<CQRVDragTarget*>(m_lastWindow))
                last->OnDragLeave(this, screenPoint);
        if (hit.target)
            hit.target->OnDragOver(this, screenPoint);
        m_lastWindow = hit.window;
    }
    QRV_CATCH("CQRVFlatListCtrl::OnMouseMove()")
}

void CQRVFlatListCtrl::EndDrag() {
    m_dragging = false;
    m_drag.End();
}

void CQRVFlatListCtrl::OnLButtonUp(QPoint screenPoint) {
    QRV_TRY {
        EndDrag();
        const CQRVDragSession::CHit hit = CQRVDragSession::FindAt(screenPoint);
        // The target repaints its drop row as it takes the drop.
        if (hit.target)
            hit.target->OnDrop(this);
    }
    QRV_CATCH("CQRVFlatListCtrl::OnLButtonUp()")
}

void CQRVFlatListCtrl::OnRButtonUp() {
    QRV_TRY {
        EndDrag();
    }
    QRV_CATCH("CQRVFlatListCtrl::OnRButtonUp()")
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
    QRV_TRY {
        return CQRVListCtrl::ExportChosenFor(title, path, filterIndex, [this] { return GetSnapshot(); });
    }
    QRV_CATCH("CQRVFlatListCtrl::ExportChosen()")
}

BOOL CQRVFlatListCtrl::Print(const std::string& title, const CQRVInterface& look) {
    QRV_TRY {
        return CQRVListCtrl::PrintFor(
            this, [&](QPrinter& printer, bool selectedOnly) { PrintTo(printer, title, look, selectedOnly); });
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
