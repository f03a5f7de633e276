// CRMEvent: an event (or group, or the competitor database) of the result manager's mirror. It
// passes every change that the data manager makes to it on to the result manager's clients:
//
//   49, 50  event added, modified (the event record)                 full and light clients
//   96, 97  competitors added, modified (event id, count, records)   full clients
//   98      competitors removed (event id, count, competitor ids)     full clients
//
// The competitors sent are those of the change being applied (the competitor container's lists of
// changed and removed competitors), one message per change. Events of the complete data set relay
// nothing.
//
// Ownership: the data root owns the event; the services outlive it.
// Threads: the result manager's thread, inside the mirror's handling of a data-manager message.
#pragma once

#include "datamodel/Event.h"

class CRMServices;

class CRMEvent : public Cevent {
public:
    explicit CRMEvent(CRMServices& services);
    ~CRMEvent() override;

    // The message handler stays reachable beside the hook of the same name below.
    using Cevent::OnAddEvent;

protected:
    void OnAddEvent() override;
    void OnEndModifyEvent() override;
    void OnAddCompetitors() override;
    void OnModifyCompetitors() override;
    void OnRemoveCompetitors() override;

private:
    CRMServices& m_services;
};
