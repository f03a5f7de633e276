/*
 * Gathers a competitor's entries from several rounds into one row and works out its points and top
 * places. AddCompetitor makes a group per entry, the group makes a cell for each result of the
 * round in which the entry has a row, and CalulcatePoints sums cells into groups and groups into
 * the row. Cells and groups are owned here; rounds, competitors and results are only pointed to
 * and must outlive them. Texts such as the name are chosen by frequency among the entries at each
 * call.
 */
#include "console/championship/model/PointsRow.h"

#include <algorithm>
#include <map>

#include "console/championship/model/OwnedList.h"
#include "console/championship/model/Round.h"
#include "kernel/QRVException.h"

// ---- CPointsCell ----------------------------------------------------------------------------------

void CPointsCell::Initialize(CResult* result, CCompetitorResult* competitorResult) {
    QRV_TRY {
        m_result = result;
        m_competitorResult = competitorResult;
    }
    QRV_CATCH("CPointsCell::Initialize()")
}

// A cell with no competitor result gives 0 points here and -1 as position, so it adds nothing to a
// sum and is not counted among places 1 to 3.
double CPointsCell::GetPoints() const {
    QRV_TRY {
        return m_competitorResult != nullptr ? m_competitorResult->points : 0.0;
    }
    QRV_CATCH("CPointsCell::GetPoints()")
}

int CPointsCell::GetPosition() const {
    QRV_TRY {
        return m_competitorResult != nullptr ? m_competitorResult->position : -1;
    }
    QRV_CATCH("CPointsCell::GetPosition()")
}

// ---- CPointsGroup ---------------------------------------------------------------------------------

CPointsGroup::~CPointsGroup() {
    m_cells.clear();
}

// Both arguments are dereferenced and must not be null. A result the competitor has no row for
// gets no cell, so a cell's index is not the result's index: with results A, B, C and rows for A
// and C, the cell of C is at 1. A second call without ClearRounds appends to the cells already
// there.
void CPointsGroup::Initialize(CRound* round, CCompetitor* competitor) {
    QRV_TRY {
        m_round = round;
        m_competitor = competitor;
        // By index, so that building the standings leaves the round's own cursor alone.
        for (int i = 0; i < round->ResultGetCount(); ++i) {
            CResult* result = round->ResultGetAt(i);
            if (CCompetitorResult* row = competitor->ResultFind(result->id)) {
                auto cell = std::make_unique<CPointsCell>();
                cell->Initialize(result, row);
                m_cells.push_back(std::move(cell));
            }
        }
    }
    QRV_CATCH("CPointsGroup::Initialize()")
}

void CPointsGroup::ClearRounds() {
    QRV_TRY {
        m_cells.clear();
        m_cellCursor = 0;
    }
    QRV_CATCH("CPointsGroup::ClearRounds()")
}

// Starts a walk that CellGetNext continues. Both move the group's single cursor, so a walk started
// inside another disturbs it; nested reads should go by CellGetAt.
CPointsCell* CPointsGroup::CellGetHead() {
    QRV_TRY {
        return championship::ListGetHead(m_cells, m_cellCursor);
    }
    QRV_CATCH("CPointsGroup::CellGetHead()")
}

CPointsCell* CPointsGroup::CellGetNext() {
    QRV_TRY {
        return championship::ListGetNext(m_cells, m_cellCursor);
    }
    QRV_CATCH("CPointsGroup::CellGetNext()")
}

CPointsCell* CPointsGroup::CellGetTail() const {
    QRV_TRY {
        return championship::ListGetTail(m_cells);
    }
    QRV_CATCH("CPointsGroup::CellGetTail()")
}

CPointsCell* CPointsGroup::CellGetAt(int index) const {
    QRV_TRY {
        return championship::ListGetAt(m_cells, index);
    }
    QRV_CATCH("CPointsGroup::CellGetAt()")
}

// Compares addresses, not ids: `result` has to be the same object that Initialize got from the
// round.
CPointsCell* CPointsGroup::CellGetResult(const CResult* result) const {
    QRV_TRY {
        for (const auto& cell : m_cells) {
            if (cell->GetResult() == result)
                return cell.get();
        }
        return nullptr;
    }
    QRV_CATCH("CPointsGroup::CellGetResult()")
}

// Only cells whose valid value is 1 count, so validity has to be settled before this runs: cells
// of 25, 18 and 10 points, the last with valid at 0, give 43.
void CPointsGroup::CalulcatePoints() {
    QRV_TRY {
        double sum = 0.0;
        for (const auto& cell : m_cells) {
            if (cell->GetValid() == 1)
                sum += cell->GetPoints();
        }
        m_points = sum;
    }
    QRV_CATCH("CPointsGroup::CalulcatePoints()")
}

int CPointsGroup::GetPosition() const {
    QRV_TRY {
        return m_round != nullptr && m_competitor != nullptr ? m_competitor->position : -1;
    }
    QRV_CATCH("CPointsGroup::GetPosition()")
}

// ---- CPointsRow -----------------------------------------------------------------------------------

CPointsRow::~CPointsRow() {
    m_groups.clear();
}

void CPointsRow::AddCompetitor(CRound* round, CCompetitor* competitor) {
    QRV_TRY {
        auto group = std::make_unique<CPointsGroup>();
        group->Initialize(round, competitor);
        m_groups.push_back(std::move(group));
    }
    QRV_CATCH("CPointsRow::AddCompetitor()")
}

void CPointsRow::ClearGroups() {
    QRV_TRY {
        m_groups.clear();
        m_groupCursor = 0;
    }
    QRV_CATCH("CPointsRow::ClearGroups()")
}

CPointsGroup* CPointsRow::GroupGetHead() {
    QRV_TRY {
        return championship::ListGetHead(m_groups, m_groupCursor);
    }
    QRV_CATCH("CPointsRow::GroupGetHead()")
}

CPointsGroup* CPointsRow::GroupGetNext() {
    QRV_TRY {
        return championship::ListGetNext(m_groups, m_groupCursor);
    }
    QRV_CATCH("CPointsRow::GroupGetNext()")
}

CPointsGroup* CPointsRow::GroupGetTail() const {
    QRV_TRY {
        return championship::ListGetTail(m_groups);
    }
    QRV_CATCH("CPointsRow::GroupGetTail()")
}

CPointsGroup* CPointsRow::GroupGetAt(int index) const {
    QRV_TRY {
        return championship::ListGetAt(m_groups, index);
    }
    QRV_CATCH("CPointsRow::GroupGetAt()")
}

CPointsGroup* CPointsRow::GroupGetRound(const CRound* round) const {
    QRV_TRY {
        for (const auto& group : m_groups) {
            if (group->GetRound() == round)
                return group.get();
        }
        return nullptr;
    }
    QRV_CATCH("CPointsRow::GroupGetRound()")
}

// `field` must return a reference to a member of the competitor, because its address is kept in
// `values`; the callers' lambdas spell out their return type for that, as they would otherwise
// return a copy. Groups without a competitor cast no vote.
template <class Field>
std::string CPointsRow::MostFrequent(Field field) const {
    // The texts are read where they are: a row's entries mostly agree, and a page and the sort
    // ask for them again and again.
    std::vector<const std::string*> values;
    values.reserve(m_groups.size());
    bool same = true;
    for (const auto& group : m_groups) {
        if (const CCompetitor* competitor = group->GetCompetitor()) {
            values.push_back(&field(*competitor));
            same = same && *values.back() == *values.front();
        }
    }
    if (values.empty())
        return std::string();
    if (same)
        return *values.front();
    // In byte order, as FilterMaxValues counts them: of equally frequent texts the first wins.
    std::sort(values.begin(), values.end(),
              [](const std::string* a, const std::string* b) { return *a < *b; });
    const std::string* best = nullptr;
    std::size_t bestCount = 0;
    // Equal texts are now neighbours, and each pass takes one run of them, from i up to j. "7",
    // "12", "7", "12" sorts to "12", "12", "7", "7": the first run sets bestCount to 2, the second
    // is no longer than that, so "12" stays.
    for (std::size_t i = 0; i < values.size();) {
        std::size_t j = i + 1;
        while (j < values.size() && *values[j] == *values[i])
            ++j;
        if (j - i > bestCount) {
            best = values[i];
            bestCount = j - i;
        }
        i = j;
    }
    return *best;
}

std::string CPointsRow::GetNo() const {
    QRV_TRY {
        return MostFrequent([](const CCompetitor& c) -> const std::string& { return c.no; });
    }
    QRV_CATCH("CPointsRow::GetNo()")
}

std::string CPointsRow::GetDriverRegistration() const {
    QRV_TRY {
        return MostFrequent([](const CCompetitor& c) -> const std::string& { return c.driverregistration; });
    }
    QRV_CATCH("CPointsRow::GetDriverRegistration()")
}

std::string CPointsRow::GetClass() const {
    QRV_TRY {
        return MostFrequent([](const CCompetitor& c) -> const std::string& { return c.className; });
    }
    QRV_CATCH("CPointsRow::GetClass()")
}

std::string CPointsRow::GetFirstName() const {
    QRV_TRY {
        return MostFrequent([](const CCompetitor& c) -> const std::string& { return c.firstname; });
    }
    QRV_CATCH("CPointsRow::GetFirstName()")
}

std::string CPointsRow::GetLastName() const {
    QRV_TRY {
        return MostFrequent([](const CCompetitor& c) -> const std::string& { return c.lastname; });
    }
    QRV_CATCH("CPointsRow::GetLastName()")
}

// First and last name are chosen independently, so the two parts can come from different entries.
std::string CPointsRow::GetName() const {
    QRV_TRY {
        std::string name = GetFirstName();
        if (!name.empty())
            name += ' ';
        return name + GetLastName();
    }
    QRV_CATCH("CPointsRow::GetName()")
}

// Has to keep the same tie rule as MostFrequent: the map is walked in ascending order and the
// strict comparison leaves the smallest text in place. An empty list gives an empty text.
std::string CPointsRow::FilterMaxValues(const std::vector<std::string>& values) {
    QRV_TRY {
        // std::map orders std::string byte-wise (as unsigned bytes), prefixes first.
        std::map<std::string, int> counts;
        for (const auto& value : values)
            ++counts[value];
        std::string best;
        int bestCount = 0;
        for (const auto& [value, count] : counts) {
            if (count > bestCount) {
                best = value;
                bestCount = count;
            }
        }
        return best;
    }
    QRV_CATCH("CPointsRow::FilterMaxValues()")
}

// The dropped points are taken off on reading, so m_totalPoints keeps the full sum: 50 with 8
// dropped gives 42 for validOnly and 50 otherwise.
double CPointsRow::GetTotalPoints(bool validOnly) const {
    QRV_TRY {
        return validOnly ? m_totalPoints - m_dropped : m_totalPoints;
    }
    QRV_CATCH("CPointsRow::GetTotalPoints()")
}

// The value is kept in the first group's competitor, where GetTieSolver reads it back, so it
// outlasts the row. Without groups nothing is stored and GetTieSolver gives 0.
void CPointsRow::SetTieSolver(int value) {
    QRV_TRY {
        if (!m_groups.empty() && m_groups.front()->GetCompetitor() != nullptr)
            m_groups.front()->GetCompetitor()->tiesolver = value;
    }
    QRV_CATCH("CPointsRow::SetTieSolver()")
}

int CPointsRow::GetTieSolver() const {
    QRV_TRY {
        if (!m_groups.empty() && m_groups.front()->GetCompetitor() != nullptr)
            return m_groups.front()->GetCompetitor()->tiesolver;
        return 0;
    }
    QRV_CATCH("CPointsRow::GetTieSolver()")
}

void CPointsRow::CalulcatePoints() {
    QRV_TRY {
        double total = 0.0;
        for (const auto& group : m_groups) {
            // The group must be summed before it is read, or GetPoints would give the figure of an
            // earlier calculation.
            group->CalulcatePoints();
            total += group->GetPoints();
        }
        m_totalPoints = total;
        CalculateTopPositions();
    }
    QRV_CATCH("CPointsRow::CalulcatePoints()")
}

void CPointsRow::CalculateTopPositions() {
    QRV_TRY {
        for (const auto& group : m_groups) {
            // Cells by index: the group's own cursor stays where a reader left it.
            for (int i = 0; i < group->CellGetCount(); ++i) {
                // Validity is not looked at, so a cell left out of the points still counts as a
                // place. Place 1 goes to index 0 and place 3 to index 2; values such as -1 and 4
                // are passed over.
                const int place = group->CellGetAt(i)->GetPosition();
                if (place > 0 && place < 4)
                    ++m_runPositions[static_cast<std::size_t>(place - 1)];
            }
            // Counted once per group, apart from the runs: third in the round with cells at 1 and
            // 3 adds one each to m_roundPositions[2], m_runPositions[0] and m_runPositions[2].
            const int round = group->GetPosition();
            if (round > 0 && round < 4)
                ++m_roundPositions[static_cast<std::size_t>(round - 1)];
        }
    }
    QRV_CATCH("CPointsRow::CalculateTopPositions()")
}

// Takes a place from 1 to 3, not an index; another number gives 0 without touching the array.
int CPointsRow::GetNoOfRunPositions(int position) const {
    QRV_TRY {
        return position > 0 && position < 4 ? m_runPositions[static_cast<std::size_t>(position - 1)] : 0;
    }
    QRV_CATCH("CPointsRow::GetNoOfRunPositions()")
}

int CPointsRow::GetNoOfRoundPositions(int position) const {
    QRV_TRY {
        return position > 0 && position < 4 ? m_roundPositions[static_cast<std::size_t>(position - 1)] : 0;
    }
    QRV_CATCH("CPointsRow::GetNoOfRoundPositions()")
}
