// CMergeView ("lgView_Merges"): the merges of the result manager's mirror, one row per merge with
// the merge's id as row id: id, event id, name. No parameters and no custom columns; built like
// CTrackView (without deleted merges and "Def@ult Merge Properties" at initialisation).
//
// Ownership and threads: see CBaseView; the mirror owns the merges the rows point at.
#pragma once

#include "datamodel/Subjects.h"
#include "server/results/BaseView.h"

class CMergeView : public CBaseView, public CMergesObserver {
public:
    CMergeView(CBaseModule* module, CData* data);
    ~CMergeView() override;

    void OnNotify(ENotifyKind kind, CBaseMerge* merge) override;

protected:
    int OnInitialize() override;
};

class CMergeViewRow : public CBaseViewRow {
public:
    explicit CMergeViewRow(const CBaseMerge* merge);
    void UpdateRow(CData* data) override;

private:
    const CBaseMerge* m_merge;
};
