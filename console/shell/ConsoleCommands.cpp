/*
 * Maps command numbers to handlers and runs the one a window asks for; ToggleConsoleTool lets a
 * single menu entry both start and stop a modeless tool.
 */
#include "console/shell/ConsoleCommands.h"

#include "kernel/QRVException.h"

void CConsoleCommandTable::Register(DWORD command, Handler handler) {
    QRV_TRY {
        m_handlers[command] = std::move(handler);
    }
    QRV_CATCH("CConsoleCommandTable::Register()")
}

void CConsoleCommandTable::Unregister(DWORD command) {
    m_handlers.erase(command);
}

bool CConsoleCommandTable::IsRegistered(DWORD command) const {
    // Counts the map entry only: an empty handler stored under the number makes this true, while
    // Run still returns false for it.
    return m_handlers.count(command) != 0;
}

bool CConsoleCommandTable::Run(DWORD command, const SConsoleCommandContext& context) const {
    QRV_TRY {
        const auto found = m_handlers.find(command);
        if (found == m_handlers.end() || !found->second)
            return false;
        // A copy: the handler may register or unregister commands while it runs.
        const Handler handler = found->second;
        handler(context);
        return true;
    }
    QRV_CATCH("CConsoleCommandTable::Run()")
}

CConsoleCommandTable& CConsoleCommandTable::GetProgramTable() {
    static CConsoleCommandTable table;
    return table;
}

void ToggleConsoleTool(const SConsoleCommandContext& context, const std::string& name,
                       const ConsoleToolCreator& creator) {
    QRV_TRY {
        if (context.opener.GetTool(name) != nullptr) {
            // Null closes the kept tool, so a second call with the same name undoes the first and
            // the creator is not asked.
            context.opener.KeepTool(name, nullptr);
            return;
        }
        if (!creator)
            return;
        if (std::unique_ptr<CConsoleTool> tool = creator(context))
            context.opener.KeepTool(name, std::move(tool));
    }
    QRV_CATCH("ToggleConsoleTool()")
}
