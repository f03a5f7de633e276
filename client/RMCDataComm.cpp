/*
 * Supplies the client-side classes of track, event, run and merge wherever the base dispatcher
 * asks for a new object. Each factory method returns its object through a base-class pointer with
 * ownership passing to the caller, and gives it only the module; the link to the client data root
 * is not set here.
 */
#include "client/RMCDataComm.h"

#include "client/RMCLiveObjects.h"
#include "kernel/QRVException.h"

CRMCDataComm::CRMCDataComm(CBaseModule* module, CDataCallback* callback) : CDataComm(module, callback) {}

CRMCDataComm::~CRMCDataComm() = default;

std::unique_ptr<CTrack> CRMCDataComm::CreateTrack() {
    QRV_TRY {
        return std::make_unique<CRMCTrack>(GetModule());
    }
    QRV_CATCH("CRMCDataComm::CreateTrack()")
}

std::unique_ptr<Cevent> CRMCDataComm::CreateEvent() {
    QRV_TRY {
        return std::make_unique<CRMCEvent>(GetModule());
    }
    QRV_CATCH("CRMCDataComm::CreateEvent()")
}

std::unique_ptr<CRun> CRMCDataComm::CreateRun() {
    QRV_TRY {
        return std::make_unique<CRMCRun>(GetModule());
    }
    QRV_CATCH("CRMCDataComm::CreateRun()")
}

std::unique_ptr<CMerge> CRMCDataComm::CreateMerge() {
    QRV_TRY {
        return std::make_unique<CRMCMerge>(GetModule());
    }
    QRV_CATCH("CRMCDataComm::CreateMerge()")
}
