// CTrackView ("lgView_Tracks"): the tracks of the result manager's mirror, one row per track with
// the track's id as row id: id, name, venue, length, decimals, photocell separation and timeout,
// then one text column per custom track field. It takes no parameters.
//
// It is the model of the list views: a view joined with one observer of a mirror list; columns
// and first rows at initialisation (without deleted tracks and "Def@ult Track Properties"); every
// addition, change and removal becomes a one-row add, modify or remove message. A track whose
// deleted mark is set arrives as removed, one whose mark is cleared as added.
//
// Ownership and threads: see CBaseView; the mirror owns the tracks the rows point at.
#pragma once

#include "datamodel/Subjects.h"
#include "server/results/BaseView.h"

class CTrackView : public CBaseView, public CTracksObserver {
public:
    CTrackView(CBaseModule* module, CData* data);
    ~CTrackView() override;

    void OnNotify(ENotifyKind kind, CBaseTrack* track) override;

protected:
    int OnInitialize() override;

private:
    int m_customFields = 0;
};

class CTrackViewRow : public CBaseViewRow {
public:
    CTrackViewRow(const CBaseTrack* track, int customFields);
    void UpdateRow(CData* data) override;

private:
    const CBaseTrack* m_track;
    int m_customFields;
};
