// The online service's area of the console: its dialogs, put into the program's dialog factory by
// their class names when the console starts, and the service's settings as the program's profile
// gives them.
#pragma once

#include "console/upload/VexolaAccount.h"
#include "console/upload/VexolaWebClient.h"

class CDialogFactory;

// Registers every dialog of the area with `factory`; called once on the user-interface thread.
void RegisterUploadDialogs(CDialogFactory& factory);

// Section "OnlineService" of the program's profile (the defaults without one).
CVexolaService ProgramVexolaService();
CVexolaAccount::Key ProgramAccountKey();
