/*
 * Keeps a table of merged results in step with the merge it observes. Initialization copies the
 * merge's kind and source list, builds the columns for that kind and runs a full pass; each later
 * notification runs the same pass with its own kind. A pass takes out, creates or refills the
 * named rows and notes them in m_changes, then sorts, numbers and refills the whole table before
 * the noted rows are broadcast. The kind picks both the columns and the row class, so each
 * UpdateRow has to append its cells in the order in which the matching initialize method added its
 * columns.
 */
#include "server/views/MergeResultsView.h"

#include <fmt/printf.h>

#include "common/ProgramContext.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/Data.h"
#include "datamodel/Merge.h"
#include "datamodel/RecordIDs.h"
#include "datamodel/Run.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

constexpr int kCompetitorFieldList = 3;

}  // namespace

CMergeResultsView::CMergeResultsView(CBaseModule* module, CData* data) : CBaseView(module, data) {}

CMergeResultsView::~CMergeResultsView() = default;

// The columns must be in place before the first pass, because filling a row uses m_customFields,
// which MergeCompetitorToColumns sets. A kind outside the three still returns 1, but the view then
// has no columns, and CreateRow gives it no rows.
int CMergeResultsView::OnInitialize() {
    QRV_TRY {
        const CParameters& parameters = GetParameters();
        m_mergeId = static_cast<DWORD>(parameters.GetValue("UniqueID"));
        CData* data = GetData();
        m_merge = data != nullptr ? data->GetMerges().Find(m_mergeId) : nullptr;
        if (m_merge == nullptr)
            return 0;
        m_sortByClass = parameters.GetValue("SortByClass") != QRVTIME_NONE;
        Attach(m_merge);
        m_mergeKind = m_merge->GetMergeKind();
        m_sources = m_merge->GetSources();
        switch (m_mergeKind) {
            case kMergeKindPractice:
                PracticeViewInitialize();
                break;
            case kMergeKindRace:
                RaceViewInitialize();
                break;
            case kMergeKindPoints:
                PointsViewInitialize();
                break;
            default:
                break;
        }
        UpdateResultVector(ENotifyKind::All);
        // The first rows reach each client with its connection.
        m_changes = CRowChanges();
        return 1;
    }
    QRV_CATCH("CMergeResultsView::Initialize()")
}

// The broadcast comes after the whole pass, so the rows it sends already carry their new position
// in class and group.
void CMergeResultsView::OnNotify(ENotifyKind kind, CMergeRowsSubject* /*subject*/) {
    QRV_TRY {
        if (m_merge == nullptr)
            return;
        UpdateResultVector(kind);
        BroadcastChanges(m_changes);
    }
    QRV_CATCH("CMergeResultsView::OnNotify()")
}

// Two null pointers freeze the view. With m_merge null, OnNotify and UpdateResultVector return at
// once; with a null merge row, AddCommonCells returns false before it resets anything, so a later
// UpdateRow leaves the last cells standing. Changes noted but not sent are dropped.
void CMergeResultsView::OnSubjectRemoved(CMergeRowsSubject* /*subject*/) {
    QRV_TRY {
        // The merge rows are gone with the merge: no row may be refilled from them.
        m_merge = nullptr;
        for (const auto& row : GetRows())
            static_cast<CMergeResultsViewRow&>(*row).ForgetMergeRow();
        m_changes = CRowChanges();
    }
    QRV_CATCH("CMergeResultsView::OnSubjectRemoved()")
}

// Only the first half depends on the kind; the sorting, numbering and refilling afterwards cover
// the whole table, because one added or removed row can shift the class positions of others.
void CMergeResultsView::UpdateResultVector(ENotifyKind kind) {
    QRV_TRY {
        if (m_merge == nullptr)
            return;
        if (kind == ENotifyKind::Remove) {
            // The view row is found through the id of the removed merge row, so that merge row
            // must still be readable during the notification. An id without a view row is skipped.
            for (const CBaseMergeRow* mergeRow : m_merge->GetRemovedRows())
                if (CBaseViewRow* row = RowFind(mergeRow->GetID()))
                    m_changes.removed.push_back(TakeRow(row));
        } else {
            // A full pass walks all merge rows, while added and modified notifications share the
            // merge's list of changed rows.
            const std::vector<CBaseMergeRow*>& named =
                kind == ENotifyKind::All ? m_merge->GetRowOrder() : m_merge->GetChangedRows();
            for (const CBaseMergeRow* mergeRow : named) {
                CBaseViewRow* row = RowFind(mergeRow->GetID());
                if (row == nullptr) {
                    // This first fill is not redundant with the one in CheckSortOnClass: it sets
                    // the mark by which that method sorts, so a new row has to be filled before
                    // the sort.
                    if (CMergeResultsViewRow* created = CreateRow(mergeRow))
                        created->UpdateRow(GetData());
                } else if (kind == ENotifyKind::Modify) {
                    // Only a modification lists an existing row for sending. A full or added pass
                    // that meets a known row leaves it to the general refill and notes nothing.
                    m_changes.modified.push_back(row);
                    row->UpdateRow(GetData());
                }
            }
        }
        CheckSortOnClass();
        if (!m_sortByClass) {
            // Without class sorting the rows keep the qualification group that AddCommonCells gave
            // them, so only the titles are renewed here. The setting is read on each pass, so a
            // changed description takes effect with the next one.
            ClearGroups();
            const std::string description = m_merge->GetSettings().GetString("NotQualifiedDescription");
            if (!description.empty())
                SetGroup(0, description);
        }
    }
    QRV_CATCH("CMergeResultsView::UpdateResultVector()")
}

// The row class must match the columns chosen in OnInitialize, so both switch on the same
// m_mergeKind. The row receives the view itself because it later asks it for the source list and
// the custom column count. It is returned without cells; the caller fills it.
CMergeResultsViewRow* CMergeResultsView::CreateRow(const CBaseMergeRow* mergeRow) {
    QRV_TRY {
        std::unique_ptr<CMergeResultsViewRow> row;
        switch (m_mergeKind) {
            case kMergeKindPractice:
                row = std::make_unique<CPracticeMergeRow>(this, mergeRow);
                break;
            case kMergeKindRace:
                row = std::make_unique<CRaceMergeRow>(this, mergeRow);
                break;
            case kMergeKindPoints:
                row = std::make_unique<CPointsMergeRow>(this, mergeRow);
                break;
            default:
                return nullptr;
        }
        auto* created = static_cast<CMergeResultsViewRow*>(AppendRow(std::move(row)));
        m_changes.added.push_back(created);
        return created;
    }
    QRV_CATCH("CMergeResultsView::CreateRow()")
}

// The steps depend on each other: class positions are counted in sorted order, the refill writes
// them into cells, and class groups come last because the refill overwrites the group id.
void CMergeResultsView::CheckSortOnClass() {
    QRV_TRY {
        SortRows([](const CBaseViewRow& a, const CBaseViewRow& b) {
            // The row id breaks ties, so rows with the same mark, such as several without a
            // position, keep a fixed order from pass to pass.
            if (a.GetMark() != b.GetMark())
                return a.GetMark() < b.GetMark();
            return a.GetRowID() < b.GetRowID();
        });
        std::map<std::string, DWORD> classCounts;
        for (const auto& held : GetRows()) {
            auto& row = static_cast<CMergeResultsViewRow&>(*held);
            if (row.GetMergeRow() == nullptr)
                continue;
            // A class seen for the first time starts at 0 and is raised before use. Sorted rows of
            // classes A, B, A, A therefore get the positions 1, 1, 2, 3.
            DWORD& count = classCounts[row.GetMergeRow()->GetTotalsCell().GetClass()];
            row.SetPositionInClass(++count);
            // The refill has to follow SetPositionInClass, since the number reaches the clients as
            // a cell that is appended here.
            row.UpdateRow(GetData());
        }
        if (!m_sortByClass)
            return;
        m_classGroups.clear();
        DWORD next = 1;
        for (const auto& held : GetRows()) {
            auto& row = static_cast<CMergeResultsViewRow&>(*held);
            if (row.GetMergeRow() == nullptr)
                continue;
            const std::string& classText = row.GetMergeRow()->GetTotalsCell().GetClass();
            // try_emplace leaves a known class at its old id, and the next id advances only after
            // an insertion. Rows of classes B, A, B thus get the groups 1, 3, 1. An empty class
            // text is a class of its own.
            auto [entry, inserted] = m_classGroups.try_emplace(classText, next);
            if (inserted) {
                SetGroup(next, classText);
                next += 2;
            }
            // This replaces the qualification group set by AddCommonCells, which is why it needs a
            // loop of its own after the refill.
            row.SetGroupID(entry->second);
        }
    }
    QRV_CATCH("CMergeResultsView::CheckSortOnClass()")
}

// ---- columns ----

void CMergeResultsView::PositionColumns() {
    // AddCommonCells fills these three in the same order; the last one takes the number of cells
    // in the merge row.
    AddColumn(kColumnDWord, "lgHeader_Pos", 35, kAlignRight);
    AddColumn(kColumnDWord, "lgHeader_PosInClass", 35, kAlignRight);
    AddColumn(kColumnInteger, "lgHeader_Appeared", 65, kAlignRight);
}

// AddMergeCompetitor must mirror this order, including the custom fields between the comment and
// the registration. Their number is kept in m_customFields so that the rows can append as many
// cells. The championship flag changes only the heading of the points column.
void CMergeResultsView::MergeCompetitorToColumns(bool championship) {
    QRV_TRY {
        AddColumn(kColumnText, "lgHeader_No", 40, kAlignRight);
        AddColumn(kColumnText, "lgHeader_First_Name", 60, kAlignLeft);
        AddColumn(kColumnText, "lgHeader_Last_Name", 100, kAlignLeft);
        AddColumn(kColumnText, "lgHeader_Name", 130, kAlignLeft);
        AddColumn(kColumnText, "lgHeader_Class", 80, kAlignLeft);
        AddColumn(kColumnText, championship ? "lgHeader_ChampionshipPoints" : "lgHeader_Points", 50,
                  kAlignRight);
        AddColumn(kColumnText, "lgHeader_Comment", 100, kAlignLeft);
        m_customFields = FieldsToColumns(kCompetitorFieldList);
        AddColumn(kColumnText, "lgHeader_Car_RegNumber", 60, kAlignLeft);
        AddColumn(kColumnTransponders, "lgHeader_Car_Transponders", 60, kAlignRight);
    }
    QRV_CATCH("CMergeResultsView::MergeCompetitorToColumns()")
}

// For the second source with key part "Best" and label "Best", the key is "lgHeader_RunNameBest2".
// The title is "Q1 Best" if it is a run with the short name "Q1", and "R2. Best" if the run is
// unknown or has no short name.
void CMergeResultsView::RunsToColumns(BYTE type, const std::string& keyPart, const std::string& label,
                                      int width) {
    QRV_TRY {
        CData* data = GetData();
        int n = 0;
        for (DWORD source : m_sources) {
            // Counted for each source, found or not, so the number stays the place in the list.
            ++n;
            const std::string key = fmt::sprintf("%s%s%d", "lgHeader_RunName", keyPart, n);
            const CRun* run =
                (source & kRunIDBit) != 0 && data != nullptr ? data->GetRuns().Find(source) : nullptr;
            // Merges are not looked up here, so a merge source always gets the numbered form, such
            // as "M2." and the label.
            const std::string title =
                run != nullptr && !run->GetShortName().empty()
                    ? fmt::sprintf("%s %s", run->GetShortName(), label)
                    : fmt::sprintf("%s%d. %s", (source & kMergeIDBit) != 0 ? "M" : "R", n, label);
            AddTitledColumn(type, title, key, width, kAlignRight);
        }
    }
    QRV_CATCH("CMergeResultsView::RunsToColumns()")
}

// The second session column borrows the heading of the first but has its own key, which keeps the
// two apart. The source columns form two blocks, all best times and then all second-best times, so
// CPracticeMergeRow::UpdateRow loops over the sources twice.
void CMergeResultsView::PracticeViewInitialize() {
    QRV_TRY {
        PositionColumns();
        MergeCompetitorToColumns(false);
        AddColumn(kColumnTime, "lgHeader_OverallBestTime", 100, kAlignRight);
        AddColumn(kColumnText, "lgHeader_InSession", 100, kAlignLeft);
        AddColumn(kColumnDifference, "lgHeader_Diff", 55, kAlignRight);
        AddColumn(kColumnDifference, "lgHeader_Gap", 55, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_2ndOverallBestTime", 100, kAlignRight);
        AddTitledColumn(kColumnText, CProgramContext::Translate("lgHeader_InSession"),
                        "lgHeader_2ndInSession", 100, kAlignLeft);
        RunsToColumns(kColumnText, "Best", CProgramContext::Translate("lgHeader_BestTm"), 70);
        RunsToColumns(kColumnText, "2nd", CProgramContext::Translate("lgHeader_2nd_Best"), 70);
    }
    QRV_CATCH("CMergeResultsView::PracticeViewInitialize()")
}

// The key part and label are empty because each source needs just one column here: its cell joins
// laps and time in one text.
void CMergeResultsView::RaceViewInitialize() {
    QRV_TRY {
        PositionColumns();
        MergeCompetitorToColumns(false);
        AddColumn(kColumnInteger, "lgHeader_Laps", 65, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_TotalTm", 95, kAlignRight);
        AddColumn(kColumnText, "lgHeader_InSession", 100, kAlignLeft);
        AddColumn(kColumnDifference, "lgHeader_Diff", 65, kAlignRight);
        AddColumn(kColumnDifference, "lgHeader_Gap", 65, kAlignRight);
        RunsToColumns(kColumnText, "", "", 75);
    }
    QRV_CATCH("CMergeResultsView::RaceViewInitialize()")
}

// Difference and gap are text columns here, unlike in the other two kinds, because they hold
// points already formatted by PointsToString.
void CMergeResultsView::PointsViewInitialize() {
    QRV_TRY {
        PositionColumns();
        MergeCompetitorToColumns(true);
        AddColumn(kColumnText, "lgHeader_TotalPoints", 65, kAlignRight);
        AddColumn(kColumnText, "lgHeader_Diff", 55, kAlignRight);
        AddColumn(kColumnText, "lgHeader_Gap", 55, kAlignRight);
        AddColumn(kColumnInteger, "lgHeader_Laps", 65, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_TotalTm", 95, kAlignRight);
        RunsToColumns(kColumnText, "", "", 40);
    }
    QRV_CATCH("CMergeResultsView::PointsViewInitialize()")
}

// ---- rows ----

CMergeResultsViewRow::CMergeResultsViewRow(const CMergeResultsView* view, const CBaseMergeRow* mergeRow)
    : CBaseViewRow(mergeRow->GetID()), m_view(view), m_mergeRow(mergeRow) {}

// An id without the merge bit is looked up among the runs, whatever its other bits are.
std::string CMergeResultsViewRow::RunGetName(CData* data, DWORD sourceId) {
    QRV_TRY {
        if (data == nullptr)
            return {};
        if ((sourceId & kMergeIDBit) != 0) {
            const CMerge* merge = data->GetMerges().Find(sourceId);
            return merge != nullptr ? merge->GetName() : std::string();
        }
        const CRun* run = data->GetRuns().Find(sourceId);
        return run != nullptr ? run->GetName() : std::string();
    }
    QRV_CATCH("CMergeResultsViewRow::RunGetName()")
}

// The cells follow the columns of MergeCompetitorToColumns one for one. All transponders go into a
// single cell, so their number does not shift the cells that come after.
void CMergeResultsViewRow::AddMergeCompetitor(CData* /*data*/, const CBaseMergeCell& competitor) {
    QRV_TRY {
        AddData(competitor.GetNumber());
        AddData(competitor.GetFirstName());
        AddData(competitor.GetLastName());
        AddData(competitor.GetCombinedName(0));
        AddData(competitor.GetClass());
        AddData(PointsToString(competitor.GetPoints()));
        AddData(competitor.GetComment());
        // As many cells as the view has custom columns, so that every row matches its columns.
        for (int i = 0; i < m_view->GetCustomFields(); ++i)
            AddData(competitor.GetAdditionalField(i));
        AddData(competitor.GetCarRegistration());
        std::vector<DWORD> transponders;
        for (int i = 0; i < competitor.GetTransponderCount(); ++i)
            transponders.push_back(competitor.GetTransponder(i));
        AddTransponders(transponders);
    }
    QRV_CATCH("CMergeResultsViewRow::AddMergeCompetitor()")
}

// Each UpdateRow calls this first and stops on false. The null test stands before ResetRow so that
// a row whose merge is gone is not emptied.
bool CMergeResultsViewRow::AddCommonCells(CData* data) {
    if (m_mergeRow == nullptr)
        return false;
    ResetRow();
    SetMark(m_mergeRow->GetPosition());
    // Provisional when the view sorts by class: CheckSortOnClass then sets the class group over
    // it.
    SetGroupID(m_mergeRow->GetQualification());
    AddData(static_cast<DWORD>(m_mergeRow->GetPosition()));
    AddData(m_positionInClass);
    AddData(m_mergeRow->GetCellCount());
    AddMergeCompetitor(data, m_mergeRow->GetTotalsCell());
    return true;
}

// The session names come from searching the merge row's cells for the value held in the totals, as
// this code reads no source id from the totals. The source columns follow the view's own list
// instead, so their number matches the header even if the merge's list has changed.
void CPracticeMergeRow::UpdateRow(CData* data) {
    QRV_TRY {
        if (!AddCommonCells(data))
            return;
        const CBaseMergeRow& mergeRow = *GetMergeRow();
        const CBaseMergeCell& totals = mergeRow.GetTotalsCell();
        AddData(static_cast<INT64>(totals.GetBestTime()));
        std::string session = "-";
        for (int i = 0; i < mergeRow.GetCellCount(); ++i)
            if (mergeRow.GetCell(i)->GetBestTime() == totals.GetBestTime()) {
                // The first match ends the search, so if two sources share the best time, the one
                // whose cell comes first is named.
                session = RunGetName(data, mergeRow.GetCell(i)->GetSourceID());
                break;
            }
        AddData(session);
        AddData(static_cast<INT64>(mergeRow.GetDifference()));
        AddData(static_cast<INT64>(mergeRow.GetGap()));
        AddData(static_cast<INT64>(totals.GetSecondBestTime()));
        std::string secondSession;
        for (int i = 0; i < mergeRow.GetCellCount(); ++i) {
            const CBaseMergeCell& cell = *mergeRow.GetCell(i);
            // Both times are compared because the second-best time overall may be another source's
            // best. With 60.0 and 61.0 in one source and 60.5 and 62.0 in the next, a total of
            // 60.5 matches the best time of the second cell. Without a match the text stays empty.
            if (cell.GetBestTime() == totals.GetSecondBestTime() ||
                cell.GetSecondBestTime() == totals.GetSecondBestTime()) {
                secondSession = RunGetName(data, cell.GetSourceID());
                break;
            }
        }
        AddData(secondSession);
        const std::vector<DWORD>& sources = GetView()->GetSources();
        for (DWORD source : sources) {
            // A source in which the competitor has no cell still gets one here, made from
            // QRVTIME_NONE, so later columns do not shift.
            const CBaseMergeCell* cell = mergeRow.CellFind(source);
            AddData(TimeToString(cell != nullptr ? cell->GetBestTime() : QRVTIME_NONE, true, 3));
        }
        for (DWORD source : sources) {
            const CBaseMergeCell* cell = mergeRow.CellFind(source);
            AddData(TimeToString(cell != nullptr ? cell->GetSecondBestTime() : QRVTIME_NONE, true, 3));
        }
    }
    QRV_CATCH("CPracticeMergeRow::UpdateRow()")
}

// After the common cells come laps, total time, session, difference and gap, then one text per
// source, in the order of RaceViewInitialize.
void CRaceMergeRow::UpdateRow(CData* data) {
    QRV_TRY {
        if (!AddCommonCells(data))
            return;
        const CBaseMergeRow& mergeRow = *GetMergeRow();
        const CBaseMergeCell& totals = mergeRow.GetTotalsCell();
        AddData(totals.GetLaps());
        AddData(static_cast<INT64>(totals.GetTotalTime()));
        std::string session = "-";
        for (int i = 0; i < mergeRow.GetCellCount(); ++i)
            if (mergeRow.GetCell(i)->GetLaps() == totals.GetLaps()) {
                // Only laps are compared, not times. With cells of 12, 15 and 15 laps and a total
                // of 15, the second cell gives the name.
                session = RunGetName(data, mergeRow.GetCell(i)->GetSourceID());
                break;
            }
        AddData(session);
        AddData(static_cast<INT64>(mergeRow.GetDifference()));
        AddData(static_cast<INT64>(mergeRow.GetGap()));
        for (DWORD source : GetView()->GetSources()) {
            // A cell with 15 laps reads "15", two spaces and the total time in brackets; a source
            // without a cell shows a dash to hold its column.
            const CBaseMergeCell* cell = mergeRow.CellFind(source);
            AddData(cell != nullptr ? fmt::sprintf("%d  [%s]", cell->GetLaps(),
                                                   TimeToString(cell->GetTotalTime(), true, 3))
                                    : std::string("-"));
        }
    }
    QRV_CATCH("CRaceMergeRow::UpdateRow()")
}

// The difference and gap of the merge row are treated as points here, not as times, and so pass
// through the same formatter as the totals.
void CPointsMergeRow::UpdateRow(CData* data) {
    QRV_TRY {
        if (!AddCommonCells(data))
            return;
        const CBaseMergeRow& mergeRow = *GetMergeRow();
        const CBaseMergeCell& totals = mergeRow.GetTotalsCell();
        AddData(PointsToString(totals.GetMergePoints()));
        if (mergeRow.GetDifference() == QRVTIME_NONE || mergeRow.GetGap() == QRVTIME_NONE) {
            // One unset value is enough to blank both cells, so a difference never appears without
            // its gap.
            AddData("-");
            AddData("-");
        } else {
            AddData(PointsToString(static_cast<double>(mergeRow.GetDifference())));
            AddData(PointsToString(static_cast<double>(mergeRow.GetGap())));
        }
        AddData(totals.GetLaps());
        AddData(static_cast<INT64>(totals.GetTotalTime()));
        for (DWORD source : GetView()->GetSources()) {
            // Three cases: no cell gives "--"; a comment with exactly zero points is shown in
            // place of the number; otherwise the points are shown. A comment "DNS" with 0 points
            // reads "DNS", but with 4 points the points win and the comment is left out.
            const CBaseMergeCell* cell = mergeRow.CellFind(source);
            if (cell == nullptr)
                AddData("--");
            else if (!cell->GetComment().empty() && cell->GetMergePoints() == 0.0)
                AddData(cell->GetComment());
            else
                AddData(PointsToString(cell->GetMergePoints()));
        }
    }
    QRV_CATCH("CPointsMergeRow::UpdateRow()")
}
