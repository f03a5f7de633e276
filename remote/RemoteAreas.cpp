/*
 * Fills the console's area tables and then narrows them for the remote edition; the order matters,
 * because the later steps act on entries already there.
 */
#include "remote/RemoteAreas.h"

void RegisterRemoteAreas(const SConsoleAreaRegistry& registry) {
    RegisterConsoleAreas(registry);
    for (DWORD command : kRemoteIdleCommands)
        registry.commands.Register(command, [](const SConsoleCommandContext&) {});
    for (int page : kRemoteWithdrawnPages)
        registry.pages.Unregister(page);
}

CRemotePageFactory::CRemotePageFactory() {
    RegisterRemoteAreas({m_dialogs, m_commands, m_pages});
}
