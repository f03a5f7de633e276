/*
 * Reads and clears the hold in the datafeed client's settings, and runs the question that releases
 * it after a tie.
 */
#include "console/timing/ScoreboardHold.h"

#include <string>

#include "client/DatafeedComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "kernel/QRVException.h"

bool CDatafeedTieSettings::IsFeedEnabled() const {
    return m_datafeed.GetSettings().output.enabled != 0;
}

bool CDatafeedTieSettings::IsOutputOnHold() const {
    return m_datafeed.GetSettings().output.hold != 0;
}

void CDatafeedTieSettings::ClearHold() {
    m_datafeed.GetSettings().output.hold = 0;
}

// Nothing changes unless the answer is yes. The hold is cleared before Synchronize so that the
// settings sent already carry the release, and the refresh follows with -1, the value the refresh
// command uses when no run is selected.
void AskAboutTie(const SConsoleCommandContext& context, CTieSettings& settings) {
    QRV_TRY {
        CDatafeedComm* datafeed = context.services.datafeed;
        if (datafeed == nullptr)
            return;
        if (!ShouldAskTie(settings.IsFeedEnabled(), settings.IsOutputOnHold()))
            return;
        const std::string text = CProgramContext::Translate("lgMsgGenaral_TieDetected");
        const std::string caption = CProgramContext::Translate("lgTitle_TieDetected");
        if (!context.prompter.AskYesNo(caption, text, false))
            return;
        settings.ClearHold();
        datafeed->Synchronize();
        datafeed->RefreshKelsant(-1);
    }
    QRV_CATCH("AskAboutTie()")
}
