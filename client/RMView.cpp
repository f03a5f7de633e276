#include "client/RMView.h"

#include "kernel/Message.h"
#include "kernel/QRVException.h"

CRMView::CRMView(const std::string& name, DWORD id, int privateFlag, int groupRows,
                 const CParameters& parameters, CRMData* data, CBaseModule* module)
    : m_name(name),
      m_id(id),
      m_private(privateFlag),
      m_groupRows(groupRows),
      m_parameters(parameters),
      m_data(data),
      m_module(module) {}

CRMView::~CRMView() = default;

bool CRMView::CompareParameters(const CParameters& parameters) const {
    QRV_TRY {
        return m_parameters == parameters;
    }
    QRV_CATCH("CRMView::CompareParameters()")
}

// FIXME: the structure and the rows are read once the view keeps its columns and rows.
void CRMView::MessageToViewStructure(CMessage& /*message*/) {}
void CRMView::OnAllRows(CMessage& /*message*/) {}
void CRMView::OnAddRows(CMessage& /*message*/) {}
void CRMView::OnModifyRows(CMessage& /*message*/) {}
void CRMView::OnRemoveRows(CMessage& /*message*/) {}
