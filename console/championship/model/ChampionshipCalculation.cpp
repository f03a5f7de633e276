// The standings calculation of CChampionship and its three comparators.
#include <algorithm>
#include <cmath>
#include <span>

#include "console/championship/model/Championship.h"
#include "console/championship/model/ModelText.h"
#include "console/championship/model/PointsRow.h"
#include "console/championship/model/Round.h"
#include "kernel/QRVException.h"

namespace {

// -1 when a ranks first by points, 1 when b does, 0 when equal. Compares the values themselves
// rather than their difference, so that totals that overflowed to infinity still order.
int ComparePoints(double a, double b, bool mostPoints) {
    // Two NaN totals count as equal here, since NaN == NaN is false and they would otherwise never
    // tie. Two equal infinities tie through a == b, where their difference would give NaN.
    if (a == b || (std::isnan(a) && std::isnan(b)))
        return 0;
    // A single NaN ranks behind a real number in both sort directions, so mostPoints is not
    // consulted. Without this, every > test on it would be false and the order would contradict
    // itself.
    if (std::isnan(a))
        return 1;
    if (std::isnan(b))
        return -1;
    // With a = 50 and b = 40, aMore is true: under mostPoints the result is -1 and a leads,
    // otherwise it is 1 and b leads.
    const bool aMore = a > b;
    return aMore == mostPoints ? -1 : 1;
}

// -1 when the lower value ranks first and a has it, 1 when b has it, 0 when equal.
int LowerFirst(int a, int b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// One tie rule for rows of equal valid total: -1 a first, 1 b first, 0 undecided.
int DecideTie(CPointsRow* a, CPointsRow* b, int rule) {
    switch (rule) {
        case CChampionship::kTieMostRunsWon:
            // Wins are compared first, then second places, then thirds, and a later place counts
            // only when the earlier ones are equal. The arguments are swapped so that the higher
            // count leads: with 2 wins for a and 3 for b, LowerFirst(3, 2) gives 1 and b goes
            // first.
            for (int place = 1; place <= 3; ++place) {
                if (const int c = LowerFirst(b->GetNoOfRunPositions(place), a->GetNoOfRunPositions(place)))
                    return c;
            }
            return 0;
        case CChampionship::kTieMostRoundsWon:
            for (int place = 1; place <= 3; ++place) {
                if (const int c =
                        LowerFirst(b->GetNoOfRoundPositions(place), a->GetNoOfRoundPositions(place)))
                    return c;
            }
            return 0;
        case CChampionship::kTieLastRun: {
            // A row whose last round entry has no result has no last result to compare.
            const CPointsGroup* groupA = a->GroupGetTail();
            const CPointsGroup* groupB = b->GroupGetTail();
            // The last cell of the last group is taken, with no search back through earlier rounds
            // when that group has no cells.
            const CPointsCell* cellA = groupA != nullptr ? groupA->CellGetTail() : nullptr;
            const CPointsCell* cellB = groupB != nullptr ? groupB->CellGetTail() : nullptr;
            if (cellA == nullptr || cellB == nullptr)
                return 0;
            // The better finishing position, meaning the lower number, goes first. Equal positions
            // leave the tie to the next rule.
            return LowerFirst(cellA->GetPosition(), cellB->GetPosition());
        }
        case CChampionship::kTieLastRound: {
            const CPointsGroup* groupA = a->GroupGetTail();
            const CPointsGroup* groupB = b->GroupGetTail();
            if (groupA == nullptr || groupB == nullptr)
                return 0;
            // Compares the positions of the two groups as a whole, whereas the rule above looks at
            // a single run in them.
            return LowerFirst(groupA->GetPosition(), groupB->GetPosition());
        }
        default:
            return 0;
    }
}

}  // namespace

// Strict ordering for SortPointsRows, true when a belongs before b. It is not a pure comparison:
// when the totals are equal it writes the tie marks on both rows, and these later steer
// SortPointsRows and the standings page.
bool ComparePointsRows(CPointsRow* a, CPointsRow* b, int tie, bool mostPoints) {
    // A sort needs an element not to precede itself, and the early return also keeps a row from
    // being marked as tied with itself.
    if (a == b)
        return false;
    // Rows with different totals leave here, before the tie marks are touched.
    if (const int byPoints = ComparePoints(a->GetTotalPoints(true), b->GetTotalPoints(true), mostPoints))
        return byPoints < 0;
    a->SetTiePos(1);
    b->SetTiePos(1);
    // Solved is assumed first and withdrawn below as soon as the first rule tried fails to decide.
    a->SetTiePosSolved(1);
    b->SetTiePosSolved(1);
    // Zero means that a row has no solver. Both rows need one, since a single value has nothing to
    // be compared with.
    const bool bothSolved = a->GetTieSolver() != 0 && b->GetTieSolver() != 0;
    // The championship's rule first, then the ones after it; with tie solvers on both rows only
    // its own rule goes before them.
    bool decided = false;
    int result = 0;
    // The loop counts upwards through the rule codes, so their numeric order is the order in which
    // rules are tried. A code below the first rule starts past the last one, and the body never
    // runs.
    for (int rule = tie < CChampionship::kTieMostRunsWon ? CChampionship::kTieLastRound + 1 : tie;
         rule <= CChampionship::kTieLastRound; ++rule) {
        result = DecideTie(a, b, rule);
        if (result != 0) {
            decided = true;
            break;
        }
        // Settled only when the championship's own rule decides.
        a->SetTiePosSolved(0);
        // The loop may go on and a later rule may still order the rows, but the tie then stays
        // marked as unsolved.
        b->SetTiePosSolved(0);
        // Leaves decided false, so control falls through to the solver comparison below.
        if (bothSolved)
            break;
    }
    if (decided)
        return result < 0;
    a->SetTiePosSolved(0);  // a tie code without a rule settles nothing
    b->SetTiePosSolved(0);
    if (bothSolved) {
        // The lower solver goes first. Equal solvers decide nothing and the number is compared
        // next.
        if (const int bySolver = LowerFirst(a->GetTieSolver(), b->GetTieSolver()))
            return bySolver < 0;
    }
    // Numbers are compared as text, so "10" comes before "9". This and the sequence give tied rows
    // a repeatable order and leave the solved mark at 0.
    const std::string noA = a->GetNo();
    const std::string noB = b->GetNo();
    if (noA != noB)
        return noA < noB;
    // The sequence is the creation number given in FindPointsRow, 1 for the first row, so two
    // different rows do not end up equal.
    return a->GetSequence() < b->GetSequence();
}

// True when a has the better points in the given direction. Equal points give false both ways,
// which lets a stable sort keep the existing order.
bool CompareGroupPoints(const CPointsGroup* a, const CPointsGroup* b, bool mostPoints) {
    return ComparePoints(a->GetPoints(), b->GetPoints(), mostPoints) < 0;
}

bool CompareCellPoints(const CPointsCell* a, const CPointsCell* b, bool mostPoints) {
    return ComparePoints(a->GetPoints(), b->GetPoints(), mostPoints) < 0;
}

// The order of the steps matters. Rows must exist before points are calculated, points must be
// known before the worst are dropped, the valid totals left by that decide the sort, and the
// differences are taken from the sorted list.
void CChampionship::CalculateChampionship() {
    QRV_TRY {
        ClearRows();
        DeterminePointsRows();
        CalculatePointsRows();
        DetermineValidPoints();
        SortPointsRows();
        CalculateDiffAndGap();
    }
    QRV_CATCH("CChampionship::CalculateChampionship()")
}

// Builds the rows by matching the entries of all rounds in round order. The key lists and tallies
// are working data for this pass and are emptied at both ends; a later FindPointsRow call rebuilds
// them when rows exist.
void CChampionship::DeterminePointsRows() {
    QRV_TRY {
        m_rowsByKey.clear();
        m_keysOfRow.clear();
        m_tallies.clear();
        for (const auto& round : m_rounds) {
            for (int i = 0; i < round->CompetitorGetCount(); ++i) {
                CCompetitor* entry = round->CompetitorGetAt(i);
                // The search must come before the entry is added and counted, so that the entry is
                // matched against the row's earlier texts and not its own.
                const std::size_t index = FindPointsRow(entry);
                m_rows[index]->AddCompetitor(round.get(), entry);
                // Counting comes before listing because the new entry can change the row's most
                // frequent text. If a registration joins entries numbered 7, 8 and 8, the row is
                // listed under 7 after the first two and under 8 after the third.
                CountEntry(index, *entry);
                ListRow(index, RowKeys(index));
            }
        }
        m_rowsByKey.clear();
        m_keysOfRow.clear();
        m_tallies.clear();
    }
    QRV_CATCH("CChampionship::DeterminePointsRows()")
}

namespace {

// The keys of the comparisons, one letter for each, two texts told apart by the first's length.
// Each is built in one string: a calculation makes two for every round entry.
std::string OneTextKey(char letter, const std::string& text) {
    // The leading letter keeps kinds of key apart in the shared map and makes a key non-empty even
    // for an empty text. FindPointsRow reads an empty key as "compare nothing".
    std::string key;
    key.reserve(text.size() + 1);
    key += letter;
    championship::AppendFoldedCase(key, text);
    return key;
}
std::string TwoTextKey(char letter, const std::string& first, const std::string& second) {
    // Without the length, "1" with "23" and "12" with "3" would both read 123. With it they become
    // n1:123 and n2:123.
    const std::string length = std::to_string(first.size());
    std::string key;
    key.reserve(length.size() + first.size() + second.size() + 2);
    key += letter;
    key += length;
    key += ':';
    championship::AppendFoldedCase(key, first);
    championship::AppendFoldedCase(key, second);
    return key;
}
std::string NumberKey(const std::string& no) {
    return OneTextKey('o', no);
}
std::string NumberClassKey(const std::string& no, const std::string& className) {
    return TwoTextKey('n', no, className);
}
std::string RegistrationKey(const std::string& registration) {
    return OneTextKey('r', registration);
}
std::string NameKey(const std::string& first, const std::string& last) {
    return TwoTextKey('m', first, last);
}

// The texts the duplicate mode compares, as indices of SRowTally::counts.
enum { kTextNo, kTextClass, kTextRegistration, kTextFirstName, kTextLastName };

// The texts that CountEntry has to count for a mode. They must cover what RowKeys asks for in the
// same mode, or its keys would be built from empty texts.
std::span<const int> ComparedTexts(int duplicate) {
    // The arrays are static because the returned span only points at them and would dangle with
    // local ones.
    static constexpr int kNo[] = {kTextNo};
    static constexpr int kDriverRegistration[] = {kTextNo, kTextClass, kTextRegistration};
    static constexpr int kNoClass[] = {kTextNo, kTextClass};
    static constexpr int kName[] = {kTextFirstName, kTextLastName};
    switch (duplicate) {
        case CChampionship::kDuplicateNo:
            return kNo;
        case CChampionship::kDuplicateDriverRegistration:
            return kDriverRegistration;
        case CChampionship::kDuplicateNoClass:
            return kNoClass;
        case CChampionship::kDuplicateName:
            return kName;
        default:
            return {};
    }
}

// Returns a reference into the entry, so the result must not outlive it.
const std::string& TextOf(const CCompetitor& entry, int text) {
    switch (text) {
        case kTextNo:
            return entry.no;
        case kTextClass:
            return entry.className;
        case kTextRegistration:
            return entry.driverregistration;
        case kTextFirstName:
            return entry.firstname;
        default:
            return entry.lastname;
    }
}

// The most frequent of the counted texts, of equally frequent ones the first in byte order (as
// CPointsRow reads a row's texts); empty when none was counted.
std::string MostFrequent(const std::map<std::string, int>& counts) {
    const std::string* best = nullptr;
    int bestCount = 0;
    for (const auto& [text, count] : counts) {
        // The strict comparison keeps the earlier text on equal counts: with "7" and "8" counted
        // twice each, "7" stays.
        if (count > bestCount) {
            best = &text;
            bestCount = count;
        }
    }
    return best != nullptr ? *best : std::string();
}

}  // namespace

void CChampionship::CountEntry(std::size_t index, const CCompetitor& entry) {
    if (m_tallies.size() <= index)
        m_tallies.resize(index + 1);
    // Empty texts are counted too. A row with two entries without a registration and one with it
    // therefore has an empty most frequent registration.
    for (int text : ComparedTexts(m_duplicate))
        ++m_tallies[index].counts[text][TextOf(entry, text)];
}

std::vector<std::string> CChampionship::RowKeys(std::size_t index) const {
    static const SRowTally kNone;
    // An index without a tally reads as a row with nothing counted instead of reaching past the
    // vector.
    const SRowTally& tally = index < m_tallies.size() ? m_tallies[index] : kNone;
    const auto most = [&](int text) { return MostFrequent(tally.counts[text]); };
    switch (m_duplicate) {
        case kDuplicateNo:
            return {NumberKey(most(kTextNo))};
        case kDuplicateDriverRegistration: {
            // An entry with a registration compares registrations (never equal to an empty one),
            // an entry without compares number and class.
            std::vector<std::string> keys{NumberClassKey(most(kTextNo), most(kTextClass))};
            const std::string registration = most(kTextRegistration);
            // An empty registration gets no key, otherwise all rows without one would match each
            // other.
            if (!registration.empty())
                keys.push_back(RegistrationKey(registration));
            return keys;
        }
        case kDuplicateNoClass:
            return {NumberClassKey(most(kTextNo), most(kTextClass))};
        case kDuplicateName:
            return {NameKey(most(kTextFirstName), most(kTextLastName))};
        // Without keys a row cannot be found again, so in an unknown mode each entry gets a row of
        // its own.
        default:
            return {};
    }
}

// Moves a row from its old keys to the new ones. It keeps m_keysOfRow and m_rowsByKey in step, and
// changing one without the other would leave stale matches.
void CChampionship::ListRow(std::size_t index, std::vector<std::string> keys) {
    if (m_keysOfRow.size() <= index)
        m_keysOfRow.resize(index + 1);
    std::vector<std::string>& listed = m_keysOfRow[index];
    // Skips the map work when the new entry has not changed the row's most frequent texts.
    if (listed == keys)
        return;
    for (const std::string& key : listed) {
        std::vector<std::size_t>& rows = m_rowsByKey[key];
        // The list under the key may become empty and stays in the map, which is why FindPointsRow
        // checks for an empty list.
        rows.erase(std::remove(rows.begin(), rows.end(), index), rows.end());
    }
    for (const std::string& key : keys) {
        std::vector<std::size_t>& rows = m_rowsByKey[key];
        // Each list stays sorted by index, so its front is the row created first, whatever order
        // rows were relisted in.
        rows.insert(std::lower_bound(rows.begin(), rows.end(), index), index);
    }
    listed = std::move(keys);
}

// The index of the row the entry belongs to by the duplicate mode, appending a new row when none
// matches. An entry is compared with each row's most frequent values, not with every value the row
// has held.
std::size_t CChampionship::FindPointsRow(const CCompetitor* entry) {
    QRV_TRY {
        if (m_keysOfRow.size() != m_rows.size()) {
            // Rows made before: their texts counted from their entries.
            m_rowsByKey.clear();
            m_keysOfRow.clear();
            // Sizes differ when rows exist but the working data was cleared. The tallies are reset
            // before recounting so that no entry is counted twice.
            m_tallies.assign(m_rows.size(), SRowTally());
            for (std::size_t index = 0; index < m_rows.size(); ++index) {
                const CPointsRow& row = *m_rows[index];
                for (int g = 0; g < row.GroupGetCount(); ++g)
                    if (const CCompetitor* competitor = row.GroupGetAt(g)->GetCompetitor())
                        CountEntry(index, *competitor);
                // Listed after the inner loop, once all entries of the row are counted, since
                // RowKeys reads the finished tally.
                ListRow(index, RowKeys(index));
            }
        }
        std::string key;
        switch (m_duplicate) {
            case kDuplicateNo:
                key = NumberKey(entry->no);
                break;
            case kDuplicateDriverRegistration:
                // An entry with a registration is looked up by that alone. If its number and class
                // match a row listed without a registration, it still gets a new row.
                key = !entry->driverregistration.empty() ? RegistrationKey(entry->driverregistration)
                                                         : NumberClassKey(entry->no, entry->className);
                break;
            case kDuplicateNoClass:
                key = NumberClassKey(entry->no, entry->className);
                break;
            case kDuplicateName:
                key = NameKey(entry->firstname, entry->lastname);
                break;
            default:
                break;
        }
        if (!key.empty()) {
            // Uses find because operator[] would add an empty list for every key that is looked up
            // without success. When nothing matches, a row and an empty key list are appended
            // together, which keeps the two vectors equally long and avoids a rebuild on the next
            // call.
            const auto found = m_rowsByKey.find(key);
            if (found != m_rowsByKey.end() && !found->second.empty())
                return found->second.front();
        }
        m_rows.push_back(std::make_unique<CPointsRow>());
        m_rows.back()->SetSequence(static_cast<int>(m_rows.size()));
        m_keysOfRow.emplace_back();
        return m_rows.size() - 1;
    }
    QRV_CATCH("CChampionship::FindPointsRow()")
}

void CChampionship::CalculatePointsRows() {
    QRV_TRY {
        for (const auto& row : m_rows)
            row->CalulcatePoints();
    }
    QRV_CATCH("CChampionship::CalculatePointsRows()")
}

// Keeps the best m_validcount groups or cells of each row and marks the rest invalid. Other valid
// methods return at once and leave the rows as they are.
void CChampionship::DetermineValidPoints() {
    QRV_TRY {
        if (!(m_validmethod == kValidRuns || m_validmethod == kValidEvents))
            return;
        const bool mostPoints = m_sort != kSortLessPoints;
        const bool protect = m_protectNotQualified && m_sort == kSortMostPoints;
        for (const auto& row : m_rows) {
            double dropped = 0.0;
            if (m_validmethod == kValidEvents) {
                std::vector<CPointsGroup*> groups;
                for (int i = 0; i < row->GroupGetCount(); ++i)
                    groups.push_back(row->GroupGetAt(i));
                // Counts the unqualified entries, and the drop loop stops that many places before
                // the end of the sorted list. With 6 groups, a valid count of 4 and one
                // unqualified, index 4 is dropped and index 5 stays valid; without protection both
                // go.
                std::size_t kept = 0;
                if (protect) {
                    for (const CPointsGroup* group : groups)
                        kept += group->GetCompetitor()->IsQualified() == 0 ? 1 : 0;
                }
                // Sorts a local list of pointers, so the row keeps its round order. Among equal
                // points the later round sorts behind and is dropped first.
                championship::StableSort(groups, [&](const CPointsGroup* a, const CPointsGroup* b) {
                    return CompareGroupPoints(a, b, mostPoints);
                });
                // A negative count drops nothing rather than reaching before the list.
                if (m_validcount >= 0) {
                    // A valid count at or above the list size drops nothing, while zero drops
                    // everything outside the protected tail.
                    for (std::size_t i = static_cast<std::size_t>(m_validcount); i + kept < groups.size();
                         ++i) {
                        groups[i]->SetValid(0);
                        dropped += groups[i]->GetPoints();
                    }
                }
            } else {
                // Cells of all rounds go into one list, so the valid count applies to the runs of
                // the whole championship and not to each round.
                std::vector<CPointsCell*> cells;
                for (int g = 0; g < row->GroupGetCount(); ++g) {
                    const CPointsGroup* group = row->GroupGetAt(g);
                    for (int i = 0; i < group->CellGetCount(); ++i)
                        cells.push_back(group->CellGetAt(i));
                }
                std::size_t kept = 0;
                if (protect) {
                    for (const CPointsCell* cell : cells)
                        kept += cell->GetCompetitorResult()->qualified == 0 ? 1 : 0;
                }
                championship::StableSort(cells, [&](const CPointsCell* a, const CPointsCell* b) {
                    return CompareCellPoints(a, b, mostPoints);
                });
                if (m_validcount >= 0) {
                    // With points 25, 20, 18 and 10, a valid count of 3 and nothing protected, the
                    // 10 is marked invalid and dropped becomes 10. When fewer points rank first,
                    // the 25 goes instead.
                    for (std::size_t i = static_cast<std::size_t>(m_validcount); i + kept < cells.size();
                         ++i) {
                        cells[i]->SetValid(0);
                        dropped += cells[i]->GetPoints();
                    }
                }
            }
            row->SetDropped(dropped);
        }
    }
    QRV_CATCH("CChampionship::DetermineValidPoints()")
}

void CChampionship::SortPointsRows() {
    QRV_TRY {
        const bool mostPoints = m_sort != kSortLessPoints;
        const int tie = m_tie;
        championship::StableSort(m_rows, [&](const auto& a, const auto& b) {
            // The comparison also writes tie marks, so the rows carry their tie state once the
            // sort is done.
            return ComparePointsRows(a.get(), b.get(), tie, mostPoints);
        });
        m_rowCursor = 0;
        int place = 1;
        for (const auto& row : m_rows)
            row->SetPosition(place++);
        for (const auto& row : m_rows) {
            // The championship's own rule settled this tie, so the solver is reset. This has to
            // wait until the sort is over, because the comparator reads the solvers.
            if (row->GetTiePos() == 1 && row->GetTiePosSolved() == 1)
                row->SetTieSolver(0);
        }
    }
    QRV_CATCH("CChampionship::SortPointsRows()")
}

// Diff is measured to the leader and gap to the row directly ahead. Totals of 100, 90 and 75 give
// diffs of 0, 10 and 25 and gaps of 0, 10 and 15. When fewer points rank first, both come out
// negative or zero. An empty list returns early because front() needs a row.
void CChampionship::CalculateDiffAndGap() {
    QRV_TRY {
        if (m_rows.empty())
            return;
        const double leader = m_rows.front()->GetTotalPoints(true);
        double ahead = leader;
        for (const auto& row : m_rows) {
            const double total = row->GetTotalPoints(true);
            row->SetDiff(leader - total);
            row->SetGap(ahead - total);
            ahead = total;
        }
    }
    QRV_CATCH("CChampionship::CalculateDiffAndGap()")
}
