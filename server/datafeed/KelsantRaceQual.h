// CKelsantRaceQual: the race and qualifying monitor. It sends the standings of the run being
// timed: $G lines in race order, $H lines in best-lap order, $SR and $SP lines for the first
// positions when switched on, and each passing's $J (handed over by the passings monitor) in one
// burst with that competitor's new lines. In single-car qualifying a tie on best lap time holds
// the output.
//
// It follows two copies of the run's "lgView_Results" in the datafeed's result-manager client:
// the race view ("SortType" 0) and the best-lap view ("SortType" 1). Lines are remembered per
// position (the row's position word), so a line goes out only when the text for its position
// changed: with a passing (the $J waits until both of the competitor's rows changed, then
// $J $G [$SR] $H [$SP] leave together), or otherwise on the next timer tick. Once both views have
// delivered their first data after a connect, every stored line is sent once.
//
// Rows are kept by row id (the competitor's id), never by pointer: the rows to look at on the
// next tick, the tied rows, the pending passings. A row the view no longer holds is skipped.
//
// Tie hold: while the run is active and a single-car qualifying, two or more competitors with the
// same best lap time are a tie; each competitor joining a tie holds the output and tells every
// subscriber once (CKelsantHost::HoldOutputStream, then TieDetected) until the monitor is cleared.
//
// Ownership: the datafeed module owns the monitor; the host, the result-manager client and the
// output stream outlive it. The views belong to the client; the monitor detaches from them (the
// server lets them go) on OnDisconnect and on destruction. Threads: the datafeed module's thread
// only; no locks.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/RMView.h"
#include "platform/Types.h"

class CKelsantHost;
class COutputStream;
class CRMComm;

class CKelsantRaceQual : public CRMViewObserver {
public:
    static constexpr DWORD kNoRun = 0xFFFFFFFF;

    // A passing's $J that waits for the competitor's new lines; a line is none until made.
    struct PendingPassing {
        std::string recordJ;
        std::optional<std::string> recordG;
        std::optional<std::string> recordH;
        std::optional<std::string> recordSP;
        std::optional<std::string> recordSR;
    };

    // The columns each line is made of, by index in its view (-1: the view has none).
    struct RaceColumns {
        int pos = -1;
        int number = -1;
        int laps = -1;
        int totalTime = -1;
        int lastTime = -1;
        int lastSpeed = -1;
    };
    struct BestLapColumns {
        int pos = -1;
        int number = -1;
        int inLap = -1;
        int bestTime = -1;
        int bestSpeed = -1;
    };

    CKelsantRaceQual(CKelsantHost* datafeed, CRMComm* client);
    // Detaches from the views it still holds.
    ~CKelsantRaceQual() override;

    // The output stream whose $SP, $SR and number-of-lines settings the monitor reads each time it
    // needs them; set by the datafeed module once it has created it. None reads as all off.
    void SetOutputStream(COutputStream* outputStream) { m_outputStream = outputStream; }

    // Follows the run (kNoRun: nothing) / leaves it (detaches from both views, then Clear).
    void OnConnect(DWORD runId);
    void OnDisconnect();
    // Forgets every stored line, pending passing, row list and tied row, both views and the run.
    // Column indexes stay.
    void Clear();
    // Every timer tick of the datafeed module (200 ms): sends the lines that changed.
    void OnTimer();
    // Resends every stored line: $H, $G, $SP, $SR, each by ascending position.
    void Refresh();
    // The information monitor sent the competitor's $A or $COMP: its stored $G, $H, $SP and $SR
    // go again, found through the competitor's rows in the two views, when all four are stored.
    void RefreshCompetitor(DWORD rowId);
    // A passing's $J record from the passings monitor (competitor id 0xFFFFFFFF: dropped). Only
    // a competitor's latest passing waits.
    void PassingReceived(DWORD competitorId, const std::string& text);
    // The competitor's number in the race view; "" when it has no row there.
    std::string GetCarNumber(DWORD competitorId);

    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    // The client deletes its views when the link is lost: forget them.
    void OnSubjectRemoved(CRMView* view) override;

    // The line of one row (from the race view for $G and $SR, the best-lap view for $H and $SP).
    std::string MakeRecordG(const CRMViewRow& row) const;
    std::string MakeRecordH(const CRMViewRow& row) const;
    std::string MakeRecordSP(const CRMViewRow& row) const;
    std::string MakeRecordSR(const CRMViewRow& row) const;
    // The line's text when it is new or changed for the row's position (the store learns it);
    // none when equal. Never sends.
    std::optional<std::string> CheckRecordG(const CRMViewRow& row);
    std::optional<std::string> CheckRecordH(const CRMViewRow& row);
    std::optional<std::string> CheckRecordSP(const CRMViewRow& row);
    std::optional<std::string> CheckRecordSR(const CRMViewRow& row);

    CRMView* GetRaceView() const { return m_raceView; }
    CRMView* GetBestLapView() const { return m_bestLapView; }
    const std::map<DWORD, PendingPassing>& GetPendingPassings() const { return m_pending; }
    const std::vector<DWORD>& GetTiedRows() const { return m_tiedRows; }

private:
    using LineStore = std::map<WORD, std::string>;

    // Sends a pending passing once both its $G and $H are made, and forgets it.
    void CheckSendNow(DWORD competitorId, PendingPassing& pending);
    // Looks for new competitors in a tie on best lap time (single-car qualifying only).
    void CheckTieOnLaptime();
    // What a view's rows make: the race view $G and $SR lines, the best-lap view $H and $SP.
    struct Side {
        int pos;
        LineStore* lines;
        LineStore* speedLines;
        std::vector<DWORD>* rowsToCheck;
        std::vector<DWORD>* rowsForSpeed;
        bool* dataSeen;
        int enableSpeed;
        std::optional<std::string> PendingPassing::*line;
        std::optional<std::string> PendingPassing::*speedLine;
        std::string (CKelsantRaceQual::*make)(const CRMViewRow&) const;
        std::string (CKelsantRaceQual::*makeSpeed)(const CRMViewRow&) const;
    };
    Side RaceSide();
    Side BestLapSide();
    // The rows of one view's notification (its position column known).
    void OnViewData(ENotifyKind kind, CRMView& view, const Side& side);
    // Whether a row at view position `position` (its "lgHeader_Pos" value) gets $SR or $SP lines.
    bool IsWithinLines(int position) const;
    int GetEnableSP() const;
    int GetEnableSR() const;
    static std::optional<std::string> CheckLine(LineStore& store, const CRMViewRow& row, std::string text);
    void Send(const std::string& text);
    void SendStore(const LineStore& store);

    CKelsantHost* m_datafeed;
    CRMComm* m_client;
    COutputStream* m_outputStream = nullptr;

    // A refresh follows the first data of both views after a connect.
    bool m_firstData = false;
    bool m_raceDataSeen = false;
    bool m_bestLapDataSeen = false;

    CRMView* m_raceView = nullptr;
    CRMView* m_bestLapView = nullptr;
    // Looked up by id when needed: the run may leave the mirror before the monitor is told.
    DWORD m_runId = kNoRun;
    RaceColumns m_race;
    BestLapColumns m_bestLap;

    LineStore m_linesG;
    LineStore m_linesH;
    LineStore m_linesSP;
    LineStore m_linesSR;
    std::map<DWORD, PendingPassing> m_pending;
    // Row ids to look at on the next tick, each once.
    std::vector<DWORD> m_raceRowsToCheck;
    std::vector<DWORD> m_bestLapRowsToCheck;
    std::vector<DWORD> m_bestLapRowsForSP;
    std::vector<DWORD> m_raceRowsForSR;
    // Best-lap rows already found in a tie.
    std::vector<DWORD> m_tiedRows;
};
