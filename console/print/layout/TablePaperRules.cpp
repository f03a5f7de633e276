#include "console/print/layout/TablePaperRules.h"

#include <QtGui/QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "controls/TextCodec.h"

namespace tablepaper {

namespace {

// Takes up to `amount` from the columns other than `except` (-1: none excepted) that are wider
// than their floor, in proportion to what each holds beyond it; the widths taken from are
// narrowed. Returns what was taken.
long long TakeBeyondFloors(std::vector<int>& widths, const std::vector<int>& floors, long long except,
                           long long amount) {
    if (amount <= 0)
        return 0;
    long long beyond = 0;
    for (std::size_t i = 0; i < widths.size(); ++i)
        if (static_cast<long long>(i) != except && widths[i] > 0)
            beyond += std::max(0, widths[i] - floors[i]);
    if (beyond <= 0)
        return 0;
    const long long wanted = std::min(amount, beyond);
    long long taken = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (static_cast<long long>(i) == except || widths[i] <= 0)
            continue;
        const long long spare = std::max(0, widths[i] - floors[i]);
        const long long share = spare * wanted / beyond;
        widths[i] -= static_cast<int>(share);
        taken += share;
    }
    // What the rounding left: a unit from each column that still holds some, widest spare first.
    for (std::size_t i = 0; taken < wanted && i < widths.size(); ++i) {
        if (static_cast<long long>(i) == except || widths[i] <= 0 || widths[i] <= floors[i])
            continue;
        const long long more = std::min<long long>(wanted - taken, widths[i] - floors[i]);
        widths[i] -= static_cast<int>(more);
        taken += more;
    }
    return taken;
}

// Column `i` widened by what it lacks of `need`: from `freed` first, then from the other columns
// beyond their floors.
void Grant(std::vector<int>& widths, const std::vector<int>& floors, std::size_t i, int need, int& freed) {
    long long lack = static_cast<long long>(need) - widths[i];
    if (lack <= 0)
        return;
    const long long fromFreed = std::min<long long>(lack, std::max(0, freed));
    freed -= static_cast<int>(fromFreed);
    lack -= fromFreed;
    const long long taken = TakeBeyondFloors(widths, floors, static_cast<long long>(i), lack);
    widths[i] += static_cast<int>(fromFreed + taken);
}

}  // namespace

int ViewRowIndex(const SRowRule& rule) {
    int n = rule.rowsPerPage;
    int k = rule.pageNumber;
    if (rule.columns != nullptr && rule.ownPage == 0 && !rule.repeats && !rule.reversed) {
        const long long column =
            static_cast<long long>(k - 1) * (rule.copies + 1) + std::max(0, rule.copyNumber);
        if (k < 1 || rule.row < 0 || column >= static_cast<long long>(rule.columns->size()))
            return -1;
        const SColumnStart& start = (*rule.columns)[static_cast<std::size_t>(column)];
        if (start.heading >= 0 && rule.row == 0)
            return start.heading;
        const long long index = static_cast<long long>(start.first) + rule.row - (start.heading >= 0 ? 1 : 0);
        return index < rule.viewRows ? static_cast<int>(index) : -1;
    }
    // A table of its own page shows its rows there when they all fit, one of the header or
    // footer on every page. A shared table of the document shows each row once, on the page its
    // block falls on: one that fits is not printed again on the pages another table continues
    // over (a legend above a long list, a short list below a long legend).
    if (rule.viewRows <= n && (rule.ownPage > 0 || rule.repeats))
        k = rule.ownPage + 1;
    long long index = static_cast<long long>(rule.row) + static_cast<long long>(k - rule.ownPage - 1) * n +
                      static_cast<long long>(rule.copies) * n * (k - 1) + rule.startRow;
    if (rule.reversed)
        index = rule.viewRows - index - 1;
    if (rule.copyNumber > 0)
        index += static_cast<long long>(rule.parentRowsPerPage) * rule.copyNumber;
    if (index < 0 || index >= rule.viewRows)
        return -1;
    return static_cast<int>(index);
}

int PagesNeeded(int viewRows, int rowsPerPage, int startRow, int copies) {
    if (viewRows < 2)
        return 0;
    // Rows per page at or below the start row leave no room: one page, never a division by zero.
    if (rowsPerPage <= startRow)
        return 1;
    double perPage = static_cast<double>(rowsPerPage - startRow) * (copies + 1);
    return static_cast<int>(std::ceil(viewRows / perPage));
}

std::vector<SColumnStart> ColumnStarts(const std::vector<SBlockRow>& rows, int rowsPerPage, int startRow) {
    std::vector<SColumnStart> columns;
    if (rowsPerPage < 1)
        return columns;
    // For each row, the heading of the block it continues (-1: none).
    std::vector<int> headingOf(rows.size(), -1);
    int heading = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].heading) {
            heading = static_cast<int>(i);
        } else if (heading >= 0 && rows[i].group >= 0 &&
                   rows[i].group == rows[static_cast<std::size_t>(heading)].group) {
            headingOf[i] = heading;
        } else {
            heading = -1;
        }
    }
    // Blank rows continue a block only where text of the block follows them: a heading over the
    // block's closing blank row would name nothing.
    bool textFollows = false;
    for (std::size_t i = rows.size(); i-- > 0;) {
        if (headingOf[i] < 0) {
            textFollows = false;
            continue;
        }
        textFollows = textFollows || !rows[i].blank;
        if (!textFollows)
            headingOf[i] = -1;
    }
    const long long count = static_cast<long long>(rows.size());
    for (long long first = std::max(0, startRow); first < count;) {
        const int again = rowsPerPage > 1 ? headingOf[static_cast<std::size_t>(first)] : -1;
        columns.push_back({static_cast<int>(first), again});
        first += rowsPerPage - (again >= 0 ? 1 : 0);
    }
    return columns;
}

int PagesForColumns(std::size_t columns, int copies) {
    const std::size_t perPage = static_cast<std::size_t>(std::max(0, copies)) + 1;
    return static_cast<int>((columns + perPage - 1) / perPage);
}

std::vector<int> FitWidths(const std::vector<int>& widths, int border, int room,
                           const std::vector<int>& floors) {
    long long shared = 0;
    for (int w : widths)
        shared += w > 0 ? w - 1 : 0;
    if (border + shared <= room || room <= border || shared <= 0)
        return widths;
    std::vector<int> fitted = widths;
    if (floors.size() == widths.size()) {
        TakeBeyondFloors(fitted, floors, -1, border + shared - room);
        shared = 0;
        for (int w : fitted)
            shared += w > 0 ? w - 1 : 0;
        if (border + shared <= room)
            return fitted;
    }
    const long long available = static_cast<long long>(room) - border;
    const std::vector<int> before = fitted;
    fitted.clear();
    for (int w : before)
        fitted.push_back(w > 0 ? static_cast<int>((w - 1) * available / shared) + 1 : 0);
    return fitted;
}

std::vector<int> ValueFloors(const std::vector<int>& widths, const std::vector<SNeeds>& needs) {
    std::vector<int> floors = widths;
    for (std::size_t i = 0; i < widths.size() && i < needs.size(); ++i)
        if (needs[i].value > 0)
            floors[i] = std::min(widths[i], needs[i].value);
    return floors;
}

std::vector<int> GiveWay(std::vector<int> widths, const std::vector<SNeeds>& needs, int name, int& freed) {
    if (widths.size() != needs.size())
        return widths;
    const bool withName = name >= 0 && name < static_cast<int>(widths.size());
    const std::size_t n = withName ? static_cast<std::size_t>(name) : widths.size();
    const int nameWidth = withName ? widths[n] : 0;
    // Values: the numbers first, then the name; the floors follow the widths, so a column widened
    // to its value gives nothing back and a short one gives nothing.
    for (std::size_t i = 0; i < widths.size(); ++i)
        if (i != n && widths[i] > 0)
            Grant(widths, ValueFloors(widths, needs), i, needs[i].value, freed);
    if (withName && widths[n] > 0) {
        // A number still short takes from the name, which keeps half its width.
        int spare = std::max(0, widths[n] - nameWidth / 2);
        for (std::size_t i = 0; i < widths.size() && spare > 0; ++i) {
            if (i == n || widths[i] <= 0 || needs[i].value <= widths[i])
                continue;
            const int taken = std::min(spare, needs[i].value - widths[i]);
            widths[i] += taken;
            widths[n] -= taken;
            spare -= taken;
        }
        Grant(widths, ValueFloors(widths, needs), n, needs[n].value, freed);
    }
    // Headers: from room that no value and no other header needs.
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (widths[i] <= 0 || needs[i].header <= widths[i])
            continue;
        std::vector<int> floors = ValueFloors(widths, needs);
        for (std::size_t j = 0; j < widths.size(); ++j)
            floors[j] = std::max(floors[j], std::min(widths[j], needs[j].header));
        Grant(widths, floors, i, needs[i].header, freed);
    }
    return widths;
}

int LongestHeaderWord(const std::string& text, const SLogFont& font) {
    const QFontMetricsF metrics(ToQFont(font));
    const QString header = ToQString(text);
    double longest = 0;
    qsizetype begin = 0;
    for (qsizetype at = 0; at <= header.size(); ++at) {
        if (at < header.size() && header[at] != QLatin1Char(' ') && header[at] != QLatin1Char('^'))
            continue;
        if (at > begin)
            longest = std::max(longest, metrics.horizontalAdvance(header.mid(begin, at - begin)));
        begin = at + 1;
    }
    return static_cast<int>(std::ceil(longest));
}

std::string WrappedHeader(const std::string& text, const SLogFont& font, int room, int height) {
    const int h = std::abs(font.height);
    if (text.find('^') != std::string::npos || h <= 0 || height < 2 * h)
        return text;
    const QFontMetricsF metrics(ToQFont(font));
    if (metrics.horizontalAdvance(ToQString(text)) <= room)
        return text;
    // The blank nearest the middle.
    std::size_t best = std::string::npos;
    for (std::size_t b = text.find(' '); b != std::string::npos; b = text.find(' ', b + 1))
        if (b > 0 && b + 1 < text.size() &&
            (best == std::string::npos ||
             std::abs(static_cast<long>(2 * b) - static_cast<long>(text.size())) <
                 std::abs(static_cast<long>(2 * best) - static_cast<long>(text.size()))))
            best = b;
    if (best == std::string::npos)
        return text;
    std::string wrapped = text;
    wrapped[best] = '^';
    return wrapped;
}

}  // namespace tablepaper
