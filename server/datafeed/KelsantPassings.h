// CKelsantPassings: the passings monitor. Every lap row of the run being timed that is a
// competitor's passing becomes one $J record, handed to the race and qualifying monitor, which
// sends it with the competitor's new standings. Photocell and manual passings without a
// competitor wait until they are assigned to one: the first change that gives such a row a
// competitor makes its record; later changes make none.
//
// Rows are told by the lap view as they come: the rows loaded when the monitor attaches make no
// record, only rows added afterwards do. A transponder passing always makes a record (without a
// competitor the race monitor drops it). A waiting row is kept by its id; one that leaves the
// time order (claimed by a transponder passing, or gone) stops waiting.
//
// Ownership: the datafeed module owns the monitor; the host, the result-manager client and the
// race monitor outlive it. The lap view belongs to the client; the monitor detaches from it (the
// server stops its rows) on OnDisconnect and on destruction. Threads: the datafeed module's
// thread only; no locks.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "client/RMLapView.h"
#include "platform/Types.h"

class CKelsantHost;
class CKelsantRaceQual;
class CRMComm;

class CKelsantPassings : public CRMLapViewObserver {
public:
    static constexpr DWORD kNoRun = 0xFFFFFFFF;

    CKelsantPassings(CKelsantHost* datafeed, CRMComm* client, CKelsantRaceQual* raceMonitor);
    // The observer base detaches from the lap view still held.
    ~CKelsantPassings() override;

    // Follows the run's lap view (kNoRun: nothing) / leaves it and forgets the waiting rows.
    void OnConnect(DWORD runId);
    void OnDisconnect();

    void OnNotifyAll(CRMLapView* lapView) override;
    void OnNotifyAdd(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnNotifyModify(CRMLapView* lapView, const std::vector<CRMLapViewRow*>& rows) override;
    void OnNotifyRemove(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnNotifyClear(CRMLapView* lapView) override;
    // The client deletes its lap views when the link is lost: forget it.
    void OnSubjectRemoved(CRMLapView* lapView) override;

    // The $J record of a lap row, or "" when the row gives none now (a photocell or manual
    // passing without a competitor then starts to wait).
    std::string MakeRecordJ(const CRMLapViewRow& row);

    CRMLapView* GetLapView() const { return m_lapView; }
    const std::set<DWORD>& GetWaitingRows() const { return m_waiting; }

private:
    CKelsantHost* m_datafeed;
    CRMComm* m_client;
    CKelsantRaceQual* m_raceMonitor;
    CRMLapView* m_lapView = nullptr;
    // Row ids of photocell and manual passings that had no competitor when they were seen.
    std::set<DWORD> m_waiting;
};
