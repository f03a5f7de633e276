#include "remote/RemoteAreas.h"

#include "console/shell/ConsoleCommands.h"

void RegisterRemoteAreas(const SConsoleAreaRegistry& registry) {
    RegisterConsoleAreas(registry);
    for (DWORD command : kRemoteIdleCommands)
        registry.commands.Register(command, [](CTarvexChildWnd&) {});
}

CTarvexPage* CRemotePageFactory::CreatePage(int index) {
    if (index == CTarvexPageFactory::kTiming)
        return nullptr;
    return m_console.CreatePage(index);
}
