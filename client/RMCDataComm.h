// CRMCDataComm: the data dispatcher of a result-manager client (consoles, the feed plug-in, the
// datafeed). It is the data model's dispatcher (CDataComm) making the client kinds of live
// objects: a CRMCTrack for every track, a CRMCEvent for every event, a CRMCRun for every run and
// a CRMCMerge for every merge, each with the hosting module.
//
// Ownership: the client data root owns the dispatcher, the dispatcher owns the data root; the
// module and the callback are not owned and outlive it.
// Threads: the thread that runs the hosting module; no locks.
#pragma once

#include "datamodel/DataComm.h"

class CRMCDataComm : public CDataComm {
public:
    CRMCDataComm(CBaseModule* module, CDataCallback* callback);
    ~CRMCDataComm() override;

    std::unique_ptr<CTrack> CreateTrack() override;
    std::unique_ptr<Cevent> CreateEvent() override;
    std::unique_ptr<CRun> CreateRun() override;
    std::unique_ptr<CMerge> CreateMerge() override;
};
