// CMergeCollector: turns the rows of every source of a merge (one row per competitor and source,
// each holding one source cell, the merged cell a copy of it) into the merged result.
//
//   DetermineDuplicates  joins the rows whose key text (MergeCellValue) is equal into the first of
//                        them: each joined row adds a copy of its merged cell as a source cell and
//                        goes. Equal empty texts join too, so an unknown key joins every row.
//   CalculateDuplicates  computes the merged cell of every row with two or more source cells by
//                        merge kind (practice best laps, race laps and time, points) and method
//                        (minimum, maximum, average or sum of the best X cells).
//   SortMerge            orders the rows by the kind's order and numbers them from 1.
//   CalculateDiffAndGap  the gap to the row ahead and the difference to the first row: best
//                        lap times (practice), lap counts in the top 16 bits or times (race),
//                        whole points (points).
// A merge kind other than practice, race and points joins and numbers the rows, nothing else.
//
// Values of the collector's settings: bestx 0 means every cell; dropmaxOff and ascending are
// true unless the definition sets "dropmax" or "descending" to 1.
//
// Ownership: the caller owns the rows; joined rows are deleted here.
// Threads: the result manager's thread; no locks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "datamodel/BaseMerge.h"

// The competitor text of a cell by key: "registration", "driverregistration", "firstname",
// "lastname", "name" (first and last name), "no", "class", "noclass" (number and class), a key
// starting with "additional" and a number n (additional field n, from 1); otherwise empty.
std::string MergeCellValue(const CBaseMergeCell& cell, const std::string& key);

class CMergeCollector {
public:
    using Rows = std::vector<std::unique_ptr<CModifyMergeRow>>;
    enum Method { kMinimum = 0, kMaximum = 1, kAverage = 2, kSum = 3 };

    explicit CMergeCollector(BYTE mergeKind) : m_kind(mergeKind) {}

    // "max", "avg" and "sum"; any other text is the minimum.
    static int MethodFromText(const std::string& text);

    void DetermineDuplicates(const std::string& key, Rows& rows) const;
    void CalculateDuplicates(int method, Rows& rows, WORD bestx, bool dropmaxOff, bool ascending) const;
    void SortMerge(bool ascending, Rows& rows) const;
    void CalculateDiffAndGap(Rows& rows) const;

    // ---- the calculations of one joined row ----
    static void CalculateMinBestLaptimes(CModifyMergeRow& row);
    static void CalculateMaxBestLaptimes(CModifyMergeRow& row);
    static void CalculateAvgBestLaptimes(CModifyMergeRow& row, WORD bestx, bool dropmaxOff, bool ascending);
    static void CalculateSumBestLaptimes(CModifyMergeRow& row, WORD bestx, bool dropmaxOff, bool ascending);
    // The race minimum and maximum both take the cell with the most laps, on equal laps the
    // smaller total time, else the earlier cell: fewer laps is never the better race.
    static void CalculateMinLaps(CModifyMergeRow& row);
    static void CalculateMaxLaps(CModifyMergeRow& row);
    static void CalculateAvgLaps(CModifyMergeRow& row, WORD bestx, bool dropmaxOff, bool ascending);
    static void CalculateSumLaps(CModifyMergeRow& row, WORD bestx, bool dropmaxOff, bool ascending);
    static void CalculateMinPoints(CModifyMergeRow& row);
    static void CalculateMaxPoints(CModifyMergeRow& row);
    static void CalculateAvgPoints(CModifyMergeRow& row, WORD bestx, bool dropmaxOff, bool ascending);
    static void CalculateSumPoints(CModifyMergeRow& row, WORD bestx, bool dropmaxOff, bool ascending);

    // The row orders: whether `a` sorts before `b`.
    static bool ComparePracticeMerge(const CModifyMergeRow& a, const CModifyMergeRow& b, bool ascending);
    static bool CompareRaceMerge(const CModifyMergeRow& a, const CModifyMergeRow& b, bool ascending);
    static bool ComparePointsMerge(const CModifyMergeRow& a, const CModifyMergeRow& b, bool ascending);

private:
    BYTE m_kind;
};
