// CTimingView: what the timing frame and the timing panel ask of the views of the live timing
// window (the passing, result and lap-chart views). The views are built beside the frame; each
// takes what it needs and leaves the rest empty.
//
// Ownership: a view's widget is owned by the frame's splitter it sits in. Threads: the
// user-interface thread only.
#pragma once

class CBaseRun;
class CPassingView;
class CTimingHost;
class CQRVInterface;
class CRMComm;

class CTimingView {
public:
    virtual ~CTimingView() = default;

    // The passing view, handed to the others before Initialize (null when the frame has none).
    virtual void SetPassingView(CPassingView* /*view*/) {}
    virtual void Initialize(CQRVInterface* /*look*/, CRMComm* /*client*/, CTimingHost* /*host*/) {}
    virtual void Connect(CBaseRun* /*run*/) {}
    virtual void Disconnect() {}
    virtual void UpdateRun() {}
    virtual void OvalChanged() {}
    // The passing view's passing counter and lineup window.
    virtual void ShowPassingCounter() {}
    virtual void ResetPassingCounter() {}
    virtual void ShowLineupWindow() {}
    // The result view's column choice.
    virtual void ChangeResultColumns() {}
};
