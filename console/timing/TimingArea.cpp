#include "console/timing/TimingArea.h"

#include <QtWidgets/QMessageBox>

#include <string>

#include "client/DatafeedComm.h"
#include "common/ProgramContext.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsoleMenus.h"
#include "console/shell/ConsolePages.h"
#include "console/shell/TarvexChildWnd.h"
#include "console/shell/TarvexDialog.h"
#include "console/shell/TarvexSelection.h"
#include "console/timing/OperatorPage.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseRun.h"
#include "kernel/QRVException.h"

namespace {

void OnDecoderSettings(CTarvexChildWnd& window) {
    QRV_TRY {
        CTarvexDialog* dialog = window.GetTarvexDialog();
        if (dialog == nullptr)
            return;
        if (CTarvexPage* page = dialog->GetPage(CTarvexPageFactory::kTiming))
            page->ShowDecoderDialog();
    }
    QRV_CATCH("OnDecoderSettings()")
}

void OnWindowScoreBoardSettings(CTarvexChildWnd& window) {
    QRV_TRY {
        CTarvexDialog* dialog = window.GetTarvexDialog();
        if (dialog == nullptr)
            return;
        if (CTarvexPage* page = dialog->GetPage(CTarvexPageFactory::kTiming))
            page->ShowScoreboardDialog();
    }
    QRV_CATCH("OnWindowScoreBoardSettings()")
}

void OnScoreboardHold(CTarvexChildWnd& window) {
    QRV_TRY {
        CDatafeedComm* datafeed = window.GetDatafeed();
        if (datafeed == nullptr)
            return;
        int& hold = datafeed->GetSettings().output.hold;
        hold = ToggleHold(hold);
        datafeed->Synchronize();
    }
    QRV_CATCH("OnScoreboardHold()")
}

void OnScoreboardRefresh(CTarvexChildWnd& window) {
    QRV_TRY {
        CDatafeedComm* datafeed = window.GetDatafeed();
        if (datafeed == nullptr)
            return;
        // A run the mirror no longer holds counts as none.
        const CBaseRun* run = window.GetSelectedRun();
        datafeed->RefreshKelsant(run != nullptr ? static_cast<int>(run->GetID()) : -1);
    }
    QRV_CATCH("OnScoreboardRefresh()")
}

void OnScoreboardReset(CTarvexChildWnd& window) {
    QRV_TRY {
        if (CDatafeedComm* datafeed = window.GetDatafeed())
            datafeed->ClearKelsant();
    }
    QRV_CATCH("OnScoreboardReset()")
}

void OnTieDetected(CTarvexChildWnd& window) {
    QRV_TRY {
        CTieSettings* tieSettings = window.GetTieSettings();
        CDatafeedComm* datafeed = window.GetDatafeed();
        if (tieSettings == nullptr || datafeed == nullptr)
            return;
        if (!TarvexSelection::ShouldAskTie(tieSettings->IsFeedEnabled(), tieSettings->IsOutputOnHold()))
            return;
        const std::string text = CProgramContext::Translate("lgMsgGenaral_TieDetected");
        const std::string caption = CProgramContext::Translate("lgTitle_TieDetected");
        const CTarvexChildWnd::Asker& asker = window.GetAsker();
        const bool yes = asker
                             ? asker(text, caption)
                             : QMessageBox::question(&window, ToQString(caption), ToQString(text),
                                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        if (!yes)
            return;
        tieSettings->ClearHold();
        datafeed->Synchronize();
        datafeed->RefreshKelsant(-1);
    }
    QRV_CATCH("OnTieDetected()")
}

}  // namespace

void RegisterTimingArea(const SConsoleAreaRegistry& registry) {
    QRV_TRY {
        registry.pages.Register(CTarvexPageFactory::kTiming, [] { return new COperatorPage(); });
        using namespace ConsoleCommand;
        const std::pair<DWORD, CConsoleCommandTable::Handler> commands[] = {
            {kDecoderSettings, &OnDecoderSettings}, {kScoreboardSettings, &OnWindowScoreBoardSettings},
            {kScoreboardHold, &OnScoreboardHold},   {kScoreboardRefresh, &OnScoreboardRefresh},
            {kScoreboardReset, &OnScoreboardReset}, {CTarvexChildWnd::kTieDetectedCommand, &OnTieDetected},
        };
        for (const auto& [command, handler] : commands)
            registry.commands.Register(command, handler);
    }
    QRV_CATCH("RegisterTimingArea()")
}
