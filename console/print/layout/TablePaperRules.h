// What a print table decides to lay its rows and columns out on paper, kept apart from the
// drawing so that it can be checked without a view: which view row a cell of a page shows, how
// many pages a table needs, the widths its columns take where their texts lack room, the
// narrowing into the printable area, and how a header breaks. Plain rules over numbers and
// texts; CTable (Table.h) gathers their inputs and draws what they give.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "console/print/text/LogFont.h"

namespace tablepaper {

// Rows in blocks under a heading (the laps of each competitor under its number and name): a
// column of rows (a page's table, or one of its continuation copies) that begins inside a block
// shows the block's heading again in its first row, the block's rows following one row further
// on, so that every column names whose rows it holds. Otherwise the columns split the rows as the
// formula does: n each, from the start row.
// A view row as the blocks see it: the heading opening the block of `group`, or a row of the block
// of `group` (-1: of none, as the blank row before a heading); `blank` when it shows no text. A
// column beginning with blank rows of a block shows the heading only when text of the block follows.
struct SBlockRow {
    long long group = -1;
    bool heading = false;
    bool blank = false;
};
struct SColumnStart {
    int first = 0;     // the first view row below the repeated heading (or in row 0 without one)
    int heading = -1;  // the heading row shown again in row 0; -1: none
    bool operator==(const SColumnStart&) const = default;
};

// Which view row a cell shows (see Table.h); -1 for none.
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
    // The header's and footer's tables (the event, the run) show their rows on every page.
    bool repeats = false;
    // Where the columns begin when the rows come in blocks under headings (ColumnStarts): given
    // for a shared table of the document, not reversed, it takes the place of the formula.
    const std::vector<SColumnStart>* columns = nullptr;
};
int ViewRowIndex(const SRowRule& rule);
// Pages a shared table needs for N rows (0 when it needs none of its own).
int PagesNeeded(int viewRows, int rowsPerPage, int startRow, int copies);

// The columns in the order they take the rows (page 1: the table, its copies 1 to c; page 2 ...),
// each that shows a row; none for rows per page below 1. A single row a column shows no heading.
std::vector<SColumnStart> ColumnStarts(const std::vector<SBlockRow>& rows, int rowsPerPage, int startRow);
// Pages that hold `columns` columns, with c continuation copies beside the table on each.
int PagesForColumns(std::size_t columns, int copies);

// What a column's texts need on paper, in layout units with the cell's insets: `value` its
// widest cell (0: no cell to show), `header` its caption's longest word (0: none).
struct SNeeds {
    int value = 0;
    int header = 0;
    bool operator==(const SNeeds&) const = default;
};

// Column widths (0 for a column left out) narrowed so that the columns, from `border` on and
// sharing one unit with each neighbour, end within `room` units; unchanged when they do already
// or when the room holds nothing but the border. Room above a column's floor (`floors`, what
// shows its widest value; none given: 0) is taken first, in proportion to it; only then are the
// columns narrowed in proportion, and their values cut.
std::vector<int> FitWidths(const std::vector<int>& widths, int border, int room,
                           const std::vector<int>& floors = {});

// The floor of each column: the width that shows its widest value, never more than its own width
// (a column without values keeps its width).
std::vector<int> ValueFloors(const std::vector<int>& widths, const std::vector<SNeeds>& needs);

// Column widths where their texts need `needs`. A value is whole before a header: first every
// column whose widest value lacks room takes it, the numbers before the name column `name`, from
// `freed` (room no column uses) and then from the room other columns hold beyond their widest
// value, in proportion to it; a number still short then takes it from the name column, which
// keeps half its width (a number is never cut, a name gives way first). Then a header whose
// longest word lacks room takes it in the same way, never below another column's widest value;
// a header still short breaks or is shortened. `freed` keeps what is left. `name` -1: no name
// column.
std::vector<int> GiveWay(std::vector<int> widths, const std::vector<SNeeds>& needs, int name, int& freed);

// The width a header's longest word takes in `font`: a header breaks between its words (and
// at "^"), never inside one.
int LongestHeaderWord(const std::string& text, const SLogFont& font);
// A header that does not fit `room` on one line broken at the blank nearest its middle ("^"),
// where the header band is `height` high enough for two lines; else as it is.
std::string WrappedHeader(const std::string& text, const SLogFont& font, int room, int height);

}  // namespace tablepaper
