// CKelsantPassings: the passings monitor. Every lap row of the run being timed that is a
// competitor's passing becomes one $J record, handed to the race and qualifying monitor, which
// sends it with the competitor's new standings. Photocell and manual passings without a
// competitor wait until they are assigned to one.
//
// Ownership: the datafeed module owns the monitor; the host, the result-manager client and the
// race monitor outlive it. The lap view belongs to the client. Threads: the datafeed module's
// thread only.
#pragma once

#include <string>
#include <vector>

#include "client/RMLapView.h"
#include "platform/Types.h"

class CKelsantHost;
class CKelsantRaceQual;
class CRMComm;

class CKelsantPassings : public CRMLapViewObserver {
public:
    CKelsantPassings(CKelsantHost* datafeed, CRMComm* client, CKelsantRaceQual* raceMonitor);
    ~CKelsantPassings() override;

    // Follows the run's lap view (0xFFFFFFFF: none) / leaves it.
    void OnConnect(DWORD runId);
    void OnDisconnect();

    void OnNotifyAll(CRMLapView* lapView) override;
    void OnNotifyAdd(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnNotifyModify(CRMLapView* lapView, const std::vector<CRMLapViewRow*>& rows) override;
    void OnNotifyRemove(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnNotifyClear(CRMLapView* lapView) override;

private:
    CKelsantHost* m_datafeed;
    CRMComm* m_client;
    CKelsantRaceQual* m_raceMonitor;
};
