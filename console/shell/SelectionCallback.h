// CSelectionCallback: how the page selector, the pages and the windows they make change the
// console's selected event and run; the console child window implements it. A header of its own,
// so that a page's windows can select without knowing the page.
//
// Threads: the user-interface thread.
#pragma once

class CBaseEvent;
class CBaseRun;

class CSelectionCallback {
public:
    // None clears the selection.
    virtual void SelectEvent(CBaseEvent* event) = 0;
    virtual void SelectRun(CBaseRun* run) = 0;

protected:
    ~CSelectionCallback() = default;
};
