/*
 * Shows a list model in a table view and keeps the column widths, the sort column and the saved
 * layout in step with it. Requests such as connecting, filtering and sorting pass through to the
 * model; news comes back through the model's signals and the OnList calls. Columns get their
 * widths when the model is reset or gains columns, and the first one grows afterwards as longer
 * texts arrive beside its picture. Names, widths and header setup are stored in the program
 * profile under the list's name. Columns are counted in list order, with any row-number column in
 * front, and are turned into screen order for printing and export.
 */
#include "console/resultcontrols/RMListCtrl.h"

#include <QtCore/QEvent>
#include <QtGui/QFontInfo>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionViewItem>

#include <algorithm>
#include <limits>

#include "common/ProgramContext.h"
#include "controls/ListLayout.h"
#include "controls/Profile.h"
#include "controls/QRVHeaderCtrl.h"
#include "controls/QRVImageList.h"
#include "controls/TextCodec.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

// The model gets its host, cells and colours before the view sees it, so the first question from
// the view can be answered. The selection model is passed on after setModel because Qt creates a
// new one there.
CRMListCtrl::CRMListCtrl(QWidget* parent) : CQRVListCtrl(parent), m_model(new CRMListModel(this)) {
    m_model->SetHost(this);
    m_model->SetCells(this);
    m_model->SetColours(m_textColour, m_backgroundColour);
    setModel(m_model);
    m_model->SetSelectionModel(selectionModel());
    // The model's banded colours paint the rows.
    setAlternatingRowColors(false);
    // This and the connections below are made after setModel. Qt runs slots in the order they were
    // connected, so the view and header have already taken in new columns when the widths are
    // applied to their sections.
    connect(GetHeaderCtrl(), &QHeaderView::sectionClicked, this,
            [this](int column) { OnColumnClick(column); });
    connect(m_model, &QAbstractItemModel::modelReset, this,
            [this] { ApplyColumnWidths(0, m_model->columnCount() - 1); });
    connect(m_model, &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex&, int first, int last) { ApplyColumnWidths(first, last); });
    // A new row, and a changed one too (a competitor set to DNF shows its state there), may hold a
    // longer text than the first column was made for; only the rows redrawn are measured.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // Changes that start right of the first column cannot alter its text and cost no
                // measuring.
                if (topLeft.column() == 0)
                    FitPictureColumn(topLeft.row(), bottomRight.row());
            });
}

// The model was created with this list as its parent, and Qt deletes children in the base
// destructor, when this class's own part is already gone. Clearing both pointers first keeps the
// model from calling back into it.
CRMListCtrl::~CRMListCtrl() {
    // The model leaves its view before the window goes.
    m_model->SetHost(nullptr);
    m_model->SetCells(nullptr);
}

void CRMListCtrl::SetRMComm(CRMComm* client) {
    QRV_TRY {
        m_model->SetRMComm(client);
        SetEmptyText(CProgramContext::Translate("lgLabel_ThereAreNoItemsToView"));
    }
    QRV_CATCH("CRMListCtrl::SetRMComm()")
}

void CRMListCtrl::Connect(const std::string& viewName, int privateFlag, const CParameters& parameters,
                          int groups) {
    QRV_TRY {
        m_model->Connect(viewName, privateFlag, parameters, groups);
    }
    QRV_CATCH("CRMListCtrl::Connect()")
}

void CRMListCtrl::Connect(const std::string& viewName, int privateFlag, int groups) {
    QRV_TRY {
        m_model->Connect(viewName, privateFlag, CParameters(), groups);
    }
    QRV_CATCH("CRMListCtrl::Connect()")
}

void CRMListCtrl::Disconnect() {
    QRV_TRY {
        m_model->Disconnect();
        ++m_erasedRepaints;
        viewport()->update();
    }
    QRV_CATCH("CRMListCtrl::Disconnect()")
}

void CRMListCtrl::Clear() {
    QRV_TRY {
        m_model->Clear();
    }
    QRV_CATCH("CRMListCtrl::Clear()")
}

// Painting is off while the model rebuilds its columns, so no half-built state is shown; the whole
// viewport is repainted afterwards.
void CRMListCtrl::InsertColumns() {
    QRV_TRY {
        setUpdatesEnabled(false);
        m_model->InsertColumns();
        setUpdatesEnabled(true);
        viewport()->update();
    }
    QRV_CATCH("CRMListCtrl::InsertColumns()")
}

void CRMListCtrl::UpdateAll() {
    m_model->UpdateAll();
}

void CRMListCtrl::SetSortColumn(const std::string& name, int direction) {
    QRV_TRY {
        m_model->SetSortColumn(name, direction);
    }
    QRV_CATCH("CRMListCtrl::SetSortColumn()")
}

void CRMListCtrl::FilterOnCellValue(const std::vector<std::string>& names,
                                    const std::vector<std::string>& values, int mode, int flag) {
    QRV_TRY {
        setUpdatesEnabled(false);
        m_model->FilterOnCellValue(names, values, mode, flag);
        setUpdatesEnabled(true);
    }
    QRV_CATCH("CRMListCtrl::FilterOnCellValue()")
}

void CRMListCtrl::FilterOnCellValues(const std::string& name, const std::string& value, int mode, int flag,
                                     int /*unused*/) {
    FilterOnCellValue({name}, {value}, mode, flag);
}

void CRMListCtrl::Reset() {
    QRV_TRY {
        setUpdatesEnabled(false);
        m_model->Reset();
        setUpdatesEnabled(true);
    }
    QRV_CATCH("CRMListCtrl::Reset()")
}

void CRMListCtrl::SelectAllRows(bool on) {
    QRV_TRY {
        if (on)
            selectAll();
        else
            clearSelection();
    }
    QRV_CATCH("CRMListCtrl::SelectAllRows()")
}

// The next direction follows from the column sorted now, its direction and the column clicked. The
// base class's SetSortColumn is named in full because this class's own version takes a column name
// and goes to the model; here the view is told first and the model then sorts by the same list
// column.
void CRMListCtrl::OnColumnClick(int column) {
    QRV_TRY {
        int direction = 0;
        const int current = GetSortColumn(&direction);
        const int next = CRMListModel::ClickDirection(current, direction, column);
        CQRVListCtrl::SetSortColumn(column, next);
        m_model->SortByListColumn(column, next);
    }
    QRV_CATCH("CRMListCtrl::OnColumnClick()")
}

void CRMListCtrl::InsertColumnIndex(const std::string& name) {
    QRV_TRY {
        m_model->InsertColumnIndex(name);
    }
    QRV_CATCH("CRMListCtrl::InsertColumnIndex()")
}

// Without defaults, a list with nothing saved gets no names added from here.
void CRMListCtrl::LoadColumns(const std::string& listName, bool clearFirst) {
    QRV_TRY {
        LoadColumns(listName, clearFirst, {});
    }
    QRV_CATCH("CRMListCtrl::LoadColumns()")
}

// Saved names win as a whole: the defaults are used only if the profile yields none, and the two
// are never mixed. With clearFirst false the names are added to those already chosen. The columns
// must exist before the header setup is loaded, since it applies to them. The list name is also
// left with the model as a pending layout, which OnListStructure uses to load the setup again when
// the structure arrives.
void CRMListCtrl::LoadColumns(const std::string& listName, bool clearFirst,
                              const std::vector<std::string>& defaults) {
    QRV_TRY {
        if (clearFirst)
            m_model->ClearChosenNames();
        const CProfile* profile = CProfile::GetProgramProfile();
        const std::string text = profile != nullptr
                                     ? profile->GetProfileString(CListLayout::kSection, listName + "Columns")
                                     : std::string();
        const std::vector<std::string> saved = CRMListModel::SplitColumns(text);
        for (const std::string& name : saved.empty() ? defaults : saved)
            m_model->AddColumnIndex(name, false);
        InsertColumns();
        LoadHeaderSetup(listName);
        m_model->SetPendingLayout(listName);
    }
    QRV_CATCH("CRMListCtrl::LoadColumns()")
}

// The widths are in list order, not screen order, and include a row-number column if there is one.
// At most kMaxColumns are returned.
std::vector<int> CRMListCtrl::GetListColumnWidths() const {
    std::vector<int> widths;
    const int count = std::min(GetHeaderCtrl()->count(), CRMListModel::kMaxColumns);
    for (int column = 0; column < count; ++column)
        widths.push_back(GetHeaderCtrl()->sectionSize(column));
    return widths;
}

// With no chosen names nothing is written, so a list that never got its columns does not wipe the
// layout saved earlier. The names go under the key that LoadColumns reads.
void CRMListCtrl::SaveColumnWidth(const std::string& listName) {
    QRV_TRY {
        CProfile* profile = CProfile::GetProgramProfile();
        if (profile == nullptr || m_model->GetChosenNames().empty())
            return;
        profile->WriteProfileString(CListLayout::kSection, listName + "Columns",
                                    CRMListModel::JoinColumns(m_model->GetChosenNames()));
        profile->WriteProfileBinary(CListLayout::kSection, listName + "ColumnWidth",
                                    CListLayout::EncodeInts(GetListColumnWidths()));
    }
    QRV_CATCH("CRMListCtrl::SaveColumnWidth()")
}

void CRMListCtrl::SaveColumns(const std::string& listName) {
    QRV_TRY {
        SaveColumnWidth(listName);
        SaveHeaderSetup(listName);
    }
    QRV_CATCH("CRMListCtrl::SaveColumns()")
}

// Replaces the content of names, in screen order; with no columns, names is left as it was.
void CRMListCtrl::GetSelectedColumnNames(std::vector<std::string>& names, bool all) {
    QRV_TRY {
        if (m_model->columnCount() == 0)
            return;
        names = CRMListModel::ToScreenOrder(m_model->GetShownColumnNames(all), ViewColumnOrder());
    }
    QRV_CATCH("CRMListCtrl::GetSelectedColumnNames()")
}

// Unlike the overload above, this one appends to what captions already holds. The row-number
// column is skipped by starting after the lead columns, so that positions match those from
// ViewColumnOrder.
void CRMListCtrl::GetSelectedColumnNames(std::vector<std::string>& captions) {
    QRV_TRY {
        std::vector<std::string> inListOrder;
        for (int column = m_model->LeadColumns(); column < m_model->columnCount(); ++column)
            inListOrder.push_back(
                FromQString(m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()));
        const std::vector<std::string> screen = CRMListModel::ToScreenOrder(inListOrder, ViewColumnOrder());
        captions.insert(captions.end(), screen.begin(), screen.end());
    }
    QRV_CATCH("CRMListCtrl::GetSelectedColumnNames()")
}

// The pixel widths are collected from the first column after the lead columns, then put in screen
// order before scaling, so they pair up with the names from GetSelectedColumnNames.
void CRMListCtrl::GetSelectedColumnWidths(std::vector<int>& widths, bool scaled) {
    QRV_TRY {
        if (m_model->columnCount() == 0)
            return;
        std::vector<int> pixels;
        for (int column = m_model->LeadColumns(); column < GetHeaderCtrl()->count(); ++column)
            pixels.push_back(GetHeaderCtrl()->sectionSize(column));
        // The logical height of the list's font: negative for a character height in pixels.
        const int fontHeight = -QFontInfo(font()).pixelSize();
        widths = CRMListModel::ScaleWidths(CRMListModel::ToScreenOrder(pixels, ViewColumnOrder()), fontHeight,
                                           scaled);
    }
    QRV_CATCH("CRMListCtrl::GetSelectedColumnWidths()")
}

std::vector<int> CRMListCtrl::ViewColumnOrder() const {
    // Printing and export take the view's columns; the row numbers are the list's own.
    const int lead = m_model->LeadColumns();
    // With one lead column and a header order of 0, 3, 1, 2 the result is 2, 0, 1: column 0 is
    // dropped and the others count from the first view column.
    std::vector<int> order;
    for (int column : GetHeaderCtrl()->GetOrderArray())
        if (column >= lead)
            order.push_back(column - lead);
    return order;
}

// The colours are kept here as well as in the model, so both copies must change together.
void CRMListCtrl::SetColors(COLORREF text, COLORREF background) {
    m_textColour = text;
    m_backgroundColour = background;
    m_model->SetColours(text, background);
}

std::string CRMListCtrl::GetCellData(int rowIndex, int column, const CRMViewRow* row) {
    return m_model->GetCellData(rowIndex, column, row);
}

void CRMListCtrl::GetCellColor(int rowIndex, int column, const CRMViewRow* row, COLORREF& background,
                               COLORREF& text) {
    m_model->GetCellColor(rowIndex, column, row, background, text);
}

int CRMListCtrl::GetImageData(int rowIndex, int column, const CRMViewRow* row) {
    return m_model->GetImageData(rowIndex, column, row);
}

// Goes through GetCellData instead of asking the model directly, so the two cannot give different
// answers; the colour and image forms below do the same.
std::string CRMListCtrl::GetCellText(int rowIndex, int column, const CRMViewRow* row) {
    return GetCellData(rowIndex, column, row);
}

void CRMListCtrl::GetCellColours(int rowIndex, int column, const CRMViewRow* row, COLORREF& background,
                                 COLORREF& text) {
    GetCellColor(rowIndex, column, row, background, text);
}

int CRMListCtrl::GetCellImage(int rowIndex, int column, const CRMViewRow* row) {
    return GetImageData(rowIndex, column, row);
}

// An empty name means that no layout is waiting, and the header stays as it is. Otherwise the
// setup is loaded now that the columns it describes have come, which may be long after
// LoadColumns.
void CRMListCtrl::OnListStructure(const std::string& pendingLayout) {
    QRV_TRY {
        if (!pendingLayout.empty())
            LoadHeaderSetup(pendingLayout);
        viewport()->update();
    }
    QRV_CATCH("CRMListCtrl::OnListStructure()")
}

// The model reports its sort column by caption, and the view needs the list column. A caption not
// found gives a negative index and leaves the view's sort column unchanged. Calling this class's
// own SetSortColumn here would send the request back to the model.
void CRMListCtrl::OnListSortColumn(const std::string& caption, int direction) {
    QRV_TRY {
        const int column = m_model->FindListColumnByCaption(caption);
        if (column >= 0)
            CQRVListCtrl::SetSortColumn(column, direction);
    }
    QRV_CATCH("CRMListCtrl::OnListSortColumn()")
}

// From 0 to 5 rows or from 5 to 0 repaints everything; from 5 to 6 nothing is done here.
void CRMListCtrl::OnListCount(int before, int after) {
    // The empty-list text comes or goes only with a whole repaint.
    if ((before == 0) != (after == 0)) {
        ++m_erasedRepaints;
        viewport()->update();
    }
}

// Returns the first shown row and the number of rows, not the last row. With row 10 at the top and
// row 24 at the foot the result is 10 and 15. A hidden list shows no rows.
std::pair<int, int> CRMListCtrl::ShownRows() const {
    if (!isVisible())
        return {0, 0};
    const QModelIndex top = indexAt(QPoint(0, 0));
    // No row at the corner (no columns, or none under it): every row counts as shown.
    if (!top.isValid())
        return {0, std::numeric_limits<int>::max()};
    // The row cut off at the foot shows too.
    const QModelIndex bottom = indexAt(QPoint(0, viewport()->height() - 1));
    // Nothing at the foot means that the rows end above it, so the last row of the model is the
    // last one shown.
    const int last = bottom.isValid() ? bottom.row() : m_model->rowCount() - 1;
    return {top.row(), last - top.row() + 1};
}

void CRMListCtrl::OnListRowsUnseen(int first, int last) {
    // Not redrawn, but the first column is made for every row's text, shown or not.
    FitPictureColumn(first, last);
}

// Gives the columns from first to last their starting widths. With no columns, last is -1 and the
// loop does not run.
void CRMListCtrl::ApplyColumnWidths(int first, int last) {
    const QFontMetrics metrics(font());
    for (int column = std::max(0, first); column <= last; ++column) {
        int width = 0;
        if (m_model->IsRowNumberColumn(column)) {
            width = CRMListModel::kRowNumberWidth;
        } else if (const CColumn* shown = m_model->GetListColumn(column)) {
            width = shown->GetWidth();
        } else {
            // Neither a row number nor a known column: the section keeps the width it has.
            continue;
        }
        // The views' widths were made for a smaller font than the program's: a column is at least
        // as wide as its caption (with the sort mark), a gap column as a gap of some laps in the
        // program's language ("12 Runden") and, in the first column, its picture and two digits
        // beside it.
        if (width > 0) {
            // Each rule can only widen. A view width of 30 with a caption needing 52 becomes 52; a
            // picture of 16, two digits of 14 and the margin of 16 make 46, so it stays at 52. A
            // width of 0 skips these rules.
            width = std::max(width, GetHeaderCtrl()->sectionSizeHint(column));
            const CColumn* shown = m_model->GetListColumn(column);
            if (shown != nullptr && shown->GetCellType() == kColumnDifference)
                width = std::max(width, GetTextCellWidth(GapToString(INT64{99} << 48, true, true, 3)));
            if (column == 0 && m_model->GetImageList() != nullptr)
                width = std::max(width, m_model->GetImageList()->GetImageSize().width() +
                                            metrics.horizontalAdvance(QStringLiteral("00")) + 16);
        }
        GetHeaderCtrl()->resizeSection(column, std::max(width, GetMinColumnWidth()));
    }
    // The loop has just set the first column back to its starting width, so all rows are measured
    // again to restore the room their texts need.
    if (first <= 0)
        FitPictureColumn(0, m_model->rowCount() - 1);
}

// Asks the style for the size of a whole item, so its margins are counted as they are when drawn.
// The font is set separately because initFrom does not fill the item's own font.
int CRMListCtrl::GetTextCellWidth(const std::string& text) const {
    QStyleOptionViewItem item;
    item.initFrom(this);
    item.features = QStyleOptionViewItem::HasDisplay;
    item.text = ToQString(text);
    item.font = font();
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), this).width() + 4;
}

// Widens the first column, never narrows it, until the longest text of the given rows fits beside
// the picture. Nothing happens without pictures, without columns, when the first column holds row
// numbers, or when its view width is 0.
void CRMListCtrl::FitPictureColumn(int firstRow, int lastRow) {
    if (m_model->GetImageList() == nullptr || m_model->IsRowNumberColumn(0) || m_model->columnCount() == 0 ||
        m_model->GetListColumn(0) == nullptr || m_model->GetListColumn(0)->GetWidth() <= 0)
        return;
    int widest = 0;
    // The range is cut to the rows that exist, so callers may pass too large a range; an empty
    // list leaves widest at 0.
    for (int row = std::max(firstRow, 0); row <= std::min(lastRow, m_model->rowCount() - 1); ++row)
        widest = std::max(widest, GetFirstColumnTextWidth(m_model->GetDisplayText(row, 0)));
    if (widest == 0)
        return;
    // Negative means not measured yet. The margin is the same for all rows, so the style is asked
    // once and the value is kept until changeEvent resets it.
    if (m_fitMargin < 0) {
        // The item's own margins around picture and text, as the style lays them out.
        QStyleOptionViewItem item;
        item.initFrom(this);
        item.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
        item.text = QString(QChar('0'));
        item.font = font();
        item.decorationSize = m_model->GetImageList()->GetImageSize();
        // If the item with one digit is 34 wide and the digit 7, the margin is 34 - 7 + 4 = 31. A
        // widest text of 21 then needs 52.
        const int oneDigit = style()->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), this).width();
        m_fitMargin = oneDigit - QFontMetrics(font()).horizontalAdvance(item.text) + 4;
    }
    const int needed = m_fitMargin + widest;
    // A column that is already wide enough is left alone, so a width the user has enlarged stays.
    if (GetHeaderCtrl()->sectionSize(0) < needed)
        GetHeaderCtrl()->resizeSection(0, needed);
}

int CRMListCtrl::GetFirstColumnTextWidth(const std::string& text) {
    if (text.empty())
        return 0;
    // Looked up by the 8-bit text: a changed row is measured without a text made for the screen.
    if (const auto known = m_fitWidths.find(text); known != m_fitWidths.end())
        return known->second;
    // Positions, numbers and states repeat; a column of names could grow the table without end.
    constexpr size_t kMostTexts = 4096;
    // The full table is emptied as a whole, and texts still in use are measured again when they
    // next come up. It therefore never holds more than 4096 entries.
    if (m_fitWidths.size() >= kMostTexts)
        m_fitWidths.clear();
    const int width = QFontMetrics(font()).horizontalAdvance(ToQString(text));
    m_fitWidths.emplace(text, width);
    return width;
}

// Both the margin and the text widths were measured with the old font or style. They are dropped
// before the base class handles the event, so any measuring it sets off starts afresh.
void CRMListCtrl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_fitMargin = -1;
        m_fitWidths.clear();
    }
    CQRVListCtrl::changeEvent(event);
}
