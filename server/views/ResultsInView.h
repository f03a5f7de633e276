// The result rows a view that follows a sort type lists, in its order. The table ranks only the
// competitors that are not hidden; a view asked for the hidden ones ("ShowHidden") gets those in
// competitor id order instead, so that they are listed at all.
//
// Threads: the result manager's thread, with the table.
#pragma once

#include <optional>
#include <vector>

class CResultRow;
class CResultTable;

// None when the table keeps no list of the whole field for the sort type (the class orders).
std::optional<std::vector<CResultRow*>> GetResultsInView(CResultTable& run, int sortType, int showHidden);
