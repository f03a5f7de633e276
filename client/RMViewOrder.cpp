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

CRMView::SortKey CRMView::MakeSortKey(CRMViewRow* row, ESortBy by, int secondKey) const {
    SortKey key;
    key.cell = row->GetCell(m_sortColumnIndex);
    key.id = row->GetRowID();
    key.row = row;
    if (key.cell == nullptr)
        return key;
    // The keys are taken in the form their comparison reads them: the digits that make the
    // number, the text folded to lower case; each comparison is then a plain one.
    switch (by) {
        case ESortBy::kDigits:
            key.text = SignificantDigits(key.cell->GetText());
            break;
        case ESortBy::kText:
            key.text = key.cell->GetText();
            std::transform(key.text.begin(), key.text.end(), key.text.begin(), LowerAscii);
            if (secondKey >= 0)
                if (const CRMCell* second = row->GetCell(secondKey))
                    key.second = SignificantDigits(second->GetText());
            break;
        case ESortBy::kTransponders:
            key.text = key.cell->GetText();
            break;
        default:
            break;
    }
    return key;
}

int CRMView::CompareRows(const SortKey& a, const SortKey& b, ESortBy by) {
    int order = 0;
    if (a.cell != nullptr && b.cell != nullptr) {
        switch (by) {
            case ESortBy::kDigits:
                order = CompareSignificantDigits(a.text, b.text);
                break;
            case ESortBy::kDWord:
                order = CompareValues(a.cell->GetDWord(), b.cell->GetDWord());
                break;
            case ESortBy::kInteger:
                order = CompareValues(a.cell->GetInteger(), b.cell->GetInteger());
                break;
            case ESortBy::kDouble:
                order = CompareDoubles(a.cell->GetDouble(), b.cell->GetDouble());
                break;
            case ESortBy::kText:
                // Folded already: byte by byte (unsigned), then the shorter first.
                order = a.text.compare(b.text);
                if (order == 0)
                    order = CompareSignificantDigits(a.second, b.second);
                break;
            case ESortBy::kTime:
                order = CompareValues(a.cell->GetTime(), b.cell->GetTime());
                break;
            case ESortBy::kTransponders:
                order = CompareTransponderTexts(a.text, b.text);
                break;
            case ESortBy::kNothing:
                break;
        }
    }
    return order != 0 ? order : CompareValues(a.id, b.id);
}

void CRMView::Sort() {
    QRV_TRY {
        if (m_sortColumnIndex < 0 || static_cast<size_t>(m_sortColumnIndex) >= m_columns.size() ||
            (m_columns[static_cast<size_t>(m_sortColumnIndex)].GetCellType() == kColumnDifference &&
             !IsDigitNumberColumn(m_sortColumn))) {
            m_inOrder = false;
            return;
        }
        const bool results = m_name == "lgView_Results" || m_name == "lgView_MergeResults";
        const int secondKey = ColumnFind(results ? "lgHeader_Pos" : "lgHeader_No");
        const ESortBy by = SortBy();
        const bool byValue = by != ESortBy::kDigits && by != ESortBy::kText && by != ESortBy::kTransponders;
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
                    // The key's cell and id are all its comparison reads: no texts made.
                    current.cell = row->GetCell(m_sortColumnIndex);
                    current.id = row->GetRowID();
                    current.row = row;
                } else {
                    current = MakeSortKey(row, by, secondKey);
                }
                inOrder = i == 0 || !before(current, previous);
                if (byValue) {
                    previous.cell = current.cell;
                    previous.id = current.id;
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
        if (m_inOrder && 4 * m_changedRows.size() <= m_rows.size())
            PlaceChangedRows([&](CRMViewRow* a, CRMViewRow* b) {
                return before(MakeSortKey(a, by, secondKey), MakeSortKey(b, by, secondKey));
            });
        else
            sortAll(m_rows);
        m_inOrder = true;
    }
    QRV_CATCH("CRMView::Sort()")
}

template <class Before>
void CRMView::PlaceChangedRows(const Before& before) {
    std::vector<const CRMViewRow*> changed(m_changedRows.begin(), m_changedRows.end());
    std::sort(changed.begin(), changed.end());
    // The shown rows without the changed ones keep their order; the changed ones that were shown
    // go back in, each at its place, found by halving.
    std::vector<CRMViewRow*> kept;
    kept.reserve(m_rows.size());
    std::vector<const CRMViewRow*> taken;
    for (CRMViewRow* row : m_rows) {
        if (std::binary_search(changed.begin(), changed.end(), row))
            taken.push_back(row);
        else
            kept.push_back(row);
    }
    if (taken.empty())
        return;
    std::sort(taken.begin(), taken.end());
    std::vector<CRMViewRow*> rows;
    rows.reserve(m_rows.size());
    auto from = kept.begin();
    for (CRMViewRow* row : m_changedRows) {
        if (!std::binary_search(taken.begin(), taken.end(), row))
            continue;
        const auto place =
            std::partition_point(from, kept.end(), [&](CRMViewRow* other) { return before(other, row); });
        rows.insert(rows.end(), from, place);
        rows.push_back(row);
        from = place;
    }
    rows.insert(rows.end(), from, kept.end());
    m_rows = std::move(rows);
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
            }
        }
        if (!hide.empty()) {
            std::sort(hide.begin(), hide.end());
            std::erase_if(m_rows, [&](const CRMViewRow* row) {
                return std::binary_search(hide.begin(), hide.end(), row);
            });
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
        Sort();
    }
    QRV_CATCH("CRMView::ResetFilter()")
}
