/*
 * Shows model rows in a report view and turns them into files or printed pages. Export and print
 * share one path: the view and its header are read into a CListSnapshot in display order, and
 * writing or page layout works on that copy alone. Many instance methods only hand the list's own
 * view, header or colours to a static form that takes them as parameters. Column fitting hangs on
 * one timer, which model changes, resizes and showing start and whose timeout calls
 * FitColumnsToRoom. The dialogs come before the work: ExportToFile leads to ExportChosen, Print to
 * PrintTo, and a cancelled dialog ends the call with false.
 */
#include "controls/QRVListCtrl.h"

#include <QtCore/QTimer>
#include <QtGui/QFontMetrics>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QApplication>

#include <algorithm>

#include "common/ProgramContext.h"
#include "controls/FileFolder.h"
#include "controls/ListLayout.h"
#include "controls/PrintFileProposal.h"
#include "controls/Profile.h"
#include "controls/QRVFileDialogEx.h"
#include "controls/QRVFont.h"
#include "controls/QRVHeaderCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCellDelegate.h"
#include "controls/QRVMenu.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"
#include "platform/ScopeGuard.h"

namespace {

// The corner points in CreateImageList are laid out for this square; a smaller size would clip the
// triangles.
constexpr int kSortPictureSize = 14;
constexpr int kEmptyTextGap = 10;
// A translation key, not the notice itself: GetPrintNotice translates it before use.
constexpr const char* kDefaultPrintNotice = "lgLabel_Printed_With_Product";
// The profile section of the list exports' last folder.
constexpr const char* kExportSection = "ExportList";

// The snapshot of a list, its export and its print-out hold UTF-8 (what the list's model shows);
// the titles the callers give are the program's 8-bit texts.
QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

// Goes through a QString, since the 8-bit text must be decoded before it can be encoded as UTF-8.
// Text from a snapshot must not pass through here, as it is UTF-8 already.
std::string ToUtf8(const std::string& text) {
    return ToQString(text).toStdString();
}

QPixmap MakeTriangle(const QPolygon& corners) {
    QPixmap picture(kSortPictureSize, kSortPictureSize);
    // A new QPixmap has undefined contents, so it is cleared before the triangle is drawn; the
    // caption's background then shows around it.
    picture.fill(Qt::transparent);
    QPainter dc(&picture);
    const QColor colour(172, 168, 153);
    dc.setPen(colour);
    dc.setBrush(colour);
    dc.drawPolygon(corners);
    return picture;
}

// Any size without a case of its own is laid out as Letter. PrintSnapshot scales the page units to
// the real printable area, so such a page is stretched or shrunk to fit.
CListPrintLayout::Paper PaperOf(const QPageSize& size) {
    switch (size.id()) {
        case QPageSize::Legal:
            return CListPrintLayout::PaperLegal;
        case QPageSize::Executive:
            return CListPrintLayout::PaperExecutive;
        case QPageSize::A3:
            return CListPrintLayout::PaperA3;
        case QPageSize::A4:
            return CListPrintLayout::PaperA4;
        case QPageSize::A5:
            return CListPrintLayout::PaperA5;
        default:
            return CListPrintLayout::PaperLetter;
    }
}

}  // namespace

CQRVListCtrl::CQRVListCtrl(QWidget* parent)
    : CQRVRowDragView<QTreeView>(parent),
      // The operator's language, as every text a window shows; the English text is the same.
      m_emptyText(ToQString(CProgramContext::Translate("lgLabel_ThereAreNoItemsToView"))),
      m_font(QApplication::font()),
      m_header(new CQRVHeaderCtrl(this)) {
    setHeader(m_header);
    // The view does not take ownership of a delegate; the list as its parent is what deletes it.
    setItemDelegate(new CQRVListCellDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Lets the tree view take one row's height for all rows instead of asking for each, which
    // matters for long lists. It holds only while every row has the same height.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_header->SetDragDrop(true);
    // Set before any layout is loaded, so that neither the user nor a resize by code can make a
    // column narrower.
    m_header->setMinimumSectionSize(m_minColumnWidth);
    // A stretched last section would take up the free room itself, and FitColumnsToRoom would find
    // none to share out.
    m_header->setStretchLastSection(false);
    m_fitTimer = new QTimer(this);
    // One start gives one fit; the handlers start it again for later changes.
    m_fitTimer->setSingleShot(true);
    m_fitTimer->setInterval(kFitDelayMs);
    connect(m_fitTimer, &QTimer::timeout, this, [this] { FitColumnsToRoom(); });
}

CQRVListCtrl::~CQRVListCtrl() = default;

// The connections below name the timer as their receiver. That lets the old model be cut off from
// the timer alone, while the connections the view made to it are left to the base class.
void CQRVListCtrl::setModel(QAbstractItemModel* model) {
    if (QAbstractItemModel* old = this->model())
        disconnect(old, nullptr, m_fitTimer, nullptr);
    CQRVRowDragView<QTreeView>::setModel(model);
    if (model == nullptr)
        return;
    // A burst of changes is looked at once, after it.
    const auto later = [this] {
        // A running timer is left alone, so a list that changes without pause is still fitted.
        // With changes at 0, 50 and 100 ms the fit comes at 150 ms; restarting at each change
        // would put it off for as long as they kept coming.
        if (!m_fitTimer->isActive())
            m_fitTimer->start();
    };
    connect(model, &QAbstractItemModel::modelReset, m_fitTimer, later);
    connect(model, &QAbstractItemModel::rowsInserted, m_fitTimer, later);
    connect(model, &QAbstractItemModel::dataChanged, m_fitTimer, later);
    connect(model, &QAbstractItemModel::layoutChanged, m_fitTimer, later);
    connect(model, &QAbstractItemModel::headerDataChanged, m_fitTimer, later);
    // The new model may hold rows already, for which no signal will come.
    m_fitTimer->start();
}

void CQRVListCtrl::resizeEvent(QResizeEvent* event) {
    CQRVRowDragView<QTreeView>::resizeEvent(event);
    // Unlike a model change, a resize restarts a running timer, so while a window edge is dragged
    // the fit waits until the size has been still for the delay.
    m_fitTimer->start();
}

void CQRVListCtrl::showEvent(QShowEvent* event) {
    CQRVRowDragView<QTreeView>::showEvent(event);
    // Rows that came while the list was hidden (on another page) were not looked at, and showing
    // it again at the same size brings no resize.
    m_fitTimer->start();
}

// The free room is the viewport's width less the length of all sections: 600 pixels with columns
// of 450 in total leaves 150. With no room, or while the list is hidden, the widths stay as they
// are. Columns are only handed over for widening here, and the outcome is applied where it differs
// from the present width.
void CQRVListCtrl::FitColumnsToRoom() {
    QRV_TRY {
        if (model() == nullptr || !isVisible())
            return;
        const int room = viewport()->width() - m_header->length();
        if (room <= 0)
            return;
        // The shown cells only: by the header's precision the view would measure a thousand rows
        // beyond them, and a long live list changes its rows many times a second.
        const int precision = m_header->resizeContentsPrecision();
        m_header->setResizeContentsPrecision(0);
        const platform::ScopeGuard restore([&] { m_header->setResizeContentsPrecision(precision); });
        std::vector<int> columns, widths, needed;
        for (int position = 0; position < m_header->count(); ++position) {
            // Walks the columns from left to right as shown, while the header's size calls want
            // the model's column number. The three vectors stay in step, so one index means the
            // same column in each.
            const int column = m_header->logicalIndex(position);
            if (column < 0 || m_header->isSectionHidden(column))
                continue;
            columns.push_back(column);
            widths.push_back(m_header->sectionSize(column));
            // What a column needs is the wider of its cells and its caption: cells of 80 pixels
            // under a caption of 95 need 95.
            needed.push_back(std::max(sizeHintForColumn(column), m_header->sectionSizeHint(column)));
        }
        const std::vector<int> widened = CListLayout::WidenIntoRoom(widths, needed, room);
        for (size_t i = 0; i < columns.size(); ++i)
            if (widened[i] != widths[i]) {
                // The header is resized first, so a derived list's OnColumnWidened already finds
                // the new width in it and gets the old one as an argument.
                m_header->resizeSection(columns[i], widened[i]);
                OnColumnWidened(columns[i], widths[i], widened[i]);
            }
    }
    QRV_CATCH("CQRVListCtrl::FitColumnsToRoom()")
}

// Counts the rows directly under the root index, and gives 0 without a model, which makes the
// empty text show.
int CQRVListCtrl::GetItemCount() const {
    return model() ? model()->rowCount(rootIndex()) : 0;
}

void CQRVListCtrl::SetEmptyText(const std::string& text) {
    m_emptyText = ToQString(text);
    viewport()->update();
}

void CQRVListCtrl::SetOwnerDraw(BOOL /*ownerDraw*/) {}

void CQRVListCtrl::SetHeaderColor(COLORREF /*colour*/) {}

// The place in the vector is the direction: 0 points down (its tip at y 9 lies below its base at y
// 5), 1 points up. Swapping the two would turn every sort mark round. Clearing first keeps the
// count at two when it is called again.
void CQRVListCtrl::CreateImageList() {
    QRV_TRY {
        m_sortPictures.clear();
        m_sortPictures.push_back(MakeTriangle(QPolygon({QPoint(2, 5), QPoint(10, 5), QPoint(6, 9)})));
        m_sortPictures.push_back(MakeTriangle(QPolygon({QPoint(3, 8), QPoint(7, 4), QPoint(11, 8)})));
        m_header->SetImageList(m_sortPictures);
    }
    QRV_CATCH("CQRVListCtrl::CreateImageList()")
}

// The old column's picture is taken off before m_sortColumn is overwritten, otherwise two captions
// would carry a triangle. A column of -1 stops after that, with the direction still stored. The
// pictures are handed to the header before one is chosen by its number.
void CQRVListCtrl::SetSortColumn(int column, int direction) {
    QRV_TRY {
        if (m_sortColumn != -1)
            m_header->SetItemPicture(m_sortColumn, -1);
        m_sortDirection = direction;
        m_sortColumn = column;
        if (column == -1)
            return;
        CreateImageList();
        m_header->SetItemPicture(column, direction);
    }
    QRV_CATCH("CQRVListCtrl::SetSortColumn()")
}

int CQRVListCtrl::GetSortColumn(int* direction) const {
    if (direction)
        *direction = m_sortDirection;
    return m_sortColumn;
}

void CQRVListCtrl::CheckPoint(QPoint& point) const {
    QRV_TRY {
        CheckPointOf(*this, point);
    }
    QRV_CATCH("CQRVListCtrl::CheckPoint()")
}

// Only x is compared with -1, and any other x leaves the point untouched. The result is in screen
// coordinates, as a popup menu needs.
void CQRVListCtrl::CheckPointOf(const QAbstractItemView& view, QPoint& point) {
    if (point.x() != -1)
        return;
    // A view without a model has no selection model either; it then counts as having nothing
    // selected.
    const QModelIndexList selected =
        view.selectionModel() ? view.selectionModel()->selectedRows() : QModelIndexList();
    if (!selected.isEmpty()) {
        QModelIndex first = selected.front();
        // The selection model does not promise its rows in display order, so the topmost is
        // searched for.
        for (const QModelIndex& index : selected)
            if (index.row() < first.row())
                first = index;
        const QRect item = view.visualRect(first);
        // visualRect gives viewport coordinates, so the viewport does the mapping; the view's own
        // origin lies above the header. The offset puts the menu inside the row: a row at (0, 40)
        // gives the viewport point (15, 48).
        point = view.viewport()->mapToGlobal(item.topLeft() + QPoint(15, 8));
    } else {
        point = view.mapToGlobal(QPoint(5, 5));
    }
}

void CQRVListCtrl::LoadHeaderSetup(const std::string& name) {
    QRV_TRY {
        LoadHeaderSetupOf(*m_header, name, m_minColumnWidth);
    }
    QRV_CATCH("CQRVListCtrl::LoadHeaderSetup()")
}

// Without a program profile the header stays as it is. Order and widths are applied independently,
// so a setup may hold one without the other.
void CQRVListCtrl::LoadHeaderSetupOf(CQRVHeaderCtrl& header, const std::string& name, int minColumnWidth) {
    const CProfile* profile = CProfile::GetProgramProfile();
    if (!profile)
        return;
    // The header must have its columns by now: their number goes into the load, and the width loop
    // below runs over the same number.
    const CListLayout::CSetup setup = CListLayout::Load(*profile, name, header.count(), minColumnWidth);
    if (setup.order)
        header.SetOrderArray(*setup.order);
    if (setup.widths)
        for (int column = 0; column < header.count(); ++column)
            header.resizeSection(column, (*setup.widths)[static_cast<std::size_t>(column)]);
}

void CQRVListCtrl::SaveHeaderSetup(const std::string& name) {
    QRV_TRY {
        SaveHeaderSetupOf(*m_header, name);
    }
    QRV_CATCH("CQRVListCtrl::SaveHeaderSetup()")
}

// Widths go out by model column and the order apart from them, just as LoadHeaderSetupOf applies
// them; saving widths by display position would give them to the wrong columns once the user has
// moved one. A header without columns is not saved, so a list closed before it was filled keeps
// its stored layout.
void CQRVListCtrl::SaveHeaderSetupOf(const CQRVHeaderCtrl& header, const std::string& name) {
    CProfile* profile = CProfile::GetProgramProfile();
    if (!profile || header.count() == 0)
        return;
    std::vector<int> widths;
    for (int column = 0; column < header.count(); ++column)
        widths.push_back(header.sectionSize(column));
    CListLayout::Save(*profile, name, header.GetOrderArray(), widths);
}

DWORD CQRVListCtrl::OnMenuChar(QChar character, DWORD flags, QWidget* menu) {
    QRV_TRY {
        return CQRVMenu::OnMenuChar(character, flags, menu);
    }
    QRV_CATCH("CQRVListCtrl::OnMenuChar()")
}

// The tree view paints first, because its background would otherwise cover the empty text. Its
// painter is finished when the call returns, which OnPaint relies on: a widget can have only one
// active painter at a time.
void CQRVListCtrl::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    OnPaint();
}

void CQRVListCtrl::OnPaint() {
    QRV_TRY {
        if (GetItemCount() > 0)
            return;
        PaintEmptyText(viewport(), m_emptyText, m_backgroundColour, m_textColour, m_font);
    }
    QRV_CATCH("CQRVListCtrl::OnPaint()")
}

// Must be called from within the viewport's paint event, as Qt allows painting on a widget only
// there.
void CQRVListCtrl::PaintEmptyText(QWidget* viewport, const QString& text, COLORREF background,
                                  COLORREF colour, const QFont& font) {
    QPainter dc(viewport);
    // The viewport starts below the header already.
    const QRect box = viewport->rect().adjusted(0, kEmptyTextGap, 0, 0);
    // The box starts kEmptyTextGap pixels down and reaches the bottom: in a viewport 200 high it
    // covers 190, and the strip above keeps what the view painted.
    dc.fillRect(box, ToQColor(background));
    dc.setPen(ToQColor(colour));
    dc.setFont(font);
    dc.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}

// m_dropItem is a top-level row number, negative when there is no drop target. Child rows are
// passed over because their numbers start again at 0 under each parent.
void CQRVListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    if (m_dropItem < 0 || index.row() != m_dropItem || index.parent().isValid()) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    QStyleOptionViewItem highlighted = option;
    // The row under a drag looks selected through a changed copy of the option only; the real
    // selection, which the drag may be carrying, is not touched.
    highlighted.state |= QStyle::State_Selected;
    QTreeView::drawRow(painter, highlighted, index);
}

// The first row's height serves for all, since the rows are uniform; an empty list passes 0.
void CQRVListCtrl::OnCreateDragImage() {
    QRV_TRY {
        const int height =
            model() && GetItemCount() > 0 ? visualRect(model()->index(0, 0, rootIndex())).height() : 0;
        m_dragImage = CQRVDragSession::MakePicture(m_dragText, m_font, height);
    }
    QRV_CATCH("CQRVListCtrl::OnCreateDragImage()")
}

CListSnapshot CQRVListCtrl::GetSnapshot(bool selectedOnly) const {
    QRV_TRY {
        return SnapshotOf(*this, *m_header, selectedOnly);
    }
    QRV_CATCH("CQRVListCtrl::GetSnapshot()")
}

// The header's order maps display positions to model columns: with an order of {2, 0, 1} the first
// caption, width and text of each row come from model column 2. Captions, widths and texts use the
// same mapping and the same limit on columns, so they match by position. A view without a model
// gives an empty snapshot.
CListSnapshot CQRVListCtrl::SnapshotOf(const QAbstractItemView& view, const CQRVHeaderCtrl& header,
                                       bool selectedOnly) {
    CListSnapshot list;
    const QAbstractItemModel* source = view.model();
    if (!source)
        return list;
    const QModelIndex root = view.rootIndex();
    // May be null; a snapshot of the selected rows then has captions but no rows.
    const QItemSelectionModel* selection = view.selectionModel();
    const std::vector<int> order = header.GetOrderArray();
    const std::size_t columns = std::min<std::size_t>(order.size(), CListExport::kMaxColumns);
    for (std::size_t p = 0; p < columns; ++p) {
        list.captions.push_back(
            source->headerData(order[p], Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
        list.widths.push_back(header.sectionSize(order[p]));
    }
    for (int row = 0; row < source->rowCount(root); ++row) {
        // isRowSelected asks for the whole row, which suits views that select by rows; a single
        // selected cell would not count.
        if (selectedOnly && !(selection && selection->isRowSelected(row, root)))
            continue;
        std::vector<std::string> texts;
        for (std::size_t p = 0; p < columns; ++p)
            texts.push_back(source->index(row, order[p], root).data().toString().toStdString());
        list.rows.push_back(std::move(texts));
    }
    return list;
}

// Writes every row, selected or not, as GetSnapshot does by default; so do the text and HTML
// forms.
BOOL CQRVListCtrl::ExportToCSV(const std::string& path) const {
    QRV_TRY {
        return CListExport::WriteFile(path, CListExport::ToCSV(GetSnapshot()));
    }
    QRV_CATCH("CQRVListCtrl::ExportToCSV()")
}

BOOL CQRVListCtrl::ExportToTXT(const std::string& path) const {
    QRV_TRY {
        return CListExport::WriteFile(path, CListExport::ToTXT(GetSnapshot()));
    }
    QRV_CATCH("CQRVListCtrl::ExportToTXT()")
}

BOOL CQRVListCtrl::ExportToHTML(const std::string& path, const std::string& title,
                                const std::string& heading1, const std::string& heading2) const {
    QRV_TRY {
        return ExportToHTMLFor(GetSnapshot(), path, title, heading1, heading2);
    }
    QRV_CATCH("CQRVListCtrl::ExportToHTML()")
}

// Only the titles are converted here, the snapshot's texts being UTF-8 already.
BOOL CQRVListCtrl::ExportToHTMLFor(const CListSnapshot& list, const std::string& path,
                                   const std::string& title, const std::string& heading1,
                                   const std::string& heading2) {
    return CListExport::WriteFile(path,
                                  CListExport::ToHTML(list, ToUtf8(title), ToUtf8(heading1), ToUtf8(heading2),
                                                      CExportSettings::FromProfile()));
}

BOOL CQRVListCtrl::ExportToFile(const std::string& title, const std::string& name) {
    QRV_TRY {
        return ExportToFileFor(this, title, name, [&](const std::string& path, int chosen) {
            return ExportChosen(title, path, chosen);
        });
    }
    QRV_CATCH("CQRVListCtrl::ExportToFile()")
}

// A cancelled dialog returns false and stores nothing. After that the result is whatever `chosen`
// returns, so false can also come from the writing.
BOOL CQRVListCtrl::ExportToFileFor(QWidget* parent, const std::string& title, const std::string& name,
                                   const std::function<BOOL(const std::string&, int)>& chosen) {
    // CheckFilename changes its argument, so it works on a copy of the name.
    std::string cleaned = name;
    CheckFilename(cleaned);
    const QString filter = Utf8(CListExport::GetFilterText());
    // In the documents folder (or home) first, then in the folder of the last export: never in the
    // folder the program was started from.
    CQRVFileDialogEx dialog(false, QString(), CFileFolder::InProposed(kExportSection, ToQString(cleaned)),
                            CQRVFileDialogEx::kOverwritePrompt | CQRVFileDialogEx::kPathMustExist, filter,
                            parent);
    dialog.setWindowTitle(ToQString(title));
    const QStringList filters = CQRVFileDialogEx::ConvertFilter(filter);
    const CProfile* profile = CProfile::GetProgramProfile();
    // Kept under the list's title, so each list remembers its own format; a title that changes
    // loses the choice and starts again at 1.
    const int stored = profile ? profile->GetProfileInt(CListLayout::kSection, title, 1) : 1;
    const int preselected = CListExport::GetFilterFromStored(stored);
    // Filter numbers count from 1 and the list from 0: a choice of 2 selects filters[1]. A number
    // past the end leaves the dialog's own first choice.
    if (preselected - 1 < filters.size())
        dialog.selectNameFilter(filters[preselected - 1]);
    if (dialog.DoModal() != CQRVFileDialogEx::kOk)
        return false;
    // The folder is remembered before anything is written, so it is kept even when the export then
    // fails.
    CFileFolder::Remember(kExportSection, dialog.GetPathName());
    // Back to counting from 1; a filter that is not found gives -1 and is passed on as 0.
    return chosen(dialog.GetPathName().toStdString(),
                  static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
}

BOOL CQRVListCtrl::ExportChosen(const std::string& title, const std::string& path, int filterIndex) {
    QRV_TRY {
        return ExportChosenFor(title, path, filterIndex, [this] { return GetSnapshot(); });
    }
    QRV_CATCH("CQRVListCtrl::ExportChosen()")
}

// The snapshot comes as a function and is called only once the dialog is closed, so the file holds
// the rows as they are then, not as they were when the dialog opened. The format is stored before
// the file is written.
BOOL CQRVListCtrl::ExportChosenFor(const std::string& title, const std::string& path, int filterIndex,
                                   const std::function<CListSnapshot()>& snapshot) {
    const CListExport::Format format = CListExport::GetFormat(filterIndex);
    const std::string file = CListExport::AddExtension(path, format);
    if (CProfile* profile = CProfile::GetProgramProfile())
        profile->WriteProfileInt(CListLayout::kSection, title, CListExport::GetStoredChoice(format));
    switch (format) {
        case CListExport::FormatCSV:
            return CListExport::WriteFile(file, CListExport::ToCSV(snapshot()));
        case CListExport::FormatTXT:
            return CListExport::WriteFile(file, CListExport::ToTXT(snapshot()));
        // HTML, and also the answer to any format without a case; this way out gives it no title
        // or headings.
        default:
            return ExportToHTMLFor(snapshot(), file, "", "", "");
    }
}

std::string CQRVListCtrl::GetPrintNotice() {
    // The product's own notice speaks the program's language; one the operator set stays as set.
    const std::string notice = CProgramContext::Translate(kDefaultPrintNotice);
    // The translated notice is only the default of the lookup, so it applies until the profile has
    // an entry of its own.
    if (const CProfile* profile = CProfile::GetProgramProfile())
        return ToUtf8(profile->GetProfileString("Export", "PrintNotice", notice));
    return ToUtf8(notice);
}

BOOL CQRVListCtrl::Print(const std::string& title, const CQRVInterface& look) {
    QRV_TRY {
        return PrintFor(this, title, [&](QPrinter& printer, bool selectedOnly) {
            PrintTo(printer, title, look, selectedOnly);
        });
    }
    QRV_CATCH("CQRVListCtrl::Print()")
}

// Returns false only when the dialog is not accepted; `print` reports nothing back.
BOOL CQRVListCtrl::PrintFor(QWidget* parent, const std::string& title,
                            const std::function<void(QPrinter&, bool)>& print) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setCollateCopies(true);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // Without a printer the dialog offers its PDF file.
        printer.setOutputFormat(QPrinter::PdfFormat);
    }
    // Named before the dialog shows, so that a file it proposes is named after the list.
    CPrintFileProposal::PreparePrinter(printer, ToQString(title));
    QPrintDialog dialog(&printer, parent);
    // Offers the choice to print the selection, which is what can make the second argument of
    // `print` true.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    CPrintFileProposal::RememberOutput(printer);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    print(printer, printer.printRange() == QPrinter::Selection);
    QApplication::restoreOverrideCursor();
    return true;
}

void CQRVListCtrl::PrintTo(QPrinter& printer, const std::string& title, const CQRVInterface& look,
                           bool selectedOnly) const {
    QRV_TRY {
        PrintSnapshot(printer, GetSnapshot(selectedOnly), title, look);
    }
    QRV_CATCH("CQRVListCtrl::PrintTo()")
}

// Lays the list out in page units first and then draws the finished pages. The painter's window
// and viewport turn those units into printer dots, so no position below depends on the printer's
// resolution.
void CQRVListCtrl::PrintSnapshot(QPrinter& printer, const CListSnapshot& list, const std::string& title,
                                 const CQRVInterface& look) {
    // The PDF's title and the printer's job name say which list this is.
    printer.setDocName(ToQString(title));
    int width = 0;
    int height = 0;
    CListPrintLayout::GetPageUnits(PaperOf(printer.pageLayout().pageSize()),
                                   printer.pageLayout().orientation() == QPageLayout::Landscape, width,
                                   height);
    // The same fonts serve for measuring and drawing, which keeps the laid-out widths true. The
    // sum cuts fractions off: 12 points give 12 * 83 / 72 = 13 units, and 16 screen pixels also
    // give 13. The lower bound of 1 is there because Qt refuses a pixel size of 0.
    auto fontOf = [&](CListPrintLayout::FontKind kind) {
        const CQRVFont& font = kind == CListPrintLayout::FontTitle  ? look.GetTitleMeasureFont()
                               : kind == CListPrintLayout::FontBold ? look.GetBoldFont()
                                                                    : look.GetNormalFont();
        QFont chosen = PrintFont(font.IsCreated() ? font.GetFont() : QApplication::font());
        // Sizes go into the page's units of 1/83 inch: a point is 83/72 of them, a screen
        // pixel (96 to the inch) 83/96.
        if (chosen.pixelSize() > 0)
            chosen.setPixelSize(std::max(1, chosen.pixelSize() * 83 / 96));
        else if (chosen.pointSizeF() > 0)
            chosen.setPixelSize(std::max(1, static_cast<int>(chosen.pointSizeF() * 83 / 72)));
        return chosen;
    };
    QPainter dc;
    if (!dc.begin(&printer))
        ThrowQRVException("CQRVListCtrl::PrintTo(): the printer cannot be opened");
    const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
    // Maps the page units onto the printable area: if 700 units met 8400 dots across, each unit
    // would be 12 dots. Width and height scale separately.
    dc.setViewport(0, 0, printable.width(), printable.height());
    dc.setWindow(0, 0, width, height);
    // Pixel-sized fonts measure in the page's units whatever the device.
    const QFontMetrics bold(fontOf(CListPrintLayout::FontBold), dc.device());
    const QFontMetrics normal(fontOf(CListPrintLayout::FontNormal), dc.device());
    // The layout asks for text widths through this function. Every kind but bold is measured with
    // the normal font, the title included.
    const auto pages = CListPrintLayout::Layout(
        list, ToUtf8(title), GetPrintNotice(), width, height,
        [&](CListPrintLayout::FontKind kind, const std::string& text) {
            return (kind == CListPrintLayout::FontBold ? bold : normal).horizontalAdvance(Utf8(text));
        });
    for (std::size_t p = 0; p < pages.size(); ++p) {
        // The painter starts on the first page by itself, so three pages need two calls; one
        // before the first would put out a blank sheet.
        if (p > 0)
            printer.newPage();
        const CListPrintLayout::CPage& page = pages[p];
        if (page.rule)
            dc.drawRect(QRect(QPoint(10, 45), QPoint(width - 10, 46)));
        for (const CListPrintLayout::CText& text : page.texts) {
            dc.setFont(fontOf(text.font));
            if (text.rightAligned) {
                // Here x is the right edge of the text, so the box runs from 0 to x and the text
                // ends there.
                dc.drawText(QRect(0, text.y, text.x, height - text.y), Qt::AlignRight | Qt::AlignTop,
                            Utf8(text.text));
            } else if (text.width > 0) {
                // Cut at a letter with an ellipsis, as the lists on screen show a text too wide.
                const QRect cell(text.x, text.y, text.width, text.height);
                // Measured with the font just set on the painter; another font's widths would cut
                // too early or too late.
                const QString shown = QFontMetrics(dc.font(), dc.device())
                                          .elidedText(Utf8(text.text), Qt::ElideRight, cell.width());
                // The clip holds for this cell only; without the restore, texts drawn later would
                // be cut off at its edges.
                dc.save();
                dc.setClipRect(cell);
                // The single-line flag keeps a line break within a cell's text from pushing a
                // second line into the next row.
                dc.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
                dc.restore();
            } else {
                // A text without a width of its own may run on to the right and bottom edges of
                // the page.
                dc.drawText(QRect(text.x, text.y, width - text.x, height - text.y),
                            Qt::AlignLeft | Qt::AlignTop, Utf8(text.text));
            }
        }
    }
    // Finishes the last page and hands the job to the printer or closes the PDF file.
    dc.end();
}
