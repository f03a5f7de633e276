// The online service's area of the console: its dialogs, put into the program's dialog factory by
// their class names when the console starts, and the service's settings as the program's profile
// gives them.
#pragma once

#include "console/upload/model/LiveUploadControl.h"
#include "console/upload/model/UploadCipher.h"
#include "console/upload/model/VexolaAccount.h"
#include "console/upload/model/VexolaWebClient.h"

class CDialogFactory;
class CLaunchedDialog;
class CLiveUploadDialog;

// Registers every dialog of the area with `factory`; called once on the user-interface thread.
void RegisterUploadDialogs(CDialogFactory& factory);

// Section "OnlineService" of the program's profile (the defaults without one).
CVexolaService ProgramVexolaService();
CVexolaAccount::Key ProgramAccountKey();
// The package's "PackageKey" and "PackageAlphabet"; throws, naming the setting, when one is
// malformed.
CUploadCipher ProgramUploadCipher();
// The live upload window's feed address and reconnect delay (section "OnlineService").
LiveUploadControlSettings ProgramLiveUploadSettings();
// The window a launched "CLiveUploadDialog" holds once shown; null for anything else.
CLiveUploadDialog* FindLiveUploadDialog(CLaunchedDialog* launched);
