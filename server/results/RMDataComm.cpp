#include "server/results/RMDataComm.h"

#include "kernel/QRVException.h"
#include "server/results/MergeTable.h"
#include "server/results/RMEvent.h"
#include "server/results/RMMerge.h"
#include "server/results/RMRun.h"
#include "server/results/RMServices.h"
#include "server/results/RMTrack.h"
#include "server/results/ResultTable.h"

CRMDataComm::CRMDataComm(CRMServices& services, CDataCallback* callback)
    : CDataComm(services.GetModule(), callback), m_services(services) {}

CRMDataComm::~CRMDataComm() = default;

std::unique_ptr<CTrack> CRMDataComm::CreateTrack() {
    QRV_TRY {
        return std::make_unique<CRMTrack>(m_services);
    }
    QRV_CATCH("CRMDataComm::CreateTrack()")
}

std::unique_ptr<Cevent> CRMDataComm::CreateEvent() {
    QRV_TRY {
        return std::make_unique<CRMEvent>(m_services);
    }
    QRV_CATCH("CRMDataComm::CreateEvent()")
}

std::unique_ptr<CRun> CRMDataComm::CreateRun() {
    QRV_TRY {
        return std::make_unique<CResultTable>(m_services);
    }
    QRV_CATCH("CRMDataComm::CreateRun()")
}

std::unique_ptr<CMerge> CRMDataComm::CreateMerge() {
    QRV_TRY {
        return std::make_unique<CMergeTable>(m_services);
    }
    QRV_CATCH("CRMDataComm::CreateMerge()")
}
