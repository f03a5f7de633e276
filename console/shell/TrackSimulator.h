// CTrackSimulator: the console's track simulator as its owner, the console child window, sees
// it. The window creates one when the operator starts the simulator and deletes it to stop it;
// deleting it closes the simulator's dialog. When the operator closes that dialog, the simulator
// sends the window its menu command again (31017), which stops it.
//
// The simulator itself is the track simulator area's: its handler of 31017 toggles the window's
// simulator with the area's creator (Toggle); in a program without that area the entry starts
// nothing.
//
// Ownership: the window owns the simulator; client and look are lent and outlive it.
// Threads: the user-interface thread.
#pragma once

#include <functional>
#include <memory>

class CQRVInterface;
class CRMComm;
class CTarvexChildWnd;

class CTrackSimulator {
public:
    // Makes a simulator owned by `owner` (not yet initialised).
    using Creator = std::function<std::unique_ptr<CTrackSimulator>(CTarvexChildWnd& owner)>;

    virtual ~CTrackSimulator() = default;
    // Opens the modeless simulator dialog.
    virtual void Initialize(CRMComm* client, CQRVInterface* look) = 0;

    // Stops the simulator `owner` runs, or starts one from `creator` (nothing when it makes none).
    static void Toggle(CTarvexChildWnd& owner, const Creator& creator);
};
