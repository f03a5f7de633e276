// CRMView's order of its shown rows: sorting, group header rows and filters.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_set>
#include <utility>

#include "client/RMView.h"
#include "kernel/QRVException.h"

namespace {

// Columns that sort by the number their digits make, whatever their type.
bool IsDigitNumberColumn(const std::string& name) {
    return name == "lgHeader_No" || name == "lgHeader_ShortNr" || name == "lgHeader_Points";
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

template <class T>
int CompareValues(const T& a, const T& b) {
    return (b < a) - (a < b);
}

// Byte by byte (unsigned), with A-Z folded to a-z: the C locale's case-insensitive compare.
int CompareNoCase(const std::string& a, const std::string& b) {
    const size_t length = std::min(a.size(), b.size());
    for (size_t i = 0; i < length; ++i) {
        const auto x = static_cast<unsigned char>(LowerAscii(a[i]));
        const auto y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return CompareValues(a.size(), b.size());
}

// The decimal digits of a text without its leading zeros (other characters dropped): the number
// they make, kept as text so that any number of digits compares right. No digits count 0.
std::string SignificantDigits(const std::string& text) {
    std::string kept;
    for (char c : text)
        if (c >= '0' && c <= '9' && !(kept.empty() && c == '0'))
            kept += c;
    return kept;
}

// Two such numbers: the one with fewer digits is the smaller.
int CompareSignificantDigits(const std::string& x, const std::string& y) {
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    const int order = x.compare(y);
    return (order > 0) - (order < 0);
}

// Doubles with a total order: NaN after every number.
int CompareDoubles(double a, double b) {
    const bool nanA = std::isnan(a);
    const bool nanB = std::isnan(b);
    if (nanA || nanB)
        return nanA - nanB;
    return CompareValues(a, b);
}

// The leading number of a text as the C library's conversion to a long reads it (blanks, a sign,
// digits), kept as an unsigned 32-bit number.
DWORD LeadingNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min<uint64_t>(magnitude * 10 + static_cast<uint64_t>(text[i] - '0'), kLimit + 1);
    int64_t value = 0;
    if (negative)
        value = magnitude > kLimit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    else
        value = magnitude > kLimit ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(magnitude);
    return static_cast<DWORD>(static_cast<uint64_t>(value));
}

// Transponder texts: numbered texts by their number, the others by text. To keep the order total,
// the numbered texts stand together where the text "1" would stand among the others.
int CompareTransponderTexts(const std::string& a, const std::string& b) {
    const DWORD x = LeadingNumber(a);
    const DWORD y = LeadingNumber(b);
    if (x != 0 && y != 0)
        return CompareValues(x, y);
    if (x == 0 && y == 0)
        return CompareNoCase(a, b);
    const int side = x == 0 ? CompareNoCase(a, "1") : -CompareNoCase(b, "1");
    return side < 0 ? -1 : 1;
}

// The hidden row of a filter check: a condition matches when the text equals the value or, by
// substring, when the upper-case text contains the upper-case value. A search filters every cell
// of every row: the texts are compared folded in place, never copied.
bool Matches(const std::string& text, const std::string& value, bool substring) {
    if (!substring)
        return text == value;
    const auto folded = [](char x, char y) { return UpperAscii(x) == UpperAscii(y); };
    return std::search(text.begin(), text.end(), value.begin(), value.end(), folded) != text.end();
}

}  // namespace

// ---- sorting -------------------------------------------------------------------------------------------

void CRMView::SetSortColumn(const std::string& name, int ascending) {
    QRV_TRY {
        m_sortColumn = name;
        m_ascending = ascending;
        m_sortColumnIndex = ColumnFind(name);
        ClearGroupRows();
        m_inOrder = false;
        Sort();
        UpdateGroupRows();
        // Outside a message nobody reads the changed rows; left there, the header rows would
        // count as changed rows of the next message.
        m_changedRows.clear();
    }
    QRV_CATCH("CRMView::SetSortColumn()")
}

CRMView::ESortBy CRMView::SortBy() const {
    if (IsDigitNumberColumn(m_columns[static_cast<size_t>(m_sortColumnIndex)].GetName()))
        return ESortBy::kDigits;
    switch (m_columns[static_cast<size_t>(m_sortColumnIndex)].GetCellType()) {
        case kColumnDWord:
        case kColumnDate:
        case kColumnDateTime:
            return ESortBy::kDWord;
        case kColumnInteger:
            return ESortBy::kInteger;
        case kColumnDouble:
            return ESortBy::kDouble;
        case kColumnText:
            return ESortBy::kText;
        case kColumnTime:
            return ESortBy::kTime;
        case kColumnTransponders:
            return ESortBy::kTransponders;
        default:
            return ESortBy::kNothing;
    }
}

CRMView::SValueKey CRMView::MakeValueKey(const CRMViewRow* row, ESortBy by) const {
    SValueKey key;
    key.id = row->GetRowID();
    const CRMCell* cell = row->GetCell(m_sortColumnIndex);
    key.has = cell != nullptr;
    if (cell == nullptr)
        return key;
    switch (by) {
        case ESortBy::kDWord:
            key.number = cell->GetDWord();
            break;
        case ESortBy::kInteger:
            key.number = cell->GetInteger();
            break;
        case ESortBy::kTime:
            key.number = cell->GetTime();
            break;
        case ESortBy::kDouble:
            key.real = cell->GetDouble();
            break;
        default:
            break;
    }
    return key;
}

CRMView::SortKey CRMView::MakeSortKey(CRMViewRow* row, ESortBy by, int secondKey) const {
    SortKey key;
    key.value = MakeValueKey(row, by);
    key.row = row;
    if (!key.value.has)
        return key;
    const CRMCell* cell = row->GetCell(m_sortColumnIndex);
    // The keys are taken in the form their comparison reads them: the digits that make the
    // number, the text folded to lower case; each comparison is then a plain one.
    switch (by) {
        case ESortBy::kDigits:
            key.text = SignificantDigits(cell->GetText());
            break;
        case ESortBy::kText:
            key.text = cell->GetText();
            std::transform(key.text.begin(), key.text.end(), key.text.begin(), LowerAscii);
            if (secondKey >= 0)
                if (const CRMCell* second = row->GetCell(secondKey))
                    key.second = SignificantDigits(second->GetText());
            break;
        case ESortBy::kTransponders:
            key.text = cell->GetText();
            break;
        default:
            break;
    }
    return key;
}

int CRMView::CompareValues(const SValueKey& a, const SValueKey& b, ESortBy by) {
    int order = 0;
    if (a.has && b.has) {
        switch (by) {
            case ESortBy::kDWord:
            case ESortBy::kInteger:
            case ESortBy::kTime:
                order = ::CompareValues(a.number, b.number);
                break;
            case ESortBy::kDouble:
                order = CompareDoubles(a.real, b.real);
                break;
            default:
                break;
        }
    }
    return order != 0 ? order : ::CompareValues(a.id, b.id);
}

int CRMView::CompareRows(const SortKey& a, const SortKey& b, ESortBy by) {
    if (ByValue(by))
        return CompareValues(a.value, b.value, by);
    int order = 0;
    if (a.value.has && b.value.has) {
        switch (by) {
            case ESortBy::kDigits:
                order = CompareSignificantDigits(a.text, b.text);
                break;
            case ESortBy::kText:
                // Folded already: byte by byte (unsigned), then the shorter first.
                order = a.text.compare(b.text);
                if (order == 0)
                    order = CompareSignificantDigits(a.second, b.second);
                break;
            case ESortBy::kTransponders:
                order = CompareTransponderTexts(a.text, b.text);
                break;
            default:
                break;
        }
    }
    return order != 0 ? order : ::CompareValues(a.value.id, b.value.id);
}

void CRMView::Sort() {
    QRV_TRY {
        if (m_sortColumnIndex < 0 || static_cast<size_t>(m_sortColumnIndex) >= m_columns.size() ||
            (m_columns[static_cast<size_t>(m_sortColumnIndex)].GetCellType() == kColumnDifference &&
             !IsDigitNumberColumn(m_sortColumn))) {
            m_inOrder = false;
            m_placesKnown = false;
            return;
        }
        const bool results = m_name == "lgView_Results" || m_name == "lgView_MergeResults";
        const int secondKey = ColumnFind(results ? "lgHeader_Pos" : "lgHeader_No");
        const ESortBy by = SortBy();
        const bool byValue = ByValue(by);
        const bool ascending = m_ascending != 0;
        auto before = [by, ascending](const SortKey& a, const SortKey& b) {
            const int order = CompareRows(a, b, by);
            return ascending ? order < 0 : order > 0;
        };
        std::vector<SortKey> keys;
        auto sortAll = [&](std::vector<CRMViewRow*>& rows) {
            // A live view's message mostly changes cells that leave the order as it is (a lap
            // more, a new time): the order is a total one (ties go by id), so rows in order stay
            // exactly as a sort would leave them. Looked at pair by pair first, without the keys'
            // array: the sort was the most of a message's cost.
            bool inOrder = true;
            SortKey previous;
            SortKey current;
            for (size_t i = 0; i < rows.size() && inOrder; ++i) {
                CRMViewRow* row = rows[i];
                if (byValue) {
                    // The value is all its comparison reads: no texts made.
                    current.value = MakeValueKey(row, by);
                    current.row = row;
                } else {
                    current = MakeSortKey(row, by, secondKey);
                }
                inOrder = i == 0 || !before(current, previous);
                if (byValue) {
                    previous.value = current.value;
                    previous.row = current.row;
                } else {
                    previous = std::move(current);
                }
            }
            if (inOrder)
                return;
            keys.clear();
            keys.reserve(rows.size());
            for (CRMViewRow* row : rows)
                keys.push_back(MakeSortKey(row, by, secondKey));
            std::sort(keys.begin(), keys.end(), before);
            for (size_t i = 0; i < keys.size(); ++i)
                rows[i] = keys[i].row;
        };
        sortAll(m_changedRows);
        // Beyond a quarter of the rows a whole sort costs about as little.
        if (m_inOrder && 4 * m_changedRows.size() <= m_rows.size()) {
            PlaceChangedRows(by, secondKey, ascending);
        } else {
            sortAll(m_rows);
            NumberPlaces(by);
            m_placesKnown = false;
        }
        m_inOrder = true;
    }
    QRV_CATCH("CRMView::Sort()")
}

void CRMView::NumberPlaces(ESortBy by) {
    m_placeKeys.clear();
    if (ByValue(by))
        m_placeKeys.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->m_place = static_cast<DWORD>(i);
        if (ByValue(by))
            m_placeKeys.push_back(MakeValueKey(m_rows[i], by));
    }
    m_placesValid = true;
}

DWORD CRMView::NextStamp() {
    if (++m_stamp == 0) {
        // Once in four thousand million: no row may keep a stamp that comes again.
        for (const auto& [id, row] : m_idToRow)
            row->m_stamp = 0;
        for (const auto& row : m_groupRowPool)
            row->m_stamp = 0;
        m_stamp = 1;
    }
    return m_stamp;
}

void CRMView::PlaceChangedRows(ESortBy by, int secondKey, bool ascending) {
    m_changedPlaces.clear();
    m_placesKnown = true;
    const bool byValue = ByValue(by);
    if (!m_placesValid || (byValue && m_placeKeys.size() != m_rows.size()))
        NumberPlaces(by);
    const size_t count = m_rows.size();
    // The changed rows that are shown, in the sort order, with where each stands and its key.
    struct SMoved {
        CRMViewRow* row;
        size_t from;
        size_t to;
        SValueKey value;
    };
    std::vector<SMoved> moved;
    moved.reserve(m_changedRows.size());
    const DWORD stamp = NextStamp();
    for (CRMViewRow* row : m_changedRows) {
        const size_t place = row->m_place;
        // A changed row stands at its place when it is shown (a row stands once in m_rows), and
        // is named once.
        if (place < count && m_rows[place] == row && row->m_stamp != stamp) {
            row->m_stamp = stamp;
            moved.push_back({row, place, 0, byValue ? MakeValueKey(row, by) : SValueKey()});
        }
    }
    if (moved.empty())
        return;
    // The places they leave, in order, and for each the first place behind it that none leaves.
    std::vector<size_t> left;
    left.reserve(moved.size());
    for (const SMoved& each : moved)
        left.push_back(each.from);
    std::sort(left.begin(), left.end());
    std::vector<size_t> nextKept(left.size());
    for (size_t h = left.size(); h-- > 0;)
        nextKept[h] = h + 1 < left.size() && left[h + 1] == left[h] + 1 ? nextKept[h + 1] : left[h] + 1;
    auto keptFrom = [&](size_t at) {
        const auto found = std::lower_bound(left.begin(), left.end(), at);
        return found != left.end() && *found == at ? nextKept[static_cast<size_t>(found - left.begin())] : at;
    };
    // Where each goes: a position with the rows that stay before it all ahead of the row and those
    // at it and behind it all after, found by halving over the rows that stay.
    for (SMoved& each : moved) {
        SortKey key;
        if (!byValue)
            key = MakeSortKey(each.row, by, secondKey);
        auto staysBefore = [&](size_t kept) {
            const int order = byValue ? CompareValues(m_placeKeys[kept], each.value, by)
                                      : CompareRows(MakeSortKey(m_rows[kept], by, secondKey), key, by);
            return ascending ? order < 0 : order > 0;
        };
        size_t low = 0;
        size_t high = count;
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            const size_t kept = keptFrom(middle);
            if (kept >= high)
                high = middle;
            else if (staysBefore(kept))
                low = kept + 1;
            else
                high = middle;
        }
        each.to = low;
    }
    // Each row changes the positions between where it stood and where it goes; overlapping
    // stretches are laid out together, each holding as many rows as before, so that the rows
    // outside every stretch keep their positions.
    auto stretchOf = [&](size_t i) {
        return std::pair<size_t, size_t>(std::min(moved[i].from, moved[i].to),
                                         std::max(moved[i].from + 1, moved[i].to));
    };
    std::vector<size_t> order(moved.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return stretchOf(a).first < stretchOf(b).first || (stretchOf(a).first == stretchOf(b).first && a < b);
    });
    std::vector<CRMViewRow*> laid;
    std::vector<SValueKey> laidKeys;
    size_t nextLeft = 0;
    for (size_t first = 0; first < order.size();) {
        // The stretch of order[first] and every one that meets it. Stretches that touch are laid
        // out together too: rows of both may go to the position between them, and only together
        // do they go there in the sort order.
        auto [begin, end] = stretchOf(order[first]);
        size_t last = first + 1;
        while (last < order.size() && stretchOf(order[last]).first <= end)
            end = std::max(end, stretchOf(order[last++]).second);
        // Its moved rows in the sort order.
        std::sort(order.begin() + static_cast<std::ptrdiff_t>(first),
                  order.begin() + static_cast<std::ptrdiff_t>(last));
        laid.clear();
        laidKeys.clear();
        while (nextLeft < left.size() && left[nextLeft] < begin)
            ++nextLeft;
        size_t next = first;
        auto layMoved = [&] {
            laid.push_back(moved[order[next]].row);
            if (byValue)
                laidKeys.push_back(moved[order[next]].value);
            ++next;
        };
        for (size_t at = begin; at < end; ++at) {
            while (next < last && moved[order[next]].to <= at)
                layMoved();
            if (nextLeft < left.size() && left[nextLeft] == at) {
                ++nextLeft;
            } else {
                laid.push_back(m_rows[at]);
                if (byValue)
                    laidKeys.push_back(m_placeKeys[at]);
            }
        }
        while (next < last)
            layMoved();
        // The positions whose row is another, or one of the message's.
        for (size_t i = 0; i < laid.size(); ++i) {
            const size_t at = begin + i;
            if (laid[i] == m_rows[at] && laid[i]->m_stamp != stamp)
                continue;
            if (!m_changedPlaces.empty() && m_changedPlaces.back().second == at)
                ++m_changedPlaces.back().second;
            else
                m_changedPlaces.push_back({at, at + 1});
            m_rows[at] = laid[i];
            laid[i]->m_place = static_cast<DWORD>(at);
            if (byValue)
                m_placeKeys[at] = laidKeys[i];
        }
        first = last;
    }
}

// ---- groups ---------------------------------------------------------------------------------------------

std::string CRMView::GroupFind(DWORD groupId) const {
    QRV_TRY {
        auto found = m_groups.find(groupId);
        return found == m_groups.end() ? std::string() : found->second;
    }
    QRV_CATCH("CRMView::GroupFind()")
}

void CRMView::SetGroups(const std::map<DWORD, std::string>& groups) {
    m_groups = groups;
}

void CRMView::ClearGroupRows() {
    QRV_TRY {
        if (m_groupRows == 0 || m_groupRowPool.empty())
            return;
        std::unordered_set<const CRMViewRow*> pool;
        for (const auto& row : m_groupRowPool)
            pool.insert(row.get());
        std::erase_if(m_rows, [&](const CRMViewRow* row) { return pool.count(row) != 0; });
        ShownRowsMoved();
    }
    QRV_CATCH("CRMView::ClearGroupRows()")
}

void CRMView::UpdateGroupRows() {
    QRV_TRY {
        if (m_groupRows == 0 || m_groups.empty() || m_templateRow == nullptr)
            return;
        const size_t needed = 2 * m_groups.size();
        while (m_groupRowPool.size() < needed) {
            CRMRowPool::CScope scope(m_rowPool);
            auto row = std::make_unique<CRMViewRow>(CRMViewRow::kOwnRow);
            *row = *m_templateRow;
            m_groupRowPool.push_back(std::move(row));
        }
        // Header rows given up leave from the front and are reported as removed rows.
        while (m_groupRowPool.size() > needed) {
            m_removedRows.push_back(std::move(m_groupRowPool.front()));
            m_groupRowPool.erase(m_groupRowPool.begin());
        }
        for (const auto& row : m_groupRowPool)
            m_changedRows.push_back(row.get());

        std::vector<CRMViewRow*> rows;
        rows.reserve(m_rows.size() + m_groupRowPool.size());
        DWORD current = CRMViewRow::kOwnRow;
        size_t next = 0;
        for (CRMViewRow* row : m_rows) {
            if (row->GetGroupID() != current) {
                current = row->GetGroupID();
                if (m_groups.count(current) != 0 && next + 1 < m_groupRowPool.size()) {
                    CRMViewRow* spacer = m_groupRowPool[next].get();
                    CRMViewRow* heading = m_groupRowPool[next + 1].get();
                    spacer->SetGroupID(CRMViewRow::kOwnRow);
                    heading->SetGroupID(current);
                    rows.push_back(spacer);
                    rows.push_back(heading);
                    next += 2;
                }
            }
            rows.push_back(row);
        }
        m_rows = std::move(rows);
        ShownRowsMoved();
    }
    QRV_CATCH("CRMView::UpdateGroupRows()")
}

// ---- filters --------------------------------------------------------------------------------------------

void CRMView::SetFilterColumnIndexes() {
    QRV_TRY {
        m_resolvedIndexes.clear();
        m_resolvedValues.clear();
        for (size_t i = 0; i < m_filterColumns.size(); ++i) {
            const int index = ColumnFind(m_filterColumns[i]);
            if (index < 0)
                continue;
            m_resolvedIndexes.push_back(index);
            m_resolvedValues.push_back(i < m_filterValues.size() ? m_filterValues[i] : std::string());
        }
    }
    QRV_CATCH("CRMView::SetFilterColumnIndexes()")
}

void CRMView::FilterOnCellValue(const std::vector<std::string>& names, const std::vector<std::string>& values,
                                int mode, int substring) {
    QRV_TRY {
        if (m_private == 0)
            return;
        m_filterValues = values;
        m_filterColumns = names;
        SetFilterColumnIndexes();
        m_filterMode = mode;
        m_filterActive = 1;
        m_substring = substring;
        m_changedRows.clear();
        for (const auto& [id, row] : m_idToRow)
            m_changedRows.push_back(row.get());
        Filter();
        m_changedRows.clear();
    }
    QRV_CATCH("CRMView::FilterOnCellValue()")
}

bool CRMView::IsHidden(const CRMViewRow* row) const {
    const bool substring = m_substring != 0;
    bool hidden = m_filterMode == kFilterAnyMatches || m_filterMode == kFilterAnyDiffers;
    for (size_t i = 0; i < m_resolvedIndexes.size(); ++i) {
        const CRMCell* cell = row->GetCell(m_resolvedIndexes[i]);
        if (cell == nullptr)
            continue;
        const std::string& text = cell->GetText();
        const std::string& value = m_resolvedValues[i];
        switch (m_filterMode) {
            case kFilterAllEqual:
                if (text != value)
                    hidden = true;
                break;
            case kFilterAnyMatches:
                if (Matches(text, value, substring))
                    hidden = false;
                break;
            case kFilterAnyDiffers:
                if (!Matches(text, value, substring))
                    hidden = false;
                break;
            case kFilterNoneEqual:
                if (text == value)
                    hidden = true;
                break;
            default:
                break;
        }
    }
    return hidden;
}

void CRMView::Filter() {
    QRV_TRY {
        if (m_private == 0 || m_filterActive == 0)
            return;
        // Sorted pointer lists rather than hash sets: a search refilters every row of a large
        // view, and a node per row cost more than the checks themselves.
        std::vector<const CRMViewRow*> shown(m_rows.begin(), m_rows.end());
        std::sort(shown.begin(), shown.end());
        auto isShown = [&shown](const CRMViewRow* row) {
            return std::binary_search(shown.begin(), shown.end(), row);
        };
        std::vector<const CRMViewRow*> hide;
        // A row named twice among the changed ones is shown once.
        std::unordered_set<const CRMViewRow*> added;
        for (CRMViewRow* row : m_changedRows) {
            const bool hidden = IsHidden(row);
            if (hidden && isShown(row))
                hide.push_back(row);
            else if (!hidden && !isShown(row) && added.insert(row).second) {
                // Shown again behind the sorted rows, until the next sort puts it in its place.
                m_rows.push_back(row);
                m_inOrder = false;
                ShownRowsMoved();
            }
        }
        if (!hide.empty()) {
            std::sort(hide.begin(), hide.end());
            std::erase_if(m_rows, [&](const CRMViewRow* row) {
                return std::binary_search(hide.begin(), hide.end(), row);
            });
            ShownRowsMoved();
        }
    }
    QRV_CATCH("CRMView::Filter()")
}

void CRMView::ResetFilter() {
    QRV_TRY {
        m_resolvedValues.clear();
        m_resolvedIndexes.clear();
        m_filterColumns.clear();
        m_filterValues.clear();
        m_filterActive = 0;
        m_filterMode = kFilterAnyMatches;
        m_rows.clear();
        m_changedRows.clear();
        for (const auto& [id, row] : m_idToRow)
            m_rows.push_back(row.get());
        m_inOrder = false;
        ShownRowsMoved();
        Sort();
    }
    QRV_CATCH("CRMView::ResetFilter()")
}
