// CRMListModel: what a result list (CRMListCtrl) decides, without a window: a table model over one
// client view (CRMView) of the result-manager client. It copies no rows and no texts: its row count
// is the list's item count, set only when the view reports a change, and every cell is read from
// the view's row at that position when a view asks for it.
//
// On top of the view it keeps:
// - the chosen columns: names of view columns in list order (empty: every view column whose
//   caption is not an untranslated "lgHeader" key) and the column map from list column to view
//   column; the saved form of the chosen names is "<name>|<name>..." (SplitColumns, JoinColumns);
// - the status rule: in the position column a row whose status text is not the translation of
//   "lgLabel_Active" shows its status instead;
// - banded colours: rows at odd positions on RGB(250, 250, 250);
// - the row-number switch: a leading list column "#" with the 1-based row number, white on grey,
//   ahead of the view's columns (it comes and goes with them); list column indices count it, so
//   list column c shows view column ViewColumnOf(c);
// - the selection, held by row id across every data change, sort and filter (a selection model
//   given by the widget);
// - the sort column by name, handed to the view, which sorts its rows itself;
// - the pending layout: a list name whose saved header layout the widget applies once when the
//   view's structure arrives.
//
// Row changes: the view tells the model before (the selected row ids are taken) and after its rows
// changed; the model then grows or shrinks its count at the end (rows are positions, as in a
// virtual list), reports as changed the runs of positions whose row changed or moved (every cell
// when the whole set came, or when the view has group header rows, which it makes anew) and
// selects the rows whose ids were selected. The positions come from the view when it knows them
// (a message of a few rows then costs those rows, whatever the list's length), else from a
// comparison with the rows shown before. Only the changed rows on screen (the host's ShownRows)
// are reported to the item views; the others go to the host's OnListRowsUnseen.
//
// The widget side (header marks, saved widths and order, repainting) is reached through
// CRMListModelHost; a derived list gives its own texts, colours and pictures through CRMListCells.
//
// Ownership: the list owns its model; the model observes the view without owning it (the client
// owns its views) and detaches from it when destroyed. Threads: the user-interface thread only.
#pragma once

#include <QtCore/QAbstractTableModel>

#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/RMView.h"
#include "common/Parameters.h"
#include "controls/QRVColor.h"

class CQRVImageList;
class CRMComm;
class QItemSelectionModel;

// The widget's part of the notifications.
class CRMListModelHost {
public:
    // The columns were built from a new structure and the sort column handed to the view;
    // `pendingLayout` is the list name whose saved layout is to be applied (empty for none).
    virtual void OnListStructure(const std::string& pendingLayout) = 0;
    // The sort column was chosen by name: the header marks the column with that caption.
    virtual void OnListSortColumn(const std::string& caption, int direction) = 0;
    // The item count changed from `before` to `after` (also when equal).
    virtual void OnListCount(int before, int after) = 0;
    // The rows on screen: the first and how many (a list that shows none answers a count of 0).
    // Changed rows elsewhere are not redrawn (no view paints them) but told to OnListRowsUnseen.
    virtual std::pair<int, int> ShownRows() const { return {0, std::numeric_limits<int>::max()}; }
    // Rows `first` to `last` changed or moved off screen.
    virtual void OnListRowsUnseen(int /*first*/, int /*last*/) {}

protected:
    ~CRMListModelHost() = default;
};

// Texts, colours and pictures of the cells; CRMListCtrl gives them through its overridable hooks.
class CRMListCells {
public:
    virtual std::string GetCellText(int rowIndex, int column, const CRMViewRow* row) = 0;
    virtual void GetCellColours(int rowIndex, int column, const CRMViewRow* row, COLORREF& background,
                                COLORREF& text) = 0;
    // A picture index of the list's picture list; 255 (or anything outside the list) for none.
    virtual int GetCellImage(int rowIndex, int column, const CRMViewRow* row) = 0;

protected:
    ~CRMListCells() = default;
};

class CRMListModel : public QAbstractTableModel, public CRMViewObserver {
    Q_OBJECT

public:
    static constexpr COLORREF kOddRowColour = RGB(250, 250, 250);
    static constexpr COLORREF kRowNumberBackground = RGB(128, 128, 128);
    static constexpr COLORREF kRowNumberText = RGB(255, 255, 255);
    // The row-number column's width in pixels.
    static constexpr int kRowNumberWidth = 35;
    static constexpr int kNoImage = 255;
    // The longest width and order arrays a list saves.
    static constexpr int kMaxColumns = 256;

    explicit CRMListModel(QObject* parent = nullptr);
    ~CRMListModel() override;

    void SetRMComm(CRMComm* client) { m_client = client; }
    CRMComm* GetRMComm() const { return m_client; }
    void SetHost(CRMListModelHost* host) { m_host = host; }
    // Null: the model's own texts, colours and no pictures.
    void SetCells(CRMListCells* cells) { m_cells = cells; }
    void SetSelectionModel(QItemSelectionModel* selection) { m_selection = selection; }
    void SetImageList(const CQRVImageList* images) { m_images = images; }
    const CQRVImageList* GetImageList() const { return m_images; }
    void SetColours(COLORREF text, COLORREF background);

    // ---- the view ----
    // Disconnects first; then asks the client for the view and attaches to it. False when there
    // is no client.
    bool Connect(const std::string& viewName, int privateFlag, const CParameters& parameters, int groups);
    // Detaches (the view tells the server when it was the last), forgets the view and clears.
    void Disconnect();
    // No items, no columns, no chosen names, no sort name.
    void Clear();
    CRMView* GetView() const { return m_view; }
    int GetItemCount() const { return m_count; }
    // The row id at that position; -1 (0xFFFFFFFF) past the shown rows or without a view.
    DWORD RowGetID(int item) const;
    // The view row at that position; null past the item count or the shown rows.
    const CRMViewRow* GetRow(int item) const;
    // Every cell reported as changed.
    void UpdateAll();

    // ---- columns ----
    void InsertColumns();
    void AddColumnIndex(const std::string& name, bool rebuild);
    void InsertColumnIndex(const std::string& name);
    void RemoveColumnIndex(const std::string& name);
    void RemoveMatchingColumns(const std::string& text);
    bool ColumnIsVisible(const std::string& name) const;
    void DeleteSelectedColumns();
    void ClearChosenNames() { m_chosen.clear(); }
    const std::vector<std::string>& GetChosenNames() const { return m_chosen; }
    // The view column of each list column after the row numbers (ViewColumnOf maps a list column).
    const std::vector<int>& GetColumnMap() const { return m_columnMap; }
    // A list column's horizontal alignment (Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight)
    // for its cells and header in place of its view column's; 0 gives the view's back. Kept by
    // list column until the columns are made anew.
    void SetColumnAlignment(int column, int horizontal);
    // The row-number column (off by default).
    void SetRowNumbers(bool on);
    bool HasRowNumbers() const { return m_rowNumbers; }
    bool IsRowNumberColumn(int column) const { return m_rowNumbers && column == 0 && !m_columnMap.empty(); }
    // The list columns before the view's: 1 with row numbers.
    int LeadColumns() const { return m_rowNumbers ? 1 : 0; }
    // The index of the view column a list column shows; -1 for none (and the row numbers).
    int ViewColumnOf(int column) const;
    // The view column a list column shows; null for none.
    const CColumn* GetListColumn(int column) const;
    // The first list column whose caption is that text; -1 for none.
    int FindListColumnByCaption(const std::string& caption) const;
    // The names of the list columns in list order: the chosen names, or, when none are chosen and
    // `all`, the names of the view columns shown; empty when the list has no columns.
    std::vector<std::string> GetShownColumnNames(bool all) const;

    // The pieces of a saved "Columns" value: cut at every "|"; the last piece is the rest without
    // its first CR and first LF, and is dropped when empty.
    static std::vector<std::string> SplitColumns(const std::string& text);
    static std::string JoinColumns(const std::vector<std::string>& names);
    // `values` (in list column order) rearranged to screen order: entry j is the value of the
    // column shown at screen position j. Positions naming no value are left out.
    template <class T>
    static std::vector<T> ToScreenOrder(const std::vector<T>& values, const std::vector<int>& order) {
        std::vector<T> screen;
        for (int column : order)
            if (column >= 0 && static_cast<std::size_t>(column) < values.size())
                screen.push_back(values[static_cast<std::size_t>(column)]);
        return screen;
    }
    // Pixel widths in screen order to the widths printing and export use: each divided by the
    // divisor (1 unscaled; scaled, the font's logical height over -11, at least 1), plus 1.
    static std::vector<int> ScaleWidths(const std::vector<int>& widths, int fontHeight, bool scaled);

    // ---- sorting, filters, selection ----
    void SetSortColumn(const std::string& name, int direction);
    const std::string& GetSortName() const { return m_sortName; }
    int GetSortDirection() const { return m_sortDirection; }
    // The direction a click on `clicked` gives: ascending (1) for another column than the
    // current one, else the opposite of the current direction.
    static int ClickDirection(int currentColumn, int currentDirection, int clicked);
    // A header click: the view sorts by the list column's view column, the selection is kept.
    // False when the list column shows no view column.
    bool SortByListColumn(int column, int direction);
    void FilterOnCellValue(const std::vector<std::string>& names, const std::vector<std::string>& values,
                           int mode, int flag);
    void Reset();
    void GetSelectedRows();
    void SetSelectedRows();
    const std::set<DWORD>& GetSelectedIds() const { return m_selectedIds; }
    void SetPendingLayout(const std::string& name) { m_pendingLayout = name; }
    const std::string& GetPendingLayout() const { return m_pendingLayout; }
    int GetPositionIndex() const { return m_positionIndex; }
    int GetStatusIndex() const { return m_statusIndex; }

    // ---- the list's own texts, colours and pictures ----
    std::string GetCellData(int rowIndex, int column, const CRMViewRow* row) const;
    void GetCellColor(int rowIndex, int column, const CRMViewRow* row, COLORREF& background,
                      COLORREF& text) const;
    int GetImageData(int rowIndex, int column, const CRMViewRow* row) const;

    // The text the item views show at that place (8-bit); empty outside the rows and columns.
    std::string GetDisplayText(int item, int column) const;

    // ---- the item model ----
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // ---- the view's notifications ----
    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyDataBefore(ENotifyKind kind, CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;

private:
    int ShownRowCount() const;
    void SetCount(int count);
    // The item count follows the view's shown rows; every cell is redrawn and the selection put
    // back by row id.
    void ShowRows();
    // After a change of some rows: the positions whose row moved or changed.
    void UpdateChangedRows();
    // Rows `first` to `end` - 1 changed: those on screen are redrawn, the host hears of the others.
    void RowsChanged(int first, int end);
    void RemoveAllColumns();
    void AppendColumn(int viewColumn);
    // The alignment role of a list column: its own alignment or its view column's.
    QVariant ColumnAlignment(int column) const;

    CRMComm* m_client = nullptr;
    CRMView* m_view = nullptr;
    CRMListModelHost* m_host = nullptr;
    CRMListCells* m_cells = nullptr;
    QItemSelectionModel* m_selection = nullptr;
    const CQRVImageList* m_images = nullptr;
    COLORREF m_textColour = RGB(0, 0, 0);
    COLORREF m_backgroundColour = RGB(255, 255, 255);
    int m_count = 0;
    bool m_rowNumbers = false;
    std::vector<std::string> m_chosen;
    std::vector<int> m_columnMap;
    std::vector<int> m_alignments;  // by list column (the row numbers' included); 0: the view column's
    std::set<DWORD> m_selectedIds;
    std::string m_sortName;
    int m_sortDirection = 1;
    int m_positionIndex = -1;
    int m_statusIndex = -1;
    std::string m_activeText;
    std::string m_pendingLayout;
    // The shown rows when the view announced its change.
    std::vector<const CRMViewRow*> m_shownBefore;
};
