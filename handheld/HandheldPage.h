// The viewer's rendering of a received feed page into the HTML it shows: every item placeholder of
// the page's segments replaced by the item's current text (tables paged, labels, server
// information values of the site, included pages), the XML wrapping removed, and the paging
// division replaced by a bar of "Previous page" and "Next page" links. The plug-in's own table
// export writes a table whole; this one shows one page of rows at a time.
//
// A page shows the data rows R x (P - 1) + 1 to R x P of each table (R rows per page from the
// page's paging division, P its current page), header cells on every page.
//
// Threads: the site's (the viewer's window thread); keeps no state.
#pragma once

#include <string>

class CRDSInputPage;
class CRDSSite;
class CRDSTable;
class CRDSRow;

// Includes that include each other stop at this depth with the include's failure text.
inline constexpr int kMaxIncludeDepth = 8;

// The page's HTML ("" for a page without segments). `site` gives the server information values
// and the included pages.
std::string HandheldPageHtml(const CRDSInputPage& page, const CRDSSite& site, int depth = 0);
// One page of a table: rows R x (P - 1) + 1 to R x P.
std::string HandheldTableHtml(const CRDSTable& table, int pageNumber, int rowsPerPage);
// A row: its pieces with each "#RD#" replaced by the next cell's text.
std::string HandheldRowHtml(const CRDSRow& row);
