/*
 * Joins result rows that stand for the same competitor, works out one totals cell for each joined
 * row, then sorts the rows and measures the gaps between them. DetermineDuplicates gathers the
 * cells, CalculateDuplicates writes the totals, SortMerge orders by those totals, and
 * CalculateDiffAndGap compares each row with its neighbour and the first row, so the steps build
 * on each other in that order. The merge kind (practice, race or points) picks the calculations,
 * the sort order and the meaning of the gaps. The state passed along lies in the rows themselves;
 * the methods that work on the row list are const and take the kind from the collector.
 */
#include "server/results/MergeCollector.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unordered_map>

#include "kernel/QRVException.h"

namespace {

// A gap in laps is stored above bit 47, so that one 64-bit value can hold either laps or a time.
// Three laps are 3 * 2^48 = 844,424,930,131,968; read as microseconds even one lap would be almost
// nine years, far beyond a real time gap.
constexpr INT64 kLapShift = 48;

// The editable source cells of a row in the order they were added. The collector reads rows
// that the sort hands it as const.
std::vector<CModifyMergeCell*> Cells(const CModifyMergeRow& row) {
    // The vector holds pointers to the row's own cells. A change made through one of them, such as
    // the comment set in CalculateSumPoints, changes the row.
    auto& editable = const_cast<CModifyMergeRow&>(row);
    std::vector<CModifyMergeCell*> cells;
    cells.reserve(static_cast<size_t>(editable.GetModifyCellCount()));
    for (int i = 0; i < editable.GetModifyCellCount(); ++i)
        cells.push_back(editable.GetModifyCell(i));
    return cells;
}

const CModifyMergeCell& Merged(const CModifyMergeRow& row) {
    return const_cast<CModifyMergeRow&>(row).GetModifyTotalsCell();
}

// A copy of every competitor value and merge value of the cell.
void CopyCell(CModifyMergeCell& target, const CModifyMergeCell& source) {
    // Assigning through the base class leaves alone what CModifyMergeCell itself adds to the
    // target.
    static_cast<CBaseMergeCell&>(target) = static_cast<const CBaseMergeCell&>(source);
}

// For totals that have no meaningful second best lap: the slowest lap, an average and a sum.
void ClearSecondBest(CModifyMergeCell& cell) {
    cell.SetSecondBestTime(QRVTIME_NONE);
    cell.SetSecondBestLap(0);
    cell.SetSecondBestSpeed(0.0);
}

// Order A: best lap.
bool BestLapFirst(const CModifyMergeCell* a, const CModifyMergeCell* b, bool flag) {
    // With the flag set, the fastest time comes first, then the lower lap number, then the lower
    // id. Without it, times and laps run the other way and ids are not compared, so full ties keep
    // the order in which they were added.
    if (a->GetBestTime() != b->GetBestTime())
        return flag ? a->GetBestTime() < b->GetBestTime() : a->GetBestTime() > b->GetBestTime();
    if (a->GetBestLap() != b->GetBestLap())
        return flag ? a->GetBestLap() < b->GetBestLap() : a->GetBestLap() > b->GetBestLap();
    return flag && a->GetID() < b->GetID();
}

// Order B: laps.
bool LapsFirst(const CModifyMergeCell* a, const CModifyMergeCell* b, bool flag) {
    // With the flag set, most laps come first, then the shorter total time, then the higher id.
    // Without it, only the laps are compared, fewest first.
    if (a->GetLaps() != b->GetLaps())
        return flag ? a->GetLaps() > b->GetLaps() : a->GetLaps() < b->GetLaps();
    if (!flag)
        return false;
    if (a->GetTotalTime() != b->GetTotalTime())
        return a->GetTotalTime() < b->GetTotalTime();
    return a->GetID() > b->GetID();
}

// Order C: points.
bool PointsFirst(const CModifyMergeCell* a, const CModifyMergeCell* b, bool flag) {
    // The flag means the opposite of that in LapsFirst as far as size goes: set, it puts the
    // lowest points first; clear, the highest.
    if (a->GetMergePoints() != b->GetMergePoints())
        return flag ? a->GetMergePoints() < b->GetMergePoints() : a->GetMergePoints() > b->GetMergePoints();
    return flag && a->GetID() < b->GetID();
}

using CellOrder = bool (*)(const CModifyMergeCell*, const CModifyMergeCell*, bool);

// The collected cells in the order, cut to the first `bestx`; `rest` receives the others.
std::vector<CModifyMergeCell*> BestX(std::vector<CModifyMergeCell*> cells, CellOrder order, bool flag,
                                     WORD bestx, std::vector<CModifyMergeCell*>* rest = nullptr) {
    // A stable sort stays within bounds whatever the order says of equal cells.
    std::stable_sort(cells.begin(), cells.end(),
                     [&](const CModifyMergeCell* a, const CModifyMergeCell* b) { return order(a, b, flag); });
    // Example: a bestx of 3 with five cells keeps three and hands two to `rest`. The rest has to
    // be copied out before the vector is cut.
    const size_t n = std::min<size_t>(bestx, cells.size());
    if (rest != nullptr)
        rest->assign(cells.begin() + static_cast<std::ptrdiff_t>(n), cells.end());
    cells.resize(n);
    return cells;
}

// The race minimum and maximum: most laps, then the strictly smaller total time, else earlier.
void CalculateMostLaps(CModifyMergeRow& row) {
    // Needs at least one cell, as front() is read at once; CalculateDuplicates passes only rows
    // with two or more. Example: 20 laps in 1800 s, 20 laps in 1790 s and 19 laps choose the
    // second cell.
    const auto cells = Cells(row);
    const CModifyMergeCell* chosen = cells.front();
    for (const CModifyMergeCell* cell : cells)
        if (cell->GetLaps() > chosen->GetLaps() ||
            (cell->GetLaps() == chosen->GetLaps() && cell->GetTotalTime() < chosen->GetTotalTime()))
            chosen = cell;
    // The whole cell is copied, so the totals also show the name, number and class of the chosen
    // result.
    CopyCell(row.GetModifyTotalsCell(), *chosen);
}

// A picking calculation of points: `better(candidate, chosen)`.
template <class Better>
void PickPoints(CModifyMergeRow& row, Better better) {
    // Needs at least one cell. Both callers compare strictly, so of equal points the cell added
    // first is kept.
    const auto cells = Cells(row);
    const CModifyMergeCell* chosen = cells.front();
    for (const CModifyMergeCell* cell : cells)
        if (better(cell->GetMergePoints(), chosen->GetMergePoints()))
            chosen = cell;
    CopyCell(row.GetModifyTotalsCell(), *chosen);
}

}  // namespace

// Gives the text by which DetermineDuplicates joins rows. Key names are compared exactly and in
// lower case. The key "noclass" puts number and class together, so 12 and GT3 give "12GT3".
std::string MergeCellValue(const CBaseMergeCell& cell, const std::string& key) {
    QRV_TRY {
        if (key == "registration")
            return cell.GetCarRegistration();
        if (key == "driverregistration")
            return cell.GetDriverRegistration();
        if (key == "firstname")
            return cell.GetFirstName();
        if (key == "lastname")
            return cell.GetLastName();
        if (key == "name")
            return cell.GetFirstName() + " " + cell.GetLastName();
        if (key == "no")
            return cell.GetNumber();
        if (key == "class")
            return cell.GetClass();
        if (key == "noclass")
            return cell.GetNumber() + cell.GetClass();
        static const std::string kAdditional = "additional";
        if (key.find(kAdditional) != std::string::npos) {
            // Only a key that starts with the word and a number names a field.
            if (key.compare(0, kAdditional.size(), kAdditional) != 0)
                return {};
            const char* digits = key.c_str() + kAdditional.size();
            char* end = nullptr;
            // strtol sets errno when the number is out of range but does not clear it on success,
            // so an older error has to be removed first.
            errno = 0;
            const long n = std::strtol(digits, &end, 10);
            // Refused are a key without digits, a number out of range, and one below 1 or above
            // the cell's field count. The last test also keeps the cast to int below within range.
            if (end == digits || errno != 0 || n < 1 || n > cell.GetAdditionalCount())
                return {};
            // Keys count from 1 and fields from 0: "additional3" reads field 2.
            return cell.GetAdditionalField(static_cast<int>(n - 1));
        }
        return {};
    }
    QRV_CATCH("MergeCellValue()")
}

// Any text other than these three, "MAX" in capitals included, gives the minimum.
int CMergeCollector::MethodFromText(const std::string& text) {
    if (text == "max")
        return kMaximum;
    if (text == "avg")
        return kAverage;
    if (text == "sum")
        return kSum;
    return kMinimum;
}

void CMergeCollector::DetermineDuplicates(const std::string& key, Rows& rows) const {
    QRV_TRY {
        // One pass with the first row of every key text: the same joins as comparing every row
        // with every later one, in linear time.
        std::unordered_map<std::string, CModifyMergeRow*> first;
        Rows kept;
        kept.reserve(rows.size());
        for (auto& row : rows) {
            // The key is read from the totals cell, so that cell must hold the competitor's values
            // before this method runs.
            const std::string value = MergeCellValue(row->GetModifyTotalsCell(), key);
            auto found = first.find(value);
            if (found == first.end()) {
                // The pointer is taken before the row is moved to the kept list. Moving hands over
                // only the owning pointer, not the row object, so the map's entry stays valid
                // while the list grows.
                first.emplace(value, row.get());
                kept.push_back(std::move(row));
                continue;
            }
            // Only the duplicate's totals cell is carried over, as a new source cell of the first
            // row with that key. The duplicate's own row drops out when the list is replaced.
            // Example: numbers 7, 12, 7 leave two rows in their old order, and the row of 7 has
            // gained a cell.
            CopyCell(*found->second->CellGetNew(), row->GetModifyTotalsCell());
        }
        rows = std::move(kept);
    }
    QRV_CATCH("CMergeCollector::DetermineDuplicates()")
}

// The kind picks a set of four calculations and the method one of them; an unknown kind leaves the
// rows untouched. A bestx of 0 means no limit and is turned into 65,535, so the averages are never
// given a divisor of 0.
void CMergeCollector::CalculateDuplicates(int method, Rows& rows, WORD bestx, bool dropmaxOff,
                                          bool ascending) const {
    QRV_TRY {
        using Pick = void (*)(CModifyMergeRow&);
        using Best = void (*)(CModifyMergeRow&, WORD, bool, bool);
        Pick minimum = nullptr;
        Pick maximum = nullptr;
        Best average = nullptr;
        Best sum = nullptr;
        switch (m_kind) {
            case kMergeKindPractice:
                minimum = &CalculateMinBestLaptimes;
                maximum = &CalculateMaxBestLaptimes;
                average = &CalculateAvgBestLaptimes;
                sum = &CalculateSumBestLaptimes;
                break;
            case kMergeKindRace:
                minimum = &CalculateMinLaps;
                maximum = &CalculateMaxLaps;
                average = &CalculateAvgLaps;
                sum = &CalculateSumLaps;
                break;
            case kMergeKindPoints:
                minimum = &CalculateMinPoints;
                maximum = &CalculateMaxPoints;
                average = &CalculateAvgPoints;
                sum = &CalculateSumPoints;
                break;
            default:
                return;
        }
        const WORD count = bestx == 0 ? WORD{0xFFFF} : bestx;
        for (auto& row : rows) {
            // A row with a single result keeps its totals as they are. The calculations rely on
            // this test: they read the first cell unchecked or divide by a count of cells.
            if (row->GetModifyCellCount() < 2)
                continue;
            switch (method) {
                case kMaximum:
                    maximum(*row);
                    break;
                case kAverage:
                    average(*row, count, dropmaxOff, ascending);
                    break;
                case kSum:
                    sum(*row, count, dropmaxOff, ascending);
                    break;
                // The minimum, and also any method number not listed above.
                default:
                    minimum(*row);
                    break;
            }
        }
    }
    QRV_CATCH("CMergeCollector::CalculateDuplicates()")
}

// Finds the two fastest laps over all results, looking at both the best and the second best of
// each cell. Example: (60, 62) then (59, 61): the first cell gives best 60 and second 62; the next
// makes 59 the best, 60 moves down to second, and 61 is too slow. The result is 59 and 60.
void CMergeCollector::CalculateMinBestLaptimes(CModifyMergeRow& row) {
    QRV_TRY {
        const auto cells = Cells(row);
        QRVTIME second = QRVTIME_NONE;
        int secondLap = 0;
        double secondSpeed = 0.0;
        auto candidate = [&](QRVTIME time, int lap, double speed) {
            // Lap number and speed move together with the time, so that the three always describe
            // the same lap.
            if (second == QRVTIME_NONE || time < second) {
                second = time;
                secondLap = lap;
                secondSpeed = speed;
            }
        };
        const CModifyMergeCell* chosen = nullptr;
        for (const CModifyMergeCell* cell : cells) {
            if (chosen == nullptr) {
                chosen = cell;
            } else if (cell->GetBestTime() < chosen->GetBestTime()) {
                // The best time so far has been beaten but may still be the second fastest, so it
                // is offered before it is replaced.
                candidate(chosen->GetBestTime(), chosen->GetBestLap(), chosen->GetBestSpeed());
                chosen = cell;
            } else {
                // An equal time ends up here too: two cells with a best of 60 give 60 as both best
                // and second best.
                candidate(cell->GetBestTime(), cell->GetBestLap(), cell->GetBestSpeed());
            }
            // One result may hold the two fastest laps, so its own second best takes part as well,
            // even when the cell has just been chosen.
            candidate(cell->GetSecondBestTime(), cell->GetSecondBestLap(), cell->GetSecondBestSpeed());
        }
        CModifyMergeCell& merged = row.GetModifyTotalsCell();
        CopyCell(merged, *chosen);
        merged.SetSecondBestTime(second);
        merged.SetSecondBestLap(secondLap);
        merged.SetSecondBestSpeed(secondSpeed);
    }
    QRV_CATCH("CMergeCollector::CalculateMinBestLaptimes()")
}

// Takes the cell with the slowest best lap, the first of them on a tie. Its second best is cleared
// after the copy, because it would have come along with the chosen cell.
void CMergeCollector::CalculateMaxBestLaptimes(CModifyMergeRow& row) {
    QRV_TRY {
        const auto cells = Cells(row);
        const CModifyMergeCell* chosen = cells.front();
        for (const CModifyMergeCell* cell : cells)
            if (cell->GetBestTime() > chosen->GetBestTime())
                chosen = cell;
        CModifyMergeCell& merged = row.GetModifyTotalsCell();
        CopyCell(merged, *chosen);
        ClearSecondBest(merged);
    }
    QRV_CATCH("CMergeCollector::CalculateMaxBestLaptimes()")
}

namespace {

// A missing time is a marker value and not a duration, so it must not get into a sum or take up
// one of the bestx places.
std::vector<CModifyMergeCell*> WithBestTime(const CModifyMergeRow& row) {
    std::vector<CModifyMergeCell*> cells;
    for (CModifyMergeCell* cell : Cells(row))
        if (cell->GetBestTime() != QRVTIME_NONE)
            cells.push_back(cell);
    return cells;
}

// The counterpart for race totals; a cell left out here adds neither its laps nor its time.
std::vector<CModifyMergeCell*> WithTotalTime(const CModifyMergeRow& row) {
    std::vector<CModifyMergeCell*> cells;
    for (CModifyMergeCell* cell : Cells(row))
        if (cell->GetTotalTime() != QRVTIME_NONE)
            cells.push_back(cell);
    return cells;
}

}  // namespace

// Averages the fastest bestx laps, or the slowest when not ascending. The divisor is the number of
// times really used: with a bestx of 3 and only 60 s and 61 s present the result is 60.5 s.
// CalculateAvgLaps divides differently. With no time at all, time and speed become 0. The lap
// number is cleared, as an average belongs to no lap.
void CMergeCollector::CalculateAvgBestLaptimes(CModifyMergeRow& row, WORD bestx, bool /*dropmaxOff*/,
                                               bool ascending) {
    QRV_TRY {
        const auto best = BestX(WithBestTime(row), &BestLapFirst, ascending, bestx);
        INT64 sum = 0;
        double speeds = 0.0;
        for (const CModifyMergeCell* cell : best) {
            sum += cell->GetBestTime();
            speeds += cell->GetBestSpeed();
        }
        const auto n = static_cast<INT64>(best.size());
        CModifyMergeCell& merged = row.GetModifyTotalsCell();
        merged.SetBestTime(n == 0 ? 0 : sum / n);
        merged.SetBestSpeed(n == 0 ? 0.0 : speeds / static_cast<double>(n));
        merged.SetBestLap(0);
        ClearSecondBest(merged);
    }
    QRV_CATCH("CMergeCollector::CalculateAvgBestLaptimes()")
}

// Selects like the average. Lap number and speed are cleared because a sum of several laps has
// neither, while the competitor's values in the totals cell stay. Without any time the sum is 0.
void CMergeCollector::CalculateSumBestLaptimes(CModifyMergeRow& row, WORD bestx, bool /*dropmaxOff*/,
                                               bool ascending) {
    QRV_TRY {
        const auto best = BestX(WithBestTime(row), &BestLapFirst, ascending, bestx);
        INT64 sum = 0;
        for (const CModifyMergeCell* cell : best)
            sum += cell->GetBestTime();
        CModifyMergeCell& merged = row.GetModifyTotalsCell();
        merged.SetBestTime(sum);
        merged.SetBestLap(0);
        merged.SetBestSpeed(0.0);
        ClearSecondBest(merged);
    }
    QRV_CATCH("CMergeCollector::CalculateSumBestLaptimes()")
}

void CMergeCollector::CalculateMinLaps(CModifyMergeRow& row) {
    QRV_TRY {
        CalculateMostLaps(row);
    }
    QRV_CATCH("CMergeCollector::CalculateMinLaps()")
}

void CMergeCollector::CalculateMaxLaps(CModifyMergeRow& row) {
    QRV_TRY {
        CalculateMostLaps(row);
    }
    QRV_CATCH("CMergeCollector::CalculateMaxLaps()")
}

// Divides by the smaller of bestx and the number of all cells, not by the number of cells with a
// time. Example: a bestx of 3 and four cells, two of them timed with 20 laps in 1800 s and 19 laps
// in 1750 s, give 39 / 3 = 13 laps. Whole laps only: the division drops any remainder. Both counts
// must be at least 1, which CalculateDuplicates sees to.
void CMergeCollector::CalculateAvgLaps(CModifyMergeRow& row, WORD bestx, bool dropmaxOff,
                                       bool /*ascending*/) {
    QRV_TRY {
        const auto best = BestX(WithTotalTime(row), &LapsFirst, !dropmaxOff, bestx);
        INT64 laps = 0;
        INT64 total = 0;
        for (const CModifyMergeCell* cell : best) {
            laps += cell->GetLaps();
            total += cell->GetTotalTime();
        }
        // A cell without a total time counts as 0 laps in 0 time.
        const auto d = static_cast<INT64>(std::min<int>(bestx, row.GetModifyCellCount()));
        CModifyMergeCell& merged = row.GetModifyTotalsCell();
        merged.SetLaps(static_cast<int>(laps / d));
        merged.SetTotalTime(total / d);
    }
    QRV_CATCH("CMergeCollector::CalculateAvgLaps()")
}

// The cells with most laps are taken first unless dropmaxOff is set, which takes those with
// fewest. CalculateSumPoints calls this as well, to fill laps and total time for its tie-breaks.
void CMergeCollector::CalculateSumLaps(CModifyMergeRow& row, WORD bestx, bool dropmaxOff,
                                       bool /*ascending*/) {
    QRV_TRY {
        const auto best = BestX(WithTotalTime(row), &LapsFirst, !dropmaxOff, bestx);
        int laps = 0;
        INT64 total = 0;
        for (const CModifyMergeCell* cell : best) {
            laps += cell->GetLaps();
            total += cell->GetTotalTime();
        }
        CModifyMergeCell& merged = row.GetModifyTotalsCell();
        merged.SetLaps(laps);
        merged.SetTotalTime(total);
    }
    QRV_CATCH("CMergeCollector::CalculateSumLaps()")
}

// Cells with 0 points take part here like any other, unlike in the average.
void CMergeCollector::CalculateMinPoints(CModifyMergeRow& row) {
    QRV_TRY {
        PickPoints(row, [](double candidate, double chosen) { return candidate < chosen; });
    }
    QRV_CATCH("CMergeCollector::CalculateMinPoints()")
}

void CMergeCollector::CalculateMaxPoints(CModifyMergeRow& row) {
    QRV_TRY {
        PickPoints(row, [](double candidate, double chosen) { return candidate > chosen; });
    }
    QRV_CATCH("CMergeCollector::CalculateMaxPoints()")
}

// Cells with 0 points are not collected but still count in the divisor. Example with dropmaxOff
// set and a bestx of 3: points of 10, 0 and 8 give 18 / 3 = 6.
void CMergeCollector::CalculateAvgPoints(CModifyMergeRow& row, WORD bestx, bool dropmaxOff,
                                         bool /*ascending*/) {
    QRV_TRY {
        std::vector<CModifyMergeCell*> collected;
        if (dropmaxOff)
            for (CModifyMergeCell* cell : Cells(row))
                if (cell->GetMergePoints() != 0.0)
                    collected.push_back(cell);
        const auto best = BestX(collected, &PointsFirst, !dropmaxOff, bestx);
        double sum = 0.0;
        for (const CModifyMergeCell* cell : best)
            sum += cell->GetMergePoints();
        const int d = std::min<int>(bestx, row.GetModifyCellCount());
        row.GetModifyTotalsCell().SetMergePoints(collected.empty() ? 0.0 : sum / d);
    }
    QRV_CATCH("CMergeCollector::CalculateAvgPoints()")
}

// Example with dropmaxOff set, not ascending, and a bestx of 2: points of 10, 4 and 7 give 17, and
// the cell with 4 is marked. In ascending order the lowest points are taken first and cells with 0
// count as results. Laps and total time are summed too, because ComparePointsMerge falls back on
// them when points are equal.
void CMergeCollector::CalculateSumPoints(CModifyMergeRow& row, WORD bestx, bool dropmaxOff, bool ascending) {
    QRV_TRY {
        std::vector<CModifyMergeCell*> collected;
        if (dropmaxOff)
            for (CModifyMergeCell* cell : Cells(row))
                if (cell->GetMergePoints() != 0.0 || ascending)
                    collected.push_back(cell);
        std::vector<CModifyMergeCell*> rest;
        const auto best = BestX(collected, &PointsFirst, ascending, bestx, &rest);
        double sum = 0.0;
        for (const CModifyMergeCell* cell : best)
            sum += cell->GetMergePoints();
        // The results that do not count are marked for the reader.
        for (CModifyMergeCell* cell : rest)
            cell->SetComment("X");
        row.GetModifyTotalsCell().SetMergePoints(sum);
        CalculateSumLaps(row, bestx, dropmaxOff, ascending);
    }
    QRV_CATCH("CMergeCollector::CalculateSumPoints()")
}

bool CMergeCollector::ComparePracticeMerge(const CModifyMergeRow& a, const CModifyMergeRow& b,
                                           bool ascending) {
    const CModifyMergeCell& x = Merged(a);
    const CModifyMergeCell& y = Merged(b);
    // Strict in both directions: equal values are never put before each other, as the sort
    // requires.
    auto before = [ascending](auto p, auto q) { return ascending ? p < q : p > q; };
    if (x.GetBestTime() != y.GetBestTime())
        return before(x.GetBestTime(), y.GetBestTime());
    if (x.GetBestLap() != y.GetBestLap())
        return before(x.GetBestLap(), y.GetBestLap());
    if (x.GetSecondBestTime() != y.GetSecondBestTime())
        return before(x.GetSecondBestTime(), y.GetSecondBestTime());
    if (x.GetSecondBestLap() != y.GetSecondBestLap())
        return before(x.GetSecondBestLap(), y.GetSecondBestLap());
    // In ascending order the higher id goes first on a full tie. In the other direction such rows
    // count as equal and the stable sort leaves them as they were.
    return ascending && x.GetID() > y.GetID();
}

// Here ascending means leader first, that is most laps and then the shorter time, and not small
// numbers first.
bool CMergeCollector::CompareRaceMerge(const CModifyMergeRow& a, const CModifyMergeRow& b, bool ascending) {
    const CModifyMergeCell& x = Merged(a);
    const CModifyMergeCell& y = Merged(b);
    if (x.GetLaps() != y.GetLaps())
        return ascending ? x.GetLaps() > y.GetLaps() : x.GetLaps() < y.GetLaps();
    // In descending order only the laps decide; rows with equal laps keep their order.
    if (!ascending)
        return false;
    if (x.GetTotalTime() != y.GetTotalTime())
        return x.GetTotalTime() < y.GetTotalTime();
    return x.GetID() > y.GetID();
}

bool CMergeCollector::ComparePointsMerge(const CModifyMergeRow& a, const CModifyMergeRow& b, bool ascending) {
    auto& ea = const_cast<CModifyMergeRow&>(a);
    auto& eb = const_cast<CModifyMergeRow&>(b);
    // In ascending order the number of results outweighs the points: a row with three cells and 12
    // points goes before one with two cells and 5 points.
    if (ascending && ea.GetModifyCellCount() != eb.GetModifyCellCount())
        return ea.GetModifyCellCount() > eb.GetModifyCellCount();
    auto before = [ascending](double p, double q) { return ascending ? p < q : p > q; };
    const double pa = Merged(a).GetMergePoints();
    const double pb = Merged(b).GetMergePoints();
    if (pa != pb)
        return before(pa, pb);
    // On equal points the last results decide, but only if both come from the same source;
    // otherwise they cannot be compared and the race order decides.
    if (ea.GetModifyCellCount() > 0 && eb.GetModifyCellCount() > 0) {
        const CModifyMergeCell* la = ea.GetModifyCell(ea.GetModifyCellCount() - 1);
        const CModifyMergeCell* lb = eb.GetModifyCell(eb.GetModifyCellCount() - 1);
        if (la->GetSourceID() == lb->GetSourceID() && la->GetMergePoints() != lb->GetMergePoints())
            return before(la->GetMergePoints(), lb->GetMergePoints());
    }
    // The direction is fixed here: whichever way the points are sorted, equal rows are ordered by
    // most laps, then the shorter time, then the higher id.
    return CompareRaceMerge(a, b, true);
}

// Compares the totals cells, so the calculations have to be done first. With an unknown kind the
// rows keep their order but are still numbered from 1.
void CMergeCollector::SortMerge(bool ascending, Rows& rows) const {
    QRV_TRY {
        using Compare = bool (*)(const CModifyMergeRow&, const CModifyMergeRow&, bool);
        Compare compare = nullptr;
        if (m_kind == kMergeKindPractice)
            compare = &ComparePracticeMerge;
        else if (m_kind == kMergeKindRace)
            compare = &CompareRaceMerge;
        else if (m_kind == kMergeKindPoints)
            compare = &ComparePointsMerge;
        // The points order's last-cell key need not be transitive: a stable sort stays within
        // the vector whatever the order says.
        if (compare != nullptr)
            std::stable_sort(rows.begin(), rows.end(),
                             [&](const auto& a, const auto& b) { return compare(*a, *b, ascending); });
        WORD position = 1;
        for (auto& row : rows)
            row->SetPosition(position++);
    }
    QRV_CATCH("CMergeCollector::SortMerge()")
}

// Expects sorted rows, since the gap is measured to the row before and the difference to the first
// row. For practice and race the first row gets neither value; for points it gets 0 for both.
void CMergeCollector::CalculateDiffAndGap(Rows& rows) const {
    QRV_TRY {
        if (m_kind != kMergeKindPractice && m_kind != kMergeKindRace && m_kind != kMergeKindPoints)
            return;
        const CModifyMergeRow* previous = nullptr;
        const CModifyMergeRow* reference = nullptr;
        for (auto& owned : rows) {
            CModifyMergeRow& row = *owned;
            const CModifyMergeCell& cell = row.GetModifyTotalsCell();
            if (m_kind == kMergeKindPractice) {
                if (previous != nullptr) {
                    const QRVTIME mine = cell.GetBestTime();
                    const QRVTIME prev = Merged(*previous).GetBestTime();
                    const QRVTIME ref = Merged(*reference).GetBestTime();
                    // Gap and difference are set separately, each only if both of its times exist.
                    // Example: best laps of 60.0, 60.4 and 61.1 s give the third row a gap of 0.7
                    // and a difference of 1.1.
                    if (mine != QRVTIME_NONE && prev != QRVTIME_NONE)
                        row.SetGap(mine - prev);
                    if (mine != QRVTIME_NONE && ref != QRVTIME_NONE)
                        row.SetDifference(mine - ref);
                }
            } else if (m_kind == kMergeKindRace) {
                // A row without a total time gets no gap and no difference, not even one in laps.
                if (previous != nullptr && cell.GetTotalTime() != QRVTIME_NONE) {
                    const CModifyMergeCell& prev = Merged(*previous);
                    const int d = prev.GetLaps() - cell.GetLaps();
                    // Example: 30 laps against 28 give 2 shifted up by 48 bits; with equal laps
                    // the difference of the total times is stored as it is. The shift is done
                    // unsigned, so that a negative number of laps, as in a descending order, keeps
                    // its sign in the result.
                    row.SetGap(
                        d != 0 ? static_cast<INT64>(static_cast<UINT64>(static_cast<INT64>(d)) << kLapShift)
                               : cell.GetTotalTime() - prev.GetTotalTime());
                    // The difference stays measured to the leader, as a run's own race report
                    // gives it: a car three laps down reads "3 Laps", not seconds behind the
                    // first car of its lap group.
                    const CModifyMergeCell& ref = Merged(*reference);
                    const int r = ref.GetLaps() - cell.GetLaps();
                    row.SetDifference(
                        r != 0 ? static_cast<INT64>(static_cast<UINT64>(static_cast<INT64>(r)) << kLapShift)
                               : cell.GetTotalTime() - ref.GetTotalTime());
                }
            } else {
                if (previous == nullptr) {
                    row.SetGap(0);
                    row.SetDifference(0);
                } else {
                    // The other way round than with times: the row before minus this one, which is
                    // positive when the highest points come first. The cast drops the fraction, so
                    // 25 and 18.5 points give a gap of 6.
                    row.SetGap(
                        static_cast<INT64>(Merged(*previous).GetMergePoints() - cell.GetMergePoints()));
                    row.SetDifference(
                        static_cast<INT64>(Merged(*reference).GetMergePoints() - cell.GetMergePoints()));
                }
            }
            // Moves on even past a row without a time. In practice the row after such a one then
            // gets no gap, only its difference to the first row.
            previous = &row;
            if (reference == nullptr)
                reference = &row;
        }
    }
    QRV_CATCH("CMergeCollector::CalculateDiffAndGap()")
}
