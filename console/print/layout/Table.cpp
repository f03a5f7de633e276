/*
 * Lays out, draws and edits a printed table whose rows come from a view of timing data, either as
 * a grid or rotated with one line per column. The record holds the stored layout and the binding
 * holds the run and view. Notifications bump m_viewChanges, which dates the cached text measures
 * and column splits that the next drawing uses. A table can have linked continuation copies: they
 * own no view, read rows through the parent and take its layout again after each change. Code that
 * alters columns or size must settle the total column width and then refresh the copies.
 */
#include "console/print/layout/Table.h"

#include <QtCore/QFileInfo>
#include <QtGui/QFontMetrics>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "client/RMComm.h"
#include "client/RMView.h"
#include "common/ProgramContext.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/TableEditRules.h"
#include "console/print/text/TLTextServices.h"
#include "controls/QRVBufferDC.h"
#include "controls/QRVEdges.h"
#include "controls/TextCodec.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace {

// DrawCell and DrawTextBorder take the horizontal alignment from a format's low two bits with "&
// 3". This value leaves those bits alone, so it can be combined with a column's alignment.
constexpr int kFormatSingleLine = 0x20;
// Replaces a cell's format when it is stretched over the whole row; 0x24 & 3 is 0, so the column's
// own alignment bits are dropped.
constexpr int kFormatWholeRow = 0x24;
constexpr int kFormatTitle = 37;

// The sum reaches 765 only when all three parts are 255, so no other colour passes. Callers treat
// white as "no background" and fill nothing, which lets the background picture show through.
bool IsWhite(COLORREF colour) {
    return GetRValue(colour) + GetGValue(colour) + GetBValue(colour) == 765;
}

int Count(const std::string& text, char c) {
    return static_cast<int>(std::count(text.begin(), text.end(), c));
}

// Gives the default key for a column by its zero-based place: place 3 of "lgView_Race" is
// "lgHeader_Laps". A negative place, a place past the end of the list or any other view gives an
// empty string, which AutoAssignColumnType takes as "assign nothing".
std::string KeyForPlace(const std::string& view, int place) {
    static const char* const qualify[] = {"lgHeader_Pos",     "lgHeader_No",     "lgHeader_Name",
                                          "lgHeader_BestSpd", "lgHeader_In_Lap", "lgHeader_2nd_Spd",
                                          "lgHeader_LastSpd", "lgHeader_Diff"};
    static const char* const race[] = {"lgHeader_Pos",     "lgHeader_No",   "lgHeader_Name",
                                       "lgHeader_Laps",    "lgHeader_Diff", "lgHeader_BestSpd",
                                       "lgHeader_SincePit"};
    if (place < 0)
        return {};
    if (view == "lgView_Qualify" && place < 8)
        return qualify[place];
    if (view == "lgView_Race" && place < 7)
        return race[place];
    return {};
}

// In these views CellText may put a status or a class position where the position would stand;
// cells of other views are shown as they are.
bool IsResultsView(const std::string& name) {
    return name == "lgView_Results" || name == "lgView_MergeResults";
}

}  // namespace

// ---- laying out on paper ----

bool CTable::HasRowsOnPage(int pageNumber) const {
    // Only a document table on page number 0 follows the rows from page to page; one tied to a
    // page or standing in another section is drawn regardless. Without a view the answer is also
    // yes, so that the empty layout stays visible.
    const CTable& owner = m_copies.Owner();
    CRMView* view = DataView();
    if (owner.GetPageNumber() != 0 || owner.GetSection() != kSectionDocument || view == nullptr)
        return true;
    // The original is drawn on the first page even when the view has no rows, so its title and
    // headers still appear. A copy gets no such exception.
    if (!m_copies.IsCopy() && pageNumber <= 1)
        return true;
    // The first row is the earliest of a column's rows (a reversed table's is the latest, and
    // its copies show none).
    return tablepaper::ViewRowIndex(RowRule(0, pageNumber, *view)) >= 0;
}

// Collects what the page rule needs to turn a line of the table into a row of the view. Rows per
// page, start row and direction come from this table, while the number of copies, the parent's
// rows per page and repetition come from the owner. The columns pointer leads into the owner's
// cached split, so a rule should be used at once and not kept across a change of rows.
tablepaper::SRowRule CTable::RowRule(int row, int pageNumber, const CRMView& view) const {
    const CTable& owner = m_copies.Owner();
    tablepaper::SRowRule rule;
    rule.row = row;
    rule.pageNumber = pageNumber;
    rule.ownPage = GetPageNumber();
    rule.rowsPerPage = m_record.GetRowsPerPage();
    rule.startRow = m_record.GetStartRow();
    rule.copies = static_cast<int>(owner.m_copies.Count());
    rule.viewRows = static_cast<int>(view.GetRows().size());
    rule.reversed = m_record.GetReversed() != 0;
    // -1 marks the original; a copy passes its own number, by which the rule picks its share of
    // the rows.
    rule.copyNumber = m_copies.IsCopy() ? m_copies.Number() : -1;
    rule.parentRowsPerPage = owner.m_record.GetRowsPerPage();
    rule.repeats = owner.GetSection() != kSectionDocument;
    rule.columns = ColumnStartsFor(view);
    return rule;
}

// Tells at which view row each printed column of a grouped view starts, so that group headings can
// be taken into account. Null means that rows simply follow one another: the table is tied to a
// page, repeats, is reversed, or the view has no groups. The result lives in the owner's m_split
// and is shared by the original and its copies.
const std::vector<tablepaper::SColumnStart>* CTable::ColumnStartsFor(const CRMView& view) const {
    const CTable& owner = m_copies.Owner();
    if (owner.GetPageNumber() != 0 || owner.GetSection() != kSectionDocument ||
        owner.m_record.GetReversed() != 0 || view.GetGroupRows() == 0 || view.GetGroups().empty())
        return nullptr;
    SSplit& split = owner.m_split;
    const int rowsPerPage = owner.m_record.GetRowsPerPage();
    const int startRow = owner.m_record.GetStartRow();
    // The view's address alone is not enough to trust the cached split: the same view can receive
    // new rows, and a new view can be given an old address. The change counter covers both, and
    // the other two values cover edits of the layout.
    if (split.view != &view || split.change != owner.m_viewChanges || split.rowsPerPage != rowsPerPage ||
        split.startRow != startRow) {
        std::vector<tablepaper::SBlockRow> rows;
        rows.reserve(view.GetRows().size());
        const auto& groups = view.GetGroups();
        for (const CRMViewRow* row : view.GetRows()) {
            // A group counts only if the view also knows it; a row with an unknown group is passed
            // on with -1, like a row without one.
            const DWORD group = row->GetGroupID();
            const bool titled = group != CRMViewRow::kOwnRow && groups.count(group) != 0;
            const bool heading = row->GetRowID() == CRMViewRow::kOwnRow;
            // Stays true until a cell with text is found, so a row whose cells are all missing or
            // empty is blank. Headings skip the search and also keep true, and are told apart by
            // the heading flag.
            bool blank = true;
            for (int i = 0; blank && !heading && i < row->GetCellCount(); ++i)
                if (const CRMCell* cell = row->GetCell(i))
                    blank = cell->GetText().empty();
            // The blank row before a heading belongs to no block.
            rows.push_back({titled ? static_cast<long long>(group) : -1, heading && titled, blank});
        }
        split.columns = tablepaper::ColumnStarts(rows, rowsPerPage, startRow);
        split.view = &view;
        split.change = owner.m_viewChanges;
        split.rowsPerPage = rowsPerPage;
        split.startRow = startRow;
    }
    return &split.columns;
}

// Gives one width per column, in column order. Off paper these are the stored widths. On paper
// they are adjusted in sequence: absent run columns drop to 0, cut texts get room, the remaining
// run columns share what was freed, and the result is fitted to the printable area. The record is
// not changed, so printing leaves the template as it was.
std::vector<int> CTable::ShownWidths(bool onPaper) const {
    std::vector<int> widths;
    widths.reserve(m_record.Columns().size());
    for (const CTableColumn* column : m_record.Columns())
        widths.push_back(column->width);
    if (!onPaper)
        return widths;
    // A merge of fewer runs than the template has run columns for: the room of those it lacks
    // goes to a cut name first (GiveWay), then the runs it has share it, each up to twice its own
    // width.
    CRMView* view = DataView();
    std::vector<std::size_t> shown;
    int freed = 0;
    if (view != nullptr && view->GetName() == "lgView_MergeResults" && view->ColumnGetCount() > 0) {
        for (std::size_t i = 0; i < m_record.Columns().size(); ++i) {
            const std::string& key = m_record.ColumnAt(i).key;
            // rfind from position 0 is a prefix test: "lgHeader_RunName2" passes, a key with the
            // text further on does not.
            if (key.rfind("lgHeader_RunName", 0) != 0)
                continue;
            // The view has no such run, so the column goes to width 0, which Draw skips entirely.
            // Two absent columns of 60 each leave 120 in freed.
            if (view->ColumnFind(key) < 0) {
                freed += std::max(0, widths[i]);
                widths[i] = 0;
            } else {
                shown.push_back(i);
            }
        }
    }
    if (view != nullptr)
        widths = tablepaper::GiveWay(widths, TextNeeds(*view), NameColumn(), freed);
    // With 120 freed and two run columns of 50, each gains min(50, 60) and becomes 100 wide. With
    // three columns and 100 freed each gains at most 33, and the remainder is left over. The
    // division cannot meet a zero, since the loop body runs only when shown has entries.
    for (std::size_t i : shown)
        widths[i] += std::min(widths[i], freed / static_cast<int>(shown.size()));
    // The room is counted from the table's left edge: a printable area starting at 10 and 800 wide
    // leaves 750 for a table at 60. Without a window or a printable area the widths stay as they
    // are.
    QRect printable;
    if (GetWindow() != nullptr && GetWindow()->GetPrintableArea(printable))
        widths = tablepaper::FitWidths(
            widths, m_record.GetBorderWidth(), printable.x() + printable.width() - m_left,
            view != nullptr ? tablepaper::ValueFloors(widths, TextNeeds(*view)) : std::vector<int>{});
    return widths;
}

// Lists the captions of columns whose values will not fit at the widths used on paper. It takes
// the same ShownWidths(true) as Draw, so the list agrees with what is printed. A rotated table, or
// one without rows, gives an empty list.
std::vector<std::string> CTable::CutOnPaper() const {
    std::vector<std::string> cut;
    CRMView* view = DataView();
    if (view == nullptr || m_rotated || view->GetRows().empty())
        return cut;
    const std::vector<int> widths = ShownWidths(true);
    const std::vector<tablepaper::SNeeds>& needs = TextNeeds(*view);
    for (std::size_t i = 0; i < widths.size() && i < needs.size(); ++i) {
        // Width 0 means the column is left out on purpose, which is not a cut. Only the values are
        // compared here; a header that needs more room does not put a column on the list.
        if (widths[i] <= 0 || needs[i].value <= widths[i])
            continue;
        const CTableColumn& column = m_record.ColumnAt(i);
        // The caption as printed on one line; a column without one goes by its view column.
        std::string caption = column.headerText;
        // "^" splits header lines. "Best^ Speed" first becomes "Best" and "Speed" with two spaces
        // between, which simplified() folds into one. A header of nothing but blanks and "^" ends
        // up empty and falls back to the translated key.
        std::replace(caption.begin(), caption.end(), '^', ' ');
        caption = FromQString(ToQString(caption).simplified());
        if (caption.empty())
            caption = CProgramContext::Translate(column.key.c_str());
        cut.push_back(caption);
    }
    return cut;
}

// Returns the first column with the name key, or -1 when the table has none; ShownWidths passes
// the result on to GiveWay.
int CTable::NameColumn() const {
    for (std::size_t i = 0; i < m_record.Columns().size(); ++i)
        if (m_record.ColumnAt(i).key == "lgHeader_Name")
            return static_cast<int>(i);
    return -1;
}

// Gathers the layout values that the text measures depend on, to be compared with those of the
// last measurement. Whatever MeasureTexts comes to read from the record must be added here as
// well, or the cached needs would outlive a change of it.
CTable::SMeasuredLook CTable::MeasuredLook() const {
    SMeasuredLook look;
    look.columns.reserve(m_record.Columns().size());
    for (const CTableColumn* column : m_record.Columns())
        look.columns.push_back({column->key, column->viewColumnIndex, column->cellFont, column->headerText,
                                m_record.ShownHeaderFont(*column)});
    look.verticalLineWidth = m_record.GetVerticalLineWidth();
    look.headerLineWidth = m_record.GetHeaderLineWidth();
    look.borderWidth = m_record.GetBorderWidth();
    look.headerHeight = m_record.GetHeaderHeight();
    look.verticalHeaders = m_record.GetVerticalHeaders();
    return look;
}

// The reference points into the owner's cache and holds only until the next measurement, so
// callers use it at once.
const std::vector<tablepaper::SNeeds>& CTable::TextNeeds(CRMView& view) const {
    // A continuation copy shows its parent's rows with its parent's layout: the parent's measure
    // serves both, and the parent is the one told of the rows' changes.
    const CTable& owner = m_copies.Owner();
    SMeasured& measured = owner.m_measured;
    SMeasuredLook look = MeasuredLook();
    // The look is this table's own, while view and counter are the owner's. A copy with the
    // parent's layout therefore finds the parent's measures, and one whose layout differed would
    // measure again instead of using widths that do not suit it.
    if (measured.view != &view || measured.change != owner.m_viewChanges || !(measured.look == look)) {
        measured.needs = MeasureTexts(view);
        measured.view = &view;
        measured.change = owner.m_viewChanges;
        measured.look = std::move(look);
    }
    return measured.needs;
}

// Measures the widest value and the longest header word of each column. It goes through all rows
// of the view and not just those of one page, so a column keeps the same width from page to page.
// This is costly for long views, which is why TextNeeds stores the result.
std::vector<tablepaper::SNeeds> CTable::MeasureTexts(CRMView& view) const {
    std::vector<tablepaper::SNeeds> needs(m_record.Columns().size());
    for (std::size_t i = 0; i < m_record.Columns().size(); ++i) {
        const CTableColumn& column = m_record.ColumnAt(i);
        // The column is found as in DrawCell: by key if there is one, otherwise by stored index. A
        // column that the view lacks keeps its default needs.
        const int viewColumn = !column.key.empty() ? view.ColumnFind(column.key) : column.viewColumnIndex;
        if (viewColumn < 0 || viewColumn >= static_cast<int>(view.ColumnGetCount()))
            continue;
        // The cell font has to be the one used for drawing. A widest text of 40.3 units with a
        // vertical line of 1 needs 41 + 1 + 12 = 54.
        const QFontMetricsF metrics(ToQFont(column.cellFont));
        double widest = 0;
        for (const CRMViewRow* row : view.GetRows())
            if (const CRMCell* cell = row->GetCell(viewColumn))
                widest = std::max(widest, metrics.horizontalAdvance(ToQString(cell->GetText())));
        // The cell's insets on both sides of its text (DrawCell), and a unit for rounding.
        if (widest > 0)
            needs[i].value = static_cast<int>(std::ceil(widest)) + m_record.GetVerticalLineWidth() + 12;
        // A caption in another language may be longer than the one the template was made for:
        // its longest word, with the header's insets (the drawing's) beside it.
        if (!m_record.GetVerticalHeaders() && m_record.GetHeaderHeight() > 5) {
            // Headers can wrap between words, so the longest single word sets the least width and
            // not the whole caption. Vertical headers are skipped because their text runs upwards.
            const int longest =
                tablepaper::LongestHeaderWord(column.headerText, m_record.ShownHeaderFont(column));
            // The same offset by which Draw shifts the first column's header. With a header line
            // of 4 and a border of 1 it is 1, so a word of 30 needs 30 + 4 + 4 + 1 + 1 = 40. A
            // negative offset is not allowed to reduce the need.
            const int d = i == 0 ? m_record.GetHeaderLineWidth() / 2 - m_record.GetBorderWidth() : 0;
            if (longest > 0)
                needs[i].header = longest + m_record.GetHeaderLineWidth() + 4 + std::max(0, d) + 1;
        }
    }
    return needs;
}

// ---- construction and binding ----

CTable::CTable(CRMComm* context, CDrawObjectServices* window, int type, int section)
    : CDrawObject(context, window, type, section) {
    m_width = kDefaultWidth;
    m_height = kDefaultHeight;
}

// Only an original is attached to a view; detaching keeps the view from notifying a table that no
// longer exists. A copy reads through its parent and has nothing to detach.
CTable::~CTable() {
    // The links to copies and parent go with the copies part.
    if (!m_copies.IsCopy() && GetView() != nullptr)
        Detach(GetView(), 1);
}

// Gives a new table its first column. The column's key is assigned before the column is inserted,
// because AutoAssignColumnType takes the present number of columns as the place; inserted first,
// it would get the key of the second place.
void CTable::Initialize(CTableEditKey /*writer*/, int selector, int id) {
    QRV_TRY {
        auto column = std::make_unique<CTableColumn>();
        column->width = CTableColumn::kDefaultWidth;
        m_currentColumn = 1;
        m_record.SetStoredCurrentColumn(1);
        if (selector != -1) {
            // A given selector ties the table to one id. Following has to be off before the column
            // is assigned, as a table that follows the active run is given no automatic key.
            m_record.SetFollowActiveRun(0);
            SetStoredUniqueId(id);
        }
        FillColumnCombo();
        AutoAssignColumnType(column.get());
        m_record.InsertColumn(m_record.Columns().size(), std::move(column));
    }
    QRV_CATCH("CTable::Initialize()")
}

// Drops the present view and binds to the one named, or to the stored name if viewName is empty.
// Without a bound id, a context or a view name the table simply stays disconnected, keeping its
// layout.
void CTable::Connect(const std::string& viewName, const CParameters* parameters) {
    QRV_TRY {
        // Copying the parameters first: they may be the binding's own.
        const CParameters given = parameters != nullptr ? *parameters : CParameters();
        m_binding.TakeParameters(parameters != nullptr ? &given : nullptr);
        OnDisconnect();
        // A view named is the property pages' choice of view: it is stored.
        if (!viewName.empty())
            m_record.SetViewName(viewName);
        if (m_binding.BoundId() != -1 && GetContext() != nullptr && !m_record.GetViewName().empty()) {
            CRMView* view =
                GetContext()->CreateView(m_record.GetViewName(), 1, m_binding.GetViewParameters(), 1);
            // The view is set before attaching, so a notification that arrives during Attach
            // already finds it in GetView().
            SetView(view);
            Attach(view);
        }
    }
    QRV_CATCH("CTable::Connect()")
}

// Counts as a change of rows even when nothing was bound, so that cached measures and splits are
// not taken over by the next view.
void CTable::OnDisconnect() {
    QRV_TRY {
        ++m_viewChanges;
        if (GetView() != nullptr && !m_copies.IsCopy()) {
            // The pointer is cleared before Detach, so code called from there no longer sees the
            // old view. A copy never detaches: it only clears its own pointer.
            CRMView* view = GetView();
            SetView(nullptr);
            Detach(view, 1);
        }
        SetView(nullptr);
    }
    QRV_CATCH("CTable::OnDisconnect()")
}

// Reconnects to the view of the same name with the new run's id. When the binding reports nothing
// to follow, the present view is left untouched.
void CTable::NewCurrentRun() {
    QRV_TRY {
        if (!m_binding.FollowActiveRun(m_record, GetContext()))
            return;
        CParameters parameters("UniqueID", static_cast<DWORD>(m_binding.BoundId()));
        Connect(m_record.GetViewName(), &parameters);
    }
    QRV_CATCH("CTable::NewCurrentRun()")
}

// The columns of the view have changed. The binding takes the new structure first, because the
// captions and alignments shown next are worked out from it; the column chooser is filled last,
// from the settled state.
void CTable::OnNotifyStructure(CRMView* view) {
    QRV_TRY {
        ++m_viewChanges;
        if (view == nullptr)
            return;
        m_binding.TakeStructure(m_record, *view);
        ShowColumnsOf(*view);
        InvalidateObject();
        AddCombo(CTableEditing::kChooserPicture, CTableEditing::kChooserPushedPicture,
                 tableedit::kViewColumnCombo, CProgramContext::Translate("lgCombo_Select_Column"));
        FillColumnCombo();
    }
    QRV_CATCH("CTable::OnNotifyStructure()")
}

// Applies the captions the binding has chosen to the columns. A header-only entry changes just the
// header text, while the other kind also sets the alignment.
void CTable::ShowColumnsOf(const CRMView& view) {
    for (const CTableBinding::SShown& shown : m_binding.CaptionsFor(m_record, view)) {
        CTableColumn* column = m_record.EditColumn(static_cast<int>(shown.column));
        if (column == nullptr)
            continue;
        if (shown.headerOnly)
            column->ShowHeaderCaption(shown.caption);
        else
            column->ShowView(shown.caption, shown.alignment);
    }
}

// Shows a view handed in from outside instead of creating one. Unlike Connect it stores no view
// name and takes no parameters. Null leaves the table disconnected.
void CTable::UseView(CRMView* view) {
    QRV_TRY {
        OnDisconnect();
        ++m_viewChanges;
        if (view == nullptr)
            return;
        SetView(view);
        Attach(view);
        // The list keeps its own sorting: only the captions and alignments are taken.
        m_binding.FindSpecialColumns(*view, false);
        ShowColumnsOf(*view);
        InvalidateObject();
    }
    QRV_CATCH("CTable::UseView()")
}

// New rows clear the shown title, so Draw names the bound run instead, while the record keeps its
// own title. The copies are refreshed after that and so receive the cleared title too. Pages are
// checked last, since another number of rows can need another number of pages.
void CTable::OnNotifyData(ENotifyKind /*kind*/, CRMView* /*view*/) {
    QRV_TRY {
        ++m_viewChanges;
        m_titleText.clear();
        InvalidateObject();
        UpdateLinkedCopies();
        if (GetWindow() != nullptr)
            GetWindow()->CheckPages();
    }
    QRV_CATCH("CTable::OnNotifyData()")
}

// The view itself is going away, so the pointer is dropped without detaching. The removal of a
// view other than the bound one leaves the binding alone.
void CTable::OnSubjectRemoved(CRMView* view) {
    QRV_TRY {
        ++m_viewChanges;
        if (GetView() == view)
            SetView(nullptr);
        InvalidateObject();
    }
    QRV_CATCH("CTable::OnSubjectRemoved()")
}

// Rows must be read through this method and not GetView(), which is null in a continuation copy.
CRMView* CTable::DataView() const {
    return m_copies.IsCopy() ? m_copies.Parent()->GetView() : GetView();
}

// ---- columns ----

void CTable::AutoAssignColumnType(CTableColumn* column) {
    // Gives a column the default key for the next place and, if the view has such a column, its
    // caption and alignment: the fourth column over "lgView_Race" has place 3 and becomes
    // "lgHeader_Laps". The key is kept even if the view lacks the column. Nothing happens without
    // a view or while the table follows the active run.
    QRV_TRY {
        CRMView* view = GetView();
        if (column == nullptr || m_record.GetFollowActiveRun() || view == nullptr)
            return;
        std::string key = KeyForPlace(view->GetName(), m_record.GetColumnCount());
        if (key.empty())
            return;
        column->key = key;
        int index = view->ColumnFind(key);
        if (index < 0)
            return;
        const CColumn* viewColumn = view->ColumnGetAt(static_cast<DWORD>(index));
        column->ChooseView(key, viewColumn->GetCaption(),
                           CTableColumn::AlignmentOf(viewColumn->GetAlignment()));
        InvalidateObject();
    }
    QRV_CATCH("CTable::AutoAssignColumnType()")
}

// Fetches the header captions again from the view, matching columns by key. Widths, fonts and
// alignments stay, as do the headers of columns whose key is not in the view.
void CTable::ReloadColumnNames() {
    QRV_TRY {
        CRMView* view = GetView();
        if (view == nullptr)
            return;
        for (int i = 0; CTableColumn* column = m_record.EditColumn(i); ++i) {
            for (const CColumn& viewColumn : view->GetColumns()) {
                if (column->key == viewColumn.GetName())
                    column->ShowHeaderCaption(CTableBinding::CaptionOf(*column, viewColumn));
            }
        }
    }
    QRV_CATCH("CTable::ReloadColumnNames()")
}

// Replaces the columns by the listed ones; keys, titles and widths belong together by index.
// Surplus widths are ignored, but too few widths, or unequal keys and titles, throw before
// anything has changed. The new columns are built apart and handed over in one step.
void CTable::SelectedColumns(CTableEditKey /*writer*/, const std::vector<int>& widths,
                             const std::vector<std::string>& keys, const std::vector<std::string>& titles) {
    QRV_TRY {
        if (keys.size() != titles.size())
            ThrowQRVException("Keys and titles of unequal length");
        if (keys.size() > widths.size())
            throw std::out_of_range("vector");
        CTableColumn first;
        if (!m_record.Columns().empty())
            first.TakeLook(m_record.ColumnAt(0));
        std::vector<std::unique_ptr<CTableColumn>> columns;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            auto column = std::make_unique<CTableColumn>();
            // The look of the former first column goes to all new ones. It is taken before the
            // key, title and width are set, so these have the last word.
            column->TakeLook(first);
            column->key = keys[i];
            column->viewTitle = keys[i];
            column->headerText = titles[i];
            column->width = widths[i];
            columns.push_back(std::move(column));
        }
        m_record.ReplaceColumns(std::move(columns));
        // Whole-row cells and the frame reach as far as the columns do.
        SettleTotalColumnWidth();
    }
    QRV_CATCH("CTable::SelectedColumns()")
}

// Adds a column with the look of the first one and the default width. The automatic key depends on
// the number of columns and not on "at", so a column inserted at the front still gets the key of
// the next free place. An upright table widens only if its columns no longer fit the box.
void CTable::InsertColumn(std::size_t at) {
    QRV_TRY {
        auto column = std::make_unique<CTableColumn>();
        if (!m_record.Columns().empty())
            column->TakeLook(m_record.ColumnAt(0));
        column->width = CTableColumn::kDefaultWidth;
        AutoAssignColumnType(column.get());
        m_record.InsertColumn(at, std::move(column));
        SettleTotalColumnWidth();
        if (!m_rotated && m_width < m_record.GetTotalColumnWidth())
            m_width += CTableColumn::kDefaultWidth;
        UpdateRect();
        InvalidateObject();
    }
    QRV_CATCH("CTable::InsertColumn()")
}

void CTable::DeleteColumn(std::size_t at) {
    if (at >= m_record.Columns().size())
        return;
    // In a rotated table a column is a line, so removing it takes away height. In an upright one
    // the width has to be read before the column is removed.
    if (m_rotated)
        m_height -= m_record.GetRowHeight() + m_record.GetHorizontalLineWidth();
    else
        m_width -= m_record.ColumnAt(at).width;
    UpdateRect();
    m_record.RemoveColumn(at);
    SettleTotalColumnWidth();
}

void CTable::MoveColumn(std::size_t at, bool left) {
    m_record.MoveColumn(at, left);
}

// The total serves as the reach of whole-row cells and of the background picture. Rotated columns
// lie below one another, so there the box width counts and not the sum. It has to be called after
// a change of columns or of a rotated table's width.
void CTable::SettleTotalColumnWidth() {
    m_record.SetTotalColumnWidth(m_rotated != 0 ? m_width : m_record.ColumnWidthSum());
}

// Takes over the finished set of columns. The box grows to widthSum if it is narrower but never
// shrinks. The total is settled after that, because a rotated table derives it from its width.
void CTable::TakeEditedColumns(CTableEditKey /*writer*/, std::vector<std::unique_ptr<CTableColumn>> columns,
                               int widthSum) {
    QRV_TRY {
        m_record.ReplaceColumns(std::move(columns));
        // Whole-row cells, new columns and drags reckon with the columns as they are now.
        if (GetWidth() < widthSum) {
            SetBox(QRect(GetLeft(), GetTop(), widthSum, GetHeight()));
            UpdateRect();
        }
        SettleTotalColumnWidth();
    }
    QRV_CATCH("CTable::TakeEditedColumns()")
}

// Carries over only the face name and character set, to the title and to the header and cells of
// each column. Heights and styles stay, so the layout keeps its proportions.
void CTable::SetFont(const SLogFont& font) {
    QRV_TRY {
        auto take = [&](SLogFont& target) {
            target.faceName = font.faceName;
            target.charSet = font.charSet;
        };
        SLogFont title = m_record.GetTitleFont();
        take(title);
        m_record.SetTitleFont(title);
        for (int i = 0; CTableColumn* column = m_record.EditColumn(i); ++i) {
            take(column->headerFont);
            take(column->cellFont);
        }
        InvalidateObject();
    }
    QRV_CATCH("CTable::SetFont()")
}

// Only a bound, upright original asks for pages; a copy returns 0 because its parent already
// counts it. For grouped views the larger of two counts wins: the one by plain rows and the one by
// column starts, which includes repeated headings.
int CTable::NeedsNoOfPages() {
    QRV_TRY {
        CRMView* view = GetView();
        if (view == nullptr || m_rotated || m_copies.IsCopy())
            return 0;
        const int pages =
            tablepaper::PagesNeeded(static_cast<int>(view->GetRows().size()), m_record.GetRowsPerPage(),
                                    m_record.GetStartRow(), m_copies.Count());
        // Headings shown again take rows, which may carry the last rows a page further.
        const std::vector<tablepaper::SColumnStart>* columns = ColumnStartsFor(*view);
        if (pages == 0 || columns == nullptr)
            return pages;
        return std::max(pages, tablepaper::PagesForColumns(columns->size(), m_copies.Count()));
    }
    QRV_CATCH("CTable::NeedsNoOfPages()")
}

// ---- copies ----

void CTable::TakeLayoutOf(const CTable& source) {
    if (&source == this)
        return;
    // Takes over the base values, the record and the state shown, but no view: that has to be
    // connected by the caller or read through the parent. The base values include the position,
    // which UpdateLinkedCopies therefore puts back.
    AssignBase(source);
    m_record.AssignRecord(source.m_record);
    m_currentColumn = source.m_currentColumn;
    m_pictureFolder = source.m_pictureFolder;
    m_picture = source.m_picture;
    m_titleText = source.m_titleText;
    m_rotated = source.m_rotated;
    m_binding.TakeLayoutOf(source.m_binding);
    UpdateRect();
}

// Turns stored positions into linked copies. Positions for which no copy could be made stay in the
// record, so they are not lost and a later call can try them again. The list is replaced only
// after the loop has finished reading it.
void CTable::PlaceStoredCopies() {
    QRV_TRY {
        CDrawObjectServices* window = GetWindow();
        if (window == nullptr || m_copies.IsCopy())
            return;
        std::vector<QPoint> left;
        for (const QPoint& at : m_record.GetUnplacedCopies()) {
            if (window->CreateChild(this, at) == nullptr)
                left.push_back(at);
        }
        m_record.SetUnplacedCopies(std::move(left));
        UpdateLinkedCopies();
    }
    QRV_CATCH("CTable::PlaceStoredCopies()")
}

// Passes the parent's layout and size to its continuation copies; a copy's own position is the one
// thing that survives.
void CTable::UpdateLinkedCopies() {
    QRV_TRY {
        for (CTable* copy : m_copies.Linked()) {
            // Invalidated before and after the change, since the old and the new area may differ
            // in size and both need repainting.
            copy->InvalidateObject();
            const QPoint at(copy->GetLeft(), copy->GetTop());
            copy->TakeLayoutOf(*this);
            copy->SetBox(QRect(at, QSize(copy->GetWidth(), copy->GetHeight())));
            copy->InvalidateObject();
        }
    }
    QRV_CATCH("CTable::UpdateLinkedCopies()")
}

// Makes a continuation copy: linked to this table and without a view, because it shows the
// parent's further rows. It has no layout yet; that arrives with UpdateLinkedCopies. The caller
// owns the result.
std::unique_ptr<CTable> CTable::CreateCopy() {
    QRV_TRY {
        auto copy = std::make_unique<CTable>(GetContext(), GetWindow(), GetType(), kSectionDocument);
        m_copies.Link(copy->m_copies);
        copy->SetView(nullptr);
        return copy;
    }
    QRV_CATCH("CTable::CreateCopy()")
}

// Makes an independent table with the same layout and its own connection to the same view and
// parameters, in contrast to CreateCopy. A continuation copy cannot be duplicated this way and
// gives null.
std::unique_ptr<CDrawObject> CTable::Copy() {
    QRV_TRY {
        if (m_copies.IsCopy())
            return nullptr;
        auto copy = std::make_unique<CTable>(GetContext(), GetWindow(), GetType(), kSectionDocument);
        copy->TakeLayoutOf(*this);
        copy->MakeControls();
        if (CRMView* view = GetView())
            copy->Connect(view->GetName(), &m_binding.GetViewParameters());
        return copy;
    }
    QRV_CATCH("CTable::Copy()")
}

// A copy only leaves its parent, while an original takes its copies with it, as they would have no
// rows without it. Removing this table comes last, since no member may be touched once the window
// has let go of it.
void CTable::DeleteThis() {
    QRV_TRY {
        if (GetContext() == nullptr || GetWindow() == nullptr)
            return;
        if (m_copies.IsCopy()) {
            m_copies.Leave();
        } else {
            OnDisconnect();
            for (CTable* copy : m_copies.Release())
                GetWindow()->RemoveObject(copy);
        }
        GetWindow()->RemoveObject(this);
    }
    QRV_CATCH("CTable::DeleteThis()")
}

// ---- the record ----

BOOL CTable::Serialize(CPrintDatablock& block, DWORD version, BOOL save) {
    // Writes or reads the base part first and then the record, in the same order both ways. Saving
    // stores the present positions of the linked copies. Reading restores the record, then the
    // state derived from it, and connects at the end, when the binding knows its id.
    QRV_TRY {
        CDrawObject::Serialize(block, version, save);
        if (save) {
            std::vector<QPoint> copies;
            for (const CTable* copy : m_copies.Linked())
                copies.emplace_back(copy->GetLeft(), copy->GetTop());
            m_record.Write(block, copies);
            UpdateLinkedCopies();
            return 1;
        }
        m_record.Read(block, version);
        // The column under the pointer and the title are shown from what was read; the
        // controls and the rows' arrival change what is shown, the record stays.
        m_currentColumn = m_record.GetStoredCurrentColumn();
        m_titleText = m_record.GetStoredTitleText();
        if (!m_record.GetPictureName().empty())
            LoadPicture();
        m_binding.AfterRead(m_record, GetContext());
        if (m_binding.BoundId() != -1) {
            // An id of -1 means that no run is bound; the table then shows its stored columns
            // without rows.
            CParameters parameters("UniqueID", static_cast<DWORD>(m_binding.BoundId()));
            Connect(m_record.GetViewName(), &parameters);
        }
        UpdateLinkedCopies();
        return 1;
    }
    QRV_CATCH("CTable::Serialize()")
}

// The old picture is dropped first, so each early return below leaves none, and
// ShowBackgroundPicture then draws nothing.
void CTable::LoadPicture() {
    m_picture = QImage();
    // Only a bare name inside the pictures folder: a stored path never reaches elsewhere.
    const std::string& stored = m_record.GetPictureName();
    // "back.png" equals its own filename() and passes, "sub/back.png" has a parent path and does
    // not. The backslash is tested separately because it is an ordinary character in a path on
    // systems other than Windows.
    std::filesystem::path name(stored);
    if (stored.empty() || name.has_parent_path() || name.filename() != name || stored == ".." ||
        stored == "." || stored.find('\\') != std::string::npos || m_pictureFolder.empty())
        return;
    std::filesystem::path file = std::filesystem::path(m_pictureFolder) / "Pictures" / name;
    QFileInfo info(QString::fromStdString(file.string()));
    // A missing, empty or oversized file is turned away before any of it is decoded.
    if (!info.isFile() || info.size() == 0 || info.size() > kPictureBytesMax)
        return;
    QImageReader reader(info.filePath());
    // size() tells the picture's dimensions without decoding it, so an oversized one never takes
    // up memory. A format that cannot tell its size in advance is refused as well.
    QSize size = reader.size();
    if (!size.isValid() || size.width() > kPictureSideMax || size.height() > kPictureSideMax)
        return;
    m_picture = reader.read();
}

// ---- drawing ----

QRect CTable::ToDevice(QPainter& dc, const QRect& layout) const {
    // Drawing is worked out in layout units throughout. Only a printing painter gets them
    // converted, and on screen the rectangle passes unchanged.
    if (CQRVBufferDC::IsPrinting(dc) && GetWindow() != nullptr)
        return GetWindow()->ConvertRect(layout);
    return layout;
}

// An empty or reversed area draws nothing, so callers can pass the edges of lines with width 0
// without testing first.
void CTable::Fill(QPainter& dc, int left, int top, int right, int bottom, COLORREF colour) const {
    if (right <= left || bottom <= top)
        return;
    dc.fillRect(ToDevice(dc, EdgeRect(left, top, right, bottom)), ToQColor(colour));
}

// Draws the frame as four filled bars inside the given edges. Mode 3 leaves out the top bar, for
// the body of an upright table, where the header's frame already closes that side.
void CTable::DrawBorder(QPainter& dc, int left, int top, int right, int bottom, int width, COLORREF colour,
                        int mode) const {
    QRV_TRY {
        Fill(dc, left, top, left + width, bottom, colour);
        Fill(dc, right - width, top, right, bottom, colour);
        if (mode != 3)
            Fill(dc, left, top, right, top + width, colour);
        Fill(dc, left, bottom - width, right, bottom, colour);
    }
    QRV_CATCH("CTable::DrawBorder()")
}

// Draws one line of text, centred vertically. The text services are shared by the window, so
// style, alignment and font are all set anew before FormatText. The font stays selected
// afterwards, and DrawTextBorder relies on that.
void CTable::DrawLayoutText(QPainter& dc, const QRect& rect, const std::string& text, const SLogFont& font,
                            int size, int horizontal, COLORREF colour) {
    if (text.empty() || GetWindow() == nullptr || GetWindow()->GetTextServices() == nullptr)
        return;
    CTLTextServices& services = *GetWindow()->GetTextServices();
    CTLPainterSurface surface(dc);
    services.SetStyle(CTLTextServices::kSingleLine);
    services.SetVerticalAlignMode(CTLTextServices::kAlignMiddle);
    services.SetHorizontalAlignMode(horizontal);
    services.SetLogFont(font, size);
    services.SetText(text.c_str());
    dc.setPen(ToQColor(colour));
    services.FormatText(surface, ToDevice(dc, rect), 1.0);
}

// Selects the font DrawTextBorder will read back. A font height may be negative, hence the
// absolute value as size.
void CTable::SelectLayoutFont(const SLogFont& font) {
    if (GetWindow() != nullptr && GetWindow()->GetTextServices() != nullptr)
        GetWindow()->GetTextServices()->SetLogFont(font, std::abs(font.height));
}

// Uses the font last given to the text services, so the cell font must have been selected
// beforehand. The rectangle is passed by value, which means the shift does not move the caller's
// cell.
void CTable::DrawTextBorder(QPainter* dc, QRect rect, const std::string& text, COLORREF /*colour*/,
                            DWORD format, BOOL /*leftButton*/) {
    QRV_TRY {
        if (dc == nullptr || !m_record.GetTextBorder())
            return;
        // Drawn one unit right and down in the border colour, before the text: a shadow.
        rect.translate(1, 1);
        const SLogFont& font = GetWindow() != nullptr && GetWindow()->GetTextServices() != nullptr
                                   ? GetWindow()->GetTextServices()->GetLogFont()
                                   : m_record.GetTitleFont();
        DrawLayoutText(*dc, rect, text, font, std::abs(font.height), static_cast<int>(format & 3),
                       m_record.GetTextBorderColour());
    }
    QRV_CATCH("CTable::DrawTextBorder()")
}

// Neighbouring columns overlap by one unit, so three columns with a total of 150 cover 150 - 3 + 1
// = 148. The picture is stretched to that area and has to be drawn first, as everything else lies
// on top.
void CTable::ShowBackgroundPicture(QPainter& dc) {
    QRV_TRY {
        if (m_record.GetPictureName().empty() || m_picture.isNull())
            return;
        QRect area =
            EdgeRect(m_left, m_top, m_left + m_record.GetTotalColumnWidth() - m_record.GetColumnCount() + 1,
                     m_top + m_height);
        dc.drawImage(ToDevice(dc, area), m_picture);
    }
    QRV_CATCH("CTable::ShowBackgroundPicture(CDC *pDC, BOOL LeftButton)")
}

// Paints from back to front: picture, title, then for each column its header, background, grid
// lines and cells, and finally the frames. A continuation page without rows is left blank on
// paper. While bands are outlined on screen the stored widths are used, so that editing shows the
// template itself.
void CTable::Draw(QPainter* dc, BOOL leftButton, int pageNumber) {
    QRV_TRY {
        if (GetContext() == nullptr || dc == nullptr)
            return;
        if (m_rotated) {
            DrawRotated(dc, leftButton, pageNumber);
            return;
        }
        const bool onPaper =
            CQRVBufferDC::IsPrinting(*dc) || GetWindow() == nullptr || !GetWindow()->IsOutliningBands();
        if (onPaper && !HasRowsOnPage(pageNumber))
            return;
        const std::vector<int> widths = ShownWidths(onPaper);
        int shownWidth = 0;
        std::size_t lastShown = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            // The sum goes to m_shownColumnWidth for the duration of this drawing, so whole-row
            // cells in DrawCell end where the adjusted columns do. It returns to -1 at the end,
            // which means "use the record's total".
            shownWidth += widths[i];
            if (widths[i] > 0)
                lastShown = i;
        }
        m_shownColumnWidth = shownWidth;
        dc->save();
        ShowBackgroundPicture(*dc);
        const int x = m_left;
        const int y = m_top;
        int W = m_width;
        QRect printable;
        const bool withArea = GetWindow() != nullptr && GetWindow()->GetPrintableArea(printable);
        const int printableRight = printable.x() + printable.width();
        if (onPaper && withArea)
            W = std::min(W, std::max(0, printableRight - x));
        const int H = m_height;
        const int T = m_record.GetTitleHeight();
        const int Hh = m_record.GetHeaderHeight();
        const int R = m_record.GetRowHeight();
        const int Lv = m_record.GetVerticalLineWidth();
        const int Lr = m_record.GetHorizontalLineWidth();
        const int B = m_record.GetBorderWidth();
        const int Lh = m_record.GetHeaderLineWidth();
        // Rows are drawn only as far as the box reaches: a damaged record's row count or height
        // cannot make drawing run on.
        const long long room = static_cast<long long>(H) - T - Hh - Lh - 1;
        const int n = R > 0 ? static_cast<int>(std::clamp<long long>(m_record.GetRowsPerPage(), 0,
                                                                     std::max(0LL, room / R + 1)))
                            : 0;
        // The title.
        // An empty title names the run or merge the table prints, so that a report says whose
        // results it holds; without one it says there is none.
        // The name is only shown: the record keeps its own (empty) title, so a template saved
        // after printing does not take one run's name for all.
        std::string shownTitle = m_titleText;
        if (shownTitle.empty())
            shownTitle = m_binding.BoundName(GetContext());
        if (shownTitle.empty())
            shownTitle = CProgramContext::Translate("lgHeader_No_Current_Run");
        if (T > 10) {
            // On paper W is already limited to the printable area: a box 900 wide at 60 with the
            // printable edge at 810 leaves 750. The title is thus centred in what really prints.
            QRect title = EdgeRect(x, y, x + W, y + T);
            // The shadow goes first so the title covers it. With text borders off an empty text is
            // passed, and DrawLayoutText returns without drawing.
            DrawLayoutText(*dc, title.translated(1, 1), m_record.GetTextBorder() ? shownTitle : std::string(),
                           m_record.GetTitleFont(), std::abs(m_record.GetTitleFont().height),
                           CTLTextServices::kAlignCentre, m_record.GetTextBorderColour());
            (void)kFormatTitle;
            DrawLayoutText(*dc, title, shownTitle, m_record.GetTitleFont(),
                           std::abs(m_record.GetTitleFont().height), CTLTextServices::kAlignCentre,
                           m_record.GetTitleColour());
        }
        bool drawContent = !(IsSelected() && leftButton && !m_record.GetDrawWhileDragging());
        int m = B;
        for (std::size_t i = 0; i < m_record.Columns().size(); ++i) {
            const CTableColumn& column = m_record.ColumnAt(i);
            const int w = widths[i];
            // Skipped before m moves on, so a hidden column leaves neither a gap nor a separator.
            if (w <= 0)
                continue;
            if (drawContent) {
                // Vertical headers turn the header font upwards.
                const SLogFont headerFont = m_record.ShownHeaderFont(column);
                if (!IsWhite(column.headerBackColour) && Hh != 0) {
                    // The first column starts a border's width inside the frame, so its colour is
                    // extended to the left to close that strip. The cell background below does the
                    // same.
                    if (i == 0)
                        Fill(*dc, x, y + T + Lh, x + B + Lh + 1, y + T + Hh + 1, column.headerBackColour);
                    Fill(*dc, x + m, y + T + Lh, x + m + w - 1, y + T + Hh + 1, column.headerBackColour);
                }
                // Header lines, split at "^".
                const int h = std::abs(headerFont.height);
                const int d = i == 0 ? Lh / 2 - B : 0;
                // Wraps to the inner width of the rectangle used below, with the same insets; if
                // one is changed, the other and the header need in MeasureTexts must follow.
                const std::string header =
                    m_record.GetVerticalHeaders()
                        ? column.headerText
                        : tablepaper::WrappedHeader(column.headerText, headerFont, w - Lh - 4 - d, Hh);
                const int k = Count(header, '^');
                if (Hh > 5) {
                    std::size_t begin = 0;
                    for (int j = 0; j <= k; ++j) {
                        // Empty parts keep their place: "A^^B" gives three lines with a blank one
                        // in the middle.
                        std::size_t end = header.find('^', begin);
                        std::string line =
                            header.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
                        begin = end == std::string::npos ? header.size() : end + 1;
                        // Each line is centred in its own rectangle, and these are shifted by one
                        // font height. With Hh 40, h 12 and two lines the lower edges lie at 30
                        // and 42 below the title, the upper edges 12 apart as well, so the block
                        // as a whole stays centred.
                        QRect rect = EdgeRect(x + m + Lh / 2 + d + 2, y + T + Lh - 2 + j * h,
                                              x + m + w - Lh / 2 - 2, y + T + Hh + 2 - (k - j) * h);
                        // The slant of an italic font can carry the last letter past its measured
                        // width; the added space gives it room.
                        if (headerFont.italic && !line.empty())
                            line += ' ';
                        if (m_record.GetVerticalHeaders()) {
                            QFontMetrics metrics(ToQFont(headerFont));
                            rect.setRight(rect.right() + metrics.horizontalAdvance(ToQString(line)) - 20);
                        }
                        if (m_record.GetTextBorder())
                            DrawLayoutText(*dc, rect.translated(1, 1), line, headerFont, h,
                                           column.headerAlignment, m_record.GetTextBorderColour());
                        DrawLayoutText(*dc, rect, line, headerFont, h, column.headerAlignment,
                                       column.headerTextColour);
                    }
                }
                if (!IsWhite(column.cellBackColour)) {
                    if (i == 0)
                        Fill(*dc, x, y + T + Hh + 1, x + Lv / 2 + B, y + H, column.cellBackColour);
                    Fill(*dc, x + m + Lv / 2, y + T + Hh + 1, x + m + w - Lv / 2 - 1, y + H,
                         column.cellBackColour);
                }
                if (Lr > 0) {
                    // Starts at 1 because lines stand only between rows; the frame closes the top
                    // and bottom. With a line width of 1 the line takes the single unit just above
                    // the row's start K.
                    for (int r = 1; r < n; ++r) {
                        int K = y + T + Hh + Lh + 1 + r * R;
                        Fill(*dc, x + m, K - 1 - Lr / 2, x + m + w - 1, K + Lr / 2, m_record.GetGridColour());
                    }
                }
                DWORD format = static_cast<DWORD>(column.cellAlignment) | 4U | kFormatSingleLine;
                // Drawing the header has left the header font selected, and the shadows of the
                // cells would otherwise be drawn with it.
                SelectLayoutFont(column.cellFont);
                for (int r = 0; r < n; ++r) {
                    int K = y + T + Hh + Lh + 1 + r * R;
                    // The insets of 3 and 4 here, the 2 on either side in DrawCell and one for
                    // rounding make up the 12 that MeasureTexts adds. They have to be changed
                    // together, or values that fit will be taken as cut.
                    DrawCell(dc,
                             EdgeRect(x + m + Lv / 2 + 3, K + Lr / 2, x + m + w - Lv / 2 - 4, K + R - Lr / 2),
                             &column, r, pageNumber, column.cellTextColour, column.cellBackColour, format,
                             leftButton);
                }
            }
            // One less than the width: adjoining columns share a unit, on which the separator is
            // centred.
            m += w - 1;
            // After the last visible column the frame takes the separator's place, even if hidden
            // columns follow.
            if (i < lastShown) {
                if (m_record.GetHeaderSeparators() && Lh > 0)
                    Fill(*dc, x + m - Lh / 2 - 1, y + T + 1, x + m + Lh / 2, y + T + Hh + 1,
                         m_record.GetGridColour());
                if (Lv > 0)
                    Fill(*dc, x + m - Lv / 2 - 1, y + T + Hh + Lh, x + m + Lv / 2, y + H,
                         m_record.GetGridColour());
            }
        }
        if (m_record.GetUnderlineWidth() > 0)
            Fill(*dc, x, y + T + Hh + Lh - m_record.GetUnderlineWidth(), x + m, y + T + Hh + Lh,
                 m_record.GetGridColour());
        if (!m_record.Columns().empty() && B > 0) {
            // The body's frame is open at the top, and the header's frame, in the header line's
            // width, closes it. Both come after the columns so that no background covers them.
            DrawBorder(*dc, x, y + T + Hh + 1, x + m, y + H, B, m_record.GetGridColour(), 3);
            DrawBorder(*dc, x, y + T + 1, x + m, y + T + Hh + Lh + 1, Lh, m_record.GetGridColour(), 0);
        }
        if (!onPaper && withArea && x + m > printableRight) {
            // What would not print: hatched behind a rule at the printable area's edge.
            const QRect beyond = EdgeRect(std::max(x, printableRight), y, x + m, y + H);
            // This branch is never reached when printing, so the layout rectangles are used
            // directly, without ToDevice.
            dc->fillRect(beyond, QBrush(QColor(220, 0, 0, 90), Qt::BDiagPattern));
            dc->fillRect(beyond, QColor(220, 0, 0, 60));
            dc->fillRect(EdgeRect(printableRight - 1, y - 4, printableRight + 1, y + H + 4),
                         QColor(220, 0, 0));
        }
        m_shownColumnWidth = -1;
        dc->restore();
        if (IsSelected())
            CDrawObject::Draw(dc, leftButton, pageNumber);
    }
    QRV_CATCH("CTable::Draw()")
}

// Finds the view column and view row for one cell, draws the background its mark asks for, then
// the shadow and the text. An unknown column, a page without a row for this line or a missing cell
// draws nothing. The cell rectangle and the format are the method's own copies, which the
// whole-row cases change freely.
void CTable::DrawCell(QPainter* dc, QRect cell, const CTableColumn* column, int row, int pageNumber,
                      COLORREF textColour, COLORREF backColour, DWORD format, BOOL leftButton) {
    QRV_TRY {
        CRMView* view = DataView();
        if (dc == nullptr || column == nullptr || view == nullptr)
            return;
        int viewColumn = -1;
        if (!column->key.empty())
            viewColumn = view->ColumnFind(column->key);
        else if (column->viewColumnIndex != -1 && column->viewColumnIndex < view->ColumnGetCount())
            viewColumn = column->viewColumnIndex;
        if (viewColumn < 0)
            return;
        int index = tablepaper::ViewRowIndex(RowRule(row, pageNumber, *view));
        if (index < 0)
            return;
        const CRMViewRow* viewRow = view->GetRows()[static_cast<std::size_t>(index)];
        const CRMCell* data = viewRow->GetCell(viewColumn);
        if (data == nullptr)
            return;
        int mark = 0;
        std::string text = CellText(*view, *viewRow, viewColumn, mark);
        const int wholeRowRight =
            m_left + (m_shownColumnWidth >= 0 ? m_shownColumnWidth : m_record.GetTotalColumnWidth()) - 4;
        COLORREF drawColour = textColour;
        if (m_record.GetMarkSpecialFields() && mark != 0) {
            // Widens the area by the 3 units the cell was inset, so a mark fills the space between
            // the column lines.
            QRect area = EdgeRect(cell.left() - 3, cell.top(), cell.left() + cell.width() + 3,
                                  cell.top() + cell.height() - 1);
            int l = area.left();
            int t = area.top();
            int r = l + area.width();
            int b = t + area.height();
            if (mark == kMarkBoxed3 || mark == kMarkBoxed4) {
                // A white area laid one unit inside a black one leaves a thin black frame.
                Fill(*dc, l, t + 1, r, b, RGB(0, 0, 0));
                Fill(*dc, l + 1, t + 2, r - 1, b - 1, RGB(255, 255, 255));
            } else if (mark == kMarkInverse) {
                // Text and background colours change places; drawColour has to follow, or the text
                // would vanish in its own colour.
                Fill(*dc, l, t, r, b, textColour);
                drawColour = backColour;
            } else if (mark == kMarkBlue) {
                Fill(*dc, l, t, r, b, kMarkBlueColour);
            } else if (mark == kMarkWholeRow) {
                // The cell is stretched to the right end of the shown columns, so its text can run
                // over the columns beside it.
                cell.setRight(wholeRowRight - 1);
                format = kFormatWholeRow;
                Fill(*dc, cell.left(), cell.top(), wholeRowRight, cell.top() + cell.height() + 1, textColour);
                drawColour = backColour;
            } else if (mark < kMarkWholeRow + 1) {
                // Reached by the remaining marks below kMarkWholeRow. Higher values get no
                // background, only their text.
                Fill(*dc, l, t, r, b, kMarkRedColour);
            }
        } else if (mark == kMarkWholeRow) {
            // With marking switched off a whole-row text still needs the full width, but it keeps
            // its normal colours.
            cell.setRight(wholeRowRight - 1);
            format = kFormatWholeRow;
        }
        cell.adjust(2, 0, -2, 0);
        int horizontal = static_cast<int>(format & 3);
        bool groupName = false;
        if (viewRow->GetRowID() == CRMViewRow::kOwnRow) {
            // The row stands for a group and not for data, so its cells show no text of their own.
            // The group's name appears once, in the cell of view column 0, and runs across the
            // row. A blank row has no group and stays empty.
            text.clear();
            if (viewRow->GetGroupID() != CRMViewRow::kOwnRow && viewColumn == 0) {
                text = view->GroupFind(viewRow->GetGroupID());
                cell.setRight(wholeRowRight - 1);
                groupName = !text.empty();
            }
        }
        const SLogFont& font = column->cellFont;
        int size = std::abs(font.height);
        DrawTextBorder(dc, cell, text, textColour, format, leftButton);
        if (groupName) {
            // Only groups with an odd id get the black line below their name: 3 has one, 4 has
            // none.
            if (viewRow->GetGroupID() % 2 == 1)
                Fill(*dc, cell.left(), cell.bottom() + 1, cell.left() + cell.width(), cell.bottom() + 2,
                     RGB(0, 0, 0));
            horizontal = CTLTextServices::kAlignLeft;
        } else {
            horizontal = column->cellAlignment;
        }
        DrawLayoutText(*dc, cell, text, font, size, horizontal, drawColour);
    }
    QRV_CATCH("CTable::DrawCell()")
}

// Gives the text to show and writes the cell's flags to mark. If the cell is missing, mark is left
// alone, so the caller has to set it beforehand. Only the position columns of results views can
// differ from the stored text.
std::string CTable::CellText(CRMView& view, const CRMViewRow& viewRow, int viewColumn, int& mark) {
    const CRMCell* data = viewRow.GetCell(viewColumn);
    if (data == nullptr)
        return {};
    const CTable& owner = m_copies.Owner();
    std::string text = data->GetText();
    mark = data->GetFlags();
    if (!IsResultsView(view.GetName()))
        return text;
    m_binding.FindSpecialColumns(view, true);
    const int positionColumn = m_binding.PositionColumn();
    const int classPositionColumn = m_binding.ClassPositionColumn();
    const int statusColumn = m_binding.StatusColumn();
    if (viewColumn != positionColumn && viewColumn != classPositionColumn)
        return text;
    // The class position is used only in a view without a status column. The sort key is asked of
    // the owner, because the rows a copy shows are sorted by its parent's binding.
    if (statusColumn < 0) {
        // Sorted by class, the position is the one within the class.
        const CRMCell* classPosition =
            classPositionColumn >= 0 ? viewRow.GetCell(classPositionColumn) : nullptr;
        if (owner.m_binding.SortKey() == "lgHeader_Class" && classPosition != nullptr)
            text = classPosition->GetText();
    } else if (const CRMCell* status = viewRow.StatusInPlaceOfPosition(
                   statusColumn, CProgramContext::Translate("lgLabel_Active"))) {
        // A competitor who is not running shows why instead of a place.
        text = CProgramContext::Translate(status->GetText().c_str());
        // The status brings its own flags, so the mark drawn suits the text shown and not the
        // position it replaced.
        mark = status->GetFlags();
    }
    return text;
}

// Draws the columns as lines, label on the left and value on the right, for a single view row. The
// width and the background colours of the first column apply to the whole table, while text
// colours, fonts and alignments remain those of each column.
void CTable::DrawRotated(QPainter* dc, BOOL leftButton, int pageNumber) {
    QRV_TRY {
        if (dc == nullptr)
            return;
        dc->save();
        ShowBackgroundPicture(*dc);
        const int x = m_left;
        const int y = m_top;
        const int W = m_width;
        const int H = m_height;
        const int R = m_record.GetRowHeight();
        const int Lv = m_record.GetVerticalLineWidth();
        const int Lr = m_record.GetHorizontalLineWidth();
        const int B = m_record.GetBorderWidth();
        const int F = m_record.Columns().empty() ? 0 : m_record.ColumnAt(0).width;
        bool printing = CQRVBufferDC::IsPrinting(*dc);
        if (!m_record.Columns().empty() && !IsWhite(m_record.ColumnAt(0).headerBackColour))
            Fill(*dc, x, y + B, x + F, y + H - B, m_record.ColumnAt(0).headerBackColour);
        if (IsSelected() && m_record.Columns().empty() && !printing) {
            // Without columns nothing would be visible, so a selected empty table gets an outline
            // on screen. It is not printed.
            dc->setPen(QPen(Qt::black, 0));
            dc->setBrush(Qt::NoBrush);
            dc->drawRect(EdgeRect(x + 4, y + 4, x + W - 5, y + H - 5));
        }
        if (!m_record.Columns().empty() && !IsWhite(m_record.ColumnAt(0).cellBackColour))
            Fill(*dc, x + F + Lv / 2, y, x + W - Lv / 2, y + H, m_record.ColumnAt(0).cellBackColour);
        bool drawContent = !(IsSelected() && leftButton && !m_record.GetDrawWhileDragging());
        for (std::size_t i = 0; drawContent && i < m_record.Columns().size(); ++i) {
            const CTableColumn& column = m_record.ColumnAt(i);
            // Column i is line i, counted from the top of the box; there is no title or header
            // height to add.
            int top = y + static_cast<int>(i) * R;
            int bottom = top + R;
            int h = std::abs(column.headerFont.height);
            QRect label = EdgeRect(x + 2, top, x + F - 1, bottom);
            if (m_record.GetTextBorder())
                DrawLayoutText(*dc, label.translated(1, 1), column.headerText, column.headerFont, h,
                               column.headerAlignment, m_record.GetTextBorderColour());
            DrawLayoutText(*dc, label, column.headerText, column.headerFont, h, column.headerAlignment,
                           column.headerTextColour);
            SelectLayoutFont(column.cellFont);
            DWORD format = static_cast<DWORD>(column.cellAlignment) | static_cast<DWORD>(column.cellFormat) |
                           kFormatSingleLine;
            // One view row only: the first of the page rule.
            DrawCell(dc, EdgeRect(x + F + Lv + B + 2, top, x + W - 4, bottom), &column, 0, pageNumber,
                     column.cellTextColour, column.cellBackColour, format, leftButton);
        }
        if (Lr != 0) {
            // Lines are drawn only between entries: three columns with rows of 20 get them at 20
            // and 40 below the top.
            for (int i = 0; i + 1 < m_record.GetColumnCount(); ++i)
                Fill(*dc, x, y + (i + 1) * R, x + W - 1, y + (i + 1) * R + Lr, m_record.GetGridColour());
        }
        if (Lv != 0)
            Fill(*dc, x + F, y, x + F + Lv, y + H, m_record.GetGridColour());
        if (!m_record.Columns().empty() && B > 0)
            DrawBorder(*dc, x, y, x + W, y + H, B, m_record.GetGridColour(), 0);
        dc->restore();
        CDrawObject::Draw(dc, leftButton, pageNumber);
    }
    QRV_CATCH("CTable::DrawRotated()")
}

int CTable::RowsFitting() const {
    const int fixed = m_record.GetHeaderHeight() + m_record.GetHeaderLineWidth() + m_record.GetBorderWidth() +
                      m_record.GetTitleHeight();
    return std::max(0, (m_height - fixed) / std::max(1, m_record.GetRowHeight()));
}

// The base class moves the edges first, then the box is corrected to what the table can show. When
// a left or top handle is dragged, a correction also moves that edge, so that the opposite one
// stays in place. The linked copies follow at the end.
void CTable::Resize(const QPoint& point, QPainter* dc, DWORD handle) {
    QRV_TRY {
        const QRect before = GetBox();
        const bool leftHandle = handle == 2 || handle == 3 || handle == 4;
        const bool topHandle = handle == 4 || handle == 5 || handle == 6;
        CDrawObject::Resize(point, dc, handle);
        const int B = m_record.GetBorderWidth();
        const int R = std::max(1, m_record.GetRowHeight());
        if (m_rotated) {
            m_record.SetRowsPerPage(2);
            int F = m_record.Columns().empty() ? 0 : m_record.ColumnAt(0).width;
            // A rotated table cannot become lower than its lines, since each column needs one.
            if (m_height <
                (m_record.GetRowHeight() + m_record.GetHorizontalLineWidth()) * m_record.GetColumnCount()) {
                if (topHandle)
                    m_top = before.top();
                m_height = m_record.GetColumnCount() * m_record.GetRowHeight();
            }
            // Keeps at least 30 units beside the labels for the values.
            if (m_width < F + 30) {
                if (leftHandle)
                    m_left = before.left();
                m_width = F + 30;
            }
            // Fills the added height with new columns: height 130, border 2 and rows of 20 allow
            // 6. Each pass adds one column, and R is at least 1, so the loop comes to an end.
            while (m_record.GetColumnCount() < (m_height - B) / R)
                InsertColumn(m_record.Columns().size());
            SettleTotalColumnWidth();
        } else {
            const int sum = m_record.ColumnWidthSum();
            if (m_width < sum + B + 1) {
                bool lastHasKey = !m_record.Columns().empty() &&
                                  !m_record.ColumnAt(m_record.Columns().size() - 1).key.empty();
                // A last column with a key, or the only one, is not given up: the box springs back
                // to the width of the columns. Without a key the last column is removed instead,
                // one for each call.
                if (lastHasKey || m_record.Columns().size() <= 1) {
                    // The right edge from before the drag is the anchor. With left 50 and width
                    // 300 it is 350; columns of 250 and a border of 1 give a width of 252, so the
                    // left edge goes to 98.
                    int right = before.left() + before.width();
                    m_width = sum + B + 1;
                    if (leftHandle)
                        m_left = right - m_width;
                } else {
                    m_record.RemoveColumn(m_record.Columns().size() - 1);
                    // The current column may have been the one removed, so the index is brought
                    // back into range.
                    if (m_currentColumn >= m_record.GetColumnCount())
                        m_currentColumn = m_record.GetColumnCount() - 1;
                }
            }
            const int fixed =
                m_record.GetHeaderHeight() + m_record.GetHeaderLineWidth() + B + m_record.GetTitleHeight();
            // At least one row has to fit below the title and header.
            if (m_height < fixed + m_record.GetRowHeight()) {
                int bottom = m_top + m_height;
                m_height = fixed + m_record.GetRowHeight();
                if (topHandle)
                    m_top = bottom - m_height;
            }
            m_record.SetRowsPerPage(RowsFitting());
            SettleTotalColumnWidth();
            // Each full default width to the right of the columns becomes a new column; two and a
            // half widths of room add two. The total must be settled just before, or a column
            // removed above would still be counted. A negative result adds none.
            int more = (m_width - m_record.GetTotalColumnWidth()) / CTableColumn::kDefaultWidth;
            for (int i = 0; i < more; ++i)
                InsertColumn(m_record.Columns().size());
            // Cuts the height to whole rows: 250 with fixed parts of 43 and rows of 20 leaves a
            // rest of 7 and becomes 243. With a top handle the upper edge moves down by those 7,
            // so the lower one stays.
            int rest = (m_height - fixed) % R;
            m_height -= rest;
            if (topHandle)
                m_top += rest;
        }
        UpdateRect();
        UpdateLinkedCopies();
    }
    QRV_CATCH("CTable::Resize()")
}
