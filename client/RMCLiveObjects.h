// The live tracks, events, runs and merges of a result-manager client's mirror: the data model's
// live objects, each with a pointer back to the client data root (CRMData) through which the
// client run reaches the client's observers and lap views. The dispatcher (CRMCDataComm) makes
// them; the data root owns them and destroys them through the base classes.
//
// The back-pointer is null from construction until the data root's initialise callback (before
// the object's id or contents are read) and stays set for the object's life.
//
// CRMCRun reacts to two hooks of the run:
// - OnActiveRunChanged (a modification left the run active or cleared its active flag): every
//   observer of the client gets OnActiveRunChanged, in attach order, with the run while its
//   active flag is set and none otherwise. An exception from an observer ends the broadcast and
//   travels on to the run's message handling.
// - OnClearAllPassings (the run's passings were emptied by a message): the client empties its lap
//   view of the run, if it has one. A run being destroyed empties its passings with the base
//   run's hook only, so neither happens then.
//
// Ownership: the data root owns each object; the data root (CRMData) and the module are not owned
// and outlive them.
// Threads: the thread that runs the hosting module; no locks.
#pragma once

#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "datamodel/Track.h"

class CRMData;

class CRMCTrack : public CTrack {
public:
    explicit CRMCTrack(CBaseModule* module);
    ~CRMCTrack() override;
    void SetRMData(CRMData* data) { m_rmData = data; }
    CRMData* GetRMData() const { return m_rmData; }

private:
    CRMData* m_rmData = nullptr;
};

class CRMCEvent : public Cevent {
public:
    explicit CRMCEvent(CBaseModule* module);
    ~CRMCEvent() override;
    void SetRMData(CRMData* data) { m_rmData = data; }
    CRMData* GetRMData() const { return m_rmData; }

private:
    CRMData* m_rmData = nullptr;
};

class CRMCRun : public CRun {
public:
    explicit CRMCRun(CBaseModule* module);
    ~CRMCRun() override;
    void SetRMData(CRMData* data) { m_rmData = data; }
    CRMData* GetRMData() const { return m_rmData; }

protected:
    void OnActiveRunChanged() override;
    void OnClearAllPassings() override;

private:
    CRMData* m_rmData = nullptr;
};

class CRMCMerge : public CMerge {
public:
    explicit CRMCMerge(CBaseModule* module);
    ~CRMCMerge() override;
    void SetRMData(CRMData* data) { m_rmData = data; }
    CRMData* GetRMData() const { return m_rmData; }

private:
    CRMData* m_rmData = nullptr;
};
