// The hold of the scoreboard output as the console's commands change it: the Scoreboard menu's Hold
// entry toggles it, and the tie question releases it. The datafeed module holds the output after a
// tie on best lap time and tells every subscriber (the console's command 35000); the console asks
// the operator whether to release it. Only a feed that is enabled and held is worth the question;
// Yes clears the hold, sends the settings and asks for the whole scoreboard again, No keeps it
// held.
//
// CTieSettings: what the question reads and changes of the scoreboard settings (the datafeed
// client's copy in the program, a fake in tests).
//
// Threads: the user-interface thread only.
#pragma once

#include "console/shell/ConsoleCommands.h"

class CDatafeedComm;

// The hold field after Hold: zero becomes one, anything else zero.
inline int ToggleHold(int hold) {
    return hold == 0 ? 1 : 0;
}

// The tie question is asked only while the scoreboard output is held and the feed is enabled.
inline bool ShouldAskTie(bool feedEnabled, bool outputOnHold) {
    return feedEnabled && outputOnHold;
}

class CTieSettings {
public:
    virtual ~CTieSettings() = default;
    virtual bool IsFeedEnabled() const = 0;
    virtual bool IsOutputOnHold() const = 0;
    // Clears the hold field of the settings copy (sending is the caller's).
    virtual void ClearHold() = 0;
};

// The tie question over the datafeed client's copy of the scoreboard settings.
class CDatafeedTieSettings : public CTieSettings {
public:
    explicit CDatafeedTieSettings(CDatafeedComm& datafeed) : m_datafeed(datafeed) {}
    bool IsFeedEnabled() const override;
    bool IsOutputOnHold() const override;
    void ClearHold() override;

private:
    CDatafeedComm& m_datafeed;
};

// Asks through the context's prompter and sends through its datafeed client (nothing without
// one).
void AskAboutTie(const SConsoleCommandContext& context, CTieSettings& settings);
