// CEventView ("lgView_Events"): the events and groups of the result manager's mirror, one row per
// event with the event's id as row id: id, track id, parent event id, name, short name, date,
// then one text column per custom event field. No parameters; built like CTrackView (without
// deleted events and "Def@ult Event Properties" at initialisation).
//
// Ownership and threads: see CBaseView; the mirror owns the events the rows point at.
#pragma once

#include "datamodel/Subjects.h"
#include "server/results/BaseView.h"

class CEventView : public CBaseView, public CEventsObserver {
public:
    CEventView(CBaseModule* module, CData* data);
    ~CEventView() override;

    void OnNotify(ENotifyKind kind, CBaseEvent* event) override;

protected:
    int OnInitialize() override;

private:
    int m_customFields = 0;
};

class CEventViewRow : public CBaseViewRow {
public:
    CEventViewRow(const CBaseEvent* event, int customFields);
    void UpdateRow(CData* data) override;

private:
    const CBaseEvent* m_event;
    int m_customFields;
};
