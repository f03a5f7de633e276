// CTable: the layout object of type code 1, the rows of one server result view on a print
// template page: a title band, a header row and a grid of data cells, one table column
// (CTableColumn) per chosen view column. The template decides the view (by name), the columns,
// their order, header texts, widths, colours, fonts and lines; the rows come live from a private
// view of the result-manager client while the document is edited, previewed or printed.
//
// Binding: Connect asks the client for a new private view with the "UniqueID" of the print
// parameters (none: no view, the table draws frame, title and headers only). A table that follows
// the run being timed binds to that run's view on every NewCurrentRun and after reading.
//
// Rows over pages: with n rows per page, s the start row, c continuation copies of the table,
// p0 the table's own page (0 for a shared object) and k the page drawn, view row
//   row + (k - p0 - 1)·n + c·n·(k - 1) + s            (k taken as p0 + 1 when all rows fit in n)
// is shown, mirrored when reversed, and moved by n · copy number in a continuation copy. So page k
// of a shared table shows consecutive blocks of n rows in the table and then in its copies.
//
// Continuation copies are tables with a parent: they draw from the parent's view with the
// parent's layout, are never stored as objects, and the parent's record keeps their positions.
// A copy position the window cannot make a copy for is kept and written back, so nothing stored
// is lost.
//
// Table record (after the common object record; ints 4 bytes, strings one length byte): header
// height, column count, current column, draw while dragging, rows per page, header separators,
// 0, 0, row height, total column width, header line width, border width, horizontal line width,
// vertical line width, title height, picture name, text border, vertical headers, title text,
// title colour, text border colour, grid colour, 0, 0, unique id, 0, track section, competitor,
// lap, view name (13 on), sort column (16 on), underline width (20 on), picture marker 0 (only
// with a picture name), title font, number of columns, the column records from the last column to
// the first, number of copies and their left/top pairs (15 on), 0, follow active run, start row,
// reversed, mark special fields, 65535 (read from 5 on), 0 (read from 8 on), results sorting
// (19 on). The writer always writes the newest form. What binding, showing and the controls
// change is no edit: the captions and title shown, the bound id and the column under the pointer
// go back as they were read unless the operator changed them. Counts are checked against the
// bytes left before anything is made, so a damaged record is refused without allocating for it.
//
// Background picture: a bare file name inside the "Pictures" folder of the console's local folder,
// decoded by QImage (at most kPictureBytesMax bytes and kPictureSideMax pixels a side); anything
// else leaves the table without a picture.
//
// Failure: every operation adds "CTable::" and its name to the trace of a passing exception.
// Ownership: the page or document owns the table and its copies; the table owns its columns and
// its picture. Threads: the user-interface thread, like its views.
#pragma once

#include <QtGui/QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Parameters.h"
#include "console/print/layout/DrawObject.h"

class CRMCell;
class CRMViewRow;
class QPainter;

// One column of a table: the view column it shows (by key, or by index for records before
// version 14), its header text, width, alignments, formats, fonts and colours.
class CTableColumn {
public:
    static constexpr int kDefaultWidth = 100;
    static constexpr int kFormatCentredVertically = 4;
    static constexpr int kFormatBottom = 8;

    CTableColumn();
    CTableColumn(const CTableColumn& other);
    // Takes the look of `other`: the four colours, the header format, both fonts and the width;
    // keeps its own key, texts, index and alignments.
    CTableColumn& operator=(const CTableColumn& other);
    // Everything, the key, texts, index and alignments too.
    void CopyAll(const CTableColumn& other);

    // The column record of the given version; reading shows a stored header text as its
    // translation, writing gives back each caption as it was read unless it was edited.
    void Serialize(CPrintDatablock& block, DWORD version, BOOL save);

    // A field as the record holds it (a caption mostly as a language key) and as the column last
    // showed it without an edit. A field still showing so is written back as it was read:
    // binding a table to a view changes nothing stored, and a key stays a key, printed in the
    // language of whoever prints the report.
    template <class T>
    struct SKept {
        T stored{};
        T shown{};
        // Read from a record or chosen by the operator.
        bool known = false;
        // What the record gets for a field that now shows `current`.
        const T& Written(const T& current) const { return current == shown ? stored : current; }
        void Take(const T& record, const T& showing) {
            stored = record;
            shown = showing;
            known = true;
        }
        // Binding shows `value` in `field`; what is stored stays, unless nothing was or the
        // operator had changed the field: then `standsFor` is stored for what is now shown.
        void Show(T& field, const T& value, const T& standsFor) {
            if (!known || field != shown)
                Take(standsFor, value);
            else
                shown = value;
            field = value;
        }
    };
    // The bound view column's caption and alignment are shown (binding: no edit).
    void ShowView(const std::string& caption, int alignment);
    // The header text alone (the captions reloaded in another language).
    void ShowHeaderCaption(const std::string& caption);
    // The operator chose the view column `viewKey`: its key is stored for both captions, its
    // caption shown, its alignment taken for the header and the cells.
    void ChooseView(const std::string& viewKey, const std::string& caption, int alignment);
    // Forgets what a record held: every field is stored as it is.
    void ForgetRecord();

    std::string key;
    int viewColumnIndex = -1;
    std::string viewTitle;
    std::string headerText;
    int width = kDefaultWidth;
    int headerAlignment = 0;
    int headerFormat = kFormatCentredVertically;
    int cellAlignment = 0;
    int cellFormat = kFormatCentredVertically;
    SLogFont headerFont;
    SLogFont cellFont;
    COLORREF headerTextColour = RGB(0, 0, 0);
    COLORREF cellTextColour = RGB(0, 0, 0);
    COLORREF headerBackColour = RGB(175, 175, 175);
    COLORREF cellBackColour = RGB(255, 255, 255);
    SKept<std::string> storedViewTitle;
    SKept<std::string> storedHeaderText;
    SKept<int> storedHeaderAlignment;
    SKept<int> storedCellAlignment;
};

class CTable : public CDrawObject {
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

    // Which view row a cell shows (see the header); -1 for none.
    struct SRowRule {
        int row = 0;          // data row within the table on the page
        int pageNumber = 1;   // the page drawn
        int ownPage = 0;      // p0: the table's page, 0 for a shared object
        int rowsPerPage = 0;  // n
        int startRow = 0;     // s
        int copies = 0;       // c: continuation copies of the parent (or this) table
        int viewRows = 0;     // N
        bool reversed = false;
        int copyNumber = -1;  // -1 for an ordinary table
        int parentRowsPerPage = 0;
    };
    static int ViewRowIndex(const SRowRule& rule);
    // Pages a shared table needs for N rows (0 when it needs none of its own).
    static int PagesNeeded(int viewRows, int rowsPerPage, int startRow, int copies);
    // A view column's alignment byte (0 left, 1 right, 2 centred) as the table's code.
    static int MapAlignment(BYTE viewAlignment);

    CTable(CRMComm* context, CDrawObjectServices* window, int type, int section);
    ~CTable() override;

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
    BOOL IsCopy() override { return m_parent != nullptr; }
    void Connect(const std::string& viewName, const CParameters* parameters) override;
    void OnDisconnect() override;
    // Shows another's view (a list's) in place of its own; the view's sorting is left alone.
    void UseView(CRMView* view);
    // Sorts its own view as a list sorts its view (the column's name and the direction; an empty
    // name sorts nothing), in place of the template's sorting: a list's selection prints in the
    // list's order. Takes effect when the view's structure arrives.
    void SortLike(const std::string& column, int ascending) {
        m_listSortKey = column;
        m_listAscending = ascending;
    }

    // ---- editing in place (the control ids and places are those of TableEditRules.h) ----
    // Pictures of the in-place controls, normal and pushed.
    static constexpr DWORD kInsertPicture = 1077;
    static constexpr DWORD kInsertPushedPicture = 1076;
    static constexpr DWORD kMoveLeftPicture = 1079;
    static constexpr DWORD kMoveLeftPushedPicture = 1078;
    static constexpr DWORD kMoveRightPicture = 1081;
    static constexpr DWORD kMoveRightPushedPicture = 1080;
    static constexpr DWORD kPropertiesPicture = 1083;
    static constexpr DWORD kPropertiesPushedPicture = 1082;
    static constexpr DWORD kColoursPicture = 1084;
    static constexpr DWORD kColoursPushedPicture = 1085;
    static constexpr DWORD kFontsPicture = 1087;
    static constexpr DWORD kFontsPushedPicture = 1086;
    static constexpr DWORD kChooserPicture = 1075;
    static constexpr DWORD kChooserPushedPicture = 1074;
    // The kinds of the colour combo's entries, in list order, and of the font combo's.
    enum EColourKind { kHeaderText, kHeaderBack, kCellText, kCellBack, kGrid, kTextBorder, kTitle };
    enum EFontKind { kHeaderFonts, kCellFonts, kTitleFont };

    // Asks the operator for a colour or a font starting at the given one; false when cancelled.
    using ColourChooser = std::function<bool(COLORREF&)>;
    using FontChooser = std::function<bool(SLogFont&)>;
    void SetColourChooser(ColourChooser chooser) { m_colourChooser = std::move(chooser); }
    void SetFontChooser(FontChooser chooser) { m_fontChooser = std::move(chooser); }

    // The delete, insert, delete-column, move and properties buttons and the colour and font
    // combos (the view column chooser comes with the view's structure).
    void MakeControls() override;
    // Delete the table; insert a column after the current one (like the first, 100 wide);
    // delete the current column (the last one deletes the table); move it left or right (the
    // first place keeps its width); its properties dialog.
    void OnControlAction(int id) override;
    // The chooser gives the current column a view column; the colour and font combos ask for a
    // colour or font of the entry's kind. Only with a context.
    void OnComboAction(int id, int comboIndex) override;
    // TRUE when the column under the last mouse point is not the current one (or none is).
    BOOL NeedsUpdate(const QPoint& point) override;
    // Over the column under the last mouse point, which becomes the current one.
    QPoint CalcControlPos(int id) override;
    QRect CalcComboPos(int id) override;
    // A colour of the colour combo's kinds; a table without columns keeps its colours.
    void SetDataColor(int kind, COLORREF colour);
    // The chooser gets the captions of the view's columns in view order; only with a view.
    void FillColumnCombo();
    // The column properties dialog for that column (nothing for an index naming none).
    void ChangeHeader(int column);
    // One mouse move over the table, the button down or not: column widths and the title,
    // header and row heights follow drags of their lines; the cursor to show (tableedit ids).
    int ResizeBaseTableAttributes(const QPoint& point, QPainter* dc, BOOL dragging);
    // Whether the column editor list may be laid over the table.
    BOOL IsAllowedToBeEdited() const;
    const QPoint& GetMousePoint() const { return m_mousePoint; }
    int GetDraggedColumn() const { return m_draggedColumn; }

    virtual void DrawRotated(QPainter* dc, BOOL leftButton, int pageNumber);
    // One cell of `column` in data row `row` of the page, in `cell` (layout units, edges).
    virtual void DrawCell(QPainter* dc, QRect cell, CTableColumn* column, int row, int pageNumber,
                          COLORREF textColour, COLORREF backColour, DWORD format, BOOL leftButton);
    virtual void DrawTextBorder(QPainter* dc, QRect rect, const std::string& text, COLORREF colour,
                                DWORD format, BOOL leftButton);

    // The text and mark code a cell of the view shows: its own, or in a results view's position
    // columns the translated status of a competitor not running (or the class position when the
    // rows are sorted by class and the view has no status).
    std::string CellText(CRMView& view, const CRMViewRow& viewRow, int viewColumn, int& mark);

    // A table made with the editor's tool: one column; with a selector the given run's view.
    void Initialize(int selector, int id);
    // Gives a new column the view column that its place suggests for the view.
    void AutoAssignColumnType(CTableColumn* column);
    // Replaces every column by one per key, looking like the former first column. Keys and
    // titles of unequal length are refused; a width missing for a key throws "vector".
    void SelectedColumns(const std::vector<int>& widths, const std::vector<std::string>& keys,
                         const std::vector<std::string>& titles);
    void AddTableColumn();
    int GetTotalColumnWidth() const;
    // The columns the column editor hands back: they replace the table's, the table widens to
    // `widthSum` when narrower and the remembered column count follows.
    void TakeEditedColumns(std::vector<std::unique_ptr<CTableColumn>> columns, int widthSum);
    // The column editor's list lies over the table while set; drawing leaves the table alone.
    BOOL GetListEditing() const { return m_listEditing; }
    void SetListEditing(BOOL on) { m_listEditing = on; }
    const CParameters& GetViewParameters() const { return m_viewParameters; }

    // The layout (see operator= in the class notes): box, lines, texts, fonts, colours, binding
    // fields and copies of the columns; not the sort column.
    CTable& operator=(const CTable& source);
    // A new continuation copy of this table; the caller places and owns it.
    std::unique_ptr<CTable> CreateCopy();
    // Asks the window for the continuation copies whose positions the record held; a position
    // the window makes no copy for is kept and stored again.
    void PlaceStoredCopies();
    // Gives every copy this table's layout, keeping its position.
    void UpdateLinkedCopies();

    // Fields.
    std::vector<std::unique_ptr<CTableColumn>>& Columns() { return m_columns; }
    int GetColumnCount() const { return m_columnCount; }
    int GetCurrentColumn() const { return m_currentColumn; }
    int GetRowsPerPage() const { return m_rowsPerPage; }
    void SetRowsPerPage(int n) { m_rowsPerPage = n; }
    // The rows the box holds below the title, the headers, their rule and the border (at least
    // none); sizing the box sets rows per page to it.
    int RowsFitting() const;
    int GetStartRow() const { return m_startRow; }
    void SetStartRow(int s) { m_startRow = s; }
    int GetRowHeight() const { return m_rowHeight; }
    void SetRowHeight(int r) { m_rowHeight = r; }
    int GetTitleHeight() const { return m_titleHeight; }
    void SetTitleHeight(int t) { m_titleHeight = t; }
    int GetHeaderHeight() const { return m_headerHeight; }
    void SetHeaderHeight(int h) { m_headerHeight = h; }
    void SetLineWidths(int vertical, int horizontal, int border, int header, int underline);
    BOOL GetReversed() const { return m_reversed; }
    void SetReversed(BOOL on) { m_reversed = on; }
    BOOL GetMarkSpecialFields() const { return m_markSpecialFields; }
    void SetMarkSpecialFields(BOOL on) { m_markSpecialFields = on; }
    BOOL GetRotated() const { return m_rotated; }
    void SetRotated(BOOL on) { m_rotated = on; }
    BOOL GetVerticalHeaders() const { return m_verticalHeaders; }
    void SetVerticalHeaders(BOOL on) { m_verticalHeaders = on; }
    BOOL GetFollowActiveRun() const { return m_followActiveRun; }
    void SetFollowActiveRun(BOOL on) { m_followActiveRun = on; }
    const std::string& GetTitleText() const { return m_titleText; }
    void SetTitleText(const std::string& text) { m_titleText = m_storedTitleText = text; }
    COLORREF GetGridColour() const { return m_gridColour; }
    void SetGridColour(COLORREF colour) { m_gridColour = colour; }
    const SLogFont& GetTitleFont() const { return m_titleFont; }
    const std::string& GetViewName() const { return m_viewName; }
    void SetViewName(const std::string& name) { m_viewName = name; }
    int GetUniqueId() const { return m_uniqueId; }
    int GetSortColumn() const { return m_sortColumn; }
    const std::string& GetSortKey() const { return m_sortKey; }
    int GetResultsSorting() const { return m_resultsSorting; }
    const std::string& GetPictureName() const { return m_pictureName; }
    void SetPictureName(const std::string& name) { m_pictureName = name; }
    // The local folder the "Pictures" folder is in.
    void SetPictureFolder(const std::string& folder) { m_pictureFolder = folder; }
    bool HasPicture() const { return !m_picture.isNull(); }
    // The binding and line fields the table's property pages read and write.
    const std::vector<std::unique_ptr<CTableColumn>>& Columns() const { return m_columns; }
    // The property pages' choice: it binds and is stored.
    void SetUniqueId(int id) { m_uniqueId = m_storedUniqueId = id; }
    // What the record holds; binding (Connect, the active run) leaves it.
    int GetStoredUniqueId() const { return m_storedUniqueId; }
    const std::string& GetRunName() const { return m_runName; }
    void SetRunName(const std::string& name) { m_runName = name; }
    int GetCompetitor() const { return m_competitor; }
    void SetCompetitor(int id) { m_competitor = id; }
    int GetTrackSection() const { return m_trackSection; }
    void SetTrackSection(int section) { m_trackSection = section; }
    int GetLap() const { return m_lap; }
    void SetLap(int lap) { m_lap = lap; }
    void SetSortColumn(int column) { m_sortColumn = column; }
    void SetResultsSorting(int sorting) { m_resultsSorting = sorting; }
    int GetVerticalLineWidth() const { return m_verticalLineWidth; }
    int GetHorizontalLineWidth() const { return m_horizontalLineWidth; }
    int GetBorderWidth() const { return m_borderWidth; }
    int GetHeaderLineWidth() const { return m_headerLineWidth; }
    int GetUnderlineWidth() const { return m_underlineWidth; }
    BOOL GetTextBorder() const { return m_textBorder; }
    void SetTextBorder(BOOL on) { m_textBorder = on; }
    CTable* GetParent() const { return m_parent; }
    int GetCopyNumber() const { return m_copyNumber; }
    const std::vector<CTable*>& GetLinkedCopies() const { return m_linkedCopies; }
    // Copy positions read that no copy was made for (yet); written back with the copies'.
    const std::vector<QPoint>& GetUnplacedCopies() const { return m_unplacedCopies; }

private:
    // The chooser takes the look of a column's header.
    void ChooserTakesHeaderLook(const CTableColumn& column);
    // The column under the last mouse point becomes the current one.
    void TakeColumnUnderMouse(int index);
    void MoveCurrentColumn(bool left);
    void DeleteCurrentColumn();
    void InsertColumn();
    void ChooseViewColumn(int index);
    void ChooseColour(int kind);
    void ChooseFonts(int kind);
    // The captions and alignments of the view's columns that the table's columns name.
    void TakeColumnsOf(CRMView& view);
    // TakeColumnsOf through the window, which counts it as no edit of the template.
    void BindColumnsTo(CRMView& view);
    // The name of the run or merge the table is bound to; empty when the client has none.
    std::string BoundName() const;
    void SerializeSave(CPrintDatablock& block, DWORD version);
    void SerializeLoad(CPrintDatablock& block, DWORD version);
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

    std::vector<std::unique_ptr<CTableColumn>> m_columns;
    int m_columnCount = 0;
    int m_currentColumn = -1;
    int m_storedCurrentColumn = -1;
    int m_totalColumnWidth = 14;
    int m_rowHeight = 20;
    int m_titleHeight = 50;
    int m_headerHeight = 20;
    int m_verticalLineWidth = 0;
    int m_horizontalLineWidth = 0;
    int m_borderWidth = 0;
    int m_headerLineWidth = 0;
    int m_underlineWidth = 0;
    BOOL m_headerSeparators = 1;
    BOOL m_drawWhileDragging = 1;
    BOOL m_verticalHeaders = 0;
    BOOL m_rotated = 0;
    std::string m_pictureName;
    COLORREF m_titleColour = RGB(0, 0, 0);
    COLORREF m_textBorderColour = RGB(0, 0, 0);
    COLORREF m_gridColour = RGB(0, 0, 0);
    std::string m_titleText;
    std::string m_storedTitleText;
    std::string m_pictureFolder;
    QImage m_picture;
    int m_lap = -1;
    int m_rowsPerPage = 0;
    BOOL m_textBorder = 0;
    SLogFont m_titleFont;
    std::string m_viewName;
    int m_uniqueId = 0;
    int m_storedUniqueId = 0;
    std::string m_runName;
    int m_trackSection = -1;
    int m_competitor = -1;
    CParameters m_viewParameters;
    std::vector<CTable*> m_linkedCopies;
    std::vector<QPoint> m_unplacedCopies;
    CTable* m_parent = nullptr;
    int m_copyNumber = -1;
    int m_sortColumn = -1;
    int m_statusColumn = -1;
    int m_positionColumn = -1;
    int m_classPositionColumn = -1;
    std::string m_sortKey;
    // The printing list's sorting; it is no part of the template.
    std::optional<std::string> m_listSortKey;
    int m_listAscending = 1;
    int m_startRow = 0;
    BOOL m_followActiveRun = 0;
    BOOL m_reversed = 0;
    BOOL m_markSpecialFields = 0;
    int m_resultsSorting = -1;
    BOOL m_listEditing = 0;
    // Editing in place.
    QPoint m_mousePoint;
    QPoint m_resizeOrigin;
    int m_draggedColumn = -1;
    bool m_titleDrag = false;
    bool m_headerDrag = false;
    bool m_rowDrag = false;
    ColourChooser m_colourChooser;
    FontChooser m_fontChooser;
};
