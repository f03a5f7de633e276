// CRMDataComm: the data link of the result manager's mirror. It is the data model's dispatcher
// (CDataComm) with the result manager's own kinds of live objects: a CRMTrack for every track, a
// CRMEvent for every event, a CResultTable for every run and a CRMMerge for every merge, each made
// with the module's services. Other kinds (tests, the merge computation) come from classes
// derived from this one.
//
// Ownership: the result manager owns the link, the link owns the data root; the services, the
// module and the callback outlive it.
// Threads: the result manager's thread; no locks.
#pragma once

#include "datamodel/DataComm.h"

class CRMServices;

class CRMDataComm : public CDataComm {
public:
    CRMDataComm(CRMServices& services, CDataCallback* callback);
    ~CRMDataComm() override;

    std::unique_ptr<CTrack> CreateTrack() override;
    std::unique_ptr<Cevent> CreateEvent() override;
    std::unique_ptr<CRun> CreateRun() override;
    std::unique_ptr<CMerge> CreateMerge() override;

protected:
    CRMServices& GetServices() const { return m_services; }

private:
    CRMServices& m_services;
};
