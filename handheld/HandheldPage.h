// The viewer's rendering of a received feed page into the HTML it shows: every item placeholder of
// the page's segments replaced by the item's current text (tables paged, labels, server
// information values of the site, included pages), the XML wrapping removed, and the paging
// division replaced by a bar of "Previous page" and "Next page" links. The plug-in's own table
// export writes a table whole; this one shows one page of rows at a time.
//
// A page shows the data rows R x (P - 1) + 1 to R x P of each table (R rows per page from the
// page's paging division, P its current page), header cells on every page.
//
// The pages come from the network, and a page that includes itself n times grows as n to the
// power of the include depth: one rendering expands at most kMaxRenderIncludes includes (the
// others get the include's failure text) and does at most kMaxRenderWork bytes' worth of work
// (every piece visited and every byte appended, at every depth); past that the rendering stops
// and the page is not written, so the window's thread is back within a bounded time and the
// shown page stays.
//
// Threads: the site's (the viewer's window thread); keeps no state.
#pragma once

#include <cstddef>
#include <string>

class CRDSInputPage;
class CRDSSite;
class CRDSTable;
class CRDSRow;

// Includes that include each other stop at this depth with the include's failure text.
inline constexpr int kMaxIncludeDepth = 8;
inline constexpr int kMaxRenderIncludes = 64;
// As much as the view reads of a page file (CCacheReader).
inline constexpr std::size_t kMaxRenderWork = 4u << 20;

// What one rendering of a page may still spend.
struct SHandheldRenderBudget {
    int includesLeft = kMaxRenderIncludes;
    std::size_t workLeft = kMaxRenderWork;
    // The work ran out: what was rendered is cut short and must not be shown.
    bool exhausted = false;
};

// The page's HTML ("" for a page without segments). `site` gives the server information values
// and the included pages. Without a budget, a fresh one; with one, check its exhausted flag.
std::string HandheldPageHtml(const CRDSInputPage& page, const CRDSSite& site);
std::string HandheldPageHtml(const CRDSInputPage& page, const CRDSSite& site, SHandheldRenderBudget& budget,
                             int depth = 0);
// One page of a table: rows R x (P - 1) + 1 to R x P.
std::string HandheldTableHtml(const CRDSTable& table, int pageNumber, int rowsPerPage,
                              SHandheldRenderBudget* budget = nullptr);
// A row: its pieces with each "#RD#" replaced by the next cell's text.
std::string HandheldRowHtml(const CRDSRow& row, SHandheldRenderBudget* budget = nullptr);
// Every `from` in `text` replaced by `to`, in one pass.
std::string HandheldReplaceAll(const std::string& text, const std::string& from, const std::string& to);
