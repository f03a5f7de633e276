#include "server/datafeed/KelsantPassings.h"

// FIXME: the passings monitor follows no lap view yet; the datafeed module already calls it.

CKelsantPassings::CKelsantPassings(CKelsantHost* datafeed, CRMComm* client, CKelsantRaceQual* raceMonitor)
    : m_datafeed(datafeed), m_client(client), m_raceMonitor(raceMonitor) {}

CKelsantPassings::~CKelsantPassings() = default;

void CKelsantPassings::OnConnect(DWORD /*runId*/) {}

void CKelsantPassings::OnDisconnect() {}

void CKelsantPassings::OnNotifyAll(CRMLapView* /*lapView*/) {}

void CKelsantPassings::OnNotifyAdd(CRMLapView* /*lapView*/, CRMLapViewRow* /*row*/) {}

void CKelsantPassings::OnNotifyModify(CRMLapView* /*lapView*/, const std::vector<CRMLapViewRow*>& /*rows*/) {}

void CKelsantPassings::OnNotifyRemove(CRMLapView* /*lapView*/, CRMLapViewRow* /*row*/) {}

void CKelsantPassings::OnNotifyClear(CRMLapView* /*lapView*/) {}
