// Two views of a run's history kept by its result table; both rebuild and send every row (one
// all-rows message) only when the table computed all results afresh (kind 0). Row ids count the
// rows of a rebuild from 0.
//
// CFlagInfoView ("lgView_FlagInfo"): one row per flag period: from a flag to the next one, how
// long, which flag (a white, finish or extra flag by its kind, any other by its colour), the
// leader's lap when it was given and the laps the leader completed under it. A deleted flag
// gets no row of its own but still ends the period before it; the flag in force gets none.
//
// CLeaderView ("lgView_LeaderInfo"): one row per period of leadership, with the leader's
// competitor cells, where the period began and ended (laps, race time, time of day), the laps
// and the time led; the current leader's period runs to its latest passing. A run that never
// had a leader sends nothing at all.
//
// Ownership and threads: see CBaseResultView. Rows point at the table's flag rows and leader
// history; a rebuild drops every row first.
#pragma once

#include <optional>
#include <string>

#include "server/results/ResultTable.h"
#include "server/views/BaseResultView.h"

class CLapRow;

class CFlagInfoView : public CBaseResultView {
public:
    CFlagInfoView(CBaseModule* module, CData* data);
    void OnNotify(ENotifyKind kind, CResultsSubject* subject) override;

protected:
    int OnInitialize() override;
};

class CFlagInfoViewRow : public CBaseViewRow {
public:
    CFlagInfoViewRow(DWORD rowId, const CLapRow* flag, const CLapRow* next);
    void UpdateRow(CData* data) override;
    // The name of the flag of a flag row's flags word.
    static std::string FlagName(DWORD flags);

private:
    const CLapRow* m_flag;
    const CLapRow* m_next;
};

class CLeaderView : public CBaseResultView {
public:
    CLeaderView(CBaseModule* module, CData* data);
    void OnNotify(ENotifyKind kind, CResultsSubject* subject) override;

protected:
    int OnInitialize() override;

private:
    int m_customFields = 0;
};

class CLeaderViewRow : public CBaseViewRow {
public:
    using SLeaderRecord = CResultTable::SLeaderRecord;
    // `next` is null for the current leader.
    CLeaderViewRow(DWORD rowId, const SLeaderRecord& entry, const SLeaderRecord* next, int customFields);
    void UpdateRow(CData* data) override;

private:
    // Copies: the table's history may grow before the next rebuild.
    SLeaderRecord m_entry;
    std::optional<SLeaderRecord> m_next;
    int m_customFields;
};
