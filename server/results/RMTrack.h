// CRMTrack: a track of the result manager's mirror. It passes every change that the data manager
// makes to the track on to the result manager's clients, with the code the change arrived with:
//
//   33, 34  track added, modified (the track record)            full and light clients
//   35, 36  timeline added, modified (track id, timeline)       full clients
//   37      timeline removed (track id, timeline number)        full clients
//   38, 39  section added, modified (track id, section)         full clients
//   40      section removed (track id, section number)          full clients
//   41-43   track record added, modified, removed (track id, record)   full clients
//
// Removals of timelines and sections go to the full clients as the data manager sent them, so
// that no console mirror keeps a timeline or section the server has deleted.
//
// A modification that changes the track's length, photocell separation or photocell timeout
// makes every run of the mirror that runs on this track recalculate (CRMRun::TriggerRecalculate):
// speeds and the pairing of photocell passings depend on them.
//
// Members of the complete data set (the mirror's first load) call no hook and relay nothing: the
// clients get the data set from the result manager's own get-all reply.
//
// Ownership: the data root owns the track; the services outlive it.
// Threads: the result manager's thread, inside the mirror's handling of a data-manager message.
#pragma once

#include "datamodel/Track.h"

class CRMServices;

class CRMTrack : public CTrack {
public:
    explicit CRMTrack(CRMServices& services);
    ~CRMTrack() override;

    // The message handlers stay reachable beside the hooks of the same names below.
    using CTrack::OnAddSection;
    using CTrack::OnAddTimeline;
    using CTrack::OnAddTrack;
    using CTrack::OnAddTrackRecord;
    using CTrack::OnRemoveSection;
    using CTrack::OnRemoveTimeline;
    using CTrack::OnRemoveTrackRecord;

protected:
    void OnAddTrack() override;
    void OnBeginModifyTrack() override;
    void OnEndModifyTrack() override;
    void OnAddTimeline(CBaseTimeline* timeline) override;
    void OnEndModifyTimeline(CBaseTimeline* timeline) override;
    void OnRemoveTimeline(CBaseTimeline* timeline) override;
    void OnAddSection(CBaseSection* section) override;
    void OnEndModifySection(CBaseSection* section) override;
    void OnRemoveSection(CBaseSection* section) override;
    void OnAddTrackRecord(CBaseTrackRecord* record) override;
    void OnEndModifyTrackRecord(CBaseTrackRecord* record) override;
    void OnRemoveTrackRecord(CBaseTrackRecord* record) override;

private:
    // Every run of the mirror on this track recalculates.
    void RecalculateRuns();
    // One message of `code` to the full clients: the track id, then what `write` puts in.
    template <class Write>
    void RelayMember(WORD code, Write write);

    CRMServices& m_services;
    // The values of the track before the modification under way.
    double m_savedLength = 0.0;
    DWORD m_savedSeparation = 0;
    DWORD m_savedTimeout = 0;
};
