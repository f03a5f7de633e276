// The timing area of the console: the timing page (page 1 of the page selector, COperatorPage)
// and the commands of the decoder and scoreboard menus that work on it or on the scoreboard
// output: the page's decoder and scoreboard dialogs (31000, 31001), hold, refresh (also F2) and
// reset of the scoreboard output (31002-31004), and the tie question of the datafeed client's
// notice 35000.
#pragma once

struct SConsoleAreaRegistry;

// The area's page and commands; called once at start on the user-interface thread.
void RegisterTimingArea(const SConsoleAreaRegistry& registry);
