// The online service area of the console: the upload wizard, the account settings and the live
// upload window (UploadDialogs.h), and the online service menu's commands: the service's home
// page (31013), the upload of the selected event (31014), the account settings (31015) and the
// live upload (31016).
#pragma once

struct SConsoleAreaRegistry;

// The area's dialogs and commands; called once at start on the user-interface thread.
void RegisterUploadArea(const SConsoleAreaRegistry& registry);
