// What the remote console registers and shows of the console's areas: every area's dialogs as the
// console has them (the imports and exports among them), the four commands that the remote
// edition has without their windows (decoder settings 31000, scoreboard settings 31001, the track
// simulator 31017 and the tie notice 35000) doing nothing, and the page selector's pages without
// the timing page: registration, result post-processing and championship.
#pragma once

#include "console/areas/ConsoleAreas.h"
#include "platform/Types.h"

// The commands that do nothing in the remote console.
inline constexpr DWORD kRemoteIdleCommands[] = {31000, 31001, 31017, 35000};

// The console's areas' dialogs and commands, then the idle commands over the shell's own.
void RegisterRemoteAreas(const SConsoleAreaRegistry& registry);

class CRemotePageFactory : public CTarvexPageFactory {
public:
    // The console's pages; none for the timing page.
    CTarvexPage* CreatePage(int index) override;

private:
    CConsolePageFactory m_console;
};
