// How a client view's columns and cells become columns and cells of the results package, in one
// way for every table that copies a view (console/upload/model/UploadResultTable.h and the merge tables).
//
// A copied column keeps its view type (the package numbers types 0-8 as the views do) and takes
// the view column's name without its "lgHeader_" prefix: the package carries the untranslated
// keys, never a translated caption. A transponder-list cell (type 8) becomes a nested table of
// two text columns, "Transponder" (the display text of the number) and "ShortNumber" (its
// transponder translation, empty without one), one row per number in list order.
//
// Threads: the thread of the views (the user-interface thread in the console).
#pragma once

#include <string>

class CColumn;
class CRMCell;
class CRMComm;
class CUploadblock;

// "lgHeader_Pos" gives "Pos"; a name without the prefix at its start comes back unchanged.
std::string StripHeaderPrefix(const std::string& name);

// Writes `cell`, the cell of `column` in the row being written, as one cell into `block`.
// `client` gives the transponder translations (null: none). Throws for a missing cell or column
// and for a column type outside 0-8, which the table's declaration would not match.
void CellToDatablock(const CColumn* column, const CRMCell* cell, CUploadblock& block, CRMComm* client);
