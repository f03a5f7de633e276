// CKelsantRaceQual: the race and qualifying monitor. It sends the standings of the run being
// timed: $G lines in race order, $H lines in best-lap order, $SR and $SP lines for the first
// positions when switched on, and each passing's $J (handed over by the passings monitor) in one
// burst with that competitor's new lines. In single-car qualifying a tie on best lap time holds
// the output.
//
// Ownership: the datafeed module owns the monitor; the host, the result-manager client and the
// output stream outlive it. Threads: the datafeed module's thread only.
#pragma once

#include <string>

#include "client/RMView.h"
#include "platform/Types.h"

class CKelsantHost;
class COutputStream;
class CRMComm;

class CKelsantRaceQual : public CRMViewObserver {
public:
    CKelsantRaceQual(CKelsantHost* datafeed, CRMComm* client);
    ~CKelsantRaceQual() override;

    // The output stream whose $SP, $SR and number-of-lines settings the monitor reads; set by the
    // datafeed module once it has created it.
    void SetOutputStream(COutputStream* outputStream) { m_outputStream = outputStream; }

    // Follows the run (0xFFFFFFFF: none) / leaves it.
    void OnConnect(DWORD runId);
    void OnDisconnect();
    // Forgets every stored line, pending passing and row list.
    void Clear();
    // Every timer tick of the datafeed module (200 ms): sends the lines that changed.
    void OnTimer();
    // Resends every stored line.
    void Refresh();
    // The information monitor sent the competitor's $A or $COMP: its lines go again.
    void RefreshCompetitor(DWORD rowId);
    // A passing's $J record from the passings monitor (competitor id 0xFFFFFFFF: dropped).
    void PassingReceived(DWORD competitorId, const std::string& text);
    // The competitor's number in the race view; "" when it has no row there.
    std::string GetCarNumber(DWORD competitorId);

    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(int kind, CRMView* view) override;

private:
    CKelsantHost* m_datafeed;
    CRMComm* m_client;
    COutputStream* m_outputStream = nullptr;
};
