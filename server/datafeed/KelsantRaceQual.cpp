/*
 * Keeps the last text of each standings line per position and sends a line when that text changes.
 * View notifications arrive in OnNotifyData, which picks a Side (the stores, row lists and record
 * makers of one view) and lets OnViewData work on it. A row whose competitor has a pending passing
 * is turned into lines at once, and CheckSendNow sends the burst when both halves are there. Other
 * rows are only listed by id, and OnTimer makes and compares their lines later. Both paths go
 * through CheckLine and the same stores, which is what stops the tick from repeating a line
 * already sent in a burst.
 */
#include "server/datafeed/KelsantRaceQual.h"

#include <algorithm>

#include "client/RMComm.h"
#include "common/Parameters.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "kernel/QRVException.h"
#include "server/datafeed/KelsantHost.h"
#include "server/datafeed/KelsantRecord.h"
#include "server/datafeed/OutputStream.h"

namespace {

constexpr const char* kResultsView = "lgView_Results";
// "lgHeader_In_Lap" of a competitor without a best lap.
constexpr DWORD kNoBestLap = 0xFFFF;

// Keeps the first place of an id already listed, so a row that changes several times between two
// ticks is looked at once, in the order of first change.
void AddOnce(std::vector<DWORD>& ids, DWORD id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
}

void Remove(std::vector<DWORD>& ids, DWORD id) {
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

// A negative index means the view has no such column. The field helpers below turn the null into
// an empty field, so a record keeps its number of fields and the later ones do not shift.
const CRMCell* CellAt(const CRMViewRow& row, int column) {
    return column < 0 ? nullptr : row.GetCell(column);
}

// A bare field of the cell's text; empty when the view has no such column.
std::string BareCell(const CRMViewRow& row, int column) {
    const CRMCell* cell = CellAt(row, column);
    return cell != nullptr ? BareField(cell->GetText()) : std::string();
}

std::string QuotedCell(const CRMViewRow& row, int column) {
    const CRMCell* cell = CellAt(row, column);
    return Quoted(cell != nullptr ? cell->GetText() : std::string());
}

// A time field with 3 decimals (the no-time value shows as such); empty without the column.
std::string TimeCell(const CRMViewRow& row, int column) {
    const CRMCell* cell = CellAt(row, column);
    return Quoted(cell != nullptr ? GetTimeAsKSString(cell->GetTime(), 3) : std::string());
}

std::string SpeedCell(const CRMViewRow& row, int column) {
    const CRMCell* cell = CellAt(row, column);
    return cell != nullptr ? FormatSpeedField(cell->GetDouble()) : std::string();
}

// The best lap's number, "0" before the competitor has one.
std::string BestLapField(const CRMViewRow& row, int column) {
    const CRMCell* cell = CellAt(row, column);
    if (cell == nullptr)
        return {};
    // The test is on the cell's number, not its text: 0xFFFF gives "0", while a best lap set in
    // lap 12 gives the cell's own text.
    return cell->GetDWord() == kNoBestLap ? std::string("0") : BareField(cell->GetText());
}

}  // namespace

CKelsantRaceQual::CKelsantRaceQual(CKelsantHost* datafeed, CRMComm* client)
    : m_datafeed(datafeed), m_client(client) {
    QRV_TRY {
        Clear();
    }
    QRV_CATCH("CKelsantRaceQual::CKelsantRaceQual()")
}

// The observer base detaches from the views still held.
CKelsantRaceQual::~CKelsantRaceQual() = default;

// The flags and m_runId are set after OnDisconnect, because its Clear resets m_runId to kNoRun.
// Clear does not touch the three first-data flags, so they have to be set here for each new run.
void CKelsantRaceQual::OnConnect(DWORD runId) {
    QRV_TRY {
        if (runId == kNoRun)
            return;
        if (m_raceView != nullptr || m_bestLapView != nullptr)
            OnDisconnect();
        m_firstData = true;
        m_raceDataSeen = false;
        m_bestLapDataSeen = false;
        m_runId = runId;
        // Each view is kept before attaching: a view that has its columns reports them at once.
        CParameters bestLap("UniqueID", runId);
        bestLap.Add("SortType", 1);
        m_bestLapView = m_client->CreateView(kResultsView, 0, bestLap, 0);
        Attach(m_bestLapView);
        CParameters race("UniqueID", runId);
        race.Add("SortType", 0);
        m_raceView = m_client->CreateView(kResultsView, 0, race, 0);
        Attach(m_raceView);
    }
    QRV_CATCH("CKelsantRaceQual::OnConnect()")
}

// Clear comes last: it empties the two view pointers that the detaches need.
void CKelsantRaceQual::OnDisconnect() {
    QRV_TRY {
        // Flag 1: the server stops the views and the client frees them.
        if (m_bestLapView != nullptr)
            Detach(m_bestLapView, 1);
        if (m_raceView != nullptr)
            Detach(m_raceView, 1);
        Clear();
    }
    QRV_CATCH("CKelsantRaceQual::OnDisconnect()")
}

// Only forgets the pointers, without detaching; a caller that still holds views must detach first,
// as OnDisconnect does. The first-data flags and the output stream stay as they are.
void CKelsantRaceQual::Clear() {
    QRV_TRY {
        m_linesG.clear();
        m_linesH.clear();
        m_linesSP.clear();
        m_linesSR.clear();
        m_pending.clear();
        m_raceRowsToCheck.clear();
        m_bestLapRowsToCheck.clear();
        m_bestLapRowsForSP.clear();
        m_raceRowsForSR.clear();
        m_tiedRows.clear();
        m_raceView = nullptr;
        m_bestLapView = nullptr;
        m_runId = kNoRun;
    }
    QRV_CATCH("CKelsantRaceQual::Clear()")
}

// The stored lines, row lists and pending passings are kept. Until a new connect, OnTimer finds no
// view for the listed ids and drops them.
void CKelsantRaceQual::OnSubjectRemoved(CRMView* view) {
    if (view == m_raceView)
        m_raceView = nullptr;
    if (view == m_bestLapView)
        m_bestLapView = nullptr;
}

// The indexes belong to one view each, so the same header name is looked up separately for both.
// While a view's position column is unknown, OnNotifyData ignores its data.
void CKelsantRaceQual::OnNotifyStructure(CRMView* view) {
    QRV_TRY {
        if (view == nullptr)
            return;
        if (view == m_raceView) {
            m_race.pos = view->ColumnFind("lgHeader_Pos");
            m_race.number = view->ColumnFind("lgHeader_No");
            m_race.laps = view->ColumnFind("lgHeader_Laps");
            m_race.totalTime = view->ColumnFind("lgHeader_TotalTm");
            m_race.lastTime = view->ColumnFind("lgHeader_LastTm");
            m_race.lastSpeed = view->ColumnFind("lgHeader_LastSpd");
        } else if (view == m_bestLapView) {
            m_bestLap.pos = view->ColumnFind("lgHeader_Pos");
            m_bestLap.number = view->ColumnFind("lgHeader_No");
            m_bestLap.inLap = view->ColumnFind("lgHeader_In_Lap");
            m_bestLap.bestTime = view->ColumnFind("lgHeader_BestTm");
            m_bestLap.bestSpeed = view->ColumnFind("lgHeader_BestSpd");
        }
    }
    QRV_CATCH("CKelsantRaceQual::OnNotifyStructure()")
}

void CKelsantRaceQual::OnNotifyData(ENotifyKind kind, CRMView* view) {
    QRV_TRY {
        if (view != nullptr && view == m_raceView && m_race.pos >= 0) {
            OnViewData(kind, *view, RaceSide());
        } else if (view != nullptr && view == m_bestLapView && m_bestLap.pos >= 0) {
            // Before the rows are handled, so that a new tie holds the output ahead of any burst
            // that these same rows complete.
            CheckTieOnLaptime();
            OnViewData(kind, *view, BestLapSide());
        }
        if (m_firstData && m_raceDataSeen && m_bestLapDataSeen) {
            // Reset before Refresh, so the resend happens once per connect even if sending leads
            // back here. Refresh sends just what the stores hold; rows still listed for checking
            // follow on the next tick.
            m_firstData = false;
            m_raceDataSeen = false;
            m_bestLapDataSeen = false;
            Refresh();
        }
    }
    QRV_CATCH("CKelsantRaceQual::OnNotifyData()")
}

// The initialisers must follow the member order of Side. Several neighbours have the same type
// (both stores, both row lists, both record members), so a swap would compile and mix up $G and
// $SR. The $SR setting is read anew for each notification, so a change applies from the next one.
CKelsantRaceQual::Side CKelsantRaceQual::RaceSide() {
    return {m_race.pos,
            &m_linesG,
            &m_linesSR,
            &m_raceRowsToCheck,
            &m_raceRowsForSR,
            &m_raceDataSeen,
            GetEnableSR(),
            &PendingPassing::recordG,
            &PendingPassing::recordSR,
            &CKelsantRaceQual::MakeRecordG,
            &CKelsantRaceQual::MakeRecordSR};
}

// Must mirror RaceSide entry by entry; OnViewData uses both without knowing which view it serves.
CKelsantRaceQual::Side CKelsantRaceQual::BestLapSide() {
    return {m_bestLap.pos,
            &m_linesH,
            &m_linesSP,
            &m_bestLapRowsToCheck,
            &m_bestLapRowsForSP,
            &m_bestLapDataSeen,
            GetEnableSP(),
            &PendingPassing::recordH,
            &PendingPassing::recordSP,
            &CKelsantRaceQual::MakeRecordH,
            &CKelsantRaceQual::MakeRecordSP};
}

// Example: competitor 7 has a pending $J. Its race row changes: $G is made and stored, $H is still
// missing, nothing is sent. Its best-lap row changes: $H is made and CheckSendNow sends $J, $G and
// $H, with $SR and $SP if they were made. If a tick falls in between, it finds the $G text equal
// to the stored one and sends nothing.
void CKelsantRaceQual::OnViewData(ENotifyKind kind, CRMView& view, const Side& side) {
    QRV_TRY {
        if (kind == ENotifyKind::Remove) {
            for (const auto& row : view.GetRemovedRows()) {
                if (row->GetRowID() == CRMViewRow::kOwnRow)
                    continue;
                Remove(*side.rowsToCheck, row->GetRowID());
                Remove(*side.rowsForSpeed, row->GetRowID());
                // With the text forgotten, the next row checked at this position counts as new and
                // its line is sent, even if it reads the same.
                side.lines->erase(row->GetPosition());
                side.speedLines->erase(row->GetPosition());
            }
            // Leaves before dataSeen is set: a removal does not count as a view's first data.
            return;
        }
        *side.dataSeen = m_firstData;
        // Copied: sending may reach code that changes the view's lists.
        const std::vector<CRMViewRow*> rows =
            kind == ENotifyKind::All ? view.GetRows() : view.GetChangedRows();
        for (const CRMViewRow* row : rows) {
            const DWORD id = row->GetRowID();
            if (id == CRMViewRow::kOwnRow)
                continue;
            auto found = m_pending.find(id);
            PendingPassing* pending = found != m_pending.end() ? &found->second : nullptr;
            if (pending != nullptr) {
                // The store learns the line, which goes out with the passing.
                pending->*side.line = (this->*side.make)(*row);
                CheckLine(*side.lines, *row, *(pending->*side.line));
            }
            // Listed even when the passing already carries the line; the store knows that text by
            // now, so the tick sends it again only if the row has changed since.
            AddOnce(*side.rowsToCheck, id);
            const CRMCell* pos = CellAt(*row, side.pos);
            // The limit applies to the position shown in the cell, whereas the stores are keyed by
            // the row's GetPosition().
            if (side.enableSpeed != 0 && pos != nullptr && IsWithinLines(pos->GetInteger())) {
                if (pending != nullptr) {
                    pending->*side.speedLine = (this->*side.makeSpeed)(*row);
                    CheckLine(*side.speedLines, *row, *(pending->*side.speedLine));
                } else {
                    AddOnce(*side.rowsForSpeed, id);
                }
            }
            // Must be the last use of pending in the loop: when the burst is sent, the map entry
            // behind the pointer is gone. The speed line is made before this call, so it can leave
            // with the burst.
            if (pending != nullptr)
                CheckSendNow(id, *pending);
        }
    }
    QRV_CATCH("CKelsantRaceQual::OnViewData()")
}

// The new entry starts without lines, so only row changes that arrive after this call can complete
// it. Changes that came earlier go out with the tick.
void CKelsantRaceQual::PassingReceived(DWORD competitorId, const std::string& text) {
    QRV_TRY {
        if (competitorId == 0xFFFFFFFF)
            return;
        // Only the latest passing of a competitor waits: an older one is dropped with its lines.
        PendingPassing pending;
        pending.recordJ = text;
        m_pending[competitorId] = std::move(pending);
    }
    QRV_CATCH("CKelsantRaceQual::PassingReceived()")
}

// $SR and $SP are not waited for; they are sent if present. The parameter refers to an entry of
// m_pending and is invalid after a send.
void CKelsantRaceQual::CheckSendNow(DWORD competitorId, PendingPassing& pending) {
    QRV_TRY {
        if (!pending.recordG || !pending.recordH)
            return;
        // Taken out first, so that nothing the sends reach can meet it half sent.
        const PendingPassing burst = std::move(pending);
        m_pending.erase(competitorId);
        Send(burst.recordJ);
        Send(*burst.recordG);
        if (burst.recordSR)
            Send(*burst.recordSR);
        Send(*burst.recordH);
        if (burst.recordSP)
            Send(*burst.recordSP);
    }
    QRV_CATCH("CKelsantRaceQual::CheckSendNow()")
}

void CKelsantRaceQual::OnTimer() {
    QRV_TRY {
        auto check = [this](std::vector<DWORD>& ids, CRMView* view,
                            std::optional<std::string> (CKelsantRaceQual::*checkRecord)(const CRMViewRow&)) {
            // The list is taken over and emptied before anything is sent, so ids added during the
            // sends wait for the next tick instead of disturbing this loop. The clear is needed
            // because a moved-from vector has no guaranteed content.
            const std::vector<DWORD> taken = std::move(ids);
            ids.clear();
            for (DWORD id : taken) {
                const CRMViewRow* row = view != nullptr ? view->RowFind(id) : nullptr;
                // The id is not put back: a row that has left the view is dropped from the check.
                if (row == nullptr)
                    continue;
                if (std::optional<std::string> text = (this->*checkRecord)(*row))
                    Send(*text);
            }
        };
        check(m_raceRowsToCheck, m_raceView, &CKelsantRaceQual::CheckRecordG);
        check(m_bestLapRowsToCheck, m_bestLapView, &CKelsantRaceQual::CheckRecordH);
        check(m_bestLapRowsForSP, m_bestLapView, &CKelsantRaceQual::CheckRecordSP);
        check(m_raceRowsForSR, m_raceView, &CKelsantRaceQual::CheckRecordSR);
    }
    QRV_CATCH("CKelsantRaceQual::OnTimer()")
}

// Reads the stores only and leaves them unchanged, so a refresh does not cause the next tick to
// send the same lines again.
void CKelsantRaceQual::Refresh() {
    QRV_TRY {
        SendStore(m_linesH);
        SendStore(m_linesG);
        SendStore(m_linesSP);
        SendStore(m_linesSR);
    }
    QRV_CATCH("CKelsantRaceQual::Refresh()")
}

// A competitor usually stands at different positions in the two views. Third in the race and fifth
// on best lap, it needs $G and $SR from position 3 but $H and $SP from position 5. If one of the
// four is not stored, none is sent.
void CKelsantRaceQual::RefreshCompetitor(DWORD rowId) {
    QRV_TRY {
        // The stores are kept by position: the competitor's positions are those of its rows.
        const CRMViewRow* race = m_raceView != nullptr ? m_raceView->RowFind(rowId) : nullptr;
        const CRMViewRow* bestLap = m_bestLapView != nullptr ? m_bestLapView->RowFind(rowId) : nullptr;
        if (race == nullptr || bestLap == nullptr)
            return;
        const auto g = m_linesG.find(race->GetPosition());
        const auto h = m_linesH.find(bestLap->GetPosition());
        const auto sp = m_linesSP.find(bestLap->GetPosition());
        const auto sr = m_linesSR.find(race->GetPosition());
        if (g == m_linesG.end() || h == m_linesH.end() || sp == m_linesSP.end() || sr == m_linesSR.end())
            return;
        // Copies: a send must not see the stores change under it.
        const std::string lines[] = {g->second, h->second, sp->second, sr->second};
        for (const std::string& line : lines)
            Send(line);
    }
    QRV_CATCH("CKelsantRaceQual::RefreshCompetitor()")
}

std::string CKelsantRaceQual::GetCarNumber(DWORD competitorId) {
    QRV_TRY {
        const CRMViewRow* row = m_raceView != nullptr ? m_raceView->RowFind(competitorId) : nullptr;
        const CRMCell* cell = row != nullptr ? CellAt(*row, m_race.number) : nullptr;
        return cell != nullptr ? cell->GetText() : std::string();
    }
    QRV_CATCH("CKelsantRaceQual::GetCarNumber()")
}

// Looks at all rows of the view, not just the changed ones, since a changed row can tie with one
// that did not change. Example: A and B share a best time, so both are noted and the output is
// held. C then reaches the same time: C is new, so it is held again. A further notification with
// the same three does nothing.
void CKelsantRaceQual::CheckTieOnLaptime() {
    QRV_TRY {
        CRun* run = m_runId != kNoRun ? m_client->RunFind(m_runId) : nullptr;
        if (run == nullptr || (run->GetFlags() & kRunFlagSingleCarQualifying) == 0 ||
            (run->GetFlags() & kRunFlagRunning) == 0 || m_bestLapView == nullptr || m_bestLap.bestTime < 0)
            return;
        // Equal best times, whatever order the rows stand in: every competitor of such a group is
        // tied (in best-lap order they are neighbours).
        std::map<INT64, std::vector<DWORD>> byTime;
        for (const CRMViewRow* row : m_bestLapView->GetRows()) {
            const CRMCell* cell =
                row->GetRowID() != CRMViewRow::kOwnRow ? CellAt(*row, m_bestLap.bestTime) : nullptr;
            // Competitors without a best time are left out; otherwise they would all share the
            // no-time value and count as tied.
            if (cell != nullptr && cell->GetTime() != QRVTIME_NONE)
                byTime[cell->GetTime()].push_back(row->GetRowID());
        }
        bool newTie = false;
        for (const auto& [time, ids] : byTime) {
            if (ids.size() < 2)
                continue;
            for (DWORD id : ids)
                if (std::find(m_tiedRows.begin(), m_tiedRows.end(), id) == m_tiedRows.end()) {
                    // Ids stay here until Clear, so a competitor whose tie is broken and who ties
                    // again later does not trigger a second hold.
                    m_tiedRows.push_back(id);
                    newTie = true;
                }
        }
        if (newTie) {
            // Called once per check, however many groups or competitors are new. The ids are
            // already noted, so a call that leads back here finds no new tie.
            m_datafeed->HoldOutputStream();
            m_datafeed->TieDetected();
        }
    }
    QRV_CATCH("CKelsantRaceQual::CheckTieOnLaptime()")
}

std::string CKelsantRaceQual::MakeRecordG(const CRMViewRow& row) const {
    QRV_TRY {
        return KSRecord("G", {BareCell(row, m_race.pos), QuotedCell(row, m_race.number),
                              BareCell(row, m_race.laps), TimeCell(row, m_race.totalTime)});
    }
    QRV_CATCH("CKelsantRaceQual::MakeRecordG()")
}

// Begins with the same three fields as $G but carries the last lap's time and speed in place of
// the total time.
std::string CKelsantRaceQual::MakeRecordSR(const CRMViewRow& row) const {
    QRV_TRY {
        return KSRecord(
            "SR", {BareCell(row, m_race.pos), QuotedCell(row, m_race.number), BareCell(row, m_race.laps),
                   TimeCell(row, m_race.lastTime), SpeedCell(row, m_race.lastSpeed)});
    }
    QRV_CATCH("CKelsantRaceQual::MakeRecordSR()")
}

std::string CKelsantRaceQual::MakeRecordH(const CRMViewRow& row) const {
    QRV_TRY {
        return KSRecord("H", {BareCell(row, m_bestLap.pos), QuotedCell(row, m_bestLap.number),
                              BestLapField(row, m_bestLap.inLap), TimeCell(row, m_bestLap.bestTime)});
    }
    QRV_CATCH("CKelsantRaceQual::MakeRecordH()")
}

// The first four fields equal those of $H; only the best lap's speed is added. A change to either
// record's shared fields therefore has to be made in both.
std::string CKelsantRaceQual::MakeRecordSP(const CRMViewRow& row) const {
    QRV_TRY {
        return KSRecord("SP", {BareCell(row, m_bestLap.pos), QuotedCell(row, m_bestLap.number),
                               BestLapField(row, m_bestLap.inLap), TimeCell(row, m_bestLap.bestTime),
                               SpeedCell(row, m_bestLap.bestSpeed)});
    }
    QRV_CATCH("CKelsantRaceQual::MakeRecordSP()")
}

// Example: the first text for position 3 is stored and returned. The same text again returns none.
// When the lap count in it changes, the new text replaces the old one and is returned. If two
// competitors swap positions, both texts differ because the car number is part of them, so both
// lines go out.
std::optional<std::string> CKelsantRaceQual::CheckLine(LineStore& store, const CRMViewRow& row,
                                                       std::string text) {
    auto [at, added] = store.try_emplace(row.GetPosition(), text);
    if (added)
        return text;
    if (at->second == text)
        return std::nullopt;
    at->second = text;
    return text;
}

// This and the three below update the store as well as compare, so the caller must send the text
// returned; a second call with the same row returns none.
std::optional<std::string> CKelsantRaceQual::CheckRecordG(const CRMViewRow& row) {
    QRV_TRY {
        return CheckLine(m_linesG, row, MakeRecordG(row));
    }
    QRV_CATCH("CKelsantRaceQual::CheckRecordG()")
}

std::optional<std::string> CKelsantRaceQual::CheckRecordH(const CRMViewRow& row) {
    QRV_TRY {
        return CheckLine(m_linesH, row, MakeRecordH(row));
    }
    QRV_CATCH("CKelsantRaceQual::CheckRecordH()")
}

std::optional<std::string> CKelsantRaceQual::CheckRecordSP(const CRMViewRow& row) {
    QRV_TRY {
        return CheckLine(m_linesSP, row, MakeRecordSP(row));
    }
    QRV_CATCH("CKelsantRaceQual::CheckRecordSP()")
}

std::optional<std::string> CKelsantRaceQual::CheckRecordSR(const CRMViewRow& row) {
    QRV_TRY {
        return CheckLine(m_linesSR, row, MakeRecordSR(row));
    }
    QRV_CATCH("CKelsantRaceQual::CheckRecordSR()")
}

// Positions count from 1: with 3 lines set, 1 to 3 qualify, while 0 and 4 do not. Without an
// output stream no position does.
bool CKelsantRaceQual::IsWithinLines(int position) const {
    return m_outputStream != nullptr && position >= 1 && position <= m_outputStream->GetNumberOfLines();
}

int CKelsantRaceQual::GetEnableSP() const {
    return m_outputStream != nullptr ? m_outputStream->GetSendSP() : 0;
}

int CKelsantRaceQual::GetEnableSR() const {
    return m_outputStream != nullptr ? m_outputStream->GetSendSR() : 0;
}

void CKelsantRaceQual::Send(const std::string& text) {
    m_datafeed->SendKSString(kKSClassData, text);
}

// The map is ordered by its key, so the lines go out from the lowest position up.
void CKelsantRaceQual::SendStore(const LineStore& store) {
    // A copy: the store must not change under the walk.
    const LineStore lines = store;
    for (const auto& [position, text] : lines)
        Send(text);
}
