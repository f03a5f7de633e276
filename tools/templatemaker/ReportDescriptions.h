// The reports the program ships, described as an operator reads them: the file, the title, the
// paper's orientation and the body: stacked tables (each a server view with its columns, their
// relative widths and alignments, and the share of the page it takes), a lap chart or a starting
// grid. The maker turns each into a template for A4 and for Letter; every report also gets the
// shared header (event, group, run and date) and footer (print time, event fields, product) and
// the page number that every page draws.
#pragma once

#include <string>
#include <vector>

namespace templatemaker {

// The table's alignment codes.
enum class EAlign { kLeft = 0, kCentre = 1, kRight = 2 };

struct SColumn {
    std::string key;  // the view's column key, also the header text (translated when read)
    int weight;       // relative width
    EAlign align;
    std::string header = {};  // the header text where it is not the key
};

struct STableBody {
    std::string view;
    std::vector<SColumn> columns;
    int share = 100;      // per cent of the body's height
    int blocks = 1;       // side by side: the table and its continuation copies, read left to right
    int sortColumn = -1;  // the view's column index the rows are sorted on; -1 the view's order
    // When set, the table is as high as this many rows need, whatever its share: a short
    // landscape page would leave a small table a single row, and the report would print a page
    // for each of its rows.
    int rows = 0;
};

enum class EBody { kTables, kLapchart, kGrid, kGridNumbers };

struct SReport {
    std::string file;
    std::string title;  // a language key, translated when drawn
    bool landscape = false;
    EBody body = EBody::kTables;
    std::vector<STableBody> tables;
};

const std::vector<SReport>& Reports();

// The header and footer templates the reports name, in each paper's folder: one pair for upright
// pages and one as wide as a landscape page.
inline constexpr const char* kHeaderFile = "Header.pmt";
inline constexpr const char* kFooterFile = "Footer.pmt";
inline constexpr const char* kHeaderLandscapeFile = "HeaderLandscape.pmt";
inline constexpr const char* kFooterLandscapeFile = "FooterLandscape.pmt";

}  // namespace templatemaker
