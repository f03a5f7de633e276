// COperatorSideDialog: a side window of the operator page (scoreboard feed, transponders without a
// competitor, automatic print-outs, restore passings), as the page drives it; the areas that
// build the windows put them into the page's slots.
//
// Ownership: the page owns its side dialogs. Threads: the user-interface thread only.
#pragma once

class CBaseCompetitor;
class CBaseRun;

// A side dialog of the operator page, as the page drives it.
class COperatorSideDialog {
public:
    virtual ~COperatorSideDialog() = default;
    virtual void Connect(CBaseRun* /*run*/) {}
    virtual void Disconnect() {}
    // Centred over its owner and shown, modeless.
    virtual void Show() {}
    virtual bool IsShown() const { return false; }
    // The restore dialog: the decoders' restorable passings changed; the decoder manager is gone.
    virtual void UpdatePassings() {}
    virtual void Cancel() {}
    // The transponders-without-a-competitor window: the operator asks to edit a placeholder.
    virtual void AddUnrelated(CBaseCompetitor* /*competitor*/) {}
};
