// CCompetitorView ("lgView_Competitors"): the competitors of one owner, chosen by the parameter
// "UniqueID": an event or group id, 0x80000000 for the competitor database, or a run id. One row
// per competitor with the competitor id as row id and the standard competitor columns (the
// extended set unless the owner is the competitor database). "FilterCompetitors", a comma
// separated list of competitor ids, keeps only those; the placeholder competitor of a class (last
// name "ClassCompetitor") is never listed.
//
// Changes come in batches: one change of the owner's competitors gives at most one add, one
// modify and one remove message, in that order; a competitor whose change takes it out of the
// view leaves as a removed row. A notification of the whole list (kind 0) rebuilds every row and
// sends the complete row set as an all-rows message. A changed transponder translation refreshes
// the rows of the competitors that carry its transponder.
//
// An owner that does not exist leaves the view without columns and rows. When the owner goes
// while the view lives, the view keeps its rows and hears nothing more.
//
// Ownership and threads: see CBaseView; the owner's container owns the competitors the rows
// point at.
#pragma once

#include <vector>

#include "datamodel/Subjects.h"
#include "server/results/BaseView.h"

class CBaseCompetitor;
class CBaseCompetitorContainer;

class CCompetitorView : public CBaseView, public CCompetitorsObserver, public CTxTranslationsObserver {
public:
    CCompetitorView(CBaseModule* module, CData* data);
    ~CCompetitorView() override;

    void OnNotify(ENotifyKind kind, CCompetitorsSubject* subject) override;
    void OnNotify(ENotifyKind kind, CBaseTxTranslation* translation) override;
    void OnSubjectRemoved(CCompetitorsSubject* subject) override;
    // A translations subject's end keeps the observer's default handling; named here so that
    // the override above does not hide it.
    using CTxTranslationsObserver::OnSubjectRemoved;

    bool IsCompetitorInView(const CBaseCompetitor& competitor) const;

protected:
    int OnInitialize() override;

private:
    // Every competitor of the owner's container that belongs in the view, each as a new row.
    void BuildRows();
    std::unique_ptr<CBaseViewRow> MakeRow(const CBaseCompetitor* competitor) const;

    CCompetitorsSubject* m_owner = nullptr;
    CBaseCompetitorContainer* m_competitors = nullptr;
    DWORD m_ownerId = 0;
    bool m_filterOn = false;
    std::vector<int> m_filterIds;
    int m_extended = 0;
    int m_customFields = 0;
};

class CCompetitorViewRow : public CBaseViewRow {
public:
    CCompetitorViewRow(const CBaseCompetitor* competitor, DWORD ownerId, int extended, int customFields);
    void UpdateRow(CData* data) override;

private:
    const CBaseCompetitor* m_competitor;
    DWORD m_ownerId;
    int m_extended;
    int m_customFields;
};
