// The registration area of the console: the registration page, page 0 of the page selector
// (CSchedulePage), and the competitor editor that the launcher keeps and opens by class name
// (CarDriverDialog.h).
#pragma once

struct SConsoleAreaRegistry;

// The area's dialog and page; called once at start on the user-interface thread.
void RegisterRegistrationArea(const SConsoleAreaRegistry& registry);
