#include "console/setup/SetupDialogs.h"

#include "console/setup/TrackDialog.h"
#include "console/setup/TrackRecordsDialog.h"
#include "kernel/QRVException.h"

void RegisterSetupDialogs(CDialogFactory& factory) {
    QRV_TRY {
        RegisterTrackDialog(factory);
        RegisterTrackRecordsDialog(factory);
    }
    QRV_CATCH("RegisterSetupDialogs()")
}
