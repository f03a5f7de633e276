// CChampionship: one championship as the console keeps it in memory: identity, name, season and
// class, the five options that steer the standings, three footer lines for print-outs, its rounds
// (Round.h) and its standings rows (PointsRow.h), with the standings calculation.
//
// On the server a championship is a championship record whose text is the document Save writes
// (no declaration, one element a line, CR LF):
//   <championship id="" name="" season="" class="" duplicate="noclass" sort="mostpoints"
//                 tie="mostrunswon" validmethod="all" viewmode="viewevent" validcount="3">
//     <footer1>text</footer1> <footer2/> <footer3/>
//     <round ...>...</round>                       (one per round, Round.h)
// Options are written as names, never numbers; "validcount" only under "validruns" and
// "validevents". Load reads what stored documents rely on:
//   - an absent attribute or child leaves the member as the previous load left it (a
//     championship is re-read in place whenever the server sends its record again), except the
//     texts "id", "name", "season", "class", which read as empty;
//   - an option name is taken only when it matches a name below byte for byte;
//   - each footer is searched for after the one found before it, and rounds after the last
//     footer found;
//   - a text that does not parse (empty, truncated, malformed) changes nothing at all, while a
//     well-formed document without "championship" leaves an empty championship.
//
// The standings calculation (CalculateChampionship) runs as the last step of Load and must run
// again after every change of rounds or options before the rows are read. It rebuilds the rows
// from the rounds: entries of all rounds are joined into rows by the duplicate mode, summed, the
// valid-results rule drops the weakest results or rounds, the rows are sorted by valid total and
// the tie rule and numbered, then their difference to the leader and gap to the row ahead are set.
// Rows equal in every key are ordered by competitor number (byte order, smaller first), then by
// the order in which the calculation made them. The only change it makes outside the rows: a
// manual tie solver is cleared once the tie rule settles that row's tie.
//
// Ownership: the championship owns its rounds and rows; the championship list owns the
// championships. Each list has one cursor (RoundGetHead/RoundGetNext, PointsRowGetHead/
// PointsRowGetNext); walks of rounds inside a walk of rows are fine, two walks of the same list
// are not. Pointers handed out stay valid until the next calculation (rows) or until the round is
// deleted.
// Threads: the user-interface thread only; no locks.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CCompetitor;
class CPointsCell;
class CPointsGroup;
class CPointsRow;
class CRound;
class CXmlDocument;

class CChampionship {
public:
    // Option codes: the position of each choice in the options dialog's lists.
    enum Sort { kSortMostPoints = 0, kSortLessPoints = 1 };
    enum Tie { kTieMostRunsWon = 0, kTieMostRoundsWon = 1, kTieLastRun = 2, kTieLastRound = 3 };
    enum Duplicate {
        kDuplicateNo = 0,                  // same number (letter case ignored)
        kDuplicateNoClass = 1,             // same number and class
        kDuplicateDriverRegistration = 2,  // same driver registration; without one as NoClass
        kDuplicateName = 3                 // same first and last name
    };
    enum ValidMethod { kValidAll = 0, kValidRuns = 1, kValidEvents = 2 };
    enum ViewMode { kViewEvent = 0, kViewRun = 1, kViewRunEvent = 2 };

    // recordId: the server record, -1 while not stored. listNumber: the championship list's
    // number for it, which the list page's links carry.
    CChampionship(int listNumber, int recordId);
    ~CChampionship();
    CChampionship(const CChampionship&) = delete;
    CChampionship& operator=(const CChampionship&) = delete;

    // Reads the championship from a parsed document at its top level and calculates the
    // standings. False, and nothing changed, when the document holds no parsed element.
    bool Load(CXmlDocument& document);
    // Adds "championship" to an empty document and writes everything into it. Throws when the
    // document already has a top-level element.
    void Save(CXmlDocument& document) const;
    // The standings for the online results service: UTF-8, with its XML declaration. Run the
    // calculation first (Load does).
    std::string ExportToXML() const;
    // The standings page (HTML as XML text, UTF-8) as the last calculation left the rows.
    // managerView adds the manager's links ("?action=8" back to the list, "?action=3" for a new
    // round) and its message for a championship without rounds; showTies adds the tasks column
    // with the tie marks and the "?action=1&id=<position>" move-up links.
    std::string ToHTML(bool managerView, bool showTies) const;
    // Writes that page into the file, replacing it as a whole; false when it cannot be written
    // (the file is then as it was).
    bool ExportToHTML(const std::string& path, bool managerView, bool showTies) const;

    void ClearRounds();
    void ClearRows();
    // Appends a new empty round and returns it.
    CRound* RoundGetNew();
    // Deletes a round of the list (false, and nothing changes, for one it does not hold). The
    // rows may still point into it: recalculate before reading them.
    bool RoundDelete(CRound* round);
    CRound* RoundGetHead();
    CRound* RoundGetNext();
    int RoundGetCount() const { return static_cast<int>(m_rounds.size()); }
    // The round at a 0-based index, or null outside the list.
    CRound* RoundGetAt(int index) const;

    CPointsRow* PointsRowGetHead();
    CPointsRow* PointsRowGetNext();
    int PointsRowGetCount() const { return static_cast<int>(m_rows.size()); }
    // The row at a 0-based index, or null outside the list.
    CPointsRow* PointsRowGetAt(int index) const;

    // Moves the row at a 1-based place one place up and numbers the tie solvers of every row
    // whose valid total equals the moved row's 1, 2, 3 ... in the new order. Place 1 and places
    // past the end do nothing; a place below 1 throws. Save and recalculate afterwards.
    void MoveRowUp(int rowNumber);

    // The whole standings calculation.
    void CalculateChampionship();

    int GetRecordId() const { return m_recordId; }
    void SetRecordId(int recordId) { m_recordId = recordId; }
    int GetListNumber() const { return m_listNumber; }
    std::string GetId() const { return m_id; }
    void SetId(const std::string& id) { m_id = id; }
    std::string GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    std::string GetSeason() const { return m_season; }
    void SetSeason(const std::string& season) { m_season = season; }
    std::string GetClass() const { return m_class; }
    void SetClass(const std::string& className) { m_class = className; }
    std::string GetFooter1() const { return m_footer1; }
    void SetFooter1(const std::string& text) { m_footer1 = text; }
    std::string GetFooter2() const { return m_footer2; }
    void SetFooter2(const std::string& text) { m_footer2 = text; }
    std::string GetFooter3() const { return m_footer3; }
    void SetFooter3(const std::string& text) { m_footer3 = text; }
    // Codes outside the enums may be held; they are not written to the document.
    int GetSort() const { return m_sort; }
    void SetSort(int code) { m_sort = code; }
    int GetTie() const { return m_tie; }
    void SetTie(int code) { m_tie = code; }
    int GetDuplicate() const { return m_duplicate; }
    void SetDuplicate(int code) { m_duplicate = code; }
    int GetValidMethod() const { return m_validmethod; }
    void SetValidMethod(int code) { m_validmethod = code; }
    int GetViewMode() const { return m_viewmode; }
    void SetViewMode(int code) { m_viewmode = code; }
    // How many results or rounds count under kValidRuns and kValidEvents; below 0 drops nothing.
    int GetValidCount() const { return m_validcount; }
    void SetValidCount(int count) { m_validcount = count; }
    // When set (and the sort is kSortMostPoints), the valid-results rule keeps the results (or
    // rounds) a competitor was not qualified in out of its drops. Not stored in the document;
    // off unless a caller sets it.
    bool GetProtectNotQualified() const { return m_protectNotQualified; }
    void SetProtectNotQualified(bool on) { m_protectNotQualified = on; }

private:
    void DeterminePointsRows();
    std::size_t FindPointsRow(const CCompetitor* competitor);
    // Counts the texts of an entry that row `index` got.
    void CountEntry(std::size_t index, const CCompetitor& entry);
    // The keys row `index` is found by under the duplicate mode, from its most frequent texts.
    std::vector<std::string> RowKeys(std::size_t index) const;
    // Lists row `index` under `keys` instead of the keys it had.
    void ListRow(std::size_t index, std::vector<std::string> keys);
    void CalculatePointsRows();
    void DetermineValidPoints();
    void SortPointsRows();
    void CalculateDiffAndGap();

    int m_recordId;
    int m_listNumber;
    std::string m_id;
    std::string m_name;
    std::string m_season;
    std::string m_class;
    int m_sort = kSortMostPoints;
    int m_tie = kTieMostRunsWon;
    int m_duplicate = kDuplicateNoClass;
    int m_validmethod = kValidAll;
    int m_viewmode = kViewEvent;
    int m_validcount = 0;
    bool m_protectNotQualified = false;
    std::string m_footer1;
    std::string m_footer2;
    std::string m_footer3;
    std::vector<std::unique_ptr<CRound>> m_rounds;
    std::size_t m_roundCursor = 0;
    std::vector<std::unique_ptr<CPointsRow>> m_rows;
    std::size_t m_rowCursor = 0;
    // While the rows are built: each row listed under the case-folded texts the duplicate mode
    // compares, taken from its most frequent values (which change only when it gets a group), so
    // that an entry finds its row without comparing it with every row. A key lists its rows in
    // order: an entry joins the first.
    std::unordered_map<std::string, std::vector<std::size_t>> m_rowsByKey;
    std::vector<std::vector<std::string>> m_keysOfRow;
    // Each row's compared texts (number, class, registration, first and last name), counted
    // over its entries: a row's most frequent text follows from these without going through its
    // entries again.
    struct SRowTally {
        std::map<std::string, int> counts[5];
    };
    std::vector<SRowTally> m_tallies;
};

// The standings order: true when row a ranks before row b under the tie rule `tie` (a Tie code),
// more points first when mostPoints. Marks both rows' tie flags when their valid totals are equal.
bool ComparePointsRows(CPointsRow* a, CPointsRow* b, int tie, bool mostPoints);
// The order of the valid-results rule: true when a is the better group or cell (more points when
// mostPoints, fewer otherwise). Equal ones are equivalent: the rule's stable sort keeps the one
// that comes first in the row as the better one.
bool CompareGroupPoints(const CPointsGroup* a, const CPointsGroup* b, bool mostPoints);
bool CompareCellPoints(const CPointsCell* a, const CPointsCell* b, bool mostPoints);
