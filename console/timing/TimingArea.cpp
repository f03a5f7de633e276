/*
 * Ties the timing page and the decoder and scoreboard commands to the console's registries. Each
 * handler gets a context when its command runs and keeps no state: it looks up the page or the
 * datafeed client anew and does nothing when that is missing. Changes to the scoreboard settings
 * are made in the client's own copy and then sent with Synchronize.
 */
#include "console/timing/TimingArea.h"

#include "client/DatafeedComm.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsoleMenus.h"
#include "console/shell/ConsolePages.h"
#include "console/timing/OperatorPage.h"
#include "console/timing/ScoreboardHold.h"
#include "console/timing/TimingPageCommands.h"
#include "datamodel/BaseRun.h"
#include "kernel/QRVException.h"

namespace {

// The timing page while the page selector is there; null before the connection.
CTimingPageCommands* TimingPage(const SConsoleCommandContext& context) {
    // The cast of a null page gives null again, and so does a page that does not offer the timing
    // commands, so the callers need one test for both cases.
    return dynamic_cast<CTimingPageCommands*>(context.opener.GetPage(CTarvexPageFactory::kTiming));
}

void OnDecoderSettings(const SConsoleCommandContext& context) {
    QRV_TRY {
        if (CTimingPageCommands* page = TimingPage(context))
            page->ShowDecoderDialog();
    }
    QRV_CATCH("OnDecoderSettings()")
}

void OnWindowScoreBoardSettings(const SConsoleCommandContext& context) {
    QRV_TRY {
        if (CTimingPageCommands* page = TimingPage(context))
            page->ShowScoreboardDialog();
    }
    QRV_CATCH("OnWindowScoreBoardSettings()")
}

// Flips the hold through a reference into the client's settings, so the new value is in place when
// Synchronize sends it. A hold of 0 becomes 1, and any other value becomes 0.
void OnScoreboardHold(const SConsoleCommandContext& context) {
    QRV_TRY {
        CDatafeedComm* datafeed = context.services.datafeed;
        if (datafeed == nullptr)
            return;
        int& hold = datafeed->GetSettings().output.hold;
        hold = ToggleHold(hold);
        datafeed->Synchronize();
    }
    QRV_CATCH("OnScoreboardHold()")
}

void OnScoreboardRefresh(const SConsoleCommandContext& context) {
    QRV_TRY {
        CDatafeedComm* datafeed = context.services.datafeed;
        if (datafeed == nullptr)
            return;
        // A run the mirror no longer holds counts as none.
        const CBaseRun* run = context.selection.run;
        datafeed->RefreshKelsant(run != nullptr ? static_cast<int>(run->GetID()) : -1);
    }
    QRV_CATCH("OnScoreboardRefresh()")
}

void OnScoreboardReset(const SConsoleCommandContext& context) {
    QRV_TRY {
        if (CDatafeedComm* datafeed = context.services.datafeed)
            datafeed->ClearKelsant();
    }
    QRV_CATCH("OnScoreboardReset()")
}

void OnTieDetected(const SConsoleCommandContext& context) {
    QRV_TRY {
        if (CDatafeedComm* datafeed = context.services.datafeed) {
            // A wrapper made for this one question: it refers to the client's settings rather than
            // copying them, so clearing the hold reaches what AskAboutTie then sends.
            CDatafeedTieSettings settings(*datafeed);
            AskAboutTie(context, settings);
        }
    }
    QRV_CATCH("OnTieDetected()")
}

}  // namespace

// The page is registered as a factory, so no page is created here. A new command needs a handler
// above and a row in this table.
void RegisterTimingArea(const SConsoleAreaRegistry& registry) {
    QRV_TRY {
        registry.pages.Register(CTarvexPageFactory::kTiming, [] { return new COperatorPage(); });
        using namespace ConsoleCommand;
        const std::pair<DWORD, CConsoleCommandTable::Handler> commands[] = {
            {kDecoderSettings, &OnDecoderSettings}, {kScoreboardSettings, &OnWindowScoreBoardSettings},
            {kScoreboardHold, &OnScoreboardHold},   {kScoreboardRefresh, &OnScoreboardRefresh},
            {kScoreboardReset, &OnScoreboardReset}, {kTieDetected, &OnTieDetected},
        };
        for (const auto& [command, handler] : commands)
            registry.commands.Register(command, handler);
    }
    QRV_CATCH("RegisterTimingArea()")
}
