// CTable: the layout object of type code 1, the rows of one server result view on a print
// template page: a title band, a header row and a grid of data cells, one table column
// (CTableColumn) per chosen view column. The template decides the view (by name), the columns,
// their order, header texts, widths, colours, fonts and lines; the rows come live from a private
// view of the result-manager client while the document is edited, previewed or printed.
//
// Parts: the table holds its stored record (CTableRecord, TableRecord.h: what a save writes, and
// who writes it: the reader and the edits, never binding or painting; a member, read by anyone
// through Record(), written outside the table only by the writers CTableEditKey names through
// EditRecord(key) and by the in-place editing through CTableWriter), bound to a view through
// CTableBinding (TableBinding.h: the bound run, sorting, the special columns; it sees the record as
// const and hands back captions the columns show), edited in place by CTableEditing
// (TableEditing.h: the controls, drags and choices, one of the record's writers), and laid out and
// painted here. What binding, showing and the controls change is no edit: the captions and title
// shown, the bound id and the column under the pointer live beside the record.
//
// Binding: Connect asks the client for a new private view with the "UniqueID" of the print
// parameters (none: no view, the table draws frame, title and headers only). A table that follows
// the run being timed binds to that run's view on every NewCurrentRun and after reading.
//
// Rows over pages: with n rows per page, s the start row, c continuation copies of the table,
// p0 the table's own page (0 for a shared object) and k the page drawn, view row
//   row + (k - p0 - 1)·n + c·n·(k - 1) + s            (k taken as p0 + 1 when all rows fit in n)
// is shown, mirrored when reversed, and moved by n · copy number in a continuation copy. So page k
// of a shared table shows consecutive blocks of n rows in the table and then in its copies. A
// shared table of the document prints each row once, and is left off the paper on later pages
// that hold none of its rows (the pages another table goes on over), as is a continuation copy
// left without rows; one of the header or footer whose rows all fit shows them on every page.
// Where the view's rows come in titled groups under headings (each competitor's laps), a shared
// table or copy whose rows begin inside a group shows the group's heading again in its first
// row, and the rows after it follow one row later (tablepaper::ColumnStarts).
//
// On paper (printing, or the preview outside its edit mode) the columns are laid out to print
// by the rules of TablePaperRules.h: a merge's run columns the merge lacks take no room; a column
// too narrow for its widest value takes what it lacks from that room and from the room other
// columns hold beyond their widest values (GiveWay: a number is never cut, the name gives way
// first and only down to half its width); a header takes only room no value needs, and where it
// still lacks room it takes a second line where the band has one, or is shortened; columns
// reaching past the printable area (CDrawObjectServices::GetPrintableArea) give up their room
// beyond their widest values first and only then are narrowed in proportion, their texts
// shortened with an ellipsis. The record keeps the widths. What the columns' texts need is
// measured once for the rows of the view and kept until the view, its rows or the columns'
// texts and fonts change, so a print's pages do not each measure every row. In the edit
// mode the columns keep their widths, so that their lines can be dragged, and a table reaching
// past the printable area shows the part beyond hatched in red behind a red rule at the area's
// edge.
//
// Continuation copies are tables with a parent (linked by the part TableCopies.h): they draw from
// the parent's view with the parent's layout, are never stored as objects, and the parent's record
// keeps their positions.
// A copy position the window cannot make a copy for is kept and written back, so nothing stored
// is lost.
//
// Table record: after the common object record, as TableRecord.h describes it.
//
// Background picture: a bare file name inside the "Pictures" folder of the console's local folder,
// decoded by QImage (at most kPictureBytesMax bytes and kPictureSideMax pixels a side); anything
// else leaves the table without a picture.
//
// Failure: every operation adds "CTable::" and its name to the trace of a passing exception (the
// in-place editing's, mostly "CTableEditing::" and theirs).
// Ownership: the page or document owns the table and its copies; the table owns its columns and
// its picture. Threads: the user-interface thread, like its views.
#pragma once

#include <QtGui/QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/print/layout/DrawObject.h"
#include "console/print/layout/TableBinding.h"
#include "console/print/layout/TableCopies.h"
#include "console/print/layout/TableEditKey.h"
#include "console/print/layout/TableEditing.h"
#include "console/print/layout/TablePaperRules.h"
#include "console/print/layout/TableRecord.h"
#include "console/print/layout/TableWriter.h"

class CRMCell;
class CRMViewRow;
class QPainter;

class CTable : public CDrawObject, private CTableWriter {
public:
    static constexpr int kDefaultWidth = 200;
    static constexpr int kDefaultHeight = 100;
    static constexpr std::int64_t kPictureBytesMax = 16 * 1024 * 1024;
    static constexpr int kPictureSideMax = 4096;
    // Mark codes of cells.
    static constexpr int kMarkBoxed3 = 3;
    static constexpr int kMarkBoxed4 = 4;
    static constexpr int kMarkInverse = 5;
    static constexpr int kMarkBlue = 11;
    static constexpr int kMarkWholeRow = 12;
    static constexpr COLORREF kMarkBlueColour = RGB(90, 90, 255);
    static constexpr COLORREF kMarkRedColour = RGB(255, 55, 55);

    CTable(CRMComm* context, CDrawObjectServices* window, int type, int section);
    ~CTable() override;
    // A table is copied by Copy, and a continuation copy takes its parent's layout (TakeLayoutOf).
    CTable(const CTable&) = delete;
    CTable& operator=(const CTable&) = delete;
    // The stored record, for reading; for writing by the writers CTableEditKey names.
    const CTableRecord& Record() const override { return m_record; }
    CTableRecord& EditRecord(CTableEditKey /*writer*/) { return m_record; }

    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;
    BOOL Serialize(CPrintDatablock& block, DWORD version, BOOL save) override;
    void Draw(QPainter* dc, BOOL leftButton, int pageNumber) override;
    void Resize(const QPoint& point, QPainter* dc, DWORD handle) override;
    void DeleteThis() override;
    void NewCurrentRun() override;
    std::unique_ptr<CDrawObject> Copy() override;
    void SetFont(const SLogFont& font) override;
    void ReloadColumnNames() override;
    int NeedsNoOfPages() override;
    BOOL IsCopy() override { return m_copies.IsCopy() ? 1 : 0; }
    void Connect(const std::string& viewName, const CParameters* parameters) override;
    void OnDisconnect() override;
    // Shows another's view (a list's) in place of its own; the view's sorting is left alone.
    void UseView(CRMView* view);
    // Sorts its own view as a list sorts its view (the column's name and the direction; an empty
    // name sorts nothing), in place of the template's sorting: a list's selection prints in the
    // list's order. Takes effect when the view's structure arrives.
    void SortLike(const std::string& column, int ascending) { m_binding.SortLike(column, ascending); }

    // ---- editing in place (the control ids and places are those of TableEditRules.h) ----
    // The kinds of the colour combo's entries and of the font combo's (TableEditing.h).
    using enum CTableEditing::EColourKind;
    using enum CTableEditing::EFontKind;

    // Asks the operator for a colour or a font starting at the given one; false when cancelled.
    using ColourChooser = CTableEditing::ColourChooser;
    using FontChooser = CTableEditing::FontChooser;
    void SetColourChooser(ColourChooser chooser) { m_editing.SetColourChooser(std::move(chooser)); }
    void SetFontChooser(FontChooser chooser) { m_editing.SetFontChooser(std::move(chooser)); }

    // The delete, insert, delete-column, move and properties buttons and the colour and font
    // combos (the view column chooser comes with the view's structure).
    void MakeControls() override { m_editing.MakeControls(); }
    // Delete the table; insert a column after the current one (like the first, 100 wide);
    // delete the current column (the last one deletes the table); move it left or right (the
    // first place keeps its width); its properties dialog.
    void OnControlAction(int id) override { m_editing.OnControlAction(id); }
    // The chooser gives the current column a view column; the colour and font combos ask for a
    // colour or font of the entry's kind. Only with a context.
    void OnComboAction(int id, int comboIndex) override { m_editing.OnComboAction(id, comboIndex); }
    // TRUE when the column under the last mouse point is not the current one (or none is).
    BOOL NeedsUpdate(const QPoint& /*point*/) override { return m_editing.NeedsUpdate(); }
    // Over the column under the last mouse point, which becomes the current one.
    QPoint CalcControlPos(int id) override { return m_editing.CalcControlPos(id); }
    QRect CalcComboPos(int id) override { return m_editing.CalcComboPos(id); }
    // A colour of the colour combo's kinds; a table without columns keeps its colours.
    void SetDataColor(int kind, COLORREF colour) { m_editing.SetDataColor(kind, colour); }
    // The chooser gets the captions of the view's columns in view order; only with a view.
    void FillColumnCombo() { m_editing.FillColumnCombo(); }
    // One mouse move over the table, the button down or not: column widths and the title,
    // header and row heights follow drags of their lines; the cursor to show (tableedit ids).
    int ResizeBaseTableAttributes(const QPoint& point, QPainter* dc, BOOL dragging) {
        return m_editing.ResizeBaseTableAttributes(point, dc, dragging);
    }
    // Whether the column editor list may be laid over the table.
    BOOL IsAllowedToBeEdited() const { return m_editing.IsAllowedToBeEdited(); }
    int GetDraggedColumn() const { return m_editing.GetDraggedColumn(); }

    virtual void DrawRotated(QPainter* dc, BOOL leftButton, int pageNumber);
    // One cell of `column` in data row `row` of the page, in `cell` (layout units, edges).
    virtual void DrawCell(QPainter* dc, QRect cell, const CTableColumn* column, int row, int pageNumber,
                          COLORREF textColour, COLORREF backColour, DWORD format, BOOL leftButton);
    virtual void DrawTextBorder(QPainter* dc, QRect rect, const std::string& text, COLORREF colour,
                                DWORD format, BOOL leftButton);

    // The text and mark code a cell of the view shows: its own, or in a results view's position
    // columns the translated status of a competitor not running (or the class position when the
    // rows are sorted by class and the view has no status).
    std::string CellText(CRMView& view, const CRMViewRow& viewRow, int viewColumn, int& mark);

    // The captions of the columns whose widest value the sheet leaves too little room on paper
    // even when every other column has given way (the value prints shortened), in column order;
    // none for a table without rows or laid out rotated.
    std::vector<std::string> CutOnPaper() const;

    // A table made with the editor's tool: one column; with a selector the given run's view.
    void Initialize(CTableEditKey writer, int selector, int id);
    // The edits of the record from outside the table, each by a writer CTableEditKey names.
    // Replaces every column by one per key, looking like the former first column. Keys and
    // titles of unequal length are refused; a width missing for a key throws "vector".
    void SelectedColumns(CTableEditKey writer, const std::vector<int>& widths,
                         const std::vector<std::string>& keys, const std::vector<std::string>& titles);
    // The columns the column editor hands back: they replace the table's, the table widens to
    // `widthSum` when narrower.
    void TakeEditedColumns(CTableEditKey writer, std::vector<std::unique_ptr<CTableColumn>> columns,
                           int widthSum);
    // The column editor's list lies over the table while set; drawing leaves the table alone.
    BOOL GetListEditing() const { return m_listEditing; }
    void SetListEditing(BOOL on) { m_listEditing = on; }

    // A new continuation copy of this table; the caller places and owns it.
    std::unique_ptr<CTable> CreateCopy();
    // Asks the window for the continuation copies whose positions the record held; a position
    // the window makes no copy for is kept and stored again.
    void PlaceStoredCopies();
    // Gives every copy this table's layout, keeping its position.
    void UpdateLinkedCopies();

    int GetCurrentColumn() const { return m_currentColumn; }
    // The rows the box holds below the title, the headers, their rule and the border (at least
    // none); sizing the box sets rows per page to it.
    int RowsFitting() const;
    BOOL GetRotated() const { return m_rotated; }
    void SetRotated(BOOL on) { m_rotated = on; }
    // The title shown; emptied when rows arrive, while the record keeps its own.
    const std::string& GetTitleText() const { return m_titleText; }
    void SetTitleText(CTableEditKey /*writer*/, const std::string& text) {
        m_titleText = text;
        m_record.SetStoredTitleText(text);
    }
    // The local folder the "Pictures" folder is in.
    void SetPictureFolder(const std::string& folder) { m_pictureFolder = folder; }
    bool HasPicture() const { return !m_picture.isNull(); }
    // The run or merge bound to (Connect, the active run); the record keeps its own.
    int GetUniqueId() const { return m_binding.BoundId(); }
    // The property pages' choice: it binds and is stored.
    void SetUniqueId(CTableEditKey /*writer*/, int id) { SetStoredUniqueId(id); }
    const std::string& GetRunName() const { return m_binding.GetRunName(); }
    void SetRunName(const std::string& name) { m_binding.SetRunName(name); }
    const std::string& GetSortKey() const { return m_binding.SortKey(); }
    // Its continuation copies, or of a copy its parent and number (TableCopies.h).
    const CTableCopies& Copies() const { return m_copies; }

private:
    // Takes the layout of `source`, as a copy of it and the continuation copies show it: box,
    // lines, texts, fonts, colours, binding fields and copies of the columns; not the sort column,
    // the view, the copies or the place among them.
    void TakeLayoutOf(const CTable& source);
    void SetStoredUniqueId(int id) {
        m_binding.SetBoundId(id);
        m_record.SetStoredUniqueId(id);
    }
    // What the in-place editing may read and write (TableWriter.h).
    CTableRecord& EditRecord() override { return m_record; }
    // The one column insert: a column looking like the first, 100 wide, with the view column its
    // place suggests, at `at` (past the end: last); the stored total follows, a table laid out
    // flat widens by it when the columns reach past the box.
    void InsertColumn(std::size_t at) override;
    void SetBoxSize(int width, int height) override {
        m_width = width;
        m_height = height;
    }
    bool IsRotated() const override { return m_rotated != 0; }
    int CurrentColumn() const override { return m_currentColumn; }
    void SetCurrentColumn(int index) override { m_currentColumn = index; }
    // Deletes that column; a table laid out flat narrows by its width, a rotated one by its band.
    void DeleteColumn(std::size_t at) override;
    // Moves that column one place (CTableRecord::MoveColumn).
    void MoveColumn(std::size_t at, bool left) override;
    // The one rule of the stored total: the columns' sum; in a table laid out rotated, whose
    // columns are bands across the box, the box's width. Every edit of the columns or of a
    // rotated table's box ends here.
    void SettleTotalColumnWidth() override;

    // Gives a new column the view column that its place suggests for the view.
    void AutoAssignColumnType(CTableColumn* column);
    // Shows what the binding found of the view's columns.
    void ShowColumnsOf(const CRMView& view);
    void LoadPicture();
    QRect ToDevice(QPainter& dc, const QRect& layout) const;
    void Fill(QPainter& dc, int left, int top, int right, int bottom, COLORREF colour) const;
    void DrawBorder(QPainter& dc, int left, int top, int right, int bottom, int width, COLORREF colour,
                    int mode) const;
    void DrawLayoutText(QPainter& dc, const QRect& rect, const std::string& text, const SLogFont& font,
                        int size, int horizontal, COLORREF colour);
    void ShowBackgroundPicture(QPainter& dc);
    // The font the text layout service lays out in until the next one (a text border takes it).
    void SelectLayoutFont(const SLogFont& font);
    CRMView* DataView() const;
    // Whether the page shows a row of this table or copy: false for a shared table on a page past
    // its rows and for a continuation copy without rows there (the first page's table shows its
    // head even without rows).
    bool HasRowsOnPage(int pageNumber) const;
    // The rule that says which view row data row `row` of page `pageNumber` shows.
    tablepaper::SRowRule RowRule(int row, int pageNumber, const CRMView& view) const;
    // Where the columns of the table and its copies begin when the view's rows come in blocks
    // under headings (TablePaperRules.h); none where the formula splits the rows (no blocks, a
    // table of a page, the header's or footer's, reversed). Kept by the table whose view it is and
    // worked out again when the view, its rows or the split changed.
    const std::vector<tablepaper::SColumnStart>* ColumnStartsFor(const CRMView& view) const;
    // The widths the columns are drawn with (see the class notes): on paper or as the record has
    // them.
    std::vector<int> ShownWidths(bool onPaper) const;
    // The index of the name column (-1: none); what each column's widest value and caption of
    // `view` need, measured again only when the view, its rows or what the columns measure
    // changed (kept by the table whose view it is, for its continuation copies too).
    int NameColumn() const;
    const std::vector<tablepaper::SNeeds>& TextNeeds(CRMView& view) const;
    std::vector<tablepaper::SNeeds> MeasureTexts(CRMView& view) const;
    // What the measuring reads of the record, to tell when it must measure again.
    struct SMeasuredColumn {
        std::string key;
        int viewColumnIndex = -1;
        SLogFont cellFont;
        std::string headerText;
        SLogFont headerFont;
        bool operator==(const SMeasuredColumn&) const = default;
    };
    struct SMeasuredLook {
        std::vector<SMeasuredColumn> columns;
        int verticalLineWidth = 0;
        int headerLineWidth = 0;
        int borderWidth = 0;
        int headerHeight = 0;
        int verticalHeaders = 0;
        bool operator==(const SMeasuredLook&) const = default;
    };
    SMeasuredLook MeasuredLook() const;

    CTableRecord m_record;
    CTableBinding m_binding;
    int m_currentColumn = -1;
    BOOL m_rotated = 0;
    std::string m_titleText;
    std::string m_pictureFolder;
    QImage m_picture;
    CTableCopies m_copies{*this};
    BOOL m_listEditing = 0;
    // The width of the columns as the drawing in progress lays them out (whole-row cells reach
    // across it); -1 outside a drawing.
    int m_shownColumnWidth = -1;
    // The last measure of the texts: for which view, at which change of its rows, of which look.
    struct SMeasured {
        const CRMView* view = nullptr;
        unsigned long long change = 0;
        SMeasuredLook look;
        std::vector<tablepaper::SNeeds> needs;
    };
    mutable SMeasured m_measured;
    // The last split of the rows into columns: for which view, at which change, with which rows
    // per page and start row.
    struct SSplit {
        const CRMView* view = nullptr;
        unsigned long long change = 0;
        int rowsPerPage = 0;
        int startRow = 0;
        std::vector<tablepaper::SColumnStart> columns;
    };
    mutable SSplit m_split;
    // Counts the changes of the view's structure and rows the table was told of.
    unsigned long long m_viewChanges = 1;
    // Last: it refers to the table, which it edits through the writer.
    CTableEditing m_editing{*this, *this};
};
