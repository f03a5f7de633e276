#include "server/results/RMEvent.h"

#include "datamodel/DataCodes.h"
#include "kernel/QRVException.h"
#include "server/results/RMRelay.h"
#include "server/results/RMServices.h"

CRMEvent::CRMEvent(CRMServices& services) : Cevent(services.GetModule()), m_services(services) {}

CRMEvent::~CRMEvent() = default;

void CRMEvent::OnAddEvent() {
    QRV_TRY {
        m_services.Broadcast(DataMessage::kEventAdd, kToAllClients,
                             [&](CKXBuffer& body) { EventToMessage(body); });
    }
    QRV_CATCH("CRMEvent::OnAddEvent()")
}

void CRMEvent::OnEndModifyEvent() {
    QRV_TRY {
        m_services.Broadcast(DataMessage::kEventModify, kToAllClients,
                             [&](CKXBuffer& body) { EventToMessage(body); });
    }
    QRV_CATCH("CRMEvent::OnEndModifyEvent()")
}

void CRMEvent::OnAddCompetitors() {
    QRV_TRY {
        RMRelayCompetitors(m_services, DataMessage::kCompetitorsAdd, GetID(), *GetCompetitorContainer(),
                           false);
    }
    QRV_CATCH("CRMEvent::OnAddCompetitors()")
}

void CRMEvent::OnModifyCompetitors() {
    QRV_TRY {
        RMRelayCompetitors(m_services, DataMessage::kCompetitorsModify, GetID(), *GetCompetitorContainer(),
                           false);
    }
    QRV_CATCH("CRMEvent::OnModifyCompetitors()")
}

void CRMEvent::OnRemoveCompetitors() {
    QRV_TRY {
        RMRelayCompetitors(m_services, DataMessage::kCompetitorsRemove, GetID(), *GetCompetitorContainer(),
                           true);
    }
    QRV_CATCH("CRMEvent::OnRemoveCompetitors()")
}
