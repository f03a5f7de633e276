// The standings of a championship: one CPointsRow per competitor as the championship counts
// competitors, one CPointsGroup in it per round entry of that competitor, and one CPointsCell in a
// group per result of the round in which that entry has a result.
//
// Rows, groups and cells only point into the round model (Round.h) and copy nothing out of it: a
// cell reads its points and place through the competitor's result row when asked. The row has no
// identity of its own either: its number, names, class and driver registration are the most
// frequent values over its groups' competitor entries, worked out on every call.
//
// The standings calculation (CChampionship::CalculateChampionship) builds the rows from nothing,
// sums them (CalulcatePoints), marks dropped cells or groups, sorts and numbers them; after that
// they stay as they are until the next calculation, which deletes them. Readers (the standings
// page, the print-out, the export) take them as they are; the setters below are the
// calculation's.
//
// Valid total: GetTotalPoints(true), the total less the points the valid-results rule dropped.
// Rankings, differences and gaps all use it. Group points and the total include dropped results;
// the drops show only in `dropped` and the valid flags.
//
// Tie solver: not a row member but the "tiesolver" of the competitor entry of the row's first
// group, so it is saved with that round and survives the recalculation.
//
// Ownership: a row owns its groups, a group its cells; neither ever deletes round objects, which
// must outlive them. Each group and row has one cursor; GroupGetHead/GroupGetNext and
// CellGetHead/CellGetNext walks must not interleave with another walk of the same list.
// Threads: the user-interface thread only; no locks.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CCompetitor;
class CCompetitorResult;
class CResult;
class CRound;

class CPointsCell {
public:
    CPointsCell() = default;

    void Initialize(CResult* result, CCompetitorResult* competitorResult);
    // The competitor result's points and place (0.0 and -1 before Initialize).
    double GetPoints() const;
    int GetPosition() const;
    CResult* GetResult() const { return m_result; }
    CCompetitorResult* GetCompetitorResult() const { return m_competitorResult; }
    // 0 once the "validruns" rule has dropped the result.
    int GetValid() const { return m_valid; }
    void SetValid(int valid) { m_valid = valid; }

private:
    CCompetitorResult* m_competitorResult = nullptr;
    CResult* m_result = nullptr;
    int m_valid = 1;
};

class CPointsGroup {
public:
    CPointsGroup() = default;
    ~CPointsGroup();
    CPointsGroup(const CPointsGroup&) = delete;
    CPointsGroup& operator=(const CPointsGroup&) = delete;

    // Keeps both and makes one cell for each of the round's results, in the round's order, for
    // which the entry has a result row (matched by id). Neither may be null.
    void Initialize(CRound* round, CCompetitor* competitor);
    // Deletes every cell.
    void ClearRounds();
    CPointsCell* CellGetHead();
    CPointsCell* CellGetNext();
    CPointsCell* CellGetTail() const;
    int CellGetCount() const { return static_cast<int>(m_cells.size()); }
    // The cell at a 0-based index, or null outside the list.
    CPointsCell* CellGetAt(int index) const;
    // The first cell of that round result, or null.
    CPointsCell* CellGetResult(const CResult* result) const;
    // Sums the points of the valid cells into GetPoints().
    void CalulcatePoints();
    // The entry's place in the round; -1 without a round.
    int GetPosition() const;

    double GetPoints() const { return m_points; }
    CRound* GetRound() const { return m_round; }
    CCompetitor* GetCompetitor() const { return m_competitor; }
    // 0 once the "validevents" rule has dropped the round.
    int GetValid() const { return m_valid; }
    void SetValid(int valid) { m_valid = valid; }

private:
    int m_valid = 1;
    CCompetitor* m_competitor = nullptr;
    CRound* m_round = nullptr;
    double m_points = 0.0;
    std::vector<std::unique_ptr<CPointsCell>> m_cells;
    std::size_t m_cellCursor = 0;
};

class CPointsRow {
public:
    CPointsRow() = default;
    ~CPointsRow();
    CPointsRow(const CPointsRow&) = delete;
    CPointsRow& operator=(const CPointsRow&) = delete;

    // Appends a group for that round entry.
    void AddCompetitor(CRound* round, CCompetitor* competitor);
    void ClearGroups();
    CPointsGroup* GroupGetHead();
    CPointsGroup* GroupGetNext();
    CPointsGroup* GroupGetTail() const;
    int GroupGetCount() const { return static_cast<int>(m_groups.size()); }
    // The group at a 0-based index, or null outside the list.
    CPointsGroup* GroupGetAt(int index) const;
    // The first group of that round; null when the competitor took no part in it.
    CPointsGroup* GroupGetRound(const CRound* round) const;

    // The most frequent value over the groups' entries; among equally frequent values the
    // smallest in byte order.
    std::string GetNo() const;
    std::string GetDriverRegistration() const;
    std::string GetClass() const;
    std::string GetFirstName() const;
    std::string GetLastName() const;
    // First and last name with a blank between; the last name alone without a first name.
    std::string GetName() const;
    // The most frequent text of the list (ties to the byte-wise smallest; empty for no texts).
    static std::string FilterMaxValues(const std::vector<std::string>& values);

    // The total, or with validOnly the valid total (the total less the dropped points).
    double GetTotalPoints(bool validOnly) const;
    // The tie solver of the first group's entry; 0 (and nothing written) without groups.
    void SetTieSolver(int value);
    int GetTieSolver() const;

    // Sums every group, the total and the counts of first, second and third places.
    void CalulcatePoints();
    // Adds the places 1, 2 and 3 of every cell (valid or not) and every group's round place to
    // the counts.
    void CalculateTopPositions();
    // How many results (cells) or rounds (groups) the row finished at that place; 0 for a place
    // other than 1, 2 or 3.
    int GetNoOfRunPositions(int position) const;
    int GetNoOfRoundPositions(int position) const;

    int GetPosition() const { return m_position; }
    double GetDropped() const { return m_dropped; }
    // The leader's valid total less this row's.
    double GetDiff() const { return m_diff; }
    // The valid total of the row ahead less this row's.
    double GetGap() const { return m_gap; }
    // 1 once compared with a row of equal valid total during the sort.
    int GetTiePos() const { return m_tiepos; }
    // 1 when the last such comparison was settled by the championship's tie rule.
    int GetTiePosSolved() const { return m_tiepossolved; }

    // Set by the standings calculation.
    void SetPosition(int position) { m_position = position; }
    void SetDropped(double dropped) { m_dropped = dropped; }
    void SetDiff(double diff) { m_diff = diff; }
    void SetGap(double gap) { m_gap = gap; }
    void SetTiePos(int value) { m_tiepos = value; }
    void SetTiePosSolved(int value) { m_tiepossolved = value; }
    // The order in which the calculation made the row: the last key of the standings order.
    void SetSequence(int sequence) { m_sequence = sequence; }
    int GetSequence() const { return m_sequence; }

private:
    template <class Field>
    std::string MostFrequent(Field field) const;

    std::vector<std::unique_ptr<CPointsGroup>> m_groups;
    std::size_t m_groupCursor = 0;
    double m_totalPoints = 0.0;
    double m_dropped = 0.0;
    int m_position = 0;
    double m_diff = 0.0;
    double m_gap = 0.0;
    int m_tiepossolved = 0;
    int m_tiepos = 0;
    // Counts of places 1, 2, 3 at index 0, 1, 2.
    std::array<int, 3> m_runPositions{};
    std::array<int, 3> m_roundPositions{};
    int m_sequence = 0;
};
