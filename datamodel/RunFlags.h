// The bits of a run's 16-bit flags word, the one place that names them. Bits not listed are
// carried unchanged by every program.
#pragma once

#include "platform/Types.h"

// Withdrawn from the event structure: lists treat setting it as a removal and clearing it as an
// addition; the data manager drops the run at its next save. Set on the run being timed, it
// also ends that run's timing.
inline constexpr WORD kRunFlagDeleted = 0x0001;
// Being timed: the active run (at most one). Also called "active" and "running".
inline constexpr WORD kRunFlagRunning = 0x0002;
// Holds passings ("timed"): set by the data manager when the run becomes the active run and
// again when it stops; clearing it discards the run's ranges and passings. Set with
// kRunFlagRunning clear, the run is finished.
inline constexpr WORD kRunFlagHasData = 0x0004;
// The first passing already counts as a lap.
inline constexpr WORD kRunFlagCountFirstPassing = 0x0008;
// Count passings during a yellow flag. Always set: by construction, by every read of a run
// record and by the console's run settings.
inline constexpr WORD kRunFlagCountDuringYellow = 0x0010;
// The race starts on the green flag.
inline constexpr WORD kRunFlagStartOnGreen = 0x0020;
// Staggered start: each competitor's race clock starts at his own first passing. A start by
// first passing has neither this bit nor kRunFlagStartOnGreen.
inline constexpr WORD kRunFlagStaggeredStart = 0x0040;
// Single-car qualifying (run type 1 with this bit).
inline constexpr WORD kRunFlagSingleCarQualifying = 0x0080;
// The race time does not run on during a red flag.
inline constexpr WORD kRunFlagNoRaceTimeDuringRed = 0x0100;
// Passing-time choice: the run's passings take their time of day from the decoders'
// synchronised (UTC) clock instead of their real-time clock ("synchronised start").
inline constexpr WORD kRunFlagSynchronisedTime = 0x0200;

// A new run: count during yellow and start on green.
inline constexpr WORD kRunFlagsNew = kRunFlagCountDuringYellow | kRunFlagStartOnGreen;
