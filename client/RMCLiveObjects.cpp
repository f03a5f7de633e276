/*
 * Passes a client run's changes on to the client data root, while the track, event and merge
 * classes add only construction and destruction here. Both run hooks do nothing until the data
 * root pointer is set.
 */
#include "client/RMCLiveObjects.h"

#include "client/RMComm.h"
#include "client/RMData.h"
#include "kernel/QRVException.h"

CRMCTrack::CRMCTrack(CBaseModule* module) : CTrack(module) {}
CRMCTrack::~CRMCTrack() = default;

CRMCEvent::CRMCEvent(CBaseModule* module) : Cevent(module) {}
CRMCEvent::~CRMCEvent() = default;

CRMCRun::CRMCRun(CBaseModule* module) : CRun(module) {}
CRMCRun::~CRMCRun() = default;

// The pointer is chosen once, before the broadcast, so each observer gets the same answer: this
// run if it is active, otherwise null.
void CRMCRun::OnActiveRunChanged() {
    QRV_TRY {
        if (m_rmData == nullptr)
            return;
        CRun* active = IsRunning() ? this : nullptr;
        m_rmData->ForEachObserver(
            [active](CRMCommObserver& observer) { observer.OnActiveRunChanged(active); });
    }
    QRV_CATCH("CRMCRun::OnActiveRunChanged()")
}

void CRMCRun::OnClearAllPassings() {
    QRV_TRY {
        if (m_rmData != nullptr)
            m_rmData->OnClearAllPassings(GetID());
    }
    QRV_CATCH("CRMCRun::OnClearAllPassings()")
}

CRMCMerge::CRMCMerge(CBaseModule* module) : CMerge(module) {}
CRMCMerge::~CRMCMerge() = default;
