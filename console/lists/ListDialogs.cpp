#include "console/lists/ListDialogs.h"

#include "console/shell/LauncherServices.h"

void RegisterListDialogs(CDialogFactory& factory) {
    // No dialog of this area is opened by name yet: the question dialog, the event tree and the
    // copy-competitors dialog are made by their owners.
    (void)factory;
}
