#include "console/shell/ConsoleCommands.h"

#include "console/shell/ConsoleMenus.h"
#include "console/shell/TarvexChildWnd.h"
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
    return m_handlers.count(command) != 0;
}

bool CConsoleCommandTable::Run(DWORD command, CTarvexChildWnd& window) const {
    QRV_TRY {
        const auto found = m_handlers.find(command);
        if (found == m_handlers.end() || !found->second)
            return false;
        // A copy: the handler may register or unregister commands while it runs.
        const Handler handler = found->second;
        handler(window);
        return true;
    }
    QRV_CATCH("CConsoleCommandTable::Run()")
}

CConsoleCommandTable& CConsoleCommandTable::GetProgramTable() {
    static CConsoleCommandTable table = [] {
        CConsoleCommandTable made;
        RegisterShellCommands(made);
        return made;
    }();
    return table;
}

void RegisterShellCommands(CConsoleCommandTable& table) {
    QRV_TRY {
        using namespace ConsoleCommand;
        using Method = void (CTarvexChildWnd::*)();
        const std::pair<DWORD, Method> commands[] = {
            {CTarvexChildWnd::kTieDetectedCommand, &CTarvexChildWnd::OnTieDetected},
            {kDecoderSettings, &CTarvexChildWnd::OnDecoderSettings},
            {kScoreboardSettings, &CTarvexChildWnd::OnWindowScoreBoardSettings},
            {kScoreboardHold, &CTarvexChildWnd::OnScoreboardHold},
            {kScoreboardRefresh, &CTarvexChildWnd::OnScoreboardRefresh},
            {kScoreboardReset, &CTarvexChildWnd::OnScoreboardReset},
            {kGeneralSettings, &CTarvexChildWnd::OnGeneralSettings},
            {kRestoreTarvex1, &CTarvexChildWnd::OnRestoreTarvex1Backup},
            {kRestoreBackup, &CTarvexChildWnd::OnRestoreBackup},
            {kCreateBackup, &CTarvexChildWnd::OnCreateBackup},
            {kTranslationTable, &CTarvexChildWnd::OnTranslationWindow},
            {kHomepage, &CTarvexChildWnd::OnVexolaHomepage},
            {kUpload, &CTarvexChildWnd::OnVexolaUpload},
            {kAccountSettings, &CTarvexChildWnd::OnVexolaRegister},
            {kLiveUpload, &CTarvexChildWnd::OnVexolaLiveUpload},
            {kTrackSimulator, &CTarvexChildWnd::OnTrackSimulator},
        };
        for (const auto& [command, method] : commands)
            table.Register(command, [method](CTarvexChildWnd& window) { (window.*method)(); });
    }
    QRV_CATCH("RegisterShellCommands()")
}
