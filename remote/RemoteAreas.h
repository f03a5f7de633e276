// What the remote console registers and shows of the console's areas: every area's dialogs as the
// console has them (the imports and exports among them), the four commands that the remote
// edition has without their windows (decoder settings, scoreboard settings, the track simulator
// and the tie notice) doing nothing, and the page selector's pages without the timing page:
// registration, result post-processing and championship.
#pragma once

#include "console/areas/ConsoleAreas.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsoleMenus.h"
#include "console/shell/ConsolePages.h"
#include "platform/Types.h"

// The commands that do nothing in the remote console.
inline constexpr DWORD kRemoteIdleCommands[] = {
    ConsoleCommand::kDecoderSettings, ConsoleCommand::kScoreboardSettings, ConsoleCommand::kTrackSimulator,
    ConsoleCommand::kTieDetected};
// The pages the remote console does not show.
inline constexpr int kRemoteWithdrawnPages[] = {CTarvexPageFactory::kTiming};

// The console's areas, then the idle commands over theirs and the withdrawn pages taken out.
void RegisterRemoteAreas(const SConsoleAreaRegistry& registry);

// The remote console's pages in a table of their own (for tests without a console program).
class CRemotePageFactory : public CTarvexPageFactory {
public:
    CRemotePageFactory();
    CTarvexPage* CreatePage(int index) override { return m_pages.CreatePage(index); }

private:
    CDialogFactory m_dialogs;
    CConsoleCommandTable m_commands;
    CConsolePageTable m_pages;
};
