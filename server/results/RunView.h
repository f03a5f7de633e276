// CRunView ("lgView_Runs"): the runs of the result manager's mirror, one row per run with the
// run's id as row id: id, event id, name, the flag bits (running, has data, first passing counts,
// count during yellow, staggered start, start on green), type, minimum lap time, date and time,
// lap limit, time limit, preamble (the run's short name), the chain of events it belongs to
// ("Group, Event"), then one text column per custom run field. No parameters; built like
// CTrackView (without deleted runs and "Def@ult Run Properties" at initialisation).
//
// Ownership and threads: see CBaseView; the mirror owns the runs the rows point at.
#pragma once

#include <string>

#include "datamodel/Subjects.h"
#include "server/results/BaseView.h"

class CRunView : public CBaseView, public CRunsObserver {
public:
    CRunView(CBaseModule* module, CData* data);
    ~CRunView() override;

    void OnNotify(ENotifyKind kind, CBaseRun* run) override;

protected:
    int OnInitialize() override;

private:
    int m_customFields = 0;
};

class CRunViewRow : public CBaseViewRow {
public:
    CRunViewRow(const CBaseRun* run, int customFields);
    void UpdateRow(CData* data) override;

    // The names of the run's event and of its parents up to the top-level event, joined by
    // ", "; empty when the mirror lacks the run's event. The walk ends at a parent the mirror
    // lacks and at an event it has passed already, so a chain that loops ends.
    static std::string EventChain(CData& data, DWORD eventId);

private:
    const CBaseRun* m_run;
    int m_customFields;
};
