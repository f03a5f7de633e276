// CRMListCtrl: the list in which the console shows one view of its result-manager client (the
// results of a run, merged results, competitor lists...): the library's report list
// (CQRVListCtrl) over a CRMListModel, which holds the view, the chosen columns, the sort column
// and the selection by row id (see RMListModel.h). The list adds what needs a window: the header's
// sort mark, header clicks, repainting, and the saved layout of its columns in the profile under
// section "ListCtrl":
//   <name>Columns      the chosen names joined with "|" (only when names are chosen)
//   <name>ColumnWidth  32-bit little-endian widths in list column order (at most 256)
//   <name>ColumnOrder  the list column at each screen position (CQRVListCtrl)
// A layout loaded before the view's columns exist is applied again when they arrive.
//
// Derived lists give their own cell texts, colours and row pictures by overriding GetCellData,
// GetCellColor and GetImageData (the picture list is theirs: SetImageList).
//
// Ownership: the list owns its model; the client owns the view. Threads: the user-interface
// thread only.
#pragma once

#include <QtCore/QString>

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "console/resultcontrols/RMListModel.h"
#include "controls/QRVListCtrl.h"

class CRMListCtrl : public CQRVListCtrl, public CRMListModelHost, public CRMListCells {
    Q_OBJECT

public:
    explicit CRMListCtrl(QWidget* parent = nullptr);
    ~CRMListCtrl() override;

    // Stores the client and sets the empty-list text; does not connect.
    void SetRMComm(CRMComm* client);
    CRMComm* GetRMComm() const { return m_model->GetRMComm(); }
    CRMListModel* GetModel() const { return m_model; }
    CRMView* GetView() const { return m_model->GetView(); }

    virtual void Connect(const std::string& viewName, int privateFlag, const CParameters& parameters,
                         int groups);
    virtual void Connect(const std::string& viewName, int privateFlag, int groups);
    virtual void Disconnect();
    void Clear();
    virtual void InsertColumns();
    virtual void UpdateAll();

    using CQRVListCtrl::SetSortColumn;
    void SetSortColumn(const std::string& name, int direction);
    void FilterOnCellValue(const std::vector<std::string>& names, const std::vector<std::string>& values,
                           int mode, int flag);
    void FilterOnCellValues(const std::string& name, const std::string& value, int mode, int flag,
                            int unused);
    void Reset();

    // The row id at that position; 0xFFFFFFFF past the shown rows.
    DWORD RowGetID(int item) const { return m_model->RowGetID(item); }
    void SelectAllRows(bool on);
    void GetSelectedRows() { m_model->GetSelectedRows(); }
    void SetSelectedRows() { m_model->SetSelectedRows(); }
    // A click on the header column at list column `column`.
    virtual void OnColumnClick(int column);

    // ---- the chosen columns and their saved layout ----
    void AddColumnIndex(const std::string& name, bool rebuild) { m_model->AddColumnIndex(name, rebuild); }
    void InsertColumnIndex(const std::string& name);
    void RemoveColumnIndex(const std::string& name) { m_model->RemoveColumnIndex(name); }
    void RemoveMatchingColumns(const std::string& text) { m_model->RemoveMatchingColumns(text); }
    bool ColumnIsVisible(const std::string& name) const { return m_model->ColumnIsVisible(name); }
    void DeleteSelectedColumns() { m_model->DeleteSelectedColumns(); }
    void LoadColumns(const std::string& listName, bool clearFirst);
    // The same, with `defaults` chosen where nothing was saved under the name yet (instead of
    // every column of the view, internal ones included).
    void LoadColumns(const std::string& listName, bool clearFirst, const std::vector<std::string>& defaults);
    void SaveColumnWidth(const std::string& listName);
    void SaveColumns(const std::string& listName);
    // The names of the shown columns in screen order (every shown view column's name when none
    // are chosen and `all`); `names` is left alone when the list has no columns.
    void GetSelectedColumnNames(std::vector<std::string>& names, bool all);
    // The header captions in screen order, appended to `captions`.
    void GetSelectedColumnNames(std::vector<std::string>& captions);
    // The column widths in screen order, each plus 1 (scaled: divided by the font height / -11).
    void GetSelectedColumnWidths(std::vector<int>& widths, bool scaled);

    // The pictures GetImageData indexes; the owner's, it must outlive the list.
    void SetImageList(const CQRVImageList* images) {
        m_model->SetImageList(images);
        m_fitMargin = -1;
    }
    void SetColors(COLORREF text, COLORREF background);
    // A leading "#" column with the row numbers (RMListModel.h).
    void SetRowNumbers(bool on) { m_model->SetRowNumbers(on); }

    // ---- hooks of derived lists ----
    virtual std::string GetCellData(int rowIndex, int column, const CRMViewRow* row);
    virtual void GetCellColor(int rowIndex, int column, const CRMViewRow* row, COLORREF& background,
                              COLORREF& text);
    virtual int GetImageData(int rowIndex, int column, const CRMViewRow* row);

    // How often the window was repainted whole with erasing (the empty-list text came or went).
    int GetErasedRepaints() const { return m_erasedRepaints; }

protected:
    void changeEvent(QEvent* event) override;
    // CRMListModelHost
    void OnListStructure(const std::string& pendingLayout) override;
    void OnListSortColumn(const std::string& caption, int direction) override;
    void OnListCount(int before, int after) override;
    std::pair<int, int> ShownRows() const override;
    void OnListRowsUnseen(int first, int last) override;
    // CRMListCells: the hooks above, reached from the model.
    std::string GetCellText(int rowIndex, int column, const CRMViewRow* row) override;
    void GetCellColours(int rowIndex, int column, const CRMViewRow* row, COLORREF& background,
                        COLORREF& text) override;
    int GetCellImage(int rowIndex, int column, const CRMViewRow* row) override;

private:
    // Each list column as wide as its view column says, and at least as its caption.
    void ApplyColumnWidths(int first, int last);
    // The first column, beside its pictures, at least as wide as the widest text of the rows
    // `firstRow` to `lastRow` (a number column shows its numbers whole); it only grows. Each text
    // is measured once (its width is kept), and the cell's room around its text once per font,
    // style and picture list: a passing changes rows many thousand times a second, their first
    // column's texts seldom.
    void FitPictureColumn(int firstRow, int lastRow);
    int GetFirstColumnTextWidth(const std::string& text);
    // The width of a cell that shows `text` (8-bit) whole in the list's font.
    int GetTextCellWidth(const std::string& text) const;
    // The screen order of the view's columns (the row numbers left out), by view-column position.
    std::vector<int> ViewColumnOrder() const;
    std::vector<int> GetListColumnWidths() const;

    CRMListModel* m_model;
    int m_erasedRepaints = 0;
    // The first column's room beside its text (-1: not measured yet) and the widths of the texts
    // measured there, for the list's font.
    int m_fitMargin = -1;
    std::unordered_map<std::string, int> m_fitWidths;
};
