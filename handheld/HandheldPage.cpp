/*
 * Turns a feed page, held as a list of text segments with placeholder segments among them, into
 * one HTML string. HandheldPageHtml walks the segments, swaps each placeholder for its item's text
 * and calls itself for included pages; tables go down to HandheldTableHtml and from there to
 * HandheldRowHtml. One SHandheldRenderBudget travels through these calls, so what an inner page or
 * row spends is gone for the outer ones too. Removing the XML wrapping and building the paging bar
 * come last, on the joined text, because a tag may be spread over several segments.
 */
#include "handheld/HandheldPage.h"

#include <cstdio>
#include <optional>
#include <string>

#include "feed/RDSInputPage.h"
#include "feed/RDSSite.h"
#include "feed/RDSTable.h"

namespace {

// The number of a placeholder segment "#KIND#n"; none for any other text, so that literal text
// that merely contains such a word stays as it is.
std::optional<long> MarkerNumber(const std::string& segment, const std::string& marker) {
    // One to twelve characters must follow the marker, and the loop below takes only digits:
    // "#TABLE#12" gives 12, "#TABLE#" and "#TABLE#1a" give none.
    if (segment.compare(0, marker.size(), marker) != 0 || segment.size() == marker.size() ||
        segment.size() > marker.size() + 12)
        return std::nullopt;
    long number = 0;
    for (std::size_t i = marker.size(); i < segment.size(); ++i) {
        if (segment[i] < '0' || segment[i] > '9')
            return std::nullopt;
        number = number * 10 + (segment[i] - '0');
    }
    return number;
}

// Spends `amount` of the budget; false (and the budget exhausted) when it is not there.
bool Spend(SHandheldRenderBudget* budget, std::size_t amount) {
    // No budget means no limit, as when a row or a table is rendered on its own.
    if (budget == nullptr)
        return true;
    if (budget->exhausted || amount > budget->workLeft) {
        // Exhaustion is final. Otherwise a smaller piece could still fit after a larger one was
        // refused, and the text would have a gap.
        budget->exhausted = true;
        budget->workLeft = 0;
        return false;
    }
    budget->workLeft -= amount;
    return true;
}

// Appends `piece` when the budget has room for it (a visit costs one more).
bool Append(std::string& html, const std::string& piece, SHandheldRenderBudget* budget) {
    // The extra one makes empty pieces cost something, so a long list of them comes to an end too.
    if (!Spend(budget, piece.size() + 1))
        return false;
    html += piece;
    return true;
}

void EraseAll(std::string& text, const std::string& what) {
    text = HandheldReplaceAll(text, what, std::string());
}

// The result carries its own quotes, since the caller puts it straight after "href=". Page 2 of id
// 5 ends in "?page=2&id=5".
std::string PagingLink(const std::string& fileName, int page, int pageId) {
    char query[64];
    std::snprintf(query, sizeof query, "?page=%i&id=%d", page, pageId);
    return "\"{{rds}}results/" + fileName + query + "\"";
}

}  // namespace

std::string HandheldReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
    // An empty `from` would be found at every position without moving `start`, and the loop would
    // not end.
    if (from.empty())
        return text;
    std::string result;
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        result.append(text, start, at - start);
        result += to;
        // The search goes on behind the match in the source, so inserted text is not searched
        // again: "aaa" with "aa" replaced by "b" gives "ba".
        start = at + from.size();
    }
    result.append(text, start, std::string::npos);
    return result;
}

std::string HandheldRowHtml(const CRDSRow& row, SHandheldRenderBudget* budget) {
    std::string html;
    int cell = 0;
    for (const std::string& piece : row.GetRowData()) {
        // The piece is replaced as a whole, including text around the mark. When the row has no
        // further cell, it adds nothing.
        if (piece.find("#RD#") != std::string::npos) {
            if (const CRDSCell* next = row.CellGetAt(cell)) {
                if (!Append(html, next->GetText(), budget))
                    break;
                ++cell;
            }
        } else if (!Append(html, piece, budget)) {
            break;
        }
    }
    return html;
}

std::string HandheldTableHtml(const CRDSTable& table, int pageNumber, int rowsPerPage,
                              SHandheldRenderBudget* budget) {
    std::string html;
    // Any value other than "false", an empty one too, shows the header.
    const bool showHeader = table.GetShowHeader() != "false";
    // Multiplied as long long, because the product of two ints can overflow int. Ten rows per page
    // and page 3 give 20 and 30, so rows 21 to 30 pass the test below.
    const long long first = static_cast<long long>(rowsPerPage) * (pageNumber - 1);
    const long long last = static_cast<long long>(rowsPerPage) * pageNumber;
    int header = 0;
    int row = 0;
    long long counter = 1;
    for (const std::string& piece : table.GetLayoutList()) {
        if (piece.find("#RH#") != std::string::npos) {
            if (!showHeader)
                continue;
            if (const CRDSCell* cell = table.GetHeaderRow()->CellGetAt(header)) {
                if (!Append(html, cell->GetText(), budget))
                    break;
                ++header;
            }
        } else if (piece.find("#RR#") != std::string::npos) {
            if (const CRDSRow* next = table.RowGetAt(row)) {
                // Rows of other pages are walked over as well and cost one each, which bounds the
                // time spent on a very long table.
                if (!Spend(budget, 1))
                    break;
                if (first < counter && counter <= last)
                    html += HandheldRowHtml(*next, budget);
                ++row;
                ++counter;
            }
        } else if (!Append(html, piece, budget)) {
            break;
        }
    }
    return html;
}

std::string HandheldPageHtml(const CRDSInputPage& page, const CRDSSite& site) {
    // This budget ends with the call, so a caller that must know whether the text was cut short
    // uses the other overload.
    SHandheldRenderBudget budget;
    return HandheldPageHtml(page, site, budget);
}

std::string HandheldPageHtml(const CRDSInputPage& page, const CRDSSite& site, SHandheldRenderBudget& budget,
                             int depth) {
    if (page.GetSegments().empty())
        return std::string();
    std::string html;
    long lastTableRows = 0;
    for (const std::string& segment : page.GetSegments()) {
        // An included page or a table may have used up the budget; the unfinished text goes back
        // as it is, and the flag tells the caller.
        if (budget.exhausted)
            return html;
        if (const std::optional<long> number = MarkerNumber(segment, "#TABLE#")) {
            // A number without an item leaves nothing in the text, not even the placeholder.
            const auto it = page.GetTables().find(*number);
            if (it != page.GetTables().end()) {
                html += HandheldTableHtml(*it->second, page.GetCurrentPage(), page.GetPaging(), &budget);
                // The last table of the page decides below whether a next page exists. Tables of
                // included pages do not count, as each call has its own variable.
                lastTableRows = it->second->GetRowCount();
            }
        } else if (const std::optional<long> number = MarkerNumber(segment, "#LABEL#")) {
            const auto it = page.GetLabels().find(*number);
            if (it != page.GetLabels().end())
                Append(html, it->second->GetValue(), &budget);
        } else if (const std::optional<long> number = MarkerNumber(segment, "#SERVERINFO#")) {
            const auto it = page.GetInfos().find(*number);
            if (it != page.GetInfos().end())
                Append(html, site.GetInfoValue(it->second), &budget);
        } else if (const std::optional<long> number = MarkerNumber(segment, "#INCLUDE#")) {
            const auto it = page.GetIncludes().find(*number);
            if (it == page.GetIncludes().end())
                continue;
            const long id = it->second->GetPageId();
            // The range is checked while the id is still a long, before it is narrowed to int.
            const CRDSInputPage* included =
                id > 0 && id <= 511 ? site.GetPage(static_cast<int>(id)) : nullptr;
            // The depth limits one chain, the shared counter the whole rendering. A page that
            // includes itself once is rendered at depths 0 to 8, nine times, and then gets the
            // failure text.
            if (included != nullptr && depth < kMaxIncludeDepth && budget.includesLeft > 0) {
                --budget.includesLeft;
                html += HandheldPageHtml(*included, site, budget, depth + 1);
            } else {
                char text[64];
                std::snprintf(text, sizeof text, "Failed to include page (#%ld).", id);
                Append(html, text, &budget);
            }
        } else {
            Append(html, segment, &budget);
        }
    }
    // The document's own end (its zero byte) and an included page's end stay out of the text.
    while (!html.empty() && html.back() == '\0')
        html.pop_back();
    EraseAll(html, "<![CDATA[");
    EraseAll(html, "]]>");
    // The feed writes the declaration with a line end after it; both go.
    EraseAll(html, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n");
    // Takes declarations without a line end. Run before the longer form, it would leave the line
    // ends behind.
    EraseAll(html, "<?xml version=\"1.0\" encoding=\"utf-8\"?>");

    const std::string start = "<div id=\"rds_paging\">";
    // Included pages had their own division replaced in the inner call, so this finds the first
    // one still left. Without a closing tag the text stays unchanged.
    const std::size_t at = html.find(start);
    const std::size_t end = at == std::string::npos ? std::string::npos : html.find("</div>", at);
    if (end != std::string::npos) {
        std::string bar = "<table width=\"235\"><tr><td width=\"118\" align=\"left\">";
        if (page.GetCurrentPage() > 1)
            bar += "&lt; <a href=" +
                   PagingLink(page.GetOutputName(), page.GetCurrentPage() - 1, page.GetPageNumber()) +
                   ">Previous page</a>";
        bar += "</td><td width=\"117\" align=\"right\">";
        // With 10 rows per page and 25 rows, page 2 gets the link (20 < 25) and page 3 does not
        // (30 < 25 fails).
        if (static_cast<long long>(page.GetCurrentPage()) * page.GetPaging() < lastTableRows)
            bar += "<a href=" +
                   PagingLink(page.GetOutputName(), page.GetCurrentPage() + 1, page.GetPageNumber()) +
                   ">Next page</a> &gt;";
        bar += "</td></tr></table>";
        // The 6 is the length of "</div>", so the closing tag goes with the division.
        html.replace(at, end + 6 - at, bar);
    }
    return html;
}
