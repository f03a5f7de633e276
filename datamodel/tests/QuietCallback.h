// A data root's callback that hears nothing it needs: for tests and benchmarks whose mirror
// owner has nothing to do on the data root's calls.
#pragma once

#include "datamodel/Data.h"

class QuietCallback : public CDataCallback {
public:
    void OnConnect() override {}
    void OnDisconnect() override {}
    void OnAllData() override {}
    void OnInitializeTrack(CTrack*) override {}
    void OnAllTracks() override {}
    void OnInitializeEvent(Cevent*) override {}
    void OnAllEvents() override {}
    void OnInitializeRun(CRun*) override {}
    void OnAllRuns() override {}
    void OnInitializeMerge(CMerge*) override {}
    void OnAllMerges() override {}
    void OnAddField(int, CBaseField*) override {}
    void OnModifyField(int, CBaseField*) override {}
    void OnRemoveField(int, CBaseField*) override {}
    void OnBackupCreated() override {}
};
