// A lap-view observer that only holds the view open: the first observer makes the server send
// the run's lap rows, and the operator's flags and passings go through that view.
#pragma once

#include <vector>

#include "client/RMLapView.h"

class LapWatcher : public CRMLapViewObserver {
public:
    void OnNotifyAll(CRMLapView*) override {}
    void OnNotifyAdd(CRMLapView*, CRMLapViewRow*) override {}
    void OnNotifyModify(CRMLapView*, const std::vector<CRMLapViewRow*>&) override {}
    void OnNotifyRemove(CRMLapView*, CRMLapViewRow*) override {}
    void OnNotifyClear(CRMLapView*) override {}
};
