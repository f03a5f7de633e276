/*
 * Stops the child window's track simulator when it is running, otherwise starts the one the
 * creator makes; an empty creator starts nothing.
 */
#include "console/shell/TrackSimulator.h"

#include "console/shell/TarvexChildWnd.h"
#include "kernel/QRVException.h"

void CTrackSimulator::Toggle(CTarvexChildWnd& owner, const Creator& creator) {
    QRV_TRY {
        if (owner.IsTrackSimulatorRunning()) {
            owner.StopTrackSimulator();
            return;
        }
        if (creator)
            owner.StartTrackSimulator(creator(owner));
    }
    QRV_CATCH("CTrackSimulator::Toggle()")
}
