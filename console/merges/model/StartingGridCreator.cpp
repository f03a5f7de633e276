/*
 * Fills the starting grid of a destination run by one of five methods. The result and even-odd
 * methods attach to a view of the source and place its rows when the view reports data, so
 * CreateStartingGrid may return before the grid stands; random, manual and inverse read the
 * competitors from the client and finish within the call. Competitors from a source go through
 * PlaceCompetitor, which edits or adds the run's entry, and OnStartingGridCreated then marks the
 * run. Initialize has to come first because it supplies the client, and the ids and options must
 * be set before CreateStartingGrid.
 */
#include "console/merges/model/StartingGridCreator.h"

#include <algorithm>
#include <utility>

#include "client/RMComm.h"
#include "common/Parameters.h"
#include "console/settings/model/DefaultRunSettings.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace {

constexpr DWORD kEventBit = 0x80000000;
constexpr DWORD kRunBit = 0x40000000;
constexpr DWORD kMergeBit = 0x20000000;
// The largest value a WORD holds, 65535. The placing loops count in an int and stop beyond it, as
// the cast to WORD would otherwise start again at 0.
constexpr int kLastPosition = 0xFFFF;

// QRV_NO_ID is ruled out by name in these tests, so an unset source never counts as a record,
// whatever bits its value has.
bool IsRunSource(DWORD id) {
    return id != QRV_NO_ID && (id & kEventBit) == 0 && (id & kRunBit) != 0;
}
// The higher bit wins: 0x20000001 is a merge, while 0x60000001 has bit 30 set as well and counts
// as a run.
bool IsMergeSource(DWORD id) {
    return id != QRV_NO_ID && (id & (kEventBit | kRunBit)) == 0 && (id & kMergeBit) != 0;
}
bool IsEventSource(DWORD id) {
    return id != QRV_NO_ID && (id & kEventBit) != 0;
}
bool IsVisible(const CBaseCompetitor& competitor) {
    return (competitor.GetFlags() & kCompetitorHidden) == 0;
}

}  // namespace

// Seeded from the system, so the draw differs between objects unless SetRandomSeed or
// SetRandomDraw replaces it.
CStartingGridCreator::CStartingGridCreator() : m_engine(std::random_device{}()) {}

// The views must let go of this object before it disappears, or a later notification would reach a
// destroyed observer.
CStartingGridCreator::~CStartingGridCreator() {
    DetachViews();
    m_classMap.clear();
}

// The members are emptied before Detach is called, so a notification raised during it no longer
// matches a source view.
void CStartingGridCreator::DetachViews() {
    // A view that is both (the same id twice) is detached once.
    CRMView* first = std::exchange(m_firstSourceView, nullptr);
    CRMView* second = std::exchange(m_secondSourceView, nullptr);
    if (first != nullptr)
        Detach(first, 1);
    if (second != nullptr && second != first)
        Detach(second, 1);
}

// Sandbagging counts as enabled when the parameter is neither 0 nor -1. A missing time becomes 0,
// so that the later subtraction leaves the best lap as it is. Without a client or a default run
// both settings keep the values they had.
void CStartingGridCreator::Initialize(CRMComm* client) {
    QRV_TRY {
        m_client = client;
        CRun* defaults = client != nullptr ? client->GetDefaultRun() : nullptr;
        if (defaults == nullptr)
            return;
        const auto enabled = static_cast<int>(
            static_cast<DWORD>(defaults->GetParameterValue(DefaultRunSettings::kEnableSandbagging)));
        m_sandbaggingEnabled = enabled != 0 && enabled != -1;
        const QRVTIME time = defaults->GetParameterValue(DefaultRunSettings::kSandbaggingTime);
        m_sandbaggingTime = time == QRVTIME_NONE ? 0 : time;
    }
    QRV_CATCH("CStartingGridCreator::Initialize()")
}

// A grid belongs to a run, so a merge id handed in here is taken as the first source and the
// destination stays as it was. QRV_NO_ID changes neither. A later SetSourceID replaces a merge
// stored this way.
void CStartingGridCreator::SetDestinationRunID(DWORD id) {
    QRV_TRY {
        if (id == QRV_NO_ID)
            return;
        if (IsMergeSource(id))
            m_firstSourceId = id;
        else
            m_destinationRunId = id;
    }
    QRV_CATCH("CStartingGridCreator::SetDestinationRunID()")
}

void CStartingGridCreator::SetSourceID(DWORD id) {
    m_firstSourceId = id;
}

void CStartingGridCreator::SetSecondSourceID(DWORD id) {
    m_secondSourceId = id;
}

void CStartingGridCreator::SetRandomDraw(RandomDraw draw) {
    m_draw = std::move(draw);
}

// Shuffle prefers a supplied draw function over the engine, so the function has to go or the seed
// would have no effect.
void CStartingGridCreator::SetRandomSeed(std::uint32_t seed) {
    m_draw = nullptr;
    m_engine.seed(seed);
}

void CStartingGridCreator::CreateStartingGrid() {
    QRV_TRY {
        switch (m_method) {
            case kMethodResult:
                CreateResultStartingGrid();
                break;
            case kMethodEvenOdd:
                CreateEvenOddResultStartingGrid();
                break;
            case kMethodRandom:
                // Only the random method branches on classes here. The methods that read a view
                // get the class order from its sort column, and manual and inverse order by start
                // position alone.
                if (m_byClass)
                    CreateRandomGridByClass();
                else
                    CreateRandomGrid();
                break;
            case kMethodManual:
                CreateManualStartingGrid();
                break;
            case kMethodInverse:
                CreateStartingGridInvered();
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CStartingGridCreator::CreateStartingGrid()")
}

// Returns null without a client and for an id that is neither a run nor a merge, so an event as
// source gives the result methods no rows. Callers check for null before attaching.
CRMView* CStartingGridCreator::ConnectView(DWORD sourceId) {
    QRV_TRY {
        if (m_client == nullptr)
            return nullptr;
        CParameters parameters("UniqueID", sourceId);
        if (IsRunSource(sourceId)) {
            // The sort type is passed only for a grid by class and depends on whether the run is a
            // race; a run that is not found goes without it.
            if (m_byClass)
                if (CRun* run = m_client->RunFind(sourceId))
                    parameters.Add("SortType", run->GetRunType() == kRunTypeRace ? 2 : 3);
            parameters.Add("ExtraColumns", 1);
            return m_client->CreateView("lgView_Results", 1, parameters, 0);
        }
        if (IsMergeSource(sourceId)) {
            parameters.Add("ExtraColumns", 1);
            return m_client->CreateView("lgView_MergeResults", 1, parameters, 0);
        }
        return nullptr;
    }
    QRV_CATCH("CStartingGridCreator::ConnectView()")
}

// ---- the source views -------------------------------------------------------------------------

void CStartingGridCreator::OnNotifyStructure(CRMView* view) {
    // PlaceRows takes the rows in the order the view holds them, so the column chosen here decides
    // the grid: grouped by class or by position in the result. It has to be set before the rows
    // are read.
    QRV_TRY {
        if (view != nullptr)
            view->SetSortColumn(m_byClass ? "lgHeader_Class" : "lgHeader_Pos", 1);
    }
    QRV_CATCH("CStartingGridCreator::OnNotifyStructure()")
}

void CStartingGridCreator::OnNotifyData(ENotifyKind /*kind*/, CRMView* view) {
    QRV_TRY {
        if (view == nullptr)
            return;
        if (m_method == kMethodResult) {
            // The columns are looked up again before each placing, since PlaceRows depends on the
            // indexes found here. Unlike the even-odd method there is no done flag, so each
            // notification of the first view places the rows again.
            TakeResultColumns(view);
            if (view == m_firstSourceView)
                OnResultReceived(view);
        } else if (m_method == kMethodEvenOdd) {
            // Each source is placed once. The flag is set before the handler runs, so a
            // notification that arrives while the handler is still working does not place the same
            // rows again. If both sources share one view, the first notification serves the odd
            // places and a later one the even places.
            if (!m_oddRowsDone && view == m_firstSourceView) {
                m_commentColumn = CommentColumnOfSource(view, m_firstSourceId);
                m_oddRowsDone = true;
                OnOddRowResultReceived(view);
            } else if (!m_evenRowsDone && view == m_secondSourceView) {
                m_commentColumn = CommentColumnOfSource(view, m_secondSourceId);
                m_evenRowsDone = true;
                OnEvenRowResultReceived(view);
            }
        }
    }
    QRV_CATCH("CStartingGridCreator::OnNotifyData()")
}

// The view is going away, so its pointer is dropped without a Detach. Both members are checked
// because one view can serve as both sources.
void CStartingGridCreator::OnSubjectRemoved(CRMView* view) {
    if (view == m_firstSourceView)
        m_firstSourceView = nullptr;
    if (view == m_secondSourceView)
        m_secondSourceView = nullptr;
}

// Resets the indexes first, because -1 tells PlaceRows to leave a column out and a value from an
// earlier source would point into the wrong one. The comment column holds the figure that decided
// the result: laps for a race, best time for other runs, and for a merge the one that fits its
// kind.
void CStartingGridCreator::TakeResultColumns(CRMView* view) {
    QRV_TRY {
        m_commentColumn = -1;
        m_sandbaggingColumn = -1;
        m_lapsColumn = -1;
        m_totalTimeColumn = -1;
        if (IsRunSource(m_firstSourceId)) {
            CRun* run = m_client->RunFind(m_firstSourceId);
            const bool race = run != nullptr && run->GetRunType() == kRunTypeRace;
            m_commentColumn = view->ColumnFind(race ? "lgHeader_Laps" : "lgHeader_BestTm");
            // The lap limit is worked out from a best time. In a race the comment column holds a
            // lap count, which cannot serve for that.
            if (!race)
                m_sandbaggingColumn = m_commentColumn;
            m_lapsColumn = view->ColumnFind("lgHeader_Laps");
            m_totalTimeColumn = view->ColumnFind("lgHeader_TotalTm");
        } else if (IsMergeSource(m_firstSourceId)) {
            CMerge* merge = m_client->MergeFind(m_firstSourceId);
            const BYTE kind = merge != nullptr ? merge->GetMergeKind() : kMergeKindNone;
            // Of the merges only a practice merge has a best time to derive a limit from. Laps and
            // total time stay at -1 for merges, so these bring no start offsets.
            if (kind == kMergeKindPractice) {
                m_commentColumn = view->ColumnFind("lgHeader_OverallBestTime");
                m_sandbaggingColumn = m_commentColumn;
            } else if (kind == kMergeKindRace) {
                m_commentColumn = view->ColumnFind("lgHeader_Laps");
            } else if (kind == kMergeKindPoints) {
                m_commentColumn = view->ColumnFind("lgHeader_TotalPoints");
            }
        }
    }
    QRV_CATCH("CStartingGridCreator::TakeResultColumns()")
}

// Looked up for each source separately, as the two may differ: a race for the odd places shows
// laps, a practice for the even places shows best times.
int CStartingGridCreator::CommentColumnOfSource(CRMView* view, DWORD sourceId) const {
    QRV_TRY {
        CRun* run = IsRunSource(sourceId) ? m_client->RunFind(sourceId) : nullptr;
        const bool race = run != nullptr && run->GetRunType() == kRunTypeRace;
        return view->ColumnFind(race ? "lgHeader_Laps" : "lgHeader_BestTm");
    }
    QRV_CATCH("CStartingGridCreator::CommentColumnOfSource()")
}

// Only merges carry a qualification, so rows of runs pass. A merge row that cannot be found passes
// too, but takes no place, since SetCompetitorOnGrid looks it up again and refuses it.
bool CStartingGridCreator::IsRowQualified(DWORD sourceId, DWORD rowId) const {
    QRV_TRY {
        if (!IsMergeSource(sourceId))
            return true;
        CMerge* merge = m_client->MergeFind(sourceId);
        const CBaseMergeRow* row = merge != nullptr ? merge->MergeRowFind(rowId) : nullptr;
        return row == nullptr || row->GetQualification() != 0;
    }
    QRV_CATCH("CStartingGridCreator::IsRowQualified()")
}

// ---- result methods ---------------------------------------------------------------------------

void CStartingGridCreator::CreateResultStartingGrid() {
    // Views of an earlier call are detached first, or their notifications would go on arriving
    // here. If no view can be made, no competitor is placed and the run is not marked.
    QRV_TRY {
        DetachViews();
        m_firstSourceView = ConnectView(m_firstSourceId);
        if (m_firstSourceView != nullptr)
            Attach(m_firstSourceView);
    }
    QRV_CATCH("CStartingGridCreator::CreateResultStartingGrid()")
}

void CStartingGridCreator::CreateEvenOddResultStartingGrid() {
    // The flags are cleared before attaching, since the first data may come at once and would be
    // ignored with a flag left from the previous grid. The second source waits until the odd
    // places are filled.
    QRV_TRY {
        DetachViews();
        m_oddRowsDone = false;
        m_evenRowsDone = false;
        m_firstSourceView = ConnectView(m_firstSourceId);
        if (m_firstSourceView != nullptr)
            Attach(m_firstSourceView);
    }
    QRV_CATCH("CStartingGridCreator::CreateEvenOddResultStartingGrid()")
}

void CStartingGridCreator::PlaceRows(CRMView* view, DWORD sourceId, WORD position, WORD step,
                                     bool withOffsets) {
    // The place moves on only after a competitor was really put there, so skipped rows leave no
    // gap. From place 1 in steps of 2, with rows A, B and C and B not qualified, A gets 1 and C
    // gets 3.
    QRV_TRY {
        int place = position;
        const bool runSource = IsRunSource(sourceId);
        for (const CRMViewRow* row : view->GetRows()) {
            // With steps of 2 the place goes from 65535 to 65537, which as a WORD would be place 1
            // again.
            if (place > kLastPosition)
                break;
            const DWORD rowId = row->GetRowID();
            if (rowId == QRV_NO_ID)
                continue;
            if (m_qualifiedOnly && !IsRowQualified(sourceId, rowId))
                continue;
            const CRMCell* commentCell = m_commentColumn >= 0 ? row->GetCell(m_commentColumn) : nullptr;
            const std::string comment = commentCell != nullptr ? commentCell->GetText() : std::string();
            QRVTIME limit = 0;
            int laps = 0;
            QRVTIME time = 0;
            if (withOffsets) {
                if (m_sandbaggingEnabled && m_sandbaggingColumn >= 0)
                    if (const CRMCell* best = row->GetCell(m_sandbaggingColumn)) {
                        // A best lap of 62 seconds with a sandbagging time of 2 seconds gives a
                        // limit of 60 seconds. QRVTIME_NONE is passed on unchanged, as subtracting
                        // from it would make a missing time look like a real one.
                        limit = best->GetTime();
                        if (limit != QRVTIME_NONE)
                            limit -= m_sandbaggingTime;
                    }
                // Laps and total time exist for run sources only. Left at 0 they tell
                // PlaceCompetitor that there is no offset to store.
                if (m_copyStartOffset && runSource) {
                    if (const CRMCell* cell = m_lapsColumn >= 0 ? row->GetCell(m_lapsColumn) : nullptr)
                        laps = static_cast<int>(cell->GetDWord());
                    if (const CRMCell* cell =
                            m_totalTimeColumn >= 0 ? row->GetCell(m_totalTimeColumn) : nullptr)
                        time = cell->GetTime();
                }
            }
            if (SetCompetitorOnGrid(sourceId, rowId, static_cast<WORD>(place), comment, limit, laps, time))
                place += step;
        }
    }
    QRV_CATCH("CStartingGridCreator::PlaceRows()")
}

void CStartingGridCreator::OnResultReceived(CRMView* view) {
    QRV_TRY {
        PlaceRows(view, m_firstSourceId, 1, 1, true);
        m_client->Synchronize();
        OnStartingGridCreated();
    }
    QRV_CATCH("CStartingGridCreator::OnResultReceived()")
}

void CStartingGridCreator::OnOddRowResultReceived(CRMView* view) {
    // Fills places 1, 3, 5 and so on, and only then connects the second source, so the even places
    // are handed out when the odd ones are already in the run.
    QRV_TRY {
        PlaceRows(view, m_firstSourceId, 1, 2, false);
        m_client->Synchronize();
        m_secondSourceView = ConnectView(m_secondSourceId);
        if (m_secondSourceView != nullptr)
            Attach(m_secondSourceView);
    }
    QRV_CATCH("CStartingGridCreator::OnOddRowResultReceived()")
}

void CStartingGridCreator::OnEvenRowResultReceived(CRMView* view) {
    // Fills places 2, 4, 6 and completes the grid. A car that is in both sources ends on its even
    // place, because PlaceCompetitor finds it in the run by its registration and moves that entry.
    QRV_TRY {
        PlaceRows(view, m_secondSourceId, 2, 2, false);
        m_client->Synchronize();
        OnStartingGridCreated();
    }
    QRV_CATCH("CStartingGridCreator::OnEvenRowResultReceived()")
}

// ---- placing ----------------------------------------------------------------------------------

bool CStartingGridCreator::SetCompetitorOnGrid(DWORD sourceId, DWORD rowId, WORD position,
                                               const std::string& comment, QRVTIME limit, int laps,
                                               QRVTIME time) {
    // Finds the competitor behind a row according to the kind of source: the totals cell of a
    // merge row, or the competitor that the run or event holds under that id. False means that no
    // place was used, so the caller offers the same place to the next row.
    QRV_TRY {
        if (m_client == nullptr)
            return false;
        const CBaseCompetitor* source = nullptr;
        if (IsMergeSource(sourceId)) {
            CMerge* merge = m_client->MergeFind(sourceId);
            const CBaseMergeRow* row = merge != nullptr ? merge->MergeRowFind(rowId) : nullptr;
            if (row != nullptr)
                source = &row->GetTotalsCell();
        } else if (IsRunSource(sourceId) || IsEventSource(sourceId)) {
            source = m_client->CompetitorFind(sourceId, rowId);
        }
        if (source == nullptr)
            return false;
        return PlaceCompetitor(*source, position, comment, IsRunSource(sourceId), limit, laps, time);
    }
    QRV_CATCH("CStartingGridCreator::SetCompetitorOnGrid()")
}

bool CStartingGridCreator::PlaceCompetitor(const CBaseCompetitor& source, WORD position,
                                           const std::string& comment, bool offsets, QRVTIME limit, int laps,
                                           QRVTIME time) {
    // Competitors are matched by car registration, since a row id belongs to its source and not to
    // the destination. A car already in the run is edited instead of being added twice. A car that
    // is not there is added, unless only the run's own competitors are wanted; then the result is
    // false and the place stays free for the next one.
    QRV_TRY {
        if (m_client->RunFind(m_destinationRunId) == nullptr)
            return false;
        CModifyCompetitor* copy = nullptr;
        if (CBaseCompetitor* held = m_client->CompetitorFind(m_destinationRunId, source.GetCarRegistration()))
            copy = m_client->CompetitorGetModify(m_destinationRunId, held->GetID());
        else if (!m_onlyCompetitorsInRun)
            copy = m_client->CompetitorGetNew(m_destinationRunId);
        if (copy == nullptr)
            return false;
        copy->CopyFrom(source, true);
        copy->SetStartPosition(position);
        copy->SetAddData(kGridCommentIndex, comment);
        if (offsets) {
            // Zero means that nothing was read from the source, so the value the copy already has
            // is left alone.
            if (laps != 0)
                copy->SetGridSourceLaps(laps);
            if (time != 0)
                copy->SetGridSourceTotalTime(time);
            // Written even when it is 0, so that a limit from an earlier grid or from the copied
            // record does not remain.
            copy->SetMinimumLapTime(limit);
        }
        // No two competitors of the run may share a transponder: a slot another competitor already
        // carries is emptied here.
        for (int i = 0; i < copy->GetTransponderCount(); ++i) {
            const DWORD holderId = m_client->CompetitorFindOnTx(m_destinationRunId, copy->GetTransponder(i));
            if (holderId == QRV_NO_ID)
                continue;
            // The competitor who already has the transponder keeps it and the one being placed
            // loses the slot. A holder with the same registration is the same car, so its slot
            // stays filled.
            const CBaseCompetitor* holder = m_client->CompetitorFind(m_destinationRunId, holderId);
            if (holder == nullptr || holder->GetCarRegistration() == copy->GetCarRegistration())
                continue;
            // The editable copy's setter takes 0 as "empty this slot"; the driver goes with it.
            copy->SetDriverName(copy->GetTransponder(i, true), std::string());
            // Has to follow the driver's removal, because that call uses the transponder number
            // still in the slot.
            copy->SetTransponder(i, 0);
        }
        return true;
    }
    QRV_CATCH("CStartingGridCreator::PlaceCompetitor()")
}

// ---- random, manual and inverse ---------------------------------------------------------------

std::vector<const CBaseCompetitor*> CStartingGridCreator::CollectCompetitors(DWORD sourceId) {
    // Without a source the destination run's own competitors are taken. A merge gives the totals
    // cells in its row order; runs and events give their competitors without the hidden ones. The
    // pointers refer to records owned by the client and are meant for use right away.
    QRV_TRY {
        std::vector<const CBaseCompetitor*> competitors;
        if (m_client == nullptr)
            return competitors;
        if (IsMergeSource(sourceId)) {
            if (CMerge* merge = m_client->MergeFind(sourceId))
                for (const CBaseMergeRow* row : merge->GetRowOrder())
                    competitors.push_back(&row->GetTotalsCell());
            return competitors;
        }
        const DWORD owner = sourceId == QRV_NO_ID ? m_destinationRunId : sourceId;
        if (!IsRunSource(owner) && !IsEventSource(owner))
            return competitors;
        for (CBaseCompetitor* competitor = m_client->CompetitorGetHead(owner); competitor != nullptr;
             competitor = m_client->CompetitorGetNext(owner))
            if (IsVisible(*competitor))
                competitors.push_back(competitor);
        return competitors;
    }
    QRV_CATCH("CStartingGridCreator::CollectCompetitors()")
}

// A Fisher-Yates shuffle that grows from the front: element i changes places with one of the
// elements 0 to i, itself included. Three competitors take a draw out of 2 and one out of 3, which
// makes 6 outcomes for the 6 possible orders. Lists of none or one stay as they are.
void CStartingGridCreator::Shuffle(std::vector<const CBaseCompetitor*>& competitors) {
    QRV_TRY {
        for (size_t i = 1; i < competitors.size(); ++i) {
            const auto count = static_cast<DWORD>(i + 1);
            DWORD j = 0;
            // The remainder keeps a supplied function's answer within the list: a 7 drawn with a
            // count of 3 becomes index 1.
            if (m_draw)
                j = m_draw(count) % count;
            else
                j = std::uniform_int_distribution<DWORD>(0, count - 1)(m_engine);
            std::swap(competitors[i], competitors[j]);
        }
    }
    QRV_CATCH("CStartingGridCreator::Shuffle()")
}

void CStartingGridCreator::PlaceInOrder(DWORD sourceId,
                                        const std::vector<const CBaseCompetitor*>& competitors) {
    // Numbers the competitors from 1 in the order given. One that cannot be placed uses up no
    // number, so the next takes the place it would have had. An empty list still ends with the run
    // being marked as having a grid.
    QRV_TRY {
        int place = 1;
        for (const CBaseCompetitor* competitor : competitors) {
            if (place > kLastPosition)
                break;
            // The competitors are already in the destination here, so they are edited by id;
            // matching by registration and copying a record onto itself is not needed.
            if (sourceId == QRV_NO_ID) {
                // The destination's own competitors: only their places and comments change.
                CModifyCompetitor* copy =
                    m_client->CompetitorGetModify(m_destinationRunId, competitor->GetID());
                if (copy == nullptr)
                    continue;
                copy->SetStartPosition(static_cast<WORD>(place));
                // A comment left from a result grid, such as a best time, would no longer explain
                // the new place.
                copy->SetAddData(kGridCommentIndex, std::string());
                ++place;
            } else if (PlaceCompetitor(*competitor, static_cast<WORD>(place), std::string(), false, 0, 0,
                                       0)) {
                ++place;
            }
        }
        m_client->Synchronize();
        OnStartingGridCreated();
    }
    QRV_CATCH("CStartingGridCreator::PlaceInOrder()")
}

void CStartingGridCreator::CreateRandomGrid() {
    // The source is optional: with QRV_NO_ID, collecting and placing both turn to the destination
    // run's own competitors.
    QRV_TRY {
        if (m_client == nullptr)
            return;
        std::vector<const CBaseCompetitor*> competitors = CollectCompetitors(m_firstSourceId);
        Shuffle(competitors);
        PlaceInOrder(m_firstSourceId, competitors);
    }
    QRV_CATCH("CStartingGridCreator::CreateRandomGrid()")
}

// Collects the class names that occur, as the keys that CreateRandomGridByClass walks through. The
// map is emptied first, so classes of an earlier source do not return.
void CStartingGridCreator::FillClassMap(DWORD sourceId) {
    QRV_TRY {
        m_classMap.clear();
        for (const CBaseCompetitor* competitor : CollectCompetitors(sourceId))
            ++m_classMap[competitor->GetClass()];
    }
    QRV_CATCH("CStartingGridCreator::FillClassMap()")
}

// Classes stay together on the grid, one after the other in the map's order, and chance decides
// only within a class.
void CStartingGridCreator::CreateRandomGridByClass() {
    QRV_TRY {
        if (m_client == nullptr)
            return;
        FillClassMap(m_firstSourceId);
        const std::vector<const CBaseCompetitor*> collected = CollectCompetitors(m_firstSourceId);
        std::vector<const CBaseCompetitor*> grid;
        grid.reserve(collected.size());
        for (const auto& [className, count] : m_classMap) {
            std::vector<const CBaseCompetitor*> members;
            for (const CBaseCompetitor* competitor : collected)
                if (competitor->GetClass() == className)
                    members.push_back(competitor);
            // Shuffled before being appended, so a class cannot mix with the next: three members
            // of the first class share places 1 to 3 and two of the second share 4 and 5.
            Shuffle(members);
            grid.insert(grid.end(), members.begin(), members.end());
        }
        PlaceInOrder(m_firstSourceId, grid);
    }
    QRV_CATCH("CStartingGridCreator::CreateRandomGrid()")
}

// The id settles equal start positions, so the grid comes out the same on each run of the sort.
bool CStartingGridCreator::CompetitorStartPosSortFunc(const CBaseCompetitor* first,
                                                      const CBaseCompetitor* second) {
    QRV_TRY {
        if (first->GetStartPosition() != second->GetStartPosition())
            return first->GetStartPosition() < second->GetStartPosition();
        return first->GetID() < second->GetID();
    }
    QRV_CATCH("CStartingGridCreator::CompetitorStartPosSortFunc()")
}

// Only the positions are reversed. Equal positions still go by ascending id, so this is not an
// exact mirror of the other order.
bool CStartingGridCreator::CompetitorStartPosSortFuncInverted(const CBaseCompetitor* first,
                                                              const CBaseCompetitor* second) {
    QRV_TRY {
        if (first->GetStartPosition() != second->GetStartPosition())
            return first->GetStartPosition() > second->GetStartPosition();
        return first->GetID() < second->GetID();
    }
    QRV_CATCH("CStartingGridCreator::CompetitorStartPosSortFuncInverted()")
}

void CStartingGridCreator::CreateManualStartingGrid() {
    // Start positions from the source give the order, not the places themselves: competitors at 2,
    // 5 and 9 move up to 1, 2 and 3.
    QRV_TRY {
        if (m_client == nullptr)
            return;
        // Without a source the destination's competitors keep the places they have.
        std::vector<const CBaseCompetitor*> competitors;
        if (m_firstSourceId != QRV_NO_ID)
            competitors = CollectCompetitors(m_firstSourceId);
        std::sort(competitors.begin(), competitors.end(), &CompetitorStartPosSortFunc);
        PlaceInOrder(m_firstSourceId, competitors);
    }
    QRV_CATCH("CStartingGridCreator::CreateManualStartingGrid()")
}

void CStartingGridCreator::CreateStartingGridInvered() {
    // The highest start position of the source comes first: competitors at 1, 2 and 3 end up on 3,
    // 2 and 1.
    QRV_TRY {
        if (m_client == nullptr)
            return;
        std::vector<const CBaseCompetitor*> competitors;
        if (m_firstSourceId != QRV_NO_ID)
            competitors = CollectCompetitors(m_firstSourceId);
        std::sort(competitors.begin(), competitors.end(), &CompetitorStartPosSortFuncInverted);
        PlaceInOrder(m_firstSourceId, competitors);
    }
    QRV_CATCH("CStartingGridCreator::CreateStartingGridInvered()")
}

void CStartingGridCreator::OnStartingGridCreated() {
    // The member records that the procedure ran to its end, even if the destination run is gone by
    // now. The run itself gets the mark and the class choice as parameters, with a Synchronize of
    // their own because the callers made theirs before this edit.
    QRV_TRY {
        m_gridCreated = true;
        CRun* run = m_client != nullptr ? m_client->RunFind(m_destinationRunId) : nullptr;
        CModifyRun* copy = run != nullptr ? m_client->RunGetModify(run) : nullptr;
        if (copy == nullptr)
            return;
        copy->SetParameterValue("StartingGridCreated", 1);
        copy->SetParameterValue("StartingGridByClass", m_byClass ? 1 : 0);
        m_client->Synchronize();
    }
    QRV_CATCH("CStartingGridCreator::OnStartingGridCreated()")
}
