/*
 * Keeps a single row that sums up one run: track, events, clock, leader, margin, what is left to
 * go, best lap, flag and field size. Changes of the results, the track, the event or the run, and
 * timer ticks while it is running, lead to the row being refilled as a whole and sent. Result
 * changes other than the all-rows kind count only when they name the leader or the holder of the
 * best lap. The row reads the time through the view's replaceable clock, so the view must outlive
 * its row.
 */
#include "server/views/RunInfoView.h"

#include <iterator>

#include "common/ProgramContext.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseRun.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/Data.h"
#include "datamodel/Event.h"
#include "datamodel/RunFlags.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "server/results/LapRow.h"
#include "server/results/ResultList.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/results/TheMatrix.h"

namespace {

// QRVTIME counts microseconds.
constexpr QRVTIME kSecond = 1000000;

// Integer division drops the fraction, so the clock cells step once a second: 61999999 becomes
// 61000000. QRVTIME_NONE must not be passed in, since rounding would turn it into an ordinary
// time; callers test for it first.
QRVTIME WholeSeconds(QRVTIME time) {
    return time / kSecond * kSecond;
}

// Gives null for a missing list as well as for one that is too short, so an empty field or a lone
// competitor needs no separate test by the callers.
CResultRow* First(CResultList* list, int index = 0) {
    return list != nullptr && list->GetSize() > index ? list->GetAt(index) : nullptr;
}

}  // namespace

CRunInfoView::CRunInfoView(CBaseModule* module, CData* data)
    : CBaseResultView(module, data), m_clock(&GetQRVTimeOfDay) {
    // The watches are separate objects that reach the view through this pointer. It is set here,
    // before OnInitialize attaches them, because a notification uses it without a check.
    m_track.view = this;
    m_events.view = this;
    m_runs.view = this;
    m_timer.view = this;
}

CRunInfoView::~CRunInfoView() = default;

// An empty clock restores the time of day, so m_clock can be called at any time.
void CRunInfoView::SetClock(Clock clock) {
    m_clock = clock ? std::move(clock) : Clock(&GetQRVTimeOfDay);
}

// Attaches the watches first and then declares the columns, which must exist before the row is
// filled. While the table is still loading no row is made; the first result notification that is
// not a removal makes it.
int CRunInfoView::OnInitialize() {
    QRV_TRY {
        if (CBaseResultView::OnInitialize() == 0)
            return 0;
        CResultTable* run = GetRun();
        if (CBaseTrack* track = run->GetTrack())
            m_track.Attach(track);
        CData* data = GetData();
        m_events.Attach(data);
        m_runs.Attach(data);
        m_timer.Attach(data);

        static constexpr struct {
            // The order of the entries is the order of the AddData calls in
            // CRunInfoViewRow::UpdateRow. Cells are matched to columns by position alone, so an
            // entry added, moved or removed here needs the same change there.
            BYTE type;
            const char* key;
        } kColumns[] = {
            {kColumnText, "lgHeader_Track"},
            {kColumnDouble, "lgHeader_Length"},
            {kColumnText, "lgHeader_ParentEvent"},
            {kColumnText, "lgHeader_Event"},
            {kColumnText, "lgHeader_Run"},
            {kColumnText, "lgHeader_RunType"},
            {kColumnDWord, "lgHeader_RunID"},
            {kColumnTime, "lgHeader_TimeOfDay"},
            {kColumnTime, "lgHeader_ElapsedTime"},
            {kColumnInteger, "lgHeader_Laps"},
            {kColumnText, "lgHeader_Leader"},
            {kColumnDouble, "lgHeader_AvgSpeed"},
            {kColumnDifference, "lgLabel_Margin_of_Victory"},
            {kColumnInteger, "lgHeader_LapsToGo"},
            {kColumnTime, "lgHeader_TimeToGo"},
            {kColumnTime, "lgHeader_Best_Laptime"},
            {kColumnDouble, "lgHeader_BestSpd"},
            {kColumnText, "lgHeader_BestLapBy"},
            {kColumnDWord, "lgHeader_Flag"},
            {kColumnDWord, "lgHeader_FlagSpecial"},
            {kColumnInteger, "lgLabel_No_Competitors"},
            {kColumnText, "lgHeader_Staggered"},
        };
        for (const auto& column : kColumns)
            AddColumn(column.type, column.key, 150, kAlignLeft);

        if (run->GetLoadingFlag() == 0)
            UpdateResultVector(ENotifyKind::All);
        return 1;
    }
    QRV_CATCH("CRunInfoView::Initialize()")
}

// Sort type 0 supplies the leader and sort type 1 the competitor with the best lap. The row is
// created on the first call and reused afterwards, so the view never holds more than one.
void CRunInfoView::UpdateResultVector(ENotifyKind kind) {
    QRV_TRY {
        CResultTable* run = GetRun();
        if (run == nullptr)
            return;
        CResultRow* leader = First(run->GetSortedResultVector(0));
        CResultRow* best = First(run->GetSortedResultVector(1));
        CBaseViewRow* row = GetRows().empty() ? nullptr : GetRows().front().get();
        bool created = false;
        if (row == nullptr) {
            // The row gets the view as well as the run because it asks the view for the current
            // time.
            row = AppendRow(std::make_unique<CRunInfoViewRow>(run, this));
            created = true;
        }
        if (kind != ENotifyKind::All) {
            // Rows are compared by address with the present leader and best lap holder, so a
            // competitor who has just taken either place counts as well.
            bool concerned = false;
            for (const auto& [id, changed] : run->GetChangedRows())
                if (changed != nullptr && (changed == leader || changed == best)) {
                    concerned = true;
                    break;
                }
            // A new row stays empty and unsent until a change concerns it.
            if (!concerned)
                return;
        }
        row->UpdateRow(GetData());
        if (created)
            BroadcastMessage(kind != ENotifyKind::All ? ENotifyKind::Add : ENotifyKind::All);
        else
            BroadcastMessage(ENotifyKind::Modify);
    }
    QRV_CATCH("CRunInfoView::UpdateResultVector()")
}

// The qualified call reaches the base class function that takes a finished message.
void CRunInfoView::BroadcastMessage(ENotifyKind kind) {
    QRV_TRY {
        CBaseView::BroadcastMessage(CreateMessage(kind, GetOrderedRows(), nullptr));
    }
    QRV_CATCH("CRunInfoView::BroadcastMessage()")
}

// Shared by the four watches. Without a row there is nothing to refill, which is the case until
// UpdateResultVector has run once; creating the row is left to that method.
void CRunInfoView::Refresh() {
    if (GetRun() == nullptr || GetRows().empty())
        return;
    GetRows().front()->UpdateRow(GetData());
    BroadcastMessage(ENotifyKind::Modify);
}

// A removal leaves the row and its contents as they are.
void CRunInfoView::OnNotify(ENotifyKind kind, CResultsSubject* /*subject*/) {
    QRV_TRY {
        if (kind != ENotifyKind::Remove)
            UpdateResultVector(kind);
    }
    QRV_CATCH("CRunInfoView::OnNotify(results)")
}

void CRunInfoView::STrackWatch::OnNotify(CTrackSubject* /*subject*/) {
    QRV_TRY {
        view->Refresh();
    }
    QRV_CATCH("CRunInfoView::OnNotify(tracks)")
}

// Time of day, elapsed time and time to go move on without any result changing, so the timer
// drives them. For a run that is not running, ticks send nothing.
void CRunInfoView::STimerWatch::OnNotify(CTimerSubject* /*subject*/) {
    QRV_TRY {
        const CResultTable* run = view->GetRun();
        if (run != nullptr && (run->GetFlags() & kRunFlagRunning) != 0)
            view->Refresh();
    }
    QRV_CATCH("CRunInfoView::OnNotify(timer)")
}

// Events other than the run's own are ignored, as the subject reports on the whole data set.
void CRunInfoView::SEventsWatch::OnNotify(ENotifyKind /*kind*/, CBaseEvent* event) {
    QRV_TRY {
        const CResultTable* run = view->GetRun();
        if (run != nullptr && event != nullptr && event == run->GetEvent())
            view->Refresh();
    }
    QRV_CATCH("CRunInfoView::OnNotify(event)")
}

// The same subject reports on other runs too; the address tells whether this one is meant.
void CRunInfoView::SRunsWatch::OnNotify(ENotifyKind /*kind*/, CBaseRun* run) {
    QRV_TRY {
        if (run != nullptr && run == view->GetRun())
            view->Refresh();
    }
    QRV_CATCH("CRunInfoView::OnNotify(run)")
}

// ---- the row ----

CRunInfoViewRow::CRunInfoViewRow(CResultTable* run, const CRunInfoView* view)
    : CBaseViewRow(0), m_run(run), m_view(view) {}

// Takes the elapsed time stored with the start row and, while the run is running and that row's
// decision has the clock going, adds the time since its passing. With 60 s stored and a passing 30
// s ago the result is 90 s. Without a start row there is no elapsed time.
QRVTIME CRunInfoViewRow::GetElapsedTime(QRVTIME now) const {
    QRV_TRY {
        const CLapRow* start = m_run->GetStartRow();
        if (start == nullptr)
            return QRVTIME_NONE;
        // Once every car in the race has finished the clock stands at the last finish.
        if (const QRVTIME finished = m_run->GetFinishedElapsed(); finished != QRVTIME_NONE)
            return finished;
        const QRVTIME elapsed = start->GetElapsedTime(1);
        if ((m_run->GetFlags() & kRunFlagRunning) == 0)
            return elapsed;
        if ((start->GetDecision() & CTheMatrix::kClockRuns) != 0 && elapsed != QRVTIME_NONE)
            return elapsed + (now - start->GetPassingTime());
        return elapsed;
    }
    QRV_CATCH("CRunInfoViewRow::GetElapsedTime()")
}

// Rebuilds all cells from scratch in column order. Each AddData call is made whatever is missing:
// an absent track, event, leader or best lap gives an empty text, a zero, a dash or QRVTIME_NONE,
// because a skipped cell would shift those after it into the wrong columns.
void CRunInfoViewRow::UpdateRow(CData* data) {
    QRV_TRY {
        ResetRow();
        const CResultTable& run = *m_run;
        const CBaseTrack* track = run.GetTrack();
        CBaseEvent* event = run.GetEvent();
        CResultList* race = m_run->GetSortedResultVector(0);
        const CResultRow* leader = First(race);
        const CResultRow* second = First(race, 1);
        const CResultRow* best = First(m_run->GetSortedResultVector(1));

        AddData(track != nullptr ? track->GetName() : std::string());
        AddData(track != nullptr ? track->GetLength() : 0.0);
        const Cevent* root = nullptr;
        if (auto* live = dynamic_cast<Cevent*>(event); live != nullptr && data != nullptr)
            root = data->EventGetRoot(live);
        AddData(root != nullptr ? root->GetName() : std::string(" - "));
        AddData(event != nullptr ? event->GetName() : std::string());
        AddData(run.GetName());
        const BYTE type = run.GetRunType();
        // FIXME: a run type above 3 has no letter of its own; it shows none.
        AddData(static_cast<size_t>(type) < std::size(CRunInfoView::kRunTypeLetters)
                    ? CRunInfoView::kRunTypeLetters[type]
                    : "");
        AddData(run.GetID());
        const QRVTIME now = m_view->Now();
        AddData(static_cast<INT64>(WholeSeconds(now)));
        QRVTIME elapsed = GetElapsedTime(now);
        if (elapsed != QRVTIME_NONE)
            elapsed = WholeSeconds(elapsed);
        AddData(static_cast<INT64>(elapsed));
        AddData(leader != nullptr ? leader->GetLaps() : 0);
        AddData(leader != nullptr ? leader->GetCompetitor()->GetCombinedName(0) : std::string());
        double speed = 0.0;
        if (leader != nullptr && track != nullptr) {
            // Both tests guard the division: zero would divide by zero, and the unset value would
            // pass for a huge time. For example, 30 laps of length 4.0 in half an hour give 120 /
            // 0.5 = 240.
            const QRVTIME total = leader->GetTotalTime();
            if (total != 0 && total != QRVTIME_NONE)
                speed = leader->GetLaps() * track->GetLength() /
                        (static_cast<double>(total) / kMicrosecondsPerHour);
        }
        AddData(speed);
        AddData(static_cast<INT64>(second != nullptr ? second->GetDiff(0) : QRVTIME_NONE));

        const int lapLimit = run.GetRaceLaps() == kNoRaceLaps ? 0 : run.GetRaceLaps();
        int lapsToGo = -1;
        if (leader != nullptr && lapLimit != 0)
            lapsToGo = lapLimit > leader->GetLaps() ? lapLimit - leader->GetLaps() : 0;
        const QRVTIME timeLimit = run.GetRaceTime();
        QRVTIME timeToGo = QRVTIME_NONE;
        if (timeLimit != QRVTIME_NONE) {
            // With a limit of 600 s and 240 s elapsed, 360 s remain.
            if (elapsed < timeLimit) {
                // An unset elapsed time is the largest value, so this is a started clock.
                timeToGo = timeLimit - elapsed;
                // While time remains it alone is shown, and -1 stands for no lap count, even if
                // the run has a lap limit too.
                lapsToGo = -1;
            } else if (elapsed == QRVTIME_NONE) {
                // The clock has not started, so the full limit is still to go.
                timeToGo = timeLimit;
                lapsToGo = -1;
            } else {
                // Time is up. The laps worked out above now stay in place: with a limit of 20 and
                // the leader on 15 the row shows 5, and without a lap limit it shows -1.
                timeToGo = 0;
            }
        }
        AddData(lapsToGo);
        AddData(static_cast<INT64>(timeToGo));

        AddData(static_cast<INT64>(best != nullptr ? best->GetCorrectedBestLap() : QRVTIME_NONE));
        AddData(best != nullptr ? best->GetBestLapSpeed() : 0.0);
        AddData(best != nullptr ? "[" + best->GetCompetitor()->GetNumber() + "] " +
                                      best->GetCompetitor()->GetCombinedName(0)
                                : std::string());
        const CLapRow* flag = run.GetCurrentFlagRow();
        AddData(static_cast<DWORD>(flag != nullptr ? flag->GetFlagColour() : 0));
        AddData(static_cast<DWORD>(flag != nullptr ? flag->GetFlagKind() : 0));
        const CCompetitorContainer* competitors = run.GetCompetitorContainer();
        AddData(competitors != nullptr ? competitors->GetCount() : 0);
        AddData(CProgramContext::Translate((run.GetFlags() & kRunFlagStaggeredStart) != 0 ? "lgLabel_Yes"
                                                                                          : "lgLabel_No"));
    }
    QRV_CATCH("CRunInfoViewRow::UpdateRow()")
}
