/*
 * Feeds the rows and columns of a client view to Qt's item views as a flat table, keeping the
 * selection by row id while rows come, go and move. Connect attaches to a view, which then drives
 * the model: OnNotifyStructure rebuilds the columns, OnNotifyDataBefore saves selection and row
 * pointers, and OnNotifyData compares and repaints. m_count is the row count Qt was told; it can
 * differ briefly from the view's own, so GetRow tests both. m_columnMap leads from list columns to
 * view columns, in step with m_chosen once chosen columns are built. m_host hears of count, sort
 * and structure changes; m_cells, when set, replaces the model's own texts, colours and pictures.
 */
#include "console/resultcontrols/RMListModel.h"

#include <QtCore/QItemSelectionModel>
#include <QtGui/QImage>

#include <algorithm>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "controls/QRVImageList.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

// A caption that is still an untranslated language key belongs to a column the view keeps for
// itself (row flags, ids).
bool IsHiddenCaption(const std::string& caption) {
    // The key may stand anywhere in the caption, not just at its start.
    return caption.find("lgHeader") != std::string::npos;
}

}  // namespace

CRMListModel::CRMListModel(QObject* parent) : QAbstractTableModel(parent) {}

CRMListModel::~CRMListModel() {
    // m_view is emptied before Detach, so a notification that arrives while detaching fails the
    // view test in the handlers and touches nothing.
    QRVRunOutermost(
        "CRMListModel::~CRMListModel()",
        [this] {
            CRMView* view = m_view;
            m_view = nullptr;
            if (view != nullptr)
                Detach(view, 1);
        },
        ReportTo("The list did not leave its view"));
}

// The background applies to even row indexes; odd ones keep kOddRowColour, and the row-number
// column keeps its own pair (GetCellColor).
void CRMListModel::SetColours(COLORREF text, COLORREF background) {
    m_textColour = text;
    m_backgroundColour = background;
    UpdateAll();
}

// ---- the view --------------------------------------------------------------------------------

bool CRMListModel::Connect(const std::string& viewName, int privateFlag, const CParameters& parameters,
                           int groups) {
    // An earlier view is left first, so on false the list is already empty of it. m_view must be
    // set before Attach: the handlers ignore a view that is not m_view, and the answer given
    // during Attach would be lost.
    QRV_TRY {
        if (m_view != nullptr)
            Disconnect();
        if (m_client == nullptr)
            return false;
        CRMView* view = m_client->CreateView(viewName, privateFlag, parameters, groups);
        if (view == nullptr)
            return false;
        m_view = view;
        // A view that has its columns answers at once with the structure and all rows.
        Attach(view);
        return true;
    }
    QRV_CATCH("CRMListModel::Connect()")
}

// Besides leaving the view this forgets the chosen columns and the sort name (through Clear), so a
// layout that is to be kept must be saved before.
void CRMListModel::Disconnect() {
    QRV_TRY {
        CRMView* view = m_view;
        m_view = nullptr;
        if (view != nullptr)
            Detach(view, 1);
        Clear();
    }
    QRV_CATCH("CRMListModel::Disconnect()")
}

// Empties the model without detaching: m_view stays as it is, and the callers that end a
// connection reset it themselves. The host is told after the reset has ended, when the model
// already answers with no rows and no columns.
void CRMListModel::Clear() {
    QRV_TRY {
        const int before = m_count;
        beginResetModel();
        m_count = 0;
        m_columnMap.clear();
        m_alignments.clear();
        m_chosen.clear();
        m_sortName.clear();
        endResetModel();
        if (m_host != nullptr)
            m_host->OnListCount(before, 0);
    }
    QRV_CATCH("CRMListModel::Clear()")
}

// The view's present count, which runs ahead of m_count between a change in the view and the next
// SetCount.
int CRMListModel::ShownRowCount() const {
    return m_view != nullptr ? static_cast<int>(m_view->GetRows().size()) : 0;
}

DWORD CRMListModel::RowGetID(int item) const {
    const CRMViewRow* row = GetRow(item);
    return row != nullptr ? row->GetRowID() : QRV_NO_ID;
}

const CRMViewRow* CRMListModel::GetRow(int item) const {
    // Both limits matter: m_count is what Qt may ask for, while the view may already hold fewer
    // rows. Such a position gives null instead of a read past the end.
    if (m_view == nullptr || item < 0 || item >= m_count || item >= ShownRowCount())
        return nullptr;
    return m_view->GetRows()[static_cast<std::size_t>(item)];
}

// Rows are added or removed at the end, wherever the change really was; the callers then repaint
// the positions whose content differs. From 5 to 8 announces rows 5 to 7 as new, from 8 to 5
// announces the same rows as gone. Qt requires the count to change between the begin and end
// calls.
void CRMListModel::SetCount(int count) {
    if (count > m_count) {
        beginInsertRows(QModelIndex(), m_count, count - 1);
        m_count = count;
        endInsertRows();
    } else if (count < m_count) {
        beginRemoveRows(QModelIndex(), count, m_count - 1);
        m_count = count;
        endRemoveRows();
    }
}

// Expects the selected ids to have been gathered before the view changed. The count comes first,
// because the repaint and the selection build indexes from m_count.
void CRMListModel::ShowRows() {
    const int before = m_count;
    SetCount(ShownRowCount());
    if (m_host != nullptr)
        m_host->OnListCount(before, m_count);
    UpdateAll();
    SetSelectedRows();
}

// Repaints after a partial change, in one of two ways: from the places the view names itself, or
// else by comparing its rows with the snapshot OnNotifyDataBefore took.
void CRMListModel::UpdateChangedRows() {
    if (m_columnMap.empty())
        return;
    const auto& rows = m_view->GetRows();
    // Positions are clipped to rows that both Qt and the view know.
    const int count = std::min(m_count, static_cast<int>(rows.size()));
    if (const auto* places = m_view->GetChangedPlaces()) {
        // The places are half-open: first 3 and end 5 mean rows 3 and 4.
        for (const auto& [first, end] : *places)
            RowsChanged(static_cast<int>(std::min<std::size_t>(first, count)),
                        static_cast<int>(std::min<std::size_t>(end, count)));
        // The snapshot serves one change; its pointers may name rows that no longer exist
        // afterwards.
        m_shownBefore.clear();
        return;
    }
    // Looked up once for every shown row: sorted, so that a long list costs its rows, not its
    // rows times the message's.
    std::vector<const CRMViewRow*> changed(m_view->GetChangedRows().begin(), m_view->GetChangedRows().end());
    std::sort(changed.begin(), changed.end());
    auto dirty = [&](int item) {
        const CRMViewRow* row = rows[static_cast<std::size_t>(item)];
        // A position is drawn again when it lies past the snapshot, when another row now stands
        // there, or when the same row is among the changed ones. The size test must come first, as
        // it guards the two reads of the snapshot.
        return static_cast<std::size_t>(item) >= m_shownBefore.size() ||
               m_shownBefore[static_cast<std::size_t>(item)] != row ||
               std::binary_search(changed.begin(), changed.end(), row);
    };
    // Only the positions whose row changed or moved are drawn again.
    int first = -1;
    // The loop runs one step past the last row, where nothing is dirty, so that a run reaching the
    // end is closed too. With 5 rows and 1, 2 and 4 dirty it reports 1 to 3 and 4 to 5, ends
    // excluded.
    for (int item = 0; item <= count; ++item) {
        const bool isDirty = item < count && dirty(item);
        if (isDirty && first < 0)
            first = item;
        if (!isDirty && first >= 0) {
            RowsChanged(first, item);
            first = -1;
        }
    }
    m_shownBefore.clear();
}

// Splits the half-open range into the part on screen, told to the item views, and the parts above
// and below, told to the host. For rows 10 to 50 with 15 rows shown from row 20, dataChanged
// covers 20 to 34 and the host hears of 10 to 19 and 35 to 49.
void CRMListModel::RowsChanged(int first, int end) {
    if (first >= end)
        return;
    const int lastColumn = columnCount() - 1;
    // Without a host every row counts as shown.
    const auto [shownFirst, shownCount] =
        m_host != nullptr ? m_host->ShownRows() : std::pair<int, int>(0, std::numeric_limits<int>::max());
    // The item views (a tree view finds each row it is told of by a walk over its items) hear only
    // of the rows they show.
    const int from = std::clamp(shownFirst, first, end);
    // The sum is taken in 64 bits because a count near the largest int would overflow. Clamping
    // from `from` upwards keeps the shown part from turning negative when the range lies wholly
    // off screen.
    const int to =
        static_cast<int>(std::clamp<long long>(static_cast<long long>(shownFirst) + shownCount, from, end));
    if (from < to)
        emit dataChanged(index(from, 0), index(to - 1, lastColumn));
    if (m_host != nullptr) {
        if (first < from)
            m_host->OnListRowsUnseen(first, from - 1);
        if (to < end)
            m_host->OnListRowsUnseen(to, end - 1);
    }
}

void CRMListModel::UpdateAll() {
    // Without rows or columns there is no valid corner index to report.
    if (m_count > 0 && !m_columnMap.empty())
        emit dataChanged(index(0, 0), index(m_count - 1, columnCount() - 1));
}

// ---- columns ---------------------------------------------------------------------------------

void CRMListModel::RemoveAllColumns() {
    if (m_columnMap.empty())
        return;
    // The last column must be read while the map is still filled: columnCount() falls to 0,
    // row-number column included, as soon as it is empty.
    beginRemoveColumns(QModelIndex(), 0, columnCount() - 1);
    m_columnMap.clear();
    m_alignments.clear();
    endRemoveColumns();
}

void CRMListModel::AppendColumn(int viewColumn) {
    // The row-number column comes with the first view column.
    const int at = m_columnMap.empty() ? 0 : columnCount();
    // With row numbers on, the first view column announces list columns 0 to 1 together; with two
    // view columns present, the next one announces column 3 alone.
    beginInsertColumns(QModelIndex(), at, LeadColumns() + static_cast<int>(m_columnMap.size()));
    m_columnMap.push_back(viewColumn);
    endInsertColumns();
}

// The set alignments are dropped because they are held by list column, and switching the leading
// column moves every view column by one place.
void CRMListModel::SetRowNumbers(bool on) {
    QRV_TRY {
        if (on == m_rowNumbers)
            return;
        beginResetModel();
        m_rowNumbers = on;
        m_alignments.clear();
        endResetModel();
    }
    QRV_CATCH("CRMListModel::SetRowNumbers()")
}

// Gives -1 for the row-number column and for positions outside the map. With row numbers on, list
// column 2 is entry 1 of the map.
int CRMListModel::ViewColumnOf(int column) const {
    const int mapped = column - LeadColumns();
    if (mapped < 0 || static_cast<std::size_t>(mapped) >= m_columnMap.size())
        return -1;
    return m_columnMap[static_cast<std::size_t>(mapped)];
}

// Rebuilds the map inside a model reset. Chosen names keep their order; if none are chosen, or
// none survive, every view column without a hidden caption is shown. While the view has no columns
// yet the chosen names are left untouched, so they can still be matched when the columns arrive.
void CRMListModel::InsertColumns() {
    QRV_TRY {
        if (m_view == nullptr)
            return;
        beginResetModel();
        m_columnMap.clear();
        m_alignments.clear();
        if (!m_chosen.empty() && m_view->ColumnGetCount() > 0) {
            // Names the view lacks or hides are dropped from the choice as well, not just skipped:
            // entry k of m_chosen and entry k of m_columnMap must mean the same column, since
            // RemoveColumnIndex uses one position for both.
            std::vector<std::string> kept;
            for (const std::string& name : m_chosen) {
                const int viewColumn = m_view->ColumnFind(name);
                if (viewColumn < 0)
                    continue;
                if (IsHiddenCaption(m_view->GetColumns()[static_cast<std::size_t>(viewColumn)].GetCaption()))
                    continue;
                kept.push_back(name);
                m_columnMap.push_back(viewColumn);
            }
            m_chosen = std::move(kept);
        }
        if (m_chosen.empty()) {
            for (int viewColumn = 0; viewColumn < m_view->ColumnGetCount(); ++viewColumn)
                if (!IsHiddenCaption(m_view->GetColumns()[static_cast<std::size_t>(viewColumn)].GetCaption()))
                    m_columnMap.push_back(viewColumn);
        }
        endResetModel();
    }
    QRV_CATCH("CRMListModel::InsertColumns()")
}

// With `rebuild` false the name merely waits for the next InsertColumns, so several names can be
// added at the cost of one reset. The name is not checked here; InsertColumns drops it if the view
// does not know it.
void CRMListModel::AddColumnIndex(const std::string& name, bool rebuild) {
    QRV_TRY {
        if (ColumnIsVisible(name))
            return;
        m_chosen.push_back(name);
        if (rebuild)
            InsertColumns();
    }
    QRV_CATCH("CRMListModel::AddColumnIndex()")
}

// Adds the column at once at the end, without a model reset, and therefore needs a connected view
// that knows the name; otherwise nothing happens.
void CRMListModel::InsertColumnIndex(const std::string& name) {
    QRV_TRY {
        if (ColumnIsVisible(name) || m_view == nullptr)
            return;
        const int viewColumn = m_view->ColumnFind(name);
        if (viewColumn < 0)
            return;
        // From now on only chosen columns are shown.
        if (m_chosen.empty())
            RemoveAllColumns();
        if (IsHiddenCaption(m_view->GetColumns()[static_cast<std::size_t>(viewColumn)].GetCaption()))
            return;
        m_chosen.push_back(name);
        AppendColumn(viewColumn);
    }
    QRV_CATCH("CRMListModel::InsertColumnIndex()")
}

// Removing the last chosen name leaves a list without columns. The next InsertColumns finds no
// choice and shows all the view's unhidden columns again.
void CRMListModel::RemoveColumnIndex(const std::string& name) {
    QRV_TRY {
        const auto found = std::find(m_chosen.begin(), m_chosen.end(), name);
        if (found == m_chosen.end())
            return;
        const auto k = static_cast<std::size_t>(found - m_chosen.begin());
        m_chosen.erase(found);
        // Names added without a rebuild have no list column yet.
        if (k < m_columnMap.size()) {
            if (m_columnMap.size() == 1) {
                // The last view column takes the row-number column with it.
                RemoveAllColumns();
                return;
            }
            // The map counts view columns, while Qt and m_alignments count list columns: with row
            // numbers on, map entry 1 is list column 2.
            const int column = LeadColumns() + static_cast<int>(k);
            beginRemoveColumns(QModelIndex(), column, column);
            m_columnMap.erase(m_columnMap.begin() + static_cast<std::ptrdiff_t>(k));
            // Later alignments move left together with their columns. The vector may be shorter
            // than the column count, as it grows only in SetColumnAlignment.
            if (static_cast<std::size_t>(column) < m_alignments.size())
                m_alignments.erase(m_alignments.begin() + column);
            endRemoveColumns();
        }
    }
    QRV_CATCH("CRMListModel::RemoveColumnIndex()")
}

void CRMListModel::RemoveMatchingColumns(const std::string& text) {
    // Works on a copy of the names, because RemoveColumnIndex erases from m_chosen during the
    // loop. An empty text matches every name and so removes all chosen columns.
    QRV_TRY {
        const std::vector<std::string> names = m_chosen;
        for (const std::string& name : names)
            if (name.find(text) != std::string::npos)
                RemoveColumnIndex(name);
    }
    QRV_CATCH("CRMListModel::RemoveMatchingColumns()")
}

// Looks at the chosen names alone: false while none are chosen, even though the view's columns are
// then on show, and true for a name that still waits for a rebuild.
bool CRMListModel::ColumnIsVisible(const std::string& name) const {
    return std::find(m_chosen.begin(), m_chosen.end(), name) != m_chosen.end();
}

void CRMListModel::DeleteSelectedColumns() {
    QRV_TRY {
        m_chosen.clear();
        RemoveAllColumns();
        UpdateAll();
    }
    QRV_CATCH("CRMListModel::DeleteSelectedColumns()")
}

// Null for the row-number column too, which has no view column; callers use that to tell it apart.
const CColumn* CRMListModel::GetListColumn(int column) const {
    const int viewColumn = ViewColumnOf(column);
    if (m_view == nullptr || viewColumn < 0)
        return nullptr;
    return m_view->ColumnGetAt(static_cast<DWORD>(viewColumn));
}

// The first match from the left wins when captions repeat; -1 when there is none.
int CRMListModel::FindListColumnByCaption(const std::string& caption) const {
    for (int column = 0; column < columnCount(); ++column) {
        const CColumn* shown = GetListColumn(column);
        if (shown != nullptr && shown->GetCaption() == caption)
            return column;
    }
    return -1;
}

// With nothing chosen, `all` decides between the names of the view columns on show and an empty
// result. The row-number column is left out in either case.
std::vector<std::string> CRMListModel::GetShownColumnNames(bool all) const {
    if (m_columnMap.empty())
        return {};
    if (!m_chosen.empty() || !all)
        return m_chosen;
    std::vector<std::string> names;
    for (int column = LeadColumns(); column < columnCount(); ++column) {
        const CColumn* shown = GetListColumn(column);
        // An absent column still adds an empty name, so that places in the result match the list
        // columns.
        names.push_back(shown != nullptr ? shown->GetName() : std::string());
    }
    return names;
}

// Empty pieces between bars are kept but an empty last one is dropped: "A||B" gives "A", "" and
// "B", while "A|B|" gives "A" and "B".
std::vector<std::string> CRMListModel::SplitColumns(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', start)) {
        pieces.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    std::string rest = text.substr(start);
    // One carriage return and one line feed are taken out of the last piece, so that a line end
    // does not become part of a column name.
    for (char end : {'\r', '\n'})
        if (const std::size_t at = rest.find(end); at != std::string::npos)
            rest.erase(at, 1);
    if (!rest.empty())
        pieces.push_back(rest);
    return pieces;
}

// The counterpart of SplitColumns; a name must not contain a bar, or it would come back as two.
std::string CRMListModel::JoinColumns(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i > 0 ? "|" : "") + names[i];
    return text;
}

// The font height is expected to be negative. At height -22 the divisor is 2, so width 101 becomes
// 101 / 2 + 1 = 51; unscaled it becomes 102. Both divisions drop the fraction.
std::vector<int> CRMListModel::ScaleWidths(const std::vector<int>& widths, int fontHeight, bool scaled) {
    // A font smaller than 11 pixels would divide by zero.
    const int divisor = scaled ? std::max(1, fontHeight / -11) : 1;
    std::vector<int> scaledWidths;
    scaledWidths.reserve(widths.size());
    for (int width : widths)
        scaledWidths.push_back(width / divisor + 1);
    return scaledWidths;
}

// ---- sorting, filters, selection -------------------------------------------------------------

void CRMListModel::SetSortColumn(const std::string& name, int direction) {
    // Name and direction are stored before the view is tested, so a sort set while unconnected
    // takes effect when OnNotifyStructure passes them in again. The host gets the translated name,
    // the view the untranslated one.
    QRV_TRY {
        m_sortName = name;
        m_sortDirection = direction;
        if (m_view == nullptr)
            return;
        m_view->SetSortColumn(name, direction);
        if (m_host != nullptr)
            m_host->OnListSortColumn(CProgramContext::Translate(name.c_str()), direction);
    }
    QRV_CATCH("CRMListModel::SetSortColumn()")
}

// Another column starts with direction 1, and repeated clicks on one column swap 1 and 0: current
// column 2 with direction 1 gives 0 on a click on 2, and 1 on a click on 3.
int CRMListModel::ClickDirection(int currentColumn, int currentDirection, int clicked) {
    return clicked != currentColumn ? 1 : (currentDirection != 0 ? 0 : 1);
}

bool CRMListModel::SortByListColumn(int column, int direction) {
    // Selected ids are gathered before the sort, because afterwards the same positions hold other
    // rows. The row-number column has nothing to sort by and gives false.
    QRV_TRY {
        const CColumn* shown = GetListColumn(column);
        if (shown == nullptr)
            return false;
        GetSelectedRows();
        m_view->SetSortColumn(shown->GetName(), direction);
        UpdateAll();
        SetSelectedRows();
        return true;
    }
    QRV_CATCH("CRMListModel::SortByListColumn()")
}

void CRMListModel::FilterOnCellValue(const std::vector<std::string>& names,
                                     const std::vector<std::string>& values, int mode, int flag) {
    // The selection is read before the filter moves the rows. Rows that are filtered out lose
    // their selection, and the next GetSelectedRows forgets their ids.
    QRV_TRY {
        if (m_view == nullptr)
            return;
        GetSelectedRows();
        m_view->FilterOnCellValue(names, values, mode, flag);
        ShowRows();
    }
    QRV_CATCH("CRMListModel::FilterOnCellValue()")
}

void CRMListModel::Reset() {
    QRV_TRY {
        GetSelectedRows();
        if (m_view != nullptr)
            m_view->ResetFilter();
        ShowRows();
    }
    QRV_CATCH("CRMListModel::Reset()")
}

void CRMListModel::GetSelectedRows() {
    // Turns selected positions into row ids, so it must run while the positions still match the
    // view's rows. Positions without a row are skipped.
    QRV_TRY {
        m_selectedIds.clear();
        if (m_selection == nullptr)
            return;
        for (const QItemSelectionRange& range : m_selection->selection())
            for (int item = range.top(); item <= range.bottom(); ++item)
                if (const CRMViewRow* row = GetRow(item))
                    m_selectedIds.insert(row->GetRowID());
    }
    QRV_CATCH("CRMListModel::GetSelectedRows()")
}

void CRMListModel::SetSelectedRows() {
    // Puts the selection back on the rows with the saved ids, wherever they stand now. Ids without
    // a shown row are passed over.
    QRV_TRY {
        if (m_selection == nullptr || (m_selectedIds.empty() && !m_selection->hasSelection()))
            return;
        // The wanted selection as ranges of neighbouring rows.
        QItemSelection wanted;
        std::vector<bool> wantedRows(static_cast<std::size_t>(m_count), false);
        const int lastColumn = std::max(0, columnCount() - 1);
        int first = -1;
        for (int item = 0; item <= m_count; ++item) {
            // The extra step at m_count yields no row and closes a run that reaches the end: ids
            // found at rows 2, 3 and 6 give the ranges 2 to 3 and 6 to 6.
            const CRMViewRow* row = item < m_count ? GetRow(item) : nullptr;
            const bool selected = row != nullptr && m_selectedIds.count(row->GetRowID()) != 0;
            if (selected)
                wantedRows[static_cast<std::size_t>(item)] = true;
            if (selected && first < 0)
                first = item;
            if (!selected && first >= 0) {
                wanted.select(index(first, 0), index(item - 1, lastColumn));
                first = -1;
            }
        }
        // Only where the state differs: the same selection is left alone.
        std::vector<bool> currentRows(static_cast<std::size_t>(m_count), false);
        bool outside = false;
        for (const QItemSelectionRange& range : m_selection->selection())
            for (int item = range.top(); item <= range.bottom(); ++item) {
                // A selected position outside the present rows forces a new selection, even if the
                // rows inside agree.
                if (item < 0 || item >= m_count)
                    outside = true;
                else
                    currentRows[static_cast<std::size_t>(item)] = true;
            }
        if (!outside && currentRows == wantedRows)
            return;
        m_selection->select(wanted, QItemSelectionModel::ClearAndSelect);
    }
    QRV_CATCH("CRMListModel::SetSelectedRows()")
}

// ---- texts, colours, pictures ----------------------------------------------------------------

std::string CRMListModel::GetCellData(int rowIndex, int column, const CRMViewRow* row) const {
    // Row numbers follow the position, not the row id, so row index 0 shows 1 after any sort. The
    // cell position is tested against the row as well as the view, since a row may hold fewer
    // cells than the view has columns.
    QRV_TRY {
        if (m_view == nullptr || row == nullptr)
            return {};
        if (IsRowNumberColumn(column))
            return std::to_string(rowIndex + 1);
        const int viewColumn = ViewColumnOf(column);
        if (viewColumn < 0 || viewColumn >= m_view->ColumnGetCount() || viewColumn >= row->GetCellCount())
            return {};
        const CRMCell* cell = row->GetCell(viewColumn);
        if (viewColumn == m_positionIndex) {
            // The position cell gives way to the status cell when the row offers one; otherwise
            // the position's own text stays.
            if (const CRMCell* status = row->StatusInPlaceOfPosition(m_statusIndex, m_activeText))
                cell = status;
        }
        return cell != nullptr ? cell->GetText() : std::string();
    }
    QRV_CATCH("CRMListModel::GetCellData()")
}

void CRMListModel::GetCellColor(int rowIndex, int column, const CRMViewRow* /*row*/, COLORREF& background,
                                COLORREF& text) const {
    if (IsRowNumberColumn(column)) {
        text = kRowNumberText;
        background = kRowNumberBackground;
        return;
    }
    text = m_textColour;
    // Row indexes count from 0, so the second, fourth and further even lines on screen get the
    // odd-row colour.
    background = rowIndex % 2 == 1 ? kOddRowColour : m_backgroundColour;
}

int CRMListModel::GetImageData(int /*rowIndex*/, int /*column*/, const CRMViewRow* /*row*/) const {
    return kNoImage;
}

// ---- the item model --------------------------------------------------------------------------

int CRMListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_count;
}

int CRMListModel::columnCount(const QModelIndex& parent) const {
    // Without view columns the row-number column is not counted either, so an empty map means no
    // columns at all.
    if (parent.isValid() || m_columnMap.empty())
        return 0;
    return LeadColumns() + static_cast<int>(m_columnMap.size());
}

std::string CRMListModel::GetDisplayText(int item, int column) const {
    if (item < 0 || column < 0 || column >= columnCount())
        return {};
    const CRMViewRow* row = GetRow(item);
    if (row == nullptr)
        return {};
    // m_cells comes first, which is how the overrides of derived lists reach the screen.
    return m_cells != nullptr ? m_cells->GetCellText(item, column, row) : GetCellData(item, column, row);
}

QVariant CRMListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_count || index.column() >= columnCount())
        return {};
    const CRMViewRow* row = GetRow(index.row());
    if (row == nullptr)
        return {};
    switch (role) {
        case Qt::DisplayRole:
            return ToQString(GetDisplayText(index.row(), index.column()));
        case Qt::BackgroundRole:
        case Qt::ForegroundRole: {
            // The list's own colours are set beforehand, so an override that writes just one of
            // them leaves the other at its default.
            COLORREF background = m_backgroundColour;
            COLORREF text = m_textColour;
            if (m_cells != nullptr)
                m_cells->GetCellColours(index.row(), index.column(), row, background, text);
            else
                GetCellColor(index.row(), index.column(), row, background, text);
            return ToQColor(role == Qt::BackgroundRole ? background : text);
        }
        case Qt::DecorationRole: {
            // Pictures belong to list column 0, which is the row-number column while that is
            // switched on.
            if (index.column() != 0 || m_images == nullptr)
                return {};
            const int image = m_cells != nullptr ? m_cells->GetCellImage(index.row(), index.column(), row)
                                                 : GetImageData(index.row(), index.column(), row);
            // The number may come from an override, so one outside the picture list shows no
            // picture instead of reading past it.
            if (image == kNoImage || image < 0 || image >= m_images->GetImageCount())
                return {};
            return m_images->GetPixmap(image);
        }
        case Qt::TextAlignmentRole:
            return ColumnAlignment(index.column());
        default:
            return {};
    }
}

void CRMListModel::SetColumnAlignment(int column, int horizontal) {
    if (column < 0 || column >= columnCount())
        return;
    // The vector grows on first use; 0 means that no alignment was set and the column's default
    // applies.
    if (m_alignments.size() < static_cast<std::size_t>(columnCount()))
        m_alignments.resize(static_cast<std::size_t>(columnCount()), 0);
    m_alignments[static_cast<std::size_t>(column)] = horizontal;
    // Header and cells both take their alignment from ColumnAlignment, so both have to be told.
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (m_count > 0)
        emit dataChanged(index(0, column), index(m_count - 1, column));
}

// An alignment set by SetColumnAlignment wins, then row numbers stand right, then the view column
// decides. The vertical centring is added here, so the stored value needs the horizontal flag
// alone.
QVariant CRMListModel::ColumnAlignment(int column) const {
    const int own = static_cast<std::size_t>(column) < m_alignments.size()
                        ? m_alignments[static_cast<std::size_t>(column)]
                        : 0;
    if (own != 0)
        return QVariant(static_cast<int>(own | Qt::AlignVCenter));
    if (IsRowNumberColumn(column))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    const CColumn* shown = GetListColumn(column);
    return shown != nullptr && shown->GetAlignment() == kAlignRight
               ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
               : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
}

QVariant CRMListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    // The row-number column is answered first because GetListColumn gives null for it, which below
    // means no header at all.
    if (IsRowNumberColumn(section)) {
        if (role == Qt::DisplayRole)
            return ToQString(CProgramContext::Translate("#"));
        return role == Qt::TextAlignmentRole ? ColumnAlignment(section) : QVariant();
    }
    const CColumn* shown = GetListColumn(section);
    if (shown == nullptr)
        return {};
    switch (role) {
        case Qt::DisplayRole:
            return ToQString(shown->GetCaption());
        case Qt::TextAlignmentRole:
            return ColumnAlignment(section);
        default:
            return {};
    }
}

// ---- the view's notifications ----------------------------------------------------------------

void CRMListModel::OnNotifyStructure(CRMView* view) {
    // The columns are rebuilt before the sort and the layout are passed on, as both refer to them.
    // The pending layout is copied and emptied before the host is called, so one stored during
    // that call is kept. The two positions are negative when the view lacks the column, which then
    // matches nothing in GetCellData.
    QRV_TRY {
        if (view != m_view)
            return;
        InsertColumns();
        SetSortColumn(m_sortName, m_sortDirection);
        const std::string pending = m_pendingLayout;
        m_pendingLayout.clear();
        m_positionIndex = m_view->ColumnFind("lgHeader_Pos");
        m_statusIndex = m_view->ColumnFind("lgHeader_Status");
        m_activeText = CProgramContext::Translate("lgLabel_Active");
        if (m_host != nullptr)
            m_host->OnListStructure(pending);
    }
    QRV_CATCH("CRMListModel::OnNotifyStructure()")
}

void CRMListModel::OnNotifyDataBefore(ENotifyKind /*kind*/, CRMView* view) {
    // Has to run before the view touches its rows: afterwards neither the selected ids nor the old
    // row order could be read from the positions.
    QRV_TRY {
        if (view != m_view)
            return;
        GetSelectedRows();
        // Pointers only, compared after the change, never read: the rows they name are alive
        // until the change is over.
        const auto& rows = m_view->GetRows();
        m_shownBefore.assign(rows.begin(), rows.begin() + std::min<std::ptrdiff_t>(m_count, rows.size()));
    }
    QRV_CATCH("CRMListModel::OnNotifyDataBefore()")
}

void CRMListModel::OnNotifyData(ENotifyKind kind, CRMView* view) {
    QRV_TRY {
        if (view != m_view)
            return;
        // The whole set, and group header rows (which the view makes anew), redraw everything.
        if (kind == ENotifyKind::All || m_view->GetGroupRows() != 0) {
            // ShowRows repaints everything and restores the selection itself, so no comparison
            // with the snapshot is needed.
            ShowRows();
            return;
        }
        const int before = m_count;
        SetCount(ShownRowCount());
        if (m_host != nullptr)
            m_host->OnListCount(before, m_count);
        UpdateChangedRows();
        SetSelectedRows();
    }
    QRV_CATCH("CRMListModel::OnNotifyData()")
}

void CRMListModel::OnSubjectRemoved(CRMView* view) {
    // The view is going away by itself, so there is no Detach. m_view is emptied before Clear, so
    // that whatever the host asks for during its count message no longer reaches the view.
    QRV_TRY {
        if (view != m_view)
            return;
        m_view = nullptr;
        Clear();
    }
    QRV_CATCH("CRMListModel::OnSubjectRemoved()")
}
