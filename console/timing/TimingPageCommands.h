// CTimingPageCommands: what the console's Decoder and Scoreboard menus ask of the timing page (the
// page selector's page 1): its decoder settings and its scoreboard feed settings. The timing area's
// command handlers find the page through the command context's opener and reach it through this
// interface, so that the shell's page base knows nothing of timing.
//
// Ownership: the page implements it. Threads: the user-interface thread only.
#pragma once

class CTimingPageCommands {
public:
    virtual ~CTimingPageCommands() = default;
    virtual void ShowDecoderDialog() = 0;
    virtual void ShowScoreboardDialog() = 0;
};
