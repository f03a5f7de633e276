#include "client/RMLapView.h"

#include "datamodel/Run.h"
#include "kernel/Message.h"

CRMLapView::CRMLapView(CRun* run, int option, CRMData* data, CBaseModule* module)
    : m_runId(run != nullptr ? run->GetID() : QRV_NO_ID), m_option(option), m_data(data), m_module(module) {}

CRMLapView::~CRMLapView() = default;

// FIXME: the rows are read, cleared and sent once the lap view keeps them.
void CRMLapView::OnAllPassings(CMessage& /*message*/) {}
void CRMLapView::OnAddLapRow(CMessage& /*message*/) {}
void CRMLapView::OnModifyLapRows(CMessage& /*message*/) {}
void CRMLapView::OnClearAllPassings() {}
void CRMLapView::Synchronize() {}
