/*
 * Keeps one run's result rows in step with its result table and sends the differences to the
 * clients. A notification reaches UpdateResultVector, which creates, refills or removes rows, then
 * sorts them, classifies them and, in a class view, maps them to groups per class; OnNotify
 * broadcasts the outcome. That order matters: sorting needs the refilled marks, and classification
 * needs the sorted order to find the leader and the trailing rows. m_order and the other lists
 * hold plain pointers to rows kept by the base view, so a row has to leave them before it is
 * destroyed. m_refilled lasts for one pass, while m_changes gathers what is to be sent.
 */
#include "server/views/ResultView.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseRun.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/Data.h"
#include "kernel/QRVException.h"
#include "server/results/LapRow.h"
#include "server/results/ResultList.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/Qualification.h"

namespace {

// These three replace the result's own qualify marker in the marker cell; GetMarker chooses
// between them by the competitor's status.
constexpr BYTE kMarkerNotStarted = 8;
constexpr BYTE kMarkerNotFinished = 9;
constexpr BYTE kMarkerDisqualified = 10;
// Run flag: the name cell shows the driver of the latest lap.
constexpr WORD kRunFlagLatestDriver = 0x0002;

}  // namespace

CResultView::CResultView(CBaseModule* module, CData* data) : CBaseResultView(module, data) {}

CResultView::~CResultView() {
    // ForgetChanges writes to the rows that the change lists name, so it runs here, before the
    // base class is destroyed.
    ForgetChanges();
    m_order.clear();
    m_classGroups.clear();
}

// The columns added here and the cells added in CResultViewRow::UpdateRow correspond by position
// alone. A new column needs its cell at the same place there, and the optional columns at the end
// depend on the same two settings, which each row receives in its constructor.
int CResultView::OnInitialize() {
    QRV_TRY {
        if (CBaseResultView::OnInitialize() == 0)
            return 0;
        const int sortType = GetSortType();
        m_sortOnClass = sortType == kSortClassRace || sortType == kSortClassBestLap ? 1 : 0;
        m_extraColumns = IsSet(GetParameters(), "ExtraColumns");
        m_driverIdColumns = IsSet(GetParameters(), "DriverIDColumns");

        AddColumn(kColumnDWord, "lgHeader_Pos", 35, kAlignRight);
        AddColumn(kColumnDWord, "lgHeader_PosInClass", 35, kAlignRight);
        AddColumn(kColumnDWord, "lgHeader_Marker", 0, kAlignRight);
        m_customFields = CompetitorToColumns(1);
        BestLapTimesToColumns();
        AddColumn(kColumnTime, "lgHeader_AvgTm", 80, kAlignLeft);
        AddColumn(kColumnTime, "lgHeader_LastTm", 85, kAlignRight);
        AddColumn(kColumnDouble, "lgHeader_LastSpd", 80, kAlignRight);
        AddColumn(kColumnInteger, "lgHeader_Laps", 40, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_TotalTm", 75, kAlignRight);
        AddColumn(kColumnDouble, "lgHeader_AvgSpeed", 150, kAlignRight);
        AddColumn(kColumnDifference, "lgHeader_Diff", 60, kAlignRight);
        AddColumn(kColumnDifference, "lgHeader_Gap", 60, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_TimeOfDay", 75, kAlignRight);
        AddColumn(kColumnDWord, "lgHeader_RMFlags", 150, kAlignLeft);
        PitInfoToColumns();
        if (m_extraColumns != 0) {
            AddColumn(kColumnDWord, "lgHeader_HasPassings", 60, kAlignLeft);
            AddColumn(kColumnDWord, "lgHeader_HasManuals", 60, kAlignLeft);
            AddColumn(kColumnDWord, "lgHeader_HasPenalties", 60, kAlignLeft);
        }
        if (m_driverIdColumns != 0) {
            AddColumn(kColumnText, "lgHeader_Team", 100, kAlignLeft);
            AddColumn(kColumnText, "lgHeader_Drivers", 100, kAlignLeft);
        }

        // A loading table has no results yet; they come with its kind-0 notification.
        if (GetRun()->GetLoadingFlag() == 0) {
            UpdateResultVector(ENotifyKind::All);
            // The connecting client gets the rows from SendViewData.
            ForgetChanges();
        }
        return 1;
    }
    QRV_CATCH("CResultView::Initialize()")
}

// A view shows either the hidden competitors or the others, never both: with GetShowHidden() at 0
// a hidden one is left out, with 1 only hidden ones remain. A result without a competitor counts
// as not hidden.
bool CResultView::IsResultInView(const CResultRow& result) const {
    const CBaseCompetitor* competitor = result.GetCompetitor();
    const int hidden = competitor != nullptr && (competitor->GetFlags() & kCompetitorHidden) != 0 ? 1 : 0;
    return hidden == GetShowHidden();
}

// The new row goes to the end of m_order without cells or mark; the caller has to refill it before
// SortRows runs. It is flagged as listed at once, so that a later ListModified in the same pass
// does not report it as modified on top of added.
CResultViewRow* CResultView::CreateRow(CResultRow* result) {
    auto row = std::make_unique<CResultViewRow>(GetRun(), result, GetSortType(), m_extraColumns,
                                                m_driverIdColumns, m_customFields);
    auto* created = static_cast<CResultViewRow*>(AppendRow(std::move(row)));
    m_order.push_back(created);
    m_changes.added.push_back(created);
    created->SetListed(true);
    return created;
}

// The flag on the row replaces a search through the lists and keeps a row in at most one of added
// and modified.
void CResultView::ListModified(CResultViewRow* row) {
    if (row->IsListed())
        return;
    row->SetListed(true);
    m_changes.modified.push_back(row);
}

// Resets the flags only and leaves the lists alone. It has to run while the lists still name the
// rows, because they are the only record of which rows carry the flag.
void CResultView::ClearListed() {
    for (CBaseViewRow* row : m_changes.added)
        static_cast<CResultViewRow*>(row)->SetListed(false);
    for (CBaseViewRow* row : m_changes.modified)
        static_cast<CResultViewRow*>(row)->SetListed(false);
}

void CResultView::ForgetChanges() {
    ClearListed();
    m_changes = CRowChanges();
}

// Takes the row out of each list that may name it before TakeRow removes it from the view. The row
// itself moves into m_changes.removed, so it can still be reported. m_refilled needs no cleaning:
// the callers remove a row instead of refilling it.
void CResultView::RemoveRow(CResultViewRow* row) {
    std::erase(m_order, row);
    std::erase(m_changes.added, row);
    std::erase(m_changes.modified, row);
    m_tailRows.erase(row);
    row->SetListed(false);
    m_changes.removed.push_back(TakeRow(row));
}

void CResultView::UpdateResultVector(ENotifyKind kind) {
    QRV_TRY {
        CResultTable* run = GetRun();
        if (run == nullptr)
            return;
        auto rowOf = [this](const CResultRow* result) {
            // A row's id is its competitor's id, so a result finds its row through that number.
            return static_cast<CResultViewRow*>(RowFind(static_cast<DWORD>(result->GetCompetitorID())));
        };
        if (kind == ENotifyKind::All) {
            // Collects the ids of the rows that still have a result in this view; rows outside
            // this set are dropped below.
            std::set<DWORD> shown;
            for (const auto& [id, held] : run->GetResultRows()) {
                CResultRow* result = held.get();
                if (!IsResultInView(*result))
                    continue;
                CResultViewRow* row = rowOf(result);
                if (row == nullptr)
                    row = CreateRow(result);
                row->SetResult(result);
                row->UpdateRow(GetData());
                shown.insert(row->GetRowID());
            }
            // Every row goes out again in the all-rows message, which replaces what clients
            // hold: a row without its result any more just stays behind.
            for (CResultViewRow* row : std::vector<CResultViewRow*>(m_order))
                if (shown.count(row->GetRowID()) == 0) {
                    // The loop walks a copy of m_order, because this erase would invalidate the
                    // iterators of the original. The pointers go first and DestroyRow last.
                    std::erase(m_order, row);
                    std::erase(m_changes.added, row);
                    m_tailRows.erase(row);
                    DestroyRow(row);
                }
            // Every row was refilled: the groups are worked out for all of them.
            m_groupsKnown = false;
        } else {
            for (const auto& [id, result] : run->GetChangedRows()) {
                CResultViewRow* row = rowOf(result);
                const bool inView = IsResultInView(*result);
                if (kind == ENotifyKind::Remove) {
                    // There may be no row to remove, for instance when the result was never in
                    // this view.
                    if (row != nullptr)
                        RemoveRow(row);
                    continue;
                }
                if (kind == ENotifyKind::Add) {
                    if (!inView)
                        continue;
                    if (row == nullptr)
                        row = CreateRow(result);
                } else {
                    // A change can move a result across the view's filter. If its competitor has
                    // just become hidden, a view of visible competitors drops the row; in the
                    // other direction the row is created below and goes out as added.
                    if (!inView) {
                        if (row != nullptr)
                            RemoveRow(row);
                        continue;
                    }
                    if (row == nullptr)
                        row = CreateRow(result);
                    else
                        ListModified(row);
                }
                row->SetResult(result);
                row->UpdateRow(GetData());
                m_refilled.push_back(row);
            }
            // A row that moved because another one passed it need not be among the changed
            // rows; clients must still see its new position. Every row whose position changed
            // since the last notification is among the table's moved rows.
            for (const CResultRow* result : run->GetMovedRows()) {
                CResultViewRow* row = rowOf(result);
                // A row refilled by the loop above already has the new position as its mark and is
                // skipped, so it does not enter m_refilled twice. If the car in place 4 passes the
                // one in place 3, the first is refilled as changed and has mark 3; the other still
                // has mark 3 while its position is now 4, so it is refilled here.
                if (row == nullptr || row->GetResult() != result ||
                    row->GetMark() == result->GetPos(GetSortType()))
                    continue;
                row->UpdateRow(GetData());
                m_refilled.push_back(row);
                // Not listed by a kind-1 notification: a refilled row it named is not sent.
                ListModified(row);
            }
        }
        SortRows(kind == ENotifyKind::All);
        CheckQualification();
        CheckSortOnClass();
        m_refilled.clear();
    }
    QRV_CATCH("CResultView::UpdateResultVector()")
}

// Orders m_order by mark, the position each row stored when it was last refilled.
void CResultView::SortRows(bool whole) {
    auto byMark = [](const CResultViewRow* a, const CResultViewRow* b) {
        return a->GetMark() < b->GetMark();
    };
    // Only refilled rows changed their marks: the others keep their order, and the refilled ones
    // are sorted alone and merged in. Most passings move nobody.
    if ((!whole && m_refilled.empty()) || std::is_sorted(m_order.begin(), m_order.end(), byMark))
        return;
    // Merging pays off only for few moved rows: with 40 rows in the view, 10 refilled ones are
    // merged, while 11 lead to a full sort.
    if (whole || m_refilled.size() * 4 > m_order.size()) {
        std::stable_sort(m_order.begin(), m_order.end(), byMark);
        return;
    }
    std::vector<CResultViewRow*> moved;
    std::vector<CResultViewRow*> kept;
    kept.reserve(m_order.size());
    // A flag on the row makes the split below a single pass without searches. It is cleared right
    // after the split, so that the next call starts with no row flagged.
    for (CResultViewRow* row : m_refilled)
        row->SetSorting(true);
    for (CResultViewRow* row : m_order)
        (row->IsSorting() ? moved : kept).push_back(row);
    for (CResultViewRow* row : moved)
        row->SetSorting(false);
    std::stable_sort(moved.begin(), moved.end(), byMark);
    m_order.clear();
    // Needs both inputs sorted. The kept rows are, because their marks are unchanged since the
    // last sort. On equal marks a kept row goes ahead of a moved one.
    std::merge(kept.begin(), kept.end(), moved.begin(), moved.end(), std::back_inserter(m_order), byMark);
}

namespace {

SQualificationEntry EntryOf(const CResultViewRow& row) {
    const CResultRow* result = row.GetResult();
    const CBaseCompetitor* competitor = result->GetCompetitor();
    // The values are matched to the members of SQualificationEntry by position, so a change of
    // their order there has to be followed here. The position is the row's mark, and the group is
    // the one the row has at this moment.
    return {result->GetCorrectedBestLap(), result->GetLaps(), row.GetMark(),
            competitor != nullptr ? competitor->GetStatus() : -1, row.GetGroupID()};
}

// A row without a competitor does not count as placed at the bottom, so it ends the run of
// trailing rows.
bool IsAtBottom(const CResultViewRow& row) {
    const CBaseCompetitor* competitor = row.GetResult()->GetCompetitor();
    return competitor != nullptr && IsBottomStatus(competitor->GetStatus());
}

}  // namespace

void CResultView::CheckQualification() {
    QRV_TRY {
        if (m_order.empty() || m_sortOnClass != 0) {
            // The remembered rule and tail are not updated on this path. Clearing the flag makes
            // the next full pass work out every row instead of trusting them.
            m_groupsKnown = false;
            return;
        }
        const SQualificationRule rule =
            QualificationRule(*GetRun(), NotClassifiedBaseText(GetData()), m_order.size(),
                              [this](size_t i) { return EntryOf(*m_order[i]); });
        // The trailing rows placed at the bottom, which no rule classifies.
        std::unordered_set<const CResultViewRow*> tail;
        for (auto it = m_order.rbegin(); it != m_order.rend() && IsAtBottom(**it); ++it)
            tail.insert(*it);
        auto classify = [&](CResultViewRow* row) {
            // Membership in the tail outranks the rule: a trailing row goes to group 0 even when
            // its laps or best lap would satisfy the limit.
            const DWORD group = tail.count(row) != 0 ? 0 : rule.GroupOf(EntryOf(*row));
            if (row->GetGroupID() == group)
                return;
            row->SetGroupID(group);
            // A row that only moved between the groups (the leader's laps moved the limit) must
            // reach the clients too.
            ListModified(row);
        };
        // A row the notification did not refill keeps what it had and so its group, unless the
        // rule's limit moved or the row joined or left the trailing rows: the rows to work out
        // are the refilled ones and those of both tails, all of them when the limit moved.
        if (!m_groupsKnown || !(rule == m_rule)) {
            for (CResultViewRow* row : m_order)
                classify(row);
        } else {
            for (CResultViewRow* row : m_refilled)
                classify(row);
            // Covers the rows that have just left the tail, and the next loop those that joined
            // it. The sets hold const pointers, but the rows were created as non-const objects, so
            // the cast is valid. A row met in more than one of these loops already has its group
            // the second time, and classify returns early.
            for (const CResultViewRow* row : m_tailRows)
                classify(const_cast<CResultViewRow*>(row));
            for (const CResultViewRow* row : tail)
                classify(const_cast<CResultViewRow*>(row));
        }
        m_tailRows = std::move(tail);
        m_rule = rule;
        m_groupsKnown = true;
        m_notClassifiedText = rule.text;
        ClearGroups();
        if (!m_notClassifiedText.empty())
            SetGroup(0, m_notClassifiedText);
    }
    QRV_CATCH("CResultView::CheckQualification()")
}

// Gives each class two groups, an even one for its unclassified rows and the odd one after it for
// the classified. The last bit of a row's group thus carries the classification, and the rest
// tells the class. A freshly refilled row has group 1, which is odd, so in the second class it
// becomes 5; if that class later moves up to first, the same row goes from 5 to 3.
void CResultView::CheckSortOnClass() {
    QRV_TRY {
        if (m_sortOnClass == 0)
            return;
        std::map<std::string, DWORD> classGroups;
        ClearGroups();
        if (CResultTable::ClassMap* classes = GetRun()->GetClassResultMap(GetSortType())) {
            // Numbering starts at 1, which leaves groups 0 and 1 to rows not yet mapped to a
            // class. Classes without results take no number, so the numbers of later classes shift
            // when one gets its first result.
            DWORD index = 1;
            for (const auto& [name, list] : *classes) {
                if (list == nullptr || list->IsEmpty())
                    continue;
                const CBaseCompetitor* competitor = list->GetAt(0)->GetCompetitor();
                if (competitor == nullptr)
                    continue;
                SetGroup(2 * index, m_notClassifiedText);
                SetGroup(2 * index + 1, competitor->GetClass());
                // The key is the class text of the first competitor in the list, not the key of
                // the class map. The lookup of a row below uses the same text of its own
                // competitor.
                classGroups[competitor->GetClass()] = 2 * index;
                ++index;
            }
        }
        auto group = [&](CResultViewRow* row) {
            const CBaseCompetitor* competitor = row->GetResult()->GetCompetitor();
            if (competitor == nullptr)
                return;
            auto found = classGroups.find(competitor->GetClass());
            // A row whose class has no entry keeps the group it had.
            if (found != classGroups.end())
                row->SetGroupID(found->second + (row->GetGroupID() % 2 == 1 ? 1 : 0));
        };
        // A row keeps its class group until it is refilled; all rows are grouped again when the
        // classes' numbers moved.
        if (!m_classGroupsKnown || classGroups != m_classGroups) {
            for (auto it = m_order.rbegin(); it != m_order.rend(); ++it)
                group(*it);
        } else {
            for (CResultViewRow* row : m_refilled)
                group(row);
        }
        m_classGroups = std::move(classGroups);
        m_classGroupsKnown = true;
    }
    QRV_CATCH("CResultView::CheckSortOnClass()")
}

void CResultView::OnNotify(ENotifyKind kind, CResultsSubject* /*subject*/) {
    QRV_TRY {
        UpdateResultVector(kind);
        if (kind == ENotifyKind::All) {
            // Clients replace every row they hold with an all-rows message: it carries them all.
            BroadcastMessage(CreateMessage(ENotifyKind::All, GetOrderedRows(), nullptr));
            // The message above already carries every row, so the single changes noted during the
            // pass must not go out again with the next notification.
            ForgetChanges();
            return;
        }
        ClearListed();
        BroadcastChanges(m_changes);
    }
    QRV_CATCH("CResultView::OnNotify()")
}

std::vector<CBaseViewRow*> CResultView::GetOrderedRows() const {
    return {m_order.begin(), m_order.end()};
}

// Empties each list of row pointers before ClearRows lets the rows go. ForgetChanges comes first
// because it still writes to the rows. With both flags reset, the next fill groups all rows from
// scratch.
void CResultView::ForgetRows() {
    ForgetChanges();
    m_order.clear();
    m_tailRows.clear();
    m_refilled.clear();
    m_groupsKnown = false;
    m_classGroupsKnown = false;
    ClearRows();
}

// ---- rows ----

CResultViewRow::CResultViewRow(CResultTable* run, CResultRow* result, int sortType, int extraColumns,
                               int driverIdColumns, int customFields)
    : CBaseResultViewRow(run, result),
      m_sortType(sortType),
      m_extraColumns(extraColumns),
      m_driverIdColumns(driverIdColumns),
      m_customFields(customFields) {}

// The competitor's status goes ahead of the qualify marker, which shows only when none of the
// listed statuses applies. A missing competitor is treated as active.
BYTE CResultViewRow::GetMarker() const {
    const CResultRow& result = *GetResult();
    const CBaseCompetitor* competitor = result.GetCompetitor();
    switch (competitor != nullptr ? competitor->GetStatus() : kCompetitorActive) {
        case kCompetitorDnfNo:
        case kCompetitorDnfYes:
            return kMarkerNotFinished;
        case kCompetitorDqNo:
        case kCompetitorDqYes:
            return kMarkerDisqualified;
        case kCompetitorDns:
            return kMarkerNotStarted;
        default:
            return result.GetQualifyMarker();
    }
}

// Distance divided by hours, in the track's length unit per hour: 10 laps of 4.5 in 1,800,000,000
// microseconds, half an hour, give 45 / 0.5 = 90. The early return avoids dividing by zero and
// keeps the "no time" value out of the sum; without a run or track the length, and so the speed,
// is 0.
double CResultViewRow::GetAverageSpeed() const {
    const CResultRow& result = *GetResult();
    const QRVTIME total = result.GetTotalTime();
    if (total == 0 || total == QRVTIME_NONE)
        return 0.0;
    const CBaseTrack* track = GetRun() != nullptr ? GetRun()->GetTrack() : nullptr;
    const double length = track != nullptr ? track->GetLength() : 0.0;
    return result.GetLaps() * length / (static_cast<double>(total) / kMicrosecondsPerHour);
}

// Joins the driver names in the order of the competitor's transponders. Empty names are skipped
// before the separator is added: "A", "" and "B" give "A, B". Repeated names are not filtered out.
std::string CResultViewRow::GetDriversText() const {
    const CBaseCompetitor* competitor = GetResult()->GetCompetitor();
    std::string text;
    if (competitor == nullptr)
        return text;
    for (int i = 0; i < competitor->GetTransponderCount(); ++i) {
        const std::string name = competitor->GetDriverName(competitor->GetTransponder(i, true));
        if (name.empty())
            continue;
        if (!text.empty())
            text += ", ";
        text += name;
    }
    return text;
}

// Rewrites all cells from the result and sets the group back to 1, so the view has to run its
// classification again after a refill. The mark keeps the position as of this refill; SortRows
// orders by it, and UpdateResultVector compares it with the result's present position to find rows
// that moved.
void CResultViewRow::UpdateRow(CData* /*data*/) {
    QRV_TRY {
        const CResultRow& result = *GetResult();
        ResetRow();
        SetGroupID(1);
        SetMark(result.GetPos(m_sortType));
        AddData(static_cast<DWORD>(result.GetPos(m_sortType)));
        AddData(static_cast<DWORD>(result.GetPos(CBaseResultView::ClassCounterpart(m_sortType))));
        AddData(static_cast<DWORD>(GetMarker()));
        const CResultTable* run = GetRun();
        const DWORD driver = run != nullptr && (run->GetFlags() & kRunFlagLatestDriver) != 0
                                 ? static_cast<DWORD>(result.GetLastTransponder())
                                 : QRV_NO_ID;
        AddCompetitor(*result.GetCompetitor(), 1, driver, m_customFields);
        AddBestLaptimes();
        AddData(static_cast<INT64>(result.GetAvgLaptime()));
        AddData(static_cast<INT64>(result.GetLastLap()));
        AddData(result.GetLastLapSpeed());
        AddData(result.GetLaps());
        AddData(static_cast<INT64>(result.GetTotalTime()));
        AddData(GetAverageSpeed());
        AddData(static_cast<INT64>(result.GetDiff(m_sortType)));
        AddData(static_cast<INT64>(result.GetGap(m_sortType)));
        AddData(static_cast<INT64>(result.GetLastPassingTime()));
        AddData(static_cast<DWORD>(result.GetLastTimingFlags()));
        AddPitInfo();
        if (m_extraColumns != 0) {
            // A single lap row is not enough: one gives 0, two or more give 1.
            AddData(static_cast<DWORD>(result.GetLapRows().size() > 1 ? 1 : 0));
            AddData(static_cast<DWORD>(
                result.GetManualPassings() > 0 || result.GetPhotocellPassings() > 0 ? 1 : 0));
            // Nothing in the system records penalties on a result yet.
            AddData(DWORD{0});
        }
        if (m_driverIdColumns != 0) {
            const CBaseCompetitor& competitor = *result.GetCompetitor();
            AddData(competitor.GetCombinedName(0));
            AddData(GetDriversText());
        }
    }
    QRV_CATCH("CResultViewRow::UpdateRow()")
}
