// CRMRun: a run of the result manager's mirror. It passes every change that the data manager
// makes to the run on to the result manager's clients, with the code the change arrived with:
//
//   65, 66  run added, modified (the run record)                         full and light clients
//   67      range added (run id, range)                                  full clients
//   68      range modified (run id, position in the run's list, range)   full clients
//   69      range removed (run id, position in the run's list)           full clients
//   70, 71  announcement added, modified (run id, record), one each       full clients
//   72      announcement removed (run id, announcement id), one each      full clients
//   96, 97  competitors added, modified (run id, count, records)          full clients
//   98      competitors removed (run id, count, competitor ids)           full clients
//
// After relaying a modification it decides whether the run's results must be computed again
// (TriggerRecalculate): when a flag of the recalculation mask 0x017E changed (not "deleted" 0x0001
// and not "single-car qualifying" 0x0080), the minimum lap time changed, the race time or the
// race laps changed on a staggered start (0x0040), the run type changed, or any parameter
// changed. A change of race time or race laps alone on another start recalculates nothing.
//
// The result computation derives from this class (the result table) and overrides the seams
// below; here they do nothing, so a mirror of plain CRMRun objects relays without computing.
// Runs of the complete data set relay nothing.
//
// Ownership: the data root owns the run; the services and the decision table outlive it.
// Threads: the result manager's thread; no locks.
#pragma once

#include "common/Parameters.h"
#include "datamodel/Run.h"

class CRMServices;
class CTheMatrix;

class CRMRun : public CRun {
public:
    // The flag bits whose change forces a recalculation.
    static constexpr WORD kRecalculationMask = 0x017E;

    explicit CRMRun(CRMServices& services);
    ~CRMRun() override;

    // The message handlers stay reachable beside the hooks of the same names below.
    using CRun::OnAddRange;
    using CRun::OnAddRun;
    using CRun::OnModifyRange;
    using CRun::OnRemoveRange;

    // ---- seams of the result computation ----
    // Schedules a new computation of the run's results from its passings.
    virtual void TriggerRecalculate() {}
    // The module's periodic work, for a run whose deleted flag is clear.
    virtual void OnTimer() {}
    // A client's lap-row message (0x8000-0x8004), read up to and including the run id.
    virtual void ProcessLapRowMessage(CMessage& /*message*/) {}
    // A module stopped: whatever it subscribed to in this run goes.
    virtual void OnModifyModule(WORD /*moduleType*/, DWORD /*processId*/, DWORD /*computerAddress*/) {}

    // The module's one decision table, given when the run is made (before it reads its record).
    void SetTheMatrix(CTheMatrix* matrix) { m_matrix = matrix; }
    CTheMatrix* GetTheMatrix() const { return m_matrix; }

protected:
    void OnAddRun() override;
    void OnBeginModifyRun() override;
    void OnEndModifyRun() override;
    void OnAddRange(CBaseRange* range) override;
    void OnModifyRange(CBaseRange* range) override;
    void OnRemoveRange(CBaseRange* range) override;
    void OnAddAnnouncements() override;
    void OnModifyAnnouncement() override;
    void OnRemoveAnnouncement() override;
    void OnAddCompetitors() override;
    void OnModifyCompetitors() override;
    void OnRemoveCompetitors() override;

    CRMServices& GetServices() const { return m_services; }
    // The modification under way took the run's results away (it had data and has none now).
    bool ClearsResults() const;

private:
    // The range's position in the run's list, or -1.
    int RangeIndex(const CBaseRange* range) const;
    // Run id, the range's position, and with `withRange` the range, to the full clients; nothing
    // for a range that is not in the run's list.
    void RelayRange(WORD code, const CBaseRange* range, bool withRange);
    // Whether the modification just applied touches what the results are computed from.
    bool NeedsRecalculation() const;

    CRMServices& m_services;
    CTheMatrix* m_matrix = nullptr;
    // The run as it was when the modification under way began.
    WORD m_savedFlags = 0;
    WORD m_recalculationMask = kRecalculationMask;
    QRVTIME m_savedMinimumLapTime = 0;
    QRVTIME m_savedRaceTime = 0;
    WORD m_savedRaceLaps = 0;
    BYTE m_savedRunType = 0;
    CParameters m_savedParameters;
};
