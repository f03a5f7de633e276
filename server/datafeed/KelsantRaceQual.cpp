#include "server/datafeed/KelsantRaceQual.h"

// FIXME: the race and qualifying monitor follows no run yet; the datafeed module already calls it.

CKelsantRaceQual::CKelsantRaceQual(CKelsantHost* datafeed, CRMComm* client)
    : m_datafeed(datafeed), m_client(client) {}

CKelsantRaceQual::~CKelsantRaceQual() = default;

void CKelsantRaceQual::OnConnect(DWORD /*runId*/) {}

void CKelsantRaceQual::OnDisconnect() {}

void CKelsantRaceQual::Clear() {}

void CKelsantRaceQual::OnTimer() {}

void CKelsantRaceQual::Refresh() {}

void CKelsantRaceQual::RefreshCompetitor(DWORD /*rowId*/) {}

void CKelsantRaceQual::PassingReceived(DWORD /*competitorId*/, const std::string& /*text*/) {}

std::string CKelsantRaceQual::GetCarNumber(DWORD /*competitorId*/) {
    return {};
}

void CKelsantRaceQual::OnNotifyStructure(CRMView* /*view*/) {}

void CKelsantRaceQual::OnNotifyData(int /*kind*/, CRMView* /*view*/) {}
